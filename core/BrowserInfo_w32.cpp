/*
 * Reads the Internet Explorer values from HKEY_LOCAL_MACHINE and passes them to the portable
 * parsers, and finds program files by the running program's own path, its directory and App Paths.
 */
#include <windows.h>

#include <vector>

#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"

namespace {

const char kIEKey[] = "SOFTWARE\\Microsoft\\Internet Explorer";

std::string ReadMachineValue(const char* key, const char* name) {
  // The empty string given as the default makes the value come back as text.
  return RegReadValue(key, name, Variant(std::string()), HKEY_LOCAL_MACHINE).AsString();
}

}  // namespace

int IEMajorVersion() {
  std::string version = ReadMachineValue(kIEKey, "Version");
  // IEVer is read only when Version is missing, and Build only when both are, in the order that
  // IEMajorVersionFrom consults them.
  std::string ieVer = version.empty() ? ReadMachineValue(kIEKey, "IEVer") : std::string();
  std::string build = version.empty() && ieVer.empty() ? ReadMachineValue(kIEKey, "Build") : std::string();
  return IEMajorVersionFrom(version, ieVer, build);
}

int IEMinorVersion() { return IEMinorVersionFrom(ReadMachineValue(kIEKey, "Version")); }

std::string IEExePath() {
  std::string path = GetAppPath("iexplore.exe");
  return path.empty() ? path : LongPathName(path);
}

std::string RunningProgramPath() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    // A full buffer means the path was cut, so the buffer doubles: 260, 520, and so on up to
    // 33280, where the loop returns whatever was read.
    if (n < buf.size() || buf.size() > 32768) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

bool LocateProgramFile(const std::string& fileName, std::string& path) {
  const std::string self = RunningProgramPath();
  // The running program itself is the file asked for when its name matches, whatever its case.
  if (AnsiSameText(ExtractNameAfterSlash(self), fileName)) {
    path = self;
    return true;
  }
  path = ApplicationDir() + fileName;
  if (FileExists(path)) return true;
  path = GetAppPath(fileName);
  // An App Paths entry counts only when its file really exists.
  return !path.empty() && FileExists(path);
}

bool FullEditionInstalled() {
  std::string path;
  return FullEditionPath(path);
}

bool FullEditionPath(std::string& path) { return LocateProgramFile("marvane2.exe", path); }

bool LiteEditionPath(std::string& path) { return LocateProgramFile("mvlite2.exe", path); }
