// The selector tree on screen: a sheet's selectors under their roots, the editor moved to a focused
// selector's rule, rebuilt only when the selectors change.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "app/inspector/SelectorTree.h"
#include "classlib/Forms.h"
#include "classlib/WinGuards.h"
#include "grids/TreeListColumns.h"
#include "grids/TreeListLayout.h"

namespace {

class FakeEditor : public TkqSelectorTreeEditor {
public:
  std::string Text;
  std::vector<std::string> Gotos;
  std::string GetText() override { return Text; }
  bool GotoSelectorRule(const std::string& selector, bool selectRule) override {
    Gotos.push_back(selector + (selectRule ? " (select)" : ""));
    return true;
  }
};

class SelectorTreeTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(80, 80, 260, 360);
    tree = new TkqSelectorTree(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(4, 4, 236, 316);
    tree->SetLookAndFeel(lfFlat);
    tree->SetEditor(&editor);
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  // Roots and their children in display order.
  std::string Rows() {
    std::string out;
    for (TgxTreeListNode* n = tree->Items(0); n; n = n->GetNextNode())
      out += (out.empty() ? "" : n->Level() ? " " : " / ") + n->Strings(0);
    return out;
  }
  FakeEditor editor;
  std::unique_ptr<TForm> form;
  TkqSelectorTree* tree = nullptr;
};

TEST_F(SelectorTreeTest, SelectorsAreListedUnderTheirKindAndJumpToTheirRules) {
  ASSERT_TRUE(tree->Initialized());
  EXPECT_EQ(tree->Count(), 0) << "empty until the first refresh";
  editor.Text =
      "body { margin: 0 }\nP { color: red }\np.note { }\n#main { }\ndiv#side > p { }\nul li { }\n"
      "h1,\r\n\th2 { }\np { padding: 0 }\n";
  tree->Refresh("", false);
  EXPECT_EQ(Rows(), "Elements body h1, h2 P ul li / Classes p.note / IDs #main div#side > p");
  EXPECT_TRUE(tree->ElementsRoot()->Expanded());
  EXPECT_EQ(tree->ElementsRoot()->ImageIndex(), 0);
  EXPECT_EQ(tree->ClassesRoot()->Items(0)->ImageIndex(), 1);
  EXPECT_EQ(tree->IDsRoot()->Items(0)->ImageIndex(), 2);
  EXPECT_EQ(tree->SelectorOf(tree->ElementsRoot()->Items(1)), "h1,\r\n\th2");
  // Focusing a root moves nothing; focusing a selector moves the editor to its rule.
  tree->SetFocus();
  tree->SetFocusedAbsoluteIndex(0);
  gui::PumpUntilIdle();
  EXPECT_TRUE(editor.Gotos.empty());
  gui::PressKey(*tree, VK_DOWN);
  EXPECT_EQ(editor.Gotos, std::vector<std::string>{"body"});
  tree->ClassesRoot()->Items(0)->SetFocused(true);
  EXPECT_EQ(editor.Gotos.back(), "p.note");
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "selector-tree");
  // GoToSelector focuses without moving the editor, ignoring case.
  editor.Gotos.clear();
  tree->GoToSelector("#MAIN");
  EXPECT_EQ(tree->FocusedNode(), tree->IDsRoot()->Items(0));
  EXPECT_TRUE(editor.Gotos.empty());
  tree->GoToSelector("");
  EXPECT_EQ(tree->FocusedNode(), nullptr);
}

// A line break or a tab between two compound selectors is a descendant combinator, as a blank is:
// the node shows one blank there, and a selector written both ways is one node that jumps to the
// rule written first.
TEST_F(SelectorTreeTest, WhiteSpaceBetweenCompoundSelectorsShowsAsOneBlank) {
  editor.Text = ".menu\r\n.item { }\nul\tli { }\na\r\n>\tb { }\n.menu .item { }\n.menu.item { }\n";
  tree->Refresh("", false);
  EXPECT_EQ(Rows(), "Elements a > b ul li / Classes .menu .item .menu.item / IDs");
  tree->SetFocus();
  tree->ClassesRoot()->Items(0)->SetFocused(true);
  EXPECT_EQ(editor.Gotos, std::vector<std::string>{".menu\r\n.item"});
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "selector-tree-line-breaks");
}

