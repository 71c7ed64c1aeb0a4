#include "editor/LineIndex.h"

#include <algorithm>

#include "editor/TextStore.h"

namespace {
inline int32_t LowBit(int32_t i) { return i & -i; }
}  // namespace

void TLineIndex::Subtract(TCounts& from, const TCounts& c) {
  from.Lines -= c.Lines;
  from.Sums -= c.Sums;
  from.Hidden -= c.Hidden;
}

// --- The tree over the blocks ---------------------------------------------------------------------

void TLineIndex::TTree::Build(const std::vector<TCounts>& values) {
  const auto n = static_cast<int32_t>(values.size());
  Sums.assign(static_cast<size_t>(n) + 1, TCounts{});
  for (int32_t i = 1; i <= n; ++i) {
    Sums[static_cast<size_t>(i)] += values[static_cast<size_t>(i - 1)];
    const int32_t parent = i + LowBit(i);
    if (parent <= n) Sums[static_cast<size_t>(parent)] += Sums[static_cast<size_t>(i)];
  }
}

void TLineIndex::TTree::Add(int32_t block, const TCounts& delta, int32_t settled) {
  for (int32_t i = block + 1; i <= settled; i += LowBit(i)) Sums[static_cast<size_t>(i)] += delta;
}

TLineIndex::TCounts TLineIndex::TTree::Prefix(int32_t blocks) const {
  TCounts sum;
  for (int32_t i = blocks; i > 0; i -= LowBit(i)) sum += Sums[static_cast<size_t>(i)];
  return sum;
}

void TLineIndex::TTree::SettleEntry(int32_t block, const TCounts& own) {
  const int32_t i = block + 1;
  TCounts sum = own;
  for (int32_t j = i - 1; j > i - LowBit(i); j -= LowBit(j)) sum += Sums[static_cast<size_t>(j)];
  Sums[static_cast<size_t>(i)] = sum;
}

template <class Get>
int32_t TLineIndex::TTree::Search(Get get, int32_t value, TCounts* before, int32_t settled) const {
  // Without a branch on what is read: a lookup at random goes either way at every step, and a
  // mispredicted branch a step costs more than the step (a large text has a dozen of them).
  int32_t pos = 0;
  TCounts sum;
  for (int32_t step = settled > 0 ? static_cast<int32_t>(std::bit_floor(static_cast<uint32_t>(settled))) : 0; step > 0;
       step /= 2) {
    const int32_t next = pos + step;
    const bool inside = next <= settled;
    const TCounts& s = Sums[static_cast<size_t>(inside ? next : 0)];
    const int32_t take = -static_cast<int32_t>(inside & (get(s) <= value));  // all bits, or none
    pos += step & take;
    value -= get(s) & take;
    sum.Lines += s.Lines & take;
    sum.Sums.Chars += s.Sums.Chars & take;
    sum.Sums.Ends += s.Sums.Ends & take;
    sum.Hidden += s.Hidden & take;
  }
  *before = sum;
  return pos;
}

// --- Settling -------------------------------------------------------------------------------------

TLineIndex::TCounts TLineIndex::CountsOf(const TLineBlock& block) {
  return {block.Size(), block.Before(block.Size()), block.Hidden};
}

void TLineIndex::SettleNext() const {
  TLineBlock& block = *blocks_[static_cast<size_t>(settled_)];
  block.Ordinal = settled_;
  tree_.SettleEntry(settled_, CountsOf(block));
  ++settled_;
}

void TLineIndex::SettleThrough(const TLineBlock* block) const {
  if (!block) return;
  if (block->Ordinal >= 0 && block->Ordinal < settled_ && blocks_[static_cast<size_t>(block->Ordinal)].get() == block)
    return;
  while (settled_ < static_cast<int32_t>(blocks_.size())) {
    const TLineBlock* next = blocks_[static_cast<size_t>(settled_)].get();
    SettleNext();
    if (next == block) return;
  }
}

void TLineIndex::SettleAll() const {
  while (settled_ < static_cast<int32_t>(blocks_.size())) SettleNext();
}

template <class Get>
TLineIndex::TCounts TLineIndex::SettlePast(Get get, int32_t value) const {
  // Settled all through (most lookups): nothing to add up.
  if (settled_ >= static_cast<int32_t>(blocks_.size())) return all_;
  TCounts settled = tree_.Prefix(settled_);
  while (settled_ < static_cast<int32_t>(blocks_.size()) && get(settled) <= value) {
    settled += CountsOf(*blocks_[static_cast<size_t>(settled_)]);
    SettleNext();
  }
  return settled;
}

