// Bands and columns of the tree list without a window: displayed widths, the mouse's width changes,
// band and header entries of the layout, hit testing of edges and cells, cell rectangles.
#include <gtest/gtest.h>

#include <numeric>

#include "grids/TreeListLayout.h"
#include "tests/grids/TreeTestModel.h"

namespace {
using Band = ColumnTestTree::Band;
using Col = ColumnTestTree::Column;

// Three columns of 100 in one band under a 19-pixel header, rows of 18, 400 x 200 pixels.
struct Fixture {
  ColumnTestTree t;
  TgxTreeListLayout L;
  explicit Fixture(std::vector<Band> bands = {Band{}}, std::vector<Col> cols = {Col{}, Col{}, Col{}}) {
    t.bands = std::move(bands);
    t.cols = std::move(cols);
    t.Rebuild();
    t.Sizes.HeaderRowHeight = 19;
    t.Sizes.HeaderPanelHeight = 19;
    t.Sizes.RowHeight = 18;
    for (int i = 0; i < 5; ++i) t.Add()->SetStrings(0, std::to_string(i));
  }
  void Lay(int width = 400, int left = 0) { CalcTreeListLayout(t, {0, 0, width, 200}, L, left); }
  TgxTreeListHitInfo Hit(int x, int y) { return TreeListHitTest(t, L, {x, y}, L.LeftCoord); }
};

int Sum(const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); }
}  // namespace

