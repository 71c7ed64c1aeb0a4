// The inspector's node tree without a window: structure, display order, moving, expanding and what
// freeing a node does to the focus and the top row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/InspectorLayout.h"
#include "grids/InspectorNodes.h"

namespace {

// Records each focus change reported through DoChangeNode and counts LayoutChanged calls. The
// destructor frees the nodes itself, so the overrides and the recording fields still exist while
// nodes are destroyed; a base destructor would no longer reach them.
class Owner : public TgxInspectorNodeOwner {
public:
  ~Owner() override { DestroyNodes(); }
  std::vector<std::pair<TgxInspectorNode*, TgxInspectorNode*>> changes;
  int layouts = 0;

protected:
  void DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) override { changes.push_back({oldNode, node}); }
  void LayoutChanged() override { ++layouts; }
};

// a
//   a1
//   a2
//     a21
// b
// c
struct Tree {
  Owner owner;
  TgxInspectorNode *a, *a1, *a2, *a21, *b, *c;
  // All six nodes start at the top level in this order and are then moved under their parents,
  // which gives the tree drawn above.
  Tree() {
    a = owner.Add();
    a1 = owner.Add();
    a2 = owner.Add();
    a21 = owner.Add();
    b = owner.Add();
    c = owner.Add();
    a1->MoveTo(a, natAddChild);
    a2->MoveTo(a, natAddChild);
    a21->MoveTo(a2, natAddChild);
    // Collapsing and focusing both produce events, so the record is cleared after each. Every test
    // starts with nothing recorded, everything collapsed and a focused.
    owner.FullCollapse();
    owner.changes.clear();
    owner.SetFocusedNode(a);
    owner.changes.clear();
  }
  std::string Order() {
    std::string s;
    // GetNext follows the display order, so only visible nodes are listed: with everything
    // collapsed this yields "a b c ".
    for (TgxInspectorNode* n = owner.FirstNode(); n; n = n->GetNext()) s += Name(n) + " ";
    return s;
  }
  std::string Name(TgxInspectorNode* n) {
    if (!n) return "nil";
    // Maps a pointer back to its label for readable failures; "nil" marks a null pointer and "?" a
    // node not among the six.
    const std::pair<TgxInspectorNode*, const char*> names[] = {{a, "a"}, {a1, "a1"}, {a2, "a2"}, {a21, "a21"}, {b, "b"}, {c, "c"}};
    for (auto& p : names)
      if (p.first == n) return p.second;
    return "?";
  }
};

TEST(InspectorNodes, StructureAndDisplayOrder) {
  Tree t;
  // Count on the owner counts top-level nodes only: a, b and c give 3, though six exist.
  EXPECT_EQ(t.owner.Count(), 3);
  EXPECT_EQ(t.a->Count(), 2);
  // Index -1 and index 2 of a two-child node both return nullptr instead of failing.
  EXPECT_EQ(t.a->Items(-1), nullptr);
  EXPECT_EQ(t.a->Items(2), nullptr);
  EXPECT_EQ(t.b->IndexOf(t.a), -1) << "no children";
  EXPECT_EQ(t.a->IndexOf(t.a2), 1);
  EXPECT_EQ(t.a21->Level(), 2);
  EXPECT_EQ(t.a2->Index(), 1);
  EXPECT_TRUE(t.a2->IsLast());
  EXPECT_TRUE(t.a21->HasAsParent(t.a));
  EXPECT_FALSE(t.a->HasAsParent(t.a21));
  EXPECT_FALSE(t.a->Expanded());
  EXPECT_FALSE(t.a1->IsVisible());
  EXPECT_EQ(t.Order(), "a b c ");
  EXPECT_EQ(t.owner.LastNode(), t.c);

  // Expand(false) opens only a itself; Expand(true), used later, also opens the descendants, as
  // the a21 and c rows show.
  t.a->Expand(false);
  EXPECT_EQ(t.Order(), "a a1 a2 b c ") << "a2 is collapsed";
  EXPECT_EQ(t.a->GetNext(), t.a1);
  t.a2->Expand(false);
  EXPECT_EQ(t.Order(), "a a1 a2 a21 b c ");
  // Visible indexes count from 0 in display order: a 0, a1 1, a2 2, a21 3, b 4; index 6 is one
  // past the end.
  EXPECT_EQ(t.owner.VisibleNodeCount(), 6);
  EXPECT_EQ(t.owner.VisibleIndexOf(t.a21), 3);
  EXPECT_EQ(t.owner.NodeAtVisibleIndex(4), t.b);
  EXPECT_EQ(t.owner.NodeAtVisibleIndex(6), nullptr);
  EXPECT_EQ(t.c->GetNext(), nullptr);

  // c becomes a child of the collapsed a21, so it drops out of view and b is the last visible
  // node.
  t.c->MoveTo(t.a21, natAddChild);
  EXPECT_EQ(t.owner.LastNode(), t.b) << "a21 is collapsed";
  // Collapsing and expanding recursively opens a21 too, which brings c into view right after it.
  t.a->Collapse(true);
  t.a->Expand(true);
  EXPECT_EQ(t.Order(), "a a1 a2 a21 c b ");
  EXPECT_EQ(t.owner.LastNode(), t.b);
}

