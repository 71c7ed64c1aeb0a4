// The bars' thread hooks and the system's mouse under Xvfb: a left-button release outside the bars
// ends a toolbar's menu mode and closes sub-menus of menus (a root drop-down stays), WM_ACTIVATE sent
// to a toolbar reaches its manager as its form's would, and a right click on a control whose
// popup-menu link refuses the menu goes on to the control.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"

namespace {

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// A control that counts the right-button releases and context-menu requests it gets.
class TClickPad : public TCustomControl {
public:
  explicit TClickPad(TComponent* owner) : TCustomControl(owner) {
    SetBounds(240, 120, 160, 80);
    SetColor(clWhite);
  }
  int RightUps = 0;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_RBUTTONUP) ++RightUps;
    TCustomControl::WndProc(m);
  }
};

class BarMouseHook : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(40, 40, 480, 300, "Hooks");
    manager = new TgxBarManager(form.get());
    menuBar = AddMainMenuBar(*manager);
    file = new TgxBarSubItem(form.get());
    file->SetCaption("&File");
    recent = new TgxBarSubItem(form.get());
    recent->SetCaption("&Recent");
    recent->ItemLinks().AddItem(Button("One"));
    recent->ItemLinks().AddItem(Button("Two"));
    more = new TgxBarSubItem(form.get());
    more->SetCaption("&More");
    more->ItemLinks().AddItem(Button("Three"));
    file->ItemLinks().AddItem(recent);
    file->ItemLinks().AddItem(Button("&Open"));
    file->ItemLinks().AddItem(more);
    menuBar->ItemLinks().AddItem(file);
    floating = manager->Bars().Add();
    floating->SetCaption("Floating");
    floating->SetDockingStyle(dsNone);
    floating->FloatLeft = 560;
    floating->FloatTop = 60;
    floating->ItemLinks().AddItem(Button("Tool"));
    form->Show();
    menuBar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    SetActiveWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    return b;
  }
  static TgxBarControl* Window(TgxBar* bar) { return dynamic_cast<TgxBarControl*>(bar->Control()); }
  static TCustomgxBarControl* MenuOf(TgxBarSubItem* sub) {
    auto* menu = dynamic_cast<TCustomgxBarControl*>(sub->ItemLinks().BarControl());
    return menu && IsBarControlAlive(menu) && menu->HandleAllocated() && IsWindowVisible(menu->Handle()) ? menu : nullptr;
  }
  // Opens File from the menu bar, then (when asked) Recent in it.
  void OpenMenus(bool recentToo) {
    auto* bar = Window(menuBar);
    ASSERT_NE(bar, nullptr);
    gui::Click(*bar, Centre(menuBar->ItemLinks().Items(0)->ItemRect));
    gui::PumpUntilIdle(200);
    ASSERT_NE(MenuOf(file), nullptr);
    if (!recentToo) return;
    auto* sub = dynamic_cast<TgxBarSubItemControl*>(file->ItemLinks().Items(0)->Control());
    ASSERT_NE(sub, nullptr);
    sub->Open(false);
    gui::PumpUntilIdle(200);
    ASSERT_NE(MenuOf(recent), nullptr);
  }
  TPoint FormPoint(int x, int y) { return form->ClientToScreen({x, y}); }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *floating = nullptr;
  TgxBarSubItem *file = nullptr, *recent = nullptr, *more = nullptr;
};

TEST_F(BarMouseHook, ALeftReleaseOutsideTheBarsClosesAToolbarsMenuModeAndSubMenusButNotARootDropDown) {
  TPoint away = FormPoint(400, 240);
  // A toolbar in menu mode from the keyboard.
  Window(menuBar)->ActivateFromKeyboard();
  ASSERT_EQ(ActiveBarControl(), Window(menuBar));
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, away);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_FALSE(Window(menuBar)->IsActive());

  // A root drop-down stays open: its button may still be going up after the press that opened it.
  OpenMenus(false);
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, away);
  gui::PumpUntilIdle(200);
  EXPECT_NE(MenuOf(file), nullptr);
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);

  // A menu opened from a menu closes, and the whole chain with it.
  OpenMenus(true);
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, away);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(MenuOf(recent), nullptr);
  EXPECT_EQ(MenuOf(file), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);

  // A release over a menu of the chain closes nothing.
  OpenMenus(true);
  TCustomgxBarControl* sub = MenuOf(recent);
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, sub->ClientToScreen({2, 2}));
  gui::PumpUntilIdle(200);
  EXPECT_NE(MenuOf(recent), nullptr);
}

