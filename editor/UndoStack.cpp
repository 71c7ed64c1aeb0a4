#include "editor/UndoStack.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>

#include "editor/SMExceptions.h"

namespace {
const char* const kUnderflow = "Stack underflow";
constexpr int32_t kRecordSize = 16;
}  // namespace

// --- The cells -----------------------------------------------------------------------------------

namespace {

// The segments that stacks gave up, for the next cells of any stack; at most kReserveBytes of them.
constexpr size_t kReserveBytes = 16u << 20;

template <class TSegment>
struct TSegmentReserve {
  std::mutex Lock;
  std::vector<TSegment> Segments;
};

// Never destroyed: a stack that outlives the others (a static one) may still give its segments back.
template <class TSegment>
TSegmentReserve<TSegment>& Reserve() {
  static auto* const reserve = new TSegmentReserve<TSegment>;
  return *reserve;
}

}  // namespace

TStack::TCells::~TCells() {
  while (!segments_.empty()) pop_back();
}

TStack::TCell& TStack::TCells::emplace_back() {
  const size_t at = head_ + size_;
  if (at / kSegment == segments_.size()) {
    using TSegment = std::unique_ptr<TCell[]>;
    TSegmentReserve<TSegment>& reserve = Reserve<TSegment>();
    TSegment segment;
    {
      const std::lock_guard<std::mutex> guard(reserve.Lock);
      if (!reserve.Segments.empty()) {
        segment = std::move(reserve.Segments.back());
        reserve.Segments.pop_back();
      }
    }
    if (!segment) segment = std::make_unique<TCell[]>(kSegment);
    segments_.push_back(std::move(segment));
  }
  ++size_;
  TCell& cell = back();
  cell = TCell();
  return cell;
}

namespace {

// A segment no cell uses any more: kept for the next cells while the reserve has room, else freed.
// Its cells hold nothing (their records' texts are freed as the cells are taken out).
template <class TSegment>
void GiveBack(TSegment segment, size_t bytes) {
  TSegmentReserve<TSegment>& reserve = Reserve<TSegment>();
  const std::lock_guard<std::mutex> guard(reserve.Lock);
  if ((reserve.Segments.size() + 1) * bytes <= kReserveBytes) reserve.Segments.push_back(std::move(segment));
}

}  // namespace

void TStack::TCells::pop_back() {
  if (size_ > 0) {
    back().Record.Text.reset();
    --size_;
  }
  // One segment past the cells is kept: a stack that takes cells out and puts others in at a
  // segment's end does not give one back and take it again each time.
  const size_t kept = size_ == 0 ? 0 : (head_ + size_ + kSegment - 1) / kSegment + 1;
  while (segments_.size() > kept) {
    GiveBack(std::move(segments_.back()), sizeof(TCell) * kSegment);
    segments_.pop_back();
  }
  if (size_ == 0) head_ = 0;
}

void TStack::TCells::pop_front() {
  if (size_ == 0) return;
  front().Record.Text.reset();
  ++head_;
  --size_;
  if (head_ == kSegment) {
    GiveBack(std::move(segments_.front()), sizeof(TCell) * kSegment);
    segments_.erase(segments_.begin());
    head_ = 0;
  }
}

// --- TStack --------------------------------------------------------------------------------------

TStack::~TStack() {
  for (size_t i = 0; i < cells_.size(); ++i) Discard(cells_[i]);
}

int64_t TStack::CellMemory(int32_t size) {
  // A text is a string object of its own (the record holds a pointer to it) and its characters
  // with their terminating zero, each a block of the heap with its header.
  constexpr int64_t kHeapHeader = 16;
  const int64_t text = size > 0 ? int64_t{sizeof(std::string)} + size + 1 + 2 * kHeapHeader : 0;
  return int64_t{sizeof(TCell)} + text;
}

void TStack::Uncount(const TCell& cell) {
  FBytes -= kRecordSize + cell.Size;
  FMemory -= CellMemory(cell.Size);
}

void TStack::Discard(TCell& cell) {
  if (cell.Filled) DoFreeItem(cell.Record);
  cell.Record.Text.reset();
  cell.Filled = false;
}

void TStack::Push(std::unique_ptr<TUndoRecord> item, int32_t size) {
  Place(item ? std::move(*item) : TUndoRecord(), item != nullptr, size);
}

