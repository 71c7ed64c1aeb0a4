#include "editor/LineIndex.h"

#include <algorithm>

#include "editor/TextStore.h"

namespace {
inline int32_t LowBit(int32_t i) { return i & -i; }
}  // namespace

// --- Trees over the blocks ------------------------------------------------------------------------

void TLineIndex::TTree::Build(const std::vector<int32_t>& values) {
  const auto n = static_cast<int32_t>(values.size());
  Sums.assign(static_cast<size_t>(n) + 1, 0);
  for (int32_t i = 1; i <= n; ++i) {
    Sums[static_cast<size_t>(i)] += values[static_cast<size_t>(i - 1)];
    const int32_t parent = i + LowBit(i);
    if (parent <= n) Sums[static_cast<size_t>(parent)] += Sums[static_cast<size_t>(i)];
  }
}

void TLineIndex::TTree::Add(int32_t block, int32_t delta) {
  const auto n = static_cast<int32_t>(Sums.size()) - 1;
  for (int32_t i = block + 1; i <= n; i += LowBit(i)) Sums[static_cast<size_t>(i)] += delta;
}

int32_t TLineIndex::TTree::Prefix(int32_t blocks) const {
  int32_t sum = 0;
  for (int32_t i = blocks; i > 0; i -= LowBit(i)) sum += Sums[static_cast<size_t>(i)];
  return sum;
}

int32_t TLineIndex::TTree::Search(int32_t value) const {
  const auto n = static_cast<int32_t>(Sums.size()) - 1;
  int32_t pos = 0, step = 1;
  while (step * 2 <= n) step *= 2;
  for (; step > 0; step /= 2) {
    const int32_t next = pos + step;
    if (next <= n && Sums[static_cast<size_t>(next)] <= value) {
      pos = next;
      value -= Sums[static_cast<size_t>(next)];
    }
  }
  return pos;
}

int32_t TLineIndex::TTree::SearchLess(const TTree& minus, int32_t value) const {
  const auto n = static_cast<int32_t>(Sums.size()) - 1;
  int32_t pos = 0, step = 1;
  while (step * 2 <= n) step *= 2;
  for (; step > 0; step /= 2) {
    const int32_t next = pos + step;
    if (next > n) continue;
    const int32_t sum = Sums[static_cast<size_t>(next)] - minus.Sums[static_cast<size_t>(next)];
    if (sum <= value) {
      pos = next;
      value -= sum;
    }
  }
  return pos;
}

int32_t TLineIndex::CountHidden(const TLineBlock& block) {
  int32_t hidden = 0;
  for (const TLineNode* n : block.Nodes) hidden += (n->Flags & lnfInRegion) ? 1 : 0;
  return hidden;
}

// --- Lookups --------------------------------------------------------------------------------------

TLineBlock* TLineIndex::Locate(int32_t line, int32_t* slot) const {
  if (count_ == 0) return nullptr;
  line = std::clamp(line, 0, count_ - 1);
  const TLineBlock* block = hint_;
  int32_t first = hintFirst_;
  if (!block || line < first || line >= first + static_cast<int32_t>(block->Nodes.size())) {
    // The blocks before the one holding the line hold at most line lines together.
    const int32_t b = lines_.Search(line);
    block = blocks_[static_cast<size_t>(b)].get();
    first = lines_.Prefix(b);
    hint_ = block;
    hintFirst_ = first;
  }
  *slot = line - first;
  return const_cast<TLineBlock*>(block);
}

TLineNode* TLineIndex::Node(int32_t line) const {
  if (line < 0 || line >= count_) return nullptr;
  int32_t slot = 0;
  const TLineBlock* block = Locate(line, &slot);
  return block->Nodes[static_cast<size_t>(slot)];
}

int32_t TLineIndex::LineStart(int32_t line) const {
  if (line <= 0) return 0;
  if (line >= count_) return total_;
  int32_t slot = 0;
  const TLineBlock* block = Locate(line, &slot);
  int32_t sum = lengths_.Prefix(block->Ordinal);
  for (int32_t i = 0; i < slot; ++i) sum += block->Lengths[static_cast<size_t>(i)];
  return sum;
}

int32_t TLineIndex::LineOf(int32_t offset) const {
  if (count_ == 0) return -1;
  if (offset >= total_) return count_ - 1;
  if (offset < 0) offset = 0;
  const int32_t b = lengths_.Search(offset);
  if (b >= static_cast<int32_t>(blocks_.size())) return count_ - 1;
  int32_t rest = offset - lengths_.Prefix(b);
  const TLineBlock& block = *blocks_[static_cast<size_t>(b)];
  int32_t slot = 0;
  const auto size = static_cast<int32_t>(block.Lengths.size());
  while (slot < size && block.Lengths[static_cast<size_t>(slot)] <= rest) rest -= block.Lengths[static_cast<size_t>(slot++)];
  return std::min(lines_.Prefix(b) + slot, count_ - 1);
}

