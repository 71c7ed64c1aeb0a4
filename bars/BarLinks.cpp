/*
 * Implements item links and the TgxBarItemLinks list that owns them. A link places a bar item on a
 * bar, sub-menu or popup menu and can override its caption, glyph, paint style and width. The list
 * holds links_ as the owning list in display order, plus derived lists: available_ (links whose
 * item shows), visibleLinks_ (those also visible), shown_ (visible links cut down by the recent
 * limit) and recent_ (most-recently-used order). Recompute rebuilds the derived lists and, while a
 * bar control view is attached, keeps one control per shown link. Insert, Delete and Move reach
 * Recompute through CollectionChanged. Link setters report through Changed, which stays silent
 * while the manager loads.
 */
#include "bars/BarLinks.h"

#include <algorithm>
#include <cctype>

#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLayoutStorage.h"
#include "bars/BarManager.h"
#include "bars/BarUtils.h"
#include "bars/BarViews.h"
#include "bars/Bars.h"
#include "classlib/Exception.h"
#include "classlib/ResStrings.h"

namespace {
constexpr int kRecursiveSubItems = 61403;

// Lowercase letters map to their uppercase codes and digits to themselves, with no shift, so 'q'
// gives 'Q'. Any other character fails, and its accelerator never matches unless SetBarKeyScan
// installs another scanner.
bool DefaultKeyScan(char c, unsigned short& key, TShiftState& shift) {
  shift = 0;
  if (c >= 'a' && c <= 'z') {
    key = static_cast<unsigned short>(c - 'a' + 'A');
    return true;
  }
  if (c >= '0' && c <= '9') {
    key = static_cast<unsigned short>(c);
    return true;
  }
  return false;
}
TgxKeyScan gKeyScan = DefaultKeyScan;

// The product is formed in 64 bits and rounded half up for non-negative values. (7, 50, 100) gives
// (350 + 50) / 100 = 4.
int MulDivRound(int a, int b, int c) {
  long long p = static_cast<long long>(a) * b;
  return static_cast<int>((p + c / 2) / c);
}

template <class T>
int IndexIn(const std::vector<T*>& v, const T* x) {
  auto it = std::find(v.begin(), v.end(), x);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}
}  // namespace

// Passing null restores the default scanner.
void SetBarKeyScan(TgxKeyScan scan) { gKeyScan = scan ? scan : DefaultKeyScan; }

TgxBarViewFactory& BarViewFactory() {
  static TgxBarViewFactory factory;
  return factory;
}

// ---- TgxBarItemLink ----

TgxBarItemLink::TgxBarItemLink(TgxBarItemLinks& collection) : collection_(collection) {
  // A new link starts at the manager's recent threshold as its use count.
  if (auto* m = collection.BarManager()) UseCount = m->RecentThreshold();
}

TgxBarItemLink::~TgxBarItemLink() {
  DestroyControl();
  if (item_) item_->RemoveLink(this);
}

int TgxBarItemLink::Index() const { return collection_.IndexOf(this); }

// Gives the effective group break among shown links. The first shown link never starts a group,
// and a link that is not shown returns its own flag. Otherwise a hidden available link between
// this link and the previous shown one can carry its break over. With available A, B(group), C and
// shown A, C, C reports true.
bool TgxBarItemLink::BeginGroup() const {
  int pos = collection_.ShownIndexOf(this);
  if (pos == 0) return false;
  if (pos < 0 || beginGroup_) return beginGroup_;
  const auto& shown = collection_.ShownLinks();
  int from = collection_.AvailableIndexOf(shown[static_cast<size_t>(pos - 1)]);
  int to = collection_.AvailableIndexOf(this);
  const auto& avail = collection_.AvailableLinks();
  for (int i = from + 1; i < to; ++i)
    if (avail[static_cast<size_t>(i)]->BeginGroup()) return true;
  return false;
}

void TgxBarItemLink::SetBeginGroup(bool v) {
  if (v == beginGroup_) return;
  beginGroup_ = v;
  if (control_) control_->CaptionChanged();
  Changed();
}

