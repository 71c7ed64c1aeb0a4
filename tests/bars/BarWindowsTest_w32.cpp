// The bar windows on a real form under Xvfb: a menu bar and a toolbar docked at the top, drop-down
// menus opened by mouse and keys, shortcuts and Alt through the thread hooks, a popup menu chosen
// from, a toolbar too narrow for its buttons, and an item freed while its menu is open.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarHooks.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarQuickControl.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ModalLoop.h"
#include "classlib/StdCtrls.h"

namespace {

TgxBarPopupMenu* gRunningPopup = nullptr;

VOID CALLBACK ChooseSecondEntry(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(gRunningPopup->ItemLinks().BarControl());
  if (!w) return;
  gui::CaptureToFile(*w, "bars-popup");
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_RETURN, 0);
}

// Inside the loop of whatever menu is open now: Down `downs` times, then Return.
int gDowns = 0;
size_t gShownInMenu = 0;
VOID CALLBACK ChooseInActiveMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w || w->ViewKind() != TgxBarViewKind::SubMenu) return;
  gShownInMenu = w->ViewLinks()->ShownLinks().size();
  gui::CaptureToFile(*w, "bars-runtime-popup");
  for (int i = 0; i < gDowns; ++i) SendMessageA(w->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_RETURN, 0);
}

// The thread is in the system's own menu mode (its window menu's keyboard loop).
bool SystemMenuMode() {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

class BarWindows : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(50, 50, 480, 320, "Bars");
    manager = new TgxBarManager(form.get());
    menuBar = AddMainMenuBar(*manager);
    menuBar->SetRow(0);
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Toolbar");
    toolbar->SetDockingStyle(dsTop);
    toolbar->SetRow(1);
    toolbar->OneOnRow = true;

    file = Sub("&File");
    edit = Sub("&Edit");
    open = Button("&Open", [this](TObject*) { log.push_back("open"); });
    save = Button("&Save", [this](TObject*) { log.push_back("save"); });
    save->SetShortCut(scCtrl | 'S');
    wrap = Button("&Word wrap", [this](TObject*) { log.push_back("wrap"); });
    wrap->SetButtonStyle(TgxBarButtonStyle::bsChecked);
    file->ItemLinks().AddItem(open);
    file->ItemLinks().AddItem(save);
    file->ItemLinks().AddItem(wrap)->SetBeginGroup(true);
    edit->ItemLinks().AddItem(Button("&Copy", [this](TObject*) { log.push_back("copy"); }));
    menuBar->ItemLinks().AddItem(file);
    menuBar->ItemLinks().AddItem(edit);
    toolbar->ItemLinks().AddItem(open);
    toolbar->ItemLinks().AddItem(save);
    toolbar->ItemLinks().AddItem(wrap)->SetBeginGroup(true);
    form->Show();
    menuBar->SetVisible(true);
    toolbar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarSubItem* Sub(const std::string& caption) {
    auto* s = new TgxBarSubItem(form.get());
    s->SetCaption(caption);
    return s;
  }
  TgxBarButton* Button(const std::string& caption, TNotifyEvent click) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->OnClick = std::move(click);
    return b;
  }
  static TCustomgxBarControl* Window(TgxBarItemLinks& links) {
    return dynamic_cast<TCustomgxBarControl*>(links.BarControl());
  }
  static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  void ClickLink(TgxBarItemLink* link) {
    auto* w = Window(link->Collection());
    ASSERT_NE(w, nullptr);
    gui::Click(*w, Centre(link->ItemRect));
    gui::PumpUntilIdle(300);
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *toolbar = nullptr;
  TgxBarSubItem *file = nullptr, *edit = nullptr;
  TgxBarButton *open = nullptr, *save = nullptr, *wrap = nullptr;
  std::vector<std::string> log;
};

TEST_F(BarWindows, MenuBarAndToolbarAreDockedAtTheTop) {
  ASSERT_NE(manager->MainMenuBar(), nullptr);
  auto* menu = dynamic_cast<TgxBarControl*>(menuBar->Control());
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(menu->ViewShowing());
  EXPECT_TRUE(tools->ViewShowing());
  ASSERT_NE(menu->Dock(), nullptr);
  EXPECT_EQ(menu->Dock(), tools->Dock());
  EXPECT_EQ(menu->Dock()->RowOf(menu), 0);
  EXPECT_EQ(tools->Dock()->RowOf(tools), 1);
  EXPECT_GT(menu->Dock()->Height(), 30);
  for (auto* l : menuBar->ItemLinks().ShownLinks()) EXPECT_FALSE(l->ItemRect.IsEmpty());
  for (auto* l : toolbar->ItemLinks().ShownLinks()) EXPECT_FALSE(l->ItemRect.IsEmpty());
  // The menu bar spans its row.
  EXPECT_GE(menu->Width(), form->ClientWidth() - 4);
  gui::CaptureToFile(*form, "bars-docked");
}

