// A windowless tree for the node-model tests: text nodes, a sorted-column list and a log of the
// notifications that the window layer would act on.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "grids/TreeNodes.h"

class TestTree : public TObject, public TgxTreeListCore {
public:
  ~TestTree() override { DestroyNodes(); }

  TgxTreeListNode* CreateNode() override { return new TgxTreeListTextNode(this); }
  static TgxTreeListTextNode* Text(TgxTreeListNode* n) { return static_cast<TgxTreeListTextNode*>(n); }
  int GetImageIndex(TgxTreeListNode* n) override { return Text(n)->FImageIndex; }
  int GetSelectedIndex(TgxTreeListNode* n) override { return Text(n)->FSelectedIndex; }
  int GetStateIndex(TgxTreeListNode* n) override { return Text(n)->FStateIndex; }
  Variant GetNodeValue(TgxTreeListNode* n, int c) override { return Variant(GetNodeString(n, c)); }
  std::string GetNodeString(TgxTreeListNode* n, int c) override { return Text(n)->Text(c); }
  void SetImageIndex(TgxTreeListNode* n, int v) override { Text(n)->FImageIndex = v; }
  void SetSelectedIndex(TgxTreeListNode* n, int v) override { Text(n)->FSelectedIndex = v; }
  void SetStateIndex(TgxTreeListNode* n, int v) override { Text(n)->FStateIndex = v; }
  void SetNodeString(TgxTreeListNode* n, int c, const std::string& v) override { Text(n)->SetText(c, v); }
  void SetNodeValue(TgxTreeListNode* n, int c, const Variant& v) override { SetNodeString(n, c, v.AsString()); }
  Variant GetSortValue(TgxTreeListNode* n, int c) override { return Variant(GetNodeString(n, c)); }
  int GetColumnCount() override { return columns; }

  // Sorted columns: (column, descending).
  std::vector<std::pair<int, bool>> sortColumns;
  int GetSortedColumnCount() override { return static_cast<int>(sortColumns.size()); }
  bool IsSortedColumnDesc(int i) override { return sortColumns.at(static_cast<size_t>(i)).second; }
  int GetSortedColumn(int i) override {
    return i < static_cast<int>(sortColumns.size()) ? sortColumns[static_cast<size_t>(i)].first : i;
  }

  void RebuildNodeIndex() override {
    ++rebuilds;
    TgxTreeListCore::RebuildNodeIndex();
  }
  void NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible, bool WasLast,
                   TgxTreeListNode* NextNode) override {
    deleted.emplace_back(Name(Node), WasVisible);
    TgxTreeListCore::NodeDeleted(Node, PrevNode, WasVisible, WasLast, NextNode);
  }
  bool NodeHasChildren(TgxTreeListNode* Node) override {
    return keepButtons || TgxTreeListCore::NodeHasChildren(Node);
  }
  bool CanSetNodeData() override { return allowData; }
  TObject* EventSender() override { return this; }

  static std::string Name(TgxTreeListNode* n) { return n ? Text(n)->Text(0) : "-"; }

  // Builds nodes from "a(b,c(d)),e": names in column 0, children in parentheses.
  void Build(const std::string& shape, TgxTreeListNode* parent = nullptr) {
    size_t pos = 0;
    BuildList(shape, pos, parent);
  }
  // Finds a node by its name anywhere in the tree.
  TgxTreeListNode* Find(const std::string& name) const {
    std::vector<TgxTreeListNode*> stack;
    for (int i = 0; i < Count(); ++i) stack.push_back(Items(i));
    while (!stack.empty()) {
      TgxTreeListNode* n = stack.back();
      stack.pop_back();
      if (Name(n) == name) return n;
      for (int i = 0; i < n->Count(); ++i) stack.push_back(n->Items(i));
    }
    return nullptr;
  }
  // The rows in display order, by walking GetNextNode.
  std::string Rows() const {
    std::string out;
    for (TgxTreeListNode* n = Items(0); n; n = n->GetNextNode()) out += (out.empty() ? "" : " ") + Name(n);
    return out;
  }
  // The rows of the whole tree in tree order, expansion ignored.
  std::string AllNodes() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) AppendAll(Items(i), out);
    return out;
  }

  int columns = 3;
  int rebuilds = 0;
  bool keepButtons = false;
  bool allowData = true;
  std::vector<std::pair<std::string, bool>> deleted;

private:
  static void AppendAll(TgxTreeListNode* n, std::string& out) {
    out += (out.empty() ? "" : " ") + Name(n);
    for (int i = 0; i < n->Count(); ++i) AppendAll(n->Items(i), out);
  }
  void BuildList(const std::string& s, size_t& pos, TgxTreeListNode* parent) {
    while (pos < s.size()) {
      size_t end = s.find_first_of("(),", pos);
      std::string name = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      TgxTreeListNode* node = parent ? parent->AddChild() : Add();
      node->SetStrings(0, name);
      pos = end == std::string::npos ? s.size() : end;
      if (pos < s.size() && s[pos] == '(') {
        ++pos;
        BuildList(s, pos, node);
        ++pos;  // ')'
      }
      if (pos < s.size() && s[pos] == ',') {
        ++pos;
        continue;
      }
      return;
    }
  }
};
