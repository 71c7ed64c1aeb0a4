// Moving toolbars with the mouse under Xvfb: a docked bar dragged off by its grip floats, a floating
// bar dragged by its caption docks at the edge it reaches after the docking wait (not while Ctrl is
// held), double clicks float and dock, and a bar that may go nowhere stays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

namespace {

// The moves of a drag, one every 40 ms, posted to whoever holds the mouse (with the pointer put
// there too, as the docking wait reads it); then the release.
std::vector<TPoint> gSteps;
VOID CALLBACK DragStep(HWND, UINT, UINT_PTR id, DWORD) {
  HWND capture = GetCapture();
  if (!capture) {
    KillTimer(nullptr, id);
    return;
  }
  if (gSteps.empty()) {
    KillTimer(nullptr, id);
    PostMessageA(capture, WM_LBUTTONUP, 0, 0);
    return;
  }
  POINT p{gSteps.front().X, gSteps.front().Y};
  gSteps.erase(gSteps.begin());
  SetCursorPos(p.x, p.y);
  ScreenToClient(capture, &p);
  PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

class BarMove : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 360);
    form->SetCaption("Moving bars");
    manager = new TgxBarManager(form.get());
    tools = manager->Bars().Add();
    tools->SetCaption("Tools");
    tools->SetDockingStyle(dsTop);
    for (const char* n : {"&Cut", "C&opy", "&Paste"}) {
      auto* b = new TgxBarButton(form.get());
      b->SetCaption(n);
      tools->ItemLinks().AddItem(b);
    }
    form->Show();
    tools->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarControl* Window() { return dynamic_cast<TgxBarControl*>(tools->Control()); }
  // Runs a drag: the press (already posted by the caller), the steps, the release.
  void Drag(std::vector<TPoint> steps) {
    gSteps = std::move(steps);
    for (int i = 0; i < 3; ++i) gSteps.push_back(gSteps.back());  // rest a moment at the end
    SetTimer(nullptr, 0, 40, DragStep);
    gui::PumpUntil([] { return gSteps.empty() && !BarDragging(); }, 5000);
    gui::PumpUntilIdle(300);
  }
  void PressGrip() {
    TgxBarControl* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->Dock(), nullptr);
    // The grip lies left of the client area of a bar in a horizontal dock.
    PostMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  }
  // A point on the caption (right of the mark), on the screen.
  TPoint CaptionPoint() {
    TgxBarControl* w = Window();
    RECT r;
    GetWindowRect(w->Handle(), &r);
    TRect band = w->FloatingFrame().CaptionBandRect();
    return {r.left + band.Left + 20, r.top + (band.Top + band.Bottom) / 2};
  }
  // The press on the caption, as the bar window gets it (the caption answers as the client area).
  void PressCaption() {
    TgxBarControl* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Dock(), nullptr);
    TPoint p = w->ScreenToClient(CaptionPoint());
    ASSERT_LT(p.Y, 0);
    PostMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
  }
  void FloatIt() {
    PostMessageA(Window()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
    gui::PumpUntilIdle(300);
    ASSERT_EQ(Window()->Dock(), nullptr);
  }
  TPoint ScreenOf(TgxBarControl* w, TPoint windowPoint) {
    RECT r;
    GetWindowRect(w->Handle(), &r);
    return {r.left + windowPoint.X, r.top + windowPoint.Y};
  }
  TPoint FormPoint(int x, int y) { return form->ClientToScreen({x, y}); }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar* tools = nullptr;
};

