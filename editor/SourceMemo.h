// The colouring text-editor window: one document shown through a parser with its settings, driven by
// the standard edit-control messages and a private set of its own. The window routes messages, keeps
// the view (top line, left column, scroll bars, caret) and paints; the text changes through the
// document's one change path.
#pragma once
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/AnsiText.h"
#include "classlib/Controls.h"
#include "classlib/ImgList.h"
#include "classlib/WinGuards.h"
#include "editor/ColumnBlock.h"
#include "editor/EditorSettings.h"
#include "editor/MemoFile.h"
#include "editor/MemoLines.h"
#include "editor/MemoModel.h"
#include "editor/RangeObjects.h"
#include "editor/Regions.h"
#include "editor/Parser.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"

class TFindDialog;
class TReplaceDialog;
class TFindReplace;

// The memo's private messages (sent with Perform; see the message handlers for each one's use).
enum : UINT {
  SM_SELECTION = 0xC00,       // get/set the selection pair (LParam: TSelectionPair*)
  SM_OPTIONS = 0xC01,         // get/set the option flags
  SM_REPLACESEL = 0xC02,      // replace the selection (LParam: zero-terminated text or nullptr)
  SM_UPDATELOCK = 0xC05,      // get/set the update lock
  SM_INSERTSTREAM = 0xC06,    // insert a stream's text at the selection (LParam: TStream*)
  SM_WRITESEL = 0xC07,        // write the selection to a stream (LParam: TStream*)
  SM_MODIFIED = 0xC08,        // get/set the modified state
  SM_TOPLINE = 0xC09,         // get/set the top line
  SM_LEFTCOLUMN = 0xC0A,      // get/set the first visible column
  SM_FIND = 0xC0B,
  SM_REPLACEDIALOG = 0xC0C,
  SM_SELTOBUFFER = 0xC0D,     // the selection's bytes (LParam: TMemoBuffer* or 0); Result their count
  SM_CANREDO = 0xC0E,
  SM_REDO = 0xC0F,
  SM_BLOCKINDENT = 0xC10,
  SM_BLOCKUNINDENT = 0xC11,
  SM_SETTINGSCHANGED = 0xC12,
  SM_SETTOKENS = 0xC13,       // store style bytes into lines (WParam: TLineRange* or 0, LParam: TMemoBuffer*)
  SM_GETTOKENS = 0xC14,       // copy style bytes out of lines (WParam: TLineRange* or 0, LParam: TMemoBuffer*)
  SM_UNDOSTACK = 0xC15,       // get/set the undo stack
  SM_DOCUMENT = 0xC18,        // 0: write the document into LParam; 1: show the document LParam
  SM_RESCANSTART = 0xC21,     // get/set the re-scan start line
  SM_VERSION = 0xC40,         // the component's version text
  SM_UNDODROPPED = 0xC41,     // posted to itself: the undo log dropped its oldest steps, the user is told
};

// Flags of SM_WRITESEL: what is written of the selection (the first that is set wins).
enum : WPARAM {
  swfLineFeeds = 1,     // plain text, an LF after every line end's CR
  swfRtf = 2,
  swfHtml = 4,
  swfCrLf = 8,          // plain text, CR LF
  swfRegions = 0x200,   // with its collapsed regions, serialised
};

// Save formats of the memo.
enum : int { msfText = 0, msfRtf = 1, msfHtml = 2, msfSelectionCrLf = 3 };

class TStream;

// Flag word of the private get/set messages.
enum : WPARAM { smfSet = 1, smfNoRedraw = 2 };

// Change flags of the window, besides the model's (caret moved, text changed, scrolled, typed).
enum : uint8_t {
  mcfRepaintAll = 4,
  mcfSettings = 8,
  mcfInsertMode = 32,
  mcfOptions = 64,
};

struct TSelectionPair {
  int32_t Anchor = 0;
  int32_t Caret = 0;
};

// A caller's buffer with its size in bytes: nothing is read or written beyond it.
struct TMemoBuffer {
  char* Data = nullptr;
  int32_t Size = 0;
};

// Display lines, both included.
struct TLineRange {
  int32_t First = 0;
  int32_t Last = 0;
};

enum class TMemoScrollBars { msbNone, msbHorizontal, msbVertical, msbBoth };
enum class TMemoBorderStyle { mbsNone, mbsSingle };

using TMemoChangeEvent = std::function<void(TObject* Sender, int32_t Position, int32_t Count)>;
using TDropFilesEvent = std::function<void(TObject* Sender, const std::vector<std::string>& Files, TPoint Point)>;
// Range objects drawn over the text: the event draws the range in the rectangle (clipped to the row).
using TRangePaintEvent = std::function<void(TObject* Sender, HDC DC, TRangeObject* Range, const TRect& Rect)>;
// Draws a collapsed region's marker with its top-left at the point, and gives back in the point's x
// the x after it.
using TCollapsedMarkerEvent = std::function<void(TObject* Sender, TEdObjectItem* Region, HDC DC, TPoint& Point)>;
// The width that a collapsed region's marker is drawn in, measured on a context with the text font.
using TCollapsedMarkerMeasureEvent = std::function<void(TObject* Sender, HDC DC, int& Width)>;
// A search found nothing: the event takes the place of the memo's message.
using TSearchNotFoundEvent = std::function<void(TObject* Sender, const std::string& SearchText)>;
using TGutterLineEvent = std::function<void(TObject* Sender, TLineNode* Line, const TRect& Rect, HDC DC)>;
// Answers whether a character belongs to a word (or may start one) in place of the memo's rule.
using TCharTestEvent = std::function<bool(TObject* Sender, char C)>;
using TBookmarkEvent = std::function<void(TObject* Sender, int Number)>;
// A click in the gutter: the 1-based line (in word wrap the logical line's first display line).
using TGutterClickEvent = std::function<void(TObject* Sender, int32_t Line)>;
// A click on, or the mouse over, a line's glyph rectangle: the line, the y of the mouse and the line's
// offset.
using TGutterGlyphEvent = std::function<void(TObject* Sender, TLineNode* Line, int Y, int32_t Offset)>;
// A click on a range object; true ends the memo's own handling of the click.
using TRangeClickEvent =
    std::function<bool(TObject* Sender, TMouseButton Button, TShiftState Shift, TRangeObject* Range, int X, int Y)>;
