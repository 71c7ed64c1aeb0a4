// The main window's style inspector: the style definition it and the editor check against (loaded from
// a file, chosen in the inspector's list, stored in the settings), the inspector's toolbar (the list,
// "Categorize by group" and the rule preview's button) and its look and choices from the settings.
#pragma once
#include <string>

class TfMVLiteMain;

class TMainInspector {
public:
  explicit TMainInspector(TfMVLiteMain& form) : form_(form) {}
  TMainInspector(const TMainInspector&) = delete;
  TMainInspector& operator=(const TMainInspector&) = delete;

  // The toolbar's events (once, when the form has made it).
  void ConnectToolbar();
  // The list fills the toolbar's width beside the two buttons.
  void LayoutToolbar();
  // The grid's look from the settings: the colour of assigned properties, the standard paint style.
  void ApplyLook();
  // The rule preview, the grouping and the default length unit from the settings, and the toolbar's
  // buttons to match.
  void ApplySettings();
  // Loads the style definition of the file (one that is not there: "CSS Level 1", stored as the
  // setting). Loaded, the editor, the completion and the list take it; once the window stands, also
  // the setting and the inspector, which shows the rule at the caret again. A definition that does not
  // load changes nothing.
  void LoadStyleDefinition(const std::string& FileName);

private:
  TfMVLiteMain& form_;
  // The rule preview under the grid is shown.
  bool rulePreview_ = false;
};
