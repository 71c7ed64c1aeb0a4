/*
 * Registers the program as the CSS editor of several host editors by writing the hosts' registry
 * values, and reads them back to tell whether it is registered. Every key is opened through
 * UserRoot/MachineRoot and the prefixes in g_place, so tests can redirect all access. Host values
 * are read through ReadString and ReadDword, which tell an absent value from one of another type;
 * a wrong-typed value stops the change to that key and its path goes into the caller's
 * THostReport. The program path written comes from HostEditorProgram, which a test override
 * replaces.
 */
#include "app/host/HostRegistration.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "classlib/SysUtils.h"
#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"
#include "core/SysHelpers.h"

const char* const kWexlenRoot = "SOFTWARE\\Gorvath\\Wexlen4";
const char* const kStudioRoot = "SOFTWARE\\Gorvath\\Studio4";
const char* const kPelmarkEditions[4] = {"Pelmark 4", "Pelmark 3", "Pelmark Ostrun", "Pelmark Ostrun 4"};
const char* const kFrontPageEditorsKey = "SOFTWARE\\Microsoft\\FrontPage\\Explorer\\FrontPage Explorer\\Editors";

namespace {

// Null roots and empty prefixes mean the real HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE paths;
// SetHostRegistryPlace replaces the whole struct.
THostRegistryPlace g_place;
// Non-empty only after SetHostEditorProgramForTests; it then wins over every lookup in
// HostEditorProgram.
std::string g_programForTests;

const char* const kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

HKEY UserRoot() { return g_place.UserRoot ? g_place.UserRoot : HKEY_CURRENT_USER; }
HKEY MachineRoot() { return g_place.MachineRoot ? g_place.MachineRoot : HKEY_LOCAL_MACHINE; }
// The prefix is put directly in front of the path, so a test prefix must end in a backslash to
// become a parent key.
std::string UserKey(const std::string& k) { return g_place.UserPrefix + k; }
std::string MachineKey(const std::string& k) { return g_place.MachinePrefix + k; }

// A key opened for the duration of a scope.
class Key {
public:
  // With create, RegCreateKeyExA opens the key or makes it; on any failure h_ stays null, so
  // callers test the Key before calling get().
  Key(HKEY root, const std::string& path, REGSAM access, bool create = false) {
    LONG rc = create ? RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, access, nullptr, &h_, nullptr)
                     : RegOpenKeyExA(root, path.c_str(), 0, access, &h_);
    if (rc != ERROR_SUCCESS) h_ = nullptr;
  }
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return h_ != nullptr; }
  HKEY get() const { return h_; }

private:
  HKEY h_ = nullptr;
};

// Missing lets a caller write a value that is absent; WrongType marks a host's value this code
// must not overwrite.
enum class Read { Missing, Ok, WrongType };

// The first query reads only the type and size. The buffer gets one spare byte, and strnlen cuts
// at the first NUL within size: a stored "abc\0" of size 4 becomes "abc". A failure on the second
// query counts as Missing.
Read ReadString(HKEY key, const std::string& name, std::string& out) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return Read::Missing;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return Read::WrongType;
  std::string buf(size + 1, '\0');
  if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
    return Read::Missing;
  buf.resize(strnlen(buf.data(), size));
  out = buf;
  return Read::Ok;
}

// The 8-byte buffer makes a larger value fail with ERROR_MORE_DATA, which is reported as
// WrongType. An 8-byte value reads, but dsize 8 differs from 4, so it is WrongType too. Only
// ERROR_FILE_NOT_FOUND counts as Missing.
Read ReadDword(HKEY key, const std::string& name, DWORD& out) {
  DWORD type = 0, size = sizeof out;
  BYTE data[8];
  DWORD dsize = sizeof data;
  LONG rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, data, &dsize);
  if (rc == ERROR_FILE_NOT_FOUND) return Read::Missing;
  if (rc != ERROR_SUCCESS || type != REG_DWORD || dsize != size) return Read::WrongType;
  std::memcpy(&out, data, sizeof out);
  return Read::Ok;
}

