#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <tuple>

#include "classlib/Streams.h"
#include "editor/FindReplace.h"
#include "editor/Regions.h"
#include "editor/TextDocument.h"

namespace {

std::string Text(const TTextStore& store) {
  std::string s;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) s += n->View();
  return s;
}

std::string RandomText(std::mt19937& rng) {
  static const char alphabet[] = "ab {};\r\r";
  std::string s;
  for (int i = std::uniform_int_distribution<int>(1, 5)(rng); i > 0; --i)
    s.push_back(alphabet[std::uniform_int_distribution<int>(0, sizeof alphabet - 2)(rng)]);
  return s;
}

// One user action of one to three edits (inserts, deletes, replaces), as a group.
void RandomAction(std::mt19937& rng, TTextDocument& doc) {
  const TTextStore& store = doc.Store();
  const int32_t ids[] = {ugTyping, ugDeleteChar, ugPaste, ugReplace};
  const int32_t id = ids[rng() % 4];
  const int32_t at = std::uniform_int_distribution<int32_t>(0, store.TextLength())(rng);
  doc.BeginUndoGroup(id, {at, at});
  for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; --i) {
    const int32_t pos = std::uniform_int_distribution<int32_t>(0, store.TextLength())(rng);
    const int32_t count = std::uniform_int_distribution<int32_t>(1, 6)(rng);
    switch (rng() % 3) {
      case 0: doc.Insert(pos, RandomText(rng)); break;
      case 1: doc.Delete(pos, count); break;
      default: doc.Replace(pos, count, RandomText(rng)); break;
    }
  }
  doc.EndUndoGroup(id, {at, at + 1});
}

}  // namespace

TEST(Undo, UndoAllAndRedoAllAcrossLimits) {
  // Limits: none, generous, a few groups, smaller than any single group.
  for (int64_t limit : {int64_t{-1}, int64_t{1} << 20, int64_t{600}, int64_t{40}}) {
    for (unsigned seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE("limit " + std::to_string(limit) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      TTextStore store;
      TTextDocument doc(store);
      doc.SetText("p {\r\n  color: red;\r\n}\r\n");
      doc.UndoLog().Limit = limit;
      // The text after each action: undoing all reaches one of them (the original without a limit).
      std::vector<std::string> states{Text(store)};
      for (int action = 0; action < 30; ++action) {
        RandomAction(rng, doc);
        states.push_back(Text(store));
      }
      const std::string final = Text(store);
      // Trimmed to the log's room, or to the newest group alone when that is larger.
      const bool overRoom = doc.UndoLog().Bytes() > doc.UndoLog().Room();
      int undone = 0;
      while (doc.UndoStep()) {
        ++undone;
        // Every step lands exactly on the text before some action: groups are undone whole.
        ASSERT_EQ(Text(store), states[states.size() - 1 - static_cast<size_t>(undone)]) << undone;
      }
      if (limit < 0) {
        EXPECT_EQ(Text(store), states.front());
      }
      if (limit >= 0 && overRoom) {
        EXPECT_EQ(undone, 1);  // no group fits: only the newest is kept, however large
      }
      EXPECT_FALSE(doc.UndoStep());
      int redone = 0;
      while (doc.RedoStep()) ++redone;
      EXPECT_EQ(redone, undone);
      EXPECT_EQ(Text(store), final);
      EXPECT_FALSE(doc.UndoLog().Undoing);
      EXPECT_TRUE(doc.UndoLog().Logging);
    }
  }
}

TEST(Undo, ANewEditAfterUndoDiscardsTheFuture) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abc");
  doc.BeginUndoGroup(ugTyping, {3, 3});
  doc.Insert(3, "d");
  doc.EndUndoGroup(ugTyping, {4, 4});
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), "abc");
  doc.BeginUndoGroup(ugPaste, {0, 0});
  doc.Insert(0, "x");
  doc.EndUndoGroup(ugPaste, {1, 1});
  EXPECT_EQ(doc.UndoLog().Count(), doc.UndoLog().Cells());  // only the new records
  EXPECT_FALSE(doc.RedoStep());
  EXPECT_EQ(doc.UndoLog().Count(), 12);  // group begin 3, one transaction 6, group end 3
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), "abc");
  EXPECT_FALSE(doc.UndoStep());
}

TEST(Undo, ModifiedFollowsTheSavePoint) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abc");
  auto edit = [&](const char* s) {
    doc.BeginUndoGroup(ugPaste, {0, 0});
    doc.Insert(0, s);
    doc.EndUndoGroup(ugPaste, {0, 0});
  };
  EXPECT_FALSE(doc.Modified());
  edit("1");
  EXPECT_TRUE(doc.Modified());
  doc.UndoStep();
  EXPECT_FALSE(doc.Modified());  // back at the loaded text
  doc.RedoStep();
  doc.UndoLog().MarkSaved();
  EXPECT_FALSE(doc.Modified());
  doc.UndoStep();
  EXPECT_TRUE(doc.Modified());  // below the save point
  doc.RedoStep();
  EXPECT_FALSE(doc.Modified());
  // Undo below the save point and a new edit: modified even at the same count.
  doc.UndoStep();
  edit("2");
  EXPECT_TRUE(doc.Modified());

  // A trimmed log keeps the save point: the saved text is still recognised after the trim, and
  // undoing past the trim reads as modified.
  TTextStore other;
  TTextDocument d2(other);
  d2.SetText("x");
  d2.UndoLog().Limit = 400;
  auto edit2 = [&](const char* s) {
    d2.BeginUndoGroup(ugPaste, {0, 0});
    d2.Insert(0, s);
    d2.EndUndoGroup(ugPaste, {0, 0});
  };
  edit2("a");
  d2.UndoLog().MarkSaved();
  for (int i = 0; i < 10; ++i) edit2("b");  // the saved group is trimmed away meanwhile
  EXPECT_TRUE(d2.Modified());
  while (d2.UndoStep()) {
  }
  EXPECT_NE(Text(other), "ax");
  EXPECT_TRUE(d2.Modified());
  while (d2.RedoStep()) {
  }
  EXPECT_TRUE(d2.Modified());
}

