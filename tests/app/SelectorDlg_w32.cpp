// The selector builder dialog over the shipped data files.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/pickers/SelectorDlg.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "core/RegUtils.h"
#include "core/Settings.h"

namespace {

// The tests point settings at this registry key, and each test starts and ends with it removed.
const char* const kSelectorDlgBase = "Software\\Kellamy\\MarvaneTest\\Selector";

class SelectorDlgTest : public testing::Test {
protected:
  // The key is wiped before settings are routed to it, so no class history survives from an
  // earlier run. The user directory, with its trailing backslash, is where the dialog looks for
  // its data files.
  void SetUp() override {
    RegRemoveKey(kSelectorDlgBase);
    SetSettingsBaseKey(kSelectorDlgBase);
    SetSetting(sidUserDir, FixturePath("../../data/user") + "\\");
  }
  // The normal base key is restored so later tests read settings from the usual place.
  void TearDown() override {
    RegRemoveKey(kSelectorDlgBase);
    SetSettingsBaseKey(kSettingsBaseKey);
  }
  // Clicks 5 pixels in and 3 below the top of the entry's item rectangle, so the list's own
  // selection handlers run. A missing entry fails the test, naming the entry.
  void Choose(TListBox& list, const std::string& entry) {
    int i = list.Items().IndexOf(entry);
    ASSERT_GE(i, 0) << entry;
    gui::Click(list, {5, list.ItemRect(i).Top + 3});
  }
};

}  // namespace

// Item 0 is "(none)", so the sort check starts at i = 2, comparing items 1 and 2 onward. The
// pseudo lists stay disabled until an element is chosen.
TEST_F(SelectorDlgTest, ListsComeSortedFromTheDataFilesWithNoneFirst) {
  TfSelector dlg(nullptr);
  ASSERT_GT(dlg.lstElements->Items().Count(), 10);
  EXPECT_EQ(dlg.lstElements->Items().Get(0), "(none)");
  EXPECT_EQ(dlg.lstPseudoElements->Items().Get(0), "(none)");
  for (int i = 2; i < dlg.lstElements->Items().Count(); ++i)
    EXPECT_LT(dlg.lstElements->Items().Get(i - 1), dlg.lstElements->Items().Get(i));
  EXPECT_FALSE(dlg.lstPseudoClasses->Enabled());
  EXPECT_FALSE(dlg.lstPseudoElements->Enabled());
}

// With no data file, the element list holds "(none)" and one line naming the full path it looked
// for.
TEST_F(SelectorDlgTest, AMissingDataFileIsShownInItsList) {
  TempDir empty;
  SetSetting(sidUserDir, empty.Path() + "\\");
  TfSelector dlg(nullptr);
  ASSERT_EQ(dlg.lstElements->Items().Count(), 2);
  EXPECT_EQ(dlg.lstElements->Items().Get(1), "Data file " + empty.Path() + "\\elements.dat not found");
}

TEST_F(SelectorDlgTest, ElementClassAndPseudoClassMakeTheSelector) {
  TfSelector dlg(nullptr);
  dlg.Show();
  gui::PumpUntilIdle();
  Choose(*dlg.lstElements, "a");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "a");
  EXPECT_TRUE(dlg.lstPseudoClasses->Enabled());
  EXPECT_EQ(dlg.lstPseudoClasses->Items().Get(0), "(none)");
  Choose(*dlg.lstPseudoClasses, ":link");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "a:link");

  // The combo's edit box is its child window. Posting WM_CHAR to it types as a user would, and the
  // pump delivers the characters before the class text is checked.
  dlg.sboClass->SetFocus();
  HWND edit = GetWindow(dlg.sboClass->Handle(), GW_CHILD);
  ASSERT_NE(edit, nullptr);
  for (char ch : std::string("note")) PostMessageA(edit, WM_CHAR, ch, 1);
  gui::PumpUntilIdle();
  EXPECT_EQ(dlg.sboClass->Text(), ".note");
  Choose(*dlg.lstPseudoClasses, ":hover");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "a.note:hover");
  gui::Click(*dlg.optID, {5, 5});
  EXPECT_TRUE(dlg.optID->Checked());
  EXPECT_FALSE(dlg.optClass->Checked());
  EXPECT_EQ(dlg.sboClass->Text(), "#note");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "a#note:hover");

  // A pseudo-element replaces the pseudo-class: only one of them is used.
  Choose(*dlg.lstPseudoElements, ":first-letter");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "a#note:first-letter");
  EXPECT_EQ(dlg.lstPseudoClasses->ItemIndex(), 0);

  // Another element shows the element alone.
  Choose(*dlg.lstElements, "h1");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "h1");
  EXPECT_FALSE(dlg.lstPseudoClasses->Enabled()) << "no pseudo-class names h1";
  gui::CaptureToFile(dlg, "selector-dialog");
}

