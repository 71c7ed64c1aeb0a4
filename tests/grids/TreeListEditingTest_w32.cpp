// The in-place editor of the tree list under Xvfb: what happens to an open edit when its node goes,
// when the tree is updated or scrolled under it, and how typing and Enter open and move it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "grids/InplaceTextEdit.h"
#include "grids/TreeListControl.h"

namespace {

class TreeEditingTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 520, 320);
    tree = new TgxTreeList(form.get());
    tree->SetName("Tree");
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 480, 260);
    other = new TButton(form.get());
    other->SetParent(form.get());
    other->SetBounds(8, 275, 80, 24);
    // Three columns of 200 pixels (wider together than the tree); a "font" node with two children
    // and then 30 more rows (taller together than the tree).
    tree->BeginUpdate();
    AddThreeColumnsInTwoBands(*tree);
    for (int i = 0; i < 3; ++i) tree->Columns(i)->SetWidth(200);
    font = AddNode(*tree, nullptr, {"font", "", "shorthand"});
    size = AddNode(*tree, font, {"font-size", "12px", ""});
    AddNode(*tree, font, {"font-weight", "bold", ""});
    font->Expand(false);
    for (int i = 0; i < 30; ++i) AddNode(*tree, nullptr, {"row" + std::to_string(i), std::to_string(i), ""});
    tree->EndUpdate();
    tree->SetOptions(tree->Options() & ~aoRowSelect);
    edited.clear();
    tree->OnEdited = [this](TObject*, TgxTreeListNode* n) { edited.push_back(n); };
    form->Show();
    gui::PumpUntilIdle();
    tree->SetFocus();
  }
  // Opens the editor on a cell and types a new text into it (not posted yet).
  void EditCell(TgxTreeListNode* node, int column, const std::string& text) {
    tree->SetFocusedNode(node, column, true);
    tree->ShowEditor();
    ASSERT_TRUE(tree->Editing());
    tree->InplaceEditor()->SetText(text);
  }
  bool EditorOnScreen() {
    TgxInplaceEdit* e = tree->InplaceEditor();
    return e && e->HandleAllocated() && IsWindowVisible(e->Handle());
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
  TButton* other = nullptr;
  TgxTreeListNode *font = nullptr, *size = nullptr;
  std::vector<TgxTreeListNode*> edited;
};

}  // namespace