TEST(Undo, FlagsComeBackWhenAStepFails) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abc");
  TUndoStack& log = doc.UndoLog();
  // A log whose top is not a marker: the step fails, the flags come back.
  auto record = std::make_unique<TUndoRecord>();
  record->Kind = ukSelection;
  log.Push(std::move(record), 0);
  EXPECT_THROW(doc.UndoStep(), ESourceMemo);
  EXPECT_FALSE(log.Undoing);
  EXPECT_TRUE(log.Logging);
}

// An edit logged with its text handed over writes the records LogTransaction writes for it.
TEST(Undo, AnEditLoggedWithItsTextWritesTheSameRecords) {
  const struct {
    int32_t op, position, count;
    const char* text;
  } cases[] = {
      {uoDeleted, 3, 5, "00000005;color00000000;"},
      {uoInserted, 0, 6, "00000006;colour00000000;"},
      {uoInserted, 7, 0, ""},
  };
  for (const auto& c : cases) {
    TUndoStack copied, handed;
    copied.LogTransaction(c.op, c.position, c.count, {}, c.text);
    handed.LogEdit(c.op, c.position, c.count, c.text);
    ASSERT_EQ(handed.Cells(), copied.Cells()) << c.op;
    EXPECT_EQ(handed.Bytes(), copied.Bytes()) << c.op;
    for (int32_t i = 0; i < copied.Cells(); ++i) {
      const TUndoRecord* a = copied.Item(i);
      const TUndoRecord* b = handed.Item(i);
      ASSERT_TRUE(a && b) << c.op << " " << i;
      EXPECT_EQ(std::tie(a->Kind, a->Data, a->Extra, a->Value), std::tie(b->Kind, b->Data, b->Extra, b->Value)) << i;
      ASSERT_EQ(a->Text != nullptr, b->Text != nullptr) << c.op << " " << i;
      if (a->Text) {
        EXPECT_EQ(*a->Text, *b->Text) << i;
      }
    }
  }
  // With logging off, neither writes anything.
  TUndoStack off;
  off.Logging = false;
  off.LogEdit(uoDeleted, 0, 1, "x");
  EXPECT_EQ(off.Cells(), 0);
}

// A replacement is one change in the log (six records, not a deletion's and an insertion's twelve);
// undo and redo give each text back, whatever the replacement holds, and one that only deletes or
// only inserts is logged as such.
TEST(Undo, AReplacementIsOneChangeInTheLog) {
  const struct {
    int32_t position, count;
    const char* text;
    const char* replaced;
    int32_t cells;
  } cases[] = {
      {2, 3, "XY", "abXYfgh\rij", 6},
      {1, 1, "1\r\n2", "a1\r2cdefgh\rij", 6},
      {6, 10, "Z", "abcdefZ", 6},      // the count runs past the end: clamped
      {3, 2, "", "abcfgh\rij", 6},      // only deletes
      {3, 0, "Q", "abcQdefgh\rij", 6},  // only inserts
  };
  for (const auto& c : cases) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("abcdefgh\r\nij");
    const std::string before = Text(store);
    doc.Replace(c.position, c.count, c.text);
    EXPECT_EQ(Text(store), c.replaced) << c.text;
    EXPECT_EQ(doc.UndoLog().Cells(), c.cells) << c.text;
    ASSERT_TRUE(doc.UndoStep()) << c.text;
    EXPECT_EQ(Text(store), before) << c.text;
    EXPECT_FALSE(doc.Modified()) << c.text;
    ASSERT_TRUE(doc.RedoStep()) << c.text;
    EXPECT_EQ(Text(store), c.replaced) << c.text;
  }
}

// A record pushed from outside is kept as given, and comes back off the top the same; a cell pushed
// without one has none.
TEST(Undo, PushedRecordsComeBackAsGiven) {
  TUndoStack log;
  auto record = std::make_unique<TUndoRecord>();
  record->Kind = ukText;
  record->Data = 7;
  record->Text = std::make_unique<std::string>("abc");
  log.Push(std::move(record), 3);
  const int64_t one = log.Bytes();
  log.Push(nullptr, 0);
  EXPECT_EQ(log.Bytes() - one, one - 3) << "a cell counts the same with or without a record";
  EXPECT_EQ(log.Item(1), nullptr);
  EXPECT_EQ(log.Pop(), nullptr);
  const std::unique_ptr<TUndoRecord> back = log.Pop();
  ASSERT_TRUE(back && back->Text);
  EXPECT_EQ(back->Data, 7);
  EXPECT_EQ(*back->Text, "abc");
  EXPECT_EQ(log.Bytes(), 0);
}

