/*
 * Tests for the tree list's paint helpers. Each one draws into an off-screen TBitmap and reads
 * single pixels back through Px. They check the shared resources (indicator glyphs, checkerboard
 * brush, cursors), wrapped-text line counts, and centred and transparent images. They also check
 * inverted frames and selections, and how cell text, indicator cells and header cells fill their
 * rectangles.
 */
#include <gtest/gtest.h>

#include "classlib/Application.h"
#include "grids/TreeListPaint.h"

namespace {

// GdiFlush makes pending GDI drawing reach the bits before they are read. The mask drops the byte
// above the colour, so results compare against the k constants below.
uint32_t Px(TBitmap& b, int x, int y) {
  GdiFlush();
  return b.Bits()[y * b.Width() + x] & 0xFFFFFF;
}

void Fill(TBitmap& b, int w, int h, TColor c) {
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(c);
  b.Canvas().FillRect({0, 0, w, h});
}

// Written in the order Px reads them, with red in the high byte. The TColor values the helpers
// take (clRed, clBlue) are a separate notation.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0xFF0000, kBlue = 0x0000FF;

}  // namespace

TEST(TreeListPaint, IndicatorGlyphsComeFromTheResources) {
  TCustomImageList& glyphs = IndicatorGlyphs();
  EXPECT_EQ(glyphs.Count(), 5);
  EXPECT_EQ(glyphs.Width(), 9);
  EXPECT_EQ(glyphs.Height(), 9);
  EXPECT_EQ(&glyphs, &IndicatorGlyphs());  // one list for every tree
  EXPECT_EQ(SharedGlyphBitmap(1).Width(), 12);
  EXPECT_EQ(SharedGlyphBitmap(2).Height(), 12);
  RegisterTreeListCursors();
  EXPECT_NE(Screen->Cursors(crGxTlDelete), Screen->Cursors(crArrow));
}

TEST(TreeListPaint, LineCountOfWrappedText) {
  TFont font;
  int h = 13;
  // Each case traces a limit: empty text gives 0, a line cap of 0 gives 0, a width that fits gives
  // 1, and a narrow width is cut at the cap of 3.
  EXPECT_EQ(LineCount("", 100, h, font, 5), 0);
  EXPECT_EQ(LineCount("word", 100, h, font, 0), 0);
  EXPECT_EQ(LineCount("word", 200, h, font, 5), 1);
  std::string longText;
  for (int i = 0; i < 40; ++i) longText += "several words ";
  EXPECT_EQ(LineCount(longText, 60, h, font, 3), 3);
  int lines = LineCount(longText, 200, h, font, 60);
  EXPECT_GT(lines, 3);
  EXPECT_LT(lines, 60);
  EXPECT_GE(LineCount("x", 10, 0, font, 2), 1);  // no division by a zero line height
}

