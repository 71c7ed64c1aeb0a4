#include <gtest/gtest.h>

#include "classlib/ResStrings.h"
#include "core/StyleDefStrings.h"
#include "core/StyleDefs.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> Names(const TkqCssPropertyDefArray& props) {
  std::vector<std::string> names;
  for (const auto& p : props) names.push_back(p.Name);
  return names;
}

std::vector<std::string> Values(const TkqCssPropertyDef& def) {
  std::vector<std::string> values;
  for (const auto& v : def.Values) {
    values.push_back(v.Value);
    EXPECT_EQ(v.Flags, 0);
  }
  return values;
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(StyleDefLoader, ReadsEverySectionOfTheFormat) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  EXPECT_EQ(def.Name, "format");
  EXPECT_EQ(def.FileName, FixturePath("defs/format.def"));

  // [definition]: comments and lines without "=" skipped; "0" is false, anything else (empty too) true.
  EXPECT_TRUE(def.NamedColors);
  EXPECT_FALSE(def.SystemColors);
  EXPECT_TRUE(def.RgbColors);
  EXPECT_TRUE(def.InheritValue);
  EXPECT_TRUE(def.SystemFontsAllowed);
  EXPECT_FALSE(def.GrayOrGrey);
  EXPECT_TRUE(def.CSS3Pseudo);

  // [at-rules] ends at the comment line, so "@page" is never read.
  EXPECT_TRUE(def.AtImport);
  EXPECT_FALSE(def.AtMedia);
  EXPECT_FALSE(def.AtPage);
  EXPECT_FALSE(def.FontFace);

  // [selectors]: only "Y" (any case) adds a kind; kind 1 stays.
  EXPECT_EQ(def.SelectorKinds, (1u << 1) | (1u << selk::Class) | (1u << selk::Child));

  // [groups] ended the selectors without a blank line and takes its lines as they stand.
  EXPECT_EQ(def.Groups, (Strings{"Font", "Color and background", "' taken as it stands"}));
  EXPECT_EQ(def.Pseudo->ToVector(), (Strings{"active", "hover", "link"}));

  ASSERT_EQ(def.BrowserTips.size(), 3u);
  EXPECT_EQ(def.BrowserTips[0].Property, "float");
  EXPECT_EQ(def.BrowserTips[0].Message, "Buggy in old browsers");
  EXPECT_EQ(def.BrowserTips[1].Message, "Second tip");
  EXPECT_EQ(def.BrowserTips[2].Property, "clear");
  EXPECT_EQ(def.BrowserTips[2].Message, "Clear tip");

  // The lines of [properties] are no properties.
  EXPECT_EQ(def.PropertyNames, (Strings{"color", "margin", "padding", "Empty-prop"}));
  EXPECT_EQ(Names(def.Properties), def.PropertyNames);
  EXPECT_EQ(def.PropertyCount(), 4);
}

TEST(StyleDefLoader, PropertyKeysAndMultipleValues) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  struct Case {
    const char* name;
    bool inherited, multiple;
    const char* initial;
    const char* group;
    Strings values;
    const char* pattern;
  };
  const Case cases[] = {
      {"color", true, false, "black", "Color", {"<color>"}, "<color>"},
      // value2 sets Multiple even after "multiple = 0".
      {"margin", false, true, "", "", {"<length>", "auto"}, "<length>|auto"},
      // "multiple = 0" after the values turns it off again.
      {"padding", false, false, "", "", {"<length>", "<percentage>"}, "<length>|<percentage>"},
      {"empty-prop", false, false, "none", "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TkqCssPropertyDef p;
    ASSERT_TRUE(def.FindPropertyDef(c.name, p));
    EXPECT_EQ(p.Inherited, c.inherited);
    EXPECT_EQ(p.Multiple, c.multiple);
    EXPECT_EQ(p.Initial, c.initial);
    EXPECT_EQ(p.Group, c.group);
    EXPECT_EQ(Values(p), c.values);
    EXPECT_EQ(p.ValueCount, static_cast<int>(c.values.size()));
    EXPECT_EQ(p.ValuePattern, c.pattern);
  }
}