TEST(InspectorNodes, ExpandedOnlyWithChildren) {
  Tree t;
  // Setting a childless node expanded is ignored.
  t.b->SetExpanded(true);
  EXPECT_FALSE(t.b->Expanded());
  t.a->Expand(false);
  // The only child leaving collapses its parent.
  t.a21->MoveTo(t.b, natAdd);
  EXPECT_FALSE(t.a2->Expanded());
  EXPECT_FALSE(t.a2->HasChildren());
  // The moved node is focused and made visible, so its new parent opens.
  t.c->MoveTo(t.b, natAddChild);
  EXPECT_TRUE(t.b->Expanded());
  EXPECT_TRUE(t.c->Focused());
}

TEST(InspectorNodes, MovesThatWouldBreakTheTreeChangeNothing) {
  Tree t;
  t.a->Expand(true);
  const std::string before = t.Order();
  // Each move here is refused: a under its own descendant, a before its own child, b onto itself,
  // and a null destination.
  t.a->MoveTo(t.a21, natAddChild);
  t.a->MoveTo(t.a1, natInsert);
  t.b->MoveTo(t.b, natAddChild);
  t.b->MoveTo(t.b, natInsert);
  t.b->MoveTo(nullptr, natAdd);
  EXPECT_EQ(t.Order(), before);
  // natAdd onto itself: to the end of its own level.
  t.a1->MoveTo(t.a1, natAdd);
  EXPECT_EQ(t.a->Items(1), t.a1);
  // natInsert goes before the destination, and the moved node takes the focus without an event.
  t.c->MoveTo(t.a, natInsert);
  EXPECT_EQ(t.owner.Items(0), t.c);
  EXPECT_EQ(t.owner.FocusedNode(), t.c);
  EXPECT_TRUE(t.owner.changes.empty());
}

TEST(InspectorNodes, CollapsingAroundTheFocusMovesItUpWithOneEvent) {
  Tree t;
  t.a->Expand(true);
  t.a21->SetFocused(true);
  t.owner.changes.clear();
  t.a->Collapse(false);
  EXPECT_EQ(t.owner.FocusedNode(), t.a);
  // Hiding a21 moves the focus to its visible ancestor a, reported as one pair from a21 to a.
  ASSERT_EQ(t.owner.changes.size(), 1u);
  EXPECT_EQ(t.owner.changes[0].first, t.a21);
  EXPECT_EQ(t.owner.changes[0].second, t.a);
}

TEST(InspectorNodes, FocusingAHiddenNodeExpandsItsAncestors) {
  Tree t;
  // Focusing a21 opens a and a2 and records one event; focusing it again adds none.
  t.owner.SetFocusedNode(t.a21);
  EXPECT_TRUE(t.a21->IsVisible());
  EXPECT_TRUE(t.a->Expanded());
  t.owner.SetFocusedNode(t.a21);
  EXPECT_EQ(t.owner.changes.size(), 1u) << "no event without a change";
}

