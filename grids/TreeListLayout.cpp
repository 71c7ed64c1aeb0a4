/*
 * Computes the pixel layout of a banded tree-list control and answers geometric queries against
 * it. CalcTreeListLayout resets the layout and stacks the top, band, header, new-item, rows and
 * footer strips from top to bottom. It then calls CalcBandsAndHeaders, which places the fixed and
 * scrolling bands and, through CalcHeaders, their header cells, and finally fills the row entries
 * from the top node down. The cell, preview, row-footer and editor rectangle functions, the hit
 * test and the two drop-position functions read only the layout as last computed, plus calls on
 * the tree. TgxVisibleHeaders groups visible columns by visible band and header row, and
 * PanDirection turns a pointer offset into a pan direction and speed.
 */
#include "grids/TreeListLayout.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {
// A strip of the given height below y, or an empty rectangle when the height is 0.
TRect Strip(int left, int y, int right, int height) {
  // Negative heights also give an empty rectangle, so callers can pass sizes unchecked; the caller
  // advances its running y separately with max(0, height).
  if (height <= 0) return {};
  return {left, y, right, y + height};
}
}  // namespace

// Linear search for the first laid-out header of the column, returning its index in Headers or -1.
// Headers keeps only headers that overlap their band's visible span, so a column scrolled out of
// view also gives -1.
int TgxTreeListLayout::HeaderOf(int Column) const {
  for (size_t i = 0; i < Headers.size(); ++i)
    if (Headers[i].Column == Column) return static_cast<int>(i);
  return -1;
}

namespace {
// Two horizontal intervals overlap: an end of the first inside the second, or the first around it.
bool Overlap(int l1, int r1, int l2, int r2) {
  // The intervals are half-open, so touching ones do not overlap: for [0,10) and [10,20), 0 >= 10
  // fails, 10 > 10 fails and 20 < 10 fails, so the result is false.
  return (l1 >= l2 && l1 < r2) || (r1 > l2 && r1 <= r2) || (l1 < l2 && r1 > r2);
}

TRect ClipH(const TRect& r, int left, int right) {
  // If the rectangle lies wholly outside [left, right), the result has Left beyond Right, so its
  // width is negative rather than zero.
  return {std::max(r.Left, left), r.Top, std::min(r.Right, right), r.Bottom};
}

// Adds one header per column in each band row, walking L.Bands in screen order. It needs L.Bands,
// HeaderTop and HeaderBottom already set, and widths indexed by band number.
void CalcHeaders(TgxTreeListCore& Tree, TgxTreeListLayout& L, const std::vector<int>& widths) {
  // Kept at least 1 so the even split of the panel height below never divides by zero.
  const int panelRows = std::max(1, Tree.GetHeaderPanelRowCount());
  const int lastBand = Tree.GetVisibleBandCount() - 1;
  for (size_t e = 0; e < L.Bands.size(); ++e) {
    const TgxLayoutBand& be = L.Bands[e];
    const int rows = Tree.GetBandRowCount(be.Band);
    // A band without header rows still fills the header panel under it, recorded as an empty band;
    // Clipped marks one that is partly scrolled or cut off.
    if (rows <= 0) {
      TgxLayoutEmptyBand eb;
      eb.Band = be.Band;
      eb.Rect = {be.Rect.Left, L.HeaderTop, be.Rect.Right, L.HeaderBottom};
      eb.Clipped = be.Visible.Width() < be.Rect.Width();
      L.EmptyBands.push_back(eb);
      continue;
    }
    // A fixed header row height wins; otherwise the panel is split evenly, so a 60-pixel panel
    // with 3 panel rows gives 20 per row.
    const int rowHeight = Tree.Sizes.HeaderRowHeight > 0 ? Tree.Sizes.HeaderRowHeight
                                                         : (L.HeaderBottom - L.HeaderTop) / panelRows;
    const int bandWidth = widths[static_cast<size_t>(be.Band)];
    for (int r = 0; r < rows; ++r) {
      std::vector<int> w = Tree.GetRowColumnWidths(be.Band, r, bandWidth);
      // Clamped so rows past the panel collapse to zero height at its bottom. With HeaderTop 40,
      // HeaderBottom 100, rowHeight 20 and 2 rows, row 0 spans 40 to 60 and row 1 spans 60 to 100.
      const int top = std::min(L.HeaderTop + r * rowHeight, L.HeaderBottom);
      // A band with fewer rows than the panel stretches its last row to the panel's bottom.
      const int bottom = r == rows - 1 ? L.HeaderBottom : std::min(top + rowHeight, L.HeaderBottom);
      int x = be.Rect.Left;
      for (size_t c = 0; c < w.size(); ++c) {
        TgxLayoutHeader h;
        h.Column = Tree.GetColumnAtPos(be.Band, r, static_cast<int>(c));
        h.Band = be.Band;
        h.Row = r;
        h.Pos = static_cast<int>(c);
        // BandEntry indexes L.Bands, not the band number, so the hit test can reach the band's
        // rectangle and the entry before it.
        h.BandEntry = static_cast<int>(e);
        h.Rect = {x, top, x + w[c], bottom};
        h.Visible = ClipH(h.Rect, be.Visible.Left, be.Visible.Right);
        h.FirstInRow = c == 0;
        h.LastInRow = c + 1 == w.size();
        h.FirstOfAll = be.Band == 0 && c == 0;
        h.LastOfAll = be.Band == lastBand && h.LastInRow;
        h.Sorted = Tree.GetColumnSorted(h.Column);
        x += w[c];
        // x advances even for skipped headers, so the ones kept keep their true positions; the
        // index in Headers therefore need not match the column's position in its row.
        if (Overlap(h.Rect.Left, h.Rect.Right, be.Visible.Left, be.Visible.Right)) L.Headers.push_back(h);
      }
    }
  }
}
}  // namespace