// A null item deletes this link from its list, which destroys this object. For a real item, the
// old control and registration are dropped first. If the item would recurse into the owning
// sub-item, the link is left without an item and the exception propagates.
void TgxBarItemLink::SetItem(TgxBarItem* item) {
  if (item == item_) return;
  if (!item) {
    collection_.Delete(Index());  // this link is gone now
    return;
  }
  DestroyControl();
  if (item_) item_->RemoveLink(this);
  item_ = nullptr;
  if (TCustomgxBarSubItem* owner = collection_.OwnerSubItem(); owner && owner->WouldRecurse(item)) {
    collection_.Recompute();
    throw Exception(LoadResString(kRecursiveSubItems));
  }
  item_ = item;
  item->AddLink(this);
  collection_.Recompute();
  TComponent* ownerComponent = collection_.OwnerComponent();
  // The recent rule is skipped while the list or its owner component loads; ApplyStoredState runs
  // it later.
  if (!collection_.Loading() && !(ownerComponent && ownerComponent->Loading())) ApplyMostRecentlyUsedRule();
  Changed();
}

// A most-recently-used link gets the manager's threshold and moves to the front of the recent
// order, but only if it shows. Any other link gets count 0, moves to the end, and asks a docked
// toolbar view for a later relayout.
void TgxBarItemLink::ApplyMostRecentlyUsedRule() {
  if (mostRecentlyUsed_) {
    if (auto* m = collection_.BarManager()) UseCount = m->RecentThreshold();
    MarkUsed(false);
  } else {
    UseCount = 0;
    collection_.MoveInRecentOrder(this, static_cast<int>(collection_.recent_.size()) - 1);
    TgxBarControlView* view = collection_.BarControl();
    if (view && view->ViewKind() == TgxBarViewKind::Toolbar && view->IsDocked()) view->PostRelayout();
  }
}

void TgxBarItemLink::SetMostRecentlyUsed(bool v) {
  if (v == mostRecentlyUsed_) return;
  mostRecentlyUsed_ = v;
  ApplyMostRecentlyUsedRule();
  if (auto* view = collection_.BarControl()) view->Relayout();
  Changed();
}

void TgxBarItemLink::SetUserCaption(const std::string& caption) {
  userCaption_ = caption;
  userDefine_ |= udCaption;
  if (control_) control_->CaptionChanged();
  Changed();
}

// Each flag being cleared resets its value. Going from udCaption|udWidth to udCaption empties
// nothing but sets the user width to 0.
void TgxBarItemLink::SetUserDefine(TgxBarUserDefines flags) {
  if (flags == userDefine_) return;
  TgxBarUserDefines cleared = userDefine_ & ~flags;
  userDefine_ = flags;
  if (cleared & udCaption) userCaption_.clear();
  if (cleared & udGlyph) userGlyph_.clear();
  if (cleared & udPaintStyle) userPaintStyle_ = TgxBarPaintStyle::psStandard;
  if (cleared & udWidth) userWidth_ = 0;
  if (control_) {
    control_->CaptionChanged();
    if (control_) control_->GlyphChanged();
  }
  Changed();
}

void TgxBarItemLink::SetUserGlyph(const std::string& bitmapFile) {
  userGlyph_ = bitmapFile;
  userDefine_ |= udGlyph;
  if (control_) control_->GlyphChanged();
  Changed();
}

// Setting a style equal to the current effective one sets no override flag.
void TgxBarItemLink::SetUserPaintStyle(TgxBarPaintStyle style) {
  if (style == PaintStyle()) return;
  userPaintStyle_ = style;
  userDefine_ |= udPaintStyle;
  if (control_) control_->PaintStyleChanged();
  Changed();
}

// The width is clamped first. If the clamped width equals the current one, no flag is set.
void TgxBarItemLink::SetUserWidth(int width) {
  width = ClampWidth(width);
  if (width == Width()) return;
  userWidth_ = width;
  userDefine_ |= udWidth;
  if (control_) control_->WidthChanged();
  Changed();
}

// While the manager or the list loads, only LoadedVisible is recorded; Assign or ApplyStoredState
// applies it later. Showing a link moves it to the front of the recent order, and hiding it moves
// it to the end.
void TgxBarItemLink::SetVisible(bool v) {
  auto* m = collection_.BarManager();
  if ((m && m->Loading()) || collection_.Loading()) {
    LoadedVisible = v;
    return;
  }
  if (v == visible_) return;
  visible_ = v;
  LoadedVisible = v;
  collection_.Recompute();
  if (v)
    MarkUsed(false);
  else
    collection_.MoveInRecentOrder(this, static_cast<int>(collection_.recent_.size()) - 1);
  Changed();
}

