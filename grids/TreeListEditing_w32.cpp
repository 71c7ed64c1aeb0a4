// Tree list window: the in-place editor of the focused cell and the new-item row.
#include "grids/TreeList.h"

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/WinGuards.h"
#include "grids/InplaceTextEdit.h"
#include "grids/TreeListPaint.h"
#include "grids/TreeListWindow.h"

using namespace gx_treelist_window;

// ---- In-place editing ----

HWND TCustomgxTreeList::ClickEditTimerWindow() { return clickEditTimerWnd; }

// One click-edit timer at a time, lasting the system double-click time. The window it was set on
// is remembered, so stopping it does not depend on the tree's current handle.
void TCustomgxTreeList::StartClickEditTimer() {
  if (clickEditTimerWnd || !HandleAllocated()) return;
  if (SetTimer(Handle(), kClickEditTimer, GetDoubleClickTime(), nullptr)) clickEditTimerWnd = Handle();
}

void TCustomgxTreeList::StopClickEditTimer() {
  if (!clickEditTimerWnd) return;
  if (IsWindow(clickEditTimerWnd)) KillTimer(clickEditTimerWnd, kClickEditTimer);
  clickEditTimerWnd = nullptr;
}

// Every column gets a text editor by default, and any existing editor is taken to fit.
TgxInplaceEdit* TCustomgxTreeList::CreateEditor(int /*Column*/) { return new TgxInplaceTextEdit(this); }

bool TCustomgxTreeList::IsEditorOf(TgxInplaceEdit* Editor, int /*Column*/) { return Editor != nullptr; }

// While editing, the cell being edited is used; otherwise the focused one. The new-item row gives
// its stored text for that column.
std::string TCustomgxTreeList::GetEditText() {
  // The new-item row has no text of its own.
  if (editNewItem_ || (state_ != TgxTreeListState::Editing && IsNewItemRowFocused()))
    return NewItemRowText(editNewItem_ ? editColumn_ : FocusedColumn());
  TgxTreeListNode* node = editNode_ ? editNode_ : FocusedNode();
  int column = editNode_ ? editColumn_ : FocusedColumn();
  return node && column >= 0 ? GetNodeString(node, column) : std::string();
}

void TCustomgxTreeList::ShowEditor() {
  // The new-item row is edited without a focused node, so that an empty tree can get its first one.
  const bool newItem = IsNewItemRowFocused() && IsNewItemRowShown();
  // Editing must be on, rows must not be selected whole, and there must be a focused node or a
  // focused new-item row.
  if (!IsEditing() || IsRowSelect() || (!FocusedNode() && !newItem) || !HandleAllocated()) return;
  const int column = FocusedColumn();
  bool allow = true;
  if (newItem)
    allow = column >= 0 && CanEditNewItemRow(column);
  else
    DoEditing(FocusedNode(), allow);
  if (!allow) return;
  // The editor opens only from idle, so a drag or sizing in progress blocks it.
  if (state_ != TgxTreeListState::Idle || column < 0 || GetColumnCount() == 0) return;
  MakeColumnVisible(column);
  TgxTreeListLayout L = Layout();
  int row = -1;
  // Row of the focused node among the laid-out rows, or -1 (for the new-item row or a node out of
  // view); the editor rectangle then has Left -1 when there is no place.
  for (size_t i = 0; i < L.RowEntries.size(); ++i)
    if (L.RowEntries[i].Node == FocusedNode()) row = static_cast<int>(i);
  TRect r = TreeListEditorRect(*this, L, row, L.HeaderOf(column));
  if (r.Left == -1 || r.IsEmpty()) return;
  // The current editor is kept when it fits the column; otherwise it is deleted and a new one is
  // made.
  if (editor_ && !IsEditorOf(editor_, column)) {
    delete editor_;
    editor_ = nullptr;
  }
  if (!editor_) {
    editor_ = CreateEditor(column);
    editor_->SetContainer(this);
  }
  state_ = TgxTreeListState::Editing;
  editNewItem_ = newItem;
  editNode_ = newItem ? nullptr : FocusedNode();
  editColumn_ = column;
  // Loaded for this cell: its text, the column's colour and font, its mask and limits.
  editor_->Reset();
  if (auto* text = dynamic_cast<TgxInplaceTextEdit*>(editor_)) text->SetModified(false);
  editor_->ShowAt(r);
  editor_->CaretToEnd();
}

