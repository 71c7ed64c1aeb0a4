// Windowless helpers of the bar library: colour mixing, arrow and gradient geometry, caption texts,
// and the metrics the manager derives from its style and sizes. The drawing routines that use them
// are in BarDraw.h.
#pragma once
#include <string>

#include "bars/BarTypes.h"
#include "classlib/Types.h"

// An RGB colour (0x00BBGGRR) with dr, dg, db added to red, green and blue, each channel kept within
// 0..255 so that a negative amount never borrows from the next byte.
TColor MixRGB(TColor rgb, int dr, int dg, int db);

// Size of an arrow drawn in a rectangle: from its width less 8 (down arrow) or height less 6 (right
// arrow); at least 3.
int ArrowSize(const TRect& r, bool down);
// The three corners of the filled arrow centred in r.
struct TArrowShape {
  TPoint P[3];
};
TArrowShape ArrowShape(const TRect& r, bool down);

// One horizontal band of a 256-band top-to-bottom gradient: its rectangle and colour.
TRect GradientBand(const TRect& r, int band, int& top);
TColor GradientColor(TColor start, TColor end, int band);

// Widths of edit fields and link overrides are kept within 20..600.
int ClampWidth(int width);
// "&File" gives "File"; "&&" gives "&"; an "&" as the last character stays.
std::string StripAccelerator(const std::string& text);
// The caption as a hint shows it: without its first "&" and its first "...".
std::string CleanCaption(const std::string& caption);
// The accelerator character of a caption (after the first "&" that is not doubled and not last),
// or 0 when it has none.
char AcceleratorChar(const std::string& caption);
TgxBarItemVisible ItemVisibleOf(bool visible);

// 0 for 100 percent, otherwise the smallest N >= 1 with N * (100 - percents) / 100 > 0.
int RecentThresholdFor(int percents);

// Menus in recent-items mode carry a palette with their less-used colour on displays of 8 bits per
// pixel or less (a depth of 0 or below: unknown, none).
bool LessUsedPaletteNeeded(int bitsPerPixel, bool recentItems);

// Metrics that the manager's style gives the bar windows.
struct TgxStyleMetrics {
  int MetricA = 1, GripSize = 6, MetricC = 12;
};
TgxStyleMetrics StyleMetrics(TgxBarManagerStyle style);
struct TgxSizeMetrics {
  int GlyphSize = 16, ButtonHeight = 23, ButtonWidth = 22, ArrowWidth = 9;
};
TgxSizeMetrics SizeMetrics(TgxBarManagerStyle style, bool largeIcons, int buttonArrowWidth);

// Where the bar hint window goes: at the point (the cursor plus 20 pixels down); moved left to end at
// the work area's right edge, above the cursor (the point's Y less 50) when it would pass the
// bottom, and never left of or above the work area.
TRect PlaceHint(TPoint at, int width, int height, const TRect& workArea);

// A floating bar stays within reach: a rectangle lying wholly left of (above) the work area moves
// to its left (top) edge; one starting at or beyond its right (bottom) edge moves back until its
// right (bottom) edge meets it. Each correction changes only its own coordinate.
TRect KeepReachable(const TRect& r, const TRect& workArea);
