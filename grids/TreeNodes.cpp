/*
 * Keeps a tree of nodes and the list control that owns them. Each node holds its children in
 * display order, its parent and its expanded flag. The core holds the top-level nodes, the top,
 * focused, anchor and pressed references, a selection vector with a map from node to position, and
 * an optional display-order index: one list of rows and a copy sorted by pointer for binary
 * search. Node operations such as insert, delete and expand tell the core through NodeAdded,
 * NodeDeleted and NodeChanged, which re-index or repaint only when no BeginUpdate/EndUpdate
 * bracket is open. The outermost EndUpdate re-indexes once through LayoutChanged, and without an
 * index, row positions come from walking NextNodeOf.
 */
#include "grids/TreeNodes.h"

#include <algorithm>
#include <cstdlib>

#include "classlib/ResStrings.h"

// Throws every time, so a caller's following lines run only when its check passes.
void RaiseTreeListError(const std::string& Message) { throw EInvalidgxTreeListOperation(Message); }

// ---------------------------------------------------------------------------------------------------
// TgxTreeListNode

TgxTreeListNode::TgxTreeListNode(TgxTreeListCore* AOwner) : owner_(AOwner) {
  // Every node method uses owner_ without a null check, so a node without an owner is refused
  // here.
  if (!AOwner) RaiseTreeListError(LoadResString(sgxTreeListInvalidOwner));
}

TgxTreeListNode::~TgxTreeListNode() = default;

void TgxTreeListNode::Delete() {
  // A whole subtree going away is announced once as visible, by its root.
  bool parentGoing = parent_ && parent_->deleting_;
  // Asked before deleting_ is set or anything is unlinked, so the node is still whole while this
  // runs.
  owner_->CheckNodeDelete(this);
  // Set before the children go, so each child's Delete sees its parent going and is unlinked as
  // invisible, and NodeDeleted skips the per-child re-index.
  deleting_ = true;
  DeleteChildren();
  // parentGoing was read before this node's own flag was set; a subtree root is therefore
  // announced with its real visibility.
  Unlink(parentGoing);
  // The node frees itself; callers must not touch the pointer after Delete returns.
  delete this;
}

void TgxTreeListNode::Unlink(bool forceInvisible) {
  // Neighbours, last-ness and visibility are all taken before the node leaves its sibling list,
  // since none can be worked out afterwards.
  TgxTreeListNode* prevNode = GetPrevSiblingOrParent();
  // Inside a subtree that goes as a whole, references move to the parent (the node before), so the
  // next row, a walk up every ancestor, is not needed.
  TgxTreeListNode* nextNode = forceInvisible && prevNode ? nullptr : GetNextNode();
  bool wasLast = IsLast();
  bool wasVisible = !forceInvisible && IsVisible();
  // A top-level node's list is the core's nodes_, otherwise its parent's children_.
  TgxTreeListNodeList& list = owner_->SiblingList(this);
  auto it = std::find(list.begin(), list.end(), this);
  if (it != list.end()) list.erase(it);
  // Once the last child goes, the parent collapses and the owner decides whether it still shows
  // children.
  if (parent_ && parent_->children_.empty()) {
    parent_->children_.shrink_to_fit();
    parent_->hasChildren_ = owner_->NodeHasChildren(parent_);
    parent_->expanded_ = false;
  }
  // On the Delete path DeleteChildren has already emptied this; clearing drops any child pointers
  // left.
  children_.clear();
  // Sent after the erase, so NodeDeleted's nodes_.empty() check sees the tree without this node.
  owner_->NodeDeleted(this, prevNode, wasVisible, wasLast, nextNode);
}

// A Before that is null or not a child appends the new node at the end.
TgxTreeListNode* TgxTreeListNode::InsertChild(TgxTreeListNode* Before) {
  TgxTreeListNode* node = owner_->CreateNode();
  node->parent_ = this;
  auto pos = children_.end();
  if (Before) {
    auto it = std::find(children_.begin(), children_.end(), Before);
    if (it != children_.end()) pos = it;
  }
  children_.insert(pos, node);
  // Marked before NodeAdded, so the repaint of the parent done there already shows it with
  // children.
  SetHasChildren(true);
  owner_->NodeAdded(node);
  return node;
}

void TgxTreeListNode::DeleteChildren() {
  // Children first, leaves before their parents, without recursion: however deep the tree (a
  // corrupt stored tree can nest very deep), the stack does not grow.
  TgxTreeListNode* n = this;
  while (!children_.empty()) {
    while (!n->children_.empty()) {
      // this is not marked here: when DeleteChildren runs on a node that stays, its direct
      // children are announced as visible deletions.
      if (n != this) n->deleting_ = true;
      n = n->children_.front();
    }
    TgxTreeListNode* parent = n->parent_;
    n->Delete();
    n = parent;  // go on below the parent: its next child, or the parent itself once it is empty
  }
}

// Out-of-range indexes give null instead of throwing.
TgxTreeListNode* TgxTreeListNode::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return children_[static_cast<size_t>(Index)];
}

// -1 when Child is not a direct child.
int TgxTreeListNode::IndexOf(const TgxTreeListNode* Child) const {
  auto it = std::find(children_.begin(), children_.end(), Child);
  return it == children_.end() ? -1 : static_cast<int>(it - children_.begin());
}

