// The pocket calculator of the grids, button by button: key sequences as a table, the error state,
// the memory buttons, the digit limit and clipboard texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/Calculator.h"

namespace {

// Presses the buttons of a sequence: single characters as typed ("." the separator, "@" the square
// root, "\b" Back), and names in brackets for the rest ("[C]", "[CE]", "[MS]", "[1/x]", "[+/-]"...).
void Press(TgxCalculatorEngine& calc, const std::string& keys) {
  for (size_t i = 0; i < keys.size(); ++i) {
    TgxCalcButton b = TgxCalcButton::cbNone;
    if (keys[i] == '[') {
      const size_t end = keys.find(']', i);
      const std::string name = keys.substr(i + 1, end - i - 1);
      for (int k = 0; k < kCalcButtonCount; ++k)
        if (CalcButtonCaption(static_cast<TgxCalcButton>(k)) == name) b = static_cast<TgxCalcButton>(k);
      ASSERT_NE(b, TgxCalcButton::cbNone) << name;
      i = end;
    } else if (keys[i] != ' ') {
      b = CalcButtonOfChar(keys[i], calc.DecimalSeparator);
      ASSERT_NE(b, TgxCalcButton::cbNone) << keys[i];
    } else {
      continue;
    }
    calc.Press(b);
  }
}

struct Calc : TgxCalculatorEngine {
  Calc() {
    ErrorText = "Error";
    Beep = [this] { ++beeps; };
    OnError = [this] { ++errors; };
    OnResult = [this] { ++results; };
  }
  int beeps = 0, errors = 0, results = 0;
};

TEST(Calculator, KeySequences) {
  struct Case {
    const char* keys;
    const char* display;
    int beeps;
    TgxCalcEntry entry;
  } cases[] = {
      {"12+3=", "15", 0, TgxCalcEntry::ceResult},
      {"12++3=", "15", 0, TgxCalcEntry::ceResult},  // a second operator only replaces the pending one
      {"12+-3=", "9", 0, TgxCalcEntry::ceResult},
      {"50+10%", "55", 0, TgxCalcEntry::ceResult},  // 50 + 50 x 10 / 100
      {"50*10%", "5", 0, TgxCalcEntry::ceResult},   // 50 x 0.1
      {"200/50%", "400", 0, TgxCalcEntry::ceResult},
      {"2/3=", "0.6666666666667", 0, TgxCalcEntry::ceResult},
      {"1+2*3=", "9", 0, TgxCalcEntry::ceResult},  // from left to right, as a pocket calculator
      {"7=", "7", 0, TgxCalcEntry::ceResult},
      {"3=4", "4", 0, TgxCalcEntry::ceTyping},  // a digit after a result starts a new number
      {"0007", "7", 0, TgxCalcEntry::ceTyping},
      {".5", "0.5", 0, TgxCalcEntry::ceTyping},
      {"1.2.3", "1.23", 0, TgxCalcEntry::ceTyping},  // one separator only
      {"123\b", "12", 0, TgxCalcEntry::ceTyping},
      {"5\b\b", "0", 0, TgxCalcEntry::ceTyping},
      {"5[+/-]\b", "0", 0, TgxCalcEntry::ceTyping},  // "-5" less one character is 0
      {"12[+/-]", "-12", 0, TgxCalcEntry::ceTyping},
      {"9@", "3", 0, TgxCalcEntry::ceResult},
      {"4[1/x]", "0.25", 0, TgxCalcEntry::ceResult},
      {"9+16@=", "13", 0, TgxCalcEntry::ceResult},  // the root counts as the typed operand
      {"1234567890123", "1234567890123", 0, TgxCalcEntry::ceTyping},
      {"12345678901234", "1234567890123", 1, TgxCalcEntry::ceTyping},  // the 14th digit beeps
      {"1234567890123[+/-]4", "-1234567890123", 1, TgxCalcEntry::ceTyping},
      {"12+3[C]", "0", 0, TgxCalcEntry::ceResult},
      {"12+3[CE]4=", "4", 0, TgxCalcEntry::ceResult},  // the pending operation went with the clear
      // Errors: the display says so and beeps.
      {"1/0=", "Error", 1, TgxCalcEntry::ceError},
      {"4[+/-]@", "Error", 1, TgxCalcEntry::ceError},
      {"0[1/x]", "Error", 1, TgxCalcEntry::ceError},
      // Every button but C and CE raises the error again.
      {"1/0=5+@[1/x][MS][MR][MC][M+].\b[+/-]=", "Error", 13, TgxCalcEntry::ceError},
      {"1/0=[C]", "0", 1, TgxCalcEntry::ceResult},
      {"1/0=[CE]2+2=", "4", 1, TgxCalcEntry::ceResult},
  };
  for (const Case& c : cases) {
    Calc calc;
    Press(calc, c.keys);
    EXPECT_EQ(calc.Display(), c.display) << c.keys;
    EXPECT_EQ(calc.beeps, c.beeps) << c.keys;
    EXPECT_EQ(calc.Entry(), c.entry) << c.keys;
  }
}

TEST(Calculator, ErrorsResultsAndBeepSetting) {
  Calc calc;
  Press(calc, "1/0=");
  EXPECT_EQ(calc.errors, 1);
  EXPECT_EQ(calc.results, 0) << "no result after an error";
  Press(calc, "5");
  EXPECT_EQ(calc.errors, 2);
  Press(calc, "[C]2+3=4%");
  EXPECT_EQ(calc.results, 2) << "after = and %";
  Calc quiet;
  quiet.BeepOnError = false;
  Press(quiet, "1/0=5");
  EXPECT_EQ(quiet.beeps, 0);
  EXPECT_EQ(quiet.errors, 2);
}

TEST(Calculator, MemoryButtons) {
  Calc calc;
  EXPECT_FALSE(calc.ButtonEnabled(TgxCalcButton::cbMC));
  Press(calc, "12[MS]");
  EXPECT_EQ(calc.Memory(), 12);
  EXPECT_TRUE(calc.ButtonEnabled(TgxCalcButton::cbMC));
  EXPECT_TRUE(calc.ButtonEnabled(TgxCalcButton::cbMR));
  Press(calc, "3[M+][C][MR]");
  EXPECT_EQ(calc.Display(), "15");
  Press(calc, "4");
  EXPECT_EQ(calc.Display(), "154") << "typing goes on from the recalled memory";
  Press(calc, "[MC]");
  EXPECT_EQ(calc.Memory(), 0);
  EXPECT_FALSE(calc.ButtonEnabled(TgxCalcButton::cbMR));
  // With 0 shown, MS leaves the memory 0 and the two buttons disabled; a disabled button does not act.
  Press(calc, "7[MS][C][MS]");
  EXPECT_FALSE(calc.ButtonEnabled(TgxCalcButton::cbMC));
  EXPECT_FALSE(calc.ButtonEnabled(TgxCalcButton::cbMR));
  Press(calc, "9[MR]");
  EXPECT_EQ(calc.Display(), "9");
  // The error state leaves the memory alone.
  Press(calc, "[MS]1/0=[MC][M+]");
  EXPECT_EQ(calc.Memory(), 9);
}

TEST(Calculator, ButtonEventMayChangeTheButton) {
  Calc calc;
  calc.OnButtonClick = [](TgxCalcButton& b) {
    if (b == TgxCalcButton::cbNum1) b = TgxCalcButton::cbNum7;
    if (b == TgxCalcButton::cbNum2) b = TgxCalcButton::cbNone;
  };
  int changes = 0;
  calc.OnDisplayChange = [&] { ++changes; };
  Press(calc, "121");
  EXPECT_EQ(calc.Display(), "77");
  EXPECT_EQ(changes, 2);
  Press(calc, "+=");
  EXPECT_EQ(changes, 2) << "the display changes only when its text does";
}

TEST(Calculator, PastedTexts) {
  struct Case {
    const char* text;
    char decimal, thousands;
    const char* display;
    TgxCalcEntry entry;
  } cases[] = {
      {"1,234.5", '.', ',', "1234.5", TgxCalcEntry::ceTyping},
      {" 42 ", '.', ',', "42", TgxCalcEntry::ceTyping},
      {"1.234,5", ',', '.', "1234,5", TgxCalcEntry::ceTyping},
      {"-0.25", '.', ',', "-0.25", TgxCalcEntry::ceTyping},
      // Outside input that is no number: the error state, never an exception.
      {"twelve", '.', ',', "Error", TgxCalcEntry::ceError},
      {"", '.', ',', "Error", TgxCalcEntry::ceError},
      {"1.5.2", '.', ',', "Error", TgxCalcEntry::ceError},
      {"1E999", '.', ',', "Error", TgxCalcEntry::ceError},
      {"1\x01" "2", '.', ',', "Error", TgxCalcEntry::ceError},
      {"12\t", '.', ',', "12", TgxCalcEntry::ceTyping},  // trimmed
  };
  for (const Case& c : cases) {
    Calc calc;
    calc.DecimalSeparator = c.decimal;
    calc.ThousandSeparator = c.thousands;
    calc.Paste(c.text);
    EXPECT_EQ(calc.Display(), c.display) << c.text;
    EXPECT_EQ(calc.Entry(), c.entry) << c.text;
  }
  Calc calc;
  calc.Paste("2");
  Press(calc, "5*2=");
  EXPECT_EQ(calc.Display(), "50") << "typing goes on from a pasted number";
}

TEST(Calculator, DisplayKeptElsewhere) {
  std::string text = "abc";
  Calc calc;
  calc.ReadDisplay = [&] { return text; };
  calc.WriteDisplay = [&](const std::string& s) { text = s; };
  Press(calc, "+");
  EXPECT_EQ(text, "Error") << "a display that is no number cannot be an operand";
  text = "8";
  Press(calc, "[C]");
  EXPECT_EQ(text, "0");
  text = "8";
  Press(calc, "*2=");
  EXPECT_EQ(text, "16");
}

}  // namespace
