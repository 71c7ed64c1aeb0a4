// Tree list window: dragging headers and bands (with the customizing window) and dragging nodes.
#include "grids/TreeList.h"

#include <algorithm>
#include <memory>

#include "classlib/Application.h"
#include "classlib/WinGuards.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

// ---- Header and band drags ----

void TCustomgxTreeList::DrawDropArrows(bool Show) {
  // Draws or erases the two drop arrows straight onto the window DC, outside painting, and does
  // nothing when they are already in the wanted state. Before drawing, the pixels under both
  // arrows are saved into arrowsUnder_ so erasing can restore them.
  if (!HandleAllocated() || Show == dropMarkShown_) return;
  TWindowDC dc(Handle());
  if (!Show) {
    // The pixels they covered come back, so drawing and erasing leave the window as it was.
    if (arrowsUnder_) {
      // The saved bitmap holds both strips stacked: the upper arrow's pixels at y 0 and the lower
      // arrow's at y kDropArrowSize.
      const TMemoryDC memory(CreateCompatibleDC(dc));
      const TSelectedObject selected(memory.Get(), arrowsUnder_.Get());
      for (int i = 0; i < 2; ++i) {
        const TRect& r = arrowRects_[i];
        BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), memory.Get(), 0, i * kDropArrowSize, SRCCOPY);
      }
    }
    arrowsUnder_.Reset();
    dropMarkShown_ = false;
    return;
  }
  // With no mark there is nothing to draw, and dropMarkShown_ stays false.
  if (dropMark_.IsEmpty()) return;
  // A down arrow just above the place and an up arrow just below it, pulled inside the client
  // whole where there is no room (a place at the left edge).
  RECT client;
  GetClientRect(Handle(), &client);
  const int half = kDropArrowSize / 2;
  // The mark's left edge plus one, clamped so a whole arrow, half to each side, fits between the
  // client's left and right edges.
  const int x = std::max<int>(client.left + half, std::min<int>(dropMark_.Left + 1, client.right - half - 1));
  const int top = std::max<int>(client.top, dropMark_.Top - kDropArrowSize);
  const int bottom = std::min<int>(client.bottom, dropMark_.Bottom + kDropArrowSize);
  arrowRects_[0] = {x - half, top, x + half + 1, top + kDropArrowSize};
  arrowRects_[1] = {x - half, bottom - kDropArrowSize, x + half + 1, bottom};
  arrowsUnder_.Reset(CreateCompatibleBitmap(dc, kDropArrowSize, 2 * kDropArrowSize));
  if (arrowsUnder_) {
    const TMemoryDC memory(CreateCompatibleDC(dc));
    const TSelectedObject selected(memory.Get(), arrowsUnder_.Get());
    for (int i = 0; i < 2; ++i) {
      const TRect& r = arrowRects_[i];
      BitBlt(memory.Get(), 0, i * kDropArrowSize, r.Width(), r.Height(), dc, r.Left, r.Top, SRCCOPY);
    }
  }
  const TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(ArrowsColor)));
  for (int i = 0; i < 2; ++i) {
    const TRect& r = arrowRects_[i];
    // Each arrow: a 3-pixel shaft away from the place, then a head narrowing toward it.
    for (int row = 0; row < kDropArrowSize; ++row) {
      // fromPlace counts rows from the arrow's tip; the down arrow's tip is its last row. Rows up
      // to half from the tip are 2*fromPlace+1 wide (1, 3, 5, ...), and farther rows are 3 wide.
      const int fromPlace = i == 0 ? kDropArrowSize - 1 - row : row;
      const int w = fromPlace <= half ? fromPlace : 1;
      RECT line{x - w, r.Top + row, x + w + 1, r.Top + row + 1};
      FillRect(dc, &line, brush.Get());
    }
  }
  dropMarkShown_ = true;
}

void TCustomgxTreeList::HideDragFeedback() {
  // Nested calls are counted, so only the first one takes the feedback off and only the matching
  // last ShowDragFeedback puts it back.
  if (feedbackHidden_++ > 0) return;
  // The image first: it keeps the pixels under it, the mark among them.
  dragImage_.Show(false);
  DrawDropArrows(false);
  // DrawSizingLine is called here and in ShowDragFeedback under the same conditions, so the sizing
  // line goes away and returns in pairs.
  if (IsSizing(state_) && state_ != TgxTreeListState::RowSizing && sizingPos_ >= 0) DrawSizingLine();
  else if (state_ == TgxTreeListState::RowSizing && sizingNode_ && sizingPos_ >= 0) DrawSizingLine();
}