std::string TgxBarItemLink::Caption() const {
  return (userDefine_ & udCaption) || !item_ ? userCaption_ : item_->Caption();
}

const std::string& TgxBarItemLink::Glyph() const {
  return (userDefine_ & udGlyph) || !item_ ? userGlyph_ : item_->Glyph();
}

TgxBarPaintStyle TgxBarItemLink::PaintStyle() const {
  if ((userDefine_ & udPaintStyle) || !item_) return userPaintStyle_;
  if (auto* b = ButtonOf(item_)) return b->PaintStyle();
  return TgxBarPaintStyle::psStandard;
}

int TgxBarItemLink::Width() const {
  if (userDefine_ & udWidth) return userWidth_;
  if (auto* w = WindowItemOf(item_)) return w->Width();
  // Without an override, only window items give a width; every other item gives 0.
  return 0;
}

bool TgxBarItemLink::Shows() const { return item_ && item_->Shows() && visible_; }

// For an uppercase accelerator, the pressed Shift bit is ignored. With default scanning, 'F'
// matches both F and Shift+F, while 'f' matches only F with neither Shift nor Ctrl.
bool TgxBarItemLink::AcceleratorMatch(unsigned short key, TShiftState shift) const {
  char c = AcceleratorChar(Caption());
  if (!c) return false;
  char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != c) shift &= ~static_cast<TShiftState>(ssShift);
  unsigned short vk = 0;
  TShiftState need = 0;
  if (!gKeyScan(lower, vk, need)) return false;
  return key == vk && (shift & (ssShift | ssCtrl)) == (need & (ssShift | ssCtrl));
}

// Only shown links count. The link moves to the front of the recent order. The use then climbs: in
// a sub-item's list, to the link of that sub-item whose control is active (or to its OwnerLink);
// otherwise to the link the view was opened from. The climb ends at a list with neither.
void TgxBarItemLink::MarkUsed(bool count) {
  if (!Shows()) return;
  TgxBarControlView* view = collection_.BarControl();
  bool wasShown = control_ != nullptr;
  collection_.MoveInRecentOrder(this, 0);
  if (count) ++UseCount;
  auto* m = collection_.BarManager();
  if (view && view->ViewKind() == TgxBarViewKind::Toolbar && view->IsDocked() && !wasShown && m &&
      m->Style() != TgxBarManagerStyle::bmsStandard)
    view->PostRelayout();
  // The use climbs the chain of open menus.
  if (TCustomgxBarSubItem* sub = collection_.OwnerSubItem()) {
    for (int i = 0; i < sub->LinkCount(); ++i) {
      TgxBarItemLink* l = sub->Links(i);
      if (l->Control() && l->Control()->Active()) {
        (l->OwnerLink ? l->OwnerLink : l)->MarkUsed(count);
        break;
      }
    }
  } else if (view && view->OpenedFromLink() && view->OpenedFromLink() != this) {
    view->OpenedFromLink()->MarkUsed(count);
  }
}

// The user values are copied before SetItem, and userDefine_ after it. beginGroup_ takes the
// source's effective group break, not its own flag.
void TgxBarItemLink::Assign(const TgxBarItemLink& source) {
  Data = source.Data;
  userCaption_ = source.userCaption_;
  userGlyph_ = source.userGlyph_;
  userPaintStyle_ = source.userPaintStyle_;
  userWidth_ = source.userWidth_;
  if (source.item_) SetItem(source.item_);
  userDefine_ = source.userDefine_;
  beginGroup_ = source.BeginGroup();
  SetVisible(source.visible_);
}

void TgxBarItemLink::CreateControl() {
  TgxBarControlView* view = collection_.BarControl();
  if (control_ || !view || !item_) return;
  TgxControlFactory factory;
  // When the view draws window items as buttons, a button control is used instead of the item's
  // own factory. Without a factory no control is made.
  if (WindowItemOf(item_) && view->DrawsWindowItemsAsButtons())
    factory = [](TgxBarItemLink* l) -> TgxBarItemControl* { return new TgxBarButtonControl(l); };
  else
    factory = ControlFactoryFor(item_);
  if (factory) control_ = factory(this);
}

void TgxBarItemLink::DestroyControl() {
  delete control_;  // clears control_ itself
  control_ = nullptr;
}

