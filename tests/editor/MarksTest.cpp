#include <gtest/gtest.h>

#include "editor/Bookmarks.h"
#include "editor/RangeObjects.h"
#include "editor/TextDocument.h"

namespace {

struct Edit {
  bool insert;
  int32_t pos, count;
};

void Apply(TTextDocument& doc, const Edit& e) {
  if (e.insert)
    doc.Insert(e.pos, std::string(static_cast<size_t>(e.count), 'x'));
  else
    doc.Delete(e.pos, e.count);
}

// Counts what a range list tells.
struct RangeCounter final : TRangeObjectsClient {
  int deleted = 0, changed = 0;
  void RangeDeleted(TRangeObject*) override { ++deleted; }
  void RangeChanged(TRangeObject*) override { ++changed; }
};

// Records the names of the marks that a list removes.
struct MarkRecorder final : TMarksClient {
  explicit MarkRecorder(std::vector<std::string>& names) : names(names) {}
  void MarkDeleted(TCustomBookmarks&, const std::string& name) override { names.push_back(name); }
  std::vector<std::string>& names;
};

}  // namespace

TEST(Marks, NamedMarksMoveWithTheText) {
  // "0123456789" with a mark at 4: inserts and deletes before, at, inside and after it.
  struct Case {
    Edit edit;
    int expected;  // -1: the mark is gone
  } cases[] = {
      {{true, 0, 3}, 7},  {{true, 4, 3}, 7},  {{true, 5, 3}, 4},   // before, at, after
      {{false, 0, 2}, 2}, {{false, 4, 2}, 4}, {{false, 5, 2}, 4},  // before, from it, after it
      {{false, 2, 4}, -1}, {{false, 3, 1}, 3},                      // over it, just before it
  };
  for (const Case& c : cases) {
    std::vector<std::string> deleted;  // outlives the store, whose marks tell it at the end too
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("0123456789");
    MarkRecorder recorder(deleted);
    store.Marks()->AddClient(&recorder);
    store.Marks()->Add("Here", 4);
    store.Marks()->Add("end", 10);
    Apply(doc, c.edit);
    const TCustBookmark* m = store.Marks()->Find("HERE");
    if (c.expected < 0) {
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(deleted, std::vector<std::string>{"Here"});
      deleted.clear();
    } else {
      ASSERT_NE(m, nullptr) << c.edit.pos;
      EXPECT_EQ(m->Position, c.expected) << c.edit.insert << " " << c.edit.pos << " " << c.edit.count;
      EXPECT_TRUE(deleted.empty());
    }
    store.Marks()->RemoveClient(&recorder);
    // The list stays in ascending order.
    for (const TCustBookmark* a = store.Marks()->First(); a && a->Next; a = a->Next) EXPECT_LE(a->Position, a->Next->Position);
  }
}

TEST(Marks, BreakpointsFollowTheirLines) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcd\ref\r");
  TSM_Breakpoints& bp = *store.Breakpoints();
  bp.Add(3);  // line "cd"
  TLineInfo info;
  EXPECT_TRUE(bp.GetLineInfo(3, info));
  EXPECT_EQ(info.Glyph, 11);
  EXPECT_EQ(info.BackColor, 0xFF);
  bp.Find(3)->SetEnabled(false);
  EXPECT_TRUE(bp.GetLineInfo(3, info));
  EXPECT_EQ(info.Glyph, 12);
  EXPECT_EQ(info.BackColor, 0x8000);

  doc.Insert(0, "x");  // before: it moves
  EXPECT_NE(bp.Find(4), nullptr);
  doc.Delete(0, 1);
  doc.Delete(3, 2);  // the text of the line without its line end: it stays
  EXPECT_NE(bp.Find(3), nullptr);
  doc.Delete(3, 1);  // now the line end too: the line is gone with its breakpoint
  EXPECT_EQ(bp.Count(), 0u);

  // An insertion exactly at a breakpoint's line start moves it.
  bp.Add(3);
  doc.Insert(3, "yy");
  EXPECT_EQ(bp.Find(3), nullptr);
  EXPECT_NE(bp.Find(5), nullptr);

  // A search right after additions finds by position (the list is sorted first).
  bp.Add(0);
  bp.Add(9);
  EXPECT_NE(bp.Find(0), nullptr);
  EXPECT_NE(bp.Find(9), nullptr);
}

