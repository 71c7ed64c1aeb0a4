// The bars on multiple-document forms under Xvfb: the frame's main menu bar shows the minimize,
// restore and close buttons of a maximized child, the children's floating bars follow the MDI
// activation, the keyboard serves the active child's manager (or the main form's), and docked
// toolbars of inactive forms track no entry.
#include <cstdlib>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarHooks.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/Graphics.h"

namespace {

// Drives an MDI frame that has its own main menu bar, plus children per test with or without their
// own bar managers. The tests check the frame menu's end buttons, which floating bars are shown,
// which manager answers shortcut keys and whether docked toolbars track the mouse. Input is posted
// or sent as window messages or synthesized keys and followed by gui::PumpUntilIdle, so each check
// sees the state after the messages were handled. The BarMDI fixture makes the frame the
// application's main form for each test and puts the previous one back in TearDown.
TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Sums the absolute differences of the red, green and blue channels, from 0 for equal colours to
// 765 for black against white.
int ColourDistance(TColor a, TColor b) {
  const auto ca = static_cast<COLORREF>(a), cb = static_cast<COLORREF>(b);
  return std::abs(GetRValue(ca) - GetRValue(cb)) + std::abs(GetGValue(ca) - GetGValue(cb)) +
         std::abs(GetBValue(ca) - GetBValue(cb));
}

// A tie counts as face, so a smoothed pixel counts as glyph only when it is strictly nearer the
// text colour.
bool NearerTextThanFace(TColor pixel, TColor text, TColor face) {
  return ColourDistance(pixel, text) < ColourDistance(pixel, face);
}

// A click on a bar's button: both messages are queued first, since the press follows the mouse in a
// loop of its own until the release comes.
void PressAndRelease(TgxBarControl& bar, TPoint p) {
  // MAKELPARAM puts X in the low word and Y in the high word, in the bar window's client
  // coordinates.
  PostMessageA(bar.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
  PostMessageA(bar.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
  gui::PumpUntilIdle();
}

class BarMDI : public testing::Test {
protected:
  void SetUp() override {
    // The main form is saved before the frame replaces it and is restored in TearDown after the
    // frame is gone.
    previousMain = Application->MainForm();
    frame = std::make_unique<TForm>(nullptr);
    frame->SetFormStyle(TFormStyle::fsMDIForm);
    frame->SetBounds(40, 40, 640, 440);
    frame->SetCaption("Frame");
    Application->SetMainForm(frame.get());
    frameManager = new TgxBarManager(frame.get());
    frameMenu = frameManager->Bars().Add();
    frameMenu->SetCaption("Main Menu");
    // The frame menu is the bar whose window the end-button tests read through FrameMenuWindow.
    frameMenu->SetIsMainMenu(true);
    frameMenu->SetDockingStyle(dsTop);
    auto* window = new TgxBarSubItem(frame.get());
    window->SetCaption("&Window");
    frameMenu->ItemLinks().AddItem(window);
    // Ctrl+M on the frame logs "&Frame", the result the keyboard test expects whenever no child
    // manager takes the key.
    frameMenu->ItemLinks().AddItem(Button(frame.get(), "&Frame", scCtrl | 'M'));
    frame->Show();
    frameMenu->SetVisible(true);
    SetForegroundWindow(frame->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    frame.reset();
    Application->SetMainForm(previousMain);
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(TForm* owner, const std::string& caption, TShortCut shortCut = 0) {
    auto* b = new TgxBarButton(owner);
    b->SetCaption(caption);
    if (shortCut) b->SetShortCut(shortCut);
    // The caption is logged as given, ampersand included, so expectations compare against "&A" and
    // "&Frame".
    b->OnClick = [this, caption](TObject*) { log.push_back(caption); };
    return b;
  }
  TForm* Child(const std::string& caption, int left) {
    // The child is owned by the frame and is not shown here; each test shows it or maximizes it
    // first.
    auto* f = new TForm(frame.get());
    f->SetFormStyle(TFormStyle::fsMDIChild);
    f->SetCaption(caption);
    f->SetBounds(left, 10, 260, 200);
    return f;
  }
  // A child with its own manager: a main menu bar with a shortcut, a docked toolbar and a floating one.
  struct ChildBars {
    TForm* Form;
    TgxBarManager* Manager;
    TgxBar *Menu, *Docked, *Floating;
  };
  // With withMenu false, the child's manager has no main menu bar and no Ctrl+K button. The
  // floating bar sits at x 700 with its top at 60 plus left / 4, so children at left 10 and 200
  // get tops 62 and 110.
  ChildBars ChildWithBars(const std::string& name, int left, bool withMenu) {
    ChildBars c{Child(name, left), nullptr, nullptr, nullptr, nullptr};
    c.Manager = new TgxBarManager(c.Form);
    if (withMenu) {
      c.Menu = c.Manager->Bars().Add();
      c.Menu->SetCaption("Main Menu");
      c.Menu->SetIsMainMenu(true);
      c.Menu->SetDockingStyle(dsTop);
      c.Menu->ItemLinks().AddItem(Button(c.Form, "&" + name, scCtrl | 'K'));
    }
    c.Docked = c.Manager->Bars().Add();
    c.Docked->SetCaption(name + " docked");
    c.Docked->SetDockingStyle(dsTop);
    c.Docked->SetRow(1);
    c.Docked->ItemLinks().AddItem(Button(c.Form, name + " tool"));
    c.Floating = c.Manager->Bars().Add();
    c.Floating->SetCaption(name + " floating");
    c.Floating->SetDockingStyle(dsNone);
    c.Floating->FloatLeft = 700;
    c.Floating->FloatTop = 60 + left / 4;
    c.Floating->ItemLinks().AddItem(Button(c.Form, name + " float"));
    return c;
  }
  void ShowBars(const ChildBars& c) {
    if (c.Menu) c.Menu->SetVisible(true);
    c.Docked->SetVisible(true);
    c.Floating->SetVisible(true);
    gui::PumpUntilIdle();
  }
  TgxBarControl* FrameMenuWindow() const { return dynamic_cast<TgxBarControl*>(frameMenu->Control()); }
  // A bar whose control has no allocated handle counts as not shown, as does one whose window is
  // hidden.
  static bool Shown(TgxBar* bar) {
    auto* c = dynamic_cast<TgxBarControl*>(bar->Control());
    return c && c->HandleAllocated() && IsWindowVisible(c->Handle());
  }
  void Activate(TForm* child) {
    // WM_MDIACTIVATE goes to the MDI client window, not the frame, with the child's handle in
    // wParam.
    SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child->Handle()), 0);
    gui::PumpUntilIdle();
  }

  TCustomForm* previousMain = nullptr;
  std::unique_ptr<TForm> frame;
  TgxBarManager* frameManager = nullptr;
  TgxBar* frameMenu = nullptr;
  std::vector<std::string> log;
};

TEST_F(BarMDI, AMaximizedChildPutsItsThreeButtonsAtTheEndOfTheFramesMainMenuBar) {
  TForm* a = Child("A", 10);
  a->Show();
  gui::PumpUntilIdle();
  TgxBarControl* w = FrameMenuWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::None) << "a child that is not maximized shows none";
  EXPECT_TRUE(w->EndButtonRect().IsEmpty());

  a->SetWindowState(TWindowState::wsMaximized);
  gui::PumpUntilIdle();
  ASSERT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::MDI);
  EXPECT_EQ(w->MaximizedMDIChild(), a->Handle());
  // EndButtonSize gives the size of one button; the layout below is built from it.
  TSize b = TgxBarControl::EndButtonSize();
  TRect area = w->EndButtonRect();
  // Three buttons plus a 2-pixel gap before close: with 16-pixel buttons the area is 50 pixels
  // wide.
  EXPECT_EQ(area.Width(), 3 * b.cx + 2);
  // The area ends where the mark begins when the bar has one, else at the client edge.
  EXPECT_EQ(area.Right, w->MarkRect().IsEmpty() ? w->ClientWidth() : w->MarkRect().Left);
  const TRect minimize = w->MDIButtonRect(0), restore = w->MDIButtonRect(1), close = w->MDIButtonRect(2);
  EXPECT_EQ(minimize.Left, area.Left);
  EXPECT_EQ(restore.Left, minimize.Right);
  EXPECT_EQ(close.Left, restore.Right + 2) << "the close button stands 2 pixels apart";
  EXPECT_EQ(close.Right, area.Right);
  for (const TRect& r : {minimize, restore, close}) {
    EXPECT_EQ(r.Width(), b.cx);
    EXPECT_EQ(r.Height(), b.cy);
  }
  // The entries leave room for them.
  for (int i = 0; i < frameMenu->ItemLinks().Count(); ++i)
    EXPECT_LE(frameMenu->ItemLinks().Items(i)->ItemRect.Right, area.Left);

  // Drawn as caption buttons: a raised edge (its light top-left corner is no face colour) with a
  // dark glyph inside. The caption face's glyphs may be smoothed, so a glyph pixel is one nearer the
  // text colour than the face colour.
  gui::CaptureToFile(*w, "bars-mdi-end-buttons");
  TBitmap shot;
  gui::CaptureToBitmap(*w, shot);
  const TColor face = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
  const TColor text = static_cast<TColor>(GetSysColor(COLOR_BTNTEXT));
  for (const TRect& r : {minimize, restore, close}) {
    // The top-left pixel of a raised edge is light, so it must differ from the face colour.
    EXPECT_NE(gui::PixelOf(shot, r.Left, r.Top), face);
    bool glyph = false;
    // The scan stays 2 pixels inside each button to skip its edge, and it stops at the first glyph
    // pixel.
    for (int y = r.Top + 2; y < r.Bottom - 2 && !glyph; ++y)
      for (int x = r.Left + 2; x < r.Right - 2 && !glyph; ++x) glyph = NearerTextThanFace(gui::PixelOf(shot, x, y), text, face);
    EXPECT_TRUE(glyph) << "button at " << r.Left;
  }
  // The gap before the close button is the bar's own face.
  EXPECT_EQ(gui::PixelOf(shot, restore.Right, Centre(restore).Y), face);

  // Restored, the buttons go and the bar gives their room back.
  a->SetWindowState(TWindowState::wsNormal);
  gui::PumpUntilIdle();
  EXPECT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::None);
  // The manager's own close button wins over the child's buttons.
  a->SetWindowState(TWindowState::wsMaximized);
  frameManager->SetShowCloseButton(true);
  gui::PumpUntilIdle();
  w = FrameMenuWindow();
  EXPECT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::Close);
  // In Close mode the area holds one button width and no gap.
  EXPECT_EQ(w->EndButtonRect().Width(), b.cx);
}

