// What the number, time, currency, check and date editors make of their text, with bad inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "grids/EditValues.h"

namespace {

// A case with ok false checks only the return value. The separator must be the one passed in, so
// "1.25" fails with ',' as separator. Hexadecimal, "inf", trailing units, a bare exponent and an
// overflowing exponent are all refused.
TEST(EditValues, NumbersFromTextAndBadNumbers) {
  struct Case {
    const char* text;
    char sep;
    bool ok;
    double value;
  } cases[] = {
      {"12", '.', true, 12},        {" -1.5 ", '.', true, -1.5}, {"+3", '.', true, 3},
      {"1,25", ',', true, 1.25},    {"1.25", ',', false, 0},     {".5", '.', true, 0.5},
      {"2.", '.', true, 2},         {"1E3", '.', true, 1000},    {"1e-2", '.', true, 0.01},
      {"", '.', false, 0},          {"-", '.', false, 0},        {"abc", '.', false, 0},
      {"1E", '.', false, 0},        {"1.2.3", '.', false, 0},    {"0x10", '.', false, 0},
      {"inf", '.', false, 0},       {"1E999", '.', false, 0},    {"12px", '.', false, 0},
  };
  for (const Case& c : cases) {
    double v = -99;
    EXPECT_EQ(TextToFloat(c.text, c.sep, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  int i = 0;
  EXPECT_TRUE(TextToInt("-42", i));
  EXPECT_EQ(i, -42);
  EXPECT_FALSE(TextToInt("4.2", i));
  // 99999999999 lies outside a 32-bit int, so it is refused rather than wrapped.
  EXPECT_FALSE(TextToInt("99999999999", i)) << "out of range is no number";
  EXPECT_FALSE(TextToInt("", i));
}

// 0.1 + 0.2 gives 0.30000000000000004, which rounds to 0.3 at 15 significant digits. Exponents are
// written with a capital E and without a plus sign or leading zeros, and negative zero is written
// as "0".
TEST(EditValues, FloatsAreWrittenInGeneralFormat) {
  EXPECT_EQ(FloatToText(1.5, '.'), "1.5");
  EXPECT_EQ(FloatToText(1.5, ','), "1,5");
  EXPECT_EQ(FloatToText(100, '.'), "100");
  EXPECT_EQ(FloatToText(0.1 + 0.2, '.'), "0.3") << "15 significant digits";
  EXPECT_EQ(FloatToText(1e20, '.'), "1E20");
  EXPECT_EQ(FloatToText(-2.5e-7, '.'), "-2.5E-7");
  EXPECT_EQ(FloatToText(-0.0, '.'), "0");
}

// Equal limits such as 0 and 0 turn clamping off. Between 1 and 10, 11 becomes 10 and -3 becomes
// 1. An integer value is rounded (2.5 gives 3), and 1e12 stops at the largest 32-bit int.
TEST(EditValues, SpinValuesAreClampedOnlyBetweenDifferentLimits) {
  EXPECT_EQ(SpinValueText(1000, TgxValueType::vtInt, 0, 0, '.'), "1000") << "0..0 never clamps";
  EXPECT_EQ(SpinValueText(11, TgxValueType::vtInt, 1, 10, '.'), "10");
  EXPECT_EQ(SpinValueText(-3, TgxValueType::vtInt, 1, 10, '.'), "1");
  EXPECT_EQ(SpinValueText(2.5, TgxValueType::vtInt, 0, 0, '.'), "3") << "rounded";
  EXPECT_EQ(SpinValueText(2.25, TgxValueType::vtFloat, 0, 0, ','), "2,25");
  EXPECT_EQ(SpinValueText(1e12, TgxValueType::vtInt, 0, 0, '.'), "2147483647") << "kept inside an integer";
  // In a disabled editor, digits and Back are refused, but Enter still passes.
  struct Key {
    char key;
    TgxValueType type;
    bool enabled;
    bool ok;
  } keys[] = {
      {'5', TgxValueType::vtInt, true, true},    {'-', TgxValueType::vtInt, true, true},
      {'.', TgxValueType::vtInt, true, false},   {'.', TgxValueType::vtFloat, true, true},
      {'a', TgxValueType::vtFloat, true, false}, {'\b', TgxValueType::vtInt, true, true},
      {'5', TgxValueType::vtInt, false, false},  {'\b', TgxValueType::vtInt, false, false},
      {'\r', TgxValueType::vtInt, false, true},
  };
  for (const Key& k : keys)
    EXPECT_EQ(SpinValidChar(k.key, k.type, k.enabled, '.'), k.ok) << "key " << int(k.key) << " enabled " << k.enabled;
}

// A time is a fraction of a day, so t * 86400 gives seconds. For example, 12:30:15 is 12 * 3600 +
// 30 * 60 + 15 = 45015. An hour of 24 or more, a minute of 60 or more, a fourth section or a sign
// are all refused.
TEST(EditValues, TimesSectionsAndTheirKeys) {
  EXPECT_EQ(TimeToText(0), "00:00:00");
  EXPECT_EQ(TimeToText(kLastSecondOfDay), "23:59:59");
  EXPECT_EQ(TimeToText(13 * kOneHour + 5 * kOneMinute + 9 * kOneSecond), "13:05:09");
  struct Parse {
    const char* text;
    bool ok;
    int seconds;
  } parses[] = {
      {"12:30:15", true, 45015}, {"1:2:3", true, 3723},    {"23:59:59", true, 86399}, {"  :  :  ", false, 0},
      {"24:00:00", false, 0},    {"12:60:00", false, 0},  {"ab:cd:ef", false, 0},    {"1:2:3:4", false, 0},
      {"", false, 0},            {"-1:00:00", false, 0},
  };
  for (const Parse& p : parses) {
    double t = -1;
    EXPECT_EQ(TextToTime(p.text, t), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(std::llround(t * 86400), p.seconds) << p.text;
    }
  }
  // "HH:NN:SS": the letter after the caret, a separator counting as the section before it.
  const char sections[] = {'H', 'H', 'H', 'N', 'N', 'N', 'S', 'S', 'S'};
  // The caret runs over the 8 characters of "HH:NN:SS"; at caret 2 (the colon after the hours) it
  // still names the hour.
  for (int caret = 0; caret <= 8; ++caret) EXPECT_EQ(TimeSection(caret, 8), sections[caret]) << caret;
  EXPECT_EQ(TimeIncrement('N'), kOneMinute);
  // A key is checked against its position in the text. The first hour digit must be 0 to 2; after
  // a 2, the second digit must be 0 to 3. The first digit of the minutes (position 3) and of the
  // seconds (position 6) must be 0 to 5.
  EXPECT_FALSE(TimeValidChar('3', 0, "00:00:00")) << "no hour begins with 3";
  EXPECT_TRUE(TimeValidChar('2', 0, "00:00:00"));
  EXPECT_FALSE(TimeValidChar('4', 1, "20:00:00"));
  EXPECT_TRUE(TimeValidChar('9', 1, "10:00:00"));
  EXPECT_FALSE(TimeValidChar('6', 3, "10:00:00"));
  EXPECT_FALSE(TimeValidChar('6', 6, "10:00:00"));
  EXPECT_TRUE(TimeValidChar('9', 7, "10:00:00"));
  // A caret inside the minutes selects from the start of the minutes, position 3.
  EXPECT_EQ(TimeSelectionStart(4), 3);
}

// Each key is judged by the text it would leave once it replaces the selection, with 2 decimals
// allowed. For example, "12.34" with its decimals selected and '9' typed reads "12.9", which is
// accepted.
TEST(EditValues, CurrencyKeysAndValidation) {
  struct Key {
    const char* text;
    int selStart, selLength;
    char key;
    bool ok;
  } keys[] = {
      {"", 0, 0, '-', true},      // a lone minus
      {"12.3", 4, 0, '4', true},  // second decimal
      {"12.34", 5, 0, '5', false},  // a third decimal is refused
      {"12.34", 3, 2, '9', true},   // typed over the decimals
      {"12", 2, 0, '.', true},
      {"12.3", 4, 0, '.', false},   // a second separator
      {"12", 2, 0, 'x', false},
      {"12", 1, 0, '-', false},     // a minus inside a number
      {"1.5", 3, 0, 'E', false},    // an exponent without digits is no number yet
  };
  for (const Key& k : keys)
    EXPECT_EQ(CurrencyValidChar(k.text, k.selStart, k.selLength, k.key, 2, '.'), k.ok) << k.text << " + " << k.key;
  std::string out;
  // A valid value comes back in general format, so "12.50" becomes "12.5". With a maximum of 100,
  // "150" comes back as "100".
  EXPECT_TRUE(CurrencyValidate("12.50", 0, 0, '.', out));
  EXPECT_EQ(out, "12.5");
  EXPECT_TRUE(CurrencyValidate("150", 0, 100, '.', out));
  EXPECT_EQ(out, "100");
  EXPECT_FALSE(CurrencyValidate("12,5", 0, 0, '.', out)) << "a bad number is an error, not a value";
}

TEST(EditValues, CheckStatesIgnoreCaseAndTheToggleFollowsThem) {
  // The texts compare without regard to case, and any other text is the grayed state.
  EXPECT_EQ(CheckStateOfText("TRUE", "True", "False"), TgxCheckState::csChecked);
  EXPECT_EQ(CheckStateOfText("false", "True", "False"), TgxCheckState::csUnchecked);
  EXPECT_EQ(CheckStateOfText("maybe", "True", "False"), TgxCheckState::csGrayed);
  // The first click on a box that shows checked unchecks it.
  EXPECT_EQ(ToggledCheckText("true", "True", "False"), "False");
  EXPECT_EQ(ToggledCheckText("False", "True", "False"), "True");
  // A grayed box toggles to the checked text.
  EXPECT_EQ(ToggledCheckText("maybe", "True", "False"), "True");
}

TEST(EditValues, DateMasksFormatsAndNoDate) {
  // Digits of the format become 9, a month name becomes lll, and the separators are kept.
  EXPECT_EQ(DateEditMask("dd/MM/yyyy"), "!99/99/9999;1; ");
  EXPECT_EQ(DateEditMask("d.M.yyyy"), "!99.99.9999;1; ");
  EXPECT_EQ(DateEditMask("dd-MMM-yy"), "!99-lll-99;1; ");
  // Single d and M are padded to two places for display.
  EXPECT_EQ(DateDisplayFormat("d.M.yy"), "dd.MM.yy");
  EXPECT_EQ(DateDisplayFormat("dd/MM/yyyy"), "dd/MM/yyyy");
  const double fifthOfMarch = EncodeDate(2001, 3, 5);
  EXPECT_EQ(FormatDate(fifthOfMarch, DateDisplayFormat("d.M.yyyy")), "05.03.2001");
  EXPECT_EQ(FormatDate(fifthOfMarch, "M/d/yy"), "3/5/01");
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  int y = 0, m = 0, d = 0;
  // The fraction 0.75 is a time of day, and DecodeDate gives only the date part.
  DecodeDate(EncodeDate(2024, 2, 29) + 0.75, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 20240229);
  EXPECT_EQ(DaysInMonth(2001, 2), 28);
  // A century divisible by 400 is a leap year, while 2001 is not a leap year.
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  // One boundary everywhere: -700000 and below is no date, shown empty.
  EXPECT_TRUE(IsNoDate(kNoDate));
  EXPECT_TRUE(IsNoDate(kNoDate - 1));
  EXPECT_FALSE(IsNoDate(kNoDate + 1));
  EXPECT_EQ(FormatDate(kNoDate, "dd/MM/yyyy"), "");
}

// Only http, https and mailto open, in any case and with surrounding spaces trimmed. A scheme with
// nothing after it, a control character, files, shares, javascript and ftp are refused.
TEST(EditValues, OnlyWebAndMailAddressesOpenAsLinks) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"http://example.org/", true},  {"HTTPS://example.org/a?b=c", true}, {" mailto:a@b.org ", true},
      {"http://", false},             {"", false},                         {"   ", false},
      {"C:\\Windows\\notepad.exe", false}, {"file:///etc/passwd", false},    {"calc", false},
      {"javascript:alert(1)", false}, {"ftp://example.org", false},         {"http://a\nb", false},
      {"\\\\server\\share", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsOpenableLink(c.text), c.ok) << c.text;
}

// The level is distance / 12 + 1, at most 4: for example, 23 gives 2 and 40 gives 4. Levels 1 to 4
// wait 500, 250, 100 and 50 between steps.
TEST(EditValues, MonthListScrollsFasterFartherAway) {
  struct Case {
    int distance, level, interval;
  } cases[] = {{0, 1, 500},  {1, 1, 500},   {11, 1, 500}, {12, 2, 250}, {23, 2, 250},
               {24, 3, 100}, {35, 3, 100},  {36, 4, 50},  {40, 4, 50},  {1000, 4, 50}};
  for (const Case& c : cases) {
    EXPECT_EQ(MonthScrollLevel(c.distance), c.level) << c.distance;
    EXPECT_EQ(MonthScrollInterval(MonthScrollLevel(c.distance)), c.interval) << c.distance;
  }
  // Adding months carries across years in both directions, and stops at the last month that can be
  // shown.
  EXPECT_EQ(AddMonthsTo(EncodeDate(2000, 12, 1), 1), EncodeDate(2001, 1, 1));
  EXPECT_EQ(AddMonthsTo(EncodeDate(2001, 1, 1), -13), EncodeDate(1999, 12, 1));
  EXPECT_EQ(AddMonthsTo(EncodeDate(9999, 12, 1), 1), EncodeDate(9999, 12, 1)) << "no month after 9999";
}

}  // namespace
