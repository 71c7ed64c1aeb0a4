// Columns and bands of TgxTreeList: their property rules, the column layer's lists and counts, and
// under Xvfb a tree with three columns in two bands: painting, header clicks, sizing and dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Forms.h"
#include "TestSupport.h"
#include "grids/InplaceTextEdit.h"
#include "grids/PickEdit.h"
#include "grids/ValueEdits.h"
#include "grids/TreeListControl.h"

namespace {

class TreeColumnsTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 520, 320);
    tree = new TgxTreeList(form.get());
    tree->SetName("Tree");
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 480, 260);
  }
  // The three columns in two bands, with a font node of two children and two more nodes.
  void ThreeColumnsTwoBands() {
    tree->BeginUpdate();
    AddThreeColumnsInTwoBands(*tree);
    TgxTreeListNode* font = Add(nullptr, {"font", "", "shorthand"});
    Add(font, {"font-size", "12px", ""});
    Add(font, {"font-weight", "bold", "inherited"});
    Add(nullptr, {"color", "red", ""});
    Add(nullptr, {"margin", "0 auto", "centres"});
    font->Expand(false);
    tree->EndUpdate();
  }
  TgxTreeListNode* Add(TgxTreeListNode* parent, std::initializer_list<std::string> texts) {
    return AddNode(*tree, parent, texts);
  }
  void Show() {
    form->Show();
    gui::PumpUntilIdle();
  }
  TgxLayoutHeader Header(int column) {
    TgxTreeListLayout L = tree->Layout();
    int h = L.HeaderOf(column);
    EXPECT_GE(h, 0);
    return h >= 0 ? L.Headers[static_cast<size_t>(h)] : TgxLayoutHeader{};
  }
  std::string Texts(TgxTreeListNode* n) {
    std::string out;
    for (int i = 0; i < 3; ++i) out += (i ? "|" : "") + n->Strings(i);
    return out;
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

}  // namespace

TEST_F(TreeColumnsTest, ColumnPropertyRules) {
  TgxTreeListColumn* c = tree->CreateColumn();
  EXPECT_EQ(c->Name(), "TreeColumn1");
  EXPECT_EQ(c->Width(), 100);
  EXPECT_FALSE(c->IsWidthStored());
  c->SetWidth(5);
  EXPECT_EQ(c->Width(), 20);
  c->SetMinWidth(50);
  EXPECT_EQ(c->Width(), 50);
  c->SetMinWidth(-3);
  EXPECT_EQ(c->MinWidth(), 0);
  EXPECT_TRUE(c->IsWidthStored());
  tree->Bands().Add();
  tree->Bands().Add();
  c->SetBandIndex(-5);
  EXPECT_EQ(c->BandIndex(), -1);
  c->SetBandIndex(9);
  EXPECT_EQ(c->BandIndex(), 2);
  c->SetRowIndex(3);  // one header row
  EXPECT_EQ(c->RowIndex(), 0);
  c->SetHeaderMaxLineCount(-2);
  EXPECT_EQ(c->HeaderMaxLineCount(), 0);
  // The colour follows the tree's until set; the font until changed.
  EXPECT_EQ(c->Color(), tree->Color());
  tree->Font().SetSize(14);
  EXPECT_EQ(c->Font().Size(), 14);
  c->Font().SetSize(9);
  EXPECT_TRUE(c->FontChanged());
  tree->Font().SetSize(11);
  EXPECT_EQ(c->Font().Size(), 9);
  // The next name skips one that is taken.
  auto* other = new TComponent(form.get());
  other->SetName("TreeColumn2");
  EXPECT_EQ(tree->CreateColumn()->Name(), "TreeColumn3");
}

TEST_F(TreeColumnsTest, NodeTextsFollowTheirColumns) {
  for (int i = 0; i < 3; ++i) tree->CreateColumn();
  TgxTreeListNode* a = Add(nullptr, {"a0", "a1", "a2"});
  TgxTreeListNode* b = Add(a, {"b0"});
  tree->Columns(0)->SetIndex(2);
  EXPECT_EQ(Texts(a), "a1|a2|a0");
  EXPECT_EQ(Texts(b), "||b0");  // grown with empty texts first
  // Deleting the middle column moves the last column's texts down one place.
  delete tree->Columns(1);
  EXPECT_EQ(tree->ColumnCount(), 2);
  EXPECT_EQ(a->Strings(0), "a1");
  EXPECT_EQ(a->Strings(1), "a0");
  EXPECT_EQ(b->Strings(1), "b0");
}

TEST_F(TreeColumnsTest, BandAndHeaderRowCounts) {
  tree->SetBandRowCount(7);
  EXPECT_EQ(tree->BandRowCount(), 5);
  tree->SetBandRowCount(0);
  EXPECT_EQ(tree->BandRowCount(), 1);
  tree->SetBandMaxRowCount(-1);
  EXPECT_EQ(tree->BandMaxRowCount(), 1);
  EXPECT_TRUE(tree->DefaultLayout());
  tree->SetHeaderPanelRowCount(2);
  EXPECT_FALSE(tree->DefaultLayout());
  tree->Bands().Add();
  tree->Bands().Items(0)->SetVisible(false);
  TgxTreeListColumn* c = tree->CreateColumn();
  c->SetBandIndex(1);
  c->SetRowIndex(1);
  tree->SetShowBands(true);
  tree->SetDefaultLayout(true);
  EXPECT_FALSE(tree->ShowBands());
  EXPECT_EQ(tree->HeaderPanelRowCount(), 1);
  EXPECT_EQ(tree->Bands().Count(), 1);
  EXPECT_TRUE(tree->Bands().Items(0)->Visible());
  EXPECT_EQ(c->BandIndex(), 0);
  EXPECT_EQ(c->RowIndex(), 0);
}

TEST_F(TreeColumnsTest, FixedBandsAndBandMoves) {
  TgxTreeListBands& bands = tree->Bands();
  bands.Add();
  bands.Add();
  for (int i = 0; i < 3; ++i) bands.Items(i)->SetCaption(std::string(1, static_cast<char>('A' + i)));
  auto order = [&] {
    std::string s;
    for (int i = 0; i < bands.Count(); ++i) s += bands.Items(i)->Caption();
    return s;
  };
  TgxTreeListColumn* c = tree->CreateColumn();
  c->SetBandIndex(1);
  // Moves clamp to the last band, and the columns follow their band.
  bands.Items(1)->SetIndex(99);
  EXPECT_EQ(order(), "ACB");
  EXPECT_EQ(c->BandIndex(), 2);
  bands.Items(2)->SetFixed(bfLeft);
  EXPECT_EQ(order(), "BAC");
  EXPECT_EQ(c->BandIndex(), 0);
  // A second left-fixed band takes the place of the first.
  bands.Items(2)->SetFixed(bfLeft);
  EXPECT_EQ(order(), "CBA");
  EXPECT_EQ(bands.Items(0)->Fixed(), bfLeft);
  EXPECT_EQ(bands.Items(1)->Fixed(), bfNone);
  // A fixed band is not moved; a hidden band is not fixed.
  bands.Items(0)->SetIndex(2);
  EXPECT_EQ(order(), "CBA");
  bands.Items(0)->SetVisible(false);
  EXPECT_EQ(bands.Items(0)->Fixed(), bfNone);
  bands.Items(0)->SetFixed(bfRight);
  EXPECT_EQ(bands.Items(0)->Fixed(), bfNone);
  // Removing a band: its columns lose their band, later ones move down.
  EXPECT_EQ(c->BandIndex(), 1);
  bands.Delete(0);
  EXPECT_EQ(c->BandIndex(), 0);
  bands.Delete(0);
  EXPECT_EQ(c->BandIndex(), -1);
}

