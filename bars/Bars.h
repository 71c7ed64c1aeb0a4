// Bars and popup menus as models: where a toolbar or the main menu bar is docked or floats, on
// which row, which links it shows and whether it is visible; the collection of a manager's bars;
// and TgxBarPopupMenu, a stand-alone drop-down menu built from links. The bar window exists only
// while the bar is visible (made through the view factory). Windowless.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bars/BarTypes.h"
#include "classlib/Component.h"
#include "classlib/Menus.h"

class TgxCustomBarManager;
class TgxBarItemLinks;
class TgxBars;
class TCustomgxBarSubItem;
class TgxBarControlView;
class TCanvas;

// Paints the side band of a menu (the band left of its entries, BarSize wide).
using TgxBarPaintSubMenuBarEvent = std::function<void(TObject* Sender, TCanvas& Canvas, const TRect& R)>;

class TgxBar : public TObject {
public:
  explicit TgxBar(TgxBars& collection);
  ~TgxBar() override;
  TgxBars& Collection() const { return collection_; }
  TgxCustomBarManager* BarManager() const;
  int Index() const;

  bool AllowClose() const { return allowClose_; }
  void SetAllowClose(bool v);
  bool AllowCustomizing = true;
  bool AllowQuickCustomizing() const { return allowQuickCustomizing_; }
  void SetAllowQuickCustomizing(bool v);
  bool AllowReset = true;
  // The frame of the bar window is recalculated on a change (a docked bar without a border has none).
  TgxBarBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TgxBarBorderStyle v);
  const std::string& Caption() const { return caption_; }
  // Refused (the caption stays) when another bar of the manager has it.
  void SetCaption(const std::string& caption);
  // A separate dock control (nil: the form's edge dock of DockingStyle). Only a dock of this bar's
  // manager is taken; any other is ignored.
  TComponent* DockControl() const { return dockControl_; }
  void SetDockControl(TComponent* control, TgxBarDockingStyle sideOfControl);
  TComponent* DockedDockControl = nullptr;
  TgxBarDockingStyle DockedDockingStyle = dsTop;
  int DockedLeft() const { return dockedLeft_; }
  void SetDockedLeft(int v) { dockedLeft_ = v < 0 ? 0 : v; }
  int DockedTop() const { return dockedTop_; }
  void SetDockedTop(int v) { dockedTop_ = v < 0 ? 0 : v; }
  TgxBarDockingStyle DockingStyle() const { return dockingStyle_; }
  void SetDockingStyle(TgxBarDockingStyle style);
  // The window was docked at this side (dsNone: floated) by the user: recorded without re-making it.
  void WindowDockingChanged(TgxBarDockingStyle style);
  // The window was docked by the user in a dock control of the program's (at that dock's side).
  void WindowDockedIn(TComponent* dockControl, TgxBarDockingStyle style);
  int FloatLeft = 0, FloatTop = 0, FloatClientWidth = 0, FloatClientHeight = 0;
  // Left out of the toolbars popup and the customizing dialog's list of toolbars.
  bool Hidden() const { return hidden_; }
  void SetHidden(bool v);
  bool IsMainMenu() const { return isMainMenu_; }
  void SetIsMainMenu(bool v);
  TgxBarItemLinks& ItemLinks() { return *itemLinks_; }
  bool MultiLine() const { return multiLine_; }
  // Cannot be cleared while the bar is the main menu bar.
  void SetMultiLine(bool v);
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  TgxBarDockingStyles NotDocking = 0;
  bool OneOnRow = false;
  // Captions of a vertical bar turned downwards; the window re-measures its entries on a change.
  bool RotateWhenVertical() const { return rotateWhenVertical_; }
  void SetRotateWhenVertical(bool v);
  int Row() const { return row_; }
  void SetRow(int v) { row_ = v < 0 ? 0 : v; }
  // The mark of the quick-customizing menu; the entries are laid out again on a change.
  bool ShowMark() const { return showMark_; }
  void SetShowMark(bool v);
  // The size grip of a bar docked at the bottom without a border; the frame is recalculated.
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool v);
  bool UseOwnFont = false;
  bool UseRecentItems() const;
  void SetUseRecentItems(bool v);
  // A docked bar takes the rest of its row; the dock lays its bars out again on a change.
  bool UseRestSpace() const { return useRestSpace_; }
  void SetUseRestSpace(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool WholeRow() const { return wholeRow_; }
  void SetWholeRow(bool v);

  // Set when the manager hid the bar because none of its links showed.
  bool AutoHidden = false;
  // Values given while the form is read; applied when loading ends.
  bool LoadedVisible = false;
  bool HasLoadedVisible = false;
  // The dock controls named in a stored form; found when loading ends.
  std::string LoadedDockControl, LoadedDockedDockControl;
  // The window while the bar is visible.
  TgxBarControlView* Control() const;
  // Offers the shortcut to the links; true when an item took it.
  bool FindShortCut(TShortCut shortCut);
  // Asks "Are you sure you want to reset the changes made to the '%s' toolbar?"; on OK the bar
  // takes its designed state back (the manager's design copy).
  void Reset();
  void Assign(const TgxBar& source);
  // Sub-items whose DetachingBar is this bar.
  std::vector<TCustomgxBarSubItem*> DetachingItems;

private:
  void Relayout();
  TgxBars& collection_;
  std::unique_ptr<TgxBarItemLinks> itemLinks_;
  std::string caption_, name_;
  TComponent* dockControl_ = nullptr;
  TgxBarDockingStyle dockingStyle_ = dsNone;
  int dockedLeft_ = 0, dockedTop_ = 0, row_ = 0;
  bool allowClose_ = true, allowQuickCustomizing_ = true, isMainMenu_ = false, multiLine_ = false;
  bool visible_ = false, wholeRow_ = false, dockGuard_ = false;
  TgxBarBorderStyle borderStyle_ = TgxBarBorderStyle::bbsSingle;
  bool hidden_ = false, rotateWhenVertical_ = true, showMark_ = true, sizeGrip_ = true, useRestSpace_ = false;
  void FrameChanged();
};

