/*
 * Implements a two-column inspector grid on Win32: each visible node is a row whose caption sits
 * left of a movable divider and whose value sits right of it, with an in-place editor placed over
 * the focused row's value cell. Recalculate derives rowHeight_, indent_ and the visible row counts
 * that GetNodeRect, HitTest, scrolling and Paint all share, so it must run after font, style or
 * size changes before geometry is used. WndProc routes window messages to the key, mouse, timer,
 * focus and scroll handlers. mouseState_ records the current mouse activity (0 idle, 1 sizing the
 * divider, 2 a pressed row, 3 a row drag) and decides which handler acts. ShowEditor, EndEditing
 * and HideEditor keep editor_ and editedNode_ in step, while row hints run on two timers.
 */
#include "grids/Inspector.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Guards.h"
#include "classlib/ScrollRequest.h"
#include "classlib/WinGuards.h"
#include "grids/InplaceTextEdit.h"

namespace {

// The three timers share WM_TIMER and are told apart by wParam in WMTimer: the scroll timer ticks
// every 60 ms while a row is pressed, the hint timer delays a row hint by 1000 ms, and the hide
// timer closes a shown hint after 5000 ms.
constexpr UINT_PTR kInspectorScrollTimer = 1, kHintTimer = 2, kHintHideTimer = 3;
// Posted when the grid or its editor lost the focus: once the focus change is over, the grid knows
// whether the focus left it altogether.
constexpr UINT WM_INSPECTORLEAVE = WM_APP + 0x322;

// The halftone brush of the grid lines in the standard and extended styles.
HBRUSH HalftoneBrush() {
  // Built once on first call and held in a static, so every inspector draws its grid lines with
  // the same brush and it is never deleted.
  static HBRUSH brush = [] {
    WORD bits[8];
    for (int i = 0; i < 8; ++i) bits[i] = (i % 2) ? 0xAA : 0x55;
    const TGdiObject<HBITMAP> bmp(CreateBitmap(8, 8, 1, 1, bits));
    return CreatePatternBrush(bmp.Get());
  }();
  return brush;
}

}  // namespace

// The default divider of 75 is half the default width of 150, and savedWidth_ matches that width
// so ioAutoWidth scaling starts from this ratio.
TCustomgxInspector::TCustomgxInspector(TComponent* owner) : TCustomgxContainer(owner) {
  SetBounds(0, 0, 150, 250);
  SetColor(clBtnFace);
  SetTabStop(true);
  // Presses focus and click at once; the release ends sizing or pressing.
  ControlStyle = (ControlStyle | csOpaque | csCaptureMouse | csDoubleClicks) & ~csClickEvents;
  dividerPos_ = savedDivider_ = 75;
  savedWidth_ = 150;
}

// Teardown order: any drag is ended and its image freed, the hint closed and the scroll timer
// killed while the handle still exists, then the nodes are destroyed. The editor pointers are
// dropped last without hiding the editor.
TCustomgxInspector::~TCustomgxInspector() {
  if (Dragging()) EndDrag(false);
  FreeDragImage();
  CancelHint();
  if (HandleAllocated()) KillTimer(Handle(), kInspectorScrollTimer);
  DestroyNodes();
  editor_ = nullptr;
  editedNode_ = nullptr;
}

// ---- Look ----

void TCustomgxInspector::SetOptions(TgxInspectorOptions options) {
  // Setting the same options again does no relayout. The divider is re-clamped because the options
  // may change the minimum layout. With editing off the editor goes away; with it on, the editor
  // is only moved, and only if the grid or editor already has the focus.
  if (options == options_) return;
  options_ = options;
  SetDividerPos(dividerPos_);
  LayoutChanged();
  if (!(options_ & ioEditing)) HideEditor();
  else ShowEditor(false, false);
}

void TCustomgxInspector::SetPaintStyle(TgxInspectorPaintStyle style) {
  if (style == paintStyle_) return;
  // Example: going from simple to standard, a value colour equal to the font colour becomes
  // clNavy, a grid colour of clBtnFace becomes clBtnShadow and a clWindow background becomes
  // clBtnFace; going back to simple reverses each swap.
  const bool wasSimple = paintStyle_ == TgxInspectorPaintStyle::ipsSimple;
  const bool isSimple = style == TgxInspectorPaintStyle::ipsSimple;
  paintStyle_ = style;
  // Colours still at the old style's defaults take the new style's; chosen ones stay.
  if (wasSimple && !isSimple) {
    if (valueTextColor_ == Font().Color()) valueTextColor_ = clNavy;
    if (gridColor_ == clBtnFace) gridColor_ = clBtnShadow;
    if (Color() == clWindow) SetColor(clBtnFace);
  } else if (!wasSimple && isSimple) {
    if (valueTextColor_ == clNavy) valueTextColor_ = Font().Color();
    if (gridColor_ == clBtnShadow) gridColor_ = clBtnFace;
    if (Color() == clBtnFace) SetColor(clWindow);
  }
  LayoutChanged();
}

// The border is a window style chosen in CreateParams, so the window has to be recreated for it to
// take effect.
void TCustomgxInspector::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  RecreateWnd();
}

// Flat changes both the border style in CreateParams and the edge drawn in WMNCPaint, so the
// window is recreated.
void TCustomgxInspector::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  RecreateWnd();
}

void TCustomgxInspector::SetGridColor(TColor color) {
  gridColor_ = color;
  LayoutChanged();
}

void TCustomgxInspector::SetValueTextColor(TColor color) {
  valueTextColor_ = color;
  Invalidate();
}

// Clamping needs ClientWidth, so before a handle exists the value is stored as given and CreateWnd
// clamps it later. The editor is moved because the value cell starts at the divider. Outside
// WMSize, savedDivider_ and savedWidth_ are refreshed so that ioAutoWidth scaling always starts
// from the last divider the user or the code chose, rather than from a previous scaled value.
void TCustomgxInspector::SetDividerPos(int pos) {
  if (HandleAllocated()) pos = ClampDivider(pos, ClientWidth(), minColumnWidth_);
  if (pos != dividerPos_) {
    dividerPos_ = pos;
    Invalidate();
    if (editor_ && editor_->Showing()) ShowEditor(false, false);
  }
  if (!resizing_) {
    savedDivider_ = dividerPos_;
    savedWidth_ = HandleAllocated() ? ClientWidth() : Width();
  }
}

void TCustomgxInspector::SetMinColumnWidth(int width) {
  // Widths below 20 pixels are raised to 20, and the divider is re-clamped against the new
  // minimum.
  minColumnWidth_ = std::max(width, 20);
  SetDividerPos(dividerPos_);
}

// Row hints and the control's own hints exclude each other: turning row hints on turns ShowHint
// off, and turning them off closes any open row hint.
void TCustomgxInspector::SetShowRowHint(bool v) {
  showRowHint_ = v;
  if (v) SetShowHint(false);
  else CancelHint();
}

// ---- Layout ----

int TCustomgxInspector::CalcRowHeight(TCanvas& canvas) { return canvas.TextHeight("Wg") + 3; }

// While an update lock is held the layout is deferred; the caller is expected to relayout once the
// lock is released.
void TCustomgxInspector::LayoutChanged() {
  if (UpdateLock() > 0) return;
  Recalculate();
}

// recalculating_ blocks nested calls made while the layout is being computed, and Guard resets it
// on every exit path. Measuring on a 1x1 bitmap canvas works without a window handle. The visible
// row count must be computed before the scroll bar and ClampTop, which both use it. Example: a
// font whose TextHeight is 13 gives CalcRowHeight 16 and rowHeight_ 17, the last pixel row being
// the grid line.
void TCustomgxInspector::Recalculate() {
  if (Loading() || recalculating_ || Destroying()) return;
  recalculating_ = true;
  struct Guard {
    bool& f;
    ~Guard() { f = false; }
  } guard{recalculating_};
  TBitmap measure;
  measure.SetSize(1, 1);
  TCanvas& c = measure.Canvas();
  c.Font().Assign(Font());
  switch (paintStyle_) {
    case TgxInspectorPaintStyle::ipsStandard: indent_ = std::max(c.TextWidth("+"), 9); break;
    case TgxInspectorPaintStyle::ipsSimple: indent_ = 15; break;
    case TgxInspectorPaintStyle::ipsExtended: indent_ = 14; break;
  }
  rowHeight_ = CalcRowHeight(c) + 1;
  CalcVisibleRowCount();
  AfterLayout();
  UpdateScrollBar();
  ClampTop();
  Invalidate();
}

