// The main window's edit modes and a host's text put into the editor (TMainEditModes), and the wiring of
// Done and Cancel and of the loop that keeps the editor, the style inspector, the selector tree and the
// preview in step (TEditLoop).
#include <algorithm>

#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/window/EditLoop.h"
#include "app/host/HostRegistration.h"
#include "app/host/HostStyleText.h"
#include "app/window/MainCommands.h"
#include "app/window/MainDocument.h"
#include "app/window/MainEditModes.h"
#include "app/window/MainForm.h"
#include "app/window/PropertyHelp.h"
#include "app/widgets/SpeedButton.h"
#include "app/inspector/StyleInspector.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Guards.h"
#include "classlib/MsgBox.h"
#include "classlib/ResStrings.h"
#include "core/FileUtils.h"
#include "classlib/SysUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

constexpr int kDropHostEdits = 62260;
constexpr int kEditorBusy = 62261;
constexpr int kDropUnreceivedText = 62264;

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

void TMainEditModes::SetMode(uint8_t mode) {
  const uint8_t previous = mode_;
  mode_ = mode;
  TfMVLiteMain& f = form_;
  // Whatever text a waiting host call put in is no longer the one being edited.
  f.HostCall().NewText();
  bool fileOrBlock = mode == emFile || mode == emBlock;
  if (f.HandleAllocated()) {
    LONG_PTR style = GetWindowLongPtrA(f.Handle(), GWL_STYLE);
    style = mode == emFile ? (style | WS_MINIMIZEBOX) : (style & ~static_cast<LONG_PTR>(WS_MINIMIZEBOX));
    SetWindowLongPtrA(f.Handle(), GWL_STYLE, style);
  }
  f.EditLoop().SetNotifyOnRuleEnterExit(fileOrBlock);
  f.actEditNewSelector->SetVisible(fileOrBlock);
  f.actViewPreview->SetVisible(fileOrBlock);
  // An inline style has no selectors: its page leaves the page control, tab and all.
  if (fileOrBlock && !f.tbsSelectors->PageControl()) {
    f.tbsSelectors->SetPageControl(f.pgInspector);
  } else if (!fileOrBlock && f.tbsSelectors->PageControl()) {
    bool wasActive = f.pgInspector->ActivePage() == f.tbsSelectors;
    f.tbsSelectors->SetPageControl(nullptr);
    if (wasActive && f.IsInitialized()) f.EditLoop().InspectorPageChanged();
  }
  // An inline style hides the preview; whatever comes after it has the user's preview again (else a
  // file opened after a host's inline style would store its hidden preview as the user's). The file
  // mode's pane is kept through a host's session and comes back with the file mode, as it was.
  if (previous == emFile && mode != emFile) f.KeepFilePreviewLayout();
  if (mode == emInline)
    f.SetPreviewPaneVisible(false);
  else if (mode == emBlock)
    f.RestorePreviewLayout();
  else if (previous != emFile)
    f.RestoreFilePreviewLayout();
  for (TAction* a : {f.actFileNew, f.actFileOpen, f.actFileClose, f.actFileSave, f.actFileSaveAs, f.actFileExit}) {
    a->SetVisible(mode == emFile);
    a->SetEnabled(mode == emFile);
  }
  f.barMainMenu->SetVisible(mode == emFile);
  // Done and Cancel end a host's edit: in file mode their keys do nothing (Ctrl+D closed the window).
  for (TAction* a : {f.actDone, f.actCancel}) {
    a->SetVisible(mode != emFile);
    a->SetEnabled(mode != emFile);
  }
  f.ApplyEditorSettings();
  document_.UpdateCaption();
  commands_.UpdateEditActions();
}

bool TMainEditModes::EditInlineText(const std::string& Text) {
  // The user's unsaved document is never replaced against their answer.
  if (!document_.QuerySaveChanges()) return false;
  if (HoldsSeveralRules(Text)) return EditBlockText(Text, false);
  SetMode(emInline);
  form_.Show();
  hostInline_ = Text;
  hostInlineIndent_ = HostIndentUnit();
  StyleMemo->SetText(InlineEditorText(Text, hostInlineIndent_));
  CaretBehindFirstBrace(*StyleMemo);
  form_.LoadRuleAtCaret();
  document_.UpdateCaption();
  commands_.UpdateEditActions();
  return true;
}

