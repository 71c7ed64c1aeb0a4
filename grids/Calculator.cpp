/*
 * Windowless engine behind the calculator. Press routes each button to clearing, digit entry,
 * decimal point, backspace, sign, memory, square root or reciprocal, or Operate, which applies the
 * pending operator to accumulator_ and the displayed number. entry_ decides whether a digit
 * replaces the display (ceResult) or extends it (ceTyping); in ceError every button but C and CE
 * raises the error again. The display is read only through Display and written only through
 * SetDisplay, which use the ReadDisplay and WriteDisplay hooks when set.
 */
#include "grids/Calculator.h"

#include <cmath>

#include "classlib/ResStrings.h"
#include "grids/EditValues.h"

namespace {

// Resource string for ErrorText; the constructor falls back to "Error" when it loads empty.
constexpr int idError = 38951;

// Indexed by the enum's position; "," stands for the decimal separator.
constexpr const char* kCaptions[kCalcButtonCount] = {
    "Back", "CE", "C", "MC", "MR", "MS", "M+", "0", "1", "2", "3", "4", "5", "6",
    "7", "8", "9", "+/-", ",", "/", "*", "-", "+", "sqrt", "%", "1/x", "="};

bool IsDigitButton(TgxCalcButton b) { return b >= TgxCalcButton::cbNum0 && b <= TgxCalcButton::cbNum9; }

// Relies on cbDiv, cbMul, cbSub and cbAdd being consecutive in the enum.
bool IsArithmetic(TgxCalcButton b) { return b >= TgxCalcButton::cbDiv && b <= TgxCalcButton::cbAdd; }

// Strips bytes up to ' ' (spaces and control characters) from both ends; an all-blank text becomes
// empty.
std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

}  // namespace

std::string CalcButtonCaption(TgxCalcButton button) {
  const int i = static_cast<int>(button);
  return i >= 0 && i < kCalcButtonCount ? kCaptions[i] : "";
}

TgxCalcButton CalcButtonOfChar(char key, char decimalSeparator) {
  // For example '7' gives cbNum0 + 7, which is cbNum7.
  if (key >= '0' && key <= '9') return static_cast<TgxCalcButton>(static_cast<int>(TgxCalcButton::cbNum0) + (key - '0'));
  // Tested before the operators, so it wins if it equals one of them.
  if (key == decimalSeparator) return TgxCalcButton::cbDecimal;
  switch (key) {
    case '/': return TgxCalcButton::cbDiv;
    case '*': return TgxCalcButton::cbMul;
    case '-': return TgxCalcButton::cbSub;
    case '+': return TgxCalcButton::cbAdd;
    case '%': return TgxCalcButton::cbPercent;
    case '=': return TgxCalcButton::cbEqual;
    case '@': return TgxCalcButton::cbSqrt;
    // Character 8 is Backspace.
    case 8: return TgxCalcButton::cbBack;
    default: return TgxCalcButton::cbNone;
  }
}

TgxCalculatorEngine::TgxCalculatorEngine() : ErrorText(LoadResString(idError)) {
  if (ErrorText.empty()) ErrorText = "Error";
}

std::string TgxCalculatorEngine::Display() const { return ReadDisplay ? ReadDisplay() : display_; }

void TgxCalculatorEngine::SetDisplay(const std::string& text) {
  // Unchanged text fires neither WriteDisplay nor OnDisplayChange.
  if (text == Display()) return;
  if (WriteDisplay) WriteDisplay(text);
  else display_ = text;
  if (OnDisplayChange) OnDisplayChange();
}

bool TgxCalculatorEngine::DisplayValue(long double& value) const {
  if (entry_ == TgxCalcEntry::ceError) {
    value = 0;
    return true;
  }
  const std::string text = Trimmed(Display());
  if (text.empty()) {
    value = 0;
    return true;
  }
  double v = 0;
  // Parsed as a double, so the long double holds only double precision.
  if (!TextToFloat(text, DecimalSeparator, v)) return false;
  value = v;
  return true;
}

