/*
 * Models of toolbars, the collection a manager keeps them in, and stand-alone popup menus. Each
 * TgxBar owns its link list, and the bar window is that list's view: SetVisible creates or
 * destroys it. Setters that change the look tell the view (Relayout, FrameChanged or FontChanged)
 * and usually mark the design as changed. Docking setters hide a visible bar, change its side or
 * dock control, and show it again, so the window is made anew. The WindowDocked calls only record
 * a move the user already made. TgxBars owns its bars in order and fires the manager's add and
 * delete events. A popup menu registers with a manager and leaves showing itself to a hook.
 */
#include "bars/Bars.h"

#include <algorithm>

#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/BarViews.h"
#include "classlib/Exception.h"
#include "classlib/ResStrings.h"

namespace {
constexpr int kNoManagers = 61404;
}

// ---- TgxBar ----

TgxBar::TgxBar(TgxBars& collection)
    : collection_(collection), itemLinks_(std::make_unique<TgxBarItemLinks>(&collection.BarManager(), this)) {}

// The manager is fetched once, before the links go. Hiding first destroys the window while the
// links still exist.
TgxBar::~TgxBar() {
  TgxCustomBarManager* m = BarManager();
  SetVisible(false);
  // The loop runs over a copy, so a notification that changes DetachingItems does not disturb it.
  for (auto* sub : std::vector<TCustomgxBarSubItem*>(DetachingItems)) sub->BarNotification(TOperation::opRemove, this);
  DetachingItems.clear();
  // The manager must not keep pointing at a bar that is being destroyed.
  if (m->MainMenuBar() == this) m->SetMainMenuBar(nullptr);
  itemLinks_.reset();
  m->BarGoing(this);
}

TgxCustomBarManager* TgxBar::BarManager() const { return &collection_.BarManager(); }
int TgxBar::Index() const { return collection_.IndexOf(this); }

TgxBarControlView* TgxBar::Control() const { return itemLinks_->BarControl(); }

void TgxBar::Relayout() {
  if (auto* v = Control()) v->Relayout();
}

void TgxBar::FrameChanged() {
  if (auto* v = Control()) v->FrameChanged();
}

// The border changes the window's frame, and FrameChanged lays the entries out again as well.
void TgxBar::SetBorderStyle(TgxBarBorderStyle v) {
  if (v == borderStyle_) return;
  borderStyle_ = v;
  FrameChanged();
  BarManager()->DesignModified();
}

void TgxBar::SetSizeGrip(bool v) {
  if (v == sizeGrip_) return;
  sizeGrip_ = v;
  FrameChanged();
  BarManager()->DesignModified();
}

void TgxBar::SetShowMark(bool v) {
  if (v == showMark_) return;
  showMark_ = v;
  Relayout();
  BarManager()->DesignModified();
}

void TgxBar::SetHidden(bool v) {
  if (v == hidden_) return;
  hidden_ = v;
  // Only the lists of toolbars care about this flag, so the window is left alone.
  BarManager()->RefreshCustomizingForm();
  BarManager()->DesignModified();
}

void TgxBar::SetRotateWhenVertical(bool v) {
  if (v == rotateWhenVertical_) return;
  rotateWhenVertical_ = v;
  // The captions turn or stand up: the window measures its entries anew.
  if (auto* view = Control()) view->FontChanged();
  BarManager()->DesignModified();
}

void TgxBar::SetUseRestSpace(bool v) {
  if (v == useRestSpace_) return;
  useRestSpace_ = v;
  Relayout();
  BarManager()->DesignModified();
}

void TgxBar::SetAllowClose(bool v) {
  if (v == allowClose_) return;
  allowClose_ = v;
  // Only a floating bar (dsNone) is laid out again.
  if (dockingStyle_ == dsNone) Relayout();
  BarManager()->RefreshCustomizingForm();
}

void TgxBar::SetAllowQuickCustomizing(bool v) {
  if (v == allowQuickCustomizing_) return;
  allowQuickCustomizing_ = v;
  // Under bmsStandard the layout does not depend on this flag.
  if (BarManager()->Style() != TgxBarManagerStyle::bmsStandard) Relayout();
}

