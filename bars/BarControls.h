// The windows of the bars: dock areas along the form's edges (TgxDockControl), the window base of
// toolbars and menus (TCustomgxBarControl), the toolbar window (TgxBarControl) and the drop-down
// menu window (TgxBarSubMenuControl). Each shows one link list and keeps one item control per
// shown link; it lays them out, paints them and feeds them the mouse and the keys.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "bars/BarDockLayout.h"
#include "bars/BarViews.h"
#include "classlib/Controls.h"

class TgxBar;
class TgxBarManager;
class TgxBarPopupMenu;
class TCustomgxBarSubItem;
class TgxBarItemLinks;
class TgxBarItemLink;
class TgxBarItemControl;
class TgxBarSubItemControl;
class TgxBarControl;
class TgxBarQuickControl;

// A strip along an edge of the form in which toolbars lie in rows.
class TgxDockControl : public TCustomControl {
public:
  TgxDockControl(TgxBarManager* manager, TgxBarDockingStyle style, TComponent* owner = nullptr);
  ~TgxDockControl() override;
  // Bars may dock here.
  bool AllowDocking = true;
  // A dock put on the form by the program (TgxBarDockControl), not one of the four edge docks.
  virtual bool Placeable() const { return false; }
  // The manager goes before the dock: a placeable dock keeps its bars' places but has no manager
  // (the edge docks go with the manager).
  virtual void ManagerGone() {}
  // The colour the dock paints with: the system's button face while the manager's AutoDockColor
  // is on, else the manager's DockColor.
  virtual TColor DockColor() const;
  // A 1-pixel sunken frame round the dock (the manager's SunkenBorder).
  virtual bool HasSunkenBorder() const;
  // The manager's dock settings changed: the frame, the size and the colour are made anew.
  void DockSettingsChanged();
  // The bar controls in it, row by row.
  std::vector<TgxBarControl*> BarControls() const;
  TgxBarManager* BarManager() const { return manager_; }
  TgxBarDockingStyle DockingStyle() const { return style_; }
  bool Horizontal() const { return style_ == dsTop || style_ == dsBottom; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int RowOf(const TgxBarControl* bar) const;
  // How many bars lie in the row.
  int BarsInRow(int row) const;
  // Puts a toolbar into a row: the given row (a new one inserted there when newRow), or by point.
  void DockBar(TgxBarControl* bar, int row, bool newRow, int along);
  void DockBarAtPoint(TgxBarControl* bar, TPoint screenPoint);
  // The row from the pointer, the place along it from the window's new top-left corner.
  void DockBarAtPoint(TgxBarControl* bar, TPoint rowPoint, TPoint origin);
  void RemoveBar(TgxBarControl* bar);
  // Places every bar of every row and sizes the dock to its rows.
  void RealignBars();
  // The docking zone: the dock's screen rectangle widened by the zone size.
  TRect DockingZone() const;
  bool Realigning() const { return realigning_; }

protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WndProc(TMessage& message) override;
  void SetDockStyle(TgxBarDockingStyle style) { style_ = style; }
  void SetManager(TgxBarManager* manager) { manager_ = manager; }
  // The dock's depth across its rows, for the bars' total depth (0 without bars).
  virtual int DepthFor(int rowsDepth) const;
  // The sunken frame in the non-client area.
  void NCCalcSize(TMessage& m);
  void NCPaint();

private:
  struct Column {
    TgxBarControl* Bar;
    int Along;  // recorded coordinate along the row
  };
  std::vector<std::vector<Column>> rows_;
  TgxBarManager* manager_;
  TgxBarDockingStyle style_;
  bool realigning_ = false;
};

class TCustomgxBarControl : public TCustomControl, public TgxBarControlView {
public:
  TCustomgxBarControl(TgxBarManager* manager, TgxBarItemLinks* links);
  ~TCustomgxBarControl() override;

