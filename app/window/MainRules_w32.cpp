// The main window's commands on the editor's text: undo and redo, a new selector, formatting and
// folding rules, and the editor's popup menu. The style-sheet editor does the rule work itself.
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "app/pickers/SelectorDlg.h"
#include "bars/Bars.h"
#include "core/Settings.h"
#include "editor/StyleMemo.h"
#include "editor/UndoStack.h"

namespace {
// Undo groups of the style-sheet editor that add or reshape whole rules.
constexpr int32_t kGroupNewRule = 137, kGroupReformatRule = 138;
}  // namespace

// ---- Undo and redo ------------------------------------------------------------------------------------

void TfMVLiteMain::UndoRedoCommand(bool redo) {
  if (!StyleMemo) return;
  const bool can = StyleMemo->Perform(redo ? static_cast<UINT>(SM_CANREDO) : static_cast<UINT>(EM_CANUNDO), 0, 0) != 0;
  int32_t group = 0;
  if (can) {
    // The group the step takes back (or does again): adding or reshaping a rule changes the tree.
    TUndoStack& log = StyleMemo->Document().UndoLog();
    int64_t value = 0;
    log.Navigate(unStart, value);
    if (log.Navigate(redo ? unPeekUp : unPeekDown, value)) group = static_cast<int32_t>(value);
    StyleMemo->Perform(redo ? static_cast<UINT>(SM_REDO) : static_cast<UINT>(WM_UNDO), 0, 0);
  }
  if (group == kGroupNewRule || group == kGroupReformatRule) RefreshSelectorTree();
  UpdateEditActions();
  if (InspectorHasFocus()) LoadRuleAtCaret();
  // Undo is a key the user may hold down: the sheet's preview waits for the pause.
  editLoop_->PreviewTyping();
}

// ---- Rules --------------------------------------------------------------------------------------------

bool TfMVLiteMain::CaretInsideRule() { return StyleMemo && StyleMemo->CaretInsideRule(); }

void TfMVLiteMain::NewSelector(const std::string& Body) {
  if (!StyleMemo) return;
  TfSelector dialog(this);
  if (dialog.ShowModal() == mrCancel) return;
  std::string selector = dialog.SelectorText();
  if (selector.empty()) return;
  StyleMemo->AddNewRule(selector, Body);
  RefreshSelectorTree();
  FocusEditor();
  UpdateEditActions();
  if (PropertiesPageActive()) LoadRuleAtCaret();
}

void TfMVLiteMain::FormatRuleCommand(int style) {
  if (!StyleMemo) return;
  StyleMemo->ReformatCurrentRule(style);
  UpdateEditActions();
  if (PropertiesPageActive()) LoadRuleAtCaret();
  RefreshPreview();
}

void TfMVLiteMain::FoldRulesCommand(bool expand) {
  if (!StyleMemo) return;
  if (expand)
    StyleMemo->ExpandAllRules();
  else
    StyleMemo->CollapseAllRules();
}

bool TfMVLiteMain::RuleCollapsingOn() const { return StyleMemo && StyleMemo->AllowRuleCollapse(); }

void TfMVLiteMain::PopupEditOpening() {
  UpdateEditActions();
  const bool formatting = editMode_ != emInline;
  const bool inRule = formatting && CaretInsideRule();
  for (TAction* a : {actToolsRuleFormatMultiple, actToolsRuleFormatSingle}) {
    a->SetVisible(formatting);
    a->SetEnabled(inRule);
  }
  const bool folding = inRule && RuleCollapsingOn();
  for (TAction* a : {actOptionsExpandAll, actOptionsCollapseAll}) {
    a->SetVisible(folding);
    a->SetEnabled(folding);
  }
}

// ---- Wiring -----------------------------------------------------------------------------------------

void TfMVLiteMain::BindEditorCommands() {
  if (StyleMemo)
    StyleMemo->OnPropertyClick = [this](TObject*, const std::string& property) { ShowPropertyHelpTopic(property); };
  mnuPopupEdit->OnPopup = [this](TObject*) { PopupEditOpening(); };
}
