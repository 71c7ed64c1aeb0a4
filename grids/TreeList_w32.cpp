#include "grids/TreeList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "classlib/Application.h"
#include "classlib/ScrollRequest.h"
#include "classlib/WinGuards.h"
#include "grids/InplaceTextEdit.h"
#include "grids/TreeListPaint.h"

namespace {
// Posted by a middle-button press: panning runs from its own message, not inside the mouse handler,
// so that nothing of the freed tree is used if it goes away during panning.
constexpr UINT CM_TREELISTPAN = WM_APP + 0x3A10;
// Posted when the editor's focus changed: by then the focus has settled.
constexpr UINT CM_TREELISTEDITFOCUS = WM_APP + 0x3A11;

// Click-to-edit: one timer for all trees of the process, run by the window that was clicked.
constexpr UINT_PTR kClickEditTimer = 2;
// Timers of drags: the side scroll (every 100 ms), the focus scroll at the top and bottom rows
// (every 100 ms) and the wait before the node under a dragged node expands.
constexpr UINT_PTR kDragScrollTimer = 1, kFocusScrollTimer = 3, kDragExpandTimer = 101;
constexpr int kDropArrowSize = 9;  // each drop arrow is 9 pixels square
HWND clickEditTimerWnd = nullptr;

bool IsSizing(TgxTreeListState s) {
  return s == TgxTreeListState::ColumnSizing || s == TgxTreeListState::BandSizing ||
         s == TgxTreeListState::BandPanelSizing || s == TgxTreeListState::HeaderPanelSizing ||
         s == TgxTreeListState::RowSizing;
}

// The lines of a footer between Top and Bottom that belong to header H: a footer has a text line per
// header row; a header takes the lines of the rows it covers (the last row of a band with fewer
// rows reaches the panel's bottom), and the last line takes what is left.
void FooterLines(const TgxTreeListSizes& Sizes, int HeaderRows, const TgxLayoutHeader& H, int Top, int Bottom,
                 int& CellTop, int& CellBottom) {
  const int line = Sizes.TextLineHeight + 7;
  const int rowHeight = std::max(1, Sizes.HeaderRowHeight);
  const int span = std::max(1, (H.Rect.Height() + rowHeight / 2) / rowHeight);
  CellTop = std::min(Bottom, Top + H.Row * line);
  CellBottom = H.Row + span >= std::max(1, HeaderRows) ? Bottom : std::min(Bottom, Top + (H.Row + span) * line);
}

int TextHeight(const TFont& font) {
  HDC dc = MeasureDC();
  TSelectedObject selected(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  return size.cy;
}
}  // namespace

TCustomgxTreeList::TCustomgxTreeList(TComponent* AOwner) : TCustomgxContainer(AOwner) {
  ControlStyle = csCaptureMouse | csOpaque | csDoubleClicks | csClickEvents;
  SetBounds(Left(), Top(), 250, 150);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  bandFont_.Assign(Font());
  headerFont_.Assign(Font());
  previewFont_.Assign(Font());
  previewFont_.SetColor(clBlue);
  workFont_.Assign(Font());
  bandFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  headerFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  previewFont_.OnChange = [this](TObject* s) { FontsChanged(s); };
  RegisterTreeListCursors();
  CreateGlyphBitmaps();
}

TCustomgxTreeList::~TCustomgxTreeList() {
  *alive_ = false;
  if (TgxTreeListCustomizeForm* form = std::exchange(customizeForm_, nullptr)) {
    form->Detach();
    delete form;
  }
  // A click-to-edit timer of this tree must not keep the other trees from starting theirs.
  if (clickEditTimerWnd && HandleAllocated() && clickEditTimerWnd == Handle()) StopClickEditTimer();
  if (clickEditTimerWnd && !IsWindow(clickEditTimerWnd)) clickEditTimerWnd = nullptr;
  // Nodes go while this class still answers the model's questions.
  DestroyNodes();
  if (images_) images_->RemoveFreeNotification(this);
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
}

void TCustomgxTreeList::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  BeginUpdate();
  if (images_) images_->RemoveFreeNotification(this);
  images_ = Value;
  if (images_) images_->FreeNotification(this);
  EndUpdate();
}

void TCustomgxTreeList::SetStateImages(TCustomImageList* Value) {
  if (Value == stateImages_) return;
  BeginUpdate();
  if (stateImages_) stateImages_->RemoveFreeNotification(this);
  stateImages_ = Value;
  if (stateImages_) stateImages_->FreeNotification(this);
  EndUpdate();
}

void TCustomgxTreeList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomgxContainer::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) {
    images_ = nullptr;
    if (!Destroying()) LayoutChanged();
  }
  if (AComponent == stateImages_) {
    stateImages_ = nullptr;
    if (!Destroying()) LayoutChanged();
  }
}

