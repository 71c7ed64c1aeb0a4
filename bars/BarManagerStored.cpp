// The bar manager in stored forms: its options and categories as properties, its groups and items
// as its children; items and groups keep the values set on them, a group its members by name.
#include <mutex>

#include "bars/BarItems.h"
#include "bars/BarManager.h"
#include "classlib/Filer.h"

namespace {

const TIdentTable& ItemVisibleIdents() {
  static const TIdentTable t = {{ivNever, "ivNever"}, {ivInCustomizing, "ivInCustomizing"}, {ivAlways, "ivAlways"}};
  return t;
}

const TIdentTable& ItemAlignIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarItemAlign::iaLeft), "iaLeft"},
                                {static_cast<int>(TgxBarItemAlign::iaCenter), "iaCenter"},
                                {static_cast<int>(TgxBarItemAlign::iaRight), "iaRight"},
                                {static_cast<int>(TgxBarItemAlign::iaClient), "iaClient"}};
  return t;
}

const TIdentTable& ButtonStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarButtonStyle::bsDefault), "bsDefault"},
                                {static_cast<int>(TgxBarButtonStyle::bsChecked), "bsChecked"},
                                {static_cast<int>(TgxBarButtonStyle::bsDropDown), "bsDropDown"}};
  return t;
}

const TIdentTable& PaintStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarPaintStyle::psStandard), "psStandard"},
                                {static_cast<int>(TgxBarPaintStyle::psCaption), "psCaption"},
                                {static_cast<int>(TgxBarPaintStyle::psCaptionInMenu), "psCaptionInMenu"},
                                {static_cast<int>(TgxBarPaintStyle::psCaptionGlyph), "psCaptionGlyph"}};
  return t;
}

const TIdentTable& DockingStyleIdents() {
  static const TIdentTable t = {
      {dsNone, "dsNone"}, {dsLeft, "dsLeft"}, {dsTop, "dsTop"}, {dsRight, "dsRight"}, {dsBottom, "dsBottom"}};
  return t;
}

const TIdentTable& ManagerStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarManagerStyle::bmsStandard), "bmsStandard"},
                                {static_cast<int>(TgxBarManagerStyle::bmsEnhanced), "bmsEnhanced"},
                                {static_cast<int>(TgxBarManagerStyle::bmsFlat), "bmsFlat"}};
  return t;
}

const TIdentTable& MenuAnimationIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarMenuAnimations::maNone), "maNone"},
                                {static_cast<int>(TgxBarMenuAnimations::maRandom), "maRandom"},
                                {static_cast<int>(TgxBarMenuAnimations::maUnfold), "maUnfold"},
                                {static_cast<int>(TgxBarMenuAnimations::maSlide), "maSlide"}};
  return t;
}

// A Boolean option held in a plain member.
void Flag(TFiler& f, const char* name, bool& value, bool byDefault) {
  f.Boolean(name, [&value] { return value; }, [&value](bool v) { value = v; }, value != byDefault);
}

}  // namespace

void RegisterBarClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentClass<TgxBarGroup>("TgxBarGroup");
    RegisterComponentClass<TgxBarButton>("TgxBarButton");
    RegisterComponentClass<TgxBarEdit>("TgxBarEdit");
    RegisterComponentClass<TCustomgxBarCombo>("TCustomgxBarCombo");
    RegisterComponentClass<TgxBarCombo>("TgxBarCombo");
    RegisterComponentClass<TgxBarSubItem>("TgxBarSubItem");
    RegisterComponentClass<TgxBarListItem>("TgxBarListItem");
    RegisterComponentClass<TgxBarContainerItem>("TgxBarContainerItem");
  });
}

// ---- Items ----

TComponent* TgxBarItem::GetParentComponent() const { return manager_; }

void TgxBarItem::SetParentComponent(TComponent* Value) {
  if (auto* manager = dynamic_cast<TgxCustomBarManager*>(Value)) SetBarManager(manager);
}

