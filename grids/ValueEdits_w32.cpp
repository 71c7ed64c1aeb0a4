/*
 * Implements the Win32 side of five in-place editors, each keeping its value as the editor's text.
 * The spin editor steps that text by arrow keys or by a press on a drawn pair of buttons; a press
 * is tracked under mouse capture and repeated by one timer until release or cancel mode. The time
 * editor is a spin editor whose step and reselection follow the caret's section, and the currency
 * editor filters keys and pastes. The check editor paints its own box from the text and toggles on
 * a completed click or space, while the hyperlink editor sends its text to the shell. Failed
 * validation goes through FailValidation, which refocuses, selects the text and throws
 * EDBEditError.
 */
#include "grids/ValueEdits.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "classlib/CaptureLoop.h"
#include "classlib/Forms.h"
#include "classlib/ResStrings.h"
#include "classlib/Shell.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"

namespace {

// Resource string ids that FmtLoadStr formats with the editor's text; the number message serves
// both the spin and the currency editor.
constexpr int idInvalidNumber = 61201;
constexpr int idInvalidTime = 61202;
// The one timer behind the auto-repeat of a held spin button, killed by StopTracking and by the
// destructor.
constexpr UINT_PTR kRepeatTimer = 1;

// GetLocaleInfoA counts the terminator, so a result above 1 means at least one character was
// written; only its first character is used, and any failure gives '.'.
char SystemDecimalSeparator() {
  char buf[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof(buf)) > 1 && buf[0]) return buf[0];
  return '.';
}

// Packs a key and its modifiers into one int in the form GetStartKey returns: the key code in the
// low bits, Shift, Ctrl and Alt as three high flags. E.g. key 65 with Ctrl gives 0x4041.
int ShortCutOf(WORD key, TShiftState shift) {
  int chord = key;
  if (shift & ssShift) chord |= 0x2000;
  if (shift & ssCtrl) chord |= 0x4000;
  if (shift & ssAlt) chord |= 0x8000;
  return chord;
}

// The editor's own error: the text stays selected in the editor, which keeps the focus.
[[noreturn]] void FailValidation(TgxInplaceTextEdit& editor, const std::string& message) {
  // Focus is taken back only for a visible editor with a window that lacks it, so a hidden editor
  // is not forced forward.
  if (editor.HandleAllocated() && IsWindowVisible(editor.Handle()) && GetFocus() != editor.Handle())
    ::SetFocus(editor.Handle());
  editor.SelectAll();
  MessageBeep(0);
  // The throw ends the caller's posting; ValidateEdit relies on it and never continues past a
  // failed parse.
  throw EDBEditError(message);
}

}  // namespace

// ---- TgxInplaceSpinEdit ----

TgxInplaceSpinEdit::TgxInplaceSpinEdit(TComponent* owner) : TgxInplaceMaskEdit(owner) {
  // The button strip is one pixel narrower than a vertical scroll bar.
  buttonWidth_ = GetSystemMetrics(SM_CXVSCROLL) - 1;
  decimalSeparator_ = SystemDecimalSeparator();
}

// A press still held when the editor goes would leave the repeat timer running.
TgxInplaceSpinEdit::~TgxInplaceSpinEdit() {
  if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
}

// Reads valueType_, so after Reset switches the type the character filter follows at once.
bool TgxInplaceSpinEdit::IsValidChar(char key) {
  return SpinValidChar(key, valueType_, GetEditorEnabled(), decimalSeparator_);
}

// With vtInt the text must be an integer: "2.5" returns false and leaves value untouched. Other
// types parse with the locale separator.
bool TgxInplaceSpinEdit::GetValue(double& value) {
  if (valueType_ == TgxValueType::vtInt) {
    int i = 0;
    if (!TextToInt(Text(), i)) return false;
    value = i;
    return true;
  }
  return TextToFloat(Text(), decimalSeparator_, value);
}

// Clamping to GetMinValue..GetMaxValue and formatting for the type are left to SpinValueText; its
// result replaces the whole text.
void TgxInplaceSpinEdit::SetValue(double value) {
  SetText(SpinValueText(value, valueType_, GetMinValue(), GetMaxValue(), decimalSeparator_));
}

std::string TgxInplaceSpinEdit::InvalidValueMessage() { return FmtLoadStr(idInvalidNumber, {Text()}); }

