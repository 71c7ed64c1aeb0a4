/*
 * Builds a complete fixture installation on disk and in the registry for the uninstaller's tests,
 * and provides small helpers that check what is left afterwards. FixtureInstallation holds the
 * installation folder, the desktop and Start-menu folders, and three registry root handles. Its
 * four list methods derive every path and value from those, and Create() writes them all, so a
 * test can compare the same lists before and after an uninstall. WriteFileAt, SetRegString and the
 * presence checks work on real files and keys under whatever roots they are given.
 */
#include "UninstallFixture_w32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "MarvaneIds.h"

namespace {
// Prefix of the per-program registration keys under the machine root: each key below it is named
// after an executable, and its default value holds that program's path.
const char* const AppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Skips the drive root because the search starts at index 3: for "C:\a\b\f.txt" it creates "C:\a"
// and then "C:\a\b". The part after the last backslash is never created, so a path ending in a
// backslash creates its last folder too. CreateDirectoryA fails for folders that already exist,
// and that failure is ignored.
void MakeFolders(const std::string& path) {
  // Creates every folder on the way to the file's folder.
  for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1))
    CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
}
}  // namespace

std::string UninstallerProgramPath() {
  if (const char* bin = std::getenv("MV_BINARY_DIR")) {
    std::string path = bin;
    // Wine maps the Unix root to drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path + "\\uninstall\\mvclean2.exe";
  }
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  std::string dir = self;
  return dir.substr(0, dir.rfind('\\') + 1) + "uninstall\\mvclean2.exe";
}

// Makes the folders on the way first, since the stream cannot create them. It then writes in
// binary mode, so no line ends are translated, and replaces any file already at that path.
void WriteFileAt(const std::string& path, const std::string& content) {
  MakeFolders(path);
  std::ofstream out(path, std::ios::binary);
  out << content;
}

bool PathExists(const std::string& path) {
  std::string p = path;
  // Drops one trailing backslash so that folders given as Dir() or StartGroup() are looked up by
  // their plain name.
  if (!p.empty() && p.back() == '\\') p.pop_back();
  return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the key when it is missing, and an empty name writes the key's default value. The size
// counts the terminating zero that REG_SZ data carries. When the key cannot be opened or made, the
// gtest assertion returns before anything is written.
void SetRegString(HKEY root, const std::string& key, const std::string& name, const std::string& value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS)
      << key;
  RegSetValueExA(k, name.empty() ? nullptr : name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(k);
}

bool RegKeyPresent(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Passing null for the type and the buffers only asks whether the value exists. A key that cannot
// be opened counts as a missing value.
bool RegValuePresent(HKEY root, const std::string& key, const std::string& name) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  bool found = RegQueryValueExA(k, name.empty() ? nullptr : name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
               ERROR_SUCCESS;
  RegCloseKey(k);
  return found;
}

FixtureInstallation::FixtureInstallation(const std::string& dir, const std::string& desktopDir,
                                         const std::string& programsDir, HKEY localMachine, HKEY currentUser,
                                         HKEY classesRoot)
    : dir_(dir), desktop_(desktopDir), programs_(programsDir), hklm_(localMachine), hkcu_(currentUser),
      hkcr_(classesRoot) {}

// Ten paths owned by the Lite edition alone: the program, its desktop and Start-menu shortcuts,
// its help and readme, and the backup folder that holds the uninstaller's own copy.
std::vector<std::string> FixtureInstallation::LiteFiles() const {
  return {dir_ + "mvlite2.exe",
          desktop_ + "Marvane Lite.lnk",
          dir_ + "readmelite20.html",
          dir_ + "Third Party Integration.url",
          StartGroup() + "Marvane Lite.lnk",
          StartGroup() + "Third Party Integration.lnk",
          dir_ + "Help\\MVLite.chm",
          dir_ + "backup\\mvclean2.exe",
          dir_ + "backup\\Marvane Lite.lnk",
          dir_ + "backup\\litelic.txt"};
}

// Six fixed paths plus 16 .def files, 8 templates and 5 .dat files, 35 paths in all. For example,
// the first loop yields dir_ + "cssdefs\Safe List.def" for its last entry.
std::vector<std::string> FixtureInstallation::SharedFiles() const {
  std::vector<std::string> files = {dir_ + "mvhook.dll", dir_ + "Purchase Marvane.url",
                                    StartGroup() + "Purchase Marvane.lnk", dir_ + "IMG.gif",
                                    dir_ + "Help\\RefWDGCSS1.xml", dir_ + "cssdefs\\property.dat"};
  for (const char* def : {"Opera 5", "Opera 4", "Opera 3.5", "Netscape 6", "Netscape 4", "Netscape 4 and IE4",
                          "Internet Explorer 6", "Internet Explorer 5.5", "Internet Explorer 5",
                          "Internet Explorer 4", "Internet Explorer 3", "CSS Level 2", "CSS Level 1",
                          "CSS Mobile Profile 1.0", "WebTV Plus", "Safe List"})
    files.push_back(dir_ + "cssdefs\\" + def + ".def");
  for (const char* t : {"sample", "sample2", "ocean", "charcoal", "headline", "bugs", "greenback", "scrollbars"})
    files.push_back(dir_ + "user\\templates\\" + t + ".css");
  for (const char* d : {"elements", "fontgrp", "pseudocl", "pseudoel", "agents"})
    files.push_back(dir_ + "user\\" + d + ".dat");
  return files;
}

std::vector<RegEntry> FixtureInstallation::LiteKeys() const {
  return {
      {hklm_, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Marvane Lite (Version 2)", "DisplayName",
       "Marvane Lite 2.1"},
      {hklm_, std::string(AppPaths) + "mvlite2.exe", "", dir_ + "mvlite2.exe"},
      {hkcu_, "Software\\Kellamy\\Marvane\\2.0\\MVLite", "FirstRun", "0"},
  };
}

// The class id comes from the shared id header, so the CLSID key and the ProgID's Clsid value name
// the same class. The SharedDLLs value is named by the library's full path and holds its use
// count. The Open command names the program in a different letter case than the file on disk.
std::vector<RegEntry> FixtureInstallation::SharedKeys() const {
  const std::string clsid = mvids::ApplicationClsid;
  return {
      {hklm_, std::string(AppPaths) + "mvhook.dll", "", dir_ + "mvhook.dll"},
      {hklm_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", dir_ + "mvhook.dll", "1"},
      {hkcr_, "CLSID\\" + clsid + "\\LocalServer32", "", dir_ + "mvlite2.exe"},
      {hkcr_, "MarvaneLite.Application\\Clsid", "", clsid},
      {hkcu_, "Software\\Kellamy\\Marvane\\2.0\\WindowPos", "Main", "1,2,3,4"},
      {hkcr_, "CSSfile\\Shell\\Marvane Lite\\command", "", "\"" + dir_ + "mvlite2.exe\" \"%1\""},
      {hkcr_, "CSSfile\\Shell\\Open\\Command", "", "\"" + dir_ + "MVLite2.exe\" \"%1\""},
      {hkcr_, "CSSfile\\DefaultIcon", "", dir_ + "mvlite2.exe,0"},
  };
}

// Writes the files before the keys. Every call overwrites whatever is there, so tests call it
// again at the start of each case to restore the full installation.
void FixtureInstallation::Create() const {
  for (const auto& f : LiteFiles()) WriteFileAt(f);
  for (const auto& f : SharedFiles()) WriteFileAt(f);
  for (const auto& e : LiteKeys()) SetRegString(e.root, e.key, e.name, e.value);
  for (const auto& e : SharedKeys()) SetRegString(e.root, e.key, e.name, e.value);
}
