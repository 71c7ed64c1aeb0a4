// The dock settings shared by every dock (colour, sunken frame, depth) and the placeable dock
// control with its own settings.
#include "bars/BarDockControl.h"

#include <algorithm>

#include "bars/BarManagerWin.h"
#include "bars/Bars.h"

// ---- Every dock ----

TColor TgxDockControl::DockColor() const {
  // With no manager, or with AutoDockColor on, docks paint with the button face colour.
  if (!manager_ || manager_->AutoDockColor()) return clBtnFace;
  return manager_->DockColor();
}

bool TgxDockControl::HasSunkenBorder() const { return manager_ && manager_->SunkenBorder(); }

// The sunken frame takes one pixel on each side, so 2 is added: rows 26 deep with a frame give 28.
// An empty dock (0) stays 0 even with a frame.
int TgxDockControl::DepthFor(int rowsDepth) const { return rowsDepth + (rowsDepth >= 1 && HasSunkenBorder() ? 2 : 0); }

std::vector<TgxBarControl*> TgxDockControl::BarControls() const {
  std::vector<TgxBarControl*> result;
  // Bars are listed row by row, in each row's order; the result is a copy, so callers may change
  // the rows while walking it.
  for (auto& row : rows_)
    for (auto& c : row) result.push_back(c.Bar);
  return result;
}

int TgxDockControl::BarsInRow(int row) const {
  // An out-of-range row has 0 bars.
  return row >= 0 && row < RowCount() ? static_cast<int>(rows_[static_cast<size_t>(row)].size()) : 0;
}

void TgxBarControl::RecordDockedPlace() {
  // Nothing is recorded for a bar being dragged, destroyed, hidden or without a handle, or while
  // the manager is being destroyed, so these passing states never overwrite the saved place.
  if (!dock_ || !bar_ || destroying_ || BarDragging() || !HandleAllocated() || !IsWindowVisible(Handle())) return;
  if (manager_ && manager_->ManagerDestroying()) return;
  int row = dock_->RowOf(this);
  if (row < 0) return;
  bar_->DockedDockingStyle = dock_->DockingStyle();
  // Only a placeable dock is remembered; an edge dock is found again from the docking style.
  bar_->DockedDockControl = dock_->Placeable() ? dock_ : nullptr;
  bar_->SetRow(row);
  bar_->OneOnRow = dock_->BarsInRow(row) == 1;
  bar_->SetDockedLeft(Left());
  bar_->SetDockedTop(Top());
}