TEST_F(SelectorTreeTest, OnlyAChangeOfSelectorsRebuildsTheTree) {
  editor.Text = "p { color: red }\n.a { }\n#b { }";
  tree->Refresh("", false);
  int built = tree->RebuildCount();
  tree->GoToSelector(".a");
  // Typing inside a declaration: the same nodes, still focused.
  TgxTreeListNode* focusedNode = tree->FocusedNode();
  editor.Text = "p { color: blue; margin: 0 }\n.a { }\n#b { }";
  tree->Refresh("", false);
  EXPECT_EQ(tree->RebuildCount(), built);
  EXPECT_EQ(tree->FocusedNode(), focusedNode);
  // A rule added: rebuilt, and the focused selector found again.
  editor.Text += "\nem { }";
  tree->Refresh("", false);
  EXPECT_EQ(tree->RebuildCount(), built + 1);
  ASSERT_NE(tree->FocusedNode(), nullptr);
  EXPECT_EQ(tree->SelectorOf(tree->FocusedNode()), ".a");
  EXPECT_EQ(Rows(), "Elements em p / Classes .a / IDs #b");
  // The nodes hold the selectors: the cache keeps no list of its own beside them.
  EXPECT_EQ(tree->Cache().Selectors().Count(), 0);
  // A rule renamed (as many selectors as before): rebuilt with the new name.
  editor.Text = "p { color: blue; margin: 0 }\n.a { }\n#b { }\nstrong { }";
  tree->Refresh("", false);
  EXPECT_EQ(tree->RebuildCount(), built + 2);
  EXPECT_EQ(Rows(), "Elements p strong / Classes .a / IDs #b");
  built += 1;
  // Forced: rebuilt even though nothing changed.
  tree->Refresh("", true);
  EXPECT_EQ(tree->RebuildCount(), built + 2);
  // A sheet without rules leaves no roots; a root without children stays.
  editor.Text = "/* nothing */";
  tree->Refresh("", false);
  EXPECT_EQ(tree->Count(), 0);
  editor.Text = "#only { }";
  tree->Refresh("", false);
  EXPECT_EQ(Rows(), "Elements / Classes / IDs #only");
  EXPECT_EQ(tree->ElementsRoot()->Count(), 0);
  tree->Clear();
  EXPECT_EQ(tree->Count(), 0);
}

TEST_F(SelectorTreeTest, OneColumnWithRootsInBoldAndEmptyRootsInGrey) {
  ASSERT_EQ(tree->ColumnCount(), 1);
  EXPECT_EQ(tree->Columns(0)->Caption(), "Selector");
  EXPECT_FALSE(tree->ShowHeader());
  editor.Text = "#only { }\np { }";
  tree->Refresh("", false);
  tree->IDsRoot()->Items(0)->SetFocused(true);
  tree->Invalidate();
  gui::PumpUntilIdle();
  TBitmap shot;
  gui::CaptureToBitmap(*tree, shot);
  // The ink of a row's text: how many pixels of a colour, and how far right the dark ones reach.
  // Right of the button and the image: where the cell's text starts.
  const TgxTreeListLayout layout = tree->Layout();
  const int textLeft = TreeListCellRect(*tree, layout, 0, 0).Left;
  auto ink = [&](TgxTreeListNode* node, TColor color, int& right) {
    const TRect r = tree->GetNodeRowRect(node);
    int count = 0;
    right = 0;
    const COLORREF want = ColorToRGB(color);
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = textLeft; x < r.Right; ++x)
        if (static_cast<COLORREF>(gui::PixelOf(shot, x, y)) == want) {
          ++count;
          right = x;
        }
    return count;
  };
  int right = 0;
  EXPECT_GT(ink(tree->ElementsRoot(), clWindowText, right), 0) << "a root with children in the window text colour";
  const int boldRight = right;
  EXPECT_EQ(ink(tree->ClassesRoot(), clWindowText, right), 0);
  EXPECT_GT(ink(tree->ClassesRoot(), clGrayText, right), 0) << "an empty root is grey";
  EXPECT_GT(ink(tree->ElementsRoot()->Items(0), clWindowText, right), 0);
  // "Elements" is as wide as it is in bold, not as in the column's own font.
  auto inkWidth = [&](bool bold) {
    TBitmap b;
    b.SetSize(200, 30);
    b.Canvas().Brush().SetColor(clWhite);
    b.Canvas().FillRect({0, 0, 200, 30});
    b.Canvas().Font().Assign(tree->Columns(0)->Font());
    if (bold) b.Canvas().Font().SetStyle(fsBold);
    b.Canvas().Font().SetColor(clBlack);
    b.Canvas().TextOut(10, 5, "Elements");
    GdiFlush();
    int left = 200, right = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 200; ++x)
        if (gui::PixelOf(b, x, y) == clBlack) left = std::min(left, x), right = std::max(right, x);
    return right - left + 1;
  };
  {
    const TRect r = tree->GetNodeRowRect(tree->ElementsRoot());
    int left = r.Right;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = textLeft; x < r.Right; ++x)
        if (static_cast<COLORREF>(gui::PixelOf(shot, x, y)) == ColorToRGB(clWindowText)) left = std::min(left, x);
    const int shown = boldRight - left + 1;
    EXPECT_NEAR(shown, inkWidth(true), 1) << "drawn bold";
    EXPECT_GT(shown, inkWidth(false) + 1) << "not in the column's own font";
  }
  EXPECT_FALSE(tree->Columns(0)->Font().Style() & fsBold) << "the column's own font is left alone";
  gui::CaptureToFile(*form, "selector-tree-roots");
}

}  // namespace
