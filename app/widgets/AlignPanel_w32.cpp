/*
 * Implements the align panel, its splitter drag and its dock site with Win32 calls. A caption
 * press becomes a dock drag that draws an XOR frame and, on release, posts WM_DOCK_DEFERRED to the
 * panel's utility window; the handler then calls ManualFloat or ManualDock and DoEndDock, which
 * sets up the caption and the floating window. Splitter strips on panels and sites create a
 * TkqSplitDrag on press, move it while the mouse moves, and apply the delta from Finish on
 * release. The dock site gives its first visible panel alClient, stacks the others along its far
 * edge, folds to zero size when none is visible and keeps its own splitter on its parent. Its
 * updating_ counter stops ReLayout, SetBounds and control-list handling from running again inside
 * the size changes they cause.
 */
#include "app/widgets/AlignPanel.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <cmath>

#include "classlib/Application.h"
#include "classlib/ResStrings.h"
#include "classlib/UtilWindow.h"
#include "app/widgets/AlignPanelPlacement.h"
#include "core/SysHelpers.h"

namespace {

// How far a vertical split line stays from the parent's left and right client edges.
constexpr int kEdgeMargin = 16;
constexpr UINT WM_DOCK_DEFERRED = WM_APP + 1;
// The WParam of WM_DOCK_DEFERRED. For daFloat, an LParam of 1 floats at the drop rectangle of a
// drag, and 0 floats at the panel's own place (a double click).
enum DeferredAction : WPARAM { daFloat = 1, daDock = 2 };

int CaptionHeight() { return AlignPanelCaptionHeight(); }

// A splitter is as thick as the system's sizing border, where the user looks for one, and never
// thinner than 4 pixels: 3 is hard to find with the mouse.
int StripThickness(bool acrossWidth) {
  return std::max(4, GetSystemMetrics(acrossWidth ? SM_CXSIZEFRAME : SM_CYSIZEFRAME));
}

// A control without a parent is taken to be in screen coordinates already.
TRect ScreenBounds(const TControl& c) {
  TPoint tl = c.Parent() ? c.Parent()->ClientToScreen({c.Left(), c.Top()}) : TPoint{c.Left(), c.Top()};
  return Bounds(tl.X, tl.Y, c.Width(), c.Height());
}

// Without a parent, the control's own bounds stand in for the area.
TRect ParentScreenClient(const TControl& c) {
  if (!c.Parent()) return ScreenBounds(c);
  TPoint tl = c.Parent()->ClientToScreen({0, 0});
  return Bounds(tl.X, tl.Y, c.Parent()->ClientWidth(), c.Parent()->ClientHeight());
}

}  // namespace

int AlignPanelCaptionHeight() {
  // A function-local static: the metric is read on the first call only, so later changes to the
  // system setting are not seen.
  static const int height = GetSystemMetrics(SM_CYSMCAPTION);
  return height;
}

// ---- TkqSplitDrag ----

TkqSplitDrag::TkqSplitDrag(TControl& control, TkqAlignPanelSplitPos edge, int minSize)
    : control_(control), edge_(edge), minSize_(minSize) {
  POINT p;
  GetCursorPos(&p);
  // Start and last point are the same clamped cursor point, so a release without a move gives
  // Finish a delta of 0.
  start_ = last_ = Limit({p.x, p.y});
  lineRect_ = LineRect(last_);
  // Drawing the same XOR rectangle twice erases it, so drawn_ records whether the line is on
  // screen; the destructor erases a line that Finish did not.
  DrawXorFrame(lineRect_, 2);
  drawn_ = true;
}

TkqSplitDrag::~TkqSplitDrag() {
  if (drawn_) DrawXorFrame(lineRect_, 2);
}

TPoint TkqSplitDrag::Limit(TPoint p) const {
  // The line stays inside the parent, a margin from its edges; the size limit applies at the end.
  TRect parent = ParentScreenClient(control_);
  // With a caption height of 17, a horizontal line stays 21 pixels from the top and bottom. The
  // inner max keeps the upper bound at or above the lower one, as std::clamp needs, when the
  // parent is narrower than two margins.
  int margin = Vertical() ? kEdgeMargin : CaptionHeight() + 4;
  if (Vertical()) p.X = std::clamp(p.X, parent.Left + margin, std::max(parent.Left + margin, parent.Right - margin));
  else p.Y = std::clamp(p.Y, parent.Top + margin, std::max(parent.Top + margin, parent.Bottom - margin));
  return p;
}

TRect TkqSplitDrag::LineRect(TPoint p) const {
  TRect b = ScreenBounds(control_);
  // A 2-pixel line across the control's full span, at the clamped cursor coordinate.
  if (Vertical()) return TRect(p.X, b.Top, p.X + 2, b.Bottom);
  return TRect(b.Left, p.Y, b.Right, p.Y + 2);
}

