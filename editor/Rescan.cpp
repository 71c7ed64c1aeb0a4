#include "editor/Rescan.h"

#include <algorithm>
#include <cstring>

// --- State pool ----------------------------------------------------------------------------------

size_t TLexStatePool::THash::operator()(const TLexState& s) const {
  size_t h = 1469598103934665603ull & SIZE_MAX;
  auto mix = [&](size_t v) { h = (h ^ v) * (sizeof(size_t) == 8 ? 1099511628211ull & SIZE_MAX : 16777619u); };
  for (uint8_t b : s.States.Bits) mix(b);
  mix(s.Stack.Count());
  mix(s.LastContinued);
  mix(static_cast<size_t>(s.InContinuation) | static_cast<size_t>(s.TriggerPending) << 1);
  mix(static_cast<size_t>(static_cast<uint32_t>(s.ResumeBack)));
  return h;
}

uint32_t TLexStatePool::Intern(const TLexState& state) {
  const auto it = FIds.find(state);
  if (it != FIds.end()) return it->second;
  FStates.push_back(state);
  const auto id = static_cast<uint32_t>(FStates.size());
  FIds.emplace(state, id);
  return id;
}

void TLexStatePool::Clear() {
  FStates.clear();
  FIds.clear();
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

int32_t TRescanner::Run(int32_t line, int32_t to) {
  FFirstTouched = FLastTouched = -1;
  if (!FParser || FStore->NodeCount() == 0) return 0;
  line = KnownStart(line);
  TLineNode* node = FStore->NodeAtLine(line);
  int32_t nodeStart = FStore->LineStart(line);
  TLexState state = line == 0 || node->ScanState == 0 ? FParser->StartState(0) : FPool.State(node->ScanState);
  FFirstTouched = line;
  int32_t lexed = 0;
  std::unique_ptr<uint8_t[]> buffer;
  while (node) {
    node->ScanState = FPool.Intern(state);
    const int32_t length = node->Length;
    buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(length) + 1);
    uint8_t* out = buffer.get();
    const int32_t lineEnd = nodeStart + length;
    state = LexLine(*FParser, *FStore, node, nodeStart, state, [&](uint8_t kind, int32_t start, int32_t count) {
      const int32_t from = std::max(start, nodeStart), upto = std::min(start + count, lineEnd);
      if (upto > from) std::memset(out + (from - nodeStart), kind, static_cast<size_t>(upto - from));
    });
    const bool changed = !node->Tokens || std::memcmp(node->Tokens.get(), out, static_cast<size_t>(length)) != 0;
    if (changed) {
      node->Tokens = std::move(buffer);
      node->Flags |= lnfRepaint;
      FLastTouched = line;
    }
    node->Flags &= ~(lnfChanged | lnfForceScan);
    ++lexed;
    TLineNode* next = node->Next;
    if (!next) break;
    // Settled: the next line was lexed from the very state this line ends in, so it and every
    // line after it stand as they are.
    if (line >= to && next->Tokens && next->ScanState != 0 && FPool.State(next->ScanState) == state) break;
    nodeStart = lineEnd;
    node = next;
    ++line;
  }
  if (FLastTouched < FFirstTouched) FLastTouched = FFirstTouched;
  return lexed;
}

int32_t TRescanner::Rescan() {
  if (FPending < 0) return 0;
  const int32_t line = FPending, to = FPendingEnd;
  FPending = FPendingEnd = -1;
  return Run(line, to);
}

int32_t TRescanner::RescanFromLine(int32_t line) {
  int32_t to = line;
  if (FPending >= 0) {
    line = std::min(line, FPending);
    to = std::max(to, FPendingEnd);
  }
  FPending = FPendingEnd = -1;
  return Run(line, to);
}

int32_t TRescanner::RescanAll() {
  InvalidateTokens();
  FPending = FPendingEnd = -1;
  return Run(0, FStore->NodeCount());
}

void TRescanner::InvalidateTokens() {
  for (TLineNode* n = FStore->FirstNode(); n; n = n->Next) {
    n->Tokens.reset();
    n->ScanState = 0;
    n->Flags |= lnfChanged;
  }
  FPool.Clear();
  FPending = FParser ? 0 : -1;
  FPendingEnd = FStore->NodeCount();
}

void TRescanner::EnsureScanned(int32_t first, int32_t last) {
  if (!FParser) return;
  last = std::min(last, FStore->NodeCount() - 1);
  for (int32_t line = std::max(0, first); line <= last; ++line) {
    const TLineNode* node = FStore->NodeAtLine(line);
    if (!node->Tokens) {
      Run(line, last);
      return;
    }
  }
}
