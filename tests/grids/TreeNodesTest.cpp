/*
 * Exercises the tree list's node model without a window, through TestTree: structure queries, the
 * display-order index that maps visible rows to nodes, expansion with its asking and announcing
 * events, deletion and where focus, top and anchor move, focusing, selecting, defaults, clamps and
 * sorting. Trees are built from a short text form in which a(b,c) gives a with children b and c;
 * Rows() prints the visible rows and AllNodes() every node in tree order. Several tests count
 * index rebuilds or ask HasDisplayOrderIndex, because the index is dropped inside update brackets
 * and rebuilt when the last one closes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "tests/grids/TreeTestModel.h"

namespace {

void ExpandAll(TestTree& t) {
  // Expand(true) on each top-level node opens all of its descendants as well.
  for (int i = 0; i < t.Count(); ++i) t.Items(i)->Expand(true);
}

}  // namespace

TEST(TreeNodes, NilOwnerIsRefusedWithItsMessage) {
  try {
    // Creating a node without an owner must throw before the node can be used.
    TgxTreeListTextNode node(nullptr);
    FAIL() << "no error";
  } catch (const EInvalidgxTreeListOperation& e) {
    EXPECT_STREQ(e.what(), "Invalid Owner TgxTreeListNode");
  }
}

TEST(TreeNodes, StructureQueries) {
  TestTree t;
  t.Build("a(b,c(d)),e");
  TgxTreeListNode *a = t.Find("a"), *b = t.Find("b"), *c = t.Find("c"), *d = t.Find("d"), *e = t.Find("e");
  EXPECT_EQ(t.Count(), 2);
  // Indexes out of range on either side give null rather than failing.
  EXPECT_EQ(t.Items(2), nullptr);
  EXPECT_EQ(t.Items(-1), nullptr);
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a->Items(2), nullptr);
  EXPECT_EQ(a->IndexOf(c), 1);
  // IndexOf looks only at direct children, so the grandchild d gives -1, and so does a node that
  // is not a child at all.
  EXPECT_EQ(a->IndexOf(d), -1);
  EXPECT_EQ(d->IndexOf(a), -1);
  EXPECT_EQ(c->Index(), 1);
  // Index counts among siblings: e is the second top-level node.
  EXPECT_EQ(e->Index(), 1);
  EXPECT_EQ(d->Level(), 2);
  EXPECT_EQ(a->Level(), 0);
  EXPECT_TRUE(c->IsLast());
  EXPECT_FALSE(b->IsLast());
  EXPECT_TRUE(e->IsLast());
  EXPECT_TRUE(d->HasAsParent(a));
  // A node does not count as its own parent.
  EXPECT_FALSE(a->HasAsParent(a));
  EXPECT_FALSE(e->HasAsParent(a));
  EXPECT_TRUE(a->HasChildren());
  EXPECT_FALSE(b->HasChildren());
  // d lies under collapsed nodes, so it is not visible, while the top-level a always is.
  EXPECT_FALSE(d->IsVisible());
  EXPECT_TRUE(a->IsVisible());
  // InsertChild puts the node before the given sibling.
  TgxTreeListNode* x = a->InsertChild(c);
  x->SetStrings(0, "x");
  EXPECT_EQ(t.AllNodes(), "a b x c d e");
  // AddFirst puts the new node in front of all top-level nodes.
  TgxTreeListNode* f = t.AddFirst();
  f->SetStrings(0, "f");
  EXPECT_EQ(t.AllNodes(), "f a b x c d e");
}

TEST(TreeNodes, DisplayOrderFollowsExpansion) {
  TestTree t;
  t.Build("a(b(c),d),e(f)");
  EXPECT_EQ(t.Rows(), "a e");
  t.Find("a")->SetExpanded(true);
  EXPECT_EQ(t.Rows(), "a b d e");
  // A collapsed node with children: its next row skips them.
  EXPECT_EQ(t.Find("b")->GetNextNode(), t.Find("d"));
  t.Find("b")->SetExpanded(true);
  EXPECT_EQ(t.Rows(), "a b c d e");
  // AbsoluteIndex is the display row: c is the third row, index 2, while f, under the collapsed e,
  // has no row and gives -1.
  EXPECT_EQ(t.Find("c")->AbsoluteIndex(), 2);
  EXPECT_EQ(t.Find("f")->AbsoluteIndex(), -1);
  // The prior row of the first child is its parent; of a sibling, that sibling's last row.
  EXPECT_EQ(t.Find("b")->GetPriorNode(), t.Find("a"));
  // The prior row of d is c, the last visible row under its previous sibling b.
  EXPECT_EQ(t.Find("d")->GetPriorNode(), t.Find("c"));
  EXPECT_EQ(t.Find("e")->GetPriorNode(), t.Find("d"));
  EXPECT_EQ(t.Find("a")->GetPriorNode(), nullptr);
  EXPECT_EQ(t.Find("e")->GetNextNode(), nullptr);
  EXPECT_EQ(t.LastNode(), t.Find("e"));
  t.Find("e")->SetExpanded(true);
  EXPECT_EQ(t.LastNode(), t.Find("f"));
  // Six rows are now shown, a b c d e f, so position 6 lies past the end.
  EXPECT_EQ(t.DisplayRowCount(), 6);
  EXPECT_EQ(t.NodeAtDisplayPos(5), t.Find("f"));
  EXPECT_EQ(t.NodeAtDisplayPos(6), nullptr);
}

// The display-order index against a walk of the tree after random structure changes, inside and
// outside update brackets.
TEST(TreeNodes, DisplayIndexAgreesWithTheTreeAfterRandomChanges) {
  // The fixed seed makes the random changes the same on every run.
  std::mt19937 rng(7);
  TestTree t;
  int next = 0;
  std::vector<TgxTreeListNode*> all;
  // Collects every node, shown or not, so random picks can also land in collapsed subtrees.
  auto refresh = [&] {
    all.clear();
    std::function<void(TgxTreeListNode*)> add = [&](TgxTreeListNode* n) {
      all.push_back(n);
      for (int i = 0; i < n->Count(); ++i) add(n->Items(i));
    };
    for (int i = 0; i < t.Count(); ++i) add(t.Items(i));
  };
  // The expected display order, from a walk that enters only expanded nodes, to check the index
  // against.
  auto expected = [&] {
    std::vector<TgxTreeListNode*> rows;
    std::function<void(TgxTreeListNode*)> walk = [&](TgxTreeListNode* n) {
      rows.push_back(n);
      if (n->Expanded())
        for (int i = 0; i < n->Count(); ++i) walk(n->Items(i));
    };
    for (int i = 0; i < t.Count(); ++i) walk(t.Items(i));
    return rows;
  };
  for (int step = 0; step < 600; ++step) {
    // About one step in five runs five changes inside one update bracket, so the index is also
    // checked after a batch.
    bool bracket = rng() % 5 == 0;
    if (bracket) t.BeginUpdate();
    int ops = bracket ? 5 : 1;
    for (int k = 0; k < ops; ++k) {
      refresh();
      // Ops 0-1 add a top-level node, 2-4 add a child, 5-7 toggle expansion, and 8-9 delete, but
      // only once more than 20 nodes exist; with no nodes yet, the first branch always adds.
      int op = static_cast<int>(rng() % 10);
      TgxTreeListNode* n = all.empty() ? nullptr : all[rng() % all.size()];
      if (!n || op < 2) {
        t.Add()->SetStrings(0, std::to_string(next++));
      } else if (op < 5) {
        n->AddChild()->SetStrings(0, std::to_string(next++));
      } else if (op < 8) {
        n->SetExpanded(!n->Expanded());
      } else if (all.size() > 20) {
        n->Delete();
      }
    }
    if (bracket) t.EndUpdate();
    // After each step the index must be back, unless the tree is empty.
    ASSERT_TRUE(t.HasDisplayOrderIndex() || t.Count() == 0);
    std::vector<TgxTreeListNode*> rows = expected();
    ASSERT_EQ(t.DisplayRowCount(), static_cast<int>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
      ASSERT_EQ(rows[i]->AbsoluteIndex(), static_cast<int>(i));
      ASSERT_EQ(t.NodeAtDisplayPos(static_cast<int>(i)), rows[i]);
      // Next and prior must agree with the walk at every row, including null past either end.
      ASSERT_EQ(rows[i]->GetNextNode(), i + 1 < rows.size() ? rows[i + 1] : nullptr);
      ASSERT_EQ(rows[i]->GetPriorNode(), i > 0 ? rows[i - 1] : nullptr);
    }
    // The focused node is always alive and, when set, found in the tree.
    refresh();
    if (t.FocusedNode()) {
      ASSERT_NE(std::find(all.begin(), all.end(), t.FocusedNode()), all.end());
    }
    if (t.TopNode()) {
      ASSERT_NE(std::find(all.begin(), all.end(), t.TopNode()), all.end());
    }
  }
}

TEST(TreeNodes, ExpandedNeedsChildrenAndAsksFirst) {
  TestTree t;
  t.Build("a(b(c)),d");
  std::vector<std::string> events;
  t.OnExpanding = [&](TObject*, TgxTreeListNode* n, bool&) { events.push_back("expanding " + TestTree::Name(n)); };
  t.OnExpanded = [&](TObject*, TgxTreeListNode* n) { events.push_back("expanded " + TestTree::Name(n)); };
  t.OnCollapsing = [&](TObject*, TgxTreeListNode* n, bool& allow) {
    events.push_back("collapsing " + TestTree::Name(n));
    // Only the collapse of b is refused.
    allow = TestTree::Name(n) != "b";
  };
  t.OnCollapsed = [&](TObject*, TgxTreeListNode* n) { events.push_back("collapsed " + TestTree::Name(n)); };
  // No button: nothing happens and nothing fires.
  t.Find("d")->SetExpanded(true);
  EXPECT_FALSE(t.Find("d")->Expanded());
  EXPECT_TRUE(events.empty());
  t.Find("a")->Expand(true);
  EXPECT_EQ(t.Rows(), "a b c d");
  // Expand(true) also opens b, parent first, each with its asking and its announcing event; c has
  // no children and fires nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"expanding a", "expanded a", "expanding b", "expanded b"}));
  events.clear();
  // A refused collapse leaves expansion and focus alone.
  t.Find("c")->SetFocused(true);
  // The collapse is asked for and refused by the handler.
  t.Find("b")->SetExpanded(false);
  EXPECT_TRUE(t.Find("b")->Expanded());
  EXPECT_EQ(t.FocusedNode(), t.Find("c"));
  // Collapsing an ancestor of the focused node focuses the collapsed node first.
  t.Find("a")->SetExpanded(false);
  // The focus moves to a, the node being collapsed, before c disappears from the rows.
  EXPECT_EQ(t.FocusedNode(), t.Find("a"));
  EXPECT_EQ(t.Rows(), "a d");
  EXPECT_EQ(events.back(), "collapsed a");
}

TEST(TreeNodes, HasChildrenStaysTrueWithChildren) {
  TestTree t;
  t.Build("a(b),c");
  TgxTreeListNode* a = t.Find("a");
  // Clearing the flag has no effect while real children exist.
  a->SetHasChildren(false);
  EXPECT_TRUE(a->HasChildren());
  TgxTreeListNode* c = t.Find("c");
  c->SetHasChildren(true);  // a button without children, as a lazy-loading tree does
  EXPECT_TRUE(c->HasChildren());
  c->SetExpanded(true);
  EXPECT_TRUE(c->Expanded());
  // rebuilds counts the model's index rebuilds, so adding a child under the buttoned leaf must
  // bump it.
  int before = t.rebuilds;
  c->AddChild()->SetStrings(0, "d");  // still announced, so the index knows it
  EXPECT_GT(t.rebuilds, before);
  EXPECT_EQ(t.Rows(), "a c d");
}

TEST(TreeNodes, DeletingTheLastChildCollapsesTheParent) {
  TestTree t;
  t.Build("a(b),c(d)");
  // Expand(false) opens only a itself.
  t.Find("a")->Expand(false);
  t.Find("b")->Delete();
  EXPECT_FALSE(t.Find("a")->Expanded());
  EXPECT_FALSE(t.Find("a")->HasChildren());
  // Unless the tree says the parent still has children.
  t.keepButtons = true;
  t.Find("c")->Expand(false);
  t.Find("d")->Delete();
  EXPECT_FALSE(t.Find("c")->Expanded());
  // c collapses anyway but keeps its button, because the model reports children.
  EXPECT_TRUE(t.Find("c")->HasChildren());
}

// References to a deleted node move to the node before it (its previous sibling, or its parent), or
// after it when there is none before.
TEST(TreeNodes, DeletionMovesFocusTopAndAnchor) {
  struct Case {
    const char* tree;
    const char* expand;
    const char* focus;
    const char* remove;
    const char* focusAfter;
  };
  const Case cases[] = {
      {"a,b,c", "", "b", "b", "a"},              // previous sibling
      {"a,b,c", "", "a", "a", "b"},              // first: the next row
      {"a(b,c),d", "a", "b", "b", "a"},          // first child: the parent
      {"a(b(x),c),d", "ab", "c", "c", "b"},      // previous sibling itself, not its last row
      {"a(b(x),c),d", "ab", "x", "b", "a"},      // a focused descendant goes with its subtree
      {"a(b),c", "a", "a", "a", "c"},            // the first top-level subtree: the next node
      {"a,b", "", "a", "b", "a"},                // another node keeps the focus
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tree) + " delete " + c.remove);
    TestTree t;
    t.Build(c.tree);
    // Each character names one node to expand one level, in order, so "ab" opens a and then b.
    for (const char* e = c.expand; *e; ++e) t.Find(std::string(1, *e))->Expand(false);
    t.Find(c.focus)->SetFocused(true);
    // The anchor is put on the focused node, so both references can be checked to move to the same
    // place.
    t.SetSelectionAnchor(t.Find(c.focus));
    t.Find(c.remove)->Delete();
    EXPECT_EQ(TestTree::Name(t.FocusedNode()), c.focusAfter);
    EXPECT_EQ(TestTree::Name(t.SelectionAnchor()), c.focusAfter);
  }
}

TEST(TreeNodes, DeletingAnExpandedSubtreeAnnouncesItOnceAsVisible) {
  TestTree t;
  t.Build("a(b(c),d),e");
  t.Find("a")->Expand(true);
  t.Find("a")->Delete();
  // Nodes are reported children first and parent last; only a, the root of the removed subtree, is
  // reported as visible, although b, c and d were shown rows too.
  EXPECT_EQ(t.deleted, (std::vector<std::pair<std::string, bool>>{
                           {"c", false}, {"b", false}, {"d", false}, {"a", true}}));
  EXPECT_EQ(t.Rows(), "e");
  // a had nothing before it, so focus and top move to e, the next node.
  EXPECT_EQ(t.FocusedNode(), t.Find("e"));
  EXPECT_EQ(t.TopNode(), t.Find("e"));
}

TEST(TreeNodes, DeletingTheLastNodeLeavesAnEmptyTree) {
  TestTree t;
  t.OnChangeColumn = [](TObject*, TgxTreeListNode*, int) {};
  t.Build("a(b)");
  t.Find("a")->Expand(false);
  // Row select is turned off so that column 1 stays focused until the deletion.
  t.SetOptions((t.Options() | aoMultiSelect) & ~aoRowSelect);
  t.SetFocusedNode(t.Find("b"), 1, false);
  ASSERT_EQ(t.FocusedColumn(), 1);
  t.Find("b")->SetSelected(true);
  t.Find("a")->Delete();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.TopNode(), nullptr);
  EXPECT_EQ(t.FocusedNode(), nullptr);
  // With no node left, every reference resets: the column to -1, the anchor and top to null, and
  // the absolute index reads 0.
  EXPECT_EQ(t.FocusedColumn(), -1);
  EXPECT_EQ(t.GetSelectedCount(), 0);
  EXPECT_EQ(t.SelectionAnchor(), nullptr);
  EXPECT_EQ(t.FocusedAbsoluteIndex(), 0);
  EXPECT_EQ(t.LastNode(), nullptr);
}

// Deleting a large subtree rebuilds the display-order index once, not once per node.
TEST(TreeNodes, DeletingALargeSubtreeRebuildsTheIndexOnce) {
  TestTree t;
  // The tree is built inside a bracket, so construction is not counted with the deletion.
  t.BeginUpdate();
  TgxTreeListNode* root = t.Add();
  t.Add()->SetStrings(0, "other");
  for (int i = 0; i < 200; ++i) {
    TgxTreeListNode* n = root->AddChild();
    for (int j = 0; j < 10; ++j) n->AddChild();
  }
  t.EndUpdate();
  // Fully expanded, the subtree gives 2201 rows in the index: the root, 200 children and 2000
  // grandchildren.
  root->Expand(true);
  t.rebuilds = 0;
  root->Delete();
  EXPECT_LE(t.rebuilds, 1);
  EXPECT_EQ(t.Rows(), "other");
  // Inside an update bracket: none until the bracket closes.
  TgxTreeListNode* r2 = t.Add();
  // r2 is built outside any bracket, so the counter is reset only after the bracket opens.
  for (int i = 0; i < 100; ++i) r2->AddChild();
  t.BeginUpdate();
  t.rebuilds = 0;
  r2->Delete();
  EXPECT_EQ(t.rebuilds, 0);
  t.EndUpdate();
  EXPECT_EQ(t.rebuilds, 1);
}

TEST(TreeNodes, ClearNodesAndUpdateLock) {
  TestTree t;
  t.Build("a(b),c");
  t.EndUpdate();  // without a matching BeginUpdate: the lock stays at 0 and the layout is redone
  EXPECT_EQ(t.UpdateLock(), 0);
  t.BeginUpdate();
  t.BeginUpdate();
  // Any open bracket drops the index; the rows are then found by walking the tree.
  EXPECT_FALSE(t.HasDisplayOrderIndex());
  EXPECT_EQ(t.Rows(), "a c");  // found by walking meanwhile
  t.EndUpdate();
  // One bracket is still open: brackets nest, and only the outer EndUpdate rebuilds.
  EXPECT_FALSE(t.HasDisplayOrderIndex());
  t.EndUpdate();
  EXPECT_TRUE(t.HasDisplayOrderIndex());
  t.ClearNodes();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.FocusedNode(), nullptr);
  // a, b and c are each reported once as deleted.
  EXPECT_EQ(t.deleted.size(), 3u);
}

TEST(TreeNodes, FreshTreeDefaults) {
  TestTree t;
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.FocusedNode(), nullptr);
  EXPECT_EQ(t.FocusedColumn(), -1);
  EXPECT_EQ(t.Options(), 0x0037);
  EXPECT_EQ(t.OptionsEx(), 0x303Eu);
  EXPECT_TRUE(t.IsRowSelect());
  EXPECT_FALSE(t.IsMultiSelect());
  EXPECT_TRUE(t.IsDragExpand());
  EXPECT_TRUE(t.ShowHeader());
  EXPECT_FALSE(t.ShowBands());
  EXPECT_EQ(t.IndentDesc(), 20);
  EXPECT_EQ(t.DefaultRowHeight(), 18);
  EXPECT_FALSE(t.DefaultRowHeightAssigned());
  EXPECT_EQ(t.ArrowsColor, clLime);
  EXPECT_EQ(t.TreeLineStyle, tlDot);
  EXPECT_EQ(t.WaitForExpandNodeTime, 500u);
  // The first node added becomes the top and the focused node.
  TgxTreeListNode* a = t.Add();
  EXPECT_EQ(t.TopNode(), a);
  EXPECT_EQ(t.FocusedNode(), a);
}

TEST(TreeNodes, PropertyClamps) {
  TestTree t;
  t.SetPreviewLines(100);
  // Preview lines are clamped to the range 0 to 60.
  EXPECT_EQ(t.PreviewLines(), 60);
  t.SetPreviewLines(-1);
  EXPECT_EQ(t.PreviewLines(), 0);
  t.SetIndentDesc(-5);
  EXPECT_EQ(t.IndentDesc(), 0);
  t.SetCustomizingRowCount(1);
  // The customizing row count is raised to at least 2.
  EXPECT_EQ(t.CustomizingRowCount(), 2);
  t.SetRowSeparatorLineWidth(0);
  // Line widths are raised to at least 1.
  EXPECT_EQ(t.RowSeparatorLineWidth(), 1);
  t.SetFixedBandLineWidth(-3);
  EXPECT_EQ(t.FixedBandLineWidth(), 1);
  t.SetShowRoot(false);
  EXPECT_FALSE(t.ShowRoot());
  t.SetPaintStyle(psOutlook);
  // The Outlook paint style turns ShowRoot on despite the earlier false.
  EXPECT_TRUE(t.ShowRoot());
  EXPECT_FALSE(t.StoredShowRoot());
  t.SetDefaultRowHeight(18);
  // Setting the default value explicitly still counts as assigned.
  EXPECT_TRUE(t.DefaultRowHeightAssigned());
}

TEST(TreeNodes, DataNeedsTheOwnersConsent) {
  TestTree t;
  TgxTreeListNode* a = t.Add();
  int value = 5;
  EXPECT_TRUE(a->SetData(&value));
  EXPECT_EQ(a->Data(), &value);
  t.allowData = false;
  // The model refuses the change, so SetData returns false and the old pointer stays.
  EXPECT_FALSE(a->SetData(nullptr));
  EXPECT_EQ(a->Data(), &value);
}

TEST(TreeNodes, TextNodeValues) {
  TestTree t;
  TgxTreeListNode* a = t.Add();
  EXPECT_EQ(a->ImageIndex(), 0);
  // A new text node has image 0 and selected and state indexes of -1.
  EXPECT_EQ(a->SelectedIndex(), -1);
  EXPECT_EQ(a->StateIndex(), -1);
  EXPECT_EQ(a->Strings(2), "");
  a->SetStrings(2, "z");
  // Writing column 2 grows the text list to three entries, with empty texts before it.
  EXPECT_EQ(TestTree::Text(a)->FStrings.Count(), 3);
  EXPECT_EQ(a->Strings(0), "");
  a->SetValues(1, Variant(42));
  // The value 42 is kept as the text "42".
  EXPECT_EQ(a->Values(1).AsString(), "42");
}

TEST(TreeNodes, FocusByAbsoluteIndex) {
  TestTree t;
  t.Build("a(b),c,d");
  t.Find("a")->Expand(false);
  std::vector<std::string> changes;
  t.OnChangeNode = [&](TObject* sender, TgxTreeListNode* old, TgxTreeListNode* n) {
    EXPECT_EQ(sender, &t);
    changes.push_back(TestTree::Name(old) + ">" + TestTree::Name(n));
  };
  // Indexes are clamped: -5 gives the first row a, which is already focused, and 99 gives the last
  // row d.
  t.SetFocusedAbsoluteIndex(-5);
  EXPECT_EQ(t.FocusedNode(), t.Find("a"));
  EXPECT_TRUE(changes.empty());  // already focused: no event
  t.SetFocusedAbsoluteIndex(99);
  EXPECT_EQ(t.FocusedNode(), t.Find("d"));
  t.SetFocusedAbsoluteIndex(1);
  // a is expanded, so the rows are a b c d and b is row 1.
  EXPECT_EQ(t.FocusedNode(), t.Find("b"));
  EXPECT_EQ(t.FocusedAbsoluteIndex(), 1);
  EXPECT_EQ(changes, (std::vector<std::string>{"a>d", "d>b"}));
  // Row select: no focused column; otherwise the column is kept and announced.
  EXPECT_EQ(t.FocusedColumnIndex(), 0);
  t.SetOptions(t.Options() & ~aoRowSelect);
  std::vector<int> columnEvents;
  t.OnChangeColumn = [&](TObject*, TgxTreeListNode*, int col) { columnEvents.push_back(col); };
  t.SetFocusedNode(t.Find("b"), 2, true);
  EXPECT_EQ(t.FocusedColumnIndex(), 2);
  EXPECT_TRUE(columnEvents.empty());  // same node, other column: no event on this path
  t.SetFocusedNode(t.Find("c"), 2, true);
  EXPECT_TRUE(columnEvents.empty());
  t.SetFocusedNode(t.Find("d"), 1, true);
  EXPECT_EQ(t.FocusedColumnIndex(), 1);
  EXPECT_EQ(columnEvents, std::vector<int>{1});
  // The model now has one visible column, so the stored index 1 reads as 0.
  t.columns = 1;
  EXPECT_EQ(t.FocusedColumnIndex(), 0);  // stored index beyond the visible columns
}

TEST(TreeNodes, FocusInsideAnUpdateIsOnlyStored) {
  TestTree t;
  t.Build("a,b");
  int events = 0;
  t.OnChangeNode = [&](TObject*, TgxTreeListNode*, TgxTreeListNode*) { ++events; };
  t.BeginUpdate();
  // Inside the bracket the focus is only stored; no OnChangeNode fires, not even at EndUpdate.
  t.SetFocusedNode(t.Find("b"), 0, true);
  t.EndUpdate();
  EXPECT_EQ(t.FocusedNode(), t.Find("b"));
  EXPECT_EQ(events, 0);
}

TEST(TreeNodes, MakeVisibleExpandsAndScrolls) {
  TestTree t;
  t.Build("a(b(c)),d,e,f,g,h,i");
  // Three rows fit, so scrolling is checked against a three-row window.
  t.SetVisibleRowCount(3);
  t.Find("c")->MakeVisible();
  EXPECT_TRUE(t.Find("a")->Expanded());
  EXPECT_TRUE(t.Find("b")->Expanded());
  EXPECT_EQ(t.TopNode(), t.Find("a"));  // c is row 2: within the three rows
  t.Find("h")->MakeVisible();
  EXPECT_EQ(t.TopIndex(), 5);  // h is row 7: the last of three rows starting at row 5
  t.Find("b")->MakeVisible();
  // A node above the top becomes the new top.
  EXPECT_EQ(t.TopNode(), t.Find("b"));
  t.Find("c")->MakeVisible();  // already shown: nothing scrolls
  EXPECT_EQ(t.TopNode(), t.Find("b"));
}

TEST(TreeNodes, VerticalScrollInfo) {
  TestTree t;
  t.Build("a,b,c");
  t.SetVisibleRowCount(5);
  int mn, mx, page, pos;
  t.GetVertScrollInfo(mn, mx, page, pos);
  EXPECT_EQ(mx, 0);  // everything fits
  t.SetVisibleRowCount(2);
  t.SetTopIndex(1);
  t.GetVertScrollInfo(mn, mx, page, pos);
  EXPECT_EQ(mn, 0);
  // Three rows with a page of two give the range 0 to 2 and position 1: the maximum is the last
  // row's index.
  EXPECT_EQ(mx, 2);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(pos, 1);
  EXPECT_TRUE(t.IsFirstNode(t.Find("a")));
  EXPECT_TRUE(t.IsLastNode(t.Find("c")));
  EXPECT_FALSE(t.IsLastNode(t.Find("b")));
}

TEST(TreeNodes, SelectRangeIsInclusiveInEitherDirection) {
  TestTree t;
  t.Build("a(b,c),d,e,f");
  t.SetOptions(t.Options() | aoMultiSelect);
  t.Find("a")->Expand(false);
  int countEvents = 0;
  t.OnSelectedCountChange = [&](TObject*) { ++countEvents; };
  // The ends are given in reverse, and the range still covers b, c, d and e.
  t.SelectRange(t.Find("e"), t.Find("b"));
  EXPECT_EQ(countEvents, 1);  // one bracket, one event
  std::vector<std::string> selected;
  for (TgxTreeListNode* n = t.Items(0); n; n = n->GetNextNode())
    if (n->Selected()) selected.push_back(TestTree::Name(n));
  EXPECT_EQ(selected, (std::vector<std::string>{"b", "c", "d", "e"}));
  t.ClearSelection();
  EXPECT_EQ(t.GetSelectedCount(), 0);
  // Clearing the selection counts as one more change.
  EXPECT_EQ(countEvents, 2);
  t.SelectRange(t.Find("d"), t.Find("d"));
  EXPECT_EQ(t.GetSelectedCount(), 1);
  EXPECT_EQ(t.GetSelectedItem(0), t.Find("d"));
  EXPECT_EQ(t.GetSelectedItem(1), nullptr);
}

TEST(TreeNodes, SelectedFollowsFocusOutsideMultiSelectAndAsksFirst) {
  TestTree t;
  t.Build("a,b,c");
  // Outside multi-select the focused node counts as selected.
  EXPECT_TRUE(t.Find("a")->Selected());  // focused
  EXPECT_FALSE(t.Find("b")->Selected());
  t.SetOptions(t.Options() | aoMultiSelect);
  // The handler refuses c, so c stays unselected when set.
  t.OnCanNodeSelected = [](TObject*, TgxTreeListNode* n, bool& allow) { allow = TestTree::Name(n) != "c"; };
  t.Find("b")->SetSelected(true);
  t.Find("c")->SetSelected(true);
  EXPECT_TRUE(t.Find("b")->Selected());
  EXPECT_FALSE(t.Find("c")->Selected());
  // A selected node that is deleted leaves the selection.
  t.Find("b")->Delete();
  EXPECT_EQ(t.GetSelectedCount(), 0);
  // a before c gives 1, the reverse order gives -1, and the same node gives 0.
  EXPECT_EQ(t.CompareNodeOrder(t.Find("a"), t.Find("c")), 1);
  EXPECT_EQ(t.CompareNodeOrder(t.Find("c"), t.Find("a")), -1);
  EXPECT_EQ(t.CompareNodeOrder(t.Find("c"), t.Find("c")), 0);
}

// ---- Sorting ----

namespace {
// Nodes "name:col1:col2" at the top level.
void AddRows(TestTree& t, std::initializer_list<const char*> rows) {
  // Splits each row at its colons: the first part is the name in column 0, and later parts fill
  // columns 1 and 2.
  for (const char* r : rows) {
    std::string s = r;
    TgxTreeListNode* n = t.Add();
    int col = 0;
    size_t start = 0;
    while (true) {
      size_t colon = s.find(':', start);
      n->SetStrings(col++, s.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
}
// The top-level names in order, separated by spaces.
std::string TopNames(TestTree& t) {
  std::string out;
  for (int i = 0; i < t.Count(); ++i) out += (i ? " " : "") + TestTree::Name(t.Items(i));
  return out;
}
}  // namespace

TEST(TreeSort, SingleColumnKeepsEqualKeysInTheirOrder) {
  struct Case {
    bool desc;
    const char* expected;
  };
  // The sort is stable both ways: equal keys keep their order, so descending gives b3 d3, not d3
  // b3.
  for (Case c : {Case{false, "c1 a2 e2 b3 d3"}, Case{true, "b3 d3 a2 e2 c1"}}) {
    TestTree t;
    AddRows(t, {"a2:2", "b3:3", "c1:1", "d3:3", "e2:2"});
    t.sortColumns = {{1, c.desc}};
    t.SortColumn(1);
    EXPECT_EQ(TopNames(t), c.expected) << (c.desc ? "descending" : "ascending");
  }
}

TEST(TreeSort, TwoEqualNodesKeepTheirOrder) {
  TestTree t;
  AddRows(t, {"y:1", "x:1"});
  // x and y have the same key, so the sort must leave them in insertion order.
  t.SortColumn(1);
  EXPECT_EQ(TopNames(t), "y x");
}

TEST(TreeSort, MultiColumnWithSecondDescending) {
  TestTree t;
  t.SetOptionsEx(t.OptionsEx() | aoMultiSort);
  AddRows(t, {"a:b:1", "b:a:1", "c:b:3", "d:a:2", "e:b:3", "f:a:1"});
  // Column 1 ascending, then column 2 descending: the a group orders as d(2), b(1), f(1), with b
  // before f as inserted; the b group as c(3), e(3), a(1).
  t.sortColumns = {{1, false}, {2, true}};
  t.SortColumn(1);
  EXPECT_EQ(TopNames(t), "d b f c e a");
  // First key descending too.
  t.sortColumns = {{1, true}, {2, true}};
  // The keys come from sortColumns; with both descending, the b group leads.
  t.SortColumn(-1);
  EXPECT_EQ(TopNames(t), "c e a d b f");
  // Without the multi-sort option only the first key counts.
  t.SetOptionsEx(t.OptionsEx() & ~aoMultiSort);
  t.sortColumns = {{2, false}};
  t.SortColumn(2);
  // Only column 2 counts: the 1s keep their order from the previous sort, a b f, then d with 2,
  // then c and e with 3.
  EXPECT_EQ(TopNames(t), "a b f d c e");
}

TEST(TreeSort, CompareEventDecidesAndDescendingNegates) {
  TestTree t;
  AddRows(t, {"bb", "a", "ccc"});
  // Compares by name length, so the event alone decides the order.
  t.OnCompare = [](TObject*, TgxTreeListNode* x, TgxTreeListNode* y, int& c) {
    c = static_cast<int>(TestTree::Name(x).size()) - static_cast<int>(TestTree::Name(y).size());
  };
  t.SortColumn(0);
  EXPECT_EQ(TopNames(t), "a bb ccc");
  t.sortColumns = {{0, true}};
  t.SortColumn(0);
  EXPECT_EQ(TopNames(t), "ccc bb a");
}

TEST(TreeSort, EveryLevelIsSortedAndTheIndexFollows) {
  TestTree t;
  t.Build("c(z,x,y),a(q,p),b");
  ExpandAll(t);
  // Every level is sorted, not only the top, and each stays expanded.
  t.SortColumn(0);
  EXPECT_EQ(t.Rows(), "a p q b c x y z");
  EXPECT_TRUE(t.HasDisplayOrderIndex());
  // The index is rebuilt after the sort: x is the sixth row, index 5.
  EXPECT_EQ(t.Find("x")->AbsoluteIndex(), 5);
}

TEST(TreeSort, ValuesCompareByKind) {
  struct Case {
    Variant a, b;
    int expected;
  };
  const Case cases[] = {
      {Variant(2), Variant(10), -1},
      {Variant("2"), Variant("10"), 1},   // texts compare as texts
      {Variant(2), Variant("10"), -1},    // a number against a numeric text: by value
      {Variant(5), Variant("abc"), -1},   // against another text: as text
      {Variant(), Variant(""), -1},       // empty first
      {Variant(), Variant(), 0},
      {Variant("b"), Variant("B"), 1},
      {Variant(true), Variant(0), -1},    // true is -1
  };
  // Each pair must compare as listed: kind decides how, and the empty value sorts first.
  for (const Case& c : cases) EXPECT_EQ(CompareSortValues(c.a, c.b), c.expected) << c.a.AsString() << " " << c.b.AsString();
}
