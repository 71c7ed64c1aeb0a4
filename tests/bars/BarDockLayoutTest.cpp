// Dock geometry: rows found at a point and bars placed along a row.
#include <gtest/gtest.h>

#include "bars/BarDockLayout.h"

namespace {

TgxDockBar Bar(int recorded, int minLength, int fullLength) {
  TgxDockBar b;
  b.Recorded = recorded;
  b.MinLength = minLength;
  b.FullLength = fullLength;
  b.HasMark = true;
  b.DepthFor = [full = fullLength](int length) { return length < full ? 50 : 26; };
  return b;
}

TEST(DockRow, ARowThatFitsKeepsRecordedPositionsInOrder) {
  std::vector<TgxDockBar> row{Bar(10, 30, 100), Bar(50, 30, 100), Bar(400, 30, 100)};
  int depth = LayoutDockRow(row, 450);
  EXPECT_EQ(depth, 26);
  EXPECT_EQ(row[0].Start, 0);     // moved left so the second fits after it
  EXPECT_EQ(row[1].Start, 100);   // after the first
  EXPECT_EQ(row[2].Start, 350);   // moved left to end by the row's end
  for (auto& b : row) EXPECT_FALSE(b.Truncated);
}

TEST(DockRow, ARowTooShortTruncatesLaterBarsAndTheFirstTakesTheRest) {
  std::vector<TgxDockBar> row{Bar(0, 30, 200), Bar(200, 30, 200), Bar(400, 30, 200)};
  int depth = LayoutDockRow(row, 300);
  EXPECT_TRUE(row[2].Truncated);
  EXPECT_GE(row[2].Length, 30);
  EXPECT_EQ(row[0].Start, 0);
  // The last truncated bar reaches the row's end.
  EXPECT_EQ(row[2].Start + row[2].Length, 300);
  EXPECT_EQ(depth, 50);  // a truncated bar measured at its length is deeper
  for (size_t i = 1; i < row.size(); ++i) EXPECT_GE(row[i].Start, row[i - 1].Start);
}

TEST(DockRow, WholeRowBarTakesTheWholeLength) {
  std::vector<TgxDockBar> row{Bar(40, 30, 600)};
  row[0].WholeRow = true;
  LayoutDockRow(row, 400);
  EXPECT_EQ(row[0].Start, 0);
  EXPECT_EQ(row[0].Length, 400);
  EXPECT_TRUE(row[0].Truncated);
  row[0].MultiLine = true;
  LayoutDockRow(row, 400);
  EXPECT_FALSE(row[0].Truncated);
}

TEST(DockRow, UseRestSpaceFillsTheGapToTheNextBar) {
  std::vector<TgxDockBar> row{Bar(0, 30, 100), Bar(150, 30, 50), Bar(380, 30, 100)};
  row[1].UseRestSpace = true;
  LayoutDockRow(row, 500);
  EXPECT_EQ(row[1].Start, 100);
  EXPECT_EQ(row[1].Start + row[1].Length, row[2].Start);
}

TEST(DockRow, ABarWithoutMarkNeedsRoomForIt) {
  std::vector<TgxDockBar> row{Bar(0, 30, 100)};
  row[0].HasMark = false;
  LayoutDockRow(row, 500);
  EXPECT_EQ(row[0].MinLength, 41);
}

struct RowCase {
  int coordinate;
  int index;
  bool newRow;
};

class DockRowHitTest : public testing::TestWithParam<RowCase> {};

TEST_P(DockRowHitTest, BandsAndStrips) {
  // Two rows, 26 pixels each, zone 23: strips 9..14 into each band.
  auto hit = FindDockRow({26, 26}, GetParam().coordinate, 23);
  EXPECT_EQ(hit.Index, GetParam().index) << GetParam().coordinate;
  EXPECT_EQ(hit.NewRow, GetParam().newRow) << GetParam().coordinate;
}

INSTANTIATE_TEST_SUITE_P(Table, DockRowHitTest,
                         testing::Values(RowCase{-40, 0, true},   // beyond the zone
                                         RowCase{-20, 0, true},   // just outside: a new first row
                                         RowCase{-12, 0, true},   // the outer strip
                                         RowCase{-3, 0, false},   // joins the first row
                                         RowCase{4, 0, false},    // inside row 0
                                         RowCase{11, 1, true},    // row 0's strip: new row after it
                                         RowCase{20, 1, false},   // after the strip: joins row 1
                                         RowCase{37, 2, true},    // row 1's strip: new last row
                                         RowCase{45, 2, true},    // after the last strip
                                         RowCase{80, 2, true}));  // past the rows

TEST(DockRowHit, NoRowsGiveANewFirstRow) {
  auto hit = FindDockRow({}, 5, 23);
  EXPECT_EQ(hit.Index, 0);
  EXPECT_TRUE(hit.NewRow);
}

TEST(DockColumn, FirstBarAtOrBeyondThePoint) {
  EXPECT_EQ(FindDockColumn({0, 100, 200}, 50), 1);
  EXPECT_EQ(FindDockColumn({0, 100, 200}, 0), 0);
  EXPECT_EQ(FindDockColumn({0, 100, 200}, 250), 3);
}

}  // namespace

