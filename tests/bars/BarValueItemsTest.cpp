// Edit and combo items without windows: their text and list rules, the typed-text matching and the
// drop-down sizing.
#include <gtest/gtest.h>

#include <memory>

#include "bars/BarItems.h"
#include "bars/BarManager.h"
#include "bars/BarViews.h"

namespace {

class BarValueItems : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TComponent>(nullptr);
    manager = new TgxCustomBarManager(form.get());
    savedFactory = BarViewFactory();
    BarViewFactory() = {};
  }
  void TearDown() override {
    form.reset();
    BarViewFactory() = savedFactory;
  }
  TgxBarCombo* Combo(std::initializer_list<const char*> strings) {
    auto* c = new TgxBarCombo(form.get());
    for (const char* s : strings) c->Items().Add(s);
    return c;
  }
  TgxBarViewFactory savedFactory;
  std::unique_ptr<TComponent> form;
  TgxCustomBarManager* manager = nullptr;
};

TEST_F(BarValueItems, WidthAndMaxLengthAreKeptInRange) {
  struct Case {
    int Width, WidthAfter, MaxLength, MaxLengthAfter;
  } cases[] = {{5, 20, -3, 0}, {900, 600, 0, 0}, {20, 20, 1, 1}, {600, 600, 255, 255}, {150, 150, 100000, 100000}};
  auto* edit = new TgxBarEdit(form.get());
  EXPECT_EQ(edit->Width(), 100);
  for (const Case& c : cases) {
    edit->SetWidth(c.Width);
    edit->SetMaxLength(c.MaxLength);
    EXPECT_EQ(edit->Width(), c.WidthAfter) << c.Width;
    EXPECT_EQ(edit->MaxLength(), c.MaxLengthAfter) << c.MaxLength;
  }
}

TEST_F(BarValueItems, AnEditFiresOnChangeOnlyWhenItsTextChanges) {
  auto* edit = new TgxBarEdit(form.get());
  std::vector<std::string> seen;
  edit->OnChange = [&](TObject*) { seen.push_back(edit->Text()); };
  edit->SetText("one");
  edit->SetText("one");
  edit->SetText(std::string(5000, 'x'));  // no length limit in the item itself
  edit->SetText("");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], "one");
  EXPECT_EQ(seen[1].size(), 5000u);
  EXPECT_EQ(seen[2], "");
  EXPECT_EQ(edit->CurText(), "");  // no field is being edited
}

TEST_F(BarValueItems, TypedTextSelectsTheBestPrefixMatch) {
  std::vector<std::string> list{"Bar", "Foo", "Foobar"};
  struct Case {
    const char* Typed;
    int Index;
  } cases[] = {{"fo", 1}, {"FOO", 1}, {"foob", 2}, {"foobarz", 2}, {"x", -1}, {"", -1}, {"b", 0}, {"bx", 0}};
  for (const Case& c : cases) EXPECT_EQ(TgxBarCustomCombo::BestPrefixMatch(list, c.Typed), c.Index) << c.Typed;
  // A later string replaces the best only with a strictly longer common run.
  EXPECT_EQ(TgxBarCustomCombo::BestPrefixMatch({"Fa", "Fb", "Fo"}, "Fz"), 0);
  EXPECT_EQ(TgxBarCustomCombo::BestPrefixMatch({}, "a"), -1);
}

TEST_F(BarValueItems, TheControlsIndexStaysWhenItsStringEqualsTheTypedText) {
  TgxBarCombo* combo = Combo({"Foo", "Bar", "Foo"});
  EXPECT_EQ(combo->MatchTypedText(2, "Foo"), 2);  // the duplicate that was chosen
  EXPECT_EQ(combo->MatchTypedText(1, "Foo"), 0);  // otherwise the first best match
  EXPECT_EQ(combo->MatchTypedText(7, "ba"), 1);
}

TEST_F(BarValueItems, ItemIndexSetsTheTextAndOutOfRangeGivesMinusOne) {
  TgxBarCombo* combo = Combo({"Bar", "Foo", "Foobar"});
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "Foo");
  EXPECT_EQ(changes, 1);
  combo->SetItemIndex(5);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(combo->Text(), "");
  EXPECT_EQ(changes, 2);
  // The text was already empty: it stays, and the change still fires for the new index.
  combo->SetItemIndex(-4);
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(changes, 3);
}

