// The windowless heart of the memo: one document shown through one view. It owns the selection,
// the caret, the view's top line and first column, the layout (word wrap, tab stops), the display
// copy of a line, the re-scan of highlighting, and the editing operations with their undo groups.
// The memo window owns one, hands it its metrics (client size, line height, character widths),
// routes messages to it and paints what it says; it learns what to repaint and when the caret or
// the view moved through TMemoClient.
//
// Units: offsets are store offsets (a line end is one character, CR). "Lines" are display lines:
// line nodes of the store, counted from 0, hidden ones (inside a collapsed region) included; a
// logical line in word wrap takes several. Selection lengths read and written through
// GetSelLength/SetSelLength count a line end as two characters unless the store holds raw text;
// everything else counts it as one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/ClientList.h"
#include "editor/ExpandedLine.h"
#include "editor/LineLayout.h"
#include "editor/Rescan.h"
#include "editor/TextDocument.h"

class TMemoModel;
class TSM_Settings;
class TCustomSourceMemoParser;

// What the model tells the window. Everything is told after the model's state is consistent again.
class TMemoClient : public TModelClient {
public:
  // Display lines first..last (last -1: to the end of the text) must be painted again.
  virtual void MemoInvalidateLines(TMemoModel& memo, int32_t first, int32_t last) {
    (void)memo, (void)first, (void)last;
  }
  // The selection or the caret moved.
  virtual void MemoCaretMoved(TMemoModel& memo) { (void)memo; }
  // The top line or the first visible column changed.
  virtual void MemoScrolled(TMemoModel& memo) { (void)memo; }
  // The line count, the longest line or the hidden-line count changed: the scroll bars' ranges.
  virtual void MemoScrollRangeChanged(TMemoModel& memo) { (void)memo; }
  // The text changed: count > 0 inserted, < 0 deleted at position; (0, 0) the document is empty.
  virtual void MemoTextChanged(TMemoModel& memo, int32_t position, int32_t count) {
    (void)memo, (void)position, (void)count;
  }
};

// Change flags the model gathers between two change notifications of the window.
enum : uint8_t {
  mcfCaretMoved = 0x01,
  mcfTextChanged = 0x02,
  mcfScrolled = 0x10,
  mcfTyped = 0x80,
};

// The view's geometry, in pixels, as the window measures it.
struct TMemoMetrics {
  int32_t ClientWidth = 0;     // the text area's width (less a flat scroll bar that is shown)
  int32_t ClientHeight = 0;
  int32_t GutterWidth = 0;     // the text starts here
  int32_t LineHeight = 17;
  int32_t CharWidth = 7;       // the average character width: visible columns
  int32_t ScrollBarWidth = 0;  // of a vertical scroll bar: wrapping at the window edge keeps off it
  int32_t TopMargin = 0;       // y of the top line
};

struct TMemoPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TMemoPoint&) const = default;
};

// Values for SetScrollInfo, already divided by Scale (the range stays below 32000 steps).
struct TMemoScrollBar {
  int32_t Min = 0, Max = 0, Page = 0, Pos = 0;
};
struct TMemoScrollInfo {
  TMemoScrollBar Horz, Vert;
  int32_t Scale = 1;
  // Every line fits and the view is scrolled: scroll back to line 0 instead of setting the bars.
  bool BackToTop = false;
};

class TMemoModel : private TDocumentClient {
public:
  // Shows a document of its own until SetTextStore gives it another.
  TMemoModel();
  ~TMemoModel() override;
  TMemoModel(const TMemoModel&) = delete;
  TMemoModel& operator=(const TMemoModel&) = delete;

  // --- Document, settings, parser, clients ---
  TTextStore& Store() const { return *FStore; }
  TTextDocument& Document() const { return *FDoc; }
  // Shows another document (kept by the caller); none: back to the model's own.
  void SetTextStore(TTextStore* store);
  // The settings the model lays out and edits with (options, tab stops, wrap column, block indent,
  // no-wrap characters); none: defaults. Call SettingsChanged after changing them.
  void SetSettings(const TSM_Settings* settings);
  const TSM_Settings* Settings() const { return FSettings; }
  // The option flags in force (the settings' options, changed by SetOptions/SetWordWrap).
  uint32_t Options() const { return FOptions; }
  void SetOptions(uint32_t options);
  // Takes the settings again: tab stops (a width <= 0 is refused), wrap, then re-wraps and repaints.
  void SettingsChanged();
  // The highlighting parser; none: no highlighting. Re-scans the whole text.
  void SetParser(const TCustomSourceMemoParser* parser);
  const TCustomSourceMemoParser* Parser() const { return FRescan.Parser(); }
  void AddClient(TMemoClient* client) { FClients.Add(client); }
  void RemoveClient(TMemoClient* client) { FClients.Remove(client); }

