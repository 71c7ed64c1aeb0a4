#include "editor/Rescan.h"

#include <algorithm>
#include <cstring>

#include "classlib/Guards.h"

// --- State pool ----------------------------------------------------------------------------------

size_t TLexStatePool::THash::operator()(const TLexState& s) const {
  size_t h = 1469598103934665603ull & SIZE_MAX;
  auto mix = [&](size_t v) { h = (h ^ v) * (sizeof(size_t) == 8 ? 1099511628211ull & SIZE_MAX : 16777619u); };
  // The two sets a word at a time: a line's state is hashed once a line, and byte by byte the sets
  // alone took a fifth of colouring a whole sheet.
  const auto mixSet = [&](const TSet256& set) {
    for (size_t at = 0; at < set.Bits.size(); at += sizeof(size_t)) {
      size_t word;
      std::memcpy(&word, set.Bits.data() + at, sizeof word);
      mix(word);
    }
  };
  mixSet(s.States);
  mix(s.Stack.Count());
  mixSet(s.Stack.Top());
  mix(s.LastContinued);
  mix(static_cast<size_t>(s.InContinuation) | static_cast<size_t>(s.TriggerPending) << 1);
  mix(static_cast<size_t>(static_cast<uint32_t>(s.ResumeBack)));
  mix(static_cast<size_t>(static_cast<uint32_t>(s.ResumeRows)));
  mix(static_cast<size_t>(static_cast<uint32_t>(s.ResumeOffset)));
  // A multiply carries a word's bits upward only: its high half is folded down, so that the bits a
  // bucket is chosen by depend on every byte of the sets.
  return h ^ (h >> (4 * sizeof(size_t)));
}

uint32_t TLexStatePool::Intern(const TLexState& state) {
  if (state.ResumeRows > 0 && state.ResumeRows <= kMostRows) {
    TLexState base = state;
    base.ResumeRows = 0;
    const uint32_t id = InternWhole(base);
    if (id <= kBaseMask) return kInToken | static_cast<uint32_t>(state.ResumeRows) << kRowsShift | id;
  }
  return InternWhole(state);
}

bool TLexStatePool::Holds(uint32_t id, const TLexState& state) const {
  if (!(id & kInToken)) return FStates[id - 1] == state;
  if (state.ResumeRows != static_cast<int32_t>((id & ~kInToken) >> kRowsShift)) return false;
  // As TLexState's == but for the rows, which the base state holds as 0.
  const TLexState& base = FStates[(id & kBaseMask) - 1];
  return base.States == state.States && base.Stack == state.Stack && base.LastContinued == state.LastContinued &&
         base.InContinuation == state.InContinuation && base.TriggerPending == state.TriggerPending &&
         base.ResumeBack == state.ResumeBack && base.ResumeOffset == state.ResumeOffset;
}

uint32_t TLexStatePool::InternWhole(const TLexState& state) {
  uint32_t id = 0;
  for (size_t i = 0; i < FRecent.size() && FRecent[i] != 0; ++i)
    if (FStates[FRecent[i] - 1] == state) {
      id = FRecent[i];
      // Moved to the front.
      for (; i > 0; --i) FRecent[i] = FRecent[i - 1];
      FRecent[0] = id;
      return id;
    }
  if (const auto it = FIds.find(state); it != FIds.end()) {
    id = it->second;
  } else {
    FStates.push_back(state);
    id = static_cast<uint32_t>(FStates.size());
    FIds.emplace(state, id);
  }
  for (size_t i = FRecent.size() - 1; i > 0; --i) FRecent[i] = FRecent[i - 1];
  FRecent[0] = id;
  return id;
}

void TLexStatePool::Clear() {
  FStates.clear();
  FIds.clear();
  FRecent.fill(0);
}

// --- Re-scan -------------------------------------------------------------------------------------

void TRescanner::SetStore(TTextStore& store) {
  FStore = &store;
  FPending = FParser ? 0 : -1;
  FPendingEnd = FStore->NodeCount();
}

