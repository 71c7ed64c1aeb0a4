// Tab stops, the display copy of a line, word breaks and the cutting of lines into segments.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "editor/EditorSettings.h"
#include "editor/ExpandedLine.h"
#include "editor/FindReplace.h"
#include "editor/LineLayout.h"
#include "editor/MemoModel.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/TextDocument.h"

namespace {

std::vector<std::string> Segments(const TTextStore& store) {
  std::vector<std::string> out;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) out.emplace_back(n->View());
  return out;
}

// The line index agrees with the links: numbers, line starts, counts and the text length.
void ExpectIndexed(const TTextStore& store) {
  int32_t line = 0, offset = 0;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next(), ++line) {
    ASSERT_EQ(n->Index(), line);
    ASSERT_EQ(store.NodeAtLine(line), n);
    ASSERT_EQ(store.LineStart(line), offset) << line;
    offset += n->Length;
  }
  ASSERT_EQ(store.NodeCount(), line);
  ASSERT_EQ(store.TextLength(), offset);
}

// A node that owns its text, for the column and expansion tests.
std::unique_ptr<TLineNode> Line(std::string_view text) {
  auto node = TTextStore::NewNode();
  node->Text = TLineText(new char[text.size() + 1]);
  std::copy(text.begin(), text.end(), node->Text.get());
  node->Text[text.size()] = 0;
  node->Length = static_cast<int32_t>(text.size());
  if (text.find('\t') != std::string_view::npos) node->Flags |= lnfHasTab;
  return node;
}

}  // namespace

TEST(TabStops, NextStopFollowsTheExplicitStopsThenTheWidth) {
  struct Case {
    int32_t width;
    std::vector<int32_t> stops;
    int32_t from, next;
  };
  const Case cases[] = {
      {4, {}, 0, 4},       {4, {}, 3, 4},        {4, {}, 4, 8},         {4, {}, 5, 8},
      {8, {4, 10}, 0, 4},  {8, {4, 10}, 4, 10},  {8, {4, 10}, 10, 16},  {8, {4, 10}, 9, 10},
      {4, {10, 20}, 0, 10}, {4, {10, 20}, 10, 20}, {4, {10, 20}, 20, 24},
      // A stop of 0 ends the list instead of sending the tab back to the line start.
      {4, {6, 0, 30}, 6, 8},
  };
  for (const Case& c : cases) {
    TTabStops tabs;
    tabs.SetWidth(c.width);
    for (size_t i = 0; i < c.stops.size(); ++i) tabs.SetStop(static_cast<int>(i), c.stops[i]);
    EXPECT_EQ(tabs.NextTabStop(c.from), c.next) << "width " << c.width << " from " << c.from;
  }
}

TEST(TabStops, AWidthOfZeroOrBelowIsRefused) {
  TTabStops tabs;
  for (int32_t bad : {0, -1, -8}) {
    try {
      tabs.SetWidth(bad);
      FAIL() << bad;
    } catch (const ESourceMemo& e) {
      EXPECT_STREQ(e.what(), "=Illegal default tab stop value, must be > 0");
    }
  }
  EXPECT_EQ(tabs.Width(), 4);
  // From the settings a bad width keeps the default (every later column computation divides by it).
  TSM_Settings settings;
  settings.DefaultTabStop = 0;
  EXPECT_EQ(TTabStops(settings).Width(), TTabStops::kDefaultWidth);
  settings.DefaultTabStop = -3;
  EXPECT_EQ(TTabStops(settings).NextTabStop(5), 8);
  settings.DefaultTabStop = 3;
  EXPECT_EQ(TTabStops(settings).NextTabStop(5), 6);
}

TEST(ExpandedLine, TabsBecomeBlanksUpToTheirStopsAndTheMapsAgree) {
  TTabStops tabs;
  TTabStops stops;
  stops.SetStop(0, 10);
  stops.SetStop(1, 20);
  struct Case {
    const TTabStops* tabs;
    std::string text, shown;
  };
  const Case cases[] = {
      {&tabs, "a\tb\r", "a   b\r"},
      {&tabs, "\t\tx", "        x"},
      {&tabs, "abcd\te", "abcd    e"},
      {&stops, "a\tb\tc\td", "a         b         c   d"},
      // Control characters show as ".", the line end stays.
      {&tabs, std::string("a\0b\x07\tc\r", 7), "a.b.    c\r"},
  };
  TExpandedLine line;
  for (const Case& c : cases) {
    auto node = Line(c.text);
    line.Expand(node.get(), nullptr, *c.tabs);
    ASSERT_EQ(std::string(line.Chars(), static_cast<size_t>(line.Length())), c.shown) << c.text;
    // Every display column maps to the character that made it, every character to its first column.
    for (int32_t d = 0; d < line.Length(); ++d) {
      const int32_t t = line.DisplayToText(d);
      EXPECT_LE(line.TextToDisplay(t), d);
      EXPECT_GT(line.TextToDisplay(t + 1), d);
    }
    EXPECT_EQ(line.TextToDisplay(node->Length), line.Length());
  }
}