TEST_F(BarValueItems, AChosenDuplicateKeepsItsIndex) {
  TgxBarCombo* combo = Combo({"12pt", "bold", "12pt"});
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "12pt");
  combo->SetText("12pt");  // the same text keeps the chosen entry
  EXPECT_EQ(combo->ItemIndex(), 2);
  combo->SetText("bold");
  EXPECT_EQ(combo->ItemIndex(), 1);
  combo->SetText("12pt");  // typed anew: the first entry with that text
  EXPECT_EQ(combo->ItemIndex(), 0);
  combo->SetText("other");
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(BarValueItems, ListChangesKeepTheIndexInsideTheList) {
  TgxBarCombo* combo = Combo({"a", "b", "c"});
  combo->SetItemIndex(2);
  combo->Items().Delete(0);
  EXPECT_EQ(combo->ItemIndex(), 2 < combo->Items().Count() ? 2 : -1);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->SetItemIndex(1);
  combo->Items().Add("d");
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "c");
}

TEST_F(BarValueItems, SortingRefindsTheIndexFromTheText) {
  TgxBarCombo* combo = Combo({"pear", "apple", "fig"});
  combo->SetItemIndex(0);
  combo->SetSorted(true);
  EXPECT_EQ(combo->Items().Get(0), "apple");
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "pear");
  combo->Items().Add("banana");  // a sorted list stays sorted
  EXPECT_EQ(combo->Items().Get(1), "banana");
}

TEST_F(BarValueItems, KeysThatGoToTheDropDownWindow) {
  constexpr uint16_t kTab = 9, kReturn = 13, kEscape = 27, kPrior = 33, kNext = 34, kUp = 38, kDown = 40, kA = 'A';
  auto* plain = new TCustomgxBarCombo(form.get());
  TgxBarCombo* list = Combo({"x"});
  struct Case {
    uint16_t Key;
    TShiftState Shift;
    bool Plain, List;
  } cases[] = {{kUp, 0, true, true},        {kDown, 0, true, true},     {kPrior, 0, true, true}, {kNext, 0, true, true},
               {kDown, ssAlt, true, false}, {kUp, ssShift, true, false}, {kA, 0, true, false},    {kReturn, 0, false, false},
               {kEscape, 0, false, false},  {kTab, 0, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(plain->CheckKeyForDropDownWindow(c.Key, c.Shift), c.Plain) << c.Key;
    EXPECT_EQ(list->CheckKeyForDropDownWindow(c.Key, c.Shift), c.List) << c.Key;
  }
  // The program's event may change the plain combo's answer (not the list combo's).
  plain->OnCheckKeyForDropDownWindow = [](TCustomgxBarCombo*, uint16_t key, TShiftState, bool& accept) {
    if (key == 'A') accept = false;
  };
  EXPECT_FALSE(plain->CheckKeyForDropDownWindow(kA, 0));
}

TEST_F(BarValueItems, DropDownSizeFollowsTheCountAndTheWidestString) {
  TgxBarCombo* combo = Combo({});
  combo->DropDownCount = 3;
  // Two entries: no scroll bar; the field is wider than the strings.
  EXPECT_EQ(combo->DropDownSize({15, 15}, {30, 40}, 100, 16), (TSize{100, 34}));
  // A string wider than the field.
  EXPECT_EQ(combo->DropDownSize({15, 15}, {30, 140}, 100, 16), (TSize{144, 34}));
  // Five entries over a count of three: three rows high, the scroll bar added.
  EXPECT_EQ(combo->DropDownSize({15, 15, 15, 15, 15}, {10, 10, 10, 10, 10}, 100, 16), (TSize{100, 49}));
  combo->DropDownWidth = 60;
  EXPECT_EQ(combo->DropDownSize({15}, {500}, 100, 16), (TSize{64, 19}));
}

TEST_F(BarValueItems, ItemHeightAndTheMeasureEvent) {
  TgxBarCombo* combo = Combo({"a", "b"});
  EXPECT_EQ(combo->MeasureItemHeight(0, 13), 13);
  combo->SetItemHeight(20);
  EXPECT_EQ(combo->MeasureItemHeight(0, 13), 20);
  combo->OnMeasureItem = [](TgxBarCustomCombo*, int index, int& h) {
    if (index == 1) h = 30;
  };
  EXPECT_EQ(combo->MeasureItemHeight(1, 13), 30);
}

TEST_F(BarValueItems, EditAndComboItemsCanBeMadeByClassName) {
  for (const char* name : {"TgxBarEdit", "TCustomgxBarCombo", "TgxBarCombo"}) {
    TgxBarItem* item = CreateItemOfClass(name, form.get());
    ASSERT_NE(item, nullptr) << name;
    EXPECT_STREQ(item->ClassName(), name);
  }
}

}  // namespace
