// The pick row and its editor: the list opens under the cell from the button, Alt+Down or typing,
// completes typed text, and writes the chosen value on Enter or a click (reported once when the
// edit ends); Escape, a refusing OnCloseUp and a click elsewhere leave the value alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GuiHarness.h"
#include "InspectorFixture.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "grids/InspectorRowKinds.h"

namespace {

// Builds a form whose inspector holds three rows: a plain text row, the pick row under test (value
// "auto" from three items) and a last row. Down from the pick row therefore lands on last.
class PickRowTest : public InspectorFormTest {
protected:
  void SetUp() override {
    MakeForm(380, 300);
    Make(new TgxInspector(form.get()));
  }
  // Kept apart from SetUp so a test can build the same rows on a different grid after making a new
  // form.
  void Make(TgxInspector* grid) {
    SetInspector(grid, 330, 240);
    plain = static_cast<TgxInspectorTextRow*>(inspector->CreateRow(nullptr));
    plain->SetCaption("plain");
    plain->SetText("text");
    row = static_cast<TgxInspectorTextPickRow*>(inspector->CreateRow(RowClassOf<TgxInspectorTextPickRow>));
    row->SetCaption("display");
    row->SetText("auto");
    row->Items().SetCommaText("auto,inherit,none");
    // Counts button clicks and checks that the row itself is the sender.
    row->OnEditButtonClick = [this](TObject* sender) {
      EXPECT_EQ(sender, row);
      ++buttonClicks;
    };
    last = static_cast<TgxInspectorTextRow*>(inspector->CreateRow(nullptr));
    last->SetCaption("last");
    // Counts every OnEdited report and keeps the reported row; the tests use the count to see that
    // a change is reported once.
    inspector->OnEdited = [this](TObject*, TgxInspectorNode*, TgxInspectorRow* r) {
      ++edited;
      editedRow = r;
    };
  }
  // Opens the editor on the pick row unless another row is named.
  TgxInplacePickEdit* Open(TgxInspectorRow* target = nullptr) {
    return InspectorFormTest::Open<TgxInplacePickEdit>(target ? target : row);
  }
  // Middle of the button rectangle, in the editor's client coordinates as GetButtonRect gives it.
  static TPoint ButtonMiddle(TgxInplacePickEdit& editor) {
    TRect b;
    editor.GetButtonRect(b);
    return {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
  }
  // HandleAllocated is checked first, so a list whose window was never created counts as hidden.
  static bool ListShown(TgxInplacePickEdit& editor) {
    return editor.PickList()->HandleAllocated() && IsWindowVisible(editor.PickList()->Handle());
  }
  TgxInspectorTextRow* plain = nullptr;
  TgxInspectorTextPickRow* row = nullptr;
  TgxInspectorTextRow* last = nullptr;
  int buttonClicks = 0, edited = 0;
  TgxInspectorRow* editedRow = nullptr;
};

TEST_F(PickRowTest, TheButtonOpensTheListAndAClickChoosesOnce) {
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr) << "a pick row is edited by the pick editor";
  EXPECT_NE(dynamic_cast<TgxInspectorTextPickEdit*>(editor), nullptr);
  EXPECT_EQ(editor->Text(), "auto");
  // A click on the button both calls OnEditButtonClick and drops the list.
  gui::Click(*editor, ButtonMiddle(*editor));
  ASSERT_TRUE(ListShown(*editor));
  EXPECT_TRUE(editor->DroppedDown());
  EXPECT_EQ(buttonClicks, 1) << "the row hears of the opening first";
  TPopupListbox& list = *editor->PickList();
  EXPECT_EQ(list.Items().Count(), 3);
  EXPECT_EQ(list.ItemIndex(), 0) << "the current value is selected";
  // The list is sized to its items: three items make a client area exactly three item heights
  // tall.
  EXPECT_EQ(list.ClientHeight(), 3 * list.ListItemHeight()) << "three items, three rows";
  EXPECT_EQ(GetFocus(), editor->Handle()) << "the editor keeps the focus";
  RECT er, lr;
  GetWindowRect(editor->Handle(), &er);
  GetWindowRect(list.Handle(), &lr);
  EXPECT_EQ(lr.top, er.bottom) << "the list opens under the cell";
  EXPECT_EQ(lr.left, er.left);
  gui::CaptureWithPopupToFile(*form, list.Handle(), "inspector-pick-list");

