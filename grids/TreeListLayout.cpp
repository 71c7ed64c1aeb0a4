#include "grids/TreeListLayout.h"

#include <algorithm>

namespace {
// A strip of the given height below y, or an empty rectangle when the height is 0.
TRect Strip(int left, int y, int right, int height) {
  if (height <= 0) return {};
  return {left, y, right, y + height};
}
}  // namespace

void CalcTreeListLayout(TgxTreeListCore& Tree, const TRect& Client, TgxTreeListLayout& L) {
  L = TgxTreeListLayout();
  const TgxTreeListSizes& s = Tree.Sizes;
  L.Client = Client;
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
  L.NewItemRow = Strip(left, y, right, s.NewItemRowHeight);
  if (indicator > 0) L.NewItemIndicator = Strip(left, y, left + indicator, s.NewItemRowHeight);
  y += std::max(0, s.NewItemRowHeight);
  // The rows area never ends above its top, however short the control.
  int rowsBottom = std::max(y, Client.Bottom - std::max(0, s.FooterHeight));
  L.Rows = {left + indicator, y, right, rowsBottom};
  L.Indicator = {left, y, left + indicator, rowsBottom};
  L.Footer = {left, rowsBottom, right, Client.Bottom};
  if (L.Footer.Height() <= 0) L.Footer = {};
  L.RowSeparatorWidth = Tree.ShowGrid() ? Tree.RowSeparatorLineWidth() : 0;

  // Rows from the top node while their top lies above the rows-area bottom.
  int top = L.Rows.Top;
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
    if (top + row.Height <= L.Rows.Bottom) L.LastFullRow = static_cast<int>(L.RowEntries.size());
    L.RowEntries.push_back(row);
    top += row.Height;
  }
  if (top < L.Rows.Bottom) {
    L.EmptyRows = {L.Rows.Left, top, L.Rows.Right, L.Rows.Bottom};
    L.Indicator.Bottom = top;
  }
}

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
  if (L.BandPanel.Contains(P)) {
    h.Kind = htBand;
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
  if (L.HeaderPanel.Contains(P)) {
    h.Kind = htColumn;
    return h;
  }
  if (L.NewItemRow.Contains(P)) {
    h.Kind = htNewItemRow;
    return h;
  }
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
    return h;
  }
  if (!L.Rows.Contains(P)) return h;
  for (size_t i = 0; i < L.RowEntries.size(); ++i) {
    const TgxLayoutRow& row = L.RowEntries[i];
    if (P.Y < row.Top || P.Y >= row.Top + row.Height) continue;
    h.Row = static_cast<int>(i);
    h.Node = row.Node;
    h.Kind = htLabel;
    TgxTreeListCore::TreeElements e = Tree.GetTreeElements(row.Node);
    int x = P.X - (L.Rows.Left - LeftCoord);
    if (x < e.Text) {
      constexpr int step = 16;
      if (e.Button >= 0 && x >= e.Button && x < e.Button + step)
        h.Kind = htButton;
      else if (e.StateImage >= 0 && x >= e.StateImage && x < e.StateImage + Tree.Sizes.StateImageWidth)
        h.Kind = htStateIcon;
      else if (e.Image >= 0 && x >= e.Image && x < e.Image + Tree.Sizes.ImageWidth)
        h.Kind = htIcon;
      else
        h.Kind = htIndent;
    } else if (row.PreviewLines > 0) {
      int previewTop = row.Top + row.Height - row.FooterHeight - row.PreviewLines * Tree.Sizes.PreviewLineHeight - 2;
      if (P.Y >= previewTop && P.Y < row.Top + row.Height - row.FooterHeight) h.Kind = htPreview;
    }
    if (h.Kind == htLabel) h.Column = Tree.GetTreeColumn();
    return h;
  }
  return h;
}
