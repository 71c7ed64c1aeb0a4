/*
 * Runs a masked in-place editor on a Win32 edit window. Each keystroke, clipboard message and
 * mouse click builds a TMaskEditor model from the window text, the selection and caretPos_. The
 * model's method edits that model, and Apply writes back only the changed run and the new
 * selection. EditPos and PlaceOf translate between the mask's byte places and the window's
 * positions. Validation runs on navigation keys, after a paste, and through a posted message after
 * the focus leaves. A failure sets msReEnter so that DoEnter keeps OldValue. The locale callbacks
 * come from the system code page and the user locale.
 */
#include "grids/MaskEdit.h"

#include <windowsx.h>

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/Clipboard.h"
#include "classlib/ResStrings.h"

namespace {

constexpr int idInvalidInput = 61200;

// Posted when the editor lost the focus with a changed text: it is validated once the focus change
// is over, so that the editor can take the focus back and the message does not interrupt it.
constexpr UINT WM_MASKVALIDATE = WM_APP + 0x321;

bool SysAlpha(unsigned char c) { return IsCharAlphaA(static_cast<CHAR>(c)) != FALSE; }
bool SysAlphaNumeric(unsigned char c) { return IsCharAlphaNumericA(static_cast<CHAR>(c)) != FALSE; }
bool SysLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }
// The program runs with the UTF-8 code page, where a character takes up to four bytes; other
// multi-byte code pages have lead bytes.
int SysCharLength(unsigned char c) {
  // Outside UTF-8 a lead byte means a two-byte character. Under UTF-8 the first byte gives the
  // length, so 0xE4 gives 3. A byte that cannot start a character (0x80 to 0xC1, or above 0xF4)
  // gives 0.
  if (GetACP() != CP_UTF8) return IsDBCSLeadByte(c) ? 2 : 1;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}
// A whole character of the code page as UTF-16; empty when the bytes are none.
std::wstring SysWide(const std::string& ch) {
  wchar_t w[4] = {};
  // At most four UTF-16 units are taken, and MB_ERR_INVALID_CHARS makes a malformed or incomplete
  // sequence yield 0, so the result is empty.
  const int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ch.data(), static_cast<int>(ch.size()), w, 4);
  return n > 0 ? std::wstring(w, static_cast<size_t>(n)) : std::wstring();
}
int SysCharClass(const std::string& ch) {
  const std::wstring w = SysWide(ch);
  // Returns -1 for bytes that do not convert, 1 for a letter, 2 for a digit, and 0 otherwise or
  // when the type query fails; only the first unit's type is tested.
  if (w.empty()) return -1;
  WORD types[4] = {};
  if (!GetStringTypeW(CT_CTYPE1, w.data(), static_cast<int>(w.size()), types)) return 0;
  if (types[0] & C1_ALPHA) return 1;
  if (types[0] & C1_DIGIT) return 2;
  return 0;
}
std::string SysChangeCase(const std::string& ch, bool upper) {
  std::wstring w = SysWide(ch);
  // Bytes that do not convert come back unchanged, as they do when the conversion back yields
  // nothing.
  if (w.empty()) return ch;
  if (upper) CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
  else CharLowerBuffW(w.data(), static_cast<DWORD>(w.size()));
  char out[16] = {};
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), out, sizeof(out), nullptr, nullptr);
  return n > 0 ? std::string(out, static_cast<size_t>(n)) : ch;
}
char SysUpper(char c) {
  CharUpperBuffA(&c, 1);
  return c;
}
char SysLower(char c) {
  CharLowerBuffA(&c, 1);
  return c;
}

char MaskLocaleChar(LCTYPE type, char fallback) {
  char buf[8] = {};
  // GetLocaleInfoA counts the terminating null, so a result above 1 means at least one character.
  // Only the separator's first character is kept; otherwise the fallback is used.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof(buf)) > 1 && buf[0]) return buf[0];
  return fallback;
}

