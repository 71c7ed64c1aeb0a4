/*
 * Implements bar items: commands kept by a manager that appear through any number of links, each
 * link possibly owning an on-screen control. Setters store the value, return early when nothing
 * changed, and skip notifications while loading; otherwise they fan out to the link controls
 * through ForEachControl, which skips links whose UserDefine flags override that value. An action
 * link copies an action's values into the item, but only while the item's value still equals the
 * action's. Buttons keep checked-group rules across all items of the manager, combos keep item
 * index and text in step, and container and list items insert generated links into a target list
 * and delete them later.
 */
#include "bars/BarItems.h"

#include <algorithm>
#include <cctype>

#include "bars/BarItemControls.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/BarUtils.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"

// ---- Action link: the item follows its action ----

// A value of the item follows the action only while it still is the action's: one the user or the
// program gave the item on its own stays.
TCustomAction* TgxBarItemActionLink::LinkedAction() const { return dynamic_cast<TCustomAction*>(Action()); }

// A value counts as linked when the item's current value equals the action's; each setter below
// passes the new value on only then.
bool TgxBarItemActionLink::IsLinked(TValue value) const {
  auto* a = LinkedAction();
  if (!a) return false;
  switch (value) {
  case TValue::Caption: return client_.Caption() == a->Caption();
  case TValue::Checked: {
    // Only buttons have a checked value, so for any other item Checked is never linked.
    auto* button = ButtonOf(&client_);
    return button && button->Down() == a->Checked();
  }
  case TValue::Enabled: return client_.StoredEnabled() == a->Enabled();
  case TValue::HelpContext: return client_.HelpContext == a->HelpContext;
  case TValue::Hint:
    // An action without a hint left the item the hint that follows its caption: that one is the
    // action's too.
    return client_.Hint() == a->Hint() ||
           (a->Hint().empty() && TgxBarItem::GetShortHintText(client_.Hint()) == CleanCaption(client_.Caption()));
  case TValue::ImageIndex: return client_.ImageIndex() == a->ImageIndex();
  case TValue::ShortCut: return client_.ShortCut() == a->ShortCut();
  // The action's bool is mapped through ItemVisibleOf before comparing.
  case TValue::Visible: return client_.Visible() == ItemVisibleOf(a->Visible());
  }
  return false;
}

void TgxBarItemActionLink::SetCaption(const std::string& v) {
  if (IsLinked(TValue::Caption)) client_.SetCaption(v);
}
void TgxBarItemActionLink::SetHint(const std::string& v) {
  if (IsLinked(TValue::Hint)) client_.SetHint(v);
}
void TgxBarItemActionLink::SetChecked(bool v) {
  // ButtonOf cannot be null here, because IsLinked(Checked) is true only for buttons.
  if (IsLinked(TValue::Checked)) ButtonOf(&client_)->SetDown(v);
}
void TgxBarItemActionLink::SetEnabled(bool v) {
  if (IsLinked(TValue::Enabled)) client_.SetEnabled(v);
}
void TgxBarItemActionLink::SetVisible(bool v) {
  if (IsLinked(TValue::Visible)) client_.SetVisible(ItemVisibleOf(v));
}
void TgxBarItemActionLink::SetImageIndex(int v) {
  if (IsLinked(TValue::ImageIndex)) client_.SetImageIndex(v);
}
void TgxBarItemActionLink::SetShortCut(TShortCut v) {
  if (IsLinked(TValue::ShortCut)) client_.SetShortCut(v);
}

// ---- TgxBarItem ----

TgxBarItem::TgxBarItem(TComponent* owner) : TComponent(owner) {
  // The manager of the owner's form comes first, then BarManagers(0); an owner that is itself a
  // manager wins over both.
  TgxCustomBarManager* m = owner ? TgxCustomBarManager::ManagerOfForm(owner) : nullptr;
  if (!m) m = BarManagers(0);
  if (auto* asManager = dynamic_cast<TgxCustomBarManager*>(owner)) m = asManager;
  manager_ = m;
  if (manager_) manager_->AddItem(this);
}

TgxBarItem::~TgxBarItem() {
  // Links go first, so no window draws or clicks the item while the rest of it is torn down.
  DestroyLinks();
  RemoveTemporaryItem(this);
  if (manager_) {
    manager_->RemoveItem(this);
    // An open customizing dialog lists the commands by pointer: it must drop this one before it
    // paints again.
    RefreshCustomizing();
  }
  // The action link goes last, after the manager has dropped the item.
  actionLink_.reset();
}

void TgxBarItem::DestroyLinks() {
  // The guard fires OnDestroy once, although derived destructors call DestroyLinks before this
  // destructor calls it again.
  if (!itemDestroying_) {
    itemDestroying_ = true;
    Fire(OnDestroy, this);
  }
  // Every link goes (last first) before anything of the item does, so no window keeps drawing or
  // clicking a link of a freed item.
  while (!links_.empty()) {
    // Each pass deletes the last link from its own collection; the loop ends once links_ is empty.
    TgxBarItemLink* link = links_.back();
    TgxBarItemLinks& list = link->Collection();
    list.Delete(list.IndexOf(link));
  }
}

