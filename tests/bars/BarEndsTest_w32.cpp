// The ends of the bars under Xvfb: the main menu bar's close button, the size grip of a borderless
// bar in the bottom dock, and help asked for on a bar entry or inside an open menu.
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
#include "classlib/Graphics.h"
#include "classlib/WinGuards.h"

namespace {

// Integer midpoint of a rect, rounded down by integer division. For example, Left 10 and Right 31
// give X 20. Synthetic clicks aim here, and the help tests compare the point the handler receives
// against this centre.
TPoint BarEndsCentre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// One call caught by the help handler set in SetUp: the help context, whether the help was asked
// for as a pop-up, and the screen point it was asked at.
struct HelpCall {
  int Context;
  bool Popup;
  TPoint Point;
};

// Builds a form with the main menu bar on row 0 and the toolbar on row 1. Open is linked from both
// the File menu and the toolbar. File has help context 100, and Open, Save and Print have 101, 0
// and 103, so every help test can tell which entry answered. Save's 0 stands for an entry without
// a help context.
class BarEnds : public testing::Test {
protected:
  void SetUp() override {
    // The bars, the sub item and the buttons are built with the form passed to them. The fixture
    // never deletes them; TearDown only resets the form.
    form = MakeBarTestForm(70, 70, 500, 320, "Bar ends");
    manager = new TgxBarManager(form.get());
    menuBar = AddMainMenuBar(*manager);
    menuBar->SetRow(0);
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Toolbar");
    toolbar->SetDockingStyle(dsTop);
    toolbar->SetRow(1);
    toolbar->OneOnRow = true;
    file = new TgxBarSubItem(form.get());
    file->SetCaption("&File");
    file->HelpContext = 100;
    open = Button("&Open", 101);
    save = Button("&Save", 0);
    print = Button("&Print", 103);
    file->ItemLinks().AddItem(open);
    file->ItemLinks().AddItem(save);
    menuBar->ItemLinks().AddItem(file);
    toolbar->ItemLinks().AddItem(open);
    toolbar->ItemLinks().AddItem(print);
    // Every help request lands in `help` instead of opening anything, so tests can count and
    // inspect the calls. The lambda captures this, which is why TearDown clears the handler first.
    SetBarHelpHandler([this](int context, bool popup, TPoint point) { help.push_back({context, popup, point}); });
  }
  void Show() {
    // The form shows before the bars turn visible. It is brought to the foreground so that
    // injected mouse and key input reaches it. Pumping until idle lets layout and painting finish
    // before any rect or pixel is read.
    form->Show();
    menuBar->SetVisible(true);
    toolbar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    // The order matters. The handler is cleared first, then any open menu chain closes while the
    // form still exists. The form is destroyed after that, and the final pump handles the messages
    // from its destruction before the next test starts.
    SetBarHelpHandler(nullptr);
    TCustomgxBarControl::CloseActiveChain();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption, int helpContext) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->HelpContext = helpContext;
    return b;
  }
  // Returns null when the bar's control is not a TgxBarControl, so the tests assert on it before
  // use. After changing a manager setting, the tests fetch it again instead of keeping an earlier
  // pointer.
  static TgxBarControl* Window(TgxBar* bar) { return dynamic_cast<TgxBarControl*>(bar->Control()); }
  static TPoint ScreenOf(TgxBarControl* w, TPoint windowPoint) {
    RECT r;
    GetWindowRect(w->Handle(), &r);
    return {r.left + windowPoint.X, r.top + windowPoint.Y};
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *toolbar = nullptr;
  TgxBarSubItem* file = nullptr;
  TgxBarButton *open = nullptr, *save = nullptr, *print = nullptr;
  // Filled in call order by the handler. Tests clear it between cases that count calls.
  std::vector<HelpCall> help;
};

TEST_F(BarEnds, TheMainMenuBarEndsWithACloseButtonThatActsOnlyWhenReleasedOverIt) {
  manager->SetShowCloseButton(true);
  int clicks = 0;
  manager->OnCloseButtonClick = [&](TObject* sender) {
    EXPECT_EQ(sender, manager);
    ++clicks;
  };
  Show();
  TgxBarControl* w = Window(menuBar);
  ASSERT_NE(w, nullptr);
  // The end button must be exactly EndButtonSize. It must end where the mark begins, or at the
  // client's right edge when there is no mark, and every entry must end at or before its left
  // side.
  TRect end = w->EndButtonRect();
  ASSERT_FALSE(end.IsEmpty());
  TSize size = TgxBarControl::EndButtonSize();
  EXPECT_EQ(end.Width(), size.cx);
  EXPECT_EQ(end.Height(), size.cy);
  int endOfBar = w->MarkRect().IsEmpty() ? w->ClientWidth() : w->MarkRect().Left;
  EXPECT_EQ(end.Right, endOfBar);
  EXPECT_GE(w->ClientHeight(), size.cy);
  for (int i = 0; i < menuBar->ItemLinks().Count(); ++i) EXPECT_LE(menuBar->ItemLinks().Items(i)->ItemRect.Right, end.Left);
  // Only the main menu bar has it.
  EXPECT_TRUE(Window(toolbar)->EndButtonRect().IsEmpty());
  // Writes a screenshot under the given name; the assertions do not depend on it.
  gui::CaptureToFile(*w, "bars-menu-close-button");

  // `off` is 80 pixels left of and 80 pixels below the button's centre, well outside it.
  TPoint on = w->ClientToScreen(BarEndsCentre(end));
  TPoint off{on.X - 80, on.Y + 80};
  int pressedState = -1, offState = -1;
  HWND captured = nullptr;
  // Press on the button, then read its state while it holds the mouse: state 2 with capture on the
  // bar window means pressed. Moving off drops the state to 0. Releasing off the button gives no
  // click and gives up the capture.
  gui::RunSteps({[&] { gui::SendInputMouse(0, on); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); },
                 [&] {
                   pressedState = w->EndButtonState();
                   captured = GetCapture();
                 },
                 [&] { gui::SendInputMouse(0, off); },
                 [&] { offState = w->EndButtonState(); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, off); }});
  EXPECT_EQ(pressedState, 2);
  EXPECT_EQ(captured, w->Handle());
  EXPECT_EQ(offState, 0);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(GetCapture(), nullptr);

  // A full press and release on the button runs OnCloseButtonClick once, with the manager as
  // sender, and returns the state to 0.
  gui::RunSteps({[&] { gui::SendInputMouse(0, on); }, [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); }, [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, on); }});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(w->EndButtonState(), 0);

  // Once the option is off and the bar has been laid out again, the end button has no rect.
  manager->SetShowCloseButton(false);
  gui::PumpUntilIdle(200);
  EXPECT_TRUE(w->EndButtonRect().IsEmpty());
}

