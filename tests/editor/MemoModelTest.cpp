// The memo's windowless core: the editing operations at the selection, typed characters, the
// selection's units, undo and redo through it, position mapping and the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "editor/EditorSettings.h"
#include "editor/FindReplace.h"
#include "editor/MemoModel.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"

namespace {

// Records what the model tells its window.
struct Listener : TMemoClient {
  std::vector<std::pair<int32_t, int32_t>> changes;
  int caretMoves = 0, scrolls = 0, ranges = 0, invalidations = 0;
  void MemoTextChanged(TMemoModel&, int32_t position, int32_t count) override { changes.push_back({position, count}); }
  void MemoCaretMoved(TMemoModel&) override { ++caretMoves; }
  void MemoScrolled(TMemoModel&) override { ++scrolls; }
  void MemoScrollRangeChanged(TMemoModel&) override { ++ranges; }
  void MemoInvalidateLines(TMemoModel&, int32_t first, int32_t last) override {
    ++invalidations;
    invalid.push_back({first, last});
  }
  std::vector<std::pair<int32_t, int32_t>> invalid;  // first and last line (-1: to the end)
};

// The stored text (line ends as CR), for comparing.
std::string Stored(const TMemoModel& m) { return StoredRange(m.Store(), 0, m.TextLength()); }

struct Memo {
  TSM_Settings settings;
  TMemoModel model;
  explicit Memo(std::string_view text = {}, uint32_t options = 0) {
    settings.Options = options;
    model.SetSettings(&settings);
    TMemoMetrics metrics;
    metrics.ClientWidth = 800;
    metrics.ClientHeight = 170;  // ten lines of 17 pixels
    metrics.CharWidth = 8;
    model.SetMetrics(metrics);
    model.SetText(text);
  }
  void Type(std::string_view keys) {
    for (char c : keys) {
      char key = c;
      model.KeyPress(key);
    }
  }
};

}  // namespace

TEST(MemoEditing, ReplaceSelectionNormalisesLineEndsAndReturnsTheStoredCount) {
  struct Case {
    std::string text;
    int32_t stored;
    std::string result;
    int32_t lines;
  };
  const Case cases[] = {
      {"\r\n\r\n", 2, "\r\r", 2},
      {"a\n\rb", 3, "a\rb", 2},
      {"\n", 1, "\r", 1},
      {"x\r\ry", 4, "x\r\ry", 3},
      // Carried by its length: a NUL or another control character never cuts or rewrites the text.
      {std::string("a\0b\x07" "c\x1b", 6), 6, std::string("a\0b\x07" "c\x1b", 6), 1},
  };
  for (const Case& c : cases) {
    Memo m;
    EXPECT_EQ(m.model.ReplaceSelection(c.text), c.stored);
    EXPECT_EQ(Stored(m.model), c.result);
    EXPECT_EQ(m.model.LineCount(), c.lines);
    EXPECT_EQ(m.model.Caret(), c.stored);
    EXPECT_TRUE(m.model.SelectionEmpty());
  }
}

TEST(MemoEditing, ALineEndPairAcrossAnyChunkBoundaryStaysOneLineEnd) {
  // Inserted in pieces of 8 KB, an LF CR or CR LF pair that straddles a piece still ends one line.
  for (const char* pair : {"\n\r", "\r\n"}) {
    std::string text(8191, 'a');
    text += pair;
    text += std::string(100, 'b');
    Memo m;
    EXPECT_EQ(m.model.ReplaceSelection(text), 8191 + 1 + 100);
    const std::string stored = Stored(m.model);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\r'), 1);
    EXPECT_EQ(stored.find('\n'), std::string::npos);
  }
}

TEST(MemoEditing, ControlCharactersAreKeptAndShownAsDots) {
  Memo m;
  m.model.ReplaceSelection(std::string("p{\0}\x07\r", 6));
  EXPECT_EQ(m.model.TextLength(), 6);
  const TExpandedLine& line = m.model.ExpandLine(m.model.Store().FirstNode());
  EXPECT_EQ(std::string(line.Chars(), static_cast<size_t>(line.Length())), "p{.}.\r");
  EXPECT_EQ(m.model.GetText(), std::string("p{\0}\x07\r\n", 7));
}

TEST(MemoEditing, DeletingEverythingLeavesNoNodesAndSaysSo) {
  Memo m("ab\rcd\r");
  Listener l;
  m.model.AddClient(&l);
  m.model.SetSelection(0, m.model.TextLength());
  m.model.ReplaceSelection({});
  EXPECT_EQ(m.model.LineCount(), 0);
  EXPECT_EQ(m.model.Store().FirstNode(), nullptr);
  EXPECT_EQ(m.model.Anchor(), 0);
  EXPECT_EQ(m.model.Caret(), 0);
  ASSERT_FALSE(l.changes.empty());
  EXPECT_EQ(l.changes.back(), std::make_pair(0, 0));
  EXPECT_GT(l.caretMoves, 0);
}