void TgxDockControl::DockSettingsChanged() {
  // SWP_FRAMECHANGED makes Windows resend WM_NCCALCSIZE, so the frame inset follows
  // HasSunkenBorder. The bars are then realigned for the new depth, and the frame and children are
  // repainted.
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RealignBars();
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

void TgxDockControl::NCCalcSize(TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  // Shrinks the client area by one pixel per side to leave room for the edge NCPaint draws.
  if (HasSunkenBorder() && r) InflateRect(r, -1, -1);
  m.Result = 0;
}

void TgxDockControl::NCPaint() {
  if (!HandleAllocated() || !HasSunkenBorder()) return;
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  RECT w;
  GetWindowRect(Handle(), &w);
  // Moved to the origin because a window DC starts at the window's top-left corner.
  OffsetRect(&w, -w.left, -w.top);
  DrawEdge(dc, &w, BDR_SUNKENOUTER, BF_RECT);
  ReleaseDC(Handle(), dc);
}

// ---- The manager's docks ----

void TgxBarManager::AddPlaceableDock(TgxDockControl* dock) {
  // Adding a dock a second time is ignored.
  if (dock && std::find(placeableDocks_.begin(), placeableDocks_.end(), dock) == placeableDocks_.end())
    placeableDocks_.push_back(dock);
}

std::vector<TgxDockControl*> TgxBarManager::AllDocks() const {
  std::vector<TgxDockControl*> all;
  // Empty edge slots are skipped; placeable docks come after the edge docks.
  for (TgxDockControl* d : docks_)
    if (d) all.push_back(d);
  all.insert(all.end(), placeableDocks_.begin(), placeableDocks_.end());
  return all;
}

TgxDockControl* TgxBarManager::DockOf(const TgxBar* bar) {
  if (!bar) return nullptr;
  // A bar whose DockControl is a registered placeable dock gets that dock; otherwise it gets the
  // edge dock of its docking style.
  for (TgxDockControl* d : placeableDocks_)
    if (d == bar->DockControl()) return d;
  return EdgeDock(bar->DockingStyle());
}

bool TgxBarManager::SeparateDockAllows(TComponent* dock, TgxBar*) const {
  auto* d = dynamic_cast<TgxDockControl*>(dock);
  return d && d->AllowDocking;
}

void TgxBarManager::SetAutoDockColor(bool v) {
  if (v == autoDockColor_) return;
  autoDockColor_ = v;
  for (TgxDockControl* d : AllDocks()) d->DockSettingsChanged();
}

void TgxBarManager::SetDockColor(TColor c) {
  // While AutoDockColor is on, setting any colour, even the current one, switches it off and
  // refreshes every dock.
  if (c == dockColor_ && !autoDockColor_) return;
  dockColor_ = c;
  autoDockColor_ = false;
  for (TgxDockControl* d : AllDocks()) d->DockSettingsChanged();
}

void TgxBarManager::SetSunkenBorder(bool v) {
  if (v == sunkenBorder_) return;
  sunkenBorder_ = v;
  for (TgxDockControl* d : AllDocks()) d->DockSettingsChanged();
}

// ---- Placeable dock ----

TgxBarDockingStyle DockingStyleOfAlign(TAlign align) {
  switch (align) {
    case TAlign::alBottom: return dsBottom;
    case TAlign::alLeft: return dsLeft;
    case TAlign::alRight: return dsRight;
    default: return dsTop;
  }
}

TAlign AlignOfDockingStyle(TgxBarDockingStyle style) {
  switch (style) {
    case dsBottom: return TAlign::alBottom;
    case dsLeft: return TAlign::alLeft;
    case dsRight: return TAlign::alRight;
    default: return TAlign::alTop;
  }
}

TgxBarDockControl::TgxBarDockControl(TComponent* owner) : TgxDockControl(nullptr, dsTop, owner) {}

TgxBarDockControl::~TgxBarDockControl() {
  // The bars in it go back to the edge dock of the same side while the manager and its form live
  // on; otherwise their windows are let go before the dock's window takes its children with it.
  TgxBarManager* m = BarManager();
  bool rehome = m && !m->ManagerDestroying() && m->OwnerForm() && !m->OwnerForm()->Destroying();
  for (TgxBarControl* c : BarControls()) {
    TgxBar* bar = c->Bar();
    // SetDockingStyle moves the bar to the edge dock; the loop walks a copy from BarControls, so
    // changes to the rows do not disturb it.
    if (rehome && bar) bar->SetDockingStyle(DockingStyle());
    else ReleaseBarControl(c);
  }
  // The manager forgets the dock before the link is cut.
  if (m) m->DockDestroyed(this);
  SetManager(nullptr);
}

void TgxBarDockControl::SetBarManager(TgxBarManager* manager) {
  if (manager == BarManager()) return;
  // Unregisters from the old manager, registers with the new one, then repaints with the new
  // manager's colour and frame.
  if (BarManager()) BarManager()->DockDestroyed(this);
  SetManager(manager);
  if (manager) manager->AddPlaceableDock(this);
  DockSettingsChanged();
}

void TgxBarDockControl::SetAlign(TAlign align) {
  // The alignment is applied first; only a change of side docks the bars again, telling each one
  // the new style and recalculating its frame.
  TControl::SetAlign(align);
  TgxBarDockingStyle style = DockingStyleOfAlign(align);
  if (style == DockingStyle()) return;
  bool wasHorizontal = Horizontal();
  SetDockStyle(style);
  for (TgxBarControl* c : BarControls()) {
    if (TgxBar* bar = c->Bar()) bar->WindowDockedIn(this, style);
    if (c->HandleAllocated())
      SetWindowPos(c->Handle(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Turned across: the depth it had becomes its length.
  if (wasHorizontal != Horizontal() && align == TAlign::alNone) SetBounds(Left(), Top(), Height(), Width());
  RealignBars();
}

void TgxBarDockControl::SetAllowZeroSizeInDesignTime(bool v) {
  if (v == allowZeroSizeInDesignTime_) return;
  allowZeroSizeInDesignTime_ = v;
  RealignBars();
}

void TgxBarDockControl::SetSunkenBorder(bool v) {
  bool before = HasSunkenBorder();
  // Setting a value also makes the setting the dock's own; only a change in the effective frame
  // causes a relayout.
  useOwnSunkenBorder_ = true;
  sunkenBorder_ = v;
  if (v != before) DockSettingsChanged();
}

void TgxBarDockControl::SetUseOwnSunkenBorder(bool v) {
  if (v == useOwnSunkenBorder_) return;
  useOwnSunkenBorder_ = v;
  DockSettingsChanged();
}

void TgxBarDockControl::SetUseOwnColor(bool v) {
  if (v == useOwnColor_) return;
  useOwnColor_ = v;
  Invalidate();
}

void TgxBarDockControl::ColorChanged() {
  TgxDockControl::ColorChanged();
  Invalidate();
}

TColor TgxBarDockControl::DockColor() const {
  // Order of precedence: the dock's own colour, its Color when it has no manager, the parent's
  // colour under AutoDockColor (button face without a parent), and finally the manager's
  // DockColor.
  if (useOwnColor_) return Color();
  TgxBarManager* m = BarManager();
  if (!m) return Color();
  if (m->AutoDockColor()) return Parent() ? Parent()->Color() : clBtnFace;
  return m->DockColor();
}

bool TgxBarDockControl::HasSunkenBorder() const {
  if (useOwnSunkenBorder_) return sunkenBorder_;
  return TgxDockControl::HasSunkenBorder();
}

int TgxBarDockControl::DepthFor(int rowsDepth) const {
  TgxBarManager* m = BarManager();
  // Read from the form or restoring a layout, it keeps the size it has.
  if (Loading() || (m && m->Loading())) return Horizontal() ? Height() : Width();
  // An empty dock is 3 pixels deep at design time unless AllowZeroSizeInDesignTime is set; at run
  // time it is 0.
  if (RowCount() == 0) return m && m->DesignMode() && !allowZeroSizeInDesignTime_ ? 3 : 0;
  return TgxDockControl::DepthFor(rowsDepth);
}

void TgxBarDockControl::Paint() {
  TgxDockControl::Paint();
  TgxBarManager* m = BarManager();
  if (!m || !m->DesignMode()) return;
  // At design time a dotted outline shows where the dock lies.
  HDC dc = Canvas().Handle();
  // A new pen is made for each paint and deleted only after the old pen and brush are selected
  // back, since a GDI object must not be deleted while selected.
  HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  TRect r = ClientRect();
  Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}