  // ---- View interface ----
  TCustomgxBarControl* BarWindow() override { return this; }
  TgxBarItemLinks* ViewLinks() const override { return links_; }
  TgxCustomBarManager* ViewManager() const override;
  void Relayout() override;
  void PostRelayout() override;
  void RepaintControl(TgxBarItemControl* control) override;
  bool ViewDestroying() const override { return destroying_; }
  bool ViewShowing() const override;
  TgxBarItemControl* SelectedControl() const override { return selected_; }
  void SetSelectedControl(TgxBarItemControl* control) override;
  void ControlDestroyed(TgxBarItemControl* control) override;
  void CloseChain() override;
  TgxBarControlView* ParentView() const override;
  bool AcceptsClick(TgxBarItemControl* control) const override;

  TgxBarManager* Manager() const { return manager_; }
  // The bars are worked on (the customizing dialog is open or the manager is in design mode); the
  // run-time popups (toolbars, customizing, quick customizing) always answer no, so that their
  // entries act as plain commands.
  bool IsCustomizing() const;
  // May this window's links be customized: in design mode always; a toolbar when its bar allows
  // it, a menu of a sub-menu item that allows it, and every popup menu.
  virtual bool CanCustomize() const;
  // While customizing, the entry of this link wears the customizing frame: the dragged link while
  // one is dragged, otherwise the entry selected both here and in the manager.
  bool FramesLink(const TgxBarItemLink* link) const;
  TCustomgxBarControl* ParentBarControl() const { return parentBar_.Get(); }
  void SetParentBarControl(TCustomgxBarControl* parent) { parentBar_.Reset(parent); }
  // Menu mode: this window has the keyboard.
  bool IsActive() const { return active_; }
  void SetActive(bool active);
  // Closes this window (a menu) and its parents up to the root; a toolbar leaves menu mode.
  void CloseWithParents();
  virtual void CloseMenu() { SetActive(false); }
  int ItemHeight() const { return itemHeight_; }
  int TextIndent() const { return textIndent_; }
  // The control whose entry holds the client point, or none.
  TgxBarItemControl* ControlAt(TPoint p) const;
  void SelectByKey(TgxBarItemControl* control);
  // Ends a menu chain: every window from the active one up to the root.
  static void CloseActiveChain();
  // Moves the keyboard selection; a menu opens sub-menus with Right, closes with Left. True when used.
  virtual bool HandleKey(WORD key);

protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;
  virtual void CalcLayout() = 0;
  virtual void DrawBackground(TCanvas& canvas);
  // What the entries (and the separators between them) are drawn on, as the window's background.
  virtual TColor EntryFace() const { return clBtnFace; }
  void CalcFontMetrics();
  void WMMouseMove(TMessage& m);
  void WMLButtonDown(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMMouseLeave(TMessage& m);
  virtual void ControlPressed(TgxBarItemControl* control);
  // True while mouse moves are to count as no move (no entry becomes hot).
  virtual bool IgnoresMouseMoves() const { return false; }
  // After the selection moved (the menu restarts its expand timer).
  virtual void SelectionChanged() {}
  // The mouse moved the selection of a menu from one entry to another: the sub-menu delays.
  void SubMenuSelectionMoved(TgxBarSubItemControl* oldSub, TgxBarItemControl* c);
  void StartSubMenuTimer(UINT_PTR id);
  void StopSubMenuTimer();
  void CloseLeftSubMenu();
  void SubMenuCloseTimer();
  // The sub-item whose menu closes when the close timer fires (the mouse left it).
  TgxBarSubItemControl* closingSub_ = nullptr;
  TgxBarManager* manager_;
  TgxBarItemLinks* links_;
  TgxBarItemControl* selected_ = nullptr;
  TgxBarItemControl* pressed_ = nullptr;
  // The window this menu opened from, and the one active before this one: both tell this window when
  // they go.
  TWatch<TCustomgxBarControl> parentBar_;
  TWatch<TCustomgxBarControl> previousActive_;
  bool active_ = false, destroying_ = false, pressedInside_ = false, relayoutPosted_ = false;
  int itemHeight_ = 19, textIndent_ = 4;
  TPoint lastMouse_{-1, -1};
  friend void ReleaseBarControl(TCustomgxBarControl* control);
};

// The bar control behind a view, or nullptr for another kind of view.
inline TCustomgxBarControl* AsBarControl(TgxBarControlView* v) { return v ? v->BarWindow() : nullptr; }

// Frees a bar window once the messages now waiting are handled (never inside its own handlers);
// until then it is hidden, detached from its links and no longer counted as alive.
void ReleaseBarControl(TCustomgxBarControl* control);
// A message loop of the bars (a popup menu's, a tear-off drag) runs: released bar windows are freed
// only when the outermost loop ends, since the window whose handler runs the loop may be among them.
void BeginBarModalLoop();
void EndBarModalLoop();

// The frame of a toolbar window and what only the frame decides: a docked bar's border, grip edge
// and size grip, or a floating bar's own caption, close button and sizing edges. The window hands
// each frame message to the frame of its state (docked while it has a dock, else floating).
class TgxBarFrame {
public:
  explicit TgxBarFrame(TgxBarControl& bar) : bar_(bar) {}
  virtual ~TgxBarFrame() = default;
  TgxBarFrame(const TgxBarFrame&) = delete;
  TgxBarFrame& operator=(const TgxBarFrame&) = delete;
  virtual void NCCalcSize(TMessage& m) = 0;
  virtual void NCPaint(TMessage& m) = 0;
  // True when the frame answered the message itself.
  virtual bool NCActivate(TMessage& m) = 0;
  virtual void TextChanged() = 0;
  virtual void NCHitTest(TMessage& m) = 0;
  virtual void PosChanging(TMessage& m) = 0;
  virtual void PosChanged() = 0;
  virtual bool Sizing(TMessage& m) = 0;
  virtual void Sized(TMessage& m) = 0;
  virtual void MouseMoved(TPoint p) = 0;
  // A press on the client area that no entry, end button or mark took (the grip, the caption);
  // true when the frame took it.
  virtual bool Pressed(TPoint p, bool doubleClick) = 0;
  // A press on the non-client area; true when the frame took it.
  virtual bool NCPressed(TMessage& m) = 0;
  // The mark's look changed: the frame shows it where the mark lies.
  virtual void MarkChanged() = 0;
  // Where the mark's menu opens, on the screen.
  virtual TPoint MarkMenuPoint() const = 0;
  // What the frame adds to the entries' length and depth (borders and grip).
  virtual int BorderAlong() const = 0;
  virtual int BorderAcross() const = 0;

protected:
  TgxBarControl& bar_;
};

// A docked bar: a raised border with the grip along its start, or, borderless in the bottom dock,
// a 2-pixel strip above and the size grip right of the client area, which sizes the form.
class TgxDockedBarFrame final : public TgxBarFrame {
public:
  using TgxBarFrame::TgxBarFrame;
  void NCCalcSize(TMessage& m) override;
  void NCPaint(TMessage& m) override;
  bool NCActivate(TMessage&) override { return false; }
  void TextChanged() override {}
  void NCHitTest(TMessage& m) override;
  void PosChanging(TMessage&) override {}
  void PosChanged() override {}
  bool Sizing(TMessage&) override { return false; }
  void Sized(TMessage&) override {}
  void MouseMoved(TPoint p) override;
  bool Pressed(TPoint p, bool doubleClick) override;
  bool NCPressed(TMessage& m) override;
  void MarkChanged() override;
  TPoint MarkMenuPoint() const override;
  int BorderAlong() const override;
  int BorderAcross() const override;
  // A borderless bar in the bottom dock keeps the strip above it and shows the grip with SizeGrip.
  bool InBottomDockWithoutBorder() const;
  bool ShowsSizeGrip() const;
  // In client coordinates: right of the client area, over its bottom.
  TRect SizeGripRect() const;

private:
  int GripSize() const;
  void PaintBottomStrip();
};

// A floating bar: a tool window that draws its own frame and small caption (the bar's caption, the
// mark at its left end, the close button at its right end) and is sized to fit its entries.
class TgxFloatingBarFrame final : public TgxBarFrame {
public:
  using TgxBarFrame::TgxBarFrame;
  void NCCalcSize(TMessage& m) override;
  void NCPaint(TMessage& m) override;
  bool NCActivate(TMessage& m) override;
  void TextChanged() override;
  void NCHitTest(TMessage& m) override;
  void PosChanging(TMessage& m) override;
  void PosChanged() override;
  bool Sizing(TMessage& m) override;
  void Sized(TMessage& m) override;
  void MouseMoved(TPoint p) override;
  bool Pressed(TPoint p, bool doubleClick) override;
  bool NCPressed(TMessage& m) override;
  void MarkChanged() override;
  TPoint MarkMenuPoint() const override;
  int BorderAlong() const override { return 0; }
  int BorderAcross() const override { return 0; }
  // The part under a screen point: 1 the mark, 2 the caption (and the margins round the entries),
  // 10..17 the sizing edges as hit-test codes (corners answer as edges), 20 the close button; 0 the
  // client area or outside (or the bar is docked).
  int PartAt(TPoint screenPoint) const;
  // 0 normal, 2 pressed (the mouse is down on it and over it).
  int CloseButtonState() const { return closeState_; }
  // A bar that may be closed (AllowClose, not the main menu bar) shows a close button.
  bool ShowsCloseButton() const;
  // The mark shows at the left end of the caption (ShowMark, AllowQuickCustomizing, a style other
  // than the standard one).
  bool ShowsMark() const;
  // In window coordinates: the caption band, the close button and the mark in it (empty when not
  // shown or docked), and the client area.
  TRect CaptionBandRect() const;
  TRect CloseButtonRect() const;
  TRect MarkRect() const;
  TRect ClientRectInWindow() const;
  // What the window adds to its client size (frame and caption), for the manager's style.
  static TSize BorderSize(const TgxBarManager* manager);
  // The client size for entries wrapped at a client width, or for a client height.
  TSize SizeForWidth(int clientWidth) const;
  TSize SizeForHeight(int clientHeight) const;
  // The client width the bar floats at: the width it was given, else its entries on one line.
  int NaturalClientWidth() const;

private:
  void Paint();
  void DrawMark(HDC dc);
  void SetCloseButtonState(int state);
  // Follows the mouse while it is down on the close button; true when released over it.
  bool CloseButtonLoop();
  int closeState_ = 0;
};

class TgxBarControl : public TCustomgxBarControl {
public:
  explicit TgxBarControl(TgxBar* bar);
  ~TgxBarControl() override;
  TgxBarViewKind ViewKind() const override { return TgxBarViewKind::Toolbar; }
  TgxBarControl* AsToolbar() override { return this; }
  bool IsDocked() const override { return dock_ != nullptr; }
  bool IsVertical() const override;
  bool CanCustomize() const override;
  void Relayout() override;
  void FrameChanged() override;
  void FontChanged() override;
  // Lays out the entries in the current size (the dock calls it after placing the bar).
  void LayoutEntries();
  TgxBar* Bar() const { return bar_; }
  // Takes a new font: the metrics, the entries and the window's size follow.
  void TakeFont(const TFont& font);
  // A docked bar on screen keeps its place in the bar as the dock gives it: the side and the dock,
  // the row (alone on it or not) and the position, also when the program docked it.
  void RecordDockedPlace();
  TgxDockControl* Dock() const { return dock_; }
  void SetDock(TgxDockControl* dock) { dock_ = dock; }
  bool Truncated() const { return truncated_; }
  // Sizes along the dock (borders included) and the depth for a length.
  int MinLength();
  int FullLength();
  int DepthFor(int length);
  void SetTruncated(bool t) { truncated_ = t; }
  // The mark at the end of a docked bar, in client coordinates: shown when the bar is truncated, or
  // always with ShowMark, AllowQuickCustomizing and a style other than the standard one.
  TRect MarkRect() const;
  bool PermanentMark() const;
  // A click on the mark: opens the quick-customizing window (the entries that do not fit and "&Add
  // or Remove Buttons"), or closes it when it is open.
  void ShowHiddenItems();
  // The open quick-customizing window of this toolbar, or nil.
  TgxBarQuickControl* QuickControl() const;
  // The quick-customizing window is gone (hidden): the mark is no longer pressed in. When it went on
  // a press on the mark, that same press does not open it again.
  void QuickControlGone(TgxBarQuickControl* quick);
  // The links hidden behind the mark.
  std::vector<TgxBarItemLink*> HiddenLinks() const;
  // Switches between docked (in the dock) and floating (at the screen point).
  void DockIn(TgxDockControl* dock, int row, bool newRow, int along);
  // Docks in the dock at a screen point (a floating window is made anew as the dock's child).
  void DockAtPoint(TgxDockControl* dock, TPoint rowPoint, TPoint origin);
  void Float(int left, int top);
  // The mark's look: 0 normal, 1 hot, 2 open (its menu is shown). Only the mark is repainted.
  int MarkState() const { return markState_; }
  void SetMarkState(int state);
  // The frames of the two states (the one in use follows the dock).
  const TgxDockedBarFrame& DockedFrame() const { return dockedFrame_; }
  const TgxFloatingBarFrame& FloatingFrame() const { return floatingFrame_; }
  // The frame's part under the mouse at the last hit test (a hit-test code, or the floating
  // caption's parts, see TgxFloatingBarFrame::PartAt).
  int NonClientPart() const { return ncPart_; }
  // The bar's close action: the manager's OnBarClose, then the bar hides.
  void CloseBar();
  // ---- Customizing: the side edges of the selected edit entry size its field ----
  // 0 none, 1 the left edge, 2 the right edge: the cursor lies within 7 pixels of that edge of the
  // selected edit entry (found at the last cursor check).
  int EditSizing() const { return editSizing_; }
  // ---- The end of the main menu bar: its close button (the manager's ShowCloseButton), or, on an
  // MDI frame whose active child is maximized, that child's minimize, restore and close buttons ----
  enum class TEndButtons { None, Close, MDI };
  TEndButtons EndButtons() const;
  bool ShowsEndButton() const { return EndButtons() != TEndButtons::None; }
  // One button: the small caption button less 2 wide and less 4 high.
  static TSize EndButtonSize();
  // In client coordinates, at the end of the bar (before the mark): the close button, or the area
  // of the three MDI buttons; empty when not shown.
  TRect EndButtonRect() const;
  // The MDI buttons: 0 minimize, 1 restore, 2 close (2 pixels apart from restore); empty when not
  // shown. Restore is always enabled, the others as the child's system menu has them.
  TRect MDIButtonRect(int index) const;
  bool MDIButtonEnabled(int index) const;
  // The frame's active child window when it is maximized and has a system menu, else nullptr.
  HWND MaximizedMDIChild() const;
  // 0 normal, 2 pressed (the mouse is down on it and over it).
  int EndButtonState() const { return endState_; }
  // Which MDI button the press is on (0..2), -1 for none or the close button.
  int PressedMDIButton() const { return endPressed_; }
  // The help button of the main menu bar (the manager's ShowHelpButton): one button size, just
  // before the close or MDI buttons; it shows the manager's HelpButtonGlyph ("?" without one). A
  // click runs the manager's OnHelpButtonClick, or without a handler asks for the help of its
  // HelpContext.
  bool ShowsHelpButton() const;
  TRect HelpButtonRect() const;
  // 0 normal, 2 pressed (the mouse is down on it and over it).
  int HelpButtonState() const { return helpState_; }
  // The main menu bar in menu mode from the keyboard (Alt, F10): the first entry is selected.
  // It also ends the form's mouse mode, brings the form to the front and remembers the window with
  // the focus, which gets it back when the menu mode ends.
  void ActivateFromKeyboard(TgxBarItemLink* select = nullptr);
  void CloseMenu() override;
  bool HandleKey(WORD key) override;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void CalcLayout() override;
  void ControlPressed(TgxBarItemControl* control) override;
  // A docked toolbar tracks no entry while its MDI frame's program is inactive, or while its
  // (other) form is inactive and the active window is no bar window of its manager.
  bool IgnoresMouseMoves() const override;

private:
  HWND menuModeFocus_ = nullptr;
  // One handler per message (WM_SIZE and WM_SETCURSOR under names of their own: the plain names are
  // the window base's virtual handlers, which the base's dispatch below calls).
  void WMNCCalcSize(TMessage& m);
  void WMNCPaint(TMessage& m);
  void WMNCActivate(TMessage& m);
  void WMSetText(TMessage& m);
  void WMNCHitTest(TMessage& m);
  void WMWindowPosChanging(TMessage& m);
  void WMWindowPosChanged(TMessage& m);
  void WMMouseMove(TMessage& m);
  void WMMouseLeave(TMessage& m);
  void WMSizing(TMessage& m);
  void WMBarSize(TMessage& m);
  void WMBarSetCursor(TMessage& m);
  void WMLButtonDown(TMessage& m);
  void WMLButtonUp(TMessage& m);
  void WMNCLButtonDown(TMessage& m);
  void WMRButtonDown(TMessage& m);
  void WMClose(TMessage& m);
  // A press on the grip (or a floating bar's caption): a drag, or on a double click the docking
  // toggles.
  void GripPressed(TPoint p, bool doubleClick);
  void EndButtonPressed(TPoint p);
  // Follows the mouse while it is held down on a button of the bar: `over` tells whether a screen
  // point lies on the button, `show` draws it pressed or not. True when released over it.
  bool ButtonLoop(const std::function<bool(TPoint)>& over, const std::function<void(bool)>& show);
  void SetEndButtonState(int state);
  void DrawEndButton(HDC dc);
  void HelpButtonPressed();
  void SetHelpButtonState(int state);
  void DrawHelpButton(TCanvas& canvas);
  // Follows a press on an MDI button; on release over it the child gets the button's command.
  void MDIButtonPressed(int index);
  // The end buttons' share of the bar's length and depth, the help button's included (0 when none
  // is shown).
  int EndAlong() const;
  int EndAcross() const;
  // Which edge of the selected edit entry lies under a client point (see EditSizing).
  int EditEdgeAt(TPoint p) const;
  // Follows the mouse from a press on an edit entry's edge; on release the link takes the width.
  void SizeEditLoop(TPoint start);
  void DrawDockedMark(HDC dc);
  void Paint() override;
  std::vector<TgxBarEntry> MeasureEntries(bool vertical);
  friend class TgxDockedBarFrame;
  friend class TgxFloatingBarFrame;
  friend class TgxBarQuickControl;
  TgxBarFrame& Frame() { return dock_ ? static_cast<TgxBarFrame&>(dockedFrame_) : floatingFrame_; }
  const TgxBarFrame& Frame() const {
    return dock_ ? static_cast<const TgxBarFrame&>(dockedFrame_) : floatingFrame_;
  }
  TgxDockedBarFrame dockedFrame_{*this};
  TgxFloatingBarFrame floatingFrame_{*this};
  TgxBar* bar_;
  TgxDockControl* dock_ = nullptr;
  bool truncated_ = false;
  int markState_ = 0, ncPart_ = 0, endState_ = 0, endPressed_ = -1, editSizing_ = 0, helpState_ = 0;
  // The open quick-customizing window, and a press on the mark that closed it (not to open it again).
  TWatch<TCustomgxBarControl> quick_;
  bool markPressClosedQuick_ = false;
};

// The drop-down menu window of a sub-item or popup menu: one column of entries, optionally a side
// band, a tear-off caption (a detachable sub-item), recent-items mode with its expand button, scroll
// zones when taller than the work area, and the opening animation run by a worker thread.
class TgxBarSubMenuControl : public TCustomgxBarControl {
public:
  TgxBarSubMenuControl(TgxBarManager* manager, TgxBarItemLinks* links);
  ~TgxBarSubMenuControl() override;
  TgxBarViewKind ViewKind() const override { return TgxBarViewKind::SubMenu; }
  TgxBarSubMenuControl* AsSubMenu() override { return this; }
  TgxBarItemLink* OpenedFromLink() const override { return openedFrom_; }
  bool CanCustomize() const override;
  // The sub-item control that opened the menu (none for a popup menu).
  TgxBarSubItemControl* OwnerControl = nullptr;
  // The window that owns the menu's window (none: a menu of no window).
  HWND OwnerWindow = nullptr;
  // Shows the menu at the screen point; `avoid` is the rectangle of what opened it (the menu goes
  // below it, or to its right for a menu opened from a menu), kept within the work area.
  void ShowAt(TPoint at, const TRect& avoid, bool fromMenu);
  void SetOpenedFrom(TgxBarItemLink* link) { openedFrom_ = link; }
  TNotifyEvent OnCloseUp;
  void CloseMenu() override;
  bool Closed() const { return closed_; }
  int GlyphColumnWidth() const;
  // The arrow strip at the right of a drop-down button's entry.
  int SplitArrowWidth() const { return ItemHeight() / 4 * 3 + 1; }
  bool HandleKey(WORD key) override;