bool TMainEditModes::EditBlockText(const std::string& Text, bool ask) {
  if (ask && !document_.QuerySaveChanges()) return false;
  SetMode(emBlock);
  form_.Show();
  StyleMemo->SetText(Text);
  StyleMemo->SetSelection(0, 0);
  CaretBehindFirstBrace(*StyleMemo);
  form_.LoadRuleAtCaret();
  form_.RefreshSelectorTree();
  form_.RefreshPreview();
  commands_.UpdateEditActions();
  return true;
}

std::string TMainEditModes::InlineStyleText() const {
  const std::string text = StyleMemo ? StyleMemo->GetText() : std::string();
  return mode_ == emInline ? InlineStyleResult(text, hostInline_, hostInlineIndent_) : InlineStyleOf(text);
}

// ---- Pending host edits ------------------------------------------------------------------------

bool TMainEditModes::HoldsPendingHostEdits() const {
  return (mode_ == emInline || mode_ == emBlock) && StyleMemo && StyleMemo->Modified();
}

void TMainEditModes::HostEditsSettled() {
  // Given back or dropped: the text as it stands is the settled one; typing on makes it pending
  // again.
  if ((mode_ == emInline || mode_ == emBlock) && StyleMemo) StyleMemo->Document().UndoLog().MarkSaved();
}

void TMainEditModes::ClaimEditor() {
  // Done's text to a host not known to be there (it may have died) counts as unsaved until that host
  // calls again or lets go: another host's text put in without a question would take it out of every
  // file and out of undo's reach.
  const bool unreceived = (mode_ == emInline || mode_ == emBlock) && form_.HostCall().AwaitingReceipt();
  if (!HoldsPendingHostEdits() && !unreceived) return;
  // Keeping the edits is the answer that loses nothing: it is the one Enter gives.
  const int question = HoldsPendingHostEdits() ? kDropHostEdits : kDropUnreceivedText;
  if (MsgBox(LoadResString(question), Application->Title(), mb::YesNo | mb::IconQuestion | mb::DefButton2) ==
      mb::IdYes) {
    form_.HostCall().ReceiptDropped();
    return;
  }
  throw EEditorBusy(LoadResString(kEditorBusy));
}

void TMainEditModes::ClaimFileText() {
  // A file's unsaved edits get the save question before a host's text takes their place; Cancel
  // keeps them, and the host is told that the user kept their file.
  if (!document_.QuerySaveChanges()) throw EEditorBusy(LoadResString(kUserKeptFile));
}

// ---- The host's window -----------------------------------------------------------------------------

void TMainEditModes::NudgeHostWindow() {
  TfMVLiteMain& f = form_;
  const std::string& host = f.HostName();
  if (!f.OwnerWindow() || host.empty() || SameText(host, "wexlen") || SameText(host, "zdstudio"))
    RefreshHostWindows();
  else if (IsWindow(f.OwnerWindow()))
    UpdateWindow(f.OwnerWindow());
}

void TMainEditModes::NudgeHostWhileHostEdits() {
  if (mode_ == emInline || mode_ == emBlock) NudgeHostWindow();
}

void TMainEditModes::InspectorReported() {
  if (inspectorReported_) return;
  inspectorReported_ = true;
  NudgeHostWhileHostEdits();
}

// ---- The form's established names ------------------------------------------------------------------------

uint8_t TfMVLiteMain::EditMode() const { return modes_->Mode(); }
void TfMVLiteMain::SetEditMode(uint8_t mode) { modes_->SetMode(mode); }
bool TfMVLiteMain::EditInlineText(const std::string& Text) { return modes_->EditInlineText(Text); }
bool TfMVLiteMain::EditBlockText(const std::string& Text) { return modes_->EditBlockText(Text, true); }
std::string TfMVLiteMain::InlineStyleText() { return modes_->InlineStyleText(); }
void TfMVLiteMain::NudgeHostWindow() { modes_->NudgeHostWindow(); }
void TfMVLiteMain::ClaimEditor() { modes_->ClaimEditor(); }