void TCustomgxTreeList::SetBorderSingle(bool Value) {
  if (Value == borderSingle_) return;
  borderSingle_ = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomgxTreeList::CreateParams(TCreateParams& Params) {
  TCustomgxContainer::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL;
  Params.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  if (borderSingle_ && LookAndFeel() == lfStandard) {
    if (Ctl3D()) {
      Params.Style &= ~WS_BORDER;
      Params.ExStyle |= WS_EX_CLIENTEDGE;
    } else {
      Params.Style |= WS_BORDER;
    }
  } else if (LookAndFeel() == lfFlat && !borderSingle_) {
    Params.Style &= ~WS_BORDER;
  } else if (LookAndFeel() == lfFlat) {
    // The one-pixel frame that the non-client painting draws as a sunken edge.
    Params.Style |= WS_BORDER;
  }
}

void TCustomgxTreeList::CreateWnd() {
  TCustomgxContainer::CreateWnd();
  CalcLayout();
  UpdateScrollBars();
}

void TCustomgxTreeList::Loaded() {
  TCustomgxContainer::Loaded();
  LayoutChanged();
}

void TCustomgxTreeList::FontChanged() {
  TCustomgxContainer::FontChanged();
  LayoutChanged();
}

void TCustomgxTreeList::ColorChanged() {
  TCustomgxContainer::ColorChanged();
  LayoutChanged();
}

void TCustomgxTreeList::SetState(TgxTreeListState Value) { state_ = Value; }

void TCustomgxTreeList::BeginUpdate() {
  state_ = TgxTreeListState::Idle;
  TgxTreeListCore::BeginUpdate();
}

void TCustomgxTreeList::CalcLayout() {
  TgxTreeListSizes& s = Sizes;
  bool standard = LookAndFeel() == lfStandard;
  s.TextLineHeight = TextHeight(Font());
  s.PreviewLineHeight = TextHeight(previewFont_);
  // A header row holds the most header lines a column asks for, at least the least row count.
  int lines = 1;
  for (int c = 0; c < GetColumnCount(); ++c) lines = std::max(lines, GetColumnHeaderLineCount(c));
  lines = GetHeaderMinRowCount(lines);
  s.HeaderRowHeight = TextHeight(headerFont_) * lines + 5 + (standard ? 1 : 0);
  s.BandPanelHeight =
      ShowBands() ? (TextHeight(bandFont_) + 5 + (standard ? 1 : 0)) * std::max(1, GetBandPanelRowCount()) : 0;
  s.HeaderPanelHeight =
      ShowHeader() && GetColumnCount() > 0 ? s.HeaderRowHeight * std::max(1, GetHeaderPanelRowCount()) : 0;
  s.TopPanelHeight = 0;
  // CalcLayout sets the row height below; the new-item row follows it.
  s.NewItemRowHeight = 0;
  s.FooterHeight =
      ShowFooter() ? (s.TextLineHeight + 7) * std::max(1, GetHeaderPanelRowCount()) + 3 + (standard ? 1 : 0) : 0;
  s.RowFooterLineHeight =
      (s.TextLineHeight + 7) * std::max(1, GetHeaderPanelRowCount()) + 2 + (ShowGrid() && ShowPreviewGrid() ? 1 : 0);
  s.IndicatorWidth = ShowIndicator() ? GetIndicatorWidth() : 0;
  s.ImageWidth = images_ ? images_->Width() : 0;
  s.ImageHeight = images_ ? images_->Height() : 0;
  s.StateImageWidth = stateImages_ ? stateImages_->Width() : 0;
  s.StateImageHeight = stateImages_ ? stateImages_->Height() : 0;
  int minimum = std::max({16, s.ImageHeight, s.StateImageHeight, s.TextLineHeight + 3});
  if (ShowGrid() && ShowPreviewGrid()) minimum += 1;
  if (OptionsEx() & aoInvertSelect) minimum += 2;
  // The row height follows the fonts unless it was set larger.
  minRowHeight_ = minimum;
  if (!DefaultRowHeightAssigned() || DefaultRowHeight() < minimum) SetDefaultRowHeightField(minimum);
  s.RowHeight = DefaultRowHeight();
  if (ShowNewItemRow() && std::max(1, GetHeaderPanelRowCount()) == 1)
    s.NewItemRowHeight = DefaultRowHeight() + (standard ? 6 : 5);
}

int TCustomgxTreeList::RowsHeight() {
  TRect r;
  GetRowsRect(r);
  return std::max(0, r.Height());
}

void TCustomgxTreeList::LayoutChanged() {
  if (UpdateLock() > 0 || calculating_ || Loading()) return;
  {
    TValueRestorer<bool> calculating(calculating_, true);
    CalcLayout();
    ClearNodeIndex();
    RebuildNodeIndex();
    KeepLastPageFull();
    UpdateScrollBars();
  }
  InvalidateTree();
  if (customizeForm_) customizeForm_->List().ItemsChanged();
}

TgxTreeListLayout TCustomgxTreeList::Layout() {
  TgxTreeListLayout L;
  CalcTreeListLayout(*this, HandleAllocated() ? ClientRect() : TRect{0, 0, Width(), Height()}, L, leftCoord_);
  return L;
}

int TCustomgxTreeList::ViewWidth() {
  int w = HandleAllocated() ? ClientWidth() : Width();
  return std::max(0, w - Sizes.IndicatorWidth);
}

int TCustomgxTreeList::GetPreviewLineCount(TgxTreeListNode* Node) {
  if (!Node || !IsAutoCalcPreviewLines()) return PreviewLines();
  // As many lines as the text needs across the row, less the preview's indent.
  std::string text;
  GetPreviewText(Node, text);
  const int view = ViewWidth();
  const int row = GetVisibleBandCount() > 0 ? GetBandsAreaWidth(view) : view;
  return LineCount(text, row - IndentDesc() - 4, Sizes.PreviewLineHeight, previewFont_, PreviewLines());
}

int TCustomgxTreeList::GetRowLineCount(TgxTreeListNode* Node) {
  if (!Node) return 1;
  // Each cell's text wrapped to its column's width (less the tree elements in the tree column and
  // the text margins), as the cells are drawn; at most PreviewLines lines.
  const int view = ViewWidth();
  const int treeColumn = GetTreeColumn();
  int lines = 1;
  TFont font;
  for (int b = 0; b < GetVisibleBandCount(); ++b) {
    const int bandWidth = GetBandDisplayWidth(b, view);
    for (int r = 0; r < GetBandRowCount(b); ++r) {
      const std::vector<int> widths = GetRowColumnWidths(b, r, bandWidth);
      for (size_t c = 0; c < widths.size(); ++c) {
        const int column = GetColumnAtPos(b, r, static_cast<int>(c));
        if (column < 0) continue;
        const std::string text = GetCellText(Node, column);
        if (text.empty()) continue;
        int width = widths[c] - 4;
        if (column == treeColumn) width -= GetTreeElements(Node).Text;
        LOGFONTA lf{};
        GetObjectA(GetColumnFont(column), sizeof(lf), &lf);
        font.SetFromLogFont(lf);
        lines = std::max(lines, LineCount(text, width, Sizes.TextLineHeight, font, PreviewLines()));
      }
    }
  }
  return lines;
}

int TCustomgxTreeList::GetScrollableWidth() { return IsAutoWidth() ? 0 : GetBandsAreaWidth(ViewWidth()); }

void TCustomgxTreeList::GetRowsRect(TRect& R) {
  // The rows area needs no bands: only the panels' heights.
  TgxTreeListLayout L;
  const TgxTreeListSizes& s = Sizes;
  TRect c = HandleAllocated() ? ClientRect() : TRect{0, 0, Width(), Height()};
  int top = c.Top + std::max(0, s.TopPanelHeight) + std::max(0, s.BandPanelHeight) +
            std::max(0, s.HeaderPanelHeight) + std::max(0, s.NewItemRowHeight);
  R = {c.Left + std::max(0, s.IndicatorWidth), top, c.Right, std::max(top, c.Bottom - std::max(0, s.FooterHeight))};
}

TRect TCustomgxTreeList::GetNodeRowRect(TgxTreeListNode* Node) {
  TRect none{-1, -1, -1, -1};
  if (!Node || !TopNode()) return none;
  TRect rows;
  GetRowsRect(rows);
  int top = rows.Top;
  for (TgxTreeListNode* n = TopNode(); n && top < rows.Bottom; n = n->GetNextNode()) {
    int h = GetRowHeight(n);
    if (n == Node) return {rows.Left, top, rows.Right, top + h};
    top += h;
  }
  return none;
}

void TCustomgxTreeList::InvalidateTreeRect(const TRect& R) {
  if (!HandleAllocated()) return;
  RECT r{R.Left, R.Top, R.Right, R.Bottom};
  InvalidateRect(Handle(), &r, FALSE);
}

void TCustomgxTreeList::InvalidateTree() {
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

void TCustomgxTreeList::NodeChanged(TgxTreeListNode* Node, bool Below) {
  if (!Node || Node->Deleting() || UpdateLock() > 0 || IsDestroying() || !Node->IsVisible()) return;
  if (!HandleAllocated()) return;
  TRect rows;
  GetRowsRect(rows);
  if (!Below) {
    // The row with its indicator cell.
    TRect r = GetNodeRowRect(Node);
    if (r.Left != -1) InvalidateTreeRect({r.Left - Sizes.IndicatorWidth, r.Top, r.Right, r.Bottom});
    return;
  }
  if (KeepLastPageFull()) {
    UpdateScrollBars();
    InvalidateTreeRect(rows);
    return;
  }
  UpdateScrollBars();
  TRect r = GetNodeRowRect(Node);
  if (r.Left == -1) {
    // Above the view the rows below it moved too; below the view nothing shows.
    if (DisplayPosOf(Node) < TopIndex()) InvalidateTreeRect(rows);
    return;
  }
  InvalidateTreeRect({rows.Left - Sizes.IndicatorWidth, r.Top, rows.Right, rows.Bottom});
}

bool TCustomgxTreeList::KeepLastPageFull() {
  int rows = DisplayRowCount();
  if (rows == 0 || !TopNode()) return false;
  int maxTop = TopIndexForLast(rows - 1);
  if (TopIndex() <= maxTop) return false;
  TgxTreeListCore::SetTopIndex(maxTop);
  return true;
}

int TCustomgxTreeList::TopIndexForLast(int Index) {
  int height = RowsHeight();
  int top = Index;
  int used = 0;
  for (TgxTreeListNode* n = NodeAtDisplayPos(Index); n; n = n->GetPriorNode()) {
    used += GetRowHeight(n);
    if (used > height) break;
    top = DisplayPosOf(n);
  }
  return std::max(0, top);
}

void TCustomgxTreeList::SetTopIndex(int Row) {
  int rows = DisplayRowCount();
  if (rows == 0) return;
  Row = std::clamp(Row, 0, TopIndexForLast(rows - 1));
  int old = TopIndex();
  if (Row == old) return;
  TgxTreeListNode* oldTop = TopNode();
  TgxTreeListCore::SetTopIndex(Row);
  if (!HandleAllocated() || UpdateLock() > 0) return;
  UpdateScrollBars();
  // Scroll by the height of the rows between the old and the new top.
  int dy = 0;
  bool down = Row > old;
  TgxTreeListNode* from = down ? oldTop : TopNode();
  TgxTreeListNode* to = down ? TopNode() : oldTop;
  int height = RowsHeight();
  for (TgxTreeListNode* n = from; n && n != to && dy <= height; n = n->GetNextNode()) dy += GetRowHeight(n);
  if (dy > height)
    InvalidateTree();
  else
    ScrollVert(down ? -dy : dy);
  UpdateWindow(Handle());
}

void TCustomgxTreeList::ScrollVert(int DY) {
  TRect rows;
  GetRowsRect(rows);
  RECT r{rows.Left - Sizes.IndicatorWidth, rows.Top, rows.Right, rows.Bottom};
  HideDragFeedback();
  ScrollWindowEx(Handle(), 0, DY, &r, &r, nullptr, nullptr, SW_INVALIDATE);
  ShowDragFeedback();
  if (TreeLineStyle == tlDot) {
    // Dotted tree lines are redrawn so that their dots stay on the same pixels.
    RECT strip{rows.Left, rows.Top, rows.Left + (Count() > 0 ? 16 * 8 : 0), rows.Bottom};
    InvalidateRect(Handle(), &strip, FALSE);
  }
}

void TCustomgxTreeList::SetLeftCoord(int Value) {
  TRect rows;
  GetRowsRect(rows);
  int maxLeft = std::max(0, GetScrollableWidth() - rows.Width());
  Value = std::clamp(Value, 0, maxLeft);
  if (Value == leftCoord_) return;
  int dx = leftCoord_ - Value;
  leftCoord_ = Value;
  UpdateScrollBars();
  if (HandleAllocated() && UpdateLock() == 0) {
    if (std::abs(dx) < rows.Width()) ScrollHorz(dx);
    else InvalidateTree();
  }
  DoChangeLeftCoord();
}

void TCustomgxTreeList::ScrollHorz(int DX) {
  if (!HandleAllocated()) return;
  const TgxTreeListLayout L = Layout();
  // The fixed bands stay where they are; with aoAutoWidth there is nothing to scroll beside them.
  // The band and header captions are centred in their visible parts: drawn again, not moved.
  const int top = std::max(L.BandPanel.IsEmpty() ? 0 : L.BandPanel.Bottom, L.HeaderPanel.IsEmpty() ? 0 : L.HeaderPanel.Bottom);
  RECT r{L.Rows.Left, top, L.Rows.Right, ClientHeight()};
  if (!IsAutoWidth()) {
    if (!L.FixedLeft.IsEmpty()) r.left = std::max(static_cast<int>(r.left), L.FixedLeft.Right);
    if (!L.FixedRight.IsEmpty()) r.right = std::min(static_cast<int>(r.right), L.FixedRight.Left);
  }
  if (r.right > r.left) {
    HideDragFeedback();
    ScrollWindowEx(Handle(), DX, 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    ShowDragFeedback();
  }
  if (!L.BandPanel.IsEmpty()) InvalidateTreeRect(L.BandPanel);
  if (!L.HeaderPanel.IsEmpty()) InvalidateTreeRect(L.HeaderPanel);
}

void TCustomgxTreeList::MakeBandVisible(int Band) {
  const int n = GetVisibleBandCount();
  if (!HandleAllocated() || n < 2 || Band < 0 || Band >= n || GetVisibleBandFixed(Band) != 0) return;
  const TgxTreeListLayout L = Layout();
  const int area = ViewWidth();
  const int x = GetBandLeft(Band, area);
  const int width = GetBandDisplayWidth(Band, area) + (Band == 0 ? GetBandIndent() : 0);
  const int view = L.Rows.Width() - L.FixedLeft.Width() - L.FixedRight.Width();
  if (x < leftCoord_)
    SetLeftCoord(x);
  else if (x + width > leftCoord_ + view)
    // A band wider than the view shows its left edge.
    SetLeftCoord(std::min(x, x + width - view));
}

void TCustomgxTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // Twice, so that a bar that appears is seen by the other.
  for (int i = 0; i < 2; ++i) {
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
  }
  DropBothScrollBars();
}

void TCustomgxTreeList::DropBothScrollBars() {
  if (!HandleAllocated() || KeepBothScrollBars()) return;
  const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  if ((style & (WS_HSCROLL | WS_VSCROLL)) != (WS_HSCROLL | WS_VSCROLL)) return;
  const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  TRect rows;
  GetRowsRect(rows);
  if (!IsAutoWidth() && GetBandsAreaWidth(ViewWidth() + cx) > rows.Width() + cx) return;
  // Stops at the first row past the enlarged height, so a long tree costs one screen.
  const int height = rows.Height() + cy;
  int used = 0;
  for (int i = 0, n = DisplayRowCount(); i < n; ++i) {
    used += GetRowHeight(NodeAtDisplayPos(i));
    if (used > height) return;
  }
  SetWindowLongPtrA(Handle(), GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_HSCROLL | WS_VSCROLL));
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TCustomgxTreeList::SetLookAndFeel(TgxLookAndFeel Value) {
  if (Value == LookAndFeel()) return;
  TgxTreeListCore::SetLookAndFeel(Value);
  if (HandleAllocated()) RecreateWnd();
}

void TCustomgxTreeList::WMNCPaint(TMessage& m) {
  TCustomgxContainer::WndProc(m);
  if (!borderSingle_ || LookAndFeel() != lfFlat) return;
  const TWindowDC dc(Handle(), TDCArea::Whole);
  if (!dc) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  const LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  if ((style & (WS_HSCROLL | WS_VSCROLL)) == (WS_HSCROLL | WS_VSCROLL)) {
    RECT corner{r.right - 1 - GetSystemMetrics(SM_CXVSCROLL), r.bottom - 1 - GetSystemMetrics(SM_CYHSCROLL),
                r.right - 1, r.bottom - 1};
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
  }
}

void TCustomgxTreeList::UpdateVertScrollBar() {
  int height = RowsHeight();
  SetVisibleRowCount(Sizes.RowHeight > 0 ? height / Sizes.RowHeight : 1);
  int mn, mx, page, pos;
  GetVertScrollInfo(mn, mx, page, pos);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  si.nMin = mn;
  si.nMax = HasVertScrollBar() ? mx : 0;
  si.nPage = static_cast<UINT>(mx > 0 ? page : 0);
  si.nPos = pos;
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TCustomgxTreeList::UpdateHorzScrollBar() {
  TRect rows;
  GetRowsRect(rows);
  int total = GetScrollableWidth();
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  bool needed = HasHorzScrollBar() && total > rows.Width();
  si.nMax = needed ? total - 1 : 0;
  si.nPage = static_cast<UINT>(needed ? rows.Width() : 0);
  si.nPos = leftCoord_;
  SetScrollInfo(Handle(), SB_HORZ, &si, TRUE);
}

void TCustomgxTreeList::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE: WMGetDlgCode(Message); return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      CancelMode();
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_TIMER:
      if (Message.WParam == kClickEditTimer) {
        StopClickEditTimer();
        if (state_ == TgxTreeListState::Idle) ShowEditor();
        return;
      }
      // Only the drag timers this tree runs: a timer message of another kind (a callback timer,
      // or one that is not running) with the same number goes on.
      if (Message.LParam == 0 && Message.WParam == kDragScrollTimer && (dragTimers_ & 1)) {
        DragScrollTick();
        return;
      }
      if (Message.LParam == 0 && Message.WParam == kFocusScrollTimer && (dragTimers_ & 2)) {
        FocusScrollTick();
        return;
      }
      if (Message.LParam == 0 && Message.WParam == kDragExpandTimer && (dragTimers_ & 4)) {
        DragExpandTick();
        return;
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_DESTROY:
      if (clickEditTimerWnd == Handle()) StopClickEditTimer();
      KillDragTimers();
      TCustomgxContainer::WndProc(Message);
      return;
    case CM_TREELISTEDITFOCUS:
      if (state_ == TgxTreeListState::Editing && editor_ && editor_->HandleAllocated()) {
        HWND focus = GetFocus();
        if (focus != editor_->Handle() && focus != Handle()) EndEditing(false);
      }
      return;
    case CM_PARENTFONTCHANGED:
      TCustomgxContainer::WndProc(Message);
      if (ParentFont()) {
        // The band and header fonts follow the control's; the preview keeps its blue.
        TUpdateBracket<TCustomgxTreeList> update(*this);
        bandFont_.Assign(Font());
        headerFont_.Assign(Font());
        previewFont_.Assign(Font());
        previewFont_.SetColor(clBlue);
      }
      return;
    case CM_TREELISTPAN:
      // Nothing of the tree may be touched after Pan: it may have been freed inside the loop.
      Pan();
      return;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && !panning_) {
        // Split cursors over sizing edges and while sizing.
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(Handle(), &p);
        TgxTreeListHitKind k = HitTest({p.x, p.y}).Kind;
        bool we = state_ == TgxTreeListState::ColumnSizing || state_ == TgxTreeListState::BandSizing ||
                  (state_ == TgxTreeListState::Idle && (k == htColumnEdge || k == htBandEdge));
        bool ns = state_ == TgxTreeListState::RowSizing || state_ == TgxTreeListState::BandPanelSizing ||
                  state_ == TgxTreeListState::HeaderPanelSizing ||
                  (state_ == TgxTreeListState::Idle && (k == htRowEdge || k == htBandPanelEdge || k == htHeaderPanelEdge));
        if (we || ns) {
          ::SetCursor(LoadCursorA(nullptr, we ? IDC_SIZEWE : IDC_SIZENS));
          Message.Result = TRUE;
          return;
        }
      }
      TCustomgxContainer::WndProc(Message);
      return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_NCPAINT: WMNCPaint(Message); return;
    case WM_PAINT: {
      // Nothing painted lands on the inverted marks or under the drag image.
      HideDragFeedback();
      const TScopeExit show([this] { ShowDragFeedback(); });
      TCustomgxContainer::WndProc(Message);
      return;
    }
    default: TCustomgxContainer::WndProc(Message);
  }
}

void TCustomgxTreeList::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TCustomgxTreeList::WMSize(TMessage& m) {
  TCustomgxContainer::WMSize(m);
  KeepLastPageFull();
  UpdateScrollBars();
  InvalidateTree();
}

void TCustomgxTreeList::WMSetFocus(TMessage& m) {
  TCustomgxContainer::WMSetFocus(m);
  if (!FocusedNode() && TopNode()) SetFocusedNodeField(TopNode());
  InvalidateSelection();
}

void TCustomgxTreeList::WMKillFocus(TMessage& m) {
  // The focus leaving for another window (not the editor) closes an open edit, its text posted.
  HWND to = reinterpret_cast<HWND>(m.WParam);
  const bool toEditor = editor_ && editor_->HandleAllocated() && to == editor_->Handle();
  if (!toEditor && state_ == TgxTreeListState::Editing && !Destroying()) EndEditing(false);
  TCustomgxContainer::WMKillFocus(m);
  InvalidateSelection();
}

void TCustomgxTreeList::WMMouseWheel(TMessage& m) {
  short delta = static_cast<short>(HIWORD(m.WParam));
  SendMessageA(Handle(), WM_VSCROLL, delta <= 0 ? SB_LINEDOWN : SB_LINEUP, 0);
  m.Result = 0;
}

void TCustomgxTreeList::WMVScroll(TMessage& m) {
  m.Result = 0;
  if (!CanScroll()) return;
  const TScrollSteps rows{1, std::max(1, VisibleRowCount()), DisplayRowCount()};
  if (const auto top = ScrollTarget(Handle(), SB_VERT, LOWORD(m.WParam), TopIndex(), rows)) SetTopIndex(*top);
}

void TCustomgxTreeList::WMHScroll(TMessage& m) {
  m.Result = 0;
  if (!CanScroll()) return;
  TRect rows;
  GetRowsRect(rows);
  // One line is the width of "0" in the control's font.
  int step = 8;
  {
    HDC dc = MeasureDC();
    TSelectedObject font(dc, Font().Handle());
    SIZE size{};
    if (GetTextExtentPoint32A(dc, "0", 1, &size) && size.cx > 0) step = size.cx;
  }
  const TScrollSteps pixels{step, rows.Width(), GetScrollableWidth()};
  if (const auto left = ScrollTarget(Handle(), SB_HORZ, LOWORD(m.WParam), leftCoord_, pixels)) SetLeftCoord(*left);
}

namespace {
// A brush of a colour, deleted at the end of the paint.
struct Brush {
  explicit Brush(TColor c) : owned(CreateSolidBrush(ColorToRGB(c))), h(owned.Get()) {}
  TGdiObject<HBRUSH> owned;
  HBRUSH h;
};

bool RowInUpdate(HDC dc, int left, const TgxLayoutRow& row, int right = -1) {
  RECT r{left, row.Top, right < 0 ? left + 10000 : right, row.Top + row.Height};
  return RectVisible(dc, &r) != FALSE;
}

void FillR(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  if (r <= l || b <= t) return;
  RECT rr{l, t, r, b};
  FillRect(dc, &rr, brush);
}

// The height of a row's cells: the row less its preview and row footers.
int RowCellsHeight(const TgxTreeListCore& tree, const TgxLayoutRow& row, int headerRows) {
  const int cells = tree.CellLineHeight(row.LineCount) * std::max(1, headerRows);
  return std::min(row.Height, row.PreviewLines > 0 || row.FooterCount > 0 ? cells : row.Height);
}
}  // namespace

// The colours of outlook group rows by level (GroupNodeColor unless the tree reports level
// colours), with one brush at a time: made again only when the colour changes.
class TCustomgxTreeList::LevelBrushes {
public:
  explicit LevelBrushes(TCustomgxTreeList& tree) : tree_(tree) {}
  TColor ColorOf(int level) {
    TColor c = tree_.GroupNodeColor;
    if (tree_.HasLevelColors()) tree_.DoGetLevelColor(level, c);
    return c;
  }
  HBRUSH For(int level) {
    TColor c = ColorOf(level);
    if (!brush_ || c != color_) {
      brush_.Reset(CreateSolidBrush(ColorToRGB(c)));
      color_ = c;
    }
    return brush_.Get();
  }

private:
  TCustomgxTreeList& tree_;
  TGdiObject<HBRUSH> brush_;
  TColor color_ = clNone;
};

bool TCustomgxTreeList::IsTreeFocused() {
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  return focus == Handle() || (focus && IsChild(Handle(), focus));
}

void TCustomgxTreeList::PaintHeaders(HDC dc, const TgxTreeListLayout& L) {
  const bool flat = LookAndFeel() == lfFlat;
  TBitmap work;
  Brush band(BandColor), header(HeaderColor);
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  auto visible = [&](const TRect& r) {
    RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    return !r.IsEmpty() && RectVisible(dc, &rr);
  };
  auto drawCell = [&](const TRect& r, const TRect& clip, TgxHeaderCell& cell) {
    std::unique_ptr<Brush> own;
    if (cell.Color != clNone) {
      own = std::make_unique<Brush>(cell.Color);
      cell.Brush = own->h;
    }
    TSavedDC saved(dc);
    IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
    DrawHeaderCellBuffered(dc, r, cell, work);
  };
  if (visible(L.BandButton) || visible(L.HeaderButton)) {
    for (const TRect* r : {&L.BandButton, &L.HeaderButton}) {
      if (r->IsEmpty()) continue;
      TRect inner = *r;
      const bool pressed = pressedShown_ && (r == &L.BandButton ? state_ == TgxTreeListState::BandButtonPressed
                                                                : state_ == TgxTreeListState::HeaderButtonPressed);
      DrawButtonFrame(dc, inner, header.h, bfsAll, pressed, flat);
    }
  }
  if (visible(L.BandPanel)) {
    FillR(dc, L.BandPanel.Left, L.BandPanel.Top, L.BandPanel.Right, L.BandPanel.Bottom, frame);
    for (const TgxLayoutBand& b : L.Bands) {
      TgxHeaderCell cell;
      cell.Brush = band.h;
      cell.Font = bandFont_.Handle();
      cell.TextColor = bandFont_.Color();
      cell.Alignment = static_cast<TAlignment>(GetBandAlignment(b.Band));
      cell.Text = GetVisibleBandCaption(b.Band);
      cell.MultiLine = GetBandPanelRowCount() > 1;
      cell.Flat = flat;
      cell.Pressed = state_ == TgxTreeListState::BandPressed && pressedBand_ == b.Band && pressedShown_;
      bool done = false;
      DrawBandHook(Canvas(), b.Rect, b.Band, cell, done);
      if (!done) drawCell(b.Rect, b.Visible, cell);
    }
  }
  if (visible(L.HeaderPanel)) {
    FillR(dc, L.HeaderPanel.Left, L.HeaderPanel.Top, L.HeaderPanel.Right, L.HeaderPanel.Bottom, frame);
    for (const TgxLayoutHeader& h : L.Headers) {
      TgxHeaderCell cell;
      cell.Brush = header.h;
      cell.Font = headerFont_.Handle();
      cell.TextColor = headerFont_.Color();
      cell.Alignment = static_cast<TAlignment>(GetColumnHeaderAlignment(h.Column));
      cell.Text = GetColumnHeaderCaption(h.Column);
      cell.Sorted = h.Sorted == csUp ? 2 : h.Sorted == csDown ? 1 : 0;
      cell.MultiLine = GetColumnHeaderLineCount(h.Column) > 1;
      cell.Flat = flat;
      cell.Pressed = state_ == TgxTreeListState::HeaderPressed && pressedColumn_ == h.Column && pressedShown_;
      bool done = false;
      DrawHeaderHook(Canvas(), h.Rect, h.Column, cell, done);
      if (!done) drawCell(h.Rect, h.Visible, cell);
    }
    for (const TgxLayoutEmptyBand& e : L.EmptyBands) {
      TgxHeaderCell cell;
      cell.Brush = header.h;
      cell.Flat = flat;
      drawCell(e.Rect, e.Rect, cell);
    }
  }
}

void TCustomgxTreeList::Paint() {
  HDC dc = Canvas().Handle();
  TgxTreeListLayout L = Layout();
  Brush background(Color()), highlight(HighlightColor), hideSelection(HideSelectionColor),
      header(HeaderColor), lines(TreeLineColor);
  FillR(dc, L.Client.Left, L.Client.Top, L.Client.Right, L.Client.Bottom, background.h);
  if (L.HasColumns()) {
    PaintHeaders(dc, L);
  } else {
    // Panels this tree has no content for are filled with their colours.
    if (!L.BandPanel.IsEmpty())
      FillR(dc, L.BandPanel.Left, L.BandPanel.Top, L.BandPanel.Right, L.BandPanel.Bottom, header.h);
    if (!L.HeaderPanel.IsEmpty())
      FillR(dc, L.HeaderPanel.Left, L.HeaderPanel.Top, L.HeaderPanel.Right, L.HeaderPanel.Bottom, header.h);
  }
  PaintFooter(dc, L);
  PaintNewItemRow(dc, L);
  // Indicator column.
  TBitmap& work = SharedGlyphBitmap(0);
  for (const TgxLayoutRow& row : L.RowEntries)
    if (Sizes.IndicatorWidth > 0 && RowInUpdate(dc, L.Indicator.Left, row))
      DrawIndicatorCell(dc, {L.Indicator.Left, row.Top, L.Indicator.Right, row.Top + row.Height}, row.IndicatorKind,
                        LookAndFeel() == lfFlat, work, header.h);
  if (!L.EmptyRows.IsEmpty() && Sizes.IndicatorWidth > 0)
    FillR(dc, L.Client.Left, L.EmptyRows.Top, L.Rows.Left, L.EmptyRows.Bottom, background.h);
  if (L.Rows.IsEmpty() || L.RowEntries.empty()) return;

  const bool focused = IsTreeFocused();
  // Everything below stays inside the rows area; the clipping and colours go back at the end.
  TSavedDC rowsState(dc);
  IntersectClipRect(dc, L.Rows.Left, L.Rows.Top,
                    L.HasColumns() ? std::min(L.Rows.Right, L.CellsRight + 1) : L.Rows.Right, L.Rows.Bottom);
  // Dotted lines keep their dots on a fixed grid of pixels whatever the scroll position.
  HBRUSH lineBrush = lines.h;
  TGdiObject<HBRUSH> dots;
  if (PaintStyle() == psStandard && ShowLines() && TreeLineStyle == tlDot) {
    const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    TGdiObject<HBITMAP> bits(CreateBitmap(8, 8, 1, 1, pattern));
    dots.Reset(CreatePatternBrush(bits.Get()));
    bool swap = ((L.Rows.Left ^ L.RowEntries.front().Top) & 1) != 0;
    SetTextColor(dc, ColorToRGB(swap ? Color() : TreeLineColor));
    SetBkColor(dc, ColorToRGB(swap ? TreeLineColor : Color()));
    SetBrushOrgEx(dc, 0, 0, nullptr);
    lineBrush = dots.Get();
  }
  constexpr int step = 16;
  const bool columns = L.HasColumns();
  const int treeLeft = columns ? L.TreeLeft : L.Rows.Left - LeftCoord();
  const bool treeShown = !columns || L.TreeHeader >= 0;
  HFONT font = Font().Handle();
  const bool outlook = PaintStyle() == psOutlook;
  LevelBrushes levels(*this);
  for (const TgxLayoutRow& row : L.RowEntries) {
    // Only the rows in the update region are drawn.
    if (!RowInUpdate(dc, L.Rows.Left, row, L.Rows.Right)) continue;
    TgxTreeListNode* node = row.Node;
    // The tree elements sit beside the cells, above the preview and the row footers.
    const int top = row.Top, bottom = row.Top + row.Height;
    const int partBottom = row.Top + RowCellsHeight(*this, row, GetHeaderPanelRowCount());
    // A row of wrapped lines keeps its button and images beside the first line.
    const int lineBottom =
        row.LineCount > 1 ? std::min(partBottom, top + std::max(1, Sizes.RowHeight)) : partBottom;
    const int mid = (top + lineBottom) / 2;
    TreeElements e = GetTreeElements(node);
    const bool dropTarget = node == dropTarget_;
    const bool selected = (row.Selected && (focused || !HideSelection())) || dropTarget;
    const bool group = outlook && node->Count() > 0;
    std::optional<TSavedDC> treeState;
    if (columns && treeShown) {
      // The tree elements stay inside the tree column.
      const TgxLayoutHeader& t = L.Headers[static_cast<size_t>(L.TreeHeader)];
      treeState.emplace(dc);
      IntersectClipRect(dc, t.Visible.Left, top, t.Visible.Right, bottom);
    }
    // Outlook group rows: every indent step up to the text in its level's colour, and a line under it.
    if (treeShown && group) {
      for (int k = 0; k <= e.LineLevel; ++k) {
        const int right = k == e.LineLevel ? treeLeft + e.Text : treeLeft + (k + 1) * step;
        FillR(dc, treeLeft + k * step, top, right, partBottom, levels.For(k + (ShowRoot() ? 0 : 1)));
      }
      FillR(dc, treeLeft + std::max(0, e.LineLevel) * step, partBottom - 1, treeLeft + e.Text, partBottom,
            GetSysColorBrush(COLOR_BTNSHADOW));
    }
    // Tree lines: one step per ancestor, then the row's own step.
    if (treeShown && PaintStyle() == psStandard && ShowLines() && e.LineLevel >= 0) {
      TgxTreeListNode* a = node->Parent();
      for (int k = e.LineLevel - 1; k >= 0 && a; --k, a = a->Parent())
        if (!a->IsLast()) FillR(dc, treeLeft + k * step + 7, top, treeLeft + k * step + 8, bottom, lineBrush);
      int x = treeLeft + e.LineLevel * step + 7;
      bool button = e.Button >= 0;
      FillR(dc, x + (button ? 5 : 0), mid, treeLeft + (e.LineLevel + 1) * step, mid + 1, lineBrush);
      int vTop = IsFirstNode(node) ? mid : top;
      int vBottom = node->IsLast() ? mid : bottom;
      if (button) {
        FillR(dc, x, vTop, x + 1, std::min(vBottom, mid - 5), lineBrush);
        FillR(dc, x, mid + 5, x + 1, vBottom, lineBrush);
      } else {
        FillR(dc, x, vTop, x + 1, vBottom, lineBrush);
      }
    }
    // Expand button: a box with minus, and plus while collapsed; in the outlook style a raised
    // button over the whole step.
    if (treeShown && e.Button >= 0 && outlook) {
      RECT box{treeLeft + e.Button, top, treeLeft + e.Button + step, partBottom - (ShowGrid() ? 1 : 0)};
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
      HBRUSH sign = GetSysColorBrush(COLOR_BTNTEXT);
      FillR(dc, cx - 3, cy, cx + 4, cy + 1, sign);
      if (!node->Expanded()) FillR(dc, cx, cy - 3, cx + 1, cy + 4, sign);
    } else if (treeShown && e.Button >= 0) {
      int cx = treeLeft + e.Button + 7;
      RECT box{cx - 4, mid - 4, cx + 5, mid + 5};
      FillRect(dc, &box, background.h);
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      HBRUSH sign = GetSysColorBrush(COLOR_WINDOWTEXT);
      FillR(dc, cx - 2, mid, cx + 3, mid + 1, sign);
      if (!node->Expanded()) FillR(dc, cx, mid - 2, cx + 1, mid + 3, sign);
    }
    if (treeShown && e.StateImage >= 0 && stateImages_) {
      TRect r{treeLeft + e.StateImage, top, treeLeft + e.StateImage + Sizes.StateImageWidth, lineBottom};
      DrawCenteredImage(Canvas(), r, stateImages_, GetStateIndex(node));
    }
    if (treeShown && e.Image >= 0 && images_) {
      TRect r{treeLeft + e.Image, top, treeLeft + e.Image + Sizes.ImageWidth, lineBottom};
      DrawCenteredImage(Canvas(), r, images_, row.Selected ? GetSelectedIndex(node) : GetImageIndex(node));
    }
    treeState.reset();
    if (columns) continue;
    // Without columns the row's text is one piece from the text start to the right edge.
    TRect cell{treeLeft + e.Text, top, L.Rows.Right, partBottom};
    TgxCellText p;
    p.Font = font;
    const bool hot = focused || dropTarget;
    p.Color = selected ? (hot ? HighlightColor : HideSelectionColor) : Color();
    p.TextColor = selected ? (hot ? HighlightTextColor : HideSelectionTextColor) : Font().Color();
    p.Brush = selected ? (hot ? highlight.h : hideSelection.h) : background.h;
    if (group && !selected) {
      p.Color = levels.ColorOf(node->Level());
      p.Brush = levels.For(node->Level());
      p.TextColor = GroupNodeTextColor == clNone ? Font().Color() : GroupNodeTextColor;
    }
    p.EndEllipsis = IsDrawEndEllipsis();
    std::string text = GetCellText(node, GetTreeColumn());
    SIZE size{};
    {
      TSelectedObject selected(dc, font);
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    }
    TRect mark{cell.Left, top, group ? cell.Right : std::min(cell.Right, cell.Left + static_cast<int>(size.cx) + 6),
               partBottom};
    PaintCellText(dc, mark, p, text);
    // Focus mark.
    if (node == FocusedNode()) {
      if (focused) {
        if (!IsHideFocusRect()) DrawFocusRectangle(dc, mark);
      } else if (!HideFocusRect() && state_ != TgxTreeListState::NodeDragging) {
        DrawInvertedFrame(dc, mark);
      }
    }
  }
  if (columns) PaintCells(dc, L, focused);
  // Previews, row footers and the lines beside the fixed bands, over what the rows drew.
  const int fixedLine = FixedBandLineWidth();
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  for (size_t r = 0; r < L.RowEntries.size(); ++r) {
    const TgxLayoutRow& row = L.RowEntries[r];
    if (!RowInUpdate(dc, L.Rows.Left, row, L.Rows.Right)) continue;
    if (row.PreviewLines > 0) PaintPreview(dc, L, static_cast<int>(r), focused);
    if (row.FooterCount > 0) PaintRowFooters(dc, L, static_cast<int>(r));
    const int bottom = row.Top + row.Height;
    if (!L.FixedLeft.IsEmpty())
      FillR(dc, L.FixedLeft.Right - fixedLine, row.Top, L.FixedLeft.Right, bottom, frame);
    if (!L.FixedRight.IsEmpty())
      FillR(dc, L.FixedRight.Left, row.Top, L.FixedRight.Left + fixedLine, bottom, frame);
  }
}

void TCustomgxTreeList::PaintPreview(HDC dc, const TgxTreeListLayout& L, int Row, bool focused) {
  const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(Row)];
  TRect r = TreeListPreviewRect(*this, L, Row);
  if (r.IsEmpty()) return;
  // The row's grid line is the strip's last pixel when nothing follows it.
  if (ShowGrid() && row.FooterCount == 0) r.Bottom -= 1;
  // The preview is part of the row where the selection covers the whole row.
  const bool selected =
      row.Selected && (IsRowSelect() || IsMultiSelect()) && (focused || !HideSelection());
  TColor color = selected ? (focused ? HighlightColor : HideSelectionColor) : Color();
  TColor textColor = selected ? (focused ? HighlightTextColor : HideSelectionTextColor) : previewFont_.Color();
  std::string text;
  GetPreviewText(row.Node, text);
  TFont font;
  font.Assign(previewFont_);
  font.SetColor(textColor);
  const TColor fontColor = textColor;
  bool done = false;
  DrawPreviewHook(Canvas(), r, row.Node, selected, text, color, textColor, font, done);
  if (done) return;
  // A handler may change the text colour through the colour given or through the font.
  if (font.Color() != fontColor) textColor = font.Color();
  Brush brush(color);
  FillR(dc, r.Left, r.Top, r.Right, r.Bottom, brush.h);
  TgxCellText p;
  p.Brush = brush.h;
  p.Color = color;
  p.TextColor = textColor;
  p.Font = font.Handle();
  p.CustomFlags = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_END_ELLIPSIS;
  p.VertMargin = 1;
  TRect inner{std::min(r.Right, r.Left + IndentDesc()), r.Top, r.Right, r.Bottom};
  DrawCellTextRect(dc, inner, p, text);
}

