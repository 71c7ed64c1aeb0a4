// What the grids' pocket calculator does with its buttons, keys and clipboard texts: windowless, so
// that every sequence can be checked without a window. The calculator control (CalcEdit.h) draws the
// buttons and feeds them in.
#pragma once
#include <functional>
#include <string>

// The buttons in their fixed order; cbNone means no button.
enum class TgxCalcButton {
  cbBack, cbCE, cbC, cbMC, cbMR, cbMS, cbMPlus,
  cbNum0, cbNum1, cbNum2, cbNum3, cbNum4, cbNum5, cbNum6, cbNum7, cbNum8, cbNum9,
  cbSign, cbDecimal, cbDiv, cbMul, cbSub, cbAdd, cbSqrt, cbPercent, cbRev, cbEqual,
  cbNone
};
constexpr int kCalcButtonCount = static_cast<int>(TgxCalcButton::cbNone);

// The caption of a button ("," stands for the decimal separator); empty for cbNone.
std::string CalcButtonCaption(TgxCalcButton button);
// The button a typed character presses: digits, "/", "*", "-", "+", "%", "=", "@" (square root),
// Backspace and the decimal separator; cbNone for any other.
TgxCalcButton CalcButtonOfChar(char key, char decimalSeparator);

enum class TgxCalcEntry {
  ceResult,  // the display shows a result: the next digit starts a new number
  ceTyping,  // a number is being typed
  ceError,
};

class TgxCalculatorEngine {
public:
  TgxCalculatorEngine();

  // ---- Settings. ----
  bool BeepOnError = true;
  // Significant digits shown and typed (at least 2 count).
  int Precision = 13;
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  // Shown in the error state.
  std::string ErrorText;

  // ---- Where the display lives. When set, the calculator reads and writes its display through
  // them (the popup's display is its editor's text); else it keeps its own. ----
  std::function<std::string()> ReadDisplay;
  std::function<void(const std::string&)> WriteDisplay;

  // ---- Events, fired when assigned. ----
  std::function<void()> OnDisplayChange;
  // Before a button acts; the handler may change the button.
  std::function<void(TgxCalcButton& button)> OnButtonClick;
  std::function<void()> OnError;
  // After "%" and "=".
  std::function<void()> OnResult;
  // The beep of a refused key or an error (MessageBeep in the control).
  std::function<void()> Beep;

  // Presses a button, as a click or its key does.
  void Press(TgxCalcButton button);
  // A text from the clipboard: without its thousands separators and trimmed, it is shown as the
  // number being typed. A text that is no number puts the calculator in its error state.
  void Paste(const std::string& text);

  std::string Display() const;
  // The display as a number: 0 in the error state and for an empty display; false when the
  // display holds no number.
  bool DisplayValue(long double& value) const;
  TgxCalcEntry Entry() const { return entry_; }
  long double Memory() const { return memory_; }
  long double Accumulator() const { return accumulator_; }
  TgxCalcButton Pending() const { return pending_; }
  // "MC" and "MR" are disabled while the memory holds 0.
  bool ButtonEnabled(TgxCalcButton button) const;
  // The display text of a value: general format with max(2, Precision) significant digits.
  std::string FormatValue(long double value) const;

private:
  void SetDisplay(const std::string& text);
  void ShowValue(long double value);
  void Error();
  void Refuse();
  int Digits() const { return Precision < 2 ? 2 : Precision; }
  void BeginNumber();
  // Applies the pending operation to the number being typed, for an operator button.
  void Operate(TgxCalcButton button);
  void MemoryButton(TgxCalcButton button);

  std::string display_ = "0";
  TgxCalcEntry entry_ = TgxCalcEntry::ceResult;
  long double accumulator_ = 0, memory_ = 0;
  TgxCalcButton pending_ = TgxCalcButton::cbEqual;
  bool memoryEnabled_ = false;
};
