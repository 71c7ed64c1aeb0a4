// The text tree: TCustomgxTreeListControl keeps its nodes as text nodes (three image indexes and one
// text per column), owns the columns and bands and answers the tree's questions about them;
// TgxTreeList is the published class the selector tree derives from, with its nodes storable as the
// "Data" stream.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "grids/TreeList.h"
#include "grids/TreeListColumns.h"
#include "grids/TreeNodeStream.h"

using TgxTreeListGetIndexEvent = std::function<void(TObject* Sender, TgxTreeListNode* Node, int& Index)>;
using TgxTreeListColumnEvent = std::function<void(TObject* Sender, TgxTreeListColumn* Column)>;
using TgxTreeListBandEvent = std::function<void(TObject* Sender, TgxTreeListBand* Band)>;
using TgxTreeListColumnAllowEvent = std::function<void(TObject* Sender, TgxTreeListColumn* Column, bool& Allow)>;
using TgxTreeListBandAllowEvent = std::function<void(TObject* Sender, TgxTreeListBand* Band, bool& Allow)>;
using TgxTreeListColumnSorted =
    std::function<void(TObject* Sender, TgxTreeListColumn* Column, TgxTreeListColumnSort& Sorted)>;
using TgxTreeListShowHeaderEvent =
    std::function<void(TObject* Sender, TgxTreeListColumn* Column, int BandIndex, int RowIndex, int ColIndex)>;
using TgxTreeListShowBandEvent = std::function<void(TObject* Sender, TgxTreeListBand* Band, int NewIndex)>;
using TgxTreeListColumnMovedEvent = std::function<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TgxTreeListDragOverColumnEvent =
    std::function<void(TObject* Sender, TgxTreeListColumn* Column, TPoint P, bool& Accept)>;
using TgxTreeListDragOverBandEvent = std::function<void(TObject* Sender, TgxTreeListBand* Band, TPoint P, bool& Accept)>;
using TgxTreeListDragEndHeaderEvent =
    std::function<void(TObject* Sender, TgxTreeListColumn* Column, TPoint P, TgxHeaderPosInfo& NewPosInfo, bool& Accept)>;
using TgxTreeListDragEndBandEvent = std::function<void(TObject* Sender, TgxTreeListBand* Band, TPoint P,
                                                       int AbsoluteIndex, int VisibleIndex, int& NewIndex, bool& Accept)>;
using TgxTreeListEndDragColumnEvent =
    std::function<void(TObject* Sender, int X, int Y, TgxTreeListColumn* Column, int& NewPosition)>;
using TgxTLCustomDrawBand =
    std::function<void(TObject* Sender, TgxTreeListBand* ABand, TCanvas& ACanvas, const TRect& ARect, std::string& AText,
                       TColor& AColor, TFont& AFont, TAlignment& AAlignment, bool& ADone)>;

using TgxTreeListGetPreviewTextEvent = std::function<void(TObject* Sender, TgxTreeListNode* ANode, std::string& AText)>;
using TgxTreeListGetLineCountEvent = std::function<void(TObject* Sender, TgxTreeListNode* ANode, int& LCount)>;
using TgxTreeListIsLevelFooterEvent = std::function<void(TObject* Sender, int ALevel, bool& AExist)>;
using TgxTreeListIsExistFooterCellEvent = std::function<void(TObject* Sender, int AColumn, bool& AExist)>;
using TgxTreeListIsExistRowFooterCellEvent =
    std::function<void(TObject* Sender, TgxTreeListNode* ANode, int AColumn, int AFooterIndex, bool& AExist)>;
using TgxTreeListGetFooterCellTextEvent =
    std::function<void(TObject* Sender, TgxTreeListNode* ANode, int AColumn, int AFooterIndex, std::string& AText)>;
using TgxTreeListGetLevelColorEvent = std::function<void(TObject* Sender, int ALevel, TColor& AColor)>;
using TgxTLCustomDrawFooter = std::function<void(
    TObject* Sender, TCanvas& ACanvas, const TRect& ARect, TgxTreeListNode* ANode, TgxTreeListColumn* AColumn,
    std::string& AText, TColor& AColor, TFont& AFont, TAlignment& AAlignment, bool& ADone)>;
