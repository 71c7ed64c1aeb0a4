// The main window's Help key and the bars' help requests.
#include "app/window/MainHelp.h"

#include <utility>

#include "app/host/HostRegistration.h"
#include "app/window/MainCommands.h"
#include "app/window/MainForm.h"
#include "bars/BarManagerWin.h"
#include "classlib/Application.h"
#include "core/SysHelpers.h"

void TMainHelp::Connect() {
  Application->OnMessage = [this](MSG& msg, bool& handled) { MessageHook(msg, handled); };
  // Context 0 (the customizing dialog's help button without a context of its own): the contents.
  SetBarHelpHandler([this](int context, bool, TPoint) { BarHelpRequested(context ? context : ContentsTopic()); });
}

void TMainHelp::Disconnect() {
  Application->OnMessage = nullptr;
  SetBarHelpHandler(nullptr);
}

int TMainHelp::ContentsTopic() const {
  const uint8_t mode = form_.EditMode();
  return (mode == emInline || mode == emBlock) && HostEditorRunning() ? 135 : 300;
}

void TMainHelp::ShowContents() { commands_.ShowTopic(ContentsTopic(), "DefaultWin"); }

void TMainHelp::BarHelpRequested(int Topic) {
  // F1 in an open menu is answered on its press (the menus' keyboard hook takes the press, and the
  // key state is not yet that of the press there); the release that follows must not open the
  // contents over the entry's page.
  helpKeyAnswered_ = true;
  commands_.ShowTopic(Topic, "DefaultWin");
}

void TMainHelp::MessageHook(MSG& Msg, bool& Handled) {
  const bool helpKey = Msg.wParam == VK_F1 || Msg.wParam == VK_HELP;
  // Any other press seen here (a key, a button; not the help key's own repeat) comes after that
  // release would have: a request that came without the key never eats a later F1.
  switch (Msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (!helpKey || (Msg.lParam & (1 << 30)) == 0) helpKeyAnswered_ = false;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN: helpKeyAnswered_ = false; break;
    default: break;
  }
  if (Msg.message != WM_KEYUP || !helpKey) return;
  if (IsKeyDown(VK_CONTROL) || IsKeyDown(VK_SHIFT)) return;
  Handled = true;
  Msg.wParam = VK_F1;
  if (std::exchange(helpKeyAnswered_, false)) return;
  ShowContents();
}
