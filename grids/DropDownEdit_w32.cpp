/*
 * Implements the Win32 side of an in-grid editor that has a drop-down button on its right. It
 * hit-tests and paints the button, follows a mouse press on it, routes keys to an open popup, and
 * places, shows and hides popup windows. A left press on the button, or anywhere when
 * IsWholeAreaButton is true, takes capture, sets tracking_ and pressed_ and calls DropDown. Mouse
 * moves then update pressed_ and may pass the drag to the popup, and release, cancel mode or lost
 * capture end it through StopTracking. droppedDown_ changes only through SetDroppedDown in
 * ShowDropDownList and HideDropDownList, and it decides whether presses and keys close the popup
 * or feed it.
 */
#include "grids/DropDownEdit.h"

#include <windowsx.h>

#include <algorithm>

#include "classlib/WinGuards.h"

TgxInplaceDropDownEdit::TgxInplaceDropDownEdit(TComponent* owner) : TgxInplaceMaskEdit(owner) {
  // The button is as wide as the system's vertical scroll bar.
  buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
  // A press on the editor while its popup is open only closes the popup.
  ClickTestsClient = true;
}

TgxInplaceDropDownEdit::~TgxInplaceDropDownEdit() = default;

bool TgxInplaceDropDownEdit::PopupSingleBorder() {
  switch (GetPopupBorder()) {
    case TgxPopupBorder::pbSingle: return true;
    case TgxPopupBorder::pbFrame3D: return false;
    case TgxPopupBorder::pbDefault: break;
  }
  // pbDefault defers to the container; without a container the 3D frame is used.
  return Container() && Container()->IsPopupSingleBorder();
}

void TgxInplaceDropDownEdit::GetButtonRect(TRect& r) { r = RightButtonRect(buttonWidth_); }

bool TgxInplaceDropDownEdit::IsButtonPoint(TPoint p) {
  TRect r;
  GetButtonRect(r);
  // The rectangle is in the editor's client coordinates, and an editor without a window has no
  // button to hit.
  return HandleAllocated() && r.Contains(p);
}

bool TgxInplaceDropDownEdit::IsButtonHit(int x, int y) {
  if (!Container() || !HandleAllocated() || !Container()->IsEditButtonClickable()) return false;
  POINT p{x, y};
  // x and y arrive in the container's client coordinates and are mapped into the editor's; when
  // the container has no window they are used unmapped.
  if (Container()->HandleAllocated()) MapWindowPoints(Container()->Handle(), Handle(), &p, 1);
  return IsButtonPoint({p.x, p.y});
}

void TgxInplaceDropDownEdit::AdjustEditRect() {
  if (!HandleAllocated()) return;
  WidenForButton(buttonWidth_);
  KeepTextLeftOfButton(buttonWidth_);
}

bool TgxInplaceDropDownEdit::IsFocused() {
  if (TgxInplaceMaskEdit::IsFocused()) return true;
  // Focus inside the visible popup counts as the editor's own, so moving the focus into the list
  // does not look like the editor lost it.
  return popup_ && popup_->HandleAllocated() && IsWindowVisible(popup_->Handle()) && GetFocus() == popup_->Handle();
}

void TgxInplaceDropDownEdit::Activate() {
  // A second activation while the list is open does nothing.
  if (IsWholeAreaButton() && !droppedDown_) DropDown();
}

void TgxInplaceDropDownEdit::MouseClick(TPoint p) {
  // With the whole editor acting as the button, the press already opened the list in WndProc, so
  // the base click handling is skipped.
  if (!IsWholeAreaButton()) TgxInplaceMaskEdit::MouseClick(p);
}

void TgxInplaceDropDownEdit::FirstShow() {
  if (GetAutoDropDown()) DropDown();
}

void TgxInplaceDropDownEdit::Hide() {
  if (droppedDown_) CloseUp(false);
  StopTracking(true);
  TgxInplaceMaskEdit::Hide();
}

void TgxInplaceDropDownEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
  // Alt+Up or Alt+Down toggles the list, and the key is zeroed so RouteKey swallows it.
  if ((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) {
    if (droppedDown_) CloseUp(true);
    else DropDown();
    key = 0;
  } else if ((key == VK_RETURN || key == VK_ESCAPE) && !(shift & ssAlt) && droppedDown_) {
    // Enter accepts and Escape cancels, but only Escape is consumed, so Enter still goes on to the
    // normal key handling.
    CloseUp(key == VK_RETURN);
    if (key == VK_ESCAPE) key = 0;
  }
}

