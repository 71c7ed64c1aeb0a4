/*
 * Keeps a list of every live dock site: each TDockSiteIntf adds itself when built and takes itself
 * out when freed, and FindDockSite walks that list to find the site under a screen point.
 * ManualFloat puts a control into a TFloatDockForm, or reuses the one it already lies in, and
 * ManualDock moves it into a site and releases the window it leaves. A floating window with
 * OnDockRequest set takes over presses on its caption and runs its own capture loop. The loop
 * draws an inverted frame with DrawXorFrame and erases it by drawing it again at the same place. A
 * release over a site asks to dock; a release elsewhere moves the window.
 */
#include "classlib/DockControl.h"

#include <windows.h>
#include <windowsx.h>

#include "classlib/CaptureLoop.h"
#include "classlib/WeakRef.h"
#include "classlib/WinGuards.h"

#include "classlib/Application.h"

#include <algorithm>
#include <vector>

namespace {
// A function-local static, so the list exists before any site's constructor runs, whatever the
// order of static initialisation; FindDockSite tries sites in the order they registered.
std::vector<TDockSiteIntf*>& Sites() {
  static std::vector<TDockSiteIntf*> sites;
  return sites;
}
}  // namespace

TDockSiteIntf::TDockSiteIntf() { Sites().push_back(this); }
// Erase-remove drops every entry for this site, so a freed site is never returned by FindDockSite.
TDockSiteIntf::~TDockSiteIntf() { Sites().erase(std::remove(Sites().begin(), Sites().end(), this), Sites().end()); }

void TDockSiteIntf::DockClient(TControl& client) {
  // A site that is not a TWinControl does nothing here unless it overrides DockClient.
  if (auto* self = dynamic_cast<TWinControl*>(this)) client.SetParent(self);
}

// The form has no owner component; the Release calls in Notification and ManualDock are what free
// it.
TFloatDockForm::TFloatDockForm(TControl& client) : TForm(nullptr), client_(&client) {
  SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
  // Notification then hears when the client is freed; the destructor removes the request again so
  // a client that outlives the window does not call back into a freed form.
  client_->FreeNotification(this);
}

TFloatDockForm::~TFloatDockForm() {
  if (client_) client_->RemoveFreeNotification(this);
}

void TFloatDockForm::DoClose(TCloseAction& action) {
  TForm::DoClose(action);
  // Set after the handler runs, so the window only ever hides; hiding the client as well leaves it
  // not Visible, so a later ManualFloat does not show the window.
  action = TCloseAction::caHide;
  if (client_) client_->Hide();
}

