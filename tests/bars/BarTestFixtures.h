// Fixtures the bar tests share.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

// A small bitmap file image: 2 x 2, 24 bits (a glyph a link can carry of its own).
inline std::string TinyBitmap() {
  std::string d(54 + 16, '\0');
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&d[at], &v, 2); };
  d[0] = 'B';
  d[1] = 'M';
  put32(2, static_cast<uint32_t>(d.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  put16(26, 1);
  put16(28, 24);
  return d;
}
