// Keeps the highlighting of a document up to date: every line node keeps the lexer state at its
// start (an id into a pool of the distinct states met, so a line costs four bytes). After an edit
// only the lines from the first changed one are lexed again, until the state at a line's end is the
// one already stored for the next line.
// The lexer may read past a token's end (a keyword tried on a longer word, a terminator looked at),
// and a token may run on over many lines (a word cut by a narrow wrap, a comment): so the tokens of
// the lines before a change can depend on the changed text. Every line keeps, with its start state,
// its reach: how many lines, from it on, the lexing begun before its start read into (in the high
// byte of its flags, kLineReachUnknown and more counted as that). A re-scan after a change starts at
// a line whose reach stops short of the change.
// Token bytes are kept only for the lines near the view and those recently asked for; the others
// are lexed again from their stored start state when asked for. So every reader of a line's tokens
// asks through Tokens() (or MutableTokens() to change them), never the node's cache itself.
#pragma once
#include <array>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/Parser.h"
#include "editor/TextStore.h"

// The distinct lexer states met in a document; id 0 stands for "not known". The rows inside a
// token that runs on over many lines (a comment left open) start in states that differ only in
// how many rows back the token began: such a state's id is the id of the state without the rows,
// with the rows beside it (kInToken set), so that the rows of a long comment add no state each.
class TLexStatePool {
public:
  uint32_t Intern(const TLexState& state);
  // The state of an id; the start state of an unknown id is not kept here.
  TLexState State(uint32_t id) const {
    if (!(id & kInToken)) return FStates[id - 1];
    TLexState state = FStates[(id & kBaseMask) - 1];
    state.ResumeRows = static_cast<int32_t>((id & ~kInToken) >> kRowsShift);
    return state;
  }
  // The state of an id is the given one (State(id) == state, without copying it).
  bool Holds(uint32_t id, const TLexState& state) const;
  // The rows back to the start of the token the state of an id is inside (its ResumeRows).
  int32_t RowsBack(uint32_t id) const {
    return id & kInToken ? static_cast<int32_t>((id & ~kInToken) >> kRowsShift) : FStates[id - 1].ResumeRows;
  }
  size_t Count() const { return FStates.size(); }
  void Clear();

private:
  static constexpr uint32_t kInToken = 0x80000000u;
  static constexpr int kRowsShift = 15;
  static constexpr uint32_t kBaseMask = (1u << kRowsShift) - 1;  // the ids such a state can take
  static constexpr int32_t kMostRows = (1 << (31 - kRowsShift)) - 1;
  uint32_t InternWhole(const TLexState& state);

  struct THash {
    size_t operator()(const TLexState& s) const;
  };
  std::vector<TLexState> FStates;
  std::unordered_map<TLexState, uint32_t, THash> FIds;
  // The ids interned last, newest first (0: none): line starts keep coming back to a few states
  // (outside a rule, inside one), which a compare finds without hashing the state.
  std::array<uint32_t, 4> FRecent{};
};

class TRescanner {
public:
  explicit TRescanner(TTextStore& store) : FStore(&store) {}
  void SetStore(TTextStore& store);

  // None: no highlighting (no line gets a cache). A new parser drops every cache and state.
  void SetParser(const TCustomSourceMemoParser* parser);
  const TCustomSourceMemoParser* Parser() const { return FParser; }

  // The text of lines first..last changed (linesAdded lines came or went at first): the next
  // re-scan lexes at least those lines, from the line before them or, when lexing begun further
  // back read into them, from where it began.
  void MarkChanged(int32_t first, int32_t last = -1, int32_t linesAdded = 0);
  // The pending re-scan start (a line number); -1 when nothing is pending.
  int32_t Pending() const { return FPending; }
  // Runs the pending re-scan. Returns the number of lines lexed.
  int32_t Rescan();
  // Forces a re-scan from the line (even when its text did not change), limited to limit lines
  // unless the highlighting has not settled by then.
  int32_t RescanFromLine(int32_t line);
  // Drops every cache and lexes the whole text.
  int32_t RescanAll();
  // Lexes the whole text with every cache and state dropped already (as a new parser leaves them).
  int32_t LexAll();
  // Frees every token cache and forgets every state; the first line becomes the pending start.
  void InvalidateTokens();
  // Makes sure the lines first..last have token caches (lexing from the nearest line before them
  // whose state is known); painting calls it for the rows it shows. The caches of lines far from
  // these are dropped once they hold more than the limit.
  void EnsureScanned(int32_t first, int32_t last);
  // The token bytes of a line (Length bytes), lexed again when its cache was dropped; none without
  // a parser. Valid until the next call of the re-scanner or the next edit.
  const uint8_t* Tokens(const TLineNode* node);
  // The line's cache itself, made when it has none, for a caller that colours a word its own way.
  uint8_t* MutableTokens(TLineNode* node);
  // Bytes of token caches kept before the far ones are dropped, and the lines kept on each side of
  // the rows painting asked for last.
  void SetCacheLimit(size_t bytes, int32_t margin = kKeepMargin) {
    FCacheLimit = bytes;
    FKeepMargin = std::max(0, margin);
  }
  // Keyword case: while on, a run that meets a keyword whose table asks for a case and whose
  // letters differ, on another line than the caret's, ends after that line; the rest of the run
  // stays pending, and the rewrite waits to be taken (the owner changes the text through the
  // document, which marks the line changed again).
  void SetKeywordCase(bool on, int32_t caretLine) {
    FCaseOn = on;
    FCaretLine = caretLine;
  }
  // The rewrite the last run found: the keyword's position and its new letters. False when none.
  bool TakeConversion(int32_t* position, std::string* text);
  // Bytes held in token caches (counted as they are made; freed lines are found by the next sweep).
  size_t CachedBytes() const { return FCachedBytes; }
  static constexpr int32_t kKeepMargin = 256;
  // A line's reach (see above): lexing begun before the line's start read into it and the lines
  // after it, so many of them; the largest kept stands for that many or more.
  static int32_t LineReach(const TLineNode* node) { return node->Flags >> kReachShift; }
  static constexpr int32_t kLineReachUnknown = 0xFF;
  static constexpr size_t kDefaultCacheLimit = 256 * 1024;