TEST_F(BarMDI, EndButtonsSendTheirCommandToTheMaximizedChild) {
  struct Case {
    int Button;
    const char* Name;
  };
  for (const Case& c : {Case{0, "minimize"}, Case{1, "restore"}, Case{2, "close"}}) {
    SCOPED_TRACE(c.Name);
    TForm* child = Child(c.Name, 10);
    bool destroyed = false;
    // Closing destroys the child, so a flag set in OnDestroy tells whether it still exists.
    child->OnDestroy = [&](TObject*) { destroyed = true; };
    child->SetWindowState(TWindowState::wsMaximized);
    child->Show();
    gui::PumpUntilIdle();
    TgxBarControl* w = FrameMenuWindow();
    ASSERT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::MDI);
    // The handle is saved before the click because the close case destroys the form and its
    // window.
    HWND handle = child->Handle();
    PressAndRelease(*w, Centre(w->MDIButtonRect(c.Button)));
    gui::PumpUntilIdle();
    switch (c.Button) {
      case 0:
        EXPECT_TRUE(IsIconic(handle));
        break;
      case 1:
        EXPECT_FALSE(IsZoomed(handle));
        EXPECT_FALSE(IsIconic(handle));
        break;
      default: EXPECT_TRUE(destroyed); break;
    }
    EXPECT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::None) << "no maximized child is left";
    // Only a minimized or restored child is still alive and must be deleted here, before the next
    // case creates a new one.
    if (!destroyed) delete child;
    gui::PumpUntilIdle();
  }
}