void TCustomgxTreeList::ShowEditorSelect() {
  ShowEditor();
  if (Editing()) editor_->SelectAll();
}

void TCustomgxTreeList::ShowEditorMouse(int X, int Y) {
  ShowEditor();
  if (!Editing() || !editor_->HandleAllocated()) return;
  POINT p{X, Y};
  MapWindowPoints(Handle(), editor_->Handle(), &p, 1);
  // The click goes on to the editor (the caret lands there, a button is pressed), and the editor
  // opened by a click on its cell acts once: a check box toggles, a list-only drop-down opens, a
  // link that starts on one click starts.
  editor_->MouseClick({p.x, p.y});
  if (Editing()) editor_->Activate();
}

void TCustomgxTreeList::ShowEditorChar(char Ch) {
  ShowEditor();
  // The character is posted, so it reaches the editor after it has been shown, as if typed into
  // it.
  if (Editing() && editor_->HandleAllocated()) PostMessageA(editor_->Handle(), WM_CHAR, static_cast<unsigned char>(Ch), 0);
}

// The edit state is cleared before the value is written, so calls that come back from SetNodeValue
// or DoEdited see no open edit. For the new-item row the text is stored per column, and the vector
// grows as needed. While the editor is being destroyed nothing is written.
void TCustomgxTreeList::EndEditing(bool KeepEditor) {
  if (state_ != TgxTreeListState::Editing || !editor_) return;
  const bool hadFocus = editor_->HandleAllocated() && GetFocus() == editor_->Handle();
  std::string text;
  editor_->GetEditingText(text);
  TgxTreeListNode* node = editNode_;
  const int column = editColumn_;
  const bool newItem = editNewItem_;
  state_ = TgxTreeListState::Idle;
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  if (newItem && column >= 0 && !editor_->Destroying()) {
    editor_->ValidateEdit();
    if (newItemTexts_.size() <= static_cast<size_t>(column)) newItemTexts_.resize(static_cast<size_t>(column) + 1);
    newItemTexts_[static_cast<size_t>(column)] = text;
    if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
  } else if (node && column >= 0 && !editor_->Destroying()) {
    editor_->ValidateEdit();
    SetNodeValue(node, column, Variant(text));
    DoEdited(node);
  }
  editor_->Hide();
  // The tree takes the focus back when asked to, or when the editor had it.
  if (HandleAllocated() && Visible() && (KeepEditor || hadFocus)) ::SetFocus(Handle());
}

// Ends the edit without writing anything; focus returns to the tree only when the editor had it.
void TCustomgxTreeList::CancelEditing() {
  if (state_ != TgxTreeListState::Editing || !editor_) return;
  const bool hadFocus = editor_->HandleAllocated() && GetFocus() == editor_->Handle();
  state_ = TgxTreeListState::Idle;
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  editor_->Hide();
  if (HandleAllocated() && hadFocus) ::SetFocus(Handle());
}

void TCustomgxTreeList::EditFocusChanged() {
  InvalidateSelection();
  // The focus change is handled later through a posted message, once the current focus change has
  // finished.
  if (HandleAllocated() && state_ == TgxTreeListState::Editing) PostMessageA(Handle(), CM_TREELISTEDITFOCUS, 0, 0);
}

void TCustomgxTreeList::ForgetEditingCell() {
  // The cell is forgotten first, so the edit ends without writing to it.
  editNode_ = nullptr;
  editColumn_ = -1;
  editNewItem_ = false;
  if (state_ == TgxTreeListState::Editing && editor_) {
    editor_->ValidateEdit();
    state_ = TgxTreeListState::Idle;
    editor_->Hide();
  }
}

