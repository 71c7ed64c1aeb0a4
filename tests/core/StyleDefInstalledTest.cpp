/*
 * Checks how style-definition names map to file names and back, and which bitmap resource each
 * icon keyword names. The folder settings come from an in-memory settings backend.
 */
#include <gtest/gtest.h>

#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

TEST(StyleDefInstalled, NamesAndFileNames) {
  struct Case {
    const char* file;
    const char* name;
  };
  const Case cases[] = {{"C:\\Marvane\\cssdefs\\CSS Level 1.def", "CSS Level 1"},
                        {"/defs/msie.5.def", "msie.5"},
                        {"plain", "plain"},
                        {"C:\\a.b\\noext", "noext"}};
  // Only the folder and the last extension are removed. So "msie.5.def" keeps "msie.5", and a dot
  // in a folder name is not taken as an extension.
  for (const Case& c : cases) EXPECT_EQ(StyleDefinitionName(c.file), c.name) << c.file;

  TMemorySettingsBackend backend;
  backend.AppFolder = "C:\\Marvane\\";
  SetSettingsBackend(&backend);
  // Without a folder setting, the file lies in "cssdefs" under the application folder. Once
  // sidCSSDefDir is set, that folder is used instead.
  EXPECT_EQ(StyleDefinitionFileName("CSS Level 1"), "C:\\Marvane\\cssdefs\\CSS Level 1.def");
  SetSetting(sidCSSDefDir, "D:\\defs\\");
  std::string fileName;
  StyleDefinitionFileName("Opera 5", fileName);
  EXPECT_EQ(fileName, "D:\\defs\\Opera 5.def");
  SetSettingsBackend(nullptr);
}

TEST(StyleDefInstalled, IconKeywordsNameTheirPictures) {
  struct Case {
    const char* icon;
    const char* resource;
  };
  const Case cases[] = {
      {"w3c", "IDB_SM_CSSDEF_W3C"},         {"MSIE", "IDB_SM_CSSDEF_MSIE"},
      {"netscape", "IDB_SM_CSSDEF_NETSCAPE"}, {"Opera", "IDB_SM_CSSDEF_OPERA"},
      {"webtv", "IDB_SM_CSSDEF_WEBTV"},     {"mozilla", "IDB_SM_CSSDEF_MOZILLA"},
      {"safe", "IDB_SM_CSSDEF_SAFE"},       {"", "IDB_SM_CSSDEF_DEFAULT"},
      {"lynx", "IDB_SM_CSSDEF_DEFAULT"},    {" opera", "IDB_SM_CSSDEF_DEFAULT"},  // callers trim
  };
  // Keywords match in any case. Empty, unknown or space-led keywords get the default picture.
  for (const Case& c : cases) EXPECT_EQ(IconResourceName(c.icon), c.resource) << c.icon;
}
