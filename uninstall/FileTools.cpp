/*
 * Thin wrappers over Win32 file-attribute calls, plus string helpers for trailing backslashes and
 * case. The folder checks strip a trailing backslash before asking, and RemoveEmptyFolder judges
 * success by checking again whether the folder exists, not by the result of the removal call.
 */
#include "uninstall/FileTools.h"

#include <windows.h>

namespace filetools {

bool FileExists(const std::string& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  DWORD attr = GetFileAttributesA(WithoutTrailingSlash(path).c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteFileIfExists(const std::string& path) {
  if (FileExists(path)) DeleteFileA(path.c_str());
}

bool RemoveEmptyFolder(const std::string& path) {
  std::string p = WithoutTrailingSlash(path);
  // A folder that is already missing counts as removed.
  if (!FolderExists(p)) return true;
  RemoveDirectoryA(p.c_str());
  return !FolderExists(p);
}

std::string UnusedName(const std::string& path) {
  std::string name = path;
  // Any existing file or folder blocks a name; for example, with "a.delete" and "a.delete2" taken,
  // the result is "a.delete3".
  for (int n = 2; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++n) name = path + std::to_string(n);
  return name;
}

std::string WithTrailingSlash(const std::string& path) {
  if (!path.empty() && path.back() == '\\') return path;
  return path + "\\";
}

std::string WithoutTrailingSlash(const std::string& path) {
  if (!path.empty() && path.back() == '\\') return path.substr(0, path.size() - 1);
  return path;
}

std::string LowerCase(std::string s) {
  // Only ASCII capitals change; every other byte, including non-ASCII letters, stays as it is.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace filetools