void TCustomgxTreeList::ShowDragFeedback() {
  // An unmatched call at zero does nothing. The feedback returns in the reverse order of
  // HideDragFeedback: line, arrows (only in a header or band drag), and the image last, on top.
  if (feedbackHidden_ == 0 || --feedbackHidden_ > 0) return;
  if (IsSizing(state_) && sizingPos_ >= 0 && (state_ != TgxTreeListState::RowSizing || sizingNode_)) DrawSizingLine();
  const bool dragging = state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging;
  if (dragging) DrawDropArrows(true);
  dragImage_.Show(true);
}

// Used both for the header drag image and for the customizing list's entries. A band that is not
// shown has no layout position, so it is centred. Sort state is passed to the painter as 2 for
// csUp, 1 for csDown and 0 otherwise.
void TCustomgxTreeList::DrawHeaderPiece(HDC DC, const TRect& R, bool Band, int Index, bool Pressed) {
  TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(Band ? BandColor : HeaderColor)));
  TgxHeaderCell cell;
  cell.Brush = brush.Get();
  const TFont& font = Band ? bandFont_ : headerFont_;
  cell.Font = font.Handle();
  cell.TextColor = font.Color();
  if (Band) {
    const int visible = IsBandShown(Index) ? GetVisibleBandIndex(Index) : -1;
    cell.Alignment = visible >= 0 ? static_cast<TAlignment>(GetBandAlignment(visible)) : TAlignment::taCenter;
    cell.Text = GetBandCaption(Index);
  } else {
    cell.Alignment = static_cast<TAlignment>(GetColumnHeaderAlignment(Index));
    cell.Text = GetColumnHeaderCaption(Index);
    cell.Glyph = GetColumnHeaderGlyph(Index);
    const TgxTreeListColumnSort sorted = GetColumnSorted(Index);
    cell.Sorted = sorted == csUp ? 2 : sorted == csDown ? 1 : 0;
  }
  cell.Flat = LookAndFeel() == lfFlat;
  cell.Pressed = Pressed;
  TBitmap work;
  DrawHeaderCellBuffered(DC, R, cell, work);
}

// Size comes from the piece's layout rectangle, or from its stored width and the customizing row
// height when it is not laid out. It is then clamped to 16 to 400 by 8 to 200, and the image is
// held at its centre.
void TCustomgxTreeList::BeginHeaderDragImage(bool Band, int Index) {
  dragImage_.End();
  if (!HandleAllocated()) return;
  // The piece as it stands in its panel; one from the customizing window as wide as it is stored.
  TgxTreeListLayout L = Layout();
  TRect r;
  if (Band) {
    const int visible = IsBandShown(Index) ? GetVisibleBandIndex(Index) : -1;
    for (const TgxLayoutBand& b : L.Bands)
      if (b.Band == visible) r = b.Rect;
    if (r.IsEmpty()) r = {0, 0, GetBandStoredWidth(Index), CustomizingItemHeight()};
  } else {
    const int h = L.HeaderOf(Index);
    if (h >= 0) r = L.Headers[static_cast<size_t>(h)].Rect;
    if (r.IsEmpty()) r = {0, 0, GetColumnStoredWidth(Index), CustomizingItemHeight()};
  }
  const int w = std::clamp(r.Width(), 16, 400), h = std::clamp(r.Height(), 8, 200);
  const TWindowDC screen(Handle());
  const TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen, w, h));
  {
    const TMemoryDC dc(CreateCompatibleDC(screen));
    const TSelectedObject selected(dc.Get(), bitmap.Get());
    DrawHeaderPiece(dc.Get(), {0, 0, w, h}, Band, Index, false);
  }
  dragImage_.Begin(bitmap.Get(), w, h, {w / 2, h / 2}, Handle());
}