void TgxInplaceDropDownEdit::PaintButton() {
  if (!HandleAllocated()) return;
  TRect b;
  GetButtonRect(b);
  RECT r{b.Left, b.Top, b.Right, b.Bottom};
  // Draws over what the edit control painted, so it must run after the base WM_PAINT handling.
  TWindowDC dc(Handle());
  DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (pressed_ ? DFCS_PUSHED | DFCS_FLAT : 0));
}

void TgxInplaceDropDownEdit::StopTracking(bool release) {
  // tracking_ is read before it is cleared, so capture is released only when a tracked press took
  // it; release is false when capture has already moved elsewhere.
  const bool wasTracking = tracking_;
  tracking_ = false;
  if (pressed_) {
    pressed_ = false;
    PaintButton();
  }
  if (release && wasTracking && HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

// Returns true when the message is consumed and must not reach the base editor.
bool TgxInplaceDropDownEdit::RouteKey(TMessage& m) {
  WORD key = static_cast<WORD>(m.WParam);
  if (m.Msg != WM_CHAR) {
    TShiftState shift = KeyboardShiftState();
    // Alt is counted for WM_SYSKEYDOWN whatever KeyboardShiftState reports.
    if (m.Msg == WM_SYSKEYDOWN) shift |= ssAlt;
    DropDownKeyDown(key, shift);
    if (key == 0) {
      m.Result = 0;
      return true;
    }
    m.WParam = key;
  }
  // With no open popup the key goes on to the normal edit handling.
  if (!droppedDown_ || !popup_ || !popup_->HandleAllocated()) return false;
  if (TypeWhileDropped) {
    // While typing into an open list, characters, Backspace and Delete edit this text and the new
    // text is passed to the popup. Only the keys from VK_PRIOR to VK_DOWN (page, home, end and
    // arrows) go to the popup; other keys are swallowed.
    if (m.Msg == WM_CHAR || (m.Msg == WM_KEYDOWN && (key == VK_BACK || key == VK_DELETE))) {
      TgxInplaceMaskEdit::WndProc(m);
      PopupTextChanged(Text());
      return true;
    }
    if (m.Msg == WM_KEYDOWN && key >= VK_PRIOR && key <= VK_DOWN)
      m.Result = SendMessageA(popup_->Handle(), m.Msg, m.WParam, m.LParam);
    return true;
  }
  // Without TypeWhileDropped every key goes to the open popup.
  m.Result = SendMessageA(popup_->Handle(), m.Msg, m.WParam, m.LParam);
  return true;
}

void TgxInplaceDropDownEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      // While the container reports a changed edit target, keys are dropped without reaching the
      // base editor.
      if (Container() && Container()->IsEditTargetChanged()) return;
      if (KeysToPopup && RouteKey(m)) return;
      break;
    case WM_PAINT:
      TgxInplaceMaskEdit::WndProc(m);
      PaintButton();
      return;
    case WM_ERASEBKGND: {
      TRect b;
      GetButtonRect(b);
      RECT r = {0, 0, ClientWidth(), ClientHeight()};
      // Only the part left of the button is filled, so the button is not wiped before PaintButton
      // draws it; when b.Left is 0 or less the whole client area is filled.
      if (b.Left > 0) r.right = b.Left;
      const TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Color())));
      FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush.Get());
      // A nonzero result tells Windows the background is erased.
      m.Result = 1;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A press anywhere on the editor while its list is open only closes the list (the list does
      // not watch presses outside itself; the pop-ups that do swallow such a press before it
      // arrives).
      if (popup_ && droppedDown_) {
        CloseUp(false);
        return;
      }
      const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (IsButtonPoint(p) || IsWholeAreaButton()) {
        // Focus and capture are taken before DropDown, so the move and release that follow come to
        // this window.
        if (GetFocus() != Handle() && CanFocus()) ::SetFocus(Handle());
        SetCapture(Handle());
        tracking_ = true;
        pressed_ = true;
        PaintButton();
        DropDown();
        return;
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (tracking_) {
        const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        const bool inside = IsButtonPoint(p);
        // Only a change of pressed state repaints, and only the button's rectangle.
        if (inside != pressed_) {
          pressed_ = inside;
          TRect b;
          GetButtonRect(b);
          RECT r{b.Left, b.Top, b.Right, b.Bottom};
          InvalidateRect(Handle(), &r, FALSE);
        }
        // A drag from the button into the open popup goes on there.
        if (droppedDown_ && popup_ && popup_->HandleAllocated()) {
          POINT q{p.X, p.Y};
          MapWindowPoints(Handle(), popup_->Handle(), &q, 1);
          RECT client;
          GetClientRect(popup_->Handle(), &client);
          if (PtInRect(&client, q)) {
            // Tracking ends and capture is released first; then a press is sent in the popup's
            // client coordinates so the popup carries the drag on.
            StopTracking(true);
            SendMessageA(popup_->Handle(), WM_LBUTTONDOWN, 0, MAKELPARAM(q.x, q.y));
          }
        }
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        StopTracking(true);
        return;
      }
      break;
    case WM_CANCELMODE:
      StopTracking(true);
      break;
    case WM_CAPTURECHANGED:
      // Capture moved to another window: the state is reset without ReleaseCapture, because
      // capture is no longer this window's.
      if (reinterpret_cast<HWND>(m.LParam) != Handle()) StopTracking(false);
      break;
    case WM_KILLFOCUS:
      TgxInplaceMaskEdit::WndProc(m);
      // Losing focus closes the popup without accepting, after the base handling ran.
      CloseUp(false);
      return;
    case CM_CANCELMODE: {
      // LParam: the control that asks, when it says.
      auto* sender = reinterpret_cast<TControl*>(m.LParam);
      // A cancel request from this editor or its own popup leaves the list open.
      if (sender != this && sender != popup_) CloseUp(false);
      break;
    }
    case WM_SETCURSOR:
      // A true result means the cursor was set and the message is handled.
      if (ArrowCursorOverButton(m)) return;
      break;
    default: break;
  }
  TgxInplaceMaskEdit::WndProc(m);
}