TEST_F(BarMove, AGripDraggedAwayFloatsAndTheCaptionDocksItAtAnEdge) {
  PressGrip();
  TPoint mid = FormPoint(250, 180);
  Drag({FormPoint(40, 30), FormPoint(120, 120), mid});
  TgxBarControl* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsNone);
  RECT r;
  GetWindowRect(w->Handle(), &r);
  // The caption lies under the pointer.
  EXPECT_TRUE(r.left <= mid.X && mid.X < r.right && r.top <= mid.Y && mid.Y < r.top + SmallCaptionHeight() + 8)
      << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  EXPECT_EQ(tools->FloatLeft, r.left);
  EXPECT_EQ(tools->FloatTop, r.top);
  gui::CaptureToFile(*w, "bars-move-floating");

  // Dragged by its caption to the left edge: it docks there once the docking wait is over.
  PressCaption();
  Drag({FormPoint(150, 150), FormPoint(4, 150)});
  w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(w->Dock()->DockingStyle(), dsLeft);
  EXPECT_EQ(tools->DockingStyle(), dsLeft);
  EXPECT_TRUE(w->IsVertical());
  EXPECT_GT(w->Height(), w->Width());
  gui::CaptureToFile(*form, "bars-move-docked-left");
}

TEST_F(BarMove, CtrlHeldKeepsAFloatingBarFloating) {
  PressGrip();
  Drag({FormPoint(250, 180)});
  ASSERT_EQ(Window()->Dock(), nullptr);
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  PressCaption();
  Drag({FormPoint(150, 150), FormPoint(4, 150)});
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(Window()->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsNone);
}

// A bar cut short in a vertical dock keeps room for the mark that shows its hidden entries.
TEST_F(BarMove, ABarCutShortInAVerticalDockKeepsRoomForItsMark) {
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);  // no mark of its own
  tools->SetVisible(false);
  tools->SetDockingStyle(dsLeft);
  tools->SetVisible(true);
  form->SetHeight(60);
  gui::PumpUntilIdle(200);
  TgxBarControl* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Dock(), nullptr);
  const int least = w->MinLength();
  ASSERT_LT(least, w->FullLength());
  ASSERT_LT(w->Dock()->ClientHeight(), least) << "the dock is too short for the bar";
  EXPECT_EQ(w->Height(), least + 11);
}

// A caption double click docks a floating bar again: one that was docked goes back to the row it
// was on, beside the bars there now; one that never was takes a row of its own at the end.
TEST_F(BarMove, DoubleClicksFloatAndDockAgain) {
  TgxBar* format = manager->Bars().Add();
  format->SetCaption("Format");
  format->SetDockingStyle(dsTop);
  format->SetRow(1);
  format->ItemLinks().AddItem(tools->ItemLinks().Items(0)->Item());
  format->SetVisible(true);
  gui::PumpUntilIdle(200);
  TgxDockControl* top = Window()->Dock();
  ASSERT_NE(top, nullptr);
  auto* formatWindow = dynamic_cast<TgxBarControl*>(format->Control());
  ASSERT_NE(formatWindow, nullptr);
  ASSERT_EQ(top->RowOf(Window()), 0);
  ASSERT_EQ(top->RowOf(formatWindow), 1);
  tools->OneOnRow = false;  // may share its row

  auto doubleClickCaption = [this] {
    TgxBarControl* w = Window();
    TPoint caption = w->ScreenToClient(CaptionPoint());
    PostMessageA(w->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(caption.X), static_cast<WORD>(caption.Y)));
    gui::PumpUntilIdle(300);
  };
  TgxBarControl* w = Window();
  PostMessageA(w->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  gui::PumpUntilIdle(300);
  w = Window();
  ASSERT_EQ(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsNone);
  doubleClickCaption();
  w = Window();
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsTop);
  // Format moved up to the first row while Tools floated: Tools joins it there.
  EXPECT_EQ(top->RowOf(w), 0) << "back on its row";
  EXPECT_EQ(top->RowOf(formatWindow), 0);
  EXPECT_EQ(top->RowCount(), 1);
  EXPECT_FALSE(tools->OneOnRow);

  // A bar that was never docked.
  format->SetVisible(false);
  tools->SetVisible(false);
  tools->SetDockingStyle(dsNone);
  tools->DockedDockingStyle = dsNone;
  tools->SetVisible(true);
  format->SetVisible(true);
  gui::PumpUntilIdle(200);
  ASSERT_NE(Window(), nullptr);
  ASSERT_EQ(Window()->Dock(), nullptr);
  doubleClickCaption();
  w = Window();
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_TRUE(tools->OneOnRow);
  EXPECT_EQ(top->RowOf(w), top->RowCount() - 1) << "a row of its own at the end";
  EXPECT_EQ(top->RowCount(), 2);
}