TEST_F(TreeColumnsTest, OptionSetterRules) {
  tree->SetOptionsEx(tree->OptionsEx() | aoInvertSelect);
  EXPECT_FALSE(tree->Options() & aoRowSelect);
  tree->SetOptions(tree->Options() | aoRowSelect);
  EXPECT_FALSE(tree->OptionsEx() & aoInvertSelect);
  TgxTreeListColumn* c = tree->CreateColumn();
  c->SetSorted(csUp);
  EXPECT_EQ(tree->SortedColumnListCount(), 1);
  tree->SetOptions(tree->Options() | aoAutoSort);
  EXPECT_EQ(c->Sorted(), csNone);
  EXPECT_EQ(tree->SortedColumnListCount(), 0);
  tree->SetOptionsEx(tree->OptionsEx() | aoMultiSort);
  c->SetSorted(csDown);
  tree->SetOptionsEx(tree->OptionsEx() & ~aoMultiSort);
  EXPECT_EQ(c->Sorted(), csNone);
}

TEST_F(TreeColumnsTest, ThreeColumnsInTwoBands) {
  ThreeColumnsTwoBands();
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_EQ(L.Bands.size(), 2u);
  ASSERT_EQ(L.Headers.size(), 3u);
  EXPECT_EQ(L.Bands[0].Rect.Width(), 220);
  EXPECT_EQ(L.Bands[1].Rect.Left, 220);
  EXPECT_EQ(L.Headers[2].Column, 2);
  EXPECT_EQ(L.Headers[2].Rect.Left, 220);
  EXPECT_GT(L.HeaderPanel.Top, L.BandPanel.Top);
  // Cells: the tree column leaves out the tree elements.
  TRect cell = TreeListCellRect(*tree, L, 1, 0);
  EXPECT_GT(cell.Left, 16);
  EXPECT_EQ(TreeListCellRect(*tree, L, 1, 1).Left, 110);
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(0)->Items(1), 1, true);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "treelist-columns");
  // A click on a value cell focuses the node and its column.
  TgxTreeListNode* color = tree->Items(1);
  TRect row = tree->GetNodeRowRect(color);
  gui::Click(*tree, {150, row.Top + 3});
  EXPECT_EQ(tree->FocusedNode(), color);
  TgxTreeListHitInfo h = tree->HitTest({300, row.Top + 3});
  EXPECT_EQ(h.Kind, htLabel);
  EXPECT_EQ(h.Column, 2);
}

TEST_F(TreeColumnsTest, HeaderClickSortsWithAutoSort) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() | aoAutoSort);
  Show();
  int clicked = -1;
  tree->OnColumnClick = [&](TObject*, TgxTreeListColumn* c) { clicked = c->Index(); };
  TgxLayoutHeader value = Header(1);
  gui::Click(*tree, {value.Rect.Left + 20, value.Rect.Top + 5});
  EXPECT_EQ(clicked, 1);
  EXPECT_EQ(tree->Columns(1)->Sorted(), csUp);
  // By Value: font (no value), margin ("0 auto"), color ("red").
  EXPECT_EQ(tree->Items(0)->Strings(0), "font");
  EXPECT_EQ(tree->Items(1)->Strings(0), "margin");
  gui::Click(*tree, {value.Rect.Left + 20, value.Rect.Top + 5});
  EXPECT_EQ(tree->Columns(1)->Sorted(), csDown);
  EXPECT_EQ(tree->Items(0)->Strings(0), "color");
  EXPECT_EQ(tree->Items(0)->Strings(1), "red");
  // Another column's click clears the first one's mark.
  TgxLayoutHeader name = Header(0);
  gui::Click(*tree, {name.Rect.Left + 40, name.Rect.Top + 5});
  EXPECT_EQ(tree->Columns(1)->Sorted(), csNone);
  EXPECT_EQ(tree->Columns(0)->Sorted(), csUp);
  EXPECT_EQ(tree->SortedColumnListCount(), 1);
  gui::CaptureToFile(*form, "treelist-sorted");
}