TEST_F(BarMDI, AGrayedSystemCommandDisablesItsButton) {
  TForm* a = Child("A", 10);
  a->SetWindowState(TWindowState::wsMaximized);
  a->Show();
  gui::PumpUntilIdle();
  TgxBarControl* w = FrameMenuWindow();
  ASSERT_EQ(w->EndButtons(), TgxBarControl::TEndButtons::MDI);
  EXPECT_TRUE(w->MDIButtonEnabled(0));
  EXPECT_TRUE(w->MDIButtonEnabled(2));
  // Pressed on minimize and released over restore: neither acts.
  TPoint down = Centre(w->MDIButtonRect(0)), up = Centre(w->MDIButtonRect(1));
  PostMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.X, down.Y));
  PostMessageA(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(up.X, up.Y));
  gui::PumpUntilIdle();
  EXPECT_TRUE(IsZoomed(a->Handle()));
  // Releasing over another button leaves no end button pressed.
  EXPECT_EQ(w->EndButtonState(), 0);
  // With FALSE, GetSystemMenu returns the child's own system menu. Graying SC_CLOSE in it changes
  // MDIButtonEnabled at once, with no pump in between, as the next three checks show.
  HMENU menu = GetSystemMenu(a->Handle(), FALSE);
  ASSERT_NE(menu, nullptr);
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_TRUE(w->MDIButtonEnabled(0));
  EXPECT_TRUE(w->MDIButtonEnabled(1));
  EXPECT_FALSE(w->MDIButtonEnabled(2));
  bool closed = false;
  a->OnClose = [&](TObject*, TCloseAction&) { closed = true; };
  PressAndRelease(*w, Centre(w->MDIButtonRect(2)));
  gui::PumpUntilIdle();
  EXPECT_FALSE(closed) << "a disabled button does nothing";
  EXPECT_TRUE(IsZoomed(a->Handle()));
}

