// The style inspector on screen with "CSS Level 2": a loaded rule in its rows, edits reported once,
// bad values flagged, shorthands spread, the spinner and the colour swatch, categorized mode.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/StyleInspector.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"
#include "core/CssText.h"

namespace {

class StyleInspectorTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 380, 480);
    inspector = new TkqStyleInspector(form.get());
    inspector->SetName("StyleInspector1");
    inspector->SetParent(form.get());
    inspector->SetBounds(4, 4, 352, 430);
    inspector->SetDividerPos(121);
    inspector->OnPropertyUpdated = [this](TObject* sender, const std::string& p, const std::string& v) {
      EXPECT_EQ(sender, inspector);
      updates.push_back(p + "=" + v);
    };
    inspector->OnProperty = [this](TObject*, const std::string& p) { focused.push_back(p); };
    inspector->OnValidate = [this](TObject*, const std::string& p, const std::string& v, const std::string& e, bool ok) {
      checks.push_back(p + "=" + v + (ok ? " ok" : " bad: " + e));
    };
    inspector->SetStyleDefinition(&def);
  }
  void Show() {
    form->Show();
    SetForegroundWindow(form->Handle());
    inspector->SetFocus();
    gui::PumpUntilIdle();
  }
  TgxInspectorRow* Row(const std::string& property) {
    TgxInspectorRow* row = inspector->FindPropertyRow(property);
    EXPECT_NE(row, nullptr) << property;
    return row;
  }
  std::string Text(TgxInspectorRow* row) { return row ? row->GetEditText() : "(none)"; }
  // Focuses the row and types Value over its text, ending with Enter.
  void Type(const std::string& property, const std::string& value) {
    inspector->SetFocusedNode(Row(property)->Node());
    inspector->SetFocus();
    gui::PumpUntilIdle();
    ASSERT_NE(inspector->Editor(), nullptr);
    ASSERT_TRUE(inspector->Editor()->Showing());
    inspector->Editor()->Perform(EM_SETSEL, 0, -1);
    gui::TypeText(*inspector->Editor(), value);
    gui::PressKey(*inspector->Editor(), VK_RETURN);
  }
  TkqStyleDefinition def{nullptr};
  std::unique_ptr<TForm> form;
  TkqStyleInspector* inspector = nullptr;
  std::vector<std::string> updates, focused, checks;
};

TEST_F(StyleInspectorTest, ALoadedRuleShowsItsDeclarationsInTheRightRows) {
  focused.clear();
  inspector->LoadRuleText("{\r\n  color: red; /* brand */\r\n  width: 10px;\r\n  border: 1px solid blue;\r\n}");
  EXPECT_EQ(focused, std::vector<std::string>{"border"}) << "the first row is focused and told";
  // Assigned properties first, alphabetically; then the others.
  std::vector<std::string> first;
  for (int i = 0; i < 4; ++i) first.push_back(inspector->Items(i) ? static_cast<TgxInspectorRowNode*>(inspector->Items(i))->Row->Caption() : "");
  EXPECT_EQ(first, (std::vector<std::string>{"border", "color", "width", "azimuth"}));
  EXPECT_EQ(Text(Row("color")), "red");
  EXPECT_EQ(Text(Row("width")), "10px");
  EXPECT_EQ(Text(Row("border")), "1px solid blue");
  EXPECT_EQ(Text(Row("height")), "");
  // The shorthand's members hold its parts.
  TgxInspectorNode* border = Row("border")->Node();
  ASSERT_EQ(border->Count(), 16);
  EXPECT_EQ(Text(static_cast<TgxInspectorRowNode*>(border->Items(0))->Row), "1px");
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(border->Items(0))->Row->Caption(), "(length)");
  EXPECT_EQ(Text(static_cast<TgxInspectorRowNode*>(border->Items(14))->Row), "blue");
  EXPECT_EQ(inspector->NodeKind(border), srk::Shortcut);
  EXPECT_EQ(inspector->NodeKind(Row("color")->Node()), srk::Property);
  border->Expand(false);
  inspector->SetFocusedNode(Row("color")->Node());
  Show();
  gui::CaptureToFile(*form, "style-inspector");
  // "red" on a colour row: a red swatch left of the text.
  TBitmap shot;
  gui::CaptureToBitmap(*inspector, shot);
  const TRect r = inspector->GetNodeRect(Row("border")->Node()->Items(14));
  ASSERT_GE(r.Top, 0);
  EXPECT_EQ(gui::PixelOf(shot, inspector->DividerPos() + 8, r.Top + r.Height() / 2), static_cast<TColor>(0xFF0000) /* blue */)
      << "the member (color) shows its swatch";
  // Without a definition no rows remain and the empty name is told.
  focused.clear();
  inspector->SetStyleDefinition(nullptr);
  inspector->LoadRuleText("{ color: red }");
  EXPECT_EQ(inspector->Count(), 0);
  EXPECT_EQ(focused.back(), "");
}

