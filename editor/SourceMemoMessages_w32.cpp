// The memo's message interface: the standard edit-control messages and its private ones, one handler
// each, and the keyboard.
#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "classlib/Streams.h"
#include "editor/SourceMemo.h"
#include "editor/UndoStack.h"

namespace {

// The rich edit control's "can paste" message, which the memo answers for plain text.
constexpr UINT kEmCanPaste = 0x432;

bool IsSet(WPARAM flags) { return (flags & smfSet) != 0; }
bool Quiet(WPARAM flags) { return (flags & smfNoRedraw) != 0; }

// Undo groups of the editing actions.
constexpr int32_t kGroupReplace = 24;
constexpr int32_t kGroupTyping = 14;
constexpr int32_t kGroupDelete = 15;

}  // namespace

bool TCustomSourceMemo::PointerFromOutside(const TMessage& m) {
  // Perform is a call on this thread. The window procedure can be reached by SendMessage from any
  // thread or process and by messages posted from anywhere; the system carries the standard
  // messages' buffers across, but a private message's pointer means nothing here.
  return m.FromWindow;
}

void TCustomSourceMemo::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETTEXT: WMGetText(m); return;
    case WM_GETTEXTLENGTH: WMGetTextLength(m); return;
    case WM_SETTEXT: WMSetText(m); return;
    case WM_SETREDRAW: WMSetRedraw(m); return;
    case WM_GETDLGCODE: WMGetDlgCode(m); return;
    case WM_VSCROLL: WMVScroll(m); return;
    case WM_HSCROLL: WMHScroll(m); return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: WMClipboard(m); return;
    case WM_UNDO:
    case EM_UNDO: WMUndo(m); return;
    case EM_GETSEL: EMGetSel(m); return;
    case EM_SETSEL: EMSetSel(m); return;
    case EM_SCROLLCARET: {
      TSelectionPair p{anchor_, caret_};
      Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
      return;
    }
    case EM_GETMODIFY: m.Result = Modified() ? 1 : 0; return;
    case EM_GETLINECOUNT: EMGetLineCount(m); return;
    case EM_LINEINDEX: EMLineIndex(m); return;
    case EM_LINELENGTH: EMLineLength(m); return;
    case EM_REPLACESEL:
      m.Result = Perform(SM_REPLACESEL, 0, m.LParam);
      return;
    case EM_GETLINE: EMGetLine(m); return;
    case EM_CANUNDO: m.Result = store_->UndoStack() && store_->UndoStack()->Count() > 0 ? 1 : 0; return;
    case EM_LINEFROMCHAR: EMLineFromChar(m); return;
    case EM_EMPTYUNDOBUFFER:
      if (store_->UndoStack()) store_->UndoStack()->LogTransaction(8, 0, 0, {anchor_, caret_});
      return;
    case EM_GETFIRSTVISIBLELINE: m.Result = topLine_; return;
    case EM_LINESCROLL: EMLineScroll(m); return;
    case EM_POSFROMCHAR: EMPosFromChar(m); return;
    case EM_CHARFROMPOS: EMCharFromPos(m); return;
    case kEmCanPaste: m.Result = m.WParam <= 1 && IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0; return;
    case CM_ENABLEDCHANGED:
      changeFlags_ |= mcfRepaintAll;
      TCustomControl::WndProc(m);
      return;
    case SM_SELECTION: SMSelection(m); return;
    case SM_OPTIONS: SMOptions(m); return;
    case SM_REPLACESEL: SMReplaceSel(m); return;
    case SM_UPDATELOCK: SMUpdateLock(m); return;
    case SM_MODIFIED: SMModified(m); return;
    case SM_TOPLINE: SMTopLine(m); return;
    case SM_LEFTCOLUMN: SMLeftColumn(m); return;
    case SM_SELTOBUFFER: SMSelToBuffer(m); return;
    case SM_CANREDO: m.Result = store_->UndoStack() && !store_->UndoStack()->AtTop() ? 1 : 0; return;
    case SM_REDO: SMRedo(m); return;
    case SM_SETTINGSCHANGED: SMSettingsChanged(m); return;
    case SM_SETTOKENS:
    case SM_GETTOKENS: SMTokens(m); return;
    case SM_UNDOSTACK: SMUndoStack(m); return;
    case SM_DOCUMENT: SMDocument(m); return;
    case SM_RESCANSTART:
      if (PointerFromOutside(m)) return;
      if (IsSet(m.WParam)) rescanStart_ = reinterpret_cast<TLineNode*>(m.LParam);
      else m.Result = reinterpret_cast<LRESULT>(rescanStart_);
      return;
    case SM_VERSION: {
      if (PointerFromOutside(m)) return;
      static const std::string version = SourceMemoVersionText();
      m.Result = reinterpret_cast<LRESULT>(version.c_str());
      return;
    }
    default: break;
  }
  TCustomControl::WndProc(m);
}