// Order of checks: read-only beeps, a CanModify refusal returns silently, and a text that is no
// number beeps; only then does the value move by one increment. E.g. text 7, increment 1, up gives
// SetValue(8). SetModified makes ValidateEdit recheck it.
void TgxInplaceSpinEdit::Step(bool up) {
  if (ReadOnly || GetReadOnly()) {
    MessageBeep(0);
    return;
  }
  if (!CanModify()) return;
  double value = 0;
  // A text that is no number is not stepped.
  if (!GetValue(value)) {
    MessageBeep(0);
    return;
  }
  SetValue(up ? value + GetIncrement() : value - GetIncrement());
  SetModified(true);
}

// The type is reread on each reset; on a change the text is parsed under the new type, so "2.5"
// switched to vtInt fails and stays as it is.
void TgxInplaceSpinEdit::Reset() {
  TgxInplaceMaskEdit::Reset();
  const TgxValueType type = GetValueType();
  if (type != valueType_) {
    valueType_ = type;
    double value = 0;
    if (GetValue(value)) SetValue(value);
  }
}

// After the mask check, nothing is done when the text is unmodified and ValueChanged is false; a
// good value is rewritten through SetValue, so the posted text is clamped and formatted.
void TgxInplaceSpinEdit::ValidateEdit() {
  TgxInplaceMaskEdit::ValidateEdit();
  if (!Modified() && !ValueChanged) return;
  double value = 0;
  if (!GetValue(value)) FailValidation(*this, InvalidValueMessage());
  SetValue(value);
}

void TgxInplaceSpinEdit::GetButtonRect(TRect& r) { r = RightButtonRect(buttonWidth_); }

bool TgxInplaceSpinEdit::IsButtonPoint(TPoint p) {
  TRect r;
  GetButtonRect(r);
  // Without a window no point counts as on the button.
  return HandleAllocated() && r.Contains(p);
}

void TgxInplaceSpinEdit::AdjustEditRect() {
  // Keeps typed text from running under the buttons.
  if (HandleAllocated()) KeepTextLeftOfButton(buttonWidth_);
}

void TgxInplaceSpinEdit::PaintButtons() {
  if (!HandleAllocated()) return;
  TRect b;
  GetButtonRect(b);
  // The strip splits at its middle, the extra pixel of an odd height going to the down button.
  // E.g. top 0, height 21: middle 10, up rows 0 to 9, down rows 10 to 20.
  const int middle = b.Top + b.Height() / 2;
  RECT up{b.Left, b.Top, b.Right, middle}, down{b.Left, middle, b.Right, b.Bottom};
  // A window DC lets the buttons be drawn over what the edit painted, as WndProc does after
  // WM_PAINT.
  TWindowDC dc(Handle());
  DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (upPressed_ ? DFCS_PUSHED : 0));
  DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (downPressed_ ? DFCS_PUSHED : 0));
}

