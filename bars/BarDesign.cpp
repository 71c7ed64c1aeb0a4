// The designed state of a manager's bars, kept in memory: this program builds its bars in code and
// has no form resources to read the design back from. The copy is taken when loading ends (before a
// stored layout is applied); resetting a bar and the usage reset compare against it.
#include <algorithm>
#include <set>

#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/Bars.h"
#include "classlib/Exception.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"

namespace {
constexpr unsigned kDefaultButton2 = 0x100;  // MB_DEFBUTTON2
constexpr int kDuplicateName = 60011;

std::unique_ptr<TgxBarItemLinks> CopyOf(TgxCustomBarManager* manager, const TgxBarItemLinks& source) {
  auto copy = std::make_unique<TgxBarItemLinks>(manager);
  copy->Temporary = true;
  copy->UseRecentItems = source.UseRecentItems;
  copy->Assign(source);
  // Assign keeps the flags of the links; the usage data comes along for the usage reset.
  copy->CopyUsageData(source);
  return copy;
}
}  // namespace

TgxBarDesign::TgxBarDesign() = default;
TgxBarDesign::~TgxBarDesign() = default;

void TgxCustomBarManager::TakeDesignCopy() {
  designBars_.clear();
  designSubItems_.clear();
  for (int i = 0; i < bars_->Count(); ++i) {
    TgxBar* bar = bars_->Items(i);
    auto d = std::make_unique<TgxBarDesign>();
    d->Caption = bar->Caption();
    d->AllowClose = bar->AllowClose();
    d->AllowCustomizing = bar->AllowCustomizing;
    d->AllowQuickCustomizing = bar->AllowQuickCustomizing();
    d->AllowReset = bar->AllowReset;
    d->BorderStyle = bar->BorderStyle();
    d->DockingStyle = bar->DockingStyle();
    d->DockedDockingStyle = bar->DockedDockingStyle;
    d->DockedLeft = bar->DockedLeft();
    d->DockedTop = bar->DockedTop();
    d->FloatLeft = bar->FloatLeft;
    d->FloatTop = bar->FloatTop;
    d->FloatClientWidth = bar->FloatClientWidth;
    d->FloatClientHeight = bar->FloatClientHeight;
    d->Hidden = bar->Hidden();
    d->MultiLine = bar->MultiLine();
    d->NotDocking = bar->NotDocking;
    d->OneOnRow = bar->OneOnRow;
    d->RotateWhenVertical = bar->RotateWhenVertical();
    d->Row = bar->Row();
    d->ShowMark = bar->ShowMark();
    d->SizeGrip = bar->SizeGrip();
    d->UseRestSpace = bar->UseRestSpace();
    d->Visible = bar->Visible();
    d->WholeRow = bar->WholeRow();
    d->Links = CopyOf(this, bar->ItemLinks());
    designBars_.push_back(std::move(d));
  }
  for (TgxBarItem* item : items_)
    if (auto* sub = SubItemOf(item)) designSubItems_[sub] = CopyOf(this, sub->ItemLinks());
}

const TgxBarItemLinks* TgxCustomBarManager::DesignLinksOf(const TCustomgxBarSubItem* sub) const {
  auto it = designSubItems_.find(sub);
  // The key may name an item freed since: only an item still among ours counts.
  if (it == designSubItems_.end() || std::find(items_.begin(), items_.end(), sub) == items_.end()) return nullptr;
  return it->second.get();
}

void TgxCustomBarManager::ResetSubItemsIn(TgxBarItemLinks& links, std::set<const void*>& done) {
  for (int i = 0; i < links.Count(); ++i) {
    auto* sub = SubItemOf(links.Items(i)->Item());
    if (!sub || !done.insert(sub).second) continue;
    if (const TgxBarItemLinks* design = DesignLinksOf(sub)) {
      sub->ItemLinks().Assign(*design);
      sub->ItemLinks().CopyRecentFlags(*design);
    }
    ResetSubItemsIn(sub->ItemLinks(), done);
  }
}

