/*
 * Draws and drives a pocket-calculator control on top of TgxCalculatorEngine, and hosts it as a
 * popup under an in-place grid editor. TCustomgxCalculator lays out fixed button rectangles, turns
 * mouse presses, key downs and typed characters into buttons, and passes clicks to the engine. Its
 * pressed_, tracking_ and keyButton_ fields record which button is drawn down, and whether the
 * mouse or a key holds it. TgxPopupCalculator makes the engine read and write its display through
 * the editor's text. TgxInplaceCalcEdit creates that popup on the first drop-down, copies its
 * settings in on each drop-down, and forwards keys to it while it is open.
 */
#include "grids/CalcEdit.h"

#include <algorithm>

#include "classlib/Clipboard.h"
#include "classlib/WinGuards.h"

namespace {

using B = TgxCalcButton;

// GetLocaleInfoA counts the terminating null, so a result above 1 means at least one character; a
// failure (0) or an empty value (1) gives the fallback.
char LocaleChar(LCTYPE type, char fallback) {
  char buf[8] = {};
  return GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buf, sizeof(buf)) > 1 ? buf[0] : fallback;
}

// The digit block, row by row (rows 1 to 4, five columns).
constexpr B kBlock[4][5] = {
    {B::cbNum7, B::cbNum8, B::cbNum9, B::cbDiv, B::cbSqrt},
    {B::cbNum4, B::cbNum5, B::cbNum6, B::cbMul, B::cbPercent},
    {B::cbNum1, B::cbNum2, B::cbNum3, B::cbSub, B::cbRev},
    {B::cbNum0, B::cbSign, B::cbDecimal, B::cbAdd, B::cbEqual},
};
// The memory column, one button per row of the digit block, placed left of the block.
constexpr B kMemory[4] = {B::cbMC, B::cbMR, B::cbMS, B::cbMPlus};
// CalcLayout places these right to left, so cbC ends flush with the block's right edge.
constexpr B kTop[3] = {B::cbBack, B::cbCE, B::cbC};

// The enum's position is the index into rects_; this is valid only below kCalcButtonCount.
int Index(B b) { return static_cast<int>(b); }

// Only picks the caption colour in DrawButton.
bool IsNumberButton(B b) { return (b >= B::cbNum0 && b <= B::cbNum9) || b == B::cbSign || b == B::cbDecimal; }

}  // namespace

// ---- TCustomgxCalculator ----

TCustomgxCalculator::TCustomgxCalculator(TComponent* owner) : TgxInplacePopupControl(owner) {
  SetColor(clBtnFace);
  SetCtl3D(false);
  SetTabStop(true);
  SetBounds(Left(), Top(), 207, 137);
  // These follow the user's locale, with '.' and ',' when it gives nothing.
  engine_.DecimalSeparator = LocaleChar(LOCALE_SDECIMAL, '.');
  engine_.ThousandSeparator = LocaleChar(LOCALE_STHOUSAND, ',');
  engine_.Beep = [] { MessageBeep(0); };
  // Fills rects_, which ButtonAt, ButtonRect and painting all depend on.
  CalcLayout();
}

void TCustomgxCalculator::SetButtonStyle(TgxButtonStyle v) {
  if (v == buttonStyle_) return;
  buttonStyle_ = v;
  Invalidate();
}

void TCustomgxCalculator::SetShowButtonFrame(bool v) {
  if (v == showButtonFrame_) return;
  showButtonFrame_ = v;
  Invalidate();
}

// Row 0 holds Back, CE and C; rows 1 to 4 hold a memory button, kGroupGap, then five block
// buttons. The 20 block, 4 memory and 3 top buttons cover all 27 buttons, so each one gets a rect.
// rowTop(r) is kVGap + r·(kButtonHeight + kVGap).
void TCustomgxCalculator::CalcLayout() {
  auto rowTop = [](int row) { return kVGap + row * (kButtonHeight + kVGap); };
  for (TRect& r : rects_) r = TRect();
  for (int row = 0; row < 4; ++row) {
    const int top = rowTop(row + 1);
    rects_[Index(kMemory[row])] = TRect(kHGap, top, kHGap + kButtonWidth, top + kButtonHeight);
    for (int col = 0; col < 5; ++col) {
      // The memory column spans kHGap to kHGap + kButtonWidth. kGroupGap and one more kHGap come
      // before column 0, and each further column adds kButtonWidth + kHGap.
      const int left = kHGap + kButtonWidth + kGroupGap + kHGap + col * (kButtonWidth + kHGap);
      rects_[Index(kBlock[row][col])] = TRect(left, top, left + kButtonWidth, top + kButtonHeight);
    }
  }
  // Back, CE and C: wide, over the block's right edge.
  int right = rects_[Index(B::cbEqual)].Right;
  // From i = 2 (C) down to 0 (Back): C sits at the right edge, CE left of it and Back leftmost,
  // each kHGap apart.
  for (int i = 2; i >= 0; --i) {
    rects_[Index(kTop[i])] = TRect(right - kWideWidth, rowTop(0), right, rowTop(0) + kButtonHeight);
    right -= kWideWidth + kHGap;
  }
}