TEST(ExpandedLine, SelectionColumnsMoveWithTheBlanksBeforeThem) {
  auto node = Line("a\tb\tc\r");  // displayed "a   b   c"
  TExpandedLine line;
  line.Expand(node.get(), nullptr, TTabStops(), 2, 4);
  EXPECT_EQ(line.SelStart(), 4);
  EXPECT_EQ(line.SelEnd(), 8);
  line.Expand(node.get(), nullptr, TTabStops(), 1, 1);  // at the tab itself: no blank lies before it
  EXPECT_EQ(line.SelStart(), 1);
}

TEST(ExpandedLine, LongLinesGrowTheBuffersInStepsAndKeepTheMaps) {
  // Tabs near and across the buffer's capacity used to write past fixed buffers.
  std::string text;
  std::mt19937 rng(7);
  while (text.size() < 9000) text += rng() % 3 ? "abc" : "\t";
  text += "\r";
  auto node = Line(text);
  TTabStops tabs;
  tabs.SetWidth(7);
  TExpandedLine line;
  line.Expand(node.get(), nullptr, tabs);
  EXPECT_EQ(line.Capacity() % TExpandedLine::kGrowStep, 0u);
  EXPECT_GT(line.Capacity(), static_cast<size_t>(line.Length()));
  int32_t column = 0;
  for (size_t t = 0; t < text.size(); ++t) {
    ASSERT_EQ(line.TextToDisplay(static_cast<int32_t>(t)), column) << t;
    column = text[t] == '\t' ? tabs.NextTabStop(column) : column + 1;
  }
  EXPECT_EQ(line.Length(), column);
  // A short line after it reuses the buffers.
  const size_t capacity = line.Capacity();
  auto shortLine = Line("x\ty\r");
  line.Expand(shortLine.get(), nullptr, tabs);
  EXPECT_EQ(line.Capacity(), capacity);
  EXPECT_EQ(std::string(line.Chars(), 9), "x      y\r");
}