void TCustomgxTreeList::PaintFooterCell(HDC dc, TRect R, TgxTreeListNode* Node, int Column, int FooterIndex,
                                        TColor Background, TColor TextColor) {
  if (R.IsEmpty()) return;
  RECT edge{R.Left, R.Top, R.Right, R.Bottom};
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  TRect inner{edge.left, edge.top, edge.right, edge.bottom};
  std::string text = GetFooterCellText(Node, Column, FooterIndex);
  TColor color = Background;
  TFont font;
  font.Assign(Font());
  font.SetColor(TextColor);
  TAlignment alignment = static_cast<TAlignment>(GetColumnAlignment(Column));
  bool done = false;
  DrawFooterHook(Canvas(), inner, Node, Column, FooterIndex, text, color, font, alignment, done);
  if (done) return;
  Brush brush(color);
  TgxCellText p;
  p.Brush = brush.h;
  p.Color = color;
  p.TextColor = font.Color();
  p.Font = font.Handle();
  p.Alignment = alignment;
  p.EndEllipsis = true;
  p.CustomFlags = (alignment == TAlignment::taRightJustify ? DT_RIGHT
                   : alignment == TAlignment::taCenter     ? DT_CENTER
                                                           : DT_LEFT) |
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  DrawFooterCellText(dc, inner, p, 0, text);
}

