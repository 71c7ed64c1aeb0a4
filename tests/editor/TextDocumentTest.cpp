#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "editor/TextDocument.h"
#include "editor/TextStreams.h"

namespace {

// Checks every invariant of the store against a walk over its nodes and against the model text.
void ExpectStoreHolds(const TTextStore& store, const std::string& model, const std::string& context) {
  SCOPED_TRACE(context);
  // First every lookup from the last line back to the first (far jumps and the blocks the last
  // change left remembered), against a walk that does not use the index.
  {
    std::vector<const TLineNode*> nodes;
    std::vector<int32_t> starts, endsBefore;
    int32_t offset = 0, ends = 0;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      nodes.push_back(n);
      starts.push_back(offset);
      endsBefore.push_back(ends);
      offset += n->Length;
      ends += n->EndsLine() ? 1 : 0;
    }
    for (auto i = static_cast<int32_t>(nodes.size()) - 1; i >= 0; --i) {
      const auto k = static_cast<size_t>(i);
      ASSERT_EQ(store.LineStart(i), starts[k]) << i;
      ASSERT_EQ(store.NodeAtLine(i), nodes[k]) << i;
      ASSERT_EQ(store.LineEndsBefore(i), endsBefore[k]) << i;
      ASSERT_EQ(store.NodeStart(nodes[k]), starts[k]) << i;
      int32_t start = -1;
      ASSERT_EQ(store.FindNode(starts[k] + nodes[k]->Length - 1, &start), nodes[k]) << i;
      ASSERT_EQ(start, starts[k]) << i;
    }
  }
  std::string walked;
  int32_t count = 0, offset = 0, longest = 1, ends = 0;
  const TLineNode* prev = nullptr;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
    ASSERT_EQ(n->Prev(), prev);
    ASSERT_GT(n->Length, 0) << "no empty nodes";
    ASSERT_EQ(n->Text[n->Length], 0);
    const std::string_view v = n->View();
    // A line end only ever ends a node.
    ASSERT_EQ(v.find(kLineEnd), n->EndsLine() ? v.size() - 1 : std::string_view::npos) << count;
    if (!n->EndsLine()) {
      ASSERT_EQ(n->Next(), nullptr) << "only the last node may lack its line end";
    }
    ASSERT_EQ(n->Index(), count);
    ASSERT_EQ(store.LineEndsBefore(count), ends) << count;
    if (count == 0 || n->Prev()->EndsLine()) {
      ASSERT_EQ(store.LogicalLineStart(ends), count) << ends;
    }
    ASSERT_EQ(store.NodeAtLine(count), n);
    ASSERT_EQ(store.LineStart(count), offset) << count;
    ASSERT_EQ(store.NodeStart(n), offset);
    ASSERT_EQ(TTextStore::ChainLength(n), offset);
    walked += v;
    if (n->EndsLine()) ++ends;
    longest = std::max(longest, n->Length);
    offset += n->Length;
    ++count;
    prev = n;
  }
  ASSERT_EQ(walked, model);
  ASSERT_EQ(store.TextLength(), static_cast<int32_t>(model.size()));
  ASSERT_EQ(store.NodeCount(), count);
  ASSERT_EQ(store.LineEndCount(), ends);
  ASSERT_EQ(store.LogicalLineStart(ends + 1), count);
  // The longest line is known without a walk, also after it shrank.
  ASSERT_EQ(store.MeasureLongestLine(), longest);
  // Every position finds the node that holds it; the end of the text the last node.
  int32_t line = 0;
  for (int32_t p = 0; p <= store.TextLength(); ++p) {
    while (line + 1 < count && store.LineStart(line + 1) <= p) ++line;
    int32_t start = -1;
    const TLineNode* n = store.FindNode(p, &start);
    ASSERT_EQ(n, store.NodeAtLine(line)) << p;
    ASSERT_EQ(start, store.LineStart(line)) << p;
    ASSERT_EQ(store.LineOf(p), count ? line : -1);
  }
}

std::string TextDocumentRandomText(std::mt19937& rng, int maxLength) {
  static const char alphabet[] = "ab c\r\r{};";
  std::uniform_int_distribution<int> len(1, maxLength), ch(0, sizeof alphabet - 2);
  std::string s;
  for (int i = len(rng); i > 0; --i) s.push_back(alphabet[ch(rng)]);
  return s;
}

}  // namespace

