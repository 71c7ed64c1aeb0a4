#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "classlib/Exception.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"
#include "editor/TextStreams.h"

namespace {

// Text of a stream read with Next until Eof, and back with Prev to the start.
std::string WalkForward(TEdStream& s) {
  std::string out;
  while (!s.Eof()) {
    out.push_back(s.Peek());
    s.Next();
  }
  return out;
}

std::string WalkBackward(TEdStream& s) {
  std::string out;
  while (s.GetPosition() > 0) {
    s.Prev();
    out.insert(out.begin(), s.Peek());
  }
  return out;
}

}  // namespace

TEST(TextStore, NewStoreIsEmpty) {
  TTextStore store;
  EXPECT_EQ(store.FirstNode(), nullptr);
  EXPECT_EQ(store.TextLength(), 0);
  EXPECT_EQ(store.NodeCount(), 0);
  EXPECT_EQ(store.LongestLine(), 1);
  EXPECT_FALSE(store.RawText());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(store.GetBookmarkColumn(i), 0);
}

TEST(TextStore, LinesEndInOneCarriageReturnWhateverTheInput) {
  TTextStore store;
  store.SetText("ab\r\nc\nd\re\t");
  ASSERT_EQ(store.NodeCount(), 4);
  EXPECT_EQ(store.TextLength(), 9);  // "ab\r" "c\r" "d\r" "e\t"
  EXPECT_EQ(store.LongestLine(), 3);
  const TLineNode* n = store.FirstNode();
  EXPECT_EQ(n->View(), "ab\r");
  EXPECT_EQ(n->Text[n->Length], 0);
  EXPECT_EQ(n->LineColor(), -1);
  EXPECT_EQ(n->LineValue(), -1);
  const TLineNode* last = n->Next()->Next()->Next();
  EXPECT_EQ(last->View(), "e\t");
  EXPECT_TRUE(last->Flags & lnfHasTab);
  EXPECT_FALSE(n->Flags & lnfHasTab);
  EXPECT_EQ(TTextStore::ChainLength(last), 7);
  EXPECT_EQ(store.GetText(), "ab\r\nc\r\nd\r\ne\t");
  store.SetRawText(true);
  EXPECT_EQ(store.GetText(), "ab\rc\rd\re\t");
}

TEST(TextStore, EachLineEndFormBecomesOneCarriageReturn) {
  struct Case {
    const char* in;
    const char* stored;
  } cases[] = {
      {"a\r\nb", "a\rb"},       {"a\n\rb", "a\rb"},         {"a\rb", "a\rb"},
      {"a\nb", "a\rb"},         {"a\r\rb", "a\r\rb"},      {"a\n\nb", "a\r\rb"},
      {"a\r\n\rb", "a\r\rb"}, {"a\n\r\nb", "a\r\rb"},  {"a\n\r\n\rb", "a\r\rb"},
      {"a\n\r", "a\r"},
  };
  for (const Case& c : cases) {
    TTextStore store;
    store.SetText(c.in);
    store.SetRawText(true);
    EXPECT_EQ(store.GetText(), c.stored) << testing::PrintToString(std::string(c.in));
    EXPECT_EQ(store.TextLength(), static_cast<int32_t>(std::string(c.stored).size()));
  }
}

TEST(TextStore, LoadingFindsEveryLineEndAndTabWhereverItFalls) {
  // Line ends, tabs, other control characters and high bytes at every place in and across the
  // eight-character steps the load scans in, checked against a character-by-character reading.
  const char pieces[] = {'a', '\r', '\n', '\t', '\0', '\f', '\x0E', '\x0D', '\x8D', '\xFF', ' '};
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int length = round % 40;
    for (int i = 0; i < length; ++i)
      text.push_back(i % 5 == 0 || round % 3 ? pieces[rng() % sizeof pieces] : 'x');
    // The reading the load must give: lines cut at CR, LF, CR LF or LF CR; a tab noted per line.
    std::vector<std::pair<std::string, bool>> lines;
    for (size_t p = 0; p < text.size();) {
      std::string line;
      bool tab = false;
      while (p < text.size() && text[p] != '\r' && text[p] != '\n') {
        tab = tab || text[p] == '\t';
        line.push_back(text[p++]);
      }
      if (p < text.size()) {
        const char c = text[p++];
        if (p < text.size() && text[p] != c && (text[p] == '\r' || text[p] == '\n')) ++p;
        line.push_back('\r');
      }
      lines.emplace_back(line, tab);
    }
    TTextStore store;
    store.SetText(text);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(store.NodeCount(), static_cast<int32_t>(lines.size()));
    int32_t offset = 0;
    const TLineNode* n = store.FirstNode();
    for (size_t i = 0; i < lines.size(); ++i, n = n->Next()) {
      EXPECT_EQ(n->View(), lines[i].first) << i;
      EXPECT_EQ((n->Flags & lnfHasTab) != 0, lines[i].second) << i;
      EXPECT_EQ(store.LineStart(static_cast<int32_t>(i)), offset) << i;
      offset += n->Length;
    }
    EXPECT_EQ(store.TextLength(), offset);
  }
}

