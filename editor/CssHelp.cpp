/*
 * Maps CSS property names to reference pages. LoadIndex fills a TCtDictionary of heap-allocated
 * strings from an index file, and the free functions keep a single program-wide table behind
 * Index(), loading it on the first lookup. The constructor's dispose procedure deletes the strings
 * the table holds. GetPropertyHelpLocation then cuts the stored path to the reference's folder and
 * turns backslashes into slashes.
 */
#include "editor/CssHelp.h"

#include <fstream>
#include <memory>

#include "classlib/SysUtils.h"
#include "core/HtmlUtils.h"
#include "core/Settings.h"
#include "core/StrUtils.h"

namespace {

bool Contains(const std::string& line, std::string_view what) { return ScanWild(line, what, -1) > 0; }

struct THelpIndex {
  TkqCssPropertyHelpTable Table;
  bool Loaded = false;
};

// A function-local static: built on first use and shared by every caller.
THelpIndex& Index() {
  static THelpIndex index;
  return index;
}

}  // namespace

TkqCssPropertyHelpTable::TkqCssPropertyHelpTable() : TCtDictionary(60) {
  SetDisposeProc([](void* data) { delete static_cast<std::string*>(data); });
}

bool TkqCssPropertyHelpTable::LoadIndex(const std::string& fileName, const std::string& cssHelpDir) {
  Clear();
  std::ifstream file(fileName, std::ios::binary);
  if (!file) return false;
  const std::string cssRoot = RemoveTrailingSlash(cssHelpDir);
  std::string root, raw;
  while (std::getline(file, raw)) {
    const std::string line = Trim(raw);
    if (Contains(line, "<root ")) {
      GetTagAttribute(line, "location", root);
      continue;
    }
    if (!Contains(line, "<topic ")) continue;
    std::string name, location;
    GetTagAttribute(line, "name", name);
    GetTagAttribute(line, "location", location);
    if (name.empty() || location.empty()) continue;
    // Placeholders are replaced only when the location holds a '%', and %ROOT% is replaced first.
    if (location.find('%') != std::string::npos) {
      ReplaceAllInPlace(location, "%ROOT%", root, true);
      ReplaceAllInPlace(location, "%WDGCSSROOT%", cssRoot, true);
      ReplaceAllInPlace(location, "%PROPNAME%", name, true);
    }
    void* existing = nullptr;
    if (Exists(name, existing)) continue;  // the first topic of a name holds
    Add(name, new std::string(location));
  }
  // A readable file with no usable topic gives false, so Loaded stays false.
  return Count() > 0;
}

std::string TkqCssPropertyHelpTable::Location(const std::string& name) {
  void* data = nullptr;
  // A name that is missing, or stored with null data, yields an empty string.
  if (!Exists(name, data) || !data) return {};
  return *static_cast<std::string*>(data);
}

bool LoadPropertyHelpIndex() {
  THelpIndex& index = Index();
  std::string file = GetSetting(sidPropHelpMap).AsString();
  // A name without a slash or backslash is joined to the help root folder.
  if (file.find('\\') == std::string::npos && file.find('/') == std::string::npos)
    file = AddTrailingSlash(GetSetting(sidHelpRootDir).AsString()) + file;
  index.Loaded = index.Table.LoadIndex(file, GetSetting(sidCSSHelpDir).AsString());
  return index.Loaded;
}

void UnloadPropertyHelpIndex() {
  Index().Table.Clear();
  Index().Loaded = false;
}

void GetPropertyHelpLocation(const std::string& Name, std::string& Location) {
  THelpIndex& index = Index();
  if (!index.Loaded) LoadPropertyHelpIndex();
  // When loading failed, the table is empty and Location comes back empty.
  Location = index.Table.Location(Name);
  // From the reference's own folder on.
  const int wdg = ScanWild(Location, "\\WDG", -1);
  if (wdg > 0) Location.erase(0, static_cast<size_t>(wdg));
  Location = ReplaceChar(Location, '\\', '/');
}

std::string GetPropertyHelpLocation(const std::string& Name) {
  std::string location;
  GetPropertyHelpLocation(Name, location);
  return location;
}

bool HasPropertyHelp(const std::string& Name) {
  THelpIndex& index = Index();
  if (!index.Loaded) LoadPropertyHelpIndex();
  void* data = nullptr;
  // Presence alone counts; LoadIndex never stores an empty location.
  return index.Table.Exists(Name, data);
}
