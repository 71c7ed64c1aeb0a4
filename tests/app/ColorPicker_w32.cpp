// The colour views and the colour picker on real windows: the sets, hit-testing, type-ahead, the RGB
// entry, custom colours in the registry, and the value texts the settings ask for.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/pickers/ColorPicker.h"
#include "classlib/Application.h"
#include "core/RegUtils.h"
#include "core/Settings.h"

namespace {

// The key each test wipes before and after it runs, so settings and custom colours left by one
// test or run never reach the next.
const char* const kColorPickerBase = "Software\\Kellamy\\MarvaneTest\\ColorPicker";

class ColorPickerTest : public testing::Test {
protected:
  // The key is removed before the settings are pointed at it, so each test starts from no stored
  // settings at all; the form is the owner and parent of the views the tests make.
  void SetUp() override {
    RegRemoveKey(kColorPickerBase);
    SetSettingsBaseKey(kColorPickerBase);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 360, 300);
  }
  // The form goes first, taking with it the views the tests made on it; then the shared picker is
  // freed, and only after both is the key removed, so nothing either writes as it goes outlives
  // the test. Last, the settings are put back on the normal base key.
  void TearDown() override {
    form.reset();
    FreeColorPicker();
    RegRemoveKey(kColorPickerBase);
    SetSettingsBaseKey(kSettingsBaseKey);
  }
  // The tests make views with new on this form and, but for the double-buffer test, never delete
  // them: resetting it is what ends them.
  std::unique_ptr<TForm> form;
};


}  // namespace

TEST_F(ColorPickerTest, TheNamedGridRunsFromBlackToWhiteAndIsHitByGeometry) {
  auto* grid = new TkqColorChooser(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(10, 10, 300, 200);
  // Grey scale with 13 by 10 boxes: BoxRect below answers from this geometry.
  grid->SetListType(kqclGrayScale);
  grid->SetBoxWidth(13);
  grid->SetBoxHeight(10);
  std::vector<TkqColorRec> chosen;
  grid->OnColorSelected = [&](TObject*, const TkqColorRec& c) { chosen.push_back(c); };
  form->Show();
  gui::PumpUntilIdle();
  // The grey of the background is a box like any other.
  int grey = -1;
  // The grey is found by its value, not by a fixed index, so the test does not depend on where the
  // set puts it.
  for (int i = 0; i < grid->ColorCount(); ++i)
    if (grid->Colors()[static_cast<size_t>(i)].Value == RGBColor(0x80, 0x80, 0x80)) grey = i;
  ASSERT_GE(grey, 0);
  TRect box = grid->BoxRect(grey);
  // A point 5 pixels inside the box's corner lies well within a 13 by 10 box; exactly one
  // selection event and the selected index show the hit-test mapped it to that box.
  gui::Click(*grid, {box.Left + 5, box.Top + 5});
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].Value, RGBColor(0x80, 0x80, 0x80));
  EXPECT_EQ(grid->SelectedIndex(), grey);

  grid->SetListType(kqclNamedColors);
  EXPECT_EQ(grid->Colors().front().Name, "Black");
  EXPECT_EQ(grid->Colors().back().Name, "White");
  // The refused width leaves the earlier 13 in force.
  grid->SetBoxWidth(0);
  EXPECT_EQ(grid->BoxWidth(), 13) << "a zero width is refused";
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "color-chooser");
}

TEST_F(ColorPickerTest, TheListShowsTableOrderAndTypesAhead) {
  // The named set here keeps table order, so AliceBlue comes first, not Black as in the chooser's
  // order above.
  auto* list = new TkqCssColorList(form.get());
  list->SetParent(form.get());
  list->SetBounds(10, 10, 250, 200);
  list->SetListType(kqclNamedColors);
  std::vector<std::string> moved;
  list->OnColorSelectionChange = [&](TObject*, const TkqColorRec& c) { moved.push_back(c.Name); };
  form->Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(list->Colors().front().Name, "AliceBlue");
  list->SetFocus();
  // Typed in lower case, "gr" still lands on a name that starts "Gr", and each move raises
  // OnColorSelectionChange.
  gui::TypeText(*list, "gr");
  ASSERT_FALSE(moved.empty());
  EXPECT_EQ(moved.back().substr(0, 2), "Gr");
  EXPECT_EQ(list->SelectedColor().Name.substr(0, 2), "Gr");
  gui::CaptureToFile(*form, "color-list");

  list->SetListType(kqclSystemColors);
  // Given with a value of 0, the record is still found and reported by its name.
  list->SetSelectedColor({"ButtonFace", 0});
  EXPECT_EQ(list->SelectedColor().Name, "ButtonFace");
}