TEST(StyleDefLoader, SectionReachDiffersBySection) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/reach.def")));
  // "[color]" lies inside [definition] (no blank line): skipped. "[font-size]" has no "=", so it ends
  // [at-rules] and is read as a head. "[width]" inside a property section is skipped, and its value
  // lands in font-size. Every key beginning with "value" adds a value.
  EXPECT_EQ(def.PropertyNames, (Strings{"font-size", "WIDTH-2"}));
  EXPECT_EQ(Values(def.Properties[0]), (Strings{"<length>", "auto"}));
  EXPECT_TRUE(def.Properties[0].Multiple);
  EXPECT_EQ(Values(def.Properties[1]), (Strings{"a", "b"}));
  EXPECT_TRUE(def.AtImport);
  EXPECT_EQ(def.SelectorKinds, DefaultSelectorKinds);
  // No [known types] section: no types at all, not even the built-in ones.
  EXPECT_TRUE(def.KnownTypes.empty());
  EXPECT_EQ(def.FindKnownType("<length>"), -1);
  EXPECT_TRUE(def.Units.empty());
}

TEST(StyleDefLoader, KnownTypesOverrideAndAppend) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  ASSERT_EQ(def.KnownTypes.size(), 31u);  // 29 built in, two appended
  EXPECT_EQ(def.KnownTypes[0].Name, "<units>");
  EXPECT_EQ(def.KnownTypes[0].Pattern, "(px|em|pt)");
  EXPECT_EQ(def.KnownTypes[1].Pattern, "(<number><units>)|0|auto");
  EXPECT_EQ(def.KnownTypes[28].Name, "<system-font>");
  EXPECT_EQ(def.KnownTypes[29].Name, "<color-keyword>");
  EXPECT_EQ(def.KnownTypes[30].Name, "spacing");

  struct Case {
    const char* name;
    int index;
  };
  const Case cases[] = {{"<length>", 1}, {"LENGTH", 1}, {"  <Number> ", 2}, {"color-keyword", 29},
                        {"spacing", -1}, {"<spacing>", -1}, {"<nothing>", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(def.FindKnownType(c.name), c.index) << c.name;
  EXPECT_TRUE(def.IsKnownType("<string>"));

  // Lists filled from the (possibly overridden) plain types.
  EXPECT_EQ(def.Units, (Strings{"px", "em", "pt"}));
  EXPECT_EQ(def.GenericFamilies, (Strings{"serif", "sans-serif", "cursive", "fantasy", "monospace"}));
  EXPECT_EQ(def.SystemFonts,
            (Strings{"caption", "icon", "menu", "message-box", "small-caption", "status-bar"}));
  Strings values;
  EXPECT_TRUE(def.ExpandKnownType("color-keyword", values));
  EXPECT_EQ(values, (Strings{"red", "blue"}));
  // Patterns that are more than a word list do not expand.
  for (const char* name : {"<integer>", "<number>", "<identifier>", "<absent>"}) {
    EXPECT_FALSE(def.ExpandKnownType(name, values)) << name;
    EXPECT_TRUE(values.empty()) << name;
  }
}

TEST(StyleDefLoader, VersionCheckIsOnTheExactText) {
  TempDir dir;
  struct Case {
    const char* version;
    bool accepted;
  };
  const Case cases[] = {{"2.10", true}, {"2.01", true}, {"2.0", true},  {"1.5", true},
                        {"2.1", false}, {"2.00", false}, {"3.0", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const std::string file =
        dir.Write("v.def", std::string("[definition]\r\nversion = ") + c.version + "\r\n\r\n[color]\r\nvalue = red\r\n");
    TkqStyleDefinition def(nullptr);
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_EQ(def.LoadFromFile(file), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(boxes.Boxes().empty());
    } else {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].text, FmtLoadStr(sdsVersionRefused, {"v", c.version}));
      EXPECT_EQ(boxes.Boxes()[0].flags & 0xF0u, mb::IconError);
    }
  }
}