TMaskLocale SystemMaskLocale() {
  TMaskLocale l;
  l.DateSeparator = MaskLocaleChar(LOCALE_SDATE, '/');
  l.TimeSeparator = MaskLocaleChar(LOCALE_STIME, ':');
  l.IsAlpha = SysAlpha;
  l.IsAlphaNumeric = SysAlphaNumeric;
  l.IsLeadByte = SysLeadByte;
  l.CharLength = SysCharLength;
  l.CharClass = SysCharClass;
  l.ChangeCase = SysChangeCase;
  l.ToUpper = SysUpper;
  l.ToLower = SysLower;
  // Only the primary language of the system default is compared.
  l.Japanese = PRIMARYLANGID(GetSystemDefaultLangID()) == LANG_JAPANESE;
  return l;
}

// Keys that may move the focus or leave the edit; KeyDown validates before passing them on.
bool IsNavigationKey(WORD key) {
  switch (key) {
    case VK_TAB: case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_UP: case VK_DOWN:
    case VK_INSERT:
      return true;
    default:
      return false;
  }
}

}  // namespace

TgxInplaceMaskEdit::TgxInplaceMaskEdit(TComponent* owner)
    : TgxInplaceTextEdit(owner), mask_("", SystemMaskLocale()) {}

void TgxInplaceMaskEdit::SetEditMask(const std::string& value) {
  if (value == mask_.Text()) return;
  int selStart = 0, selStop = 0;
  // The selection is read before the text changes, so the caret can return to the same place.
  if (HandleAllocated()) GetSel(selStart, selStop);
  // The old mask strips the text and the new one reformats it, so the entered characters survive a
  // mask change.
  const std::string current = mask_.Unmasked(Text());
  mask_ = TEditMask(value, mask_.Locale());
  const std::string text = mask_.Format(current);
  if (text != Text()) SetText(text);
  if (mask_.Empty()) MaskState &= ~msMasked;
  else MaskState |= msMasked;
  // The limit is cleared first so the reformatted text fits. A masked editor is then limited to
  // the mask's character count; an empty mask or a count below 1 leaves it at 0.
  SetMaxLength(0);
  if (Masked() && mask_.MaxChars() >= 1) SetMaxLength(mask_.MaxChars());
  if (HandleAllocated() && GetFocus() == Handle()) SetCursor(selStart);
}

void TgxInplaceMaskEdit::SetValue(const std::string& value) {
  if (!Masked()) {
    SetText(value);
    return;
  }
  // The window text is set only when the formatted text differs, and then a single character is
  // selected at the caret.
  const std::string text = mask_.Format(value);
  if (text != Text()) {
    SetText(text);
    if (HandleAllocated()) CheckCursor();
  }
}

std::string TgxInplaceMaskEdit::GetValue() { return mask_.Value(Text()); }

void TgxInplaceMaskEdit::GetEditingText(std::string& s) {
  const std::string text = Text();
  if (RawEditText || !Masked()) {
    s = text;
    return;
  }
  const std::string places = mask_.StripLiterals(text);
  // When every input place is blank the result is empty, not the mask's literals.
  if (places.find_first_not_of(mask_.Blank()) == std::string::npos) s.clear();
  else s = mask_.Value(text);
}

// The edit window counts its positions in bytes of the text, or (where it keeps its text in UTF-16,
// as under Wine) in UTF-16 units: the places of the mask are bytes, so they are translated.
bool TgxInplaceMaskEdit::EditCountsBytes(const std::string& text) {
  // When EM_LINELENGTH equals the byte length, positions are bytes; otherwise they are taken as
  // UTF-16 units.
  return static_cast<size_t>(SendMessageA(Handle(), EM_LINELENGTH, 0, 0)) == text.size();
}

int TgxInplaceMaskEdit::EditPos(const std::string& text, int place) {
  place = std::clamp(place, 0, static_cast<int>(text.size()));
  if (EditCountsBytes(text)) return place;
  // Counts the UTF-16 units of the first place bytes. For text starting with a three-byte UTF-8
  // character, place 3 gives position 1.
  return MultiByteToWideChar(CP_ACP, 0, text.data(), place, nullptr, 0);
}

int TgxInplaceMaskEdit::PlaceOf(const std::string& text, int pos) {
  if (EditCountsBytes(text)) return pos;
  // Character by character, until the UTF-16 units of the text before it reach the position.
  int place = 0;
  for (const auto& [at, n] : mask_.SplitChars(text)) {
    // Stops at the first character whose prefix reaches the position. For "éa" (é two bytes) and
    // position 1, é gives place 2, then 'a' has prefix 1 and stops, so the result is 2.
    if (MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(at), nullptr, 0) >= pos) break;
    place = static_cast<int>(at) + n;
  }
  return place;
}

