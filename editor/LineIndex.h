// The line index of a document: the line nodes in order, kept in blocks of a few dozen lines. Each
// block holds, for each of its nodes, the characters and line ends of the nodes before it in the
// block; one binary indexed tree over the blocks counts their lines, characters and line ends. A node
// knows its block and its place in it, so its line number is found without a number stored in every
// node: adding or removing lines touches one block (and the tree), never the lines after it. Line to
// offset, offset to line, node to line and logical line to display line take O(log n), with one
// search inside one block; a length change of a line O(log n).
// Blocks cut or joined leave the blocks after them unsettled: their ordinals and tree entries are
// brought up to date only as far as a lookup needs, block by block. A run of changes that goes
// through the text (re-wrapping every line) so costs O(n log n), not a rebuild of the block list at
// every cut block.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct TLineNode;
class TLineIndex;

// Characters and line ends counted together.
struct TLineSums {
  int32_t Chars = 0;
  int32_t Ends = 0;
  TLineSums& operator+=(const TLineSums& o) { Chars += o.Chars, Ends += o.Ends; return *this; }
  TLineSums& operator-=(const TLineSums& o) { Chars -= o.Chars, Ends -= o.Ends; return *this; }
};

struct TLineBlock {
  static constexpr int32_t kMaxLines = 128;  // a block that would grow beyond this is cut (a node's slot is a byte)
  TLineIndex* Owner = nullptr;
  int32_t Ordinal = 0;               // the block's place in its index
  std::vector<TLineNode*> Nodes;
  // Chars[i]: the characters of the block's nodes before node i; Chars[Nodes.size()] the whole
  // block's. Kept in the block itself: a lookup reads the block and nothing else.
  std::array<int32_t, kMaxLines + 1> Chars{};
  // Bit i: node i ends in a line end. The line ends before a node are counted from these bits.
  std::array<uint64_t, kMaxLines / 64> EndBits{};
  int32_t Hidden = 0;                // nodes that begin inside a collapsed region
  int32_t Size() const { return static_cast<int32_t>(Nodes.size()); }

