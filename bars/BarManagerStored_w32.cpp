// The windowed manager in stored forms: its looks and the sizes of the form's edge docks.
#include <algorithm>
#include <memory>
#include <mutex>

#include "bars/BarControls.h"
#include "bars/BarDockControl.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Exception.h"
#include "classlib/Filer.h"

void RegisterBarManagerClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterComponentClass<TgxBarManager>("TgxBarManager");
    RegisterComponentClass<TgxBarDockControl>("TgxBarDockControl");
  });
}

// A font as its parts ("Font.Name" and so on), read back part by part into the same font.
void PublishFont(TFiler& Filer, TFont& font, bool stored) {
  Filer.Integer("Font.Charset", [&font] { return font.Charset(); }, [&font](int v) { font.SetCharset(v); }, stored);
  Filer.Integer("Font.Color", [&font] { return static_cast<int>(font.Color()); },
                [&font](int v) { font.SetColor(static_cast<TColor>(v)); }, stored);
  Filer.Integer("Font.Height", [&font] { return font.Height(); }, [&font](int v) { font.SetHeight(v); }, stored);
  Filer.String("Font.Name", [&font] { return font.Name(); }, [&font](const std::string& v) { font.SetName(v); },
               stored);
  Filer.Integer("Font.Style", [&font] { return static_cast<int>(font.Style()); },
                [&font](int v) { font.SetStyle(static_cast<TFontStyles>(v) & 15u); }, stored);
}

void TgxBarManager::PublishBarFont(TFiler& Filer, TgxBar& bar) {
  // Only a bar with a font of its own stores it; reading a part gives the bar its own font.
  PublishFont(Filer, BarFont(&bar), bar.UseOwnFont);
}

