// The main window's commands on the editor's text: undo and redo, a new selector, formatting and
// folding rules, and the editor's popup menu. The style-sheet editor does the rule work itself; the
// plain editor gets the same results from the window.
#include <algorithm>

#include "app/MainForm.h"
#include "app/SelectorDlg.h"
#include "bars/Bars.h"
#include "core/CssText.h"
#include "core/Settings.h"
#include "editor/StyleMemo.h"
#include "editor/UndoStack.h"

namespace {
// Undo groups of the style-sheet editor that add or reshape whole rules.
constexpr int32_t kGroupNewRule = 137, kGroupReformatRule = 138;

// The style-sheet editor's rule operations, when the main editor is one.
TkqStyleMemo* RuleEditor() { return dynamic_cast<TkqStyleMemo*>(StyleMemo); }

// The editor's own offset of an external one (a line end counts two there).
int32_t ToEditor(size_t external) { return StyleMemo->Model().FromExternal(static_cast<int32_t>(external)); }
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
  if (GetSetting(sidAutoUpdatePreview).AsBool()) RefreshPreview();
}

// ---- Rules --------------------------------------------------------------------------------------------

bool TfMVLiteMain::CaretInsideRule() {
  if (!StyleMemo) return false;
  if (TkqStyleMemo* rules = RuleEditor()) return rules->CaretInsideRule();
  size_t open = 0, close = 0;
  return CaretRuleBounds(open, close);
}

void TfMVLiteMain::NewSelector(const std::string& Body) {
  if (!StyleMemo) return;
  TfSelector dialog(this);
  if (dialog.ShowModal() == mrCancel) return;
  std::string selector = dialog.SelectorText();
  if (selector.empty()) return;
  if (TkqStyleMemo* rules = RuleEditor()) {
    rules->AddNewRule(selector, Body);
  } else {
    // The plain editor: the rule goes after the rule at the caret (or at the caret), one undo group.
    size_t open = 0, close = 0;
    if (CaretRuleBounds(open, close)) {
      std::string text = StyleMemo->GetText();
      int32_t after = ToEditor(std::min(close + 1, text.size()));
      StyleMemo->SetSelection(after, after);
      StyleMemo->Model().BeginUndoGroup(kGroupNewRule);
      StyleMemo->ReplaceSelection("\r\n\r\n");
    } else {
      StyleMemo->Model().BeginUndoGroup(kGroupNewRule);
    }
    std::string head = selector + " {\r\n\t" + Body;
    StyleMemo->ReplaceSelection(head.c_str());
    int32_t caret = StyleMemo->CaretOffset();
    StyleMemo->ReplaceSelection("\r\n}\r\n");
    StyleMemo->Model().EndUndoGroup(kGroupNewRule);
    StyleMemo->SetSelection(caret, caret);
    StyleMemo->EnsureCaretVisible();
  }
  RefreshSelectorTree();
  FocusEditor();
  UpdateEditActions();
  if (PropertiesPageActive()) LoadRuleAtCaret();
}

void TfMVLiteMain::FormatRuleCommand(int style) {
  if (!StyleMemo) return;
  if (TkqStyleMemo* rules = RuleEditor()) {
    rules->ReformatCurrentRule(style);
  } else {
    size_t open = 0, close = 0;
    if (!CaretRuleBounds(open, close)) return;
    std::string text = StyleMemo->GetText();
    size_t brace = text.find('{', open);
    if (brace == std::string::npos || close >= text.size() || brace > close) return;
    std::string block = text.substr(brace, close - brace + 1);
    if (!FormatDeclarationBlock(block, style == 2 ? cssFormatMultiLine : 0)) return;
    StyleMemo->SetSelection(ToEditor(brace), ToEditor(close + 1));
    StyleMemo->Model().BeginUndoGroup(kGroupReformatRule);
    StyleMemo->ReplaceSelection(block.c_str());
    StyleMemo->Model().EndUndoGroup(kGroupReformatRule);
    StyleMemo->SetSelection(ToEditor(brace + 1), ToEditor(brace + 1));
  }
  UpdateEditActions();
  if (PropertiesPageActive()) LoadRuleAtCaret();
  RefreshPreview();
}

void TfMVLiteMain::FoldRulesCommand(bool expand) {
  TkqStyleMemo* rules = RuleEditor();
  if (!rules) return;
  if (expand)
    rules->ExpandAllRules();
  else
    rules->CollapseAllRules();
}

bool TfMVLiteMain::RuleCollapsingOn() const {
  TkqStyleMemo* rules = RuleEditor();
  return rules && rules->AllowRuleCollapse();
}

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
  if (TkqStyleMemo* rules = RuleEditor())
    rules->OnPropertyClick = [this](TObject*, const std::string& property) { ShowPropertyHelpTopic(property); };
  mnuPopupEdit->OnPopup = [this](TObject*) { PopupEditOpening(); };
}
