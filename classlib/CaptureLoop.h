// Modal mouse loops and the character a handled key leaves behind.
//
// TCaptureLoop runs the loop of a drag, a resize or a pressed button: it takes the mouse for a
// window and handles messages until the button goes up, Escape is pressed, the capture goes to
// another window, or the window (or the control whose state the callbacks use) is gone. The
// capture is given back however the loop ends. The callbacks are never called once the window is
// gone, so they may freely use the control that owns the window.
//
// SwallowPendingChar takes the WM_CHAR that the translation of a handled key put in the queue.
#pragma once
#include <windows.h>

#include <functional>

// What becomes of a message the loop took from the queue.
enum class TCaptureStep {
  csDefault,   // as the loop does by itself (see Run)
  csSwallow,   // taken and dropped
  csDispatch,  // translated and sent to its window
  csEnd        // dropped, and the loop ends
};

// How a capture loop ended.
enum class TCaptureEnd {
  ceButtonUp,     // the button went up (OnButtonUp has run)
  ceEscape,       // Escape was pressed
  ceEnded,        // OnMessage asked for the end
  ceCaptureLost,  // another window took the mouse, or it was released
  ceCancelled,    // WM_CANCELMODE
  ceWindowGone,   // the window was destroyed, or StillThere said no
  ceQuit          // WM_QUIT came (it is posted again for the outer loop)
};

using TCaptureMessageEvent = std::function<TCaptureStep(MSG& Msg)>;
using TCaptureMouseEvent = std::function<void(const MSG& Msg)>;

class TCaptureLoop {
public:
  // Sees every message first and may change it (a key turned into a mouse move); csDefault leaves
  // it to the loop.
  TCaptureMessageEvent OnMessage;
  // A mouse move; the message is dropped after.
  TCaptureMouseEvent OnMove;
  // The release of EndButton; the loop ends after it.
  TCaptureMouseEvent OnButtonUp;
  // The button release that ends the loop; 0 for none.
  UINT EndButton = WM_LBUTTONUP;
  // Asked before each message, when set: false ends the loop as if the window were gone (the
  // object behind the callbacks may go while its window stays, or be some other window's).
  std::function<bool()> StillThere;

  // Takes the capture for window and handles messages until the loop ends. By default a mouse move
  // goes to OnMove, EndButton to OnButtonUp and ends the loop, Escape pressed (WM_KEYDOWN or
  // WM_SYSKEYDOWN) and WM_CANCELMODE end it, and every other message is dispatched.
  TCaptureEnd Run(HWND window);

private:
  bool Gone(HWND window) const { return !IsWindow(window) || (StillThere && !StillThere()); }
};

// Takes one WM_CHAR for the window out of the queue (the first one, nothing else), so that a key
// that was handled on its way down does not also type or beep. True when a character was taken. A
// WM_QUIT met on the way is posted again.
bool SwallowPendingChar(HWND window);
