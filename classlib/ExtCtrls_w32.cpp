/*
 * TTimer runs a system timer on a hidden utility window made at first need. Every setter leads to
 * UpdateTimer, which stops any running timer and starts a new one only when the timer is enabled,
 * its interval is non-zero and it has a handler. TCustomPanel paints an outer bevel, a border gap,
 * an inner bevel and its caption, and AdjustClientRect keeps children out of that same edge.
 */
#include "classlib/ExtCtrls.h"

#include "classlib/UtilWindow.h"

// ---- TTimer ----

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  // Disabling first lets UpdateTimer kill the timer while window_ still exists.
  enabled_ = false;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  // Killing first means a new interval restarts the count from zero.
  if (running_ && window_) KillTimer(window_->Handle(), 1);
  running_ = false;
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  if (!window_)
    window_ = std::make_unique<TUtilWindow>([this](TMessage& m) {
      // The hidden window sends WM_TIMER to Timer and every other message to the default
      // procedure.
      if (m.Msg == WM_TIMER) Timer();
      else m.Result = DefWindowProcA(window_->Handle(), m.Msg, m.WParam, m.LParam);
    });
  // running_ stays false when SetTimer fails, so no KillTimer follows later.
  running_ = SetTimer(window_->Handle(), 1, interval_, nullptr) != 0;
}

void TTimer::Timer() {
  if (enabled_) Fire(onTimer_, this);
}

// ---- TCustomPanel ----

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
  ControlStyle |= csAcceptsControls | csOpaque;
}

void TCustomPanel::Changed() {
  Realign();
  Invalidate();
}
void TCustomPanel::SetBevelOuter(TBevelCut v) { bevelOuter_ = v; Changed(); }
void DrawBevel(TCanvas& c, TRect& r, TBevelCut cut, int width) {
  if (cut == TBevelCut::bvNone) return;
  const bool raised = cut == TBevelCut::bvRaised;
  const TColor topLeft = raised ? clBtnHighlight : clBtnShadow;
  const TColor bottomRight = raised ? clBtnShadow : clBtnHighlight;
  for (int i = 0; i < width; ++i) {
    c.Pen().SetColor(topLeft);
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Left, r.Top);
    c.LineTo(r.Right - 1, r.Top);
    c.Pen().SetColor(bottomRight);
    c.LineTo(r.Right - 1, r.Bottom - 1);
    // LineTo leaves out its end pixel, so ending at Left - 1 still draws the bottom-left corner;
    // each round shrinks r by one, so width 2 draws two nested rings.
    c.LineTo(r.Left - 1, r.Bottom - 1);
    r.Inflate(-1, -1);
  }
}

void TCustomPanel::SetBevelInner(TBevelCut v) { bevelInner_ = v; Changed(); }
// A bevel is at least one pixel wide.
void TCustomPanel::SetBevelWidth(int v) { bevelWidth_ = std::max(v, 1); Changed(); }
void TCustomPanel::SetBorderWidth(int v) { borderWidth_ = std::max(v, 0); Changed(); }

void TCustomPanel::AdjustClientRect(TRect& r) const {
  int edge = borderWidth_;
  // The edge matches Paint: border width 2, bevel width 1 and both bevels set give 4 pixels on
  // each side.
  if (bevelOuter_ != TBevelCut::bvNone) edge += bevelWidth_;
  if (bevelInner_ != TBevelCut::bvNone) edge += bevelWidth_;
  r.Inflate(-edge, -edge);
}

void TCustomPanel::Paint() {
  TCanvas& c = Canvas();
  TRect r = ClientRect();
  c.Brush().SetColor(Color());
  c.FillRect(r);
  DrawBevel(c, r, bevelOuter_, bevelWidth_);
  // The border is the gap between the outer and the inner bevel.
  r.Inflate(-borderWidth_, -borderWidth_);
  DrawBevel(c, r, bevelInner_, bevelWidth_);
  std::string text = Caption();
  if (text.empty()) return;
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().Assign(Font());
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  flags |= Alignment == TAlignment::taCenter ? DT_CENTER : Alignment == TAlignment::taRightJustify ? DT_RIGHT : DT_LEFT;
  c.DrawText(text, r, flags);
}

void TCustomPanel::WndProc(TMessage& m) {
  if (m.Msg == CM_TEXTCHANGED) Invalidate();
  TCustomControl::WndProc(m);
}

// ---- TPaintBox ----

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  ControlStyle |= csReplicatable;
}