// Ends a mouse press: the remembered button and the timer go, a repaint happens only if a button
// showed pressed, and capture is released only if this window holds it.
void TgxInplaceSpinEdit::StopTracking() {
  tracking_ = false;
  pressButton_ = 0;
  if (HandleAllocated()) KillTimer(Handle(), kRepeatTimer);
  if (upPressed_ || downPressed_) {
    upPressed_ = downPressed_ = false;
    PaintButtons();
  }
  if (HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TgxInplaceSpinEdit::KeyDown(WORD& key, TShiftState shift) {
  // With the editor disabled Delete is swallowed, so the text cannot be erased from the keyboard.
  if (key == VK_DELETE && !GetEditorEnabled()) {
    key = 0;
    return;
  }
  // Arrows step when Ctrl is not required or is held; otherwise they go to the base. The button
  // stays drawn pressed until KeyUp clears it.
  if ((key == VK_UP || key == VK_DOWN) && (!GetUseCtrlIncrement() || (shift & ssCtrl))) {
    (key == VK_UP ? upPressed_ : downPressed_) = true;
    PaintButtons();
    Step(key == VK_UP);
    key = 0;
    return;
  }
  TgxInplaceMaskEdit::KeyDown(key, shift);
}

void TgxInplaceSpinEdit::KeyUp(WORD& key, TShiftState shift) {
  // Releasing either arrow clears both pressed flags.
  if ((key == VK_UP || key == VK_DOWN) && (upPressed_ || downPressed_)) {
    upPressed_ = downPressed_ = false;
    PaintButtons();
  }
  TgxInplaceMaskEdit::KeyUp(key, shift);
}

void TgxInplaceSpinEdit::KeyPress(char& key) {
  const auto c = static_cast<unsigned char>(key);
  // Control characters other than backspace (8) pass unchecked; printable keys and backspace must
  // pass IsValidChar or are dropped with a beep.
  if ((c >= 32 || key == 8) && !IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TgxInplaceMaskEdit::KeyPress(key);
}

void TgxInplaceSpinEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT:
      // The base paints first, otherwise its paint would cover the buttons.
      TgxInplaceMaskEdit::WndProc(m);
      PaintButtons();
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      // Clicks outside the button strip reach the edit unchanged.
      if (!IsButtonPoint(p)) break;
      if (GetFocus() != Handle() && CanFocus()) ::SetFocus(Handle());
      TRect b;
      GetButtonRect(b);
      const bool up = p.Y < b.Top + b.Height() / 2;
      // Capture keeps move and release messages coming once the cursor leaves the window. The
      // first step happens at once; the 400 ms delay precedes repeats, which then run every 100
      // ms.
      SetCapture(Handle());
      tracking_ = true;
      pressButton_ = up ? 1 : 2;
      upPressed_ = up;
      downPressed_ = !up;
      PaintButtons();
      Step(up);
      SetTimer(Handle(), kRepeatTimer, 400, nullptr);
      return;
    }
    case WM_MOUSEMOVE:
      if (tracking_) {
        const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        TRect b;
        GetButtonRect(b);
        const int middle = b.Top + b.Height() / 2;
        const bool overUp = b.Contains(p) && p.Y < middle, overDown = b.Contains(p) && p.Y >= middle;
        // Only the button the press began on can show pressed; sliding onto the other half does
        // not switch the press.
        const bool up = pressButton_ == 1 && overUp, down = pressButton_ == 2 && overDown;
        if (up != upPressed_ || down != downPressed_) {
          upPressed_ = up;
          downPressed_ = down;
          PaintButtons();
        }
        return;
      }
      break;
    case WM_TIMER:
      if (m.WParam == kRepeatTimer) {
        // Each tick kills the timer and rearms it only while the press is tracked and captured, so
        // lost capture ends the repeats.
        KillTimer(Handle(), kRepeatTimer);
        if (tracking_ && GetCapture() == Handle()) {
          // Moved off its button the press waits; back on it the steps go on.
          if (upPressed_ || downPressed_) Step(upPressed_);
          SetTimer(Handle(), kRepeatTimer, 100, nullptr);
        }
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        StopTracking();
        return;
      }
      break;
    // Tracking ends, and the message still reaches the base.
    case WM_CANCELMODE: StopTracking(); break;
    case WM_CUT:
    case WM_PASTE:
      // A disabled or read-only editor drops cut and paste, which change the text without passing
      // KeyPress.
      if (!GetEditorEnabled() || ReadOnly || GetReadOnly()) return;
      break;
    case WM_SETCURSOR:
      // When ArrowCursorOverButton reports true, the base's cursor handling is skipped.
      if (ArrowCursorOverButton(m)) return;
      break;
    default: break;
  }
  TgxInplaceMaskEdit::WndProc(m);
}

// ---- TgxInplaceTimeEdit ----

TgxInplaceTimeEdit::TgxInplaceTimeEdit(TComponent* owner) : TgxInplaceSpinEdit(owner) {}

bool TgxInplaceTimeEdit::IsValidChar(char key) {
  // Control characters pass; others are judged against the caret, taken as 0 without a window.
  if (static_cast<unsigned char>(key) < 32) return true;
  return TimeValidChar(key, HandleAllocated() ? GetSelStart() : 0, Text());
}

bool TgxInplaceTimeEdit::GetValue(double& value) { return TextToTime(Text(), value); }

void TgxInplaceTimeEdit::SetValue(double value) {
  // A value below 0 or beyond the last second plus half a second leaves the text unchanged, so
  // stepping past either end of the day does nothing.
  if (value < 0 || value > kLastSecondOfDay + kOneSecond / 2) return;
  // The caret is read before SetText; afterwards one character at the start of its section is
  // selected again.
  const int caret = HandleAllocated() ? GetSelStart() : 0;
  SetText(TimeToText(value));
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETSEL, TimeSelectionStart(caret), TimeSelectionStart(caret) + 1);
}