void TgxBarItem::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  Filer.Ident("Align", ItemAlignIdents(), [this] { return static_cast<int>(Align()); },
              [this](int v) { SetAlign(static_cast<TgxBarItemAlign>(v)); }, Align() != TgxBarItemAlign::iaLeft);
  Filer.String("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); },
               !Caption().empty());
  Filer.Integer("Category", [this] { return Category(); }, [this](int v) { SetCategory(v); }, true);
  Filer.String("Description", [this] { return Description(); }, [this](const std::string& v) { SetDescription(v); },
               !Description().empty());
  Filer.Boolean("Enabled", [this] { return StoredEnabled(); }, [this](bool v) { SetEnabled(v); }, !StoredEnabled());
  Filer.Integer("HelpContext", [this] { return HelpContext; }, [this](int v) { HelpContext = v; }, HelpContext != 0);
  Filer.String("Hint", [this] { return Hint(); }, [this](const std::string& v) { SetHint(v); }, !Hint().empty());
  Filer.Integer("ImageIndex", [this] { return ImageIndex(); }, [this](int v) { SetImageIndex(v); }, ImageIndex() != -1);
  Filer.Integer("ShortCut", [this] { return static_cast<int>(ShortCut()); },
                [this](int v) { SetShortCut(static_cast<TShortCut>(v)); }, ShortCut() != 0);
  Filer.Ident("Visible", ItemVisibleIdents(), [this] { return static_cast<int>(Visible()); },
              [this](int v) { SetVisible(static_cast<TgxBarItemVisible>(v)); }, Visible() != ivAlways);
  Filer.Bytes("Glyph", [this] { return Glyph(); }, [this](const std::string& v) { SetGlyph(v); }, !Glyph().empty());
}

void TgxBarButton::PublishProperties(TFiler& Filer) {
  TgxBarItem::PublishProperties(Filer);
  Filer.Boolean("AllowAllUp", [this] { return AllowAllUp(); }, [this](bool v) { SetAllowAllUp(v); }, AllowAllUp());
  Filer.Ident("ButtonStyle", ButtonStyleIdents(), [this] { return static_cast<int>(ButtonStyle()); },
              [this](int v) { SetButtonStyle(static_cast<TgxBarButtonStyle>(v)); },
              ButtonStyle() != TgxBarButtonStyle::bsDefault);
  Flag(Filer, "CloseSubMenuOnClick", CloseSubMenuOnClick, true);
  Filer.Integer("GroupIndex", [this] { return GroupIndex(); }, [this](int v) { SetGroupIndex(v); }, GroupIndex() != 0);
  Filer.Boolean("Down", [this] { return Down(); }, [this](bool v) { SetDown(v); }, Down());
  Filer.Boolean("DropDownEnabled", [this] { return DropDownEnabled(); }, [this](bool v) { SetDropDownEnabled(v); },
                !DropDownEnabled());
  Filer.Boolean("Lowered", [this] { return Lowered(); }, [this](bool v) { SetLowered(v); }, Lowered());
  Filer.Ident("PaintStyle", PaintStyleIdents(), [this] { return static_cast<int>(PaintStyle()); },
              [this](int v) { SetPaintStyle(static_cast<TgxBarPaintStyle>(v)); },
              PaintStyle() != TgxBarPaintStyle::psStandard);
  Flag(Filer, "UnclickAfterDoing", UnclickAfterDoing, true);
}

// ---- Groups ----

TComponent* TgxBarGroup::GetParentComponent() const { return manager_; }

void TgxBarGroup::SetParentComponent(TComponent* Value) {
  if (auto* manager = dynamic_cast<TgxCustomBarManager*>(Value)) SetBarManager(manager);
}

void TgxBarGroup::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  Filer.Boolean("Enabled", [this] { return Enabled(); }, [this](bool v) { SetEnabled(v); }, !Enabled());
  Filer.Ident("Visible", ItemVisibleIdents(), [this] { return static_cast<int>(Visible()); },
              [this](int v) { SetVisible(static_cast<TgxBarItemVisible>(v)); }, Visible() != ivAlways);
}