// visibleRowCount_ counts rows that fit entirely; partVisibleRowCount_ rounds up to include a
// cut-off last row. Example: h 100 and rowHeight_ 17 give 5 full rows and 6 partial ones. The
// inner max avoids division by zero before Recalculate, the outer one keeps at least one row.
void TCustomgxInspector::CalcVisibleRowCount() {
  const int h = HandleAllocated() ? ClientHeight() : Height();
  visibleRowCount_ = std::max(h / std::max(rowHeight_, 1), 1);
  partVisibleRowCount_ = std::max((h + rowHeight_ - 1) / std::max(rowHeight_, 1), 1);
}

// When all rows fit, nMax and nPage are 0, leaving the scroll bar with no range. Otherwise, for
// example, 30 rows with 10 visible give range 0..29 and a page of 10, so the thumb covers top
// indexes 0..20. SetScrollInfo is called only when some value differs, so an unchanged state
// causes no scroll bar redraw.
void TCustomgxInspector::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  const int count = VisibleNodeCount();
  SCROLLINFO now{};
  now.cbSize = sizeof(now);
  now.fMask = SIF_ALL;
  GetScrollInfo(Handle(), SB_VERT, &now);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = count > visibleRowCount_ ? count - 1 : 0;
  si.nPage = count > visibleRowCount_ ? static_cast<UINT>(visibleRowCount_) : 0;
  si.nPos = std::max(TopIndex(), 0);
  if (si.nMax != now.nMax || si.nPage != now.nPage || si.nPos != now.nPos || now.nMin != 0)
    SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

// Keeps the top row valid and avoids blank space below the last row when there are enough rows to
// fill the view. Example: 12 visible nodes and 10 full rows give maxTop 2, so a top index of 5
// becomes 2. A null top starts at index 0.
void TCustomgxInspector::ClampTop() {
  if (Count() == 0) {
    topNode_ = nullptr;
    return;
  }
  // A top row hidden by a collapse gives way to its nearest shown ancestor.
  TgxInspectorNode* top = topNode_;
  while (top && !top->IsVisible()) top = top->Parent();
  int index = top ? VisibleIndexOf(top) : 0;
  const int maxTop = std::max(VisibleNodeCount() - visibleRowCount_, 0);
  index = std::clamp(index, 0, maxTop);
  topNode_ = NodeAtVisibleIndex(index);
}

// With recalc, rows below the node shift after an expand or collapse, so everything from the
// node's row to the bottom is repainted, starting 2 pixels higher to include the focus frame. A
// node scrolled above the top clamps to row 0 and repaints the whole client area. Without recalc
// only the node's own row is repainted.
void TCustomgxInspector::InvalidateNode(TgxInspectorNode* node, bool recalc) {
  if (UpdateLock() > 0 || Destroying() || !node || !node->IsVisible() || !HandleAllocated()) return;
  if (recalc) {
    UpdateScrollBar();
    ClampTop();
    const int row = std::max(VisibleIndexOf(node) - TopIndex(), 0);
    RECT r{0, row * rowHeight_ - 2, ClientWidth(), ClientHeight()};
    InvalidateRect(Handle(), &r, FALSE);
  } else {
    InvalidateRow(node);
  }
}

// GetNodeRect returns a rect of -1s when the row is not on screen; nothing is invalidated then.
void TCustomgxInspector::InvalidateRow(TgxInspectorNode* node) {
  if (!node || !HandleAllocated()) return;
  TRect r = GetNodeRect(node);
  if (r.Left == -1 && r.Right == -1) return;
  // With the focus frame around it.
  RECT rr{r.Left - 1, r.Top - 2, r.Right + 1, r.Bottom + 2};
  InvalidateRect(Handle(), &rr, FALSE);
}

// ---- Rows and positions ----

TRect TCustomgxInspector::GetNodeRect(TgxInspectorNode* node) {
  // Returns all -1s when the node is not in visible order, lies above the top or lies beyond the
  // partly visible rows; callers test Left and Right for -1. The bottom leaves out the row's last
  // pixel, which belongs to the grid line. Example: rowHeight_ 17 and row 2 give top 34 and bottom
  // 50.
  const int index = VisibleIndexOf(node), top = TopIndex();
  const int row = index - top;
  if (index < 0 || top < 0 || row < 0 || row >= partVisibleRowCount_) return {-1, -1, -1, -1};
  const int w = HandleAllocated() ? ClientWidth() : Width();
  return {0, row * rowHeight_, w, (row + 1) * rowHeight_ - 1};
}

// Outside the client area the default-constructed info is returned; inside it the kind is at least
// ihNone. The row comes from y alone, and HitTestRow classifies x by the node's level, the indent
// and the divider. The last argument tells it that the standard style is in use, whose indent
// Paint draws 2 pixels wider.
TgxInspectorHitInfo TCustomgxInspector::HitTest(int x, int y) {
  TgxInspectorHitInfo info;
  const TRect client = HandleAllocated() ? ClientRect() : TRect(0, 0, Width(), Height());
  if (!client.Contains({x, y})) return info;
  info.Kind = ihNone;
  const int row = y / std::max(rowHeight_, 1);
  TgxInspectorNode* node = TopNode() ? NodeAtVisibleIndex(TopIndex() + row) : nullptr;
  if (!node) return info;
  info.Node = node;
  info.Row = row;
  TgxInspectorRowGeometry g{node->Level(), node->HasChildren(), IsCategory(node)};
  info.Kind = HitTestRow(x, g, indent_, dividerPos_, paintStyle_ == TgxInspectorPaintStyle::ipsStandard);
  return info;
}

TgxInspectorNode* TCustomgxInspector::GetNodeAt(int x, int y) { return HitTest(x, y).Node; }

// The simple style's divider is a 1-pixel line, while the other styles draw a 2-pixel edge, so
// their value cell starts one pixel further right.
int TCustomgxInspector::ValueLeft() const {
  return dividerPos_ + 1 + (paintStyle_ == TgxInspectorPaintStyle::ipsSimple ? 0 : 1);
}

// An empty rect means the row is off screen, which ShowEditor treats as a reason to hide the
// editor.
TRect TCustomgxInspector::ValueRect(TgxInspectorNode* node) {
  TRect r = GetNodeRect(node);
  if (r.Left == -1 && r.Right == -1) return {};
  r.Left = ValueLeft();
  return r;
}

// topNode_ is moved before anything is drawn so that repainting reads the new top. For jumps of up
// to one page, ScrollWindowEx shifts the existing pixels by whole rows and invalidates only the
// uncovered strip; a positive distance moves the content down. Larger jumps repaint everything.
// The focused row is repainted because its frame reaches into the neighbouring rows.
void TCustomgxInspector::SetTopIndex(int index) {
  if (Count() == 0 || index == TopIndex()) return;
  const int maxTop = std::max(VisibleNodeCount() - visibleRowCount_, 0);
  index = std::clamp(index, 0, maxTop);
  const int old = TopIndex();
  if (index == old) return;
  topNode_ = NodeAtVisibleIndex(index);
  UpdateScrollBar();
  if (!HandleAllocated()) return;
  const int distance = old - index;
  if (std::abs(distance) <= visibleRowCount_) {
    // The drag image must not be scrolled with the rows.
    const bool image = dragImageShown_;
    if (image) ShowDragImage(false);
    ScrollWindowEx(Handle(), 0, distance * rowHeight_, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE);
    InvalidateRow(FocusedNode());
    if (image) {
      // The scrolled rows are painted while the drag image is hidden, so the image reappears over
      // the final pixels.
      UpdateWindow(Handle());
      ShowDragImage(true);
    }
  } else {
    Invalidate();
  }
}

