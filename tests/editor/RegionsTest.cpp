#include <gtest/gtest.h>

#include <random>

#include "editor/Regions.h"
#include "editor/TextDocument.h"

namespace {

std::string RegionsText(const TTextStore& store) {
  std::string s;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) s += n->View();
  return s;
}

// Depth of each character as digits.
std::string Depths(const TTextStore& store) {
  std::vector<uint8_t> d(static_cast<size_t>(store.TextLength()));
  GetHiddenBytes(store, 0, store.TextLength(), d.data());
  std::string s;
  for (uint8_t b : d) s.push_back(static_cast<char>('0' + b));
  return s;
}

// The depths the regions give: one per region holding the character.
std::string DepthsFromRegions(const TTextStore& store) {
  std::string s(static_cast<size_t>(store.TextLength()), '0');
  const TEdObjectList& items = store.Regions()->Items;
  for (size_t i = 0; i < items.Count(); ++i)
    for (int32_t p = items[i]->Start(); p < items[i]->End(); ++p) ++s[static_cast<size_t>(p)];
  return s;
}

}  // namespace

TEST(Regions, NestedCollapseGivesLevelsAndDepths) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("a {\rb: c;\r}\rnext\r");
  TEdObjectItem* outer = CollapseRegion(doc, 2, 11, 7);
  TEdObjectItem* inner = CollapseRegion(doc, 4, 9, 8);
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(outer->Level(), 0);
  EXPECT_EQ(inner->Level(), 1);
  EXPECT_EQ(Depths(store), "00112222211000000");
  EXPECT_EQ(store.Regions()->Items.FindAt(5), outer);  // top-level search
  EXPECT_EQ(store.Regions()->Items.FindAt(5, false), inner);
  // "b: c;\r" is wholly inside: its line begins inside a region.
  EXPECT_TRUE(store.NodeAtLine(1)->Flags & lnfInRegion);
  EXPECT_EQ(store.HiddenLines(), 1);

  ExpandRegion(doc, inner);
  EXPECT_EQ(Depths(store), "00111111111000000");
  EXPECT_EQ(outer->Level(), 0);
  ExpandRegion(doc, outer);
  EXPECT_EQ(Depths(store), std::string(17, '0'));
  EXPECT_EQ(store.FirstNode()->Hidden(), nullptr);
  EXPECT_EQ(store.HiddenLines(), 0);
  EXPECT_EQ(store.Regions()->Items.Count(), 0u);
  EXPECT_EQ(CollapseRegion(doc, 3, 3, 0), nullptr);  // an empty span collapses nothing
}

TEST(Regions, CollapsingTheEndOfTheTextAppendsALineEnd) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcd");
  ASSERT_NE(CollapseRegion(doc, 3, 5, 0), nullptr);
  EXPECT_EQ(RegionsText(store), "ab\rcd\r");
  EXPECT_EQ(Depths(store), "000110");
}

TEST(Regions, RegionsFollowEditsAndDepthsStayInStep) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("0123456789\r");
  TEdObjectItem* r = CollapseRegion(doc, 3, 7, 0);
  doc.Insert(5, "xx");  // inside: it grows
  EXPECT_EQ(r->Start(), 3);
  EXPECT_EQ(r->Length(), 6);
  doc.Insert(3, "y");  // at its start: it moves
  EXPECT_EQ(r->Start(), 4);
  doc.Insert(10, "z");  // at its end: nothing
  EXPECT_EQ(r->Length(), 6);
  EXPECT_EQ(Depths(store), DepthsFromRegions(store));
  doc.Delete(2, 4);  // over its start
  EXPECT_EQ(r->Start(), 2);
  EXPECT_EQ(r->Length(), 4);
  EXPECT_EQ(Depths(store), DepthsFromRegions(store));
  struct Counter final : TRegionsClient {
    int deleted = 0;
    void RegionDeleted(TEdObjectItem&) override { ++deleted; }
  } counter;
  store.Regions()->AddClient(&counter);
  const int& deleted = counter.deleted;
  doc.Delete(1, 6);  // the whole of it
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(store.Regions()->Items.Count(), 0u);
  EXPECT_EQ(Depths(store), DepthsFromRegions(store));
}

TEST(Regions, SerialisedTextRoundTripsWithClippedRegions) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcdef\rgh\r");
  EXPECT_EQ(GetTextWithRegions(store, 0, 2), "00000002;ab00000000;");
  TEdObjectItem* r = CollapseRegion(doc, 3, 8, 42);  // "cdef\r"
  // A selection that starts inside the region writes it with relative start 0, clipped.
  const std::string half = GetTextWithRegions(store, 5, 10);
  EXPECT_EQ(half.substr(0, 9 + 5 + 9), "00000005;ef\rgh00000001;");
  EXPECT_EQ(half.find("00000000;00000003;0000002a;"), 23u);

  // Pasting it at the end: a region of the copied length, with the copied region's number and time.
  TTextStore other;
  TTextDocument target(other);
  target.SetText("xy\r");
  EXPECT_EQ(InsertTextWithRegions(target, 3, 3, half), 5);
  EXPECT_EQ(RegionsText(other), "xy\ref\rgh");
  ASSERT_EQ(other.Regions()->Items.Count(), 1u);
  const TEdObjectItem* pasted = other.Regions()->Items[0];
  EXPECT_EQ(pasted->Start(), 3);
  EXPECT_EQ(pasted->Length(), 3);
  EXPECT_EQ(pasted->Data, 42);
  EXPECT_EQ(pasted->Sequence, r->Sequence);
  EXPECT_EQ(pasted->TimeStamp, r->TimeStamp);
  EXPECT_EQ(Depths(other), DepthsFromRegions(other));
}