TEST_F(TreeEditingTest, DeletingTheEditedNodeEndsTheEditWritingNowhere) {
  struct Case {
    const char* what;
    std::function<void()> remove;
  };
  const Case cases[] = {
      {"the node", [this] { size->Delete(); }},
      {"its parent", [this] { font->Delete(); }},
      {"all nodes", [this] { tree->ClearNodes(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EditCell(size, 1, "14px");
    c.remove();
    EXPECT_FALSE(tree->Editing());
    EXPECT_FALSE(EditorOnScreen());
    // Neither Enter, nor the focus leaving, nor the editor's late focus message writes anything.
    gui::PressKey(*tree, VK_RETURN);
    other->SetFocus();
    gui::PumpUntilIdle();
    EXPECT_TRUE(edited.empty());
    for (int i = 0; i < tree->Count(); ++i) EXPECT_NE(tree->Items(i)->Strings(1), "14px");
    // The tree edits again as before.
    if (tree->Count() == 0) AddNode(*tree, nullptr, {"new", "", ""});
    EditCell(tree->Items(tree->Count() - 1), 1, "last");
    gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
    EXPECT_EQ(tree->Items(tree->Count() - 1)->Strings(1), "last");
    EXPECT_EQ(edited.size(), 1u);
    form.reset();
  }
}

TEST_F(TreeEditingTest, AnUpdateClosesTheEditorAndDropsItsText) {
  EditCell(size, 1, "14px");
  tree->BeginUpdate();
  tree->EndUpdate();
  EXPECT_FALSE(tree->Editing());
  EXPECT_FALSE(EditorOnScreen());
  EXPECT_EQ(::GetFocus(), tree->Handle()) << "the focus is back on the tree";
  other->SetFocus();
  gui::PumpUntilIdle();
  EXPECT_EQ(size->Strings(1), "12px");
  EXPECT_TRUE(edited.empty());
  // The next edit opens where it should and is posted.
  EditCell(size, 1, "16px");
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  EXPECT_EQ(size->Strings(1), "16px");
}

TEST_F(TreeEditingTest, ScrollingPostsAndClosesAnOpenEdit) {
  struct Case {
    const char* how;
    std::function<void()> scroll;
  };
  const Case cases[] = {
      {"sideways", [this] { tree->SetLeftCoord(120); }},
      {"down", [this] { tree->SetTopIndex(5); }},
      {"a wheel turn over the editor",
       [this] {
         SendMessageA(tree->InplaceEditor()->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    SetUp();
    EditCell(size, 1, "14px");
    const int left = tree->InplaceEditor()->Left(), top = tree->InplaceEditor()->Top();
    c.scroll();
    gui::PumpUntilIdle();
    ASSERT_TRUE(tree->LeftCoord() != 0 || tree->TopIndex() != 0) << "the tree scrolled";
    EXPECT_FALSE(tree->Editing());
    EXPECT_FALSE(EditorOnScreen()) << "left behind at " << left << "," << top;
    EXPECT_EQ(size->Strings(1), "14px");
    EXPECT_EQ(edited, std::vector<TgxTreeListNode*>{size});
    form.reset();
  }
}

TEST_F(TreeEditingTest, TypingOpensTheEditorWithTheCharacter) {
  TgxTreeListNode* row3 = tree->Items(4);
  tree->SetFocusedNode(row3, 1, true);
  // Without aoEnterShowEditor a character does not edit.
  gui::TypeText(*tree, "7");
  EXPECT_FALSE(tree->Editing());
  tree->SetOptionsEx(tree->OptionsEx() | aoEnterShowEditor);
  gui::TypeText(*tree, "7");
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->InplaceEditor()->Text(), "37") << "typed at the end of the cell's text";
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  EXPECT_EQ(row3->Strings(1), "37");
  // "+" is typed too rather than expanding the focused node.
  tree->SetFocusedNode(font, 0, true);
  font->Collapse(false);
  gui::TypeText(*tree, "+");
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->InplaceEditor()->Text(), "font+");
  EXPECT_FALSE(font->Expanded());
}

TEST_F(TreeEditingTest, EnterGoesOnToTheNextCellWhenTheOptionsSaySo) {
  tree->SetOptions(tree->Options() | aoTabs);
  TgxTreeListNode* row0 = tree->Items(1);
  TgxTreeListNode* row1 = tree->Items(2);
  // Without the options Enter only posts.
  EditCell(row0, 1, "a");
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(tree->FocusedColumn(), 1);
  tree->SetOptionsEx(tree->OptionsEx() | aoEnterThrough | aoEnterShowEditor);
  EditCell(row0, 1, "b");
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  EXPECT_EQ(row0->Strings(1), "b");
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->FocusedNode(), row0);
  EXPECT_EQ(tree->FocusedColumn(), 2);
  EXPECT_EQ(tree->InplaceEditor()->Text(), "") << "the new cell's text, no stray Enter typed";
  tree->InplaceEditor()->SetText("c");
  // Past the last column: the next row's first.
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  EXPECT_EQ(row0->Strings(2), "c");
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->FocusedNode(), row1);
  EXPECT_EQ(tree->FocusedColumn(), 0);
  EXPECT_EQ(tree->InplaceEditor()->Text(), "row1");
}

TEST_F(TreeEditingTest, UpAndDownGoThroughTheBandRowsWithVertThrough) {
  // Band "Property" in two rows: Name and Value above, Note below.
  tree->BeginUpdate();
  tree->SetHeaderPanelRowCount(2);
  tree->Columns(2)->SetBandIndex(0);
  tree->Columns(2)->SetRowIndex(1);
  tree->EndUpdate();
  tree->SetOptionsEx(tree->OptionsEx() | aoVertThrough);
  TgxTreeListNode* row0 = tree->Items(1);
  TgxTreeListNode* row1 = tree->Items(2);
  struct Step {
    WORD key;
    TgxTreeListNode* node;
    int column;
  };
  tree->SetFocusedNode(row0, 1, true);
  // Value (position 1 above) goes down to Note (the last of the shorter row), then on to the next
  // row's top band row, where it keeps its position.
  const Step steps[] = {{VK_DOWN, row0, 2}, {VK_DOWN, row1, 0}, {VK_UP, row0, 2}, {VK_UP, row0, 0}};
  for (const Step& s : steps) {
    gui::PressKey(*tree, s.key);
    EXPECT_EQ(tree->FocusedNode(), s.node) << s.key;
    EXPECT_EQ(tree->FocusedColumn(), s.column) << s.key;
  }
  // On the first node Up from the top band row moves nothing.
  tree->SetFocusedNode(tree->Items(0), 0, true);
  gui::PressKey(*tree, VK_UP);
  EXPECT_EQ(tree->FocusedNode(), tree->Items(0));
  EXPECT_EQ(tree->FocusedColumn(), 0);
  // Without the option Down moves the row focus.
  tree->SetOptionsEx(tree->OptionsEx() & ~aoVertThrough);
  gui::PressKey(*tree, VK_DOWN);
  EXPECT_EQ(tree->FocusedNode(), font->Items(0));
}

TEST_F(TreeEditingTest, FocusMovedByTheProgramTakesTheEditorAlong) {
  TgxTreeListNode* row0 = tree->Items(1);
  TgxTreeListNode* row1 = tree->Items(2);
  EditCell(row0, 1, "posted");
  tree->SetFocusedNode(row1, 0, false);
  EXPECT_EQ(row0->Strings(1), "posted");
  EXPECT_EQ(edited, std::vector<TgxTreeListNode*>{row0});
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->InplaceEditor()->Text(), "row1");
  const TgxTreeListLayout L = tree->Layout();
  EXPECT_EQ(tree->InplaceEditor()->Top(), TreeListCellRect(*tree, L, 4, L.HeaderOf(0)).Top) << "over row1's cell";
  // A column that may not be edited takes the focus without the editor.
  tree->Columns(2)->SetReadOnly(true);
  tree->SetFocusedNode(row1, 2, false);
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(row1->Strings(0), "row1");
}

TEST_F(TreeEditingTest, ImmediateEditorTurnsTheNextQuickClickIntoADoubleClick) {
  // A double click in the editor selects the word under it; a plain click only places the caret.
  tree->SetOptions(tree->Options() | aoImmediateEditor);
  auto selection = [&] {
    DWORD from = 0, to = 0;
    SendMessageA(tree->InplaceEditor()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                 reinterpret_cast<LPARAM>(&to));
    return std::make_pair(from, to);
  };
  TgxTreeListNode* row0 = tree->Items(1);
  row0->SetStrings(1, "alpha beta");
  const TgxTreeListLayout L = tree->Layout();
  const TRect cell = TreeListCellRect(*tree, L, 3, L.HeaderOf(1));
  ASSERT_EQ(tree->GetNodeAt(cell.Left + 5, cell.Top + 3), row0);
  gui::Click(*tree, {cell.Left + 5, cell.Top + 3});
  ASSERT_TRUE(tree->Editing());
  ASSERT_EQ(tree->FocusedNode(), row0);
  EXPECT_NE(tree->InplaceEditor()->ClickTime, 0u) << "the opening click's time";
  // The next click at once lands on the editor as a double click: "alpha" is selected.
  gui::Click(*tree->InplaceEditor(), {8, 3});
  auto [from, to] = selection();
  EXPECT_GE(to - from, 4u) << from << ".." << to;
  EXPECT_LT(to, 10u) << "one word, not the whole text";
  // A click after the double-click time is a plain one.
  Sleep(GetDoubleClickTime() + 50);
  gui::Click(*tree->InplaceEditor(), {8, 3});
  std::tie(from, to) = selection();
  EXPECT_EQ(from, to);
}

TEST_F(TreeEditingTest, TheDoubleClickTimeOfAnOpenedEditorCountsFromThePress) {
  // A press held past the double-click time: the next click on the editor it opens is a plain one.
  tree->SetOptions(tree->Options() | aoImmediateEditor);
  TgxTreeListNode* row0 = tree->Items(1);
  row0->SetStrings(1, "alpha beta");
  const TgxTreeListLayout L = tree->Layout();
  const TRect cell = TreeListCellRect(*tree, L, 3, L.HeaderOf(1));
  ASSERT_EQ(tree->GetNodeAt(cell.Left + 5, cell.Top + 3), row0);
  const TPoint at{cell.Left + 5, cell.Top + 3};
  gui::MouseMove(*tree, at);
  gui::MouseDown(*tree, at);
  gui::PumpUntilIdle();
  Sleep(GetDoubleClickTime() + 100);
  gui::MouseUp(*tree, at);
  gui::PumpUntilIdle();
  ASSERT_TRUE(tree->Editing());
  gui::Click(*tree->InplaceEditor(), {8, 3});
  DWORD from = 0, to = 0;
  SendMessageA(tree->InplaceEditor()->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
               reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, to) << "no word selected: " << from << ".." << to;
}

TEST_F(TreeEditingTest, APressWhoseFocusIsSentElsewhereDoesNothingMore) {
  // Entering the tree hands the focus on at once (as a check of the form could): the press neither
  // moves the focused row nor selects nor opens anything.
  tree->SetOptions(tree->Options() | aoImmediateEditor | aoMultiSelect);
  TgxTreeListNode* before = tree->FocusedNode();
  ASSERT_NE(before, nullptr);
  other->SetFocus();
  gui::PumpUntilIdle();
  int entered = 0;
  tree->OnEnter = [&](TObject*) {
    ++entered;
    other->SetFocus();
  };
  TgxTreeListNode* row1 = tree->Items(2);
  ASSERT_NE(row1, before);
  const TRect cell = TreeListCellRect(*tree, tree->Layout(), 4, tree->Layout().HeaderOf(1));
  ASSERT_EQ(tree->GetNodeAt(cell.Left + 5, cell.Top + 3), row1);
  gui::Click(*tree, {cell.Left + 5, cell.Top + 3});
  gui::PumpUntilIdle();
  EXPECT_GE(entered, 1);
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(tree->FocusedNode(), before);
  EXPECT_FALSE(row1->Selected());
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_FALSE(tree->Editing());
  // Once the tree keeps the focus a press acts as usual.
  tree->OnEnter = nullptr;
  gui::Click(*tree, {cell.Left + 5, cell.Top + 3});
  gui::PumpUntilIdle();
  EXPECT_EQ(tree->FocusedNode(), row1);
}

TEST_F(TreeEditingTest, AnUpdateInOnChangeNodeLeavesTheImmediateEditorToTheClick) {
  tree->SetOptions(tree->Options() | aoImmediateEditor);
  int changes = 0;
  tree->OnChangeNode = [&](TObject*, TgxTreeListNode*, TgxTreeListNode*) {
    ++changes;
    tree->BeginUpdate();
    tree->EndUpdate();
  };
  TgxTreeListNode* row1 = tree->Items(2);
  const TgxTreeListLayout L = tree->Layout();
  const TRect cell = TreeListCellRect(*tree, L, 4, L.HeaderOf(1));
  ASSERT_EQ(tree->GetNodeAt(cell.Left + 5, cell.Top + 3), row1);
  gui::Click(*tree, {cell.Left + 5, cell.Top + 3});
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(tree->FocusedNode(), row1);
  ASSERT_TRUE(tree->Editing()) << "the release opens the editor all the same";
  EXPECT_EQ(tree->InplaceEditor()->Text(), "1");
}

TEST_F(TreeEditingTest, AColumnMadeReadOnlyDuringAnEditTakesNoMoreChanges) {
  EditCell(size, 1, "14px");
  TgxInplaceEdit* editor = tree->InplaceEditor();
  tree->Columns(1)->SetReadOnly(true);
  ASSERT_TRUE(tree->Editing());
  SendMessageA(editor->Handle(), EM_SETSEL, 4, 4);
  gui::TypeText(*editor, "x");
  gui::PutClipboardText("y");
  editor->Perform(WM_PASTE);
  EXPECT_EQ(editor->Text(), "14px");
  tree->Columns(1)->SetReadOnly(false);
  gui::TypeText(*editor, "x");
  EXPECT_EQ(editor->Text(), "14pxx");
}

TEST_F(TreeEditingTest, ARowPressedWhenTheFocusGoesElsewhereStartsNoDrag) {
  tree->DragMode = TDragMode::dmAutomatic;
  const TRect row = tree->GetNodeRowRect(tree->Items(2));
  const TPoint start{40, row.Top + 4}, away{40, row.Top + 60};
  gui::MouseDown(*tree, start);
  ASSERT_EQ(tree->State(), TgxTreeListState::NodePressed);
  other->SetFocus();
  gui::PumpUntilIdle();
  gui::MouseMove(*tree, away);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(tree->DragNode(), nullptr);
  gui::MouseUp(*tree, away);
  EXPECT_FALSE(tree->Dragging());
}

TEST_F(TreeEditingTest, TheEditorTakesTheColumnsColourAndFont) {
  TgxTreeListColumn* value = tree->Columns(1);
  value->SetColor(clYellow);
  value->Font().SetSize(14);
  value->Font().SetColor(clMaroon);
  EditCell(size, 1, "14px");
  TgxInplaceEdit* editor = tree->InplaceEditor();
  EXPECT_EQ(ColorToRGB(editor->Color()), ColorToRGB(clYellow));
  EXPECT_EQ(editor->Font().Size(), 14);
  EXPECT_EQ(editor->Font().Color(), clMaroon);
  gui::CaptureToFile(*form, "treelist-editor-column-look");
  // A column without a look of its own: the tree's; OnGetEditColor has the last word.
  tree->OnGetEditColor = [](TObject*, TColor& color) {
    if (color == clWindow) color = clAqua;
  };
  EditCell(size, 2, "x");
  editor = tree->InplaceEditor();
  EXPECT_EQ(ColorToRGB(editor->Color()), ColorToRGB(clAqua));
  EXPECT_EQ(editor->Font().Size(), tree->Font().Size());
}