// ---- Standard messages. ----

void TCustomSourceMemo::WMGetText(TMessage& m) {
  m.Result = 0;
  const auto size = static_cast<size_t>(m.WParam);
  char* buffer = reinterpret_cast<char*>(m.LParam);
  // A buffer of no size has no room even for the terminating zero.
  if (size == 0 || !buffer) return;
  const std::string text = store_->GetText();
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  m.Result = static_cast<LRESULT>(n);
}

void TCustomSourceMemo::WMGetTextLength(TMessage& m) {
  m.Result = store_->ExternalLength(0, store_->TextLength());
}

void TCustomSourceMemo::WMSetText(TMessage& m) {
  const char* text = reinterpret_cast<const char*>(m.LParam);
  const std::string_view view = text ? std::string_view(text) : std::string_view();
  {
    TValueRestorer<bool> loading(loading_, true);
    document_->SetText(view);
    if (store_->UndoStack()) store_->UndoStack()->LogTransaction(8, 0, 0, {0, 0});
  }
  anchor_ = caret_ = 0;
  topLine_ = leftColumn_ = 0;
  ResetTopNode();
  rescanStart_ = store_->FirstNode();
  Perform(SM_SETTINGSCHANGED);
  changeFlags_ |= mcfText | mcfSelection;
  UpdateScrollBars();
  UpdateStep();
  m.Result = 1;
}

void TCustomSourceMemo::WMSetRedraw(TMessage& m) {
  redraw_ = m.WParam != 0;
  DefaultHandler(m);
  if (redraw_) {
    changeFlags_ |= mcfRepaintAll;
    UpdateStep();
    UpdateScrollBars();
    Invalidate();
  }
}

void TCustomSourceMemo::WMGetDlgCode(TMessage& m) {
  m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (WantTabs ? DLGC_WANTTAB : 0);
}

void TCustomSourceMemo::WMVScroll(TMessage& m) {
  const int code = LOWORD(m.WParam);
  const int pos = static_cast<short>(HIWORD(m.WParam));
  const int32_t count = store_->NodeCount();
  int32_t top = topLine_;
  switch (code) {
    case SB_LINEUP: top = StepVisible(topLine_, -1); break;
    case SB_LINEDOWN: top = StepVisible(topLine_, 1); break;
    case SB_PAGEUP: top = StepVisible(topLine_, -std::max(1, ClientHeight() / std::max(1, lineHeight_))); break;
    case SB_PAGEDOWN: top = StepVisible(topLine_, std::max(1, ClientHeight() / std::max(1, lineHeight_))); break;
    case SB_THUMBTRACK: {
      // The bar counts shown lines; walk to the one it points at.
      const int32_t shown = pos * vScale_;
      top = store_->HiddenLines() > 0 ? StepVisible(0, shown) : shown;
      break;
    }
    case SB_BOTTOM: top = pos * vScale_; break;
    default: return;
  }
  top = std::clamp(top, 0, std::max(0, count - 1));
  if (top == topLine_) return;
  ScrollTo(leftColumn_, top, false, false);
  changeFlags_ |= mcfScrolled;
  UpdateScrollBars();
  Change();
  BuildCaret();
  Invalidate();
}

