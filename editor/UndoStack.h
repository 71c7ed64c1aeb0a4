// The undo log of a document: records on a stack with a movable current position, grouped into
// transactions (one change between two marker records) and undo groups (one user action).
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/Object.h"

// Record kinds.
enum : int32_t { ukSelection = 0, ukText = 1, ukStream = 4, ukMarker = 5, ukCollapse = 11, ukExpand = 12 };
// Marker values: 0 a transaction, 2 a group begins, 3 a group ends.
enum : int32_t { umTransaction = 0, umGroupBegin = 2, umGroupEnd = 3 };
// Transaction ops of LogTransaction.
enum : int32_t {
  uoReplace = 1, uoGroupBegin = 2, uoGroupEnd = 3, uoReplaceStream = 4, uoLogOn = 6, uoLogOff = 7, uoClear = 8,
  uoDeleted = 9, uoInserted = 10, uoCollapse = 11, uoExpand = 12,
};
// Group ids (13 and above: a marker's Data tells a group from a transaction op).
enum : int32_t {
  ugDrop = 13, ugTyping = 14, ugDeleteChar = 15, ugPaste = 16, ugCut = 17, ugTemplate = 18, ugBlockIndent = 19,
  ugBlockUnindent = 20, ugDeletePrevWord = 21, ugDeleteNextWord = 22, ugReplace = 23, ugReplaceSelection = 24,
  ugInsertRegions = 26, ugCollapse = 27, ugCompletion = 35, ugSavePoint = 37, ugBraceCompletion = 135,
  ugNewRule = 137,
  ugReformatRule = 138,
  // An inspector change written into the rule: the group begins with the user's own selection,
  // before the rule is selected to be replaced, so its undo gives that back.
  ugInspectorChange = 139,
};

// Operations of Navigate, its join bit and its results.
enum : int32_t {
  unStart = 1, unPeekDown = 4, unPeekUp = 8, unStepDown = 16, unStepUp = 32, unJoin = 0x01000000,
};
enum : int32_t { unrStarted = 8000, unrUnknown = 8001, unrNoGroup = 8002 };

struct TUndoRecord {
  int32_t Value = 0;
  int32_t Kind = 0;
  int32_t Data = 0;
  int32_t Extra = 0;
  std::unique_ptr<std::string> Text;  // text and stream records; none stands for nil
};

// A selection: the anchor and the caret.
struct TUndoSelection {
  int32_t Anchor = 0, Caret = 0;
  bool operator==(const TUndoSelection&) const = default;
};

// A doubly linked stack with a current position; the cells are numbered from the oldest, 1-based.
class TStack : public TObject {
public:
  ~TStack() override;
  // Discards the cells above the current one, then puts the item on top; it becomes current.
  void Push(std::unique_ptr<TUndoRecord> item, int32_t size);
  // Takes the top cell's item off; "Stack underflow" when empty.
  std::unique_ptr<TUndoRecord> Pop();
  bool AtTop() const { return FCurrent == static_cast<int64_t>(cells_.size()) - 1; }
  // The current item; the cell below becomes current. "Stack underflow" when none is current.
  TUndoRecord* Back();
  // The cell above the current one (the bottom one when none is current) becomes current; its item.
  // "Stack underflow" when empty or at the top.
  TUndoRecord* Forward();
  void ResetToTop();

  int32_t Count() const { return static_cast<int32_t>(FCurrent + 1); }
  // The current cell, 0-based from the bottom; -1 when none is current.
  int64_t CurrentCell() const { return FCurrent; }
  int32_t Cells() const { return static_cast<int32_t>(cells_.size()); }
  int64_t Bytes() const { return FBytes; }
  // The memory the records take: each cell's place and each text's characters with its string's own
  // blocks of the heap. Bytes counts the records as the log's format does, not what they cost.
  int64_t MemoryBytes() const { return FMemory; }
  TUndoRecord* Item(int32_t cell) const;  // 0-based from the bottom
  TUndoRecord* TopItem() const { return cells_.empty() ? nullptr : cells_.back().Item(); }
  TUndoRecord* CurrentItem() const { return FCurrent >= 0 ? cells_[static_cast<size_t>(FCurrent)].Item() : nullptr; }
  // Which state of the document the current position stands for: the serial number of the current
  // cell, or of the last cell taken off below it. Serial numbers are never reused.
  uint64_t StateId() const;

protected:
  // A step for a stack that keeps more with its records: each record that the stack discards itself
  // passes here just before it is freed (from the destructor, the base step only).
  virtual void DoFreeItem(TUndoRecord& item) { (void)item; }
  // A cell holds its record in place (a replace-all writes a dozen records a replacement, which
  // then cost no allocation each); Filled is false for a cell pushed without one. The records stay
  // open to change through a const stack, as they were when the cells held pointers to them.
  struct TCell {
    mutable TUndoRecord Record;
    int32_t Size = 0;
    bool Filled = false;
    uint64_t Serial = 0;
    TUndoRecord* Item() const { return Filled ? &Record : nullptr; }
  };