void TkqSplitDrag::Move(TPoint screen) {
  last_ = Limit(screen);
  // The old line is erased before lineRect_ is replaced, because erasing needs the old rectangle.
  if (drawn_) DrawXorFrame(lineRect_, 2);
  lineRect_ = LineRect(last_);
  DrawXorFrame(lineRect_, 2);
  drawn_ = true;
}

int TkqSplitDrag::Finish() {
  if (drawn_) DrawXorFrame(lineRect_, 2);
  drawn_ = false;
  switch (edge_) {
    // A positive result means grow. With a left strip dragged 30 pixels to the left, start_.X -
    // last_.X is 30 and the control gets 30 pixels wider.
    case TkqAlignPanelSplitPos::kqspLeft: return start_.X - last_.X;
    case TkqAlignPanelSplitPos::kqspRight: return last_.X - start_.X;
    case TkqAlignPanelSplitPos::kqspTop: return start_.Y - last_.Y;
    case TkqAlignPanelSplitPos::kqspBottom: return last_.Y - start_.Y;
  }
  return 0;
}

// ---- The shared close menu ----

namespace {
// One entry, "Close": hides the panel it was opened for.
class TCloseMenu : public TPopupMenuBase {
public:
  TCloseMenu() : TPopupMenuBase(nullptr) {}
  TkqAlignPanel* Panel = nullptr;
  void Popup(int x, int y) override {
    HMENU menu = CreatePopupMenu();
    std::string text = LoadResString(65289);
    AppendMenuA(menu, MF_STRING, 1, text.c_str());
    // The panel's window owns the menu when it has one.
    HWND owner = Panel && Panel->HandleAllocated() ? Panel->Handle() : nullptr;
    // TPM_RETURNCMD makes the call return the chosen entry's id (0 when dismissed) instead of
    // posting a command, so the choice is handled right here.
    UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr);
    DestroyMenu(menu);
    if (chosen == 1 && Panel) Panel->CloseFromMenu();
  }
};
// All panels share one menu; Panel is set just before Popup, and a panel's destructor clears it
// when it points to that panel.
TCloseMenu& CloseMenu() {
  static TCloseMenu menu;
  return menu;
}
}  // namespace

// ---- TkqAlignPanel ----

TkqAlignPanel::TkqAlignPanel(TComponent* owner) : TCustomPanel(owner) {
  // The panel shows no text or bevel of its own; the caption bar paints the title.
  SetCaption("");
  SetBevelOuter(TBevelCut::bvNone);
  SetBevelInner(TBevelCut::bvNone);
  ControlStyle |= csAcceptsControls;
  // The utility window's handler is the target of every posted dock and float message, and it
  // lives as long as the panel.
  deferred_ = std::make_unique<TUtilWindow>([this](TMessage& m) { Deferred(m); });

  strip_ = new TPanel(this);
  strip_->SetBevelOuter(TBevelCut::bvNone);
  strip_->SetParent(this);
  strip_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { StripMouseDown(b, x, y); };
  strip_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { StripMouseMove(s, x, y); };
  strip_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { StripMouseUp(b, x, y); };

  caption_ = new TPaintBox(this);
  caption_->SetParent(this);
  // The system's small caption height plus the 2-pixel frame that PaintCaption draws on each side.
  caption_->SetHeight(CaptionHeight() + 4);
  caption_->SetAlign(TAlign::alTop);
  caption_->OnPaint = [this](TObject* s) { PaintCaption(s); };
  caption_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { CaptionMouseDown(b, x, y); };
  caption_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { CaptionMouseMove(s, x, y); };
  caption_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { CaptionMouseUp(b, x, y); };
  // LayoutStrip returns early until both parts exist, even when it is reached through Resize
  // during construction.
  partsBuilt_ = true;
  LayoutStrip();
}

// An XOR frame left from a drag that never ended is erased from the screen.
TkqAlignPanel::~TkqAlignPanel() {
  EraseDockFrame();
  if (CloseMenu().Panel == this) CloseMenu().Panel = nullptr;
}

// Null when the parent is not a dock site, as when the panel floats.
TkqAlignPanelDockSite* TkqAlignPanel::HostDockSite() const { return dynamic_cast<TkqAlignPanelDockSite*>(Parent()); }

void TkqAlignPanel::SetAllowUndock(bool v) { allowUndock_ = v; }

void TkqAlignPanel::SetSplitPosition(TkqAlignPanelSplitPos v) {
  splitPosition_ = v;
  LayoutStrip();
}

void TkqAlignPanel::SetSplitVisible(bool v) {
  // An unchanged value causes no new layout.
  if (v == splitVisible_) return;
  splitVisible_ = v;
  LayoutStrip();
}

void TkqAlignPanel::SetFormCaption(const std::string& v) {
  formCaption_ = v;
  // While floating, the caption bar is hidden and the title shows on the floating window and on
  // the panel.
  if (Floating()) {
    SetCaption(v);
    FloatHost(*this)->SetCaption(v);
  }
  caption_->Invalidate();
}

