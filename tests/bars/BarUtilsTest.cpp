// The windowless helpers of the bars: colour mixing, arrow geometry, caption texts and metrics.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "bars/BarUtils.h"
#include "classlib/Dependants.h"

namespace {

// One row of the mixing table: a base colour, the amount added to each of its red, green and blue
// channels, and the colour MixRGB must give back.
struct MixCase {
  TColor base;
  int dr, dg, db;
  TColor expected;
};

class MixRGBTest : public testing::TestWithParam<MixCase> {};

// Each channel is clamped on its own. For base (100, 40, 200) and (-79, -62, -18): red 100-79=21,
// green 40-62 clamps to 0, and blue 200-18=182, so the result is (21, 0, 182).
TEST_P(MixRGBTest, EveryChannelStaysWithinItsByte) {
  const MixCase& c = GetParam();
  EXPECT_EQ(MixRGB(c.base, c.dr, c.dg, c.db), c.expected);
}

// Positive amounts clamp the same way at the top. (10, 36, 106) plus (172, 153, 104) gives (182,
// 189, 210), while from (200, 200, 200) every channel passes 255 and caps there.
INSTANTIATE_TEST_SUITE_P(
    Table, MixRGBTest,
    testing::Values(
        // A light face plus (10, 10, 10); near white it caps at 255.
        MixCase{RGBColor(212, 208, 200), 10, 10, 10, RGBColor(222, 218, 210)},
        MixCase{RGBColor(250, 250, 250), 10, 10, 10, RGBColor(255, 255, 255)},
        // The manager's darkening brush (-79, -62, -18) on a dark scheme: no channel goes below 0,
        // none borrows from the next byte, and the result is never a system colour.
        MixCase{RGBColor(30, 40, 10), -79, -62, -18, RGBColor(0, 0, 0)},
        MixCase{RGBColor(100, 40, 200), -79, -62, -18, RGBColor(21, 0, 182)},
        MixCase{RGBColor(0, 0, 0), 0, 0, 16, RGBColor(0, 0, 16)},
        MixCase{RGBColor(10, 36, 106), 172, 153, 104, RGBColor(182, 189, 210)},
        MixCase{RGBColor(200, 200, 200), 172, 153, 104, RGBColor(255, 255, 255)}));

// Going -300 on every channel drives all three below zero for each grey tried (v = 0, 5, ...,
// 255), so every result must be plain black and never be read as a system colour.
TEST(MixRGB, NegativeAmountsNeverMakeASystemColour) {
  for (int v = 0; v < 256; v += 5) {
    TColor c = MixRGB(RGBColor(v, v, v), -300, -300, -300);
    EXPECT_FALSE(IsSystemColor(c));
    EXPECT_EQ(c, RGBColor(0, 0, 0));
  }
}

// A down arrow (true) takes its size from the rectangle's width; a right arrow (false) takes it
// from the height, as the last case shows with a height of 15.
TEST(Arrows, SizeFollowsTheRectangle) {
  EXPECT_EQ(ArrowSize(Bounds(0, 0, 16, 20), true), 3);   // S = 8
  EXPECT_EQ(ArrowSize(Bounds(0, 0, 17, 20), true), 5);   // S = 9
  EXPECT_EQ(ArrowSize(Bounds(0, 0, 4, 4), true), 3);     // never below 3
  EXPECT_EQ(ArrowSize(Bounds(0, 0, 10, 15), false), 5);  // right arrow from the height: S = 9
}

// The three points are the two base corners and the tip. For the 17 x 11 down arrow the base runs
// from x=4 to x=12 at y=3, and the tip sits at x=8, four rows lower. The right arrow is the same
// shape turned on its side.
TEST(Arrows, DownArrowIsCentred) {
  TArrowShape a = ArrowShape(Bounds(0, 0, 17, 11), true);  // N = 5
  EXPECT_EQ(a.P[0], TPoint(4, 3));
  EXPECT_EQ(a.P[1], TPoint(12, 3));
  EXPECT_EQ(a.P[2], TPoint(8, 7));
  TArrowShape r = ArrowShape(Bounds(0, 0, 11, 15), false);  // N = 5
  EXPECT_EQ(r.P[0], TPoint(3, 3));
  EXPECT_EQ(r.P[1], TPoint(3, 11));
  EXPECT_EQ(r.P[2], TPoint(7, 7));
}

// After all 256 bands have been asked for, the last band must end exactly on the rectangle's
// bottom, so no strip is left unpainted. Step 0 must give the start colour and step 255 the end
// colour, even when a channel falls, as with 200 going to 0.
TEST(Gradient, BandsCoverTheRectangleFromStartToEndColour) {
  TRect r = Bounds(0, 10, 5, 100);
  int top = r.Top;
  TRect last;
  for (int i = 0; i < 256; ++i) last = GradientBand(r, i, top);
  EXPECT_EQ(last.Bottom, r.Bottom);
  EXPECT_EQ(GradientColor(RGBColor(0, 0, 0), RGBColor(255, 100, 50), 0), RGBColor(0, 0, 0));
  EXPECT_EQ(GradientColor(RGBColor(0, 0, 0), RGBColor(255, 100, 50), 255), RGBColor(255, 100, 50));
  EXPECT_EQ(GradientColor(RGBColor(200, 0, 0), RGBColor(0, 0, 0), 255), RGBColor(0, 0, 0));
}

// A single & is dropped and && becomes one &, while a trailing & is kept. AcceleratorChar returns
// the character after a single &, and 0 when the & is doubled or last. CleanCaption also drops the
// trailing dots.
TEST(Texts, AcceleratorsAndCaptions) {
  EXPECT_EQ(ClampWidth(5), 20);
  EXPECT_EQ(ClampWidth(1000), 600);
  EXPECT_EQ(ClampWidth(77), 77);
  EXPECT_EQ(StripAccelerator("&File"), "File");
  EXPECT_EQ(StripAccelerator("Fish && Chips"), "Fish & Chips");
  EXPECT_EQ(StripAccelerator("Tail&"), "Tail&");
  EXPECT_EQ(CleanCaption("&Save..."), "Save");
  EXPECT_EQ(AcceleratorChar("&Open"), 'O');
  EXPECT_EQ(AcceleratorChar("Save &As"), 'A');
  EXPECT_EQ(AcceleratorChar("A && B"), 0);
  EXPECT_EQ(AcceleratorChar("End&"), 0);
  EXPECT_EQ(ItemVisibleOf(true), ivAlways);
  EXPECT_EQ(ItemVisibleOf(false), ivNever);
}

TEST(Metrics, RecentThreshold) {
  EXPECT_EQ(RecentThresholdFor(95), 20);
  EXPECT_EQ(RecentThresholdFor(99), 100);
  EXPECT_EQ(RecentThresholdFor(100), 0);
  EXPECT_EQ(RecentThresholdFor(150), 0);
  EXPECT_EQ(RecentThresholdFor(0), 1);
}

// Only 1, 4 and 8 bits with recent items on need the palette. Zero and negative depths fall into
// the not-needed case.
TEST(Metrics, OnlyPalettedDisplaysInRecentItemsModeNeedTheLessUsedPalette) {
  struct Case {
    int Bits;
    bool Recent, Needed;
  } cases[] = {{1, true, true},   {4, true, true},   {8, true, true},    {8, false, false}, {15, true, false},
               {16, true, false}, {24, true, false}, {32, true, false},  {0, true, false},  {-8, true, false}};
  // The streamed message names the failing depth and mode, since all the rows share one assertion.
  for (const Case& c : cases)
    EXPECT_EQ(LessUsedPaletteNeeded(c.Bits, c.Recent), c.Needed) << c.Bits << " bits, recent " << c.Recent;
}

TEST(Metrics, StyleAndSize) {
  auto flat = StyleMetrics(TgxBarManagerStyle::bmsFlat);
  EXPECT_EQ((std::array{flat.MetricA, flat.GripSize, flat.MetricC}), (std::array{1, 6, 8}));
  auto std_ = StyleMetrics(TgxBarManagerStyle::bmsStandard);
  EXPECT_EQ((std::array{std_.MetricA, std_.GripSize, std_.MetricC}), (std::array{2, 9, 2}));
  auto enh = StyleMetrics(TgxBarManagerStyle::bmsEnhanced);
  EXPECT_EQ((std::array{enh.MetricA, enh.GripSize, enh.MetricC}), (std::array{1, 6, 12}));
  // With the first flag set and 10, flat gives one pixel less arrow width (20) than the other two
  // styles (21).
  EXPECT_EQ(SizeMetrics(TgxBarManagerStyle::bmsEnhanced, true, 10).ArrowWidth, 21);
  EXPECT_EQ(SizeMetrics(TgxBarManagerStyle::bmsStandard, true, 10).ArrowWidth, 21);
  EXPECT_EQ(SizeMetrics(TgxBarManagerStyle::bmsFlat, true, 10).ArrowWidth, 20);
  auto m = SizeMetrics(TgxBarManagerStyle::bmsEnhanced, false, 9);
  EXPECT_EQ(m.GlyphSize, 16);
  EXPECT_EQ(m.ButtonHeight, 23);
  EXPECT_EQ(m.ButtonWidth, 22);
  EXPECT_EQ(m.ArrowWidth, 9);
  EXPECT_EQ(SizeMetrics(TgxBarManagerStyle::bmsFlat, false, 9).ArrowWidth, 8);
}

struct ReachCase {
  const char* what;
  TRect window, expected;
};

// The work area of these cases: (0, 0) to (1000, 700).
class KeepReachableTest : public testing::TestWithParam<ReachCase> {};

// A window that overlaps the work area at all is left alone. Otherwise it is moved onto the
// nearest edge. For a left of 1000 and a width of 200, the left becomes 1000-200=800. For a top of
// 900 and a height of 40, the top becomes 700-40=660. A window at -200 that only touches the left
// edge counts as outside. A window at top 680 reaches down to 720 and still overlaps, so it stays.
TEST_P(KeepReachableTest, AFloatingBarNeverLeavesTheWorkAreaWhole) {
  const ReachCase& c = GetParam();
  EXPECT_EQ(KeepReachable(c.window, Rect(0, 0, 1000, 700)), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeepReachableTest,
    testing::Values(
        ReachCase{"inside stays", Bounds(100, 100, 200, 40), Bounds(100, 100, 200, 40)},
        ReachCase{"partly off the left edge stays", Bounds(-150, 100, 200, 40), Bounds(-150, 100, 200, 40)},
        ReachCase{"wholly left: left edge", Bounds(-400, 100, 200, 40), Bounds(0, 100, 200, 40)},
        ReachCase{"touching the left edge from outside", Bounds(-200, 100, 200, 40), Bounds(0, 100, 200, 40)},
        ReachCase{"wholly above: top edge", Bounds(100, -90, 200, 40), Bounds(100, 0, 200, 40)},
        ReachCase{"left at the right edge: right edges meet", Bounds(1000, 100, 200, 40), Bounds(800, 100, 200, 40)},
        ReachCase{"top below the bottom: bottom edges meet", Bounds(100, 900, 200, 40), Bounds(100, 660, 200, 40)},
        ReachCase{"off a corner: both corrections", Bounds(3000, 5000, 200, 40), Bounds(800, 660, 200, 40)},
        ReachCase{"partly below stays", Bounds(100, 680, 200, 40), Bounds(100, 680, 200, 40)}));

// Something a watch can hold: it tells its dependants when it goes.
struct Watched {
  // Telling the dependants as the object is destroyed is what clears every watch still pointing at
  // it.
  ~Watched() { dependants.TellGone(); }
  TDependants& Dependants() { return dependants; }
  TDependants dependants;
  int value = 7;
};

TEST(BarWatch, AWatchForgetsWhatGoesAndLeavesWhatStays) {
  auto a = std::make_unique<Watched>();
  auto b = std::make_unique<Watched>();
  TWatch<Watched> first(a.get()), second(a.get());
  EXPECT_EQ(first->value, 7);
  {
    // A watch that goes first takes itself off the list.
    TWatch<Watched> shortLived(a.get());
  }
  // Moving to b before a goes means a's destruction must leave second untouched.
  second.Reset(b.get());
  // Destroying a must clear first, and the watch that went out of scope earlier must no longer be
  // on a's list.
  a.reset();
  EXPECT_FALSE(first) << "told when its object went";
  EXPECT_EQ(first.Get(), nullptr);
  ASSERT_TRUE(second) << "moved to another object before the first went";
  EXPECT_EQ(second.Get(), b.get());
  // Watching again after being told works as at first.
  first.Reset(b.get());
  // Both watches now hold b, so destroying it must clear both of them.
  b.reset();
  EXPECT_FALSE(first);
  EXPECT_FALSE(second);
}

}  // namespace
