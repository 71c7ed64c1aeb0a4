// Column (block) selection of the memo: the corners follow Alt with a drag of the mouse or Alt+Shift
// with the arrow keys; the block is copied, cut and deleted line by line (ColumnBlock.h does the
// text work) and painted as a rectangle, past the ends of shorter lines too.
#include <algorithm>

#include "classlib/Clipboard.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

// The caret's column may go this far past a line's end.
constexpr int32_t kMaxBlockColumn = 2047;

}  // namespace

bool TCustomSourceMemo::CanColumnSelect() const {
  return measure_.FixedPitch() && (model_.Options() & smoVirtualSpace) != 0;
}

// Column selection is offered only when the font is fixed-pitch and the smoVirtualSpace option is
// set, so every column is a cell of the same width.
bool TCustomSourceMemo::SetColumnSelection(const TColumnBlock& wanted) {
  // Returns false and leaves everything unchanged when column selection is not possible. Otherwise
  // lines are clamped to the text's lines and columns to 0..kMaxBlockColumn; for example, a caret
  // column of 3000 becomes 2047.
  if (!CanColumnSelect()) return false;
  const int32_t last = std::max(0, model_.LineCount() - 1);
  TColumnBlock b = wanted;
  b.AnchorLine = std::clamp(b.AnchorLine, 0, last);
  b.CaretLine = std::clamp(b.CaretLine, 0, last);
  b.AnchorColumn = std::clamp(b.AnchorColumn, 0, kMaxBlockColumn);
  b.CaretColumn = std::clamp(b.CaretColumn, 0, kMaxBlockColumn);
  {
    // columnChanging_ stays true only for this scope, while the selection and caret are moved, and
    // gets its old value back at its end.
    TValueRestorer<bool> changing(columnChanging_, true);
    block_ = b;
    columnMode_ = true;
    model_.SetSelection(ColumnBlockOffset(model_, b.AnchorLine, b.AnchorColumn),
                        ColumnBlockOffset(model_, b.CaretLine, b.CaretColumn));
    // The caret stands at its corner, past a shorter line's end too.
    int32_t start = 0;
    const TLineNode* node = model_.NodeOfLine(b.CaretLine, &start);
    // The line's end column leaves out the line-end character when the node ends a line; with no
    // node it is 0.
    const int32_t end = node ? model_.OffsetToColumn(node, node->EndsLine() ? node->Length - 1 : node->Length) : 0;
    // For example, caret column 40 on a line ending at column 12 puts the caret in virtual space
    // with VirtualColumn 40.
    model_.InVirtualSpace = b.CaretColumn > end;
    model_.AimAtColumn(b.CaretColumn);
    if (model_.InVirtualSpace) model_.VirtualColumn = b.CaretColumn;
    model_.EnsureCaretVisible();
  }
  changeFlags_ |= mcfCaretMoved;
  changeFlags_ |= mcfRepaintAll;
  if (HandleAllocated()) Invalidate();
  UpdateStep();
  return true;
}

std::string TCustomSourceMemo::ColumnSelectionText() const {
  // Empty outside column mode or when the block is empty.
  return columnMode_ && !block_.Empty() ? ColumnBlockText(model_, block_) : std::string();
}

void TCustomSourceMemo::EndColumnSelection() {
  if (!columnMode_) return;
  columnMode_ = false;
  columnDragging_ = false;
  // The caret's virtual-space state is saved before SetSelection collapses the selection, and it
  // is restored only if virtual space is allowed.
  const int32_t caret = model_.Caret();
  const bool virtualSpace = model_.InVirtualSpace;
  const int32_t column = model_.VirtualColumn;
  model_.SetSelection(caret, caret);
  if (virtualSpace && VirtualSpaceAllowed()) {
    model_.InVirtualSpace = true;
    model_.VirtualColumn = column;
    model_.AimAtColumn(column);
  }
  changeFlags_ |= mcfCaretMoved;
  changeFlags_ |= mcfRepaintAll;
  if (HandleAllocated()) Invalidate();
}

void TCustomSourceMemo::ColumnCornerAt(int x, int y, int32_t& line, int32_t& column) {
  const int32_t count = model_.LineCount();
  // A negative y counts as the top, and a y below the last line (LineAtY gives -1) takes the last
  // line. An x left of the text counts as the text's left edge.
  line = LineAtY(std::max(0, y));
  if (line < 0) line = std::max(0, count - 1);
  column = std::clamp(model_.XToVisualColumn(std::max(x, TextLeft())), 0, kMaxBlockColumn);
}

bool TCustomSourceMemo::ColumnKey(WORD key, TShiftState shift) {
  // Only Alt+Shift without Ctrl, with an arrow key, is taken; true tells the caller the key was
  // used.
  if (!(shift & ssAlt) || !(shift & ssShift) || (shift & ssCtrl)) return false;
  if (key != VK_LEFT && key != VK_RIGHT && key != VK_UP && key != VK_DOWN) return false;
  if (!CanColumnSelect()) return false;
  TColumnBlock b = block_;
  if (!columnMode_) {
    // The block starts at the caret.
    b.AnchorLine = b.CaretLine = std::max(0, model_.Store().LineOf(model_.Caret()));
    b.AnchorColumn = b.CaretColumn = CaretColumn();
  }
  switch (key) {
    case VK_LEFT: b.CaretColumn = std::max(0, b.CaretColumn - 1); break;
    case VK_RIGHT: b.CaretColumn = std::min(kMaxBlockColumn, b.CaretColumn + 1); break;
    case VK_UP: b.CaretLine = model_.PrevVisibleLine(b.CaretLine); break;
    default: {
      // Down from the last shown line keeps the line when NextVisibleLine gives no line inside the
      // text.
      const int32_t next = model_.NextVisibleLine(b.CaretLine);
      if (next < model_.LineCount()) b.CaretLine = next;
      break;
    }
  }
  SetColumnSelection(b);
  return true;
}

void TCustomSourceMemo::CopyColumnBlock() {
  if (block_.Empty()) return;
  const std::string text = ColumnBlockText(model_, block_);
  TClipboard clipboard(HandleAllocated() ? Handle() : nullptr);
  clipboard.Clear();
  // Only plain text goes out, after the clipboard is cleared.
  clipboard.SetData(CF_TEXT, text, true);
}

void TCustomSourceMemo::RemoveColumnBlock(int32_t undoGroup) {
  // The deletion is recorded in the given undo group. Column mode ends even for an empty block.
  if (model_.ReadOnly) return;
  {
    TValueRestorer<bool> changing(columnChanging_, true);
    if (!block_.Empty()) DeleteColumnBlock(model_, block_, undoGroup);
    columnMode_ = false;
    columnDragging_ = false;
  }
  changeFlags_ |= mcfTextChanged | mcfTyped | mcfCaretMoved;
  changeFlags_ |= mcfRepaintAll;
  if (HandleAllocated()) Invalidate();
  AfterChange();
}