// Moves the item from one manager's list to the other; BarManagerChanged lets derived items
// follow, for example a sub-item's own link list.
void TgxBarItem::SetBarManager(TgxCustomBarManager* manager) {
  if (manager == manager_) return;
  if (manager_) manager_->RemoveItem(this);
  manager_ = manager;
  if (manager_) manager_->AddItem(this);
  BarManagerChanged();
}

void TgxBarItem::SetAction(TBasicAction* action, bool keepOwnValues) {
  // A null action only drops the link: the values the item took from it stay.
  if (!action) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TgxBarItemActionLink>(*this);
  actionLink_->SetAction(action);
  // checkDefaults is true when the caller keeps its own values or the action is still loading.
  ActionChange(action, keepOwnValues || action->Loading());
  // FreeNotification makes Notification drop the link when the action is freed.
  action->FreeNotification(this);
}

void TgxBarItem::ActionChange(TBasicAction* action, bool checkDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(action);
  if (!a) return;
  // While a form is read, the values it gave the item stay: the action fills in only the values
  // still at their defaults.
  if (!checkDefaults || caption_.empty()) SetCaption(a->Caption());
  // An action without a hint of its own keeps the hint that follows the caption: a toolbar button
  // would otherwise show no hint at all.
  if ((!checkDefaults || hint_.empty()) &&
      (!a->Hint().empty() || GetShortHintText(hint_) != CleanCaption(caption_)))
    SetHint(a->Hint());
  // With checkDefaults, each value is taken only while it is at its default: enabled true, visible
  // ivAlways, image index -1, shortcut 0, help context 0, button up.
  if (!checkDefaults || enabled_) SetEnabled(a->Enabled());
  if (!checkDefaults || visible_ == ivAlways) SetVisible(ItemVisibleOf(a->Visible()));
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  if (!checkDefaults || shortCut_ == 0) SetShortCut(a->ShortCut());
  if (!checkDefaults || HelpContext == 0) HelpContext = a->HelpContext;
  if (auto* button = ButtonOf(this); button && (!checkDefaults || !button->Down())) button->SetDown(a->Checked());
}

void TgxBarItem::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  // A freed action or manager is forgotten so no dangling pointer is used later.
  if (operation == TOperation::opRemove && actionLink_ && component == actionLink_->Action()) actionLink_.reset();
  if (operation == TOperation::opRemove && component == manager_) manager_ = nullptr;
}

void TgxBarItem::Loaded() {
  TComponent::Loaded();
  // Once loading ends the action is applied again with checkDefaults, so values read from the form
  // win.
  if (Action()) ActionChange(Action(), true);
}

void TgxBarItem::SetAlign(TgxBarItemAlign align) { align_ = align; }

template <class F>
void TgxBarItem::ForEachControl(TgxBarUserDefines skipIf, F f) {
  // The loop runs over a copy, so it stays valid if a control's handler adds or removes links.
  for (auto* link : std::vector<TgxBarItemLink*>(links_))
    if (link->Control() && !(link->UserDefine() & skipIf)) f(*link->Control());
}

void TgxBarItem::SetName(const std::string& name) {
  TComponent::SetName(name);
  if (manager_ && manager_->IsCustomizing()) manager_->RefreshCustomizingForm();
}

void TgxBarItem::RefreshCustomizing() {
  // Items with a negative category are not refreshed in the customizing form.
  if (manager_ && category_ >= 0 && manager_->CustomizingMode()) manager_->RefreshCustomizingForm();
}

void TgxBarItem::SetCaption(const std::string& caption) {
  // Whether the hint follows is decided from the old caption, before caption_ is replaced.
  if (caption == caption_) return;
  // The hint follows the caption while it was empty or was the cleaned caption.
  bool follows = false;
  // A sub-item's hint never follows its caption.
  if (!SubItemOf(this))
    follows = hint_.empty() || GetShortHintText(hint_) == CleanCaption(caption_);
  caption_ = caption;
  // While loading only the caption is stored: the hint stays and no control is told.
  if (Loading()) return;
  if (follows) {
    size_t bar = hint_.find('|');
    // The part from the first '|' on is kept: a hint "Save|Writes the file" with new caption X
    // becomes CleanCaption(X) + "|Writes the file".
    hint_ = CleanCaption(caption) + (bar == std::string::npos ? std::string() : hint_.substr(bar));
  }
  CaptionChanged();
}

// Returns the text before the first '|', or the whole hint without one: "Open|Opens a file" gives
// "Open".
std::string TgxBarItem::GetShortHintText(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

void TgxBarItem::SetCategory(int category) {
  // While loading the category is stored unchecked; otherwise an index outside the manager's
  // categories, or the current one, is ignored.
  if (Loading()) {
    category_ = category;
    return;
  }
  if (!manager_ || category < 0 || category >= manager_->Categories().Count() || category == category_) return;
  category_ = category;
  manager_->DesignModified();
  if (manager_->CustomizingMode() && manager_->DesignMode()) manager_->SelectInCustomizingForm(this);
}

void TgxBarItem::SetDescription(const std::string& text) {
  if (text == description_) return;
  description_ = text;
  RefreshCustomizing();
}

bool TgxBarItem::Enabled() const {
  // While customizing every command can be dragged; in design mode the stored value shows.
  if (manager_ && manager_->CustomizingMode() && !manager_->DesignMode() && category_ >= 0) return true;
  return enabled_;
}

void TgxBarItem::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!Loading()) EnabledChanged();
}

