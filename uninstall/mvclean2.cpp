// Entry point of the uninstaller: mvclean2 <installation folder>. Exit code 0 once the installation
// was removed, 1 when it ended before (no folder, no program there, answered No).
#include <windows.h>

#include <cstdlib>

#include "uninstall/Uninstaller.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  try {
    TUninstaller uninstaller(SystemUninstallEnv(), SystemUninstallAsk);
    return uninstaller.Run(args) == TUninstallResult::Uninstalled ? 0 : 1;
  } catch (const std::exception& e) {
    SystemUninstallAsk(e.what(), MB_OK | MB_ICONERROR);
    return 2;
  }
}
