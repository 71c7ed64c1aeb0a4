// Entry point of mvlite2: the automation server's registration, the start mode, the main window and
// the message loop.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "app/AutomationServer.h"
#include "app/ColorPicker.h"
#include "app/FontPicker.h"
#include "app/FontLists.h"
#include "app/HelpViewer.h"
#include "app/MainForm.h"
#include "app/OleProcs.h"
#include "app/PropertyHelp.h"
#include "classlib/Application.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "editor/CssHelp.h"
#include "editor/HelpTopics.h"

namespace {
constexpr int kProgramTitle = 62203;

// Writes the server's registration (every start but an unregistering one) or removes it. A key that
// cannot be written ends the program with its message before any window exists.
bool InitComServer(uint8_t mode) {
  try {
    if (mode == smUnregServer)
      UnregisterComServer();
    else
      RegisterComServer(ProgramFileName());
  } catch (const std::exception& e) {
    MsgBox(e.what(), LoadResString(kProgramTitle), mb::OK | mb::IconError);
    return false;
  }
  return true;
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The core's value lists ask the application for the user's and the screen's fonts.
  InstallFontListHooks();
  // The property help pane opens the CSS reference of the installed help file.
  TkqPropertyHelp::Links.HasPropertyHelp = [](const std::string& name) { return HasPropertyHelp(name); };
  TkqPropertyHelp::Links.OpenPropertyHelp = [](const std::string& name, bool) { ShowPropertyHelp(name); };
  // Where the system's help viewer cannot show pages, the program's own help window shows them.
  InstallHelpViewer();
  if (FAILED(CoInitialize(nullptr))) return 1;
  struct TComScope {
    ~TComScope() {
      ComServer::RevokeClassObject();
      CoUninitialize();
    }
  } comScope;

  const uint8_t mode = GetStartMode();
  if (!InitComServer(mode)) return 1;
  if (mode == smRegServer || mode == smUnregServer) return 0;
  ComServer::RegisterClassObject();
  if (RegisterOnlyStart(ProgramArguments())) return 0;

  Application->SetTitle(LoadResString(kProgramTitle));
  Application->Icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  int result = 0;
  {
    auto main = std::make_unique<TfMVLiteMain>(nullptr);
    if (!Application->Terminated()) {
      // Started by COM, the program ends when its last automation object goes.
      if (StartedForAutomation())
        ComServer::OnLastRelease = [form = main.get()] { PostMessageA(form->Handle(), WM_CLOSE, 0, 0); };
      Application->SetMainForm(main.get());
      // Started by COM the window shows when a host hands it a style to edit.
      if (StartedForAutomation())
        while (!Application->Terminated()) Application->HandleMessage();
      else
        Application->Run();
    } else {
      result = 1;
    }
    ComServer::OnLastRelease = nullptr;
    // Objects hosts still hold must not call into a window that is gone.
    SetAutomationTarget(nullptr);
  }
  // The shared pickers go while the application still stands (they store their settings).
  FreeColorPicker();
  FreeFontPicker();
  SetHelpPageViewer(nullptr);
  FreeHelpViewer();
  return result;
}