TRect TCustomgxCalculator::ButtonRect(TgxCalcButton button) const {
  const int i = Index(button);
  // Out of range, including cbNone, gives an empty rect.
  return i >= 0 && i < kCalcButtonCount ? rects_[i] : TRect();
}

// Returns the first rect containing the point, in enum order; over the gaps it returns cbNone.
TgxCalcButton TCustomgxCalculator::ButtonAt(TPoint p) const {
  for (int i = 0; i < kCalcButtonCount; ++i)
    if (rects_[i].Contains(p)) return static_cast<B>(i);
  return B::cbNone;
}

void TCustomgxCalculator::RepaintButton(TgxCalcButton button) {
  if (!HandleAllocated() || button == B::cbNone) return;
  TRect r = ButtonRect(button);
  // One extra pixel covers the frame that DrawButton draws just outside the rect when
  // showButtonFrame_ is set.
  r.Inflate(1, 1);
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(Handle(), &rr, FALSE);
}

// Disabled buttons are ignored. MC and MR depend on the memory, so both are redrawn when their
// state flips: MS with 5 enables them, and MC disables them.
void TCustomgxCalculator::ButtonClick(TgxCalcButton button) {
  if (!engine_.ButtonEnabled(button)) return;
  const bool memoryBefore = engine_.ButtonEnabled(B::cbMC);
  engine_.Press(button);
  if (engine_.ButtonEnabled(B::cbMC) != memoryBefore) {
    RepaintButton(B::cbMC);
    RepaintButton(B::cbMR);
  }
}

// The click happens at once on key down. The button stays drawn down until CalcKeyUp, and a
// different button shown by an earlier key is redrawn up.
void TCustomgxCalculator::PressShown(TgxCalcButton button) {
  if (keyButton_ != B::cbNone && keyButton_ != button) RepaintButton(keyButton_);
  keyButton_ = button;
  pressed_ = button;
  RepaintButton(button);
  ButtonClick(button);
}

// Returns true when the key was used, so the caller swallows it.
bool TCustomgxCalculator::CalcKeyDown(WORD key, TShiftState shift) {
  const bool ctrl = (shift & ssCtrl) != 0;
  // Ctrl is tested first, so Ctrl+C copies instead of reaching the plain 'C' clear below.
  if ((ctrl && (key == 'C' || key == VK_INSERT))) {
    CopyToClipboard();
    return true;
  }
  if ((ctrl && key == 'V') || ((shift & ssShift) && key == VK_INSERT)) {
    PasteFromClipboard();
    return true;
  }
  B b = B::cbNone;
  if (ctrl) {
    switch (key) {
      case 'R': b = B::cbMR; break;
      case 'L': b = B::cbMC; break;
      case 'M': b = B::cbMS; break;
      case 'P': b = B::cbMPlus; break;
      default: break;
    }
  } else {
    switch (key) {
      case VK_RETURN: b = B::cbEqual; break;
      case VK_ESCAPE: b = B::cbC; break;
      case VK_DELETE: b = B::cbCE; break;
      case 'C': b = B::cbC; break;
      case 'R': b = B::cbRev; break;
      case VK_F9: b = B::cbSign; break;
      default: break;
    }
  }
  if (b == B::cbNone) return false;
  PressShown(b);
  return true;
}

// The engine's decimal separator is passed so the locale's separator key gives cbDecimal.
bool TCustomgxCalculator::CalcKeyPress(char key) {
  const B b = CalcButtonOfChar(key, engine_.DecimalSeparator);
  if (b == B::cbNone) return false;
  PressShown(b);
  return true;
}

// Any key up raises the button a key showed down. pressed_ is cleared only when no mouse press is
// tracking, because during tracking it belongs to the mouse.
void TCustomgxCalculator::CalcKeyUp(WORD) {
  if (keyButton_ == B::cbNone) return;
  const B b = keyButton_;
  keyButton_ = B::cbNone;
  if (pressed_ == b && tracking_ == B::cbNone) pressed_ = B::cbNone;
  RepaintButton(b);
}

