// What the style inspector shows and does, without its window: the rows built from the active style
// definition (optionally under its groups, a shorthand opened into one row per component), the values
// of a rule spread over them, and every edit: pick lists, action entries, the spin step, shorthand
// members combined, font families quoted, values checked, and the edited declarations written back
// into the rule. The window (StyleInspector.h) mirrors these rows in its grid and forwards the user's
// input here; what changed comes back through the events.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ClientList.h"
#include "classlib/Types.h"
#include "core/CssRule.h"
#include "core/StyleDefs.h"

// Row kinds, as the inspector classifies rows.
namespace srk {
constexpr uint8_t Property = 1, Shortcut = 2, Group = 3;
}
// Value kinds of a property row: what its editor button opens.
namespace svk {
constexpr uint8_t Plain = 0, Color = 1, FontFamily = 2;
}

// The member of a shorthand's part that no member takes: it stays as written, where it stands.
constexpr size_t kKeptShorthandPart = static_cast<size_t>(-1);

// One part of a shorthand's value where it stands: the member that holds it (kKeptShorthandPart for
// none), its place among the parts that member shows, and what stood between it and the part before
// ("/" in "12px/1.5").
struct TkqShorthandPart {
  size_t Member = 0;
  size_t Shown = 0;
  std::string Text;
  std::string Before;
};

struct TkqStyleRow {
  uint8_t Kind = srk::Property;
  std::string Caption;
  // The caption of a top-level property or shortcut row; empty for members and groups.
  std::string PropertyName;
  std::string ValuePattern;
  uint8_t ValueKind = svk::Plain;
  // A component of a shorthand: a child of a shortcut row.
  bool IsMember = false;
  std::string Value;
  // A member without a part of its own in a shorthand's value that holds parts no member can be told
  // to take (var(), calc(), an unknown word): those of them that may be this member's, ", " between
  // them. No part of the value can be told to be the member's, so an edit of it changes nothing.
  std::string Undecided;
  // The entries of the pick list, filled on first need (actions first).
  TkqCssDisplayValueArray DisplayValues;
  TkqStyleRow* Parent = nullptr;
  std::vector<TkqStyleRow*> Children;
  // A shortcut row: the parts of LayoutValue in the order they stand, and each member's value as it
  // was then (its priority apart). A member edit puts the parts it leaves alone back where they
  // stood; once Value is another than LayoutValue, the members go in their own order.
  std::vector<TkqShorthandPart> Layout;
  std::vector<std::string> LayoutShown;
  std::string LayoutValue;

  // The property the row edits: its own, or for a member its shortcut's; empty for a group.
  std::string Property() const;
  // A top-level property row or a shortcut row: a row written back to the rule.
  bool IsDeclaration() const { return Kind == srk::Shortcut || (Kind == srk::Property && !IsMember); }
};

// ---- Text rules of the rows, kept apart for testing. ----
// 1 when the pattern names a colour, 2 a font family, else 0.
uint8_t StyleValueKind(const std::string& pattern);
// A component's value text as a member caption: "(font-style and/or font-variant)".
std::string MemberCaption(const std::string& valueText);
// The pattern takes a number the spinner can step.
bool IsSpinnableType(const std::string& pattern);
// Splits the family list off the end of a font shorthand value: "bold 12px Arial, serif" gives
// "bold 12px" and "Arial, serif". No family when none can be told apart.
void SplitFontFamily(std::string& value, std::string& family);
// Names with blanks in double quotes, joined by ", ".
std::string QuoteFontFamilies(const std::string& value);
// One spin step of a value: its number part (sign, digits, decimals kept) plus or minus one, then
// its unit. False when the value is no number the spinner can step.
bool StepSpinValue(const std::string& value, bool up, std::string& result);
// Where a picker of the given size opens for a row (screen coordinates): its left at anchorX, its
// top at the row's bottom; moved left to end at the monitor's right edge when it would pass it, and
// put above the row when it would pass the monitor's bottom; never left of or above the monitor.
TPoint PickerPosition(int anchorX, int rowTop, int rowBottom, TSize size, const TRect& monitor);

// What the model tells the views of its rows.
class TkqStyleInspectorModelClient : public TModelClient {
public:
  // Values of rows changed (the view shows them again); told before PropertyUpdated.
  virtual void ValuesChanged() {}
  // An edit set a property of the rule: its value as the rule now has it (a shorthand's combined
  // value for an edited member).
  virtual void PropertyUpdated(const std::string& sProperty, const std::string& sValue) {
    (void)sProperty, (void)sValue;
  }
  // An edited value was checked against the definition.
  virtual void Validated(const std::string& sProperty, const std::string& sValue, const std::string& sErrorText,
                         bool bValidated) {
    (void)sProperty, (void)sValue, (void)sErrorText, (void)bValidated;
  }
};

