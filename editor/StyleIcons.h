// The icons of properties and values in the value lists (the inspector's pick lists, the font
// lists and the completion popup).
#pragma once
#include <windows.h>

#include "editor/StyleInsight.h"  // the kinds (sik::...)

// The shared 16 x 16 icon of a kind, loaded on first request; nullptr for any other kind. The
// caller never frees it.
HICON GetStyleIcon(int kind);