void TgxInplaceMaskEdit::GetSel(int& start, int& stop) {
  DWORD s = 0, e = 0;
  // EM_GETSEL fills both window positions, and each is mapped back to a byte place.
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  const std::string text = Text();
  start = PlaceOf(text, static_cast<int>(s));
  stop = PlaceOf(text, static_cast<int>(e));
}

// Without a container the mask is empty, which leaves Reset unmasked.
std::string TgxInplaceMaskEdit::GetMask() { return Container() ? Container()->GetEditMask() : std::string(); }

// Reset sets ValueChanged whenever a mask is in force, so a masked editor counts as modified from
// its start.
bool TgxInplaceMaskEdit::IsModified() { return ValueChanged || Modified(); }

void TgxInplaceMaskEdit::ValidateEdit() {
  // Only a masked text the user changed is checked. Validate returns the first failing place, or a
  // negative number when the text passes.
  if (!Masked() || !Modified()) return;
  const int failing = mask_.Validate(Text(), RawEditText);
  if (failing < 0) return;
  // With RestoreOnError the old text comes back and no error is raised.
  if (RestoreOnError) {
    RestoreText();
    return;
  }
  // msReEnter tells DoEnter not to take the unfinished text as the new OldValue when the focus
  // returns.
  MaskState |= msReEnter;
  // The focus is taken back only when the window can hold it and lacks it. The caret then goes to
  // the failing place before the beep and the throw.
  if (HandleAllocated() && IsWindowVisible(Handle()) && GetFocus() != Handle()) ::SetFocus(Handle());
  SetCursor(failing);
  MessageBeep(0);
  throw EDBEditError(LoadResString(idInvalidInput));
}

bool TgxInplaceMaskEdit::ValidateShown() {
  // ValidateEdit either returns, giving true, or throws, where the fallback false stands in.
  return GuardCallback<bool>(
      [this] {
        ValidateEdit();
        return true;
      },
      false);
}

void TgxInplaceMaskEdit::RestoreText() {
  if (!Masked()) {
    TgxInplaceTextEdit::RestoreText();
    return;
  }
  // An unmodified text is left alone. Otherwise OldValue returns and the flag is cleared, so a
  // later exit posts no validation.
  if (Modified()) {
    SetText(OldValue);
    SetModified(false);
  }
}

void TgxInplaceMaskEdit::Reset() {
  TgxInplaceTextEdit::Reset();
  // A half-typed multi-byte character is dropped.
  pending_.clear();
  // The text is cleared before the new mask is set, so SetEditMask does not reformat the previous
  // value into it.
  SetValue("");
  SetEditMask(GetMask());
  if (Container()) SetValue(Container()->GetEditText());
  // A masked editor is limited to the mask's characters. An unmasked one takes the container's
  // length, or 0 without a container.
  SetMaxLength(Masked() ? mask_.MaxChars() : (Container() ? Container()->GetEditMaxLength() : 0));
  ValueChanged = Masked();
  MaskState &= ~msReEnter;
  // The value as loaded becomes what Escape restores.
  OldValue = Text();
  SetModified(false);
}

// ---- The window in step with the mask editor model ----

TMaskEditor TgxInplaceMaskEdit::Model() {
  TMaskEditor e(mask_);
  e.Text = Text();
  // Shorter text is padded with blanks so every place has a byte. A five-character mask over "12"
  // gives "12" and three blanks.
  if (static_cast<int>(e.Text.size()) < mask_.MaxChars()) e.Text.resize(static_cast<size_t>(mask_.MaxChars()), mask_.Blank());
  GetSel(e.SelStart, e.SelEnd);
  // The window's selection does not tell which end the caret is on, so caretPos_ carries it.
  e.CaretPos = caretPos_;
  return e;
}

