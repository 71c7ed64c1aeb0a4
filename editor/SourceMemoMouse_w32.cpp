// Mouse input of the memo: clicks, Shift-clicks, double clicks (a word), triple clicks (a line),
// dragging a selection out with auto-scroll, the gutter, dragging the right-margin or wrap-column
// line, range objects and hot tokens under the mouse, the start of a drag of the selection, and the
// cursor over each.
#include <oleidl.h>

#include <algorithm>
#include <cstdlib>

#include "editor/Regions.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {


// The undo group a drop into the memo opens.
constexpr int32_t kGroupDrop = 13;

}  // namespace

// ---- Points, lines, ranges and tokens under the mouse. ----

int32_t TCustomSourceMemo::LineAtY(int y) {
  const TTextStore& store = model_.Store();
  if (store.NodeCount() == 0) return -1;
  const int32_t line = model_.RowAtY(std::max(0, y));
  const int top = RowTop(line);
  return top >= 0 && y >= top + lineHeight_ ? -1 : line;
}

bool TCustomSourceMemo::OnGlyph(const TLineNode* node, int32_t line, int x, int y) const {
  if (!node || !(node->Flags & lnfGlyphRect)) return false;
  const int top = RowTop(line);
  if (top < 0) return false;
  const TRect32 r = node->Bounds();
  return x >= r.Left && x < r.Right && y - top >= r.Top && y - top < r.Bottom;
}

int32_t TCustomSourceMemo::CharAtPoint(int x, int y) {
  if (x < TextLeft() || y < 0 || y >= ClientHeight()) return -1;
  const int32_t line = LineAtY(y);
  if (line < 0) return -1;
  int32_t start = 0;
  const TLineNode* node = model_.NodeOfLine(line, &start);
  if (!node) return -1;
  const int32_t offset = model_.OffsetFromPoint(x, y);
  if (offset < start || offset >= start + node->RowEnd()) return -1;
  // Right of the row's last character the mouse is over nothing.
  const TPoint after = PointFromOffset(offset + 1);
  const TPoint at = PointFromOffset(offset);
  if (after.Y == at.Y && x >= after.X) return -1;
  return offset;
}

bool TCustomSourceMemo::RangeListed(const TRangeObject* range) const {
  // Ranges go when their text is deleted: a remembered one is used only while its list has it.
  const TRangeObjectList* list = model_.Store().RangeObjects();
  if (!range || !list) return false;
  for (const TRangeObject* r = list->Head(); r; r = r->Next)
    if (r == range) return true;
  return false;
}

TRangeObject* TCustomSourceMemo::RangeAt(int x, int y) {
  const TRangeObjectList* list = model_.Store().RangeObjects();
  if (!list || !list->Head()) return nullptr;
  const int32_t offset = CharAtPoint(x, y);
  if (offset < 0) return nullptr;
  TRangeObject* r = list->FindOverlapping(offset, offset + 1);
  return r && r->Start <= offset && offset < r->End ? r : nullptr;
}

uint8_t TCustomSourceMemo::TokenAt(int32_t offset) const {
  int32_t start = 0;
  const TLineNode* node = model_.GetLineAtOffset(offset, &start);
  if (!node || offset < start || offset >= start + node->Length) return 0;
  const uint8_t* tokens = model_.LineTokens(node);
  return tokens ? tokens[offset - start] : 0;
}

uint8_t TCustomSourceMemo::TokenUnderMouse() {
  const int32_t offset = CharAtPoint(mousePos_.X, mousePos_.Y);
  return offset < 0 ? 255 : TokenAt(offset);
}

std::string TCustomSourceMemo::TokenTextUnderMouse() {
  const int32_t offset = CharAtPoint(mousePos_.X, mousePos_.Y);
  if (offset < 0) return {};
  std::string text;
  int32_t start = 0;
  model_.GetTokenAt(offset, &start, &text);
  return text;
}