TEST(MemoSelection, LengthHasOneUnitForReadingAndWriting) {
  for (bool raw : {false, true}) {
    Memo m("ab\rc\rdef\r\r");
    m.model.Store().SetRawText(raw);
    // "ab" CR "c" CR: five stored characters, six outside unless raw.
    m.model.SetSelection(0, 5);
    EXPECT_EQ(m.model.GetSelLength(), raw ? 5 : 7);
    m.model.SetSelection(0, 4);
    EXPECT_EQ(m.model.GetSelLength(), raw ? 4 : 5);
    // SelLength := SelLength changes nothing, from every start and every length.
    for (int32_t start = 0; start <= m.model.TextLength(); ++start)
      for (int32_t end = start; end <= m.model.TextLength(); ++end) {
        m.model.SetSelection(start, end);
        m.model.SetSelLength(m.model.GetSelLength());
        ASSERT_EQ(m.model.GetSelStart(), start);
        ASSERT_EQ(m.model.GetSelEnd(), end) << start << " raw " << raw;
      }
    // Half a line end selects none of it.
    m.model.SetSelection(1, 1);
    m.model.SetSelLength(2);
    EXPECT_EQ(m.model.GetSelEnd(), raw ? 3 : 2);
    EXPECT_EQ(m.model.GetSelText(), raw ? "b\r" : "b");
    m.model.SetSelLength(3);
    EXPECT_EQ(m.model.GetSelText(), raw ? "b\rc" : "b\r\n");
  }
}

TEST(MemoSelection, SelectedTextWritesEachLineEndOnceAsCrLf) {
  // Rows cut by word wrap end in no line end of their own: only the logical line's end is written.
  Memo m("aaaa bbbb cccc\r\rdd ee ff gg\rx", smoWordWrap);
  m.model.SetWrapColumn(5);
  ASSERT_GT(m.model.LineCount(), 4);
  const std::string stored = Stored(m.model);
  for (int32_t start = 0; start <= m.model.TextLength(); ++start)
    for (int32_t end = start; end <= m.model.TextLength(); ++end) {
      m.model.SetSelection(start, end);
      std::string expected;
      for (char c : stored.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)))
        expected += c == kLineEnd ? std::string("\r\n") : std::string(1, c);
      ASSERT_EQ(m.model.GetSelText(), expected) << start << "-" << end;
      ASSERT_EQ(static_cast<int32_t>(expected.size()), m.model.GetSelLength()) << start << "-" << end;
    }
}

TEST(MemoSelection, ExternalPositionsRoundTrip) {
  Memo m("ab\r\rc\r");
  for (int32_t offset = 0; offset <= m.model.TextLength(); ++offset)
    EXPECT_EQ(m.model.FromExternal(m.model.ToExternal(offset)), offset);
  EXPECT_EQ(m.model.ToExternal(3), 4);
  EXPECT_EQ(m.model.ToExternal(6), 9);
}

TEST(MemoMapping, LogicalLinesAndExternalPositionsUnderWordWrap) {
  // Wrapped at 6 columns, the logical lines take several display lines each; every conversion
  // counts logical lines (line ends), whatever the cut.
  const std::string text = "aaaa bbbb cccc\r\rdd eeee ffff gggg\rh\rlast line without end";
  for (const uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    Memo m(text, options);
    m.model.SetWrapColumn(6);
    if (options) { ASSERT_GT(m.model.LineCount(), 5); }
    int32_t ends = 0, lineStart = 0;
    for (int32_t offset = 0; offset <= m.model.TextLength(); ++offset) {
      int32_t line = 0, column = 0;
      m.model.PosToLineCol(offset, &line, &column);
      ASSERT_EQ(line, ends + 1) << offset << " options " << options;
      ASSERT_EQ(column, offset - lineStart + 1) << offset << " options " << options;
      ASSERT_EQ(m.model.LineColToPos(line, column), offset) << offset;
      ASSERT_EQ(m.model.ToExternal(offset), offset + ends) << offset;
      ASSERT_EQ(m.model.FromExternal(offset + ends), offset) << offset;
      if (offset < m.model.TextLength() && text[static_cast<size_t>(offset)] == '\r') {
        // A column past the line's end stops at its line end.
        ASSERT_EQ(m.model.LineColToPos(line, column + 50), offset) << offset;
        ++ends;
        lineStart = offset + 1;
      }
    }
    // Lines past the last one: the end of the text.
    EXPECT_EQ(m.model.LineColToPos(ends + 2, 1), m.model.TextLength());
  }
}

TEST(MemoTyping, PrintableCharactersEnterAndTab) {
  struct Case {
    const char* text;
    uint32_t options;
    int32_t caret;
    const char* keys;
    const char* result;
  };
  const Case cases[] = {
      {"", 0, 0, "ab", "ab"},
      {"", 0, 0, "a\x01\x7F" "b", "ab"},                        // control characters are not typed
      {"x", 0, 1, "\t", "x   "},                                 // no tab characters: blanks to the stop
      {"x", smoTabCharacters, 1, "\t", "x\t"},
      {"  ab", smoAutoIndent, 4, "\r", "  ab\r  "},              // Enter keeps the indentation
      {"\tab", smoAutoIndent | smoTabCharacters | smoTabFill, 3, "\r", "\tab\r\t"},
      {" \tab", smoAutoIndent, 4, "\r", " \tab\r    "},          // a tab in it reaches its stop in blanks
      {"  ab\r", smoAutoIndent, 5, "\r", "  ab\r\r  "},          // on a blank line: the text above
      {" ab", smoAutoIndent, 1, "\rx", " \r x" "ab"},            // not beyond the caret
      {"abc def\rx", smoSmartTab, 9, "\t", "abc def\rx   "},     // smart tab: the next word above
      {"abcdef ghi\rab", smoSmartTab, 13, "\t", "abcdef ghi\rab     "},
  };
  for (const Case& c : cases) {
    Memo m(c.text, c.options);
    m.model.SetSelection(c.caret, c.caret);
    m.Type(c.keys);
    EXPECT_EQ(Stored(m.model), c.result) << c.text << " + " << c.keys;
  }
}

