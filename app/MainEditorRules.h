// The main window's editor as the editor-inspector loop sees it: the rule around the caret, its
// selection and mark, update bracketing and the rule events. The editor may be the style-sheet
// editor, which knows rules and reports the caret entering and leaving them, or the plain colouring
// memo, whose rules are found by the same scanner (its caret is then followed by the main window).
#pragma once
#include <functional>
#include <string>

namespace MainEditorRules {
// The editor reports rule entering, leaving and editing itself.
bool ReportsRules();
// The rule around the caret as "{" + its body + "}"; nothing selected or marked. False outside a rule.
bool RuleAroundCaret(std::string& block);
// Selects the rule around the caret from its "{" through its "}".
bool SelectRuleAtCaret();
void MarkRule();
void ClearMark();
void BeginUpdate();
void EndUpdate();
void SetRuleNotify(bool on);
// Connects the editor's rule events (an editor without them: nothing happens).
void ConnectRuleEvents(std::function<void()> entered, std::function<void()> exited, std::function<void()> updated,
                       std::function<void()> changed);
}  // namespace MainEditorRules
