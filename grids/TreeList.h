// The tree list window: the node model of TreeNodes.h in a control that measures its fonts, lays out
// its rows, scrolls, and repaints what the model reports as changed.
#pragma once
#include <windows.h>

#include <memory>

#include "classlib/Controls.h"
#include "classlib/ImgList.h"
#include "grids/InplaceEdit.h"
#include "grids/TreeListCustomize.h"
#include "grids/TreeListLayout.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeNodes.h"

// What the mouse or the editor is doing.
enum class TgxTreeListState : uint8_t {
  Idle = 0, ColumnSizing = 1, Editing = 2, HeaderDragging = 3, HeaderPressed = 4, NodeDragging = 5,
  NodePressed = 6, HeaderButtonPressed = 7, BandSizing = 8, BandDragging = 9, BandPressed = 10,
  BandButtonPressed = 11, BandPanelSizing = 12, HeaderPanelSizing = 13, RowSizing = 14
};

class TCustomgxTreeList : public TCustomgxContainer, public TgxTreeListCore {
public:
  explicit TCustomgxTreeList(TComponent* AOwner);
  ~TCustomgxTreeList() override;

  TFont& BandFont() { return bandFont_; }
  TFont& HeaderFont() { return headerFont_; }
  TFont& PreviewFont() { return previewFont_; }
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* Value);
  TCustomImageList* StateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* Value);
  bool BorderSingle() const { return borderSingle_; }
  void SetBorderSingle(bool Value);

  // Horizontal scroll position of the scrolling bands, in pixels.
  int LeftCoord() const { return leftCoord_; }
  // Scrolls a band (by visible index) into view; fixed bands are always in view.
  void MakeBandVisible(int Band);
  void SetLeftCoord(int Value);
  void SetTopIndex(int Row) override;
  TgxTreeListState State() const { return state_; }
  void SetState(TgxTreeListState Value);

  // Measures the fonts and images and stores the sizes the layout uses.
  void CalcLayout();
  void LayoutChanged() override;
  void NodeChanged(TgxTreeListNode* Node, bool Below) override;
  void BeginUpdate() override;
  int TopIndexForLast(int Index) override;
  // The rows area of the layout.
  void GetRowsRect(TRect& R);
  // The node's row in client coordinates; (-1, -1, -1, -1) when it is not in view.
  TRect GetNodeRowRect(TgxTreeListNode* Node);
  void InvalidateTreeRect(const TRect& R);
  void UpdateScrollBars() override;
  void UpdateVertScrollBar();
  void UpdateHorzScrollBar();
  // Both bars shown only because each takes room the other needs: when every row and the bands fit
  // the client area without them, both go.
  void DropBothScrollBars();
  // The frame depends on it: the window is made again.
  void SetLookAndFeel(TgxLookAndFeel Value);
  virtual int GetIndicatorWidth() { return 12; }
  // A column's cell colour and font (the tree's unless the column has its own).
  virtual TColor GetColumnColor(int /*Column*/) { return Color(); }
  virtual HFONT GetColumnFont(int /*Column*/) { return Font().Handle(); }
  virtual TColor GetColumnFontColor(int /*Column*/) { return Font().Color(); }
  // Whether a column draws in a font of its own rather than the tree's.
  virtual bool HasColumnFont(int /*Column*/) { return false; }
  // The height of a text line in a column's own font, with the row's spacing; 0 for a column that
  // draws in the tree's font.
  virtual int GetCellLineHeight(int Column);
  // The tallest such line of the shown columns (0 when none has a font of its own): no row is
  // lower. The same for every node here.
  virtual int GetNodeLineCount(TgxTreeListNode* Node);
  // The width of the columns that scroll sideways; 0 with aoAutoWidth.
  virtual int GetScrollableWidth();
  // Middle-button panning: a round picture at the pointer, and the tree scrolls towards the pointer,
  // faster the further it is, until a button, Escape, or a middle release after the pointer moved.
  // Runs its own message loop and survives the tree being freed meanwhile.
  void Pan();
  bool Panning() const { return panning_; }
  // The tree window or its in-place editor has the keyboard focus.
  bool IsTreeFocused();
  TgxTreeListHitInfo HitTest(TPoint P);
  // Node drags (DragMode dmAutomatic, or BeginDrag): the node being dragged (none outside a drag).
  // While a drag passes over the tree it scrolls near the rows' side edges and at the top and bottom
  // rows (aoDragScroll, moving the focus with the pointer) and expands the node under the pointer
  // after WaitForExpandNodeTime (aoDragExpand; with aoDragCollapse it toggles it again and again).
  TgxTreeListNode* DragNode() const { return dragNode_; }
  // The node under a drag that the tree accepts (drawn in the highlight colours), none when the drag
  // is refused, leaves or drops (OnDragDrop still sees it).
  TgxTreeListNode* DropTarget() const { return dropTarget_; }
  void SetDropTarget(TgxTreeListNode* Node);
  virtual void DoBeginDragNode(TgxTreeListNode* Node) {
    if (OnBeginDragNode) OnBeginDragNode(EventSender(), Node);
  }

  // Answers to the in-place editor.
  TColor GetEditColor() override;
  bool CanEditModify() override { return true; }
  bool CanEditAcceptKey(char) override { return true; }
  // The editor got or lost the focus; an edit whose editor lost it to another window is posted.
  void EditFocusChanged() override;
  bool IsEditTargetChanged() override { return FocusedColumn() != editColumn_; }
  bool IsEditFlat() override { return LookAndFeel() == lfFlat; }
  bool IsImmediateEditor() override { return Options() & aoImmediateEditor; }
  bool IsShowButtonAlways() override { return TgxTreeListCore::IsShowButtonAlways(); }
  bool WantTabs() override { return Options() & aoTabs; }
  int GetEditBorderStyle() override { return ShowGrid() ? 0 : 1; }
  bool IsHideFocusRect() override { return TgxTreeListCore::IsHideFocusRect(); }
  std::function<void(TObject* Sender, TColor& Color)> OnGetEditColor;
  TgxTreeListNode* GetNodeAt(int X, int Y) { return HitTest({X, Y}).Node; }
  // Puts the header line and the selected rows on the clipboard as text (GetCopyText).
  void CopyToClipboard();

  // In-place editing of the focused cell: only with aoEditing, outside row-select mode, on a focused
  // node and column, when OnEditing agrees.
  void ShowEditor();
  // ShowEditor, then the editor selects all its text.
  void ShowEditorSelect();
  // ShowEditor, then the click at (X, Y) goes on to the editor (the caret lands there, or its button
  // is pressed).
  void ShowEditorMouse(int X, int Y);
  // Whether a click on a cell opens its editor at once and passes the click on: where the cell shows
  // its edit button (IsShowEditButton).
  virtual bool CanDirectEdit(int X, int Y);
  // Whether the cell of Node in Column shows its editor's button while not edited: with
  // aoShowButtonAlways (the column layer asks the column's editor as well).
  virtual bool IsShowEditButton(TgxTreeListNode* /*Node*/, int /*Column*/) { return IsShowButtonAlways(); }
  // The in-place editor is up: editing, the window there, the layout not being recomputed.
  virtual bool IsEditorShowing() { return state_ == TgxTreeListState::Editing && !calculating_ && !Loading() && HandleAllocated(); }
  // Whether the keys move the focus through the rows and columns (asked before each such key).
  virtual bool CanKeyNavigate() { return true; }
  // ShowEditor, then the character goes to the editor.
  void ShowEditorChar(char Ch);
  // The new-item row (ShowNewItemRow) takes the keyboard focus from the node rows, or gives it back;
  // only while the row is shown. An open edit is posted first; leaving the row adds its node.
  void SetNewItemRowFocused(bool Value);
  // Whether the new-item row's cell in Column may be edited (asked in place of OnEditing).
  virtual bool CanEditNewItemRow(int /*Column*/) { return true; }
  // The texts typed into the new-item row wait there, one per column, never going into an existing
  // node; Enter or leaving the row adds them as a new top-level node (shown, OnEdited fired), and
  // Escape drops them.
  std::string NewItemRowText(int Column) const;
  TgxTreeListNode* PostNewItemRow(bool Show = true);
  void CancelNewItemRow();
  // The new-item row was clicked while no node had the focus.
  virtual void DoNewItemRowClickWithoutNode() {}
  bool EditingNewItemRow() const { return Editing() && editNewItem_; }
  // Posts the editor's text to the edited cell and hides the editor; the focus comes back to the tree.
  void EndEditing(bool KeepEditor = false);
  // Hides the editor without posting its text.
  void CancelEditing();
  TgxInplaceEdit* InplaceEditor() const { return editor_; }
  bool Editing() const { return state_ == TgxTreeListState::Editing && editor_ && editor_->Showing(); }
  // The editor of a column: a plain text editor here. Asked again when the column's editor kind
  // differs from the one made before (IsEditorOf).
  virtual TgxInplaceEdit* CreateEditor(int Column);
  virtual bool IsEditorOf(TgxInplaceEdit* Editor, int Column);
  // The process-wide timer of click-to-edit: the window that runs it, none while none runs.
  static HWND ClickEditTimerWindow();
  std::string GetEditText() override;