// The hint is stored without notifying any control.
void TgxBarItem::SetHint(const std::string& hint) { hint_ = hint; }

bool TgxBarItem::Shows() const {
  // An ivInCustomizing item shows only while its manager is in customizing mode.
  return visible_ == ivAlways || (visible_ == ivInCustomizing && manager_ && manager_->CustomizingMode());
}

void TgxBarItem::SetVisible(TgxBarItemVisible visible) {
  // While loading the value waits in LoadedVisible until ApplyLoadedVisible puts it into effect.
  if (Loading()) {
    LoadedVisible = visible;
    return;
  }
  if (visible == visible_) return;
  visible_ = visible;
  VisibleChanged();
}

void TgxBarItem::ApplyLoadedVisible() {
  if (LoadedVisible != visible_) {
    visible_ = LoadedVisible;
    VisibleChanged();
  }
}

void TgxBarItem::SetShortCut(TShortCut shortCut) {
  if (shortCut == shortCut_) return;
  shortCut_ = shortCut;
  if (!Loading()) ShortCutChanged();
}

void TgxBarItem::SetImageIndex(int index) {
  if (index == imageIndex_) return;
  imageIndex_ = index;
  if (!Loading()) GlyphChanged();
}

// Every call notifies the controls, even with the same file.
void TgxBarItem::SetGlyph(const std::string& bitmapFile) {
  glyph_ = bitmapFile;
  if (!Loading()) GlyphChanged();
}

void TgxBarItem::Click() {
  if (CanClick()) ClickItem();
}

// One deferrer is shared by all items; it holds no callable until one is assigned.
TgxBarClickDeferrer& BarClickDeferrer() {
  static TgxBarClickDeferrer deferrer;
  return deferrer;
}

void TgxBarItem::ClickItem() {
  if (!Enabled()) return;
  // A deferrer that returns true has taken the click, and the handlers do not run now.
  if (const TgxBarClickDeferrer& defer = BarClickDeferrer(); defer && defer(this)) return;
  RunClickHandlers();
}

void TgxBarItem::RunClickHandlers() {
  // The manager's DoClickItem runs before the item's own handler; an exception from either goes to
  // the manager's handler, or to the global one when there is no manager.
  try {
    if (manager_) manager_->DoClickItem(this);
    DoClick();
  } catch (...) {
    if (manager_)
      manager_->HandleClickException();
    else
      HandleBarException();
  }
}

void TgxBarItem::DoClick() {
  // OnClick takes precedence: the action executes only when no OnClick is set.
  if (OnClick)
    OnClick(this);
  else if (actionLink_ && actionLink_->Action())
    actionLink_->Execute(this);
}

bool TgxBarItem::AcceleratorEnabled(const TgxBarItemLink* link) const {
  (void)link;
  return Enabled();
}

void TgxBarItem::AssignTo(TCustomAction& action) const {
  action.SetCaption(Caption());
  if (const auto* button = dynamic_cast<const TgxBarButton*>(this)) action.SetChecked(button->Down());
  action.SetEnabled(Enabled());
  action.HelpContext = HelpContext;
  action.SetHint(Hint());
  action.SetImageIndex(ImageIndex());
  action.SetShortCut(ShortCut());
  // An ivInCustomizing item leaves the action's Visible as it was.
  if (Visible() == ivNever) action.SetVisible(false);
  else if (Visible() == ivAlways) action.SetVisible(true);
  action.OnExecute = OnClick;
}

