// Items: the commands and value fields that stand on any number of bars and menus at once through
// their links (BarLinks.h). An item holds what every place that shows it shares (caption, glyph,
// enabled state, visibility, shortcut, hint, category, action and click handler) and tells the
// controls of all its links when it changes. Windowless.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "bars/BarTypes.h"
#include "bars/Bars.h"
#include "classlib/ActnList.h"
#include "classlib/Component.h"
#include "classlib/Menus.h"
#include "classlib/StringList.h"
#include "classlib/Types.h"

class TgxCustomBarManager;
class TgxBarItem;
class TgxBarItemLink;
class TgxBarItemLinks;
class TgxBarItemControl;
class TgxBarPopupMenu;
class TgxBar;
class TgxBarButton;
class TgxBarWindowItem;
class TgxBarEdit;
class TCustomgxBarCombo;
class TgxBarCustomCombo;
class TCustomgxBarContainerItem;

using TgxBarClickItemEvent = std::function<void(TgxCustomBarManager* Sender, TgxBarItem* ClickedItem)>;

// Binds an item to an action: the item follows the action's caption, hint, enabled and visible state,
// image, shortcut, checked state (buttons) and runs the action when clicked.
class TgxBarItemActionLink : public TActionLink {
public:
  explicit TgxBarItemActionLink(TgxBarItem& client) : client_(client) {}
  void SetCaption(const std::string& v) override;
  void SetHint(const std::string& v) override;
  void SetChecked(bool v) override;
  void SetEnabled(bool v) override;
  void SetVisible(bool v) override;
  void SetImageIndex(int v) override;
  void SetShortCut(TShortCut v) override;

  // Whether the item's value still is the action's (a stored form leaves such values to the action).
  enum class TValue { Caption, Checked, Enabled, HelpContext, Hint, ImageIndex, ShortCut, Visible };
  bool IsLinked(TValue value) const;

private:
  TCustomAction* LinkedAction() const;
  TgxBarItem& client_;
};

// While set, the handlers of a click are offered to it first; it returns true when it takes them
// over, to run them later itself (the keyboard hook hands them to the message loop, so that a
// command chosen by its key does not meet that key again in a dialog of its own).
using TgxBarClickDeferrer = std::function<bool(TgxBarItem* Item)>;
TgxBarClickDeferrer& BarClickDeferrer();

class TgxBarItem : public TComponent {
public:
  explicit TgxBarItem(TComponent* owner);
  ~TgxBarItem() override;
  virtual const char* ClassName() const { return "TgxBarItem"; }
  // An open customizing dialog shows the new name at once.
  void SetName(const std::string& name) override;
  // The item as a sub-item (its own menu of links), or nil.
  virtual TCustomgxBarSubItem* AsSubItem() { return nullptr; }
  virtual const TCustomgxBarSubItem* AsSubItem() const { return nullptr; }
  // The item as a button, or nil.
  virtual TgxBarButton* AsButton() { return nullptr; }
  virtual const TgxBarButton* AsButton() const { return nullptr; }
  // The item as a value field: any, an edit field, a combo field, a combo with a string list.
  virtual TgxBarWindowItem* AsWindowItem() { return nullptr; }
  virtual const TgxBarWindowItem* AsWindowItem() const { return nullptr; }
  virtual TgxBarEdit* AsEdit() { return nullptr; }
  virtual TCustomgxBarCombo* AsCombo() { return nullptr; }
  virtual TgxBarCustomCombo* AsListCombo() { return nullptr; }
  // The item as a container (its links generated where it stands), or nil.
  virtual TCustomgxBarContainerItem* AsContainerItem() { return nullptr; }

  TgxCustomBarManager* BarManager() const { return manager_; }
  // The form reader hands the item its manager as parent component.
  void SetBarManager(TgxCustomBarManager* manager);