void TgxBarManager::PublishProperties(TFiler& Filer) {
  // Base properties are published first, so they are written before, and read before, the
  // manager's own.
  TgxCustomBarManager::PublishProperties(Filer);
  // The colour before the switch: setting DockColor turns AutoDockColor off, which the switch read
  // after it puts right.
  Filer.Integer("DockColor", [this] { return static_cast<int>(DockColor()); },
                [this](int v) { SetDockColor(static_cast<TColor>(v)); }, DockColor() != clBtnFace);
  // The switch is stored whenever the colour is, because reading the colour turns the switch off.
  // For example, with AutoDockColor on and DockColor red, both are stored: reading red turns
  // AutoDockColor off, and the stored true that follows turns it back on.
  Filer.Boolean("AutoDockColor", [this] { return AutoDockColor(); }, [this](bool v) { SetAutoDockColor(v); },
                !AutoDockColor() || DockColor() != clBtnFace);
  Filer.Boolean("SunkenBorder", [this] { return SunkenBorder(); }, [this](bool v) { SetSunkenBorder(v); },
                SunkenBorder());
  // Stored only when it differs from clFuchsia, the field's initial value.
  Filer.Integer("ImageListBkColor", [this] { return static_cast<int>(ImageListBkColor); },
                [this](int v) { ImageListBkColor = static_cast<TColor>(v); }, ImageListBkColor != clFuchsia);
  // Scaled starts true, so only a false value is stored.
  Filer.Boolean("Scaled", [this] { return Scaled(); }, [this](bool v) { SetScaled(v); }, !Scaled());
  Filer.Boolean("ShowHelpButton", [this] { return ShowHelpButton(); }, [this](bool v) { SetShowHelpButton(v); },
                ShowHelpButton());
  // The font of a manager that does not follow the system's menu font (reading it turns that off).
  PublishFont(Filer, font_, !UseSystemFont());
  // The switch is always stored and comes after the font parts. Reading those parts turns the
  // system font off, so a stored true has to come last to turn it back on.
  Filer.Boolean("UseSystemFont", [this] { return UseSystemFont(); }, [this](bool v) { SetUseSystemFont(v); }, true);
  // The glyph is stored as the bitmap's bytes, and only when the glyph is not empty.
  Filer.Bytes(
      "HelpButtonGlyph", [this] { return helpButtonGlyph_.SaveToString(); },
      [this](const std::string& v) {
        // A glyph that is no bitmap is left out.
        TBitmap glyph;
        // If the bytes fail to load, the manager keeps the glyph it already had.
        try {
          glyph.LoadFromString(v);
        } catch (const Exception&) {
          return;
        }
        SetHelpButtonGlyph(glyph);
      },
      !helpButtonGlyph_.Empty());
  // The image lists are the form's: kept by name.
  auto nameOf = [](const TComponent* c) { return c ? c->Name() : std::string(); };
  // Reading only records the name in storedNames_, because the list may not have been read from
  // the form yet; ResolveStoredNames finds it later. nameOf gives an empty name for a nil list, so
  // an unset list is not stored.
  Filer.String("HotImages", [this, nameOf] { return nameOf(hotImages_); },
               [this](const std::string& v) { storedNames_.HotImages = v; }, !nameOf(hotImages_).empty());
  Filer.String("Images", [this, nameOf] { return nameOf(images_); },
               [this](const std::string& v) { storedNames_.Images = v; }, !nameOf(images_).empty());
  Filer.String("LargeImages", [this, nameOf] { return nameOf(largeImages_); },
               [this](const std::string& v) { storedNames_.LargeImages = v; }, !nameOf(largeImages_).empty());
  // The popup-menu links, each with the names of its control and its menu.
  auto publishLink = [](TFiler& item, std::string& control, std::string& menu) {
    item.String("Control", [&control] { return control; }, [&control](const std::string& v) { control = v; },
                !control.empty());
    item.String("PopupMenu", [&menu] { return menu; }, [&menu](const std::string& v) { menu = v; }, !menu.empty());
  };
  // The links are copied as name pairs into a shared snapshot. The write callback may be kept
  // after this call returns, and publishLink needs strings it can bind by reference.
  auto written = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  for (const auto& link : popupMenuLinks_) written->emplace_back(nameOf(link->Control()), nameOf(link->PopupMenu()));
  Filer.Collection(
      "PopupMenuLinks", static_cast<int>(written->size()),
      [written, publishLink](int i, TFiler& item) {
        auto& entry = (*written)[static_cast<size_t>(i)];
        publishLink(item, entry.first, entry.second);
      },
      [this] {
        // Marking the collection as read makes ResolveStoredNames replace the existing links, even
        // when the stored collection has no items.
        storedNames_.HasPopupMenuLinks = true;
        storedNames_.PopupMenuLinks.clear();
      },
      [this, publishLink](TFiler& item) {
        // Each item read appends an empty pair, and publishLink then fills in its two names.
        auto& entry = storedNames_.PopupMenuLinks.emplace_back();
        publishLink(item, entry.first, entry.second);
      },
      !written->empty());
}

void TgxBarManager::ResolveStoredNames() {
  // The names are moved out and reset, so a second call finds only empty names and no link
  // collection, and changes nothing.
  TStoredNames names = std::move(storedNames_);
  storedNames_ = {};
  TComponent* form = Owner();
  // With no owner or an empty name, the lookup gives nullptr, and the dynamic_cast below then
  // skips the list.
  auto find = [form](const std::string& name) { return form && !name.empty() ? form->FindComponent(name) : nullptr; };
  // A name no longer on the form leaves the list as it was.
  if (auto* list = dynamic_cast<TCustomImageList*>(find(names.Images))) SetImages(list);
  if (auto* list = dynamic_cast<TCustomImageList*>(find(names.HotImages))) SetHotImages(list);
  if (auto* list = dynamic_cast<TCustomImageList*>(find(names.LargeImages))) SetLargeImages(list);
  // If the form stored no link collection, the existing links stay as they are.
  if (!names.HasPopupMenuLinks) return;
  popupMenuLinks_.clear();
  for (const auto& [control, menu] : names.PopupMenuLinks) {
    TgxBarPopupMenuLink* link = AddPopupMenuLink();
    // A name that is missing or names the wrong kind of component gives nil, so the link is still
    // added, with a nil control or menu.
    link->SetControl(dynamic_cast<TWinControl*>(find(control)));
    link->SetPopupMenu(dynamic_cast<TgxBarPopupMenu*>(find(menu)));
  }
}

