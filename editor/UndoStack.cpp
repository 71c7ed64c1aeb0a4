#include "editor/UndoStack.h"

#include "editor/SMExceptions.h"

namespace {
const char* const kUnderflow = "Stack underflow";
constexpr int32_t kRecordSize = 16;
}  // namespace

// --- TStack --------------------------------------------------------------------------------------

TStack::~TStack() {
  for (TCell& c : FCells) Discard(c);
}

void TStack::Discard(TCell& cell) {
  if (cell.Item && OnFreeItem) OnFreeItem(*cell.Item);
  cell.Item.reset();
}

void TStack::Push(std::unique_ptr<TUndoRecord> item, int32_t size) {
  // Everything above the current cell is a future that this change replaces.
  while (static_cast<int64_t>(FCells.size()) - 1 > FCurrent) {
    TCell& top = FCells.back();
    FBytes -= kRecordSize + top.Size;
    Discard(top);
    FCells.pop_back();
  }
  FBytes += kRecordSize + size;
  FCells.push_back({std::move(item), size, FNextSerial++});
  FCurrent = static_cast<int64_t>(FCells.size()) - 1;
}

std::unique_ptr<TUndoRecord> TStack::Pop() {
  if (FCells.empty()) throw Exception(kUnderflow);
  TCell top = std::move(FCells.back());
  FCells.pop_back();
  FBytes -= kRecordSize + top.Size;
  if (FCurrent >= static_cast<int64_t>(FCells.size())) FCurrent = static_cast<int64_t>(FCells.size()) - 1;
  return std::move(top.Item);
}

TUndoRecord* TStack::Back() {
  if (FCurrent < 0) throw Exception(kUnderflow);
  return FCells[static_cast<size_t>(FCurrent--)].Item.get();
}

TUndoRecord* TStack::Forward() {
  if (FCells.empty() || AtTop()) throw Exception(kUnderflow);
  return FCells[static_cast<size_t>(++FCurrent)].Item.get();
}

void TStack::ResetToTop() { FCurrent = static_cast<int64_t>(FCells.size()) - 1; }

TUndoRecord* TStack::Item(int32_t cell) const {
  return cell >= 0 && cell < Cells() ? FCells[static_cast<size_t>(cell)].Item.get() : nullptr;
}

uint64_t TStack::StateId() const { return FCurrent >= 0 ? FCells[static_cast<size_t>(FCurrent)].Serial : FBaseState; }

int32_t TStack::RemoveBottom() {
  if (FCells.empty()) throw Exception(kUnderflow);
  TCell& bottom = FCells.front();
  const int32_t kind = bottom.Item ? bottom.Item->Kind : -1;
  // The state below the remaining cells is now the one after the removed cell.
  FBaseState = bottom.Serial;
  FBytes -= kRecordSize + bottom.Size;
  Discard(bottom);
  FCells.pop_front();
  if (FCurrent >= 0) --FCurrent;
  return kind;
}

// --- TUndoStack ----------------------------------------------------------------------------------

int64_t TUndoStack::UnitEnd(int64_t cell) const {
  const int64_t n = static_cast<int64_t>(FCells.size());
  const TUndoRecord* first = FCells[static_cast<size_t>(cell)].Item.get();
  if (!first || first->Kind != ukMarker) return cell + 1;  // a stray record goes alone
  if (first->Value == umGroupBegin) {
    // A group: its begin marker pair, its transactions, its end marker pair.
    for (int64_t i = cell + 1; i < n; ++i) {
      const TUndoRecord* r = FCells[static_cast<size_t>(i)].Item.get();
      if (r && r->Kind == ukMarker && r->Value == umGroupEnd && r->Data == first->Data) {
        // The end is three records: marker, selection, marker.
        return i + 2 < n ? i + 3 : -1;
      }
    }
    return -1;
  }
  // A transaction: up to its closing marker of the same op.
  for (int64_t i = cell + 1; i < n; ++i) {
    const TUndoRecord* r = FCells[static_cast<size_t>(i)].Item.get();
    if (r && r->Kind == ukMarker && r->Value == first->Value && r->Data == first->Data) return i + 1;
  }
  return -1;
}

