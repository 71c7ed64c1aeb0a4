// The memo's painting read back from the screen: special-character marks, selection fills, the
// gutter's glyphs, line colours, the right margin and range underlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/Bookmarks.h"
#include "editor/Regions.h"
#include "editor/SourceMemo.h"
#include "editor/SourceMemoPaint.h"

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
  // The number of pixels that differ between what is on the screen (after a scroll) and a full
  // repaint; the screen kept under the name when any do.
  int DiffersFromAFullRepaint(const std::string& name) {
    HWND wnd = memo->Handle();
    auto screen = [&](TBitmap& bitmap) {
      HideCaret(wnd);
      gui::CaptureToBitmap(*memo, bitmap);
      ShowCaret(wnd);
    };
    gui::PumpUntilIdle();
    TBitmap scrolled, full;
    screen(scrolled);
    memo->Repaint();
    gui::PumpUntilIdle();
    screen(full);
    int n = 0;
    for (int y = 0; y < memo->ClientHeight(); ++y)
      for (int x = 0; x < memo->ClientWidth(); ++x) n += gui::PixelOf(scrolled, x, y) != gui::PixelOf(full, x, y);
    if (n) gui::CaptureToFile(*memo, "memo-scroll-" + name);
    return n;
  }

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
  store.NodeAtLine(1)->SetBookmarks(1u << 3);  // bookmark 3 on the second line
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

TEST_F(MemoPaint, ReadOnlyAndDisabledColoursReplaceTheRunsColours) {
  Options(0, smoWordWrap | smoShowGutter | smoSpecialChars);
  TSM_Style s0 = memo->Settings().GetStyle(0);
  s0.Foreground = 0x800000;  // navy on a light yellow, so white and silver stand out
  s0.Background = 0xE0FFFF;
  s0.UseDefaultForeground = s0.UseDefaultBackground = 0;
  memo->Settings().SetStyle(0, s0);
  Load("abc def");
  const COLORREF navy = 0x800000, yellow = 0xE0FFFF, white = 0xFFFFFF, silver = 0xC0C0C0, red = 0x0000FF;
  const auto selBack = ColorToRGB(memo->Settings().SelBackColor);
  const auto selText = ColorToRGB(memo->Settings().SelTextColor);
  using TStateColors = TCustomSourceMemo::TStateColors;
  const TStateColors readOnlyOn{true, true, true, 0xC0C0C0, 0xFFFFFF};
  const TStateColors readOnlyBackOnly{true, false, true, 0xC0C0C0, 0xFFFFFF};
  const TStateColors disabledOff{false, false, true, 0, 0xC0C0C0};
  const TStateColors disabledText{true, true, true, 0x0000FF, 0xC0C0C0};
  const TStateColors defaultsRO = memo->ReadOnlyColors, defaultsDis = memo->DisabledColors;
  struct Case {
    const char* name;
    bool enabled, readOnly, selected;
    TStateColors readOnlyColors, disabledColors;
    COLORREF cellBack, cellText, fill;  // under "abc", its text, right of the text
  };
  const Case cases[] = {
      {"plain", true, false, false, defaultsRO, defaultsDis, yellow, navy, yellow},
      {"read-only, its colours off by default", true, true, false, defaultsRO, defaultsDis, yellow, navy, yellow},
      {"read-only colours on", true, true, false, readOnlyOn, defaultsDis, white, silver, white},
      {"read-only background only", true, true, false, readOnlyBackOnly, defaultsDis, white, navy, white},
      {"read-only colours on, not for the selection", true, true, true, readOnlyOn, defaultsDis, selBack, selText, white},
      {"read-only colours on, memo not read-only", true, false, false, readOnlyOn, defaultsDis, yellow, navy, yellow},
      {"disabled: silver background, text as it was", false, false, false, defaultsRO, defaultsDis, silver, navy, silver},
      {"disabled with its text colour", false, false, false, defaultsRO, disabledText, silver, red, silver},
      {"disabled colours off", false, false, false, defaultsRO, disabledOff, yellow, navy, yellow},
      {"disabled and read-only: read-only last", false, true, false, readOnlyOn, defaultsDis, white, silver, white},
  };
  const int h = memo->LineHeight();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memo->ReadOnlyColors = c.readOnlyColors;
    memo->DisabledColors = c.disabledColors;
    memo->SetEnabled(true);
    memo->SetFocus();
    memo->SetReadOnly(c.readOnly);
    if (c.selected) memo->SetSelection(0, 3);
    else memo->SetSelection(7, 7);
    memo->SetEnabled(c.enabled);
    Capture();
    EXPECT_EQ(Px(CellX(1), 0), static_cast<TColor>(c.cellBack));
    EXPECT_EQ(Px(CellX(20) + 2, h / 2), static_cast<TColor>(c.fill));
    int textInk = 0;
    for (int y = 0; y < h; ++y)
      for (int x = CellX(0); x < CellX(3); ++x) textInk += Px(x, y) == static_cast<TColor>(c.cellText);
    EXPECT_GT(textInk, 5);
    // Below the text the memo shows the same ground.
    EXPECT_EQ(Px(CellX(20), 3 * h), static_cast<TColor>(c.fill));
    if (c.enabled && c.readOnly && !c.selected && c.readOnlyColors.On && c.readOnlyColors.TextOn)
      gui::CaptureToFile(*form, "memo-read-only-colours");
    if (!c.enabled && c.disabledColors.TextOn) gui::CaptureToFile(*form, "memo-disabled-colours");
  }
  memo->SetEnabled(true);
}

TEST_F(MemoPaint, MarksInAProportionalFontSitInTheirCharactersCells) {
  Options(0, smoSpecialChars | smoWordWrap | smoShowGutter);
  // A proportional face the system has (a bare prefix maps the Windows names to fixed faces).
  for (const char* face : {"DejaVu Sans", "Liberation Sans", "Tahoma", "Arial"}) {
    memo->Font().SetName(face);
    gui::PumpUntilIdle();
    if (!memo->FixedPitch()) break;
  }
  if (memo->FixedPitch()) GTEST_SKIP() << "no proportional font on this system";
  // Wide letters before the tab and narrow ones before the blank: a mark put by cells of the
  // average width lands far left of its character.
  Load("WWWWWW\tiii W");
  memo->SetSelection(0, 0);
  Capture();
  const int w = memo->ClientWidth(), h = memo->LineHeight();
  std::vector<TColor> plain;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) plain.push_back(Px(x, y));
  Options(smoSpecialChars);
  Capture();
  // Where the marks belong: the cells of the tab (to column 8) and of the blank, in the text's font.
  HDC dc = GetDC(memo->Handle());
  HGDIOBJ old = SelectObject(dc, memo->TextFont());
  auto extent = [&](const char* s) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, s, static_cast<int>(strlen(s)), &sz);
    return static_cast<int>(sz.cx);
  };
  const int left = memo->TextLeft();
  const int tabFrom = left + extent("WWWWWW");
  const int tabTo = std::max(left + extent("WWWWWW  "), tabFrom + extent("\xC2\xBB"));  // the tab mark, in UTF-8
  const int blankFrom = left + extent("WWWWWW  iii"), blankTo = left + extent("WWWWWW  iii ");
  SelectObject(dc, old);
  ReleaseDC(memo->Handle(), dc);
  ASSERT_GT(tabFrom, 8 * memo->CharWidth());  // the wide letters reach past eight average cells
  int inTab = 0, inBlank = 0, elsewhere = 0;
  for (int y = 0; y < h; ++y)
    for (int x = left + 3; x < w; ++x) {  // the caret stays out of it
      if (Px(x, y) == plain[static_cast<size_t>(y * w + x)]) continue;
      if (x >= tabFrom && x <= tabTo) ++inTab;
      else if (x >= blankFrom && x <= blankTo) ++inBlank;
      else ++elsewhere;
    }
  EXPECT_GT(inTab, 3);
  EXPECT_GT(inBlank, 0);
  EXPECT_EQ(elsewhere, 0);
  gui::CaptureToFile(*form, "memo-proportional-marks");
}

