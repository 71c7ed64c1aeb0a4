// Line layout: cuts logical lines into display segments (word wrap at a pixel width, and a cut of
// every line longer than kMaxSegment characters), and maps between offsets in a line, tab-expanded
// columns and pixels. Windowless: the window hands in how wide its font draws each character.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Object.h"
#include "editor/ExpandedLine.h"
#include "editor/SMStreams.h"

struct TLineNode;
class TTextDocument;
class TEdObjectItem;

// How wide the text font draws. The window gives one that measures its font; tests and benchmarks
// use the fixed-pitch one.
class TTextMeasure {
public:
  virtual ~TTextMeasure() = default;
  // Pixels of one character (characters below 32 are drawn as ".").
  virtual int32_t CharWidth(uint8_t c) const = 0;
  // The character width of a fixed-pitch font (or 8); tab stops and the wrap column count in it.
  virtual int32_t FixedCharWidth() const = 0;
  virtual bool FixedPitch() const = 0;
  // Drawn width of a collapsed region's marker.
  virtual int32_t FoldedWidth(const TEdObjectItem& region) const {
    (void)region;
    return FixedCharWidth();
  }
  // The widths of the 256 characters when the measure keeps them in a table (entry c is
  // CharWidth(c) for c from 32 on): wrapping reads them without a call per character. None: the
  // layout asks CharWidth.
  virtual const int32_t* WidthTable() const { return nullptr; }
};

class TFixedPitchMeasure final : public TTextMeasure {
public:
  explicit TFixedPitchMeasure(int32_t width = 8) : FWidth(width > 0 ? width : 8) { FWidths.fill(FWidth); }
  int32_t CharWidth(uint8_t) const override { return FWidth; }
  int32_t FixedCharWidth() const override { return FWidth; }
  bool FixedPitch() const override { return true; }
  const int32_t* WidthTable() const override { return FWidths.data(); }

private:
  int32_t FWidth;
  std::array<int32_t, 256> FWidths;
};

// Where a segment may end (characters below 33 and 160 are breakable). Mode 0: the break for a
// segment that must end at the position; 1: after the next breakable run; 2: 1 when the character
// at the position is breakable, else 0; other modes 0. Limit bounds the forward walks.
int32_t FindWordBreak(std::string_view text, int32_t position, int mode, int32_t limit);
// Replaces the built-in break search when assigned.
using TWordBreakEvent =
    std::function<int32_t(TObject* Sender, std::string_view text, int32_t position, int mode, int32_t limit)>;

// One cell of a row as it is drawn, from the row's left edge: a character (a tab with the blanks it
// expands to, a character of several bytes as one column), or a collapsed region, drawn as its
// marker (one that began on a row above is a character's width of nothing).
struct TRowCell {
  int32_t From = 0, To = 0;           // its characters: [From, To) of the row's node
  int32_t X = 0, Width = 0;           // pixels from the row's left edge
  const TEdObjectItem* Fold = nullptr;  // the region whose marker the cell is
};

class TLineLayout;

// The cells of one row, left to right; the line end is none. Clicks, the caret, painting and
// horizontal scrolling all measure a row through them, so a row is clicked where it is drawn.
class TRowCells {
public:
  // nodeStart: the node's offset in the document (its regions are found by offset).
  TRowCells(const TLineLayout& layout, const TLineNode* node, int32_t nodeStart);
  // The next cell; false past the last one (Cell() then ends at the row's end: From = To = the
  // offset after the last cell, X the row's width).
  bool Next();
  const TRowCell& Cell() const { return FCell; }

private:
  const TLineLayout& FLayout;
  const TLineNode* FNode;
  int32_t FNodeStart;
  int32_t FLimit;          // the row's characters before its line end
  int32_t FColumn = 0;     // the display column of the next cell (tabs expand from it)
  bool FCountColumns;      // only a row with a tab needs its columns
  bool FUtf8;
  TRowCell FCell;
};

// Where a pixel of a row falls.
struct TRowHit {
  int32_t Offset = 0;                 // the nearer edge of the character under it (the row's end past it)
  const TEdObjectItem* Fold = nullptr;  // on a collapsed region's marker: that region
};

class TLineLayout {
public:
  // Longest segment; a longer logical line is cut also without word wrap.
  static constexpr int32_t kMaxSegment = 2047;
  // Segments cut after a change before a re-cut ends at an old cut instead of cutting on (text
  // without break chances would otherwise move every cut to the end of the line).
  static constexpr int32_t kRealignAfter = 12;

  explicit TLineLayout(TTextDocument& doc) : FDoc(&doc) {}
  void SetDocument(TTextDocument& doc) { FDoc = &doc; }
  const TTextDocument& Document() const { return *FDoc; }

