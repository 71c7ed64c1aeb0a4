// The memo's message interface: the standard edit-control messages and its private ones, one handler
// each, and the keyboard.
#include <windows.h>
#include <windowsx.h>
#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "classlib/CaptureLoop.h"
#include "classlib/DroppedFileNames.h"
#include "classlib/Guards.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "editor/SMStrings.h"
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

bool TCustomSourceMemo::PointerFromOutside(const TMessage& m) const {
  // Perform is a call on this thread. The window procedure can be reached by SendMessage from any
  // thread or process and by messages posted from anywhere; the system carries the standard
  // messages' buffers across, but a private message's pointer means nothing here.
  const TWindowMessage& w = windowMessage_;
  return w.Active && w.Msg == m.Msg && w.WParam == m.WParam && w.LParam == m.LParam;
}

LRESULT CALLBACK TCustomSourceMemo::WindowEntry(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Installed on memo windows only, and taken off before the memo goes.
  auto* memo = static_cast<TCustomSourceMemo*>(TWinControl::FindControl(window));
  WNDPROC next = memo ? memo->controlProc_ : nullptr;
  if (!memo || !next) return DefWindowProcA(window, msg, wParam, lParam);
  // Nested: a message sent while another is handled.
  TValueRestorer<TWindowMessage> restore(memo->windowMessage_, TWindowMessage{true, msg, wParam, lParam});
  return CallWindowProcA(next, window, msg, wParam, lParam);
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
    case WM_TIMER: WMTimer(m); return;
    case WM_NCLBUTTONDOWN: WMNCLButtonDown(m); return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE: WMClipboard(m); return;
    case WM_UNDO:
    case EM_UNDO: WMUndo(m); return;
    case WM_DROPFILES: WMDropFiles(m); return;
    case EM_GETSEL: EMGetSel(m); return;
    case EM_SETSEL: EMSetSel(m); return;
    case EM_SCROLLCARET: EMScrollCaret(m); return;
    case EM_GETMODIFY: m.Result = Modified() ? 1 : 0; return;
    case EM_GETLINECOUNT: EMGetLineCount(m); return;
    case EM_LINEINDEX: EMLineIndex(m); return;
    case EM_LINELENGTH: EMLineLength(m); return;
    case EM_REPLACESEL: m.Result = Perform(SM_REPLACESEL, 0, m.LParam); return;
    case EM_GETLINE: EMGetLine(m); return;
    case EM_CANUNDO: m.Result = model_.CanUndo() ? 1 : 0; return;
    case EM_LINEFROMCHAR: EMLineFromChar(m); return;
    case EM_EMPTYUNDOBUFFER: EMEmptyUndoBuffer(m); return;
    case EM_GETFIRSTVISIBLELINE: m.Result = model_.TopLine(); return;
    case EM_LINESCROLL: EMLineScroll(m); return;
    case EM_POSFROMCHAR: EMPosFromChar(m); return;
    case EM_CHARFROMPOS: EMCharFromPos(m); return;
    case kEmCanPaste: m.Result = m.WParam <= 1 && IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0; return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: CMMouseEnterLeave(m); return;
    case CM_ENABLEDCHANGED:
      changeFlags_ |= mcfRepaintAll;
      Invalidate();
      TCustomControl::WndProc(m);
      return;
    case CM_CTL3DCHANGED: CMCtl3DChanged(m); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(m); return;
    case SM_SELECTION: SMSelection(m); return;
    case SM_OPTIONS: SMOptions(m); return;
    case SM_REPLACESEL: SMReplaceSel(m); return;
    case SM_UPDATELOCK: SMUpdateLock(m); return;
    case SM_INSERTSTREAM: SMInsertStream(m); return;
    case SM_WRITESEL: SMWriteSel(m); return;
    case SM_MODIFIED: SMModified(m); return;
    case SM_TOPLINE: SMTopLine(m); return;
    case SM_LEFTCOLUMN: SMLeftColumn(m); return;
    case SM_SELTOBUFFER: SMSelToBuffer(m); return;
    case SM_CANREDO: m.Result = model_.CanRedo() ? 1 : 0; return;
    case SM_REDO: SMRedo(m); return;
    case SM_SETTINGSCHANGED: SMSettingsChanged(m); return;
    case SM_BLOCKINDENT:
    case SM_BLOCKUNINDENT: SMBlockIndent(m); return;
    case SM_SETTOKENS:
    case SM_GETTOKENS: SMTokens(m); return;
    case SM_UNDOSTACK: SMUndoStack(m); return;
    case SM_DOCUMENT: SMDocument(m); return;
    case SM_RESCANSTART: SMRescanStart(m); return;
    case SM_VERSION: SMVersion(m); return;
    case SM_UNDODROPPED: Report(this, LoadResString(sidSMUndoStepsDropped), TReportKind::rkWarning); return;
    case SM_FIND: SMFind(m); return;
    case SM_REPLACEDIALOG: SMReplaceDialog(m); return;
    default: break;
  }
  TCustomControl::WndProc(m);
}