int32_t TLineIndex::LineOfNode(const TLineNode* node) const {
  const TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return 0;
  return FirstLine(block) + node->Slot;
}

int32_t TLineIndex::EndsBefore(int32_t line) const {
  if (line <= 0) return 0;
  if (line >= count_) return ends_;
  int32_t slot = 0;
  const TLineBlock* block = Locate(line, &slot);
  int32_t sum = endsTree_.Prefix(block->Ordinal);
  for (int32_t i = 0; i < slot; ++i) sum += block->Ends[static_cast<size_t>(i)];
  return sum;
}

int32_t TLineIndex::LineAfterEnds(int32_t ends) const {
  if (ends <= 0 || count_ == 0) return 0;
  if (ends > ends_) return count_;
  // The blocks wholly before the one that holds the wanted line end.
  const int32_t b = endsTree_.Search(ends - 1);
  int32_t rest = ends - endsTree_.Prefix(b);
  const TLineBlock& block = *blocks_[static_cast<size_t>(b)];
  int32_t slot = 0;
  for (; rest > 0; ++slot) rest -= block.Ends[static_cast<size_t>(slot)];
  return lines_.Prefix(b) + slot;
}

int32_t TLineIndex::HiddenBefore(int32_t line) const {
  if (line <= 0 || hidden_ == 0) return 0;
  if (line >= count_) return hidden_;
  int32_t slot = 0;
  const TLineBlock* block = Locate(line, &slot);
  int32_t sum = hiddenTree_.Prefix(block->Ordinal);
  for (int32_t i = 0; i < slot; ++i) sum += (block->Nodes[static_cast<size_t>(i)]->Flags & lnfInRegion) ? 1 : 0;
  return sum;
}

int32_t TLineIndex::ShownLine(int32_t place) const {
  const int32_t shown = count_ - hidden_;
  if (shown <= 0) return 0;
  place = std::clamp(place, 0, shown - 1);
  if (hidden_ == 0) return place;
  // The blocks wholly before the one that shows the wanted line.
  const int32_t b = lines_.SearchLess(hiddenTree_, place);
  int32_t rest = place - (lines_.Prefix(b) - hiddenTree_.Prefix(b));
  const TLineBlock& block = *blocks_[static_cast<size_t>(b)];
  int32_t slot = 0;
  for (;; ++slot) {
    if (block.Nodes[static_cast<size_t>(slot)]->Flags & lnfInRegion) continue;
    if (rest-- == 0) break;
  }
  return lines_.Prefix(b) + slot;
}

void TLineIndex::HiddenChanged(const TLineNode* node, bool hidden) {
  TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return;
  const int32_t change = hidden ? 1 : -1;
  block->Hidden += change;
  hiddenTree_.Add(block->Ordinal, change);
  hidden_ += change;
}

// --- Changes --------------------------------------------------------------------------------------

void TLineIndex::RenumberSlots(TLineBlock* block, size_t from) {
  for (size_t i = from; i < block->Nodes.size(); ++i) {
    TLineNode* node = block->Nodes[i];
    node->Block = block;
    node->Slot = static_cast<uint16_t>(i);
  }
}

void TLineIndex::Restructure() {
  hint_ = nullptr;
  std::vector<int32_t> lines, lengths, ends, hidden;
  hidden.reserve(blocks_.size());
  lines.reserve(blocks_.size());
  lengths.reserve(blocks_.size());
  ends.reserve(blocks_.size());
  int32_t ordinal = 0;
  for (const auto& block : blocks_) {
    block->Ordinal = ordinal++;
    lines.push_back(static_cast<int32_t>(block->Nodes.size()));
    int32_t length = 0, e = 0;
    for (int32_t l : block->Lengths) length += l;
    for (uint8_t x : block->Ends) e += x;
    lengths.push_back(length);
    ends.push_back(e);
    hidden.push_back(block->Hidden);
  }
  lines_.Build(lines);
  lengths_.Build(lengths);
  endsTree_.Build(ends);
  hiddenTree_.Build(hidden);
}

