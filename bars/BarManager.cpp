/*
 * Keeps the process-wide list of bar managers, the registry of item classes with their item and
 * control factories, and the pool of temporary items. It also implements a manager's categories,
 * option setters, item list and loading, and item groups. Managers join the list in their
 * constructor and leave it in their destructor, and the constructor refuses a second manager for
 * an owner form that already has one. Items store their category as an index, so each category
 * insert, delete or move renumbers the affected items through GetItemsByCategory before the entry
 * vector changes. Groups pass Enabled and Visible down to their members, which are items or nested
 * groups.
 */
#include "bars/BarManager.h"

#include <algorithm>

#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"
#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
// Resource string ids passed to LoadResString: the single-manager error, the recursive-group error
// and the default category name.
constexpr int kSingleManager = 61400;
constexpr int kRecursiveGroups = 61402;
constexpr int kDefaultCategory = 61405;

// The unit's lists live for the whole process: managers and items leave them in their destructors,
// so a late destructor never meets a list that is already gone.
std::vector<TgxCustomBarManager*>& ManagerList() {
  static auto* list = new std::vector<TgxCustomBarManager*>;
  return *list;
}
// Same never-freed pattern for the pool of temporary items that FreeUnusedTemporaryItems sweeps.
std::vector<TgxBarItem*>& TemporaryItems() {
  static auto* list = new std::vector<TgxBarItem*>;
  return *list;
}

// ParentClass lets ControlFactoryFor climb to an ancestor's control. A null ItemFactory means
// CreateItemOfClass cannot make the class. Listed marks the classes ListedItemClass exposes.
struct ItemClassRecord {
  std::string ItemClass, ParentClass;
  TgxItemFactory ItemFactory;
  TgxControlFactory ControlFactory;
  bool Listed = false;
};

std::vector<ItemClassRecord>& Registry();

// A captureless lambda: each call makes a new T owned by the given component.
template <class T>
TgxItemFactory ItemFactoryOf() {
  return [](TComponent* owner) -> TgxBarItem* { return new T(owner); };
}
// Each call makes a new control C for the given link.
template <class C>
TgxControlFactory ControlFactoryOf() {
  return [](TgxBarItemLink* link) -> TgxBarItemControl* { return new C(link); };
}

// The item classes the program makes, each with its control. Abstract classes are declared too
// (without factories) so that a control can be found through the nearest registered ancestor.
std::vector<ItemClassRecord>& Registry() {
  // Built once, on first use, by an immediately invoked lambda. RegisterItemClass later appends
  // records and UnregisterItemClass erases them.
  static auto* records = [] {
    auto* r = new std::vector<ItemClassRecord>;
    r->push_back({"TgxBarButton", "TgxBarItem", ItemFactoryOf<TgxBarButton>(), ControlFactoryOf<TgxBarButtonControl>(), true});
    r->push_back({"TgxBarEdit", "TgxBarWindowItem", ItemFactoryOf<TgxBarEdit>(), nullptr, true});
    r->push_back({"TCustomgxBarCombo", "TgxBarEdit", ItemFactoryOf<TCustomgxBarCombo>(), nullptr, true});
    r->push_back({"TgxBarCombo", "TgxBarCustomCombo", ItemFactoryOf<TgxBarCombo>(), nullptr, true});
    r->push_back({"TgxBarSubItem", "TCustomgxBarSubItem", ItemFactoryOf<TgxBarSubItem>(),
                  ControlFactoryOf<TgxBarSubItemControl>(), true});
    r->push_back({"TgxBarListItem", "TCustomgxBarContainerItem", ItemFactoryOf<TgxBarListItem>(),
                  ControlFactoryOf<TgxBarContainerItemControl>(), true});
    r->push_back({"TgxBarContainerItem", "TCustomgxBarContainerItem", ItemFactoryOf<TgxBarContainerItem>(),
                  ControlFactoryOf<TgxBarContainerItemControl>(), true});
    // Neither factory nor listing: these resolve their control through TgxBarButton.
    r->push_back({"TgxBarQuickCustExtButton", "TgxBarButton", nullptr, nullptr, false});
    r->push_back({"TgxBarQuickCustItem", "TgxBarButton", nullptr, nullptr, false});
    // Classes the table above leaves without a control of their own: they take their ancestor's.
    r->push_back({"TgxBarCustomCombo", "TCustomgxBarCombo", nullptr, nullptr, false});
    r->push_back({"TCustomgxBarSubItem", "TgxBarItem", nullptr, ControlFactoryOf<TgxBarSubItemControl>(), false});
    r->push_back({"TCustomgxBarContainerItem", "TCustomgxBarSubItem", nullptr,
                  ControlFactoryOf<TgxBarContainerItemControl>(), false});
    r->push_back({"TgxBarWindowItem", "TgxBarItem", nullptr, ControlFactoryOf<TgxBarButtonControl>(), false});
    return r;
  }();
  return *records;
}

