// The icons of properties and values in the value lists (the inspector's pick lists, the font
// lists and the completion popup).
#pragma once
#include <windows.h>

// Kinds of GetStyleIcon.
namespace sik {
constexpr int Property = 0, Value = 1, Font = 2, GenericFont = 3, FontGroup = 4, Color = 5, Inherit = 6;
}

// The shared 16 x 16 icon of a kind, loaded on first request; nullptr for any other kind. The
// caller never frees it.
HICON GetStyleIcon(int kind);
