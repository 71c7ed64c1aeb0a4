/*
 * Keeps each installed hook in a function-local static made on first use; setting a hook replaces
 * the previous one, and an empty hook answers false without being called.
 */
#include "core/FontListHooks.h"

#include <utility>

namespace {
TFontListHook& UserFonts() {
  static TFontListHook hook;
  return hook;
}
TFontListHook& ScreenFonts() {
  static TFontListHook hook;
  return hook;
}
}  // namespace

void SetUserFontsHook(TFontListHook hook) { UserFonts() = std::move(hook); }
void SetScreenFontsHook(TFontListHook hook) { ScreenFonts() = std::move(hook); }
bool UserFontList(TStrings& Fonts) { return UserFonts() && UserFonts()(Fonts); }
bool ScreenFontList(TStrings& Fonts) { return ScreenFonts() && ScreenFonts()(Fonts); }
