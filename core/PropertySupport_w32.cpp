/*
 * Looks up a property's support record, first in a list of records found earlier (names compared
 * ignoring case), then in the INI file of the PropertySupportFile setting; only found sections
 * join the list, so a miss reads the file again next time.
 */
#include <vector>

#include "classlib/IniFile.h"
#include "classlib/SysUtils.h"
#include "core/FileUtils.h"
#include "core/PropertySupport.h"
#include "core/Settings.h"

namespace {
std::vector<TkqPropertySupportRec>& Cache() {
  static std::vector<TkqPropertySupportRec> cache;
  return cache;
}
}  // namespace

bool GetPropertySupport(const std::string& Name, TkqPropertySupportRec& Rec) {
  for (const TkqPropertySupportRec& rec : Cache()) {
    if (AnsiSameText(rec.Name, Name)) {
      Rec = rec;
      return true;
    }
  }
  // Reset before any check, so every miss leaves an empty name and every level No.
  Rec = TkqPropertySupportRec();
  const std::string fileName = GetSetting(sidPropertySupportFile).AsString();
  if (Name.empty() || !FileExists(fileName)) return false;
  TIniFile ini(fileName);
  if (!ini.SectionExists(Name)) return false;
  TkqPropertySupportRec rec;
  rec.Name = Name;
  // Each entry pairs an INI key with the member it fills; an absent key reads as empty and so
  // counts as No.
  const std::pair<const char*, uint8_t TkqPropertySupportRec::*> keys[] = {
      {"CSS1", &TkqPropertySupportRec::CSS1}, {"CSS2", &TkqPropertySupportRec::CSS2},
      {"IE3", &TkqPropertySupportRec::IE3},   {"IE4", &TkqPropertySupportRec::IE4},
      {"IE5", &TkqPropertySupportRec::IE5},   {"IE55", &TkqPropertySupportRec::IE55},
      {"IE6", &TkqPropertySupportRec::IE6},   {"NS4", &TkqPropertySupportRec::NS4},
      {"O35", &TkqPropertySupportRec::O35},   {"O4", &TkqPropertySupportRec::O4},
      {"O5", &TkqPropertySupportRec::O5},     {"NS6", &TkqPropertySupportRec::NS6},
  };
  for (const auto& [key, field] : keys) rec.*field = SupportLevelOf(Trim(ini.ReadString(Name, key, "")));
  Cache().push_back(rec);
  Rec = rec;
  return true;
}

void FreePropertySupportCache() { Cache().clear(); }
