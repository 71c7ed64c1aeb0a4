// The MRU combo box through the real (Wine) registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "GuiHarness.h"
#include "app/widgets/RegCombo.h"
#include "classlib/Application.h"
#include "classlib/FileCtrl.h"
#include "classlib/Forms.h"
#include "core/RegUtils.h"

namespace {

// The key is removed before and after each test, so every test starts with no stored list.
const char* const kKey = "Software\\Kellamy\\MarvaneTest\\RegCombo";

class RegComboTest : public testing::Test {
protected:
  void SetUp() override {
    RegRemoveKey(kKey);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 200);
  }
  void TearDown() override {
    form.reset();
    RegRemoveKey(kKey);
  }
  // No registry place is set here, so each test decides whether its combo persists.
  TkqRegCombo* NewCombo() {
    auto* c = new TkqRegCombo(form.get());
    c->SetParent(form.get());
    c->SetBounds(10, 10, 200, 21);
    return c;
  }
  // The stored names, sorted: the registry's own order is not the list's.
  std::vector<std::string> Stored() {
    TStringList list;
    RegReadList(kKey, list);
    auto v = list.ToVector();
    std::sort(v.begin(), v.end());
    return v;
  }
  // Delete posted where the keyboard focus is (the edit part or the list), as a key press would go.
  void PressDelete() {
    // The focus is the edit part, or the list when it is open. Posting sends the key through the
    // queue and the combo's own key handling, and the pump then processes it. The lParam holds a
    // repeat count of 1 and the scan code in bits 16 to 23.
    HWND focus = GetFocus();
    PostMessageA(focus, WM_KEYDOWN, VK_DELETE, 1 | (MapVirtualKeyA(VK_DELETE, 0) << 16));
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
};

}  // namespace

TEST_F(RegComboTest, EntriesPersistNewestFirstAndReplaceEqualOnes) {
  auto* combo = NewCombo();
  combo->SetRegistryLoc(kKey);
  form->Show();
  gui::PumpUntilIdle();
  // Each added text goes to the top, so the order comes out as blue, green, red.
  for (const char* t : {"red", "green", "blue"}) {
    combo->SetText(t);
    combo->AddCurrentText();
  }
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"blue", "green", "red"}));
  // "Red" matches "red" ignoring case, so the old entry is replaced and the typed form moves to
  // the top, in memory and in the stored list.
  combo->SetText("Red");
  combo->AddCurrentText();
  EXPECT_EQ(combo->Text(), "Red");
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"Red", "blue", "green"}));
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Red", "blue", "green"}));

  combo->SetText("");
  combo->AddCurrentText();
  EXPECT_EQ(combo->Items().Count(), 3) << "an empty text is not kept";

  // A new combo on the same key reads the list back when its window is made.
  auto* other = NewCombo();
  // The window is made before any key is set, so nothing loads; setting the place on a combo that
  // already has a window loads at once.
  other->HandleNeeded();
  EXPECT_EQ(other->Items().Count(), 0) << "no key yet";
  other->SetRegistryLoc(kKey);
  EXPECT_EQ(other->Items().ToVector(), (std::vector<std::string>{"Red", "blue", "green"}));
}

TEST_F(RegComboTest, ALoadTakesAtMostMaxItems) {
  auto* writer = NewCombo();
  writer->SetRegistryLoc(kKey);
  // Items().Add skips the MRU rules, so SaveList writes all twenty names.
  for (int i = 0; i < 20; ++i) writer->Items().Add("entry" + std::to_string(i));
  writer->SaveList();
  auto* combo = NewCombo();
  combo->SetRegistryLoc(kKey);
  combo->HandleNeeded();
  // A load keeps the first fifteen in stored order, entry0 to entry14.
  ASSERT_EQ(combo->Items().Count(), 15);
  EXPECT_EQ(combo->Items().Get(0), "entry0");
  EXPECT_EQ(combo->Items().Get(14), "entry14");
  combo->SetText("new");
  combo->AddCurrentText();
  // Fifteen loaded plus "new" makes sixteen. Only the next load would cut the list back to
  // fifteen.
  EXPECT_EQ(combo->Items().Count(), 16) << "adding does not cut";
  EXPECT_EQ(Stored().size(), 16u) << "the save writes the whole list, the next load cuts it";
}