TEST_F(ColorPickerTest, PickedColoursAreWrittenInTheFormTheSettingsAsk) {
  TfColorPicker* picker = ColorPicker(true);
  std::vector<std::string> picked;
  // Each OK hands one record to PickedColorText, which writes it in the form the settings ask for
  // at that moment; three OKs give the three texts checked at the end.
  picker->OnPicked = [&](TfColorPicker*, const TkqColorRec& c) { picked.push_back(PickedColorText(c)); };
  picker->Show();
  gui::PumpUntilIdle();

  // A named colour from the list.
  SetSetting(sidUseColorNames, false);
  // Names off and format 1: orange comes out as "#FFA500" rather than its name; with format 2
  // below, the same kind of pick is written "rgb(255, 128, 0)".
  SetSetting(sidColorFormat, 1);
  picker->SetColorSet(1);
  picker->SetShowList(true);
  picker->kqColorList->SetSelectedColor({"orange", 0});
  // Setting the list's selection does not make it the picker's choice by itself; SelectColorRec
  // hands it over, and OK reports it.
  picker->SelectColorRec(picker->kqColorList->SelectedColor());
  picker->OKClick();
  EXPECT_FALSE(picker->Visible());

  // An RGB colour typed in hexadecimal.
  SetSetting(sidColorFormat, 2);
  picker->Show();
  // Set 6 is the RGB entry: its panel shows and the list button is disabled.
  picker->SetColorSet(6);
  EXPECT_TRUE(picker->pnlRGB->Visible());
  EXPECT_FALSE(picker->spdColorList->Enabled());
  gui::PumpUntilIdle();
  // Each field is emptied first so the typed digits replace its text instead of joining it. "fF"
  // comes out "FF", "8z0" loses the z and gives "80", so the colour is 0xFF, 0x80, 0x00, the
  // caption "#FF8000" and the green track 128.
  picker->txtRValue->SetText("");
  gui::TypeText(*picker->txtRValue, "fF");
  picker->txtGValue->SetText("");
  gui::TypeText(*picker->txtGValue, "8z0");
  picker->txtBValue->SetText("");
  gui::TypeText(*picker->txtBValue, "00");
  EXPECT_EQ(picker->txtRValue->Text(), "FF");
  EXPECT_EQ(picker->txtGValue->Text(), "80") << "z is dropped";
  EXPECT_EQ(picker->PickedColor().Value, RGBColor(0xFF, 0x80, 0x00));
  EXPECT_EQ(picker->trkGreen->Position(), 0x80);
  EXPECT_EQ(picker->lblSelectedColor->Caption(), "#FF8000");
  EXPECT_EQ(picker->lblSelectedColor->Font().Color(), clBlack) << "bright: black text";
  gui::CaptureToFile(*picker, "color-picker-rgb");
  picker->OKClick();

  // A system colour is reported by its name.
  picker->Show();
  // Set 3 holds the system colours; the caption then shows the name ButtonFace rather than a
  // value.
  picker->SetColorSet(3);
  picker->kqColorList->SetSelectedColor({"ButtonFace", 0});
  picker->SelectColorRec(picker->kqColorList->SelectedColor());
  EXPECT_EQ(picker->lblSelectedColor->Caption(), "ButtonFace");
  picker->OKClick();

  ASSERT_EQ(picked.size(), 3u);
  EXPECT_EQ(picked[0], "#FFA500");
  EXPECT_EQ(picked[1], "rgb(255, 128, 0)");
  EXPECT_EQ(picked[2], "ButtonFace");
}