TEST_F(BarWindows, ToolbarButtonsClickAndCheckedButtonsStayDown) {
  ClickLink(toolbar->ItemLinks().Items(0));
  EXPECT_EQ(log, (std::vector<std::string>{"open"}));
  ClickLink(toolbar->ItemLinks().Items(2));
  EXPECT_TRUE(wrap->Down());
  gui::CaptureToFile(*Window(toolbar->ItemLinks()), "bars-toolbar-checked");
  ClickLink(toolbar->ItemLinks().Items(2));
  EXPECT_FALSE(wrap->Down());
  wrap->SetEnabled(false);
  ClickLink(toolbar->ItemLinks().Items(2));
  EXPECT_EQ(log.size(), 3u);
  gui::CaptureToFile(*Window(toolbar->ItemLinks()), "bars-toolbar-disabled");
}

TEST_F(BarWindows, AMenuOpensByMouseAndAnEntryIsChosen) {
  ClickLink(menuBar->ItemLinks().Items(0));
  TCustomgxBarControl* menu = Window(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->ViewShowing());
  EXPECT_EQ(menu->ViewKind(), TgxBarViewKind::SubMenu);
  EXPECT_EQ(file->ItemLinks().ShownLinks().size(), 3u);
  gui::CaptureToFile(*menu, "bars-menu-open");
  ClickLink(file->ItemLinks().Items(1));
  EXPECT_EQ(log, (std::vector<std::string>{"save"}));
  EXPECT_EQ(file->ItemLinks().BarControl(), nullptr);  // the menu closed
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(BarWindows, MenusFollowTheKeysAndCloseOnEscape) {
  auto* bar = dynamic_cast<TgxBarControl*>(menuBar->Control());
  ASSERT_NE(bar, nullptr);
  bar->ActivateFromKeyboard();
  EXPECT_EQ(ActiveBarControl(), bar);
  EXPECT_EQ(bar->SelectedControl(), menuBar->ItemLinks().Items(0)->Control());
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(bar->SelectedControl(), menuBar->ItemLinks().Items(1)->Control());
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  gui::PumpUntilIdle(200);
  TCustomgxBarControl* menu = Window(edit->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ActiveBarControl(), menu);
  // Left goes to the File menu, Escape closes it, Escape again leaves the menu bar.
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_LEFT, 0);
  gui::PumpUntilIdle(200);
  TCustomgxBarControl* fileMenu = Window(file->ItemLinks());
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(Window(edit->ItemLinks()), nullptr);
  SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(Window(file->ItemLinks()), nullptr);
  EXPECT_EQ(ActiveBarControl(), bar);
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(BarWindows, AShortcutFiresItsItemThroughTheHook) {
  ASSERT_TRUE(BarHooksInstalled());
  gui::SendInputKey('S', ssCtrl);
  gui::PumpUntil([&] { return !log.empty(); }, 2000);
  EXPECT_EQ(log, (std::vector<std::string>{"save"}));
}

TEST_F(BarWindows, AltAloneActivatesTheMainMenuBar) {
  gui::SendInputKey(VK_MENU);
  gui::PumpUntil([&] { return ActiveBarControl() != nullptr; }, 2000);
  EXPECT_EQ(ActiveBarControl(), menuBar->Control());
  gui::SendInputKey(VK_ESCAPE);
  gui::PumpUntil([&] { return ActiveBarControl() == nullptr; }, 2000);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  // Alt with another key is no Alt alone.
  gui::SendInputKey(VK_TAB, ssAlt);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

// F10 alone activates the main menu bar as Alt alone does, unless the manager leaves F10 alone or a
// modifier is held with it. A key left alone goes on to the window, whose default handling puts the
// thread into the system's own menu mode (ended here again).
TEST_F(BarWindows, F10ActivatesTheMainMenuBarWhenTheManagerUsesIt) {
  const struct {
    const char* what;
    bool useF10;
    TShiftState shift;
    bool activates;
  } cases[] = {
      {"F10", true, 0, true},
      {"F10 left alone by the manager", false, 0, false},
      {"Ctrl+F10", true, ssCtrl, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    manager->UseF10ForMenu = c.useF10;
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle(100);
    decltype(ActiveBarControl()) active = nullptr;
    bool inSystemMenu = false;
    gui::RunSteps({[&] { gui::SendInputKey(VK_F10, c.shift); },
                   [] {},
                   [&] {
                     active = ActiveBarControl();
                     inSystemMenu = SystemMenuMode();
                   },
                   [&] {
                     if (inSystemMenu) EndMenu();
                     else gui::SendInputKey(VK_ESCAPE);
                   }},
                  100);
    gui::PumpUntil([&] { return ActiveBarControl() == nullptr; }, 2000);
    EXPECT_EQ(active, c.activates ? menuBar->Control() : nullptr);
    // The hook takes the key it acts on; any other goes on to the window.
    EXPECT_EQ(inSystemMenu, !c.activates);
    EXPECT_EQ(ActiveBarControl(), nullptr);
    EXPECT_FALSE(SystemMenuMode());
    EXPECT_TRUE(log.empty());
  }
}

// A shortcut with Alt runs once whichever key the fingers let go of first, and leaves no menu mode
// behind: Alt released before the shortcut's key put the thread into the system menu's loop, where
// the keys that followed and the calls of other programs waited unseen. Alt alone still opens the
// menu bar afterwards.
TEST_F(BarWindows, AnAltShortcutLeavesNoMenuModeWhicheverKeyGoesUpFirst) {
  auto* close = Button("&Close", [this](TObject*) { log.push_back("close"); });
  close->SetShortCut(scAlt | 'X');
  file->ItemLinks().AddItem(close);
  const struct {
    const char* what;
    std::initializer_list<std::pair<WORD, bool>> keys;
  } cases[] = {
      {"X released first", {{VK_MENU, false}, {'X', false}, {'X', true}, {VK_MENU, true}}},
      {"Alt released first", {{VK_MENU, false}, {'X', false}, {VK_MENU, true}, {'X', true}}},
      {"X twice, Alt released first", {{VK_MENU, false}, {'X', false}, {'X', true}, {'X', false}, {VK_MENU, true}, {'X', true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle(100);
    bool inSystemMenu = false, modal = false;
    gui::RunSteps({[&] { gui::SendInputKeys(c.keys); },
                   [] {},
                   [&] {
                     inSystemMenu = SystemMenuMode();
                     modal = ModalLoopRunning();
                   },
                   [&] {
                     if (inSystemMenu) EndMenu();
                   }},
                  100);
    gui::PumpUntilIdle(100);
    EXPECT_FALSE(inSystemMenu);
    EXPECT_FALSE(modal);
    EXPECT_EQ(ActiveBarControl(), nullptr);
    const size_t presses = std::count_if(c.keys.begin(), c.keys.end(), [](const auto& k) { return k.first == 'X' && !k.second; });
    EXPECT_EQ(log, std::vector<std::string>(presses, "close"));
  }
  gui::SendInputKey(VK_MENU);
  gui::PumpUntil([&] { return ActiveBarControl() != nullptr; }, 2000);
  EXPECT_EQ(ActiveBarControl(), menuBar->Control());
}

TEST_F(BarWindows, AltWithAnAcceleratorOpensItsMenu) {
  gui::SendInputKey('E', ssAlt);
  gui::PumpUntil([&] { return Window(edit->ItemLinks()) != nullptr; }, 2000);
  ASSERT_NE(Window(edit->ItemLinks()), nullptr);
  gui::SendInputKey('C');
  gui::PumpUntil([&] { return !log.empty(); }, 2000);
  EXPECT_EQ(log, (std::vector<std::string>{"copy"}));
}

// A command chosen by its key runs once the key has left the queue: a handler that gives the focus to
// a field and runs a loop of its own, as a dialog does, does not get the key typed into the field.
TEST_F(BarWindows, ACommandChosenByItsKeyDoesNotTypeThatKeyIntoItsDialog) {
  auto* field = new TEdit(form.get());
  field->SetParent(form.get());
  field->SetBounds(20, 200, 150, 24);
  auto dialog = [&](const char* name) {
    return [this, field, name](TObject*) {
      field->SetText("");
      field->SetFocus();
      gui::PumpUntilIdle(200);
      log.push_back(std::string(name) + ":" + field->Text());
    };
  };
  open->OnClick = dialog("open");
  auto* quit = Button("&Quit", dialog("quit"));
  quit->SetShortCut(scShift | 'Q');
  file->ItemLinks().AddItem(quit);

  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle(100);
  gui::SendInputKey('F', ssAlt);
  gui::PumpUntil([&] { return Window(file->ItemLinks()) != nullptr; }, 2000);
  ASSERT_NE(Window(file->ItemLinks()), nullptr);
  gui::SendInputKey('O');
  gui::PumpUntil([&] { return !log.empty(); }, 2000);
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, (std::vector<std::string>{"open:"})) << "the menu's accelerator";

  log.clear();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle(100);
  gui::SendInputKey('Q', ssShift);
  gui::PumpUntil([&] { return !log.empty(); }, 2000);
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, (std::vector<std::string>{"quit:"})) << "the shortcut";
}

TEST_F(BarWindows, AClickElsewhereClosesTheMenus) {
  ClickLink(menuBar->ItemLinks().Items(0));
  ASSERT_NE(Window(file->ItemLinks()), nullptr);
  TPoint inForm = form->ClientToScreen({200, 250});
  gui::SendInputClick(inForm);
  gui::PumpUntil([&] { return Window(file->ItemLinks()) == nullptr; }, 2000);
  EXPECT_EQ(Window(file->ItemLinks()), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(BarWindows, AnItemFreedWhileItsMenuIsOpenTakesItsLinkAlong) {
  ClickLink(menuBar->ItemLinks().Items(0));
  TCustomgxBarControl* menu = Window(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(menu->SelectedControl(), file->ItemLinks().Items(1)->Control());
  delete save;
  save = nullptr;
  EXPECT_EQ(menu->SelectedControl(), nullptr);
  EXPECT_EQ(file->ItemLinks().Count(), 2);
  EXPECT_EQ(toolbar->ItemLinks().Count(), 2);
  menu->Repaint();
  gui::PumpUntilIdle(200);
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_RETURN, 0);  // nothing selected: nothing happens
  EXPECT_TRUE(log.empty());
}

TEST_F(BarWindows, APopupMenuIsShownAndChosenFrom) {
  auto* popup = new TgxBarPopupMenu(form.get());
  popup->ItemLinks().AddItem(open);
  popup->ItemLinks().AddItem(wrap);
  int closed = 0;
  popup->OnCloseUp = [&](TObject*) { ++closed; };
  // While the menu runs its loop: Down twice selects the second entry, Return chooses it.
  gRunningPopup = popup;
  SetTimer(nullptr, 0, 200, ChooseSecondEntry);
  // A command posted while the menu is open is delivered after it closed, not lost.
  int commands = 0;
  auto old = form->WindowProc;
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == WM_COMMAND && m.WParam == 4711) ++commands;
    old(m);
  };
  PostMessageA(form->Handle(), WM_COMMAND, 4711, 0);
  TPoint at = form->ClientToScreen({100, 100});
  popup->Popup(at.X, at.Y);
  EXPECT_FALSE(popup->Running);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(wrap->Down());
  EXPECT_EQ(log, (std::vector<std::string>{"wrap"}));
  gui::PumpUntilIdle(200);
  EXPECT_EQ(commands, 1);
  form->WindowProc = old;
}

TEST_F(BarWindows, ANarrowToolbarIsTruncated) {
  for (int i = 0; i < 20; ++i) toolbar->ItemLinks().AddItem(Button("B" + std::to_string(i), nullptr));
  form->SetWidth(200);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->Truncated());
  int placed = 0, hidden = 0;
  for (auto* l : toolbar->ItemLinks().ShownLinks()) (l->ItemRect.IsEmpty() ? hidden : placed)++;
  EXPECT_GT(placed, 0);
  EXPECT_GT(hidden, 0);
  for (auto* l : toolbar->ItemLinks().ShownLinks()) {
    if (!l->ItemRect.IsEmpty()) {
      EXPECT_LE(l->ItemRect.Right, tools->ClientWidth());
    }
  }
  // The menu bar wraps instead (it is MultiLine).
  menuBar->ItemLinks().AddItem(Sub("&View"));
  menuBar->ItemLinks().AddItem(Sub("&Options"));
  menuBar->ItemLinks().AddItem(Sub("&Help"));
  menuBar->ItemLinks().AddItem(Sub("&Window"));
  gui::PumpUntilIdle();
  int lines = 0, lastTop = -1;
  for (auto* l : menuBar->ItemLinks().ShownLinks()) {
    EXPECT_FALSE(l->ItemRect.IsEmpty());
    if (l->ItemRect.Top != lastTop) ++lines, lastTop = l->ItemRect.Top;
  }
  EXPECT_GE(lines, 1);
  gui::CaptureToFile(*form, "bars-narrow");
}

TEST_F(BarWindows, HidingABarFreesItsWindowAndShowingMakesItAgain) {
  toolbar->SetVisible(false);
  EXPECT_EQ(toolbar->Control(), nullptr);
  gui::PumpUntilIdle(200);
  toolbar->SetVisible(true);
  ASSERT_NE(toolbar->Control(), nullptr);
  EXPECT_TRUE(toolbar->Control()->ViewShowing());
}

TEST_F(BarWindows, AFloatingToolbarHasAWindowOfItsOwn) {
  toolbar->SetVisible(false);
  toolbar->SetDockingStyle(dsNone);
  toolbar->FloatLeft = 300;
  toolbar->FloatTop = 300;
  toolbar->SetVisible(true);
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->IsDocked());
  EXPECT_TRUE(tools->ViewShowing());
  EXPECT_FALSE(GetWindowLongA(tools->Handle(), GWL_STYLE) & WS_CHILD);
  gui::CaptureToFile(*tools, "bars-floating");
  ClickLink(toolbar->ItemLinks().Items(0));
  EXPECT_EQ(log, (std::vector<std::string>{"open"}));
}

TEST(BarHookLifetime, HooksComeWithTheFirstManagerAndGoWithTheLast) {
  auto a = std::make_unique<TForm>(nullptr);
  auto b = std::make_unique<TForm>(nullptr);
  new TgxBarManager(a.get());
  EXPECT_TRUE(BarHooksInstalled());
  new TgxBarManager(b.get());
  a.reset();
  EXPECT_TRUE(BarHooksInstalled());
  b.reset();
  EXPECT_FALSE(BarHooksInstalled());
}

}  // namespace

namespace {

TEST_F(BarWindows, ABarDocksAtEachSide) {
  for (TgxBarDockingStyle side : {dsLeft, dsRight, dsBottom, dsTop}) {
    toolbar->SetDockingStyle(side);
    gui::PumpUntilIdle(200);
    auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
    ASSERT_NE(tools, nullptr) << side;
    ASSERT_NE(tools->Dock(), nullptr) << side;
    EXPECT_EQ(tools->Dock()->DockingStyle(), side);
    EXPECT_TRUE(tools->ViewShowing());
    bool vertical = side == dsLeft || side == dsRight;
    EXPECT_EQ(tools->IsVertical(), vertical);
    // Entries run along the bar: down a vertical one, across a horizontal one.
    TgxBarItemLink* a = toolbar->ItemLinks().Items(0);
    TgxBarItemLink* b = toolbar->ItemLinks().Items(1);
    if (vertical) {
      EXPECT_GT(b->ItemRect.Top, a->ItemRect.Top);
    } else {
      EXPECT_GT(b->ItemRect.Left, a->ItemRect.Left);
    }
    TRect dock = tools->Dock()->BoundsRect();
    if (side == dsLeft) {
      EXPECT_EQ(dock.Left, 0);
    } else if (side == dsRight) {
      EXPECT_EQ(dock.Right, form->ClientWidth());
    } else if (side == dsBottom) {
      EXPECT_EQ(dock.Bottom, form->ClientHeight());
    }
    gui::CaptureToFile(*form, std::string("bars-dock-") + (side == dsLeft ? "left" : side == dsRight ? "right" : side == dsBottom ? "bottom" : "top"));
    ClickLink(a);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"open", "open", "open", "open"}));
}

}  // namespace

