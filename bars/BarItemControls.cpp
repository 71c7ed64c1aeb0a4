/*
 * Implements the windowless behaviour of item controls. Each control reads what it shows through
 * its link and reports layout and paint needs to its parent window view. Item notifications funnel
 * into Relayout or Repaint, and both are skipped while that window is being destroyed. A click
 * runs Click, then PreClick, then ControlClick, with TWatch guards, because a hook, the closing of
 * the menus or the command itself may free the control or its window. Buttons add checked toggling
 * and a drop-down part; sub-item controls open and close a sub-menu through static hooks that stay
 * null until assigned.
 */
#include "bars/BarItemControls.h"

#include <algorithm>
#include <vector>

#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/BarViews.h"

// Both hooks start null: Open then does nothing, and Close only forgets SubMenu.
void (*TgxBarSubItemControl::OpenSubMenu)(TgxBarSubItemControl& control, bool byMouse) = nullptr;
void (*TgxBarSubItemControl::CloseSubMenu)(TgxBarSubItemControl& control) = nullptr;

// parent_ is the bar control of the link's collection, fixed at construction; a null link leaves
// both pointers null.
TgxBarItemControl::TgxBarItemControl(TgxBarItemLink* link)
    : link_(link), parent_(link ? link->Collection().BarControl() : nullptr) {}

// Watchers are told first, so a TWatch held by a click still running on the stack sees the control
// as gone; then the window, the manager's selection and the link drop their pointers to it.
TgxBarItemControl::~TgxBarItemControl() {
  dependants_.TellGone();
  if (parent_) parent_->ControlDestroyed(this);
  if (auto* m = link_ ? link_->Collection().BarManager() : nullptr; m && m->SelectedControl() == this)
    m->SetSelectedControl(nullptr);
  // The link's pointer is cleared only while it still names this control, so a newer control made
  // for the same link keeps its place.
  if (link_ && link_->control_ == this) link_->control_ = nullptr;
}

TgxBarItem* TgxBarItemControl::Item() const { return link_ ? link_->Item() : nullptr; }

void TgxBarItemControl::Relayout() {
  if (parent_ && !parent_->ViewDestroying()) parent_->Relayout();
}

void TgxBarItemControl::Repaint() {
  if (parent_ && !parent_->ViewDestroying()) parent_->RepaintControl(this);
}

void TgxBarItemControl::EnabledChanged() {
  // A disabled control may not stay the window's selection.
  if (!Enabled() && parent_ && parent_->SelectedControl() == this) parent_->SetSelectedControl(nullptr);
  Repaint();
}

void TgxBarItemControl::PressedChanged() {
  // While drawnPressed_ is set, ControlClick owns the pressed look and repaints when it finishes.
  if (!drawnPressed_) Repaint();
}

void TgxBarItemControl::ShortCutChanged() {
  // Only a sub-menu window lays out the shortcut text, so only there can a new shortcut change
  // sizes.
  if (parent_ && parent_->ViewKind() == TgxBarViewKind::SubMenu) Relayout();
}

bool TgxBarItemControl::IsOwnManagerItem() const {
  return Item() && parent_ && Item()->BarManager() == parent_->ViewManager();
}

bool TgxBarItemControl::IsSelectable() const {
  TgxBarItem* item = Item();
  if (!item) return false;
  auto* m = link_->Collection().BarManager();
  // While customizing, any control of a non-temporary list can be selected, even a disabled one;
  // outside customizing, disabled entries stay selectable only in sub-menus.
  if (m && m->IsCustomizing() && !link_->Collection().Temporary) return true;
  return item->Enabled() || (parent_ && parent_->ViewKind() == TgxBarViewKind::SubMenu);
}

void TgxBarItemControl::Click(bool byMouse) {
  if (!Enabled()) return;
  // What comes before the click may free the window, and its controls with it.
  TWatch<TgxBarControlView> view(parent_);
  TWatch<TgxBarItemControl> self(this);
  PreClick(byMouse);
  // After PreClick, the control and its window must both still exist, and the window must accept
  // the click, before the command path runs.
  if (self && view && view->AcceptsClick(this)) ControlClick(byMouse);
}

