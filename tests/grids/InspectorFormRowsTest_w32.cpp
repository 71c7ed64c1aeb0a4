// The mask, calc and image rows with their editors on a real window: the calculator popup writes
// the cell as its buttons are pressed, a pasted non-number is its error, the image list takes a
// value only when an item is chosen; and every row kind is created by its class name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "GuiHarness.h"
#include "InspectorFixture.h"
#include "TestSupport.h"
#include "classlib/Application.h"
#include "classlib/ClassRegistry.h"
#include "grids/InspectorFormRows.h"
#include "grids/InspectorValueRows.h"

namespace {

// Gives the integer middle of a rectangle. For example, TRect(44, 30, 72, 52) gives (58, 41).
TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Sets up three rows: a calc row holding "12", an image row, and a mask row. The image row gets a
// list of three 16x16 solid-colour images, the values red, green and blue, a description for each,
// and the text "green". KeepErrors sends each exception that reaches the application into errors,
// so the tests can check that none did.
class FormRowsTest : public InspectorFormTest {
protected:
  void SetUp() override {
    MakeForm(420, 360);
    SetInspector(new TgxInspector(form.get()), 330, 160);
    calc = Add<TgxInspectorTextCalcRow>("calc");
    calc->SetText("12");
    image = Add<TgxInspectorTextImageRow>("image");
    mask = Add<TgxInspectorTextMaskRow>("mask");
    // Three images of plain colours: red, green, blue.
    images = new TImageList(form.get(), 16, 16);
    // The middle colour, 0x00C000, is the one the mask-row test counts pixel by pixel in the image
    // cell.
    for (TColor c : {static_cast<TColor>(0x0000FF), static_cast<TColor>(0x00C000), static_cast<TColor>(0xFF0000)}) {
      TBitmap b;
      b.SetSize(16, 16);
      b.Canvas().Brush().SetColor(c);
      b.Canvas().FillRect(TRect(0, 0, 16, 16));
      images->Add(b);
    }
    image->SetImages(images);
    TStringList values;
    values.SetText("red\ngreen\nblue");
    image->SetValues(values);
    TStringList descriptions;
    descriptions.SetText("The colour of fire\nThe colour of grass\nThe colour of the sea");
    image->SetDescriptions(descriptions);
    image->SetShowDescription(true);
    // "green" is value 1, so the list later opens with ItemIndex 1 selected.
    image->SetText("green");
    KeepErrors();
  }
  TgxInspectorTextCalcRow* calc = nullptr;
  TgxInspectorTextImageRow* image = nullptr;
  TgxInspectorTextMaskRow* mask = nullptr;
  TImageList* images = nullptr;
};

TEST_F(FormRowsTest, TheCalculatorWritesTheCellAsItsButtonsArePressed) {
  // The button style is set on the row before the editor opens; the popup is expected to take the
  // row's style.
  calc->SetButtonStyle(TgxButtonStyle::bsFlat);
  auto* editor = Open<TgxInplaceCalcEdit>(calc);
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(editor->DroppedDown());
  TgxPopupCalculator* popup = editor->Calculator();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(IsWindowVisible(popup->Handle()));
  EXPECT_EQ(popup->ButtonStyle(), TgxButtonStyle::bsFlat) << "the row's style";
  EXPECT_EQ(GetFocus(), editor->Handle()) << "the editor keeps the focus";
  RECT er, pr;
  GetWindowRect(editor->Handle(), &er);
  GetWindowRect(popup->Handle(), &pr);
  EXPECT_EQ(pr.top, er.bottom) << "under the editor";
  // The buttons are 28 by 22 pixels on a 32-pixel step, so 7 starts at 44 and 8 at 76. MC at 4..32
  // leaves a 12-pixel gap before the 7 column.
  EXPECT_EQ(popup->ButtonRect(TgxCalcButton::cbNum7), TRect(44, 30, 72, 52));
  EXPECT_EQ(popup->ButtonRect(TgxCalcButton::cbNum8), TRect(76, 30, 104, 52));
  EXPECT_EQ(popup->ButtonRect(TgxCalcButton::cbMC), TRect(4, 30, 32, 52));

  // Keys: the display is the cell's text.
  gui::TypeText(*editor, "+3");
  EXPECT_EQ(editor->Text(), "3");
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_EQ(editor->Text(), "15") << "Enter is =";
  EXPECT_TRUE(editor->DroppedDown()) << "without QuickClose the calculator stays";
  // Next the test types "*2" and presses = with the mouse. While the button is held, the display
  // still shows "2"; only the release over the button computes 15 * 2 = 30.
  gui::TypeText(*editor, "*2");
  // The mouse: a press shows the button down, the release over it acts.
  gui::MouseDown(*popup, Centre(popup->ButtonRect(TgxCalcButton::cbEqual)));
  EXPECT_TRUE(popup->ButtonPressed(TgxCalcButton::cbEqual));
  EXPECT_EQ(editor->Text(), "2");
  gui::MouseUp(*popup, Centre(popup->ButtonRect(TgxCalcButton::cbEqual)));
  EXPECT_EQ(editor->Text(), "30");
  gui::MouseDown(*popup, Centre(popup->ButtonRect(TgxCalcButton::cbNum7)));
  // The press began on 7, but the release comes at (1, 1), off the button, so nothing is entered.
  gui::MouseMove(*popup, {1, 1});
  gui::MouseUp(*popup, {1, 1});
  EXPECT_EQ(editor->Text(), "30") << "released off the button: nothing";
  gui::PressKey(*editor, 'M', ssCtrl);
  EXPECT_TRUE(popup->Engine().ButtonEnabled(TgxCalcButton::cbMR)) << "Ctrl+M stores";
  gui::CaptureWithPopupToFile(*form, popup->Handle(), "inspector-calc-popup");
  // The other two button styles, with the button frame.
  popup->SetShowButtonFrame(true);
  popup->SetButtonStyle(TgxButtonStyle::bsStandard);
  gui::PumpUntilIdle();
  gui::CaptureWithPopupToFile(*form, popup->Handle(), "inspector-calc-popup-standard");
  popup->SetShowButtonFrame(false);
  popup->SetButtonStyle(TgxButtonStyle::bsExtraFlat);
  gui::PumpUntilIdle();
  gui::CaptureWithPopupToFile(*form, popup->Handle(), "inspector-calc-popup-extraflat");

  // F4 closes; the value goes to the row when the edit ends.
  gui::PressKey(*editor, VK_F4);
  EXPECT_FALSE(editor->DroppedDown());
  EXPECT_FALSE(IsWindowVisible(popup->Handle()));
  gui::PressKey(*editor, VK_DOWN);
  EXPECT_EQ(calc->Text(), "30");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormRowsTest, APastedNonNumberIsTheCalculatorsErrorAndQuickCloseClosesOnEquals) {
  calc->SetQuickClose(true);
  auto* editor = Open<TgxInplaceCalcEdit>(calc);
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_F4);
  ASSERT_TRUE(editor->DroppedDown());
  // "1,234.5" is checked only where the engine's separators are '.' and ','. There the thousands
  // mark is dropped and the display reads 1234.5.
  gui::PutClipboardText("1,234.5", editor->Handle());
  gui::PressKey(*editor, 'V', ssCtrl);
  const char sep = editor->Calculator()->Engine().DecimalSeparator;
  if (sep == '.' && editor->Calculator()->Engine().ThousandSeparator == ',') {
    EXPECT_EQ(editor->Text(), "1234.5");
  }
  // A pasted text that is no number puts the engine into ceError and shows "Error". It happens
  // without an exception, so errors stays empty.
  gui::PutClipboardText("twelve", editor->Handle());
  gui::PressKey(*editor, VK_INSERT, ssShift);
  EXPECT_EQ(editor->Text(), "Error");
  EXPECT_EQ(editor->Calculator()->Engine().Entry(), TgxCalcEntry::ceError);
  EXPECT_TRUE(errors.empty()) << "no exception reached the window procedure";
  gui::TypeText(*editor, "5");
  EXPECT_EQ(editor->Text(), "Error") << "every key but the clears keeps the error";
  // After the clear, the test types "6*7" and presses Enter, giving 42. With QuickClose set, that
  // = also closes the drop-down.
  gui::PressKey(*editor, VK_ESCAPE);
  EXPECT_EQ(editor->Text(), "0") << "Escape is C";
  gui::TypeText(*editor, "6*7");
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_EQ(editor->Text(), "42");
  EXPECT_FALSE(editor->DroppedDown()) << "QuickClose: = closes";
}