void TRescanner::SetParser(const TCustomSourceMemoParser* parser) {
  FParser = parser;
  InvalidateTokens();
  if (!parser) FPending = FPendingEnd = -1;
}

void TRescanner::MarkChanged(int32_t first, int32_t last, int32_t linesAdded) {
  if (!FParser) return;
  first = std::max(0, first);
  last = std::max(first, last);
  // Lines came or went before the changed line already pending: it moved with them.
  if (FPendingEnd >= first) FPendingEnd = std::max(first, FPendingEnd + linesAdded);
  // The line's own start state is stored with it, but lines before it may have gone (a deleted
  // line end): its start state is the end state of the line before, so lexing begins there.
  const int32_t start = std::max(0, first - 1);
  FPending = FPending < 0 ? start : std::min(FPending, start);
  FPendingEnd = std::max(FPendingEnd, last);
  // The changed lines are flagged, so that a run that settles between two changes far apart goes
  // on at the next flagged line instead of lexing all between; it goes on from the line before it
  // (a token of that line may run on into the changed text).
  for (const int32_t line : {first, last})
    if (TLineNode* node = FStore->NodeAtLine(line); node && (linesAdded < 0 || !(node->Flags & lnfChanged)))
      node->Flags |= lnfForceScan;
}

TPlainStops& TRescanner::StopsOfRun() {
  const TSourceMemoParser* known = FParser ? FParser->AsSourceMemoParser() : nullptr;
  const TKeywords* settings = known ? known->Settings().SettingsKeywords() : nullptr;
  const uint64_t scheme = known ? known->Tables().Keywords->Generation() : 0;
  const uint64_t settingsGeneration = settings ? settings->Generation() : 0;
  const void* tables[2] = {known ? known->Tables().Keywords.get() : nullptr, settings};
  if (!FStops || scheme != FStopsScheme || settingsGeneration != FStopsSettings || tables[0] != FStopsKeywords[0] ||
      tables[1] != FStopsKeywords[1]) {
    FStops = std::make_unique<TPlainStops>();
    FStopsScheme = scheme;
    FStopsSettings = settingsGeneration;
    FStopsKeywords[0] = tables[0];
    FStopsKeywords[1] = tables[1];
  }
  return *FStops;
}

int32_t TRescanner::KnownStart(int32_t line) const {
  line = std::clamp(line, 0, std::max(0, FStore->NodeCount() - 1));
  while (line > 0) {
    const TLineNode* node = FStore->NodeAtLine(line);
    if (node && node->ScanState != 0) break;
    --line;
  }
  return line;
}

void TRescanner::RaiseReach(TLineNode* node, int32_t line, int32_t reached) {
  for (; node && line <= reached; node = node->Next(), ++line)
    SetLineReach(node, std::max(LineReach(node), reached - line + 1));
}

int32_t TRescanner::StartBefore(int32_t line) const {
  line = std::clamp(line, 0, std::max(0, FStore->NodeCount() - 1));
  const int32_t changed = line + 1;
  while (line > 0) {
    const TLineNode* node = FStore->NodeAtLine(line);
    if (node && node->ScanState != 0) {
      // The lexing begun before the line read into lines up to this one.
      const int32_t reach = LineReach(node);
      if (reach < kLineReachUnknown && line - 1 + reach < changed) break;
      // Inside a token that runs on from an earlier line: its start is where the reading began.
      if (const int32_t rows = FPool.RowsBack(node->ScanState); rows > 0) {
        line = std::max(0, line - rows);
        continue;
      }
    }
    --line;
  }
  return line;
}

bool TRescanner::KeepsTokens(int32_t line, int32_t want, int32_t wantLast) const {
  return (line >= want && line <= wantLast) || (line >= FViewFirst - FKeepMargin && line <= FViewLast + FKeepMargin);
}

