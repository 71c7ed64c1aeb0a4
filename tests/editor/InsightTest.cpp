// The completion list's rules and the style insight's lists: the delay, size, search as the user
// types, the text that a taken entry inserts, the triggers, and the property and value lists of a
// shipped definition (action entries first, colours with swatches, fonts with samples).
#include <gtest/gtest.h>

#include <algorithm>

#include "TestSupport.h"
#include "classlib/StringList.h"
#include "core/CssColors.h"
#include "core/FontListHooks.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"
#include "editor/InsightList.h"
#include "editor/StyleInsight.h"

namespace {

// Builds records that carry only their Text, in the given order, so the list helpers can be tested
// without loading a definition.
TkqInsightRecordArray Lines(std::initializer_list<const char*> texts) {
  TkqInsightRecordArray r;
  for (const char* t : texts) r.emplace_back().Text = t;
  return r;
}

// The editor as the list sees it: the text before the caret and the selection.
struct FakeEditor : TStyleInsightEditor {
  std::string before;          // the text up to the caret
  bool insideRule = false;
  std::string property;
  bool selection = false;
  char after = 0;
  bool CaretInsideRule() override { return insideRule; }
  // Yields 0 for an empty text, so the model is told "no character" instead of reading before the
  // string.
  char CharBeforeCaret() override { return before.empty() ? 0 : before.back(); }
  // Skips trailing blanks, tabs and line breaks: for "h1 { color:  " it returns ':', so a case
  // with extra blanks still reports the colon.
  char FindNonBlank() override {
    const size_t p = before.find_last_not_of(" \t\r\n");
    return p == std::string::npos ? 0 : before[p];
  }
  std::string GetPropertyAtCaret() override { return property; }
  bool HasSelection() override { return selection; }
  char CharAfterSelection() override { return after; }
};

// Installs an in-memory settings backend and clears the cache before loading, so settings changed
// by a test such as the colour format never reach other tests; the destructor removes the backend
// again. A failed load is only EXPECTed, so the test still runs on.
struct Definition {
  TMemorySettingsBackend backend;
  TkqStyleDefinition def{nullptr};
  Definition(const char* file = "CSS Level 2.def") {
    SetSettingsBackend(&backend);
    ClearSettingsCache();
    EXPECT_TRUE(def.LoadFromFile(FixturePath(std::string("../../data/cssdefs/") + file)));
  }
  ~Definition() {
    SetSettingsBackend(nullptr);
    ClearSettingsCache();
  }
};

}  // namespace

TEST(InsightList, DelaySizeAndSearch) {
  // A delay under 250 is raised to 250, and a larger one is kept.
  EXPECT_EQ(insight::ClampDelay(100), 250);
  EXPECT_EQ(insight::ClampDelay(1500), 1500);
  // The height has a floor of four lines and a cap of eight: 3 items at 16 give 4*16 = 64, 8 at 16
  // give 128, and 200 at 18 give 8*18 = 144.
  EXPECT_EQ(insight::ListHeight(3, 16), 64) << "a short list has one empty line more";
  EXPECT_EQ(insight::ListHeight(8, 16), 128);
  EXPECT_EQ(insight::ListHeight(200, 18), 144);
  EXPECT_EQ(insight::LongestText(Lines({"top", "bottom", "margin"})), 1) << "the first of equal lengths";
  // LongestText gives the index of the longest text, or -1 for an empty array.
  EXPECT_EQ(insight::LongestText({}), -1);

  // FindPrefix ignores case and returns the first match: "col" gives 2 ("color", ahead of
  // "COLUMNS"), "COLU" gives 4, and an empty prefix matches the first line.
  const TkqInsightRecordArray lines = Lines({"clear", "clip", "color", "content", "COLUMNS"});
  EXPECT_EQ(insight::FindPrefix(lines, "col"), 2);
  EXPECT_EQ(insight::FindPrefix(lines, "COLU"), 4);
  EXPECT_EQ(insight::FindPrefix(lines, "cx"), -1);
  EXPECT_EQ(insight::FindPrefix(lines, ""), 0);

  // RestAfterFilter drops the typed part regardless of case; a filter that is not a prefix returns
  // the whole text, and a complete match returns "".
  EXPECT_EQ(insight::RestAfterFilter("font-size", "fo"), "nt-size");
  EXPECT_EQ(insight::RestAfterFilter("font-size", "FO"), "nt-size");
  EXPECT_EQ(insight::RestAfterFilter("font-size", ""), "font-size");
  EXPECT_EQ(insight::RestAfterFilter("font-size", "xy"), "font-size");
  EXPECT_EQ(insight::RestAfterFilter("top", "top"), "");

  EXPECT_TRUE(insight::IsTrigger(TkqStyleInsightModel::kTriggers, '{'));
  // The check ignores case, since 'B' is found in "ab".
  EXPECT_TRUE(insight::IsTrigger("ab", 'B'));
  EXPECT_FALSE(insight::IsTrigger(TkqStyleInsightModel::kTriggers, ':'));
}