void TLineIndex::Rebuild(TLineNode* first) {
  blocks_.clear();
  count_ = total_ = ends_ = hidden_ = 0;
  TLineBlock* block = nullptr;
  for (TLineNode* n = first; n; n = n->Next) {
    if (!block || static_cast<int32_t>(block->Nodes.size()) >= kFill) {
      blocks_.push_back(std::make_unique<TLineBlock>());
      block = blocks_.back().get();
      block->Owner = this;
      block->Nodes.reserve(kFill);
      block->Lengths.reserve(kFill);
      block->Ends.reserve(kFill);
    }
    n->Block = block;
    n->Slot = static_cast<uint16_t>(block->Nodes.size());
    block->Nodes.push_back(n);
    block->Lengths.push_back(n->Length);
    block->Ends.push_back(n->EndsLine() ? 1 : 0);
    ++count_;
    total_ += n->Length;
    ends_ += n->EndsLine() ? 1 : 0;
    if (n->Flags & lnfInRegion) {
      ++block->Hidden;
      ++hidden_;
    }
  }
  Restructure();
}

void TLineIndex::Resize(TLineNode* node, int32_t delta) {
  TLineBlock* block = node ? node->Block : nullptr;
  if (!block || block->Owner != this) return;
  const auto slot = static_cast<size_t>(node->Slot);
  block->Lengths[slot] += delta;
  lengths_.Add(block->Ordinal, delta);
  total_ += delta;
  const uint8_t ends = node->EndsLine() ? 1 : 0;
  if (ends != block->Ends[slot]) {
    const int32_t change = ends ? 1 : -1;
    block->Ends[slot] = ends;
    endsTree_.Add(block->Ordinal, change);
    ends_ += change;
  }
}

void TLineIndex::Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted) {
  line = std::clamp(line, 0, count_);
  count = std::clamp(count, 0, count_ - line);
  if (count > 0) RemoveAt(line, count);
  if (!inserted.empty()) InsertAt(line, inserted);
}

void TLineIndex::RemoveAt(int32_t line, int32_t count) {
  hint_ = nullptr;
  bool small = false;
  while (count > 0) {
    int32_t slot = 0;
    TLineBlock* block = Locate(line, &slot);
    hint_ = nullptr;
    const int32_t take = std::min(count, static_cast<int32_t>(block->Nodes.size()) - slot);
    int32_t length = 0, ends = 0;
    for (int32_t i = slot; i < slot + take; ++i) {
      length += block->Lengths[static_cast<size_t>(i)];
      ends += block->Ends[static_cast<size_t>(i)];
    }
    // The removed nodes may be freed already: only their pointers are dropped.
    block->Nodes.erase(block->Nodes.begin() + slot, block->Nodes.begin() + slot + take);
    block->Lengths.erase(block->Lengths.begin() + slot, block->Lengths.begin() + slot + take);
    block->Ends.erase(block->Ends.begin() + slot, block->Ends.begin() + slot + take);
    count_ -= take;
    total_ -= length;
    ends_ -= ends;
    count -= take;
    // The nodes left are alive: the block's hidden lines are counted again from them.
    const int32_t hiddenBefore = block->Hidden;
    block->Hidden = CountHidden(*block);
    hidden_ += block->Hidden - hiddenBefore;
    if (block->Nodes.empty()) {
      blocks_.erase(blocks_.begin() + block->Ordinal);
      Restructure();
      continue;
    }
    // Nodes after the removed ones in this block are kept (the removal ends here or at the block's end).
    RenumberSlots(block, static_cast<size_t>(slot));
    if (static_cast<int32_t>(block->Nodes.size()) < kMin) small = true;
    lines_.Add(block->Ordinal, -take);
    lengths_.Add(block->Ordinal, -length);
    endsTree_.Add(block->Ordinal, -ends);
    hiddenTree_.Add(block->Ordinal, block->Hidden - hiddenBefore);
  }
  if (!small || blocks_.size() < 2) return;
  // Every node left is alive now: a block that got too small joins its neighbour (and the two are
  // halved again when that makes one too big).
  for (size_t i = 0; i < blocks_.size() && blocks_.size() > 1;) {
    if (static_cast<int32_t>(blocks_[i]->Nodes.size()) >= kMin) {
      ++i;
      continue;
    }
    const size_t into = i + 1 < blocks_.size() ? i : i - 1;
    TLineBlock* a = blocks_[into].get();
    TLineBlock* b = blocks_[into + 1].get();
    a->Nodes.insert(a->Nodes.end(), b->Nodes.begin(), b->Nodes.end());
    a->Lengths.insert(a->Lengths.end(), b->Lengths.begin(), b->Lengths.end());
    a->Ends.insert(a->Ends.end(), b->Ends.begin(), b->Ends.end());
    a->Hidden += b->Hidden;
    blocks_.erase(blocks_.begin() + static_cast<long>(into) + 1);
    if (static_cast<int32_t>(a->Nodes.size()) > kMax) {
      auto half = std::make_unique<TLineBlock>();
      half->Owner = this;
      const size_t keep = a->Nodes.size() / 2;
      half->Nodes.assign(a->Nodes.begin() + static_cast<long>(keep), a->Nodes.end());
      half->Lengths.assign(a->Lengths.begin() + static_cast<long>(keep), a->Lengths.end());
      half->Ends.assign(a->Ends.begin() + static_cast<long>(keep), a->Ends.end());
      a->Nodes.resize(keep);
      a->Lengths.resize(keep);
      a->Ends.resize(keep);
      half->Hidden = CountHidden(*half);
      a->Hidden -= half->Hidden;
      RenumberSlots(half.get(), 0);
      blocks_.insert(blocks_.begin() + static_cast<long>(into) + 1, std::move(half));
    }
    RenumberSlots(a, 0);
    i = into + 1;
  }
  Restructure();
}