void TCustomSourceMemo::WMHScroll(TMessage& m) {
  const int code = LOWORD(m.WParam);
  const int pos = static_cast<short>(HIWORD(m.WParam));
  int32_t left = leftColumn_;
  const int32_t page = std::max(1, ClientWidth() / std::max(1, charWidth_));
  switch (code) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= page; break;
    case SB_PAGERIGHT: left += page; break;
    case SB_THUMBTRACK: left = pos; break;
    default: return;
  }
  left = std::clamp(left, 0, std::max(0, LongestLineLength() - 1));
  if (left == leftColumn_) return;
  ScrollTo(left, topLine_, false, false);
  UpdateScrollBars();
  Change();
  BuildCaret();
  Invalidate();
}

void TCustomSourceMemo::WMClipboard(TMessage& m) {
  const int32_t start = SelStart(), end = SelEnd();
  if (m.Msg == WM_COPY || m.Msg == WM_CUT) {
    if (start == end) return;
    const std::string text = GetSelText();
    if (OpenClipboard(HandleAllocated() ? Handle() : nullptr)) {
      EmptyClipboard();
      if (HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
        if (void* p = GlobalLock(mem)) {
          std::memcpy(p, text.c_str(), text.size() + 1);
          GlobalUnlock(mem);
          if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
        } else {
          GlobalFree(mem);
        }
      }
      CloseClipboard();
    }
    if (m.Msg == WM_COPY) {
      UpdateStep();
      return;
    }
    ReplaceSelectionText({});
  } else {
    std::string text;
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(HandleAllocated() ? Handle() : nullptr)) return;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
      if (const char* p = static_cast<const char*>(GlobalLock(data))) {
        // The clipboard's block may be larger than its text; never read past it.
        text.assign(p, strnlen(p, GlobalSize(data)));
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    ReplaceSelectionText(text);
  }
  changeFlags_ |= mcfText | mcfUserInput;
  AfterChange(true);
}

void TCustomSourceMemo::WMUndo(TMessage& m) {
  (void)m;
  UndoRedo(false);
}

void TCustomSourceMemo::SMRedo(TMessage& m) {
  (void)m;
  UndoRedo(true);
}

void TCustomSourceMemo::UndoRedo(bool redo) {
  TUndoSelection sel{anchor_, caret_};
  const bool done = redo ? document_->RedoStep(&sel) : document_->UndoStep(&sel);
  if (!done) return;
  const int32_t length = store_->TextLength();
  anchor_ = std::clamp(sel.Anchor, 0, length);
  caret_ = std::clamp(sel.Caret, 0, length);
  rescanStart_ = store_->FirstNode();
  LinesChanged();
  changeFlags_ |= mcfText | mcfSelection;
  AfterChange(true);
}

void TCustomSourceMemo::EMGetSel(TMessage& m) {
  if (auto* a = reinterpret_cast<DWORD*>(m.WParam)) *a = static_cast<DWORD>(anchor_);
  if (auto* c = reinterpret_cast<DWORD*>(m.LParam)) *c = static_cast<DWORD>(caret_);
  m.Result = MAKELRESULT(std::min(SelStart(), 0xFFFF), std::min(SelEnd(), 0xFFFF));
}

void TCustomSourceMemo::EMSetSel(TMessage& m) {
  // As the standard edit control: a start of -1 takes the selection away (the caret stays), an end
  // of -1 selects to the end of the text.
  int32_t start = static_cast<int32_t>(m.WParam);
  int32_t end = static_cast<int32_t>(m.LParam);
  if (start == -1) {
    start = end = caret_;
  } else if (end == -1) {
    end = store_->TextLength();
  }
  TSelectionPair p{start, end};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
}

void TCustomSourceMemo::EMGetLineCount(TMessage& m) { m.Result = std::max(1, store_->NodeCount()); }

void TCustomSourceMemo::EMLineIndex(TMessage& m) {
  int32_t line = static_cast<int32_t>(m.WParam);
  if (line == -1) line = LineOfOffset(caret_);
  m.Result = line >= store_->NodeCount() ? store_->TextLength() : store_->LineStart(std::max(0, line));
}