// ---- Selecting. ----

void TCustomSourceMemo::SelectLineAt(int32_t line) {
  const TTextStore& store = model_.Store();
  if (line < 0 || line >= store.NodeCount()) return;
  // The logical line with its line end, and the lines a collapsed region hides after it.
  int32_t first = line;
  while (first > 0 && store.NodeAtLine(first)->Wrapped()) --first;
  int32_t end = line + 1;
  while (end < store.NodeCount() &&
         (store.NodeAtLine(end)->Flags & lnfInRegion || store.NodeAtLine(end)->Wrapped()))
    ++end;
  SetSelection(store.LineStart(first), end < store.NodeCount() ? store.LineStart(end) : store.TextLength());
}

void TCustomSourceMemo::SelectWordAt(int32_t offset) {
  int32_t start = 0;
  const TLineNode* node = model_.GetLineAtOffset(offset, &start);
  if (!node) return;
  const int32_t limit = node->RowEnd();
  const int32_t at = std::clamp(offset - start, 0, limit);
  auto inWord = [&](char c) { return IsWordChar(c) || IsWordStartChar(c); };
  // The word around the caret, or the run of other characters it stands in.
  const bool word = at < limit ? inWord(node->Text[at]) : (at > 0 && inWord(node->Text[at - 1]));
  int32_t from = at, to = at;
  while (from > 0 && inWord(node->Text[from - 1]) == word) --from;
  while (to < limit && inWord(node->Text[to]) == word) ++to;
  if (start + from != SelStart() || start + to != SelEnd()) SetSelection(start + from, start + to);
}

void TCustomSourceMemo::PlaceCaretAt(int32_t offset) {
  const TTextStore& store = model_.Store();
  // A hidden character snaps to the nearer end of its region.
  if (TEdObjectItem* r = RegionAround(store, offset))
    offset = offset - r->Start() <= r->End() - offset ? r->Start() : r->End();
  SetSelection(offset, offset);
  if (!overHotToken_ || !settings_->HotStylePresent()) return;
  mouseSelecting_ = true;
  if (!OnHotTokenClick) return;
  // The run of characters around the offset with the same token byte, across lines.
  const uint8_t token = TokenAt(offset);
  int32_t from = offset, to = offset;
  while (from > 0 && TokenAt(from - 1) == token) --from;
  while (to < store.TextLength() && TokenAt(to) == token) ++to;
  std::string text = StoredRange(store, from, to - from);
  OnHotTokenClick(this, text, token);
}

// ---- Buttons. ----