TEST(TextDocument, RandomEditsMatchAPlainStringModel) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    std::mt19937 rng(seed);
    TTextStore store;
    TTextDocument doc(store);
    std::string model = seed % 3 == 0 ? "" : ToStoreLineEnds("p {\r\n  color: red;\r\n}\r\n");
    doc.SetText(model);
    for (int step = 0; step < 80; ++step) {
      const int32_t size = static_cast<int32_t>(model.size());
      // Positions favour the ends of the text and the places around line ends.
      std::uniform_int_distribution<int> pick(0, 9), anywhere(0, size);
      int32_t pos = anywhere(rng);
      switch (pick(rng)) {
        case 0: pos = 0; break;
        case 1: pos = size; break;
        case 2: {
          const size_t cr = model.find(kLineEnd, static_cast<size_t>(pos));
          if (cr != std::string::npos) pos = static_cast<int32_t>(cr) + (rng() % 2 ? 1 : 0);
          break;
        }
        default: break;
      }
      std::string what;
      if (rng() % 2 || model.empty()) {
        const std::string text = TextDocumentRandomText(rng, 6);
        what = "insert " + std::to_string(pos) + " " + testing::PrintToString(text);
        EXPECT_EQ(doc.Insert(pos, text), static_cast<int32_t>(text.size()));
        model.insert(static_cast<size_t>(pos), text);
      } else {
        const int32_t count = std::uniform_int_distribution<int>(1, 8)(rng);
        const int32_t taken = std::min(count, size - pos);
        what = "delete " + std::to_string(pos) + " " + std::to_string(count);
        EXPECT_EQ(doc.Delete(pos, count), taken);
        model.erase(static_cast<size_t>(pos), static_cast<size_t>(taken));
      }
      ExpectStoreHolds(store, model, "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
      if (testing::Test::HasFatalFailure()) return;
    }
    // A stream over the result reads the model.
    auto s = CreateStreamAt(store, 0);
    std::string read(model.size(), '\0');
    EXPECT_EQ(s->Read(read.data(), static_cast<long long>(read.size())), static_cast<long long>(model.size()));
    EXPECT_EQ(read, model);
  }
}

// Inserts and deletes inside one line, small and large, change it in place while its buffer has
// room and move it to a new one when not: the line always holds the text, zero-terminated, and is
// marked once it holds a tab, whether it was loaded or grew a buffer of its own.
TEST(TextDocument, EditsInsideALineKeepItWholeAsItGrowsAndShrinks) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    TTextStore store;
    TTextDocument doc(store);
    std::string line = "p { color: red; margin: 0 }";
    std::string model = "a {}\r" + line + "\rb {}";
    doc.SetText(model);
    const int32_t start = 5;
    for (int step = 0; step < 300; ++step) {
      const auto length = static_cast<int32_t>(line.size());
      const int32_t at = std::uniform_int_distribution<int32_t>(0, length)(rng);
      // Mostly a few characters, as typing and undo bring; now and then many.
      const int32_t most = rng() % 8 == 0 ? 120 : 8;
      std::string what;
      if (rng() % 2 || length < 2) {
        std::string text;
        for (int32_t i = std::uniform_int_distribution<int32_t>(1, most)(rng); i > 0; --i)
          text.push_back("ab \t;"[rng() % 5]);
        what = "insert " + std::to_string(at) + " " + testing::PrintToString(text);
        doc.Insert(start + at, text);
        line.insert(static_cast<size_t>(at), text);
      } else {
        // Never the whole line: it stays a line.
        const int32_t count = std::min(std::uniform_int_distribution<int32_t>(1, most)(rng), length - 1);
        const int32_t from = std::min(at, length - count);
        what = "delete " + std::to_string(from) + " " + std::to_string(count);
        doc.Delete(start + from, count);
        line.erase(static_cast<size_t>(from), static_cast<size_t>(count));
      }
      const std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what;
      ExpectStoreHolds(store, "a {}\r" + line + "\rb {}", context);
      const TLineNode* n = store.NodeAtLine(1);
      ASSERT_EQ(n->View(), line + "\r") << context;
      ASSERT_EQ(n->Text[n->Length], 0) << context;
      if (line.find('\t') != std::string::npos) { ASSERT_TRUE(n->Flags & lnfHasTab) << context; }
      if (HasFatalFailure()) return;
    }
  }
}