  const TRect item = list.ItemRect(2);
  // Clicking item 2 writes "none" to the row at once, yet OnEdited waits until Down moves the
  // focus to last and ends the edit.
  gui::Click(list, {item.Left + 5, (item.Top + item.Bottom) / 2});
  EXPECT_FALSE(ListShown(*editor));
  EXPECT_FALSE(editor->DroppedDown());
  EXPECT_EQ(row->Text(), "none");
  ASSERT_EQ(inspector->Editor(), editor);
  EXPECT_EQ(editor->Text(), "none");
  EXPECT_EQ(edited, 0) << "reported when the edit ends";
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(edited, 1);
  EXPECT_EQ(editedRow, row);
  EXPECT_EQ(inspector->FocusedRow(), last);
}

TEST_F(PickRowTest, TypingCompletesAnItemAndEnterTakesItOnce) {
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  // Typing "IN" matches "inherit" regardless of case. The text becomes the item, the caret stays
  // after the two typed characters and "herit" is selected, so further typing replaces only the
  // completion.
  gui::TypeText(*editor, "IN");
  EXPECT_EQ(editor->Text(), "inherit");
  EXPECT_EQ(editor->GetSelStart(), 2);
  EXPECT_EQ(editor->GetSelText(), "herit") << "the typed prefix stays, the completion is selected";
  ASSERT_TRUE(ListShown(*editor)) << "typing opens the list";
  EXPECT_EQ(editor->PickList()->ItemIndex(), 1);
  // The completed item is written to the row while the edit is still open.
  EXPECT_EQ(row->Text(), "inherit");
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_FALSE(ListShown(*editor));
  EXPECT_EQ(edited, 1) << "Enter closes the list and still ends the edit";
  EXPECT_EQ(row->Text(), "inherit");
  // Enter has already ended the edit, so moving on with Down adds no second report.
  gui::PressKey(*inspector->Editor(), VK_DOWN);
  EXPECT_EQ(edited, 1) << "not reported again";
}

TEST_F(PickRowTest, ATextNothingMatchesIsTypedAsItIs) {
  // With ImmediateDropDown off, only Alt+Down opens the list; typing does not.
  row->SetImmediateDropDown(false);
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  editor->SelectAll();
  gui::TypeText(*editor, "x");
  EXPECT_EQ(editor->Text(), "x");
  EXPECT_FALSE(ListShown(*editor)) << "ImmediateDropDown off: typing does not open the list";
  // Backspace takes the search back; Alt+Down opens the list on a value not in it.
  gui::TypeText(*editor, "\b");
  EXPECT_EQ(editor->Text(), "");
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(ListShown(*editor));
  EXPECT_EQ(editor->PickList()->ItemIndex(), 0) << "the row's value is selected, not the typed text";
  gui::PressKey(*editor, VK_UP, ssAlt);
  EXPECT_FALSE(ListShown(*editor)) << "Alt+Up closes";
}

TEST_F(PickRowTest, EscapeARefusingHandlerOrAClickElsewhereWriteNothing) {
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  // Keys move the list's selection; Escape closes without taking it and is swallowed.
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(ListShown(*editor));
  // Down while the list is open moves its selection from 0 to 1.
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(editor->PickList()->ItemIndex(), 1);
  EXPECT_EQ(inspector->FocusedRow(), row) << "Down moves in the open list, not between rows";
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_FALSE(ListShown(*editor));
  EXPECT_EQ(row->Text(), "auto");
  EXPECT_EQ(editor->Text(), "auto");

  // OnCloseUp sees the chosen value and may refuse it.
  Variant seen;
  // The handler stores the value it is offered and refuses it. Alt+Down, Down and Alt+Down open
  // the list, move to item 1 and close it, so the handler sees "inherit" and the row keeps "auto".
  row->OnCloseUp = [&](TObject* sender, Variant& value, bool& accept) {
    EXPECT_EQ(sender, row);
    seen = value;
    accept = false;
  };
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  gui::PressKey(*editor, VK_DOWN);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  EXPECT_EQ(seen.AsString(), "inherit");
  EXPECT_EQ(row->Text(), "auto");

  // A handler may change the value instead.
  row->OnCloseUp = [&](TObject*, Variant& value, bool&) { value = std::string("none"); };
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_EQ(row->Text(), "none");
  row->OnCloseUp = nullptr;

  // A press on another control closes the list without taking its selection.
  editor = dynamic_cast<TgxInplacePickEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  // Up moves the selection from "none" to "inherit", so taking it on the outside click would
  // change the row.
  gui::PressKey(*editor, VK_UP);
  ASSERT_TRUE(ListShown(*editor));
  TButton other(form.get());
  other.SetParent(form.get());
  other.SetBounds(10, 260, 80, 24);
  // Focusing another control closes the list; PumpUntilIdle lets the focus messages arrive before
  // the check.
  other.SetFocus();
  gui::PumpUntilIdle();
  EXPECT_FALSE(ListShown(*editor));
  EXPECT_EQ(row->Text(), "none");
}

TEST_F(PickRowTest, AnEmptyListNeverOpensButTheRowMayFillIt) {
  // With no items the button still reaches OnEditButtonClick, but the list stays closed.
  row->Items().Clear();
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  gui::Click(*editor, ButtonMiddle(*editor));
  EXPECT_EQ(buttonClicks, 1);
  EXPECT_FALSE(ListShown(*editor));
  EXPECT_FALSE(editor->DroppedDown());

  // A handler fills the items as the list opens: twenty items show seven rows and scroll.
  row->OnEditButtonClick = [this](TObject*) {
    row->Items().Clear();
    for (int i = 0; i < 20; ++i) row->Items().Add("value" + std::to_string(i));
  };
  gui::Click(*editor, ButtonMiddle(*editor));
  ASSERT_TRUE(ListShown(*editor));
  TPopupListbox& list = *editor->PickList();
  EXPECT_EQ(list.Items().Count(), 20);
  EXPECT_EQ(list.ClientHeight(), 7 * list.ListItemHeight());
  EXPECT_TRUE(GetWindowLongA(list.Handle(), GWL_STYLE) & WS_VSCROLL);
}

TEST_F(PickRowTest, AListWithNoRoomBelowOpensAbove) {
  // Reads the bottom of the desktop work area, so the form can sit 150 pixels above it with a
  // height of 140, leaving too little room under the cell.
  const int workBottom = [] {
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return static_cast<int>(work.bottom);
  }();
  form->SetBounds(100, workBottom - 150, 380, 140);
  inspector->SetBounds(10, 10, 330, 90);
  // Seventeen more items make twenty, a list too tall for the space below.
  for (int i = 3; i < 20; ++i) row->Items().Add("value" + std::to_string(i));
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(ListShown(*editor));
  RECT er, lr;
  GetWindowRect(editor->Handle(), &er);
  GetWindowRect(editor->PickList()->Handle(), &lr);
  // The list's bottom edge meets the editor's top edge.
  EXPECT_EQ(lr.bottom, er.top);
}

TEST_F(PickRowTest, DoubleClickCyclesAndAReadOnlyRowNeitherOpensNorTypes) {
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  // A double-click on the text advances the row to the item after its value: auto goes to inherit,
  // and none wraps to auto.
  gui::DoubleClick(*editor, {4, 4});
  EXPECT_EQ(row->Text(), "inherit") << "the next item after the current one";
  row->SetText("none");
  gui::PumpUntilIdle();
  // After SetText and pumping, the editor is fetched from the grid again before the next
  // double-click.
  editor = dynamic_cast<TgxInplacePickEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  gui::DoubleClick(*editor, {4, 4});
  EXPECT_EQ(row->Text(), "auto") << "after the last comes the first";

  // Once the row is read-only, the button, Alt+Down and typing all leave the list closed and the
  // value at "auto".
  row->SetReadOnly(true);
  inspector->RefreshEditor();
  gui::PumpUntilIdle();
  editor = dynamic_cast<TgxInplacePickEdit*>(inspector->Editor());
  ASSERT_NE(editor, nullptr);
  gui::Click(*editor, ButtonMiddle(*editor));
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  EXPECT_FALSE(ListShown(*editor));
  gui::TypeText(*editor, "n");
  EXPECT_EQ(row->Text(), "auto");
}

TEST_F(PickRowTest, TheListsOwnTypeAheadFindsByPrefix) {
  row->Items().SetCommaText("apple,banana,border,bottom");
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  TPopupListbox& list = *editor->PickList();
  ASSERT_TRUE(ListShown(*editor));
  // WM_CHAR goes straight to the list, not through the editor. 'b' finds banana at 1, "bo" border
  // at 2 and "bot" bottom at 3; character 27, Escape, clears the search text.
  SendMessageA(list.Handle(), WM_CHAR, 'b', 1);
  EXPECT_EQ(list.ItemIndex(), 1);
  SendMessageA(list.Handle(), WM_CHAR, 'o', 1);
  EXPECT_EQ(list.ItemIndex(), 2) << "\"bo\" within two seconds";
  SendMessageA(list.Handle(), WM_CHAR, 't', 1);
  EXPECT_EQ(list.ItemIndex(), 3);
  EXPECT_EQ(list.SearchText(), "bot");
  SendMessageA(list.Handle(), WM_CHAR, 27, 1);
  EXPECT_EQ(list.SearchText(), "");
}

// A grid that draws the pick list itself is handed the list, and typing skips dialog entries.
class ListDrawingInspector : public TgxInspector {
public:
  using TgxInspector::TgxInspector;
  // DrawsPickList returning true makes the grid receive WM_GXPOPUPLIST; WndProc keeps the list
  // pointer from LParam and does not pass that message on.
  bool DrawsPickList() override { return true; }
  TPopupListbox* Received = nullptr;

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_GXPOPUPLIST) {
      Received = reinterpret_cast<TPopupListbox*>(m.LParam);
      return;
    }
    TgxInspector::WndProc(m);
  }
};