TEST_F(BarMove, ABarThatMayGoNowhereStays) {
  tools->NotDocking = dsAllStyles;
  RECT before;
  GetWindowRect(Window()->Handle(), &before);
  PressGrip();
  Drag({FormPoint(250, 180)});
  EXPECT_NE(Window()->Dock(), nullptr);
  RECT after;
  GetWindowRect(Window()->Handle(), &after);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);
}

TEST_F(BarMove, MovedAlongItsRowTheBarKeepsItsNewPlace) {
  PressGrip();
  TgxBarControl* w = Window();
  TPoint grip = w->ClientToScreen({-4, 6});
  Drag({{grip.X + 40, grip.Y}, {grip.X + 120, grip.Y}});
  w = Window();
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(w->Dock()->DockingStyle(), dsTop);
  EXPECT_GE(w->Left(), 100);
  EXPECT_EQ(tools->DockedLeft(), w->Left());
}

TEST_F(BarMove, AMoveWithinTheDragThresholdLeavesTheBarWhereItIs) {
  PressGrip();
  TgxBarControl* w = Window();
  int left = w->Left();
  TPoint grip = w->ClientToScreen({-4, 6});
  // Less than the threshold on both axes: a hand's tremble on the grip.
  int dx = GetSystemMetrics(SM_CXDRAG) - 1, dy = GetSystemMetrics(SM_CYDRAG) - 1;
  Drag({{grip.X + dx, grip.Y + dy}});
  w = Window();
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(w->Left(), left);
}

TEST_F(BarMove, AFloatingBarIsSizedToItsEntries) {
  for (const char* n : {"&Undo", "&Redo", "&Find"}) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(n);
    tools->ItemLinks().AddItem(b);
  }
  PostMessageA(Window()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  gui::PumpUntilIdle(300);
  TgxBarControl* w = Window();
  ASSERT_EQ(w->Dock(), nullptr);
  RECT window, client;
  GetWindowRect(w->Handle(), &window);
  GetClientRect(w->Handle(), &client);
  int bw = (window.right - window.left) - client.right, bh = (window.bottom - window.top) - client.bottom;
  int oneLine = client.bottom;

  // Narrowed from the right edge: the entries wrap and the window takes exactly their size.
  RECT r = window;
  r.right = r.left + (window.right - window.left) / 2;
  SendMessageA(w->Handle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, window.left);
  EXPECT_LE(r.right - r.left, (window.right - window.left) / 2);
  EXPECT_GE(r.bottom - r.top - bh, 2 * oneLine);
  SetWindowPos(w->Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  gui::PumpUntilIdle(200);
  for (auto* l : tools->ItemLinks().ShownLinks()) EXPECT_FALSE(l->ItemRect.IsEmpty());
  EXPECT_EQ(tools->FloatClientWidth, w->ClientWidth());

  // Sized from the left edge, the window moves: the bar keeps where it floats.
  RECT fromLeft;
  GetWindowRect(w->Handle(), &fromLeft);
  fromLeft.left -= 40;
  SendMessageA(w->Handle(), WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&fromLeft));
  SetWindowPos(w->Handle(), nullptr, fromLeft.left, fromLeft.top, fromLeft.right - fromLeft.left,
               fromLeft.bottom - fromLeft.top, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(tools->FloatLeft, fromLeft.left);
  gui::CaptureToFile(*w, "bars-move-floating-wrapped");

  // Pulled down from the bottom edge: as many lines as fit the height, as wide as they need.
  RECT tall = window;
  tall.bottom = tall.top + bh + 3 * oneLine;
  SendMessageA(w->Handle(), WM_SIZING, WMSZ_BOTTOM, reinterpret_cast<LPARAM>(&tall));
  EXPECT_EQ(tall.top, window.top);
  EXPECT_GE(tall.bottom - tall.top - bh, 3 * oneLine);
  EXPECT_LT(tall.right - tall.left, window.right - window.left);
  (void)bw;

  // Never sized by a corner.
  GetWindowRect(w->Handle(), &window);
  LRESULT corner = SendMessageA(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.right - 1, window.bottom - 1));
  EXPECT_NE(corner, HTBOTTOMRIGHT);
  EXPECT_NE(SendMessageA(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left, window.top)), HTTOPLEFT);
}