TEST_F(FormRowsTest, AReadOnlyCalcRowNeverOpens) {
  calc->SetReadOnly(true);
  auto* editor = Open<TgxInplaceCalcEdit>(calc);
  ASSERT_NE(editor, nullptr);
  // Because the row is read-only, F4 does not open the calculator.
  gui::PressKey(*editor, VK_F4);
  EXPECT_FALSE(editor->DroppedDown());
}

TEST_F(FormRowsTest, TheImageListTakesAValueOnlyWhenAnItemIsChosen) {
  auto* editor = Open<TgxInplaceImageEdit>(image);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Text(), "green");
  gui::CaptureToFile(*form, "inspector-image-row");
  // A click anywhere on the editor opens the list, the current value selected.
  gui::Click(*editor, {4, editor->ClientHeight() / 2});
  ASSERT_TRUE(editor->DroppedDown());
  TgxPopupImageListBox* list = editor->ImageList();
  EXPECT_EQ(list->Items().Count(), 3);
  EXPECT_EQ(list->Items().Get(0), "The colour of fire");
  EXPECT_EQ(list->ItemImageIndex(2), 2) << "default images: item i shows image i";
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(static_cast<int>(SendMessageA(list->Handle(), LB_GETITEMHEIGHT, 0, 0)), list->CalcItemHeight());
  // The list's item height must match what the list reports, and be at least 18: a 16-pixel image
  // plus 2 pixels.
  EXPECT_GE(list->CalcItemHeight(), 18) << "an image and 2 pixels";
  gui::CaptureWithPopupToFile(*form, list->Handle(), "inspector-image-list");
  // A press and release on an item chooses it.
  const TRect third = list->ItemRect(2);
  gui::Click(*list, Centre(third));
  EXPECT_FALSE(editor->DroppedDown());
  EXPECT_EQ(editor->Text(), "blue");

  // Closed with no item selected: the value stays.
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(editor->DroppedDown());
  // This closes the list with acceptance but with no item selected. Nothing is chosen, so "blue"
  // stays.
  list->SetItemIndex(-1);
  editor->CloseUp(true);
  EXPECT_EQ(editor->Text(), "blue");

  // A close-up handler may refuse the value.
  bool asked = false;
  // The handler is offered "red", the value of item 0. It sets accept to false, so the editor
  // keeps "blue". After the handler is removed, VK_UP ends the edit and the row keeps "blue".
  image->OnCloseUp = [&](TObject* sender, std::string& value, bool& accept) {
    EXPECT_EQ(sender, image);
    EXPECT_EQ(value, "red");
    asked = true;
    accept = false;
  };
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  list->SetItemIndex(0);
  gui::PressKey(*editor, VK_RETURN);
  EXPECT_TRUE(asked);
  EXPECT_EQ(editor->Text(), "blue");
  image->OnCloseUp = nullptr;
  gui::PressKey(*editor, VK_UP);
  EXPECT_EQ(image->Text(), "blue");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FormRowsTest, AnImageEditorWithoutValuesNeverOpens) {
  image->SetValues(TStringList());
  auto* editor = Open<TgxInplaceImageEdit>(image);
  ASSERT_NE(editor, nullptr);
  // With no values the list is never opened, whether by a click near the left edge, a click near
  // the right edge or Alt+Down.
  gui::Click(*editor, {4, 4});
  gui::Click(*editor, {editor->ClientWidth() - 3, 4});
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  EXPECT_FALSE(editor->DroppedDown());
}