  TBasicAction* Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }
  // keepOwnValues (a form just read): the action fills in only the values still at their defaults.
  void SetAction(TBasicAction* action, bool keepOwnValues = false);
  TgxBarItemAlign Align() const { return align_; }
  void SetAlign(TgxBarItemAlign align);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int Category() const { return category_; }
  void SetCategory(int category);
  // The category list renumbers items directly while it changes (the setter checks the count).
  void SetCategoryIndex(int category) { category_ = category; }
  const std::string& Description() const { return description_; }
  void SetDescription(const std::string& text);
  // The effective value: every item with a category reads as enabled while the manager customizes.
  bool Enabled() const;
  bool StoredEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  int HelpContext = 0;
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  TgxBarItemVisible Visible() const { return visible_; }
  void SetVisible(TgxBarItemVisible visible);
  // Shows for the user now: ivAlways, or ivInCustomizing while the manager customizes.
  bool Shows() const;
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);
  // The glyph as a bitmap file image (empty for none); the windows turn it into a bitmap.
  const std::string& Glyph() const { return glyph_; }
  void SetGlyph(const std::string& bitmapFile);

  TNotifyEvent OnClick, OnDestroy;

  // The links that show the item, and the one it is being clicked through.
  int LinkCount() const { return static_cast<int>(links_.size()); }
  TgxBarItemLink* Links(int index) const { return links_.at(static_cast<size_t>(index)); }
  TgxBarItemLink* ClickItemLink = nullptr;
  // Visible given while a form is read; the manager applies it when loading ends.
  TgxBarItemVisible LoadedVisible = ivAlways;
  // The action named in a form being read; the manager finds it on its form when loading ends.
  std::string LoadedAction;
  // Whether the item is on its way out (controls check it before they repaint).
  bool ItemDestroying() const { return itemDestroying_; }

  virtual bool CanClick() const { return true; }
  // Whether a toolbar's quick-customizing menu may list a link of this item.
  virtual bool ShowsInQuickCustomizing() const { return true; }
  virtual void Click();
  // Fires the manager's OnClickItem, then DoClick (handed to the click deferrer when one is set);
  // an exception goes to the bar exception handler.
  virtual void ClickItem();
  // Fires the click's handlers now.
  void RunClickHandlers();
  virtual void DoClick();
  // May the item be reached through its caption's accelerator from this link.
  virtual bool AcceleratorEnabled(const TgxBarItemLink* link) const;
  // Hands the item's values to an action: caption, check state (buttons), effective enabled state,
  // help context, hint, image, shortcut, visibility (ivInCustomizing leaves it) and the click
  // handler as its OnExecute.
  virtual void AssignTo(TCustomAction& action) const;
  // Called by the manager when a bar goes (sub-items detaching into it forget it).
  virtual void BarNotification(TOperation operation, TgxBar* bar) { (void)operation, (void)bar; }
  // Applies the streamed Visible when loading ends.
  void ApplyLoadedVisible();

  // Change notifications, each walking the links and telling their controls.
  virtual void CaptionChanged();
  virtual void EnabledChanged();
  virtual void GlyphChanged();
  virtual void ShortCutChanged();
  virtual void VisibleChanged();
  virtual void UpdateControls();
  virtual void RelayoutBars();
  virtual void BarManagerChanged() {}

  // Stored forms: an item is stored as a child of its manager and read back into it.
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }
  void SetParentComponent(TComponent* Value) override;

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void PublishProperties(TFiler& Filer) override;
  friend class TgxBarItemLink;
  friend class TgxBarItemActionLink;
  void AddLink(TgxBarItemLink* link);
  void RemoveLink(TgxBarItemLink* link);
  // Takes the action's values; with checkDefaults only into values still at their defaults.
  virtual void ActionChange(TBasicAction* action, bool checkDefaults);
  // Tells every control of every link (skipping links that override the attribute).
  template <class F>
  void ForEachControl(TgxBarUserDefines skipIf, F f);
  // An open customizing dialog redraws the item.
  void RefreshCustomizing();
  // Destroys every link (last first); the most derived destructor calls it first.
  void DestroyLinks();
  static std::string GetShortHintText(const std::string& hint);
  // Whether a value (a TgxBarItemActionLink::TValue) is stored: not when the action supplies it.
  bool StoredBesideAction(int value) const;
  bool itemDestroying_ = false;

private:
  TgxCustomBarManager* manager_ = nullptr;
  std::unique_ptr<TgxBarItemActionLink> actionLink_;
  std::vector<TgxBarItemLink*> links_;
  TgxBarItemAlign align_ = TgxBarItemAlign::iaLeft;
  std::string caption_, description_, hint_, glyph_;
  int category_ = -1;
  bool enabled_ = true;
  TgxBarItemVisible visible_ = ivAlways;
  TShortCut shortCut_ = 0;
  int imageIndex_ = -1;
};