TEST_F(ColorPickerTest, CustomColoursAreKeptAndTheTwentyFifthIsRefused) {
  {
    // A picker of its own, not the shared one, ended at the block's close; the second picker below
    // finds its custom colours in the registry.
    TfColorPicker picker(nullptr);
    // Reds 0, 10, ... 230: twenty-four different colours, filling the limit.
    for (int i = 0; i < 24; ++i) {
      picker.SelectColor(RGBColor(i * 10, 0, 0));
      picker.AddCustomColor();
    }
    EXPECT_EQ(picker.kqCustomColorChooser->ColorCount(), 24);
    // Black equals the first kept colour (i = 0), so it is selected at index 0 and the count stays
    // 24.
    picker.SelectColor(RGBColor(0, 0, 0));
    picker.AddCustomColor();
    EXPECT_EQ(picker.kqCustomColorChooser->SelectedIndex(), 0) << "a colour already kept is selected, not added";
    MsgBoxScript boxes({mb::IdOK});
    // A new colour as the twenty-fifth: the box is shown and nothing is added.
    picker.SelectColor(RGBColor(1, 2, 3));
    picker.AddCustomColor();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "A maximum of 24 custom colors may be added.");
    EXPECT_EQ(picker.kqCustomColorChooser->ColorCount(), 24);
    // Removing the red at index 3 leaves 23, the count read back below.
    picker.kqCustomColorChooser->SelectIndex(3);
    picker.RemoveCustomColor();
  }
  TfColorPicker again(nullptr);
  EXPECT_EQ(again.kqCustomColorChooser->ColorCount(), 23) << "read back from the registry";
}

TEST_F(ColorPickerTest, TheEyeDropperStopsWhenThePickerCloses) {
  form->SetColor(clLime);
  form->Show();
  TfColorPicker* picker = ColorPicker(true);
  picker->SetBounds(700, 100, picker->Width(), picker->Height());
  int cancels = 0;
  picker->OnCancelled = [&](TfColorPicker*, const TkqColorRec&) { ++cancels; };
  picker->Show();
  gui::PumpUntilIdle();
  picker->SelectColor(RGBColor(1, 2, 3));
  int previews = 0;
  picker->OnPreview = [&](TfColorPicker*, const TkqColorRec&) { ++previews; };
  // Turning the dropper on starts a 200 ms timer; each tick samples the pixel under the mouse and
  // raises OnPreview.
  picker->SetEyeDropper(true);
  EXPECT_TRUE(picker->tmrEyeDrop->Enabled());
  EXPECT_EQ(picker->tmrEyeDrop->Interval(), 200u);
  // The screen pixel under the mouse is taken on every tick (what the virtual display gives back
  // for it varies: the tick is what is checked).
  TPoint p = form->ClientToScreen({20, 20});
  SetCursorPos(p.X, p.Y);
  // At 200 ms a tick, two previews come in well under the 3 second limit; the pick must then
  // differ from the colour set before.
  EXPECT_TRUE(gui::PumpUntil([&] { return previews >= 2; }, 3000));
  EXPECT_NE(picker->PickedColor().Value, RGBColor(1, 2, 3));
  // Cancel raises OnCancelled once, turns the dropper and its timer off and puts the default
  // cursor back.
  picker->CancelClick();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(picker->EyeDropperOn());
  EXPECT_FALSE(picker->tmrEyeDrop->Enabled());
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

TEST_F(ColorPickerTest, TheEyeDropperPicksWhereTheMouseIsLetGo) {
  form->SetColor(clLime);
  form->Show();
  TfColorPicker* picker = ColorPicker(true);
  picker->SetBounds(700, 100, picker->Width(), picker->Height());
  picker->Show();
  SetForegroundWindow(picker->Handle());
  gui::PumpUntilIdle();
  picker->SelectColor(RGBColor(1, 2, 3));
  int previews = 0;
  picker->OnPreview = [&](TfColorPicker*, const TkqColorRec&) { ++previews; };
  // A point horizontally centred on the dropper panel, 8 pixels below its top; the press goes
  // through the system's input, as a real mouse would.
  const TPoint dropper = picker->pnlEyeDrop->ClientToScreen({picker->pnlEyeDrop->Width() / 2, 8});
  const TPoint over = form->ClientToScreen({20, 20});
  // Pressed on the dropper and dragged out with the system's mouse: it follows the pointer under
  // its own cursor.
  gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, dropper);
  ASSERT_TRUE(gui::PumpUntil([&] { return picker->EyeDropperOn(); }, 3000));
  EXPECT_EQ(Screen->Cursor(), crEyeDropper) << "the program's own dropper cursor";
  EXPECT_NE(Screen->Cursors(crEyeDropper), Screen->Cursors(crArrow));
  // A plain move with no button flags, the button still held.
  gui::SendInputMouse(0, over);
  // Not asserted: the pick itself is checked after the release.
  gui::PumpUntil([&] { return previews >= 1; }, 1000);
  // Let go there: that pixel is the pick, and the dropper is off.
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, over);
  ASSERT_TRUE(gui::PumpUntil([&] { return !picker->EyeDropperOn(); }, 3000)) << "the release ends the dropper";
  EXPECT_FALSE(picker->tmrEyeDrop->Enabled());
  EXPECT_EQ(Screen->Cursor(), crDefault);
  const TkqColorRec picked = picker->PickedColor();
  EXPECT_NE(picked.Value, RGBColor(1, 2, 3)) << "a pixel was picked";
  // Moving on picks nothing more: OK reports the colour under the release.
  const int afterRelease = previews;
  gui::SendInputMouse(0, picker->ClientToScreen({5, picker->ClientHeight() - 5}));
  Sleep(500);
  gui::PumpUntilIdle();
  EXPECT_EQ(previews, afterRelease);
  EXPECT_EQ(picker->PickedColor().Value, picked.Value);
  picker->CancelClick();
}