std::string TgxCalculatorEngine::FormatValue(long double value) const {
  // Capped at 17 significant digits, the most a double carries.
  return FormatGeneralFloat(static_cast<double>(value), Digits() > 17 ? 17 : Digits(), DecimalSeparator);
}

void TgxCalculatorEngine::ShowValue(long double value) {
  // Overflow or NaN, e.g. a huge product, becomes the error state.
  if (!std::isfinite(static_cast<double>(value))) {
    Error();
    return;
  }
  SetDisplay(FormatValue(value));
}

void TgxCalculatorEngine::Error() {
  entry_ = TgxCalcEntry::ceError;
  SetDisplay(ErrorText);
  if (BeepOnError && Beep) Beep();
  if (OnError) OnError();
}

void TgxCalculatorEngine::Refuse() {
  if (BeepOnError && Beep) Beep();
}

bool TgxCalculatorEngine::ButtonEnabled(TgxCalcButton button) const {
  if (button == TgxCalcButton::cbMC || button == TgxCalcButton::cbMR) return memoryEnabled_;
  return button != TgxCalcButton::cbNone;
}

// The first digit after a result starts again from "0".
void TgxCalculatorEngine::BeginNumber() {
  if (entry_ == TgxCalcEntry::ceResult) {
    entry_ = TgxCalcEntry::ceTyping;
    SetDisplay("0");
  }
}

void TgxCalculatorEngine::Press(TgxCalcButton button) {
  if (OnButtonClick) OnButtonClick(button);
  // Checked after OnButtonClick, because the handler may change the button.
  if (static_cast<int>(button) < 0 || static_cast<int>(button) >= kCalcButtonCount) return;
  // C and CE act alike: display "0", a result state, and pending "=". The next operator then takes
  // the typed number as the result.
  if (button == TgxCalcButton::cbCE || button == TgxCalcButton::cbC) {
    entry_ = TgxCalcEntry::ceResult;
    SetDisplay("0");
    pending_ = TgxCalcButton::cbEqual;
    return;
  }
  // In the error state every other button only raises the error again.
  if (entry_ == TgxCalcEntry::ceError) {
    Error();
    return;
  }
  const int limit = Digits();
  if (IsDigitButton(button)) {
    BeginNumber();
    std::string text = Display();
    // Drops a lone "0", so pressing 5 gives "5" and not "05".
    if (text == "0") text.clear();
    // Digits() characters, plus one for a leading minus; the separator counts too. With Precision
    // 13, "-1.5" uses 4 of 14.
    const size_t room = static_cast<size_t>(limit) + (!text.empty() && text[0] == '-' ? 1 : 0);
    if (text.size() < room) SetDisplay(text + static_cast<char>('0' + (static_cast<int>(button) - static_cast<int>(TgxCalcButton::cbNum0))));
    else Refuse();
    return;
  }
  long double value = 0;
  switch (button) {
    case TgxCalcButton::cbDecimal: {
      BeginNumber();
      const std::string text = Display();
      // A second separator is ignored.
      if (text.find(DecimalSeparator) == std::string::npos) SetDisplay(text + DecimalSeparator);
      return;
    }
    case TgxCalcButton::cbBack: {
      BeginNumber();
      const std::string text = Display();
      // A single character, or a minus and one digit, becomes "0".
      if (text.size() <= 1 || (text.size() == 2 && text[0] == '-')) SetDisplay("0");
      else SetDisplay(text.substr(0, text.size() - 1));
      return;
    }
    case TgxCalcButton::cbSign:
      if (!DisplayValue(value)) return Error();
      ShowValue(-value);
      return;
    case TgxCalcButton::cbMC:
    case TgxCalcButton::cbMR:
    case TgxCalcButton::cbMS:
    case TgxCalcButton::cbMPlus:
      // A disabled button does not act, also from its key.
      if (!ButtonEnabled(button)) return;
      MemoryButton(button);
      return;
    case TgxCalcButton::cbSqrt:
    case TgxCalcButton::cbRev: {
      // While an arithmetic operator is pending, typing continues so the next operator uses this
      // value. For 9 + 16 sqrt =, the display shows 4 and "=" gives 13.
      entry_ = IsArithmetic(pending_) ? TgxCalcEntry::ceTyping : TgxCalcEntry::ceResult;
      if (!DisplayValue(value)) return Error();
      if (button == TgxCalcButton::cbSqrt) {
        if (value < 0) return Error();
        ShowValue(std::sqrt(value));
      } else {
        if (value == 0) return Error();
        ShowValue(1 / value);
      }
      return;
    }
    default: Operate(button); return;
  }
}

