// Start-up of the program: the main window made, shown with a shipped template open and idle, in
// this process (Wine's own start excluded), and the program itself started from a command line to
// its idle main window, less the start of a run that ends right after the registration. Windows
// only. Run it with tools/run-bench.sh startup.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#ifndef MV_NATIVE
#include <windows.h>

#include "BenchAim.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "core/RegUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "BenchWindow.h"
#endif

namespace {

#ifndef MV_NATIVE
using bench::Ms;
using bench::WinPath;

const std::string kSource = WinPath(MV_SOURCE_DIR);
const std::string kTemplate = kSource + "\\data\\user\\templates\\sample.css";

// Handles what is queued until nothing came for a moment.
void PumpUntilIdle() {
  auto quietSince = std::chrono::steady_clock::now();
  while (Ms(quietSince) < 30) {
    if (Application->ProcessMessage())
      quietSince = std::chrono::steady_clock::now();
    else
      Sleep(1);
  }
}

double InProcess() {
  TMemorySettingsBackend backend;
  backend.AppFolder = kSource + "\\data\\";
  SetSettingsBackend(&backend);
  SetSetting(sidMVLiteFirstRun, false);
  const auto t0 = std::chrono::steady_clock::now();
  double ms = 0;
  {
    TfMVLiteMain form(nullptr, {kTemplate});
    form.Show();
    PumpUntilIdle();
    ms = Ms(t0) - 30;  // the quiet moment that tells idle
  }
  SetSettingsBackend(nullptr);
  return ms;
}

// Starts the program and waits until its main window is idle (or, for a run that shows none, ends).
double Launch(const std::string& program, const std::string& args, bool window) {
  std::string commandLine = "\"" + program + "\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const auto t0 = std::chrono::steady_clock::now();
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  double ms = -1;
  if (window) {
    WaitForInputIdle(pi.hProcess, 30000);
    for (int i = 0; i < 30000; ++i) {
      HWND w = FindWindowA("TfMVLiteMain", nullptr);
      if (w && IsWindowVisible(w)) {
        // The window answers a message once its start-up is through.
        DWORD_PTR r = 0;
        SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r);
        ms = Ms(t0);
        PostMessageA(w, WM_CLOSE, 0, 0);
        break;
      }
      Sleep(1);
    }
  } else {
    WaitForSingleObject(pi.hProcess, 30000);
    ms = Ms(t0);
  }
  WaitForSingleObject(pi.hProcess, 30000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ms;
}
#endif

}  // namespace

int main() {
#ifdef MV_NATIVE
  std::printf("start-up: the main window needs Windows; run the Windows build.\n");
#else
  double inProcess = 1e30;
  for (int i = 0; i < 3; ++i) inProcess = std::min(inProcess, InProcess());
  std::printf("main window made, shown with %s and idle, in this process: %.0f ms\n", "sample.css", inProcess);

  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string program = self;
  program = program.substr(0, program.rfind('\\'));
  program = program.substr(0, program.rfind('\\')) + "\\app\\main\\mvlite2.exe";
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("(%s not built: the launch is not timed)\n", program.c_str());
    return 0;
  }
  // The launched program reads the user's settings: point them at the source's definitions for the
  // run and put them back afterwards.
  const std::string key = "Software\\Kellamy\\Marvane\\2.0\\FileLocations";
  Variant savedDefs = RegReadValue(key, "CSSDefDir", Variant());
  Variant savedFirst = RegReadValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "MVLiteFirstRun", Variant());
  RegWriteValue(key, "CSSDefDir", kSource + "\\data\\cssdefs\\");
  RegWriteValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "MVLiteFirstRun", "0");
  double registerOnly = 1e30, full = 1e30;
  for (int i = 0; i < 3; ++i) {
    registerOnly = std::min(registerOnly, Launch(program, "/r", false));
    full = std::min(full, Launch(program, "\"" + kTemplate + "\"", true));
  }
  if (savedDefs.IsEmpty()) RegRemoveValue(key, "CSSDefDir"); else RegWriteValue(key, "CSSDefDir", savedDefs);
  if (savedFirst.IsEmpty())
    RegRemoveValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "MVLiteFirstRun");
  else
    RegWriteValue("Software\\Kellamy\\Marvane\\2.0\\MVLite", "MVLiteFirstRun", savedFirst);
  std::printf("mvlite2 started to its idle main window: %.0f ms\n", full);
  std::printf("  of which a start that ends after the registration (Wine's own start): %.0f ms\n", registerOnly);
  std::printf("  start-up of the window itself: %.0f ms\n", full - registerOnly);
  PrintAim("start-up of the window itself", full - registerOnly, "ms", TAimSense::AtMost, 1000);
#endif
  return 0;
}
