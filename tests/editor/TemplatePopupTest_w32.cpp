// Code templates in the editor under Xvfb: expansion on Ctrl+J, the pop-up list when no name ends
// at the caret (typed filter, keys, insert, escape), and auto-replace on a trigger key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "editor/CodeTemplates.h"
#include "editor/EditorBase.h"

namespace {

class Templates : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 520, 360);
    memo = new TkqSourceMemoBase(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(4, 4, 500, 320);
    TCodeTemplates& t = memo->Settings().CodeTemplates();
    t.AddMacro("bord", "border shorthand", false, "border: 1px solid;");
    t.AddMacro("col", "text colour", false, "color: ;");
    t.AddMacro("disp", "display block", false, "display: block;");
    t.AddMacro("mar", "margin and padding reset", false, "margin: 0;\r\npadding: 0;");
    form->Show();
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void TearDown() override { memo->Settings().CodeTemplates().Clear(); }

  std::unique_ptr<TForm> form;
  TkqSourceMemoBase* memo = nullptr;
};

}  // namespace

TEST_F(Templates, ANameBeforeTheCaretExpandsOnTheKey) {
  memo->SetText("a {\r\n  col");
  memo->SetSelection(11, 11);
  gui::PressKey(*memo, 'J', ssCtrl);
  EXPECT_EQ(memo->GetText(), "a {\r\n  color: ;");
  EXPECT_FALSE(memo->TemplatePopupActive());
  EXPECT_EQ(memo->Undo(), ugTemplate);
  EXPECT_EQ(memo->GetText(), "a {\r\n  col");
}

TEST_F(Templates, ThePopupListFiltersByTypingAndInsertsTheHighlightedTemplate) {
  memo->SetText("a {\r\n  ");
  memo->SetSelection(7, 7);
  gui::TypeText(*memo, "ma");
  gui::PressKey(*memo, 'J', ssCtrl);
  ASSERT_TRUE(memo->TemplatePopupActive());
  TTemplatePopup& popup = memo->TemplatePopup();
  EXPECT_EQ(popup.Count(), 4);
  EXPECT_EQ(popup.Name(popup.ItemIndex()), "mar");  // the first name holding "ma"
  EXPECT_TRUE(memo->Focused());                      // the list never takes the focus
  gui::PumpUntilIdle();
  gui::CaptureToFile(popup, "template-popup");

  // Typing moves the highlight; the characters go into the text.
  memo->SetText("a {\r\n  ");
  memo->SetSelection(7, 7);
  gui::PressKey(*memo, 'J', ssCtrl);
  ASSERT_TRUE(memo->TemplatePopupActive());
  EXPECT_EQ(popup.ItemIndex(), 0);  // nothing typed: the first
  gui::TypeText(*memo, "d");
  EXPECT_EQ(popup.Name(popup.ItemIndex()), "bord");  // the first name holding "d"
  gui::TypeText(*memo, "i");
  EXPECT_EQ(popup.Name(popup.ItemIndex()), "disp");
  gui::PressKey(*memo, VK_DOWN);
  EXPECT_EQ(popup.Name(popup.ItemIndex()), "mar");
  gui::PressKey(*memo, VK_DOWN);  // stays on the last
  gui::PressKey(*memo, VK_UP);
  gui::PressKey(*memo, VK_UP);
  EXPECT_EQ(popup.Name(popup.ItemIndex()), "col");
  EXPECT_EQ(memo->GetText(), "a {\r\n  di");
  gui::PressKey(*memo, VK_RETURN);
  EXPECT_FALSE(memo->TemplatePopupActive());
  EXPECT_EQ(memo->GetText(), "a {\r\n  color: ;");

  // Inserted lines take the indent of the line; Escape closes without a change.
  memo->SetText("  m");
  memo->SetSelection(3, 3);
  gui::PressKey(*memo, 'J', ssCtrl);
  ASSERT_TRUE(memo->TemplatePopupActive());
  gui::PressKey(*memo, VK_RETURN);
  EXPECT_EQ(memo->GetText(), "  margin: 0;\r\n  padding: 0;");
  memo->SetText("x");
  memo->SetSelection(1, 1);
  gui::PressKey(*memo, 'J', ssCtrl);
  ASSERT_TRUE(memo->TemplatePopupActive());
  gui::PressKey(*memo, VK_ESCAPE);
  EXPECT_FALSE(memo->TemplatePopupActive());
  EXPECT_EQ(memo->GetText(), "x");
  gui::TypeText(*memo, "y");
  EXPECT_EQ(memo->GetText(), "xy");  // the next key types as usual
}

TEST_F(Templates, AutoReplaceOnATriggerKey) {
  TAutoReplace& replace = memo->Settings().AutoReplace();
  replace.SetTriggerText("\\{Space};");
  replace.AddMacro("teh", "", false, "the  ");
  memo->SetText("teh");
  memo->SetSelection(3, 3);
  gui::PressKey(*memo, VK_SPACE);
  EXPECT_EQ(memo->GetText(), "the ");  // the replacement's trailing blanks go; the trigger is typed
  memo->AutoReplaceEnabled = false;
  memo->SetText("teh");
  memo->SetSelection(3, 3);
  gui::PressKey(*memo, VK_SPACE);
  EXPECT_EQ(memo->GetText(), "teh ");
  replace.Clear();
  replace.SetTriggerText("");
}