TEST(TextStore, ALoadInPiecesMakesTheLinesOfTheTextWhole) {
  // Counted and built a piece at a time, with the pieces' ends at every place (inside CR LF and
  // LF CR, after a lone CR at a piece's end, in a run of tabs), a load makes the very lines, tabs and
  // places in its block that a load of the text in one piece makes.
  const char pieces[] = {'a', '\r', '\n', '\t', '\0', '\x8D', ' '};
  std::mt19937 rng(5);
  for (int round = 0; round < 120; ++round) {
    std::string text;
    const int length = round % 30;
    for (int i = 0; i < length; ++i) text.push_back(pieces[rng() % sizeof pieces]);
    SCOPED_TRACE(testing::PrintToString(text));
    TTextStore whole;
    whole.SetText(text);
    for (size_t size = 1; size <= text.size(); ++size) {
      SCOPED_TRACE(size);
      TLoadCounter counter;
      for (size_t at = 0; at < text.size(); at += size) counter.Add(std::string_view(text).substr(at, size));
      TStoreLoad load(counter.Size());
      for (size_t at = 0; at < text.size(); at += size) load.Add(std::string_view(text).substr(at, size));
      ASSERT_TRUE(load.Complete());
      TTextStore store;
      TTextDocument doc(store);
      doc.LoadText(load);
      ASSERT_EQ(store.NodeCount(), whole.NodeCount());
      ASSERT_EQ(store.LoadLines(), whole.LoadLines());
      for (const TLineNode *a = store.FirstNode(), *b = whole.FirstNode(); a && b; a = a->Next(), b = b->Next()) {
        EXPECT_EQ(a->View(), b->View());
        EXPECT_EQ(a->Flags, b->Flags);
        EXPECT_EQ(a->Text.get() - store.LoadNodes()->Text.get(), b->Text.get() - whole.LoadNodes()->Text.get());
      }
      EXPECT_EQ(store.LongestLine(), whole.LongestLine());
      EXPECT_EQ(store.LoadRunEnd(0, 100), whole.LoadRunEnd(0, 100));
    }
  }
}

TEST(TextStore, ALoadGivenOtherLinesThanCountedIsNotComplete) {
  // The text read the second time is not the one counted: more or other lines, a longer line, less
  // of it. The load stays within its blocks and says so; the store keeps its text.
  const std::string counted = "a {\r\n  b: c;\r\n}\r\n";
  for (const std::string& other : {counted + "x", std::string("a {\n\n  b: c;\r\n}\r\n"), std::string("a {\r\n  b: cc;\r\n}"),
                                  std::string("a {\r\n  b: c;\r\n"), std::string("a {\r  b: c;\r\n}\r\n\r\n")}) {
    SCOPED_TRACE(testing::PrintToString(other));
    TLoadCounter counter;
    counter.Add(counted);
    TStoreLoad load(counter.Size());
    for (char c : other) load.Add(std::string_view(&c, 1));
    EXPECT_FALSE(load.Complete());
  }
}

TEST(TextStore, AddViewListsAMemoOnce) {
  TTextStore store;
  TDocumentClient a, b;
  EXPECT_EQ(store.AddView(&a), 0);
  EXPECT_EQ(store.AddView(&b), 1);
  EXPECT_EQ(store.AddView(&b), 2);  // already listed: its index + 1
  EXPECT_EQ(store.ViewCount(), 2u);
  {
    TDocumentClient c;
    store.AddView(&c);
    EXPECT_EQ(store.ViewCount(), 3u);
  }
  EXPECT_EQ(store.ViewCount(), 2u);  // a view that is destroyed leaves the list
}