class TgxBars {
public:
  explicit TgxBars(TgxCustomBarManager& manager);
  ~TgxBars();
  TgxCustomBarManager& BarManager() const { return manager_; }
  int Count() const { return static_cast<int>(bars_.size()); }
  TgxBar* Items(int index) const;
  TgxBar* GetItem(int index) const { return Items(index); }
  TgxBar* Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TgxBar* bar) const;
  // How close to a dock area a dragged bar must come to dock there.
  int DockingZoneSize = 23;
  bool Updating = false;

private:
  TgxCustomBarManager& manager_;
  std::vector<std::unique_ptr<TgxBar>> bars_;
};

class TgxBarPopupMenu : public TPopupMenuBase {
public:
  // Raises "There are no TgxBarManagers available" when no manager exists.
  explicit TgxBarPopupMenu(TComponent* owner);
  ~TgxBarPopupMenu() override;
  TgxCustomBarManager* BarManager() const { return manager_; }
  void SetBarManager(TgxCustomBarManager* manager);
  int BarSize() const { return barSize_; }
  void SetBarSize(int v) { barSize_ = v < 0 ? 0 : v; }
  TgxBarItemLinks& ItemLinks() { return *itemLinks_; }
  bool UseOwnFont = false;
  bool UseRecentItems() const;
  void SetUseRecentItems(bool v);
  TNotifyEvent OnCloseUp, OnPopup;
  TgxBarPaintSubMenuBarEvent OnPaintBar;

  // Shows the menu at a screen point and, unless a button opened it, runs until it closes.
  void Popup(int x, int y) override;
  void PopupWithArea(int x, int y, bool flag, int avoidHeight, int avoidWidth);
  // Set while the menu runs its loop; cleared when it closes.
  bool Running = false;
  bool OpenedByButton = false;
  int AvoidWidth = 0, AvoidHeight = 0;
  bool PopupFlag = true;
  // Installed by the windowed layer: shows the menu window of this popup at the point.
  static std::function<void(TgxBarPopupMenu& menu, int x, int y)> ShowPopup;

  // Stored forms: a popup menu is a child of its manager, stored with its links, which find their
  // items once the form is read.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;
  void PublishProperties(TFiler& Filer) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;

private:
  TgxCustomBarManager* manager_ = nullptr;
  std::unique_ptr<TgxBarItemLinks> itemLinks_;
  int barSize_ = 0;
};