TEST(WordBreak, Modes) {
  struct Case {
    const char* text;
    int32_t position;
    int mode;
    int32_t limit, expected;
  };
  const Case cases[] = {
      {"hello world", 8, 0, 11, 6},     // inside a word: after the blank before it
      {"helloworld", 5, 0, 10, 5},      // no blank before: a hard break at the position
      {"hello   world", 5, 0, 13, 8},   // on blanks: they stay with the segment
      {"hello   world", 5, 0, 7, 7},    // up to the limit
      {"a\xA0" "b", 2, 0, 3, 2},        // 160 breaks like a blank
      {"ab cd  ef", 0, 1, 9, 3},
      {"ab cd  ef", 3, 1, 9, 7},
      {"ab cd", 2, 2, 5, 1},
      {"ab cd", 1, 2, 5, 0},
      {"ab cd", 1, 9, 5, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindWordBreak(c.text, c.position, c.mode, c.limit), c.expected) << c.text << " " << c.position;
}

namespace {

struct Wrapped {
  TTextStore store;
  TTextDocument doc{store};
  TLineLayout layout{doc};
  TFixedPitchMeasure measure{8};
  explicit Wrapped(std::string_view text, int32_t columns, bool wrap = true) {
    doc.SetText(text);
    layout.SetMeasure(&measure);
    layout.SetWordWrap(wrap);
    layout.SetWrapWidth(columns * 8);
    layout.RewrapAll();
  }
};

}  // namespace

TEST(WordWrap, CutsAtBlanksAndHardBreaksLongWords) {
  struct Case {
    std::string text;
    int32_t columns;
    std::vector<std::string> segments;
  };
  const Case cases[] = {
      {"aaa bbb ccc\r", 8, {"aaa bbb ", "ccc\r"}},
      {"aaa bbb ccc\r", 7, {"aaa bbb ", "ccc\r"}},  // a blank may hang past the width
      {"aaa bbb ccc\r", 6, {"aaa ", "bbb ", "ccc\r"}},
      {"abcdefghij\r", 4, {"abcd", "efgh", "ij\r"}},  // longer than the width: cut at it
      {"ab    cd\r", 3, {"ab    ", "cd\r"}},           // blanks stay at the end of the upper segment
      {"short\rline two\r", 20, {"short\r", "line two\r"}},
      {"a\tb c\r", 5, {"a\tb ", "c\r"}},              // a tab reaches the next stop (4)
      {"ab\tc\r", 3, {"ab\t", "c\r"}},                // a tab past the width ends the segment
      {"xy\r", 0, {"x", "y\r"}},                      // a window narrower than the gutter: 8 pixels
  };
  for (const Case& c : cases) {
    Wrapped w(c.text, c.columns);
    EXPECT_EQ(Segments(w.store), c.segments) << c.text << " at " << c.columns;
    // Every segment but a logical line's first continues it.
    for (const TLineNode* n = w.store.FirstNode(); n; n = n->Next())
      EXPECT_EQ(n->Wrapped(), n->Prev() && !n->Prev()->EndsLine());
    EXPECT_EQ(w.store.GetText(), [&] {
      std::string s = c.text;
      std::string out;
      for (char ch : s) {
        out.push_back(ch);
        if (ch == '\r') out.push_back('\n');
      }
      return out;
    }());
  }
}

TEST(WordWrap, WithoutWrapOnlyLinesLongerThanTheLimitAreCut) {
  for (int32_t length : {2047, 2048, 5000}) {
    const std::string text = std::string(static_cast<size_t>(length), 'x') + "\r";
    Wrapped w(text, 10, false);
    std::vector<std::string> segments = Segments(w.store);
    if (length <= TLineLayout::kMaxSegment) {
      EXPECT_EQ(segments.size(), 1u) << length;
      continue;
    }
    for (const std::string& s : segments) EXPECT_LE(s.size(), static_cast<size_t>(TLineLayout::kMaxSegment));
    EXPECT_EQ(segments.front().size(), static_cast<size_t>(TLineLayout::kMaxSegment)) << length;
    // Shortened again, the line is whole again.
    w.doc.Delete(0, length - 100);
    w.layout.RewrapChange(0, 0);
    EXPECT_EQ(Segments(w.store), std::vector<std::string>{std::string(100, 'x') + "\r"});
  }
}

// A line of a hundred kilobytes cut into rows: each row has its own characters, and the block the
// load put the line in is given back (most of it is no row's); the text reads and edits as before.
// A text of short lines keeps its block.
TEST(WordWrap, RowsCutFromAVeryLongLineLeaveNoLoadBlockBehind) {
  std::string line;
  while (line.size() < 100000) line += "p{color:red} ";
  Wrapped w(line + "\rshort\r", 40);
  ASSERT_GT(w.store.NodeCount(), 1000);
  EXPECT_EQ(w.store.LoadLines(), 0);
  EXPECT_EQ(StoredRange(w.store, 0, w.store.TextLength()), line + "\rshort\r");
  w.doc.Insert(2, "xyz");
  w.layout.RewrapChange(2, 3);
  EXPECT_EQ(StoredRange(w.store, 0, 20), "p{xyzcolor:red} p{co");
  w.doc.Undo();
  w.layout.RewrapChange(2, -3);
  EXPECT_EQ(StoredRange(w.store, 0, w.store.TextLength()), line + "\rshort\r");
  ExpectIndexed(w.store);

  std::string lines;
  for (int i = 0; i < 500; ++i) lines += "p { color: red }\r";
  Wrapped few(lines + std::string(200, 'x') + "\r", 40);
  EXPECT_EQ(few.store.LoadLines(), 501);
}

TEST(WordWrap, ACollapsedRegionIsNeverSplit) {
  Wrapped w("aa bbbbbbbbbbbbbbbbbb cc dd\r", 100);
  w.store.Regions()->Items.Options |= roNoUndo;
  ASSERT_TRUE(CollapseRegion(w.doc, 3, 21, 0));
  w.layout.SetWrapWidth(6 * 8);
  w.layout.RewrapAll();
  // The hidden run is measured as one unit of one character's width.
  const std::vector<std::string> segments = Segments(w.store);
  size_t at = 0;
  for (const std::string& s : segments) {
    const size_t end = at + s.size();
    EXPECT_FALSE(at > 3 && at < 21) << "a segment starts inside the region at " << at;
    at = end;
  }
  EXPECT_EQ(segments.front(), "aa bbbbbbbbbbbbbbbbbb ");
}

// A blank hidden in a fold is no place for the row to end: a row whose break search finds one ends
// after the fold where the fold fits the row (before it only where it does not), so the row keeps
// the fold's marker beside its selector.
TEST(WordWrap, ABlankHiddenInAFoldEndsTheRowAfterTheFold) {
  struct Case {
    const char* text;
    std::vector<std::pair<int32_t, int32_t>> folds;
    int32_t columns;
    std::vector<std::string> segments;
  };
  const Case cases[] = {
      {"aa .x{a: b}yyyyyyyy\r", {{5, 11}}, 10, {"aa .x{a: b}", "yyyyyyyy\r"}},
      {".a{b: c}.d{e: f}.g{h: i}\r", {{2, 8}, {10, 16}, {18, 24}}, 6, {".a{b: c}.d{e: f}", ".g{h: i}\r"}},
      // A fold that begins the row and a word too long after it: after the fold, as before.
      {"{a: b}yyyyyyyyyyyy\r", {{0, 6}}, 6, {"{a: b}", "yyyyyy", "yyyyyy\r"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Wrapped w(c.text, c.columns);
    w.store.Regions()->Items.Options |= roNoUndo;
    for (const auto& [from, to] : c.folds) ASSERT_TRUE(CollapseRegion(w.doc, from, to, 0));
    w.layout.RewrapAll();
    EXPECT_EQ(Segments(w.store), c.segments);
  }
}

TEST(WordWrap, ReCuttingAChangeMatchesWrappingTheWholeText) {
  std::mt19937 rng(11);
  const char alphabet[] = "abc  \t\rxyz";
  for (int round = 0; round < 40; ++round) {
    std::string text;
    for (int i = 0; i < 400; ++i) text.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    const bool wrap = round % 4 != 3;
    Wrapped w(text, 6 + round % 9, wrap);
    std::string model = ToStoreLineEnds(text);
    for (int step = 0; step < 30; ++step) {
      const std::vector<std::string> before = Segments(w.store);
      std::string op;
      const int32_t at = static_cast<int32_t>(rng() % (model.size() + 1));
      if (rng() % 3 == 0 && at < static_cast<int32_t>(model.size())) {
        const int32_t n = std::min<int32_t>(static_cast<int32_t>(rng() % 8) + 1, static_cast<int32_t>(model.size()) - at);
        w.doc.Delete(at, n);
        op = "delete " + std::to_string(n) + " at " + std::to_string(at);
        model.erase(static_cast<size_t>(at), static_cast<size_t>(n));
        w.layout.RewrapChange(at, -n);
      } else {
        std::string piece;
        for (int i = static_cast<int>(rng() % 6) + 1; i > 0; --i) piece.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
        const int32_t n = w.doc.Insert(at, piece);
        op = "insert " + piece + " at " + std::to_string(at);
        model.insert(static_cast<size_t>(at), ToStoreLineEnds(piece));
        w.layout.RewrapChange(at, n);
      }
      Wrapped fresh(model, 6 + round % 9, wrap);
      ExpectIndexed(fresh.store);
      ExpectIndexed(w.store);
      ASSERT_EQ(Segments(w.store), Segments(fresh.store)) << "round " << round << " step " << step << ": " << op
                                                          << " " << ::testing::PrintToString(before);
    }
  }
}

// Re-wrapping the whole text again, at other widths and back, with word wrap off and on again, lays
// it out as a fresh wrap at that width does (the index built once at the end of each, rows added,
// re-cut and taken out all over the text), and the rows stay editable: a row grown past its
// characters' room, one shrunk to a character, and the undo of both.
TEST(WordWrap, ReWrappingTheWholeTextAgainMatchesAFreshWrap) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += i % 3 == 0 ? "p { color: red }\r" : "margin-left: 10px; margin-right: 4px; padding: 0 2px 0 1px;\r";
    if (i % 100 == 50) text += std::string(2100, 'x') + " tail\r";  // cut also without word wrap
  }
  Wrapped w(text, 80);
  struct Step {
    int32_t columns;
    bool wrap;
  };
  const Step steps[] = {{20, true}, {7, true}, {30, true}, {30, false}, {12, true}, {1, true}, {80, true}, {9, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.columns) + (s.wrap ? " columns" : " columns, no wrap"));
    w.layout.SetWordWrap(s.wrap);
    w.layout.SetWrapWidth(s.columns * 8);
    w.layout.RewrapAll();
    Wrapped fresh(StoredRange(w.store, 0, w.store.TextLength()), s.columns, s.wrap);
    ExpectIndexed(w.store);
    ASSERT_EQ(Segments(w.store), Segments(fresh.store));
    for (const TLineNode* n = w.store.FirstNode(); n; n = n->Next()) {
      ASSERT_EQ(n->Wrapped(), n->Prev() && !n->Prev()->EndsLine()) << n->View();
      ASSERT_EQ(n->Text[n->Length], 0) << n->View();
    }
    EXPECT_EQ(w.store.TextLength(), static_cast<int32_t>(text.size()));
    if (!s.wrap) continue;
    // The third row of the text: made by the wrap (the first row of a line is the line's own node).
    const int32_t third = w.store.LineStart(2);
    const std::string before = StoredRange(w.store, 0, w.store.TextLength());
    w.doc.Insert(third + 1, std::string(40, 'y'));
    w.layout.RewrapChange(third + 1, 40);
    const int32_t row = w.store.LineStart(5), rowLength = w.store.NodeAtLine(5)->Length - 1;
    w.doc.Delete(row + 1, rowLength);
    w.layout.RewrapChange(row + 1, -rowLength);
    ExpectIndexed(w.store);
    w.doc.Undo();
    w.layout.RewrapChange(row + 1, rowLength);
    w.doc.Undo();
    w.layout.RewrapChange(third + 1, -40);
    ASSERT_EQ(StoredRange(w.store, 0, w.store.TextLength()), before);
    ExpectIndexed(w.store);
    for (const TLineNode* n = w.store.FirstNode(); n; n = n->Next())
      ASSERT_EQ(n->Wrapped(), n->Prev() && !n->Prev()->EndsLine()) << "after the edits: " << n->View();
  }
}