// Fills L.Bands in screen order: the left fixed band, then the scrolling bands that reach the
// view, then the right fixed band, then their headers. With no visible band only the default
// CellsRight and TreeLeft set above are left.
void CalcBandsAndHeaders(TgxTreeListCore& Tree, TgxTreeListLayout& L) {
  const int n = Tree.GetVisibleBandCount();
  L.CellsRight = L.Rows.Right - 1;
  L.TreeLeft = L.Rows.Left - L.LeftCoord;
  if (n <= 0) return;
  const int area = L.Rows.Width();
  const std::vector<int> widths = Tree.GetBandDisplayWidths(area);
  const int indent = Tree.GetBandIndent();
  const int total = Tree.GetBandsAreaWidth(area);
  const int leftFixed = Tree.GetLeftFixedBandIndex(), rightFixed = Tree.GetRightFixedBandIndex();
  int right = L.Rows.Right;
  // For example, rows from 100 to 600 with bands 300 wide in total end the panels at 400 and leave
  // 400 to 600 as empty columns.
  if (total < L.Rows.Width()) {
    // Columns narrower than the view: the panels end at the last column.
    right = L.Rows.Left + total;
    L.EmptyColumns = {right, L.Rows.Top, L.Rows.Right, L.Rows.Bottom};
    if (!L.BandPanel.IsEmpty()) L.BandPanel.Right = right;
    if (!L.HeaderPanel.IsEmpty()) L.HeaderPanel.Right = right;
    if (!L.NewItemRow.IsEmpty()) L.NewItemRow.Right = right;
  }
  // The indent of the tree column is added to band 0 only.
  auto bandWidth = [&](int b) { return widths[static_cast<size_t>(b)] + (b == 0 ? indent : 0); };
  int scrollLeft = L.Rows.Left, scrollRight = right;
  TgxLayoutBand fixedRight;
  // The left fixed band sits at the rows' left, unshifted by LeftCoord; the scrolling area starts
  // where its visible part ends.
  if (leftFixed >= 0 && leftFixed < n) {
    TgxLayoutBand be;
    be.Band = leftFixed;
    be.Rect = {L.Rows.Left, L.BandTop, L.Rows.Left + bandWidth(leftFixed), L.BandBottom};
    be.Visible = ClipH(be.Rect, L.Rows.Left, right);
    scrollLeft = be.Visible.Right;
    L.FixedLeft = {be.Rect.Left, L.Rows.Top, be.Visible.Right, L.Rows.Bottom};
    L.Bands.push_back(be);
  }
  if (rightFixed >= 0 && rightFixed < n && rightFixed != leftFixed) {
    fixedRight.Band = rightFixed;
    int w = bandWidth(rightFixed);
    // Flush with the right end but never left of the scrolling start, so it cannot cover the left
    // fixed band: right 400, width 150 and scrollLeft 300 give a band from 300 to 400.
    fixedRight.Rect = {std::max(scrollLeft, right - w), L.BandTop, right, L.BandBottom};
    fixedRight.Visible = fixedRight.Rect;
    scrollRight = fixedRight.Rect.Left;
    L.FixedRight = {fixedRight.Rect.Left, L.Rows.Top, right, L.Rows.Bottom};
  }
  // Scrolling bands start LeftCoord pixels left of the scrolling area and are laid side by side;
  // fixed bands are skipped without advancing x.
  int x = scrollLeft - L.LeftCoord;
  for (int b = 0; b < n; ++b) {
    if (b == leftFixed || b == rightFixed) continue;
    const int w = bandWidth(b);
    if (Overlap(x, x + w, scrollLeft, scrollRight) || Overlap(scrollLeft, scrollRight, x, x + w)) {
      TgxLayoutBand be;
      be.Band = b;
      be.Rect = {x, L.BandTop, x + w, L.BandBottom};
      be.Visible = ClipH(be.Rect, scrollLeft, scrollRight);
      // Both fields index L.Bands, not band numbers; the first is set only while it is still
      // negative.
      if (L.FirstScrollingBand < 0) L.FirstScrollingBand = static_cast<int>(L.Bands.size());
      L.LastScrollingBand = static_cast<int>(L.Bands.size());
      L.Bands.push_back(be);
    }
    x += w;
    // Once x passes the scrolling area's right end, later bands cannot be seen and are not added.
    if (x > scrollRight) break;
  }
  // Appended after the scrolling bands so that L.Bands stays in left-to-right screen order.
  if (fixedRight.Band >= 0) L.Bands.push_back(fixedRight);
  CalcHeaders(Tree, L, widths);

  // Cells right: the tree column scrolls with the bands unless a left fixed band holds it.
  if (L.FixedLeft.IsEmpty())
    L.CellsRight = L.Rows.Left + total - 1 - L.LeftCoord;
  else
    L.CellsRight = std::min(L.Rows.Left + total - 1, L.Rows.Right - 1);
  // The width of band 0 with its indent, then cut to whatever part the fixed bands leave. Without
  // a fixed left band the first band scrolls, so LeftCoord is added back before comparing with the
  // right fixed band's left.
  L.FirstBandExtent = widths.empty() ? 0 : widths.front() + indent;
  if (!L.FixedLeft.IsEmpty())
    L.FirstBandExtent = std::min(L.FirstBandExtent, L.FixedLeft.Right - L.Rows.Left - Tree.FixedBandLineWidth());
  if (!L.FixedRight.IsEmpty()) {
    int shift = L.FixedLeft.IsEmpty() ? L.LeftCoord : 0;
    L.FirstBandExtent = std::min(L.FirstBandExtent, L.FixedRight.Left - L.Rows.Left + shift);
  }
  // When the tree column's header is not laid out, TreeLeft keeps the value Rows.Left - LeftCoord
  // set at the start.
  L.TreeHeader = L.HeaderOf(Tree.GetTreeColumn());
  if (L.TreeHeader >= 0) L.TreeLeft = L.Headers[static_cast<size_t>(L.TreeHeader)].Rect.Left;
}