void TgxBarGroup::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  Filer.DefineProperty(
      "Items",
      [this](TReader& r) {
        loadedMembers_.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) loadedMembers_.push_back(r.ReadString());
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (TComponent* m : members_) w.WriteString(m->Name());
        w.WriteListEnd();
      },
      !members_.empty());
}

void TgxBarGroup::Loaded() {
  TComponent::Loaded();
  // The members are looked up among the components of the manager's form; names no longer there
  // are dropped.
  const std::vector<std::string> names = std::move(loadedMembers_);
  loadedMembers_.clear();
  TComponent* form = manager_ ? manager_->Owner() : Owner();
  if (!form) return;
  for (const std::string& name : names)
    if (TComponent* member = form->FindComponent(name)) Add(member);
}

// ---- The manager ----

void TgxCustomBarManager::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TgxBarGroup* g : std::vector<TgxBarGroup*>(groups_))
    if (g->Owner() == Root) Proc(g);
  // Items without a category are temporary: never stored.
  for (TgxBarItem* item : std::vector<TgxBarItem*>(items_))
    if (item->Owner() == Root && item->Category() >= 0) Proc(item);
}

void TgxCustomBarManager::ReadState(TReader& Reader) {
  ++ReadStateCount;
  TComponent::ReadState(Reader);
}

void TgxCustomBarManager::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  Flag(Filer, "AllowCallFromAnotherForm", AllowCallFromAnotherForm, false);
  Flag(Filer, "AllowReset", AllowReset, true);
  Flag(Filer, "AlwaysMerge", AlwaysMerge, false);
  Flag(Filer, "AlwaysSaveText", AlwaysSaveText, false);
  Filer.Boolean("AutoHideEmptyBars", [this] { return AutoHideEmptyBars(); }, [this](bool v) { SetAutoHideEmptyBars(v); },
                AutoHideEmptyBars());
  Filer.Integer("ButtonArrowWidth", [this] { return ButtonArrowWidth(); }, [this](int v) { SetButtonArrowWidth(v); },
                ButtonArrowWidth() != 9);
  Flag(Filer, "CanCustomize", CanCustomize, true);
  // The names; their visibility follows as "Categories.ItemsVisibles" and "Categories.Visibles".
  Filer.DefineProperty(
      "Categories",
      [this](TReader& r) {
        std::vector<std::string> names;
        r.ReadListBegin();
        while (!r.EndOfList()) names.push_back(r.ReadString());
        r.ReadListEnd();
        // The list is never empty.
        if (names.empty()) names.push_back((*categories_)[0]);
        categories_->entries_.clear();
        for (std::string& name : names) categories_->entries_.push_back({std::move(name)});
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (int i = 0; i < categories_->Count(); ++i) w.WriteString((*categories_)[i]);
        w.WriteListEnd();
      },
      true);
  Filer.Boolean("FlatCloseButton", [this] { return FlatCloseButton(); }, [this](bool v) { SetFlatCloseButton(v); },
                FlatCloseButton());
  Filer.Integer("HelpContext", [this] { return HelpContext; }, [this](int v) { HelpContext = v; }, HelpContext != 0);
  Filer.String("IniFileName", [this] { return IniFileName; }, [this](const std::string& v) { IniFileName = v; },
               !IniFileName.empty());
  Filer.Integer("LargeButtonArrowWidth", [this] { return LargeButtonArrowWidth(); },
                [this](int v) { SetLargeButtonArrowWidth(v); }, LargeButtonArrowWidth() != 14);
  Filer.Boolean("LargeIcons", [this] { return LargeIcons(); }, [this](bool v) { SetLargeIcons(v); }, LargeIcons());
  Filer.Ident("MenuAnimations", MenuAnimationIdents(), [this] { return static_cast<int>(MenuAnimations()); },
              [this](int v) { SetMenuAnimations(static_cast<TgxBarMenuAnimations>(v)); },
              MenuAnimations() != TgxBarMenuAnimations::maNone);
  Filer.Boolean("MenusShowRecentItemsFirst", [this] { return MenusShowRecentItemsFirst(); },
                [this](bool v) { SetMenusShowRecentItemsFirst(v); }, !MenusShowRecentItemsFirst());
  Filer.Integer("MostRecentItemsPercents", [this] { return MostRecentItemsPercents(); },
                [this](int v) { SetMostRecentItemsPercents(v); },
                MostRecentItemsPercents() != 95);
  Filer.SetOf("NotDocking", DockingStyleIdents(), [this] { return NotDocking; },
              [this](unsigned v) { NotDocking = v; }, NotDocking != 0);
  Filer.String("RegistryPath", [this] { return RegistryPath; }, [this](const std::string& v) { RegistryPath = v; },
               !RegistryPath.empty());
  Filer.Boolean("ShowCloseButton", [this] { return ShowCloseButton(); }, [this](bool v) { SetShowCloseButton(v); },
                ShowCloseButton());
  Filer.Boolean("ShowFullMenusAfterDelay", [this] { return ShowFullMenusAfterDelay(); },
                [this](bool v) { SetShowFullMenusAfterDelay(v); }, !ShowFullMenusAfterDelay());
  Filer.Boolean("ShowHint", [this] { return ShowHint(); }, [this](bool v) { SetShowHint(v); }, !ShowHint());
  Flag(Filer, "ShowHintForDisabledItems", ShowHintForDisabledItems, true);
  Filer.Boolean("ShowShortCutInHint", [this] { return ShowShortCutInHint(); },
                [this](bool v) { SetShowShortCutInHint(v); }, ShowShortCutInHint());
  Flag(Filer, "StoreInIniFile", StoreInIniFile, false);
  Flag(Filer, "StoreInRegistry", StoreInRegistry, false);
  Flag(Filer, "StretchGlyphs", StretchGlyphs, true);
  Filer.Ident("Style", ManagerStyleIdents(), [this] { return static_cast<int>(Style()); },
              [this](int v) { SetStyle(static_cast<TgxBarManagerStyle>(v)); }, Style() != TgxBarManagerStyle::bmsEnhanced);
  Flag(Filer, "UseF10ForMenu", UseF10ForMenu, true);
  Flag(Filer, "UseFullReset", UseFullReset, false);
  Filer.Integer("WaitForDockingTime", [this] { return WaitForDockingTime(); },
                [this](int v) { SetWaitForDockingTime(v); }, WaitForDockingTime() != 21);
}