TEST(TextStore, BookmarkNumbersPastTheTableAreIgnored) {
  TTextStore store;
  store.SetBookmarkColumn(9, 7);
  store.SetBookmarkColumn(10, 5);    // no such bookmark
  store.SetBookmarkColumn(0x103, 4);  // low byte 3
  EXPECT_EQ(store.GetBookmarkColumn(9), 7);
  EXPECT_EQ(store.GetBookmarkColumn(10), 0);
  EXPECT_EQ(store.GetBookmarkColumn(3), 4);
}

TEST(TextStore, NextLogicalLineSkipsWrappedSegments) {
  TTextStore store;
  TTextDocument doc(store);
  // A logical line split by word wrap into two nodes, then a second line.
  doc.SetText("one two\rthree");
  TLineNode* a = store.FirstNode();
  TLineNode* b = doc.SplitNode(a, 4);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->View(), "one ");
  EXPECT_EQ(b->View(), "two\r");
  EXPECT_TRUE(b->Wrapped());
  TLineNode* c = b->Next();
  EXPECT_EQ(c->View(), "three");
  EXPECT_EQ(TTextStore::NextLogicalLine(a), c);
  EXPECT_EQ(TTextStore::NextLogicalLine(b), c);
  EXPECT_EQ(TTextStore::NextLogicalLine(c), nullptr);
  EXPECT_EQ(TTextStore::NextLogicalLine(nullptr), nullptr);
}

// The token cache shares the node's rarely made part: a line keeps that part only while something is
// in it, or every line once painted would stay bigger for good.
TEST(TextStore, TheRarelyMadePartGoesWithTheLastThingKeptInIt) {
  TTextStore store;
  store.SetText("abc\rdef\r");
  TLineNode* n = store.FirstNode();
  // A cache alone: dropping it, or changing the text, frees the part.
  n->MakeTokens()[0] = 7;
  ASSERT_NE(n->Extra(), nullptr);
  EXPECT_EQ(n->Tokens()[0], 7);
  EXPECT_EQ(n->Tokens()[3], 0);
  n->ResetTokens();
  EXPECT_EQ(n->Extra(), nullptr);
  n->MakeTokens();
  TTextDocument(store).Insert(1, "x");
  EXPECT_EQ(n->Tokens(), nullptr);
  EXPECT_EQ(n->Extra(), nullptr);
  // A line colour or depth bytes stay when the cache goes, and the cache when they go.
  ASSERT_TRUE(store.SetLineColor(1, 0x123456));
  n->MakeTokens();
  n->ResetTokens();
  ASSERT_NE(n->Extra(), nullptr);
  EXPECT_EQ(n->LineColor(), 0x123456);
  TLineNode* second = store.NodeAtLine(1);
  second->MakeTokens();
  second->MakeHidden();
  second->ResetHidden();
  ASSERT_NE(second->Tokens(), nullptr);
  second->ResetTokens();
  EXPECT_EQ(second->Extra(), nullptr);
}

// A loaded line's characters lie in the block the text was loaded into, which lives as long as the
// text. A line that does not grow past its piece keeps them there (a cut by word wrap or a deletion
// costs no copy); a longer one gets a buffer of its own. Around either the rarely made part may come and go:
// the characters, their end and the line's neighbours stay as they were.
TEST(TextStore, ALoadedLineKeepsItsPlaceInTheBlockWhileItDoesNotGrow) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abcdef\rxyz\rlast");
  TLineNode* n = store.FirstNode();
  const char* const loaded = n->Text.get();
  ASSERT_TRUE(n->Text.inBlock());
  enum Kind { kDelete, kInsert, kTokens, kDropTokens, kColour, kSplit };
  struct Step {
    const char* what;
    Kind kind;
    int32_t pos, count;
    const char* text;
    const char* line;  // the first line afterwards
    bool inPlace;      // its characters still where the load put them
  } steps[] = {
      {"a cache made", kTokens, 0, 0, nullptr, "abcdef\r", true},
      {"a deletion inside", kDelete, 1, 2, nullptr, "adef\r", true},
      {"the cache dropped", kDropTokens, 0, 0, nullptr, "adef\r", true},
      {"a line colour", kColour, 0, 0, nullptr, "adef\r", true},
      {"the first character deleted", kDelete, 0, 1, nullptr, "def\r", true},
      {"cut as word wrap cuts", kSplit, 2, 0, nullptr, "de", true},
      {"grown", kInsert, 1, 0, "long text", "dlong texte", false},
      {"shrunk again in its own buffer", kDelete, 1, 9, nullptr, "de", false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    switch (step.kind) {
      case kDelete:
        doc.Delete(step.pos, step.count);
        break;
      case kInsert: doc.Insert(step.pos, step.text); break;
      case kTokens: n->MakeTokens()[1] = 5; break;
      case kDropTokens: n->ResetTokens(); break;
      case kColour: ASSERT_TRUE(store.SetLineColor(1, 0x00FF00)); break;
      case kSplit: ASSERT_NE(doc.SplitNode(n, step.pos), nullptr); break;
    }
    ASSERT_EQ(store.FirstNode(), n);
    EXPECT_EQ(n->View(), step.line);
    EXPECT_EQ(n->Text[n->Length], 0);
    EXPECT_EQ(n->Text.get() == loaded, step.inPlace);
    EXPECT_EQ(n->Text.inBlock(), step.inPlace);
    if (step.kind == kTokens) {
      EXPECT_EQ(n->Tokens()[1], 5);
    }
  }
  // The line colour stayed through every change, with the part that holds it.
  EXPECT_EQ(n->LineColor(), 0x00FF00);
  EXPECT_EQ(store.GetText(), "def\r\nxyz\r\nlast");
  EXPECT_EQ(store.NodeAtLine(2)->View(), "xyz\r");
}

