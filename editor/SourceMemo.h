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

#include "classlib/Controls.h"
#include "classlib/ImgList.h"
#include "classlib/WinGuards.h"
#include "editor/EditorSettings.h"
#include "editor/Parser.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"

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
};

// Flag word of the private get/set messages.
enum : WPARAM { smfSet = 1, smfNoRedraw = 2 };

// Change flags gathered until the next update step.
enum : uint8_t {
  mcfSelection = 1,
  mcfText = 2,
  mcfRepaintAll = 4,
  mcfSettings = 8,
  mcfScrolled = 16,
  mcfInsertMode = 32,
  mcfOptions = 64,
  mcfUserInput = 128,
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
using TGutterLineEvent = std::function<void(TObject* Sender, TLineNode* Line, const TRect& Rect, HDC DC)>;

// Fonts for the memo's text and for the styles of its settings, made for the screen or a printer.
HFONT CreateFontFor(const std::string& name, int size, uint8_t charSet, HDC printer, uint8_t styleBits);

class TCustomSourceMemo : public TCustomControl, public TDocumentClient, public TParserClient {
public:
  explicit TCustomSourceMemo(TComponent* owner);
  ~TCustomSourceMemo() override;

  // ---- The document, its settings and parsers. ----
  TTextStore& Store() const { return *store_; }
  TTextDocument& Document() const { return *document_; }
  // The settings in use: the active parser's, else the memo's own.
  TSM_Settings& Settings() const { return *settings_; }
  TSM_Settings& OwnSettings() const { return *ownSettings_; }
  // Parser slots 1..6; the active one colours the text.
  void SetParser(int slot, TSourceMemoParser* parser);
  TSourceMemoParser* Parser(int slot) const;
  void SetActiveParser(int slot);
  int ActiveParserIndex() const { return activeSlot_; }
  TSourceMemoParser* ActiveParser() const { return Parser(activeSlot_); }

  // ---- Text and selection. ----
  std::string GetText() const override;
  int32_t SelStart() const { return std::min(anchor_, caret_); }
  int32_t SelEnd() const { return std::max(anchor_, caret_); }
  int32_t Anchor() const { return anchor_; }
  int32_t CaretOffset() const { return caret_; }
  // External length: a line end counts two unless the document holds raw text.
  int32_t GetSelLength() const;
  void SetSelStart(int32_t position);
  void SetSelLength(int32_t length);
  std::string GetSelText() const;
  void SetSelection(int32_t anchor, int32_t caret);
  void ReplaceSelection(const char* text);
  // A keyboard command (cursor moves, deleting, clipboard, undo) on the selection; Extend keeps the
  // anchor.
  virtual void ExecuteCommand(int command, bool extend);
  // Brings the token caches up to date from the pending re-scan start.
  virtual void Rescan();
  bool ReadOnly = false;
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool on);
  bool WantTabs = true;
  bool WantReturns = true;
  bool HideSelection = true;
  bool Modified() const;

  // ---- View. ----
  int32_t TopLine() const { return topLine_; }
  int32_t LeftColumn() const { return leftColumn_; }
  int32_t VisibleLines() const { return visibleLines_; }
  int32_t VisibleColumns() const { return visibleColumns_; }
  int LineHeight() const { return lineHeight_; }
  int CharWidth() const { return charWidth_; }
  bool FixedPitch() const { return fixedPitch_; }
  // Left edge of the text: the margin, after the gutter when it is shown.
  int TextLeft() const;
  int GutterWidth() const;
  int TextAreaWidth() const { return ClientWidth(); }
  int TextAreaHeight() const { return ClientHeight(); }
  void ScrollTo(int32_t left, int32_t top, bool autoScroll, bool redraw);
  void UpdateScrollBars();
  void EnsureCaretVisible();
  int32_t LongestLineLength() const;
  // Client point of an offset ((-1, -1) above the view) and the offset at a client point.
  TPoint PointFromOffset(int32_t offset) const;
  int32_t OffsetFromPoint(TPoint p) const;
  // Tab-expanded column of an offset in its line and back; pixel x of a column of a line.
  int32_t OffsetToColumn(int32_t offsetInLine, const TLineNode* node) const;
  int32_t ColumnToOffset(int32_t column, const TLineNode* node) const;
  int32_t NextTabStop(int32_t column) const;
  TMemoScrollBars ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TMemoScrollBars bars);
  TMemoBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TMemoBorderStyle style);
  // Whether the caret's line is framed.
  bool CaretLineFrame = false;
  // Line numbers in the gutter.
  bool LineNumbers = false;

  // ---- Fonts. ----
  HFONT TextFont() const { return textFont_.Get(); }
  void RecalcFontMetrics();

  // ---- Events. ----
  TNotifyEvent OnChange;
  TMemoChangeEvent OnTextChange;
  TGutterLineEvent OnGutterLine;

  // The gutter's glyphs (bookmarks 0-9, breakpoints).
  TImageList& GutterImages() const { return *gutterImages_; }
  // The clipboard format of text with collapsed regions.
  static UINT CustomTextFormat();
  UINT RichTextFormat() const { return rtfFormat_; }

  // The painting of one client rectangle into a device context: every row that meets it.
  void PaintTo(HDC dc, const TRect& area);

