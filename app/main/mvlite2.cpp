// Entry point of mvlite2.
#include <windows.h>

#include "app/FontLists.h"
#include "classlib/MsgBox.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The core's value lists ask the application for the user's and the screen's fonts.
  InstallFontListHooks();
  // The main window is not built yet: say so honestly instead of pretending to start.
  MsgBox("Marvane Lite: the editor window is not available in this build yet.", "Marvane Lite",
         mb::OK | mb::IconInformation);
  return 0;
}