  // The cells in order, kept in segments of many cells: a log of a million records takes a few
  // hundred blocks of the heap, not one for every dozen records. A segment no longer used goes to a
  // reserve that every stack of the program takes from first (up to a bound): a replace all writes
  // hundreds of thousands of records, and memory fresh from the system costs more to touch than
  // the records cost to write where the heap gives freed memory back at once (Windows' heap under
  // Wine), or where touching fresh memory is slow (virtual machines).
  class TCells {
  public:
    static constexpr size_t kSegment = 1024;
    TCells() = default;
    TCells(const TCells&) = delete;
    TCells& operator=(const TCells&) = delete;
    ~TCells();
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    TCell& operator[](size_t i) const {
      const size_t at = head_ + i;
      return segments_[at / kSegment][at % kSegment];
    }
    TCell& front() const { return (*this)[0]; }
    TCell& back() const { return (*this)[size_ - 1]; }
    // A new cell at the end, as a TCell is made.
    TCell& emplace_back();
    // The last or the first cell taken out; what its record held is freed.
    void pop_back();
    void pop_front();

  private:
    std::vector<std::unique_ptr<TCell[]>> segments_;
    size_t head_ = 0;  // the first cell's place in the first segment
    size_t size_ = 0;
  };

  // Push of a record moved into its cell (none: filled false).
  void Place(TUndoRecord&& record, bool filled, int32_t size);
  // Takes the bottom cell out; its kind.
  int32_t RemoveBottom();
  void Discard(TCell& cell);
  // What a cell holding a text of the size takes of memory.
  static int64_t CellMemory(int32_t size);
  // The counts of a cell that goes (its Size as pushed).
  void Uncount(const TCell& cell);
  TCells cells_;
  int64_t FCurrent = -1;  // index of the current cell, -1: none
  int64_t FBytes = 0;
  int64_t FMemory = 0;
  uint64_t nextSerial_ = 1;
  uint64_t baseState_ = 0;  // the state below the bottom cell
};

// The memory the main window's log may take: far above the largest sheet the editor opens (256 MB),
// taken out and put back a few times over. A 32-bit program keeps the rest of its address space for
// the text itself and the panes.
constexpr int64_t kMainUndoMemory = sizeof(void*) == 4 ? int64_t{768} << 20 : int64_t{4} << 30;

// The log's bytes are bounded by Limit (-1: no bound) and by the text it is the history of: the log
// may hold Limit bytes plus twice the largest length the text has had since the log was last emptied
// (Room). Its memory is bounded by MemoryLimit (-1: no bound). The main window sets no byte limit but
// a memory limit far above any sheet the editor opens: every step the user made stays undoable, a
// select-all and Delete of the sheet, a paste over everything and the next ones alike, and only a
// log that outgrows that much memory drops steps. Whole steps go from the oldest end only, the newest
// step stays whatever its size, and a log that dropped any says so once (TakeDropNotice) until it is
// emptied, so the user can be told that the oldest steps can no longer be undone.
class TUndoStack : public TStack {
public:
  int32_t SavedCount = -1;
  int32_t GroupId = 0;
  // The configured byte limit; Room is what the log may hold now.
  int64_t Limit = -1;
  // The memory the log's records may take (MemoryBytes; -1: no bound).
  int64_t MemoryLimit = -1;
  bool GroupOpen = false;
  // The cell the group walk of Navigate stands on (-1: below the bottom), and whether it has
  // passed the newest record.
  int64_t Cursor = -1;
  bool AtEnd = false;
  // Logging is on for a new log; ops 6 and 7 switch it.
  bool Logging = true;
  // Set while a step is undone or redone: nothing is logged and no group opens.
  bool Undoing = false;

