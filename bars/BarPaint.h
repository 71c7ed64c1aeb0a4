// Measuring and painting item controls in their windows: buttons (glyph, caption, both, the drop-down
// strip), sub-menu entries, separators, and the menu look of each (glyph column, check mark,
// shortcut text, sub-menu arrow).
#pragma once
#include <windows.h>

#include "classlib/Graphics.h"
#include "classlib/Types.h"

class TgxBarItemControl;
class TgxBarManager;

// RotatedToolbar: a bar in a left or right dock with RotateWhenVertical; its captions run downwards
// and it is measured like a horizontal bar (the length along the bar is the text's width).
enum class TgxPaintPlace { Toolbar, VerticalToolbar, Menu, RotatedToolbar };

struct TgxPaintState {
  bool Selected = false;  // hot or keyboard-selected
  bool Pressed = false;   // the mouse holds it down
  bool Open = false;      // its sub-menu is open
  bool LessUsed = false;  // a menu entry outside the recent items (lighter background)
  TColor Face = clBtnFace;  // what a toolbar entry is drawn on: its window's background
};

// Length along and depth across the bar (swap for vertical toolbars is the caller's).
TSize MeasureItemControl(TCanvas& canvas, TgxBarItemControl& control, TgxPaintPlace place, int itemHeight,
                         int glyphColumn);
void DrawItemControl(TCanvas& canvas, TgxBarItemControl& control, const TRect& r, TgxPaintPlace place,
                     TgxPaintState state, int glyphColumn);
// The etched separator band: vertical (between toolbar entries) or horizontal (menus, wrapped lines).
void DrawSeparator(TCanvas& canvas, const TRect& r, bool vertical, TColor face = clBtnFace);
// The 2-pixel frame round the entry the customizer works on: in the window-text colour, or for a
// sub-menu entry in a menu inverting the pixels under it (its open menu's look stays readable).
void DrawCustomizingFrame(TCanvas& canvas, const TRect& r, bool inverted);