// Linear search by exact, case-sensitive name that returns the first match. A class registered
// twice is therefore always found as its earlier record.
ItemClassRecord* FindRecord(const std::string& name) {
  for (auto& r : Registry())
    if (r.ItemClass == name) return &r;
  return nullptr;
}

// A function-local static that stays empty until SetBarExceptionHandler is called.
std::function<void()>& ExceptionHandler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

// ---- Manager list, registry, temporary items ----

int BarManagerCount() { return static_cast<int>(ManagerList().size()); }
// An out-of-range index gives nullptr, not an exception.
TgxCustomBarManager* BarManagers(int index) {
  auto& l = ManagerList();
  return index >= 0 && index < static_cast<int>(l.size()) ? l[static_cast<size_t>(index)] : nullptr;
}
// The first manager in list order that is in customizing mode.
TgxCustomBarManager* CustomizingBarManager() {
  for (auto* m : ManagerList())
    if (m->CustomizingMode()) return m;
  return nullptr;
}

void RegisterItemClass(const std::string& itemClass, const std::string& parentClass, TgxItemFactory itemFactory,
                       TgxControlFactory controlFactory, bool listed) {
  // No duplicate check is made; FindRecord keeps returning the first record of a name.
  Registry().push_back({itemClass, parentClass, std::move(itemFactory), std::move(controlFactory), listed});
}

void UnregisterItemClass(const std::string& itemClass) {
  auto& r = Registry();
  auto it = std::find_if(r.begin(), r.end(), [&](const ItemClassRecord& x) { return x.ItemClass == itemClass; });
  // Only the first record with the name is erased.
  if (it != r.end()) r.erase(it);
}

int ListedItemClassCount() {
  return static_cast<int>(std::count_if(Registry().begin(), Registry().end(), [](auto& r) { return r.Listed; }));
}

// Counts only listed records in registry order. With the built-in table, 0 gives TgxBarButton and
// 1 gives TgxBarEdit; a negative or too-large index gives an empty string.
std::string ListedItemClass(int index) {
  if (index < 0) return {};
  for (auto& r : Registry())
    if (r.Listed && index-- == 0) return r.ItemClass;
  return {};
}

TgxBarItem* CreateItemOfClass(const std::string& itemClass, TComponent* owner) {
  ItemClassRecord* r = FindRecord(itemClass);
  // Null both for an unknown name and for a declared class without an item factory.
  return r && r->ItemFactory ? r->ItemFactory(owner) : nullptr;
}

// Example: TgxBarCombo has no control, so the walk goes TgxBarCustomCombo, TCustomgxBarCombo,
// TgxBarEdit, TgxBarWindowItem and returns the TgxBarButtonControl factory.
TgxControlFactory ControlFactoryFor(const TgxBarItem* item) {
  if (!item) return nullptr;
  std::string name = item->ClassName();
  // The depth limit of 16 ends a parent chain that loops. The walk also stops at an empty parent
  // name or at an unregistered class.
  for (int depth = 0; depth < 16 && !name.empty(); ++depth) {
    ItemClassRecord* r = FindRecord(name);
    if (!r) break;
    if (r->ControlFactory) return r->ControlFactory;
    name = r->ParentClass;
  }
  return nullptr;
}

void SetControlFactory(const std::string& itemClass, TgxControlFactory factory) {
  // An unknown class is ignored; no record is created.
  if (ItemClassRecord* r = FindRecord(itemClass)) r->ControlFactory = std::move(factory);
}

void AddTemporaryItem(TgxBarItem* item) {
  auto& l = TemporaryItems();
  // An item is kept only once however often it is added.
  if (std::find(l.begin(), l.end(), item) == l.end()) l.push_back(item);
}
void RemoveTemporaryItem(TgxBarItem* item) {
  auto& l = TemporaryItems();
  l.erase(std::remove(l.begin(), l.end(), item), l.end());
}
int TemporaryItemCount() { return static_cast<int>(TemporaryItems().size()); }
void FreeUnusedTemporaryItems() {
  auto& l = TemporaryItems();
  // Runs backwards because each delete takes the item out of this vector. The bounds check skips
  // an index that is now past the end, in case a destructor took more than one entry out.
  for (int i = static_cast<int>(l.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(l.size())) continue;
    TgxBarItem* item = l[static_cast<size_t>(i)];
    if (item->LinkCount() == 0) delete item;  // leaves the list itself
  }
}