void TgxBarItem::AddLink(TgxBarItemLink* link) {
  // A link already listed is not added twice.
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TgxBarItem::RemoveLink(TgxBarItemLink* link) {
  // Removes every occurrence of the link.
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TgxBarItem::CaptionChanged() {
  // Links with their own caption (udCaption) are skipped.
  ForEachControl(udCaption, [](TgxBarItemControl& c) { c.CaptionChanged(); });
  RefreshCustomizing();
}

void TgxBarItem::EnabledChanged() {
  // Enabled and shortcut changes reach every control, whatever its link overrides.
  ForEachControl(0, [](TgxBarItemControl& c) { c.EnabledChanged(); });
}

void TgxBarItem::GlyphChanged() {
  ForEachControl(udGlyph, [](TgxBarItemControl& c) { c.GlyphChanged(); });
  RefreshCustomizing();
}

void TgxBarItem::ShortCutChanged() {
  ForEachControl(0, [](TgxBarItemControl& c) { c.ShortCutChanged(); });
  RefreshCustomizing();
}

void TgxBarItem::UpdateControls() {
  ForEachControl(0, [](TgxBarItemControl& c) { c.UpdateControl(); });
}

void TgxBarItem::RelayoutBars() {
  ForEachControl(0, [](TgxBarItemControl& c) { c.Relayout(); });
}

void TgxBarItem::VisibleChanged() {
  // The lock is held for the whole rebuild of every list.
  TgxBarUpdateLock lock(manager_);
  // Each list rebuilds what it shows and makes or frees the controls of its links.
  std::vector<TgxBarItemLinks*> lists;
  // A list that holds the item twice is recomputed only once.
  for (auto* link : links_)
    if (std::find(lists.begin(), lists.end(), &link->Collection()) == lists.end()) lists.push_back(&link->Collection());
  for (auto* list : lists) list->Recompute();
  RefreshCustomizing();
}

// ---- TgxBarButton ----

TgxBarButton::~TgxBarButton() { DestroyLinks(); }

void TgxBarButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  // AllowAllUp is shared by the group: it is copied into each other button of the manager with the
  // same group index, without notifying them.
  if (Loading() || groupIndex_ == 0 || !BarManager()) return;
  for (int i = 0; i < BarManager()->ItemCount(); ++i)
    if (auto* b = ButtonOf(BarManager()->Items(i)); b && b != this && b->groupIndex_ == groupIndex_)
      b->allowAllUp_ = v;
}

void TgxBarButton::SetButtonStyle(TgxBarButtonStyle style) {
  if (style == buttonStyle_) return;
  buttonStyle_ = style;
  // Only checked buttons can belong to a group.
  if (style != TgxBarButtonStyle::bsChecked) groupIndex_ = 0;
  // A new style always starts up, even for the only down button of a group that does not allow
  // all up: SetDown's group rule would refuse that.
  if (down_) {
    down_ = false;
    if (!Loading()) DownChanged();
  }
  if (!Loading()) ForEachControl(0, [](TgxBarItemControl& c) { c.ButtonStyleChanged(); });
}

void TgxBarButton::SetDown(bool down) {
  // Only a checked button can go down; any style can go up.
  if (down && buttonStyle_ != TgxBarButtonStyle::bsChecked) return;
  if (down == down_) return;
  TgxBarButton* release = nullptr;
  // The group rule applies only outside loading, with a nonzero group index and a manager.
  if (!Loading() && groupIndex_ != 0 && BarManager()) {
    TgxBarButton* other = nullptr;
    for (int i = 0; i < BarManager()->ItemCount(); ++i) {
      auto* b = ButtonOf(BarManager()->Items(i));
      // other ends as the last down checked button of the group, other than this one.
      if (b && b != this && b->buttonStyle_ == TgxBarButtonStyle::bsChecked && b->groupIndex_ == groupIndex_ && b->down_)
        other = b;
    }
    // With A down and B up in group 1, B.SetDown(true) releases A; A.SetDown(false) with no other
    // button down and AllowAllUp off is refused.
    if (down)
      release = other;
    else if (!allowAllUp_ && !other)
      return;  // the last button of a group stays down
  }
  down_ = down;
  if (release) {
    // down_ is set directly on the released button, so its own group check does not run again.
    release->down_ = false;
    release->DownChanged();
  }
  if (!Loading()) DownChanged();
}

void TgxBarButton::DownChanged() {
  ForEachControl(0, [](TgxBarItemControl& c) { c.DownChanged(); });
}

void TgxBarButton::SetDropDownEnabled(bool v) {
  if (v == dropDownEnabled_) return;
  dropDownEnabled_ = v;
  if (!Loading()) ForEachControl(0, [](TgxBarItemControl& c) { c.DropDownEnabledChanged(); });
}

void TgxBarButton::SetDropDownMenu(TgxBarPopupMenu* menu) {
  if (menu == dropDownMenu_) return;
  dropDownMenu_ = menu;
  // FreeNotification lets Notification clear the pointer when the menu is freed.
  if (menu) menu->FreeNotification(this);
}

void TgxBarButton::Notification(TComponent* component, TOperation operation) {
  TgxBarItem::Notification(component, operation);
  if (operation == TOperation::opRemove && component == dropDownMenu_) dropDownMenu_ = nullptr;
}

void TgxBarButton::SetGroupIndex(int index) {
  // A button that is not checked is forced to group 0; a change of group always raises the button.
  if (buttonStyle_ != TgxBarButtonStyle::bsChecked) index = 0;
  if (index == groupIndex_) return;
  groupIndex_ = index;
  down_ = false;
  if (!Loading()) DownChanged();
}

void TgxBarButton::SetLowered(bool v) {
  if (v == lowered_) return;
  lowered_ = v;
  if (!Loading()) RelayoutBars();
}

void TgxBarButton::SetPaintStyle(TgxBarPaintStyle style) {
  if (style == paintStyle_) return;
  paintStyle_ = style;
  if (!Loading()) ForEachControl(udPaintStyle, [](TgxBarItemControl& c) { c.PaintStyleChanged(); });
}

void TgxBarButton::Click() {
  // A checked button toggles first; SetDown may refuse under the group rule, and the click still
  // runs.
  if (Enabled() && buttonStyle_ == TgxBarButtonStyle::bsChecked) SetDown(!down_);
  TgxBarItem::Click();
}

bool TgxBarButton::AcceleratorEnabled(const TgxBarItemLink* link) const {
  if (!Enabled()) return false;
  // Without a link, or in a drop-down menu, accelerators always work; on a bar only when the
  // caption is shown.
  if (!link || !link->Collection().OwnerBar()) return true;  // in a drop-down menu
  TgxBarPaintStyle ps = link->PaintStyle();
  // The standard style with no glyph and no image shows the caption, so it counts as psCaption.
  if (ps == TgxBarPaintStyle::psStandard && link->Glyph().empty() && ImageIndex() < 0) ps = TgxBarPaintStyle::psCaption;
  return ps == TgxBarPaintStyle::psCaption || ps == TgxBarPaintStyle::psCaptionGlyph;
}

bool TgxBarEdit::AcceleratorEnabled(const TgxBarItemLink* link) const {
  if (!Enabled()) return false;
  // An edit with a shown caption takes accelerators anywhere; without one, only outside bars.
  if (ShowCaption()) return true;
  return !link || !link->Collection().OwnerBar();
}

void TgxBarButton::DropDown(int x, int y, int avoidWidth, int avoidHeight) {
  if (!dropDownMenu_) return;
  // OpenedByButton is set only for the duration of the popup call.
  dropDownMenu_->OpenedByButton = true;
  dropDownMenu_->PopupWithArea(x, y, true, avoidHeight, avoidWidth);
  dropDownMenu_->OpenedByButton = false;
}

// ---- TgxBarWindowItem ----

void TgxBarWindowItem::SetText(const std::string& text) {
  if (text == text_) return;
  AssignText(text);
}

void TgxBarWindowItem::AssignText(const std::string& text) {
  text_ = text;
  if (Loading()) return;
  // Controls are updated before OnChange, and again after it, since the handler may change the
  // item.
  UpdateControls();
  Change();
  UpdateControls();
}

void TgxBarWindowItem::Change() {
  // OnChange never fires while loading.
  if (!Loading()) Fire(OnChange, this);
}

void TgxBarWindowItem::CurChange(TgxBarItemControl* control) {
  (void)control;
  Fire(OnCurChange, this);
}

std::string TgxBarWindowItem::CurText() const {
  std::string live;
  for (int i = 0; i < LinkCount(); ++i)
    if (TgxBarItemControl* c = Links(i)->Control(); c && c->Active() && c->LiveText(live)) return live;
  return text_;
}

void TgxBarWindowItem::SetWidth(int width) {
  width = ClampWidth(width);
  if (width == width_) return;
  width_ = width;
  if (!Loading()) ForEachControl(udWidth, [](TgxBarItemControl& c) { c.WidthChanged(); });
}

// ---- TgxBarEdit ----

void TgxBarEdit::SetMaxLength(int length) { maxLength_ = length < 1 ? 0 : length; }

void TgxBarEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  UpdateControls();
}