void TgxBarItemControl::ControlActivate(bool byMouse) {
  (void)byMouse;
  active_ = true;
}

void TgxBarItemControl::ControlInactivate(bool byMouse) {
  (void)byMouse;
  active_ = false;
}

void TgxBarItemControl::ControlClick(bool byMouse) {
  (void)byMouse;
  // A link generated by a container item carries the container's link as OwnerLink; that link is
  // the one marked used and handed to the item as ClickItemLink.
  TgxBarItemLink* ownerLink = link_->OwnerLink ? link_->OwnerLink : link_;
  TgxBarItemLink* link = link_;
  TgxBarItem* item = link->Item();
  if (!item) return;
  // Both answers are read now, before CloseChain can free this control.
  bool wants = WantsClick(), closes = ClosesMenus();
  if (closes) {
    try {
      ownerLink->MarkUsed(true);
      if (ownerLink != link) link->MarkUsed(true);
    } catch (...) {
      // Counting a use never stops the command.
    }
  }
  TgxBarControlView* view = parent_;
  auto* button = ButtonOf(item);
  // An item that is not a button always draws pressed, and a button only when UnclickAfterDoing is
  // set; a closing click in a window that stays open skips the pressed look.
  bool pressed = !button || button->UnclickAfterDoing;
  if (pressed && closes && view && view->KeepsOpenOnClick()) pressed = false;
  if (pressed) {
    drawnPressed_ = true;
    Repaint();
  }
  // Closing the menus frees the controls of the menus: keep only the item from here on.
  TWatch<TgxBarItemControl> self(this);
  // From here on the control may be freed: only item, view and the watched self are used.
  if (closes && view && !view->KeepsOpenOnClick()) view->CloseChain();
  if (wants) {
    item->ClickItemLink = ownerLink;
    // The guard resets ClickItemLink even when ClickItem throws.
    struct Clear {
      TgxBarItem* i;
      ~Clear() { i->ClickItemLink = nullptr; }
    } clear{item};
    item->ClickItem();
  }
  // The pressed look is undone only if the control survived the command.
  if (pressed && self) {
    drawnPressed_ = false;
    Repaint();
  }
}

std::string TgxBarItemControl::Caption() const { return link_ ? link_->Caption() : std::string(); }
bool TgxBarItemControl::Enabled() const { return Item() && Item()->Enabled(); }
int TgxBarItemControl::ImageIndex() const { return Item() ? Item()->ImageIndex() : -1; }
std::string TgxBarItemControl::Hint() const { return Item() ? Item()->Hint() : std::string(); }
unsigned short TgxBarItemControl::ShortCut() const { return Item() ? Item()->ShortCut() : 0; }
bool TgxBarItemControl::CanShowHint() const {
  // Hints show only for controls on toolbars, never in menus.
  return !Hint().empty() && parent_ && parent_->ViewKind() == TgxBarViewKind::Toolbar;
}

// ---- Buttons ----

bool TgxBarButtonControl::ClosesMenus() const {
  // In a sub-menu a button follows its CloseSubMenuOnClick; anywhere else, or for a non-button
  // item, a click closes the menus.
  if (parent_ && parent_->ViewKind() == TgxBarViewKind::SubMenu)
    if (auto* b = ButtonOf(Item())) return b->CloseSubMenuOnClick;
  return true;
}

bool TgxBarButtonControl::WantsKey(unsigned short key) const {
  auto* b = ButtonOf(Item());
  if (!b || b->ButtonStyle() != TgxBarButtonStyle::bsDropDown) return false;
  bool menu = parent_ && parent_->ViewKind() == TgxBarViewKind::SubMenu;
  constexpr unsigned short kUp = 0x26, kRight = 0x27, kDown = 0x28;
  // A drop-down button in a menu wants only the Right key; on a toolbar it wants Up and Down.
  return menu ? key == kRight : (key == kUp || key == kDown);
}