// Whether the ink of a cell has the shape of a return arrow: a bar across most of it, a stem down
// its right part, a point (the head) at its left end; a box (a face without the character) has
// edges all round instead, and an empty cell nothing.
static testing::AssertionResult LooksLikeAReturnArrow(const std::function<bool(int, int)>& ink, int w, int h) {
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ink(x, y)) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return testing::AssertionFailure() << "no ink at all";
  const int bw = right - left + 1, bh = bottom - top + 1;
  if (bw < 3 || bh < 3) return testing::AssertionFailure() << "ink of " << bw << " x " << bh << " only";
  auto rowInk = [&](int y) {
    int n = 0;
    for (int x = left; x <= right; ++x) n += ink(x, y);
    return n;
  };
  auto columnInk = [&](int x) {
    int n = 0;
    for (int y = top; y <= bottom; ++y) n += ink(x, y);
    return n;
  };
  int widestRow = 0;
  for (int y = top; y <= bottom; ++y) widestRow = std::max(widestRow, rowInk(y));
  int stem = 0;
  for (int x = left + bw / 2; x <= right; ++x) stem = std::max(stem, columnInk(x));
  if (widestRow * 2 < bw) return testing::AssertionFailure() << "no bar: widest row " << widestRow << " of " << bw;
  if (stem * 3 < bh) return testing::AssertionFailure() << "no stem at the right: " << stem << " of " << bh;
  if (columnInk(left) * 2 > bh) return testing::AssertionFailure() << "a left edge, not a head: " << columnInk(left);
  if (rowInk(top) * 2 > bw) return testing::AssertionFailure() << "a top edge: " << rowInk(top) << " of " << bw;
  return testing::AssertionSuccess();
}

// The arrow the memo draws itself has that shape at the sizes of common fonts.
TEST(MemoWrapArrow, TheDrawnArrowHasTheShapeOfAReturnArrow) {
  const std::pair<int, int> cells[] = {{5, 9}, {7, 13}, {8, 16}, {10, 19}, {13, 24}, {20, 37}};
  for (const auto& [w, h] : cells) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w + 1, h + 11);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, w + 1, h + 11};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    memopaint::DrawReturnArrow(dc, w, h);
    EXPECT_TRUE(LooksLikeAReturnArrow([&](int x, int y) { return (GetPixel(dc, x, y) & 0xFFFFFF) == 0; }, w + 1, h + 11));
    // Nothing outside its cell.
    int outside = 0;
    for (int y = 0; y < h + 11; ++y)
      for (int x = 0; x < w + 1; ++x) outside += (x >= w || y >= h) && (GetPixel(dc, x, y) & 0xFFFFFF) == 0;
    EXPECT_EQ(outside, 0);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

// A row that goes on in the next one ends in the wrap mark, drawn inverting the ground under it: the
// return arrow of the Symbol font (character 0xBF) where the face the system gives for "Symbol" has
// it, else an arrow of the memo's own in the same cell. Never an empty cell or a box.
TEST_F(MemoPaint, TheWrapMarkIsAReturnArrowInverted) {
  Options(smoSpecialChars | smoWordWrap, smoShowGutter);
  memo->Settings().WrapColumn = 10;
  memo->Model().SettingsChanged();
  Load("aaaa bbbb cccc dddd");
  memo->SetSelection(memo->Model().TextLength(), memo->Model().TextLength());
  ASSERT_GT(memo->Store().NodeCount(), 1);
  Capture();
  const TColor ground = Window();
  const TLineNode* first = memo->Store().NodeAtLine(0);
  const int drawn = first->Length - (first->Text[first->Length - 1] == ' ' ? 1 : 0);
  const int x0 = memo->TextLeft() + drawn * memo->CharWidth();
  // The glyph as the font draws it, black on white, when the face has it.
  HDC screen = GetDC(nullptr);
  LOGFONTA lf{};
  GetObjectA(GetStockObject(ANSI_VAR_FONT), sizeof lf, &lf);
  lf.lfHeight = -MulDiv(memo->Settings().FontSize, GetDeviceCaps(screen, LOGPIXELSY), 72);
  lf.lfWidth = 0;
  lf.lfCharSet = SYMBOL_CHARSET;
  lstrcpynA(lf.lfFaceName, "Symbol", LF_FACESIZE);
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const char glyph[] = {static_cast<char>(0xBF), static_cast<char>(0xBF), static_cast<char>(0xBF),
                        static_cast<char>(0xBF)};
  SIZE extent{};
  GetTextExtentPoint32A(dc, glyph, 4, &extent);
  WORD index = 0xFFFF;
  const bool hasGlyph = GetGlyphIndicesA(dc, glyph, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) == 1 && index != 0xFFFF && index != 0;
  char face[LF_FACESIZE] = "";
  GetTextFaceA(dc, LF_FACESIZE, face);
  SCOPED_TRACE(std::string("the face given for Symbol: ") + face + (hasGlyph ? ", with" : ", without") + " the arrow");
  const int w = extent.cx / 4, h = memo->LineHeight();
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w + 1, h);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, w + 1, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetTextColor(dc, 0);
  SetBkColor(dc, 0xFFFFFF);
  ExtTextOutA(dc, 0, 0, 0, nullptr, glyph, 1, nullptr);
  int expected = 0, matching = 0, stray = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool ink = (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
      const TColor at = Px(x0 + x, y);
      expected += ink;
      if (ink && at == static_cast<TColor>(ground ^ 0xFFFFFF)) ++matching;
      if (!ink && at != ground) ++stray;
    }
  SelectObject(dc, oldBitmap);
  SelectObject(dc, oldFont);
  DeleteObject(bitmap);
  DeleteObject(font);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  gui::CaptureToFile(*form, "memo-wrap-mark");
  gui::CaptureWindowToFile(form->Handle(), "memo-wrap-mark-window");
  ASSERT_GT(w, 2);
  // Every pixel of the cell is the ground or its inverse, and the inverse has the arrow's shape.
  int other = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) other += Px(x0 + x, y) != ground && Px(x0 + x, y) != static_cast<TColor>(ground ^ 0xFFFFFF);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(LooksLikeAReturnArrow([&](int x, int y) { return Px(x0 + x, y) == static_cast<TColor>(ground ^ 0xFFFFFF); }, w, h));
  if (hasGlyph && expected > 4) {
    // The face's own arrow, pixel for pixel.
    EXPECT_EQ(matching, expected) << "every pixel of the arrow, inverted";
    EXPECT_EQ(stray, 0) << "nothing else in its cell";
  }
}

// A typed character leaves its row to the next WM_PAINT: right after the WM_CHAR, the window's
// update region is that row alone, not the rows below it nor the whole window, and nothing was
// painted inside the key's handling. Then the row paints with the character in it.
TEST_F(MemoPaint, ATypedCharacterInvalidatesOnlyItsRowAndPaintsLater) {
  Options(smoShowGutter, smoWordWrap);
  std::string text;
  for (int i = 0; i < 1000; ++i) text += ".rule-" + std::to_string(i) + " { color: red; }\r\n";
  Load(text);
  // The caret inside the rule of the middle line, that line somewhere in the middle of the view.
  const int32_t line = 500;
  const int32_t at = static_cast<int32_t>(text.find(".rule-500 {") + std::strlen(".rule-500 {"));
  memo->SetSelection(memo->Model().FromExternal(at), memo->Model().FromExternal(at));
  memo->Perform(SM_TOPLINE, smfSet, line - 3);
  gui::PumpUntilIdle();
  ASSERT_EQ(memo->TopLine(), line - 3);
  const TPoint caret = memo->CaretPoint();
  ASSERT_GT(caret.Y, 0);
  const int rowTop = caret.Y, rowBottom = caret.Y + memo->LineHeight();

  SendMessageA(memo->Handle(), WM_CHAR, 'x', 1);
  ASSERT_NE(memo->GetText().find(".rule-500 {x color"), std::string::npos);
  RECT box{};
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetUpdateRgn(memo->Handle(), region, FALSE);
  GetRgnBox(region, &box);
  DeleteObject(region);
  EXPECT_NE(kind, NULLREGION) << "the row was painted inside the WM_CHAR";
  EXPECT_EQ(box.top, rowTop);
  EXPECT_EQ(box.bottom, rowBottom);

  // The normal paint draws it: the region is empty afterwards and the row shows the new letter.
  gui::PumpUntilIdle();
  RECT left{};
  EXPECT_FALSE(GetUpdateRect(memo->Handle(), &left, FALSE));
  Capture();
  const int column = at - static_cast<int32_t>(text.find(".rule-500"));
  EXPECT_GT(Ink(column, line - memo->TopLine(), Window()), 0);
}