// ---- Control messages. ----

void TCustomSourceMemo::CMCtl3DChanged(TMessage& m) {
  TCustomControl::WndProc(m);
  // The sunken edge stands for the single border while the look is three-dimensional.
  if (borderStyle_ == TMemoBorderStyle::mbsSingle && HandleAllocated()) RecreateWnd();
}

void TCustomSourceMemo::CMWantSpecialKey(TMessage& m) {
  // Enter is the memo's when it takes line breaks, not a dialog's default button.
  if (m.WParam == VK_RETURN && model_.WantReturns) {
    m.Result = 1;
    return;
  }
  TCustomControl::WndProc(m);
}

// ---- Standard messages. ----

void TCustomSourceMemo::WMGetText(TMessage& m) {
  m.Result = 0;
  const auto size = static_cast<size_t>(m.WParam);
  char* buffer = reinterpret_cast<char*>(m.LParam);
  // A buffer of no size has no room even for the terminating zero: nothing is written.
  if (size == 0 || !buffer) return;
  const std::string text = model_.GetText();
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  m.Result = static_cast<LRESULT>(n);
}

void TCustomSourceMemo::WMGetTextLength(TMessage& m) {
  const TTextStore& store = model_.Store();
  m.Result = store.ExternalLength(0, store.TextLength());
}

void TCustomSourceMemo::WMSetText(TMessage& m) {
  {
    TValueRestorer<bool> loading(loading_, true);
    model_.SetText(MessageText(m.LParam));
  }
  UpdateScrollBars();
  UpdateStep();
  Invalidate();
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
  m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (model_.WantTabs ? DLGC_WANTTAB : 0);
}

void TCustomSourceMemo::WMVScroll(TMessage& m) {
  // The bar's positions count in its true range.
  if (ScrollRangeWaiting()) UpdateScrollBars();
  const int code = LOWORD(m.WParam);
  const int pos = static_cast<short>(HIWORD(m.WParam));
  int32_t top = model_.TopLine();
  switch (code) {
    case SB_LINEUP: top = model_.PrevVisibleLine(top); break;
    case SB_LINEDOWN: top = model_.NextVisibleLine(top); break;
    case SB_PAGEUP:
    case SB_PAGEDOWN: {
      const int steps = std::max(1, ClientHeight() / std::max(1, lineHeight_));
      for (int i = 0; i < steps; ++i) top = code == SB_PAGEUP ? model_.PrevVisibleLine(top) : model_.NextVisibleLine(top);
      break;
    }
    // Only the tracking position moves the view; the bar's values count shown lines.
    case SB_THUMBTRACK: top = model_.LineFromScrollPos(pos); break;
    case SB_BOTTOM: top = pos * vScale_; break;
    default: return;
  }
  if (top == model_.TopLine()) return;
  model_.ScrollTo(model_.FirstColumn(), top);
  UpdateStep();
}

void TCustomSourceMemo::WMHScroll(TMessage& m) {
  if (ScrollRangeWaiting()) UpdateScrollBars();
  const int code = LOWORD(m.WParam);
  const int pos = static_cast<short>(HIWORD(m.WParam));
  int32_t left = model_.FirstColumn();
  const int32_t page = std::max(1, ClientWidth() / std::max(1, measure_.AverageWidth()));
  switch (code) {
    case SB_LINELEFT: --left; break;
    case SB_LINERIGHT: ++left; break;
    case SB_PAGELEFT: left -= page; break;
    case SB_PAGERIGHT: left += page; break;
    case SB_THUMBTRACK: left = pos; break;
    default: return;
  }
  model_.ScrollTo(left, model_.TopLine());
  UpdateStep();
}