void TgxBarButtonControl::KeyDown(unsigned short key) {
  if (WantsKey(key))
    if (auto* b = ButtonOf(Item()); b && b->Enabled() && b->DropDownEnabled()) {
      ControlActivate(false);
      b->DropDown(0, 0, 0, 0);
    }
}

void TgxBarButtonControl::ControlInactivate(bool byMouse) {
  TgxBarItemControl::ControlInactivate(byMouse);
  // Clearing DropDownPressed lets the next click reach the command path again.
  DropDownPressed = false;
}

void TgxBarButtonControl::GlyphChanged() {
  // In the standard paint style the glyph takes part in the size, so a new glyph needs a relayout;
  // the other styles only repaint.
  if (link_ && link_->PaintStyle() == TgxBarPaintStyle::psStandard)
    Relayout();
  else
    Repaint();
}

void TgxBarButtonControl::PressDropDown(int screenX, int screenY) {
  auto* b = ButtonOf(Item());
  // An already pressed strip returns here, so a second press never opens the menu again.
  if (!b || !b->Enabled() || !b->DropDownEnabled() || !b->DropDownMenu() || DropDownPressed) return;
  DropDownPressed = true;
  ControlActivate(true);
  Repaint();
  b->DropDown(screenX, screenY, 0, 0);
}

void (*TgxBarButtonControl::MenuCommandSound)() = nullptr;

void TgxBarButtonControl::ControlClick(bool byMouse) {
  if (DropDownPressed) return;  // the click belongs to the drop-down part
  if (MenuCommandSound && Parent() && Parent()->ViewKind() == TgxBarViewKind::SubMenu) MenuCommandSound();
  // A checked button toggles before inactivation and the common command path.
  if (auto* b = ButtonOf(Item()); b && b->ButtonStyle() == TgxBarButtonStyle::bsChecked)
    b->SetDown(!b->Down());
  // This also clears DropDownPressed.
  ControlInactivate(byMouse);
  TgxBarItemControl::ControlClick(byMouse);
}

// ---- Sub-items ----

TgxBarSubItemControl::~TgxBarSubItemControl() {
  // While the item itself is being destroyed the sub-menu is not closed from here.
  if (SubMenu && !(Item() && Item()->ItemDestroying())) Close();
}

bool TgxBarSubItemControl::WantsKey(unsigned short key) const {
  constexpr unsigned short kRight = 0x27;
  return parent_ && parent_->ViewKind() == TgxBarViewKind::SubMenu && key == kRight;
}

void TgxBarSubItemControl::KeyDown(unsigned short key) {
  // OpenedByKey is set before Open, so the open hook can see how the menu was opened.
  if (WantsKey(key) && !SubMenu) {
    OpenedByKey = true;
    Open(false);
  }
}

void TgxBarSubItemControl::ControlActivate(bool byMouse) { TgxBarItemControl::ControlActivate(byMouse); }

void TgxBarSubItemControl::ControlInactivate(bool byMouse) {
  TgxBarItemControl::ControlInactivate(byMouse);
  // Leaving the control closes its open sub-menu.
  if (SubMenu) Close();
}

void TgxBarSubItemControl::Open(bool byMouse) {
  // Open never sets SubMenu itself; active_ is set before the hook runs.
  if (SubMenu || !OpenSubMenu) return;
  active_ = true;
  OpenSubMenu(*this, byMouse);
}

void TgxBarSubItemControl::Close() {
  if (!SubMenu) return;
  if (CloseSubMenu)
    CloseSubMenu(*this);
  else
    SubMenu = nullptr;
}

void TgxBarSubItemControl::ControlClick(bool byMouse) {
  // A click toggles the sub-menu: open becomes closed, closed becomes open.
  if (SubMenu)
    Close();
  else
    Open(byMouse);
}
