#include "app/window/EditLoop.h"

#include <algorithm>

#include "app/widgets/AlignPanel.h"
#include "app/preview/CssWebBrowser.h"
#include "app/host/HostStyleText.h"
#include "app/window/MainForm.h"
#include "app/window/PropertyHelp.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Guards.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "editor/RuleScanner.h"
#include "editor/StoreTextSource.h"
#include "editor/StyleMemo.h"
#include "editor/TextDocument.h"
#include "editor/UndoStack.h"

TEditLoop::TEditLoop(TfMVLiteMain& form) : form_(form), pause_(std::make_unique<TTimer>(nullptr)) {
  pause_->SetEnabled(false);
  pause_->SetInterval(kPauseMs);
  pause_->SetOnTimer([this](TObject*) { PauseEnded(); });
}

// The timer goes with the loop: a pause that ends after the window has gone finds nothing to run.
TEditLoop::~TEditLoop() { pause_->SetEnabled(false); }

// ---- Wiring ----------------------------------------------------------------------------------------

void TEditLoop::ConnectPanes() {
  form_.pgInspector->OnChange = [this](TObject*) { InspectorPageChanged(); };
  form_.kqStyleInspector->OnPropertyUpdated = [this](TObject*, const std::string& name, const std::string& value) {
    InspectorPropertyUpdated(name, value);
  };
  // The rule the inspector shows is marked in the editor while the inspector has the focus: an inline
  // style's one rule is the whole text.
  form_.kqStyleInspector->OnEnter = [this](TObject*) {
    if (!StyleMemo) return;
    if (form_.EditMode() == emInline)
      StyleMemo->MarkRuleLines(0, std::max(StyleMemo->Model().TextLength() - 1, 0));
    else
      StyleMemo->MarkCurrentRule();
  };
  form_.kqStyleInspector->OnExit = [](TObject*) {
    if (StyleMemo) StyleMemo->ClearRuleMark();
  };
}

void TEditLoop::ConnectEditor() {
  StyleMemo->OnTextChanged = [this](TObject*) { TextChanged(); };
  StyleMemo->OnSelectionChanged = [this](TObject*) { EditorChanged(); };
  StyleMemo->OnEnterRule = [this](TObject*, int32_t, int32_t) { RuleEntered(); };
  StyleMemo->OnExitRule = [this](TObject*) { RuleExited(); };
  StyleMemo->OnRuleUpdated = [this](TObject*) { RuleUpdated(); };
  StyleMemo->OnRulesChanged = [this](TObject*) { RulesChanged(); };
}

// ---- The pause -------------------------------------------------------------------------------------

void TEditLoop::Defer(uint8_t what) {
  pending_ |= what;
  // The pause starts again now. A timer already running is not set anew (that is a call into the
  // system on every key): when it ends, it waits for what is left of the pause from the last key.
  lastAsked_ = std::chrono::steady_clock::now();
  resuming_ = false;
  if (pause_->Enabled()) return;
  pause_->SetInterval(kPauseMs);
  pause_->SetEnabled(true);
}

void TEditLoop::PauseEnded() {
  const auto rested =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastAsked_).count();
  if (!resuming_ && rested < static_cast<long long>(kPauseMs)) {
    pause_->SetEnabled(false);
    pause_->SetInterval(static_cast<unsigned>(std::max<long long>(1, static_cast<long long>(kPauseMs) - rested)));
    pause_->SetEnabled(true);
    return;
  }
  RunPending();
}

namespace {

// A key or a mouse button (or wheel) waits in the thread's queue, posted or from the keyboard and
// mouse, on a window's text or on its frame and scroll bars. A move of the mouse does not count: it
// comes all the time the mouse moves and costs little.
bool InputWaiting() {
  MSG msg;
  constexpr UINT flags = PM_NOREMOVE | PM_NOYIELD;
  return PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, flags) ||
         PeekMessageA(&msg, nullptr, WM_MOUSEMOVE + 1, WM_MOUSELAST, flags) ||
         PeekMessageA(&msg, nullptr, WM_NCMOUSEMOVE + 1, WM_NCMBUTTONDBLCLK, flags);
}

}  // namespace