void TgxInplaceDropDownEdit::ShowDropDownList(TWinControl& list, int width, int height, int topItem) {
  RECT editor;
  GetWindowRect(Handle(), &editor);
  // The popup is placed in screen coordinates from the editor's window rectangle.
  const TPoint at = PopupPosition(TRect(editor.left, editor.top, editor.right, editor.bottom), width, height);
  list.SetBounds(at.X, at.Y, width, height);
  // HWND_TOPMOST keeps the list above other windows, and SWP_NOACTIVATE keeps activation with the
  // editor's window.
  SetWindowPos(list.Handle(), HWND_TOPMOST, at.X, at.Y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  // A negative topItem leaves the list's scroll position as it is.
  if (topItem >= 0) SendMessageA(list.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(topItem), 0);
  SetDroppedDown(true);
  Invalidate();
  // Focus returns to the editor so keys arrive here and RouteKey can pass them on.
  if (CanFocus()) ::SetFocus(Handle());
}

void TgxInplaceDropDownEdit::HideDropDownList(TWinControl& list) {
  // The window holding capture is told to cancel first, so a drag in the list or on the button
  // ends before the list hides.
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  if (list.HandleAllocated())
    SetWindowPos(list.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  SetDroppedDown(false);
  Invalidate();
}

// Example: work area 0..1920 by 0..1040, editor (1800,1000)-(1900,1020), size 200x150: x =
// max(1800,0) = 1800, then min(1800, 1720) = 1720; y = 1020, and because 1020+150 > 1040 the popup
// moves above the editor to y = 1000-150 = 850.
TPoint PopupPosition(const TRect& editorRect, int width, int height) {
  // The full screen serves as the work area if SystemParametersInfoA does not fill it.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  int x = std::max(editorRect.Left, static_cast<int>(work.left));
  x = std::min(x, static_cast<int>(work.right) - width);
  int y = editorRect.Bottom;
  if (y + height > work.bottom) y = editorRect.Top - height;
  return {x, y};
}

void ShowPopupUnder(TgxInplacePopupControl& popup, const TRect& editorRect, int clientWidth, int clientHeight) {
  RECT frame{0, 0, clientWidth, clientHeight};
  // The client size becomes a window size from the popup's own styles, so w and h include its
  // frame.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(popup.Handle(), GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(popup.Handle(), GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  const TPoint at = PopupPosition(editorRect, w, h);
  popup.SetBounds(at.X, at.Y, w, h);
  SetWindowPos(popup.Handle(), HWND_TOPMOST, at.X, at.Y, w, h, SWP_NOACTIVATE);
  popup.ShowPopup();
  popup.Invalidate();
}
