#include "core/FontGroups.h"

#include <exception>

#include "classlib/Exception.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/Settings.h"

namespace {

constexpr int kFontGroupsFileMissing = 65265;

std::string FontGroupsFile() { return GetSetting(sidFontGroupsFile).AsString(); }

bool FileOpens(const std::string& fileName) {
  try {
    TFileStream probe(fileName, fmOpenRead | fmShareDenyNone);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A failed write (a full disk, a file held elsewhere, a read-only file) leaves the old file whole,
// read-only mark and all, and is reported.
bool WriteGroups(const std::string& fileName, const TStrings& items) {
  try {
    items.SaveToFile(fileName);
    return true;
  } catch (const Exception& e) {
    Report(nullptr, e.Message(), TReportKind::rkError);
    return false;
  }
}

}  // namespace

bool LoadFontGroups(TStrings& Items) {
  TStringList lines;
  try {
    lines.LoadFromFile(FontGroupsFile());
  } catch (const std::exception&) {
    return false;
  }
  for (int i = lines.Count() - 1; i >= 0; --i)
    if (Trim(lines[i]).empty()) lines.Delete(i);
  Items.Assign(lines);
  return Items.Count() > 0;
}

bool FontGroupsFileExists() { return FileOpens(FontGroupsFile()); }

bool SaveFontGroups(const TStrings& Items) {
  const std::string fileName = FontGroupsFile();
  // Groups are kept only in a file that is there; a missing one is said, not passed over.
  if (!FileOpens(fileName)) {
    Report(nullptr, FmtLoadStr(kFontGroupsFileMissing, {fileName}), TReportKind::rkError);
    return false;
  }
  return WriteGroups(fileName, Items);
}

bool AddFontGroupIfNew(const std::string& Group) {
  const std::string group = Trim(Group);
  if (group.empty()) return false;  // a blank line is never read back as a group
  TStringList groups;
  LoadFontGroups(groups);
  if (groups.IndexOf(group) >= 0) return false;
  groups.Add(group);
  return WriteGroups(FontGroupsFile(), groups);
}
