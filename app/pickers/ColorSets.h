// The colour sets of the colour picker and the box grid of its chooser, apart from their windows:
// which colours each set holds, in which order, and which box lies under a point.
#pragma once
#include <vector>

#include "core/CssColors.h"

namespace colorsets {

// The colours of a set, as both the list and the chooser fill them (custom colours: none).
TkqColorRecArray ColorsOf(TkqCssColorListType type);
// Stable sort by rising brightness (equal brightness keeps the order).
void SortByBrightness(TkqColorRecArray& colors);
// "#RRGGBB" of a colour, system colours resolved.
std::string HexText(TColor color);

// The grid of boxes: BorderLeft/BorderTop from the top-left, BoxWidth x BoxHeight each, as many
// columns as fit the width.
struct TBoxGrid {
  int BoxWidth = 16, BoxHeight = 14, BorderLeft = 1, BorderTop = 2;
  int Width = 0;  // the control's width
  int Columns() const;
  // The cell of a box.
  int CellLeft(int index) const;
  int CellTop(int index) const;
  // The box under a point by geometry alone (a box of the background's colour is still a box); -1
  // outside the boxes or past the last of count.
  int HitTest(int x, int y, int count) const;
};

}  // namespace colorsets
