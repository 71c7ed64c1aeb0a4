// The editor's regular expressions: the program's one engine (core/RegExpr.h) run over the editor's
// text stream, so that a match may run across lines. In this dialect "^" and "$" take no character
// (a line end is never part of a match), groups nest nine deep, a program has no size limit, and a
// match with more pieces than the section table holds keeps its start and end (the last section
// runs on to the end) instead of failing. Errors carry the string-table ids the editor shows.
#pragma once
#include <cstdint>
#include <string>

#include "classlib/Object.h"
#include "core/RegExpr.h"
#include "editor/StoreCursor.h"
#include "editor/TextStreams.h"

namespace ed {

// Message ids of the editor's expressions.
enum : int {
  kReNoErrors = 4246,
  kReNotFound = 4247,
  kReInvalidParameter = 4248,
  kReOutOfMemory = 4250,
  kReTooManyGroups = 4251,
  kReUnmatchedParen = 4252,
  kReInvalidRepeat = 4253,
  kReNestedRepeat = 4254,
  kReInvalidRange = 4255,
  kReUnmatchedBracket = 4256,
  kReHexExpected = 4258,
  kReUnexpectedEnd = 4259,
  kReQuoteExpected = 4260,
  kReIndexRange = 4261,
  kReInternal = 4262,
  kReTooComplex = 61721,
};

const TREDialect& EditorDialect();
// The message id of an engine error in this dialect.
int EditorErrorId(TREErrorKind kind);

class TREParser : public TObject {
public:
  // Compiles the pattern unless it is the (non-empty) pattern compiled last; ErrorCode becomes
  // kReNoErrors first. Errors are raised as ERegExprError with the string table's text; ErrorCode and
  // ErrorPosition keep the id and the parse position.
  bool SetPattern(const std::string& pattern);
  // Searches the stream from its position, forward or backward. On success the stream stands at the
  // end of the match, Section(0) is its start and Section(SectionCount()) its end. A search that
  // reaches the engine's bounds raises kReTooComplex rather than answer "not found". The engine reads
  // the stream's document through a cursor of its own (TStoreCursor), which costs less per character.
  bool Search(TEdStream& stream, bool forward);
  // A recorded position; an index of 256 or more raises kReIndexRange.
  int32_t Section(int index) const;
  int SectionCount() const { return state_.SectionCount; }
  // (Read in place: the section count never passes the table's size.)
  int32_t MatchStart() const { return state_.Sections[0]; }
  int32_t MatchEnd() const { return state_.Sections[state_.SectionCount]; }
  // The text that group n (1-based, counting the groups that are not inside another) took in the
  // last match of the document; empty when there is no such group.
  std::string Group(const TTextStore& store, int n) const;
  // How many such groups the last match has.
  int GroupCount() const;

  const std::string& Pattern() const { return pattern_; }
  bool Compiled() const { return program_.Compiled(); }

  int ErrorCode = 0;
  int ErrorPosition = 0;
  TEdStream* Stream = nullptr;
  int32_t StartPosition = 0;
  // Letters written in the pattern are compared without case when false (the find dialog's "match
  // case" switched off); classes stay exact.
  bool CaseSensitive = true;
  TRELimits Limits;
  // A forward search goes straight to the places where a match can begin (the pairs of characters
  // or the first characters every match begins with), eight places a step over a long text. Off,
  // it tries every place in turn, and the parser forgets what a match begins with until a pattern
  // is compiled again: the same matches, slower (the tests compare the two).
  bool StartScans = true;

private:
  [[noreturn]] void Raise(TREErrorKind kind, int position);

  std::string pattern_;
  TREProgram program_;
  TREMatchState<int32_t> state_;
  // The run of lines as loaded that the last search scanned: the next one, from the end of its match,
  // mostly starts in it.
  TStoreCursor::TRunHint runHint_;
};

}  // namespace ed