using TRangeNotifyEvent = std::function<void(TObject* Sender, TRangeObject* Range)>;
using TRangeHoverEvent = std::function<void(TObject* Sender, TShiftState Shift, TRangeObject* Range, int X, int Y)>;
using TTripleClickEvent = std::function<void(TObject* Sender, TPoint Point, int32_t Offset)>;
using THotTokenClickEvent = std::function<void(TObject* Sender, const std::string& Text, uint8_t Token)>;
// Runs the drag of the selection with the effects allowed (DROPEFFECT_...); returns the effect of a
// completed drop, DROPEFFECT_NONE when none happened.
using TSelectionDragEvent = std::function<DWORD(TObject* Sender, DWORD AllowedEffects)>;

// Fonts for the memo's text and for the styles of its settings, made for the screen or a printer.
HFONT CreateFontFor(const std::string& name, int size, uint8_t charSet, HDC printer, uint8_t styleBits);

// How wide the memo's text font draws each character, measured once per font.
class TFontMeasure final : public TTextMeasure {
public:
  void Measure(HFONT font);
  int32_t CharWidth(uint8_t c) const override { return widths_[c < 32 ? '.' : c]; }
  int32_t FixedCharWidth() const override { return fixedPitch_ ? fixedWidth_ : 8; }
  bool FixedPitch() const override { return fixedPitch_; }
  const int32_t* WidthTable() const override { return widths_.data(); }
  // A folded region's marker: as wide as it is drawn (one fixed character width until told).
  int32_t FoldedWidth(const TEdObjectItem&) const override { return foldedWidth_ > 0 ? foldedWidth_ : FixedCharWidth(); }
  void SetFoldedWidth(int32_t width) { foldedWidth_ = width; }
  int32_t AverageWidth() const { return average_; }
  int32_t TextHeight() const { return height_; }
  int32_t Leading() const { return leading_; }

private:
  std::array<int32_t, 256> widths_{};
  int32_t fixedWidth_ = 8, average_ = 7, height_ = 17, leading_ = 1, foldedWidth_ = 0;
  bool fixedPitch_ = true;
};


using TClipboardFormatEvent = std::function<void(TObject* Sender, uint16_t& Flags)>;
using TPrintPageStartEvent = std::function<void(TObject* Sender, TRect& Rect)>;

class TCustomSourceMemo : public TCustomControl, public TParserClient, public TMemoClient, public TRangeObjectsClient {
public:
  explicit TCustomSourceMemo(TComponent* owner);
  ~TCustomSourceMemo() override;

  // ---- The model, the document, the settings and the parsers. ----
  TMemoModel& Model() { return model_; }
  const TMemoModel& Model() const { return model_; }
  TTextStore& Store() const { return model_.Store(); }
  TTextDocument& Document() const { return model_.Document(); }
  // The settings in use: the active parser's, else the memo's own.
  TSM_Settings& Settings() const { return *settings_; }
  TSM_Settings& OwnSettings() const { return *ownSettings_; }
  // Parser slots 1..6; the active one colours the text.
  void SetParser(int slot, TSourceMemoParser* parser);
  TSourceMemoParser* Parser(int slot) const;
  // Raises ESourceMemo "Parser index out of range" outside 1..6.
  void SetActiveParser(int slot);
  int ActiveParserIndex() const { return activeSlot_; }
  TSourceMemoParser* ActiveParser() const { return Parser(activeSlot_); }

  // ---- Text and selection. ----
  std::string GetText() const override;
  int32_t SelStart() const { return model_.GetSelStart(); }
  int32_t SelEnd() const { return model_.GetSelEnd(); }
  int32_t Anchor() const { return model_.Anchor(); }
  int32_t CaretOffset() const { return model_.Caret(); }
  // External length: a line end counts two unless the document holds raw text.
  int32_t GetSelLength() const { return model_.GetSelLength(); }
  void SetSelStart(int32_t position) { SetSelection(position, position); }
  void SetSelLength(int32_t length);
  std::string GetSelText() const { return model_.GetSelText(); }
  void SetSelection(int32_t anchor, int32_t caret);
  void ReplaceSelection(const char* text);
  // The same with every byte of text, NUL bytes too.
  void ReplaceSelection(const std::string& text);
  // A keyboard command 0-47 (cursor moves, deleting, clipboard, indenting, bookmarks, undo) on the
  // selection; extend keeps the anchor. Other numbers do nothing.
  virtual void ExecuteCommand(int command, bool extend);
  // Word characters: letters, digits, "_", "'" and "-" (so "font-family" and "nav-item" are one
  // word, and ":", ";", "{", "}", "(" and "," end one); a word starts with a letter or "_".
  bool IsWordChar(char c) const;
  bool IsWordStartChar(char c) const;
  TCharTestEvent OnIsWordChar, OnIsWordStartChar;
  // With the virtual-space option as well, the caret may stand beyond the end of its line.
  bool VirtualSpace = true;
  bool VirtualSpaceAllowed() const;
  bool InVirtualSpace() const { return model_.InVirtualSpace; }
  // The caret's tab-expanded column (beyond the line's end in virtual space).
  int32_t CaretColumn() const { return model_.InVirtualSpace ? model_.VirtualColumn : model_.DesiredColumn; }
  // Numbered bookmarks 0-9 (one per line): toggled on the caret's line, and jumped to. A number
  // outside 0-9 raises ESourceMemo.
  void SetBookmark(int number);
  void GotoBookmark(int number);
  TBookmarkEvent OnBookmark;
  bool ReadOnly() const { return model_.ReadOnly; }
  void SetReadOnly(bool on);
  bool InsertMode() const { return model_.InsertMode; }
  void SetInsertMode(bool on);
  bool WantTabs() const { return model_.WantTabs; }
  void SetWantTabs(bool on) { model_.WantTabs = on; }
  bool WantReturns() const { return model_.WantReturns; }
  void SetWantReturns(bool on) { model_.WantReturns = on; }
  bool HideSelection = true;
  bool Modified() const { return model_.Modified(); }

