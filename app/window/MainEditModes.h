// The main window's edit modes: a file (emFile), a host's inline style (emInline) or a host's style
// block (emBlock), what each shows of the window, and a host's text put into the editor.
#pragma once
#include <cstdint>
#include <string>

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

private:
  TfMVLiteMain& form_;
  TMainDocument& document_;
  TMainCommands& commands_;
  uint8_t mode_ = 0;  // emFile
};
