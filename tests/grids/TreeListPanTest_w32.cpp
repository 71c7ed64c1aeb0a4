// Panning a tree list with the middle button: the modal loop holds the mouse until Escape, and a tree
// freed while it pans ends the loop without being touched again.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Forms.h"
#include "classlib/WeakRef.h"
#include "grids/TreeListControl.h"
#include "grids/TreeListWindow.h"

namespace {

class TreePanTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 420, 260);
    tree = new TgxTreeList(form.get());
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 380, 200);
    tree->BeginUpdate();
    AddThreeColumnsInTwoBands(*tree);
    for (int i = 0; i < 40; ++i) AddNode(*tree, nullptr, {"row", "value", ""});
    tree->EndUpdate();
    form->Show();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    if (GetCapture()) ReleaseCapture();
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
};

TEST_F(TreePanTest, PanningHoldsTheMouseUntilEscape) {
  const HWND window = tree->Handle();
  HWND held = nullptr, after = window;
  gui::RunSteps({
      [&] { PostMessageA(window, gx_treelist_window::CM_TREELISTPAN, 0, 0); },
      [&] { held = GetCapture(); },
      [&] { PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0); },
      [&] { after = GetCapture(); },
  });
  EXPECT_EQ(held, window) << "panning";
  EXPECT_EQ(after, nullptr) << "Escape ended panning and gave the mouse back";
}

TEST_F(TreePanTest, ATreeFreedWhilePanningEndsTheLoop) {
  const HWND window = tree->Handle();
  TWeakRef<TgxTreeList> ref(tree);
  HWND held = nullptr;
  gui::RunSteps({
      [&] { PostMessageA(window, gx_treelist_window::CM_TREELISTPAN, 0, 0); },
      [&] { held = GetCapture(); },
      [&] { delete tree; },
      // Messages the loop would have handled: with the tree gone they are nobody's.
      [&] { PostMessageA(form->Handle(), WM_KEYDOWN, 'A', 0); },
  });
  EXPECT_EQ(held, window);
  EXPECT_FALSE(ref) << "freed inside the loop";
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetCapture(), nullptr);
  // The form still works after the loop unwound over the freed tree.
  form->SetCaption("after");
  gui::PumpUntilIdle(300);
  EXPECT_EQ(form->Caption(), "after");
}

}  // namespace