// The caret is put in its place at the end of each paint. A typed character leaves its row to the next paint,
// and that paint puts the caret behind the character: the key itself does not make it (the caret
// stays where the last paint left it until then). A key that leaves nothing to paint (a cursor key
// without the caret-line frame) moves the caret at once.
TEST_F(MemoPaint, TheCaretFollowsATypedCharacterWithItsPaintAndACursorKeyAtOnce) {
  Options(0, smoWordWrap | smoShowGutter);
  Load("abc\r\ndef\r\n");
  memo->SetSelection(1, 1);
  gui::PumpUntilIdle();
  auto shown = [] {
    POINT p{};
    GetCaretPos(&p);
    return TPoint{p.x, p.y};
  };
  const TPoint before = memo->CaretPoint();
  ASSERT_EQ(shown().X, before.X);
  ASSERT_EQ(shown().Y, before.Y);

  SendMessageA(memo->Handle(), WM_CHAR, 'x', 1);
  RECT pending{};
  ASSERT_TRUE(GetUpdateRect(memo->Handle(), &pending, FALSE));
  EXPECT_EQ(shown().X, before.X) << "the caret was made inside the key's handling";
  gui::PumpUntilIdle();
  const TPoint typed = memo->CaretPoint();
  EXPECT_EQ(typed.X, before.X + memo->CharWidth());
  EXPECT_EQ(shown().X, typed.X);
  EXPECT_EQ(shown().Y, typed.Y);

  SendMessageA(memo->Handle(), WM_KEYDOWN, VK_RIGHT, 1);
  SendMessageA(memo->Handle(), WM_KEYUP, VK_RIGHT, static_cast<LPARAM>(0xC0000001u));
  EXPECT_FALSE(GetUpdateRect(memo->Handle(), &pending, FALSE));
  const TPoint moved = memo->CaretPoint();
  EXPECT_EQ(moved.X, typed.X + memo->CharWidth());
  EXPECT_EQ(shown().X, moved.X);
  EXPECT_EQ(shown().Y, moved.Y);
}

// The caret is made once and kept while its size stays, so whatever moves the text or the view must
// still leave the system's caret of the memo's thread in the memo, in the caret's cell and of its
// size: after a paint, a scroll that moves the pixels (the system moves the caret with them) with
// the caret going down as far in the same step, a fold above it, the focus leaving and coming
// back, the window made anew, a larger font, the block caret of overwrite mode, and the caret scrolled out of view (no
// caret) and back.
TEST_F(MemoPaint, TheCaretKeptAcrossPaintsStaysInItsCellAndOfItsSize) {
  constexpr uint32_t kBlockCaret = 0x100000;  // a block caret in overwrite mode
  Options(0, smoWordWrap | smoShowGutter | kBlockCaret);
  std::string text = "a{hid\r\nden}b\r\n";
  for (int i = 0; i < 80; ++i) text += "line " + std::to_string(i) + "\r\n";
  Load(text);
  const int32_t row4 = memo->Store().LineStart(4) + 2;  // "line 2", after "li"
  memo->SetSelection(row4, row4);
  gui::PumpUntilIdle();
  struct Step {
    const char* what;
    std::function<void()> run;
    bool shown;
  } steps[] = {
      {"a typed character", [&] { SendMessageA(memo->Handle(), WM_CHAR, 'x', 1); }, true},
      {"a scroll of the pixels with the caret a row down",
       [&] {
         memo->Perform(SM_TOPLINE, smfSet, 1);
         const int32_t below = memo->Store().LineStart(memo->Store().LineOf(memo->CaretOffset()) + 1) + 2;
         memo->SetSelection(below, below);
       },
       true},
      {"a fold above the caret, the view at the top",
       [&] {
         memo->Perform(SM_TOPLINE, smfSet, 0);
         ASSERT_TRUE(CollapseRegion(memo->Document(), 1, 12, 0));
         memo->Invalidate();
       },
       true},
      {"the focus away",
       [&] {
         form->SetFocus();
         ::SetFocus(form->Handle());
       },
       false},
      {"the focus back", [&] { memo->SetFocus(); }, true},
      {"the window made anew",
       [&] {
         memo->RecreateWnd();
         memo->SetFocus();
       },
       true},
      {"a larger font", [&] { memo->Font().SetSize(memo->Font().Size() * 2); }, true},
      {"overwrite mode with a block caret",
       [&] {
         Options(kBlockCaret);
         gui::PressKey(*memo, VK_INSERT);
       },
       true},
      {"insert mode again", [&] { gui::PressKey(*memo, VK_INSERT); }, true},
      {"the caret scrolled out of view", [&] { memo->Perform(SM_TOPLINE, smfSet, 40); }, false},
      {"the caret scrolled back", [&] { memo->Perform(SM_TOPLINE, smfSet, 0); }, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    gui::PumpUntilIdle();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    if (!step.shown) {
      EXPECT_NE(info.hwndCaret, memo->Handle());
      continue;
    }
    ASSERT_EQ(info.hwndCaret, memo->Handle());
    const TPoint at = memo->CaretPoint();
    EXPECT_EQ(info.rcCaret.left, at.X);
    EXPECT_EQ(info.rcCaret.top, at.Y);
    EXPECT_EQ(info.rcCaret.bottom - info.rcCaret.top, memo->LineHeight());
    const int width = memo->InsertMode() ? 2 : memo->CharWidth();
    EXPECT_EQ(info.rcCaret.right - info.rcCaret.left, width);
  }
}

// A change of a bar's range alone (a line growing, lines added, the thumb where it was) waits for a
// pause in the typing and then comes in one step: the bar is not redrawn for every key.
TEST_F(MemoPaint, ABarsRangeAloneFollowsTheTypingAfterThePause) {
  Options(0, smoWordWrap);
  std::string lines;
  for (int i = 0; i < 60; ++i) lines += "line\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::string typed;
    int bar;
  } cases[] = {
      {"a line growing", "ab", std::string(10, 'x'), SB_HORZ},
      {"lines added", lines, "\r\r\r", SB_VERT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.text);
    memo->SetSelection(2, 2);
    gui::PumpUntilIdle();
    auto bar = [&] {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(memo->Handle(), c.bar, &si);
      return si;
    };
    const SCROLLINFO before = bar();
    for (char ch : c.typed) SendMessageA(memo->Handle(), WM_CHAR, static_cast<unsigned char>(ch), 1);
    UpdateWindow(memo->Handle());
    const int grown = static_cast<int>(c.typed.size());
    ASSERT_EQ(memo->LeftColumn(), 0);
    ASSERT_EQ(memo->TopLine(), 0);
    // The keys and their paint: the bar as it was, its new range waiting.
    EXPECT_TRUE(memo->ScrollRangeWaiting());
    EXPECT_EQ(bar().nMax, before.nMax);
    EXPECT_EQ(bar().nPos, before.nPos);
    // The pause: the range is the text's.
    const auto typed = std::chrono::steady_clock::now();
    EXPECT_TRUE(gui::PumpUntil([&] { return bar().nMax == before.nMax + grown; }, 5000)) << bar().nMax;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - typed).count(),
              static_cast<long long>(TCustomSourceMemo::kScrollRangePauseMs) - 30);
    EXPECT_FALSE(memo->ScrollRangeWaiting());
    EXPECT_EQ(bar().nPos, before.nPos);
  }
}

