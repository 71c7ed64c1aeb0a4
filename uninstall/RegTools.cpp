/*
 * Registry helpers on the ANSI Win32 API. Each call opens its own handle, closes it before
 * returning, and treats a key it cannot open as absent. DeleteTree empties a key depth-first
 * through DeleteSubkeys before deleting the key itself, because RegDeleteKeyA cannot delete a key
 * that still has subkeys. AppPathNamesFile joins ReadDefault with a check on disk.
 */
#include "uninstall/RegTools.h"

#include <vector>

#include "uninstall/FileTools.h"

namespace regtools {

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

std::string ReadDefault(HKEY root, const std::string& path) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  std::string result;
  DWORD type = 0, size = 0;
  // The first query asks only for type and size; only string values of 1 byte up to just under 64
  // KiB are read.
  if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size < 64 * 1024) {
    // One byte more than reported, all zeros, so strnlen below always stops inside the buffer.
    std::vector<char> buf(size + 1, '\0');
    DWORD got = size;
    if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) ==
        ERROR_SUCCESS) {
      // A stored value need not carry its terminating zero.
      result.assign(buf.data(), strnlen(buf.data(), got));
    }
  }
  RegCloseKey(key);
  return result;
}

namespace {
void DeleteSubkeys(HKEY key) {
  // Collect first: deleting while enumerating shifts the indexes.
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD len = sizeof name;
    // Names longer than the 256-byte buffer return ERROR_MORE_DATA and are skipped while
    // enumeration goes on.
    LONG rc = RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc == ERROR_SUCCESS) names.emplace_back(name, len);
    else if (rc != ERROR_MORE_DATA) break;
  }
  for (const auto& n : names) {
    HKEY sub;
    // Delete rights are needed so the recursive call can remove this key's own children.
    if (RegOpenKeyExA(key, n.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, &sub) == ERROR_SUCCESS) {
      DeleteSubkeys(sub);
      RegCloseKey(sub);
    }
    // Tried even when the subkey could not be opened; it fails without report if children remain.
    RegDeleteKeyA(key, n.c_str());
  }
}
}  // namespace

void DeleteTree(HKEY root, const std::string& path) {
  // A path of only backslashes, such as "\\", is refused like an empty one.
  if (path.empty() || path.find_first_not_of('\\') == std::string::npos) return;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE, &key) != ERROR_SUCCESS) return;
  DeleteSubkeys(key);
  RegCloseKey(key);
  // Runs after the handle is closed and all children are gone, so the key now has none.
  RegDeleteKeyA(root, path.c_str());
}

void DeleteIfEmpty(HKEY root, const std::string& path) {
  if (path.empty() || path.find_first_not_of('\\') == std::string::npos) return;
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  DWORD subkeys = 0, values = 0;
  const LONG rc = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  // When the query fails the key is kept, whatever it holds.
  if (rc == ERROR_SUCCESS && subkeys == 0 && values == 0) RegDeleteKeyA(root, path.c_str());
}

void DeleteValue(HKEY root, const std::string& path, const std::string& valueName) {
  HKEY key;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  RegDeleteValueA(key, valueName.c_str());
  RegCloseKey(key);
}

bool AppPathNamesFile(HKEY localMachine, const std::string& exeName) {
  std::string path = ReadDefault(localMachine, std::string(AppPathsKey) + exeName);
  // A stale App Paths entry whose file is gone counts as not installed.
  return !path.empty() && filetools::FileExists(path);
}

std::vector<std::string> SubkeyNames(HKEY root, const std::string& path) {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    // Enumeration stops at the first result that is not success, not only at the end of the list.
    if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

}  // namespace regtools