void TCustomSourceMemo::EMLineLength(TMessage& m) {
  const int32_t offset = static_cast<int32_t>(m.WParam);
  m.Result = 0;
  if (store_->NodeCount() == 0) return;
  const int32_t line = LineOfOffset(offset < 0 ? caret_ : offset);
  const TLineNode* node = store_->NodeAtLine(line);
  if (node) m.Result = node->EndsLine() ? node->Length - 1 : node->Length;
}

void TCustomSourceMemo::EMGetLine(TMessage& m) {
  m.Result = 0;
  char* buffer = reinterpret_cast<char*>(m.LParam);
  const TLineNode* node = store_->NodeAtLine(static_cast<int32_t>(m.WParam));
  if (!buffer || !node) return;
  WORD capacity = 0;
  std::memcpy(&capacity, buffer, sizeof capacity);
  const int32_t length = node->EndsLine() ? node->Length - 1 : node->Length;
  const int32_t n = std::min<int32_t>(length, capacity);
  if (n == 0) {
    if (capacity > 0) buffer[0] = '\0';
    return;
  }
  std::memcpy(buffer, node->Text.get(), static_cast<size_t>(n));
  m.Result = n;
}

void TCustomSourceMemo::EMLineFromChar(TMessage& m) {
  const int32_t offset = static_cast<int32_t>(m.WParam);
  m.Result = LineOfOffset(offset < 0 ? caret_ : offset);
}

void TCustomSourceMemo::EMLineScroll(TMessage& m) {
  const int32_t columns = static_cast<int32_t>(m.WParam);
  const int32_t lines = static_cast<int32_t>(m.LParam);
  ScrollTo(leftColumn_ + columns, StepVisible(topLine_, lines), false, false);
  UpdateScrollBars();
  Change();
  BuildCaret();
  Invalidate();
  m.Result = 1;
}

void TCustomSourceMemo::EMPosFromChar(TMessage& m) {
  const TPoint p = PointFromOffset(static_cast<int32_t>(m.LParam));
  if (auto* out = reinterpret_cast<POINTL*>(m.WParam)) *out = {p.X, p.Y};
  m.Result = MAKELRESULT(static_cast<WORD>(p.X), static_cast<WORD>(p.Y));
}

void TCustomSourceMemo::EMCharFromPos(TMessage& m) {
  m.Result = -1;
  const auto* p = reinterpret_cast<const POINTL*>(m.LParam);
  if (!p) return;
  if (p->x < GutterWidth() || p->x > ClientWidth() || p->y < 0 || p->y > ClientHeight()) return;
  m.Result = OffsetFromPoint({static_cast<int>(p->x), static_cast<int>(p->y)});
}

// ---- Private messages. ----

void TCustomSourceMemo::SMSelection(TMessage& m) {
  if (PointerFromOutside(m)) return;
  auto* pair = reinterpret_cast<TSelectionPair*>(m.LParam);
  if (!pair) return;
  if (!IsSet(m.WParam)) {
    *pair = {anchor_, caret_};
    return;
  }
  const int32_t length = store_->TextLength();
  const int32_t oldStart = SelStart(), oldEnd = SelEnd();
  int32_t a = pair->Anchor, c = pair->Caret;
  if (a == -1) {
    a = 0;
    c = length;
  }
  anchor_ = std::clamp(a, 0, length);
  caret_ = std::clamp(c, 0, length);
  inVirtualSpace_ = false;
  desiredColumn_ = CaretColumn();
  if (oldStart != oldEnd || anchor_ != caret_) changeFlags_ |= mcfRepaintAll;
  if (Quiet(m.WParam) || !redraw_) return;
  if (SelStart() != oldStart || SelEnd() != oldEnd) changeFlags_ |= mcfSelection;
  EnsureCaretVisible();
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::SMOptions(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = static_cast<LRESULT>(settings_->Options);
    return;
  }
  const bool wrapWas = (settings_->Options & smoWordWrap) != 0;
  settings_->Options = static_cast<uint32_t>(m.LParam);
  if (HandleAllocated()) DragAcceptFiles(Handle(), (settings_->Options & smoAcceptFiles) != 0);
  if (wrapWas != ((settings_->Options & smoWordWrap) != 0)) leftColumn_ = 0;
  if (Quiet(m.WParam)) return;
  EnsureCaretVisible();
  changeFlags_ |= mcfOptions | mcfRepaintAll;
  RecalcFontMetrics();
  UpdateScrollBars();
  UpdateStep();
  Invalidate();
}