// A loaded line that shrank may grow back into its piece of the block, and one of even length by
// the byte after its end (which starts the next line at an even address): a replacement a character
// longer than what it replaces costs no buffer. Never past the piece: the next line's characters
// stay as they are, and a line that outgrows its piece gets a buffer of its own.
TEST(TextStore, ALoadedLineGrowsBackIntoItsPieceOfTheBlockAndNoFurther) {
  struct TCase {
    const char* what;
    const char* first;       // the first line as loaded (odd or even length with its line end)
    int32_t pos, count;      // replaced on it
    const char* with;
    bool inPlace;
  } cases[] = {
      {"even: a replacement as long", "abcdefg\r", 1, 3, "xyz", true},
      {"even: a shorter one", "abcdefg\r", 1, 3, "x", true},
      {"even: one a character longer", "abcdefg\r", 1, 3, "wxyz", true},
      {"even: one two characters longer", "abcdefg\r", 1, 3, "vwxyz", false},
      {"even: the whole line but its end, a character longer", "abcdefg\r", 0, 7, "12345678", true},
      {"odd: a replacement as long", "abcdef\r", 1, 3, "xyz", true},
      {"odd: one a character longer", "abcdef\r", 1, 3, "wxyz", false},
      {"shrunk by far, grown back to its piece", "abcdefghijklmnopqrstuvwxyz\r", 0, 26,
       "12345678901234567890123456", true},
      {"shrunk by far, grown past its piece", "abcdefghijklmnopqrstuvwxyz\r", 0, 26,
       "123456789012345678901234567", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTextStore store;
    TTextDocument doc(store);
    const std::string first = c.first;
    doc.SetText(first + "next\rlast");
    TLineNode* n = store.FirstNode();
    const char* const loaded = n->Text.get();
    ASSERT_TRUE(n->Text.inBlock());
    // As a replacement is made: the old text out, the new one in.
    doc.Delete(c.pos, c.count);
    doc.Insert(c.pos, c.with);
    std::string expected = first;
    expected.replace(static_cast<size_t>(c.pos), static_cast<size_t>(c.count), c.with);
    EXPECT_EQ(n->View(), expected);
    EXPECT_EQ(n->Text[n->Length], 0);
    EXPECT_EQ(n->Text.get() == loaded, c.inPlace);
    EXPECT_EQ(n->Text.inBlock(), c.inPlace);
    EXPECT_EQ(store.NodeAtLine(1)->View(), "next\r");
    EXPECT_EQ(store.NodeAtLine(2)->View(), "last");
    // Undone and redone, through the buffer the line has now.
    doc.Undo();
    doc.Undo();
    EXPECT_EQ(n->View(), first);
    EXPECT_EQ(n->Text.get(), loaded) << "the load's length again: its characters back in its piece";
    doc.Redo();
    doc.Redo();
    EXPECT_EQ(n->View(), expected);
    EXPECT_EQ(store.GetText(), expected.substr(0, expected.size() - 1) + "\r\nnext\r\nlast");
  }
}

namespace {

// The runs of load lines the store gives (see TTextStore::LoadRunEnd), as "from-to" with a space
// between, after checking that each is what a search takes it for: lines one after the other in
// the document, each line's characters right behind the one before (its characters, a zero, one
// more zero where its length is even), every line but the text's last ending in a line end.
std::string LoadRuns(const TTextStore& store) {
  std::string runs;
  const TLineNode* nodes = store.LoadNodes();
  for (int32_t n = 0; n < store.LoadLines();) {
    const int32_t end = store.LoadRunEnd(n, 1 << 20);
    if (end - n < 2) {
      ++n;
      continue;
    }
    runs += (runs.empty() ? "" : " ") + std::to_string(n) + "-" + std::to_string(end);
    for (int32_t k = n; k < end; ++k) {
      const TLineNode& node = nodes[k];
      EXPECT_NE(node.Block, nullptr) << k;
      EXPECT_TRUE(node.EndsLine() || !node.Next()) << k;
      EXPECT_EQ(node.Text[node.Length], 0) << k;
      if (node.Length % 2 == 0) {
        EXPECT_EQ(node.Text[node.Length + 1], 0) << k;
      }
      if (k + 1 < end) {
        EXPECT_EQ(node.Next(), &nodes[k + 1]) << k;
        EXPECT_EQ(nodes[k + 1].Text.get(), node.Text.get() + ((node.Length + 2) & ~1)) << k;
      }
    }
    n = end;
  }
  return runs;
}

}  // namespace

// Lines still as loaded, one after the other, are runs a search scans as one run of characters: an
// edit of a line ends the runs around it, until the line's length fills its place in the load
// block again (an undo, a replacement as long, a key typed and taken back), when its characters go
// back there; lines put in or taken out end the runs for good.
TEST(TextStore, RunsOfLoadedLinesEndAtEditsAndJoinAgainWhenALineIsPutBack) {
  // Lines of odd and even lengths, the last without a line end.
  const std::string text = "l0 a\nl1 bb\nl2 ccc\nl3 dddd\nl4 e\nl5 ff\nl6 ggg\nl7 hhhh\nl8 i\nl9 end";
  struct TCase {
    const char* what;
    std::function<void(TTextDocument&, TTextStore&)> edit;
    const char* runs;
  };
  auto lineStart = [](TTextStore& store, int32_t line) { return store.LineStart(line); };
  const TCase cases[] = {
      {"as loaded", [](TTextDocument&, TTextStore&) {}, "0-10"},
      {"a key typed on the first line", [](TTextDocument& doc, TTextStore&) { doc.Insert(1, "x"); }, "1-10"},
      {"a key typed and taken back",
       [](TTextDocument& doc, TTextStore&) {
         doc.Insert(1, "x");
         doc.Delete(1, 1);
       },
       "0-10"},
      {"a key typed, undone",
       [](TTextDocument& doc, TTextStore& store) {
         doc.Insert(store.LineStart(5) + 2, "x");
         doc.Undo();
       },
       "0-10"},
      {"a line longer", [&](TTextDocument& doc, TTextStore& store) { doc.Insert(lineStart(store, 5) + 1, "long"); },
       "0-5 6-10"},
      {"two lines side by side longer, undone from the later one",
       [&](TTextDocument& doc, TTextStore& store) {
         doc.Insert(lineStart(store, 3) + 1, "aa");
         doc.Insert(lineStart(store, 4) + 1, "bb");
         doc.Undo();
         doc.Undo();
       },
       "0-10"},
      {"replaced by a text as long",
       [&](TTextDocument& doc, TTextStore& store) { doc.Replace(lineStart(store, 7) + 3, 4, "wxyz"); }, "0-10"},
      {"the last line longer and back",
       [&](TTextDocument& doc, TTextStore& store) {
         doc.Insert(store.TextLength(), "more");
         doc.Delete(store.TextLength() - 4, 4);
       },
       "0-10"},
      // A line of odd length one shorter takes the same place; one of even length does not.
      {"a line of odd length shorter", [&](TTextDocument& doc, TTextStore& store) { doc.Delete(lineStart(store, 2), 1); },
       "0-10"},
      {"a line of even length shorter", [&](TTextDocument& doc, TTextStore& store) { doc.Delete(lineStart(store, 1), 1); },
       "2-10"},
      {"a line put in and taken out",
       [&](TTextDocument& doc, TTextStore& store) {
         doc.Insert(lineStart(store, 5), "new\r");
         doc.Delete(lineStart(store, 5), 4);
       },
       "0-5 6-10"},
      {"two lines joined", [&](TTextDocument& doc, TTextStore& store) { doc.Delete(lineStart(store, 3) - 1, 1); },
       "0-2 4-10"},
      {"a line cut as word wrap cuts",
       [&](TTextDocument& doc, TTextStore& store) { doc.SplitNode(store.NodeAtLine(4), 2); }, "0-4 5-10"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(text);
    const std::string before = StoredRange(store, 0, store.TextLength());
    c.edit(doc, store);
    EXPECT_EQ(LoadRuns(store), c.runs);
    // The text is the one the edits leave, wherever its lines are kept.
    std::string stored;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) stored += n->View();
    EXPECT_EQ(stored, StoredRange(store, 0, store.TextLength()));
    // Edits taken back leave the text as loaded.
    if (std::string(c.what).find("back") != std::string::npos || std::string(c.what).find("undone") != std::string::npos) {
      EXPECT_EQ(stored, before);
    }
  }
}

// The same over a text of a few hundred lines, whose load places the store keeps in groups of
// lines: edits on either side of a group's edge, taken back in either order, and a line joined to
// the one after it across the edge.
TEST(TextStore, LoadedLinesGoBackToTheirPlacesAcrossTheStoresGroupsOfLines) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 3), '.') + "\n";
  text += "end";
  struct TCase {
    const char* what;
    std::function<void(TTextDocument&, TTextStore&)> edit;
    const char* runs;
  };
  const TCase cases[] = {
      {"the lines each side of an edge longer, undone from the first",
       [](TTextDocument& doc, TTextStore& store) {
         doc.Insert(store.LineStart(63) + 1, "ab");
         doc.Insert(store.LineStart(64) + 1, "cd");
         doc.Insert(store.LineStart(127) + 1, "e");
         doc.Undo();
         doc.Undo();
         doc.Undo();
       },
       "0-201"},
      {"an edge's lines shorter, longer, as long again",
       [](TTextDocument& doc, TTextStore& store) {
         doc.Delete(store.LineStart(64), 2);
         doc.Insert(store.LineStart(63), "xy");
         doc.Insert(store.LineStart(64), "li");
         doc.Delete(store.LineStart(63), 2);
       },
       "0-201"},
      {"the last line of a group longer", [](TTextDocument& doc, TTextStore& store) { doc.Insert(store.LineStart(191) + 1, "zz"); },
       "0-191 192-201"},
      {"two lines joined across an edge", [](TTextDocument& doc, TTextStore& store) { doc.Delete(store.LineStart(64) - 1, 1); },
       "0-63 65-201"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(text);
    const std::string before = StoredRange(store, 0, store.TextLength());
    c.edit(doc, store);
    EXPECT_EQ(LoadRuns(store), c.runs);
    std::string stored;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) stored += n->View();
    EXPECT_EQ(stored, StoredRange(store, 0, store.TextLength()));
    if (std::string(c.runs) == "0-201") {
      EXPECT_EQ(stored, before);
    }
  }
}