// Copies the engine's Display, which for the popup is the editor's text.
void TCustomgxCalculator::CopyToClipboard() {
  try {
    // With no window yet, the clipboard is opened without an owner.
    TClipboard clipboard(HandleAllocated() ? Handle() : nullptr);
    clipboard.Clear();
    clipboard.SetData(CF_TEXT, engine_.Display(), true);
  } catch (const EClipboardError&) {
    // Another program holds the clipboard: the copy is simply not made, as a key press cannot ask.
  }
}

// Does nothing without text on the clipboard; a text that is no number sets the engine's error
// state.
void TCustomgxCalculator::PasteFromClipboard() {
  if (!IsClipboardFormatAvailable(CF_TEXT)) return;
  engine_.Paste(TClipboard::ReadText(HandleAllocated() ? Handle() : nullptr));
}

// Only a left press on an enabled button starts tracking. The capture lets MouseMove and MouseUp
// arrive outside the window.
void TCustomgxCalculator::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TgxInplacePopupControl::MouseDown(button, shift, x, y);
  if (button != TMouseButton::mbLeft) return;
  const B b = ButtonAt({x, y});
  if (b == B::cbNone || !engine_.ButtonEnabled(b)) return;
  tracking_ = b;
  pressed_ = b;
  SetCapture(Handle());
  RepaintButton(b);
}

void TCustomgxCalculator::MouseMove(TShiftState shift, int x, int y) {
  TgxInplacePopupControl::MouseMove(shift, x, y);
  if (tracking_ == B::cbNone) return;
  // The tracked button is drawn down only while the mouse is over it, and pops up and down again
  // as the mouse leaves and returns.
  const B over = ButtonRect(tracking_).Contains({x, y}) ? tracking_ : B::cbNone;
  if (over != pressed_) {
    pressed_ = over;
    RepaintButton(tracking_);
  }
}

// State is cleared and the button redrawn up before the click, which fires only if the release is
// inside the pressed button.
void TCustomgxCalculator::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TgxInplacePopupControl::MouseUp(button, shift, x, y);
  if (button != TMouseButton::mbLeft || tracking_ == B::cbNone) return;
  const B b = tracking_;
  const bool inside = ButtonRect(b).Contains({x, y});
  tracking_ = B::cbNone;
  pressed_ = B::cbNone;
  if (GetCapture() == Handle()) ReleaseCapture();
  RepaintButton(b);
  if (inside) ButtonClick(b);
}

void TCustomgxCalculator::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Asks a dialog to hand Enter, Escape, arrows and characters to the control instead of using
    // them for navigation.
    case WM_GETDLGCODE: m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_KEYDOWN:
      // Used keys stop here; others go on to the base class.
      if (CalcKeyDown(static_cast<WORD>(m.WParam), KeyboardShiftState())) return;
      break;
    case WM_CHAR:
      if (CalcKeyPress(static_cast<char>(m.WParam))) return;
      break;
    case WM_KEYUP: CalcKeyUp(static_cast<WORD>(m.WParam)); break;
    // Drops a mouse press without a click.
    case WM_CANCELMODE:
      // (The capture also goes at a normal release, before MouseUp: only a cancel ends the press.)
      if (tracking_ != B::cbNone) {
        const B b = tracking_;
        tracking_ = B::cbNone;
        pressed_ = B::cbNone;
        RepaintButton(b);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Focus only changes the drawing when the focus rectangle is shown.
      if (ShowFocusRect) Invalidate();
      break;
    default: break;
  }
  TgxInplacePopupControl::WndProc(m);
}

