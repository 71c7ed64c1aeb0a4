// The bars' fonts on real windows: a toolbar on screen takes a new font of the manager's at once
// (also a new system menu font announced by WM_SETTINGCHANGE), a bar with a font of its own keeps
// it, and giving up its own font brings the manager's back.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"

namespace {

// Builds a form with a bar manager and two three-button bars, one docked at the top and one
// floating, shows them, and checks how font changes reach their windows. SetUp adds the bars and
// sets the float position before the form and the bars are shown, then pumps messages so each bar
// has a window before a test reads it. Window casts a bar's control to TgxBarControl, and
// WindowHeight and WindowWidth read that window's on-screen size. The tests compare these sizes
// before and after a font change, pumping messages between the change and the check.
class BarFontTest : public testing::Test {
protected:
  void SetUp() override {
    // The manager and the buttons are created with the form as their owner; the fixture deletes
    // none of them itself, and resetting form in TearDown is its only cleanup.
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 360);
    form->SetCaption("Bar fonts");
    manager = new TgxBarManager(form.get());
    docked = AddBar("Docked", dsTop);
    floating = AddBar("Floating", dsNone);
    floating->FloatLeft = form->Left() + 100;
    floating->FloatTop = form->Top() + 150;
    form->Show();
    SetForegroundWindow(form->Handle());
    docked->SetVisible(true);
    floating->SetVisible(true);
    // The bar windows must exist and be laid out before any test measures them, so every pending
    // message is handled first.
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    // The form is destroyed first, then the longer pump drains the messages its destruction posts
    // before the next test builds a new form.
    gui::PumpUntilIdle(300);
  }
  TgxBar* AddBar(const char* caption, TgxBarDockingStyle style) {
    TgxBar* bar = manager->Bars().Add();
    bar->SetCaption(caption);
    bar->SetDockingStyle(style);
    for (const char* n : {"&Open", "&Save", "&Print"}) {
      auto* b = new TgxBarButton(form.get());
      b->SetCaption(n);
      bar->ItemLinks().AddItem(b);
    }
    return bar;
  }
  // dynamic_cast yields null when the bar has no control or it is not a TgxBarControl; the size
  // helpers call Handle() on the result, so they need a bar that is shown.
  static TgxBarControl* Window(TgxBar* bar) { return dynamic_cast<TgxBarControl*>(bar->Control()); }
  // GetWindowRect gives the whole window in screen coordinates, so this height includes any frame
  // the window has, not just its client area.
  static int WindowHeight(TgxBar* bar) {
    RECT r;
    GetWindowRect(Window(bar)->Handle(), &r);
    return r.bottom - r.top;
  }
  static int WindowWidth(TgxBar* bar) {
    RECT r;
    GetWindowRect(Window(bar)->Handle(), &r);
    return r.right - r.left;
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar* docked = nullptr;
  TgxBar* floating = nullptr;
};

TEST_F(BarFontTest, AManagerFontChangeReachesTheToolbarsOnScreen) {
  manager->SetScaled(false);
  int itemHeight = Window(docked)->ItemHeight();
  int dockedHeight = WindowHeight(docked), floatingHeight = WindowHeight(floating), floatingWidth = WindowWidth(floating);
  // Both bars inherit this font because neither has a font of its own; the pump afterwards lets
  // them relayout before anything is read.
  manager->Font().SetHeight(-24);
  gui::PumpUntilIdle(300);
  for (TgxBar* bar : {docked, floating}) {
    // The caption names the bar in any failure, since the same checks run for both bars.
    SCOPED_TRACE(bar->Caption());
    EXPECT_EQ(manager->BarFont(bar).Height(), -24);
    EXPECT_EQ(Window(bar)->Font().Height(), -24);
    EXPECT_FALSE(bar->UseOwnFont);
  }
  // Each growth must exceed 6 pixels, so a window that was only repainted, and not laid out again,
  // fails.
  EXPECT_GT(Window(docked)->ItemHeight(), itemHeight + 6);
  EXPECT_GT(WindowHeight(docked), dockedHeight + 6);
  // The top edge dock must grow with the bar it holds, so both heights stay equal.
  EXPECT_EQ(manager->EdgeDock(dsTop)->Height(), WindowHeight(docked));
  EXPECT_GT(WindowHeight(floating), floatingHeight + 6);
  // The floating bar keeps the width it was given; its entries fit inside it.
  EXPECT_EQ(WindowWidth(floating), floatingWidth);
  // Every entry's ItemRect must fit within the floating window's client area, so the entries were
  // laid out again inside the unchanged width.
  for (int i = 0; i < floating->ItemLinks().Count(); ++i) {
    const TRect& r = floating->ItemLinks().Items(i)->ItemRect;
    EXPECT_LE(r.Right, Window(floating)->ClientWidth());
    EXPECT_LE(r.Bottom, Window(floating)->ClientHeight());
  }
  gui::CaptureToFile(*form, "bars-font-large");
}

TEST_F(BarFontTest, ABarWithAFontOfItsOwnKeepsItUntilItGivesItUp) {
  manager->SetScaled(false);
  // Changing the font through BarFont(docked), rather than through the manager's Font(), is what
  // marks the docked bar as having a font of its own.
  manager->BarFont(docked).SetHeight(-20);
  gui::PumpUntilIdle(300);
  EXPECT_TRUE(docked->UseOwnFont) << "changing the bar's font makes it the bar's own";
  EXPECT_EQ(Window(docked)->Font().Height(), -20);
  // This height is used twice: to show that the later manager change leaves the bar's size alone,
  // and that the smaller -11 font shrinks the bar once it gives up -20.
  int ownHeight = WindowHeight(docked);

  // The manager's font goes to the other bar only.
  manager->Font().SetHeight(-11);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(Window(docked)->Font().Height(), -20);
  EXPECT_EQ(WindowHeight(docked), ownHeight);
  EXPECT_EQ(Window(floating)->Font().Height(), -11);

  // Given up, the bar takes the manager's font back at once.
  manager->SetBarUseOwnFont(docked, false);
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(docked->UseOwnFont);
  EXPECT_EQ(Window(docked)->Font().Height(), -11);
  EXPECT_LT(WindowHeight(docked), ownHeight);

  // A bar shown again takes the font it has now.
  manager->BarFont(floating).SetName("Courier New");
  // The bar is hidden and shown again so its window is built with the font name set just before.
  floating->SetVisible(false);
  floating->SetVisible(true);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(Window(floating)->Font().Name(), "Courier New");
}

TEST_F(BarFontTest, ANewSystemMenuFontReachesTheToolbarsOfAManagerUsingIt) {
  // The test only applies to a manager that follows the system font, so it stops at once if the
  // manager does not.
  ASSERT_TRUE(manager->UseSystemFont());
  // SystemParametersInfoA needs cbSize set before it fills the structure; saved keeps the current
  // metrics so they can be put back.
  NONCLIENTMETRICSA saved{};
  saved.cbSize = sizeof saved;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof saved, &saved, 0));
  NONCLIENTMETRICSA bigger = saved;
  // Only the menu font's height changes; every other metric is copied unchanged from saved.
  bigger.lfMenuFont.lfHeight = -22;
  ASSERT_TRUE(SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof bigger, &bigger, 0));
  int before = WindowHeight(docked);
  // WM_SETTINGCHANGE is sent straight to the form with SPI_SETNONCLIENTMETRICS as wParam, so the
  // bars learn of the new menu font without a system-wide broadcast.
  SendMessageA(form->Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  gui::PumpUntilIdle(300);
  // The results are kept in locals and the system metrics are restored before any EXPECT runs, so
  // a failed expectation never leaves the larger menu font set.
  int fontHeight = Window(docked)->Font().Height();
  int after = WindowHeight(docked);
  SystemParametersInfoA(SPI_SETNONCLIENTMETRICS, sizeof saved, &saved, 0);
  // The same message after restoring lets the manager return to the old font, which the last two
  // checks confirm.
  SendMessageA(form->Handle(), WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(fontHeight, -22);
  EXPECT_GT(after, before + 4);
  EXPECT_TRUE(manager->UseSystemFont());
  EXPECT_EQ(WindowHeight(docked), before) << "back to the old system font";
}

}  // namespace
