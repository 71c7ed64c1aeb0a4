// The inspector's row-order stream without a window: the bytes written, applying them back by name,
// and broken or lying streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "grids/RowOrder.h"

namespace {

// Writes v as four bytes, least significant first, so Int(22) gives 0x16 followed by three zero
// bytes.
std::string Int(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// One row record: a record size that is always 8 here, the number of child records that follow it,
// the name's length, then the name's bytes. Entry(0, "R1") is 4 + 4 + 4 + 2 = 14 bytes.
std::string Entry(uint32_t first, const std::string& name) { return Int(8) + Int(first) + Int(static_cast<uint32_t>(name.size())) + name; }

TEST(RowOrder, SizeFieldCountsWhatFollowsIt) {
  std::string data = WriteRowOrder({{"R1", false, {}}});
  // Worked size: root count 4 + entry 14 + expanded-row count 4 = 22, which is the value of the
  // size field; with the field's own 4 bytes the whole stream is 26.
  EXPECT_EQ(data, Int(22) + Int(1) + Entry(0, "R1") + Int(0));
  EXPECT_EQ(data.size(), 26u);
}

TEST(RowOrder, SubtreesFirstThenTheExpandedRows) {
  // A is expanded and holds A1 and A2; A2 is expanded and holds A21; B is a collapsed leaf.
  std::vector<TgxRowOrderNode> roots = {{"A", true, {{"A1", false, {}}, {"A2", true, {{"A21", false, {}}}}}},
                                        {"B", false, {}}};
  // The tree is written depth first, each entry with its child count (A has 2, A2 has 1). A second
  // count and list then name the expanded rows (A, A2) in the same order, each with child count 0.
  std::string body = Int(2) + Entry(2, "A") + Entry(0, "A1") + Entry(1, "A2") + Entry(0, "A21") + Entry(0, "B") +
                     Int(2) + Entry(0, "A") + Entry(0, "A2");
  EXPECT_EQ(WriteRowOrder(roots), Int(static_cast<uint32_t>(body.size())) + body);
  size_t pos = 0;
  // The body read back is exactly the written stream minus its leading size field.
  EXPECT_EQ(ReadRowOrderBody(WriteRowOrder(roots), pos), body);
}

// Records what applying does, with the rows it knows.
struct Grid {
  // Rows the fake grid can find by name; any other name makes Place and Expand return false.
  std::vector<std::string> known;
  // Accepted calls in order: "name" for a root, "name<parent" for a child, "collapse", and "+name"
  // for an expand.
  std::vector<std::string> log;
  TgxRowOrderTarget Target() {
    TgxRowOrderTarget t;
    auto has = [this](const std::string& n) { return std::find(known.begin(), known.end(), n) != known.end(); };
    // A refused name is not logged, so after a failed apply the log holds exactly what was done
    // before the break.
    t.Place = [this, has](const std::string& name, const std::string* parent) {
      if (!has(name)) return false;
      log.push_back(parent ? name + "<" + *parent : name);
      return true;
    };
    t.CollapseAll = [this] { log.push_back("collapse"); };
    t.Expand = [this, has](const std::string& name) {
      if (!has(name)) return false;
      log.push_back("+" + name);
      return true;
    };
    return t;
  }
};

TEST(RowOrder, AppliedBackByName) {
  std::vector<TgxRowOrderNode> roots = {{"A", true, {{"A1", false, {}}}}, {"B", false, {}}};
  size_t pos = 0;
  const std::string body = ReadRowOrderBody(WriteRowOrder(roots), pos);
  Grid g{{"A", "A1", "B"}, {}};
  EXPECT_TRUE(ApplyRowOrder(body, g.Target()));
  // All rows are placed first, then everything is collapsed, and only then are the expanded rows
  // expanded.
  EXPECT_EQ(g.log, (std::vector<std::string>{"A", "A1<A", "B", "collapse", "+A"}));

  // Nothing expanded: everything is collapsed and nothing expanded.
  Grid none{{"A", "A1", "B"}, {}};
  roots[0].Expanded = false;
  pos = 0;
  EXPECT_TRUE(ApplyRowOrder(ReadRowOrderBody(WriteRowOrder(roots), pos), none.Target()));
  // CollapseAll is still called when no row is expanded, and it is the last call.
  EXPECT_EQ(none.log.back(), "collapse");
}

TEST(RowOrder, BrokenStreamsStopWhereTheyBreak) {
  const std::string good = Int(2) + Entry(0, "A") + Entry(0, "B") + Int(1) + Entry(0, "A");
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> log;
  } cases[] = {
      {"unknown row", Int(3) + Entry(0, "A") + Entry(0, "X") + Entry(0, "B"), {"A"}},
      {"unknown expanded row", Int(1) + Entry(0, "A") + Int(1) + Entry(0, "X"), {"A", "collapse"}},
      {"truncated entry", good.substr(0, 25), {"A"}},
      {"name past the end", Int(1) + Int(8) + Int(0) + Int(1000) + "A", {}},
      {"record size too small", Int(1) + Int(4) + Int(0) + Int(1) + "A", {}},
      {"record size past the end", Int(1) + Int(0x7FFFFFFF) + Int(0) + Int(1) + "A", {}},
      {"child count lying", Int(1) + Entry(0xFFFFFFFF, "A") + Entry(0, "B"), {"A", "B<A"}},
      {"root count lying", Int(0xFFFFFFFF) + Entry(0, "A"), {"A"}},
      {"count of expanded lying", Int(1) + Entry(0, "A") + Int(5), {"A", "collapse"}},
  };
  for (const Case& c : cases) {
    Grid g{{"A", "B"}, {}};
    // Each body makes the apply return false, yet the log keeps what came before the break. In
    // "truncated entry", 25 bytes are the count (4) and A's entry (13), then only 8 bytes of B's
    // entry, so only A is placed. In "child count lying", B is placed under A before the stream
    // runs out.
    EXPECT_FALSE(ApplyRowOrder(c.body, g.Target())) << c.what;
    EXPECT_EQ(g.log, c.log) << c.what;
  }
  // Nesting deeper than any grid: refused, not a stack overflow.
  std::string deep = Int(1);
  // Each of the 5000 entries claims one child, so the nesting grows with every entry; the apply
  // has to refuse it.
  for (int i = 0; i < 5000; ++i) deep += Entry(1, "A");
  Grid g{{"A"}, {}};
  EXPECT_FALSE(ApplyRowOrder(deep, g.Target()));
  Grid empty{{}, {}};
  // An empty body holds nothing to place and counts as success.
  EXPECT_TRUE(ApplyRowOrder("", empty.Target()));
}

TEST(RowOrder, APropertyShorterThanItsSizeIsAReadError) {
  size_t pos = 0;
  // The size field claims 10 bytes where only 3 follow. The two-byte input is too short for even
  // the 4-byte size field.
  EXPECT_THROW(ReadRowOrderBody(Int(10) + "abc", pos), EReadError);
  pos = 0;
  EXPECT_THROW(ReadRowOrderBody("ab", pos), EReadError);
}

}  // namespace
