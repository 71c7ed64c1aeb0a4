// The main window's pickers: the value pickers behind the style definition's action entries ("Font...",
// "Color...", "URL...", "Length...", "Percentage...") that the style inspector and the completion
// open, and the selector dialog of a new rule.
#pragma once
#include <cstdint>
#include <string>

class TfMVLiteMain;
class TMainCommands;
class TMainDocument;
class TCustomForm;
class TObject;
enum class TkqCustomStyleAction : uint8_t;

class TMainPickers {
public:
  TMainPickers(TfMVLiteMain& form, TMainDocument& document, TMainCommands& commands)
      : form_(form), document_(document), commands_(commands) {}
  TMainPickers(const TMainPickers&) = delete;
  TMainPickers& operator=(const TMainPickers&) = delete;

  // The picker of the kind, modal; NewValue stays empty when nothing was chosen.
  void ShowValuePicker(TkqCustomStyleAction Action, const std::string& CurrentValue, std::string& NewValue);
  // The selector dialog; a chosen selector becomes a new rule with Body after the rule at the caret.
  void NewSelector(const std::string& Body);

private:
  bool PickUrl(std::string& NewValue);
  // A colour or font picker opens by what the user works in: the inspector's cell or the caret.
  void PlaceNearWork(TCustomForm& picker);

  TfMVLiteMain& form_;
  TMainDocument& document_;
  TMainCommands& commands_;
};
