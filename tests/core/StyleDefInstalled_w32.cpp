/*
 * Runs the Windows-only parts of the installed-definitions code against a temporary folder. These
 * are listing ".def" files, caching that list, and loading the small bitmap named by a
 * definition's "icon" key. The fixture points the definition folder setting at the temporary
 * folder. It frees the caches before and after each test, because the list and the icons are kept
 * across calls and would otherwise carry over from one test to the next.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "classlib/StringList.h"
#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefIcons.h"

namespace {

class InstalledDefs : public ::testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend_);
    SetSetting(sidCSSDefDir, dir_.Path() + "\\");
    // This must follow SetSetting, so that no list cached from another folder is used.
    FreeStyleDefinitionCaches();
  }
  void TearDown() override {
    FreeStyleDefinitionCaches();
    SetSettingsBackend(nullptr);
  }

  TMemorySettingsBackend backend_;
  TempDir dir_;
};

}  // namespace

TEST_F(InstalledDefs, ListIsSortedAndBuiltOncePerRun) {
  TStringList names{"stale"};
  EXPECT_FALSE(StyleDefinitionsExist());
  dir_.Write("readme.txt", "");
  EXPECT_FALSE(StyleDefinitionsExist());

  dir_.Write("b.def", "");
  dir_.Write("A.def", "");
  dir_.Write("c.DEF", "");
  // Only ".def" files count, whatever the case of the extension, so "readme.txt" alone is not
  // enough.
  EXPECT_TRUE(StyleDefinitionsExist());
  ASSERT_TRUE(GetStyleDefinitionList(names));
  // Names come sorted ignoring case, with the extension dropped.
  EXPECT_EQ(names.ToVector(), (std::vector<std::string>{"A", "b", "c"}));

  // Files added later are not seen in this run.
  dir_.Write("d.def", "");
  // The list is built once, so "d.def" shows up only after the caches are freed.
  ASSERT_TRUE(GetStyleDefinitionList(names));
  EXPECT_EQ(names.Count(), 3);
  FreeStyleDefinitionCaches();
  ASSERT_TRUE(GetStyleDefinitionList(names));
  EXPECT_EQ(names.Count(), 4);
}

TEST_F(InstalledDefs, EmptyFolderGivesAnEmptyList) {
  TStringList names{"stale"};
  // An empty folder gives false and also empties the list, dropping "stale".
  EXPECT_FALSE(GetStyleDefinitionList(names));
  EXPECT_EQ(names.Count(), 0);
}

TEST_F(InstalledDefs, IconKeywordChoosesTheSharedPicture) {
  const std::string opera = dir_.Write("Opera 5.def", "[definition]\r\nversion = 2.0\r\nicon =  Opera \r\n");
  const std::string opera2 = dir_.Write("Opera 6.def", "[definition]\r\nicon=opera\r\n");
  const std::string plain = dir_.Write("Plain.def", "[definition]\r\nversion = 2.0\r\n");
  const std::string unknown = dir_.Write("Lynx.def", "[definition]\r\nicon = lynx\r\n");

  HBITMAP a = nullptr, b = nullptr, c = nullptr, d = nullptr;
  ASSERT_TRUE(GetStyleDefinitionIcon(opera, a));
  ASSERT_TRUE(GetStyleDefinitionIcon(opera2, b));
  ASSERT_TRUE(GetStyleDefinitionIcon(plain, c));
  ASSERT_TRUE(GetStyleDefinitionIcon(unknown, d));
  // Spaces and case around the keyword do not matter, so both Opera files share one bitmap. No key
  // and an unknown keyword share the default bitmap.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(c, d);
  BITMAP info = {};
  ASSERT_NE(GetObjectA(a, sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmHeight, 16);

  EXPECT_EQ(GetStyleDefinitionIcon("Opera 5"), a);  // by the name of an installed definition
  EXPECT_EQ(GetStyleDefinitionIcon("Absent"), nullptr);

  HBITMAP none = a;
  // A missing file gives false and sets the bitmap to null.
  EXPECT_FALSE(GetStyleDefinitionIcon(dir_.File("absent.def"), none));
  EXPECT_EQ(none, nullptr);
}

TEST_F(InstalledDefs, EveryKeywordHasItsOwnPicture) {
  std::vector<HBITMAP> seen;
  for (const char* keyword : {"w3c", "msie", "netscape", "opera", "webtv", "mozilla", "safe", ""}) {
    const std::string file = dir_.Write(std::string("k") + keyword + ".def", std::string("[definition]\r\nicon=") + keyword + "\r\n");
    HBITMAP bitmap = nullptr;
    ASSERT_TRUE(GetStyleDefinitionIcon(file, bitmap)) << keyword;
    // Every keyword, the empty one included, yields its own bitmap.
    for (HBITMAP other : seen) EXPECT_NE(bitmap, other) << keyword;
    seen.push_back(bitmap);
  }
}