namespace {

// An editor model on a sheet, wrapped (or not) at 24 columns of its measure.
struct WrappedModel {
  TSM_Settings settings;
  TMemoModel model;
  WrappedModel(std::string_view text, bool wrap) {
    settings.Options = wrap ? smoWordWrap : 0;
    model.SetSettings(&settings);
    TMemoMetrics metrics;
    metrics.ClientWidth = 24 * model.Layout().Measure().FixedCharWidth();
    metrics.ClientHeight = 170;
    model.SetMetrics(metrics);
    model.SetText(text);
  }
};

// The model's lines as a fresh load of its text lays them out: the same segments, each continuing
// its logical line where a fresh one does and marked when it holds a tab, and an index that agrees.
void ExpectLinesOfAFreshLoad(const WrappedModel& m, bool wrap, const std::string& context) {
  SCOPED_TRACE(context);
  const TTextStore& store = m.model.Store();
  WrappedModel fresh(m.model.GetText(), wrap);
  ASSERT_EQ(Segments(store), Segments(fresh.model.Store()));
  ExpectIndexed(store);
  for (const TLineNode *n = store.FirstNode(), *f = fresh.model.Store().FirstNode(); n && f;
       n = n->Next(), f = f->Next()) {
    ASSERT_EQ(n->Wrapped(), f->Wrapped()) << n->View();
    if (n->View().find('\t') != std::string_view::npos) { ASSERT_TRUE(n->Flags & lnfHasTab) << n->View(); }
    ASSERT_EQ(n->Text[n->Length], 0) << n->View();
  }
  // The longest line sizes the horizontal scroll range, which word wrap does without.
  if (!wrap) { ASSERT_EQ(store.LongestLine(), fresh.model.Store().LongestLine()); }
}

}  // namespace

