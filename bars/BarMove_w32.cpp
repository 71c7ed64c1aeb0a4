// Moving a toolbar window with the mouse: from its grip (docked) or its caption (floating) a modal
// loop follows the pointer; over a dock's zone the bar docks there (a floating bar only after the
// manager's docking wait, never while Ctrl is held), elsewhere it floats; a double click on the
// caption or grip docks a floating bar back or floats a docked one.
#include <climits>
#include <cstdlib>
#include <deque>
#include <memory>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/CaptureLoop.h"
#include "classlib/UtilWindow.h"

namespace {
// One move at a time, for the whole program.
struct TgxBarDrag {
  // The window being moved; it tells the move when it goes.
  TWatch<TgxBarControl> Control;
  TPoint Grab;  // pointer less the window's top-left corner
  UINT_PTR Timer = 0;
  bool TimerFired = false;
  // Set by a press on the grip or caption, cleared by the release: the loop starts only while set.
  TWatch<TgxBarControl> Pending;
  // The windows whose docking a double click asked to toggle, one per posted request, in order.
  std::deque<std::unique_ptr<TWatch<TgxBarControl>>> Toggles;
} gDrag;

constexpr UINT_PTR kDockingTimer = 1;
constexpr UINT kToggleDocking = WM_USER + 9, kStartDrag = WM_USER + 8;

void DockingTimerFired();

// The mover's window: the drag starts from a posted message, so no handler of the bar window is on
// the stack while it re-creates its window between docked and floating; and the docking wait is a
// timer of this window, so that it runs inside the same exception boundary as every message.
TUtilWindow& Mover() {
  static auto* w = new TUtilWindow([](TMessage& m) {
    switch (m.Msg) {
      case WM_TIMER:
        if (m.WParam == kDockingTimer) DockingTimerFired();
        return;
      case kToggleDocking:
        if (!gDrag.Toggles.empty()) {
          std::unique_ptr<TWatch<TgxBarControl>> toggle = std::move(gDrag.Toggles.front());
          gDrag.Toggles.pop_front();
          if (toggle && *toggle) ToggleBarDocking(toggle->Get());
        }
        return;
      case kStartDrag: {
        auto* c = reinterpret_cast<TgxBarControl*>(m.LParam);
        if (!c || gDrag.Pending.Get() != c) return;
        gDrag.Pending.Reset(nullptr);
        DragBar(c, {static_cast<short>(LOWORD(m.WParam)), static_cast<short>(HIWORD(m.WParam))});
        return;
      }
      default: return;
    }
  });
  return *w;
}

void StopDockingTimer() {
  if (gDrag.Timer) KillTimer(Mover().Handle(), kDockingTimer);
  gDrag.Timer = 0;
}

void StartDockingTimer(UINT ms) {
  StopDockingTimer();
  gDrag.Timer = SetTimer(Mover().Handle(), kDockingTimer, ms, nullptr);
}

void DockingTimerFired() {
  StopDockingTimer();
  if (!gDrag.Control) return;
  gDrag.TimerFired = true;
  POINT pt;
  GetCursorPos(&pt);
  MoveBar(gDrag.Control.Get(), {pt.x, pt.y});
}

void RecordPosition(TgxBarControl* c) {
  TgxBar* bar = c->Bar();
  if (!bar || !c->HandleAllocated()) return;
  RECT r;
  GetWindowRect(c->Handle(), &r);
  if (TgxDockControl* dock = c->Dock()) {
    bar->SetRow(dock->RowOf(c));
    bar->SetDockedLeft(c->Left());
    bar->SetDockedTop(c->Top());
    if (dock->Placeable()) bar->WindowDockedIn(dock, dock->DockingStyle());
    else bar->WindowDockingChanged(dock->DockingStyle());
  } else {
    bar->FloatLeft = r.left;
    bar->FloatTop = r.top;
    bar->WindowDockingChanged(dsNone);
  }
}
}  // namespace

void RequestBarDrag(TgxBarControl* control, TPoint screenPoint) {
  gDrag.Pending.Reset(control);
  PostMessageA(Mover().Handle(), kStartDrag, MAKEWPARAM(screenPoint.X, screenPoint.Y), reinterpret_cast<LPARAM>(control));
}