void TLineIndex::Unsettle(size_t from) {
  hint_ = nullptr;
  settled_ = std::min(settled_, static_cast<int32_t>(from));
  tree_.Sums.resize(blocks_.size() + 1);
}

// --- Lookups --------------------------------------------------------------------------------------

TLineBlock* TLineIndex::Locate(int32_t line, int32_t* slot, TCounts* before) const {
  if (all_.Lines == 0) return nullptr;
  line = std::clamp(line, 0, all_.Lines - 1);
  const TLineBlock* block = hint_;
  if (!block || line < hintBefore_.Lines || line >= hintBefore_.Lines + block->Size()) {
    block = Guess(line);
    if (!block) {
      // The blocks before the one holding the line hold at most line lines together.
      const auto lines = [](const TCounts& c) { return c.Lines; };
      SettlePast(lines, line);
      const int32_t b = tree_.Search(lines, line, &hintBefore_, settled_);
      block = blocks_[static_cast<size_t>(b)].get();
    }
    hint_ = block;
  }
  *slot = line - hintBefore_.Lines;
  if (before) *before = hintBefore_;
  return const_cast<TLineBlock*>(block);
}

const TLineBlock* TLineIndex::Guess(int32_t line) const {
  // The blocks hold about as many lines each (a load fills them alike, and cut blocks are filled
  // alike too): the block at the line's share of them, or one beside it, mostly holds it. Its counts
  // are a prefix of the tree, whose reads do not wait on one another as the steps of a search do:
  // a lookup costs about the same in a large text as in a small one.
  const auto blocks = static_cast<int32_t>(blocks_.size());
  if (settled_ < blocks || blocks < 8) return nullptr;
  auto b = static_cast<int32_t>(static_cast<int64_t>(line) * blocks / all_.Lines);
  TCounts before = tree_.Prefix(b);
  const TLineBlock* block = blocks_[static_cast<size_t>(b)].get();
  if (line < before.Lines) {
    if (b == 0) return nullptr;
    block = blocks_[static_cast<size_t>(b - 1)].get();
    Subtract(before, CountsOf(*block));
  } else if (line >= before.Lines + block->Size()) {
    if (b + 1 >= blocks) return nullptr;
    before += CountsOf(*block);
    block = blocks_[static_cast<size_t>(b + 1)].get();
  }
  if (line < before.Lines || line >= before.Lines + block->Size()) return nullptr;
  hintBefore_ = before;
  return block;
}

TLineNode* TLineIndex::Node(int32_t line) const {
  if (line < 0 || line >= all_.Lines) return nullptr;
  int32_t slot = 0;
  TCounts before;
  const TLineBlock* block = Locate(line, &slot, &before);
  return block->Nodes[static_cast<size_t>(slot)];
}

int32_t TLineIndex::SumBefore(int32_t line, int32_t TLineSums::*kind) const {
  if (line <= 0) return 0;
  if (line >= all_.Lines) return all_.Sums.*kind;
  int32_t slot = 0;
  TCounts before;
  const TLineBlock* block = Locate(line, &slot, &before);
  return before.Sums.*kind + block->Before(slot).*kind;
}

const TLineBlock* TLineIndex::Find(int32_t TLineSums::*kind, int32_t value, int32_t* slot) const {
  TCounts before;
  const TLineBlock* block = nullptr;
  if (hint_ && value >= hintBefore_.Sums.*kind &&
      value - hintBefore_.Sums.*kind < hint_->Before(hint_->Size()).*kind) {
    // Within the block of the last lookup (an edit looks up the same place several times over).
    block = hint_;
    before = hintBefore_;
  } else {
    const auto get = [kind](const TCounts& c) { return c.Sums.*kind; };
    SettlePast(get, value);
    const int32_t b = tree_.Search(get, value, &before, settled_);
    if (b >= static_cast<int32_t>(blocks_.size())) return nullptr;
    block = blocks_[static_cast<size_t>(b)].get();
  }
  value -= before.Sums.*kind;
  // Node i counts up to Before(i + 1): the first node whose count passes the value. Characters are
  // read straight from the block (Before counts the line ends too, bit by bit).
  int32_t low = 0, high = block->Size();
  if (kind == &TLineSums::Chars) {
    low = static_cast<int32_t>(std::upper_bound(block->Chars.begin() + 1, block->Chars.begin() + high + 1, value) -
                               (block->Chars.begin() + 1));
  } else {
    while (low < high) {
      const int32_t mid = low + (high - low) / 2;
      if (block->Before(mid + 1).*kind <= value)
        low = mid + 1;
      else
        high = mid;
    }
  }
  *slot = low;
  hint_ = block;
  hintBefore_ = before;
  return block;
}

