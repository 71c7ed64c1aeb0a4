// The file filters of the open and save dialogs and the HTML test of a file name, from the extension
// lists in the settings.
#include <gtest/gtest.h>

#include "app/window/FileTypes.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

class FileTypes : public testing::Test {
protected:
  void SetUp() override { SetSettingsBackend(&backend); }
  void TearDown() override { SetSettingsBackend(nullptr); }
  TMemorySettingsBackend backend;
};

}  // namespace

TEST(FileTypesPattern, AnExtensionListBecomesAPattern) {
  struct Case {
    const char* list;
    const char* pattern;
  } cases[] = {
      {"css", "*.css"},
      {"css;scss", "*.css;*.scss"},
      {"css;", "*.css"},        // one trailing ";" is dropped
      {"css;;", "*.css;*."},    // only one
      {"", ""},
      {";", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtensionListPattern(c.list), c.pattern) << c.list;
}

TEST(FileTypesPattern, AnExtensionIsFoundOnlyAsAWholeEntry) {
  struct Case {
    const char* ext;
    const char* list;
    bool in;
  } cases[] = {
      {"htm", "htm;html", true},
      {".HTML", "htm;html", true},  // the dot and the case do not count
      {"html", "HTM;HTML;", true},
      {"ht", "htm;html", false},    // not a part of an entry
      {"tml", "htm;html", false},
      {"", "htm;html", false},
      {".", "htm;html", false},
      {"htm", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtensionInList(c.ext, c.list), c.in) << c.ext << " in " << c.list;
}

TEST(FileTypesPattern, TheExtensionIsLookedForInTheFileNameOnly) {
  EXPECT_EQ(FileNameExtension("C:\\site\\page.HTM"), "HTM");
  EXPECT_EQ(FileNameExtension("C:\\site.v2\\readme"), "");
  EXPECT_EQ(FileNameExtension("a.b.css"), "css");
  EXPECT_EQ(FileNameExtension("noext"), "");
}

TEST_F(FileTypes, TheFiltersFollowTheSettings) {
  EXPECT_EQ(CssFileFilter(), "CSS Documents|*.css|");
  EXPECT_EQ(ImageFileFilter(), "Image Files|*.gif;*.jpg;*.jpeg;*.png;*.bmp|");
  SetSetting(sidCssExtensions, "css;scss;");
  SetSetting(sidHTMLExtensions, "htm;html");
  EXPECT_EQ(CssFileFilter(), "CSS Documents|*.css;*.scss|");
  EXPECT_EQ(HtmlFileFilter(), "HTML Documents|*.htm;*.html|");
  EXPECT_EQ(UrlFileFilter(), "Image Files|*.gif;*.jpg;*.jpeg;*.png;*.bmp|HTML Documents|*.htm;*.html|"
                             "Cursor Files|*.cur;*.ani;|All Files|*.*");
  SetSetting(sidCssExtensions, "");
  EXPECT_EQ(CssFileFilter(), "CSS Documents||");
}

TEST_F(FileTypes, HtmlFileNames) {
  EXPECT_TRUE(IsHtmlFileName("C:\\site\\index.htm"));
  EXPECT_TRUE(IsHtmlFileName("C:\\site\\page.PHP"));
  EXPECT_FALSE(IsHtmlFileName("C:\\site\\main.css"));
  // Without an extension the setting decides.
  EXPECT_FALSE(IsHtmlFileName("C:\\site.v2\\index"));
  SetSetting(sidNoExtIsHTML, true);
  EXPECT_TRUE(IsHtmlFileName("C:\\site.v2\\index"));
}

TEST(FileTypesUrl, AChosenFileIsAddressedFromTheDocument) {
  struct Case {
    const char* chosen;
    const char* document;
    const char* address;
  } cases[] = {
      {"C:\\site\\img\\a.png", "C:\\site\\css\\main.css", "../img/a.png"},
      {"C:\\site\\css\\b.png", "C:\\site\\css\\main.css", "b.png"},
      {"C:\\site\\css\\img\\c.png", "C:\\site\\css\\main.css", "img/c.png"},
      // No way there from the document's folder, or no document file yet: a file address.
      {"D:\\pics\\d.png", "C:\\site\\css\\main.css", "file:///D|/pics/d.png"},
      {"C:\\My Pics\\e.png", "", "file:///C|/My%20Pics/e.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(DocumentUrl(c.chosen, c.document), c.address) << c.chosen;
}

TEST(FileTypesUrl, TheUrlValueKeepsItsAddressWhole) {
  EXPECT_EQ(CssUrlValue("../img/a.png", false), "url(../img/a.png)");
  EXPECT_EQ(CssUrlValue("../img/a.png", true), "url(\"../img/a.png\")");
  // A blank or a parenthesis would end an unquoted address early.
  EXPECT_EQ(CssUrlValue("my img/a (1).png", false), "url(my\\ img/a\\ \\(1\\).png)");
  EXPECT_EQ(CssUrlValue("my img/a (1).png", true), "url(\"my img/a (1).png\")");
  EXPECT_EQ(CssUrlValue("it's.png", false), "url(it\\'s.png)");
}
