// Timers, panels and paint boxes.
#pragma once
#include <memory>

#include "classlib/Controls.h"
#include "classlib/StdCtrls.h"

class TUtilWindow;

// A window timer of the user-interface thread: OnTimer fires every Interval milliseconds while the
// timer is enabled and has a handler.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  void SetOnTimer(TNotifyEvent handler);
  const TNotifyEvent& OnTimer() const { return onTimer_; }

protected:
  virtual void Timer();

private:
  void UpdateTimer();
  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent onTimer_;
  std::unique_ptr<TUtilWindow> window_;
  bool running_ = false;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// Draws a raised or lowered bevel `width` pixels wide just inside r, which shrinks by it (a bvNone
// bevel draws nothing and leaves r as it is).
void DrawBevel(TCanvas& c, TRect& r, TBevelCut cut, int width);

// A container with a bevelled edge and a centred caption.
class TCustomPanel : public TCustomControl {
public:
  explicit TCustomPanel(TComponent* owner);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut v);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TAlignment Alignment = TAlignment::taCenter;

protected:
  void Paint() override;
  void AdjustClientRect(TRect& rect) const override;
  void WndProc(TMessage& message) override;

private:
  void Changed();
  TBevelCut bevelOuter_ = TBevelCut::bvRaised, bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
};

class TPanel : public TCustomPanel {
public:
  explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// A graphic control that its OnPaint handler draws.
class TPaintBox : public TGraphicControl {
public:
  explicit TPaintBox(TComponent* owner);
};