void TCustomgxCalculator::DrawButton(TCanvas& c, TgxCalcButton button) {
  const TRect r = ButtonRect(button);
  const bool down = pressed_ == button, enabled = engine_.ButtonEnabled(button);
  HDC dc = c.Handle();
  if (showButtonFrame_) {
    TRect frame = r;
    frame.Inflate(1, 1);
    c.Brush().SetColor(clWindowFrame);
    c.FrameRect(frame);
  }
  RECT rr{r.Left, r.Top, r.Right, r.Bottom};
  switch (buttonStyle_) {
    case TgxButtonStyle::bsStandard:
      DrawFrameControl(dc, &rr, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
      break;
    case TgxButtonStyle::bsFlat:
      c.Brush().SetColor(clBtnFace);
      c.FillRect(r);
      DrawEdge(dc, &rr, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      break;
    case TgxButtonStyle::bsExtraFlat:
      c.Brush().SetColor(clBtnFace);
      c.FillRect(r);
      if (down) {
        DrawEdge(dc, &rr, BDR_SUNKENOUTER, BF_RECT);
      } else {
        c.Brush().SetColor(clBtnShadow);
        c.FrameRect(r);
      }
      break;
  }
  std::string caption = CalcButtonCaption(button);
  // The "," caption stands for the separator, so the locale's character is shown instead.
  if (button == B::cbDecimal) caption = std::string(1, engine_.DecimalSeparator);
  TRect text = r;
  // The caption shifts 2 pixels right and down while the button is pressed.
  if (down) text.Left += 2, text.Top += 2;
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().SetColor(!enabled ? clGrayText : IsNumberButton(button) ? clNavy : clMaroon);
  c.DrawText(caption, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

// Fills the whole background, then draws every button in enum order. The focus rectangle is inset
// by 1 and drawn only while the control has the focus.
void TCustomgxCalculator::Paint() {
  TCanvas& c = Canvas();
  c.Font().Assign(Font());
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  for (int i = 0; i < kCalcButtonCount; ++i) DrawButton(c, static_cast<B>(i));
  if (ShowFocusRect && HandleAllocated() && GetFocus() == Handle()) {
    TRect r = ClientRect();
    r.Inflate(-1, -1);
    c.Brush().SetColor(Color());
    c.DrawFocusRect(r);
  }
}

// ---- TgxPopupCalculator ----

TgxPopupCalculator::TgxPopupCalculator(TgxInplaceCalcEdit* editor) : TCustomgxCalculator(editor), editor_(editor) {
  SetEditor(editor);
  ShowFocusRect = false;
  // The display is the editor's text ("0" without an editor). Writes are dropped when the editor
  // cannot be modified.
  Engine().ReadDisplay = [this] { return editor_ ? editor_->Text() : std::string("0"); };
  Engine().WriteDisplay = [this](const std::string& text) {
    if (editor_ && editor_->CanModify()) editor_->SetText(text);
  };
}

void TgxPopupCalculator::CreateParams(TCreateParams& p) {
  TCustomgxCalculator::CreateParams(p);
  // Strips the child, visible, border and tab-stop styles and makes a topmost popup window.
  p.Style = (p.Style & ~(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_DLGFRAME | WS_TABSTOP)) | WS_POPUP | WS_CLIPSIBLINGS;
  p.ExStyle &= ~WS_EX_CLIENTEDGE;
  p.ExStyle |= WS_EX_TOPMOST;
  // A single border gives a thin border and a tool window; otherwise it gets a dialog frame with a
  // client edge.
  if (SingleBorder) {
    p.Style |= WS_BORDER;
    p.ExStyle |= WS_EX_TOOLWINDOW;
  } else {
    p.Style |= WS_DLGFRAME;
    p.ExStyle |= WS_EX_CLIENTEDGE;
  }
  p.WinClassName = "MvGridPopupCalculator";
  // CS_SAVEBITS has the system keep the screen image under the popup, so hiding it needs no
  // repaint there.
  p.ClassStyle |= CS_SAVEBITS;
  // A window of its own on the desktop, so that it may reach outside the editor's form.
  p.WndParent = nullptr;
}

void TgxPopupCalculator::CreateWnd() {
  TCustomgxCalculator::CreateWnd();
  // The editor keeps the focus; the calculator draws as the active part.
  TMessage m{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(m);
}

void TgxPopupCalculator::ButtonClick(TgxCalcButton button) {
  TCustomgxCalculator::ButtonClick(button);
  // With QuickClose, "=" closes the popup unless the result is an error, which stays shown.
  if (QuickClose && button == B::cbEqual && Engine().Entry() != TgxCalcEntry::ceError) ClosePopup(false);
}

void TgxPopupCalculator::ShowUnder(const TRect& editorRect) {
  HandleNeeded();
  // cbEqual is the bottom-right button, so its right and bottom edges plus one gap give the
  // popup's size.
  const TRect last = ButtonRect(B::cbEqual);
  ShowPopupUnder(*this, editorRect, last.Right + kHGap, last.Bottom + kVGap);
}

// closing_ stops re-entry when the editor's CloseUp calls back into ClosePopup.
void TgxPopupCalculator::ClosePopup(bool byMouse) {
  if (closing_) return;
  closing_ = true;
  TCustomgxCalculator::ClosePopup(byMouse);
  if (editor_ && editor_->DroppedDown()) editor_->CloseUp(false);
  closing_ = false;
}

// ---- TgxInplaceCalcEdit ----

TgxInplaceCalcEdit::TgxInplaceCalcEdit(TComponent* owner) : TgxInplaceDropDownEdit(owner) {
  // The editor keeps the focus and hands the calculator its keys itself.
  KeysToPopup = false;
}

// A visible popup is closed before the editor goes.
TgxInplaceCalcEdit::~TgxInplaceCalcEdit() {
  if (calculator_ && calculator_->HandleAllocated() && IsWindowVisible(calculator_->Handle()))
    calculator_->ClosePopup(false);
}

void TgxInplaceCalcEdit::Reset() {
  TgxInplaceDropDownEdit::Reset();
  initialText_ = Text();
}

// A read-only editor or one without a window does not drop down. The popup is created once and
// reused, with every setting copied in on each drop-down.
void TgxInplaceCalcEdit::DropDown() {
  if (ReadOnly || GetReadOnly() || !HandleAllocated()) return;
  DoButtonClick();
  if (!calculator_) calculator_ = new TgxPopupCalculator(this);
  const bool single = PopupSingleBorder();
  // The border is a window style, so a change recreates an existing window.
  if (calculator_->SingleBorder != single) {
    calculator_->SingleBorder = single;
    if (calculator_->HandleAllocated()) calculator_->RecreateWnd();
  }
  calculator_->Font().Assign(Font());
  calculator_->SetButtonStyle(GetButtonStyle());
  calculator_->SetShowButtonFrame(GetShowButtonFrame());
  calculator_->SetPrecision(GetPrecision());
  calculator_->Engine().BeepOnError = GetBeepOnError();
  calculator_->QuickClose = GetQuickClose();
  calculator_->ShowFocusRect = false;
  calculator_->CalcLayout();
  RECT r;
  // The editor's screen rectangle, under which the popup is placed.
  GetWindowRect(Handle(), &r);
  SetPopupControl(calculator_);
  SetDroppedDown(true);
  calculator_->ShowUnder(TRect(r.left, r.top, r.right, r.bottom));
}

// The dropped state is cleared before ClosePopup. The popup's call back to CloseUp then finds
// DroppedDown false and does not loop.
void TgxInplaceCalcEdit::CloseUp(bool) {
  if (!DroppedDown()) return;
  SetDroppedDown(false);
  if (calculator_) calculator_->ClosePopup(false);
}

void TgxInplaceCalcEdit::DropDownKeyDown(WORD& key, TShiftState shift) {
  // Alt+Up, Alt+Down or F4 without Alt toggles the popup. Zeroing the key marks it as used.
  if (((key == VK_UP || key == VK_DOWN) && (shift & ssAlt)) || (key == VK_F4 && !(shift & ssAlt))) {
    if (DroppedDown()) CloseUp(true);
    else DropDown();
    key = 0;
  }
}

void TgxInplaceCalcEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      if (Container() && Container()->IsEditTargetChanged()) return;
      WORD key = static_cast<WORD>(m.WParam);
      TShiftState shift = KeyboardShiftState();
      // WM_SYSKEYDOWN comes with Alt held, so ssAlt is added for Alt+arrow to match.
      if (m.Msg == WM_SYSKEYDOWN) shift |= ssAlt;
      DropDownKeyDown(key, shift);
      if (key == 0) {
        m.Result = 0;
        return;
      }
      // Cleared on every key down, so an old flag cannot swallow a later character.
      charTaken_ = false;
      // Only plain key downs reach the calculator, never Alt keys.
      if (DroppedDown() && calculator_ && m.Msg == WM_KEYDOWN && calculator_->CalcKeyDown(key, shift)) {
        // The character of the key (Enter, Escape, Ctrl+letters) is the calculator's too, also
        // when the key closed it.
        charTaken_ = true;
        return;
      }
      break;
    }
    case WM_CHAR:
      // Drops the character made from a key the calculator already used.
      if (charTaken_) {
        charTaken_ = false;
        return;
      }
      // While the calculator is open, typing is its business: the text is its display.
      if (DroppedDown() && calculator_) {
        calculator_->CalcKeyPress(static_cast<char>(m.WParam));
        return;
      }
      break;
    case WM_KEYUP:
      // The key up still goes on to the base class.
      if (DroppedDown() && calculator_) calculator_->CalcKeyUp(static_cast<WORD>(m.WParam));
      break;
    default: break;
  }
  TgxInplaceDropDownEdit::WndProc(m);
}
