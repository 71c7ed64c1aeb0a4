#include "core/SysColors.h"

#ifndef _WIN32
#include <iterator>

// Without a windowing system there are no current colours: the platform's classic defaults stand in,
// so that the colour code behaves alike in both builds.
TColor ResolveSysColor(TColor color) {
  if (!IsSystemColor(color)) return color;
  // Colours of the classic scheme, 0x00BBGGRR, by system colour index.
  static const TColor kDefaults[] = {
      0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF,
      0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080, 0x000000, 0xC8D0D4,
      0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF, 0x000000, 0x800000, 0xF0CAA6, 0xC0C0C0};
  unsigned index = static_cast<unsigned>(color) & 0xFF;
  return index < std::size(kDefaults) ? kDefaults[index] : 0;
}
#endif