void TCustomgxTreeList::PaintNewItemRow(HDC dc, const TgxTreeListLayout& L) {
  if (L.NewItemRow.IsEmpty()) return;
  RECT strip{L.NewItemRow.Left, L.NewItemRow.Top, L.NewItemRow.Right, L.NewItemRow.Bottom};
  if (!RectVisible(dc, &strip)) return;
  Brush face(HeaderColor), background(Color());
  if (!L.NewItemIndicator.IsEmpty())
    DrawIndicatorCell(dc, L.NewItemIndicator, 3, LookAndFeel() == lfFlat, SharedGlyphBitmap(0), face.h);
  // The cells one row high; the rest of the strip is a raised bar that parts them from the rows.
  const int cellsBottom = std::min(L.NewItemRow.Bottom, L.NewItemRow.Top + DefaultRowHeight());
  const int left = L.NewItemIndicator.IsEmpty() ? L.NewItemRow.Left : L.NewItemIndicator.Right;
  RECT bar{left, cellsBottom, L.NewItemRow.Right, L.NewItemRow.Bottom};
  FillRect(dc, &bar, face.h);
  DrawEdge(dc, &bar, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
  FillR(dc, left, L.NewItemRow.Top, L.NewItemRow.Right, cellsBottom, background.h);
  const bool focused = IsTreeFocused();
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  for (const TgxLayoutHeader& h : L.Headers) {
    TRect cell{h.Rect.Left, L.NewItemRow.Top, h.Rect.Right, cellsBottom};
    TSavedDC cellState(dc);
    IntersectClipRect(dc, std::max(h.Visible.Left, left), cell.Top, h.Visible.Right, cell.Bottom);
    const bool selected = IsNewItemRowFocused() && h.Column == FocusedColumn() && (focused || !HideSelection());
    TgxCellText p;
    p.Font = GetColumnFont(h.Column);
    p.Alignment = static_cast<TAlignment>(GetColumnAlignment(h.Column));
    p.Color = selected ? (focused ? HighlightColor : HideSelectionColor) : GetColumnColor(h.Column);
    p.TextColor = selected ? (focused ? HighlightTextColor : HideSelectionTextColor) : GetColumnFontColor(h.Column);
    std::string text = NewItemRowText(h.Column);
    TAlignment alignment = p.Alignment;
    TColor color = p.Color;
    bool done = false;
    if (HasCustomDrawCell(h.Column)) {
      TFont font;
      LOGFONTA lf{};
      GetObjectA(p.Font, sizeof(lf), &lf);
      font.SetFromLogFont(lf);
      font.SetColor(p.TextColor);
      // No node: the new-item row.
      CustomDrawCellHook(Canvas(), cell, nullptr, h.Column, selected, focused && selected, text, color, font, alignment,
                         done);
      if (!done) {
        Brush own(color);
        p.Brush = own.h;
        p.Color = color;
        p.Font = font.Handle();
        p.TextColor = font.Color();
        p.Alignment = alignment;
        PaintCellText(dc, cell, p, text);
      }
    } else {
      Brush own(color);
      p.Brush = own.h;
      PaintCellText(dc, cell, p, text);
    }
    if (ShowGrid()) {
      points.push_back({h.Rect.Right - 1, cell.Top});
      points.push_back({h.Rect.Right - 1, cell.Bottom});
      counts.push_back(2);
    }
  }
  if (!counts.empty()) {
    TColor c = GridLineColor == clNone ? clBtnShadow : GridLineColor;
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(c)));
    TSelectedObject selected(dc, pen.Get());
    PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  }
}

void TCustomgxTreeList::PaintFooter(HDC dc, const TgxTreeListLayout& L) {
  if (L.Footer.IsEmpty()) return;
  RECT r{L.Footer.Left, L.Footer.Top, L.Footer.Right, L.Footer.Bottom};
  if (!RectVisible(dc, &r)) return;
  Brush face(HeaderColor);
  if (LookAndFeel() == lfStandard) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  } else {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  }
  FillRect(dc, &r, face.h);
  // One cell per header, in the footer rows of its header rows, inset by a pixel.
  TSavedDC state(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  for (const TgxLayoutHeader& h : L.Headers) {
    if (!IsExistFooterCell(h.Column)) continue;
    int top, bottom;
    FooterLines(Sizes, GetHeaderPanelRowCount(), h, r.top, r.bottom, top, bottom);
    TRect cell{h.Rect.Left + 1, top + 1, h.Rect.Right - 1, bottom - 1};
    if (h.LastOfAll) cell.Right -= 2;
    TSavedDC cellState(dc);
    IntersectClipRect(dc, h.Visible.Left, r.top, h.Visible.Right, r.bottom);
    PaintFooterCell(dc, cell, nullptr, h.Column, -1, HeaderColor, Font().Color());
  }
}

void TCustomgxTreeList::PaintRowFooters(HDC dc, const TgxTreeListLayout& L, int Row) {
  const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(Row)];
  Brush background(RowFooterColor);
  for (int k = 0; k < row.FooterCount; ++k) {
    TRect f = TreeListRowFooterRect(*this, L, Row, k);
    if (f.IsEmpty()) continue;
    // The row's grid line stays below the last footer.
    if (ShowGrid() && k == row.FooterCount - 1) f.Bottom -= 1;
    FillR(dc, f.Left, f.Top, f.Right, f.Bottom, background.h);
    if (!L.HasColumns()) {
      const int column = GetTreeColumn();
      if (IsExistRowFooterCell(row.Node, column, k))
        PaintFooterCell(dc, {f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1}, row.Node, column, k, RowFooterColor,
                        RowFooterTextColor);
      continue;
    }
    for (const TgxLayoutHeader& h : L.Headers) {
      if (!IsExistRowFooterCell(row.Node, h.Column, k)) continue;
      int top, bottom;
      FooterLines(Sizes, GetHeaderPanelRowCount(), h, f.Top, f.Bottom, top, bottom);
      TRect cell{std::max(f.Left, h.Rect.Left) + 1, top + 1, h.Rect.Right - 1, bottom - 1};
      TSavedDC cellState(dc);
      IntersectClipRect(dc, h.Visible.Left, f.Top, h.Visible.Right, f.Bottom);
      PaintFooterCell(dc, cell, row.Node, h.Column, k, RowFooterColor, RowFooterTextColor);
    }
  }
}

void TCustomgxTreeList::PaintCells(HDC dc, const TgxTreeListLayout& L, bool focused) {
  Brush background(Color()), highlight(HighlightColor), hideSelection(HideSelectionColor);
  // One brush per column colour that differs from the control's.
  std::vector<std::unique_ptr<Brush>> columnBrushes(L.Headers.size());
  std::vector<TColor> columnColors(L.Headers.size(), Color());
  for (size_t i = 0; i < L.Headers.size(); ++i) {
    columnColors[i] = GetColumnColor(L.Headers[i].Column);
    if (ColorToRGB(columnColors[i]) != ColorToRGB(Color())) columnBrushes[i] = std::make_unique<Brush>(columnColors[i]);
  }
  const int focusedColumn = FocusedColumn();
  const bool rowSelect = IsRowSelect();
  const bool outlook = PaintStyle() == psOutlook;
  const bool newItemFocused = IsNewItemRowFocused();
  LevelBrushes levels(*this);
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  // The font a custom-drawn cell may change: the column's, in the colour of the cell's state.
  TFont cellFont;
  if (ShowGrid()) {
    points.reserve(L.RowEntries.size() * (L.Headers.size() + 1) * 2);
    counts.reserve(L.RowEntries.size() * (L.Headers.size() + 1));
  }
  auto segment = [&](int x1, int y1, int x2, int y2) {
    points.push_back({x1, y1});
    points.push_back({x2, y2});
    counts.push_back(2);
  };
  for (size_t r = 0; r < L.RowEntries.size(); ++r) {
    const TgxLayoutRow& row = L.RowEntries[r];
    if (!RowInUpdate(dc, L.Rows.Left, row, L.Rows.Right)) continue;
    TgxTreeListNode* node = row.Node;
    const bool isFocusedNode = node == FocusedNode();
    TRect focusRect{0, 0, 0, 0};
    for (size_t i = 0; i < L.Headers.size(); ++i) {
      const TgxLayoutHeader& h = L.Headers[i];
      TRect cell = TreeListCellRect(*this, L, static_cast<int>(r), static_cast<int>(i));
      if (ShowGrid() && ShowPreviewGrid()) cell.Bottom += 1;
      if (cell.Left >= h.Visible.Right || cell.Right <= h.Visible.Left) continue;
      const bool inFocusedColumn = h.Column == focusedColumn;
      bool cellSelected = row.Selected && (IsMultiSelect() || !newItemFocused) &&
                          (rowSelect || (IsMultiSelect() && !IsInvertSelect()) ||
                           (IsMultiSelect() && IsInvertSelect() && (newItemFocused || !isFocusedNode)) ||
                           (inFocusedColumn && !IsInvertSelect()) || (!inFocusedColumn && IsInvertSelect()));
      if (cellSelected && !focused && HideSelection()) cellSelected = false;
      // While a node is dragged over another control, the focused row still shows where it started.
      // The drop target of a drag over the tree shows in the highlight colours across the row.
      const bool dragMark =
          (!focused && isFocusedNode && state_ == TgxTreeListState::NodeDragging) || node == dropTarget_;
      if (dragMark) cellSelected = true;
      const bool hot = focused || dragMark;
      TgxCellText p;
      p.Font = GetColumnFont(h.Column);
      p.Alignment = static_cast<TAlignment>(GetColumnAlignment(h.Column));
      p.EndEllipsis = IsDrawEndEllipsis();
      p.MultiLine = row.LineCount > 1;
      if (cellSelected) {
        p.Color = hot ? HighlightColor : HideSelectionColor;
        p.TextColor = hot ? HighlightTextColor : HideSelectionTextColor;
        p.Brush = hot ? highlight.h : hideSelection.h;
      } else if (outlook && node->Count() > 0) {
        // Outlook group rows in their level's colour.
        p.Color = levels.ColorOf(node->Level());
        p.TextColor = GroupNodeTextColor == clNone ? GetColumnFontColor(h.Column) : GroupNodeTextColor;
        p.Brush = levels.For(node->Level());
      } else {
        p.Color = columnColors[i];
        p.TextColor = GetColumnFontColor(h.Column);
        p.Brush = columnBrushes[i] ? columnBrushes[i]->h : background.h;
      }
      std::string text = GetCellText(node, h.Column);
      TAlignment alignment = p.Alignment;
      TColor color = p.Color;
      bool done = false;
      std::optional<TSavedDC> cellState(std::in_place, dc);
      IntersectClipRect(dc, h.Visible.Left, cell.Top, h.Visible.Right, cell.Bottom);
      const bool custom = HasCustomDrawCell(h.Column);
      if (custom) {
        LOGFONTA lf{};
        GetObjectA(p.Font, sizeof(lf), &lf);
        cellFont.SetFromLogFont(lf);
        cellFont.SetColor(p.TextColor);
        CustomDrawCellHook(Canvas(), cell, node, h.Column, cellSelected, focused && isFocusedNode, text, color,
                           cellFont, alignment, done);
        p.Font = cellFont.Handle();
        p.TextColor = cellFont.Color();
      }
      if (!done) {
        std::unique_ptr<Brush> own;
        if (color != p.Color) {
          own = std::make_unique<Brush>(color);
          p.Brush = own->h;
          p.Color = color;
        }
        p.Alignment = alignment;
        PaintCellText(dc, cell, p, text);
      }
      cellState.reset();
      if (isFocusedNode && (rowSelect ? true : inFocusedColumn)) {
        if (focusRect.IsEmpty())
          focusRect = cell;
        else
          focusRect = {std::min(focusRect.Left, cell.Left), std::min(focusRect.Top, cell.Top),
                       std::max(focusRect.Right, cell.Right), std::max(focusRect.Bottom, cell.Bottom)};
      }
      if (ShowGrid()) segment(h.Rect.Right - 1, cell.Top, h.Rect.Right - 1, cell.Bottom);
    }
    if (ShowGrid()) {
      const int rowsLeft = TreeListRowsLeft(L);
      segment(rowsLeft, row.Top + row.Height - 1, L.CellsRight + 1, row.Top + row.Height - 1);
      // The line between the cells and the preview.
      const TRect preview = TreeListPreviewRect(*this, L, static_cast<int>(r));
      if (ShowPreviewGrid() && !preview.IsEmpty() && preview.Top > row.Top)
        segment(rowsLeft, preview.Top - 1, L.CellsRight + 1, preview.Top - 1);
    }
    // The focus mark: around the focused cell, or the whole row in row-select mode.
    if (!focusRect.IsEmpty() && !IsInvertSelect() && !IsNewItemRowFocused()) {
      if (focused) {
        if (!IsHideFocusRect()) DrawFocusRectangle(dc, focusRect);
      } else if (!HideFocusRect() && state_ != TgxTreeListState::NodeDragging) {
        DrawInvertedFrame(dc, focusRect);
      }
    }
  }
  if (!counts.empty()) {
    // Every grid line of the paint in one call.
    TColor c = GridLineColor == clNone ? clBtnShadow : GridLineColor;
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(c)));
    TSelectedObject selected(dc, pen.Get());
    PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  }
}

