#include "grids/TreeList.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/Application.h"
#include "grids/TreeListPaint.h"

namespace {
// Posted by a middle-button press: panning runs from its own message, not inside the mouse handler,
// so that nothing of the freed tree is used if it goes away during panning.
constexpr UINT CM_TREELISTPAN = WM_APP + 0x3A10;

int TextHeight(const TFont& font) {
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, font.Handle());
  SIZE size{};
  GetTextExtentPoint32A(dc, "Wg", 2, &size);
  SelectObject(dc, old);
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
  s.HeaderRowHeight = TextHeight(headerFont_) + 5 + (standard ? 1 : 0);
  s.BandPanelHeight = ShowBands() ? TextHeight(bandFont_) + 5 + (standard ? 1 : 0) : 0;
  s.HeaderPanelHeight = ShowHeader() && GetColumnCount() > 0 ? s.HeaderRowHeight : 0;
  s.TopPanelHeight = 0;
  s.NewItemRowHeight = 0;
  s.FooterHeight = ShowFooter() ? s.TextLineHeight + 7 + 3 + (standard ? 1 : 0) : 0;
  s.RowFooterLineHeight = s.TextLineHeight + 7 + 2 + (ShowGrid() && ShowPreviewGrid() ? 1 : 0);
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
}

int TCustomgxTreeList::RowsHeight() {
  TRect r;
  GetRowsRect(r);
  return std::max(0, r.Height());
}

void TCustomgxTreeList::LayoutChanged() {
  if (UpdateLock() > 0 || calculating_ || Loading()) return;
  calculating_ = true;
  try {
    CalcLayout();
    ClearNodeIndex();
    RebuildNodeIndex();
    KeepLastPageFull();
    UpdateScrollBars();
  } catch (...) {
    calculating_ = false;
    throw;
  }
  calculating_ = false;
  InvalidateTree();
}

void TCustomgxTreeList::GetRowsRect(TRect& R) {
  TgxTreeListLayout L;
  CalcTreeListLayout(*this, HandleAllocated() ? ClientRect() : TRect{0, 0, Width(), Height()}, L);
  R = L.Rows;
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
  ScrollWindowEx(Handle(), 0, DY, &r, &r, nullptr, nullptr, SW_INVALIDATE);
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
    if (std::abs(dx) < rows.Width()) {
      RECT r{rows.Left, 0, rows.Right, ClientHeight()};
      ScrollWindowEx(Handle(), dx, 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    } else {
      InvalidateTree();
    }
  }
  DoChangeLeftCoord();
}

void TCustomgxTreeList::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // Twice, so that a bar that appears is seen by the other.
  for (int i = 0; i < 2; ++i) {
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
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
    case CM_TREELISTPAN:
      // Nothing of the tree may be touched after Pan: it may have been freed inside the loop.
      Pan();
      return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_HSCROLL: WMHScroll(Message); return;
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
  int top = TopIndex();
  int page = std::max(1, VisibleRowCount());
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: SetTopIndex(top - 1); break;
    case SB_LINEDOWN: SetTopIndex(top + 1); break;
    case SB_PAGEUP: SetTopIndex(top - page); break;
    case SB_PAGEDOWN: SetTopIndex(top + page); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(DisplayRowCount()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(Handle(), SB_VERT, &si);
      SetTopIndex(si.nTrackPos);
      break;
    }
    default: break;
  }
}

void TCustomgxTreeList::WMHScroll(TMessage& m) {
  m.Result = 0;
  if (!CanScroll()) return;
  TRect rows;
  GetRowsRect(rows);
  int step = std::max(1, Sizes.TextLineHeight / 2);
  switch (LOWORD(m.WParam)) {
    case SB_LINELEFT: SetLeftCoord(leftCoord_ - step); break;
    case SB_LINERIGHT: SetLeftCoord(leftCoord_ + step); break;
    case SB_PAGELEFT: SetLeftCoord(leftCoord_ - rows.Width()); break;
    case SB_PAGERIGHT: SetLeftCoord(leftCoord_ + rows.Width()); break;
    case SB_LEFT: SetLeftCoord(0); break;
    case SB_RIGHT: SetLeftCoord(GetScrollableWidth()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(Handle(), SB_HORZ, &si);
      SetLeftCoord(si.nTrackPos);
      break;
    }
    default: break;
  }
}

