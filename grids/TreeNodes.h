// The windowless heart of the tree list: nodes, the display-order index, focus, selection, expansion,
// sorting, options and the overridable operations with their defaults. The tree list window derives
// from TgxTreeListCore and overrides the hooks that repaint, scroll and edit; everything here runs
// natively and is tested under the sanitizers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/Object.h"
#include "classlib/StringList.h"
#include "classlib/Types.h"
#include "classlib/Variant.h"

MV_DECLARE_EXCEPTION(EInvalidgxTreeListOperation, Exception);

// The tree list's one error: raises EInvalidgxTreeListOperation with the message.
[[noreturn]] void RaiseTreeListError(const std::string& Message);

// String-table ids of the tree list's own texts.
constexpr int sgxTreeListInvalidOwner = 61300;

// Behaviour switches, a 16-bit set in the order of the stored form property.
enum TgxTreeListOption : uint16_t {
  aoColumnSizing = 1u << 0, aoColumnMoving = 1u << 1, aoEditing = 1u << 2, aoTabs = 1u << 3,
  aoTabThrough = 1u << 4, aoRowSelect = 1u << 5, aoMultiSelect = 1u << 6, aoImmediateEditor = 1u << 7,
  aoPreview = 1u << 8, aoDrawEndEllipsis = 1u << 9, aoAutoWidth = 1u << 10, aoExtMultiSelect = 1u << 11,
  aoExtCustomizing = 1u << 12, aoHideFocusRect = 1u << 13, aoAutoSort = 1u << 14,
  aoCaseInsensitive = 1u << 15
};
using TgxTreeListOptions = uint16_t;

// Further switches, a 32-bit set.
enum TgxTreeListOptionEx : uint32_t {
  aoInvertSelect = 1u << 0, aoUseBitmap = 1u << 1, aoBandHeaderWidth = 1u << 2,
  aoAutoCalcPreviewLines = 1u << 3, aoBandSizing = 1u << 4, aoBandMoving = 1u << 5,
  aoHorzThrough = 1u << 6, aoVertThrough = 1u << 7, aoCellMultiSelect = 1u << 8, aoEnterThrough = 1u << 9,
  aoEnterShowEditor = 1u << 10, aoFullSizing = 1u << 11, aoDragScroll = 1u << 12, aoDragExpand = 1u << 13,
  aoDragCollapse = 1u << 14, aoRowAutoHeight = 1u << 15, aoShowHourGlass = 1u << 16,
  aoBandButtonClicking = 1u << 17, aoBandPanelSizing = 1u << 18, aoHeaderButtonClicking = 1u << 19,
  aoHeaderPanelSizing = 1u << 20, aoRowSizing = 1u << 21, aoMultiSort = 1u << 22,
  aoAutoSortRefresh = 1u << 23, aoShowButtonAlways = 1u << 24
};
using TgxTreeListOptionsEx = uint32_t;

constexpr TgxTreeListOptions DefaultTreeListOptions = 0x0037;
constexpr TgxTreeListOptionsEx DefaultTreeListOptionsEx = 0x0000303E;

enum TgxTreeListPaintStyle { psStandard, psOutlook };
enum TgxLookAndFeel { lfStandard, lfFlat };
enum TgxTreeLineStyle { tlSolid, tlDot };
enum TgxTreeListScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TgxTreeListColumnSort { csNone, csDown, csUp };

class TgxTreeListCore;
class TgxTreeListNode;

// A vector: every node has a list of children, mostly empty, and an empty vector takes no memory
// (a tree of a million selectors has a million of them).
using TgxTreeListNodeList = std::vector<TgxTreeListNode*>;

// One row of the tree list: its place in the tree, three flags and a user pointer. Everything a row
// shows is asked from the owning tree, so that a descendant decides where that data lives.
class TgxTreeListNode {
public:
  // Raises EInvalidgxTreeListOperation for a nil owner. Nodes are made by the owner's CreateNode.
  explicit TgxTreeListNode(TgxTreeListCore* AOwner);
  TgxTreeListNode(const TgxTreeListNode&) = delete;
  TgxTreeListNode& operator=(const TgxTreeListNode&) = delete;

  // Frees the node and its subtree, children first, each announced to the owner.
  void Delete();

  TgxTreeListCore* Owner() const { return owner_; }
  TgxTreeListNode* Parent() const { return parent_; }
  bool Deleting() const { return deleting_; }

  TgxTreeListNode* InsertChild(TgxTreeListNode* Before);
  TgxTreeListNode* AddChild() { return InsertChild(nullptr); }
  void DeleteChildren();

  int Count() const { return static_cast<int>(children_.size()); }
  TgxTreeListNode* Items(int Index) const;
  int IndexOf(const TgxTreeListNode* Child) const;
  int Index() const;
  int Level() const;
  bool IsLast() const;
  bool IsVisible() const;
  bool HasAsParent(const TgxTreeListNode* Node) const;