// A bar is given its new place at every move of the view but drawn only when it looks otherwise:
// what the screen shows of it is at every step what a full redraw of it shows, and what it holds is
// the view's place.
TEST_F(MemoPaint, TheScrollBarShownIsTheBarHeldWhereverTheViewMoves) {
  // Every third line reaches far past the right edge: a Down from its end onto a short line goes
  // back sideways as it goes down, and onto the next long one out again.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 3 == 0 ? std::string(150, 'x') : "") + "\r\n";
  Load(text);
  HWND w = memo->Handle();
  // A bar's pixels as the window shows them now.
  auto barPixels = [&](int bar) {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    EXPECT_TRUE(GetScrollBarInfo(w, bar == SB_VERT ? OBJID_VSCROLL : OBJID_HSCROLL, &info));
    RECT window{};
    GetWindowRect(w, &window);
    const RECT& r = info.rcScrollBar;
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC dc = GetWindowDC(w);
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, width, height, dc, r.left - window.left, r.top - window.top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(mem, x, y));
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(w, dc);
    return pixels;
  };
  struct Step {
    const char* what;
    std::function<void()> move;
  } steps[] = {
      {"Down to the bottom row and past it", [&] { for (int i = 0; i < 40; ++i) gui::PressKey(*memo, VK_DOWN); }},
      {"Page Down", [&] { for (int i = 0; i < 6; ++i) gui::PressKey(*memo, VK_NEXT); }},
      {"a line at a time from the bar", [&] { for (int i = 0; i < 25; ++i) SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0); }},
      {"far down", [&] { memo->Perform(SM_TOPLINE, smfSet, 2500); }},
      {"Up", [&] { for (int i = 0; i < 30; ++i) gui::PressKey(*memo, VK_UP); }},
      {"to a long line's end", [&] {
         memo->SetSelection(memo->Store().LineStart(2700), memo->Store().LineStart(2700));
         gui::PressKey(*memo, VK_END);
       }},
      {"Down and sideways, key after key", [&] {
         int diagonal = 0;
         for (int i = 0; i < 40; ++i) {
           const int32_t top = memo->TopLine(), left = memo->LeftColumn();
           SendMessageA(w, WM_KEYDOWN, VK_DOWN, 1);
           SendMessageA(w, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
           UpdateWindow(w);
           diagonal += memo->TopLine() != top && memo->LeftColumn() != left;
         }
         EXPECT_GT(diagonal, 10);
       }},
      {"Up and sideways", [&] { for (int i = 0; i < 5; ++i) gui::PressKey(*memo, VK_UP); }},
      {"back to the top", [&] { memo->Perform(SM_TOPLINE, smfSet, 0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.move();
    gui::PumpUntilIdle();
    // A key's bars may follow it a moment later.
    ASSERT_TRUE(gui::PumpUntil([&] { return !memo->ScrollRangeWaiting(); }, 5000));
    for (const int bar : {SB_VERT, SB_HORZ}) {
      SCOPED_TRACE(bar == SB_VERT ? "vertical" : "horizontal");
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(w, bar, &si);
      // Sideways the view may go a few columns past where the bar's thumb can go.
      const int reach = si.nMax - static_cast<int>(si.nPage) + 1;
      EXPECT_EQ(si.nPos, bar == SB_VERT ? memo->TopLine() : std::min(memo->LeftColumn(), reach));
      const std::vector<COLORREF> shown = barPixels(bar);
      RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
      EXPECT_TRUE(shown == barPixels(bar));
    }
  }
  EXPECT_GT(memo->Store().LineOf(memo->CaretOffset()), 2700) << "the keys went down";
}

// A bar that must move, or that the user reaches for, has its true range at once.
TEST_F(MemoPaint, AScrollWithTheTypingOrFromTheBarTakesTheNewRangeAtOnce) {
  Options(0, smoWordWrap);
  Load("ab");
  memo->SetSelection(2, 2);
  gui::PumpUntilIdle();
  auto horizontal = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(memo->Handle(), SB_HORZ, &si);
    return si;
  };
  // Keys within the window leave the range waiting; the bar's own scroll message takes it first.
  for (int i = 0; i < 5; ++i) SendMessageA(memo->Handle(), WM_CHAR, 'x', 1);
  UpdateWindow(memo->Handle());
  ASSERT_TRUE(memo->ScrollRangeWaiting());
  SendMessageA(memo->Handle(), WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  EXPECT_FALSE(memo->ScrollRangeWaiting());
  EXPECT_EQ(horizontal().nMax, 7);
  // Typing past the right edge scrolls the view: the thumb moves, with the range of the line now.
  const int columns = (memo->ClientWidth() - memo->TextLeft()) / memo->CharWidth();
  int length = 7;
  while (memo->LeftColumn() == 0 && length < columns + 20) {
    SendMessageA(memo->Handle(), WM_CHAR, 'x', 1);
    ++length;
  }
  UpdateWindow(memo->Handle());
  ASSERT_GT(memo->LeftColumn(), 0);
  // The key's text is shown first and the bar follows a moment after it. (How soon is the
  // keystroke bench's to show: a loaded machine can hold a timer back.)
  ASSERT_TRUE(gui::PumpUntil([&] { return horizontal().nPos > 0; }, 5000));
  // (The system keeps the thumb within the range: it shows the end of the line.)
  const SCROLLINFO moved = horizontal();
  EXPECT_EQ(moved.nMax, length);
  EXPECT_EQ(moved.nPos, std::min<int>(memo->LeftColumn(), moved.nMax - static_cast<int>(moved.nPage) + 1));
  EXPECT_GT(moved.nPos, 0);
  EXPECT_FALSE(memo->ScrollRangeWaiting());
}

// A typed key or a caret key that scrolls the view shows its text at once, with the bar as it was:
// drawing the bar costs more than the rest of the key. The bar moves a moment later, to the view's
// place; the rows painted meanwhile do not draw it.
TEST_F(MemoPaint, ABarFollowsAKeysScrollAMomentAfterItsText) {
  Options(0, smoWordWrap);
  std::string lines;
  for (int i = 0; i < 200; ++i) lines += "line\r\n";
  struct Case {
    const char* what;
    std::string text;
    int bar;
    char key;  // a typed character, or none for the caret key
    WORD caretKey;
  } cases[] = {
      {"typed sideways, at the right edge", std::string(400, 'x'), SB_HORZ, 'y', 0},
      {"typed down, at the bottom row", lines, SB_VERT, '\r', 0},
      {"Right at the right edge", std::string(400, 'x'), SB_HORZ, 0, VK_RIGHT},
      {"Down at the bottom row", lines, SB_VERT, 0, VK_DOWN},
      {"Page Down", lines, SB_VERT, 0, VK_NEXT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load(c.text);
    HWND w = memo->Handle();
    auto view = [&] { return c.bar == SB_HORZ ? memo->LeftColumn() : memo->TopLine(); };
    auto bar = [&] {
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = SIF_ALL;
      GetScrollInfo(w, c.bar, &si);
      return si;
    };
    // The caret where the next key scrolls: the last column or row the window shows.
    int32_t at = 0;
    if (c.bar == SB_HORZ) {
      at = (memo->ClientWidth() - memo->TextLeft()) / memo->CharWidth() - 1;
    } else {
      const int32_t rows = memo->ClientHeight() / memo->LineHeight();
      at = memo->Perform(EM_LINEINDEX, static_cast<WPARAM>(rows - 1), 0) + 4;
    }
    memo->SetSelection(at, at);
    gui::PumpUntilIdle();
    ASSERT_EQ(view(), 0);
    ASSERT_EQ(bar().nPos, 0);
    // The key with its paint: the text has moved, the bar not yet.
    if (c.key) {
      SendMessageA(w, WM_CHAR, static_cast<unsigned char>(c.key), 1);
    } else {
      SendMessageA(w, WM_KEYDOWN, c.caretKey, 1);
      SendMessageA(w, WM_KEYUP, c.caretKey, static_cast<LPARAM>(0xC0000001u));
    }
    UpdateWindow(w);
    const int32_t moved = view();
    ASSERT_GT(moved, 0);
    EXPECT_EQ(bar().nPos, 0);
    EXPECT_TRUE(memo->ScrollRangeWaiting());
    // A moment later the bar is at the view's place.
    ASSERT_TRUE(gui::PumpUntil([&] { return bar().nPos == moved; }, 5000)) << bar().nPos;
    EXPECT_FALSE(memo->ScrollRangeWaiting());
    EXPECT_EQ(view(), moved);
  }
}

// Only the key's own scroll waits: while its bar waits for its moment, a scroll that no key made (the
// program's, the bar's own message, the wheel, a selection set from outside) sets the bar at once.
TEST_F(MemoPaint, AScrollNotMadeByAKeySetsTheBarAtOnceWhileAKeysBarWaits) {
  Options(0, smoWordWrap);
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "line\r\n";
  Load(lines);
  HWND w = memo->Handle();
  auto barPos = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    GetScrollInfo(w, SB_VERT, &si);
    return si.nPos;
  };
  auto lineStart = [&](int line) { return static_cast<int32_t>(memo->Perform(EM_LINEINDEX, static_cast<WPARAM>(line), 0)); };
  struct Case {
    const char* what;
    std::function<void()> scroll;
  } cases[] = {
      {"the top line set by the program", [&] { memo->Perform(SM_TOPLINE, smfSet, 100); }},
      {"the bar's line down", [&] { SendMessageA(w, WM_VSCROLL, SB_LINEDOWN, 0); }},
      {"the wheel", [&] { SendMessageA(w, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0); }},
      {"a selection set far down", [&] { memo->SetSelection(lineStart(300), lineStart(300)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    memo->Perform(SM_TOPLINE, smfSet, 0);
    const int rows = memo->ClientHeight() / memo->LineHeight();
    memo->SetSelection(lineStart(rows - 1), lineStart(rows - 1));
    gui::PumpUntilIdle();
    ASSERT_EQ(barPos(), 0);
    // A Down on the bottom row scrolls; its bar waits.
    SendMessageA(w, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(w, WM_KEYUP, VK_DOWN, static_cast<LPARAM>(0xC0000001u));
    const int32_t keyed = memo->TopLine();
    ASSERT_GT(keyed, 0);
    ASSERT_EQ(barPos(), 0);
    c.scroll();
    EXPECT_GT(memo->TopLine(), keyed);
    EXPECT_EQ(barPos(), memo->TopLine());
  }
}

// A glyph whose ink reaches past its advance (an italic "m", a hinted upright one) keeps that ink
// when the next token has another background: the next run's background must not erase it. The
// reference is the same token drawn alone by the device, with nothing after it.
TEST_F(MemoPaint, TheNextTokensBackgroundDoesNotClipTheLastGlyphOfAToken) {
  Options(smoSyntaxColouring, smoWordWrap | smoShowGutter | smoSpecialChars);
  struct Case {
    const char* face;
    int size;
    uint8_t fontStyle;  // bit 0 bold, bit 1 italic
    const char* token;  // the coloured token; a blank and ";" in another background follow it
  };
  const Case cases[] = {
      {"Courier New", 12, 2, "mmm"},
      {"Courier New", 12, 3, "Wmf"},
      {"Arial", 9, 2, "1rem"},
      {"Arial", 9, 0, "1rem"},
      {"Times New Roman", 14, 2, "ff"},
      // Faces a bare Wine prefix has under their own names (it maps the ones above to a fixed face).
      {"Liberation Serif", 14, 2, "elf"},
      {"DejaVu Serif", 12, 3, "Wmf"},
      {"Liberation Sans", 9, 2, "1rem"},
      {"DejaVu Sans", 9, 0, "1rem"},
  };
  const COLORREF white = 0xFFFFFF, green = 0xC0FFC0;
  int overhanging = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size) + " style " + std::to_string(c.fontStyle) +
                 " \"" + c.token + "\"");
    memo->Font().SetName(c.face);
    memo->Font().SetSize(c.size);
    gui::PumpUntilIdle();
    TSM_Settings& settings = memo->Settings();
    TSM_Style token = settings.GetStyle(0);
    token.Defined = 1;
    token.FontStyle = c.fontStyle;
    token.Foreground = 0;
    token.Background = static_cast<int32_t>(white);
    token.UseDefaultForeground = token.UseDefaultBackground = 0;
    settings.SetStyle(1, token);
    TSM_Style next = token;
    next.FontStyle = 0;
    next.Background = static_cast<int32_t>(green);
    settings.SetStyle(2, next);
    settings.SetTokenStyle(1, 1);
    settings.SetTokenStyle(2, 2);
    const std::string text = std::string(c.token) + "  ;";
    Load(text);
    const int n = static_cast<int>(std::strlen(c.token));
    std::vector<char> tokens(static_cast<size_t>(memo->Store().NodeAtLine(0)->Length), 0);
    for (int i = 0; i < n; ++i) tokens[static_cast<size_t>(i)] = 1;
    for (int i = n; i < n + 3; ++i) tokens[static_cast<size_t>(i)] = 2;
    TMemoBuffer buffer{tokens.data(), static_cast<int32_t>(tokens.size())};
    TLineRange first{0, 0};
    memo->Perform(SM_SETTOKENS, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&buffer));
    memo->SetSelection(memo->Model().TextLength(), memo->Model().TextLength());
    Capture();

    // The token drawn alone, black on white, as the memo places its characters.
    const HFONT font = reinterpret_cast<HFONT>(settings.GetStyle(1).FontHandle);
    ASSERT_NE(font, nullptr);
    const int h = memo->LineHeight(), cw = memo->CharWidth(), w = 8 * cw + 64;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0);
    // A proportional face's characters take the text font's widths, whatever the style's face.
    std::vector<INT> cells(static_cast<size_t>(n), cw);
    if (!memo->FixedPitch()) {
      SelectObject(dc, memo->TextFont());
      for (int i = 0; i < n; ++i) {
        SIZE sz{};
        GetTextExtentPoint32A(dc, c.token + i, 1, &sz);
        cells[static_cast<size_t>(i)] = sz.cx;
      }
      SelectObject(dc, font);
    }
    int advance = 0;
    for (const INT cell : cells) advance += cell;
    ExtTextOutA(dc, 0, 0, 0, nullptr, c.token, static_cast<UINT>(n), cells.data());
    int ink = 0, kept = 0;
    const int left = memo->TextLeft();
    for (int y = 0; y < h; ++y)
      for (int x = advance; x < w && left + x < memo->ClientWidth(); ++x) {
        const COLORREF p = GetPixel(dc, x, y) & 0xFFFFFF;
        if (GetRValue(p) >= 0x80 || GetGValue(p) >= 0x80 || GetBValue(p) >= 0x80) continue;  // faint or none
        ++ink;
        kept += Px(left + x, y) != static_cast<TColor>(green);
      }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    if (ink == 0) continue;  // this face's glyphs end within their advance here
    ++overhanging;
    EXPECT_EQ(kept, ink) << "ink of the last glyph past its advance was covered by the next token's background";
    if (overhanging == 1) gui::CaptureToFile(*form, "memo-overhanging-glyph");
  }
  ASSERT_GT(overhanging, 0) << "no case had a glyph reaching past its advance";
}

// Runs of styles in one weight and slant draw in one font, and a run never takes the font of the
// run before it: each run's glyphs as its own style's font draws them alone, with the line numbers
// in the gutter's font beside them.
TEST_F(MemoPaint, EachRunIsDrawnInItsOwnStylesFont) {
  Options(smoSyntaxColouring | smoShowGutter, smoWordWrap | smoSpecialChars);
  memo->LineNumbers = true;
  memo->Font().SetName("Courier New");
  memo->Font().SetSize(12);
  gui::PumpUntilIdle();
  TSM_Settings& settings = memo->Settings();
  // Regular, bold, bold again in a style of its own, italic, regular: black on white, so only the
  // fonts tell the runs apart.
  const uint8_t fontStyles[] = {0, 1, 1, 2, 0};
  for (uint8_t i = 0; i < 5; ++i) {
    TSM_Style style = settings.GetStyle(0);
    style.Defined = 1;
    style.FontStyle = fontStyles[i];
    style.Foreground = 0;
    style.Background = 0xFFFFFF;
    style.UseDefaultForeground = style.UseDefaultBackground = 0;
    settings.SetStyle(i + 1, style);
    settings.SetTokenStyle(i + 1, i + 1);
  }
  const std::string line = "mwmw mwmw mwmw mwmw mwmw";
  Load(line + "\n" + line + "\n");
  for (int32_t l = 0; l < 2; ++l) {
    std::vector<char> tokens(static_cast<size_t>(memo->Store().NodeAtLine(l)->Length), 1);
    for (size_t i = 0; i < line.size(); ++i) tokens[i] = static_cast<char>(1 + i / 5);
    TMemoBuffer buffer{tokens.data(), static_cast<int32_t>(tokens.size())};
    TLineRange range{l, l};
    memo->Perform(SM_SETTOKENS, reinterpret_cast<WPARAM>(&range), reinterpret_cast<LPARAM>(&buffer));
  }
  memo->SetSelection(memo->Model().TextLength(), memo->Model().TextLength());
  Capture();

  const int h = memo->LineHeight(), cw = memo->CharWidth(), left = memo->TextLeft();
  const int w = static_cast<int>(line.size()) * cw;
  ASSERT_LE(left + w, memo->ClientWidth());
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(settings.GetStyle(1).FontHandle));
  RECT all{0, 0, w, h};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, 0);
  const std::vector<INT> cells(5, cw);
  for (int run = 0; run < 5; ++run) {
    SelectObject(dc, reinterpret_cast<HFONT>(settings.GetStyle(run + 1).FontHandle));
    ExtTextOutA(dc, run * 5 * cw, 0, ETO_CLIPPED, &all, line.c_str() + run * 5, 5, cells.data());
  }
  for (int row = 0; row < 2; ++row)
    for (int run = 0; run < 5; ++run) {
      SCOPED_TRACE("row " + std::to_string(row) + ", run " + std::to_string(run));
      int differ = 0, ink = 0;
      for (int y = 0; y < h; ++y)
        for (int x = run * 5 * cw; x < (run + 1) * 5 * cw; ++x) {
          const TColor want = static_cast<TColor>(GetPixel(dc, x, y) & 0xFFFFFF);
          ink += want != static_cast<TColor>(0xFFFFFF);
          differ += Px(left + x, row * h + y) != want;
        }
      EXPECT_GT(ink, 0);
      EXPECT_EQ(differ, 0);
    }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  // The numbers stand in the gutter: something drawn left of the text on both rows.
  for (int row = 0; row < 2; ++row) {
    int drawn = 0;
    const TColor face = Px(1, row * h + h / 2);
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = 0; x < memo->GutterWidth() - 4; ++x) drawn += Px(x, y) != face;
    EXPECT_GT(drawn, 0) << "row " << row << " has no line number";
  }
}