void TCustomgxTreeList::StartDragHeader(int Column) {
  // The state is set before the image and the event, so the handler and later moves already see a
  // header drag.
  state_ = TgxTreeListState::HeaderDragging;
  dragColumn_ = Column;
  dropMark_ = {};
  dropMarkShown_ = false;
  deleteCursor_ = false;
  BeginHeaderDragImage(false, Column);
  DoStartDragHeader(Column);
  InvalidateTreeRect(Layout().HeaderPanel);
}

void TCustomgxTreeList::StartDragBand(int Band) {
  state_ = TgxTreeListState::BandDragging;
  dragBand_ = Band;
  // dragBand_ is the band's visible index; dragBandAbsolute_ is its absolute index, used for the
  // image and for showing it again (DragFromCustomizing sets dragBand_ to -1).
  dragBandAbsolute_ = GetAbsoluteBandIndex(Band);
  dropMark_ = {};
  dropMarkShown_ = false;
  deleteCursor_ = false;
  BeginHeaderDragImage(true, dragBandAbsolute_);
  DoStartDragBand(Band);
  InvalidateTreeRect(Layout().BandPanel);
}

// Inside is false only when the drop position says outside. For a header, only the kind -3
// position gets a mark; any other header position, and any negative band index, leaves the mark
// empty.
TRect TCustomgxTreeList::DropMarkAt(const TgxTreeListLayout& L, TPoint P, bool& Inside) {
  TRect mark;
  if (state_ == TgxTreeListState::HeaderDragging) {
    TgxHeaderPosInfo pos = HeaderDropPos(L, P, dragColumn_);
    Inside = pos.Kind != -1;
    if (pos.Kind == -3) {
      // The place where the column would go: a 3-pixel strip on the edge between its neighbours.
      int x = -1, top = L.HeaderTop, bottom = L.HeaderBottom;
      // In the target band row, x is the left edge of the header at ColIndex, or else the right
      // edge of the one before it; the row's top and bottom come from the matching headers. With
      // neither, the band's own left edge is used.
      for (const TgxLayoutHeader& h : L.Headers)
        if (h.Band == pos.BandIndex && h.Row == pos.RowIndex) {
          if (h.Pos == pos.ColIndex) x = h.Rect.Left;
          else if (h.Pos == pos.ColIndex - 1 && x < 0) x = h.Rect.Right;
          top = h.Rect.Top;
          bottom = h.Rect.Bottom;
        }
      if (x < 0)
        for (const TgxLayoutBand& b : L.Bands)
          if (b.Band == pos.BandIndex) x = b.Rect.Left;
      // 3 px wide around x: from x-1 to x+2.
      if (x >= 0) mark = {x - 1, top, x + 2, bottom};
    }
  } else {
    int index = BandDropIndex(L, P, dragBand_);
    Inside = index != -1;
    if (index >= 0) {
      // A shown band's new index counts without it; one from the customizing window goes before the
      // band now at that index, or after the last one.
      int x = -1;
      for (const TgxLayoutBand& b : L.Bands) {
        // For example, a shown band 1 dropped at index 3 marks band 3's right edge, because after
        // the move it sits after that band.
        if (b.Band == index) x = dragBand_ >= 0 && index > dragBand_ ? b.Rect.Right : b.Rect.Left;
      }
      if (x < 0 && dragBand_ < 0 && !L.Bands.empty() && index > L.Bands.back().Band) x = L.Bands.back().Rect.Right;
      if (x >= 0) mark = {x - 1, L.BandTop, x + 2, L.BandBottom};
    }
  }
  return mark;
}