void TStack::Place(TUndoRecord&& record, bool filled, int32_t size) {
  // Everything above the current cell is a future that this change replaces.
  while (static_cast<int64_t>(cells_.size()) - 1 > FCurrent) {
    TCell& top = cells_.back();
    Uncount(top);
    Discard(top);
    cells_.pop_back();
  }
  FBytes += kRecordSize + size;
  FMemory += CellMemory(size);
  TCell& cell = cells_.emplace_back();
  cell.Record = std::move(record);
  cell.Filled = filled;
  cell.Size = size;
  cell.Serial = nextSerial_++;
  FCurrent = static_cast<int64_t>(cells_.size()) - 1;
}

std::unique_ptr<TUndoRecord> TStack::Pop() {
  if (cells_.empty()) throw Exception(kUnderflow);
  TCell& top = cells_.back();
  std::unique_ptr<TUndoRecord> item = top.Filled ? std::make_unique<TUndoRecord>(std::move(top.Record)) : nullptr;
  Uncount(top);
  cells_.pop_back();
  if (FCurrent >= static_cast<int64_t>(cells_.size())) FCurrent = static_cast<int64_t>(cells_.size()) - 1;
  return item;
}

TUndoRecord* TStack::Back() {
  if (FCurrent < 0) throw Exception(kUnderflow);
  return cells_[static_cast<size_t>(FCurrent--)].Item();
}

TUndoRecord* TStack::Forward() {
  if (cells_.empty() || AtTop()) throw Exception(kUnderflow);
  return cells_[static_cast<size_t>(++FCurrent)].Item();
}

void TStack::ResetToTop() { FCurrent = static_cast<int64_t>(cells_.size()) - 1; }

TUndoRecord* TStack::Item(int32_t cell) const {
  return cell >= 0 && cell < Cells() ? cells_[static_cast<size_t>(cell)].Item() : nullptr;
}

uint64_t TStack::StateId() const { return FCurrent >= 0 ? cells_[static_cast<size_t>(FCurrent)].Serial : baseState_; }

int32_t TStack::RemoveBottom() {
  if (cells_.empty()) throw Exception(kUnderflow);
  TCell& bottom = cells_.front();
  const int32_t kind = bottom.Filled ? bottom.Record.Kind : -1;
  // The state below the remaining cells is now the one after the removed cell.
  baseState_ = bottom.Serial;
  Uncount(bottom);
  Discard(bottom);
  cells_.pop_front();
  if (FCurrent >= 0) --FCurrent;
  return kind;
}

// --- TUndoStack ----------------------------------------------------------------------------------

int64_t TUndoStack::UnitEnd(int64_t cell) const {
  const int64_t n = static_cast<int64_t>(cells_.size());
  const TUndoRecord* first = cells_[static_cast<size_t>(cell)].Item();
  if (!first || first->Kind != ukMarker) return cell + 1;  // a stray record goes alone
  if (first->Value == umGroupBegin) {
    // A group: its begin marker pair, its transactions, its end marker pair.
    for (int64_t i = cell + 1; i < n; ++i) {
      const TUndoRecord* r = cells_[static_cast<size_t>(i)].Item();
      if (r && r->Kind == ukMarker && r->Value == umGroupEnd && r->Data == first->Data) {
        // The end is three records: marker, selection, marker.
        return i + 2 < n ? i + 3 : -1;
      }
    }
    return -1;
  }
  // A transaction: up to its closing marker of the same op.
  for (int64_t i = cell + 1; i < n; ++i) {
    const TUndoRecord* r = cells_[static_cast<size_t>(i)].Item();
    if (r && r->Kind == ukMarker && r->Value == first->Value && r->Data == first->Data) return i + 1;
  }
  return -1;
}

bool TUndoStack::OverLimits() const {
  const int64_t room = Room();
  return (room >= 0 && FBytes > room) || (MemoryLimit >= 0 && FMemory > MemoryLimit);
}

void TUndoStack::TrimToLimit() {
  while (!cells_.empty() && OverLimits()) {
    // Whole groups only: a group whose begin marker was taken cannot be undone past, and one still
    // being written must stay whole. The newest step stays whatever its size: the room is made by
    // dropping older steps, never the change just made.
    const int64_t end = UnitEnd(0);
    if (end < 0 || end >= static_cast<int64_t>(cells_.size())) break;
    for (int64_t i = 0; i < end; ++i) RemoveBottom();
    ++droppedSteps_;
  }
}

