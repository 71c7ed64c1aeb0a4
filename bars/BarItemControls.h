// Item controls: the on-screen presence of one shown link inside one bar window. A control is a plain
// object that its window lays out, paints and feeds with input; it reads everything it shows through
// its link. This is the windowless part (state, notifications, the click path); the windows draw
// and measure controls (BarPaint.h).
#pragma once
#include <string>

#include "bars/BarTypes.h"
#include "classlib/Dependants.h"
#include "classlib/Object.h"
#include "classlib/Types.h"

class TgxBarItemLink;
class TgxBarItem;
class TgxBarControlView;

// Whether the control still exists (a command may free the control it was clicked through).
class TgxBarItemControl;
class TgxBarSubItemControl;
class TgxBarButtonControl;
class TgxBarWinControl;
class TgxBarEditControl;
class TCustomgxBarComboControl;
class TgxBarComboControl;

class TgxBarItemControl : public TObject {
public:
  explicit TgxBarItemControl(TgxBarItemLink* link);
  // The link and the window forget the control.
  ~TgxBarItemControl() override;

  TgxBarItemLink* ItemLink() const { return link_; }
  TgxBarItem* Item() const;
  TgxBarControlView* Parent() const { return parent_; }
  // What holds a pointer to the control across a call that may free it (see TWatch).
  TDependants& Dependants() { return dependants_; }
  // The control as the control of a sub-item (it opens a menu), or nil.
  virtual TgxBarSubItemControl* AsSubItemControl() { return nullptr; }
  // The control as a button's, or as a value field's: any, an edit field's, a combo field's, a
  // string-list combo's.
  virtual TgxBarButtonControl* AsButtonControl() { return nullptr; }
  virtual TgxBarWinControl* AsWinControl() { return nullptr; }
  virtual TgxBarEditControl* AsEditControl() { return nullptr; }
  virtual TCustomgxBarComboControl* AsComboControl() { return nullptr; }
  virtual TgxBarComboControl* AsListComboControl() { return nullptr; }
  bool Active() const { return active_; }
  // Drawn pressed while its command runs.
  bool DrawnPressed() const { return drawnPressed_; }

  // Notifications from the item and the link.
  virtual void Relayout();
  virtual void CaptionChanged() { Relayout(); }
  virtual void EnabledChanged();
  virtual void GlyphChanged() { Repaint(); }
  virtual void PressedChanged();
  virtual void ShortCutChanged();
  virtual void VisibleChanged() { Relayout(); }
  virtual void PaintStyleChanged() { Relayout(); }
  virtual void ButtonStyleChanged() { Relayout(); }
  virtual void DownChanged() { Repaint(); }
  virtual void DropDownEnabledChanged() { Repaint(); }
  virtual void WidthChanged() {}
  virtual void UpdateControl() { Repaint(); }

  virtual bool WantsClick() const { return true; }
  bool IsOwnManagerItem() const;
  virtual bool IsSelectable() const;
  virtual bool ClosesMenus() const { return true; }
  // By mouse or key: when enabled, the pre-click hook, then (if the window still takes it) the
  // common command path.
  void Click(bool byMouse);
  virtual void ControlActivate(bool byMouse);
  virtual void ControlInactivate(bool byMouse);
  virtual void KeyDown(unsigned short key) { (void)key; }
  virtual bool WantsKey(unsigned short key) const { (void)key; return false; }
  // A sub-item control answers true: it opens a menu.
  virtual bool HasSubMenu() const { return false; }
  // Value fields: the live text while the field is edited (false when it is not), and a combo
  // field's current list index while typing.
  virtual bool LiveText(std::string& text) const { (void)text; return false; }
  virtual int CurIndex() const { return -1; }
  virtual void SetCurIndex(int index) { (void)index; }

  // What the control shows, read through the link and the item.
  std::string Caption() const;
  bool Enabled() const;
  int ImageIndex() const;
  std::string Hint() const;
  unsigned short ShortCut() const;
  virtual bool CanShowHint() const;
  // A menu entry with a check box in front of it (the quick-customizing entries): the width of the
  // box's area, 0 for none, and whether the box is ticked.
  virtual int CheckAreaWidth() const { return 0; }
  virtual bool CheckAreaTicked() const { return false; }

  void Repaint();

protected:
  virtual void PreClick(bool byMouse) { (void)byMouse; }
  virtual void ControlClick(bool byMouse);
  TDependants dependants_;
  TgxBarItemLink* link_;
  TgxBarControlView* parent_;
  bool active_ = false;
  bool drawnPressed_ = false;
};

class TgxBarButtonControl : public TgxBarItemControl {
public:
  TgxBarButtonControl* AsButtonControl() override { return this; }
  using TgxBarItemControl::TgxBarItemControl;
  bool ClosesMenus() const override;
  bool WantsKey(unsigned short key) const override;
  void KeyDown(unsigned short key) override;
  void ControlInactivate(bool byMouse) override;
  void GlyphChanged() override;
  // The drop-down strip of a bsDropDown button.
  bool DropDownPressed = false;
  // Opens the drop-down menu at this screen point when the strip may be pressed.
  void PressDropDown(int screenX, int screenY);
  // Plays the menu-command sound when a button in a drop-down menu is clicked (installed by the
  // windowed layer; none in the native build).
  static void (*MenuCommandSound)();

protected:
  void ControlClick(bool byMouse) override;
};

class TgxBarSubItemControl : public TgxBarItemControl {
public:
  using TgxBarItemControl::TgxBarItemControl;
  TgxBarSubItemControl* AsSubItemControl() override { return this; }
  ~TgxBarSubItemControl() override;
  bool WantsClick() const override { return false; }
  bool ClosesMenus() const override { return false; }
  bool HasSubMenu() const override { return true; }
  bool WantsKey(unsigned short key) const override;
  void KeyDown(unsigned short key) override;
  void ControlActivate(bool byMouse) override;
  void ControlInactivate(bool byMouse) override;
  // The sub-menu window while it is open.
  TgxBarControlView* SubMenu = nullptr;
  bool OpenedByKey = false;
  // Opening and closing the sub-menu (the windowed layer installs them).
  static void (*OpenSubMenu)(TgxBarSubItemControl& control, bool byMouse);
  static void (*CloseSubMenu)(TgxBarSubItemControl& control);
  void Open(bool byMouse);
  void Close();

protected:
  void ControlClick(bool byMouse) override;
};

class TgxBarContainerItemControl : public TgxBarSubItemControl {
public:
  using TgxBarSubItemControl::TgxBarSubItemControl;
};

inline TgxBarSubItemControl* SubItemControlOf(TgxBarItemControl* control) {
  return control ? control->AsSubItemControl() : nullptr;
}
inline TgxBarButtonControl* ButtonControlOf(TgxBarItemControl* c) { return c ? c->AsButtonControl() : nullptr; }
inline TgxBarWinControl* WinControlOf(TgxBarItemControl* c) { return c ? c->AsWinControl() : nullptr; }
inline TgxBarEditControl* EditControlOf(TgxBarItemControl* c) { return c ? c->AsEditControl() : nullptr; }
inline TCustomgxBarComboControl* ComboControlOf(TgxBarItemControl* c) { return c ? c->AsComboControl() : nullptr; }
inline TgxBarComboControl* ListComboControlOf(TgxBarItemControl* c) { return c ? c->AsListComboControl() : nullptr; }