TEST_F(BarEnds, AFlatCloseButtonHasAThinRaisedEdgeThatSinksWhilePressed) {
  manager->SetShowCloseButton(true);
  manager->SetFlatCloseButton(true);
  Show();
  TgxBarControl* w = Window(menuBar);
  ASSERT_NE(w, nullptr);
  TRect end = w->EndButtonRect();
  ASSERT_FALSE(end.IsEmpty());
  TBitmap shot;
  gui::CaptureToBitmap(*w, shot);
  gui::CaptureToFile(*w, "bars-menu-close-flat");
  // Pixels are read 3 rows below the top to stay off the corners. Highlight in the left column and
  // shadow in the right column make a raised edge.
  EXPECT_EQ(ColorToRGB(gui::PixelOf(shot, end.Left, end.Top + 3)), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(ColorToRGB(gui::PixelOf(shot, end.Right - 1, end.Top + 3)), ColorToRGB(clBtnShadow));

  TPoint on = w->ClientToScreen(BarEndsCentre(end));
  COLORREF pressedLeft = 0, pressedRight = 0;
  gui::RunSteps({[&] { gui::SendInputMouse(0, on); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); },
                 [&] {
                   // Read straight from the screen: the harness's capture pumps messages, and the
                   // next step's release, run inside that pump, would never reach the button's loop.
                   UpdateWindow(w->Handle());
                   RECT r;
                   GetClientRect(w->Handle(), &r);
                   TBitmap pressed;
                   pressed.SetSize(r.right, r.bottom);
                   // Copies the client area from the window's DC into a bitmap. GdiFlush lets any
                   // batched GDI drawing finish before pixels are read.
                   BitBlt(pressed.Canvas().Handle(), 0, 0, r.right, r.bottom, TWindowDC(w->Handle()), 0, 0, SRCCOPY);
                   GdiFlush();
                   pressedLeft = ColorToRGB(gui::PixelOf(pressed, end.Left, end.Top + 3));
                   pressedRight = ColorToRGB(gui::PixelOf(pressed, end.Right - 1, end.Top + 3));
                 },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {on.X, on.Y + 100}); }});
  // While pressed, the edge colours swap: shadow on the left and highlight on the right.
  EXPECT_EQ(pressedLeft, ColorToRGB(clBtnShadow));
  EXPECT_EQ(pressedRight, ColorToRGB(clBtnHighlight));
}

