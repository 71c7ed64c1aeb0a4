/*
 * Turns a column block into text offsets line by line, and copies or deletes those characters
 * through the memo model. ColumnBlockSpan is the shared step: it maps the block's two columns to
 * offsets on one line, clamped before the line end. The copy and delete loops call it for each
 * line of the block and skip lines it rejects.
 */
#include "editor/ColumnBlock.h"

#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/TextStore.h"

namespace {

// A node that ends a line counts its line end as one character, which is cut off so that no column
// reaches into it.
int32_t RowEnd(const TLineNode* node) { return node->EndsLine() ? node->Length - 1 : node->Length; }

}  // namespace

int32_t ColumnBlockOffset(const TMemoModel& model, int32_t line, int32_t column) {
  int32_t start = 0;
  const TLineNode* node = model.NodeOfLine(std::max(0, line), &start);
  if (!node) return 0;
  // Negative lines and columns count as 0, and a line with no node gives offset 0.
  return start + std::min(model.ColumnToOffset(node, std::max(0, column)), RowEnd(node));
}

bool ColumnBlockSpan(const TMemoModel& model, const TColumnBlock& block, int32_t line, int32_t* from, int32_t* to) {
  const TTextStore& store = model.Store();
  if (line < 0 || line >= store.NodeCount()) return false;
  int32_t start = 0;
  const TLineNode* node = model.NodeOfLine(line, &start);
  if (!node || (node->Flags & lnfInRegion)) return false;
  const int32_t end = RowEnd(node);
  const int32_t left = std::min(model.ColumnToOffset(node, block.LeftColumn()), end);
  // A left column past the line's end clamps both sides to the end, giving from == to.
  const int32_t right = std::min(model.ColumnToOffset(node, block.RightColumn()), end);
  *from = start + left;
  *to = start + std::max(left, right);
  return true;
}

std::string ColumnBlockText(const TMemoModel& model, const TColumnBlock& block) {
  const TTextStore& store = model.Store();
  const std::string lineEnd = store.RawText() ? "\r" : "\r\n";
  std::string text;
  bool first = true;
  for (int32_t line = block.FirstLine(); line <= block.LastLine(); ++line) {
    int32_t from = 0, to = 0;
    if (!ColumnBlockSpan(model, block, line, &from, &to)) continue;
    if (!first) text += lineEnd;
    first = false;
    int32_t start = 0;
    const TLineNode* node = model.NodeOfLine(line, &start);
    // The span's offsets are shifted by the line's start to index into its node's text.
    text.append(node->Text.get() + (from - start), static_cast<size_t>(to - from));
  }
  return text;
}

int32_t DeleteColumnBlock(TMemoModel& model, const TColumnBlock& block, int32_t undoGroup) {
  int32_t deleted = 0;
  model.BeginUndoGroup(undoGroup);
  // Bottom to top: deleting on a lower line leaves the offsets of the lines above as they were.
  for (int32_t line = block.LastLine(); line >= block.FirstLine(); --line) {
    int32_t from = 0, to = 0;
    if (!ColumnBlockSpan(model, block, line, &from, &to) || to <= from) continue;
    model.DeleteRange(from, to - from);
    deleted += to - from;
  }
  // The top line is clamped to the last line that exists.
  const int32_t top = std::min(block.FirstLine(), model.LineCount() - 1);
  const int32_t caret = ColumnBlockOffset(model, top, block.LeftColumn());
  model.SetSelection(caret, caret);
  int32_t start = 0;
  const TLineNode* node = model.NodeOfLine(top, &start);
  // With virtual space on and the left column beyond the top line's end, the caret goes into
  // virtual space at that column instead of the clamped end.
  if (node && (model.Options() & smoVirtualSpace) &&
      block.LeftColumn() > model.OffsetToColumn(node, RowEnd(node))) {
    model.InVirtualSpace = true;
    model.VirtualColumn = block.LeftColumn();
    model.AimAtColumn(block.LeftColumn());
  }
  model.EndUndoGroup(undoGroup);
  return deleted;
}