  // Empties the text and its undo log.
  void Clear();

  // ---- Files and streams. ----
  // Replaces the text with the file's (EFOpenError when it cannot be read, or is written in a form
  // the editor cannot show); the undo log starts afresh.
  void LoadFromFile(const std::string& fileName);
  // Replaces the text with the rest of the stream.
  virtual void LoadFromStream(TStream& stream);
  // Writes the text in the save format to a new file that then replaces the old one; false when
  // that failed (reported; the old file is untouched).
  bool SaveToFile(const std::string& fileName);
  // Whether bytes are those of the file last read (LoadFromFile) or written (SaveToFile), compared by
  // digest: a file another program rewrote keeping its size and time of last write reads otherwise.
  bool IsFileAsReadOrWritten(std::string_view bytes) const { return fileBytes_.SameWhole(bytes); }
  // Writes the text in the save format at the stream's position (EFileSaveError when the stream is
  // none or keeps refusing the bytes).
  virtual void SaveToStream(TStream* stream);
  // Writes the selection as RTF or HTML (SM_WRITESEL, the RTF and HTML save formats).
  virtual void ExportSelection(TStream& stream, bool html);
  // True while a load runs.
  bool Loading() const { return loading_; }
  // The bytes a load reads at a time: a file is never held whole while its lines are made (tests
  // make it small, to put the ends of the pieces everywhere in a text).
  static inline size_t LoadPieceBytes = size_t{1} << 20;
  int SaveFormat = msfText;
  // A save keeps the undo log (and sets its save point) instead of clearing it.
  bool KeepUndoOnSave = false;
  // The line ends that plain text is saved with: those of the file loaded last.
  const TLineBreakForm& LineBreaks() const { return lineBreaks_; }
  // How plain text is written to a file: the form of the file loaded last (Plain for new text). A save
  // that had to leave a form which cannot hold the text's characters tells the new form here.
  TFileEncoding Encoding = TFileEncoding::Plain;
  // The text as a list of lines.
  TSourceMemoStrings& Lines();

  // ---- Clipboard. ----
  // Bit 0: the selection goes on the clipboard as CF_TEXT too, bit 1: as RTF too. The private
  // format (the text with its collapsed regions) always goes.
  uint32_t ClipboardOptions = 1;
  // Errors of the clipboard (held by another program) raise EClipboardError.
  void CopyToClipboard();
  // Copies, then deletes the selection (undo group 17); nothing when read-only.
  void CutToClipboard();
  // The richest format offered replaces the selection (undo group 16); nothing when read-only.
  void PasteFromClipboard();
  // May change the paste flags (cpf... of MemoClipboard.h) before the format is chosen.
  TClipboardFormatEvent OnPasteFormat;
  static UINT HtmlFormat();

  // ---- OLE drag and drop. ----
  // A data object holding the selection as it is now (CF_TEXT and the private format); the caller
  // owns the reference.
  IDataObject* CreateDataObject() const;
  // The memo's drop target (registered with its window while it has one); not an added reference.
  IDropTarget* DropTarget() const { return dropTarget_; }
  // Drags the selection out (DoDragDrop); returns the effect of the drop. A move to another window
  // deletes the selection here; a drop into this memo moves or copies within it as one undo step.
  DWORD StartOleDrag(DWORD allowedEffects);
  // Inserts dropped data at the drop position (the drop target calls it); the effect carried out.
  DWORD DropText(const std::string& text, uint16_t flags, DWORD effect);
  // May change the drop flags (cpf... of MemoClipboard.h) before the format is read.
  TClipboardFormatEvent OnDropFormat;
  bool DragOverState() const { return dragOver_; }
  int32_t DropCaretPosition() const { return dropPosition_; }
  // Shows the drop caret at the character under a client point; (-1, -1) takes it away.
  void SetDropPoint(TPoint p);
  // A point dragged over near the text's edges moves the view a line or a column that way; true
  // when it moved.
  bool DragScroll(TPoint p);