void TEditLoop::RunPending() {
  resuming_ = false;
  pause_->SetEnabled(false);
  pause_->SetInterval(kPauseMs);
  if (!StyleMemo || Application->Terminated()) {
    pending_ = 0;
    return;
  }
  while (pending_) {
    if (InputWaiting()) {
      // The input first; what is left is done once it has been handled (when it starts the pause
      // again, after the pause).
      pause_->SetInterval(kResumeMs);
      pause_->SetEnabled(true);
      resuming_ = true;
      return;
    }
    RunStep();
    if (!StyleMemo || Application->Terminated()) return;
  }
}

void TEditLoop::RunStep() {
  // Each bit goes before its refresh: one that asks for it again while it runs is heard.
  if (pending_ & elrSelectorTree) {
    Done(elrSelectorTree);
    RefreshSelectorTree();
  } else if (pending_ & elrPreview) {
    Done(elrPreview);
    RefreshPreview();
  } else if (pending_ & elrInspector) {
    Done(elrInspector);
    if (!LoadRule(false)) Done(elrRulePreview);
    else pending_ |= elrRulePreview;
    pending_ |= elrFollowRule;
  } else if (pending_ & elrRulePreview) {
    Done(elrRulePreview);
    form_.kqStyleInspector->RefreshRulePreview();
  } else if (pending_ & elrFollowRule) {
    FollowRuleInPreview();
  }
}

// ---- Editor -> inspector ---------------------------------------------------------------------------

void TEditLoop::LoadRuleAtCaret() { LoadRule(true); }

bool TEditLoop::LoadRule(bool rulePreview) {
  if (!StyleMemo || !form_.PropertiesPageActive()) return false;
  Done(rulePreview ? elrInspector | elrRulePreview : elrInspector);
  TValueRestorer<TEditLoopState> loading(state_, TEditLoopState::elsLoadingRule);
  std::string block;
  if (form_.EditMode() == emInline) {
    block = StyleMemo->GetText();
  } else {
    int32_t open = 0, close = 0;
    std::string body;
    if (!StyleMemo->FindRuleBounds(open, close, 0, body)) {
      ClearInspector();
      return false;
    }
    block = "{" + body + "}";
    ShowingRule(open, close);
  }
  TkqStyleInspector& inspector = *form_.kqStyleInspector;
  if (!inspector.StyleDefinition()) inspector.SetStyleDefinition(form_.kqStyleDefinition);
  inspector.SetEnabled(true);
  if (rulePreview) inspector.LoadRuleText(block);
  else inspector.LoadRuleTextRowsOnly(block);
  return true;
}

void TEditLoop::ClearInspector() {
  Done(elrInspector | elrRulePreview);
  shown_ = {};
  TkqStyleInspector& inspector = *form_.kqStyleInspector;
  inspector.SetEnabled(false);
  inspector.ClearValues();
  inspector.Invalidate();
  form_.kqPropertyHelp->SetCurrentProperty("");
}

// ---- Inspector -> editor ---------------------------------------------------------------------------

void TEditLoop::ShowingRule(int32_t open, int32_t close) {
  shown_.Open = open;
  shown_.Text = StoredRange(StyleMemo->Store(), open, close - open + 1);
  shown_.SheetLength = StyleMemo->Model().TextLength();
}

int32_t TEditLoop::FindShownRule() const {
  if (shown_.Open < 0) return -1;
  // Where it was, or moved by what was typed before it since (the pause has not yet run).
  const TRuleScanner scanner = StyleMemo->Scanner();
  const int32_t moved = shown_.Open + StyleMemo->Model().TextLength() - shown_.SheetLength;
  const auto length = static_cast<int32_t>(shown_.Text.size());
  for (const int32_t open : {shown_.Open, moved}) {
    int32_t s = -1, e = -1;
    std::string body;
    if (open >= 0 && scanner.FindRuleAt(open + 1, s, e, body) && s == open && e == open + length - 1 &&
        StoredRange(StyleMemo->Store(), open, length) == shown_.Text)
      return open;
  }
  return -1;
}

