// The quick-customizing window of a toolbar on a real form under Xvfb: opened from the mark of a
// toolbar too narrow for its buttons, its hidden entries, the "Add or Remove Buttons" menu with its
// check boxes, the reset entry, the 200 ms check that closes it, Escape, a second press on the mark,
// and items freed while it is open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarQuickControl.h"
#include "bars/Bars.h"
#include "classlib/MsgBox.h"

namespace {

TPoint QuickCentre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class BarQuick : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(50, 50, 480, 320, "Quick");
    manager = new TgxBarManager(form.get());
    menuBar = AddMainMenuBar(*manager);
    menuBar->SetRow(0);
    auto* file = new TgxBarSubItem(form.get());
    file->SetCaption("&File");
    file->ItemLinks().AddItem(Button("&Open"));
    menuBar->ItemLinks().AddItem(file);
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Toolbar");
    toolbar->SetDockingStyle(dsTop);
    toolbar->SetRow(1);
    toolbar->OneOnRow = true;
    for (int i = 0; i < 12; ++i) toolbar->ItemLinks().AddItem(Button("B" + std::to_string(i)));
    form->SetWidth(172);
    form->Show();
    menuBar->SetVisible(true);
    toolbar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
    temporaries = TemporaryItemCount();
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->OnClick = [this, caption](TObject*) { log.push_back(caption); };
    return b;
  }
  TgxBarControl* Tools() { return toolbar->Control() ? toolbar->Control()->AsToolbar() : nullptr; }
  // A press on the mark, as the toolbar gets it.
  TgxBarQuickControl* OpenQuick() {
    TgxBarControl* tools = Tools();
    if (!tools) return nullptr;
    TRect mark = tools->MarkRect();
    SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mark.Left + 4, mark.Top + 4));
    SendMessageA(tools->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(mark.Left + 4, mark.Top + 4));
    gui::PumpUntilIdle(200);
    return tools->QuickControl();
  }
  static std::vector<std::string> Captions(TgxBarItemLinks& links) {
    std::vector<std::string> out;
    for (TgxBarItemLink* l : links.ShownLinks()) out.push_back(l->Caption());
    return out;
  }
  // Opens the "Add or Remove Buttons" menu with a click on its entry; returns its window.
  TgxBarSubMenuControl* OpenAddRemove(TgxBarQuickControl& quick) {
    TgxBarItemLink* entry = quick.TemporaryBar()->ItemLinks().ShownLinks().back();
    gui::Click(quick, QuickCentre(entry->ItemRect));
    gui::PumpUntilIdle(200);
    return SubMenuOf(quick.AddRemoveItem()->ItemLinks().BarControl());
  }
  static void ClickEntry(TgxBarSubMenuControl& menu, int index) {
    gui::Click(menu, QuickCentre(menu.ViewLinks()->ShownLinks()[static_cast<size_t>(index)]->ItemRect));
    gui::PumpUntilIdle(200);
  }
  static bool Ticked(TgxBarSubMenuControl& menu, int index) {
    TgxBarItemControl* c = menu.ViewLinks()->ShownLinks()[static_cast<size_t>(index)]->Control();
    return c && c->CheckAreaTicked();
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *toolbar = nullptr;
  std::vector<std::string> log;
  int temporaries = 0;
};