void TUndoStack::TrimToLimit() {
  if (Limit < 0) return;
  while (!FCells.empty() && FBytes > Limit) {
    // Whole groups only: a group whose begin marker was taken cannot be undone past, and one still
    // being written must stay whole.
    const int64_t end = UnitEnd(0);
    if (end < 0) break;
    for (int64_t i = 0; i < end; ++i) RemoveBottom();
  }
}

void TUndoStack::MarkSaved() {
  SavedCount = Count();
  FSavedState = StateId();
}

bool TUndoStack::Modified() const { return StateId() != FSavedState; }

void TUndoStack::PushRecord(int32_t kind, int32_t data, int32_t extra, int32_t value, const std::string* text) {
  auto r = std::make_unique<TUndoRecord>();
  r->Kind = kind;
  r->Data = data;
  r->Extra = extra;
  r->Value = value;
  int32_t size = 0;
  if (text) {
    r->Text = std::make_unique<std::string>(*text);
    size = static_cast<int32_t>(text->size());
  }
  Push(std::move(r), size);
}

void TUndoStack::Clear() {
  ResetToTop();
  while (!FCells.empty()) {
    std::unique_ptr<TUndoRecord> r = Pop();
    if (r && OnFreeItem) OnFreeItem(*r);
  }
  FCurrent = -1;
  SavedCount = -1;
  // The text as it is now is the state the empty log starts from, and it is not modified.
  FBaseState = FNextSerial++;
  FSavedState = FBaseState;
  FTransactionOpen = false;
  GroupOpen = false;
  GroupId = 0;
}

void TUndoStack::LogTransaction(int32_t op, int32_t a, int32_t b, TUndoSelection sel, std::string_view text,
                                std::string_view newText) {
  if (op == uoLogOn) {
    Logging = true;
    return;
  }
  if (op == uoLogOff) {
    Logging = false;
    return;
  }
  if (op == uoClear) {
    Clear();
    return;
  }
  if (!Logging) return;
  const std::string oldStr(text), newStr(newText);
  switch (op) {
    case uoGroupBegin:
    case uoGroupEnd:
      PushMarker(a, op);
      PushSelection(sel);
      PushMarker(a, op);
      break;
    case uoDeleted:
      PushMarker(uoReplace, umTransaction);
      PushSelection({a, a + b});
      PushRecord(ukText, 0, 0, 0, &oldStr);
      PushRecord(ukText, 0, 0, 0, nullptr);
      PushSelection({a, a});
      PushMarker(uoReplace, umTransaction);
      break;
    case uoInserted:
      PushMarker(uoReplace, umTransaction);
      PushSelection({a, a});
      PushRecord(ukText, 0, 0, 0, nullptr);
      PushRecord(ukText, 0, 0, 0, &oldStr);
      PushSelection({a, a + b});
      PushMarker(uoReplace, umTransaction);
      break;
    case uoReplace:
      if (a == 1) {
        if (FTransactionOpen) {
          Clear();
          throw ESourceMemo("Bad transaction log entry");
        }
        FTransactionOpen = true;
        FTransactionSelection = sel;
        return;
      }
      if (!FTransactionOpen) {
        Clear();
        throw ESourceMemo("Bad transaction log entry");
      }
      FTransactionOpen = false;
      PushMarker(uoReplace, umTransaction);
      PushSelection(FTransactionSelection);
      PushRecord(ukText, 0, 0, 0, &oldStr);
      PushRecord(ukText, 0, 0, 0, newText.empty() ? nullptr : &newStr);
      PushSelection(sel);
      PushMarker(uoReplace, umTransaction);
      break;
    case uoCollapse:
    case uoExpand:
      PushMarker(op, umTransaction);
      PushRecord(op, a, b, static_cast<int32_t>(sel.Anchor));
      PushMarker(op, umTransaction);
      break;
    default:
      return;
  }
  TrimToLimit();
}

void TUndoStack::BeginUndoGroup(int32_t id, TUndoSelection selection) {
  if (GroupOpen || Undoing) return;
  GroupOpen = true;
  GroupId = id;
  LogTransaction(uoGroupBegin, id, 0, selection);
}

void TUndoStack::EndUndoGroup(int32_t id, TUndoSelection selection) {
  if (!GroupOpen || id != GroupId) return;
  // The group is whole from here on: it may be trimmed.
  GroupOpen = false;
  GroupId = 0;
  LogTransaction(uoGroupEnd, id, 0, selection);
}