void TEditLoop::InspectorPropertyUpdated(const std::string& PropertyName, const std::string& Value) {
  if (!StyleMemo || state_ != TEditLoopState::elsIdle) return;
  const bool inlineStyle = form_.EditMode() == emInline;
  // With no reload waiting the inspector shows the rule at the caret, typed in or not; with one, the
  // caret may have gone on to another rule, or the rule shown changed, before the pause.
  const bool followed = (pending_ & elrInspector) == 0;
  int32_t atCaret = -1;
  if (!inlineStyle) {
    int32_t s = -1, e = -1;
    std::string body;
    if (StyleMemo->FindRuleBounds(s, e, 0, body)) {
      atCaret = s;
      if (followed) ShowingRule(s, e);
    }
  }
  const int32_t shown = inlineStyle ? -1 : followed ? atCaret : FindShownRule();
  if (!inlineStyle && shown < 0) {
    // The rule shown is no longer there as it was shown: nothing is written, the inspector shows the
    // rule at the caret.
    Defer(elrInspector);
    return;
  }
  const bool shownAtCaret = inlineStyle || shown == atCaret;
  if (form_.EditMode() != emFile) form_.NudgeHostWindow();
  TValueRestorer<TEditLoopState> writing(state_, TEditLoopState::elsWritingBack);
  const std::string indent = HostIndentUnit();
  int32_t caret = StyleMemo->CaretOffset();
  // The change is one step of the user's that begins with the selection the user left (the caret),
  // not with the rule the write-back selects to replace: its undo gives that selection back, where
  // the rule's text left selected would go with the next key.
  const TUndoSelection userSelection{StyleMemo->Model().Anchor(), StyleMemo->Model().Caret()};
  const auto replace = [&](const std::string& text) {
    StyleMemo->Document().BeginUndoGroup(ugInspectorChange, userSelection);
    StyleMemo->ReplaceSelection(text);
  };
  StyleMemo->BeginUpdate();
  {
    TScopeExit update([] {
      StyleMemo->Model().EndUndoGroup(ugInspectorChange);
      StyleMemo->EndUpdate();
    });
    std::string text;
    if (inlineStyle) {
      if (RewriteInlineDeclaration(StyleMemo->GetText(), PropertyName, Value, indent, text)) {
        StyleMemo->SetSelection(0, StyleMemo->Model().TextLength());
        replace(text);
        caret = StyleMemo->CaretOffset();
      }
    } else {
      // Into the rule the inspector shows, wherever the caret is.
      const int32_t start = shown;
      const int32_t end = shown + static_cast<int32_t>(shown_.Text.size());
      StyleMemo->SelectRule(start, end - 1);
      const std::string block = StyleMemo->GetSelText();
      if (RewriteRuleDeclaration(block, PropertyName, Value, indent, text)) {
        // Only the stretch that changed is written over: the rules nested in the block keep their
        // folds, and the rest of the rule its marks.
        size_t same = 0, sameEnd = 0;
        while (same < block.size() && same < text.size() && block[same] == text[same]) ++same;
        while (same > 0 && block[same - 1] == '\r') --same;  // never between CR and LF
        while (sameEnd < block.size() - same && sameEnd < text.size() - same &&
               block[block.size() - 1 - sameEnd] == text[text.size() - 1 - sameEnd])
          ++sameEnd;
        while (sameEnd > 0 && block[block.size() - sameEnd] == '\n') --sameEnd;
        const TMemoModel& model = StyleMemo->Model();
        const int32_t external = model.ToExternal(start);
        const int32_t from = model.FromExternal(external + static_cast<int32_t>(same));
        const int32_t to = model.FromExternal(external + static_cast<int32_t>(block.size() - sameEnd));
        StyleMemo->SetSelection(from, to);
        const int32_t length = model.TextLength();
        replace(text.substr(same, text.size() - same - sameEnd));
        const int32_t grown = model.TextLength() - length;
        // Right behind the rule's "{" when the caret was in it, so the next change finds it; a caret
        // gone on to another rule stays with its text.
        if (shownAtCaret) caret = start + 1;
        else if (caret >= to) caret += grown;
        else if (caret > from) caret = from;
        ShowingRule(start, end - 1 + grown);
      }
      StyleMemo->MarkRuleLines(shown_.Open, shown_.Open + static_cast<int32_t>(shown_.Text.size()) - 1);
    }
    StyleMemo->SetSelection(caret, caret);
  }
  // The inspector shows the change already (or, the caret gone on, the rule there after the pause);
  // the sheet's preview shows it now.
  if (shownAtCaret) Done(elrInspector);
  else Defer(elrInspector);
  RefreshPreview();
  form_.UpdateEditActions();
}

// ---- Editor events ---------------------------------------------------------------------------------
// Whatever the editor reports while the loop writes into it is the loop's own doing.