  // Display order: a node, then (when expanded) its children, recursively.
  TgxTreeListNode* GetLastNode();
  TgxTreeListNode* GetPriorNode();
  TgxTreeListNode* GetNextNode();
  TgxTreeListNode* GetPrevSiblingOrParent();
  int AbsoluteIndex() const;

  bool Expanded() const { return expanded_; }
  void SetExpanded(bool Value);
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool HasChildren() const { return hasChildren_; }
  void SetHasChildren(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  bool Selected() const;
  void SetSelected(bool Value);
  void* Data() const { return data_; }
  // Stored only when the owner consents; the answer is returned.
  bool SetData(void* Value);

  int ImageIndex();
  void SetImageIndex(int Value);
  int SelectedIndex();
  void SetSelectedIndex(int Value);
  int StateIndex();
  void SetStateIndex(int Value);
  std::string Strings(int Column);
  void SetStrings(int Column, const std::string& Value);
  Variant Values(int Column);
  void SetValues(int Column, const Variant& Value);
  void MakeVisible();

protected:
  virtual ~TgxTreeListNode();

private:
  friend class TgxTreeListCore;
  void Unlink(bool forceInvisible);

  TgxTreeListCore* owner_;
  TgxTreeListNode* parent_ = nullptr;
  TgxTreeListNodeList children_;
  void* data_ = nullptr;
  bool deleting_ = false;
  bool expanded_ = false;
  bool hasChildren_ = false;
  // Measured row height, valid while rowHeightStamp_ equals the owner's counter generation.
  int rowHeight_ = 0;
  unsigned rowHeightStamp_ = 0;
};

// The column texts of a text node: a plain list of texts, as a tree of a million nodes has a million
// of them (a string list with its events and objects took a hundred bytes more for each).
class TgxNodeTexts {
public:
  int Count() const { return static_cast<int>(items_.size()); }
  std::string Get(int index) const { return InRange(index) ? items_[static_cast<size_t>(index)] : std::string(); }
  void Put(int index, const std::string& s) {
    if (InRange(index)) items_[static_cast<size_t>(index)] = s;
  }
  int Add(const std::string& s) {
    items_.push_back(s);
    return Count() - 1;
  }
  void Delete(int index) {
    if (InRange(index)) items_.erase(items_.begin() + index);
  }
  // The text at one place moved to another, those between moving up or down a place.
  void Move(int from, int to) {
    if (from == to || !InRange(from) || !InRange(to)) return;
    std::string moved = std::move(items_[static_cast<size_t>(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(moved));
  }

private:
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  std::vector<std::string> items_;
};

// The node of the text tree: three image indexes and one text per column.
class TgxTreeListTextNode : public TgxTreeListNode {
public:
  explicit TgxTreeListTextNode(TgxTreeListCore* AOwner) : TgxTreeListNode(AOwner) {}
  int FImageIndex = 0;
  int FSelectedIndex = -1;
  int FStateIndex = -1;
  TgxNodeTexts FStrings;
  // The text of a column; empty beyond the stored texts.
  std::string Text(int Column) const;
  // Appends empty texts until the column exists.
  void SetText(int Column, const std::string& Value);
};

// Events of the tree; the first argument is the sender.
using TgxTreeListChangeNodeEvent =
    std::function<void(TObject* Sender, TgxTreeListNode* OldNode, TgxTreeListNode* Node)>;
using TgxTreeListChangeColumnEvent = std::function<void(TObject* Sender, TgxTreeListNode* Node, int Column)>;
using TgxTreeListNodeAllowEvent = std::function<void(TObject* Sender, TgxTreeListNode* Node, bool& Allow)>;
using TgxTreeListNodeEvent = std::function<void(TObject* Sender, TgxTreeListNode* Node)>;
using TgxTLCompareEvent =
    std::function<void(TObject* Sender, TgxTreeListNode* Node1, TgxTreeListNode* Node2, int& Compare)>;

// Sizes the window layer measures from its fonts and images (pixels); the layout reads them.
struct TgxTreeListSizes {
  int TextLineHeight = 11;
  int PreviewLineHeight = 11;
  int HeaderRowHeight = 0;
  int BandPanelHeight = 0;
  int HeaderPanelHeight = 0;
  int TopPanelHeight = 0;
  int NewItemRowHeight = 0;
  int FooterHeight = 0;
  int RowFooterLineHeight = 0;
  int IndicatorWidth = 0;
  int ImageWidth = 0, ImageHeight = 0;
  int StateImageWidth = 0, StateImageHeight = 0;
  // The row height in use: DefaultRowHeight, never below the minimum of the fonts and images.
  int RowHeight = 18;
};

// Orders two sort values: empty first, numbers by value, texts by their bytes, a number against a
// text by value when the text is a number and as text otherwise. -1, 0 or 1.
int CompareSortValues(const Variant& A, const Variant& B);

// The tree without its window. Nodes are owned here; the window layer overrides the hooks.
class TgxTreeListCore {
public:
  TgxTreeListCore();
  TgxTreeListCore(const TgxTreeListCore&) = delete;
  TgxTreeListCore& operator=(const TgxTreeListCore&) = delete;
  virtual ~TgxTreeListCore();

  // Top-level nodes.
  TgxTreeListNode* Add();
  TgxTreeListNode* AddFirst();
  void ClearNodes();
  int Count() const { return static_cast<int>(nodes_.size()); }
  TgxTreeListNode* Items(int Index) const;
  TgxTreeListNode* LastNode() const;

  // Update brackets: no relayout or repaint while the lock is above 0; the last EndUpdate relayouts.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  int UpdateLock() const { return updateLock_; }
  // Selection-change bracket: OnSelectedCountChange fires once at its end when the count changed.
  void BeginSelectionUpdate();
  void EndSelectionUpdate();

  // Focus.
  TgxTreeListNode* FocusedNode() const { return focusedNode_; }
  int FocusedColumnIndex();
  int FocusedColumn() const { return focusedColumn_; }
  int FocusedAbsoluteIndex() const;
  TgxTreeListNode* TopNode() const { return topNode_; }
  int TopIndex() const;
  virtual void SetTopIndex(int Row);
  TgxTreeListNode* SelectionAnchor() const { return selectionAnchor_; }
  TgxTreeListNode* PrevFocusedNode() const { return prevFocusedNode_; }
  TgxTreeListNode* PressedNode() const { return pressedNode_; }
  void SetPressedNode(TgxTreeListNode* Node) { pressedNode_ = Node; }
  bool IsDestroying() const { return destroying_; }

  // Display-order index and row counting; without a valid index positions are found by walking.
  int DisplayOrderIndexOf(const TgxTreeListNode* Node) const;
  bool HasDisplayOrderIndex() const;
  int DisplayRowCount() const;
  TgxTreeListNode* NodeAtDisplayPos(int Position) const;
  int DisplayPosOf(const TgxTreeListNode* Node) const;
  int VisibleRowCount() const { return visibleRowCount_; }
  void SetVisibleRowCount(int Value) { visibleRowCount_ = Value < 1 ? 1 : Value; }

  // Options.
  TgxTreeListOptions Options() const { return options_; }
  virtual void SetOptions(TgxTreeListOptions Value);
  TgxTreeListOptionsEx OptionsEx() const { return optionsEx_; }
  virtual void SetOptionsEx(TgxTreeListOptionsEx Value);

  // Appearance that needs no window: flags, sizes and colours. Setters relayout or repaint.
  TgxTreeListPaintStyle PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(TgxTreeListPaintStyle Value);
  TgxLookAndFeel LookAndFeel() const { return lookAndFeel_; }
  void SetLookAndFeel(TgxLookAndFeel Value);
  TgxTreeListScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TgxTreeListScrollStyle Value);
  bool ShowBands() const { return showBands_; }
  void SetShowBands(bool Value) { SetLayoutFlag(showBands_, Value); }
  bool ShowHeader() const { return showHeader_; }
  void SetShowHeader(bool Value) { SetLayoutFlag(showHeader_, Value); }
  bool ShowButtons() const { return showButtons_; }
  void SetShowButtons(bool Value) { SetLayoutFlag(showButtons_, Value); }
  bool ShowLines() const { return showLines_; }
  void SetShowLines(bool Value) { SetLayoutFlag(showLines_, Value); }
  // Always on in the outlook style, whatever is stored.
  bool ShowRoot() const { return showRoot_ || paintStyle_ == psOutlook; }
  bool StoredShowRoot() const { return showRoot_; }
  void SetShowRoot(bool Value) { SetLayoutFlag(showRoot_, Value); }
  bool ShowGrid() const { return showGrid_; }
  void SetShowGrid(bool Value) { SetLayoutFlag(showGrid_, Value); }
  bool ShowPreviewGrid() const { return showPreviewGrid_; }
  void SetShowPreviewGrid(bool Value) { SetLayoutFlag(showPreviewGrid_, Value); }
  bool ShowIndicator() const { return showIndicator_; }
  void SetShowIndicator(bool Value) { SetLayoutFlag(showIndicator_, Value); }
  bool ShowFooter() const { return showFooter_; }
  void SetShowFooter(bool Value) { SetLayoutFlag(showFooter_, Value); }
  bool ShowRowFooter() const { return showRowFooter_; }
  void SetShowRowFooter(bool Value) { SetLayoutFlag(showRowFooter_, Value); }
  // The new-item row between the header panel and the rows (shown while the header panel has one row).
  bool ShowNewItemRow() const { return showNewItemRow_; }
  void SetShowNewItemRow(bool Value) {
    if (!Value) newItemRowFocused_ = false;
    SetLayoutFlag(showNewItemRow_, Value);
  }
  bool HideFocusRect() const { return hideFocusRect_; }
  void SetHideFocusRect(bool Value) { SetPaintFlag(hideFocusRect_, Value); }
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value) { SetPaintFlag(hideSelection_, Value); }
  int IndentDesc() const { return indentDesc_; }
  void SetIndentDesc(int Value);
  int DefaultRowHeight() const { return defaultRowHeight_; }
  bool DefaultRowHeightAssigned() const { return defaultRowHeightSet_; }
  void SetDefaultRowHeight(int Value);
  int RowSeparatorLineWidth() const { return rowSeparatorLineWidth_; }
  void SetRowSeparatorLineWidth(int Value);
  int FixedBandLineWidth() const { return fixedBandLineWidth_; }
  void SetFixedBandLineWidth(int Value);
  int PreviewLines() const { return previewLines_; }
  void SetPreviewLines(int Value);
  int CustomizingRowCount() const { return customizingRowCount_; }
  void SetCustomizingRowCount(int Value) { customizingRowCount_ = Value < 2 ? 2 : Value; }
  unsigned WaitForExpandNodeTime = 500;
  TColor ArrowsColor = clLime;
  TColor BandColor = clBtnFace, HeaderColor = clBtnFace;
  TColor GroupNodeColor = clBtnFace, GroupNodeTextColor = clNone;
  TColor RowFooterColor = cl3DLight, RowFooterTextColor = clWindowText;
  TColor GridLineColor = clNone;
  TColor HighlightColor = clHighlight, HighlightTextColor = clHighlightText;
  TColor HideSelectionColor = clBtnFace, HideSelectionTextColor = clBtnText;
  TColor TreeLineColor = clBtnShadow;
  TgxTreeLineStyle TreeLineStyle = tlDot;

