/*
 * Supplies the colours of each picker set and the box-grid geometry of the chooser, apart from any
 * window. ColorsOf makes sure the shared tables are built, then returns a ready table or generates
 * the set. TBoxGrid maps a box index to its cell and a point back to an index, both through the
 * same column count.
 */
#include "app/pickers/ColorSets.h"

#include <algorithm>
#include <cstdio>

#include "core/SysColors.h"

namespace colorsets {
namespace {

// Pairs a colour with the name looked up from its value.
TkqColorRec Named(TColor c) { return {ColorToColorName(c), c}; }

}  // namespace

TkqColorRecArray ColorsOf(TkqCssColorListType type) {
  // Built before any table is read.
  BuildColorTables();
  TkqColorRecArray out;
  switch (type) {
    case kqclStandardColors: return StandardColorTable();
    case kqclNamedColors: return NamedColorTable();
    case kqclSystemColors: return SystemColorTable();
    case kqclSafetyColors: {
      // Six steps per channel give 216 colours at index g*36 + r*6 + b; e.g. index 7 is g 0, r 1,
      // b 1, that is RGB(0x33, 0, 0x33).
      static const int steps[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
      // Green slowest, then red, blue fastest.
      for (int g = 0; g < 6; ++g)
        for (int r = 0; r < 6; ++r)
          for (int b = 0; b < 6; ++b) out.push_back(Named(RGBColor(steps[r], steps[g], steps[b])));
      return out;
    }
    case kqclGrayScale:
      // 256 greys from black (0) to white (255).
      for (int i = 0; i < 256; ++i) out.push_back(Named(RGBColor(i, i, i)));
      return out;
    case kqclReallySafeColors: {
      static const unsigned rgb[22] = {0xffffff, 0x66ffff, 0x33ffff, 0x00ffff, 0x66ffcc, 0xffff66, 0x33ff66, 0x00ff66,
                                       0xffff33, 0xccff33, 0x66ff33, 0x335533, 0xffff00, 0xccff00, 0x66ff00, 0x00ff00,
                                       0xff00ff, 0x3300ff, 0x0000ff, 0xff0000, 0x330000, 0x000000};
      // Each entry is written 0xRRGGBB and split into its channels.
      for (unsigned v : rgb) out.push_back(Named(RGBColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF)));
      return out;
    }
    // An empty set; the picker fills its custom colours from the registry itself.
    case kqclCustomColors: return out;
  }
  return out;
}

void SortByBrightness(TkqColorRecArray& colors) {
  std::stable_sort(colors.begin(), colors.end(), [](const TkqColorRec& a, const TkqColorRec& b) {
    return ColorLuminance(a.Value) < ColorLuminance(b.Value);
  });
}

std::string HexText(TColor color) {
  TColor c = ResolveSysColor(color);
  char buf[8];
  // TColor holds red in the low byte, so bytes are printed low first: 0x00336699 gives "#996633".
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

// E.g. width 288, border 1 and boxes 28 wide give 287 / 28 = 10 columns; never fewer than 1, and 1
// when the box width is not positive.
int TBoxGrid::Columns() const { return BoxWidth > 0 ? std::max(1, (Width - BorderLeft) / BoxWidth) : 1; }

// Row-major: with 10 columns, index 23 is column 3, row 2, so its left is 1 + 3*28 = 85.
int TBoxGrid::CellLeft(int index) const { return BorderLeft + (index % Columns()) * BoxWidth; }
int TBoxGrid::CellTop(int index) const { return BorderTop + (index / Columns()) * BoxHeight; }

// The inverse of the cells: with 28 x 26 boxes, point (90, 60) gives column 89/28 = 3 and row
// 58/26 = 2, so index 23. Points left of or above the border, right of the last column, or past
// count give -1.
int TBoxGrid::HitTest(int x, int y, int count) const {
  if (BoxWidth <= 0 || BoxHeight <= 0) return -1;
  int cx = x - BorderLeft, cy = y - BorderTop;
  if (cx < 0 || cy < 0) return -1;
  int col = cx / BoxWidth, row = cy / BoxHeight;
  if (col >= Columns()) return -1;
  int index = row * Columns() + col;
  return index < count ? index : -1;
}

}  // namespace colorsets