TEST_F(BarMove, FloatingBarsComeBackOnScreenAfterADisplayChange) {
  PostMessageA(Window()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  gui::PumpUntilIdle(300);
  TgxBarControl* w = Window();
  ASSERT_EQ(w->Dock(), nullptr);
  // A hidden floating bar (no window) keeps a float position there too.
  TgxBar* hidden = manager->Bars().Add();
  hidden->SetCaption("Hidden");
  hidden->SetDockingStyle(dsNone);
  hidden->FloatLeft = 4000;
  hidden->FloatTop = -2000;
  hidden->FloatClientWidth = 120;
  hidden->FloatClientHeight = 30;
  ASSERT_EQ(hidden->Control(), nullptr);
  // Where a monitor that is gone used to be.
  SetWindowPos(w->Handle(), nullptr, -3000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
  const TRect formWork = GetWorkArea({form->Left() + form->Width() / 2, form->Top() + form->Height() / 2});
  EXPECT_EQ(hidden->FloatLeft, formWork.Right - 120);
  EXPECT_EQ(hidden->FloatTop, formWork.Top);
  RECT r;
  GetWindowRect(w->Handle(), &r);
  TRect work = GetWorkArea({r.left, r.top});
  EXPECT_GE(r.left, work.Left);
  EXPECT_GE(r.top, work.Top);
  EXPECT_LE(r.right, work.Right);
  EXPECT_LE(r.bottom, work.Bottom);
  EXPECT_EQ(tools->FloatLeft, r.left);
}

TEST_F(BarMove, ACaptionDraggedWithTheMouseDocksAfterTheDockingWait) {
  FloatIt();
  manager->SetWaitForDockingTime(300);
  TPoint from = CaptionPoint(), edge = FormPoint(3, 150);
  bool dockedEarly = true;
  gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, from); },
                 [&] { gui::SendInputMouse(0, {from.X + 30, from.Y + 30}); },
                 [&] { gui::SendInputMouse(0, {edge.X + 20, edge.Y}); },
                 [&] { gui::SendInputMouse(0, edge); },
                 // Over the left dock's zone, but the wait is not over yet: still floating.
                 [&] { dockedEarly = Window() && Window()->Dock() != nullptr; },
                 [] {}, [] {}, [] {}, [] {}, [] {}, [] {},
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, edge); }});
  EXPECT_FALSE(dockedEarly);
  TgxBarControl* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsLeft);
  EXPECT_FALSE(BarDragging());
}