TEST(MemoTyping, OverwriteReplacesCharactersButNeverTheLineEnd) {
  Memo m("abc\rxyz");
  m.model.InsertMode = false;
  m.model.SetSelection(1, 1);
  m.Type("QRST");
  EXPECT_EQ(Stored(m.model), "aQRST\rxyz");
  m.model.SetSelection(m.model.TextLength() - 1, m.model.TextLength() - 1);
  m.Type("12");
  EXPECT_EQ(Stored(m.model), "aQRST\rxy12");
}

TEST(MemoTyping, ReadOnlyAndReturnsNotWanted) {
  Memo m("ab");
  m.model.ReadOnly = true;
  m.model.SetSelection(1, 1);
  m.Type("x\t\r");
  EXPECT_EQ(Stored(m.model), "ab");
  m.model.ReadOnly = false;
  m.model.WantReturns = false;
  m.Type("\r");
  EXPECT_EQ(Stored(m.model), "ab");
  m.Type("\n");  // Ctrl+Enter
  EXPECT_EQ(Stored(m.model), "a\rb");
}

TEST(MemoUndo, TypingPastingAndDeletingUndoAndRedoWholeSteps) {
  Memo m("p { color: red }\r");
  struct Step {
    std::string text;
    TUndoSelection selection;
  };
  std::vector<Step> states{{Stored(m.model), {m.model.Anchor(), m.model.Caret()}}};
  auto snapshot = [&] { states.push_back({Stored(m.model), {m.model.Anchor(), m.model.Caret()}}); };
  m.model.SetSelection(4, 4);
  m.Type("x");
  snapshot();
  m.model.SetSelection(2, 15);
  m.model.BeginUndoGroup(ugPaste);
  m.model.ReplaceSelection("{\r\n  margin: 0;\r\n}");
  m.model.EndUndoGroup(ugPaste);
  snapshot();
  m.model.SetSelection(0, 1);
  m.model.BeginUndoGroup(ugDeleteChar);
  m.model.ReplaceSelection({});
  m.model.EndUndoGroup(ugDeleteChar);
  snapshot();
  for (size_t i = states.size() - 1; i > 0; --i) {
    ASSERT_TRUE(m.model.UndoStep());
    EXPECT_EQ(Stored(m.model), states[i - 1].text) << i;
  }
  EXPECT_FALSE(m.model.UndoStep());
  EXPECT_FALSE(m.model.Modified());
  for (size_t i = 1; i < states.size(); ++i) {
    ASSERT_TRUE(m.model.RedoStep());
    EXPECT_EQ(Stored(m.model), states[i].text) << i;
    EXPECT_EQ(m.model.Caret(), states[i].selection.Caret) << i;
  }
  EXPECT_FALSE(m.model.RedoStep());
}

// A replace-all over the memo's document tells every change, but the memo finishes them once, at the
// end (one invalidation, as its own edits give); the memo goes on finishing its edits afterwards, and
// the replace-all undoes as one step. A second memo on the same store does the same.
TEST(MemoUndo, AReplaceAllIsFinishedOnceAtItsEnd) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "p { color: red; border-color: blue }\r\n";
  Memo m(text);
  TMemoModel other;
  other.SetTextStore(&m.model.Store());
  Listener l, otherListener;
  m.model.AddClient(&l);
  other.AddClient(&otherListener);
  const std::string before = Stored(m.model);
  TFindReplace finder(m.model.Document());
  TUndoSelection selection{0, 0};
  ASSERT_EQ(finder.ReplaceAll("color", "colour", sfWrapAround | sfMatchCase, selection), 80);
  EXPECT_EQ(l.changes.size(), 160u) << "each deletion and insertion told";
  EXPECT_EQ(l.invalidations, 1);
  EXPECT_EQ(otherListener.invalidations, 1);
  EXPECT_EQ(Stored(m.model).find("color;"), std::string::npos);
  // Edits after it are finished one by one again.
  m.model.SetSelection(0, 0);
  m.Type("x");
  EXPECT_EQ(l.invalidations, 2);
  ASSERT_TRUE(m.model.UndoStep());
  ASSERT_TRUE(m.model.UndoStep());
  EXPECT_EQ(Stored(m.model), before);
  other.SetTextStore(nullptr);
}

