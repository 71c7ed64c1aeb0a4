/*
 * These tests cover TStringList: sorted adding under each duplicate policy, plain text and comma
 * text, name=value access, index errors, object ownership, Move, and bulk changes that fail part
 * way. Each test builds its own list. The ownership tests count live objects through a static
 * counter to see exactly when the list frees them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "classlib/Exception.h"
#include "classlib/StringList.h"

TEST(StringList, SortedWithDuplicatePolicies) {
  TStringList list;
  list.SetSorted(true);
  list.Add("beta");
  list.Add("Alpha");
  list.Add("gamma");
  EXPECT_EQ(list.CommaText(), "Alpha,beta,gamma");
  // Case-insensitive by default: "ALPHA" is a duplicate.
  EXPECT_EQ(list.Add("ALPHA"), 0);
  EXPECT_EQ(list.Count(), 3);
  list.Duplicates = TDuplicates::dupError;
  EXPECT_THROW(list.Add("BETA"), EStringListError);
  list.Duplicates = TDuplicates::dupAccept;
  list.Add("BETA");
  EXPECT_EQ(list.Count(), 4);
  // A sorted list refuses Insert at a chosen position.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  list.SetCaseSensitive(true);
  // Once the comparison is case-sensitive, "alpha" no longer matches "Alpha".
  EXPECT_EQ(list.IndexOf("alpha"), -1);
}

TEST(StringList, TextSplitsEveryLineBreakKind) {
  TStringList list;
  list.SetText("a\r\nb\nc\rd");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list[3], "d");
  // Every line is written with CRLF, including the last one.
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, CommaTextRoundTrip) {
  TStringList list;
  list.Add("plain");
  list.Add("with blank");
  list.Add("say \"hi\"");
  list.Add("");
  list.Add("a,b");
  std::string text = list.CommaText();
  // Entries that are empty or hold a blank, a quote or a comma are quoted, and inner quotes are
  // doubled.
  EXPECT_EQ(text, "plain,\"with blank\",\"say \"\"hi\"\"\",\"\",\"a,b\"");
  TStringList back;
  back.SetCommaText(text);
  EXPECT_TRUE(back.Equals(list));
}

TEST(StringList, NameValueAccess) {
  TStringList list;
  list.Add("color=red");
  list.Add("Margin=0");
  EXPECT_EQ(list.Values("COLOR"), "red");
  EXPECT_EQ(list.Values("padding"), "");
  // The name matches regardless of case, and the whole entry is replaced, so it takes the new
  // spelling "margin".
  list.SetValue("margin", "1px");
  EXPECT_EQ(list[1], "margin=1px");
  // Setting an empty value deletes the entry.
  list.SetValue("color", "");
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Names(0), "margin");
}

TEST(StringList, IndexErrorsAreExceptions) {
  TStringList list;
  EXPECT_THROW(list.Get(0), EStringListError);
  EXPECT_THROW(list.Delete(-1), EStringListError);
}

TEST(StringList, OwnsObjectsFreesThem) {
  // The counter is static so the local struct's constructor and destructor can reach it without a
  // capture.
  static int alive = 0;
  struct Counted : TObject {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    TStringList list;
    list.OwnsObjects = true;
    list.AddObject("a", new Counted);
    list.AddObject("b", new Counted);
    list.Delete(0);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringList, MoveKeepsEntryObjectAndRefusesBadPlaces) {
  static int alive = 0;
  struct Counted : TObject {
    Counted() { ++alive; }
    ~Counted() override { --alive; }
  };
  {
    TStringList list;
    list.OwnsObjects = true;
    auto* a = new Counted;
    list.AddObject("a", a);
    list.AddObject("b", new Counted);
    list.AddObject("c", new Counted);
    list.Move(0, 2);  // an owned object travels with its entry, it is not freed on the way
    EXPECT_EQ(list.CommaText(), "b,c,a");
    EXPECT_EQ(list.GetObject(2), a);
    EXPECT_EQ(alive, 3);
    // Each pair puts one end outside 0..2, and the list must stay as it was.
    for (auto [from, to] : {std::pair{0, 3}, {3, 0}, {-1, 1}, {1, -1}}) {
      SCOPED_TRACE(testing::Message() << from << " -> " << to);
      EXPECT_THROW(list.Move(from, to), EStringListError);
      EXPECT_EQ(list.CommaText(), "b,c,a");
    }
    list.SetSorted(true);
    EXPECT_THROW(list.Move(0, 1), EStringListError);
    EXPECT_EQ(list.Count(), 3);
  }
  EXPECT_EQ(alive, 0);
}

TEST(StringList, IgnoredDuplicateKeepsItsObject) {
  TObject first, second;
  TStringList list;
  list.SetSorted(true);
  list.AddObject("a", &first);
  // The ignored duplicate returns 0, the index of the kept entry, and that entry keeps its first
  // object.
  EXPECT_EQ(list.AddObject("A", &second), 0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetObject(0), &first);
}

TEST(StringList, FailedBulkChangeStillEndsTheUpdate) {
  // A sorted list refusing duplicates makes each bulk change throw half-way.
  const std::vector<std::pair<const char*, std::function<void(TStringList&)>>> changes = {
      {"comma text", [](TStringList& l) { l.SetCommaText("x,x"); }},
      {"text", [](TStringList& l) { l.SetText("x\r\nx"); }},
      {"delimited", [](TStringList& l) { l.SetDelimitedText("x;x", ';'); }},
      {"add strings", [](TStringList& l) { l.AddStrings(std::vector<std::string>{"x", "x"}); }},
      {"assign", [](TStringList& l) { l.Assign(TStringList{"x", "y", "x"}); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    TStringList list;
    list.SetSorted(true);
    list.Duplicates = TDuplicates::dupError;
    int changed = 0;
    list.OnChange = [&](TObject*) { ++changed; };
    EXPECT_THROW(change(list), EStringListError);
    // Even after the throw, the update count is back to 0, so a later Add fires OnChange once.
    EXPECT_EQ(list.UpdateCount(), 0);
    changed = 0;
    list.Add("later");
    EXPECT_EQ(changed, 1);
  }
}
