// The main window's commands: its actions (made here, with their handlers and help topics), the
// enabling of the edit actions and of the editor's popup menu, the handlers themselves, and the menus,
// the toolbar and the popup menu that show the actions. A new command of the main window is written
// here only: its action, its handler, its enabling and its place in the bars.
#pragma once
#include <string>

class TfMVLiteMain;
class TObject;

// The images of the action strip, in the order of the bitmap.
enum TActionImage : int {
  imgNew, imgOpen, imgSave, imgDone, imgCancel, imgNewSelector, imgWordWrap, imgInspector, imgPreview,
  imgOrder, imgHelp, imgCut, imgCopy, imgPaste, imgUndo, imgRedo, imgCategorize, imgRulePreview
};

class TMainCommands {
public:
  explicit TMainCommands(TfMVLiteMain& form) : form_(form) {}
  TMainCommands(const TMainCommands&) = delete;
  TMainCommands& operator=(const TMainCommands&) = delete;

  // The form's action list and its actions (once, when the form has made its image list).
  void BuildActions();
  // The bar manager, the main menu, the toolbar and the editor's popup menu, of the actions.
  void BuildBars();
  // The editor's commands (once the editor is made).
  void BindEditor();

  // The edit actions as the editor's state allows them.
  void UpdateEditActions();
  // The clipboard's content changed (the system tells the window): Paste asks it again.
  void ClipboardChanged();
  bool InspectorHasFocus() const;
  // Opens the property's page of the CSS reference (help topic 2 when it has none).
  void ShowPropertyHelpTopic(const std::string& Property);
  void ShowTopic(int Topic, const std::string& Window);

private:
  void SaveCommand();
  void UndoRedoCommand(bool redo);
  void FormatRuleCommand(int style);
  void FoldRulesCommand(bool expand);
  bool RuleCollapsingOn() const;
  void PopupEditOpening();
  void ToggleFocusCommand();
  void WordWrapCommand();
  void OptionsCommand();
  void OpenMakerPage(const std::string& URL);
  void OpenWebLink(int LinkId);
  void OpenNewsPage();
  bool ClipboardHasText();

  TfMVLiteMain& form_;
  // The window the system tells of the clipboard's changes (a handle's value), and what the
  // clipboard held at the last: Paste asks the system only after a change.
  void* clipboardWatcher_ = nullptr;
  bool clipboardKnown_ = false, clipboardText_ = false;
};