int32_t TLineIndex::LinesUpTo(int32_t TLineSums::*kind, int32_t value) const {
  int32_t slot = 0;
  return Find(kind, value, &slot) ? hintBefore_.Lines + slot : all_.Lines;
}

TLineNode* TLineIndex::NodeAt(int32_t offset, int32_t* start) const {
  *start = 0;
  if (all_.Lines == 0) return nullptr;
  int32_t slot = 0;
  const TLineBlock* block = offset < all_.Sums.Chars ? Find(&TLineSums::Chars, std::max(offset, 0), &slot) : nullptr;
  if (!block || slot >= block->Size()) {
    block = Locate(all_.Lines - 1, &slot, nullptr);
  }
  *start = hintBefore_.Sums.Chars + block->Chars[static_cast<size_t>(slot)];
  return block->Nodes[static_cast<size_t>(slot)];
}

int32_t TLineIndex::LineStart(int32_t line) const {
  if (line <= 0) return 0;
  if (line >= all_.Lines) return all_.Sums.Chars;
  int32_t slot = 0;
  TCounts before;
  const TLineBlock* block = Locate(line, &slot, &before);
  return before.Sums.Chars + block->Chars[static_cast<size_t>(slot)];
}

int32_t TLineIndex::EndsBefore(int32_t line) const { return SumBefore(line, &TLineSums::Ends); }

int32_t TLineIndex::LineOf(int32_t offset) const {
  if (all_.Lines == 0) return -1;
  if (offset >= all_.Sums.Chars) return all_.Lines - 1;
  return std::min(LinesUpTo(&TLineSums::Chars, std::max(offset, 0)), all_.Lines - 1);
}

int32_t TLineIndex::LineAfterEnds(int32_t ends) const {
  if (ends <= 0 || all_.Lines == 0) return 0;
  if (ends > all_.Sums.Ends) return all_.Lines;
  // The line that holds the wanted line end, and the one after it.
  return LinesUpTo(&TLineSums::Ends, ends - 1) + 1;
}

int32_t TLineIndex::HiddenBefore(int32_t line) const {
  if (line <= 0 || all_.Hidden == 0) return 0;
  if (line >= all_.Lines) return all_.Hidden;
  int32_t slot = 0;
  TCounts before;
  const TLineBlock* block = Locate(line, &slot, &before);
  int32_t sum = before.Hidden;
  for (int32_t i = 0; i < slot; ++i) sum += (block->Nodes[static_cast<size_t>(i)]->Flags & lnfInRegion) ? 1 : 0;
  return sum;
}

int32_t TLineIndex::ShownLine(int32_t place) const {
  const int32_t shown = all_.Lines - all_.Hidden;
  if (shown <= 0) return 0;
  place = std::clamp(place, 0, shown - 1);
  if (all_.Hidden == 0) return place;
  // The blocks wholly before the one that shows the wanted line.
  TCounts before;
  const auto shownOf = [](const TCounts& c) { return c.Lines - c.Hidden; };
  SettlePast(shownOf, place);
  const int32_t b = tree_.Search(shownOf, place, &before, settled_);
  const TLineBlock& block = *blocks_[static_cast<size_t>(b)];
  int32_t rest = place - (before.Lines - before.Hidden);
  int32_t slot = 0;
  for (;; ++slot) {
    if (block.Nodes[static_cast<size_t>(slot)]->Flags & lnfInRegion) continue;
    if (rest-- == 0) break;
  }
  return before.Lines + slot;
}

TLineNode* TLineIndex::PrevOf(const TLineNode* node) const {
  const TLineBlock* block = node ? node->Block : nullptr;
  if (!block) return nullptr;
  if (node->Slot > 0) return block->Nodes[node->Slot - 1u];
  SettleThrough(block);
  return block->Ordinal > 0 ? blocks_[static_cast<size_t>(block->Ordinal) - 1]->Nodes.back() : nullptr;
}