  // Replaces the whole text (a load): selection, view and undo start afresh, lines are wrapped and
  // coloured. Line ends of any form become the store's.
  void SetText(std::string_view text);
  // The same with a load built beside the text (a file read a piece at a time), which must be complete.
  void LoadText(TStoreLoad& load);
  // The whole text, line ends as CR LF unless the store holds raw text.
  std::string GetText() const { return FStore->GetText(); }
  int32_t TextLength() const { return FStore->TextLength(); }
  int32_t LineCount() const { return FStore->NodeCount(); }

  // --- Selection and caret ---
  int32_t Anchor() const { return FAnchor; }
  int32_t Caret() const { return FCaret; }
  // Sets both ends (clamped into the text); tells the clients when it moved.
  void SetSelection(int32_t anchor, int32_t caret);
  bool SelectionEmpty() const { return FAnchor == FCaret; }
  int32_t GetSelStart() const { return FAnchor < FCaret ? FAnchor : FCaret; }
  // The start of the character that holds offset, or with forward the start of the next one when
  // offset lies inside a character: a UTF-8 character of several bytes is one step of the caret.
  int32_t CharBoundary(int32_t offset, bool forward) const;
  // The offset after the character at offset (its last byte included).
  int32_t NextCharOffset(int32_t offset) const;
  int32_t GetSelEnd() const { return FAnchor < FCaret ? FCaret : FAnchor; }
  // In external characters (see the units above), for reading and for writing alike.
  int32_t GetSelLength() const;
  void SetSelLength(int32_t length);
  void SetSelStart(int32_t position) { SetSelection(position, position); }
  // The selected text, line ends as CR LF unless raw.
  std::string GetSelText() const;
  // Store offset <-> external position (line ends counted twice unless raw).
  int32_t ToExternal(int32_t offset) const;
  int32_t FromExternal(int32_t position) const;

  bool InsertMode = true;     // false: overwrite
  bool ReadOnly = false;
  bool WantReturns = true;
  bool WantTabs = true;
  int32_t DesiredColumn = 0;  // the column vertical moves aim at
  int32_t DesiredX = -1;      // the caret's x they aim at, from its row's left edge (-1: the column's)
  bool InVirtualSpace = false;
  int32_t VirtualColumn = 0;  // the caret's column while it stands beyond its line's end

  // --- Editing ---
  // Replaces the selection by the text (its length carried: NUL and control bytes are kept), in
  // undo group 24; the caret stands after the inserted text. Returns the characters inserted.
  int32_t ReplaceSelection(std::string_view text);
  // Inserts at the anchor without touching the selection first; returns the characters stored.
  int32_t InsertAtAnchor(std::string_view text);
  // Removes count characters from start.
  void DeleteRange(int32_t start, int32_t count);
  // Empties the document and its undo log.
  void Clear();
  // A typed character: Enter, Tab, printable characters; auto-indent, overwrite and Tab fill.
  // Sets key to 0 when it handled it.
  void KeyPress(char& key);
  // The blanks (tabs and blanks by the settings) that fill from one column to another; inserted at
  // the caret unless buildOnly.
  std::string FillToColumn(int32_t fromColumn, int32_t toColumn, bool buildOnly);
  // The Tab key when tabs are not typed as characters: fills to the next tab stop (smart tab: to the
  // next word start on the nearest longer line above).
  void TabFill();
  // Indents (count 0: the settings' block-indent step; flags bit 0: tabs) or unindents the lines of
  // the selection, in undo group 19 / 20.
  void BlockIndent(int32_t count, uint32_t flags);
  void BlockUnindent(int32_t count);
  // Undo groups around a user action; the selection is recorded at both ends.
  void BeginUndoGroup(int32_t id);
  void EndUndoGroup(int32_t id);
  // One step of undo or redo: the group before (after) the current position; false when there is
  // none. The selection of that moment comes back; lines are re-wrapped and re-scanned.
  bool UndoStep();
  bool RedoStep();
  // What the user's Undo and Redo do: one group, and with it the typing or single-character
  // deletion groups next to it that follow on from one another.
  bool Undo();
  bool Redo();
  bool CanUndo() const;
  bool CanRedo() const;
  bool Modified() const { return FDoc->Modified(); }