namespace {

// The update regions the memo's window paints while something runs: collected from each WM_PAINT
// before the window takes it, since the memo paints at once after most changes.
class PaintedRegions {
public:
  explicit PaintedRegions(HWND window) : region_(CreateRectRgn(0, 0, 0, 0)) {
    window_ = window;
    collected_ = region_;
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, &Hook, nullptr, GetCurrentThreadId());
  }
  ~PaintedRegions() {
    UnhookWindowsHookEx(hook_);
    collected_ = nullptr;
    DeleteObject(region_);
  }
  // Also what is still waiting to be painted.
  RECT Box() const {
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(window_, pending, FALSE);
    CombineRgn(region_, region_, pending, RGN_OR);
    DeleteObject(pending);
    RECT box{};
    GetRgnBox(region_, &box);
    return box;
  }
  // Whether the rows from top to bottom, all across, were all painted.
  bool Covers(int top, int bottom, int width) const {
    HRGN row = CreateRectRgn(0, top, width, bottom);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    const int kind = CombineRgn(rest, row, region_, RGN_DIFF);
    DeleteObject(rest);
    DeleteObject(row);
    return kind == NULLREGION;
  }

private:
  static LRESULT CALLBACK Hook(int code, WPARAM w, LPARAM l) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
    if (code == HC_ACTION && collected_ && m->hwnd == window_ && m->message == WM_PAINT) {
      HRGN update = CreateRectRgn(0, 0, 0, 0);
      if (GetUpdateRgn(m->hwnd, update, FALSE) != NULLREGION) CombineRgn(collected_, collected_, update, RGN_OR);
      DeleteObject(update);
    }
    return CallNextHookEx(nullptr, code, w, l);
  }
  static inline HWND window_ = nullptr;
  static inline HRGN collected_ = nullptr;
  HRGN region_;
  HHOOK hook_;
};

}  // namespace

