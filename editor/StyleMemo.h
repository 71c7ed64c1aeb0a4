// The style-sheet editor: the colouring memo that knows CSS rules. It tracks the rule under the
// caret and reports entering and leaving it, marks, selects and reformats rules, adds rules and goes
// to a selector's rule, folds rule blocks behind a "{ + }" marker, completes a typed "{", validates
// properties and declarations as they are typed against the style definition, and reports clicks on
// URLs and property names. The rule logic itself is windowless (editor/RuleScanner.h).
#pragma once
#include <functional>
#include <memory>
#include <string>

// The window headers first: the class library's string list and windows.h agree on its names then.
#include "editor/EditorBase.h"
#include "core/StyleDefs.h"
#include "editor/RuleScanner.h"

using TkqCssEnterRuleEvent = std::function<void(TObject* Sender, int32_t lRuleStart, int32_t lRuleEnd)>;
using TkqCssURLClickEvent = std::function<void(TObject* Sender, const std::string& URL)>;
using TkqCssPropertyClickEvent = std::function<void(TObject* Sender, const std::string& CssProperty)>;
using TkqStyleMemoNewSelectorEvent = std::function<void(TObject* Sender, const std::string& CssSelector)>;
// Named apart from the style inspector's validation event, which has no sender.
using TkqStyleMemoValidateEvent = std::function<void(TObject* Sender, const std::string& sProperty,
                                                     const std::string& sValue, const std::string& sErrorText,
                                                     bool bValidated)>;

// The cursor shown over a property name that links to its help.
constexpr TCursor crPropertyHelp = 7;

// Mode bits of FindRuleBounds.
enum : uint8_t { frbSelect = 1, frbMark = 2 };

class TkqStyleMemo : public TkqSourceMemoBase {
public:
  explicit TkqStyleMemo(TComponent* owner);
  ~TkqStyleMemo() override;

  // ---- Events. ----
  TkqCssEnterRuleEvent OnEnterRule;
  TNotifyEvent OnExitRule;
  TNotifyEvent OnRuleUpdated;
  TkqCssURLClickEvent OnURLClick;
  TkqCssURLClickEvent OnURLHover;
  TkqCssPropertyClickEvent OnPropertyClick;
  TkqStyleMemoValidateEvent OnValidate;
  TkqStyleMemoNewSelectorEvent OnNewSelector;
  TNotifyEvent OnRulesChanged;

  // ---- Properties. ----
  bool AutoValidate = true;
  bool NotifyOnRuleEnterExit = true;
  bool AutoCompleteBraces = false;
  std::string AutoCompleteBraceStr;
  bool AllowPropertyHelp = true;
  bool TripleClickSelectsRule() const { return tripleClickSelectsRule_; }
  void SetTripleClickSelectsRule(bool on);
  TColor RuleMarkColor() const { return ruleMarkColor_; }
  void SetRuleMarkColor(TColor color);
  TkqStyleDefinition* StyleDefinition() const { return styleDefinition_; }
  void SetStyleDefinition(TkqStyleDefinition* definition);
  const std::string& DefinitionName() const { return definitionName_; }
  bool AllowRuleCollapse() const { return allowRuleCollapse_; }
  void SetAllowRuleCollapse(bool on);
  // Whether the help index has a topic for a property: the installed property reference's index
  // unless replaced (none: no help links).
  std::function<bool(const std::string& Property)> HasPropertyHelp;

  // ---- State. ----
  int32_t RuleStart() const { return tracker_.RuleStart; }
  int32_t RuleEnd() const { return tracker_.RuleEnd; }
  bool InsideRule() const { return tracker_.InsideRule; }
  bool RuleMarked() const { return ruleMarked_; }
  int32_t MarkFirstLine() const { return markFirstLine_; }
  int32_t MarkLastLine() const { return markLastLine_; }
  bool RuleEditPending() const { return ruleEditPending_; }
  bool CtrlDown() const { return ctrlDown_; }
  bool HelpLinkShown() const { return helpLinkShown_; }
  bool OverCollapsedMarker() const { return overCollapsedMarker_; }
  TRuleScanner Scanner() const { return TRuleScanner(Store()); }

  // ---- Rules. ----
  bool CaretInsideRule() const;
  // Mode: frbSelect selects the rule from "{" to "}", frbMark colours its lines; 0 only reports.
  bool FindRuleBounds(int32_t& ruleStart, int32_t& ruleEnd, uint8_t mode, std::string& body);
  bool SelectCurrentRule();
  // Selects the rule from its "{" at open to its "}" at close, unfolded, as SelectCurrentRule does the
  // rule at the caret.
  void SelectRule(int32_t open, int32_t close);
  void MarkCurrentRule();
  // Marks the lines from the one holding offset first to the one holding offset last as the current
  // rule (a rule the scanner does not find from the caret: a host's inline style, "{" at offset 0).
  void MarkRuleLines(int32_t first, int32_t last);
  void ClearRuleMark();
  // 1: one line, 2: one declaration per line.
  void ReformatCurrentRule(int style);
  void AddNewRule(const std::string& selector, const std::string& declarations);
  bool GotoSelectorRule(const std::string& selector, bool selectIt);
  bool GetSelectorAtCaret(std::string& selector) const;
  bool GetPropertyAtCaret(std::string& name) const;
  bool GetDeclarationAtCaret(std::string& name, std::string& value, bool skipBack, int32_t& start,
                             int32_t& end) const;
  void CheckRuleEnterExit();
  void DoRuleUpdated();
  void DoRulesChanged();
  void DoNewSelector(const std::string& selector);