void TgxBarItemLink::Changed() {
  auto* m = collection_.BarManager();
  if (m && !m->Loading() && m->OnItemLinkChange) m->OnItemLinkChange(m, this);
}

// ---- TgxBarItemLinks ----

TgxBarItemLinks::TgxBarItemLinks(TgxCustomBarManager* manager, TgxBar* owner) : manager_(manager), ownerBar_(owner) {}
TgxBarItemLinks::TgxBarItemLinks(TgxCustomBarManager* manager, TCustomgxBarSubItem* owner)
    : manager_(manager), ownerSubItem_(owner) {}
TgxBarItemLinks::TgxBarItemLinks(TgxCustomBarManager* manager, TgxBarPopupMenu* owner)
    : manager_(manager), ownerPopupMenu_(owner) {}
TgxBarItemLinks::TgxBarItemLinks(TgxCustomBarManager* manager) : manager_(manager) {}

// destroying_ keeps Delete from recomputing and firing OnChange while the list is torn down.
TgxBarItemLinks::~TgxBarItemLinks() {
  destroying_ = true;
  DestroyBarControl();
  while (!links_.empty()) Delete(Count() - 1);
}

TComponent* TgxBarItemLinks::OwnerComponent() const {
  if (ownerSubItem_) return ownerSubItem_;
  return ownerPopupMenu_;
}

TgxBarItemLink* TgxBarItemLinks::Items(int index) const {
  // An out-of-range index gives null.
  return index >= 0 && index < Count() ? links_[static_cast<size_t>(index)].get() : nullptr;
}

TgxBarItemLink* TgxBarItemLinks::Add() { return Insert(Count()); }

TgxBarItemLink* TgxBarItemLinks::Insert(int index) {
  // The index is clamped: -3 becomes 0, and 99 on four links becomes 4. The new link goes to the
  // end of the recent order.
  index = std::clamp(index, 0, Count());
  auto link = std::make_unique<TgxBarItemLink>(*this);
  TgxBarItemLink* raw = link.get();
  links_.insert(links_.begin() + index, std::move(link));
  recent_.push_back(raw);
  if (manager_ && !manager_->Loading() && manager_->OnItemLinkAdd) manager_->OnItemLinkAdd(manager_, raw);
  CollectionChanged();
  return raw;
}

TgxBarItemLink* TgxBarItemLinks::AddItem(TgxBarItem* item, int index) {
  // A negative index appends. If SetItem throws, the new link is deleted again and the exception
  // rethrown, so the list keeps its earlier contents.
  TgxBarItemLink* link = Insert(index < 0 ? Count() : index);
  try {
    link->SetItem(item);
  } catch (...) {
    Delete(link->Index());
    throw;
  }
  return link;
}

void TgxBarItemLinks::Delete(int index) {
  TgxBarItemLink* link = Items(index);
  if (!link) return;
  if (manager_ && !manager_->ManagerDestroying() && manager_->OnItemLinkDelete) manager_->OnItemLinkDelete(manager_, link);
  // A dragged link's group break moves to its neighbour.
  TgxBarItemLink* next = Items(index + 1);
  // Applies only to a link being dragged that has a successor. A dragged first link clears its
  // successor's break. A dragged link that began a group hands its break to a successor without
  // one. Every other case leaves the successor alone.
  bool moveGroup = link->BeingDragged && next;
  bool nextGroup = false;
  if (moveGroup) {
    if (index == 0 && next->OwnBeginGroup()) nextGroup = false;
    else if (link->OwnBeginGroup() && !next->OwnBeginGroup()) nextGroup = true;
    else moveGroup = false;
  }
  link->DestroyControl();
  recent_.erase(std::remove(recent_.begin(), recent_.end(), link), recent_.end());
  auto owned = std::move(links_[static_cast<size_t>(index)]);
  links_.erase(links_.begin() + index);
  // Out of every list before it is freed: nothing may reach it through them any more.
  available_.erase(std::remove(available_.begin(), available_.end(), link), available_.end());
  visibleLinks_.erase(std::remove(visibleLinks_.begin(), visibleLinks_.end(), link), visibleLinks_.end());
  shown_.erase(std::remove(shown_.begin(), shown_.end(), link), shown_.end());
  owned.reset();
  if (moveGroup) next->beginGroup_ = nextGroup;
  if (!destroying_) CollectionChanged();
}