void TCustomSourceMemo::SMReplaceSel(TMessage& m) {
  if (PointerFromOutside(m) && m.LParam) return;
  const char* text = reinterpret_cast<const char*>(m.LParam);
  ReplaceSelectionText(text ? std::string_view(text) : std::string_view());
  if (!Quiet(m.WParam)) {
    changeFlags_ |= mcfText;
    AfterChange(true);
  }
}

void TCustomSourceMemo::SMUpdateLock(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = updateLock_ ? 1 : 0;
    return;
  }
  updateLock_ = m.LParam != 0;
  if (!updateLock_ && !Quiet(m.WParam)) {
    LinesChanged();
    EnsureCaretVisible();
    changeFlags_ |= mcfRepaintAll;
    UpdateScrollBars();
    UpdateStep();
    PaintNow();
  }
}

void TCustomSourceMemo::SMModified(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = Modified() ? 1 : 0;
    return;
  }
  if (!store_->UndoStack()) return;
  if (m.LParam == 0) {
    store_->UndoStack()->LogTransaction(8, 0, 0, {anchor_, caret_});
    store_->UndoStack()->MarkSaved();
  }
}

void TCustomSourceMemo::SMTopLine(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = topLine_;
    return;
  }
  ScrollTo(leftColumn_, static_cast<int32_t>(m.LParam), false, !Quiet(m.WParam));
}

void TCustomSourceMemo::SMLeftColumn(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = leftColumn_;
    return;
  }
  ScrollTo(static_cast<int32_t>(m.LParam), topLine_, false, !Quiet(m.WParam));
}

void TCustomSourceMemo::SMSelToBuffer(TMessage& m) {
  const std::string text = m.WParam == 0 ? StoredRange(*store_, SelStart(), SelEnd() - SelStart()) : GetSelText();
  m.Result = static_cast<LRESULT>(text.size());
  auto* buffer = reinterpret_cast<TMemoBuffer*>(m.LParam);
  if (!buffer || PointerFromOutside(m) || !buffer->Data || buffer->Size <= 0) return;
  // At most the buffer's size, the terminating zero included.
  const size_t n = std::min(text.size(), static_cast<size_t>(buffer->Size - 1));
  std::memcpy(buffer->Data, text.data(), n);
  buffer->Data[n] = '\0';
}

void TCustomSourceMemo::SMSettingsChanged(TMessage& m) {
  (void)m;
  if (!fontChanging_ && (settings_->FontName != Font().Name() || settings_->FontSize != Font().Size())) {
    TValueRestorer<bool> guard(fontChanging_, true);
    Font().SetName(settings_->FontName);
    Font().SetSize(settings_->FontSize);
  }
  RecalcFontMetrics();
  // Drop every token cache and colour again from the first line.
  for (TLineNode* n = store_->FirstNode(); n; n = n->Next) {
    n->Tokens.reset();
    n->Flags |= lnfChanged;
  }
  rescanStart_ = store_->FirstNode();
  Rescan();
  changeFlags_ |= mcfSettings | mcfRepaintAll;
  UpdateStep();
  UpdateScrollBars();
  Invalidate();
}