TEST(TextDocument, TheLineIndexFollowsLargeInsertsAndDeletes) {
  // Pastes and deletions of hundreds of lines at a time, so the index's blocks of lines are split,
  // emptied and joined again; every step checked against a walk.
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 rng(seed);
    TTextStore store;
    TTextDocument doc(store);
    std::string model;
    for (int i = 0; i < 300; ++i) model += "line " + std::to_string(i) + "\r";
    doc.SetText(model);
    for (int step = 0; step < 30; ++step) {
      const int32_t size = static_cast<int32_t>(model.size());
      const int32_t pos = std::uniform_int_distribution<int32_t>(0, size)(rng);
      std::string what;
      if (rng() % 2 || size < 100) {
        std::string text;
        for (int i = std::uniform_int_distribution<int>(1, 400)(rng); i > 0; --i) text += i % 7 ? "ab\r" : "\r";
        what = "insert " + std::to_string(pos) + " lines " + std::to_string(std::count(text.begin(), text.end(), '\r'));
        doc.Insert(pos, text);
        model.insert(static_cast<size_t>(pos), text);
      } else {
        const int32_t count = std::uniform_int_distribution<int32_t>(1, size - pos + 1)(rng);
        const int32_t taken = std::min(count, size - pos);
        what = "delete " + std::to_string(pos) + " " + std::to_string(count);
        doc.Delete(pos, count);
        model.erase(static_cast<size_t>(pos), static_cast<size_t>(taken));
      }
      ExpectStoreHolds(store, model, "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + what);
      if (testing::Test::HasFatalFailure()) return;
      // Then a character typed somewhere: a line grows while a later block is the remembered one.
      const auto at = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(model.size()))(rng);
      const char* typed = step % 3 ? "x" : "\r";
      doc.Insert(at, typed);
      model.insert(static_cast<size_t>(at), typed);
      ExpectStoreHolds(store, model, "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": typed at " + std::to_string(at));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(TextDocument, EditsAtTheEdgesOfLines) {
  struct Case {
    const char* before;
    enum { Insert, Delete } op;
    int pos, count;
    const char* text;
    const char* after;
    int nodes;
  } cases[] = {
      {"", Case::Insert, 0, 0, "ab\rc", "ab\rc", 2},
      {"ab\r", Case::Insert, 3, 0, "x", "ab\rx", 2},           // after the last line end
      {"ab\r", Case::Insert, 3, 0, "\r", "ab\r\r", 2},
      {"ab\rcd", Case::Insert, 2, 0, "\r", "ab\r\rcd", 3},     // before a line end
      {"ab\rcd", Case::Insert, 0, 0, "x\r", "x\rab\rcd", 3},   // at the start
      {"ab\rcd", Case::Insert, 1, 0, "1\r\n2\n3", "a1\r2\r3b\rcd", 4},  // line ends of any form
      {"ab\rcd", Case::Delete, 2, 1, "", "abcd", 1},           // a line end joins two lines
      {"ab\rcd\r", Case::Delete, 0, 3, "", "cd\r", 1},          // a whole line
      {"ab\rcd\r", Case::Delete, 1, 3, "", "ad\r", 1},          // across a line end
      {"ab\rcd\ref", Case::Delete, 1, 5, "", "aef", 1},         // over a whole line into the next
      {"ab\rcd", Case::Delete, 0, 5, "", "", 0},                // everything
      {"ab\rcd", Case::Delete, 3, 9, "", "ab\r", 1},            // clamped at the end
      {"ab\rcd", Case::Delete, 5, 1, "", "ab\rcd", 2},          // nothing at the end
  };
  for (const Case& c : cases) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(c.before);
    if (c.op == Case::Insert)
      doc.Insert(c.pos, c.text);
    else
      doc.Delete(c.pos, c.count);
    store.SetRawText(true);
    EXPECT_EQ(store.GetText(), c.after) << testing::PrintToString(std::string(c.before)) << " " << c.pos;
    EXPECT_EQ(store.NodeCount(), c.nodes) << testing::PrintToString(std::string(c.before)) << " " << c.pos;
    ExpectStoreHolds(store, c.after, c.before);
  }
}

TEST(TextDocument, ViewsAreToldBeforeAndAfterEachChange) {
  struct View : TDocumentClient {
    std::vector<std::string> log;
    void DocumentChanging(TTextStore& store, const TTextChange& c) override {
      log.push_back("before " + std::to_string(c.Position) + " " + std::to_string(c.Count) + " '" +
                    std::string(c.Text) + "' line " + std::to_string(c.Line) + " len " +
                    std::to_string(store.TextLength()));
    }
    void DocumentChanged(TTextStore& store, const TTextChange& c) override {
      log.push_back("after " + std::to_string(c.Position) + " " + std::to_string(c.Count) + " lines " +
                    std::to_string(c.LinesAdded) + " len " + std::to_string(store.TextLength()));
    }
    void DocumentLoaded(TTextStore& store) override { log.push_back("loaded " + std::to_string(store.TextLength())); }
    void DocumentFreed(TTextStore&) override { log.push_back("freed"); }
    void DocumentMarksShifted(TTextStore&, int32_t p, int32_t n) override { shifts.push_back({p, n}); }
    std::vector<std::pair<int32_t, int32_t>> shifts;
  };
  View view;
  const std::vector<std::pair<int32_t, int32_t>>& shifts = view.shifts;
  {
    TTextStore store;
    store.AddView(&view);
    TTextDocument doc(store);
    doc.SetText("ab\rcd");
    doc.Insert(4, "x\ry");
    doc.Delete(1, 3);
    doc.Delete(99, 1);  // nothing to delete: nobody is told
    doc.Insert(0, "");
    EXPECT_EQ(store.ViewCount(), 1u);
  }
  EXPECT_EQ(view.log, (std::vector<std::string>{
                          "loaded 5",
                          "before 4 3 'x\ry' line 1 len 5",
                          "after 4 3 lines 1 len 8",
                          "before 1 -3 'b\rc' line 0 len 8",
                          "after 1 -3 lines -1 len 5",
                          "freed",
                      }));
  EXPECT_EQ(shifts, (std::vector<std::pair<int32_t, int32_t>>{{4, 3}, {1, -3}}));
}

TEST(TextDocument, AViewMayLeaveWhileBeingTold) {
  TTextStore store;
  TTextDocument doc(store);
  struct View : TDocumentClient {
    TTextStore* store = nullptr;
    View* other = nullptr;
    int told = 0;
    void DocumentChanged(TTextStore&, const TTextChange&) override {
      ++told;
      store->RemoveView(this);
      if (other) store->RemoveView(other);
    }
  } a, b;
  a.store = b.store = &store;
  a.other = &b;
  store.AddView(&a);
  store.AddView(&b);
  doc.Insert(0, "x");
  EXPECT_EQ(a.told, 1);
  EXPECT_EQ(b.told, 0);  // removed before its turn
  EXPECT_EQ(store.ViewCount(), 0u);
}

TEST(TextDocument, WrapSegmentsSplitAndJoinWithoutChangingTheText) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("one two three\rnext");
  TLineNode* first = store.FirstNode();
  TLineNode* second = doc.SplitNode(first, 4);
  TLineNode* third = doc.SplitNode(second, 4);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(store.NodeCount(), 4);
  EXPECT_EQ(store.LineStart(2), 8);
  EXPECT_EQ(store.FindNode(9, nullptr), third);
  EXPECT_EQ(doc.SplitNode(third, 0), nullptr);
  EXPECT_EQ(TTextStore::NextLogicalLine(first), third->Next());
  EXPECT_EQ(doc.JoinSegments(third), first);
  EXPECT_EQ(first->View(), "one two three\r");
  store.SetRawText(true);
  EXPECT_EQ(store.GetText(), "one two three\rnext");
  EXPECT_EQ(store.NodeCount(), 2);
}