TEST_F(PickRowTest, AGridThatDrawsTheListIsHandedItAndTypingSkipsDialogEntries) {
  MakeForm(380, 300);
  auto* grid = new ListDrawingInspector(form.get());
  Make(grid);
  // Items come as quoted comma text. "ch" matches both "Choose..." and "choice" ignoring case, yet
  // completion lands on "choice".
  row->Items().SetCommaText("\"Choose...\",\"inherit\",\"choice\"");
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(grid->Received, editor->PickList()) << "the message carries the list itself";
  editor->SelectAll();
  gui::TypeText(*editor, "ch");
  EXPECT_EQ(editor->Text(), "choice");
}

}  // namespace

TEST_F(PickRowTest, APressOnTheEditorWhileItsListIsOpenOnlyClosesIt) {
  TgxInplacePickEdit* editor = Open();
  ASSERT_NE(editor, nullptr);
  int presses = 0;
  // Counts presses that reach the editor's own OnMouseDown.
  editor->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
  TRect button;
  editor->GetButtonRect(button);
  // A point near the left edge, checked to lie left of the button, so the loop covers one press on
  // the face and one on the button.
  const TPoint face{4, editor->ClientHeight() / 2};
  ASSERT_LT(face.X, button.Left);
  for (TPoint p : {face, ButtonMiddle(*editor)}) {
    SCOPED_TRACE(p.X);
    gui::PressKey(*editor, VK_DOWN, ssAlt);
    ASSERT_TRUE(ListShown(*editor));
    gui::PressKey(*editor, VK_DOWN);
    // The click is given in screen coordinates, converted from the editor's client point.
    gui::SendInputClick(editor->ClientToScreen(p));
    gui::PumpUntilIdle();
    EXPECT_FALSE(ListShown(*editor)) << "closed, and not opened again by the press";
    EXPECT_FALSE(editor->DroppedDown());
    EXPECT_EQ(presses, 0) << "the press never reaches the editor";
    EXPECT_EQ(editor->Text(), "auto") << "closed without taking the item";
    EXPECT_EQ(inspector->Editor(), editor);
  }
  // With the list closed a press on the face is the editor's.
  gui::SendInputClick(editor->ClientToScreen(face));
  gui::PumpUntilIdle();
  EXPECT_EQ(presses, 1);
  EXPECT_FALSE(ListShown(*editor));
}
