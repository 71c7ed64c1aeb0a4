// The windowless heart of the bar manager: its items in order, categories, groups, bars and popup
// menus, its style and the metrics derived from it, the update lock, customizing mode, category
// visibility, the docking check and the click path; the process-wide list of managers, the
// registry of item classes and the list of temporary items. TgxBarManager (BarManagerWin.h) adds
// what needs the owner form's windows: fonts, brushes, hints, hooks and the form's messages.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bars/BarTypes.h"
#include "bars/BarUtils.h"
#include "classlib/Component.h"

class TgxCustomBarManager;
class TgxBarItem;
class TgxBarItemLink;
class TgxBarItemLinks;
class TgxBarManager;
class TgxBarItemControl;
class TgxBar;
class TgxBars;
class TgxBarGroup;
class TgxBarPopupMenu;
class TCustomgxBarSubItem;

// The designed state of one bar (its properties and a copy of its links).
struct TgxBarDesign {
  TgxBarDesign();
  ~TgxBarDesign();
  std::string Caption;
  bool AllowClose = true, AllowCustomizing = true, AllowQuickCustomizing = true, AllowReset = true;
  TgxBarBorderStyle BorderStyle = TgxBarBorderStyle::bbsSingle;
  TgxBarDockingStyle DockingStyle = dsNone, DockedDockingStyle = dsTop;
  int DockedLeft = 0, DockedTop = 0, FloatLeft = 0, FloatTop = 0, FloatClientWidth = 0, FloatClientHeight = 0, Row = 0;
  bool Hidden = false, MultiLine = false, OneOnRow = false, RotateWhenVertical = true, ShowMark = true, SizeGrip = true;
  bool UseRestSpace = false, Visible = false, WholeRow = false;
  TgxBarDockingStyles NotDocking = 0;
  std::unique_ptr<TgxBarItemLinks> Links;
};

using TgxBarEvent = std::function<void(TgxCustomBarManager* Sender, TgxBar* ABar)>;
using TgxBarVisibleChangeEvent = TgxBarEvent;
using TgxBarItemLinkEvent = std::function<void(TgxCustomBarManager* Sender, TgxBarItemLink* AItemLink)>;
using TgxBarCanDockingEvent =
    std::function<void(TgxBar* Sender, TgxBarDockingStyle Style, TComponent* DockControl, bool& CanDocking)>;
using TgxBarShowPopupEvent = std::function<void(TgxCustomBarManager* Sender, TgxBarItemLinks* PopupItemLinks)>;
using TgxBarClickItemEvent = std::function<void(TgxCustomBarManager* Sender, TgxBarItem* ClickedItem)>;
using TgxBarMenuMergeEvent =
    std::function<void(TgxCustomBarManager* Sender, TgxCustomBarManager* ChildBarManager, bool AddItems)>;

// Category names with the visibility of their items. Changing the list keeps every item's category
// index right and marks the manager's design modified.
class TgxBarManagerCategories {
public:
  explicit TgxBarManagerCategories(TgxCustomBarManager& manager);
  int Count() const { return static_cast<int>(entries_.size()); }
  const std::string& operator[](int index) const { return entries_.at(static_cast<size_t>(index)).Name; }
  int IndexOf(const std::string& name) const;
  int Add(const std::string& name);
  void Insert(int index, const std::string& name);
  // Destroys the items of the category; a list left empty gets "Default" again.
  void Delete(int index);
  void Exchange(int i, int j);
  void Move(int from, int to);
  void Rename(int index, const std::string& name);

private:
  friend class TgxCustomBarManager;
  struct Entry {
    std::string Name;
    TgxBarItemVisible ItemsVisible = ivAlways, LoadedItemsVisible = ivAlways;
    bool LoadedSet = false;
    bool Visible = true;
  };
  void Changed();
  TgxCustomBarManager& manager_;
  std::vector<Entry> entries_;
};

class TgxCustomBarManager : public TComponent {
public:
  // A form (the owner) carries at most one manager: a second one fails before it is registered
  // anywhere ("A Form should contain only a single TgxBarManager").
  explicit TgxCustomBarManager(TComponent* owner);
  ~TgxCustomBarManager() override;
  // The manager with windows (the bars' windows work for it), or nil for a windowless one.
  virtual TgxBarManager* WindowedManager() { return nullptr; }

  // The first manager whose owner is the form.
  static TgxCustomBarManager* ManagerOfForm(const TComponent* form);

