// The memo's keyboard commands through real key input: a table of chords with the text, caret and
// selection before and after, two-key sequences (bookmarks, block indent, printing), virtual space,
// the kept column and collapsed regions in the moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/SourceMemo.h"

namespace {

// Text with the caret as "|" and the anchor as "^" (none: at the caret); line ends CR LF, which the
// memo stores as one character.
struct TMarked {
  std::string Text;
  int32_t Anchor = 0, Caret = 0;
};

TMarked Parse(const std::string& marked) {
  TMarked m;
  int32_t offset = 0, anchor = -1;
  for (size_t i = 0; i < marked.size(); ++i) {
    const char c = marked[i];
    if (c == '|') m.Caret = offset;
    else if (c == '^') anchor = offset;
    else {
      m.Text += c;
      if (!(c == '\n' && i > 0 && marked[i - 1] == '\r')) ++offset;
    }
  }
  m.Anchor = anchor < 0 ? m.Caret : anchor;
  return m;
}

class MemoCommands : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 300);
    memo = new TCustomSourceMemo(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 260);
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void Load(const std::string& marked) {
    const TMarked m = Parse(marked);
    SendMessageA(memo->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(m.Text.c_str()));
    memo->SetSelection(m.Anchor, m.Caret);
  }
  // The memo's text with its caret and anchor marked as Parse reads them.
  std::string Marked() const {
    const std::string text = memo->GetText();
    std::string out;
    int32_t offset = 0;
    auto marks = [&] {
      if (offset == memo->Anchor() && memo->Anchor() != memo->CaretOffset()) out += '^';
      if (offset == memo->CaretOffset()) out += '|';
    };
    for (size_t i = 0; i < text.size(); ++i) {
      const bool lf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
      if (!lf) marks();
      out += text[i];
      if (!lf) ++offset;
    }
    marks();
    return out;
  }
  void SetOptions(uint32_t set, uint32_t clear = 0) {
    memo->Perform(SM_OPTIONS, smfSet, static_cast<LPARAM>((memo->Model().Options() | set) & ~clear));
  }

  std::unique_ptr<TForm> form;
  TCustomSourceMemo* memo = nullptr;
};

struct ChordCase {
  const char* before;
  WORD key;
  TShiftState shift;
  const char* after;
};

}  // namespace

TEST_F(MemoCommands, KeyChordsMoveSelectAndEdit) {
  const ChordCase cases[] = {
      // Character moves: nothing past either end; without Shift a selection collapses to the move.
      {"|ab", VK_LEFT, 0, "|ab"},
      {"ab|", VK_RIGHT, 0, "ab|"},
      {"a^bc|d", VK_LEFT, 0, "ab|cd"},
      {"ab|\r\ncd", VK_RIGHT, ssShift, "ab^\r\n|cd"},
      // Line start and end; Shift+End stops before the line end.
      {"bo|dy {\r\n}", VK_END, ssShift, "bo^dy {|\r\n}"},
      {"body {|\r\n}", VK_HOME, 0, "|body {\r\n}"},
      {"a\r\n|", VK_HOME, 0, "a\r\n|"},
      // Words know CSS: a hyphenated name is one word; ":", ";", "{", "(" and "," end one.
      {"|font-family: Arial;", VK_RIGHT, ssCtrl, "font-family: |Arial;"},
      {"|.nav-item, a:hover {", VK_RIGHT, ssCtrl, ".|nav-item, a:hover {"},
      {".|nav-item, a:hover {", VK_RIGHT, ssCtrl, ".nav-item, |a:hover {"},
      {"a:hover {|", VK_LEFT, ssCtrl, "a:|hover {"},
      {"font-fam|ily", VK_LEFT, ssCtrl, "|font-family"},
      {"url(|img.png)", VK_LEFT, ssCtrl, "|url(img.png)"},
      {"x\r\n|y", VK_LEFT, ssCtrl, "|x\r\ny"},
      {"last|", VK_RIGHT, ssCtrl, "last|"},
      // Lines: the column is kept across a shorter line; the last line's end.
      {"abcdef|\r\nab\r\nabcdefgh", VK_DOWN, 0, "abcdef\r\nab|\r\nabcdefgh"},
      {"ab\r\nc|d", VK_DOWN, 0, "ab\r\nc|d"},
      {"ab\r\nc|d\r\n", VK_DOWN, 0, "ab\r\ncd\r\n|"},
      {"ab\r\ncd\r\n|", VK_UP, 0, "ab\r\n|cd\r\n"},
      {"a|b\r\ncd", VK_UP, 0, "a|b\r\ncd"},
      {"ab\r\nc|d", VK_UP, ssShift, "a|b\r\nc^d"},
      // The document's ends.
      {"a|b\r\ncd", VK_END, ssCtrl, "ab\r\ncd|"},
      {"ab\r\nc|d", VK_HOME, ssCtrl | ssShift, "|ab\r\nc^d"},
      // Deleting: a line end is a character; nothing before the start or after the end.
      {"ab|\r\ncd", VK_DELETE, 0, "ab|cd"},
      {"ab|", VK_DELETE, 0, "ab|"},
      {"|ab", VK_BACK, 0, "|ab"},
      {"ab\r\n|cd", VK_BACK, 0, "ab|cd"},
      {"a^bc|d", VK_BACK, 0, "a|d"},
      // Whole words and lines.
      {"color: red|;", VK_BACK, ssCtrl, "color: |;"},
      {"|font-family: x", VK_DELETE, ssCtrl, "|x"},
      {"a|b\r\ncd", 'Y', ssCtrl, "|cd"},
      {"^ab|\r\ncd", 'Y', ssCtrl, "^ab|\r\ncd"},
  };
  for (const ChordCase& c : cases) {
    Load(c.before);
    gui::PressKey(*memo, c.key, c.shift);
    EXPECT_EQ(Marked(), c.after) << "before: " << c.before << " key " << c.key << " shift " << c.shift;
  }
}