class TgxBarButton : public TgxBarItem {
public:
  explicit TgxBarButton(TComponent* owner) : TgxBarItem(owner) {}
  ~TgxBarButton() override;
  const char* ClassName() const override { return "TgxBarButton"; }
  TgxBarButton* AsButton() override { return this; }
  const TgxBarButton* AsButton() const override { return this; }

  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  TgxBarButtonStyle ButtonStyle() const { return buttonStyle_; }
  void SetButtonStyle(TgxBarButtonStyle style);
  bool CloseSubMenuOnClick = true;
  bool Down() const { return down_; }
  void SetDown(bool down);
  bool DropDownEnabled() const { return dropDownEnabled_; }
  void SetDropDownEnabled(bool v);
  TgxBarPopupMenu* DropDownMenu() const { return dropDownMenu_; }
  void SetDropDownMenu(TgxBarPopupMenu* menu);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index);
  bool Lowered() const { return lowered_; }
  void SetLowered(bool v);
  TgxBarPaintStyle PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(TgxBarPaintStyle style);
  bool UnclickAfterDoing = true;
  // The drop-down menu named in a form being read; the manager finds it when loading ends.
  std::string LoadedDropDownMenu;

  // A checked button toggles its Down state first.
  void Click() override;
  bool AcceleratorEnabled(const TgxBarItemLink* link) const override;
  // Opens DropDownMenu at the screen point, keeping clear of the button's area.
  void DropDown(int x, int y, int avoidWidth, int avoidHeight);

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void PublishProperties(TFiler& Filer) override;

private:
  void DownChanged();
  bool allowAllUp_ = false, down_ = false, dropDownEnabled_ = true, lowered_ = false;
  TgxBarButtonStyle buttonStyle_ = TgxBarButtonStyle::bsDefault;
  TgxBarPopupMenu* dropDownMenu_ = nullptr;
  int groupIndex_ = 0;
  TgxBarPaintStyle paintStyle_ = TgxBarPaintStyle::psStandard;
};

// Key events of value fields (the field's own key messages are offered to them first; a handler
// that sets the key to 0 consumes it).
using TgxBarKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TgxBarKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// A text value with edit events; it cannot be clicked. The edit field and combo box build on it.
class TgxBarWindowItem : public TgxBarItem {
public:
  explicit TgxBarWindowItem(TComponent* owner) : TgxBarItem(owner) {}
  const char* ClassName() const override { return "TgxBarWindowItem"; }
  TgxBarWindowItem* AsWindowItem() override { return this; }
  const TgxBarWindowItem* AsWindowItem() const override { return this; }
  void PublishProperties(TFiler& Filer) override;
  bool CanClick() const override { return false; }
  const std::string& Text() const { return text_; }
  // When the text differs: stored, the controls updated, OnChange, the controls updated again.
  virtual void SetText(const std::string& text);
  // Width of the field where it stands (kept within 20..600).
  int Width() const { return width_; }
  void SetWidth(int width);
  // The text being edited now: the live text of a link's field while it is edited, else Text.
  std::string CurText() const;
  TNotifyEvent OnChange, OnCurChange, OnEnter, OnExit;
  TgxBarKeyEvent OnKeyDown, OnKeyUp;
  TgxBarKeyPressEvent OnKeyPress;

  // Called by the item controls.
  void Change();
  virtual void CurChange(TgxBarItemControl* control);
  void DoEnter() { Fire(OnEnter, this); }
  void DoExit() { Fire(OnExit, this); }
  void KeyDown(uint16_t& key, TShiftState shift) { Fire(OnKeyDown, this, key, shift); }
  void KeyPress(char& key) { Fire(OnKeyPress, this, key); }
  void KeyUp(uint16_t& key, TShiftState shift) { Fire(OnKeyUp, this, key, shift); }

protected:
  // Stores the text and runs the edit rule (no comparison).
  void AssignText(const std::string& text);

private:
  std::string text_;
  int width_ = 100;
};