  // ---- Options ----
  bool AllowCallFromAnotherForm = false;
  bool AllowReset = true;
  bool AlwaysMerge = false;
  bool AlwaysSaveText = false;
  bool AutoHideEmptyBars() const { return autoHideEmptyBars_; }
  void SetAutoHideEmptyBars(bool v);
  int ButtonArrowWidth() const { return buttonArrowWidth_; }
  void SetButtonArrowWidth(int v);
  int LargeButtonArrowWidth() const { return largeButtonArrowWidth_; }
  void SetLargeButtonArrowWidth(int v);
  bool CanCustomize = true;
  bool LargeIcons() const { return largeIcons_; }
  void SetLargeIcons(bool v);
  TgxBarMenuAnimations MenuAnimations() const { return menuAnimations_; }
  void SetMenuAnimations(TgxBarMenuAnimations v);
  bool MenusShowRecentItemsFirst() const { return menusShowRecentItemsFirst_; }
  void SetMenusShowRecentItemsFirst(bool v);
  int MostRecentItemsPercents() const { return mostRecentItemsPercents_; }
  void SetMostRecentItemsPercents(int v);
  int RecentThreshold() const { return recentThreshold_; }
  TgxBarDockingStyles NotDocking = 0;
  bool ShowFullMenusAfterDelay() const { return showFullMenusAfterDelay_; }
  void SetShowFullMenusAfterDelay(bool v);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  // The main menu bar ends with a close button (drawn flat with FlatCloseButton); a click on it runs
  // OnCloseButtonClick.
  bool ShowCloseButton() const { return showCloseButton_; }
  void SetShowCloseButton(bool v);
  bool FlatCloseButton() const { return flatCloseButton_; }
  void SetFlatCloseButton(bool v);
  bool ShowHintForDisabledItems = true;
  bool ShowShortCutInHint() const { return showShortCutInHint_; }
  void SetShowShortCutInHint(bool v);
  bool StretchGlyphs = true;
  TgxBarManagerStyle Style() const { return style_; }
  void SetStyle(TgxBarManagerStyle style);
  bool UseF10ForMenu = true;
  bool UseFullReset = false;
  int WaitForDockingTime() const { return waitForDockingTime_; }
  void SetWaitForDockingTime(int v);
  std::string RegistryPath, IniFileName;
  bool StoreInRegistry = false, StoreInIniFile = false;
  int HelpContext = 0;

  // ---- Metrics ----
  const TgxStyleMetrics& StyleMetricsOf() const { return styleMetrics_; }
  const TgxSizeMetrics& SizeMetricsOf() const { return sizeMetrics_; }

  // ---- Items, categories, groups, bars, popup menus ----
  int ItemCount() const { return static_cast<int>(items_.size()); }
  TgxBarItem* Items(int index) const;
  void MoveItem(int from, int to);
  void ExchangeItems(int a, int b);
  TgxBarItem* ItemByName(const std::string& name) const;
  int GetItemsByCategory(int category, std::vector<TgxBarItem*>& list) const;
  TgxBarManagerCategories& Categories() { return *categories_; }
  TgxBarItemVisible CategoryItemsVisible(int index) const;
  void SetCategoryItemsVisible(int index, TgxBarItemVisible visible);
  bool CategoryVisible(int index) const;
  void SetCategoryVisible(int index, bool visible);
  // The real index of the n-th visible category, -1 past the last; in design mode every category counts.
  int VisibleCategoryIndex(int n) const;
  int GroupCount() const { return static_cast<int>(groups_.size()); }
  TgxBarGroup* Groups(int index) const { return groups_.at(static_cast<size_t>(index)); }
  TgxBars& Bars() { return *bars_; }
  TgxBar* BarByCaption(const std::string& caption) const;
  TgxBar* BarByName(const std::string& name) const;
  TgxBar* MainMenuBar() const { return mainMenuBar_; }
  int PopupMenuCount() const { return static_cast<int>(popupMenus_.size()); }
  TgxBarPopupMenu* PopupMenus(int index) const { return popupMenus_.at(static_cast<size_t>(index)); }