  bool EndsAt(int32_t i) const { return (EndBits[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1u; }
  void SetEnd(int32_t i, bool on) {
    const uint64_t bit = uint64_t{1} << (i & 63);
    uint64_t& word = EndBits[static_cast<size_t>(i >> 6)];
    word = on ? word | bit : word & ~bit;
  }
  // Line ends of the nodes before node i (0 <= i <= kMaxLines).
  int32_t EndsBefore(int32_t i) const {
    int32_t n = 0;
    for (int32_t w = 0; w < (i >> 6); ++w) n += std::popcount(EndBits[static_cast<size_t>(w)]);
    if (i & 63) n += std::popcount(EndBits[static_cast<size_t>(i >> 6)] & ((uint64_t{1} << (i & 63)) - 1));
    return n;
  }
  // The sums of the block's nodes before node i.
  TLineSums Before(int32_t i) const { return {Chars[static_cast<size_t>(i)], EndsBefore(i)}; }
};

class TLineIndex {
public:
  TLineIndex() = default;
  TLineIndex(const TLineIndex&) = delete;
  TLineIndex& operator=(const TLineIndex&) = delete;

  int32_t Count() const { return all_.Lines; }
  int32_t Total() const { return all_.Sums.Chars; }
  // Line ends in the whole text.
  int32_t EndCount() const { return all_.Sums.Ends; }
  // The node of a line; none outside 0..Count-1.
  TLineNode* Node(int32_t line) const;
  // Offset of the first character of a line; Total for Count, clamped outside.
  int32_t LineStart(int32_t line) const;
  // The line holding the character at the offset: the last line at or past the end of the text, the
  // first before its start; -1 when there are no lines. Empty lines hold no character.
  int32_t LineOf(int32_t offset) const;
  // The node holding the character at the offset (the last one at or past the end of the text, the
  // first before its start) and the offset of its first character; none when there are no lines.
  TLineNode* NodeAt(int32_t offset, int32_t* start) const;
  // The node before an indexed node (none for the first).
  TLineNode* PrevOf(const TLineNode* node) const;
  // The first node; none when there are no lines.
  TLineNode* First() const { return blocks_.empty() || blocks_.front()->Nodes.empty() ? nullptr : blocks_.front()->Nodes.front(); }
  // The block after one of this index's blocks (none after the last).
  const TLineBlock* BlockAfter(const TLineBlock* block) const {
    SettleThrough(block);
    const auto next = static_cast<size_t>(block->Ordinal) + 1;
    return next < blocks_.size() ? blocks_[next].get() : nullptr;
  }
  // The line number of an indexed node (0 for another).
  int32_t LineOfNode(const TLineNode* node) const;
  // Offset of an indexed node's first character (0 for another).
  int32_t StartOfNode(const TLineNode* node) const;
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

  // Building afresh while the nodes are made (a load): Clear, Append every node in order, Finish.
  // The index takes the length and the line end given, not the node's.
  void Clear();
  void Append(TLineNode* node, int32_t length, bool endsLine);
  void Finish();
  // The node's length (or its last character) changed by delta; the node holds its new text.
  void Resize(TLineNode* node, int32_t delta);
  // Replaces count lines from line on by the given nodes.
  void Splice(int32_t line, int32_t count, const std::vector<TLineNode*>& inserted);
  // The same lines in blocks filled as a load fills them: after many lines were added all over the
  // text (re-wrapping it), which leaves blocks cut in halves.
  void Repack();
  // The lines built afresh, in blocks filled as a load fills them, after the nodes were changed
  // without telling the index (a re-wrap of the whole text): each node it lists, in order, is
  // replaced by the nodes that expand(node, out) puts into out (the node itself, none, or more).
  // The old blocks are freed one by one as they are read; expand may free a node it drops. lines:
  // how many there will be.
  void Rebuild(int32_t lines, const std::function<void(TLineNode*, std::vector<TLineNode*>&)>& expand);

private:
  static constexpr int32_t kFill = 64;   // lines per block when blocks are cut
  // Lines per block when a whole text is loaded: near the most a block holds, as a block's sums
  // are sized for that many lines whatever it holds (most of a big text is never edited).
  static constexpr int32_t kLoadFill = TLineBlock::kMaxLines - 8;
  static constexpr int32_t kMax = TLineBlock::kMaxLines;
  static constexpr int32_t kMin = 16;    // a block that shrinks below this joins a neighbour

  struct TCounts {
    int32_t Lines = 0;
    TLineSums Sums;
    int32_t Hidden = 0;  // lines hidden by collapsed regions
    TCounts& operator+=(const TCounts& o) { Lines += o.Lines, Sums += o.Sums, Hidden += o.Hidden; return *this; }
  };
  // A binary indexed tree over the blocks.
  struct TTree {
    std::vector<TCounts> Sums;  // 1-based; entries past the settled blocks are not kept up
    void Build(const std::vector<TCounts>& values);
    // Adds to the entries of the first settled blocks that hold the block.
    void Add(int32_t block, const TCounts& delta, int32_t settled);
    TCounts Prefix(int32_t blocks) const;  // over the first blocks (all settled)
    // The entry of block `block` (0-based), from the entries before it, which are settled.
    void SettleEntry(int32_t block, const TCounts& own);
    // The most of the first `settled` blocks whose count (Get of their counts) stays at or below the
    // value; their counts.
    template <class Get>
    int32_t Search(Get get, int32_t value, TCounts* before, int32_t settled) const;
  };
  // A node with what the index knows of it, while blocks are cut and joined.
  struct TRow {
    TLineNode* Node;
    TLineSums Own;
  };

  // The block holding a line (clamped into the text), the line's place in it and the counts of the
  // blocks before it (when wanted). Becomes the hint.
  TLineBlock* Locate(int32_t line, int32_t* slot, TCounts* before) const;
  // The block that holds the line, found without a search, with the counts before it kept in the
  // hint's; none when it is not found so (the blocks unsettled, or far from evenly filled there).
  const TLineBlock* Guess(int32_t line) const;
  // The counts (Sums.*kind) of the lines before the given one.
  int32_t SumBefore(int32_t line, int32_t TLineSums::*kind) const;
  // The lines whose counts up to and including their own (Sums.*kind) stay at or below the value:
  // the block holding the line after them (none past the last line), and its place there. The block
  // becomes the hint.
  const TLineBlock* Find(int32_t TLineSums::*kind, int32_t value, int32_t* slot) const;
  int32_t LinesUpTo(int32_t TLineSums::*kind, int32_t value) const;

  TLineBlock* NewBlock(int32_t lines = kFill);
  static void ReadRows(const TLineBlock& block, int32_t from, int32_t to, std::vector<TRow>& rows);
  // The rows' nodes are alive: their hidden flags are counted.
  static void FillBlock(TLineBlock& block, const TRow* rows, size_t count);
  // New full blocks (as a load fills them) of the rows waiting in rows, which keeps the rest.
  void FillWholeBlocks(std::vector<TRow>& rows);
  // The nodes of a block that a collapsed region hides, counted from their flags (all alive).
  static int32_t CountHidden(const TLineBlock& block);
  // Takes count nodes from from on out of the block (the nodes left are alive); what they counted.
  static TCounts Cut(TLineBlock& block, int32_t from, int32_t count);
  // A block that got too small joins a neighbour (and the two are halved again when that makes one
  // too big). Whether blocks changed.
  bool JoinSmall(size_t index);
  // After lines were removed from the block at index (and maybe the one after it): drops it when
  // empty, joins small blocks there, restructures.
  void JoinAround(size_t index);
  // Ordinals, tree and totals of every block afresh (after a load or a repack).
  void Restructure();
  // Blocks were added, removed, cut or joined from the block at this place on: those from there are
  // unsettled.
  void Unsettle(size_t from);
  // Settles the next unsettled block: its ordinal and its tree entry.
  void SettleNext() const;
  // Settles the blocks up to and including this one (a block of this index).
  void SettleThrough(const TLineBlock* block) const;
  void SettleAll() const;
  // The counts of one block.
  static TCounts CountsOf(const TLineBlock& block);
  static void Subtract(TCounts& from, const TCounts& c);
  // Settles blocks until the settled ones hold more than the value (Get of their counts), or all are.
  template <class Get>
  TCounts SettlePast(Get get, int32_t value) const;
  void InsertAt(int32_t line, const std::vector<TLineNode*>& inserted);
  void RemoveAt(int32_t line, int32_t count);

  std::vector<std::unique_ptr<TLineBlock>> blocks_;
  // The rows of a block being cut (kept from cut to cut).
  std::vector<TRow> splitRows_;
  mutable TTree tree_;
  // The blocks before this place have their ordinals and tree entries; those from here on may not.
  mutable int32_t settled_ = 0;
  TCounts all_;
  // The last block a line was looked up in, with the counts before it: neighbouring lookups go
  // there at once. Cleared by every change of lines; kept in step by length changes.
  mutable const TLineBlock* hint_ = nullptr;
  mutable TCounts hintBefore_;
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
  // Grown up to kShort as longer lengths are met (the lines of most texts are short).
  std::vector<int32_t> short_;
  std::map<int32_t, int32_t> long_;
  int32_t shortTop_ = 0;  // no short length above it is counted
};
