// The regular-expression engine of the program: a pattern compiles into a compact byte program of nodes
// (op-code, relative link to the next node, operand) which a backtracking matcher runs over text.
// This header is what its users call: the errors, the dialects, compiling a program and the
// style-sheet engine (TREParser). The rest lives in files of its own (README, Layout):
//   RegexProgram.h       the compiled program: op-codes, nodes and what the analysis found
//   RegexCompile.cpp     the parser, which writes the program as it reads the pattern
//   RegexAnalysis.h      what the compiler and the first search find out about a program:
//     RegexStartSets.cpp   the characters a match, a repeat's rest or an alternative begins with
//     RegexLeads.cpp       the pairs, literals and literal sets every match begins with
//     RegexRepeats.cpp     the settled repeats, the runs with stops and the straight runs
//   RegexScan.h/.cpp     the scans that go straight to where a match can begin (SSE2, SSSE3)
//   RegexMatcher.h       the backtracking matcher, a template over a cursor
//   RegexStraight.h      the matcher's straight runs: nodes without choice taken in one loop
//   RegexStringCursor.h  the matcher's cursor over a zero-terminated string
//
// Pattern syntax: "^" and "$" each match (and consume) a carriage return (in a dialect with zero-width
// anchors they match at a line start or end and take nothing); "." any character but CR;
// "[...]" and "[^...]" classes with ranges; "\s \S \d \D \w \W" class escapes; "..." a quoted literal;
// (...) groups; "|" alternation; "||" any order ("a||b" matches a, b, ab and ba); "*", "+", "?" and
// the intervals "{n}", "{n,}", "{,m}", "{n,m}". Escapes: \b 8, \f 12, \n 13 (CR), \r 10 (LF), \t 9,
// "\ " blank, \xHH, octal \ooo; any other escaped character stands for itself.
#pragma once
#include <cstddef>
#include <string>

#include "classlib/Exception.h"
#include "classlib/Object.h"
#include "core/RegexProgram.h"

// Every way in which compiling or running a pattern can fail. Each dialect turns them into its texts.
enum class TREErrorKind {
  RegexpExpected,         // empty pattern
  ProgramTooLarge,        // program above the dialect's size limit
  NestingTooDeep,         // too many nested groups
  UnmatchedParen,         // group without ")" or ")" at top level
  UnmatchedBracket,       // empty or unclosed class
  InvalidRange,           // bad class range
  MissingQuote,           // quoted literal without its closing quote
  InvalidRepeat,          // repeat of nothing or of something that can match empty
  NestedRepeat,           // repeat right after a repeat
  RepeatCountExpected,    // "{" without numbers
  InvalidInterval,        // n above m, or a count above 65535
  BraceExpected,          // interval without "}"
  HexExpected,            // "\x" without a hex digit
  UnexpectedEnd,          // backslash at the end of the pattern
  InvalidSectionIndex,    // section index out of range
  Internal001,            // unexpected character where an atom is expected
  Internal002,            // end of pattern where an atom is expected
  Internal003,            // leftover text at top level
  Internal004,            // simple repeat over an unsupported node
  Internal006,            // search without a compiled program
  InvalidOpcode,          // unknown op-code in the program
  SearchTooComplex,       // a search reached one of its bounds before it could say whether there is a match
};

// A compile or search error; the message is the dialect's text for Kind.
class ERegExprError : public Exception {
public:
  ERegExprError(TREErrorKind kind, int position, const std::string& message)
      : Exception(message), Kind(kind), Position(position) {}
  TREErrorKind Kind;
  int Position;  // parse position in the (possibly rewritten) pattern
};

// What differs between the users of the engine.
struct TREDialect {
  int MaxGroupLevel;                       // deepest group nesting allowed
  size_t MaxProgramSize;                   // 0: no limit
  std::string (*Message)(TREErrorKind);    // text of an error
  // "^" and "$" test for a line start or end and take no character (else each takes a CR).
  bool ZeroWidthAnchors = false;
  // A match with more pieces than the section table holds goes on, its last section running to the
  // end (else the attempt stops at the bound).
  bool MergeFullSections = false;
};

// The style-sheet dialect: 19 nested groups, 64 KB programs, English texts; a match of more pieces
// than the section table holds goes on.
const TREDialect& TREStyleSheetDialect();
std::string TREStyleSheetMessage(TREErrorKind kind);

// Compiles pattern into program (replacing it). Raises ERegExprError; on failure program is left
// uncompiled. errorPosition receives the parse position of the error.
void TRECompile(const std::string& pattern, const TREDialect& dialect, TREProgram& program,
                int& errorPosition);

// Finds the pairs of characters that every match of the compiled program begins with (none when
// it cannot tell) and marks them known.
void TREComputePairs(TREProgram& program);
// Fills program.PairTable from the pairs (TREComputePairs first); leaves it empty when there are none.
void TREComputePairTable(TREProgram& program);

// Bounds of one search. Hitting one ends the search without an answer: the caller raises
// SearchTooComplex rather than report "no match" for text that was never searched.
struct TRELimits {
  int MaxDepth = 4000;             // nested choice points (recursion of the matcher)
  long long BaseSteps = 4000000;   // node visits allowed in one search...
  long long StepsPerStart = 64;    // ...plus this many for every start position tried
};

// Match state shared between a matcher run and whoever reads its sections.
template <class Pos>
struct TREMatchState {
  Pos Sections[re::kSectionLimit + 3] = {};
  // Which sections a group at nesting level 1 opened: group n is the n-th of them, up to the next.
  bool GroupSection[re::kSectionLimit + 3] = {};
  int SectionCount = 0;
  int PendingSection = -1;
  int HighWater = 0;  // entries written since the last clear
  int Counters[re::kMaxCounters] = {};
};

// The style-sheet engine: a compiled pattern searched over zero-terminated strings. Driven by the
// search object (RegexObj.h); reports errors with the style-sheet dialect's texts.
class TREParser : public TObject {
public:
  TREParser() = default;

  // Compiles pattern unless it is the (non-empty) pattern compiled last. True on success; a
  // compile error clears Pattern and is raised as ERegExprError.
  bool SetPattern(const std::string& pattern);
  // Searches text from startOffset (0-based) forward or backward. On success Section(0) is the
  // offset of the match and Section(SectionCount()) the offset of its end. A start outside the text
  // finds nothing. A search that reaches one of the bounds in Limits raises SearchTooComplex.
  bool Search(const char* text, int startOffset, bool forward);
  // The same over a text whose length the caller knows (text[length] is 0): a search from every
  // match on through a long text stays linear. A 0 inside the text ends it for the matcher.
  bool Search(const char* text, size_t length, int startOffset, bool forward);
  // True when the whole of text (up to its terminating 0) matches the pattern. One that reaches a
  // bound is no match.
  bool MatchWhole(const char* text);
  // The same with a program compiled before (TRECompile), in this parser's options and state.
  bool MatchWhole(const TREProgram& program, const char* text);
  // Recorded section; raises "Invalid section index" for an index of 256 or more.
  int Section(int index) const;
  int SectionCount() const { return state_.SectionCount; }

  const std::string& Pattern() const { return pattern_; }
  int ErrorPosition() const { return errorPosition_; }
  const TREProgram& Program() const { return program_; }

  bool Greedy = false;
  bool CaseSensitive = true;
  TRELimits Limits;

private:
  std::string pattern_;
  TREProgram program_;
  TREMatchState<int> state_;
  int errorPosition_ = 0;
};
