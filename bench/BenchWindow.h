// What the benchmarks of the program's windows share: the time since a moment, the source tree's
// folder as Wine names it, and (on Windows) the settings a window is opened with and the benchmark
// started again in a process of its own.
#pragma once
#include <chrono>
#include <cstdio>
#include <string>

#ifndef MV_NATIVE
#include <windows.h>

#include "core/Settings.h"
#include "core/SettingsBackend.h"
#endif

namespace bench {

inline double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// A Unix path as the program under Wine opens it ("/work/x" is "Z:\work\x").
inline std::string WinPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

#ifndef MV_NATIVE
// The settings of a benchmark's main window, in memory for as long as it lives: the installation's
// data from the source tree, no first-run steps, the preview shown and following the typing.
class TWindowSettings {
public:
  TWindowSettings() {
    backend_.AppFolder = WinPath(MV_SOURCE_DIR) + "\\data\\";
    SetSettingsBackend(&backend_);
    SetSetting(sidMVLiteFirstRun, false);
    SetSetting(sidShowPreview, true);
    SetSetting(sidAutoUpdatePreview, true);
  }
  ~TWindowSettings() { SetSettingsBackend(nullptr); }
  TWindowSettings(const TWindowSettings&) = delete;
  TWindowSettings& operator=(const TWindowSettings&) = delete;

private:
  TMemorySettingsBackend backend_;
};

// Starts this benchmark again with the arguments, in a process of its own whose output goes where
// this one's goes (one sheet's heap does not weigh on another's figures); its exit code.
inline int RunSelf(const std::string& arguments) {
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string commandLine = "\"" + std::string(self) + "\" " + arguments;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  std::fflush(stdout);
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("could not start the benchmark again (%s)\n", arguments.c_str());
    return 1;
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

// A file of that name in the temporary folder.
inline std::string TempFile(const std::string& name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  return std::string(folder) + name;
}

// Starts this benchmark again on the sheet of that many megabytes written to the file (arguments:
// the megabytes and the file), then removes the file; the run's exit code.
inline int RunSelfOnSheet(unsigned mb, const std::string& file) {
  const int rc = RunSelf(std::to_string(mb) + " \"" + file + "\"");
  DeleteFileA(file.c_str());
  return rc;
}
#endif

}  // namespace bench