TEST_F(StyleInspectorTest, AnEditIsReportedOnceWithItsPropertyAndValue) {
  inspector->LoadRuleText("{ color: red; /* keep */ width: 10px }");
  Show();
  updates.clear();
  Type("width", "20px");
  EXPECT_EQ(updates, std::vector<std::string>{"width=20px"});
  std::string expected = "{ color: red; /* keep */ width: 10px }";
  SetBlockProperty("width", "20px", expected);
  EXPECT_EQ(inspector->GetRuleText(), expected);
  EXPECT_EQ(expected.find("{ color: red; /* keep */ width: 20px"), 0u);
  // Moving on reports nothing more.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  gui::PressKey(*inspector->Editor(), VK_UP);
  EXPECT_EQ(updates.size(), 1u);
  // A shorthand typed whole is reported whole.
  Type("font-family", "\"Times New Roman\", serif");
  EXPECT_EQ(updates.back(), "font-family=\"Times New Roman\", serif");
  EXPECT_EQ(updates.size(), 2u);
}

TEST_F(StyleInspectorTest, ABadValueIsFlaggedAndStillApplied) {
  inspector->LoadRuleText("{ width: 10px }");
  Show();
  checks.clear();
  Type("width", "wide");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].rfind("width=wide bad: ", 0), 0u) << checks[0];
  EXPECT_GT(checks[0].size(), 16u) << "with an error text";
  EXPECT_EQ(updates, std::vector<std::string>{"width=wide"});
  checks.clear();
  Type("width", "12em");
  EXPECT_EQ(checks, std::vector<std::string>{"width=12em ok"});
}

TEST_F(StyleInspectorTest, AShorthandIsSpreadOverItsMembers) {
  inspector->LoadRuleText("{ color: red }");
  Show();
  Type("border", "2px dashed green");
  EXPECT_EQ(updates, std::vector<std::string>{"border=2px dashed green"});
  TgxInspectorNode* border = Row("border")->Node();
  std::vector<std::string> members;
  for (int i = 0; i < border->Count(); ++i) {
    TgxInspectorRow* m = static_cast<TgxInspectorRowNode*>(border->Items(i))->Row;
    if (!Text(m).empty()) members.push_back(m->Caption() + "=" + Text(m));
  }
  EXPECT_EQ(members, (std::vector<std::string>{"(length)=2px", "(dashed)=dashed", "(color)=green"}));
  // Editing a member rebuilds the shorthand.
  border->Expand(false);
  TgxInspectorNode* length = border->Items(0);
  inspector->SetFocusedNode(length);
  gui::PumpUntilIdle();
  inspector->Editor()->Perform(EM_SETSEL, 0, -1);
  gui::TypeText(*inspector->Editor(), "4px");
  gui::PressKey(*inspector->Editor(), VK_RETURN);
  EXPECT_EQ(updates.back(), "border=4px dashed green");
  EXPECT_EQ(Text(Row("border")), "4px dashed green");
}