TEST(StyleInsight, TriggersDecideTheList) {
  Definition d;
  FakeEditor editor;
  TkqStyleInsightModel m;
  // Without a definition no trigger starts anything; without an editor only '{' does.
  EXPECT_FALSE(m.TriggerFired('{')) << "no definition: nothing";
  m.StyleDefinition = &d.def;
  EXPECT_TRUE(m.TriggerFired('{'));
  EXPECT_EQ(m.Mode, TkqStyleInsightModel::smProperties);
  EXPECT_FALSE(m.TriggerFired(' ')) << "without an editor only \"{\" starts the list";
  m.Editor = &editor;

  // Each row gives the text before the caret, the key, and whether the caret is inside a rule. A
  // blank or tab after ':' with a known property opens the values, and one after '{' or ';' opens
  // the properties. A blank after a finished value or after an unknown property opens nothing, and
  // neither does any key outside a rule.
  const struct {
    const char* before;
    char key;
    bool insideRule;
    const char* property;
    bool starts;
    TkqStyleInsightModel::TMode mode;
  } cases[] = {
      {"h1 { color:", ' ', true, "color", true, TkqStyleInsightModel::smValues},
      {"h1 { color:  ", '\t', true, "color", true, TkqStyleInsightModel::smValues},
      {"h1 { color: red;", ' ', true, "", true, TkqStyleInsightModel::smProperties},
      {"h1 {", ' ', true, "", true, TkqStyleInsightModel::smProperties},
      {"h1 { color: red", ' ', true, "color", false, TkqStyleInsightModel::smNone},
      {"h1 { x:", ' ', true, "", false, TkqStyleInsightModel::smNone},
      {"   ", ' ', false, "", false, TkqStyleInsightModel::smNone},
      {"h1 { color: red;", '\r', true, "", true, TkqStyleInsightModel::smProperties},
      {"h1 { }", '\r', false, "", false, TkqStyleInsightModel::smNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    editor.before = c.before;
    editor.insideRule = c.insideRule;
    editor.property = c.property;
    EXPECT_EQ(m.TriggerFired(c.key), c.starts);
    // One model is reused for every row, so a refused trigger has to set Mode back to smNone for
    // the row to pass.
    EXPECT_EQ(m.Mode, c.mode);
  }
  editor.before = "p { color:";
  editor.property = "color";
  ASSERT_TRUE(m.TriggerFired(' '));
  // PropertyName is taken from the editor's GetPropertyAtCaret when a values list starts.
  EXPECT_EQ(m.PropertyName, "color");
}

TEST(StyleInsight, PropertyListInsertsTheNameAndAColon) {
  Definition d;
  TkqStyleInsightModel m;
  m.StyleDefinition = &d.def;
  m.Mode = TkqStyleInsightModel::smProperties;
  ASSERT_TRUE(m.FillList());
  ASSERT_EQ(m.Records.size(), d.def.PropertyNames.size());
  EXPECT_EQ(m.Records[0].Text, d.def.PropertyNames[0]) << "in the file's order";
  // A property entry inserts its name, a colon and a blank, and the entries keep the definition's
  // order.
  EXPECT_EQ(m.Records[0].Value, d.def.PropertyNames[0] + ": ");
  EXPECT_EQ(m.Records[0].IconKind, sik::Property);
  std::string text;
  const int color = insight::FindPrefix(m.Records, "color");
  ASSERT_GE(color, 0);
  ASSERT_TRUE(m.GetInsertText(color, text));
  EXPECT_EQ(text, "color: ");
}

TEST(StyleInsight, ValueListsOfAColourAndAFontProperty) {
  Definition d;
  // Colours written as "#RRGGBB", not by their names.
  SetSetting(sidUseColorNames, false);
  SetSetting(sidColorFormat, static_cast<int>(cfHex));
  // Both hooks report the same two fonts, and only two font samples are expected below, so a font
  // named in both lists is listed once.
  SetUserFontsHook([](TStrings& fonts) {
    fonts.Add("Arial");
    fonts.Add("Verdana");
    return true;
  });
  SetScreenFontsHook([](TStrings& fonts) {
    fonts.Add("Arial");
    fonts.Add("Verdana");
    return true;
  });
  TkqStyleInsightModel m;
  m.StyleDefinition = &d.def;
  m.ShowValuesFor("color");
  ASSERT_FALSE(m.Records.empty());
  EXPECT_EQ(m.Mode, TkqStyleInsightModel::smValues);
  const TkqInsightRecord& first = m.Records.front();
  // The picker's action entry comes first, bold and shaded, and its text ends in "...".
  EXPECT_TRUE(first.Bold && first.Shaded) << "the action entry comes first: " << first.Text;
  EXPECT_EQ(first.Text.substr(first.Text.size() - 3), "...");
  auto red = std::find_if(m.Records.begin(), m.Records.end(), [](const TkqInsightRecord& r) { return r.Text == "Red"; });
  ASSERT_NE(red, m.Records.end());
  EXPECT_TRUE(red->ShowSwatch);
  // The swatch holds red in TColor order, 0x0000FF, with the bytes reversed from "#FF0000".
  EXPECT_EQ(red->SwatchColor, static_cast<TColor>(0x0000FF)) << "red in TColor order";
  EXPECT_EQ(red->Value, "#FF0000;");
  std::string text;
  ASSERT_TRUE(m.GetInsertText(static_cast<int>(red - m.Records.begin()), text));
  EXPECT_EQ(text, "#FF0000;") << "in the user's colour format";
  // The third argument is the text already typed: "re" keeps the colour name, while "#F" keeps the
  // hex form.
  ASSERT_TRUE(m.GetInsertText(static_cast<int>(red - m.Records.begin()), text, "re"));
  EXPECT_EQ(text, "Red;") << "a colour name begun by the user stays a name";
  ASSERT_TRUE(m.GetInsertText(static_cast<int>(red - m.Records.begin()), text, "#F"));
  EXPECT_EQ(text, "#FF0000;");
  // Checked only when the definition lists a system colour with a swatch; such a colour is
  // inserted by its name.
  auto system = std::find_if(m.Records.begin(), m.Records.end(),
                             [](const TkqInsightRecord& r) { return r.ShowSwatch && IsSystemColor(r.Text); });
  if (system != m.Records.end()) {
    EXPECT_EQ(system->Value, system->Text + ";");
    ASSERT_TRUE(m.GetInsertText(static_cast<int>(system - m.Records.begin()), text));
    EXPECT_EQ(text, system->Text + ";") << "a system colour keeps its name";
  }

  m.ShowValuesFor("font-family");
  const auto kinds = [&](auto pred) { return std::count_if(m.Records.begin(), m.Records.end(), pred); };
  EXPECT_EQ(kinds([](const TkqInsightRecord& r) { return r.FontSample && r.IconKind == sik::Font; }), 2);
  EXPECT_GT(kinds([](const TkqInsightRecord& r) { return r.IconKind == sik::GenericFont; }), 0);
  // An unknown property leaves no records, so nothing of the earlier list remains.
  m.ShowValuesFor("no-such-property");
  EXPECT_TRUE(m.Records.empty());
  // The font hooks are global, so they are removed before the next test.
  SetUserFontsHook(nullptr);
  SetScreenFontsHook(nullptr);
}

TEST(StyleInsight, ActionEntriesAndTheSemicolon) {
  Definition d;
  FakeEditor editor;
  TkqStyleInsightModel m;
  m.StyleDefinition = &d.def;
  m.ShowValuesFor("color");
  ASSERT_TRUE(m.Records.front().Shaded);
  std::string text;
  // The host's picker gives nothing: nothing is inserted.
  d.def.OnCustomAction = [](TObject*, TkqCustomStyleAction, const std::string&, std::string& out) { out.clear(); };
  EXPECT_FALSE(m.GetInsertText(0, text));
  d.def.OnCustomAction = [](TObject*, TkqCustomStyleAction a, const std::string&, std::string& out) {
    EXPECT_EQ(a, TkqCustomStyleAction::csaColor);
    out = "#123456";
  };
  // A picked colour gets the same ';' ending as a listed value.
  ASSERT_TRUE(m.GetInsertText(0, text));
  EXPECT_EQ(text, "#123456;");

  m.ShowValuesFor("display");
  const int block = insight::FindPrefix(m.Records, "block");
  ASSERT_GE(block, 0);
  m.Editor = &editor;
  // The ';' is left out only when a selection is replaced and a ';' already follows it. Without a
  // selection the ';' is always added, even if the next character is ';'.
  const struct {
    bool selection;
    char after;
    const char* text;
  } cases[] = {{false, ';', "block;"}, {true, ';', "block"}, {true, ' ', "block;"}, {true, 0, "block;"}};
  for (const auto& c : cases) {
    editor.selection = c.selection;
    editor.after = c.after;
    ASSERT_TRUE(m.GetInsertText(block, text));
    EXPECT_EQ(text, c.text) << c.selection << " " << c.after;
  }
}
