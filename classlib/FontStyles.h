// Font style bits, shared by the canvas fonts and the windowless style records of the editor.
#pragma once

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