TEST(TextStore, ChangingTextDropsTokensAndKeepsHiddenMarks) {
  TTextStore store;
  store.SetText("abc\r");
  TLineNode* n = store.FirstNode();
  n->MakeTokens();
  // A line wholly inside two regions.
  uint8_t* depths = n->MakeHidden();
  for (int i = 0; i < 4; ++i) depths[i] = 2;
  n->Flags = lnfInRegion;
  TTextDocument(store).Insert(3, "d");
  ASSERT_EQ(n, store.FirstNode());
  EXPECT_EQ(n->View(), "abcd\r");
  EXPECT_EQ(n->Tokens(), nullptr);
  ASSERT_NE(n->Hidden(), nullptr);
  for (int i = 0; i < n->Length; ++i) EXPECT_EQ(n->Hidden()[i], 2) << i;  // inside a region
  EXPECT_EQ(n->Flags & (lnfRepaint | lnfChanged), lnfRepaint | lnfChanged);
}

// A line's bookmarks are kept with its rarely used parts: through changes of its text and the drop
// of its token cache; with none left (and nothing else kept) the line is back to its plain size.
TEST(TextStore, BookmarksStayThroughEditsAndLeaveNothingWhenCleared) {
  TTextStore store;
  store.SetText("abc\rdef\r");
  TLineNode* n = store.FirstNode();
  EXPECT_EQ(n->Bookmarks(), 0);
  n->SetBookmarks(1u << 4);
  n->MakeTokens();
  TTextDocument(store).Insert(1, "x");
  ASSERT_EQ(n, store.FirstNode());
  EXPECT_EQ(n->Tokens(), nullptr);
  EXPECT_EQ(n->Bookmarks(), 1u << 4);
  EXPECT_EQ(n->View(), "axbc\r");
  n->SetBookmarks(0xFFFF);  // only the ten bookmark bits are kept
  EXPECT_EQ(n->Bookmarks(), lnmBookmarks);
  n->SetBookmarks(0);
  EXPECT_EQ(n->Extra(), nullptr);
  EXPECT_EQ(n->View(), "axbc\r");
}