  // ---- State ----
  bool UpdateLock() const { return updateLock_; }
  void SetUpdateLock(bool lock);
  // A stored layout of the bars is being read back: docks keep the stored row numbers (empty rows
  // stand in for rows not yet filled).
  bool RestoringLayout() const { return restoringLayout_; }
  void SetRestoringLayout(bool on) { restoringLayout_ = on; }
  bool CustomizingMode() const { return customizingMode_; }
  void SetCustomizingMode(bool on);
  // Design mode: the program (or a test) edits the bars themselves. Every link with an item shows,
  // menus show all their entries, the bars behave as while customizing, and the customizing
  // dialog doubles as the editor of categories, commands and groups.
  bool DesignMode() const { return designMode_; }
  void SetDesignMode(bool on);
  // The customizing dialog is open or the manager is in design mode.
  bool IsCustomizing() const { return customizingMode_ || designMode_; }
  TgxBarItemControl* SelectedControl() const { return selectedControl_; }
  void SetSelectedControl(TgxBarItemControl* control);
  bool Modified = false;
  void DesignModified() { Modified = true; }
  bool CanReset() const { return AllowReset && ReadStateCount == 1; }
  int ReadStateCount = 0;
  bool ManagerDestroying() const { return managerDestroying_; }
  // Links are being dragged in customizing mode, or a menu torn off.
  bool Dragging = false, TearingOff = false;
  // The placed link being dragged in customizing mode (none while a command of the dialog is):
  // the customizing frame marks it instead of the selected entry.
  TgxBarItemLink* DraggedLink = nullptr;
  // The bar activated from the keyboard (set by the toolbar window).
  TgxBar* KeyboardActivatedBar = nullptr;

  // ---- The designed state (kept in memory; taken when loading ends, or by the program) ----
  void TakeDesignCopy();
  bool HasDesignCopy() const { return !designBars_.empty() || !designSubItems_.empty(); }
  int DesignBarCount() const { return static_cast<int>(designBars_.size()); }
  const TgxBarItemLinks* DesignLinksOf(const TCustomgxBarSubItem* sub) const;
  // Puts the bar back as designed (the bar at the same index of the copy), with its sub-menus;
  // false when the copy has no such bar. TgxBar::Reset asks first.
  bool ResetBarToDesign(TgxBar* bar);
  // Asks, then gives every link list back the usage data of its designed copy.
  void ResetUsageData();

  // ---- Events ----
  TgxBarEvent OnBarAdd, OnBarAfterReset, OnBarBeforeReset, OnBarClose, OnBarDelete, OnBarDockingStyleChange;
  TgxBarVisibleChangeEvent OnBarVisibleChange;
  TgxBarItemLinkEvent OnItemLinkAdd, OnItemLinkChange, OnItemLinkDelete;
  TNotifyEvent OnCloseButtonClick, OnHelpButtonClick, OnHideCustomizingForm, OnShowCustomizingForm;
  TgxBarCanDockingEvent OnDocking;
  TgxBarShowPopupEvent OnShowCustomizingPopup, OnShowToolbarsPopup;
  TgxBarClickItemEvent OnClickItem;
  // Kept for forms that set it: the bars merge no menus of child forms, so it never fires.
  TgxBarMenuMergeEvent OnMenuMerge;

  virtual void DoClickItem(TgxBarItem* item);
  void DoCloseButtonClick();
  // Fires OnHelpButtonClick; false when no handler is set.
  bool DoHelpButtonClick();
  // May the bar dock with this style at this dock control (nil: floating or an edge dock of the
  // form; isEdgeDock tells which).
  virtual bool CanDock(TgxBar* bar, TgxBarDockingStyle style, TComponent* dockControl, bool isEdgeDock);
  // A dock control of the program's own decides for itself whether the bar may dock in it.
  virtual bool SeparateDockAllows(TComponent* dock, TgxBar* bar) const { (void)dock; (void)bar; return true; }
  // An exception raised by a click handler, inside a catch block. The windowed manager shows it.
  virtual void HandleClickException();
  // The windows of the bars: rebuild after a change of metrics, repaint, relayout.
  virtual void RebuildBarControls() {}
  // A dock control of this manager's form (edge or placed): the only kind a bar docks in.
  virtual bool OwnsDockControl(const TComponent* control) const { return control != nullptr; }
  // Tells an open customizing dialog to refresh.
  virtual void RefreshCustomizingForm() {}
  // The open customizing dialog shows the item in its category (design mode: the item moved).
  virtual void SelectInCustomizingForm(TgxBarItem* item) { (void)item; }
  // Stored forms: a bar's own font (kept by the windowed manager), written after its UseOwnFont.
  virtual void PublishBarFont(TFiler& Filer, TgxBar& bar) { (void)Filer; (void)bar; }
  // A bar of this manager is being freed: what is kept for it goes.
  virtual void BarGoing(TgxBar* bar) { (void)bar; }
  void BarVisibilityChanged(TgxBar* bar);