  // ---- View. ----
  int32_t TopLine() const { return model_.TopLine(); }
  int32_t LeftColumn() const { return model_.FirstColumn(); }
  int LineHeight() const { return lineHeight_; }
  int CharWidth() const { return measure_.AverageWidth(); }
  bool FixedPitch() const { return measure_.FixedPitch(); }
  // Left edge of the text: the margin, after the gutter when it is shown.
  int TextLeft() const;
  // The gutter's width: the settings' width, wider when the line numbers need more room.
  int GutterWidth() const;
  // The client area less a flat scroll bar that is shown (flat bars are drawn inside it).
  int TextAreaWidth() const;
  int TextAreaHeight() const;
  void ScrollTo(int32_t left, int32_t top, bool autoScroll, bool redraw);
  // How the bars are brought up to date. A change of a bar's range alone (a line growing, a line
  // added, the thumb where it was) may wait for a pause in the typing: setting a bar redraws it,
  // which can cost more than the key itself, and a key after key would redraw it for every one. A
  // bar whose position or page changes gets its range with it at once, but for a typed character
  // or a caret key that scrolled the view (buTyped): its text is shown first, and the bars follow a
  // moment after (kBarFollowMs), not after the pause.
  enum class TBarUpdate : uint8_t { buNow, buRangeMayWait, buTyped };
  void UpdateScrollBars(TBarUpdate how = TBarUpdate::buNow);
  // A range waits to be set (the pause ends it, and so does the user reaching for a bar), or a
  // key's bar position waits for its moment.
  bool ScrollRangeWaiting() const { return barWaits_[0] || barWaits_[1]; }
  // How long the typing must rest before a waiting range is set.
  static constexpr unsigned kScrollRangePauseMs = 250;
  // How long after a typed key that scrolled the view its bars are drawn.
  static constexpr unsigned kBarFollowMs = 30;
  void EnsureCaretVisible();
  // Client point of an offset ((-1, -1) above the view) and the offset at a client point.
  TPoint PointFromOffset(int32_t offset) const;
  // Where the caret is drawn (past the line's end in virtual space).
  TPoint CaretPoint() const;
  int32_t OffsetFromPoint(TPoint p);
  TMemoScrollBars ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TMemoScrollBars bars);
  // Flat scroll bars where the common controls offer them (the plain ones otherwise), in a style:
  // 0 Encarta, 1 flat, 2 regular. A change makes the window again.
  bool FlatScrollBars() const { return flatWanted_; }
  void SetFlatScrollBars(bool on);
  int FlatScrollStyle() const { return flatStyle_; }
  void SetFlatScrollStyle(int style);
  // Whether the window's bars are flat ones now.
  bool FlatScrollBarsInUse() const { return flatInUse_; }
  // Whether a bar (SB_HORZ, SB_VERT) is shown.
  bool ScrollBarShown(int bar) const;
  TMemoBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TMemoBorderStyle style);
  // Whether the caret's line is framed.
  bool CaretLineFrame = false;
  // Line numbers in the gutter.
  bool LineNumbers = false;
  // Colours that take the place of the runs' while the memo is disabled, and of the unselected
  // characters' while it is read-only. The text and background colours apply each under its own
  // switch; a change is seen at the next paint.
  struct TStateColors {
    bool On = false;
    bool TextOn = false;
    bool BackOn = false;
    int32_t TextColor = 0;
    int32_t BackColor = 0;
  };
  TStateColors DisabledColors{true, false, true, 0x000000, 0xC0C0C0};
  TStateColors ReadOnlyColors{false, true, true, 0xC0C0C0, 0xFFFFFF};

  // ---- Fonts. ----
  HFONT TextFont() const { return textFont_.Get(); }
  // The font of the gutter's line numbers: the settings' second font (none: the text font).
  HFONT GutterFont() const { return gutterFont_.Get(); }
  void RecalcFontMetrics();

  // ---- Events. ----
  TNotifyEvent OnChange;
  // What changed, while OnChange runs: the model's flags (mcfCaretMoved, mcfTextChanged, mcfTyped...)
  // and the window's.
  uint8_t PendingChangeFlags() const { return changeFlags_; }
  TMemoChangeEvent OnTextChange;
  TGutterLineEvent OnGutterLine;
  TRangePaintEvent OnPaintRange;
  TCollapsedMarkerEvent OnPaintCollapsedMarker;
  // Asked whenever the fonts are measured (RecalcFontMetrics): rows are laid out, clicked and
  // scrolled with the markers as wide as this says. Unassigned: one character.
  TCollapsedMarkerMeasureEvent OnMeasureCollapsedMarker;
  // Files dropped from the shell (accept-files option on).
  TDropFilesEvent OnDropFiles;

  // ---- Mouse. ----
  TGutterClickEvent OnGutterClick;
  TGutterGlyphEvent OnGutterGlyphClick, OnGutterGlyphHover;
  TRangeClickEvent OnRangeClick, OnRangeDblClick;
  TRangeHoverEvent OnRangeEnter, OnRangeLeave;
  TTripleClickEvent OnTripleClick;
  TNotifyEvent OnHotTokenHover;
  THotTokenClickEvent OnHotTokenClick;
  // Runs the drag of the selection in place of the memo's own OLE drag; answers the effect of the
  // drop (a move leaves the selection, still there, to be deleted here).
  TSelectionDragEvent OnDragSelection;
  // The cursor over tokens whose style is hot (a link).
  TCursor HotTokenCursor = crHandPoint;
  // The token byte of the character under the mouse (255 when the mouse is over no character), at
  // an offset (0 when none), and the text of the run around the mouse with the same token byte.
  uint8_t TokenUnderMouse();
  uint8_t TokenAt(int32_t offset) const;
  std::string TokenTextUnderMouse();
  bool OverHotToken() const { return overHotToken_; }
  bool OverMargin() const { return overMargin_; }
  bool MarginDragging() const { return marginDragging_; }
  // The drag of the selection: while it runs, and what a drop into this memo leaves for its end.
  bool Dragging() const { return dragging_; }
  // Where a drop into this memo put the text (-1: none); set by the drop target.
  int32_t DropPosition = -1;
  // The drop target opened undo group 13 for the drop: the drag's end closes it.
  bool DropGroupOpen = false;

  // The gutter's glyphs (bookmarks 0-9, an unnumbered mark, breakpoints).
  TImageList& GutterImages() const { return *gutterImages_; }
  // The clipboard format of text with collapsed regions.
  static UINT CustomTextFormat();
  UINT RichTextFormat() const { return rtfFormat_; }

  // Paints the rows that meet a client rectangle into a device context.
  void PaintTo(HDC dc, const TRect& area);

  // ---- Export. ----
  // The selection as an HTML page or an RTF document with the highlighting's colours and font
  // styles, titled with FileName; written at the stream's position.
  void ExportHtml(TStream& stream);
  void ExportRtf(TStream& stream);

  // ---- Searching. ----
  // Searches from the selection (the flags of SM_FIND, without a dialog) and selects the match;
  // true with the match's start. A bad expression is shown to the user.
  bool SearchText(const std::string& text, int32_t& position, uint32_t flags);
  // The groups of the last regular-expression match (the index clamped to the count).
  std::string MatchGroup(int index);
  int MatchGroupCount();
  // OnSearchNotFound, else the message that the text was not found.
  void ShowNotFound(const std::string& text);
  TSearchNotFoundEvent OnSearchNotFound;
  // The dialogs, made on first use (nullptr before).
  TFindDialog* FindDialog() const { return findDialog_.get(); }
  TReplaceDialog* ReplaceDialog() const { return replaceDialog_.get(); }

  // ---- Printing. ----
  // Prints the lines of the selection on the program's printer (Printer()), with the header, page
  // numbers and line numbers that the options ask for. Errors of the printer pass to the caller.
  void PrintSelection();
  bool Printing() const { return printing_; }
  // The page printed on: the printer's page, or PrintPage when UsePrinterPage is off.
  bool UsePrinterPage = true;
  TRect PrintPage{0, 0, 2550, 3300};
  bool PrintBlackOnWhite = true;
  // The file name printed in the header and given to the print job.
  std::string FileName;
  // Each page may have its printable rectangle changed.
  TPrintPageStartEvent OnPrintPageStart;

  // ---- Column (block) selection. ----
  // Possible with a fixed-pitch font while the caret may stand beyond line ends (smoVirtualSpace):
  // then Alt with a drag of the mouse, or with Shift and the arrow keys, selects a block. Copy and
  // cut take the block's lines; Delete, Backspace and typing take its characters out first.
  bool CanColumnSelect() const;
  bool ColumnSelecting() const { return columnMode_; }
  const TColumnBlock& ColumnSelection() const { return block_; }
  // Selects the block between its corners; false (nothing changes) when column selection is not
  // possible.
  bool SetColumnSelection(const TColumnBlock& block);
  // The block's lines joined by line ends; empty without a block.
  std::string ColumnSelectionText() const;
  // Back to an ordinary selection, empty at the caret.
  void EndColumnSelection();

  // ---- Range objects: spans of the text with a value of the caller's, which follow the edits. ----
  // A span of the text (ordered), drawn over it; the memo keeps it until its text is deleted.
  TRangeObject* AddRangeObject(int32_t start, int32_t length, intptr_t data);
  // The first range that holds start or begins inside [start, start + length); false (range left
  // as it was) when there is none.
  bool FindRangeObject(int32_t start, int32_t length, TRangeObject*& range) const;
  int32_t RangeStart(const TRangeObject* range) const { return range->Start; }
  int32_t RangeEnd(const TRangeObject* range) const { return range->End; }
  intptr_t RangeData(const TRangeObject* range) const { return range->Data; }
  // Move one end of the range (the two ends ordered again); the range keeps its place in the order.
  void SetRangeStart(TRangeObject* range, int32_t position);
  void SetRangeEnd(TRangeObject* range, int32_t position);
  // Takes the range away (OnRangeDeleted is told); a range of another list is left alone.
  void DeleteRangeObject(TRangeObject* range);
  // Forgets every range, without events.
  void ClearRangeObjects();
  // A range went with its text, or moved or changed its size with an edit.
  TRangeNotifyEvent OnRangeDeleted, OnRangeChanged;

  // ---- Colours, options and layout by name (each a change of the settings in use, then shown). ----
  void SetTextColor(int32_t color);      // style 0's foreground
  void SetTextBackColor(int32_t color);  // style 0's background
  void SetBackColor(int32_t color);      // the window's background (the margin strip)
  void SetSelTextColor(int32_t color);
  void SetSelBackColor(int32_t color);
  bool GetWordWrap() const { return (model_.Options() & smoWordWrap) != 0; }
  void SetWordWrap(bool on);
  // The option set: member i is the flag kMemoOptionFlags[i] of the settings' mask.
  static const std::array<uint32_t, 26> kMemoOptionFlags;
  uint32_t GetOptions() const;
  void SetOptions(uint32_t options);
  int32_t GetDefaultTabStop() const { return model_.GetDefaultTabStop(); }
  // Raises ESourceMemo "=Illegal default tab stop value, must be > 0" for 0 or below.
  void SetDefaultTabStop(int32_t width);
  // 1..19; other values are ignored.
  void SetBlockIndent(int32_t step);
  // 0: wrap at the window's edge.
  void SetWrapColumn(int32_t column);
  HFONT GetGutterFont() const { return GutterFont(); }
  const TSM_Style& GetStyle(int index) const { return settings_->GetStyle(index); }
  void SetStyle(int index, const TSM_Style& style);
  // One byte flag of a style in the memo's settings (the text shows the change).
  void SetStyleFlag(int index, TSM_StyleFlag flag, bool value);

  // Collapsed regions. RegionAt: the region at a character (the list's search: top-level regions
  // only while its options say so), none without regions. RegionAtPoint: the region whose folded
  // marker is at a client point. LineAllHidden: every character of the row is hidden in a region.
  void ExpandAllRegions();
  TEdObjectItem* RegionAt(int32_t position) const;
  TEdObjectItem* RegionAtPoint(TPoint p) const;
  static bool LineAllHidden(const TLineNode* node);
  void SetParser1(TSourceMemoParser* parser) { SetParser(1, parser); }
  TUndoStack& GetUndoStack() const { return Document().UndoLog(); }
  // In external characters (a line end counts two unless the document holds raw text).
  int32_t GetTextLength() const { return model_.ToExternal(model_.TextLength()); }
  // A window option whose change makes the window again (text, selection and undo stay).
  bool RecreateOption() const { return recreateOption_; }
  void SetRecreateOption(bool on);