TEST_F(TreeColumnsTest, ColumnSizedByDraggingItsEdge) {
  ThreeColumnsTwoBands();
  Show();
  int changed = 0;
  tree->OnChangedColumnsWidth = [&](TObject*) { ++changed; };
  TgxLayoutHeader name = Header(0);
  const int y = name.Rect.Top + 5;
  const int edge = name.Rect.Right - 2;
  EXPECT_EQ(tree->HitTest({edge, y}).Kind, htColumnEdge);
  gui::MouseDown(*tree, {edge, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::ColumnSizing);
  gui::MouseMove(*tree, {edge + 30, y});
  gui::MouseUp(*tree, {edge + 30, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(changed, 1);
  // The band grows with its column; the other column keeps its width.
  EXPECT_EQ(Header(0).Rect.Width(), 140);
  EXPECT_EQ(Header(1).Rect.Width(), 110);
  EXPECT_EQ(Header(2).Rect.Left, 250);
  // Never below the least width.
  gui::MouseDown(*tree, {Header(0).Rect.Right - 2, y});
  gui::MouseMove(*tree, {Header(0).Rect.Left - 50, y});
  gui::MouseUp(*tree, {Header(0).Rect.Left - 50, y});
  EXPECT_EQ(Header(0).Rect.Width(), tree->Columns(0)->MinWidth());
  // Escape during sizing leaves the widths alone.
  tree->SetFocus();
  int before = Header(1).Rect.Width();
  gui::MouseDown(*tree, {Header(1).Rect.Right - 2, y});
  gui::MouseMove(*tree, {Header(1).Rect.Right + 40, y});
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  gui::MouseUp(*tree, {Header(1).Rect.Right + 40, y});
  EXPECT_EQ(Header(1).Rect.Width(), before);
}

TEST_F(TreeColumnsTest, BandSizedByDraggingItsEdge) {
  ThreeColumnsTwoBands();
  Show();
  TgxTreeListLayout L = tree->Layout();
  const int y = L.Bands[1].Rect.Top + 4;
  const int edge = L.Bands[1].Rect.Right - 2;
  ASSERT_EQ(tree->HitTest({edge, y}).Kind, htBandEdge);
  gui::MouseDown(*tree, {edge, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::BandSizing);
  gui::MouseMove(*tree, {edge + 40, y});
  gui::MouseUp(*tree, {edge + 40, y});
  // Its one column takes the band's new width.
  EXPECT_EQ(Header(2).Rect.Width(), 150);
  EXPECT_EQ(tree->Columns(2)->Width(), 150);
}

TEST_F(TreeColumnsTest, HeaderDraggedToANewPlace) {
  ThreeColumnsTwoBands();
  Show();
  std::vector<int> started;
  tree->OnStartHeaderDragging = [&](TObject*, TgxTreeListColumn* c) { started.push_back(c->Index()); };
  TgxLayoutHeader note = Header(2);
  TgxLayoutHeader name = Header(0);
  const int y = note.Rect.Top + 5;
  // Five pixels of movement are not yet a drag.
  gui::MouseDown(*tree, {note.Rect.Left + 30, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::HeaderPressed);
  gui::MouseMove(*tree, {note.Rect.Left + 25, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::HeaderPressed);
  gui::MouseMove(*tree, {note.Rect.Left + 20, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  EXPECT_EQ(started, std::vector<int>{2});
  // Dropped on the left half of Name: first in the first band.
  const TPoint drop{name.Rect.Left + 10, y};
  gui::MouseMove(*tree, drop);
  POINT screen{drop.X, drop.Y};
  ClientToScreen(tree->Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  gui::MouseUp(*tree, drop);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  TgxTreeListColumn* moved = tree->Columns(0);
  EXPECT_EQ(moved->Caption(), "Note");
  EXPECT_EQ(moved->BandIndex(), 0);
  EXPECT_EQ(moved->ColIndex(), 0);
  EXPECT_EQ(tree->Items(1)->Strings(0), "");  // color has no note: the texts moved with it
  EXPECT_EQ(tree->Items(1)->Strings(1), "color");
  TgxTreeListLayout L = tree->Layout();
  EXPECT_EQ(L.EmptyBands.size(), 1u);  // the second band is left without columns
  gui::CaptureToFile(*form, "treelist-header-moved");
}

TEST_F(TreeColumnsTest, DroppingAHeaderOnItselfChangesNothing) {
  ThreeColumnsTwoBands();
  Show();
  TgxLayoutHeader value = Header(1);
  const int y = value.Rect.Top + 5;
  gui::MouseDown(*tree, {value.Rect.Left + 30, y});
  gui::MouseMove(*tree, {value.Rect.Left + 50, y});
  ASSERT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  POINT screen{value.Rect.Left + 50, y};
  ClientToScreen(tree->Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  gui::MouseUp(*tree, {value.Rect.Left + 50, y});
  EXPECT_EQ(tree->Columns(1)->Caption(), "Value");
  EXPECT_EQ(tree->Columns(1)->ColIndex(), 1);
  // Outside the panel: without customizing nothing is hidden.
  gui::MouseDown(*tree, {value.Rect.Left + 30, y});
  gui::MouseMove(*tree, {value.Rect.Left + 30, y + 120});
  screen = {value.Rect.Left + 30, y + 120};
  ClientToScreen(tree->Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  gui::MouseUp(*tree, {value.Rect.Left + 30, y + 120});
  EXPECT_TRUE(tree->Columns(1)->Visible());
  // With aoExtCustomizing it is hidden.
  tree->SetOptions(tree->Options() | aoExtCustomizing);
  gui::MouseDown(*tree, {value.Rect.Left + 30, y});
  gui::MouseMove(*tree, {value.Rect.Left + 30, y + 120});
  gui::MouseUp(*tree, {value.Rect.Left + 30, y + 120});
  EXPECT_FALSE(tree->Columns(1)->Visible());
}

TEST_F(TreeColumnsTest, BandDraggedToANewPlace) {
  ThreeColumnsTwoBands();
  Show();
  TgxTreeListLayout L = tree->Layout();
  const int y = L.Bands[1].Rect.Top + 4;
  gui::MouseDown(*tree, {L.Bands[1].Rect.Left + 40, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::BandPressed);
  gui::MouseMove(*tree, {L.Bands[0].Rect.Left + 20, y});
  ASSERT_EQ(tree->State(), TgxTreeListState::BandDragging);
  POINT screen{L.Bands[0].Rect.Left + 20, y};
  ClientToScreen(tree->Handle(), &screen);
  SetCursorPos(screen.x, screen.y);
  gui::MouseUp(*tree, {L.Bands[0].Rect.Left + 20, y});
  EXPECT_EQ(tree->Bands().Items(0)->Caption(), "Remarks");
  EXPECT_EQ(tree->Columns(2)->BandIndex(), 0);
  EXPECT_EQ(tree->Columns(0)->BandIndex(), 1);
  EXPECT_EQ(tree->Layout().Headers[0].Column, 2);
}

TEST_F(TreeColumnsTest, ColumnModeKeysAndTheEditor) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  Show();
  tree->SetFocus();
  TgxTreeListNode* color = tree->Items(1);
  tree->SetFocusedNode(color, 0, true);
  gui::PressKey(*tree, VK_RIGHT);
  EXPECT_EQ(tree->FocusedColumn(), 1);
  gui::PressKey(*tree, VK_END);
  EXPECT_EQ(tree->FocusedColumn(), 2);
  EXPECT_EQ(tree->FocusedNode(), color);
  gui::PressKey(*tree, VK_HOME);
  EXPECT_EQ(tree->FocusedColumn(), 0);
  // Tab past the last column goes on to the next row's first (aoTabThrough; aoTabs keeps Tab).
  tree->SetOptions(tree->Options() | aoTabs);
  tree->SetFocusedNode(color, 2, false);
  gui::PressKey(*tree, VK_TAB);
  EXPECT_EQ(tree->FocusedNode(), tree->Items(2));
  EXPECT_EQ(tree->FocusedColumn(), 0);
  // F2 edits the focused cell; Enter posts the text.
  tree->SetFocusedNode(color, 1, false);
  gui::PressKey(*tree, VK_F2);
  ASSERT_TRUE(tree->Editing());
  TgxInplaceEdit* editor = tree->InplaceEditor();
  EXPECT_EQ(editor->Text(), "red");
  TRect cell = TreeListCellRect(*tree, tree->Layout(), 3, tree->Layout().HeaderOf(1));
  EXPECT_EQ(editor->Left(), cell.Left);
  gui::CaptureToFile(*form, "treelist-editing");
  editor->SetText("navy");
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(color->Strings(1), "navy");
  // Escape drops the edit.
  gui::PressKey(*tree, VK_F2);
  ASSERT_TRUE(tree->Editing());
  tree->InplaceEditor()->SetText("lime");
  gui::PressKey(*tree->InplaceEditor(), VK_ESCAPE);
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(color->Strings(1), "navy");
  // A read-only column is not edited, nor when OnEditing refuses.
  tree->Columns(1)->SetReadOnly(true);
  gui::PressKey(*tree, VK_F2);
  EXPECT_FALSE(tree->Editing());
  tree->Columns(1)->SetReadOnly(false);
  tree->OnEditing = [](TObject*, TgxTreeListNode*, bool& allow) { allow = false; };
  gui::PressKey(*tree, VK_F2);
  EXPECT_FALSE(tree->Editing());
}

TEST_F(TreeColumnsTest, ClickOnTheFocusedCellEditsAfterTheDoubleClickTime) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  Show();
  tree->SetFocus();
  TgxTreeListNode* margin = tree->Items(2);
  tree->SetFocusedNode(margin, 1, false);
  TRect row = tree->GetNodeRowRect(margin);
  TgxLayoutHeader value = Header(1);
  gui::Click(*tree, {value.Rect.Left + 20, row.Top + 4});
  EXPECT_EQ(TgxTreeList::ClickEditTimerWindow(), tree->Handle());
  EXPECT_FALSE(tree->Editing());
  EXPECT_TRUE(gui::PumpUntil([&] { return tree->Editing(); }, 3000));
  EXPECT_EQ(TgxTreeList::ClickEditTimerWindow(), nullptr);
  EXPECT_EQ(tree->InplaceEditor()->Text(), "0 auto");
}

TEST_F(TreeColumnsTest, AFreedTreeLeavesClickToEditWorkingInTheOthers) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  auto* other = new TgxTreeList(form.get());
  other->SetParent(form.get());
  other->SetBounds(8, 8, 200, 100);
  other->SetOptions(other->Options() & ~aoRowSelect);
  other->CreateColumn()->SetWidth(150);
  other->Add()->SetStrings(0, "x");
  Show();
  other->SetFocus();
  other->SetFocusedNode(other->Items(0), 0, false);
  TRect r = other->GetNodeRowRect(other->Items(0));
  gui::Click(*other, {80, r.Top + 3});
  ASSERT_EQ(TgxTreeList::ClickEditTimerWindow(), other->Handle());
  delete other;
  EXPECT_EQ(TgxTreeList::ClickEditTimerWindow(), nullptr);
  // The remaining tree still opens its editor by a click.
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(1), 1, false);
  TRect row = tree->GetNodeRowRect(tree->Items(1));
  gui::Click(*tree, {Header(1).Rect.Left + 20, row.Top + 4});
  EXPECT_EQ(TgxTreeList::ClickEditTimerWindow(), tree->Handle());
  EXPECT_TRUE(gui::PumpUntil([&] { return tree->Editing(); }, 3000));
}

TEST_F(TreeColumnsTest, CopyPutsHeaderAndRowLinesOnTheClipboard) {
  ThreeColumnsTwoBands();
  Show();
  tree->SetFocusedNode(tree->Items(1), 0, false);
  tree->CopyToClipboard();
  ASSERT_TRUE(OpenClipboard(tree->Handle()));
  HANDLE h = GetClipboardData(CF_TEXT);
  std::string text = h ? static_cast<const char*>(GlobalLock(h)) : "";
  if (h) GlobalUnlock(h);
  CloseClipboard();
  EXPECT_EQ(text, "Name\tValue\tNote\r\ncolor\tred\t\r\n");
}

TEST_F(TreeColumnsTest, AutoSortRefreshSortsAgainOncePerUpdate) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() | aoAutoSort);
  tree->SetOptionsEx(tree->OptionsEx() | aoAutoSortRefresh);
  tree->Columns(0)->SetSorted(csUp);
  auto names = [&] {
    std::string s;
    for (int i = 0; i < tree->Count(); ++i) s += (i ? " " : "") + tree->Items(i)->Strings(0);
    return s;
  };
  EXPECT_EQ(names(), "color font margin");
  // A changed text of the sorted column moves its row at once.
  tree->Items(0)->SetStrings(0, "z-index");
  EXPECT_EQ(names(), "font margin z-index");
  // Inside an update: nothing moves until the end.
  int sorts = 0;
  tree->OnCompare = [&](TObject*, TgxTreeListNode* a, TgxTreeListNode* b, int& c) {
    ++sorts;
    c = a->Strings(0).compare(b->Strings(0));
  };
  tree->BeginUpdate();
  tree->Add()->SetStrings(0, "align");
  tree->Items(0)->SetStrings(0, "width");
  EXPECT_EQ(sorts, 0);
  tree->EndUpdate();
  EXPECT_GT(sorts, 0);
  EXPECT_EQ(names(), "align margin width z-index");
}

TEST_F(TreeColumnsTest, LeavingTheTreePostsAnOpenEdit) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  auto* other = new TButton(form.get());
  other->SetParent(form.get());
  other->SetBounds(8, 275, 80, 24);
  Show();
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(1), 1, false);
  tree->ShowEditor();
  ASSERT_TRUE(tree->Editing());
  tree->InplaceEditor()->SetText("blue");
  // The focus went to the editor: still editing.
  gui::PumpUntilIdle();
  EXPECT_TRUE(tree->Editing());
  other->SetFocus();
  gui::PumpUntilIdle();
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(tree->Items(1)->Strings(1), "blue");
}

TEST_F(TreeColumnsTest, ScrollingSideways) {
  // A fixed band and three scrolling bands, wider together than the tree.
  tree->BeginUpdate();
  TgxTreeListBands& bands = tree->Bands();
  for (int i = 0; i < 3; ++i) bands.Add();
  const char* captions[] = {"Fixed", "One", "Two", "Three"};
  for (int i = 0; i < 4; ++i) {
    bands.Items(i)->SetCaption(captions[i]);
    bands.Items(i)->SetWidth(i == 0 ? 100 : 200);
    TgxTreeListColumn* c = tree->CreateColumn();
    c->SetCaption(captions[i]);
    c->SetBandIndex(i);
    c->SetWidth(i == 0 ? 100 : 200);
  }
  bands.Items(0)->SetFixed(bfLeft);
  tree->SetShowBands(true);
  tree->SetShowGrid(true);
  for (int r = 0; r < 8; ++r) Add(nullptr, {"fixed", "one", "two", "three"});
  tree->EndUpdate();
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.FixedLeft.IsEmpty());
  const int view = L.Rows.Width() - L.FixedLeft.Width();
  TBitmap before;
  gui::CaptureToBitmap(*tree, before);

  // The last band is brought into view: its right edge at the view's right.
  tree->MakeBandVisible(3);
  const int area = tree->ViewWidth();
  EXPECT_EQ(tree->LeftCoord(), tree->GetBandLeft(3, area) + tree->GetBandDisplayWidth(3, area) - view);
  gui::PumpUntilIdle();
  TBitmap after;
  gui::CaptureToBitmap(*tree, after);
  // The fixed band did not move with the rest.
  int differing = 0;
  for (int y = L.Rows.Top; y < L.Rows.Bottom; ++y)
    for (int x = L.FixedLeft.Left; x < L.FixedLeft.Right; ++x)
      differing += gui::PixelOf(before, x, y) != gui::PixelOf(after, x, y);
  EXPECT_EQ(differing, 0);
  gui::CaptureToFile(*form, "treelist-scrolled-fixed-band");

  // Back to the first scrolling band; fixed, unknown or hidden-away bands change nothing.
  tree->MakeBandVisible(1);
  EXPECT_EQ(tree->LeftCoord(), 0);
  tree->SetLeftCoord(50);
  for (int band : {0, -1, 4}) {
    tree->MakeBandVisible(band);
    EXPECT_EQ(tree->LeftCoord(), 50) << band;
  }
  // A band partly shown on the left is shown from its left edge.
  tree->MakeBandVisible(1);
  EXPECT_EQ(tree->LeftCoord(), 0);
}

TEST_F(TreeColumnsTest, NewItemRowTakesTheFocusAndItsEditorAddsANode) {
  ThreeColumnsTwoBands();
  tree->SetOptions((tree->Options() & ~aoRowSelect) | aoTabs);
  tree->SetShowNewItemRow(true);
  std::vector<TgxTreeListNode*> edited;
  tree->OnEdited = [&](TObject*, TgxTreeListNode* n) { edited.push_back(n); };
  Show();
  tree->SetFocus();
  TgxTreeListNode* font = tree->Items(0);
  tree->SetFocusedNode(font, 1, false);
  // Up on the first node goes into the new-item row; the node keeps the focus underneath.
  gui::PressKey(*tree, VK_UP);
  ASSERT_TRUE(tree->IsNewItemRowFocused());
  EXPECT_EQ(tree->FocusedNode(), font);
  gui::PressKey(*tree, VK_F2);
  ASSERT_TRUE(tree->EditingNewItemRow());
  TgxInplaceEdit* editor = tree->InplaceEditor();
  EXPECT_EQ(editor->Text(), "");
  TgxTreeListLayout L = tree->Layout();
  EXPECT_EQ(editor->Top(), L.NewItemRow.Top);
  EXPECT_EQ(editor->Left(), Header(1).Rect.Left);
  // Grid and preview grid lines: the line under the cell stays free.
  EXPECT_EQ(editor->Height(), tree->DefaultRowHeight() - 1);
  gui::TypeText(*editor, "padding");
  gui::CaptureToFile(*form, "treelist-new-item-editing");
  // Enter adds the row as a node; the focused node is untouched and the new-item row keeps the focus.
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_FALSE(tree->Editing());
  ASSERT_EQ(tree->Count(), 4);
  EXPECT_EQ(Texts(tree->Items(3)), "|padding|");
  EXPECT_EQ(Texts(font), "font||shorthand");
  EXPECT_EQ(edited, std::vector<TgxTreeListNode*>{tree->Items(3)});
  EXPECT_TRUE(tree->IsNewItemRowFocused());
  EXPECT_EQ(tree->NewItemRowText(1), "");
  // Texts of several cells wait in the row (Tab moves on) and leave it as one node.
  gui::PressKey(*tree, VK_F2);
  ASSERT_TRUE(tree->EditingNewItemRow());
  gui::TypeText(*tree->InplaceEditor(), "gap");
  gui::PressKey(*tree->InplaceEditor(), VK_TAB);
  EXPECT_FALSE(tree->Editing());
  EXPECT_EQ(tree->FocusedColumn(), 2);
  EXPECT_EQ(tree->NewItemRowText(1), "gap");
  EXPECT_EQ(tree->Count(), 4);
  gui::PressKey(*tree, VK_F2);
  ASSERT_TRUE(tree->EditingNewItemRow());
  gui::TypeText(*tree->InplaceEditor(), "1em");
  gui::CaptureToFile(*form, "treelist-new-item-two-cells");
  // A read-only column is not edited there; Escape drops the waiting texts.
  tree->EndEditing();
  EXPECT_EQ(tree->NewItemRowText(2), "1em");
  gui::PressKey(*tree, VK_LEFT);
  EXPECT_EQ(tree->FocusedColumn(), 1);
  tree->Columns(1)->SetReadOnly(true);
  gui::PressKey(*tree, VK_F2);
  EXPECT_FALSE(tree->Editing());
  tree->Columns(1)->SetReadOnly(false);
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_EQ(tree->NewItemRowText(1), "");
  EXPECT_EQ(tree->NewItemRowText(2), "");
  // Down leaves the row for the top row, adding what was typed since.
  gui::PressKey(*tree, VK_F2);
  gui::TypeText(*tree->InplaceEditor(), "gap");
  gui::PressKey(*tree->InplaceEditor(), VK_DOWN);
  EXPECT_FALSE(tree->IsNewItemRowFocused());
  EXPECT_EQ(tree->FocusedNode(), font);
  EXPECT_EQ(tree->FocusedColumn(), 1);
  ASSERT_EQ(tree->Count(), 5);
  EXPECT_EQ(Texts(tree->Items(4)), "|gap|");
}

TEST_F(TreeColumnsTest, NewItemRowByTheMouse) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  tree->SetShowNewItemRow(true);
  Show();
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(1), 0, false);
  TgxTreeListLayout L = tree->Layout();
  const TPoint note{Header(2).Rect.Left + 20, L.NewItemRow.Top + 4};
  // The first click focuses the row and the cell; a second one edits it after the double-click time.
  gui::Click(*tree, note);
  ASSERT_TRUE(tree->IsNewItemRowFocused());
  EXPECT_EQ(tree->FocusedColumn(), 2);
  EXPECT_FALSE(tree->Editing());
  gui::Click(*tree, note);
  ASSERT_TRUE(gui::PumpUntil([&] { return tree->EditingNewItemRow(); }, 3000));
  EXPECT_EQ(tree->InplaceEditor()->Left(), Header(2).Rect.Left);
  tree->InplaceEditor()->SetText("added");
  // A click on a row posts the edit and moves the focus out of the new-item row.
  TgxTreeListNode* color = tree->Items(1);
  TRect row = tree->GetNodeRowRect(color);
  gui::Click(*tree, {Header(1).Rect.Left + 10, row.Top + 4});
  EXPECT_FALSE(tree->IsNewItemRowFocused());
  EXPECT_EQ(tree->FocusedNode(), color);
  ASSERT_EQ(tree->Count(), 4);
  EXPECT_EQ(Texts(tree->Items(3)), "||added");
  EXPECT_EQ(Texts(color), "color|red|");
}

TEST_F(TreeColumnsTest, AnEmptyTreeGetsItsFirstNodeFromTheNewItemRow) {
  tree->CreateColumn()->SetCaption("Property");
  tree->CreateColumn()->SetCaption("Value");
  tree->SetOptions((tree->Options() & ~aoRowSelect) | aoImmediateEditor);
  tree->SetShowNewItemRow(true);
  Show();
  tree->SetFocus();
  TgxTreeListLayout L = tree->Layout();
  // With the immediate editor the release opens it.
  gui::Click(*tree, {Header(0).Rect.Left + 10, L.NewItemRow.Top + 4});
  ASSERT_TRUE(tree->EditingNewItemRow());
  gui::TypeText(*tree->InplaceEditor(), "color");
  gui::PressKey(*tree->InplaceEditor(), VK_RETURN);
  ASSERT_EQ(tree->Count(), 1);
  EXPECT_EQ(tree->Items(0)->Strings(0), "color");
  // Switching the row off gives the focus back to the node rows.
  tree->SetShowNewItemRow(false);
  EXPECT_FALSE(tree->IsNewItemRowFocused());
}

TEST_F(TreeColumnsTest, EndDragColumnPlacesTheDroppedColumn) {
  ThreeColumnsTwoBands();
  Show();
  std::vector<std::pair<std::string, int>> ends;
  tree->OnEndDragColumn = [&](TObject*, int, int, TgxTreeListColumn* c, int& position) {
    ends.emplace_back(c->Caption(), position);
    position = 1;
  };
  TgxLayoutHeader note = Header(2), name = Header(0);
  auto drag = [&](TPoint from, TPoint to) {
    gui::MouseDown(*tree, from);
    gui::MouseMove(*tree, to);
    POINT screen{to.X, to.Y};
    ClientToScreen(tree->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    gui::MouseUp(*tree, to);
  };
  const int y = note.Rect.Top + 5;
  // Dropped before Name (place 0); the handler puts it after Name instead.
  drag({note.Rect.Left + 30, y}, {name.Rect.Left + 10, y});
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0], std::make_pair(std::string("Note"), 0));
  TgxTreeListColumn* noteColumn = tree->Columns(1);
  EXPECT_EQ(noteColumn->Caption(), "Note");
  EXPECT_EQ(noteColumn->BandIndex(), 0);
  EXPECT_EQ(noteColumn->ColIndex(), 1);
  // A drop on the column itself is no place: the event does not come.
  TgxLayoutHeader own = Header(1);
  drag({own.Rect.Left + 20, y}, {own.Rect.Left + 40, y});
  EXPECT_EQ(ends.size(), 1u);
}

