// Free routines over the registry: single string values, value-name lists (the recent-entry lists of
// the combo boxes), key removal and the App Paths entries of programs.
//
// Every routine takes its root key last; nullptr stands for HKEY_CURRENT_USER. Keys are paths below
// the root, with or without a leading "\". Values are written as strings (a Boolean as "-1" or "0",
// an Integer in decimal) and always read back as string Variants.
#pragma once
#include <string>

#include "classlib/Variant.h"

struct HKEY__;  // HKEY, as windows.h declares it
class TStrings;

// The value's text, or def when the key or the value is missing or the value is not a string.
Variant RegReadValue(const std::string& key, const std::string& valueName, const Variant& def,
                     HKEY__* root = nullptr);
// Creates the key when missing. A key that can't be opened or written is skipped silently.
void RegWriteValue(const std::string& key, const std::string& valueName, const Variant& value,
                   HKEY__* root = nullptr);
void RegRemoveValue(const std::string& key, const std::string& valueName, HKEY__* root = nullptr);
// Removes the key with everything below it; an empty key name does nothing.
void RegRemoveKey(const std::string& key, HKEY__* root = nullptr);

// A list kept as the value names of a key (each with empty data). Writing erases the key first, so
// the key holds exactly the list. Reading replaces the list's entries by the key's value names in
// the registry's order and is true when there is at least one; a missing key leaves the list as it
// was and gives false.
void RegWriteList(const std::string& key, const TStrings& list, HKEY__* root = nullptr);
bool RegReadList(const std::string& key, TStrings& list, HKEY__* root = nullptr);

// The App Paths entry of a program ("iexplore.exe") under HKEY_LOCAL_MACHINE; empty when absent.
std::string GetAppPath(const std::string& exeName);
// Writes the App Paths entry: default value folder + exeName, "Path" = folder (with a trailing
// separator). False, and nothing raised, when the machine key is not writable.
bool RegisterAppPath(const std::string& exeName, const std::string& folder);