namespace {
// A brush deleted at the end of the paint.
struct Brush {
  explicit Brush(TColor c) : h(CreateSolidBrush(ColorToRGB(c))) {}
  ~Brush() { DeleteObject(h); }
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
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
}  // namespace

bool TCustomgxTreeList::IsTreeFocused() {
  if (!HandleAllocated()) return false;
  HWND focus = GetFocus();
  return focus == Handle() || (focus && IsChild(Handle(), focus));
}

void TCustomgxTreeList::Paint() {
  HDC dc = Canvas().Handle();
  TgxTreeListLayout L;
  CalcTreeListLayout(*this, ClientRect(), L);
  Brush background(Color()), highlight(HighlightColor), hideSelection(HideSelectionColor),
      header(HeaderColor), lines(TreeLineColor);
  FillR(dc, L.Client.Left, L.Client.Top, L.Client.Right, L.Client.Bottom, background.h);
  // Panels this class has no content for are filled with their colours.
  if (!L.BandPanel.IsEmpty()) FillR(dc, L.BandPanel.Left, L.BandPanel.Top, L.BandPanel.Right, L.BandPanel.Bottom, header.h);
  if (!L.HeaderPanel.IsEmpty())
    FillR(dc, L.HeaderPanel.Left, L.HeaderPanel.Top, L.HeaderPanel.Right, L.HeaderPanel.Bottom, header.h);
  if (!L.Footer.IsEmpty()) FillR(dc, L.Footer.Left, L.Footer.Top, L.Footer.Right, L.Footer.Bottom, header.h);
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
  HRGN clip = CreateRectRgn(L.Rows.Left, L.Rows.Top, L.Rows.Right, L.Rows.Bottom);
  SelectClipRgn(dc, clip);
  // Dotted lines keep their dots on a fixed grid of pixels whatever the scroll position.
  HBRUSH lineBrush = lines.h;
  HBRUSH dots = nullptr;
  if (PaintStyle() == psStandard && ShowLines() && TreeLineStyle == tlDot) {
    const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP bits = CreateBitmap(8, 8, 1, 1, pattern);
    dots = CreatePatternBrush(bits);
    DeleteObject(bits);
    bool swap = ((L.Rows.Left ^ L.RowEntries.front().Top) & 1) != 0;
    SetTextColor(dc, ColorToRGB(swap ? Color() : TreeLineColor));
    SetBkColor(dc, ColorToRGB(swap ? TreeLineColor : Color()));
    SetBrushOrgEx(dc, 0, 0, nullptr);
    lineBrush = dots;
  }
  constexpr int step = 16;
  const int treeLeft = L.Rows.Left - LeftCoord();
  HFONT font = Font().Handle();
  for (const TgxLayoutRow& row : L.RowEntries) {
    // Only the rows in the update region are drawn.
    if (!RowInUpdate(dc, L.Rows.Left, row, L.Rows.Right)) continue;
    TgxTreeListNode* node = row.Node;
    const int top = row.Top, bottom = row.Top + row.Height, mid = (top + bottom) / 2;
    TreeElements e = GetTreeElements(node);
    const bool selected = row.Selected && (focused || !HideSelection());
    // Tree lines: one step per ancestor, then the row's own step.
    if (PaintStyle() == psStandard && ShowLines() && e.LineLevel >= 0) {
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
    // Expand button: a box with minus, and plus while collapsed.
    if (e.Button >= 0) {
      int cx = treeLeft + e.Button + 7;
      RECT box{cx - 4, mid - 4, cx + 5, mid + 5};
      FillRect(dc, &box, background.h);
      FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
      HBRUSH sign = GetSysColorBrush(COLOR_WINDOWTEXT);
      FillR(dc, cx - 2, mid, cx + 3, mid + 1, sign);
      if (!node->Expanded()) FillR(dc, cx, mid - 2, cx + 1, mid + 3, sign);
    }
    if (e.StateImage >= 0 && stateImages_) {
      TRect r{treeLeft + e.StateImage, top, treeLeft + e.StateImage + Sizes.StateImageWidth, bottom};
      DrawCenteredImage(Canvas(), r, stateImages_, GetStateIndex(node));
    }
    if (e.Image >= 0 && images_) {
      TRect r{treeLeft + e.Image, top, treeLeft + e.Image + Sizes.ImageWidth, bottom};
      DrawCenteredImage(Canvas(), r, images_, row.Selected ? GetSelectedIndex(node) : GetImageIndex(node));
    }
    // The row's text, as one piece from the text start to the right edge.
    TRect cell{treeLeft + e.Text, top, L.Rows.Right, bottom};
    TgxCellText p;
    p.Font = font;
    p.Color = selected ? (focused ? HighlightColor : HideSelectionColor) : Color();
    p.TextColor = selected ? (focused ? HighlightTextColor : HideSelectionTextColor) : Font().Color();
    p.Brush = selected ? (focused ? highlight.h : hideSelection.h) : background.h;
    p.EndEllipsis = IsDrawEndEllipsis();
    std::string text = GetCellText(node, GetTreeColumn());
    SIZE size{};
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    TRect mark{cell.Left, top, std::min(cell.Right, cell.Left + static_cast<int>(size.cx) + 6), bottom};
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
  if (dots) DeleteObject(dots);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
}

// ---- Keyboard and mouse ----

void TCustomgxTreeList::WMGetDlgCode(TMessage& m) {
  m.Result = DLGC_WANTARROWS;
  if ((Options() & aoTabs) && IsEditing() && !(GetKeyState(VK_CONTROL) & 0x8000)) m.Result |= DLGC_WANTTAB;
  if (IsEditing()) m.Result |= DLGC_WANTCHARS;
}

TgxTreeListHitInfo TCustomgxTreeList::HitTest(TPoint P) {
  TgxTreeListLayout L;
  CalcTreeListLayout(*this, ClientRect(), L);
  return TreeListHitTest(*this, L, P, LeftCoord());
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
  TgxTreeListLayout L;
  CalcTreeListLayout(*this, ClientRect(), L);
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
    if (state_ == TgxTreeListState::RowSizing) {
      // While sizing, Escape cancels and every other key waits.
      if (Key == VK_ESCAPE) CancelMode();
      Key = 0;
    }
    TgxTreeListNode* focused = FocusedNode();
    const bool range = IsMultiSelect() && (Shift & ssShift);
    const bool ctrl = (Shift & ssCtrl) && !((Shift & ssShift) &&
                                            (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END ||
                                             Key == VK_HOME || Key == VK_UP || Key == VK_DOWN));
    if (Key == 0 || Count() == 0 || !focused) {
      // nothing to move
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
        default: break;
      }
    } else {
      if (!(Shift & ssShift)) extending_ = false;
      switch (Key) {
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT: {
          if (IsMultiSelect()) {
            if (range && !SelectionAnchor()) SetSelectionAnchor(focused);
            ClearSelection();
            if (!range) SetSelectionAnchor(nullptr);
          }
          if (Key == VK_HOME || Key == VK_END) {
            FocusRow(Key == VK_HOME ? 0 : DisplayRowCount() - 1, Shift, range);
          } else {
            PageMove(Key == VK_NEXT);
            if (range) SelectRange(SelectionAnchor(), FocusedNode());
          }
          break;
        }
        case VK_UP: MoveFocusRow(-1, Shift); break;
        case VK_DOWN: MoveFocusRow(1, Shift); break;
        case VK_LEFT:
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
          break;
        case VK_RIGHT:
          if (!focused->HasChildren()) {
            MoveFocusRow(1, 0);
          } else if (!focused->Expanded()) {
            focused->SetExpanded(true);
          } else if (focused->Count() > 0) {
            if (IsMultiSelect()) ClearSelection();
            SetFocusedNode(focused->Items(0), FocusedColumn(), true);
            if (IsMultiSelect()) focused->Items(0)->SetSelected(true);
          }
          break;
        case VK_TAB:
          if (!(Shift & ssAlt)) {
            if (IsMultiSelect()) ClearSelection();
            MoveFocusRow((Shift & ssShift) ? -1 : 1, 0);
          }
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

void TCustomgxTreeList::KeyPress(char& Key) {
  TCustomgxContainer::KeyPress(Key);
  if (state_ == TgxTreeListState::Editing || !FocusedNode()) return;
  TgxTreeListNode* focused = FocusedNode();
  switch (Key) {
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
  if (CanFocus() && !Focused()) SetFocus();
  TgxTreeListHitInfo hit = HitTest({X, Y});
  const bool left = Button == TMouseButton::mbLeft;
  const bool dbl = (Shift & ssDouble) != 0;
  if (Button == TMouseButton::mbRight && state_ != TgxTreeListState::Idle) state_ = TgxTreeListState::Idle;
  if (state_ == TgxTreeListState::Idle && left && hit.Kind == htRowEdge && hit.Node) {
    // The bottom edge of a row: drag it to size the rows.
    state_ = TgxTreeListState::RowSizing;
    sizingNode_ = hit.Node;
    sizingPos_ = Y;
    DrawSizingLine();
    TCustomgxContainer::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (state_ == TgxTreeListState::Idle && (left || Button == TMouseButton::mbRight) && hit.Node) {
    switch (hit.Kind) {
      case htButton:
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
        SetNewItemRowFocusedField(false);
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
  HDC dc = GetDC(Handle());
  PatBlt(dc, 0, sizingPos_, ClientWidth(), 1, DSTINVERT);
  ReleaseDC(Handle(), dc);
}

void TCustomgxTreeList::CancelMode() {
  if (state_ == TgxTreeListState::RowSizing) DrawSizingLine();
  sizingPos_ = -1;
  sizingNode_ = nullptr;
  state_ = TgxTreeListState::Idle;
  if (HandleAllocated() && GetCapture() == Handle() && !panning_) ReleaseCapture();
}

void TCustomgxTreeList::MouseMove(TShiftState Shift, int X, int Y) {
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
  if (state_ == TgxTreeListState::RowSizing) {
    DrawSizingLine();
    TgxTreeListNode* node = sizingNode_;
    int pos = sizingPos_;
    sizingPos_ = -1;
    sizingNode_ = nullptr;
    state_ = TgxTreeListState::Idle;
    TRect row = node ? GetNodeRowRect(node) : TRect{-1, -1, -1, -1};
    if (node && row.Left != -1 && pos > row.Top) SetRowHeight(std::max(minRowHeight_, pos - row.Top));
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
  if (state_ == TgxTreeListState::NodePressed) state_ = TgxTreeListState::Idle;
  EndSelectionUpdate();
  TCustomgxContainer::MouseUp(Button, Shift, X, Y);
}

TColor TCustomgxTreeList::GetEditColor() {
  TColor c = Color();
  if (OnGetEditColor) OnGetEditColor(this, c);
  return c;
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
    HDC dc = GetDC(circle);
    BitBlt(dc, 0, 0, W, H, picture.Canvas().Handle(), 0, 0, SRCCOPY);
    HRGN frame = CreateEllipticRgn(0, 0, W + 1, H + 1);
    FrameRgn(dc, frame, GetSysColorBrush(COLOR_WINDOWFRAME), 1, 1);
    DeleteObject(frame);
    ReleaseDC(circle, dc);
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