namespace {

TEST_F(BarWindows, TheToolbarsPopupShowsAndHidesBars) {
  std::vector<std::string> listed;
  manager->OnShowToolbarsPopup = [&](TgxCustomBarManager*, TgxBarItemLinks* links) {
    for (int i = 0; i < links->Count(); ++i) listed.push_back(links->Items(i)->Caption());
  };
  gDowns = 2;  // the second entry: "Toolbar"
  SetTimer(nullptr, 0, 200, ChooseInActiveMenu);
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  SendMessageA(tools->Handle(), WM_RBUTTONDOWN, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(listed, (std::vector<std::string>{"Main Menu", "Toolbar"}));
  // The bars, then "&Customize..." (the handler saw the list before it was added).
  EXPECT_EQ(gShownInMenu, 3u);
  EXPECT_FALSE(toolbar->Visible());
  gui::PumpUntilIdle(200);
  EXPECT_EQ(TemporaryItemCount(), 0);
}

TEST_F(BarWindows, TheHiddenEntriesOfATruncatedToolbarOpenFromItsMark) {
  for (int i = 0; i < 12; ++i) {
    std::string name = "B" + std::to_string(i);
    toolbar->ItemLinks().AddItem(Button(name, [this, name](TObject*) { log.push_back(name); }));
  }
  form->SetWidth(220);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  std::vector<TgxBarItemLink*> hidden = tools->HiddenLinks();
  ASSERT_FALSE(hidden.empty());
  std::string first = hidden.front()->Caption();
  TRect mark = tools->MarkRect();
  ASSERT_FALSE(mark.IsEmpty());
  gui::CaptureToFile(*tools, "bars-truncated");
  SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mark.Left + 4, mark.Top + 4));
  TgxBarQuickControl* quick = tools->QuickControl();
  ASSERT_NE(quick, nullptr);
  // The hidden entries, then "Add or Remove Buttons"; the first is chosen from the keyboard.
  EXPECT_EQ(quick->TemporaryBar()->ItemLinks().ShownLinks().size(), hidden.size() + 1);
  SendMessageA(quick->Handle(), WM_KEYDOWN, VK_HOME, 0);
  SendMessageA(quick->Handle(), WM_KEYDOWN, VK_RETURN, 0);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(log, (std::vector<std::string>{first}));
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
}