// With ShowHelpButton the main menu bar ends with a help button (before the close button when
// that shows too) drawn with the manager's HelpButtonGlyph; a click runs OnHelpButtonClick, or
// without a handler asks for the help of the manager's HelpContext at the button.
TEST_F(BarEnds, TheMainMenuBarShowsAHelpButtonThatAsksForHelp) {
  Show();
  TgxBarControl* w = Window(menuBar);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->HelpButtonRect().IsEmpty()) << "off by default";
  // Without a glyph of the manager's the button shows the system's "?".
  manager->SetShowHelpButton(true);
  gui::PumpUntilIdle(200);
  w = Window(menuBar);
  ASSERT_NE(w, nullptr);
  ASSERT_FALSE(w->HelpButtonRect().IsEmpty());
  gui::CaptureToFile(*w, "bars-menu-help-button-plain");
  // The glyph: green, framed by the transparent colour.
  TBitmap glyph;
  // A 10×10 glyph filled with the manager's ImageListBkColor, with a green square from 2 to 8
  // inside. This leaves a 2-pixel frame in the transparent colour around the green.
  glyph.SetSize(10, 10);
  glyph.Canvas().Brush().SetColor(manager->ImageListBkColor);
  glyph.Canvas().FillRect(Rect(0, 0, 10, 10));
  glyph.Canvas().Brush().SetColor(static_cast<TColor>(0x00C000));
  glyph.Canvas().FillRect(Rect(2, 2, 8, 8));
  manager->SetHelpButtonGlyph(glyph);
  gui::PumpUntilIdle(200);
  w = Window(menuBar);
  ASSERT_NE(w, nullptr);
  TRect button = w->HelpButtonRect();
  ASSERT_FALSE(button.IsEmpty());
  const TSize size = TgxBarControl::EndButtonSize();
  EXPECT_EQ(button.Width(), size.cx);
  EXPECT_EQ(button.Height(), size.cy);
  // Like the close button, the help button ends at the mark's left side or at the client's right
  // edge.
  EXPECT_EQ(button.Right, w->MarkRect().IsEmpty() ? w->ClientWidth() : w->MarkRect().Left);
  for (int i = 0; i < menuBar->ItemLinks().Count(); ++i) EXPECT_LE(menuBar->ItemLinks().Items(i)->ItemRect.Right, button.Left);
  EXPECT_TRUE(Window(toolbar)->HelpButtonRect().IsEmpty()) << "only the main menu bar has it";
  TBitmap shot;
  gui::CaptureToBitmap(*w, shot);
  gui::CaptureToFile(*w, "bars-menu-help-button");
  const TPoint mid = BarEndsCentre(button);
  // The centre must show the glyph's green, compared on the low 24 bits. Four pixels left of the
  // centre should fall in the frame, where the button face shows through.
  EXPECT_EQ(gui::PixelOf(shot, mid.X, mid.Y) & 0xFFFFFF, static_cast<TColor>(0x00C000)) << "the glyph";
  EXPECT_EQ(ColorToRGB(gui::PixelOf(shot, mid.X - 4, mid.Y)), ColorToRGB(clBtnFace)) << "its transparent frame";
  // The rightmost column is not the face colour, which proves a drawn edge.
  EXPECT_NE(ColorToRGB(gui::PixelOf(shot, button.Right - 1, mid.Y)), ColorToRGB(clBtnFace)) << "an edge";

  // The close button follows it.
  manager->SetShowCloseButton(true);
  gui::PumpUntilIdle(200);
  w = Window(menuBar);
  button = w->HelpButtonRect();
  const TRect close = w->EndButtonRect();
  // With both buttons shown, the help button ends exactly where the close button begins.
  EXPECT_EQ(button.Right, close.Left);
  gui::CaptureToBitmap(*w, shot);
  gui::CaptureToFile(*w, "bars-menu-help-and-close");
  // The two outer columns on each side match pixel for pixel, so both buttons carry the same edge.
  for (int dx : {0, 1}) {
    EXPECT_EQ(gui::PixelOf(shot, button.Left + dx, mid.Y), gui::PixelOf(shot, close.Left + dx, mid.Y)) << "edged like the close button";
    EXPECT_EQ(gui::PixelOf(shot, button.Right - 1 - dx, mid.Y), gui::PixelOf(shot, close.Right - 1 - dx, mid.Y));
  }

  std::vector<TObject*> handled;
  // Three cases: a handler with release over the button, no handler with release over it, and
  // release off the button.
  const struct {
    const char* what;
    bool handler, releasedOver;
  } cases[] = {{"the handler takes the click", true, true},
               {"without a handler the manager's help context opens", false, true},
               {"released off the button: nothing", false, false}};
  // The context that the no-handler case must ask for.
  manager->HelpContext = 77;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    handled.clear();
    help.clear();
    if (c.handler) manager->OnHelpButtonClick = [&](TObject* sender) { handled.push_back(sender); };
    else manager->OnHelpButtonClick = nullptr;
    const TPoint on = w->ClientToScreen(BarEndsCentre(button));
    // The release happens at the press point, or 80 pixels left and 80 pixels down for the
    // off-button case.
    const TPoint release = c.releasedOver ? on : TPoint{on.X - 80, on.Y + 80};
    int pressedState = -1;
    gui::RunSteps({[&] { gui::SendInputMouse(0, on); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); },
                   [&] { pressedState = w->HelpButtonState(); },
                   [&] { gui::SendInputMouse(0, release); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, release); }});
    EXPECT_EQ(pressedState, 2);
    EXPECT_EQ(w->HelpButtonState(), 0);
    // The handler is called once, with the manager as sender, only when it is set and the release
    // lands on the button.
    EXPECT_EQ(handled, c.handler && c.releasedOver ? std::vector<TObject*>{manager} : std::vector<TObject*>{});
    // Without a handler, a release over the button gives one non-pop-up request for context 77, at
    // the screen point of the press.
    if (!c.handler && c.releasedOver) {
      ASSERT_EQ(help.size(), 1u);
      EXPECT_EQ(help[0].Context, 77);
      EXPECT_FALSE(help[0].Popup);
      EXPECT_EQ(help[0].Point, on);
    } else {
      EXPECT_TRUE(help.empty());
    }
  }
  // Cleared here because the lambda captures the local `handled`.
  manager->OnHelpButtonClick = nullptr;

  manager->SetShowHelpButton(false);
  gui::PumpUntilIdle(200);
  w = Window(menuBar);
  EXPECT_TRUE(w->HelpButtonRect().IsEmpty());
  // With the help button gone, the close button moves back to the end of the bar.
  EXPECT_EQ(w->EndButtonRect().Right, w->MarkRect().IsEmpty() ? w->ClientWidth() : w->MarkRect().Left);
}