  // Bookkeeping of the parts (they register themselves).
  void AddItem(TgxBarItem* item);
  void RemoveItem(TgxBarItem* item);
  void AddGroup(TgxBarGroup* group);
  void RemoveGroup(TgxBarGroup* group);
  void AddPopupMenu(TgxBarPopupMenu* menu);
  void RemovePopupMenu(TgxBarPopupMenu* menu);
  void SetMainMenuBar(TgxBar* bar) { mainMenuBar_ = bar; }

  // Stored forms: the groups, then the items with a category, that Root owns.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  // In design mode the items of the same owner named after the manager ("Bars1Open") follow a new
  // name ("Menus1Open"); nothing is renamed when one of the new names is taken.
  void SetName(const std::string& name) override;

protected:
  void Loaded() override;
  // Counts ReadStateCount up.
  void ReadState(TReader& Reader) override;
  // What a stored form names and the form has only now: the items of the links, the dock controls.
  void ResolveStoredForm();
  // The items' actions and drop-down menus, once the items have their stored visibility.
  void ResolveStoredReferences();
  void PublishProperties(TFiler& Filer) override;
  // The categories' visibility: "Categories.ItemsVisibles" and "Categories.Visibles".
  void DefineProperties(TFiler& Filer) override;
  // The window layer hears of the update lock (redraw switched off and on).
  virtual void UpdateLockChanged(bool lock) { (void)lock; }
  virtual void CustomizingModeChanged() {}
  virtual void DesignModeChanged() {}
  // Destroys the bars, groups, popup menus and items; descendants call it first in their destructor.
  void DestroyParts();
  // The main menu bar's end buttons changed (shown, hidden, their look): it is measured and drawn
  // anew, and a selection on it dropped.
  void CloseButtonChanged();
  bool managerDestroying_ = false;

private:
  void RecomputeSizeMetrics();
  void ResetSubItemsIn(TgxBarItemLinks& links, std::set<const void*>& done);
  std::vector<std::unique_ptr<TgxBarDesign>> designBars_;
  std::map<const TCustomgxBarSubItem*, std::unique_ptr<TgxBarItemLinks>> designSubItems_;
  void AfterOptionChange();
  std::unique_ptr<TgxBarManagerCategories> categories_;
  std::unique_ptr<TgxBars> bars_;
  std::vector<TgxBarItem*> items_;
  std::vector<TgxBarGroup*> groups_;
  std::vector<TgxBarPopupMenu*> popupMenus_;
  TgxBar* mainMenuBar_ = nullptr;
  TgxBarItemControl* selectedControl_ = nullptr;
  bool autoHideEmptyBars_ = false, largeIcons_ = false, menusShowRecentItemsFirst_ = true;
  bool showFullMenusAfterDelay_ = true, showHint_ = true, showShortCutInHint_ = false;
  bool showCloseButton_ = false, flatCloseButton_ = false;
  int buttonArrowWidth_ = 9, largeButtonArrowWidth_ = 14, mostRecentItemsPercents_ = 95, recentThreshold_ = 20;
  int waitForDockingTime_ = 21;
  TgxBarMenuAnimations menuAnimations_ = TgxBarMenuAnimations::maNone;
  TgxBarManagerStyle style_ = TgxBarManagerStyle::bmsEnhanced;
  TgxStyleMetrics styleMetrics_;
  TgxSizeMetrics sizeMetrics_;
  bool updateLock_ = false, customizingMode_ = false, designMode_ = false;
  bool restoringLayout_ = false;
  void RecomputeAllLinks();
  bool partsDestroyed_ = false;
};

// Runs a bulk change under the manager's update lock and puts back the previous state.
// Marks a layout restore for the scope.
class TgxBarLayoutRestore {
public:
  explicit TgxBarLayoutRestore(TgxCustomBarManager& manager) : manager_(manager), previous_(manager.RestoringLayout()) {
    manager_.SetRestoringLayout(true);
  }
  ~TgxBarLayoutRestore() { manager_.SetRestoringLayout(previous_); }
  TgxBarLayoutRestore(const TgxBarLayoutRestore&) = delete;
  TgxBarLayoutRestore& operator=(const TgxBarLayoutRestore&) = delete;

private:
  TgxCustomBarManager& manager_;
  bool previous_;
};