int32_t TRescanner::Run(int32_t line, int32_t to, int32_t want, int32_t wantLast, bool skip, bool changed) {
  FFirstTouched = FLastTouched = -1;
  if (!FParser || FStore->NodeCount() == 0) return 0;
  line = changed ? StartBefore(line) : KnownStart(line);
  TLineNode* node = FStore->NodeAtLine(line);
  int32_t nodeStart = FStore->LineStart(line);
  TLexState state = line == 0 || node->ScanState == 0 ? FParser->StartState(0)
                                                      : Unstored(FPool.State(node->ScanState), line, nodeStart);
  // The state as the pool keeps it: the line a token that runs on began at is looked up once for
  // all the lines it runs into.
  int32_t resumeFrom = -1, resumeLine = 0, resumeLineStart = 0;
  const auto stored = [&](TLexState s, int32_t at, int32_t atStart) {
    if (s.ResumeBack <= 0) return s;
    const int32_t from = std::max(0, atStart - s.ResumeBack);
    if (from != resumeFrom) {
      resumeFrom = from;
      resumeLine = std::min(FStore->LineOf(from), at - 1);
      resumeLineStart = FStore->LineStart(resumeLine);
    }
    s.ResumeRows = at - resumeLine;
    s.ResumeOffset = from - resumeLineStart;
    s.ResumeBack = 0;
    return s;
  };
  TLexState kept = stored(state, line, nodeStart);
  // The last line the lexing so far read into, that begun before the run's first line included;
  // not known exactly when the first line's reach is too long to keep (lexing where the text did
  // not change, so the stored reaches stand).
  bool exact = line == 0 || LineReach(node) < kLineReachUnknown;
  int32_t reached = line == 0 ? -1 : line - 1 + LineReach(node);
  FFirstTouched = line;
  int32_t lexed = 0;
  bool caseFound = false;
  if (FCaseOn) FConversionAt = -1;  // a rewrite found before and not taken is found again
  TRTStack::TBlocks blocks;  // the freed stack entries kept for the run's next pushes
  TPlainStops& plainStops = StopsOfRun();
  FLongToken.Clear();
  // The kept token holds stack entries: it lets go of them before the run's blocks go.
  const TScopeExit forget([this] { FLongToken.Clear(); });
  // The first keyword of a line (the caret's line excepted) whose letters are not in its case.
  const TKeywordCaseSink onKeywordCase = [&](int32_t start, int32_t count, uint8_t mode) {
    if (caseFound || start < nodeStart || start + count > nodeStart + node->Length) return;
    const std::string_view word = node->View().substr(static_cast<size_t>(start - nodeStart), static_cast<size_t>(count));
    std::string cased = KeywordInCase(word, mode);
    if (cased == word) return;
    FConversionAt = start;
    FConversion = std::move(cased);
    caseFound = true;
  };
  while (node) {
    if (exact)
      SetLineReach(node, reached - line + 1);
    else if (node->ScanState == 0 || (node->Flags & (lnfChanged | lnfForceScan)))
      SetLineReach(node, kLineReachUnknown);
    else
      SetLineReach(node, std::max(LineReach(node), reached - line + 1));
    node->ScanState = FPool.Intern(kept);
    const int32_t length = node->Length;
    const auto size = static_cast<size_t>(length) + 1;
    const int32_t lineEnd = nodeStart + length;
    const bool findCase = FCaseOn && line != FCaretLine && !caseFound;
    int32_t furthest = nodeStart;
    LexIntoScratch(node, nodeStart, state, findCase ? &onKeywordCase : nullptr, &blocks, &FLongToken,
                   &plainStops, &furthest);
    reached = std::max(reached, line);
    if (furthest >= lineEnd) {
      // Past the line's end: most often the next line's first character, looked at. Reading to the
      // end of the text reads into what is added there too (a statement looked at to its end): that
      // counts as the line after the last one, where added text begins.
      const TLineNode* after = node->Next();
      const int32_t row = furthest >= FStore->TextLength()      ? FStore->NodeCount()
                          : !after                              ? line
                          : furthest < lineEnd + after->Length ? line + 1
                                                               : std::min(FStore->LineOf(furthest), FStore->NodeCount() - 1);
      reached = std::max(reached, row);
    }
    const uint8_t* out = FScratch.data();
    // A line without a cache may have shown other tokens before: it counts as changed.
    const bool changed = !node->Tokens() || std::memcmp(node->Tokens(), out, static_cast<size_t>(length)) != 0;
    const bool keep = node->Tokens() || KeepsTokens(line, want, wantLast);
    if (keep) {
      if (!node->Tokens()) {
        node->MakeTokens();
        FCachedBytes += size;
      }
      if (changed) std::memcpy(node->Tokens(), out, size);
      node->Flags &= ~static_cast<uint32_t>(lnfTokensDropped);
    } else {
      node->Flags |= lnfTokensDropped;
    }
    if (changed) {
      node->Flags |= lnfRepaint;
      FLastTouched = line;
    }
    node->Flags &= ~(lnfChanged | lnfForceScan);
    ++lexed;
    TLineNode* next = node->Next();
    if (!next) break;
    if (caseFound) {
      // The run ends at a rewrite; the lines after it are lexed by the next run.
      FPending = line + 1;
      FPendingEnd = std::max(to, line + 1);
      break;
    }
    // Settled: the next line was lexed from the very state this line ends in, so it and every
    // line after it stand as they are (whether their tokens are kept or not), up to the next line
    // whose text changed. Their reaches stand too, but for the lines the lexing so far read into.
    kept = stored(state, line + 1, lineEnd);
    bool settled = (next->Tokens() || (next->Flags & lnfTokensDropped)) && next->ScanState != 0 &&
                   FPool.Holds(next->ScanState, kept);
    if (settled && kept.ResumeRows > 0) {
      // A token runs on into the next line from where it began before: but the change may have
      // moved its end. The lines it now runs over stand only when each was stored as inside it
      // already (so the token of before ran over the line before each) and a colour kept for one
      // is the token's (the change may have made another kind of token of the same characters: a
      // word cut by the wrap that became a known property); the line it ends in is lexed again.
      settled = false;
      const int32_t from = lineEnd - state.ResumeBack;
      if (line >= to && !FCaseOn && FLongToken.Start == from) {
        const int32_t end = from + FLongToken.Length;
        TLexState expect = kept;
        TLineNode* last = next;
        int32_t lastLine = line + 1, lastStart = lineEnd;
        bool same = true;
        // A line passed over lies wholly inside the token: its kept colours are the token's alone.
        // It was lexed wholly inside a token before too (the line after it started inside that),
        // so its colours are all of one kind, and its two ends tell which: not a look at every
        // byte, which a key typed in a token over many cached rows would pay for row by row.
        const auto wholly = [kind = FLongToken.Kind](const TLineNode* n) {
          const uint8_t* tokens = n->Tokens();
          return !tokens || n->Length == 0 || (tokens[0] == kind && tokens[n->Length - 1] == kind);
        };
        for (TLineNode* at = next->Next(); at && lastStart + last->Length < end; at = at->Next()) {
          ++expect.ResumeRows;
          if (at->ScanState == 0 || (at->Flags & (lnfChanged | lnfForceScan)) ||
              !(at->Tokens() || (at->Flags & lnfTokensDropped)) || !FPool.Holds(at->ScanState, expect) ||
              !wholly(last)) {
            same = false;
            break;
          }
          lastStart += last->Length;
          last = at;
          ++lastLine;
        }
        if (same && lastLine > line + 1) {
          if (exact) SetLineReach(next, reached - line);
          RaiseReach(exact ? next->Next() : next, exact ? line + 2 : line + 1, reached);
          node = last;
          nodeStart = lastStart;
          line = lastLine;
          kept = expect;
          state.ResumeBack = nodeStart - from;
          continue;
        }
      }
    }
    if (settled) {
      if (exact) SetLineReach(next, reached - line);
      RaiseReach(exact ? next->Next() : next, exact ? line + 2 : line + 1, reached);
    }
    if (settled && line >= to) break;
    // (Not while keyword case is on: every line a run reaches is checked for a rewrite.)
    if (settled && skip && !FCaseOn && !(next->Flags & (lnfChanged | lnfForceScan))) {
      // A change further on: the lines up to the one before it stand, so lexing goes on there.
      int32_t ahead = line + 1;
      TLineNode* at = next;
      TLineNode* before = node;
      int32_t beforeStart = nodeStart;
      int32_t atStart = lineEnd;
      while (at && ahead <= to && !(at->Flags & (lnfChanged | lnfForceScan))) {
        before = at;
        beforeStart = atStart;
        atStart += at->Length;
        at = at->Next();
        ++ahead;
      }
      if (!at || ahead > to) break;
      // Not from the changed line's own stored start state: a token of the lines before may run on
      // into it (a word cut by the wrap) or have been tried on its text, and where that token ends,
      // and so the state the changed line starts in, depends on the changed text. From the line
      // before it, or further back, where no lexing read into the changed line.
      if (const int32_t from = StartBefore(ahead - 1); from > line + 1) {
        node = from == ahead - 1 ? before : FStore->NodeAtLine(from);
        nodeStart = from == ahead - 1 ? beforeStart : FStore->NodeStart(node);
        line = from;
        kept = FPool.State(node->ScanState);
        state = Unstored(kept, line, nodeStart);
        reached = line - 1 + LineReach(node);
        exact = true;
        continue;
      }
    }
    nodeStart = lineEnd;
    node = next;
    ++line;
  }
  if (FLastTouched < FFirstTouched) FLastTouched = FFirstTouched;
  return lexed;
}