void TgxBarItemLinks::Clear() {
  while (!links_.empty()) Delete(Count() - 1);
}

void TgxBarItemLinks::Move(int from, int to) {
  // Out-of-range or equal indices are ignored. The recent order is not touched.
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  auto link = std::move(links_[static_cast<size_t>(from)]);
  links_.erase(links_.begin() + from);
  links_.insert(links_.begin() + to, std::move(link));
  CollectionChanged();
}

int TgxBarItemLinks::IndexOf(const TgxBarItemLink* link) const {
  for (size_t i = 0; i < links_.size(); ++i)
    if (links_[i].get() == link) return static_cast<int>(i);
  return -1;
}

void TgxBarItemLinks::Assign(const TgxBarItemLinks& source) {
  if (&source == this) return;
  // loading_ makes each copied link's SetVisible only record LoadedVisible. Links without an item
  // are skipped.
  loading_ = true;
  try {
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
      TgxBarItemLink* src = source.Items(i);
      if (!src->Item()) continue;
      Add()->Assign(*src);
    }
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  for (auto& l : links_) {
    bool v = l->LoadedVisible;
    // Inverting visible_ first keeps SetVisible from returning early, so it runs its recompute and
    // recent-order move.
    l->visible_ = !v;  // force the setter to act
    l->SetVisible(v);
  }
  Recompute();
}

void TgxBarItemLinks::CollectionChanged() {
  if (destroying_) return;
  Recompute();
  Fire(OnChange, this);
}

void TgxBarItemLinks::SetBarControl(TgxBarControlView* view) {
  // Every control is destroyed and every rect cleared on a change of view; a new view gets its
  // controls through Recompute.
  if (view == barControl_) return;
  for (auto& l : links_) l->DestroyControl();
  ClearRects();
  barControl_ = view;
  if (view) Recompute();
}

TgxBarControlView* TgxBarItemLinks::CreateBarControl() {
  if (barControl_) return barControl_;
  auto& f = BarViewFactory();
  if (f.CreateBarControl) SetBarControl(f.CreateBarControl(this));
  return barControl_;
}

void TgxBarItemLinks::DestroyBarControl() {
  // The view is detached first. The factory then destroys it unless the view is already being
  // destroyed.
  TgxBarControlView* view = barControl_;
  if (!view) return;
  SetBarControl(nullptr);
  if (!view->ViewDestroying() && BarViewFactory().DestroyBarControl) BarViewFactory().DestroyBarControl(view);
}

int TgxBarItemLinks::ShownIndexOf(const TgxBarItemLink* link) const { return IndexIn(shown_, link); }
int TgxBarItemLinks::VisibleIndexOf(const TgxBarItemLink* link) const { return IndexIn(visibleLinks_, link); }
int TgxBarItemLinks::AvailableIndexOf(const TgxBarItemLink* link) const { return IndexIn(available_, link); }

void TgxBarItemLinks::Recompute() {
  available_.clear();
  visibleLinks_.clear();
  // In design mode every link with an item is worked on, hidden or not.
  const bool design = manager_ && manager_->DesignMode() && !Temporary;
  for (auto& l : links_) {
    if (!l->item_) continue;
    if (design) {
      available_.push_back(l.get());
      visibleLinks_.push_back(l.get());
      continue;
    }
    if (!l->item_->Shows()) continue;
    available_.push_back(l.get());
    if (l->visible_) visibleLinks_.push_back(l.get());
  }
  if (recentLimit_ < 0 || design) {
    shown_ = visibleLinks_;
  } else {
    // Takes the first recentLimit_ visible links in recent order and sorts them back into display
    // order. With visible A, B, C, D, recent order D, A, C, B and limit 2, D and A are taken and
    // shown as A, D.
    shown_.clear();
    for (auto* l : recent_) {
      if (static_cast<int>(shown_.size()) >= recentLimit_) break;
      if (VisibleIndexOf(l) >= 0) shown_.push_back(l);
    }
    std::sort(shown_.begin(), shown_.end(),
              [&](auto* a, auto* b) { return VisibleIndexOf(a) < VisibleIndexOf(b); });
  }
  if (!barControl_ || barControl_->ViewDestroying()) return;
  // The window keeps one control per shown link, and none for the others.
  for (auto& l : links_) {
    bool shown = ShownIndexOf(l.get()) >= 0;
    if (shown && !l->control_)
      l->CreateControl();
    else if (!shown && l->control_)
      l->DestroyControl();
  }
  barControl_->Relayout();
}

