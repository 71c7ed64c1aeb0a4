/*
 * Keeps the inspector's rows as a tree of raw node pointers. The owner's vector holds the
 * top-level nodes, and each node holds its children in a vector it makes only when needed. Display
 * order comes from walking GetNext, which enters a node's children only when that node is
 * expanded. Changes to the structure run inside BeginUpdate/EndUpdate, so LayoutChanged runs once,
 * when the outermost lock ends. A node's destructor deletes its subtree, unlinks itself and
 * reports to the owner, which moves the top row and the focus to a neighbour.
 */
#include "grids/InspectorNodes.h"

#include <algorithm>

// ---- TgxInspectorNode ----

TgxInspectorNode::TgxInspectorNode(TgxInspectorNodeOwner* owner) : owner_(owner) {}

TgxInspectorNode::~TgxInspectorNode() {
  // The children go first, each reporting its own removal while this node is still linked. The
  // last child's Unlink clears items_ and expanded_, so GetNext below skips to the following
  // sibling or to an ancestor's sibling.
  DeleteChildren();
  // Where the focus and the top row go after this node: the node before it, or the next one.
  TgxInspectorNode* prior = nullptr;
  const int index = Index();
  // The neighbour is the previous sibling itself, not its last visible descendant; for a first
  // child it is the parent.
  if (index > 0) prior = HoldingList()[static_cast<size_t>(index) - 1];
  else prior = parent_;
  const bool wasVisible = IsVisible();
  const bool wasLast = IsLast();
  TgxInspectorNode* next = GetNext();
  // Visibility, lastness and the next node are read before Unlink, because afterwards the node
  // sits in no list and its parent is null.
  Unlink();
  items_.reset();
  if (owner_) owner_->NodeRemoved(this, prior, wasVisible, wasLast, next);
}

std::vector<TgxInspectorNode*>& TgxInspectorNode::HoldingList() {
  return parent_ ? *parent_->items_ : owner_->nodes_;
}

void TgxInspectorNode::Unlink() {
  auto& list = HoldingList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // A parent left with no children loses its list and its expanded flag, which keeps HasChildren
  // and Expanded consistent.
  if (parent_ && parent_->items_ && parent_->items_->empty()) {
    parent_->items_.reset();
    parent_->expanded_ = false;
  }
  parent_ = nullptr;
}

TgxInspectorNode* TgxInspectorNode::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return (*items_)[static_cast<size_t>(index)];
}

int TgxInspectorNode::IndexOf(const TgxInspectorNode* node) const {
  if (!items_) return -1;
  auto it = std::find(items_->begin(), items_->end(), node);
  return it == items_->end() ? -1 : static_cast<int>(it - items_->begin());
}

