// The tree list's node model on trees of 10,000 and 100,000 nodes in four levels: building, expanding
// and collapsing everything, sorting by two columns, deleting a subtree of half the nodes and moving
// the focus to the last row. Prints each time and the ratio between the two sizes; an operation that
// grows as n log n shows a ratio of about 11-12 for ten times the nodes.
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "grids/TreeNodes.h"

namespace {

class BenchTree : public TgxTreeListCore {
public:
  ~BenchTree() override { DestroyNodes(); }
  // Every node made for this tree is a TgxTreeListTextNode, which is what lets T below use a
  // static_cast instead of a checked one.
  TgxTreeListNode* CreateNode() override { return new TgxTreeListTextNode(this); }
  // Every getter and setter below reads or writes the text node's own fields through this cast;
  // values and sort values are the text of the cell.
  static TgxTreeListTextNode* T(TgxTreeListNode* n) { return static_cast<TgxTreeListTextNode*>(n); }
  int GetImageIndex(TgxTreeListNode* n) override { return T(n)->FImageIndex; }
  int GetSelectedIndex(TgxTreeListNode* n) override { return T(n)->FSelectedIndex; }
  int GetStateIndex(TgxTreeListNode* n) override { return T(n)->FStateIndex; }
  Variant GetNodeValue(TgxTreeListNode* n, int c) override { return Variant(T(n)->Text(c)); }
  std::string GetNodeString(TgxTreeListNode* n, int c) override { return T(n)->Text(c); }
  void SetImageIndex(TgxTreeListNode* n, int v) override { T(n)->FImageIndex = v; }
  void SetSelectedIndex(TgxTreeListNode* n, int v) override { T(n)->FSelectedIndex = v; }
  void SetStateIndex(TgxTreeListNode* n, int v) override { T(n)->FStateIndex = v; }
  void SetNodeString(TgxTreeListNode* n, int c, const std::string& v) override { T(n)->SetText(c, v); }
  void SetNodeValue(TgxTreeListNode* n, int c, const Variant& v) override { T(n)->SetText(c, v.AsString()); }
  Variant GetSortValue(TgxTreeListNode* n, int c) override { return Variant(T(n)->Text(c)); }
  // Sorting takes two columns, 0 then 1, with column 1 in descending order.
  int GetSortedColumnCount() override { return 2; }
  int GetSortedColumn(int i) override { return i; }
  bool IsSortedColumnDesc(int i) override { return i == 1; }
};

// Converts a steady_clock duration to milliseconds as a double.
double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs f once and returns its wall time in milliseconds.
template <class F>
double Time(F f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return Ms(std::chrono::steady_clock::now() - start);
}

// The node count of one run and the milliseconds of each timed operation.
struct Figures {
  int nodes = 0;
  double build = 0, expand = 0, collapse = 0, sort = 0, remove = 0, focus = 0;
};

// Two top-level nodes, each holding half the tree: K children of 10 children of 4 children.
Figures Run(int total) {
  Figures f;
  BenchTree tree;
  // Adds aoMultiSort to the tree's existing options, for the two-column sort timed below.
  tree.SetOptionsEx(tree.OptionsEx() | aoMultiSort);
  // A fixed seed gives the same labels on every run, so the timings can be repeated.
  std::mt19937 rng(1);
  const char* groups[] = {"alpha", "beta", "gamma", "delta"};
  auto label = [&](TgxTreeListNode* n) {
    n->SetStrings(0, groups[rng() % 4]);
    n->SetStrings(1, std::to_string(rng() % 1000));
  };
  // One child of a top node brings 10 children of its own, and each of those brings 4, so 1 + 10 +
  // 40 = 51 nodes.
  const int perBranch = 1 + 10 + 40;
  // For total 10000: (5000 - 1) / 51 = 98 branches per top node, so f.nodes = 2 * (1 + 98 * 51) =
  // 9998. For 100000: k = 980 and f.nodes = 99962. The count is always at or under the total asked
  // for.
  const int k = (total / 2 - 1) / perBranch;
  f.build = Time([&] {
    // The whole build sits in one BeginUpdate/EndUpdate pair, so the work of EndUpdate is part of
    // the build time.
    tree.BeginUpdate();
    for (int t = 0; t < 2; ++t) {
      TgxTreeListNode* top = tree.Add();
      label(top);
      for (int i = 0; i < k; ++i) {
        TgxTreeListNode* a = top->AddChild();
        label(a);
        for (int j = 0; j < 10; ++j) {
          TgxTreeListNode* b = a->AddChild();
          label(b);
          for (int m = 0; m < 4; ++m) label(b->AddChild());
        }
      }
    }
    tree.EndUpdate();
  });
  // The count comes from the shape of the tree, not from counting the nodes; the expand check
  // below compares it with the rows shown.
  f.nodes = 2 * (1 + k * perBranch);
  // Applies act to each top-level node inside one update bracket.
  auto everyTop = [&](const std::function<void(TgxTreeListNode*)>& act) {
    tree.BeginUpdate();
    for (int i = 0; i < tree.Count(); ++i) act(tree.Items(i));
    tree.EndUpdate();
  };
  f.expand = Time([&] { everyTop([](TgxTreeListNode* n) { n->Expand(true); }); });
  // Prints only when the rows shown after a full expand differ from the node count.
  if (tree.DisplayRowCount() != f.nodes) std::printf("expand all shows %d rows\n", tree.DisplayRowCount());
  f.collapse = Time([&] { everyTop([](TgxTreeListNode* n) { n->Collapse(true); }); });
  // The tree is expanded again, untimed, so the sort and the delete work on a fully expanded tree.
  everyTop([](TgxTreeListNode* n) { n->Expand(true); });
  f.sort = Time([&] { tree.SortColumn(-1); });
  // Item 0 is the first top node, and its subtree holds 1 + k * 51 nodes, half the tree.
  f.remove = Time([&] { tree.Items(0)->Delete(); });
  f.focus = Time([&] {
    // Each pass jumps the focus to the last node and back to row 0; the time is for all 1000
    // passes.
    for (int i = 0; i < 1000; ++i) {
      tree.SetFocusedNode(tree.LastNode(), 0, true);
      tree.SetFocusedAbsoluteIndex(0);
    }
  });
  return f;
}

}  // namespace

int main() {
  // Each size is built in its own tree, which is destroyed when Run returns.
  Figures small = Run(10000), large = Run(100000);
  std::printf("tree list node model: %d and %d nodes (ms)\n", small.nodes, large.nodes);
  auto row = [](const char* name, double a, double b) {
    // The ratio is large over small, and 0 when the small time is 0. For example, 2 ms and 23 ms
    // print a ratio of 11.5.
    std::printf("  %-34s %9.2f %9.2f   ratio %5.1f\n", name, a, b, a > 0 ? b / a : 0.0);
  };
  row("build", small.build, large.build);
  row("expand all", small.expand, large.expand);
  row("collapse all", small.collapse, large.collapse);
  row("sort by two columns", small.sort, large.sort);
  row("delete a subtree of half the nodes", small.remove, large.remove);
  row("focus last and first row (x1000)", small.focus, large.focus);
  return 0;
}