bool TRescanner::TakeConversion(int32_t* position, std::string* text) {
  if (FConversionAt < 0) return false;
  *position = FConversionAt;
  *text = std::move(FConversion);
  FConversionAt = -1;
  FConversion.clear();
  return true;
}

int32_t TRescanner::Rescan() {
  if (FPending < 0) return 0;
  const int32_t line = FPending, to = FPendingEnd;
  FPending = FPendingEnd = -1;
  return Run(line, to, -1, -2, true, true);
}

int32_t TRescanner::RescanFromLine(int32_t line) {
  int32_t to = line;
  if (FPending >= 0) {
    line = std::min(line, FPending);
    to = std::max(to, FPendingEnd);
  }
  FPending = FPendingEnd = -1;
  return Run(line, to, -1, -2, false, true);
}

int32_t TRescanner::RescanAll() {
  InvalidateTokens();
  return LexAll();
}

int32_t TRescanner::LexAll() {
  FPending = FPendingEnd = -1;
  return Run(0, FStore->NodeCount());
}

void TRescanner::InvalidateTokens() {
  for (TLineNode* n = FStore->FirstNode(); n; n = n->Next()) {
    n->ResetTokens();
    n->ScanState = 0;
    n->Flags = static_cast<uint16_t>((n->Flags | lnfChanged) & ~static_cast<uint32_t>(lnfTokensDropped) & 0xFFu);
  }
  FPool.Clear();
  FStops.reset();
  FCachedBytes = 0;
  FPending = FParser ? 0 : -1;
  FPendingEnd = FStore->NodeCount();
}