TEST_F(FormRowsTest, ImageIndexesAndARemovedImageList) {
  TStringList indexes;
  // The indexes map item 0 to image 2 and item 1 to image 0. Item 2's entry, "x", is no number, so
  // it gets -1.
  indexes.SetText("2\n0\nx");
  image->SetImageIndexes(indexes);
  EXPECT_EQ(image->ImageIndexOf(0), 2);
  EXPECT_EQ(image->ImageIndexOf(1), 0);
  EXPECT_EQ(image->ImageIndexOf(2), -1) << "no number, no image";
  // With DefaultImages off and no indexes, item 1 has no image (-1), instead of falling back to
  // image 1.
  image->SetDefaultImages(false);
  image->SetImageIndexes(TStringList());
  EXPECT_EQ(image->ImageIndexOf(1), -1);

  // A change of the list repaints through the link; removing it clears every reference.
  auto* editor = Open<TgxInplaceImageEdit>(image);
  ASSERT_NE(editor, nullptr);
  gui::PressKey(*editor, VK_DOWN, ssAlt);
  ASSERT_TRUE(editor->DroppedDown());
  EXPECT_EQ(editor->ImageList()->Images(), images);
  editor->CloseUp(false);
  struct TLayoutCount final : TgxInspectorLayoutClient {
    int count = 0;
    void InspectorLaidOut(TCustomgxInspectorControl&) override { ++count; }
  } repaints;
  // This layout client counts the inspector's layouts. Resizing the image list to 20x20 must lay
  // the inspector out at least once.
  inspector->LayoutClients().Add(&repaints);
  images->SetSize(20, 20);
  EXPECT_GT(repaints.count, 0) << "the row follows its image list";
  // Deleting the image list must leave neither the row nor the open popup list pointing at it.
  // images is set to nullptr so nothing later uses the deleted list.
  delete images;
  images = nullptr;
  EXPECT_EQ(image->Images(), nullptr);
  EXPECT_EQ(editor->ImageList()->Images(), nullptr);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "inspector-image-row-without-images");
}