TEST_F(TreeColumnsTest, PanelButtonsClickOnlyWhenReleasedOnThem) {
  ThreeColumnsTwoBands();
  tree->SetShowIndicator(true);
  int bandClicks = 0, headerClicks = 0;
  tree->OnBandButtonClick = [&](TObject*) { ++bandClicks; };
  tree->OnHeaderButtonClick = [&](TObject*) { ++headerClicks; };
  Show();
  TgxTreeListLayout L = tree->Layout();
  ASSERT_FALSE(L.BandButton.IsEmpty());
  ASSERT_FALSE(L.HeaderButton.IsEmpty());
  const TPoint band{L.BandButton.Left + 4, L.BandButton.Top + 4};
  const TPoint header{L.HeaderButton.Left + 4, L.HeaderButton.Top + 4};
  // Without the options the buttons do not press.
  gui::Click(*tree, band);
  gui::Click(*tree, header);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(bandClicks + headerClicks, 0);
  tree->SetOptionsEx(tree->OptionsEx() | aoBandButtonClicking | aoHeaderButtonClicking);
  gui::MouseDown(*tree, band);
  EXPECT_EQ(tree->State(), TgxTreeListState::BandButtonPressed);
  gui::CaptureToFile(*form, "treelist-band-button-pressed");
  TBitmap pressed;
  gui::CaptureToBitmap(*tree, pressed);
  // Off the button it shows raised again; back on it, pressed; the release there clicks.
  gui::MouseMove(*tree, {L.BandButton.Left + 4, L.Rows.Top + 30});
  gui::PumpUntilIdle();
  TBitmap raised;
  gui::CaptureToBitmap(*tree, raised);
  EXPECT_NE(gui::PixelOf(pressed, L.BandButton.Left, L.BandButton.Top),
            gui::PixelOf(raised, L.BandButton.Left, L.BandButton.Top));
  gui::MouseMove(*tree, band);
  gui::MouseUp(*tree, band);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(bandClicks, 1);
  // Released away from the header button: no click.
  gui::MouseDown(*tree, header);
  EXPECT_EQ(tree->State(), TgxTreeListState::HeaderButtonPressed);
  gui::MouseMove(*tree, {L.Rows.Left + 100, L.Rows.Top + 30});
  gui::MouseUp(*tree, {L.Rows.Left + 100, L.Rows.Top + 30});
  EXPECT_EQ(headerClicks, 0);
  gui::MouseDown(*tree, header);
  gui::MouseUp(*tree, header);
  EXPECT_EQ(headerClicks, 1);
  EXPECT_EQ(bandClicks, 1);
}

