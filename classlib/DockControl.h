// Docking a control into a site and floating it in a small tool window of its own: the least that
// dockable panes need. A site is any windowed control that also derives from TDockSiteIntf; a dock
// drag asks the site under the mouse whether it takes the control.
#pragma once
#include "classlib/Forms.h"

// What a control that accepts docked controls answers.
class TDockSiteIntf {
public:
  TDockSiteIntf();
  virtual ~TDockSiteIntf();
  TDockSiteIntf(const TDockSiteIntf&) = delete;
  TDockSiteIntf& operator=(const TDockSiteIntf&) = delete;
  // True when the control may dock here.
  virtual bool CanDockClient(TControl& client) = 0;
  // The screen rectangle shown while a drag would drop here.
  virtual TRect DockFrameRect() = 0;
  // Puts the client into the site (the default: make it a child).
  virtual void DockClient(TControl& client);
};

using TDockRequestEvent = std::function<void(TDockSiteIntf& Site)>;

// The tool window a floating control lies in. Closing it hides the control; the window goes when
// the control docks again or is freed.
class TFloatDockForm : public TForm {
public:
  explicit TFloatDockForm(TControl& client);
  ~TFloatDockForm() override;
  TControl* Client() const { return client_; }
  // The window was moved by its caption and let go over a dock site that takes the client.
  TDockRequestEvent OnDockRequest;
  // While the window is dragged by its caption (with OnDockRequest set), the window stays and a
  // frame shows where it would go: the site's drop frame over a site that takes the client, else
  // the window's moved rectangle. Empty when no drag runs.
  const TRect& DragFrame() const { return dragFrame_; }

protected:
  void DoClose(TCloseAction& action) override;
  void WndProc(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  // Follows the mouse from a press on the caption until the release (dock or move) or Esc.
  void CaptionDrag(TPoint start);
  TControl* client_;
  TRect dragFrame_;
};

// The floating window of a control, or nullptr while it is docked.
TFloatDockForm* FloatHost(const TControl& control);
// Takes the control out of its parent into a new floating window whose client area is screenRect,
// shown at once when the control is visible. Returns the window.
TFloatDockForm* ManualFloat(TControl& control, const TRect& screenRect);
// Docks the control into the site; the floating window it leaves is freed once its messages are done.
void ManualDock(TControl& control, TDockSiteIntf& site);
// The showing dock site whose drop frame holds a screen point and that takes the client (a collapsed
// site is found by its opened frame), or nullptr.
TDockSiteIntf* FindDockSite(TPoint screenPoint, TControl& client);

// A rectangle frame drawn by inverting the screen's pixels with a checker pattern: drawing it twice
// at the same place removes it. Used for drag lines and drop frames.
void DrawXorFrame(const TRect& screenRect, int width);
