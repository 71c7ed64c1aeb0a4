// The font picker, its check list and the font groups dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "app/pickers/FontPicker.h"
#include "app/widgets/SpeedButton.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/ImgList.h"
#include "core/FontGroups.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"

namespace {

// The settings base key for these tests; SetUp removes it first, so each test starts with no
// stored settings and no UserFonts list.
const char* const kBase = "Software\\Kellamy\\MarvaneTest\\FontPicker";

class FontPickerTest : public testing::Test {
protected:
  void SetUp() override {
    RegRemoveKey(kBase);
    SetSettingsBaseKey(kBase);
    SetSetting(sidFontPickerShowAll, false);
    // Two groups in the file's own order; later tests append to it, edit it, make it read-only or
    // delete it.
    groupsFile = temp.Write("fontgrp.dat", "Verdana, Arial, sans-serif\r\n\"Times New Roman\", serif\r\n");
    SetSetting(sidFontGroupsFile, groupsFile);
    // The definition's <generic-family> type supplies the generic names that the picker lists
    // before the user fonts.
    ASSERT_TRUE(def.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));
  }
  void TearDown() override {
    // The shared picker is freed while the test key is still the base key, so anything it stores
    // when destroyed goes there and is removed with it.
    FreeFontPicker();
    RegRemoveKey(kBase);
    SetSettingsBaseKey(kSettingsBaseKey);
  }
  // The click lands 5 pixels in from the row's left edge, halfway down the item's rectangle; a
  // name missing from the list fails the test here.
  void CheckByClick(TfFontPicker& p, const std::string& name) {
    int i = p.kqFontList->Items().IndexOf(name);
    ASSERT_GE(i, 0) << name;
    TRect r = p.kqFontList->ItemRect(i);
    gui::Click(*p.kqFontList, {5, r.Top + r.Height() / 2});
  }
  TempDir temp;
  std::string groupsFile;
  TkqStyleDefinition def{nullptr};
};

}  // namespace

TEST_F(FontPickerTest, WithoutUserFontsOnlyTheGenericFamiliesAreListed) {
  TfFontPicker picker(nullptr);
  // No size is stored under the fresh key yet, so the picker takes its first-start size.
  EXPECT_EQ(picker.Width(), 240) << "a first start is 240 x 240";
  EXPECT_EQ(picker.Height(), 240);
  picker.SetDefinition(&def);
  picker.Show();
  gui::PumpUntilIdle();
  std::vector<std::string> generic;
  ASSERT_TRUE(def.ExpandKnownType("<generic-family>", generic));
  // With show-all off and no UserFonts list, the generic families are the whole list, in the
  // definition's order.
  EXPECT_EQ(picker.kqFontList->Items().ToVector(), generic);
}

TEST_F(FontPickerTest, CheckedFontsFormTheValueInTheirOrderWithGenericsLast) {
  RegWriteList(std::string(kBase) + "\\UserFonts", TStringList{"Times New Roman", "Arial", "Comic Sans MS"});
  TfFontPicker* picker = FontPicker(true);
  std::vector<std::string> previews;
  picker->OnPreview = [&](TfFontPicker*, const std::string& v) { previews.push_back(v); };
  picker->SetDefinition(&def);
  picker->Show();
  gui::PumpUntilIdle();
  EXPECT_GE(picker->kqFontList->Items().IndexOf("Comic Sans MS"), 0);
  CheckByClick(*picker, "Times New Roman");
  CheckByClick(*picker, "serif");
  CheckByClick(*picker, "Arial");
  // Checked in the order Times New Roman, serif, Arial: the fonts keep their click order, the
  // generic family goes last, and the name with blanks is double-quoted.
  EXPECT_EQ(picker->SelectedText(), "\"Times New Roman\", Arial, serif");
  ASSERT_FALSE(previews.empty());
  // OnPreview fires on each change, so the last preview matches the current value.
  EXPECT_EQ(previews.back(), "\"Times New Roman\", Arial, serif");
  CheckByClick(*picker, "Times New Roman");
  EXPECT_EQ(picker->SelectedText(), "Arial, serif") << "unchecked: out of the value";
  gui::CaptureToFile(*picker, "font-picker");

  // A value given by the caller checks what the list holds and keeps its order.
  picker->SetValue("'Comic Sans MS', \"Times New Roman\", cursive, Unknown Font");
  // A font the list doesn't hold, here Unknown Font, still stays in the value, and the given order
  // is kept.
  EXPECT_EQ(picker->SelectedFonts(),
            (std::vector<std::string>{"Comic Sans MS", "Times New Roman", "cursive", "Unknown Font"}));
  EXPECT_TRUE(picker->kqFontList->Checked(picker->kqFontList->Items().IndexOf("Comic Sans MS")));
  EXPECT_FALSE(picker->kqFontList->Checked(picker->kqFontList->Items().IndexOf("Arial")));
  std::string picked;
  picker->OnPicked = [&](TfFontPicker*, const std::string& v) { picked = v; };
  picker->OKClick();
  // Nothing was clicked after SetValue, so OnPicked gets the given text as it was, single quotes
  // included.
  EXPECT_EQ(picked, "'Comic Sans MS', \"Times New Roman\", cursive, Unknown Font");
}

