/*
 * Finds the built program through the MV_BINARY_DIR environment variable, starts a program and
 * waits for its exit code, and changes the program's registry settings for the length of a test.
 * ProgramSettings has two ways in. Set writes a new value and first saves the old one as a
 * Variant. Keep changes nothing and records a value's raw type and bytes. The destructor puts back
 * the Keep records first, then the Set values newest first. Both build their key the same way,
 * adding a non-empty sub after a backslash.
 */
#include "ProgramRun.h"

#include <cstdlib>

#include "TestSupport.h"
#include "core/RegUtils.h"

std::string BuiltProgram() {
  const char* bin = std::getenv("MV_BINARY_DIR");
  if (!bin) return {};
  std::string path = std::string(bin) + "/app/main/mvlite2.exe";
  // A path that starts with '/' gets the drive Z: in front, and the loop then turns every slash
  // into a backslash; e.g. "/b" gives "Z:\b\app\main\mvlite2.exe".
  if (path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

DWORD RunProgramAndWait(const std::string& program, const std::string& args, DWORD timeoutMs) {
  // Only the program is quoted, so a path with spaces stays one token; args are appended as given,
  // so callers quote their own arguments.
  std::string commandLine = "\"" + program + "\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return static_cast<DWORD>(-1);
  DWORD code = static_cast<DWORD>(-1);
  // On a timeout or a failed wait the code stays -1 and the process is left running; both handles
  // are closed either way.
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

ProgramSettings::ProgramSettings() {
  Set("FileLocations", "CSSDefDir", FixturePath("..\\..\\data\\cssdefs\\"));
  Set("MVLite", "MVLiteFirstRun", "0");
  Set("MVLite", "ShowPreview", "0");
}

ProgramSettings::~ProgramSettings() {
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
    HKEY key = nullptr;
    // Creating rather than opening brings back a key the run removed; if that fails, the value is
    // skipped.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, it->Key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    // Present is false when the value was absent or the second read failed; the value is then
    // deleted so nothing the run wrote stays.
    if (it->Present)
      RegSetValueExA(key, it->Name.c_str(), 0, it->Type, it->Data.data(), static_cast<DWORD>(it->Data.size()));
    else
      RegDeleteValueA(key, it->Name.c_str());
    RegCloseKey(key);
  }
  // Newest first: a value set twice gets back the one it had before the first.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    auto& [place, value] = *it;
    // An empty Variant is the default Set passed to RegReadValue, read as "no value before", so
    // the value is removed.
    if (value.IsEmpty())
      RegRemoveValue(place.first, place.second);
    else
      RegWriteValue(place.first, place.second, value);
  }
}

void ProgramSettings::Set(const std::string& sub, const std::string& name, const std::string& value) {
  std::string key = "Software\\Kellamy\\Marvane\\2.0" + (sub.empty() ? "" : "\\" + sub);
  // The old value is read before the write. A second Set of the same value saves the first Set's
  // value, which is why the destructor restores newest first.
  saved_.push_back({{key, name}, RegReadValue(key, name, Variant())});
  RegWriteValue(key, name, value);
}

void ProgramSettings::Keep(const std::string& sub, const std::string& name) {
  TKeptValue kept;
  kept.Key = "Software\\Kellamy\\Marvane\\2.0" + (sub.empty() ? "" : "\\" + sub);
  kept.Name = name;
  // RRF_NOEXPAND keeps REG_EXPAND_SZ data unexpanded, so the bytes written back are the stored
  // ones.
  const DWORD flags = RRF_RT_ANY | RRF_NOEXPAND;
  DWORD size = 0;
  // The first call only learns the size; the second fills the buffer, and the resize after it
  // trims to the size actually returned.
  if (RegGetValueA(HKEY_CURRENT_USER, kept.Key.c_str(), name.c_str(), flags, &kept.Type, nullptr, &size) ==
      ERROR_SUCCESS) {
    kept.Data.resize(size);
    kept.Present = RegGetValueA(HKEY_CURRENT_USER, kept.Key.c_str(), name.c_str(), flags, &kept.Type,
                                kept.Data.data(), &size) == ERROR_SUCCESS;
    kept.Data.resize(size);
  }
  kept_.push_back(std::move(kept));
}