// A one-line text field.
class TgxBarEdit : public TgxBarWindowItem {
public:
  explicit TgxBarEdit(TComponent* owner) : TgxBarWindowItem(owner) {}
  const char* ClassName() const override { return "TgxBarEdit"; }
  TgxBarEdit* AsEdit() override { return this; }
  void PublishProperties(TFiler& Filer) override;
  // 0 is no limit; a value below 1 is stored as 0.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int length);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  // The caption beside the field on toolbars (always shown in menus).
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);
  // Its letter reaches it when enabled and its caption shows: in menus, or on a toolbar with
  // ShowCaption.
  bool AcceleratorEnabled(const TgxBarItemLink* link) const override;

private:
  int maxLength_ = 0;
  bool readOnly_ = false, showCaption_ = false;
};

class TCustomgxBarCombo;
// The window a combo drops down is a window handle, kept opaque here.
using TgxBarWindowHandle = void*;
using TgxBarCheckKeyForDropDownWindowEvent =
    std::function<void(TCustomgxBarCombo* Sender, uint16_t Key, TShiftState Shift, bool& AcceptKey)>;
using TgxBarGetDropDownWindowEvent = std::function<void(TCustomgxBarCombo* Sender, TgxBarWindowHandle& Window)>;

// A field with a drop-down window.
class TCustomgxBarCombo : public TgxBarEdit {
public:
  explicit TCustomgxBarCombo(TComponent* owner) : TgxBarEdit(owner) {}
  ~TCustomgxBarCombo() override;
  const char* ClassName() const override { return "TCustomgxBarCombo"; }
  TCustomgxBarCombo* AsCombo() override { return this; }
  void PublishProperties(TFiler& Filer) override;
  bool ShowEditor() const { return !hideEditor_; }
  void SetShowEditor(bool v);
  TgxBarCheckKeyForDropDownWindowEvent OnCheckKeyForDropDownWindow;
  TNotifyEvent OnCloseUp, OnDropDown;
  TgxBarGetDropDownWindowEvent OnGetDropDownWindow;

  // Does the key, pressed while the field is edited with the window open, go to the window.
  virtual bool CheckKeyForDropDownWindow(uint16_t key, TShiftState shift);
  virtual TgxBarWindowHandle GetDropDownWindow();
  // The window's size before it shows (none for a program's own window).
  virtual void SetDropDownWindowSize() {}
  // Opens the window near the screen point for the control (the windowed layer places it).
  void DropDown(int x, int y, TgxBarItemControl* control);
  void CloseUp();
  TgxBarItemControl* DroppedDownControl() const { return droppedFor_; }
  // The windowed layer: showing and hiding the window.
  static void (*ShowDropDownWindow)(TCustomgxBarCombo& combo, int x, int y, TgxBarItemControl* control);
  static void (*HideDropDownWindow)(TCustomgxBarCombo& combo);

protected:
  TgxBarItemControl* droppedFor_ = nullptr;

private:
  bool hideEditor_ = false;
};

class TgxBarCustomCombo;
class TCanvas;
// The owner-draw state bits of the list entries (as the windows define them).
using TgxOwnerDrawState = unsigned;
namespace gxod {
constexpr TgxOwnerDrawState Selected = 1, Focused = 0x10;  // the same bits as the windows' owner-draw state
}  // namespace gxod
using TgxBarDrawItemEvent =
    std::function<void(TgxBarCustomCombo* Sender, int AIndex, TRect ARect, TgxOwnerDrawState AState)>;
using TgxBarMeasureItemEvent = std::function<void(TgxBarCustomCombo* Sender, int AIndex, int& AHeight)>;