void TgxBarManager::DefineProperties(TFiler& Filer) {
  TgxCustomBarManager::DefineProperties(Filer);
  // This fixed order is the list's layout, and both the reader and the writer follow it.
  static constexpr TgxBarDockingStyle kOrder[4] = {dsLeft, dsRight, dsTop, dsBottom};
  Filer.DefineProperty(
      "DockControlHeights",
      [this](TReader& r) {
        r.ReadListBegin();
        for (TgxBarDockingStyle style : kOrder) {
          // A shorter list stops early, and the remaining docks keep their sizes. For example, a
          // list of one value sets only the left dock's width.
          if (r.EndOfList()) break;
          const int size = r.ReadInteger();
          // A dock that is not there yet is made only for a size to give it.
          TgxDockControl* dock = docks_[style];
          // A positive size creates the missing edge dock. A size of 0 or less does not, and that
          // style is skipped.
          if (!dock && size > 0) dock = EdgeDock(style);
          if (!dock) continue;
          // Left and right docks take the value as their width, top and bottom as their height.
          // Negative values are clamped to 0.
          if (style == dsLeft || style == dsRight) dock->SetWidth(std::max(size, 0));
          else dock->SetHeight(std::max(size, 0));
        }
        r.ReadListEnd();
      },
      [this](TWriter& w) {
        w.WriteListBegin();
        for (TgxBarDockingStyle style : kOrder) {
          const TgxDockControl* dock = docks_[style];
          // A dock that was never made is written as 0, and reading that 0 back creates nothing.
          w.WriteInteger(!dock ? 0 : style == dsLeft || style == dsRight ? dock->Width() : dock->Height());
        }
        w.WriteListEnd();
      },
      true);
}

void TgxBarDockControl::PublishProperties(TFiler& Filer) {
  TgxDockControl::PublishProperties(Filer);
  // Align is stored by identifier, through this table of the six TAlign values.
  static const TIdentTable kAligns = {{static_cast<int>(TAlign::alNone), "alNone"},
                                      {static_cast<int>(TAlign::alTop), "alTop"},
                                      {static_cast<int>(TAlign::alBottom), "alBottom"},
                                      {static_cast<int>(TAlign::alLeft), "alLeft"},
                                      {static_cast<int>(TAlign::alRight), "alRight"},
                                      {static_cast<int>(TAlign::alClient), "alClient"}};
  // Align is stored only when it differs from alTop.
  Filer.Ident("Align", kAligns, [this] { return static_cast<int>(Align()); },
              [this](int v) { SetAlign(static_cast<TAlign>(v)); }, Align() != TAlign::alTop);
  // AllowDocking is stored only when it is false.
  Filer.Boolean("AllowDocking", [this] { return AllowDocking; }, [this](bool v) { AllowDocking = v; }, !AllowDocking);
  Filer.Boolean("AllowZeroSizeInDesignTime", [this] { return AllowZeroSizeInDesignTime(); },
                [this](bool v) { SetAllowZeroSizeInDesignTime(v); }, AllowZeroSizeInDesignTime());
  // Color and ParentColor are both stored only when ParentColor is off.
  Filer.Integer("Color", [this] { return static_cast<int>(Color()); },
                [this](int v) { SetColor(static_cast<TColor>(v)); }, !ParentColor());
  Filer.Boolean("ParentColor", [this] { return ParentColor(); }, [this](bool v) { SetParentColor(v); }, !ParentColor());
  // SunkenBorder switches UseOwnSunkenBorder on: the switch is read after it.
  Filer.Boolean("SunkenBorder", [this] { return SunkenBorder(); }, [this](bool v) { SetSunkenBorder(v); },
                SunkenBorder());
  Filer.Boolean("UseOwnColor", [this] { return UseOwnColor(); }, [this](bool v) { SetUseOwnColor(v); }, UseOwnColor());
  // The switch is stored whenever SunkenBorder is, because reading SunkenBorder turns it on; a
  // stored false has to follow to turn it off again.
  Filer.Boolean("UseOwnSunkenBorder", [this] { return UseOwnSunkenBorder(); },
                [this](bool v) { SetUseOwnSunkenBorder(v); }, UseOwnSunkenBorder() || SunkenBorder());
}
