// The tree list window: the node model of TreeNodes.h in a control that measures its fonts, lays out
// its rows, scrolls, and repaints what the model reports as changed.
#pragma once
#include <windows.h>

#include <memory>

#include "classlib/Controls.h"
#include "classlib/ImgList.h"
#include "grids/InplaceEdit.h"
#include "grids/TreeListLayout.h"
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
  virtual int GetIndicatorWidth() { return 12; }
  virtual int GetScrollableWidth() { return 0; }
  // Middle-button panning: a round picture at the pointer, and the tree scrolls towards the pointer,
  // faster the further it is, until a button, Escape, or a middle release after the pointer moved.
  // Runs its own message loop and survives the tree being freed meanwhile.
  void Pan();
  bool Panning() const { return panning_; }
  // The tree window or its in-place editor has the keyboard focus.
  bool IsTreeFocused();
  TgxTreeListHitInfo HitTest(TPoint P);

  // Answers to the in-place editor.
  TColor GetEditColor() override;
  bool CanEditModify() override { return true; }
  bool CanEditAcceptKey(char) override { return true; }
  void EditFocusChanged() override { InvalidateSelection(); }
  bool IsEditTargetChanged() override { return FocusedColumn() != editColumn_; }
  bool IsEditFlat() override { return LookAndFeel() == lfFlat; }
  bool IsImmediateEditor() override { return Options() & aoImmediateEditor; }
  bool IsShowButtonAlways() override { return TgxTreeListCore::IsShowButtonAlways(); }
  bool WantTabs() override { return Options() & aoTabs; }
  int GetEditBorderStyle() override { return ShowGrid() ? 0 : 1; }
  bool IsHideFocusRect() override { return TgxTreeListCore::IsHideFocusRect(); }
  std::function<void(TObject* Sender, TColor& Color)> OnGetEditColor;
  TgxTreeListNode* GetNodeAt(int X, int Y) { return HitTest({X, Y}).Node; }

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
  // Sets DefaultRowHeight (the row sizing by mouse ends here).
  virtual void SetRowHeight(int Height) { SetDefaultRowHeight(Height); }
  // Ends a sizing or pressing state without applying it.
  void CancelMode();
  void DblClick() override {}
  virtual void WMGetDlgCode(TMessage& m);
  virtual void WMVScroll(TMessage& m);
  virtual void WMHScroll(TMessage& m);
  // Scrolls the rows area by DY pixels.
  void ScrollVert(int DY);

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
  // Cleared when the tree goes, so that a loop running inside one of its handlers can tell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  int editColumn_ = -1;
};