TEST_F(FormRowsTest, AMaskRowWithoutAMaskLeavesTheEditorsOwn) {
  mask->SetText("ab");
  EXPECT_FALSE(mask->StoresEditMask());
  auto* editor = Open<TgxInplaceMaskEdit>(mask);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditMask(), "");
  // The image row beside it shows the value's image (green) and description.
  TBitmap shot;
  gui::CaptureToBitmap(*inspector, shot);
  const TRect cell = inspector->GetNodeRect(image->Node());
  int green = 0;
  for (int x = cell.Left; x < cell.Right; ++x)
    if (gui::PixelOf(shot, x, (cell.Top + cell.Bottom) / 2) == static_cast<TColor>(0x00C000)) ++green;
  EXPECT_EQ(green, 16) << "the image, once";
  gui::CaptureToFile(*form, "inspector-image-row-shown");
  // An empty mask is the default and is not stored. "99:99;0;_" is stored, and the editor then
  // shows "1234" as "12:34".
  mask->SetEditMask("");
  EXPECT_FALSE(mask->StoresEditMask()) << "the default is not written";
  mask->SetEditMask("99:99;0;_");
  EXPECT_TRUE(mask->StoresEditMask());
  mask->SetText("1234");
  editor = Open<TgxInplaceMaskEdit>(mask);
  EXPECT_EQ(editor->EditMask(), "99:99;0;_");
  EXPECT_EQ(editor->Text(), "12:34");
  // Assigned from a row of the same kind: the mask; from another kind: the common settings only.
  auto* other = static_cast<TgxInspectorMaskRow*>(inspector->CreateRow("TgxInspectorMaskRow"));
  other->Assign(mask);
  EXPECT_EQ(other->EditMask(), "99:99;0;_");
  other->Assign(calc);
  EXPECT_EQ(other->EditMask(), "");
  EXPECT_EQ(other->Caption(), "calc");
}

