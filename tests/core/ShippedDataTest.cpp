// The installation data checked through the real loader and validator: the shipped definitions must
// judge real style sheets the way each CSS level does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "TestSupport.h"
#include "classlib/StringList.h"
#include "core/CssRule.h"
#include "core/CssText.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"

namespace {

// FixturePath resolves names inside the test fixtures folder, and "../../data/" climbs from there
// to the installation data.
std::string DataPath(const std::string& name) { return FixturePath("../../data/" + name); }

// Each test installs an in-memory settings backend and removes it afterwards, so no real store is
// read or written.
struct ShippedData : testing::Test {
  TMemorySettingsBackend backend;
  void SetUp() override { SetSettingsBackend(&backend); }
  void TearDown() override { SetSettingsBackend(nullptr); }

  static void Load(TkqStyleDefinition& def, const std::string& name) {
    // A fatal gtest assertion inside a helper ends only the helper. The calling test carries on
    // with whatever the definition holds, and the failure is still recorded.
    ASSERT_TRUE(def.LoadFromFile(DataPath("cssdefs/" + name + ".def"))) << name;
  }
};

// Every declaration of a style sheet, in order.
std::vector<TkqCssDeclarationRec> SheetDeclarations(std::string sheet) {
  // Comments are stripped first, so a brace inside a comment cannot open or close a rule.
  StripCssComments(sheet, 0);
  std::vector<TkqCssDeclarationRec> out;
  size_t open;
  // Each pass takes the first "{...}" block and parses its declarations with the braces included.
  // It then erases everything up to the closing brace, so selectors are never parsed. A block with
  // no closing brace ends the scan.
  while ((open = sheet.find('{')) != std::string::npos) {
    size_t close = sheet.find('}', open);
    if (close == std::string::npos) break;
    TkqCssRule rule;
    rule.ParseDeclarations(sheet.substr(open, close - open + 1));
    for (const auto& d : rule.Declarations()) out.push_back(d);
    // Erasing the consumed prefix makes the next find start after the block just parsed.
    sheet.erase(0, close + 1);
  }
  return out;
}

}  // namespace

// Each case gives the expected verdict for CSS Level 1 and for CSS Level 2 separately. For
// example, "position: absolute" must fail in CSS1 and pass in CSS2.
TEST_F(ShippedData, LevelsJudgeDeclarationsAsTheirRecommendations) {
  TkqStyleDefinition css1(nullptr), css2(nullptr);
  Load(css1, "CSS Level 1");
  Load(css2, "CSS Level 2");
  struct Case {
    const char *property, *value;
    bool css1, css2;
  } cases[] = {
      {"color", "navy", true, true},
      {"color", "#ff8800", true, true},
      {"color", "rgb(10%, 20%, 30%)", true, true},
      {"color", "tomato", false, false},           // only the 16 standard names in both levels
      {"margin", "0 auto", true, true},
      {"margin", "10", false, false},              // a length needs a unit
      {"margin-left", "12qx", false, false},       // no such unit
      {"font-family", "Verdana, \"Times New Roman\", serif", true, true},
      {"font-family", "Times New Roman", true, true},
      {"text-shadow", "1px 1px 2px #000, 0 0 1em red", false, true},
      {"font", "bold 12px/1.4 Arial, sans-serif", true, true},
      {"font", "bold", false, false},              // the shorthand needs a size
      {"display", "block", true, true},
      {"display", "table-cell", false, true},      // a CSS2 value
      {"position", "absolute", false, true},       // a CSS2 property
      {"cursor", "pointer", false, true},
      {"border", "1px solid #cccccc", true, true},
      {"background", "url(img.gif) no-repeat fixed", true, true},
      {"text-decoration", "underline overline", true, true},
      {"color", "inherit", false, true},           // "inherit" came with CSS2
      {"z-index", "10", false, true},
      {"float", "left right", false, false},       // one value only
      {"page-break-after", "avoid", false, true},
      {"page-break-before", "recto", false, false},  // a later addition
      {"font-stretch", "condensed", false, true},
      {"font-stretch", "50%", false, false},         // a later addition
      {"vertical-align", "10px", false, true},       // lengths came with CSS2
      {"vertical-align", "-20%", true, true},
      {"border-style", "hidden", false, true},       // "hidden" came with CSS2
      {"border-top", "1px hidden red", false, true},
      {"border", "thin dotted red", true, true},
  };
  for (const Case& c : cases) {
    // error is reused by both calls and is printed only when a verdict differs from the expected
    // one.
    std::string error;
    EXPECT_EQ(css1.ValidateDeclaration(c.property, c.value, error), c.css1)
        << "CSS1 " << c.property << ": " << c.value << " / " << error;
    EXPECT_EQ(css2.ValidateDeclaration(c.property, c.value, error), c.css2)
        << "CSS2 " << c.property << ": " << c.value << " / " << error;
  }
}