void TRescanner::Sweep(int32_t want, int32_t wantLast) {
  size_t kept = 0;
  int32_t line = 0;
  for (TLineNode* n = FStore->FirstNode(); n; n = n->Next(), ++line) {
    if (!n->Tokens()) continue;
    if (KeepsTokens(line, want, wantLast)) {
      kept += static_cast<size_t>(n->Length) + 1;
      continue;
    }
    n->ResetTokens();
    // Only a line lexed as it stands can be lexed again alone; the others wait for a run.
    if (n->ScanState != 0 && !(n->Flags & (lnfChanged | lnfForceScan))) n->Flags |= lnfTokensDropped;
  }
  FCachedBytes = kept;
}

void TRescanner::EnsureScanned(int32_t first, int32_t last) {
  if (!FParser) return;
  first = std::max(0, first);
  last = std::min(last, FStore->NodeCount() - 1);
  FViewFirst = first;
  FViewLast = std::max(first, last);
  if (FCachedBytes > FCacheLimit) Sweep(first, last);
  for (int32_t line = first; line <= last; ++line) {
    const TLineNode* node = FStore->NodeAtLine(line);
    if (!node->Tokens()) {
      Run(line, last, first, last);
      return;
    }
  }
}

void TRescanner::LexIntoScratch(const TLineNode* node, int32_t nodeStart, TLexState& state,
                                const TKeywordCaseSink* onKeywordCase, TRTStack::TBlocks* blocks,
                                TLongToken* longToken, TPlainStops* plainStops, int32_t* reach) {
  const auto size = static_cast<size_t>(node->Length) + 1;
  if (FScratch.size() < size) FScratch.resize(size);
  uint8_t* out = FScratch.data();
  std::memset(out, 0, size);
  const int32_t lineEnd = nodeStart + node->Length;
  // A token that began on an earlier line or runs on past this one: only its part here is kept.
  // The line is plain text already: only the other tokens are written. A short one (most are) is a
  // few stores of the kind repeated, from both ends, overlapping in its middle: a call to memset for
  // every token, which the compiler makes of a loop of bytes, cost a tenth of colouring a sheet.
  const auto fill = [&](uint8_t kind, int32_t start, int32_t count) __attribute__((always_inline)) {
    if (kind == 0) return;
    const int32_t from = std::max(start, nodeStart), upto = std::min(start + count, lineEnd);
    const int32_t n = upto - from;
    uint8_t* at = out + (from - nodeStart);
    // Words of four: the 32-bit build has no wider ones.
    const uint32_t four = kind * 0x01010101u;
    if (n >= 8) {
      if (n > 16) {
        std::memset(at, kind, static_cast<size_t>(n));
        return;
      }
      std::memcpy(at, &four, 4);
      std::memcpy(at + 4, &four, 4);
      std::memcpy(at + n - 8, &four, 4);
      std::memcpy(at + n - 4, &four, 4);
    } else if (n >= 4) {
      std::memcpy(at, &four, 4);
      std::memcpy(at + n - 4, &four, 4);
    } else if (n > 0) {
      // One to three: the first, the last and the middle one.
      at[0] = kind;
      at[n - 1] = kind;
      at[n / 2] = kind;
    }
  };
  LexLineIn(*FParser, *FStore, node, nodeStart, state, fill, onKeywordCase, blocks, longToken, plainStops, reach);
}

