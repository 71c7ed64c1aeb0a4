// The inspector grid: a two-column property grid. Each visible node of its node tree (see
// InspectorNodes.h) is a row with a caption left of a movable divider and a value right of it; the
// focused row carries an in-place editor over its value when editing is on. The grid knows nothing
// of what the rows are: its descendant answers for each node's texts, category flag, hints and
// editor through the virtual operations, and takes the edited text back through PostValue.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "classlib/StdCtrls.h"
#include "grids/InplaceEdit.h"
#include "grids/InspectorLayout.h"
#include "grids/InspectorNodes.h"

enum TgxInspectorOption : unsigned {
  ioColumnSizing = 1,
  ioEditing = 2,
  ioTabs = 4,
  ioTabThrough = 8,
  ioAutoWidth = 16,
  ioEnterThrough = 32,
  ioDrawEndEllipsis = 64,
  ioDynamicColumnSizing = 128,
};
using TgxInspectorOptions = unsigned;

enum class TgxInspectorPaintStyle { ipsStandard, ipsSimple, ipsExtended };

using TgxInspectorChangeNodeEvent = std::function<void(TObject* Sender, TgxInspectorNode* OldNode, TgxInspectorNode* Node)>;

// Where a client point lies: the node of the row (none outside the rows), its shown row and the kind.
struct TgxInspectorHitInfo {
  TgxInspectorNode* Node = nullptr;
  int Row = -1;
  TgxInspectorHitKind Kind = ihOutside;
};

class TCustomgxInspector : public TCustomgxContainer, public TgxInspectorNodeOwner {
public:
  explicit TCustomgxInspector(TComponent* owner);
  ~TCustomgxInspector() override;

  // ---- Published look and behaviour. ----
  TgxInspectorOptions Options() const { return options_; }
  void SetOptions(TgxInspectorOptions options);
  TgxInspectorPaintStyle PaintStyle() const { return paintStyle_; }
  void SetPaintStyle(TgxInspectorPaintStyle style);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  TColor GridColor() const { return gridColor_; }
  void SetGridColor(TColor color);
  TColor ValueTextColor() const { return valueTextColor_; }
  void SetValueTextColor(TColor color);
  int DividerPos() const { return dividerPos_; }
  void SetDividerPos(int pos);
  int MinColumnWidth() const { return minColumnWidth_; }
  void SetMinColumnWidth(int width);
  // Row hints in place of the control's hint (the two exclude each other).
  bool ShowRowHint() const { return showRowHint_; }
  void SetShowRowHint(bool v);
  TgxInspectorChangeNodeEvent OnChangeNode;

  // ---- Rows. ----
  int RowHeight() const { return rowHeight_; }
  int Indent() const { return indent_; }
  int VisibleRowCount() const { return visibleRowCount_; }
  int PartVisibleRowCount() const { return partVisibleRowCount_; }
  TgxInspectorNode* GetNodeAt(int x, int y);
  // The row rectangle; (-1, -1, -1, -1) when the node is not among the shown rows.
  TRect GetNodeRect(TgxInspectorNode* node);
  TgxInspectorHitInfo HitTest(int x, int y);
  // The node whose row is being dragged (automatic drag mode), nullptr when none.
  TgxInspectorNode* DragNode() const { return mouseState_ == 3 ? pressNode_ : nullptr; }
  void MakeNodeVisible(TgxInspectorNode* node) override;
  void SetFocusedNode(TgxInspectorNode* node) override;
  // Clamped to the visible nodes; fires the click handling (OnClick) like a mouse move would.
  void SetFocusedIndex(int index);
  int TopIndex() const { return VisibleIndexOf(TopNode()); }
  void SetTopIndex(int index);

  // ---- Editing. ----
  void ShowEditor(bool force, bool select);
  void HideEditor();
  void PostEditor();
  TgxInplaceEdit* Editor() const { return editor_; }
  TgxInspectorNode* EditedNode() const { return editedNode_; }
  // Shows the row's value again in the editor.
  virtual void RefreshEditor();

