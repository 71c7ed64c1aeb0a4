#include "grids/InplaceTextEdit.h"

#include <algorithm>
#include <cstring>

#include <windows.h>
#include <richedit.h>

#include "classlib/Forms.h"

TgxInplaceTextEdit::TgxInplaceTextEdit(TComponent* owner) : TgxInplaceEdit(owner) {
  ControlStyle = csClickEvents | csDoubleClicks | csFixedHeight;
  SetParentColor(false);
}

void TgxInplaceTextEdit::CreateParams(TCreateParams& p) {
  TgxInplaceEdit::CreateParams(p);
  const bool editClass = UsesEditClass();
  if (editClass) p.SystemClass = "EDIT";
  if (BorderStyle == 1) p.Style |= WS_BORDER;
  if (editClass) {
    // Multi-line, so that the formatting rectangle can be set.
    p.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_MULTILINE;
    if (PasswordChar) p.Style |= ES_PASSWORD;
    if (ReadOnly) p.Style |= ES_READONLY;
    if (charCase_ == 1) p.Style |= ES_UPPERCASE;
    if (charCase_ == 2) p.Style |= ES_LOWERCASE;
    if (!HideSelection) p.Style |= ES_NOHIDESEL;
    if (OEMConvert) p.Style |= ES_OEMCONVERT;
  }
  if (Ctl3D() && BorderStyle == 1) {
    p.Style &= ~WS_BORDER;
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

void TgxInplaceTextEdit::CreateWnd() {
  TgxInplaceEdit::CreateWnd();
  HWND h = Handle();
  SendMessageA(h, EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  SendMessageA(h, EM_SETMODIFY, modified_, 0);
  if (PasswordChar) SendMessageA(h, EM_SETPASSWORDCHAR, static_cast<unsigned char>(PasswordChar), 0);
  ControlStyle &= ~csFixedHeight;
}

void TgxInplaceTextEdit::DestroyWnd() {
  if (HandleAllocated()) modified_ = SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0;
  TgxInplaceEdit::DestroyWnd();
}

bool TgxInplaceTextEdit::IsMultiLine() {
  return HandleAllocated() && (GetWindowLongA(Handle(), GWL_STYLE) & ES_MULTILINE);
}

bool TgxInplaceTextEdit::Modified() {
  if (HandleAllocated()) return SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0;
  return modified_;
}

void TgxInplaceTextEdit::SetModified(bool value) {
  modified_ = value;
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETMODIFY, value, 0);
}

void TgxInplaceTextEdit::SetMaxLength(int value) {
  maxLength_ = std::max(value, 0);
  if (HandleAllocated()) SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

int TgxInplaceTextEdit::GetSelStart() {
  DWORD start = 0;
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TgxInplaceTextEdit::SetSelStart(int value) { SendMessageA(Handle(), EM_SETSEL, value, value); }

int TgxInplaceTextEdit::GetSelLength() {
  DWORD start = 0, end = 0;
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TgxInplaceTextEdit::SetSelLength(int value) {
  const int start = GetSelStart();
  SendMessageA(Handle(), EM_SETSEL, start, start + value);
  SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
}

std::string TgxInplaceTextEdit::GetSelText() {
  const int start = GetSelStart(), length = GetSelLength();
  std::string text = Text();
  if (start < 0 || start > static_cast<int>(text.size())) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TgxInplaceTextEdit::RestoreText() { SetText(SavedText); }

int TgxInplaceTextEdit::GetSelTextBuf(char* buffer, int bufSize) {
  if (!buffer || bufSize <= 0) return 0;
  std::string sel = GetSelText();
  const int n = std::min(static_cast<int>(sel.size()), bufSize - 1);
  std::memcpy(buffer, sel.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

void TgxInplaceTextEdit::AdjustEditRect() {
  if (!HandleAllocated()) return;
  RECT r = BorderStyle == 1 ? RECT{1, 2, Width() - 2, Height()} : RECT{2, 1, Width() - 2, Height()};
  SendMessageA(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
}

void TgxInplaceTextEdit::SetBorderStyle(int value) {
  if (value == BorderStyle) return;
  BorderStyle = value;
  RecreateWnd();
}

void TgxInplaceTextEdit::SetCharCase(int value) {
  if (value == charCase_) return;
  charCase_ = value;
  RecreateWnd();
}

void TgxInplaceTextEdit::SetReadOnly(bool value) {
  ReadOnly = value;
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, value, 0);
}

void TgxInplaceTextEdit::CaretToEnd() { SendMessageA(Handle(), EM_SETSEL, 0x7FFFFFFF, -1); }

void TgxInplaceTextEdit::SelectAll() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }

bool TgxInplaceTextEdit::CanRedo() {
  // Anything typed since the undo (the box can undo again) or another text put in ends the redo.
  return canRedo_ && HandleAllocated() && SendMessageA(Handle(), EM_CANUNDO, 0, 0) == 0 && Text() == undoneTo_;
}

bool TgxInplaceTextEdit::Redo() {
  if (!CanRedo()) return false;
  canRedo_ = false;
  redoing_ = true;
  // Put back as a replacement the box can undo: the next Undo takes the typing back again.
  SendMessageA(Handle(), EM_SETSEL, 0, -1);
  SendMessageA(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(redoText_.c_str()));
  SendMessageA(Handle(), EM_SETSEL, redoSelStart_, redoSelEnd_);
  SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
  redoing_ = false;
  return true;
}

void TgxInplaceTextEdit::Reset() {
  canRedo_ = false;
  TgxInplaceEdit::Reset();
  if (!Container()) return;
  SetText(Container()->GetEditText());
  SavedText = Text();
  SetMaxLength(Container()->GetEditMaxLength());
  SetCharCase(Container()->GetEditCharCase());
}

void TgxInplaceTextEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    // The edit dropped: its typing too, undone or not.
    canRedo_ = false;
    RestoreText();
  }
  // Ctrl+A selects the cell's text (the system's edit window does not always do it itself).
  if (key == 'A' && (shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl) {
    SelectAll();
    key = 0;
    return;
  }
  TgxInplaceEdit::KeyDown(key, shift);
}

void TgxInplaceTextEdit::DoEnter() {
  if (AutoSelect && GetKeyState(VK_LBUTTON) >= 0 && !IsMultiLine()) SelectAll();
  TgxInplaceEdit::DoEnter();
}

void TgxInplaceTextEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CHAR:
      // Ctrl+Z undoes through WM_UNDO below, whichever way the system box would have undone it;
      // Shift+Ctrl+Z (when the window's Redo did not take the key) redoes.
      if (m.WParam == 0x1A && !(Container() && Container()->IsEditTargetChanged())) {
        m.Result = GetKeyState(VK_SHIFT) < 0 ? Redo() : Perform(WM_UNDO, 0, 0);
        return;
      }
      break;
    case WM_UNDO:
    case EM_UNDO: {
      // The box's undo takes its typing back once, and leaves nothing more of its own to undo: the
      // next Undo is the window's (the sheet's), not the typing put back again. A Redo puts it back.
      const bool window = HandleAllocated();
      const std::string typed = window ? Text() : std::string();
      DWORD selStart = 0, selEnd = 0;
      if (window)
        SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
      TgxInplaceEdit::WndProc(m);
      if (!HandleAllocated()) return;
      SendMessageA(Handle(), EM_EMPTYUNDOBUFFER, 0, 0);
      const std::string undone = Text();
      if (window && undone != typed) {
        canRedo_ = true;
        redoText_ = typed;
        undoneTo_ = undone;
        redoSelStart_ = selStart;
        redoSelEnd_ = selEnd;
      }
      return;
    }
    case EM_CANREDO:
      m.Result = CanRedo() ? 1 : 0;
      return;
    case EM_REDO:
      m.Result = Redo() ? 1 : 0;
      return;
    case WM_SETTEXT:
      // Another text put in (the cell loaded again, Escape): nothing of the typing to put back.
      if (!redoing_) canRedo_ = false;
      break;
    case WM_RBUTTONUP:
      // A popup menu of ours shows through the context-menu request that follows; with
      // NoContextMenu there is none at all.
      if (NoContextMenu) return;
      break;
    case WM_SETFONT:
      TgxInplaceEdit::WndProc(m);
      if (HandleAllocated() && !IsMultiLine())
        SendMessageA(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      return;
    case CM_CTL3DCHANGED:
      if (BorderStyle == 1) {
        ControlStyle &= ~csFixedHeight;
        RecreateWnd();
      }
      return;
    default: break;
  }
  TgxInplaceEdit::WndProc(m);
}