  // Events (fired only when assigned).
  TgxTreeListChangeNodeEvent OnChangeNode;
  TgxTreeListChangeColumnEvent OnChangeColumn;
  TgxTreeListNodeAllowEvent OnExpanding, OnCollapsing, OnEditing, OnCanNodeSelected;
  TgxTreeListNodeEvent OnExpanded, OnCollapsed, OnDeletion, OnEdited, OnBeginDragNode;
  TgxTLCompareEvent OnCompare;
  TNotifyEvent OnSelectedCountChange, OnChangeTopVisibleNode, OnChangeLeftCoord;

  // ---- Overridable operations with their defaults ----
  // Notifications and node events.
  virtual bool CanScroll() { return true; }
  virtual void NodeAdded(TgxTreeListNode* Node);
  virtual void NodeAdding() {}
  virtual bool CanDblClick() { return true; }
  virtual bool CheckNodeDelete(TgxTreeListNode* Node) { return Node != nullptr; }
  virtual void ClearNodeIndex();
  virtual void ResetNodeCounters();
  virtual void DoCollapsed(TgxTreeListNode* Node);
  virtual void DoEdited(TgxTreeListNode* Node);
  virtual void DoExpanded(TgxTreeListNode* Node);
  virtual void DoCollapsing(TgxTreeListNode* Node, bool& Allow);
  virtual void DoEditing(TgxTreeListNode* Node, bool& Allow);
  virtual void DoExpanding(TgxTreeListNode* Node, bool& Allow);
  virtual void DoChangeColumn(TgxTreeListNode* Node, int Column);
  virtual void DoChangeLeftCoord();
  virtual void DoChangeNode(TgxTreeListNode* OldNode, TgxTreeListNode* Node);
  virtual void NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible, bool WasLast,
                           TgxTreeListNode* NextNode);
  virtual void NodeDataChanged() {}
  // Recomputes the layout outside an update bracket; here: the display-order index.
  virtual void LayoutChanged();
  virtual void RebuildNodeIndex();
  // Repaints the node's row, or from it to the bottom; nothing without a window.
  virtual void NodeChanged(TgxTreeListNode* Node, bool Below);
  virtual bool CanSetNodeData() { return true; }
  // Whether a node shows an expand button; by default only a node with children.
  virtual bool NodeHasChildren(TgxTreeListNode* Node) { return Node->Count() > 0; }