void TCustomSourceMemo::SMTokens(TMessage& m) {
  if (PointerFromOutside(m)) return;
  auto* buffer = reinterpret_cast<TMemoBuffer*>(m.LParam);
  if (!buffer || !buffer->Data) return;
  auto* bytes = reinterpret_cast<uint8_t*>(buffer->Data);
  int32_t room = std::max(0, buffer->Size);
  const auto* range = reinterpret_cast<const TLineRange*>(m.WParam);
  const int32_t first = range ? std::max(0, range->First) : 0;
  const int32_t last = range ? std::min(range->Last, store_->NodeCount() - 1) : store_->NodeCount() - 1;
  for (int32_t l = first; l <= last && room > 0; ++l) {
    TLineNode* node = store_->NodeAtLine(l);
    // A line that does not fit whole is left as it is.
    if (node->Length > room) break;
    room -= node->Length;
    const auto n = static_cast<size_t>(node->Length);
    if (m.Msg == SM_SETTOKENS) {
      if (!node->Tokens) node->Tokens = std::make_unique<uint8_t[]>(n ? n : 1);
      std::memcpy(node->Tokens.get(), bytes, n);
      node->Flags |= lnfChanged | lnfRepaint;
    } else if (node->Tokens) {
      std::memcpy(bytes, node->Tokens.get(), n);
    } else {
      std::memset(bytes, 0, n);
    }
    bytes += n;
  }
  if (m.Msg == SM_SETTOKENS) {
    rescanStart_ = nullptr;
    Invalidate();
  }
}

void TCustomSourceMemo::SMUndoStack(TMessage& m) {
  if (PointerFromOutside(m)) return;
  if (!IsSet(m.WParam)) {
    m.Result = reinterpret_cast<LRESULT>(store_->UndoStack());
    return;
  }
  // The document takes the stack as its own; the caller gives it up.
  store_->SetUndoStack(std::unique_ptr<TUndoStack>(reinterpret_cast<TUndoStack*>(m.LParam)));
  UpdateStep();
}

void TCustomSourceMemo::SMDocument(TMessage& m) {
  if (PointerFromOutside(m) || !m.LParam) return;
  if (m.WParam == 0) {
    *reinterpret_cast<TTextStore**>(m.LParam) = store_;
    return;
  }
  if (m.WParam == 1) {
    AttachStore(reinterpret_cast<TTextStore*>(m.LParam));
    Perform(SM_SETTINGSCHANGED);
  }
}

// ---- Editing through the window. ----

void TCustomSourceMemo::LinesChanged() {
  for (TLineNode* n = store_->FirstNode(); n; n = n->Next) n->Flags |= lnfRepaint;
}