// With the caret-line frame on, a caret that goes to the next line repaints the row the frame
// leaves and the row it goes round, not the whole editor.
TEST_F(MemoPaint, TheCaretLineFrameRepaintsOnlyTheRowsItLeavesAndReaches) {
  Options(0, smoWordWrap | smoShowGutter);
  memo->CaretLineFrame = true;
  std::string text;
  for (int i = 0; i < 8; ++i) text += "line " + std::to_string(i) + "\r\n";
  Load(text);
  const int32_t third = memo->Store().LineStart(3);
  memo->SetSelection(third + 2, third + 2);
  gui::PumpUntilIdle();
  const int h = memo->LineHeight();
  for (const WORD key : {VK_DOWN, VK_UP}) {
    SCOPED_TRACE(key == VK_DOWN ? "down" : "up");
    const int from = memo->CaretPoint().Y;
    RECT box{};
    {
      PaintedRegions painted(memo->Handle());
      SendMessageA(memo->Handle(), WM_KEYDOWN, key, 1);
      SendMessageA(memo->Handle(), WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
      box = painted.Box();
      const int to = memo->CaretPoint().Y;
      ASSERT_EQ(std::abs(to - from), h);
      EXPECT_EQ(box.top, std::min(from, to));
      EXPECT_EQ(box.bottom, std::max(from, to) + h);
      EXPECT_TRUE(painted.Covers(std::min(from, to), std::max(from, to) + h, memo->ClientWidth()));
    }
    gui::PumpUntilIdle();
    // The frame is round the caret's row, and gone from the row it left.
    Capture();
    const TColor frame = static_cast<TColor>(Window() ^ 0xFFFFFF);
    const int x = CellX(30);
    const int to = memo->CaretPoint().Y;
    EXPECT_EQ(Px(x, to), frame);
    EXPECT_EQ(Px(x, to + h - 1), frame);
    EXPECT_EQ(Px(x, from), Window());
    EXPECT_EQ(Px(x, from + h - 1), Window());
  }
  // Onto the empty row after the final line break, and back: that row is the caret's own.
  memo->SetSelection(memo->Store().LineStart(7), memo->Store().LineStart(7));
  gui::PumpUntilIdle();
  for (const WORD key : {VK_DOWN, VK_UP}) {
    SCOPED_TRACE(key == VK_DOWN ? "onto the last row" : "back from it");
    const int from = memo->CaretPoint().Y;
    gui::PressKey(*memo, key);
    gui::PumpUntilIdle();
    Capture();
    const int to = memo->CaretPoint().Y;
    ASSERT_EQ(std::abs(to - from), h);
    ASSERT_LE(to + h, memo->ClientHeight());
    const TColor frame = static_cast<TColor>(Window() ^ 0xFFFFFF);
    EXPECT_EQ(Px(CellX(30), to), frame);
    EXPECT_EQ(Px(CellX(30), to + h - 1), frame);
    EXPECT_EQ(Px(CellX(30), from), Window());
  }
}

// While the line being typed stays inside the window, the horizontal bar's range follows it without
// the bar being drawn again (it shows disabled throughout); once the line passes the window's width
// the bar turns enabled and shows so. After every key the bar on the screen is the bar as drawn
// afresh, and once the typing rests its range is the longest line's length.
TEST_F(MemoPaint, TheHorizontalBarOnTheScreenFollowsAGrowingLine) {
  Options(0, smoWordWrap);
  Load("ab");
  memo->SetSelection(2, 2);
  gui::PumpUntilIdle();
  const HWND w = memo->Handle();
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(w, OBJID_HSCROLL, &bar));
  RECT window{};
  GetWindowRect(w, &window);
  const RECT r{bar.rcScrollBar.left - window.left, bar.rcScrollBar.top - window.top,
               bar.rcScrollBar.right - window.left, bar.rcScrollBar.bottom - window.top};
  ASSERT_GT(r.right - r.left, 20);
  auto barPixels = [&] {
    HDC dc = GetWindowDC(w);
    std::vector<COLORREF> px;
    for (int y = r.top; y < r.bottom; y += 2)
      for (int x = r.left; x < r.right; x += 2) px.push_back(GetPixel(dc, x, y));
    ReleaseDC(w, dc);
    return px;
  };
  auto disabled = [&] {
    SCROLLBARINFO info{};
    info.cbSize = sizeof info;
    GetScrollBarInfo(w, OBJID_HSCROLL, &info);
    return (info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0;
  };
  auto horizontalMax = [&] {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE;
    GetScrollInfo(w, SB_HORZ, &si);
    return si.nMax;
  };
  const int columns = memo->ClientWidth() / memo->CharWidth();
  int length = 2;
  bool wasDisabled = false, isEnabled = false;
  while (length < columns + 6) {
    SendMessageA(w, WM_CHAR, 'x', 1);
    ++length;
    gui::PumpUntilIdle();
    if (length % 4 != 0 && length < columns - 4) continue;  // a sample of the keys, all near the edge
    SCOPED_TRACE("line of " + std::to_string(length));
    // A new range alone comes with the pause in the typing.
    EXPECT_TRUE(gui::PumpUntil([&] { return horizontalMax() == length; }, 2000)) << horizontalMax();
    wasDisabled |= disabled();
    isEnabled = !disabled();
    const std::vector<COLORREF> shown = barPixels();
    RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    gui::PumpUntilIdle();
    EXPECT_TRUE(shown == barPixels()) << "the bar on the screen is not the bar as drawn afresh";
  }
  EXPECT_TRUE(wasDisabled);
  EXPECT_TRUE(isEnabled);
}

// A scroll moves the pixels already drawn and paints only what it uncovers: the result must be the
// very image a full repaint of the same state gives, gutter, caret-line frame, selection, margin
// line and all, for every way of scrolling.
TEST_F(MemoPaint, AScrolledViewLooksExactlyLikeAFullRepaint) {
  Options(smoRightMargin | smoShowGutter | smoSpecialChars, smoWordWrap);
  memo->CaretLineFrame = true;
  memo->Settings().RightMargin = 30;
  gui::PumpUntilIdle();
  std::string text;
  for (int i = 0; i < 80; ++i) {
    text += "line " + std::to_string(i) + " {\tcolor: red; margin: " + std::to_string(i * 7) + "px; ";
    text += std::string(static_cast<size_t>(i % 9) * 6, 'w') + "}\r\n";
  }
  Load(text);
  ASSERT_TRUE(memo->FixedPitch());
  HWND wnd = memo->Handle();
  const int32_t line3 = memo->Store().LineStart(3), line4 = memo->Store().LineStart(4);
  struct Case {
    const char* name;
    std::function<void()> scroll;
    // What the scroll itself may paint: the strip it uncovers (gutter left alone when sideways), or
    // everything (a jump further than the window).
    enum { Strip, Sideways, All } paints;
  } cases[] = {
      {"typing sideways",
       [&] {
         memo->SetSelection(line3 + 20, line3 + 20);
         gui::PumpUntilIdle();
         for (int i = 0; i < 200 && memo->LeftColumn() == 0; ++i) SendMessageA(wnd, WM_CHAR, 'x', 1);
       },
       Case::Strip},
      {"bar right", [&] { SendMessageA(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), 0); }, Case::Sideways},
      {"bar page right", [&] { SendMessageA(wnd, WM_HSCROLL, MAKEWPARAM(SB_PAGERIGHT, 0), 0); }, Case::All},
      {"bar left", [&] { SendMessageA(wnd, WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0), 0); }, Case::Sideways},
      {"line down", [&] { SendMessageA(wnd, WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0); }, Case::Strip},
      {"page down", [&] { SendMessageA(wnd, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0); }, Case::Strip},
      {"line up", [&] { SendMessageA(wnd, WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0); }, Case::Strip},
      {"wheel", [&] { SendMessageA(wnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }, Case::Strip},
      {"home", [&] {
         memo->SetSelection(line4 + 5, line4 + 5);
         gui::PumpUntilIdle();
         SendMessageA(wnd, WM_KEYDOWN, VK_HOME, 1);
         SendMessageA(wnd, WM_KEYUP, VK_HOME, static_cast<LPARAM>(0xC0000001u));
       },
       Case::All},
  };
  for (const bool selection : {false, true}) {
    memo->Perform(SM_TOPLINE, smfSet, 0);
    memo->SetSelection(0, 0);
    gui::PumpUntilIdle();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (selection ? " with a selection" : ""));
      const int32_t top = memo->Model().TopLine(), left = memo->LeftColumn();
      {
        PaintedRegions painted(wnd);
        c.scroll();
        UpdateWindow(wnd);
        const RECT box = painted.Box();
        if (c.paints != Case::All) { EXPECT_FALSE(painted.Covers(0, memo->ClientHeight(), memo->ClientWidth())); }
        if (c.paints == Case::Sideways) { EXPECT_GE(box.left, memo->TextLeft()) << "the gutter stays"; }
      }
      // A selection over several rows, some of them moved, some uncovered.
      if (selection) {
        const int32_t from = memo->Store().LineStart(memo->Model().TopLine() + 1) + 3;
        memo->SetSelection(from, memo->Store().LineStart(memo->Model().TopLine() + 4) + 12);
      }
      EXPECT_TRUE(memo->Model().TopLine() != top || memo->LeftColumn() != left) << "the view did not scroll";
      EXPECT_EQ(DiffersFromAFullRepaint(c.name), 0);
    }
  }
}