void TgxBar::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  TgxBar* other = BarManager()->BarByCaption(caption);
  if (other && other != this) return;  // another bar has it: the caption stays
  caption_ = caption;
  // A bar without a name takes its caption, with the first free number appended. For "Edit" when
  // bars "Edit" and "Edit1" exist, the tries are "Edit", "Edit1", then "Edit2". Nothing is derived
  // while the manager is loading.
  if (name_.empty() && !BarManager()->Loading()) {
    std::string name = caption;
    for (int n = 1; BarManager()->BarByName(name); ++n) name = caption + std::to_string(n);
    name_ = name;
  }
  Relayout();
  BarManager()->RefreshCustomizingForm();
  BarManager()->DesignModified();
}

void TgxBar::SetName(const std::string& name) {
  TgxBar* other = BarManager()->BarByName(name);
  // A name held by another bar is refused, and the old name stays.
  if (other && other != this) return;
  name_ = name;
}

void TgxBar::SetDockControl(TComponent* control, TgxBarDockingStyle sideOfControl) {
  // Both docking setters return at once while dockGuard_ is set. A dock control that this bar's
  // manager does not own is ignored.
  if (control == dockControl_ || dockGuard_) return;
  if (control && !BarManager()->OwnsDockControl(control)) return;
  bool wasVisible = visible_;
  // A visible bar is hidden here and shown again below, so its window is remade at the new place.
  // When there is no window, visible_ stays true and nothing is re-shown.
  if (Control() && wasVisible) SetVisible(false);
  dockControl_ = control;
  dockGuard_ = true;
  // A nil control only detaches the bar; the docking side is kept.
  if (control) dockingStyle_ = sideOfControl;
  dockGuard_ = false;
  itemLinks_->Recompute();
  if (wasVisible && !visible_) SetVisible(true);
  auto* m = BarManager();
  if (m->OnBarDockingStyleChange) m->OnBarDockingStyleChange(m, this);
}

void TgxBar::SetDockingStyle(TgxBarDockingStyle style) {
  if (dockGuard_) return;
  // Passing the current side still detaches the bar from a dock control it is in.
  if (style == dockingStyle_ && !dockControl_) return;
  bool wasVisible = visible_;
  if (Control() && wasVisible) SetVisible(false);
  dockingStyle_ = style;
  dockGuard_ = true;
  dockControl_ = nullptr;
  dockGuard_ = false;
  // Only real sides are recorded in DockedDockingStyle, so floating keeps the last docked side.
  if (style != dsNone) DockedDockingStyle = style;
  if (wasVisible && !visible_) SetVisible(true);
  auto* m = BarManager();
  if (m->OnBarDockingStyleChange) m->OnBarDockingStyleChange(m, this);
}

void TgxBar::WindowDockingChanged(TgxBarDockingStyle style) {
  // This only records the user's move: the dock control is always cleared, and the event fires
  // only when the side changed.
  dockControl_ = nullptr;
  if (style != dsNone) {
    DockedDockingStyle = style;
    DockedDockControl = nullptr;
  }
  if (style == dockingStyle_) return;
  dockingStyle_ = style;
  auto* m = BarManager();
  if (m->OnBarDockingStyleChange) m->OnBarDockingStyleChange(m, this);
}

void TgxBar::WindowDockedIn(TComponent* dockControl, TgxBarDockingStyle style) {
  if (!dockControl) return WindowDockingChanged(style);
  // Change is judged before the fields are overwritten.
  bool changed = dockControl != dockControl_ || style != dockingStyle_;
  dockControl_ = dockControl;
  DockedDockControl = dockControl;
  dockingStyle_ = style;
  if (style != dsNone) DockedDockingStyle = style;
  auto* m = BarManager();
  if (changed && m->OnBarDockingStyleChange) m->OnBarDockingStyleChange(m, this);
}

void TgxBar::SetIsMainMenu(bool v) {
  if (v == isMainMenu_) return;
  auto* m = BarManager();
  TgxBarUpdateLock lock(m);
  if (v) {
    // A manager has one main menu bar. The previous one has its fields cleared directly, which
    // skips SetMultiLine's refusal and SetWholeRow's hide and show.
    if (TgxBar* old = m->MainMenuBar(); old && old != this) {
      old->isMainMenu_ = false;
      old->multiLine_ = false;
      old->wholeRow_ = false;
      old->Relayout();
    }
    isMainMenu_ = true;
    m->SetMainMenuBar(this);
    wholeRow_ = true;
    multiLine_ = true;
  } else {
    isMainMenu_ = false;
    if (m->MainMenuBar() == this) m->SetMainMenuBar(nullptr);
    multiLine_ = false;
    wholeRow_ = false;
  }
  Relayout();
  m->RefreshCustomizingForm();
}

