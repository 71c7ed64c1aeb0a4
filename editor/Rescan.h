// Keeps the highlighting of a document up to date: every line node keeps its token bytes and the
// lexer state at its start (an id into a pool of the distinct states met, so a line costs four
// bytes). After an edit only the lines from the first changed one are lexed again, until the state
// at a line's end is the one already stored for the next line and its tokens did not change.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "editor/Parser.h"
#include "editor/TextStore.h"

// The distinct lexer states met in a document; id 0 stands for "not known".
class TLexStatePool {
public:
  uint32_t Intern(const TLexState& state);
  // The state of an id; the start state of an unknown id is not kept here.
  const TLexState& State(uint32_t id) const { return FStates[id - 1]; }
  size_t Count() const { return FStates.size(); }
  void Clear();

private:
  struct THash {
    size_t operator()(const TLexState& s) const;
  };
  std::vector<TLexState> FStates;
  std::unordered_map<TLexState, uint32_t, THash> FIds;
};

class TRescanner {
public:
  explicit TRescanner(TTextStore& store) : FStore(&store) {}
  void SetStore(TTextStore& store);

  // None: no highlighting (no line gets a cache). A new parser drops every cache and state.
  void SetParser(const TCustomSourceMemoParser* parser);
  const TCustomSourceMemoParser* Parser() const { return FParser; }

  // The text of lines first..last changed (linesAdded lines came or went at first): the next
  // re-scan lexes at least those lines, from the line before them.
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
  // Frees every token cache and forgets every state; the first line becomes the pending start.
  void InvalidateTokens();
  // Makes sure the lines first..last have token caches (lexing from the nearest line before them
  // whose state is known); painting calls it for the rows it shows.
  void EnsureScanned(int32_t first, int32_t last);

  // Lines from the first lexed one to the last one whose cache changed by the last run, for the
  // repaint; -1 when none.
  int32_t FirstTouched() const { return FFirstTouched; }
  int32_t LastTouched() const { return FLastTouched; }
  const TLexStatePool& Pool() const { return FPool; }

private:
  // Lexes from the line on until the highlighting settles (or, when to >= 0, at least through the
  // line to). The first line never stops a run.
  int32_t Run(int32_t line, int32_t to);
  // The nearest line at or before the given one whose start state is known.
  int32_t KnownStart(int32_t line) const;

  TTextStore* FStore;
  const TCustomSourceMemoParser* FParser = nullptr;
  TLexStatePool FPool;
  int32_t FPending = -1;
  int32_t FPendingEnd = -1;  // the last changed line: a run never settles before it
  int32_t FFirstTouched = -1, FLastTouched = -1;
};
