// The geometry of dock areas, windowless: which row a dragged bar lands in, and how the bars of one
// row share its length (positions, lengths, truncation and the row's depth). The dock controls
// (BarDock.h) feed it their bars and apply the result.
#pragma once
#include <functional>
#include <vector>

#include "classlib/Types.h"

// One bar of a row as the layout sees it. Lengths run along the dock and include the border.
struct TgxDockBar {
  int Recorded = 0;  // the bar's recorded coordinate along the row
  int MinLength = 0, FullLength = 0;
  bool WholeRow = false, MultiLine = false, UseRestSpace = false, Dragged = false;
  // The bar shows the quick-customizing mark already (a bar without it needs room for it when
  // truncated).
  bool HasMark = false;
  // The depth across the dock for a given length (border included).
  std::function<int(int length)> DepthFor;
  // Results.
  int Start = 0, Length = 0;
  bool Truncated = false;
};

// Places the bars of one row in the available length and returns the row's depth.
int LayoutDockRow(std::vector<TgxDockBar>& bars, int available);

// The row a point across the dock falls in: thicknesses of the rows from the dock's origin, the
// coordinate across the dock (from the origin), the docking zone size. newRow tells whether a new
// row is to be inserted at the index.
struct TgxDockRowHit {
  int Index = 0;
  bool NewRow = true;
};
TgxDockRowHit FindDockRow(const std::vector<int>& thicknesses, int coordinate, int zoneSize);
// The column in a row: the first bar whose recorded coordinate is at or beyond the point's.
int FindDockColumn(const std::vector<int>& recorded, int coordinate);

// The entries of a toolbar along its lines. Coordinates run along the line (x) and across it (y);
// a vertical toolbar swaps them. Separators (a group start that is not first in its line) take
// `separator` pixels; with wrap, a line that would pass the limit breaks before its last group
// start (when that is not the line's first entry) or else before the entry; without wrap the first
// entry that does not fit ends the line and the rest are hidden (the bar is truncated).
struct TgxBarEntry {
  int Length = 0, Depth = 0;
  bool BeginGroup = false;
  bool Centered = false;
  // Results.
  TRect Rect;
  bool LineStart = false, Hidden = false, SeparatorBefore = false;
  int Line = 0;
};
struct TgxBarEntriesLayout {
  int Length = 0, Depth = 0, Lines = 0;
  bool Truncated = false;
};
TgxBarEntriesLayout LayoutBarEntries(std::vector<TgxBarEntry>& entries, int limit, bool wrap, int separator = 6);
// One line in recent-items mode: the entries kept are the most recently used ones (recentRank[i] is
// entry i's place in the recent order, 0 the most recent), as many as fit at the limit, laid out in
// their own order; the others are hidden (behind the mark). The most recent entry always shows.
// Nothing but the entries is changed.
TgxBarEntriesLayout LayoutRecentEntries(std::vector<TgxBarEntry>& entries, const std::vector<int>& recentRank,
                                        int limit, int separator = 6);