void TgxBarEdit::SetShowCaption(bool v) {
  if (v == showCaption_) return;
  showCaption_ = v;
  if (!Loading()) RelayoutBars();
}

// ---- TCustomgxBarCombo ----

void (*TCustomgxBarCombo::ShowDropDownWindow)(TCustomgxBarCombo&, int, int, TgxBarItemControl*) = nullptr;
void (*TCustomgxBarCombo::HideDropDownWindow)(TCustomgxBarCombo&) = nullptr;

TCustomgxBarCombo::~TCustomgxBarCombo() { droppedFor_ = nullptr; }

void TCustomgxBarCombo::SetShowEditor(bool v) {
  // The value is stored inverted, in hideEditor_.
  if (v == !hideEditor_) return;
  hideEditor_ = !v;
  UpdateControls();
}

bool TCustomgxBarCombo::CheckKeyForDropDownWindow(uint16_t key, TShiftState shift) {
  constexpr uint16_t kReturn = 0x0D, kEscape = 0x1B, kTab = 0x09;
  // Return, Escape and Tab are refused by default; the handler may change accept.
  bool accept = key != kReturn && key != kEscape && key != kTab;
  Fire(OnCheckKeyForDropDownWindow, this, key, shift, accept);
  return accept;
}

TgxBarWindowHandle TCustomgxBarCombo::GetDropDownWindow() {
  TgxBarWindowHandle window = nullptr;
  // The window stays null unless a handler supplies one.
  Fire(OnGetDropDownWindow, this, window);
  return window;
}

void TCustomgxBarCombo::DropDown(int x, int y, TgxBarItemControl* control) {
  // droppedFor_ is set before the window shows; CloseUp acts only while it is set, so OnCloseUp
  // fires once per drop-down.
  droppedFor_ = control;
  if (ShowDropDownWindow) ShowDropDownWindow(*this, x, y, control);
}

void TCustomgxBarCombo::CloseUp() {
  if (!droppedFor_) return;
  droppedFor_ = nullptr;
  if (HideDropDownWindow) HideDropDownWindow(*this);
  Fire(OnCloseUp, this);
}

// ---- TgxBarCustomCombo ----

void (*TgxBarCustomCombo::DrawEntry)(TgxBarCustomCombo&, int, TRect, TgxOwnerDrawState) = nullptr;
void (*TgxBarCustomCombo::SizeDropDown)(TgxBarCustomCombo&) = nullptr;