TEST_F(TreeColumnsTest, DirectEditingOpensTheEditorWhereTheCellIsClicked) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  Show();
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(0), 0, false);
  TgxTreeListNode* margin = tree->Items(2);
  TRect row = tree->GetNodeRowRect(margin);
  TgxLayoutHeader value = Header(1);
  // Without aoShowButtonAlways a click on another cell only focuses it.
  gui::Click(*tree, {value.Rect.Left + 3, row.Top + 4});
  EXPECT_EQ(tree->FocusedNode(), margin);
  EXPECT_FALSE(tree->Editing());
  tree->SetFocusedNode(tree->Items(0), 0, false);
  tree->SetOptionsEx(tree->OptionsEx() | aoShowButtonAlways);
  // With it the editor opens at once and the click reaches it: the caret lands at the click, not
  // at the end of the text.
  gui::Click(*tree, {value.Rect.Left + 3, row.Top + 4});
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->FocusedNode(), margin);
  auto* editor = dynamic_cast<TgxInplaceTextEdit*>(tree->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "0 auto");
  EXPECT_EQ(editor->GetSelStart(), 0);
  EXPECT_EQ(editor->GetSelLength(), 0);
  // A click on another cell posts the edit and opens that one, the caret past its text.
  TgxTreeListNode* color = tree->Items(1);
  TRect colorRow = tree->GetNodeRowRect(color);
  gui::Click(*tree, {value.Rect.Right - 10, colorRow.Top + 4});
  ASSERT_TRUE(tree->Editing());
  EXPECT_EQ(tree->FocusedNode(), color);
  editor = dynamic_cast<TgxInplaceTextEdit*>(tree->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetSelStart(), 3);
  EXPECT_EQ(Texts(margin), "margin|0 auto|centres");
}