// Walks up from sub-menu lists through parent views to a bar or popup-menu list, for at most 64
// steps, and uses the UseRecentItems of the list it reaches.
bool TgxBarItemLinks::RecentItemsApply() const {
  if (!manager_ || manager_->Style() == TgxBarManagerStyle::bmsStandard || manager_->DesignMode()) return false;
  const TgxBarItemLinks* list = this;
  for (int depth = 0; depth < 64; ++depth) {
    if (list->OwnerBar() || list->OwnerPopupMenu()) break;
    TgxBarControlView* view = list->barControl_;
    TgxBarControlView* parent = view ? view->ParentView() : nullptr;
    if (!parent || !parent->ViewLinks()) break;
    list = parent->ViewLinks();
  }
  return list->UseRecentItems;
}

// Gives -1 when recent items do not apply, when no link is visible, or when every visible link
// makes the cut. With counts from 0 to 10 and a percentage of 30, threshold = 0 + round(10 * 70 /
// 100) = 7. The limit then runs up to the last link, in recent order, that has at least 7.
int TgxBarItemLinks::RecentCount() const {
  if (!RecentItemsApply() || visibleLinks_.empty()) return -1;
  int lo = visibleLinks_.front()->UseCount, hi = lo;
  for (auto* l : visibleLinks_) lo = std::min(lo, l->UseCount), hi = std::max(hi, l->UseCount);
  int threshold = lo + MulDivRound(hi - lo, 100 - manager_->MostRecentItemsPercents(), 100);
  // Counted over the visible links only, in their recent order.
  std::vector<TgxBarItemLink*> order;
  for (auto* l : recent_)
    if (VisibleIndexOf(l) >= 0) order.push_back(l);
  int n = static_cast<int>(order.size()), count = 0;
  for (int pos = n - 1; pos >= 0; --pos)
    if (order[static_cast<size_t>(pos)]->UseCount >= threshold) {
      count = pos + 1;
      break;
    }
  return count == n ? -1 : count;
}

void TgxBarItemLinks::SetRecentLimit(int limit) {
  // The previous limit is kept for RestoreRecentLimit. The new one becomes -1 when recent items do
  // not apply.
  previousRecentLimit_ = recentLimit_;
  recentLimit_ = RecentItemsApply() ? limit : -1;
  Recompute();
}

void TgxBarItemLinks::RestoreRecentLimit() {
  recentLimit_ = previousRecentLimit_;
  Recompute();
}

void TgxBarItemLinks::MoveInRecentOrder(TgxBarItemLink* link, int position) {
  auto it = std::find(recent_.begin(), recent_.end(), link);
  if (it == recent_.end()) return;
  recent_.erase(it);
  // The position is clamped after removal. Passing the old size minus one therefore lands the link
  // at the end.
  position = std::clamp(position, 0, static_cast<int>(recent_.size()));
  recent_.insert(recent_.begin() + position, link);
  // The order affects shown_ only while a limit is active.
  if (recentLimit_ >= 0) Recompute();
}

TgxBarItemLink* TgxBarItemLinks::FirstSelectable() const {
  for (auto* l : shown_)
    if (l->control_ && l->control_->IsSelectable()) return l;
  return nullptr;
}

TgxBarItemLink* TgxBarItemLinks::LastSelectable() const {
  for (auto it = shown_.rbegin(); it != shown_.rend(); ++it)
    if ((*it)->control_ && (*it)->control_->IsSelectable()) return *it;
  return nullptr;
}

TgxBarItemLink* TgxBarItemLinks::NextSelectable(const TgxBarItemLink* link, bool forward) const {
  int n = static_cast<int>(shown_.size());
  if (n == 0) return nullptr;
  int start = ShownIndexOf(link);
  if (start < 0) return forward ? FirstSelectable() : LastSelectable();
  for (int k = 1; k <= n; ++k) {
    // Wraps around both ways: with n = 4 and start 0, backward step 1 gives ((-1 % 4) + 4) % 4 =
    // 3.
    int i = ((start + (forward ? k : -k)) % n + n) % n;
    TgxBarItemLink* l = shown_[static_cast<size_t>(i)];
    if (l->control_ && l->control_->IsSelectable()) return l;
  }
  return nullptr;
}