  // ---- Folding. ----
  void CollapseAllRules();
  void ExpandAllRules();
  bool CollapseNextRule();
  bool IsCollapsibleRuleLine(const TLineNode* node) const;

  // ---- Typing. ----
  bool ValidatePropertyAtCaret();
  bool ValidateDeclarationAtCaret();
  void ShowPropertyHelpLink();
  void HidePropertyHelpLink();

  // ---- The completion list. ----
  // Inherited, then the list (a style list) answers its questions from this editor's scans.
  void SetInsight(TkqInsightBase* list) override;
  // After ":" the values of the property before it, after ";" or "{" the properties; below the caret.
  void ShowInsight();
  // A property taken: its values follow after the list's delay; a value taken: the rule was edited.
  void InsightInserted() override;

  // ---- The editor base's operations, with the rule tracking. ----
  // Replaces the whole text; no rule events fire meanwhile.
  void SetText(const std::string& text) override;
  void SetCaretPosition(int32_t offset) override;

  // A range kept by the control (kind 1 is drawn inverted); every key press, mouse press and new
  // text removes them all.
  TRangeObject* AddOwnedRange(int32_t start, int32_t end, uint8_t kind = 1);

  // The token kind at an offset (255 where there is none).
  uint8_t KindAt(int32_t offset) const;
  // The offset of the character under a client point; -1 over no character.
  int32_t CharAtPoint(int x, int y);

  // The marker drawn in place of a folded rule block.
  static constexpr const char* kCollapsedMarker = "{ + }";
  // The column of the fold glyphs in the gutter: x 24 in the gutter of 36 pixels, at the same distance
  // from the right edge of a gutter widened for line numbers.
  static constexpr int kGlyphLeft = 24;
  static constexpr int kGlyphSize = 9;
  int GlyphLeft() const { return GutterWidth() - (36 - kGlyphLeft); }

protected:
  void WndProc(TMessage& message) override;
  void ExecuteCommand(int command, bool extend) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void KeyPress(char& key) override;
  // With folding on, the fold glyphs' column: line numbers end before it.
  int GutterReserve() const override { return allowRuleCollapse_ ? 36 - kGlyphLeft : 0; }
  void Notification(TComponent* component, TOperation operation) override;

private:
  // Message reactions, one per message.
  void AfterKeyDown(WORD key);
  void AfterKeyUp(WORD key);
  void AfterChar(char c);
  void AfterButtonUp();
  void StopHelpAndCtrl();
  void CompleteBrace();
  bool OvertypeCompletedBrace();
  bool ClipboardHoldsRule();
  // Both braces stand in [from, to) of the text.
  bool RangeHoldsRule(int32_t from, int32_t to) const;

  // Folding.
  void PaintGutterGlyph(TLineNode* node, const TRect& rect, HDC dc);
  void GutterGlyphHover(TLineNode* node);
  void PaintCollapsedMarker(TEdObjectItem* region, HDC dc, TPoint& point);
  // The marker's font selected into the context (the brackets' style font, else the text font).
  void SelectMarkerFont(HDC dc) const;
  void GutterClick(int32_t line);
  void ExpandRegion(TEdObjectItem* region);
  // The fold that hides the line end of a row (a folded rule takes the line breaks after its "}"),
  // starting on that row; none when the row shows its own end.
  TEdObjectItem* FoldHidingLineEnd(const TLineNode* node) const;
  // Unfolds the rule and puts the caret after its "{" (the anchor stays when extending).
  void UnfoldToBrace(TEdObjectItem* region, bool extend);
  // After folds were made or opened over [from, to) (from -1: anywhere).
  void RegionsChanged(int32_t from = -1, int32_t to = -1);
  bool FoldBlankLines() const;

  // Links.
  void TokenClick(const std::string& text, uint8_t kind);
  void TokenHover();
  void MakeUrlsHot();
  void SetLinkCursor(TCursor cursor);

  void MarkLines(int32_t first, int32_t last, int32_t color);
  void RemoveOwnedRanges();
  // A new text: no link, no owned or other ranges, no folds, no mark.
  void ForgetTextState();

  class TInsightView;
  std::unique_ptr<TInsightView> insightView_;
  TRuleTracker tracker_;
  bool tripleClickSelectsRule_ = true;
  TColor ruleMarkColor_ = static_cast<TColor>(0x80000018);  // clInfoBk
  TkqStyleDefinition* styleDefinition_ = nullptr;
  std::string definitionName_;
  bool allowRuleCollapse_ = false;
  bool ruleMarked_ = false;
  // The "}" of the last brace completion, counted back from the end of the text (typing above it
  // leaves that distance alone); -1 when there is none to overtype.
  int32_t completedBraceFromEnd_ = -1;
  int32_t markFirstLine_ = 0, markLastLine_ = 0;
  bool ruleEditPending_ = false;
  bool ctrlDown_ = false;
  bool overCollapsedMarker_ = false;
  bool helpLinkShown_ = false;
  uint8_t helpWordStyle_ = 0;
  int32_t helpWordStart_ = 0;
  int32_t helpWordLastIndex_ = 0;
  int32_t hoverTokenStart_ = -1;
  TPoint mouse_{-1, -1};
  // WM_SETTEXT is being handled (also when it comes by another way than SetText).
  bool replacingText_ = false;
};