TEST_F(BarQuick, TheMarkOpensAWindowOfTheHiddenEntriesBelowIt) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  std::vector<std::string> hidden;
  for (TgxBarItemLink* l : tools->HiddenLinks()) hidden.push_back(l->Caption());
  ASSERT_FALSE(hidden.empty());
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(TgxBarQuickControl::Current(), quick);
  EXPECT_EQ(quick->Toolbar(), tools);
  EXPECT_EQ(tools->MarkState(), 2);
  EXPECT_EQ(ActiveBarControl(), quick);
  // Its bar is hidden and temporary: not one of the manager's bars.
  TgxBar* bar = quick->TemporaryBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Hidden());
  EXPECT_EQ(manager->Bars().IndexOf(bar), -1);
  EXPECT_EQ(manager->Bars().Count(), 2);
  // The hidden entries, then "Add or Remove Buttons" on a line of its own, beginning a group.
  std::vector<std::string> expected = hidden;
  expected.push_back("&Add or Remove Buttons");
  EXPECT_EQ(Captions(bar->ItemLinks()), expected);
  TgxBarItemLink* addRemove = bar->ItemLinks().ShownLinks().back();
  EXPECT_TRUE(addRemove->BeginGroup());
  EXPECT_TRUE(addRemove->Item()->Enabled());
  for (TgxBarItemLink* l : bar->ItemLinks().ShownLinks()) {
    EXPECT_FALSE(l->ItemRect.IsEmpty()) << l->Caption();
    if (l != addRemove) { EXPECT_LE(l->ItemRect.Bottom, addRemove->ItemRect.Top) << l->Caption(); }
  }

  // Below the mark, on screen.
  RECT w;
  GetWindowRect(quick->Handle(), &w);
  TRect mark = tools->MarkRect();
  TPoint markBottomLeft = tools->ClientToScreen({mark.Left, mark.Bottom});
  EXPECT_EQ(w.top, markBottomLeft.Y);
  TRect work = GetWorkArea({w.left, w.top});
  EXPECT_GE(w.left, work.Left);
  EXPECT_LE(w.right, work.Right);
  EXPECT_TRUE(IsWindowVisible(quick->Handle()));
  gui::CaptureWindowToFile(quick->Handle(), "bars-quick-window");

  // All border outside its client area: neither moved nor sized.
  auto hitTest = [&](int x, int y) { return SendMessageA(quick->Handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
  EXPECT_EQ(hitTest(w.left, w.top), HTBORDER);
  EXPECT_EQ(hitTest(w.right - 1, (w.top + w.bottom) / 2), HTBORDER);
  TPoint inside = quick->ClientToScreen(QuickCentre(addRemove->ItemRect));
  EXPECT_EQ(hitTest(inside.X, inside.Y), HTCLIENT);
  // The right button does nothing there (no toolbars popup).
  SendMessageA(quick->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(3, 3));
  SendMessageA(quick->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(3, 3));
  gui::PumpUntilIdle(100);
  EXPECT_EQ(ActiveBarControl(), quick);

  // A hidden entry is a command: it runs and the window closes.
  gui::Click(*quick, QuickCentre(bar->ItemLinks().ShownLinks().front()->ItemRect));
  gui::PumpUntilIdle(300);
  EXPECT_EQ(log, (std::vector<std::string>{hidden.front()}));
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(tools->QuickControl(), nullptr);
  EXPECT_EQ(tools->MarkState(), 0);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// Below the mark of a horizontal toolbar, beside the mark of a vertical one; kept inside the work
// area when the mark lies at its edge.
TEST_F(BarQuick, TheWindowOpensNextToTheMarkInsideTheWorkArea) {
  const TRect work = GetWorkArea({form->Left(), form->Top()});
  struct Case {
    const char* What;
    TgxBarDockingStyle Side;
    int FormLeft;
  } cases[] = {{"top dock", dsTop, 50}, {"left dock", dsLeft, 50}, {"top dock at the screen's right edge", dsTop, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    form->SetLeft(c.FormLeft ? c.FormLeft : work.Right - form->Width());
    toolbar->SetDockingStyle(c.Side);
    gui::PumpUntilIdle(200);
    TgxBarControl* tools = Tools();
    ASSERT_NE(tools, nullptr);
    ASSERT_FALSE(tools->MarkRect().IsEmpty());
    TgxBarQuickControl* quick = OpenQuick();
    ASSERT_NE(quick, nullptr);
    TRect m = tools->MarkRect();
    TPoint markTopLeft = tools->ClientToScreen(m.TopLeft()), markBottomRight = tools->ClientToScreen(m.BottomRight());
    RECT w;
    GetWindowRect(quick->Handle(), &w);
    EXPECT_LE(w.right, work.Right);
    EXPECT_GE(w.left, work.Left);
    EXPECT_LE(w.bottom, work.Bottom);
    if (c.Side == dsLeft) {
      EXPECT_EQ(w.left, markBottomRight.X);
      EXPECT_EQ(w.top, markTopLeft.Y);
    } else {
      EXPECT_EQ(w.top, markBottomRight.Y);
      if (c.FormLeft) EXPECT_EQ(w.left, markTopLeft.X);
      else EXPECT_EQ(w.right, work.Right);
    }
    quick->CloseMenu();
    gui::PumpUntilIdle(200);
  }
}

TEST_F(BarQuick, AddOrRemoveButtonsFlipsAButtonAndCloses) {
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  // One entry per link of the toolbar (no reset entry: this manager has no design copy), then the
  // customize entry beginning a group.
  std::vector<std::string> expected;
  for (int i = 0; i < 12; ++i) expected.push_back("B" + std::to_string(i));
  expected.push_back("&Customize...");
  EXPECT_EQ(Captions(*menu->ViewLinks()), expected);
  EXPECT_TRUE(menu->ViewLinks()->ShownLinks().back()->BeginGroup());
  // The entries are drawn wider by the check area, which shows the link's Visible.
  TgxBarItemControl* first = menu->ViewLinks()->ShownLinks().front()->Control();
  ASSERT_NE(first, nullptr);
  EXPECT_GT(first->CheckAreaWidth(), 0);
  EXPECT_EQ(menu->ViewLinks()->ShownLinks().back()->Control()->CheckAreaWidth(), 0);
  EXPECT_TRUE(Ticked(*menu, 0));
  gui::CaptureWindowToFile(menu->Handle(), "bars-quick-add-remove");
  gui::CaptureWindowToFile(quick->Handle(), "bars-quick-window-menu-open");

  // A click flips the button and closes the menu with the window, like any command of a menu.
  TgxBarItemLink* b0 = toolbar->ItemLinks().Items(0);
  ClickEntry(*menu, 0);
  EXPECT_FALSE(b0->Visible());
  EXPECT_EQ(toolbar->ItemLinks().ShownIndexOf(b0), -1);
  EXPECT_TRUE(log.empty()) << "the button's own command does not run";
  gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(TemporaryItemCount(), temporaries);

  // Opened again, the entry shows the new state; a second click flips it back.
  quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(Ticked(*menu, 0));
  ClickEntry(*menu, 0);
  EXPECT_TRUE(b0->Visible());
  EXPECT_GE(toolbar->ItemLinks().ShownIndexOf(b0), 0);
  gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);

  // Escape closes the menu, then the window.
  quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle(100);
  EXPECT_EQ(quick->AddRemoveItem()->ItemLinks().BarControl(), nullptr);
  ASSERT_EQ(TgxBarQuickControl::Current(), quick);
  SendMessageA(quick->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// The same through the system's mouse: the press captures the mouse, and the release over the entry
// flips the button and closes the whole chain.
TEST_F(BarQuick, AClickOfTheSystemsMouseOnAnEntryClosesTheChain) {
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  TgxBarItemLink* b1 = toolbar->ItemLinks().Items(1);
  ASSERT_TRUE(b1->Visible());
  gui::SendInputClick(menu->ClientToScreen(QuickCentre(menu->ViewLinks()->ShownLinks()[1]->ItemRect)));
  gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000);
  EXPECT_FALSE(b1->Visible());
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_TRUE(log.empty());
}

// After a button was shown or hidden the window, opened again, shows what the toolbar now leaves
// out: a button that now fits on the toolbar leaves the window, one that no longer fits joins it,
// and the window takes the size of what it holds, next to the mark.
TEST_F(BarQuick, FlippingAButtonChangesWhatTheWindowShowsNextTime) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  auto hiddenOnToolbar = [&] {
    std::vector<std::string> out;
    for (TgxBarItemLink* l : Tools()->HiddenLinks()) out.push_back(l->Caption());
    out.push_back("&Add or Remove Buttons");
    return out;
  };
  const std::vector<std::string> before = hiddenOnToolbar();
  ASSERT_GE(before.size(), 3u);
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(Captions(quick->TemporaryBar()->ItemLinks()), before);
  RECT w0;
  GetWindowRect(quick->Handle(), &w0);
  gui::CaptureWindowToFile(quick->Handle(), "bars-quick-refresh-before");

  struct Step {
    const char* what;
    int entry;  // the entry of the menu flipped (the toolbar's link of that index)
  } steps[] = {{"B0 hidden: the first of the hidden buttons fits now", 0},
               {"B1 hidden too", 1},
               {"B0 shown again: the last button that fitted no longer does", 0},
               {"a button that did not fit hidden: it leaves the window", 11}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_NE(quick, nullptr);
    const std::vector<std::string> was = Captions(quick->TemporaryBar()->ItemLinks());
    TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
    ASSERT_NE(menu, nullptr);
    ClickEntry(*menu, step.entry);
    gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000);
    ASSERT_EQ(TgxBarQuickControl::Current(), nullptr);
    const std::vector<std::string> expected = hiddenOnToolbar();
    EXPECT_NE(expected, was) << "the toolbar shows other buttons";
    quick = OpenQuick();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(Captions(quick->TemporaryBar()->ItemLinks()), expected);
    // Every entry has its place, the sub item on the last line; the window holds them all.
    TgxBarItemLink* addRemove = quick->TemporaryBar()->ItemLinks().ShownLinks().back();
    EXPECT_EQ(addRemove->Item(), quick->AddRemoveItem());
    EXPECT_EQ(addRemove->BeginGroup(), expected.size() > 1);
    for (TgxBarItemLink* l : quick->TemporaryBar()->ItemLinks().ShownLinks()) {
      EXPECT_FALSE(l->ItemRect.IsEmpty()) << l->Caption();
      EXPECT_LE(l->ItemRect.Bottom, quick->ClientHeight()) << l->Caption();
      EXPECT_LE(l->ItemRect.Right, quick->ClientWidth()) << l->Caption();
    }
    EXPECT_EQ(addRemove->ItemRect.Bottom, quick->ClientHeight()) << "no room left below the last entry";
    RECT w;
    GetWindowRect(quick->Handle(), &w);
    EXPECT_EQ(w.top, w0.top) << "still below the mark";
    const TRect work = GetWorkArea({w.left, w.top});
    EXPECT_GE(w.left, work.Left);
    EXPECT_LE(w.right, work.Right);
  }
  gui::CaptureWindowToFile(quick->Handle(), "bars-quick-refresh-after");
  // A hidden entry of the window still runs its command.
  TgxBarItemLink* first = quick->TemporaryBar()->ItemLinks().ShownLinks().front();
  const std::string caption = first->Caption();
  gui::Click(*quick, QuickCentre(first->ItemRect));
  gui::PumpUntilIdle(300);
  EXPECT_EQ(log, (std::vector<std::string>{caption}));
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// In the flat look the window is drawn on the window colour, its hidden buttons too (no patches of
// the face colour).
TEST_F(BarQuick, TheFlatLookDrawsTheEntriesOnTheWindowColour) {
  manager->SetStyle(TgxBarManagerStyle::bmsFlat);
  gui::PumpUntilIdle(200);
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  gui::PumpUntilIdle(100);
  const std::string file = gui::CaptureWindowToFile(quick->Handle(), "bars-quick-window-flat");
  TBitmap shot;
  gui::CaptureToBitmap(*quick, shot);
  const TColor window = static_cast<TColor>(ColorToRGB(clWindow));
  ASSERT_NE(window, static_cast<TColor>(ColorToRGB(clBtnFace))) << "the two colours tell apart";
  const auto& shown = quick->TemporaryBar()->ItemLinks().ShownLinks();
  ASSERT_GE(shown.size(), 2u);
  for (TgxBarItemLink* l : shown) {
    const TRect& r = l->ItemRect;
    // A corner of the entry and the gap above it.
    EXPECT_EQ(gui::PixelOf(shot, r.Left + 1, r.Top + 1), window) << l->Caption() << " " << file;
    EXPECT_EQ(gui::PixelOf(shot, r.Right - 2, r.Bottom - 2), window) << l->Caption() << " " << file;
  }
  quick->CloseMenu();
  gui::PumpUntilIdle(200);
}

TEST_F(BarQuick, ResetToolbarPutsADesignedToolbarBack) {
  manager->TakeDesignCopy();
  std::vector<std::string> asked;
  TMsgBoxHandler previous = SetMsgBoxHandler([&](const std::string& text, const std::string&, unsigned) {
    asked.push_back(text);
    return mb::IdOK;
  });
  toolbar->ItemLinks().Items(1)->SetVisible(false);
  toolbar->ItemLinks().Delete(0);
  gui::PumpUntilIdle(200);
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  const auto& shown = menu->ViewLinks()->ShownLinks();
  ASSERT_EQ(shown.size(), 11u + 2u);
  EXPECT_EQ(shown[11]->Caption(), "&Reset Toolbar");
  EXPECT_TRUE(shown[11]->BeginGroup());
  EXPECT_FALSE(shown[12]->BeginGroup()) << "the customize entry follows the reset entry in its group";
  EXPECT_EQ(shown[12]->Caption(), "&Customize...");
  EXPECT_EQ(shown[12]->Item()->Tag, 1000) << "tagged as the manager's customize entry";
  EXPECT_FALSE(Ticked(*menu, 0)) << "B1 is hidden";
  ClickEntry(*menu, 11);
  SetMsgBoxHandler(previous);
  EXPECT_EQ(asked, (std::vector<std::string>{"Are you sure you want to reset the changes made to the 'Toolbar' toolbar?"}));
  ASSERT_EQ(toolbar->ItemLinks().Count(), 12);
  EXPECT_EQ(toolbar->ItemLinks().Items(0)->Caption(), "B0");
  EXPECT_TRUE(toolbar->ItemLinks().Items(1)->Visible());
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// The mark of a docked bar answers the hit test as the client area and is named as the mark; an
// entry is no part of the frame.
TEST_F(BarQuick, TheMarkIsNamedByTheHitTest) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  auto hit = [&](TPoint client) {
    TPoint s = tools->ClientToScreen(client);
    return SendMessageA(tools->Handle(), WM_NCHITTEST, 0, MAKELPARAM(s.X, s.Y));
  };
  EXPECT_EQ(hit(QuickCentre(tools->MarkRect())), HTCLIENT);
  EXPECT_EQ(tools->NonClientPart(), 1);
  EXPECT_EQ(hit(QuickCentre(toolbar->ItemLinks().Items(0)->ItemRect)), HTCLIENT);
  EXPECT_EQ(tools->NonClientPart(), 0);
  // The standard style's mark only shows that entries are hidden.
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  gui::PumpUntilIdle(200);
  tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_FALSE(tools->MarkRect().IsEmpty());
  EXPECT_EQ(hit(QuickCentre(tools->MarkRect())), HTCLIENT);
  EXPECT_EQ(tools->NonClientPart(), 0);
}

// A toolbar whose buttons all fit still offers the menu; a toolbar that does not allow quick
// customizing shows it disabled.
TEST_F(BarQuick, TheAddOrRemoveEntryFollowsAllowQuickCustomizing) {
  struct Case {
    int Buttons;
    bool Allow;
  } cases[] = {{12, false}, {2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Buttons) + (c.Allow ? " allowed" : " not allowed"));
    while (toolbar->ItemLinks().Count() > c.Buttons) toolbar->ItemLinks().Delete(toolbar->ItemLinks().Count() - 1);
    toolbar->SetAllowQuickCustomizing(c.Allow);
    gui::PumpUntilIdle(200);
    ASSERT_NE(Tools(), nullptr);
    ASSERT_FALSE(Tools()->MarkRect().IsEmpty());
    TgxBarQuickControl* quick = OpenQuick();
    ASSERT_NE(quick, nullptr);
    const auto& shown = quick->TemporaryBar()->ItemLinks().ShownLinks();
    EXPECT_EQ(shown.size(), Tools()->HiddenLinks().size() + 1);
    EXPECT_EQ(shown.back()->Caption(), "&Add or Remove Buttons");
    EXPECT_EQ(shown.back()->Item()->Enabled(), c.Allow);
    if (!c.Allow) {
      // A press on the disabled entry leaves the window as it is.
      gui::Click(*quick, QuickCentre(shown.back()->ItemRect));
      EXPECT_EQ(TgxBarQuickControl::Current(), quick);
      EXPECT_EQ(quick->AddRemoveItem()->ItemLinks().BarControl(), nullptr);
    }
    quick->CloseMenu();
    gui::PumpUntilIdle(200);
  }
}

// Every 200 ms the window checks that it (or the menu opened from it) is still the bars' active
// window; once another bar window is, it closes.
TEST_F(BarQuick, TheWindowClosesOnceItIsNoLongerTheActiveOne) {
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  // Its own menu being the active window keeps it open.
  TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ActiveBarControl(), menu);
  gui::PumpUntil([] { return false; }, 600);
  EXPECT_EQ(TgxBarQuickControl::Current(), quick);
  // The menu bar takes the keyboard without closing the open windows first.
  auto* menuWindow = menuBar->Control()->AsToolbar();
  ASSERT_NE(menuWindow, nullptr);
  menuWindow->ActivateFromKeyboard();
  EXPECT_EQ(ActiveBarControl(), menuWindow);
  TgxBarControl* tools = Tools();
  EXPECT_TRUE(gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000));
  EXPECT_EQ(tools->MarkState(), 0);
  EXPECT_EQ(tools->QuickControl(), nullptr);
  menuWindow->CloseMenu();
  gui::PumpUntilIdle(200);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// Escape through the system's keyboard (the keyboard hook hands it to the active window) closes it.