bool TCustomSourceMemo::NearLastClick(int x, int y) const {
  // The system's double-click rectangle, centred on the press before.
  return std::abs(x - lastClickPoint_.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
         std::abs(y - lastClickPoint_.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
}

void TCustomSourceMemo::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (CanFocus() && !Focused()) SetFocus();
  TCustomControl::MouseDown(button, shift, x, y);
  mousePos_ = {x, y};
  const DWORD now = GetTickCount();
  // A click on a range object.
  if (x >= GutterWidth() && (OnRangeClick || OnRangeDblClick) && RangeListed(rangeUnderMouse_)) {
    TRangeObject* range = rangeUnderMouse_;
    const bool dbl = range == lastRangeClicked_ && now - lastClickTime_ <= GetDoubleClickTime() && NearLastClick(x, y);
    bool handled = false;
    if (dbl && OnRangeDblClick) handled = OnRangeDblClick(this, button, shift, range, x, y);
    else if (OnRangeClick) handled = OnRangeClick(this, button, shift, range, x, y);
    lastRangeClicked_ = range;
    clickCount_ = 4;
    lastClickTime_ = now;
    lastClickPoint_ = {x, y};
    rangeUnderMouse_ = RangeAt(x, y);
    if (rangeUnderMouse_ != hoverRange_) {
      if (rangeUnderMouse_ && OnRangeEnter) OnRangeEnter(this, shift, rangeUnderMouse_, x, y);
      hoverRange_ = rangeUnderMouse_;
    }
    if (handled) return;
  }
  if (button != TMouseButton::mbLeft || x < 0 || x > TextAreaWidth()) return;
  if ((shift & ssAlt) && x >= TextLeft() && CanColumnSelect()) {
    // Alt and a drag of the mouse: a column block from the press.
    TColumnBlock b;
    ColumnCornerAt(x, y, b.AnchorLine, b.AnchorColumn);
    b.CaretLine = b.AnchorLine;
    b.CaretColumn = b.AnchorColumn;
    SetColumnSelection(b);
    columnDragging_ = true;
    pressPoint_ = {x, y};
    return;
  }
  EndColumnSelection();
  // The click cycle: 1 to 2 and 2 to 3 within the double-click time and near the press before
  // (else back to 1), 3 to 4, 4 to 1.
  const bool quick = now - lastClickTime_ <= GetDoubleClickTime() && NearLastClick(x, y);
  switch (clickCount_) {
    case 1:
    case 2: clickCount_ = quick ? clickCount_ + 1 : 1; break;
    case 3: clickCount_ = 4; break;
    default: clickCount_ = 1; break;
  }
  lastClickTime_ = now;
  lastClickPoint_ = {x, y};
  pressPoint_ = {x, y};
  const TTextStore& store = model_.Store();
  if (x < GutterWidth()) {
    const int32_t line = std::max(0, LineAtY(y) < 0 ? store.NodeCount() - 1 : LineAtY(y));
    TLineNode* node = store.NodeAtLine(line);
    if (node && OnGutterGlyphClick && OnGlyph(node, line, x, y)) {
      OnGutterGlyphClick(this, node, y, store.LineStart(line));
      return;
    }
    if (node && OnGutterClick) {
      int32_t first = line;
      while (first > 0 && store.NodeAtLine(first)->Wrapped()) --first;
      OnGutterClick(this, first + 1);
      return;
    }
    // The gutter selects the whole line; dragging on selects more lines.
    SelectLineAt(line);
    mouseSelecting_ = true;
    gutterSelecting_ = true;
    return;
  }
  if (OverMarginLine(x, y)) {
    marginColumn_ = MarginColumnAt(x);
    marginRight_ = (model_.Options() & smoRightMargin) && marginColumn_ == settings_->RightMargin;
    marginDragging_ = true;
    DrawMarginLine(marginColumn_);
    return;
  }
  int32_t offset = OffsetFromPoint({x, y});
  // A press on hidden text lands after its region.
  if (TEdObjectItem* r = RegionAround(store, offset)) offset = r->End();
  const int32_t line = std::max(0, store.LineOf(offset));
  if (shift & ssShift) {
    SetSelection(model_.Anchor(), offset);
    mouseSelecting_ = true;
  } else {
    switch (clickCount_) {
      case 2:
        SetSelection(offset, offset);
        if ((shift & ssDouble) && (model_.Options() & smoDoubleClickWord)) SelectWordAt(offset);
        break;
      case 3:
        if (line != clickLine_) PlaceCaretAt(offset);
        else if (OnTripleClick) OnTripleClick(this, TPoint{x, y}, offset);
        else SelectLineAt(line);
        break;
      default:
        if (!model_.SelectionEmpty() && offset > SelStart() && offset < SelEnd()) {
          // Inside the selection: a move starts a drag, a release places the caret.
          dragPending_ = true;
          clickLine_ = line;
          return;
        }
        PlaceCaretAt(offset);
        break;
    }
    clickLine_ = line;
    mouseSelecting_ = true;
  }
  if (VirtualSpaceAllowed()) {
    // The caret column follows x, past the line's end too.
    const int32_t column = model_.XToVisualColumn(x);
    int32_t start = 0;
    const TLineNode* node = model_.GetLineAtOffset(model_.Caret(), &start);
    if (node && model_.Caret() == start + node->RowEnd() && column > model_.OffsetToColumn(node, node->RowEnd())) {
      model_.InVirtualSpace = true;
      model_.VirtualColumn = std::min(column, 2047);
      model_.AimAtColumn(model_.VirtualColumn);
      UpdateStep();
    }
  }
}

void TCustomSourceMemo::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  if (dragPending_) {
    dragPending_ = false;
    PlaceCaretAt(OffsetFromPoint({x, y}));
  }
  mouseSelecting_ = false;
  dragging_ = false;
  gutterSelecting_ = false;
  columnDragging_ = false;
  if (marginDragging_) {
    marginDragging_ = false;
    DrawMarginLine(marginColumn_);
    if (marginColumn_ < 1) return;
    if (marginRight_) {
      settings_->RightMargin = marginColumn_;
    } else {
      settings_->WrapColumn = marginColumn_;
      model_.SettingsChanged();
    }
    changeFlags_ |= mcfSettings | mcfRepaintAll;
    UpdateScrollBars();
    Invalidate();
    UpdateStep();
  }
}