TgxBarItemLink* TgxBarItemLinks::FindAccelerator(unsigned short key, TShiftState shift,
                                                  const TgxBarItemLink* after) const {
  int n = static_cast<int>(shown_.size());
  // With no after link the search starts at index 0. The wrap-around checks the after link itself
  // last.
  int start = after ? ShownIndexOf(after) : -1;
  for (int k = 1; k <= n; ++k) {
    TgxBarItemLink* l = shown_[static_cast<size_t>(((start + k) % n + n) % n)];
    // On a toolbar's window only the entries that fit count: the others are behind its mark.
    if (ownerBar_ && barControl_ && l->ItemRect.IsEmpty()) continue;
    if (l->item_ && l->item_->AcceleratorEnabled(l) && l->AcceleratorMatch(key, shift)) return l;
  }
  return nullptr;
}

// Looks at visible links that the recent limit keeps out of shown_.
TgxBarItemLink* TgxBarItemLinks::FindHiddenAccelerator(unsigned short key, TShiftState shift) const {
  for (TgxBarItemLink* l : visibleLinks_) {
    if (std::find(shown_.begin(), shown_.end(), l) != shown_.end()) continue;
    if (l->item_ && l->item_->AcceleratorEnabled(l) && l->AcceleratorMatch(key, shift)) return l;
  }
  return nullptr;
}

bool TgxBarItemLinks::FindShortCut(TShortCut shortCut) {
  if (shortCut == 0) return false;
  // Iterates a copy of available_, so the loop stays valid if a click changes the list. Sub-items
  // are searched inside but never clicked themselves.
  for (auto* l : std::vector<TgxBarItemLink*>(available_)) {
    TgxBarItem* item = l->item_;
    if (!item || !item->Enabled()) continue;
    if (auto* sub = SubItemOf(item)) {
      if (sub->ItemLinks().FindShortCut(shortCut)) return true;
      continue;
    }
    if (item->CanClick() && item->ShortCut() == shortCut) {
      item->Click();
      return true;
    }
    // A drop-down button's menu is searched only after the button's own shortcut did not match.
    if (auto* b = ButtonOf(item);
        b && b->ButtonStyle() == TgxBarButtonStyle::bsDropDown && b->DropDownMenu() &&
        b->DropDownMenu()->ItemLinks().FindShortCut(shortCut))
      return true;
  }
  return false;
}

// Searches nested sub-item lists as well as this list.
bool TgxBarItemLinks::HasItem(const TgxBarItem* item) const {
  for (auto& l : links_) {
    if (!l->item_) continue;
    if (l->item_ == item) return true;
    if (auto* sub = SubItemOf(l->item_); sub && sub->ItemLinks().HasItem(item)) return true;
  }
  return false;
}

void TgxBarItemLinks::ClearRects() {
  for (auto& l : links_) l->ItemRect = {};
}

void TgxBarItemLinks::ApplyStoredState(bool applyVisible) {
  // Runs from last to first, so most-recently-used links moved to the front end up in list order.
  for (int i = Count() - 1; i >= 0; --i)
    if (links_[static_cast<size_t>(i)]->item_) links_[static_cast<size_t>(i)]->ApplyMostRecentlyUsedRule();
  if (applyVisible)
    for (auto& l : links_) {
      bool v = l->LoadedVisible;
      if (v != l->visible_) l->SetVisible(v);
    }
  // Places links at their stored recent positions in ascending order, one link per position.
  // Stored indices 1 and 0 put the second link first and the other next. The markers are reset
  // after use.
  for (int pos = 0; pos < Count(); ++pos)
    for (auto& l : links_)
      if (l->StoredRecentIndex == pos) {
        if (l->StoredUseCount >= 0) l->UseCount = l->StoredUseCount;
        MoveInRecentOrder(l.get(), pos);
        l->StoredRecentIndex = -1;
        l->StoredUseCount = -1;
        break;
      }
  Recompute();
}