void CancelBarDragRequest(TgxBarControl* control) {
  if (gDrag.Pending.Get() == control) gDrag.Pending.Reset(nullptr);
}

void RequestToggleBarDocking(TgxBarControl* control) {
  gDrag.Toggles.push_back(std::make_unique<TWatch<TgxBarControl>>(control));
  PostMessageA(Mover().Handle(), kToggleDocking, 0, reinterpret_cast<LPARAM>(control));
}

bool BarDragging() { return static_cast<bool>(gDrag.Control); }

void MoveBar(TgxBarControl* c, TPoint p) {
  TgxBar* bar = c->Bar();
  TgxBarManager* m = c->Manager();
  if (!bar || !m) return;
  bool dragging = gDrag.Control.Get() == c;
  bool skipWait = gDrag.TimerFired;
  gDrag.TimerFired = false;
  // 1. The dock under the point (the point less the grab offset as a second try).
  TgxBarDockingStyle target = dsNone;
  TgxDockControl* dock = nullptr;
  TComponent* dockComponent = nullptr;
  auto find = [&](TPoint q) {
    // The program's own docks first: they lie inside the form, where the edge docks' zones reach.
    for (TgxDockControl* d : m->PlaceableDocks()) {
      if (!d->HandleAllocated() || !IsWindowVisible(d->Handle())) continue;
      if (!m->CanDock(bar, d->DockingStyle(), d, false)) continue;
      if (d->DockingZone().Contains(q)) {
        target = d->DockingStyle();
        dock = d;
        dockComponent = d;
        return true;
      }
    }
    for (TgxBarDockingStyle side : {dsLeft, dsRight, dsTop, dsBottom}) {
      if (!m->CanDock(bar, side, nullptr, true)) continue;
      TgxDockControl* d = m->EdgeDock(side);
      if (d && d->HandleAllocated() && d->DockingZone().Contains(q)) {
        target = side;
        dock = d;
        return true;
      }
    }
    return false;
  };
  bool ctrl = dragging && GetKeyState(VK_CONTROL) < 0;
  if (!ctrl && !find(p) && dragging) find({p.X - gDrag.Grab.X, p.Y - gDrag.Grab.Y});
  // 2. The manager has the last word.
  if (!m->CanDock(bar, target, dockComponent, target != dsNone && !dockComponent)) return;
  // 3. A floating window waits a moment before it docks.
  bool floating = c->Dock() == nullptr;
  if (floating && target != dsNone && !skipWait && dragging && m->WaitForDockingTime() > 0) {
    StartDockingTimer(static_cast<UINT>(m->WaitForDockingTime()));
    target = dsNone;
    dock = nullptr;
  }
  TPoint origin{p.X - gDrag.Grab.X, p.Y - gDrag.Grab.Y};
  if (target == dsNone) {
    if (floating) {
      SetWindowPos(c->Handle(), nullptr, origin.X, origin.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return;
    }
    // Leaves its dock: floats with its caption under the pointer.
    c->Float(origin.X, origin.Y);
    if (dragging) {
      int caption = SmallCaptionHeight();
      gDrag.Grab = {std::min(gDrag.Grab.X, std::max(c->Width() - 12, 4)), caption / 2 + 3};
      SetWindowPos(c->Handle(), nullptr, p.X - gDrag.Grab.X, p.Y - gDrag.Grab.Y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!IsWindowVisible(c->Handle())) ShowWindow(c->Handle(), SW_SHOWNOACTIVATE);
    RecordPosition(c);
    return;
  }
  bool wasFloating = floating;
  c->DockAtPoint(dock, p, origin);
  if (dragging && wasFloating) {
    // Docked: the pointer holds the grip now.
    gDrag.Grab = {dock->Horizontal() ? 4 : c->Width() / 2, dock->Horizontal() ? c->Height() / 2 : 4};
  }
  RecordPosition(c);
}

void DragBar(TgxBarControl* c, TPoint start) {
  TgxBar* bar = c->Bar();
  TgxBarManager* m = c->Manager();
  if (!bar || !m || gDrag.Control) return;
  // 1. A bar that may go nowhere does not move.
  if ((bar->NotDocking & dsAllStyles) == dsAllStyles) return;
  TCustomForm* form = m->OwnerForm();
  if (!form || !form->HandleAllocated()) return;
  // 2. The grab offset: where the window was taken.
  RECT r;
  GetWindowRect(c->Handle(), &r);
  gDrag.Control.Reset(c);
  gDrag.Grab = {start.X - r.left, start.Y - r.top};
  gDrag.TimerFired = false;
  TCustomgxBarControl::CloseActiveChain();
  // 3. The form's window holds the mouse: the bar's own window is made anew when it docks or floats.
  HWND capture = form->Handle();
  BeginBarModalLoop();
  TPoint last{INT_MIN, INT_MIN};
  bool started = false;
  TWatch<TgxBarControl> moved(c);
  TCaptureLoop loop;
  loop.StillThere = [&moved] { return static_cast<bool>(moved); };
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.wParam == VK_CONTROL) {
        // Docking is decided again at once.
        POINT pt;
        GetCursorPos(&pt);
        last = {INT_MIN, INT_MIN};
        msg.message = WM_MOUSEMOVE;
        ::ScreenToClient(capture, &pt);
        msg.hwnd = capture;
        msg.lParam = MAKELPARAM(pt.x, pt.y);
      } else {
        if (msg.wParam == VK_ESCAPE) return TCaptureStep::csEnd;
        return TCaptureStep::csSwallow;
      }
    }
    if (msg.message == WM_LBUTTONUP) return TCaptureStep::csEnd;
    if (msg.message == WM_MOUSEMOVE) {
      POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      ::ClientToScreen(msg.hwnd, &pt);
      TPoint p{pt.x, pt.y};
      if (p == last) return TCaptureStep::csSwallow;
      // A bar moves only once the mouse has passed the system's drag threshold.
      if (!started) {
        if (std::abs(p.X - start.X) < GetSystemMetrics(SM_CXDRAG) && std::abs(p.Y - start.Y) < GetSystemMetrics(SM_CYDRAG))
          return TCaptureStep::csSwallow;
        started = true;
      }
      last = p;
      MoveBar(c, p);
      return TCaptureStep::csSwallow;
    }
    return TCaptureStep::csDispatch;
  };
  loop.Run(capture);
  // 4. The end.
  StopDockingTimer();
  gDrag.Control.Reset(nullptr);
  if (moved) {
    if (TgxDockControl* dock = c->Dock()) dock->RealignBars();
    RecordPosition(c);
  }
  EndBarModalLoop();
}

