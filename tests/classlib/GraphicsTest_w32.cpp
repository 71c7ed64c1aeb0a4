// Canvas, drawing tools and bitmaps, drawn into memory bitmaps and read back pixel by pixel.
#include <gtest/gtest.h>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Graphics.h"

namespace {

// Sizes the bitmap and paints all of it in one colour; GdiFlush makes the batched GDI drawing
// reach the bitmap before any pixel is read back.
void Fill(TBitmap& b, int w, int h, TColor color) {
  b.SetSize(w, h);
  b.Canvas().Brush().SetColor(color);
  b.Canvas().FillRect(Rect(0, 0, w, h));
  GdiFlush();
}

// Each case draws a line along row 5 over a solid background, so pixel (4,5) shows how the mode
// mixes pen and background (pmXor of red on red gives black, pmMerge of red on blue gives
// fuchsia), while (4,2), off the line, must keep the background.
TEST(CanvasTest, PenModesCombineWithWhatLiesUnderThePen) {
  struct Case {
    TPenMode mode;
    TColor background, pen, expected;
  } cases[] = {
      {TPenMode::pmCopy, clWhite, clRed, clRed},
      {TPenMode::pmNot, clWhite, clRed, clBlack},
      {TPenMode::pmNot, clBlack, clRed, clWhite},
      {TPenMode::pmXor, clRed, clRed, clBlack},
      {TPenMode::pmNop, clBlue, clRed, clBlue},
      {TPenMode::pmWhite, clBlue, clRed, clWhite},
      {TPenMode::pmMask, clYellow, clRed, clRed},
      {TPenMode::pmMerge, clBlue, clRed, clFuchsia},
  };
  for (const Case& c : cases) {
    TBitmap b;
  Fill(b, 10, 10, c.background);
    b.Canvas().Pen().SetColor(c.pen);
    b.Canvas().Pen().SetMode(c.mode);
    b.Canvas().MoveTo(0, 5);
    b.Canvas().LineTo(10, 5);
    GdiFlush();
    EXPECT_EQ(gui::PixelOf(b, 4, 5), c.expected) << static_cast<int>(c.mode);
    EXPECT_EQ(gui::PixelOf(b, 4, 2), c.background);
  }
}

TEST(CanvasTest, ToolsMayChangeBetweenOperationsAndTextUsesTheFont) {
  TBitmap b;
  Fill(b, 100, 40, clWhite);
  TCanvas& c = b.Canvas();
  c.Brush().SetColor(clRed);
  c.FillRect(Rect(0, 0, 10, 10));
  c.Brush().SetColor(clBlue);  // while the red brush is selected
  c.FillRect(Rect(10, 0, 20, 10));
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetName("Courier New");
  c.Font().SetSize(10);
  int normal = c.TextWidth("selector");
  // Bold at double size must measure wider than the 10-point width saved in normal.
  c.Font().SetStyle(fsBold);
  c.Font().SetSize(20);
  EXPECT_GT(c.TextWidth("selector"), normal);
  EXPECT_GT(c.TextHeight("X"), 15);
  c.Font().SetColor(clLime);
  c.TextOut(30, 5, "W");
  GdiFlush();
  EXPECT_EQ(gui::PixelOf(b, 5, 5), clRed);
  EXPECT_EQ(gui::PixelOf(b, 15, 5), clBlue);
  bool anyGreen = false;
  // The search covers the area to the right of x=30, where the "W" starts, since which exact
  // pixels the glyph covers depends on the font.
  for (int y = 5; y < 35; ++y)
    for (int x = 30; x < 50; ++x) anyGreen |= gui::PixelOf(b, x, y) == clLime;
  EXPECT_TRUE(anyGreen) << "the text is drawn in the font's colour";
  // TextOut leaves the pen position at the end of the text, here 30 plus the width of "W".
  EXPECT_EQ(c.PenPos().X, 30 + c.TextWidth("W"));
}

// The bitmap goes to a file and back with its size and pixels intact; it is then drawn with the
// bottom-left pixel's colour taken as the see-through one.
TEST(BitmapTest, SavesAndLoadsItsFileImageAndDrawsTransparently) {
  TBitmap b;
  Fill(b, 6, 4, clFuchsia);
  b.Canvas().SetPixel(2, 1, clRed);
  GdiFlush();
  TempDir dir;
  b.SaveToFile(dir.File("a.bmp"));
  TBitmap loaded;
  loaded.LoadFromFile(dir.File("a.bmp"));
  EXPECT_EQ(loaded.Width(), 6);
  EXPECT_EQ(loaded.Height(), 4);
  EXPECT_EQ(gui::PixelOf(loaded, 2, 1), clRed);
  EXPECT_EQ(gui::PixelOf(loaded, 0, 3), clFuchsia);

  loaded.Transparent = true;  // transparent colour: the bottom-left pixel
  EXPECT_EQ(loaded.EffectiveTransparentColor(), clFuchsia);
  TBitmap target;
  Fill(target, 10, 10, clBlue);
  // Drawn at (1,1), the source's red pixel (2,1) lands at (3,2), and the fuchsia corner that lands
  // at (1,1) lets the blue show through.
  target.Canvas().Draw(1, 1, loaded);
  GdiFlush();
  EXPECT_EQ(gui::PixelOf(target, 3, 2), clRed);
  EXPECT_EQ(gui::PixelOf(target, 1, 1), clBlue);

  // Growing keeps the picture; new parts are white.
  loaded.SetSize(8, 4);
  EXPECT_EQ(gui::PixelOf(loaded, 2, 1), clRed);
  // Column 7 lies in the two columns added beyond the old width of 6.
  EXPECT_EQ(gui::PixelOf(loaded, 7, 0), clWhite);
}

// The handles are read while the bitmap lives; once its scope ends, GetObjectType returning 0 for
// each shows that the font, the brush and the memory context were deleted.
TEST(BitmapTest, FreedBitmapGivesBackItsCanvasToolsAndContext) {
  HGDIOBJ font, brush, context;
  {
    TBitmap b;
    Fill(b, 4, 4, clRed);
    // TextOut puts the font to use before its handle is taken.
    b.Canvas().TextOut(0, 0, "x");
    font = b.Canvas().Font().Handle();
    brush = b.Canvas().Brush().Handle();
    context = b.Canvas().Handle();
    ASSERT_NE(GetObjectType(font), 0u);
  }
  EXPECT_EQ(GetObjectType(font), 0u) << "font deleted";
  EXPECT_EQ(GetObjectType(brush), 0u) << "brush deleted";
  EXPECT_EQ(GetObjectType(context), 0u) << "memory context deleted";
}

TEST(BitmapTest, BrokenFilesAndMissingResourcesRaiseErrors) {
  TBitmap good;
  Fill(good, 4, 4, clRed);
  std::string image = good.SaveToString();
  std::string truncated = image.substr(0, image.size() - 10);
  std::string hugeWidth = image;
  // Bytes 18 to 20 are the low three bytes of biWidth (after the 14-byte file header and the
  // 4-byte biSize), so the width becomes enormous.
  hugeWidth[18] = '\xFF';
  hugeWidth[19] = '\xFF';
  hugeWidth[20] = '\xFF';
  std::string badOffset = image;
  // Bytes 10 and 11 are the low half of bfOffBits, which moves the pixel offset past the end of
  // the file.
  badOffset[10] = '\xFF';
  badOffset[11] = '\xFF';
  // An 8-bit picture needs its colour table between header and pixels; these headers promise one
  // that the file does not hold.
  auto paletted = [](uint32_t colorsUsed) {
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof(ih);
    ih.biWidth = 4;
    ih.biHeight = 4;
    ih.biPlanes = 1;
    ih.biBitCount = 8;
    // For 8 bits a biClrUsed of 0 asks for the full 256-entry table; 0x40000001 entries of 4 bytes
    // make 0x100000004 bytes, which wraps to 4 in 32 bits.
    ih.biClrUsed = colorsUsed;
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih) + 8;  // room for two colours only
    std::string s(reinterpret_cast<const char*>(&fh), sizeof(fh));
    s.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    // Eight bytes of colours (two entries), then 16 bytes of pixels, since each of the 4 rows of a
    // 4-wide 8-bit image takes 4 bytes.
    s.append(8 + 16, '\0');
    return s;
  };
  struct Case {
    const char* name;
    std::string data;
  } cases[] = {{"empty", ""}, {"not a bitmap", "GIF89a..................................................."},
               {"truncated pixels", truncated}, {"absurd width", hugeWidth}, {"offset past the end", badOffset},
               {"full colour table missing", paletted(0)}, {"colour count past the data", paletted(200)},
               {"colour count that wraps round", paletted(0x40000001u)}};
  for (const Case& c : cases) {
    TBitmap b;
    EXPECT_THROW(b.LoadFromString(c.data), EInvalidGraphic) << c.name;
  }
  TBitmap b;
  // A biClrUsed of 2 asks for exactly the eight colour bytes that are present.
  b.LoadFromString(paletted(2));
  EXPECT_EQ(b.Width(), 4) << "a table that fits is read";
  EXPECT_THROW(b.LoadFromResourceName(GetModuleHandleA(nullptr), "NO_SUCH_BITMAP"), EResNotFound);
  EXPECT_THROW(b.LoadFromResourceID(GetModuleHandleA(nullptr), 4711), EResNotFound);
  // A file that does not exist raises EInvalidGraphic as well.
  EXPECT_THROW(b.LoadFromFile("Z:\\no\\such\\file.bmp"), EInvalidGraphic);
}

TEST(BitmapTest, LoadsAPaletteBitmapResource) {
  // The system's check-mark bitmap: a small bitmap resource with a colour table.
  HMODULE user32 = GetModuleHandleA("user32.dll");
  // The assertion stops the test if user32 does not hold this bitmap resource (type 2 is
  // RT_BITMAP).
  ASSERT_NE(FindResourceA(user32, MAKEINTRESOURCEA(32760), MAKEINTRESOURCEA(2)), nullptr);
  TBitmap b;
  b.LoadFromResourceID(user32, 32760);
  EXPECT_GT(b.Width(), 4);
  EXPECT_GT(b.Height(), 4);
  bool twoColours = false;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) twoColours |= gui::PixelOf(b, x, y) != gui::PixelOf(b, 0, 0);
  EXPECT_TRUE(twoColours) << "the picture arrived, not an empty area";
}

}  // namespace
