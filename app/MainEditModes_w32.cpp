// The main window's edit modes and the loop that keeps the editor, the style inspector, the selector
// tree and the preview in step: the rule at the caret goes into the inspector, an inspector change
// is written into the rule, and the tree and the preview follow the sheet.
#include <algorithm>

#include "app/AlignPanel.h"
#include "app/CssWebBrowser.h"
#include "app/HostStyleText.h"
#include "app/MainEditorRules.h"
#include "app/MainForm.h"
#include "app/PropertyHelp.h"
#include "app/SpeedButton.h"
#include "app/StyleInspector.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/Guards.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/SourceMemo.h"

namespace {

// The caret right behind the first "{" of the text, when there is one.
void CaretBehindFirstBrace(TkqMainEditor& editor) {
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
  pgInspector->OnChange = [this](TObject*) { InspectorPageChanged(); };
  kqStyleInspector->OnPropertyUpdated = [this](TObject* s, const std::string& name, const std::string& value) {
    InspectorPropertyUpdated(s, name, value);
  };
  kqStyleInspector->OnEnter = [this](TObject*) {
    if (editMode_ != emInline) MainEditorRules::MarkRule();
  };
  kqStyleInspector->OnExit = [this](TObject*) {
    MainEditorRules::ClearMark();
  };
  // Docked elsewhere or floated, the pane's windows are new: the rule preview shows the rule again.
  kqAlignInspector->OnEndDock = [this](TObject*) {
    ApplyDoubleBuffer();
    if (kqStyleInspector->PreviewVisible()) kqStyleInspector->RefreshRulePreview();
  };
}

void TfMVLiteMain::ConnectEditorEvents() {
  // The editor's own OnChange drives its modified, text and selection reports: listen to those.
  StyleMemo->OnTextChanged = [this](TObject*) { EditorChanged(); };
  StyleMemo->OnSelectionChanged = [this](TObject*) { EditorChanged(); };
  MainEditorRules::ConnectRuleEvents([this] { EditorRuleEntered(); }, [this] { EditorRuleExited(); },
                                     [this] { EditorRuleUpdated(); }, [this] { EditorRulesChanged(); });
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
  SetNotifyOnRuleEnterExit(fileOrBlock);
  actEditNewSelector->SetVisible(fileOrBlock);
  actViewPreview->SetVisible(fileOrBlock);
  // An inline style has no selectors: its page leaves the page control, tab and all.
  if (fileOrBlock && !tbsSelectors->PageControl()) {
    tbsSelectors->SetPageControl(pgInspector);
  } else if (!fileOrBlock && tbsSelectors->PageControl()) {
    bool wasActive = pgInspector->ActivePage() == tbsSelectors;
    tbsSelectors->SetPageControl(nullptr);
    if (wasActive && initialized_) InspectorPageChanged();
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

void TfMVLiteMain::SetNotifyOnRuleEnterExit(bool on) {
  notifyRuleEnterExit_ = on;
  MainEditorRules::SetRuleNotify(on);
}

bool TfMVLiteMain::NotifiesRuleEnterExit() const { return notifyRuleEnterExit_; }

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

// ---- Editor -> inspector ---------------------------------------------------------------------------

void TfMVLiteMain::LoadRuleAtCaret() {
  if (!StyleMemo || !PropertiesPageActive()) return;
  loadingRule_ = true;
  TScopeExit loaded([this] { loadingRule_ = false; });
  std::string block;
  if (editMode_ == emInline) {
    block = StyleMemo->GetText();
  } else if (!MainEditorRules::RuleAroundCaret(block)) {
    ClearInspector();
    return;
  }
  if (!kqStyleInspector->StyleDefinition()) kqStyleInspector->SetStyleDefinition(kqStyleDefinition);
  kqStyleInspector->SetEnabled(true);
  kqStyleInspector->LoadRuleText(block);
  ruleModified_ = false;
  ruleTracker_.Check(TRuleScanner(StyleMemo->Store()), StyleMemo->CaretOffset(), StyleMemo->SelStart(),
                     StyleMemo->SelEnd());
}

void TfMVLiteMain::ClearInspector() {
  kqStyleInspector->SetEnabled(false);
  kqStyleInspector->ClearValues();
  kqStyleInspector->Invalidate();
  ruleModified_ = false;
  kqPropertyHelp->SetCurrentProperty("");
}

// ---- Inspector -> editor ---------------------------------------------------------------------------

void TfMVLiteMain::InspectorPropertyUpdated(TObject*, const std::string& PropertyName, const std::string& Value) {
  if (!StyleMemo || loadingRule_ || writingBack_) return;
  if (editMode_ == emInline || editMode_ == emBlock) NudgeHostWindow();
  writingBack_ = true;
  TScopeExit written([this] { writingBack_ = false; });
  const std::string indent = HostIndentUnit();
  int32_t caret = StyleMemo->CaretOffset();
  MainEditorRules::BeginUpdate();
  {
    TScopeExit update([] { MainEditorRules::EndUpdate(); });
    std::string text;
    if (editMode_ == emInline) {
      if (RewriteInlineDeclaration(StyleMemo->GetText(), PropertyName, Value, indent, text)) {
        StyleMemo->SetSelection(0, StyleMemo->Model().TextLength());
        StyleMemo->ReplaceSelection(text.c_str());
        caret = StyleMemo->CaretOffset();
      }
    } else if (MainEditorRules::SelectRuleAtCaret()) {
      const int32_t start = std::min(StyleMemo->SelStart(), StyleMemo->SelEnd());
      if (RewriteRuleDeclaration(StyleMemo->GetSelText(), PropertyName, Value, indent, text)) {
        StyleMemo->ReplaceSelection(text.c_str());
        // Right behind the rule's "{": the caret stays in the rule, so the next change finds it.
        caret = start + 1;
      }
    }
    StyleMemo->SetSelection(caret, caret);
    if (editMode_ != emInline) MainEditorRules::MarkRule();
  }
  ruleTracker_.Check(TRuleScanner(StyleMemo->Store()), StyleMemo->CaretOffset(), StyleMemo->SelStart(),
                     StyleMemo->SelEnd());
  ruleModified_ = true;
  RefreshPreview();
  UpdateEditActions();
}

// ---- Editor events ---------------------------------------------------------------------------------

void TfMVLiteMain::EditorChanged() {
  UpdateEditActions();
  if (!MainEditorRules::ReportsRules()) {
    // The plain memo reports only that something changed: the caret's rule is followed here.
    if (!initialized_ || writingBack_ || loadingRule_ || !notifyRuleEnterExit_ || editMode_ == emInline) return;
    switch (ruleTracker_.Check(TRuleScanner(StyleMemo->Store()), StyleMemo->CaretOffset(), StyleMemo->SelStart(),
                               StyleMemo->SelEnd())) {
      case TRuleTracker::rcEntered: EditorRuleEntered(); break;
      case TRuleTracker::rcExited: EditorRuleExited(); break;
      case TRuleTracker::rcNone:
        // Typed in the rule the caret stays in: the rule was edited in the text.
        if (ruleTracker_.InsideRule && (StyleMemo->PendingChangeFlags() & mcfTextChanged)) EditorRuleUpdated();
        break;
    }
  }
}

void TfMVLiteMain::EditorRuleEntered() {
  if (writingBack_) return;
  LoadRuleAtCaret();
}

void TfMVLiteMain::EditorRuleExited() {
  if (writingBack_) return;
  ClearInspector();
}

void TfMVLiteMain::EditorRuleUpdated() {
  if (writingBack_) return;
  LoadRuleAtCaret();
  if (GetSetting(sidAutoUpdatePreview).AsBool()) RefreshPreview();
}

void TfMVLiteMain::EditorRulesChanged() {
  if (writingBack_) return;
  RefreshSelectorTree();
  RefreshPreview();
  LoadRuleAtCaret();
}

void TfMVLiteMain::InspectorPageChanged() {
  bool properties = PropertiesPageActive();
  bool selectors = InspectorVisible() && pgInspector->ActivePage() == tbsSelectors;
  SetNotifyOnRuleEnterExit(properties || selectors);
  if (properties)
    LoadRuleAtCaret();
  else if (selectors)
    RefreshSelectorTree();
}

// ---- The panes -------------------------------------------------------------------------------------

void TfMVLiteMain::RefreshPreview() {
  if (Application->Terminated() || editMode_ == emInline || !PreviewPaneVisible() || !StyleMemo) return;
  std::string base = fileName_.empty() ? std::string() : ExtractPathWithSlash(fileName_);
  kqBrowsePreview->PreviewStyleSheet(StyleMemo->GetText(), base);
}

void TfMVLiteMain::RefreshSelectorTree() {
  if (!InspectorVisible() || pgInspector->ActivePage() != tbsSelectors) return;
  kqSelectorTree->Refresh("", false);
}

void TfMVLiteMain::UpdateEditActions() {
  if (!initialized_ || !StyleMemo) return;
  actEditUndo->SetEnabled(StyleMemo->Perform(EM_CANUNDO, 0, 0) != 0);
  actEditRedo->SetEnabled(StyleMemo->Perform(SM_CANREDO, 0, 0) != 0);
  bool selection = StyleMemo->GetSelLength() > 0;
  actEditCut->SetEnabled(selection);
  actEditCopy->SetEnabled(selection);
  actEditPaste->SetEnabled(IsClipboardFormatAvailable(CF_TEXT) != 0);
}
