// The bar manager and its form's activation under Xvfb: floating bars show only while their form is
// in use and go when it loses the activation, hides, or loses its window; the customizing dialog and
// the sub-menu editor follow the form; a disabled form hands its activation to the customizing
// dialog; the system commands and the program's deactivation reach the bars.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDesignEditors.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"

namespace {

TPoint BarActivationCentre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

class BarActivation : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(20, 20, 420, 240, "Owner");
    manager = new TgxBarManager(form.get());
    manager->Categories().Add("File");
    menuBar = AddMainMenuBar(*manager);
    file = new TgxBarSubItem(form.get());
    file->SetCaption("&File");
    file->SetCategory(0);
    file->ItemLinks().AddItem(Button("&Open"));
    file->ItemLinks().AddItem(Button("&Save"));
    menuBar->ItemLinks().AddItem(file);
    docked = manager->Bars().Add();
    docked->SetCaption("Docked");
    docked->SetDockingStyle(dsTop);
    docked->SetRow(1);
    docked->ItemLinks().AddItem(Button("Docked tool"));
    floating = FloatingBar("Floating", 460, 40);
    other = std::make_unique<TForm>(nullptr);
    other->SetBounds(460, 200, 220, 120);
    other->SetCaption("Other");
    form->Show();
    menuBar->SetVisible(true);
    docked->SetVisible(true);
    Activate(*form);
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    CloseSubMenuEditor();
    HideCustomizingForm();
    other.reset();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->SetCategory(0);
    return b;
  }
  TgxBar* FloatingBar(const std::string& caption, int left, int top) {
    TgxBar* bar = manager->Bars().Add();
    bar->SetCaption(caption);
    bar->SetDockingStyle(dsNone);
    bar->FloatLeft = left;
    bar->FloatTop = top;
    bar->ItemLinks().AddItem(Button(caption + " tool"));
    return bar;
  }
  static void Activate(TForm& f) {
    SetForegroundWindow(f.Handle());
    SetActiveWindow(f.Handle());
    gui::PumpUntilIdle();
  }
  static TgxBarControl* Window(TgxBar* bar) { return dynamic_cast<TgxBarControl*>(bar->Control()); }
  static bool Shown(TgxBar* bar) {
    TgxBarControl* c = Window(bar);
    return c && c->HandleAllocated() && IsWindowVisible(c->Handle());
  }
  static bool OnScreen(TWinControl* c) { return c && c->HandleAllocated() && IsWindowVisible(c->Handle()); }
  // Opens the File menu from the menu bar, as a click does (at design time a click selects: the
  // entry opens it itself); the open menu window, or none.
  TCustomgxBarControl* OpenFileMenu() {
    auto* bar = Window(menuBar);
    if (!bar) return nullptr;
    if (manager->DesignMode()) {
      if (auto* entry = dynamic_cast<TgxBarSubItemControl*>(menuBar->ItemLinks().Items(0)->Control())) entry->Open(false);
    } else {
      gui::Click(*bar, BarActivationCentre(menuBar->ItemLinks().Items(0)->ItemRect));
    }
    gui::PumpUntilIdle(200);
    return FileMenu();
  }
  TCustomgxBarControl* FileMenu() const {
    auto* menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
    return menu && IsBarControlAlive(menu) ? menu : nullptr;
  }
  bool MenuOpen() const {
    TCustomgxBarControl* menu = FileMenu();
    return menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle());
  }
  // The form is told it is active again (after a made-up deactivation the system sees no change).
  void Reactivate() {
    Activate(*form);
    SendMessageA(form->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    gui::PumpUntilIdle(100);
  }

  std::unique_ptr<TForm> form, other;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *docked = nullptr, *floating = nullptr;
  TgxBarSubItem* file = nullptr;
};