// In recent-items mode a toolbar cut by its dock keeps the buttons used lately (as the recent-items
// rule counts them) on show, then its leading ones, and hides the others behind the mark; working
// that out leaves the links' recent limit alone. Buttons used alike keep the leading ones on show.
TEST_F(BarWindows, ATruncatedToolbarInRecentModeShowsItsMostRecentlyUsedButtons) {
  std::vector<TgxBarItemLink*> added;
  for (int i = 0; i < 12; ++i)
    added.push_back(toolbar->ItemLinks().AddItem(Button("B" + std::to_string(i), [](TObject*) {})));
  ASSERT_TRUE(toolbar->ItemLinks().RecentItemsApply());
  form->SetWidth(220);
  gui::PumpUntilIdle();
  auto* before = toolbar->Control() ? toolbar->Control()->AsToolbar() : nullptr;
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->Truncated());
  EXPECT_FALSE(toolbar->ItemLinks().Items(0)->ItemRect.IsEmpty()) << "used alike: the leading buttons show";
  EXPECT_TRUE(added[9]->ItemRect.IsEmpty());
  for (int use = 0; use < 30; ++use) {
    added[11]->MarkUsed(true);
    added[9]->MarkUsed(true);
  }
  form->SetWidth(221);
  gui::PumpUntilIdle();
  auto* tools = toolbar->Control() ? toolbar->Control()->AsToolbar() : nullptr;
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  EXPECT_EQ(toolbar->ItemLinks().RecentLimit(), -1);
  std::vector<TgxBarItemLink*> hidden = tools->HiddenLinks();
  auto isHidden = [&](TgxBarItemLink* l) { return std::find(hidden.begin(), hidden.end(), l) != hidden.end(); };
  // The two used last show, in their order along the bar; the one between them, never used, does not.
  EXPECT_FALSE(isHidden(added[9]));
  EXPECT_FALSE(isHidden(added[11]));
  EXPECT_TRUE(isHidden(added[10]));
  EXPECT_LT(added[9]->ItemRect.Left, added[11]->ItemRect.Left);
  EXPECT_LE(added[11]->ItemRect.Right, tools->MarkRect().Left);
  gui::CaptureToFile(*tools, "bars-truncated-recent");

  // Out of recent-items mode the bar shows its leading buttons again.
  toolbar->SetUseRecentItems(false);
  gui::PumpUntilIdle();
  tools = toolbar->Control()->AsToolbar();
  hidden = tools->HiddenLinks();
  EXPECT_TRUE(isHidden(added[9]));
  EXPECT_TRUE(isHidden(added[11]));
}