  virtual TgxTreeListNode* CreateNode() = 0;
  virtual int GetImageIndex(TgxTreeListNode* Node) = 0;
  virtual int GetSelectedIndex(TgxTreeListNode* Node) = 0;
  virtual int GetStateIndex(TgxTreeListNode* Node) = 0;
  virtual Variant GetNodeValue(TgxTreeListNode* Node, int Column) = 0;
  virtual std::string GetNodeString(TgxTreeListNode* Node, int Column) = 0;
  virtual void SetImageIndex(TgxTreeListNode* Node, int Value) = 0;
  virtual void SetSelectedIndex(TgxTreeListNode* Node, int Value) = 0;
  virtual void SetStateIndex(TgxTreeListNode* Node, int Value) = 0;
  virtual void SetNodeString(TgxTreeListNode* Node, int Column, const std::string& Value) = 0;
  virtual void SetNodeValue(TgxTreeListNode* Node, int Column, const Variant& Value) = 0;
  virtual Variant GetSortValue(TgxTreeListNode* Node, int Column);

  virtual void SetFocusedNode(TgxTreeListNode* Node, int Column, bool MakeVisible);
  virtual void SetFocusedAbsoluteIndex(int Index);
  virtual void SetTopNode(TgxTreeListNode* Node);
  virtual void MakeNodeVisible(TgxTreeListNode* Node);
  // The top row that shows row Index as the last row; rows of the base are of equal height.
  virtual int TopIndexForLast(int Index);

