// The style definition combo over the shipped definitions, and the enhanced combo box under it.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/widgets/EnhComboBox.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

// Fixture pointing the settings at an in-memory store whose definition folder is the repository's
// data folder. The definition caches are freed in SetUp and TearDown, so each test reads the
// definitions from that folder anew. TearDown frees the form before detaching the settings store.
class StyleDefComboTest : public testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend);
    // The trailing backslash lets definition paths be built by plain concatenation, as in defDir +
    // "CSS Level 2.def".
    defDir = FixturePath("../../data/cssdefs") + "\\";
    SetSetting(sidCSSDefDir, defDir);
    FreeStyleDefinitionCaches();
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 300, 260);
    combo = new TkqStyleDefCombo(form.get());
    combo->SetParent(form.get());
    combo->SetBounds(10, 10, 152, 21);
    combo->SetDropDownWidth(187);
    combo->SetItemHeight(16);
  }
  void TearDown() override {
    form.reset();
    FreeStyleDefinitionCaches();
    SetSettingsBackend(nullptr);
  }
  TMemorySettingsBackend backend;
  std::string defDir;
  std::unique_ptr<TForm> form;
  TkqStyleDefCombo* combo = nullptr;
};

}  // namespace

// The folder yields 16 items named without ".def", and the picked file is the folder plus the item
// name plus ".def". Selecting an unknown file keeps the current item. A Down key moves the
// selection and fires OnDefinitionSelected once with the new item's file.
TEST_F(StyleDefComboTest, ListsTheShippedDefinitionsAndReportsThePickedFile) {
  form->Show();
  gui::PumpUntilIdle();
  combo->SelectDefinition(defDir + "CSS Level 2.def");
  EXPECT_EQ(combo->Items().Count(), 16);
  EXPECT_EQ(combo->Items().Get(0), "CSS Level 1");
  ASSERT_GE(combo->ItemIndex(), 0);
  EXPECT_EQ(combo->Items().Get(combo->ItemIndex()), "CSS Level 2");
  EXPECT_EQ(combo->SelectedDefinitionFile(), defDir + "CSS Level 2.def");

  int before = combo->ItemIndex();
  combo->SelectDefinition(defDir + "Not Installed.def");
  EXPECT_EQ(combo->ItemIndex(), before) << "an unknown file changes nothing";

  std::vector<std::string> picked;
  combo->OnDefinitionSelected = [&](TObject*, const std::string& f) { picked.push_back(f); };
  combo->SetFocus();
  gui::PumpUntilIdle();
  gui::PressKey(*combo, VK_DOWN);
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], defDir + combo->Items().Get(combo->ItemIndex()) + ".def");

  combo->SetDroppedDown(true);
  gui::PumpUntilIdle();
  TBitmap shot;
  gui::CaptureToBitmap(*form, shot);
  gui::CaptureToFile(*form, "style-def-combo");
  combo->SetDroppedDown(false);
}

// Searches x 3-18 and y 3-17 for a pixel that is neither window nor highlight colour, since the
// selected item's background may be either.
TEST_F(StyleDefComboTest, ItemsShowTheirPictures) {
  combo->Fill();
  combo->SetItemIndex(0);
  form->Show();
  gui::PumpUntilIdle();
  // Some pixel of the picture area differs from the window colour; the text starts past it.
  TBitmap shot;
  gui::CaptureToBitmap(*combo, shot);
  bool picture = false;
  for (int x = 3; x < 19 && !picture; ++x)
    for (int y = 3; y < 18 && !picture; ++y)
      picture = gui::PixelOf(shot, x, y) != static_cast<TColor>(ColorToRGB(clWindow)) &&
                gui::PixelOf(shot, x, y) != static_cast<TColor>(ColorToRGB(clHighlight));
  EXPECT_TRUE(picture);
  gui::CaptureToFile(*form, "style-def-combo-closed");
}

