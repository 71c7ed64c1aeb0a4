// The main window's menu bar and toolbar as the user meets them: their values, the commands sorted into
// categories, and the toolbar laid out the same whether the user or a host starts the program, also
// when the window is too narrow for all of it.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "app/widgets/EnhComboBox.h"
#include "app/widgets/HtmlTextLabel.h"
#include "app/widgets/StatusBar.h"
#include "app/window/MainForm.h"
#include "app/window/PropertyHelp.h"
#include "app/inspector/StyleInspector.h"
#include "bars/BarControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "core/Settings.h"

namespace {

const std::string kMainBarsTestBase = "Software\\Kellamy\\MarvaneTest\\MainBars";

// One shown toolbar entry: its caption and where it stands in the toolbar window.
struct TShownEntry {
  std::string Caption;
  TRect Rect;
};

std::vector<TShownEntry> ShownToolbarEntries(TfMVLiteMain& form) {
  std::vector<TShownEntry> shown;
  for (TgxBarItemLink* l : form.barToolbar->ItemLinks().ShownLinks())
    if (l->Item()) shown.push_back({l->Item()->Caption(), l->ItemRect});
  return shown;
}

std::vector<std::string> CaptionsOf(const std::vector<TShownEntry>& entries) {
  std::vector<std::string> captions;
  for (const auto& e : entries) captions.push_back(e.Caption);
  return captions;
}

}  // namespace

class MainBars : public MainWindowFixture {
protected:
  MainBars() : MainWindowFixture(kMainBarsTestBase, false) {}
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetSetting(sidShowPreview, false);
  }
  // The window as a host's start makes it: started for automation, then asked to edit a sheet.
  void CreateForHost() {
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{"-Embedding"});
    ASSERT_TRUE(form->IsInitialized());
    ASSERT_TRUE(form->IsHostSession());
  }
};

TEST_F(MainBars, TheBarsKeepTheDesignedLayoutAndTheCommandsTheirCategories) {
  Create();
  Show();
  TgxBarManager& manager = *form->gxBarManager;
  EXPECT_FALSE(manager.CanCustomize);
  EXPECT_FALSE(manager.AllowReset);
  EXPECT_FALSE(manager.CanReset());
  for (TgxBar* bar : {form->barMainMenu, form->barToolbar}) {
    SCOPED_TRACE(bar->Caption());
    EXPECT_FALSE(bar->UseRecentItems());
    EXPECT_FALSE(bar->ItemLinks().UseRecentItems);
    EXPECT_FALSE(bar->AllowReset);
    EXPECT_FALSE(bar->AllowCustomizing);
    EXPECT_FALSE(bar->AllowQuickCustomizing());
    EXPECT_EQ(bar->DockingStyle(), dsTop);
  }
  EXPECT_TRUE(form->barMainMenu->MultiLine());
  EXPECT_EQ(form->barMainMenu->Row(), 0);
  EXPECT_TRUE(form->barToolbar->OneOnRow);
  EXPECT_TRUE(form->barToolbar->WholeRow());
  EXPECT_EQ(form->barToolbar->Row(), 1);

  // Seven categories, and every command of the menus, the toolbar and the popup menu stands in one.
  ASSERT_EQ(manager.Categories().Count(), 7);
  int placed = 0;
  for (int i = 0; i < manager.ItemCount(); ++i) {
    TgxBarItem* item = manager.Items(i);
    SCOPED_TRACE(item->Caption());
    EXPECT_GE(item->Category(), 0);
    EXPECT_LT(item->Category(), manager.Categories().Count());
    ++placed;
  }
  EXPECT_GT(placed, 25);
  // A command and its menu share a category; the file commands are not the help commands.
  auto categoryOf = [&](const std::string& caption) {
    for (int i = 0; i < manager.ItemCount(); ++i)
      if (manager.Items(i)->Caption() == caption) return manager.Items(i)->Category();
    return -2;
  };
  EXPECT_EQ(categoryOf("&New"), categoryOf("&File"));
  EXPECT_EQ(categoryOf("&Save"), categoryOf("&New"));
  EXPECT_NE(categoryOf("&New"), categoryOf("&About"));
  EXPECT_EQ(categoryOf("&About"), categoryOf("&Help"));
}

// The toolbar in file mode, whoever started the program: the same entries at the same places.
TEST_F(MainBars, TheToolbarIsLaidOutTheSameWhoeverStartsTheProgram) {
  Create();
  Show();
  form->SetBounds(40, 30, 860, 620);
  gui::PumpUntilIdle();
  auto* userBar = dynamic_cast<TgxBarControl*>(form->barToolbar->Control());
  ASSERT_NE(userBar, nullptr);
  gui::CaptureToFile(*form, "main_bars_user_start");
  const std::vector<TShownEntry> byUser = ShownToolbarEntries(*form);
  const int userWidth = userBar->Width(), userHeight = userBar->Height();
  form.reset();
  gui::PumpUntilIdle(200);

  CreateForHost();
  ASSERT_TRUE(form->EditBlockText("p { color: red }"));
  form->Show();
  form->SetBounds(40, 30, 860, 620);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "main_bars_host_start_block");
  // The host's sheet is left for a file of the user's: the window's file mode, as a user's start has it.
  form->SetEditMode(0);
  gui::PumpUntilIdle();
  auto* hostBar = dynamic_cast<TgxBarControl*>(form->barToolbar->Control());
  ASSERT_NE(hostBar, nullptr);
  gui::CaptureToFile(*form, "main_bars_host_start_file_mode");
  const std::vector<TShownEntry> byHost = ShownToolbarEntries(*form);
  EXPECT_EQ(CaptionsOf(byHost), CaptionsOf(byUser));
  ASSERT_EQ(byHost.size(), byUser.size());
  for (size_t i = 0; i < byHost.size(); ++i) {
    SCOPED_TRACE(byHost[i].Caption);
    EXPECT_EQ(byHost[i].Rect.Left, byUser[i].Rect.Left);
    EXPECT_EQ(byHost[i].Rect.Right, byUser[i].Rect.Right);
  }
  EXPECT_EQ(hostBar->Width(), userWidth);
  EXPECT_EQ(hostBar->Height(), userHeight);
}