void TkqAlignPanel::SetShowCloseButton(bool v) {
  showCloseButton_ = v;
  caption_->Invalidate();
}

// The strip faces the rest of the window, so alTop puts it at the bottom. alNone and alClient hide
// it; the other aligns move it but do not show it again, so a caller that wants it back calls
// SetSplitVisible(true), as ReLayout does.
void TkqAlignPanel::SetAlignAndSplit(TAlign align) {
  SetAlign(align);
  switch (align) {
    case TAlign::alNone:
    case TAlign::alClient: SetSplitVisible(false); break;
    case TAlign::alTop: SetSplitPosition(TkqAlignPanelSplitPos::kqspBottom); break;
    case TAlign::alBottom: SetSplitPosition(TkqAlignPanelSplitPos::kqspTop); break;
    case TAlign::alLeft: SetSplitPosition(TkqAlignPanelSplitPos::kqspRight); break;
    case TAlign::alRight: SetSplitPosition(TkqAlignPanelSplitPos::kqspLeft); break;
  }
  // Called directly, so the strip is laid out again even when the size stays the same.
  Resize();
}

void TkqAlignPanel::LayoutStrip() {
  if (!partsBuilt_) return;
  if (Floating()) {
    // Floating clears splitVisible_ itself, so after a later dock the strip stays hidden until
    // SetSplitVisible(true).
    splitVisible_ = false;
    strip_->Hide();
    return;
  }
  strip_->SetVisible(splitVisible_);
  if (!splitVisible_) return;
  // The strip is raised above the pane's other children.
  strip_->BringToFront();
  switch (splitPosition_) {
    case TkqAlignPanelSplitPos::kqspLeft:
      strip_->SetAlign(TAlign::alLeft);
      strip_->SetWidth(StripThickness(true));
      strip_->SetCursor(crHSplit);
      break;
    case TkqAlignPanelSplitPos::kqspRight:
      strip_->SetAlign(TAlign::alRight);
      strip_->SetWidth(StripThickness(true));
      strip_->SetCursor(crHSplit);
      break;
    case TkqAlignPanelSplitPos::kqspTop:
      strip_->SetAlign(TAlign::alTop);
      strip_->SetHeight(StripThickness(false));
      strip_->SetCursor(crVSplit);
      // Above the caption bar, on the pane's very edge: parts aligned to the same edge take it in
      // their order, and the strip comes first.
      strip_->SendToBack();
      break;
    case TkqAlignPanelSplitPos::kqspBottom:
      strip_->SetAlign(TAlign::alBottom);
      strip_->SetHeight(StripThickness(false));
      strip_->SetCursor(crVSplit);
      break;
  }
  // The new align of the strip takes effect at once.
  Realign();
}

void TkqAlignPanel::Resize() {
  TCustomPanel::Resize();
  LayoutStrip();
}

TRect TkqAlignPanel::CloseButtonRect() const {
  int ch = CaptionHeight();
  // The button is 14 pixels wide and ends 4 pixels from the bar's right edge. With a caption
  // height of 17, top is 8 - 6 + 2 = 4 and the height is 13, inside a bar 21 pixels high.
  int left = caption_->Width() - 18;
  int top = ch / 2 - (ch - 4) / 2 + 2;
  return TRect(left, top, left + 14, top + ch - 4);
}