// The cells lie in segments that a stack gives up when it no longer needs them and another takes
// up again: across the segments' edges, a log taken from at the top (a future discarded) and at the
// bottom (a limit), grown again, and a log made after another was freed read back every record as
// it was pushed, with nothing left over from the cells' earlier use.
TEST(Undo, RecordsReadBackAcrossTheLogsSegmentsAndTheirReuse) {
  const int32_t segment = 1024;  // cells a segment holds (more or fewer only moves the edges)
  // Every fifth cell without a record.
  auto push = [](TUndoStack& log, int32_t n) {
    if (n % 5 == 4) {
      log.Push(nullptr, 0);
      return;
    }
    auto record = std::make_unique<TUndoRecord>();
    record->Kind = ukText;
    record->Data = n;
    if (n % 3 == 0) record->Text = std::make_unique<std::string>("text " + std::to_string(n));
    log.Push(std::move(record), 0);
  };
  // The records of the cells from cell `from` on, which hold n from `first` on.
  auto check = [](const TUndoStack& log, int32_t from, int32_t first, int32_t count) {
    ASSERT_GE(log.Cells(), from + count);
    for (int32_t i = 0; i < count; ++i) {
      const TUndoRecord* r = log.Item(from + i);
      const int32_t n = first + i;
      ASSERT_EQ(r == nullptr, n % 5 == 4) << i;
      if (!r) continue;
      ASSERT_EQ(r->Data, n) << i;
      ASSERT_EQ(r->Text != nullptr, n % 3 == 0) << i;
      if (r->Text) {
        ASSERT_EQ(*r->Text, "text " + std::to_string(n)) << i;
      }
    }
  };
  struct TCase {
    const char* what;
    int32_t pushed, poppedTop, removedBottom, pushedAgain;
  } cases[] = {
      {"within a segment", 100, 10, 10, 5},
      {"up to a segment's edge exactly", segment, 0, 0, 0},
      {"over an edge, then back to it from the top", segment + 1, 1, 0, 1},
      {"taken back over an edge from the top and grown again", 3 * segment + 7, segment + 20, 0, segment + 40},
      {"taken from the bottom over two edges", 3 * segment + 7, 0, 2 * segment + 3, 10},
      {"emptied from the bottom, grown again", 2 * segment, 0, 2 * segment, segment + 1},
      {"emptied from the top, grown again", 2 * segment + 5, 2 * segment + 5, 0, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) {  // the second takes the segments the first gave up
      TUndoStack log;
      for (int32_t n = 0; n < c.pushed; ++n) push(log, n);
      for (int32_t i = 0; i < c.poppedTop; ++i) {
        const std::unique_ptr<TUndoRecord> r = log.Pop();
        const int32_t n = c.pushed - 1 - i;
        ASSERT_EQ(r == nullptr, n % 5 == 4);
        if (r) {
          ASSERT_EQ(r->Data, n);
        }
      }
      for (int32_t i = 0; i < c.removedBottom; ++i) ASSERT_EQ(log.RemoveOldest(), i % 5 == 4 ? -1 : ukText);
      const int32_t left = c.pushed - c.poppedTop - c.removedBottom;
      ASSERT_EQ(log.Cells(), left);
      check(log, 0, c.removedBottom, left);
      for (int32_t n = 0; n < c.pushedAgain; ++n) push(log, 100000 + n);
      ASSERT_EQ(log.Cells(), left + c.pushedAgain);
      check(log, 0, c.removedBottom, left);
      check(log, left, 100000, c.pushedAgain);
      EXPECT_EQ(log.Bytes(), 16 * static_cast<int64_t>(left + c.pushedAgain));
      EXPECT_EQ(log.CurrentCell(), left + c.pushedAgain - 1);
    }
  }
}

TEST(Undo, BadTransactionFramesClearTheLog) {
  TUndoStack log;
  log.LogTransaction(uoReplace, 1, 0, {0, 1});
  EXPECT_THROW(log.LogTransaction(uoReplace, 1, 0, {0, 1}), ESourceMemo);
  EXPECT_EQ(log.Cells(), 0);
  EXPECT_THROW(log.LogTransaction(uoReplace, 2, 0, {0, 1}), ESourceMemo);
  // Groups: another id than the open one does not end it; no group opens while one is open.
  log.BeginUndoGroup(ugPaste, {0, 0});
  log.BeginUndoGroup(ugCut, {0, 0});
  EXPECT_EQ(log.GroupId, ugPaste);
  log.EndUndoGroup(ugCut, {0, 0});
  EXPECT_TRUE(log.GroupOpen);
  log.EndUndoGroup(ugPaste, {0, 0});
  EXPECT_FALSE(log.GroupOpen);
  EXPECT_EQ(log.Cells(), 6);
  TUndoStack empty;
  EXPECT_THROW(empty.Back(), Exception);  // "Stack underflow"
  EXPECT_THROW(empty.Forward(), Exception);
  EXPECT_THROW(empty.Pop(), Exception);
}

namespace {

// A user at a caret: each action is one undo group whose begin and end selections are the caret
// before and after it, as the editor writes them.
struct TUser {
  TTextDocument& Doc;
  int32_t Caret = 0;
  void Act(int32_t id, const std::string& typed, int32_t deleteBefore = 0) {
    Doc.BeginUndoGroup(id, {Caret, Caret});
    if (deleteBefore > 0) {
      Caret -= Doc.Delete(Caret - deleteBefore, deleteBefore);
    }
    Caret += Doc.Insert(Caret, typed);
    Doc.EndUndoGroup(id, {Caret, Caret});
  }
};

}  // namespace