class TkqStyleInspectorModel {
public:
  TkqStyleInspectorModel() = default;
  TkqStyleInspectorModel(const TkqStyleInspectorModel&) = delete;
  TkqStyleInspectorModel& operator=(const TkqStyleInspectorModel&) = delete;

  // ---- Settings (the window's published properties). ----
  bool Categorized = false;
  bool SortAssignedValues = true;
  bool EnableShortcutRows = true;
  bool AutoValidate = true;
  std::string DefaultLengthUnit = "px";

  TkqStyleDefinition* Definition() const { return definition_; }
  // Not owned. Rows are not rebuilt here: the window decides when.
  void SetDefinition(TkqStyleDefinition* definition) { definition_ = definition; }

  // ---- The rule shown. ----
  // A copy of the declarations; the rule text is then made from them.
  void SetRule(const TkqCssRule& rule);
  // A declaration block as written ("{ ... }", comments allowed): written back, only the edited
  // declarations change in it.
  void SetRuleText(const std::string& blockText);
  const TkqCssRule& Rule() const { return rule_; }
  // The rule as the main window writes it back.
  std::string GetRuleText() const;
  // Empties the rule and every row's value.
  void ClearValues();

  // ---- Rows. ----
  // Destroys and builds the rows from the definition and fills them from the rule. No definition,
  // no rows.
  void BuildRows();
  void ClearRows();
  // In the order they were made: groups first (categorized), then each property followed by its
  // members.
  const std::vector<std::unique_ptr<TkqStyleRow>>& Rows() const { return rows_; }
  std::vector<TkqStyleRow*> TopRows() const;
  // The first property or shortcut row (in row order) of the property, ignoring case.
  TkqStyleRow* FindRow(const std::string& property) const;
  TkqStyleRow* FindGroup(const std::string& caption) const;

  // ---- Editing. ----
  // The value of the focused row when its editing began: restored by placeholder and cancelled
  // action entries.
  std::string PreviousValue;
  void DistributeShorthand(TkqStyleRow& shortcut, const std::string& value);
  void FillPickList(TkqStyleRow& row);
  // The user chose entry Index of the row's pick list. True when a change was reported.
  bool ChooseEntry(TkqStyleRow& row, int index);
  // A value double-clicked or typed: an action entry runs its action, anything else is taken.
  bool ChooseValue(TkqStyleRow& row, const std::string& value);
  // The row's value changed to Value: checked, combined, written back and reported. False when an
  // action was cancelled, or the row is a member whose part of the value cannot be told (its
  // Undecided): nothing is reported, and the row shows its value again.
  bool PropertyValueChanged(TkqStyleRow& row, const std::string& value);
  bool ValidateRowValue(TkqStyleRow& row, const std::string& value);
  // Writes the rows whose value differs from the rule's into it.
  void WriteRowsToRule();
  // Runs the picker of an action entry ("Color..."); true when it gave a new value.
  bool RunValueAction(const std::string& caption, const std::string& valueIn, std::string& valueOut);
  // The spinner belongs beside the row while it shows this value.
  bool WantsSpinner(const TkqStyleRow& row) const;
  // One spinner click on the row. False when the value cannot be stepped (the spinner goes).
  bool SpinStep(TkqStyleRow& row, bool up);

  // The views told of changes.
  TClientList<TkqStyleInspectorModelClient>& Clients() { return clients_; }

private:
  TkqStyleRow* NewRow(uint8_t kind, TkqStyleRow* parent);
  TkqStyleRow* CatchAllGroup();
  // A value given to a member whose part cannot be told is refused (true): the members show the
  // shorthand's value again, and the views are told why.
  bool RefusesUndecided(TkqStyleRow& row, const std::string& value);
  // The shortcut value made of its members; its layout becomes that of the value made.
  std::string CombineMembers(TkqStyleRow& shortcut) const;
  // The parts of the shortcut's members in the order they go into its value, and their priority.
  std::vector<TkqShorthandPart> ArrangeMembers(const TkqStyleRow& shortcut, std::string& priority) const;
  void ValuesChanged();
  TClientList<TkqStyleInspectorModelClient> clients_;
  TkqStyleDefinition* definition_ = nullptr;
  TkqCssRule rule_;
  std::string ruleText_;
  bool hasRuleText_ = false;
  std::vector<std::unique_ptr<TkqStyleRow>> rows_;
};
