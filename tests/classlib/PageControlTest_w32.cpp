// The page control and its sheets, the group box, and accelerators of buttons and check boxes, on
// real windows under Xvfb.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>

#include "GuiHarness.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

namespace {

// Every control is created with the form as owner and is freed with the form's unique_ptr. The raw
// pointers only refer to them. Sheets get indexes in the order SetPageControl is called, so 0 is
// "One". The button sits on the form, outside the page control.
class PageControlTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 420, 320);
    pages = new TPageControl(form.get());
    pages->SetParent(form.get());
    pages->SetBounds(8, 8, 380, 240);
    for (const char* caption : {"One", "Two", "Three"}) {
      auto* sheet = new TTabSheet(form.get());
      sheet->SetCaption(caption);
      sheet->SetPageControl(pages);
      auto* edit = new TEdit(form.get());
      edit->SetParent(sheet);
      edit->SetBounds(10, 10, 100, 21);
      edit->SetTabStop(true);
      edits.push_back(edit);
    }
    button = new TButton(form.get());
    button->SetParent(form.get());
    button->SetBounds(300, 260, 75, 25);
    button->SetCaption("&Go");
  }
  void Show() {
    // Pumping until idle lets the windows be created, laid out and painted before a test looks at
    // handles or focus.
    form->Show();
    gui::PumpUntilIdle();
  }
  // The centre of a tab, in the page control's client coordinates.
  TPoint TabCentre(int index) {
    // TCM_GETITEMRECT fills r with the rectangle of the tab at index. For example, r = {10, 2, 50,
    // 22} gives the centre (30, 12).
    RECT r{};
    SendMessageA(pages->Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  std::unique_ptr<TForm> form;
  TPageControl* pages = nullptr;
  std::vector<TEdit*> edits;
  TButton* button = nullptr;
};

}  // namespace

TEST_F(PageControlTest, OnlyTheActiveSheetShowsAndFillsTheDisplayArea) {
  Show();
  ASSERT_EQ(pages->PageCount(), 3);
  EXPECT_EQ(pages->ActivePageIndex(), 0) << "the first page becomes active";
  EXPECT_EQ(TabCtrl_GetItemCount(pages->Handle()), 3);
  // For each active index, exactly that sheet shows, the tab control's selection matches, and the
  // sheet fills DisplayRect below the tabs.
  for (int active = 0; active < 3; ++active) {
    pages->SetActivePageIndex(active);
    gui::PumpUntilIdle();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pages->Pages(i)->Showing(), i == active) << active << " " << i;
    EXPECT_EQ(TabCtrl_GetCurSel(pages->Handle()), active);
    const TRect r = pages->DisplayRect();
    EXPECT_EQ(pages->ActivePage()->BoundsRect(), r);
    EXPECT_GT(r.Top, 10) << "below the tabs";
  }
  pages->SetBounds(8, 8, 300, 200);
  gui::PumpUntilIdle();
  EXPECT_EQ(pages->ActivePage()->BoundsRect(), pages->DisplayRect()) << "the sheets follow a resize";
}

// OnChanging is asked before a click changes the page. A refusal leaves both the index and the
// OnChange count unchanged.
TEST_F(PageControlTest, AClickOnATabChangesThePageUnlessRefused) {
  Show();
  int changes = 0;
  bool allow = true;
  pages->OnChange = [&](TObject*) { ++changes; };
  pages->OnChanging = [&](TObject*, bool& ok) { ok = allow; };
  gui::Click(*pages, TabCentre(2));
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_EQ(changes, 1);
  allow = false;
  gui::Click(*pages, TabCentre(0));
  EXPECT_EQ(pages->ActivePageIndex(), 2) << "OnChanging refused";
  EXPECT_EQ(changes, 1);
  allow = true;
  // Moving forward from page 2 wraps to 0 and moving back from 0 wraps to 2. Those are two more
  // changes, so the count reaches 3.
  pages->SelectNextPage(true);
  EXPECT_EQ(pages->ActivePageIndex(), 0) << "going round";
  pages->SelectNextPage(false);
  EXPECT_EQ(pages->ActivePageIndex(), 2);
  EXPECT_EQ(changes, 3);
}

TEST_F(PageControlTest, TabSkipsTheControlsOfHiddenSheets) {
  // The page is chosen before Show, so the form first appears with sheet 1 active.
  pages->SetActivePageIndex(1);
  Show();
  edits[1]->SetFocus();
  gui::PressKey(*edits[1], VK_TAB);
  EXPECT_TRUE(button->Focused()) << "from the active sheet's edit straight to the button";
  gui::PressKey(*button, VK_TAB);
  // From the button, Tab goes to the page control, and from there back into the active sheet's
  // edit.
  gui::PressKey(*pages, VK_TAB);
  EXPECT_TRUE(edits[1]->Focused());
}

TEST_F(PageControlTest, FreeingASheetOrTheControlLeavesNoDanglingPage) {
  Show();
  // Deleting a sheet removes its tab, and the following sheet ("Two") becomes active.
  delete pages->Pages(0);
  ASSERT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage()->Caption(), "Two") << "the next page takes over";
  EXPECT_EQ(TabCtrl_GetItemCount(pages->Handle()), 2);
  TTabSheet* last = pages->Pages(1);
  last->SetCaption("Last");
  char text[32] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  // cchTextMax is 32, the size of text, so the tab's caption is cut to 31 characters.
  item.cchTextMax = sizeof text;
  SendMessageA(pages->Handle(), TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
  EXPECT_STREQ(text, "Last") << "a new caption reaches its tab";
  delete pages;  // frees the sheets it parents
  gui::PumpUntilIdle();
  // The one control left is the button. The pages and their sheets and edits are gone.
  EXPECT_EQ(form->ControlCount(), 1);
}

TEST_F(PageControlTest, AltWithAnAcceleratorPressesButtonsAndTogglesCheckBoxes) {
  auto* check = new TCheckBox(form.get());
  check->SetParent(pages->Pages(0));
  check->SetBounds(10, 40, 150, 17);
  check->SetCaption("Show &hidden");
  auto* group = new TGroupBox(form.get());
  group->SetParent(pages->Pages(0));
  group->SetBounds(10, 70, 200, 80);
  group->SetCaption("&Options");
  auto* inGroup = new TCheckBox(form.get());
  inGroup->SetParent(group);
  inGroup->SetBounds(10, 24, 150, 17);
  inGroup->SetCaption("Inside");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  Show();
  edits[0]->SetFocus();
  // Alt+H both checks and focuses the check box. Alt+O later only focuses the group's first
  // control without checking it.
  gui::PressKey(*edits[0], 'H', ssAlt);
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->Focused());
  gui::PressKey(*check, 'G', ssAlt);
  EXPECT_EQ(clicks, 1);
  gui::PressKey(*button, 'O', ssAlt);
  EXPECT_TRUE(inGroup->Focused()) << "the group's accelerator focuses its first control";
  EXPECT_FALSE(inGroup->Checked());
  gui::PressKey(*inGroup, 'G');
  EXPECT_EQ(clicks, 1) << "without Alt it is a plain key";
  gui::CaptureToFile(*form, "page-control");
  pages->SetActivePageIndex(1);
  gui::PumpUntilIdle();
  // The check box is still checked from before. A second toggle would have cleared it.
  gui::PressKey(*edits[1], 'H', ssAlt);
  EXPECT_TRUE(check->Checked()) << "a control on a hidden page ignores its accelerator";
}