TEST_F(MemoCommands, ColumnIsKeptOnlyWithTheKeepColumnOption) {
  Load("abcdef|\r\nab\r\nabcdefgh");
  SetOptions(0, smoKeepColumn);
  gui::PressKey(*memo, VK_DOWN);
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(Marked(), "abcdef\r\nab\r\nab|cdefgh");
  // With tabs the column is a screen column: "\t" takes four.
  SetOptions(smoKeepColumn);
  Load("abcde|\r\n\tx\r\nabcdefgh");
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(Marked(), "abcde\r\n\tx|\r\nabcdefgh");
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(Marked(), "abcde\r\n\tx\r\nabcde|fgh");
}

TEST_F(MemoCommands, EndStopsAtTheEndOfEachRowOfALongLine) {
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  struct Case {
    const char* name;
    bool wrap;
    std::string line;
  };
  const Case cases[] = {
      {"word wrap", true, words},
      {"segments of a long line", false, std::string(5000, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.wrap) {
      memo->SetWrapColumn(30);
      SetOptions(smoWordWrap);
    } else {
      SetOptions(0, smoWordWrap);
    }
    Load(c.line + "\r\nnext|");
    const TTextStore& store = memo->Store();
    // The rows the first line was cut into.
    std::vector<const TLineNode*> rows;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      rows.push_back(n);
      if (n->EndsLine()) break;
    }
    ASSERT_GE(rows.size(), 3u);
    int32_t start = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const TLineNode* row = rows[r];
      const bool last = r + 1 == rows.size();
      // Before the row's line break, or before the last character of a row that goes on below.
      const int32_t end = start + row->Length - 1;
      for (TShiftState shift : {TShiftState{0}, TShiftState{ssShift}}) {
        memo->SetSelection(start + 1, start + 1);
        gui::PressKey(*memo, VK_END, shift);
        EXPECT_EQ(memo->CaretOffset(), end) << (last ? "the line's end" : "a continued row's end");
        EXPECT_EQ(memo->Anchor(), shift ? start + 1 : end);
        // On screen the caret stays on the row.
        EXPECT_EQ(memo->PointFromOffset(memo->CaretOffset()).Y, memo->PointFromOffset(start).Y);
      }
      // End again stays.
      gui::PressKey(*memo, VK_END);
      EXPECT_EQ(memo->CaretOffset(), end);
      start += row->Length;
    }
  }
}

TEST_F(MemoCommands, ReadOnlyMemoOnlyMovesAndSelects) {
  memo->SetReadOnly(true);
  const ChordCase cases[] = {
      {"color: red|;", VK_BACK, ssCtrl, "color: |red^;"},
      {"ab|\r\ncd", VK_DELETE, 0, "ab|\r\ncd"},
      {"a|b\r\ncd", 'Y', ssCtrl, "a|b\r\ncd"},
      {"ab|", VK_LEFT, 0, "a|b"},
  };
  for (const ChordCase& c : cases) {
    Load(c.before);
    gui::PressKey(*memo, c.key, c.shift);
    EXPECT_EQ(Marked(), c.after) << c.before;
  }
}

