/*
 * Saves a bar manager's layout into a TgxLayoutStore and reads it back: the manager's menu and
 * hint options, each bar's docked and floating position and visibility, and the item links of
 * every bar and of each named sub-item. The same code serves the registry and INI files. A Form
 * value carries the store, the format flag and the root, and it builds every key name, so
 * SaveAll/SaveLinks and LoadAll/LoadLinks visit the same keys under the same indices. Saving first
 * deletes what lies under the root or prefix. Loading applies only values that are present and in
 * range, and leaves the current setting in place for the rest. Dock controls are stored by
 * component name and found again through the lookup installed with SetDockControlLookup.
 */
#include "bars/BarLayoutStorage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/Bars.h"

namespace {

// Stays null until SetDockControlLookup installs a lookup. Until then FindDock returns null for
// every name, so stored dock names find no dock.
TgxDockControlLookup gDockLookup = nullptr;

std::string Str(int v) { return std::to_string(v); }

// Standard-style managers take no part in recent-item usage. For them, the two recent-menu
// options, UseCount and RecentIndex are neither written nor read.
bool NonStandard(TgxCustomBarManager& m) { return m.Style() != TgxBarManagerStyle::bmsStandard; }

TComponent* FindDock(TgxCustomBarManager& m, const std::string& name) {
  return gDockLookup && !name.empty() ? gDockLookup(m, name) : nullptr;
}

// Converts a stored integer to E only when the value is present and lies in 0..last. With last 3,
// a stored 4 or -1 yields nullopt, and the caller keeps its current value.
template <class E>
std::optional<E> EnumValue(std::optional<int> v, int last) {
  if (!v || *v < 0 || *v > last) return std::nullopt;
  return static_cast<E>(*v);
}

// Only named sub-items are collected, because their key is built from the name. Unnamed sub-items
// are neither saved nor loaded.
std::vector<TCustomgxBarSubItem*> NamedSubItems(TgxCustomBarManager& m) {
  std::vector<TCustomgxBarSubItem*> out;
  for (int i = 0; i < m.ItemCount(); ++i)
    if (auto* s = SubItemOf(m.Items(i)); s && !s->Name().empty()) out.push_back(s);
  return out;
}

// ---- One stored form for both stores: where things go and how values are written ----

struct Form {
  TgxLayoutStore& store;
  // True means INI sections, where root is a name prefix and key parts are joined directly. False
  // means registry keys, where root is a normalised path and subkeys are joined with a backslash.
  bool ini;
  std::string root;  // registry path or INI prefix

