// The text tree: TCustomgxTreeListControl keeps its nodes as text nodes (three image indexes and one
// text per column) and answers the tree's questions about them; TgxTreeList is the published class
// the selector tree derives from, with its nodes storable as the "Data" stream.
#pragma once
#include <functional>
#include <string>

#include "grids/TreeList.h"
#include "grids/TreeNodeStream.h"

using TgxTreeListGetIndexEvent = std::function<void(TObject* Sender, TgxTreeListNode* Node, int& Index)>;

class TCustomgxTreeListControl : public TCustomgxTreeList {
public:
  explicit TCustomgxTreeListControl(TComponent* AOwner) : TCustomgxTreeList(AOwner) {}

  TgxTreeListNode* CreateNode() override { return new TgxTreeListTextNode(this); }
  int GetImageIndex(TgxTreeListNode* Node) override;
  int GetSelectedIndex(TgxTreeListNode* Node) override;
  int GetStateIndex(TgxTreeListNode* Node) override;
  Variant GetNodeValue(TgxTreeListNode* Node, int Column) override { return Variant(GetNodeString(Node, Column)); }
  std::string GetNodeString(TgxTreeListNode* Node, int Column) override;
  void SetImageIndex(TgxTreeListNode* Node, int Value) override;
  void SetSelectedIndex(TgxTreeListNode* Node, int Value) override;
  void SetStateIndex(TgxTreeListNode* Node, int Value) override;
  void SetNodeString(TgxTreeListNode* Node, int Column, const std::string& Value) override;
  void SetNodeValue(TgxTreeListNode* Node, int Column, const Variant& Value) override;
  std::string GetCellText(TgxTreeListNode* Node, int Column) override { return GetNodeString(Node, Column); }
  // No column is focused without columns: nothing may be edited.
  bool CanEditModify() override { return false; }

  TgxTreeListGetIndexEvent OnGetImageIndex, OnGetSelectedIndex, OnGetStateIndex;

private:
  static TgxTreeListTextNode* Text(TgxTreeListNode* Node) { return static_cast<TgxTreeListTextNode*>(Node); }
};

class TgxTreeList : public TCustomgxTreeListControl {
public:
  explicit TgxTreeList(TComponent* AOwner) : TCustomgxTreeListControl(AOwner) {}
  // The cell text, upper-cased with aoCaseInsensitive.
  Variant GetSortValue(TgxTreeListNode* Node, int Column) override;
  // The stored nodes ("Data"); reading raises EReadError for a damaged stream and leaves no node.
  std::string Data() { return WriteTreeListData(*this); }
  void SetData(const std::string& Value) { ReadTreeListData(*this, Value); }
};
