// The colour picker's sets and the chooser's box grid.
#include <gtest/gtest.h>

#include "app/pickers/ColorSets.h"

using namespace colorsets;

TEST(ColorSets, EachSetHoldsItsColoursInItsOrder) {
  EXPECT_EQ(ColorsOf(kqclStandardColors).size(), 16u);
  EXPECT_EQ(ColorsOf(kqclNamedColors).size(), 140u);
  EXPECT_EQ(ColorsOf(kqclSystemColors).size(), 28u);
  EXPECT_TRUE(ColorsOf(kqclCustomColors).empty());

  TkqColorRecArray safe = ColorsOf(kqclSafetyColors);
  ASSERT_EQ(safe.size(), 216u);
  EXPECT_EQ(safe[0].Value, RGBColor(0, 0, 0));
  // The safety set steps each channel by 0x33, with blue changing fastest. So index 36 = 1*36 +
  // 0*6 + 0 is green 0x33.
  EXPECT_EQ(safe[1].Value, RGBColor(0, 0, 0x33)) << "blue fastest";
  EXPECT_EQ(safe[6].Value, RGBColor(0x33, 0, 0)) << "then red";
  EXPECT_EQ(safe[36].Value, RGBColor(0, 0x33, 0)) << "green slowest";
  EXPECT_EQ(safe[215].Value, RGBColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(safe[0].Name, "Black");
  EXPECT_EQ(safe[1].Name, "");

  TkqColorRecArray grey = ColorsOf(kqclGrayScale);
  ASSERT_EQ(grey.size(), 256u);
  // Grey index i is (i,i,i).
  EXPECT_EQ(grey[128].Value, RGBColor(128, 128, 128));
  EXPECT_EQ(grey[128].Name, "Gray");

  TkqColorRecArray really = ColorsOf(kqclReallySafeColors);
  ASSERT_EQ(really.size(), 22u);
  EXPECT_EQ(really[0].Value, RGBColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(really[11].Value, RGBColor(0x33, 0x55, 0x33));
  EXPECT_EQ(really[21].Value, RGBColor(0, 0, 0));
}

TEST(ColorSets, TheNamedGridRunsFromBlackToWhite) {
  TkqColorRecArray named = ColorsOf(kqclNamedColors);
  SortByBrightness(named);
  EXPECT_EQ(named.front().Name, "Black");
  EXPECT_EQ(named.back().Name, "White");
  for (size_t i = 1; i < named.size(); ++i)
    EXPECT_LE(ColorLuminance(named[i - 1].Value), ColorLuminance(named[i].Value));
}

TEST(ColorSets, EqualBrightnessKeepsTheOrder) {
  // "a" and "b" have equal luminance, so a stable sort keeps them in order. The darker "c" moves
  // ahead of both.
  TkqColorRecArray c{{"a", RGBColor(10, 10, 10)}, {"b", RGBColor(10, 10, 10)}, {"c", RGBColor(0, 0, 0)}};
  SortByBrightness(c);
  EXPECT_EQ(c[0].Name, "c");
  EXPECT_EQ(c[1].Name, "a");
  EXPECT_EQ(c[2].Name, "b");
}

TEST(ColorSets, BoxesAreHitByGeometry) {
  TBoxGrid g;
  g.BoxWidth = 16;
  g.BoxHeight = 14;
  // The 70-pixel width holds four 16-pixel columns after the 1-pixel margin. The 5 spare pixels
  // are too few for a fifth column.
  g.Width = 1 + 16 * 4 + 5;  // four columns
  EXPECT_EQ(g.Columns(), 4);
  // Each case gives the index HitTest should return, or -1. Columns are 16 pixels wide from x=1,
  // so x=0 misses and x=17 is column 1. Row 1 starts at y=16. Example: (60,20) is column 3, row 1,
  // so 1*4+3 = 7. (1,30) would be index 8, which is -1 when only 8 boxes exist.
  struct Case {
    int x, y, count, index;
  } cases[] = {
      {1, 2, 10, 0},    {16, 15, 10, 0},  {17, 2, 10, 1},  {1, 16, 10, 4},   {0, 5, 10, -1},
      {60, 20, 10, 7},  {66, 5, 10, -1},  {1, 30, 8, -1},  {40, 40, 10, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(g.HitTest(c.x, c.y, c.count), c.index) << c.x << "," << c.y;
  // Cell 5 is column 1, row 1.
  EXPECT_EQ(g.CellLeft(5), 17);
  EXPECT_EQ(g.CellTop(5), 16);
  g.BoxWidth = 0;
  EXPECT_EQ(g.HitTest(5, 5, 10), -1) << "no division by a zero width";
}

TEST(ColorSets, HexTextIsRedGreenBlue) {
  // Red comes first in the hex text.
  EXPECT_EQ(HexText(RGBColor(0xFF, 0x80, 0x00)), "#FF8000");
  EXPECT_EQ(HexText(clBlack), "#000000");
}