void TgxBar::SetMultiLine(bool v) {
  // MultiLine cannot be cleared on the main menu bar. Only a docked bar is laid out again.
  if (v == multiLine_ || (!v && isMainMenu_)) return;
  multiLine_ = v;
  if (dockingStyle_ != dsNone) Relayout();
}

bool TgxBar::UseRecentItems() const { return itemLinks_->UseRecentItems; }
void TgxBar::SetUseRecentItems(bool v) {
  // There is no equality check here, so every call lays the bar out again.
  itemLinks_->UseRecentItems = v;
  Relayout();
}

void TgxBar::SetWholeRow(bool v) {
  if (v == wholeRow_) return;
  wholeRow_ = v;
  // A docked visible bar is hidden and shown again so the dock rebuilds it. Otherwise only the
  // flag changes.
  if (visible_ && dockingStyle_ != dsNone) {
    SetVisible(false);
    SetVisible(true);
  }
}

void TgxBar::SetVisible(bool v) {
  auto* m = BarManager();
  // Once the manager is being destroyed a bar can still be hidden but never shown.
  if (v && m->ManagerDestroying()) return;
  // While loading, the value is only stored, and the window is left untouched until loading ends.
  if (m->Loading()) {
    LoadedVisible = v;
    HasLoadedVisible = true;
    return;
  }
  if (v == visible_) return;
  // Any real change of visibility clears the manager's auto-hide mark. The view is made or
  // destroyed before the manager is told.
  AutoHidden = false;
  visible_ = v;
  if (v)
    itemLinks_->CreateBarControl();
  else
    itemLinks_->DestroyBarControl();
  m->BarVisibilityChanged(this);
}

bool TgxBar::FindShortCut(TShortCut shortCut) { return itemLinks_->FindShortCut(shortCut); }

void TgxBar::Assign(const TgxBar& source) {
  if (&source == this) return;
  AllowCustomizing = source.AllowCustomizing;
  SetAllowClose(source.allowClose_);
  SetAllowQuickCustomizing(source.allowQuickCustomizing_);
  AllowReset = source.AllowReset;
  // The caption is refused, and the old one kept, when another bar of this manager already has it.
  SetCaption(source.caption_);
  DockedDockControl = source.DockedDockControl;
  DockedDockingStyle = source.DockedDockingStyle;
  dockedLeft_ = source.dockedLeft_;
  dockedTop_ = source.dockedTop_;
  FloatLeft = source.FloatLeft;
  FloatTop = source.FloatTop;
  FloatClientWidth = source.FloatClientWidth;
  FloatClientHeight = source.FloatClientHeight;
  hidden_ = source.hidden_;
  SetIsMainMenu(source.isMainMenu_);
  itemLinks_->Assign(*source.itemLinks_);
  NotDocking = source.NotDocking;
  OneOnRow = source.OneOnRow;
  rotateWhenVertical_ = source.rotateWhenVertical_;
  row_ = source.row_;
  SetWholeRow(source.wholeRow_);
  // The source's dock control is taken only if this manager owns it; otherwise only the source's
  // side is used. Docking is set before visibility, so the final SetVisible shows the bar in its
  // new place.
  if (source.dockControl_ && BarManager()->OwnsDockControl(source.dockControl_))
    SetDockControl(source.dockControl_, source.dockingStyle_);
  else
    SetDockingStyle(source.dockingStyle_);
  itemLinks_->UseRecentItems = source.itemLinks_->UseRecentItems;
  useRestSpace_ = source.useRestSpace_;
  UseOwnFont = source.UseOwnFont;
  SetVisible(source.visible_);
}

// ---- TgxBars ----

TgxBars::TgxBars(TgxCustomBarManager& manager) : manager_(manager) {}

TgxBars::~TgxBars() { Clear(); }

TgxBar* TgxBars::Items(int index) const {
  // An index out of range gives nullptr.
  return index >= 0 && index < Count() ? bars_[static_cast<size_t>(index)].get() : nullptr;
}

TgxBar* TgxBars::Add() {
  bars_.push_back(std::make_unique<TgxBar>(*this));
  TgxBar* bar = bars_.back().get();
  // OnBarAdd does not fire while the manager is loading.
  if (!manager_.Loading() && manager_.OnBarAdd) manager_.OnBarAdd(&manager_, bar);
  return bar;
}