// After the owner's MakeNodeVisible the node's index is looked up again; a negative index means it
// is still not in visible order. The scroll is minimal. Example: top 4 with 10 full rows and index
// 15 gives top 6, which puts the node on the last full row.
void TCustomgxInspector::MakeNodeVisible(TgxInspectorNode* node) {
  if (!node) return;
  TgxInspectorNodeOwner::MakeNodeVisible(node);
  const int index = VisibleIndexOf(node), top = TopIndex();
  if (index < 0) return;
  if (index < top) SetTopIndex(index);
  else if (index > top + visibleRowCount_ - 1) SetTopIndex(index - visibleRowCount_ + 1);
}

// Under an update lock only the pointer changes, with no scrolling or repainting. The old row is
// repainted before the pointer changes so its focused look is erased. The editor is hidden and
// OnChangeNode fires on every real change, with or without a lock.
void TCustomgxInspector::SetFocusedNode(TgxInspectorNode* node) {
  TgxInspectorNode* old = focusedNode_;
  if (UpdateLock() == 0) {
    if (node) MakeNodeVisible(node);
    if (node != focusedNode_) {
      InvalidateRow(old);
      focusedNode_ = node;
      InvalidateRow(node);
    }
  } else {
    focusedNode_ = node;
  }
  if (old != node) {
    HideEditor();
    DoChangeNode(old, node);
  }
}

// The index is clamped, so stepping past either end lands on the first or last row. Click fires
// even when the focused node stays the same.
void TCustomgxInspector::SetFocusedIndex(int index) {
  const int count = VisibleNodeCount();
  if (count == 0) return;
  index = std::clamp(index, 0, count - 1);
  TgxInspectorNode* node = NodeAtVisibleIndex(index);
  if (node != FocusedNode()) SetFocusedNode(node);
  Click();
}

// The editor is hidden before a node is added because the rows may shift under it.
void TCustomgxInspector::NodeAdded(TgxInspectorNode* node) {
  HideEditor();
  TgxInspectorNodeOwner::NodeAdded(node);
}

// The base class updates its structure first, then any cached pointer to the removed node is
// cleared. Nothing more happens while the nodes or the grid are being destroyed. If rows remain
// and the removed one was visible, the grid repaints from the top row, or a neighbour, downward.
// If the last row was removed, the grid is fully repainted unless an update lock is held.
void TCustomgxInspector::NodeRemoved(TgxInspectorNode* node, TgxInspectorNode* prior, bool wasVisible, bool wasLast,
                                     TgxInspectorNode* next) {
  TgxInspectorNodeOwner::NodeRemoved(node, prior, wasVisible, wasLast, next);
  if (node == editedNode_) editedNode_ = nullptr;
  if (node == clickNode_) clickNode_ = nullptr;
  if (node == pressNode_) pressNode_ = nullptr;
  if (node == hintNode_) CancelHint();
  if (NodesDestroying() || Destroying()) return;
  if (Count() > 0) {
    HideEditor();
    if (wasVisible) InvalidateNode(topNode_ ? topNode_ : (prior ? prior : next), true);
  } else {
    editedNode_ = nullptr;
    if (UpdateLock() == 0) {
      HideEditor();
      UpdateScrollBar();
      Invalidate();
    }
  }
}

// Overridable hook through which every focus change reaches OnChangeNode.
void TCustomgxInspector::DoChangeNode(TgxInspectorNode* oldNode, TgxInspectorNode* node) {
  Fire(OnChangeNode, this, oldNode, node);
}

// ---- Editing ----

bool TCustomgxInspector::CanShowEditor() {
  // Category rows never get an editor, and none is shown during a row drag (mouseState_ 3) or
  // while an update lock is held.
  return (options_ & ioEditing) && FocusedNode() && !IsCategory(FocusedNode()) && UpdateLock() == 0 &&
         HandleAllocated() && !Destroying() && mouseState_ != 3;
}

// FindEditor ignores the node and returns the current or last created editor, so every row shares
// one editor instance once it exists.
TgxInplaceEdit* TCustomgxInspector::CreateEditor(TgxInspectorNode*) { return new TgxInplaceTextEdit(this); }

TgxInplaceEdit* TCustomgxInspector::FindEditor(TgxInspectorNode*) { return editor_ ? editor_ : createdEditor_; }

// Returns an empty string when editing is off or there is no editor. NavigationKey compares the
// result with GetEditText to detect an unposted change.
std::string TCustomgxInspector::GetEditorText() {
  std::string s;
  if ((options_ & ioEditing) && editor_) editor_->GetEditingText(s);
  return s;
}

void TCustomgxInspector::SetEditorText(const std::string& text) {
  if ((options_ & ioEditing) && editor_) editor_->SetText(text);
}

// Called unforced from Paint and layout changes, which only reposition an editor while the grid or
// editor has the focus. Forced calls come from clicks, focus and drag end. An off-screen row hides
// the editor but keeps editor_ and editedNode_, so the editor returns when the row scrolls back.
// When the same editor already shows the same node, it is only moved to a changed rect, with the
// caret put at the end and scrolled into view. Otherwise any previous edit is posted before the
// editor is switched, created or reset for the node.
void TCustomgxInspector::ShowEditor(bool force, bool select) {
  (void)select;
  if (!CanShowEditor()) {
    if (editor_ && editor_->Showing()) HideEditor();
    return;
  }
  const bool hasFocus = Focused() || (editor_ && editor_->IsFocused());
  if (!force && !hasFocus) return;
  TgxInspectorNode* node = FocusedNode();
  const TRect r = ValueRect(node);
  if (r.IsEmpty()) {
    if (editor_ && editor_->Showing()) editor_->Hide();
    return;
  }
  TgxInplaceEdit* found = FindEditor(node);
  if (found && found == editor_ && node == editedNode_ && editor_->Showing()) {
    if (r == editorRect_ && !force) return;
    editorRect_ = r;
    editor_->Hide();
    editor_->ShowAt(r);
    editor_->CaretToEnd();
    if (editor_->HandleAllocated()) SendMessageA(editor_->Handle(), EM_SCROLLCARET, 0, 0);
    return;
  }
  if (found && found != editor_) {
    EndEditing(false);
    editor_ = found;
  } else if (!found) {
    EndEditing(false);
    editor_ = CreateEditor(node);
    createdEditor_ = editor_;
    editor_->SetContainer(this);
  }
  editedNode_ = node;
  editor_->SetContainer(this);
  editor_->Reset();
  editorRect_ = r;
  editor_->ShowAt(r);
}

// editedNode_ is cleared before EndEditing, so PostEditor returns early and the text in the editor
// is not posted.
void TCustomgxInspector::HideEditor() {
  editedNode_ = nullptr;
  EndEditing(false);
  editor_ = nullptr;
}

// The raw editor text goes to PostValue for the node being edited; nothing happens when either the
// editor or the node is missing.
void TCustomgxInspector::PostEditor() {
  if (!editedNode_ || !editor_) return;
  std::string text;
  editor_->GetEditingText(text);
  PostValue(editedNode_, text);
}

// PostEditor is skipped while the editor is being destroyed. Without keepEditor the editor is
// hidden and, if it had the focus, the focus returns to the grid. This only happens while the
// grid's window is visible. With keepEditor the editor stays shown, but the focus still moves to
// the grid.
void TCustomgxInspector::EndEditing(bool keepEditor) {
  if (!editor_) return;
  if (!editor_->Destroying()) PostEditor();
  const bool hadFocus = editor_->IsFocused();
  if (!keepEditor) {
    editedNode_ = nullptr;
    editor_->Hide();
    if (hadFocus && IsWindowVisible(Handle())) ::SetFocus(Handle());
  } else if (HandleAllocated() && IsWindowVisible(Handle()) && hadFocus) {
    ::SetFocus(Handle());
  }
}