TEST(MemoUndo, CollapseAndExpandRecordsAreReplayed) {
  Memo m("a {\r  b: c;\r}\rd\r");
  TEdObjectCollection& regions = *m.model.Store().Regions();
  regions.Items.Options &= static_cast<uint8_t>(~roNoUndo);
  TEdObjectItem* region = CollapseRegion(m.model.Document(), 3, 12, 7);
  ASSERT_NE(region, nullptr);
  m.model.Document().EndUndoGroup(ugCollapse, {3, 12});
  ASSERT_EQ(regions.Items.Count(), 1u);
  ExpandRegion(m.model.Document(), regions.Items[0]);
  ASSERT_EQ(regions.Items.Count(), 0u);
  // Undo the expansion: collapsed again, with its data value, and the caret that stood inside it
  // behind it; undo the collapse: gone.
  m.model.SetSelection(5, 5);
  ASSERT_TRUE(m.model.UndoStep());
  EXPECT_EQ(m.model.Caret(), 12);
  ASSERT_EQ(regions.Items.Count(), 1u);
  EXPECT_EQ(regions.Items[0]->Start(), 3);
  EXPECT_EQ(regions.Items[0]->End(), 12);
  EXPECT_EQ(regions.Items[0]->Data, 7);
  ASSERT_TRUE(m.model.UndoStep());
  EXPECT_EQ(regions.Items.Count(), 0u);
  EXPECT_EQ(m.model.Store().HiddenLines(), 0);
  // And forward again.
  ASSERT_TRUE(m.model.RedoStep());
  EXPECT_EQ(regions.Items.Count(), 1u);
  ASSERT_TRUE(m.model.RedoStep());
  EXPECT_EQ(regions.Items.Count(), 0u);
  EXPECT_EQ(Stored(m.model), "a {\r  b: c;\r}\rd\r");
}

TEST(MemoEditing, ReplacingToTheEndAfterACollapsedRegionKeepsALineEnd) {
  struct Case {
    int32_t foldEnd;     // "{\r  b;\r}" (1..8) is folded, with its line end when this is 10
    int32_t start;       // selection start; the selection reaches the text end
    const char* typed;   // what replaces it (nothing: deleted)
    std::string result;  // stored text afterwards
  };
  // The text after the fold runs to the end without a line end.
  const Case cases[] = {
      {9, 9, "X", "a{\r  b;\r}X\r"},   // right after the region: a line end is kept after the new text
      {9, 10, "X", "a{\r  b;\r}\rX"},  // the character before is not folded: replaced as it stands
      // The fold holds its line end (a folded last rule): its line keeps it, and nothing is added.
      {10, 10, "X", "a{\r  b;\r}\rX"},
      {10, 10, "", "a{\r  b;\r}\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.foldEnd) + ", " + std::to_string(c.start) + ", \"" + c.typed + "\"");
    Memo m("a{\r  b;\r}\rtail");
    ASSERT_NE(CollapseRegion(m.model.Document(), 1, c.foldEnd, 0), nullptr);
    m.model.SetSelection(c.start, m.model.TextLength());
    m.model.ReplaceSelection(c.typed);
    EXPECT_EQ(Stored(m.model), c.result);
    EXPECT_EQ(m.model.Caret(), c.start + static_cast<int32_t>(std::strlen(c.typed)));
    // One undo step takes back the line end with the replacement.
    ASSERT_TRUE(m.model.UndoStep());
    EXPECT_EQ(Stored(m.model), "a{\r  b;\r}\rtail");
  }
}

TEST(MemoBlockIndent, IndentsAndUnindentsTheSelectedLines) {
  Memo m("a\rb\rc\rd\r", smoTabCharacters);
  m.model.SetSelection(2, 6);  // "b" to the start of "d": lines b and c
  m.model.BlockIndent(2, 0);
  EXPECT_EQ(Stored(m.model), "a\r  b\r  c\rd\r");
  // Widened by the inserted characters: from the first line's start.
  EXPECT_EQ(m.model.GetSelStart(), 2);
  EXPECT_EQ(m.model.GetSelEnd(), 10);
  m.model.BlockIndent(1, 1);
  EXPECT_EQ(Stored(m.model), "a\r\t  b\r\t  c\rd\r");
  m.model.BlockUnindent(2);
  EXPECT_EQ(Stored(m.model), "a\r b\r c\rd\r");
  m.model.BlockUnindent(5);
  EXPECT_EQ(Stored(m.model), "a\rb\rc\rd\r");
  m.model.BlockUnindent(5);  // nothing left: nothing logged
  ASSERT_TRUE(m.model.UndoStep());
  EXPECT_EQ(Stored(m.model), "a\r b\r c\rd\r");
}

TEST(MemoLayout, WordWrapFollowsTheWindowAndTheWrapColumn) {
  Memo m("aaaa bbbb cccc dddd\r", smoWordWrap);
  TMemoMetrics metrics = m.model.Metrics();
  metrics.ClientWidth = 10 * 8;
  m.model.SetMetrics(metrics);
  EXPECT_EQ(m.model.LineCount(), 2);  // "aaaa bbbb " / "cccc dddd"
  m.model.SetWrapColumn(5);
  EXPECT_EQ(m.model.LineCount(), 4);
  m.model.SetWordWrap(false);
  EXPECT_EQ(m.model.LineCount(), 1);
  EXPECT_THROW(m.model.SetDefaultTabStop(0), ESourceMemo);
  EXPECT_EQ(m.model.GetDefaultTabStop(), 4);
}

