// The settings store: every user option by its integer id (core/SettingIds.h).
//
// Usage:
//   int tab = GetSetting(sidTabWidth).AsInt();          // convert: never compare by kind
//   bool wrap = GetSetting(sidWordWrap).AsBool();
//   std::string defs = GetSetting(sidCSSDefDir).AsString();   // folders end with "\" (or "/")
//   SetSetting(sidWordWrap, true);
//
// GetSetting gives the value cached for this run, else the text stored in the registry (always a
// string Variant), else the default. SetSetting caches the value and stores it as a string under
// HKEY_CURRENT_USER\Software\Kellamy\Marvane\2.0 (or a subkey), or removes the stored value when it
// equals the default, so only changed options reach the registry. A default built on another
// setting (the templates folder on the user folder, for instance) follows that setting until the
// option is set itself. Ids outside 0..302 raise EProgrammingError. Main thread only.
#pragma once
#include <string>

#include "classlib/Variant.h"
#include "core/SettingIds.h"

Variant GetSetting(int id);
void SetSetting(int id, const Variant& value);

struct TSettingLocation {
  std::string Key;        // full key path below HKEY_CURRENT_USER
  std::string ValueName;  // empty for an unused id
};
// The registry place of an id; an unused id gives the base key and an empty value name.
TSettingLocation SettingLocation(int id);
// The default of an id, computed now; an unused id gives an empty string.
Variant SettingDefault(int id);

// "Version 2.10" and the copyright line of the about box.
std::string VersionText();
std::string CopyrightText();

// The key the settings live under; tests point it at a scratch key. Changing it empties the cache.
extern const char* const kSettingsBaseKey;  // "Software\Kellamy\Marvane\2.0"
void SetSettingsBaseKey(const std::string& key);
const std::string& SettingsBaseKey();
// Forgets every cached value, so the next reads go to the registry again.
void ClearSettingsCache();
// From now on values set are kept for this run only, nothing more goes into the registry: the
// program's installation was removed while it ran, and its settings went with it. Setting another
// base key or backend stores again. Whatever else writes below the settings key asks StoringSettings.
void StopStoringSettings();
bool StoringSettings();