void TkqAlignPanel::PaintCaption(TObject*) {
  TCanvas& c = caption_->Canvas();
  TRect r = caption_->ClientRect();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(clBtnFace);
  // The outer 2 pixels keep the button face colour; the inner rectangle takes the caption colour.
  c.FillRect(r);
  r.Inflate(-2, -2);
  c.Brush().SetColor(captionActive_ ? clActiveCaption : clInactiveCaption);
  c.FillRect(r);
  c.Font().Assign(Font());
  c.Font().SetColor(captionActive_ ? clCaptionText : clInactiveCaptionText);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  int ch = CaptionHeight();
  // An empty title is measured as "W", so the text line is placed at the height of one line of
  // text.
  c.TextOut(r.Left + 3, ch / 2 - c.TextHeight(formCaption_.empty() ? "W" : formCaption_) / 2 + 1, formCaption_);
  if (showCloseButton_) {
    TRect b = CloseButtonRect();
    // A button face with a cross: the system's caption glyphs need a symbol font that not every
    // system has.
    RECT rc{b.Left, b.Top, b.Right, b.Bottom};
    c.Brush().SetStyle(TBrushStyle::bsSolid);
    c.Brush().SetColor(clBtnFace);
    c.FillRect(b);
    DrawEdge(c.Handle(), &rc, closePressed_ ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    int off = closePressed_ ? 1 : 0;
    // A pressed button moves the cross one pixel right and down, with the sunken edge.
    int l = b.Left + 4 + off, t = b.Top + 3 + off, r = b.Right - 5 + off, bt = b.Bottom - 4 + off;
    c.Pen().SetColor(clBtnText);
    // Two passes one pixel apart make 2-pixel strokes; LineTo leaves out its end point, hence the
    // +1.
    for (int dx = 0; dx < 2; ++dx) {
      c.MoveTo(l + dx, t);
      c.LineTo(r + dx, bt + 1);
      c.MoveTo(r - 1 + dx, t);
      c.LineTo(l - 1 + dx, bt + 1);
    }
  }
}

void TkqAlignPanel::SetCaptionActive(bool v) {
  if (v == captionActive_) return;
  captionActive_ = v;
  caption_->Invalidate();
}

void TkqAlignPanel::DoEnter() {
  TCustomPanel::DoEnter();
  SetCaptionActive(true);
}

// Leaving the pane does not clear the caption; only WMKillFocus does that.
void TkqAlignPanel::DoExit() {
  TCustomPanel::DoExit();
}

void TkqAlignPanel::WMKillFocus(TMessage& m) {
  TCustomPanel::WMKillFocus(m);
  // The caption stays active while the focus moves to a control inside the pane.
  HWND to = reinterpret_cast<HWND>(m.WParam);
  // WParam of WM_KILLFOCUS is the window that gets the focus, and may be null.
  if (!(to && HandleAllocated() && IsChild(Handle(), to))) SetCaptionActive(false);
}

void TkqAlignPanel::CaptionMouseDown(TMouseButton button, int x, int y) {
  if (HandleAllocated()) TrySetFocus(Handle());
  // A floating pane moves by its tool window's caption, so a press here does nothing more.
  if (Floating()) return;
  SetCaptionActive(true);
  if (button != TMouseButton::mbLeft) return;
  if (showCloseButton_ && CloseButtonRect().Contains({x, y})) {
    closePressed_ = true;
    caption_->Invalidate();
    return;
  }
  if (!allowUndock_) return;
  DWORD now = GetTickCount();
  // Double clicks are found by hand. A second press within the system's double-click time of the
  // first floats the pane; lastCaptionClick_ of 0 means there was no first press. The unsigned
  // subtraction stays right across a tick-count wrap.
  if (lastCaptionClick_ == 0 || now - lastCaptionClick_ > GetDoubleClickTime()) {
    lastCaptionClick_ = now;
    dockPending_ = true;
    POINT p;
    GetCursorPos(&p);
    dockStart_ = {p.x, p.y};
    // grab_ is the press point inside the bar, so the floating frame keeps the cursor at the same
    // place from its corner.
    grab_ = {x, y};
  } else {
    lastCaptionClick_ = 0;
    dockPending_ = false;
    // LParam 0: FloatNow floats the pane at its current place.
    PostMessageA(deferred_->Handle(), WM_DOCK_DEFERRED, daFloat, 0);
  }
}

void TkqAlignPanel::EraseDockFrame() {
  if (dockFrameDrawn_) DrawXorFrame(dockFrame_, 4);
  dockFrameDrawn_ = false;
}

void TkqAlignPanel::CaptionMouseMove(TShiftState, int, int) {
  // Only between a press on the caption and its release.
  if (!dockPending_ && !docking_) return;
  POINT p;
  GetCursorPos(&p);
  // The drag begins once the cursor has moved 4 pixels on either axis: a move of (3, 3) stays
  // pending, a move of (4, 0) starts it.
  if (dockPending_ && std::max(std::abs(p.x - dockStart_.X), std::abs(p.y - dockStart_.Y)) < 4) return;
  if (dockPending_) {
    dockPending_ = false;
    docking_ = true;
    dockDrag_.Source = this;
    dockDrag_.DragPos = {p.x, p.y};
    TDragObject* object = &dockDrag_;
    DoStartDock(object);
  }
  dropSite_ = FindDockSite({p.x, p.y}, *this);
  // The site the panel is already in counts as no site, so the frame shows the floating size
  // there.
  if (dropSite_ && dropSite_ == static_cast<TDockSiteIntf*>(HostDockSite())) dropSite_ = nullptr;
  TRect frame = dropSite_ ? dropSite_->DockFrameRect()
                          : Bounds(p.x - grab_.X, p.y - grab_.Y, std::max(UnDockWidth, 40), std::max(UnDockHeight, 40));
  // dockFrame_ is erased before it is replaced, because erasing redraws the stored rectangle.
  EraseDockFrame();
  dockFrame_ = frame;
  DrawXorFrame(dockFrame_, 4);
  dockFrameDrawn_ = true;
}

void TkqAlignPanel::CaptionMouseUp(TMouseButton button, int x, int y) {
  // The button closes the pane only when the release is over it; moving off first cancels the
  // press.
  if (closePressed_) {
    closePressed_ = false;
    caption_->Invalidate();
    if (CloseButtonRect().Contains({x, y})) Hide();
    return;
  }
  if (docking_) {
    docking_ = false;
    EraseDockFrame();
    dropRect_ = dockFrame_;
    // dropRect_ keeps the frame for a deferred float; dropSite_ stays set for a deferred dock.
    PostMessageA(deferred_->Handle(), WM_DOCK_DEFERRED, dropSite_ ? daDock : daFloat, 1);
    return;
  }
  // A press that never moved 4 pixels is a plain click and starts no drag.
  dockPending_ = false;
  if (button == TMouseButton::mbRight && ShowCloseMenu && caption_->ClientRect().Contains({x, y})) {
    POINT p;
    GetCursorPos(&p);
    CloseMenu().Panel = this;
    CloseMenu().Popup(p.x, p.y);
  }
}

void TkqAlignPanel::CloseFromMenu() {
  if (Visible()) Hide();
}

void TkqAlignPanel::FloatNow() {
  // Read before ManualFloat, while the panel still has its docked parent.
  TPoint origin = ClientToScreen({0, 0});
  TkqAlignPanelDockSite* oldSite = HostDockSite();
  bool wasFloating = Floating();
  ManualFloat(*this, Bounds(origin.X, origin.Y, UnDockWidth, UnDockHeight));
  // OnEndDock fires only on a change: a pane that already floats has no host dock site, so
  // floating it again fires nothing.
  if (!wasFloating || oldSite) DoEndDock();
}

void TkqAlignPanel::DockInto(TkqAlignPanelDockSite& site) {
  // Docking into the current site does nothing and fires no OnEndDock.
  if (HostDockSite() == &site) return;
  ManualDock(*this, site);
  DoEndDock();
}

// Docking and floating change the panel's parent, which makes its window anew: never from inside the
// panel's own mouse handling, so it waits for a posted message.
void TkqAlignPanel::Deferred(TMessage& m) {
  if (m.Msg != WM_DOCK_DEFERRED) return;
  if (m.WParam == daFloat) {
    if (m.LParam) {
      ManualFloat(*this, dropRect_);
      DoEndDock();
    } else {
      FloatNow();
    }
  } else if (m.WParam == daDock && dropSite_) {
    // Only this site type is docked into; dropSite_ is cleared first, so a repeated message does
    // nothing.
    auto* site = dynamic_cast<TkqAlignPanelDockSite*>(dropSite_);
    dropSite_ = nullptr;
    if (site) DockInto(*site);
  }
}

void TkqAlignPanel::DoStartDock(TDragObject*& DragObject) {
  // DoEndDock compares the end of the drag against the state stored here.
  dragStarted_ = true;
  dragFromFloating_ = Floating();
  dragFromSite_ = HostDockSite();
  Fire(OnStartDock, this, DragObject);
}

void TkqAlignPanel::DoEndDock() {
  // A drag that leaves the panel where it began changes nothing.
  const bool started = std::exchange(dragStarted_, false);
  if (started && Floating() == dragFromFloating_ && HostDockSite() == dragFromSite_ && !Floating()) return;
  if (TFloatDockForm* host = FloatHost(*this)) {
    // A dock request from the floating window is deferred the same way, through dropSite_ and
    // daDock.
    host->OnDockRequest = [this](TDockSiteIntf& site) {
      dropSite_ = &site;
      PostMessageA(deferred_->Handle(), WM_DOCK_DEFERRED, daDock, 0);
    };
    SetCaption(formCaption_);
    host->SetCaption(formCaption_);
    caption_->Hide();
    // On the monitor where it was dropped, its caption on the work area.
    alignpanel::TFloatScreens screens;
    screens.MultipleMonitors = HasMultipleMonitors();
    screens.PrimaryWidth = GetSystemMetrics(SM_CXSCREEN);
    screens.PrimaryHeight = GetSystemMetrics(SM_CYSCREEN);
    screens.WorkArea = GetWorkArea();
    POINT drop;
    GetCursorPos(&drop);
    TPoint at = alignpanel::PlaceFloatingPane({host->Left(), host->Top()}, {drop.x, drop.y}, screens, CaptionHeight());
    // Only the position changes; the floating window keeps its size.
    host->SetBounds(at.X, at.Y, host->Width(), host->Height());
    // The floating window cannot be made smaller than 100 by 70.
    host->Constraints.MinWidth = 100;
    host->Constraints.MinHeight = 70;
  } else {
    // Docked again, the pane gets its caption bar back at the top, inactive, and no panel caption
    // text.
    SetCaption("");
    caption_->Show();
    caption_->SetTop(0);
    captionActive_ = false;
    caption_->Invalidate();
  }
  LayoutStrip();
  Fire(OnEndDock, this);
}

void TkqAlignPanel::WndProc(TMessage& m) {
  TCustomPanel::WndProc(m);
  if (m.Msg == CM_VISIBLECHANGED) {
    if (TFloatDockForm* host = FloatHost(*this)) {
      // The floating window is shown and hidden with the pane.
      host->SetVisible(Visible());
      KeepHiddenFloatOffSecondMonitor(*host);
    } else {
      // savedFloatBounds_ holds a floating place only, so it is emptied while docked.
      savedFloatBounds_ = {};
    }
    // The site shares its length among the panels still visible, and folds away when none is.
    if (TkqAlignPanelDockSite* site = HostDockSite()) site->ReLayout();
    if (!Visible()) Fire(OnHide, this);
  }
}

void TkqAlignPanel::KeepHiddenFloatOffSecondMonitor(TFloatDockForm& host) {
  // A floating pane hidden on a monitor other than the primary one leaves it (its window lies just
  // right of the desktop) and comes back where it was when shown again.
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  // A window without a handle counts as on the primary monitor. On another monitor, hiding stores
  // the bounds and moves the window just past the work area's right edge; the next show puts the
  // stored bounds back and empties them.
  HMONITOR mine = host.HandleAllocated() ? MonitorFromWindow(host.Handle(), MONITOR_DEFAULTTONEAREST) : primary;
  if (!Visible() && mine != primary) {
    savedFloatBounds_ = host.BoundsRect();
    host.SetLeft(GetWorkArea().Right + 1);
  } else if (Visible() && !savedFloatBounds_.IsEmpty()) {
    host.SetBoundsRect(savedFloatBounds_);
    savedFloatBounds_ = {};
  } else {
    savedFloatBounds_ = {};
  }
}

void TkqAlignPanel::StripMouseDown(TMouseButton button, int, int) {
  if (button != TMouseButton::mbLeft) return;
  bool vertical = splitPosition_ == TkqAlignPanelSplitPos::kqspLeft || splitPosition_ == TkqAlignPanelSplitPos::kqspRight;
  // The size limits of 40 or caption height + 2 are applied in StripMouseUp.
  splitDrag_ = std::make_unique<TkqSplitDrag>(*this, splitPosition_, vertical ? 40 : CaptionHeight() + 2);
}

void TkqAlignPanel::StripMouseMove(TShiftState, int, int) {
  if (!splitDrag_) return;
  POINT p;
  GetCursorPos(&p);
  splitDrag_->Move({p.x, p.y});
}

void TkqAlignPanel::StripMouseUp(TMouseButton button, int, int) {
  if (!splitDrag_ || button != TMouseButton::mbLeft) return;
  int delta = splitDrag_->Finish();
  splitDrag_.reset();
  bool vertical = splitPosition_ == TkqAlignPanelSplitPos::kqspLeft || splitPosition_ == TkqAlignPanelSplitPos::kqspRight;
  int w = Width(), h = Height();
  // With width 200, a left strip dragged 50 pixels right gives a delta of -50 and width 150;
  // dragged 300 pixels right, max(40, -100) gives 40.
  if (vertical) w = std::max(40, Width() + delta);
  else h = std::max(CaptionHeight() + 2, Height() + delta);
  // No change means no SetBounds and no OnSplitResized.
  if (w == Width() && h == Height()) return;
  int left = Left(), top = Top();
  // A strip on the left or top edge grows the panel that way.
  if (splitPosition_ == TkqAlignPanelSplitPos::kqspLeft && Align() == TAlign::alNone) left -= w - Width();
  if (splitPosition_ == TkqAlignPanelSplitPos::kqspTop && Align() == TAlign::alNone) top -= h - Height();
  SetBounds(left, top, w, h);
  Fire(OnSplitResized, this);
}

// ---- TkqAlignPanelDockSite ----

TkqAlignPanelDockSite::TkqAlignPanelDockSite(TComponent* owner) : TCustomPanel(owner) {
  SetCaption("");
  SetBevelOuter(TBevelCut::bvNone);
  ControlStyle |= csAcceptsControls;
  // The construction size is what a collapsed site expands to before it has been measured.
  savedWidth_ = Width();
  savedHeight_ = Height();
  // The site owns the splitter, but LayoutSplitter and CreateWnd put it on the site's parent
  // beside the site; it stays hidden until then.
  splitter_ = new TPanel(this);
  splitter_->SetBevelOuter(TBevelCut::bvNone);
  splitter_->SetWidth(StripThickness(true));
  splitter_->SetHeight(StripThickness(false));
  splitter_->Hide();
  splitter_->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { SplitterMouseDown(b, x, y); };
  splitter_->OnMouseMove = [this](TObject*, TShiftState s, int x, int y) { SplitterMouseMove(s, x, y); };
  splitter_->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) { SplitterMouseUp(b, x, y); };
}