// A click on a font of a value that the picker was given makes a valid value again: a generic family
// already there is not added twice, functions and "!important" are kept whole.
TEST_F(FontPickerTest, ACheckOnAGivenValueKeepsItValid) {
  RegWriteList(std::string(kBase) + "\\UserFonts", TStringList{"Arial", "Times New Roman"});
  TfFontPicker* picker = FontPicker(true);
  picker->SetDefinition(&def);
  picker->Show();
  gui::PumpUntilIdle();
  struct Case {
    const char* given;
    const char* clicked;
    const char* value;
  } cases[] = {
      {"Arial", "sans-serif", "Arial, sans-serif"},
      {"Arial, sans-serif", "sans-serif", "Arial"},
      {"Arial, sans-serif", "serif", "Arial, sans-serif, serif"},
      {"serif", "Times New Roman", "\"Times New Roman\", serif"},
      {"var(--body-font)", "sans-serif", "var(--body-font), sans-serif"},
      {"var(--body, Georgia), serif", "sans-serif", "var(--body, Georgia), serif, sans-serif"},
      {"'Times New Roman', serif", "Arial", "\"Times New Roman\", Arial, serif"},
      {"Arial, sans-serif !important", "serif", "Arial, sans-serif, serif !important"},
      {"Arial !IMPORTANT", "Arial", ""},
  };
  // Each case starts from SetValue, so one click changes the given value: a checked font is
  // removed, a new generic goes after the generics already there, quotes are rewritten as double
  // quotes, and "!important" stays at the end in any case; removing the only font leaves an empty
  // value with no "!important".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    picker->SetValue(c.given);
    CheckByClick(*picker, c.clicked);
    EXPECT_EQ(picker->SelectedText(), c.value) << "after a click on " << c.clicked;
  }
}

