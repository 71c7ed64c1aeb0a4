// The button row and its editor: the edit button and Ctrl+Enter call the row's OnEditButtonClick;
// no button, no click; a read-only row does not click.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "InspectorFixture.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "grids/InspectorRowKinds.h"

namespace {

// Holds two rows: a plain text row made first and a button row below it with the text "#FF0000".
// The handler counts each call of the button row's OnEditButtonClick and checks that the sender is
// that row, so clicks counts only that row's button clicks.
class ButtonRowTest : public InspectorFormTest {
protected:
  void SetUp() override {
    MakeForm(360, 240);
    SetInspector(new TgxInspector(form.get()), 300, 180);
    // CreateRow is given no class here, and the result is used as the text row; the first test
    // returns to this row with VK_UP.
    text = static_cast<TgxInspectorTextRow*>(inspector->CreateRow(nullptr));
    text->SetCaption("plain");
    row = static_cast<TgxInspectorTextButtonRow*>(inspector->CreateRow(RowClassOf<TgxInspectorTextButtonRow>));
    row->SetCaption("color");
    row->SetText("#FF0000");
    row->OnEditButtonClick = [this](TObject* sender) {
      EXPECT_EQ(sender, row);
      ++clicks;
    };
  }
  TgxInplaceButtonEdit* Open() { return InspectorFormTest::Open<TgxInplaceButtonEdit>(row); }
  TgxInspectorTextRow* text = nullptr;
  TgxInspectorTextButtonRow* row = nullptr;
  int clicks = 0;
};

TEST_F(ButtonRowTest, TheEditButtonAndCtrlEnterClickTheRow) {
  TgxInplaceButtonEdit* editor = Open();
  ASSERT_NE(editor, nullptr) << "a button row is edited by the button editor";
  EXPECT_EQ(editor->Text(), "#FF0000");
  TRect b;
  editor->GetButtonRect(b);
  // The button is as wide as a vertical scroll bar and sits flush with the editor's right client
  // edge.
  EXPECT_EQ(b.Width(), GetSystemMetrics(SM_CXVSCROLL));
  EXPECT_EQ(b.Right, editor->ClientWidth());
  gui::CaptureToFile(*form, "inspector-button-row");

  const TPoint mid{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  gui::MouseDown(*editor, mid);
  EXPECT_TRUE(editor->Pressed());
  gui::MouseUp(*editor, mid);
  EXPECT_EQ(clicks, 1);

  // Pressed, moved off and released: no click; moved back before the release: a click.
  gui::MouseDown(*editor, mid);
  gui::MouseMove(*editor, {2, mid.Y}, ssLeft);
  EXPECT_FALSE(editor->Pressed());
  gui::MouseUp(*editor, {2, mid.Y});
  EXPECT_EQ(clicks, 1);
  gui::MouseDown(*editor, mid);
  gui::MouseMove(*editor, {2, mid.Y}, ssLeft);
  gui::MouseMove(*editor, mid, ssLeft);
  gui::MouseUp(*editor, mid);
  EXPECT_EQ(clicks, 2);

  gui::PressKey(*editor, VK_RETURN, ssCtrl);
  EXPECT_EQ(clicks, 3);
  // Ctrl+Enter clicks the button, and the editor's text stays unchanged.
  EXPECT_EQ(editor->Text(), "#FF0000") << "no line break typed";

  // A plain text row is edited by the text editor, without a button.
  gui::PressKey(*editor, VK_UP);
  ASSERT_NE(inspector->Editor(), nullptr);
  EXPECT_EQ(dynamic_cast<TgxInplaceButtonEdit*>(inspector->Editor()), nullptr);
}

TEST_F(ButtonRowTest, NoButtonOrAReadOnlyRowDoesNotClick) {
  row->SetEditButtonStyle(TgxEditButtonStyle::ebsSimple);
  TgxInplaceButtonEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  TRect b;
  editor->GetButtonRect(b);
  // With ebsSimple, GetButtonRect gives (-1, -1, -1, -1), meaning there is no button. Ctrl+Enter
  // then does nothing.
  EXPECT_EQ(b, TRect(-1, -1, -1, -1));
  gui::PressKey(*editor, VK_RETURN, ssCtrl);
  EXPECT_EQ(clicks, 0);

  row->SetEditButtonStyle(TgxEditButtonStyle::ebsEllipsis);
  row->SetReadOnly(true);
  // The editor is refreshed after the row becomes read-only, so the test fetches the editor again
  // from the inspector.
  inspector->RefreshEditor();
  gui::PumpUntilIdle();
  editor = dynamic_cast<TgxInplaceButtonEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_RETURN, ssCtrl);
  TRect r;
  editor->GetButtonRect(r);
  gui::Click(*editor, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  EXPECT_EQ(clicks, 0);
}

}  // namespace