int TgxInspectorNode::Index() const {
  const auto& list = const_cast<TgxInspectorNode*>(this)->HoldingList();
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int TgxInspectorNode::Level() const {
  int level = 0;
  for (const TgxInspectorNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

bool TgxInspectorNode::IsLast() const {
  const auto& list = const_cast<TgxInspectorNode*>(this)->HoldingList();
  return !list.empty() && list.back() == this;
}

bool TgxInspectorNode::IsVisible() const {
  for (const TgxInspectorNode* p = parent_; p; p = p->parent_)
    if (!p->expanded_) return false;
  return true;
}

bool TgxInspectorNode::HasAsParent(const TgxInspectorNode* node) const {
  if (!node) return false;
  for (const TgxInspectorNode* p = parent_; p; p = p->parent_)
    if (p == node) return true;
  return false;
}

void TgxInspectorNode::SetExpanded(bool value) {
  if (!HasChildren() || value == expanded_) return;
  expanded_ = value;
  owner_->InvalidateNode(this, true);
  if (!value) {
    TgxInspectorNode* focused = owner_->FocusedNode();
    if (focused && focused->HasAsParent(this)) SetFocused(true);
  }
}

void TgxInspectorNode::Expand(bool recurse) {
  if (!HasChildren()) return;
  owner_->BeginUpdate();
  SetExpanded(true);
  if (recurse)
    for (TgxInspectorNode* child : std::vector<TgxInspectorNode*>(*items_)) child->Expand(true);
  owner_->EndUpdate();
}

void TgxInspectorNode::Collapse(bool recurse) {
  if (!HasChildren()) return;
  owner_->BeginUpdate();
  SetExpanded(false);
  if (recurse)
    for (TgxInspectorNode* child : std::vector<TgxInspectorNode*>(*items_)) child->Collapse(true);
  owner_->EndUpdate();
}

void TgxInspectorNode::DeleteChildren() {
  while (TgxInspectorNode* child = Items(0)) delete child;
}

TgxInspectorNode* TgxInspectorNode::GetNext() const {
  if (expanded_ && HasChildren()) return Items(0);
  // With no children to enter, the walk climbs from the node through its ancestors and takes the
  // first next sibling it finds. For example, for c, the last child of an expanded a, the result
  // is a's next sibling, or nullptr at the end of the tree.
  for (const TgxInspectorNode* n = this; n; n = n->parent_) {
    const auto& list = const_cast<TgxInspectorNode*>(n)->HoldingList();
    auto it = std::find(list.begin(), list.end(), n);
    if (it != list.end() && it + 1 != list.end()) return *(it + 1);
  }
  return nullptr;
}

bool TgxInspectorNode::Focused() const { return owner_->FocusedNode() == this; }

void TgxInspectorNode::SetFocused(bool value) {
  if (value == Focused()) return;
  owner_->SetFocusedNode(value ? this : nullptr);
}

void TgxInspectorNode::MakeVisible() { owner_->MakeNodeVisible(this); }

void TgxInspectorNode::MoveTo(TgxInspectorNode* destination, TgxInspectorNodeAttachMode mode) {
  // A destination inside the node's own subtree would make the node its own ancestor.
  if (!destination || destination->HasAsParent(this)) return;
  if (destination == this && mode != natAdd) return;
  owner_->BeginUpdate();
  TgxInspectorNode* oldParent = parent_;
  Unlink();
  switch (mode) {
    case natAdd:
    case natInsert: {
      // natAdd onto itself: to the end of its own level.
      parent_ = destination == this ? oldParent : destination->parent_;
      // Unlink may have dropped the old parent's list when this node was its only child.
      if (parent_ && !parent_->items_) parent_->items_ = std::make_unique<std::vector<TgxInspectorNode*>>();
      auto& list = HoldingList();
      if (mode == natAdd) list.push_back(this);
      else list.insert(std::find(list.begin(), list.end(), destination), this);
      break;
    }
    case natAddChild:
      if (!destination->items_) destination->items_ = std::make_unique<std::vector<TgxInspectorNode*>>();
      destination->items_->push_back(this);
      parent_ = destination;
      break;
  }
  // The focus is set directly, so no DoChangeNode fires for the move.
  owner_->focusedNode_ = this;
  MakeVisible();
  owner_->EndUpdate();
}

// ---- TgxInspectorNodeOwner ----

TgxInspectorNodeOwner::~TgxInspectorNodeOwner() { DestroyNodes(); }

void TgxInspectorNodeOwner::DestroyNodes() {
  // The flag makes a ClearNodes called while the owner is going come here, instead of taking a
  // lock and re-laying the grid out.
  nodesDestroying_ = true;
  while (!nodes_.empty()) delete nodes_.back();
  topNode_ = focusedNode_ = nullptr;
}

TgxInspectorNode* TgxInspectorNodeOwner::CreateNode() { return new TgxInspectorNode(this); }

TgxInspectorNode* TgxInspectorNodeOwner::Add() {
  TgxInspectorNode* node = CreateNode();
  nodes_.push_back(node);
  NodeAdded(node);
  return node;
}

TgxInspectorNode* TgxInspectorNodeOwner::Items(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return nodes_[static_cast<size_t>(index)];
}

TgxInspectorNode* TgxInspectorNodeOwner::LastNode() const {
  TgxInspectorNode* node = nodes_.empty() ? nullptr : nodes_.back();
  while (node && node->Expanded() && node->HasChildren()) node = node->Items(node->Count() - 1);
  return node;
}

void TgxInspectorNodeOwner::ClearNodes() {
  if (nodes_.empty()) return;
  if (nodesDestroying_) {
    DestroyNodes();
    return;
  }
  // One lock around all the deletions gives a single LayoutChanged at the end.
  BeginUpdate();
  while (!nodes_.empty()) delete nodes_.back();
  EndUpdate();
}

void TgxInspectorNodeOwner::FullCollapse() {
  BeginUpdate();
  for (TgxInspectorNode* node : std::vector<TgxInspectorNode*>(nodes_)) node->Collapse(true);
  EndUpdate();
}

void TgxInspectorNodeOwner::EndUpdate() {
  // An extra EndUpdate does not push the count below 0, and it still re-lays the grid out.
  if (updateLock_ > 0) --updateLock_;
  if (updateLock_ == 0) LayoutChanged();
}

void TgxInspectorNodeOwner::SetFocusedNode(TgxInspectorNode* node) {
  TgxInspectorNode* old = focusedNode_;
  // Under an update lock, the ancestors are not expanded here.
  if (node && updateLock_ == 0) MakeNodeVisible(node);
  focusedNode_ = node;
  if (old != node) DoChangeNode(old, node);
}

void TgxInspectorNodeOwner::MakeNodeVisible(TgxInspectorNode* node) {
  if (!node || node->IsVisible()) return;
  BeginUpdate();
  for (TgxInspectorNode* p = node->Parent(); p; p = p->Parent())
    if (!p->Expanded()) p->SetExpanded(true);
  EndUpdate();
}

int TgxInspectorNodeOwner::VisibleNodeCount() const {
  int count = 0;
  for (TgxInspectorNode* n = FirstNode(); n; n = n->GetNext()) ++count;
  return count;
}

int TgxInspectorNodeOwner::VisibleIndexOf(const TgxInspectorNode* node) const {
  if (!node || !node->IsVisible()) return -1;
  int index = 0;
  // Walks in display order. For example, with a expanded over b and c, and then d, the index of d
  // is 3.
  for (TgxInspectorNode* n = FirstNode(); n; n = n->GetNext(), ++index)
    if (n == node) return index;
  return -1;
}

TgxInspectorNode* TgxInspectorNodeOwner::NodeAtVisibleIndex(int index) const {
  if (index < 0) return nullptr;
  TgxInspectorNode* n = FirstNode();
  while (n && index-- > 0) n = n->GetNext();
  return n;
}

void TgxInspectorNodeOwner::NodeAdded(TgxInspectorNode* node) {
  // The first node added to an empty owner becomes both the top row and the focus.
  if (!topNode_) topNode_ = node;
  if (!focusedNode_) focusedNode_ = topNode_;
  // The previous top-level node is invalidated with recalc, or the new node itself when it is the
  // first.
  TgxInspectorNode* prior = node->Index() > 0 ? Items(node->Index() - 1) : node;
  InvalidateNode(prior, true);
}

void TgxInspectorNodeOwner::NodeRemoved(TgxInspectorNode* node, TgxInspectorNode* prior, bool wasVisible, bool,
                                        TgxInspectorNode* next) {
  (void)wasVisible;
  // With no top-level nodes left, there is nothing to move the top row or the focus to.
  if (nodes_.empty()) {
    topNode_ = focusedNode_ = nullptr;
    return;
  }
  if (node == topNode_) topNode_ = prior ? prior : next;
  if (node == focusedNode_) focusedNode_ = prior ? prior : next;
}