  // Rows of the layout.
  TgxTreeListSizes Sizes;
  // A node's row height (its preview and row footers included), measured once and kept in the node.
  virtual int GetRowHeight(TgxTreeListNode* Node);
  virtual int MeasureRowHeight(TgxTreeListNode* Node);
  virtual bool IsGroupRow(TgxTreeListNode* /*Node*/) { return false; }
  virtual int GetPreviewLineCount(TgxTreeListNode* /*Node*/) { return previewLines_; }
  // The text lines of the row's tallest cell (aoRowAutoHeight); one here, the window measures them.
  virtual int GetRowLineCount(TgxTreeListNode* /*Node*/) { return 1; }
  // The height of one cell line of a row of LineCount text lines.
  int CellLineHeight(int LineCount) const {
    return std::max(1, Sizes.RowHeight) + std::max(0, LineCount - 1) * std::max(1, Sizes.TextLineHeight);
  }
  // The pixels of the grid line under every row (RowSeparatorLineWidth while grid lines are shown):
  // the last pixels of the row, below its cells, preview and row footers.
  int RowSeparatorHeight() const { return showGrid_ ? std::max(1, rowSeparatorLineWidth_) : 0; }
  // The node's row is measured again on its next use (its texts changed).
  void ForgetRowHeight(TgxTreeListNode* Node);
  // A row that ends groups (it is the last row shown under their parents) carries one footer for
  // each ended group whose level has footers, the innermost first; none while ShowRowFooter is off.
  virtual int GetRowFooterCount(TgxTreeListNode* Node);
  // The level of the group that row footer Index of Node ends; -1 when there is no such footer.
  int GetRowFooterLevel(TgxTreeListNode* Node, int Index);
  // Whether the groups of a level (the children of one node, at that level) end with a row footer.
  virtual bool IsLevelFooter(int /*Level*/) { return false; }
  // The indicator glyph of a row: 1 focused, 5 focused and selected in multi-select, 4 another
  // selected row, 0 none.
  virtual int GetIndicatorKind(TgxTreeListNode* Node, bool Selected);