// A combo field with a string list, the current index and an owner-drawn drop-down list.
class TgxBarCustomCombo : public TCustomgxBarCombo {
public:
  explicit TgxBarCustomCombo(TComponent* owner);
  ~TgxBarCustomCombo() override;
  const char* ClassName() const override { return "TgxBarCustomCombo"; }
  TgxBarCustomCombo* AsListCombo() override { return this; }
  void PublishProperties(TFiler& Filer) override;
  int DropDownCount = 8;
  int DropDownWidth = 0;
  // 0 is the text height.
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  TStringList& Items() { return *items_; }
  const TStringList& Items() const { return *items_; }
  int ItemIndex() const { return itemIndex_; }
  // Out of range gives -1; the string at the index becomes the text (the index is kept even when
  // another entry has the same string).
  void SetItemIndex(int index);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool v);
  void SetText(const std::string& text) override;
  TgxBarDrawItemEvent OnDrawItem;
  TgxBarMeasureItemEvent OnMeasureItem;

  // The best prefix match of text in the strings (both sides upper-cased): a string replaces the
  // best so far only with a strictly longer common leading run; the first string covering the whole
  // text ends the walk; no common first letter gives -1.
  static int BestPrefixMatch(const std::vector<std::string>& strings, const std::string& text);
  // The control's current index for typed text: kept when its string equals the text, else the best
  // prefix match.
  int MatchTypedText(int current, const std::string& text) const;
  void CurChange(TgxBarItemControl* control) override;
  bool CheckKeyForDropDownWindow(uint16_t key, TShiftState shift) override;
  TgxBarWindowHandle GetDropDownWindow() override;
  void SetDropDownWindowSize() override;

  // Drawing of the entries (the list and the field when it is not edited): the canvas in use is
  // set while drawing; OnDrawItem may draw through it.
  TCanvas* DrawCanvas = nullptr;
  bool DrawingInControl = false;
  virtual void DrawItem(int index, TRect rect, TgxOwnerDrawState state);
  // Entry height: ItemHeight, else the text height given; OnMeasureItem may change it.
  int MeasureItemHeight(int index, int textHeight);
  // The drop-down size for the given measures (height of each entry, width of each string, the
  // field width, the scroll bar width).
  TSize DropDownSize(const std::vector<int>& heights, const std::vector<int>& widths, int fieldWidth,
                     int scrollBarWidth) const;
  // The windowed drop-down list (owned; made by the windowed layer on first use).
  TObject* ListBox() const { return listBox_.get(); }
  void SetListBox(std::unique_ptr<TObject> box) { listBox_ = std::move(box); }
  // The windowed layer draws entries and sizes the list.
  static void (*DrawEntry)(TgxBarCustomCombo& combo, int index, TRect rect, TgxOwnerDrawState state);
  static void (*SizeDropDown)(TgxBarCustomCombo& combo);
  // A list change (the controls follow, the index stays within the list).
  void ItemsChanged();

private:
  std::unique_ptr<TStringList> items_;
  std::unique_ptr<TObject> listBox_;
  int itemIndex_ = -1, itemHeight_ = 0;
  bool sorted_ = false;
};

class TgxBarCombo : public TgxBarCustomCombo {
public:
  explicit TgxBarCombo(TComponent* owner) : TgxBarCustomCombo(owner) {}
  const char* ClassName() const override { return "TgxBarCombo"; }
};

// An item whose own link list is shown as a drop-down menu.
class TCustomgxBarSubItem : public TgxBarItem {
public:
  explicit TCustomgxBarSubItem(TComponent* owner);
  ~TCustomgxBarSubItem() override;
  const char* ClassName() const override { return "TCustomgxBarSubItem"; }
  TCustomgxBarSubItem* AsSubItem() override { return this; }
  const TCustomgxBarSubItem* AsSubItem() const override { return this; }
  // Its menu may be worked on while customizing (a sub-menu item says so itself).
  virtual bool MenuCustomizable() const { return true; }
  void PublishProperties(TFiler& Filer) override;
  bool CanClick() const override { return false; }

  TgxBarItemLinks& ItemLinks() { return *itemLinks_; }
  int BarSize() const { return barSize_; }
  void SetBarSize(int v) { barSize_ = v < 0 ? 0 : v; }
  bool Detachable = false;
  int DetachingBar() const;
  void SetDetachingBar(int index);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool v);
  TNotifyEvent OnDetaching, OnPopup, OnCloseUp;
  TgxBarPaintSubMenuBarEvent OnPaintBar;
  void DoPopup() { Fire(OnPopup, this); }
  void DoCloseUp() { Fire(OnCloseUp, this); }
  void DoDetaching() { Fire(OnDetaching, this); }

  void BarManagerChanged() override;
  void BarNotification(TOperation operation, TgxBar* bar) override;
  // Whether placing item into this sub-item's menu would make a cycle.
  bool WouldRecurse(const TgxBarItem* item) const;

protected:
  void Loaded() override;

private:
  std::unique_ptr<TgxBarItemLinks> itemLinks_;
  TgxBar* detachingBar_ = nullptr;
  int barSize_ = 0;
  bool showCaption_ = true;
};