// The scroll timer is stopped on every move and started again only while the pointer stays near an
// edge.
void TCustomgxTreeList::MoveDrag(int X, int Y) {
  if (dragTimers_ & 1) {
    KillTimer(Handle(), kDragScrollTimer);
    dragTimers_ &= ~1u;
  }
  const bool header = state_ == TgxTreeListState::HeaderDragging;
  TgxTreeListLayout L = Layout();
  bool inside = false, accept = true;
  const TRect mark = DropMarkAt(L, {X, Y}, inside);
  if (header)
    DoDragOverHeader(dragColumn_, {X, Y}, accept);
  else
    DoDragOverBand(dragBand_, {X, Y}, accept);
  // The drag-over events may have ended the drag, so the state is checked again before any
  // drawing.
  if (state_ != TgxTreeListState::HeaderDragging && state_ != TgxTreeListState::BandDragging) return;
  // Old arrows are erased and new ones drawn only when the mark really moved.
  if (!(mark == dropMark_)) {
    HideDragFeedback();
    dropMark_ = mark;
    ShowDragFeedback();
  }
  // Where the drop would hide the piece the delete cursor shows, the picture moved off its larger
  // shape.
  const bool remove = !(inside && accept);
  ::SetCursor(Screen->Cursors(remove ? crGxTlDelete : DragCursor));
  if (remove != deleteCursor_) {
    deleteCursor_ = remove;
    dragImage_.SetOffset(remove ? TPoint{16, 16} : TPoint{0, 0});
  }
  dragImage_.MoveTo(ClientToScreen({X, Y}));
  // Near the panel's ends the columns scroll, every 100 ms, while the pointer stays there.
  if (IsOverCustomizing({X, Y})) return;
  // Left zone: 12 px from the panel's left edge. Right zone: 12 px from the client's right edge.
  const TRect panel = header ? L.HeaderPanel : L.BandPanel;
  int direction = 0;
  if (X < panel.Left + 12)
    direction = -1;
  else if (X >= L.Client.Right - 12)
    direction = 1;
  if (direction != 0) {
    dragScrollDir_ = direction;
    // dragTimers_ bits: 1 is the scroll timer, 2 the focus scroll timer and 4 the expand timer
    // (see KillDragTimers).
    if (SetTimer(Handle(), kDragScrollTimer, 100, nullptr)) dragTimers_ |= 1;
  }
}

// Shared teardown of header and band drags: the timer, the image and the arrows go, and the mark
// state is reset so the next drag starts clean.
void TCustomgxTreeList::EndHeaderDragFeedback() {
  if (HandleAllocated() && (dragTimers_ & 1)) {
    KillTimer(Handle(), kDragScrollTimer);
    dragTimers_ &= ~1u;
  }
  dragImage_.End();
  DrawDropArrows(false);
  dropMark_ = {};
  dropMarkShown_ = false;
  deleteCursor_ = false;
}

// Feedback and state are cleared before anything else, so the handler and the layout changes below
// see an idle tree. The drop place is read again from the current cursor position, not from the
// last move.
void TCustomgxTreeList::EndDragHeader(bool Accept) {
  EndHeaderDragFeedback();
  const int column = dragColumn_;
  dragColumn_ = -1;
  state_ = TgxTreeListState::Idle;
  InvalidateTreeRect(Layout().HeaderPanel);
  if (!Accept || column < 0 || !HandleAllocated()) return;
  POINT cp;
  GetCursorPos(&cp);
  ::ScreenToClient(Handle(), &cp);
  TPoint p{cp.x, cp.y};
  TgxTreeListLayout L = Layout();
  TgxHeaderPosInfo pos = HeaderDropPos(L, p, column);
  bool accept = true;
  DoDragEndHeader(column, p, pos, accept);
  if (!accept) return;
  if (!IsColumnShown(column)) {
    // From the customizing window: shown where it was dropped in the header panel.
    if (IsCustomizing() && pos.Kind != -1 && pos.Kind != -2) {
      ShowColumn(column, pos.BandIndex, pos.RowIndex, pos.ColIndex);
      LayoutChanged();
    }
    return;
  }
  // A drop on no place, on the -2 kind or on its own position moves nothing.
  if (pos.Kind == -1 || pos.Kind == -2 || pos.Kind == column) {
    // Dropped outside: hidden only where customizing allows it and another column stays.
    if ((IsCustomizing() || IsExtCustomizing()) && pos.Kind == -1 && !IsColumnCustomizeDisabled(column) &&
        GetVisibleColumnCount() > 1)
      HideColumn(column);
    return;
  }
  // Every other place moves the column there, followed by a new layout.
  MoveColumn(column, pos.BandIndex, pos.RowIndex, pos.ColIndex);
  LayoutChanged();
}