TEST_F(BarEnds, ABorderlessBottomBarShowsTheSizeGripThatSizesTheForm) {
  TgxBar* status = manager->Bars().Add();
  status->SetCaption("Status");
  // Two bars in the bottom dock: this borderless one on the default row, and a bordered one on row
  // 1. Only the borderless bar is expected to show the grip.
  status->SetBorderStyle(TgxBarBorderStyle::bbsNone);
  status->SetDockingStyle(dsBottom);
  status->ItemLinks().AddItem(Button("Ready", 0));
  TgxBar* bordered = manager->Bars().Add();
  bordered->SetCaption("Bordered");
  bordered->SetDockingStyle(dsBottom);
  bordered->SetRow(1);
  bordered->ItemLinks().AddItem(Button("Other", 0));
  Show();
  status->SetVisible(true);
  bordered->SetVisible(true);
  gui::PumpUntilIdle(300);
  TgxBarControl* w = Window(status);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->DockedFrame().ShowsSizeGrip());
  EXPECT_FALSE(Window(bordered)->DockedFrame().ShowsSizeGrip());
  // The grip's size comes from the system's horizontal scroll bar metrics.
  int cx = GetSystemMetrics(SM_CXHSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  RECT win;
  GetWindowRect(w->Handle(), &win);
  TPoint client = w->ClientToScreen({0, 0});
  // The client area starts 2 pixels below the window's top with no left inset, and the grip's
  // width is taken off the right. So in client coordinates the grip spans ClientWidth to
  // ClientWidth + cx across the bottom cy rows.
  EXPECT_EQ(client.Y - win.top, 2);
  EXPECT_EQ(client.X, win.left);
  EXPECT_EQ(w->ClientWidth(), win.right - win.left - cx);
  TRect grip = w->DockedFrame().SizeGripRect();
  EXPECT_EQ(grip, Rect(w->ClientWidth(), w->ClientHeight() - cy, w->ClientWidth() + cx, w->ClientHeight()));
  gui::CaptureWindowToFile(w->Handle(), "bars-bottom-size-grip");

  struct Probe {
    TPoint At;  // client coordinates
    LRESULT Hit;
  };
  // WM_NCHITTEST takes screen coordinates packed by MAKELPARAM. The grip's centre reports the
  // bottom-right sizing corner. A point on the bar's left and a point just above the grip both
  // stay client.
  for (const Probe& p : {Probe{BarEndsCentre(grip), HTBOTTOMRIGHT}, Probe{{5, w->ClientHeight() / 2}, HTCLIENT},
                         Probe{{grip.Left + 2, grip.Top - 1}, HTCLIENT}}) {
    TPoint s = w->ClientToScreen(p.At);
    EXPECT_EQ(SendMessageA(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(s.X, s.Y)), p.Hit) << p.At.X << "," << p.At.Y;
  }

  // Dragging the grip sizes the form from its bottom-right corner.
  RECT before;
  GetWindowRect(form->Handle(), &before);
  TPoint from = w->ClientToScreen(BarEndsCentre(grip));
  TPoint to{from.X + 40, from.Y + 30};
  // Dragging through an intermediate point to a total of +40, +30 keeps the form's top-left fixed
  // and grows its right and bottom edges by exactly that amount.
  gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, from); },
                 [&] { gui::SendInputMouse(0, {from.X + 20, from.Y + 15}); },
                 [&] { gui::SendInputMouse(0, to); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  RECT after;
  GetWindowRect(form->Handle(), &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right - before.right, 40);
  EXPECT_EQ(after.bottom - before.bottom, 30);
}