// Position among its siblings by a linear search; -1 only if the node is missing from its sibling
// list.
int TgxTreeListNode::Index() const {
  const TgxTreeListNodeList& list = owner_->SiblingList(this);
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Top-level nodes are level 0, their children 1, and so on.
int TgxTreeListNode::Level() const {
  int level = 0;
  for (TgxTreeListNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

bool TgxTreeListNode::IsLast() const {
  const TgxTreeListNodeList& list = owner_->SiblingList(this);
  return !list.empty() && list.back() == this;
}

// True when every ancestor is expanded, so top-level nodes always qualify; scrolling is not
// considered.
bool TgxTreeListNode::IsVisible() const {
  for (TgxTreeListNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

// Only strict ancestors count: a node is not its own parent, and null gives false.
bool TgxTreeListNode::HasAsParent(const TgxTreeListNode* Node) const {
  if (!Node) return false;
  for (TgxTreeListNode* p = parent_; p; p = p->parent_)
    if (p == Node) return true;
  return false;
}

// The last row this subtree shows: a collapsed node or one without children is its own last row.
TgxTreeListNode* TgxTreeListNode::GetLastNode() {
  TgxTreeListNode* node = this;
  while (node->expanded_ && !node->children_.empty()) node = node->children_.back();
  // Example: an expanded node whose last child is collapsed returns that child.
  return node;
}

TgxTreeListNode* TgxTreeListNode::GetPrevSiblingOrParent() {
  const TgxTreeListNodeList& list = owner_->SiblingList(this);
  // The first of its siblings gets its parent, which is null for the first top-level node.
  if (!list.empty() && list.front() == this) return parent_;
  int index = Index();
  if (index >= 1) return list[static_cast<size_t>(index - 1)];
  return parent_;
}

// The row shown just above this one: with the index, the previous entry; otherwise the previous
// sibling's last shown row, or the parent.
TgxTreeListNode* TgxTreeListNode::GetPriorNode() {
  if (owner_->HasDisplayOrderIndex()) {
    int pos = owner_->DisplayOrderIndexOf(this);
    return pos < 1 ? nullptr : owner_->displayOrder_[static_cast<size_t>(pos - 1)];
  }
  TgxTreeListNode* prev = GetPrevSiblingOrParent();
  if (prev && prev != parent_) return prev->GetLastNode();
  return prev;
}

// With the index, a node under a collapsed parent is not in it and gets null; the walk through
// NextNodeOf also answers for such nodes.
TgxTreeListNode* TgxTreeListNode::GetNextNode() {
  if (owner_->HasDisplayOrderIndex()) {
    int pos = owner_->DisplayOrderIndexOf(this);
    if (pos < 0 || pos + 1 >= static_cast<int>(owner_->displayOrder_.size())) return nullptr;
    return owner_->displayOrder_[static_cast<size_t>(pos + 1)];
  }
  return owner_->NextNodeOf(this);
}

// -1 when the node is not a shown row.
int TgxTreeListNode::AbsoluteIndex() const { return owner_->DisplayPosOf(this); }

void TgxTreeListNode::SetExpanded(bool Value) {
  // Without children nothing toggles, and repeating the current state fires no events.
  if (!hasChildren_ || Value == expanded_) return;
  bool allow = true;
  // The Expanding or Collapsing handler may set allow to false and veto the change.
  if (Value)
    owner_->DoExpanding(this, allow);
  else
    owner_->DoCollapsing(this, allow);
  if (!allow) return;
  // Focus on a row that is about to hide moves to the collapsing node itself.
  if (!Value && owner_->focusedNode_ && owner_->focusedNode_->HasAsParent(this)) SetFocused(true);
  expanded_ = Value;
  // Inside an update bracket re-indexing waits for the outermost EndUpdate.
  if (owner_->updateLock_ == 0 && !owner_->destroying_) owner_->RebuildNodeIndex();
  owner_->NodeChanged(this, true);
  if (Value)
    owner_->DoExpanded(this);
  else
    owner_->DoCollapsed(this);
}

// One update bracket around the whole walk, so the index is rebuilt once at the end.
void TgxTreeListNode::Expand(bool Recurse) {
  if (!hasChildren_) return;
  owner_->BeginUpdate();
  try {
    SetExpanded(true);
    if (Recurse) {
      // Every node below, parents before children, with an explicit stack.
      std::vector<TgxTreeListNode*> stack(children_.rbegin(), children_.rend());
      // Children are pushed reversed so the first child pops first, giving parent-before-child
      // order; a vetoed node's children are still visited.
      while (!stack.empty()) {
        TgxTreeListNode* n = stack.back();
        stack.pop_back();
        if (!n->hasChildren_) continue;
        n->SetExpanded(true);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
      }
    }
  } catch (...) {
    // Restores the bracket count before the exception leaves, so later updates are not stuck.
    owner_->EndUpdate();
    throw;
  }
  owner_->EndUpdate();
}

void TgxTreeListNode::Collapse(bool Recurse) {
  if (!hasChildren_) return;
  owner_->BeginUpdate();
  try {
    if (Recurse) {
      // Children before their parents: collect in pre-order, collapse in reverse.
      std::vector<TgxTreeListNode*> order, stack(children_.rbegin(), children_.rend());
      // Pre-order collection; walking it backwards collapses the deepest nodes first, so focus
      // moves up one level at a time.
      while (!stack.empty()) {
        TgxTreeListNode* n = stack.back();
        stack.pop_back();
        order.push_back(n);
        stack.insert(stack.end(), n->children_.rbegin(), n->children_.rend());
      }
      // Nodes without children are visited too; SetExpanded returns at once for them.
      for (auto it = order.rbegin(); it != order.rend(); ++it) (*it)->SetExpanded(false);
    }
    // This node goes last, after every descendant is already collapsed.
    SetExpanded(false);
  } catch (...) {
    owner_->EndUpdate();
    throw;
  }
  owner_->EndUpdate();
}

void TgxTreeListNode::SetHasChildren(bool Value) {
  if (Value == hasChildren_) return;
  // False cannot hide real children: with two children, SetHasChildren(false) still leaves the
  // flag true.
  hasChildren_ = Value || !children_.empty();
  owner_->NodeChanged(this, false);
}

bool TgxTreeListNode::Focused() const { return owner_->focusedNode_ == this; }

// SetFocused(false) on the focused node clears focus to null and keeps the focused column.
void TgxTreeListNode::SetFocused(bool Value) {
  if (Value == Focused()) return;
  owner_->SetFocusedNode(Value ? this : nullptr, owner_->focusedColumn_, true);
}

// Without multi-select, selected means focused.
bool TgxTreeListNode::Selected() const {
  if (owner_->IsMultiSelect()) return owner_->IsNodeSelected(const_cast<TgxTreeListNode*>(this));
  return Focused();
}

void TgxTreeListNode::SetSelected(bool Value) {
  if (Value == Selected()) return;
  // The OnCanNodeSelected veto applies to deselecting as well as selecting.
  if (owner_->CanSelectNode(this)) owner_->SelectNode(this, Value);
}

// The return value tells whether the owner allowed the value to be stored.
bool TgxTreeListNode::SetData(void* Value) {
  bool allowed = owner_->CanSetNodeData();
  if (allowed) data_ = Value;
  return allowed;
}

// Images, texts and values are all kept by the owner; the node only forwards.
int TgxTreeListNode::ImageIndex() { return owner_->GetImageIndex(this); }
void TgxTreeListNode::SetImageIndex(int Value) { owner_->SetImageIndex(this, Value); }
int TgxTreeListNode::SelectedIndex() { return owner_->GetSelectedIndex(this); }
void TgxTreeListNode::SetSelectedIndex(int Value) { owner_->SetSelectedIndex(this, Value); }
int TgxTreeListNode::StateIndex() { return owner_->GetStateIndex(this); }
void TgxTreeListNode::SetStateIndex(int Value) { owner_->SetStateIndex(this, Value); }
std::string TgxTreeListNode::Strings(int Column) { return owner_->GetNodeString(this, Column); }
void TgxTreeListNode::SetStrings(int Column, const std::string& Value) {
  owner_->SetNodeString(this, Column, Value);
}
Variant TgxTreeListNode::Values(int Column) { return owner_->GetNodeValue(this, Column); }
void TgxTreeListNode::SetValues(int Column, const Variant& Value) { owner_->SetNodeValue(this, Column, Value); }
void TgxTreeListNode::MakeVisible() { owner_->MakeNodeVisible(this); }

// ---------------------------------------------------------------------------------------------------
// TgxTreeListTextNode

std::string TgxTreeListTextNode::Text(int Column) const {
  // A column past the stored texts reads as an empty string.
  if (Column < 0 || Column >= FStrings.Count()) return {};
  return FStrings.Get(Column);
}

void TgxTreeListTextNode::SetText(int Column, const std::string& Value) {
  // Negative columns are ignored; higher ones are padded, so SetText(3, "x") on one stored text
  // adds three empty strings first.
  if (Column < 0) return;
  while (FStrings.Count() <= Column) FStrings.Add("");
  FStrings.Put(Column, Value);
}

// ---------------------------------------------------------------------------------------------------
// Sort values

namespace {
// A string counts as a number only if strtod consumes all of it: "12" gives 12, "12abc" and ""
// give false. Any kind not listed is not a number here.
bool AsNumber(const Variant& v, double& out) {
  switch (v.kind()) {
    case Variant::Kind::Boolean:
    case Variant::Kind::Integer: out = v.AsInt(); return true;
    case Variant::Kind::String: {
      const std::string s = v.AsString();
      if (s.empty()) return false;
      char* end = nullptr;
      out = std::strtod(s.c_str(), &end);
      return end && *end == '\0';
    }
    default: return false;
  }
}
}  // namespace

// Empty values sort first. Two strings always compare as text, so "10" is before "9"; an integer
// 10 against the string "9" compares as numbers and gives 1. Otherwise both sides compare as text,
// and the result is always -1, 0 or 1.
int CompareSortValues(const Variant& A, const Variant& B) {
  if (A.IsEmpty() || B.IsEmpty()) return A.IsEmpty() == B.IsEmpty() ? 0 : (A.IsEmpty() ? -1 : 1);
  bool aText = A.kind() == Variant::Kind::String, bText = B.kind() == Variant::Kind::String;
  double x = 0, y = 0;
  if (!(aText && bText) && AsNumber(A, x) && AsNumber(B, y)) return x < y ? -1 : (x > y ? 1 : 0);
  int c = A.AsString().compare(B.AsString());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// TgxTreeListCore

TgxTreeListCore::TgxTreeListCore() = default;

// Also runs through DestroyNodes, whose guard makes a second call harmless.
TgxTreeListCore::~TgxTreeListCore() { DestroyNodes(); }

void TgxTreeListCore::DestroyNodes() {
  if (destroying_) return;
  // Set first: every notification below checks it and skips repaint, re-indexing and events.
  destroying_ = true;
  displayOrder_.clear();
  sortedIndex_.clear();
  // With the index dead, lookups during teardown fall back to walking the tree.
  indexAlive_ = false;
  ClearNodes();
}

TgxTreeListNodeList& TgxTreeListCore::SiblingList(TgxTreeListNode* Node) {
  return Node->parent_ ? Node->parent_->children_ : nodes_;
}

const TgxTreeListNodeList& TgxTreeListCore::SiblingList(const TgxTreeListNode* Node) const {
  return Node->parent_ ? Node->parent_->children_ : nodes_;
}

// The first child when the node is expanded, else the next sibling of the nearest node, from this
// one up through its ancestors, that is not last; null after the last row.
TgxTreeListNode* TgxTreeListCore::NextNodeOf(const TgxTreeListNode* Node) const {
  if (Node->expanded_ && !Node->children_.empty()) return Node->children_.front();
  for (const TgxTreeListNode* n = Node; n; n = n->parent_) {
    const TgxTreeListNodeList& list = SiblingList(n);
    if (!list.empty() && list.back() == n) continue;
    auto it = std::find(list.begin(), list.end(), n);
    if (it != list.end() && ++it != list.end()) return *it;
  }
  return nullptr;
}

// Adds a node at the end of the top level; AddFirst below puts it at the front.
TgxTreeListNode* TgxTreeListCore::Add() {
  TgxTreeListNode* node = CreateNode();
  nodes_.push_back(node);
  NodeAdded(node);
  return node;
}

TgxTreeListNode* TgxTreeListCore::AddFirst() {
  TgxTreeListNode* node = CreateNode();
  nodes_.insert(nodes_.begin(), node);
  NodeAdded(node);
  return node;
}

// Each Delete takes the front node out of nodes_, so the loop ends; during destruction no bracket
// is opened, because BeginUpdate would reset hot tracking and the selection count.
void TgxTreeListCore::ClearNodes() {
  if (destroying_) {
    while (!nodes_.empty()) nodes_.front()->Delete();
    return;
  }
  BeginUpdate();
  try {
    while (!nodes_.empty()) nodes_.front()->Delete();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

TgxTreeListNode* TgxTreeListCore::Items(int Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return nodes_[static_cast<size_t>(Index)];
}

// The last shown row of the whole tree, or null when it is empty.
TgxTreeListNode* TgxTreeListCore::LastNode() const {
  if (nodes_.empty()) return nullptr;
  return nodes_.back()->GetLastNode();
}

// Brackets nest. Dropping the index makes lookups walk the tree until the closing EndUpdate
// re-indexes.
void TgxTreeListCore::BeginUpdate() {
  ++updateLock_;
  ResetHotTrack();
  displayOrder_.clear();
  sortedIndex_.clear();
  BeginSelectionUpdate();
}

// LayoutChanged returns early while the count is above zero, so only the outermost EndUpdate
// re-indexes.
void TgxTreeListCore::EndUpdate() {
  if (updateLock_ > 0) --updateLock_;
  LayoutChanged();
  EndSelectionUpdate();
}

// The selected count is remembered at the outermost bracket only.
void TgxTreeListCore::BeginSelectionUpdate() {
  if (selectionLock_++ == 0) selectionMemory_ = GetSelectedCount();
}

void TgxTreeListCore::EndSelectionUpdate() {
  if (selectionLock_ == 0) return;
  // Fires once, at the outermost close, and only when the count differs from the remembered one.
  if (--selectionLock_ == 0 && selectionMemory_ != GetSelectedCount()) DoSelectedCountChange();
}

// Row select and an out-of-range column both report column 0.
int TgxTreeListCore::FocusedColumnIndex() {
  if (IsRowSelect()) return 0;
  if (focusedColumn_ < 0 || focusedColumn_ >= GetVisibleColumnCount()) return 0;
  return focusedColumn_;
}

// 0 both when there is no focus and when the focused node is not shown.
int TgxTreeListCore::FocusedAbsoluteIndex() const {
  if (!focusedNode_) return 0;
  return std::max(0, DisplayPosOf(focusedNode_));
}

int TgxTreeListCore::TopIndex() const { return topNode_ ? DisplayPosOf(topNode_) : -1; }

// Rows outside the range are clamped: with 10 rows, 15 becomes 9.
void TgxTreeListCore::SetTopIndex(int Row) {
  int rows = DisplayRowCount();
  if (rows == 0) return;
  Row = std::clamp(Row, 0, rows - 1);
  TgxTreeListNode* node = NodeAtDisplayPos(Row);
  if (node && node != topNode_) SetTopNode(node);
}

// Callers without a usable index walk the tree instead, which costs a pass per lookup.
bool TgxTreeListCore::HasDisplayOrderIndex() const {
  return indexAlive_ && !sortedIndex_.empty() && !destroying_;
}

// Binary search on sortedIndex_, which RebuildNodeIndex keeps in std::less pointer order; -1 for a
// node that is not shown.
int TgxTreeListCore::DisplayOrderIndexOf(const TgxTreeListNode* Node) const {
  auto it = std::lower_bound(sortedIndex_.begin(), sortedIndex_.end(), Node,
                             [](const std::pair<const TgxTreeListNode*, int>& e, const TgxTreeListNode* n) {
                               return std::less<const TgxTreeListNode*>()(e.first, n);
                             });
  if (it == sortedIndex_.end() || it->first != Node) return -1;
  return it->second;
}

int TgxTreeListCore::DisplayRowCount() const {
  if (HasDisplayOrderIndex()) return static_cast<int>(displayOrder_.size());
  int count = 0;
  // Without the index: every top-level node plus the children of each expanded node with children,
  // counted without recursion.
  std::vector<const TgxTreeListNodeList*> stack{&nodes_};
  while (!stack.empty()) {
    const TgxTreeListNodeList* list = stack.back();
    stack.pop_back();
    count += static_cast<int>(list->size());
    for (const TgxTreeListNode* n : *list)
      if (n->expanded_ && !n->children_.empty()) stack.push_back(&n->children_);
  }
  return count;
}

TgxTreeListNode* TgxTreeListCore::NodeAtDisplayPos(int Position) const {
  if (Position < 0) return nullptr;
  if (HasDisplayOrderIndex())
    return Position < static_cast<int>(displayOrder_.size()) ? displayOrder_[static_cast<size_t>(Position)]
                                                              : nullptr;
  // Without the index each step calls NextNodeOf, so reaching row n walks n nodes.
  TgxTreeListNode* node = nodes_.empty() ? nullptr : nodes_.front();
  for (int i = 0; node && i < Position; ++i) node = NextNodeOf(node);
  return node;
}

int TgxTreeListCore::DisplayPosOf(const TgxTreeListNode* Node) const {
  // -1 both for a null node and for one that is not shown.
  if (!Node || nodes_.empty()) return -1;
  if (HasDisplayOrderIndex()) return DisplayOrderIndexOf(Node);
  int pos = 0;
  for (const TgxTreeListNode* n = nodes_.front(); n; n = NextNodeOf(n), ++pos)
    if (n == Node) return pos;
  return -1;
}

// Each setter below acts only when the value changes; layout changes re-index, paint-only flags
// just invalidate.
void TgxTreeListCore::SetOptions(TgxTreeListOptions Value) {
  if (Value == options_) return;
  options_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetOptionsEx(TgxTreeListOptionsEx Value) {
  if (Value == optionsEx_) return;
  optionsEx_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetLayoutFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  LayoutChanged();
}

void TgxTreeListCore::SetPaintFlag(bool& flag, bool value) {
  if (flag == value) return;
  flag = value;
  InvalidateTree();
}

void TgxTreeListCore::SetPaintStyle(TgxTreeListPaintStyle Value) {
  if (Value == paintStyle_) return;
  paintStyle_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetLookAndFeel(TgxLookAndFeel Value) {
  if (Value == lookAndFeel_) return;
  lookAndFeel_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetScrollBars(TgxTreeListScrollStyle Value) {
  if (Value == scrollBars_) return;
  scrollBars_ = Value;
  UpdateScrollBars();
}

void TgxTreeListCore::SetIndentDesc(int Value) {
  Value = std::max(0, Value);
  if (Value == indentDesc_) return;
  indentDesc_ = Value;
  InvalidateTree();
}

void TgxTreeListCore::SetDefaultRowHeight(int Value) {
  // Marked as set even when the value is already the current one.
  defaultRowHeightSet_ = true;
  if (Value == defaultRowHeight_) return;
  defaultRowHeight_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetRowSeparatorLineWidth(int Value) {
  // Separator and band lines are at least one pixel wide.
  Value = std::max(1, Value);
  if (Value == rowSeparatorLineWidth_) return;
  rowSeparatorLineWidth_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetFixedBandLineWidth(int Value) {
  Value = std::max(1, Value);
  if (Value == fixedBandLineWidth_) return;
  fixedBandLineWidth_ = Value;
  LayoutChanged();
}

void TgxTreeListCore::SetPreviewLines(int Value) {
  // Preview lines are held between 0 and 60.
  Value = std::clamp(Value, 0, 60);
  if (Value == previewLines_) return;
  previewLines_ = Value;
  LayoutChanged();
}

// ---- Notifications ----

void TgxTreeListCore::NodeAdded(TgxTreeListNode* Node) {
  // The first node added becomes both top and focused row.
  if (!destroying_) ForgetEditingCell();
  if (!topNode_) SetTopNode(Node);
  if (!focusedNode_) focusedNode_ = topNode_;
  // Inside a bracket only these references are set; EndUpdate does the rest.
  if (updateLock_ > 0) return;
  // A child repaints from its parent, whose button may have just appeared.
  TgxTreeListNode* repaint = Node->parent_ ? Node->parent_ : Node;
  if (!TreeLoading() && !destroying_) RebuildNodeIndex();
  NodeChanged(repaint, true);
}

// Also makes every cached row height stale.
void TgxTreeListCore::ClearNodeIndex() {
  displayOrder_.clear();
  sortedIndex_.clear();
  ResetNodeCounters();
}

void TgxTreeListCore::ResetNodeCounters() {
  // Every cached row height becomes stale at once; nodes measure again on their next use.
  if (!destroying_) ++counterGeneration_;
}

// A cached height counts only while its stamp equals the current generation.
bool TgxTreeListCore::CachedRowHeight(const TgxTreeListNode* Node, int& Height) {
  if (!IsRowHeightCached() || Node->rowHeightStamp_ != counterGeneration_) return false;
  Height = Node->rowHeight_;
  return true;
}

void TgxTreeListCore::ForgetRowHeight(TgxTreeListNode* Node) {
  // One generation behind never matches until the node is cached again.
  if (Node) Node->rowHeightStamp_ = counterGeneration_ - 1;
}

void TgxTreeListCore::CacheRowHeight(TgxTreeListNode* Node, int Height) {
  Node->rowHeight_ = Height;
  Node->rowHeightStamp_ = counterGeneration_;
}

// Handlers given a bool& may veto; when none is assigned, Allow keeps the caller's true.
void TgxTreeListCore::DoCollapsed(TgxTreeListNode* Node) { Fire(OnCollapsed, EventSender(), Node); }
void TgxTreeListCore::DoEdited(TgxTreeListNode* Node) { Fire(OnEdited, EventSender(), Node); }
void TgxTreeListCore::DoExpanded(TgxTreeListNode* Node) { Fire(OnExpanded, EventSender(), Node); }
void TgxTreeListCore::DoCollapsing(TgxTreeListNode* Node, bool& Allow) {
  if (OnCollapsing) OnCollapsing(EventSender(), Node, Allow);
}
void TgxTreeListCore::DoEditing(TgxTreeListNode* Node, bool& Allow) {
  if (OnEditing) OnEditing(EventSender(), Node, Allow);
}
void TgxTreeListCore::DoExpanding(TgxTreeListNode* Node, bool& Allow) {
  if (OnExpanding) OnExpanding(EventSender(), Node, Allow);
}
void TgxTreeListCore::DoChangeColumn(TgxTreeListNode* Node, int Column) {
  Fire(OnChangeColumn, EventSender(), Node, Column);
}
void TgxTreeListCore::DoChangeLeftCoord() { Fire(OnChangeLeftCoord, EventSender()); }
void TgxTreeListCore::DoChangeNode(TgxTreeListNode* OldNode, TgxTreeListNode* Node) {
  Fire(OnChangeNode, EventSender(), OldNode, Node);
}

// Removal in constant time: the last entry moves into the freed slot. Example: [A, B, C] without A
// becomes [C, B], with C's stored position changed to 0.
void TgxTreeListCore::RemoveFromSelection(TgxTreeListNode* Node) {
  auto it = selectedPos_.find(Node);
  if (it == selectedPos_.end()) return;
  size_t pos = it->second;
  selectedPos_.erase(it);
  if (pos + 1 != selected_.size()) {
    selected_[pos] = selected_.back();
    selectedPos_[selected_[pos]] = pos;
  }
  selected_.pop_back();
}

void TgxTreeListCore::NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible,
                                  bool /*WasLast*/, TgxTreeListNode* NextNode) {
  // Handlers get the node before any reference to it is dropped.
  Fire(OnDeletion, EventSender(), Node);
  if (IsNodeSelected(Node)) SelectNode(Node, false);
  RemoveFromSelection(Node);  // whatever a descendant answered, no pointer to the node may stay
  // Cleared so that no index lookup can return the deleted pointer.
  if (!destroying_) ClearNodeIndex();
  // The last node is gone: every reference and the selection are reset together.
  if (nodes_.empty()) {
    ClearSelection();
    topNode_ = nullptr;
    focusedNode_ = nullptr;
    prevFocusedNode_ = nullptr;
    selectionAnchor_ = nullptr;
    pressedNode_ = nullptr;
    focusedColumn_ = -1;
    if (!destroying_) ForgetEditingCell();
    ResetHotTrack();
    if (updateLock_ == 0 && !destroying_) {
      UpdateScrollBars();
      InvalidateTree();
    }
    return;
  }
  // References move to the node before the deleted one, or after it when there is none before.
  TgxTreeListNode* replacement = PrevNode ? PrevNode : NextNode;
  // Pressed and previous-focus references are dropped rather than moved.
  if (topNode_ == Node) topNode_ = replacement;
  if (focusedNode_ == Node) focusedNode_ = replacement;
  if (selectionAnchor_ == Node) selectionAnchor_ = replacement;
  if (pressedNode_ == Node) pressedNode_ = nullptr;
  if (prevFocusedNode_ == Node) prevFocusedNode_ = nullptr;
  // A subtree being deleted is re-indexed once, when its root goes; inside an update bracket the
  // closing EndUpdate does it.
  if (updateLock_ > 0 || destroying_ || (Node->parent_ && Node->parent_->deleting_)) return;
  // Both paths rebuild the index; LayoutChanged also makes cached row heights stale.
  if (WasVisible)
    LayoutChanged();
  else
    RebuildNodeIndex();
}

// Holds the lock while re-indexing, so notifications raised during it return early; the count is
// restored on exception.
void TgxTreeListCore::LayoutChanged() {
  if (updateLock_ > 0) return;
  ++updateLock_;
  try {
    ClearNodeIndex();
    RebuildNodeIndex();
  } catch (...) {
    --updateLock_;
    throw;
  }
  --updateLock_;
}

void TgxTreeListCore::RebuildNodeIndex() {
  // Nothing is built while the index is dead or the tree is being destroyed.
  if (!indexAlive_ || destroying_) return;
  displayOrder_.clear();
  sortedIndex_.clear();
  // Depth-first in display order, with an explicit stack so that deep trees cannot exhaust the stack.
  std::vector<std::pair<const TgxTreeListNodeList*, size_t>> stack;
  if (!nodes_.empty()) stack.emplace_back(&nodes_, 0);
  while (!stack.empty()) {
    // Each stack entry is a sibling list and the next position to visit in it.
    auto& [list, i] = stack.back();
    if (i >= list->size()) {
      stack.pop_back();
      continue;
    }
    // i is advanced before a child list is pushed, because the push can reallocate the stack and
    // invalidate the bound references.
    TgxTreeListNode* node = (*list)[i++];
    int pos = static_cast<int>(displayOrder_.size());
    displayOrder_.push_back(node);
    sortedIndex_.emplace_back(node, pos);
    // Children of a collapsed node are not rows and are left out.
    if (node->expanded_ && !node->children_.empty()) stack.emplace_back(&node->children_, 0);
  }
  // Sorted by pointer so DisplayOrderIndexOf can binary-search; the second member keeps each
  // node's row.
  std::sort(sortedIndex_.begin(), sortedIndex_.end(),
            [](const std::pair<const TgxTreeListNode*, int>& a, const std::pair<const TgxTreeListNode*, int>& b) {
              return std::less<const TgxTreeListNode*>()(a.first, b.first);
            });
}

// No repaint here; NodeChanged is the hook every change goes through.
void TgxTreeListCore::NodeChanged(TgxTreeListNode* /*Node*/, bool /*Below*/) {}

// With every value equal, sorting falls to the tie-break on position.
Variant TgxTreeListCore::GetSortValue(TgxTreeListNode* /*Node*/, int /*Column*/) { return Variant(std::string()); }

void TgxTreeListCore::SetFocusedNode(TgxTreeListNode* Node, int Column, bool MakeVisible) {
  ResetHotTrack();
  TgxTreeListNode* oldNode = focusedNode_;
  int oldColumn = focusedColumn_;
  // Inside a bracket focus changes quietly: no repaint and no events.
  if (updateLock_ > 0) {
    focusedNode_ = Node;
    focusedColumn_ = Column;
    return;
  }
  if (MakeVisible && Node) MakeNodeVisible(Node);
  // Same node: only a column change matters, and never under row select.
  if (Node == oldNode) {
    if (IsRowSelect() || Column == oldColumn) return;
    MakeColumnVisible(Column);
    InvalidateCell(Node, oldColumn);
    focusedColumn_ = Column;
    InvalidateCell(Node, Column);
    RepaintHeaderPanel();
    return;
  }
  // Under row select the focused column stays as it was.
  if (!IsRowSelect()) {
    focusedColumn_ = Column;
    MakeColumnVisible(Column);
  }
  if (oldNode) NodeChanged(oldNode, false);
  focusedNode_ = Node;
  if (Node) NodeChanged(Node, false);
  UpdateEditor();
  // Node events fire first, then column events, both after the new focus is stored.
  if (oldNode != Node) DoChangeNode(oldNode, Node);
  if (oldColumn != focusedColumn_) DoChangeColumn(Node, focusedColumn_);
}

// Clamped like SetTopIndex; focusing the current node does nothing.
void TgxTreeListCore::SetFocusedAbsoluteIndex(int Index) {
  int rows = DisplayRowCount();
  if (rows == 0) return;
  Index = std::clamp(Index, 0, rows - 1);
  TgxTreeListNode* node = NodeAtDisplayPos(Index);
  if (node && node != focusedNode_) SetFocusedNode(node, focusedColumn_, true);
}

// Fires even when Node is already the top node; callers compare first.
void TgxTreeListCore::SetTopNode(TgxTreeListNode* Node) {
  topNode_ = Node;
  Fire(OnChangeTopVisibleNode, EventSender());
}

void TgxTreeListCore::MakeNodeVisible(TgxTreeListNode* Node) {
  if (!Node) return;
  bool wasVisible = Node->IsVisible();
  // Every collapsed ancestor is expanded inside one bracket, so one re-index follows.
  if (!wasVisible) {
    BeginUpdate();
    try {
      for (TgxTreeListNode* p = Node->parent_; p; p = p->parent_)
        if (!p->expanded_) p->SetExpanded(true);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
  }
  int top = TopIndex();
  int row = DisplayPosOf(Node);
  if (row < 0) return;
  // No top row yet: the node itself becomes the top.
  if (top < 0) {
    SetTopNode(Node);
    return;
  }
  // A row that was shown and already on the page needs no scrolling.
  if (row >= top && row <= top + visibleRowCount_ - 1 && wasVisible) return;
  // Scrolls just far enough: with 10 rows on the page, top 5 and row 20, the top becomes 11.
  if (row < top)
    SetTopIndex(row);
  else if (row > top + visibleRowCount_ - 1)
    SetTopIndex(TopIndexForLast(row));
}

// Measured once per generation, then served from the node's cached value.
int TgxTreeListCore::GetRowHeight(TgxTreeListNode* Node) {
  int h = 0;
  if (CachedRowHeight(Node, h)) return h;
  h = MeasureRowHeight(Node);
  CacheRowHeight(Node, h);
  return h;
}

int TgxTreeListCore::MeasureRowHeight(TgxTreeListNode* Node) {
  // One cell line for each header row, as high as the row's wrapped texts need with aoRowAutoHeight.
  const int lines = IsRowAutoHeight() ? GetRowLineCount(Node) : 1;
  // With two header rows and no auto height this is twice CellLineHeight(1).
  int h = CellLineHeight(lines) * std::max(1, GetHeaderPanelRowCount());
  // The grid line under the row; with preview grid lines as well, the cells' line height already
  // holds the pixel of the line between the cells and what follows them.
  const bool bothGrids = ShowGrid() && ShowPreviewGrid();
  h += RowSeparatorHeight() - (bothGrids ? 1 : 0);
  if (IsShowPreview()) {
    int lines = GetPreviewLineCount(Node);
    // Example: 3 preview lines of 13 pixels with both grids add 3*13+2+1 = 42.
    if (lines > 0) h += lines * Sizes.PreviewLineHeight + 2 + (bothGrids ? 1 : 0);
  }
  if (IsShowRowFooter()) h += GetRowFooterCount(Node) * Sizes.RowFooterLineHeight;
  return h;
}

// Returns the Index-th footer row under Node, counted from the innermost level outward, or -1.
int TgxTreeListCore::GetRowFooterLevel(TgxTreeListNode* Node, int Index) {
  if (!Node || Index < 0 || !IsShowRowFooter()) return -1;
  // An expanded node with children ends nothing: its children come after it.
  if (Node->Expanded() && Node->Count() > 0) return -1;
  // The walk climbs while the node is its parent's last child; a top-level node has no parent, so
  // level 0 gets no footer. Example: D, last child of C, which is last child of top-level B: with
  // both levels as footers, index 0 gives 2 and index 1 gives 1.
  for (TgxTreeListNode* n = Node; n->Parent() && n->IsLast(); n = n->Parent())
    if (IsLevelFooter(n->Level()) && Index-- == 0) return n->Level();
  return -1;
}

int TgxTreeListCore::GetRowFooterCount(TgxTreeListNode* Node) {
  int count = 0;
  while (GetRowFooterLevel(Node, count) >= 0) ++count;
  // Stops at the first index with no footer, so footer indexes run 0 to count-1.
  return count;
}

int TgxTreeListCore::GetIndicatorKind(TgxTreeListNode* Node, bool Selected) {
  if (Node && Node == focusedNode_) return Selected && IsMultiSelect() ? 5 : 1;
  return Selected ? 4 : 0;
}

TgxTreeListCore::TreeElements TgxTreeListCore::GetTreeElements(TgxTreeListNode* Node) {
  // Each tree level is indented by this many pixels.
  constexpr int step = 16;
  TreeElements e;
  // Without root lines the top level has no step of its own.
  int level = Node->Level() - (ShowRoot() ? 0 : 1);
  e.LineLevel = level;
  // Example with root lines at level 1: the button is at 16, the state image at 32, and with
  // 16-pixel images the image is at 48 and the text at 64.
  int x = (level + 1) * step;
  // A top-level node without root lines has level -1 and no button.
  if (level >= 0 && showButtons_ && Node->HasChildren()) e.Button = level * step;
  if (GetStateIndex(Node) != -1 && Sizes.StateImageWidth > 0) {
    e.StateImage = x;
    x += Sizes.StateImageWidth;
  }
  if ((GetImageIndex(Node) != -1 || GetSelectedIndex(Node) != -1) && Sizes.ImageWidth > 0) {
    e.Image = x;
    x += Sizes.ImageWidth;
  }
  e.Text = x;
  return e;
}

// The top row that puts Index on the last line of the page, never below 0.
int TgxTreeListCore::TopIndexForLast(int Index) { return std::max(0, Index - visibleRowCount_ + 1); }

// True for the last shown row.
bool TgxTreeListCore::IsLastNode(TgxTreeListNode* Node) {
  int rows = DisplayRowCount();
  return Node && rows > 0 && NodeAtDisplayPos(rows - 1) == Node;
}

// Only the first top-level node counts.
bool TgxTreeListCore::IsFirstNode(TgxTreeListNode* Node) { return Node && !nodes_.empty() && nodes_.front() == Node; }

void TgxTreeListCore::GetVertScrollInfo(int& Min, int& Max, int& Page, int& Pos) {
  Min = 0;
  Page = visibleRowCount_;
  int rows = DisplayRowCount();
  // Max is 0 when all rows fit; 25 rows on a 10-row page give 24.
  Max = rows > Page ? rows - 1 : 0;
  Pos = std::max(0, TopIndex());
}

// ---- Selection ----

bool TgxTreeListCore::CanSelectNode(TgxTreeListNode* Node) {
  // Without a handler every node may be selected.
  bool allow = true;
  if (OnCanNodeSelected) OnCanNodeSelected(EventSender(), Node, allow);
  return allow;
}

void TgxTreeListCore::ClearSelection() {
  if (selected_.empty()) return;
  // The vector is emptied before notifying, so handlers already see no selection.
  std::vector<TgxTreeListNode*> was;
  was.swap(selected_);
  selectedPos_.clear();
  if (updateLock_ == 0 && !destroying_) {
    // Up to ten rows repaint one by one; more repaint the whole tree.
    if (was.size() < 11)
      for (TgxTreeListNode* n : was) NodeChanged(n, false);
    else
      InvalidateTree();
  }
  DoSelectedCountChange();
  SelectionChanged();
}

// Returns 1 when A is shown above B and -1 when below; a node not shown has position -1 and counts
// as above every shown row.
int TgxTreeListCore::CompareNodeOrder(TgxTreeListNode* A, TgxTreeListNode* B) {
  int a = DisplayPosOf(A), b = DisplayPosOf(B);
  if (a == b) return 0;
  return a > b ? -1 : 1;
}

int TgxTreeListCore::ResetSelectionMemory() {
  // -1 never equals a count, so the next outermost EndSelectionUpdate always fires.
  selectionMemory_ = -1;
  return GetSelectedCount();
}

void TgxTreeListCore::DoSelectedCountChange() {
  // Inside a selection bracket the event waits for EndSelectionUpdate, which fires it once.
  if (destroying_ || selectionLock_ > 0) return;
  Fire(OnSelectedCountChange, EventSender());
}

TgxTreeListNode* TgxTreeListCore::GetSelectedItem(int Index) {
  if (Index < 0 || Index >= static_cast<int>(selected_.size())) return nullptr;
  return selected_[static_cast<size_t>(Index)];
}

void TgxTreeListCore::InvalidateSelection() {
  if (focusedNode_) NodeChanged(focusedNode_, false);
  if (selected_.size() < 11)
    for (TgxTreeListNode* n : selected_) NodeChanged(n, false);
  else
    InvalidateTree();
}

// selectedPos_ mirrors selected_: each selected node maps to its slot, and duplicates are ignored.
void TgxTreeListCore::SelectNode(TgxTreeListNode* Node, bool Value) {
  if (!Node) return;
  if (Value) {
    if (selectedPos_.count(Node)) return;
    selectedPos_[Node] = selected_.size();
    selected_.push_back(Node);
  } else {
    if (!selectedPos_.count(Node)) return;
    RemoveFromSelection(Node);
  }
  // A node being deleted is not repainted.
  if (!Node->deleting_) NodeChanged(Node, false);
  DoSelectedCountChange();
  SelectionChanged();
}

void TgxTreeListCore::SelectRange(TgxTreeListNode* FromNode, TgxTreeListNode* ToNode) {
  if (!FromNode || !ToNode) return;
  BeginSelectionUpdate();
  try {
    int a = DisplayPosOf(FromNode), b = DisplayPosOf(ToNode);
    // Ends are swapped so the walk always runs down the display order.
    if (a > b) {
      std::swap(a, b);
      std::swap(FromNode, ToNode);
    }
    // Both ends are selected: the range holds b - a + 1 rows.
    int remaining = (a < 0 || b < 0) ? 1 : b - a + 1;
    // The count stops the walk at the far end; when either end is not shown, only FromNode is
    // selected. Example: rows 3 to 6 select 4 nodes.
    for (TgxTreeListNode* n = FromNode; n && remaining > 0; --remaining) {
      SelectNode(n, true);
      if (n == ToNode) break;
      n = n->GetNextNode();
    }
  } catch (...) {
    EndSelectionUpdate();
    throw;
  }
  EndSelectionUpdate();
}

// ---- Sorting ----

namespace {
// Value and direction of one further sorted column.
struct TNextVariant {
  Variant Value;
  bool Desc = false;
};
struct TNodeVariant {
  TgxTreeListNode* Node = nullptr;
  int Position = 0;  // place before sorting, for the tie-break
  Variant Value;
  std::vector<TNextVariant> Next;
};
}  // namespace

// Fewer than two siblings need no sorting.
void TgxTreeListCore::SortNodeList(TgxTreeListNodeList& List, bool Descending, int Column) {
  if (List.size() < 2) return;
  // Multi-sort uses the sorted-column list; its first column's direction then replaces Descending,
  // and its columns replace Column.
  const bool multi = IsMultiSort() && GetSortedColumnCount() >= 2;
  const int sortedCount = multi ? GetSortedColumnCount() : 0;
  // Values are read once per node up front, so GetSortValue runs n times rather than once per
  // comparison.
  std::vector<TNodeVariant> records(List.size());
  for (size_t i = 0; i < List.size(); ++i) {
    TNodeVariant& r = records[i];
    r.Node = List[i];
    r.Position = static_cast<int>(i);
    // With an OnCompare handler no values are read; the handler decides instead.
    if (OnCompare) continue;
    if (multi) {
      r.Value = GetSortValue(r.Node, GetSortedColumn(0));
      r.Next.reserve(static_cast<size_t>(sortedCount - 1));
      for (int k = 1; k < sortedCount; ++k)
        r.Next.push_back({GetSortValue(r.Node, GetSortedColumn(k)), IsSortedColumnDesc(k)});
    } else {
      r.Value = GetSortValue(r.Node, Column);
    }
  }
  const bool firstDesc = multi ? IsSortedColumnDesc(0) : Descending;
  TObject* sender = EventSender();
  auto compare = [&](const TNodeVariant& a, const TNodeVariant& b) -> int {
    if (OnCompare) {
      int c = 0;
      OnCompare(sender, a.Node, b.Node, c);
      // Descending reverses the handler's answer too.
      if (Descending) c = -c;
      return c != 0 ? c : CompareIndexes(a.Position, b.Position);
    }
    int c = CompareSortValues(a.Value, b.Value);
    if (c != 0) return firstDesc ? -c : c;
    // Further columns only break ties on the first.
    for (size_t k = 0; k < a.Next.size() && k < b.Next.size(); ++k) {
      c = CompareSortValues(a.Next[k].Value, b.Next[k].Value);
      if (c != 0) return a.Next[k].Desc ? -c : c;
    }
    return CompareIndexes(a.Position, b.Position);
  };
  // Stable, so equal records also keep their relative order.
  std::stable_sort(records.begin(), records.end(),
                   [&](const TNodeVariant& a, const TNodeVariant& b) { return compare(a, b) < 0; });
  for (size_t i = 0; i < records.size(); ++i) List[i] = records[i].Node;
  // Called on its own (not from SortColumn), the rows have moved: re-index and repaint.
  if (updateLock_ == 0) LayoutChanged();
}

// Every sibling list is sorted, collapsed ones included, each before its children's lists are
// pushed.
void TgxTreeListCore::SortListsBelow(TgxTreeListNodeList& List, bool Descending, int Column) {
  std::vector<TgxTreeListNodeList*> stack{&List};
  while (!stack.empty()) {
    TgxTreeListNodeList* list = stack.back();
    stack.pop_back();
    SortNodeList(*list, Descending, Column);
    for (TgxTreeListNode* n : *list)
      if (n->children_.size() > 0) stack.push_back(&n->children_);
  }
}

void TgxTreeListCore::SortColumn(int Column) {
  // The column's direction is its place in the sorted-column list; -1 sorts by the first sorted column.
  int key = Column >= 0 ? Column : GetSortedColumn(0);
  // A column not in the sorted-column list sorts ascending.
  bool descending = false;
  int sortedCount = GetSortedColumnCount();
  for (int i = 0; i < sortedCount; ++i)
    if (GetSortedColumn(i) == key) {
      descending = IsSortedColumnDesc(i);
      break;
    }
  bool hourGlass = IsShowHourGlass();
  if (hourGlass) SetSortCursor(true);
  // The bracket makes SortNodeList skip its own LayoutChanged, so the tree is re-indexed once at
  // the end.
  BeginUpdate();
  try {
    SortListsBelow(nodes_, descending, key);
  } catch (...) {
    // The bracket and the cursor are restored before the exception leaves.
    EndUpdate();
    if (hourGlass) SetSortCursor(false);
    throw;
  }
  EndUpdate();
  if (hourGlass) SetSortCursor(false);
}
