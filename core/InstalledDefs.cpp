/*
 * Builds definition names and file names from the definitions folder setting, and maps an icon
 * keyword to its bitmap resource name.
 */
#include "core/InstalledDefs.h"

#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/Settings.h"

std::string StyleDefinitionName(const std::string& FileName) {
  return FileNameNoExt(FileName);
}

void IconResourceName(const std::string& Icon, std::string& ResName) {
  // Matched ignoring case, so "Opera" gives IDB_SM_CSSDEF_OPERA; any keyword not listed, the empty
  // one included, gives IDB_SM_CSSDEF_DEFAULT.
  static const char* const keywords[] = {"w3c", "msie", "netscape", "opera", "webtv", "mozilla", "safe"};
  for (const char* keyword : keywords) {
    if (SameText(Icon, keyword)) {
      ResName = "IDB_SM_CSSDEF_" + UpperCase(keyword);
      return;
    }
  }
  ResName = "IDB_SM_CSSDEF_DEFAULT";
}

std::string IconResourceName(const std::string& Icon) {
  std::string name;
  IconResourceName(Icon, name);
  return name;
}

void StyleDefinitionFileName(const std::string& Name, std::string& FileName) {
  // The folder setting comes back with its trailing separator.
  FileName = GetSetting(sidCSSDefDir).AsString() + Name + ".def";
}

std::string StyleDefinitionFileName(const std::string& Name) {
  std::string fileName;
  StyleDefinitionFileName(Name, fileName);
  return fileName;
}