TEST(Marks, BreakpointListsTellTheirClients) {
  struct Log final : TBreakpointsClient {
    std::vector<std::string> lines;
    void BreakpointLineChanged(TSM_Breakpoints&, TSM_BreakpointData* b) override {
      lines.push_back("line " + std::to_string(b->Position));
    }
    void BreakpointEnabledChanged(TSM_BreakpointData& b) override {
      lines.push_back(std::string(b.Enabled() ? "on " : "off ") + std::to_string(b.Position));
    }
    void BreakpointFreed(TSM_BreakpointData& b) override { lines.push_back("freed " + std::to_string(b.Position)); }
  };
  Log log;
  {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("ab\rcd\ref\r");
    TSM_Breakpoints& bp = *store.Breakpoints();
    bp.AddClient(&log);
    bp.Add(3);
    bp.Find(3)->SetEnabled(false);
    bp.Find(3)->SetEnabled(false);  // no change: nothing told
    doc.Delete(3, 3);               // the line "cd" with its line end: it goes
    bp.Add(0);
  }  // the store frees the last one
  EXPECT_EQ(log.lines, (std::vector<std::string>{"line 3", "off 3", "freed 3", "freed 0"}));
}

TEST(Marks, TheCodeBreakMarkIsDisabledWhenItsLineGoes) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcd\ref\r");
  TSM_CodeBreak& cb = *store.CodeBreaks();
  cb.Mark().Position = 6;  // line "ef"
  cb.Mark().SetEnabled(true);
  TLineInfo info;
  EXPECT_TRUE(cb.GetLineInfo(6, info));
  EXPECT_EQ(info.BackColor, 0x800000);
  doc.Delete(3, 3);  // the line before it goes
  EXPECT_EQ(cb.Mark().Position, 3);
  doc.Delete(3, 3);  // its own line goes: disabled, not freed
  EXPECT_FALSE(cb.Mark().Enabled());
  EXPECT_FALSE(cb.GetLineInfo(3, info));
}

TEST(Ranges, RangesFollowInsertsAndDeletes) {
  // A range [4, 8) of "0123456789abcdef", after one edit.
  struct Case {
    Edit edit;
    int start, end;  // -1: deleted
  } cases[] = {
      {{true, 2, 3}, 7, 11},  {{true, 4, 3}, 7, 11},  // before; at the start: the whole range moves
      {{true, 6, 3}, 4, 11},  {{true, 8, 3}, 4, 11},  // inside; at the end: it grows
      {{true, 9, 3}, 4, 8},                            // after
      {{false, 0, 2}, 2, 6},  {{false, 2, 4}, 2, 4},  // before; over its start
      {{false, 5, 2}, 4, 6},  {{false, 7, 4}, 4, 7},  // inside; over its end
      {{false, 4, 4}, -1, -1}, {{false, 2, 8}, -1, -1},  // exactly it; around it
      {{false, 8, 2}, 4, 8},                             // right after it
  };
  for (const Case& c : cases) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("0123456789abcdef");
    store.SetRangeObjects(std::make_unique<TRangeObjectList>());
    TRangeObjectList& list = *store.RangeObjects();
    RangeCounter counter;
    list.AddClient(&counter);
    int& deleted = counter.deleted;
    int& changed = counter.changed;
    TRangeObject* r = list.Add(8, 4, 0, 77);  // given backwards: ordered
    Apply(doc, c.edit);
    if (c.start < 0) {
      EXPECT_EQ(list.Head(), nullptr);
      EXPECT_EQ(deleted, 1);
    } else {
      ASSERT_EQ(list.Head(), r);
      EXPECT_EQ(r->Start, c.start) << c.edit.insert << " " << c.edit.pos << " " << c.edit.count;
      EXPECT_EQ(r->End, c.end) << c.edit.insert << " " << c.edit.pos << " " << c.edit.count;
      EXPECT_EQ(r->Data, 77);
      EXPECT_EQ(changed, c.start != 4 || c.end != 8 ? 1 : 0);
    }
  }
}

TEST(Ranges, EmptyRangesAndOrder) {
  TRangeObjectList list;
  RangeCounter counter;
  list.AddClient(&counter);
  int& deleted = counter.deleted;
  TRangeObject* atStart = list.Add(2, 2, 0, 1);
  TRangeObject* atEnd = list.Add(5, 5, 0, 2);
  list.AdjustForDelete(2, 5);  // an empty range at the start goes, one at the end stays
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(list.Head(), atEnd);
  EXPECT_EQ(atEnd->Start, 2);
  (void)atStart;

  // Added in any order, the list is in ascending order of start, also after a move.
  TRangeObjectList order;
  for (int s : {30, 10, 20, 10, 0, 25}) order.Add(s, s + 3, 0, s);
  order.Move(order.Head(), 27, 28);
  int previous = -1;
  size_t count = 0;
  for (TRangeObject* r = order.Head(); r; r = r->Next, ++count) {
    EXPECT_GE(r->Start, previous);
    previous = r->Start;
    if (r->Next) {
      EXPECT_EQ(r->Next->Prev, r);
    }
  }
  EXPECT_EQ(count, 6u);
  EXPECT_EQ(order.FindOverlapping(11, 12), order.Head());  // [10, 13) holds 11
  EXPECT_EQ(order.FindOverlapping(11, 12, order.Head()), order.Head()->Next);
  EXPECT_EQ(order.FindOverlapping(40, 50), nullptr);
}