namespace {

std::vector<TgxBarEntry> Entries(std::initializer_list<std::pair<int, bool>> entries) {
  std::vector<TgxBarEntry> out;
  for (auto [len, group] : entries) {
    TgxBarEntry e;
    e.Length = len;
    e.Depth = 22;
    e.BeginGroup = group;
    out.push_back(e);
  }
  return out;
}

TEST(BarEntries, OneLineWithSeparators) {
  auto e = Entries({{23, false}, {23, true}, {23, false}});
  auto r = LayoutBarEntries(e, 1000, false);
  EXPECT_EQ(r.Lines, 1);
  EXPECT_EQ(r.Length, 23 + 6 + 23 + 23);
  EXPECT_EQ(e[1].Rect.Left, 29);
  EXPECT_TRUE(e[1].SeparatorBefore);
  EXPECT_FALSE(r.Truncated);
}

TEST(BarEntries, ASingleLineTooNarrowIsTruncated) {
  auto e = Entries({{23, false}, {23, false}, {23, false}});
  auto r = LayoutBarEntries(e, 50, false);
  EXPECT_TRUE(r.Truncated);
  EXPECT_FALSE(e[1].Hidden);
  EXPECT_TRUE(e[2].Hidden);
  EXPECT_EQ(r.Length, 46);
}

// In recent-items mode a line that does not fit keeps the most recently used entries that fit,
// in their own order along the line.
TEST(BarEntries, ARecentLineKeepsTheMostRecentEntriesThatFit) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> entries;
    std::vector<int> rank;
    int limit;
    std::vector<int> lefts;  // -1: hidden
    bool truncated;
  };
  const Case cases[] = {
      // Recent order 1, 3, 2, 0: the first two fit (30 + 40), the third would not.
      {"most recent first", {{20, false}, {30, false}, {20, false}, {40, false}}, {3, 0, 2, 1}, 75,
       {-1, 0, -1, 30}, true},
      {"everything fits", {{20, false}, {30, false}, {20, false}}, {2, 0, 1}, 1000, {0, 20, 50}, false},
      {"the most recent alone, wider than the line", {{20, false}, {90, false}}, {1, 0}, 50, {-1, 0}, true},
      // The group's separator counts: 20 + 6 + 20 passes 45.
      {"a separator that does not fit", {{20, false}, {20, true}, {20, false}}, {0, 1, 2}, 45, {0, -1, -1}, true},
      // Without the group start between them the next two fit.
      {"a group start left out", {{20, false}, {20, true}, {20, false}}, {0, 2, 1}, 45, {0, -1, 20}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TgxBarEntry> e;
    for (auto [len, group] : c.entries) {
      TgxBarEntry x;
      x.Length = len;
      x.Depth = 22;
      x.BeginGroup = group;
      e.push_back(x);
    }
    auto r = LayoutRecentEntries(e, c.rank, c.limit);
    EXPECT_EQ(r.Truncated, c.truncated);
    for (size_t i = 0; i < e.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(e[i].Hidden, c.lefts[i] < 0);
      if (c.lefts[i] < 0) {
        EXPECT_TRUE(e[i].Rect.IsEmpty());
      } else {
        EXPECT_EQ(e[i].Rect.Left, c.lefts[i]);
        EXPECT_EQ(e[i].Rect.Right, c.lefts[i] + e[i].Length);
      }
    }
  }
}

TEST(BarEntries, WrappingBreaksBeforeTheLastGroupStart) {
  // a b | c d: the line breaks before c (the group start), not before d.
  auto e = Entries({{30, false}, {30, false}, {30, true}, {30, false}});
  auto r = LayoutBarEntries(e, 110, true);
  EXPECT_EQ(r.Lines, 2);
  EXPECT_EQ(e[2].Line, 1);
  EXPECT_TRUE(e[2].LineStart);
  EXPECT_EQ(e[2].Rect.Left, 0);
  // A line that begins at a group start has the separator above it.
  EXPECT_EQ(e[2].Rect.Top, 22 + 6);
  EXPECT_EQ(r.Depth, 22 + 6 + 22);
}

TEST(BarEntries, WrappingWithoutGroupsBreaksBeforeTheEntry) {
  auto e = Entries({{30, false}, {30, false}, {30, false}, {30, false}});
  auto r = LayoutBarEntries(e, 70, true);
  EXPECT_EQ(r.Lines, 2);
  EXPECT_EQ(e[2].Rect.Top, 22);
  EXPECT_EQ(r.Length, 60);
}

TEST(BarEntries, EntriesAreCentredAcrossTheirLine) {
  auto e = Entries({{30, false}, {30, false}});
  e[1].Depth = 30;
  LayoutBarEntries(e, 200, false);
  EXPECT_EQ(e[0].Rect.Top, 4);
  EXPECT_EQ(e[1].Rect.Top, 0);
}

}  // namespace