void TCustomgxTreeList::EndDragBand(bool Accept) {
  EndHeaderDragFeedback();
  const int band = dragBand_, absolute = dragBandAbsolute_;
  state_ = TgxTreeListState::Idle;
  InvalidateTreeRect(Layout().BandPanel);
  if (!Accept || absolute < 0 || !HandleAllocated()) {
    dragBand_ = dragBandAbsolute_ = -1;
    return;
  }
  POINT cp;
  GetCursorPos(&cp);
  ::ScreenToClient(Handle(), &cp);
  TPoint p{cp.x, cp.y};
  TgxTreeListLayout L = Layout();
  int index = BandDropIndex(L, p, band);
  bool accept = true;
  // The handler still sees which band is dragged.
  DoDragEndBand(band, p, index, accept);
  dragBand_ = dragBandAbsolute_ = -1;
  if (!accept) return;
  // band < 0 marks a drag from the customizing window; absolute is the band to show, and index the
  // place to show it at.
  if (band < 0) {
    // From the customizing window: shown at the place it was dropped on.
    if (IsCustomizing() && index != -1 && index != -2) {
      ShowBand(index, absolute);
      LayoutChanged();
    }
    return;
  }
  // Same rules as for columns: a drop on its own index moves nothing, and only an outside drop
  // (-1) may hide it.
  if (index == -1 || index == -2 || index == band) {
    if ((IsCustomizing() || IsExtCustomizing()) && index == -1 && CanHideBand(band)) HideBand(band);
    return;
  }
  MoveBand(band, index);
  LayoutChanged();
}

TgxHeaderPosInfo TCustomgxTreeList::HeaderDropPos(const TgxTreeListLayout& L, TPoint P, int Column) {
  // Over the customizing window counts as no place, so a piece dropped there is not moved.
  if (IsOverCustomizing(P)) return {};
  return GetHeaderDropPos(*this, L, P, Column);
}

int TCustomgxTreeList::BandDropIndex(const TgxTreeListLayout& L, TPoint P, int Band) {
  if (IsOverCustomizing(P)) return -1;
  return GetBandDropIndex(*this, L, P, Band);
}

// ---- The customizing window ----