TEST(TextStore, ExternalLengthCountsLineEndsTwiceUnlessRaw) {
  TTextStore store;
  store.SetText("ab\rc");  // four stored characters
  ASSERT_EQ(store.TextLength(), 4);
  struct Case {
    int pos, count;
    bool raw;
    int expected;
  } cases[] = {
      {0, 4, false, 5}, {0, 4, true, 4}, {0, 2, false, 2}, {2, 1, false, 2}, {3, 1, false, 1}, {0, 0, false, 0},
  };
  for (const Case& c : cases) {
    store.SetRawText(c.raw);
    EXPECT_EQ(store.ExternalLength(c.pos, c.count), c.expected) << c.pos << "," << c.count << "," << c.raw;
  }
}

TEST(TextStore, LineColorOfADisplayLine) {
  TTextStore store;
  store.SetText("a\rb\rc");
  EXPECT_TRUE(store.SetLineColor(2, 0xFF));
  EXPECT_EQ(store.FirstNode()->Next()->LineColor(), 0xFF);
  EXPECT_TRUE(store.SetLineColor(0, 5));  // 0 means the first line
  EXPECT_EQ(store.FirstNode()->LineColor(), 5);
  EXPECT_FALSE(store.SetLineColor(9, 1));
}

TEST(TextStream, EmptyDocumentIsAtEofAtOnce) {
  TTextStore store;
  auto s = CreateStreamAt(store, 0);
  EXPECT_TRUE(s->Eof());
  EXPECT_EQ(s->Peek(), 0);
  s->Next();
  s->Prev();
  EXPECT_EQ(s->GetPosition(), 0);
  char buf[4];
  EXPECT_EQ(s->Read(buf, 4), 0);
}