// A raised counter stops ReLayout, SetBounds sharing and control-list handling while the children
// go away.
TkqAlignPanelDockSite::~TkqAlignPanelDockSite() { ++updating_; }

bool TkqAlignPanelDockSite::CanDockClient(TControl& client) { return dynamic_cast<TkqAlignPanel*>(&client) != nullptr; }

// Counts align panels only, hidden ones included; other children are not counted.
int TkqAlignPanelDockSite::DockedCount() const {
  int n = 0;
  for (int i = 0; i < ControlCount(); ++i)
    if (dynamic_cast<TkqAlignPanel*>(Controls(i))) ++n;
  return n;
}

TRect TkqAlignPanelDockSite::DockFrameRect() {
  TPoint tl = ClientToScreen({0, 0});
  TRect r = Bounds(tl.X, tl.Y, ClientWidth(), ClientHeight());
  // A collapsed site gets a frame of its saved size, growing away from its window edge. For an
  // alBottom site at y 500 with a saved height of 120, the frame's top is 380.
  if (r.Height() == 0) {
    if (Align() == TAlign::alTop) r.Bottom += savedHeight_;
    else r.Top -= savedHeight_;
  }
  if (r.Width() == 0) {
    if (Align() == TAlign::alLeft) r.Right += savedWidth_;
    else r.Left -= savedWidth_;
  }
  return r;
}