void TUndoStack::MarkSaved() {
  SavedCount = Count();
  savedState_ = StateId();
}

bool TUndoStack::Modified() const { return StateId() != savedState_; }

void TUndoStack::PushRecord(int32_t kind, int32_t data, int32_t extra, int32_t value, const std::string_view* text) {
  TUndoRecord r;
  r.Kind = kind;
  r.Data = data;
  r.Extra = extra;
  r.Value = value;
  int32_t size = 0;
  if (text) {
    r.Text = std::make_unique<std::string>(*text);
    size = static_cast<int32_t>(text->size());
  }
  Place(std::move(r), true, size);
}

void TUndoStack::Clear() {
  // Newest first, as taking them off the top one by one would.
  while (!cells_.empty()) {
    Discard(cells_.back());
    Uncount(cells_.back());
    cells_.pop_back();
  }
  FCurrent = -1;
  SavedCount = -1;
  // The room follows the text from here on: the next change tells its length.
  largestText_ = 0;
  droppedSteps_ = 0;
  dropTold_ = false;
  // The text as it is now is the state the empty log starts from, and it is not modified.
  baseState_ = nextSerial_++;
  savedState_ = baseState_;
  transactionOp_ = 0;
  GroupOpen = false;
  GroupId = 0;
  Cursor = -1;
  AtEnd = false;
}

