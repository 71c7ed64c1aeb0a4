/*
 * Maps the engine's error kinds to the editor's message ids, builds the editor dialect, and runs
 * TREParser. SetPattern compiles a pattern into program_, or keeps the program already compiled.
 * Search places a TStoreCursor at the stream's position, runs a TREMatcher that fills state_, and
 * on success moves the stream to where the cursor stands. Section, Group and GroupCount read the
 * state_ that the last search left. Every failure sets ErrorCode (and ErrorPosition where known)
 * before it throws.
 */
#include "editor/EditorRegExpr.h"

#include "classlib/ResStrings.h"
#include "core/RegexMatcher.h"
#include "editor/StoreCursor.h"
#include "editor/TextDocument.h"

namespace ed {

// Several kinds share an id: the range, repeat-count, interval and brace kinds all report
// kReInvalidRange, and the numbered internal kinds report kReInternal, as does any kind the switch
// does not list.
int EditorErrorId(TREErrorKind kind) {
  switch (kind) {
    case TREErrorKind::RegexpExpected: return kReInvalidParameter;
    case TREErrorKind::ProgramTooLarge: return kReOutOfMemory;
    case TREErrorKind::NestingTooDeep: return kReTooManyGroups;
    case TREErrorKind::UnmatchedParen: return kReUnmatchedParen;
    case TREErrorKind::UnmatchedBracket: return kReUnmatchedBracket;
    case TREErrorKind::InvalidRange:
    case TREErrorKind::RepeatCountExpected:
    case TREErrorKind::InvalidInterval:
    case TREErrorKind::BraceExpected: return kReInvalidRange;
    case TREErrorKind::MissingQuote: return kReQuoteExpected;
    case TREErrorKind::InvalidRepeat: return kReInvalidRepeat;
    case TREErrorKind::NestedRepeat: return kReNestedRepeat;
    case TREErrorKind::HexExpected: return kReHexExpected;
    case TREErrorKind::UnexpectedEnd: return kReUnexpectedEnd;
    case TREErrorKind::InvalidSectionIndex: return kReIndexRange;
    case TREErrorKind::Internal006:
    case TREErrorKind::InvalidOpcode: return kReInvalidParameter;
    case TREErrorKind::SearchTooComplex: return kReTooComplex;
    case TREErrorKind::Internal001:
    case TREErrorKind::Internal002:
    case TREErrorKind::Internal003:
    case TREErrorKind::Internal004: return kReInternal;
  }
  return kReInternal;
}

namespace {
// The text comes from the string table through the same id as ErrorCode, so the message always
// agrees with the code.
std::string EditorMessage(TREErrorKind kind) { return LoadResString(EditorErrorId(kind)); }
}  // namespace

const TREDialect& EditorDialect() {
  // A function-local static, so it is built on the first call and the same object is returned
  // after that.
  static const TREDialect d{9, 0, &EditorMessage, true, true};
  return d;
}

// ErrorCode and ErrorPosition are stored before the throw, so a caller that catches the exception
// can still read them.
void TREParser::Raise(TREErrorKind kind, int position) {
  ErrorCode = EditorErrorId(kind);
  ErrorPosition = position;
  throw ERegExprError(kind, position, EditorMessage(kind));
}

bool TREParser::SetPattern(const std::string& pattern) {
  ErrorCode = kReNoErrors;
  ErrorPosition = 0;
  // The compile is skipped only when the text compares equal under re::SameText and the program is
  // still compiled. An empty pattern is compiled every time.
  if (!pattern.empty() && re::SameText(pattern, pattern_) && program_.Compiled()) return true;
  try {
    // TRECompile writes the parse position into ErrorPosition, so after a failure it points at the
    // error.
    TRECompile(pattern, EditorDialect(), program_, ErrorPosition);
  } catch (const ERegExprError& e) {
    // Clearing pattern_ makes the next SetPattern with the same text compile again instead of
    // reusing the failed program.
    pattern_.clear();
    ErrorCode = EditorErrorId(e.Kind);
    throw;
  }
  pattern_ = pattern;
  return true;
}

bool TREParser::Search(TEdStream& stream, bool forward) {
  ErrorCode = 0;
  Stream = &stream;
  // A search before any successful SetPattern raises, and ErrorCode becomes kReInvalidParameter.
  if (!program_.Compiled()) Raise(TREErrorKind::Internal006, 0);
  StartPosition = stream.GetPosition();
  // Without a store the search answers false and leaves state_ as the last search left it.
  if (!stream.Store()) return false;
  // A forward search scans for the places a match can begin (the pairs of characters a match
  // begins with, else its first characters) before it tries one; over a long way to the end, a
  // table of the pairs lets that scan take eight places a step.
  if (forward && !program_.PairsKnown) TREComputePairs(program_);
  // With StartScans off, the lead data is cleared before every search, so the matcher tries each
  // position in turn.
  if (!StartScans) {
    program_.LeadNode = program_.LeadLength = program_.LeadRepeat = 0;
    program_.LeadSet[0] = program_.LeadSet[1] = re::TLiteralSet{};
  }
  // The pair table is built once and only for a forward scan with at least this many characters
  // left. For example, text of 20000 characters and a start at 3000 leaves 17000, which is 16384
  // or more, so the table is built. The pairs must also have been scanned for the current case
  // mode (0 exact, 1 without case).
  constexpr int32_t kLongText = 16384;
  if (forward && StartScans && stream.Store()->TextLength() - StartPosition >= kLongText &&
      program_.PairTable.empty() && program_.PairsScanned(CaseSensitive ? 0 : 1))
    TREComputePairTable(program_);
  // A stream on a character of its node (the document as it was made for) hands the cursor that node.
  const TLineNode* node = stream.Node();
  // The cursor may start on the stream's node only when the offset lies inside that node and the
  // stream spans the whole store. The node's start is then StartPosition minus the offset.
  // Otherwise the cursor finds the position by itself.
  const bool onNode = node && stream.NodeOffset() < node->Length && stream.StreamSize() == stream.Store()->TextLength();
  TStoreCursor cursor = onNode ? TStoreCursor(*stream.Store(), node, StartPosition - stream.NodeOffset(), stream.NodeOffset())
                               : TStoreCursor(*stream.Store(), StartPosition);
  cursor.Scans = StartScans;
  cursor.RunHint = &runHint_;
  if (forward && StartScans && !program_.PairTable.empty()) {
    cursor.PairTable = program_.PairTable.data();
    // The bit chooses which half of each table entry counts: 1 for exact matching, 2 for matching
    // without case.
    cursor.PairBit = CaseSensitive ? 1 : 2;
  }
  // The matcher writes its sections into state_, which Section, Group and GroupCount read
  // afterwards.
  TREMatcher<TStoreCursor> matcher(program_, cursor, state_, true, CaseSensitive, Limits);
  if (matcher.Search(forward)) {
    // The stream goes where the cursor stands without walking the lines between (a character of a
    // node; the end of the text by the walk).
    if (cursor.Node() && cursor.NodeOffset() < cursor.NodeLength())
      stream.MoveInNode(const_cast<TLineNode*>(cursor.Node()), cursor.NodeOffset(), cursor.Position());
    else
      stream.SetPosition(cursor.Position());
    return true;
  }
  // A search stopped by Limits is reported as an error rather than as "not found".
  if (matcher.Aborted()) Raise(TREErrorKind::SearchTooComplex, 0);
  return false;
}

int32_t TREParser::Section(int index) const {
  // Valid indexes run from 0 to 255.
  if (index < 0 || index >= 256)
    throw ERegExprError(TREErrorKind::InvalidSectionIndex, 0, EditorMessage(TREErrorKind::InvalidSectionIndex));
  return state_.Sections[index];
}

std::string TREParser::Group(const TTextStore& store, int n) const {
  // Finds the n-th section flagged as a group and takes the text between its start and the next
  // section. For example, with flags on sections 1 and 3, n=2 picks section 3 and reads
  // Sections[3] up to Sections[4].
  if (n < 1) return {};
  int section = -1;
  for (int i = 0, seen = 0; i < SectionCount(); ++i)
    if (state_.GroupSection[i] && ++seen == n) {
      section = i;
      break;
    }
  if (section < 0) return {};
  const int32_t from = state_.Sections[section], to = state_.Sections[section + 1];
  // An empty or inverted range gives an empty string.
  if (to <= from) return {};
  return StoredRange(store, from, to - from);
}

int TREParser::GroupCount() const {
  int count = 0;
  // Counts only the sections flagged as groups, up to SectionCount.
  for (int i = 0; i < SectionCount(); ++i)
    if (state_.GroupSection[i]) ++count;
  return count;
}

}  // namespace ed
