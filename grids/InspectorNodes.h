// The inspector grid's rows as a tree, without windows: every row is a node, a node may hold child
// nodes, and a node with children is expanded (its children show below it) or collapsed.
//
// TgxInspectorNodeOwner holds the top-level nodes, the focused node, the top row and the update lock,
// and answers the questions of display order; the inspector grid derives from it and overrides the
// hooks (repainting, the change event, the editor). Nodes are plain objects: the owner owns the
// top-level nodes and every node owns its children.
#pragma once
#include <memory>
#include <vector>

class TgxInspectorNodeOwner;

enum TgxInspectorNodeAttachMode { natAdd, natAddChild, natInsert };

class TgxInspectorNode {
public:
  // Nodes are made by the owner's Add, at the top level; MoveTo places them elsewhere.
  explicit TgxInspectorNode(TgxInspectorNodeOwner* owner);
  // Frees the children, unlinks the node and tells the owner.
  virtual ~TgxInspectorNode();
  TgxInspectorNode(const TgxInspectorNode&) = delete;
  TgxInspectorNode& operator=(const TgxInspectorNode&) = delete;

  TgxInspectorNodeOwner* Owner() const { return owner_; }
  TgxInspectorNode* Parent() const { return parent_; }
  int Count() const { return items_ ? static_cast<int>(items_->size()) : 0; }
  // nullptr out of range.
  TgxInspectorNode* Items(int index) const;
  bool HasChildren() const { return Count() > 0; }
  // -1 when the node is not a child of this one.
  int IndexOf(const TgxInspectorNode* node) const;
  // Position in the parent's children, or among the owner's top-level nodes.
  int Index() const;
  int Level() const;
  bool IsLast() const;
  // Every ancestor is expanded.
  bool IsVisible() const;
  bool HasAsParent(const TgxInspectorNode* node) const;

  bool Expanded() const { return expanded_; }
  // Only a node with children expands; collapsing moves a focus inside the subtree onto the node.
  void SetExpanded(bool value);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  void DeleteChildren();
  // The next node in display order, nullptr after the last.
  TgxInspectorNode* GetNext() const;
  bool Focused() const;
  void SetFocused(bool value);
  void MakeVisible();
  // Moves the node with its subtree; nothing when the destination lies inside it.
  void MoveTo(TgxInspectorNode* destination, TgxInspectorNodeAttachMode mode);

private:
  friend class TgxInspectorNodeOwner;
  std::vector<TgxInspectorNode*>& HoldingList();
  // Takes the node out of its list; an emptied child list goes and its parent collapses.
  void Unlink();
  TgxInspectorNodeOwner* owner_;
  TgxInspectorNode* parent_ = nullptr;
  std::unique_ptr<std::vector<TgxInspectorNode*>> items_;
  bool expanded_ = false;
};

class TgxInspectorNodeOwner {
public:
  TgxInspectorNodeOwner() = default;
  virtual ~TgxInspectorNodeOwner();
  TgxInspectorNodeOwner(const TgxInspectorNodeOwner&) = delete;
  TgxInspectorNodeOwner& operator=(const TgxInspectorNodeOwner&) = delete;

  // A new node at the end of the top level.
  TgxInspectorNode* Add();
  int Count() const { return static_cast<int>(nodes_.size()); }
  TgxInspectorNode* Items(int index) const;
  TgxInspectorNode* FirstNode() const { return Items(0); }
  // The last visible node.
  TgxInspectorNode* LastNode() const;
  void ClearNodes();
  void FullCollapse();
  void BeginUpdate() { ++updateLock_; }
  // Re-lays the grid out when the last lock goes.
  void EndUpdate();
  int UpdateLock() const { return updateLock_; }

  TgxInspectorNode* FocusedNode() const { return focusedNode_; }
  TgxInspectorNode* TopNode() const { return topNode_; }
  // Focuses a node (made visible first); a real change fires DoChangeNode.
  virtual void SetFocusedNode(TgxInspectorNode* node);
  // Expands the collapsed ancestors; the grid also scrolls the row into view.
  virtual void MakeNodeVisible(TgxInspectorNode* node);

  // Display order: the top-level nodes and, below each expanded node, its children.
  int VisibleNodeCount() const;
  int VisibleIndexOf(const TgxInspectorNode* node) const;
  TgxInspectorNode* NodeAtVisibleIndex(int index) const;

protected:
  virtual TgxInspectorNode* CreateNode();
  virtual void NodeAdded(TgxInspectorNode* node);
  // Called after the node left its list: the top row and the focus move to the node before it, or
  // after it.
  virtual void NodeRemoved(TgxInspectorNode* node, TgxInspectorNode* prior, bool wasVisible, bool wasLast,
                           TgxInspectorNode* next);
  virtual void InvalidateNode(TgxInspectorNode* node, bool recalc) {
    (void)node;
    (void)recalc;
  }
  virtual void LayoutChanged() {}
  virtual void DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) {
    (void)oldNode;
    (void)node;
  }
  // The owner is going: nodes leave without repainting.
  bool NodesDestroying() const { return nodesDestroying_; }
  // Frees every node; called by the destructors of the owners that repaint.
  void DestroyNodes();
  TgxInspectorNode* topNode_ = nullptr;
  TgxInspectorNode* focusedNode_ = nullptr;

private:
  friend class TgxInspectorNode;
  std::vector<TgxInspectorNode*> nodes_;
  int updateLock_ = 0;
  bool nodesDestroying_ = false;
};
