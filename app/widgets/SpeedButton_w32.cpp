/*
 * A flat tool button drawn without a window of its own. Its look comes from three flags: down_ is
 * the toggle state, hot_ is set while the pointer is over the button, and pressed_ is set while
 * the left button is held on it. Mouse and enter/leave messages set the flags and invalidate the
 * button, and Paint combines them into a fill colour, an edge and a 1-pixel image shift.
 */
#include "app/widgets/SpeedButton.h"

#include "classlib/ImgList.h"

TkqSpeedButton::TkqSpeedButton(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 23, 22);
  // Mouse capture lets MouseUp clear pressed_ even when the button is released outside. Click
  // events make the base class call Click.
  ControlStyle = (ControlStyle | csCaptureMouse | csClickEvents) & ~csSetCaption & ~csDoubleClicks;
}

void TkqSpeedButton::SetDown(bool v) {
  if (down_ == v) return;
  down_ = v;
  Invalidate();
}

void TkqSpeedButton::Click() {
  // The toggle happens before the base Click, so handlers see the new Down.
  if (AllowAllUp) SetDown(!down_);
  TGraphicControl::Click();
}

void TkqSpeedButton::WndProc(TMessage& message) {
  switch (message.Msg) {
    case CM_MOUSEENTER:
      hot_ = true;
      Invalidate();
      break;
    case CM_MOUSELEAVE:
      hot_ = false;
      Invalidate();
      break;
    default:
      break;
  }
  TGraphicControl::WndProc(message);
}

void TkqSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && Enabled()) {
    pressed_ = true;
    Invalidate();
  }
  TGraphicControl::MouseDown(button, shift, x, y);
}

void TkqSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (pressed_) {
    pressed_ = false;
    Invalidate();
  }
  TGraphicControl::MouseUp(button, shift, x, y);
}

void TkqSpeedButton::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  bool sunken = down_ || pressed_;
  // A button that is down but neither pressed nor hovered gets a lighter fill than the button
  // face, which sets it apart from a button that is up.
  c.Brush().SetColor(down_ && !pressed_ && !hot_ ? static_cast<TColor>(0xF0F0F0) : clBtnFace);
  c.FillRect(r);
  if (sunken || hot_ || !Flat) {
    RECT rr = {r.Left, r.Top, r.Right, r.Bottom};
    DrawEdge(c.Handle(), &rr, sunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  if (Images && ImageIndex >= 0 && ImageIndex < Images->Count()) {
    // The image is centred and moved 1 pixel right and down while sunken, so it looks pushed in.
    int x = (r.Width() - Images->Width()) / 2 + (sunken ? 1 : 0);
    int y = (r.Height() - Images->Height()) / 2 + (sunken ? 1 : 0);
    Images->Draw(c, x, y, ImageIndex, Enabled());
  }
}
