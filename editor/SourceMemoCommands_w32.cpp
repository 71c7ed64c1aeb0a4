// The memo's keyboard commands: caret moves (with virtual space, the kept column and collapsed
// regions passed in one step), word moves, deleting, the clipboard, block indent, bookmarks, undo,
// printing and scrolling by a line. Each computes a new selection pair and sets it through the
// selection message, or edits through the memo's editing messages.
#include <algorithm>
#include <cctype>

#include "classlib/ResStrings.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"
#include "editor/SMStrings.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

constexpr int32_t kMaxVirtualColumn = 2047;

// The last character position of a row that the caret may stand before: the line end, or the
// end of the text for the last line.

// The collapsed region that starts at the position, or none.
TEdObjectItem* RegionStartingAt(const TTextStore& store, int32_t position) {
  const TEdObjectCollection* regions = store.Regions();
  if (!regions || regions->Items.Count() == 0) return nullptr;
  TEdObjectItem* r = regions->Items.FindAt(position, true);
  return r && r->Start() == position ? r : nullptr;
}

// Walks the characters of a store near a position, remembering the node it found last.
class TCharWalker {
public:
  explicit TCharWalker(const TTextStore& store, int32_t at) : length_(store.TextLength()) {
    node_ = store.FindNode(std::clamp(at, 0, length_), &start_);
  }
  // The character at the offset; a line end outside the text.
  char At(int32_t offset) {
    return Seek(offset) ? node_->Text[offset - start_] : kLineEnd;
  }
  bool Hidden(int32_t offset) {
    return Seek(offset) && node_->Hidden() && node_->Hidden()[offset - start_] != 0;
  }

private:
  bool Seek(int32_t offset) {
    while (node_ && offset < start_ && node_->Prev()) {
      node_ = node_->Prev();
      start_ -= node_->Length;
    }
    while (node_ && offset >= start_ + node_->Length && node_->Next()) {
      start_ += node_->Length;
      node_ = node_->Next();
    }
    return node_ && offset >= start_ && offset < start_ + node_->Length;
  }
  const TLineNode* node_ = nullptr;
  int32_t start_ = 0;
  int32_t length_;
};

}  // namespace

bool TCustomSourceMemo::IsWordChar(char c) const {
  if (OnIsWordChar) return OnIsWordChar(const_cast<TCustomSourceMemo*>(this), c);
  const auto u = static_cast<unsigned char>(c);
  return (u < 128 && std::isalnum(u)) || c == '_' || c == '\'' || c == '-';
}

bool TCustomSourceMemo::IsWordStartChar(char c) const {
  if (OnIsWordStartChar) return OnIsWordStartChar(const_cast<TCustomSourceMemo*>(this), c);
  const auto u = static_cast<unsigned char>(c);
  return (u < 128 && std::isalpha(u)) || c == '_';
}

bool TCustomSourceMemo::VirtualSpaceAllowed() const {
  return VirtualSpace && (model_.Options() & smoVirtualSpace) != 0;
}

TPoint TCustomSourceMemo::CaretPoint() const {
  TPoint p = PointFromOffset(model_.Caret());
  if (!model_.InVirtualSpace || p.Y < 0) return p;
  // The caret stands at its line's end; the columns past it are blank cells.
  const TLineNode* node = model_.GetLineAtOffset(model_.Caret(), nullptr);
  const int32_t endColumn = node ? model_.OffsetToColumn(node, node->RowEnd()) : 0;
  p.X += std::max(0, model_.VirtualColumn - endColumn) * measure_.AverageWidth();
  return p;
}

int32_t TCustomSourceMemo::WordTarget(int32_t caret, bool forward) const {
  const TTextStore& store = model_.Store();
  const int32_t length = store.TextLength();
  TCharWalker text(store, caret);
  auto inWord = [&](int32_t p) {
    const char c = text.At(p);
    return IsWordChar(c) || IsWordStartChar(c);
  };
  int32_t p = std::clamp(caret, 0, length);
  if (forward) {
    // The word at the caret (hidden text counts as part of it), then what is not a word.
    if (p < length && IsWordStartChar(text.At(p))) ++p;
    while (p < length && (inWord(p) || text.Hidden(p))) ++p;
    while (p < length && !inWord(p)) ++p;
    return p;
  }
  while (p > 0 && (!inWord(p - 1) || text.Hidden(p - 1))) --p;
  while (p > 0 && (inWord(p - 1) || text.Hidden(p - 1))) --p;
  return p;
}