// ---- Keyboard and mouse ----

void TCustomgxTreeList::WMGetDlgCode(TMessage& m) {
  m.Result = DLGC_WANTARROWS;
  if ((Options() & aoTabs) && IsEditing() && !(GetKeyState(VK_CONTROL) & 0x8000)) m.Result |= DLGC_WANTTAB;
  if (IsEditing()) m.Result |= DLGC_WANTCHARS;
}

TgxTreeListHitInfo TCustomgxTreeList::HitTest(TPoint P) {
  TgxTreeListLayout L = Layout();
  return TreeListHitTest(*this, L, P, leftCoord_);
}

void TCustomgxTreeList::FocusRow(int Row, TShiftState Shift, bool Range) {
  (void)Shift;
  int rows = DisplayRowCount();
  if (rows == 0) return;
  TgxTreeListNode* target = NodeAtDisplayPos(std::clamp(Row, 0, rows - 1));
  if (Range) {
    if (!SelectionAnchor()) SetSelectionAnchor(FocusedNode());
    SelectRange(SelectionAnchor(), target);
  }
  SetFocusedNode(target, FocusedColumn(), true);
}

void TCustomgxTreeList::MoveFocusRow(int Delta, TShiftState Shift) {
  TgxTreeListNode* focused = FocusedNode();
  if (!focused) return;
  if (IsMultiSelect()) {
    // A lone selected node at the end the move leaves from stays selected.
    bool keep = GetSelectedCount() == 1 &&
                ((Delta < 0 && IsFirstNode(focused)) || (Delta > 0 && IsLastNode(focused)));
    if (!(Shift & ssShift)) {
      if (!keep) ClearSelection();
      SetSelectionAnchor(nullptr);
      extending_ = false;
    } else if (!extending_) {
      if (!keep) ClearSelection();
      if (!SelectionAnchor()) SetSelectionAnchor(focused);
      SelectRange(SelectionAnchor(), focused);
      extending_ = true;
    } else if (focused != SelectionAnchor()) {
      int towards = DisplayPosOf(SelectionAnchor()) - DisplayPosOf(focused);
      if ((towards < 0) == (Delta < 0)) focused->SetSelected(false);
    }
  }
  int rows = DisplayRowCount();
  int next = std::clamp(DisplayPosOf(focused) + Delta, 0, rows - 1);
  SetFocusedNode(NodeAtDisplayPos(next), FocusedColumn(), true);
  if (extending_ && FocusedNode()) SelectNode(FocusedNode(), true);
}

void TCustomgxTreeList::PageMove(bool Down) {
  int rows = DisplayRowCount();
  if (rows < 2 || !FocusedNode()) return;
  TgxTreeListLayout L = Layout();
  int first = TopIndex();
  int shown = std::max(1, L.LastFullRow + 1);
  int last = first + shown - 1;
  int f = FocusedAbsoluteIndex();
  int target;
  if (f > first && f < last)
    target = Down ? last : first;
  else
    target = f + (Down ? 1 : -1) * std::max(1, shown - 1);
  SetFocusedNode(NodeAtDisplayPos(std::clamp(target, 0, rows - 1)), FocusedColumn(), true);
}