  // Takes the bottom record out; its kind.
  int32_t RemoveOldest() { return RemoveBottom(); }
  // The text's length now, told before and after each change: the largest since the log was last
  // emptied widens Room.
  void NoteTextLength(int64_t length) { largestText_ = std::max(largestText_, length); }
  // The bytes the log may hold: Limit plus twice the largest text length noted (-1: no bound).
  int64_t Room() const { return Limit < 0 ? -1 : Limit + kTextShare * largestText_; }
  // Drops whole undo groups (or whole transactions outside a group) from the bottom while the log
  // holds more than Room bytes or takes more than MemoryLimit. The group being written is never cut,
  // and the newest step is kept even when it alone is larger than the room.
  void TrimToLimit();
  // The steps dropped from the oldest end since the log was last emptied.
  int64_t DroppedSteps() const { return droppedSteps_; }
  // True once after the log first dropped a step since it was last emptied: the user is told once,
  // not at every key that drops another.
  bool TakeDropNotice() {
    if (droppedSteps_ == 0 || dropTold_) return false;
    dropTold_ = true;
    return true;
  }
  // The save point is the document state the current position stands for now.
  void MarkSaved();
  // The text differs from the saved one: the current position stands for another state than the
  // save point (never saved: than the one the log started from). Trims and saves keep it.
  bool Modified() const;

  // Walks the cursor over undo groups (operations above; with unJoin, steps over neighbouring
  // groups of the same id whose boundary selections are equal too). Returns the group id, 1 or 0
  // for the peeks, or one of the results above; value gets a group id (peeks) or the cell of the
  // last group's end marker (steps, for the undo or redo that follows).
  int32_t Navigate(int32_t operation, int64_t& value);

  // Writes the records of one change (ops above). a and b as the op needs them; text the deleted or
  // inserted characters (ops 9, 10), or the old and new text of op 1's end. Op 4 takes the
  // selected text and the stream's text at its beginning (a = 1) and writes them at its end.
  void LogTransaction(int32_t op, int32_t a, int32_t b, TUndoSelection selection, std::string_view text = {},
                      std::string_view newText = {});
  // Ops 9 and 10 (a deletion, an insertion at the position) with their text, which the log takes
  // over; the same records as LogTransaction writes for them.
  void LogEdit(int32_t op, int32_t position, int32_t count, std::string text);
  // The same with the text in a string of its own, which the record keeps as it is (a view of its
  // characters stays valid while the record is in the log).
  void LogEdit(int32_t op, int32_t position, int32_t count, std::unique_ptr<std::string> text);
  // Op 1 for count characters at the position replaced by inserted ones, with the old and the new
  // text (both serialised, none when empty), which the log takes over: the records of LogTransaction's
  // op 1, with the selections of the old and the new characters.
  void LogReplace(int32_t position, int32_t count, int32_t inserted, std::string oldText, std::string newText);
  void BeginUndoGroup(int32_t id, TUndoSelection selection);
  void EndUndoGroup(int32_t id, TUndoSelection selection);

private:
  // How many texts' worth of room the log has beside Limit: the text taken out by one step and as
  // much again put in (a select-all and paste), with the typing after them.
  static constexpr int64_t kTextShare = 2;
  int64_t largestText_ = 0;
  int64_t droppedSteps_ = 0;
  bool dropTold_ = false;
  // The log is over its room or its memory limit.
  bool OverLimits() const;
  void PushRecord(int32_t kind, int32_t data, int32_t extra, int32_t value, const std::string_view* text = nullptr);
  void PushMarker(int32_t data, int32_t value) { PushRecord(ukMarker, data, 0, value); }
  void PushSelection(TUndoSelection s) { PushRecord(ukSelection, s.Anchor, s.Caret, 0); }
  // A text record that takes the text over.
  void PushText(std::unique_ptr<std::string> text);
  void Clear();
  // Index past the end of the complete group or transaction that begins at the cell; -1 when it
  // is not complete.
  int64_t UnitEnd(int64_t cell) const;

  uint64_t savedState_ = 0;  // the state that reads as unmodified
  [[noreturn]] void BadEntry();
  bool IsMarker(int64_t cell, int32_t value) const;
  TUndoSelection SelectionAt(int64_t cell) const;
  // One group down from the cursor, or up: its id, or unrNoGroup; value as Navigate says.
  int32_t StepDown(int64_t& value);
  int32_t StepUp(int64_t& value);

  // The group's far end from one of its outer markers, when the marker knows it (-1: walk there).
  int64_t GroupEndAbove(int64_t begin, int32_t id) const;
  int64_t GroupBeginBelow(int64_t end, int32_t id) const;
  // The cells from low to high were pushed one after the other, with none taken out between.
  bool SameGroupRun(int64_t low, int64_t high) const;
  // The serial number of the open group's first record (0: not known).
  uint64_t groupBeginSerial_ = 0;

  // An open transaction of op 1 or 4 (0: none), with what its beginning remembered.
  int32_t transactionOp_ = 0;
  TUndoSelection transactionSelection_;
  std::string transactionOld_, transactionNew_;
  bool transactionHasOld_ = false;
};