TEST_F(BarQuick, EscapeClosesTheWindow) {
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  gui::SendInputKey(VK_ESCAPE);
  EXPECT_TRUE(gui::PumpUntil([] { return TgxBarQuickControl::Current() == nullptr; }, 2000));
  EXPECT_EQ(Tools()->MarkState(), 0);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

// Items freed while the window and its menu are open: the window loses that entry, the menu's entry
// for it no longer does anything, and nothing is left behind.
TEST_F(BarQuick, AnItemFreedWhileTheWindowIsOpen) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLink* firstHidden = tools->HiddenLinks().front();
  TgxBarItem* hiddenItem = firstHidden->Item();
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  const size_t before = quick->TemporaryBar()->ItemLinks().ShownLinks().size();
  delete hiddenItem;
  gui::PumpUntilIdle(200);
  ASSERT_EQ(TgxBarQuickControl::Current(), quick);
  EXPECT_EQ(quick->TemporaryBar()->ItemLinks().ShownLinks().size(), before - 1);

  TgxBarSubMenuControl* menu = OpenAddRemove(*quick);
  ASSERT_NE(menu, nullptr);
  const size_t entries = menu->ViewLinks()->ShownLinks().size();
  delete toolbar->ItemLinks().Items(0)->Item();  // B0, first in the menu
  gui::PumpUntilIdle(200);
  ASSERT_EQ(SubMenuOf(quick->AddRemoveItem()->ItemLinks().BarControl()), menu);
  EXPECT_EQ(menu->ViewLinks()->ShownLinks().size(), entries);
  EXPECT_FALSE(Ticked(*menu, 0));
  const std::string second = toolbar->ItemLinks().Items(0)->Caption();
  ClickEntry(*menu, 0);
  for (int i = 0; i < toolbar->ItemLinks().Count(); ++i)
    EXPECT_TRUE(toolbar->ItemLinks().Items(i)->Visible()) << toolbar->ItemLinks().Items(i)->Caption();
  EXPECT_EQ(toolbar->ItemLinks().Items(0)->Caption(), second);
  // The toolbar's window goes while the window is open: the window goes with it.
  toolbar->SetVisible(false);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(TemporaryItemCount(), temporaries);
}

