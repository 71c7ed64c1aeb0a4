// The main window's edit modes, a host's text put into the editor, and the forwards to the loop that
// keeps the editor, the style inspector, the selector tree and the preview in step (TEditLoop).
#include <algorithm>

#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
#include "app/host/HostStyleText.h"
#include "app/window/MainForm.h"
#include "app/window/PropertyHelp.h"
#include "app/widgets/SpeedButton.h"
#include "app/inspector/StyleInspector.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Guards.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

// The caret right behind the first "{" of the text, when there is one.
void CaretBehindFirstBrace(TkqStyleMemo& editor) {
  std::string text = editor.GetText();
  size_t brace = text.find('{');
  if (brace == std::string::npos) return;
  int32_t at = editor.Model().FromExternal(static_cast<int32_t>(brace + 1));
  editor.SetSelection(at, at);
}

}  // namespace

// ---- Wiring ----------------------------------------------------------------------------------------

void TfMVLiteMain::ConnectEditLoop() {
  actDone->OnExecute = [this](TObject* s) { DoneExecute(s); };
  actCancel->OnExecute = [this](TObject* s) { CancelExecute(s); };
  editLoop_->ConnectPanes();
  // Docked elsewhere or floated, the pane's windows are new: the rule preview shows the rule again.
  kqAlignInspector->OnEndDock = [this](TObject*) {
    ApplyDoubleBuffer();
    if (kqStyleInspector->PreviewVisible()) kqStyleInspector->RefreshRulePreview();
  };
}

// ---- Edit modes ------------------------------------------------------------------------------------

void TfMVLiteMain::SetEditMode(uint8_t mode) {
  const uint8_t previous = editMode_;
  editMode_ = mode;
  // Whatever text a waiting host call put in is no longer the one being edited.
  hostCall_.NewText();
  bool fileOrBlock = mode == emFile || mode == emBlock;
  if (HandleAllocated()) {
    LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
    style = mode == emFile ? (style | WS_MINIMIZEBOX) : (style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    SetWindowLongPtrA(Handle(), GWL_STYLE, style);
  }
  editLoop_->SetNotifyOnRuleEnterExit(fileOrBlock);
  actEditNewSelector->SetVisible(fileOrBlock);
  actViewPreview->SetVisible(fileOrBlock);
  // An inline style has no selectors: its page leaves the page control, tab and all.
  if (fileOrBlock && !tbsSelectors->PageControl()) {
    tbsSelectors->SetPageControl(pgInspector);
  } else if (!fileOrBlock && tbsSelectors->PageControl()) {
    bool wasActive = pgInspector->ActivePage() == tbsSelectors;
    tbsSelectors->SetPageControl(nullptr);
    if (wasActive && initialized_) editLoop_->InspectorPageChanged();
  }
  // An inline style hides the preview; whatever comes after it has the user's preview again (else a
  // file opened after a host's inline style would store its hidden preview as the user's).
  if (mode == emInline)
    SetPreviewPaneVisible(false);
  else if (mode == emBlock || previous == emInline)
    RestorePreviewLayout();
  for (TAction* a : {actFileNew, actFileOpen, actFileSave, actFileExit}) {
    a->SetVisible(mode == emFile);
    a->SetEnabled(mode == emFile);
  }
  barMainMenu->SetVisible(mode == emFile);
  actDone->SetVisible(mode != emFile);
  actCancel->SetVisible(mode != emFile);
  ApplyEditorSettings();
  UpdateCaption();
  UpdateEditActions();
}

bool TfMVLiteMain::NotifiesRuleEnterExit() const { return editLoop_->NotifiesRuleEnterExit(); }

bool TfMVLiteMain::AskToSaveForHostEdit() { return QuerySaveChanges(); }

bool TfMVLiteMain::EditInlineText(const std::string& Text) {
  // The user's unsaved document is never replaced against their answer.
  if (!AskToSaveForHostEdit()) return false;
  if (HoldsSeveralRules(Text)) return EditBlockText(Text, false);
  SetEditMode(emInline);
  Show();
  StyleMemo->SetText(InlineEditorText(Text, HostIndentUnit()));
  CaretBehindFirstBrace(*StyleMemo);
  LoadRuleAtCaret();
  UpdateCaption();
  UpdateEditActions();
  return true;
}

bool TfMVLiteMain::EditBlockText(const std::string& Text) { return EditBlockText(Text, true); }

bool TfMVLiteMain::EditBlockText(const std::string& Text, bool ask) {
  if (ask && !AskToSaveForHostEdit()) return false;
  SetEditMode(emBlock);
  Show();
  StyleMemo->SetText(Text);
  StyleMemo->SetSelection(0, 0);
  CaretBehindFirstBrace(*StyleMemo);
  LoadRuleAtCaret();
  RefreshSelectorTree();
  RefreshPreview();
  UpdateEditActions();
  return true;
}

// ---- The loop's established names -------------------------------------------------------------------

void TfMVLiteMain::LoadRuleAtCaret() { editLoop_->LoadRuleAtCaret(); }
void TfMVLiteMain::ClearInspector() { editLoop_->ClearInspector(); }
void TfMVLiteMain::RefreshPreview() { editLoop_->RefreshPreview(); }
void TfMVLiteMain::RefreshSelectorTree() { editLoop_->RefreshSelectorTree(); }
void TfMVLiteMain::InspectorPropertyUpdated(TObject*, const std::string& PropertyName, const std::string& Value) {
  editLoop_->InspectorPropertyUpdated(PropertyName, Value);
}

// ---- The edit actions ------------------------------------------------------------------------------

void TfMVLiteMain::UpdateEditActions() {
  if (!initialized_ || !StyleMemo) return;
  actEditUndo->SetEnabled(StyleMemo->Perform(EM_CANUNDO, 0, 0) != 0);
  actEditRedo->SetEnabled(StyleMemo->Perform(SM_CANREDO, 0, 0) != 0);
  bool selection = StyleMemo->GetSelLength() > 0;
  actEditCut->SetEnabled(selection);
  actEditCopy->SetEnabled(selection);
  actEditPaste->SetEnabled(IsClipboardFormatAvailable(CF_TEXT) != 0);
}
