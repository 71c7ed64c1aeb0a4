/*
 * Checks loading, saving and adding font groups through the font-groups file. The fixture installs
 * an in-memory settings backend and points the file setting at fontgrp.dat in a temporary folder,
 * which starts out missing. Message boxes are answered by MsgBoxScript, and a full disk is
 * imitated with SetSaveWriteLimit.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "classlib/SafeSave.h"
#include "classlib/StringList.h"
#include "core/FontGroups.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

class FontGroups : public ::testing::Test {
protected:
  void SetUp() override {
    // The backend must be installed before SetSetting, so that the file name lands in backend_ for
    // this test alone.
    SetSettingsBackend(&backend_);
    file_ = dir_.File("fontgrp.dat");
    SetSetting(sidFontGroupsFile, file_);
  }
  // backend_ dies with the fixture, so the global pointer to it is cleared here.
  void TearDown() override { SetSettingsBackend(nullptr); }

  TMemorySettingsBackend backend_;
  TempDir dir_;
  std::string file_;
};

}  // namespace

TEST_F(FontGroups, BlankLinesNeverReachThePickers) {
  dir_.Write("fontgrp.dat", "\r\nArial, Helvetica, sans-serif\r\n   \r\n\r\n\"Times New Roman\", serif\r\n\r\n");
  TStringList groups;
  ASSERT_TRUE(LoadFontGroups(groups));
  EXPECT_EQ(groups.ToVector(), (std::vector<std::string>{"Arial, Helvetica, sans-serif", "\"Times New Roman\", serif"}));

  dir_.Write("fontgrp.dat", "\r\n \r\n");
  groups.Add("stale");
  // A file holding only blank lines fails to load and still empties the list, so the stale entry
  // is gone.
  EXPECT_FALSE(LoadFontGroups(groups));
  EXPECT_EQ(groups.Count(), 0);
}

TEST_F(FontGroups, NoFileLeavesTheListAndSavesNothing) {
  TStringList groups{"kept"};
  // With no file the list is left as it was.
  EXPECT_FALSE(LoadFontGroups(groups));
  EXPECT_EQ(groups.ToVector(), (std::vector<std::string>{"kept"}));
  // Saving goes only into a file that exists, and says so when it is not there.
  {
    MsgBoxScript boxes({mb::IdOK});
    EXPECT_FALSE(SaveFontGroups(groups));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to save the font groups - file " + file_ + " does not exist.");
  }
  // The refused save created no file, so loading still fails.
  EXPECT_FALSE(LoadFontGroups(groups));

  // An empty but existing file is enough for the save to go through.
  dir_.Write("fontgrp.dat", "");
  EXPECT_TRUE(SaveFontGroups(groups));
  TStringList read;
  ASSERT_TRUE(LoadFontGroups(read));
  EXPECT_EQ(read.ToVector(), (std::vector<std::string>{"kept"}));
}

TEST_F(FontGroups, AddIfNewCreatesTheFileAndIgnoresCase) {
  struct Case {
    const char* group;
    bool added;
  };
  const Case cases[] = {
      {"Verdana, Arial, sans-serif", true},  // creates the missing file
      {"verdana, arial, SANS-SERIF", false},
      {"Georgia, serif", true},
      {"  ", false},  // a blank line is never read back as a group
  };
  // The second case differs only in case and is refused. The blank one is refused because it could
  // never be read back.
  for (const Case& c : cases) EXPECT_EQ(AddFontGroupIfNew(c.group), c.added) << c.group;
  TStringList groups;
  ASSERT_TRUE(LoadFontGroups(groups));
  EXPECT_EQ(groups.ToVector(), (std::vector<std::string>{"Verdana, Arial, sans-serif", "Georgia, serif"}));
}

TEST_F(FontGroups, AddIfNewIsFalseWhenTheGroupCannotBeSaved) {
  const std::string file = dir_.File("no-such-folder/fontgrp.dat");
  SetSetting(sidFontGroupsFile, file);
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_FALSE(AddFontGroupIfNew("Tahoma, sans-serif"));
  // The user is told, with the file's name.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // Only the file's name is checked, not the whole wording.
  EXPECT_NE(boxes.Boxes()[0].text.find(file), std::string::npos) << boxes.Boxes()[0].text;
}

TEST_F(FontGroups, AFullDiskIsReportedAndKeepsTheFile) {
  dir_.Write("fontgrp.dat", "Arial, sans-serif\r\n");
  // Each write takes half of what is asked, as a full disk would, so both the save and the add
  // must fail.
  const TSaveWriteLimit old = SetSaveWriteLimit([](uint32_t n) { return n / 2; });
  MsgBoxScript boxes;
  // Two boxes are expected, one for each failed call, so every box is answered OK.
  boxes.AnswerAllWith(mb::IdOK);
  TStringList groups{"Georgia, serif", "Verdana, sans-serif"};
  const bool saved = SaveFontGroups(groups);
  const bool added = AddFontGroupIfNew("Tahoma, sans-serif");
  SetSaveWriteLimit(old);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(added);
  // The failed writes leave the old contents in place.
  EXPECT_EQ(ReadWholeFile(file_), "Arial, sans-serif\r\n");
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  for (const auto& box : boxes.Boxes()) EXPECT_EQ(box.text, DiskFullMessage(file_));
}