void TCustomSourceMemo::WMClipboard(TMessage& m) {
  if (m.Msg == WM_COPY) CopyToClipboard();
  else if (m.Msg == WM_CUT) CutToClipboard();
  else PasteFromClipboard();
  UpdateStep();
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
  if (redo ? model_.Redo() : model_.Undo()) AfterChange();
}

void TCustomSourceMemo::WMDropFiles(TMessage& m) {
  auto drop = reinterpret_cast<HDROP>(m.WParam);
  // The handle is released whatever the handler does.
  TScopeExit finish([&] { DragFinish(drop); });
  if (!(model_.Options() & smoAcceptFiles) || !OnDropFiles) return;
  const std::vector<std::string> files = DroppedFileNames(drop);
  // A list without a name drops nothing.
  if (files.empty()) return;
  POINT p{-1, -1};
  if (!DragQueryPoint(drop, &p)) p = {-1, -1};
  OnDropFiles(this, files, TPoint{static_cast<int>(p.x), static_cast<int>(p.y)});
}

void TCustomSourceMemo::EMGetSel(TMessage& m) {
  // Store offsets, anchor first: not ordered.
  if (auto* a = reinterpret_cast<DWORD*>(m.WParam)) *a = static_cast<DWORD>(model_.Anchor());
  if (auto* c = reinterpret_cast<DWORD*>(m.LParam)) *c = static_cast<DWORD>(model_.Caret());
  m.Result = MAKELRESULT(std::min(SelStart(), 0xFFFF), std::min(SelEnd(), 0xFFFF));
}

void TCustomSourceMemo::EMSetSel(TMessage& m) {
  // As the standard edit control: a start of -1 takes the selection away and leaves the caret
  // where it is; an end of -1 (or past the text) reaches the end of the text.
  auto start = static_cast<int32_t>(m.WParam);
  auto end = static_cast<int32_t>(m.LParam);
  if (start == -1) {
    start = end = model_.Caret();
  } else if (end < 0) {
    end = model_.TextLength();
  }
  TSelectionPair p{start, end};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
}

void TCustomSourceMemo::EMScrollCaret(TMessage& m) {
  (void)m;
  TSelectionPair p{model_.Anchor(), model_.Caret()};
  Perform(SM_SELECTION, smfSet, reinterpret_cast<LPARAM>(&p));
}

void TCustomSourceMemo::EMGetLineCount(TMessage& m) { m.Result = std::max(1, model_.LineCount()); }

void TCustomSourceMemo::EMLineIndex(TMessage& m) {
  const TTextStore& store = model_.Store();
  auto line = static_cast<int32_t>(m.WParam);
  if (line == -1) line = std::max(0, store.LineOf(model_.Caret()));
  m.Result = line >= store.NodeCount() ? store.TextLength() : store.LineStart(std::max(0, line));
}

void TCustomSourceMemo::EMLineLength(TMessage& m) {
  const auto offset = static_cast<int32_t>(m.WParam);
  m.Result = 0;
  const TLineNode* node = model_.GetLineAtOffset(offset < 0 ? model_.Caret() : offset);
  if (node) m.Result = node->EndsLine() ? node->Length - 1 : node->Length;
}

void TCustomSourceMemo::EMGetLine(TMessage& m) {
  m.Result = 0;
  char* buffer = reinterpret_cast<char*>(m.LParam);
  const TLineNode* node = model_.Store().NodeAtLine(static_cast<int32_t>(m.WParam));
  if (!buffer || !node) return;
  // The buffer's first word holds its capacity in characters.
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
  const auto offset = static_cast<int32_t>(m.WParam);
  const TLineNode* node = model_.GetLineAtOffset(offset < 0 ? model_.Caret() : offset);
  m.Result = node ? node->Index() : 0;
}