TEST_F(BarMove, AFloatingBarDrawsItsOwnFrameAndCaption) {
  FloatIt();
  TgxBarControl* w = Window();
  // No system caption: the bar draws its own.
  LONG style = GetWindowLongA(w->Handle(), GWL_STYLE);
  EXPECT_EQ(style & WS_CAPTION, WS_BORDER);
  EXPECT_TRUE(style & WS_THICKFRAME);
  RECT window, client;
  GetWindowRect(w->Handle(), &window);
  GetClientRect(w->Handle(), &client);
  TSize border = TgxFloatingBarFrame::BorderSize(manager);
  EXPECT_EQ(window.right - window.left - client.right, border.cx);
  EXPECT_EQ(window.bottom - window.top - client.bottom, border.cy);
  int width = window.right - window.left, height = window.bottom - window.top;

  TRect band = w->FloatingFrame().CaptionBandRect(), close = w->FloatingFrame().CloseButtonRect(), mark = w->FloatingFrame().MarkRect();
  ASSERT_FALSE(band.IsEmpty());
  ASSERT_FALSE(close.IsEmpty());
  ASSERT_FALSE(mark.IsEmpty());
  EXPECT_EQ(close.Right, band.Right);
  EXPECT_EQ(close.Width(), band.Height());
  EXPECT_EQ(mark.Left, band.Left);
  EXPECT_LE(band.Bottom, w->FloatingFrame().ClientRectInWindow().Top);

  auto centre = [](const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
  TPoint text{(mark.Right + close.Left) / 2, (band.Top + band.Bottom) / 2};
  int caption = SmallCaptionHeight();
  struct Case {
    const char* what;
    TPoint at;  // window coordinates
    LRESULT answer;
    int part;
  } cases[] = {
      {"caption", text, HTCLIENT, HTCAPTION},
      {"close button", centre(close), HTCLOSE, HTCLOSE},
      {"mark", centre(mark), HTCLIENT, 1},
      {"left edge", {0, height / 2}, HTLEFT, HTLEFT},
      {"right edge", {width - 1, height / 2}, HTRIGHT, HTRIGHT},
      {"top edge", {width / 2, 0}, HTTOP, HTTOP},
      {"bottom edge", {width / 2, height - 1}, HTBOTTOM, HTBOTTOM},
      {"top-left corner", {0, 0}, HTTOP, HTTOP},
      {"left edge near the top", {0, caption - 2}, HTTOP, HTTOP},
      {"right edge near the bottom", {width - 1, height - 3}, HTBOTTOM, HTBOTTOM},
      {"client", centre(w->FloatingFrame().ClientRectInWindow()), HTCLIENT, 0},
  };
  for (const Case& c : cases) {
    TPoint s = ScreenOf(w, c.at);
    EXPECT_EQ(SendMessageA(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(s.X, s.Y)), c.answer) << c.what;
    EXPECT_EQ(w->NonClientPart(), c.part) << c.what;
  }

  // The band in the active caption colour, the close button framed in it, a raised frame.
  SendMessageA(w->Handle(), WM_NCPAINT, 1, 0);
  gui::CaptureWindowToFile(w->Handle(), "bars-floating-caption");
  HDC dc = GetWindowDC(w->Handle());
  COLORREF captionColour = GetSysColor(COLOR_ACTIVECAPTION);
  EXPECT_EQ(GetPixel(dc, close.Left - 2, band.Top + 1), captionColour);
  EXPECT_EQ(GetPixel(dc, close.Left, (close.Top + close.Bottom) / 2), captionColour);
  EXPECT_EQ(GetPixel(dc, width - 1, height / 2), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(dc, band.Left + 3, band.Bottom), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(w->Handle(), dc);

  // A bar that may not be closed has no close button: its caption runs to the end.
  tools->SetAllowClose(false);
  gui::PumpUntilIdle(200);
  EXPECT_TRUE(w->FloatingFrame().CloseButtonRect().IsEmpty());
  TPoint formerClose = ScreenOf(w, centre(close));
  EXPECT_EQ(SendMessageA(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(formerClose.X, formerClose.Y)), HTCLIENT);
  EXPECT_EQ(w->NonClientPart(), HTCAPTION);
  gui::CaptureWindowToFile(w->Handle(), "bars-floating-no-close");
}

// While the bars are being designed, double clicks on the grip or the caption leave the bar where
// it is; outside design mode the same clicks float and dock it.
TEST_F(BarMove, DoubleClicksInDesignModeLeaveTheBarWhereItIs) {
  auto doubleClick = [this](TPoint client) {
    PostMessageA(Window()->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
                 MAKELPARAM(static_cast<WORD>(client.X), static_cast<WORD>(client.Y)));
    gui::PumpUntilIdle(300);
  };
  manager->SetDesignMode(true);
  doubleClick({-4, 6});
  ASSERT_NE(Window(), nullptr);
  EXPECT_NE(Window()->Dock(), nullptr) << "the grip's double click in design mode";
  manager->SetDesignMode(false);
  FloatIt();
  manager->SetDesignMode(true);
  doubleClick(Window()->ScreenToClient(CaptionPoint()));
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->Dock(), nullptr) << "the caption's double click in design mode";
  manager->SetDesignMode(false);
  doubleClick(Window()->ScreenToClient(CaptionPoint()));
  ASSERT_NE(Window(), nullptr);
  EXPECT_NE(Window()->Dock(), nullptr);
}

// The mark in a floating bar's caption lights up under the mouse and gives its hint, as a docked
// bar's mark does; the rest of the caption does not light it.
TEST_F(BarMove, AFloatingBarsMarkLightsUpUnderTheMouse) {
  FloatIt();
  TgxBarControl* w = Window();
  TRect mark = w->FloatingFrame().MarkRect();
  ASSERT_FALSE(mark.IsEmpty());
  const TPoint onMark = w->ScreenToClient(ScreenOf(w, {(mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2}));
  gui::MouseMove(*w, w->ScreenToClient(CaptionPoint()));
  EXPECT_EQ(w->MarkState(), 0);
  gui::MouseMove(*w, onMark);
  EXPECT_EQ(w->MarkState(), 1);
  ASSERT_NE(BarHintWindow(), nullptr);
  EXPECT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  EXPECT_EQ(BarHintWindow()->HintText(), "More Buttons");
  gui::MouseMove(*w, {2, 2});
  EXPECT_EQ(w->MarkState(), 0);
  // Pressed, it opens the quick window; the mark stays open while the window is.
  gui::MouseMove(*w, onMark);
  SendMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(onMark.X), static_cast<WORD>(onMark.Y)));
  ASSERT_NE(w->QuickControl(), nullptr);
  EXPECT_EQ(w->MarkState(), 2);
  gui::MouseMove(*w, {2, 2});
  EXPECT_EQ(w->MarkState(), 2);
  w->QuickControl()->CloseMenu();
  gui::PumpUntilIdle(200);
  EXPECT_NE(w->MarkState(), 2);
}