void CalcTreeListLayout(TgxTreeListCore& Tree, const TRect& Client, TgxTreeListLayout& L, int LeftCoord) {
  // The layout is reset in full, so no value from an earlier call survives.
  L = TgxTreeListLayout();
  const TgxTreeListSizes& s = Tree.Sizes;
  L.Client = Client;
  // A negative indicator width counts as 0; with a positive one, each panel strip leaves a button
  // slot of that width on its left.
  const int indicator = std::max(0, s.IndicatorWidth);
  const int left = Client.Left, right = Client.Right;
  int y = Client.Top;
  L.TopPanel = Strip(left, y, right, s.TopPanelHeight);
  y += std::max(0, s.TopPanelHeight);
  L.BandPanel = Strip(left + indicator, y, right, s.BandPanelHeight);
  if (indicator > 0) L.BandButton = Strip(left, y, left + indicator, s.BandPanelHeight);
  y += std::max(0, s.BandPanelHeight);
  L.HeaderPanel = Strip(left + indicator, y, right, s.HeaderPanelHeight);
  if (indicator > 0) L.HeaderButton = Strip(left, y, left + indicator, s.HeaderPanelHeight);
  y += std::max(0, s.HeaderPanelHeight);
  // The new-item row spans the full width, with the indicator slot laid over its left end.
  L.NewItemRow = Strip(left, y, right, s.NewItemRowHeight);
  if (indicator > 0) L.NewItemIndicator = Strip(left, y, left + indicator, s.NewItemRowHeight);
  y += std::max(0, s.NewItemRowHeight);
  // The rows area never ends above its top, however short the control.
  int rowsBottom = std::max(y, Client.Bottom - std::max(0, s.FooterHeight));
  L.Rows = {left + indicator, y, right, rowsBottom};
  L.Indicator = {left, y, left + indicator, rowsBottom};
  L.Footer = {left, rowsBottom, right, Client.Bottom};
  if (L.Footer.Height() <= 0) L.Footer = {};
  L.RowSeparatorWidth = Tree.RowSeparatorHeight();
  L.LeftCoord = LeftCoord;
  // Band and header tops are derived from the sizes again, matching the strip tops computed above.
  L.BandTop = Client.Top + std::max(0, s.TopPanelHeight);
  L.BandBottom = L.BandTop + std::max(0, s.BandPanelHeight);
  L.HeaderTop = L.BandBottom;
  L.HeaderBottom = L.HeaderTop + std::max(0, s.HeaderPanelHeight);
  // Must follow the setting of Rows, the panels and LeftCoord, which it reads and trims.
  CalcBandsAndHeaders(Tree, L);

  // Rows from the top node while their top lies above the rows-area bottom.
  int top = L.Rows.Top;
  // The loop stops when the next row's top reaches the bottom, so the last row added may be partly
  // cut off.
  for (TgxTreeListNode* n = Tree.TopNode(); n && top < L.Rows.Bottom; n = n->GetNextNode()) {
    TgxLayoutRow row;
    row.Node = n;
    row.GroupRow = Tree.IsGroupRow(n);
    row.Selected = n->Selected();
    row.Top = top;
    row.Height = Tree.GetRowHeight(n);
    if (Tree.IsShowRowFooter()) {
      row.FooterCount = Tree.GetRowFooterCount(n);
      row.FooterHeight = row.FooterCount * s.RowFooterLineHeight;
    }
    row.IndicatorKind = Tree.GetIndicatorKind(n, row.Selected);
    row.PreviewLines = Tree.IsShowPreview() ? Tree.GetPreviewLineCount(n) : 0;
    if (Tree.IsRowAutoHeight()) {
      // The text lines follow from the measured height: the row less its preview and footers.
      const int bothGrids = Tree.ShowGrid() && Tree.ShowPreviewGrid() ? 1 : 0;
      // For example, height 60, no footers, a 1-pixel separator and no grids give 59; with 1 panel
      // row, RowHeight 19 and TextLineHeight 20, LineCount is 1 + 40 / 20 = 3.
      int cells = row.Height - row.FooterHeight - (Tree.RowSeparatorHeight() - bothGrids);
      if (row.PreviewLines > 0) cells -= row.PreviewLines * s.PreviewLineHeight + 2 + bothGrids;
      const int line = cells / std::max(1, Tree.GetHeaderPanelRowCount());
      row.LineCount = 1 + std::max(0, line - std::max(1, s.RowHeight)) / std::max(1, s.TextLineHeight);
    }
    // LastFullRow is the index of the last row wholly inside the rows area; it is left unset when
    // no row fits.
    if (top + row.Height <= L.Rows.Bottom) L.LastFullRow = static_cast<int>(L.RowEntries.size());
    L.RowEntries.push_back(row);
    top += row.Height;
  }
  // The indicator is cut at the last row so that the hit test's zone just below it sizes the last
  // row.
  if (top < L.Rows.Bottom) {
    L.EmptyRows = {L.Rows.Left, top, L.Rows.Right, L.Rows.Bottom};
    L.Indicator.Bottom = top;
  }
}