TEST_F(TreeColumnsTest, BothScrollBarsGoWhenEachIsNeededOnlyForTheOther) {
  tree->BeginUpdate();
  TgxTreeListColumn* a = tree->CreateColumn();
  TgxTreeListColumn* b = tree->CreateColumn();
  a->SetWidth(400);
  b->SetWidth(400);
  for (int i = 0; i < 40; ++i) tree->Add()->SetStrings(0, "row " + std::to_string(i));
  tree->EndUpdate();
  Show();
  auto bars = [&] { return GetWindowLongPtrA(tree->Handle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL); };
  ASSERT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
  const int rh = tree->Sizes.RowHeight;
  // The rows area made 2 pixels short of one more whole row.
  TgxTreeListLayout L = tree->Layout();
  tree->SetHeight(tree->Height() + (rh - L.Rows.Height() % rh) - 2);
  gui::PumpUntilIdle();
  L = tree->Layout();
  ASSERT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
  ASSERT_EQ(L.Rows.Height() % rh, rh - 2);
  const int fit = L.Rows.Height() / rh;
  // The columns 2 pixels wider than the view beside the vertical bar; rows one row and 2 pixels too
  // many for the area above the horizontal bar: without the bars a row would still be missing.
  tree->BeginUpdate();
  a->SetWidth(L.Rows.Width() + 2 - 100);
  b->SetWidth(100);
  while (tree->Count() > fit + 2) tree->Items(tree->Count() - 1)->Delete();
  tree->EndUpdate();
  gui::PumpUntilIdle();
  EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
  // One row fewer: each bar is needed only for the room the other takes, and both go.
  tree->Items(tree->Count() - 1)->Delete();
  gui::PumpUntilIdle();
  EXPECT_EQ(bars(), 0);
  L = tree->Layout();
  EXPECT_EQ(static_cast<int>(L.RowEntries.size()), fit + 1);
  EXPECT_EQ(L.LastFullRow, fit);
  EXPECT_EQ(tree->LeftCoord(), 0);
  gui::CaptureToFile(*form, "treelist-both-bars-dropped");
  // More rows bring the vertical bar back (and with it the horizontal one).
  for (int i = 0; i < 5; ++i) tree->Add();
  gui::PumpUntilIdle();
  EXPECT_EQ(bars(), WS_HSCROLL | WS_VSCROLL);
}