// The shared picker outlives the definition it was last shown with (the user switched definitions, or
// the window that held it is gone): the next opening must not ask the freed one about its families.
TEST_F(FontPickerTest, TheDefinitionItWasShownWithMayGoBeforeTheNextOpening) {
  RegWriteList(std::string(kBase) + "\\UserFonts", TStringList{"Arial"});
  std::vector<std::string> generic;
  ASSERT_TRUE(def.ExpandKnownType("<generic-family>", generic));
  TfFontPicker* picker = FontPicker(true);
  {
    // This definition is destroyed at the end of the block while the picker lives on.
    auto first = std::make_unique<TkqStyleDefinition>(nullptr);
    ASSERT_TRUE(first->LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 1.def")));
    picker->SetDefinition(first.get());
    picker->Show();
    gui::PumpUntilIdle();
    picker->Hide();
  }
  // The list has dropped the destroyed definition; otherwise the next Show would ask it about its
  // families.
  EXPECT_EQ(picker->kqFontList->StyleDefinition(), nullptr) << "told that the definition went";
  picker->SetDefinition(&def);
  picker->SetValue("Arial, serif");
  picker->Show();
  gui::PumpUntilIdle();
  std::vector<std::string> listed = generic;
  listed.push_back("Arial");
  // The generic families of the second definition come once, then Arial from UserFonts.
  EXPECT_EQ(picker->kqFontList->Items().ToVector(), listed) << "the families once, then the fonts";
  EXPECT_EQ(picker->SelectedText(), "Arial, serif");
  picker->Hide();
}

TEST_F(FontPickerTest, AGroupIsAddedSavedAndReloadedInOrder) {
  RegWriteList(std::string(kBase) + "\\UserFonts", TStringList{"Georgia", "Tahoma"});
  {
    TfFontPicker picker(nullptr);
    picker.SetDefinition(&def);
    picker.Show();
    gui::PumpUntilIdle();
    picker.SetValue("Georgia, serif");
    // The selection Georgia, serif becomes a new group; the second call returns false because that
    // group already exists.
    EXPECT_TRUE(picker.CreateGroupFromSelection());
    EXPECT_FALSE(picker.CreateGroupFromSelection()) << "already saved";
    picker.ApplyGroup("\"Times New Roman\", serif");
    EXPECT_EQ(picker.SelectedFonts(), (std::vector<std::string>{"Times New Roman", "serif"}));
  }
  TStringList groups;
  ASSERT_TRUE(LoadFontGroups(groups));
  // The new group is appended after the two groups that SetUp wrote to the file.
  EXPECT_EQ(groups.ToVector(), (std::vector<std::string>{"Verdana, Arial, sans-serif", "\"Times New Roman\", serif",
                                                         "Georgia, serif"}));

  // The dialog lists the file's order, and OK without changes keeps it.
  {
    TfFontGroupDlg dlg(nullptr);
    EXPECT_EQ(dlg.lvwGroups->Items().ToVector(), groups.ToVector());
    dlg.Save();
  }
  TStringList again;
  LoadFontGroups(again);
  EXPECT_EQ(again.ToVector(), groups.ToVector()) << "OK does not reverse the file";

  // Moved, edited and deleted, then saved and read back in the new order.
  {
    TfFontGroupDlg dlg(nullptr);
    dlg.Show();
    gui::PumpUntilIdle();
    EXPECT_FALSE(dlg.btnEdit->Enabled());
    // Clicking 3 pixels below the top of item 2 selects "Georgia, serif", which enables Edit.
    gui::Click(*dlg.lvwGroups, {5, dlg.lvwGroups->ItemRect(2).Top + 3});
    EXPECT_TRUE(dlg.btnEdit->Enabled());
    dlg.Move(-1);
    dlg.Move(-1);
    dlg.Move(-1);
    // Three moves up from index 2 stop at index 0.
    EXPECT_EQ(dlg.lvwGroups->ItemIndex(), 0) << "not past the top";
    dlg.BeginEdit();
    ASSERT_TRUE(dlg.Editing());
    dlg.edtCaption->SetText("Georgia, Tahoma, serif");
    dlg.EndEdit(true);
    gui::CaptureToFile(dlg, "font-groups");
    // The list is now the edited Georgia group, then Verdana, then Times New Roman; deleting index
    // 1 removes the Verdana group.
    gui::Click(*dlg.lvwGroups, {5, dlg.lvwGroups->ItemRect(1).Top + 3});
    gui::Click(*dlg.btnDelete, {5, 5});
    dlg.Save();
  }
  TStringList edited;
  LoadFontGroups(edited);
  EXPECT_EQ(edited.ToVector(), (std::vector<std::string>{"Georgia, Tahoma, serif", "\"Times New Roman\", serif"}));
}

TEST_F(FontPickerTest, ThePickersSizeIsKept) {
  {
    TfFontPicker picker(nullptr);
    // The picker stores its size when destroyed; the next picker reads it back, while the position
    // passed here is not checked.
    picker.SetBounds(50, 50, 300, 280);
  }
  TfFontPicker again(nullptr);
  EXPECT_EQ(again.Width(), 300);
  EXPECT_EQ(again.Height(), 280);
}

TEST_F(FontPickerTest, TheGroupsDialogStaysOpenAndSaysWhyWhenItsFileCannotBeWritten) {
  struct Case {
    const char* what;
    bool readOnly;  // else the file is missing
    std::string message;
  } cases[] = {
      {"read-only", true, "Unable to save - file " + groupsFile + " is read-only."},
      {"missing", false, "Unable to save the font groups - file " + groupsFile + " does not exist."},
  };
  const std::string before = ReadWholeFile(groupsFile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A read-only file can't be deleted, so each case sets up its own failure, and the read-only
    // case clears the attribute before the next case deletes the file.
    if (c.readOnly) SetFileAttributesA(groupsFile.c_str(), FILE_ATTRIBUTE_READONLY);
    else DeleteFileA(groupsFile.c_str());
    TfFontGroupDlg dlg(nullptr);
    dlg.Show();
    gui::PumpUntilIdle();
    gui::Click(*dlg.lvwGroups, {5, dlg.lvwGroups->ItemRect(0).Top + 3});
    gui::Click(*dlg.btnDelete, {5, 5});
    // The script answers the one expected message box with OK before the OK click brings it up.
    MsgBoxScript boxes({mb::IdOK});
    gui::Click(*dlg.btnOK, {5, 5});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.message);
    // mrNone means the failed save didn't close the dialog.
    EXPECT_EQ(dlg.ModalResult(), mrNone) << "the dialog stays open with the user's changes";
    if (c.readOnly) {
      EXPECT_EQ(ReadWholeFile(groupsFile), before);
      EXPECT_TRUE(GetFileAttributesA(groupsFile.c_str()) & FILE_ATTRIBUTE_READONLY) << "still read-only";
      SetFileAttributesA(groupsFile.c_str(), FILE_ATTRIBUTE_NORMAL);
    } else {
      EXPECT_EQ(GetFileAttributesA(groupsFile.c_str()), INVALID_FILE_ATTRIBUTES) << "no file made";
    }
  }
}