  // Set once a menu was expanded; every menu shows all its entries until the menu mode ends.
  static bool FullMenusShown;
  // Recent items apply to this menu now (not in the standard style, and the list uses them).
  bool RecentItemsActive() const;
  // Links are left out (the expand button shows).
  bool HasHiddenItems() const { return hasHidden_; }
  // 0 normal, 1 hot, 2 pressed (expands).
  int ExpandButtonState() const { return expandState_; }
  void SetExpandButtonState(int state);
  TRect ExpandButtonRect() const;
  // Shows every link (the non-recent ones marked) in a window re-placed at its home position.
  void Expand();
  bool Expanding() const { return expanding_; }
  // Scrolling of a menu taller than the work area: the first shown link and the arrow zones.
  int TopIndex() const { return topIndex_; }
  bool CanScrollUp() const { return !upZone_.IsEmpty(); }
  bool CanScrollDown() const { return !downZone_.IsEmpty(); }
  const TRect& UpZone() const { return upZone_; }
  const TRect& DownZone() const { return downZone_; }
  void ScrollBy(int rows);
  // A sub-item menu with Detachable and a DetachingBar: a caption band above the entries.
  bool Detachable() const;
  int CaptionHeight() const;
  bool CaptionHot() const { return captionHot_; }
  // Drags the menu off as its floating toolbar (the mouse is down on the caption).
  void Detach();
  // The side band's width (BarSize of the popup menu or sub-item).
  int SideBarWidth() const;
  // Only the drop-downs of the bar captioned "Main Menu" draw flat, in the flat style, with a
  // 2-pixel drop shadow at the right and the bottom.
  bool FlatLook() const;
  static constexpr int kShadow = 2;
  // The link's entry is drawn on the less-used background.
  bool LessUsed(const TgxBarItemLink* link) const;
  // Animation: true while the worker runs for this menu; stopping waits for it.
  bool Animating() const;
  void StopAnimation();
  // Starts the animation worker; a start that fails (nullptr) shows the menu without animation.
  using TThreadStarter = HANDLE (*)(LPTHREAD_START_ROUTINE routine);
  static TThreadStarter StartAnimationThread;
  // How the last show was made: animated with kind 2 (unfold) or 3 (slide), or 0.
  int LastAnimationKind() const { return lastAnimationKind_; }
  // The palette holding the less-used colour while the menu shows in recent-items mode on a
  // display of 8 bits per pixel or less; none otherwise.
  HPALETTE LessUsedPalette() const { return lessUsedPalette_; }
  // Bits per pixel of the display (tests put another depth in).
  using TDepthReader = int (*)();
  static TDepthReader DisplayBitsPerPixel;
  int HomeLeft() const { return homeLeft_; }
  int HomeTop() const { return homeTop_; }
  // Measured size of the whole menu (window size, border included).
  TSize MeasureMenu();
  // The links changed while the menu is open (a command dropped in or taken out while customizing):
  // measured, placed from where it opened and laid out again.
  void UpdateBounds();

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void CalcLayout() override;
  void Paint() override;
  // Called by CloseMenu of a sub-item's menu once the window has gone, before the item's close-up.
  virtual void LinksClosing(TCustomgxBarSubItem&, TgxBarItemLinks&) {}

private:
  friend DWORD WINAPI SubMenuAnimationThread(void*);
  int LayoutEntries(bool measure, int* width);
  void Place(int left, int top);
  void ShowWindowNow();
  void StartAnimation();
  void PaintTo(TCanvas& canvas);
  void PaintNonClient();
  // The flat look's drop shadow: the window region without the shadow's two outer corners.
  void CutShadowCorners();
  void DrawScrollZone(TCanvas& canvas, const TRect& r, bool up);
  void DrawExpandButton(TCanvas& canvas);
  void MouseMoved(TPoint p, bool real);
  void ScrollTimer();
  void ExpandTimer(UINT_PTR id);
  void StartExpandTimer(UINT_PTR id, UINT ms);
  void StopExpandTimer();
  void ScrollIntoView(TgxBarItemControl* control);
  void FirePaintItem(TCanvas& canvas, TgxBarItemLink* link);
  void SelectionChanged() override;
  // Made (again) when the menu shows and before it animates; freed when it closes.
  void MakeLessUsedPalette();
  void FreeLessUsedPalette();
  HPALETTE lessUsedPalette_ = nullptr;
  TgxBarItemLink* openedFrom_ = nullptr;
  bool closed_ = false;
  int topIndex_ = 0, expandState_ = 0, expandButtonHeight_ = 12, recentCount_ = -1;
  bool hasHidden_ = false, expanding_ = false, captionHot_ = false, animate_ = true, measuring_ = false;
  UINT_PTR scrollTimer_ = 0, expandTimer_ = 0;
  TRect upZone_, downZone_;
  int homeLeft_ = 0, homeTop_ = 0, openerWidth_ = 0, openerHeight_ = 0, menuHeight_ = 0;
  int lastAnimationKind_ = 0;
  bool opensLeft_ = false, opensUp_ = false;
};

class TCustomgxBarContainerItem;

// The menu of a container item (outside customizing): the item's own links, with the links the
// item generates put at the top while the menu is open and taken away when it closes.
class TContainerItemSubMenuControl : public TgxBarSubMenuControl {
public:
  TContainerItemSubMenuControl(TgxBarManager* manager, TCustomgxBarContainerItem& item, TgxBarItemLink* ownerLink);
  // How many generated links the menu shows at its top.
  int ListedCount() const { return listed_; }

protected:
  void LinksClosing(TCustomgxBarSubItem& item, TgxBarItemLinks& links) override;

private:
  int listed_ = 0;
};

// Moving a toolbar with the mouse (the bars collection's move loop): DragBar runs the loop from the
// screen point where the grip or caption was taken; MoveBar docks, floats or moves the window for
// the pointer at a screen point. A press asks for the loop (RequestBarDrag, started from a posted
// message once the bar's own handlers are done); a release before it starts cancels it.
void DragBar(TgxBarControl* control, TPoint start);
void MoveBar(TgxBarControl* control, TPoint screenPoint);
void RequestBarDrag(TgxBarControl* control, TPoint screenPoint);
void CancelBarDragRequest(TgxBarControl* control);
bool BarDragging();
// A double click on the caption or grip: a docked bar floats, a floating one docks where it was
// docked last (at the top when it never was), in a row of its own.
void ToggleBarDocking(TgxBarControl* control);
void RequestToggleBarDocking(TgxBarControl* control);

// Installs the windows of the bars as the models' views (called by every windowed manager).
void InstallBarWindows();