void TkqAlignPanelDockSite::DockClient(TControl& client) {
  // alNone before reparenting keeps the old align from acting inside the site; ReLayout then sets
  // the final aligns.
  client.SetAlign(TAlign::alNone);
  client.SetParent(this);
  ReLayout();
}

void TkqAlignPanelDockSite::CreateWnd() {
  TCustomPanel::CreateWnd();
  // Once the site has a window, the splitter joins the site's parent.
  if (Parent() && splitter_->Parent() != Parent()) splitter_->SetParent(Parent());
  LayoutSplitter();
}

void TkqAlignPanelDockSite::WndProc(TMessage& m) {
  TCustomPanel::WndProc(m);
  // WParam is the control and a nonzero LParam means it was added. Changes during an update or
  // destruction, and children that are not align panels, are ignored.
  if (m.Msg == CM_CONTROLLISTCHANGE && !updating_ && !Destroying()) {
    auto* panel = dynamic_cast<TkqAlignPanel*>(reinterpret_cast<TControl*>(m.WParam));
    if (!panel) return;
    ReLayout();
    if (m.LParam) Fire(OnAddPanel, this, this, panel);
    else Fire(OnRemovePanel, this, this, panel);
  }
}

void TkqAlignPanelDockSite::Resize() {
  TCustomPanel::Resize();
  LayoutSplitter();
}