void TUndoStack::BadEntry() {
  Clear();
  throw ESourceMemo("Bad transaction log entry");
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
  // The texts go into their records straight from the caller's: a large deletion is copied once.
  const std::string_view oldStr = text, newStr = newText;
  switch (op) {
    case uoGroupBegin:
    case uoGroupEnd:
      PushMarker(a, op);
      PushSelection(sel);
      PushMarker(a, op);
      break;
    case uoDeleted:
    case uoInserted:
      LogEdit(op, a, b, std::string(oldStr));
      return;
    case uoReplace:
    case uoReplaceStream:
      if (a == 1) {
        if (transactionOp_ != 0) BadEntry();
        transactionOp_ = op;
        transactionSelection_ = sel;
        // A stream replacement keeps its texts from the start: the stream may be gone at the end.
        transactionOld_.assign(text);
        transactionNew_.assign(newText);
        transactionHasOld_ = !text.empty();
        return;
      }
      if (transactionOp_ != op) BadEntry();
      transactionOp_ = 0;
      PushMarker(op, umTransaction);
      PushSelection(transactionSelection_);
      if (op == uoReplace) {
        PushRecord(ukText, 0, 0, 0, &oldStr);
        PushRecord(ukText, 0, 0, 0, newText.empty() ? nullptr : &newStr);
      } else {
        // An empty selection logs no old text.
        const std::string_view old = transactionOld_, incoming = transactionNew_;
        PushRecord(ukText, 0, 0, 0, transactionHasOld_ ? &old : nullptr);
        PushRecord(ukStream, 0, 0, 0, &incoming);
      }
      PushSelection(sel);
      PushMarker(op, umTransaction);
      transactionOld_.clear();
      transactionNew_.clear();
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

void TUndoStack::LogEdit(int32_t op, int32_t position, int32_t count, std::string text) {
  LogEdit(op, position, count, std::make_unique<std::string>(std::move(text)));
}

void TUndoStack::LogEdit(int32_t op, int32_t position, int32_t count, std::unique_ptr<std::string> text) {
  if (!Logging || (op != uoDeleted && op != uoInserted)) return;
  if (!text) text = std::make_unique<std::string>();
  const bool deleted = op == uoDeleted;
  PushMarker(uoReplace, umTransaction);
  PushSelection({position, deleted ? position + count : position});
  if (!deleted) PushRecord(ukText, 0, 0, 0);
  PushText(std::move(text));
  if (deleted) PushRecord(ukText, 0, 0, 0);
  PushSelection({position, deleted ? position : position + count});
  PushMarker(uoReplace, umTransaction);
  TrimToLimit();
}

void TUndoStack::LogReplace(int32_t position, int32_t count, int32_t inserted, std::string oldText,
                            std::string newText) {
  if (!Logging) return;
  if (transactionOp_ != 0) BadEntry();
  PushMarker(uoReplace, umTransaction);
  PushSelection({position, position + count});
  if (oldText.empty()) PushRecord(ukText, 0, 0, 0);
  else PushText(std::make_unique<std::string>(std::move(oldText)));
  if (newText.empty()) PushRecord(ukText, 0, 0, 0);
  else PushText(std::make_unique<std::string>(std::move(newText)));
  PushSelection({position, position + inserted});
  PushMarker(uoReplace, umTransaction);
  TrimToLimit();
}

void TUndoStack::PushText(std::unique_ptr<std::string> text) {
  const int32_t size = text ? static_cast<int32_t>(text->size()) : 0;
  TUndoRecord r;
  r.Kind = ukText;
  r.Text = std::move(text);
  Place(std::move(r), true, size);
}

bool TUndoStack::IsMarker(int64_t cell, int32_t value) const {
  if (cell < 0 || cell >= static_cast<int64_t>(cells_.size())) return false;
  const TUndoRecord* r = cells_[static_cast<size_t>(cell)].Item();
  // Region records carry a data value in Value too: only markers count.
  return r && r->Kind == ukMarker && r->Value == value;
}

TUndoSelection TUndoStack::SelectionAt(int64_t cell) const {
  if (cell < 0 || cell >= static_cast<int64_t>(cells_.size())) return {-1, -1};
  const TUndoRecord* r = cells_[static_cast<size_t>(cell)].Item();
  if (!r || r->Kind != ukSelection) return {-1, -1};
  return {r->Data, r->Extra};
}

// A group's first record and the last one (its outer markers) keep in Extra how far the first
// marker of its end triple lies above the first marker of its begin triple: an undo or redo of a group
// of many changes finds its far end without a walk over its records. Set when the group closes with
// all its records in place, and trusted while the two cells are still that far apart in serial
// numbers too: then every record between is the group's own (cells go only at the ends of the log,
// and those put in later get higher numbers). A marker without it (0) is walked from as before.
bool TUndoStack::SameGroupRun(int64_t low, int64_t high) const {
  return low >= 0 && high < static_cast<int64_t>(cells_.size()) &&
         cells_[static_cast<size_t>(high)].Serial - cells_[static_cast<size_t>(low)].Serial ==
             static_cast<uint64_t>(high - low);
}

int64_t TUndoStack::GroupEndAbove(int64_t begin, int32_t id) const {
  const TUndoRecord* r = cells_[static_cast<size_t>(begin)].Item();
  if (r->Extra <= 0) return -1;
  const int64_t end = begin + r->Extra;
  return SameGroupRun(begin, end) && IsMarker(end, umGroupEnd) && cells_[static_cast<size_t>(end)].Item()->Data == id
             ? end
             : -1;
}

int64_t TUndoStack::GroupBeginBelow(int64_t end, int32_t id) const {
  const TUndoRecord* r = cells_[static_cast<size_t>(end)].Item();
  if (r->Extra <= 0) return -1;
  const int64_t begin = end - r->Extra;
  return SameGroupRun(begin, end) && IsMarker(begin, umGroupBegin) &&
                 cells_[static_cast<size_t>(begin)].Item()->Data == id
             ? begin
             : -1;
}

int32_t TUndoStack::StepDown(int64_t& value) {
  int64_t end = Cursor;
  while (end >= 0 && !IsMarker(end, umGroupEnd)) --end;
  if (end < 0) return unrNoGroup;
  const int32_t id = cells_[static_cast<size_t>(end)].Item()->Data;
  value = end;
  // Past the group's end triple (marker, selection, marker), then down past its begin markers.
  int64_t begin = GroupBeginBelow(end, id);
  if (begin < 0) {
    begin = end - 3;
    while (begin >= 0 && !IsMarker(begin, umGroupBegin)) --begin;
  }
  Cursor = begin >= 2 ? begin - 3 : -1;
  return id;
}

int32_t TUndoStack::StepUp(int64_t& value) {
  const int64_t top = static_cast<int64_t>(cells_.size()) - 1;
  if (cells_.empty() || Cursor >= top) return unrNoGroup;
  int64_t begin = Cursor + 1;
  while (begin <= top && !IsMarker(begin, umGroupBegin)) ++begin;
  if (begin > top) {
    // Only single transactions above: the walk runs off the top.
    Cursor = value = top;
    AtEnd = true;
    return unrNoGroup;
  }
  const int32_t id = cells_[static_cast<size_t>(begin)].Item()->Data;
  int64_t end = GroupEndAbove(begin, id);
  if (end < 0) {
    end = begin + 3;
    while (end <= top && !(IsMarker(end, umGroupEnd))) ++end;
  }
  if (end > top) {
    Cursor = top;
    AtEnd = true;
  } else {
    Cursor = std::min(end + 2, top);
  }
  value = Cursor;
  return id;
}

int32_t TUndoStack::Navigate(int32_t operation, int64_t& value) {
  const bool join = operation & unJoin;
  const int64_t top = static_cast<int64_t>(cells_.size()) - 1;
  switch (operation & ~unJoin) {
    case unStart:
      Cursor = FCurrent;
      AtEnd = cells_.empty();
      return unrStarted;
    case unPeekDown:
      for (int64_t i = Cursor; i >= 0; --i)
        if (IsMarker(i, umGroupEnd)) {
          value = cells_[static_cast<size_t>(i)].Item()->Data;
          return 1;
        }
      return 0;
    case unPeekUp:
      if (AtEnd || Cursor == top) return 0;
      for (int64_t i = std::max<int64_t>(Cursor, 0); i <= top; ++i)
        if (IsMarker(i, umGroupBegin)) {
          value = cells_[static_cast<size_t>(i)].Item()->Data;
          return 1;
        }
      return 0;
    case unStepDown: {
      const int32_t id = StepDown(value);
      if (id == unrNoGroup || !join) return id;
      // The next group down joins when it ends right below this one with the same id and the
      // selection this one began with.
      for (;;) {
        const int64_t below = Cursor;
        if (!IsMarker(below, umGroupEnd) || cells_[static_cast<size_t>(below)].Item()->Data != id) break;
        if (!(SelectionAt(below - 1) == SelectionAt(below + 2))) break;
        int64_t cell = 0;
        StepDown(cell);
        value = cell;
      }
      return id;
    }
    case unStepUp: {
      const int32_t id = StepUp(value);
      if (id == unrNoGroup || !join) return id;
      for (;;) {
        const int64_t above = Cursor + 1;
        if (AtEnd || !IsMarker(above, umGroupBegin) || cells_[static_cast<size_t>(above)].Item()->Data != id) break;
        if (!(SelectionAt(above + 1) == SelectionAt(Cursor - 1))) break;
        int64_t cell = 0;
        StepUp(cell);
        value = cell;
      }
      return id;
    }
    default:
      return unrUnknown;
  }
}

void TUndoStack::BeginUndoGroup(int32_t id, TUndoSelection selection) {
  if (GroupOpen || Undoing) return;
  GroupOpen = true;
  GroupId = id;
  const uint64_t first = nextSerial_;
  LogTransaction(uoGroupBegin, id, 0, selection);
  // Known when the begin triple went in (logging may be off).
  groupBeginSerial_ = nextSerial_ == first + 3 ? first : 0;
}

void TUndoStack::EndUndoGroup(int32_t id, TUndoSelection selection) {
  if (!GroupOpen || id != GroupId) return;
  // The group is whole from here on: it may be trimmed.
  GroupOpen = false;
  GroupId = 0;
  const uint64_t first = nextSerial_;
  LogTransaction(uoGroupEnd, id, 0, selection);
  const uint64_t beginSerial = std::exchange(groupBeginSerial_, 0);
  if (beginSerial == 0 || nextSerial_ != first + 3 || cells_.size() < 6) return;
  // The distance is kept only when nothing of the group was taken out or replaced on the way: its
  // records are then numbered one after the other.
  const int64_t endFirst = static_cast<int64_t>(cells_.size()) - 3;
  const int64_t beginFirst = endFirst - static_cast<int64_t>(first - beginSerial);
  if (beginFirst < 0 || cells_[static_cast<size_t>(beginFirst)].Serial != beginSerial ||
      cells_[static_cast<size_t>(endFirst)].Serial != first || !IsMarker(beginFirst, umGroupBegin) ||
      cells_[static_cast<size_t>(beginFirst)].Item()->Data != id)
    return;
  const int64_t distance = endFirst - beginFirst;
  if (distance > INT32_MAX) return;
  cells_[static_cast<size_t>(beginFirst)].Item()->Extra = static_cast<int32_t>(distance);
  cells_.back().Item()->Extra = static_cast<int32_t>(distance);
}

