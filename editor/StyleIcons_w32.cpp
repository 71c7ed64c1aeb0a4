/*
 * Keeps one 16 x 16 icon per kind in a table that is loaded on first use. Each icon is loaded by
 * its resource name from the executable, and every loaded icon is destroyed when the table is
 * destroyed at program exit.
 */
#include "editor/StyleIcons.h"

#include <array>

namespace {
struct TStyleIcons {
  std::array<HICON, 7> icons{};
  ~TStyleIcons() {
    for (HICON icon : icons)
      if (icon) DestroyIcon(icon);
  }
};
TStyleIcons& Icons() {
  static TStyleIcons icons;
  return icons;
}
}  // namespace

HICON GetStyleIcon(int kind) {
  static const char* const kNames[] = {"IDI_CSS_PROPERTY",   "IDI_CSS_VALUE", "IDI_CSS_FONT",   "IDI_CSS_FONT_GENERIC",
                                       "IDI_CSS_FONT_GROUP", "IDI_CSS_COLOR", "IDI_CSS_INHERIT"};
  if (kind < 0 || kind >= static_cast<int>(Icons().icons.size())) return nullptr;
  HICON& icon = Icons().icons[static_cast<size_t>(kind)];
  // A failed load leaves the slot null, so the next request for that kind tries again.
  if (!icon)
    icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), kNames[kind], IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
  return icon;
}
