// Entry point of mvlite2: the automation server's registration, the start mode, the main window and
// the message loop.
#include <windows.h>
#include <objbase.h>

#include <memory>
#include <string>

#include "app/host/AutomationServer.h"
#include "app/host/MainAutomation.h"
#include "app/pickers/ColorPicker.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/FontLists.h"
#include "app/window/HelpViewer.h"
#include "app/window/MainForm.h"
#include "app/host/OleProcs.h"
#include "app/window/PropertyHelp.h"
#include "classlib/Application.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "editor/CssHelp.h"
#include "editor/HelpTopics.h"

namespace {
constexpr int kProgramTitle = 62203;
// How long a program started by COM waits, once it serves, for the client that started it to take
// an object.
constexpr UINT kNoClientMs = 30000;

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
// Serves the client that started the program until it lets go of its objects (or never comes).
void ServeStartupFailure(const std::string& reason) {
  // No window: every call is refused with the reason.
  RefuseAutomationCalls(reason);
  Application->CancelTerminate();
  ComServer::OnLastRelease = [] { ComServer::BeginEnding([] { Application->Terminate(); }); };
  UINT_PTR timer = SetTimer(nullptr, 0, kNoClientMs, nullptr);
  if (ComServer::RegisterClassObject()) {
    while (!Application->Terminated()) {
      MSG msg;
      if (!GetMessageA(&msg, nullptr, 0, 0)) break;
      // A client that started the program and went away without an object: nobody is left to serve.
      if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer) {
        if (!HasActiveComObjects()) break;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  KillTimer(nullptr, timer);
  ComServer::OnLastRelease = nullptr;
  SetAutomationWindow(nullptr);
}

// A client that started the program and gave up before it was up takes no object: the system stops
// waiting for a server that is slow to start (Wine after 30 seconds), and a host killed while it
// waited takes none either. With no object taken once the client had its time, the program, its
// window never shown, ends: else it would wait hidden for ever, and the next host would come to it.
TfMVLiteMain* waitingForClient_ = nullptr;
UINT_PTR noClientTimer_ = 0;
void CALLBACK EndWithoutClient(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, noClientTimer_);
  noClientTimer_ = 0;
  TfMVLiteMain* form = waitingForClient_;
  waitingForClient_ = nullptr;
  if (!form || HasActiveComObjects() || form->Visible()) return;
  ComServer::BeginEnding([form] { PostMessageA(form->Handle(), WM_CLOSE, 0, 0); });
}
}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // The core's value lists ask the application for the user's and the screen's fonts.
  InstallFontListHooks();
  // The property help pane opens the CSS reference of the installed help file.
  TkqPropertyHelp::Links.HasPropertyHelp = [](const std::string& name) { return HasPropertyHelp(name); };
  // Where the system's help viewer cannot show pages, the program's own help window shows them.
  InstallHelpViewer();
  // Web pages, documents and help go out through the program's shell.
  static TProgramShell programShell;
  SetShell(&programShell);
  if (FAILED(CoInitialize(nullptr))) return 1;
  struct TComScope {
    ~TComScope() {
      ComServer::EndServing();
      CoUninitialize();
    }
  } comScope;

  const uint8_t mode = GetStartMode();
  if (!InitComServer(mode)) return 1;
  if (mode == smRegServer || mode == smUnregServer) return 0;
  if (RegisterOnlyStart(ProgramArguments())) return 0;
  // The user's own start takes the class registration before anything else: a host that comes while
  // the program starts up gets this program (its calls are told to try again until the window is
  // up), not a second one of its own. A program started by COM registers once it is up: its client
  // waits for it.
  if (mode != smAutomation) {
    AutomationStarting();
    ComServer::RegisterClassObject();
  }
  ComServer::HoldForTests("START");

  Application->SetTitle(LoadResString(kProgramTitle));
  Application->Icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
  int result = 0;
  {
    auto main = std::make_unique<TfMVLiteMain>(nullptr);
    if (!Application->Terminated()) {
      // Started by COM, hosts connect only to a program that is up: a client's creation waits
      // through the start-up, so that no call can meet a window whose editor is not there yet.
      ComServer::RegisterClassObject();
      // Started by COM, the program ends when its last automation object goes; so does one the
      // user asked to close while a host still held it.
      ComServer::OnLastRelease = [form = main.get()] {
        if (!form->ClosesWhenHostsLetGo()) return;
        // From here on a host's new object comes from a new server: this one is going.
        ComServer::BeginEnding([form] { PostMessageA(form->Handle(), WM_CLOSE, 0, 0); });
      };
      Application->SetMainForm(main.get());
      // Started by COM the window shows when a host hands it a style to edit.
      if (StartedForAutomation()) {
        waitingForClient_ = main.get();
        noClientTimer_ = SetTimer(nullptr, 0, kNoClientMs, EndWithoutClient);
        while (!Application->Terminated()) Application->HandleMessage();
        if (noClientTimer_) KillTimer(nullptr, noClientTimer_);
        noClientTimer_ = 0;
        waitingForClient_ = nullptr;
      } else {
        Application->Run();
      }
      // The window has closed: a host is sent to a new server from here on, while this one takes
      // its window down (which counts towards the while it still answers calls on its way out).
      ComServer::StopServing();
    } else {
      result = 1;
      // Started by COM, the start-up's failure is the host's answer, not a box nobody waits for.
      if (StartedForAutomation() && !main->StartupFailure().empty()) {
        const std::string failure = main->StartupFailure();
        main.reset();
        ServeStartupFailure(failure);
      }
    }
    ComServer::OnLastRelease = nullptr;
    // Objects hosts still hold must not call into a window that is gone.
    SetAutomationWindow(nullptr);
  }
  // The shared pickers go while the application still stands (they store their settings).
  FreeColorPicker();
  FreeFontPicker();
  SetHelpPageViewer(nullptr);
  FreeHelpViewer();
  return result;
}