void SetBarExceptionHandler(std::function<void()> handler) { ExceptionHandler() = std::move(handler); }
// The bare throw rethrows the exception being handled, so this must be called from inside a catch
// block; without a handler set, the exception leaves this call.
void HandleBarException() {
  if (ExceptionHandler())
    ExceptionHandler()();
  else
    throw;
}

// ---- Categories ----

TgxBarManagerCategories::TgxBarManagerCategories(TgxCustomBarManager& manager) : manager_(manager) {}

// Any category change marks the manager's design as modified.
void TgxBarManagerCategories::Changed() { manager_.DesignModified(); }

// Case-insensitive comparison through SameText; the first match wins, and -1 means none.
int TgxBarManagerCategories::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (SameText(entries_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

// Duplicate names are allowed; returns the new entry's index.
int TgxBarManagerCategories::Add(const std::string& name) {
  entries_.push_back({name});
  Changed();
  return Count() - 1;
}

// Index equal to Count appends with nothing to renumber. Renumbering runs from the top down so
// that items just moved to c+1 are not collected again. Example: inserting at 1 of 3 moves
// category 2 to 3, then 1 to 2.
void TgxBarManagerCategories::Insert(int index, const std::string& name) {
  if (index < 0 || index > Count()) return;
  if (index < Count()) {
    for (int c = Count() - 1; c >= index; --c) {
      std::vector<TgxBarItem*> items;
      manager_.GetItemsByCategory(c, items);
      for (auto* item : items) item->SetCategoryIndex(c + 1);
    }
  }
  entries_.insert(entries_.begin() + index, Entry{name});
  Changed();
}

// The category's items are deleted in reverse manager order, then higher categories shift down
// one, ascending into the freed slot. Deleting the only category leaves a fresh default-named one,
// so at least one always exists.
void TgxBarManagerCategories::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  std::vector<TgxBarItem*> items;
  manager_.GetItemsByCategory(index, items);
  for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
  for (int c = index + 1; c < Count(); ++c) {
    items.clear();
    manager_.GetItemsByCategory(c, items);
    for (auto* item : items) item->SetCategoryIndex(c - 1);
  }
  entries_.erase(entries_.begin() + index);
  if (entries_.empty()) entries_.push_back({LoadResString(kDefaultCategory)});
  Changed();
}

// Both item lists are gathered before any change, so an item is never swapped twice.
void TgxBarManagerCategories::Exchange(int i, int j) {
  if (i < 0 || j < 0 || i >= Count() || j >= Count() || i == j) return;
  std::vector<TgxBarItem*> a, b;
  manager_.GetItemsByCategory(i, a);
  manager_.GetItemsByCategory(j, b);
  for (auto* item : a) item->SetCategory(j);
  for (auto* item : b) item->SetCategory(i);
  std::swap(entries_[static_cast<size_t>(i)], entries_[static_cast<size_t>(j)]);
  Changed();
}

// The moving items are set aside first, the categories between shift one step toward from, and
// then the moving items take to. Example: from 0 to 2 moves 1 to 0, 2 to 1 and the old 0 to 2.
void TgxBarManagerCategories::Move(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= Count() || to >= Count()) return;
  std::vector<TgxBarItem*> moving;
  manager_.GetItemsByCategory(from, moving);
  int step = from < to ? 1 : -1;
  for (int c = from + step; c != to + step; c += step) {
    std::vector<TgxBarItem*> items;
    manager_.GetItemsByCategory(c, items);
    for (auto* item : items) item->SetCategoryIndex(c - step);
  }
  for (auto* item : moving) item->SetCategoryIndex(to);
  Entry e = entries_[static_cast<size_t>(from)];
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, e);
  Changed();
}

// No check for duplicate names.
void TgxBarManagerCategories::Rename(int index, const std::string& name) {
  if (index < 0 || index >= Count()) return;
  entries_[static_cast<size_t>(index)].Name = name;
  Changed();
}

// ---- Manager ----