  // For the INI prefix "Form1.Bars.", the main values go to section "Form1.Bars.Main". In the
  // registry they sit on the root key itself.
  std::string MainKey() const { return ini ? root + "Main" : root; }
  // Bar 2 under root "\Software\App" becomes "\Software\App\Bar2". Under INI prefix "P." it
  // becomes section "P.Bar2".
  std::string BarKey(int i) const { return ini ? root + "Bar" + Str(i) : root + "\\Bar" + Str(i); }
  std::string SubItemKey(const std::string& name) const {
    return ini ? root + "SubItem_" + name : root + "\\SubItem_" + name;
  }
  // A link's key is nested under its owner's key: "...\Bar0\ItemLink3" in the registry, or its own
  // section "P.Bar0.ItemLink3" in INI.
  std::string LinkKey(const std::string& owner, int j) const {
    return owner + (ini ? ".ItemLink" : "\\ItemLink") + Str(j);
  }
  // Booleans are written as 1 or 0 so that ReadInteger can read them back from either store.
  void Bool(const std::string& k, const std::string& n, bool v) { store.WriteInteger(k, n, v ? 1 : 0); }
  void Int(const std::string& k, const std::string& n, int v) { store.WriteInteger(k, n, v); }
  void Text(const std::string& k, const std::string& n, const std::string& v) { store.WriteString(k, n, v); }
};

// ItemLinkCount counts every link, including those skipped below. Loading therefore walks the same
// indices j and meets gaps where a link was skipped. Overrides are written only when their
// UserDefine flag is set.
void SaveLinks(Form& f, TgxCustomBarManager& m, const std::string& key, TgxBarItemLinks& links, bool isBar) {
  f.Int(key, "ItemLinkCount", links.Count());
  bool usage = NonStandard(m) && links.UseRecentItems;
  const auto& recent = links.RecentOrder();
  for (int j = 0; j < links.Count(); ++j) {
    TgxBarItemLink* l = links.Items(j);
    // An unnamed item could not be found again by ItemByName on load, so its link is skipped and
    // leaves a gap at index j.
    if (!l->Item() || l->Item()->Name().empty()) continue;
    std::string k = f.LinkKey(key, j);
    f.Text(k, "ItemName", l->Item()->Name());
    f.Bool(k, "BeginGroup", l->OwnBeginGroup());
    TgxBarUserDefines ud = l->UserDefine();
    // INI stores UserDefine as a decimal integer. The registry stores it as a one-byte binary
    // value, which LoadLinks accepts only at exactly that length.
    if (f.ini)
      f.Int(k, "UserDefine", ud);
    else
      f.store.WriteBinary(k, "UserDefine", std::string(1, static_cast<char>(ud)));
    if (ud & udCaption) f.Text(k, "UserCaption", l->UserCaption());
    // INI stores keep no binary values, so a user glyph survives only in the registry.
    if ((ud & udGlyph) && !f.ini) f.store.WriteBinary(k, "UserGlyph", l->UserGlyph());
    if (ud & udPaintStyle) f.Int(k, "UserPaintStyle", static_cast<int>(l->UserPaintStyle()));
    if (ud & udWidth) f.Int(k, "UserWidth", l->UserWidth());
    // Only bar links carry their own visibility; sub-item links do not.
    if (isBar) f.Bool(k, "Visible", l->Visible());
    if (usage) {
      f.Int(k, "UseCount", l->UseCount);
      auto it = std::find(recent.begin(), recent.end(), l);
      // RecentIndex is the link's position in the list's recent order, or -1 when it is not there.
      // A link third in that order stores 2.
      f.Int(k, "RecentIndex", it == recent.end() ? -1 : static_cast<int>(it - recent.begin()));
    }
  }
}

// Writes the manager options to the main key, then each bar under its index with its links, then
// the links of each named sub-item.
void SaveAll(Form& f, TgxCustomBarManager& m) {
  std::string main = f.MainKey();
  if (NonStandard(m)) {
    f.Bool(main, "MenusShowRecentItemsFirst", m.MenusShowRecentItemsFirst());
    f.Bool(main, "ShowFullMenusAfterDelay", m.ShowFullMenusAfterDelay());
  }
  f.Bool(main, "LargeIcons", m.LargeIcons());
  f.Int(main, "MenuAnimations", static_cast<int>(m.MenuAnimations()));
  f.Bool(main, "ShowHint", m.ShowHint());
  f.Bool(main, "ShowShortCutInHint", m.ShowShortCutInHint());
  f.Int(main, "BarCount", m.Bars().Count());
  for (int i = 0; i < m.Bars().Count(); ++i) {
    TgxBar* b = m.Bars().Items(i);
    std::string k = f.BarKey(i);
    f.Text(k, "Caption", b->Caption());
    // The dock name is written only when the bar has a docked dock control. On load the name goes
    // back through the installed lookup.
    if (b->DockedDockControl) f.Text(k, "DockedDockControl", DockName(b->DockedDockControl));
    f.Int(k, "DockedDockingStyle", b->DockedDockingStyle);
    f.Int(k, "DockedLeft", b->DockedLeft());
    f.Int(k, "DockedTop", b->DockedTop());
    f.Bool(k, "OneOnRow", b->OneOnRow);
    f.Int(k, "Row", b->Row());
    f.Int(k, "FloatLeft", b->FloatLeft);
    f.Int(k, "FloatTop", b->FloatTop);
    f.Int(k, "FloatClientWidth", b->FloatClientWidth);
    f.Int(k, "FloatClientHeight", b->FloatClientHeight);
    if (b->DockControl()) f.Text(k, "DockControl", DockName(b->DockControl()));
    f.Int(k, "DockingStyle", b->DockingStyle());
    f.Bool(k, "Visible", b->Visible());
    SaveLinks(f, m, k, b->ItemLinks(), true);
  }
  for (auto* s : NamedSubItems(m)) SaveLinks(f, m, f.SubItemKey(s->Name()), s->ItemLinks(), false);
}

// Reading: each value that is there and makes sense is applied; anything else keeps what it was.
void LoadLinks(Form& f, TgxCustomBarManager& m, const std::string& key, TgxBarItemLinks& links, bool isBar) {
  // The list is cleared first, so a key with no ItemLinkCount leaves the list empty. The count is
  // clamped: a stored 10000 gives 4096, and -5 gives 0.
  links.Clear();
  int count = std::clamp(f.store.ReadInteger(key, "ItemLinkCount").value_or(0), 0, kMaxStoredLinks);
  bool usage = NonStandard(m) && links.UseRecentItems;
  for (int j = 0; j < count; ++j) {
    std::string k = f.LinkKey(key, j);
    // A missing registry key for index j is a gap left by SaveLinks. INI sections are not checked
    // here; a gap there shows up as a missing ItemName.
    if (!f.ini && !f.store.KeyExists(k)) continue;
    std::string name = f.store.ReadString(k, "ItemName").value_or("");
    if (name.empty()) continue;
    TgxBarItem* item = m.ItemByName(name);
    if (!item) continue;  // a renamed or removed item: its link is dropped, never half-made
    TgxBarItemLink* link = nullptr;
    // AddItem removes the half-made link itself before it rethrows, so skipping leaves the list as
    // it was.
    try {
      link = links.AddItem(item);
    } catch (...) {
      continue;  // would make a cycle of sub-items
    }
    link->SetBeginGroup(f.store.ReadInteger(k, "BeginGroup").value_or(0) != 0);
    int ud = 0;
    if (f.ini) {
      ud = f.store.ReadInteger(k, "UserDefine").value_or(0);
    } else if (auto bin = f.store.ReadBinary(k, "UserDefine"); bin && bin->size() == 1) {
      ud = static_cast<uint8_t>((*bin)[0]);
    }
    // Flag bits other than the four known overrides are dropped.
    ud &= udCaption | udGlyph | udPaintStyle | udWidth;
    // Collects only the flags that really got a value. If caption and width are flagged but
    // UserWidth is missing, applied ends as udCaption alone, and SetUserDefine(applied) clears the
    // width flag.
    TgxBarUserDefines applied = 0;
    if (ud & udCaption)
      if (auto c = f.store.ReadString(k, "UserCaption")) link->SetUserCaption(*c), applied |= udCaption;
    if ((ud & udGlyph) && !f.ini)
      if (auto g = f.store.ReadBinary(k, "UserGlyph"); g && g->size() <= kMaxStoredGlyph && IsSoundBitmapFile(*g))
        link->SetUserGlyph(*g), applied |= udGlyph;
    if (ud & udPaintStyle)
      if (auto ps = EnumValue<TgxBarPaintStyle>(f.store.ReadInteger(k, "UserPaintStyle"), 3)) {
        link->SetUserPaintStyle(*ps);
        // SetUserPaintStyle returns early and sets no flag when the style equals the current
        // effective one. The flag is kept only when the link actually carries it.
        if (link->UserDefine() & udPaintStyle) applied |= udPaintStyle;
      }
    if (ud & udWidth)
      if (auto w = f.store.ReadInteger(k, "UserWidth")) {
        link->SetUserWidth(*w);
        if (link->UserDefine() & udWidth) applied |= udWidth;
      }
    link->SetUserDefine(applied);
    // Only recorded here; ApplyStoredState applies it at the end. A missing value means visible.
    if (isBar) link->LoadedVisible = f.store.ReadInteger(k, "Visible").value_or(1) != 0;
    if (usage) {
      // These stored values are consumed by ApplyStoredState, which places each link at its stored
      // recent position and then resets the markers to -1.
      if (auto uc = f.store.ReadInteger(k, "UseCount"); uc && *uc >= 0) link->StoredUseCount = *uc;
      if (auto ri = f.store.ReadInteger(k, "RecentIndex"); ri && *ri >= 0 && *ri < kMaxStoredLinks) link->StoredRecentIndex = *ri;
    }
  }
  links.ApplyStoredState(isBar);
}

void LoadAll(Form& f, TgxCustomBarManager& m) {
  TgxBarUpdateLock lock(&m);
  // Ends before the lock, whose end lays the docks out.
  TgxBarLayoutRestore restoring(m);
  std::string main = f.MainKey();
  // Gives nullopt when the value is missing; any nonzero integer reads as true.
  auto boolOf = [&](const std::string& name) -> std::optional<bool> {
    auto v = f.store.ReadInteger(main, name);
    return v ? std::optional<bool>(*v != 0) : std::nullopt;
  };
  if (NonStandard(m)) {
    if (auto v = boolOf("MenusShowRecentItemsFirst")) m.SetMenusShowRecentItemsFirst(*v);
    if (auto v = boolOf("ShowFullMenusAfterDelay")) m.SetShowFullMenusAfterDelay(*v);
  }
  if (auto v = boolOf("LargeIcons")) m.SetLargeIcons(*v);
  if (auto v = EnumValue<TgxBarMenuAnimations>(f.store.ReadInteger(main, "MenuAnimations"), 3)) m.SetMenuAnimations(*v);
  if (auto v = boolOf("ShowHint")) m.SetShowHint(*v);
  if (auto v = boolOf("ShowShortCutInHint")) m.SetShowShortCutInHint(*v);
  // A missing or negative BarCount leaves every bar untouched. Otherwise all existing bars are
  // hidden first, so bars absent from the store stay hidden.
  if (auto count = f.store.ReadInteger(main, "BarCount"); count && *count >= 0) {
    int n = std::min(*count, kMaxStoredBars);
    for (int i = 0; i < m.Bars().Count(); ++i) m.Bars().Items(i)->SetVisible(false);
    for (int i = 0; i < n; ++i) {
      std::string k = f.BarKey(i);
      // INI sections are checked through Row instead of KeyExists. A missing Row, or one of -1000
      // or less, counts as absent.
      bool present = f.ini ? f.store.ReadInteger(k, "Row").value_or(-1000) > -1000 : f.store.KeyExists(k);
      if (!present) continue;
      while (m.Bars().Count() <= i) m.Bars().Add();
      // The loop above has grown the bar list until index i exists. With 3 bars and a stored index
      // 5, bars 3, 4 and 5 are added.
      TgxBar* b = m.Bars().Items(i);
      LoadLinks(f, m, k, b->ItemLinks(), true);
      if (auto c = f.store.ReadString(k, "Caption")) b->SetCaption(*c);
      if (auto d = f.store.ReadString(k, "DockedDockControl")) b->DockedDockControl = FindDock(m, *d);
      if (auto s = EnumValue<TgxBarDockingStyle>(f.store.ReadInteger(k, "DockedDockingStyle"), 4)) b->DockedDockingStyle = *s;
      if (auto v = f.store.ReadInteger(k, "DockedLeft")) b->SetDockedLeft(*v);
      if (auto v = f.store.ReadInteger(k, "DockedTop")) b->SetDockedTop(*v);
      if (auto v = f.store.ReadInteger(k, "OneOnRow")) b->OneOnRow = *v != 0;
      if (auto v = f.store.ReadInteger(k, "Row")) b->SetRow(*v);
      if (auto v = f.store.ReadInteger(k, "FloatLeft")) b->FloatLeft = *v;
      if (auto v = f.store.ReadInteger(k, "FloatTop")) b->FloatTop = *v;
      if (auto v = f.store.ReadInteger(k, "FloatClientWidth")) b->FloatClientWidth = std::max(*v, 0);
      if (auto v = f.store.ReadInteger(k, "FloatClientHeight")) b->FloatClientHeight = std::max(*v, 0);
      // A stored dock name that resolves makes the bar dock there with its DockedDockingStyle.
      // Otherwise only a valid stored DockingStyle is applied.
      if (auto d = f.store.ReadString(k, "DockControl"); d && FindDock(m, *d))
        b->SetDockControl(FindDock(m, *d), b->DockedDockingStyle);
      else if (auto s = EnumValue<TgxBarDockingStyle>(f.store.ReadInteger(k, "DockingStyle"), 4))
        b->SetDockingStyle(*s);
      // Applied last, after the bar's links and position. A bar with no stored Visible stays
      // hidden from the earlier pass.
      if (auto v = f.store.ReadInteger(k, "Visible")) b->SetVisible(*v != 0);
    }
  }
  for (auto* s : NamedSubItems(m)) {
    std::string k = f.SubItemKey(s->Name());
    // In INI a sub-item counts as present when its section holds an ItemLinkCount of 0 or more.
    bool present = f.ini ? f.store.ReadInteger(k, "ItemLinkCount").value_or(-1) >= 0 : f.store.KeyExists(k);
    if (present) LoadLinks(f, m, k, s->ItemLinks(), false);
  }
}

// Copies 4 bytes at offset at, in host byte order. The caller must make sure at + 4 does not
// exceed the data size.
uint32_t U32(const std::string& d, size_t at) {
  uint32_t v;
  std::memcpy(&v, d.data() + at, 4);
  return v;
}
int32_t I32(const std::string& d, size_t at) { return static_cast<int32_t>(U32(d, at)); }
uint16_t U16(const std::string& d, size_t at) {
  uint16_t v;
  std::memcpy(&v, d.data() + at, 2);
  return v;
}

}  // namespace