// Undo, redo and undo again of a replace all, which change lines all over the text in one step:
// after each the text is the one before or after the replacement, laid out as a fresh load of it,
// whether the replacements grow the lines (past the room their buffers had), shrink them, re-cut
// their segments or add and remove line ends.
TEST(WordWrap, UndoRedoAndUndoOfAReplaceAllLeaveTheLinesOfAFreshLoad) {
  std::string sheet;
  for (int i = 0; i < 30; ++i) {
    sheet += "p.c" + std::to_string(i) + " { color: red; margin: 0 }\r\n";
    sheet += "\tcolor:\tblue;\r\n";
    sheet += "a { background: url(x.png) no-repeat; color: #" + std::string(static_cast<size_t>(i), 'f') + " }\r\n";
  }
  const struct {
    const char* find;
    std::string with;
  } cases[] = {
      {"color", "colour"},                 // one more character
      {"color", "c"},                      // fewer
      {"color", std::string(90, 'k')},     // far more than any spare room: new buffers
      {": ", ":\t"},                       // tabs come and go
      {"; ", ";\r\n"},                     // line ends added
      {"{", ""},                           // deleted
  };
  for (const bool wrap : {false, true}) {
    for (const auto& c : cases) {
      const std::string& with = c.with;
      const std::string context = std::string(c.find) + " -> " + with + (wrap ? ", word wrap" : "");
      WrappedModel m(sheet, wrap);
      const std::string before = m.model.GetText();
      TFindReplace finder(m.model.Document());
      TUndoSelection selection{0, 0};
      ASSERT_GT(finder.ReplaceAll(c.find, with, sfWrapAround | sfMatchCase, selection), 30) << context;
      const std::string after = m.model.GetText();
      ExpectLinesOfAFreshLoad(m, wrap, context + ": replaced");
      for (const char* step : {"undone", "redone", "undone again"}) {
        const bool undo = step[0] != 'r';
        ASSERT_TRUE(undo ? m.model.Undo() : m.model.Redo()) << context << ": " << step;
        EXPECT_EQ(m.model.GetText(), undo ? before : after) << context << ": " << step;
        ExpectLinesOfAFreshLoad(m, wrap, context + ": " + step);
        if (HasFatalFailure()) return;
      }
      EXPECT_FALSE(m.model.Undo()) << context;
    }
  }
}