using TgxTLCustomDrawFooterNode = std::function<void(
    TObject* Sender, TCanvas& ACanvas, const TRect& ARect, TgxTreeListNode* ANode, TgxTreeListColumn* AColumn,
    int AFooterIndex, std::string& AText, TColor& AColor, TFont& AFont, TAlignment& AAlignment, bool& ADone)>;
using TgxTLCustomDrawPreview = std::function<void(TObject* Sender, TCanvas& ACanvas, const TRect& ARect,
                                                  TgxTreeListNode* ANode, bool ASelected, const std::string& AText,
                                                  bool& ADone)>;
// The last say over a cell, after OnCustomDrawCell and the column's own handler: the text as it will
// be drawn, the colour to fill with, and Done when the handler drew the cell itself.
using TgxTLCustomDraw = std::function<void(TObject* Sender, TCanvas& ACanvas, const TRect& ARect,
                                           TgxTreeListNode* ANode, TgxTreeListColumn* AColumn,
                                           const std::string& AText, TFont& AFont, TColor& AColor, bool ASelected,
                                           bool AFocused, bool& ADone)>;
using TgxTLCustomDrawPreviewCell = std::function<void(
    TObject* Sender, TCanvas& ACanvas, const TRect& ARect, TgxTreeListNode* ANode, bool ASelected, std::string& AText,
    TColor& AColor, TColor& ATextColor, TFont& AFont, bool& ADone)>;

class TCustomgxTreeListControl : public TCustomgxTreeList {
public:
  explicit TCustomgxTreeListControl(TComponent* AOwner);
  ~TCustomgxTreeListControl() override;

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
  // Only in a focused column that is not read-only (it may have become so while its cell is edited).
  bool CanEditModify() override { return FocusedColumnObject() && !FocusedColumnObject()->ReadOnly(); }
  // A read-only column or one without an editor refuses editing before OnEditing is asked.
  void DoEditing(TgxTreeListNode* Node, bool& Allow) override;
  TgxInplaceEdit* CreateEditor(int Column) override;
  // Also only for a column that has an editor.
  bool IsShowEditButton(TgxTreeListNode* Node, int Column) override;
  bool IsEditorOf(TgxInplaceEdit* Editor, int Column) override;
  std::string GetEditMask() override;
  // The focused column's font when it has one of its own.
  const TFont& GetEditFont() override;
  bool IsEditReadOnly() override;
  // The new-item row: a read-only column or one without an editor is not edited there.
  bool CanEditNewItemRow(int Column) override;

  // Columns.
  TgxTreeListColumn* CreateColumn();
  template <class C>
  C* CreateColumnOf() {
    C* c = new C(ColumnOwner());
    NameAndAdd(c);
    return c;
  }
  void RemoveColumn(TgxTreeListColumn* Column);
  void DestroyColumns();
  void AssignColumns(TCustomgxTreeListControl& Source);
  // The width fitting the caption and every cell; nil fits every column.
  void ApplyBestFit(TgxTreeListColumn* Column);
  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  TgxTreeListColumn* Columns(int Index) const;
  int ColumnIndexOf(const TgxTreeListColumn* Column) const;
  TgxTreeListColumn* FocusedColumnObject() const { return Columns(FocusedColumn()); }
  int SortedColumnListCount() const { return static_cast<int>(sorted_.size()); }

  // Bands and header rows.
  TgxTreeListBands& Bands() { return bands_; }
  void SetBands(const TgxTreeListBands& Value) { bands_.Assign(Value); }
  int BandMaxRowCount() const { return bandMaxRowCount_; }
  void SetBandMaxRowCount(int Value);
  int BandRowCount() const { return bandRowCount_; }
  void SetBandRowCount(int Value);
  int HeaderPanelMaxRowCount() const { return headerPanelMaxRowCount_; }
  void SetHeaderPanelMaxRowCount(int Value);
  int HeaderPanelRowCount() const { return headerPanelRowCount_; }
  void SetHeaderPanelRowCount(int Value);
  int HeaderMinRowCount() const { return headerMinRowCount_; }
  void SetHeaderMinRowCount(int Value);
  bool DefaultLayout() const { return defaultLayout_; }
  // True: one band with every column and one header row, the band panel hidden.
  void SetDefaultLayout(bool Value);

