// The bar manager in stored forms: its options, categories and bars (each with its links) as
// properties, its groups and items as its children; items and groups keep the values set on them, a
// sub-menu its links, a group its members by name. Links name their items and bars their dock
// controls: both are found once the whole form is read.
#include <mutex>

#include "bars/BarItems.h"
#include "bars/BarLayoutStorage.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/Bars.h"
#include "classlib/Filer.h"

namespace {

// Each table pairs an enum value with the name the filer writes for it, so a stored form holds
// "ivAlways" rather than a number. Ident and set properties look their values up here. The
// function-local static builds the table on the first call, and every later call returns that same
// object.
const TIdentTable& ItemVisibleIdents() {
  static const TIdentTable t = {{ivNever, "ivNever"}, {ivInCustomizing, "ivInCustomizing"}, {ivAlways, "ivAlways"}};
  return t;
}

// Alignment names for an item's "Align"; iaLeft is the value that goes unwritten.
const TIdentTable& ItemAlignIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarItemAlign::iaLeft), "iaLeft"},
                                {static_cast<int>(TgxBarItemAlign::iaCenter), "iaCenter"},
                                {static_cast<int>(TgxBarItemAlign::iaRight), "iaRight"},
                                {static_cast<int>(TgxBarItemAlign::iaClient), "iaClient"}};
  return t;
}

// Button styles for "ButtonStyle"; bsDefault is the value left unwritten.
const TIdentTable& ButtonStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarButtonStyle::bsDefault), "bsDefault"},
                                {static_cast<int>(TgxBarButtonStyle::bsChecked), "bsChecked"},
                                {static_cast<int>(TgxBarButtonStyle::bsDropDown), "bsDropDown"}};
  return t;
}

// Paint styles, shared by a button's "PaintStyle" and a link's "UserPaintStyle"; psStandard is
// left unwritten in both.
const TIdentTable& PaintStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarPaintStyle::psStandard), "psStandard"},
                                {static_cast<int>(TgxBarPaintStyle::psCaption), "psCaption"},
                                {static_cast<int>(TgxBarPaintStyle::psCaptionInMenu), "psCaptionInMenu"},
                                {static_cast<int>(TgxBarPaintStyle::psCaptionGlyph), "psCaptionGlyph"}};
  return t;
}

// Docking sides, used as single values ("DockingStyle", "DockedDockingStyle") and as sets
// ("NotDocking" of bars and of the manager).
const TIdentTable& DockingStyleIdents() {
  static const TIdentTable t = {
      {dsNone, "dsNone"}, {dsLeft, "dsLeft"}, {dsTop, "dsTop"}, {dsRight, "dsRight"}, {dsBottom, "dsBottom"}};
  return t;
}

// Manager styles for "Style"; here the unwritten value is bmsEnhanced, not the first entry of the
// table.
const TIdentTable& ManagerStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarManagerStyle::bmsStandard), "bmsStandard"},
                                {static_cast<int>(TgxBarManagerStyle::bmsEnhanced), "bmsEnhanced"},
                                {static_cast<int>(TgxBarManagerStyle::bmsFlat), "bmsFlat"}};
  return t;
}

// Menu animations for "MenuAnimations"; maNone goes unwritten.
const TIdentTable& MenuAnimationIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarMenuAnimations::maNone), "maNone"},
                                {static_cast<int>(TgxBarMenuAnimations::maRandom), "maRandom"},
                                {static_cast<int>(TgxBarMenuAnimations::maUnfold), "maUnfold"},
                                {static_cast<int>(TgxBarMenuAnimations::maSlide), "maSlide"}};
  return t;
}

// Bar border styles; bbsSingle is the one a bar leaves unwritten.
const TIdentTable& BorderStyleIdents() {
  static const TIdentTable t = {{static_cast<int>(TgxBarBorderStyle::bbsNone), "bbsNone"},
                                {static_cast<int>(TgxBarBorderStyle::bbsSingle), "bbsSingle"}};
  return t;
}

// Names for a link's "UserDefine" set, given with plain numbers rather than enum constants.
const TIdentTable& UserDefineIdents() {
  static const TIdentTable t = {{0, "udCaption"}, {1, "udGlyph"}, {2, "udPaintStyle"}, {3, "udWidth"}};
  return t;
}

// A Boolean option held in a plain member.
void Flag(TFiler& f, const char* name, bool& value, bool byDefault) {
  // The value is written only when it differs from byDefault. With byDefault true, a false flag is
  // written and a true one is left out. Reading a form without the flag keeps whatever the member
  // already held.
  f.Boolean(name, [&value] { return value; }, [&value](bool v) { value = v; }, value != byDefault);
}