TEST(TextDocument, AnInsertionOfTheDocumentsOwnCharactersTakesThemAsTheyWereBefore) {
  // A text that lies in the document itself (a piece of a line's own buffer) goes in as it read
  // before the insertion changed anything, wherever it is inserted.
  struct Case {
    const char* name;
    int32_t line, from, count;  // the piece of a line inserted
    int32_t at;
    bool roomFirst;  // the line grows first: a buffer of its own, with room to change in place
  };
  const Case cases[] = {
      {"into its own line", 1, 1, 3, 6, false},
      {"into its own line, in place", 1, 1, 3, 6, true},
      {"into its own line, before the piece, in place", 1, 2, 2, 5, true},
      {"into another line", 0, 0, 3, 7, true},
      {"its line end into its own line", 1, 3, 3, 5, true},
  };
  for (const Case& c : cases) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("abc\rdefgh\rij");
    if (c.roomFirst) doc.Insert(6, "xx");
    std::string model = StoredRange(store, 0, store.TextLength());
    const std::string_view piece = store.NodeAtLine(c.line)->View().substr(static_cast<size_t>(c.from),
                                                                           static_cast<size_t>(c.count));
    model.insert(static_cast<size_t>(c.at), piece);
    doc.Insert(c.at, piece);
    ExpectStoreHolds(store, model, c.name);
  }
}

TEST(TextDocument, ADeletionOfManyThousandLinesKeepsTheStoreInStep) {
  // A deletion takes its lines out a piece at a time: pieces that begin and end anywhere in the
  // index's blocks, up to the end of the text or short of it, leave every lookup in step.
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "line " + std::to_string(i) + "\r";
  for (const auto& [from, to] : {std::pair<int, int>{3, 9000}, {0, 10000}, {1234, 10000}}) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(text);
    const int32_t position = store.LineStart(from) + 2;
    const int32_t end = to < store.NodeCount() ? store.LineStart(to) + 1 : store.TextLength();
    std::string model = text;
    model.erase(static_cast<size_t>(position), static_cast<size_t>(end - position));
    EXPECT_EQ(doc.Delete(position, end - position), end - position);
    ExpectStoreHolds(store, model, "lines " + std::to_string(from) + " to " + std::to_string(to));
    ASSERT_TRUE(doc.UndoStep());
    ExpectStoreHolds(store, text, "undone");
  }
}