TEST(Undo, TypingGroupsThatContinueEachOtherUndoAndRedoAsOneStep) {
  struct TAction {
    int32_t Id;
    const char* Typed;
    int32_t DeleteBefore;
    int32_t MoveTo;  // caret moved here before the action; -1: stays
  };
  struct TCase {
    const char* Name;
    std::vector<TAction> Actions;
    std::vector<std::string> AfterEachUndo;  // the text after each Undo, down to the start
  };
  const TCase cases[] = {
      {"typing joins", {{ugTyping, "a", 0, -1}, {ugTyping, "b", 0, -1}, {ugTyping, "c", 0, -1}}, {"x"}},
      {"a paste between stops the join",
       {{ugTyping, "a", 0, -1}, {ugPaste, "P", 0, -1}, {ugTyping, "b", 0, -1}, {ugTyping, "c", 0, -1}},
       {"xaP", "xa", "x"}},
      {"a caret move stops the join", {{ugTyping, "a", 0, -1}, {ugTyping, "b", 0, 0}}, {"xa", "x"}},
      {"deletions join", {{ugTyping, "abc", 0, -1}, {ugDeleteChar, "", 1, -1}, {ugDeleteChar, "", 1, -1}},
       {"xabc", "x"}},
      {"typing and deleting do not join each other", {{ugTyping, "ab", 0, -1}, {ugDeleteChar, "", 1, -1}},
       {"xab", "x"}},
      {"pastes never join", {{ugPaste, "a", 0, -1}, {ugPaste, "b", 0, -1}}, {"xa", "x"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("x");
    TUser user{doc, 1};
    for (const TAction& a : c.Actions) {
      if (a.MoveTo >= 0) user.Caret = a.MoveTo;
      user.Act(a.Id, a.Typed, a.DeleteBefore);
    }
    const std::string final = Text(store);
    std::vector<std::string> seen;
    while (doc.Undo()) seen.push_back(Text(store));
    EXPECT_EQ(seen, c.AfterEachUndo);
    EXPECT_FALSE(doc.Modified());
    // Redo takes the same steps back up.
    std::vector<std::string> redone;
    while (doc.Redo()) redone.push_back(Text(store));
    std::vector<std::string> expected(c.AfterEachUndo.rbegin() + 1, c.AfterEachUndo.rend());
    expected.push_back(final);
    EXPECT_EQ(redone, expected);
  }
}

TEST(Undo, UndoAndRedoInTurnWalkTheStatesOfTheText) {
  // Random actions, then a random walk of Undo and Redo: every step lands on the text some action
  // left (joined typing skips some), moving down on Undo and up on Redo; the ends are the loaded
  // and the final text.
  for (int64_t limit : {int64_t{-1}, int64_t{700}}) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      SCOPED_TRACE("limit " + std::to_string(limit) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      TTextStore store;
      TTextDocument doc(store);
      doc.SetText("a {}\r\n");
      doc.UndoLog().Limit = limit;
      TUser user{doc, 0};
      // The log's state after each action (stable across trims), with the text it stands for.
      std::vector<std::pair<uint64_t, std::string>> states{{doc.UndoLog().StateId(), Text(store)}};
      for (int i = 0; i < 40; ++i) {
        if (rng() % 4 == 0) user.Caret = std::uniform_int_distribution<int32_t>(0, store.TextLength())(rng);
        const int32_t ids[] = {ugTyping, ugTyping, ugDeleteChar, ugPaste};
        const int32_t id = ids[rng() % 4];
        user.Act(id, id == ugDeleteChar ? "" : RandomText(rng), id == ugDeleteChar ? std::min<int32_t>(1, user.Caret) : 0);
        states.push_back({doc.UndoLog().StateId(), Text(store)});
      }
      auto where = [&] {
        for (size_t i = 0; i < states.size(); ++i)
          if (states[i].first == doc.UndoLog().StateId()) return static_cast<int>(i);
        return -1;
      };
      int at = static_cast<int>(states.size()) - 1;
      for (int step = 0; step < 120; ++step) {
        const bool undo = rng() % 3 != 0;
        if (!(undo ? doc.Undo() : doc.Redo())) continue;
        const int now = where();
        ASSERT_GE(now, 0) << "step " << step;
        ASSERT_EQ(Text(store), states[static_cast<size_t>(now)].second) << "step " << step;
        if (undo) {
          ASSERT_LT(now, at) << "step " << step;
        } else {
          ASSERT_GT(now, at) << "step " << step;
        }
        at = now;
      }
      while (doc.Redo()) {
      }
      EXPECT_EQ(Text(store), states.back().second);
      while (doc.Undo()) {
      }
      if (limit < 0) {
        EXPECT_EQ(Text(store), states.front().second);
      }
      EXPECT_TRUE(doc.UndoLog().Logging);
      EXPECT_FALSE(doc.UndoLog().Undoing);
    }
  }
}

TEST(Undo, NavigateAnswersAtTheEdgesOfTheLog) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("x");
  TUndoStack& log = doc.UndoLog();
  int64_t value = -5;
  EXPECT_EQ(log.Navigate(unStart, value), unrStarted);
  EXPECT_TRUE(log.AtEnd);  // nothing logged
  EXPECT_EQ(log.Navigate(unStepDown, value), unrNoGroup);
  EXPECT_EQ(log.Navigate(unStepUp, value), unrNoGroup);
  EXPECT_EQ(log.Navigate(unPeekDown, value), 0);
  EXPECT_EQ(log.Navigate(64, value), unrUnknown);
  EXPECT_EQ(log.Navigate(0, value), unrUnknown);
  EXPECT_EQ(value, -5);

  TUser user{doc, 1};
  user.Act(ugPaste, "a");
  user.Act(ugTyping, "b");
  log.Navigate(unStart, value);
  EXPECT_FALSE(log.AtEnd);
  EXPECT_EQ(log.Navigate(unPeekDown, value), 1);
  EXPECT_EQ(value, ugTyping);
  EXPECT_EQ(log.Navigate(unPeekUp, value), 0);  // at the top
  EXPECT_EQ(log.Navigate(unStepDown | unJoin, value), ugTyping);
  EXPECT_EQ(value, log.Cells() - 1);  // the cell of the group's end
  EXPECT_EQ(log.Navigate(unStepDown, value), ugPaste);
  EXPECT_EQ(value, 11);  // paste: begin 3, one insert 6, end 3
  EXPECT_EQ(log.Cursor, -1);
  EXPECT_EQ(log.Navigate(unStepDown, value), unrNoGroup);
  EXPECT_EQ(log.Navigate(unPeekUp, value), 1);
  EXPECT_EQ(value, ugPaste);
  EXPECT_EQ(log.Navigate(unStepUp, value), ugPaste);
  EXPECT_EQ(value, 11);
  EXPECT_EQ(log.Navigate(unStepUp, value), ugTyping);
  EXPECT_EQ(log.Navigate(unStepUp, value), unrNoGroup);

  // A region record whose data value is 3 is not the end of a group.
  log.LogTransaction(uoCollapse, 1, 2, {umGroupEnd, 0});
  log.Navigate(unStart, value);
  EXPECT_EQ(log.Navigate(unPeekDown, value), 1);
  EXPECT_EQ(value, ugTyping);
}

