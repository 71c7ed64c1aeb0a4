#include <gtest/gtest.h>

#include "core/FileUtils.h"

TEST(FileNames, Validity) {
  EXPECT_FALSE(IsValidFileName("a?b.css"));
  EXPECT_FALSE(IsValidFileName(""));
  EXPECT_TRUE(IsValidFileName("style.css"));
  for (char c : std::string("\"*/:<>?\\|")) EXPECT_FALSE(IsValidFileNameChar(c)) << c;
  EXPECT_TRUE(IsValidFileNameChar('\x01'));
  EXPECT_TRUE(IsValidFileNameChar('\xE9'));
}

TEST(FileNames, Splitting) {
  EXPECT_EQ(ExtractNameAfterSlash("a/b\\c.css"), "c.css");
  EXPECT_EQ(FileNameNoExt("a/b\\c.css"), "c");
  EXPECT_EQ(ExtractNameAfterSlash("plain"), "plain");
  EXPECT_EQ(ExtractPathWithSlash("a/b\\c.css"), "a/b\\");
  EXPECT_EQ(ExtractPathWithSlash("plain"), "");
}

TEST(FileNames, UrlsAndDrives) {
  EXPECT_TRUE(IsURL("file:///c|/x"));
  EXPECT_TRUE(IsURL("x://y"));
  EXPECT_TRUE(IsURL("file:\\\\server"));
  EXPECT_FALSE(IsURL("c:\\x"));
  EXPECT_TRUE(IsDrivePath("c:\\dir"));
  EXPECT_TRUE(IsDrivePath("x"));
  EXPECT_FALSE(IsDrivePath("\\\\server\\share"));
}
