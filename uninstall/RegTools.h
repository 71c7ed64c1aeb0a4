// Registry operations of the uninstaller. Missing keys and values are skipped silently, as is every
// failure to delete: the uninstaller reports only what it leaves behind on disk.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace regtools {

bool KeyExists(HKEY root, const std::string& path);
// The default value of the key, opened read-only; empty when the key or value is missing or the value
// is not a string.
std::string ReadDefault(HKEY root, const std::string& path);
// Deletes the key with all its subkeys and values. An empty path is refused: it would name the root.
void DeleteTree(HKEY root, const std::string& path);
// Deletes the key when it holds neither subkeys nor values (a default value counts as one).
void DeleteIfEmpty(HKEY root, const std::string& path);
void DeleteValue(HKEY root, const std::string& path, const std::string& valueName);
// The names of the key's direct subkeys; empty when the key is missing.
std::vector<std::string> SubkeyNames(HKEY root, const std::string& path);
// True when the App Paths entry of exeName (HKLM) names a file that exists.
bool AppPathNamesFile(HKEY localMachine, const std::string& exeName);

constexpr const char* AppPathsKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

}  // namespace regtools