TEST(Undo, UndoRedoToStopsAtGroupEdges) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("x");
  TUser user{doc, 1};
  user.Act(ugPaste, "a");
  user.Act(ugPaste, "b");
  user.Act(ugPaste, "c");
  // Cells 0-11 are the first group, 12-23 the second, 24-35 the third.
  doc.UndoRedoTo(11);  // down to the first group's end, and that group too
  EXPECT_EQ(Text(store), "x");
  doc.UndoRedoTo(23);  // up to the second group's end
  EXPECT_EQ(Text(store), "xab");
  // A cell inside a group: whole groups are undone until the position is below it.
  doc.UndoRedoTo(16);
  EXPECT_EQ(Text(store), "xa");
  doc.UndoRedoTo(23);
  EXPECT_EQ(Text(store), "xab");
  doc.UndoRedoTo(1000);  // not in the log
  doc.UndoRedoTo(-1);
  EXPECT_EQ(Text(store), "xab");
  doc.UndoRedoTo(doc.UndoLog().Cells() - 1);
  EXPECT_EQ(Text(store), "xabc");
}

TEST(Undo, StreamReplacementUndoesToThePlainOldText) {
  struct TCase {
    const char* Name;
    int32_t Position, Count;
    const char* Incoming;
    const char* After;
  };
  const TCase cases[] = {
      {"replace a word", 4, 3, "blue", "p { blue; }"},
      {"insert at an empty selection", 4, 0, "x\r\ny", "p { x\ryred; }"},
      {"delete by an empty stream", 4, 4, "", "p {  }"},
      {"over a line end", 2, 7, "\n", "p \r}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("p { red; }");
    const std::string before = Text(store);
    TMemoryStream stream;
    stream.WriteBuffer("skip", 4);
    stream.WriteBuffer(c.Incoming, static_cast<long long>(std::strlen(c.Incoming)));
    stream.SetPosition(4);  // only the rest of the stream counts
    doc.BeginUndoGroup(ugPaste, {c.Position, c.Position + c.Count});
    doc.ReplaceFromStream(c.Position, c.Count, stream);
    doc.EndUndoGroup(ugPaste, {c.Position, c.Position});
    EXPECT_EQ(Text(store), c.After);
    // One transaction: group begin 3, the stream replacement 6, group end 3.
    EXPECT_EQ(doc.UndoLog().Cells(), 12);
    EXPECT_EQ(doc.UndoLog().Item(5)->Text != nullptr, c.Count > 0);  // no old text for an empty selection
    EXPECT_EQ(doc.UndoLog().Item(6)->Kind, ukStream);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Text(store), before);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(Text(store), c.After);
    EXPECT_TRUE(doc.UndoLog().Logging);
  }
  // Frames of the two replacement kinds do not close each other.
  TUndoStack log;
  log.LogTransaction(uoReplaceStream, 1, 0, {0, 0}, "", "abc");
  EXPECT_THROW(log.LogTransaction(uoReplace, 2, 0, {0, 3}), ESourceMemo);
  EXPECT_EQ(log.Cells(), 0);
  EXPECT_THROW(log.LogTransaction(uoReplaceStream, 2, 0, {0, 3}), ESourceMemo);
}

// A group of many changes is undone and redone whole, walked from either end. One whose upper part
// a new edit replaced (the position was left inside it) is walked up from as before: to the first
// group end above it, not to where its own end was.
TEST(Undo, AGroupOfManyChangesIsWalkedWholeAndACutOneAsBefore) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abcdefgh");
  TUndoStack& log = doc.UndoLog();
  doc.BeginUndoGroup(ugPaste, {0, 0});
  for (int32_t at : {1, 3, 5, 7}) doc.Insert(at, "x");
  doc.EndUndoGroup(ugPaste, {0, 0});
  ASSERT_EQ(log.Cells(), 30);  // begin 3, four inserts 24, end 3
  ASSERT_TRUE(doc.Undo());
  EXPECT_EQ(Text(store), "abcdefgh");
  ASSERT_TRUE(doc.Redo());
  EXPECT_EQ(Text(store), "axbxcxdxefgh");
  int64_t value = 0;
  log.Navigate(unStart, value);
  EXPECT_EQ(log.Navigate(unStepDown, value), ugPaste);
  EXPECT_EQ(value, 29);
  EXPECT_EQ(log.Cursor, -1);
  EXPECT_EQ(log.Navigate(unStepUp, value), ugPaste);
  EXPECT_EQ(value, 29);

  // Back inside the group's first insert, then two pastes of one insert each: they take cells 6-17
  // and 18-29, the second ending where the group's own end was.
  for (int i = 0; i < 24; ++i) log.Back();
  for (int32_t at : {0, 1}) {
    doc.BeginUndoGroup(ugPaste, {at, at});
    doc.Insert(at, "y");
    doc.EndUndoGroup(ugPaste, {at, at + 1});
  }
  ASSERT_EQ(log.Cells(), 30);
  log.Navigate(unStart, value);
  log.Cursor = -1;
  log.AtEnd = false;
  EXPECT_EQ(log.Navigate(unStepUp, value), ugPaste);
  EXPECT_EQ(value, 17);  // the first paste's end
  EXPECT_EQ(log.Navigate(unStepUp, value), ugPaste);
  EXPECT_EQ(value, 29);
}

namespace {

// A style sheet of about the given size, of rules on lines of their own.
std::string LargeSheet(size_t size) {
  static const char rule[] = "div.item > p a:hover {\r\n  color: #336699;\r\n  margin: 0 4px;\r\n}\r\n";
  std::string s;
  s.reserve(size + sizeof rule);
  while (s.size() < size) s += rule;
  return s;
}

}  // namespace