TEST_F(BarWindows, AHiddenEntryThatHidesItsOwnToolbarLeavesNothingBehind) {
  // The command chosen from the mark's menu frees the toolbar's window, and the menu that window
  // owns, while the window is still waiting for the menu to close.
  for (int i = 0; i < 12; ++i) {
    std::string name = "B" + std::to_string(i);
    toolbar->ItemLinks().AddItem(Button(name, [this, name](TObject*) {
      log.push_back(name);
      toolbar->SetVisible(false);
    }));
  }
  form->SetWidth(220);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  TWatch<TgxBarControl> watch(tools);
  TRect mark = tools->MarkRect();
  SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mark.Left + 4, mark.Top + 4));
  TgxBarQuickControl* quick = tools->QuickControl();
  ASSERT_NE(quick, nullptr);
  gui::Click(*quick, Centre(quick->TemporaryBar()->ItemLinks().ShownLinks().front()->ItemRect));
  gui::PumpUntilIdle(200);
  EXPECT_EQ(log.size(), 1u);
  EXPECT_FALSE(toolbar->Visible());
  EXPECT_EQ(toolbar->Control(), nullptr);
  EXPECT_FALSE(watch) << "the window told its watch when it went";
  EXPECT_EQ(TemporaryItemCount(), 0);
  // Shown again, the bar works as before.
  toolbar->SetVisible(true);
  ASSERT_NE(toolbar->Control(), nullptr);
  EXPECT_TRUE(toolbar->Control()->ViewShowing());
}