TgxBarCustomCombo::TgxBarCustomCombo(TComponent* owner)
    : TCustomgxBarCombo(owner), items_(std::make_unique<TStringList>()) {
  // Every change of the strings comes back through ItemsChanged.
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
}

TgxBarCustomCombo::~TgxBarCustomCombo() {
  // The list window goes first: it may still point at the strings.
  DestroyLinks();
  listBox_.reset();
  // The callback is detached so destroying the strings cannot call back into this item.
  items_->OnChange = nullptr;
}

// Negative heights become 0; below 1 MeasureItemHeight uses the text height.
void TgxBarCustomCombo::SetItemHeight(int height) { itemHeight_ = std::max(height, 0); }

void TgxBarCustomCombo::SetItemIndex(int index) {
  // An index outside the list becomes -1, which gives empty text.
  if (index < 0 || index >= items_->Count()) index = -1;
  itemIndex_ = index;
  std::string s = index >= 0 ? items_->Get(index) : std::string();
  // With unchanged text AssignText would not run, so the notifications are repeated here: choosing
  // index 2 of {"A","B","A"} while the text is "A" still updates the controls and fires OnChange.
  if (s == Text()) {
    if (Loading()) return;
    UpdateControls();
    Change();
    UpdateControls();
  } else {
    AssignText(s);
  }
}

void TgxBarCustomCombo::SetText(const std::string& text) {
  // The current index is kept when it already names the text (for duplicates); otherwise the first
  // equal entry is chosen, or -1 when none matches.
  if (!(itemIndex_ >= 0 && itemIndex_ < items_->Count() && items_->Get(itemIndex_) == text)) {
    itemIndex_ = -1;
    for (int i = 0; i < items_->Count(); ++i)
      if (items_->Get(i) == text) {
        itemIndex_ = i;
        break;
      }
  }
  if (text != Text()) AssignText(text);
}

void TgxBarCustomCombo::SetSorted(bool v) {
  if (v == sorted_) return;
  sorted_ = v;
  // Turning sorting off leaves the current order as it is.
  if (!v) return;
  // The callback is detached during Sort so sorting does not call ItemsChanged again.
  items_->OnChange = nullptr;
  items_->Sort();
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  // After sorting, the index moves to the first entry equal to the text.
  itemIndex_ = -1;
  for (int i = 0; i < items_->Count(); ++i)
    if (items_->Get(i) == Text()) {
      itemIndex_ = i;
      break;
    }
  UpdateControls();
}

void TgxBarCustomCombo::ItemsChanged() {
  // Strings changed into an unsorted order are sorted again.
  if (sorted_ && !items_->Sorted()) {
    items_->OnChange = nullptr;
    items_->Sort();
    items_->OnChange = [this](TObject*) { ItemsChanged(); };
  }
  // An index past the end becomes -1, without an update of the controls.
  if (itemIndex_ >= items_->Count())
    itemIndex_ = -1;
  else if (!Loading())
    UpdateControls();
}

