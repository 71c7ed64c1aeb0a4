// Item links: one item placed on one bar, sub-menu or popup menu at one position, with the place's
// own caption, glyph, paint style and width, a group break and its visibility; and the link list of
// one owner, which decides which links are shown now (available, visible, shown and most recently
// used order). The windows draw exactly the shown links and make one item control for each.
// Windowless.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "bars/BarTypes.h"
#include "classlib/Menus.h"
#include "classlib/Object.h"
#include "classlib/Types.h"

class TgxCustomBarManager;
class TgxBarItem;
class TgxBarItemLinks;
class TgxBarItemControl;
class TgxBarControlView;
class TgxBar;
class TCustomgxBarSubItem;
class TgxBarPopupMenu;
class TComponent;

class TgxBarItemLink : public TObject {
public:
  explicit TgxBarItemLink(TgxBarItemLinks& collection);
  ~TgxBarItemLink() override;

  TgxBarItemLinks& Collection() const { return collection_; }
  int Index() const;

  // The effective value: the separator of a hidden link passes to the next shown one.
  bool BeginGroup() const;
  bool OwnBeginGroup() const { return beginGroup_; }
  void SetBeginGroup(bool v);
  int Data = 0;
  TgxBarItem* Item() const { return item_; }
  // nil destroys the link; an item that would make a cycle of sub-items raises an exception.
  void SetItem(TgxBarItem* item);
  bool MostRecentlyUsed() const { return mostRecentlyUsed_; }
  void SetMostRecentlyUsed(bool v);
  const std::string& UserCaption() const { return userCaption_; }
  void SetUserCaption(const std::string& caption);
  TgxBarUserDefines UserDefine() const { return userDefine_; }
  void SetUserDefine(TgxBarUserDefines flags);
  const std::string& UserGlyph() const { return userGlyph_; }
  void SetUserGlyph(const std::string& bitmapFile);
  TgxBarPaintStyle UserPaintStyle() const { return userPaintStyle_; }
  void SetUserPaintStyle(TgxBarPaintStyle style);
  int UserWidth() const { return userWidth_; }
  void SetUserWidth(int width);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);

  // Effective look.
  std::string Caption() const;
  const std::string& Glyph() const;
  TgxBarPaintStyle PaintStyle() const;
  int Width() const;

  // The item shows and the link is visible.
  bool Shows() const;
  bool AcceleratorMatch(unsigned short key, TShiftState shift) const;
  // Moves the link to the front of the recent order (and counts a use); climbs the menu chain.
  void MarkUsed(bool count);
  void Assign(const TgxBarItemLink& source);

  TgxBarItemControl* Control() const { return control_; }
  // Made when the link is shown in an existing window; freed when it is hidden.
  void CreateControl();
  void DestroyControl();
  // Set by the window's layout, emptied on re-layout.
  TRect ItemRect;
  // The link whose container item generated this one.
  TgxBarItemLink* OwnerLink = nullptr;
  int UseCount = 0;
  bool LoadedVisible = true;
  int StoredRecentIndex = -1, StoredUseCount = -1;
  // Whether this link is the one being dragged in the customizing dialog.
  bool BeingDragged = false;

private:
  friend class TgxBarItemControl;
  friend class TgxBarItemLinks;
  friend class TgxBarItem;
  void Changed();
  void ApplyMostRecentlyUsedRule();
  TgxBarItemLinks& collection_;
  TgxBarItem* item_ = nullptr;
  TgxBarItemControl* control_ = nullptr;
  bool beginGroup_ = false, mostRecentlyUsed_ = true, visible_ = true;
  std::string userCaption_, userGlyph_;
  TgxBarUserDefines userDefine_ = 0;
  TgxBarPaintStyle userPaintStyle_ = TgxBarPaintStyle::psStandard;
  int userWidth_ = 0;
};

// A link as a stored form holds it: its item by name, found when the form has been read (the items
// are read after the lists that link them).
struct TgxBarStoredLink {
  std::string ItemName;
  bool BeginGroup = false;
  int Data = 0;
  bool MostRecentlyUsed = true;
  std::string UserCaption;
  TgxBarUserDefines UserDefine = 0;
  std::string UserGlyph;
  TgxBarPaintStyle UserPaintStyle = TgxBarPaintStyle::psStandard;
  int UserWidth = 0;
  bool Visible = true;
};

class TgxBarItemLinks : public TObject {
public:
  // owner: the bar, sub-item or popup menu the list belongs to; a list of none (a design copy).
  TgxBarItemLinks(TgxCustomBarManager* manager, TgxBar* owner);
  TgxBarItemLinks(TgxCustomBarManager* manager, TCustomgxBarSubItem* owner);
  TgxBarItemLinks(TgxCustomBarManager* manager, TgxBarPopupMenu* owner);
  explicit TgxBarItemLinks(TgxCustomBarManager* manager);
  ~TgxBarItemLinks() override;

