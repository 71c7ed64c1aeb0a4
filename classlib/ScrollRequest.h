// Where a scroll bar's request moves a position. Every scrolling control turns the same codes of
// WM_VSCROLL and WM_HSCROLL (a line or a page back or on, the start, the end, the thumb) into a
// position in its own units: rows, pixels, list entries. Only the steps and the end differ, so the
// mapping lives here once; the control's setter still clamps to what it can show.
#pragma once
#include <optional>

struct HWND__;  // HWND, as windows.h declares it

// The request codes of a scroll message (the low word of its WPARAM), with the values of the SB_
// names in windows.h; the horizontal names (SB_LINELEFT ...) share them.
enum TScrollCode : unsigned {
  scLineUp = 0,
  scLineDown = 1,
  scPageUp = 2,
  scPageDown = 3,
  scThumbPosition = 4,
  scThumbTrack = 5,
  scTop = 6,
  scBottom = 7,
  scEndScroll = 8,
};

// A control's units: one line, one page, and the position of the end (where SB_BOTTOM goes).
struct TScrollSteps {
  int Line = 1;
  int Page = 1;
  int Last = 0;
};

// True for the two codes that carry the thumb's position.
constexpr bool IsThumbCode(unsigned code) { return code == scThumbPosition || code == scThumbTrack; }

// The position the request moves pos to, kept within 0..steps.Last; thumb is the thumb's position,
// read only for the thumb codes. None for a code that moves nothing (SB_ENDSCROLL, an unknown one).
std::optional<int> ScrollTarget(unsigned code, int pos, const TScrollSteps& steps, int thumb = 0);

// The same for a request to the window's own bar (bar: SB_VERT or SB_HORZ), the thumb's position
// read through SIF_TRACKPOS: the message's own is only 16 bits wide.
std::optional<int> ScrollTarget(HWND__* window, int bar, unsigned code, int pos, const TScrollSteps& steps);
