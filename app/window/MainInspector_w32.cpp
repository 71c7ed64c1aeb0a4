// The main window's style inspector: its style definition, its toolbar and its settings.
#include "app/window/MainInspector.h"

#include <algorithm>
#include <exception>

#include "app/inspector/StyleInspector.h"
#include "app/widgets/EnhComboBox.h"
#include "app/widgets/SpeedButton.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/FileUtils.h"
#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/StyleDefs.h"
#include "editor/InsightPopup.h"
#include "editor/StyleMemo.h"

// The list's choice loads a definition only once the form is initialized, so a selection made
// while the form is still being set up loads nothing. A click on the preview button shows or hides
// the preview, refreshes it and stores the button's state as the setting.
void TMainInspector::ConnectToolbar() {
  TfMVLiteMain& f = form_;
  f.pnlInspectorToolbar->OnResize = [this](TObject*) { LayoutToolbar(); };
  f.kqStyleDefCombo->OnDefinitionSelected = [this](TObject*, const std::string& file) {
    if (form_.IsInitialized()) LoadStyleDefinition(file);
  };
  f.spdInspectorCategorized->OnClick = [&f](TObject*) {
    f.kqStyleInspector->SetCategorized(f.spdInspectorCategorized->Down());
  };
  f.spdInspectorPreview->OnClick = [this, &f](TObject*) {
    rulePreview_ = f.spdInspectorPreview->Down();
    f.kqStyleInspector->SetPreviewVisible(rulePreview_);
    f.kqStyleInspector->RefreshRulePreview();
    SetSetting(sidShowInspectorPreview, rulePreview_);
  };
}

void TMainInspector::LayoutToolbar() {
  TfMVLiteMain& f = form_;
  int w = f.pnlInspectorToolbar->ClientWidth();
  int buttons = f.spdInspectorCategorized->Width() + f.spdInspectorPreview->Width();
  // Six pixels are kept for the margins: 2 on the left, 2 between the list and the buttons, 2 on
  // the right. For example, a width of 300 with two 22-wide buttons gives a list 250 wide at x=2,
  // buttons at x=254 and x=276, ending at 298. The list never gets narrower than 20.
  int comboWidth = std::max(20, w - buttons - 6);
  f.kqStyleDefCombo->SetBounds(2, 2, comboWidth, f.kqStyleDefCombo->Height());
  f.spdInspectorCategorized->SetBounds(f.kqStyleDefCombo->Left() + comboWidth + 2, 2, f.spdInspectorCategorized->Width(),
                                       f.spdInspectorCategorized->Height());
  f.spdInspectorPreview->SetBounds(f.spdInspectorCategorized->Left() + f.spdInspectorCategorized->Width(), 2,
                                   f.spdInspectorPreview->Width(), f.spdInspectorPreview->Height());
}

void TMainInspector::ApplyLook() {
  TfMVLiteMain& f = form_;
  rulePreview_ = GetSetting(sidShowInspectorPreview).AsBool();
  std::string assigned = GetSetting(sidAssignedPropColor).AsString();
  if (!assigned.empty()) {
    // A setting that starts with a digit is read as a number (0 if it does not parse), anything
    // else as CSS colour text. An empty setting leaves the inspector's colour as it was.
    TColor color = assigned[0] >= '0' && assigned[0] <= '9' ? static_cast<TColor>(StrToIntDef(assigned, 0))
                                                              : CssTextToColor(assigned);
    f.kqStyleInspector->SetAssignedPropColor(color);
  }
  // With the setting off, the paint style is left unchanged.
  if (GetSetting(sidAltStyle).AsBool()) f.kqStyleInspector->SetPaintStyle(TgxInspectorPaintStyle::ipsStandard);
}

void TMainInspector::ApplySettings() {
  TfMVLiteMain& f = form_;
  rulePreview_ = GetSetting(sidShowInspectorPreview).AsBool();
  f.kqStyleInspector->SetCategorized(GetSetting(sidCategorizeInspector).AsBool());
  f.kqStyleInspector->SetDefaultLengthUnit(GetSetting(sidDefaultLengthUnit).AsString());
  f.spdInspectorPreview->SetDown(rulePreview_);
  f.spdInspectorCategorized->SetDown(f.kqStyleInspector->Categorized());
  // The rule preview lies under the grid in the inspector's panel, shown only when asked for.
  f.kqStyleInspector->SetPreviewParent(f.pnlInspector);
  f.kqStyleInspector->SetPreviewVisible(rulePreview_);
}

void TMainInspector::LoadStyleDefinition(const std::string& FileName) {
  TfMVLiteMain& f = form_;
  std::string name = FileName;
  // The fallback is stored as the setting at once: before the window stands, and even if it then
  // fails to load.
  if (!FileExists(name)) {
    name = StyleDefinitionFileName("CSS Level 1");
    SetSetting(sidStyleDefFile, name);
  }
  // Exceptions from the load count as failure, so the old cursor comes back either way.
  TCursor old = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  bool loaded = false;
  try {
    loaded = f.kqStyleDefinition->LoadFromFile(name);
  } catch (const std::exception&) {
    loaded = false;
  }
  Screen->SetCursor(old);
  if (!loaded) return;
  // While the form is not yet initialized, only the editor, the completion and the list take the
  // definition.
  if (f.IsInitialized()) {
    SetSetting(sidStyleDefFile, name);
    f.kqStyleInspector->ClearValues();
    f.kqStyleInspector->SetStyleDefinition(f.kqStyleDefinition);
  }
  if (StyleMemo) StyleMemo->SetStyleDefinition(f.kqStyleDefinition);
  if (StyleInsight) StyleInsight->SetStyleDefinition(f.kqStyleDefinition);
  f.kqStyleDefCombo->SelectDefinition(name);
  // The values were cleared for the new definition, so the rule at the caret is loaded into the
  // inspector again.
  if (f.IsInitialized()) {
    f.LoadRuleAtCaret();
    f.FocusEditor();
  }
}