void TgxCustomBarManager::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  auto& entries = categories_->entries_;
  // Read value by value into the categories there are; values past them are read and dropped. The
  // items' visibility read here is applied by Loaded.
  Filer.DefineProperty(
      "Categories.ItemsVisibles",
      [&entries](TReader& r) {
        r.ReadListBegin();
        for (size_t i = 0; !r.EndOfList(); ++i) {
          const int v = r.ReadInteger();
          if (v < ivNever || v > ivAlways) r.InvalidValue();
          if (i < entries.size()) {
            entries[i].LoadedItemsVisible = static_cast<TgxBarItemVisible>(v);
            entries[i].LoadedSet = true;
          }
        }
        r.ReadListEnd();
      },
      [&entries](TWriter& w) {
        w.WriteListBegin();
        for (const auto& e : entries) w.WriteInteger(e.ItemsVisible);
        w.WriteListEnd();
      },
      true);
  Filer.DefineProperty(
      "Categories.Visibles",
      [&entries](TReader& r) {
        r.ReadListBegin();
        for (size_t i = 0; !r.EndOfList(); ++i) {
          const bool v = r.ReadBoolean();
          if (i < entries.size()) entries[i].Visible = v;
        }
        r.ReadListEnd();
      },
      [&entries](TWriter& w) {
        w.WriteListBegin();
        for (const auto& e : entries) w.WriteBoolean(e.Visible);
        w.WriteListEnd();
      },
      true);
}