// The editor validates its text first, then the text is posted and the editor stays where it is.
void TCustomgxInspector::PostEdit() {
  if (editor_ && editor_->Showing() && editedNode_) editor_->ValidateEdit();
  EndEditing(true);
}

// Clearing editedNode_ sends ShowEditor down its full path, so the editor is reset for the focused
// node instead of just moved.
void TCustomgxInspector::RefreshEditor() {
  editedNode_ = nullptr;
  ShowEditor(false, true);
}

// The focused row's look depends on the focus, so it is repainted. The posted WM_INSPECTORLEAVE
// checks, once the focus change is finished, whether the focus left the grid altogether.
void TCustomgxInspector::EditFocusChanged() {
  InvalidateRow(FocusedNode());
  if (HandleAllocated()) PostMessageA(Handle(), WM_INSPECTORLEAVE, 0, 0);
}

// Leaving the grid hides the editor without posting its text.
void TCustomgxInspector::LeaveControl() { HideEditor(); }

// ---- Keys ----

bool TCustomgxInspector::ExpandKey(WORD key, TShiftState shift) {
  // Only the numeric keypad's multiply, add and subtract keys act, and only on category rows
  // unless Ctrl is held. Multiply calls Expand(true), add calls Expand(false) and subtract
  // collapses.
  if (key != VK_MULTIPLY && key != VK_ADD && key != VK_SUBTRACT) return false;
  TgxInspectorNode* node = FocusedNode();
  if (!node || (!IsCategory(node) && !(shift & ssCtrl))) return false;
  node->MakeVisible();
  if (key == VK_MULTIPLY) node->Expand(true);
  else if (key == VK_ADD) node->Expand(false);
  else node->Collapse(false);
  return true;
}

void TCustomgxInspector::EditKeyDown(WORD& key, TShiftState shift) {
  // The base handler runs first and may consume the key. Expand keys typed in the editor are
  // consumed here so the editor never sees them.
  TCustomgxContainer::EditKeyDown(key, shift);
  if (key && ExpandKey(key, shift)) key = 0;
}

void TCustomgxInspector::KeyDown(WORD& key, TShiftState shift) {
  TCustomgxContainer::KeyDown(key, shift);
  // While the divider is being sized every key is swallowed, and Escape cancels the sizing. During
  // a row drag Escape ends the drag without a drop. An empty grid has nothing to navigate.
  if (!key) return;
  if (mouseState_ == 1) {
    if (key == VK_ESCAPE) CancelSizing();
    key = 0;
    return;
  }
  if (mouseState_ == 3 && key == VK_ESCAPE) {
    EndDrag(false);
    key = 0;
    return;
  }
  if (Count() == 0) return;
  if (ExpandKey(key, shift)) {
    key = 0;
    return;
  }
  NavigationKey(key, shift);
}

bool TCustomgxInspector::NavigationKey(WORD& key, TShiftState shift) {
  // Tab counts only without Alt. Escape is handled even though it does not move the focus.
  const bool tab = key == VK_TAB && !(shift & ssAlt);
  const bool nav = tab || key == VK_RETURN || key == VK_PRIOR || key == VK_NEXT || key == VK_UP || key == VK_DOWN;
  if (!nav && key != VK_ESCAPE) return false;
  TgxInspectorNode* focused = FocusedNode();
  const bool first = focused == FirstNode(), last = focused == LastNode();
  const bool tabThrough = options_ & ioTabThrough;
  // With editing on, a key that would move past the first or last row keeps the focus where it is;
  // the key is consumed, and a changed editor text is posted and the editor reset. Tab at an edge
  // only counts here when ioTabThrough is off. Example: on the last row, Down posts a changed text
  // and leaves the focus on that row. Any other navigation posts the pending edit before moving.
  if (nav && (options_ & ioEditing)) {
    const bool atEdge = ((key == VK_UP || key == VK_PRIOR) && first) || (tab && (shift & ssShift) && first && !tabThrough) ||
                        ((key == VK_DOWN || key == VK_NEXT) && last) || (tab && !(shift & ssShift) && last && !tabThrough);
    if (atEdge) {
      if (GetEditorText() != GetEditText()) {
        PostEdit();
        RefreshEditor();
      }
      key = 0;
      return true;
    }
    PostEdit();
  }
  const int index = VisibleIndexOf(focused);
  TCustomForm* form = ParentForm();
  switch (key) {
    case VK_TAB:
      if (!tab) return false;
      // With ioTabThrough, Tab on the last row (or Shift+Tab on the first) moves to the next or
      // previous control of the form.
      if (tabThrough && ((shift & ssShift) ? first : last)) {
        if (form) form->SelectNext(this, !(shift & ssShift), true);
        key = 0;
        return true;
      }
      SetFocusedIndex((shift & ssShift) ? index - 1 : index + 1);
      break;
    case VK_RETURN:
      // Without ioEnterThrough, Return only posts the edit and resets the editor. With it, Return
      // moves down one row, and leaves the grid from the last row when ioTabThrough is also set.
      if (options_ & ioEnterThrough) {
        if (tabThrough && last) {
          if (form) form->SelectNext(this, true, true);
          key = 0;
          return true;
        }
        SetFocusedIndex(index + 1);
      }
      break;
    case VK_ESCAPE:
      // Escape resets the editor for the focused row and puts the caret at its end.
      RefreshEditor();
      if (editor_) editor_->CaretToEnd();
      key = 0;
      return true;
    // Ctrl jumps to the first or last row. Example: index 3 with 10 full rows, PgUp asks for -7,
    // which SetFocusedIndex clamps to 0.
    case VK_PRIOR: SetFocusedIndex((shift & ssCtrl) ? 0 : index - visibleRowCount_); break;
    case VK_NEXT: SetFocusedIndex((shift & ssCtrl) ? VisibleNodeCount() - 1 : index + visibleRowCount_); break;
    case VK_UP: SetFocusedIndex(index - 1); break;
    case VK_DOWN: SetFocusedIndex(index + 1); break;
    default: break;
  }
  if (options_ & ioEditing) RefreshEditor();
  key = 0;
  return true;
}

// ---- Mouse ----

void TCustomgxInspector::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  // Any pending edit is posted before the press changes the row. If the grid cannot take the
  // focus, the capture is released and the press is ignored.
  if (Focused() || (editor_ && editor_->IsFocused())) PostEdit();
  if (!Focused() && !(editor_ && editor_->IsFocused())) {
    if (CanFocus()) SetFocus();
    if (!Focused() && !(editor_ && editor_->IsFocused())) {
      SetMouseCapture(false);
      return;
    }
  }
  if (mouseState_ == 1 && button == TMouseButton::mbLeft) CancelSizing();
  if (button == TMouseButton::mbLeft) {
    const TgxInspectorHitInfo hit = HitTest(x, y);
    // Sizing keeps the divider's starting position for CancelSizing. When sizing is not dynamic,
    // the first XOR line is drawn here.
    if (hit.Kind == ihDivider && (options_ & ioColumnSizing)) {
      mouseState_ = 1;
      dividerBeforeSizing_ = dividerPos_;
      sizingPos_ = dividerPos_;
      if (!IsDynamicSizing()) DrawSizingLine();
    } else if (hit.Kind >= ihIndent && hit.Kind <= ihValue) {
      mouseState_ = 2;
      pressPoint_ = {x, y};
      pressNode_ = hit.Node;
      SetFocusedNode(hit.Node);
      if (hit.Kind == ihButton || ((shift & ssDouble) && hit.Kind == ihCaption)) {
        hit.Node->SetExpanded(!hit.Node->Expanded());
        mouseState_ = 0;
      } else {
        if (options_ & ioEditing) ShowEditor(true, false);
        if (hit.Kind == ihValue) {
          clickEditor_ = editor_;
          clickNode_ = hit.Node;
          // A click on the new editor within the double-click time makes this one a double click.
          if (editor_ && editor_->Showing()) editor_->ClickTime = static_cast<DWORD>(GetMessageTime());
        }
        Click();
        SetTimer(Handle(), kInspectorScrollTimer, 60, nullptr);
      }
    } else if (hit.Kind == ihNone) {
      // A press below the last row focuses the last node and shows its editor.
      if (TgxInspectorNode* lastNode = LastNode()) {
        SetFocusedNode(lastNode);
        lastNode->MakeVisible();
        ShowEditor(true, false);
      }
    }
  }
  TCustomgxContainer::MouseDown(button, shift, x, y);
}

