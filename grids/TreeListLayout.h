// The layout record of the tree list: the rectangles of its panels and areas and the rows that fit,
// built for one paint or query from the sizes the window layer measured. Windowless.
#pragma once
#include <vector>

#include "classlib/Types.h"
#include "grids/TreeNodes.h"

// One row shown.
struct TgxLayoutRow {
  TgxTreeListNode* Node = nullptr;
  bool GroupRow = false;
  bool Selected = false;
  int Top = 0;
  int Height = 0;
  int FooterCount = 0;
  int FooterHeight = 0;
  int IndicatorKind = 0;
  int PreviewLines = 0;
  int LineCount = -1;
  TRect Bounds(const TRect& rows) const { return {rows.Left, Top, rows.Right, Top + Height}; }
};

struct TgxTreeListLayout {
  TRect Client, TopPanel, BandPanel, BandButton, HeaderPanel, HeaderButton, NewItemRow, NewItemIndicator;
  TRect Rows, Indicator, Footer, EmptyRows;
  std::vector<TgxLayoutRow> RowEntries;
  // Index of the last row that ends inside the rows area, -1 when none does.
  int LastFullRow = -1;
  int RowSeparatorWidth = 0;
};

// Builds the record for a client rectangle: panels top to bottom, then the rows from the top node.
void CalcTreeListLayout(TgxTreeListCore& Tree, const TRect& Client, TgxTreeListLayout& L);

// What lies under a client point; values are stored and compared as numbers.
enum TgxTreeListHitKind : uint8_t {
  htNowhere = 0, htColumn, htColumnEdge, htButton, htIcon, htStateIcon, htIndent, htLabel, htRight,
  htOutside, htTopPanel, htBandButton, htBand, htBandEdge, htHeaderButton, htIndicator, htNewItemRow,
  htRowFooter, htFooter, htBandPanelEdge, htHeaderPanelEdge, htRowEdge, htPreview
};

struct TgxTreeListHitInfo {
  int Band = -1;
  int Column = -1;
  TgxTreeListNode* Node = nullptr;
  int Row = -1;
  int FooterIndex = -1;
  TgxTreeListHitKind Kind = htOutside;
};

// The part of the tree under P, tried top to bottom on the layout record. LeftCoord shifts the tree
// column with the scrolling bands.
TgxTreeListHitInfo TreeListHitTest(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int LeftCoord);