TEST_F(MemoCommands, VirtualSpaceLetsTheCaretPassTheLineEnd) {
  SetOptions(smoVirtualSpace, smoTabCharacters);
  Load("ab|\r\nabcdef");
  gui::PressKey(*memo, VK_RIGHT);
  gui::PressKey(*memo, VK_RIGHT);
  EXPECT_TRUE(memo->InVirtualSpace());
  EXPECT_EQ(memo->CaretOffset(), 2);
  EXPECT_EQ(memo->CaretColumn(), 4);
  // The caret is drawn in its column, past the text.
  POINT shown{};
  GetCaretPos(&shown);
  EXPECT_EQ(shown.x, memo->TextLeft() + 4 * memo->CharWidth());
  // Typing there fills the gap with blanks first.
  gui::TypeText(*memo, "X");
  EXPECT_EQ(Marked(), "ab  X|\r\nabcdef");
  EXPECT_FALSE(memo->InVirtualSpace());
  // Back left out of virtual space: before the line end once the column is the line's again.
  Load("ab|\r\nabcdef");
  gui::PressKey(*memo, VK_RIGHT);
  gui::PressKey(*memo, VK_LEFT);
  EXPECT_FALSE(memo->InVirtualSpace());
  EXPECT_EQ(Marked(), "ab|\r\nabcdef");
  // At column 0 Left does not wrap to the line above.
  Load("ab\r\n|abcdef");
  gui::PressKey(*memo, VK_LEFT);
  EXPECT_EQ(Marked(), "ab\r\n|abcdef");
  // Up from a long line to a short one stays in the column, past the short line's end.
  Load("ab\r\nabcde|f");
  gui::PressKey(*memo, VK_UP);
  EXPECT_TRUE(memo->InVirtualSpace());
  EXPECT_EQ(memo->CaretColumn(), 5);
  // Delete in virtual space fills up to the caret and then joins the next line.
  gui::PressKey(*memo, VK_DELETE);
  EXPECT_EQ(Marked(), "ab   |abcdef");
  // Backspace in virtual space only moves the caret left.
  Load("ab|\r\nx");
  gui::PressKey(*memo, VK_RIGHT);
  gui::PressKey(*memo, VK_RIGHT);
  gui::PressKey(*memo, VK_BACK);
  EXPECT_EQ(memo->GetText(), "ab\r\nx");
  EXPECT_EQ(memo->CaretColumn(), 3);
  // Without the option the caret goes to the next line.
  SetOptions(0, smoVirtualSpace);
  Load("ab|\r\nx");
  gui::PressKey(*memo, VK_RIGHT);
  EXPECT_EQ(Marked(), "ab\r\n|x");
}

TEST_F(MemoCommands, CollapsedRegionsArePassedInOneStep) {
  // The region hides "{hid", its line end and the whole second line: "a" and the marker on the
  // first row, "next" on the second.
  Load("|a{hid\r\nden}b\r\nnext");
  ASSERT_TRUE(CollapseRegion(memo->Document(), 1, 12, 0));
  memo->SetSelection(1, 1);
  gui::PressKey(*memo, VK_RIGHT);
  EXPECT_EQ(memo->CaretOffset(), 12);
  gui::PressKey(*memo, VK_LEFT);
  EXPECT_EQ(memo->CaretOffset(), 1);
  // Up and down skip the hidden line and keep the column.
  memo->SetSelection(14, 14);
  gui::PressKey(*memo, VK_UP);
  EXPECT_EQ(memo->CaretOffset(), 1);
  memo->SetSelection(0, 0);
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(memo->CaretOffset(), 12);
  // Words: hidden text is part of the word it touches, so "a", the region and "next" are one.
  memo->SetSelection(0, 0);
  gui::PressKey(*memo, VK_RIGHT, ssCtrl);
  EXPECT_EQ(memo->CaretOffset(), 16);
  gui::PressKey(*memo, VK_LEFT, ssCtrl);
  EXPECT_EQ(memo->CaretOffset(), 0);
  // Delete at the region's start takes the whole region, and undo brings its text back.
  memo->SetSelection(1, 1);
  gui::PressKey(*memo, VK_DELETE);
  EXPECT_EQ(memo->GetText(), "anext");
  gui::PressKey(*memo, 'Z', ssCtrl);
  EXPECT_EQ(memo->GetText(), "a{hid\r\nden}b\r\nnext");
  // Backspace after the region takes it too.
  Load("a{hid\r\nden}b\r\n|next");
  ASSERT_TRUE(CollapseRegion(memo->Document(), 1, 12, 0));
  memo->SetSelection(12, 12);
  gui::PressKey(*memo, VK_BACK);
  EXPECT_EQ(memo->GetText(), "anext");
}

