// The value pickers behind the style inspector's action entries ("Font...", "Color...", "URL...",
// "Length...", "Percentage..."): each is shown modally and its choice handed back as CSS text.
#include "app/pickers/ColorPicker.h"
#include "app/window/FileTypes.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/LengthDialogs.h"
#include "app/window/MainForm.h"
#include "classlib/Dialogs.h"
#include "classlib/ResStrings.h"
#include "core/CssColors.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"

namespace {
constexpr int kSelectUrlTitle = 62305;
}  // namespace

bool TfMVLiteMain::PickUrl(std::string& NewValue) {
  TOpenDialog dialog(this);
  dialog.Filter = UrlFileFilter();
  dialog.Title = LoadResString(kSelectUrlTitle);
  dialog.InitialDir = GetSetting(sidURLDir).AsString();
  dialog.Options = ofHideReadOnly | ofEnableSizing;
  if (!dialog.Execute() || dialog.FileName.empty()) return false;
  SetSetting(sidURLDir, ExtractPathWithSlash(dialog.FileName));
  NewValue = CssUrlValue(DocumentUrl(dialog.FileName, fileName_), GetSetting(sidQuoteURLs).AsBool());
  return true;
}

void TfMVLiteMain::ShowValuePicker(TObject*, TkqCustomStyleAction Action, const std::string& CurrentValue,
                                   std::string& NewValue) {
  NewValue.clear();
  switch (Action) {
    case TkqCustomStyleAction::csaFont: {
      TfFontPicker* picker = FontPicker(true);
      picker->SetDefinition(kqStyleDefinition);
      picker->SetValue(CurrentValue);
      if (picker->ShowModal() == mrOk) NewValue = picker->SelectedText();
      break;
    }
    case TkqCustomStyleAction::csaColor: {
      TfColorPicker* picker = ColorPicker(true);
      picker->SetDefinition(kqStyleDefinition);
      if (IsValidCssColor(CurrentValue)) picker->SelectColor(CssTextToColor(CurrentValue));
      if (picker->ShowModal() == mrOk) NewValue = PickedColorText(picker->PickedColor());
      break;
    }
    case TkqCustomStyleAction::csaURL:
      PickUrl(NewValue);
      break;
    case TkqCustomStyleAction::csaLength: {
      TfLengthDlg dialog(this);
      dialog.SetDefinition(kqStyleDefinition);
      dialog.SetValue(CurrentValue);
      if (dialog.ShowModal() == mrOk) NewValue = dialog.GetValue();
      break;
    }
    case TkqCustomStyleAction::csaPercentage: {
      TfPercentageDlg dialog(this);
      dialog.SetValue(CurrentValue);
      if (dialog.ShowModal() == mrOk) NewValue = dialog.GetValue();
      break;
    }
    default:
      break;
  }
}
