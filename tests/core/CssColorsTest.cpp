/*
 * Checks the colour helpers against fixed cases: the sizes and order of the three name tables,
 * name lookups in both directions, parsing of single rgb() components and of whole colour texts,
 * writing a colour in each format, and the validity checks. The writing and reading sides are tied
 * together by a round trip over every named colour in every format and name setting. Two tests
 * install an in-memory settings backend first and remove it at the end, because ColorToCssText
 * takes its format and its name choice from the settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/HtmlUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

TEST(CssColors, Tables) {
  ASSERT_EQ(StandardColorTable().size(), 16u);
  ASSERT_EQ(NamedColorTable().size(), 140u);
  ASSERT_EQ(SystemColorTable().size(), 28u);
  EXPECT_EQ(NamedColorTable().front().Name, "AliceBlue");
  EXPECT_EQ(NamedColorTable().back().Name, "YellowGreen");
  // Each name must compare strictly below the next one with CompareText, so the table is sorted in
  // that order and holds no duplicate.
  for (size_t i = 1; i < NamedColorTable().size(); ++i)
    EXPECT_LT(CompareText(NamedColorTable()[i - 1].Name, NamedColorTable()[i].Name), 0);
  // The named colours hold every standard one with the same value.
  for (const auto& rec : StandardColorTable()) EXPECT_EQ(ColorNameToColor(rec.Name), CssTextToColor(rec.Name)) << rec.Name;
}

TEST(CssColors, NameLookups) {
  EXPECT_TRUE(IsNamedColor("lightgrey"));
  // Lookups ignore letter case but not spelling: lightgrey is in the table and lightgray is not,
  // while DARKSLATEGRAY is.
  EXPECT_FALSE(IsNamedColor("lightgray"));
  EXPECT_TRUE(IsNamedColor("DARKSLATEGRAY"));
  EXPECT_TRUE(IsStandardColor("navy"));
  EXPECT_FALSE(IsStandardColor("Orange"));
  EXPECT_TRUE(IsSystemColor("threedface"));
  EXPECT_FALSE(IsSystemColor("red"));
  EXPECT_EQ(ColorNameToColor("Navy"), RGBColor(0, 0, 128));
  EXPECT_EQ(ColorNameToColor("orange"), RGBColor(255, 165, 0));
  EXPECT_EQ(ColorNameToColor("ButtonFace"), SystemColor(15));
  // An unknown name yields 0 rather than an error.
  EXPECT_EQ(ColorNameToColor("nothing"), 0);
  EXPECT_EQ(ColorToColorName(RGBColor(0xF0, 0xF8, 0xFF)), "AliceBlue");
  // ColorToColorName needs an exact value match, and a value with no name gives the empty string.
  EXPECT_EQ(ColorToColorName(RGBColor(1, 2, 3)), "");
  // Two names share a value; the table's own order decides, and always the same way.
  EXPECT_EQ(ColorToColorName(RGBColor(0, 255, 255)), "Cyan");
  EXPECT_EQ(ColorToColorName(RGBColor(255, 0, 255)), "Fuchsia");
}

TEST(CssColors, ComponentToByte) {
  struct Case {
    const char* text;
    int byte;
  };
  // Worked cases: " 50% " is 50% of 255 = 127.5, read as 128; "#80" is a hexadecimal byte, 128;
  // out-of-range values, even one too large for an int, clamp to 0 or 255; anything unreadable, a
  // fraction such as 12.5 included, gives 0.
  const Case cases[] = {{"128", 128}, {" 50% ", 128}, {"100%", 255}, {"0%", 0}, {"#80", 128}, {"#FF", 255},
                        {"300", 255}, {"-20", 0},     {"150%", 255}, {"-5%", 0}, {"abc", 0},  {"", 0},
                        {"99999999999", 255}, {"12.5", 0}, {"x%", 0}};
  for (const Case& c : cases) EXPECT_EQ(CssComponentToByte(c.text), c.byte) << c.text;
}

TEST(CssColors, TextToColor) {
  struct Case {
    const char* text;
    TColor color;
  };
  // Whole texts need all three components, so rgb(1,2) gives 0; blanks around a name are trimmed;
  // names follow the same spelling rules as IsNamedColor, and system names resolve to SystemColor
  // values.
  const Case cases[] = {
      {"RGB( 100%, 50%, 0% )", static_cast<TColor>(0x000080FF)},
      {"#f0c", RGBColor(0xFF, 0x00, 0xCC)},
      {"#FF00CC", RGBColor(0xFF, 0x00, 0xCC)},
      {"rgb(300,0,0)", RGBColor(255, 0, 0)},  // clamped, nothing bleeds into green
      {"rgb(0,0,256)", RGBColor(0, 0, 255)},
      {"rgb(#80, #ff, 0)", RGBColor(128, 255, 0)},
      {"rgb(1,2)", 0},
      {"  Navy ", RGBColor(0, 0, 128)},
      {"LightGrey", RGBColor(0xD3, 0xD3, 0xD3)},
      {"lightgray", 0},
      {"ThreeDFace", SystemColor(15)},
      {"bogus", 0},
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CssTextToColor(c.text), c.color) << c.text;
}

TEST(CssColors, ColorToCssTextAs) {
  struct Case {
    TColor color;
    int format;
    bool useNames;
    const char* text;
  };
  const TColor navy = RGBColor(0, 0, 128), orange = RGBColor(255, 128, 0), odd = RGBColor(1, 2, 3);
  // With useNames set, a named colour is written by name even in cfHex, cfRgbPercent ignores the
  // flag, and cfName falls back to hexadecimal when no name exists. Orange's green of 128 is 128 /
  // 255 = 50.196%, written with one decimal as 50.2%. Formats 0 and 9 give an empty string.
  const Case cases[] = {
      {navy, cfHex, true, "Navy"},
      {navy, cfHex, false, "#000080"},
      {orange, cfRgb, false, "rgb(255, 128, 0)"},
      {orange, cfRgbPercent, false, "rgb(100%, 50.2%, 0%)"},
      {orange, cfRgbPercent, true, "rgb(100%, 50.2%, 0%)"},
      {RGBColor(0, 255, 255), cfName, true, "Aqua"},
      {RGBColor(0, 255, 255), cfName, false, "Cyan"},
      {RGBColor(255, 165, 0), cfName, false, "Orange"},
      {odd, cfName, false, "#010203"},  // no name: hexadecimal
      {odd, 0, false, ""},
      {odd, 9, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorToCssTextAs(c.color, c.format, c.useNames), c.text) << c.format << " " << c.text;
  // System colours are written as the colour the system shows.
  EXPECT_EQ(ColorToCssTextAs(SystemColor(5), cfHex, true), ColorToHtml(SystemColor(5)));
}

TEST(CssColors, EveryFormReadsBack) {
  // Besides both ends of the range, the list holds values next to 128 that the one-decimal percent
  // form must still tell apart; every named colour is added after them.
  std::vector<TColor> colors = {0, RGBColor(255, 255, 255), RGBColor(1, 2, 3), RGBColor(127, 128, 129)};
  for (const auto& rec : NamedColorTable()) colors.push_back(rec.Value);
  for (TColor color : colors)
    for (int format : {cfHex, cfRgb, cfRgbPercent, cfName})
      for (bool names : {false, true}) {
        std::string text = ColorToCssTextAs(color, format, names);
        EXPECT_TRUE(IsValidCssColor(text)) << text;
        // Each text must read back to the exact colour: 50.2% comes back as 50.2 × 255 / 100 ≈
        // 128.01, which gives 128.
        EXPECT_EQ(CssTextToColor(text), color) << text;
      }
}

TEST(CssColors, ColorToCssTextFollowsTheSettings) {
  TMemorySettingsBackend backend;
  // The backend lives on this test's stack, so the SetSettingsBackend(nullptr) at the end is
  // needed before it goes out of scope.
  SetSettingsBackend(&backend);
  const TColor red = RGBColor(255, 0, 0), odd = RGBColor(1, 2, 3);
  EXPECT_EQ(ColorToCssText(red), "Red");  // defaults: names, then hexadecimal
  EXPECT_EQ(ColorToCssText(odd), "#010203");
  SetSetting(sidUseColorNames, false);
  SetSetting(sidColorFormat, cfRgb);
  EXPECT_EQ(ColorToCssText(red), "rgb(255, 0, 0)");
  SetSetting(sidColorFormat, cfRgbPercent);
  // 1, 2 and 3 of 255 are 0.39%, 0.78% and 1.18%, each rounded to one decimal.
  EXPECT_EQ(ColorToCssText(odd), "rgb(0.4%, 0.8%, 1.2%)");
  SetSetting(sidColorFormat, cfName);
  // cfName writes the name even with sidUseColorNames turned off.
  EXPECT_EQ(ColorToCssText(RGBColor(255, 165, 0)), "Orange");
  SetSettingsBackend(nullptr);
}

TEST(CssColors, Validity) {
  struct Case {
    const char* text;
    bool rgb, hex, css;
  };
  // The validity checks are stricter than parsing: rgb(256,0,0) and rgb(101%,0,0) are rejected
  // here although CssTextToColor clamps such values, while a fourth component is accepted.
  // Hexadecimal needs exactly three or six digits.
  const Case cases[] = {
      {"rgb(1,2,3)", true, false, true},
      {" RGB ( 10%, 50.5%, 100% ) ", true, false, true},
      {"rgb(1,2)", false, false, false},
      {"rgb(1,2,3,4)", true, false, true},
      {"rgb(256,0,0)", false, false, false},
      {"rgb(101%,0,0)", false, false, false},
      {"rgb(1.2.3%,0,0)", false, false, false},
      {"rgb(#ff,#00,0)", true, false, true},
      {"rgb(#f,0,0)", false, false, false},
      {"rgb(1,,3)", false, false, false},
      {"rgb(-1,0,0)", false, false, false},
      {"rgb(1.5,0,0)", false, false, false},
      {"rgb()", false, false, false},
      {"rgb 1,2,3", false, false, false},
      {"#abc", false, true, true},
      {" #A0b1C2 ", false, true, true},
      {"#abcd", false, false, false},
      {"#ggg", false, false, false},
      {"abc", false, false, false},
      {"Navy", false, false, true},
      {"lightgrey", false, false, true},
      {"lightgray", false, false, false},
      {"threedface", false, false, true},
      {"transparent", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidRgbColor(c.text), c.rgb) << c.text;
    EXPECT_EQ(IsValidHexColor(c.text), c.hex) << c.text;
    EXPECT_EQ(IsValidCssColor(c.text), c.css) << c.text;
  }
}

TEST(CssColors, Luminance) {
  EXPECT_FLOAT_EQ(ColorLuminance(RGBColor(255, 255, 255)), 255.0f);
  EXPECT_FLOAT_EQ(ColorLuminance(0), 0.0f);
  // The expected values equal 0.299 × 255 = 76.245 for pure red and 0.114 × 255 = 29.07 for pure
  // blue.
  EXPECT_NEAR(ColorLuminance(RGBColor(255, 0, 0)), 76.245f, 1e-3);
  EXPECT_NEAR(ColorLuminance(RGBColor(0, 0, 255)), 29.07f, 1e-3);
  // A system colour's luminance is that of the colour ResolveSysColor gives for it.
  EXPECT_FLOAT_EQ(ColorLuminance(SystemColor(5)), ColorLuminance(ResolveSysColor(SystemColor(5))));
}

}  // namespace