TEST_F(BarEnds, F1InAnOpenMenuAsksForTheSelectedEntrysHelpAndClosesTheMenus) {
  Show();
  auto* bar = Window(menuBar);
  ASSERT_NE(bar, nullptr);
  // Keyboard menu mode on the bar, then Down opens File with Open (context 101) selected.
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  gui::PumpUntilIdle(200);
  auto* menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->SelectedControl(), file->ItemLinks().Items(0)->Control());
  // Through the keyboard hook, as the user presses it.
  gui::SendInputKey(VK_F1);
  // Waits up to 2000 ms for the handler to run.
  gui::PumpUntil([&] { return !help.empty(); }, 2000);
  ASSERT_EQ(help.size(), 1u);
  // Open's context arrives as a non-pop-up request. Afterwards no bar control is active and the
  // File menu's control is gone.
  EXPECT_EQ(help[0].Context, 101);
  EXPECT_FALSE(help[0].Popup);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(file->ItemLinks().BarControl(), nullptr);

  // The menu bar alone in menu mode: its selected entry answers.
  bar->ActivateFromKeyboard();
  // F1 goes straight to the bar with no menu open, so the selected File entry answers with 100.
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_F1, 0);
  gui::PumpUntilIdle(200);
  ASSERT_EQ(help.size(), 2u);
  EXPECT_EQ(help[1].Context, 100);
  EXPECT_EQ(ActiveBarControl(), nullptr);

  // An entry without a help context asks nothing, but the menus still close.
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  gui::PumpUntilIdle(200);
  menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
  ASSERT_NE(menu, nullptr);
  // Down moves the selection to Save, whose context is 0. F1 then adds no request, but the menus
  // still close.
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(menu->SelectedControl(), file->ItemLinks().Items(1)->Control());
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_F1, 0);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(help.size(), 2u);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