  // --- Layout ---
  TLineLayout& Layout() { return FLayout; }
  const TLineLayout& Layout() const { return FLayout; }
  // The window's measure of its text font (kept by the window); none: fixed pitch, 8 pixels.
  void SetMeasure(const TTextMeasure* measure);
  // The window's geometry; the wrap width follows the client width when the wrap column is 0.
  void SetMetrics(const TMemoMetrics& metrics);
  const TMemoMetrics& Metrics() const { return FMetrics; }
  bool GetWordWrap() const;
  void SetWordWrap(bool on);
  // The wrap column (0: the window edge).
  void SetWrapColumn(int32_t column);
  int32_t GetDefaultTabStop() const { return FLayout.TabStops().Width(); }
  // Raises ESourceMemo "=Illegal default tab stop value, must be > 0" for 0 or below.
  void SetDefaultTabStop(int32_t width);
  int32_t NextTabStop(int32_t column) const { return FLayout.TabStops().NextTabStop(column); }
  void Rewrap(TLineNode* first, TLineNode* last);
  void RewrapAll();
  // The display copy of a line, its selection columns set from the model's selection.
  const TExpandedLine& ExpandLine(const TLineNode* node);

  // --- Position mapping ---
  // The node holding the offset (the last node past the end) and its start offset.
  TLineNode* GetLineAtOffset(int32_t offset, int32_t* nodeStart = nullptr) const;
  // The node of a display line (the last one when beyond), its start offset.
  TLineNode* NodeOfLine(int32_t line, int32_t* nodeStart = nullptr) const;
  // Offset minus its line's start, at most the line's length.
  int32_t ColumnInLine(int32_t offset) const;
  int32_t OffsetToColumn(const TLineNode* node, int32_t offset) const { return FLayout.OffsetToColumn(node, offset); }
  int32_t ColumnToOffset(const TLineNode* node, int32_t column) const { return FLayout.ColumnToOffset(node, column); }
  // The line of the file (1-based) that a display line begins; 0 for a row that goes on with the
  // line above it (a further segment of a long line, a word-wrapped row) and outside the text.
  int32_t FileLineOfRow(int32_t line) const;
  // The lines of the file: its line ends plus one.
  int32_t FileLineCount() const { return FStore->LineEndCount() + 1; }
  // Logical line and column, both 1-based, of an offset, and back (columns count characters).
  void PosToLineCol(int32_t offset, int32_t* line, int32_t* column) const;
  int32_t LineColToPos(int32_t line, int32_t column) const;
  // The caret at a tab-expanded column of a display line (1-based), and back.
  void SetCaretLineCol(int32_t column, int32_t line);
  void GetCaretLineCol(int32_t* column, int32_t* line) const;
  // The offset under a client point (on a collapsed region's marker: the offset after the region,
  // which is remembered as the one under the mouse).
  int32_t OffsetFromPoint(int32_t x, int32_t y);
  // The display line of the row at a client y (the last row below the text).
  int32_t RowAtY(int32_t y) const;
  // The same without remembering anything: marker gets the collapsed region whose marker is at the
  // point (none elsewhere).
  int32_t HitTest(int32_t x, int32_t y, TEdObjectItem** marker) const;
  // The region under the mouse is no longer known (it may be gone).
  void ForgetRegionUnderMouse() { FHotRegion = nullptr; }
  TEdObjectItem* RegionUnderMouse() const { return FHotRegion; }
  // The client point of an offset; (-1, -1) above the view.
  TMemoPoint PointFromOffset(int32_t offset) const;
  // The row that shows an offset (text inside a collapsed region shows on the row where the region
  // begins), and the offset's pixels from that row's left edge.
  const TLineNode* RowOfOffset(int32_t offset, int32_t* rowX) const;
  // Vertical moves aim at the caret's column and at the x it is drawn at (a fold counts its marker's
  // width, a proportional font its characters'), or at a column alone (beyond a line's end).
  void AimAtCaret();
  void AimAtColumn(int32_t column) {
    DesiredColumn = column;
    DesiredX = -1;
  }
  // Where a vertical move aimed as the last AimAt said lands on a row: at the aimed x (a fold under it
  // gives a place inside it, which the move passes in its direction), else at the column.
  int32_t RowOffsetAimedAt(const TLineNode* node, int32_t nodeStart) const;
  TMemoPoint CaretPoint() const { return PointFromOffset(FCaret); }