namespace {
TComponent* CheckedSingleManager(TComponent* owner) {
  // Checked before the manager exists, so a refused manager is never in the list the hooks walk,
  // and the check cannot find the new manager itself.
  if (owner && TgxCustomBarManager::ManagerOfForm(owner)) throw Exception(LoadResString(kSingleManager));
  // Returns the owner unchanged so the check can run inside the base-class initializer.
  return owner;
}
}  // namespace

// Joins the manager list before anything else. The default category is written directly rather
// than through Add, which would call DesignModified. Modified is reset last so a new manager
// starts unmodified.
TgxCustomBarManager::TgxCustomBarManager(TComponent* owner) : TComponent(CheckedSingleManager(owner)) {
  ManagerList().push_back(this);
  // Forms name the classes of groups and items.
  RegisterBarClasses();
  categories_ = std::make_unique<TgxBarManagerCategories>(*this);
  categories_->entries_.push_back({LoadResString(kDefaultCategory)});
  bars_ = std::make_unique<TgxBars>(*this);
  styleMetrics_ = StyleMetrics(style_);
  RecomputeSizeMetrics();
  Modified = false;
}

// Parts go first while the manager is still in the list, then it leaves the list.
TgxCustomBarManager::~TgxCustomBarManager() {
  DestroyParts();
  auto& l = ManagerList();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// Runs at most once because of partsDestroyed_. Each while loop ends only because the deleted
// object removes itself from the vector, as ~TgxBarGroup does through RemoveGroup. Customizing
// mode is left before anything is freed.
void TgxCustomBarManager::DestroyParts() {
  if (partsDestroyed_) return;
  managerDestroying_ = true;
  if (customizingMode_) SetCustomizingMode(false);
  while (!popupMenus_.empty()) delete popupMenus_.back();
  while (!groups_.empty()) delete groups_.back();
  bars_->Clear();
  while (!items_.empty()) delete items_.back();
  partsDestroyed_ = true;
}

// The first registered manager whose Owner is the form; null for a null form.
TgxCustomBarManager* TgxCustomBarManager::ManagerOfForm(const TComponent* form) {
  if (!form) return nullptr;
  for (auto* m : ManagerList())
    if (m->Owner() == form) return m;
  return nullptr;
}

void TgxCustomBarManager::AfterOptionChange() {
  DesignModified();
  RefreshCustomizingForm();
}

// Turning the option off only clears the AutoHidden marks; bars hidden by it stay hidden.
void TgxCustomBarManager::SetAutoHideEmptyBars(bool v) {
  if (v == autoHideEmptyBars_) return;
  autoHideEmptyBars_ = v;
  if (!v)
    for (int i = 0; i < bars_->Count(); ++i) bars_->Items(i)->AutoHidden = false;
}

// Widths below 2 and unchanged values are ignored; otherwise the size metrics change and every bar
// window is rebuilt.
void TgxCustomBarManager::SetButtonArrowWidth(int v) {
  if (v < 2 || v == buttonArrowWidth_) return;
  buttonArrowWidth_ = v;
  RecomputeSizeMetrics();
  RebuildBarControls();
}

void TgxCustomBarManager::SetLargeButtonArrowWidth(int v) {
  if (v < 2 || v == largeButtonArrowWidth_) return;
  largeButtonArrowWidth_ = v;
  RecomputeSizeMetrics();
  RebuildBarControls();
}

void TgxCustomBarManager::SetLargeIcons(bool v) {
  if (v == largeIcons_) return;
  largeIcons_ = v;
  RecomputeSizeMetrics();
  AfterOptionChange();
  RebuildBarControls();
}

void TgxCustomBarManager::SetMenuAnimations(TgxBarMenuAnimations v) {
  if (v == menuAnimations_) return;
  menuAnimations_ = v;
  AfterOptionChange();
}

void TgxCustomBarManager::SetMenusShowRecentItemsFirst(bool v) {
  if (v == menusShowRecentItemsFirst_) return;
  menusShowRecentItemsFirst_ = v;
  AfterOptionChange();
}

// Out-of-range values are clamped, so 150 becomes 100 and -5 becomes 0. The threshold is derived
// here, and unlike the other options no AfterOptionChange follows.
void TgxCustomBarManager::SetMostRecentItemsPercents(int v) {
  v = std::clamp(v, 0, 100);
  if (v == mostRecentItemsPercents_) return;
  mostRecentItemsPercents_ = v;
  recentThreshold_ = RecentThresholdFor(v);
}

void TgxCustomBarManager::SetShowFullMenusAfterDelay(bool v) {
  if (v == showFullMenusAfterDelay_) return;
  showFullMenusAfterDelay_ = v;
  AfterOptionChange();
}

void TgxCustomBarManager::SetShowHint(bool v) {
  if (v == showHint_) return;
  showHint_ = v;
  AfterOptionChange();
}

void TgxCustomBarManager::SetShowCloseButton(bool v) {
  if (v == showCloseButton_) return;
  showCloseButton_ = v;
  CloseButtonChanged();
}

void TgxCustomBarManager::SetFlatCloseButton(bool v) {
  if (v == flatCloseButton_) return;
  flatCloseButton_ = v;
  CloseButtonChanged();
}

void TgxCustomBarManager::CloseButtonChanged() {
  // The main menu bar is measured anew; a selection on it would point at a moved entry.
  if (selectedControl_ && mainMenuBar_ && selectedControl_->ItemLink() &&
      &selectedControl_->ItemLink()->Collection() == &mainMenuBar_->ItemLinks())
    SetSelectedControl(nullptr);
  RebuildBarControls();
}

void TgxCustomBarManager::DoCloseButtonClick() {
  if (OnCloseButtonClick) OnCloseButtonClick(this);
}

// Reports whether a handler ran, so the caller can fall back when there is none.
bool TgxCustomBarManager::DoHelpButtonClick() {
  if (!OnHelpButtonClick) return false;
  OnHelpButtonClick(this);
  return true;
}

void TgxCustomBarManager::SetShowShortCutInHint(bool v) {
  if (v == showShortCutInHint_) return;
  showShortCutInHint_ = v;
  AfterOptionChange();
}

void TgxCustomBarManager::SetStyle(TgxBarManagerStyle style) {
  if (style == style_) return;
  style_ = style;
  styleMetrics_ = StyleMetrics(style);
  RecomputeSizeMetrics();
  RebuildBarControls();
  RefreshCustomizingForm();
}

// Negative times are ignored.
void TgxCustomBarManager::SetWaitForDockingTime(int v) {
  if (v >= 0) waitForDockingTime_ = v;
}

void TgxCustomBarManager::RecomputeSizeMetrics() {
  sizeMetrics_ = SizeMetrics(style_, largeIcons_, buttonArrowWidth_);
}

TgxBarItem* TgxCustomBarManager::Items(int index) const {
  return index >= 0 && index < ItemCount() ? items_[static_cast<size_t>(index)] : nullptr;
}

// Erase then insert, so to is the position in the final order.
void TgxCustomBarManager::MoveItem(int from, int to) {
  if (from < 0 || to < 0 || from >= ItemCount() || to >= ItemCount() || from == to) return;
  TgxBarItem* item = items_[static_cast<size_t>(from)];
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, item);
  DesignModified();
}