void TCustomgxTreeList::KeyDown(WORD& Key, TShiftState Shift) {
  BeginSelectionUpdate();
  try {
    TCustomgxContainer::KeyDown(Key, Shift);
    if (state_ == TgxTreeListState::Editing) {
      // The editor hands over Enter, Escape and the moving keys.
      if (Key == VK_RETURN) {
        // Enter in the new-item row adds its node.
        const bool newItem = editNewItem_;
        EndEditing(true);
        if (newItem) PostNewItemRow(true);
        Key = 0;
      } else if (Key == VK_ESCAPE) {
        CancelEditing();
        Key = 0;
      } else if (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT || Key == VK_TAB) {
        EndEditing(true);
      }
    }
    if (IsSizing(state_) || state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging ||
        state_ == TgxTreeListState::HeaderPressed || state_ == TgxTreeListState::BandPressed ||
        state_ == TgxTreeListState::HeaderButtonPressed || state_ == TgxTreeListState::BandButtonPressed) {
      // While sizing or dragging, Escape cancels and every other key waits.
      if (Key == VK_ESCAPE) CancelMode();
      Key = 0;
    }
    TgxTreeListNode* focused = FocusedNode();
    const bool range = IsMultiSelect() && (Shift & ssShift);
    const bool ctrl = (Shift & ssCtrl) && !((Shift & ssShift) &&
                                            (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END ||
                                             Key == VK_HOME || Key == VK_UP || Key == VK_DOWN));
    const bool columnMode = !IsRowSelect() && GetVisibleColumnPositions() > 0;
    const bool atFirst = focused && FocusedAbsoluteIndex() == 0 && IsNewItemRowShown();
    if (Key != 0 && IsNewItemRowFocused() && IsNewItemRowShown()) {
      NewItemRowKey(Key, Shift, columnMode);
    } else if (Key == 0 || Count() == 0 || !focused) {
      // nothing to move
    } else if (ctrl && Key == VK_UP && atFirst) {
      SetNewItemRowFocused(true);
    } else if (ctrl) {
      switch (Key) {
        case VK_SPACE:
          focused->SetSelected(!focused->Selected());
          SetSelectionAnchor(focused);
          break;
        case VK_PRIOR: PageMove(false); break;
        case VK_NEXT: PageMove(true); break;
        case VK_HOME: SetFocusedAbsoluteIndex(0); break;
        case VK_END: SetFocusedAbsoluteIndex(DisplayRowCount() - 1); break;
        case VK_UP: SetFocusedAbsoluteIndex(FocusedAbsoluteIndex() - 1); break;
        case VK_DOWN: SetFocusedAbsoluteIndex(FocusedAbsoluteIndex() + 1); break;
        case VK_INSERT: CopyToClipboard(); break;
        case VK_LEFT:
          if (columnMode) FocusColumnAt(0);
          break;
        case VK_RIGHT:
          if (columnMode) FocusColumnAt(GetVisibleColumnPositions() - 1);
          break;
        default: break;
      }
    } else {
      if (!(Shift & ssShift)) extending_ = false;
      switch (Key) {
        case VK_HOME:
        case VK_END:
          if (columnMode && !(Shift & ssShift)) {
            FocusColumnAt(Key == VK_HOME ? 0 : GetVisibleColumnPositions() - 1);
            break;
          }
          [[fallthrough]];
        case VK_PRIOR:
        case VK_NEXT: {
          if (IsMultiSelect()) {
            if (range && !SelectionAnchor()) SetSelectionAnchor(focused);
            ClearSelection();
            if (!range) SetSelectionAnchor(nullptr);
          }
          if (Key == VK_HOME || Key == VK_END) {
            FocusRow(Key == VK_HOME ? 0 : DisplayRowCount() - 1, Shift, range);
          } else if (Key == VK_PRIOR && atFirst) {
            SetNewItemRowFocused(true);
          } else {
            PageMove(Key == VK_NEXT);
            if (range) SelectRange(SelectionAnchor(), FocusedNode());
          }
          break;
        }
        case VK_UP:
          if (atFirst)
            SetNewItemRowFocused(true);
          else
            MoveFocusRow(-1, Shift);
          break;
        case VK_DOWN: MoveFocusRow(1, Shift); break;
        case VK_F2: ShowEditor(); break;
        case VK_RETURN:
          if (IsEnterThrough(true) && IsEnterShowEditor() && !IsRowSelect()) {
            MoveFocusColumn(1, true);
            ShowEditor();
          }
          break;
        case VK_LEFT:
        case VK_RIGHT: {
          const bool leftKey = Key == VK_LEFT;
          if (columnMode) {
            const int next = GetPositionOfColumn(FocusedColumn()) + (leftKey ? -1 : 1);
            if (next >= 0 && next < GetVisibleColumnPositions()) {
              FocusColumnAt(next);
            } else if (IsHorzThrough()) {
              if (IsMultiSelect()) ClearSelection();
              MoveFocusColumn(leftKey ? -1 : 1, true);
            }
          } else if (leftKey) {
            focused->MakeVisible();
            if (focused->Expanded()) {
              focused->SetExpanded(false);
            } else if (focused->Parent() && focused->Index() == 0) {
              if (IsMultiSelect()) ClearSelection();
              SetFocusedNode(focused->Parent(), FocusedColumn(), true);
              if (IsMultiSelect()) focused->Parent()->SetSelected(true);
            } else {
              if (IsMultiSelect()) ClearSelection();
              MoveFocusRow(-1, 0);
              if (IsMultiSelect() && FocusedNode()) FocusedNode()->SetSelected(true);
            }
          } else if (!focused->HasChildren()) {
            MoveFocusRow(1, 0);
          } else if (!focused->Expanded()) {
            focused->SetExpanded(true);
          } else if (focused->Count() > 0) {
            if (IsMultiSelect()) ClearSelection();
            SetFocusedNode(focused->Items(0), FocusedColumn(), true);
            if (IsMultiSelect()) focused->Items(0)->SetSelected(true);
          }
          break;
        }
        case VK_TAB:
          if (Shift & ssAlt) break;
          if (columnMode) {
            // The next tab-stop column; past the last, with aoTabThrough, the next row's first.
            const int delta = (Shift & ssShift) ? -1 : 1;
            const int at = GetPositionOfColumn(FocusedColumn());
            const int next = TabColumnPosition(at, delta);
            if (next >= 0)
              FocusColumnAt(next);
            else if (IsTabThrough())
              MoveFocusColumn(delta, true);
            break;
          }
          if (IsMultiSelect()) ClearSelection();
          MoveFocusRow((Shift & ssShift) ? -1 : 1, 0);
          break;
        case VK_ESCAPE:
          if (IsMultiSelect()) ClearSelection();
          break;
        default: break;
      }
      if (IsMultiSelect() && GetSelectedCount() == 0 && FocusedNode()) FocusedNode()->SetSelected(true);
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

void TCustomgxTreeList::NewItemRowKey(WORD Key, TShiftState Shift, bool ColumnMode) {
  // The row moves only down, to the top row; in column mode the keys move through its cells.
  const int n = GetVisibleColumnPositions();
  const int at = GetPositionOfColumn(FocusedColumn());
  auto focusColumn = [&](int position) {
    const int column = GetColumnAtPosition(position);
    if (column < 0 || column == FocusedColumn()) return;
    if (FocusedNode())
      SetFocusedNode(FocusedNode(), column, true);
    else
      SetFocusedColumnField(column);
    MakeColumnVisible(column);
    InvalidateTreeRect(Layout().NewItemRow);
  };
  switch (Key) {
    case VK_DOWN:
    case VK_NEXT: LeaveNewItemRow(Shift); break;
    case VK_HOME:
    case VK_END:
      if (ColumnMode && !(Shift & ssShift)) focusColumn(Key == VK_HOME ? 0 : n - 1);
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (ColumnMode) focusColumn(Shift & ssCtrl ? (Key == VK_LEFT ? 0 : n - 1) : at + (Key == VK_LEFT ? -1 : 1));
      break;
    case VK_TAB: {
      if (!ColumnMode || (Shift & ssAlt)) break;
      const int delta = (Shift & ssShift) ? -1 : 1;
      const int next = TabColumnPosition(at, delta);
      if (next >= 0)
        focusColumn(next);
      else if (delta > 0 && IsTabThrough())
        LeaveNewItemRow(0, TabColumnPosition(-1, 1));
      break;
    }
    case VK_F2: ShowEditor(); break;
    case VK_RETURN: {
      const int next = TabColumnPosition(at, 1);
      if (IsEnterThrough(true) && IsEnterShowEditor() && ColumnMode && next >= 0) {
        focusColumn(next);
        ShowEditor();
      } else {
        PostNewItemRow(true);
      }
      break;
    }
    case VK_ESCAPE: CancelNewItemRow(); break;
    default: break;
  }
}

void TCustomgxTreeList::KeyPress(char& Key) {
  TCustomgxContainer::KeyPress(Key);
  if (state_ == TgxTreeListState::Editing || !FocusedNode()) return;
  TgxTreeListNode* focused = FocusedNode();
  switch (Key) {
    case 3:  // Ctrl+C
      CopyToClipboard();
      break;
    case '+':
      focused->MakeVisible();
      focused->SetExpanded(true);
      break;
    case '-':
      focused->MakeVisible();
      focused->SetExpanded(false);
      break;
    case '*':
      if (focused->HasChildren()) focused->Expand(true);
      break;
    default: break;
  }
}

void TCustomgxTreeList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  deselectOnUp_ = false;
  newItemRowClick_ = false;
  const bool wasEditing = state_ == TgxTreeListState::Editing;
  // A press anywhere on the tree posts an open edit.
  if (state_ == TgxTreeListState::Editing) EndEditing(false);
  hadFocusOnDown_ = IsTreeFocused();
  if (CanFocus() && !Focused()) SetFocus();
  TgxTreeListHitInfo hit = HitTest({X, Y});
  const bool left = Button == TMouseButton::mbLeft;
  const bool dbl = (Shift & ssDouble) != 0;
  TgxTreeListNode* const nodeBefore = FocusedNode();
  const int columnBefore = FocusedColumn();
  downColumn_ = hit.Column;
  if (dbl) StopClickEditTimer();
  // A right button cancels what the left one started.
  if (Button == TMouseButton::mbRight && state_ != TgxTreeListState::Idle && state_ != TgxTreeListState::Editing)
    CancelMode();
  if (state_ == TgxTreeListState::Idle && left && hit.Kind == htRowEdge && hit.Node) {
    // The bottom edge of a row: drag it to size the rows.
    state_ = TgxTreeListState::RowSizing;
    sizingNode_ = hit.Node;
    sizingVertical_ = false;
    sizingPos_ = Y;
    DrawSizingLine();
    TCustomgxContainer::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::Idle && left) {
    downPoint_ = {X, Y};
    bool handled = true;
    switch (hit.Kind) {
      case htBandEdge:
        if (dbl)
          ApplyBandBestFit(hit.Band);
        else
          StartSizing(TgxTreeListState::BandSizing, hit, X, Y);
        break;
      case htColumnEdge:
        if (dbl)
          ApplyColumnBestFit(hit.Column);
        else
          StartSizing(TgxTreeListState::ColumnSizing, hit, X, Y);
        break;
      case htBandPanelEdge: StartSizing(TgxTreeListState::BandPanelSizing, hit, X, Y); break;
      case htHeaderPanelEdge: StartSizing(TgxTreeListState::HeaderPanelSizing, hit, X, Y); break;
      case htBandButton:
      case htHeaderButton: {
        const bool band = hit.Kind == htBandButton;
        if (!(band ? IsBandButtonClicking() : IsHeaderButtonClicking())) {
          handled = false;
          break;
        }
        state_ = band ? TgxTreeListState::BandButtonPressed : TgxTreeListState::HeaderButtonPressed;
        pressedShown_ = true;
        TgxTreeListLayout L = Layout();
        InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
        break;
      }
      case htBand:
        if (hit.Band < 0) break;
        state_ = TgxTreeListState::BandPressed;
        pressedBand_ = hit.Band;
        pressedShown_ = true;
        InvalidateTreeRect(Layout().BandPanel);
        break;
      case htColumn:
        if (hit.Column < 0) break;
        state_ = TgxTreeListState::HeaderPressed;
        pressedColumn_ = hit.Column;
        pressedShown_ = true;
        InvalidateTreeRect(Layout().HeaderPanel);
        break;
      default: handled = false; break;
    }
    if (handled) {
      TCustomgxContainer::MouseDown(Button, Shift, X, Y);
      return;
    }
  }
  if (state_ == TgxTreeListState::Idle && left && hit.Kind == htNewItemRow) {
    if (!nodeBefore) DoNewItemRowClickWithoutNode();
    const bool wasNewItemRow = IsNewItemRowFocused();
    if (hit.Column >= 0 && hit.Column != FocusedColumn()) {
      if (FocusedNode()) {
        SetFocusedNode(FocusedNode(), hit.Column, true);
      } else {
        SetFocusedColumnField(hit.Column);
        MakeColumnVisible(hit.Column);
      }
    }
    SetNewItemRowFocused(true);
    InvalidateTreeRect(Layout().NewItemRow);
    newItemRowClick_ = true;
    // A second click on the focused cell of the row edits it after the double-click time.
    if (!dbl && !IsRowSelect() && hit.Column >= 0 && wasNewItemRow && FocusedColumn() == columnBefore &&
        hadFocusOnDown_ && !wasEditing && !IsImmediateEditor())
      StartClickEditTimer();
  } else if (state_ == TgxTreeListState::Idle && (left || Button == TMouseButton::mbRight) && hit.Node) {
    switch (hit.Kind) {
      case htButton:
        StopClickEditTimer();
        hit.Node->SetExpanded(!hit.Node->Expanded());
        if (dbl && left && CanDblClick()) TCustomgxContainer::DblClick();
        return;
      case htIcon:
      case htStateIcon:
      case htLabel:
      case htRowFooter:
      case htPreview:
      case htIndicator:
      case htIndent:
      case htRight:
        if (dbl && left && hit.Kind != htIndicator) {
          if (hit.Kind != htIndent && hit.Kind != htRight) hit.Node->SetExpanded(!hit.Node->Expanded());
          if (CanDblClick()) TCustomgxContainer::DblClick();
          break;
        }
        if (left && hit.Kind != htIndicator) {
          state_ = TgxTreeListState::NodePressed;
          SetPressedNode(hit.Node);
        }
        SetNewItemRowFocused(false);
        BeginSelectionUpdate();
        try {
          SetPrevFocusedNode(FocusedNode());
          SetFocusedNode(hit.Node, hit.Column >= 0 ? hit.Column : FocusedColumn(), true);
          if (IsMultiSelect()) {
            TgxTreeListNode* f = FocusedNode();
            if ((Shift & ssCtrl) && !(Shift & ssShift)) {
              f->SetSelected(!f->Selected());
              SetSelectionAnchor(f);
            } else if (Shift & ssShift) {
              if (!SelectionAnchor()) SetSelectionAnchor(PrevFocusedNode());
              if (!(Shift & ssCtrl)) ClearSelection();
              if (SelectionAnchor())
                SelectRange(SelectionAnchor(), f);
              else
                f->SetSelected(!f->Selected());
            } else if (!f->Selected()) {
              ClearSelection();
              f->SetSelected(true);
              SetSelectionAnchor(f);
            } else if (left) {
              deselectOnUp_ = true;
            }
          }
        } catch (...) {
          EndSelectionUpdate();
          throw;
        }
        EndSelectionUpdate();
        // A click on the focused cell of a focused tree opens the editor after the double-click
        // time, unless a double click comes first; with direct editing at once, the click passed on.
        if (left && hit.Kind == htLabel && !IsRowSelect() && hit.Column >= 0 && CanDirectEdit(X, Y)) {
          if (state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
          ShowEditorMouse(X, Y);
        } else if (left && hit.Kind == htLabel && !IsRowSelect() && FocusedNode() == nodeBefore &&
                   FocusedColumn() == columnBefore && hadFocusOnDown_ && !IsImmediateEditor()) {
          StartClickEditTimer();
        }
        break;
      default: break;
    }
  } else if (dbl && left && CanDblClick() && (hit.Kind == htNowhere || hit.Kind == htOutside)) {
    TCustomgxContainer::DblClick();
  }
  if (Button == TMouseButton::mbMiddle && state_ == TgxTreeListState::Idle && !panning_)
    PostMessageA(Handle(), CM_TREELISTPAN, 0, 0);
  TCustomgxContainer::MouseDown(Button, Shift, X, Y);
}

void TCustomgxTreeList::DrawSizingLine() {
  if (!HandleAllocated() || sizingPos_ < 0) return;
  // Inverting, so that drawing it twice erases it.
  TWindowDC dc(Handle());
  if (sizingVertical_) {
    TgxTreeListLayout L = Layout();
    PatBlt(dc, sizingPos_, L.BandTop, 1, ClientHeight() - L.BandTop, DSTINVERT);
  } else {
    PatBlt(dc, 0, sizingPos_, ClientWidth(), 1, DSTINVERT);
  }
}

void TCustomgxTreeList::StartSizing(TgxTreeListState State, const TgxTreeListHitInfo& Hit, int X, int Y) {
  TgxTreeListLayout L = Layout();
  state_ = State;
  sizingOffset_ = 0;
  sizingColumn_ = Hit.Column;
  sizingBand_ = Hit.Band;
  sizingVertical_ = State == TgxTreeListState::ColumnSizing || State == TgxTreeListState::BandSizing;
  const int indent = GetBandIndent();
  if (State == TgxTreeListState::ColumnSizing) {
    int h = L.HeaderOf(Hit.Column);
    const TgxLayoutHeader* e = h >= 0 ? &L.Headers[static_cast<size_t>(h)] : nullptr;
    int left = e ? e->Rect.Left : X;
    sizingMin_ = left + GetColumnSizingMinWidth(Hit.Column) + (e && e->FirstOfAll ? indent : 0);
    // The line stands on the edge, however far from it the press was.
    if (e) sizingOffset_ = e->Rect.Right - X;
    if (!IsAutoWidth() && IsFullSizing())
      sizingMax_ = 100000;
    else if (IsBandSizingAllowed((OptionsEx() & aoBandSizing) != 0))
      sizingMax_ = ClientWidth() - 1;
    else
      sizingMax_ = e ? L.Bands[static_cast<size_t>(e->BandEntry)].Rect.Right : ClientWidth() - 1;
  } else if (State == TgxTreeListState::BandSizing) {
    int left = X;
    for (const TgxLayoutBand& b : L.Bands)
      if (b.Band == Hit.Band) {
        left = b.Rect.Left;
        sizingOffset_ = b.Rect.Right - X;
      }
    sizingMin_ = left + GetBandMinimumWidth(Hit.Band) + (Hit.Band == 0 ? indent : 0);
    sizingMax_ = IsFullSizing() ? 100000 : ClientWidth() - 2;
  } else {
    // Panel bottoms: at least one row.
    const bool band = State == TgxTreeListState::BandPanelSizing;
    const int top = band ? L.BandTop : L.HeaderTop;
    const int rowH = band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight;
    const int rows = band ? GetBandMaxRowCount() : GetHeaderPanelMaxRowCount();
    sizingMin_ = top + rowH;
    sizingMax_ = top + rowH * std::max(1, rows);
  }
  sizingPos_ = std::clamp(sizingVertical_ ? X + sizingOffset_ : Y, sizingMin_, std::max(sizingMin_, sizingMax_));
  DrawSizingLine();
}

void TCustomgxTreeList::MoveSizing(int X, int Y) {
  int pos = std::clamp(sizingVertical_ ? X + sizingOffset_ : Y, sizingMin_, std::max(sizingMin_, sizingMax_));
  if (state_ == TgxTreeListState::BandPanelSizing || state_ == TgxTreeListState::HeaderPanelSizing) {
    // Snapped to whole rows.
    TgxTreeListLayout L = Layout();
    const bool band = state_ == TgxTreeListState::BandPanelSizing;
    const int top = band ? L.BandTop : L.HeaderTop;
    const int rowH = std::max(1, band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight);
    pos = top + std::max(1, (pos - top + rowH / 2) / rowH) * rowH;
  }
  if (pos == sizingPos_) return;
  DrawSizingLine();
  sizingPos_ = pos;
  DrawSizingLine();
}

void TCustomgxTreeList::EndSizing(bool Apply) {
  DrawSizingLine();
  const TgxTreeListState state = state_;
  const int pos = sizingPos_;
  sizingPos_ = -1;
  state_ = TgxTreeListState::Idle;
  TgxTreeListNode* node = sizingNode_;
  sizingNode_ = nullptr;
  if (!Apply) return;
  const int area = ViewWidth();
  switch (state) {
    case TgxTreeListState::ColumnSizing: {
      TgxTreeListLayout L = Layout();
      int h = L.HeaderOf(sizingColumn_);
      if (h < 0) break;
      const TgxLayoutHeader& e = L.Headers[static_cast<size_t>(h)];
      const int width = pos - e.Rect.Left;
      if (IsAutoWidth())
        SizeColumnAuto(sizingColumn_, width, area);
      else if (IsDefaultLayout() && GetBandRowCount(e.Band) == 1)
        // The band follows its one header row.
        SetColumnWidth(sizingColumn_, width - (e.FirstOfAll ? GetBandIndent() : 0));
      else
        SizeColumnInBand(sizingColumn_, width, area);
      DoChangedColumnsWidth();
      break;
    }
    case TgxTreeListState::BandSizing: {
      TgxTreeListLayout L = Layout();
      for (const TgxLayoutBand& b : L.Bands)
        if (b.Band == sizingBand_) {
          const int width = pos - b.Rect.Left;
          if (IsAutoWidth())
            SizeBandAuto(sizingBand_, width, area);
          else
            SetBandWidth(sizingBand_, width - (sizingBand_ == 0 ? GetBandIndent() : 0));
        }
      DoChangedColumnsWidth();
      break;
    }
    case TgxTreeListState::BandPanelSizing:
    case TgxTreeListState::HeaderPanelSizing: {
      TgxTreeListLayout L = Layout();
      const bool band = state == TgxTreeListState::BandPanelSizing;
      const int top = band ? L.BandTop : L.HeaderTop;
      const int rowH = std::max(1, band ? Sizes.BandPanelHeight / std::max(1, GetBandPanelRowCount()) : Sizes.HeaderRowHeight);
      const int rows = std::max(1, (pos - top + rowH / 2) / rowH);
      if (band)
        SetBandPanelRows(rows);
      else
        SetHeaderPanelRows(rows);
      break;
    }
    case TgxTreeListState::RowSizing: {
      TRect row = node ? GetNodeRowRect(node) : TRect{-1, -1, -1, -1};
      if (node && row.Left != -1 && pos > row.Top) SetRowHeight(std::max(minRowHeight_, pos - row.Top));
      break;
    }
    default: break;
  }
  sizingColumn_ = sizingBand_ = -1;
}

void TCustomgxTreeList::CancelMode() {
  if (IsSizing(state_)) {
    EndSizing(false);
  } else if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(state_ == TgxTreeListState::BandPressed ? L.BandPanel : L.HeaderPanel);
    state_ = TgxTreeListState::Idle;
  } else if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(state_ == TgxTreeListState::BandButtonPressed ? L.BandButton : L.HeaderButton);
    state_ = TgxTreeListState::Idle;
  } else if (state_ == TgxTreeListState::HeaderDragging) {
    EndDragHeader(false);
  } else if (state_ == TgxTreeListState::BandDragging) {
    EndDragBand(false);
  }
  pressedBand_ = pressedColumn_ = -1;
  sizingPos_ = -1;
  sizingNode_ = nullptr;
  if (state_ != TgxTreeListState::Editing) state_ = TgxTreeListState::Idle;
  if (HandleAllocated() && GetCapture() == Handle() && !panning_) ReleaseCapture();
}

// ---- Header and band drags ----

void TCustomgxTreeList::DrawDropArrows(bool Show) {
  if (!HandleAllocated() || Show == dropMarkShown_) return;
  TWindowDC dc(Handle());
  if (!Show) {
    // The pixels they covered come back, so drawing and erasing leave the window as it was.
    if (arrowsUnder_) {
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
  if (dropMark_.IsEmpty()) return;
  // A down arrow just above the place and an up arrow just below it, pulled inside the client
  // whole where there is no room (a place at the left edge).
  RECT client;
  GetClientRect(Handle(), &client);
  const int half = kDropArrowSize / 2;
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
      const int fromPlace = i == 0 ? kDropArrowSize - 1 - row : row;
      const int w = fromPlace <= half ? fromPlace : 1;
      RECT line{x - w, r.Top + row, x + w + 1, r.Top + row + 1};
      FillRect(dc, &line, brush.Get());
    }
  }
  dropMarkShown_ = true;
}

void TCustomgxTreeList::HideDragFeedback() {
  if (feedbackHidden_++ > 0) return;
  // The image first: it keeps the pixels under it, the mark among them.
  dragImage_.Show(false);
  DrawDropArrows(false);
  if (IsSizing(state_) && state_ != TgxTreeListState::RowSizing && sizingPos_ >= 0) DrawSizingLine();
  else if (state_ == TgxTreeListState::RowSizing && sizingNode_ && sizingPos_ >= 0) DrawSizingLine();
}

void TCustomgxTreeList::ShowDragFeedback() {
  if (feedbackHidden_ == 0 || --feedbackHidden_ > 0) return;
  if (IsSizing(state_) && sizingPos_ >= 0 && (state_ != TgxTreeListState::RowSizing || sizingNode_)) DrawSizingLine();
  const bool dragging = state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging;
  if (dragging) DrawDropArrows(true);
  dragImage_.Show(true);
}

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
    const TgxTreeListColumnSort sorted = GetColumnSorted(Index);
    cell.Sorted = sorted == csUp ? 2 : sorted == csDown ? 1 : 0;
  }
  cell.Flat = LookAndFeel() == lfFlat;
  cell.Pressed = Pressed;
  TBitmap work;
  DrawHeaderCellBuffered(DC, R, cell, work);
}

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
  dragBandAbsolute_ = GetAbsoluteBandIndex(Band);
  dropMark_ = {};
  dropMarkShown_ = false;
  deleteCursor_ = false;
  BeginHeaderDragImage(true, dragBandAbsolute_);
  DoStartDragBand(Band);
  InvalidateTreeRect(Layout().BandPanel);
}

