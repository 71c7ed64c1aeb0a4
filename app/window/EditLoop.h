// The loop that keeps the panes beside the editor in step with it: the rule at the caret shown in
// the style inspector, an inspector change written back into that rule, and the selector tree and
// the preview following the sheet. It asks the editor only through the editor's own rule questions.
// Keys come first: what the editor's events ask of the panes waits for a pause in the typing and is
// then done once for all the keys before it, so that a key costs the same in any size of sheet. Even
// then the panes' work is done one pane at a time, and a key or a mouse button that comes meanwhile
// goes before the rest of it.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/inspector/SelectorTree.h"

class TfMVLiteMain;
class TObject;
class TTimer;

// What the loop is doing: the editor's and the inspector's events it causes itself are not answered
// while it does them (an inspector change written into the rule does not come back to the inspector).
enum class TEditLoopState : uint8_t {
  elsIdle,
  // The rule at the caret goes into the inspector.
  elsLoadingRule,
  // An inspector change goes into the editor.
  elsWritingBack,
};

// The panes' refreshes that wait for the pause. The inspector's rule preview and the preview following
// the rule at the caret come after the inspector has loaded the rule.
enum : uint8_t { elrInspector = 1, elrSelectorTree = 2, elrPreview = 4, elrFollowRule = 8, elrRulePreview = 16 };

class TEditLoop : public TkqSelectorTreeEditor {
public:
  // How long the typing must rest before the waiting refreshes are done.
  static constexpr unsigned kPauseMs = 250;
  // The rest of the refreshes, after input that came while they were done and asked for nothing
  // itself (a key that typed or moved the caret starts the pause again).
  static constexpr unsigned kResumeMs = 10;

  explicit TEditLoop(TfMVLiteMain& form);
  ~TEditLoop() override;
  TEditLoop(const TEditLoop&) = delete;
  TEditLoop& operator=(const TEditLoop&) = delete;

  // The inspector's and the page control's events (once, when the form has made them).
  void ConnectPanes();
  // The editor's events (once the editor is made).
  void ConnectEditor();

  TEditLoopState State() const { return state_; }
  // The refreshes waiting for the pause (elr* bits).
  uint8_t Pending() const { return pending_; }
  // Does the waiting refreshes now, one after the other; a key or a mouse button waiting in the
  // queue before one of them stops there, and the rest is done after it.
  void RunPending();

  // ---- Now, for the commands that change the document or the panes ----
  void LoadRuleAtCaret();
  void ClearInspector();
  void RefreshPreview();
  // The sheet preview shows the sample of the rule at the caret (file mode, the preview shown).
  void FollowRuleInPreview();
  void RefreshSelectorTree();
  // The pages of the inspector pane: the one shown is kept up to date.
  void InspectorPageChanged();
  // Whether the editor reports the caret entering and leaving rules.
  void SetNotifyOnRuleEnterExit(bool on);
  bool NotifiesRuleEnterExit() const { return notifyRuleEnterExit_; }
  // The sheet's preview after the pause, when it follows the typing (after undo and redo, keys the
  // user may hold down).
  void PreviewTyping();
  // An undo or redo in the editor: it may have put the caret into another rule or changed the rule
  // at the caret, so the inspector shows the rule at the caret after the pause, as after typing.
  void StepReplayed();
  // The inspector's change of one declaration written into the editor (an empty value removes it).
  void InspectorPropertyUpdated(const std::string& PropertyName, const std::string& Value);

  // ---- The selector tree's view of the editor ----
  std::string GetText() override;
  bool GotoSelectorRule(const std::string& selector, bool selectRule) override;

private:
  void EditorChanged();
  void TextChanged();
  void RuleEntered();
  void RuleExited();
  void RuleUpdated();
  void RulesChanged();
  // Asks for refreshes after the pause (each call starts the pause again).
  void Defer(uint8_t what);
  // The timer ended: the refreshes run when the pause has lasted since the last Defer.
  void PauseEnded();
  // The next of the waiting refreshes.
  void RunStep();
  // The rule at the caret into the inspector (rulePreview: its rule preview too); true when the
  // inspector took a rule.
  bool LoadRule(bool rulePreview);
  void Done(uint8_t what) { pending_ = static_cast<uint8_t>(pending_ & ~what); }
  // The rule from its "{" at open to its "}" at close is the one the inspector shows.
  void ShowingRule(int32_t open, int32_t close);
  // The "{" of the rule the inspector shows, found as it was shown; -1 when it is not there.
  int32_t FindShownRule() const;

  TfMVLiteMain& form_;
  std::unique_ptr<TTimer> pause_;
  std::chrono::steady_clock::time_point lastAsked_{};  // the last Defer: the pause counts from it
  bool resuming_ = false;  // the timer runs for the rest after input, not for a pause
  TEditLoopState state_ = TEditLoopState::elsIdle;
  uint8_t pending_ = 0;
  bool notifyRuleEnterExit_ = true;
  // The rule the inspector shows (file and block modes): an inspector change goes into it, wherever
  // the caret has gone since.
  struct TShownRule {
    int32_t Open = -1;
    std::string Text;         // from its "{" to its "}"
    int32_t SheetLength = 0;  // the text's length when it was shown
  } shown_;
};