TEST(TextStream, StepsAcrossNodesBothWays) {
  TTextStore store;
  store.SetText("ab\r\rcd");
  auto s = CreateStreamAt(store, 0);
  EXPECT_EQ(WalkForward(*s), "ab\r\rcd");
  EXPECT_EQ(s->GetPosition(), store.TextLength());
  EXPECT_TRUE(s->Eof());
  EXPECT_EQ(s->Peek(), 0);  // the node's terminating zero
  s->Next();                // further steps stay put
  EXPECT_EQ(s->GetPosition(), store.TextLength());
  EXPECT_EQ(WalkBackward(*s), "ab\r\rcd");
}

TEST(TextStream, SetPositionFromAnywhereReachesTheRightCharacter) {
  TTextStore store;
  const std::string text = "first\rsecond\r\rthird line\rx";
  store.SetText(text);
  auto s = CreateStreamAt(store, 0);
  // Jumps in both directions, across several nodes and onto node boundaries.
  for (int target : {7, 0, 25, 12, 13, 14, 3, 24, 6, 5, 19}) {
    s->SetPosition(target);
    EXPECT_EQ(s->GetPosition(), target);
    EXPECT_EQ(s->Peek(), text[static_cast<size_t>(target)]) << target;
  }
  s->SetPosition(26);
  EXPECT_TRUE(s->Eof());
}

TEST(TextStream, CreateStreamAtClampsAndUsesTheCaret) {
  TTextStore store;
  store.SetText("ab\rcd");
  struct Case {
    int pos, caret, expected;
  } cases[] = {{-5, 0, 0}, {99, 0, 5}, {-1, 3, 3}, {2, 0, 2}, {5, 0, 5}};
  for (const Case& c : cases) {
    auto s = CreateStreamAt(store, c.pos, c.caret);
    EXPECT_EQ(s->GetPosition(), c.expected) << c.pos;
  }
  EXPECT_EQ(CreateStreamAt(store, 3)->Peek(), 'c');
}