// A change that pushes words on from row to row cuts the rows after it anew, as many as it takes,
// with the row count the same: every row that shows other text is painted again.
TEST(MemoLayout, RowsCutAnewPastAChangeArePaintedAgain) {
  Memo m("aaaa bbbb cccc dddd ee\r", smoWordWrap);
  TMemoMetrics metrics = m.model.Metrics();
  metrics.ClientWidth = 10 * 8;
  m.model.SetMetrics(metrics);
  ASSERT_EQ(m.model.LineCount(), 3);  // "aaaa bbbb " / "cccc dddd " / "ee"
  Listener l;
  m.model.AddClient(&l);
  m.model.SetSelection(0, 0);
  m.model.ReplaceSelection("xy");
  ASSERT_EQ(m.model.LineCount(), 3);  // "xyaaaa " / "bbbb cccc " / "dddd ee"
  ASSERT_EQ(StoredRange(m.model.Store(), m.model.Store().LineStart(2), 7), "dddd ee");
  bool last = false;
  for (const auto& [first, end] : l.invalid) last = last || (first <= 2 && (end < 0 || end >= 2));
  EXPECT_TRUE(last) << "the last row shows other text and is not painted again";
  m.model.RemoveClient(&l);
}

TEST(MemoMapping, OffsetsAndPointsRoundTrip) {
  for (uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    Memo m("a\tbc\r\rlong line with words here\r\tx\ty\rlast", options);
    TMemoMetrics metrics = m.model.Metrics();
    metrics.GutterWidth = 30;
    metrics.ClientWidth = 30 + 12 * 8;
    metrics.LineHeight = 17;
    metrics.ClientHeight = 17 * 30;
    m.model.SetMetrics(metrics);
    for (int32_t offset = 0; offset <= m.model.TextLength(); ++offset) {
      const TMemoPoint p = m.model.PointFromOffset(offset);
      ASSERT_GE(p.X, 30);
      EXPECT_EQ(m.model.OffsetFromPoint(p.X, p.Y + 3), offset) << offset << " options " << options;
    }
  }
}

// A new text comes without the folds of the old one, whichever way it is put in: points and offsets
// map as the new text stands, and a key typed at a clicked row lands on that row.
TEST(MemoMapping, ANewTextComesUnfolded) {
  const std::string before = "a {\r  b: c;\r  d: e;\r}\rf {\r  g: h;\r}\r";
  const std::string after = "one\rtwo\rthree\rfour\rfive\rsix\rseven";
  enum Way { SetText, LoadText, LoadInPieces };
  for (Way way : {SetText, LoadText, LoadInPieces}) {
    SCOPED_TRACE(way);
    Memo m(before);
    ASSERT_NE(CollapseRegion(m.model.Document(), 3, 22, 0), nullptr);
    ASSERT_NE(CollapseRegion(m.model.Document(), 25, 35, 0), nullptr);
    ASSERT_GT(m.model.Store().HiddenLines(), 0);
    if (way == SetText) {
      m.model.SetText(after);
    } else {
      const size_t piece = way == LoadText ? after.size() : 3;
      TLoadCounter counter;
      for (size_t at = 0; at < after.size(); at += piece) counter.Add(std::string_view(after).substr(at, piece));
      TStoreLoad load(counter.Size());
      for (size_t at = 0; at < after.size(); at += piece) load.Add(std::string_view(after).substr(at, piece));
      ASSERT_TRUE(load.Complete());
      m.model.LoadText(load);
    }
    EXPECT_EQ(m.model.Store().Regions()->Items.Count(), 0u);
    EXPECT_EQ(m.model.Store().HiddenLines(), 0);
    for (const TLineNode* n = m.model.Store().FirstNode(); n; n = n->Next()) EXPECT_EQ(n->Hidden(), nullptr);
    for (int32_t offset = 0; offset <= m.model.TextLength(); ++offset) {
      const TMemoPoint p = m.model.PointFromOffset(offset);
      EXPECT_EQ(m.model.OffsetFromPoint(p.X, p.Y + 3), offset) << offset;
    }
    // A click at the start of each row, and a key: on that row.
    for (int32_t line = 0; line < 7; ++line) {
      Memo fresh(after);
      const int32_t start = m.model.Store().LineStart(line);
      const TMemoPoint p = m.model.PointFromOffset(start);
      m.model.SetSelection(m.model.OffsetFromPoint(p.X, p.Y + 3), m.model.OffsetFromPoint(p.X, p.Y + 3));
      m.Type("Z");
      fresh.model.SetSelection(fresh.model.Store().LineStart(line), fresh.model.Store().LineStart(line));
      fresh.Type("Z");
      EXPECT_EQ(Stored(m.model), Stored(fresh.model)) << "line " << line;
      ASSERT_TRUE(m.model.Undo());
    }
  }
}

