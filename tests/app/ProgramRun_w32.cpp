#include "ProgramRun.h"

#include <cstdlib>

#include "TestSupport.h"
#include "core/RegUtils.h"

std::string BuiltProgram() {
  const char* bin = std::getenv("MV_BINARY_DIR");
  if (!bin) return {};
  std::string path = std::string(bin) + "/app/main/mvlite2.exe";
  if (path[0] == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

DWORD RunProgramAndWait(const std::string& program, const std::string& args, DWORD timeoutMs) {
  std::string commandLine = "\"" + program + "\" " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return static_cast<DWORD>(-1);
  DWORD code = static_cast<DWORD>(-1);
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
  // Newest first: a value set twice gets back the one it had before the first.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    auto& [place, value] = *it;
    if (value.IsEmpty())
      RegRemoveValue(place.first, place.second);
    else
      RegWriteValue(place.first, place.second, value);
  }
}

void ProgramSettings::Set(const std::string& sub, const std::string& name, const std::string& value) {
  std::string key = "Software\\Kellamy\\Marvane\\2.0" + (sub.empty() ? "" : "\\" + sub);
  saved_.push_back({{key, name}, RegReadValue(key, name, Variant())});
  RegWriteValue(key, name, value);
}
