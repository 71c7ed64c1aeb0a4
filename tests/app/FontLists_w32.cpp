/*
 * Checks that user fonts are read from a UserFonts list under the settings base key, and that the
 * core's font list calls get fonts only after InstallFontListHooks. Each test uses its own
 * registry key, cleared before and after, then restores the default base key and removes both
 * hooks so no later test inherits them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/pickers/FontLists.h"
#include "classlib/StringList.h"
#include "core/FontListHooks.h"
#include "core/RegUtils.h"
#include "core/Settings.h"

namespace {

class FontLists : public ::testing::Test {
protected:
  void SetUp() override {
    SetSettingsBaseKey(key_);
    RegRemoveKey(key_);
  }
  void TearDown() override {
    RegRemoveKey(key_);
    SetSettingsBaseKey(kSettingsBaseKey);
    SetUserFontsHook(nullptr);
    SetScreenFontsHook(nullptr);
  }
  const std::string key_ = "Software\\Kellamy\\MarvaneTest\\FontLists";
};

}  // namespace

TEST_F(FontLists, UserFontsComeFromTheRegistryKey) {
  TStringList fonts{"left alone"};
  // With no list under the key, GetUserFonts returns false and leaves the given list as it was.
  EXPECT_FALSE(GetUserFonts(fonts));
  EXPECT_EQ(fonts.ToVector(), (std::vector<std::string>{"left alone"}));

  RegWriteList(key_ + "\\UserFonts", TStringList{"Verdana", "Comic Sans MS"});
  ASSERT_TRUE(GetUserFonts(fonts));
  // Sorting a copy compares only which fonts were returned, not the order GetUserFonts gives them
  // in.
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.AddStrings(fonts);
  EXPECT_EQ(sorted.ToVector(), (std::vector<std::string>{"Comic Sans MS", "Verdana"}));
}

TEST_F(FontLists, HooksReachTheCoreOnlyOnceInstalled) {
  RegWriteList(key_ + "\\UserFonts", TStringList{"Tahoma"});
  TStringList fonts;
  EXPECT_FALSE(UserFontList(fonts));
  EXPECT_FALSE(ScreenFontList(fonts));
  InstallFontListHooks();
  ASSERT_TRUE(UserFontList(fonts));
  EXPECT_EQ(fonts.ToVector(), (std::vector<std::string>{"Tahoma"}));
  ASSERT_TRUE(ScreenFontList(fonts));
  for (int i = 0; i < fonts.Count(); ++i) EXPECT_NE(fonts[i].front(), '@');
}