void TCustomgxInspector::MouseMove(TShiftState shift, int x, int y) {
  // The proposed x is clamped to the allowed divider range. Dynamic sizing moves the divider live.
  // Otherwise the XOR line is drawn once at the old spot to erase it and once at the new spot to
  // show it.
  if (mouseState_ == 1) {
    const int pos = ClampDivider(x, ClientWidth(), minColumnWidth_);
    if (IsDynamicSizing()) {
      sizingPos_ = pos;
      SetDividerPos(pos);
    } else if (pos != sizingPos_) {
      DrawSizingLine();
      sizingPos_ = pos;
      DrawSizingLine();
    }
  } else if (mouseState_ == 2 && DragMode == TDragMode::dmAutomatic) {
    // An automatic drag starts only after the mouse has moved more than 5 pixels in either
    // direction from the press point.
    if (std::abs(x - pressPoint_.X) > 5 || std::abs(y - pressPoint_.Y) > 5) {
      if (pressNode_) SetFocusedNode(pressNode_);
      BeginDrag(true, 0);
    }
  } else if (mouseState_ == 2 && DragMode == TDragMode::dmManual) {
    // In manual drag mode the focus follows the row under the mouse; above or below the client
    // area the scroll timer moves it instead.
    const int row = y / std::max(rowHeight_, 1);
    if (y >= 0 && y < ClientHeight())
      if (TgxInspectorNode* node = NodeAtVisibleIndex(TopIndex() + row); node && node != FocusedNode())
        SetFocusedNode(node);
  } else if (mouseState_ == 0 && showRowHint_) {
    // Hints are only tracked while no mouse activity is in progress.
    CheckHint(x, y);
  }
  TCustomgxContainer::MouseMove(shift, x, y);
}

void TCustomgxInspector::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomgxContainer::MouseUp(button, shift, x, y);
}