// Returns {-1,-1,-1,-1} for an index out of range. Horizontally the cell is its header; vertically
// it is line h.Row of the row, one cell line high.
TRect TreeListCellRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Header) {
  const TRect none{-1, -1, -1, -1};
  if (Row < 0 || Row >= static_cast<int>(L.RowEntries.size()) || Header < 0 ||
      Header >= static_cast<int>(L.Headers.size()))
    return none;
  const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(Row)];
  const TgxLayoutHeader& h = L.Headers[static_cast<size_t>(Header)];
  TRect r = h.Rect;
  if (Header == L.TreeHeader) {
    // The tree elements of the row lie inside the tree column.
    TgxTreeListCore::TreeElements e = Tree.GetTreeElements(row.Node);
    // The tree column's cell starts where the row's text starts, measured from TreeLeft, but never
    // outside the header.
    r.Left = std::min(r.Right, std::max(r.Left, L.TreeLeft + e.Text));
  }
  const int line = Tree.CellLineHeight(row.LineCount);
  const int rows = std::max(1, Tree.GetBandRowCount(h.Band));
  const int panelRows = std::max(1, Tree.GetHeaderPanelRowCount());
  // With row top 100, 20-pixel lines, 3 panel rows and a 2-row band, band row 1 spans 120 to 160,
  // because the last row reaches down to 100 + 3 * 20.
  r.Top = row.Top + h.Row * line;
  // The last band row of a band with fewer rows than the panel reaches down to the last line.
  r.Bottom = h.Row == rows - 1 ? row.Top + panelRows * line : r.Top + line;
  if (Tree.ShowGrid() && Tree.ShowPreviewGrid()) r.Bottom -= 1;
  if (row.GroupRow && Tree.PaintStyle() == psOutlook && !Tree.ShowGrid()) r.Bottom += 1;
  return r;
}

int TreeListRowsLeft(const TgxTreeListLayout& L) {
  // The rows scroll with the bands unless a left fixed band holds the tree column.
  return L.HasColumns() && !L.FixedLeft.IsEmpty() ? L.Rows.Left : L.Rows.Left - L.LeftCoord;
}

// CellsRight is inclusive, so one is added to give an exclusive right end.
int TreeListRowsRight(const TgxTreeListLayout& L) { return L.HasColumns() ? L.CellsRight + 1 : L.Rows.Right; }

TRect TreeListPreviewRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row) {
  const TRect none{-1, -1, -1, -1};
  if (Row < 0 || Row >= static_cast<int>(L.RowEntries.size())) return none;
  const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(Row)];
  // Rows without preview lines have no preview rectangle.
  if (row.PreviewLines <= 0) return none;
  const int cells = Tree.CellLineHeight(row.LineCount) * std::max(1, Tree.GetHeaderPanelRowCount());
  const int bottom = row.Top + row.Height - Tree.RowSeparatorHeight() - row.FooterHeight;
  // The preview lies below all cell lines and above the separator and row footers; its top is
  // clamped to its bottom so it never gets a negative height.
  return {TreeListRowsLeft(L), std::min(bottom, row.Top + cells), TreeListRowsRight(L), bottom};
}

// Returns {-1,-1,-1,-1} for a bad row or index, or a negative footer level.
TRect TreeListRowFooterRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Index) {
  const TRect none{-1, -1, -1, -1};
  if (Row < 0 || Row >= static_cast<int>(L.RowEntries.size())) return none;
  const TgxLayoutRow& row = L.RowEntries[static_cast<size_t>(Row)];
  if (Index < 0 || Index >= row.FooterCount) return none;
  const int level = Tree.GetRowFooterLevel(row.Node, Index);
  if (level < 0) return none;
  constexpr int step = 16;
  const int treeLeft = L.HasColumns() ? L.TreeLeft : L.Rows.Left - L.LeftCoord;
  // Each footer is indented 16 pixels per level, one level less without a shown root: level 2
  // without ShowRoot gives treeLeft + 16, clamped between the rows' left and right.
  const int steps = std::max(0, level - (Tree.ShowRoot() ? 0 : 1));
  const int line = Tree.Sizes.RowFooterLineHeight;
  // Footers stack downward from the top of the footer area, one line per index.
  const int top = row.Top + row.Height - Tree.RowSeparatorHeight() - row.FooterHeight + Index * line;
  const int right = TreeListRowsRight(L);
  return {std::min(right, std::max(TreeListRowsLeft(L), treeLeft + steps * step)), top, right, top + line};
}

TRect TreeListEditorRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Header) {
  TRect r;
  // With a shown and focused new-item row the editor lies in that row; otherwise it uses the cell
  // rectangle of the given row.
  if (Tree.IsNewItemRowFocused() && !L.NewItemRow.IsEmpty()) {
    // The new-item row's cell: one row high from the row's top, no tree elements in it.
    if (Header < 0 || Header >= static_cast<int>(L.Headers.size())) return {-1, -1, -1, -1};
    r = L.Headers[static_cast<size_t>(Header)].Rect;
    r.Top = L.NewItemRow.Top;
    r.Bottom = std::min(L.NewItemRow.Bottom, r.Top + Tree.DefaultRowHeight());
    if (Tree.ShowGrid() && Tree.ShowPreviewGrid()) r.Bottom -= 1;
  } else {
    r = TreeListCellRect(Tree, L, Row, Header);
  }
  // Left -1 marks a failure from either branch, and only then; so Header is a valid index in the
  // next line.
  if (r.Left == -1) return r;
  const TgxLayoutHeader& h = L.Headers[static_cast<size_t>(Header)];
  // One pixel short of the grid line on the right, except at the right end of the last band.
  if (Tree.ShowGrid() && !h.LastOfAll) r.Right -= 1;
  // Inverted selection takes one pixel off the top and bottom, and off the outer ends of the first
  // and last cells.
  if (Tree.IsInvertSelect()) {
    r.Top += 1;
    r.Bottom -= 1;
    if (h.FirstOfAll) r.Left += 1;
    if (h.LastOfAll) r.Right -= 1;
  }
  return r;
}

