/*
 * Reads the thumb's position from the window's own bar and passes it, with the request, to the
 * portable ScrollTarget. The static checks keep the portable codes equal to the system's SB_
 * values.
 */
#include <windows.h>

#include "classlib/ScrollRequest.h"

static_assert(scLineUp == SB_LINEUP && scLineDown == SB_LINEDOWN && scPageUp == SB_PAGEUP &&
              scPageDown == SB_PAGEDOWN && scThumbPosition == SB_THUMBPOSITION && scThumbTrack == SB_THUMBTRACK &&
              scTop == SB_TOP && scBottom == SB_BOTTOM && scEndScroll == SB_ENDSCROLL);
static_assert(SB_LINELEFT == SB_LINEUP && SB_PAGERIGHT == SB_PAGEDOWN && SB_LEFT == SB_TOP && SB_RIGHT == SB_BOTTOM);

std::optional<int> ScrollTarget(HWND window, int bar, unsigned code, int pos, const TScrollSteps& steps) {
  int thumb = 0;
  if (IsThumbCode(code)) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_TRACKPOS;
    GetScrollInfo(window, bar, &si);
    // Only the thumb codes read the bar; for every other code thumb stays 0 and is ignored.
    thumb = si.nTrackPos;
  }
  return ScrollTarget(code, pos, steps, thumb);
}
