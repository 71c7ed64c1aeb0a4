// Dragging controls onto controls: one drag at a time for the whole program, driven by the mouse
// messages that the message loop hands over while it lasts.
#include "classlib/DragControl.h"

#include <windowsx.h>

#include "classlib/Application.h"

namespace {
// The one drag of the program; a non-null source means a drag runs, and object points either at
// the object the start handler gave or at ownObject.
struct DragState {
  TControl* source = nullptr;
  TDragObject* object = nullptr;
  std::unique_ptr<TDragObject> ownObject;
  TPoint start;
  int threshold = 0;
  // Stays false until the mouse passes the threshold; until then no drag events fire.
  bool started = false;
  TControl* target = nullptr;
  bool accepted = false;
  HWND captureWindow = nullptr;
};
DragState& Drag() {
  static DragState state;
  return state;
}

// A graphic control has no window, so capture goes to its parent's window, or to none when it has
// no parent.
HWND WindowOf(TControl* c) {
  if (auto* w = dynamic_cast<TWinControl*>(c)) return w->Handle();
  return c->Parent() ? c->Parent()->Handle() : nullptr;
}
}  // namespace

bool TDragManager::Active() { return Drag().source != nullptr; }
TControl* TDragManager::Source() { return Drag().source; }

TControl* TDragManager::FindTarget(TPoint screen) {
  HWND w = WindowFromPoint(POINT{screen.X, screen.Y});
  TWinControl* control = nullptr;
  // Climbs from the window under the point to the nearest one that belongs to a TWinControl.
  for (; w && !control; w = GetParent(w)) control = TWinControl::FindControl(w);
  if (!control) return nullptr;
  // A graphic child at the point is preferred to the windowed control that holds it.
  if (TControl* g = control->ControlAtPos(control->ScreenToClient(screen), false)) return g;
  return control;
}

void TDragManager::Begin(TControl* source, bool immediate, int threshold) {
  // A running drag is cancelled first, which sends its source the end event.
  if (Active()) Cancel();
  DragState& d = Drag();
  d = DragState{};
  d.source = source;
  POINT p;
  GetCursorPos(&p);
  d.start = {p.x, p.y};
  // A negative threshold means the system's drag width.
  d.threshold = threshold >= 0 ? threshold : GetSystemMetrics(SM_CXDRAG);
  d.captureWindow = WindowOf(source);
  if (d.captureWindow) SetCapture(d.captureWindow);
  if (immediate) MoveTo(d.start);
}

void TDragManager::MoveTo(TPoint screen) {
  DragState& d = Drag();
  if (!d.source) return;
  if (!d.started) {
    // Both distances must stay below the threshold for the drag to wait: with threshold 4, a move
    // of (3,3) waits and (4,0) starts the drag.
    if (std::abs(screen.X - d.start.X) < d.threshold && std::abs(screen.Y - d.start.Y) < d.threshold) return;
    d.started = true;
    TDragObject* object = nullptr;
    d.source->DoStartDrag(object);
    if (!d.source) return;  // cancelled from the handler
    // The handler gave no object, so a default one is made and owned here.
    if (!object) {
      d.ownObject = std::make_unique<TDragObject>();
      object = d.ownObject.get();
    }
    object->Source = d.source;
    d.object = object;
  }
  d.object->DragPos = screen;
  TControl* target = FindTarget(screen);
  // On a change of target the old one is left and the new one entered; accepted is reset so each
  // target must accept for itself.
  if (target != d.target) {
    if (d.target) {
      bool ignored = false;
      TPoint p = d.target->ScreenToClient(screen);
      d.target->DragOver(d.source, p.X, p.Y, TDragState::dsDragLeave, ignored);
    }
    d.target = target;
    d.accepted = false;
    if (target) {
      TPoint p = target->ScreenToClient(screen);
      target->DragOver(d.source, p.X, p.Y, TDragState::dsDragEnter, d.accepted);
    }
  } else if (target) {
    TPoint p = target->ScreenToClient(screen);
    // Acceptance is asked again on every move.
    d.accepted = false;
    target->DragOver(d.source, p.X, p.Y, TDragState::dsDragMove, d.accepted);
  }
  if (d.source && Screen) SetCursor(Screen->Cursors(d.object->GetDragCursor(d.accepted, d.source->DragCursor)));
}

