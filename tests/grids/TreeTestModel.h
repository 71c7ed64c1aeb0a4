// A windowless tree for the node-model tests: text nodes, a sorted-column list and a log of the
// notifications that the window layer would act on.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "grids/TreeListLayout.h"
#include "grids/TreeNodes.h"

// Implements the tree core's storage hooks over text nodes, and keeps counters and logs that the
// tests read back afterwards: rebuilds, deletions, a flag that forces expand buttons and a flag
// that controls node data.
class TestTree : public TObject, public TgxTreeListCore {
public:
  // Inside the destructor, virtual calls resolve to this class, and its members are still alive,
  // so deleting the nodes here still adds them to the deleted log.
  ~TestTree() override { DestroyNodes(); }

  TgxTreeListNode* CreateNode() override { return new TgxTreeListTextNode(this); }
  // The static cast holds only for nodes made by CreateNode, which always makes text nodes.
  static TgxTreeListTextNode* Text(TgxTreeListNode* n) { return static_cast<TgxTreeListTextNode*>(n); }
  int GetImageIndex(TgxTreeListNode* n) override { return Text(n)->FImageIndex; }
  int GetSelectedIndex(TgxTreeListNode* n) override { return Text(n)->FSelectedIndex; }
  int GetStateIndex(TgxTreeListNode* n) override { return Text(n)->FStateIndex; }
  // Values are the column's text, so every column reads and writes as a string.
  Variant GetNodeValue(TgxTreeListNode* n, int c) override { return Variant(GetNodeString(n, c)); }
  std::string GetNodeString(TgxTreeListNode* n, int c) override { return Text(n)->Text(c); }
  void SetImageIndex(TgxTreeListNode* n, int v) override { Text(n)->FImageIndex = v; }
  void SetSelectedIndex(TgxTreeListNode* n, int v) override { Text(n)->FSelectedIndex = v; }
  void SetStateIndex(TgxTreeListNode* n, int v) override { Text(n)->FStateIndex = v; }
  void SetNodeString(TgxTreeListNode* n, int c, const std::string& v) override { Text(n)->SetText(c, v); }
  void SetNodeValue(TgxTreeListNode* n, int c, const Variant& v) override { SetNodeString(n, c, v.AsString()); }
  // Sorting compares the same strings, so "10" sorts before "9".
  Variant GetSortValue(TgxTreeListNode* n, int c) override { return Variant(GetNodeString(n, c)); }
  // Three columns by default; ColumnTestTree overwrites this from cols on each Rebuild.
  int GetColumnCount() override { return columns; }

  // Sorted columns: (column, descending).
  std::vector<std::pair<int, bool>> sortColumns;
  int GetSortedColumnCount() override { return static_cast<int>(sortColumns.size()); }
  // Uses at(), so asking past the sorted list throws instead of reading out of range.
  bool IsSortedColumnDesc(int i) override { return sortColumns.at(static_cast<size_t>(i)).second; }
  // Past the end of the list, the index itself is returned: with sortColumns {(2,true)}, index 0
  // gives 2 and index 1 gives 1.
  int GetSortedColumn(int i) override {
    return i < static_cast<int>(sortColumns.size()) ? sortColumns[static_cast<size_t>(i)].first : i;
  }