// Whether a floating bar made visible shows at once depends on its form; once the form is shown and
// activated, it shows in every case.
TEST_F(BarActivation, AFloatingBarShowsAtOnceOnlyWhileItsFormIsInUse) {
  TgxBar* second = nullptr;
  struct Case {
    const char* Name;
    std::function<void()> Arrange, Undo;
    bool ShownAtOnce;
  };
  const std::vector<Case> cases = {
      {"the form is the active window", [] {}, [] {}, true},
      {"another form of ours is active",
       [&] {
         other->Show();
         Activate(*other);
       },
       [&] { other->Hide(); }, false},
      {"the form is hidden", [&] { form->Hide(); }, [] {}, false},
      {"one of the manager's floating bars is the active window (its edit entry has the focus)",
       [&] {
         second = FloatingBar("Second", 460, 120);
         second->SetVisible(true);
         ASSERT_TRUE(Shown(second));
         SetActiveWindow(Window(second)->Handle());
         gui::PumpUntilIdle();
         ASSERT_EQ(GetActiveWindow(), Window(second)->Handle());
         ASSERT_TRUE(Shown(second)) << "the activation only passed to our own bar";
       },
       [&] { second->SetVisible(false); }, true},
      {"the manager customizes while another form is active",
       [&] {
         other->Show();
         ShowCustomizingForm(manager);
         Activate(*other);
       },
       [&] {
         HideCustomizingForm();
         other->Hide();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Arrange();
    floating->SetVisible(true);
    ASSERT_NE(Window(floating), nullptr) << "the bar has its window either way";
    EXPECT_TRUE(Window(floating)->HandleAllocated());
    EXPECT_EQ(Shown(floating), c.ShownAtOnce);
    gui::PumpUntilIdle(200);
    EXPECT_EQ(Shown(floating), c.ShownAtOnce) << "nothing shows it before the form is in use";
    if (!c.ShownAtOnce && std::string(c.Name).rfind("another form", 0) == 0)
      gui::CaptureWindowToFile(GetDesktopWindow(), "bars-floating-on-inactive-form");
    c.Undo();
    form->Show();
    Activate(*form);
    EXPECT_TRUE(Shown(floating)) << "the form's activation shows it";
    if (!c.ShownAtOnce && std::string(c.Name).rfind("another form", 0) == 0)
      gui::CaptureWindowToFile(GetDesktopWindow(), "bars-floating-after-activation");
    floating->SetVisible(false);
    gui::PumpUntilIdle(100);
  }
}

TEST_F(BarActivation, ABarTakenOffItsDockOnAnInactiveFormStaysOnScreen) {
  other->Show();
  Activate(*other);
  ASSERT_TRUE(Shown(docked));
  ToggleBarDocking(Window(docked));
  gui::PumpUntilIdle();
  ASSERT_NE(Window(docked), nullptr);
  EXPECT_FALSE(Window(docked)->IsDocked());
  EXPECT_TRUE(Shown(docked)) << "a bar the user moves does not vanish";
}

// Where the activation goes decides whether the floating bars stay; an open menu of the manager
// closes unless the activation only passes to one of its bars.
TEST_F(BarActivation, DeactivationHidesTheFloatingBarsUnlessOurOwnWindowTakesOver) {
  floating->SetVisible(true);
  ASSERT_TRUE(Shown(floating));
  HWND plain = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "plain", WS_POPUP, 600, 400, 80, 40, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(plain, nullptr);
  struct Case {
    const char* Name;
    std::function<HWND()> To;
    bool Customizing, BarsStay, MenuStays;
  };
  const std::vector<Case> cases = {
      {"another form of ours", [&] { return other->Handle(); }, false, false, false},
      {"another program (no window of ours)", [] { return HWND{}; }, false, false, false},
      {"the application window", [] { return Application->Handle(); }, false, false, false},
      {"a window of ours that is no form", [&] { return plain; }, false, true, false},
      {"one of the manager's floating bars", [&] { return Window(floating)->Handle(); }, false, true, true},
      {"the customizing dialog while customizing", [] { return CustomizingForm()->Handle(); }, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Customizing) ShowCustomizingForm(manager);
    Reactivate();
    if (!c.Customizing) { ASSERT_NE(OpenFileMenu(), nullptr); }
    ASSERT_TRUE(Shown(floating));
    SendMessageA(form->Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(c.To()));
    EXPECT_EQ(Shown(floating), c.BarsStay);
    if (!c.Customizing) { EXPECT_EQ(MenuOpen(), c.MenuStays); }
    TCustomgxBarControl::CloseActiveChain();
    HideCustomizingForm();
    gui::PumpUntilIdle(100);
  }
  DestroyWindow(plain);
}

// While the bars are customized, a disabled form hands its activation to the customizing dialog, so
// that the dialog, not a form that takes no input, ends up active.
TEST_F(BarActivation, ADisabledFormHandsItsActivationToTheCustomizingDialog) {
  ShowCustomizingForm(manager);
  TgxBarCustomizingForm* dlg = CustomizingForm();
  ASSERT_NE(dlg, nullptr);
  gui::PumpUntilIdle();
  struct Case {
    const char* Name;
    bool FormEnabled, DialogEnabled;
    bool DialogEndsActive;
  };
  for (const Case& c : {Case{"an enabled form keeps its activation", true, true, false},
                        Case{"a disabled form passes it on", false, true, true},
                        Case{"not to a dialog that is disabled itself (a box of its own is up)", false, false, false}}) {
    SCOPED_TRACE(c.Name);
    other->Show();
    Activate(*other);
    EnableWindow(form->Handle(), c.FormEnabled);
    EnableWindow(dlg->Handle(), c.DialogEnabled);
    SetActiveWindow(form->Handle());
    gui::PumpUntilIdle();
    EXPECT_EQ(GetActiveWindow() == dlg->Handle(), c.DialogEndsActive);
    EXPECT_EQ(dlg->Active(), c.DialogEndsActive) << "the dialog got the activation message";
    if (c.DialogEndsActive) gui::CaptureWindowToFile(GetDesktopWindow(), "bars-customizing-takes-activation");
    EnableWindow(form->Handle(), TRUE);
    EnableWindow(dlg->Handle(), TRUE);
    other->Hide();
    gui::PumpUntilIdle(100);
  }
  // Not customizing, a disabled form passes nothing on (there is no dialog to pass it to).
  HideCustomizingForm();
  gui::PumpUntilIdle();
  other->Show();
  Activate(*other);
  EnableWindow(form->Handle(), FALSE);
  SetActiveWindow(form->Handle());
  gui::PumpUntilIdle();
  EXPECT_EQ(CustomizingForm(), nullptr);
  EnableWindow(form->Handle(), TRUE);
}

TEST_F(BarActivation, HidingTheFormTakesItsFloatingBarsAndItsCustomizingWindowsAlong) {
  floating->SetVisible(true);
  ASSERT_TRUE(Shown(floating));
  ASSERT_NE(OpenFileMenu(), nullptr);
  form->Hide();
  gui::PumpUntilIdle();
  EXPECT_FALSE(Shown(floating));
  EXPECT_FALSE(MenuOpen());
  form->Show();
  Activate(*form);
  EXPECT_TRUE(Shown(floating));

  // Customizing: the dialog and the sub-menu editor (with its menu) go and come with the form.
  ShowCustomizingForm(manager);
  TgxBarSubMenuEditor* editor = ShowSubMenuEditor(manager, &file->ItemLinks());
  ASSERT_NE(editor, nullptr);
  gui::PumpUntilIdle();
  TgxBarCustomizingForm* dlg = CustomizingForm();
  ASSERT_NE(dlg, nullptr);
  auto menu = [&] { return dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl()); };
  ASSERT_TRUE(OnScreen(dlg));
  ASSERT_TRUE(OnScreen(editor));
  ASSERT_TRUE(OnScreen(menu()));
  form->Hide();
  gui::PumpUntilIdle();
  EXPECT_FALSE(OnScreen(dlg));
  EXPECT_FALSE(OnScreen(editor));
  EXPECT_FALSE(OnScreen(menu()));
  EXPECT_FALSE(Shown(floating));
  form->Show();
  gui::PumpUntilIdle();
  EXPECT_TRUE(OnScreen(dlg));
  EXPECT_TRUE(OnScreen(editor));
  ASSERT_TRUE(OnScreen(menu()));
  RECT e, m;
  GetWindowRect(editor->Handle(), &e);
  GetWindowRect(menu()->Handle(), &m);
  EXPECT_EQ(m.top, e.bottom) << "the menu is back under its editor";
  EXPECT_EQ(m.left, e.left);
  EXPECT_TRUE(manager->CustomizingMode());
}

// Minimize hides, maximize and restore show (without activating the bar); a close request only
// closes the menus: the bars go with the form's window, so a refused close keeps them.
TEST_F(BarActivation, SystemCommandsHideAndShowTheFloatingBars) {
  floating->SetVisible(true);
  ASSERT_TRUE(Shown(floating));
  bool refuse = true;
  form->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = !refuse; };
  struct Case {
    UINT Command;
    const char* Name;
    bool DesignMode;
    bool HiddenBefore, ShownAfter;
  };
  for (const Case& c : {Case{SC_MAXIMIZE, "maximize", false, true, true},
                        Case{SC_RESTORE, "restore", false, true, true},
                        Case{SC_MINIMIZE, "minimize", false, false, false},
                        Case{SC_RESTORE, "restore after minimize", false, false, true},
                        Case{SC_CLOSE, "close, refused", false, false, true},
                        Case{SC_CLOSE, "close at design time, refused", true, false, true}}) {
    SCOPED_TRACE(c.Name);
    manager->SetDesignMode(c.DesignMode);
    if (!IsIconic(form->Handle())) {
      Activate(*form);
      if (c.Command == SC_CLOSE) { ASSERT_NE(OpenFileMenu(), nullptr); }
    }
    if (c.HiddenBefore) ShowWindow(Window(floating)->Handle(), SW_HIDE);
    HWND active = GetActiveWindow();
    SendMessageA(form->Handle(), WM_SYSCOMMAND, c.Command, 0);
    gui::PumpUntilIdle();
    EXPECT_EQ(Shown(floating), c.ShownAfter);
    EXPECT_FALSE(MenuOpen());
    if (c.ShownAfter && c.Command != SC_CLOSE) { EXPECT_NE(GetActiveWindow(), Window(floating)->Handle()); }
    if (c.Command == SC_CLOSE) { EXPECT_TRUE(IsWindowVisible(form->Handle())) << "the close was refused"; }
    (void)active;
  }
  manager->SetDesignMode(false);
  refuse = false;
}

