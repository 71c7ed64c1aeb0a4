#include <gtest/gtest.h>

#include <random>

#include "editor/TextDocument.h"

namespace {

std::string Text(const TTextStore& store) {
  std::string s;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next) s += n->View();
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
      int undone = 0;
      while (doc.UndoStep()) {
        ++undone;
        // Every step lands exactly on the text before some action: groups are undone whole.
        ASSERT_EQ(Text(store), states[states.size() - 1 - static_cast<size_t>(undone)]) << undone;
      }
      if (limit < 0) {
        EXPECT_EQ(Text(store), states.front());
      }
      if (limit == 40) {
        EXPECT_EQ(undone, 0);  // no group fits: nothing is left to undo, and nothing breaks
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