TEST(TextStream, ReadSeekAndRefuseWrites) {
  TTextStore store;
  store.SetText("abc\rdef");
  auto s = CreateStreamAt(store, 2);
  char buf[16] = {};
  EXPECT_EQ(s->Read(buf, 16), 5);  // only what remains
  EXPECT_EQ(std::string(buf, 5), "c\rdef");
  EXPECT_EQ(s->Seek(0, TSeekOrigin::soEnd), 7);
  EXPECT_TRUE(s->Eof());
  EXPECT_EQ(s->Seek(-3, TSeekOrigin::soCurrent), 4);
  EXPECT_EQ(s->Peek(), 'd');
  EXPECT_EQ(s->Seek(1, TSeekOrigin::soBeginning), 1);
  EXPECT_EQ(s->Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "bc\r");
  EXPECT_THROW(s->Write("x", 1), EStreamError);

  TFastMemoryStream m("hello");
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Read(buf, 10), 5);
  EXPECT_THROW(m.Write("x", 1), EStreamError);
}

TEST(TextStream, LengthIsTakenWhenTheRangeIsSet) {
  TTextStore store;
  store.SetText("ab");
  auto s = CreateStreamAt(store, 0);
  // The document grows behind the stream's back: the old length still bounds it.
  TTextDocument(store).Insert(2, "cd");
  EXPECT_EQ(WalkForward(*s), "ab");
  s->SetRange(store.FirstNode(), 0, 0);
  EXPECT_EQ(WalkForward(*s), "abcd");
}

TEST(TextStream, PositionsOutsideTheTextAreClampedAndLaterMovesLandRight) {
  TTextStore store;
  store.SetText("ab\rcd");  // five stored characters
  struct Case {
    int outside, clamped, inside;
    char read;
  } cases[] = {
      {6, 5, 1, 'b'}, {-1, 0, 4, 'd'}, {99, 5, 0, 'a'}, {-7, 0, 3, 'c'}, {5, 5, 2, '\r'}, {0, 0, 4, 'd'},
  };
  for (const Case& c : cases) {
    for (int from : {0, 2, 4}) {
      auto s = CreateStreamAt(store, from);
      s->SetPosition(c.outside);
      EXPECT_EQ(s->GetPosition(), c.clamped) << c.outside;
      EXPECT_EQ(s->Eof(), c.clamped == 5) << c.outside;
      s->SetPosition(c.inside);
      EXPECT_EQ(s->GetPosition(), c.inside);
      EXPECT_EQ(s->Peek(), c.read) << c.outside << " then " << c.inside << " from " << from;
      // Relative moves count from where the stream really is.
      EXPECT_EQ(s->Seek(-c.inside, TSeekOrigin::soCurrent), 0);
      EXPECT_EQ(s->Peek(), 'a');
    }
  }
}

// The load blocks of a freed store serve the next load of another one: every store keeps its own
// text whichever blocks it got, while others load, change, and go, at sizes that fit the kept
// blocks and sizes that do not.
TEST(TextStore, StoresLoadedOneAfterAnotherKeepTheirOwnText) {
  const auto sheet = [](int lines, char letter) {
    std::string s;
    for (int i = 0; i < lines; ++i) s += std::string(1, letter) + std::to_string(i) + " { margin: 0 }\r\n";
    return s;
  };
  const auto stored = [](const std::string& text) { return ToStoreLineEnds(text); };
  auto first = std::make_unique<TTextStore>();
  first->SetText(sheet(20000, 'a'));
  first.reset();  // its blocks are kept
  TTextStore second;
  second.SetText(sheet(15000, 'b'));  // fits them
  TTextStore third;
  third.SetText(sheet(15000, 'c'));  // the kept blocks are taken: new ones
  EXPECT_EQ(second.GetText(), sheet(15000, 'b'));
  EXPECT_EQ(third.GetText(), sheet(15000, 'c'));
  {
    TTextDocument doc(third);
    doc.Insert(5, "xyz\r");
    doc.Delete(100, 50);
  }
  EXPECT_EQ(second.GetText(), sheet(15000, 'b'));
  for (const int lines : {14000, 100, 40000, 15000}) {  // reloads that fit the blocks and that do not
    auto other = std::make_unique<TTextStore>();
    other->SetText(sheet(lines, 'd'));
    EXPECT_EQ(StoredRange(*other, 0, other->TextLength()), stored(sheet(lines, 'd'))) << lines;
    EXPECT_EQ(other->NodeCount(), lines) << lines;
    second.SetText(sheet(lines, 'e'));
    EXPECT_EQ(StoredRange(second, 0, second.TextLength()), stored(sheet(lines, 'e'))) << lines;
    other.reset();
    EXPECT_EQ(StoredRange(third, 0, 40), stored(sheet(3, 'c')).insert(5, "xyz\r").substr(0, 40)) << lines;
  }
}