// The standard style's grip is two raised bars, each lit at the corner where it meets the start of
// the bar (bottom left in a horizontal dock).
TEST_F(BarMove, TheStandardGripShowsTwoLitBars) {
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  gui::PumpUntilIdle(300);
  TgxBarControl* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->Dock(), nullptr);
  SendMessageA(w->Handle(), WM_NCPAINT, 1, 0);
  RECT window;
  GetWindowRect(w->Handle(), &window);
  const int height = window.bottom - window.top;
  const int start = 2 + manager->StyleMetricsOf().MetricA;
  gui::CaptureWindowToFile(w->Handle(), "bars-standard-grip");
  HDC dc = GetWindowDC(w->Handle());
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("bar " + std::to_string(k));
    const int left = start + 3 * k, bottom = height - 2;
    EXPECT_EQ(GetPixel(dc, left, bottom - 1), light) << "the lit corner";
    EXPECT_EQ(GetPixel(dc, left + 1, bottom - 1), shadow) << "the shadow side";
    EXPECT_EQ(GetPixel(dc, left, height / 2), light) << "the lit side";
  }
  ReleaseDC(w->Handle(), dc);
}

TEST_F(BarMove, TheCloseButtonClosesTheBarOnlyWhenReleasedOverIt) {
  FloatIt();
  int closes = 0;
  manager->OnBarClose = [&](TObject*, TgxBar* bar) {
    EXPECT_EQ(bar, tools);
    ++closes;
  };
  TgxBarControl* w = Window();
  TRect close = w->FloatingFrame().CloseButtonRect();
  TPoint on = ScreenOf(w, {(close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2});
  TPoint off{on.X - 60, on.Y + 60};
  int pressedState = -1, offState = -1;
  HWND captured = nullptr;
  // Pressed, dragged off and released there: nothing happens.
  gui::RunSteps({[&] { gui::SendInputMouse(0, on); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); },
                 [&] {
                   pressedState = w->FloatingFrame().CloseButtonState();
                   captured = GetCapture();
                   gui::CaptureWindowToFile(w->Handle(), "bars-floating-close-pressed");
                 },
                 [&] { gui::SendInputMouse(0, off); },
                 [&] { offState = w->FloatingFrame().CloseButtonState(); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, off); }});
  EXPECT_EQ(pressedState, 2);
  EXPECT_EQ(captured, w->Handle());
  EXPECT_EQ(offState, 0);
  EXPECT_TRUE(tools->Visible());
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(GetCapture(), nullptr);

  // Released over it: the manager hears of it, then the bar hides.
  gui::RunSteps({[&] { gui::SendInputMouse(0, on); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, on); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, on); }});
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(tools->Visible());
  EXPECT_EQ(tools->Control(), nullptr);
}

