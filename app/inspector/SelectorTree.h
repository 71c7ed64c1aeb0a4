// The selector tree of the "Selectors" tab: every selector of the sheet in the editor under three
// roots, "Elements", "Classes" and "IDs"; focusing a selector moves the editor to its rule. Rebuilt
// only when the sheet's set of selectors changed, so expansion and focus survive typing elsewhere.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>

#include "app/inspector/SelectorTreeModel.h"
#include "grids/TreeListControl.h"

class TImageList;

// What the tree needs of the editor: the sheet, and the move to a selector's rule.
class TkqSelectorTreeEditor {
public:
  virtual ~TkqSelectorTreeEditor() = default;
  virtual std::string GetText() = 0;
  virtual bool GotoSelectorRule(const std::string& selector, bool selectRule) = 0;
};

class TkqSelectorTree : public TgxTreeList {
public:
  explicit TkqSelectorTree(TComponent* owner);
  ~TkqSelectorTree() override;

  // Not owned; assigned by the main window once its editor exists.
  TkqSelectorTreeEditor* Editor() const { return editor_; }
  void SetEditor(TkqSelectorTreeEditor* editor) { editor_ = editor; }

  // Images, column and options; once, when the window is made.
  void Initialize();
  bool Initialized() const { return initialized_; }
  // Reads the editor's sheet again; an empty selector keeps the focused selector focused.
  void Refresh(const std::string& selector, bool force);
  void Clear();
  // Focuses the node of a selector without moving the editor; an empty text unfocuses.
  void GoToSelector(const std::string& text);

  // The selector a node stands for (empty for a root).
  std::string SelectorOf(TgxTreeListNode* node) const;
  TgxTreeListNode* ElementsRoot() const { return roots_[0]; }
  TgxTreeListNode* ClassesRoot() const { return roots_[1]; }
  TgxTreeListNode* IDsRoot() const { return roots_[2]; }
  const TkqSelectorCache& Cache() const { return cache_; }
  bool Refreshing() const { return refreshing_; }
  // How many times the nodes were built (for telling a rebuild from none).
  int RebuildCount() const { return rebuildCount_; }

protected:
  void CreateWnd() override;
  void DoChangeNode(TgxTreeListNode* OldNode, TgxTreeListNode* Node) override;

private:
  void Rebuild(const std::string& selector);
  void RemoveAll();
  void DrawRootCell(TgxTreeListNode* node, bool selected, TFont& font);
  bool initialized_ = false;
  bool navigating_ = false;
  bool refreshing_ = false;
  bool force_ = false;
  int rebuildCount_ = 0;
  TkqSelectorTreeEditor* editor_ = nullptr;
  TkqSelectorCache cache_;
  TgxTreeListNode* roots_[3] = {nullptr, nullptr, nullptr};
  // The selectors that their nodes show otherwise than they are written (the others are their
  // nodes' texts: a huge sheet's are not held twice).
  std::unordered_map<const TgxTreeListNode*, std::string> selectorOf_;
  std::unique_ptr<TImageList> images_;
};
