// Tree list window: measuring the fonts, the laid-out areas, scrolling, the scroll bars and hit testing.
#include "grids/TreeList.h"

#include <algorithm>

#include "classlib/ScrollRequest.h"
#include "classlib/WinGuards.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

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
  // A column with a font of its own (a larger one) raises the rows as well.
  int minimum =
      std::max({16, s.ImageHeight, s.StateImageHeight, s.TextLineHeight + kRowTextSpacing, GetNodeLineCount(nullptr)});
  if (ShowGrid() && ShowPreviewGrid()) minimum += 1;
  if (OptionsEx() & aoInvertSelect) minimum += 2;
  // The row height follows the fonts unless it was set larger.
  minRowHeight_ = minimum;
  if (!DefaultRowHeightAssigned() || DefaultRowHeight() < minimum) SetDefaultRowHeightField(minimum);
  s.RowHeight = DefaultRowHeight();
  if (ShowNewItemRow() && std::max(1, GetHeaderPanelRowCount()) == 1)
    s.NewItemRowHeight = DefaultRowHeight() + (standard ? 6 : 5);
}

int TCustomgxTreeList::GetCellLineHeight(int Column) {
  return HasColumnFont(Column) ? TextHeight(GetColumnFont(Column)) + kRowTextSpacing : 0;
}

int TCustomgxTreeList::GetNodeLineCount(TgxTreeListNode* /*Node*/) {
  int height = 0;
  for (int b = 0; b < GetVisibleBandCount(); ++b)
    for (int r = 0; r < GetBandRowCount(b); ++r)
      for (int c = 0; c < GetColumnsInBandRow(b, r); ++c) {
        const int column = GetColumnAtPos(b, r, c);
        if (column >= 0) height = std::max(height, GetCellLineHeight(column));
      }
  return height;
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
  // The cells move: an open editor would stay where it is, over another cell. Its text is posted.
  if (state_ == TgxTreeListState::Editing) EndEditing(true);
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
    // Dotted tree lines are redrawn so that their dots stay on the same pixels: the strip from the
    // rows' left edge to the end of the deepest indent shown (within the tree column).
    const TgxTreeListLayout L = Layout();
    const bool columns = L.HasColumns();
    if (columns && L.TreeHeader < 0) return;
    const int treeLeft = columns ? L.TreeLeft : rows.Left - LeftCoord();
    int indent = 0;
    for (const TgxLayoutRow& row : L.RowEntries) indent = std::max(indent, GetTreeElements(row.Node).Text);
    int right = treeLeft + indent;
    if (columns) right = std::min(right, L.Headers[static_cast<size_t>(L.TreeHeader)].Visible.Right);
    if (right <= rows.Left) return;
    RECT strip{rows.Left, rows.Top, right, rows.Bottom};
    InvalidateRect(Handle(), &strip, FALSE);
  }
}

void TCustomgxTreeList::SetLeftCoord(int Value) {
  TRect rows;
  GetRowsRect(rows);
  int maxLeft = std::max(0, GetScrollableWidth() - rows.Width());
  Value = std::clamp(Value, 0, maxLeft);
  if (Value == leftCoord_) return;
  if (state_ == TgxTreeListState::Editing) EndEditing(true);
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

TgxTreeListHitInfo TCustomgxTreeList::HitTest(TPoint P) {
  TgxTreeListLayout L = Layout();
  return TreeListHitTest(*this, L, P, leftCoord_);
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