TEST(TreeColumnLayout, BandWidthsWithAutoWidth) {
  struct Case {
    const char* name;
    std::vector<Band> bands;
    int area;
    std::vector<int> widths;
  };
  Band fixed100{100, 30, 0, false, true};
  const Case cases[] = {
      {"fits exactly", {Band{100}, Band{300}}, 400, {100, 300}},
      {"stretched in proportion", {Band{100}, Band{300}}, 800, {200, 600}},
      {"the last band takes the rounding", {Band{100}, Band{100}, Band{100}}, 400, {133, 133, 134}},
      {"a band that cannot be sized keeps its width", {fixed100, Band{100}, Band{300}}, 900, {100, 200, 600}},
      {"no sizable band: nothing divided by 0", {fixed100, fixed100}, 500, {100, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(c.bands, {});
    f.t.SetOptions(f.t.Options() | aoAutoWidth);
    EXPECT_EQ(f.t.GetBandDisplayWidths(c.area), c.widths);
    EXPECT_EQ(f.t.GetBandsAreaWidth(c.area), c.area);
  }
}

TEST(TreeColumnLayout, ColumnWidthsFitTheirBand) {
  struct Case {
    const char* name;
    std::vector<Col> cols;
    int bandWidth;
    int indent;
    std::vector<int> widths;
  };
  Col fixed50{0, 0, 50, 20, false, true};
  const Case cases[] = {
      {"scaled", {Col{0, 0, 100}, Col{0, 0, 100}}, 300, 0, {150, 150}},
      {"the last takes the rest", {Col{0, 0, 100}, Col{0, 0, 100}, Col{0, 0, 100}}, 200, 0, {67, 67, 66}},
      {"a column that cannot be sized keeps its width", {fixed50, Col{0, 0, 100}, Col{0, 0, 100}}, 450, 0,
       {50, 200, 200}},
      {"the first column of the first band carries the indent", {Col{0, 0, 100}, Col{0, 0, 100}}, 200, 16,
       {116, 100}},
      {"columns of width 0: nothing divided by 0", {Col{0, 0, 0, 0}, Col{0, 0, 0, 0}}, 100, 0, {0, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f({Band{}}, c.cols);
    f.t.indent = c.indent;
    EXPECT_EQ(f.t.GetRowColumnWidths(0, 0, c.bandWidth), c.widths);
  }
}

TEST(TreeColumnLayout, BandHeaderWidthFollowsTheWidestRow) {
  Fixture f({Band{250}}, {Col{0, 0, 80}, Col{0, 0, 90}, Col{0, 1, 300}});
  EXPECT_EQ(f.t.GetBandRowCount(0), 2);
  EXPECT_EQ(f.t.GetBandStoredWidth(0), 300);
  f.t.SetOptionsEx(f.t.OptionsEx() & ~aoBandHeaderWidth);
  EXPECT_EQ(f.t.GetBandStoredWidth(0), 250);
  // Never below the columns' least widths.
  f.t.bands[0].width = 10;
  EXPECT_EQ(f.t.GetBandStoredWidth(0), 40);
}

TEST(TreeColumnLayout, SizingAColumnWithAutoWidthSharesWithItsNeighbours) {
  Fixture f({Band{}}, {Col{0, 0, 100}, Col{0, 0, 100}, Col{0, 0, 200}});
  f.t.SetOptions(f.t.Options() | aoAutoWidth);
  // The last column of the row widened: the columns before it narrow in proportion.
  f.t.SizeColumnAuto(2, 300, 400);
  EXPECT_EQ(f.t.cols[0].width, 50);
  EXPECT_EQ(f.t.cols[1].width, 50);
  EXPECT_EQ(f.t.cols[2].width, 300);
  EXPECT_EQ(Sum(f.t.GetRowColumnWidths(0, 0, 400)), 400);
  // A middle column: only the columns after it give.
  f.t.SizeColumnAuto(0, 100, 400);
  EXPECT_EQ(f.t.cols[0].width, 100);
  EXPECT_EQ(f.t.cols[1].width + f.t.cols[2].width, 300);
  EXPECT_EQ(f.t.cols[1].width, 43);
}

TEST(TreeColumnLayout, SizingABandWithAutoWidth) {
  Fixture f({Band{100}, Band{100}, Band{200}}, {});
  f.t.SetOptions(f.t.Options() | aoAutoWidth);
  f.t.SizeBandAuto(0, 200, 400);
  EXPECT_EQ(f.t.bands[0].width, 200);
  EXPECT_EQ(f.t.bands[1].width, 67);
  EXPECT_EQ(f.t.bands[2].width, 133);
  // The last band sized: all bands before it give.
  f.t.SizeBandAuto(2, 200, 400);
  EXPECT_EQ(f.t.bands[0].width + f.t.bands[1].width, 200);
}

TEST(TreeColumnLayout, SizingAColumnWithoutAutoWidthGrowsItsBand) {
  Fixture f({Band{}}, {Col{0, 0, 100}, Col{0, 0, 100}, Col{0, 1, 100}, Col{0, 1, 100}});
  f.t.SetOptionsEx(f.t.OptionsEx() & ~aoBandHeaderWidth);
  f.t.bands[0].width = 200;
  f.t.SizeColumnInBand(0, 150, 400);
  EXPECT_EQ(f.t.bands[0].width, 250);
  EXPECT_EQ(f.t.cols[0].width, 150);
  EXPECT_EQ(f.t.cols[1].width, 100);
  // The other row is scaled to the new band width.
  EXPECT_EQ(f.t.cols[2].width + f.t.cols[3].width, 250);
  EXPECT_EQ(f.t.cols[2].width, 125);
}

TEST(TreeColumnLayout, BandAndHeaderEntries) {
  Fixture f({Band{}, Band{}}, {Col{0, 0, 100}, Col{0, 0, 100}, Col{1, 0, 150}, Col{1, 1, 50}, Col{1, 1, 100}});
  f.t.SetShowBands(true);
  f.t.Sizes.BandPanelHeight = 20;
  f.t.Sizes.HeaderPanelHeight = 38;
  f.t.headerRows = 2;
  f.Lay(600);
  ASSERT_EQ(f.L.Bands.size(), 2u);
  EXPECT_EQ(f.L.Bands[0].Rect, (TRect{0, 0, 200, 20}));
  EXPECT_EQ(f.L.Bands[1].Rect, (TRect{200, 0, 350, 20}));
  ASSERT_EQ(f.L.Headers.size(), 5u);
  // Band 0 has one header row: it reaches down to the panel's bottom.
  EXPECT_EQ(f.L.Headers[0].Rect, (TRect{0, 20, 100, 58}));
  EXPECT_EQ(f.L.Headers[2].Rect, (TRect{200, 20, 350, 39}));
  EXPECT_EQ(f.L.Headers[3].Rect, (TRect{200, 39, 250, 58}));
  EXPECT_EQ(f.L.Headers[4].Rect, (TRect{250, 39, 350, 58}));
  EXPECT_TRUE(f.L.Headers[0].FirstOfAll);
  EXPECT_TRUE(f.L.Headers[4].LastOfAll && f.L.Headers[4].LastInRow);
  EXPECT_TRUE(f.L.Headers[1].LastInRow && !f.L.Headers[1].LastOfAll);
  // Narrower than the view: the panels end at the last column.
  EXPECT_EQ(f.L.HeaderPanel.Right, 350);
  EXPECT_EQ(f.L.EmptyColumns, (TRect{350, 58, 600, 200}));
  EXPECT_EQ(f.L.CellsRight, 349);
  // Two header rows: each row shows two cell lines.
  EXPECT_EQ(f.L.RowEntries.front().Height, 36);
}

TEST(TreeColumnLayout, ScrollingRemovesAndClipsBands) {
  Fixture f({Band{200}, Band{200}, Band{200}}, {});
  f.Lay(300, 0);
  ASSERT_EQ(f.L.Bands.size(), 2u);  // the third starts beyond the view
  EXPECT_EQ(f.L.Bands[1].Visible, (TRect{200, 0, 300, 0}));
  f.Lay(300, 250);
  ASSERT_EQ(f.L.Bands.size(), 2u);
  EXPECT_EQ(f.L.Bands[0].Band, 1);  // the first scrolled out
  EXPECT_EQ(f.L.Bands[0].Rect.Left, -50);
  EXPECT_EQ(f.L.Bands[0].Visible.Left, 0);
}

TEST(TreeColumnLayout, FixedBandsStayInPlace) {
  Fixture f({Band{100, 30, 1}, Band{300}, Band{100, 30, 2}}, {});
  f.Lay(400, 50);
  ASSERT_EQ(f.L.Bands.size(), 3u);
  EXPECT_EQ(f.L.Bands[0].Rect, (TRect{0, 0, 100, 0}));
  EXPECT_EQ(f.L.Bands[1].Rect.Left, 50);  // 100 - 50
  EXPECT_EQ(f.L.Bands[1].Visible.Left, 100);
  EXPECT_EQ(f.L.Bands[2].Rect, (TRect{300, 0, 400, 0}));
  EXPECT_EQ(f.L.FixedLeft.Right, 100);
  EXPECT_EQ(f.L.FixedRight.Left, 300);
  EXPECT_EQ(f.L.Bands[1].Visible.Right, 300);
}

TEST(TreeColumnLayout, HitTestingBandEdges) {
  Fixture f({Band{100}, Band{100}}, {});
  f.t.SetShowBands(true);
  f.t.Sizes.BandPanelHeight = 20;
  f.Lay(400);
  struct Case {
    int x;
    TgxTreeListHitKind kind;
    int band;
  };
  const Case cases[] = {
      {50, htBand, 0},      {95, htBand, 0},  {96, htBandEdge, 0}, {99, htBandEdge, 0},
      {100, htBandEdge, 0}, {103, htBandEdge, 0}, {104, htBand, 1}, {196, htBandEdge, 1},
      {203, htBandEdge, 1}, {204, htNowhere, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TgxTreeListHitInfo h = f.Hit(c.x, 10);
    EXPECT_EQ(h.Kind, c.kind);
    EXPECT_EQ(h.Band, c.band);
  }
  // A band that may not be sized has no edge.
  f.t.bands[0].sizing = false;
  EXPECT_EQ(f.Hit(98, 10).Kind, htBand);
}

TEST(TreeColumnLayout, HitTestingHeaders) {
  Fixture f;
  f.Lay(400);
  struct Case {
    const char* name;
    int x;
    TgxTreeListHitKind kind;
    int column;
  };
  // The default one-band layout: the last header's edge sizes that column, no band edge.
  const Case cases[] = {
      {"a header", 50, htColumn, 0},
      {"its right edge", 97, htColumnEdge, 0},
      {"just right of it", 102, htColumnEdge, 0},
      {"the next header", 104, htColumn, 1},
      {"the last header's edge", 298, htColumnEdge, 2},
      {"right of the last header", 302, htColumnEdge, 2},
      {"beyond", 320, htNowhere, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TgxTreeListHitInfo h = f.Hit(c.x, 10);
    EXPECT_EQ(h.Kind, c.kind);
    EXPECT_EQ(h.Column, c.column);
  }
  // Column sizing off: no column edges.
  f.t.SetOptions(f.t.Options() & ~aoColumnSizing);
  EXPECT_EQ(f.Hit(97, 10).Kind, htColumn);
  // With bands shown the last header's edge sizes the band.
  f.t.SetOptions(f.t.Options() | aoColumnSizing);
  f.t.defaultLayout = false;
  f.t.SetShowBands(true);
  f.Lay(400);
  TgxTreeListHitInfo h = f.Hit(298, 10);
  EXPECT_EQ(h.Kind, htBandEdge);
  EXPECT_EQ(h.Band, 0);
}

TEST(TreeColumnLayout, HitTestingCells) {
  Fixture f;
  f.t.Sizes.ImageWidth = 16;
  f.Lay(400);
  // Rows start below the 19-pixel header; the tree column holds a 16-pixel step and the image.
  struct Case {
    int x;
    TgxTreeListHitKind kind;
    int column;
  };
  const Case cases[] = {
      {5, htIndent, -1}, {20, htIcon, -1}, {40, htLabel, 0}, {150, htLabel, 1}, {299, htLabel, 2}, {300, htRight, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    TgxTreeListHitInfo h = f.Hit(c.x, 19 + 18 + 5);
    EXPECT_EQ(h.Kind, c.kind);
    EXPECT_EQ(h.Column, c.column);
    EXPECT_EQ(h.Row, 1);
  }
}

TEST(TreeColumnLayout, CellAndEditorRectangles) {
  Fixture f;
  f.t.Sizes.ImageWidth = 16;
  f.Lay(400);
  const int row = 1, top = 19 + 18;
  // The tree column leaves out the tree elements.
  EXPECT_EQ(TreeListCellRect(f.t, f.L, row, 0), (TRect{32, top, 100, top + 18}));
  EXPECT_EQ(TreeListCellRect(f.t, f.L, row, 1), (TRect{100, top, 200, top + 18}));
  EXPECT_EQ(TreeListCellRect(f.t, f.L, row, 7), (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(TreeListCellRect(f.t, f.L, 99, 0), (TRect{-1, -1, -1, -1}));
  // With grid lines the editor stays off them, except at the right end.
  f.t.SetShowGrid(true);
  EXPECT_EQ(TreeListEditorRect(f.t, f.L, row, 1), (TRect{100, top, 199, top + 17}));
  EXPECT_EQ(TreeListEditorRect(f.t, f.L, row, 2).Right, 300);
}

TEST(TreeColumnLayout, ColumnPositionsGoRowByRowAcrossTheBands) {
  Fixture f({Band{}, Band{}}, {Col{0, 0}, Col{1, 0}, Col{0, 1}, Col{1, 1}, Col{0, 0}});
  std::vector<int> order;
  for (int p = 0; p < f.t.GetVisibleColumnPositions(); ++p) order.push_back(f.t.GetColumnAtPosition(p));
  EXPECT_EQ(order, (std::vector<int>{0, 4, 1, 2, 3}));
  EXPECT_EQ(f.t.GetColumnAtPosition(5), -1);
  EXPECT_EQ(f.t.GetPositionOfColumn(2), 3);
  EXPECT_EQ(f.t.GetPositionOfColumn(42), 0);
}

TEST(TreeColumnLayout, VisibleHeadersLeaveOutHiddenBandsColumnsAndEmptyRows) {
  TgxVisibleHeaders v;
  v.Build({true, false, true}, {{0, 2, true}, {1, 0, true}, {2, 0, true}, {0, 2, false}, {-1, 0, true}, {0, 2, true}});
  EXPECT_EQ(v.Bands, (std::vector<int>{0, 2}));
  EXPECT_EQ(v.RowCount(0), 1);  // row 2 is the band's first row
  EXPECT_EQ(v.ColumnsInRow(0, 0), 2);
  EXPECT_EQ(v.ColumnAt(0, 0, 1), 5);
  EXPECT_EQ(v.ColumnAt(1, 0, 0), 2);
  int b, r, c;
  EXPECT_FALSE(v.Place(1, b, r, c));  // in a hidden band
  EXPECT_TRUE(v.Place(2, b, r, c));
  EXPECT_EQ(b, 1);
  EXPECT_EQ(v.ColumnAt(5, 0, 0), -1);
  EXPECT_EQ(v.AbsoluteIndexOf(-1), -1);
}

TEST(TreeColumnLayout, CopiedLinesCarryNoTrailingTab) {
  Fixture f({Band{}, Band{}}, {Col{0, 0}, Col{1, 0}, Col{0, 0}});
  f.t.Items(0)->SetStrings(1, "b");
  f.t.Items(0)->SetStrings(2, "c");
  f.t.SetFocusedNode(f.t.Items(0), 0, false);
  // Columns in position order: 0, 2, then 1 in the second band. No header captions in this model.
  EXPECT_EQ(f.t.GetCopyText(), "\t\t\r\n0\tc\tb\r\n");
  f.t.SetOptions(f.t.Options() | aoMultiSelect);
  f.t.Items(3)->SetSelected(true);
  f.t.Items(1)->SetSelected(true);
  EXPECT_EQ(f.t.GetCopyText(), "\t\t\r\n1\t\t\r\n3\t\t\r\n");
  // Without columns the tree column alone.
  TestTree plain;
  plain.Add()->SetStrings(0, "only");
  plain.SetFocusedNode(plain.Items(0), 0, false);
  EXPECT_EQ(plain.GetCopyText(), "\r\nonly\r\n");
}
