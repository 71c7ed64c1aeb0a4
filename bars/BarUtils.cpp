/*
 * Colour, geometry, caption-text and metric helpers that hold no state between calls. Colours are
 * split into byte channels, adjusted and clamped back to 0..255. Arrow and gradient shapes come
 * from rectangle sizes, and RoundedMulDiv does the scaled divisions. Captions are scanned for "&"
 * markers. GradientBand is the only one with a side effect: it advances the caller's top, so calls
 * made in band order fill the rectangle without gaps.
 */
#include "bars/BarUtils.h"

#include <algorithm>
#include <cctype>

namespace {
// Bit shift 0 gives red, 8 green and 16 blue of a 0x00BBGGRR colour.
int Channel(TColor c, int shift) { return (static_cast<uint32_t>(c) >> shift) & 0xFF; }
int Clamp255(int v) { return std::clamp(v, 0, 255); }
int RoundedMulDiv(int a, int b, int c) {
  // A zero divisor gives -1 instead of trapping.
  if (c == 0) return -1;
  // The product is taken in 64 bits, so a * b never overflows. For example 3 * 1 / 2 gives (3 + 1)
  // / 2 = 2, and -3 * 1 / 2 gives -2.
  long long p = static_cast<long long>(a) * b;
  // Rounded to the nearest, halves away from zero, as the platform's MulDiv does.
  long long q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                    : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
  return static_cast<int>(q);
}
}  // namespace

TColor MixRGB(TColor rgb, int dr, int dg, int db) {
  return RGBColor(Clamp255(Channel(rgb, 0) + dr), Clamp255(Channel(rgb, 8) + dg), Clamp255(Channel(rgb, 16) + db));
}

int ArrowSize(const TRect& r, bool down) {
  int s = down ? r.Width() - 8 : r.Height() - 6;
  // The result is odd-sized from an even span and vice versa. A down arrow in a 24-wide rectangle
  // has s = 16, giving 15 / 2 = 7; s = 15 gives 8.
  int n = s % 2 == 0 ? (s - 1) / 2 : (s + 1) / 2;
  return std::max(n, 3);
}

TArrowShape ArrowShape(const TRect& r, bool down) {
  int n = ArrowSize(r, down);
  TArrowShape a;
  if (down) {
    // The down arrow has a base 2n-1 pixels wide on its top row and its apex n-1 rows below. With
    // n = 7 in a rectangle spanning x 0..24, x = (24 - 13) / 2 = 5, so the base runs from 5 to 17
    // and the apex is at 11.
    int x = (r.Left + r.Right - (2 * n - 1)) / 2, y = (r.Top + r.Bottom - n) / 2;
    a.P[0] = {x, y};
    a.P[1] = {x + 2 * n - 2, y};
    a.P[2] = {x + n - 1, y + n - 1};
  } else {
    // The right arrow has a vertical base 2n-1 pixels tall on its left and its apex n-1 columns to
    // the right.
    int x = (r.Left + r.Right - n) / 2, y = (r.Top + r.Bottom - (2 * n - 1)) / 2;
    a.P[0] = {x, y};
    a.P[1] = {x, y + 2 * n - 2};
    a.P[2] = {x + n - 1, y + n - 1};
  }
  return a;
}

TRect GradientBand(const TRect& r, int band, int& top) {
  // Band k ends at Top + round((k+1) * Height / 256), so band 255 ends exactly at r.Bottom. Below
  // 256 pixels some bands are empty: with a height of 100, band 0 ends at round(0.39) = 0.
  int bottom = r.Top + RoundedMulDiv(band + 1, r.Height(), 256);
  TRect b{r.Left, top, r.Right, bottom};
  top = bottom;
  return b;
}

TColor GradientColor(TColor start, TColor end, int band) {
  // Band 0 gives the start colour and band 255 the end colour. From a channel of 0 to 255, band
  // 128 gives round(128 * 255 / 255) = 128.
  auto ch = [&](int shift) { return Channel(start, shift) + RoundedMulDiv(band, Channel(end, shift) - Channel(start, shift), 255); };
  return RGBColor(Clamp255(ch(0)), Clamp255(ch(8)), Clamp255(ch(16)));
}

