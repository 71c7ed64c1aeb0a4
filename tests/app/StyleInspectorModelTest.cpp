// The style inspector without its window: rows built from a definition and filled from a rule,
// shorthands spread and combined, values checked and reported, the spin step, pick lists and action
// entries, and the rule written back with only the edited declarations changed.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "app/inspector/StyleInspectorModel.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"

namespace {

TEST(StyleInspectorText, ValueKindsCaptionsAndSpinnableTypes) {
  EXPECT_EQ(StyleValueKind("<color>|transparent"), svk::Color);
  EXPECT_EQ(StyleValueKind("<border-color>"), svk::Color);
  EXPECT_EQ(StyleValueKind("<family-name>"), svk::FontFamily);
  EXPECT_EQ(StyleValueKind("[<family-name>|<generic-family>]"), svk::FontFamily);
  EXPECT_EQ(StyleValueKind("<length>|auto"), svk::Plain);
  EXPECT_EQ(MemberCaption("<font-style>||<font-variant>"), "(font-style and/or font-variant)");
  EXPECT_EQ(MemberCaption("left|right|<length>?"), "(left or right or length)");
  EXPECT_EQ(MemberCaption("/<line-height>"), "(/line-height)");
  for (const char* p : {"<length>", "auto|<percentage>", "<integer>", "<number>", "<units>", "<border-width>",
                        "<bg-position>", "<line-height>"})
    EXPECT_TRUE(IsSpinnableType(p)) << p;
  for (const char* p : {"auto|none", "<color>", "-width>", ""}) EXPECT_FALSE(IsSpinnableType(p)) << p;
}

TEST(StyleInspectorText, FontFamiliesSplitOffTheShorthand) {
  struct Case {
    const char* in;
    const char* value;
    const char* family;
  };
  const Case cases[] = {
      {"bold 12px Arial, sans-serif", "bold 12px", "Arial, sans-serif"},
      {" italic small-caps bold 12px/1.5 \"Times New Roman\", serif ", "italic small-caps bold 12px/1.5",
       "\"Times New Roman\", serif"},
      {"bold Arial", "bold", "Arial"},
      {"12px 'Tom Thumb'", "12px", "'Tom Thumb'"},
      {"Arial, serif", "Arial, serif", ""},  // nothing ends the list: no family told apart
      {"\"A\" 12px B", "\"A\" 12px B", ""},  // a quote in the first position
      {"caption", "caption", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string value = c.in, family;
    SplitFontFamily(value, family);
    EXPECT_EQ(value, c.value) << c.in;
    EXPECT_EQ(family, c.family) << c.in;
  }
}

TEST(StyleInspectorText, FontFamiliesAreQuoted) {
  const std::pair<const char*, const char*> cases[] = {
      {"Arial", "Arial"},
      {"Times New Roman", "\"Times New Roman\""},
      {"Times New Roman , Comic Sans MS,serif", "\"Times New Roman\", \"Comic Sans MS\", serif"},
      {"\"Already quoted\", serif", "\"Already quoted\", serif"},
      {"Arial, \"Lucida Console\" , mono", "Arial, \"Lucida Console\", mono"},
      {"Arial,  Lucida Console", "Arial, \"Lucida Console\""},  // a doubled blank is not part of a name
      {"a,b", "a,b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(QuoteFontFamilies(in), out) << in;
}

TEST(StyleInspectorText, SpinStepsKeepSignsAndDecimals) {
  const std::tuple<const char*, bool, const char*> cases[] = {
      {"12em", true, "13em"},   {"12em", false, "11em"}, {"-1.5em", true, "-0.5em"}, {"-0.5em", true, "0.5em"},
      {"1.5em", false, "0.5em"}, {"0.25", false, "-0.75"}, {"+3px", true, "4px"},      {"-1", true, "0"},
      {"1.0in", true, "2.0in"},  {"-2.50%", true, "-1.50%"},
  };
  for (const auto& [in, up, out] : cases) {
    std::string result;
    ASSERT_TRUE(StepSpinValue(in, up, result)) << in;
    EXPECT_EQ(result, out) << in << (up ? " up" : " down");
  }
  for (const char* in : {"auto", "-", ".", "1.2.3em", "1-2", "99999999999999999px"}) {
    std::string result = "kept";
    EXPECT_FALSE(StepSpinValue(in, true, result)) << in;
    EXPECT_EQ(result, "kept");
  }
}

TEST(StyleInspectorText, APickerOpensUnderItsRowAndStaysOnItsMonitor) {
  // Row from y 100 to 118, anchor x 300, monitor 0..1024 x 0..768.
  const TRect monitor(0, 0, 1024, 768);
  const std::tuple<int, int, int, TSize, TPoint> cases[] = {
      {300, 100, 118, {200, 300}, {300, 118}},  // room below and to the right
      {900, 100, 118, {200, 300}, {824, 118}},  // ends at the right edge
      {300, 500, 518, {200, 300}, {300, 200}},  // above the row
      {900, 500, 518, {240, 300}, {784, 200}},  // both
      {300, 450, 468, {200, 300}, {300, 468}},  // ends exactly at the bottom
      {300, 100, 118, {200, 700}, {300, 0}},    // no room below or above: from the top edge
      {300, 100, 118, {1100, 300}, {0, 118}},   // wider than the monitor: from its left edge
  };
  for (const auto& [x, top, bottom, size, at] : cases)
    EXPECT_EQ(PickerPosition(x, top, bottom, size, monitor), at) << x << "," << top;
}

// A model on a shipped or fixture definition, recording what it reports.
class StyleInspectorModelTest : public testing::Test, private TkqStyleInspectorModelClient {
protected:
  void Load(const std::string& defPath) {
    // A definition that cannot be read ends the test: every test here reads rows it would make.
    if (!def.LoadFromFile(FixturePath(defPath)))
      throw std::runtime_error("cannot read " + defPath + " (ctest sets MV_SOURCE_DIR to find it)");
    model.SetDefinition(&def);
    model.Clients().Add(this);
  }
  void ValuesChanged() override { ++valuesTold; }
  void PropertyUpdated(const std::string& p, const std::string& v) override { updates.push_back(p + "=" + v); }
  void Validated(const std::string& p, const std::string& v, const std::string& e, bool ok) override {
    checks.push_back(p + "=" + v + (ok ? " ok" : " bad: " + e));
  }
  void LoadLevel2() { Load("../../data/cssdefs/CSS Level 2.def"); }
  void ShowRule(const std::string& text) {
    model.SetRuleText(text);
    model.BuildRows();
  }
  TkqStyleRow& Row(const std::string& property) {
    TkqStyleRow* row = model.FindRow(property);
    // Ends the test (a definition that did not load has no rows) instead of reading through null.
    if (!row) throw std::runtime_error("no row for " + property);
    return *row;
  }
  // The member whose component is Pattern.
  TkqStyleRow& Member(const std::string& property, const std::string& pattern) {
    for (TkqStyleRow* m : Row(property).Children)
      if (m->ValuePattern == pattern) return *m;
    ADD_FAILURE() << property << " has no member " << pattern;
    return Row(property);
  }
  std::string Members(const std::string& property) {
    std::string s;
    for (TkqStyleRow* m : Row(property).Children)
      if (!m->Value.empty()) s += (s.empty() ? "" : " | ") + m->ValuePattern + "=" + m->Value;
    return s;
  }
  TkqStyleDefinition def{nullptr};
  TkqStyleInspectorModel model;
  std::vector<std::string> updates, checks;
  int valuesTold = 0;
};

// Every view listed is told, the values before the property; a view that went is told nothing.
TEST_F(StyleInspectorModelTest, AnEditTellsEveryViewTheValuesThenTheProperty) {
  struct TView final : ::TkqStyleInspectorModelClient {
    std::vector<std::string> told;
    void ValuesChanged() override { told.push_back("values"); }
    void PropertyUpdated(const std::string& p, const std::string& v) override { told.push_back(p + "=" + v); }
  };
  LoadLevel2();
  ShowRule("{ width: 1px }");
  auto second = std::make_unique<TView>();
  {
    TView gone;
    model.Clients().Add(&gone);
    model.Clients().Add(second.get());
  }
  ASSERT_TRUE(model.PropertyValueChanged(Row("width"), "2px"));
  EXPECT_EQ(second->told, (std::vector<std::string>{"values", "width=2px"}));
  EXPECT_EQ(valuesTold, 1);
  EXPECT_EQ(updates, std::vector<std::string>{"width=2px"});
  EXPECT_EQ(model.Clients().Count(), 2u) << "the fixture and the view that stayed";
}

TEST_F(StyleInspectorModelTest, NoDefinitionNoRows) {
  model.SetRuleText("{ color: red }");
  model.BuildRows();
  EXPECT_TRUE(model.Rows().empty());
}

TEST_F(StyleInspectorModelTest, ARuleFillsItsRowsAssignedFirst) {
  LoadLevel2();
  ShowRule("{ width: 10px; color: red; foo: bar }");
  std::vector<TkqStyleRow*> top = model.TopRows();
  ASSERT_EQ(top.size(), def.PropertyNames.size());
  EXPECT_EQ(top[0]->Caption, "color");
  EXPECT_EQ(top[0]->Value, "red");
  EXPECT_EQ(top[1]->Caption, "width");
  EXPECT_EQ(top[1]->Value, "10px");
  // The rest alphabetically, empty.
  EXPECT_EQ(top[2]->Caption, "azimuth");
  for (size_t i = 3; i < top.size(); ++i) {
    EXPECT_LT(CompareText(top[i - 1]->Caption, top[i]->Caption), 0) << top[i]->Caption;
    EXPECT_EQ(top[i]->Value, "");
  }
  // One component: a plain row even with shortcut rows on; several: a shortcut with member rows.
  EXPECT_EQ(Row("width").Kind, srk::Property);
  EXPECT_EQ(Row("width").ValuePattern, "<length>|<percentage>|auto");
  TkqStyleRow& border = Row("border");
  EXPECT_EQ(border.Kind, srk::Shortcut);
  ASSERT_EQ(border.Children.size(), 16u);
  EXPECT_TRUE(border.Children[0]->IsMember);
  EXPECT_EQ(border.Children[0]->Caption, "(length)");
  EXPECT_EQ(border.Children[0]->Property(), "border");
  EXPECT_EQ(Row("color").ValueKind, svk::Color);
  EXPECT_EQ(Member("border", "<color>").ValueKind, svk::Color);
  // Without shortcut rows every property is a plain row; unsorted the definition's order holds.
  model.EnableShortcutRows = false;
  model.SortAssignedValues = false;
  model.BuildRows();
  EXPECT_EQ(Row("border").Kind, srk::Property);
  EXPECT_TRUE(Row("border").Children.empty());
  EXPECT_EQ(model.TopRows()[0]->Caption, def.PropertyNames[0]);
}

TEST_F(StyleInspectorModelTest, CategorizedPropertiesOfNoKnownGroupAreEditableUnderACatchAllGroup) {
  Load("defs/inspector.def");
  model.Categorized = true;
  ShowRule("{ float: left; cursor: pointer }");
  std::vector<TkqStyleRow*> top = model.TopRows();
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0]->Caption, "Font");
  EXPECT_EQ(top[1]->Caption, "Box");
  EXPECT_EQ(top[2]->Caption, "Other");
  for (TkqStyleRow* g : top) EXPECT_EQ(g->Kind, srk::Group);
  // No group and an unknown group: property rows under the catch-all group, values and all.
  EXPECT_EQ(Row("float").Parent, top[2]);
  EXPECT_EQ(Row("float").Kind, srk::Property);
  EXPECT_EQ(Row("float").Value, "left");
  EXPECT_EQ(Row("cursor").Parent, top[2]);
  EXPECT_EQ(Row("width").Parent, top[1]);
  ASSERT_TRUE(model.PropertyValueChanged(Row("cursor"), "auto"));
  EXPECT_EQ(updates, std::vector<std::string>{"cursor=auto"});
  // A definition whose properties all have listed groups has no catch-all group.
  model.ClearValues();
  TkqStyleDefinition level2(nullptr);
  ASSERT_TRUE(level2.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
  model.SetDefinition(&level2);
  model.BuildRows();
  EXPECT_EQ(model.TopRows().size(), level2.Groups.size());
  EXPECT_EQ(model.FindGroup("Other"), nullptr);
}

TEST_F(StyleInspectorModelTest, ShorthandsAreSpreadOverTheirMembers) {
  LoadLevel2();
  ShowRule("{ border: 1px solid red; font: bold 12px Arial, sans-serif; background: url(a.png) bogus; "
           "margin: 1px 2px }");
  EXPECT_EQ(Row("border").Value, "1px solid red");
  EXPECT_EQ(Members("border"), "<length>=1px | solid=solid | <color>=red");
  // The family list goes to the last member, the parts to the first empty members that take them.
  EXPECT_EQ(Members("font"), "bold=bold | <length>=12px | status-bar=Arial, sans-serif");
  // A part whose members are all taken is appended to the last member.
  EXPECT_EQ(Members("margin"), "<length>=1px | auto=2px");
  // A part no member can take stays in the shorthand's value only; the others are spread.
  EXPECT_EQ(Row("background").Value, "url(a.png) bogus");
  EXPECT_EQ(Members("background"), "<url>=url(a.png)");
  // Spreading again clears the members first.
  model.DistributeShorthand(Row("border"), "thick");
  EXPECT_EQ(Members("border"), "thick=thick");
}

TEST_F(StyleInspectorModelTest, AnEditIsCheckedReportedOnceAndWrittenBack) {
  LoadLevel2();
  ShowRule("{ color: red }");
  ASSERT_TRUE(model.PropertyValueChanged(Row("width"), "12px"));
  EXPECT_EQ(updates, std::vector<std::string>{"width=12px"});
  EXPECT_EQ(checks, std::vector<std::string>{"width=12px ok"});
  EXPECT_EQ(model.Rule().GetValue("width"), "12px");
  // A bad value is flagged and still applied.
  updates.clear();
  checks.clear();
  model.PropertyValueChanged(Row("width"), "wide");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_NE(checks[0].find("width=wide bad: "), std::string::npos) << checks[0];
  EXPECT_GT(checks[0].size(), std::string("width=wide bad: ").size()) << "an error text";
  EXPECT_EQ(updates, std::vector<std::string>{"width=wide"});
  // A member is checked against its own component.
  checks.clear();
  model.PropertyValueChanged(Member("border", "<length>"), "red");
  EXPECT_EQ(checks, std::vector<std::string>{"border=red bad: red is not a valid value for this property"});
  // Without automatic checks nothing is checked.
  checks.clear();
  model.AutoValidate = false;
  model.PropertyValueChanged(Row("width"), "wide");
  EXPECT_TRUE(checks.empty());
}

TEST_F(StyleInspectorModelTest, MembersAreCombinedIntoTheShorthand) {
  Load("defs/inspector.def");
  ShowRule("{ width: 1px }");
  model.PropertyValueChanged(Member("font", "normal|italic"), "italic");
  model.PropertyValueChanged(Member("font", "<length>"), "12px");
  model.PropertyValueChanged(Member("font", "<family-name>"), "Times New Roman");
  model.PropertyValueChanged(Member("font", "/<line-height>"), "1.5");
  // The line height joins with "/", the family name gains its quotes.
  EXPECT_EQ(Row("font").Value, "italic 12px/1.5 \"Times New Roman\"");
  EXPECT_EQ(updates.back(), "font=italic 12px/1.5 \"Times New Roman\"");
  EXPECT_EQ(Member("font", "<family-name>").Value, "\"Times New Roman\"");
  EXPECT_EQ(model.Rule().GetValue("font"), "italic 12px/1.5 \"Times New Roman\"");
  model.PropertyValueChanged(Member("font", "/<line-height>"), "/2");
  EXPECT_EQ(Row("font").Value, "italic 12px/2 \"Times New Roman\"");
}

// A part of a shorthand's value that no member can be told to take (var(), env(), a calculation, an
// unknown function or word) stays as written where it stands, through every member edit: the edited
// member's own part is replaced, added or taken out beside it, and the priority stays last. A member
// without a part of its own that such a part may stand for (var() any member, calc() one that takes
// a number) shows where its value may be, and an edit of it changes nothing: where the new part would
// go, and what it would mean beside the other, cannot be told. Values whose every part a member takes
// are spread and combined as before.
TEST_F(StyleInspectorModelTest, PartsTheMembersCannotTakeStayAsWrittenThroughAMemberEdit) {
  LoadLevel2();
  struct Case {
    const char* property;
    const char* value;
    const char* members;  // as Members() lists them after loading
    const char* member;   // the component edited
    const char* edit;
    const char* result;   // the shorthand's value after the edit; nullptr: refused, the value stays
  } cases[] = {
      // The member's own part replaced, taken out or added; the other parts where they stood.
      {"border", "1px solid var(--c)", "<length>=1px | solid=solid", "<length>", "2px", "2px solid var(--c)"},
      {"border", "1px solid var(--c)", "<length>=1px | solid=solid", "<length>", "", "solid var(--c)"},
      {"border", "1px solid var(--c)", "<length>=1px | solid=solid", "solid", "dashed", "1px dashed var(--c)"},
      {"border", "1px var(--s) red !important", "<length>=1px | <color>=red | transparent=!important", "<color>",
       "blue", "1px var(--s) blue !important"},
      {"font", "bold calc(1em + 2px) Arial", "bold=bold | status-bar=Arial", "bold", "normal",
       "normal calc(1em + 2px) Arial"},
      {"font", "bold calc(1em + 2px) Arial", "bold=bold | status-bar=Arial", "italic", "italic",
       "italic bold calc(1em + 2px) Arial"},
      {"margin", "1px var(--a)", "<length>=1px", "<length>", "5px", "5px var(--a)"},
      {"margin", "env(safe-area-inset-top) 1px", "<length>=1px", "<length>", "2px", "env(safe-area-inset-top) 2px"},
      {"margin", "clamp(1px, 2vw, 3px)", "", "auto", "auto", "auto clamp(1px, 2vw, 3px)"},
      {"margin", "calc(1px + var(--a)) auto", "auto=auto", "auto", "", "calc(1px + var(--a))"},
      {"margin", "0 bogus", "<length>=0", "<length>", "5px", "5px bogus"},
      {"margin", "frob(1px) 2px !important", "<length>=2px | auto=!important", "<length>", "3px",
       "frob(1px) 3px !important"},
      {"border", "thin solid currentcolour", "thin=thin | solid=solid", "thin", "thick", "thick solid currentcolour"},
      {"font-family", "Arial, var(--f)", "<family-name>=Arial", "<family-name>", "Georgia", "Georgia, var(--f)"},
      // No part can be told to be the member's: nothing changes.
      {"border", "1px solid var(--c)", "<length>=1px | solid=solid", "<color>", "red", nullptr},
      {"margin", "var(--a) !important", "auto=!important", "<length>", "5px", nullptr},
      {"margin", "var(--a) !important", "auto=!important", "auto", "auto !important", nullptr},
      {"margin", "clamp(1px, 2vw, 3px)", "", "<percentage>", "10%", nullptr},
      {"margin", "0 bogus", "<length>=0", "<percentage>", "10%", nullptr},
      {"font", "bold calc(1em + 2px) Arial", "bold=bold | status-bar=Arial", "<length>", "14px", nullptr},
      {"border", "thin solid currentcolour", "thin=thin | solid=solid", "<color>", "red", nullptr},
      {"font-family", "Arial, var(--f)", "<family-name>=Arial", "<generic-family>", "serif", nullptr},
      // Every part taken by a member: spread, and a member edit changes that member only.
      {"margin", "0 auto", "<length>=0 | auto=auto", "<length>", "5px", "5px auto"},
      {"margin", "1px !important", "<length>=1px | auto=!important", "<length>", "2px", "2px !important"},
      {"margin", "10% auto !important", "<percentage>=10% | auto=auto !important", "<percentage>", "5%",
       "5% auto !important"},
      {"border", "1px solid red", "<length>=1px | solid=solid | <color>=red", "<length>", "2px", "2px solid red"},
      {"border", "thick dashed rgb(1, 2, 3)", "thick=thick | dashed=dashed | <color>=rgb(1, 2, 3)", "dashed",
       "dotted", "thick dotted rgb(1, 2, 3)"},
      {"background", "url(a.png) no-repeat", "<url>=url(a.png) | no-repeat=no-repeat", "no-repeat", "repeat-x",
       "url(a.png) repeat-x"},
      {"font-family", "Arial, sans-serif", "<family-name>=Arial | <generic-family>=sans-serif", "<generic-family>",
       "serif", "Arial, serif"},
      // The family list of font is told by where it stands, whatever it holds, and stays last.
      {"font", "bold var(--size) Arial", "bold=bold | status-bar=var(--size) Arial", "bold", "normal",
       "normal var(--size) Arial"},
      {"font", "bold 12px Arial, sans-serif", "bold=bold | <length>=12px | status-bar=Arial, sans-serif", "bold", "",
       "12px Arial, sans-serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + ": " + c.value + " <- " + c.member + " = " + c.edit);
    const std::string rule = std::string("{ ") + c.property + ": " + c.value + " }";
    ShowRule(rule);
    EXPECT_EQ(Row(c.property).Value, c.value) << "the shorthand's row shows the value whole";
    EXPECT_EQ(Members(c.property), c.members);
    updates.clear();
    checks.clear();
    const std::string undecided = Member(c.property, c.member).Undecided;
    EXPECT_EQ(model.PropertyValueChanged(Member(c.property, c.member), c.edit), c.result != nullptr);
    if (!c.result) {
      EXPECT_FALSE(undecided.empty()) << "the member shows where its value may be";
      EXPECT_EQ(Row(c.property).Value, c.value);
      EXPECT_EQ(Members(c.property), c.members) << "the members show the value again";
      EXPECT_TRUE(updates.empty());
      ASSERT_EQ(checks.size(), 1u);
      EXPECT_NE(checks[0].find(" bad: "), std::string::npos) << checks[0];
      EXPECT_NE(checks[0].find(undecided), std::string::npos) << checks[0];
      EXPECT_EQ(model.GetRuleText(), rule);
      continue;
    }
    EXPECT_EQ(Row(c.property).Value, c.result);
    EXPECT_EQ(updates, std::vector<std::string>{std::string(c.property) + "=" + c.result});
    std::string expected = rule;
    ASSERT_TRUE(SetBlockProperty(c.property, c.result, expected));
    EXPECT_EQ(model.GetRuleText(), expected);
  }
  // Which members a part that cannot be told may stand for: var() any member without a part of its
  // own, a calculation only one that takes a number.
  ShowRule("{ border: 1px var(--s) }");
  EXPECT_EQ(Member("border", "<color>").Undecided, "var(--s)");
  EXPECT_EQ(Member("border", "dotted").Undecided, "var(--s)");
  EXPECT_EQ(Member("border", "<length>").Undecided, "");
  ShowRule("{ margin: calc(1px + 2%) min(1px, 2px) }");
  EXPECT_EQ(Member("margin", "<length>").Undecided, "calc(1px + 2%), min(1px, 2px)");
  EXPECT_EQ(Member("margin", "auto").Undecided, "");
  // Typed whole into the shorthand's row, such a value leaves no member of the value before it.
  ShowRule("{ margin: 1px auto }");
  ASSERT_TRUE(model.PropertyValueChanged(Row("margin"), "var(--m)"));
  EXPECT_EQ(Members("margin"), "");
  EXPECT_FALSE(model.PropertyValueChanged(Member("margin", "<percentage>"), "3%"));
  EXPECT_EQ(model.Rule().GetValue("margin"), "var(--m)");
  // A choice from the pick list of such a member changes nothing either.
  ShowRule("{ border: 1px var(--c) }");
  TkqStyleRow& color = Member("border", "<color>");
  EXPECT_FALSE(model.ChooseValue(color, "red"));
  EXPECT_EQ(model.Rule().GetValue("border"), "1px var(--c)");
  EXPECT_EQ(color.Value, "");
}

// The members take a shorthand's parts by kind, not by place ("margin: auto 1px" gives its length
// 1px and its auto auto), yet the place says what a part is for (top and bottom, then left and right).
// A member edit keeps the parts it leaves alone where they stand and what stands between them ("/"
// before a line height): the edited member's part where it stood, a member given a value where it
// had none after the parts of the members before it, a cleared member's part gone, the priority last.
TEST_F(StyleInspectorModelTest, AMemberEditKeepsThePlacesOfTheOtherParts) {
  struct Case {
    const char* def;  // "" for CSS Level 2
    const char* property;
    const char* value;
    std::vector<std::pair<const char*, const char*>> edits;  // member component, value; in turn
    const char* result;
  } cases[] = {
      {"", "margin", "auto 1px", {{"<length>", "5px"}}, "auto 5px"},
      {"", "margin", "auto 1px", {{"auto", ""}}, "1px"},
      {"", "margin", "auto 1px", {{"<length>", ""}}, "auto"},
      {"", "margin", "auto 1px", {{"<length>", "5px"}, {"auto", "0"}}, "0 5px"},
      {"", "margin", "auto 1px", {{"<percentage>", "10%"}}, "auto 1px 10%"},
      {"", "margin", "auto 1px !important", {{"<length>", "5px"}}, "auto 5px !important"},
      {"", "margin", "auto 1px !important", {{"auto", "auto"}}, "auto 1px"},
      {"", "margin", "auto 1px", {{"<length>", "5px !important"}}, "auto 5px !important"},
      {"", "margin", "auto 1px 2px", {{"<length>", "5px"}}, "auto 5px 2px"},
      {"", "margin", "1px 2px 3px 4px", {{"<length>", "5px"}}, "5px 2px 3px 4px"},
      {"", "margin", "1px 2px 3px 4px", {{"auto", "2px 9px 4px"}}, "1px 2px 9px 4px"},
      {"", "margin", "1px 2px 3px 4px", {{"auto", "auto"}}, "1px auto"},
      {"", "padding", "10% 1px", {{"<length>", "2px"}}, "10% 2px"},
      {"", "padding", "10% 1px", {{"<percentage>", ""}}, "1px"},
      {"", "border-width", "thick 1px", {{"<length>", "2px"}}, "thick 2px"},
      {"", "border-color", "transparent red", {{"<color>", "blue"}}, "transparent blue"},
      {"", "border", "solid 1px red", {{"<length>", "2px"}}, "solid 2px red"},
      {"", "border", "red 1px", {{"dotted", "dotted"}}, "red 1px dotted"},
      {"", "background", "url(a.png) red no-repeat", {{"<color>", "blue"}}, "url(a.png) blue no-repeat"},
      {"", "background-position", "right 10%", {{"<percentage>", "20%"}}, "right 20%"},
      // The family stays last; a line height keeps the "/" it was written with.
      {"", "font", "bold italic 12px/1.5 Arial, sans-serif", {{"<length>", "14px"}},
       "bold italic 14px/1.5 Arial, sans-serif"},
      {"", "font", "bold 12px/1.5 Arial", {{"<number>", "2"}}, "bold 12px/2 Arial"},
      {"", "font", "bold 12px/1.5 Arial", {{"<number>", ""}}, "bold 12px Arial"},
      {"", "font", "bold 12px Arial !important", {{"bold", "bolder"}}, "bolder 12px Arial !important"},
      {"defs/inspector.def", "font", "bold italic 12px/1.5 Arial", {{"<length>", "14px"}},
       "bold italic 14px/1.5 Arial"},
      {"defs/inspector.def", "font", "bold italic 12px Arial", {{"/<line-height>", "2"}},
       "bold italic 12px/2 Arial"},
      {"", "font-family", "Arial, \"Times New Roman\", serif", {{"<family-name>", "Georgia"}},
       "Arial, Georgia, serif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.def) + " " + c.property + ": " + c.value);
    model.Clients().Clear();
    if (*c.def) Load(c.def);
    else LoadLevel2();
    ShowRule(std::string("{ ") + c.property + ": " + c.value + " }");
    for (const auto& [member, value] : c.edits) {
      updates.clear();
      ASSERT_TRUE(model.PropertyValueChanged(Member(c.property, member), value));
    }
    EXPECT_EQ(Row(c.property).Value, c.result);
    EXPECT_EQ(updates, std::vector<std::string>{std::string(c.property) + "=" + c.result});
    std::string expected = std::string("{ ") + c.property + ": " + c.value + " }";
    ASSERT_TRUE(SetBlockProperty(c.property, c.result, expected));
    EXPECT_EQ(model.GetRuleText(), expected);
  }
  // A value whose members were not edited is written as it was, blanks and all.
  model.Clients().Clear();
  LoadLevel2();
  ShowRule("{ margin: auto  1px; color: red }");
  ASSERT_TRUE(model.PropertyValueChanged(Row("color"), "blue"));
  std::string expected = "{ margin: auto  1px; color: red }";
  ASSERT_TRUE(SetBlockProperty("color", "blue", expected));
  EXPECT_EQ(model.GetRuleText(), expected);
  EXPECT_NE(expected.find("margin: auto  1px;"), std::string::npos) << expected;
  // A value typed into the shorthand's row is laid out anew.
  ASSERT_TRUE(model.PropertyValueChanged(Row("margin"), "auto 2px 3px"));
  ASSERT_TRUE(model.PropertyValueChanged(Member("margin", "<length>"), "4px"));
  EXPECT_EQ(model.Rule().GetValue("margin"), "auto 4px 3px");
}

// The members of font-family make one list of families again, however much of the list one of them
// was given (the font picker hands a member the whole list it shows).
TEST_F(StyleInspectorModelTest, FontFamilyMembersMakeOneValidList) {
  LoadLevel2();
  struct Case {
    const char* rule;
    const char* member;
    const char* value;
    const char* combined;
  } cases[] = {
      {"Arial, sans-serif", "<family-name>", "Arial, sans-serif", "Arial, sans-serif"},
      {"Arial, sans-serif", "<generic-family>", "sans-serif, serif", "Arial, sans-serif, serif"},
      {"Arial", "<generic-family>", "monospace", "Arial, monospace"},
      {"\"Times New Roman\", serif", "<family-name>", "Times New Roman, Georgia", "\"Times New Roman\", Georgia, serif"},
      {"Arial, serif", "<generic-family>", "var(--fallback, serif)", "Arial, var(--fallback, serif)"},
      {"Arial, sans-serif", "<generic-family>", "sans-serif, serif !important", "Arial, sans-serif, serif !important"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    ShowRule(std::string("{ font-family: ") + c.rule + " }");
    updates.clear();
    ASSERT_TRUE(model.PropertyValueChanged(Member("font-family", c.member), c.value));
    EXPECT_EQ(Row("font-family").Value, c.combined);
    EXPECT_EQ(updates, std::vector<std::string>{std::string("font-family=") + c.combined});
    EXPECT_EQ(model.Rule().GetValue("font-family"), c.combined);
  }
}

// The rule's text after edits through the rows: exactly the text with the edited declaration set,
// added or removed, everything else as it was.
TEST_F(StyleInspectorModelTest, WritingBackChangesOnlyTheEditedDeclarations) {
  LoadLevel2();
  const char* const rules[] = {
      "{ color: red; background: url(data:image/png;base64,AAA) no-repeat; }",
      "{\r\n\tfont-family: \"Tom's Font\", serif;\r\n\tcontent: \"a;b}{ c\";\r\n\tcolor: red\r\n}",
      "{ margin: 0\r\n\t1px; /* note; with } brace */ padding: 2px !important }",
      "{ *color: red; color: blue; *margin: 1px; -moz-box-sizing: border-box }",
      "{ content: \"/*\"; color: red; /* x */ margin: 0 }",
      "{}",
  };
  const std::pair<const char*, const char*> edits[] = {
      {"color", "green"}, {"margin", ""}, {"border", "1px solid"}, {"width", "10%"}, {"color", ""},
  };
  for (const char* rule : rules) {
    for (const auto& [name, value] : edits) {
      SCOPED_TRACE(std::string(rule) + " <- " + name + ": " + value);
      model.AutoValidate = false;
      ShowRule(rule);
      std::string expected = rule;
      if (model.Rule().GetValue(name) != value) {
        ASSERT_TRUE(SetBlockProperty(name, value, expected));
      }
      model.PropertyValueChanged(Row(name), value);
      EXPECT_EQ(model.GetRuleText(), expected);
    }
  }
  // Two edits in a row, one of them a member: each declaration once, the rest untouched.
  ShowRule("{ /* keep */ color: red;  margin : 0 ; }");
  model.PropertyValueChanged(Row("color"), "blue");
  model.PropertyValueChanged(Member("border", "<length>"), "2px");
  std::string expected = "{ /* keep */ color: red;  margin : 0 ; }";
  SetBlockProperty("color", "blue", expected);
  SetBlockProperty("border", "2px", expected);
  EXPECT_EQ(model.GetRuleText(), expected);
  EXPECT_EQ(expected.find("{ /* keep */ color: blue;  margin : 0 ;"), 0u);
  // A rule given as declarations is written whole.
  TkqCssRule declarations;
  declarations.Add("color", "red");
  model.SetRule(declarations);
  model.BuildRows();
  model.PropertyValueChanged(Row("width"), "1px");
  EXPECT_EQ(model.GetRuleText(), "{\r\ncolor: red;\r\nwidth: 1px;\r\n}");
  model.ClearValues();
  EXPECT_EQ(model.Rule().Count(), 0);
  EXPECT_EQ(Row("color").Value, "");
}

TEST_F(StyleInspectorModelTest, TheSpinnerStepsNumbersAndLeavesOtherValues) {
  LoadLevel2();
  ShowRule("{ margin-left: -1.5em; float: left }");
  TkqStyleRow& width = Row("width");
  EXPECT_TRUE(model.WantsSpinner(width)) << "empty, and a length type";
  ASSERT_TRUE(model.SpinStep(width, true));
  EXPECT_EQ(width.Value, "1px");
  width.Value = "0";
  ASSERT_TRUE(model.SpinStep(width, false));
  EXPECT_EQ(width.Value, "-1px");
  ASSERT_TRUE(model.SpinStep(Row("margin-left"), true));
  EXPECT_EQ(Row("margin-left").Value, "-0.5em");
  EXPECT_EQ(updates, (std::vector<std::string>{"width=1px", "width=-1px", "margin-left=-0.5em"}));
  EXPECT_EQ(model.Rule().GetValue("margin-left"), "-0.5em");
  // Not numbers: nothing changes, nothing is reported, the spinner goes.
  updates.clear();
  width.Value = "auto";
  EXPECT_FALSE(model.WantsSpinner(width));
  EXPECT_FALSE(model.SpinStep(width, true));
  EXPECT_EQ(width.Value, "auto");
  EXPECT_FALSE(model.WantsSpinner(Row("float")));
  EXPECT_FALSE(model.WantsSpinner(Row("color"))) << "a colour row has its button instead";
  EXPECT_TRUE(updates.empty());
  // No unit for a type that is no length.
  TkqStyleRow& zIndex = Row("z-index");
  ASSERT_TRUE(model.SpinStep(zIndex, false));
  EXPECT_EQ(zIndex.Value, "-1");
}

TEST_F(StyleInspectorModelTest, PickListsAndTheirEntries) {
  LoadLevel2();
  ShowRule("{ color: red }");
  TkqStyleRow& color = Row("color");
  model.FillPickList(color);
  ASSERT_FALSE(color.DisplayValues.empty());
  EXPECT_EQ(color.DisplayValues[0].Kind, dvk::Action) << "actions first";
  EXPECT_EQ(color.DisplayValues[0].Text, "Color...");
  bool inherit = false;
  int colorEntry = -1;
  for (size_t i = 0; i < color.DisplayValues.size(); ++i) {
    inherit |= color.DisplayValues[i].Kind == dvk::Inherit;
    if (color.DisplayValues[i].Kind == dvk::Color && colorEntry < 0) colorEntry = static_cast<int>(i);
  }
  EXPECT_TRUE(inherit);
  // Members get no "inherit".
  TkqStyleRow& borderColor = Member("border", "<color>");
  model.FillPickList(borderColor);
  for (const auto& e : borderColor.DisplayValues) EXPECT_NE(e.Kind, dvk::Inherit);

  // A colour entry is written as CSS text (or its system colour name).
  ASSERT_GE(colorEntry, 0);
  model.PreviousValue = "red";
  ASSERT_TRUE(model.ChooseEntry(color, colorEntry));
  EXPECT_EQ(color.Value, model.Rule().GetValue("color"));
  EXPECT_NE(color.Value, color.DisplayValues[static_cast<size_t>(colorEntry)].Value) << "not the decimal colour";

  // The action entry runs the host's picker: cancelled, the row keeps its value and nothing is
  // reported; accepted, its output is the value.
  updates.clear();
  color.Value = "red";
  model.PreviousValue = "red";
  std::string answer, expectedIn = "red";
  int asked = 0;
  def.OnCustomAction = [&](TObject*, TkqCustomStyleAction action, const std::string& in, std::string& out) {
    ++asked;
    EXPECT_EQ(action, TkqCustomStyleAction::csaColor);
    EXPECT_EQ(in, expectedIn);
    out = answer;
  };
  EXPECT_FALSE(model.ChooseEntry(color, 0));
  EXPECT_EQ(color.Value, "red");
  EXPECT_TRUE(updates.empty());
  answer = "#00FF00";
  EXPECT_TRUE(model.ChooseEntry(color, 0));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(color.Value, "#00FF00");
  EXPECT_EQ(updates, std::vector<std::string>{"color=#00FF00"});
  // "Color..." typed or double-clicked in the row runs the same action.
  color.Value = "Color...";
  answer = "blue";
  model.PreviousValue = expectedIn = "#00FF00";
  EXPECT_TRUE(model.PropertyValueChanged(color, "Color..."));
  EXPECT_EQ(color.Value, "blue");

  // A pattern with no entries gets the placeholder, which puts the previous value back.
  Load("defs/inspector.def");
  ShowRule("{ width: 3px }");
  TkqStyleRow& family = Member("font", "<family-name>");
  model.FillPickList(family);
  ASSERT_EQ(family.DisplayValues.size(), 1u);
  EXPECT_EQ(family.DisplayValues[0].Text, "(empty)");
  family.Value = "typed";
  model.PreviousValue = "before";
  updates.clear();
  EXPECT_FALSE(model.ChooseEntry(family, 0));
  EXPECT_EQ(family.Value, "before");
  EXPECT_TRUE(updates.empty());
}

}  // namespace