// One link, written from and read into its stored form.
void PublishLink(TFiler& f, TgxBarStoredLink& l) {
  // BeginGroup is passed as its own condition, so it is written only when set.
  f.Boolean("BeginGroup", [&l] { return l.BeginGroup; }, [&l](bool v) { l.BeginGroup = v; }, l.BeginGroup);
  // Data is written only when non-zero.
  f.Integer("Data", [&l] { return l.Data; }, [&l](int v) { l.Data = v; }, l.Data != 0);
  // The item goes by name and is always written. The name becomes an item only when the pending
  // links are resolved.
  f.String("Item", [&l] { return l.ItemName; }, [&l](const std::string& v) { l.ItemName = v; }, true);
  // MostRecentlyUsed is written only when false, the opposite sense of BeginGroup.
  f.Boolean("MostRecentlyUsed", [&l] { return l.MostRecentlyUsed; }, [&l](bool v) { l.MostRecentlyUsed = v; },
            !l.MostRecentlyUsed);
  f.String("UserCaption", [&l] { return l.UserCaption; }, [&l](const std::string& v) { l.UserCaption = v; },
           !l.UserCaption.empty());
  // UserDefine is stored as a set of names from UserDefineIdents; the flags travel as an unsigned
  // mask and are cast back on reading.
  f.SetOf("UserDefine", UserDefineIdents(), [&l] { return static_cast<unsigned>(l.UserDefine); },
          [&l](unsigned v) { l.UserDefine = static_cast<TgxBarUserDefines>(v); }, l.UserDefine != 0);
  // The user glyph travels as raw bytes, written only when there is one.
  f.Bytes("UserGlyph", [&l] { return l.UserGlyph; }, [&l](const std::string& v) { l.UserGlyph = v; },
          !l.UserGlyph.empty());
  f.Ident("UserPaintStyle", PaintStyleIdents(), [&l] { return static_cast<int>(l.UserPaintStyle); },
          [&l](int v) { l.UserPaintStyle = static_cast<TgxBarPaintStyle>(v); },
          l.UserPaintStyle != TgxBarPaintStyle::psStandard);
  // UserWidth 0 is left out, as is psStandard just above.
  f.Integer("UserWidth", [&l] { return l.UserWidth; }, [&l](int v) { l.UserWidth = v; }, l.UserWidth != 0);
  // Visible, like Item, is written on every link whatever its value.
  f.Boolean("Visible", [&l] { return l.Visible; }, [&l](bool v) { l.Visible = v; }, true);
}

// A link list as the collection "ItemLinks": written from the list's links, read into its pending
// links (made into links when the form has been read).
void PublishLinks(TFiler& f, TgxBarItemLinks& links) {
  // A copy of the list's stored form is taken before writing. The shared pointer keeps it alive as
  // long as the filer holds the write callback, and every copy of that callback shares the one
  // vector. Its size is the item count given to the collection.
  auto stored = std::make_shared<std::vector<TgxBarStoredLink>>(links.StoredLinks());
  f.Collection(
      "ItemLinks", static_cast<int>(stored->size()),
      [stored](int i, TFiler& item) { PublishLink(item, (*stored)[static_cast<size_t>(i)]); },
      [&links] { links.PendingLinks.clear(); },
      [&links](TFiler& item) {
        // Each stored item appends a fresh link and is read into it; a collection of three items
        // leaves three pending links in stored order.
        links.PendingLinks.emplace_back();
        PublishLink(item, links.PendingLinks.back());
      },
      !stored->empty());
}