// The drop-down width starts at the control's 100 pixels, and settings made before SetStyle remake
// the window are still there afterwards. Auto drop-down width and auto horizontal scroll switch
// each other off. With auto width on, dropping down sizes the list to the longest item's text
// width plus 8.
TEST_F(StyleDefComboTest, DropDownWidthAndExtentSurviveANewWindow) {
  auto* enh = new TEnhComboBox(form.get());
  enh->SetParent(form.get());
  enh->SetBounds(10, 50, 100, 21);
  enh->Items().AddStrings(std::vector<std::string>{"short", "a much longer entry than the box is wide"});
  form->Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(enh->DropDownWidth(), 100) << "never less than the control";
  enh->SetDropDownWidth(250);
  enh->SetHorizontalExtent(300);
  enh->SetExtendedInterface(true);
  enh->SetStyle(TComboBoxStyle::csDropDownList);  // makes the window again
  EXPECT_EQ(enh->DropDownWidth(), 250);
  EXPECT_EQ(enh->HorizontalExtent(), 300);
  EXPECT_TRUE(enh->ExtendedInterface());

  enh->SetAutoDropDownWidth(true);
  enh->SetAutoHorizontalScroll(true);
  EXPECT_FALSE(enh->AutoDropDownWidth()) << "the two exclude each other";
  enh->SetAutoDropDownWidth(true);
  EXPECT_FALSE(enh->AutoHorizontalScroll());
  enh->SetDroppedDown(true);
  gui::PumpUntilIdle();
  TBitmap b;
  b.SetSize(1, 1);
  b.Canvas().Font().Assign(enh->Font());
  EXPECT_EQ(enh->DropDownWidth(), b.Canvas().TextWidth("a much longer entry than the box is wide") + 8);
  enh->SetDroppedDown(false);
}

// The flat frame shows active only with the focus unless AlwaysShowBorder is set. A disabled combo
// takes the form's colour, and re-enabling it gives clWindow back.
TEST_F(StyleDefComboTest, FlatFrameIsActiveWithTheFocusOrAlways) {
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetTop(80);
  combo->Fill();
  form->Show();
  gui::PumpUntilIdle();
  other->SetFocus();
  gui::PumpUntilIdle();
  EXPECT_FALSE(combo->ShowsActive());
  combo->SetAlwaysShowBorder(true);
  EXPECT_TRUE(combo->ShowsActive());
  combo->SetAlwaysShowBorder(false);
  combo->SetEnabled(false);
  EXPECT_EQ(combo->Color(), form->Color()) << "disabled: the parent's colour";
  combo->SetEnabled(true);
  EXPECT_EQ(combo->Color(), clWindow);
}

// Item 1's text is wider than the 90-pixel box, so hovering it replaces the hint with the item
// text. Item 0 fits, so the control's own "Pick one" returns, and leaving the control restores it
// as well.
TEST_F(StyleDefComboTest, ALongItemTextBecomesTheHintWhileTheMouseIsOver) {
  auto* enh = new TEnhComboBox(form.get());
  enh->SetParent(form.get());
  enh->SetBounds(10, 50, 90, 21);
  enh->SetStyle(TComboBoxStyle::csDropDownList);
  enh->SetHint("Pick one");
  enh->Items().AddStrings(std::vector<std::string>{"short", "a much longer entry than the box is wide"});
  form->Show();
  gui::PumpUntilIdle();
  struct Case {
    int Index;
    bool Long;
    const char* Hint;
  } cases[] = {{1, true, "a much longer entry than the box is wide"}, {0, false, "Pick one"}, {1, true, "a much longer entry than the box is wide"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Index);
    enh->SetItemIndex(c.Index);
    // SendMessageA handles the mouse move before it returns, so the hint state can be checked
    // without pumping.
    SendMessageA(enh->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 5));
    EXPECT_EQ(enh->ShowsLongItemHint(), c.Long);
    EXPECT_EQ(enh->Hint(), c.Hint);
  }
  EXPECT_TRUE(enh->ShowHint());
  // Leaving gives the combo its own hint back.
  enh->Perform(CM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(enh->Hint(), "Pick one");
  EXPECT_FALSE(enh->ShowsLongItemHint());
}