TEST_F(BarMDI, AChildsFloatingBarsShowOnlyWhileItIsTheActiveChildOfTheActiveFrame) {
  ChildBars a = ChildWithBars("A", 10, true);
  ChildBars b = ChildWithBars("B", 200, false);
  a.Form->Show();
  b.Form->Show();
  gui::PumpUntilIdle();
  ShowBars(a);
  ShowBars(b);
  // B was shown last, so it is the active child, and the floating bar of A was made while A was
  // inactive.
  ASSERT_EQ(frame->ActiveMDIChild(), b.Form);
  EXPECT_FALSE(Shown(a.Floating)) << "made while its child was not active";
  EXPECT_TRUE(Shown(b.Floating));

  Activate(a.Form);
  EXPECT_TRUE(Shown(a.Floating));
  EXPECT_FALSE(Shown(b.Floating));
  EXPECT_TRUE(Shown(a.Docked)) << "docked bars stay with their child";
  EXPECT_TRUE(Shown(b.Docked));

  // Another form takes the activation from the frame: the child's bars go, and come back with it.
  TForm other(nullptr);
  other.SetBounds(700, 300, 160, 100);
  other.Show();
  SetForegroundWindow(other.Handle());
  gui::PumpUntilIdle();
  EXPECT_FALSE(Shown(a.Floating));
  EXPECT_FALSE(Shown(b.Floating));
  SetForegroundWindow(frame->Handle());
  gui::PumpUntilIdle();
  EXPECT_TRUE(Shown(a.Floating));
  EXPECT_FALSE(Shown(b.Floating));
}