TRect TCustomgxTreeList::DropMarkAt(const TgxTreeListLayout& L, TPoint P, bool& Inside) {
  TRect mark;
  if (state_ == TgxTreeListState::HeaderDragging) {
    TgxHeaderPosInfo pos = HeaderDropPos(L, P, dragColumn_);
    Inside = pos.Kind != -1;
    if (pos.Kind == -3) {
      // The place where the column would go: a 3-pixel strip on the edge between its neighbours.
      int x = -1, top = L.HeaderTop, bottom = L.HeaderBottom;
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
        if (b.Band == index) x = dragBand_ >= 0 && index > dragBand_ ? b.Rect.Right : b.Rect.Left;
      }
      if (x < 0 && dragBand_ < 0 && !L.Bands.empty() && index > L.Bands.back().Band) x = L.Bands.back().Rect.Right;
      if (x >= 0) mark = {x - 1, L.BandTop, x + 2, L.BandBottom};
    }
  }
  return mark;
}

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
  if (state_ != TgxTreeListState::HeaderDragging && state_ != TgxTreeListState::BandDragging) return;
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
  const TRect panel = header ? L.HeaderPanel : L.BandPanel;
  int direction = 0;
  if (X < panel.Left + 12)
    direction = -1;
  else if (X >= L.Client.Right - 12)
    direction = 1;
  if (direction != 0) {
    dragScrollDir_ = direction;
    if (SetTimer(Handle(), kDragScrollTimer, 100, nullptr)) dragTimers_ |= 1;
  }
}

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
  if (pos.Kind == -1 || pos.Kind == -2 || pos.Kind == column) {
    // Dropped outside: hidden only where customizing allows it and another column stays.
    if ((IsCustomizing() || IsExtCustomizing()) && pos.Kind == -1 && !IsColumnCustomizeDisabled(column) &&
        GetVisibleColumnCount() > 1)
      HideColumn(column);
    return;
  }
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
  if (band < 0) {
    // From the customizing window: shown at the place it was dropped on.
    if (IsCustomizing() && index != -1 && index != -2) {
      ShowBand(index, absolute);
      LayoutChanged();
    }
    return;
  }
  if (index == -1 || index == -2 || index == band) {
    if ((IsCustomizing() || IsExtCustomizing()) && index == -1 && CanHideBand(band)) HideBand(band);
    return;
  }
  MoveBand(band, index);
  LayoutChanged();
}

TgxHeaderPosInfo TCustomgxTreeList::HeaderDropPos(const TgxTreeListLayout& L, TPoint P, int Column) {
  if (IsOverCustomizing(P)) return {};
  return GetHeaderDropPos(*this, L, P, Column);
}

int TCustomgxTreeList::BandDropIndex(const TgxTreeListLayout& L, TPoint P, int Band) {
  if (IsOverCustomizing(P)) return -1;
  return GetBandDropIndex(*this, L, P, Band);
}

// ---- The customizing window ----

void TCustomgxTreeList::ColumnsCustomizing() {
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
  TgxTreeListCustomizeForm* form = std::exchange(customizeForm_, nullptr);
  if (!form) return;
  // A drag that came from the window ends with it.
  if ((state_ == TgxTreeListState::HeaderDragging && dragColumn_ >= 0 && !IsColumnShown(dragColumn_)) ||
      (state_ == TgxTreeListState::BandDragging && dragBand_ < 0))
    CancelMode();
  form->Detach();
  form->Hide();
  form->Release();
  if (OnEndColumnsCustomizing) OnEndColumnsCustomizing(EventSender());
}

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
  if (!HandleAllocated() || state_ != TgxTreeListState::Idle) return;
  if (Band) {
    if (Index < 0 || Index >= GetBandCount() || IsBandShown(Index)) return;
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
  SetMouseCapture(true);
  POINT cp;
  GetCursorPos(&cp);
  ::ScreenToClient(Handle(), &cp);
  MoveDrag(cp.x, cp.y);
}

int TCustomgxTreeList::CustomizingItemHeight() {
  return std::max(TextHeight(headerFont_), ShowBands() ? TextHeight(bandFont_) : 0) + 5 +
         (LookAndFeel() == lfStandard ? 1 : 0);
}

void TCustomgxTreeList::DrawCustomizingItem(HDC DC, const TRect& R, const TgxCustomizingItem& Item, bool Pressed) {
  DrawHeaderPiece(DC, R, Item.Band, Item.Index, Pressed);
}

void TCustomgxTreeList::MouseMove(TShiftState Shift, int X, int Y) {
  if (IsSizing(state_) && state_ != TgxTreeListState::RowSizing) {
    MoveSizing(X, Y);
  } else if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    MoveDrag(X, Y);
  } else if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    const bool band = state_ == TgxTreeListState::BandPressed;
    if ((std::abs(X - downPoint_.X) > 5 || std::abs(Y - downPoint_.Y) > 5) &&
        (band ? CanBandDrag(pressedBand_) : CanHeaderDrag(pressedColumn_))) {
      if (band)
        StartDragBand(pressedBand_);
      else
        StartDragHeader(pressedColumn_);
      MoveDrag(X, Y);
    } else {
      // Shown pressed only while the mouse is over it.
      TgxTreeListHitInfo h = HitTest({X, Y});
      bool over = band ? (h.Kind == htBand && h.Band == pressedBand_) : (h.Kind == htColumn && h.Column == pressedColumn_);
      if (over != pressedShown_) {
        pressedShown_ = over;
        TgxTreeListLayout L = Layout();
        InvalidateTreeRect(band ? L.BandPanel : L.HeaderPanel);
      }
    }
  } else if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    const bool band = state_ == TgxTreeListState::BandButtonPressed;
    const bool over = HitTest({X, Y}).Kind == (band ? htBandButton : htHeaderButton);
    if (over != pressedShown_) {
      pressedShown_ = over;
      TgxTreeListLayout L = Layout();
      InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
    }
  }
  if (state_ == TgxTreeListState::RowSizing && sizingNode_) {
    TRect row = GetNodeRowRect(sizingNode_);
    TRect rows;
    GetRowsRect(rows);
    int top = row.Left != -1 ? row.Top : rows.Top;
    int pos = std::clamp(Y, top + minRowHeight_, std::max(top + minRowHeight_, rows.Bottom));
    if (pos != sizingPos_) {
      DrawSizingLine();
      sizingPos_ = pos;
      DrawSizingLine();
    }
  }
  TCustomgxContainer::MouseMove(Shift, X, Y);
}

void TCustomgxTreeList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (IsSizing(state_)) {
    EndSizing(true);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    if (state_ == TgxTreeListState::HeaderDragging)
      EndDragHeader(true);
    else
      EndDragBand(true);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::BandButtonPressed || state_ == TgxTreeListState::HeaderButtonPressed) {
    const bool band = state_ == TgxTreeListState::BandButtonPressed;
    const bool click = pressedShown_;
    state_ = TgxTreeListState::Idle;
    pressedShown_ = false;
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(band ? L.BandButton : L.HeaderButton);
    if (click) {
      if (band)
        DoBandButtonClick();
      else
        DoHeaderButtonClick();
    }
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::BandPressed || state_ == TgxTreeListState::HeaderPressed) {
    const bool band = state_ == TgxTreeListState::BandPressed;
    const int pressed = band ? pressedBand_ : pressedColumn_;
    state_ = TgxTreeListState::Idle;
    pressedBand_ = pressedColumn_ = -1;
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(band ? L.BandPanel : L.HeaderPanel);
    TgxTreeListHitInfo h = HitTest({X, Y});
    if (band && h.Kind == htBand && h.Band == pressed) DoBandClick(pressed);
    if (!band && h.Kind == htColumn && h.Column == pressed) DoColumnClick(pressed, (Shift & ssShift) != 0);
    TCustomgxContainer::MouseUp(Button, Shift, X, Y);
    return;
  }
  BeginSelectionUpdate();
  if (deselectOnUp_ && FocusedNode()) {
    ClearSelection();
    FocusedNode()->SetSelected(true);
    SetSelectionAnchor(FocusedNode());
  }
  deselectOnUp_ = false;
  if (state_ == TgxTreeListState::NodePressed || newItemRowClick_) {
    if (state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
    newItemRowClick_ = false;
    if (IsImmediateEditor() && !IsRowSelect() && Button == TMouseButton::mbLeft && downColumn_ >= 0 &&
        HitTest({X, Y}).Column == downColumn_ && !(Shift & (ssShift | ssCtrl)))
      ShowEditorSelect();
  }
  EndSelectionUpdate();
  TCustomgxContainer::MouseUp(Button, Shift, X, Y);
}

// ---- In-place editing ----

HWND TCustomgxTreeList::ClickEditTimerWindow() { return clickEditTimerWnd; }

void TCustomgxTreeList::StartClickEditTimer() {
  if (clickEditTimerWnd || !HandleAllocated()) return;
  if (SetTimer(Handle(), kClickEditTimer, GetDoubleClickTime(), nullptr)) clickEditTimerWnd = Handle();
}

void TCustomgxTreeList::StopClickEditTimer() {
  if (!clickEditTimerWnd) return;
  if (IsWindow(clickEditTimerWnd)) KillTimer(clickEditTimerWnd, kClickEditTimer);
  clickEditTimerWnd = nullptr;
}

TgxInplaceEdit* TCustomgxTreeList::CreateEditor(int /*Column*/) { return new TgxInplaceTextEdit(this); }

bool TCustomgxTreeList::IsEditorOf(TgxInplaceEdit* Editor, int /*Column*/) { return Editor != nullptr; }

std::string TCustomgxTreeList::GetEditText() {
  // The new-item row has no text of its own.
  if (editNewItem_ || (state_ != TgxTreeListState::Editing && IsNewItemRowFocused()))
    return NewItemRowText(editNewItem_ ? editColumn_ : FocusedColumn());
  TgxTreeListNode* node = editNode_ ? editNode_ : FocusedNode();
  int column = editNode_ ? editColumn_ : FocusedColumn();
  return node && column >= 0 ? GetNodeString(node, column) : std::string();
}

void TCustomgxTreeList::ShowEditor() {
  // The new-item row is edited without a focused node, so that an empty tree can get its first one.
  const bool newItem = IsNewItemRowFocused() && IsNewItemRowShown();
  if (!IsEditing() || IsRowSelect() || (!FocusedNode() && !newItem) || !HandleAllocated()) return;
  const int column = FocusedColumn();
  bool allow = true;
  if (newItem)
    allow = column >= 0 && CanEditNewItemRow(column);
  else
    DoEditing(FocusedNode(), allow);
  if (!allow) return;
  if (state_ != TgxTreeListState::Idle || column < 0 || GetColumnCount() == 0) return;
  MakeColumnVisible(column);
  TgxTreeListLayout L = Layout();
  int row = -1;
  for (size_t i = 0; i < L.RowEntries.size(); ++i)
    if (L.RowEntries[i].Node == FocusedNode()) row = static_cast<int>(i);
  TRect r = TreeListEditorRect(*this, L, row, L.HeaderOf(column));
  if (r.Left == -1 || r.IsEmpty()) return;
  if (editor_ && !IsEditorOf(editor_, column)) {
    delete editor_;
    editor_ = nullptr;
  }
  if (!editor_) {
    editor_ = CreateEditor(column);
    editor_->SetContainer(this);
  }
  state_ = TgxTreeListState::Editing;
  editNewItem_ = newItem;
  editNode_ = newItem ? nullptr : FocusedNode();
  editColumn_ = column;
  editor_->SetEditingText(GetEditText());
  if (auto* text = dynamic_cast<TgxInplaceTextEdit*>(editor_)) {
    text->SavedText = GetEditText();
    text->SetModified(false);
  }
  editor_->ShowAt(r);
  editor_->CaretToEnd();
}

void TCustomgxTreeList::ShowEditorSelect() {
  ShowEditor();
  if (Editing()) editor_->SelectAll();
}