namespace {
std::string Upper(std::string s) {
  // The cast to unsigned char keeps toupper defined for bytes above 127.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}
}  // namespace

// Picks the entry with the longest case-insensitive common prefix with text, the earliest on ties,
// and stops at the first full match: {"Apple","Apricot"} with "apr" gives 1; empty text gives -1.
int TgxBarCustomCombo::BestPrefixMatch(const std::vector<std::string>& strings, const std::string& text) {
  std::string t = Upper(text);
  int best = -1;
  size_t bestRun = 0;
  for (size_t i = 0; i < strings.size(); ++i) {
    std::string s = Upper(strings[i]);
    size_t run = 0;
    while (run < s.size() && run < t.size() && s[run] == t[run]) ++run;
    if (run > bestRun) {
      best = static_cast<int>(i);
      bestRun = run;
    }
    if (!t.empty() && run == t.size()) break;
  }
  return best;
}

int TgxBarCustomCombo::MatchTypedText(int current, const std::string& text) const {
  // An exact match at the current index is kept, so duplicates do not jump.
  if (current >= 0 && current < items_->Count() && items_->Get(current) == text) return current;
  return BestPrefixMatch(items_->ToVector(), text);
}

void TgxBarCustomCombo::CurChange(TgxBarItemControl* control) {
  TCustomgxBarCombo::CurChange(control);
  if (!control) return;
  std::string typed;
  if (!control->LiveText(typed)) return;
  // The typed text steers the control's current list index.
  control->SetCurIndex(MatchTypedText(control->CurIndex(), typed));
}

bool TgxBarCustomCombo::CheckKeyForDropDownWindow(uint16_t key, TShiftState shift) {
  constexpr uint16_t kPrior = 0x21, kNext = 0x22, kUp = 0x26, kDown = 0x28;
  constexpr TShiftState kModifiers = ssShift | ssAlt | ssCtrl;
  // Only unmodified Up, Down, kPrior and kNext count; OnCheckKeyForDropDownWindow is not fired
  // here.
  return (shift & kModifiers) == 0 && (key == kUp || key == kDown || key == kPrior || key == kNext);
}

TgxBarWindowHandle TgxBarCustomCombo::GetDropDownWindow() {
  // The program may supply its own window; the list is the fallback (the windowed layer knows it).
  return TCustomgxBarCombo::GetDropDownWindow();
}

void TgxBarCustomCombo::SetDropDownWindowSize() {
  if (SizeDropDown) SizeDropDown(*this);
}

void TgxBarCustomCombo::DrawItem(int index, TRect rect, TgxOwnerDrawState state) {
  // OnDrawItem replaces the default drawing completely.
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  if (DrawEntry) DrawEntry(*this, index, rect, state);
}

int TgxBarCustomCombo::MeasureItemHeight(int index, int textHeight) {
  // The handler may change the height chosen here.
  int h = itemHeight_ >= 1 ? itemHeight_ : textHeight;
  Fire(OnMeasureItem, this, index, h);
  return h;
}

// Example: five heights of 15, DropDownCount 3, fieldWidth 100, scroll bar 16, widths {60,90}: h =
// 4 + 45 = 49, w = max(100 - 4 - 16, 90) + 4 + 16 = 110.
TSize TgxBarCustomCombo::DropDownSize(const std::vector<int>& heights, const std::vector<int>& widths, int fieldWidth,
                                      int scrollBarWidth) const {
  int count = static_cast<int>(heights.size());
  bool scrolls = count > DropDownCount;
  int h = 4;
  for (int i = 0; i < std::min(count, DropDownCount); ++i) h += heights[static_cast<size_t>(i)];
  int w;
  if (DropDownWidth >= 1) {
    w = DropDownWidth;
  } else {
    w = fieldWidth - 4 - (scrolls ? scrollBarWidth : 0);
    for (int x : widths) w = std::max(w, x);
  }
  w += 4;
  if (scrolls) w += scrollBarWidth;
  return {w, h};
}

// ---- Sub-items ----

TCustomgxBarSubItem::TCustomgxBarSubItem(TComponent* owner)
    : TgxBarItem(owner), itemLinks_(std::make_unique<TgxBarItemLinks>(BarManager(), this)) {}

TCustomgxBarSubItem::~TCustomgxBarSubItem() {
  // The item leaves its detaching bar's list before its links go.
  SetDetachingBar(-1);
  DestroyLinks();
  itemLinks_.reset();
}

void TCustomgxBarSubItem::BarManagerChanged() { itemLinks_->SetBarManager(BarManager()); }

int TCustomgxBarSubItem::DetachingBar() const { return detachingBar_ ? detachingBar_->Index() : -1; }

void TCustomgxBarSubItem::SetDetachingBar(int index) {
  TgxBar* bar = nullptr;
  // An index outside the manager's bars means no detaching bar.
  if (BarManager() && index >= 0 && index < BarManager()->Bars().Count()) bar = BarManager()->Bars().Items(index);
  if (bar == detachingBar_) return;
  // The item is taken off the old bar's DetachingItems before joining the new one.
  if (detachingBar_) {
    auto& l = detachingBar_->DetachingItems;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
  }
  detachingBar_ = bar;
  if (bar) bar->DetachingItems.push_back(this);
}

void TCustomgxBarSubItem::BarNotification(TOperation operation, TgxBar* bar) {
  // A freed bar is forgotten.
  if (operation == TOperation::opRemove && bar == detachingBar_) detachingBar_ = nullptr;
}

void TCustomgxBarSubItem::SetShowCaption(bool v) {
  if (v == showCaption_) return;
  showCaption_ = v;
  if (!Loading()) RelayoutBars();
}

// An item recurses when it is this one, or a sub-item whose link list, by HasItem, holds this one.
bool TCustomgxBarSubItem::WouldRecurse(const TgxBarItem* item) const {
  if (item == this) return true;
  auto* sub = SubItemOf(item);
  return sub && sub->itemLinks_->HasItem(this);
}

void TCustomgxBarSubItem::Loaded() {
  TgxBarItem::Loaded();
  // Links read without a manager's form round them are found here.
  itemLinks_->ResolveStoredLinks();
  itemLinks_->ApplyStoredState(true);
}

// ---- Container items ----

int TCustomgxBarContainerItem::AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink,
                                                  bool fireGetData) {
  (void)target, (void)index, (void)ownerLink;
  // The base inserts nothing: it clears the list, lets OnGetData fill it, and records zero
  // inserted links.
  ClearItemList();
  if (fireGetData) Fire(OnGetData, this);
  inserted_ = 0;
  return 0;
}

void TCustomgxBarContainerItem::DeleteListedItemLinks(TgxBarItemLinks& target, int index) {
  // Deletes the inserted_ links at index, stopping early if the target got shorter.
  for (int k = 0; k < inserted_ && index < target.Count(); ++k) target.Delete(index);
  inserted_ = 0;
}