// Tries the areas in a fixed priority order: top panel, band panel edge, band button, band panel,
// header panel edge, header button, header panel, new-item row, indicator, footer, rows. Outside
// the client the default result is returned; inside, anything unmatched is htNowhere.
TgxTreeListHitInfo TreeListHitTest(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int LeftCoord) {
  TgxTreeListHitInfo h;
  if (!L.Client.Contains(P)) return h;
  h.Kind = htNowhere;
  constexpr int edge = 4;
  if (L.TopPanel.Contains(P)) {
    h.Kind = htTopPanel;
    return h;
  }
  // The bottom edges of the panels, from 4 pixels above to 4 below.
  auto panelEdge = [&](const TRect& panel, int indicatorLeft) {
    // The edge zone runs from 4 pixels above the panel's bottom to 4 below it, so for a bottom at
    // 50 it covers Y from 46 up to 54.
    if (panel.IsEmpty()) return false;
    TRect r{indicatorLeft, panel.Top, panel.Right, panel.Bottom + edge};
    return r.Contains(P) && P.Y >= r.Bottom - 2 * edge;
  };
  if (Tree.IsBandPanelSizing() && panelEdge(L.BandPanel, L.Client.Left)) {
    h.Kind = htBandPanelEdge;
    return h;
  }
  if (L.BandButton.Contains(P)) {
    h.Kind = htBandButton;
    return h;
  }
  // Band sizing is refused in the default one-band layout; there the last header sizes its column.
  const bool fullSizing = Tree.IsDefaultLayout();
  // Band sizing needs the band-sizing option, a non-default layout, a valid band and the tree's
  // consent.
  auto bandSizable = [&](int band) {
    return (Tree.OptionsEx() & aoBandSizing) && !fullSizing && band >= 0 && Tree.CanBandSize(band);
  };
  // Within 4 pixels left of an edge at x = Right, or 4 pixels right of it.
  auto nearLeftOf = [&](int right) { return P.X < right && right - P.X <= edge; };
  // For an edge at 100, nearLeftOf hits X from 96 to 99 and nearRightOf hits X from 100 to 103.
  auto nearRightOf = [&](int right) { return P.X >= right && P.X - right < edge; };
  // A panel that ends at the last column still takes the 4 pixels right of it.
  auto widened = [&](TRect r) {
    // Widening lets the zone just right of the last column, when the panel ends there, still count
    // as the panel.
    if (!r.IsEmpty()) r.Right = std::min(L.Client.Right, r.Right + edge);
    return r;
  };
  if (widened(L.BandPanel).Contains(P)) {
    h.Kind = htBand;
    // Inside a band, its own right edge is tried first, then its left edge, which sizes the band
    // before it only when that band ends exactly there. A point in a gap sizes the band just left
    // of it.
    for (size_t i = 0; i < L.Bands.size(); ++i) {
      const TgxLayoutBand& b = L.Bands[i];
      if (b.Visible.Left <= P.X && P.X < b.Visible.Right) {
        h.Band = b.Band;
        if (bandSizable(b.Band) && nearLeftOf(b.Visible.Right)) {
          h.Kind = htBandEdge;
        } else if (i > 0 && nearRightOf(b.Rect.Left) && bandSizable(L.Bands[i - 1].Band) &&
                   L.Bands[i - 1].Rect.Right == b.Rect.Left) {
          h.Kind = htBandEdge;
          h.Band = L.Bands[i - 1].Band;
        }
        return h;
      }
      if (bandSizable(b.Band) && nearRightOf(b.Rect.Right)) {
        h.Kind = htBandEdge;
        h.Band = b.Band;
        return h;
      }
    }
    return h;
  }
  if (Tree.IsHeaderPanelSizing() && panelEdge(L.HeaderPanel, L.Client.Left)) {
    h.Kind = htHeaderPanelEdge;
    return h;
  }
  if (L.HeaderButton.Contains(P)) {
    h.Kind = htHeaderButton;
    return h;
  }
  // The last column of a band's last header row.
  auto lastColumnOf = [&](int band) {
    int rows = Tree.GetBandRowCount(band);
    if (rows <= 0) return -1;
    int n = Tree.GetColumnsInBandRow(band, rows - 1);
    return n > 0 ? Tree.GetColumnAtPos(band, rows - 1, n - 1) : -1;
  };
  // Only the first header holding P is used; its result is returned whether or not an edge
  // matched.
  if (widened(L.HeaderPanel).Contains(P)) {
    h.Kind = htNowhere;
    for (size_t i = 0; i < L.Headers.size(); ++i) {
      const TgxLayoutHeader& c = L.Headers[i];
      if (!c.Visible.Contains(P) || !c.Rect.Contains(P)) continue;
      h.Kind = htColumn;
      h.Column = c.Column;
      h.Band = c.Band;
      const TRect& band = L.Bands[static_cast<size_t>(c.BandEntry)].Rect;
      if (nearLeftOf(c.Visible.Right)) {
        // Inside a row, the last header's right edge sizes the band unless the layout is the
        // default, where it sizes the column.
        if (Tree.IsColumnSizing(c.Column) && !(c.LastInRow && !fullSizing)) {
          h.Kind = htColumnEdge;
        } else if (c.LastInRow && bandSizable(c.Band)) {
          h.Kind = htBandEdge;
        }
      } else if (c.FirstInRow && c.BandEntry > 0 && nearRightOf(band.Left)) {
        const int prev = L.Bands[static_cast<size_t>(c.BandEntry) - 1].Band;
        if (!fullSizing && bandSizable(prev)) {
          h.Kind = htBandEdge;
          h.Band = prev;
        } else if (fullSizing && lastColumnOf(prev) >= 0 && Tree.IsColumnSizing(lastColumnOf(prev))) {
          h.Kind = htColumnEdge;
          h.Column = lastColumnOf(prev);
          h.Band = prev;
        }
      } else if (i > 0 && L.Headers[i - 1].Band == c.Band && L.Headers[i - 1].Row == c.Row &&
                 nearRightOf(L.Headers[i - 1].Rect.Right) && Tree.IsColumnSizing(L.Headers[i - 1].Column)) {
        h.Kind = htColumnEdge;
        h.Column = L.Headers[i - 1].Column;
      }
      return h;
    }
    // Just right of the last band: its edge, or in the default layout its last column's.
    if (!L.Bands.empty() && nearRightOf(L.Bands.back().Rect.Right)) {
      const int band = L.Bands.back().Band;
      const int col = lastColumnOf(band);
      if (fullSizing && col >= 0 && Tree.IsColumnSizing(col)) {
        h.Kind = htColumnEdge;
        h.Column = col;
        h.Band = band;
      } else if (bandSizable(band)) {
        h.Kind = htBandEdge;
        h.Band = band;
      }
    }
    return h;
  }
  // The column whose header lies over X.
  auto columnAt = [&](int x) {
    // Also records the band of the header found in h, as a side effect.
    for (const TgxLayoutHeader& c : L.Headers)
      if (c.Visible.Left <= x && x < c.Visible.Right) {
        h.Band = c.Band;
        return c.Column;
      }
    return -1;
  };
  if (L.NewItemRow.Contains(P)) {
    h.Kind = htNewItemRow;
    h.Column = columnAt(P.X);
    return h;
  }
  // Besides the indicator itself, the 4 pixels below it count when rows exist, for sizing the last
  // row.
  if (!L.Indicator.IsEmpty() && (L.Indicator.Contains(P) ||
                                 (P.X >= L.Indicator.Left && P.X < L.Indicator.Right && P.Y >= L.Indicator.Bottom &&
                                  P.Y < L.Indicator.Bottom + edge && !L.RowEntries.empty()))) {
    h.Kind = htIndicator;
    if (P.Y >= L.Indicator.Bottom) {
      // Just below the indicator column: the bottom edge of the last row shown.
      h.Kind = htRowEdge;
      h.Row = static_cast<int>(L.RowEntries.size()) - 1;
      h.Node = L.RowEntries.back().Node;
      return h;
    }
    for (size_t i = 0; i < L.RowEntries.size(); ++i) {
      const TgxLayoutRow& row = L.RowEntries[i];
      if (P.Y < row.Top || P.Y >= row.Top + row.Height) continue;
      h.Row = static_cast<int>(i);
      h.Node = row.Node;
      // With row sizing, the top 4 pixels of a row size the row above it, and the bottom 4 pixels
      // size this row.
      if (Tree.IsRowSizing()) {
        if (i > 0 && P.Y - row.Top <= edge) {
          h.Kind = htRowEdge;
          h.Row = static_cast<int>(i) - 1;
          h.Node = L.RowEntries[i - 1].Node;
        } else if (row.Top + row.Height - P.Y <= edge) {
          h.Kind = htRowEdge;
        }
      }
      break;
    }
    return h;
  }
  if (L.Footer.Contains(P)) {
    h.Kind = htFooter;
    h.Column = columnAt(P.X);
    return h;
  }
  if (!L.Rows.Contains(P)) return h;
  for (size_t i = 0; i < L.RowEntries.size(); ++i) {
    const TgxLayoutRow& row = L.RowEntries[i];
    if (P.Y < row.Top || P.Y >= row.Top + row.Height) continue;
    h.Row = static_cast<int>(i);
    h.Node = row.Node;
    // Points right of the last cell pixel are htRight; row footers are still tried first and take
    // precedence.
    h.Kind = P.X <= L.CellsRight ? htLabel : htRight;
    for (int k = 0; k < row.FooterCount; ++k)
      if (TreeListRowFooterRect(Tree, L, static_cast<int>(i), k).Contains(P)) {
        h.Kind = htRowFooter;
        h.FooterIndex = k;
        h.Column = L.HasColumns() ? columnAt(P.X) : Tree.GetTreeColumn();
        return h;
      }
    TgxTreeListCore::TreeElements e = Tree.GetTreeElements(row.Node);
    const bool columns = L.HasColumns();
    const int treeLeft = columns ? L.TreeLeft : L.Rows.Left - LeftCoord;
    // x is the offset from the tree's left, in the same measure as the tree element offsets.
    int x = P.X - treeLeft;
    bool inTreeColumn = !columns;
    if (L.TreeHeader >= 0) {
      const TgxLayoutHeader& t = L.Headers[static_cast<size_t>(L.TreeHeader)];
      inTreeColumn = t.Visible.Left <= P.X && P.X < t.Visible.Right;
    }
    if (h.Kind == htRight) return h;
    if (inTreeColumn && x < e.Text) {
      constexpr int step = 16;
      // The button is 16 pixels wide; state image and image widths come from the sizes. Any other
      // point left of the text is indent.
      if (e.Button >= 0 && x >= e.Button && x < e.Button + step)
        h.Kind = htButton;
      else if (e.StateImage >= 0 && x >= e.StateImage && x < e.StateImage + Tree.Sizes.StateImageWidth)
        h.Kind = htStateIcon;
      else if (e.Image >= 0 && x >= e.Image && x < e.Image + Tree.Sizes.ImageWidth)
        h.Kind = htIcon;
      else
        h.Kind = htIndent;
    } else if (row.PreviewLines > 0) {
      // The preview band sits above the separator and row footers, its lines plus 2 pixels high.
      const int previewBottom = row.Top + row.Height - Tree.RowSeparatorHeight() - row.FooterHeight;
      const int previewTop = previewBottom - row.PreviewLines * Tree.Sizes.PreviewLineHeight - 2;
      if (P.Y >= previewTop && P.Y < previewBottom) h.Kind = htPreview;
    }
    if (h.Kind == htLabel || h.Kind == htPreview) {
      if (!columns) {
        h.Column = Tree.GetTreeColumn();
      } else {
        // With several header rows the cell line under Y picks the row's column.
        h.Column = -1;
        // With several header rows, the cell line under Y chooses among headers stacked at this X;
        // the last band row takes all the height below it, and the extra pixel covers the one cut
        // off by the grid.
        for (size_t k = 0; k < L.Headers.size() && h.Column < 0; ++k) {
          const TgxLayoutHeader& c = L.Headers[k];
          if (c.Visible.Left > P.X || P.X >= c.Visible.Right) continue;
          TRect cell = TreeListCellRect(Tree, L, static_cast<int>(i), static_cast<int>(k));
          if (P.Y >= cell.Top && (P.Y < cell.Bottom + 1 || c.Row == Tree.GetBandRowCount(c.Band) - 1)) {
            h.Column = c.Column;
            h.Band = c.Band;
          }
        }
        // When no cell line matches, the first header over X is used.
        if (h.Column < 0) h.Column = columnAt(P.X);
      }
    }
    return h;
  }
  return h;
}