protected:
  // The search state shared by the dialogs and SM_FIND: the text searched last and where.
  TFindReplace& Finder();
  // Performs one of the memo's messages whose LParam is a text (WM_SETTEXT, SM_REPLACESEL) with the
  // whole of text: such a message's C string ends at its first NUL byte, a text's NUL bytes do not.
  LRESULT PerformText(UINT msg, WPARAM wParam, const std::string& text);
  void WndProc(TMessage& message) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void WMSize(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void FontChanged() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) override;
  // Runs the drag of the selection: OnDragSelection when assigned, else the memo's OLE drag
  // (StartOleDrag). Returns the drop's effect, DROPEFFECT_NONE when nothing was dropped.
  virtual DWORD DragSelection(DWORD allowedEffects);

  // Fires OnChange when anything changed since the last time.
  virtual void Change();
  // The undo log dropped its oldest steps: the user is told, once for the log (SM_UNDODROPPED).
  void TellDroppedSteps();
  // Room at the gutter's right edge for a column of a derived editor's own; the line numbers end
  // left of it.
  virtual int GutterReserve() const { return 0; }
  // The gutter's width or its reserve changed: the text moves and everything is drawn again.
  void GutterLayoutChanged();
  // The gap between the line numbers and the gutter's right edge (or the reserve).
  static constexpr int kLineNumberInset = 4;
  // The update step: change notification, then the caret.
  void UpdateStep();
  // Whether the window has rows waiting for a paint that will run (and so make the caret).
  bool PaintPending();
  void PaintNow();
  void SettingsChanged(bool recalc);

  // TParserClient
  void ParserUpdated(TSourceMemoParser& parser) override;
  void ParserFreed(TSourceMemoParser& parser) override;
  void SettingsRefresh(TSM_Settings& settings) override;
  void SettingsFreed(TSM_Settings& settings) override;
  // TMemoClient
  void MemoInvalidateLines(TMemoModel& memo, int32_t first, int32_t last) override;
  void MemoCaretMoved(TMemoModel& memo) override;
  void MemoScrolled(TMemoModel& memo) override;
  void MemoScrollRangeChanged(TMemoModel& memo) override;
  void MemoTextChanged(TMemoModel& memo, int32_t position, int32_t count) override;
  // TRangeObjectsClient
  void RangeDeleted(TRangeObject* range) override;
  void RangeChanged(TRangeObject* range) override;