void TCustomSourceMemo::MoveCaret(int32_t to, bool forward, bool extend) {
  const TTextStore& store = model_.Store();
  to = model_.CharBoundary(std::clamp(to, 0, store.TextLength()), forward);
  // A collapsed region is passed in one step.
  if (TEdObjectItem* r = RegionAround(store, to)) to = forward ? r->End() : r->Start();
  SetSelection(extend ? model_.Anchor() : to, to);
}

void TCustomSourceMemo::SetVirtualColumn(int32_t column, bool extend) {
  if (!extend && !model_.SelectionEmpty()) SetSelection(model_.Caret(), model_.Caret());
  model_.InVirtualSpace = true;
  model_.VirtualColumn = std::clamp(column, 0, kMaxVirtualColumn);
  model_.AimAtColumn(model_.VirtualColumn);
  changeFlags_ |= mcfCaretMoved;
  UpdateStep();
}

void TCustomSourceMemo::VerticalMove(int command, bool extend) {
  const TTextStore& store = model_.Store();
  const int32_t count = store.NodeCount();
  if (count == 0) return;
  const int32_t length = store.TextLength();
  const int32_t caret = model_.Caret();
  const bool up = command == 4 || command == 6;
  const bool page = command == 6 || command == 7;
  const TLineNode* last = store.NodeAtLine(count - 1);
  if (caret >= length && last->EndsLine()) {
    // The empty position after a final line break: up goes to the last row's start (of the rows
    // shown: the last lines may be folded away).
    int32_t shown = count - 1;
    while (shown > 0 && (store.NodeAtLine(shown)->Flags & lnfInRegion)) --shown;
    if (up) MoveCaret(store.LineStart(shown), false, extend);
    return;
  }
  const int32_t line = std::max(0, store.LineOf(caret));
  const int32_t steps = page ? std::max(1, model_.VisibleLines()) : 1;
  int32_t target = line;
  for (int32_t i = 0; i < steps; ++i) target = up ? model_.PrevVisibleLine(target) : model_.NextVisibleLine(target);
  if (target == line) {
    // Down from the last row shown (the lines after it may be folded away) to the empty position
    // after the final line break.
    if (!up && !page && last->EndsLine()) MoveCaret(length, true, extend);
    return;
  }
  if (page) {
    // The view moves by as many lines as the caret.
    int32_t top = model_.TopLine();
    for (int32_t i = 0; i < steps; ++i) top = up ? model_.PrevVisibleLine(top) : model_.NextVisibleLine(top);
    Perform(SM_TOPLINE, smfSet, top);
  }
  const int32_t column = CaretColumn();
  const TLineNode* node = store.NodeAtLine(target);
  // A wrapped row's end is the next row's start: the caret stays before it.
  const int32_t limit = node->EndsLine() || !node->Next() ? node->RowEnd() : std::max(0, node->Length - 1);
  // At the x the caret was drawn at (a fold as wide as its marker), or at the column beyond a line's end.
  const int32_t offset = std::min(model_.InVirtualSpace ? model_.ColumnToOffset(node, column)
                                                        : model_.RowOffsetAimedAt(node, store.LineStart(target)),
                                  limit);
  keepColumn_ = true;
  MoveCaret(store.LineStart(target) + offset, !up, extend);
  // Past the end of a shorter line: in virtual space, at the column aimed at.
  if (VirtualSpaceAllowed() && column > model_.OffsetToColumn(node, node->RowEnd())) SetVirtualColumn(column, true);
}