protected:
  TObject* EventSender() override { return this; }
  bool TreeLoading() const override { return Loading(); }
  void InvalidateTree() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void ForgetEditingCell() override;
  void UpdateEditor() override;
  void MakeColumnVisible(int Column) override;
  void InvalidateCell(TgxTreeListNode* Node, int Column) override;
  void RepaintHeaderPanel() override;
  void WMEraseBkgnd(TMessage& m) override;
  void WMSize(TMessage& m) override;
  void WMMouseWheel(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void FontChanged() override;
  void ColorChanged() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void DoStartDrag(TDragObject*& DragObject) override;
  void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) override;
  void DoEndDrag(TObject* Target, int X, int Y) override;
  void DragDrop(TObject* Source, int X, int Y) override;
  // A node going away is forgotten as the drag's node, expand node or drop target.
  bool CheckNodeDelete(TgxTreeListNode* Node) override;
  // Sets DefaultRowHeight (the row sizing by mouse ends here).
  virtual void SetRowHeight(int Height) { SetDefaultRowHeight(Height); }
  // Ends a sizing, pressing or dragging state without applying it.
  void CancelMode();

public:
  // Commands and questions of the header and band handling; the column layer answers them.
  virtual void DoColumnClick(int /*Column*/, bool /*AddToSort*/) {}
  virtual void DoBandClick(int /*Band*/) {}
  // The buttons left of the band and header panels (aoBandButtonClicking, aoHeaderButtonClicking).
  virtual void DoBandButtonClick() {}
  virtual void DoHeaderButtonClick() {}
  virtual void ApplyColumnBestFit(int /*Column*/) {}
  virtual void ApplyBandBestFit(int /*Band*/) {}
  virtual void SetHeaderPanelRows(int /*Rows*/) {}
  virtual void SetBandPanelRows(int /*Rows*/) {}
  virtual void MoveBand(int /*From*/, int /*To*/) {}
  virtual void HideBand(int /*Band*/) {}
  virtual void ShowBand(int /*Index*/, int /*Band*/) {}
  virtual bool CanBandDrag(int /*Band*/) { return OptionsEx() & aoBandMoving; }
  virtual bool CanHideBand(int /*Band*/) { return false; }
  virtual void MoveColumn(int /*Column*/, int /*Band*/, int /*Row*/, int /*Col*/) {}
  virtual void HideColumn(int /*Column*/) {}
  virtual void ShowColumn(int /*Column*/, int /*Band*/, int /*Row*/, int /*Col*/) {}
  virtual bool CanHeaderDrag(int /*Column*/) { return Options() & aoColumnMoving; }
  virtual bool IsColumnCustomizeDisabled(int /*Column*/) { return false; }
  // Hidden columns and bands (bands by absolute index) are what the customizing window lists.
  virtual bool IsColumnShown(int /*Column*/) { return true; }
  virtual bool IsBandShown(int /*Band*/) { return true; }
  virtual std::string GetBandCaption(int /*Band*/) { return {}; }
  virtual bool IsBandCustomizeDisabled(int /*Band*/) { return false; }
  // The customizing window is open.
  virtual bool IsCustomizing() { return customizeForm_ != nullptr; }
  // Opens the customizing window (or brings it to the front): it lists the hidden bands and
  // columns; headers and bands dragged onto it are hidden, and dragged from it they are shown.
  void ColumnsCustomizing();
  // Closes it and fires OnEndColumnsCustomizing; closing the window by its close button does the same.
  void EndColumnsCustomizing();
  TgxTreeListCustomizeForm* CustomizingForm() const { return customizeForm_; }
  TNotifyEvent OnEndColumnsCustomizing;
  // Whether a client point lies over the open customizing window.
  bool IsOverCustomizing(TPoint P);
  // Starts the drag of an entry of the customizing window (a hidden column, or a hidden band by its
  // absolute index) at the pointer; the tree takes the mouse and ends the drag as its own.
  void DragFromCustomizing(bool Band, int Index);
  // An entry of the customizing window, drawn as its band caption or column header.
  void DrawCustomizingItem(HDC DC, const TRect& R, const TgxCustomizingItem& Item, bool Pressed);
  int CustomizingItemHeight();
  virtual void DoStartDragHeader(int /*Column*/) {}
  virtual void DoStartDragBand(int /*Band*/) {}
  virtual void DoDragOverHeader(int /*Column*/, TPoint /*P*/, bool& /*Accept*/) {}
  virtual void DoDragOverBand(int /*Band*/, TPoint /*P*/, bool& /*Accept*/) {}
  virtual void DoDragEndHeader(int /*Column*/, TPoint /*P*/, TgxHeaderPosInfo& /*PosInfo*/, bool& /*Accept*/) {}
  virtual void DoDragEndBand(int /*Band*/, TPoint /*P*/, int& /*NewIndex*/, bool& /*Accept*/) {}
  // The picture a column shows at the left of its header (none in this class).
  virtual TBitmap* GetColumnHeaderGlyph(int /*Column*/) { return nullptr; }
  // Drawing hooks: a handler that draws the piece itself sets Done.
  virtual void DrawHeaderHook(TCanvas& /*Canvas*/, const TRect& /*R*/, int /*Column*/, TgxHeaderCell& /*Cell*/,
                              bool& /*Done*/) {}
  virtual void DrawBandHook(TCanvas& /*Canvas*/, const TRect& /*R*/, int /*Band*/, TgxHeaderCell& /*Cell*/,
                            bool& /*Done*/) {}
  // A cell drawn through CustomDrawCellHook gets a font of its own (the column's, in the colour of
  // the cell's state) that the hook may change.
  virtual bool HasCustomDrawCell(int /*Column*/) { return false; }
  virtual void CustomDrawCellHook(TCanvas& /*Canvas*/, const TRect& /*R*/, TgxTreeListNode* /*Node*/, int /*Column*/,
                                  bool /*Selected*/, bool /*Focused*/, std::string& /*Text*/, TColor& /*Color*/,
                                  TFont& /*Font*/, TAlignment& /*Alignment*/, bool& /*Done*/) {}
  // Preview text under the rows (aoPreview), the footer panel's cells and the row footers that close
  // groups: the tree asks these, a descendant answers them from its events.
  virtual void GetPreviewText(TgxTreeListNode* /*Node*/, std::string& Text) { Text.clear(); }
  // PreviewLines, or with aoAutoCalcPreviewLines the lines the preview text needs (0 for none).
  int GetPreviewLineCount(TgxTreeListNode* Node) override;
  // The most text lines any cell of the row needs, wrapped to its column (aoRowAutoHeight).
  int GetRowLineCount(TgxTreeListNode* Node) override;
  virtual bool IsExistFooterCell(int /*Column*/) { return false; }
  virtual bool IsExistRowFooterCell(TgxTreeListNode* /*Node*/, int /*Column*/, int /*FooterIndex*/) { return false; }
  // The text of a footer cell: Node none and FooterIndex -1 for the footer panel.
  virtual std::string GetFooterCellText(TgxTreeListNode* /*Node*/, int /*Column*/, int /*FooterIndex*/) { return {}; }
  // Row footers follow the nodes after a row, so their heights are measured afresh.
  bool IsRowHeightCached() override { return !IsShowRowFooter(); }
  // Level colours of group rows in the outlook style: asked only when HasLevelColors.
  virtual bool HasLevelColors() { return false; }
  virtual void DoGetLevelColor(int /*Level*/, TColor& /*Color*/) {}
  // Drawing hooks of footer cells (Node none for the footer panel) and of the preview strip; a
  // handler that draws the piece itself sets Done.
  virtual void DrawFooterHook(TCanvas& /*Canvas*/, const TRect& /*R*/, TgxTreeListNode* /*Node*/, int /*Column*/,
                              int /*FooterIndex*/, std::string& /*Text*/, TColor& /*Color*/, TFont& /*Font*/,
                              TAlignment& /*Alignment*/, bool& /*Done*/) {}
  virtual void DrawPreviewHook(TCanvas& /*Canvas*/, const TRect& /*R*/, TgxTreeListNode* /*Node*/, bool /*Selected*/,
                               std::string& /*Text*/, TColor& /*Color*/, TColor& /*TextColor*/, TFont& /*Font*/,
                               bool& /*Done*/) {}
  // The width of the client area right of the indicator column.
  int ViewWidth();
  // The header of a column and the band, in client coordinates, from a fresh layout.
  TgxTreeListLayout Layout();
  // The header and band drags: started by the mouse, ended by the release, Escape or a cancel.
  void StartDragHeader(int Column);
  void StartDragBand(int Band);
  void EndDragHeader(bool Accept);
  void EndDragBand(bool Accept);
  int DraggedColumn() const { return dragColumn_; }
  // The dragged band's visible index (-1 for a band dragged from the customizing window) and its
  // absolute index.
  int DraggedBand() const { return dragBand_; }
  int DraggedBandAbsolute() const { return dragBandAbsolute_; }
  // The picture that follows the pointer while a header, band or node is dragged.
  const TgxDragImage& DragImage() const { return dragImage_; }
  // The width of a dragged node's picture.
  virtual int GetDragNodeImageWidth() { return 100; }
  // The drag feedback drawn over the window (the sizing line, the drop mark, the drag image) is taken
  // away while anything paints or scrolls under it, and put back afterwards; the pairs nest.
  void HideDragFeedback();
  void ShowDragFeedback();
  int PressedColumn() const { return pressedColumn_; }
  int PressedBand() const { return pressedBand_; }