  // Lines from the first lexed one to the last one whose cache changed by the last run, for the
  // repaint; -1 when none.
  int32_t FirstTouched() const { return FFirstTouched; }
  int32_t LastTouched() const { return FLastTouched; }
  const TLexStatePool& Pool() const { return FPool; }
  // The stored start state of the line (its ResumeBack counted in characters again); the start
  // state when none is known.
  TLexState StartState(const TLineNode* node) const;

private:
  // Lexes from the line on until the highlighting settles (or, when to >= 0, at least through the
  // line to). The first line never stops a run. Lines keep their token bytes when they had them,
  // when they lie in want..wantLast or near the view. With skip, a run that settles before the
  // line to goes on at the next changed line instead (the lines between stand as they are).
  // With changed, the lines after the given one may have changed (StartBefore); without, the run
  // starts at the nearest line whose state is known (KnownStart).
  int32_t Run(int32_t line, int32_t to, int32_t want = -1, int32_t wantLast = -2, bool skip = false,
              bool changed = false);
  // The line a run lexes from when the lines after the given one may have changed: the nearest
  // line at or before it whose start state is known and whose reach stops short of the next line.
  int32_t StartBefore(int32_t line) const;
  // The nearest line at or before the given one whose start state is known.
  int32_t KnownStart(int32_t line) const;
  // The lines from the node (the line given) to the line reached: lexing before them read into
  // them at least that far.
  static void RaiseReach(TLineNode* node, int32_t line, int32_t reached);
  bool KeepsTokens(int32_t line, int32_t want, int32_t wantLast) const;
  // Drops the caches of the lines away from the view and from want..wantLast.
  void Sweep(int32_t want, int32_t wantLast);
  // The line's token bytes lexed from the state into the scratch buffer (Length bytes and a zero),
  // the keyword case sink told when given; the state is left as it is at the line's end.
  void LexIntoScratch(const TLineNode* node, int32_t nodeStart, TLexState& state,
                           const TKeywordCaseSink* onKeywordCase,
                           TRTStack::TBlocks* blocks = nullptr, TLongToken* longToken = nullptr,
                           TPlainStops* plainStops = nullptr, int32_t* reach = nullptr);
  // A state at a line's start as the pool keeps it (a token that runs on into the line kept as the
  // line and offset it began at, counted from the line: ResumeRows, ResumeOffset), made one that
  // the lexer takes (ResumeBack in characters).
  TLexState Unstored(TLexState state, int32_t line, int32_t nodeStart) const;
  // The line's tokens lexed from its stored state into the scratch buffer.
  const uint8_t* LexAgain(const TLineNode* node);

  static constexpr int kReachShift = 8;  // the reach is the high byte of the node's flags
  static void SetLineReach(TLineNode* node, int32_t reach) {
    node->Flags = static_cast<uint16_t>((node->Flags & 0xFFu) |
                                        static_cast<uint32_t>(std::clamp(reach, 0, kLineReachUnknown)) << kReachShift);
  }

  TTextStore* FStore;
  const TCustomSourceMemoParser* FParser = nullptr;
  // The plain-run stops of the state sets met, kept from run to run (a replace-all makes a run for
  // every replacement, each meeting the same few sets): worked out again once the parser or its
  // keyword tables change, and whenever every cache is dropped.
  TPlainStops& StopsOfRun();
  std::unique_ptr<TPlainStops> FStops;
  uint64_t FStopsScheme = 0, FStopsSettings = 0;
  const void* FStopsKeywords[2] = {};  // the scheme's keyword table and the settings' one
  // The token that ran on over the last line end of a run: the lines it runs into take it as it was
  // lexed (kept for one run only: the text does not change during one).
  TLongToken FLongToken;
  TLexStatePool FPool;
  int32_t FPending = -1;
  int32_t FPendingEnd = -1;  // the last changed line: a run never settles before it
  int32_t FFirstTouched = -1, FLastTouched = -1;
  int32_t FViewFirst = 0, FViewLast = 0;  // the rows painting asked for last
  size_t FCacheLimit = kDefaultCacheLimit;
  int32_t FKeepMargin = kKeepMargin;
  size_t FCachedBytes = 0;
  std::vector<uint8_t> FScratch;
  bool FCaseOn = false;
  int32_t FCaretLine = -1;
  int32_t FConversionAt = -1;
  std::string FConversion;
};
