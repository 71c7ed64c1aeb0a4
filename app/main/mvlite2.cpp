// Entry point of mvlite2.
#include <windows.h>

#include "classlib/MsgBox.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The main window is not built yet: say so honestly instead of pretending to start.
  MsgBox("Marvane Lite: the editor window is not available in this build yet.", "Marvane Lite",
         mb::OK | mb::IconInformation);
  return 0;
}