// On a toolbar the letters reach only the buttons that fit: one behind the mark is not clicked.
TEST_F(BarQuick, LettersOnAToolbarReachOnlyTheButtonsThatFit) {
  toolbar->ItemLinks().Items(11)->Item()->SetCaption("&Zed");
  toolbar->ItemLinks().Items(0)->Item()->SetCaption("&Yes");
  gui::PumpUntilIdle(100);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(toolbar->ItemLinks().Items(11)->ItemRect.IsEmpty()) << "behind the mark";
  ASSERT_FALSE(toolbar->ItemLinks().Items(0)->ItemRect.IsEmpty());
  tools->ActivateFromKeyboard();
  SendMessageA(tools->Handle(), WM_KEYDOWN, 'Z', 0);
  gui::PumpUntilIdle(100);
  EXPECT_TRUE(log.empty());
  EXPECT_NE(tools->SelectedControl(), toolbar->ItemLinks().Items(11)->Control());
  SendMessageA(tools->Handle(), WM_KEYDOWN, 'Y', 0);
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, std::vector<std::string>{"B0"});
  TCustomgxBarControl::CloseActiveChain();
}

// A press on the window's empty space leaves it open. Closed with the keyboard while the mouse rests
// on the mark (no button down), the next press on the mark opens it again: only the press that
// closed it is kept from reopening it.
TEST_F(BarQuick, OnlyThePressThatClosedTheWindowIsKeptFromReopeningIt) {
  // Wide enough that the window's last line leaves room beside it.
  form->SetWidth(220);
  gui::PumpUntilIdle();
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  const TPoint onMark = QuickCentre(tools->MarkRect());
  const TPoint screen = tools->ClientToScreen(onMark);
  SetCursorPos(screen.X, screen.Y);
  TgxBarQuickControl* quick = OpenQuick();
  ASSERT_NE(quick, nullptr);
  TgxBarItemLink* last = quick->TemporaryBar()->ItemLinks().ShownLinks().back();
  const TPoint empty{quick->ClientWidth() - 2, last->ItemRect.Top - 8};
  ASSERT_EQ(quick->ControlAt(empty), nullptr);
  SendMessageA(quick->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(empty.X, empty.Y));
  SendMessageA(quick->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(empty.X, empty.Y));
  gui::PumpUntilIdle(100);
  EXPECT_EQ(TgxBarQuickControl::Current(), quick);
  SetCursorPos(screen.X, screen.Y);
  SendMessageA(quick->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle(200);
  ASSERT_EQ(TgxBarQuickControl::Current(), nullptr);
  SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(onMark.X, onMark.Y));
  SendMessageA(tools->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(onMark.X, onMark.Y));
  gui::PumpUntilIdle(200);
  EXPECT_NE(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(tools->MarkState(), 2);
  if (TgxBarQuickControl* q = TgxBarQuickControl::Current()) q->CloseMenu();
  gui::PumpUntilIdle(200);
}

// Through the system's mouse: the first click on the mark opens the window, a second one closes it
// (the press that closes it does not open it again), a third opens it again.
TEST_F(BarQuick, ASecondClickOnTheMarkClosesTheWindow) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle(200);
  const TPoint at = tools->ClientToScreen(QuickCentre(tools->MarkRect()));
  auto click = [&] {
    gui::RunSteps({[&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, at); }, [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, at); }},
                  150);
  };
  click();
  EXPECT_NE(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(tools->MarkState(), 2);
  click();
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_NE(tools->MarkState(), 2);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  click();
  EXPECT_NE(TgxBarQuickControl::Current(), nullptr);
  if (TgxBarQuickControl* q = TgxBarQuickControl::Current()) q->CloseMenu();
  gui::PumpUntilIdle(200);
}

}  // namespace