private:
  // The lines adapter edits through the model and the update step.
  friend class TSourceMemoStrings;

  // Message handlers, one per message.
  void WMGetText(TMessage& m);
  void WMGetTextLength(TMessage& m);
  void WMSetText(TMessage& m);
  void WMSetRedraw(TMessage& m);
  void WMGetDlgCode(TMessage& m);
  void WMVScroll(TMessage& m);
  void WMHScroll(TMessage& m);
  void WMClipboard(TMessage& m);
  void WMUndo(TMessage& m);
  void WMDropFiles(TMessage& m);
  void EMGetSel(TMessage& m);
  void EMSetSel(TMessage& m);
  void EMScrollCaret(TMessage& m);
  void EMGetLineCount(TMessage& m);
  void EMLineIndex(TMessage& m);
  void EMLineLength(TMessage& m);
  void EMGetLine(TMessage& m);
  void EMLineFromChar(TMessage& m);
  void EMLineScroll(TMessage& m);
  void EMPosFromChar(TMessage& m);
  void EMCharFromPos(TMessage& m);
  void EMEmptyUndoBuffer(TMessage& m);
  void SMSelection(TMessage& m);
  void SMOptions(TMessage& m);
  void SMReplaceSel(TMessage& m);
  void SMUpdateLock(TMessage& m);
  void SMModified(TMessage& m);
  void SMTopLine(TMessage& m);
  void SMLeftColumn(TMessage& m);
  void SMSelToBuffer(TMessage& m);
  void SMRedo(TMessage& m);
  void SMSettingsChanged(TMessage& m);
  void SMBlockIndent(TMessage& m);
  void SMTokens(TMessage& m);
  void SMUndoStack(TMessage& m);
  void SMDocument(TMessage& m);
  void SMRescanStart(TMessage& m);
  void SMVersion(TMessage& m);
  void SMInsertStream(TMessage& m);
  void SMWriteSel(TMessage& m);
  // Files: the text read from the stream, the bytes a save writes, the log after a save.
  // The file's name, when there is one, is for the messages.
  void LoadSource(TStream& stream, const std::string* fileName);
  // Replaces the text by a complete load; mixed: the text as it came, kept for a save when its line
  // ends are of more than one form.
  void TakeLoad(TStoreLoad& load, TFileEncoding encoding, const TLineBreakForm& form, std::string mixed,
                const std::string* fileName);
  std::string SaveBytes();
  // SaveBytes in the file's encoding (plain text) or as the export made them (RTF, HTML).
  std::string FileBytes();
  void AfterSave();
  // The selection in the form the flags of SM_WRITESEL ask for.
  std::string SelectionBytes(WPARAM flags);
  void SMFind(TMessage& m);
  void SMReplaceDialog(TMessage& m);
  // A private message that carries a pointer and came through the window procedure (possibly from
  // another thread or process), not through Perform: refused.
  bool PointerFromOutside(const TMessage& m) const;
  // The window's procedure in front of the control's: notes the message that arrives through it.
  static LRESULT CALLBACK WindowEntry(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
  struct TWindowMessage {
    bool Active = false;
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
  };
  TWindowMessage windowMessage_;
  // The text PerformText passes along whole, and the message's text as its handler reads it.
  std::string_view performedText_;
  std::string_view MessageText(LPARAM lParam) const;
  void ReleaseWindowEntry();
  WNDPROC controlProc_ = nullptr;

  void UseSettings(TSM_Settings* settings);
  // After an edit: the caret shown, the bars and the reports brought up to date, and the rows the edit
  // touched painted at once unless paintNow is false (a typed character paints in the next WM_PAINT).
  void AfterChange(bool paintNow = true);
  void UndoRedo(bool redo);
  // Where the word moves go from an offset: the start of the word before, or of the next word.
  int32_t WordTarget(int32_t caret, bool forward) const;
  // The commands' pieces.
  void MoveCaret(int32_t to, bool forward, bool extend);
  void SetVirtualColumn(int32_t column, bool extend);
  void VerticalMove(int command, bool extend);
  // The caret moves and the line scrolls (0-11, 46, 47): commands that change no text.
  static bool MovesCaretOnly(int command) { return (command >= 0 && command <= 11) || command == 46 || command == 47; }
  void DeleteChar(bool before);
  void CMMouseEnterLeave(TMessage& m);
  void CMCtl3DChanged(TMessage& m);
  void CMWantSpecialKey(TMessage& m);
  bool keepColumn_ = false;
  void BuildCaret();
  void UpdateMetrics();
  // The y of a display line's row; -1 above the view, the client height below it.
  int RowTop(int32_t line) const;

  // Mouse selection.
  void SelectWordAt(int32_t offset);
  void SelectLineAt(int32_t line);
  void PlaceCaretAt(int32_t offset);
  void StartSelectionDrag();
  void AutoScroll(int x, int y);
  void Hover(TShiftState shift, int x, int y);
  void SetCursorFor(int x, int y);
  void ChangeCursor(TCursor cursor);
  // The display line at a client y; -1 below the text.
  int32_t LineAtY(int y);
  // The line's glyph rectangle holds the point.
  bool OnGlyph(const TLineNode* node, int32_t line, int x, int y) const;
  // The character under a point (-1 when the point is over no character of the text).
  int32_t CharAtPoint(int x, int y);
  TRangeObject* RangeAt(int x, int y);
  bool RangeListed(const TRangeObject* range) const;
  // The margin line's column near x; the column under the mouse is the margin's and past the text.
  int32_t MarginColumnAt(int x) const;
  bool OverMarginLine(int x, int y);
  void DrawMarginLine(int32_t column);
  int clickCount_ = 1;
  DWORD lastClickTime_ = 0;
  // Where the last press was: the next one makes a double click only near it.
  TPoint lastClickPoint_{-1000, -1000};
  bool NearLastClick(int x, int y) const;
  // The line numbers' digits and the width of the widest number in the gutter's font.
  int numberDigits_ = 0;
  int numbersWidth_ = 0;
  void MeasureLineNumbers();
  int32_t clickLine_ = -1;
  bool mouseSelecting_ = false;
  bool dragPending_ = false;
  bool dragging_ = false;
  bool gutterSelecting_ = false;
  bool overMargin_ = false;
  bool marginDragging_ = false;
  bool marginRight_ = false;
  int32_t marginColumn_ = -1;
  bool overHotToken_ = false;
  TRangeObject* rangeUnderMouse_ = nullptr;
  TRangeObject* hoverRange_ = nullptr;
  TRangeObject* lastRangeClicked_ = nullptr;
  TPoint pressPoint_;
  TPoint mousePos_{-1, -1};

  // Find and replace (the dialogs' events, and what they share).
  void FindHandler(TObject* sender);
  void ReplaceHandler(TObject* sender);
  uint32_t DialogFlags(const TFindDialog& dialog) const;
  // Selects a match found by the searches, brings it into view and repaints.
  void SelectMatch(int32_t start, int32_t end, bool repaint);
  std::string SearchTextFrom(const char* given);
  // A find or replace dialog is open: the match stays shown while the dialog has the focus.
  bool SearchDialogOpen() const;
  std::unique_ptr<TFindReplace> finder_;
  std::unique_ptr<TFindDialog> findDialog_;
  std::unique_ptr<TReplaceDialog> replaceDialog_;
  bool regExprMode_ = false;

  // Painting.
  struct TPaintState;
  void PaintRow(TPaintState& ps, TLineNode* node, int32_t nodeStart, int y);
  void PaintGutter(TPaintState& ps, TLineNode* node, int32_t line, int y);
  void PaintLineNumber(TPaintState& ps, int32_t fileLine, int y);
  void PaintGutterLabels(TPaintState& ps);
  void DrawSpan(TPaintState& ps, int32_t first, int32_t count, bool selected);
  void DrawRun(TPaintState& ps, int32_t first, int32_t count, uint8_t style, bool selected);
  void DrawRowText(TPaintState& ps);
  void SetRunColors(TPaintState& ps, uint8_t style, bool selected);
  // The disabled and read-only colours over those set for a run.
  void ApplyStateColors(TPaintState& ps, bool selected);
  void DrawMarks(TPaintState& ps, int x0, int32_t first, int32_t count);
  void DrawHidden(TPaintState& ps, int32_t& d, int32_t& done, int32_t count);
  void DrawRanges(TPaintState& ps);
  // The wrap mark's picture for the settings' font size, made on first use.
  HBITMAP WrapMark();
  TGdiObject<HBITMAP> wrapMark_;
  int wrapMarkSize_ = 0;
  int wrapMarkWidth_ = 0;
  // The off-screen picture the rows are drawn into, kept between paints with the device it is
  // selected into: made again only when the client size or the screen's colour depth changes.
  // Making a device and selecting the picture into it at every paint cost six requests to the Wine
  // server a paint. The device goes first, letting go of the picture.
  TGdiObject<HBITMAP> paintBitmap_;
  TMemoryDC paintDC_;
  int paintBitmapWidth_ = 0, paintBitmapHeight_ = 0, paintBitmapDepth_ = 0;
  // Invalidates the rows of the node line (nothing when it is out of view).
  void InvalidateRow(int32_t line);
  // The header and footer of a page; returns the rectangle left for the text.
  TRect PrintPageFrame(HDC dc, TRect page, int lineHeight, int pageNumber);

  TMemoModel model_;
  std::unique_ptr<TSM_Settings> ownSettings_;
  TSM_Settings* settings_ = nullptr;
  std::array<TSourceMemoParser*, 6> parsers_{};
  int activeSlot_ = 1;

  bool printing_ = false;
  bool redraw_ = true;
  bool updateLock_ = false;
  bool loading_ = false;
  bool destroying_ = false;
  bool fontChanging_ = false;
  uint8_t changeFlags_ = 0;
  int32_t lastCaretLine_ = 0;
  // The top line and the first column the pixels on screen were drawn for: a scroll moves those
  // pixels by the difference and paints only what it uncovers.
  int32_t shownTop_ = 0, shownColumn_ = 0;
  // Moves the drawn text by the scroll from the shown position to the model's; false when it cannot
  // (the caller repaints everything).
  bool ScrollPixels();
  TMemoScrollBars scrollBars_ = TMemoScrollBars::msbBoth;
  bool flatWanted_ = false;
  int flatStyle_ = 1;
  bool flatInUse_ = false;
  // The scroll bar calls, to the flat bars while they are in use. A bar is set only when its range,
  // page or position differ from what it was last given (the bars are brought up to date after every
  // key and every paint), and the system's bar is drawn only when it then looks otherwise. But for
  // buNow, a new range with the same page and position is not set but left waiting (the answer is
  // true), and so is a typed key's new position until its moment.
  bool SetBarInfo(int bar, SCROLLINFO& info, TBarUpdate how);
  // The bars' ranges that wait for the pause, and its timer on the window.
  bool barWaits_[2] = {false, false};
  static constexpr UINT_PTR kScrollRangeTimer = 0x5C01;
  // The bars wait for the moment after a typed or caret key that scrolled the view (its timer is set).
  bool barsFollowing_ = false;
  static constexpr UINT_PTR kBarFollowTimer = 0x5C02;
  // A key is being handled whose scroll lets the bars follow (kBarFollowMs): a typed character
  // being put into the text, or a caret key.
  bool typing_ = false;
  void WMTimer(TMessage& m);
  void WMNCLButtonDown(TMessage& m);
  struct TBarSet {
    bool Valid = false;
    int Min = 0, Max = 0, Pos = 0;
    UINT Page = 0;
  };
  TBarSet barsSet_[2];
  // What a bar of the system showed when it was last drawn: its place, its thumb and the states of
  // its parts. A bar is given its new values without drawing, and drawn only when they show
  // otherwise: it draws itself whole, which under Wine took 10 to 30 ms, at every key that moved the
  // view, where the thumb of a long sheet moves a pixel only every few dozen lines.
  struct TBarLook {
    bool Valid = false;
    RECT Bar{};
    int ThumbTop = 0, ThumbBottom = 0;
    DWORD States[CCHILDREN_SCROLLBAR + 1]{};
  };
  TBarLook barsShown_[2];
  // The system's bar shows otherwise than when it was last drawn (then taken as drawn now).
  bool BarLooksChanged(int bar);
  TMemoBorderStyle borderStyle_ = TMemoBorderStyle::mbsSingle;
  bool fontSetOnce_ = false;
  int32_t vScale_ = 1;

  // The text font and its measure.
  TGdiObject<HFONT> textFont_;
  TGdiObject<HFONT> gutterFont_;
  TFontMeasure measure_;
  int lineHeight_ = 18;
  // Where the tab and blank marks of a run in a proportional font go: the characters' advances and
  // starts, made on first use and kept.
  std::vector<INT> markAdvances_, markStarts_;

  // Caret and keyboard. The caret made is kept while its size stays: a paint or a move only puts it
  // in its place (making it anew at every paint cost four calls into the system a key).
  bool caretMade_ = false;
  int caretWidth_ = 0, caretHeight_ = 0;
  TPoint caretAt_{-1, -1};
  bool extendSelection_ = false;
  bool keyHandled_ = false;
  TSet256 navigationKeys_;

  std::unique_ptr<TImageList> gutterImages_;
  std::unique_ptr<TImageList> gutterImages2_;
  UINT rtfFormat_ = 0;

  TLineBreakForm lineBreaks_;
  // A file whose line ends are mixed: its bytes as loaded, written again while the text is as it was.
  std::string mixedOriginal_;
  // The bytes of the file last read or written by name, as the pieces they were read in.
  TReadingRecord fileBytes_;
  std::unique_ptr<TSourceMemoStrings> lines_;

  // Column selection.
  bool columnMode_ = false;
  bool columnDragging_ = false;
  bool columnChanging_ = false;  // the block itself moves the model's selection
  TColumnBlock block_;
  // The display line and column under a client point, the column past the line's end too.
  void ColumnCornerAt(int x, int y, int32_t& line, int32_t& column);
  // Alt+Shift with an arrow key moves the block's caret corner; true when the key was that.
  bool ColumnKey(WORD key, TShiftState shift);
  // Copies the block (and deletes it for a cut) instead of the stream selection.
  void CopyColumnBlock();
  void RemoveColumnBlock(int32_t undoGroup);
  bool recreateOption_ = false;
  TRangeObjectList& RangeList();
  void ForgetRangePointers();

  // OLE drag and drop.
  void RegisterDropTarget();
  void RevokeDropTarget();
  IDropTarget* dropTarget_ = nullptr;  // our reference
  int32_t dropPosition_ = -1;
  bool dragOver_ = false;
  bool dragFromHere_ = false;  // a drag of this memo's selection is running
  bool droppedHere_ = false;   // ... and it was dropped into this memo
  bool oleDragDone_ = false;   // StartOleDrag carried out the whole drop
};

// Tests only: code every load runs between its two readings of the text (where a test changes the
// file), none when empty.
void SetBetweenReadingsForTests(std::function<void()> run);