// Each .def file in the cssdefs folder must list at least one value for every property. A
// non-empty initial value must pass its own definition's validation.
TEST_F(ShippedData, EveryDefinitionOffersValuesAndAcceptsItsInitialValues) {
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("cssdefs"))) {
    // Non-definition files in the folder are skipped.
    if (entry.path().extension() != ".def") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TkqStyleDefinition def(nullptr);
    ASSERT_TRUE(def.LoadFromFile(entry.path().string()));
    for (const TkqCssPropertyDef& p : def.Properties) {
      EXPECT_GT(p.ValueCount, 0) << p.Name;
      // A property with no initial value has nothing to validate.
      if (p.Initial.empty()) continue;
      std::string error;
      EXPECT_TRUE(def.ValidateDeclaration(p.Name, p.Initial, error)) << p.Name << ": " << p.Initial << " / " << error;
    }
  }
}

// Each template is checked against CSS Level 2 unless definitionOf names another definition. Every
// declaration must pass.
TEST_F(ShippedData, TemplatesAreValidForTheirDefinitions) {
  // The scrollbar template is for Internet Explorer; the others are plain CSS2.
  std::map<std::string, std::string> definitionOf = {{"scrollbars.css", "Internet Explorer 6"}};
  int templates = 0;
  // Every folder entry is counted and checked, whatever its extension.
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("user/templates"))) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++templates;
    TkqStyleDefinition def(nullptr);
    // count() is checked before operator[], so a template missing from the map gets CSS Level 2
    // instead of an inserted empty entry.
    Load(def, definitionOf.count(name) ? definitionOf[name] : "CSS Level 2");
    auto declarations = SheetDeclarations(ReadWholeFile(entry.path().string()));
    // An empty result would mean the sheet's rules were not parsed, which would make the loop
    // below pass vacuously.
    EXPECT_FALSE(declarations.empty());
    for (const auto& d : declarations) {
      std::string error;
      EXPECT_TRUE(def.ValidateDeclaration(d.Name, d.Value, error)) << d.Name << ": " << d.Value << " / " << error;
    }
  }
  // The exact count ties the test to the shipped template folder. Adding or removing a template
  // means updating it.
  EXPECT_EQ(templates, 8);
}

// Browser-only values, such as the "hand" cursor and the scrollbar colour properties, must pass in
// the browser's definition and be refused by CSS Level 2.
TEST_F(ShippedData, BrowserDefinitionsKnowTheirBrowsersOwnValues) {
  TkqStyleDefinition ie6(nullptr), css2(nullptr);
  Load(ie6, "Internet Explorer 6");
  Load(css2, "CSS Level 2");
  std::string error;
  EXPECT_TRUE(ie6.ValidateDeclaration("cursor", "hand", error)) << error;
  EXPECT_TRUE(ie6.ValidateDeclaration("scrollbar-face-color", "#6b8e23", error)) << error;
  EXPECT_FALSE(css2.ValidateDeclaration("cursor", "hand", error));
  EXPECT_FALSE(css2.ValidateDeclaration("scrollbar-face-color", "red", error));
}

