// The one place where the text of a document changes: inserts and deletes that keep the line nodes,
// the line index, the line count and the position-bound objects of a TTextStore in step, and tell
// the store's views before and after each change. Windowless; any number of these may work on one
// store (one per editor that shows it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/TextStore.h"
#include "editor/UndoStack.h"

// The text with every line end (CR LF, LF CR, CR, LF) as the store's one character.
std::string ToStoreLineEnds(std::string_view text);
// The stored characters of a range of the document (clamped to the text).
std::string StoredRange(const TTextStore& store, int32_t position, int32_t count);
// The same characters added to out.
void AppendStoredRange(std::string& out, const TTextStore& store, int32_t position, int32_t count);

class TTextDocument {
public:
  explicit TTextDocument(TTextStore& store) : store_(store) {}
  TTextDocument(const TTextDocument&) = delete;
  TTextDocument& operator=(const TTextDocument&) = delete;

  TTextStore& Store() const { return store_; }

  // Inserts the text at the position (clamped into the text); its line ends become the store's.
  // Returns the number of characters stored.
  int32_t Insert(int32_t position, std::string_view text);
  // Deletes up to count characters from the position on (clamped into the text). Returns the
  // number deleted.
  int32_t Delete(int32_t position, int32_t count);
  // Deletes, then inserts at the same place: one change in the undo log.
  void Replace(int32_t position, int32_t count, std::string_view text);
  // Replaces the whole text, with no collapsed regions, and tells the views that it was loaded.
  void SetText(std::string_view text);
  // The same with a load built beside the text, which must be complete.
  void LoadText(TStoreLoad& load);
  // Frames many changes made one after the other (a replace-all): the views are told that they
  // begin, and that they are over when it goes, however the changes end.
  class TChangeBatch {
  public:
    explicit TChangeBatch(TTextDocument& doc);
    ~TChangeBatch();
    TChangeBatch(const TChangeBatch&) = delete;
    TChangeBatch& operator=(const TChangeBatch&) = delete;

  private:
    TTextStore& store_;
  };

  // The undo log of the store (made with it). Every insert and delete is logged while logging is
  // on; the groups frame one user action.
  TUndoStack& UndoLog() const { return *store_.UndoStack(); }
  void BeginUndoGroup(int32_t id, TUndoSelection selection) { UndoLog().BeginUndoGroup(id, selection); }
  void EndUndoGroup(int32_t id, TUndoSelection selection) { UndoLog().EndUndoGroup(id, selection); }
  // Undoes the newest group (or transaction outside a group); false when there is nothing to undo.
  // The selection to show afterwards comes back in selection.
  bool UndoStep(TUndoSelection* selection = nullptr);
  // Redoes the next group; false when everything is done.
  bool RedoStep(TUndoSelection* selection = nullptr);
  bool Modified() const { return UndoLog().Modified(); }
  // The editor's Undo and Redo: the group below (above) the current position, with the typing and
  // character-deletion groups next to it that continue it, as one step. A single transaction
  // outside a group is a step of its own. False when there is nothing to undo (redo).
  bool Undo(TUndoSelection* selection = nullptr);
  bool Redo(TUndoSelection* selection = nullptr);
  // Undoes down to the cell and undoes it too when it lies at or below the current position;
  // otherwise redoes up to it. A cell that is not in the log does nothing.
  void UndoRedoTo(int64_t target, TUndoSelection* selection = nullptr);

  // Replaces count characters at the position by the rest of the stream, logged as one stream
  // replacement (its undo puts the old characters back as plain text). The stream's position is
  // left at its end.
  void ReplaceFromStream(int32_t position, int32_t count, TStream& stream);

  // Word wrap: cuts a node into two segments of one logical line at the offset (0 < at < length),
  // the second marked as continuing it; the text stays as it is. Returns the new segment.
  TLineNode* SplitNode(TLineNode* node, int32_t at);
  // Joins every segment of the node's logical line into its first node; returns that node.
  TLineNode* JoinSegments(TLineNode* node);
  // Cuts the count nodes from first on (first and the segments that follow it in its logical line)
  // again at the given offsets, relative to first's start, ascending and inside the run; the text
  // stays as it is. Token, depth and scan bytes are kept; every node but the first continues the
  // logical line. Returns the new run of nodes (first stays its first node), valid until the next call.
  const std::vector<TLineNode*>& Resegment(TLineNode* first, int32_t count, const std::vector<int32_t>& cuts);
  // The store's longest line measured again (after re-wrapping shortened it).
  void RecomputeLongestLine();
  // The line index packed tight again (after re-wrapping the whole text).
  void PackLineIndex() { store_.PackIndex(TStoreKey()); }
  // Around a re-wrap of the whole text, front to back (TTextStore::BeginRows): the new rows are
  // made in blocks, and the line index is built once at the end.
  void BeginRows() { store_.BeginRows(TStoreKey()); }
  void EndRows() { store_.EndRows(TStoreKey()); }
private:
  // A load done: a new history, and the views told.
  void Loaded();
  void InsertStored(int32_t position, std::string_view text);
  // Delete, telling the views the deleted characters from known when it holds as many (the log's
  // copy of them), else from a copy read for them.
  int32_t DeleteKnown(int32_t position, int32_t count, std::string_view known);
  void DeleteStored(int32_t position, int32_t count);
  void Changing(const TTextChange& change);
  void Changed(TTextChange change, int32_t nodesBefore);
  void ShiftMarks(const TTextChange& change);
  bool LogWanted() const;
  // Tells the undo log the text's length (its room grows with the text).
  void NoteTextLength() const;
  // Replaces [start, end) by the text without logging (the steps of undo and redo).
  // Serialised texts bring their collapsed regions back; plain ones (stream replacements) do not.
  // current: the log's record of the characters now in the range (serialised), or none.
  void ReplaceRange(int32_t start, int32_t end, const std::string* text, bool serialised = true,
                    const std::string* current = nullptr);
  // Collapses the span of a region record again, or expands the region it names (undo and redo of
  // the region records).
  void ReplayRegion(bool collapse, const TUndoRecord& record);
  // One step of undo (redo): the newest group or lone transaction below (above) the current position.
  bool ReplayStep(bool redo, TUndoSelection* selection);
  // Undo (Redo) with the typing groups next to the step that continue it.
  bool ReplayGroups(bool redo, TUndoSelection* selection);

  TTextStore& store_;
  // Resegment's buffers, kept from call to call.
  struct TSegmentScratch {
    std::string Text;
    std::basic_string<uint8_t> Tokens, Hidden;
    std::vector<std::pair<int32_t, uint32_t>> Starts;
    std::vector<int32_t> Pieces;
    std::vector<TLineNode*> Olds;
    std::vector<TLineNode*> Made;
    std::vector<TLineNode*> Rows;
  };
  TSegmentScratch segmentScratch_;
};