// Writes or reads one bar through the filer. On reading, the names of dock controls go into the
// bar's Loaded fields, to be found by ResolveStoredForm.
void PublishBar(TFiler& f, TgxBar& b) {
  // Written only when false.
  f.Boolean("AllowClose", [&b] { return b.AllowClose(); }, [&b](bool v) { b.SetAllowClose(v); }, !b.AllowClose());
  Flag(f, "AllowCustomizing", b.AllowCustomizing, true);
  f.Boolean("AllowQuickCustomizing", [&b] { return b.AllowQuickCustomizing(); },
            [&b](bool v) { b.SetAllowQuickCustomizing(v); }, !b.AllowQuickCustomizing());
  Flag(f, "AllowReset", b.AllowReset, true);
  f.Ident("BorderStyle", BorderStyleIdents(), [&b] { return static_cast<int>(b.BorderStyle()); },
          [&b](int v) { b.SetBorderStyle(static_cast<TgxBarBorderStyle>(v)); },
          b.BorderStyle() != TgxBarBorderStyle::bbsSingle);
  f.String("Caption", [&b] { return b.Caption(); }, [&b](const std::string& v) { b.SetCaption(v); },
           !b.Caption().empty());
  // Written as the dock control's name. On reading only the name is kept in LoadedDockControl,
  // since the control may come later in the form.
  f.String("DockControl", [&b] { return DockName(b.DockControl()); },
           [&b](const std::string& v) { b.LoadedDockControl = v; }, !DockName(b.DockControl()).empty());
  f.String("DockedDockControl", [&b] { return DockName(b.DockedDockControl); },
           [&b](const std::string& v) { b.LoadedDockedDockControl = v; }, !DockName(b.DockedDockControl).empty());
  // The sides are those of the dock control when the bar has one.
  f.Ident("DockedDockingStyle", DockingStyleIdents(), [&b] { return static_cast<int>(b.DockedDockingStyle); },
          [&b](int v) { b.DockedDockingStyle = static_cast<TgxBarDockingStyle>(v); },
          !b.DockControl() && b.DockedDockingStyle != dsTop);
  // The docked position is written only when non-zero.
  f.Integer("DockedLeft", [&b] { return b.DockedLeft(); }, [&b](int v) { b.SetDockedLeft(v); }, b.DockedLeft() != 0);
  f.Integer("DockedTop", [&b] { return b.DockedTop(); }, [&b](int v) { b.SetDockedTop(v); }, b.DockedTop() != 0);
  f.Ident("DockingStyle", DockingStyleIdents(), [&b] { return static_cast<int>(b.DockingStyle()); },
          [&b](int v) { b.SetDockingStyle(static_cast<TgxBarDockingStyle>(v)); },
          !b.DockControl() && b.DockingStyle() != dsNone);
  // Floating position, written only when non-zero.
  f.Integer("FloatLeft", [&b] { return b.FloatLeft; }, [&b](int v) { b.FloatLeft = v; }, b.FloatLeft != 0);
  f.Integer("FloatTop", [&b] { return b.FloatTop; }, [&b](int v) { b.FloatTop = v; }, b.FloatTop != 0);
  // A negative stored width is read as 0: -5 becomes 0, while 120 stays 120. The height below
  // works the same way.
  f.Integer("FloatClientWidth", [&b] { return b.FloatClientWidth; },
            [&b](int v) { b.FloatClientWidth = v < 0 ? 0 : v; }, b.FloatClientWidth != 0);
  f.Integer("FloatClientHeight", [&b] { return b.FloatClientHeight; },
            [&b](int v) { b.FloatClientHeight = v < 0 ? 0 : v; }, b.FloatClientHeight != 0);
  f.Boolean("Hidden", [&b] { return b.Hidden(); }, [&b](bool v) { b.SetHidden(v); }, b.Hidden() != false);
  f.Boolean("IsMainMenu", [&b] { return b.IsMainMenu(); }, [&b](bool v) { b.SetIsMainMenu(v); }, b.IsMainMenu());
  // The bar's links form a nested collection; on reading they land in PendingLinks.
  PublishLinks(f, b.ItemLinks());
  f.Boolean("MultiLine", [&b] { return b.MultiLine(); }, [&b](bool v) { b.SetMultiLine(v); }, b.MultiLine());
  f.String("Name", [&b] { return b.Name(); }, [&b](const std::string& v) { b.SetName(v); }, !b.Name().empty());
  // A set of docking sides, written only when at least one side is in it.
  f.SetOf("NotDocking", DockingStyleIdents(), [&b] { return b.NotDocking; }, [&b](unsigned v) { b.NotDocking = v; },
          b.NotDocking != 0);
  // OneOnRow is always written, whatever its value; Row, Visible and WholeRow below are written
  // the same way.
  f.Boolean("OneOnRow", [&b] { return b.OneOnRow; }, [&b](bool v) { b.OneOnRow = v; }, true);
  f.Boolean("RotateWhenVertical", [&b] { return b.RotateWhenVertical(); }, [&b](bool v) { b.SetRotateWhenVertical(v); }, b.RotateWhenVertical() != true);
  f.Integer("Row", [&b] { return b.Row(); }, [&b](int v) { b.SetRow(v); }, true);
  f.Boolean("ShowMark", [&b] { return b.ShowMark(); }, [&b](bool v) { b.SetShowMark(v); }, b.ShowMark() != true);
  f.Boolean("SizeGrip", [&b] { return b.SizeGrip(); }, [&b](bool v) { b.SetSizeGrip(v); }, b.SizeGrip() != true);
  Flag(f, "UseOwnFont", b.UseOwnFont, false);
  // The font goes through the manager, so only a bar attached to one writes or reads it.
  if (TgxCustomBarManager* m = b.BarManager()) m->PublishBarFont(f, b);
  f.Boolean("UseRecentItems", [&b] { return b.UseRecentItems(); }, [&b](bool v) { b.SetUseRecentItems(v); },
            !b.UseRecentItems());
  f.Boolean("UseRestSpace", [&b] { return b.UseRestSpace(); }, [&b](bool v) { b.SetUseRestSpace(v); }, b.UseRestSpace() != false);
  // Kept while the form is read; the manager applies it when loading ends.
  f.Boolean("Visible", [&b] { return b.Visible(); }, [&b](bool v) { b.SetVisible(v); }, true);
  f.Boolean("WholeRow", [&b] { return b.WholeRow(); }, [&b](bool v) { b.SetWholeRow(v); }, true);
}

}  // namespace