TEST_F(StyleInspectorTest, TheSpinnerStepsTheFocusedNumber) {
  inspector->LoadRuleText("{ margin-left: -1.5em; float: left }");
  Show();
  inspector->SetFocusedNode(Row("margin-left")->Node());
  gui::PumpUntilIdle();
  ASSERT_NE(inspector->Spinner(), nullptr);
  ASSERT_TRUE(inspector->Spinner()->Visible());
  // A real click on the upper half.
  const TPoint upper{inspector->Spinner()->Width() / 2, 2};
  gui::Click(*inspector->Spinner(), upper);
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(Row("margin-left")), "-0.5em");
  inspector->SpinnerClick(false);
  EXPECT_EQ(Text(Row("margin-left")), "-1.5em");
  EXPECT_EQ(updates, (std::vector<std::string>{"margin-left=-0.5em", "margin-left=-1.5em"}));
  EXPECT_EQ(inspector->Editor()->Text(), "-1.5em");
  gui::CaptureToFile(*form, "style-inspector-spinner");
  // "left" is no number: no spinner there; a colour row has its editor button instead.
  inspector->SetFocusedNode(Row("float")->Node());
  gui::PumpUntilIdle();
  EXPECT_FALSE(inspector->Spinner()->Visible());
  inspector->SetFocusedNode(Row("color")->Node());
  gui::PumpUntilIdle();
  EXPECT_TRUE(inspector->EditorButton()->Visible());
  EXPECT_FALSE(inspector->Spinner()->Visible());
}

TEST_F(StyleInspectorTest, TheEditorButtonRunsThePicker) {
  inspector->LoadRuleText("{ color: red }");
  std::string answer = "#008000", expectedIn = "red";
  def.OnCustomAction = [&](TObject*, TkqCustomStyleAction action, const std::string& in, std::string& out) {
    EXPECT_EQ(action, TkqCustomStyleAction::csaColor);
    EXPECT_EQ(in, expectedIn);
    out = answer;
  };
  Show();
  inspector->SetFocusedNode(Row("color")->Node());
  gui::PumpUntilIdle();
  ASSERT_TRUE(inspector->EditorButton()->Visible());
  gui::Click(*inspector->EditorButton(), {5, 5});
  gui::PumpUntilIdle();
  EXPECT_EQ(updates, std::vector<std::string>{"color=#008000"});
  EXPECT_EQ(Text(Row("color")), "#008000");
  // Cancelled: nothing changes.
  answer.clear();
  expectedIn = "#008000";
  inspector->EditorButtonClick();
  EXPECT_EQ(updates.size(), 1u);
  EXPECT_EQ(Text(Row("color")), "#008000");
}

TEST_F(StyleInspectorTest, CategorizedRowsKeepFocusAndExpansion) {
  inspector->LoadRuleText("{ width: 10px; color: red }");
  Show();
  inspector->SetFocusedNode(Row("width")->Node());
  Row("border")->Node()->Expand(false);
  inspector->SetCategorized(true);
  EXPECT_EQ(inspector->CurrentPropertyName(), "width");
  TgxInspectorNode* box = inspector->FindGroupRow("Box")->Node();
  EXPECT_TRUE(box->Expanded());
  EXPECT_EQ(inspector->NodeKind(box), srk::Group);
  EXPECT_TRUE(Row("border")->Node()->Expanded()) << "an expanded shortcut stays expanded";
  EXPECT_EQ(Row("width")->Node()->Parent(), box);
  // Keys typed on a group row are dropped.
  inspector->SetFocusedNode(box);
  gui::PumpUntilIdle();
  updates.clear();
  gui::TypeText(*inspector, "x");
  EXPECT_TRUE(updates.empty());
  EXPECT_EQ(inspector->FindGroupRow("Box")->Caption(), "Box");
  gui::CaptureToFile(*form, "style-inspector-categorized");
  // And back.
  inspector->SetFocusedNode(Row("color")->Node());
  inspector->SetCategorized(false);
  EXPECT_EQ(inspector->CurrentPropertyName(), "color");
  EXPECT_EQ(static_cast<TgxInspectorRowNode*>(inspector->Items(0))->Row->Caption(), "color");
}

TEST_F(StyleInspectorTest, TheFirstLoadOpensTheGroupOfTheFirstDeclaration) {
  inspector->SetCategorized(true);
  inspector->LoadRuleText("{ color: red; width: 1px }");
  TgxInspectorRow* group = inspector->FindGroupRow("Color and Background");
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->Node()->Expanded());
  EXPECT_FALSE(inspector->FindGroupRow("Box")->Node()->Expanded());
  // Only the first load does.
  group->Node()->Collapse(false);
  inspector->LoadRuleText("{ width: 1px }");
  EXPECT_FALSE(inspector->FindGroupRow("Box")->Node()->Expanded());
}

}  // namespace