void TCustomgxTreeList::ColumnsCustomizing() {
  // A second call only raises the existing window, without activating it.
  if (customizeForm_) {
    if (customizeForm_->HandleAllocated())
      SetWindowPos(customizeForm_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  customizeForm_ = new TgxTreeListCustomizeForm(this);
  customizeForm_->PlaceBesideTree();
  customizeForm_->SetVisible(true);
}

void TCustomgxTreeList::EndColumnsCustomizing() {
  // The field is cleared before anything else, so a call coming back in while the window closes
  // finds no window and returns.
  TgxTreeListCustomizeForm* form = std::exchange(customizeForm_, nullptr);
  if (!form) return;
  // A drag that came from the window ends with it.
  if ((state_ == TgxTreeListState::HeaderDragging && dragColumn_ >= 0 && !IsColumnShown(dragColumn_)) ||
      (state_ == TgxTreeListState::BandDragging && dragBand_ < 0))
    CancelMode();
  // Detached before being hidden and released, so the form can no longer call back into the tree.
  form->Detach();
  form->Hide();
  form->Release();
  if (OnEndColumnsCustomizing) OnEndColumnsCustomizing(EventSender());
}

// Tests the tree-client point against the customizing window's screen rectangle; false when there
// is no visible window or the tree has no handle.
bool TCustomgxTreeList::IsOverCustomizing(TPoint P) {
  if (!customizeForm_ || !customizeForm_->HandleAllocated() || !IsWindowVisible(customizeForm_->Handle()) ||
      !HandleAllocated())
    return false;
  POINT screen{P.X, P.Y};
  ::ClientToScreen(Handle(), &screen);
  RECT r;
  GetWindowRect(customizeForm_->Handle(), &r);
  return PtInRect(&r, screen) != FALSE;
}

void TCustomgxTreeList::DragFromCustomizing(bool Band, int Index) {
  // Only from an idle tree, and only for an existing piece that is hidden now.
  if (!HandleAllocated() || state_ != TgxTreeListState::Idle) return;
  if (Band) {
    if (Index < 0 || Index >= GetBandCount() || IsBandShown(Index)) return;
    // Set up here rather than through StartDragBand, which takes a shown band's visible index;
    // dragBand_ -1 marks a band that comes from the customizing window.
    state_ = TgxTreeListState::BandDragging;
    dragBand_ = -1;
    dragBandAbsolute_ = Index;
    dropMark_ = {};
    dropMarkShown_ = false;
    deleteCursor_ = false;
    BeginHeaderDragImage(true, Index);
    DoStartDragBand(-1);
  } else {
    if (Index < 0 || Index >= GetColumnCount() || IsColumnShown(Index)) return;
    StartDragHeader(Index);
  }
  // The tree takes the mouse, and a first move at the current cursor position draws the feedback
  // at once.
  SetMouseCapture(true);
  POINT cp;
  GetCursorPos(&cp);
  ::ScreenToClient(Handle(), &cp);
  MoveDrag(cp.x, cp.y);
}

int TCustomgxTreeList::CustomizingItemHeight() {
  // For example, a 13 px header font gives 18, or 19 in the standard look; the band font counts
  // only while bands are shown.
  return std::max(TextHeight(headerFont_), ShowBands() ? TextHeight(bandFont_) : 0) + 5 +
         (LookAndFeel() == lfStandard ? 1 : 0);
}

void TCustomgxTreeList::DrawCustomizingItem(HDC DC, const TRect& R, const TgxCustomizingItem& Item, bool Pressed) {
  DrawHeaderPiece(DC, R, Item.Band, Item.Index, Pressed);
}

// ---- Node drags ----

void TCustomgxTreeList::DoStartDrag(TDragObject*& DragObject) {
  // An open edit is ended and its value written, and the click-edit timer is stopped so a pending
  // click cannot open the editor during the drag.
  if (Editing()) EndEditing(false);
  StopClickEditTimer();
  // Without a node set earlier, the node under the press point is dragged; with no node, no node
  // drag starts.
  if (!dragNode_) dragNode_ = GetNodeAt(downPoint_.X, downPoint_.Y);
  if (dragNode_) {
    DoBeginDragNode(dragNode_);
    BeginNodeDragImage(dragNode_);
    state_ = TgxTreeListState::NodeDragging;
  }
  TCustomgxContainer::DoStartDrag(DragObject);
}

void TCustomgxTreeList::BeginNodeDragImage(TgxTreeListNode* Node) {
  dragImage_.End();
  if (!HandleAllocated()) return;
  // The row as it is on the screen, from where its images and text begin, GetDragNodeImageWidth wide;
  // held where the mouse took it.
  TRect row = GetNodeRowRect(Node);
  if (row.Left == -1 || row.IsEmpty()) return;
  const TgxTreeListLayout L = Layout();
  const TreeElements e = GetTreeElements(Node);
  // The picture starts at the row's first element: the state image, else the image, else the text.
  const int first = e.StateImage >= 0 ? e.StateImage : e.Image >= 0 ? e.Image : e.Text;
  const int left = std::max(row.Left, (L.HasColumns() ? L.TreeLeft : L.Rows.Left - leftCoord_) + std::max(0, first));
  const int w = std::max(8, GetDragNodeImageWidth()), h = row.Height();
  const TWindowDC windowDC(Handle());
  const TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(windowDC, w, h));
  {
    const TMemoryDC dc(CreateCompatibleDC(windowDC));
    const TSelectedObject selected(dc.Get(), bitmap.Get());
    RECT all{0, 0, w, h};
    FillRect(dc.Get(), &all, GetSysColorBrush(COLOR_WINDOW));
    // The picture is first filled with the window colour and then covered with the row's pixels up
    // to the picture's width, so a shorter row leaves window colour on the right.
    BitBlt(dc.Get(), 0, 0, std::min(w, std::max(0, row.Right - left)), h, windowDC, left, row.Top, SRCCOPY);
  }
  // The picture is held at the press point relative to it, clamped inside it.
  const TPoint hot{std::clamp(downPoint_.X - left, 0, w - 1), std::clamp(downPoint_.Y - row.Top, 0, h - 1)};
  dragImage_.Begin(bitmap.Get(), w, h, hot, Handle());
}

void TCustomgxTreeList::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TCustomgxContainer::DragOver(Source, X, Y, State, Accept);
  // Timers are stopped on each call and started again below only while their conditions hold, so
  // they run only while the pointer stays put.
  KillDragTimers();
  if (State == TDragState::dsDragLeave) {
    // The picture shows only over the tree it was taken from.
    dragImage_.Show(false);
    SetDropTarget(nullptr);
    return;
  }
  if (state_ == TgxTreeListState::NodeDragging && dragImage_.Active()) {
    // After the picture was hidden by a drag-leave it comes back on re-entry, unless the feedback
    // is hidden on purpose.
    if (!dragImage_.Shown() && feedbackHidden_ == 0) dragImage_.Show(true);
    dragImage_.MoveTo(ClientToScreen({X, Y}));
  }
  TgxTreeListHitInfo hit = HitTest({X, Y});
  SetDropTarget(Accept ? hit.Node : nullptr);
  if (!Accept && state_ != TgxTreeListState::NodeDragging) return;
  if (IsDragExpand() && hit.Node) {
    // Waits anew while the pointer moves; the node expands once it stays on it.
    expandNode_ = hit.Node;
    // The expand wait is at least 1 ms.
    if (SetTimer(Handle(), kDragExpandTimer, std::max(1u, WaitForExpandNodeTime), nullptr)) dragTimers_ |= 4;
  }
  if (!IsDragScroll()) return;
  TgxTreeListLayout L = Layout();
  constexpr int edge = 12;
  if (X < L.Rows.Left + edge || X >= L.Rows.Right - edge) {
    dragScrollDir_ = X < L.Rows.Left + edge ? -1 : 1;
    if (SetTimer(Handle(), kDragScrollTimer, 100, nullptr)) dragTimers_ |= 1;
  }
  if (!hit.Node || hit.Row < 0) return;
  // Focus follows the pointer. At the top row, with earlier nodes, focus scrolls up; at the last
  // full row, with later nodes, it scrolls down.
  if (hit.Node != FocusedNode()) SetFocusedNode(hit.Node, FocusedColumn(), false);
  focusScrollDir_ = 0;
  if (hit.Row == 0 && !IsFirstNode(hit.Node))
    focusScrollDir_ = -1;
  else if (hit.Row >= L.LastFullRow && L.LastFullRow >= 0 && !IsLastNode(hit.Node))
    focusScrollDir_ = 1;
  if (focusScrollDir_ != 0 && SetTimer(Handle(), kFocusScrollTimer, 100, nullptr)) dragTimers_ |= 2;
}

