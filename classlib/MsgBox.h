// The one way the program shows a message box. Tests replace the handler to read the text and
// answer the box.
#pragma once
#include <functional>
#include <string>

// Buttons, icons and answers: the Win32 values, so that windowless code needs no windows.h.
namespace mb {
constexpr unsigned OK = 0x0, OKCancel = 0x1, AbortRetryIgnore = 0x2, YesNoCancel = 0x3, YesNo = 0x4,
                   RetryCancel = 0x5;
constexpr unsigned IconError = 0x10, IconQuestion = 0x20, IconWarning = 0x30, IconInformation = 0x40;
// The second button answers Enter.
constexpr unsigned DefButton2 = 0x100;
constexpr int IdOK = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7;
}  // namespace mb

using TMsgBoxHandler = std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;

// Shows the box (owned by the active window) and returns the answer.
int MsgBox(const std::string& text, const std::string& caption, unsigned flags);
// Installs a handler in place of the system's box; returns the one it replaces. An empty handler
// restores the system's box.
TMsgBoxHandler SetMsgBoxHandler(TMsgBoxHandler handler);
// The caption of boxes that name none: the application's title.
void SetMsgBoxDefaultCaption(const std::string& caption);
const std::string& MsgBoxDefaultCaption();