  void RebuildNodeIndex() override {
    // Counted before delegating, so tests can check how often the core rebuilt its index.
    ++rebuilds;
    TgxTreeListCore::RebuildNodeIndex();
  }
  void NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible, bool WasLast,
                   TgxTreeListNode* NextNode) override {
    // The name and visibility are logged before the core handles the deletion, while the node's
    // text can still be read.
    deleted.emplace_back(Name(Node), WasVisible);
    TgxTreeListCore::NodeDeleted(Node, PrevNode, WasVisible, WasLast, NextNode);
  }
  bool NodeHasChildren(TgxTreeListNode* Node) override {
    // With keepButtons set, every node claims children, so even leaves show an expand button.
    return keepButtons || TgxTreeListCore::NodeHasChildren(Node);
  }
  bool CanSetNodeData() override { return allowData; }
  TObject* EventSender() override { return this; }

  // A null node is named "-", so a log or row list can show missing nodes.
  static std::string Name(TgxTreeListNode* n) { return n ? Text(n)->Text(0) : "-"; }

  // Builds nodes from "a(b,c(d)),e": names in column 0, children in parentheses.
  void Build(const std::string& shape, TgxTreeListNode* parent = nullptr) {
    size_t pos = 0;
    BuildList(shape, pos, parent);
  }
  // Finds a node by its name anywhere in the tree.
  TgxTreeListNode* Find(const std::string& name) const {
    // This is a depth-first search with an explicit stack; the last child is popped first, so with
    // duplicate names the match depends on that order.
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
    // Each row name is joined with single spaces, with no leading space.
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
  // This is a pre-order walk: a node comes first, then its subtree, then its next sibling.
  static void AppendAll(TgxTreeListNode* n, std::string& out) {
    out += (out.empty() ? "" : " ") + Name(n);
    for (int i = 0; i < n->Count(); ++i) AppendAll(n->Items(i), out);
  }
  // The parser reads one sibling list. For "a(b,c(d)),e" it adds a, recurses at "(" for b and c
  // (and d below c), skips ")", sees "," and adds e. A ")" or the end of the text returns to the
  // caller.
  void BuildList(const std::string& s, size_t& pos, TgxTreeListNode* parent) {
    while (pos < s.size()) {
      size_t end = s.find_first_of("(),", pos);
      // A name runs up to the next delimiter, so "a,,b" adds an empty-named node between a and b.
      std::string name = s.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      TgxTreeListNode* node = parent ? parent->AddChild() : Add();
      node->SetStrings(0, name);
      pos = end == std::string::npos ? s.size() : end;
      if (pos < s.size() && s[pos] == '(') {
        ++pos;
        BuildList(s, pos, node);
        // The closing parenthesis is skipped without being checked, so unbalanced input simply
        // loses a character.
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

// The windowless tree with bands and columns held as plain records, answered through the same
// visible-header cache the column layer uses.
class ColumnTestTree : public TestTree {
public:
  // For fixed, 0 is a free band, 1 is a left-fixed band and 2 is a right-fixed band, as the two
  // fixed-index getters read it.
  struct Band {
    int width = 250, minWidth = 30, fixed = 0;
    bool sizing = true, visible = true;
  };
  struct Column {
    int band = 0, row = 0, width = 100, minWidth = 20;
    bool sizing = true, visible = true;
  };
  // The tree starts with one default band.
  std::vector<Band> bands{Band{}};
  std::vector<Column> cols;
  int indent = 0;
  int headerRows = 1;
  bool defaultLayout = true;

  // Call this after any change to bands or cols; the getters read the cache and columns, not the
  // records.
  void Rebuild() {
    std::vector<bool> shown;
    for (const Band& b : bands) shown.push_back(b.visible);
    std::vector<TgxVisibleHeaders::ColumnPlace> places;
    for (const Column& c : cols) places.push_back({c.band, c.row, c.visible});
    cache.Build(shown, places);
    columns = static_cast<int>(cols.size());
  }
  // Maps a visible index to the record through the cache; at() throws if the mapped index is out
  // of range.
  Band& VB(int v) { return bands.at(static_cast<size_t>(cache.AbsoluteIndexOf(v))); }
  int GetBandCount() override { return static_cast<int>(bands.size()); }
  int GetVisibleBandCount() override { return cache.BandCount(); }
  int GetAbsoluteBandIndex(int v) override { return cache.AbsoluteIndexOf(v); }
  int GetVisibleBandIndex(int a) override { return cache.VisibleIndexOf(a); }
  // A visible index out of range gives 0 here, as it does in the next two getters.
  int GetVisibleBandWidth(int v) override { return v >= 0 && v < cache.BandCount() ? VB(v).width : 0; }
  int GetVisibleBandMinWidth(int v) override { return v >= 0 && v < cache.BandCount() ? VB(v).minWidth : 0; }
  int GetVisibleBandFixed(int v) override { return v >= 0 && v < cache.BandCount() ? VB(v).fixed : 0; }
  // A fixed band never sizes.
  bool CanBandSize(int v) override { return v >= 0 && v < cache.BandCount() && VB(v).sizing && VB(v).fixed == 0; }
  int GetBandIndent() override { return indent; }
  // Only the first visible band can be left-fixed, and only the last can be right-fixed.
  int GetLeftFixedBandIndex() override { return cache.BandCount() > 0 && VB(0).fixed == 1 ? 0 : -1; }
  int GetRightFixedBandIndex() override {
    int last = cache.BandCount() - 1;
    return last >= 0 && VB(last).fixed == 2 ? last : -1;
  }
  int GetBandRowCount(int v) override { return cache.RowCount(v); }
  int GetColumnsInBandRow(int v, int r) override { return cache.ColumnsInRow(v, r); }
  int GetColumnAtPos(int v, int r, int c) override { return cache.ColumnAt(v, r, c); }
  // Place fills band, row and position; each of the three getters keeps one of them.
  int GetColumnBandIndex(int c) override { int b, r, p; cache.Place(c, b, r, p); return b; }
  int GetColumnRowIndex(int c) override { int b, r, p; cache.Place(c, b, r, p); return r; }
  int GetColumnColIndex(int c) override { int b, r, p; cache.Place(c, b, r, p); return p; }
  Column* Col(int c) { return c >= 0 && c < static_cast<int>(cols.size()) ? &cols[static_cast<size_t>(c)] : nullptr; }
  int GetColumnStoredWidth(int c) override { return Col(c) ? Col(c)->width : 0; }
  int GetColumnMinWidth(int c) override { return Col(c) ? Col(c)->minWidth : 0; }
  // A column that does not size reports its own width as its minimum, so it cannot shrink.
  int GetColumnSizingMinWidth(int c) override {
    return Col(c) ? (Col(c)->sizing ? Col(c)->minWidth : Col(c)->width) : 0;
  }
  bool IsColumnSizing(int c) override { return TestTree::IsColumnSizing(c) && Col(c) && Col(c)->sizing; }
  void SetBandWidth(int v, int w) override {
    // The width is clamped to the minimum: with a minimum of 30, asking for 10 stores 30.
    if (v >= 0 && v < cache.BandCount()) VB(v).width = std::max(w, VB(v).minWidth);
  }
  void SetColumnWidth(int c, int w) override {
    // A column that does not size keeps its width.
    if (Col(c) && Col(c)->sizing) Col(c)->width = std::max(w, Col(c)->minWidth);
  }
  int GetHeaderPanelRowCount() override { return headerRows; }
  // The default layout holds only while bands are hidden.
  bool IsDefaultLayout() override { return defaultLayout && !ShowBands(); }
  TgxVisibleHeaders cache;
};