  // --- View ---
  int32_t TopLine() const { return FTopLine; }
  int32_t TopOffset() const;
  // The first visible line counting only lines not hidden by collapsed regions.
  int32_t TopLineIndex() const;
  // The horizontal scroll position, in columns of the average character width from every row's
  // left edge (a row with folds shows as many pixels of the same stretch as one without).
  int32_t FirstColumn() const { return FFirstColumn; }
  // The pixels scrolled off at the left, and the width of one column.
  int32_t ScrollX() const { return FFirstColumn * ColumnWidth(); }
  int32_t ColumnWidth() const { return std::max(1, FMetrics.CharWidth); }
  int32_t VisibleLines() const;
  int32_t VisibleColumns() const;
  int32_t LongestLineLength() const { return FStore->LongestLine(); }
  // Moves the view (clamped); tells the clients when it moved.
  void ScrollTo(int32_t left, int32_t top);
  // Brings the caret into view (vertically line by line, horizontally in steps of 8 columns).
  void EnsureCaretVisible();
  // The scroll bars' values; horizontal wanted only without word wrap.
  TMemoScrollInfo ScrollBars(bool horizontal, bool vertical) const;
  // The top line for a vertical scroll bar position (scaled, hidden lines skipped).
  int32_t LineFromScrollPos(int32_t pos) const;
  int32_t NextVisibleLine(int32_t line) const;
  int32_t PrevVisibleLine(int32_t line) const;
  int32_t LineToY(int32_t line) const;
  int32_t XToVisualColumn(int32_t x) const;

  // --- Change flags ---
  uint8_t ChangeFlags() const { return FChangeFlags; }
  // The flags gathered since the last call, cleared.
  uint8_t TakeChangeFlags();

  // --- Highlighting ---
  TRescanner& Rescanner() { return FRescan; }
  void Rescan();
  void RescanFromLine(int32_t line);
  void RescanAll();
  void InvalidateTokens();
  // Painting calls this for the lines it is about to draw: lines without a token cache are lexed
  // (from the nearest line before them whose lexer state is known).
  void PrepareLines(int32_t first, int32_t last) { FRescan.EnsureScanned(first, last); }
  // A line's token bytes, lexed again when only its start state is kept; none without a parser.
  // Valid until the next read of tokens or the next edit.
  const uint8_t* LineTokens(const TLineNode* node) const { return FRescan.Tokens(node); }
  // The run of characters around the offset with the same token byte (at most 4096); false when
  // the text has no highlighting.
  bool GetTokenAt(int32_t offset, int32_t* start, std::string* text) const;

private:
  bool Replay(bool redo, bool joined);
  // TDocumentClient: every change of the text, whoever makes it.
  void DocumentChanging(TTextStore& store, const TTextChange& change) override;
  void DocumentChanged(TTextStore& store, const TTextChange& change) override;
  void DocumentLoaded(TTextStore& store) override;
  void DocumentBatch(TTextStore& store, bool begins) override;
  void DocumentFreed(TTextStore& store) override;

  void AttachStore(TTextStore* store);
  void ApplySettings();
  void UpdateWrapWidth();
  // After an editing operation: re-scan, caret into view, tell the clients.
  void FinishEdit();
  TUndoSelection Selection() const { return {FAnchor, FCaret}; }
  void SetSelectionQuiet(int32_t anchor, int32_t caret);
  void InsertTyped(char c);
  // Moves the caret behind any collapsed region that holds it.
  void CaretOutOfRegions();
  // The character at the offset lies inside a collapsed region.
  bool InCollapsedRegion(int32_t offset) const;
  std::string LineIndentAt(int32_t offset) const;
  void Invalidate(int32_t first, int32_t last);
  // Count of line ends before an offset (the logical line it stands on, 0-based).
  int32_t LineEndsBefore(int32_t offset) const;
  class TEditScope;
  friend class TEditScope;
  // Keywords rewritten to their case after one edit at most (each is its own undo step).
  static constexpr int kMaxCaseRewrites = 256;

  std::unique_ptr<TTextStore> FOwnStore;
  TTextStore* FStore = nullptr;
  std::unique_ptr<TTextDocument> FDoc;
  const TSM_Settings* FSettings = nullptr;
  TLineLayout FLayout;
  mutable TRescanner FRescan;  // reading tokens may lex a line again
  TMemoMetrics FMetrics;
  const TTextMeasure* FMeasure = nullptr;
  TClientList<TMemoClient> FClients;
  int32_t FAnchor = 0, FCaret = 0;
  int32_t FTopLine = 0, FFirstColumn = 0;
  int32_t FWrapColumn = 0;
  uint32_t FOptions = 0;
  bool FInDocumentChange = false;  // a change of the document is being told: the text is not ours to change
  bool FNoCaseRewrite = false; // undo and redo: a keyword put back as it was is not rewritten again
  uint8_t FChangeFlags = 0;
  TEdObjectItem* FHotRegion = nullptr;
  int32_t FEditDepth = 0;  // editing operations in progress: finish once, at the outermost
  int32_t FBatchDepth = 0;  // batches of document changes being told (each holds an edit open)
  int32_t FInvalidFirst = -1, FInvalidLast = -1;
  bool FScrollRangeChanged = false;
  bool FCaretMoved = false;
  bool FScrolled = false;
  bool FLongestShrinks = false;  // a deletion touched the longest line, or a line end cut it
  int32_t FLinesBefore = 0;
};