  // Geometry of bands and columns: the base has none. Bands are asked by their visible index,
  // columns by their absolute index; an index out of range answers 0, -1 or empty.
  virtual int GetColumnCount() { return 0; }
  virtual int GetTreeColumn() { return GetVisibleBandCount() > 0 ? GetColumnAtPos(0, 0, 0) : 0; }
  virtual std::string GetCellText(TgxTreeListNode* /*Node*/, int /*Column*/) { return {}; }
  virtual int GetBandCount() { return 0; }
  virtual int GetVisibleBandCount() { return 0; }
  virtual int GetAbsoluteBandIndex(int VisibleIndex) { return VisibleIndex; }
  virtual int GetVisibleBandIndex(int AbsoluteIndex) { return AbsoluteIndex; }
  // The band's own Width and MinWidth.
  virtual int GetVisibleBandWidth(int /*Band*/) { return 0; }
  virtual int GetVisibleBandMinWidth(int /*Band*/) { return 0; }
  // 0 none, 1 fixed left, 2 fixed right.
  virtual int GetVisibleBandFixed(int /*Band*/) { return 0; }
  virtual std::string GetVisibleBandCaption(int /*Band*/) { return {}; }
  // 0 left, 1 right, 2 centre.
  virtual int GetBandAlignment(int /*Band*/) { return 2; }
  virtual int GetBandIndent() { return 0; }
  // Visible indexes of the fixed bands, -1 when none.
  virtual int GetLeftFixedBandIndex() { return -1; }
  virtual int GetRightFixedBandIndex() { return -1; }
  virtual bool CanBandSize(int /*Band*/) { return true; }
  // Header rows of a band that hold columns, and the columns of one of them.
  virtual int GetBandRowCount(int /*Band*/) { return 0; }
  virtual int GetColumnsInBandRow(int /*Band*/, int /*Row*/) { return 0; }
  virtual int GetColumnAtPos(int /*Band*/, int /*Row*/, int /*Col*/) { return -1; }
  // The place of a shown column: visible band, band row and position, each -1 when not shown.
  virtual int GetColumnBandIndex(int /*Column*/) { return -1; }
  virtual int GetColumnRowIndex(int /*Column*/) { return -1; }
  virtual int GetColumnColIndex(int /*Column*/) { return -1; }
  virtual int GetColumnStoredWidth(int /*Column*/) { return 0; }
  virtual int GetColumnMinWidth(int /*Column*/) { return 0; }
  virtual int GetColumnSizingMinWidth(int Column) { return GetColumnMinWidth(Column); }
  virtual std::string GetColumnHeaderCaption(int /*Column*/) { return {}; }
  virtual std::string GetColumnCaption(int Column) { return GetColumnHeaderCaption(Column); }
  virtual int GetColumnHeaderAlignment(int /*Column*/) { return 0; }
  virtual int GetColumnAlignment(int /*Column*/) { return 0; }
  virtual int GetColumnHeaderLineCount(int /*Column*/) { return 1; }
  virtual TgxTreeListColumnSort GetColumnSorted(int /*Column*/) { return csNone; }
  virtual bool GetColumnTabStop(int /*Column*/) { return true; }
  virtual bool CanColumnSort(int /*Column*/) { return true; }
  // Commands of the sizing code; the column-owning descendant stores them.
  virtual void SetBandWidth(int /*Band*/, int /*Width*/) {}
  virtual void SetColumnWidth(int /*Column*/, int /*Width*/) {}
  virtual void DoChangedColumnsWidth() {}
  // Header and band panel rows.
  virtual int GetHeaderPanelRowCount() { return 1; }
  virtual int GetBandPanelRowCount() { return 1; }
  virtual int GetBandMaxRowCount() { return 5; }
  virtual int GetHeaderPanelMaxRowCount() { return 4; }
  virtual int GetHeaderMinRowCount(int Value) { return Value > 1 ? Value : 1; }
  // True while the tree shows its one default band with the band panel hidden: the last header's
  // edge then sizes the column, not a band.
  virtual bool IsDefaultLayout() { return GetVisibleBandCount() <= 1 && !showBands_; }

  // Band and column widths as shown (see TreeListSizing.cpp). Area is the width of the client
  // area right of the indicator column.
  int GetBandStoredWidth(int Band);
  int GetBandMinimumWidth(int Band);
  // The displayed widths of all visible bands, without the band indent.
  std::vector<int> GetBandDisplayWidths(int Area);
  int GetBandDisplayWidth(int Band, int Area);
  // The displayed widths of the columns of one band row, fitted to BandWidth; the first column of
  // the first band carries the band indent.
  std::vector<int> GetRowColumnWidths(int Band, int Row, int BandWidth);
  int GetColumnDisplayWidth(int Column, int Area);
  // The band indent plus every band's displayed width; with aoAutoWidth the whole area.
  int GetBandsAreaWidth(int Area);
  int GetBandLeft(int Band, int Area);
  // Width changes by the mouse: the neighbours give or take the difference (aoAutoWidth), or the
  // band grows with the column.
  void SizeBandAuto(int Band, int NewWidth, int Area);
  void SizeColumnAuto(int Column, int NewWidth, int Area);
  void SizeColumnInBand(int Column, int NewWidth, int Area);
  // The text a copy puts on the clipboard: the header captions of the shown columns, then one line
  // per selected node (the focused node without multi-select) with its cell texts, tab-separated,
  // lines ending in CR LF. Neither kind of line ends in a tab.
  std::string GetCopyText();
  // Column positions in Tab order: band row by band row, across the bands, left to right.
  int GetColumnAtPosition(int Position);
  int GetPositionOfColumn(int Column);
  int GetVisibleColumnPositions();
  // Where a row's tree elements lie, from the tree column's left edge: the button step, the state
  // image, the node image and the start of the text (-1 for an element the row does not show).
  struct TreeElements {
    int Button = -1, StateImage = -1, Image = -1, Text = 0, LineLevel = 0;
  };
  TreeElements GetTreeElements(TgxTreeListNode* Node);
  virtual int GetVisibleColumnCount() { return GetVisibleBandCount() > 0 ? GetVisibleColumnPositions() : GetColumnCount(); }