double TgxInplaceTimeEdit::GetIncrement() {
  const int caret = HandleAllocated() ? GetSelStart() : 0;
  // The step size follows the section under the caret, so the same key steps whichever section
  // holds it.
  return TimeIncrement(TimeSection(caret, static_cast<int>(Text().size())));
}

std::string TgxInplaceTimeEdit::InvalidValueMessage() { return FmtLoadStr(idInvalidTime, {Text()}); }

void TgxInplaceTimeEdit::Reset() {
  TgxInplaceSpinEdit::Reset();
  // Kept so that Escape can restore the text as of the last reset.
  initialText_ = Text();
}

void TgxInplaceTimeEdit::KeyDown(WORD& key, TShiftState shift) {
  // The text is restored before the base sees Escape.
  if (key == VK_ESCAPE) SetText(initialText_);
  TgxInplaceSpinEdit::KeyDown(key, shift);
}

// Calls TgxInplaceEdit::DoEnter directly, passing over the spin and mask editors' entry handling.
void TgxInplaceTimeEdit::DoEnter() {
  // The caret stays where the user put it: the text is not selected on entry.
  TgxInplaceEdit::DoEnter();
}

// ---- TgxInplaceCurrencyEdit ----

TgxInplaceCurrencyEdit::TgxInplaceCurrencyEdit(TComponent* owner) : TgxInplaceTextEdit(owner) {
  decimalSeparator_ = SystemDecimalSeparator();
}

// The selection goes along with the caret, text and decimal places, so CurrencyValidChar can judge
// the key against all of them; without a window both are 0.
bool TgxInplaceCurrencyEdit::IsValidChar(char key) {
  const int start = HandleAllocated() ? GetSelStart() : 0;
  const int length = HandleAllocated() ? GetSelLength() : 0;
  return CurrencyValidChar(Text(), start, length, key, GetDecimalPlaces(), decimalSeparator_);
}

void TgxInplaceCurrencyEdit::KeyPress(char& key) {
  // Comma and dot are both typed as the locale's separator.
  if (key == ',' || key == '.') key = decimalSeparator_;
  // Only printable keys are filtered; backspace and other control keys reach the base.
  if (static_cast<unsigned char>(key) >= 32 && !IsValidChar(key)) {
    key = 0;
    MessageBeep(0);
    return;
  }
  TgxInplaceTextEdit::KeyPress(key);
}

void TgxInplaceCurrencyEdit::ValidateEdit() {
  // Only edited text is checked; CurrencyValidate returns the rewritten form in text, which
  // replaces the editor's text only when it differs.
  if (!Modified()) return;
  std::string text;
  if (!CurrencyValidate(Text(), GetMinValue(), GetMaxValue(), decimalSeparator_, text))
    FailValidation(*this, FmtLoadStr(idInvalidNumber, {Text()}));
  if (text != Text()) SetText(text);
}

void TgxInplaceCurrencyEdit::WndProc(TMessage& m) {
  if (m.Msg == WM_PASTE && !ReadOnly && !GetReadOnly()) {
    // A pasted text must be a number as a whole.
    const std::string before = Text();
    // The base pastes first; then the whole text is parsed and, if it is no number, the saved text
    // is put back with a beep.
    TgxInplaceTextEdit::WndProc(m);
    double value = 0;
    if (!TextToFloat(Text(), decimalSeparator_, value)) {
      SetText(before);
      MessageBeep(0);
    }
    return;
  }
  TgxInplaceTextEdit::WndProc(m);
}

// ---- TgxInplaceCheckEdit ----

TgxInplaceCheckEdit::TgxInplaceCheckEdit(TComponent* owner) : TgxInplaceEdit(owner) {
  // Opaque, since its WM_PAINT fills the whole client itself.
  ControlStyle = csClickEvents | csDoubleClicks | csOpaque;
  SetParentColor(false);
}

void TgxInplaceCheckEdit::SetBorderStyle(int value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  // The border lives in the window styles, so the window is recreated to apply it.
  RecreateWnd();
}

void TgxInplaceCheckEdit::CreateParams(TCreateParams& p) {
  TgxInplaceEdit::CreateParams(p);
  p.WinClassName = "MvInplaceCheck";
  // Style 1 gives a client edge under Ctl3D, else a plain border; any other value gives no border.
  if (borderStyle_ == 1) {
    if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
    else p.Style |= WS_BORDER;
  }
}

