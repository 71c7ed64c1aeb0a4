// A fixture installation of Marvane Lite in a temporary folder, with the registry keys and shortcuts
// that the installer and the program write, for the uninstaller's tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "TestSupport.h"

// Registry values as the installation leaves them: root, key, value name (empty: default), text.
struct RegEntry {
  HKEY root;
  std::string key, name, value;
};

class FixtureInstallation {
public:
  // Roots: the roots the uninstaller will see (the system's, or a private corner of HKCU).
  FixtureInstallation(const std::string& dir, const std::string& desktopDir, const std::string& programsDir,
                      HKEY localMachine, HKEY currentUser, HKEY classesRoot);

  // Writes every file, shortcut and registry entry of the installation.
  void Create() const;

  // The installation folder, with trailing backslash; the Start-menu group likewise.
  const std::string& Dir() const { return dir_; }
  std::string StartGroup() const { return programs_ + "Marvane 2\\"; }

  // Files that only the Lite edition owns, and the ones shared with a full edition (both as paths).
  std::vector<std::string> LiteFiles() const;
  std::vector<std::string> SharedFiles() const;
  // Registry entries likewise: written by Create(), gone after an uninstall.
  std::vector<RegEntry> LiteKeys() const;
  std::vector<RegEntry> SharedKeys() const;

  HKEY Hklm() const { return hklm_; }
  HKEY Hkcu() const { return hkcu_; }
  HKEY Hkcr() const { return hkcr_; }

private:
  std::string dir_, desktop_, programs_;
  HKEY hklm_, hkcu_, hkcr_;
};

// The built mvclean2.exe.
std::string UninstallerProgramPath();

// Small helpers on real files and keys.
void WriteFileAt(const std::string& path, const std::string& content = "x");
bool PathExists(const std::string& path);
void SetRegString(HKEY root, const std::string& key, const std::string& name, const std::string& value);
bool RegKeyPresent(HKEY root, const std::string& key);
bool RegValuePresent(HKEY root, const std::string& key, const std::string& name);
