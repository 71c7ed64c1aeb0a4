// The main window's editor: the style sheet's editor (the global StyleMemo) made in the editor's panel
// with the colour scheme, the popup menu and the window's settings, its completion list (StyleInsight),
// the settings applied again when they change, and both taken down with the window.
#pragma once

class TfMVLiteMain;
class TEditLoop;
class TMainCommands;

class TMainEditor {
public:
  TMainEditor(TfMVLiteMain& form, TEditLoop& editLoop, TMainCommands& commands)
      : form_(form), editLoop_(editLoop), commands_(commands) {}
  TMainEditor(const TMainEditor&) = delete;
  TMainEditor& operator=(const TMainEditor&) = delete;

  // Makes the editor (once), connects it to the loop and the commands, applies the settings and shows it.
  void Create();
  // The completion list of the editor (once the editor is made).
  void CreateInsight();
  // The settings (font, colours, options, tabs, gutter) into the editor; for an inline style no rule
  // collapsing and no gutter of its own.
  void ApplySettings();
  // The editor takes the focus once the window stands and shows.
  void Focus();
  // The completion list and the editor go; the globals are cleared.
  void Destroy();

private:
  TfMVLiteMain& form_;
  TEditLoop& editLoop_;
  TMainCommands& commands_;
};