namespace {

// Eight pixels a character, and a folded region's marker five characters wide, as "{ + }" is.
class TMarkerMeasure final : public TTextMeasure {
public:
  int32_t CharWidth(uint8_t) const override { return 8; }
  int32_t FixedCharWidth() const override { return 8; }
  bool FixedPitch() const override { return true; }
  int32_t FoldedWidth(const TEdObjectItem&) const override { return 40; }
};

}  // namespace

// A line of folded rules, cut into rows or not: every point of a row maps through what the row shows,
// where a fold is its marker's width and its hidden characters take no room. Clicks on a character
// land at its nearer edge, a click on a marker gives its fold, the caret's point is where its
// character is drawn, and the view scrolls sideways only when that point leaves it.
TEST(MemoMapping, AFoldTakesItsMarkersWidthInPointsClicksAndScrolling) {
  for (const uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    SCOPED_TRACE(options ? "word wrap" : "one row");
    std::string text;
    std::vector<std::pair<int32_t, int32_t>> folds;
    for (int i = 0; i < 30; ++i) {
      text += ".r" + std::to_string(i) + " a";
      const auto open = static_cast<int32_t>(text.size());
      text += "{color:red;margin:" + std::to_string(i) + "px}";
      folds.push_back({open, static_cast<int32_t>(text.size())});
    }
    text += "\rend";
    Memo m(text, options);
    TMarkerMeasure measure;
    m.model.SetMeasure(&measure);
    for (const auto& [start, end] : folds) ASSERT_NE(CollapseRegion(m.model.Document(), start, end, 0), nullptr);
    m.model.RewrapAll();
    const TTextStore& store = m.model.Store();
    if (options) {
      ASSERT_GT(store.NodeCount(), 3);  // rows of 100 columns
    }
    auto foldAt = [&](int32_t offset) {
      for (const auto& f : folds)
        if (f.first == offset) return f.second;
      return -1;
    };
    for (const int32_t left : {0, 7, 23}) {
      SCOPED_TRACE("scrolled by " + std::to_string(left));
      m.model.ScrollTo(left, 0);
      ASSERT_EQ(m.model.FirstColumn(), left);
      int y = 0;
      for (const TLineNode* n = store.FirstNode(); n; n = n->Next(), y += 17) {
        const int32_t start = store.NodeStart(n);
        int x = -left * 8;
        for (int32_t at = start; at < start + n->RowEnd();) {
          if (const int32_t end = foldAt(at); end >= 0) {
            TEdObjectItem* marker = nullptr;
            EXPECT_EQ(m.model.HitTest(x + 20, y + 3, &marker), end) << "the marker at " << at;
            EXPECT_NE(marker, nullptr);
            EXPECT_EQ(m.model.PointFromOffset(end).X, x + 40) << "after the marker at " << at;
            x += 40;
            at = end;
            continue;
          }
          EXPECT_EQ(m.model.PointFromOffset(at), (TMemoPoint{x, y})) << at;
          EXPECT_EQ(m.model.OffsetFromPoint(x + 3, y + 3), at) << "the left half of " << at;
          EXPECT_EQ(m.model.OffsetFromPoint(x + 4, y + 3), at + 1) << "the right half of " << at;
          x += 8;
          ++at;
        }
      }
    }
    // The caret at each row's end: the view follows it only as far as the row shows it.
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      const int32_t caret = store.NodeStart(n) + n->RowEnd();
      m.model.SetSelection(caret, caret);
      m.model.ScrollTo(0, 0);
      m.model.EnsureCaretVisible();
      const int x = m.model.PointFromOffset(caret).X;
      EXPECT_GE(x, 0) << caret;
      EXPECT_LE(x, 800) << caret;
      if (options) {
        EXPECT_EQ(m.model.FirstColumn(), 0) << "a wrapped row fits: " << caret;
      }
    }
  }
}

namespace {

// A proportional font: "i" three pixels, "m" twelve, every other character eight.
class TNarrowWideMeasure final : public TTextMeasure {
public:
  int32_t CharWidth(uint8_t c) const override { return c == 'i' ? 3 : c == 'm' ? 12 : 8; }
  int32_t FixedCharWidth() const override { return 8; }
  bool FixedPitch() const override { return false; }
};

}  // namespace