// ---- Moves. ----

void TCustomSourceMemo::MouseMove(TShiftState shift, int x, int y) {
  // The system repeats a move where the mouse stands after the view changed: while selecting that
  // would scroll on without the mouse moving.
  const bool same = x == mousePos_.X && y == mousePos_.Y;
  mousePos_ = {x, y};
  TCustomControl::MouseMove(shift, x, y);
  if (same && (mouseSelecting_ || marginDragging_ || columnDragging_)) return;
  // The system reports a move where the button went down (taking the mouse does): not a move.
  if ((mouseSelecting_ || dragPending_ || marginDragging_ || columnDragging_) && x == pressPoint_.X &&
      y == pressPoint_.Y)
    return;
  if ((shift & ssCtrl) && model_.SelectionEmpty() && !mouseSelecting_) {
    // Ctrl over a range object selects it, ready to be dragged.
    if (TRangeObject* r = RangeAt(x, y)) {
      TSelectionPair pair{r->Start, r->End};
      Perform(SM_SELECTION, smfSet | smfNoRedraw, reinterpret_cast<LPARAM>(&pair));
      dragPending_ = true;
    }
  }
  if (dragPending_ && !dragging_) {
    dragPending_ = false;
    if (model_.Options() & smoDragSelection) StartSelectionDrag();
    return;
  }
  if (columnDragging_) {
    AutoScroll(x, y);
    TColumnBlock b = block_;
    ColumnCornerAt(x, y, b.CaretLine, b.CaretColumn);
    if (b.CaretLine != block_.CaretLine || b.CaretColumn != block_.CaretColumn) SetColumnSelection(b);
    return;
  }
  if (mouseSelecting_ || marginDragging_) AutoScroll(x, y);
  if (marginDragging_) {
    // The line follows the mouse inside the columns shown; outside it is hidden (-1).
    int32_t column = MarginColumnAt(x);
    const int32_t lastShown = model_.FirstColumn() + (TextAreaWidth() - TextLeft()) / std::max(1, CharWidth());
    if (column < 1 || column < model_.FirstColumn() || column >= lastShown) column = -1;
    if (column != marginColumn_) {
      DrawMarginLine(marginColumn_);
      marginColumn_ = column;
      DrawMarginLine(marginColumn_);
    }
    return;
  }
  if (mouseSelecting_) {
    // Beyond the rows shown whole, the last whole row: the caret stays in view.
    const int bottom = std::max(0, std::min(ClientHeight(), model_.VisibleLines() * lineHeight_) - 1);
    const int32_t offset = OffsetFromPoint({std::max(x, TextLeft()), std::clamp(y, 0, bottom)});
    if (offset != model_.Caret()) {
      model_.SetSelection(model_.Anchor(), offset);
      AfterChange();
    }
    return;
  }
  Hover(shift, x, y);
}