// Registers each stored class under its name, so a reader meeting that name can make the matching
// component. std::call_once runs the lambda once even when several threads call at the same time;
// later calls return without registering again.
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
    RegisterComponentClass<TgxBarPopupMenu>("TgxBarPopupMenu");
  });
}

// ---- Items ----

TComponent* TgxBarItem::GetParentComponent() const { return manager_; }

// Only a bar manager is taken as parent; any other component, or null, leaves the item's manager
// as it was.
void TgxBarItem::SetParentComponent(TComponent* Value) {
  if (auto* manager = dynamic_cast<TgxCustomBarManager*>(Value)) SetBarManager(manager);
}

// A value that the item's action supplies is left to the action.
bool TgxBarItem::StoredBesideAction(int value) const {
  // True when there is no action link, or when the link does not supply that value. Example: for
  // an item whose action supplies its caption, Caption gives false, so the caption is not written
  // and comes back from the action.
  return !actionLink_ || !actionLink_->IsLinked(static_cast<TgxBarItemActionLink::TValue>(value));
}

void TgxBarItem::PublishProperties(TFiler& Filer) {
  using V = TgxBarItemActionLink::TValue;
  // own(v) is added to the condition of each property an action can supply.
  auto own = [this](V v) { return StoredBesideAction(static_cast<int>(v)); };
  // Inherited properties go first.
  TComponent::PublishProperties(Filer);
  // The action is stored by name. On reading only LoadedAction is set, and ResolveStoredReferences
  // finds the action once the whole form is read.
  Filer.String("Action", [this] { return Action() ? Action()->Name() : std::string(); },
               [this](const std::string& v) { LoadedAction = v; }, Action() && !Action()->Name().empty());
  Filer.Ident("Align", ItemAlignIdents(), [this] { return static_cast<int>(Align()); },
              [this](int v) { SetAlign(static_cast<TgxBarItemAlign>(v)); }, Align() != TgxBarItemAlign::iaLeft);
  Filer.String("Caption", [this] { return Caption(); }, [this](const std::string& v) { SetCaption(v); },
               !Caption().empty() && own(V::Caption));
  // The category is always written. GetChildren passes only items whose category is not negative.
  Filer.Integer("Category", [this] { return Category(); }, [this](int v) { SetCategory(v); }, true);
  Filer.String("Description", [this] { return Description(); }, [this](const std::string& v) { SetDescription(v); },
               !Description().empty());
  // StoredEnabled gives the value written. Only false is written, and only when no action supplies
  // it.
  Filer.Boolean("Enabled", [this] { return StoredEnabled(); }, [this](bool v) { SetEnabled(v); },
                !StoredEnabled() && own(V::Enabled));
  Filer.Integer("HelpContext", [this] { return HelpContext; }, [this](int v) { HelpContext = v; },
                HelpContext != 0 && own(V::HelpContext));
  Filer.String("Hint", [this] { return Hint(); }, [this](const std::string& v) { SetHint(v); },
               !Hint().empty() && own(V::Hint));
  // -1 is left out, so only an index other than -1 is written.
  Filer.Integer("ImageIndex", [this] { return ImageIndex(); }, [this](int v) { SetImageIndex(v); },
                ImageIndex() != -1 && own(V::ImageIndex));
  // The shortcut travels as an integer and is cast back on reading.
  Filer.Integer("ShortCut", [this] { return static_cast<int>(ShortCut()); },
                [this](int v) { SetShortCut(static_cast<TShortCut>(v)); }, ShortCut() != 0 && own(V::ShortCut));
  Filer.Ident("Visible", ItemVisibleIdents(), [this] { return static_cast<int>(Visible()); },
              [this](int v) { SetVisible(static_cast<TgxBarItemVisible>(v)); },
              Visible() != ivAlways && own(V::Visible));
  // The glyph travels as bytes, written only when the item has one.
  Filer.Bytes("Glyph", [this] { return Glyph(); }, [this](const std::string& v) { SetGlyph(v); }, !Glyph().empty());
}