  // Answers to the tree from the columns and bands.
  int GetColumnCount() override { return ColumnCount(); }
  int GetBandCount() override { return bands_.Count(); }
  int GetVisibleBandCount() override { return Headers().BandCount(); }
  int GetAbsoluteBandIndex(int VisibleIndex) override { return Headers().AbsoluteIndexOf(VisibleIndex); }
  int GetVisibleBandIndex(int AbsoluteIndex) override { return Headers().VisibleIndexOf(AbsoluteIndex); }
  int GetVisibleBandWidth(int Band) override;
  int GetVisibleBandMinWidth(int Band) override;
  int GetVisibleBandFixed(int Band) override;
  std::string GetVisibleBandCaption(int Band) override;
  int GetBandAlignment(int Band) override;
  int GetLeftFixedBandIndex() override;
  int GetRightFixedBandIndex() override;
  bool CanBandSize(int Band) override;
  int GetBandRowCount(int Band) override { return Headers().RowCount(Band); }
  int GetColumnsInBandRow(int Band, int Row) override { return Headers().ColumnsInRow(Band, Row); }
  int GetColumnAtPos(int Band, int Row, int Col) override { return Headers().ColumnAt(Band, Row, Col); }
  int GetColumnBandIndex(int Column) override;
  int GetColumnRowIndex(int Column) override;
  int GetColumnColIndex(int Column) override;
  int GetColumnStoredWidth(int Column) override;
  int GetColumnMinWidth(int Column) override;
  int GetColumnSizingMinWidth(int Column) override;
  std::string GetColumnHeaderCaption(int Column) override;
  std::string GetColumnCaption(int Column) override;
  int GetColumnHeaderAlignment(int Column) override;
  TBitmap* GetColumnHeaderGlyph(int Column) override;
  int GetColumnAlignment(int Column) override;
  int GetColumnHeaderLineCount(int Column) override;
  TgxTreeListColumnSort GetColumnSorted(int Column) override;
  bool GetColumnTabStop(int Column) override;
  bool IsColumnSizing(int Column) override;
  TColor GetColumnColor(int Column) override;
  HFONT GetColumnFont(int Column) override;
  TColor GetColumnFontColor(int Column) override;
  bool HasColumnFont(int Column) override;
  bool IsBandHeaderWidth() override { return TCustomgxTreeList::IsBandHeaderWidth() || !ShowBands(); }
  bool IsDefaultLayout() override { return defaultLayout_ && !ShowBands(); }
  void SetBandWidth(int Band, int Width) override;
  void SetColumnWidth(int Column, int Width) override;
  void DoChangedColumnsWidth() override;
  int GetHeaderPanelRowCount() override { return headerPanelRowCount_; }
  int GetBandPanelRowCount() override { return bandRowCount_; }
  int GetBandMaxRowCount() override { return bandMaxRowCount_; }
  int GetHeaderPanelMaxRowCount() override { return headerPanelMaxRowCount_; }
  int GetHeaderMinRowCount(int Value) override;
  void ApplyColumnBestFit(int Column) override { ApplyBestFit(Columns(Column)); }
  void ApplyBandBestFit(int Band) override;
  void SetHeaderPanelRows(int Rows) override { SetHeaderPanelRowCount(Rows); }
  void SetBandPanelRows(int Rows) override { SetBandRowCount(Rows); }

  // Sorting by columns.
  int GetSortedColumnCount() override { return static_cast<int>(sorted_.size()); }
  bool IsSortedColumnDesc(int Index) override;
  int GetSortedColumn(int Index) override;
  // Clears the other columns' sort marks (with aoAutoSort, unless a multi-column sort is extended).
  void BeforeSortColumn(TgxTreeListColumn* Column);
  void SetOptions(TgxTreeListOptions Value) override;
  void SetOptionsEx(TgxTreeListOptionsEx Value) override;
  void DoColumnClick(int Column, bool AddToSort) override;
  void DoBandClick(int Band) override;
  void DoBandButtonClick() override {
    if (OnBandButtonClick) OnBandButtonClick(this);
  }
  void DoHeaderButtonClick() override {
    if (OnHeaderButtonClick) OnHeaderButtonClick(this);
  }