int32_t TLineIndex::LineOfNode(const TLineNode* node) const {
  const TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return 0;
  SettleThrough(block);
  return tree_.Prefix(block->Ordinal).Lines + node->Slot;
}

int32_t TLineIndex::StartOfNode(const TLineNode* node) const {
  const TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return 0;
  SettleThrough(block);
  return tree_.Prefix(block->Ordinal).Sums.Chars + block->Chars[node->Slot];
}

// --- Blocks ---------------------------------------------------------------------------------------

TLineBlock* TLineIndex::NewBlock(int32_t lines) {
  auto block = std::make_unique<TLineBlock>();
  block->Owner = this;
  block->Nodes.reserve(static_cast<size_t>(lines));
  TLineBlock* made = block.get();
  blocks_.push_back(std::move(block));
  return made;
}

void TLineIndex::ReadRows(const TLineBlock& block, int32_t from, int32_t to, std::vector<TRow>& rows) {
  for (int32_t i = from; i < to; ++i) {
    const auto at = static_cast<size_t>(i);
    rows.push_back({block.Nodes[at], {block.Chars[at + 1] - block.Chars[at], block.EndsAt(i) ? 1 : 0}});
  }
}

int32_t TLineIndex::CountHidden(const TLineBlock& block) {
  int32_t hidden = 0;
  for (const TLineNode* n : block.Nodes) hidden += (n->Flags & lnfInRegion) ? 1 : 0;
  return hidden;
}

void TLineIndex::FillBlock(TLineBlock& block, const TRow* rows, size_t count) {
  block.Nodes.resize(count);
  block.Chars[0] = 0;
  block.EndBits.fill(0);
  block.Hidden = 0;
  for (size_t i = 0; i < count; ++i) {
    TLineNode* node = rows[i].Node;
    node->Block = &block;
    node->Slot = static_cast<uint8_t>(i);
    block.Nodes[i] = node;
    block.Chars[i + 1] = block.Chars[i] + rows[i].Own.Chars;
    block.SetEnd(static_cast<int32_t>(i), rows[i].Own.Ends != 0);
    block.Hidden += (node->Flags & lnfInRegion) ? 1 : 0;
  }
}