void TDragManager::Finish(bool drop) {
  DragState& d = Drag();
  if (!d.source) return;
  TControl* source = d.source;
  // The drop goes to the last target only when the drag started, a drop is wanted and that target
  // accepted.
  TControl* target = d.started && drop && d.accepted ? d.target : nullptr;
  TPoint screen = d.object ? d.object->DragPos : d.start;
  bool started = d.started;
  TControl* entered = d.target;
  std::unique_ptr<TDragObject> own = std::move(d.ownObject);
  HWND capture = d.captureWindow;
  d = DragState{};  // a handler below may start the next drag
  // Capture is released only if the drag's window still holds it.
  if (GetCapture() == capture) ReleaseCapture();
  // A press that never passed the threshold ends without any drag events.
  if (!started) return;
  // A target that was entered but gets no drop is told the drag left.
  if (entered && entered != target) {
    bool ignored = false;
    TPoint p = entered->ScreenToClient(screen);
    entered->DragOver(source, p.X, p.Y, TDragState::dsDragLeave, ignored);
  }
  if (target) {
    TPoint p = target->ScreenToClient(screen);
    target->DragDrop(source, p.X, p.Y);
  }
  TPoint p = target ? target->ScreenToClient(screen) : TPoint{0, 0};
  // The source always gets its end event; with no drop the target is null and the point (0,0).
  source->DoEndDrag(target, p.X, p.Y);
}

void TDragManager::Cancel() { Finish(false); }

// A freed source ends the drag with no events at all; a freed target is just forgotten.
void TDragManager::ControlDestroyed(TControl* control) {
  DragState& d = Drag();
  if (d.source == control) {
    HWND capture = d.captureWindow;
    d = DragState{};
    if (GetCapture() == capture) ReleaseCapture();
  } else if (d.target == control) {
    d.target = nullptr;
    d.accepted = false;
  }
}

bool TDragManager::HandleMessage(const MSG& msg) {
  if (!Active()) return false;
  DragState& d = Drag();
  // The point the message itself reports, on the screen.
  auto where = [&] {
    POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    ClientToScreen(msg.hwnd, &p);
    return TPoint{p.x, p.y};
  };
  switch (msg.message) {
    case WM_MOUSEMOVE:
      MoveTo(where());
      return d.started;  // before the drag starts the press is an ordinary one
    case WM_LBUTTONUP: {
      bool started = d.started;
      // A last move at the release point makes the target and its acceptance match it.
      if (started) MoveTo(where());
      Finish(true);
      // A release before the drag started is not used up, so the control still sees an ordinary
      // click.
      return started;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      Cancel();
      return true;
    case WM_KEYDOWN:
      if (msg.wParam == VK_ESCAPE) {
        Cancel();
        return true;
      }
      // Other keys are the dragged control's to use (a tree expands the node under the drag).
      if (d.started && d.source) d.source->Perform(CM_DRAGKEY, msg.wParam, 0);
      return d.started;
    default: return false;
  }
}

// ---- TControl's side ----

void TControl::BeginDrag(bool immediate, int threshold) { TDragManager::Begin(this, immediate, threshold); }

void TControl::EndDrag(bool drop) {
  // Only the control being dragged can end the drag.
  if (TDragManager::Source() == this) TDragManager::Finish(drop);
}

bool TControl::Dragging() const { return TDragManager::Source() == this; }

void TControl::DoStartDrag(TDragObject*& dragObject) { Fire(OnStartDrag, this, dragObject); }

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  if (!OnDragOver) return;
  // Acceptance starts true only when a handler exists, so a control without OnDragOver never
  // accepts a drop.
  accept = true;
  OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) { Fire(OnDragDrop, this, source, x, y); }

void TControl::DoEndDrag(TObject* target, int x, int y) { Fire(OnEndDrag, this, target, x, y); }