int TgxBarContainerItem::AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink,
                                            bool fireGetData) {
  TCustomgxBarContainerItem::AddListedItemLinks(target, index, ownerLink, fireGetData);
  TgxBarItemLinks& own = ItemLinks();
  int n = 0;
  for (int i = 0; i < own.Count(); ++i) {
    TgxBarItemLink* src = own.Items(i);
    // Links without an item are skipped.
    if (!src->Item()) continue;
    TgxBarItemLink* link = target.Insert(index + n);
    link->Assign(*src);
    // The first inserted link begins a group.
    if (n == 0) link->SetBeginGroup(true);
    // OwnerLink points back at the container's link, so a click marks that link used.
    link->OwnerLink = ownerLink;
    ++n;
  }
  inserted_ = n;
  return n;
}

TgxBarListItem::TgxBarListItem(TComponent* owner) : TCustomgxBarContainerItem(owner) {}

TgxBarListItem::~TgxBarListItem() {
  DestroyLinks();
  // Generated buttons are freed after the item's own links.
  ClearGenerated();
}

void TgxBarListItem::ClearGenerated() {
  std::vector<TgxBarButton*> buttons;
  // The swap empties buttons_ first, so Notification during the deletes finds nothing; the newest
  // button goes first.
  buttons.swap(buttons_);
  for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) delete *it;
}

void TgxBarListItem::SetItemIndex(int index) {
  // Buttons whose Tag equals the new index go down and all others go up.
  if (index < -1 || index >= static_cast<int>(Items.size())) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  for (auto* b : buttons_) b->SetDown(b->Tag == itemIndex_);
}

// Counts the entries that are not "-" up to the index: {"A","-","B"} with itemIndex_ 2 gives 1.
int TgxBarListItem::DataIndex() const {
  if (itemIndex_ < 0) return -1;
  int n = 0;
  for (int i = 0; i <= itemIndex_ && i < static_cast<int>(Items.size()); ++i)
    if (Items[static_cast<size_t>(i)] != "-") ++n;
  return n - 1;
}

void TgxBarListItem::SetDataIndex(int index) {
  // The inverse: data index 1 in {"A","-","B"} selects entry 2.
  int n = -1;
  for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
    if (Items[static_cast<size_t>(i)] == "-") continue;
    if (++n == index) {
      SetItemIndex(i);
      return;
    }
  }
  // Beyond the last entry (or an empty list): nothing is selected.
  SetItemIndex(-1);
}

std::string TgxBarListItem::EntryNumber(int k) {
  // Entries 0 to 8 get "1" to "9"; later ones get letters from 'A', wrapping after 26: k 9 gives
  // "A", k 34 gives "Z".
  if (k < 9) return std::to_string(k + 1);
  return std::string(1, static_cast<char>('A' + (k - 9) % 26));
}

void TgxBarListItem::ClickItem() {
  // While a generated button's control is active the click is ignored, since ButtonClicked handles
  // it.
  for (auto* b : buttons_)
    for (int i = 0; i < b->LinkCount(); ++i)
      if (b->Links(i)->Control() && b->Links(i)->Control()->Active()) return;
  TgxBarItem::ClickItem();
}

int TgxBarListItem::AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink, bool fireGetData) {
  TCustomgxBarContainerItem::AddListedItemLinks(target, index, ownerLink, fireGetData);
  // Buttons are made once and reused; ClearItemList frees them only when they are unlinked.
  if (buttons_.empty()) {
    int k = 0;
    for (int i = 0; i < static_cast<int>(Items.size()); ++i) {
      const std::string& s = Items[static_cast<size_t>(i)];
      if (s == "-") continue;
      auto* b = new TgxBarButton(Owner());
      b->SetBarManager(BarManager());
      b->SetCaption((ShowNumbers ? std::string("&").append(EntryNumber(k)).append(" ") : std::string()) + GetDisplayText(s));
      // Tag holds the entry's index in Items, separators included.
      b->Tag = i;
      b->SetEnabled(Enabled());
      if (ShowCheck) {
        b->SetButtonStyle(TgxBarButtonStyle::bsChecked);
        b->SetDown(i == itemIndex_);
      }
      b->OnClick = [this](TObject* sender) { ButtonClicked(static_cast<TgxBarButton*>(sender)); };
      b->FreeNotification(this);
      buttons_.push_back(b);
      ++k;
    }
  }
  int n = 0;
  for (auto* b : buttons_) {
    TgxBarItemLink* link = target.Insert(index + n);
    link->SetItem(b);
    int i = b->Tag;
    // A group begins at the first link and right after a separator.
    link->SetBeginGroup(n == 0 || (i > 0 && Items[static_cast<size_t>(i - 1)] == "-"));
    link->OwnerLink = ownerLink;
    ++n;
  }
  inserted_ = n;
  return n;
}

void TgxBarListItem::ButtonClicked(TgxBarButton* button) {
  SetItemIndex(button->Tag);
  // Runs the base click, skipping the active-control check of ClickItem.
  TgxBarItem::ClickItem();
}

void TgxBarListItem::Notification(TComponent* component, TOperation operation) {
  TCustomgxBarContainerItem::Notification(component, operation);
  // Freed generated buttons leave buttons_.
  if (operation == TOperation::opRemove)
    buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), component), buttons_.end());
}

void TgxBarListItem::ClearItemList() {
  if (buttons_.empty()) return;
  // Only the first button's link count is checked before all generated buttons are freed.
  if (buttons_.front()->LinkCount() == 0) ClearGenerated();
}