void TCustomSourceMemo::AfterChange(bool scroll) {
  if (scroll) EnsureCaretVisible();
  UpdateScrollBars();
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::ReplaceSelectionText(std::string_view text) {
  const int32_t start = SelStart(), count = SelEnd() - start;
  // Control characters other than tab and line ends arrive as dots; the rest as it is.
  std::string clean(text);
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r' && c != '\n') c = '.';
  document_->BeginUndoGroup(kGroupReplace, {anchor_, caret_});
  const int32_t before = store_->TextLength();
  if (count > 0) document_->Delete(start, count);
  const int32_t inserted = clean.empty() ? 0 : document_->Insert(start, clean);
  anchor_ = caret_ = start + inserted;
  (void)before;
  document_->EndUndoGroup(kGroupReplace, {anchor_, caret_});
  desiredColumn_ = CaretColumn();
  inVirtualSpace_ = false;
  if (!rescanStart_) rescanStart_ = store_->NodeAtLine(LineOfOffset(start));
  Rescan();
  changeFlags_ |= mcfText | mcfSelection;
}

void TCustomSourceMemo::ReplaceSelection(const char* text) { Perform(SM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }

void TCustomSourceMemo::SetSelection(int32_t anchor, int32_t caret) {
  TSelectionPair p{anchor, caret};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
}

int32_t TCustomSourceMemo::GetSelLength() const {
  const int32_t start = SelStart(), end = SelEnd();
  if (start == end) return 0;
  return store_->ExternalLength(start, end - start);
}

void TCustomSourceMemo::SetSelStart(int32_t position) { SetSelection(position, position); }

void TCustomSourceMemo::SetSelLength(int32_t length) {
  // The length counts as GetSelLength does: a line end is two unless the text is raw.
  const int32_t start = SelStart();
  const int32_t textLength = store_->TextLength();
  int32_t end = start, external = 0;
  while (end < textLength && external < length) {
    external += store_->ExternalLength(end, 1);
    ++end;
  }
  SetSelection(start, end);
}

std::string TCustomSourceMemo::GetSelText() const {
  const int32_t start = SelStart(), end = SelEnd();
  if (start == end) return {};
  const std::string stored = StoredRange(*store_, start, end - start);
  if (store_->RawText()) return stored;
  std::string out;
  out.reserve(stored.size() + stored.size() / 16);
  for (char c : stored) {
    if (c == kLineEnd) out += "\r\n";
    else out += c;
  }
  return out;
}

// ---- Keyboard. ----

void TCustomSourceMemo::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (!key) return;
  changeFlags_ |= mcfUserInput;
  unsigned smShift = 0;
  if (shift & ssShift) smShift |= TSMShift::Shift;
  if (shift & ssAlt) smShift |= TSMShift::Alt;
  if (shift & ssCtrl) smShift |= TSMShift::Ctrl;
  extendSelection_ = (smShift & TSMShift::Shift) != 0;
  unsigned lookup = smShift;
  if (key < 256 && navigationKeys_.Has(static_cast<uint8_t>(key))) lookup &= ~TSMShift::Shift;
  TKeyboardActionContoller& keys = settings_->KeyBindings();
  int command = -1;
  auto previous = keys.OnCommand;
  keys.OnCommand = [&](TObject*, int& c) { command = c; };
  uint16_t k = key;
  bool handled = false;
  try {
    keys.KeyDown(k, lookup, handled);
  } catch (...) {
    keys.OnCommand = previous;
    throw;
  }
  keys.OnCommand = previous;
  if (handled) {
    key = 0;
    keyHandled_ = true;
    if (command >= 0) ExecuteCommand(command, extendSelection_);
  }
}

void TCustomSourceMemo::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (keyHandled_) {
    keyHandled_ = false;
    key = 0;
    return;
  }
  if (!key || !Focused()) return;
  changeFlags_ |= mcfUserInput;
  const auto c = static_cast<unsigned char>(key);
  if (c == '\r') {
    if (WantReturns) TypeCharacter('\r');
  } else if (c == '\n') {
    if (!WantReturns) TypeCharacter('\r');
  } else if (c == '\t') {
    if (WantTabs) TypeCharacter('\t');
  } else if ((c >= 32 && c != 127)) {
    TypeCharacter(static_cast<char>(c));
  }
  key = 0;
  EnsureCaretVisible();
  UpdateScrollBars();
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::TypeCharacter(char c) {
  if (ReadOnly) return;
  const uint32_t options = settings_->Options;
  document_->BeginUndoGroup(kGroupTyping, {anchor_, caret_});
  std::string text(1, c);
  if (c == '\t' && ((options & smoSmartTab && !(options & smoWordWrap)) || !(options & smoTabCharacters))) {
    const int32_t col = CaretColumn();
    text.assign(static_cast<size_t>(NextTabStop(col) - col), ' ');
  }
  std::string indent;
  if (c == '\r' && (options & smoAutoIndent)) {
    // The indentation of the caret's line, not beyond the caret; a blank line takes the one above.
    int32_t line = LineOfOffset(caret_);
    for (int32_t l = line; l >= 0; --l) {
      const TLineNode* node = store_->NodeAtLine(l);
      if (!node) continue;
      const int32_t limit = l == line ? caret_ - store_->LineStart(l) : node->Length;
      int32_t i = 0;
      while (i < limit && (node->Text[i] == ' ' || node->Text[i] == '\t')) ++i;
      const bool blank = i >= node->Length || node->Text[i] == kLineEnd;
      if (i > 0 || !blank) {
        indent.assign(node->Text.get(), static_cast<size_t>(i));
        break;
      }
    }
  }
  if (!insertMode_ && anchor_ == caret_ && c != '\r' && caret_ < store_->TextLength()) {
    int32_t start = 0;
    const TLineNode* node = store_->FindNode(caret_, &start);
    if (node && node->Text[caret_ - start] != kLineEnd) ++caret_;
  }
  ReplaceSelectionText(text + indent);
  document_->EndUndoGroup(kGroupTyping, {anchor_, caret_});
  changeFlags_ |= mcfText | mcfUserInput;
}

// The keyboard's moving and deleting commands, on the selection pair.
void TCustomSourceMemo::ExecuteCommand(int command, bool extend) {
  const int32_t length = store_->TextLength();
  int32_t caret = caret_;
  auto move = [&](int32_t to) {
    to = std::clamp(to, 0, length);
    TSelectionPair p{extend ? anchor_ : to, to};
    Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
  };
  auto lineOf = [&](int32_t offset) { return LineOfOffset(offset); };
  auto vertical = [&](int delta) {
    const int32_t line = lineOf(caret);
    const int32_t count = store_->NodeCount();
    if (line >= count) {
      // The empty position after a final line break: up goes to the last line's start.
      if (delta < 0 && count > 0) move(store_->LineStart(count - 1));
      return;
    }
    const int32_t target = delta < 0 ? StepVisible(line, -1) : line;
    if (delta < 0 && target == line) return;
    int32_t next = target;
    if (delta > 0) {
      next = line + 1;
      while (next < count && (store_->NodeAtLine(next)->Flags & lnfInRegion)) ++next;
      if (next >= count) {
        if (store_->NodeAtLine(count - 1)->EndsLine()) move(length);
        return;
      }
    }
    const TLineNode* node = store_->NodeAtLine(next);
    const int32_t column = desiredColumn_;
    move(store_->LineStart(next) + ColumnToOffset(column, node));
    desiredColumn_ = column;
  };
  switch (command) {
    case 0: move(caret - 1); break;
    case 1: move(caret + 1); break;
    case 2: {
      const int32_t line = lineOf(caret);
      if (line < store_->NodeCount()) move(store_->LineStart(line));
      break;
    }
    case 3: {
      const int32_t line = lineOf(caret);
      if (const TLineNode* node = store_->NodeAtLine(line))
        move(store_->LineStart(line) + (node->EndsLine() ? node->Length - 1 : node->Length));
      break;
    }
    case 4: vertical(-1); break;
    case 5: vertical(1); break;
    case 6:
    case 7: {
      const int rows = std::max(1, visibleLines_);
      const int32_t line = lineOf(caret);
      const int32_t target = StepVisible(std::min(line, store_->NodeCount() - 1), command == 6 ? -rows : rows);
      const int32_t column = desiredColumn_;
      if (const TLineNode* node = store_->NodeAtLine(target))
        move(store_->LineStart(target) + ColumnToOffset(column, node));
      desiredColumn_ = column;
      break;
    }
    case 10: move(0); break;
    case 11: move(length); break;
    case 12:
      if (!ReadOnly && anchor_ != caret_) Perform(WM_CUT);
      break;
    case 13:
      if (anchor_ != caret_) Perform(WM_COPY);
      break;
    case 14:
      if (!ReadOnly) Perform(WM_PASTE);
      break;
    case 15:
    case 16: {
      if (ReadOnly) break;
      document_->BeginUndoGroup(kGroupDelete, {anchor_, caret_});
      if (anchor_ == caret_) {
        if (command == 15 && caret_ < length) caret_ = caret_ + 1;
        else if (command == 16 && caret_ > 0) anchor_ = caret_ - 1;
      }
      if (anchor_ != caret_) {
        ReplaceSelectionText({});
        changeFlags_ |= mcfText | mcfUserInput | mcfSelection;
      }
      document_->EndUndoGroup(kGroupDelete, {anchor_, caret_});
      AfterChange(true);
      break;
    }
    case 19: SetInsertMode(!insertMode_); break;
    case 41:
      if (!ReadOnly) Perform(EM_UNDO);
      break;
    case 42:
      if (!ReadOnly) Perform(SM_REDO);
      break;
    default: break;
  }
}
