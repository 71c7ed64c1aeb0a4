/*
 * Exercises what a loaded style definition answers about values: splitting them into parts,
 * spotting functions computed only in the page, and name and unit helpers. It also covers property
 * lookups, declaration validation with its messages, and the values offered for a pattern,
 * including colours, font groups and fonts. Further tests cover caption actions handed to a host
 * callback, pattern matching, types that refer to themselves or grow by layers, name comparison
 * without the locale, and what a definition forgets on its next load. Most tests load fixture
 * files or write small definitions into a temporary folder. Message boxes are scripted, so a test
 * can count and answer them.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "classlib/ResStrings.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/FontListHooks.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefQueries.h"
#include "core/StrUtils.h"
#include "core/StyleDefStrings.h"
#include "classlib/MsgBox.h"
#include "core/StyleDefs.h"

namespace {

using StyleDefQueriesStrings = std::vector<std::string>;

// Each test gets settings in memory and a font-groups path inside its own temporary folder, so no
// groups exist until a test writes them. It also gets validate.def loaded into def_.
class StyleDefQueries : public ::testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend_);
    SetSetting(sidFontGroupsFile, dir_.File("fontgrp.dat"));
    ASSERT_TRUE(def_.LoadFromFile(FixturePath("defs/validate.def")));
  }
  void TearDown() override {
    // The font hooks are global and may capture a test's locals by reference, so they are removed
    // before those locals go away.
    SetUserFontsHook(nullptr);
    SetScreenFontsHook(nullptr);
    SetSettingsBackend(nullptr);
  }
  // Only the visible texts are compared. Kinds and values are checked where a test needs them.
  StyleDefQueriesStrings Texts(const TkqCssDisplayValueArray& values) {
    StyleDefQueriesStrings texts;
    for (const auto& v : values) texts.push_back(v.Text);
    return texts;
  }

  TMemorySettingsBackend backend_;
  TempDir dir_;
  TkqStyleDefinition def_{nullptr};
};

}  // namespace

TEST(StyleDefText, SplitValueKeepsGroupsAndQuotesWhole) {
  struct Case {
    const char* value;
    bool atCommas;
    StyleDefQueriesStrings parts;
  };
  // Groups in parentheses come first, in their order, followed by the remaining words. Commas and
  // runs of blanks cut parts in both modes shown. Quotes keep their own blanks and commas.
  const Case cases[] = {
      {"url(a b.gif) no-repeat", false, {"url(a b.gif)", "no-repeat"}},
      {"solid rgb(1, 2, 3)", false, {"rgb(1, 2, 3)", "solid"}},  // groups first, then the rest
      {"  a    b  ", false, {"a", "b"}},
      {"12px/1.5 arial", false, {"12px", "1.5", "arial"}},
      {"a, b ,c", false, {"a", "b", "c"}},
      {"times new roman, serif", true, {"times", "new", "roman", "serif"}},
      {"1px 1px red, 2px 2px", true, {"1px", "1px", "red", "2px", "2px"}},  // blanks cut too
      {"\"a b\", 'c d', e", true, {"\"a b\"", "'c d'", "e"}},
      {"'only quoted'", false, {"'only quoted'"}},
      {"\"unclosed", false, {"\"unclosed"}},
      {",,a", true, {"a"}},
      // Brackets inside quoted texts belong to the texts; a function keeps its quoted arguments.
      {"\" (\" attr(href) \")\"", false, {"attr(href)", "\" (\"", "\")\""}},
      {"counters(s, \".\") \". \"", false, {"counters(s, \".\")", "\". \""}},
      {"attr(x) ')('", false, {"attr(x)", "')('"}},
      {"url(\"a (1).png\") repeat", false, {"url(\"a (1).png\")", "repeat"}},
      {"counter(c, \")\") x", false, {"counter(c, \")\")", "x"}},
      {"\"a, b\", c", true, {"\"a, b\"", "c"}},
      {"it's a(b)", false, {"a(b)", "it's"}},  // a lone apostrophe quotes nothing
      // A group ends at its own ")", past the groups nested in it.
      {"calc(1px + var(--a)) auto", false, {"calc(1px + var(--a))", "auto"}},
      {"clamp(1px, calc(2vw + min(1px, 2px)), 3px) x(\")\")", false,
       {"clamp(1px, calc(2vw + min(1px, 2px)), 3px)", "x(\")\")"}},
      {"a(b(c) d", false, {"a(b(c)", "d"}},  // never closed: no group, cut at the blanks
      {"", false, {}},
      {"   ", true, {}},
      {",,,", false, {}},
      {", ,", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The list starts with "stale" to show that SplitValue empties it. The result is true only
    // when some part was found.
    TStringList parts{"stale"};
    EXPECT_EQ(SplitValue(c.value, parts, c.atCommas), !c.parts.empty());
    EXPECT_EQ(parts.ToVector(), c.parts);
  }
}

// The functions whose value only the page knows, found at any depth, in any case, with a vendor
// prefix; functions a definition's types name, names that merely begin alike and quoted text are not.
TEST(StyleDefText, ComputedFunctionsAreFoundWhereverTheyStand) {
  // A vendor prefix such as "-webkit-" still counts, and so does a call that is never closed.
  for (const char* text : {"var(--a)", "VAR(--a)", "calc(1px + 2px)", "-webkit-calc(1px)", "env(safe-area-inset-top)",
                           "min(1px, 2px)", "max(1px,2px)", "clamp(1px, 2vw, 3px)", "rgb(var(--r), 0, 0)",
                           "calc(1px + var(--a)", "1px var(--a)", "url(a.png) calc(1px)", "round(up, 1.5px, 1px)"})
    EXPECT_TRUE(HoldsComputedFunction(text)) << text;
  // The name must stand whole, be followed by "(" and lie outside quotes. So "maximum(1px)", a
  // bare "calc" and "'var(--a)'" all fail.
  for (const char* text : {"", "1px", "url(a.png)", "rgb(1, 2, 3)", "attr(title)", "counter(item)",
                           "rect(1px, 2px, 3px, 4px)", "maximum(1px)", "minx(1)", "\"calc(1px)\"", "'var(--a)'", "var", "calc", "frob(1px)"})
    EXPECT_FALSE(HoldsComputedFunction(text)) << text;
}

TEST(StyleDefText, NamesUnitsAndActions) {
  // Blanks, the sign, digits and the dot are dropped and the rest is returned as the unit. So
  // "1e3" gives "e3", because no exponent is read.
  const std::pair<const char*, const char*> units[] = {
      {"12px", "px"}, {" -1.5em ", "em"}, {"+.5", ""}, {"px", "px"}, {"1e3", "e3"}};
  for (const auto& [text, unit] : units) EXPECT_EQ(StripNumber(text), unit) << text;

  EXPECT_EQ(EnsureAngleBrackets("length"), "<length>");
  EXPECT_EQ(EnsureAngleBrackets("<length>"), "<length>");
  // Even an empty name gets both brackets.
  EXPECT_EQ(EnsureAngleBrackets(""), "<>");
  EXPECT_EQ(StripAngleBrackets("<a>"), "a");
  // Either bracket alone is stripped. IsTypeName wants both, so a lone "<" fails.
  EXPECT_EQ(StripAngleBrackets("<a"), "a");
  EXPECT_EQ(StripAngleBrackets("a"), "a");
  EXPECT_TRUE(IsTypeName("<a>"));
  EXPECT_FALSE(IsTypeName("<"));
  EXPECT_FALSE(IsTypeName("a>"));
  // An action caption ends in "..." after some text, and ".." does not.
  EXPECT_TRUE(IsActionValue("Color..."));
  EXPECT_FALSE(IsActionValue(".."));
}

TEST_F(StyleDefQueries, PropertyLookups) {
  TkqCssPropertyDef p;
  // Property names match in any case. font-size in validate.def holds 4 values.
  EXPECT_TRUE(def_.FindPropertyDef("FONT-SIZE", p));
  EXPECT_EQ(p.ValueCount, 4);
  EXPECT_FALSE(def_.FindPropertyDef("nope", p));
  EXPECT_TRUE(def_.IsPropertyName("Z-Index"));
  std::string text = "stale";
  // A failed lookup also clears the out text.
  EXPECT_FALSE(def_.GetPropertyInitial("nope", text));
  EXPECT_EQ(text, "");
  TkqStyleDefinition full(nullptr);
  ASSERT_TRUE(full.LoadFromFile(FixturePath("defs/format.def")));
  // The group and the initial value are read from format.def, whose color property sets both.
  EXPECT_TRUE(full.GetPropertyGroup("Color", text));
  EXPECT_EQ(text, "Color");
  EXPECT_TRUE(full.GetPropertyInitial("color", text));
  EXPECT_EQ(text, "black");
  // The unit, system-font and family checks ignore case and use the definition's own lists.
  EXPECT_TRUE(def_.IsUnit("PX"));
  EXPECT_FALSE(def_.IsUnit("qx"));
  EXPECT_TRUE(def_.IsSystemFont("Caption"));
  EXPECT_TRUE(def_.IsGenericFamily("sans-serif"));
  EXPECT_FALSE(def_.IsGenericFamily("arial"));
}

TEST_F(StyleDefQueries, ValidatesDeclarationsWithTheirMessages) {
  struct Case {
    const char* property;
    const char* value;
    int message;  // 0: valid
    const char* arg1 = "";
    const char* arg2 = "";
  };
  // A message of 0 means valid, and arg1 and arg2 fill the message's placeholders. "10" needs a
  // unit but "0" does not. "tomato" is a colour name yet not a standard one. "!important" is
  // ignored. A font shorthand needs both a size and a family, and a system font must stand alone
  // there.
  const Case cases[] = {
      {"color", "RED !important", 0},
      {"color", "navy", 0},
      {"color", "#F0C", 0},
      {"color", "inherit", 0},
      {"color", "tomato", sdsOnlyStandardColors},
      {"color", "rgb(1, 2, 3)", sdsNoRgbColors},
      {"color", "ButtonFace", sdsNoSystemColors},
      {"color", "#ggg", sdsInvalidValue, "#ggg", "color"},
      {"color", "  ", sdsEmptyValue, "color"},
      {"colour", "red", sdsNoSuchProperty, "colour"},
      {"background-color", "transparent", 0},
      {"margin", "10", sdsLengthNeedsUnit},
      {"margin", "0", 0},
      {"margin", "10px 5% auto !important", 0},
      {"margin", "10qx", sdsBadLengthUnit, "qx"},
      {"padding", "-5px .5em", 0},
      {"width", "1px 2px 3px 4px", sdsTooManyValues, "width"},
      {"z-index", "1 2", sdsNoSubValues, "z-index"},
      {"z-index", "-3", 0},
      {"float", "LEFT", 0},
      {"float", "up", sdsInvalidValue, "up", "float"},
      {"background-image", "url(a b.gif)", 0},
      {"background-image", "url(a.gif) none repeat", sdsTooManyValues, "background-image"},
      {"border-style", "dotted dashed", 0},
      {"border-top", "1px solid red", 0},
      {"border-top", "1px solid tomato", sdsOnlyStandardColors},
      {"font-family", "Times New Roman, serif", 0},  // each word is a family-name part
      {"font-family", "local(times new roman)", sdsQuoteFontNames},
      // A family name of characters beyond ASCII is a name like any other, unquoted too.
      {"font-family", "メイリオ, Meiryo, sans-serif", 0},
      {"font-family", "Arial, 日本語フォント", 0},
      {"font-family", "12メイリオ", sdsInvalidValue, "12メイリオ", "font-family"},
      {"font", "bold 12px メイリオ, sans-serif", 0},
      {"text-shadow", "1px 1px red", 0},
      {"text-shadow", "1px 1px 2px #000, 0 0 1em red", 0},
      {"text-shadow", "1px 1px tomato", sdsOnlyStandardColors},
      {"font-family", "\"Times New Roman\", serif", 0},
      {"font-family", "'Comic Sans MS', cursive", 0},
      {"font", "12px Times New Roman", sdsQuoteFontName, "times new roman"},
      {"font", "bold", sdsFontNeedsSize},
      {"font", "12px", sdsFontNeedsFamily},
      {"font", "caption", 0},
      {"font", "caption 12px", sdsSystemFontAlone, "caption"},
      {"font", "italic bold 12px/1.5 \"Comic Sans\", serif", 0},
      {"font", "12px 10qx arial", sdsBadLengthUnit, "qx"},
      {"filter", "progid:anything(at=all)", 0},
      // "inherit" alone is every property's value, the font shorthand's too.
      {"font", "inherit", 0},
      {"font", "Inherit !important", 0},
      // A vendor keyword is a value, not a length with a strange unit.
      {"margin", "-moz-auto", sdsInvalidValue, "-moz-auto", "margin"},
      {"border-top", "1px -webkit-focus-ring-color", sdsInvalidValue, "-webkit-focus-ring-color", "border-top"},
      {"margin", "-.5qx", sdsBadLengthUnit, "qx"},
      {"margin", "+2qx", sdsBadLengthUnit, "qx"},
      {"font", "12px -apple-system, serif", 0},
      {"font", "12px .5qx serif", sdsBadLengthUnit, "qx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + ": " + c.value);
    std::string error = "stale";
    // The stale text shows that a valid value leaves error empty.
    EXPECT_EQ(def_.ValidateDeclaration(c.property, c.value, error), c.message == 0);
    EXPECT_EQ(error, c.message ? FmtLoadStr(c.message, {c.arg1, c.arg2}) : std::string());
    // The reason kept for later gives the same text when asked.
    TkqValidationError reason;
    // Presetting Id to 1 shows that a valid declaration resets it to 0.
    reason.Id = 1;
    EXPECT_EQ(def_.ValidateDeclaration(c.property, c.value, reason), c.message == 0);
    EXPECT_EQ(reason.Id, c.message);
    // Text() formats the same message as the string overload gives.
    EXPECT_EQ(reason.Text(), error);
  }
}

TEST_F(StyleDefQueries, InheritAndColourFormsFollowTheDefinitionFlags) {
  TkqStyleDefinition open(nullptr);
  TempDir dir;
  // open.def turns on named, system and rgb colours and GrayOrGrey. It has no inheritvalue key,
  // and its empty [known types] section still brings the built-in types.
  const std::string file = dir.Write("open.def",
                                     "[definition]\nversion=2.0\nnamedcolors=1\nsystemcolors=1\nrgbcolors=1\n"
                                     "GrayOrGrey=1\n\n[known types]\n\n[color]\nvalue=<color>\n");
  ASSERT_TRUE(open.LoadFromFile(file));
  struct Case {
    const char* text;
    bool strict, open;
  };
  // validate.def allows only standard names and hex forms. open.def also takes other names, rgb()
  // and system colours. Both spellings of lightgray pass in open.def, yet "DarkSlateGrey" fails
  // even there.
  const Case cases[] = {
      {"navy", true, true},          {"#abc", true, true},          {"tomato", false, true},
      {"rgb(1, 2, 3)", false, true}, {"buttonface", false, true},   {"lightgray", false, true},
      {"lightgrey", false, true},    {"DarkSlateGrey", false, false}, {"nonsense", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(def_.IsColorAllowed(c.text), c.strict) << c.text;
    EXPECT_EQ(open.IsColorAllowed(c.text), c.open) << c.text;
  }
  std::string error;
  EXPECT_TRUE(def_.ValidateDeclaration("color", "inherit", error));
  // Without InheritValue, "inherit" is refused even for color.
  EXPECT_FALSE(open.ValidateDeclaration("color", "inherit", error));  // no InheritValue
  EXPECT_TRUE(open.ValidateDeclaration("color", "rgb(10%, 20%, 30%)", error));
  EXPECT_TRUE(open.ValidateDeclaration("color", "lightgray", error));
}

TEST_F(StyleDefQueries, DisplayValuesOfColoursAndActions) {
  // The stale entry shows that the array is replaced rather than appended to.
  TkqCssDisplayValueArray values{{"stale", "stale", dvk::Plain}};
  // NoColors drops both the colour action and the colour names, leaving only the keyword.
  ASSERT_TRUE(def_.GetDisplayValues("<color>|transparent", values, dvo::NoColors));
  EXPECT_EQ(Texts(values), (StyleDefQueriesStrings{"transparent"}));

  ASSERT_TRUE(def_.GetDisplayValues("<color>|transparent", values));
  // There are 18 entries, with the colour action first and "transparent" last.
  ASSERT_EQ(values.size(), 18u);
  EXPECT_EQ(values[0].Text, LoadResString(sdsActionColor));
  EXPECT_EQ(values[0].Kind, dvk::Action);
  EXPECT_EQ(values.back().Text, "transparent");
  bool sawRed = false;
  for (const auto& v : values) {
    if (!SameText(v.Text, "red")) continue;
    sawRed = true;
    EXPECT_EQ(v.Kind, dvk::Color);
    // A colour's value is its RGBColor number written in decimal.
    EXPECT_EQ(v.Value, IntToStr(RGBColor(255, 0, 0)));
  }
  EXPECT_TRUE(sawRed);

  // Named colours hold the standard ones too: each name is offered once.
  TkqStyleDefinition full(nullptr);
  ASSERT_TRUE(full.LoadFromFile(FixturePath("defs/format.def")));
  ASSERT_TRUE(full.GetDisplayValues("<color>", values, dvo::NoActions));
  // The named colours of format.def include the standard ones, and each of the 140 names appears
  // once.
  EXPECT_EQ(values.size(), 140u);

  struct Case {
    const char* pattern;
    uint8_t options;
    StyleDefQueriesStrings texts;
  };
  // Each type adds its action caption, if it has one, and then its words, in pattern order.
  // Duplicates are dropped ignoring case, so "<nothing-known>|a|A" gives only "a".
  const Case cases[] = {
      {"<length>|auto", 0, {"Length...", "auto"}},
      {"<length>|auto", dvo::NoActions, {"auto"}},
      {"[<percentage> | <url>]{1,4} || inherit", 0, {"Percentage...", "URL...", "inherit"}},
      {"<angle>|<time>|<frequency>", 0, {}},
      {"<generic-family>", 0, {"Font...", "serif", "sans-serif", "cursive", "fantasy", "monospace"}},
      {"<float>|none", 0, {"left", "right", "none"}},                  // a property's values
      {"<border-style>", 0, {"none", "dotted", "dashed", "solid"}},    // property and type of one name
      {"<absolute-size>", 0, {"xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"}},
      {"<nothing-known>|a|A", 0, {"a"}},
      // Types that are patterns rather than word lists have no entries to offer.
      {"auto|<integer>|<number>", 0, {"auto"}},
      {"<shape>|<rgbcolor>|<string>|<counter>|auto", 0, {"auto"}},
      {"<specific-voice>|<generic-voice>", 0, {"male", "female", "child"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    // The result is true exactly when some entry is offered.
    EXPECT_EQ(def_.GetDisplayValues(c.pattern, values, c.options), !c.texts.empty());
    EXPECT_EQ(Texts(values), c.texts);
  }
}

TEST_F(StyleDefQueries, DisplayValuesOfFontNames) {
  // The groups file holds one group per line, and the blank line between adds nothing.
  dir_.Write("fontgrp.dat", "Verdana, sans-serif\r\n\r\nGeorgia, serif\r\n");
  SetUserFontsHook([](TStrings& fonts) {
    fonts.Assign(TStringList{"Tahoma", "verdana, SANS-SERIF"});
    return true;
  });
  SetScreenFontsHook([](TStrings& fonts) {
    fonts.Assign(TStringList{"Arial"});
    return true;
  });
  TkqCssDisplayValueArray values;
  SetSetting(sidFontPickerShowAll, false);
  // With ShowAll off the user-fonts hook fills the list, and with it on the screen-fonts hook
  // does. Groups come first, and "verdana, SANS-SERIF" is dropped because it names the same text
  // as the first group.
  ASSERT_TRUE(def_.GetDisplayValues("<family-name>", values));
  EXPECT_EQ(Texts(values), (StyleDefQueriesStrings{"Verdana, sans-serif", "Georgia, serif", "Tahoma"}));
  EXPECT_EQ(values[0].Kind, dvk::FontGroup);
  EXPECT_EQ(values[2].Kind, dvk::Font);
  SetSetting(sidFontPickerShowAll, true);
  ASSERT_TRUE(def_.GetDisplayValues("<family-name>", values));
  EXPECT_EQ(Texts(values), (StyleDefQueriesStrings{"Verdana, sans-serif", "Georgia, serif", "Arial"}));

  // Without the application's lists the groups are all there is.
  SetUserFontsHook(nullptr);
  SetScreenFontsHook(nullptr);
  ASSERT_TRUE(def_.GetDisplayValues("<family-name>", values));
  // Once the hooks are cleared, only the two groups remain.
  EXPECT_EQ(values.size(), 2u);
}

TEST_F(StyleDefQueries, EachFontNameIsOfferedOnceAsTheLocaleMatchesNames) {
  // Names that match by the locale though their bytes differ (case, accented capitals), names that
  // only look alike (hyphens, digits, "ss"), and names that are no well-formed UTF-8 and match by
  // their bytes and the case of their ASCII letters alone.
  const std::vector<std::string> fonts = {
      "Arial", "ARIAL", "arial", "Arial Black", "Arial-Black", "co-op", "coop", "CO-OP",
      "Z\xC3\xBCrich", "Z\xC3\x9CRICH", "z\xC3\xBCrich", "Zurich", "\xC3\x89" "clat", "\xC3\xA9" "clat",
      "stra\xC3\x9F" "e", "STRASSE", "strasse", "ab\xC2\xAD" "c", "abc", "Font 9", "Font 09", "Font 10",
      "\xE9" "cole", "\xE9" "COLE", "\xC9" "COLE", "x\xE9y", "X\xE9Y", "verdana, SANS-SERIF", "Tahoma",
  };
  // expected is built as the first of each set that AnsiSameText calls equal, taking the groups
  // and then the fonts in order.
  dir_.Write("fontgrp.dat", "Verdana, sans-serif\r\n");
  SetUserFontsHook([&](TStrings& list) {
    for (const std::string& font : fonts) list.Add(font);
    return true;
  });
  SetSetting(sidFontPickerShowAll, false);
  // The first of each set of names the locale's comparison calls the same, in the lists' order.
  StyleDefQueriesStrings all{"Verdana, sans-serif"}, expected;
  all.insert(all.end(), fonts.begin(), fonts.end());
  for (const std::string& text : all) {
    bool seen = false;
    for (const std::string& kept : expected) seen = seen || AnsiSameText(kept, text);
    if (!seen) expected.push_back(text);
  }
  TkqCssDisplayValueArray values;
  ASSERT_TRUE(def_.GetDisplayValues("<family-name>", values));
  EXPECT_EQ(Texts(values), expected);
  // The names that only look alike all stay; those the locale matches go.
  auto offered = [&](const char* text) { return std::find(expected.begin(), expected.end(), text) != expected.end(); };
  // These only resemble a kept name, so they stay.
  for (const char* distinct : {"Arial-Black", "co-op", "coop", "Zurich", "Font 09", "\xC9" "COLE", "x\xE9y"})
    EXPECT_TRUE(offered(distinct)) << distinct;
  for (const char* same : {"ARIAL", "CO-OP", "\xE9" "COLE", "X\xE9Y", "verdana, SANS-SERIF"})
    EXPECT_FALSE(offered(same)) << same;
#ifdef _WIN32
  // These two pairs are asserted only on Windows builds.
  for (const char* same : {"Z\xC3\x9CRICH", "\xC3\xA9" "clat"}) EXPECT_FALSE(offered(same)) << same;
#endif
}

TEST_F(StyleDefQueries, CaptionActionsAskTheHost) {
  struct Call {
    TkqCustomStyleAction action;
    std::string in;
  };
  std::vector<Call> calls;
  std::string answer;
  std::string out;
  // Without OnCustomAction nothing can answer, so the result is false.
  EXPECT_FALSE(def_.DoCaptionAction("Color...", "red", out));  // no handler
  // The handler records each call and answers with the current case's text.
  def_.OnCustomAction = [&](TObject* sender, TkqCustomStyleAction action, const std::string& in, std::string& result) {
    EXPECT_EQ(sender, &def_);
    calls.push_back({action, in});
    result = answer;
  };
  struct Case {
    const char* caption;
    const char* answer;
    bool result;
    int action;  // -1: no call
  };
  // Captions match in any case, and Font is action 0, Color 1, URL 3, Length 4 and Percentage 5.
  // An empty answer, and "red" for a length, both give false. An unknown caption, or one without
  // "...", makes no call.
  const Case cases[] = {
      {"color...", "#FF0000", true, 1},  {"FONT...", "Arial", true, 0},   {"URL...", "", false, 3},
      {"Length...", "red", false, 4},    {"percentage...", "50%", true, 5}, {"Nothing...", "x", false, -1},
      {"Color", "x", false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    calls.clear();
    answer = c.answer;
    out = "stale";
    EXPECT_EQ(def_.DoCaptionAction(c.caption, "red", out), c.result);
    if (c.action < 0) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(static_cast<int>(calls[0].action), c.action);
      EXPECT_EQ(calls[0].in, "red");
      // The answer reaches out even when the result is false.
      EXPECT_EQ(out, c.answer);
    }
  }
}

TEST_F(StyleDefQueries, MatchValuePattern) {
  struct Case {
    const char* pattern;
    const char* value;
    bool match;
  };
  // The whole value must match, and <font-family> takes anything. A url or counter function keeps
  // a ")" that sits inside quotes, but a quote left open fails.
  const Case cases[] = {
      {"<font-family>", "anything, at all", true},
      {"<length>", "12px", true},
      {"<length>", "12px ", false},  // the whole value must match
      {"<length>|auto", "auto", true},
      {"<uri>", "URL(x.png)", true},
      {"<hexcolor>", "#abcdef", true},
      {"<float>", "right", true},     // a property's values
      {"<integer>", "1.5", false},
      {"<uri>", "url(\"a (1).png\")", true},
      {"<uri>", "url('b).png')", true},
      {"<uri>", "url(\"a.png)", false},  // a quote never closed
      {"<counter>", "counter(item)", true},
      {"<counter>", "counters(item, \".\")", true},
      {"<counter>", "counters(item, \")\")", true},
      {"<counter>", "counterss(item)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(def_.MatchValuePattern(c.pattern, c.value), c.match) << c.pattern << " " << c.value;
}

TEST(StyleDefSelfReference, ExpansionStopsAndDoesNotMatch) {
  TempDir dir;
  TMemorySettingsBackend backend;
  SetSettingsBackend(&backend);
  SetSetting(sidFontGroupsFile, dir.File("fontgrp.dat"));
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/selfref.def")));
  MsgBoxScript noBoxes;
  struct Case {
    const char* property;
    const char* value;
  };
  // None of these values validates, and each gets the plain invalid-value message.
  const Case cases[] = {{"selfish", "x"}, {"loop", "a"}, {"pingpong", "x"}, {"cyclic-entries", "plain"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(def.ValidateDeclaration(c.property, c.value, error)) << c.property;
    EXPECT_EQ(error, FmtLoadStr(sdsInvalidValue, {c.value, c.property})) << c.property;
  }

  TkqCssDisplayValueArray values;
  TkqCssPropertyDef p;
  ASSERT_TRUE(def.FindPropertyDef("cyclic-entries", p));
  ASSERT_TRUE(def.GetDisplayValues(p.ValuePattern, values));
  StyleDefQueriesStrings texts;
  for (const auto& v : values) texts.push_back(v.Text);
  // Expansion stops where it would repeat, so plain, x and y are offered once each.
  EXPECT_EQ(texts, (StyleDefQueriesStrings{"plain", "x", "y"}));
  // <selfish> offers nothing, while <loop> offers one entry.
  EXPECT_FALSE(def.GetDisplayValues("<selfish>", values));
  ASSERT_TRUE(def.GetDisplayValues("<loop>", values));
  EXPECT_EQ(values.size(), 1u);
  SetSettingsBackend(nullptr);
}

TEST(StyleDefSelfReference, ABrokenPatternIsReportedOnceAndNotValidated) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/selfref.def")));
  MsgBoxScript boxes({mb::IdOK});
  std::string error;
  // The second value still validates.
  EXPECT_TRUE(def.ValidateDeclaration("broken", "fine", error));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("<broken>"), std::string::npos);
  EXPECT_NE(boxes.Boxes()[0].text.find("selfref"), std::string::npos);

  // For "broken-only" the box text becomes the error. For "broken", a value that neither of its
  // value definitions takes gets the usual invalid-value message.
  EXPECT_FALSE(def.ValidateDeclaration("broken-only", "abc", error));
  EXPECT_EQ(error, boxes.Boxes()[0].text);
  EXPECT_FALSE(def.ValidateDeclaration("broken", "zzz", error));
  EXPECT_EQ(error, FmtLoadStr(sdsInvalidValue, {"zzz", "broken"}));
  EXPECT_FALSE(def.MatchValuePattern("<broken>", "abc"));
  // No further box appears, because the broken pattern is reported once per load.
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  // A fresh load tells again: the definition may have been mended in between.
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/selfref.def")));
  boxes.AnswerAllWith(mb::IdOK);
  EXPECT_FALSE(def.MatchValuePattern("<broken>", "abc"));
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

// A definition is a file from anywhere: types that each name the one before twice double in size with
// every line. Each is expanded once, so the time grows with the file; the expansion that passes the
// size cap leaves its declarations unvalidated, with the message that says so.
TEST(StyleDefSelfReference, LayeredTypesAreExpandedOnceAndTheCapIsTold) {
  TempDir dir;
  TMemorySettingsBackend backend;
  SetSettingsBackend(&backend);
  SetSetting(sidFontGroupsFile, dir.File("fontgrp.dat"));
  std::string text = "[definition]\nversion=2.10\n\n[known types]\n<t0> = a|b\n";
  // <t0> holds two words and each <tN> names <tN-1> twice, so <tN> expands to 2^(N+1) words. That
  // makes <t10> 2048 words and <t60> 2^61.
  for (int i = 1; i <= 60; ++i)
    text += "<t" + std::to_string(i) + "> = <t" + std::to_string(i - 1) + ">|<t" + std::to_string(i - 1) + ">\n";
  text += "\n[small]\nvalue=<t10>\n\n[huge]\nvalue=<t60>\n\n[huge-or-word]\nvalue1=<t60>\nvalue2=word\n"
          "multiple=0\n\n[deep]\nvalue=<deep1>\n";
  // Layers of four, as in the self-reference fixture, for a cap passed by breadth.
  for (int i = 1; i <= 8; ++i)
    text += "\n[deep" + std::to_string(i) + "]\nvalue=<deep" + std::to_string(i + 1) + "><deep" + std::to_string(i + 1) +
            "><deep" + std::to_string(i + 1) + "><deep" + std::to_string(i + 1) + ">\n";
  // With eight levels each naming the next four times, <deep1> holds 4^8 = 65536 copies of this
  // word.
  text += "\n[deep9]\nvalue=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n";
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(dir.Write("layers.def", text)));

  TkqCssDisplayValueArray values;
  ASSERT_TRUE(def.GetDisplayValues("<t60>", values));
  // Duplicates are dropped, so 2^61 words collapse to a and b.
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].Text, "a");
  EXPECT_EQ(values[1].Text, "b");
  TkqCssPropertyDef huge;
  ASSERT_TRUE(def.FindPropertyDef("huge", huge));
  ASSERT_TRUE(def.GetDisplayValues(huge.ValuePattern, values));
  EXPECT_EQ(values.size(), 2u);

  std::string error;
  // <t10> stays under the cap and validates normally.
  EXPECT_TRUE(def.ValidateDeclaration("small", "b", error)) << error;
  EXPECT_FALSE(def.ValidateDeclaration("small", "c", error));
  EXPECT_EQ(error, FmtLoadStr(sdsInvalidValue, {"c", "small"}));

  MsgBoxScript boxes({mb::IdOK});
  // <t60> passes the cap, so the declaration is refused with the too-large message naming the type
  // and the definition, and that message is shown once in a box.
  EXPECT_FALSE(def.ValidateDeclaration("huge", "a", error));
  const std::string notValidated = FmtLoadStr(sdsValuePatternTooLarge, {"<t60>", "layers"});
  EXPECT_EQ(error, notValidated);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, notValidated);
  // Another value definition of the property still validates; the cap is told once.
  EXPECT_TRUE(def.ValidateDeclaration("huge-or-word", "word", error)) << error;
  EXPECT_FALSE(def.ValidateDeclaration("huge", "b", error));
  EXPECT_EQ(error, notValidated);
  // There is still only one box, because the cap is reported once per load.
  EXPECT_EQ(boxes.Boxes().size(), 1u);

  // Any box brought by the deep cap is answered.
  boxes.AnswerAllWith(mb::IdOK);
  EXPECT_FALSE(def.ValidateDeclaration("deep", "a", error));
  // The message names the property's own type, <deep1>.
  EXPECT_EQ(error, FmtLoadStr(sdsValuePatternTooLarge, {"<deep1>", "layers"}));
  SetSettingsBackend(nullptr);
}

// Names are found through an index and compared without the locale when they are plain ASCII: the
// first property of a name wins, in any case, and names beyond ASCII are still found.
TEST(StyleDefNames, PropertiesAreFoundByNameInAnyCase) {
  TempDir dir;
  const std::string file = dir.Write("names.def",
                                     "[definition]\nversion=2.10\n\n[known types]\n\n[Color]\nvalue=first\n\n"
                                     "[color]\nvalue=second\n\n[z\xC4hler]\nvalue=<integer>\n\n[margin-top]\n"
                                     "value=<length>\n");
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(file));
  TkqCssPropertyDef p;
  // "[Color]" is read before "[color]", so all three spellings reach the first one's value.
  for (const char* name : {"color", "COLOR", "cOlOr"}) {
    ASSERT_TRUE(def.FindPropertyDef(name, p)) << name;
    EXPECT_EQ(p.Values[0].Value, "first") << name;
  }
  EXPECT_TRUE(def.IsPropertyName("MARGIN-TOP"));
  // Names must match whole, and only case is ignored.
  EXPECT_FALSE(def.IsPropertyName("margintop"));
  EXPECT_FALSE(def.IsPropertyName("margin-to"));
  EXPECT_FALSE(def.IsPropertyName(""));
  // A name holding a byte beyond ASCII is found by its exact bytes, and below by the form with its
  // ASCII letters upper-cased.
  ASSERT_TRUE(def.FindPropertyDef("z\xC4hler", p));
  EXPECT_EQ(p.Name, "z\xC4hler");
  std::string error;
  EXPECT_TRUE(def.ValidateDeclaration("Z\xC4HLER", "12", error)) << error;
}

// The shortcut past the locale answers as the locale does for the names a definition holds.
TEST(StyleDefNames, SameNameAgreesWithTheLocale) {
  TMemorySettingsBackend backend;
  SetSettingsBackend(&backend);
  std::vector<std::string> names;
  TkqStyleDefinition def(nullptr);
  // Uses the CSS Level 2 definition from the program's data folder, so the names compared are real
  // ones.
  ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
  for (const TkqCssPropertyDef& p : def.Properties) {
    names.push_back(p.Name);
    names.push_back(UpperCase(p.Name));
    for (const TkqCssValueDef& v : p.Values) names.push_back(v.Value);
  }
  for (const std::string& unit : def.Units) names.push_back(unit);
  for (const char* extra : {"font-size", "fontsize", "font_size", "x-small", "xsmall", "it's", "its", "a b", "ab",
                            "<length>", "length", "z\xC4hler", "Z\xE4HLER"})
    names.push_back(extra);
  // Each name is compared with a few fixed partners and then with its neighbour. SameName must
  // give the same verdict as AnsiSameText every time.
  for (const std::string& a : names)
    for (const std::string& b : {names[0], names[1], std::string("fontsize"), std::string("its"), std::string("length"),
                                 std::string("Z\xE4HLER")})
      EXPECT_EQ(SameName(a, b), AnsiSameText(a, b)) << a << " / " << b;
  for (size_t i = 0; i + 1 < names.size(); ++i) EXPECT_EQ(SameName(names[i], names[i + 1]), AnsiSameText(names[i], names[i + 1]));
  SetSettingsBackend(nullptr);
}

// What a loaded definition works out about its values is thrown away by the next load, and a message
// box shown during validation may load another definition without pulling the ground away.
TEST(StyleDefNames, ALoadForgetsWhatTheLastDefinitionWorkedOut) {
  TempDir dir;
  const std::string a = dir.Write("a.def", "[definition]\nversion=2.10\n\n[known types]\n<x> = aaa\n\n[p]\nvalue=<x>\n");
  const std::string b = dir.Write("b.def", "[definition]\nversion=2.10\n\n[known types]\n<x> = bbb\n\n[p]\nvalue=<x>\n");
  const std::string broken = dir.Write("broken.def",
                                       "[definition]\nversion=2.10\n\n[known types]\n<x> = ([a-z]+\n\n[p]\n"
                                       "value1=<x>\nvalue2=<y>\nvalue3=<y>\n\n[y]\nvalue=ok\n");
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(a));
  std::string error;
  // The <x> of a.def takes "aaa". After loading b.def only "bbb" passes, so nothing worked out
  // from a.def is reused.
  EXPECT_TRUE(def.ValidateDeclaration("p", "aaa", error));
  ASSERT_TRUE(def.LoadFromFile(b));
  EXPECT_FALSE(def.ValidateDeclaration("p", "aaa", error));
  EXPECT_TRUE(def.ValidateDeclaration("p", "bbb", error));

  ASSERT_TRUE(def.LoadFromFile(broken));
  int boxes = 0;
  // The handler reloads a.def while a box is up, and previous is restored at the end.
  TMsgBoxHandler previous = SetMsgBoxHandler([&](const std::string&, const std::string&, unsigned) {
    ++boxes;
    def.LoadFromFile(a);  // the box's message loop lets the user switch definitions
    return mb::IdOK;
  });
  // Validation still finds "ok" through <y> from broken.def, even though the handler has meanwhile
  // loaded a.def, which has no such value.
  EXPECT_TRUE(def.ValidateDeclaration("p", "ok", error)) << error;
  // Exactly one box appears, for the broken <x>. Afterwards the definition is a.def, so "aaa"
  // validates.
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(def.ValidateDeclaration("p", "aaa", error)) << error;
  SetMsgBoxHandler(previous);
}

// A value definition that is one plain word is taken by comparing names, without its pattern; every
// verdict and text stays what the names and the patterns give.
TEST(StyleDefPlainWords, VerdictsAreThoseOfTheNamesAndPatterns) {
  TempDir dir;
  const std::string file = dir.Write("words.def",
                                     "[definition]\nversion=2.10\n\n[known types]\n<dotted> = a.c\n\n[p]\n"
                                     "value1=inline-block\nvalue2=Auto\nvalue3=x_y\nvalue4=100\nvalue5=a.c\n"
                                     "value6=<dotted>x|q+\nvalue7=7-up\nmultiple=1\n");
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(file));
  TkqCssPropertyDef p;
  ASSERT_TRUE(def.FindPropertyDef("p", p));
  // The parts mix words equal in any case, near misses, numbers and texts that only the patterns
  // take.
  for (const char* part : {"inline-block", "INLINE-Block", "inline-blocks", "inline", "auto", "AUTO", "x_y", "x-y",
                           "100", "1000", "10", "a.c", "abc", "abd", "abcx", "qqq", "7-up", "7-UP", "7up", "\xC4uto"}) {
    SCOPED_TRACE(part);
    const std::string lowered = LowerName(part);
    bool expected = false;
    // A part is expected to pass when it equals a value's text by name or matches that value as a
    // pattern.
    for (const auto& v : p.Values) expected = expected || SameName(lowered, v.Value) || def.MatchValuePattern(v.Value, lowered);
    std::string error = "stale";
    EXPECT_EQ(def.ValidateDeclaration("p", part, error), expected);
    // The error quotes the lowered part.
    EXPECT_EQ(error, expected ? std::string() : FmtLoadStr(sdsInvalidValue, {lowered, "p"}));
    TkqValidationError reason;
    def.ValidateDeclaration("p", part, reason);
    EXPECT_EQ(reason.Text(), error);
  }
}

// Validation keeps what it works out per property by the property's place in the table: a table
// changed after the load is read afresh, as the lookup by name is.
TEST(StyleDefPlainWords, ValidationFollowsAPropertyTableChangedAfterTheLoad) {
  TempDir dir;
  const std::string file = dir.Write("moved.def",
                                     "[definition]\nversion=2.10\n\n[known types]\n<as> = a+\n<bs> = b+\n\n"
                                     "[first]\nvalue=<as>\n\n[second]\nvalue=<bs>\n");
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(file));
  std::string error;
  EXPECT_TRUE(def.ValidateDeclaration("first", "aaa", error)) << error;
  EXPECT_TRUE(def.ValidateDeclaration("second", "bbb", error)) << error;
  // Erasing the first entry moves "second" to index 0.
  def.Properties.erase(def.Properties.begin());  // "second" takes the first place
  // "first" is gone, so its name is no longer found.
  EXPECT_FALSE(def.ValidateDeclaration("first", "aaa", error));
  EXPECT_EQ(error, FmtLoadStr(sdsNoSuchProperty, {"first"}));
  EXPECT_TRUE(def.ValidateDeclaration("second", "bbb", error)) << error;
  // "second" at its new place is checked against its own <bs>, so "aaa" fails while "bbb" passes.
  EXPECT_FALSE(def.ValidateDeclaration("second", "aaa", error));
  EXPECT_EQ(error, FmtLoadStr(sdsInvalidValue, {"aaa", "second"}));
}