void TgxInplaceMaskEdit::Apply(const TMaskEditor& e) {
  const std::string old = Text();
  if (e.Text != old) {
    // Only the changed run is replaced, so the edit window's undo and modified flag follow.
    size_t first = 0;
    while (first < old.size() && first < e.Text.size() && old[first] == e.Text[first]) ++first;
    // The common suffix is trimmed, never past the common prefix. Changing "12_4" to "1234" gives
    // first 2, oldEnd 3 and newEnd 3, so only the blank at place 2 is replaced.
    size_t oldEnd = old.size(), newEnd = e.Text.size();
    while (oldEnd > first && newEnd > first && old[oldEnd - 1] == e.Text[newEnd - 1]) {
      --oldEnd;
      --newEnd;
    }
    // The run starts and ends between characters: a multi-byte character is replaced whole.
    auto boundary = [&](const std::string& text, size_t at) {
      // A byte is a boundary when it starts the character covering it, or when it lies past the
      // last character.
      for (const auto& [start, n] : mask_.SplitChars(text))
        if (start + static_cast<size_t>(n) > at) return start == at;
      return true;
    };
    while (first > 0 && !boundary(old, first)) --first;
    // The ends move right together until each is a boundary in its own text; they stay paired
    // because the trimmed suffixes match.
    while (oldEnd < old.size() && (!boundary(old, oldEnd) || !boundary(e.Text, newEnd))) {
      ++oldEnd;
      ++newEnd;
    }
    std::string piece = e.Text.substr(first, newEnd - first);
    // The old run's window positions are selected and replaced, with TRUE letting the window undo
    // it.
    SendMessageA(Handle(), EM_SETSEL, EditPos(old, static_cast<int>(first)), EditPos(old, static_cast<int>(oldEnd)));
    SendMessageA(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece.c_str()));
    SetModified(true);
  }
  // The caret on the left of the one selected character.
  const std::string text = Text();
  const int start = EditPos(text, e.SelStart), end = EditPos(text, e.SelEnd);
  if (end > start) SendMessageA(Handle(), EM_SETSEL, end, start);
  else SendMessageA(Handle(), EM_SETSEL, start, start);
  caretPos_ = e.CaretPos;
}

void TgxInplaceMaskEdit::SetCursor(int place) {
  if (!HandleAllocated()) return;
  if (!Masked()) {
    // Unmasked, the place is only clamped to the text and the caret set there with nothing
    // selected.
    place = std::clamp(place, 0, static_cast<int>(Text().size()));
    SendMessageA(Handle(), EM_SETSEL, place, place);
    return;
  }
  TMaskEditor e = Model();
  e.SetCursor(place);
  Apply(e);
}

void TgxInplaceMaskEdit::CheckCursor() {
  if (!HandleAllocated() || !Masked()) return;
  int start = 0, stop = 0;
  GetSel(start, stop);
  // A non-empty selection is left as the user made it.
  if (start == stop) SetCursor(start);
}

void TgxInplaceMaskEdit::KeyDown(WORD& key, TShiftState shift) {
  // Unmasked editors, keys already handled and Alt combinations go straight to the base class.
  if (!Masked() || key == 0 || (shift & ssAlt)) {
    TgxInplaceTextEdit::KeyDown(key, shift);
    return;
  }
  // Escape restores first, so the validation that follows passes because the text is no longer
  // modified.
  if (key == VK_ESCAPE && Modified()) RestoreText();
  if (IsNavigationKey(key)) {
    // A failed validation swallows the key, so the focus stays in the editor.
    if (!ValidateShown()) {
      key = 0;
      return;
    }
    CheckCursor();
    TgxInplaceTextEdit::KeyDown(key, shift);
    return;
  }
  const bool shiftOrCtrl = (shift & (ssShift | ssCtrl)) != 0;
  TMaskEditor e = Model();
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      if (key == VK_LEFT) e.Left(shift & ssShift);
      else e.Right(shift & ssShift);
      // With Shift or Ctrl only caretPos_ follows the model, and the key goes on to the window.
      if (shiftOrCtrl) {
        caretPos_ = e.CaretPos;
        break;  // the edit window extends the selection
      }
      Apply(e);
      key = 0;
      return;
    case VK_HOME:
    case VK_END:
      // Shift with Home or End is left to the window to extend the selection.
      if (shift & ssShift) break;
      if (key == VK_HOME) e.Home();
      else e.End();
      Apply(e);
      key = 0;
      return;
    case VK_DELETE:
      if (shiftOrCtrl) break;
      // The key is consumed in every case, so the window never deletes on its own, even when the
      // editor may not change.
      if (CanModify() && e.DeleteKey(true)) Apply(e);
      key = 0;
      return;
    case VK_BACK:
      if (CanModify() && e.Backspace(true)) Apply(e);
      else CheckCursor();
      key = 0;
      return;
    default:
      // Any other key keeps one character selected before the window handles it.
      CheckCursor();
      break;
  }
  TgxInplaceTextEdit::KeyDown(key, shift);
}