// The inspector page's parts and the status bar as the window's design gives them.
TEST_F(MainBars, TheInspectorPageAndTheStatusBarHaveTheirDesignedValues) {
  SetSetting(sidShowPropertyHelp, true);
  Create();
  // The inspector's divider: 121 as designed, kept in its share of the inspector's width as the
  // page is laid out (the grid's own default, 75, would stand near 86 here).
  EXPECT_GE(form->kqStyleInspector->DividerPos(), 121);
  EXPECT_LT(form->kqStyleInspector->DividerPos(), form->kqStyleInspector->ClientWidth() * 2 / 3);
  Show();
  // The help pane: one line of its small font high, flat, at the bottom of the inspector page.
  TkqPropertyHelp& help = *form->kqPropertyHelp;
  EXPECT_TRUE(help.AutoHeight);
  EXPECT_FALSE(help.BottomBevel);
  EXPECT_TRUE(help.ShowHelpButton);
  EXPECT_EQ(help.BevelOuter(), TBevelCut::bvNone);
  EXPECT_EQ(help.Align(), TAlign::alBottom);
  ASSERT_TRUE(help.Visible());
  TBitmap probe;
  probe.SetSize(1, 1);
  probe.Canvas().Font().Assign(help.Font());
  probe.Canvas().Font().SetSize(8);
  EXPECT_EQ(help.Height(), probe.Canvas().TextHeight("Wy") + 1);

  EXPECT_EQ(form->kqStyleInspector->GridColor(), clBtnFace);

  // The definition combo: rows 16 high, a list at least 187 wide when the combo is narrower.
  TkqStyleDefCombo& combo = *form->kqStyleDefCombo;
  EXPECT_EQ(combo.Style(), TComboBoxStyle::csOwnerDrawFixed);
  EXPECT_EQ(SendMessageA(combo.Handle(), CB_GETITEMHEIGHT, 0, 0), 16);
  EXPECT_FALSE(combo.Ctl3D());
  combo.SetWidth(120);
  EXPECT_EQ(combo.DropDownWidth(), 187);

  // The status bar: its text panel without a bevel, the HTML label standing on the bar.
  TsbStatusPanel& panel = *form->staMain->Panels().Items(0);
  EXPECT_EQ(panel.Bevel(), TStatusPanelBevel::pbNone);
  EXPECT_FALSE(panel.AutoFit());
  EXPECT_EQ(panel.Width(), 700);
  ASSERT_NE(form->htmlStatus, nullptr);
  EXPECT_EQ(form->htmlStatus->Parent(), form->staMain);
  EXPECT_LE(form->htmlStatus->Top() + form->htmlStatus->Height(), form->staMain->Height());
  gui::CaptureToFile(*form, "main_inspector_page_and_status_bar");
}

// Made too narrow for the whole toolbar, the window shows the toolbar's first entries in their
// designed order (no entries brought forward for being used often), and the rest behind its mark.
TEST_F(MainBars, ANarrowWindowCutsTheToolbarWithoutReorderingIt) {
  Create();
  Show();
  const std::vector<std::string> whole = CaptionsOf(ShownToolbarEntries(*form));
  ASSERT_GE(whole.size(), 8u);
  // Used often: the last entries would move to the front in a recent-items layout.
  for (TgxBarItemLink* l : form->barToolbar->ItemLinks().ShownLinks())
    for (int i = 0; i < 5 && l->Item() && l->Item()->Caption() == "&Order"; ++i) l->MarkUsed(true);
  form->SetBounds(40, 30, 190, 400);
  gui::PumpUntilIdle();
  auto* bar = dynamic_cast<TgxBarControl*>(form->barToolbar->Control());
  ASSERT_NE(bar, nullptr);
  std::vector<std::string> visible;
  for (TgxBarItemLink* l : form->barToolbar->ItemLinks().ShownLinks())
    if (l->Item() && !l->ItemRect.IsEmpty() && l->ItemRect.Right <= bar->ClientWidth()) visible.push_back(l->Item()->Caption());
  ASSERT_FALSE(visible.empty());
  ASSERT_LT(visible.size(), whole.size()) << "the toolbar is cut";
  EXPECT_EQ(visible, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(visible.size())));
  EXPECT_FALSE(bar->HiddenLinks().empty());
  gui::CaptureToFile(*form, "main_bars_truncated");
}
