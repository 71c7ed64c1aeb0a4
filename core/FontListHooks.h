// The font lists that the value entries of a font-family property offer. They belong to the
// application (the user's own font list in the registry, the screen's fonts), which installs them
// here at start-up so that the core never links to it.
#pragma once
#include <functional>

class TStrings;

// Fills the list; true when it then holds at least one name. A hook leaves the list as it was when
// it has nothing to give.
using TFontListHook = std::function<bool(TStrings& Fonts)>;

void SetUserFontsHook(TFontListHook hook);
void SetScreenFontsHook(TFontListHook hook);
// The installed hook's answer; false (the list untouched) when none is installed.
bool UserFontList(TStrings& Fonts);
bool ScreenFontList(TStrings& Fonts);