// The initial value is compared as exact text, so "0% 0%" must not be written as "0 0".
TEST_F(ShippedData, InitialValuesAreThoseOfTheRecommendations) {
  TkqStyleDefinition css2(nullptr);
  Load(css2, "CSS Level 2");
  struct Case {
    const char *property, *initial;
  } cases[] = {
      {"min-width", "0"}, {"min-height", "0"}, {"max-width", "none"}, {"text-decoration", "none"},
      {"font-stretch", "normal"}, {"page-break-after", "auto"}, {"background-position", "0% 0%"},
      {"outline-color", "invert"},
  };
  for (const Case& c : cases) {
    std::string initial;
    // GetPropertyInitial fills initial by reference, and a mismatch prints the property name.
    css2.GetPropertyInitial(c.property, initial);
    EXPECT_EQ(initial, c.initial) << c.property;
  }
}

// FindPropertyDef fills def, and its Inherited flag must match the CSS2 recommendation for each
// listed property.
TEST_F(ShippedData, InheritanceIsThatOfTheRecommendation) {
  TkqStyleDefinition css2(nullptr);
  Load(css2, "CSS Level 2");
  struct Case {
    const char* property;
    bool inherited;
  } cases[] = {
      {"color", true}, {"margin", false}, {"page", true}, {"text-shadow", false}, {"azimuth", true}, {"cue", false},
  };
  for (const Case& c : cases) {
    TkqCssPropertyDef def;
    // An unknown property stops this test before its flag is read.
    ASSERT_TRUE(css2.FindPropertyDef(c.property, def)) << c.property;
    EXPECT_EQ(def.Inherited, c.inherited) << c.property;
  }
}

// None of the values listed for the CSS1 font shorthand may be a keyword that IsSystemFont
// recognizes.
TEST_F(ShippedData, CssLevel1FontOffersNoSystemFonts) {
  TkqStyleDefinition css1(nullptr);
  Load(css1, "CSS Level 1");
  TkqCssPropertyDef font;
  ASSERT_TRUE(css1.FindPropertyDef("font", font));
  // The value count must be positive, or the loop below would pass without checking anything.
  ASSERT_GT(font.ValueCount, 0);
  for (const TkqCssValueDef& v : font.Values) EXPECT_FALSE(css1.IsSystemFont(v.Value)) << v.Value;
}

// The single-colon pseudo-elements are what these browsers knew, years before the double-colon form.
TEST_F(ShippedData, BrowserDefinitionsListThePseudoElementsTheySupported) {
  // Each case loads its definition afresh. Pseudo is a string list, and IndexOf returns a negative
  // index for an entry that is not listed.
  struct Case {
    const char *definition, *pseudo;
    bool listed;
  } cases[] = {
      {"Internet Explorer 5.5", ":first-letter", true}, {"Internet Explorer 6", ":first-line", true},
      {"Internet Explorer 5", ":first-line", false},    {"Internet Explorer 6", ":before", false},
      {"Netscape 6", ":before", true},                  {"Netscape 6", ":after", true},
      {"Opera 3.5", ":first-line", true},               {"Opera 3.5", ":after", false},
      {"Opera 5", ":after", true},                      {"Internet Explorer 6", ":hover", true},
  };
  for (const Case& c : cases) {
    TkqStyleDefinition def(nullptr);
    Load(def, c.definition);
    EXPECT_EQ(def.Pseudo->IndexOf(c.pseudo) >= 0, c.listed) << c.definition << " " << c.pseudo;
  }
}

// elements.dat is read as a string list. A non-negative IndexOf means the element is listed.
TEST_F(ShippedData, ElementListHoldsOnlyElementsOfTheTime) {
  TStringList elements;
  elements.LoadFromFile(DataPath("user/elements.dat"));
  for (const char* e : {"a", "h1", "table", "span", "iframe"}) EXPECT_GE(elements.IndexOf(e), 0) << e;
  // Elements from later HTML versions must be absent.
  for (const char* e : {"install", "dialog", "template"}) EXPECT_LT(elements.IndexOf(e), 0) << e;
}

