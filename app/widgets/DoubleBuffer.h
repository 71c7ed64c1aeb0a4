// Double buffering of a window: the window and its children are drawn off screen and shown at once,
// so that a repaint does not flicker. Taken from the "DoubleBuffer" setting where the program asks.
#pragma once
#include <windows.h>

#include "classlib/Controls.h"

inline bool IsDoubleBuffered(TWinControl& control) {
  return control.HandleAllocated() && (GetWindowLongPtrA(control.Handle(), GWL_EXSTYLE) & WS_EX_COMPOSITED) != 0;
}

// A control without a window yet is left as it is: call it again once the window exists.
inline void SetDoubleBuffered(TWinControl& control, bool on) {
  if (!control.HandleAllocated()) return;
  const LONG_PTR ex = GetWindowLongPtrA(control.Handle(), GWL_EXSTYLE);
  const LONG_PTR wanted = on ? (ex | WS_EX_COMPOSITED) : (ex & ~static_cast<LONG_PTR>(WS_EX_COMPOSITED));
  if (wanted != ex) SetWindowLongPtrA(control.Handle(), GWL_EXSTYLE, wanted);
}
