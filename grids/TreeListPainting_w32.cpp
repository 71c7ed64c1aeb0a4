// Tree list window: painting the bands, headers, rows, previews, footers and the new-item row. The
// drawing primitives it uses are in TreeListPaint_w32.cpp.
#include "grids/TreeList.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "classlib/WinGuards.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

namespace {
// The lines of a footer between Top and Bottom that belong to header H: a footer has a text line per
// header row; a header takes the lines of the rows it covers (the last row of a band with fewer
// rows reaches the panel's bottom), and the last line takes what is left.
void FooterLines(const TgxTreeListSizes& Sizes, int HeaderRows, const TgxLayoutHeader& H, int Top, int Bottom,
                 int& CellTop, int& CellBottom) {
  // A footer text line is the text height plus 7 pixels.
  const int line = Sizes.TextLineHeight + 7;
  const int rowHeight = std::max(1, Sizes.HeaderRowHeight);
  // The header's height in header rows, rounded: with HeaderRowHeight 20, a 41-pixel header gives
  // (41 + 10) / 20 = 2 rows.
  const int span = std::max(1, (H.Rect.Height() + rowHeight / 2) / rowHeight);
  CellTop = std::min(Bottom, Top + H.Row * line);
  // A header that reaches the last row takes everything down to Bottom, and the others end after
  // their span. With a line of 20 and Top 100, in a panel of 2 rows, a header in row 0 spanning 1
  // row gets 100 to 120, and one in row 1 gets 120 to Bottom.
  CellBottom = H.Row + span >= std::max(1, HeaderRows) ? Bottom : std::min(Bottom, Top + (H.Row + span) * line);
}

// A brush of a colour, deleted at the end of the paint.
struct Brush {
  // owned is declared before h, so it is made first and h can read its handle; the brush is
  // deleted when the Brush goes out of scope.
  explicit Brush(TColor c) : owned(CreateSolidBrush(ColorToRGB(c))), h(owned.Get()) {}
  TGdiObject<HBRUSH> owned;
  HBRUSH h;
};

bool RowInUpdate(HDC dc, int left, const TgxLayoutRow& row, int right = -1) {
  // Without a right edge the test strip runs 10000 pixels from left. RectVisible tells whether any
  // part of the row lies in the context's clipping region.
  RECT r{left, row.Top, right < 0 ? left + 10000 : right, row.Top + row.Height};
  return RectVisible(dc, &r) != FALSE;
}

void FillR(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  // Empty or inverted rectangles are skipped, so callers can pass edges that were clamped.
  if (r <= l || b <= t) return;
  RECT rr{l, t, r, b};
  FillRect(dc, &rr, brush);
}

// The height of a row's cells: the row less its preview and row footers.
int RowCellsHeight(const TgxTreeListCore& tree, const TgxLayoutRow& row, int headerRows) {
  // With a preview or row footers, the cells take one cell line height per header row and the rest
  // of the row belongs to those parts; otherwise the cells fill the whole row. Both results are
  // capped at the row's height.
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
    // A level colour handler may replace GroupNodeColor for that level.
    if (tree_.HasLevelColors()) tree_.DoGetLevelColor(level, c);
    return c;
  }
  HBRUSH For(int level) {
    TColor c = ColorOf(level);
    // The single brush is replaced when the colour changes, which deletes the previous one: a
    // handle from For stays valid only until the next call for a different colour.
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
  // The tree counts as focused when it or any of its child windows holds the focus.
  return focus == Handle() || (focus && IsChild(Handle(), focus));
}

void TCustomgxTreeList::PaintHeaders(HDC dc, const TgxTreeListLayout& L) {
  const bool flat = LookAndFeel() == lfFlat;
  // One work bitmap serves every header and band cell of this paint, and each buffered draw grows
  // it as needed.
  TBitmap work;
  Brush band(BandColor), header(HeaderColor);
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  auto visible = [&](const TRect& r) {
    RECT rr{r.Left, r.Top, r.Right, r.Bottom};
    return !r.IsEmpty() && RectVisible(dc, &rr);
  };
  // A cell whose Color was set gets its own brush, deleted after the draw. The full rectangle r is
  // drawn but clipped to clip, the part on screen, so a cell scrolled partly out of view shows the
  // right part of its picture.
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
      // A corner button shows pressed only while its pressed state is current and pressedShown_ is
      // set.
      const bool pressed = pressedShown_ && (r == &L.BandButton ? state_ == TgxTreeListState::BandButtonPressed
                                                                : state_ == TgxTreeListState::HeaderButtonPressed);
      DrawButtonFrame(dc, inner, header.h, bfsAll, pressed, flat);
    }
  }
  if (visible(L.BandPanel)) {
    // The band panel is filled with the window frame colour first, so any gap the cells leave
    // shows as a dark line.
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
      // The hook receives the cell description; when it sets done it has drawn the band itself,
      // and the default draw is skipped.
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
      cell.Glyph = GetColumnHeaderGlyph(h.Column);
      // An ascending sort draws the up arrow (Sorted 2) and a descending sort the down arrow (1).
      cell.Sorted = h.Sorted == csUp ? 2 : h.Sorted == csDown ? 1 : 0;
      cell.MultiLine = GetColumnHeaderLineCount(h.Column) > 1;
      cell.Flat = flat;
      cell.Pressed = state_ == TgxTreeListState::HeaderPressed && pressedColumn_ == h.Column && pressedShown_;
      bool done = false;
      DrawHeaderHook(Canvas(), h.Rect, h.Column, cell, done);
      if (!done) drawCell(h.Rect, h.Visible, cell);
    }
    // Band areas without headers are drawn as empty header buttons.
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
  // The layout is computed once, and every part of this paint works from it.
  TgxTreeListLayout L = Layout();
  Brush background(Color()), highlight(HighlightColor), hideSelection(HideSelectionColor),
      header(HeaderColor), lines(TreeLineColor);
  // The whole client area is filled first; the parts below then paint over it in order: headers,
  // footer, new-item row, indicator column and rows.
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
  // The indicator cells share work bitmap 0 and are drawn only for rows in the update region.
  for (const TgxLayoutRow& row : L.RowEntries)
    if (Sizes.IndicatorWidth > 0 && RowInUpdate(dc, L.Indicator.Left, row))
      DrawIndicatorCell(dc, {L.Indicator.Left, row.Top, L.Indicator.Right, row.Top + row.Height}, row.IndicatorKind,
                        LookAndFeel() == lfFlat, work, header.h);
  // The empty area below the last row, left of the rows, is filled from the client's left edge.
  if (!L.EmptyRows.IsEmpty() && Sizes.IndicatorWidth > 0)
    FillR(dc, L.Client.Left, L.EmptyRows.Top, L.Rows.Left, L.EmptyRows.Bottom, background.h);
  if (L.Rows.IsEmpty() || L.RowEntries.empty()) return;

  const bool focused = IsTreeFocused();
  // Everything below stays inside the rows area; the clipping and colours go back at the end.
  TSavedDC rowsState(dc);
  // With columns, the clip also ends one pixel right of the last cell, where its grid line sits,
  // so nothing spills past the columns.
  IntersectClipRect(dc, L.Rows.Left, L.Rows.Top,
                    L.HasColumns() ? std::min(L.Rows.Right, L.CellsRight + 1) : L.Rows.Right, L.Rows.Bottom);
  // Dotted lines keep their dots on a fixed grid of pixels whatever the scroll position.
  HBRUSH lineBrush = lines.h;
  TGdiObject<HBRUSH> dots;
  if (PaintStyle() == psStandard && ShowLines() && TreeLineStyle == tlDot) {
    const WORD pattern[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    TGdiObject<HBITMAP> bits(CreateBitmap(8, 8, 1, 1, pattern));
    dots.Reset(CreatePatternBrush(bits.Get()));
    // The brush origin is fixed at (0, 0). When Rows.Left and the first row's top differ in
    // parity, the line and background colours swap, so the dots fall on the other set of pixels.
    bool swap = ((L.Rows.Left ^ L.RowEntries.front().Top) & 1) != 0;
    SetTextColor(dc, ColorToRGB(swap ? Color() : TreeLineColor));
    SetBkColor(dc, ColorToRGB(swap ? TreeLineColor : Color()));
    SetBrushOrgEx(dc, 0, 0, nullptr);
    lineBrush = dots.Get();
  }
  // Each tree level indents by 16 pixels, and the tree lines run at pixel 7 of each step.
  constexpr int step = 16;
  const bool columns = L.HasColumns();
  // Without columns the tree starts at the rows' left edge, moved left by the horizontal scroll.
  const int treeLeft = columns ? L.TreeLeft : L.Rows.Left - LeftCoord();
  // With columns, the tree elements are drawn only when the layout has a tree column header, that
  // is, when TreeHeader is not negative.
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
    // A selection shows while the tree is focused, or always when HideSelection is off; the drop
    // target always shows as selected.
    const bool selected = (row.Selected && (focused || !HideSelection())) || dropTarget;
    const bool group = outlook && node->Count() > 0;
    std::optional<TSavedDC> treeState;
    if (columns && treeShown) {
      // The tree elements stay inside the tree column.
      const TgxLayoutHeader& t = L.Headers[static_cast<size_t>(L.TreeHeader)];
      // The tree part has its own saved state, so resetting it at the end of the tree part drops
      // this clip before the cell text is drawn.
      treeState.emplace(dc);
      IntersectClipRect(dc, t.Visible.Left, top, t.Visible.Right, bottom);
    }
    // Outlook group rows: every indent step up to the text in its level's colour.
    if (treeShown && group) {
      for (int k = 0; k <= e.LineLevel; ++k) {
        // Each level fills one 16-pixel step, and the row's own level runs on to where the text
        // starts. Without ShowRoot the colour is taken from one level higher.
        const int right = k == e.LineLevel ? treeLeft + e.Text : treeLeft + (k + 1) * step;
        FillR(dc, treeLeft + k * step, top, right, partBottom, levels.For(k + (ShowRoot() ? 0 : 1)));
      }
    }
    // A node with children gets a line under its indent: in the outlook style always, in the
    // standard style where no grid line runs under the row.
    if (treeShown && node->Count() > 0 && (outlook || !ShowGrid()))
      FillR(dc, treeLeft + std::max(0, e.LineLevel) * step, partBottom - 1, treeLeft + e.Text, partBottom,
            GetSysColorBrush(COLOR_BTNSHADOW));
    // Tree lines: one step per ancestor, then the row's own step.
    if (treeShown && PaintStyle() == psStandard && ShowLines() && e.LineLevel >= 0) {
      TgxTreeListNode* a = node->Parent();
      // Walking up the parents, each ancestor that has later siblings keeps its vertical line
      // running through this row at its level's column.
      for (int k = e.LineLevel - 1; k >= 0 && a; --k, a = a->Parent())
        if (!a->IsLast()) FillR(dc, treeLeft + k * step + 7, top, treeLeft + k * step + 8, bottom, lineBrush);
      int x = treeLeft + e.LineLevel * step + 7;
      bool button = e.Button >= 0;
      // The horizontal branch starts 5 pixels right of the line when a button sits there, at the
      // box's edge, and runs to the end of the step.
      FillR(dc, x + (button ? 5 : 0), mid, treeLeft + (e.LineLevel + 1) * step, mid + 1, lineBrush);
      // The first node's vertical line starts at the row's middle, and the last node's line ends
      // there.
      int vTop = IsFirstNode(node) ? mid : top;
      int vBottom = node->IsLast() ? mid : bottom;
      if (button) {
        // With a button, the vertical line is broken from mid - 5 to mid + 5, around the 9-pixel
        // box drawn below (mid - 4 to mid + 5).
        FillR(dc, x, vTop, x + 1, std::min(vBottom, mid - 5), lineBrush);
        FillR(dc, x, mid + 5, x + 1, vBottom, lineBrush);
      } else {
        FillR(dc, x, vTop, x + 1, vBottom, lineBrush);
      }
    }
    // Expand button: a box with minus, and plus while collapsed; in the outlook style a raised
    // button over the whole step.
    if (treeShown && e.Button >= 0 && outlook) {
      // The outlook button covers the whole step and the cell height, one pixel short when a grid
      // line runs under the row.
      RECT box{treeLeft + e.Button, top, treeLeft + e.Button + step, partBottom - (ShowGrid() ? 1 : 0)};
      DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
      HBRUSH sign = GetSysColorBrush(COLOR_BTNTEXT);
      // A 7-pixel minus; the vertical bar turns it into a plus while the node is collapsed.
      FillR(dc, cx - 3, cy, cx + 4, cy + 1, sign);
      if (!node->Expanded()) FillR(dc, cx, cy - 3, cx + 1, cy + 4, sign);
    } else if (treeShown && e.Button >= 0) {
      int cx = treeLeft + e.Button + 7;
      // A 9 x 9 box centred on the tree line column, filled with the control's background and
      // framed in the shadow colour.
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
      // A selected row shows its node's selected image index.
      DrawCenteredImage(Canvas(), r, images_, row.Selected ? GetSelectedIndex(node) : GetImageIndex(node));
    }
    treeState.reset();
    // With columns, the cells, text included, are drawn by PaintCells after this loop.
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
      size = CellTextExtent(dc, text);
    }
    // The text piece is as wide as the text plus 6 pixels (56 for a 50-pixel text), so the
    // selection and focus mark fit the text; a group row uses the whole width.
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
  // The cells are drawn after the tree parts of all rows.
  if (columns) PaintCells(dc, L, focused);
  // Previews, row footers and the lines beside the fixed bands, over what the rows drew.
  const int fixedLine = FixedBandLineWidth();
  HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME);
  // A second pass over the rows paints the previews and row footers over the rows' lower parts,
  // and draws a frame-coloured line on the inner edge of each fixed band.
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
  // The colour is remembered so the code can tell whether the hook changed it through the font.
  const TColor fontColor = textColor;
  bool done = false;
  // The hook may change the text, colours and font, or draw the preview itself and set done.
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
  // The text starts IndentDesc pixels in, clamped to the preview's right edge.
  TRect inner{std::min(r.Right, r.Left + IndentDesc()), r.Top, r.Right, r.Bottom};
  DrawCellTextRect(dc, inner, p, text);
}