void TCustomgxTreeList::UpdateEditor() {
  // The focus moved to another cell: the open edit is posted and the editor goes on to the new
  // cell (unless that one may not be edited).
  if (state_ != TgxTreeListState::Editing) return;
  // For the new-item row, leaving the row counts as a move; otherwise a change of focused node
  // does.
  const bool moved = editNewItem_ ? !IsNewItemRowFocused() : FocusedNode() != editNode_;
  if (!moved && FocusedColumn() == editColumn_) return;
  EndEditing(true);
  if (HandleAllocated() && (FocusedNode() || IsNewItemRowFocused())) ShowEditor();
}

std::string TCustomgxTreeList::NewItemRowText(int Column) const {
  return Column >= 0 && static_cast<size_t>(Column) < newItemTexts_.size() ? newItemTexts_[static_cast<size_t>(Column)]
                                                                            : std::string();
}

// The stored texts are taken out whatever happens, so the row is empty afterwards. When every text
// is empty, no node is added and nullptr is returned. For example, texts {"", "a"} add one node
// with "a" in column 1.
TgxTreeListNode* TCustomgxTreeList::PostNewItemRow(bool Show) {
  if (state_ == TgxTreeListState::Editing && editNewItem_) EndEditing(true);
  std::vector<std::string> texts;
  texts.swap(newItemTexts_);
  if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
  if (std::all_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); })) return nullptr;
  TgxTreeListNode* node = nullptr;
  {
    // The node and its texts are added inside one update bracket.
    TUpdateBracket<TCustomgxTreeList> update(*this);
    node = Add();
    for (size_t c = 0; c < texts.size(); ++c)
      if (!texts[c].empty()) SetNodeString(node, static_cast<int>(c), texts[c]);
  }
  if (Show) node->MakeVisible();
  DoEdited(node);
  return node;
}

void TCustomgxTreeList::CancelNewItemRow() {
  if (state_ == TgxTreeListState::Editing && editNewItem_) CancelEditing();
  if (newItemTexts_.empty()) return;
  newItemTexts_.clear();
  if (HandleAllocated()) InvalidateTreeRect(Layout().NewItemRow);
}

void TCustomgxTreeList::SetNewItemRowFocused(bool Value) {
  if (!IsNewItemRowShown() || Value == IsNewItemRowFocused()) return;
  if (state_ == TgxTreeListState::Editing) EndEditing(true);
  // The row's texts become a node when the focus leaves it.
  if (!Value) PostNewItemRow(false);
  SetNewItemRowFocusedField(Value);
  if (FocusedNode()) NodeChanged(FocusedNode(), false);
  if (HandleAllocated()) {
    TgxTreeListLayout L = Layout();
    InvalidateTreeRect(L.NewItemRow);
  }
}

// Focus moves to the top node, or to the first item when there is none; Position, when given,
// picks the column by position. A plain key without Ctrl or Shift in multi-select mode selects
// only that node and anchors there.
void TCustomgxTreeList::LeaveNewItemRow(TShiftState Shift, int Position) {
  TgxTreeListNode* top = TopNode() ? TopNode() : Items(0);
  if (!top) return;
  SetNewItemRowFocused(false);
  const bool plain = !(Shift & (ssCtrl | ssShift));
  if (plain && IsMultiSelect()) {
    ClearSelection();
    SetSelectionAnchor(nullptr);
  }
  const int column = Position >= 0 ? GetColumnAtPosition(Position) : FocusedColumn();
  SetFocusedNode(top, column, true);
  if (plain && IsMultiSelect() && FocusedNode()) {
    FocusedNode()->SetSelected(true);
    SetSelectionAnchor(FocusedNode());
  }
}

// The focused column's colour, or the tree's when no column is focused, which OnGetEditColor may
// change.
TColor TCustomgxTreeList::GetEditColor() {
  TColor c = FocusedColumn() >= 0 ? GetColumnColor(FocusedColumn()) : Color();
  if (OnGetEditColor) OnGetEditColor(this, c);
  return c;
}