TEST_F(BarMDI, TheKeyboardServesTheActiveChildsManagerElseTheMainForms) {
  ChildBars a = ChildWithBars("A", 10, true);
  ChildBars b = ChildWithBars("B", 200, false);  // a manager without a main menu bar
  TForm* plain = Child("C", 100);                // no manager at all
  for (TForm* f : {a.Form, b.Form, plain}) f->Show();
  gui::PumpUntilIdle();
  ShowBars(a);
  ShowBars(b);
  struct Case {
    TForm* Active;
    const char* Name;
    std::vector<std::string> Fired;  // after Ctrl+K, then Ctrl+M
  };
  // A's manager has a main menu bar, so Ctrl+K fires "&A" and the frame's Ctrl+M fires nothing. B
  // has no main menu bar and C has no manager, so for both only the frame's Ctrl+M fires.
  for (const Case& c : {Case{a.Form, "A", {"&A"}}, Case{b.Form, "B", {"&Frame"}}, Case{plain, "C", {"&Frame"}}}) {
    SCOPED_TRACE(c.Name);
    Activate(c.Active);
    // SendInputKey synthesizes real keyboard input, which goes to the foreground window, so the
    // frame is brought to the front after each activation.
    SetForegroundWindow(frame->Handle());
    gui::PumpUntilIdle();
    ASSERT_EQ(frame->ActiveMDIChild(), c.Active);
    log.clear();
    gui::SendInputKey('K', ssCtrl);
    gui::PumpUntilIdle(300);
    gui::SendInputKey('M', ssCtrl);
    gui::PumpUntilIdle(300);
    EXPECT_EQ(log, c.Fired);
  }
}

TEST_F(BarMDI, DockedToolbarsOfInactiveFormsTrackNoEntry) {
  ChildBars a = ChildWithBars("A", 10, true);
  ChildBars b = ChildWithBars("B", 200, false);
  a.Form->Show();
  b.Form->Show();
  gui::PumpUntilIdle();
  ShowBars(a);
  ShowBars(b);
  auto* docked = dynamic_cast<TgxBarControl*>(a.Docked->Control());
  ASSERT_NE(docked, nullptr);
  TgxBarItemLink* link = a.Docked->ItemLinks().Items(0);
  // The first move to (1,1) puts the mouse outside the entry, so the second move enters it; the
  // result tells whether the bar selected a control.
  auto hover = [&] {
    SendMessageA(docked->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    TPoint p = Centre(link->ItemRect);
    SendMessageA(docked->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
    return docked->SelectedControl() != nullptr;
  };
  ASSERT_EQ(frame->ActiveMDIChild(), b.Form);
  // B is the active child, so A's docked toolbar must not select its entry.
  EXPECT_FALSE(hover()) << "its child is not the active one";
  Activate(a.Form);
  EXPECT_TRUE(hover());
  // The selection is cleared so that a later hover cannot pass on a selection left from this one.
  docked->SetSelectedControl(nullptr);

  // On the frame itself: no tracking while the program is inactive.
  TgxBar* frameTools = frameManager->Bars().Add();
  frameTools->SetCaption("Frame tools");
  frameTools->SetDockingStyle(dsTop);
  frameTools->SetRow(1);
  frameTools->ItemLinks().AddItem(Button(frame.get(), "Frame tool"));
  frameTools->SetVisible(true);
  gui::PumpUntilIdle();
  auto* tools = dynamic_cast<TgxBarControl*>(frameTools->Control());
  ASSERT_NE(tools, nullptr);
  TgxBarItemLink* toolLink = frameTools->ItemLinks().Items(0);
  auto hoverFrame = [&] {
    SendMessageA(tools->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    TPoint p = Centre(toolLink->ItemRect);
    SendMessageA(tools->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
    bool hot = tools->SelectedControl() != nullptr;
    tools->SetSelectedControl(nullptr);
    return hot;
  };
  // The frame test needs the application active at its start, so that deactivating it is the only
  // change between the hovers.
  ASSERT_TRUE(Application->Active());
  EXPECT_TRUE(hoverFrame());
  // Marking the application inactive is enough to stop the frame's docked toolbar from selecting
  // an entry, and activating it again brings tracking back.
  Application->AppActivated(false);
  EXPECT_FALSE(hoverFrame());
  Application->AppActivated(true);
  EXPECT_TRUE(hoverFrame());
}

}  // namespace