void ToggleBarDocking(TgxBarControl* c) {
  TgxBar* bar = c->Bar();
  TgxBarManager* m = c->Manager();
  if (!bar || !m) return;
  if (c->Dock()) {
    if (!m->CanDock(bar, dsNone, nullptr, false)) return;
    RECT r;
    GetWindowRect(c->Handle(), &r);
    c->Float(bar->FloatLeft || bar->FloatTop ? bar->FloatLeft : r.left, bar->FloatLeft || bar->FloatTop ? bar->FloatTop : r.top);
    RecordPosition(c);
    return;
  }
  bool never = bar->DockedDockingStyle == dsNone;
  TgxBarDockingStyle style = never ? dsTop : bar->DockedDockingStyle;
  // Back into the program's dock it was docked in last, while that dock is still there.
  TgxDockControl* dock = nullptr;
  for (TgxDockControl* d : m->PlaceableDocks())
    if (d == bar->DockedDockControl) dock = d;
  if (!m->CanDock(bar, dock ? dock->DockingStyle() : style, dock, !dock)) return;
  if (!dock) dock = m->EdgeDock(style);
  if (!dock) return;
  if (never) {
    // Docked for the first time it takes a row of its own at the end.
    bar->OneOnRow = true;
    c->DockIn(dock, dock->RowCount(), true, 0);
  } else {
    // Back on the row it was on, where it stood along it (a row of its own again when it had one).
    const int row = std::min(bar->Row(), dock->RowCount());
    const bool across = dock->DockingStyle() == dsLeft || dock->DockingStyle() == dsRight;
    c->DockIn(dock, row, bar->OneOnRow || row == dock->RowCount(), across ? bar->DockedTop() : bar->DockedLeft());
  }
  RecordPosition(c);
}