  // ---- Answers to the editor. ----
  TColor GetEditColor() override { return clWindow; }
  bool WantTabs() override { return (options_ & ioTabs) != 0; }
  void EditKeyDown(WORD& key, TShiftState shift) override;
  void EditFocusChanged() override;

protected:
  // ---- What the descendant answers, in slot order. ----
  virtual bool AllowVertScroll() { return true; }
  void NodeAdded(TgxInspectorNode* node) override;
  virtual int CalcRowHeight(TCanvas& canvas);
  void NodeRemoved(TgxInspectorNode* node, TgxInspectorNode* prior, bool wasVisible, bool wasLast,
                   TgxInspectorNode* next) override;
  void DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) override;
  // The expand button (buttonState 0 none, 1 collapsed, 2 expanded) and the caption.
  virtual void DrawCaption(TCanvas& canvas, TgxInspectorNode* node, const std::string& text, const TRect& textRect,
                           const TRect& buttonRect, int buttonState);
  virtual void DrawValue(TCanvas& canvas, TgxInspectorNode* node, const TRect& rect, const std::string& text,
                         TAlignment alignment);
  virtual void AfterLayout() {}
  virtual void GetNodeTexts(TgxInspectorNode* node, std::string& caption, std::string& value) = 0;
  virtual bool IsCategory(TgxInspectorNode* node) {
    (void)node;
    return false;
  }
  virtual bool GetCellHintText(TgxInspectorNode* node, bool isValue, const TRect& rect, std::string& text) {
    (void)node, (void)isValue, (void)rect, (void)text;
    return false;
  }
  virtual bool GetRowHint(TgxInspectorNode* node, std::string& text) {
    (void)node, (void)text;
    return false;
  }
  void LayoutChanged() override;
  void InvalidateNode(TgxInspectorNode* node, bool recalc) override;
  virtual void CalcVisibleRowCount();
  virtual void UpdateScrollBar();
  virtual bool CanShowEditor();
  virtual TgxInplaceEdit* CreateEditor(TgxInspectorNode* node);
  virtual TgxInplaceEdit* FindEditor(TgxInspectorNode* node);
  virtual std::string GetEditorText();
  virtual void EndEditing(bool keepEditor);
  virtual bool IsDynamicSizing() { return (options_ & ioDynamicColumnSizing) != 0; }
  virtual void SetEditorText(const std::string& text);
  virtual void PostValue(TgxInspectorNode* node, const std::string& text) {
    (void)node, (void)text;
  }
  // The value alignment of a node's row.
  virtual TAlignment GetValueAlignment(TgxInspectorNode* node) {
    (void)node;
    return TAlignment::taLeftJustify;
  }

  // The focus left the grid and its editor.
  virtual void LeaveControl();
  // The editor validates and keeps its text for the row before the focus moves.
  void PostEdit();
  void Recalculate();

  // ---- The window. ----
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void WndProc(TMessage& message) override;
  void Paint() override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DoExit() override;
  void FontChanged() override;
  void ColorChanged() override;
  void WMSize(TMessage& m) override;
  // Dragging a row: the row's image follows the mouse over the grid, the row under it is focused.
  void DoStartDrag(TDragObject*& dragObject) override;
  void DragOver(TObject* source, int x, int y, TDragState state, bool& accept) override;
  void DragDrop(TObject* source, int x, int y) override;
  void DoEndDrag(TObject* target, int x, int y) override;

private:
  void ShowDragImage(bool show);
  void MoveDragImage(int x, int y);
  void FreeDragImage();
  void WMVScroll(TMessage& m);
  void WMTimer(TMessage& m);
  void WMSetCursorInspector(TMessage& m);
  void WMNCPaint(TMessage& m);
  void CancelSizing();
  void EndMousePress(int x, int y);
  void ClampTop();
  void InvalidateRow(TgxInspectorNode* node);
  void DrawSizingLine();
  void ScrollTimer();
  // Row hints.
  void CheckHint(int x, int y);
  void ShowHintText(TgxInspectorNode* node, const TRect& cell, const std::string& text);
  void CancelHint();
  bool ExpandKey(WORD key, TShiftState shift);
  bool NavigationKey(WORD& key, TShiftState shift);
  TRect ValueRect(TgxInspectorNode* node);
  int ValueLeft() const;
  void DrawText(TCanvas& canvas, const TRect& rect, const std::string& text, TAlignment alignment, int inset,
                bool solid);

  TgxInspectorOptions options_ = ioColumnSizing | ioEditing | ioAutoWidth;
  TgxInspectorPaintStyle paintStyle_ = TgxInspectorPaintStyle::ipsStandard;
  TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
  bool flat_ = false;
  TColor gridColor_ = clBtnShadow;
  TColor valueTextColor_ = clNavy;
  int dividerPos_ = 75;
  int minColumnWidth_ = 30;
  bool showRowHint_ = false;
  int rowHeight_ = 17, indent_ = 10;
  int visibleRowCount_ = 1, partVisibleRowCount_ = 1;
  bool recalculating_ = false;
  // 0 idle, 1 sizing the divider, 2 pressed on a row, 3 dragging a row.
  int mouseState_ = 0;
  TPoint pressPoint_;
  // The dragged row's image (an image list handle), shown while over the grid.
  void* dragImages_ = nullptr;
  bool dragImageShown_ = false;
  int sizingPos_ = 0, dividerBeforeSizing_ = 0;
  bool sizingLineShown_ = false;
  int savedDivider_ = 75, savedWidth_ = 150;
  bool resizing_ = false;
  TgxInplaceEdit* editor_ = nullptr;
  TgxInplaceEdit* createdEditor_ = nullptr;
  TRect editorRect_;
  TgxInspectorNode* pressNode_ = nullptr;
  TgxInspectorNode* editedNode_ = nullptr;
  TgxInplaceEdit* clickEditor_ = nullptr;
  TgxInspectorNode* clickNode_ = nullptr;
  TgxContainerHintWindow* hintWindow_ = nullptr;
  TgxInspectorNode* hintNode_ = nullptr;
  int hintKind_ = 0;
  std::string pendingHint_;
  TRect pendingHintCell_;
  UINT_PTR scrollTimer_ = 0, hintTimer_ = 0, hintHideTimer_ = 0;
  std::unique_ptr<TBitmap> textBitmap_;
};