void TgxCustomBarManager::ExchangeItems(int a, int b) {
  if (a < 0 || b < 0 || a >= ItemCount() || b >= ItemCount() || a == b) return;
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
  DesignModified();
}

// An empty name never matches; the comparison is case-insensitive and the first match wins.
TgxBarItem* TgxCustomBarManager::ItemByName(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (auto* item : items_)
    if (SameText(item->Name(), name)) return item;
  return nullptr;
}

// Appends to list without clearing it, so callers pass a fresh vector or clear it between calls,
// as Delete does. Returns how many were added.
int TgxCustomBarManager::GetItemsByCategory(int category, std::vector<TgxBarItem*>& list) const {
  int n = 0;
  for (auto* item : items_)
    if (item->Category() == category) list.push_back(item), ++n;
  return n;
}

// Out-of-range indexes read as ivNever.
TgxBarItemVisible TgxCustomBarManager::CategoryItemsVisible(int index) const {
  if (index < 0 || index >= categories_->Count()) return ivNever;
  return categories_->entries_[static_cast<size_t>(index)].ItemsVisible;
}

// While loading, the value is only remembered and Loaded applies it later. Only items whose
// Visible still equals the category's old value follow the change; items set individually keep
// theirs.
void TgxCustomBarManager::SetCategoryItemsVisible(int index, TgxBarItemVisible v) {
  if (index < 0 || index >= categories_->Count()) return;
  auto& entry = categories_->entries_[static_cast<size_t>(index)];
  if (Loading()) {
    entry.LoadedItemsVisible = v;
    entry.LoadedSet = true;
    return;
  }
  TgxBarItemVisible old = entry.ItemsVisible;
  entry.ItemsVisible = v;
  std::vector<bool> hadLinks;
  // Snapshot of which bars had visible links before the change, so that only bars this change
  // emptied are auto-hidden.
  for (int i = 0; i < bars_->Count(); ++i) hadLinks.push_back(!bars_->Items(i)->ItemLinks().VisibleLinks().empty());
  {
    TgxBarUpdateLock lock(this);
    std::vector<TgxBarItem*> items;
    GetItemsByCategory(index, items);
    if (v == ivAlways) std::reverse(items.begin(), items.end());
    for (auto* item : items)
      if (item->Visible() == old) item->SetVisible(v);
    if (autoHideEmptyBars_) {
      for (int i = 0; i < bars_->Count(); ++i) {
        TgxBar* bar = bars_->Items(i);
        bool hasLinks = !bar->ItemLinks().VisibleLinks().empty();
        // Example: a bar whose only visible links belong to this category goes empty under ivNever
        // and is hidden and marked AutoHidden; a later ivAlways gives it links again and shows it.
        if (v == ivNever && !hasLinks && hadLinks[static_cast<size_t>(i)] && bar->Visible()) {
          bar->SetVisible(false);
          bar->AutoHidden = true;
        } else if (v == ivAlways && hasLinks && bar->AutoHidden) {
          bar->SetVisible(true);
          bar->AutoHidden = false;
        }
      }
    }
  }
  if (v != old) DesignModified();
}

