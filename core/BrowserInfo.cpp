#include "core/BrowserInfo.h"

#include "classlib/SysUtils.h"

namespace {

// The number before the first "."; 0 when it is not a number.
int LeadingNumber(const std::string& text) {
  std::string t = Trim(text);
  size_t point = t.find('.');
  if (point != std::string::npos) t.resize(point);
  return StrToIntDef(t, 0);
}

}  // namespace

int IEMajorVersionFrom(const std::string& version, const std::string& ieVer, const std::string& build) {
  if (!version.empty()) return LeadingNumber(version);
  if (ieVer.empty()) {
    // The oldest releases only left their build number.
    switch (StrToIntDef(Trim(build), 0)) {
      case 1155: case 1158: case 1215: case 1300: return 3;
      default: return 0;
    }
  }
  if (ieVer == "103") return 3;
  return LeadingNumber(ieVer);
}

int IEMinorVersionFrom(const std::string& version) {
  std::string t = Trim(version);
  size_t point = t.find('.');
  if (point == std::string::npos) return 0;
  return LeadingNumber(t.substr(point + 1));
}
