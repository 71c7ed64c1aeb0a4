/*
 * Unit checks for the pure string helpers of core/FileUtils.h: whether a name or character may
 * stand in a file name, splitting a path at its last separator, telling URLs from drive paths, and
 * reading a list of removals left for the restart. Each check feeds literal strings and compares
 * the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/FileUtils.h"

TEST(FileNames, Validity) {
  EXPECT_FALSE(IsValidFileName("a?b.css"));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_TRUE(IsValidFileName("style.css"));
  // Each of these nine characters is refused on its own, while control bytes and bytes above 127
  // pass at the character level.
  for (char c : std::string("\"*/:<>?\\|")) EXPECT_FALSE(IsValidFileNameChar(c)) << c;
  EXPECT_TRUE(IsValidFileNameChar('\x01'));
  EXPECT_TRUE(IsValidFileNameChar('\xE9'));
}

TEST(FileNames, Splitting) {
  // Both kinds of slash count as separators, and whichever comes last splits the name from its
  // path.
  EXPECT_EQ(ExtractNameAfterSlash("a/b\\c.css"), "c.css");
  EXPECT_EQ(FileNameNoExt("a/b\\c.css"), "c");
  EXPECT_EQ(ExtractNameAfterSlash("plain"), "plain");
  // The path keeps its trailing separator and is empty when the string has none.
  EXPECT_EQ(ExtractPathWithSlash("a/b\\c.css"), "a/b\\");
  EXPECT_EQ(ExtractPathWithSlash("plain"), "");
}

TEST(FileNames, UrlsAndDrives) {
  EXPECT_TRUE(IsURL("file:///c|/x"));
  EXPECT_TRUE(IsURL("x://y"));
  EXPECT_TRUE(IsURL("file:\\\\server"));
  EXPECT_FALSE(IsURL("c:\\x"));
  EXPECT_TRUE(IsDrivePath("c:\\dir"));
  // A bare name counts as a drive path; only the server form is refused.
  EXPECT_TRUE(IsDrivePath("x"));
  EXPECT_FALSE(IsDrivePath("\\\\server\\share"));
}

TEST(FileNames, RemovalsLeftForTheRestart) {
  using namespace std::string_literals;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      // A deletion, a rename, another deletion, the list's end.
      {"\\??\\C:\\Lite\\mvlite2.exe\0\0\\??\\C:\\a.tmp\0!\\??\\C:\\b.dll\0\\??\\C:\\Lite\\Help\0\0\0"s,
       {"C:\\Lite\\mvlite2.exe", "C:\\Lite\\Help"}},
      {"C:\\plain.txt\0\0"s, {"C:\\plain.txt"}},
      // A pair cut short, a source without a path: nothing.
      {"\\??\\C:\\cut"s, {}},
      {"\\??\\C:\\cut\0"s, {}},
      {"\\??\\\0\0"s, {}},
      {""s, {}},
  };
  for (const auto& [list, removals] : cases) EXPECT_EQ(RemovalsAtRestart(list), removals) << list;
}
