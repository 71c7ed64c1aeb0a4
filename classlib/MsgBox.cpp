/*
 * Shows a message box through an installed handler, else the system's box on Windows, else a line
 * on stderr with a fixed answer, all inside a modal loop scope.
 */
#include "classlib/MsgBox.h"

#include "classlib/ModalLoop.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

namespace {
TMsgBoxHandler& MsgBoxHandlerSlot() {
  static TMsgBoxHandler handler;
  return handler;
}
std::string& DefaultCaption() {
  static std::string caption = "Marvane Lite";
  return caption;
}
}  // namespace

int MsgBox(const std::string& text, const std::string& caption, unsigned flags) {
  const std::string& title = caption.empty() ? DefaultCaption() : caption;
  // The box waits for its answer in a loop of its own (as a handler that stands in for it does).
  TModalLoopScope modal;
  if (MsgBoxHandlerSlot()) return MsgBoxHandlerSlot()(text, title, flags);
#ifdef _WIN32
  HWND owner = GetActiveWindow();
  // With no active window to own it, MB_TASKMODAL still makes the box modal to the thread's
  // windows.
  return MessageBoxA(owner, text.c_str(), title.c_str(), flags | (owner ? 0 : MB_TASKMODAL));
#else
  std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
  // Without a window system the answer is Yes for yes/no sets, Cancel for retry/cancel, and OK
  // otherwise.
  switch (flags & 0xF) {
    case mb::YesNo:
    case mb::YesNoCancel: return mb::IdYes;
    case mb::RetryCancel: return mb::IdCancel;
    default: return mb::IdOK;
  }
#endif
}

TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler) {
  TMsgBoxHandler old = std::move(MsgBoxHandlerSlot());
  MsgBoxHandlerSlot() = std::move(handler);
  return old;
}

void SetMsgBoxDefaultCaption(const std::string& caption) { DefaultCaption() = caption; }
const std::string& MsgBoxDefaultCaption() { return DefaultCaption(); }