void TCustomSourceMemo::AutoScroll(int x, int y) {
  // Outside the text the view follows the mouse a line or a column at a time.
  x = std::max(x, GutterWidth());
  const int edge = marginDragging_ ? 2 * CharWidth() : 0;
  int32_t top = model_.TopLine(), left = model_.FirstColumn();
  if (!marginDragging_) {
    if (y < 0 && top > 0) top = model_.PrevVisibleLine(top);
    else if (y >= model_.VisibleLines() * lineHeight_) top = model_.NextVisibleLine(top);
  }
  if (x < TextLeft() + edge && left > 0) --left;
  else if (x > TextAreaWidth() - edge && !(model_.Options() & smoWordWrap)) ++left;
  if (top == model_.TopLine() && left == model_.FirstColumn()) return;
  if (marginDragging_) DrawMarginLine(marginColumn_);
  model_.ScrollTo(left, top);
  UpdateStep();
  PaintNow();
  if (marginDragging_) DrawMarginLine(marginColumn_);
}

void TCustomSourceMemo::Hover(TShiftState shift, int x, int y) {
  if (!HandleAllocated()) return;
  auto leave = [&] {
    if (hoverRange_ && OnRangeLeave && RangeListed(hoverRange_)) OnRangeLeave(this, shift, hoverRange_, x, y);
    hoverRange_ = nullptr;
  };
  overHotToken_ = false;
  if (x < GutterWidth()) {
    overMargin_ = false;
    rangeUnderMouse_ = nullptr;
    leave();
    const TTextStore& store = model_.Store();
    const int32_t line = LineAtY(y);
    TLineNode* node = line >= 0 ? store.NodeAtLine(line) : nullptr;
    if (node && OnGutterGlyphHover && OnGlyph(node, line, x, y)) {
      OnGutterGlyphHover(this, node, y, store.LineStart(line));
      return;
    }
    ChangeCursor(crDefault);
    return;
  }
  overMargin_ = OverMarginLine(x, y);
  rangeUnderMouse_ = RangeAt(x, y);
  if ((OnRangeEnter || OnRangeLeave) && rangeUnderMouse_ != hoverRange_) {
    leave();
    if (rangeUnderMouse_ && OnRangeEnter) OnRangeEnter(this, shift, rangeUnderMouse_, x, y);
    hoverRange_ = rangeUnderMouse_;
  }
  if (!overMargin_ && settings_->HotStylePresent()) {
    const int32_t offset = CharAtPoint(x, y);
    if (offset >= 0 && settings_->GetStyle(settings_->TokenStyle(TokenAt(offset))).Hot) {
      overHotToken_ = true;
      ChangeCursor(HotTokenCursor);
      if (OnHotTokenHover) OnHotTokenHover(this);
      return;
    }
  }
  SetCursorFor(x, y);
}

void TCustomSourceMemo::SetCursorFor(int x, int y) {
  TCursor cursor = crIBeam;
  if (overMargin_) {
    cursor = crHSplit;
  } else if (!model_.SelectionEmpty() && (model_.Options() & smoDragSelection)) {
    const int32_t offset = OffsetFromPoint({x, y});
    if (offset > SelStart() && offset < SelEnd()) cursor = crDefault;
  }
  if (cursor == crIBeam && rangeUnderMouse_) cursor = crDefault;
  ChangeCursor(cursor);
}

void TCustomSourceMemo::ChangeCursor(TCursor cursor) {
  // Only a cursor of the memo's own is replaced; one the program set stays.
  const TCursor now = Cursor();
  const bool own = now == crIBeam || now == crHSplit || now == crVSplit || now == crDefault || now == crArrow ||
                   now == HotTokenCursor || (now >= 22 && now <= 31);
  if (own && now != cursor) SetCursor(cursor);
}