TEST_F(BarMouseHook, ActivationLeavingAToolbarReachesItsManager) {
  floating->SetVisible(true);
  gui::PumpUntilIdle(200);
  TForm other(nullptr);
  other.SetBounds(100, 400, 200, 100);
  other.Show();
  gui::PumpUntilIdle(200);
  auto shown = [&] { return Window(floating) && IsWindowVisible(Window(floating)->Handle()); };
  struct Case {
    const char* Name;
    std::function<HWND()> To;
    bool BarsStay;
  };
  const std::vector<Case> cases = {
      {"the owner form", [&] { return form->Handle(); }, true},
      {"another form", [&] { return other.Handle(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetForegroundWindow(form->Handle());
    SendMessageA(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    gui::PumpUntilIdle(200);
    ASSERT_TRUE(shown());
    SendMessageA(Window(floating)->Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(c.To()));
    gui::PumpUntilIdle(200);
    EXPECT_EQ(shown(), c.BarsStay);
  }
}

TEST_F(BarMouseHook, ARightClickGoesOnToTheControlWhenItsLinkRefusesTheMenu) {
  auto* pad = new TClickPad(form.get());
  pad->SetParent(form.get());
  auto* menu = new TgxBarPopupMenu(form.get());
  menu->ItemLinks().AddItem(Button("Context"));
  TgxBarPopupMenuLink* link = manager->AddPopupMenuLink();
  link->SetPopupMenu(menu);
  link->SetControl(pad);
  gui::PumpUntilIdle(200);
  struct Case {
    bool Allow;
    bool MenuShows;
    int RightUps;
  };
  for (Case c : {Case{false, false, 1}, Case{true, true, 0}}) {
    SCOPED_TRACE(c.Allow);
    pad->RightUps = 0;
    int actions = 0;
    link->OnAction = [&](TgxBarPopupMenuLink*, int&, int&, bool, bool& allow) {
      ++actions;
      allow = c.Allow;
    };
    bool menuSeen = false;
    TPoint at = pad->ClientToScreen({30, 20});
    gui::RunSteps({[&] { gui::SendInputMouse(0, at); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_RIGHTDOWN, at); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_RIGHTUP, at); },
                   [&] {
                     menuSeen = menu->ItemLinks().BarControl() != nullptr;
                     TCustomgxBarControl::CloseActiveChain();
                   }},
                  150);
    gui::PumpUntilIdle(200);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(menuSeen, c.MenuShows);
    EXPECT_EQ(pad->RightUps, c.RightUps);
  }
}

// The sub-menu delays with the system's mouse: the menu of a sub-item the mouse left stays for a
// moment (so that the mouse may cross other entries on its way into it), then closes; coming back in
// time keeps it; resting on another sub-item closes the old menu when the new one opens.
TEST_F(BarMouseHook, TheMenuOfASubItemTheMouseLeftClosesAfterADelay) {
  OpenMenus(false);
  TCustomgxBarControl* fileMenu = MenuOf(file);
  auto entry = [&](int i) { return fileMenu->ClientToScreen(Centre(file->ItemLinks().Items(i)->ItemRect)); };
  auto rest = [&](int i) {
    gui::SendInputMouse(0, {entry(i).X + 1, entry(i).Y});
    gui::SendInputMouse(0, entry(i));
  };
  auto wait = [](int ms) { gui::PumpUntil([] { return false; }, ms); };

  rest(0);
  ASSERT_TRUE(gui::PumpUntil([&] { return MenuOf(recent) != nullptr; }, 2000)) << "resting on Recent opens it";
  rest(1);  // onto Open
  wait(150);
  EXPECT_NE(MenuOf(recent), nullptr) << "the menu stays a moment after the mouse left its entry";
  wait(600);
  EXPECT_EQ(MenuOf(recent), nullptr) << "then it closes";

  rest(0);
  ASSERT_TRUE(gui::PumpUntil([&] { return MenuOf(recent) != nullptr; }, 2000));
  rest(1);
  wait(100);
  rest(0);  // back in time
  wait(700);
  EXPECT_NE(MenuOf(recent), nullptr) << "back on its entry in time, the menu stays";

  rest(2);  // onto More
  wait(150);
  EXPECT_NE(MenuOf(recent), nullptr);
  EXPECT_EQ(MenuOf(more), nullptr);
  ASSERT_TRUE(gui::PumpUntil([&] { return MenuOf(more) != nullptr; }, 2000));
  EXPECT_EQ(MenuOf(recent), nullptr) << "the old menu closed when the new one opened";
}

TEST_F(BarMouseHook, AButtonClickedInAMenuPlaysTheMenuCommandSoundAndOneOnAToolbarDoesNot) {
  // Without a sound device (as here) the sound fails silently.
  PlayMenuSound(1);
  PlayMenuSound(0);
  static int sounds;
  sounds = 0;
  auto* saved = TgxBarButtonControl::MenuCommandSound;
  ASSERT_NE(saved, nullptr);
  TgxBarButtonControl::MenuCommandSound = [] { ++sounds; };
  floating->SetVisible(true);
  gui::PumpUntilIdle(200);
  TgxBarControl* tools = Window(floating);
  ASSERT_NE(tools, nullptr);
  gui::Click(*tools, Centre(floating->ItemLinks().Items(0)->ItemRect));
  gui::PumpUntilIdle(200);
  EXPECT_EQ(sounds, 0);
  OpenMenus(false);
  TCustomgxBarControl* fileMenu = MenuOf(file);
  gui::Click(*fileMenu, Centre(file->ItemLinks().Items(1)->ItemRect));  // &Open
  gui::PumpUntilIdle(200);
  TgxBarButtonControl::MenuCommandSound = saved;
  EXPECT_EQ(sounds, 1);
  EXPECT_EQ(MenuOf(file), nullptr);
}

}  // namespace