// Random edits of wrapped lines, among them the whole text of a row taken out (the first row of a
// line, one inside it, its last), then undone and redone one by one: after every step each row
// continues a wrapped line exactly where a fresh layout of the text has one continue (the gutter's
// numbers, its line selection, code templates and bookmarks go by that mark), and undoing every step
// gives back the text as it was.
TEST(WordWrap, RowMarksAfterEditsUndosAndRedosAreThoseOfAFreshLayout) {
  std::mt19937 rng(20261217);
  const char alphabet[] = "abc de fgh\t";
  for (int round = 0; round < 12; ++round) {
    std::string sheet;
    for (int line = 0; line < 8; ++line) {
      for (int i = static_cast<int>(rng() % 70); i > 0; --i) sheet.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
      sheet += "\r";
    }
    WrappedModel m(sheet, true);
    const std::string original = m.model.GetText();
    int done = 0;
    for (int step = 0; step < 40; ++step) {
      const TTextStore& store = m.model.Store();
      const int32_t length = m.model.TextLength();
      std::string op;
      const unsigned pick = rng() % 10;
      if (pick < 4 && store.NodeCount() > 1) {
        // The whole text of a row (not the line end that closes its line).
        const TLineNode* row = store.NodeAtLine(static_cast<int32_t>(rng() % static_cast<unsigned>(store.NodeCount())));
        const int32_t start = store.NodeStart(row), end = start + row->Length - (row->EndsLine() ? 1 : 0);
        if (end <= start) continue;
        op = "row " + std::to_string(row->Index()) + " taken out";
        m.model.SetSelection(start, end);
        m.model.ReplaceSelection("");
        ++done;
      } else if (pick < 7) {
        std::string piece;
        for (int i = static_cast<int>(rng() % 12) + 1; i > 0; --i)
          piece.push_back(rng() % 9 == 0 ? '\r' : alphabet[rng() % (sizeof alphabet - 1)]);
        const int32_t at = static_cast<int32_t>(rng() % static_cast<unsigned>(length + 1));
        op = "inserted at " + std::to_string(at);
        m.model.SetSelection(at, at);
        m.model.ReplaceSelection(piece);
        ++done;
      } else if (pick < 9 && done > 0) {
        op = "undone";
        ASSERT_TRUE(m.model.Undo());
        --done;
      } else if (m.model.Redo()) {
        op = "redone";
        ++done;
      } else {
        continue;
      }
      ExpectLinesOfAFreshLoad(m, true, "round " + std::to_string(round) + ", step " + std::to_string(step) + ": " + op);
      if (HasFatalFailure()) return;
    }
    for (int left = 0; m.model.Undo(); ++left)
      ExpectLinesOfAFreshLoad(m, true, "round " + std::to_string(round) + ", undoing " + std::to_string(left));
    EXPECT_EQ(m.model.GetText(), original) << "round " << round;
  }
}