void TgxBarButton::PublishProperties(TFiler& Filer) {
  TgxBarItem::PublishProperties(Filer);
  // AllowAllUp and Lowered are written only when set.
  Filer.Boolean("AllowAllUp", [this] { return AllowAllUp(); }, [this](bool v) { SetAllowAllUp(v); }, AllowAllUp());
  Filer.Ident("ButtonStyle", ButtonStyleIdents(), [this] { return static_cast<int>(ButtonStyle()); },
              [this](int v) { SetButtonStyle(static_cast<TgxBarButtonStyle>(v)); },
              ButtonStyle() != TgxBarButtonStyle::bsDefault);
  Flag(Filer, "CloseSubMenuOnClick", CloseSubMenuOnClick, true);
  Filer.Integer("GroupIndex", [this] { return GroupIndex(); }, [this](int v) { SetGroupIndex(v); }, GroupIndex() != 0);
  // Down is the value an action supplies as Checked, so it is written only when set and not taken
  // from an action.
  Filer.Boolean("Down", [this] { return Down(); }, [this](bool v) { SetDown(v); },
                Down() && StoredBesideAction(static_cast<int>(TgxBarItemActionLink::TValue::Checked)));
  Filer.Boolean("DropDownEnabled", [this] { return DropDownEnabled(); }, [this](bool v) { SetDropDownEnabled(v); },
                !DropDownEnabled());
  // Stored by name like Action; LoadedDropDownMenu is turned into a menu by
  // ResolveStoredReferences.
  Filer.String("DropDownMenu", [this] { return DropDownMenu() ? DropDownMenu()->Name() : std::string(); },
               [this](const std::string& v) { LoadedDropDownMenu = v; },
               DropDownMenu() && !DropDownMenu()->Name().empty());
  Filer.Boolean("Lowered", [this] { return Lowered(); }, [this](bool v) { SetLowered(v); }, Lowered());
  Filer.Ident("PaintStyle", PaintStyleIdents(), [this] { return static_cast<int>(PaintStyle()); },
              [this](int v) { SetPaintStyle(static_cast<TgxBarPaintStyle>(v)); },
              PaintStyle() != TgxBarPaintStyle::psStandard);
  Flag(Filer, "UnclickAfterDoing", UnclickAfterDoing, true);
}

void TgxBarWindowItem::PublishProperties(TFiler& Filer) {
  TgxBarItem::PublishProperties(Filer);
  // Window items add their text to the item's properties, written only when not empty.
  Filer.String("Text", [this] { return Text(); }, [this](const std::string& v) { SetText(v); }, !Text().empty());
}

void TgxBarEdit::PublishProperties(TFiler& Filer) {
  TgxBarWindowItem::PublishProperties(Filer);
  Filer.Integer("MaxLength", [this] { return MaxLength(); }, [this](int v) { SetMaxLength(v); }, MaxLength() != 0);
  Filer.Boolean("ReadOnly", [this] { return ReadOnly(); }, [this](bool v) { SetReadOnly(v); }, ReadOnly());
  Filer.Boolean("ShowCaption", [this] { return ShowCaption(); }, [this](bool v) { SetShowCaption(v); }, ShowCaption());
  // A width of 100 is left out.
  Filer.Integer("Width", [this] { return Width(); }, [this](int v) { SetWidth(v); }, Width() != 100);
}

void TCustomgxBarCombo::PublishProperties(TFiler& Filer) {
  TgxBarEdit::PublishProperties(Filer);
  // Written only when false.
  Filer.Boolean("ShowEditor", [this] { return ShowEditor(); }, [this](bool v) { SetShowEditor(v); }, !ShowEditor());
}

void TgxBarCustomCombo::PublishProperties(TFiler& Filer) {
  TCustomgxBarCombo::PublishProperties(Filer);
  // A count of 8 is left out.
  Filer.Integer("DropDownCount", [this] { return DropDownCount; }, [this](int v) { DropDownCount = v; },
                DropDownCount != 8);
  Filer.Integer("DropDownWidth", [this] { return DropDownWidth; }, [this](int v) { DropDownWidth = v; },
                DropDownWidth != 0);
  Filer.Integer("ItemHeight", [this] { return ItemHeight(); }, [this](int v) { SetItemHeight(v); }, ItemHeight() != 0);
  // The items are a custom list of strings. On reading, the old list is cleared, strings are read
  // up to the list's end, and ItemsChanged is called. On writing, each string goes out in order.
  // The list is written only when it has entries.
  Filer.DefineProperty(
      "Items",
      [this](TReader& r) {
        Items().Clear();
        r.ReadListBegin();
        while (!r.EndOfList()) Items().Add(r.ReadString());
        r.ReadListEnd();
        // Called once after the whole list has been read, not once per string.
        ItemsChanged();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (int i = 0; i < Items().Count(); ++i) w.WriteString(Items().Get(i));
        w.WriteListEnd();
      },
      Items().Count() > 0);
  // Published after Items, so when read in this order the index is set against the list just read;
  // -1 is left out.
  Filer.Integer("ItemIndex", [this] { return ItemIndex(); }, [this](int v) { SetItemIndex(v); }, ItemIndex() != -1);
  Filer.Boolean("Sorted", [this] { return Sorted(); }, [this](bool v) { SetSorted(v); }, Sorted());
}