TEST_F(RegComboTest, NamesStoredWithoutTheirPlaceKeepTheRegistryOrder) {
  RegWriteList(kKey, TStringList{"b", "a", "c"});
  TStringList expected;
  // The expected order is read back from the registry itself, since the stored order need not be
  // b, a, c.
  RegReadList(kKey, expected);
  auto* combo = NewCombo();
  combo->SetRegistryLoc(kKey);
  combo->HandleNeeded();
  EXPECT_EQ(combo->Items().ToVector(), expected.ToVector());
}

TEST_F(RegComboTest, WithoutAKeyTheListStaysInMemory) {
  auto* combo = NewCombo();
  combo->HandleNeeded();
  combo->Items().Add("kept");
  combo->SetText("typed");
  // With no key, AddCurrentText leaves the list alone: only "kept" remains, and nothing is stored.
  combo->AddCurrentText();
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"kept"}));
  EXPECT_TRUE(Stored().empty());
}

TEST_F(RegComboTest, DeleteInTheOpenListRemovesTheEntryAndSaves) {
  auto* combo = NewCombo();
  combo->Items().AddStrings(std::vector<std::string>{"one", "two", "three"});
  combo->SetRegistryLoc(kKey);
  combo->SaveList();
  form->Show();
  gui::PumpUntilIdle();
  combo->SetFocus();
  gui::PumpUntilIdle();

  // With the list closed Delete goes to the edit part.
  combo->SetText("abc");
  // The caret goes to the start, so Delete in the edit part removes the "a" of "abc" and leaves
  // "bc".
  SendMessageA(combo->Handle(), CB_SETEDITSEL, 0, MAKELPARAM(0, 0));
  PressDelete();
  EXPECT_EQ(combo->Items().Count(), 3);
  EXPECT_EQ(combo->Text(), "bc");

  combo->SetDroppedDown(true);
  gui::PumpUntilIdle();
  ASSERT_TRUE(combo->DroppedDown());
  // Index 2 is "three". After it goes, the selection moves to index 1; deleting index 0 later
  // leaves the selection at 0.
  combo->SetItemIndex(2);
  PressDelete();
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(combo->ItemIndex(), 1) << "the entry above the deleted one";
  EXPECT_EQ(Stored(), (std::vector<std::string>{"one", "two"}));
  combo->SetItemIndex(0);
  PressDelete();
  EXPECT_EQ(combo->Items().ToVector(), (std::vector<std::string>{"two"}));
  EXPECT_EQ(combo->ItemIndex(), 0);
  combo->SetDroppedDown(false);

  // With quick delete off, Delete in the open list removes nothing and one entry stays.
  combo->EnableQuickDelete = false;
  combo->SetDroppedDown(true);
  gui::PumpUntilIdle();
  combo->SetItemIndex(0);
  PressDelete();
  EXPECT_EQ(combo->Items().Count(), 1);
  combo->SetDroppedDown(false);
  gui::CaptureToFile(*form, "reg-combo");
}

TEST_F(RegComboTest, LongPathsAreShortenedToTheWidth) {
  TBitmap b;
  b.SetSize(1, 1);
  std::string path = "C:\\Program Files\\Kellamy\\Marvane\\styles\\site.css";
  // Ten pixels fewer than the full width forces a shortened name that keeps the drive and the file
  // name. At the full width the path comes back unchanged.
  int full = b.Canvas().TextWidth(path);
  std::string shortened = MinimizeName(path, b.Canvas(), full - 10);
  EXPECT_LT(b.Canvas().TextWidth(shortened), full - 9);
  EXPECT_EQ(shortened.substr(0, 7), "C:\\...\\");
  EXPECT_EQ(shortened.substr(shortened.size() - 8), "site.css");
  EXPECT_EQ(MinimizeName(path, b.Canvas(), full), path);

  auto* combo = NewCombo();
  // Minimized paths switch the combo to fixed owner-draw, so it draws the shortened entries
  // itself.
  combo->SetMinimizePaths(true);
  EXPECT_EQ(combo->Style(), TComboBoxStyle::csOwnerDrawFixed);
  combo->Items().Add(path);
  combo->Items().Add("plain entry");
  combo->SetItemIndex(0);
  form->Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "reg-combo-paths");
}
