// The line index of a document: the line nodes in order, with a binary indexed tree of their lengths,
// so that line to offset and offset to line take O(log n) and a length change of one line O(log n).
// Adding or removing lines re-indexes from the first changed line on (a linear pass over integers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct TLineNode;

class TLineIndex {
public:
  int32_t Count() const { return static_cast<int32_t>(nodes_.size()); }
  int32_t Total() const { return total_; }
  // The node of a line; none outside 0..Count-1.
  TLineNode* Node(int32_t line) const {
    return line >= 0 && line < Count() ? nodes_[static_cast<size_t>(line)] : nullptr;
  }
  // Offset of the first character of a line; Total for Count, clamped outside.
  int32_t LineStart(int32_t line) const;
  // The line holding the character at the offset: the last line at or past the end of the text, the
  // first before its start; -1 when there are no lines. Empty lines hold no character.
  int32_t LineOf(int32_t offset) const;

  // Every node from the first one on, through their links (count of them, or fewer); numbers them.
  void Rebuild(TLineNode* first, size_t count);
  // The length of a line changed by delta (the node already has its new length).
  void Resize(int32_t line, int32_t delta);
  // Replaces count lines from line on by the given nodes, and numbers every node after them.
  void Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted);

private:
  void RebuildTreeFrom(int32_t line);
  std::vector<TLineNode*> nodes_;
  std::vector<int32_t> tree_;  // 1-based binary indexed tree of the node lengths
  int32_t total_ = 0;
};

// How many lines there are of each length, so that the longest is known again after it shrank
// without a walk over every line. Short lengths (nearly every line) are counted in an array; the
// few longer ones in a map.
class TLineLengthCounts {
public:
  void Clear();
  void Add(int32_t length);
  void Remove(int32_t length);
  // The longest length counted; 0 when none is.
  int32_t Longest() const;

private:
  static constexpr int32_t kShort = 4096;
  std::vector<int32_t> short_ = std::vector<int32_t>(kShort, 0);
  std::map<int32_t, int32_t> long_;
  int32_t shortTop_ = 0;  // no short length above it is counted
};