void TgxInplaceCheckEdit::Reset() {
  TgxInplaceEdit::Reset();
  // The box state comes from the text through GetStateOfText, so the text is reloaded from the
  // container on each reset.
  if (Container()) SetText(Container()->GetEditText());
  Invalidate();
}

void TgxInplaceCheckEdit::Activate() {
  // The toggle for the opening click happens only here; MouseClick is empty so the click does not
  // toggle a second time.
  if (!GetReadOnly()) Toggle();
  Invalidate();
}

void TgxInplaceCheckEdit::SetPressed(bool value) {
  if (value == pressed_) return;
  pressed_ = value;
  Invalidate();
}

void TgxInplaceCheckEdit::PaintBox(HDC dc) {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  {
    // The brush lives only within this block.
    const TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(GetCellColor())));
    FillRect(dc, &r, brush.Get());
  }
  // One pixel off each side, as DrawCellCheckBox expects.
  InflateRect(&r, -1, -1);
  DrawCellCheckBox(dc, r, GetStateOfText(Text()), GetNullStyle(), GetBorder3D(), pressed_);
}

void DrawCellCheckBox(HDC dc, const RECT& r, TgxCheckState check, TgxShowNullFieldStyle nullStyle, bool border3D,
                      bool pressed) {
  // A grayed state maps by null style: nsUnchecked draws an empty three-state box, nsInactive an
  // inactive one, nsGrayedChecked a checked three-state box.
  UINT state = 0;
  switch (check) {
    case TgxCheckState::csChecked: state = DFCS_CHECKED; break;
    case TgxCheckState::csUnchecked: break;
    case TgxCheckState::csGrayed:
      switch (nullStyle) {
        case TgxShowNullFieldStyle::nsUnchecked: state = DFCS_BUTTON3STATE; break;
        case TgxShowNullFieldStyle::nsInactive: state = DFCS_INACTIVE | DFCS_BUTTON3STATE; break;
        case TgxShowNullFieldStyle::nsGrayedChecked: state = DFCS_CHECKED | DFCS_BUTTON3STATE; break;
      }
      break;
  }
  if (pressed) state |= DFCS_PUSHED;
  if (!border3D) state |= DFCS_FLAT;
  const int h = r.bottom - r.top;
  if (border3D) {
    // 3D: a square as tall as r, centred across. E.g. r 40 wide and 18 high: left (40 - 18) / 2 =
    // 11, box from 11 to 29.
    RECT box{r.left + (r.right - r.left - h) / 2, r.top, 0, r.bottom};
    box.right = box.left + h;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | state);
    return;
  }
  // Flat: a side of at most 13, centred both ways. E.g. r 40 wide and 20 high: size 13, left 13,
  // top 3.
  const int size = std::min(13, h);
  RECT box{r.left + (r.right - r.left - size) / 2, r.top + (h - size) / 2, 0, 0};
  box.right = box.left + size;
  box.bottom = box.top + size;
  // Drawn one pixel larger and clipped, so that its outer edge is cut off and a plain frame shows.
  {
    // The clip is undone when clip leaves the block.
    const TSavedDC clip(dc);
    IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
    RECT larger = box;
    InflateRect(&larger, 1, 1);
    DrawFrameControl(dc, &larger, DFC_BUTTON, DFCS_BUTTONCHECK | state);
  }
  const TGdiObject<HBRUSH> frame(CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW)));
  FrameRect(dc, &box, frame.Get());
}

void TgxInplaceCheckEdit::KeyDown(WORD& key, TShiftState shift) {
  // Space only shows the box pressed; the toggle waits for the key's release.
  if (key == VK_SPACE) SetPressed(true);
  // Left and Right go to ArrowKey and still reach the base.
  if (key == VK_LEFT || key == VK_RIGHT) ArrowKey(key == VK_LEFT);
  TgxInplaceEdit::KeyDown(key, shift);
}

void TgxInplaceCheckEdit::KeyUp(WORD& key, TShiftState shift) {
  // Toggles only for a space press this editor saw go down.
  if (key == VK_SPACE && pressed_) {
    SetPressed(false);
    if (!GetReadOnly()) Toggle();
  }
  TgxInplaceEdit::KeyUp(key, shift);
}

void TgxInplaceCheckEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: {
      const TPaintScope paint(Handle());
      // The whole client is painted here; WM_ERASEBKGND returns 1 so no erase happens first.
      PaintBox(paint);
      m.Result = 0;
      return;
    }
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_GETDLGCODE:
      TgxInplaceEdit::WndProc(m);
      // The base's code gains arrows and all keys, so the dialog manager leaves them to the
      // editor.
      m.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (GetFocus() != Handle() && CanFocus()) ::SetFocus(Handle());
      // A press only starts tracking under capture; the toggle waits for the release.
      SetCapture(Handle());
      tracking_ = true;
      SetPressed(true);
      return;
    case WM_MOUSEMOVE:
      if (tracking_) {
        // The box shows pressed only while the cursor is over the client.
        SetPressed(ClientRect().Contains({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}));
        return;
      }
      break;
    case WM_LBUTTONUP:
      if (tracking_) {
        // Pressed at release means the cursor ended inside; a release outside toggles nothing.
        const bool click = pressed_;
        tracking_ = false;
        SetPressed(false);
        if (GetCapture() == Handle()) ReleaseCapture();
        if (click && !GetReadOnly()) Toggle();
        return;
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Cancel mode, or capture passing to another window, ends tracking; a capture change naming
      // this window as the new owner is ignored.
      if (tracking_ && !(m.Msg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(m.LParam) == Handle())) {
        tracking_ = false;
        SetPressed(false);
      }
      break;
    default: break;
  }
  TgxInplaceEdit::WndProc(m);
}

// ---- TgxInplaceHyperLinkEdit ----

TgxInplaceHyperLinkEdit::TgxInplaceHyperLinkEdit(TComponent* owner) : TgxInplaceTextEdit(owner) {}

void TgxInplaceHyperLinkEdit::Reset() {
  TgxInplaceTextEdit::Reset();
  // The link look is applied again on every reset.
  Font().SetColor(GetLinkFontColor());
  Font().SetStyle(Font().Style() | fsUnderline);
  SetColor(GetLinkBackgroundColor());
}

// A blank text returns silently, a non-blank one that IsOpenableLink rejects beeps, and an
// accepted one goes trimmed to the shell, maximized.
void TgxInplaceHyperLinkEdit::Start() {
  const std::string text = Text();
  // Only web and mail addresses: a cell's text must never run a program or open a file.
  if (!IsOpenableLink(text)) {
    if (!Trim(text).empty()) MessageBeep(0);
    return;
  }
  CurrentShell().Open(Trim(text), TShellShow::ssMaximized);
}

void TgxInplaceHyperLinkEdit::Activate() {
  // With single click off, activation does nothing and the link starts only by a later click or
  // the start key; the repaint first shows the editor before the shell takes over.
  if (!GetSingleClick()) return;
  Repaint();
  Start();
}

void TgxInplaceHyperLinkEdit::MouseClick(TPoint p) {
  // passingClick_ is true only while the opening click is passed on, and is restored when passing
  // leaves scope, so WndProc does not arm pressed_ for it.
  const TValueRestorer<bool> passing(passingClick_, true);
  TgxInplaceTextEdit::MouseClick(p);
}

void TgxInplaceHyperLinkEdit::KeyDown(WORD& key, TShiftState shift) {
  // The key is compared in ShortCutOf's chord form; the pending character is swallowed and key
  // zeroed so the edit does not also act on it.
  if (ShortCutOf(key, shift) == GetStartKey()) {
    SwallowPendingChar(Handle());
    key = 0;
    Start();
    return;
  }
  TgxInplaceTextEdit::KeyDown(key, shift);
}

void TgxInplaceHyperLinkEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Only a click of the user's own on the open editor starts the link on its release: not the
      // click that opened the editor, passed on or released over it.
      pressed_ = !passingClick_;
      break;
    case WM_LBUTTONUP: {
      TgxInplaceTextEdit::WndProc(m);
      // The base handles the release first; pressed_ is cleared in any case, and the link starts
      // only when the armed press is released inside the client.
      const bool pressed = std::exchange(pressed_, false);
      if (pressed && ClientRect().Contains({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)})) Start();
      return;
    }
    case WM_SETCURSOR:
      ::SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32649)));  // IDC_HAND
      // A result of 1 marks the cursor as set, so the base does not replace the hand.
      m.Result = 1;
      return;
    default: break;
  }
  TgxInplaceTextEdit::WndProc(m);
}