void TEditLoop::EditorChanged() {
  // The pause is one of the typing, not of the events: a key that asks for nothing still shows that
  // the typing goes on, and what waits keeps waiting.
  if (pending_ && state_ == TEditLoopState::elsIdle) Defer(0);
  form_.UpdateEditActions();
}

void TEditLoop::TextChanged() {
  // The editor reports a change of the caret before one of the text: when this change moved the
  // caret too (every typed key does), its report brought the actions up to date a moment ago, with
  // the text as it is now. Once per key is enough.
  if (StyleMemo && (StyleMemo->PendingChangeFlags() & mcfCaretMoved) && StyleMemo->OnSelectionChanged) return;
  EditorChanged();
}

void TEditLoop::RuleEntered() {
  if (state_ == TEditLoopState::elsWritingBack) return;
  Defer(elrInspector);
}

void TEditLoop::RuleExited() {
  if (state_ == TEditLoopState::elsWritingBack) return;
  Defer(elrInspector);
}

void TEditLoop::RuleUpdated() {
  if (state_ == TEditLoopState::elsWritingBack) return;
  Defer(GetSetting(sidAutoUpdatePreview).AsBool() ? elrInspector | elrPreview : elrInspector);
}

void TEditLoop::RulesChanged() {
  if (state_ == TEditLoopState::elsWritingBack) return;
  Defer(elrSelectorTree | elrPreview | elrInspector);
}

void TEditLoop::PreviewTyping() {
  if (GetSetting(sidAutoUpdatePreview).AsBool()) Defer(elrPreview);
}

void TEditLoop::StepReplayed() {
  if (!StyleMemo) return;
  // The editor's own account of the rule at the caret follows the step (it tells of a rule entered
  // or left); the inspector is loaded again in any case, the rule's text may have changed.
  StyleMemo->CheckRuleEnterExit();
  Defer(elrInspector);
}

void TEditLoop::InspectorPageChanged() {
  const bool properties = form_.PropertiesPageActive();
  const bool selectors = form_.InspectorVisible() && form_.pgInspector->ActivePage() == form_.tbsSelectors;
  SetNotifyOnRuleEnterExit(properties || selectors);
  if (properties)
    LoadRuleAtCaret();
  else if (selectors)
    RefreshSelectorTree();
}

void TEditLoop::SetNotifyOnRuleEnterExit(bool on) {
  notifyRuleEnterExit_ = on;
  if (StyleMemo) StyleMemo->NotifyOnRuleEnterExit = on;
}

// ---- The panes -------------------------------------------------------------------------------------

void TEditLoop::RefreshPreview() {
  Done(elrPreview);
  if (Application->Terminated() || form_.EditMode() == emInline || !form_.PreviewPaneVisible() || !StyleMemo) return;
  const std::string& file = form_.DocumentFileName();
  // The page is made from the editor's lines a piece at a time: a copy of a huge sheet beside the
  // page would be one sheet more at the highest.
  form_.kqBrowsePreview->PreviewStyleSheet(TStoreTextSource(StyleMemo->Store()),
                                           file.empty() ? std::string() : ExtractPathWithSlash(file));
  // The page shown anew starts at its top: back to the rule at the caret.
  FollowRuleInPreview();
}

void TEditLoop::FollowRuleInPreview() {
  Done(elrFollowRule);
  if (!StyleMemo || form_.EditMode() != emFile || !form_.PreviewPaneVisible()) return;
  std::string selector;
  if (StyleMemo->GetSelectorAtCaret(selector)) form_.kqBrowsePreview->FollowSelector(selector);
}

void TEditLoop::RefreshSelectorTree() {
  Done(elrSelectorTree);
  if (!form_.InspectorVisible() || form_.pgInspector->ActivePage() != form_.tbsSelectors) return;
  form_.kqSelectorTree->Refresh("", false);
}

// ---- The selector tree's view of the editor --------------------------------------------------------

std::string TEditLoop::GetText() { return StyleMemo ? StyleMemo->GetText() : std::string(); }

bool TEditLoop::GotoSelectorRule(const std::string& selector, bool selectRule) {
  // The editor knows the sheet's rules (comments, rules nested in at-rules): it finds the rule, puts
  // the caret inside it and marks it. A jump is no typing: the inspector shows the rule at once.
  if (!StyleMemo || !StyleMemo->GotoSelectorRule(selector, selectRule)) return false;
  LoadRuleAtCaret();
  FollowRuleInPreview();
  return true;
}
