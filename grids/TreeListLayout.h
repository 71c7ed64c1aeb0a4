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
  // Text lines of the row's cells with aoRowAutoHeight, -1 otherwise.
  int LineCount = -1;
  TRect Bounds(const TRect& rows) const { return {rows.Left, Top, rows.Right, Top + Height}; }
};

// One band shown: its visible index, its caption cell in the band panel (its horizontal extent even
// while the band panel is hidden) and the part of it inside the scrolling area.
struct TgxLayoutBand {
  int Band = -1;
  TRect Rect, Visible;
};

// One column header shown.
struct TgxLayoutHeader {
  int Column = -1;
  int Band = -1;  // visible band index
  int Row = 0;    // header row inside the band
  int Pos = 0;    // position inside that row
  int BandEntry = 0;
  TRect Rect, Visible;
  bool FirstInRow = false, LastInRow = false, FirstOfAll = false, LastOfAll = false;
  TgxTreeListColumnSort Sorted = csNone;
};

// A band without columns: the header rows under it.
struct TgxLayoutEmptyBand {
  int Band = -1;
  TRect Rect;
  bool Clipped = false;
};

struct TgxTreeListLayout {
  TRect Client, TopPanel, BandPanel, BandButton, HeaderPanel, HeaderButton, NewItemRow, NewItemIndicator;
  TRect Rows, Indicator, Footer, EmptyRows;
  // The strips of the rows area under the fixed bands, and right of the last column.
  TRect FixedLeft, FixedRight, EmptyColumns;
  std::vector<TgxLayoutBand> Bands;
  std::vector<TgxLayoutHeader> Headers;
  std::vector<TgxLayoutEmptyBand> EmptyBands;
  std::vector<TgxLayoutRow> RowEntries;
  // Index of the last row that ends inside the rows area, -1 when none does.
  int LastFullRow = -1;
  int RowSeparatorWidth = 0;
  int LeftCoord = 0;
  // Vertical extent of the band and header panels (kept while a panel is hidden, with height 0).
  int BandTop = 0, BandBottom = 0, HeaderTop = 0, HeaderBottom = 0;
  // The right edge of the last column in the rows area; the whole row without columns.
  int CellsRight = 0;
  int FirstBandExtent = 0;
  int FirstScrollingBand = -1, LastScrollingBand = -1;
  // Left edge of the column that shows the tree lines.
  int TreeLeft = 0;
  // Header entry of the tree column, -1 when it is not shown.
  int TreeHeader = -1;
  bool HasColumns() const { return !Headers.empty() || !Bands.empty(); }
  // The header entry of a column, -1 when it is not shown.
  int HeaderOf(int Column) const;
};

// The shown bands and, per shown band, its header rows of shown columns in column-list order: the
// cache through which the column layer answers the layout's questions. Rows without columns are
// left out, so that the band rows of a band count from 0 without gaps.
struct TgxVisibleHeaders {
  struct ColumnPlace {
    int Band = -1;  // absolute band index, -1 for none
    int Row = 0;
    bool Visible = true;
  };
  std::vector<int> Bands;  // absolute index of each visible band
  std::vector<std::vector<std::vector<int>>> Rows;
  void Build(const std::vector<bool>& BandVisible, const std::vector<ColumnPlace>& Columns);
  int BandCount() const { return static_cast<int>(Bands.size()); }
  int VisibleIndexOf(int AbsoluteBand) const;
  int AbsoluteIndexOf(int VisibleBand) const;
  int RowCount(int VisibleBand) const;
  int ColumnsInRow(int VisibleBand, int Row) const;
  int ColumnAt(int VisibleBand, int Row, int Col) const;
  // Visible band, band row and position of a column; false when it is not shown.
  bool Place(int Column, int& VisibleBand, int& Row, int& Col) const;
};

// Builds the record for a client rectangle: panels top to bottom, bands and headers left to right
// (the scrolling ones shifted by LeftCoord), then the rows from the top node.
void CalcTreeListLayout(TgxTreeListCore& Tree, const TRect& Client, TgxTreeListLayout& L, int LeftCoord = 0);

// The band and header entries of a layout whose areas are already set (part of CalcTreeListLayout).
void CalcBandsAndHeaders(TgxTreeListCore& Tree, TgxTreeListLayout& L);

// The cell of row entry Row under header entry Header: the place of the in-place editor. The tree
// column leaves out the tree elements. (-1, -1, -1, -1) for an entry that does not exist.
TRect TreeListCellRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Header);
// The cell narrowed so that the editor does not cover the grid lines. While the new-item row has the
// focus the editor lies in that row instead (Row is not used then).
TRect TreeListEditorRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Header);

// The left edge of the rows as they scroll (the tree column's band start), and their right edge.
int TreeListRowsLeft(const TgxTreeListLayout& L);
int TreeListRowsRight(const TgxTreeListLayout& L);
// The preview strip of row entry Row, under its cells and above its row footers; (-1, -1, -1, -1)
// for a row without preview lines.
TRect TreeListPreviewRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row);
// Row footer Index of row entry Row: one footer line high, from the indent of the level whose group
// it ends to the right edge of the cells; (-1, -1, -1, -1) when the row has no such footer.
TRect TreeListRowFooterRect(TgxTreeListCore& Tree, const TgxTreeListLayout& L, int Row, int Index);

// What lies under a client point; values are stored and compared as numbers.
enum TgxTreeListHitKind : uint8_t {
  htNowhere = 0, htColumn, htColumnEdge, htButton, htIcon, htStateIcon, htIndent, htLabel, htRight,
  htOutside, htTopPanel, htBandButton, htBand, htBandEdge, htHeaderButton, htIndicator, htNewItemRow,
  htRowFooter, htFooter, htBandPanelEdge, htHeaderPanelEdge, htRowEdge, htPreview
};

struct TgxTreeListHitInfo {
  int Band = -1;  // visible band index
  int Column = -1;
  TgxTreeListNode* Node = nullptr;
  int Row = -1;
  int FooterIndex = -1;
  TgxTreeListHitKind Kind = htOutside;
};

// The part of the tree under P, tried top to bottom on the layout record. LeftCoord shifts the tree
// column with the scrolling bands.
TgxTreeListHitInfo TreeListHitTest(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int LeftCoord);

// Where a dragged header would drop: Kind -1 outside the header panel (hide), -2 no move, -3 a
// place (band, header row, position).
struct TgxHeaderPosInfo {
  int BandIndex = -1, RowIndex = -1, ColIndex = -1, Kind = -1;
};
// The drop place of column Column dragged to P.
TgxHeaderPosInfo GetHeaderDropPos(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int Column);
// The new visible index of band Band (visible index, -1 when it comes from outside the panel)
// dragged to P; -1 outside the band panel (hide), -2 no move.
int GetBandDropIndex(TgxTreeListCore& Tree, const TgxTreeListLayout& L, TPoint P, int Band);

// Direction (0 none, 1 left, 2 up, 3 right, 4 down) and speed (0 to 12) of middle-button panning for
// the pointer at P, started at Start with a W x H picture. Without a horizontal (vertical) scroll bar
// the dead zone spans the whole screen width (height). Left is set once the pointer left the dead zone.
void PanDirection(TPoint Start, TPoint P, int W, int H, bool CanHorz, bool CanVert, TSize Screen, int& Direction,
                  int& Speed, bool& Left);
