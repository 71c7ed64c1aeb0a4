// Storing and restoring the bar layout through an in-memory store shaped like the registry and like
// an INI file, and reading stores with missing, corrupt and hostile values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <variant>

#include "bars/BarItems.h"
#include "bars/BarLayoutStorage.h"
#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/Bars.h"

#include "BarTestFixtures.h"

namespace {

// Keys with values; a registry key exists when it or a key below it holds something or was made.
class MemoryStore : public TgxLayoutStore {
public:
  using Value = std::variant<int, std::string>;
  // Runs the bar layout save and load functions against MemoryStore, an in-memory TgxLayoutStore
  // that maps each key path to named int or string values, so tests can read and damage stored
  // values directly. The LayoutStorage fixture builds a manager with three buttons, a subFile
  // sub-item holding Open and Save, a Main Menu bar and a left-docked Toolbar. Disturb then
  // changes the Toolbar and subFile so that a later load has something to restore. Registry
  // layouts use backslashed key paths, and INI layouts use dotted section names under a prefix.
  // CorruptCase rows damage one saved value each and check what the load does with it.
  std::map<std::string, std::map<std::string, Value>> keys;
  // A key exists when it matches exactly or when it is followed by a backslash in some stored key:
  // "\\L" matches "\\L\\Bar1" but not "\\Lx".
  bool KeyExists(const std::string& key) override {
    for (auto& [k, v] : keys)
      if (k == key || k.compare(0, key.size() + 1, key + "\\") == 0) return true;
    return false;
  }
  // For a non-empty key, returns each distinct first segment below it: with key "\\L", the stored
  // keys "\\L\\Bar1" and "\\L\\Bar1\\ItemLink0" both give "Bar1", which is listed once. For an
  // empty key, it returns every full key path.
  std::vector<std::string> SubKeys(const std::string& key) override {
    std::vector<std::string> out;
    for (auto& [k, v] : keys) {
      if (key.empty()) {
        out.push_back(k);
        continue;
      }
      if (k.compare(0, key.size() + 1, key + "\\") != 0) continue;
      std::string rest = k.substr(key.size() + 1);
      std::string first = rest.substr(0, rest.find('\\'));
      if (std::find(out.begin(), out.end(), first) == out.end()) out.push_back(first);
    }
    return out;
  }
  // Removes the key and everything below it, using the same prefix rule as KeyExists; erase
  // returns the next iterator, so the loop stays valid while it erases.
  void DeleteKey(const std::string& key) override {
    for (auto it = keys.begin(); it != keys.end();)
      if (it->first == key || it->first.compare(0, key.size() + 1, key + "\\") == 0) it = keys.erase(it);
      else ++it;
  }
  // A value stored under the other type reads as missing, so a string written where an integer is
  // expected gives nullopt, just as an absent value does.
  std::optional<int> ReadInteger(const std::string& key, const std::string& name) override {
    auto* v = Find(key, name);
    if (!v) return std::nullopt;
    if (auto* i = std::get_if<int>(v)) return *i;
    return std::nullopt;
  }
  std::optional<std::string> ReadString(const std::string& key, const std::string& name) override {
    auto* v = Find(key, name);
    if (!v) return std::nullopt;
    if (auto* s = std::get_if<std::string>(v)) return *s;
    return std::nullopt;
  }
  // Binary values are kept as std::string, which holds any bytes including zeros, so reading them
  // shares ReadString.
  std::optional<std::string> ReadBinary(const std::string& key, const std::string& name) override {
    return ReadString(key, name);
  }
  // Writing creates the key and the name if they are missing and replaces a previous value of
  // either type.
  void WriteInteger(const std::string& key, const std::string& name, int value) override { keys[key][name] = value; }
  void WriteString(const std::string& key, const std::string& name, const std::string& value) override {
    keys[key][name] = value;
  }
  void WriteBinary(const std::string& key, const std::string& name, const std::string& value) override {
    keys[key][name] = value;
  }

private:
  // Looks up with find rather than operator[], so a read never creates an empty key that KeyExists
  // would then report.
  Value* Find(const std::string& key, const std::string& name) {
    auto k = keys.find(key);
    if (k == keys.end()) return nullptr;
    auto n = k->second.find(name);
    return n == k->second.end() ? nullptr : &n->second;
  }
};

class LayoutStorage : public testing::Test {
protected:
  // The INI test calls SetUp a second time: form is replaced and a new manager and items are
  // built, while store is not touched by SetUp and keeps what was written.
  void SetUp() override {
    form = std::make_unique<TComponent>(nullptr);
    form->SetName("MainForm");
    manager = new TgxCustomBarManager(form.get());
    manager->SetName("BarManager1");
    for (const char* n : {"btnOpen", "btnSave", "btnCopy"}) {
      auto* b = new TgxBarButton(form.get());
      b->SetName(n);
      // The caption drops the first three characters of the name, so "btnOpen" gives "Open".
      b->SetCaption(std::string(n).substr(3));
    }
    file = new TgxBarSubItem(form.get());
    file->SetName("subFile");
    // Items are found by component name, and btnOpen is linked both in subFile and in the Toolbar,
    // so one renamed item affects both lists.
    file->ItemLinks().AddItem(manager->ItemByName("btnOpen"));
    file->ItemLinks().AddItem(manager->ItemByName("btnSave"));
    TgxBar* a = manager->Bars().Add();
    a->SetCaption("Main Menu");
    a->ItemLinks().AddItem(file);
    TgxBar* b = manager->Bars().Add();
    b->SetCaption("Toolbar");
    b->ItemLinks().AddItem(manager->ItemByName("btnOpen"));
    // AddItem returns the new link, so only the Copy link starts a group.
    b->ItemLinks().AddItem(manager->ItemByName("btnCopy"))->SetBeginGroup(true);
    // The Toolbar gets non-default docking, row, float position and visibility so each can be
    // checked after a load; the Main Menu bar keeps its defaults and is never shown.
    b->SetDockingStyle(dsLeft);
    b->SetRow(2);
    b->FloatLeft = 33;
    b->SetVisible(true);
  }
  // For a link with a user caption this gives that caption, as "Open it" in RegistryRoundTrip
  // shows.
  std::vector<std::string> Captions(TgxBarItemLinks& links) {
    std::vector<std::string> out;
    for (int i = 0; i < links.Count(); ++i) out.push_back(links.Items(i)->Caption());
    return out;
  }
  // Changes that a stored layout undoes.
  void Disturb() {
    TgxBar* b = manager->Bars().Items(1);
    // Emptying both link lists means any link found after a load was created again from the store.
    b->ItemLinks().Clear();
    b->SetDockingStyle(dsTop);
    b->SetRow(0);
    b->FloatLeft = 0;
    b->SetVisible(false);
    file->ItemLinks().Clear();
  }
  std::unique_ptr<TComponent> form;
  TgxCustomBarManager* manager = nullptr;
  TgxBarSubItem* file = nullptr;
  MemoryStore store;
};

TEST_F(LayoutStorage, RegistryRoundTrip) {
  // Bar 1 is the Toolbar, and its link 0 is btnOpen; the user caption and glyph are set on this
  // link only.
  TgxBarItemLink* link = manager->Bars().Items(1)->ItemLinks().Items(0);
  link->SetUserCaption("Open it");
  link->SetUserGlyph(TinyBitmap());
  manager->Bars().Items(1)->ItemLinks().Items(1)->SetVisible(false);
  // The path is given without a leading backslash and with a trailing one, yet the keys are read
  // back under "\\Software\\Test\\Bars", the form NormalizeRegistryPath returns.
  SaveBarsToRegistry(*manager, store, "Software\\Test\\Bars\\");
  // Bars and links are numbered from 0, so Bar1\\ItemLink1 is the Toolbar's Copy link.
  EXPECT_TRUE(store.KeyExists("\\Software\\Test\\Bars\\Bar1\\ItemLink1"));
  EXPECT_EQ(store.ReadInteger("\\Software\\Test\\Bars", "BarCount"), 2);
  Disturb();
  LoadBarsFromRegistry(*manager, store, "\\Software\\Test\\Bars");
  TgxBar* b = manager->Bars().Items(1);
  EXPECT_EQ(Captions(b->ItemLinks()), (std::vector<std::string>{"Open it", "Copy"}));
  EXPECT_TRUE(b->ItemLinks().Items(1)->OwnBeginGroup());
  EXPECT_FALSE(b->ItemLinks().Items(1)->Visible());
  EXPECT_EQ(b->ItemLinks().Items(0)->UserGlyph(), TinyBitmap());
  EXPECT_EQ(b->DockingStyle(), dsLeft);
  EXPECT_EQ(b->Row(), 2);
  EXPECT_EQ(b->FloatLeft, 33);
  EXPECT_TRUE(b->Visible());
  EXPECT_FALSE(manager->Bars().Items(0)->Visible());
  EXPECT_EQ(Captions(file->ItemLinks()), (std::vector<std::string>{"Open", "Save"}));
  // The load must not leave the manager holding an update lock.
  EXPECT_FALSE(manager->UpdateLock());
}

TEST_F(LayoutStorage, IniRoundTripAndTwoManagersShareAFile) {
  // Section names are this prefix followed by each part, so another prefix in the same store names
  // different sections.
  SaveBarsToIniFile(*manager, store, "MainForm.BarManager1.");
  // Another form's manager in the same file.
  store.WriteInteger("Other.BarManager1.Main", "BarCount", 7);
  Disturb();
  // The save after Disturb overwrites only its own prefix's sections and leaves the "Other." value
  // of 7 in place.
  SaveBarsToIniFile(*manager, store, "MainForm.BarManager1.");  // rewrites only its own sections
  EXPECT_EQ(store.ReadInteger("Other.BarManager1.Main", "BarCount"), 7);
  // The fixture is rebuilt so that the save that follows stores the designed layout instead of the
  // disturbed one.
  SetUp();
  SaveBarsToIniFile(*manager, store, "MainForm.BarManager1.");
  Disturb();
  LoadBarsFromIniFile(*manager, store, "MainForm.BarManager1.");
  TgxBar* b = manager->Bars().Items(1);
  EXPECT_EQ(Captions(b->ItemLinks()), (std::vector<std::string>{"Open", "Copy"}));
  EXPECT_EQ(b->DockingStyle(), dsLeft);
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(Captions(file->ItemLinks()), (std::vector<std::string>{"Open", "Save"}));
  // No user glyph was set, so either the link's section is absent or it has no UserGlyph value;
  // both pass.
  EXPECT_FALSE(store.KeyExists("MainForm.BarManager1.Bar1.ItemLink0") &&
               store.ReadString("MainForm.BarManager1.Bar1.ItemLink0", "UserGlyph").has_value());
}

TEST_F(LayoutStorage, StandardStyleStoresNoUsage) {
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  // The standard style writes neither MenusShowRecentItemsFirst nor the per-link UseCount, so the
  // enhanced save into the same store is the only thing that can add them.
  SaveBarsToRegistry(*manager, store, "\\L");
  EXPECT_FALSE(store.ReadInteger("\\L", "MenusShowRecentItemsFirst").has_value());
  EXPECT_FALSE(store.ReadInteger("\\L\\Bar1\\ItemLink0", "UseCount").has_value());
  manager->SetStyle(TgxBarManagerStyle::bmsEnhanced);
  SaveBarsToRegistry(*manager, store, "\\L");
  EXPECT_TRUE(store.ReadInteger("\\L", "MenusShowRecentItemsFirst").has_value());
  EXPECT_TRUE(store.ReadInteger("\\L\\Bar1\\ItemLink0", "UseCount").has_value());
}

TEST_F(LayoutStorage, MoreStoredBarsThanDesignedAreMade) {
  SaveBarsToRegistry(*manager, store, "\\L");
  // Raising BarCount to 3 and adding a Bar2 key by hand makes the load create a third bar with
  // that caption.
  store.WriteInteger("\\L", "BarCount", 3);
  store.WriteString("\\L\\Bar2", "Caption", "Extra");
  store.WriteInteger("\\L\\Bar2", "Visible", 1);
  LoadBarsFromRegistry(*manager, store, "\\L");
  ASSERT_EQ(manager->Bars().Count(), 3);
  EXPECT_EQ(manager->Bars().Items(2)->Caption(), "Extra");
}

TEST_F(LayoutStorage, ALinkOfARenamedItemIsDroppedAndTheOthersKeepTheirOrder) {
  SaveBarsToRegistry(*manager, store, "\\L");
  // After the save, the stored links still name btnOpen, which no longer resolves, so the load
  // drops those links from both the Toolbar and subFile while the rest keep their order.
  manager->ItemByName("btnOpen")->SetName("btnOpenFile");
  LoadBarsFromRegistry(*manager, store, "\\L");
  EXPECT_EQ(Captions(manager->Bars().Items(1)->ItemLinks()), (std::vector<std::string>{"Copy"}));
  EXPECT_EQ(Captions(file->ItemLinks()), (std::vector<std::string>{"Save"}));
}

TEST_F(LayoutStorage, AnIniBarSectionWithoutRowIsIgnored) {
  SaveBarsToIniFile(*manager, store, "P.");
  // Without Row, the whole "P.Bar1" section is ignored: the Toolbar keeps the empty link list and
  // dsTop that Disturb gave it.
  store.keys["P.Bar1"].erase("Row");
  Disturb();
  LoadBarsFromIniFile(*manager, store, "P.");
  EXPECT_EQ(manager->Bars().Items(1)->ItemLinks().Count(), 0);
  EXPECT_EQ(manager->Bars().Items(1)->DockingStyle(), dsTop);
}

TEST_F(LayoutStorage, EmptyPathsStoreNothing) {
  // An empty path, a lone backslash and an empty INI prefix all write nothing, and loading from a
  // key that does not exist leaves the Toolbar's two links as they were.
  SaveBarsToRegistry(*manager, store, "");
  SaveBarsToRegistry(*manager, store, "\\");
  SaveBarsToIniFile(*manager, store, "");
  EXPECT_TRUE(store.keys.empty());
  LoadBarsFromRegistry(*manager, store, "\\Missing");
  EXPECT_EQ(manager->Bars().Items(1)->ItemLinks().Count(), 2);
  // Normalising adds a leading backslash and drops a trailing one.
  EXPECT_EQ(NormalizeRegistryPath("a\\b\\"), "\\a\\b");
}

// what names the case and, once sanitised, the generated test name; damage edits the saved store
// before the load, and check runs on the loaded manager.
struct CorruptCase {
  const char* what;
  std::function<void(MemoryStore&)> damage;
  std::function<void(TgxCustomBarManager&)> check;
};

class CorruptLayout : public LayoutStorage, public testing::WithParamInterface<CorruptCase> {};

// Each row saves the fixture's own layout, damages it, loads it back and runs its check.
TEST_P(CorruptLayout, GetsTheDefaultOrIsDropped) {
  SaveBarsToRegistry(*manager, store, "\\L");
  GetParam().damage(store);
  LoadBarsFromRegistry(*manager, store, "\\L");
  GetParam().check(*manager);
}

// With no change made between save and load, the expected values are the designed ones. A huge
// BarCount keeps two bars, and a negative one still shows the Toolbar. A huge ItemLinkCount keeps
// two links. DockingStyle 99 leaves dsLeft, and MenuAnimations 7 gives maNone. A string Row leaves
// 2, a missing ItemName drops that one link, and a negative RecentIndex keeps both links.
INSTANTIATE_TEST_SUITE_P(
    Table, CorruptLayout,
    testing::Values(
        CorruptCase{"huge bar count",
                    [](MemoryStore& s) { s.WriteInteger("\\L", "BarCount", 2000000000); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Count(), 2); }},
        CorruptCase{"negative bar count",
                    [](MemoryStore& s) { s.WriteInteger("\\L", "BarCount", -5); },
                    [](TgxCustomBarManager& m) { EXPECT_TRUE(m.Bars().Items(1)->Visible()); }},
        CorruptCase{"huge link count",
                    [](MemoryStore& s) { s.WriteInteger("\\L\\Bar1", "ItemLinkCount", 2000000000); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Count(), 2); }},
        CorruptCase{"docking style out of range",
                    [](MemoryStore& s) { s.WriteInteger("\\L\\Bar1", "DockingStyle", 99); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->DockingStyle(), dsLeft); }},
        CorruptCase{"menu animation out of range",
                    [](MemoryStore& s) { s.WriteInteger("\\L", "MenuAnimations", 7); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.MenuAnimations(), TgxBarMenuAnimations::maNone); }},
        CorruptCase{"user define of the wrong size",
                    [](MemoryStore& s) {
                      // A three-byte UserDefine is refused, so the UserCaption "Bad" written
                      // beside it is not applied and the link keeps the item's caption "Open".
                      s.WriteBinary("\\L\\Bar1\\ItemLink0", "UserDefine", std::string("\x01\x02\x03", 3));
                      s.WriteString("\\L\\Bar1\\ItemLink0", "UserCaption", "Bad");
                    },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Items(0)->Caption(), "Open"); }},
        CorruptCase{"a glyph that is no bitmap",
                    [](MemoryStore& s) {
                      s.WriteBinary("\\L\\Bar1\\ItemLink0", "UserDefine", std::string(1, '\x02'));
                      // The value is not a sound bitmap file, so the load leaves UserGlyph empty
                      // and the udGlyph bit cleared.
                      s.WriteBinary("\\L\\Bar1\\ItemLink0", "UserGlyph", "BM this is not a bitmap at all, honestly");
                    },
                    [](TgxCustomBarManager& m) {
                      EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Items(0)->UserGlyph(), "");
                      EXPECT_FALSE(m.Bars().Items(1)->ItemLinks().Items(0)->UserDefine() & udGlyph);
                    }},
        CorruptCase{"a paint style out of range",
                    [](MemoryStore& s) {
                      s.WriteBinary("\\L\\Bar1\\ItemLink0", "UserDefine", std::string(1, '\x04'));
                      // 12 lies outside TgxBarPaintStyle, so the link falls back to psStandard.
                      s.WriteInteger("\\L\\Bar1\\ItemLink0", "UserPaintStyle", 12);
                    },
                    [](TgxCustomBarManager& m) {
                      EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Items(0)->PaintStyle(), TgxBarPaintStyle::psStandard);
                    }},
        CorruptCase{"a string where a number belongs",
                    [](MemoryStore& s) { s.WriteString("\\L\\Bar1", "Row", "three"); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->Row(), 2); }},
        CorruptCase{"an item link without its item name",
                    [](MemoryStore& s) { s.keys["\\L\\Bar1\\ItemLink0"].erase("ItemName"); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Count(), 1); }},
        CorruptCase{"a sub-item placed in its own menu",
                    [](MemoryStore& s) { s.WriteString("\\L\\SubItem_subFile\\ItemLink0", "ItemName", "subFile"); },
                    [](TgxCustomBarManager& m) {
                      // The stored subFile menu lists subFile itself in place of Open; that link
                      // is dropped and only Save remains, giving one link.
                      auto* f = dynamic_cast<TgxBarSubItem*>(m.ItemByName("subFile"));
                      ASSERT_NE(f, nullptr);
                      EXPECT_EQ(f->ItemLinks().Count(), 1);
                    }},
        CorruptCase{"a negative recent index",
                    [](MemoryStore& s) { s.WriteInteger("\\L\\Bar1\\ItemLink1", "RecentIndex", -7); },
                    [](TgxCustomBarManager& m) { EXPECT_EQ(m.Bars().Items(1)->ItemLinks().Count(), 2); }}),
    [](const testing::TestParamInfo<CorruptCase>& info) {
      std::string n = info.param.what;
      // Test names may hold only letters, digits and underscores, so "huge bar count" becomes
      // "huge_bar_count"; the cast to unsigned char keeps isalnum defined for bytes above 127.
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(BitmapCheck, OnlySoundBitmapFilesPass) {
  EXPECT_TRUE(IsSoundBitmapFile(TinyBitmap()));
  std::string cut = TinyBitmap();
  // Cut to 60 bytes, the data is shorter than its headers describe.
  cut.resize(60);
  EXPECT_FALSE(IsSoundBitmapFile(cut));
  std::string huge = TinyBitmap();
  int32_t w = 100000;
  // Offset 18 is the width field of the BMP info header, after the 14-byte file header and the
  // 4-byte header size; memcpy writes it without an unaligned store.
  std::memcpy(&huge[18], &w, 4);
  EXPECT_FALSE(IsSoundBitmapFile(huge));
  EXPECT_FALSE(IsSoundBitmapFile(""));
  EXPECT_FALSE(IsSoundBitmapFile(std::string(60, 'B')));
}

}  // namespace