TEST(TreeListPaint, CenteredImageOutOfRangeDrawsNothing) {
  TBitmap b;
  Fill(b, 20, 20, clWhite);
  // Index 5 is past the end of a five-glyph list. Index -1 and a null list must also leave every
  // pixel white.
  DrawCenteredImage(b.Canvas(), {0, 0, 20, 20}, &IndicatorGlyphs(), 5);
  DrawCenteredImage(b.Canvas(), {0, 0, 20, 20}, &IndicatorGlyphs(), -1);
  DrawCenteredImage(b.Canvas(), {0, 0, 20, 20}, nullptr, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(Px(b, x, y), kWhite) << x << "," << y;
  // The arrow: black pixels inside the centred 9 x 9 box only.
  DrawCenteredImage(b.Canvas(), {0, 0, 20, 20}, &IndicatorGlyphs(), 0);
  int black = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (Px(b, x, y) == kBlack) {
        ++black;
        // The 9 x 9 glyph centred in 20 pixels may only touch offsets 6 to 14 on each axis.
        EXPECT_TRUE(x >= 6 && x < 15 && y >= 6 && y < 15) << x << "," << y;
      }
  EXPECT_GT(black, 5);
}

TEST(TreeListPaint, CheckerboardBrushPattern) {
  HBRUSH brush = AcquireCheckerboardBrush();
  // A second acquire hands back the same brush, so the releases below are counted against one
  // shared object.
  EXPECT_EQ(AcquireCheckerboardBrush(), brush);  // shared
  TBitmap b;
  Fill(b, 8, 8, clRed);
  RECT r{0, 0, 8, 8};
  HDC dc = b.Canvas().Handle();
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  FillRect(dc, &r, brush);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(Px(b, x, y), (x % 2 == y % 2) ? kBlack : kWhite) << x << "," << y;
  ReleaseCheckerboardBrush();
  ReleaseCheckerboardBrush();
  ReleaseCheckerboardBrush();  // one too many does nothing
}

TEST(TreeListPaint, TransparentBitmapLeavesItsBackgroundOut) {
  TBitmap picture;
  Fill(picture, 10, 10, clWhite);
  picture.Canvas().Brush().SetColor(clBlue);
  picture.Canvas().FillRect({2, 2, 6, 6});
  TBitmap target;
  Fill(target, 20, 20, clRed);
  // The picture lands at offset 5, so its blue square at 2..5 covers target pixels 7..10, and 11
  // is red again.
  DrawTransparentBitmap(target.Canvas().Handle(), 5, 5, {0, 0, 10, 10}, picture);
  EXPECT_EQ(Px(target, 5, 5), kRed);      // picture background: the target shows through
  EXPECT_EQ(Px(target, 14, 14), kRed);
  EXPECT_EQ(Px(target, 7, 7), kBlue);     // the square
  EXPECT_EQ(Px(target, 10, 10), kBlue);
  EXPECT_EQ(Px(target, 11, 11), kRed);
  EXPECT_EQ(Px(target, 0, 0), kRed);      // outside untouched
}

TEST(TreeListPaint, InvertedFrameAndSelection) {
  TBitmap b;
  Fill(b, 10, 10, clWhite);
  HDC dc = b.Canvas().Handle();
  DrawInvertedFrame(dc, {1, 1, 9, 9});
  // The frame runs along pixels 1 through 8. Its inside at 5,5 and the outside at 0,0 stay white.
  EXPECT_EQ(Px(b, 1, 1), kBlack);  // a corner is inverted once
  EXPECT_EQ(Px(b, 8, 8), kBlack);
  EXPECT_EQ(Px(b, 8, 1), kBlack);
  EXPECT_EQ(Px(b, 5, 1), kBlack);
  EXPECT_EQ(Px(b, 1, 5), kBlack);
  EXPECT_EQ(Px(b, 5, 5), kWhite);
  EXPECT_EQ(Px(b, 0, 0), kWhite);
  Fill(b, 4, 4, clWhite);
  dc = b.Canvas().Handle();
  // Only the call with the last flag set inverts the cell.
  InvertSelection(dc, {0, 0, 4, 4}, true, false);
  EXPECT_EQ(Px(b, 2, 2), kWhite);
  InvertSelection(dc, {0, 0, 4, 4}, true, true);
  EXPECT_EQ(Px(b, 2, 2), kBlack);
}

TEST(TreeListPaint, CellTextFillsItsRectangle) {
  TBitmap b;
  Fill(b, 60, 18, clWhite);
  TgxCellText p;
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  p.Brush = brush;
  p.Color = clRed;
  p.TextColor = clWhite;
  PaintCellText(b.Canvas().Handle(), {0, 0, 60, 18}, p, "Wg");
  EXPECT_EQ(Px(b, 0, 0), kRed);
  EXPECT_EQ(Px(b, 59, 17), kRed);
  bool text = false;
  for (int x = 2; x < 30; ++x)
    for (int y = 1; y < 17; ++y) text |= Px(b, x, y) == kWhite;
  EXPECT_TRUE(text);
  // Through a work bitmap, which grows to the cell.
  TBitmap work;
  p.Work = &work;
  p.EndEllipsis = true;
  Fill(b, 60, 18, clWhite);
  // The cell here is 40 pixels wide (10 to 50), which is the least width the work bitmap may have
  // afterwards.
  PaintCellText(b.Canvas().Handle(), {10, 0, 50, 18}, p, "Wg");
  EXPECT_GE(work.Width(), 40);
  EXPECT_EQ(Px(b, 10, 0), kRed);
  EXPECT_EQ(Px(b, 5, 5), kWhite);
  DeleteObject(brush);
}

TEST(TreeListPaint, IndicatorAndHeaderCells) {
  TBitmap b, work;
  Fill(b, 40, 20, clWhite);
  // Glyph 1 drawn in a 12 x 18 indicator cell leaves black pixels in the middle. Pixel 20,10 lies
  // outside the cell and stays white.
  DrawIndicatorCell(b.Canvas().Handle(), {0, 0, 12, 18}, 1, false, work, nullptr);
  int dark = 0;
  for (int y = 3; y < 15; ++y)
    for (int x = 2; x < 10; ++x) dark += Px(b, x, y) == kBlack;
  EXPECT_GT(dark, 5);  // the arrow glyph
  EXPECT_EQ(Px(b, 20, 10), kWhite);
  TgxHeaderCell cell;
  cell.Text = "Name";
  cell.Sorted = 2;
  DrawHeaderCellBuffered(b.Canvas().Handle(), {12, 0, 40, 18}, cell, work);
  EXPECT_NE(Px(b, 20, 10), kWhite);  // button face
  // The header cell ends at 18, so row 19 must keep its background.
  EXPECT_EQ(Px(b, 20, 19), kWhite);  // below the cell
}
