#include "app/host/OleProcs.h"

#include <windows.h>
#include <oleauto.h>

#include "app/host/AutomationServer.h"
#include "MarvaneIds.h"

namespace {
HKEY classesRoot_ = nullptr;
HKEY ClassesRoot() { return classesRoot_ ? classesRoot_ : HKEY_CLASSES_ROOT; }

std::wstring Widen(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}
// The library's key for the neutral locale; its entry for this program's platform below it.
std::string NeutralTypeLibKey() {
  return std::string("TypeLib\\") + mvids::MarvaneLiteLibid + "\\" + mvids::MarvaneLiteVersion + "\\0";
}
std::string PlatformSubkey() { return sizeof(void*) == 8 ? "\\win64" : "\\win32"; }
}  // namespace

const char* const kApplicationDescription = "Marvane Lite Application";

void SetClassesRootForTests(HKEY__* root) { classesRoot_ = root; }

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> args = SplitCommandLine(GetCommandLineA());
  if (!args.empty()) args.erase(args.begin());
  return args;
}

uint8_t GetStartMode() { return StartModeOf(ProgramArguments()); }
bool StartedForAutomation() { return GetStartMode() == smAutomation; }

std::string ProgramFileName() {
  char path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

void CreateRegKey(const std::string& Key, const std::string& ValueName, const std::string& Value) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  LONG status = RegCreateKeyExA(ClassesRoot(), Key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &key, &disposition);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(key, ValueName.empty() ? nullptr : ValueName.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(Value.c_str()), static_cast<DWORD>(Value.size() + 1));
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) throw EOleError(RegistrationErrorText(Key, status));
}

std::string LocalServerCommand(const std::string& serverPath) {
  if (serverPath.find(' ') == std::string::npos) return serverPath;
  return "\"" + serverPath + "\"";
}

void RegisterComServer(const std::string& serverPath) {
  // The type library first: the class keys name it.
  ITypeLib* lib = nullptr;
  std::wstring widePath = Widen(serverPath);
  HRESULT hr = LoadTypeLibEx(widePath.c_str(), REGKIND_NONE, &lib);
  if (SUCCEEDED(hr)) {
    hr = RegisterTypeLib(lib, widePath.data(), nullptr);
    lib->Release();
  }
  if (FAILED(hr)) throw EOleError(RegistrationErrorText(std::string("TypeLib\\") + mvids::MarvaneLiteLibid, hr));
  // The library is registered for its own locale (1033); the interface marshaller looks it up for
  // the system's default locale, and some systems' lookup does not fall back from there to 1033 but
  // to the neutral locale. The neutral entry names the same library, so a client in another process
  // can reach the interface's own slots, not only IDispatch.
  CreateRegKey(NeutralTypeLibKey() + PlatformSubkey(), "", serverPath);

  const std::string clsidKey = std::string("CLSID\\") + mvids::ApplicationClsid;
  CreateRegKey(clsidKey, "", kApplicationDescription);
  CreateRegKey(clsidKey + "\\LocalServer32", "", LocalServerCommand(serverPath));
  CreateRegKey(clsidKey + "\\ProgID", "", mvids::ApplicationProgId);
  CreateRegKey(clsidKey + "\\TypeLib", "", mvids::MarvaneLiteLibid);
  CreateRegKey(clsidKey + "\\Version", "", mvids::MarvaneLiteVersion);
  CreateRegKey(mvids::ApplicationProgId, "", kApplicationDescription);
  CreateRegKey(std::string(mvids::ApplicationProgId) + "\\Clsid", "", mvids::ApplicationClsid);
}

void UnregisterComServer() {
  RegDeleteTreeA(ClassesRoot(), NeutralTypeLibKey().c_str());
  RegDeleteTreeA(ClassesRoot(), (std::string("CLSID\\") + mvids::ApplicationClsid).c_str());
  RegDeleteTreeA(ClassesRoot(), mvids::ApplicationProgId);
  SYSKIND kind = sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32;
  UnRegisterTypeLib(LIBID_MarvaneLite, mvids::MarvaneLiteMajor, mvids::MarvaneLiteMinor, 0x0409, kind);
}