void TCustomgxBarSubItem::PublishProperties(TFiler& Filer) {
  TgxBarItem::PublishProperties(Filer);
  // A bar size of 0 is left out.
  Filer.Integer("BarSize", [this] { return BarSize(); }, [this](int v) { SetBarSize(v); }, BarSize() != 0);
  Flag(Filer, "Detachable", Detachable, false);
  // The bars are read before the items: the index finds its bar.
  Filer.Integer("DetachingBar", [this] { return DetachingBar(); }, [this](int v) { SetDetachingBar(v); },
                DetachingBar() != -1);
  // The sub-menu's links stay pending until ResolveStoredForm resolves them.
  PublishLinks(Filer, ItemLinks());
  // Written only when false.
  Filer.Boolean("ShowCaption", [this] { return ShowCaption(); }, [this](bool v) { SetShowCaption(v); }, !ShowCaption());
}

void TgxBarSubItem::PublishProperties(TFiler& Filer) {
  TCustomgxBarSubItem::PublishProperties(Filer);
  // Only the plain sub-item stores AllowCustomizing, on top of what every sub-item stores.
  Flag(Filer, "AllowCustomizing", AllowCustomizing, true);
}

void TgxBarListItem::PublishProperties(TFiler& Filer) {
  TCustomgxBarSubItem::PublishProperties(Filer);
  // The same string list as the combo's, held in a plain vector, with no change call after
  // reading.
  Filer.DefineProperty(
      "Items",
      [this](TReader& r) {
        Items.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) Items.push_back(r.ReadString());
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (const std::string& item : Items) w.WriteString(item);
        w.WriteListEnd();
      },
      !Items.empty());
  // -1 is left out.
  Filer.Integer("ItemIndex", [this] { return ItemIndex(); }, [this](int v) { SetItemIndex(v); }, ItemIndex() != -1);
  Flag(Filer, "ShowCheck", ShowCheck, false);
  // ShowNumbers is left out when true, ShowCheck when false.
  Flag(Filer, "ShowNumbers", ShowNumbers, true);
}

// ---- Popup menus ----

TComponent* TgxBarPopupMenu::GetParentComponent() const { return manager_; }

void TgxBarPopupMenu::SetParentComponent(TComponent* Value) {
  // As for items, only a bar manager is taken as parent.
  if (auto* manager = dynamic_cast<TgxCustomBarManager*>(Value)) SetBarManager(manager);
}

void TgxBarPopupMenu::PublishProperties(TFiler& Filer) {
  TPopupMenuBase::PublishProperties(Filer);
  Filer.Integer("BarSize", [this] { return BarSize(); }, [this](int v) { SetBarSize(v); }, BarSize() != 0);
  // A popup menu's links are resolved by ResolveStoredReferences, not by ResolveStoredForm.
  PublishLinks(Filer, ItemLinks());
  Flag(Filer, "UseOwnFont", UseOwnFont, false);
  // Written only when set.
  Filer.Boolean("UseRecentItems", [this] { return UseRecentItems(); }, [this](bool v) { SetUseRecentItems(v); },
                UseRecentItems());
}

// ---- Groups ----

TComponent* TgxBarGroup::GetParentComponent() const { return manager_; }

void TgxBarGroup::SetParentComponent(TComponent* Value) {
  // As for items and popup menus, only a bar manager is taken as parent.
  if (auto* manager = dynamic_cast<TgxCustomBarManager*>(Value)) SetBarManager(manager);
}

void TgxBarGroup::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  // Enabled is written only when false, and Visible only when not ivAlways.
  Filer.Boolean("Enabled", [this] { return Enabled(); }, [this](bool v) { SetEnabled(v); }, !Enabled());
  Filer.Ident("Visible", ItemVisibleIdents(), [this] { return static_cast<int>(Visible()); },
              [this](int v) { SetVisible(static_cast<TgxBarItemVisible>(v)); }, Visible() != ivAlways);
}

void TgxBarGroup::DefineProperties(TFiler& Filer) {
  TComponent::DefineProperties(Filer);
  // Members are stored as a list of names, in the group's order, and only when the group has
  // members. Reading fills loadedMembers_, which Loaded turns into members.
  Filer.DefineProperty(
      "Items",
      [this](TReader& r) {
        // A later read replaces the names from an earlier one.
        loadedMembers_.clear();
        r.ReadListBegin();
        while (!r.EndOfList()) loadedMembers_.push_back(r.ReadString());
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        // Each member's name, from index 0 to Count() - 1.
        for (int i = 0; i < Count(); ++i) w.WriteString(Items(i)->Name());
        w.WriteListEnd();
      },
      !members_.empty());
}