// A vertical move aims at the x the caret is drawn at, not at its count of characters: in a
// proportional font, and past folds as wide as their markers (on a marker: inside its fold, which the
// move passes); at a column alone where one is set (beyond a line's end).
TEST(MemoMapping, AVerticalMoveAimsAtTheCaretsX) {
  struct Case {
    const char* name;
    const char* text;  // two lines
    bool proportional;
    int32_t foldFrom, foldTo;  // a folded region (none: -1)
    int32_t caretLine, caret;  // the caret: its line and its offset in it
    int32_t landed;            // the offset aimed at in the other line
  };
  const Case cases[] = {
      // Eight "i" are 24 pixels, two "m".
      {"narrow over wide", "iiiiiiiiiix\rmmmmmmmmmm\r", true, -1, -1, 0, 8, 2},
      {"wide over narrow", "iiiiiiiiiiiiiiiiiiii\rmmmm\r", true, -1, -1, 1, 2, 8},
      // ".b" and a marker of 40 pixels are 56 pixels: seven characters, not twenty-two.
      {"after a fold", ".b{color:red;margin:0}x\r0123456789012345678901234\r", false, 2, 22, 0, 22, 7},
      {"past a fold", "0123456789012345678901234\r.b{color:red;margin:0}x\r", false, 28, 48, 0, 7, 22},
      {"on a marker", "0123456789012345678901234\r.b{color:red;margin:0}x\r", false, 28, 48, 0, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Memo m(c.text);
    TMarkerMeasure fixed;
    TNarrowWideMeasure proportional;
    m.model.SetMeasure(c.proportional ? static_cast<const TTextMeasure*>(&proportional) : &fixed);
    if (c.foldFrom >= 0) {
      ASSERT_NE(CollapseRegion(m.model.Document(), c.foldFrom, c.foldTo, 0), nullptr);
    }
    m.model.RewrapAll();
    const TTextStore& store = m.model.Store();
    ASSERT_EQ(store.NodeCount(), 2);
    const int32_t caret = store.LineStart(c.caretLine) + c.caret;
    m.model.SetSelection(caret, caret);
    m.model.AimAtCaret();
    const int32_t other = 1 - c.caretLine;
    EXPECT_EQ(m.model.RowOffsetAimedAt(store.NodeAtLine(other), store.LineStart(other)), c.landed);
  }
  // A column set alone is aimed at as a column.
  Memo m("iiiiiiiiiix\rmmmmmmmmmm\r");
  TNarrowWideMeasure proportional;
  m.model.SetMeasure(&proportional);
  m.model.AimAtColumn(8);
  EXPECT_EQ(m.model.RowOffsetAimedAt(m.model.Store().NodeAtLine(1), m.model.Store().LineStart(1)), 8);
}

TEST(MemoMapping, LinesColumnsAndCaret) {
  Memo m("ab\r\tc\rxyz");
  int32_t line = 0, column = 0;
  const std::pair<int32_t, std::pair<int32_t, int32_t>> table[] = {
      {0, {1, 1}}, {2, {1, 3}}, {3, {2, 1}}, {5, {2, 3}}, {6, {3, 1}}, {9, {3, 4}},
  };
  for (const auto& [offset, lc] : table) {
    m.model.PosToLineCol(offset, &line, &column);
    EXPECT_EQ(std::make_pair(line, column), lc) << offset;
    EXPECT_EQ(m.model.LineColToPos(lc.first, lc.second), offset);
  }
  m.model.SetCaretLineCol(5, 2);  // column 5 is "c" after the tab
  EXPECT_EQ(m.model.Caret(), 4);
  m.model.GetCaretLineCol(&column, &line);
  EXPECT_EQ(column, 5);
  EXPECT_EQ(line, 2);
  m.model.SetCaretLineCol(40, 1);  // beyond a line that ends: the next line's start
  EXPECT_EQ(m.model.Caret(), 3);
  m.model.SetCaretLineCol(40, 3);
  EXPECT_EQ(m.model.Caret(), 9);
  EXPECT_EQ(m.model.ColumnInLine(4), 1);
  Memo ended("ab\r");
  EXPECT_EQ(ended.model.ColumnInLine(3), 0);  // after the final line end
}

TEST(MemoView, ScrollingClampsAndTheScrollBarsScale) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "x\r";
  Memo m(text);
  m.model.ScrollTo(0, 500000);
  EXPECT_EQ(m.model.TopLine(), 99999);  // the last line at the top
  const TMemoScrollInfo info = m.model.ScrollBars(true, true);
  EXPECT_EQ(info.Scale, 4);
  EXPECT_EQ(info.Vert.Max, 25000);
  EXPECT_EQ(m.model.LineFromScrollPos(info.Vert.Max), 99999);
  EXPECT_EQ(m.model.PointFromOffset(0), (TMemoPoint{-1, -1}));  // above the view

  Memo small("a\rb\rc\r");
  small.model.ScrollTo(0, 2);
  EXPECT_TRUE(small.model.ScrollBars(true, true).BackToTop);  // every line fits
}