// For an alLeft site going from height 400 to 600 with a 100-pixel panel, that panel's share is 25
// percent, so it becomes 150, and the alClient panel takes the rest. Fewer than two panels, an
// unchanged length, an old length that does not fit caption height + 4 per panel, or a new length
// of 0 or less skip the sharing.
void TkqAlignPanelDockSite::SetBounds(int left, int top, int width, int height) {
  bool vertical = Align() == TAlign::alLeft || Align() == TAlign::alRight;
  int oldLength = vertical ? Height() : Width(), newLength = vertical ? height : width;
  std::vector<TkqAlignPanel*> docked;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* p = dynamic_cast<TkqAlignPanel*>(Controls(i))) docked.push_back(p);
  int least = CaptionHeight() + 4;
  int n = static_cast<int>(docked.size());
  if (updating_ || !Visible() || n < 2 || newLength == oldLength || oldLength <= least * n || newLength <= 0) {
    TCustomPanel::SetBounds(left, top, width, height);
    return;
  }
  ++updating_;
  bool redraw = HandleAllocated();
  // Redraw is off while the sizes change; afterwards the site and all its children are repainted
  // at once.
  if (redraw) SendMessageA(Handle(), WM_SETREDRAW, FALSE, 0);
  // Alignment waits until EnableAlign and then runs once.
  DisableAlign();
  for (TkqAlignPanel* p : docked) {
    if (p->Align() == TAlign::alClient) continue;  // it takes what the others leave
    int share = static_cast<int>(std::lround((vertical ? p->Height() : p->Width()) * 100.0 / oldLength));
    // Whole-percent shares can be off by up to half a percent of the new length.
    int length = std::max(static_cast<int>(std::lround(share / 100.0 * newLength)), least);
    if (vertical)
      p->SetHeight(length);
    else
      p->SetWidth(length);
  }
  EnableAlign();
  TCustomPanel::SetBounds(left, top, width, height);
  if (redraw) {
    SendMessageA(Handle(), WM_SETREDRAW, TRUE, 0);
    RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
  }
  --updating_;
}