void TgxBarGroup::Loaded() {
  TComponent::Loaded();
  // The members are looked up among the components of the manager's form; names no longer there
  // are dropped.
  const std::vector<std::string> names = std::move(loadedMembers_);
  // The names are moved out and the list cleared, so the vector is left empty and a second call to
  // Loaded finds nothing to add.
  loadedMembers_.clear();
  // A group with a manager looks in the manager's owner; a group without one falls back to its own
  // owner. With neither, no member is added.
  TComponent* form = manager_ ? manager_->Owner() : Owner();
  if (!form) return;
  // Names are added in stored order; a name not found is skipped.
  for (const std::string& name : names)
    if (TComponent* member = form->FindComponent(name)) Add(member);
}

// ---- The manager ----

void TgxCustomBarManager::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Each list is copied first, so Proc may add or remove children without breaking the loop. Only
  // children owned by Root are passed, with groups first, then items, then popup menus.
  for (TgxBarGroup* g : std::vector<TgxBarGroup*>(groups_))
    if (g->Owner() == Root) Proc(g);
  // Items without a category are temporary: never stored.
  for (TgxBarItem* item : std::vector<TgxBarItem*>(items_))
    if (item->Owner() == Root && item->Category() >= 0) Proc(item);
  // The popup menus of the form, after the items their links name.
  for (TgxBarPopupMenu* menu : std::vector<TgxBarPopupMenu*>(popupMenus_))
    if (menu->Owner() == Root) Proc(menu);
}

// Called once the whole form is read. Each bar's pending links become links, and its dock names
// become controls. After the bars, each sub-item's links are resolved.
void TgxCustomBarManager::ResolveStoredForm() {
  for (int i = 0; i < bars_->Count(); ++i) {
    TgxBar* bar = bars_->Items(i);
    bar->ItemLinks().ResolveStoredLinks();
    // The names are moved out and cleared, so a later call sees empty names.
    const std::string docked = std::move(bar->LoadedDockedDockControl), dock = std::move(bar->LoadedDockControl);
    bar->LoadedDockedDockControl.clear();
    bar->LoadedDockControl.clear();
    // The docked control is set first. The dock control is then set with the docked style read
    // from the form. A name not found leaves that control unchanged.
    if (TComponent* d = FindDockControl(*this, docked)) bar->DockedDockControl = d;
    if (TComponent* d = FindDockControl(*this, dock)) bar->SetDockControl(d, bar->DockedDockingStyle);
  }
  // The items list is copied. SubItemOf picks out the items that have links; the rest are skipped.
  for (TgxBarItem* item : std::vector<TgxBarItem*>(items_))
    if (auto* sub = SubItemOf(item)) sub->ItemLinks().ResolveStoredLinks();
}

void TgxCustomBarManager::ResolveStoredReferences() {
  // The items' actions and drop-down menus are components of the form, found by name; a name no
  // longer there leaves the item without one. The values the form gave an item stay.
  TComponent* form = Owner();
  // named takes a Loaded field by reference, empties it, and looks the old name up in the form. An
  // empty name or a missing form gives null, and a second call finds the field empty.
  auto named = [form](std::string& name) -> TComponent* {
    const std::string n = std::move(name);
    name.clear();
    return form && !n.empty() ? form->FindComponent(n) : nullptr;
  };
  for (TgxBarItem* item : std::vector<TgxBarItem*>(items_)) {
    // Only a component that is a TBasicAction is taken; a name of any other kind of component is
    // ignored.
    if (auto* action = dynamic_cast<TBasicAction*>(named(item->LoadedAction))) item->SetAction(action, true);
    // Only buttons are given a drop-down menu, and the named component must be a TgxBarPopupMenu.
    if (auto* button = ButtonOf(item))
      if (auto* menu = dynamic_cast<TgxBarPopupMenu*>(named(button->LoadedDropDownMenu))) button->SetDropDownMenu(menu);
  }
  // The popup menus' links are resolved last, after the items' actions and menus.
  for (TgxBarPopupMenu* menu : std::vector<TgxBarPopupMenu*>(popupMenus_)) menu->ItemLinks().ResolveStoredLinks();
}

void TgxCustomBarManager::ReadState(TReader& Reader) {
  // The count goes up before the inherited read.
  ++ReadStateCount;
  TComponent::ReadState(Reader);
}