// Yields an empty name for null.
std::string DockName(const TComponent* dock) { return dock ? dock->Name() : std::string(); }

void SetDockControlLookup(TgxDockControlLookup lookup) { gDockLookup = lookup; }
TComponent* FindDockControl(TgxCustomBarManager& manager, const std::string& name) { return FindDock(manager, name); }

// Checks header fields and then requires enough pixel bytes after offBits. For width 10, 24 bits
// and height -5: stride = ((240+31)/32)*4 = 32, and need = 32*5 = 160. A negative height marks a
// top-down bitmap and counts by its magnitude.
bool IsSoundBitmapFile(const std::string& d) {
  // BITMAPFILEHEADER (14) + BITMAPINFOHEADER (40 at least).
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t offBits = U32(d, 10), headerSize = U32(d, 14);
  // Because the size is at least 54 here, size - 14 cannot wrap. The bound keeps 14 + headerSize
  // within the data for the offBits test below.
  if (headerSize < 40 || headerSize > d.size() - 14) return false;
  int32_t width = I32(d, 18), height = I32(d, 22);
  uint16_t planes = U16(d, 26), bits = U16(d, 28);
  uint32_t compression = U32(d, 30);
  if (planes != 1 || width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression != 0 && compression != 3) return false;  // uncompressed (or bit fields)
  uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
  uint64_t need = stride * static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
  return offBits >= 14 + headerSize && offBits <= d.size() && d.size() - offBits >= need;
}