// The line-end mark stands wherever the line's end is in view, also when the view is scrolled so
// far that the end is the first visible column and none of the line's text is left to draw, and a
// scroll that moves the pixels leaves exactly what a full repaint draws.
TEST_F(MemoPaint, TheLineEndMarkIsDrawnWhereverTheLineEndIsInView) {
  Options(smoSpecialChars | smoShowGutter, smoWordWrap);
  // Lines ending three, four, two and eight columns in; the last has no line break. The fourth has
  // a fold: its row is cut into cells by their widths, not by columns.
  Load("abc\r\nabcd\r\nab\r\nab{cd}ef\r\nabcdefghij");
  ASSERT_TRUE(memo->FixedPitch());
  ASSERT_TRUE(CollapseRegion(memo->Document(), memo->Store().LineStart(3) + 2, memo->Store().LineStart(3) + 6, 0));
  const int32_t last = memo->Store().LineStart(4);
  memo->SetSelection(last + 9, last + 9);  // the caret on the last line, out of the cells looked at
  const TColor ground = Window();
  // The folded line's cells reach a whole number of columns: its end can be the view's left edge.
  const int foldedEnd = memo->PointFromOffset(memo->Store().LineStart(3) + 8).X - memo->TextLeft();
  ASSERT_EQ(foldedEnd % memo->CharWidth(), 0);
  struct Case {
    int32_t left;   // the first visible column
    int markAt[4];  // each line's mark in visible columns (-1: not in view)
  } cases[] = {
      {0, {3, 4, 2, foldedEnd / memo->CharWidth()}},
      {3, {0, 1, -1, foldedEnd / memo->CharWidth() - 3}},
      {4, {-1, 0, -1, foldedEnd / memo->CharWidth() - 4}},
      {foldedEnd / memo->CharWidth(), {-1, -1, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("first visible column " + std::to_string(c.left));
    memo->Perform(SM_LEFTCOLUMN, smfSet, c.left);
    Capture();
    ASSERT_EQ(memo->LeftColumn(), c.left);
    for (int line = 0; line < 4; ++line) {
      SCOPED_TRACE("line " + std::to_string(line));
      const int at = c.markAt[line];
      if (at >= 0) {
        EXPECT_GT(Ink(at, line, ground), 0) << "the mark";
        EXPECT_EQ(Ink(at + 1, line, ground), 0);
      } else {
        for (int column = 0; column < 6; ++column) EXPECT_EQ(Ink(column, line, ground), 0) << column;
      }
    }
  }
  gui::CaptureToFile(*form, "memo-line-end-at-left-edge");

  // Scrolled by moving the pixels (a thumb drag, a step of the bar): the marks that move to the
  // left edge stay, as a full repaint draws them there.
  struct Scroll {
    const char* name;
    int32_t from;
    WPARAM how;
    int32_t to;
  } scrolls[] = {
      {"thumb", 0, MAKEWPARAM(SB_THUMBTRACK, 3), 3},
      {"line right", 2, MAKEWPARAM(SB_LINERIGHT, 0), 3},
      {"line right to the fold's end", foldedEnd / memo->CharWidth() - 1, MAKEWPARAM(SB_LINERIGHT, 0),
       foldedEnd / memo->CharWidth()},
  };
  HWND wnd = memo->Handle();
  for (const Scroll& sc : scrolls) {
    SCOPED_TRACE(sc.name);
    memo->Perform(SM_LEFTCOLUMN, smfSet, sc.from);
    Capture();
    SendMessageA(wnd, WM_HSCROLL, sc.how, 0);
    gui::PumpUntilIdle();
    ASSERT_EQ(memo->LeftColumn(), sc.to);
    EXPECT_EQ(DiffersFromAFullRepaint(std::string("line-end-") + sc.name), 0);
  }
}

TEST_F(MemoPaint, LineNumbersCountTheFilesLinesNotItsRows) {
  Options(smoShowGutter, smoWordWrap);
  memo->LineNumbers = true;
  const TColor face = static_cast<TColor>(ColorToRGB(memo->Settings().FaceColor));
  const int h = memo->LineHeight();
  // The gutter's number column of a row, as painted.
  auto numberStrip = [&](int row) {
    std::vector<TColor> strip;
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = 0; x < memo->GutterWidth() - 3; ++x) strip.push_back(Px(x, y));
    return strip;
  };
  auto ink = [&](int row) {
    const std::vector<TColor> strip = numberStrip(row);
    return std::count_if(strip.begin(), strip.end(), [&](TColor c) { return c != face; });
  };
  // What "3" and "4" look like: on the third and fourth rows of four short lines.
  Load("a\r\nb\r\nc\r\nd");
  const int gutterOfFewLines = memo->GutterWidth();
  Capture();
  const std::vector<TColor> three = numberStrip(2), four = numberStrip(3);
  ASSERT_GT(ink(2), 0);

  // The second line is cut into three rows of at most 2,047 characters: they share its number.
  Load("a\r\n" + std::string(5000, 'x') + "\r\nb\r\nc");
  ASSERT_EQ(memo->Store().NodeCount(), 6);
  memo->SetSelection(0, 0);
  Capture();
  struct Row {
    int row;
    int32_t fileLine;  // 0: no number
  };
  for (const Row r : {Row{0, 1}, Row{1, 2}, Row{2, 0}, Row{3, 0}, Row{4, 3}, Row{5, 4}}) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(memo->Model().FileLineOfRow(r.row), r.fileLine);
    if (r.fileLine == 0) EXPECT_EQ(ink(r.row), 0) << "a continuation row has no number";
    else EXPECT_GT(ink(r.row), 0);
  }
  EXPECT_TRUE(numberStrip(4) == three) << "the row after the long line is the file's third line";
  EXPECT_TRUE(numberStrip(5) == four);
  EXPECT_EQ(memo->GutterWidth(), gutterOfFewLines) << "four lines need one digit, whatever their rows";
  gui::CaptureToFile(*form, "memo-line-numbers-long-line");

  // Word wrap: six long lines take many rows, numbered 1 to 6.
  std::string six;
  for (int i = 0; i < 6; ++i) {
    std::string line;
    for (int w = 0; w < 60; ++w) line += "word ";
    six += (i ? "\r\n" : "") + line;
  }
  Options(smoWordWrap);
  Load(six);
  ASSERT_GT(memo->Store().NodeCount(), 12);
  std::vector<int32_t> numbers;
  for (int32_t row = 0; row < memo->Store().NodeCount(); ++row)
    if (const int32_t n = memo->Model().FileLineOfRow(row)) numbers.push_back(n);
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  memo->SetSelection(0, 0);
  Capture();
  EXPECT_GT(ink(0), 0);
  EXPECT_EQ(ink(1), 0) << "the first line's wrapped row";
  EXPECT_EQ(memo->GutterWidth(), gutterOfFewLines);
}