// Runs before the release lets the mouse go, so that losing the capture does not cancel it.
void TCustomgxInspector::EndMousePress(int x, int y) {
  // The XOR line is erased before the sizing position is committed as the new divider.
  if (mouseState_ == 1) {
    if (!IsDynamicSizing()) DrawSizingLine();
    mouseState_ = 0;
    SetDividerPos(sizingPos_);
  } else if (mouseState_ == 2) {
    mouseState_ = 0;
    KillTimer(Handle(), kInspectorScrollTimer);
    // The click that began on the edited value reaches the editor: the caret goes where it landed.
    const TgxInspectorHitInfo hit = HitTest(x, y);
    // The click reaches the editor only if that same editor still shows the same node and the
    // release lands on that node's value cell. The point is mapped into the editor's coordinates
    // and sent as a synthetic button down and up.
    if (clickEditor_ && clickEditor_ == editor_ && clickNode_ == editedNode_ && hit.Kind == ihValue &&
        hit.Node == clickNode_ && editor_->HandleAllocated()) {
      POINT p{x, y};
      MapWindowPoints(Handle(), editor_->Handle(), &p, 1);
      SendMessageA(editor_->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
      SendMessageA(editor_->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
  }
  // The click and press records are cleared whatever the state was.
  clickEditor_ = nullptr;
  clickNode_ = nullptr;
  pressNode_ = nullptr;
}

void TCustomgxInspector::ScrollTimer() {
  // On each tick, a cursor above the client area moves the focus up one row and one below the last
  // full row moves it down; SetFocusedNode scrolls the new row into view. Holding the mouse
  // outside the rows thus scrolls one row per tick.
  if (mouseState_ != 2 && mouseState_ != 3) return;
  POINT p;
  GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  const int index = VisibleIndexOf(FocusedNode());
  if (p.y < 0) SetFocusedIndex(index - 1);
  else if (p.y >= visibleRowCount_ * rowHeight_) SetFocusedIndex(index + 1);
}

void TCustomgxInspector::DrawSizingLine() {
  if (!HandleAllocated()) return;
  const TWindowDC dc(Handle());
  // DSTINVERT inverts the pixels, so drawing twice at the same spot restores them.
  // sizingLineShown_ tracks this parity so CancelSizing knows whether a line is left to erase.
  PatBlt(dc, sizingPos_, 0, 1, ClientHeight(), DSTINVERT);
  sizingLineShown_ = !sizingLineShown_;
}

void TCustomgxInspector::CancelSizing() {
  // Only dynamic sizing has moved the divider, so only then is the starting position restored;
  // otherwise erasing the line is enough.
  if (mouseState_ != 1) return;
  if (sizingLineShown_) DrawSizingLine();
  mouseState_ = 0;
  if (IsDynamicSizing()) SetDividerPos(dividerBeforeSizing_);
  if (MouseCapture()) SetMouseCapture(false);
}

// ---- Row hints ----

void TCustomgxInspector::CheckHint(int x, int y) {
  // Outside value and caption cells the remembered cell is forgotten, so re-entering a cell brings
  // its hint again. Staying in the same cell does nothing.
  const TgxInspectorHitInfo hit = HitTest(x, y);
  if (hit.Kind != ihValue && hit.Kind != ihCaption) {
    hintNode_ = nullptr;
    hintKind_ = 0;
    return;
  }
  if (hit.Node == hintNode_ && hit.Kind == hintKind_) return;
  CancelHint();
  hintNode_ = hit.Node;
  hintKind_ = hit.Kind;
  TRect cell = GetNodeRect(hit.Node);
  std::string text;
  // A value hint appears at once, and only when GetCellHintText supplies text for the cell.
  if (hit.Kind == ihValue) {
    cell.Left = ValueLeft();
    if (GetCellHintText(hit.Node, true, cell, text)) ShowHintText(hit.Node, cell, text);
    return;
  }
  // The caption cell starts after the node's indent, 2 pixels earlier in the simple style, and
  // spans the whole row for a category.
  cell.Left = (hit.Node->Level() + 1) * indent_ - (paintStyle_ == TgxInspectorPaintStyle::ipsSimple ? 2 : 0);
  if (!IsCategory(hit.Node)) cell.Right = dividerPos_;
  // A row hint waits 1 second on the hint timer. Failing that, a caption hint from GetCellHintText
  // appears at once.
  if (GetRowHint(hit.Node, text)) {
    pendingHint_ = text;
    pendingHintCell_ = cell;
    hintTimer_ = SetTimer(Handle(), kHintTimer, 1000, nullptr);
  } else if (GetCellHintText(hit.Node, false, cell, text)) {
    ShowHintText(hit.Node, cell, text);
  }
}

void TCustomgxInspector::ShowHintText(TgxInspectorNode* node, const TRect& cell, const std::string& text) {
  // The hint window is created lazily on first use and is deleted by CancelHint.
  if (!hintWindow_) hintWindow_ = new TgxContainerHintWindow(this);
  hintNode_ = node;
  // The hint is drawn in the grid's own font, over the cell.
  hintWindow_->ActivateHint(ClientToScreen(cell.TopLeft()), text, &Font());
  hintHideTimer_ = SetTimer(Handle(), kHintHideTimer, 5000, nullptr);
}

// hintNode_ and hintKind_ survive this call; the callers decide whether to keep or clear them.
void TCustomgxInspector::CancelHint() {
  if (HandleAllocated()) {
    KillTimer(Handle(), kHintTimer);
    KillTimer(Handle(), kHintHideTimer);
  }
  hintTimer_ = hintHideTimer_ = 0;
  pendingHint_.clear();
  delete hintWindow_;
  hintWindow_ = nullptr;
}

// ---- The window ----

void TCustomgxInspector::CreateParams(TCreateParams& p) {
  // The vertical scroll bar style is always set, and UpdateScrollBar gives it no range while all
  // rows fit. CS_DBLCLKS lets presses carry the double-click flag MouseDown looks for, and the
  // redraw styles repaint everything on resize. A flat border is a plain WS_BORDER that WMNCPaint
  // redraws as a sunken edge.
  TCustomgxContainer::CreateParams(p);
  p.WinClassName = "MvInspector";
  p.Style |= WS_CLIPCHILDREN | WS_TABSTOP | WS_VSCROLL;
  p.ClassStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  if (borderStyle_ == TBorderStyle::bsSingle) {
    if (flat_) p.Style |= WS_BORDER;
    else if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

void TCustomgxInspector::CreateWnd() {
  // Once the handle exists, the divider is clamped to the real client width and the layout is
  // computed.
  TCustomgxContainer::CreateWnd();
  SetDividerPos(dividerPos_ * 1);
  Recalculate();
}

void TCustomgxInspector::WMSize(TMessage& m) {
  // The row counts and the scroll bar follow the new height. resizing_ stops SetDividerPos from
  // overwriting the saved reference. With ioAutoWidth, ScaleDivider computes the divider from the
  // saved divider, the saved width and the new client width. The top is clamped because more rows
  // may now fit, and the editor is moved to its new place.
  TCustomgxContainer::WMSize(m);
  if (!HandleAllocated()) return;
  CalcVisibleRowCount();
  UpdateScrollBar();
  resizing_ = true;
  int pos = dividerPos_;
  if (options_ & ioAutoWidth) pos = ScaleDivider(dividerPos_, savedDivider_, savedWidth_, ClientWidth());
  SetDividerPos(pos);
  resizing_ = false;
  ClampTop();
  Invalidate();
  if (editor_ && editor_->Showing()) ShowEditor(false, false);
}

void TCustomgxInspector::WMVScroll(TMessage& m) {
  // ScrollTarget maps the scroll code to a new top row with a line step of 1, a page of
  // visibleRowCount_ and the visible node count; an empty result leaves the top unchanged.
  if (!AllowVertScroll()) return;
  const TScrollSteps rows{1, visibleRowCount_, VisibleNodeCount()};
  if (const auto top = ScrollTarget(Handle(), SB_VERT, LOWORD(m.WParam), TopIndex(), rows)) SetTopIndex(*top);
}

void TCustomgxInspector::WMTimer(TMessage& m) {
  switch (m.WParam) {
    case kInspectorScrollTimer: ScrollTimer(); break;
    case kHintTimer: {
      // The delay timer is one-shot. The hint appears only if the mouse is still over a hint cell,
      // since CheckHint clears hintNode_ when it leaves.
      KillTimer(Handle(), kHintTimer);
      const std::string text = pendingHint_;
      if (!text.empty() && hintNode_) ShowHintText(hintNode_, pendingHintCell_, text);
      break;
    }
    case kHintHideTimer: {
      // The hide timer ends the hint, then restores the remembered cell.
      TgxInspectorNode* node = hintNode_;
      const int kind = hintKind_;
      CancelHint();
      // The cell stays remembered so the hint does not come back until the mouse leaves it.
      hintNode_ = node;
      hintKind_ = kind;
      break;
    }
    default: break;
  }
}

void TCustomgxInspector::WMNCPaint(TMessage& m) {
  // The default frame is drawn first. For a flat single border, the one-pixel WS_BORDER is then
  // overdrawn with a sunken edge. The window rect is moved to the origin because the whole-window
  // DC counts from the window's top-left corner.
  DefaultHandler(m);
  if (!(flat_ && borderStyle_ == TBorderStyle::bsSingle)) return;
  const TWindowDC dc(Handle(), TDCArea::Whole);
  if (!dc) return;
  RECT r;
  GetWindowRect(Handle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
}

void TCustomgxInspector::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The grid starts a row drag itself once the pressed mouse moved far enough.
      if (DragMode == TDragMode::dmAutomatic) {
        // The drag mode is made manual only while the base class handles the press, so it cannot
        // start a drag at once; TScopeExit restores it even if the handler throws.
        DragMode = TDragMode::dmManual;
        TScopeExit restore([this] { DragMode = TDragMode::dmAutomatic; });
        TCustomgxContainer::WndProc(m);
        return;
      }
      break;
    case WM_PAINT:
      // Painting with the drag image shown would paint over it and leave stale pixels when it
      // moves, so the image is hidden for the paint.
      if (dragImageShown_) {
        ShowDragImage(false);
        TCustomgxContainer::WndProc(m);
        ShowDragImage(true);
        return;
      }
      break;
    case WM_VSCROLL: WMVScroll(m); return;
    case WM_MOUSEWHEEL: {
      // Each wheel notch, whatever its size, scrolls two lines in the direction of its sign.
      const WPARAM step = GET_WHEEL_DELTA_WPARAM(m.WParam) > 0 ? SB_LINEUP : SB_LINEDOWN;
      Perform(WM_VSCROLL, step);
      Perform(WM_VSCROLL, step);
      return;
    }
    case WM_TIMER: WMTimer(m); return;
    case WM_GETDLGCODE:
      // Arrows always reach the grid; Tab does only with ioTabs, and typed characters only with
      // ioEditing.
      m.Result = DLGC_WANTARROWS | ((options_ & ioTabs) ? DLGC_WANTTAB : 0) | ((options_ & ioEditing) ? DLGC_WANTCHARS : 0);
      return;
    // Paint fills the whole client area itself, so the background is never erased separately.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_NCPAINT: WMNCPaint(m); return;
    case WM_SETCURSOR:
      // The sizing cursor is shown only when idle, with column sizing on, and over the grid's own
      // client area on the divider.
      if (mouseState_ == 0 && (options_ & ioColumnSizing) && reinterpret_cast<HWND>(m.WParam) == Handle() &&
          LOWORD(m.LParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ::ScreenToClient(Handle(), &p);
        if (HitTest(p.x, p.y).Kind == ihDivider) {
          ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32644)));  // IDC_SIZEWE
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_SETFOCUS: {
      // wParam is the window that lost the focus. When the focus comes back from the editor it is
      // already shown, so ShowEditor is not called.
      TCustomgxContainer::WndProc(m);
      if (!(editor_ && editor_->HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == editor_->Handle()))
        ShowEditor(true, false);
      return;
    }
    case WM_KILLFOCUS: {
      const HWND to = reinterpret_cast<HWND>(m.WParam);
      // A press ends when the focus goes anywhere but the editor. The leave check is posted so it
      // runs after the focus change has completed.
      if (mouseState_ == 2 && !(editor_ && editor_->HandleAllocated() && to == editor_->Handle())) mouseState_ = 0;
      TCustomgxContainer::WndProc(m);
      PostMessageA(Handle(), WM_INSPECTORLEAVE, 0, 0);
      return;
    }
    case WM_INSPECTORLEAVE: {
      const HWND focus = GetFocus();
      // A focus on the grid itself or on any of its child windows, such as the editor, keeps
      // editing alive.
      if (focus != Handle() && !(focus && IsChild(Handle(), focus))) LeaveControl();
      return;
    }
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      // Sizing and hints end; on CM_CANCELMODE the editor is told too, and the base class still
      // handles the message.
      CancelSizing();
      CancelHint();
      if (m.Msg == CM_CANCELMODE && editor_) editor_->Perform(CM_CANCELMODE);
      break;
    // EndMousePress runs before the base class releases the capture.
    case WM_LBUTTONUP: EndMousePress(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)); break;
    case WM_CAPTURECHANGED:
      // lParam names the window gaining the capture; when another window takes it, a press stops
      // its timer and sizing is cancelled.
      if (reinterpret_cast<HWND>(m.LParam) != Handle()) {
        if (mouseState_ == 2) {
          KillTimer(Handle(), kInspectorScrollTimer);
          mouseState_ = 0;
        }
        if (mouseState_ == 1) CancelSizing();
      }
      break;
    case CM_MOUSELEAVE: CancelHint(); break;
    case WM_DESTROY: CancelHint(); break;
    default: break;
  }
  TCustomgxContainer::WndProc(m);
}

void TCustomgxInspector::DoExit() { TCustomgxContainer::DoExit(); }

void TCustomgxInspector::FontChanged() {
  TCustomgxContainer::FontChanged();
  // In the simple style the value text always follows the font colour.
  if (paintStyle_ == TgxInspectorPaintStyle::ipsSimple) valueTextColor_ = Font().Color();
  LayoutChanged();
}

void TCustomgxInspector::ColorChanged() {
  TCustomgxContainer::ColorChanged();
  Invalidate();
}

// ---- Painting ----

void TCustomgxInspector::DrawText(TCanvas& canvas, const TRect& rect, const std::string& text, TAlignment alignment,
                                  int inset, bool solid) {
  HDC dc = canvas.Handle();
  // Fast path: without end ellipsis, solid text is placed by hand and clipped to the rect by
  // TextRect, one pixel below the top. Example: rect 100..200, text width 40, inset 2 gives x 158
  // when right-justified and 130 when centred.
  if (solid && !(options_ & ioDrawEndEllipsis)) {
    const int w = canvas.TextWidth(text);
    int x = rect.Left + inset;
    if (alignment == TAlignment::taRightJustify) x = rect.Right - w - inset;
    else if (alignment == TAlignment::taCenter) x = (rect.Left + rect.Right) / 2 - w / 2;
    canvas.TextRect(rect, x, rect.Top + 1, text);
    return;
  }
  // The slow path shrinks the rect by the inset on both sides and clips to the full rect, with the
  // DC state saved around the clip.
  TRect r = rect;
  r.Left += inset;
  r.Right -= inset;
  UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_EXPANDTABS;
  if (alignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
  else if (alignment == TAlignment::taCenter) flags |= DT_CENTER;
  if (options_ & ioDrawEndEllipsis) flags |= DT_END_ELLIPSIS;
  const TSavedDC clip(dc);
  IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  canvas.DrawText(text, r, flags);
}

void TCustomgxInspector::DrawCaption(TCanvas& canvas, TgxInspectorNode*, const std::string& text, const TRect& textRect,
                                     const TRect& buttonRect, int buttonState) {
  HDC dc = canvas.Handle();
  // buttonState 0 draws no button, 1 a collapsed (+) one and 2 an expanded (-) one. The 9x9 box is
  // centred in buttonRect.
  if (buttonState != 0 && !buttonRect.IsEmpty()) {
    const int size = 9;
    const int bx = buttonRect.Left + (buttonRect.Width() - size) / 2, by = buttonRect.Top + (buttonRect.Height() - size) / 2;
    switch (paintStyle_) {
      // The standard style draws an outlined box in the text colour with a horizontal bar, plus a
      // vertical bar when collapsed.
      case TgxInspectorPaintStyle::ipsStandard: {
        canvas.Pen().SetColor(canvas.Font().Color());
        canvas.Brush().SetColor(Color());
        canvas.Rectangle({bx, by, bx + size, by + size});
        canvas.MoveTo(bx + 2, by + 4);
        canvas.LineTo(bx + 7, by + 4);
        if (buttonState == 1) {
          canvas.MoveTo(bx + 4, by + 2);
          canvas.LineTo(bx + 4, by + 7);
        }
        break;
      }
      // The extended style draws a raised box with bars filled in the button-text colour.
      case TgxInspectorPaintStyle::ipsExtended: {
        RECT r{bx, by, bx + size, by + size};
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        canvas.Brush().SetColor(clBtnText);
        canvas.FillRect({bx + 2, by + 4, bx + 7, by + 5});
        if (buttonState == 1) canvas.FillRect({bx + 4, by + 2, bx + 5, by + 7});
        break;
      }
      // The simple style draws just the sign with no background, then restores the brush and
      // background mode for the caption text.
      case TgxInspectorPaintStyle::ipsSimple: {
        TRect r = buttonRect;
        SetBkMode(dc, TRANSPARENT);
        canvas.Brush().SetStyle(TBrushStyle::bsClear);
        canvas.DrawText(buttonState == 1 ? "+" : "-", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        canvas.Brush().SetStyle(TBrushStyle::bsSolid);
        SetBkMode(dc, OPAQUE);
        break;
      }
    }
  }
  canvas.Brush().SetColor(canvas.Brush().Color());
  DrawText(canvas, textRect, text, TAlignment::taLeftJustify, 1, true);
}

void TCustomgxInspector::DrawValue(TCanvas& canvas, TgxInspectorNode*, const TRect& rect, const std::string& text,
                                   TAlignment alignment) {
  DrawText(canvas, rect, text, alignment, 2, true);
}

void TCustomgxInspector::Paint() {
  // The editor is placed first, so it matches the geometry this paint uses.
  ShowEditor(false, false);
  TCanvas& c = Canvas();
  HDC dc = c.Handle();
  const TRect client = ClientRect();
  const bool simple = paintStyle_ == TgxInspectorPaintStyle::ipsSimple;
  TgxInspectorNode* focused = FocusedNode();
  int y = 0;
  int row = 0;
  // Rows are drawn from the top row down, one rowHeight_ apart, including a cut-off last row.
  for (TgxInspectorNode* node = TopNode(); node && row < partVisibleRowCount_; node = node->GetNext(), ++row) {
    const TRect rowRect(0, y, client.Right, y + rowHeight_ - 1);
    std::string caption, value;
    GetNodeTexts(node, caption, value);
    const bool category = IsCategory(node);
    const bool isFocused = node == focused;
    // Only the simple style highlights the focused row; the other styles give its value cell the
    // window colour and draw a sunken frame after the loop.
    const TColor back = simple && isFocused ? clHighlight : Color();
    const TColor fore = simple && isFocused ? clHighlightText : Font().Color();
    c.Font().Assign(Font());
    c.Font().SetColor(fore);
    // Categories, and in the simple style any parent row, are drawn bold.
    if (category || (simple && node->HasChildren())) c.Font().SetStyle(c.Font().Style() | fsBold);
    c.Brush().SetColor(back);
    // Example: the standard style with indent_ 9 and a node at level 1 gives indentEnd 20, so the
    // button occupies 11..20 and the caption starts at 20.
    const int indentEnd = (node->Level() + 1) * indent_ + (paintStyle_ == TgxInspectorPaintStyle::ipsStandard ? 2 : 0);
    c.FillRect({0, rowRect.Top, category ? rowRect.Right : dividerPos_, rowRect.Bottom});
    const TRect buttonRect(indentEnd - indent_, rowRect.Top, indentEnd, rowRect.Bottom);
    const int buttonState = node->HasChildren() ? (node->Expanded() ? 2 : 1) : 0;
    const TRect captionRect(indentEnd, rowRect.Top, category ? rowRect.Right : dividerPos_, rowRect.Bottom);
    {
      const TSavedDC clip(dc);
      // The caption is clipped to its column, so a long caption cannot run under the divider.
      IntersectClipRect(dc, 0, rowRect.Top, captionRect.Right, rowRect.Bottom);
      DrawCaption(c, node, caption, captionRect, buttonRect, buttonState);
    }
    c.Refresh();
    if (!category) {
      // The simple style draws the divider as a 1-pixel line in gridColor_; the others draw a
      // 2-pixel raised edge.
      if (simple) {
        c.Brush().SetColor(gridColor_);
        c.FillRect({dividerPos_, rowRect.Top, dividerPos_ + 1, rowRect.Bottom});
      } else {
        RECT d{dividerPos_, rowRect.Top, dividerPos_ + 2, rowRect.Bottom};
        DrawEdge(dc, &d, BDR_RAISEDINNER | BDR_SUNKENOUTER, BF_LEFT);
      }
      const TRect valueRect(ValueLeft(), rowRect.Top, rowRect.Right, rowRect.Bottom);
      TColor valueBack = back;
      TColor valueFore = simple && isFocused ? clHighlightText : valueTextColor_;
      if (!simple && isFocused) {
        valueBack = clWindow;
        valueFore = Font().Color();
      }
      c.Font().Assign(Font());
      c.Font().SetColor(valueFore);
      c.Brush().SetColor(valueBack);
      c.FillRect(valueRect);
      {
        const TSavedDC clip(dc);
        IntersectClipRect(dc, valueRect.Left, valueRect.Top, valueRect.Right, valueRect.Bottom);
        DrawValue(c, node, valueRect, value, GetValueAlignment(node));
      }
      c.Refresh();
    }
    // The grid line under the row.
    RECT line{0, rowRect.Bottom, client.Right, rowRect.Bottom + 1};
    // In the other styles the monochrome halftone brush mixes the DC's text and background
    // colours, so the line alternates pixels of the background colour and gridColor_.
    if (simple) {
      c.Brush().SetColor(gridColor_);
      c.FillRect({line.left, line.top, line.right, line.bottom});
    } else {
      SetBkColor(dc, ColorToRGB(gridColor_));
      SetTextColor(dc, ColorToRGB(Color()));
      FillRect(dc, &line, HalftoneBrush());
    }
    y += rowHeight_;
  }
  // The area below the last row is filled with the background colour.
  if (y < client.Bottom) {
    c.Brush().SetColor(Color());
    c.FillRect({0, y, client.Right, client.Bottom});
  }
  // The sunken frame of the focused row.
  if (!simple && focused) {
    // The frame starts 2 pixels above the row, over the previous row's grid line, which is why
    // InvalidateRow widens its rect.
    TRect r = GetNodeRect(focused);
    if (!(r.Left == -1 && r.Right == -1)) {
      RECT f{-1, r.Top - 2, r.Right + 1, r.Bottom + 1};
      DrawEdge(dc, &f, BDR_SUNKEN, BF_LEFT | BF_TOP);
      DrawEdge(dc, &f, BDR_SUNKENOUTER, BF_RIGHT | BF_BOTTOM);
    }
  }
}

// ---- Dragging rows ----

void TCustomgxInspector::DoStartDrag(TDragObject*& dragObject) {
  POINT cursor;
  GetCursorPos(&cursor);
  ::ScreenToClient(Handle(), &cursor);
  // The node under the cursor is used when no press recorded one. The editor is hidden so it does
  // not appear in the captured image.
  if (!pressNode_) pressNode_ = GetNodeAt(cursor.x, cursor.y);
  HideEditor();
  FreeDragImage();
  if (pressNode_) {
    // The image: the row as it is on the screen now, held where the mouse took it.
    const TRect r = GetNodeRect(pressNode_);
    // The row's pixels are copied from the window into a bitmap. The inner scope deselects the
    // bitmap and frees the memory DC before the bitmap is added to the image list. The hotspot is
    // the cursor's offset inside the row. If any step fails, the list is destroyed and the drag
    // goes on without an image.
    if (!r.IsEmpty() && r.Width() > 0 && r.Height() > 0) {
      const TWindowDC windowDC(Handle());
      const TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(windowDC, r.Width(), r.Height()));
      {
        const TMemoryDC dc(CreateCompatibleDC(windowDC));
        const TSelectedObject selected(dc.Get(), bitmap.Get());
        BitBlt(dc.Get(), 0, 0, r.Width(), r.Height(), windowDC, r.Left, r.Top, SRCCOPY);
      }
      HIMAGELIST images = ImageList_Create(r.Width(), r.Height(), ILC_COLOR24, 1, 1);
      if (images && ImageList_Add(images, bitmap.Get(), nullptr) >= 0 &&
          ImageList_BeginDrag(images, 0, cursor.x - r.Left, cursor.y - r.Top)) {
        dragImages_ = images;
      } else if (images) {
        ImageList_Destroy(images);
      }
    }
  }
  // Entering state 3 keeps the scroll timer working and stops the editor from showing until the
  // drag ends.
  mouseState_ = 3;
  if (CanFocus() && !Focused()) SetFocus();
  TCustomgxContainer::DoStartDrag(dragObject);
}

void TCustomgxInspector::ShowDragImage(bool show) {
  // Showing and hiding go through ImageList_DragShowNolock and are skipped when nothing would
  // change.
  if (!dragImages_ || show == dragImageShown_) return;
  ImageList_DragShowNolock(show);
  dragImageShown_ = show;
}

void TCustomgxInspector::MoveDragImage(int x, int y) {
  if (!dragImages_) return;
  // Drag-image positions count from the window's top-left corner, border included.
  POINT p{x, y};
  ::ClientToScreen(Handle(), &p);
  RECT w;
  GetWindowRect(Handle(), &w);
  if (!dragImageShown_) {
    // The first move enters the drag image at the point; later ones only move it.
    ImageList_DragEnter(Handle(), p.x - w.left, p.y - w.top);
    dragImageShown_ = true;
  } else {
    ImageList_DragMove(p.x - w.left, p.y - w.top);
  }
}

void TCustomgxInspector::FreeDragImage() {
  if (!dragImages_) return;
  // The image is removed from the window before the drag ends and the list is destroyed.
  if (dragImageShown_ && HandleAllocated()) ImageList_DragLeave(Handle());
  dragImageShown_ = false;
  ImageList_EndDrag();
  ImageList_Destroy(static_cast<HIMAGELIST>(dragImages_));
  dragImages_ = nullptr;
}

void TCustomgxInspector::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // Only a drag started by this grid moves its focus and image.
  if (mouseState_ == 3 && source == this) {
    if (state == TDragState::dsDragLeave) {
      if (dragImageShown_) ImageList_DragLeave(Handle());
      dragImageShown_ = false;
    } else {
      // The row under the mouse is focused; above or below the rows the timer scrolls.
      if (y >= 0 && y < visibleRowCount_ * std::max(rowHeight_, 1))
        if (TgxInspectorNode* node = NodeAtVisibleIndex(TopIndex() + y / std::max(rowHeight_, 1));
            node && node != FocusedNode()) {
          // The rows are repainted while the image is hidden, then the image is shown over them.
          const bool image = dragImageShown_;
          if (image) ShowDragImage(false);
          SetFocusedNode(node);
          UpdateWindow(Handle());
          if (image) ShowDragImage(true);
        }
      MoveDragImage(x, y);
    }
  }
  TCustomgxContainer::DragOver(source, x, y, state, accept);
}

void TCustomgxInspector::DragDrop(TObject* source, int x, int y) {
  // The drop may change the rows: the image goes first.
  if (dragImageShown_) {
    ImageList_DragLeave(Handle());
    dragImageShown_ = false;
  }
  TCustomgxContainer::DragDrop(source, x, y);
}

void TCustomgxInspector::DoEndDrag(TObject* target, int x, int y) {
  // Ends the grid's own drag: the timer stops, the image is freed and the editor is shown again
  // for the focused row.
  if (mouseState_ == 3) {
    if (HandleAllocated()) KillTimer(Handle(), kInspectorScrollTimer);
    pressNode_ = nullptr;
    mouseState_ = 0;
    FreeDragImage();
    ShowEditor(true, false);
  }
  TCustomgxContainer::DoEndDrag(target, x, y);
}