TLineIndex::TCounts TLineIndex::Cut(TLineBlock& block, int32_t from, int32_t count) {
  const auto size = static_cast<size_t>(block.Size());
  const auto f = static_cast<size_t>(from), c = static_cast<size_t>(count);
  TCounts cut{count, block.Before(from + count)};
  cut.Sums -= block.Before(from);
  // The cut nodes may be freed already: only their pointers are dropped.
  block.Nodes.erase(block.Nodes.begin() + from, block.Nodes.begin() + from + count);
  for (size_t i = f + 1; i + c <= size; ++i) block.Chars[i] = block.Chars[i + c] - cut.Sums.Chars;
  // The line ends of the nodes after the cut move down to their new places.
  const auto ends = block.EndBits;
  for (auto i = static_cast<int32_t>(f); i < static_cast<int32_t>(size); ++i) block.SetEnd(i, false);
  for (auto i = static_cast<int32_t>(f + c); i < static_cast<int32_t>(size); ++i)
    if ((ends[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1u) block.SetEnd(i - count, true);
  for (size_t i = f; i < block.Nodes.size(); ++i) block.Nodes[i]->Slot = static_cast<uint8_t>(i);
  // The cut nodes' flags cannot be read: the block's hidden lines are counted again from those left.
  const int32_t hidden = CountHidden(block);
  cut.Hidden = block.Hidden - hidden;
  block.Hidden = hidden;
  return cut;
}

bool TLineIndex::JoinSmall(size_t index) {
  if (index >= blocks_.size() || blocks_.size() < 2 || blocks_[index]->Size() >= kMin) return false;
  const size_t into = index + 1 < blocks_.size() ? index : index - 1;
  TLineBlock& a = *blocks_[into];
  TLineBlock& b = *blocks_[into + 1];
  std::vector<TRow> rows;
  rows.reserve(static_cast<size_t>(a.Size() + b.Size()));
  ReadRows(a, 0, a.Size(), rows);
  ReadRows(b, 0, b.Size(), rows);
  if (static_cast<int32_t>(rows.size()) <= kMax) {
    FillBlock(a, rows.data(), rows.size());
    blocks_.erase(blocks_.begin() + static_cast<long>(into) + 1);
  } else {
    const size_t keep = rows.size() / 2;
    FillBlock(a, rows.data(), keep);
    FillBlock(b, rows.data() + keep, rows.size() - keep);
  }
  return true;
}

void TLineIndex::Restructure() {
  hint_ = nullptr;
  settled_ = static_cast<int32_t>(blocks_.size());
  std::vector<TCounts> counts;
  counts.reserve(blocks_.size());
  all_ = {};
  int32_t ordinal = 0;
  for (const auto& block : blocks_) {
    block->Ordinal = ordinal++;
    counts.push_back({block->Size(), block->Before(block->Size()), block->Hidden});
    all_ += counts.back();
  }
  tree_.Build(counts);
}

// --- Changes --------------------------------------------------------------------------------------

void TLineIndex::Clear() {
  blocks_.clear();
  all_ = {};
  hint_ = nullptr;
  tree_.Build({});
  settled_ = 0;
}

void TLineIndex::Append(TLineNode* node, int32_t length, bool endsLine) {
  TLineBlock* block = blocks_.empty() || blocks_.back()->Size() >= kLoadFill ? NewBlock(kLoadFill) : blocks_.back().get();
  const auto slot = static_cast<size_t>(block->Size());
  node->Block = block;
  node->Slot = static_cast<uint8_t>(slot);
  block->Nodes.push_back(node);
  block->Chars[slot + 1] = block->Chars[slot] + length;
  block->SetEnd(static_cast<int32_t>(slot), endsLine);
  block->Hidden += (node->Flags & lnfInRegion) ? 1 : 0;
}

void TLineIndex::Finish() { Restructure(); }

void TLineIndex::Resize(TLineNode* node, int32_t delta) {
  TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return;
  // Settled before it changes: settling counts the block as it stands.
  SettleThrough(block);
  const auto slot = static_cast<size_t>(node->Slot);
  const auto size = static_cast<size_t>(block->Size());
  const int32_t wasEnd = block->EndsAt(node->Slot) ? 1 : 0;
  const TLineSums change{delta, (node->EndsLine() ? 1 : 0) - wasEnd};
  for (size_t i = slot + 1; i <= size; ++i) block->Chars[i] += delta;
  block->SetEnd(node->Slot, node->EndsLine());
  tree_.Add(block->Ordinal, {0, change}, settled_);
  all_.Sums += change;
  if (hint_ && block->Ordinal < hint_->Ordinal) hintBefore_.Sums += change;
}

void TLineIndex::HiddenChanged(const TLineNode* node, bool hidden) {
  TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return;
  SettleThrough(block);
  TCounts change;
  change.Hidden = hidden ? 1 : -1;
  block->Hidden += change.Hidden;
  tree_.Add(block->Ordinal, change, settled_);
  all_ += change;
  if (hint_ && block->Ordinal < hint_->Ordinal) hintBefore_ += change;
}

void TLineIndex::Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted) {
  line = std::clamp(line, 0, all_.Lines);
  count = std::clamp(count, 0, all_.Lines - line);
  if (count > 0) RemoveAt(line, count);
  if (!inserted.empty()) InsertAt(line, inserted);
}

void TLineIndex::Repack() {
  // A block at a time: each old block is read into the rows waiting for a new block, and freed, and
  // a new block is filled whenever enough rows wait. A list of every line (tens of megabytes for a
  // large text, taken fresh from the system) is never made, and the new blocks take the memory of
  // the old ones.
  std::vector<std::unique_ptr<TLineBlock>> old;
  old.swap(blocks_);
  blocks_.reserve(static_cast<size_t>(all_.Lines / kLoadFill) + 1);
  std::vector<TRow>& rows = splitRows_;
  rows.clear();
  for (std::unique_ptr<TLineBlock>& block : old) {
    ReadRows(*block, 0, block->Size(), rows);
    block.reset();
    FillWholeBlocks(rows);
  }
  if (!rows.empty()) FillBlock(*NewBlock(kLoadFill), rows.data(), rows.size());
  rows.clear();
  Restructure();
}

void TLineIndex::FillWholeBlocks(std::vector<TRow>& rows) {
  size_t from = 0;
  for (; rows.size() - from >= static_cast<size_t>(kLoadFill); from += kLoadFill)
    FillBlock(*NewBlock(kLoadFill), rows.data() + from, static_cast<size_t>(kLoadFill));
  rows.erase(rows.begin(), rows.begin() + static_cast<long>(from));
}

void TLineIndex::Rebuild(int32_t lines, const std::function<void(TLineNode*, std::vector<TLineNode*>&)>& expand) {
  std::vector<std::unique_ptr<TLineBlock>> old;
  old.swap(blocks_);
  blocks_.reserve(static_cast<size_t>(std::max(lines, 0) / kLoadFill) + 1);
  std::vector<TRow>& rows = splitRows_;
  rows.clear();
  std::vector<TLineNode*> out;
  for (std::unique_ptr<TLineBlock>& block : old) {
    for (TLineNode* node : block->Nodes) {
      out.clear();
      expand(node, out);
      for (TLineNode* n : out) rows.push_back({n, {n->Length, n->EndsLine() ? 1 : 0}});
    }
    block.reset();
    FillWholeBlocks(rows);
  }
  if (!rows.empty()) FillBlock(*NewBlock(kLoadFill), rows.data(), rows.size());
  rows.clear();
  // A line cut into thousands of rows grew the buffer far past what cutting a block needs.
  if (rows.capacity() > static_cast<size_t>(4 * kMax)) std::vector<TRow>().swap(rows);
  Restructure();
}

void TLineIndex::RemoveAt(int32_t line, int32_t count) {
  int32_t slot = 0;
  TCounts before;
  TLineBlock* first = Locate(line, &slot, &before);
  hint_ = nullptr;
  const auto b = static_cast<size_t>(first->Ordinal);
  TCounts removed;
  if (slot + count <= first->Size()) {
    removed = Cut(*first, slot, count);
    Subtract(all_, removed);
    if (first->Size() >= kMin || blocks_.size() < 2) {
      TCounts change;
      Subtract(change, removed);
      tree_.Add(first->Ordinal, change, settled_);
      return;
    }
    JoinAround(b);
    return;
  }
  // The lines run over blocks: the rest of the first, whole blocks, the start of the last.
  count -= first->Size() - slot;
  removed = Cut(*first, slot, first->Size() - slot);
  size_t end = b + 1;
  while (count > 0 && count >= blocks_[end]->Size()) {
    removed += CountsOf(*blocks_[end]);
    count -= blocks_[end++]->Size();
  }
  if (count > 0) removed += Cut(*blocks_[end], 0, count);
  Subtract(all_, removed);
  blocks_.erase(blocks_.begin() + static_cast<long>(b) + 1, blocks_.begin() + static_cast<long>(end));
  JoinAround(b);
}

void TLineIndex::JoinAround(size_t index) {
  if (blocks_[index]->Size() == 0) blocks_.erase(blocks_.begin() + static_cast<long>(index));
  // Only the blocks beside the removed lines can have got too small.
  for (size_t i = index > 0 ? index - 1 : 0; i < std::min(index + 2, blocks_.size());)
    if (!JoinSmall(i)) ++i;
  // A join reaches at most two blocks back from the removed lines.
  Unsettle(index >= 2 ? index - 2 : 0);
}

void TLineIndex::InsertAt(int32_t line, const std::vector<TLineNode*>& inserted) {
  hint_ = nullptr;
  TLineBlock* block = nullptr;
  int32_t slot = 0;
  if (blocks_.empty()) {
    block = NewBlock();
    Restructure();
  } else if (line >= all_.Lines) {
    block = blocks_.back().get();
    slot = block->Size();
    SettleThrough(block);
  } else {
    TCounts before;
    block = Locate(line, &slot, &before);
    hint_ = nullptr;
  }
  const auto added = static_cast<int32_t>(inserted.size());
  if (block->Size() + added <= kMax) {
    // In place: the sums after the new nodes move up and grow by theirs.
    const auto s = static_cast<size_t>(slot), a = static_cast<size_t>(added);
    const auto size = static_cast<size_t>(block->Size());
    block->Nodes.insert(block->Nodes.begin() + slot, inserted.begin(), inserted.end());
    for (size_t i = size; i > s; --i) block->Chars[i + a] = block->Chars[i];
    // The line ends of the nodes after the new ones move up to their new places.
    const auto ends = block->EndBits;
    for (auto i = static_cast<int32_t>(s); i < static_cast<int32_t>(size + a); ++i) block->SetEnd(i, false);
    for (auto i = static_cast<int32_t>(s); i < static_cast<int32_t>(size); ++i)
      if ((ends[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1u) block->SetEnd(i + added, true);
    for (size_t i = 0; i < a; ++i) {
      const TLineNode* n = inserted[i];
      block->Chars[s + i + 1] = block->Chars[s + i] + n->Length;
      block->SetEnd(static_cast<int32_t>(s + i), n->EndsLine());
    }
    TCounts grown{added, block->Before(slot + added)};
    grown.Sums -= block->Before(slot);
    for (const TLineNode* n : inserted) grown.Hidden += (n->Flags & lnfInRegion) ? 1 : 0;
    block->Hidden += grown.Hidden;
    for (size_t i = s + a + 1; i <= size + a; ++i) block->Chars[i] += grown.Sums.Chars;
    for (size_t i = s; i < block->Nodes.size(); ++i) {
      block->Nodes[i]->Block = block;
      block->Nodes[i]->Slot = static_cast<uint8_t>(i);
    }
    tree_.Add(block->Ordinal, grown, settled_);
    all_ += grown;
    return;
  }
  TCounts grown{added, {}};
  for (const TLineNode* n : inserted) {
    grown.Sums += TLineSums{n->Length, n->EndsLine() ? 1 : 0};
    grown.Hidden += (n->Flags & lnfInRegion) ? 1 : 0;
  }
  all_ += grown;
  // Too many lines for one block: the block and the new lines are cut into blocks of the usual fill.
  // The rows go through a buffer kept from cut to cut, and every new block is made with room for
  // the most lines a block holds: cutting blocks over and over (a re-wrap of the whole text) then
  // allocates nothing but the blocks themselves.
  std::vector<TRow>& rows = splitRows_;
  rows.clear();
  rows.reserve(static_cast<size_t>(block->Size() + added));
  ReadRows(*block, 0, slot, rows);
  for (TLineNode* n : inserted) rows.push_back({n, {n->Length, n->EndsLine() ? 1 : 0}});
  ReadRows(*block, slot, block->Size(), rows);
  const size_t size = rows.size();
  const size_t pieces = (size + kFill - 1) / kFill;
  const size_t each = (size + pieces - 1) / pieces;
  std::vector<std::unique_ptr<TLineBlock>> made;
  for (size_t from = each; from < size; from += each) {
    auto piece = std::make_unique<TLineBlock>();
    piece->Owner = this;
    piece->Nodes.reserve(static_cast<size_t>(kMax));
    FillBlock(*piece, rows.data() + from, std::min(size, from + each) - from);
    made.push_back(std::move(piece));
  }
  FillBlock(*block, rows.data(), each);
  blocks_.insert(blocks_.begin() + block->Ordinal + 1, std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
  // The blocks after the cut one are settled again as lookups reach them.
  Unsettle(static_cast<size_t>(block->Ordinal));
}

void TLineLengthCounts::Clear() {
  std::fill(short_.begin(), short_.begin() + std::min<size_t>(short_.size(), static_cast<size_t>(shortTop_) + 1), 0);
  long_.clear();
  shortTop_ = 0;
}

void TLineLengthCounts::Add(int32_t length) {
  if (length < 0) return;
  if (length >= kShort) {
    ++long_[length];
    return;
  }
  if (static_cast<size_t>(length) >= short_.size())
    short_.resize(std::min<size_t>(kShort, std::max<size_t>(static_cast<size_t>(length) + 1, short_.size() * 2)), 0);
  ++short_[static_cast<size_t>(length)];
  shortTop_ = std::max(shortTop_, length);
}

void TLineLengthCounts::Remove(int32_t length) {
  if (length < 0) return;
  if (length >= kShort) {
    auto it = long_.find(length);
    if (it != long_.end() && --it->second <= 0) long_.erase(it);
    return;
  }
  if (static_cast<size_t>(length) >= short_.size()) return;  // never counted
  int32_t& count = short_[static_cast<size_t>(length)];
  if (count > 0) --count;
  while (shortTop_ > 0 && short_[static_cast<size_t>(shortTop_)] == 0) --shortTop_;
}

int32_t TLineLengthCounts::Longest() const {
  if (!long_.empty()) return long_.rbegin()->first;
  return shortTop_;
}
