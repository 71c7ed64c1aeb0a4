// The main window's rules: whether the caret stands in one, and the forwards to the loop that keeps the
// style inspector, the selector tree and the preview on the rule at the caret (TEditLoop). The
// style-sheet editor does the rule work itself.
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "editor/StyleMemo.h"

// ---- Rules --------------------------------------------------------------------------------------------

bool TfMVLiteMain::CaretInsideRule() { return StyleMemo && StyleMemo->CaretInsideRule(); }

// ---- The loop's established names -------------------------------------------------------------------

void TfMVLiteMain::LoadRuleAtCaret() { editLoop_->LoadRuleAtCaret(); }
void TfMVLiteMain::ClearInspector() { editLoop_->ClearInspector(); }
void TfMVLiteMain::RefreshPreview() { editLoop_->RefreshPreview(); }
void TfMVLiteMain::RefreshSelectorTree() { editLoop_->RefreshSelectorTree(); }
void TfMVLiteMain::InspectorPropertyUpdated(TObject*, const std::string& PropertyName, const std::string& Value) {
  editLoop_->InspectorPropertyUpdated(PropertyName, Value);
}
bool TfMVLiteMain::NotifiesRuleEnterExit() const { return editLoop_->NotifiesRuleEnterExit(); }