void TCustomSourceMemo::CMMouseEnterLeave(TMessage& m) {
  TCustomControl::WndProc(m);
  if (m.Msg == CM_MOUSELEAVE) {
    if (hoverRange_ && OnRangeLeave && RangeListed(hoverRange_))
      OnRangeLeave(this, 0, hoverRange_, mousePos_.X, mousePos_.Y);
    hoverRange_ = nullptr;
    rangeUnderMouse_ = nullptr;
    overHotToken_ = false;
    overMargin_ = false;
  }
  PaintNow();
}

// ---- The margin line. ----

int32_t TCustomSourceMemo::MarginColumnAt(int x) const {
  const int cw = std::max(1, CharWidth());
  return (x - TextLeft() + cw / 2) / cw + model_.FirstColumn();
}

bool TCustomSourceMemo::OverMarginLine(int x, int y) {
  if (x < TextLeft()) return false;
  const uint32_t options = model_.Options();
  const int32_t column = MarginColumnAt(x);
  const bool right = (options & smoRightMargin) && column == settings_->RightMargin;
  const bool wrap = (options & smoWordWrap) && (options & smoWrapColumnLine) && settings_->WrapColumn > 0 &&
                    column == settings_->WrapColumn;
  if (!right && !wrap) return false;
  // Only past the end of the row's text as it is drawn (a fold as wide as its marker).
  const int32_t line = LineAtY(y);
  if (line < 0) return true;
  int32_t start = 0;
  const TLineNode* node = model_.NodeOfLine(line, &start);
  return !node || column * CharWidth() > model_.Layout().RowX(node, start, node->Length);
}

void TCustomSourceMemo::DrawMarginLine(int32_t column) {
  if (column < 0 || !HandleAllocated()) return;
  const int x = TextLeft() + (column - model_.FirstColumn()) * CharWidth();
  TWindowDC dc(Handle());
  const int old = SetROP2(dc.Handle(), R2_NOTXORPEN);
  TSelectedObject pen(dc.Handle(), GetStockObject(BLACK_PEN));
  MoveToEx(dc.Handle(), x, 0, nullptr);
  LineTo(dc.Handle(), x, ClientHeight());
  SetROP2(dc.Handle(), old);
}

// ---- Dragging the selection. ----

DWORD TCustomSourceMemo::DragSelection(DWORD allowedEffects) {
  if (OnDragSelection) return OnDragSelection(this, allowedEffects);
  return StartOleDrag(allowedEffects);
}

void TCustomSourceMemo::StartSelectionDrag() {
  const DWORD allowed = model_.ReadOnly ? DROPEFFECT_COPY : DROPEFFECT_COPY | DROPEFFECT_MOVE;
  DropPosition = -1;
  oleDragDone_ = false;
  DWORD effect = DROPEFFECT_NONE;
  {
    TValueRestorer<bool> running(dragging_, true);
    effect = DragSelection(allowed);
  }
  mouseSelecting_ = false;
  if (effect == DROPEFFECT_NONE) return;
  // The memo's own drag has moved, copied and selected everything already; what follows is for a
  // drag run by the OnDragSelection handler.
  if (oleDragDone_) {
    UpdateStep();
    return;
  }
  if (effect & DROPEFFECT_MOVE) {
    if (model_.SelectionEmpty()) {
      // Dropped into this memo, which moved the text itself.
      if (DropPosition >= 0) SetSelection(DropPosition, SelEnd());
    } else {
      Perform(SM_REPLACESEL, 0, 0);
      changeFlags_ |= mcfTextChanged | mcfTyped | mcfCaretMoved;
    }
  } else if ((effect & DROPEFFECT_COPY) && DropPosition >= 0) {
    SetSelection(DropPosition, SelEnd());
  }
  if (DropGroupOpen) {
    DropGroupOpen = false;
    model_.EndUndoGroup(kGroupDrop);
  }
  UpdateStep();
}
