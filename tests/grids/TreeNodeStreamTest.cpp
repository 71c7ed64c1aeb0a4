/*
 * Checks the tree list's binary node stream: a four-byte node count, then each node in tree order
 * as a record of its size, six little-endian integers and its length-prefixed texts, followed by
 * the records of its children. WriteTreeListData and ReadTreeListData are run on TestTree models
 * and compared through a dump of every node's texts and indexes, while hand-built byte strings pin
 * the exact layout, longer records, bad input and very deep nesting. Reading replaces whatever the
 * tree held, and after any error the tree is left empty.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "grids/TreeNodeStream.h"
#include "tests/grids/TreeTestModel.h"

namespace {

std::string TreeNodeStreamInt(int32_t v) {
  std::string s;
  // Stores the integer in four bytes, lowest first: 24 becomes 18 00 00 00, and -1 becomes four FF
  // bytes.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return s;
}
// A node record: size 24, the six integers, then the texts.
std::string Node(int children, std::vector<std::string> texts = {}, int image = 0) {
  // The record size 24 comes first, then the image index, two -1 values, a zero, the child count
  // and the text count; each text follows as one length byte and its characters.
  std::string s = TreeNodeStreamInt(24) + TreeNodeStreamInt(image) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(children) +
                  TreeNodeStreamInt(static_cast<int32_t>(texts.size()));
  for (const std::string& t : texts) s += static_cast<char>(t.size()) + t;
  return s;
}
// What the tree holds: names with their image index, in tree order.
std::string Dump(TestTree& t) {
  // One line per node, indented by depth, with the first two texts and the image, selected and
  // state indexes, so comparing dumps covers both structure and per-node values.
  std::string out;
  std::function<void(TgxTreeListNode*, int)> walk = [&](TgxTreeListNode* n, int depth) {
    out += std::string(static_cast<size_t>(depth), ' ') + n->Strings(0) + "|" + n->Strings(1) + " " +
           std::to_string(n->ImageIndex()) + "/" + std::to_string(n->SelectedIndex()) + "/" +
           std::to_string(n->StateIndex()) + "\n";
    for (int i = 0; i < n->Count(); ++i) walk(n->Items(i), depth + 1);
  };
  for (int i = 0; i < t.Count(); ++i) walk(t.Items(i), 0);
  return out;
}

}  // namespace

TEST(TreeNodeStream, RoundTrip) {
  TestTree a;
  a.Build("body(div(p,span),ul),#id");
  a.Find("div")->SetImageIndex(3);
  a.Find("div")->SetSelectedIndex(4);
  a.Find("span")->SetStateIndex(1);
  a.Find("p")->SetStrings(1, "second column");
  a.Find("ul")->SetStrings(3, "fourth");  // empty texts before it are kept
  // The data pointer carries an integer value, so its survival can be checked without pointing at
  // anything.
  a.Find("#id")->SetData(reinterpret_cast<void*>(static_cast<uintptr_t>(0x12345678)));
  std::string data = WriteTreeListData(a);
  TestTree b;
  // The target starts with nodes of its own, which the read must replace.
  b.Build("old,nodes");
  ReadTreeListData(b, data);
  EXPECT_EQ(Dump(b), Dump(a));
  EXPECT_EQ(TestTree::Text(b.Find("ul"))->FStrings.Count(), 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Find("#id")->Data()), 0x12345678u);
  // Writing the read tree gives the same bytes, so the round trip neither loses nor adds anything.
  EXPECT_EQ(WriteTreeListData(b), data);
  EXPECT_TRUE(b.HasDisplayOrderIndex());
  EXPECT_EQ(b.Rows(), "body #id");  // expansion is not stored
}

TEST(TreeNodeStream, Layout) {
  TestTree t;
  EXPECT_EQ(WriteTreeListData(t), "");  // no nodes: the property is not written
  t.Add();
  // One node gives the count 1 and a record of size 24: 4 bytes of count, 4 of size and six 4-byte
  // integers, 32 bytes in all.
  EXPECT_EQ(WriteTreeListData(t), TreeNodeStreamInt(1) + TreeNodeStreamInt(24) + TreeNodeStreamInt(0) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0));
  EXPECT_EQ(WriteTreeListData(t).size(), 32u);
  // A text longer than 255 characters is cut to 255 and reads back so.
  t.Items(0)->SetStrings(0, std::string(300, 'x'));
  TestTree back;
  ReadTreeListData(back, WriteTreeListData(t));
  EXPECT_EQ(back.Items(0)->Strings(0), std::string(255, 'x'));
  // Reading always starts from an empty tree.
  ReadTreeListData(back, TreeNodeStreamInt(0));
  EXPECT_EQ(back.Count(), 0);
  // A longer record keeps its first six integers and skips the rest.
  std::string longRecord = TreeNodeStreamInt(1) + TreeNodeStreamInt(28) + TreeNodeStreamInt(7) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0) + TreeNodeStreamInt(1) + TreeNodeStreamInt(99) +
                           std::string("\x02hi", 3);
  ReadTreeListData(back, longRecord);
  EXPECT_EQ(back.Items(0)->ImageIndex(), 7);
  EXPECT_EQ(back.Items(0)->Strings(0), "hi");
}

TEST(TreeNodeStream, CorruptStreamsAreErrorsAndLeaveTheTreeEmpty) {
  // A valid stream holding a with one child b; several bad cases are this stream cut short or
  // changed.
  const std::string good = TreeNodeStreamInt(1) + Node(1, {"a"}) + Node(0, {"b"});
  struct Case {
    const char* name;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"count cut short", TreeNodeStreamInt(1).substr(0, 3)},
      {"no nodes after the count", TreeNodeStreamInt(1)},
      {"huge top-level count", TreeNodeStreamInt(0x7FFFFFFF) + Node(0)},
      {"negative count", TreeNodeStreamInt(-1) + Node(0)},
      {"record smaller than six integers", TreeNodeStreamInt(1) + TreeNodeStreamInt(8) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0)},
      {"record larger than the data", TreeNodeStreamInt(1) + TreeNodeStreamInt(1 << 30) + Node(0).substr(4)},
      {"record cut short", good.substr(0, 20)},
      {"text count beyond the data", TreeNodeStreamInt(1) + TreeNodeStreamInt(24) + TreeNodeStreamInt(0) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0) + TreeNodeStreamInt(1000000)},
      {"negative text count", TreeNodeStreamInt(1) + TreeNodeStreamInt(24) + TreeNodeStreamInt(0) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0) + TreeNodeStreamInt(-5)},
      {"text past the end", TreeNodeStreamInt(1) + TreeNodeStreamInt(24) + TreeNodeStreamInt(0) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(-1) + TreeNodeStreamInt(0) + TreeNodeStreamInt(0) + TreeNodeStreamInt(1) + "\x09" "ab"},
      {"child count beyond the data", TreeNodeStreamInt(1) + Node(0x10000000)},
      {"negative child count", TreeNodeStreamInt(1) + Node(-3)},
      {"child missing", TreeNodeStreamInt(1) + Node(2, {"a"}) + Node(0, {"b"})},
      {"second top-level node missing", TreeNodeStreamInt(2) + Node(0)},
  };
  // Each case starts from a tree with two nodes, so an error that did not empty the tree would
  // show; the error must be an EReadError whose message names the tree list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTree t;
    t.Build("x,y");
    try {
      ReadTreeListData(t, c.data);
      // Reached only when the read returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      EXPECT_FALSE(std::string(e.what()).empty());
      EXPECT_NE(std::string(e.what()).find("tree list"), std::string::npos) << e.what();
    }
    // After an error the old nodes are gone as well, and nothing is focused.
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.FocusedNode(), nullptr);
  }
  TestTree t;
  ReadTreeListData(t, good);
  EXPECT_EQ(t.AllNodes(), "a b");
}

// A stored tree nested very deep reads, expands, collapses and goes away without deep recursion.
TEST(TreeNodeStream, DeepNesting) {
  // The records are nested one inside the next: each has one child, except the last, which has
  // none.
  const int depth = 20000;
  std::string data = TreeNodeStreamInt(1);
  for (int i = 0; i < depth; ++i) data += Node(i + 1 < depth ? 1 : 0, {"n"});
  TestTree t;
  ReadTreeListData(t, data);
  TgxTreeListNode* n = t.Items(0);
  int levels = 1;
  while (n->Count() > 0) {
    n = n->Items(0);
    ++levels;
  }
  EXPECT_EQ(levels, depth);
  t.Items(0)->Expand(true);
  // Expanding the top node with all its descendants shows each of the 20000 levels as one row.
  EXPECT_EQ(t.DisplayRowCount(), depth);
  t.Items(0)->Collapse(true);
  EXPECT_EQ(t.DisplayRowCount(), 1);
  // n is the deepest node, and its parent is collapsed again with the rest.
  EXPECT_FALSE(n->Parent()->Expanded());
  t.ClearNodes();
  EXPECT_EQ(t.Count(), 0);
}