bool TgxCustomBarManager::CategoryVisible(int index) const {
  if (index < 0 || index >= categories_->Count()) return false;
  return categories_->entries_[static_cast<size_t>(index)].Visible;
}

void TgxCustomBarManager::SetCategoryVisible(int index, bool visible) {
  if (index < 0 || index >= categories_->Count()) return;
  bool& v = categories_->entries_[static_cast<size_t>(index)].Visible;
  if (v == visible) return;
  v = visible;
  DesignModified();
}

// In design mode every category counts, so n maps to itself. Otherwise n counts only visible ones:
// with visibility true, false, true, n = 1 gives 2.
int TgxCustomBarManager::VisibleCategoryIndex(int n) const {
  if (designMode_) return n >= 0 && n < categories_->Count() ? n : -1;
  for (int i = 0; i < categories_->Count(); ++i)
    if (CategoryVisible(i) && n-- == 0) return i;
  return -1;
}

// Exact, case-sensitive caption comparison, unlike ItemByName; the first bar matching wins.
TgxBar* TgxCustomBarManager::BarByCaption(const std::string& caption) const {
  for (int i = 0; i < bars_->Count(); ++i)
    if (bars_->Items(i)->Caption() == caption) return bars_->Items(i);
  return nullptr;
}

TgxBar* TgxCustomBarManager::BarByName(const std::string& name) const {
  for (int i = 0; i < bars_->Count(); ++i)
    if (bars_->Items(i)->Name() == name) return bars_->Items(i);
  return nullptr;
}

// UpdateLockChanged fires only on a real change of state.
void TgxCustomBarManager::SetUpdateLock(bool lock) {
  if (lock == updateLock_) return;
  updateLock_ = lock;
  UpdateLockChanged(lock);
}

// Recomputes the link lists of every bar, every sub-item and every popup menu.
void TgxCustomBarManager::RecomputeAllLinks() {
  for (int i = 0; i < bars_->Count(); ++i) bars_->Items(i)->ItemLinks().Recompute();
  for (auto* item : items_)
    if (auto* sub = SubItemOf(item)) sub->ItemLinks().Recompute();
  for (auto* menu : popupMenus_) menu->ItemLinks().Recompute();
}

// The selection survives only while customizing.
void TgxCustomBarManager::SetDesignMode(bool on) {
  if (on == designMode_) return;
  designMode_ = on;
  RecomputeAllLinks();
  if (!IsCustomizing()) selectedControl_ = nullptr;
  DesignModeChanged();
}

// Link lists are recomputed first, then ivInCustomizing items are notified, and only then does the
// selection go when customizing ends.
void TgxCustomBarManager::SetCustomizingMode(bool on) {
  if (on == customizingMode_) return;
  customizingMode_ = on;
  RecomputeAllLinks();
  // Items shown only in customizing mode get or lose their controls.
  for (auto* item : items_)
    if (item->Visible() == ivInCustomizing) item->VisibleChanged();
  if (!on) selectedControl_ = nullptr;
  CustomizingModeChanged();
}