void TgxInplaceMaskEdit::KeyUp(WORD& key, TShiftState shift) {
  // Ctrl with an arrow lets the window move the caret by words, so a character is selected again
  // at the new place.
  if (Masked() && (key == VK_LEFT || key == VK_RIGHT) && (shift & ssCtrl)) CheckCursor();
  TgxInplaceTextEdit::KeyUp(key, shift);
}

void TgxInplaceMaskEdit::KeyPress(char& key) {
  const char typed = key;
  // Three control characters are passed through unchanged, as is every key when unmasked.
  if (!Masked() || typed == 3 || typed == 22 || typed == 24) {
    TgxInplaceTextEdit::KeyPress(key);
    return;
  }
  // The container and the editor's own checks see it first; the mask then takes it over.
  TgxInplaceTextEdit::KeyPress(key);
  // The original character decides the restore, since the base call may have changed or cleared
  // key.
  if (typed == 27) RestoreText();
  // A key the base class cleared, and these two control characters, are not typed into the mask.
  if (key == 0 || key == 8 || key == 27) {
    key = 0;
    return;
  }
  // From here the window never inserts the character; the model does.
  key = 0;
  if (!CanModify() || ReadOnly) return;
  // A multi-byte character comes as one character message per byte: its bytes are collected and
  // placed together.
  if (pending_.empty()) {
    // A first byte whose length exceeds 1 starts collecting; a length of 0 or 1 is typed alone.
    const int length = mask_.CharLength(static_cast<unsigned char>(typed));
    if (length > 1) {
      pending_.assign(1, typed);
      pendingLength_ = length;
      return;
    }
  } else {
    pending_ += typed;
    // Waits until pendingLength_ bytes are in hand, for example three after a byte that starts a
    // three-byte UTF-8 character.
    if (static_cast<int>(pending_.size()) < pendingLength_) return;
  }
  const std::string bytes = pending_.empty() ? std::string(1, typed) : pending_;
  pending_.clear();
  TMaskEditor e = Model();
  const TMaskEditor::TTyped result = e.TypeMultiByte(bytes, true);
  // A refused character beeps, and Apply still runs to restore the selection and caretPos_.
  if (result == TMaskEditor::TTyped::Refused) MessageBeep(0);
  Apply(e);
}

void TgxInplaceMaskEdit::DoEnter() {
  if (Masked()) {
    // On a return after a failed validation, OldValue keeps the value from before that edit.
    if (!(MaskState & msReEnter)) OldValue = Text();
    TgxInplaceTextEdit::DoEnter();
    MaskState &= ~msReEnter;
    CheckCursor();
    return;
  }
  TgxInplaceTextEdit::DoEnter();
}

void TgxInplaceMaskEdit::DoExit() {
  TgxInplaceTextEdit::DoExit();
  // The posted message is handled in WndProc once the focus change is over.
  if (Masked() && Modified() && HandleAllocated()) PostMessageA(Handle(), WM_MASKVALIDATE, 0, 0);
}

void TgxInplaceMaskEdit::CutMasked() {
  // The window copies the selection before the model deletes it.
  Perform(WM_COPY);
  TMaskEditor e = Model();
  if (e.DeleteKey(true)) Apply(e);
}

void TgxInplaceMaskEdit::PasteMasked() {
  if (ReadOnly) return;
  const std::string previous = Text();
  TMaskEditor e = Model();
  e.Paste(TClipboard::ReadText(Handle()));
  Apply(e);
  // OldValue becomes the text from before the paste, so Escape undoes it; validation then runs at
  // once.
  OldValue = previous;
  SetModified(true);
  ValidateShown();
}

void TgxInplaceMaskEdit::ClearMasked() {
  const std::string previous = Text();
  TMaskEditor e = Model();
  e.Clear();
  Apply(e);
  OldValue = previous;
  SetModified(true);
}