TEST_F(MemoCommands, RegionsAreFoundByPlaceAndPointAndExpandedAll) {
  // The folded marker drawn as "[...]" after the row's visible text.
  memo->OnPaintCollapsedMarker = [this](TObject*, TEdObjectItem*, HDC dc, TPoint& p) {
    TextOutA(dc, p.X, p.Y, "[...]", 5);
    p.X += 5 * memo->CharWidth();
  };
  // Two rules whose bodies are folded; the second holds a folded region inside its own.
  const std::string text = "a {\r\n  x: 1;\r\n}\r\nb {\r\n  y: 2;\r\n  z: 3;\r\n}\r\nc";
  Load(text);
  TEdObjectItem* inner = CollapseRegion(memo->Document(), 26, 32, 0);   // "  z: 3"
  TEdObjectItem* first = CollapseRegion(memo->Document(), 2, 12, 0);    // "{\r  x: 1;\r"
  TEdObjectItem* second = CollapseRegion(memo->Document(), 16, 34, 0);  // "{\r  y: 2;\r  z: 3;\r"
  ASSERT_TRUE(inner && first && second);
  memo->SetSelection(0, 0);
  memo->Repaint();
  gui::PumpUntilIdle();

  struct AtCase {
    int32_t position;
    TEdObjectItem* region;
  };
  // The list finds top-level regions: a place in the inner one answers the outer.
  for (const AtCase c : {AtCase{1, nullptr}, AtCase{2, first}, AtCase{11, first}, AtCase{12, nullptr},
                         AtCase{16, second}, AtCase{18, second}, AtCase{28, second}, AtCase{40, nullptr}}) {
    EXPECT_EQ(memo->RegionAt(c.position), c.region) << c.position;
  }

  // Rows: "a [...]", then the hidden "  x: 1;" row, "}", "b {[...]", and so on.
  const TTextStore& store = memo->Store();
  std::vector<bool> allHidden;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) allHidden.push_back(memo->LineAllHidden(n));
  EXPECT_EQ(allHidden, (std::vector<bool>{false, true, false, false, true, true, false, false}));
  EXPECT_FALSE(memo->LineAllHidden(nullptr));

  // The markers answer at their place on screen; text, the gutter and empty space below do not.
  const int h = memo->LineHeight();
  const TPoint firstRow = memo->PointFromOffset(0), secondRule = memo->PointFromOffset(14);
  ASSERT_GT(first->MarkerWidth, 0);
  ASSERT_GT(second->MarkerWidth, 0);
  struct PointCase {
    TPoint point;
    TEdObjectItem* region;
  };
  const PointCase points[] = {
      {{first->MarkerX + 1, firstRow.Y + h / 2}, first},
      {{first->MarkerX + first->MarkerWidth - 1, firstRow.Y + 1}, first},
      {{second->MarkerX + 2, secondRule.Y + h / 2}, second},
      {{first->MarkerX + first->MarkerWidth + 2, firstRow.Y + h / 2}, nullptr},  // right of it
      {{memo->TextLeft() + 1, firstRow.Y + h / 2}, nullptr},                       // on "a"
      {{first->MarkerX + 1, secondRule.Y + h + h / 2}, nullptr},                   // the row "}" below
      {{first->MarkerX + 1, memo->ClientHeight() - 2}, nullptr},                   // below the text
  };
  for (const PointCase& c : points)
    EXPECT_EQ(memo->RegionAtPoint(c.point), c.region) << c.point.X << "," << c.point.Y;

  // Expanding all shows every row again and leaves the text as it was.
  const int markerX = first->MarkerX;
  memo->ExpandAllRegions();
  gui::PumpUntilIdle();
  EXPECT_EQ(store.Regions()->Items.Count(), 0u);
  EXPECT_EQ(memo->GetText(), text);
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
    EXPECT_FALSE(memo->LineAllHidden(n));
    EXPECT_EQ(n->Flags & lnfInRegion, 0u);
  }
  EXPECT_EQ(memo->RegionAt(5), nullptr);
  EXPECT_EQ(memo->RegionAtPoint({markerX + 1, firstRow.Y + h / 2}), nullptr);
  EXPECT_EQ(memo->PointFromOffset(5).Y, firstRow.Y + h) << "the first rule's body has its row again";
  memo->ExpandAllRegions();  // none left: nothing happens
  EXPECT_EQ(memo->GetText(), text);
}