// UpdateClass is called after each SetText so the selector follows without typing. Each btnAdd
// click appends the current selector to the list.
TEST_F(SelectorDlgTest, ClassAndIdAloneAndADescendantSelector) {
  TfSelector dlg(nullptr);
  dlg.Show();
  gui::PumpUntilIdle();
  dlg.UpdateClass("class");
  EXPECT_EQ(dlg.txtCurSelector->Text(), ".class");
  gui::Click(*dlg.btnAdd, {5, 5});
  gui::Click(*dlg.optID, {5, 5});
  EXPECT_EQ(dlg.txtCurSelector->Text(), "#class");
  dlg.sboClass->SetText("id");
  dlg.UpdateClass("id");
  EXPECT_EQ(dlg.txtCurSelector->Text(), "#id");
  gui::Click(*dlg.btnAdd, {5, 5});

  // Clearing the class first keeps "#id" out of the selector built for "ul", which the typed "ul
  // li" then replaces.
  dlg.sboClass->SetText("");
  dlg.UpdateClass("");
  Choose(*dlg.lstElements, "ul");
  dlg.txtCurSelector->SetText("ul li");
  std::string text;
  dlg.GetSelectorText(text);
  EXPECT_EQ(text, ".class, #id, ul li");
}

// Trace: after adding, the list is h1, h2, h3. MoveUp at index 2 gives h1, h3, h2 with h3 still
// selected. Two more clicks give h3, h1, h2 at index 0, and Remove then leaves h1, h2.
TEST_F(SelectorDlgTest, TheSelectorListAddsRemovesAndMoves) {
  TfSelector dlg(nullptr);
  dlg.Show();
  gui::PumpUntilIdle();
  Choose(*dlg.lstElements, "h1");
  gui::Click(*dlg.btnAdd, {5, 5});
  Choose(*dlg.lstElements, "h2");
  gui::Click(*dlg.btnAdd, {5, 5});
  Choose(*dlg.lstElements, "h3");
  gui::Click(*dlg.btnAdd, {5, 5});
  EXPECT_EQ(dlg.lstSelectors->Items().ToVector(), (std::vector<std::string>{"h1", "h2", "h3"}));
  dlg.lstSelectors->SetItemIndex(2);
  gui::Click(*dlg.btnMoveUp, {5, 5});
  EXPECT_EQ(dlg.lstSelectors->Items().ToVector(), (std::vector<std::string>{"h1", "h3", "h2"}));
  EXPECT_EQ(dlg.lstSelectors->ItemIndex(), 1);
  gui::Click(*dlg.btnMoveUp, {5, 5});
  gui::Click(*dlg.btnMoveUp, {5, 5});
  EXPECT_EQ(dlg.lstSelectors->ItemIndex(), 0) << "not past the top";
  gui::Click(*dlg.btnRemove, {5, 5});
  EXPECT_EQ(dlg.lstSelectors->Items().ToVector(), (std::vector<std::string>{"h1", "h2"}));
  // A current selector equal to a listed one is not added a second time.
  dlg.txtCurSelector->SetText("h1");
  std::string text;
  dlg.GetSelectorText(text);
  EXPECT_EQ(text, "h1, h2") << "the current selector is already listed";
}

// Setting the selector text selects the first matching element. With no match, the list falls back
// to item 0, "(none)".
TEST_F(SelectorDlgTest, TypingSelectsTheFirstMatchingElement) {
  TfSelector dlg(nullptr);
  dlg.Show();
  gui::PumpUntilIdle();
  std::string first = dlg.lstElements->Items().Get(1);
  dlg.txtCurSelector->SetText(first);
  EXPECT_EQ(dlg.lstElements->ItemIndex(), 1);
  dlg.txtCurSelector->SetText("zzzz");
  EXPECT_EQ(dlg.lstElements->ItemIndex(), 0);
}

// The first OK click, with no selector, leaves the dialog open. Once the scope ends, the class
// history is in the registry, and a new dialog lists it once its handles exist.
TEST_F(SelectorDlgTest, OKNeedsASelectorAndTheClassHistoryIsKept) {
  {
    TfSelector dlg(nullptr);
    EXPECT_EQ(gui::RunModal(dlg, [&] {
                gui::Click(*dlg.btnOK, {5, 5});
                EXPECT_TRUE(dlg.Visible()) << "nothing to confirm";
                dlg.sboClass->SetText("remembered");
                dlg.UpdateClass("remembered");
                gui::Click(*dlg.btnOK, {5, 5});
              }),
              mrOk);
    EXPECT_EQ(dlg.SelectorText(), ".remembered");
  }
  TStringList saved;
  ASSERT_TRUE(RegReadList(std::string(kSelectorDlgBase) + "\\SavedCombo\\SelectorClasses", saved));
  EXPECT_EQ(saved.Get(0), ".remembered");
  TfSelector again(nullptr);
  again.HandleNeeded();
  again.sboClass->HandleNeeded();
  EXPECT_EQ(again.sboClass->Items().Get(0), ".remembered");
}