// The Safe List accepts hex colours and basic colour names only. rgb(), extended names, system
// colours and "inherit" are all refused.
TEST_F(ShippedData, SafeListAcceptsOnlyWhatEveryBrowserAccepts) {
  TkqStyleDefinition safe(nullptr);
  Load(safe, "Safe List");
  struct Case {
    const char *property, *value;
    bool valid;
  } cases[] = {
      {"color", "#336699", true}, {"color", "navy", true},
      {"color", "rgb(51, 102, 153)", false},  // Internet Explorer 3 has no rgb()
      {"color", "tomato", false},             {"color", "ButtonFace", false},
      {"color", "inherit", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(safe.ValidateDeclaration(c.property, c.value, error), c.valid) << c.property << ": " << c.value;
  }
}

namespace {

// The keywords that the CSS 2.1 recommendation's property index gives each property ("inherit"
// aside), with a value of each kind of its value types.
const std::pair<const char*, const char*> kCss21Values[] = {
    {"azimuth", "left-side far-left left center-left center center-right right far-right right-side behind "
                "leftwards rightwards 45deg"},
    {"background-attachment", "scroll fixed"},
    {"background-color", "transparent red #fff"},
    {"background-image", "none url(a.png)"},
    {"background-position", "left center right top bottom 10% 2px"},
    {"background-repeat", "repeat repeat-x repeat-y no-repeat"},
    {"background", "transparent none repeat repeat-x repeat-y no-repeat scroll fixed left center right top bottom"},
    {"border-collapse", "collapse separate"},
    {"border-color", "transparent red"},
    {"border-spacing", "0 2px"},
    {"border-style", "none hidden dotted dashed solid double groove ridge inset outset"},
    {"border-top", "thin medium thick none hidden dotted dashed solid double groove ridge inset outset transparent red 1px"},
    {"border-right", "thin medium thick hidden solid transparent red"},
    {"border-bottom", "thin medium thick hidden solid transparent red"},
    {"border-left", "thin medium thick hidden solid transparent red"},
    {"border-top-color", "transparent red"},
    {"border-top-style", "none hidden dotted dashed solid double groove ridge inset outset"},
    {"border-top-width", "thin medium thick 1px"},
    {"border-width", "thin medium thick 1px"},
    {"border", "thin medium thick none hidden dotted dashed solid double groove ridge inset outset transparent red 1px"},
    {"bottom", "auto 1px 10%"},
    {"caption-side", "top bottom"},
    {"clear", "none left right both"},
    {"clip", "auto rect(0,1px,2px,0)"},
    {"color", "red #abc"},
    {"content", "normal none open-quote close-quote no-open-quote no-close-quote \"x\" url(a.png) counter(c) "
                "attr(href)"},
    {"counter-increment", "none c 2"},
    {"counter-reset", "none c -1"},
    {"cue-after", "none url(a.wav)"},
    {"cue-before", "none url(a.wav)"},
    {"cue", "none url(a.wav)"},
    {"cursor", "auto crosshair default pointer move e-resize ne-resize nw-resize n-resize se-resize sw-resize "
               "s-resize w-resize text wait help progress"},
    {"direction", "ltr rtl"},
    {"display", "inline block list-item inline-block table inline-table table-row-group table-header-group "
                "table-footer-group table-row table-column-group table-column table-cell table-caption none"},
    {"elevation", "below level above higher lower 10deg"},
    {"empty-cells", "show hide"},
    {"float", "left right none"},
    {"font-family", "serif sans-serif cursive fantasy monospace arial"},
    {"font-size", "xx-small x-small small medium large x-large xx-large larger smaller 1em 90%"},
    {"font-style", "normal italic oblique"},
    {"font-variant", "normal small-caps"},
    {"font-weight", "normal bold bolder lighter 100 200 300 400 500 600 700 800 900"},
    {"font", "caption icon menu message-box small-caption status-bar"},
    {"height", "auto 1px 10%"},
    {"left", "auto 1px 10%"},
    {"letter-spacing", "normal 1px"},
    {"line-height", "normal 1.5 1px 10%"},
    {"list-style-image", "none url(a.png)"},
    {"list-style-position", "inside outside"},
    {"list-style-type", "disc circle square decimal decimal-leading-zero lower-roman upper-roman lower-greek "
                        "lower-latin upper-latin armenian georgian lower-alpha upper-alpha none"},
    {"list-style", "disc circle square decimal decimal-leading-zero lower-roman upper-roman lower-greek lower-latin "
                   "upper-latin armenian georgian lower-alpha upper-alpha none inside outside url(a.png)"},
    {"margin-top", "auto 1px 10%"},
    {"margin", "auto 1px 10%"},
    {"max-height", "none 1px 10%"},
    {"max-width", "none 1px 10%"},
    {"min-height", "1px 10%"},
    {"min-width", "1px 10%"},
    {"orphans", "2"},
    {"outline-color", "invert red"},
    {"outline-style", "none dotted dashed solid double groove ridge inset outset"},
    {"outline-width", "thin medium thick 1px"},
    {"outline", "invert red none dotted dashed solid double groove ridge inset outset thin medium thick 1px"},
    {"overflow", "visible hidden scroll auto"},
    {"padding-top", "1px 10%"},
    {"padding", "1px 10%"},
    {"page-break-after", "auto always avoid left right"},
    {"page-break-before", "auto always avoid left right"},
    {"page-break-inside", "avoid auto"},
    {"pause-after", "1s 10%"},
    {"pause-before", "1s 10%"},
    {"pause", "1s 10%"},
    {"pitch-range", "50"},
    {"pitch", "x-low low medium high x-high 100hz"},
    {"play-during", "auto none url(a.wav) mix repeat"},
    {"position", "static relative absolute fixed"},
    {"quotes", "none \"x\""},
    {"richness", "50"},
    {"right", "auto 1px 10%"},
    {"speak-header", "once always"},
    {"speak-numeral", "digits continuous"},
    {"speak-punctuation", "code none"},
    {"speak", "normal none spell-out"},
    {"speech-rate", "x-slow slow medium fast x-fast faster slower 120"},
    {"stress", "50"},
    {"table-layout", "auto fixed"},
    {"text-align", "left right center justify"},
    {"text-decoration", "none underline overline line-through blink"},
    {"text-indent", "1px 10%"},
    {"text-transform", "capitalize uppercase lowercase none"},
    {"top", "auto 1px 10%"},
    {"unicode-bidi", "normal embed bidi-override"},
    {"vertical-align", "baseline sub super top text-top middle bottom text-bottom 10% 1px"},
    {"visibility", "visible hidden collapse"},
    {"voice-family", "male female child paul"},
    {"volume", "silent x-soft soft medium loud x-loud 50 10%"},
    {"white-space", "normal pre nowrap pre-wrap pre-line"},
    {"widows", "2"},
    {"width", "auto 1px 10%"},
    {"word-spacing", "normal 1px"},
    {"z-index", "auto 1"},
};

// The keywords of the CSS1 recommendation, with a value of each kind of its value types.
const std::pair<const char*, const char*> kCss1Values[] = {
    {"font-family", "serif sans-serif cursive fantasy monospace arial"},
    {"font-style", "normal italic oblique"},
    {"font-variant", "normal small-caps"},
    {"font-weight", "normal bold bolder lighter 100 200 300 400 500 600 700 800 900"},
    {"font-size", "xx-small x-small small medium large x-large xx-large larger smaller 1em 90%"},
    {"color", "red #abc"},
    {"background-color", "transparent red"},
    {"background-image", "none url(a.png)"},
    {"background-repeat", "repeat repeat-x repeat-y no-repeat"},
    {"background-attachment", "scroll fixed"},
    {"background-position", "top center bottom left right 10% 1px"},
    {"background", "transparent none repeat repeat-x repeat-y no-repeat scroll fixed top center bottom left right red"},
    {"word-spacing", "normal 1px"},
    {"letter-spacing", "normal 1px"},
    {"text-decoration", "none underline overline line-through blink"},
    {"vertical-align", "baseline sub super top text-top middle bottom text-bottom 10%"},
    {"text-transform", "capitalize uppercase lowercase none"},
    {"text-align", "left right center justify"},
    {"text-indent", "1px 10%"},
    {"line-height", "normal 1.5 1px 10%"},
    {"margin-top", "auto 1px 10%"},
    {"margin", "auto 1px 10%"},
    {"padding-top", "1px 10%"},
    {"padding", "1px 10%"},
    {"border-top-width", "thin medium thick 1px"},
    {"border-width", "thin medium thick 1px"},
    {"border-color", "red"},
    {"border-style", "none dotted dashed solid double groove ridge inset outset"},
    {"border-top", "thin medium thick none dotted dashed solid double groove ridge inset outset red 1px"},
    {"border", "thin medium thick none dotted dashed solid double groove ridge inset outset red 1px"},
    {"width", "auto 1px 10%"},
    {"height", "auto 1px"},
    {"float", "left right none"},
    {"clear", "none left right both"},
    {"display", "block inline list-item none"},
    {"white-space", "normal pre nowrap"},
    {"list-style-type", "disc circle square decimal lower-roman upper-roman lower-alpha upper-alpha none"},
    {"list-style-image", "none url(a.png)"},
    {"list-style-position", "inside outside"},
    {"list-style", "disc circle square decimal lower-roman upper-roman lower-alpha upper-alpha none inside outside "
                   "url(a.png)"},
};

// Each blank-separated value of the table, alone, for every property the definition has; the
// refusals, one line each.
std::string RefusedValues(TkqStyleDefinition& def, const std::pair<const char*, const char*>* table, size_t count) {
  // Refusals are collected as one line per word, so an empty result means every word passed. A
  // failure shows every refusal at once, each with the validator's error text.
  std::string refused;
  for (size_t i = 0; i < count; ++i) {
    const auto& [property, values] = table[i];
    // A property the definition lacks is skipped, so one table can serve definitions with fewer
    // properties.
    if (!def.IsPropertyName(property)) continue;
    TStringList words;
    std::string rest = values;
    // The value is split on single spaces: "scroll fixed" gives "scroll", then "fixed". For the
    // last word find returns npos, substr(0, npos) takes the rest, and rest becomes empty. Table
    // values such as "rect(0,1px,2px,0)" contain no space, so they stay whole.
    for (size_t at; !rest.empty();) {
      at = rest.find(' ');
      words.Add(rest.substr(0, at));
      rest = at == std::string::npos ? "" : rest.substr(at + 1);
    }
    // Each word is validated alone as the whole value of its property.
    for (int w = 0; w < words.Count(); ++w) {
      std::string error;
      if (!def.ValidateDeclaration(property, words[w], error))
        refused += std::string(property) + ": " + words[w] + " / " + error + "\n";
    }
  }
  return refused;
}

}  // namespace

// CSS Level 2 is checked against every keyword of the CSS 2.1 property index and against every
// CSS1 keyword.
TEST_F(ShippedData, CssLevel2AcceptsEveryValueOfCss21) {
  TkqStyleDefinition css2(nullptr);
  Load(css2, "CSS Level 2");
  // The property check comes first because RefusedValues silently skips a property the definition
  // lacks.
  for (const auto& [property, values] : kCss21Values) EXPECT_TRUE(css2.IsPropertyName(property)) << property;
  EXPECT_EQ(RefusedValues(css2, kCss21Values, std::size(kCss21Values)), "");
  // CSS 2.1 takes every CSS1 value too.
  EXPECT_EQ(RefusedValues(css2, kCss1Values, std::size(kCss1Values)), "");
}

// Each CSS1-based definition must accept every CSS1 keyword it has a property for. Properties a
// definition lacks are skipped rather than reported.
TEST_F(ShippedData, Css1DefinitionsAcceptEveryValueOfCss1) {
  for (const char* name : {"CSS Level 1", "Netscape 4", "WebTV Plus", "Netscape 4 and IE4", "Safe List",
                           "CSS Mobile Profile 1.0"}) {
    SCOPED_TRACE(name);
    TkqStyleDefinition def(nullptr);
    Load(def, name);
    EXPECT_EQ(RefusedValues(def, kCss1Values, std::size(kCss1Values)), "");
  }
}

// Whole values that tripped the splitting or the matching of parts, and values of CSS 2.1 that the
// keyword sweep does not reach.
TEST_F(ShippedData, CssLevel2AcceptsFunctionsStringsAndShorthands) {
  TkqStyleDefinition css2(nullptr);
  Load(css2, "CSS Level 2");
  // These are whole values with commas, parentheses, quotes, mixed quote styles and "!important".
  // A splitter that cut on those characters, or matched parts in the wrong order, would refuse
  // them.
  const std::pair<const char*, const char*> cases[] = {
      {"border", "1px solid transparent"},
      {"border-top", "2px dashed transparent"},
      {"border-left", "transparent"},
      {"font", "inherit"},
      {"font", "INHERIT !important"},
      {"content", "\" (\" attr(href) \")\""},
      {"content", "counters(section, \".\") \". \""},
      {"content", "counter(item) \") \""},
      {"content", "\"a, b; c\""},
      {"content", "\"(\""},
      {"content", "')' url(a.png) '('"},
      {"content", "none"},
      {"quotes", "\"(\" \")\""},
      {"quotes", "'\"' '\"' \"'\" \"'\""},
      {"font-family", "\"a, b\", serif"},
      {"font-family", "\"x (y)\", sans-serif"},
      {"font", "12px/1.5 \"Lucida Grande\", arial"},
      {"background", "url(\"a (1).png\") no-repeat"},
      {"background", "#fff url(a.png) repeat-x 0 100%"},
      {"list-style", "square url(\"b.png\") inside"},
      {"white-space", "pre-wrap"},
      {"white-space", "pre-line"},
      {"outline", "1px dotted invert"},
      {"clip", "rect(0px, 10px, 10px, 0px)"},
      {"counter-reset", "section 2 item"},
      {"text-shadow", "none"},
      {"cursor", "url(a.cur), pointer"},
  };
  // Every case must pass, and a refusal prints the validator's error text.
  for (const auto& [property, value] : cases) {
    std::string error;
    EXPECT_TRUE(css2.ValidateDeclaration(property, value, error)) << property << ": " << value << " / " << error;
  }
}

// A border colour a definition accepts on the sides, it accepts in the shorthands too.
TEST_F(ShippedData, BorderShorthandsTakeTheColoursOfTheirSides) {
  // In each .def file, the border shorthands must agree with border-color on "transparent". "1px
  // solid transparent" passes exactly when border-color accepts "transparent" alone, while "1px
  // solid red" must always pass.
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("cssdefs"))) {
    if (entry.path().extension() != ".def") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TkqStyleDefinition def(nullptr);
    ASSERT_TRUE(def.LoadFromFile(entry.path().string()));
    std::string error;
    // A definition without border-color counts as not accepting "transparent", so its shorthands
    // must refuse it too.
    const bool transparent = def.IsPropertyName("border-color") && def.ValidateDeclaration("border-color", "transparent", error);
    for (const char* shorthand : {"border", "border-top", "border-right", "border-bottom", "border-left"}) {
      // A shorthand the definition lacks is skipped.
      if (!def.IsPropertyName(shorthand)) continue;
      EXPECT_EQ(def.ValidateDeclaration(shorthand, "1px solid transparent", error), transparent) << shorthand << " / " << error;
      EXPECT_TRUE(def.ValidateDeclaration(shorthand, "1px solid red", error)) << shorthand << " / " << error;
    }
  }
}