TEST_F(MemoCommands, BookmarksBySequencesOfTwoKeys) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + " { color: red; }\r\n";
  Load(text);
  int fired = -1;
  memo->OnBookmark = [&](TObject*, int n) { fired = n; };
  auto lineOf = [&](int bit) {
    for (TLineNode* n = memo->Store().FirstNode(); n; n = n->Next())
      if (n->Bookmarks() & (1u << bit)) return n->Index();
    return -1;
  };
  const int32_t line40 = memo->Store().LineStart(40);
  memo->SetSelection(line40 + 5, line40 + 5);
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, '1');
  EXPECT_EQ(lineOf(1), 40);
  EXPECT_EQ(fired, 1);
  // Going there from the top: the stored column, the line in the middle of the window.
  memo->SetSelection(0, 0);
  gui::PressKey(*memo, 'Q', ssCtrl);
  gui::PressKey(*memo, '1');
  EXPECT_EQ(memo->CaretOffset(), line40 + 5);
  EXPECT_EQ(memo->TopLine(), 40 - memo->Model().VisibleLines() / 2);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "memo-bookmark-goto");
  // Bookmark 3 on the line of bookmark 1: the line keeps only the new one.
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, '3');
  EXPECT_EQ(lineOf(3), 40);
  EXPECT_EQ(lineOf(1), -1);
  // Set twice on the same line: removed.
  fired = -1;
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, '3');
  EXPECT_EQ(lineOf(3), -1);
  EXPECT_EQ(fired, -1);
  // Set on another line: moved there.
  memo->SetSelection(0, 0);
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, '2');
  memo->SetSelection(memo->Store().LineStart(7), memo->Store().LineStart(7));
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, '2');
  EXPECT_EQ(lineOf(2), 7);
  // An unknown bookmark goes nowhere; numbers outside 0-9 are refused.
  gui::PressKey(*memo, 'Q', ssCtrl);
  gui::PressKey(*memo, '9');
  EXPECT_EQ(memo->CaretOffset(), memo->Store().LineStart(7));
  try {
    memo->SetBookmark(10);
    FAIL() << "no error";
  } catch (const ESourceMemo& e) {
    EXPECT_STREQ(e.what(), "Bookmark index range error");
  }
  EXPECT_THROW(memo->GotoBookmark(-1), ESourceMemo);
  // Commands past the last do nothing.
  memo->ExecuteCommand(48, false);
  memo->ExecuteCommand(255, true);
  EXPECT_EQ(memo->CaretOffset(), memo->Store().LineStart(7));
}

TEST_F(MemoCommands, PagesMoveTheCaretAndTheView) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\r\n";
  Load("|" + text);
  const int32_t rows = memo->Model().VisibleLines();
  ASSERT_GT(rows, 3);
  gui::PressKey(*memo, VK_NEXT);
  EXPECT_EQ(memo->Store().LineOf(memo->CaretOffset()), rows);
  EXPECT_EQ(memo->TopLine(), rows);
  gui::PressKey(*memo, VK_NEXT, ssShift);
  EXPECT_EQ(memo->Store().LineOf(memo->CaretOffset()), 2 * rows);
  EXPECT_EQ(memo->Anchor(), memo->Store().LineStart(rows));
  gui::PressKey(*memo, VK_PRIOR);
  EXPECT_EQ(memo->Store().LineOf(memo->CaretOffset()), rows);
  gui::PressKey(*memo, VK_PRIOR);
  gui::PressKey(*memo, VK_PRIOR);  // on the first line: nothing
  EXPECT_EQ(memo->CaretOffset(), 0);
  EXPECT_EQ(memo->TopLine(), 0);
  // Ctrl+Down scrolls the view a line; the caret on the top row goes down with it.
  gui::PressKey(*memo, VK_DOWN, ssCtrl);
  EXPECT_EQ(memo->TopLine(), 1);
  EXPECT_EQ(memo->Store().LineOf(memo->CaretOffset()), 1);
  gui::PressKey(*memo, VK_UP, ssCtrl);
  EXPECT_EQ(memo->TopLine(), 0);
}

TEST_F(MemoCommands, PrintSelectionByKey) {
  auto printer = std::make_unique<gui::BitmapPrinter>();
  gui::BitmapPrinter* pages = printer.get();
  std::unique_ptr<TPrinter> previous = SetPrinter(std::move(printer));
  Load("^a { color: red; }\r\nb { color: blue; }\r\n|");
  gui::PressKey(*memo, 'K', ssCtrl);
  gui::PressKey(*memo, 'P');
  EXPECT_EQ(pages->PageCount(), 1);
  SetPrinter(std::move(previous));
}