void TgxBarItemLinks::CopyUsageData(const TgxBarItemLinks& source) {
  // Copies flags and counts index by index over the shorter length.
  size_t n = std::min(links_.size(), static_cast<size_t>(source.Count()));
  for (size_t i = 0; i < n; ++i) {
    links_[i]->mostRecentlyUsed_ = source.Items(static_cast<int>(i))->MostRecentlyUsed();
    links_[i]->UseCount = source.Items(static_cast<int>(i))->UseCount;
  }
  // The recent order follows the other list's order of positions; links beyond it keep theirs after.
  std::vector<TgxBarItemLink*> order;
  // Rebuilds the recent order from the source's order by position. Links beyond the source's
  // length follow, in their old order.
  for (auto* l : source.recent_) {
    int k = source.IndexOf(l);
    if (k >= 0 && static_cast<size_t>(k) < n) order.push_back(links_[static_cast<size_t>(k)].get());
  }
  for (auto* l : recent_)
    if (std::find(order.begin(), order.end(), l) == order.end()) order.push_back(l);
  recent_ = std::move(order);
  Recompute();
}

void TgxBarItemLinks::CopyRecentFlags(const TgxBarItemLinks& source) {
  for (int i = 0; i < Count() && i < source.Count(); ++i)
    links_[static_cast<size_t>(i)]->mostRecentlyUsed_ = source.Items(i)->MostRecentlyUsed();
  ApplyStoredState(false);
  // Visible links move ahead of hidden ones in the recent order; each group keeps its relative
  // order.
  std::stable_partition(recent_.begin(), recent_.end(), [&](auto* l) { return VisibleIndexOf(l) >= 0; });
  Recompute();
}

// ---- Stored forms ----

std::vector<TgxBarStoredLink> TgxBarItemLinks::StoredLinks() const {
  std::vector<TgxBarStoredLink> out;
  for (const auto& l : links_) {
    // Links that a container item generated are not the list's own; items without a name or a
    // category (temporary ones) are not stored, nor their links.
    if (!l->item_ || l->item_->Name().empty() || l->item_->Category() < 0 || l->OwnerLink) continue;
    TgxBarStoredLink s;
    s.ItemName = l->item_->Name();
    s.BeginGroup = l->beginGroup_;
    s.Data = l->Data;
    s.MostRecentlyUsed = l->mostRecentlyUsed_;
    s.UserCaption = l->userCaption_;
    s.UserDefine = l->userDefine_;
    s.UserGlyph = l->userGlyph_;
    s.UserPaintStyle = l->userPaintStyle_;
    s.UserWidth = l->userWidth_;
    s.Visible = l->visible_;
    out.push_back(std::move(s));
  }
  return out;
}

void TgxBarItemLinks::ResolveStoredLinks() {
  if (PendingLinks.empty()) return;
  // The pending links are taken out first, so a second call does nothing. Without a manager they
  // are dropped.
  const std::vector<TgxBarStoredLink> pending = std::move(PendingLinks);
  PendingLinks.clear();
  if (!manager_) return;
  loading_ = true;
  try {
    Clear();
    for (const TgxBarStoredLink& s : pending) {
      TgxBarItem* item = manager_->ItemByName(s.ItemName);
      if (!item) continue;
      TgxBarItemLink* l = Add();
      try {
        l->SetItem(item);
      } catch (const Exception&) {
        // A cycle of sub-menus: the link goes again.
        Delete(l->Index());
        continue;
      }
      l->beginGroup_ = s.BeginGroup;
      l->Data = s.Data;
      l->mostRecentlyUsed_ = s.MostRecentlyUsed;
      // Unknown flag bits are dropped.
      l->userDefine_ = s.UserDefine & (udCaption | udGlyph | udPaintStyle | udWidth);
      l->userCaption_ = s.UserCaption;
      // A glyph is taken only as a sound bitmap.
      if (s.UserGlyph.size() <= kMaxStoredGlyph && IsSoundBitmapFile(s.UserGlyph)) l->userGlyph_ = s.UserGlyph;
      else l->userDefine_ &= ~static_cast<TgxBarUserDefines>(udGlyph);
      l->userPaintStyle_ = s.UserPaintStyle;
      // A width of 0 means no width and stays 0. Others are clamped to 20..600, so 5 gives 20 and
      // 1000 gives 600.
      l->userWidth_ = s.UserWidth == 0 ? 0 : std::clamp(s.UserWidth, 20, 600);
      // Only recorded; visibility takes effect later through the loading path.
      l->LoadedVisible = s.Visible;
    }
  } catch (...) {
    loading_ = false;
    throw;
  }
  loading_ = false;
  Recompute();
}
