// The line index of a document: the line nodes in order, kept in blocks of a few dozen lines. Each
// block holds its nodes' lengths and whether each ends a line; binary indexed trees over the blocks
// count their lines, characters and line ends. A node knows its block and its place in it, so its line
// number is found without a number stored in every node: adding or removing lines touches one block
// (and the trees over the blocks), never the lines after it. Line to offset, offset to line, node to
// line and logical line to display line take O(log n); a length change of a line O(log n).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct TLineNode;
class TLineIndex;

struct TLineBlock {
  TLineIndex* Owner = nullptr;
  int32_t Ordinal = 0;               // the block's place in its index
  std::vector<TLineNode*> Nodes;
  std::vector<int32_t> Lengths;      // of each node
  std::vector<uint8_t> Ends;         // 1: the node ends a line
  int32_t Hidden = 0;                // nodes that begin inside a collapsed region
};

class TLineIndex {
public:
  TLineIndex() = default;
  TLineIndex(const TLineIndex&) = delete;
  TLineIndex& operator=(const TLineIndex&) = delete;

  int32_t Count() const { return count_; }
  int32_t Total() const { return total_; }
  // Line ends in the whole text.
  int32_t EndCount() const { return ends_; }
  // The node of a line; none outside 0..Count-1.
  TLineNode* Node(int32_t line) const;
  // Offset of the first character of a line; Total for Count, clamped outside.
  int32_t LineStart(int32_t line) const;
  // The line holding the character at the offset: the last line at or past the end of the text, the
  // first before its start; -1 when there are no lines. Empty lines hold no character.
  int32_t LineOf(int32_t offset) const;
  // The line number of an indexed node.
  int32_t LineOfNode(const TLineNode* node) const;
  // Lines before the given one that end in a line end (the logical line it belongs to, for a line
  // that starts one).
  int32_t EndsBefore(int32_t line) const;
  // The first line after the given number of line ends: where that logical line starts (Count when
  // the text has no more lines after them, 0 for none).
  int32_t LineAfterEnds(int32_t ends) const;
  // Lines before the given one that a collapsed region hides (flagged lnfInRegion).
  int32_t HiddenBefore(int32_t line) const;
  // The line shown at the given place among the lines not hidden (clamped to the first and last of
  // them; 0 when every line is hidden).
  int32_t ShownLine(int32_t place) const;
  // A node's hidden flag changed (it is counted by the flag as it now stands).
  void HiddenChanged(const TLineNode* node, bool hidden);

  // Every node from the first one on, through their links.
  void Rebuild(TLineNode* first);
  // The node's length (or its last character) changed by delta; the node holds its new text.
  void Resize(TLineNode* node, int32_t delta);
  // Replaces count lines from line on by the given nodes.
  void Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted);

private:
  static constexpr int32_t kFill = 64;   // lines per block when blocks are made afresh
  static constexpr int32_t kMax = 128;   // a block that grows beyond this is split
  static constexpr int32_t kMin = 16;    // a block that shrinks below this joins a neighbour

  struct TTree {
    std::vector<int32_t> Sums;  // 1-based
    void Build(const std::vector<int32_t>& values);
    void Add(int32_t block, int32_t delta);
    int32_t Prefix(int32_t blocks) const;  // sum over the first blocks
    // The most blocks whose sum stays at or below the value.
    int32_t Search(int32_t value) const;
    // The same over the sums of this tree less those of another of the same blocks.
    int32_t SearchLess(const TTree& minus, int32_t value) const;
  };
  // The nodes of a block that a collapsed region hides, counted from their flags (all alive).
  static int32_t CountHidden(const TLineBlock& block);

  // The block holding a line (clamped into the text) and the line's place in it.
  TLineBlock* Locate(int32_t line, int32_t* slot) const;
  int32_t FirstLine(const TLineBlock* block) const { return lines_.Prefix(block->Ordinal); }
  void RenumberSlots(TLineBlock* block, size_t from);
  // After blocks were added, removed or split: ordinals and trees again.
  void Restructure();
  void InsertAt(int32_t line, const std::vector<TLineNode*>& inserted);
  void RemoveAt(int32_t line, int32_t count);

  std::vector<std::unique_ptr<TLineBlock>> blocks_;
  TTree lines_, lengths_, endsTree_, hiddenTree_;
  int32_t count_ = 0, total_ = 0, ends_ = 0, hidden_ = 0;
  // The last block a line was looked up in, with its first line: neighbouring lookups go there at
  // once. Cleared by every change.
  mutable const TLineBlock* hint_ = nullptr;
  mutable int32_t hintFirst_ = 0;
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
