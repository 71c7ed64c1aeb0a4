// The value pickers opened from the completion list and the style inspector, through the real main
// window and the system's keyboard: once a picker is closed, the keys go on where they went before.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "MainWindowFixture.h"
#include "TestSupport.h"
#include "app/pickers/ColorPicker.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/LengthDialogs.h"
#include "app/inspector/StyleInspector.h"
#include "grids/InspectorRows.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "core/Settings.h"
#include "editor/InsightPopup.h"
#include "editor/StyleMemo.h"
#include "WhenShown.h"

namespace {

const std::string kMainPickersTestBase = "Software\\Kellamy\\MarvaneTest\\MainPickers";

class MainPickersTest : public MainWindowFixture {
protected:
  MainPickersTest() : MainWindowFixture(kMainPickersTestBase) {}
  void SetUp() override {
    MainWindowFixture::SetUp();
    SetSetting(sidShowPreview, false);
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    FreeColorPicker();
    FreeFontPicker();
  }
  // The sheet in the editor, its caret at the external offset, the editor focused and in front.
  void Edit(const std::string& sheet, int32_t at) {
    SetForegroundWindow(form->Handle());
    StyleMemo->SetText(sheet);
    StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(at));
    StyleMemo->SetFocus();
    gui::PumpUntilIdle();
  }
  // Selects the completion list's line that begins with caption; false when it has none.
  static bool SelectLine(const std::string& caption) {
    for (int i = 0; i < StyleInsight->Count(); ++i) {
      TkqInsightRecord r;
      if (StyleInsight->GetItemRecord(i, r) && r.Text.rfind(caption, 0) == 0) {
        StyleInsight->SetItemIndex(i);
        return true;
      }
    }
    return false;
  }
};

// Each picker behind the value list's entries, chosen with Enter and closed with its OK: the value
// goes in at the caret, and the next key typed lands right behind it.
TEST_F(MainPickersTest, KeysTypedAfterAPickerOfTheCompletionListGoOnInTheEditor) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  TempDir dir;
  const std::string image = dir.Write("logo.png", "");
  struct Case {
    const char* typed;
    const char* entry;
    std::function<std::unique_ptr<WhenShown>()> script;
  } cases[] = {
      {"border-color: ", "Color",
       [] {
         return WhenShown::Form<TfColorPicker>([](TfColorPicker& picker) {
           picker.SelectColor(static_cast<TColor>(0x0000FF));
           picker.OKClick();
         });
       }},
      {"font-family: ", "Font", [] {
         return WhenShown::Form<TfFontPicker>([](TfFontPicker& picker) {
           picker.SetValue("Arial, serif");
           picker.OKClick();
         });
       }},
      {"width: ", "Length",
       [] {
         return WhenShown::Form<TfLengthDlg>([](TfLengthDlg& dlg) {
           dlg.txtLength->SetText("3");
           dlg.btnOK->Click();
         });
       }},
      {"width: ", "Percentage",
       [] {
         return WhenShown::Form<TfPercentageDlg>([](TfPercentageDlg& dlg) {
           dlg.txtValue->SetText("75");
           dlg.btnOK->Click();
         });
       }},
      {"background-image: ", "URL", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Edit("p {\n  \n}\n", 6);
    gui::SendInputText(c.typed);
    ASSERT_TRUE(gui::PumpUntil([] { return StyleInsight->Showing(); }, 3000)) << "the value list comes up";
    ASSERT_TRUE(SelectLine(c.entry));
    const std::string typed = StyleMemo->GetText();
    {
      std::unique_ptr<WhenShown> run = c.script ? c.script() : nullptr;
      std::vector<gui::DialogScript::Answer> answers;
      if (!c.script) answers.push_back([&](TCommonDialog& d) {
        dynamic_cast<TOpenDialog&>(d).FileName = image;
        return true;
      });
      gui::DialogScript files(std::move(answers));
      gui::SendInputKey(VK_RETURN);
      gui::PumpUntilIdle();
      if (run) {
        EXPECT_TRUE(run->Ran());
      }
    }
    std::string text = StyleMemo->GetText();
    EXPECT_NE(text, typed) << "the picker's value went in";
    EXPECT_EQ(GetFocus(), StyleMemo->Handle()) << "the keys go to the editor";
    text.insert(static_cast<size_t>(StyleMemo->Model().ToExternal(StyleMemo->CaretOffset())), "x");
    gui::SendInputText("x");
    EXPECT_EQ(StyleMemo->GetText(), text) << "the key typed lands at the caret";
  }
}

}  // namespace

namespace {

// The colour picker run by the inspector's "Color..." entry, taken by the keyboard from the row's
// list and closed with its OK: the keys go on to the inspector's cell.
TEST_F(MainPickersTest, KeysTypedAfterAPickerOfTheInspectorGoOnInItsCell) {
  Create();
  ASSERT_FALSE(HasFatalFailure());
  Edit("p { color: blue }\n", 4);
  form->LoadRuleAtCaret();
  gui::PumpUntilIdle();
  TkqStyleInspector& inspector = *form->kqStyleInspector;
  TgxInspectorRow* row = inspector.FindPropertyRow("color");
  ASSERT_NE(row, nullptr);
  inspector.SetFocusedNode(row->Node());
  inspector.SetFocus();
  gui::PumpUntilIdle();
  ASSERT_NE(inspector.Editor(), nullptr);
  auto ok = WhenShown::Form<TfColorPicker>([](TfColorPicker& picker) {
    picker.SelectColor(static_cast<TColor>(0x0000FF));
    picker.OKClick();
  });
  gui::PressKey(*inspector.Editor(), VK_DOWN, ssAlt);
  gui::PressKey(*inspector.Editor(), VK_HOME);
  gui::PressKey(*inspector.Editor(), VK_RETURN);
  gui::PumpUntilIdle();
  EXPECT_TRUE(ok->Ran());
  EXPECT_NE(StyleMemo->GetText().find("color: Red"), std::string::npos) << StyleMemo->GetText();
  EXPECT_TRUE(inspector.HasFocusWithin()) << "the keys go to the inspector";
  ASSERT_NE(inspector.Editor(), nullptr);
  EXPECT_EQ(GetFocus(), inspector.Editor()->Handle()) << "to the cell's editor";
}

}  // namespace