// A byte limit of 262,144 (the main window's before it kept every step), and sheets below, around
// and far above it (bootstrap.css is 280 KB).
TEST(Undo, ADeletionOfTheWholeSheetIsUndoneAfterTheStepsThatFollowIt) {
  constexpr int64_t kLimit = 262144;
  struct TAfter {
    const char* Name;
    int32_t Id;
    int Undos;  // the steps the hundred keys take to undo
  };
  // A hundred keys typed one after the other join into one step; a hundred pastes are a hundred
  // (not with the largest sheet, which costs its time in the deletion and its undo).
  const TAfter afters[] = {{"typed keys", ugTyping, 1}, {"pastes", ugPaste, 100}};
  for (size_t size : {size_t{100} << 10, size_t{250} << 10, size_t{270} << 10, size_t{1} << 20, size_t{50} << 20}) {
    for (const TAfter& after : afters) {
      if (size > (size_t{1} << 20) && after.Id != ugTyping) continue;
      SCOPED_TRACE("size " + std::to_string(size) + ", " + after.Name);
      TTextStore store;
      TTextDocument doc(store);
      doc.UndoLog().Limit = kLimit;
      doc.SetText(LargeSheet(size));
      const std::string loaded = Text(store);
      // An older step, the deletion of everything, then a hundred steps.
      TUser user{doc, 0};
      user.Act(ugTyping, "/* x */");
      user.Caret = 0;
      const std::string typed = Text(store);
      doc.BeginUndoGroup(ugDeleteChar, {0, store.TextLength()});
      doc.Delete(0, store.TextLength());
      doc.EndUndoGroup(ugDeleteChar, {0, 0});
      ASSERT_EQ(Text(store), "");
      for (int i = 0; i < 100; ++i) user.Act(after.Id, "k");
      const std::string last = Text(store);
      ASSERT_EQ(last, std::string(100, 'k'));
      for (int i = 0; i < after.Undos; ++i) ASSERT_TRUE(doc.Undo()) << i;
      EXPECT_EQ(Text(store), "");
      ASSERT_TRUE(doc.Undo());
      EXPECT_TRUE(Text(store) == typed) << "the deleted text comes back byte for byte";
      ASSERT_TRUE(doc.Undo());
      EXPECT_TRUE(Text(store) == loaded);
      EXPECT_FALSE(doc.Undo());
      EXPECT_FALSE(doc.Modified());
      // And all of it again.
      while (doc.Redo()) {
      }
      EXPECT_EQ(Text(store), last);
    }
  }
}

// The room of the log follows the text: a sheet's deletion stays while the steps after it hold less
// than the limit and twice the sheet, then goes as an older step; the log never holds more than its
// room besides the newest step, and an emptied log's room is that of the text it starts from.
TEST(Undo, TheLogsRoomIsTheLimitAndTwiceTheLargestText) {
  constexpr int64_t kLimit = 262144;
  const size_t size = size_t{300} << 10;
  TTextStore store;
  TTextDocument doc(store);
  TUndoStack& log = doc.UndoLog();
  log.Limit = kLimit;
  doc.SetText(LargeSheet(size));
  const int64_t length = store.TextLength();
  EXPECT_EQ(log.Room(), kLimit + 2 * length);
  doc.BeginUndoGroup(ugDeleteChar, {0, store.TextLength()});
  doc.Delete(0, store.TextLength());
  doc.EndUndoGroup(ugDeleteChar, {0, 0});
  EXPECT_EQ(log.Room(), kLimit + 2 * length) << "the largest text, not the text now";
  // Pastes of 4 KB, each over the one before it: the text stays small, the log grows past its room.
  TUser user{doc, 0};
  const std::string piece(4096, 'p');
  int pastes = 0;
  bool deletionKept = true;
  while (deletionKept && pastes < 1000) {
    user.Act(ugPaste, piece, pastes == 0 ? 0 : static_cast<int32_t>(piece.size()));
    ++pastes;
    ASSERT_LE(log.Bytes(), log.Room()) << pastes;
    // The deletion is the bottom group while it is there.
    const TUndoRecord* bottom = log.Item(0);
    deletionKept = bottom && bottom->Kind == ukMarker && bottom->Data == ugDeleteChar;
  }
  EXPECT_FALSE(deletionKept);
  EXPECT_EQ(log.Room(), kLimit + 2 * length);
  // It went only once the steps after it outgrew the limit and the sheet (a paste here holds twice
  // the piece and some records).
  EXPECT_GT(static_cast<int64_t>(pastes) * static_cast<int64_t>(2 * piece.size() + 400), kLimit + length);
  // Undone as far as the log reaches: to the empty text the deletion left (the first paste is the
  // oldest step kept), never to the sheet.
  while (doc.Undo()) {
  }
  EXPECT_EQ(Text(store), "");
  // A new text empties the log: its room is that of the new text.
  doc.SetText("p { color: red }");
  EXPECT_EQ(log.Room(), kLimit + 2 * 16);
  log.Limit = -1;
  EXPECT_EQ(log.Room(), -1);
}

TEST(Undo, ALimitKeepsTheNewestGroupOrTransactionWhole) {
  struct Case {
    const char* name;
    int64_t limit;
    int groups;      // paste groups of one insertion each
    int expectedUndos;
  };
  // A paste group of one character takes 12 records: 192 bytes and its text.
  const Case cases[] = {
      {"limit 0", 0, 3, 1},
      {"smaller than one group", 100, 3, 1},
      {"room for two groups", 450, 5, 2},
      {"no limit", -1, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText("x");
    doc.UndoLog().Limit = c.limit;
    for (int i = 0; i < c.groups; ++i) {
      doc.BeginUndoGroup(ugPaste, {0, 0});
      doc.Insert(0, "y");
      doc.EndUndoGroup(ugPaste, {0, 1});
    }
    int undos = 0;
    while (doc.Undo()) ++undos;
    EXPECT_EQ(undos, c.expectedUndos);
    EXPECT_EQ(Text(store), std::string(static_cast<size_t>(c.groups - c.expectedUndos), 'y') + "x");
  }
  // A transaction outside any group is a step of its own and stays too.
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("abc");
  doc.UndoLog().Limit = 0;
  doc.Insert(3, "d");
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), "abc");
}