TEST_F(FormRowsTest, EveryRowKindIsRegisteredAndCreatedByName) {
  struct Kind {
    const char* name;
    const std::type_info& rowType;
    const std::type_info& editorType;
  } kinds[] = {
      {"TgxInspectorTextRow", typeid(TgxInspectorTextRow), typeid(TgxInplaceTextEdit)},
      {"TgxInspectorMaskRow", typeid(TgxInspectorMaskRow), typeid(TgxInspectorMaskEdit)},
      {"TgxInspectorTextMaskRow", typeid(TgxInspectorTextMaskRow), typeid(TgxInspectorMaskEdit)},
      {"TgxInspectorDateRow", typeid(TgxInspectorDateRow), typeid(TgxInspectorDateEdit)},
      {"TgxInspectorTextDateRow", typeid(TgxInspectorTextDateRow), typeid(TgxInspectorDateEdit)},
      {"TgxInspectorCheckRow", typeid(TgxInspectorCheckRow), typeid(TgxInspectorCheckEdit)},
      {"TgxInspectorTextCheckRow", typeid(TgxInspectorTextCheckRow), typeid(TgxInspectorCheckEdit)},
      {"TgxInspectorCalcRow", typeid(TgxInspectorCalcRow), typeid(TgxInspectorCalcEdit)},
      {"TgxInspectorTextCalcRow", typeid(TgxInspectorTextCalcRow), typeid(TgxInspectorCalcEdit)},
      {"TgxInspectorButtonRow", typeid(TgxInspectorButtonRow), typeid(TgxInspectorButtonEdit)},
      {"TgxInspectorTextButtonRow", typeid(TgxInspectorTextButtonRow), typeid(TgxInspectorButtonEdit)},
      {"TgxInspectorSpinRow", typeid(TgxInspectorSpinRow), typeid(TgxInspectorSpinEdit)},
      {"TgxInspectorTextSpinRow", typeid(TgxInspectorTextSpinRow), typeid(TgxInspectorSpinEdit)},
      {"TgxInspectorPickRow", typeid(TgxInspectorPickRow), typeid(TgxInspectorPickEdit)},
      {"TgxInspectorTextPickRow", typeid(TgxInspectorTextPickRow), typeid(TgxInspectorTextPickEdit)},
      {"TgxInspectorImageRow", typeid(TgxInspectorImageRow), typeid(TgxInspectorImageEdit)},
      {"TgxInspectorTextImageRow", typeid(TgxInspectorTextImageRow), typeid(TgxInspectorImageEdit)},
      {"TgxInspectorTimeRow", typeid(TgxInspectorTimeRow), typeid(TgxInspectorTimeEdit)},
      {"TgxInspectorTextTimeRow", typeid(TgxInspectorTextTimeRow), typeid(TgxInspectorTimeEdit)},
      {"TgxInspectorCurrencyRow", typeid(TgxInspectorCurrencyRow), typeid(TgxInspectorCurrencyEdit)},
      {"TgxInspectorTextCurrencyRow", typeid(TgxInspectorTextCurrencyRow), typeid(TgxInspectorCurrencyEdit)},
      {"TgxInspectorHyperLinkRow", typeid(TgxInspectorHyperLinkRow), typeid(TgxInspectorHyperLinkEdit)},
      {"TgxInspectorTextHyperLinkRow", typeid(TgxInspectorTextHyperLinkRow), typeid(TgxInspectorHyperLinkEdit)},
  };
  // The registry must hold at least as many names as the 23 kinds listed.
  EXPECT_EQ(RegisteredClassNames().size() >= std::size(kinds), true);
  for (const Kind& k : kinds) {
    TgxInspectorRow* row = inspector->CreateRow(k.name);
    ASSERT_NE(row, nullptr) << k.name;
    EXPECT_EQ(typeid(*row), k.rowType) << k.name;
    EXPECT_EQ(RegisteredClassName(*row), k.name);
    EXPECT_EQ(row->Inspector(), inspector);
    // A row created by name is owned by the form.
    EXPECT_EQ(row->Owner(), form.get()) << "owned as the inspector's rows are";
    // The row's own class makes the same kind again (a copy of the inspector relies on it).
    std::unique_ptr<TgxInspectorRow> again(row->RowClass()(nullptr));
    EXPECT_EQ(typeid(*again), k.rowType) << k.name;
    std::unique_ptr<TgxInplaceEdit> editor(row->GetEditorClass()(nullptr));
    EXPECT_EQ(typeid(*editor), k.editorType) << k.name;
  }
  // An unknown name throws EClassNotFound.
  EXPECT_THROW(inspector->CreateRow(std::string("TgxInspectorNoSuchRow")), EClassNotFound);
  // A registered class that is not a row also throws, and leaves the form's component count
  // unchanged. It is unregistered afterwards so no later test sees it.
  RegisterComponentClass<TComponent>("TPlainComponentForTest");
  const int before = form->ComponentCount();
  EXPECT_THROW(inspector->CreateRow(std::string("TPlainComponentForTest")), EClassNotFound);
  EXPECT_EQ(form->ComponentCount(), before) << "a component that is no row is not left behind";
  UnregisterComponentClass("TPlainComponentForTest");
}

TEST_F(FormRowsTest, CalcRowSettingsDefaultsAndAssign) {
  EXPECT_TRUE(calc->BeepOnError());
  // The defaults are BeepOnError on, Precision 13 and DropDownRows 7. SetPrecision(300) stores
  // 255.
  EXPECT_EQ(calc->Precision(), 13);
  EXPECT_EQ(calc->DropDownRows(), 7);
  calc->SetPrecision(300);
  EXPECT_EQ(calc->Precision(), 255) << "a byte";
  calc->SetButtonStyle(TgxButtonStyle::bsExtraFlat);
  calc->SetQuickClose(true);
  auto* copy = static_cast<TgxInspectorCalcRow*>(inspector->CreateRow("TgxInspectorCalcRow"));
  // Assign copies the precision, the button style and QuickClose. RestoreDefaults brings Precision
  // back to 13 and turns QuickClose off.
  copy->Assign(calc);
  EXPECT_EQ(copy->Precision(), 255);
  EXPECT_EQ(copy->ButtonStyle(), TgxButtonStyle::bsExtraFlat);
  EXPECT_TRUE(copy->QuickClose());
  copy->RestoreDefaults();
  EXPECT_EQ(copy->Precision(), 13);
  EXPECT_FALSE(copy->QuickClose());
}

}  // namespace