void TCustomgxTreeList::ShowEditorMouse(int X, int Y) {
  ShowEditor();
  if (!Editing() || !editor_->HandleAllocated()) return;
  POINT p{X, Y};
  MapWindowPoints(Handle(), editor_->Handle(), &p, 1);
  RECT r;
  ::GetClientRect(editor_->Handle(), &r);
  if (!PtInRect(&r, p)) return;
  SendMessageA(editor_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  SendMessageA(editor_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

void TCustomgxTreeList::ShowEditorChar(char Ch) {
  ShowEditor();
  if (Editing() && editor_->HandleAllocated()) PostMessageA(editor_->Handle(), WM_CHAR, static_cast<unsigned char>(Ch), 0);
}

void TCustomgxTreeList::EndEditing(bool KeepEditor) {
  if (state_ != TgxTreeListState::Editing || !editor_) return;
  const bool hadFocus = editor_->HandleAllocated() && GetFocus() == editor_->Handle();
  std::string text;
  editor_->GetEditingText(text);
  TgxTreeListNode* node = editNode_;
  const int column = editColumn_;
  const bool newItem = editNewItem_;
  state_ = TgxTreeListState::Idle;
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  if (newItem && column >= 0 && !editor_->Destroying()) {
    editor_->ValidateEdit();
    if (newItemTexts_.size() <= static_cast<size_t>(column)) newItemTexts_.resize(static_cast<size_t>(column) + 1);
    newItemTexts_[static_cast<size_t>(column)] = text;
    if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
  } else if (node && column >= 0 && !editor_->Destroying()) {
    editor_->ValidateEdit();
    SetNodeValue(node, column, Variant(text));
    DoEdited(node);
  }
  editor_->Hide();
  if (HandleAllocated() && Visible() && (KeepEditor || hadFocus)) ::SetFocus(Handle());
}

void TCustomgxTreeList::CancelEditing() {
  if (state_ != TgxTreeListState::Editing || !editor_) return;
  const bool hadFocus = editor_->HandleAllocated() && GetFocus() == editor_->Handle();
  state_ = TgxTreeListState::Idle;
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  editor_->Hide();
  if (HandleAllocated() && hadFocus) ::SetFocus(Handle());
}

void TCustomgxTreeList::EditFocusChanged() {
  InvalidateSelection();
  if (HandleAllocated() && state_ == TgxTreeListState::Editing) PostMessageA(Handle(), CM_TREELISTEDITFOCUS, 0, 0);
}

void TCustomgxTreeList::ForgetEditingCell() {
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  if (state_ == TgxTreeListState::Editing && editor_) {
    editor_->ValidateEdit();
    state_ = TgxTreeListState::Idle;
    editor_->Hide();
  }
}

void TCustomgxTreeList::UpdateEditor() {
  // The focus moved to another cell: the open edit is posted.
  if (state_ != TgxTreeListState::Editing) return;
  const bool moved = editNewItem_ ? !IsNewItemRowFocused() : FocusedNode() != editNode_;
  if (moved || FocusedColumn() != editColumn_) EndEditing(true);
}

std::string TCustomgxTreeList::NewItemRowText(int Column) const {
  return Column >= 0 && static_cast<size_t>(Column) < newItemTexts_.size() ? newItemTexts_[static_cast<size_t>(Column)]
                                                                            : std::string();
}

TgxTreeListNode* TCustomgxTreeList::PostNewItemRow(bool Show) {
  if (state_ == TgxTreeListState::Editing && editNewItem_) EndEditing(true);
  std::vector<std::string> texts;
  texts.swap(newItemTexts_);
  if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
  if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) return nullptr;
  TgxTreeListNode* node = nullptr;
  {
    TUpdateBracket<TCustomgxTreeList> update(*this);
    node = Add();
    for (size_t c = 0; c < texts.size(); ++c)
      if (!texts[c].empty()) SetNodeString(node, static_cast<int>(c), texts[c]);
  }
  if (Show) node->MakeVisible();
  DoEdited(node);
  return node;
}

void TCustomgxTreeList::CancelNewItemRow() {
  if (state_ == TgxTreeListState::Editing && editNewItem_) CancelEditing();
  if (newItemTexts_.empty()) return;
  newItemTexts_.clear();
  if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
}

void TCustomgxTreeList::SetNewItemRowFocused(bool Value) {
  if (!IsNewItemRowShown() || Value == IsNewItemRowFocused()) return;
  if (state_ == TgxTreeListState::Editing) EndEditing(true);
  // The row's texts become a node when the focus leaves it.
  if (!Value) PostNewItemRow(false);
  SetNewItemRowFocusedField(Value);
  if (FocusedNode()) NodeChanged(FocusedNode(), false);
  if (HandleAllocated()) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(L.NewItemRow);
  }
}

void TCustomgxTreeList::LeaveNewItemRow(TShiftState Shift, int Position) {
  TgxTreeListNode* top = TopNode() ? TopNode() : Items(0);
  if (!top) return;
  SetNewItemRowFocused(false);
  const bool plain = !(Shift & (ssCtrl | ssShift));
  if (plain && IsMultiSelect()) {
    ClearSelection();
    SetSelectionAnchor(nullptr);
  }
  const int column = Position >= 0 ? GetColumnAtPosition(Position) : FocusedColumn();
  SetFocusedNode(top, column, true);
  if (plain && IsMultiSelect() && FocusedNode()) {
    FocusedNode()->SetSelected(true);
    SetSelectionAnchor(FocusedNode());
  }
}

void TCustomgxTreeList::MakeColumnVisible(int Column) {
  if (!HandleAllocated() || Column < 0 || GetVisibleBandCount() == 0) return;
  TgxTreeListLayout L = Layout();
  const int band = GetColumnBandIndex(Column);
  if (band < 0 || band == GetLeftFixedBandIndex() || band == GetRightFixedBandIndex()) return;
  // The column's extent among the scrolling bands.
  const int area = ViewWidth();
  int x = GetBandLeft(band, area);
  const int row = GetColumnRowIndex(Column), pos = GetColumnColIndex(Column);
  std::vector<int> w = GetRowColumnWidths(band, row, GetBandDisplayWidth(band, area));
  for (int i = 0; i < pos && i < static_cast<int>(w.size()); ++i) x += w[static_cast<size_t>(i)];
  const int width = pos >= 0 && pos < static_cast<int>(w.size()) ? w[static_cast<size_t>(pos)] : 0;
  int view = L.Rows.Width() - L.FixedLeft.Width() - L.FixedRight.Width();
  if (x < leftCoord_)
    SetLeftCoord(x);
  else if (x + width > leftCoord_ + view)
    SetLeftCoord(std::min(x, x + width - view));
}

void TCustomgxTreeList::InvalidateCell(TgxTreeListNode* Node, int /*Column*/) { NodeChanged(Node, false); }

void TCustomgxTreeList::RepaintHeaderPanel() {
  if (HandleAllocated()) InvalidateTreeRect(Layout().HeaderPanel);
}

int TCustomgxTreeList::TabColumnPosition(int From, int Delta) {
  const int n = GetVisibleColumnPositions();
  for (int p = From + Delta; p >= 0 && p < n; p += Delta)
    if (GetColumnTabStop(GetColumnAtPosition(p))) return p;
  return -1;
}

void TCustomgxTreeList::FocusColumnAt(int Position) {
  int column = GetColumnAtPosition(Position);
  if (column >= 0 && FocusedNode()) SetFocusedNode(FocusedNode(), column, true);
}

void TCustomgxTreeList::MoveFocusColumn(int Delta, bool Through) {
  const int n = GetVisibleColumnPositions();
  if (n == 0 || !FocusedNode()) return;
  const int at = GetPositionOfColumn(FocusedColumn());
  int next = Through ? TabColumnPosition(at, Delta) : at + Delta;
  if (next >= 0 && next < n) {
    FocusColumnAt(next);
    return;
  }
  // Past the end of the row: on to the neighbouring row when allowed.
  if (!Through) return;
  const int row = FocusedAbsoluteIndex() + Delta;
  if (row < 0 || row >= DisplayRowCount()) return;
  int first = TabColumnPosition(Delta > 0 ? -1 : n, Delta);
  if (first < 0) return;
  if (IsMultiSelect()) ClearSelection();
  SetFocusedNode(NodeAtDisplayPos(row), GetColumnAtPosition(first), true);
}

void TCustomgxTreeList::CopyToClipboard() {
  const std::string text = GetCopyText();
  if (!OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
  EmptyClipboard();
  if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (void* p = GlobalLock(mem)) {
      memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(mem);
      if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

TColor TCustomgxTreeList::GetEditColor() {
  TColor c = Color();
  if (OnGetEditColor) OnGetEditColor(this, c);
  return c;
}

// ---- Node drags ----

void TCustomgxTreeList::DoStartDrag(TDragObject*& DragObject) {
  if (Editing()) EndEditing(false);
  StopClickEditTimer();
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
    BitBlt(dc.Get(), 0, 0, std::min(w, std::max(0, row.Right - left)), h, windowDC, left, row.Top, SRCCOPY);
  }
  const TPoint hot{std::clamp(downPoint_.X - left, 0, w - 1), std::clamp(downPoint_.Y - row.Top, 0, h - 1)};
  dragImage_.Begin(bitmap.Get(), w, h, hot, Handle());
}

void TCustomgxTreeList::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  TCustomgxContainer::DragOver(Source, X, Y, State, Accept);
  KillDragTimers();
  if (State == TDragState::dsDragLeave) {
    // The picture shows only over the tree it was taken from.
    dragImage_.Show(false);
    SetDropTarget(nullptr);
    return;
  }
  if (state_ == TgxTreeListState::NodeDragging && dragImage_.Active()) {
    if (!dragImage_.Shown() && feedbackHidden_ == 0) dragImage_.Show(true);
    dragImage_.MoveTo(ClientToScreen({X, Y}));
  }
  TgxTreeListHitInfo hit = HitTest({X, Y});
  SetDropTarget(Accept ? hit.Node : nullptr);
  if (!Accept && state_ != TgxTreeListState::NodeDragging) return;
  if (IsDragExpand() && hit.Node) {
    // Waits anew while the pointer moves; the node expands once it stays on it.
    expandNode_ = hit.Node;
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

void TCustomgxTreeList::SetDropTarget(TgxTreeListNode* Node) {
  if (Node == dropTarget_) return;
  TgxTreeListNode* old = dropTarget_;
  dropTarget_ = Node;
  if (old) NodeChanged(old, false);
  if (Node) NodeChanged(Node, false);
}

bool TCustomgxTreeList::CheckNodeDelete(TgxTreeListNode* Node) {
  if (Node == dropTarget_) dropTarget_ = nullptr;
  if (Node == expandNode_) expandNode_ = nullptr;
  if (Node == dragNode_) dragNode_ = nullptr;
  return TgxTreeListCore::CheckNodeDelete(Node);
}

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
  const int scrollable = GetScrollableWidth() - (ViewWidth());
  const bool can = dragScrollDir_ < 0 ? leftCoord_ > 0 : dragScrollDir_ > 0 && leftCoord_ < scrollable;
  if (!dragging || !can) {
    KillTimer(Handle(), kDragScrollTimer);
    dragTimers_ &= ~1u;
    return;
  }
  HideDragFeedback();
  SetLeftCoord(leftCoord_ + 32 * dragScrollDir_);
  UpdateWindow(Handle());
  if (state_ == TgxTreeListState::HeaderDragging || state_ == TgxTreeListState::BandDragging) {
    // The place under the pointer moved with the columns.
    POINT cp;
    GetCursorPos(&cp);
    ::ScreenToClient(Handle(), &cp);
    bool inside = false;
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

void TCustomgxTreeList::DragExpandTick() {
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
    node->SetExpanded(!node->Expanded());
    if (SetTimer(Handle(), kDragExpandTimer, std::max(1u, WaitForExpandNodeTime * 2), nullptr)) dragTimers_ |= 4;
  } else if (!node->Expanded()) {
    node->SetExpanded(true);
  }
}

// ---- Panning ----

void TCustomgxTreeList::Pan() {
  if (panning_ || !HandleAllocated()) return;
  const HWND wnd = Handle();
  const std::shared_ptr<bool> alive = alive_;
  const LONG style = GetWindowLongA(wnd, GWL_STYLE);
  const bool canHorz = (style & WS_HSCROLL) != 0, canVert = (style & WS_VSCROLL) != 0;
  POINT start{};
  GetCursorPos(&start);
  const char* name = canHorz && canVert ? "GXGRID_FULLSCROLLBITMAP"
                     : canHorz          ? "GXGRID_HORSCROLLBITMAP"
                                        : "GXGRID_VERSCROLLBITMAP";
  TBitmap picture;
  picture.LoadFromResourceName(GetModuleHandleA(nullptr), name);
  const int W = picture.Width(), H = picture.Height();
  HWND circle = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, start.x - W / 2, start.y - H / 2, W, H, wnd,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  if (circle) {
    SetWindowRgn(circle, CreateEllipticRgn(0, 0, W + 1, H + 1), FALSE);
    SetWindowPos(circle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    TWindowDC dc(circle);
    BitBlt(dc, 0, 0, W, H, picture.Canvas().Handle(), 0, 0, SRCCOPY);
    TGdiObject<HRGN> frame(CreateEllipticRgn(0, 0, W + 1, H + 1));
    FrameRgn(dc, frame.Get(), GetSysColorBrush(COLOR_WINDOWFRAME), 1, 1);
  }
  auto cursorFor = [&](int direction) {
    if (direction == 0) return crGxTlPanFull - (canHorz && canVert ? 0 : canHorz ? 1 : 2);
    static const TCursor byDirection[] = {0, crGxTlPanFull - 6, crGxTlPanFull - 3, crGxTlPanFull - 4,
                                          crGxTlPanFull - 5};
    return byDirection[direction];
  };
  int direction = 0, speed = 0;
  bool leftDeadZone = false;
  unsigned ticks = 0;
  ::SetCursor(Screen->Cursors(cursorFor(0)));
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  SetCapture(wnd);
  panning_ = true;
  POINT last = start;
  const TSize screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  MSG msg;
  while (*alive && GetCapture() == wnd) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (!*alive) break;
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.wParam == VK_ESCAPE) break;
      continue;  // other keys do nothing while panning
    }
    if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
      ++ticks;
      if (direction != 0 && ticks % static_cast<unsigned>(12 - speed + 1) == 0) {
        UINT m = direction == 1 || direction == 3 ? WM_HSCROLL : WM_VSCROLL;
        WPARAM code = direction <= 2 ? SB_LINEUP : SB_LINEDOWN;
        SendMessageA(wnd, m, code, 0);
      }
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT p{};
      GetCursorPos(&p);
      if (p.x != last.x || p.y != last.y) {
        last = p;
        PanDirection({start.x, start.y}, {p.x, p.y}, W, H, canHorz, canVert, screen, direction, speed, leftDeadZone);
        ::SetCursor(Screen->Cursors(cursorFor(direction)));
      }
      continue;
    }
    if (msg.message == WM_MBUTTONUP) {
      // A middle click without moving leaves panning on until the next button.
      if (leftDeadZone) break;
      continue;
    }
    if (msg.message == WM_PAINT && msg.hwnd == circle) {
      ValidateRect(circle, nullptr);
      continue;
    }
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSEWHEEL) break;  // ends panning, swallowed
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // Only handles from here on: the tree may be gone.
  if (GetCapture() == wnd && IsWindow(wnd)) ReleaseCapture();
  KillTimer(nullptr, timer);
  if (circle && IsWindow(circle)) DestroyWindow(circle);
  if (*alive) {
    panning_ = false;
    ::SetCursor(Screen->Cursors(crArrow));
  }
}