TEST_F(BarWindows, AToolbarWhoseButtonsFitStillShowsTheMark) {
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  EXPECT_FALSE(tools->Truncated());
  EXPECT_FALSE(tools->MarkRect().IsEmpty());
  // The mark takes its room after the last entry.
  TgxBarItemLink* last = toolbar->ItemLinks().Items(toolbar->ItemLinks().Count() - 1);
  EXPECT_LE(last->ItemRect.Right, tools->MarkRect().Left);
  struct Case {
    bool ShowMark, AllowQuick;
    TgxBarManagerStyle Style;
    bool Shown;
  } cases[] = {{true, true, TgxBarManagerStyle::bmsEnhanced, true},
               {false, true, TgxBarManagerStyle::bmsEnhanced, false},
               {true, false, TgxBarManagerStyle::bmsFlat, false},
               {true, true, TgxBarManagerStyle::bmsStandard, false}};
  for (const Case& c : cases) {
    toolbar->SetShowMark(c.ShowMark);
    toolbar->SetAllowQuickCustomizing(c.AllowQuick);
    manager->SetStyle(c.Style);
    gui::PumpUntilIdle(200);
    tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(!tools->MarkRect().IsEmpty(), c.Shown) << c.ShowMark << c.AllowQuick << static_cast<int>(c.Style);
  }
}

}  // namespace