TEST(InspectorNodes, FreeingANodeMovesFocusAndTopRow) {
  struct Case {
    const char* freed;
    const char* focusBefore;
    const char* focusAfter;
  } cases[] = {
      {"b", "b", "a"},    // the node before it
      {"a", "a", "b"},    // none before it: the next one
      {"a1", "a1", "a"},  // a first child: its parent
      {"a2", "a21", "a1"},  // the focus inside the freed subtree goes with it
  };
  // Each case builds a fresh tree, because the previous one lost a node.
  for (const Case& c : cases) {
    Tree t;
    t.a->Expand(true);
    auto byName = [&](const std::string& name) {
      for (TgxInspectorNode* n : {t.a, t.a1, t.a2, t.a21, t.b, t.c})
        if (t.Name(n) == name) return n;
      // The cast gives both return statements the same type for the lambda's deduced return type.
      return static_cast<TgxInspectorNode*>(nullptr);
    };
    t.owner.SetFocusedNode(byName(c.focusBefore));
    // Deleting a node detaches it from the owner and moves the focus. Freeing a2 also frees a21,
    // so the focus goes to a1, the node shown before a2.
    delete byName(c.freed);
    EXPECT_EQ(t.Name(t.owner.FocusedNode()), c.focusAfter) << c.freed;
  }
}

TEST(InspectorNodes, FreeingTheLastNodeLeavesNoFocusAndNoTop) {
  Owner owner;
  TgxInspectorNode* only = owner.Add();
  // The first node added becomes both the top row and the focused node.
  EXPECT_EQ(owner.TopNode(), only);
  EXPECT_EQ(owner.FocusedNode(), only);
  delete only;
  EXPECT_EQ(owner.TopNode(), nullptr);
  EXPECT_EQ(owner.FocusedNode(), nullptr);
  EXPECT_EQ(owner.Count(), 0);

  Tree t;
  t.a->Expand(true);
  // ClearNodes on six nodes raises LayoutChanged exactly once.
  const int layouts = t.owner.layouts;
  t.owner.ClearNodes();
  EXPECT_EQ(t.owner.Count(), 0);
  EXPECT_EQ(t.owner.FocusedNode(), nullptr);
  EXPECT_EQ(t.owner.layouts, layouts + 1) << "one relayout for the lot";
}

}  // namespace

namespace {

// Each case is position, width, minimum and expected result. 140 in 150 with minimum 30 gives 120,
// that is 150 minus 30, and 10 gives 30. A width below twice the minimum gives the minimum.
TEST(InspectorLayout, DividerStaysBetweenTheMinimumColumns) {
  struct Case {
    int pos, width, min, expected;
  } cases[] = {
      {75, 150, 30, 75},  {10, 150, 30, 30},  {140, 150, 30, 120},
      {75, 50, 30, 30},   // narrower than two columns: the caption column keeps its minimum
      {75, 0, 30, 30},    {-5, 0, 20, 20},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampDivider(c.pos, c.width, c.min), c.expected) << c.pos << " " << c.width;
}

TEST(InspectorLayout, AutomaticWidthKeepsTheDividersShare) {
  // The second argument is scaled by the new width over the saved width: 75 times 300 over 150 is
  // 150. 1000000 times 2000000 over 1000001 is 1999998, whose product exceeds 32 bits. A saved
  // width of 0 returns the first argument.
  EXPECT_EQ(ScaleDivider(75, 75, 150, 300), 150);
  EXPECT_EQ(ScaleDivider(75, 75, 150, 0), 0) << "clamped afterwards";
  EXPECT_EQ(ScaleDivider(60, 75, 0, 300), 60) << "a saved width of 0 divides nothing";
  EXPECT_EQ(ScaleDivider(75, 1000000, 1000001, 2000000), 1999998) << "no overflow";
}

TEST(InspectorLayout, HitKindsAlongARow) {
  TgxInspectorRowGeometry plain{1, false, false}, parent{0, true, false}, category{0, true, true};
  struct Case {
    int x;
    const TgxInspectorRowGeometry* row;
    TgxInspectorHitKind kind;
  } cases[] = {
      {3, &plain, ihIndent},      {25, &plain, ihCaption},   {74, &plain, ihDivider}, {77, &plain, ihDivider},
      {78, &plain, ihValue},      {3, &parent, ihButton},    {12, &parent, ihCaption}, {3, &category, ihButton},
      {75, &category, ihCaption}, {140, &category, ihCaption},
  };
  // With a divider at 75, x from 74 to 77 hits the divider and 78 hits the value; on the category
  // geometry, 75 and 140 are still caption.
  for (const Case& c : cases) EXPECT_EQ(HitTestRow(c.x, *c.row, 10, 75, false), c.kind) << c.x;
  // The true last argument widens the button zone, so x 11 on the parent row is a button, whereas
  // 12 in the other style is caption.
  EXPECT_EQ(HitTestRow(11, parent, 10, 75, true), ihButton) << "2 more pixels in the standard style";
}

}  // namespace