void TCustomSourceMemo::EMLineScroll(TMessage& m) {
  const auto columns = static_cast<int32_t>(m.WParam);
  auto lines = static_cast<int32_t>(m.LParam);
  int32_t top = model_.TopLine();
  for (; lines > 0; --lines) top = model_.NextVisibleLine(top);
  for (; lines < 0; ++lines) top = model_.PrevVisibleLine(top);
  model_.ScrollTo(model_.FirstColumn() + columns, top);
  UpdateStep();
  m.Result = 1;
}

void TCustomSourceMemo::EMPosFromChar(TMessage& m) {
  const TPoint p = PointFromOffset(static_cast<int32_t>(m.LParam));
  if (auto* out = reinterpret_cast<POINTL*>(m.WParam)) *out = {p.X, p.Y};
}

void TCustomSourceMemo::EMCharFromPos(TMessage& m) {
  m.Result = -1;
  const auto* p = reinterpret_cast<const POINTL*>(m.LParam);
  if (!p) return;
  // Only inside the text area: not over the gutter, not below the client area.
  if (p->x < GutterWidth() || p->x > ClientWidth() || p->y < 0 || p->y > ClientHeight()) return;
  m.Result = OffsetFromPoint({static_cast<int>(p->x), static_cast<int>(p->y)});
}

void TCustomSourceMemo::EMEmptyUndoBuffer(TMessage& m) {
  (void)m;
  model_.Document().UndoLog().LogTransaction(8, 0, 0, {model_.Anchor(), model_.Caret()});
}

// ---- Private messages. ----

void TCustomSourceMemo::SMSelection(TMessage& m) {
  auto* pair = reinterpret_cast<TSelectionPair*>(m.LParam);
  if (!pair || PointerFromOutside(m)) return;
  if (!IsSet(m.WParam)) {
    *pair = {model_.Anchor(), model_.Caret()};
    return;
  }
  int32_t a = pair->Anchor, c = pair->Caret;
  if (a == -1) {
    a = 0;
    c = model_.TextLength();
  }
  const int32_t oldStart = SelStart(), oldEnd = SelEnd();
  model_.SetSelection(a, c);
  // A vertical move with the keep-column option keeps the column it aimed at; every other change
  // takes the caret's own column.
  if (!keepColumn_ || !(model_.Options() & smoKeepColumn)) model_.AimAtCaret();
  keepColumn_ = false;
  if (Quiet(m.WParam) || !redraw_) return;
  if (SelStart() == oldStart && SelEnd() == oldEnd) model_.Rescan();
  EnsureCaretVisible();
  UpdateStep();
  PaintNow();
}

void TCustomSourceMemo::SMOptions(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = static_cast<LRESULT>(model_.Options());
    return;
  }
  const auto options = static_cast<uint32_t>(m.LParam);
  settings_->Options = options;
  model_.SetOptions(options);
  if (HandleAllocated()) DragAcceptFiles(Handle(), (options & smoAcceptFiles) != 0);
  UpdateMetrics();
  if (Quiet(m.WParam)) return;
  EnsureCaretVisible();
  changeFlags_ |= mcfOptions | mcfRepaintAll;
  UpdateScrollBars();
  UpdateStep();
  Invalidate();
}

void TCustomSourceMemo::SMReplaceSel(TMessage& m) {
  if (m.LParam && PointerFromOutside(m)) return;
  model_.ReplaceSelection(MessageText(m.LParam));
  if (!Quiet(m.WParam)) AfterChange();
}

void TCustomSourceMemo::SMUpdateLock(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = updateLock_ ? 1 : 0;
    return;
  }
  updateLock_ = m.LParam != 0;
  if (!updateLock_ && !Quiet(m.WParam)) {
    changeFlags_ |= mcfRepaintAll;
    Invalidate();
    AfterChange();
  }
}

void TCustomSourceMemo::SMModified(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = Modified() ? 1 : 0;
    return;
  }
  if (m.LParam == 0) {
    // Not modified: the log starts afresh from this text.
    model_.Document().UndoLog().LogTransaction(8, 0, 0, {model_.Anchor(), model_.Caret()});
    model_.Document().UndoLog().MarkSaved();
  }
}

void TCustomSourceMemo::SMTopLine(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = model_.TopLine();
    return;
  }
  ScrollTo(model_.FirstColumn(), static_cast<int32_t>(m.LParam), false, !Quiet(m.WParam));
}

