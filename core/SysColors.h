// Colour values and the RGB value of the system's display colours.
#pragma once
#include <cstdint>

// 0x00BBGGRR for a plain colour, 0x80000000 + index for system colour index (the class library's own
// colour type; the same alias may be declared beside the graphics types).
using TColor = std::int32_t;

// A plain colour of three bytes.
constexpr TColor ColorFromRGB(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr TColor SysColorValue(int index) { return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index)); }
constexpr bool IsSysColorValue(TColor c) { return (static_cast<std::uint32_t>(c) & 0xFF000000u) == 0x80000000u; }

// A system colour as the plain colour the system currently shows for it; any other colour unchanged.
TColor ResolveSysColor(TColor color);
