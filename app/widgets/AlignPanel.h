// TkqAlignPanel: a panel that carries one pane of the main window with a small caption bar, a close
// button, a one-entry close menu and its own splitter strip on one edge. It can be dragged out of the
// window by its caption (it then floats in a small tool window), floated at once by a double click
// on the caption, and dragged back onto a TkqAlignPanelDockSite, a panel at a window edge that stacks
// the align panels docked into it and shares its length among them.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "classlib/DockControl.h"
#include "classlib/ExtCtrls.h"

class TUtilWindow;
class TkqAlignPanelDockSite;

enum class TkqAlignPanelSplitPos { kqspLeft, kqspRight, kqspTop, kqspBottom };

// The small caption height of the system, read once.
int AlignPanelCaptionHeight();

// The XOR line of a splitter drag, kept within limits; one per drag.
class TkqSplitDrag {
public:
  // control: what the drag resizes; edge: where its strip lies.
  TkqSplitDrag(TControl& control, TkqAlignPanelSplitPos edge, int minSize);
  ~TkqSplitDrag();
  void Move(TPoint screen);
  // Ends the drag; the size change the drag asks for (0 for none).
  int Finish();
  bool Vertical() const { return edge_ == TkqAlignPanelSplitPos::kqspLeft || edge_ == TkqAlignPanelSplitPos::kqspRight; }

private:
  TRect LineRect(TPoint screen) const;
  TPoint Limit(TPoint screen) const;
  TControl& control_;
  TkqAlignPanelSplitPos edge_;
  int minSize_;
  TPoint start_, last_;
  bool drawn_ = false;
  TRect lineRect_;
};

using TStartDockEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;

class TkqAlignPanel : public TCustomPanel {
public:
  explicit TkqAlignPanel(TComponent* owner);
  ~TkqAlignPanel() override;

  bool AllowUndock() const { return allowUndock_; }
  void SetAllowUndock(bool v);
  TkqAlignPanelSplitPos SplitPosition() const { return splitPosition_; }
  void SetSplitPosition(TkqAlignPanelSplitPos v);
  bool SplitVisible() const { return splitVisible_; }
  void SetSplitVisible(bool v);
  const std::string& FormCaption() const { return formCaption_; }
  void SetFormCaption(const std::string& v);
  bool ShowCloseButton() const { return showCloseButton_; }
  void SetShowCloseButton(bool v);
  bool ShowCloseMenu = true;
  // A stored reference only: the panel does not act on it.
  TkqAlignPanelDockSite* DefaultDockSite = nullptr;
  // The size the panel floats with.
  int UnDockWidth = 200, UnDockHeight = 200;
  TNotifyEvent OnHide, OnSplitResized;
  // After the panel floated or docked somewhere else (its windows are new then).
  TNotifyEvent OnEndDock;
  // A dock drag by the caption begins (the mouse moved far enough with the button down). DragObject
  // holds the panel and the mouse position; a handler may put an object of its own there.
  TStartDockEvent OnStartDock;

