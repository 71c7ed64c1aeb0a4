// The main window's help: the Help key (F1 or the Help key, Ctrl and Shift not held) opens the contents
// of the edit mode, or nothing more when a menu entry or toolbar button answered its press with the
// entry's own topic.
#pragma once
#include "classlib/Forms.h"

class TfMVLiteMain;
class TMainCommands;

class TMainHelp {
public:
  TMainHelp(TfMVLiteMain& form, TMainCommands& commands) : form_(form), commands_(commands) {}
  TMainHelp(const TMainHelp&) = delete;
  TMainHelp& operator=(const TMainHelp&) = delete;

  // The application's messages and the bars' help requests come here from now on / no more.
  void Connect();
  void Disconnect();
  // The help topic the Help key opens now: the host editors' page while a host's text is edited and
  // a host editor runs, else the contents.
  int ContentsTopic() const;
  void ShowContents();

private:
  // Help asked for on a menu entry or toolbar button: its topic.
  void BarHelpRequested(int Topic);
  void MessageHook(MSG& Msg, bool& Handled);

  TfMVLiteMain& form_;
  TMainCommands& commands_;
  // The Help key's press was answered with a menu entry's topic: its release opens nothing more.
  bool helpKeyAnswered_ = false;
};