// A region that reaches the end of the text ends with a line end, so that a place follows it: its own
// (the text's last), or one added after it, which the caller is told of as inserted.
TEST(Regions, ARegionPastedAtTheTextEndEndsWithALineEnd) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcdef\rgh\r");
  CollapseRegion(doc, 3, 8, 7);  // "cdef\r"
  struct Case {
    int32_t end;  // of the piece copied, from 3
    int32_t inserted;
    const char* text;  // once pasted after "xy\r"
    int32_t regionEnd;
  };
  const Case cases[] = {
      {8, 5, "xy\rcdef\r", 8},    // with its line end: the text's last
      {7, 5, "xy\rcdef\r", 7},    // without: one added after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    TTextStore other;
    TTextDocument target(other);
    target.SetText("xy\r");
    EXPECT_EQ(InsertTextWithRegions(target, 3, 3, GetTextWithRegions(store, 3, c.end)), c.inserted);
    EXPECT_EQ(RegionsText(other), c.text);
    ASSERT_EQ(other.Regions()->Items.Count(), 1u);
    EXPECT_EQ(other.Regions()->Items[0]->Start(), 3);
    EXPECT_EQ(other.Regions()->Items[0]->End(), c.regionEnd);
    EXPECT_EQ(Depths(other), DepthsFromRegions(other));
    EXPECT_TRUE(target.Undo());
    EXPECT_EQ(RegionsText(other), "xy\r");
    EXPECT_EQ(other.Regions()->Items.Count(), 0u);
  }
}

TEST(Regions, TwoHalvesPastedTogetherBecomeOneRegion) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("0123456789\r");
  CollapseRegion(doc, 2, 8, 5);
  const std::string first = GetTextWithRegions(store, 0, 5);   // "01234", region part [2, 5)
  const std::string second = GetTextWithRegions(store, 5, 10);  // "56789", region part [5, 8)
  // One serialised string holding both halves, as a drag of the two pieces would carry them.
  auto body = [](const std::string& s) { return s.substr(0, 9 + 5); };
  auto regionsOf = [](const std::string& s) { return s.substr(9 + 5 + 9); };
  // The second half's region starts at 5 + 0 of the combined text.
  std::string second5 = regionsOf(second);
  second5.replace(0, 8, "00000005");
  const std::string both = "0000000a;" + body(first).substr(9) + body(second).substr(9) + "00000002;" +
                           regionsOf(first) + second5;
  TTextStore other;
  TTextDocument target(other);
  target.SetText("\r");
  InsertTextWithRegions(target, 0, 0, both);
  EXPECT_EQ(RegionsText(other), "0123456789\r");
  ASSERT_EQ(other.Regions()->Items.Count(), 1u);
  EXPECT_EQ(other.Regions()->Items[0]->Start(), 2);
  EXPECT_EQ(other.Regions()->Items[0]->Length(), 6);
  EXPECT_EQ(Depths(other), DepthsFromRegions(other));
}

TEST(Regions, TwoHalvesJoinedAtTheTextEndStillLeaveTheLastLineEndOut) {
  // "abcd" with one region cut in two pieces, [0, 2) and [2, 4), read in that order: the second
  // piece joins the first and reaches the end of the text.
  auto piece = [](const char* from) {
    return std::string(from) + "00000002;00000007;00000009;00000001;00000002;0101;";
  };
  const std::string serialised = "00000004;abcd00000002;" + piece("00000000;") + piece("00000002;");
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("xy\r");
  EXPECT_EQ(InsertTextWithRegions(doc, 3, 3, serialised), 5);
  EXPECT_EQ(RegionsText(store), "xy\rabcd\r");
  ASSERT_EQ(store.Regions()->Items.Count(), 1u);
  EXPECT_EQ(store.Regions()->Items[0]->Start(), 3);
  EXPECT_EQ(store.Regions()->Items[0]->End(), 7);
  EXPECT_EQ(Depths(store), DepthsFromRegions(store));
  EXPECT_TRUE(doc.Undo());
  EXPECT_EQ(RegionsText(store), "xy\r");
  EXPECT_EQ(store.Regions()->Items.Count(), 0u);
}