// The program loses the activation: the floating bars go, and no toolbar keeps an entry lit for a
// mouse that went elsewhere.
TEST_F(BarActivation, TheProgramsDeactivationHidesBarsAndDropsTheSelection) {
  floating->SetVisible(true);
  ASSERT_TRUE(Shown(floating));
  TgxBarControl* tools = Window(docked);
  ASSERT_NE(tools, nullptr);
  const TRect r = docked->ItemLinks().Items(0)->ItemRect;
  TPoint at = BarActivationCentre(r);
  TPoint screen = tools->ClientToScreen(at);
  SetCursorPos(screen.X, screen.Y);
  SendMessageA(tools->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.X, at.Y));
  gui::PumpUntilIdle(200);
  ASSERT_NE(tools->SelectedControl(), nullptr) << "the entry under the mouse is lit";
  manager->SetSelectedControl(tools->SelectedControl());
  SendMessageA(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
  EXPECT_EQ(tools->SelectedControl(), nullptr);
  EXPECT_EQ(manager->SelectedControl(), nullptr);
  EXPECT_EQ(manager->HintControl, nullptr);
  EXPECT_FALSE(Shown(floating));
  SendMessageA(form->Handle(), WM_ACTIVATEAPP, TRUE, 0);
  Reactivate();
  EXPECT_TRUE(Shown(floating));
  SetCursorPos(0, 0);
}