// Inside a W by H dead zone centred on Start, Direction and Speed are 0 and Left is left
// unchanged. A disabled axis makes the zone span that whole axis, so only motion along the other
// one counts.
void PanDirection(TPoint Start, TPoint P, int W, int H, bool CanHorz, bool CanVert, TSize Screen, int& Direction,
                  int& Speed, bool& Left) {
  TRect dead{Start.X - W / 2, Start.Y - H / 2, Start.X - W / 2 + W, Start.Y - H / 2 + H};
  if (!CanHorz) {
    dead.Left = 0;
    dead.Right = std::max(Screen.cx, P.X + 1);
  }
  if (!CanVert) {
    dead.Top = 0;
    dead.Bottom = std::max(Screen.cy, P.Y + 1);
  }
  if (dead.Contains(P)) {
    Direction = 0;
    Speed = 0;
    return;
  }
  Left = true;
  int dx = P.X - Start.X, dy = P.Y - Start.Y;
  int distance;
  // Vertical wins ties; Direction 2 or 4 for negative or positive dy, 1 or 3 for dx.
  if (!CanHorz || (CanVert && std::abs(dx) <= std::abs(dy))) {
    Direction = dy < 0 ? 2 : 4;
    distance = std::abs(dy);
  } else {
    Direction = dx < 0 ? 1 : 3;
    distance = std::abs(dx);
  }
  // For example, distance 40 and W 20 give (40 - 10) / 5 + 1 = 7; the result is held between 1 and
  // 12.
  Speed = std::clamp((distance - W / 2) / 5 + 1, 1, 12);
}