TEST_F(MemoPaint, AnEmptyTextShowsTheNumberOfItsFirstLine) {
  Options(smoShowGutter, smoWordWrap);
  memo->LineNumbers = true;
  const TColor face = static_cast<TColor>(ColorToRGB(memo->Settings().FaceColor));
  const int h = memo->LineHeight();
  auto numberStrip = [&](int row) {
    std::vector<TColor> strip;
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = 0; x < memo->GutterWidth() - 3; ++x) strip.push_back(Px(x, y));
    return strip;
  };
  auto ink = [&](int row) {
    const std::vector<TColor> strip = numberStrip(row);
    return std::count_if(strip.begin(), strip.end(), [&](TColor c) { return c != face; });
  };
  // What "1" looks like, on a text of one line.
  Load("a");
  Capture();
  const std::vector<TColor> one = numberStrip(0);
  ASSERT_GT(ink(0), 0);
  const int gutter = memo->GutterWidth();
  struct Case {
    const char* name;
    std::function<void()> empty;
  };
  const Case cases[] = {
      {"an empty text loaded", [&] { Load(""); }},
      {"everything selected and deleted",
       [&] {
         Load("a {\r\n  color: red;\r\n}\r\n");
         SendMessageA(memo->Handle(), EM_SETSEL, 0, -1);
         gui::PressKey(*memo, VK_DELETE);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.empty();
    ASSERT_EQ(memo->Model().TextLength(), 0);
    Capture();
    EXPECT_EQ(memo->GutterWidth(), gutter);
    EXPECT_TRUE(numberStrip(0) == one) << "the first line's number, where the caret stands";
    EXPECT_EQ(ink(1), 0) << "no line below it";
    int32_t column = 0, line = 0;
    memo->Model().GetCaretLineCol(&column, &line);
    EXPECT_EQ(line, 1);
  }
  gui::CaptureToFile(*form, "memo-line-number-empty-text");
}

TEST_F(MemoPaint, AStyleFlagSetOnTheMemoChangesHowItsTokensArePainted) {
  Options(smoSyntaxColouring, smoWordWrap | smoShowGutter | smoSpecialChars);
  const COLORREF blue = 0xFF0000, yellow = 0x00FFFF;
  TSM_Settings& settings = memo->Settings();
  TSM_Style base = settings.GetStyle(0);
  base.Foreground = 0;
  base.Background = 0xFFFFFF;
  base.UseDefaultForeground = base.UseDefaultBackground = 0;
  settings.SetStyle(0, base);
  TSM_Style token = base;
  token.Foreground = static_cast<int32_t>(blue);
  token.Background = static_cast<int32_t>(yellow);
  settings.SetStyle(1, token);
  settings.SetTokenStyle(1, 1);
  Load("WWWW WWWW");
  // The whole row is a token of style 1 (a change of the settings drops the tokens: given again).
  auto setTokens = [&] {
    std::vector<char> tokens(static_cast<size_t>(memo->Store().NodeAtLine(0)->Length), 1);
    TMemoBuffer buffer{tokens.data(), static_cast<int32_t>(tokens.size())};
    TLineRange first{0, 0};
    memo->Perform(SM_SETTOKENS, reinterpret_cast<WPARAM>(&first), reinterpret_cast<LPARAM>(&buffer));
  };
  setTokens();
  memo->SetSelection(memo->Model().TextLength(), memo->Model().TextLength());
  // The colours painted in the first cell: its ground and whether some ink has the colour.
  auto cell = [&](TColor colour) {
    int n = 0;
    for (int y = 0; y < memo->LineHeight(); ++y)
      for (int x = CellX(0); x < CellX(1); ++x) n += Px(x, y) == colour;
    return n;
  };
  Capture();
  ASSERT_EQ(Px(CellX(0), 0), static_cast<TColor>(yellow));
  ASSERT_GT(cell(static_cast<TColor>(blue)), 0);
  struct Case {
    TSM_StyleFlag flag;
    bool value;
    TColor ground;  // of the token's cell
    bool blueInk;
    bool hot;
  };
  const Case cases[] = {
      {TSM_StyleFlag::sfUseDefaultBackground, true, static_cast<TColor>(0xFFFFFF), true, false},
      {TSM_StyleFlag::sfUseDefaultForeground, true, static_cast<TColor>(0xFFFFFF), false, false},
      {TSM_StyleFlag::sfUseDefaultBackground, false, static_cast<TColor>(yellow), false, false},
      {TSM_StyleFlag::sfUseDefaultForeground, false, static_cast<TColor>(yellow), true, false},
      {TSM_StyleFlag::sfHot, true, static_cast<TColor>(yellow), true, true},
      {TSM_StyleFlag::sfHot, false, static_cast<TColor>(yellow), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("flag " + std::to_string(static_cast<int>(c.flag)) + " to " + std::to_string(c.value));
    memo->SetStyleFlag(1, c.flag, c.value);
    EXPECT_EQ(settings.StyleFlag(1, c.flag), c.value);
    // Only that byte changed.
    const TSM_Style now = memo->GetStyle(1);
    EXPECT_EQ(now.Foreground, static_cast<int32_t>(blue));
    EXPECT_EQ(now.Background, static_cast<int32_t>(yellow));
    EXPECT_EQ(now.Defined, 1);
    EXPECT_EQ(settings.HotStylePresent(), c.hot);
    setTokens();
    gui::PumpUntilIdle();
    gui::CaptureToBitmap(*memo, shot);
    EXPECT_EQ(Px(CellX(0), 0), c.ground);
    EXPECT_EQ(cell(static_cast<TColor>(blue)) > 0, c.blueInk);
  }
}

TEST_F(MemoPaint, TypingIntoAVeryLongLineLeavesNoStrayRows) {
  // A minified sheet without a blank in one line of 60 rows; typed into near its start, the rows
  // after the change are cut again and must all stay at least half full.
  Options(smoShowGutter, smoWordWrap);
  memo->LineNumbers = true;
  std::string sheet;
  while (sheet.size() < 60 * 2047) sheet += "a{color:red;margin:0;padding:1px}";
  Load(sheet);
  memo->SetSelection(100, 100);
  for (int i = 0; i < 20; ++i) SendMessageA(memo->Handle(), WM_CHAR, 'q', 0);
  gui::PumpUntilIdle();
  sheet.insert(100, std::string(20, 'q'));
  EXPECT_EQ(memo->GetText(), sheet);
  std::vector<int32_t> shortRows;
  for (const TLineNode* n = memo->Store().FirstNode(); n && n->Next(); n = n->Next())
    if (n->Length < TLineLayout::kMaxSegment / 2) shortRows.push_back(n->Index());
  EXPECT_EQ(shortRows, std::vector<int32_t>());
  Capture();
  for (int row = 1; row < memo->Store().NodeCount() && row < 5; ++row) EXPECT_EQ(memo->Model().FileLineOfRow(row), 0);
}