namespace {

// A control that takes the focus, without a caret.
class TPad : public TCustomControl {
public:
  explicit TPad(TComponent* owner) : TCustomControl(owner) {
    SetBounds(20, 120, 160, 80);
    SetTabStop(true);
    SetColor(clWhite);
  }
};

TEST_F(BarWindows, PopupMenuLinksOpenOnTheRightButtonTheAppsKeyAndShiftF10) {
  auto* pad = new TPad(form.get());
  pad->SetParent(form.get());
  auto* menu = new TgxBarPopupMenu(form.get());
  menu->ItemLinks().AddItem(open);
  menu->ItemLinks().AddItem(wrap);
  TgxBarPopupMenuLink* link = manager->AddPopupMenuLink();
  link->SetPopupMenu(menu);
  link->SetControl(pad);
  ASSERT_EQ(link->Control(), pad);
  std::vector<std::pair<int, int>> points;
  std::vector<bool> byMouse;
  link->OnAction = [&](TgxBarPopupMenuLink*, int& x, int& y, bool mouse, bool&) {
    points.emplace_back(x, y);
    byMouse.push_back(mouse);
  };
  gui::PumpUntilIdle();
  pad->SetFocus();
  gui::PumpUntilIdle(200);

  // Right click: the menu opens at the mouse; choose the first entry.
  gDowns = 1;
  SetTimer(nullptr, 0, 300, ChooseInActiveMenu);
  TPoint at = pad->ClientToScreen({30, 20});
  SetCursorPos(at.X, at.Y);
  INPUT in[2] = {};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  SendInput(2, in, sizeof(INPUT));
  gui::PumpUntil([&] { return !log.empty(); }, 3000);
  EXPECT_EQ(log, (std::vector<std::string>{"open"}));
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.back(), std::make_pair(30, 20));
  EXPECT_TRUE(byMouse.back());

  // The Apps key: at the control's top-left corner (it has no caret). The mouse goes out of the way
  // so that the menu opening there finds no entry under it.
  SetCursorPos(5, 5);
  gui::PumpUntilIdle(100);
  gDowns = 2;
  SetTimer(nullptr, 0, 300, ChooseInActiveMenu);
  gui::SendInputKey(VK_APPS);
  gui::PumpUntil([&] { return log.size() == 2; }, 3000);
  EXPECT_EQ(log.back(), "wrap");
  EXPECT_EQ(points.back(), std::make_pair(0, 0));
  EXPECT_FALSE(byMouse.back());

  // Shift+F10 the same; a handler that refuses keeps the menu closed.
  link->OnAction = [&](TgxBarPopupMenuLink*, int&, int&, bool, bool& allow) { allow = false; };
  gui::SendInputKey(VK_F10, ssShift);
  gui::PumpUntilIdle(400);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(log.size(), 2u);

  // A control of another form is refused; a freed control or menu leaves the link.
  TForm otherForm(nullptr);
  auto* foreign = new TPad(&otherForm);
  foreign->SetParent(&otherForm);
  TgxBarPopupMenuLink* second = manager->AddPopupMenuLink();
  second->SetControl(foreign);
  EXPECT_EQ(second->Control(), nullptr);
  delete menu;
  EXPECT_EQ(link->PopupMenu(), nullptr);
  delete pad;
  EXPECT_EQ(link->Control(), nullptr);
}

TEST_F(BarWindows, TheMarkLightsUpUnderTheMouseAndOpensOutsideTheStandardStyle) {
  for (int i = 0; i < 12; ++i) toolbar->ItemLinks().AddItem(Button("B" + std::to_string(i), [](TObject*) {}));
  form->SetWidth(220);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  TRect mark = tools->MarkRect();
  gui::MouseMove(*tools, Centre(mark));
  EXPECT_EQ(tools->MarkState(), 1);
  gui::CaptureToFile(*tools, "bars-mark-hot");
  // Its hint after the usual delay.
  ASSERT_NE(BarHintWindow(), nullptr);
  EXPECT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  EXPECT_EQ(BarHintWindow()->HintText(), "More Buttons");
  gui::MouseMove(*tools, {2, 2});
  EXPECT_EQ(tools->MarkState(), 0);
  // Pressed in while its window is open, normal again afterwards.
  SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mark.Left + 4, mark.Top + 4));
  ASSERT_NE(tools->QuickControl(), nullptr);
  EXPECT_EQ(tools->MarkState(), 2);
  SendMessageA(tools->QuickControl()->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(tools->QuickControl(), nullptr);
  EXPECT_EQ(tools->MarkState(), 0);

  // The standard style: embossed chevrons on a plain mark that neither lights up nor opens.
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  gui::PumpUntilIdle(200);
  tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(tools->Truncated());
  mark = tools->MarkRect();
  gui::MouseMove(*tools, Centre(mark));
  EXPECT_EQ(tools->MarkState(), 0);
  SendMessageA(tools->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mark.Left + 4, mark.Top + 4));
  gui::PumpUntilIdle(400);
  EXPECT_EQ(tools->QuickControl(), nullptr);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  gui::CaptureToFile(*tools, "bars-mark-standard");
}

}  // namespace

