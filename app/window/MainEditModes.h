// The main window's edit modes: a file (emFile), a host's inline style (emInline) or a host's style
// block (emBlock), what each shows of the window, a host's text put into the editor, and the nudge
// that has the host's window catch up with the edit.
#pragma once
#include <cstdint>
#include <string>

#include "classlib/Exception.h"

// The user keeps the edits of a host's text that another host's call (or a file) would replace.
MV_DECLARE_EXCEPTION(EEditorBusy, Exception);

class TfMVLiteMain;
class TMainCommands;
class TMainDocument;

class TMainEditModes {
public:
  TMainEditModes(TfMVLiteMain& form, TMainDocument& document, TMainCommands& commands)
      : form_(form), document_(document), commands_(commands) {}
  TMainEditModes(const TMainEditModes&) = delete;
  TMainEditModes& operator=(const TMainEditModes&) = delete;

  uint8_t Mode() const { return mode_; }
  void SetMode(uint8_t mode);
  // A host's inline style into the editor as one rule (a text of several rules goes in as a block);
  // a host's style block into the editor as it is. False when the user kept the open document in
  // the save question (asked when ask is true): then nothing changed.
  bool EditInlineText(const std::string& Text);
  bool EditBlockText(const std::string& Text, bool ask);
  // The editor's text as a host's inline style: the text the last inline style was put in with,
  // byte for byte, while the editor shows it as it went in.
  std::string InlineStyleText() const;
  // A host's text holds edits that were neither given back with Done nor dropped with Cancel.
  bool HoldsPendingHostEdits() const;
  // Done or Cancel settled the host's edits: what the editor holds now is no longer pending.
  void HostEditsSettled();
  // Another text is about to take the editor: pending host edits are the user's to drop (asked);
  // kept, EEditorBusy is thrown with the text the caller is given.
  void ClaimEditor();
  // Before a host replaces the editor's text in file mode: the save question for unsaved edits;
  // EEditorBusy when the user cancels.
  void ClaimFileText();
  // The host's window repainted (some hosts: all the host editors' windows), so that it shows the
  // edit as it goes.
  void NudgeHostWindow();
  // The same while a host's text is edited (inline or block); nothing in file mode.
  void NudgeHostWhileHostEdits();
  // The inspector reported a property: the first report of the window's life nudges the host.
  void InspectorReported();

private:
  TfMVLiteMain& form_;
  TMainDocument& document_;
  TMainCommands& commands_;
  uint8_t mode_ = 0;  // emFile
  bool inspectorReported_ = false;
  // The host's inline style as it came, and the unit it was shown with.
  std::string hostInline_, hostInlineIndent_;
};