TEST(Undo, ADeletionTellsTheViewsItsTextFromTheCopyTheLogKeeps) {
  // The views are told the characters of a deletion, when it is made and when it is redone. They
  // read them where the log keeps them, not from a copy made for the views (a select-all delete of
  // a large sheet, redone, would otherwise be copied once more), and with the regions it took, the
  // characters alone.
  struct View : TDocumentClient {
    std::string text;
    const char* at = nullptr;
    void DocumentChanging(TTextStore&, const TTextChange& c) override {
      if (c.Count >= 0) return;
      text = std::string(c.Text);
      at = c.Text.data();
    }
  };
  const auto inLog = [](const TUndoStack& log, const char* at, size_t size) {
    for (int32_t i = 0; i < log.Cells(); ++i) {
      const TUndoRecord* r = log.Item(i);
      if (!r || !r->Text) continue;
      const std::string& kept = *r->Text;
      if (at >= kept.data() && at + size <= kept.data() + kept.size()) return true;
    }
    return false;
  };
  struct Case {
    const char* name;
    const char* text;
    int32_t position, count;
    int32_t regionStart = 0, regionEnd = 0;  // a collapsed region, when not empty
  };
  const Case cases[] = {
      {"within a line", "abc\rdef\r", 1, 2},
      {"over line ends", "abc\rdef\rghi", 2, 7},
      {"the whole text", "abc\rdef\r", 0, 8},
      {"over a collapsed region", "abc\rdef\rghi\r", 1, 10, 4, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(c.text);
    if (c.regionEnd > c.regionStart) {
      ASSERT_NE(CollapseRegion(doc, c.regionStart, c.regionEnd, 0), nullptr);
    }
    const std::string before = Text(store), deleted = StoredRange(store, c.position, c.count);
    View view;
    store.AddView(&view);
    doc.BeginUndoGroup(ugDeleteChar, {c.position, c.position + c.count});
    doc.Delete(c.position, c.count);
    doc.EndUndoGroup(ugDeleteChar, {c.position, c.position});
    EXPECT_EQ(view.text, deleted);
    EXPECT_TRUE(inLog(doc.UndoLog(), view.at, deleted.size())) << "the deletion";
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Text(store), before);
    view.text.clear();
    view.at = nullptr;
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(view.text, deleted);
    EXPECT_TRUE(inLog(doc.UndoLog(), view.at, deleted.size())) << "its redo";
    EXPECT_EQ(Text(store), std::string(before).erase(static_cast<size_t>(c.position), static_cast<size_t>(c.count)));
    store.RemoveView(&view);
  }
}

TEST(Undo, TheUndoOfDeletingEverythingPutsTheLinesBackAsALoadDoes) {
  // The lines come back into the blocks the load put them in, with their characters as one run (a
  // search scans them so), not as a node and a buffer a line; the text is as it was, and edits,
  // further undo and redo go on from there.
  TTextStore store;
  TTextDocument doc(store);
  std::string sheet;
  for (int i = 0; i < 3000; ++i) sheet += ".r" + std::to_string(i) + " { color: red }\r";
  sheet += "last";
  doc.SetText(sheet);
  const std::string loaded = Text(store);
  const int32_t lines = store.NodeCount();
  const TLineNode* firstLoaded = store.LoadNodes();
  doc.Delete(0, store.TextLength());
  ASSERT_EQ(store.NodeCount(), 0);
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), loaded);
  ASSERT_EQ(store.NodeCount(), lines);
  EXPECT_EQ(store.LoadLines(), lines);
  EXPECT_EQ(store.LoadNodes(), firstLoaded) << "the block of the load, used again";
  EXPECT_EQ(store.LoadLineOf(store.FirstNode()), 0);
  EXPECT_EQ(store.LoadRunEnd(0, lines), lines);
  ASSERT_TRUE(doc.RedoStep());
  EXPECT_EQ(Text(store), "");
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), loaded);
  doc.Insert(5, "x");
  EXPECT_EQ(Text(store), std::string(loaded).insert(5, "x"));
  ASSERT_TRUE(doc.UndoStep());
  EXPECT_EQ(Text(store), loaded);
  ASSERT_TRUE(doc.RedoStep());
  EXPECT_EQ(Text(store), std::string(loaded).insert(5, "x"));
}

namespace {

// A user's sequence over a large sheet, step by step, with the text each step leaves.
struct TUndoSequence {
  const char* Name;
  // Runs the steps on the document; returns the text after each step, the loaded one first.
  std::vector<std::string> (*Run)(TTextDocument& doc, const std::string& sheet);
};

// The whole text replaced in one group of the id (Delete over a select-all: nothing put in).
void ReplaceEverything(TTextDocument& doc, int32_t id, const std::string& by) {
  const int32_t length = doc.Store().TextLength();
  doc.BeginUndoGroup(id, {0, length});
  doc.Delete(0, length);
  const int32_t put = by.empty() ? 0 : doc.Insert(0, by);
  doc.EndUndoGroup(id, {put, put});
}

// Keys typed one after the other at the caret: one step.
void TypeKeys(TTextDocument& doc, int32_t caret, int keys) {
  TUser user{doc, caret};
  for (int i = 0; i < keys; ++i) user.Act(ugTyping, std::string(1, static_cast<char>('a' + i % 26)));
}

// Another sheet of the same size, for the pastes.
std::string OtherSheet(const std::string& sheet) {
  std::string other = sheet;
  std::replace(other.begin(), other.end(), '6', '9');
  std::replace(other.begin(), other.end(), 'p', 'q');
  return other;
}

const TUndoSequence kUserSequences[] = {
    {"delete all, paste another text, delete all, one key",
     [](TTextDocument& doc, const std::string& sheet) {
       std::vector<std::string> states{Text(doc.Store())};
       ReplaceEverything(doc, ugDeleteChar, "");
       states.push_back(Text(doc.Store()));
       ReplaceEverything(doc, ugPaste, OtherSheet(sheet));
       states.push_back(Text(doc.Store()));
       ReplaceEverything(doc, ugDeleteChar, "");
       states.push_back(Text(doc.Store()));
       TypeKeys(doc, 0, 1);
       states.push_back(Text(doc.Store()));
       return states;
     }},
    {"two pastes over everything",
     [](TTextDocument& doc, const std::string& sheet) {
       std::vector<std::string> states{Text(doc.Store())};
       ReplaceEverything(doc, ugPaste, OtherSheet(sheet));
       states.push_back(Text(doc.Store()));
       ReplaceEverything(doc, ugPaste, "/* " + sheet.substr(0, sheet.size() / 2) + " */");
       states.push_back(Text(doc.Store()));
       TypeKeys(doc, 0, 3);
       states.push_back(Text(doc.Store()));
       return states;
     }},
    {"a replace-all of every match, then a key",
     [](TTextDocument& doc, const std::string&) {
       std::vector<std::string> states{Text(doc.Store())};
       TFindReplace finder(doc);
       TUndoSelection selection{0, 0};
       const int count = finder.ReplaceAll("color", "colour", sfWrapAround | sfMatchCase, selection);
       EXPECT_GT(count, 4000);
       states.push_back(Text(doc.Store()));
       TypeKeys(doc, 0, 1);
       states.push_back(Text(doc.Store()));
       return states;
     }},
    {"a drag of most of the sheet, then typing",
     [](TTextDocument& doc, const std::string&) {
       std::vector<std::string> states{Text(doc.Store())};
       // The second half and more moved to the start, as a drop does: taken out, put in, one step.
       const int32_t length = doc.Store().TextLength();
       const int32_t from = length / 3;
       std::string moved = Text(doc.Store()).substr(static_cast<size_t>(from));
       doc.BeginUndoGroup(ugDrop, {from, length});
       doc.Delete(from, length - from);
       doc.Insert(0, moved);
       doc.EndUndoGroup(ugDrop, {0, length - from});
       states.push_back(Text(doc.Store()));
       TypeKeys(doc, length - from, 100);
       states.push_back(Text(doc.Store()));
       return states;
     }},
};

}  // namespace