TEST_F(TreeColumnsTest, FlatSingleBorderIsOneSunkenPixel) {
  ThreeColumnsTwoBands();
  tree->SetLookAndFeel(lfFlat);
  Show();
  HWND h = tree->Handle();
  EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_BORDER);
  EXPECT_FALSE(GetWindowLongPtrA(h, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  RECT w;
  GetWindowRect(h, &w);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  EXPECT_EQ(origin.x - w.left, 1);
  EXPECT_EQ(origin.y - w.top, 1);
  RedrawWindow(h, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  gui::CaptureWindowToFile(h, "treelist-flat-border");
  HDC dc = GetWindowDC(h);
  // Shadow at the top left, highlight at the bottom right.
  EXPECT_EQ(GetPixel(dc, 0, 5), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, w.right - w.left - 1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  ReleaseDC(h, dc);
  // Back to the standard look: the sunken client edge of the system.
  tree->SetLookAndFeel(lfStandard);
  EXPECT_TRUE(GetWindowLongPtrA(tree->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

TEST_F(TreeColumnsTest, AutomaticDragModeLeavesSizingAndHeaderDragsWorking) {
  // With automatic drags a press must not start a drag of the whole control: the column edge and
  // the header still take the mouse.
  ThreeColumnsTwoBands();
  tree->DragMode = TDragMode::dmAutomatic;
  Show();
  const int y = Header(0).Rect.Top + 5;
  const int edge = Header(0).Rect.Right - 2;
  gui::MouseDown(*tree, {edge, y});
  EXPECT_EQ(tree->State(), TgxTreeListState::ColumnSizing);
  gui::MouseMove(*tree, {edge + 30, y}, ssLeft);
  EXPECT_FALSE(tree->Dragging());
  gui::MouseUp(*tree, {edge + 30, y});
  EXPECT_EQ(Header(0).Rect.Width(), 140);
  // The Value header dragged in front of Name.
  const TgxLayoutHeader value = Header(1);
  const TPoint from{value.Rect.Left + 20, value.Rect.Top + 5};
  gui::MouseDown(*tree, from);
  gui::MouseMove(*tree, {from.X - 20, from.Y}, ssLeft);
  EXPECT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  EXPECT_FALSE(tree->Dragging());
  const TPoint drop{Header(0).Rect.Left + 10, from.Y};
  gui::MouseMove(*tree, drop, ssLeft);
  const TPoint screen = tree->ClientToScreen(drop);
  SetCursorPos(screen.X, screen.Y);
  gui::MouseUp(*tree, drop);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_EQ(tree->Columns(0)->Caption(), "Value");
  // A pressed row still starts a node drag once pulled more than 5 pixels away.
  TgxTreeListNode* color = tree->Items(1);
  const TRect row = tree->GetNodeRowRect(color);
  gui::MouseDown(*tree, {200, row.Top + 4});
  gui::MouseMove(*tree, {205, row.Top + 4}, ssLeft);
  EXPECT_FALSE(tree->Dragging());
  gui::MouseMove(*tree, {200, row.Top + 20}, ssLeft);
  EXPECT_TRUE(tree->Dragging());
  EXPECT_EQ(tree->DragNode(), color);
  tree->EndDrag(false);
  gui::PumpUntilIdle();
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
}

TEST_F(TreeColumnsTest, HeaderCustomDrawCanChangeTheWholeFont) {
  ThreeColumnsTwoBands();
  Show();
  // The height of the red text drawn in a header cell.
  auto redTextHeight = [&](int column) {
    TBitmap shot;
    gui::CaptureToBitmap(*tree, shot);
    const TRect r = Header(column).Rect;
    int top = -1, bottom = -1;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (gui::PixelOf(shot, x, y) == clRed) {
          if (top < 0) top = y;
          bottom = y;
        }
    return top < 0 ? 0 : bottom - top + 1;
  };
  tree->SetHeaderPanelRowCount(2);
  tree->OnCustomDrawColumnHeader = [](TObject*, TgxTreeListColumn* c, TCanvas&, const TRect&, std::string&,
                                      TColor&, TFont& font, TAlignment&, TgxTreeListColumnSort&, bool&) {
    font.SetColor(clRed);
    if (c->Index() == 1) font.SetHeight(-24);
  };
  tree->Invalidate();
  gui::PumpUntilIdle();
  const int plain = redTextHeight(0), large = redTextHeight(1);
  EXPECT_GT(plain, 0);
  EXPECT_GT(large, plain + 4) << "the larger font of the handler is drawn";
}

TEST_F(TreeColumnsTest, RowSelectDrawsNoFocusRectangle) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() | aoRowSelect);
  Show();
  tree->SetFocus();
  TgxTreeListNode* color = tree->Items(1);
  tree->SetFocusedNode(color, 0, true);
  color->SetSelected(true);
  tree->Invalidate();
  gui::PumpUntilIdle();
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  // The row's top and left edges inside the Value cell keep the highlight colour.
  const TRect cell = TreeListCellRect(*tree, tree->Layout(), 3, tree->Layout().HeaderOf(1));
  const TColor highlight = ColorToRGB(tree->HighlightColor);
  int marked = 0;
  for (int x = cell.Left + 1; x < cell.Right - 2; ++x) marked += gui::PixelOf(shot, x, cell.Top) != highlight;
  for (int y = cell.Top; y < cell.Bottom - 2; ++y) marked += gui::PixelOf(shot, cell.Left + 1, y) != highlight;
  EXPECT_EQ(marked, 0);
}

// A column's header glyph is drawn at the left of its header, its background colour left out, and the
// caption moves right of it; a sorted column keeps its arrow at the right end beside the glyph.
TEST_F(TreeColumnsTest, HeaderGlyphIsDrawnLeftOfTheCaption) {
  ThreeColumnsTwoBands();
  tree->HeaderFont().SetColor(clBlue);
  tree->SetShowGrid(true);
  tree->SetRowSeparatorLineWidth(2);
  Show();
  // The glyph: a green 6 x 6 square on white (the white taken as its background).
  TBitmap glyph;
  glyph.SetSize(12, 12);
  glyph.Canvas().Brush().SetColor(clWhite);
  glyph.Canvas().FillRect({0, 0, 12, 12});
  glyph.Canvas().Brush().SetColor(clLime);
  glyph.Canvas().FillRect({3, 3, 9, 9});
  struct Seen {
    int green = 0, greenLeft = -1, greenRight = -1, textLeft = -1, white = 0;
  };
  auto look = [&](int column) {
    tree->Invalidate();
    gui::PumpUntilIdle();
    TBitmap shot;
    gui::CaptureToBitmap(*tree, shot);
    const TRect r = Header(column).Rect;
    Seen s;
    for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
      for (int x = r.Left + 2; x < r.Right - 2; ++x) {
        const TColor c = gui::PixelOf(shot, x, y);
        if (c == clLime) {
          ++s.green;
          if (s.greenLeft < 0 || x < s.greenLeft) s.greenLeft = x;
          s.greenRight = std::max(s.greenRight, x);
        } else if (c == clBlue && (s.textLeft < 0 || x < s.textLeft)) {
          s.textLeft = x;
        } else if (c == clWhite && x < r.Left + 20) {
          ++s.white;
        }
      }
    return s;
  };
  const Seen plain = look(1);
  EXPECT_EQ(plain.green, 0);
  ASSERT_GE(plain.textLeft, 0);

  tree->Columns(1)->SetHeaderGlyph(&glyph);
  const Seen with = look(1);
  EXPECT_EQ(with.green, 36) << "the whole square, once";
  EXPECT_EQ(with.white, 0) << "the glyph's background is not drawn";
  EXPECT_LT(with.greenLeft, Header(1).Rect.Left + 8);
  EXPECT_GT(with.textLeft, with.greenRight) << "the caption starts right of the glyph";
  EXPECT_GE(with.textLeft, plain.textLeft + 12);
  EXPECT_EQ(look(0).green, 0) << "only the column with the glyph shows it";

  // Sorted: the arrow takes the right end, the glyph stays at the left.
  tree->Columns(1)->SetSorted(csUp);
  const Seen sorted = look(1);
  EXPECT_EQ(sorted.green, 36);
  EXPECT_EQ(sorted.greenLeft, with.greenLeft);
  gui::CaptureToFile(*form, "treelist-header-glyph");

  // Taken away, the header is as before.
  tree->Columns(1)->SetHeaderGlyph(nullptr);
  tree->Columns(1)->SetSorted(csNone);
  const Seen after = look(1);
  EXPECT_EQ(after.green, 0);
  EXPECT_EQ(after.textLeft, plain.textLeft);
}

TEST_F(TreeColumnsTest, TheThumbMovesTheColumnsInStepsOfFourPixels) {
  tree->BeginUpdate();
  for (int width : {300, 301}) tree->CreateColumn()->SetWidth(width);
  for (int r = 0; r < 5; ++r) Add(nullptr, {"name", "value"});
  tree->EndUpdate();
  Show();
  TRect rows;
  tree->GetRowsRect(rows);
  auto rightEnd = [&] { return tree->GetScrollableWidth() - rows.Width(); };
  // The right end lies off the steps of 4, so that it shows whether it is reached.
  for (int extra = 0; rightEnd() % 4 == 0 && extra < 4; ++extra) {
    tree->Columns(1)->SetWidth(tree->Columns(1)->Width() + 1);
    gui::PumpUntilIdle();
  }
  ASSERT_GT(rightEnd(), 50);
  ASSERT_NE(rightEnd() % 4, 0);
  struct Case {
    int thumb, left;
    WORD code;
  };
  const Case cases[] = {{37, 36, SB_THUMBTRACK}, {40, 40, SB_THUMBTRACK},    {3, 0, SB_THUMBPOSITION},
                        {rightEnd(), rightEnd(), SB_THUMBTRACK}, {rightEnd() - 1, (rightEnd() - 1) / 4 * 4, SB_THUMBPOSITION}};
  for (const Case& c : cases) {
    SetScrollPos(tree->Handle(), SB_HORZ, c.thumb, FALSE);
    SendMessageA(tree->Handle(), WM_HSCROLL, MAKEWPARAM(c.code, c.thumb), 0);
    EXPECT_EQ(tree->LeftCoord(), c.left) << c.thumb;
  }
  // The line steps are not rounded.
  tree->SetLeftCoord(0);
  SendMessageA(tree->Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
  const int line = tree->LeftCoord();
  EXPECT_GT(line, 0);
  SendMessageA(tree->Handle(), WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(tree->LeftCoord(), 2 * line);
}

TEST_F(TreeColumnsTest, CtrlSpaceTogglesTheSelectionOnlyWhereNoCellIsEdited) {
  ThreeColumnsTwoBands();
  Show();
  tree->SetFocus();
  const TgxTreeListOptions base = tree->Options() & ~(aoRowSelect | aoEditing);
  struct Case {
    bool rowSelect, editing, toggles;
  } cases[] = {{true, true, true}, {false, true, false}, {false, false, true}};
  TgxTreeListNode* color = tree->Items(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row select " << c.rowSelect << ", editing " << c.editing);
    tree->SetOptions(base | aoMultiSelect | (c.rowSelect ? aoRowSelect : 0) | (c.editing ? aoEditing : 0));
    tree->SetFocusedNode(color, 1, false);
    tree->ClearSelection();
    tree->Items(0)->SetSelected(true);
    color->SetSelected(true);
    gui::PressKey(*tree, VK_SPACE, ssCtrl);
    EXPECT_EQ(color->Selected(), !c.toggles);
    EXPECT_TRUE(tree->Items(0)->Selected());
    EXPECT_FALSE(tree->Editing());
  }
}

TEST_F(TreeColumnsTest, APressOnTheIndentOrRightOfTheCellsMovesNothing) {
  ThreeColumnsTwoBands();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  Show();
  tree->SetFocus();
  int dblClicks = 0;
  tree->OnDblClick = [&](TObject*) { ++dblClicks; };
  TgxTreeListNode* color = tree->Items(1);
  TgxTreeListNode* size = tree->Items(0)->Items(0);
  tree->SetFocusedNode(color, 1, false);
  const TgxTreeListLayout L = tree->Layout();
  const TRect sizeRow = tree->GetNodeRowRect(size);
  const TRect marginRow = tree->GetNodeRowRect(tree->Items(2));
  const TPoint indent{L.TreeLeft + 3, (sizeRow.Top + sizeRow.Bottom) / 2};
  const TPoint right{L.CellsRight + 20, (marginRow.Top + marginRow.Bottom) / 2};
  ASSERT_EQ(tree->HitTest(indent).Kind, htIndent);
  ASSERT_EQ(tree->HitTest(right).Kind, htRight);
  for (TPoint p : {indent, right}) {
    gui::Click(*tree, p);
    EXPECT_EQ(tree->FocusedNode(), color);
    EXPECT_EQ(tree->FocusedColumn(), 1);
    EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  }
  // A double click there is still the control's.
  gui::DoubleClick(*tree, right);
  EXPECT_EQ(dblClicks, 1);
  EXPECT_EQ(tree->FocusedNode(), color);
  // A press on a cell of those rows does move the focus.
  gui::Click(*tree, {Header(1).Rect.Left + 5, indent.Y});
  EXPECT_EQ(tree->FocusedNode(), size);
}

namespace {
// Editors of other kinds in a tree's cells: a list that opens on any click on its face, a check box
// of "yes" and "no", and a link.
class ListOnlyPickEdit : public TgxInplacePickEdit {
public:
  using TgxInplacePickEdit::TgxInplacePickEdit;
  TStrings* GetItems() override { return &items; }
  void GetCurrentText(std::string& text) override { text = Text(); }
  bool IsWholeAreaButton() override { return true; }
  TStringList items;
};

class YesNoEdit : public TgxInplaceCheckEdit {
public:
  using TgxInplaceCheckEdit::TgxInplaceCheckEdit;
  TgxCheckState GetStateOfText(const std::string& text) override {
    return text == "yes" ? TgxCheckState::csChecked : TgxCheckState::csUnchecked;
  }
  void Toggle() override {
    ++toggles;
    SetText(Text() == "yes" ? "no" : "yes");
  }
  int toggles = 0;
};

class LinkEdit : public TgxInplaceHyperLinkEdit {
public:
  using TgxInplaceHyperLinkEdit::TgxInplaceHyperLinkEdit;
  bool GetSingleClick() override { return singleClick; }
  static inline bool singleClick = false;
};

class EditorKindsTree : public TgxTreeList {
public:
  using TgxTreeList::TgxTreeList;
  TgxInplaceEdit* CreateEditor(int Column) override {
    switch (Column) {
      case 1: {
        auto* e = new ListOnlyPickEdit(this);
        e->items.SetCommaText("auto,none");
        return e;
      }
      case 2: return new YesNoEdit(this);
      case 3: return new LinkEdit(this);
      default: return TgxTreeList::CreateEditor(Column);
    }
  }
  bool IsEditorOf(TgxInplaceEdit* Editor, int Column) override {
    switch (Column) {
      case 1: return dynamic_cast<ListOnlyPickEdit*>(Editor) != nullptr;
      case 2: return dynamic_cast<YesNoEdit*>(Editor) != nullptr;
      case 3: return dynamic_cast<LinkEdit*>(Editor) != nullptr;
      default: return dynamic_cast<TgxInplaceTextEdit*>(Editor) && !dynamic_cast<LinkEdit*>(Editor) &&
                      TgxTreeList::IsEditorOf(Editor, Column);
    }
  }
};
}  // namespace

TEST(TreeEditorKindsTest, AClickThatOpensACellsEditorActivatesItOnce) {
  auto form = std::make_unique<TForm>(nullptr);
  form->SetBounds(100, 100, 560, 320);
  auto* tree = new EditorKindsTree(form.get());
  tree->SetName("Tree");
  tree->SetParent(form.get());
  tree->SetBounds(8, 8, 530, 260);
  tree->BeginUpdate();
  AddThreeColumnsInTwoBands(*tree);
  TgxTreeListColumn* link = tree->CreateColumn();
  link->SetCaption("Link");
  link->SetWidth(150);
  link->SetBandIndex(1);
  AddNode(*tree, nullptr, {"a", "auto", "yes", "http://example.org/a"});
  TgxTreeListNode* b = AddNode(*tree, nullptr, {"b", "none", "no", "http://example.org/b"});
  tree->EndUpdate();
  tree->SetOptions(tree->Options() & ~aoRowSelect);
  // Direct editing: a click on a cell opens its editor at once and passes the click on.
  tree->SetOptionsEx(tree->OptionsEx() | aoShowButtonAlways);
  form->Show();
  gui::PumpUntilIdle();
  tree->SetFocus();
  tree->SetFocusedNode(tree->Items(0), 0, false);
  ShellRecorder shell;
  const TgxTreeListLayout L = tree->Layout();
  const TRect row = tree->GetNodeRowRect(b);
  auto cell = [&](int column) {
    const TgxLayoutHeader& h = L.Headers[static_cast<size_t>(L.HeaderOf(column))];
    return TPoint{(h.Rect.Left + h.Rect.Right) / 2, (row.Top + row.Bottom) / 2};
  };

  // The check box toggles once.
  gui::Click(*tree, cell(2));
  ASSERT_TRUE(tree->Editing());
  auto* check = dynamic_cast<YesNoEdit*>(tree->InplaceEditor());
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->toggles, 1);
  EXPECT_EQ(check->Text(), "yes");

  // The list opens (the press that posts the check's edit opens it).
  gui::Click(*tree, cell(1));
  EXPECT_EQ(b->Strings(2), "yes");
  ASSERT_TRUE(tree->Editing());
  auto* pick = dynamic_cast<ListOnlyPickEdit*>(tree->InplaceEditor());
  ASSERT_NE(pick, nullptr);
  EXPECT_TRUE(pick->DroppedDown());
  ASSERT_NE(pick->PickList(), nullptr);
  EXPECT_TRUE(IsWindowVisible(pick->PickList()->Handle()));
  EXPECT_EQ(pick->PickList()->ItemIndex(), 1) << "on the cell's value";
  gui::CaptureWithPopupToFile(*form, pick->PickList()->Handle(), "treelist-list-editor-opened-by-click");
  gui::PressKey(*pick, VK_ESCAPE);
  EXPECT_FALSE(pick->DroppedDown());
  // A cancel of the tree's mouse modes closes it too.
  gui::PressKey(*pick, VK_DOWN, ssAlt);
  ASSERT_TRUE(pick->DroppedDown());
  tree->Perform(CM_CANCELMODE);
  EXPECT_FALSE(pick->DroppedDown());
  EXPECT_TRUE(tree->Editing());

  // A link starts on the opening click only when one click should start it, and then once.
  for (bool single : {false, true}) {
    SCOPED_TRACE(single);
    LinkEdit::singleClick = single;
    shell.Opened.clear();
    tree->SetFocusedNode(tree->Items(0), 0, false);
    gui::Click(*tree, cell(3));
    ASSERT_TRUE(tree->Editing());
    ASSERT_NE(dynamic_cast<LinkEdit*>(tree->InplaceEditor()), nullptr);
    EXPECT_EQ(shell.Opened, single ? std::vector<std::string>{"http://example.org/b"} : std::vector<std::string>{});
  }
  // A click of its own on the open link starts it.
  LinkEdit::singleClick = false;
  shell.Opened.clear();
  gui::Click(*tree->InplaceEditor(), {5, 5});
  EXPECT_EQ(shell.Opened, std::vector<std::string>{"http://example.org/b"});
}