void TgxBars::Delete(int index) {
  TgxBar* bar = Items(index);
  if (!bar) return;
  // The delete event fires before the bar is hidden, and not at all while the manager is being
  // destroyed. Hiding happens while the bar is still listed.
  if (!manager_.ManagerDestroying() && manager_.OnBarDelete) manager_.OnBarDelete(&manager_, bar);
  bar->SetVisible(false);
  // Out of the list first: nothing may find the bar while it goes.
  auto owned = std::move(bars_[static_cast<size_t>(index)]);
  bars_.erase(bars_.begin() + index);
  owned.reset();
}

void TgxBars::Clear() {
  while (!bars_.empty()) Delete(Count() - 1);
}

int TgxBars::IndexOf(const TgxBar* bar) const {
  for (size_t i = 0; i < bars_.size(); ++i)
    if (bars_[i].get() == bar) return static_cast<int>(i);
  // A bar not in the list gives -1.
  return -1;
}

// ---- TgxBarPopupMenu ----

std::function<void(TgxBarPopupMenu& menu, int x, int y)> TgxBarPopupMenu::ShowPopup;

namespace {
TgxCustomBarManager* PopupManagerFor(TComponent* owner) {
  // The constructor cannot go on without a manager, so it throws. The manager is the owner's
  // form's manager if there is one, otherwise the first manager.
  if (BarManagerCount() == 0) throw Exception(LoadResString(kNoManagers));
  TgxCustomBarManager* m = owner ? TgxCustomBarManager::ManagerOfForm(owner) : nullptr;
  return m ? m : BarManagers(0);
}
}  // namespace

TgxBarPopupMenu::TgxBarPopupMenu(TComponent* owner) : TPopupMenuBase(owner) {
  // The manager is chosen before the links are made, because the links are built with it.
  TgxCustomBarManager* m = PopupManagerFor(owner);
  itemLinks_ = std::make_unique<TgxBarItemLinks>(m, this);
  itemLinks_->UseRecentItems = false;
  SetBarManager(m);
}

TgxBarPopupMenu::~TgxBarPopupMenu() {
  // The links go before the menu takes itself off the manager's list.
  itemLinks_.reset();
  if (manager_) manager_->RemovePopupMenu(this);
}

void TgxBarPopupMenu::SetBarManager(TgxCustomBarManager* manager) {
  // A nil manager is accepted only while the menu is being destroyed.
  if (manager == manager_ || (!manager && !Destroying())) return;
  if (manager_) manager_->RemovePopupMenu(this);
  manager_ = manager;
  if (manager_) {
    manager_->AddPopupMenu(this);
    // FreeNotification makes the manager's removal reach Notification, which then clears the
    // pointer.
    FreeNotification(manager_);
  }
  itemLinks_->SetBarManager(manager);
}

void TgxBarPopupMenu::Notification(TComponent* component, TOperation operation) {
  TPopupMenuBase::Notification(component, operation);
  if (operation == TOperation::opRemove && component == manager_) {
    manager_ = nullptr;
    // itemLinks_ is checked because the destructor resets it before the notification may come.
    if (itemLinks_) itemLinks_->SetBarManager(nullptr);
  }
}

void TgxBarPopupMenu::Loaded() {
  TPopupMenuBase::Loaded();
  // Once the form is read, the links apply the state that was stored with them.
  itemLinks_->ApplyStoredState(true);
}

bool TgxBarPopupMenu::UseRecentItems() const { return itemLinks_->UseRecentItems; }
void TgxBarPopupMenu::SetUseRecentItems(bool v) { itemLinks_->UseRecentItems = v; }

void TgxBarPopupMenu::Popup(int x, int y) {
  // Nothing happens when the menu's window already exists or when no showing hook is installed.
  if (itemLinks_->BarControl() || !ShowPopup) return;
  ShowPopup(*this, x, y);
}

void TgxBarPopupMenu::PopupWithArea(int x, int y, bool flag, int avoidHeight, int avoidWidth) {
  // These values hold only for this showing and are put back to 0, 0 and true afterwards.
  AvoidWidth = avoidWidth;
  AvoidHeight = avoidHeight;
  PopupFlag = flag;
  Popup(x, y);
  AvoidWidth = AvoidHeight = 0;
  PopupFlag = true;
}