  // Sets Align and puts the splitter strip on the edge that faces the rest of the window.
  void SetAlignAndSplit(TAlign align);
  bool Floating() const { return FloatHost(*this) != nullptr; }
  TkqAlignPanelDockSite* HostDockSite() const;
  bool CaptionActive() const { return captionActive_; }
  // Parts, for the window that lays out the panel and for tests.
  TPaintBox* CaptionBar() const { return caption_; }
  TPanel* SplitterStrip() const { return strip_; }
  TRect CloseButtonRect() const;
  // Floats the panel now at its client origin with UnDockWidth x UnDockHeight (a caption double click).
  void FloatNow();
  // Docks the panel into a site now (what a drop on the site does).
  void DockInto(TkqAlignPanelDockSite& site);
  // The shared close menu's one entry, as its click does.
  void CloseFromMenu();

protected:
  void Resize() override;
  void DoEnter() override;
  void DoExit() override;
  void WMKillFocus(TMessage& m) override;
  void WndProc(TMessage& message) override;
  // A dock drag begins: the floating state and the site are remembered, then OnStartDock fires.
  virtual void DoStartDock(TDragObject*& DragObject);
  // After the panel floated or docked.
  virtual void DoEndDock();

private:
  void LayoutStrip();
  void PaintCaption(TObject*);
  void CaptionMouseDown(TMouseButton button, int x, int y);
  void CaptionMouseMove(TShiftState shift, int x, int y);
  void CaptionMouseUp(TMouseButton button, int x, int y);
  void StripMouseDown(TMouseButton button, int x, int y);
  void StripMouseMove(TShiftState shift, int x, int y);
  void StripMouseUp(TMouseButton button, int x, int y);
  void SetCaptionActive(bool v);
  void Deferred(TMessage& m);
  void EraseDockFrame();
  void KeepHiddenFloatOffSecondMonitor(TFloatDockForm& host);

  TPanel* strip_ = nullptr;
  TPaintBox* caption_ = nullptr;
  std::unique_ptr<TUtilWindow> deferred_;
  std::unique_ptr<TkqSplitDrag> splitDrag_;
  bool allowUndock_ = true;
  TkqAlignPanelSplitPos splitPosition_ = TkqAlignPanelSplitPos::kqspLeft;
  bool splitVisible_ = true;
  std::string formCaption_;
  bool showCloseButton_ = true;
  bool captionActive_ = false, closePressed_ = false;
  DWORD lastCaptionClick_ = 0;
  // A dock drag by the caption: pending until the mouse moved 4 pixels, then following it.
  bool dockPending_ = false, docking_ = false;
  TPoint dockStart_, grab_;
  TRect dockFrame_;
  bool dockFrameDrawn_ = false;
  TDockSiteIntf* dropSite_ = nullptr;
  TRect dropRect_;
  // Where the panel was when the last dock drag began: an end that changes neither is no dock.
  bool dragFromFloating_ = false, dragStarted_ = false;
  TkqAlignPanelDockSite* dragFromSite_ = nullptr;
  TDragObject dockDrag_;
  // The floating window's place while the pane is hidden off a second monitor; empty otherwise.
  TRect savedFloatBounds_;
  bool partsBuilt_ = false;
};

using TkqDockPanelEvent = std::function<void(TObject* Sender, TkqAlignPanelDockSite* Site, TkqAlignPanel* Panel)>;

class TkqAlignPanelDockSite : public TCustomPanel, public TDockSiteIntf {
public:
  explicit TkqAlignPanelDockSite(TComponent* owner);
  ~TkqAlignPanelDockSite() override;

  TkqDockPanelEvent OnAddPanel, OnRemovePanel;
  // Lays the docked panels out again.
  void ReLayout();
  // Collapsed: no docked panel is visible, the site has no size.
  bool Collapsed() const { return collapsed_; }
  TPanel* Splitter() const { return splitter_; }
  int DockedCount() const;

  bool CanDockClient(TControl& client) override;
  TRect DockFrameRect() override;
  // A new length of the site gives each docked panel the same share (in whole percents) of it.
  void SetBounds(int left, int top, int width, int height) override;
  void DockClient(TControl& client) override;

protected:
  void WndProc(TMessage& message) override;
  void Resize() override;
  void CreateWnd() override;

private:
  void LayoutSplitter();
  void SplitterMouseDown(TMouseButton button, int x, int y);
  void SplitterMouseMove(TShiftState shift, int x, int y);
  void SplitterMouseUp(TMouseButton button, int x, int y);
  TPanel* splitter_ = nullptr;
  std::unique_ptr<TkqSplitDrag> splitDrag_;
  int savedWidth_ = 0, savedHeight_ = 0;
  bool collapsed_ = false;
  int updating_ = 0;
};