void TCustomgxTreeList::PaintFooterCell(HDC dc, TRect R, TgxTreeListNode* Node, int Column, int FooterIndex,
                                        TColor Background, TColor TextColor) {
  if (R.IsEmpty()) return;
  RECT edge{R.Left, R.Top, R.Right, R.Bottom};
  // A sunken one-pixel edge; BF_ADJUST shrinks edge so that inner lies inside it.
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  TRect inner{edge.left, edge.top, edge.right, edge.bottom};
  std::string text = GetFooterCellText(Node, Column, FooterIndex);
  TColor color = Background;
  TFont font;
  font.Assign(Font());
  font.SetColor(TextColor);
  TAlignment alignment = static_cast<TAlignment>(GetColumnAlignment(Column));
  bool done = false;
  // The hook may change the text, colour, font and alignment, or draw the cell itself and set
  // done.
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
  // One line, centred vertically and cut with an ellipsis, in whatever alignment the hook left.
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
  // The cell strip is filled with the control colour before each cell draws over it.
  FillR(dc, left, L.NewItemRow.Top, L.NewItemRow.Right, cellsBottom, background.h);
  const bool focused = IsTreeFocused();
  std::vector<POINT> points;
  std::vector<DWORD> counts;
  for (const TgxLayoutHeader& h : L.Headers) {
    TRect cell{h.Rect.Left, L.NewItemRow.Top, h.Rect.Right, cellsBottom};
    TSavedDC cellState(dc);
    // The clip starts no further left than the indicator's right edge, so a scrolled cell does not
    // paint over the indicator.
    IntersectClipRect(dc, std::max(h.Visible.Left, left), cell.Top, h.Visible.Right, cell.Bottom);
    // Only the focused column's cell shows as selected, and only while the new-item row holds the
    // focus.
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
      // The column's font is read back as a LOGFONT to build a TFont that the hook may change.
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
      // Grid lines are collected as two-point segments and drawn in one call after the loop.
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
  // In the standard look the footer gets a shadow frame and then a raised inner edge; in the other
  // look a sunken and then a raised edge. Each step shrinks r.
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
  // The footer cells stay inside the footer's inner area.
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  for (const TgxLayoutHeader& h : L.Headers) {
    if (!IsExistFooterCell(h.Column)) continue;
    int top, bottom;
    // The header's rows in the panel give the cell's vertical span within the footer.
    FooterLines(Sizes, GetHeaderPanelRowCount(), h, r.top, r.bottom, top, bottom);
    TRect cell{h.Rect.Left + 1, top + 1, h.Rect.Right - 1, bottom - 1};
    // The cell of the last header stops 2 pixels earlier.
    if (h.LastOfAll) cell.Right -= 2;
    TSavedDC cellState(dc);
    IntersectClipRect(dc, h.Visible.Left, r.top, h.Visible.Right, r.bottom);
    // No node and an index of -1 mark the summary footer, drawn in the header colour with the
    // control's font colour.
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
      // Without columns, a single cell for the tree column covers the whole footer.
      if (IsExistRowFooterCell(row.Node, column, k))
        PaintFooterCell(dc, {f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1}, row.Node, column, k, RowFooterColor,
                        RowFooterTextColor);
      continue;
    }
    for (const TgxLayoutHeader& h : L.Headers) {
      if (!IsExistRowFooterCell(row.Node, h.Column, k)) continue;
      int top, bottom;
      FooterLines(Sizes, GetHeaderPanelRowCount(), h, f.Top, f.Bottom, top, bottom);
      // A cell starts no further left than the footer's left edge.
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
    // Colours are compared as RGB values, so a column colour that resolves to the control's colour
    // shares the background brush.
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
    // Room per row for one line per header, the separator lines and the preview line, at two
    // points each.
    const size_t perRow = L.Headers.size() + static_cast<size_t>(RowSeparatorHeight()) + 1;
    points.reserve(L.RowEntries.size() * perRow * 2);
    counts.reserve(L.RowEntries.size() * perRow);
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
      // With both grid and preview grid on, the cell reaches one pixel lower.
      if (ShowGrid() && ShowPreviewGrid()) cell.Bottom += 1;
      // Cells that lie wholly outside their header's visible part are skipped.
      if (cell.Left >= h.Visible.Right || cell.Right <= h.Visible.Left) continue;
      const bool inFocusedColumn = h.Column == focusedColumn;
      // Which cells of a selected row show as selected: all of them with row select, or with
      // multi-select without invert select; only the focused column in plain mode. With invert
      // select every other column is selected, and under multi-select also the focused column of
      // rows other than the focused node. In single select, a focused new-item row leaves every
      // cell unselected.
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
      // A per-cell saved state holds the column clip; it is reset before the focus mark so the
      // mark is not cut off at the column's edge.
      std::optional<TSavedDC> cellState(std::in_place, dc);
      IntersectClipRect(dc, h.Visible.Left, cell.Top, h.Visible.Right, cell.Bottom);
      const bool custom = HasCustomDrawCell(h.Column);
      if (custom) {
        LOGFONTA lf{};
        GetObjectA(p.Font, sizeof(lf), &lf);
        // cellFont is reused for every custom cell: it is set each time from the column font and
        // the colour for the cell's state, and the hook may then change it.
        cellFont.SetFromLogFont(lf);
        cellFont.SetColor(p.TextColor);
        CustomDrawCellHook(Canvas(), cell, node, h.Column, cellSelected, focused && isFocusedNode, text, color,
                           cellFont, alignment, done);
        p.Font = cellFont.Handle();
        p.TextColor = cellFont.Color();
      }
      if (!done) {
        std::unique_ptr<Brush> own;
        // A colour changed by the hook gets its own brush, which is deleted after this cell.
        if (color != p.Color) {
          own = std::make_unique<Brush>(color);
          p.Brush = own->h;
          p.Color = color;
        }
        p.Alignment = alignment;
        PaintCellText(dc, cell, p, text);
      }
      cellState.reset();
      // The focus mark goes round the focused cell; a selected row shows itself without one.
      if (isFocusedNode && !rowSelect && inFocusedColumn) {
        // The mark covers every cell of the focused column in this row, joined into one rectangle.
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
      // The row separator: RowSeparatorLineWidth lines at the row's bottom.
      for (int k = 1; k <= RowSeparatorHeight(); ++k)
        segment(rowsLeft, row.Top + row.Height - k, L.CellsRight + 1, row.Top + row.Height - k);
      // The line between the cells and the preview.
      const TRect preview = TreeListPreviewRect(*this, L, static_cast<int>(r));
      // The preview line is drawn only when the preview starts below the row's top.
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