void TgxCustomBarManager::SetSelectedControl(TgxBarItemControl* control) {
  if (control == selectedControl_) return;
  TgxBarItemControl* old = selectedControl_;
  selectedControl_ = control;
  // The entry losing the selection loses its customizing frame (a control going away clears the
  // selection with nothing new: it is not drawn again).
  if (old && control && old->Parent() && !old->Parent()->ViewDestroying()) old->Parent()->RepaintControl(old);
}

void TgxCustomBarManager::DoClickItem(TgxBarItem* item) {
  if (OnClickItem) OnClickItem(this, item);
}

// The bar's own NotDocking set wins. For an edge dock or no dock control the manager's NotDocking
// set decides; otherwise SeparateDockAllows does. OnDocking is called with the result before it is
// returned.
bool TgxCustomBarManager::CanDock(TgxBar* bar, TgxBarDockingStyle style, TComponent* dockControl, bool isEdgeDock) {
  bool can;
  if (bar && InDockingSet(bar->NotDocking, style))
    can = false;
  else if (!dockControl || isEdgeDock)
    can = !InDockingSet(NotDocking, style);
  else
    can = SeparateDockAllows(dockControl, bar);
  if (OnDocking) OnDocking(bar, style, dockControl, can);
  return can;
}

void TgxCustomBarManager::HandleClickException() { HandleBarException(); }

// The event is skipped while the manager is tearing down its parts.
void TgxCustomBarManager::BarVisibilityChanged(TgxBar* bar) {
  RefreshCustomizingForm();
  if (!managerDestroying_ && OnBarVisibleChange) OnBarVisibleChange(this, bar);
}

// Add keeps a single entry; Remove drops every occurrence.
void TgxCustomBarManager::AddItem(TgxBarItem* item) {
  if (std::find(items_.begin(), items_.end(), item) == items_.end()) items_.push_back(item);
}
void TgxCustomBarManager::RemoveItem(TgxBarItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}
void TgxCustomBarManager::AddGroup(TgxBarGroup* group) {
  if (std::find(groups_.begin(), groups_.end(), group) == groups_.end()) groups_.push_back(group);
}
void TgxCustomBarManager::RemoveGroup(TgxBarGroup* group) {
  groups_.erase(std::remove(groups_.begin(), groups_.end(), group), groups_.end());
}
void TgxCustomBarManager::AddPopupMenu(TgxBarPopupMenu* menu) {
  if (std::find(popupMenus_.begin(), popupMenus_.end(), menu) == popupMenus_.end()) popupMenus_.push_back(menu);
}
void TgxCustomBarManager::RemovePopupMenu(TgxBarPopupMenu* menu) {
  popupMenus_.erase(std::remove(popupMenus_.begin(), popupMenus_.end(), menu), popupMenus_.end());
}

// The stored form is resolved first. Inside one update lock come loaded item visibility (over a
// copy of items_), references, stored link state and bar visibility. Loaded category ItemsVisible
// values are applied after the lock, with LoadedSet cleared before each call.
void TgxCustomBarManager::Loaded() {
  TComponent::Loaded();
  ResolveStoredForm();
  {
    TgxBarUpdateLock lock(this);
    for (auto* item : std::vector<TgxBarItem*>(items_)) item->ApplyLoadedVisible();
    ResolveStoredReferences();
    for (int i = 0; i < bars_->Count(); ++i) {
      TgxBar* bar = bars_->Items(i);
      bar->ItemLinks().ApplyStoredState(true);
      if (bar->HasLoadedVisible) bar->SetVisible(bar->LoadedVisible);
    }
  }
  for (int i = 0; i < categories_->Count(); ++i) {
    auto& e = categories_->entries_[static_cast<size_t>(i)];
    if (e.LoadedSet) {
      e.LoadedSet = false;
      SetCategoryItemsVisible(i, e.LoadedItemsVisible);
    }
  }
  // What the form made is the design (a stored layout is read after this).
  TakeDesignCopy();
}

// Remembers the previous lock state so nested locks restore it. Example: the outer lock turns
// false to true; the inner one keeps true and restores true; the outer then restores false. A null
// manager makes the lock do nothing.
TgxBarUpdateLock::TgxBarUpdateLock(TgxCustomBarManager* manager) : manager_(manager) {
  if (manager_) {
    previous_ = manager_->UpdateLock();
    manager_->SetUpdateLock(true);
  }
}
TgxBarUpdateLock::~TgxBarUpdateLock() {
  if (manager_) manager_->SetUpdateLock(previous_);
}

