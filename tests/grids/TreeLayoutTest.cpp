#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "grids/TreeListLayout.h"
#include "tests/grids/TreeTestModel.h"

namespace {
void AddTop(TestTree& t, int n) {
  for (int i = 0; i < n; ++i) t.Add()->SetStrings(0, std::to_string(i));
}
}  // namespace

TEST(TreeLayout, AreasTopToBottom) {
  struct Case {
    const char* name;
    TgxTreeListSizes sizes;
    TRect client;
    TRect header, rows, indicator, footer;
  };
  TgxTreeListSizes none;
  TgxTreeListSizes panels;
  panels.BandPanelHeight = 20;
  panels.HeaderPanelHeight = 19;
  panels.FooterHeight = 24;
  panels.IndicatorWidth = 12;
  TgxTreeListSizes tall = panels;
  tall.HeaderPanelHeight = 200;
  const Case cases[] = {
      {"no panels: the rows fill the client", none, {0, 0, 200, 100}, {}, {0, 0, 200, 100}, {0, 0, 0, 100}, {}},
      {"bands, header, footer and indicator", panels, {0, 0, 200, 150},
       {12, 20, 200, 39}, {12, 39, 200, 126}, {0, 39, 12, 126}, {0, 126, 200, 150}},
      {"too short: rows of height 0", tall, {0, 0, 200, 150},
       {12, 20, 200, 220}, {12, 220, 200, 220}, {0, 220, 12, 220}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTree t;
    AddTop(t, 3);
    t.Sizes = c.sizes;
    TgxTreeListLayout L;
    CalcTreeListLayout(t, c.client, L);
    EXPECT_EQ(L.HeaderPanel, c.header);
    EXPECT_EQ(L.Rows, c.rows);
    EXPECT_EQ(L.Indicator.Top, c.indicator.Top);
    EXPECT_EQ(L.Indicator.Left, c.indicator.Left);
    EXPECT_EQ(L.Indicator.Right, c.indicator.Right);
    EXPECT_EQ(L.Footer, c.footer);
    EXPECT_EQ(L.RowEntries.empty(), c.rows.Height() == 0);
  }
}

TEST(TreeLayout, RowsThatFit) {
  TestTree t;
  AddTop(t, 10);
  t.Sizes.RowHeight = 18;
  TgxTreeListLayout L;
  CalcTreeListLayout(t, {0, 0, 100, 100}, L);
  ASSERT_EQ(L.RowEntries.size(), 6u);  // the sixth is partly shown
  EXPECT_EQ(L.LastFullRow, 4);
  EXPECT_EQ(L.RowEntries[5].Top, 90);
  EXPECT_TRUE(L.EmptyRows.IsEmpty());
  EXPECT_EQ(L.RowEntries[0].IndicatorKind, 1);  // the focused first row
  // Fewer rows than room: the empty rows area and a shorter indicator column.
  TestTree few;
  AddTop(few, 2);
  few.Sizes.RowHeight = 18;
  few.Sizes.IndicatorWidth = 12;
  CalcTreeListLayout(few, {0, 0, 100, 100}, L);
  EXPECT_EQ(L.RowEntries.size(), 2u);
  EXPECT_EQ(L.LastFullRow, 1);
  EXPECT_EQ(L.EmptyRows, (TRect{12, 36, 100, 100}));
  EXPECT_EQ(L.Indicator.Bottom, 36);
  // The rows start at the top node.
  t.SetTopIndex(7);
  CalcTreeListLayout(t, {0, 0, 100, 100}, L);
  ASSERT_EQ(L.RowEntries.size(), 3u);
  EXPECT_EQ(TestTree::Name(L.RowEntries[0].Node), "7");
}

TEST(TreeLayout, IndicatorKinds) {
  TestTree t;
  AddTop(t, 3);
  t.SetOptions(t.Options() | aoMultiSelect);
  t.Items(1)->SetSelected(true);
  EXPECT_EQ(t.GetIndicatorKind(t.Items(0), false), 1);
  EXPECT_EQ(t.GetIndicatorKind(t.Items(0), true), 5);
  EXPECT_EQ(t.GetIndicatorKind(t.Items(1), true), 4);
  EXPECT_EQ(t.GetIndicatorKind(t.Items(2), false), 0);
}

TEST(TreeLayout, RowHeightsAreMeasuredOnceUntilReset) {
  struct Counting : TestTree {
    int measured = 0;
    int MeasureRowHeight(TgxTreeListNode* n) override {
      ++measured;
      return TestTree::MeasureRowHeight(n);
    }
  } t;
  AddTop(t, 3);
  t.Sizes.RowHeight = 20;
  EXPECT_EQ(t.GetRowHeight(t.Items(0)), 20);
  EXPECT_EQ(t.GetRowHeight(t.Items(0)), 20);
  EXPECT_EQ(t.measured, 1);
  t.SetOptions(t.Options() | aoPreview);  // relayout forgets the measured heights
  t.Sizes.PreviewLineHeight = 10;
  EXPECT_EQ(t.GetRowHeight(t.Items(0)), 20 + 2 * 10 + 2);
  EXPECT_EQ(t.measured, 2);
}

TEST(TreeHitTest, PartsOfTheControl) {
  TestTree t;
  t.Build("a(b(c)),d");
  t.Find("a")->Expand(true);
  t.Sizes.RowHeight = 20;
  t.Sizes.HeaderPanelHeight = 18;
  t.Sizes.IndicatorWidth = 12;
  t.Sizes.FooterHeight = 20;
  t.Sizes.ImageWidth = 16;
  t.SetOptionsEx(t.OptionsEx() | aoRowSizing | aoHeaderPanelSizing);
  TgxTreeListLayout L;
  CalcTreeListLayout(t, {0, 0, 200, 160}, L);
  // Rows from y 18: a 18-38, b 38-58, c 58-78, d 78-98; rows left 12. Button steps of 16, then the
  // image (16), then the text.
  struct Case {
    TPoint p;
    TgxTreeListHitKind kind;
    const char* node;
  };
  const Case cases[] = {
      {{-1, 5}, htOutside, "-"},
      {{100, 5}, htNowhere, "-"},           // the header panel, but no header there
      {{5, 5}, htHeaderButton, "-"},
      {{100, 20}, htHeaderPanelEdge, "-"},   // within 4 pixels below the header panel
      {{100, 150}, htFooter, "-"},
      {{5, 45}, htIndicator, "b"},
      {{5, 55}, htRowEdge, "b"},             // last 4 pixels of b
      {{5, 40}, htRowEdge, "a"},             // first 4 pixels of b: a's edge
      {{5, 100}, htRowEdge, "d"},            // just below the indicator column
      {{5, 120}, htNowhere, "-"},
      {{12 + 7, 28}, htButton, "a"},
      {{12 + 16 + 3, 28}, htIcon, "a"},
      {{12 + 40, 28}, htLabel, "a"},
      {{12 + 3, 48}, htIndent, "b"},
      {{12 + 16 + 7, 48}, htButton, "b"},
      {{12 + 20, 68}, htIndent, "c"},        // no children: its button strip is indent
      {{12 + 32 + 5, 68}, htIndent, "c"},
      {{12 + 40, 88}, htLabel, "d"},
      {{100, 120}, htNowhere, "-"},          // below the rows
  };
  for (const Case& c : cases) {
    TgxTreeListHitInfo h = TreeListHitTest(t, L, c.p, 0);
    EXPECT_EQ(h.Kind, c.kind) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(TestTree::Name(h.Node), c.node) << c.p.X << "," << c.p.Y;
  }
  // The tree column moves with the left coordinate.
  EXPECT_EQ(TreeListHitTest(t, L, {12 + 7 - 5, 28}, 5).Kind, htButton);
}

TEST(TreePanning, DirectionAndSpeed) {
  struct Case {
    TPoint p;
    bool horz, vert;
    int direction, speed;
  };
  const TPoint start{500, 500};
  const Case cases[] = {
      {{500, 500}, true, true, 0, 0},
      {{515, 515}, true, true, 0, 0},    // still inside the 32 x 32 picture
      {{520, 500}, true, true, 3, 1},    // 4 pixels outside the half-width
      {{525, 500}, true, true, 3, 2},
      {{500, 424}, true, true, 2, 12},   // 60 pixels outside: fastest
      {{450, 530}, true, true, 1, 7},    // further out horizontally than vertically
      {{530, 530}, true, true, 4, 3},    // equal: vertical wins
      {{900, 500}, false, true, 0, 0},   // no horizontal bar: the dead zone spans the screen width
      {{900, 600}, false, true, 4, 12},
      {{500, 900}, true, false, 0, 0},
      {{400, 900}, true, false, 1, 12},
  };
  for (const Case& c : cases) {
    int direction = -1, speed = -1;
    bool left = false;
    PanDirection(start, c.p, 32, 32, c.horz, c.vert, {1280, 1024}, direction, speed, left);
    EXPECT_EQ(direction, c.direction) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(speed, c.speed) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(left, c.direction != 0);
  }
}

namespace {
// A tree whose groups end with row footers on the levels listed.
class FooterTree : public TestTree {
public:
  std::vector<int> footerLevels;
  bool IsLevelFooter(int Level) override {
    return std::find(footerLevels.begin(), footerLevels.end(), Level) != footerLevels.end();
  }
};
}  // namespace

TEST(TreeLayout, RowFootersEndTheirGroups) {
  // A (expanded): A1, A2 (expanded): A2a, A2b; B (collapsed): B1.
  FooterTree t;
  TgxTreeListNode* a = t.Add();
  TgxTreeListNode* a1 = a->AddChild();
  TgxTreeListNode* a2 = a->AddChild();
  TgxTreeListNode* a2a = a2->AddChild();
  TgxTreeListNode* a2b = a2->AddChild();
  TgxTreeListNode* b = t.Add();
  b->AddChild();
  a->Expand(false);
  a2->Expand(false);
  t.footerLevels = {1, 2};
  EXPECT_EQ(t.GetRowFooterCount(a2b), 0) << "no footers while ShowRowFooter is off";
  t.SetShowRowFooter(true);
  struct Case {
    const char* name;
    TgxTreeListNode* node;
    std::vector<int> levels;
  };
  const Case cases[] = {
      {"the last row under A2 ends A2's group, then A's", a2b, {2, 1}},
      {"a first child ends nothing", a2a, {}},
      {"an expanded node's children come after it", a2, {}},
      {"a middle child", a1, {}},
      {"top-level groups have no footer", b, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(t.GetRowFooterCount(c.node), static_cast<int>(c.levels.size()));
    for (size_t k = 0; k < c.levels.size(); ++k) EXPECT_EQ(t.GetRowFooterLevel(c.node, static_cast<int>(k)), c.levels[k]);
    EXPECT_EQ(t.GetRowFooterLevel(c.node, static_cast<int>(c.levels.size())), -1);
  }
  // Only the levels that have footers count; collapsing A2 makes A2 the last row of A's group.
  t.footerLevels = {1};
  EXPECT_EQ(t.GetRowFooterCount(a2b), 1);
  EXPECT_EQ(t.GetRowFooterLevel(a2b, 0), 1);
  a2->Collapse(false);
  EXPECT_EQ(t.GetRowFooterCount(a2), 1);
}

TEST(TreeLayout, RowFootersAndPreviewInTheRowAndUnderThePointer) {
  FooterTree t;
  TgxTreeListNode* a = t.Add();
  a->AddChild();
  TgxTreeListNode* last = a->AddChild();
  t.Add();
  a->Expand(false);
  t.footerLevels = {1};
  t.SetShowRowFooter(true);
  t.Sizes.RowHeight = 18;
  t.Sizes.RowFooterLineHeight = 20;
  t.Sizes.PreviewLineHeight = 11;
  t.SetPreviewLines(2);
  t.SetOptions(t.Options() | aoPreview);
  TgxTreeListLayout L;
  CalcTreeListLayout(t, {0, 0, 300, 400}, L);
  ASSERT_EQ(L.RowEntries.size(), 4u);
  const TgxLayoutRow& row = L.RowEntries[2];
  ASSERT_EQ(row.Node, last);
  // Cells, two preview lines and the footer, top to bottom.
  EXPECT_EQ(row.Height, 18 + 2 * 11 + 2 + 20);
  EXPECT_EQ(row.FooterCount, 1);
  EXPECT_EQ(TreeListPreviewRect(t, L, 2), (TRect{0, row.Top + 18, 300, row.Top + 42}));
  // The footer starts at the indent of the level it ends.
  EXPECT_EQ(TreeListRowFooterRect(t, L, 2, 0), (TRect{16, row.Top + 42, 300, row.Top + 62}));
  EXPECT_EQ(TreeListRowFooterRect(t, L, 2, 1), (TRect{-1, -1, -1, -1}));
  EXPECT_EQ(TreeListRowFooterRect(t, L, 1, 0), (TRect{-1, -1, -1, -1}));
  struct Hit {
    TPoint p;
    TgxTreeListHitKind kind;
    int footer;
  };
  const Hit hits[] = {
      {{100, row.Top + 5}, htLabel, -1},
      {{100, row.Top + 30}, htPreview, -1},
      {{100, row.Top + 50}, htRowFooter, 0},
      {{5, row.Top + 50}, htIndent, -1},  // left of the footer: the row's indent
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.p.Y - row.Top);
    TgxTreeListHitInfo info = TreeListHitTest(t, L, h.p, 0);
    EXPECT_EQ(info.Kind, h.kind);
    EXPECT_EQ(info.FooterIndex, h.footer);
    EXPECT_EQ(info.Node, last);
  }
}