void TkqAlignPanelDockSite::ReLayout() {
  // SetAlignAndSplit and SetBounds on the children come back into the site through Resize and
  // control-list messages; the counter ends that.
  if (updating_ || Destroying()) return;
  ++updating_;
  std::vector<TkqAlignPanel*> docked, shown;
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* p = dynamic_cast<TkqAlignPanel*>(Controls(i))) {
      docked.push_back(p);
      if (p->Visible()) shown.push_back(p);
    }
  bool vertical = Align() == TAlign::alLeft || Align() == TAlign::alRight;
  if (shown.empty()) {
    // Nothing to show: the site folds away and remembers its size.
    if (Width() > 0) savedWidth_ = Width();
    if (Height() > 0) savedHeight_ = Height();
    collapsed_ = true;
    // Folding keeps the other dimension, so it can be restored later.
    if (vertical) SetWidth(0);
    else SetHeight(0);
  } else {
    collapsed_ = false;
    if (Width() == 0) SetWidth(savedWidth_);
    if (Height() == 0) SetHeight(savedHeight_);
    int n = static_cast<int>(shown.size());
    // Three visible panels in a client length of 300 get 100 each; hidden panels get the same
    // bounds.
    int share = (vertical ? ClientHeight() : ClientWidth()) / n;
    DisableAlign();
    bool first = true;
    // In control order, the first visible panel becomes alClient and fills what is left; the rest
    // stack on the bottom or right edge with their strips facing it.
    for (TkqAlignPanel* p : docked) {
      p->SetAlignAndSplit(TAlign::alNone);
      if (vertical) p->SetBounds(0, 0, ClientWidth(), share);
      else p->SetBounds(0, 0, share, ClientHeight());
      if (p->Visible() && first) {
        p->SetAlignAndSplit(TAlign::alClient);
        first = false;
      } else {
        p->SetAlignAndSplit(vertical ? TAlign::alBottom : TAlign::alRight);
      }
      // SetAlignAndSplit(alNone) above hid every strip, so the stacked panels get theirs back
      // here.
      p->SetSplitVisible(p->Align() != TAlign::alClient);
    }
    EnableAlign();
  }
  LayoutSplitter();
  --updating_;
}

void TkqAlignPanelDockSite::LayoutSplitter() {
  if (!splitter_ || !Parent()) return;
  if (splitter_->Parent() != Parent()) splitter_->SetParent(Parent());
  // A collapsed site, one of 0 width or height, or one not aligned to an edge hides the splitter.
  bool show = Visible() && Height() >= 1 && Width() > 0 && Align() != TAlign::alClient && Align() != TAlign::alNone;
  splitter_->SetVisible(show);
  if (!show) return;
  switch (Align()) {
    case TAlign::alTop:
      splitter_->SetAlign(TAlign::alTop);
      // One pixel past the site's inner edge, so among parts aligned to that edge the splitter
      // comes right after the site.
      splitter_->SetTop(Top() + Height() + 1);
      splitter_->SetCursor(crVSplit);
      break;
    case TAlign::alBottom:
      splitter_->SetAlign(TAlign::alBottom);
      splitter_->SetTop(Top() - 1);
      splitter_->SetCursor(crVSplit);
      break;
    case TAlign::alLeft:
      splitter_->SetAlign(TAlign::alLeft);
      splitter_->SetLeft(Left() + Width() + 1);
      splitter_->SetCursor(crHSplit);
      break;
    case TAlign::alRight:
      splitter_->SetAlign(TAlign::alRight);
      splitter_->SetLeft(Left() - 1);
      splitter_->SetCursor(crHSplit);
      break;
    default: break;
  }
}

namespace {
// The edge of a site that faces the rest of the window, as SetAlignAndSplit picks it for panels;
// alBottom and any other align give the top edge.
TkqAlignPanelSplitPos SiteEdge(TAlign a) {
  switch (a) {
    case TAlign::alLeft: return TkqAlignPanelSplitPos::kqspRight;
    case TAlign::alRight: return TkqAlignPanelSplitPos::kqspLeft;
    case TAlign::alTop: return TkqAlignPanelSplitPos::kqspBottom;
    default: return TkqAlignPanelSplitPos::kqspTop;
  }
}
}  // namespace

void TkqAlignPanelDockSite::SplitterMouseDown(TMouseButton button, int, int) {
  // A collapsed site has nothing to resize.
  if (button != TMouseButton::mbLeft || collapsed_) return;
  splitDrag_ = std::make_unique<TkqSplitDrag>(*this, SiteEdge(Align()), 40);
}

void TkqAlignPanelDockSite::SplitterMouseMove(TShiftState, int, int) {
  if (!splitDrag_) return;
  POINT p;
  GetCursorPos(&p);
  splitDrag_->Move({p.x, p.y});
}

void TkqAlignPanelDockSite::SplitterMouseUp(TMouseButton button, int, int) {
  if (!splitDrag_ || button != TMouseButton::mbLeft) return;
  int delta = splitDrag_->Finish();
  // Read before the drag object is destroyed.
  bool vertical = splitDrag_->Vertical();
  splitDrag_.reset();
  // The thickness never drops below 40. ReLayout then stretches the panels across the new
  // thickness and gives the shown ones equal lengths again.
  if (vertical) SetWidth(std::max(40, Width() + delta));
  else SetHeight(std::max(40, Height() + delta));
  ReLayout();
}