void TCustomSourceMemo::DeleteChar(bool before) {
  if (model_.ReadOnly) return;
  const TTextStore& store = model_.Store();
  if (before && model_.InVirtualSpace && model_.SelectionEmpty()) {
    ExecuteCommand(0, false);
    return;
  }
  if (before && model_.SelectionEmpty() && model_.Caret() == 0) return;
  model_.BeginUndoGroup(ugDeleteChar);
  if (!before && model_.InVirtualSpace && model_.SelectionEmpty()) {
    // The blanks up to the caret's column come first; the caret then stands after them.
    model_.ReplaceSelection({});
  }
  const int32_t caret = model_.Caret();
  if (model_.SelectionEmpty()) {
    if (before) {
      const TEdObjectItem* r = RegionAround(store, caret - 1);
      if (!r && caret - 1 >= 0) r = RegionStartingAt(store, caret - 1);
      model_.SetSelection(r && r->End() == caret ? r->Start() : caret - 1, caret);
    } else if (caret < store.TextLength()) {
      const TEdObjectItem* r = RegionStartingAt(store, caret);
      model_.SetSelection(caret, r ? r->End() : model_.NextCharOffset(caret));
    }
  }
  if (!model_.SelectionEmpty()) model_.ReplaceSelection({});
  model_.EndUndoGroup(ugDeleteChar);
  keepColumn_ = false;
  changeFlags_ |= mcfTextChanged | mcfTyped | mcfCaretMoved;
  AfterChange();
}

void TCustomSourceMemo::SetBookmark(int number) {
  if (number < 0 || number > 9) throw ESourceMemo(LoadResString(sidSMBookmarkRange));
  TTextStore& store = model_.Store();
  TLineNode* line = model_.GetLineAtOffset(model_.Caret(), nullptr);
  if (!line) return;
  // The mark goes on the logical line's first row.
  while (line->Wrapped() && line->Prev()) line = line->Prev();
  const auto bit = static_cast<uint16_t>(1u << number);
  TLineNode* holder = store.FirstNode();
  while (holder && !(holder->Bookmarks() & bit)) holder = holder->Next();
  // A line holds one numbered bookmark at most: setting one takes the line's other away, and
  // setting the one it has removes it.
  if (holder) holder->SetBookmarks(0);
  if (holder != line) {
    line->SetBookmarks(static_cast<uint16_t>(bit));
    const int32_t column = model_.Caret() - store.NodeStart(line) + 1;
    store.SetBookmarkColumn(number, static_cast<uint16_t>(std::clamp(column, 1, 0xFFFF)));
    if (OnBookmark) OnBookmark(this, number);
  }
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
  PaintNow();
}