int ClampWidth(int width) { return std::clamp(width, 20, 600); }

std::string StripAccelerator(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A single "&" is dropped and the character after it is kept on the next pass; "&&" adds one
    // "&" and skips the second.
    if (text[i] == '&' && i + 1 < text.size()) {
      if (text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string CleanCaption(const std::string& caption) {
  std::string s = caption;
  // Only the first occurrence of each is removed, so "&Save..." gives "Save" and "&&" loses just
  // one "&".
  size_t amp = s.find('&');
  if (amp != std::string::npos) s.erase(amp, 1);
  size_t dots = s.find("...");
  if (dots != std::string::npos) s.erase(dots, 3);
  return s;
}

char AcceleratorChar(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    // A doubled "&" is stepped over as a pair. In "a&&&b", the pair at 1..2 is skipped and the "&"
    // at 3 yields 'b'.
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return 0;
}

TgxBarItemVisible ItemVisibleOf(bool visible) { return visible ? ivAlways : ivNever; }

int RecentThresholdFor(int percents) {
  percents = std::clamp(percents, 0, 100);
  if (percents == 100) return 0;
  int n = 1;
  while (n * (100 - percents) / 100 <= 0) ++n;
  return n;
}

TgxStyleMetrics StyleMetrics(TgxBarManagerStyle style) {
  switch (style) {
    case TgxBarManagerStyle::bmsStandard: return {2, 9, 2};
    case TgxBarManagerStyle::bmsEnhanced: return {1, 6, 12};
    case TgxBarManagerStyle::bmsFlat: return {1, 6, 8};
  }
  // A style value outside the cases gets the struct's default metrics.
  return {};
}

TgxSizeMetrics SizeMetrics(TgxBarManagerStyle style, bool largeIcons, int buttonArrowWidth) {
  TgxSizeMetrics m;
  int scale = largeIcons ? 2 : 1;
  m.GlyphSize = 16 * scale;
  m.ButtonHeight = m.GlyphSize + 7;
  m.ButtonWidth = m.GlyphSize + 6;
  m.ArrowWidth = scale * buttonArrowWidth;
  // After this line the arrow width is odd; bmsFlat then makes it even. Large icons with an arrow
  // width of 5 give 10, then 11, then 10 when flat.
  if (m.ArrowWidth % 2 == 0) ++m.ArrowWidth;
  if (style == TgxBarManagerStyle::bmsFlat) --m.ArrowWidth;
  return m;
}

TRect PlaceHint(TPoint at, int width, int height, const TRect& workArea) {
  TRect r = Bounds(at.X, at.Y, width, height);
  if (r.Right > workArea.Right) r.Offset(workArea.Right - r.Right, 0);
  if (r.Bottom > workArea.Bottom) r.Offset(0, (at.Y - 50) - r.Top);
  // The left and top corrections run last, so they win when the hint is larger than the work area.
  if (r.Left < workArea.Left) r.Offset(workArea.Left - r.Left, 0);
  if (r.Top < workArea.Top) r.Offset(0, workArea.Top - r.Top);
  return r;
}

TRect KeepReachable(const TRect& r, const TRect& workArea) {
  TRect out = r;
  // The tests read the unmoved r. A rectangle that overlaps the area even partly stays where it
  // is; touching its edge (Right == Left) counts as outside.
  if (r.Right <= workArea.Left) out.Offset(workArea.Left - r.Left, 0);
  else if (r.Left >= workArea.Right) out.Offset(workArea.Right - r.Right, 0);
  if (r.Bottom <= workArea.Top) out.Offset(0, workArea.Top - r.Top);
  else if (r.Top >= workArea.Bottom) out.Offset(0, workArea.Bottom - r.Bottom);
  return out;
}

bool LessUsedPaletteNeeded(int bitsPerPixel, bool recentItems) { return recentItems && bitsPerPixel > 0 && bitsPerPixel <= 8; }