void WriteString(HKEY key, const std::string& name, const std::string& value) {
  // The size includes the terminating NUL. Results of this write and of WriteDword are not
  // checked.
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

void WriteDword(HKEY key, const std::string& name, DWORD value) {
  RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::string HostRegistrationFileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the file name is compared, without case, so either executable matches in any folder.
bool IsOurProgram(const std::string& path) {
  std::string name = LowerCase(HostRegistrationFileNameOf(path));
  return name == "marvane2.exe" || name == "mvlite2.exe";
}

// Copies every value and subkey of one key into another (for renumbering the Pelmark groups).
bool CopyKey(HKEY root, const std::string& from, const std::string& to) {
  Key src(root, from, KEY_READ);
  if (!src) return false;
  Key dst(root, to, KEY_WRITE, true);
  if (!dst) return false;
  // RegCopyTreeA merges values and subkeys into dst, which is created when absent.
  return RegCopyTreeA(src.get(), nullptr, dst.get()) == ERROR_SUCCESS;
}

}  // namespace

void SetHostRegistryPlace(const THostRegistryPlace& place) { g_place = place; }
const THostRegistryPlace& HostRegistryPlace() { return g_place; }
void SetHostEditorProgramForTests(const std::string& path) { g_programForTests = path; }

// Order: test override, the full edition, the Lite edition, then the running program only when
// allowRunning. The style-editor registration passes false; the group and css registrations pass
// true.
std::string HostEditorProgram(bool allowRunning) {
  if (!g_programForTests.empty()) return g_programForTests;
  std::string path;
  if (FullEditionPath(path) || LiteEditionPath(path)) return path;
  return allowRunning ? RunningProgramPath() : std::string();
}

// ---- Wexlen and Zandor Studio ----

bool HostInstalled(const std::string& exeName) {
  Key k(MachineRoot(), MachineKey(kAppPaths + exeName), KEY_READ);
  if (!k) return false;
  std::string path;
  if (ReadString(k.get(), "", path) != Read::Ok) return false;
  // One pair of surrounding quotes is removed, so "\"C:\\a.exe\"" is checked as C:\a.exe. The
  // default value, named "", holds the path.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  return !path.empty() && FileExists(path);
}

bool HostEditorRunning() { return FindWindowA("TfGorvathClientMain", nullptr) != nullptr; }

bool HostCaptionIsVersion4(const std::string& caption) {
  // Cut to 512 characters, the same limit as the 513-byte buffer below. Text after the first "["
  // cannot make a match.
  std::string c = LowerCase(caption.substr(0, 512));
  size_t bracket = c.find('[');
  if (bracket != std::string::npos) c = c.substr(0, bracket);
  return c.find("wexlen 4.0") != std::string::npos || c.find("studio 4.0") != std::string::npos;
}

bool HostEditorIsVersion4() {
  HWND w = FindWindowA("TfGorvathClientMain", nullptr);
  if (!w) return false;
  char caption[513] = {};
  GetWindowTextA(w, caption, sizeof caption);
  return HostCaptionIsVersion4(caption);
}

void RefreshHostWindows() {
  if (HWND w = FindWindowA("TfGorvathClientMain", nullptr)) UpdateWindow(w);
  // Only the first tag window class that is found gets UpdateWindow, because of the break.
  for (const char* cls : {"TfrmTagEditor", "TfBodyTag", "TfAnchorTag", "TfImageTag"})
    if (HWND w = FindWindowA(cls, nullptr)) {
      UpdateWindow(w);
      break;
    }
}

void RegisterHostStyleEditor(const std::string& root, bool reg, THostReport& report) {
  // The key is created only when registering; when unregistering, a missing key means there is
  // nothing to delete.
  Key k(UserRoot(), UserKey(root), KEY_READ | KEY_WRITE, reg);
  if (!k) return;
  std::string program = HostEditorProgram(false);
  if (reg && program.empty()) return;  // no installed editor program to name
  // The host's own values of these names must be texts: anything else is not ours to replace.
  std::string existing;
  // Both names are checked before any write, so a reported problem leaves the key unchanged.
  // Missing values pass.
  for (const char* name : {"StyleEditorWNDClass", "StyleEditorOleObject"})
    if (ReadString(k.get(), name, existing) == Read::WrongType) {
      report.Problems.push_back(root + "\\" + name);
      return;
    }
  // If this subkey cannot be opened, the two main values are still written or deleted.
  Key files(UserRoot(), UserKey(root + "\\FileLocations"), KEY_READ | KEY_WRITE, reg);
  if (files && ReadString(files.get(), "StyleEditorEXEPath", existing) == Read::WrongType) {
    report.Problems.push_back(root + "\\FileLocations\\StyleEditorEXEPath");
    return;
  }
  if (reg) {
    WriteString(k.get(), "StyleEditorWNDClass", "TfMVLiteMain");
    WriteString(k.get(), "StyleEditorOleObject", "MarvaneLite.Application");
    if (files) WriteString(files.get(), "StyleEditorEXEPath", program);
  } else {
    RegDeleteValueA(k.get(), "StyleEditorWNDClass");
    RegDeleteValueA(k.get(), "StyleEditorOleObject");
    if (files) RegDeleteValueA(files.get(), "StyleEditorEXEPath");
  }
}

void SetHostIntegration(bool enable, THostReport& report) {
  if (enable) {
    std::string dir = ApplicationDir();
    RegisterAppPath("MVHook.dll", dir);
    std::string lite;
    // The Lite program is run with /REGSERVER unless it is the running program. Its App Paths
    // entry is added only when none exists.
    if (LowerCase(HostRegistrationFileNameOf(RunningProgramPath())) != "mvlite2.exe" && LiteEditionPath(lite))
      RunProgram(lite, "/REGSERVER", SW_SHOWNORMAL);  // the path is quoted by RunProgram
    if (GetAppPath("mvlite2.exe").empty() && LiteEditionPath(lite))
      RegisterAppPath("mvlite2.exe", ExtractPathWithSlash(lite));
  }
  // Each host key changes only when that host's App Paths entry names an existing file. Disabling
  // skips the steps above.
  if (HostInstalled("wexlen4.exe")) RegisterHostStyleEditor(kWexlenRoot, enable, report);
  if (HostInstalled("zdstudio4.exe")) RegisterHostStyleEditor(kStudioRoot, enable, report);
}

// ---- Pelmark ----

std::string PelmarkRoot(const std::string& edition) {
  return "Software\\Fennrick\\" + edition + "\\Helper Applications Preferences";
}

namespace {

// One numbered group's lists in index order. Indices that are missing are skipped, so WriteGroup
// renumbers them from 0.
struct PelmarkGroup {
  std::vector<std::string> Extensions;
  std::vector<std::string> Editors;
};

// The group that lists ".css": its number, or -1. False when a value is not what the host writes.
bool FindCssGroup(const std::string& root, DWORD groups, int& found, THostReport& report) {
  // Groups 0 to groups-1 are scanned, and the scan stops at the first that lists ".css" in any
  // case. A missing group key is passed over. A wrong-typed count ends the scan with false.
  found = -1;
  for (DWORD n = 0; n < groups && found < 0; ++n) {
    std::string path = root + "\\Extension Group" + std::to_string(n);
    Key g(UserRoot(), UserKey(path), KEY_READ);
    if (!g) continue;
    DWORD count = 0;
    Read r = ReadDword(g.get(), "Number of Extensions", count);
    if (r == Read::WrongType) {
      report.Problems.push_back(path + "\\Number of Extensions");
      return false;
    }
    // A missing count leaves count at 0, so that group is not scanned.
    for (DWORD m = 0; m < count; ++m) {
      std::string ext;
      if (ReadString(g.get(), "File Extension" + std::to_string(m), ext) == Read::Ok && LowerCase(ext) == ".css") {
        found = static_cast<int>(n);
        break;
      }
    }
  }
  return true;
}

bool ReadGroup(const std::string& root, int n, PelmarkGroup& group, THostReport& report) {
  std::string extPath = root + "\\Extension Group" + std::to_string(n);
  std::string edPath = root + "\\Editor Group" + std::to_string(n);
  // Either subkey may be absent and then leaves its list empty. The first wrong-typed count or
  // entry adds one report line and returns false.
  if (Key g{UserRoot(), UserKey(extPath), KEY_READ}) {
    DWORD count = 0;
    if (ReadDword(g.get(), "Number of Extensions", count) == Read::WrongType) {
      report.Problems.push_back(extPath + "\\Number of Extensions");
      return false;
    }
    for (DWORD m = 0; m < count; ++m) {
      std::string ext;
      Read r = ReadString(g.get(), "File Extension" + std::to_string(m), ext);
      if (r == Read::WrongType) {
        report.Problems.push_back(extPath + "\\File Extension" + std::to_string(m));
        return false;
      }
      if (r == Read::Ok) group.Extensions.push_back(ext);
    }
  }
  if (Key e{UserRoot(), UserKey(edPath), KEY_READ}) {
    DWORD count = 0;
    if (ReadDword(e.get(), "Number of Editors", count) == Read::WrongType) {
      report.Problems.push_back(edPath + "\\Number of Editors");
      return false;
    }
    for (DWORD m = 0; m < count; ++m) {
      std::string path;
      Read r = ReadString(e.get(), "Editor Path" + std::to_string(m), path);
      if (r == Read::WrongType) {
        report.Problems.push_back(edPath + "\\Editor Path" + std::to_string(m));
        return false;
      }
      if (r == Read::Ok) group.Editors.push_back(path);
    }
  }
  return true;
}

void WriteGroup(const std::string& root, int n, const PelmarkGroup& group) {
  std::string extPath = UserKey(root + "\\Extension Group" + std::to_string(n));
  std::string edPath = UserKey(root + "\\Editor Group" + std::to_string(n));
  // Both trees are deleted first, so no entry with a higher index survives from a longer list.
  RegDeleteTreeA(UserRoot(), extPath.c_str());
  RegDeleteTreeA(UserRoot(), edPath.c_str());
  Key g(UserRoot(), extPath, KEY_WRITE, true);
  if (g) {
    for (size_t m = 0; m < group.Extensions.size(); ++m)
      WriteString(g.get(), "File Extension" + std::to_string(m), group.Extensions[m]);
    WriteDword(g.get(), "Number of Extensions", static_cast<DWORD>(group.Extensions.size()));
  }
  Key e(UserRoot(), edPath, KEY_WRITE, true);
  if (e) {
    for (size_t m = 0; m < group.Editors.size(); ++m)
      WriteString(e.get(), "Editor Path" + std::to_string(m), group.Editors[m]);
    WriteDword(e.get(), "Number of Editors", static_cast<DWORD>(group.Editors.size()));
    WriteDword(e.get(), "Primary Editor", 0);
  }
}

}  // namespace

bool IsPelmarkEditorAt(const std::string& root) {
  Key k(UserRoot(), UserKey(root), KEY_READ);
  if (!k) return false;
  DWORD groups = 0;
  if (ReadDword(k.get(), "Number of Groups", groups) != Read::Ok) return false;
  // Checking changes nothing, so any problems go into a report that is thrown away.
  THostReport ignored;
  int n = -1;
  if (!FindCssGroup(root, groups, n, ignored) || n < 0) return false;
  PelmarkGroup group;
  if (!ReadGroup(root, n, group, ignored)) return false;
  return std::any_of(group.Editors.begin(), group.Editors.end(), IsOurProgram);
}

void SetPelmarkEditorAt(const std::string& root, bool add, THostReport& report) {
  Key k(UserRoot(), UserKey(root), KEY_READ | KEY_WRITE);
  // The key is opened without creating it.
  if (!k) return;  // the edition is not installed
  DWORD groups = 0;
  // A missing count leaves groups at 0, so a new group gets number 0.
  Read r = ReadDword(k.get(), "Number of Groups", groups);
  if (r == Read::WrongType) {
    report.Problems.push_back(root + "\\Number of Groups");
    return;
  }
  int n = -1;
  if (!FindCssGroup(root, groups, n, report)) return;
  bool isNew = n < 0;
  if (isNew) {
    if (!add) return;
    // With no ".css" group, removal ends here and adding appends at index groups.
    n = static_cast<int>(groups);
  }
  PelmarkGroup group;
  if (!isNew && !ReadGroup(root, n, group, report)) return;
  // The program's entries are removed before adding, so they never appear twice and the new entry
  // stands first. For example, [other, ours] becomes [program, other].
  group.Editors.erase(std::remove_if(group.Editors.begin(), group.Editors.end(), IsOurProgram), group.Editors.end());
  if (add) {
    std::string program = HostEditorProgram(true);
    if (program.empty()) return;
    group.Editors.insert(group.Editors.begin(), program);
  }
  // Example: with groups 4 and n 1, group 2 moves to 1 and group 3 to 2, and the count becomes 3.
  // A group whose copy fails keeps its old number.
  if (!add && group.Editors.empty()) {
    // The group goes; the later groups move down one place so that none is lost and no gap is left.
    std::string extBase = UserKey(root + "\\Extension Group"), edBase = UserKey(root + "\\Editor Group");
    RegDeleteTreeA(UserRoot(), (extBase + std::to_string(n)).c_str());
    RegDeleteTreeA(UserRoot(), (edBase + std::to_string(n)).c_str());
    for (DWORD later = static_cast<DWORD>(n) + 1; later < groups; ++later) {
      for (const std::string& base : {extBase, edBase}) {
        std::string from = base + std::to_string(later), to = base + std::to_string(later - 1);
        if (CopyKey(UserRoot(), from, to)) RegDeleteTreeA(UserRoot(), from.c_str());
      }
    }
    WriteDword(k.get(), "Number of Groups", groups > 0 ? groups - 1 : 0);
    return;
  }
  // The group keeps every extension it listed; ".css" is there in any case.
  bool hasCss = std::any_of(group.Extensions.begin(), group.Extensions.end(),
                            [](const std::string& e) { return LowerCase(e) == ".css"; });
  // Only a new group can lack ".css", because FindCssGroup found it in any existing group.
  if (!hasCss) group.Extensions.insert(group.Extensions.begin(), ".css");
  WriteGroup(root, n, group);
  // The count rises only when a group was appended.
  if (isNew) WriteDword(k.get(), "Number of Groups", groups + 1);
}

bool IsPelmarkEditor() {
  for (const char* edition : kPelmarkEditions)
    if (IsPelmarkEditorAt(PelmarkRoot(edition))) return true;
  return false;
}

void SetPelmarkEditor(bool add, THostReport& report) {
  // All four editions are handled; each one without a key is skipped quietly.
  for (const char* edition : kPelmarkEditions) SetPelmarkEditorAt(PelmarkRoot(edition), add, report);
}

// ---- FrontPage ----

bool IsFrontPageEditor() {
  // The machine key is checked before the user key; a match in either one is enough. A value
  // matches when either executable name appears anywhere in it, in any case.
  for (bool machine : {true, false}) {
    Key k(machine ? MachineRoot() : UserRoot(), machine ? MachineKey(kFrontPageEditorsKey) : UserKey(kFrontPageEditorsKey),
          KEY_READ);
    std::string value;
    if (k && ReadString(k.get(), "css", value) == Read::Ok) {
      std::string v = LowerCase(value);
      if (v.find("marvane2.exe") != std::string::npos || v.find("mvlite2.exe") != std::string::npos) return true;
    }
  }
  return false;
}

void SetFrontPageEditor(bool add, THostReport& report) {
  // The program is looked up once for both roots.
  std::string program = HostEditorProgram(true);
  for (bool machine : {true, false}) {
    HKEY root = machine ? MachineRoot() : UserRoot();
    std::string path = machine ? MachineKey(kFrontPageEditorsKey) : UserKey(kFrontPageEditorsKey);
    // The keys are created only when adding. Opening the machine key for writing can fail for lack
    // of rights; that root is then skipped and the user key is still handled.
    Key k(root, path, KEY_READ | KEY_WRITE, add);
    if (!k) continue;
    std::string existing;
    Read r = ReadString(k.get(), "css", existing);
    if (r == Read::WrongType) {
      // The report names the path without the test prefix.
      report.Problems.push_back(std::string(kFrontPageEditorsKey) + "\\css");
      continue;
    }
    if (add) {
      // Adding replaces whatever editor the "css" value named before.
      WriteString(k.get(), "css", "Marvane," + program + ",1");
    } else if (r == Read::Ok) {
      // Only our own entry goes: another editor registered for CSS stays.
      std::string v = LowerCase(existing);
      if (v.find("marvane2.exe") != std::string::npos || v.find("mvlite2.exe") != std::string::npos)
        RegDeleteValueA(k.get(), "css");
    }
  }
}
