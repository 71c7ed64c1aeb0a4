/*
 * Run holds the mouse capture for one window and pumps the queue itself. OnMessage sees each
 * message first, and only csDefault gets the built-in handling. A scope guard hands the capture
 * back on every return. SwallowPendingChar removes one queued WM_CHAR.
 */
#include "classlib/CaptureLoop.h"

#include "classlib/Guards.h"

TCaptureEnd TCaptureLoop::Run(HWND window) {
  if (!window || Gone(window)) return TCaptureEnd::ceWindowGone;
  SetCapture(window);
  TScopeExit release([window] {
    // The capture is released only if this window still holds it, so a capture that another window
    // took meanwhile stays with that window.
    if (GetCapture() == window && IsWindow(window)) ReleaseCapture();
  });
  for (;;) {
    if (Gone(window)) return TCaptureEnd::ceWindowGone;
    // This is checked before GetMessage blocks, so a lost capture ends the loop at once.
    if (GetCapture() != window) return TCaptureEnd::ceCaptureLost;
    MSG msg;
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) return TCaptureEnd::ceEnded;
    if (got == 0) {
      // The quit is posted again so that the outer loop also sees it and ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return TCaptureEnd::ceQuit;
    }
    // Messages sent meanwhile may have destroyed the window: the message taken still goes where it
    // was meant to, but no callback runs.
    if (Gone(window)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      return TCaptureEnd::ceWindowGone;
    }
    TCaptureStep step = OnMessage ? OnMessage(msg) : TCaptureStep::csDefault;
    if (step == TCaptureStep::csDefault) {
      if (msg.message == WM_MOUSEMOVE) {
        if (OnMove) OnMove(msg);
        continue;
      }
      if (EndButton != 0 && msg.message == EndButton) {
        if (OnButtonUp) OnButtonUp(msg);
        return TCaptureEnd::ceButtonUp;
      }
      if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE)
        return TCaptureEnd::ceEscape;
      if (msg.message == WM_CANCELMODE) return TCaptureEnd::ceCancelled;
      step = TCaptureStep::csDispatch;
    }
    switch (step) {
      case TCaptureStep::csEnd: return TCaptureEnd::ceEnded;
      case TCaptureStep::csSwallow: break;
      default:
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        break;
    }
  }
}

bool SwallowPendingChar(HWND window) {
  if (!window) return false;  // a null window would take any window's character
  MSG msg;
  // The filter takes only this window's WM_CHAR, and only the first one queued.
  if (!PeekMessageA(&msg, window, WM_CHAR, WM_CHAR, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  return true;
}
