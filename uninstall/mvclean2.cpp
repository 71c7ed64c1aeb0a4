// Entry point of the uninstaller.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
  if (!cmdLine || !*cmdLine) {
    MessageBoxA(nullptr, "Usage: mvclean2 <installation folder>", "Marvane Lite Uninstall", MB_OK);
    return 1;
  }
  MessageBoxA(nullptr, "The uninstaller is not available in this build yet.", "Marvane Lite Uninstall",
              MB_OK);
  return 1;
}