protected:
  void WndProc(TMessage& message) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void WMSize(TMessage& m) override;
  void WMEraseBkgnd(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void FontChanged() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  bool DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) override;

  // Called after every batch of changes: fires OnChange when anything changed.
  virtual void Change();
  // The update step: notifications, caret, then clears the change flags.
  void UpdateStep();
  void PaintNow();
  void SettingsChanged(bool recalc);

  // TDocumentClient
  void DocumentChanged(TTextStore& store, const TTextChange& change) override;
  void DocumentLoaded(TTextStore& store) override;
  void DocumentFreed(TTextStore& store) override;
  // TParserClient
  void ParserUpdated(TSourceMemoParser& parser) override;
  void ParserFreed(TSourceMemoParser& parser) override;
  void SettingsRefresh(TSM_Settings& settings) override;
  void SettingsFreed(TSM_Settings& settings) override;

private:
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
  void EMGetSel(TMessage& m);
  void EMSetSel(TMessage& m);
  void EMGetLineCount(TMessage& m);
  void EMLineIndex(TMessage& m);
  void EMLineLength(TMessage& m);
  void EMGetLine(TMessage& m);
  void EMLineFromChar(TMessage& m);
  void EMLineScroll(TMessage& m);
  void EMPosFromChar(TMessage& m);
  void EMCharFromPos(TMessage& m);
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
  void SMTokens(TMessage& m);
  void SMUndoStack(TMessage& m);
  void SMDocument(TMessage& m);
  // A private message that carries a pointer, arriving through the window procedure from a sender
  // that may not be this thread: refused.
  static bool PointerFromOutside(const TMessage& m);

  void AttachStore(TTextStore* store);
  void LinesChanged();
  void AfterChange(bool scroll);
  void ReplaceSelectionText(std::string_view text);
  void TypeCharacter(char c);
  void ResetTopNode();
  int32_t LineOfOffset(int32_t offset) const;
  int32_t CaretColumn() const;
  void BuildCaret();
  void UndoRedo(bool redo);
  int32_t ShownLineCount() const;
  int32_t StepVisible(int32_t line, int delta) const;

  // Painting helpers.
  struct TPaintState;
  void PaintRow(TPaintState& ps, TLineNode* node, int32_t nodeStart, int y);
  void PaintGutter(TPaintState& ps, TLineNode* node, int32_t line, int y);
  void DrawSpan(TPaintState& ps, int32_t first, int32_t count, bool selected);
  void DrawRun(TPaintState& ps, int32_t first, int32_t count, uint8_t style, bool selected);
  void SetRunColors(TPaintState& ps, uint8_t style, bool selected);
  void DrawMarks(TPaintState& ps, int x0, int32_t first, int32_t count);

  // The document, the settings in use and the parsers.
  std::unique_ptr<TSM_Settings> ownSettings_;
  TSM_Settings* settings_ = nullptr;
  std::array<TSourceMemoParser*, 6> parsers_{};
  int activeSlot_ = 1;
  std::unique_ptr<TTextStore> ownStore_;
  TTextStore* store_ = nullptr;
  std::unique_ptr<TTextDocument> document_;

  // Selection and editing state.
  int32_t anchor_ = 0, caret_ = 0;
  int32_t desiredColumn_ = 0;
  bool inVirtualSpace_ = false;
  bool insertMode_ = true;
  bool redraw_ = true;
  bool updateLock_ = false;
  bool loading_ = false;
  bool destroying_ = false;
  bool fontChanging_ = false;
  uint8_t changeFlags_ = 0;
  TLineNode* rescanStart_ = nullptr;

  // The view.
  int32_t topLine_ = 0;
  int32_t topOffset_ = 0;
  int32_t visibleTopIndex_ = 0;
  int32_t leftColumn_ = 0;
  int32_t visibleLines_ = 40, visibleColumns_ = 80;
  int32_t vScale_ = 1;
  int32_t lastCaretLine_ = 0;
  TMemoScrollBars scrollBars_ = TMemoScrollBars::msbBoth;
  TMemoBorderStyle borderStyle_ = TMemoBorderStyle::mbsSingle;
  bool fontSetOnce_ = false;

  // Fonts and metrics.
  TGdiObject<HFONT> textFont_;
  int charWidth_ = 7, textHeight_ = 17, leading_ = 1, lineHeight_ = 18;
  bool fixedPitch_ = true;
  int fixedCharWidth_ = 8;

  // Caret and keyboard.
  bool caretMade_ = false;
  bool extendSelection_ = false;
  bool keyHandled_ = false;
  TSet256 navigationKeys_;

  // Gutter and painting surfaces.
  std::unique_ptr<TImageList> gutterImages_;
  std::unique_ptr<TImageList> gutterImages2_;
  UINT rtfFormat_ = 0;
};