TEST_F(BarEnds, HelpOnAToolbarEntryComesFromTheEntryUnderThePoint) {
  Show();
  TgxBarControl* w = Window(toolbar);
  ASSERT_NE(w, nullptr);
  TgxBarItemLink* printLink = toolbar->ItemLinks().Items(1);
  // Builds a WM_HELP request the way the system sends it for a bar window, with MousePos in screen
  // coordinates.
  auto ask = [&](TPoint clientPoint) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.hItemHandle = w->Handle();
    TPoint s = w->ClientToScreen(clientPoint);
    info.MousePos = {s.X, s.Y};
    // As the system sends it to the window clicked with the help cursor; it goes up to the form.
    SendMessageA(w->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  };
  // Two pixels inside Print's rect.
  TPoint inPrint{printLink->ItemRect.Left + 2, printLink->ItemRect.Top + 2};
  ask(inPrint);
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].Context, 103);
  EXPECT_FALSE(help[0].Popup);
  // The reported point is the screen centre of the entry's rect, not the point the request came
  // with.
  EXPECT_EQ(help[0].Point, w->ClientToScreen(BarEndsCentre(printLink->ItemRect)));

  // With the help button in the form's caption the help shows as a pop-up.
  SetWindowLongPtrA(form->Handle(), GWL_EXSTYLE, GetWindowLongPtrA(form->Handle(), GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  ask(inPrint);
  ASSERT_EQ(help.size(), 2u);
  EXPECT_TRUE(help[1].Popup);

  // Off every entry, or a request that did not come from a bar: nothing.
  ask({-2, 2});
  HELPINFO other{};
  other.cbSize = sizeof other;
  other.iContextType = HELPINFO_WINDOW;
  other.hItemHandle = form->Handle();
  other.MousePos = {0, 0};
  SendMessageA(form->Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(help.size(), 2u);
}

}  // namespace