  // Option tests.
  virtual bool IsAutoCalcPreviewLines() { return optionsEx_ & aoAutoCalcPreviewLines; }
  virtual bool IsAutoSort() { return options_ & aoAutoSort; }
  virtual bool IsAutoSortRefresh() { return optionsEx_ & aoAutoSortRefresh; }
  virtual bool IsAutoWidth() { return options_ & aoAutoWidth; }
  virtual bool IsBandHeaderWidth() { return optionsEx_ & aoBandHeaderWidth; }
  virtual bool IsCaseInsensitive() { return options_ & aoCaseInsensitive; }
  virtual bool IsCellMultiSelect() { return optionsEx_ & aoCellMultiSelect; }
  virtual bool IsDragCollapse() { return optionsEx_ & aoDragCollapse; }
  virtual bool IsDrawEndEllipsis() { return options_ & aoDrawEndEllipsis; }
  virtual bool IsDragExpand() { return optionsEx_ & aoDragExpand; }
  virtual bool IsDragScroll() { return optionsEx_ & aoDragScroll; }
  virtual bool IsEditing() { return options_ & aoEditing; }
  virtual bool IsEnterShowEditor() { return optionsEx_ & aoEnterShowEditor; }
  virtual bool IsEnterThrough(bool Key) { return (optionsEx_ & aoEnterThrough) && Key; }
  virtual bool IsExtCustomizing() { return options_ & aoExtCustomizing; }
  virtual bool IsExtMultiSelect() { return options_ & aoExtMultiSelect; }
  virtual bool IsHorzThrough() { return optionsEx_ & aoHorzThrough; }
  virtual bool HasHorzScrollBar() { return scrollBars_ == ssHorizontal || scrollBars_ == ssBoth; }
  virtual bool IsMultiSelect() { return options_ & aoMultiSelect; }
  virtual bool IsMultiSort() { return optionsEx_ & aoMultiSort; }
  virtual bool IsNewItemRowFocused() { return newItemRowFocused_; }
  virtual bool IsNewItemRowShown() { return showNewItemRow_ && Sizes.NewItemRowHeight >= 1; }
  virtual bool IsRowAutoHeight() { return optionsEx_ & aoRowAutoHeight; }
  virtual bool IsRowSelect() { return options_ & aoRowSelect; }
  virtual bool IsShowHourGlass() { return optionsEx_ & aoShowHourGlass; }
  virtual bool IsShowRowFooter() { return showRowFooter_; }
  virtual bool IsShowPreview() { return (options_ & aoPreview) && previewLines_ > 0; }
  virtual bool IsRowHeightCached() { return true; }
  virtual bool IsTabThrough() { return options_ & aoTabThrough; }
  virtual bool IsVertThrough() { return optionsEx_ & aoVertThrough; }
  virtual bool KeepBothScrollBars() { return false; }
  virtual bool HasVertScrollBar() { return scrollBars_ == ssVertical || scrollBars_ == ssBoth; }
  virtual bool IsUseBitmap() { return optionsEx_ & aoUseBitmap; }
  virtual bool IsBandButtonClicking() { return optionsEx_ & aoBandButtonClicking; }
  virtual bool IsFullSizing() { return optionsEx_ & aoFullSizing; }
  virtual bool IsBandPanelSizing() { return optionsEx_ & aoBandPanelSizing; }
  virtual bool IsBandSizingAllowed(bool Flag) { return Flag && !showBands_; }
  virtual bool IsHeaderButtonClicking() { return optionsEx_ & aoHeaderButtonClicking; }
  virtual bool IsFullSizingHeader() { return optionsEx_ & aoFullSizing; }
  virtual bool IsHeaderPanelSizing() { return optionsEx_ & aoHeaderPanelSizing; }
  virtual bool IsColumnSizing(int /*Column*/) { return options_ & aoColumnSizing; }
  virtual bool IsRowSizing() { return optionsEx_ & aoRowSizing; }
  virtual bool IsInvertSelect() { return optionsEx_ & aoInvertSelect; }
  virtual bool IsShowButtonAlways() { return optionsEx_ & aoShowButtonAlways; }
  virtual bool IsHideFocusRect() { return options_ & aoHideFocusRect; }
  virtual bool IsLastNode(TgxTreeListNode* Node);
  virtual bool IsFirstNode(TgxTreeListNode* Node);
  virtual void GetVertScrollInfo(int& Min, int& Max, int& Page, int& Pos);

  // Selection.
  virtual bool CanSelectNode(TgxTreeListNode* Node);
  virtual void ClearSelection();
  virtual int CompareNodeOrder(TgxTreeListNode* A, TgxTreeListNode* B);
  virtual int ResetSelectionMemory();
  virtual void DoSelectedCountChange();
  virtual int GetSelectedCount() { return static_cast<int>(selected_.size()); }
  virtual TgxTreeListNode* GetSelectedItem(int Index);
  virtual void InvalidateSelection();
  virtual bool IsNodeSelected(TgxTreeListNode* Node) { return selectedPos_.count(Node) != 0; }
  virtual void SelectNode(TgxTreeListNode* Node, bool Value);
  virtual void SelectRange(TgxTreeListNode* FromNode, TgxTreeListNode* ToNode);
  virtual void SetSelectionAnchor(TgxTreeListNode* Node) { selectionAnchor_ = Node; }
  virtual void SelectionChanged() {}
  virtual int CompareIndexes(int A, int B) { return A - B; }