void TCustomSourceMemo::SMLeftColumn(TMessage& m) {
  if (!IsSet(m.WParam)) {
    m.Result = model_.FirstColumn();
    return;
  }
  ScrollTo(static_cast<int32_t>(m.LParam), model_.TopLine(), false, !Quiet(m.WParam));
}

void TCustomSourceMemo::SMSelToBuffer(TMessage& m) {
  const int32_t start = SelStart();
  const std::string text = m.WParam == 0 ? StoredRange(model_.Store(), start, SelEnd() - start) : model_.GetSelText();
  m.Result = static_cast<LRESULT>(text.size());
  auto* buffer = reinterpret_cast<TMemoBuffer*>(m.LParam);
  if (!buffer || PointerFromOutside(m) || !buffer->Data || buffer->Size <= 0) return;
  // At most the buffer's size, the terminating zero included.
  const size_t n = std::min(text.size(), static_cast<size_t>(buffer->Size - 1));
  std::memcpy(buffer->Data, text.data(), n);
  buffer->Data[n] = '\0';
}

void TCustomSourceMemo::SMBlockIndent(TMessage& m) {
  if (m.Msg == SM_BLOCKINDENT) model_.BlockIndent(static_cast<int32_t>(m.WParam), static_cast<uint32_t>(m.LParam));
  else model_.BlockUnindent(static_cast<int32_t>(m.WParam));
  AfterChange();
}

void TCustomSourceMemo::SMSettingsChanged(TMessage& m) {
  (void)m;
  // The navigation keys: every first key bound to a cursor move or the delete before the caret.
  navigationKeys_.Clear();
  for (const TKeyStore::Binding& b : settings_->KeyBindings().Keys().Bindings())
    if ((b.Command >= 0 && b.Command <= 11) || b.Command == 16) navigationKeys_.Include(b.First & 0xFF);
  if (!fontChanging_ && (settings_->FontName != Font().Name() || settings_->FontSize != Font().Size())) {
    TValueRestorer<bool> guard(fontChanging_, true);
    Font().SetName(settings_->FontName);
    Font().SetSize(settings_->FontSize);
  }
  RecalcFontMetrics();
  model_.SettingsChanged();
  model_.RescanAll();
  changeFlags_ |= mcfSettings | mcfRepaintAll;
  UpdateStep();
  UpdateScrollBars();
  Invalidate();
}

void TCustomSourceMemo::SMTokens(TMessage& m) {
  if (PointerFromOutside(m)) return;
  auto* buffer = reinterpret_cast<TMemoBuffer*>(m.LParam);
  if (!buffer || !buffer->Data) return;
  TTextStore& store = model_.Store();
  auto* bytes = reinterpret_cast<uint8_t*>(buffer->Data);
  int32_t room = std::max(0, buffer->Size);
  const auto* range = reinterpret_cast<const TLineRange*>(m.WParam);
  const int32_t first = range ? std::max(0, range->First) : 0;
  const int32_t last = range ? std::min(range->Last, store.NodeCount() - 1) : store.NodeCount() - 1;
  for (int32_t l = first; l <= last; ++l) {
    TLineNode* node = store.NodeAtLine(l);
    // A line that does not fit whole in the buffer is left as it is, and so are the ones after it.
    if (node->Length > room) break;
    room -= node->Length;
    const auto n = static_cast<size_t>(node->Length);
    if (m.Msg == SM_SETTOKENS) {
      uint8_t* tokens = model_.Rescanner().MutableTokens(node);
      if (!tokens) tokens = node->MakeTokens();
      std::memcpy(tokens, bytes, n);
      node->Flags |= lnfChanged | lnfRepaint;
    } else if (const uint8_t* tokens = model_.LineTokens(node)) {
      std::memcpy(bytes, tokens, n);
    } else {
      std::memset(bytes, 0, n);
    }
    bytes += n;
  }
  if (m.Msg == SM_SETTOKENS) Invalidate();
}

void TCustomSourceMemo::SMUndoStack(TMessage& m) {
  if (PointerFromOutside(m)) return;
  TTextStore& store = model_.Store();
  if (!IsSet(m.WParam)) {
    m.Result = reinterpret_cast<LRESULT>(store.UndoStack());
    return;
  }
  // The document takes the stack as its own: the sender gives it up.
  if (m.LParam) store.SetUndoStack(std::unique_ptr<TUndoStack>(reinterpret_cast<TUndoStack*>(m.LParam)));
  UpdateStep();
}

