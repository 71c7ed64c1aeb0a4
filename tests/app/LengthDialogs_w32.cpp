// The length and percentage dialogs shown modally, driven as a user would.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/pickers/LengthDialogs.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"

namespace {

// The settings backend is a memory one with the default unit px. TearDown removes it so later
// tests do not read it.
class LengthDialogsTest : public testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend);
    SetSetting(sidDefaultUnit, "px");
  }
  void TearDown() override { SetSettingsBackend(nullptr); }
  TMemorySettingsBackend backend;
};

}  // namespace

TEST_F(LengthDialogsTest, LengthsRoundTripThroughTheDialog) {
  struct Case {
    const char* in;
    const char* number;
    const char* unit;
    const char* out;
  } cases[] = {
      {"1.5em", "1.5", "em", "1.5em"},
      {"-2px", "-2", "px", "-2px"},
      {"12em", "12", "em", "12em"},
      {"auto", "0", "px", "0px"},  // no length: the dialog keeps its start values
  };
  for (const Case& c : cases) {
    TfLengthDlg dlg(nullptr);
    dlg.SetValue(c.in);
    EXPECT_EQ(dlg.txtLength->Text(), c.number) << c.in;
    EXPECT_EQ(dlg.cboUnits->Text(), c.unit) << c.in;
    // The lambda runs inside the modal loop; Return in the number edit closes the dialog with OK.
    TModalResult r = gui::RunModal(dlg, [&] { gui::PressKey(*dlg.txtLength, VK_RETURN); });
    EXPECT_EQ(r, mrOk) << c.in;
    EXPECT_EQ(dlg.GetValue(), c.out) << c.in;
  }
}

TEST_F(LengthDialogsTest, TheDefinitionsUnitsFillTheListInReverse) {
  TkqStyleDefinition def(nullptr);
  ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
  std::vector<std::string> units;
  // The units come from the CSS Level 2 definition file. The combo lists them reversed, so item 0
  // is the definition's last unit.
  ASSERT_TRUE(def.ExpandKnownType("<units>", units));
  TfLengthDlg dlg(nullptr);
  dlg.SetDefinition(&def);
  ASSERT_EQ(dlg.cboUnits->Items().Count(), static_cast<int>(units.size()));
  EXPECT_EQ(dlg.cboUnits->Items().Get(0), units.back());
  EXPECT_EQ(dlg.cboUnits->Text(), "px") << "the shown unit stays";
}

TEST_F(LengthDialogsTest, TypingAndSteppingKeepTheNumberANumber) {
  TfLengthDlg dlg(nullptr);
  dlg.SetValue("1.5em");
  TModalResult r = gui::RunModal(dlg, [&] {
    dlg.txtLength->SetText("");
    gui::TypeText(*dlg.txtLength, "4x.5a");
    EXPECT_EQ(dlg.txtLength->Text(), "4.5") << "letters are dropped";
    gui::PressKey(*dlg.txtLength, VK_UP);
    EXPECT_EQ(dlg.txtLength->Text(), "1") << "a fraction steps from 0";
    gui::PressKey(*dlg.txtLength, VK_UP);
    EXPECT_EQ(dlg.txtLength->Text(), "2");
    // A click near the bottom of the up-down control is its down arrow; y = 3 hits the up arrow.
    gui::Click(*dlg.updLength, {8, dlg.updLength->Height() - 4});
    EXPECT_EQ(dlg.txtLength->Text(), "1") << "the down arrow";
    gui::Click(*dlg.updLength, {8, 3});
    EXPECT_EQ(dlg.txtLength->Text(), "2") << "the up arrow";
    gui::CaptureToFile(dlg, "length-dialog");
    gui::PressKey(*dlg.txtLength, VK_ESCAPE);
  });
  EXPECT_EQ(r, mrCancel);
}

TEST_F(LengthDialogsTest, OKNeedsAValidNumber) {
  TfLengthDlg dlg(nullptr);
  // Exactly one message box is expected and answered OK. The empty edit keeps the dialog open
  // without a box; only "1-2" raises one.
  MsgBoxScript boxes({mb::IdOK});
  TModalResult r = gui::RunModal(dlg, [&] {
    dlg.txtLength->SetText("");
    gui::Click(*dlg.btnOK, {5, 5});
    EXPECT_TRUE(dlg.Visible()) << "an empty number keeps the dialog open";
    dlg.txtLength->SetText("1-2");  // as pasted
    gui::Click(*dlg.btnOK, {5, 5});
    EXPECT_TRUE(dlg.Visible());
    dlg.txtLength->SetText("3");
    gui::Click(*dlg.btnOK, {5, 5});
  });
  EXPECT_EQ(r, mrOk);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "1-2 is not a valid number.");
  // No unit was picked, so the default px shown in the combo is appended to "3".
  EXPECT_EQ(dlg.GetValue(), "3px");
}

TEST_F(LengthDialogsTest, PercentagesStepAndKeepTheirSign) {
  TfPercentageDlg dlg(nullptr);
  dlg.SetValue("50");
  // A bare number is shown with a percent sign added.
  EXPECT_EQ(dlg.txtValue->Text(), "50%");
  TModalResult r = gui::RunModal(dlg, [&] {
    gui::PressKey(*dlg.txtValue, VK_UP);
    EXPECT_EQ(dlg.txtValue->Text(), "51%");
    gui::PressKey(*dlg.txtValue, VK_DOWN);
    gui::PressKey(*dlg.txtValue, VK_DOWN);
    EXPECT_EQ(dlg.txtValue->Text(), "49%");
    gui::Click(*dlg.updValue, {8, 3});
    EXPECT_EQ(dlg.txtValue->Text(), "50%");
    gui::CaptureToFile(dlg, "percentage-dialog");
    dlg.txtValue->SetText("");
    gui::Click(*dlg.btnOK, {5, 5});
    EXPECT_TRUE(dlg.Visible()) << "OK with an empty edit keeps the dialog open";
    gui::TypeText(*dlg.txtValue, "75");
    gui::Click(*dlg.btnOK, {5, 5});
  });
  EXPECT_EQ(r, mrOk);
  EXPECT_EQ(dlg.GetValue(), "75%");
  dlg.SetValue("50px");
  // "50px" is not a percentage, so the edit is left empty.
  EXPECT_EQ(dlg.txtValue->Text(), "");
}