// Squeezed to its minimum along a horizontal dock, a toolbar still shows its first entry whole, with
// the mark after it: the mark's pixels belong to the minimum.
TEST_F(BarWindows, AToolbarAtItsMinimumShowsItsFirstEntryBeforeTheMark) {
  open->SetCaption("&Open a style sheet from a file on the disk");
  for (bool permanent : {true, false}) {
    SCOPED_TRACE(permanent ? "mark always shown" : "mark only when truncated");
    toolbar->SetShowMark(permanent);
    form->SetWidth(600);
    gui::PumpUntilIdle();
    auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
    ASSERT_NE(tools, nullptr);
    TgxBarItemLink* first = toolbar->ItemLinks().Items(0);
    const int firstLength = first->ItemRect.Width();
    ASSERT_GT(firstLength, 150);
    form->SetWidth(firstLength);  // narrower than the first entry and the mark
    gui::PumpUntilIdle();
    tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->Truncated());
    const TRect mark = tools->MarkRect();
    ASSERT_FALSE(mark.IsEmpty());
    EXPECT_EQ(first->ItemRect.Width(), firstLength);
    EXPECT_LE(first->ItemRect.Right, mark.Left);
    EXPECT_GE(tools->ClientWidth(), firstLength + mark.Width());
  }
}

// A group that starts a new line of a wrapping toolbar gets its separator as a band across the bar
// (short of the mark) in the gap between the lines: the etched line's shadow row runs along it.
TEST_F(BarWindows, AGroupStartingANewLineIsSeparatedByABandAcrossTheBar) {
  for (int i = 0; i < 12; ++i)
    toolbar->ItemLinks().AddItem(Button("B" + std::to_string(i), [](TObject*) {}))->SetBeginGroup(true);
  toolbar->SetMultiLine(true);
  form->SetWidth(220);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
  ASSERT_NE(tools, nullptr);
  const auto& shown = toolbar->ItemLinks().ShownLinks();
  size_t start = 0;
  for (size_t i = 1; i < shown.size() && !start; ++i)
    if (shown[i]->ItemRect.Left == 0 && shown[i]->ItemRect.Top > 0 && shown[i]->BeginGroup()) start = i;
  ASSERT_GT(start, 0u) << "no line starts with a group";
  int lineEnd = 0;
  for (size_t j = 0; j < start; ++j) lineEnd = std::max(lineEnd, shown[j]->ItemRect.Bottom);
  EXPECT_EQ(shown[start]->ItemRect.Top, lineEnd + 6);  // the layout leaves the band's room
  tools->Invalidate();
  gui::PumpUntilIdle(200);
  TBitmap shot;
  gui::CaptureToBitmap(*tools, shot);
  gui::CaptureToFile(*tools, "bars-multiline-groups");
  const int right = tools->ClientWidth() - tools->MarkRect().Width();
  for (int x : {2, right / 2, right - 2}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(ColorToRGB(gui::PixelOf(shot, x, lineEnd + 2)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(gui::PixelOf(shot, x, lineEnd + 3)), ColorToRGB(clBtnHighlight));
  }
  // Not under the mark, when there is one.
  if (!tools->MarkRect().IsEmpty()) { EXPECT_NE(ColorToRGB(gui::PixelOf(shot, right + 5, lineEnd + 2)), ColorToRGB(clBtnShadow)); }
}

TEST_F(BarWindows, CaptionsTurnDownwardsOnAVerticalBar) {
  auto* caption = Button("&Long caption", [](TObject*) {});
  toolbar->ItemLinks().AddItem(caption);
  for (bool rotate : {true, false}) {
    SCOPED_TRACE(rotate);
    toolbar->SetRotateWhenVertical(rotate);
    toolbar->SetDockingStyle(dsTop);
    toolbar->SetDockingStyle(dsLeft);
    gui::PumpUntilIdle(200);
    auto* tools = dynamic_cast<TgxBarControl*>(toolbar->Control());
    ASSERT_NE(tools, nullptr);
    TgxBarItemLink* link = toolbar->ItemLinks().Items(3);
    TBitmap measure;
    measure.SetSize(1, 1);
    measure.Canvas().Font().Assign(tools->Font());
    int text = measure.Canvas().TextWidth("Long caption");
    if (rotate) {
      // Along the bar as long as the text, across it one button deep.
      EXPECT_GE(link->ItemRect.Height(), text);
      EXPECT_LT(link->ItemRect.Width(), text);
      gui::CaptureToFile(*tools, "bars-dock-left-rotated");
    } else {
      EXPECT_GE(link->ItemRect.Width(), text);
    }
  }
}
