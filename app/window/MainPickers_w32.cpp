// The value pickers behind the style inspector's action entries ("Font...", "Color...", "URL...",
// "Length...", "Percentage..."): each is shown modally and its choice handed back as CSS text; and the
// selector dialog of a new rule.
#include "app/pickers/ColorPicker.h"
#include "app/window/FileTypes.h"
#include "app/pickers/FontPicker.h"
#include "app/pickers/LengthDialogs.h"
#include "app/window/MainCommands.h"
#include "app/window/MainDocument.h"
#include "app/window/MainForm.h"
#include "app/window/MainPickers.h"
#include "app/pickers/SelectorDlg.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Dialogs.h"
#include "classlib/ResStrings.h"
#include "core/CssColors.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"
#include "editor/StyleMemo.h"

#include <windows.h>

#include <vector>

namespace {
constexpr int kSelectUrlTitle = 62305;

// Where the keys went before a picker came up, given back once it is done. A picker runs modally:
// every other window is disabled meanwhile, and a picker that hides itself as it is closed has the
// system activate the main window while that still cannot take the focus: the focus is left on the
// window itself, where typed keys do nothing. Back to the editor's caret, or to the inspector's
// cell (the inspector itself when the cell's editor went meanwhile).
class TPickerFocusReturn {
public:
  TPickerFocusReturn() {
    for (HWND w = GetFocus(); w; w = GetParent(w)) chain_.push_back(w);
  }
  ~TPickerFocusReturn() {
    for (HWND w : chain_) {
      if (!IsWindow(w) || !IsWindowVisible(w) || !IsWindowEnabled(w)) continue;
      const HWND root = GetAncestor(w, GA_ROOT);
      // Another program took over meanwhile: its keys stay its own.
      if (root != GetActiveWindow() || !IsWindowEnabled(root)) return;
      const HWND now = GetFocus();
      if (now != w && !IsChild(w, now)) SetFocus(w);
      return;
    }
  }
  TPickerFocusReturn(const TPickerFocusReturn&) = delete;
  TPickerFocusReturn& operator=(const TPickerFocusReturn&) = delete;

private:
  std::vector<HWND> chain_;
};
}  // namespace

void TMainPickers::PlaceNearWork(TCustomForm& picker) {
  // Under the inspector's value when the entry was chosen there, else under the editor's caret.
  TPickerAnchor anchor;
  if (commands_.InspectorHasFocus() && form_.kqStyleInspector->FocusedValueAnchor(anchor)) {
    PlacePicker(picker, anchor);
    return;
  }
  if (!StyleMemo || !StyleMemo->HandleAllocated()) return;
  const TPoint caret = StyleMemo->PointFromOffset(StyleMemo->CaretOffset());
  POINT top{caret.X, caret.Y}, bottom{caret.X, caret.Y + StyleMemo->LineHeight()};
  ::ClientToScreen(StyleMemo->Handle(), &top);
  ::ClientToScreen(StyleMemo->Handle(), &bottom);
  PlacePicker(picker, {top.x, top.y, bottom.y});
}

bool TMainPickers::PickUrl(std::string& NewValue) {
  TOpenDialog dialog(&form_);
  dialog.Filter = UrlFileFilter();
  dialog.Title = LoadResString(kSelectUrlTitle);
  dialog.InitialDir = GetSetting(sidURLDir).AsString();
  dialog.Options = ofHideReadOnly | ofEnableSizing;
  if (!dialog.Execute() || dialog.FileName.empty()) return false;
  SetSetting(sidURLDir, ExtractPathWithSlash(dialog.FileName));
  NewValue = CssUrlValue(DocumentUrl(dialog.FileName, document_.FileName()), GetSetting(sidQuoteURLs).AsBool());
  return true;
}

void TMainPickers::ShowValuePicker(TkqCustomStyleAction Action, const std::string& CurrentValue,
                                   std::string& NewValue) {
  NewValue.clear();
  TPickerFocusReturn focus;
  switch (Action) {
    case TkqCustomStyleAction::csaFont: {
      TfFontPicker* picker = FontPicker(true);
      picker->SetDefinition(form_.kqStyleDefinition);
      picker->SetValue(CurrentValue);
      PlaceNearWork(*picker);
      if (picker->ShowModal() == mrOk) NewValue = picker->SelectedText();
      break;
    }
    case TkqCustomStyleAction::csaColor: {
      TfColorPicker* picker = ColorPicker(true);
      picker->SetDefinition(form_.kqStyleDefinition);
      if (IsValidCssColor(CurrentValue)) picker->SelectColor(CssTextToColor(CurrentValue));
      PlaceNearWork(*picker);
      if (picker->ShowModal() == mrOk) NewValue = PickedColorText(picker->PickedColor());
      break;
    }
    case TkqCustomStyleAction::csaURL:
      PickUrl(NewValue);
      break;
    case TkqCustomStyleAction::csaLength: {
      TfLengthDlg dialog(&form_);
      dialog.SetDefinition(form_.kqStyleDefinition);
      dialog.SetValue(CurrentValue);
      if (dialog.ShowModal() == mrOk) NewValue = dialog.GetValue();
      break;
    }
    case TkqCustomStyleAction::csaPercentage: {
      TfPercentageDlg dialog(&form_);
      dialog.SetValue(CurrentValue);
      if (dialog.ShowModal() == mrOk) NewValue = dialog.GetValue();
      break;
    }
    default:
      break;
  }
}

void TMainPickers::NewSelector(const std::string& Body) {
  if (!StyleMemo) return;
  TfSelector dialog(&form_);
  if (dialog.ShowModal() == mrCancel) return;
  std::string selector = dialog.SelectorText();
  if (selector.empty()) return;
  StyleMemo->AddNewRule(selector, Body);
  form_.RefreshSelectorTree();
  form_.FocusEditor();
  commands_.UpdateEditActions();
  if (form_.PropertiesPageActive()) form_.LoadRuleAtCaret();
}

// ---- The form's established names ------------------------------------------------------------------------

void TfMVLiteMain::ShowValuePicker(TObject*, TkqCustomStyleAction Action, const std::string& CurrentValue,
                                   std::string& NewValue) {
  pickers_->ShowValuePicker(Action, CurrentValue, NewValue);
}
void TfMVLiteMain::NewSelector(const std::string& Body) { pickers_->NewSelector(Body); }