// Bands gets the absolute index of each visible band, and Rows gets, per visible band, each header
// row's column indices in input order. The map orders rows by number and closes gaps, so rows 0
// and 2 become Rows entries 0 and 1.
void TgxVisibleHeaders::Build(const std::vector<bool>& BandVisible, const std::vector<ColumnPlace>& Columns) {
  Bands.clear();
  Rows.clear();
  for (size_t b = 0; b < BandVisible.size(); ++b)
    if (BandVisible[b]) Bands.push_back(static_cast<int>(b));
  Rows.resize(Bands.size());
  std::vector<std::map<int, std::vector<int>>> byRow(Bands.size());
  for (size_t c = 0; c < Columns.size(); ++c) {
    const ColumnPlace& p = Columns[c];
    if (!p.Visible) continue;
    int vb = VisibleIndexOf(p.Band);
    // Visible columns in a hidden band are dropped.
    if (vb < 0) continue;
    byRow[static_cast<size_t>(vb)][p.Row].push_back(static_cast<int>(c));
  }
  for (size_t vb = 0; vb < byRow.size(); ++vb)
    for (auto& [row, cols] : byRow[vb]) Rows[vb].push_back(std::move(cols));
}

int TgxVisibleHeaders::VisibleIndexOf(int AbsoluteBand) const {
  for (size_t i = 0; i < Bands.size(); ++i)
    if (Bands[i] == AbsoluteBand) return static_cast<int>(i);
  return -1;
}

int TgxVisibleHeaders::AbsoluteIndexOf(int VisibleBand) const {
  // Out-of-range visible band indices give -1, as in ColumnAt and Place; RowCount and ColumnsInRow
  // give 0 instead.
  return VisibleBand >= 0 && VisibleBand < BandCount() ? Bands[static_cast<size_t>(VisibleBand)] : -1;
}

int TgxVisibleHeaders::RowCount(int VisibleBand) const {
  return VisibleBand >= 0 && VisibleBand < BandCount() ? static_cast<int>(Rows[static_cast<size_t>(VisibleBand)].size())
                                                      : 0;
}

int TgxVisibleHeaders::ColumnsInRow(int VisibleBand, int Row) const {
  if (Row < 0 || Row >= RowCount(VisibleBand)) return 0;
  return static_cast<int>(Rows[static_cast<size_t>(VisibleBand)][static_cast<size_t>(Row)].size());
}