// Every step the user made is undone, down to the sheet as loaded, and redone up to the last, byte
// for byte: the log of the main window keeps them all, however many texts' worth they hold.
TEST(Undo, TheMainWindowsLogUndoesEverySequenceToTheStartAndRedoesItToTheEnd) {
  for (size_t size : {size_t{300} << 10, size_t{1} << 20}) {
    const std::string sheet = LargeSheet(size);
    for (const TUndoSequence& sequence : kUserSequences) {
      SCOPED_TRACE(std::string(sequence.Name) + ", size " + std::to_string(size));
      TTextStore store;
      TTextDocument doc(store);
      doc.UndoLog().MemoryLimit = kMainUndoMemory;
      doc.SetText(sheet);
      const std::vector<std::string> states = sequence.Run(doc, sheet);
      for (size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.Undo()) << "step " << i;
        const std::string now = Text(store);
        ASSERT_TRUE(now == states[i - 1]) << "after undoing step " << i << ": " << now.size() << " of "
                                          << states[i - 1].size() << " characters";
      }
      EXPECT_FALSE(doc.Undo());
      EXPECT_FALSE(doc.Modified());
      for (size_t i = 1; i < states.size(); ++i) {
        ASSERT_TRUE(doc.Redo()) << "step " << i;
        ASSERT_TRUE(Text(store) == states[i]) << "after redoing step " << i;
      }
      EXPECT_FALSE(doc.Redo());
      EXPECT_EQ(doc.UndoLog().DroppedSteps(), 0);
    }
  }
}

// The log's memory: what its records take, a keystroke's worth a key over a sheet of any size (no
// text copied for each), and nothing once emptied. Past the memory limit the oldest whole steps go,
// the newest stays, and the log says so once until it is emptied.
TEST(Undo, TheMemoryLimitDropsTheOldestStepsAndSaysSoOnce) {
  TTextStore store;
  TTextDocument doc(store);
  TUndoStack& log = doc.UndoLog();
  log.MemoryLimit = kMainUndoMemory;
  const std::string sheet = LargeSheet(size_t{1} << 20);
  doc.SetText(sheet);
  const int64_t length = store.TextLength();
  ReplaceEverything(doc, ugDeleteChar, "");
  const int64_t deletion = log.MemoryBytes();
  EXPECT_GE(deletion, length);
  EXPECT_LT(deletion, length + 4096);
  TypeKeys(doc, 0, 1000);
  const int64_t perKey = (log.MemoryBytes() - deletion) / 1000;
  EXPECT_GT(perKey, 0);
  EXPECT_LT(perKey, 2048) << "a key costs its records, not a text";
  EXPECT_FALSE(log.TakeDropNotice());
  doc.SetText("x");
  EXPECT_EQ(log.MemoryBytes(), 0);

  struct Case {
    const char* Name;
    int Pastes;  // of a 10 KB piece at the start, each one step
    int64_t Limit;
    int Kept;
  };
  const std::string piece(10000, 'p');
  const Case cases[] = {
      {"no limit", 6, -1, 6},
      {"room for three pastes", 6, 3 * 10000 + 3 * 2048, 3},
      {"less than one paste: the newest stays", 4, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    doc.SetText("x");
    log.MemoryLimit = c.Limit;
    for (int i = 0; i < c.Pastes; ++i) {
      TUser user{doc, 0};
      user.Act(ugPaste, piece);
      // Within the limit but for the newest step.
      if (c.Limit >= 0) {
        EXPECT_LE(log.MemoryBytes(), c.Limit + 10000 + 2048) << i;
      }
    }
    EXPECT_EQ(log.DroppedSteps(), c.Pastes - c.Kept);
    EXPECT_EQ(log.TakeDropNotice(), c.Pastes > c.Kept);
    EXPECT_FALSE(log.TakeDropNotice()) << "told once";
    int undos = 0;
    while (doc.Undo()) ++undos;
    EXPECT_EQ(undos, c.Kept);
    EXPECT_EQ(store.TextLength(), 1 + 10000 * (c.Pastes - c.Kept)) << "whole steps from the oldest end";
    while (doc.Redo()) {
    }
    EXPECT_EQ(store.TextLength(), 1 + 10000 * c.Pastes);
  }
  // An emptied log tells again when it drops again.
  doc.SetText("x");
  EXPECT_EQ(log.DroppedSteps(), 0);
  for (int i = 0; i < 2; ++i) TUser{doc, 0}.Act(ugPaste, piece);
  EXPECT_TRUE(log.TakeDropNotice());
}