class TgxBarSubItem : public TCustomgxBarSubItem {
public:
  explicit TgxBarSubItem(TComponent* owner) : TCustomgxBarSubItem(owner) {}
  const char* ClassName() const override { return "TgxBarSubItem"; }
  bool MenuCustomizable() const override { return AllowCustomizing; }
  void PublishProperties(TFiler& Filer) override;
  bool AllowCustomizing = true;
};

// An item that stands in a list as one link but shows links generated right after its position.
class TCustomgxBarContainerItem : public TCustomgxBarSubItem {
public:
  explicit TCustomgxBarContainerItem(TComponent* owner) : TCustomgxBarSubItem(owner) {}
  const char* ClassName() const override { return "TCustomgxBarContainerItem"; }
  TCustomgxBarContainerItem* AsContainerItem() override { return this; }
  TNotifyEvent OnGetData;
  // Inserts the generated links into target at index, marked as generated by ownerLink; returns how
  // many were inserted.
  virtual int AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink, bool fireGetData);
  void DeleteListedItemLinks(TgxBarItemLinks& target, int index);
  virtual void ClearItemList() {}
  virtual bool InsertsBeginGroup() const { return true; }

protected:
  int inserted_ = 0;
};

// One generated button per string of Items ("-" strings make group breaks).
class TgxBarListItem : public TCustomgxBarContainerItem {
public:
  explicit TgxBarListItem(TComponent* owner);
  ~TgxBarListItem() override;
  const char* ClassName() const override { return "TgxBarListItem"; }
  void PublishProperties(TFiler& Filer) override;
  std::vector<std::string> Items;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  // ItemIndex counted over the strings that are not "-".
  int DataIndex() const;
  void SetDataIndex(int index);
  bool ShowCheck = false;
  bool ShowNumbers = true;
  virtual std::string GetDisplayText(const std::string& s) const { return s; }
  void ClickItem() override;
  int AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink, bool fireGetData) override;
  void ClearItemList() override;
  // The generated buttons (while they exist).
  const std::vector<TgxBarButton*>& GeneratedButtons() const { return buttons_; }
  // The caption number of the k-th entry: 1..9, then A, B, C...
  static std::string EntryNumber(int k);

protected:
  void Notification(TComponent* component, TOperation operation) override;

private:
  void ButtonClicked(TgxBarButton* button);
  void ClearGenerated();
  std::vector<TgxBarButton*> buttons_;
  int itemIndex_ = -1;
};

// Inlines its own ItemLinks where it stands.
class TgxBarContainerItem : public TCustomgxBarContainerItem {
public:
  explicit TgxBarContainerItem(TComponent* owner) : TCustomgxBarContainerItem(owner) {}
  const char* ClassName() const override { return "TgxBarContainerItem"; }
  int AddListedItemLinks(TgxBarItemLinks& target, int index, TgxBarItemLink* ownerLink, bool fireGetData) override;
};

// The sub-item an item is, or nil (nil for no item).
inline TCustomgxBarSubItem* SubItemOf(TgxBarItem* item) { return item ? item->AsSubItem() : nullptr; }
inline const TCustomgxBarSubItem* SubItemOf(const TgxBarItem* item) { return item ? item->AsSubItem() : nullptr; }
inline TgxBarButton* ButtonOf(TgxBarItem* item) { return item ? item->AsButton() : nullptr; }
inline const TgxBarButton* ButtonOf(const TgxBarItem* item) { return item ? item->AsButton() : nullptr; }
inline TgxBarWindowItem* WindowItemOf(TgxBarItem* item) { return item ? item->AsWindowItem() : nullptr; }
inline const TgxBarWindowItem* WindowItemOf(const TgxBarItem* item) { return item ? item->AsWindowItem() : nullptr; }
inline TgxBarEdit* EditOf(TgxBarItem* item) { return item ? item->AsEdit() : nullptr; }
inline TCustomgxBarCombo* ComboOf(TgxBarItem* item) { return item ? item->AsCombo() : nullptr; }
inline TgxBarCustomCombo* ListComboOf(TgxBarItem* item) { return item ? item->AsListCombo() : nullptr; }
inline TCustomgxBarContainerItem* ContainerItemOf(TgxBarItem* item) { return item ? item->AsContainerItem() : nullptr; }