TLexState TRescanner::Unstored(TLexState state, int32_t line, int32_t nodeStart) const {
  if (state.ResumeRows <= 0) return state;
  const int32_t from = FStore->LineStart(std::max(0, line - state.ResumeRows)) + state.ResumeOffset;
  state.ResumeBack = std::max(0, nodeStart - from);
  state.ResumeRows = state.ResumeOffset = 0;
  return state;
}

TLexState TRescanner::StartState(const TLineNode* node) const {
  if (!FParser) return TLexState();
  if (!node || node->ScanState == 0) return FParser->StartState(0);
  return Unstored(FPool.State(node->ScanState), node->Index(), FStore->NodeStart(node));
}

const uint8_t* TRescanner::LexAgain(const TLineNode* node) {
  const int32_t nodeStart = FStore->NodeStart(node);
  TLexState state = Unstored(FPool.State(node->ScanState), node->Index(), nodeStart);
  LexIntoScratch(node, nodeStart, state, nullptr);
  return FScratch.data();
}

const uint8_t* TRescanner::Tokens(const TLineNode* node) {
  if (!node) return nullptr;
  if (node->Tokens()) return node->Tokens();
  if (!FParser || FStore->NodeCount() == 0) return nullptr;
  if ((node->Flags & lnfTokensDropped) && node->ScanState != 0) return LexAgain(node);
  const int32_t line = node->Index();
  Run(line, line, line, line);
  return node->Tokens();
}

uint8_t* TRescanner::MutableTokens(TLineNode* node) {
  if (!node) return nullptr;
  if (!node->Tokens()) {
    const uint8_t* tokens = Tokens(node);
    if (!tokens) return nullptr;
    if (!node->Tokens()) {
      const auto size = static_cast<size_t>(node->Length) + 1;
      std::memcpy(node->MakeTokens(), tokens, size);
      FCachedBytes += size;
      node->Flags &= ~static_cast<uint32_t>(lnfTokensDropped);
    }
  }
  return node->Tokens();
}