// MS and M+ need the display as a number; MR shows the memory, and MC only clears it.
void TgxCalculatorEngine::MemoryButton(TgxCalcButton button) {
  long double value = 0;
  if (button != TgxCalcButton::cbMC) {
    entry_ = TgxCalcEntry::ceResult;
    if (button != TgxCalcButton::cbMR && !DisplayValue(value)) return Error();
  }
  switch (button) {
    case TgxCalcButton::cbMC: memory_ = 0; break;
    case TgxCalcButton::cbMS: memory_ = value; break;
    case TgxCalcButton::cbMPlus: memory_ += value; break;
    default:
      // The memory shown, and typing goes on from it.
      ShowValue(memory_);
      // After MR the next operator uses the recalled value as the typed operand.
      if (entry_ != TgxCalcEntry::ceError) entry_ = TgxCalcEntry::ceTyping;
      return;
  }
  // For MC, MS and M+, the memory's value decides whether MC and MR are enabled; storing 0
  // disables them.
  memoryEnabled_ = memory_ != 0;
}

// While typing, the pending operator combines accumulator_ with the display and shows the result;
// then the shown value becomes accumulator_ under the new operator. After a result, a second
// operator only replaces the pending one. For 2 + 3 *, the display shows 5 with pending "*".
void TgxCalculatorEngine::Operate(TgxCalcButton button) {
  if (entry_ == TgxCalcEntry::ceTyping) {
    entry_ = TgxCalcEntry::ceResult;
    long double x = 0;
    if (!DisplayValue(x)) return Error();
    // With "*" or "/" the percent is x/100; with "+" or "-" it is that share of the accumulator.
    // For 200 + 10 %, x becomes 20 and the result is 220.
    if (button == TgxCalcButton::cbPercent) {
      if (pending_ == TgxCalcButton::cbDiv || pending_ == TgxCalcButton::cbMul) x = x / 100;
      else if (pending_ == TgxCalcButton::cbSub || pending_ == TgxCalcButton::cbAdd) x = accumulator_ * x / 100;
    }
    long double result = x;
    switch (pending_) {
      case TgxCalcButton::cbDiv:
        if (x == 0) return Error();
        result = accumulator_ / x;
        break;
      case TgxCalcButton::cbMul: result = accumulator_ * x; break;
      case TgxCalcButton::cbSub: result = accumulator_ - x; break;
      case TgxCalcButton::cbAdd: result = accumulator_ + x; break;
      default: break;
    }
    ShowValue(result);
    // ShowValue may have raised the error, which stops here.
    if (entry_ == TgxCalcEntry::ceError) return;
  }
  long double value = 0;
  if (!DisplayValue(value)) return Error();
  pending_ = button;
  accumulator_ = value;
  if ((button == TgxCalcButton::cbPercent || button == TgxCalcButton::cbEqual) && OnResult) OnResult();
}

// Thousands separators are removed anywhere before parsing; with ',' as the separator, "1,234.5"
// becomes "1234.5".
void TgxCalculatorEngine::Paste(const std::string& text) {
  std::string s;
  for (char c : text)
    if (c != ThousandSeparator) s += c;
  s = Trimmed(s);
  double v = 0;
  if (!TextToFloat(s, DecimalSeparator, v)) return Error();
  entry_ = TgxCalcEntry::ceTyping;
  ShowValue(v);
  // Typing stays set unless ShowValue raised the error.
  if (entry_ != TgxCalcEntry::ceError) entry_ = TgxCalcEntry::ceTyping;
}