TEST_F(BarMove, AFloatingBarStaysWithinReachOfTheScreen) {
  FloatIt();
  TgxBarControl* w = Window();
  POINT cursor;
  GetCursorPos(&cursor);
  TRect work = GetWorkArea({cursor.x, cursor.y});
  RECT r;
  GetWindowRect(w->Handle(), &r);
  int width = r.right - r.left, height = r.bottom - r.top;
  auto moveTo = [&](int x, int y) {
    SetWindowPos(w->Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    GetWindowRect(w->Handle(), &r);
  };
  moveTo(work.Right + 50, 100);
  EXPECT_EQ(r.right, work.Right);
  EXPECT_EQ(r.top, 100);
  moveTo(100, work.Top - height - 200);
  EXPECT_EQ(r.top, work.Top);
  EXPECT_EQ(r.left, 100);
  // Partly off the screen is allowed: the rest can still be taken.
  moveTo(work.Left - width / 2, 100);
  EXPECT_EQ(r.left, work.Left - width / 2);

  // A place stored on another screen setup (a monitor that is gone): shown within reach.
  tools->SetVisible(false);
  tools->FloatLeft = work.Right + 3000;
  tools->FloatTop = work.Bottom + 2000;
  tools->SetVisible(true);
  gui::PumpUntilIdle(200);
  w = Window();
  ASSERT_NE(w, nullptr);
  GetWindowRect(w->Handle(), &r);
  EXPECT_EQ(r.right, work.Right);
  EXPECT_EQ(r.bottom, work.Bottom);
}

TEST_F(BarMove, TheMarkInTheCaptionOpensTheQuickCustomizingWindow) {
  FloatIt();
  TgxBarControl* w = Window();
  TRect mark = w->FloatingFrame().MarkRect();
  ASSERT_FALSE(mark.IsEmpty());
  TPoint p = w->ScreenToClient(ScreenOf(w, {(mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2}));
  SendMessageA(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
  SendMessageA(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
  gui::PumpUntilIdle(200);
  TgxBarQuickControl* quick = w->QuickControl();
  ASSERT_NE(quick, nullptr);
  // Every button fits: only "Add or Remove Buttons", below the mark in the caption.
  const auto& shown = quick->TemporaryBar()->ItemLinks().ShownLinks();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown.front()->Caption(), "&Add or Remove Buttons");
  RECT bar, q;
  GetWindowRect(w->Handle(), &bar);
  GetWindowRect(quick->Handle(), &q);
  EXPECT_EQ(q.left, bar.left + mark.Left);
  EXPECT_EQ(q.top, bar.top + w->FloatingFrame().CaptionBandRect().Bottom);
  gui::CaptureWindowToFile(quick->Handle(), "bars-floating-mark-quick");
  SendMessageA(quick->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(TgxBarQuickControl::Current(), nullptr);
  EXPECT_EQ(Window(), w);
  EXPECT_EQ(w->Dock(), nullptr);
  EXPECT_FALSE(BarDragging());
}

}  // namespace