namespace {

// A proportional font: narrow i and l, wide m and w, "." for the control characters.
class TProportionalMeasure : public TTextMeasure {
public:
  int32_t CharWidth(uint8_t c) const override {
    if (c < 32) c = '.';
    return c == 'i' || c == 'l' || c == '.' ? 3 : c == 'm' || c == 'w' ? 12 : 7;
  }
  int32_t FixedCharWidth() const override { return 7; }
  bool FixedPitch() const override { return false; }
};

// The same widths read from a table. The entries below 32 are never to be read (those characters
// are drawn, and so measured, as "."): they hold a width that would show.
class TTabledMeasure final : public TProportionalMeasure {
public:
  TTabledMeasure() {
    for (int c = 0; c < 256; ++c) table_[static_cast<size_t>(c)] = c < 32 ? 500 : CharWidth(static_cast<uint8_t>(c));
  }
  const int32_t* WidthTable() const override { return table_.data(); }

private:
  std::array<int32_t, 256> table_{};
};

}  // namespace

TEST(WordWrap, AWidthTableCutsAsTheCharacterWidthsDo) {
  std::mt19937 rng(5);
  const char alphabet[] = "imwl xa\t\x01\x1f\r";
  for (int round = 0; round < 20; ++round) {
    std::string text;
    for (int i = 0; i < 300; ++i) text.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    const int32_t width = 40 + 9 * round;
    TProportionalMeasure called;
    TTabledMeasure tabled;
    Wrapped a(text, 1), b(text, 1);
    for (Wrapped* w : {&a, &b}) {
      w->layout.SetMeasure(w == &a ? static_cast<const TTextMeasure*>(&called) : &tabled);
      w->layout.SetWrapWidth(width);
      w->layout.RewrapAll();
    }
    ASSERT_EQ(Segments(a.store), Segments(b.store)) << "round " << round;
    // And after changes, which re-cut only around themselves.
    for (int step = 0; step < 10; ++step) {
      const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(a.store.TextLength() + 1));
      const std::string piece(static_cast<size_t>(rng() % 5 + 1), alphabet[rng() % (sizeof alphabet - 1)]);
      for (Wrapped* w : {&a, &b}) {
        const int32_t n = w->doc.Insert(at, piece);
        w->layout.RewrapChange(at, n);
      }
      ASSERT_EQ(Segments(a.store), Segments(b.store)) << "round " << round << " step " << step;
    }
  }
}

// Every segment fits (blanks may hang at its end), continues its logical line, and the text is whole.
void ExpectFittingSegments(const TTextStore& store, const std::string& stored, int32_t columns, bool wrap) {
  std::string all;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
    std::string_view v = n->View();
    all.append(v);
    EXPECT_EQ(n->Wrapped(), n->Prev() && !n->Prev()->EndsLine());
    ASSERT_LE(v.size(), static_cast<size_t>(TLineLayout::kMaxSegment));
    if (!wrap) continue;
    while (v.size() > 1 && static_cast<uint8_t>(v.back()) < 33) v.remove_suffix(1);
    ASSERT_LE(v.size(), static_cast<size_t>(std::max(columns, 1))) << v;
  }
  ASSERT_EQ(all, stored);
}

TEST(WordWrap, TypingInAVeryLongLineReCutsOnlyNearTheChange) {
  // Minified style sheets are one line of megabytes, often without a single blank.
  for (const char* unit : {"a{color:red;margin:0 auto}b{x:y} ", "a{color:red;margin:0;padding:1px}"}) {
    std::string text;
    while (text.size() < 400000) text += unit;
    text += "\r";
    for (bool wrap : {true, false}) {
      SCOPED_TRACE(std::string(unit) + (wrap ? " wrapped" : " not wrapped"));
      Wrapped w(text, 80, wrap);
      ASSERT_GT(w.store.NodeCount(), 150);
      std::string model = text;
      const int32_t middle = w.store.TextLength() / 2;
      for (int i = 0; i < 300; ++i) {
        w.doc.Insert(middle + i, "q");
        model.insert(static_cast<size_t>(middle + i), "q");
        w.layout.RewrapChange(middle + i, 1);
        ASSERT_LE(w.layout.LastSegmentsMade(), TLineLayout::kRealignAfter + 6) << i;
      }
      for (int i = 0; i < 100; ++i) {
        w.doc.Delete(middle + 7 * i, 2);
        model.erase(static_cast<size_t>(middle + 7 * i), 2);
        w.layout.RewrapChange(middle + 7 * i, -2);
        ASSERT_LE(w.layout.LastSegmentsMade(), TLineLayout::kRealignAfter + 6) << i;
      }
      ExpectFittingSegments(w.store, model, 80, wrap);
    }
  }
}

