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

std::string DataPath(const std::string& name) { return FixturePath("../../data/" + name); }

struct ShippedData : testing::Test {
  TMemorySettingsBackend backend;
  void SetUp() override { SetSettingsBackend(&backend); }
  void TearDown() override { SetSettingsBackend(nullptr); }

  static void Load(TkqStyleDefinition& def, const std::string& name) {
    ASSERT_TRUE(def.LoadFromFile(DataPath("cssdefs/" + name + ".def"))) << name;
  }
};

// Every declaration of a style sheet, in order.
std::vector<TkqCssDeclarationRec> Declarations(std::string sheet) {
  StripCssComments(sheet, 0);
  std::vector<TkqCssDeclarationRec> out;
  size_t open;
  while ((open = sheet.find('{')) != std::string::npos) {
    size_t close = sheet.find('}', open);
    if (close == std::string::npos) break;
    TkqCssRule rule;
    rule.ParseDeclarations(sheet.substr(open, close - open + 1));
    for (const auto& d : rule.Declarations()) out.push_back(d);
    sheet.erase(0, close + 1);
  }
  return out;
}

}  // namespace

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
    std::string error;
    EXPECT_EQ(css1.ValidateDeclaration(c.property, c.value, error), c.css1)
        << "CSS1 " << c.property << ": " << c.value << " / " << error;
    EXPECT_EQ(css2.ValidateDeclaration(c.property, c.value, error), c.css2)
        << "CSS2 " << c.property << ": " << c.value << " / " << error;
  }
}

TEST_F(ShippedData, EveryDefinitionOffersValuesAndAcceptsItsInitialValues) {
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("cssdefs"))) {
    if (entry.path().extension() != ".def") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TkqStyleDefinition def(nullptr);
    ASSERT_TRUE(def.LoadFromFile(entry.path().string()));
    for (const TkqCssPropertyDef& p : def.Properties) {
      EXPECT_GT(p.ValueCount, 0) << p.Name;
      if (p.Initial.empty()) continue;
      std::string error;
      EXPECT_TRUE(def.ValidateDeclaration(p.Name, p.Initial, error)) << p.Name << ": " << p.Initial << " / " << error;
    }
  }
}

TEST_F(ShippedData, TemplatesAreValidForTheirDefinitions) {
  // The scrollbar template is for Internet Explorer; the others are plain CSS2.
  std::map<std::string, std::string> definitionOf = {{"scrollbars.css", "Internet Explorer 6"}};
  int templates = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataPath("user/templates"))) {
    std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ++templates;
    TkqStyleDefinition def(nullptr);
    Load(def, definitionOf.count(name) ? definitionOf[name] : "CSS Level 2");
    auto declarations = Declarations(ReadWholeFile(entry.path().string()));
    EXPECT_FALSE(declarations.empty());
    for (const auto& d : declarations) {
      std::string error;
      EXPECT_TRUE(def.ValidateDeclaration(d.Name, d.Value, error)) << d.Name << ": " << d.Value << " / " << error;
    }
  }
  EXPECT_EQ(templates, 8);
}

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
    css2.GetPropertyInitial(c.property, initial);
    EXPECT_EQ(initial, c.initial) << c.property;
  }
}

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
    ASSERT_TRUE(css2.FindPropertyDef(c.property, def)) << c.property;
    EXPECT_EQ(def.Inherited, c.inherited) << c.property;
  }
}

TEST_F(ShippedData, CssLevel1FontOffersNoSystemFonts) {
  TkqStyleDefinition css1(nullptr);
  Load(css1, "CSS Level 1");
  TkqCssPropertyDef font;
  ASSERT_TRUE(css1.FindPropertyDef("font", font));
  ASSERT_GT(font.ValueCount, 0);
  for (const TkqCssValueDef& v : font.Values) EXPECT_FALSE(css1.IsSystemFont(v.Value)) << v.Value;
}

// The single-colon pseudo-elements are what these browsers knew, years before the double-colon form.
TEST_F(ShippedData, BrowserDefinitionsListThePseudoElementsTheySupported) {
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

TEST_F(ShippedData, ElementListHoldsOnlyElementsOfTheTime) {
  TStringList elements;
  elements.LoadFromFile(DataPath("user/elements.dat"));
  for (const char* e : {"a", "h1", "table", "span", "iframe"}) EXPECT_GE(elements.IndexOf(e), 0) << e;
  for (const char* e : {"install", "dialog", "template"}) EXPECT_LT(elements.IndexOf(e), 0) << e;
}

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