  // Moving, hiding and showing by the header and band drags.
  void MoveBand(int From, int To) override;
  void HideBand(int Band) override;
  void ShowBand(int Index, int Band) override;
  bool CanBandDrag(int Band) override;
  bool CanHideBand(int Band) override;
  void MoveColumn(int Column, int Band, int Row, int Col) override;
  void HideColumn(int Column) override;
  void ShowColumn(int Column, int Band, int Row, int Col) override;
  bool CanHeaderDrag(int Column) override;
  bool IsColumnCustomizeDisabled(int Column) override;
  bool IsColumnShown(int Column) override;
  bool IsBandShown(int Band) override;
  std::string GetBandCaption(int Band) override;
  bool IsBandCustomizeDisabled(int Band) override;
  void DoStartDragHeader(int Column) override;
  void DoStartDragBand(int Band) override;
  void DoDragOverHeader(int Column, TPoint P, bool& Accept) override;
  void DoDragOverBand(int Band, TPoint P, bool& Accept) override;
  void DoDragEndHeader(int Column, TPoint P, TgxHeaderPosInfo& PosInfo, bool& Accept) override;
  void DoDragEndBand(int Band, TPoint P, int& NewIndex, bool& Accept) override;

  // Painting of the headers and bands with the custom-draw events.
  void DrawHeaderHook(TCanvas& Canvas, const TRect& R, int Column, TgxHeaderCell& Cell, bool& Done) override;
  void DrawBandHook(TCanvas& Canvas, const TRect& R, int Band, TgxHeaderCell& Cell, bool& Done) override;
  bool HasCustomDrawCell(int Column) override;
  // Footers and the preview: OnCustomDrawFooter (the footer panel) or OnCustomDrawFooterNode (a row
  // footer); OnCustomDrawPreviewCell, then unless done OnCustomDrawPreview.
  void DrawFooterHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, int Column, int FooterIndex,
                      std::string& Text, TColor& Color, TFont& Font, TAlignment& Alignment, bool& Done) override;
  void DrawPreviewHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, bool Selected, std::string& Text,
                       TColor& Color, TColor& TextColor, TFont& Font, bool& Done) override;
  bool IsExistFooterCell(int Column) override;
  bool HasLevelColors() override { return static_cast<bool>(OnGetLevelColor); }
  void DoGetLevelColor(int Level, TColor& Color) override;
  void CustomDrawCellHook(TCanvas& Canvas, const TRect& R, TgxTreeListNode* Node, int Column, bool Selected,
                          bool Focused, std::string& Text, TColor& Color, TFont& Font, TAlignment& Alignment,
                          bool& Done) override;

  // Automatic re-sorting (aoAutoSortRefresh with aoAutoSort): after a node is added or deleted and
  // after a cell text is set; inside an update only once, when the last EndUpdate comes.
  void NodeAdded(TgxTreeListNode* Node) override;
  void NodeDeleted(TgxTreeListNode* Node, TgxTreeListNode* PrevNode, bool WasVisible, bool WasLast,
                   TgxTreeListNode* NextNode) override;
  void EndUpdate() override;
  void ReSort();
  // The tree's font was changed: columns without their own font follow it.
  void FontChanged() override;
  void LayoutChanged() override;
  // The column or band layout changed: the visible-header cache is rebuilt on the next question.
  void HeadersChanged();
  void Loaded() override;
  // Moves every node's text at From to To (growing the lists with empty texts first).
  void MoveNodeTexts(int From, int To);
  // Deletes every node's text at Index.
  void DeleteNodeTexts(int Index);

  TgxTreeListGetIndexEvent OnGetImageIndex, OnGetSelectedIndex, OnGetStateIndex;
  TgxTreeListColumnEvent OnColumnClick, OnHeaderMoved, OnStartHeaderDragging, OnHideHeader;
  TgxTreeListBandEvent OnBandClick, OnStartBandDragging, OnHideBand;
  TgxTreeListColumnAllowEvent OnCanHeaderDragging, OnColumnSorting;
  TgxTreeListBandAllowEvent OnCanBandDragging;
  TgxTreeListColumnSorted OnColumnSorted;
  TgxTreeListShowHeaderEvent OnShowHeader;
  TgxTreeListShowBandEvent OnShowBand;
  TgxTreeListColumnMovedEvent OnColumnMoved;
  TgxTreeListDragOverColumnEvent OnDragOverHeader;
  TgxTreeListDragOverBandEvent OnDragOverBand;
  TgxTreeListDragEndHeaderEvent OnDragEndHeader;
  // After OnDragEndHeader, for a column dropped at a place in the header panel (not hidden).
  TgxTreeListEndDragColumnEvent OnEndDragColumn;
  TgxTreeListDragEndBandEvent OnDragEndBand;
  TNotifyEvent OnChangedColumnsWidth, OnBandButtonClick, OnHeaderButtonClick;
  TgxTLCustomDrawCell OnCustomDrawCell;
  // Fired for every cell after OnCustomDrawCell; a cell of the new-item row comes without a node.
  TgxTLCustomDraw OnCustomDraw;
  TgxTLCustomDrawHeader OnCustomDrawColumnHeader;
  TgxTLCustomDrawBand OnCustomDrawBand;
  TgxTLCustomDrawFooter OnCustomDrawFooter;
  TgxTLCustomDrawFooterNode OnCustomDrawFooterNode;
  TgxTLCustomDrawPreview OnCustomDrawPreview;
  TgxTLCustomDrawPreviewCell OnCustomDrawPreviewCell;
  TgxTreeListIsExistFooterCellEvent OnIsExistFooterCell;
  TgxTreeListGetLevelColorEvent OnGetLevelColor;

  // Stored forms: the columns that Root owns are the tree's children.
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The header rows and bands; the columns come as children.
  void PublishProperties(TFiler& Filer) override;