void TgxInplaceMaskEdit::WndProc(TMessage& m) {
  if (Masked()) {
    switch (m.Msg) {
      case WM_CUT:
      case WM_PASTE:
      case WM_CLEAR:
        // These messages are dropped when the editor may not change.
        if (!CanModify()) return;
        if (m.Msg == WM_CUT) CutMasked();
        else if (m.Msg == WM_PASTE) PasteMasked();
        else ClearMasked();
        return;
      case WM_LBUTTONDOWN:
        // The press position is kept to tell which way a drag selected.
        buttonDownX_ = GET_X_LPARAM(m.LParam);
        break;
      case WM_LBUTTONUP: {
        TgxInplaceTextEdit::WndProc(m);
        int start = 0, stop = 0;
        GetSel(start, stop);
        if (start == stop) {
          SetCursor(start);
        } else {
          // A drag to the right leaves the caret at the selection's end; a drag to the left leaves
          // it at the start.
          caretPos_ = GET_X_LPARAM(m.LParam) > buttonDownX_ ? stop : start;
          CheckCursor();
        }
        return;
      }
      case WM_SETFOCUS:
        TgxInplaceTextEdit::WndProc(m);
        CheckCursor();
        return;
      case CM_WANTSPECIALKEY:
        // Escape must reach the editor to bring back the old value.
        if (m.WParam == VK_ESCAPE && Modified()) {
          m.Result = 1;
          return;
        }
        break;
      case CM_TEXTCHANGED:
        // Text changed from outside becomes the value Escape restores, and a caret left on a
        // literal moves to the next input place.
        OldValue = Text();
        if (HandleAllocated() && GetFocus() == Handle() && mask_.IsLiteralPlace(caretPos_))
          SetCursor(mask_.NextInputPlace(caretPos_));
        break;
      default: break;
    }
  }
  if (m.Msg == WM_MASKVALIDATE) {
    // The focus went elsewhere with an unfinished text: it comes back, and the user is told.
    // An editor hidden meanwhile belongs to its container again, which posts or drops the edit.
    if (!Masked() || !Showing() || !HandleAllocated() || !IsWindowVisible(Handle())) return;
    // The focus is taken back only for a failing text that will not simply be restored.
    // ValidateShown then reports the failure or restores.
    if (mask_.Validate(Text(), RawEditText) >= 0 && !RestoreOnError && GetFocus() != Handle())
      ::SetFocus(Handle());
    ValidateShown();
    return;
  }
  TgxInplaceTextEdit::WndProc(m);
}

// ---- The button at the right edge ----

TRect TgxInplaceMaskEdit::RightButtonRect(int buttonWidth) {
  if (!HandleAllocated()) return TRect(-1, -1, -1, -1);
  TRect r = ClientRect();
  // A single border takes one pixel from each side. A 100-pixel client with a 16-pixel button
  // gives Left 83 and Right 99.
  if (GetBorderStyle() == 1) r.Inflate(-1, -1);
  r.Left = r.Right - buttonWidth;
  return r;
}

void TgxInplaceMaskEdit::KeepTextLeftOfButton(int buttonWidth) {
  const bool single = GetBorderStyle() == 1;
  // The formatting rectangle ends 2 pixels before the button. A single border gets 1 pixel at the
  // left and 2 at the top; other styles get the reverse.
  RECT r{single ? 1 : 2, single ? 2 : 1, Width() - 2 - buttonWidth, Height()};
  SendMessageA(Handle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
  SendMessageA(Handle(), EM_SCROLLCARET, 0, 0);
}

void TgxInplaceMaskEdit::WidenForButton(int buttonWidth) {
  // Only widens, never narrows; with a 16-pixel button the least width is 36.
  if (Container() && Container()->IsEditAutoWidth() && Width() < buttonWidth + 20) SetWidth(buttonWidth + 20);
}

bool TgxInplaceMaskEdit::ArrowCursorOverButton(TMessage& m, bool always) {
  POINT p;
  GetCursorPos(&p);
  ::ScreenToClient(Handle(), &p);
  // Outside the button, and without always, the message is left unanswered.
  if (!always && !IsButtonPoint({p.x, p.y})) return false;
  ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
  // Result 1 marks the message handled, so the cursor just set is kept.
  m.Result = 1;
  return true;
}