  TgxCustomBarManager* BarManager() const { return manager_; }
  void SetBarManager(TgxCustomBarManager* manager) { manager_ = manager; }
  TgxBar* OwnerBar() const { return ownerBar_; }
  TCustomgxBarSubItem* OwnerSubItem() const { return ownerSubItem_; }
  TgxBarPopupMenu* OwnerPopupMenu() const { return ownerPopupMenu_; }
  // The owner as a component (the sub-item or popup menu; nil for a bar or none).
  TComponent* OwnerComponent() const;

  int Count() const { return static_cast<int>(links_.size()); }
  TgxBarItemLink* Items(int index) const;
  TgxBarItemLink* Add();
  TgxBarItemLink* Insert(int index);
  // A new link of item at the end (or at index).
  TgxBarItemLink* AddItem(TgxBarItem* item, int index = -1);
  void Delete(int index);
  void Clear();
  void Move(int from, int to);
  int IndexOf(const TgxBarItemLink* link) const;
  void Assign(const TgxBarItemLinks& source);
  bool Loading() const { return loading_; }
  TNotifyEvent OnChange;
  bool UseRecentItems = true;
  // Lists that the toolbars popup and the customizing popup fill are nobody's design.
  bool Temporary = false;

  // The window that shows the list (nil while none).
  TgxBarControlView* BarControl() const { return barControl_; }
  void SetBarControl(TgxBarControlView* view);
  // Makes the window through the installed view factory; nil when there is none.
  TgxBarControlView* CreateBarControl();
  void DestroyBarControl();

  // Available: the item shows. Visible: available and the link's own Visible. Shown: what the
  // window displays now. Recent: every link, most recently used first.
  const std::vector<TgxBarItemLink*>& AvailableLinks() const { return available_; }
  const std::vector<TgxBarItemLink*>& VisibleLinks() const { return visibleLinks_; }
  const std::vector<TgxBarItemLink*>& ShownLinks() const { return shown_; }
  const std::vector<TgxBarItemLink*>& RecentOrder() const { return recent_; }
  int ShownIndexOf(const TgxBarItemLink* link) const;
  int VisibleIndexOf(const TgxBarItemLink* link) const;
  int AvailableIndexOf(const TgxBarItemLink* link) const;
  void Recompute();

  // Whether recent items apply: not in the standard style; then the root list of the menu chain
  // decides through its UseRecentItems.
  bool RecentItemsApply() const;
  // How many links a menu opened in recent mode shows; -1 for all.
  int RecentCount() const;
  int RecentLimit() const { return recentLimit_; }
  void SetRecentLimit(int limit);
  void RestoreRecentLimit();
  void MoveInRecentOrder(TgxBarItemLink* link, int position);

  // Keyboard navigation over the shown links (wrapping round).
  TgxBarItemLink* FirstSelectable() const;
  TgxBarItemLink* LastSelectable() const;
  TgxBarItemLink* NextSelectable(const TgxBarItemLink* link, bool forward) const;
  // The link whose accelerator matches the key, searching after `after` and wrapping round.
  TgxBarItemLink* FindAccelerator(unsigned short key, TShiftState shift, const TgxBarItemLink* after) const;
  // A visible link left out of the shown ones (a less-used entry of a shortened menu) with that key.
  TgxBarItemLink* FindHiddenAccelerator(unsigned short key, TShiftState shift) const;
  // Offers a shortcut to the links (sub-menus and drop-down menus below them too); true when one
  // item took it.
  bool FindShortCut(TShortCut shortCut);
  // Whether the item stands in this list or in a sub-item's list below it.
  bool HasItem(const TgxBarItem* item) const;
  void ClearRects();
  // After loading: the MostRecentlyUsed rule, the kept Visible values and stored recent positions.
  void ApplyStoredState(bool applyVisible);
  void CopyRecentFlags(const TgxBarItemLinks& source);
  // Use counts, MostRecentlyUsed flags and the recent order of the other list, position by position.
  void CopyUsageData(const TgxBarItemLinks& source);

  // Stored forms: the links of the list as stored (those whose item has a name), and the links read
  // from a form, made into links by ResolveStoredLinks once the items are there. A name that no item
  // of the manager has, or an item that would make a cycle of sub-menus, drops its link.
  std::vector<TgxBarStoredLink> StoredLinks() const;
  std::vector<TgxBarStoredLink> PendingLinks;
  void ResolveStoredLinks();

private:
  friend class TgxBarItemLink;
  void CollectionChanged();
  bool InRecentChain() const;
  TgxCustomBarManager* manager_;
  TgxBar* ownerBar_ = nullptr;
  TCustomgxBarSubItem* ownerSubItem_ = nullptr;
  TgxBarPopupMenu* ownerPopupMenu_ = nullptr;
  std::vector<std::unique_ptr<TgxBarItemLink>> links_;
  std::vector<TgxBarItemLink*> available_, visibleLinks_, shown_, recent_;
  TgxBarControlView* barControl_ = nullptr;
  int recentLimit_ = -1, previousRecentLimit_ = -1;
  bool loading_ = false, destroying_ = false;
};

// Virtual key and the Shift/Ctrl state that type a character; the windowed layer installs the
// system's keyboard layout (VkKeyScanA). Returns false when no key types it.
using TgxKeyScan = bool (*)(char c, unsigned short& key, TShiftState& shift);
void SetBarKeyScan(TgxKeyScan scan);