void TCustomSourceMemo::SMDocument(TMessage& m) {
  if (PointerFromOutside(m)) return;
  if (m.WParam == 0) {
    if (m.LParam) *reinterpret_cast<TTextStore**>(m.LParam) = &model_.Store();
    return;
  }
  if (m.WParam == 1) {
    model_.SetTextStore(reinterpret_cast<TTextStore*>(m.LParam));
    Perform(SM_SETTINGSCHANGED);
  }
}

void TCustomSourceMemo::SMRescanStart(TMessage& m) {
  // The re-scan start is a line number in the model: set from a node of this document, read back
  // as its node.
  if (PointerFromOutside(m)) return;
  if (IsSet(m.WParam)) {
    if (const auto* node = reinterpret_cast<const TLineNode*>(m.LParam)) {
      if (model_.Store().NodeAtLine(node->Index()) == node) model_.Rescanner().MarkChanged(node->Index());
    }
    return;
  }
  const int32_t pending = model_.Rescanner().Pending();
  m.Result = reinterpret_cast<LRESULT>(pending >= 0 ? model_.Store().NodeAtLine(pending) : nullptr);
}

void TCustomSourceMemo::SMVersion(TMessage& m) {
  if (PointerFromOutside(m)) return;
  static const std::string version = SourceMemoVersionText();
  m.Result = reinterpret_cast<LRESULT>(version.c_str());
}

// ---- Keyboard. ----

void TCustomSourceMemo::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  keyHandled_ = false;
  if (!key) return;
  if (ColumnKey(key, shift)) {
    key = 0;
    return;
  }
  changeFlags_ |= mcfTyped;
  unsigned smShift = 0;
  if (shift & ssShift) smShift |= TSMShift::Shift;
  if (shift & ssAlt) smShift |= TSMShift::Alt;
  if (shift & ssCtrl) smShift |= TSMShift::Ctrl;
  extendSelection_ = (smShift & TSMShift::Shift) != 0;
  unsigned lookup = smShift;
  // Shift with a cursor key extends the selection: the binding of the plain key is looked up.
  if (key < 256 && navigationKeys_.Has(key)) lookup &= ~TSMShift::Shift;
  TKeyboardActionContoller& keys = settings_->KeyBindings();
  int command = -1;
  TValueRestorer<std::function<void(TObject*, int&)>> restore(keys.OnCommand, [&](TObject*, int& c) { command = c; });
  uint16_t k = key;
  bool handled = false;
  keys.KeyDown(k, lookup, handled);
  if (!handled) return;
  key = 0;
  // The bound key's character is not typed: it is taken out of the queue (where the translation put
  // it before this key down was handled), or swallowed when it comes before the key's release.
  keyHandled_ = !(HandleAllocated() && SwallowPendingChar(Handle()));
  if (command < 0) return;
  // A caret key that scrolls the view shows its text first and moves the bars a moment later, as a
  // typed character does.
  const TValueRestorer<bool> typing(typing_, typing_ || MovesCaretOnly(command));
  ExecuteCommand(command, extendSelection_);
}

void TCustomSourceMemo::KeyUp(WORD& key, TShiftState shift) {
  // A bound key's character, if it had one, came before its release.
  keyHandled_ = false;
  TCustomControl::KeyUp(key, shift);
}

void TCustomSourceMemo::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (keyHandled_) {
    // The key down was a bound command: its character is not typed.
    keyHandled_ = false;
    key = 0;
    return;
  }
  if (!key || !Focused()) return;
  if (columnMode_) {
    // A character typed over a block takes the block's characters out first.
    if (static_cast<unsigned char>(key) >= 32 && !model_.ReadOnly) RemoveColumnBlock(ugTyping);
    else EndColumnSelection();
  }
  changeFlags_ |= mcfTyped;
  {
    const TValueRestorer<bool> typing(typing_, true);
    model_.KeyPress(key);
  }
  // The rows the character touched are invalid: they paint with the next WM_PAINT, once the key's
  // messages are handled, not inside this one.
  AfterChange(false);
}