// ---- Groups ----

void TgxBarGroup::SetName(const std::string& name) {
  TComponent::SetName(name);
  if (manager_ && manager_->IsCustomizing()) manager_->RefreshCustomizingForm();
}

// manager_ starts null so that SetBarManager sees a change and registers the group.
TgxBarGroup::TgxBarGroup(TComponent* owner, TgxCustomBarManager* manager) : TComponent(owner), manager_(nullptr) {
  SetBarManager(manager);
}

// Moving to another manager leaves the old one's list and free notification before joining the new
// one.
void TgxBarGroup::SetBarManager(TgxCustomBarManager* manager) {
  if (manager == manager_) return;
  if (manager_) {
    manager_->RemoveGroup(this);
    RemoveFreeNotification(manager_);
  }
  manager_ = manager;
  if (manager_) {
    manager_->AddGroup(this);
    FreeNotification(manager_);
  }
}

TgxBarGroup::~TgxBarGroup() {
  if (manager_) manager_->RemoveGroup(this);
}

int TgxBarGroup::Index() const {
  if (!manager_) return -1;
  for (int i = 0; i < manager_->GroupCount(); ++i)
    if (manager_->Groups(i) == this) return i;
  return -1;
}

// No lock is taken while loading or destroying. A copy of members_ is iterated so that calls on
// members cannot disturb the loop; each member is either an item or a nested group.
void TgxBarGroup::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  TgxBarUpdateLock lock(Loading() || Destroying() ? nullptr : manager_);
  for (const TMember& m : std::vector<TMember>(members_)) {
    if (m.Item) m.Item->SetEnabled(v);
    else m.Group->SetEnabled(v);
  }
}

void TgxBarGroup::SetVisible(TgxBarItemVisible v) {
  if (v == visible_) return;
  visible_ = v;
  TgxBarUpdateLock lock(Loading() || Destroying() ? nullptr : manager_);
  for (const TMember& m : std::vector<TMember>(members_)) {
    if (m.Item) m.Item->SetVisible(v);
    else m.Group->SetVisible(v);
  }
}

// Depth-first search through nested groups; Add's check keeps the nesting free of cycles, so the
// recursion ends.
bool TgxBarGroup::Contains(const TgxBarGroup* group) const {
  for (const TMember& m : members_) {
    if (m.Group == group) return true;
    if (m.Group && m.Group->Contains(group)) return true;
  }
  return false;
}

// Duplicates are ignored. A group that is this one or already contains it throws. Components that
// are neither items nor groups are silently dropped. FreeNotification lets Notification remove a
// member when it is destroyed.
void TgxBarGroup::Add(TComponent* member) {
  if (!member || IndexOf(member) >= 0) return;
  // Anything may be offered (a stored form names its members): only items and groups join.
  auto* g = dynamic_cast<TgxBarGroup*>(member);
  auto* item = g ? nullptr : dynamic_cast<TgxBarItem*>(member);
  if (g && (g == this || g->Contains(this))) throw Exception(LoadResString(kRecursiveGroups));
  if (!g && !item) return;
  members_.push_back({member, item, g});
  member->FreeNotification(this);
}

void TgxBarGroup::Remove(TComponent* member) {
  int i = IndexOf(member);
  if (i >= 0) members_.erase(members_.begin() + i);
}

int TgxBarGroup::IndexOf(const TComponent* member) const {
  auto it = std::find_if(members_.begin(), members_.end(), [member](const TMember& m) { return m.Component == member; });
  return it == members_.end() ? -1 : static_cast<int>(it - members_.begin());
}

void TgxBarGroup::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  TMember m = members_[static_cast<size_t>(from)];
  members_.erase(members_.begin() + from);
  members_.insert(members_.begin() + to, m);
}

// Any removed component leaves the members, and a destroyed manager is forgotten.
void TgxBarGroup::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  members_.erase(std::remove_if(members_.begin(), members_.end(), [component](const TMember& m) { return m.Component == component; }),
                 members_.end());
  if (component == manager_) manager_ = nullptr;
}

// The group is owned by the manager's owner form; a null manager gives null.
TgxBarGroup* CreateGroup(TgxCustomBarManager* manager) {
  return manager ? new TgxBarGroup(manager->Owner(), manager) : nullptr;
}
