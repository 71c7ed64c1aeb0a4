// A message dialog of the program's own: the type's icon and caption, the text, and a row of
// buttons that may include "All", placed where the caller asks. Tests answer it through a handler,
// as they answer message boxes.
#pragma once
#include <functional>
#include <string>

#include "classlib/Types.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4, mbRetry = 1u << 5,
  mbIgnore = 1u << 6, mbAll = 1u << 7
};
using TMsgDlgButtons = unsigned;

// Shows the dialog with its top-left corner at the screen point (x, y), or centred on the screen
// when x and y are both -1; returns the modal result of the button pressed (mrYes, mrAll, ...), or
// that of Cancel (else No, else OK) when the dialog is closed otherwise.
TModalResult MessageDlgPos(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int x, int y);
TModalResult MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons);

using TMessageDlgHandler =
    std::function<TModalResult(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, TPoint position)>;
// Installs a handler in place of the dialog; returns the one it replaces. An empty handler restores
// the dialog.
TMessageDlgHandler SetMessageDlgHandler(TMessageDlgHandler handler);