void TLineIndex::InsertAt(int32_t line, const std::vector<TLineNode*>& inserted) {
  hint_ = nullptr;
  TLineBlock* block = nullptr;
  int32_t slot = 0;
  if (blocks_.empty()) {
    blocks_.push_back(std::make_unique<TLineBlock>());
    block = blocks_.back().get();
    block->Owner = this;
    Restructure();
  } else if (line >= count_) {
    block = blocks_.back().get();
    slot = static_cast<int32_t>(block->Nodes.size());
  } else {
    block = Locate(line, &slot);
    hint_ = nullptr;
  }
  int32_t length = 0, ends = 0, hidden = 0;
  std::vector<int32_t> lengths;
  std::vector<uint8_t> endBits;
  lengths.reserve(inserted.size());
  endBits.reserve(inserted.size());
  for (TLineNode* n : inserted) {
    lengths.push_back(n->Length);
    endBits.push_back(n->EndsLine() ? 1 : 0);
    length += n->Length;
    ends += endBits.back();
    hidden += (n->Flags & lnfInRegion) ? 1 : 0;
  }
  block->Nodes.insert(block->Nodes.begin() + slot, inserted.begin(), inserted.end());
  block->Lengths.insert(block->Lengths.begin() + slot, lengths.begin(), lengths.end());
  block->Ends.insert(block->Ends.begin() + slot, endBits.begin(), endBits.end());
  const auto added = static_cast<int32_t>(inserted.size());
  count_ += added;
  total_ += length;
  ends_ += ends;
  hidden_ += hidden;
  block->Hidden += hidden;
  if (static_cast<int32_t>(block->Nodes.size()) <= kMax) {
    RenumberSlots(block, static_cast<size_t>(slot));
    lines_.Add(block->Ordinal, added);
    lengths_.Add(block->Ordinal, length);
    endsTree_.Add(block->Ordinal, ends);
    hiddenTree_.Add(block->Ordinal, hidden);
    return;
  }
  // Too many lines for one block: cut into blocks of the usual fill.
  const size_t size = block->Nodes.size();
  const size_t pieces = (size + kFill - 1) / kFill;
  const size_t each = (size + pieces - 1) / pieces;
  std::vector<std::unique_ptr<TLineBlock>> made;
  for (size_t from = each; from < size; from += each) {
    auto piece = std::make_unique<TLineBlock>();
    piece->Owner = this;
    const size_t to = std::min(size, from + each);
    piece->Nodes.assign(block->Nodes.begin() + static_cast<long>(from), block->Nodes.begin() + static_cast<long>(to));
    piece->Lengths.assign(block->Lengths.begin() + static_cast<long>(from), block->Lengths.begin() + static_cast<long>(to));
    piece->Ends.assign(block->Ends.begin() + static_cast<long>(from), block->Ends.begin() + static_cast<long>(to));
    piece->Hidden = CountHidden(*piece);
    block->Hidden -= piece->Hidden;
    RenumberSlots(piece.get(), 0);
    made.push_back(std::move(piece));
  }
  block->Nodes.resize(each);
  block->Lengths.resize(each);
  block->Ends.resize(each);
  RenumberSlots(block, 0);
  blocks_.insert(blocks_.begin() + block->Ordinal + 1, std::make_move_iterator(made.begin()),
                 std::make_move_iterator(made.end()));
  Restructure();
}

void TLineLengthCounts::Clear() {
  std::fill(short_.begin(), short_.begin() + shortTop_ + 1, 0);
  long_.clear();
  shortTop_ = 0;
}

void TLineLengthCounts::Add(int32_t length) {
  if (length < 0) return;
  if (length >= kShort) {
    ++long_[length];
    return;
  }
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
  int32_t& count = short_[static_cast<size_t>(length)];
  if (count > 0) --count;
  while (shortTop_ > 0 && short_[static_cast<size_t>(shortTop_)] == 0) --shortTop_;
}

int32_t TLineLengthCounts::Longest() const {
  if (!long_.empty()) return long_.rbegin()->first;
  return shortTop_;
}