// A form that gets a new window (made a frame for child forms here) keeps its floating bars: they
// went with the old window, which owned them, and come back with the new one; a hidden bar stays
// hidden.
TEST_F(BarActivation, FloatingBarsComeBackWhenTheFormsWindowIsMadeAgain) {
  TgxBar* second = FloatingBar("Second", 460, 120);
  TgxBar* hidden = FloatingBar("Hidden", 460, 200);
  floating->SetVisible(true);
  second->SetVisible(true);
  ASSERT_TRUE(Shown(floating));
  ASSERT_TRUE(Shown(second));
  const HWND before = form->Handle();
  form->SetFormStyle(TFormStyle::fsMDIForm);
  gui::PumpUntilIdle();
  ASSERT_TRUE(form->HandleAllocated());
  ASSERT_FALSE(IsWindow(before)) << "the form has a new window";
  for (TgxBar* bar : {floating, second}) {
    SCOPED_TRACE(bar->Caption());
    EXPECT_TRUE(bar->Visible());
    ASSERT_NE(Window(bar), nullptr);
    ASSERT_TRUE(Window(bar)->HandleAllocated());
    EXPECT_TRUE(IsWindow(Window(bar)->Handle()));
    EXPECT_EQ(GetWindow(Window(bar)->Handle(), GW_OWNER), form->Handle()) << "owned by the new window";
  }
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->Control(), nullptr);
  ASSERT_TRUE(IsWindowVisible(form->Handle()));
  Activate(*form);
  EXPECT_TRUE(Shown(floating));
  EXPECT_TRUE(Shown(second));
  EXPECT_TRUE(Shown(docked)) << "the docked bars come back with the form's children";
  EXPECT_TRUE(Shown(menuBar));
}

// The layout is saved when the form goes (the form has let go of its window by the time the window
// is destroyed); a form that only gets a new window saves nothing.
TEST_F(BarActivation, TheLayoutIsSavedWhenTheFormGoesNotWhenItsWindowIsMadeAgain) {
  TempDir dir;
  const std::string path = dir.File("layout.ini");
  form->SetName("fmOwner");
  manager->SetName("gxBarManager1");
  manager->StoreInIniFile = true;
  manager->IniFileName = path;
  floating->SetVisible(true);
  form->SetBorderStyle(TFormBorderStyle::bsSingle);
  gui::PumpUntilIdle();
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing saved for a new window";
  form.reset();
  gui::PumpUntilIdle(200);
  ASSERT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << "saved as the form went";
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Caption=Floating"), std::string::npos) << text;
  EXPECT_NE(text.find("FloatLeft=460"), std::string::npos) << text;
}

}  // namespace