TEST(Regions, MalformedSerialisedStringsInsertPlainTextOrNothing) {
  struct Case {
    const char* serialised;
    const char* text;  // the document afterwards
    size_t regions;
  } cases[] = {
      {"", "X\r", 0},
      {"zz", "X\r", 0},                                   // not the form at all
      {"00000005;ab", "abX\r", 0},                        // the length runs past the string
      {"00000002;ab00000001;", "abX\r", 0},               // a region promised, none there
      {"00000002;ab00000001;00000000;", "abX\r", 0},      // a region cut short
      {"00000002;abffffffff;", "abX\r", 0},               // a huge count with nothing behind it
      // Start and length far outside the text: clamped to it.
      {"00000002;ab00000001;ffffffff;ffffffff;00000000;00000000;00000000;00000000;0101;", "abX\r", 0},
      {"00000002;ab00000001;00000001;ffffffff;00000000;00000000;00000000;00000000;ff;", "abX\r", 1},
      // Depth bytes that claim more than the regions give are not trusted.
      {"00000002;ab00000001;00000000;00000001;00000000;00000000;00000000;00000000;09;", "abX\r", 1},
      // Line ends that change on the way in: the text without its regions.
      {"00000004;a\r\nb00000001;00000000;00000002;00000000;00000000;00000000;00000000;0101;", "a\rbX\r", 0},
  };
  for (const Case& c : cases) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("X\r");
    InsertTextWithRegions(doc, 0, 0, c.serialised);
    EXPECT_EQ(RegionsText(store), c.text) << c.serialised;
    EXPECT_EQ(store.Regions()->Items.Count(), c.regions) << c.serialised;
    EXPECT_EQ(Depths(store), DepthsFromRegions(store)) << c.serialised;
    for (size_t i = 0; i < store.Regions()->Items.Count(); ++i) {
      EXPECT_LE(store.Regions()->Items[i]->End(), store.TextLength());
      EXPECT_GE(store.Regions()->Items[i]->Length(), 1);
    }
  }
}

TEST(Regions, SequenceNumbersWrap) {
  TEdObjectList list;
  list.NextSequence = 0x7FFFFFF0;
  list.Add(std::make_unique<TEdObjectItem>(0, 0, 1));
  EXPECT_EQ(list.NextSequence, 0);
}

TEST(Regions, UndoingADeletionBringsItsRegionsBack) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("a {\rb: c;\r}\rnext\r");
  CollapseRegion(doc, 2, 11, 9);
  const std::string depths = Depths(store);
  doc.BeginUndoGroup(ugCut, {0, 12});
  doc.Delete(0, 12);
  doc.EndUndoGroup(ugCut, {0, 0});
  EXPECT_EQ(store.Regions()->Items.Count(), 0u);
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(RegionsText(store), "a {\rb: c;\r}\rnext\r");
  ASSERT_EQ(store.Regions()->Items.Count(), 1u);
  EXPECT_EQ(store.Regions()->Items[0]->Start(), 2);
  EXPECT_EQ(store.Regions()->Items[0]->Data, 9);
  EXPECT_EQ(Depths(store), depths);
  ASSERT_TRUE(doc.RedoStep());
  EXPECT_EQ(RegionsText(store), "next\r");
}

TEST(Regions, RandomEditsKeepDepthsInStepWithTheRegions) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TTextStore store;
    TTextDocument doc(store);
    const std::string original = "a {\rb: c;\rd: e;\r}\rf {\rg: h;\r}\r";
    doc.SetText(original);
    CollapseRegion(doc, 2, 17, 1);
    CollapseRegion(doc, 4, 10, 2);
    CollapseRegion(doc, 21, 27, 3);
    for (int step = 0; step < 40; ++step) {
      const int32_t pos = std::uniform_int_distribution<int32_t>(0, store.TextLength())(rng);
      doc.BeginUndoGroup(ugTyping, {pos, pos});
      if (rng() % 2)
        doc.Insert(pos, rng() % 3 ? "x" : "y\r");
      else
        doc.Delete(pos, std::uniform_int_distribution<int32_t>(1, 4)(rng));
      doc.EndUndoGroup(ugTyping, {pos, pos});
      ASSERT_EQ(Depths(store), DepthsFromRegions(store)) << step;
      int flagged = 0;
      for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) flagged += (n->Flags & lnfInRegion) ? 1 : 0;
      ASSERT_EQ(store.HiddenLines(), flagged) << step;
    }
    while (doc.UndoStep()) {
    }
    EXPECT_EQ(RegionsText(store), original);
    EXPECT_EQ(Depths(store), DepthsFromRegions(store));
  }
}

// The numbers of the serialised form, as the log writes them and the reader takes them back.
TEST(Regions, SerialisedNumbersAreEightHexDigitsAndASemicolon) {
  const struct {
    uint32_t value;
    const char* text;
  } cases[] = {{0, "00000000;"}, {5, "00000005;"}, {0x1a2b, "00001a2b;"}, {0xdeadbeef, "deadbeef;"}, {0xffffffff, "ffffffff;"}};
  for (const auto& c : cases) {
    std::string out = "x";
    AppendSerialNumber(out, c.value);
    EXPECT_EQ(out, std::string("x") + c.text);
  }
  EXPECT_EQ(SerialisePlainText("colour"), "00000006;colour00000000;");
  // Read back: the text comes in with no regions.
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab");
  EXPECT_EQ(InsertTextWithRegions(doc, 1, 1, SerialisePlainText("xyz")), 3);
  EXPECT_EQ(RegionsText(store), "axyzb");
}