void TgxCustomBarManager::PublishProperties(TFiler& Filer) {
  TComponent::PublishProperties(Filer);
  // Flag options are written only when they differ from the default given here.
  Flag(Filer, "AllowCallFromAnotherForm", AllowCallFromAnotherForm, false);
  Flag(Filer, "AllowReset", AllowReset, true);
  Flag(Filer, "AlwaysMerge", AlwaysMerge, false);
  Flag(Filer, "AlwaysSaveText", AlwaysSaveText, false);
  Filer.Boolean("AutoHideEmptyBars", [this] { return AutoHideEmptyBars(); }, [this](bool v) { SetAutoHideEmptyBars(v); },
                AutoHideEmptyBars());
  // 9 is the width left out; LargeButtonArrowWidth leaves out 14.
  Filer.Integer("ButtonArrowWidth", [this] { return ButtonArrowWidth(); }, [this](int v) { SetButtonArrowWidth(v); },
                ButtonArrowWidth() != 9);
  // The bars, each with its links; a bar of the form that the stored form does not have goes.
  Filer.Collection(
      "Bars", bars_->Count(), [this](int i, TFiler& item) { PublishBar(item, *bars_->Items(i)); },
      [this] { bars_->Clear(); }, [this](TFiler& item) { PublishBar(item, *bars_->Add()); }, bars_->Count() > 0);
  Flag(Filer, "CanCustomize", CanCustomize, true);
  // The names; their visibility follows as "Categories.ItemsVisibles" and "Categories.Visibles".
  Filer.DefineProperty(
      "Categories",
      [this](TReader& r) {
        // The names are gathered first, and the current entries are cleared only after the whole
        // list has been read.
        std::vector<std::string> names;
        r.ReadListBegin();
        while (!r.EndOfList()) names.push_back(r.ReadString());
        r.ReadListEnd();
        // The list is never empty.
        if (names.empty()) names.push_back((*categories_)[0]);
        // The entries are rebuilt from names alone. An empty stored list has already kept the
        // current first name, taken before this clear.
        categories_->entries_.clear();
        for (std::string& name : names) categories_->entries_.push_back({std::move(name)});
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        // The names go out in index order; DefineProperties writes the two visibility lists in
        // that same order.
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
  // maNone is left out.
  Filer.Ident("MenuAnimations", MenuAnimationIdents(), [this] { return static_cast<int>(MenuAnimations()); },
              [this](int v) { SetMenuAnimations(static_cast<TgxBarMenuAnimations>(v)); },
              MenuAnimations() != TgxBarMenuAnimations::maNone);
  Filer.Boolean("MenusShowRecentItemsFirst", [this] { return MenusShowRecentItemsFirst(); },
                [this](bool v) { SetMenusShowRecentItemsFirst(v); }, !MenusShowRecentItemsFirst());
  // 95 percent is left out.
  Filer.Integer("MostRecentItemsPercents", [this] { return MostRecentItemsPercents(); },
                [this](int v) { SetMostRecentItemsPercents(v); },
                MostRecentItemsPercents() != 95);
  // The manager's own set of docking sides, written only when not empty.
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
  // bmsEnhanced is the style left out.
  Filer.Ident("Style", ManagerStyleIdents(), [this] { return static_cast<int>(Style()); },
              [this](int v) { SetStyle(static_cast<TgxBarManagerStyle>(v)); }, Style() != TgxBarManagerStyle::bmsEnhanced);
  Flag(Filer, "UseF10ForMenu", UseF10ForMenu, true);
  Flag(Filer, "UseFullReset", UseFullReset, false);
  // 21 is the time left out.
  Filer.Integer("WaitForDockingTime", [this] { return WaitForDockingTime(); },
                [this](int v) { SetWaitForDockingTime(v); }, WaitForDockingTime() != 21);
}

void TgxCustomBarManager::DefineProperties(TFiler& Filer) {
  // Category visibility is stored as two parallel lists, one value per category, in the
  // categories' order.
  TComponent::DefineProperties(Filer);
  // The lambdas keep a reference to the entries, so they read into and write from the categories
  // as they stand when the filer calls them.
  auto& entries = categories_->entries_;
  // Read value by value into the categories there are; values past them are read and dropped. The
  // items' visibility read here is applied by Loaded.
  Filer.DefineProperty(
      "Categories.ItemsVisibles",
      [&entries](TReader& r) {
        r.ReadListBegin();
        for (size_t i = 0; !r.EndOfList(); ++i) {
          const int v = r.ReadInteger();
          // A value outside ivNever to ivAlways goes to InvalidValue before anything is stored.
          if (v < ivNever || v > ivAlways) r.InvalidValue();
          // Values past the last category are read but not kept. With two categories and three
          // values, the third is dropped.
          if (i < entries.size()) {
            entries[i].LoadedItemsVisible = static_cast<TgxBarItemVisible>(v);
            // LoadedSet marks that this entry got a value from the form.
            entries[i].LoadedSet = true;
          }
        }
        r.ReadListEnd();
      },
      [&entries](TWriter& w) {
        w.WriteListBegin();
        // Writes each category's current ItemsVisible, not the value loaded for it.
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
          // Visibles are stored directly, with no range check and nothing left for Loaded.
          if (i < entries.size()) entries[i].Visible = v;
        }
        r.ReadListEnd();
      },
      [&entries](TWriter& w) {
        w.WriteListBegin();
        // One Boolean per category, in the same order as the names.
        for (const auto& e : entries) w.WriteBoolean(e.Visible);
        w.WriteListEnd();
      },
      true);
}
