/*
 * Gives tests paths to fixtures, scratch folders that are removed afterwards, whole-file reads and
 * scripted message box answers. It also reaches system states that are hard to get otherwise:
 * symbolic links, folders that take no new files, and files left for deletion at restart. On
 * Windows the code expects Wine: it turns Windows paths into Unix ones through Wine's own export
 * and starts Unix programs through drive Z:. Because those programs return no exit code, the
 * outcome is checked afterwards through files. Elsewhere the same calls use the C++ file system
 * library and the shell.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

#ifdef _WIN32
namespace {
// The Unix name of a Windows path, from Wine's own export; empty outside Wine.
std::string UnixNameOf(const std::string& path) {
  using TUnixName = char*(__cdecl*)(const wchar_t*);
  // kernel32 has this export only under Wine, so a missing export gives an empty name; the
  // returned buffer comes from the process heap and is freed here.
  const auto unixName = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return {};
  const std::wstring wide = fs::path(path).wstring();
  char* name = unixName(wide.c_str());
  if (!name) return {};
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// Runs a Unix program under Wine and waits for it; Wine passes no exit code back from one.
void RunUnixProgram(std::string command) {
  // A program that cannot be started is ignored, and the wait ends after 30 s at most; callers
  // judge the outcome from the file system.
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return;
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Whether a new file can be made in the folder (the file made is removed again).
bool FolderTakesNewFiles(const std::string& folder) {
  // CREATE_NEW fails when the probe already exists, so a leftover probe file also gives false.
  const std::string probe = folder + "\\mv-probe.tmp";
  HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileA(probe.c_str());
  return true;
}
}  // namespace

// Both names must map to Unix paths, otherwise nothing is tried; the wait below lasts at most 50
// rounds of 20 ms, about one second.
bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  const std::string unixTarget = UnixNameOf(target), unixLink = UnixNameOf(link);
  if (unixTarget.empty() || unixLink.empty()) return false;
  RunUnixProgram("Z:\\bin\\ln -s \"" + unixTarget + "\" \"" + unixLink + "\"");
  // Wine passes no exit code back from a Unix program: the link is looked for instead.
  for (int i = 0; i < 50 && GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
  return GetFileAttributesA(link.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SetFolderTakesNoNewFiles(const std::string& folder, bool on) {
  std::string dir = folder;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const std::string done = dir + ".done";
  const std::string unixDir = UnixNameOf(dir), unixDone = UnixNameOf(done);
  if (unixDir.empty() || unixDone.empty()) return false;
  // The process Wine hands back may end before the Unix program has done its work: the program
  // leaves a mark beside the folder when it is through, and the mark is waited for.
  DeleteFileA(done.c_str());
  RunUnixProgram("Z:\\bin\\sh -c \"/usr/bin/chattr " + std::string(on ? "+i" : "-i") + " '" + unixDir + "'; /usr/bin/touch '" +
                 unixDone + "'\"");
  // Waits up to 500 rounds of 20 ms, about 10 s; a mark that never appeared cannot be deleted,
  // which gives false.
  for (int i = 0; i < 500 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(20);
  if (!DeleteFileA(done.c_str())) return false;
  return FolderTakesNewFiles(dir) != on;
}

RemovalAtRestart::RemovalAtRestart(std::string path) : path_(std::move(path)) {
  // A null target with MOVEFILE_DELAY_UNTIL_REBOOT records a deletion for the restart. Without the
  // rights to record it, left_ stays false and the destructor does nothing.
  left_ = MoveFileExA(path_.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

RemovalAtRestart::~RemovalAtRestart() {
  if (!left_) return;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  DWORD type = 0, size = 0;
  const char* const name = "PendingFileRenameOperations";
  std::string list;
  // The first query gives only the size; the list is then read and cut to the size actually
  // returned.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    list.resize(size);
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size);
    list.resize(size);
  }
  // Pairs of a source ("\??\" before its path) and a target, each ended by a NUL.
  std::vector<std::string> strings;
  // Splitting at every NUL also yields an empty string for the list's closing NUL: "a\0b\0\0"
  // gives "a", "b" and "".
  for (size_t from = 0; from < list.size();) {
    size_t end = list.find('\0', from);
    if (end == std::string::npos) end = list.size();
    strings.push_back(list.substr(from, end - from));
    from = end + 1;
  }
  std::string kept;
  for (size_t i = 0; i + 1 < strings.size(); i += 2) {
    std::string source = strings[i];
    if (source.rfind("\\??\\", 0) == 0) source.erase(0, 4);
    if (lstrcmpiA(source.c_str(), path_.c_str()) == 0) continue;
    kept += strings[i] + '\0' + strings[i + 1] + '\0';
  }
  // With no pair left the value is deleted. Otherwise the size includes the NUL that c_str adds,
  // which closes the list with a double NUL.
  if (kept.empty())
    RegDeleteValueA(key, name);
  else
    RegSetValueExA(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(kept.c_str()),
                   static_cast<DWORD>(kept.size() + 1));
  RegCloseKey(key);
}
#else
// Outside Windows nothing is recorded, and Left() stays false.
RemovalAtRestart::RemovalAtRestart(std::string path) : path_(std::move(path)) {}
RemovalAtRestart::~RemovalAtRestart() = default;

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  return !ec;
}

bool SetFolderTakesNoNewFiles(const std::string& folder, bool on) {
  // chattr's error output is discarded and its exit status decides. The probe file then tells
  // whether the folder really matches on.
  std::string command = std::string("chattr ") + (on ? "+i" : "-i") + " '" + folder + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  const fs::path probe = fs::path(folder) / "mv-probe.tmp";
  std::ofstream made(probe);
  const bool takes = made.is_open();
  made.close();
  if (takes) fs::remove(probe);
  return takes != on;
}
#endif

// With MV_SOURCE_DIR unset, the path is relative to the working folder. Under Windows a Unix root
// becomes drive Z: and every slash a backslash: /src/mv with a/b.txt gives
// Z:\src\mv\tests\fixtures\a\b.txt.
std::string FixturePath(const std::string& name) {
  const char* src = std::getenv("MV_SOURCE_DIR");
  std::string base = src ? std::string(src) + "/tests/fixtures/" : std::string("fixtures/");
#ifdef _WIN32
  // Wine maps the Unix root to drive Z:.
  if (!base.empty() && base[0] == '/') base = "Z:" + base;
  std::string path = base + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
#else
  return base + name;
#endif
}

// The name joins the steady clock count, cut to eight digits, with a counter shared by all TempDir
// objects of the process. Two folders made in the same tick therefore still differ. Trailing
// separators are removed, as Path() promises.
TempDir::TempDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path p = fs::temp_directory_path() /
               ("mvtest-" + std::to_string(stamp % 100000000) + "-" + std::to_string(counter++));
  fs::create_directories(p);
  path_ = p.string();
  while (!path_.empty() && (path_.back() == '\\' || path_.back() == '/')) path_.pop_back();
}

// Errors are collected in ec and ignored; if the walk fails, permissions stay as they were and the
// removal is still tried.
TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files made by a test would stop the removal.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const {
#ifdef _WIN32
  return path_ + "\\" + name;
#else
  return path_ + "/" + name;
#endif
}

// Binary mode writes content byte for byte, with no line-end translation; an existing file is
// replaced.
std::string TempDir::Write(const std::string& name, const std::string& content) const {
  std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out << content;
  return path;
}

// Reads in binary mode; a file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every box is recorded before it is answered. Listed answers are used first, in order. After them
// a nonzero fallback_ answers the rest, so AnswerAllWith(0) still leaves unexpected boxes failing.
MsgBoxScript::MsgBoxScript(std::vector<int> answers) : answers_(std::move(answers)) {
  previous_ = SetMsgBoxHandler([this](const std::string& text, const std::string& caption, unsigned flags) {
    boxes_.push_back({text, caption, flags});
    if (!answers_.empty()) {
      int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    }
    if (fallback_) return fallback_;
    ADD_FAILURE() << "unexpected message box: " << text;
    return mb::IdCancel;
  });
}

// Puts back the earlier handler; unused answers are not checked here.
MsgBoxScript::~MsgBoxScript() { SetMsgBoxHandler(std::move(previous_)); }