// Collapsed regions hide lines: the scroll position of the top line and the line at a scroll
// position, checked against walking the lines, while regions fold and unfold, text is typed and cut
// (lines joining and splitting the index's blocks), wrapped and undone.
TEST(MemoView, ScrollPositionsWithHiddenLinesMatchAWalkOverTheLines) {
  for (const uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    SCOPED_TRACE(options ? "word wrap" : "no wrap");
    std::string text;
    for (int i = 0; i < 700; ++i) text += "line " + std::to_string(i) + (i % 9 == 0 ? " with some more words" : "") + "\r";
    Memo m(text, options);
    TMemoMetrics metrics = m.model.Metrics();
    metrics.ClientWidth = 120;  // about a dozen columns: long lines wrap
    m.model.SetMetrics(metrics);
    TEdObjectCollection& regions = *m.model.Store().Regions();
    regions.Items.Options &= static_cast<uint8_t>(~roNoUndo);
    std::mt19937 random(options + 17);
    auto pick = [&](int32_t n) { return n > 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(n)) : 0; };
    int withHidden = 0;
    for (int step = 0; step < 400; ++step) {
      const TTextStore& store = m.model.Store();
      const int32_t length = m.model.TextLength();
      switch (pick(6)) {
        case 0:
        case 1: {  // fold a span of a few lines
          const int32_t a = pick(length), b = std::min(length, a + 1 + pick(400));
          if (CollapseRegion(m.model.Document(), a, b, step)) m.model.Document().EndUndoGroup(ugCollapse, {a, b});
          break;
        }
        case 2:  // unfold one
          if (regions.Items.Count() > 0) ExpandRegion(m.model.Document(), regions.Items[static_cast<size_t>(pick(static_cast<int32_t>(regions.Items.Count())))]);
          break;
        case 3: {  // type lines in, a handful or a great many
          const int32_t at = pick(length + 1);
          m.model.SetSelection(at, at);
          std::string typed;
          for (int i = 0, n = pick(4) == 0 ? 200 : 1 + pick(5); i < n; ++i) typed += "new " + std::to_string(i) + "\r";
          m.model.ReplaceSelection(typed);
          break;
        }
        case 4: {  // cut a range, sometimes long
          const int32_t at = pick(length);
          m.model.DeleteRange(at, std::min(length - at, 1 + pick(pick(4) == 0 ? 3000 : 40)));
          break;
        }
        default:
          m.model.UndoStep();
      }
      // The walk: hidden lines before each line, and the shown lines in order.
      std::vector<int32_t> hiddenBefore{0}, shown;
      int32_t line = 0;
      for (const TLineNode* n = store.FirstNode(); n; n = n->Next(), ++line) {
        const bool hidden = n->Flags & lnfInRegion;
        if (!hidden) shown.push_back(line);
        hiddenBefore.push_back(hiddenBefore.back() + (hidden ? 1 : 0));
      }
      ASSERT_EQ(line, store.NodeCount()) << step;
      ASSERT_EQ(hiddenBefore.back(), store.HiddenLines()) << step;
      withHidden += store.HiddenLines() > 0 ? 1 : 0;
      for (int probe = 0; probe < 8; ++probe) {
        const int32_t l = pick(line + 1);
        ASSERT_EQ(store.HiddenBefore(l), hiddenBefore[static_cast<size_t>(l)]) << step << " line " << l;
        const int32_t place = pick(static_cast<int32_t>(shown.size()) + 3);
        const int32_t expected = shown.empty() ? 0 : shown[static_cast<size_t>(std::min<int32_t>(place, static_cast<int32_t>(shown.size()) - 1))];
        ASSERT_EQ(m.model.LineFromScrollPos(place), store.HiddenLines() ? expected : std::min(place, line - 1)) << step;
      }
      if (line == 0) continue;
      m.model.ScrollTo(0, pick(line));
      const int32_t top = m.model.TopLine();
      ASSERT_FALSE(store.NodeAtLine(top)->Flags & lnfInRegion && top < line - 1) << step;
      ASSERT_EQ(m.model.TopLineIndex(), top - hiddenBefore[static_cast<size_t>(top)]) << step;
      // Back from the position to the line (unless only the hidden last line was left for the top).
      if (store.HiddenLines() > 0 && !(store.NodeAtLine(top)->Flags & lnfInRegion)) {
        ASSERT_EQ(m.model.LineFromScrollPos(m.model.TopLineIndex()), top) << step;
      }
    }
    EXPECT_GT(withHidden, 200);  // folded lines most of the time
  }
}

TEST(MemoView, ANewTextForgetsTheLinesTheOldOneHid) {
  Memo m("a {\r  b: c;\r  d: e;\r}\rf\r");
  ASSERT_NE(CollapseRegion(m.model.Document(), 3, 20, 0), nullptr);
  ASSERT_EQ(m.model.Store().HiddenLines(), 2);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line\r";
  m.model.SetText(text);
  EXPECT_EQ(m.model.Store().HiddenLines(), 0);
  EXPECT_EQ(m.model.ScrollBars(true, true).Vert.Max, 30);
  EXPECT_EQ(m.model.LineFromScrollPos(20), 20);
}

TEST(MemoView, TheCaretIsBroughtIntoViewEightColumnsAtATime) {
  Memo m(std::string(300, 'x') + "\r" + std::string(40, '\r'));
  Listener l;
  m.model.AddClient(&l);
  const int32_t columns = m.model.VisibleColumns();  // 100
  m.model.SetSelection(columns, columns);
  m.model.EnsureCaretVisible();
  EXPECT_EQ(m.model.FirstColumn(), 8);
  m.model.SetSelection(columns + 3, columns + 3);
  m.model.EnsureCaretVisible();
  EXPECT_EQ(m.model.FirstColumn(), 8);
  m.model.SetSelection(2, 2);
  m.model.EnsureCaretVisible();
  EXPECT_EQ(m.model.FirstColumn(), 0);
  // Vertically: the caret's line becomes the last whole row.
  m.model.SetSelection(320, 320);
  m.model.EnsureCaretVisible();
  EXPECT_EQ(m.model.TopLine(), 20 - m.model.VisibleLines() + 1);
  EXPECT_GT(l.scrolls, 0);
}