bool TgxCustomBarManager::ResetBarToDesign(TgxBar* bar) {
  int index = bar ? bar->Index() : -1;
  if (index < 0 || index >= static_cast<int>(designBars_.size())) return false;
  const TgxBarDesign& d = *designBars_[static_cast<size_t>(index)];
  if (OnBarBeforeReset) OnBarBeforeReset(this, bar);
  if (UseFullReset) {
    TgxBarUpdateLock lock(this);
    bool wasVisible = bar->Visible();
    bar->SetVisible(false);
    bar->SetCaption(d.Caption);
    bar->SetAllowClose(d.AllowClose);
    bar->AllowCustomizing = d.AllowCustomizing;
    bar->SetAllowQuickCustomizing(d.AllowQuickCustomizing);
    bar->AllowReset = d.AllowReset;
    bar->SetBorderStyle(d.BorderStyle);
    bar->DockedDockingStyle = d.DockedDockingStyle;
    bar->SetDockedLeft(d.DockedLeft);
    bar->SetDockedTop(d.DockedTop);
    bar->FloatLeft = d.FloatLeft;
    bar->FloatTop = d.FloatTop;
    bar->FloatClientWidth = d.FloatClientWidth;
    bar->FloatClientHeight = d.FloatClientHeight;
    bar->SetHidden(d.Hidden);
    bar->NotDocking = d.NotDocking;
    bar->OneOnRow = d.OneOnRow;
    bar->SetRotateWhenVertical(d.RotateWhenVertical);
    bar->SetRow(d.Row);
    bar->SetShowMark(d.ShowMark);
    bar->SetSizeGrip(d.SizeGrip);
    bar->SetUseRestSpace(d.UseRestSpace);
    bar->SetWholeRow(d.WholeRow);
    if (!bar->IsMainMenu()) bar->SetMultiLine(d.MultiLine);
    bar->SetDockingStyle(d.DockingStyle);
    bar->ItemLinks().UseRecentItems = d.Links->UseRecentItems;
    bar->ItemLinks().Assign(*d.Links);
    if (wasVisible) bar->SetVisible(true);
  } else {
    bar->ItemLinks().Assign(*d.Links);
  }
  bar->ItemLinks().CopyRecentFlags(*d.Links);
  std::set<const void*> done;
  ResetSubItemsIn(bar->ItemLinks(), done);
  if (OnBarAfterReset) OnBarAfterReset(this, bar);
  return true;
}

void TgxCustomBarManager::ResetUsageData() {
  if (MsgBox(LoadResString(61406), MsgBoxDefaultCaption(), mb::YesNo | mb::IconWarning | kDefaultButton2) != mb::IdYes)
    return;
  if (designBars_.empty() && designSubItems_.empty()) return;
  TgxBarUpdateLock lock(this);
  for (TgxBarItem* item : std::vector<TgxBarItem*>(items_))
    if (auto* sub = SubItemOf(item))
      if (const TgxBarItemLinks* design = DesignLinksOf(sub)) sub->ItemLinks().CopyUsageData(*design);
  for (int i = 0; i < bars_->Count() && i < static_cast<int>(designBars_.size()); ++i)
    bars_->Items(i)->ItemLinks().CopyUsageData(*designBars_[static_cast<size_t>(i)]->Links);
}

void TgxBar::Reset() {
  TgxCustomBarManager* m = BarManager();
  if (!m->HasDesignCopy()) return;
  if (MsgBox(FmtLoadStr(61407, {caption_}), MsgBoxDefaultCaption(), mb::OKCancel | mb::IconWarning) != mb::IdOK) return;
  m->ResetBarToDesign(this);
}

std::string NewItemName(const TgxCustomBarManager* manager, const std::string& itemClass) {
  std::string base = itemClass.empty() ? itemClass : itemClass.substr(1);
  for (int n = 1;; ++n) {
    std::string name = base + std::to_string(n);
    bool taken = false;
    for (int i = 0; manager && i < manager->ItemCount() && !taken; ++i)
      taken = SameText(manager->Items(i)->Name(), name);
    if (!taken) return name;
  }
}

void TgxCustomBarManager::SetName(const std::string& name) {
  const std::string old = Name();
  if (!designMode_ || old.empty() || name.empty() || name == old) {
    TComponent::SetName(name);
    return;
  }
  // The items named after the manager, and their new names.
  std::vector<std::pair<TgxBarItem*, std::string>> renamed;
  for (TgxBarItem* item : items_) {
    const std::string& n = item->Name();
    if (item->Owner() == Owner() && n.size() > old.size() && SameText(std::string_view(n).substr(0, old.size()), old))
      renamed.emplace_back(item, name + n.substr(old.size()));
  }
  // A new name that another component of the owner already has stops the whole rename, before
  // anything changed: half the items under the old name would no longer match their manager.
  if (Owner())
    for (const auto& [item, to] : renamed)
      if (TComponent* other = Owner()->FindComponent(to);
          other && other != item &&
          std::none_of(renamed.begin(), renamed.end(), [other](const auto& r) { return r.first == other; }))
        throw EComponentError(FmtLoadStr(kDuplicateName, {to}));
  TComponent::SetName(name);
  // Cleared first, so that a new name may be an old one of another item of the set.
  for (const auto& r : renamed) r.first->SetName(std::string());
  for (const auto& [item, to] : renamed) item->SetName(to);
}
