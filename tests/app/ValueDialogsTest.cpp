// The text rules of the length and percentage dialogs.
#include <gtest/gtest.h>

#include "app/pickers/ValueDialogs.h"

using namespace valuedlg;

TEST(ValueDialogs, LengthsSplitIntoNumberAndUnit) {
  struct Case {
    const char* text;
    bool ok;
    const char* number;
    const char* unit;
  } cases[] = {
      {"12em", true, "12", "em"},    {"1.5em", true, "1.5", "em"}, {" -2px ", true, "-2", "px"},
      {"+.5 in", true, "+.5", "in"}, {"0", true, "0", ""},         {"auto", false, "", ""},
      {"", false, "", ""},           {"   ", false, "", ""},       {"em12", false, "", ""},
  };
  for (const Case& c : cases) {
    std::string number = "keep", unit = "keep";
    // Both outputs start as "keep" so that a refused text can be shown to leave them untouched.
    EXPECT_EQ(SplitLength(c.text, number, unit), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(number, c.number) << c.text;
      EXPECT_EQ(unit, c.unit) << c.text;
    } else {
      EXPECT_EQ(number, "keep") << "a refused text changes nothing";
    }
  }
  // JoinLength trims both parts before joining, and an empty number gives an empty result even
  // when a unit is given.
  EXPECT_EQ(JoinLength(" 12 ", " em "), "12em");
  EXPECT_EQ(JoinLength("", "em"), "");
}

TEST(ValueDialogs, PercentagesGainTheirSignAndRefuseOtherText) {
  EXPECT_EQ(PercentageForEdit("50"), "50%");
  EXPECT_EQ(PercentageForEdit(" 50% "), "50%");
  EXPECT_EQ(PercentageForEdit("-12.5"), "-12.5%");
  EXPECT_EQ(PercentageForEdit("50px"), "");
  EXPECT_EQ(PercentageForEdit(""), "");
  EXPECT_EQ(PercentageValue("75"), "75%");
  EXPECT_EQ(PercentageValue(" 75% "), "75%");
  EXPECT_EQ(PercentageValue("  "), "");
}

// The backspace character is allowed; 'e' is refused, so exponent notation cannot be typed.
TEST(ValueDialogs, EditsAcceptOnlyNumberKeys) {
  for (char c : std::string("+-.0123456789\b")) EXPECT_TRUE(LengthKeyAllowed(c)) << c;
  for (char c : std::string("aZ %,e ")) EXPECT_FALSE(LengthKeyAllowed(c)) << c;
  EXPECT_TRUE(PercentageKeyAllowed('%'));
  EXPECT_FALSE(PercentageKeyAllowed('x'));
}

// A text that is not a whole number counts from 0. For example, "1.5" with +1 gives "1", not "2".
// Results are clamped to the range -10000 to 10000.
TEST(ValueDialogs, StepsCountFromTheWholeNumber) {
  struct Case {
    const char* text;
    int delta;
    const char* out;
  } cases[] = {
      {"12", 1, "13"},  {"0", -1, "-1"}, {"1.5", 1, "1"},           {"", 1, "1"},
      {"abc", -1, "-1"}, {"-2", 1, "-1"}, {"99999999999", 1, "1"},  // past the range: from 0
      {"10000", 1, "10000"}, {"-10000", -1, "-10000"},
  };
  for (const Case& c : cases) EXPECT_EQ(StepNumber(c.text, c.delta), c.out) << c.text;
  EXPECT_EQ(StepPercentage("50%", 1), "51%");
  EXPECT_EQ(StepPercentage("50", -1), "49%");
  // "50%%" loses one %, which leaves "50%". That is not a number, so the step counts from 0 and
  // gives "1%".
  EXPECT_EQ(StepPercentage("50%%", 1), "1%") << "only one % comes off";
}
