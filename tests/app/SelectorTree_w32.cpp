// The selector tree on screen: a sheet's selectors under their roots, the editor moved to a focused
// selector's rule, rebuilt only when the selectors change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "app/SelectorTree.h"
#include "classlib/Forms.h"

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

TEST_F(SelectorTreeTest, OnlyAChangeOfSelectorsRebuildsTheTree) {
  editor.Text = "p { color: red }\n.a { }\n#b { }";
  tree->Refresh("", false);
  const int built = tree->RebuildCount();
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

}  // namespace
