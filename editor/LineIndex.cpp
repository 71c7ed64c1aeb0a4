#include "editor/LineIndex.h"

#include <algorithm>

#include "editor/TextStore.h"

namespace {
inline int32_t LowBit(int32_t i) { return i & -i; }
}  // namespace

int32_t TLineIndex::LineStart(int32_t line) const {
  if (line <= 0) return 0;
  if (line >= Count()) return total_;
  int32_t sum = 0;
  for (int32_t i = line; i > 0; i -= LowBit(i)) sum += tree_[static_cast<size_t>(i)];
  return sum;
}

int32_t TLineIndex::LineOf(int32_t offset) const {
  const int32_t n = Count();
  if (n == 0) return -1;
  int32_t pos = 0, rest = offset, step = 1;
  while (step * 2 <= n) step *= 2;
  for (; step > 0; step /= 2) {
    const int32_t next = pos + step;
    if (next <= n && tree_[static_cast<size_t>(next)] <= rest) {
      pos = next;
      rest -= tree_[static_cast<size_t>(next)];
    }
  }
  return std::min(pos, n - 1);
}

void TLineIndex::Rebuild(TLineNode* first, size_t count) {
  nodes_.clear();
  nodes_.reserve(count);
  for (TLineNode* n = first; n; n = n->Next) nodes_.push_back(n);
  RebuildTreeFrom(0);
}

void TLineIndex::Resize(int32_t line, int32_t delta) {
  const int32_t n = Count();
  total_ += delta;
  for (int32_t i = line + 1; i <= n; i += LowBit(i)) tree_[static_cast<size_t>(i)] += delta;
}

void TLineIndex::Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted) {
  line = std::clamp(line, 0, Count());
  count = std::clamp(count, 0, Count() - line);
  const auto at = nodes_.begin() + line;
  if (static_cast<size_t>(count) >= inserted.size()) {
    std::copy(inserted.begin(), inserted.end(), at);
    nodes_.erase(at + static_cast<long>(inserted.size()), at + count);
  } else {
    std::copy(inserted.begin(), inserted.begin() + count, at);
    nodes_.insert(at + count, inserted.begin() + count, inserted.end());
  }
  RebuildTreeFrom(line);
}

void TLineIndex::RebuildTreeFrom(int32_t line) {
  const int32_t n = Count();
  tree_.resize(static_cast<size_t>(n) + 1);
  tree_[0] = 0;
  // Entries up to the line cover only lines before it and stay; the others are built again from
  // the lengths, each taking in its children, which come before it.
  for (int32_t i = line + 1; i <= n; ++i) {
    TLineNode* node = nodes_[static_cast<size_t>(i - 1)];
    node->Index = i - 1;
    tree_[static_cast<size_t>(i)] = node->Length;
  }
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t parent = i + LowBit(i);
    if (parent > line && parent <= n) tree_[static_cast<size_t>(parent)] += tree_[static_cast<size_t>(i)];
  }
  total_ = LineStart(n - 1) + (n > 0 ? nodes_.back()->Length : 0);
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