void TFloatDockForm::WndProc(TMessage& m) {
  // Only a press on the caption of a window that is not minimised, with a client and a dock
  // handler, is taken over; otherwise the system's own move loop runs.
  if ((m.Msg == WM_NCLBUTTONDOWN) && m.WParam == HTCAPTION && client_ && OnDockRequest && !IsIconic(Handle())) {
    if (GetActiveWindow() != Handle()) SetActiveWindow(Handle());
    CaptionDrag({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
    // Not passed on, so the default window procedure never starts its move loop for this press.
    m.Result = 0;
    return;
  }
  TForm::WndProc(m);
  // Checked after the system's move or size loop has finished, for example a size by the border;
  // it uses the cursor position at that moment.
  if (m.Msg == WM_EXITSIZEMOVE && client_ && OnDockRequest) {
    POINT p;
    GetCursorPos(&p);
    if (TDockSiteIntf* site = FindDockSite({p.x, p.y}, *client_)) OnDockRequest(*site);
  }
}

void TFloatDockForm::CaptionDrag(TPoint start) {
  HWND window = Handle();
  // A press that does not move past the drag threshold only activates the window.
  if (!DragDetect(window, POINT{start.X, start.Y})) return;
  RECT from;
  GetWindowRect(window, &from);
  // The offset of the press inside the window keeps the same point under the cursor: window at
  // (100,50) pressed at (130,60) gives grab (30,10), and the cursor at (400,300) then puts the
  // window at (370,290).
  TPoint grab{start.X - from.left, start.Y - from.top};
  TDockSiteIntf* site = nullptr;
  TRect moved, drawn;
  bool shown = false;
  auto follow = [&] {
    POINT p;
    GetCursorPos(&p);
    site = client_ ? FindDockSite({p.x, p.y}, *client_) : nullptr;
    moved = Bounds(p.x - grab.X, p.y - grab.Y, from.right - from.left, from.bottom - from.top);
    TRect frame = site ? site->DockFrameRect() : moved;
    // An unchanged frame is not redrawn, because drawing it twice would erase it.
    if (shown && frame == dragFrame_) return;
    if (shown) DrawXorFrame(dragFrame_, 4);
    // drawn is a local copy, so the frame can still be erased after the loop even if the form has
    // been freed.
    dragFrame_ = drawn = frame;
    DrawXorFrame(dragFrame_, 4);
    shown = true;
  };
  follow();
  TCaptureLoop loop;
  loop.OnMove = [&](const MSG&) { follow(); };
  // The release point is followed once more, so site and moved match where the button came up.
  loop.OnButtonUp = [&](const MSG&) { follow(); };
  // A right press ends the loop without a drop; key messages other than Escape are swallowed so
  // nothing else gets them during the drag, and Escape goes to the loop's default handling.
  loop.OnMessage = [](MSG& m) {
    switch (m.message) {
      case WM_RBUTTONDOWN: return TCaptureStep::csEnd;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: return m.wParam == VK_ESCAPE ? TCaptureStep::csDefault : TCaptureStep::csSwallow;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_CHAR: return TCaptureStep::csSwallow;
      default: return TCaptureStep::csDefault;
    }
  };
  // The form may be freed inside the loop (its client gone): only locals after it then.
  TWeakRef<TFloatDockForm> self(this);
  loop.StillThere = [&self] { return self.Alive(); };
  const bool dropped = loop.Run(window) == TCaptureEnd::ceButtonUp;
  if (shown) DrawXorFrame(drawn, 4);
  // Once the form is gone, no member may be touched.
  if (!self) return;
  dragFrame_ = TRect{};
  // Only a release of the left button, with the client still there, docks or moves; a right press
  // or Escape just leaves the window where it was.
  if (!dropped || !client_) return;
  if (site && OnDockRequest)
    OnDockRequest(*site);
  else
    SetBounds(moved.Left, moved.Top, moved.Width(), moved.Height());
}

void TFloatDockForm::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  // The client is being freed: the pointer is dropped first so nothing uses it again, and Release
  // frees the window after its pending messages.
  if (operation == TOperation::opRemove && component == client_) {
    client_ = nullptr;
    Release();
  }
}

TFloatDockForm* FloatHost(const TControl& control) { return dynamic_cast<TFloatDockForm*>(control.Parent()); }

TFloatDockForm* ManualFloat(TControl& control, const TRect& screenRect) {
  TFloatDockForm* host = FloatHost(control);
  if (!host) {
    host = new TFloatDockForm(control);
    host->SetCaption(control.Caption());
    control.SetParent(host);
  }
  // Applied on every call, so a control floated again is stretched over the window's client area.
  control.SetAlign(TAlign::alClient);
  // The window's outer size for the wanted client area.
  RECT r{screenRect.Left, screenRect.Top, screenRect.Right, screenRect.Bottom};
  // Only the width and height of the adjusted rectangle are used; the window's corner is put at
  // screenRect's corner.
  AdjustWindowRectEx(&r, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, FALSE, WS_EX_TOOLWINDOW);
  host->SetBounds(screenRect.Left, screenRect.Top, r.right - r.left, r.bottom - r.top);
  if (control.Visible()) host->Show();
  return host;
}

void ManualDock(TControl& control, TDockSiteIntf& site) {
  TFloatDockForm* old = FloatHost(control);
  // Clears the alClient that floating set, so the site sees the control unaligned.
  control.SetAlign(TAlign::alNone);
  // The control is reparented into the site before the old window is hidden and released.
  site.DockClient(control);
  if (old) {
    old->Hide();
    old->Release();
  }
}

TDockSiteIntf* FindDockSite(TPoint screenPoint, TControl& client) {
  for (TDockSiteIntf* site : Sites()) {
    auto* w = dynamic_cast<TWinControl*>(site);
    // Skips sites that are not windowed controls, the client itself, and sites whose parent is
    // missing or not showing.
    if (!w || w == &client || !w->Parent() || !w->Parent()->Showing()) continue;
    // Not inside the dragged control itself.
    bool inside = false;
    // Walks up from the site; a site inside the dragged control would mean docking the control
    // into itself.
    for (TControl* p = w; p && !inside; p = p->Parent()) inside = p == &client;
    if (inside || !site->CanDockClient(client)) continue;
    // The first site in the list whose frame holds the point wins.
    if (site->DockFrameRect().Contains(screenPoint)) return site;
  }
  return nullptr;
}

void DrawXorFrame(const TRect& r, int width) {
  static const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  // CreateBitmap wants each row of a monochrome bitmap padded to 16 bits, so each of the eight
  // rows is one WORD.
  TGdiObject<HBITMAP> pattern(CreateBitmap(8, 8, 1, 1, checker));
  TGdiObject<HBRUSH> brush(CreatePatternBrush(pattern.Get()));
  HWND desktop = GetDesktopWindow();
  // DCX_LOCKWINDOWUPDATE lets it draw on the desktop even while a window update lock is in force.
  HDC dc = GetDCEx(desktop, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  if (!dc) return;
  TScopeExit release([&] { ReleaseDC(desktop, dc); });
  TSelectedObject selected(dc, brush.Get());
  int w = r.Width(), h = r.Height();
  // A rectangle no more than twice the edge width wide or tall is inverted whole: with width 4, an
  // 8x20 rectangle gets a single fill, since its strips would overlap and cancel out.
  if (w <= 2 * width || h <= 2 * width) {
    PatBlt(dc, r.Left, r.Top, w, h, PATINVERT);
  } else {
    PatBlt(dc, r.Left, r.Top, w, width, PATINVERT);
    PatBlt(dc, r.Left, r.Bottom - width, w, width, PATINVERT);
    // The side strips start below the top strip and stop above the bottom one, so no pixel is
    // inverted twice.
    PatBlt(dc, r.Left, r.Top + width, width, h - 2 * width, PATINVERT);
    PatBlt(dc, r.Right - width, r.Top + width, width, h - 2 * width, PATINVERT);
  }
}
