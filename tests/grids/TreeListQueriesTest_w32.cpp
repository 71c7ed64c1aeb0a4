// The questions a tree list asks itself before it acts, which a descendant may answer otherwise:
// whether a cell shows its edit button, whether the editor is up, whether keys move the focus.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Forms.h"
#include "grids/TreeListColumns.h"
#include "grids/TreeListControl.h"

namespace {

// A tree whose keys may be kept from moving the focus.
class TKeyHeldTree : public TgxTreeList {
public:
  explicit TKeyHeldTree(TComponent* owner) : TgxTreeList(owner) {}
  bool Navigate = true;
  // Replaces the tree's own navigation query with the Navigate field, so a case can refuse key
  // navigation by clearing the field just before a key press.
  bool CanKeyNavigate() override { return Navigate; }
};

class TreeQueriesTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 420, 260);
    tree = new TKeyHeldTree(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 380, 200);
    tree->BeginUpdate();
    AddThreeColumnsInTwoBands(*tree);
    first = AddNode(*tree, nullptr, {"color", "red", ""});
    second = AddNode(*tree, nullptr, {"margin", "0", ""});
    tree->EndUpdate();
    // Editing is turned on and row select off, so a single cell rather than the whole row takes
    // the focus; the column checks and the editor below depend on this.
    tree->SetOptions((tree->Options() | aoEditing) & ~aoRowSelect);
    form->Show();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  TKeyHeldTree* tree = nullptr;
  TgxTreeListNode* first = nullptr;
  TgxTreeListNode* second = nullptr;
};

TEST_F(TreeQueriesTest, ACellShowsItsEditButtonAlwaysOnlyWhereItsColumnHasAnEditor) {
  const struct {
    bool always;
    int column;
    bool noEditor;
    bool shown;
  } cases[] = {
      {false, 1, false, false},  // only with the option
      {true, 1, false, true},    {true, 0, false, true},
      {true, 1, true, false},    // the column's editor is off
      {true, 7, false, false},   // no such column
      {true, -1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + (c.always ? " always" : "") + (c.noEditor ? " no editor" : ""));
    tree->SetOptionsEx(c.always ? tree->OptionsEx() | aoShowButtonAlways : tree->OptionsEx() & ~aoShowButtonAlways);
    // Only an existing column is touched; for 7 and -1 the query itself must answer false with no
    // column to look at.
    if (c.column >= 0 && c.column < tree->ColumnCount()) tree->Columns(c.column)->DisableEditor = c.noEditor;
    EXPECT_EQ(tree->IsShowEditButton(first, c.column), c.shown);
    // The editor is switched back on after each case, so the next case starts from a column that
    // has one.
    if (c.column >= 0 && c.column < tree->ColumnCount()) tree->Columns(c.column)->DisableEditor = false;
  }
}

TEST_F(TreeQueriesTest, TheEditorShowsWhileACellIsEdited) {
  EXPECT_FALSE(tree->IsEditorShowing());
  tree->SetFocus();
  tree->SetFocusedNode(first, 1, true);
  tree->ShowEditor();
  ASSERT_TRUE(tree->Editing());
  EXPECT_TRUE(tree->IsEditorShowing());
  tree->EndEditing();
  EXPECT_FALSE(tree->IsEditorShowing());
  // Shown a second time so that cancelling is checked on its own path, apart from ending the edit.
  tree->ShowEditor();
  tree->CancelEditing();
  EXPECT_FALSE(tree->IsEditorShowing());
}

TEST_F(TreeQueriesTest, KeysMoveTheFocusOnlyWhileTheTreeLetsThem) {
  const struct {
    bool navigate;
    WORD key;
    bool toSecond;
    int column;
  } cases[] = {
      {true, VK_DOWN, true, 0},   {true, VK_RIGHT, false, 1}, {false, VK_DOWN, false, 0},
      {false, VK_RIGHT, false, 0}, {false, VK_END, false, 0},
  };
  // With navigation allowed, Down moves to the second node and keeps column 0, and Right moves to
  // column 1 on the same node; with it held, no key changes either node or column.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + (c.navigate ? " navigating" : " held"));
    // Navigation is allowed while the start cell is set, so the reset to the first node and column
    // 0 is never held back by the previous case.
    tree->Navigate = true;
    tree->SetFocusedNode(first, 0, true);
    tree->Navigate = c.navigate;
    gui::PressKey(*tree, c.key);
    EXPECT_EQ(tree->FocusedNode(), c.toSecond ? second : first);
    EXPECT_EQ(tree->FocusedColumn(), c.column);
  }
}

}  // namespace