TEST(StyleDefLoader, AFailedLoadKeepsTheWorkingDefinition) {
  TempDir dir;
  const std::string refused = dir.Write("Future.def", "[definition]\nversion = 3.0\n\n[color]\nvalue = red\n");
  struct Case {
    std::string file;
    size_t boxes;
  };
  const Case cases[] = {
      {FixturePath("defs/missing.def"), 0},
      {refused, 1},
      {FixturePath("defs/noprops.def"), 0},
      {FixturePath("defs/oneline.def"), 0},
      {dir.Path(), 0},  // a folder, not a file
  };
  TkqStyleDefinition def(nullptr);
  int loaded = 0;
  def.OnDefinitionLoaded = [&](TObject* sender) {
    EXPECT_EQ(sender, &def);
    ++loaded;
  };
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  ASSERT_EQ(loaded, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MsgBoxScript boxes;
    boxes.AnswerAllWith(mb::IdOK);
    EXPECT_FALSE(def.LoadFromFile(c.file));
    EXPECT_EQ(boxes.Boxes().size(), c.boxes);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(def.Name, "format");
    EXPECT_EQ(def.PropertyCount(), 4);
    EXPECT_EQ(def.KnownTypes.size(), 31u);
    EXPECT_EQ(def.Groups.size(), 3u);
    EXPECT_EQ(def.BrowserTips.size(), 3u);
    EXPECT_EQ(def.Pseudo->Count(), 3);
    EXPECT_TRUE(def.NamedColors);
    EXPECT_TRUE(def.AtImport);
    EXPECT_EQ(def.Units, (Strings{"px", "em", "pt"}));
    EXPECT_EQ(def.SelectorKinds, (1u << 1) | (1u << selk::Class) | (1u << selk::Child));
  }
}

TEST(StyleDefLoader, ALoadStartsFromACleanDefinition) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  const TStringList* pseudo = def.Pseudo.get();
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/minimal.def")));
  EXPECT_EQ(def.Pseudo.get(), pseudo);  // the same list, emptied
  EXPECT_EQ(def.Name, "minimal");
  EXPECT_FALSE(def.NamedColors);
  EXPECT_FALSE(def.RgbColors);
  EXPECT_FALSE(def.InheritValue);
  EXPECT_FALSE(def.SystemFontsAllowed);
  EXPECT_FALSE(def.CSS3Pseudo);
  EXPECT_FALSE(def.AtImport);
  EXPECT_EQ(def.SelectorKinds, DefaultSelectorKinds);
  EXPECT_TRUE(def.Groups.empty());
  EXPECT_TRUE(def.BrowserTips.empty());
  EXPECT_EQ(def.Pseudo->Count(), 0);
  EXPECT_EQ(def.PropertyNames, (Strings{"color"}));
  // An empty [known types] section still brings the built-in types, and the lists come from them.
  EXPECT_EQ(def.KnownTypes.size(), 29u);
  EXPECT_EQ(def.Units, (Strings{"pt", "in", "pc", "mm", "cm", "px", "em", "ex"}));

  // And back: nothing of the smaller file survives either.
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/reach.def")));
  EXPECT_TRUE(def.KnownTypes.empty());
  EXPECT_TRUE(def.Units.empty());
  EXPECT_TRUE(def.GenericFamilies.empty());
  EXPECT_TRUE(def.SystemFonts.empty());
}

TEST(StyleDefLoader, ClearDefinitionEmptiesTheArrays) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("defs/format.def")));
  def.ClearDefinition();
  EXPECT_EQ(def.PropertyCount(), 0);
  EXPECT_TRUE(def.PropertyNames.empty());
  EXPECT_TRUE(def.Groups.empty());
  EXPECT_TRUE(def.KnownTypes.empty());
  EXPECT_TRUE(def.BrowserTips.empty());
  EXPECT_EQ(def.FindKnownType("<length>"), -1);
}
