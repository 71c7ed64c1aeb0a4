/*
 * Adapts the main editor to the MainEditorRules calls, choosing each behaviour at compile time
 * from the editor type. An editor derived from TkqStyleMemo uses its own rule bounds, selection,
 * marking, notify flag and rule events. Any other editor finds the rule with TRuleScanner over its
 * store at the caret, and for it marking, notifying and connecting events do nothing. Each public
 * call does nothing, or returns false, while the global StyleMemo is null.
 */
#include "app/MainEditorRules.h"

#include <type_traits>

#include "app/MainForm.h"
#include "editor/SourceMemo.h"
#include "editor/StyleMemo.h"

namespace {

template <class E>
constexpr bool kKnowsRules = std::is_base_of_v<TkqStyleMemo, E>;

template <class E>
bool RuleAround(E& editor, std::string& block) {
  int32_t open = 0, close = 0;
  std::string body;
  bool found = false;
  if constexpr (kKnowsRules<E>)
    found = editor.FindRuleBounds(open, close, 0, body);
  else
    found = TRuleScanner(editor.Store()).FindRuleAt(editor.CaretOffset(), open, close, body);
  // Both kinds of editor hand back the same form: the body wrapped in braces.
  if (found) block = "{" + body + "}";
  return found;
}

template <class E>
bool SelectRule(E& editor) {
  if constexpr (kKnowsRules<E>) {
    return editor.SelectCurrentRule();
  } else {
    int32_t open = 0, close = 0;
    std::string body;
    if (!TRuleScanner(editor.Store()).FindRuleAt(editor.CaretOffset(), open, close, body)) return false;
    // The end past the closing offset is passed first and the opening offset second.
    editor.SetSelection(close + 1, open);
    return true;
  }
}

template <class E>
void Mark(E& editor, bool on) {
  if constexpr (kKnowsRules<E>) {
    if (on)
      editor.MarkCurrentRule();
    else
      editor.ClearRuleMark();
  }
}

template <class E>
void Update(E& editor, bool begin) {
  // Editors with BeginUpdate use it. Others stop redrawing, then turn redrawing back on and
  // invalidate at the end, so the whole rewrite is painted once.
  if constexpr (requires { editor.BeginUpdate(); }) {
    if (begin)
      editor.BeginUpdate();
    else
      editor.EndUpdate();
  } else {
    editor.Perform(WM_SETREDRAW, begin ? 0 : 1, 0);
    if (!begin) editor.Invalidate();
  }
}

template <class E>
void Notify(E& editor, bool on) {
  if constexpr (kKnowsRules<E>) editor.NotifyOnRuleEnterExit = on;
}

template <class E>
void Connect(E& editor, std::function<void()> entered, std::function<void()> exited, std::function<void()> updated,
             std::function<void()> changed) {
  if constexpr (kKnowsRules<E>) {
    // The rule offsets the editor passes are dropped; the listener only learns that a rule was
    // entered.
    editor.OnEnterRule = [entered](TObject*, int32_t, int32_t) { entered(); };
    editor.OnExitRule = [exited](TObject*) { exited(); };
    editor.OnRuleUpdated = [updated](TObject*) { updated(); };
    editor.OnRulesChanged = [changed](TObject*) { changed(); };
  }
}

}  // namespace

namespace MainEditorRules {

// This depends only on the compiled editor type, not on the live object.
bool ReportsRules() { return kKnowsRules<TkqMainEditor>; }
bool RuleAroundCaret(std::string& block) { return StyleMemo && RuleAround(*StyleMemo, block); }
bool SelectRuleAtCaret() { return StyleMemo && SelectRule(*StyleMemo); }
void MarkRule() {
  if (StyleMemo) Mark(*StyleMemo, true);
}
void ClearMark() {
  if (StyleMemo) Mark(*StyleMemo, false);
}
void BeginUpdate() {
  if (StyleMemo) Update(*StyleMemo, true);
}
void EndUpdate() {
  if (StyleMemo) Update(*StyleMemo, false);
}
void SetRuleNotify(bool on) {
  if (StyleMemo) Notify(*StyleMemo, on);
}
void ConnectRuleEvents(std::function<void()> entered, std::function<void()> exited, std::function<void()> updated,
                       std::function<void()> changed) {
  if (StyleMemo) Connect(*StyleMemo, std::move(entered), std::move(exited), std::move(updated), std::move(changed));
}

}  // namespace MainEditorRules