private:
  friend class TgxTreeListColumn;
  friend class TgxTreeListBands;
  // The font a custom-draw handler gave the header or band cell drawn next.
  TFont customDrawFont_;
  static TgxTreeListTextNode* Text(TgxTreeListNode* Node) { return static_cast<TgxTreeListTextNode*>(Node); }
  const TgxVisibleHeaders& Headers();
  TComponent* ColumnOwner() { return Owner() ? Owner() : this; }
  // The band of a drag: by visible index, or for -1 the band dragged from the customizing window.
  TgxTreeListBand* DragBand(int Band);
  void NameAndAdd(TgxTreeListColumn* Column);
  void AddColumn(TgxTreeListColumn* Column);
  void DetachColumn(TgxTreeListColumn* Column);
  void ForEachTextNode(const std::function<void(TgxTreeListTextNode*)>& Fn);

  std::vector<TgxTreeListColumn*> columns_;
  std::vector<TgxTreeListColumn*> sorted_;
  TgxTreeListBands bands_{this};
  int bandMaxRowCount_ = 5, bandRowCount_ = 1;
  int headerPanelMaxRowCount_ = 5, headerPanelRowCount_ = 1;
  int headerMinRowCount_ = 1;
  bool defaultLayout_ = true;
  bool extendingSort_ = false;
  bool resortPending_ = false, resorting_ = false;
  void AutoSortRefresh();
  bool headersDirty_ = true;
  TgxVisibleHeaders headers_;
};

class TgxTreeList : public TCustomgxTreeListControl {
public:
  explicit TgxTreeList(TComponent* AOwner) : TCustomgxTreeListControl(AOwner) {}
  // The cell text, upper-cased with aoCaseInsensitive.
  Variant GetSortValue(TgxTreeListNode* Node, int Column) override;
  // The stored nodes ("Data"); reading raises EReadError for a damaged stream and leaves no node.
  std::string Data() { return WriteTreeListData(*this); }
  void SetData(const std::string& Value) { ReadTreeListData(*this, Value); }

  // The answers this class gives through its own events, each asked only when assigned.
  void GetPreviewText(TgxTreeListNode* Node, std::string& Text) override;
  int GetPreviewLineCount(TgxTreeListNode* Node) override;
  int GetRowLineCount(TgxTreeListNode* Node) override;
  std::string GetFooterCellText(TgxTreeListNode* Node, int Column, int FooterIndex) override;
  bool IsExistRowFooterCell(TgxTreeListNode* Node, int Column, int FooterIndex) override;
  bool IsLevelFooter(int Level) override;
  TgxTreeListGetPreviewTextEvent OnGetPreviewText;
  TgxTreeListGetLineCountEvent OnGetPreviewLineCount, OnGetRowLineCount;
  TgxTreeListGetFooterCellTextEvent OnGetFooterCellText;
  TgxTreeListIsExistRowFooterCellEvent OnIsExistRowFooterCell;
  TgxTreeListIsLevelFooterEvent OnIsLevelFooter;

protected:
  // The nodes, as the binary property "Data".
  void DefineProperties(TFiler& Filer) override;
};

// Registers the tree list and its column classes for stored forms (done by every tree's constructor).
void RegisterTreeListClasses();
