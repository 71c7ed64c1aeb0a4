// Entry point of mvlite2.
#include <windows.h>

#include "app/FontLists.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"

namespace {
constexpr int kNotBuiltYet = 61719;
constexpr int kProgramTitle = 61720;
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The core's value lists ask the application for the user's and the screen's fonts.
  InstallFontListHooks();
  // The main window is not built yet: say so honestly instead of pretending to start.
  MsgBox(LoadResString(kNotBuiltYet), LoadResString(kProgramTitle), mb::OK | mb::IconInformation);
  return 0;
}