TEST(WordWrap, TypingInAVeryLongLineLeavesNoStrayShortRows) {
  // A minified sheet without a blank: every row of a fresh layout is full, and rows cut again after
  // typing stay at least half full (a row of one character in the middle of the line is a stray).
  std::string text;
  while (text.size() < 300000) text += "a{color:red;margin:0;padding:1px}";
  text += "\r";
  struct Case {
    bool wrap;
    int32_t columns;
    int32_t full;  // characters of a full row
  };
  for (const Case c : {Case{false, 80, TLineLayout::kMaxSegment}, Case{true, 10, 10}, Case{true, 33, 33}}) {
    SCOPED_TRACE(c.wrap ? "wrapped at " + std::to_string(c.columns) : std::string("not wrapped"));
    Wrapped w(text, c.columns, c.wrap);
    std::string model = text;
    std::mt19937 random(7);
    auto shortRows = [&] {
      std::vector<std::string> found;
      for (const TLineNode* n = w.store.FirstNode(); n; n = n->Next())
        if (!n->EndsLine() && n->Next() && n->Length < c.full / 2)
          found.push_back(std::to_string(n->Index()) + ": " + std::string(n->View()));
      return found;
    };
    const int32_t middle = w.store.TextLength() / 2;
    for (int i = 0; i < 120; ++i) {
      // Typing on at one place, now and then somewhere else, and a deletion between.
      const int32_t at = i % 40 < 30 ? middle + i : static_cast<int32_t>(random() % (w.store.TextLength() - 1));
      if (i % 9 == 8) {
        w.doc.Delete(at, 1);
        model.erase(static_cast<size_t>(at), 1);
        w.layout.RewrapChange(at, -1);
      } else {
        w.doc.Insert(at, "q");
        model.insert(static_cast<size_t>(at), "q");
        w.layout.RewrapChange(at, 1);
      }
      ASSERT_LE(w.layout.LastSegmentsMade(), TLineLayout::kRealignAfter + 6) << i;
      ASSERT_EQ(shortRows(), std::vector<std::string>()) << "after change " << i << " at " << at;
    }
    ExpectFittingSegments(w.store, model, c.columns, c.wrap);
  }
}

TEST(LineColumns, OffsetsAndColumnsRoundTripThroughTabs) {
  TTextStore store;
  TTextDocument doc(store);
  TLineLayout layout(doc);
  auto node = Line("a\tbc\td\r");  // columns: a0 tab1-3 b4 c5 tab6-7 d8 CR9
  const int32_t columns[] = {0, 1, 4, 5, 6, 8, 9};
  for (int32_t offset = 0; offset < 7; ++offset) {
    EXPECT_EQ(layout.OffsetToColumn(node.get(), offset), columns[offset]) << offset;
    EXPECT_EQ(layout.ColumnToOffset(node.get(), columns[offset]), offset) << offset;
  }
  EXPECT_EQ(layout.ColumnToOffset(node.get(), 2), 1);    // inside the tab: the tab
  EXPECT_EQ(layout.ColumnToOffset(node.get(), 40), 6);   // beyond: the line end
  EXPECT_EQ(layout.OffsetToColumn(node.get(), 99), 9);   // clamped to the line end
  // In pixels (8 a column): a tab is one cell as wide as its blanks, clicked to its nearer edge.
  EXPECT_EQ(layout.RowX(node.get(), 0, 2), 32);
  EXPECT_EQ(layout.RowHit(node.get(), 0, 19).Offset, 1);
  EXPECT_EQ(layout.RowHit(node.get(), 0, 27).Offset, 2);
  EXPECT_EQ(layout.RowHit(node.get(), 0, 500).Offset, 6);
}