int TgxVisibleHeaders::ColumnAt(int VisibleBand, int Row, int Col) const {
  if (Col < 0 || Col >= ColumnsInRow(VisibleBand, Row)) return -1;
  return Rows[static_cast<size_t>(VisibleBand)][static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

// Returns the first match; on a miss all three outputs are set to -1.
bool TgxVisibleHeaders::Place(int Column, int& VisibleBand, int& Row, int& Col) const {
  for (size_t b = 0; b < Rows.size(); ++b)
    for (size_t r = 0; r < Rows[b].size(); ++r)
      for (size_t c = 0; c < Rows[b][r].size(); ++c)
        if (Rows[b][r][c] == Column) {
          VisibleBand = static_cast<int>(b);
          Row = static_cast<int>(r);
          Col = static_cast<int>(c);
          return true;
        }
  VisibleBand = Row = Col = -1;
  return false;
}

// Kind -3 carries a band, row and position to drop the column at; -2 means the point is in the
// panel but gives no new place.
TgxHeaderPosInfo GetHeaderDropPos(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int Column) {
  TgxHeaderPosInfo r;
  if (L.HeaderPanel.IsEmpty() || L.Bands.empty()) return r;
  TRect panel = L.HeaderPanel;
  panel.Right = L.Client.Right;
  if (!panel.Contains(P)) return r;
  r.Kind = -2;
  const TgxLayoutHeader* target = nullptr;
  bool before = false;
  for (const TgxLayoutHeader& h : L.Headers) {
    if (!h.Visible.Contains(P)) continue;
    if (h.Column == Column) {
      r = {h.Band, h.Row, h.Pos, -2};
      return r;
    }
    target = &h;
    // P counts as before the header in its left half, midpoint included: for a header from 100 to
    // 200, X 150 is before.
    before = P.X <= (h.Rect.Left + h.Rect.Right) / 2;
    break;
  }
  const TgxLayoutBand& last = L.Bands.back();
  if (!target) {
    if (P.X < last.Rect.Right) {
      // Below the rows of a band: a new header row under the cell above.
      for (auto it = L.Headers.rbegin(); it != L.Headers.rend(); ++it)
        if (it->Visible.Left <= P.X && P.X < it->Visible.Right && P.Y >= it->Rect.Bottom) {
          // Scanning backward finds the lowest row above P first. Moving a column alone in its row
          // to a new row under itself would change nothing.
          if (it->Column == Column && Tree.GetColumnsInBandRow(it->Band, it->Row) == 1) return r;
          r = {it->Band, it->Row + 1, it->Pos, -3};
          return r;
        }
      for (const TgxLayoutBand& b : L.Bands)
        if (b.Visible.Left <= P.X && P.X < b.Visible.Right && Tree.GetBandRowCount(b.Band) == 0) {
          r = {b.Band, 0, 0, -3};
          return r;
        }
      return r;
    }
    // Right of the last band: after the last cell of the header row under P.
    for (auto it = L.Headers.rbegin(); it != L.Headers.rend(); ++it)
      if (it->Band == last.Band && it->LastInRow && P.Y >= it->Rect.Top && P.Y < it->Rect.Bottom) {
        // Right of the last band, the column is put after the last cell of the header row under P.
        target = &*it;
        break;
      }
    if (!target) return r;
    if (target->Column == Column) return r;
    before = false;
  }
  // The dragged column leaves its place: positions after it in the same row move down one.
  int band = -1, row = -1, pos = -1;
  band = Tree.GetColumnBandIndex(Column);
  row = Tree.GetColumnRowIndex(Column);
  pos = Tree.GetColumnColIndex(Column);
  // When the dragged column sits left of the target in the same row, removing it shifts the target
  // left. Dragging from position 1 to before position 3 gives place 2, and to after it gives 3.
  const bool sameRowBefore = band == target->Band && row == target->Row && pos >= 0 && pos < target->Pos;
  int place = target->Pos;
  if (before) {
    if (sameRowBefore) place -= 1;
  } else if (!sameRowBefore) {
    place += 1;
  }
  r = {target->Band, target->Row, place, -3};
  // A place equal to the column's current one is reported as no move.
  if (band == r.BandIndex && row == r.RowIndex && pos == r.ColIndex) r.Kind = -2;
  return r;
}

// Returns -1 outside the band panel, 0 when no bands are laid out, -2 for no move, and otherwise
// the band index the dragged band would take.
int GetBandDropIndex(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int Band) {
  TRect panel = L.BandPanel;
  if (panel.IsEmpty()) return -1;
  panel.Right = L.Client.Right;
  if (!panel.Contains(P)) return -1;
  if (L.Bands.empty()) return 0;
  const int leftFixed = Tree.GetLeftFixedBandIndex(), rightFixed = Tree.GetRightFixedBandIndex();
  int target = -1;
  bool before = false;
  for (const TgxLayoutBand& b : L.Bands) {
    if (!(b.Visible.Left <= P.X && P.X < b.Visible.Right)) continue;
    if (b.Band == Band) return -2;
    // P counts as before the band in its left half.
    before = P.X <= (b.Rect.Left + b.Rect.Right) / 2;
    // No move when it would land where it is, before the left-fixed band or after the right-fixed one.
    if (Band >= 0 && ((before && b.Band == Band + 1) || (!before && b.Band == Band - 1))) return -2;
    // Dropping left of the left-fixed band or right of the right-fixed one is refused.
    if ((before && b.Band == leftFixed) || (!before && b.Band == rightFixed)) return -2;
    target = b.Band;
    break;
  }
  if (target < 0) {
    const TgxLayoutBand& last = L.Bands.back();
    // Right of the last band, the drop goes after it unless it is the dragged band or the
    // right-fixed one.
    if (P.X < last.Rect.Right || last.Band == Band || last.Band == rightFixed) return -2;
    target = last.Band;
    before = false;
  }
  // Removing a band that lies left of the target shifts the target down one: band 1 dropped before
  // band 4 gives 3, and band 5 dropped before band 4 gives 4. After the target, band 1 gives 4 and
  // band 5 gives 5.
  if (before) return Band >= 0 && Band < target ? target - 1 : target;
  return Band < 0 || Band > target ? target + 1 : target;
}