  // Sorting.
  virtual void SortColumn(int Column);
  virtual int GetSortedColumnCount() { return 0; }
  virtual bool IsSortedColumnDesc(int /*Index*/) { return false; }
  virtual int GetSortedColumn(int Index) { return Index; }
  // Sorts one sibling list by the sort columns (see SortColumn).
  void SortNodeList(TgxTreeListNodeList& List, bool Descending, int Column);

protected:
  // Hooks of the window layer; nothing without a window.
  virtual TObject* EventSender() { return nullptr; }
  virtual bool TreeLoading() const { return false; }
  virtual void InvalidateTree() {}
  virtual void UpdateScrollBars() {}
  virtual void UpdateEditor() {}
  virtual void ForgetEditingCell() {}
  virtual void ResetHotTrack() {}
  virtual void MakeColumnVisible(int /*Column*/) {}
  virtual void InvalidateCell(TgxTreeListNode* /*Node*/, int /*Column*/) {}
  virtual void RepaintHeaderPanel() {}
  virtual void SetSortCursor(bool /*Busy*/) {}
  // Frees every node with the tree marked as being destroyed; the window layer calls it first in its
  // destructor, while its overrides still answer.
  void DestroyNodes();
  // Row height cache of a node: valid until the next ResetNodeCounters.
  bool CachedRowHeight(const TgxTreeListNode* Node, int& Height);
  void CacheRowHeight(TgxTreeListNode* Node, int Height);
  void SetFocusedColumnField(int Column) { focusedColumn_ = Column; }
  // The row height measured from the fonts, stored without counting as set by the user.
  void SetDefaultRowHeightField(int Value) { defaultRowHeight_ = Value; }
  void SetNewItemRowFocusedField(bool Value) { newItemRowFocused_ = Value; }
  void SetFocusedNodeField(TgxTreeListNode* Node) { focusedNode_ = Node; }
  void SetPrevFocusedNode(TgxTreeListNode* Node) { prevFocusedNode_ = Node; }

private:
  friend class TgxTreeListNode;
  TgxTreeListNodeList& SiblingList(TgxTreeListNode* Node);
  const TgxTreeListNodeList& SiblingList(const TgxTreeListNode* Node) const;
  TgxTreeListNode* NextNodeOf(const TgxTreeListNode* Node) const;
  void SetLayoutFlag(bool& flag, bool value);
  void SetPaintFlag(bool& flag, bool value);
  void RemoveFromSelection(TgxTreeListNode* Node);
  void SortListsBelow(TgxTreeListNodeList& List, bool Descending, int Column);

  TgxTreeListNodeList nodes_;
  int updateLock_ = 0;
  int selectionLock_ = 0;
  int selectionMemory_ = -1;
  bool destroying_ = false;
  bool indexAlive_ = true;
  TgxTreeListNode* focusedNode_ = nullptr;
  TgxTreeListNode* prevFocusedNode_ = nullptr;
  TgxTreeListNode* topNode_ = nullptr;
  TgxTreeListNode* selectionAnchor_ = nullptr;
  TgxTreeListNode* pressedNode_ = nullptr;
  int focusedColumn_ = -1;
  int visibleRowCount_ = 1;
  bool newItemRowFocused_ = false;
  unsigned counterGeneration_ = 1;
  // Display-order index: rows in display order, and the same nodes sorted by identity with their
  // display position.
  std::vector<TgxTreeListNode*> displayOrder_;
  std::vector<std::pair<const TgxTreeListNode*, int>> sortedIndex_;
  // Selected nodes and each one's place in selected_.
  std::vector<TgxTreeListNode*> selected_;
  std::unordered_map<const TgxTreeListNode*, size_t> selectedPos_;

  TgxTreeListOptions options_ = DefaultTreeListOptions;
  TgxTreeListOptionsEx optionsEx_ = DefaultTreeListOptionsEx;
  TgxTreeListPaintStyle paintStyle_ = psStandard;
  TgxLookAndFeel lookAndFeel_ = lfStandard;
  TgxTreeListScrollStyle scrollBars_ = ssBoth;
  bool showBands_ = false, showHeader_ = true, showButtons_ = true, showLines_ = true, showRoot_ = true;
  bool showGrid_ = false, showPreviewGrid_ = true, showIndicator_ = false, showFooter_ = false;
  bool showRowFooter_ = false, hideFocusRect_ = true, hideSelection_ = true, showNewItemRow_ = false;
  int indentDesc_ = 20;
  int defaultRowHeight_ = 18;
  bool defaultRowHeightSet_ = false;
  int rowSeparatorLineWidth_ = 1;
  int fixedBandLineWidth_ = 2;
  int previewLines_ = 2;
  int customizingRowCount_ = 11;
};