void TCustomSourceMemo::GotoBookmark(int number) {
  if (number < 0 || number > 9) throw ESourceMemo(LoadResString(sidSMBookmarkRange));
  TTextStore& store = model_.Store();
  const auto bit = static_cast<uint16_t>(1u << number);
  TLineNode* holder = store.FirstNode();
  while (holder && !(holder->Bookmarks() & bit)) holder = holder->Next();
  if (!holder) return;
  // At the stored column, at most before the logical line's last character.
  const TLineNode* end = holder;
  while (end->Next() && end->Next()->Wrapped()) end = end->Next();
  const int32_t start = store.NodeStart(holder);
  const int32_t limit = store.NodeStart(end) + end->RowEnd();
  const int32_t offset = std::min(start + store.GetBookmarkColumn(number) - 1, limit);
  TSelectionPair pair{std::max(start, offset), std::max(start, offset)};
  Perform(SM_SELECTION, smfSet | smfNoRedraw, reinterpret_cast<LPARAM>(&pair));
  // The line comes to the middle of the window.
  Perform(SM_TOPLINE, smfSet, std::max(0, holder->Index() - model_.VisibleLines() / 2));
  changeFlags_ |= mcfCaretMoved;
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::ExecuteCommand(int command, bool extend) {
  if (command < 0 || command >= kEditorCommandCount) return;
  if (command >= 20 && command <= 29) {
    SetBookmark(command - 20);
    return;
  }
  if (command >= 30 && command <= 39) {
    GotoBookmark(command - 30);
    return;
  }
  if (columnMode_) {
    // Copy, cut and deletion take the block; paste replaces it; anything else leaves it.
    switch (command) {
      case 12: CutToClipboard(); return;
      case 13: CopyToClipboard(); return;
      case 15:
      case 16: RemoveColumnBlock(ugDeleteChar); return;
      case 14:
        if (model_.ReadOnly) return;
        RemoveColumnBlock(ugPaste);
        break;
      default: EndColumnSelection(); break;
    }
  }
  const TTextStore& store = model_.Store();
  const int32_t length = store.TextLength();
  const int32_t caret = model_.Caret();
  int32_t start = 0;
  const TLineNode* node = model_.GetLineAtOffset(caret, &start);
  // The empty position after a final line break has no row of text.
  const bool afterEnd = node && caret >= length && node->EndsLine();
  switch (command) {
    case 0:
      if (VirtualSpaceAllowed() && node) {
        if (model_.InVirtualSpace) {
          const int32_t column = model_.VirtualColumn - 1;
          if (column > model_.OffsetToColumn(node, node->RowEnd())) SetVirtualColumn(column, extend);
          else MoveCaret(start + node->RowEnd(), false, extend);
          break;
        }
        // The caret does not wrap to the line before.
        if (caret == start && !afterEnd) break;
      }
      MoveCaret(caret - 1, false, extend);
      break;
    case 1:
      if (VirtualSpaceAllowed() && node && !afterEnd) {
        if (model_.InVirtualSpace) {
          SetVirtualColumn(std::min(model_.VirtualColumn + 1, kMaxVirtualColumn), extend);
          break;
        }
        if (node->EndsLine() && caret == start + node->Length - 1) {
          SetVirtualColumn(model_.OffsetToColumn(node, node->RowEnd()) + 1, extend);
          break;
        }
      }
      MoveCaret(caret + 1, true, extend);
      break;
    case 2:
      if (node && !afterEnd) MoveCaret(start, false, extend);
      break;
    case 3:
      if (!node || afterEnd) break;
      // A row cut from a longer line (word wrap, or a very long line) ends where the next row
      // starts, and a caret there stands on that row: the caret goes before the row's last
      // character, as Up and Down leave it.
      if (!node->EndsLine() && node->Next())
        MoveCaret(start + std::max(0, node->Length - 1), false, extend);
      else
        MoveCaret(start + node->RowEnd(), true, extend);
      break;
    case 4:
    case 5:
    case 6:
    case 7: VerticalMove(command, extend); break;
    case 8:
    case 9: MoveCaret(WordTarget(caret, command == 9), command == 9, extend); break;
    case 10: MoveCaret(0, false, extend); break;
    case 11:
      if (caret != length) MoveCaret(length, true, extend);
      break;
    case 12:
      if (!model_.ReadOnly && !model_.SelectionEmpty()) Perform(WM_CUT);
      break;
    case 13:
      if (!model_.SelectionEmpty()) Perform(WM_COPY);
      break;
    case 14:
      if (!model_.ReadOnly) Perform(WM_PASTE);
      break;
    case 15:
    case 16: DeleteChar(command == 16); break;
    case 17:
    case 18:
      if (!model_.ReadOnly) Perform(command == 17 ? SM_BLOCKINDENT : SM_BLOCKUNINDENT, 0, 0);
      break;
    case 19: SetInsertMode(!model_.InsertMode); break;
    case 40: {
      // The caret's line with its line end, when nothing is selected.
      if (model_.ReadOnly || !model_.SelectionEmpty() || !node || afterEnd) break;
      model_.SetSelection(start, start + node->Length);
      model_.ReplaceSelection({});
      changeFlags_ |= mcfTextChanged | mcfTyped;
      AfterChange();
      break;
    }
    case 41:
      if (!model_.ReadOnly) Perform(EM_UNDO);
      break;
    case 42:
      if (!model_.ReadOnly) Perform(SM_REDO);
      break;
    case 43:
    case 45: {
      // The word before or after the caret: selected, then deleted (a read-only memo keeps it selected).
      if (WordTarget(caret, command == 45) == caret) break;
      const int32_t group = command == 43 ? ugDeletePrevWord : ugDeleteNextWord;
      model_.BeginUndoGroup(group);
      ExecuteCommand(command == 43 ? 8 : 9, true);
      ExecuteCommand(15, false);
      model_.EndUndoGroup(group);
      break;
    }
    case 44: PrintSelection(); break;
    case 46:
      if (model_.TopLine() > 0) {
        model_.ScrollTo(model_.FirstColumn(), model_.PrevVisibleLine(model_.TopLine()));
        if (PointFromOffset(caret).Y >= model_.VisibleLines() * lineHeight_) ExecuteCommand(4, extend);
        UpdateStep();
      }
      break;
    case 47:
      if (model_.TopLine() < store.NodeCount() - 1) {
        if (PointFromOffset(caret).Y == 0) ExecuteCommand(5, extend);
        model_.ScrollTo(model_.FirstColumn(), model_.NextVisibleLine(model_.TopLine()));
        UpdateStep();
      }
      break;
    default: break;
  }
}
