// Mouse selection: clicks, Shift-clicks, double clicks (a word), triple clicks (a line), dragging a
// selection out with the button held, clicks in the gutter, and the cursor over the text.
#include <algorithm>
#include <cctype>

#include "editor/SourceMemo.h"

namespace {

bool IsWordChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '\'' || c == '-';
}

bool IsWordStartChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool InWord(char c) { return IsWordChar(c) || IsWordStartChar(c); }

}  // namespace

void TCustomSourceMemo::SelectLineAt(int32_t line) {
  const TTextStore& store = model_.Store();
  if (line < 0 || line >= store.NodeCount()) return;
  // The line with its line end, and the lines a collapsed region hides after it.
  int32_t end = line + 1;
  while (end < store.NodeCount() && (store.NodeAtLine(end)->Flags & lnfInRegion)) ++end;
  SetSelection(store.LineStart(line), end < store.NodeCount() ? store.LineStart(end) : store.TextLength());
}

void TCustomSourceMemo::SelectWordAt(int32_t offset) {
  int32_t start = 0;
  const TLineNode* node = model_.GetLineAtOffset(offset, &start);
  if (!node) return;
  const int32_t limit = node->EndsLine() ? node->Length - 1 : node->Length;
  const int32_t at = std::clamp(offset - start, 0, limit);
  // The word around the caret, or the run of other characters it stands in.
  const bool word = at < limit ? InWord(node->Text[at]) : (at > 0 && InWord(node->Text[at - 1]));
  int32_t from = at, to = at;
  while (from > 0 && InWord(node->Text[from - 1]) == word) --from;
  while (to < limit && InWord(node->Text[to]) == word) ++to;
  if (start + from != SelStart() || start + to != SelEnd()) SetSelection(start + from, start + to);
}

void TCustomSourceMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft || x < 0 || x > TextAreaWidth()) return;
  // The click cycle: 1 to 2 and 2 to 3 within the double-click time (else back to 1), 3 to 4, 4 to 1.
  const DWORD now = GetTickCount();
  const bool quick = now - lastClickTime_ <= GetDoubleClickTime();
  switch (clickCount_) {
    case 1:
    case 2: clickCount_ = quick ? clickCount_ + 1 : 1; break;
    case 3: clickCount_ = 4; break;
    default: clickCount_ = 1; break;
  }
  lastClickTime_ = now;
  pressPoint_ = {x, y};
  if (x < GutterWidth()) {
    // The gutter selects the whole line.
    const int32_t offset = model_.OffsetFromPoint(TextLeft(), y);
    SelectLineAt(std::max(0, model_.Store().LineOf(offset)));
    mouseSelecting_ = true;
    return;
  }
  const int32_t offset = OffsetFromPoint({x, y});
  const int32_t line = std::max(0, model_.Store().LineOf(offset));
  if (shift & ssShift) {
    SetSelection(model_.Anchor(), offset);
    mouseSelecting_ = true;
    return;
  }
  switch (clickCount_) {
    case 2:
      SetSelection(offset, offset);
      if ((shift & ssDouble) && (model_.Options() & smoDoubleClickWord)) SelectWordAt(offset);
      break;
    case 3:
      if (line != clickLine_) SetSelection(offset, offset);
      else if (OnTripleClick) OnTripleClick(this, TPoint{x, y}, offset);
      else SelectLineAt(line);
      break;
    default:
      if (!model_.SelectionEmpty() && offset > SelStart() && offset < SelEnd() &&
          (model_.Options() & smoDragSelection)) {
        // The button went down inside the selection: a release without a move places the caret.
        dragPending_ = true;
        clickLine_ = line;
        return;
      }
      SetSelection(offset, offset);
      break;
  }
  clickLine_ = line;
  mouseSelecting_ = true;
}

void TCustomSourceMemo::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  // The system reports a move where the button went down (taking the mouse does): not a move.
  if ((mouseSelecting_ || dragPending_) && x == pressPoint_.X && y == pressPoint_.Y) return;
  if (dragPending_) dragPending_ = false;  // dragging the text itself is not offered
  if (!mouseSelecting_) {
    if (HandleAllocated()) SetCursorFor(x, y);
    return;
  }
  // Outside the text the view follows the mouse a line or a column at a time.
  int32_t top = model_.TopLine(), left = model_.FirstColumn();
  if (y < 0 && top > 0) top = model_.PrevVisibleLine(top);
  else if (y >= model_.VisibleLines() * lineHeight_) top = model_.NextVisibleLine(top);
  if (x < TextLeft() && left > 0) --left;
  else if (x > TextAreaWidth() && !(model_.Options() & smoWordWrap)) ++left;
  if (top != model_.TopLine() || left != model_.FirstColumn()) model_.ScrollTo(left, top);
  const int32_t offset = OffsetFromPoint({std::max(x, TextLeft()), std::clamp(y, 0, std::max(0, ClientHeight() - 1))});
  if (offset != model_.Caret()) {
    model_.SetSelection(model_.Anchor(), offset);
    AfterChange();
  }
}

void TCustomSourceMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (dragPending_) {
    dragPending_ = false;
    const int32_t offset = OffsetFromPoint({x, y});
    SetSelection(offset, offset);
  }
  mouseSelecting_ = false;
}

void TCustomSourceMemo::SetCursorFor(int x, int y) {
  (void)y;
  TCursor cursor = crIBeam;
  if (x < GutterWidth()) cursor = crDefault;
  else if (!model_.SelectionEmpty() && (model_.Options() & smoDragSelection)) {
    const int32_t offset = OffsetFromPoint({x, y});
    if (offset > SelStart() && offset < SelEnd()) cursor = crDefault;
  }
  if (Cursor() != cursor) SetCursor(cursor);
}
