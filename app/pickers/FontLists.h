// The application's font lists: the user's own list of fonts and the fonts of the screen, handed to
// the core's value entries through its hooks.
#pragma once

class TStrings;

// Replaces Fonts by the value names of the "UserFonts" key under the settings key when that key
// exists (Fonts stays as it was otherwise); true when a name was read. Writes nothing.
bool GetUserFonts(TStrings& Fonts);
// Replaces Fonts by the sorted face names of the screen's fonts; true when there is one.
bool GetScreenFonts(TStrings& Fonts);
// Installs both lists in the core; done once at start-up.
void InstallFontListHooks();
