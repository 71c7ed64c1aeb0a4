// Quick customizing of a toolbar: the small window that opens from the mark at the end of a toolbar.
// It shows the toolbar's links that do not fit on it, over a hidden temporary bar of its own, and
// below them the "&Add or Remove Buttons" entry, whose menu lists every link of the toolbar with a
// check box that shows and flips the link's Visible, then "&Reset Toolbar" for a designed bar and the
// manager's customize entry. One such window is open at a time; it closes when it is no longer the
// bars' active window (checked every 200 ms), on Escape, on a click elsewhere and on a command.
#pragma once
#include <memory>

#include "bars/BarControls.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "classlib/WeakRef.h"

class TgxBars;
class TgxBarSubItem;

// An entry of the "&Add or Remove Buttons" menu: it stands for one link of a toolbar. It is drawn
// with a check box showing the link's Visible; a click flips that Visible and leaves the menu open.
class TgxBarQuickCustItem : public TgxBarButton {
public:
  TgxBarQuickCustItem(TComponent* owner, TgxBar& bar, TgxBarItemLink& link);
  const char* ClassName() const override { return "TgxBarQuickCustItem"; }
  bool ShowsInQuickCustomizing() const override { return false; }
  // The link it stands for while it is still a link of the bar with the same item; nil otherwise.
  TgxBarItemLink* Link() const;
  // The link's Visible (false once the link is gone).
  bool Ticked() const;
  // Flips the link's Visible (nothing once the link is gone).
  void Toggle();

private:
  TgxBar& bar_;
  TgxBarItemLink* link_;
  TgxBarItem* linkedItem_;
};

// The other entries of that menu ("&Reset Toolbar", the customize entry).
class TgxBarQuickCustExtButton : public TgxBarButton {
public:
  explicit TgxBarQuickCustExtButton(TComponent* owner) : TgxBarButton(owner) {}
  const char* ClassName() const override { return "TgxBarQuickCustExtButton"; }
  bool ShowsInQuickCustomizing() const override { return false; }
};

// The control of a quick-customizing entry: as wide as a menu entry plus the check area.
class TgxBarQuickCustItemControl : public TgxBarButtonControl {
public:
  using TgxBarButtonControl::TgxBarButtonControl;
  static constexpr int kCheckArea = 18;
  int CheckAreaWidth() const override { return kCheckArea; }
  bool CheckAreaTicked() const override;
};

class TgxBarQuickControl final : public TgxBarControl {
public:
  // Opens the quick window of a toolbar at its mark; it becomes the open quick window and the bars'
  // active window.
  static TgxBarQuickControl* Open(TgxBarControl& toolbar);
  // The open quick window, or nil.
  static TgxBarQuickControl* Current();
  ~TgxBarQuickControl() override;
  TgxBarControl* Toolbar() const;
  // The hidden temporary bar whose links the window shows.
  TgxBar* TemporaryBar() const { return tempBar_.get(); }
  // The "&Add or Remove Buttons" sub item (its menu is built each time it opens).
  TgxBarSubItem* AddRemoveItem() const { return addRemove_.Get(); }
  bool CanCustomize() const override { return false; }
  // Closing hides the window, tells the toolbar and frees the window.
  void CloseMenu() override;
  // The timer's check: closes the window when it is no longer in the bars' active chain.
  void CheckActive();
  static constexpr UINT kTimerInterval = 200;
  // Shows again what the toolbar does not show (after a button of it was shown or hidden): the
  // entries are made anew, the "&Add or Remove Buttons" entry kept (its menu stays open), and the
  // window takes the size they need next to the mark.
  void RefreshLinks();

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void CalcLayout() override;
  void DrawBackground(TCanvas& canvas) override;
  TColor EntryFace() const override;
  void ControlPressed(TgxBarItemControl* control) override;

private:
  TgxBarQuickControl(TgxBarControl& toolbar, std::unique_ptr<TgxBars> bars, std::unique_ptr<TgxBar> bar);
  // Fills the temporary bar: a copy of each link the toolbar does not show, then the sub item.
  void FillLinks(TgxBarControl& toolbar);
  // A copy of each link the toolbar does not show, from position at on.
  void AddHiddenCopies(TgxBarControl& toolbar, int at);
  // The menu of "&Add or Remove Buttons", built when it opens and emptied when it closes.
  void BuildAddRemoveMenu();
  void ClearAddRemoveMenu();
  // The client size for the links: the hidden buttons in lines, the sub item on a line of its own.
  TSize ClientSizeFor();
  void PlaceAtMark(TgxBarControl& toolbar, TSize client);
  bool Flat() const;
  void NCCalcSize(TMessage& m);
  void NCPaint();
  void NCHitTest(TMessage& m);
  void LButtonDown(TMessage& m);
  void TellToolbar();
  // The manager goes: the window's bar goes now (it cannot outlive its manager) and the window
  // forgets the manager.
  void ManagerGone();
  friend void QuickControlsManagerGoing(TgxBarManager* manager);
  std::unique_ptr<TgxBars> bars_;
  std::unique_ptr<TgxBar> tempBar_;
  TWatch<TCustomgxBarControl> toolbar_;
  TWeakRef<TgxBarSubItem> addRemove_;
  bool closed_ = false;
};

// The controls of the quick-customizing entries (called when the bar windows are installed).
void InstallQuickCustomizing();
// Called by a manager on its way out: its quick-customizing windows, open or waiting to be freed,
// let go of their bars while the manager is still whole.
void QuickControlsManagerGoing(TgxBarManager* manager);