protected:
  void DblClick() override {}
  virtual void WMGetDlgCode(TMessage& m);
  virtual void WMVScroll(TMessage& m);
  virtual void WMHScroll(TMessage& m);
  // The flat single border: one sunken pixel, and the corner between two scroll bars filled.
  void WMNCPaint(TMessage& m);
  // Scrolls the rows area by DY pixels.
  void ScrollVert(int DY);
  // Scrolls the scrolling part of the band and row area by DX pixels; fixed bands stay.
  void ScrollHorz(int DX);

private:
  void FontsChanged(TObject*) { LayoutChanged(); }
  void MoveFocusRow(int Delta, TShiftState Shift);
  // Pulls the top row back when rows went away at the end; true when it moved.
  bool KeepLastPageFull();
  void PageMove(bool Down);
  void FocusRow(int Row, TShiftState Shift, bool Range);
  int RowsHeight();
  TFont bandFont_, headerFont_, previewFont_, workFont_;
  TCustomImageList* images_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  bool borderSingle_ = true;
  int leftCoord_ = 0;
  TgxTreeListState state_ = TgxTreeListState::Idle;
  bool calculating_ = false;
  bool extending_ = false;
  bool deselectOnUp_ = false;
  bool panning_ = false;
  // Row sizing: the line's position, the node whose bottom is dragged, the least row height.
  int sizingPos_ = -1;
  TgxTreeListNode* sizingNode_ = nullptr;
  int minRowHeight_ = 16;
  void DrawSizingLine();
  // Column and band sizing: what is sized and the line's limits (x for edges, y for panels).
  int sizingColumn_ = -1, sizingBand_ = -1;
  int sizingMin_ = 0, sizingMax_ = 0, sizingOffset_ = 0;
  bool sizingVertical_ = false;
  void StartSizing(TgxTreeListState State, const TgxTreeListHitInfo& Hit, int X, int Y);
  void MoveSizing(int X, int Y);
  void EndSizing(bool Apply);
  // Pressed header and band, the down point, the drags.
  int pressedColumn_ = -1, pressedBand_ = -1;
  bool pressedShown_ = false;
  TPoint downPoint_;
  int dragColumn_ = -1, dragBand_ = -1, dragBandAbsolute_ = -1;
  TgxTreeListCustomizeForm* customizeForm_ = nullptr;
  // The drop place under a client point: none (-1) over the customizing window.
  TgxHeaderPosInfo HeaderDropPos(const TgxTreeListLayout& L, TPoint P, int Column);
  int BandDropIndex(const TgxTreeListLayout& L, TPoint P, int Band);
  // The drop place (a 3-pixel wide strip where the piece would go) and the two arrows above and
  // below it: their rectangles and the pixels they cover while shown.
  TRect dropMark_;
  bool dropMarkShown_ = false;
  TRect arrowRects_[2];
  TGdiObject<HBITMAP> arrowsUnder_;
  void DrawDropArrows(bool Show);
  void MoveDrag(int X, int Y);
  // The drop mark for a client point of the running header or band drag; Inside: the point is in its
  // panel and not over the customizing window.
  TRect DropMarkAt(const TgxTreeListLayout& L, TPoint P, bool& Inside);
  TgxDragImage dragImage_;
  int feedbackHidden_ = 0;
  bool deleteCursor_ = false;
  // The picture of a header (or band, by absolute index) as it is drawn in its panel.
  void BeginHeaderDragImage(bool Band, int Index);
  void BeginNodeDragImage(TgxTreeListNode* Node);
  // Ends the drop mark, the drag image and the side scroll of a header or band drag.
  void EndHeaderDragFeedback();
  void DrawHeaderPiece(HDC DC, const TRect& R, bool Band, int Index, bool Pressed);
  void PaintHeaders(HDC dc, const TgxTreeListLayout& L);
  void PaintCells(HDC dc, const TgxTreeListLayout& L, bool focused);
  class LevelBrushes;
  void PaintFooter(HDC dc, const TgxTreeListLayout& L);
  void PaintNewItemRow(HDC dc, const TgxTreeListLayout& L);
  // The preview strip and the row footers of row entry Row.
  void PaintPreview(HDC dc, const TgxTreeListLayout& L, int Row, bool focused);
  void PaintRowFooters(HDC dc, const TgxTreeListLayout& L, int Row);
  // One footer cell (framed, its text from GetFooterCellText, drawn through DrawFooterHook).
  void PaintFooterCell(HDC dc, TRect R, TgxTreeListNode* Node, int Column, int FooterIndex, TColor Background,
                       TColor TextColor);
  int editColumn_ = -1;
  TgxTreeListNode* editNode_ = nullptr;
  // The open edit is the new-item row's; a press on the new-item row (for the release's editor).
  bool editNewItem_ = false;
  std::vector<std::string> newItemTexts_;
  bool newItemRowClick_ = false;
  // The press of a row was cut short by an update: its release may still open the editor.
  bool pressedClickPending_ = false;
  // Leaves the new-item row for the top row (Down, PageDown), at the column position Position (-1: the
  // focused column).
  void LeaveNewItemRow(TShiftState Shift, int Position = -1);
  void NewItemRowKey(WORD Key, TShiftState Shift, bool ColumnMode);
  TgxInplaceEdit* editor_ = nullptr;
  bool hadFocusOnDown_ = false;
  // The time of the last left press: an editor opened by its click counts double clicks from it.
  DWORD leftDownTime_ = 0;
  TgxTreeListNode* downNode_ = nullptr;
  int downColumn_ = -1;
  // Node drags: the node dragged, the node waiting to expand, the directions of the side scroll
  // (-1 toward the start, 1 toward the end) and of the focus scroll (-1 up, 1 down).
  TgxTreeListNode* dragNode_ = nullptr;
  TgxTreeListNode* expandNode_ = nullptr;
  TgxTreeListNode* dropTarget_ = nullptr;
  int dragScrollDir_ = 0, focusScrollDir_ = 0;
  // The drag timers running: 1 side scroll, 2 focus scroll, 4 expand.
  unsigned dragTimers_ = 0;
  void KillDragTimers();
  void DragScrollTick();
  void FocusScrollTick();
  void DragExpandTick();
  // Expands (or collapses) the node under the pointer when it has children, during a node drag.
  void DragKeyExpand(bool Expand);
  void StartClickEditTimer();
  void StopClickEditTimer();
  void MoveFocusColumn(int Delta, bool Through);
  // Up or Down through the band rows of the focused column (aoVertThrough); false when the key
  // moves the row focus as usual.
  bool MoveFocusBandRow(bool Up);
  void FocusColumnAt(int Position);
  int TabColumnPosition(int From, int Delta);
};