// Real sheets of the CSS2 era (tests/fixtures/sheets, each with its licence): every declaration is
// valid CSS 2.1, so the CSS Level 2 definition must accept all of them. A property with a vendor
// prefix is an extension that no CSS2 definition can know.
TEST_F(ShippedData, CssLevel2AcceptsRealSheetsOfItsTime) {
  // Declarations are taken from real fixture sheets, and each must pass CSS Level 2.
  TkqStyleDefinition css2(nullptr);
  Load(css2, "CSS Level 2");
  int checked = 0;
  for (const char* sheet : {"meyer-reset.css", "yui2-reset.css", "yui2-base.css"}) {
    SCOPED_TRACE(sheet);
    const auto declarations = SheetDeclarations(ReadWholeFile(FixturePath(std::string("sheets/") + sheet)));
    EXPECT_FALSE(declarations.empty());
    for (const auto& d : declarations) {
      // A name beginning with '-' carries a vendor prefix and is skipped.
      if (d.Name.front() == '-') continue;
      ++checked;
      std::string error;
      EXPECT_TRUE(css2.ValidateDeclaration(d.Name, d.Value, error)) << d.Name << ": " << d.Value << " / " << error;
    }
  }
  // More than 50 checked declarations shows the sheets were parsed, not mostly skipped or empty.
  EXPECT_GT(checked, 50);
}