TEST_F(ColorPickerTest, TheViewsPopupMenuAddsTheSelectedColourToTheCustomColours) {
  TfColorPicker* picker = ColorPicker(true);
  picker->SetBounds(300, 100, picker->Width(), picker->Height());
  picker->SetColorSet(1);
  picker->SetShowList(true);
  picker->Show();
  SetForegroundWindow(picker->Handle());
  gui::PumpUntilIdle();
  ASSERT_TRUE(picker->kqColorList->Visible());
  // Both views share one popup menu, so the entry works from either.
  EXPECT_EQ(picker->kqColorList->PopupMenu(), picker->mnuCustomColors);
  EXPECT_EQ(picker->kqColorChooser->PopupMenu(), picker->mnuCustomColors);
  EXPECT_STREQ(TkqCustomColorMenu::EntryCaption, "Add to &Custom Colors");
  const int before = picker->kqCustomColorChooser->ColorCount();
  picker->kqColorList->SetSelectedColorVal(RGBColor(0xFF, 0x7F, 0x50));
  picker->SelectColorRec(picker->kqColorList->SelectedColor());
  // The menu's entry, as its click does: the selected colour joins the custom colours, once.
  picker->mnuCustomColors->AddSelected();
  ASSERT_EQ(picker->kqCustomColorChooser->ColorCount(), before + 1);
  EXPECT_EQ(picker->kqCustomColorChooser->Colors().back().Value, RGBColor(0xFF, 0x7F, 0x50));
  picker->mnuCustomColors->AddSelected();
  EXPECT_EQ(picker->kqCustomColorChooser->ColorCount(), before + 1);
  picker->CancelClick();
}

TEST_F(ColorPickerTest, TheSetAndViewAreRememberedAcrossRuns) {
  {
    // Set 4 with the list view, written away when this picker ends; the next picker reads both
    // back and shows the grey scale as a list.
    TfColorPicker picker(nullptr);
    picker.SetColorSet(4);
    picker.SetShowList(true);
  }
  TfColorPicker again(nullptr);
  EXPECT_EQ(again.ColorSet(), 4);
  EXPECT_TRUE(again.ShowingList());
  EXPECT_EQ(again.kqColorList->ListType(), kqclGrayScale);
  again.Show();
  gui::PumpUntilIdle();
  gui::CaptureToFile(again, "color-picker-grey-list");
  again.SetShowList(false);
  again.SetColorSet(1);
  gui::PumpUntilIdle();
  gui::CaptureToFile(again, "color-picker-named");
  again.SetColorSet(6);
  again.SelectColor(RGBColor(0xFF, 0x80, 0x00));
  gui::PumpUntilIdle();
  gui::CaptureToFile(again, "color-picker-rgb-entry");
}

// The list is drawn off screen (no flicker while it scrolls) when the settings ask for it, from the
// moment its window is made.
TEST_F(ColorPickerTest, TheListIsDoubleBufferedAsTheSettingsSay) {
  // A new list each time: the style is settled when its window is made, so each pass needs its own
  // window, deleted before the next.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SetSetting(sidDoubleBuffer, on);
    auto* list = new TkqCssColorList(form.get());
    list->SetParent(form.get());
    list->SetBounds(10, 10, 250, 200);
    form->Show();
    gui::PumpUntilIdle();
    ASSERT_TRUE(list->HandleAllocated());
    // WS_EX_COMPOSITED is set exactly when the setting is on.
    EXPECT_EQ((GetWindowLongPtrA(list->Handle(), GWL_EXSTYLE) & WS_EX_COMPOSITED) != 0, on);
    EXPECT_GT(list->Items().Count(), 0);
    delete list;
  }
}