// The groups button shows the groups' glyph (no caption), and activation draws the picker off screen
// as the settings say.
TEST_F(FontPickerTest, TheGroupsButtonShowsItsGlyphAndActivationFollowsTheDoubleBufferSetting) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SetSetting(sidDoubleBuffer, on);
    TfFontPicker picker(nullptr);
    picker.SetDefinition(&def);
    picker.Show();
    // The window is made active before pumping, since activation is when the picker applies the
    // double-buffer setting to itself and its two controls.
    SetForegroundWindow(picker.Handle());
    SetActiveWindow(picker.Handle());
    gui::PumpUntilIdle();
    for (TWinControl* c : std::initializer_list<TWinControl*>{&picker, picker.kqFontList, picker.txtSelectedFonts}) {
      SCOPED_TRACE(c->Name());
      ASSERT_TRUE(c->HandleAllocated());
      EXPECT_EQ((GetWindowLongPtrA(c->Handle(), GWL_EXSTYLE) & WS_EX_COMPOSITED) != 0, on);
    }
    // The glyph checks run once, in the double-buffered pass.
    if (!on) continue;
    ASSERT_NE(picker.imlFontGroup, nullptr);
    EXPECT_EQ(picker.imlFontGroup->Count(), 1) << "the glyph comes from the program's resources";
    EXPECT_EQ(picker.btnGroups->Images, picker.imlFontGroup);
    EXPECT_EQ(picker.btnGroups->ImageIndex, 0);
    gui::CaptureToFile(picker, "font-picker-groups-button");
    // Drawn: the glyph's dark strokes inside the button, on the button's face.
    TBitmap shot;
    gui::CaptureToBitmap(picker, shot);
    // A pixel is counted as dark when its three low bytes are each under 0x40, within the button
    // less a 2-pixel border; more than 10 dark pixels show that the glyph was drawn.
    int dark = 0;
    for (int y = picker.btnGroups->Top() + 2; y < picker.btnGroups->Top() + picker.btnGroups->Height() - 2; ++y)
      for (int x = picker.btnGroups->Left() + 2; x < picker.btnGroups->Left() + picker.btnGroups->Width() - 2; ++x) {
        const TColor c = gui::PixelOf(shot, x, y);
        if ((c & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && ((c >> 16) & 0xFF) < 0x40) ++dark;
      }
    EXPECT_GT(dark, 10);
  }
}