// "Software\App\" becomes "\Software\App". A path made only of backslashes becomes empty, and
// callers then store and load nothing.
std::string NormalizeRegistryPath(const std::string& path) {
  if (path.empty()) return {};
  std::string p = path;
  if (p.front() != '\\') p.insert(p.begin(), '\\');
  while (p.size() > 1 && p.back() == '\\') p.pop_back();
  return p == "\\" ? std::string() : p;
}

void SaveBarsToRegistry(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& path) {
  std::string root = NormalizeRegistryPath(path);
  if (root.empty()) return;
  // Every subkey under the root is removed before writing, so bars or links from a larger earlier
  // layout do not remain. Values sitting directly on the root are overwritten, not deleted.
  for (const std::string& sub : store.SubKeys(root)) store.DeleteKey(root + "\\" + sub);
  Form f{store, false, root};
  SaveAll(f, manager);
}

void LoadBarsFromRegistry(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& path) {
  std::string root = NormalizeRegistryPath(path);
  // A missing root key means nothing is loaded, and the current layout stays as it is.
  if (root.empty() || !store.KeyExists(root)) return;
  Form f{store, false, root};
  LoadAll(f, manager);
}

void SaveBarsToIniFile(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& prefix) {
  if (prefix.empty()) return;
  // Every section whose name begins with the prefix is erased, Main included, before the new
  // layout is written.
  for (const std::string& section : store.SubKeys(""))
    if (section.compare(0, prefix.size(), prefix) == 0) store.DeleteKey(section);
  Form f{store, true, prefix};
  SaveAll(f, manager);
}

void LoadBarsFromIniFile(TgxCustomBarManager& manager, TgxLayoutStore& store, const std::string& prefix) {
  if (prefix.empty()) return;
  Form f{store, true, prefix};
  LoadAll(f, manager);
}
