// What the completion list of the style-sheet editor offers: after "{" or ";" the properties of the
// style definition, after ":" the values of the property before the caret (colours with swatches,
// fonts with samples, the pickers' action entries first), and what a taken entry inserts.
#pragma once
#include <string>

#include "editor/InsightList.h"

class TkqStyleDefinition;

// Icon kinds of the entries (GetStyleIcon).
namespace sik {
constexpr int Property = 0, Value = 1, Font = 2, GenericFont = 3, FontGroup = 4, Color = 5, Inherit = 6;
}

// What the list asks of the editor about the text at the caret.
class TStyleInsightEditor {
public:
  virtual ~TStyleInsightEditor() = default;
  virtual bool CaretInsideRule() = 0;
  // The character before the caret; 0 at the start.
  virtual char CharBeforeCaret() = 0;
  // The nearest character before the caret that is not white space; 0 when there is none.
  virtual char FindNonBlank() = 0;
  // The property name of the declaration at the caret; empty when none.
  virtual std::string GetPropertyAtCaret() = 0;
  virtual bool HasSelection() = 0;
  // The character just after the selection; 0 at the end of the text.
  virtual char CharAfterSelection() = 0;
  // The value of the declaration at the caret as it stands, without the typed characters just
  // before the caret (the letters that chose the entry); false when the caret is in no value.
  virtual bool GetValueAtCaret(size_t typed, std::string& value) {
    (void)typed;
    (void)value;
    return false;
  }
  // Selects that whole value, so that the text inserted next takes its place.
  virtual void SelectValueAtCaret() {}
};

class TkqStyleInsightModel {
public:
  enum TMode { smNone = 0, smProperties = 1, smValues = 2 };
  // CR, TAB, blank and "{".
  static const char* const kTriggers;

  TkqStyleDefinition* StyleDefinition = nullptr;  // not owned
  TStyleInsightEditor* Editor = nullptr;          // not owned; none allowed
  TMode Mode = smNone;
  std::string PropertyName;
  TkqInsightRecordArray Records;
  // Set by GetInsertText when the text is to replace the declaration's whole value (selected in the
  // editor), the letters typed to choose the entry with it.
  bool ReplacesValue = false;

  // A trigger character was typed: decides the mode; true when the delay is to start.
  bool TriggerFired(char key);
  // Fills the records for the mode; true when there are any.
  bool FillList();
  void ShowValuesFor(const std::string& name);
  // The text that the entry at index inserts; false when nothing is to be inserted (an action whose
  // picker was cancelled). typed: what the user typed of the entry since the list appeared.
  bool GetInsertText(int index, std::string& text, const std::string& typed = {});

  // One line per property of the definition, in the file's order ("name: " as the value).
  static TkqInsightRecordArray PropertyRecords(const TkqStyleDefinition& definition);
  // The display values of the property's value pattern, the action entries first.
  static TkqInsightRecordArray ValueRecords(TkqStyleDefinition& definition, const std::string& property);
};
