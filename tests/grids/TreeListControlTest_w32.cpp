// TgxTreeList as the selector tree uses it: one column, no header, text nodes with images.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "grids/TreeListControl.h"

namespace {

class SelectorLikeTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 320);
    tree = new TgxTreeList(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 260, 260);
    tree->SetShowHeader(false);
    // The case-insensitive option is what lets the sort below place "Body" between "a" and "div".
    tree->SetOptions(tree->Options() | aoCaseInsensitive);
  }
  // Adds one top-level node and then its children in the order given, filling only column 0, and
  // returns the group node.
  TgxTreeListNode* AddGroup(const std::string& name, std::initializer_list<const char*> children) {
    TgxTreeListNode* g = tree->Add();
    g->SetStrings(0, name);
    for (const char* c : children) g->AddChild()->SetStrings(0, c);
    return g;
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

std::string Rows(TgxTreeList& t) {
  std::string out;
  // Walks GetNextNode from the first top-level node and joins every column-0 text with single
  // spaces.
  for (TgxTreeListNode* n = t.Items(0); n; n = n->GetNextNode()) out += (out.empty() ? "" : " ") + n->Strings(0);
  return out;
}

}  // namespace

TEST_F(SelectorLikeTest, OneColumnTreeShowsSortsAndStoresItsNodes) {
  tree->BeginUpdate();
  AddGroup("Elements", {"p", "Body", "div", "a"});
  AddGroup("Classes", {".warning", ".Note"});
  AddGroup("IDs", {"#main"});
  tree->EndUpdate();
  for (int i = 0; i < tree->Count(); ++i) tree->Items(i)->Expand(false);
  int asked = 0;
  tree->OnGetImageIndex = [&](TObject* sender, TgxTreeListNode* n, int& index) {
    EXPECT_EQ(sender, tree);
    ++asked;
    // Only level-0 nodes get index 7, so the child keeps 0; asked equal to 2 shows one handler
    // call per ImageIndex read.
    if (n->Level() == 0) index = 7;
  };
  EXPECT_EQ(tree->Items(0)->ImageIndex(), 7);
  EXPECT_EQ(tree->Items(0)->Items(0)->ImageIndex(), 0);
  EXPECT_EQ(asked, 2);
  // Cleared before Show so that painting does not call a handler that captures locals.
  tree->OnGetImageIndex = nullptr;
  // Sorted without regard to case.
  tree->SortColumn(0);
  // Groups and each group's children are ordered separately, and "a Body div p" shows that case is
  // ignored.
  EXPECT_EQ(Rows(*tree), "Classes .Note .warning Elements a Body div p IDs #main");
  form->Show();
  tree->SetFocus();
  tree->SetFocusedAbsoluteIndex(0);
  gui::PumpUntilIdle();
  // Starting from absolute index 0, "Classes", two presses move focus to ".Note" and then
  // ".warning".
  gui::PressKey(*tree, VK_DOWN);
  gui::PressKey(*tree, VK_DOWN);
  EXPECT_EQ(tree->FocusedNode()->Strings(0), ".warning");
  gui::CaptureToFile(*form, "treelist-selector");
  TRect r = tree->GetNodeRowRect(tree->FocusedNode());
  EXPECT_NE(r.Left, -1);
  EXPECT_EQ(tree->Sizes.HeaderPanelHeight, 0);
  tree->GetRowsRect(r);
  EXPECT_EQ(r.Top, 0);  // no header: the rows start at the top
  // The nodes as the "Data" stream, read back into another tree.
  std::string data = tree->Data();
  TgxTreeList copy(nullptr);
  copy.SetData(data);
  copy.Items(0)->Expand(true);
  EXPECT_EQ(copy.Data(), data);
  EXPECT_EQ(copy.Items(0)->Items(1)->Strings(0), ".warning");
  // Cutting three bytes off the stream makes SetData throw, and the next check shows the tree is
  // left with no nodes.
  EXPECT_THROW(copy.SetData(data.substr(0, data.size() - 3)), EReadError);
  EXPECT_EQ(copy.Count(), 0);
}
