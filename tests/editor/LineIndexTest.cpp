#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/LineIndex.h"
#include "editor/TextStore.h"

namespace {

// A node of the given length whose last character is a line end or not.
void SetNodeText(TLineNode& node, int32_t length, bool endsLine) {
  std::string text(static_cast<size_t>(length), 'a');
  if (length > 0 && endsLine) text.back() = kLineEnd;
  TLineText buffer(new char[text.size() + 1]);
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[text.size()] = 0;
  node.Text = std::move(buffer);
  node.Length = length;
}

// The index beside a plain list of its nodes: every lookup is checked against a count over the list.
struct IndexModel {
  TLineIndex index;
  std::vector<std::unique_ptr<TLineNode>> nodes;  // in line order
  std::mt19937 rng;

  explicit IndexModel(unsigned seed) : rng(seed) {}

  std::unique_ptr<TLineNode> MakeNode() {
    auto node = std::make_unique<TLineNode>();
    const int32_t length = std::uniform_int_distribution<int32_t>(1, 9)(rng);
    // Now and then a run of wrapped pieces: nodes without a line end; some come in folded.
    SetNodeText(*node, length, rng() % 5 != 0);
    if (rng() % 4 == 0) node->Flags |= lnfInRegion;
    return node;
  }

  int32_t Count() const { return static_cast<int32_t>(nodes.size()); }
  void Splice(int32_t line, int32_t count, int32_t added) {
    // The removed nodes are freed before the index hears of it, as the document does.
    nodes.erase(nodes.begin() + line, nodes.begin() + line + count);
    std::vector<TLineNode*> inserted;
    std::vector<std::unique_ptr<TLineNode>> made;
    for (int32_t i = 0; i < added; ++i) {
      made.push_back(MakeNode());
      inserted.push_back(made.back().get());
    }
    nodes.insert(nodes.begin() + line, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    index.Splice(line, count, inserted);
  }

  void Resize(int32_t line) {
    TLineNode& node = *nodes[static_cast<size_t>(line)];
    const int32_t length = std::uniform_int_distribution<int32_t>(1, 12)(rng);
    const int32_t delta = length - node.Length;
    SetNodeText(node, length, rng() % 2 != 0);
    index.Resize(&node, delta);
  }

  void Fold(int32_t line) {
    TLineNode& node = *nodes[static_cast<size_t>(line)];
    node.Flags ^= lnfInRegion;
    index.HiddenChanged(&node, (node.Flags & lnfInRegion) != 0);
  }

  // Every lookup at lines and offsets in a random order, so that the block the index remembers is
  // any one when a lookup comes.
  void Check(const std::string& context) {
    SCOPED_TRACE(context);
    // Characters and line ends before each line, counted over the list.
    std::vector<int32_t> starts{0}, endsBefore{0}, hiddenBefore{0}, shown;
    for (const auto& n : nodes) {
      if (!(n->Flags & lnfInRegion)) shown.push_back(static_cast<int32_t>(starts.size()) - 1);
      starts.push_back(starts.back() + n->Length);
      endsBefore.push_back(endsBefore.back() + (n->EndsLine() ? 1 : 0));
      hiddenBefore.push_back(hiddenBefore.back() + ((n->Flags & lnfInRegion) ? 1 : 0));
    }
    ASSERT_EQ(index.Count(), Count());
    ASSERT_EQ(index.Total(), starts.back());
    ASSERT_EQ(index.EndCount(), endsBefore.back());
    // First the line looked up last before the change: the index remembers its block.
    if (looked < Count()) {
      ASSERT_EQ(index.LineStart(looked), starts[static_cast<size_t>(looked)]) << "looked " << looked;
      ASSERT_EQ(index.EndsBefore(looked), endsBefore[static_cast<size_t>(looked)]) << "looked " << looked;
      ASSERT_EQ(index.HiddenBefore(looked), hiddenBefore[static_cast<size_t>(looked)]) << "looked " << looked;
      ASSERT_EQ(index.Node(looked), nodes[static_cast<size_t>(looked)].get()) << "looked " << looked;
    }
    ASSERT_EQ(index.LineOf(index.Total() + 5), Count() - 1);
    ASSERT_EQ(index.LineOf(-3), Count() ? 0 : -1);
    std::vector<int32_t> order(static_cast<size_t>(Count()) + 1);
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
    std::shuffle(order.begin(), order.end(), rng);
    for (int32_t line : order) {
      const int32_t start = starts[static_cast<size_t>(line)];
      ASSERT_EQ(index.LineStart(line), start) << line;
      ASSERT_EQ(index.EndsBefore(line), endsBefore[static_cast<size_t>(line)]) << line;
      ASSERT_EQ(index.HiddenBefore(line), hiddenBefore[static_cast<size_t>(line)]) << line;
      if (line == Count()) {
        ASSERT_EQ(index.Node(line), nullptr);
        continue;
      }
      const TLineNode* node = nodes[static_cast<size_t>(line)].get();
      ASSERT_EQ(index.Node(line), node) << line;
      ASSERT_EQ(index.LineOfNode(node), line) << line;
      // The nodes beside it come from the blocks (across a block's start and end too).
      ASSERT_EQ(index.PrevOf(node), line > 0 ? nodes[static_cast<size_t>(line) - 1].get() : nullptr) << line;
      ASSERT_EQ(node->Next(), line + 1 < Count() ? nodes[static_cast<size_t>(line) + 1].get() : nullptr) << line;
      ASSERT_EQ(index.StartOfNode(node), start) << line;
      // Its first, middle and last characters find it.
      for (int32_t offset : {start, start + node->Length / 2, start + node->Length - 1}) {
        ASSERT_EQ(index.LineOf(offset), line) << offset;
        int32_t found = -1;
        ASSERT_EQ(index.NodeAt(offset, &found), node) << offset;
        ASSERT_EQ(found, start) << offset;
      }
      // A line that begins a logical line is found from the line ends before it.
      if (line == 0 || nodes[static_cast<size_t>(line) - 1]->EndsLine()) {
        ASSERT_EQ(index.LineAfterEnds(endsBefore[static_cast<size_t>(line)]), line) << line;
      }
    }
    // Lines not hidden at each place among them; places past the last give the last one.
    for (int32_t place = -1; place <= static_cast<int32_t>(shown.size()) + 1; ++place) {
      const int32_t expected = shown.empty() ? 0 : shown[static_cast<size_t>(std::clamp(place, 0, static_cast<int32_t>(shown.size()) - 1))];
      ASSERT_EQ(index.ShownLine(place), expected) << "place " << place;
    }
    // A line somewhere is looked at (as painting does) before the next change.
    looked = std::uniform_int_distribution<int32_t>(0, Count())(rng);
    index.Node(looked);
  }
  int32_t looked = 0;
};

}  // namespace

TEST(LineIndex, FollowsRandomSplicesResizesAndFoldsInAnyLookupOrder) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    IndexModel m(seed);
    m.Splice(0, 0, seed % 2 ? 300 : 3);
    for (int step = 0; step < 120; ++step) {
      const int32_t count = m.Count();
      // Typing (one line grows or loses its line end), a line folded or unfolded, a line end typed,
      // a paste or a cut of many lines, or everything removed.
      const unsigned what = m.rng() % 10;
      std::string context = "seed " + std::to_string(seed) + " step " + std::to_string(step);
      if (count > 0 && what < 4) {
        const auto line = std::uniform_int_distribution<int32_t>(0, count - 1)(m.rng);
        context += " resize " + std::to_string(line);
        m.Resize(line);
      } else if (count > 0 && what < 5) {
        const auto line = std::uniform_int_distribution<int32_t>(0, count - 1)(m.rng);
        context += " fold or unfold " + std::to_string(line);
        m.Fold(line);
      } else if (what < 7) {
        const auto line = std::uniform_int_distribution<int32_t>(0, count)(m.rng);
        context += " insert one at " + std::to_string(line);
        m.Splice(line, 0, 1);
      } else if (what < 9) {
        const auto line = std::uniform_int_distribution<int32_t>(0, count)(m.rng);
        const auto removed = std::uniform_int_distribution<int32_t>(0, std::min(count - line, 200))(m.rng);
        const auto added = std::uniform_int_distribution<int32_t>(0, 300)(m.rng);
        context += " at " + std::to_string(line) + " remove " + std::to_string(removed) + " add " + std::to_string(added);
        m.Splice(line, removed, added);
      } else {
        context += " remove all";
        m.Splice(0, count, step % 2 ? 0 : 2);
      }
      m.Check(context);
      if (testing::Test::HasFatalFailure()) return;
      // Now and then the blocks are packed again, as after a re-wrap: every lookup still holds.
      if (step % 30 == 29) {
        m.index.Repack();
        m.Check(context + " repacked");
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(LineIndex, ChangesOneAfterAnotherWithOnlyNearbyLookups) {
  // As a re-wrap goes through the text: lines added at one place after another, lines removed and
  // resized, with only the changed lines looked up between; blocks cut far apart stay unsettled
  // until a lookup reaches them. Every lookup afterwards still holds.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    IndexModel m(seed);
    m.Splice(0, 0, 1500);
    m.Check("seed " + std::to_string(seed));
    for (int round = 0; round < 6; ++round) {
      std::string context = "seed " + std::to_string(seed) + " round " + std::to_string(round);
      int32_t line = std::uniform_int_distribution<int32_t>(0, 40)(m.rng);
      while (line < m.Count()) {
        const unsigned what = m.rng() % 8;
        if (what < 4) {
          m.Splice(line + 1, 0, 1 + static_cast<int32_t>(m.rng() % 90));
        } else if (what < 5) {
          m.Splice(line, std::min(m.Count() - line, 1 + static_cast<int32_t>(m.rng() % 150)), 0);
        } else if (what < 6) {
          m.Fold(line);
        } else {
          m.Resize(line);
        }
        if (line < m.Count()) m.index.LineOfNode(m.nodes[static_cast<size_t>(line)].get());
        line += 1 + std::uniform_int_distribution<int32_t>(0, 200)(m.rng);
      }
      m.Check(context);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(LineIndex, BuildsFromSplicedNodesAndFromAppendedOnes) {
  std::vector<std::unique_ptr<TLineNode>> nodes;
  std::vector<TLineNode*> all;
  for (int i = 0; i < 1000; ++i) {
    nodes.push_back(std::make_unique<TLineNode>());
    SetNodeText(*nodes.back(), 1 + i % 7, i % 4 != 3);
    all.push_back(nodes.back().get());
  }
  TLineIndex linked, appended;
  // All at once into an empty index: cut into blocks of the usual fill.
  linked.Splice(0, 0, all);
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(linked.Node(i), all[static_cast<size_t>(i)]) << i;
  // Appending takes the length and line end given, not the node's.
  appended.Clear();
  for (auto& n : nodes) appended.Append(n.get(), n->Length, n->EndsLine());
  appended.Finish();
  // Walking from the first node through the blocks meets every node once, in order.
  size_t walked = 0;
  for (const TLineNode* n = appended.First(); n; n = n->Next(), ++walked) ASSERT_EQ(n, all[walked]) << walked;
  EXPECT_EQ(walked, all.size());
  for (TLineIndex* index : {&linked, &appended}) {
    ASSERT_EQ(index->Count(), 1000);
    int32_t offset = 0, ends = 0;
    for (int32_t i = 0; i < 1000; ++i) {
      const TLineNode& n = *nodes[static_cast<size_t>(i)];
      EXPECT_EQ(index->LineStart(i), offset);
      EXPECT_EQ(index->EndsBefore(i), ends);
      offset += n.Length;
      ends += n.EndsLine() ? 1 : 0;
    }
    EXPECT_EQ(index->Total(), offset);
    EXPECT_EQ(index->EndCount(), ends);
  }
  EXPECT_EQ(appended.LineOfNode(nodes[500].get()), 500);
  EXPECT_EQ(linked.LineOfNode(nodes[500].get()), 0);  // the nodes are the last built index's now
  appended.Clear();
  EXPECT_EQ(appended.Count(), 0);
  EXPECT_EQ(appended.LineOf(0), -1);
  EXPECT_EQ(appended.LineAfterEnds(1), 0);
  int32_t start = -1;
  EXPECT_EQ(appended.NodeAt(0, &start), nullptr);
  EXPECT_EQ(start, 0);
}
