// The style-sheet engine (TREParser, RegExpr.h): its dialect's texts, and its searches over a
// zero-terminated string, the matcher (RegexMatcher.h) run with the string's cursor
// (RegexStringCursor.h).
#include "core/RegExpr.h"

#include <cstring>

#include "core/RegexMatcher.h"
#include "core/RegexStringCursor.h"

std::string TREStyleSheetMessage(TREErrorKind kind) {
  switch (kind) {
    case TREErrorKind::RegexpExpected: return "Regular expression expected";
    case TREErrorKind::ProgramTooLarge: return "Expression too complex";
    case TREErrorKind::NestingTooDeep: return "Regular expression too complex";
    case TREErrorKind::UnmatchedParen: return "Unmatched \")\"";
    case TREErrorKind::UnmatchedBracket: return "Unmatched \"]\"";
    case TREErrorKind::InvalidRange: return "Invalid range";
    case TREErrorKind::MissingQuote: return "Missing string terminator \"";
    case TREErrorKind::InvalidRepeat: return "Invalid repeat specification";
    case TREErrorKind::NestedRepeat: return "Invalid nested repeat specification";
    case TREErrorKind::RepeatCountExpected: return "Repeat count value expected";
    case TREErrorKind::InvalidInterval: return "Invalid interval values";
    case TREErrorKind::BraceExpected: return "\"}\" expected";
    case TREErrorKind::HexExpected: return "Hex value expected";
    case TREErrorKind::UnexpectedEnd: return "Unexpected End of file";
    case TREErrorKind::InvalidSectionIndex: return "Invalid section index";
    case TREErrorKind::Internal001: return "Internal error 001";
    case TREErrorKind::Internal002: return "Internal error 002";
    case TREErrorKind::Internal003: return "Internal error 003";
    case TREErrorKind::Internal004: return "Internal error 004";
    case TREErrorKind::Internal006: return "Internal error 006";
    case TREErrorKind::InvalidOpcode: return "Internal error: Invalid op-code";
    case TREErrorKind::SearchTooComplex: return "The pattern is too complex to search this text";
  }
  return "Internal error";
}

const TREDialect& TREStyleSheetDialect() {
  // Callers read only where a match starts and ends: a match of more pieces than the section table
  // holds is still a match (its last section runs to the end), never an error out of a search.
  static const TREDialect d{19, 65536, &TREStyleSheetMessage, false, true};
  return d;
}

// --- TREParser ---

bool TREParser::SetPattern(const std::string& pattern) {
  if (!pattern.empty() && pattern == pattern_ && program_.Compiled()) return true;
  try {
    TRECompile(pattern, TREStyleSheetDialect(), program_, errorPosition_);
  } catch (...) {
    pattern_.clear();
    throw;
  }
  pattern_ = pattern;
  return true;
}

bool TREParser::Search(const char* text, int startOffset, bool forward) {
  return Search(text, text ? std::strlen(text) : 0, startOffset, forward);
}

bool TREParser::Search(const char* text, size_t length, int startOffset, bool forward) {
  if (!program_.Compiled())
    throw ERegExprError(TREErrorKind::Internal006, 0, TREStyleSheetMessage(TREErrorKind::Internal006));
  if (!text || startOffset < 0 || static_cast<size_t>(startOffset) > length) return false;
  // A search over text scans for the pairs a match begins with, found on the first search.
  if (!program_.PairsKnown) TREComputePairs(program_);
  // Over a long way to the end, a table of the pairs lets the scan take eight places at a time.
  constexpr size_t kLongText = 16384;
  if (forward && length - static_cast<size_t>(startOffset) >= kLongText && program_.PairTable.empty() &&
      program_.PairsScanned(CaseSensitive ? 0 : 1))
    TREComputePairTable(program_);
  TREStringCursor cursor(text);
  cursor.End = cursor.Start + length;
  if (forward && !program_.PairTable.empty()) {
    cursor.PairTable = program_.PairTable.data();
    cursor.PairBit = CaseSensitive ? 1 : 2;
  }
  cursor.SetPosition(startOffset);
  TREMatcher<TREStringCursor> m(program_, cursor, state_, Greedy, CaseSensitive, Limits);
  if (m.Search(forward)) return true;
  if (m.Aborted())
    throw ERegExprError(TREErrorKind::SearchTooComplex, 0, TREStyleSheetMessage(TREErrorKind::SearchTooComplex));
  return false;
}

bool TREParser::MatchWhole(const char* text) { return MatchWhole(program_, text); }

bool TREParser::MatchWhole(const TREProgram& program, const char* text) {
  if (!program.Compiled())
    throw ERegExprError(TREErrorKind::Internal006, 0, TREStyleSheetMessage(TREErrorKind::Internal006));
  if (!text) return false;
  TREStringCursor cursor(text);
  TREMatcher<TREStringCursor> m(program, cursor, state_, Greedy, CaseSensitive, Limits);
  return m.MatchWhole();
}

int TREParser::Section(int index) const {
  if (index < 0 || index >= 256)
    throw ERegExprError(TREErrorKind::InvalidSectionIndex, 0,
                        TREStyleSheetMessage(TREErrorKind::InvalidSectionIndex));
  if (index >= static_cast<int>(sizeof(state_.Sections) / sizeof(state_.Sections[0]))) return 0;
  return state_.Sections[index];
}