void TCustomgxTreeList::DragDrop(TObject* Source, int X, int Y) {
  // The drop may change the rows: the picture goes first.
  dragImage_.End();
  TCustomgxContainer::DragDrop(Source, X, Y);
  SetDropTarget(nullptr);
}

// Both the old and the new target rows repaint, so the highlight moves.
void TCustomgxTreeList::SetDropTarget(TgxTreeListNode* Node) {
  if (Node == dropTarget_) return;
  TgxTreeListNode* old = dropTarget_;
  dropTarget_ = Node;
  if (old) NodeChanged(old, false);
  if (Node) NodeChanged(Node, false);
}

bool TCustomgxTreeList::CheckNodeDelete(TgxTreeListNode* Node) {
  // The edited node goes (alone, with its parent or with all nodes): the edit ends, written nowhere.
  if (Node && Node == editNode_) {
    editNode_ = nullptr;
    // While the tree is being destroyed, only the state is reset; otherwise the editor is
    // cancelled normally.
    if (IsDestroying() || Destroying()) {
      state_ = TgxTreeListState::Idle;
    } else {
      CancelEditing();
    }
  }
  // Pointers the drag code keeps are dropped so no timer or paint uses the deleted node.
  if (Node == dropTarget_) dropTarget_ = nullptr;
  if (Node == expandNode_) expandNode_ = nullptr;
  if (Node == dragNode_) dragNode_ = nullptr;
  return TgxTreeListCore::CheckNodeDelete(Node);
}

// Ends a node drag: the image, the node pointers and every timer go, and the focused row repaints.
void TCustomgxTreeList::DoEndDrag(TObject* Target, int X, int Y) {
  dragImage_.End();
  dragNode_ = nullptr;
  expandNode_ = nullptr;
  KillDragTimers();
  if (state_ == TgxTreeListState::NodeDragging || state_ == TgxTreeListState::NodePressed)
    state_ = TgxTreeListState::Idle;
  if (HandleAllocated()) {
    TRect r = GetNodeRowRect(FocusedNode());
    if (r.Left != -1) InvalidateTreeRect(r);
  }
  TCustomgxContainer::DoEndDrag(Target, X, Y);
}

