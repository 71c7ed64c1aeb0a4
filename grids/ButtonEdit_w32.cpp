/*
 * The Windows side of the in-place button editor. Reset takes the style from the slots, and
 * GetButtonRect and IsButtonPoint place the button at the right edge. AdjustEditRect narrows the
 * text to the button's left. WndProc draws the button after the edit paints and tracks a mouse
 * press with capture until release. KeyDown turns the click key into DoButtonClick. The pressed_
 * and tracking_ flags are shared by WndProc, PaintButton and StopTracking.
 */
#include "grids/ButtonEdit.h"

#include <windowsx.h>

#include <algorithm>

#include "classlib/CaptureLoop.h"
#include "classlib/WinGuards.h"

TgxInplaceButtonEdit::TgxInplaceButtonEdit(TComponent* owner) : TgxInplaceMaskEdit(owner) {
  // The button is as wide as a vertical scroll bar.
  buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL);
}

void TgxInplaceButtonEdit::Reset() {
  style_ = GetEditButtonStyle();
  // Button-only mode needs a button, so the simple style never gets it.
  buttonOnly_ = style_ != TgxEditButtonStyle::ebsSimple && GetButtonOnly();
  TgxInplaceMaskEdit::Reset();
}

void TgxInplaceButtonEdit::GetButtonRect(TRect& r) {
  // With no button the rect is (-1,-1,-1,-1), and IsButtonPoint checks HasButton as well.
  r = HasButton() ? RightButtonRect(buttonWidth_) : TRect(-1, -1, -1, -1);
}

bool TgxInplaceButtonEdit::IsButtonPoint(TPoint p) {
  TRect r;
  GetButtonRect(r);
  return HasButton() && r.Contains(p);
}

bool TgxInplaceButtonEdit::IsButtonHit(int x, int y) {
  if (!Container() || !HandleAllocated()) return false;
  POINT p{x, y};
  // Maps from the container's client coordinates into this window's. When the container has no
  // handle, the point is used unmapped.
  if (Container()->HandleAllocated()) MapWindowPoints(Container()->Handle(), Handle(), &p, 1);
  return IsButtonPoint({p.x, p.y});
}

void TgxInplaceButtonEdit::AdjustEditRect() {
  if (!HasButton() || buttonOnly_ || !HandleAllocated()) {
    // In button-only mode the button spans the whole client width.
    if (buttonOnly_ && HandleAllocated()) buttonWidth_ = ClientWidth();
    TgxInplaceMaskEdit::AdjustEditRect();
    return;
  }
  WidenForButton(buttonWidth_);
  KeepTextLeftOfButton(buttonWidth_);
  // The text is read-only while the caret is hidden or the editor is read-only.
  SendMessageA(Handle(), EM_SETREADONLY, GetHideEditCursor() || ReadOnly, 0);
}

void TgxInplaceButtonEdit::PaintButton() {
  if (!HasButton() || !HandleAllocated()) return;
  TRect b;
  GetButtonRect(b);
  RECT r{b.Left, b.Top, b.Right, b.Bottom};
  TWindowDC dc(Handle());
  switch (style_) {
    case TgxEditButtonStyle::ebsDown:
      DrawFrameControl(dc, &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (pressed_ ? DFCS_PUSHED | DFCS_FLAT : 0));
      break;
    case TgxEditButtonStyle::ebsEllipsis: {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed_ ? BF_FLAT : 0));
      // Dot size is a tenth of the width rounded down, then clamped to 1..2: width 17 gives 2,
      // width 12 gives 1. The three dots sit 2s apart and shift one pixel down and right while
      // pressed.
      const int s = std::clamp(b.Width() / 8, 1, 2);
      const int p = pressed_ ? 1 : 0;
      const int x = b.Left + b.Width() / 2 - 1 + p, y = b.Top + b.Height() / 2 - 1 + p;
      for (int dx : {-2 * s, 0, 2 * s}) PatBlt(dc, x + dx, y, s, s, BLACKNESS);
      break;
    }
    case TgxEditButtonStyle::ebsGlyph: {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | (pressed_ ? BF_FLAT : 0));
      if (TBitmap* glyph = GetGlyph(); glyph && !glyph->Empty()) {
        TRect g = b;
        g.Inflate(-2, -2);
        if (pressed_) g.Offset(1, 1);
        TCanvas canvas;
        TCanvasContext attach(canvas, dc);
        glyph->Transparent = true;
        canvas.Draw(g.Left + (g.Width() - glyph->Width()) / 2, g.Top + (g.Height() - glyph->Height()) / 2, *glyph);
      }
      break;
    }
    case TgxEditButtonStyle::ebsSimple: break;
  }
}

void TgxInplaceButtonEdit::StopTracking() {
  tracking_ = false;
  if (pressed_) {
    pressed_ = false;
    PaintButton();
  }
  // Capture is released only if this window holds it.
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TgxInplaceButtonEdit::KeyDown(WORD& key, TShiftState shift) {
  if (buttonOnly_ && (key == VK_LEFT || key == VK_RIGHT)) {
    ButtonOnlyArrowKey(key == VK_LEFT);
    key = 0;
    return;
  }
  // Builds a shortcut code: the key plus 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt.
  // Ctrl+Enter is 0x4000|13 = 16397, the default click key.
  int chord = key;
  if (shift & ssShift) chord |= 0x2000;
  if (shift & ssCtrl) chord |= 0x4000;
  if (shift & ssAlt) chord |= 0x8000;
  if (HasButton() && chord == GetClickKey() && !GetReadOnly() && !ReadOnly) {
    // The key's character must not type or beep.
    SwallowPendingChar(Handle());
    key = 0;
    DoButtonClick();
    return;
  }
  TgxInplaceMaskEdit::KeyDown(key, shift);
}

void TgxInplaceButtonEdit::WndProc(TMessage& m) {
  if (HasButton()) {
    switch (m.Msg) {
      case WM_PAINT:
        // The edit paints first, so the button is drawn over it.
        TgxInplaceMaskEdit::WndProc(m);
        if (GetHideEditCursor()) {
          HideCaret(Handle());
          SendMessageA(Handle(), EM_SETSEL, static_cast<WPARAM>(-1), 0);
        }
        PaintButton();
        return;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (IsButtonPoint(p)) {
          // Capture keeps mouse moves and the release coming when the pointer leaves the window.
          SetCapture(Handle());
          tracking_ = true;
          pressed_ = true;
          PaintButton();
          return;
        }
        break;
      }
      case WM_MOUSEMOVE:
        if (tracking_) {
          const bool inside = IsButtonPoint({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
          // The press is shown only while the pointer is over the button.
          if (inside != pressed_) {
            pressed_ = inside;
            PaintButton();
          }
          return;
        }
        break;
      case WM_LBUTTONUP:
        if (tracking_) {
          // It is a click only when the button is released over it.
          const bool click = pressed_;
          StopTracking();
          if (click && !GetReadOnly() && !ReadOnly) DoButtonClick();
          return;
        }
        break;
      case WM_CANCELMODE:
        // Ends tracking without a click, then the base handles the message too.
        StopTracking();
        break;
      case WM_GETDLGCODE:
        TgxInplaceMaskEdit::WndProc(m);
        // Arrow keys then reach KeyDown, which button-only mode needs.
        m.Result |= DLGC_WANTARROWS;
        return;
      case WM_SETCURSOR:
        if (ArrowCursorOverButton(m, GetHideEditCursor())) return;
        break;
      default: break;
    }
  }
  TgxInplaceMaskEdit::WndProc(m);
}
