// Moving toolbars with the mouse under Xvfb: a docked bar dragged off by its grip floats, a floating
// bar dragged by its caption docks at the edge it reaches after the docking wait (not while Ctrl is
// held), double clicks float and dock, and a bar that may go nowhere stays.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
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
  void PressCaption() {
    TgxBarControl* w = Window();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Dock(), nullptr);
    RECT r;
    GetWindowRect(w->Handle(), &r);
    PostMessageA(w->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(r.left + 20, r.top + 8));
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

TEST_F(BarMove, DoubleClicksFloatAndDockAgain) {
  TgxBarControl* w = Window();
  PostMessageA(w->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  gui::PumpUntilIdle(300);
  w = Window();
  ASSERT_EQ(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsNone);
  RECT r;
  GetWindowRect(w->Handle(), &r);
  PostMessageA(w->Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(r.left + 20, r.top + 8));
  gui::PumpUntilIdle(300);
  w = Window();
  ASSERT_NE(w->Dock(), nullptr);
  EXPECT_EQ(tools->DockingStyle(), dsTop);
  EXPECT_TRUE(tools->OneOnRow);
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
  // Where a monitor that is gone used to be.
  SetWindowPos(w->Handle(), nullptr, -3000, 5000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageA(form->Handle(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024));
  RECT r;
  GetWindowRect(w->Handle(), &r);
  TRect work = GetWorkArea({r.left, r.top});
  EXPECT_GE(r.left, work.Left);
  EXPECT_GE(r.top, work.Top);
  EXPECT_LE(r.right, work.Right);
  EXPECT_LE(r.bottom, work.Bottom);
  EXPECT_EQ(tools->FloatLeft, r.left);
}

}  // namespace