void TCustomgxTreeList::KillDragTimers() {
  if (!HandleAllocated() || !dragTimers_) return;
  if (dragTimers_ & 1) KillTimer(Handle(), kDragScrollTimer);
  if (dragTimers_ & 2) KillTimer(Handle(), kFocusScrollTimer);
  if (dragTimers_ & 4) KillTimer(Handle(), kDragExpandTimer);
  dragTimers_ = 0;
}

void TCustomgxTreeList::DragScrollTick() {
  const bool dragging = state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging ||
                        state_ == TgxTreeListState::NodeDragging || Dragging();
  // Width that can scroll beyond the view; leftCoord_ may grow only up to it.
  const int scrollable = GetScrollableWidth() - (ViewWidth());
  const bool can = dragScrollDir_ < 0 ? leftCoord_ > 0 : dragScrollDir_ > 0 && leftCoord_ < scrollable;
  if (!dragging || !can) {
    KillTimer(Handle(), kDragScrollTimer);
    dragTimers_ &= ~1u;
    return;
  }
  HideDragFeedback();
  // The feedback drawn on the window is taken off before the columns move and drawn again after
  // UpdateWindow has repainted them; each tick moves 32 px.
  SetLeftCoord(leftCoord_ + 32 * dragScrollDir_);
  UpdateWindow(Handle());
  if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    // The place under the pointer moved with the columns.
    POINT cp;
    GetCursorPos(&cp);
    ::ScreenToClient(Handle(), &cp);
    bool inside = false;
    // The feedback is hidden here, so the mark can be replaced directly; ShowDragFeedback then
    // draws the arrows at the new place.
    dropMark_ = DropMarkAt(Layout(), {cp.x, cp.y}, inside);
  }
  ShowDragFeedback();
}

void TCustomgxTreeList::FocusScrollTick() {
  TgxTreeListNode* focused = FocusedNode();
  if (state_ != TgxTreeListState::NodeDragging || !focused || focusScrollDir_ == 0) {
    KillTimer(Handle(), kFocusScrollTimer);
    dragTimers_ &= ~2u;
    return;
  }
  const int rows = DisplayRowCount();
  // Moves focus one display row per tick. For example, focus on row 0 moving up clamps to 0, finds
  // the same node and stops the timer.
  const int next = std::clamp(DisplayPosOf(focused) + focusScrollDir_, 0, std::max(0, rows - 1));
  if (rows == 0 || NodeAtDisplayPos(next) == focused) {
    KillTimer(Handle(), kFocusScrollTimer);
    dragTimers_ &= ~2u;
    return;
  }
  HideDragFeedback();
  SetFocusedNode(NodeAtDisplayPos(next), FocusedColumn(), true);
  UpdateWindow(Handle());
  ShowDragFeedback();
}

void TCustomgxTreeList::DragKeyExpand(bool Expand) {
  POINT p{};
  GetCursorPos(&p);
  const TPoint client = ScreenToClient({p.x, p.y});
  TgxTreeListNode* node = GetNodeAt(client.X, client.Y);
  // Only a node under the cursor with children whose state would change.
  if (!node || node->Count() == 0 || node->Expanded() == Expand) return;
  // The drag picture is taken off while the rows move under it.
  HideDragFeedback();
  if (Expand)
    node->Expand(false);
  else
    node->Collapse(false);
  UpdateWindow(Handle());
  ShowDragFeedback();
}

void TCustomgxTreeList::DragExpandTick() {
  // A one-shot wait: the timer is killed first and only re-armed below.
  KillTimer(Handle(), kDragExpandTimer);
  dragTimers_ &= ~4u;
  TgxTreeListNode* node = expandNode_;
  if (!node || !Dragging()) return;
  // Only while the pointer is still on that node.
  POINT p{};
  GetCursorPos(&p);
  TPoint client = ScreenToClient({p.x, p.y});
  if (GetNodeAt(client.X, client.Y) != node) return;
  if (IsDragCollapse()) {
    // With drag collapse the node toggles and the wait restarts at twice its length, so the node
    // keeps opening and closing while the pointer rests on it.
    node->SetExpanded(!node->Expanded());
    if (SetTimer(Handle(), kDragExpandTimer, std::max(1u, WaitForExpandNodeTime * 2), nullptr)) dragTimers_ |= 4;
  } else if (!node->Expanded()) {
    node->SetExpanded(true);
  }
}