  // None: fixed pitch, 8 pixels.
  void SetMeasure(const TTextMeasure* measure) { FMeasure = measure; }
  const TTextMeasure& Measure() const { return FMeasure ? *FMeasure : FDefaultMeasure; }
  void SetTabStops(const TTabStops& tabs) { FTabs = tabs; }
  const TTabStops& TabStops() const { return FTabs; }
  void SetWordWrap(bool on) { FWordWrap = on; }
  bool WordWrap() const { return FWordWrap; }
  // The wrap width in pixels; 0 or below becomes 8.
  void SetWrapWidth(int32_t pixels) { FWrapWidth = pixels > 0 ? pixels : 8; }
  int32_t WrapWidth() const { return FWrapWidth; }
  // Lines starting with one of these characters are not word-wrapped (no-wrap option on).
  void SetNoWrapChars(const TSet256* chars) { FNoWrap = chars ? *chars : TSet256(); FUseNoWrap = chars != nullptr; }
  TWordBreakEvent OnWordBreak;
  TObject* Sender = nullptr;

  // Wraps the logical lines from the one holding first to the one holding last (none: to the end
  // of the text); first none: from the start.
  void Rewrap(TLineNode* first, TLineNode* last);
  void RewrapAll() { Rewrap(nullptr, nullptr); }
  // After a change of the text: cuts again only the segments around [position, position + count)
  // whose cut can have moved, and stops at the first new cut that lands on an old one past the
  // change (so typing in a long line re-cuts a segment or two, not the line).
  // Returns the first line it re-cut from (lines before it are untouched).
  int32_t RewrapChange(int32_t position, int32_t count);
  // Segment nodes made by the last Rewrap or RewrapChange (for tests and benchmarks).
  int32_t LastSegmentsMade() const { return FSegmentsMade; }
  // The last display line of the rows the last RewrapChange made (-1: none): they show other text.
  int32_t LastRowMade() const { return FLastRowMade; }
  // False only when no logical line takes more than one node (then line numbers are logical lines);
  // known exactly after RewrapAll, kept on the safe side after that.
  bool AnySegments() const { return FAnySegments; }

  // Tab-expanded column of the character at an offset within the node (clamped to its line end).
  int32_t OffsetToColumn(const TLineNode* node, int32_t offset) const;
  // Offset within the node of a tab-expanded column: the character that covers it; the line end
  // (or the node's end) when the column lies beyond.
  int32_t ColumnToOffset(const TLineNode* node, int32_t column) const;
  // Pixels from the row's left edge to the character at an offset in the node (the row's width for
  // the offset after its last cell), as the row is drawn: a collapsed region takes its marker's
  // width, not its characters'. nodeStart: the node's offset in the document.
  int32_t RowX(const TLineNode* node, int32_t nodeStart, int32_t offset) const;
  // The place under a pixel of the row: the left edge of a character up to its middle, its right
  // edge from there; a marker gives its region.
  TRowHit RowHit(const TLineNode* node, int32_t nodeStart, int32_t x) const;
  // The drawn width of a collapsed region that starts at or after the row's start (its marker),
  // or of the part of one that began on a row above (one character, nothing drawn).
  int32_t FoldWidth(const TEdObjectItem& region, bool marker) const;
  // The node's display copy (buffers kept for the next line).
  const TExpandedLine& Expand(const TLineNode* node, const uint8_t* tokens, int32_t selStart = -1,
                              int32_t selEnd = -1) const;

private:
  bool WantsCut(const TLineNode* first) const;
  // The cut after a segment that starts at from: the offset (into text) where the next segment
  // starts; text.size() when the rest fits.
  int32_t NextCut(std::string_view text, int32_t from, const uint8_t* hidden, int32_t textStart, bool wrap) const;
  int32_t Break(std::string_view text, int32_t position, int32_t limit) const;
  // The end of the collapsed region whose hidden characters begin at i (at most end), and its drawn
  // width in width; from: where the segment being measured begins.
  int32_t FoldRun(int32_t i, int32_t end, const uint8_t* hidden, int32_t textStart, int32_t from,
                  int32_t* width) const;
  // Whether [from, to) fits one segment.
  bool Fits(std::string_view text, int32_t from, int32_t to, const uint8_t* hidden, int32_t textStart, bool wrap) const;
  // Re-cuts the run of nodes from first (the first segment to re-cut) on; stops where a new cut
  // meets an old one at or after keepFrom (an offset in the document), or at the logical line's end.
  // False when the nodes were left as they were (first is then still the line's node).
  // lineStart: first is known to start its logical line (a re-wrap of the whole text, whose line
  // index still lists the old rows before it, so its Prev is not asked).
  bool Recut(TLineNode* first, int32_t keepFrom, bool lineStart = false);

  TTextDocument* FDoc;
  const TTextMeasure* FMeasure = nullptr;
  TFixedPitchMeasure FDefaultMeasure;
  TTabStops FTabs;
  bool FWordWrap = false;
  int32_t FWrapWidth = 8;
  TSet256 FNoWrap;
  bool FUseNoWrap = false;
  int32_t FSegmentsMade = 0;
  int32_t FLastRowMade = -1;
  bool FAnySegments = false;
  mutable TExpandedLine FExpanded;
  // Recut's buffers, kept from line to line while they stay small (a line of megabytes would else
  // hold several times its size for as long as the layout lives).
  std::string scratchText_;
  std::basic_string<uint8_t> scratchHidden_;
  std::vector<int32_t> scratchStarts_, scratchCuts_;
};
