// The memo's painting read back from the screen: special-character marks, selection fills, the
// gutter's glyphs, line colours, the right margin and range underlines.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/Bookmarks.h"
#include "editor/SourceMemo.h"

namespace {

class MemoPaint : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(80, 80, 460, 260);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 440, 220);
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void Options(uint32_t set, uint32_t clear = 0) {
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>((memo->Model().Options() | set) & ~clear));
    gui::PumpUntilIdle();
  }
  void Load(const std::string& text) {
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    gui::PumpUntilIdle();
  }
  void Capture() {
    memo->Repaint();
    gui::PumpUntilIdle();
    gui::CaptureToBitmap(*memo, shot);
  }
  TColor Px(int x, int y) const { return gui::PixelOf(shot, x, y); }
  int CellX(int column) const { return memo->TextLeft() + column * memo->CharWidth(); }
  // Pixels of the cell that differ from the colour.
  int Ink(int column, int line, TColor ground) const {
    int n = 0;
    for (int y = line * memo->LineHeight(); y < (line + 1) * memo->LineHeight(); ++y)
      for (int x = CellX(column); x < CellX(column + 1); ++x) n += Px(x, y) != ground;
    return n;
  }
  TColor Window() const { return static_cast<TColor>(ColorToRGB(memo->Settings().GetStyle(0).Background)); }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
  TBitmap shot;
};

}  // namespace

TEST_F(MemoPaint, SpecialCharactersMarkTabsBlanksAndLineEnds) {
  Options(smoSpecialChars, smoWordWrap | smoShowGutter);
  Load("a\tb c\r\nd");
  memo->SetSelection(0, 0);  // the caret out of the cells looked at
  Capture();
  const TColor ground = Window();
  ASSERT_TRUE(memo->FixedPitch());
  // "a" at 0, the tab over columns 1-3 with one mark at its first column, "b" at 4, a blank at 5.
  EXPECT_GT(Ink(1, 0, ground), 0);
  EXPECT_EQ(Ink(2, 0, ground), 0);
  EXPECT_EQ(Ink(3, 0, ground), 0);
  EXPECT_GT(Ink(5, 0, ground), 0);  // the blank's dot
  EXPECT_GT(Ink(7, 0, ground), 0);  // the end-of-line mark after "c"
  EXPECT_EQ(Ink(8, 0, ground), 0);
  // The last line has no line break: nothing after "d".
  EXPECT_GT(Ink(0, 1, ground), 0);
  EXPECT_EQ(Ink(1, 1, ground), 0);
  gui::CaptureToFile(*form, "memo-special-characters");
  // Switched off, the marks go.
  Options(0, smoSpecialChars);
  Capture();
  EXPECT_EQ(Ink(1, 0, ground), 0);
  EXPECT_EQ(Ink(5, 0, ground), 0);
  EXPECT_EQ(Ink(7, 0, ground), 0);
}

TEST_F(MemoPaint, SelectionFillsPastTheTextOnlyWhenItTakesTheLineBreak) {
  Options(0, smoWordWrap | smoShowGutter | smoSpecialChars);
  Load("abc\r\nabc\r\nabc");
  memo->SetSelection(1, 6);  // from "b" of the first line into the second
  Capture();
  const auto selection = static_cast<TColor>(ColorToRGB(memo->Settings().SelBackColor));
  const int beyond = CellX(20) + 2;
  EXPECT_EQ(Px(beyond, memo->LineHeight() / 2), selection);                          // the break is selected
  EXPECT_EQ(Px(beyond, memo->LineHeight() + memo->LineHeight() / 2), Window());      // it ends inside
  EXPECT_EQ(Px(CellX(0) + 1, 1), Window());                                        // "a" is not selected
  EXPECT_EQ(Px(CellX(0) + 1, memo->LineHeight() + 1), selection);                  // the second "a" is
  // Without the focus a hidden selection is not shown.
  form->SetFocus();
  memo->HideSelection = true;
  ::SetFocus(nullptr);
  Capture();
  EXPECT_EQ(Px(beyond, memo->LineHeight() / 2), Window());
}

TEST_F(MemoPaint, GutterGlyphsLineColoursMarginAndRanges) {
  Options(smoShowGutter | smoRightMargin, smoWordWrap | smoSpecialChars);
  memo->Settings().RightMargin = 12;
  memo->LineNumbers = true;
  Load("first line\r\nsecond line\r\nthird line\r\nfourth");
  TTextStore& store = memo->Store();
  store.NodeAtLine(1)->MarkBits |= 1u << 3;  // bookmark 3 on the second line
  store.SetLineColor(3, 0x00FFFF);            // the third line (1-based) in yellow
  store.Breakpoints()->Add(store.LineStart(3));
  store.SetRangeObjects(std::make_unique<TRangeObjectList>());
  store.RangeObjects()->Add(0, 5, 1, 0);  // "first"
  memo->SetSelection(0, 0);
  Capture();
  const int h = memo->LineHeight();
  const TColor face = static_cast<TColor>(ColorToRGB(memo->Settings().FaceColor));
  // The bookmark's glyph on the second row of the gutter, nothing on the first row's glyph place.
  auto glyphInk = [&](int line) {
    int n = 0;
    for (int y = line * h; y < (line + 1) * h; ++y)
      for (int x = 1; x < 16; ++x) n += Px(x, y) != face;
    return n;
  };
  EXPECT_GT(glyphInk(1), 20);
  EXPECT_GT(glyphInk(3), 20);  // the breakpoint's
  EXPECT_LT(glyphInk(0), 20);   // at most the digits of the line number
  // The line colour behind the third line's text; its text black.
  const TColor yellow = static_cast<TColor>(0x00FFFF);
  EXPECT_EQ(Px(CellX(15), 2 * h + h / 2), yellow);
  // The breakpoint line in its own colours (white on red).
  EXPECT_EQ(Px(CellX(15), 3 * h + h / 2), static_cast<TColor>(0x0000FF));
  // The right margin: a silver line at column 12 on rows without other colours.
  EXPECT_EQ(Px(CellX(12), h / 2), static_cast<TColor>(0xC0C0C0));
  // The range's wavy underline in red at the bottom of the first row, under "first" only.
  int red = 0, redAfter = 0;
  for (int y = h - 4; y < h; ++y) {
    for (int x = CellX(0); x < CellX(5); ++x) red += Px(x, y) == static_cast<TColor>(0x0000FF);
    for (int x = CellX(6); x < CellX(10); ++x) redAfter += Px(x, y) == static_cast<TColor>(0x0000FF);
  }
  EXPECT_GT(red, 8);
  EXPECT_EQ(redAfter, 0);
  gui::CaptureToFile(*form, "memo-gutter-marks");
  // A paint event takes the range over.
  int painted = 0;
  memo->OnPaintRange = [&](TObject*, HDC, TRangeObject* range, const TRect& rect) {
    ++painted;
    EXPECT_EQ(range->Start, 0);
    EXPECT_EQ(rect.Left, CellX(0));
    EXPECT_EQ(rect.Right, CellX(5));
  };
  Capture();
  EXPECT_GE(painted, 1);
}