class TgxBarUpdateLock {
public:
  explicit TgxBarUpdateLock(TgxCustomBarManager* manager);
  ~TgxBarUpdateLock();
  TgxBarUpdateLock(const TgxBarUpdateLock&) = delete;
  TgxBarUpdateLock& operator=(const TgxBarUpdateLock&) = delete;

private:
  TgxCustomBarManager* manager_;
  bool previous_ = false;
};

// ---- The process-wide list of managers (not owning: each manager is freed by its form). ----
int BarManagerCount();
TgxCustomBarManager* BarManagers(int index);
TgxCustomBarManager* CustomizingBarManager();

// ---- Groups: switch Enabled and Visible of many items (and nested groups) at once. ----
class TgxBarGroup : public TComponent {
public:
  // owner: the form; the group belongs to the manager (a group read from a form gets it as its
  // parent).
  explicit TgxBarGroup(TComponent* owner, TgxCustomBarManager* manager = nullptr);
  ~TgxBarGroup() override;
  TgxCustomBarManager* BarManager() const { return manager_; }
  int Index() const;
  // An open customizing dialog shows the new name at once.
  void SetName(const std::string& name) override;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  TgxBarItemVisible Visible() const { return visible_; }
  void SetVisible(TgxBarItemVisible v);
  int Count() const { return static_cast<int>(members_.size()); }
  TComponent* Items(int index) const { return members_.at(static_cast<size_t>(index)).Component; }
  // The member as an item, or nil for a group.
  TgxBarItem* ItemAt(int index) const { return members_.at(static_cast<size_t>(index)).Item; }
  // Items and groups only, each once; a group that contains this one raises
  // "You cannot create recursive groups".
  void Add(TComponent* member);
  void Remove(TComponent* member);
  int IndexOf(const TComponent* member) const;
  void Move(int from, int to);
  bool Contains(const TgxBarGroup* group) const;

  // Stored forms: a group is stored as a child of its manager; its members by name ("Items"), found
  // among the form's components when loading ends.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void PublishProperties(TFiler& Filer) override;
  void DefineProperties(TFiler& Filer) override;
  void Loaded() override;

private:
  void SetBarManager(TgxCustomBarManager* manager);
  std::vector<std::string> loadedMembers_;
  TgxCustomBarManager* manager_;
  // A member is an item or a group, told apart once when it is added.
  struct TMember {
    TComponent* Component;
    TgxBarItem* Item;
    TgxBarGroup* Group;
  };
  std::vector<TMember> members_;
  bool enabled_ = true;
  TgxBarItemVisible visible_ = ivAlways;
};
TgxBarGroup* CreateGroup(TgxCustomBarManager* manager);

// Registers the groups and item classes for stored forms (done by every manager's constructor).
void RegisterBarClasses();

// ---- The registry of item classes: each item class with the factory of its item control. ----
using TgxItemFactory = std::function<TgxBarItem*(TComponent* owner)>;
using TgxControlFactory = std::function<TgxBarItemControl*(TgxBarItemLink* link)>;
void RegisterItemClass(const std::string& itemClass, const std::string& parentClass, TgxItemFactory itemFactory,
                       TgxControlFactory controlFactory, bool listed);
void UnregisterItemClass(const std::string& itemClass);
int ListedItemClassCount();
// The class name of the index-th listed record; empty out of range.
std::string ListedItemClass(int index);
TgxBarItem* CreateItemOfClass(const std::string& itemClass, TComponent* owner);
// The name a new item of the class gets: the class name without its leading "T" and the smallest
// number n = 1, 2, ... that no item of the manager has as its name (compared without regard to case).
std::string NewItemName(const TgxCustomBarManager* manager, const std::string& itemClass);
// The control factory for an item: its own class's, else its nearest registered ancestor's, so that
// every item kind the program makes gets a control.
TgxControlFactory ControlFactoryFor(const TgxBarItem* item);
// Replaces the control factory of a class (the windowed layer installs the drawing controls).
void SetControlFactory(const std::string& itemClass, TgxControlFactory factory);

// ---- Temporary items (run-time popup entries, category -1). ----
void AddTemporaryItem(TgxBarItem* item);
void RemoveTemporaryItem(TgxBarItem* item);
int TemporaryItemCount();
// Destroys, last first, every temporary item that no link uses any more.
void FreeUnusedTemporaryItems();

// ---- Errors of click handlers outside a manager: windowless code reports through this hook. ----
void SetBarExceptionHandler(std::function<void()> handler);
void HandleBarException();
