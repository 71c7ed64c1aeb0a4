/*
 * Decides what the style-sheet completion list offers and what a taken entry inserts. TriggerFired
 * reads the typed key and the text before the caret to set Mode, and PropertyName for values.
 * FillList then builds Records for that mode. GetInsertText reads Records by index under the same
 * Mode, so the three must be called in that order without the mode changing between them.
 */
#include "editor/StyleInsight.h"

#include <cstdlib>

#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/StrUtils.h"
#include "core/StyleDefQueries.h"
#include "core/StyleDefStrings.h"
#include "core/StyleDefs.h"

const char* const TkqStyleInsightModel::kTriggers = "\r\t {";

namespace {
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

TkqInsightRecordArray TkqStyleInsightModel::PropertyRecords(const TkqStyleDefinition& definition) {
  TkqInsightRecordArray records;
  records.reserve(definition.PropertyNames.size());
  for (const std::string& name : definition.PropertyNames) {
    TkqInsightRecord r;
    r.Text = name;
    r.Value = name + ": ";
    r.IconKind = sik::Property;
    records.push_back(std::move(r));
  }
  return records;
}

TkqInsightRecordArray TkqStyleInsightModel::ValueRecords(TkqStyleDefinition& definition, const std::string& property) {
  TkqInsightRecordArray records;
  TkqCssPropertyDef def;
  TkqCssDisplayValueArray values;
  // An unknown property, or one whose pattern gives no display values, yields an empty list.
  if (!definition.FindPropertyDef(property, def) || !definition.GetDisplayValues(def.ValuePattern, values)) return records;
  records.reserve(values.size());
  auto add = [&](const TkqCssDisplayValue& v) {
    TkqInsightRecord r;
    r.Text = v.Text;
    r.Value = v.Value;
    r.IconKind = sik::Value;
    switch (v.Kind) {
      case dvk::Color:
        r.ShowSwatch = true;
        r.IconKind = -1;
        // A colour entry's Value holds the colour as a decimal number. It is parsed for the
        // swatch, then replaced by the system colour's name or by the colour's CSS text.
        r.SwatchColor = static_cast<TColor>(std::strtoll(v.Value.c_str(), nullptr, 10));
        r.Value = IsSystemColor(v.Text) ? v.Text : ColorToCssText(r.SwatchColor);
        break;
      case dvk::Font:
        r.IconKind = sik::Font;
        r.FontSample = true;
        break;
      case dvk::GenericFamily: r.IconKind = sik::GenericFont; break;
      case dvk::FontGroup: r.IconKind = sik::FontGroup; break;
      case dvk::Action:
        r.Bold = true;
        r.Shaded = true;
        r.IconKind = -1;
        break;
      default: break;
    }
    // Every value record's Value ends with ";", whatever its kind.
    r.Value += ";";
    records.push_back(std::move(r));
  };
  // Two passes put the action entries first, each group keeping the pattern's order.
  for (const TkqCssDisplayValue& v : values)
    if (v.Kind == dvk::Action) add(v);
  for (const TkqCssDisplayValue& v : values)
    if (v.Kind != dvk::Action) add(v);
  return records;
}

bool TkqStyleInsightModel::TriggerFired(char key) {
  // Records and mode are cleared first, so a false return leaves nothing to show.
  Records.clear();
  Mode = smNone;
  if (!StyleDefinition) return false;
  // "{" opens a rule, so properties are offered without asking the editor anything.
  if (key == '{') {
    Mode = smProperties;
    return true;
  }
  if (!Editor) return false;
  if (key == '\r') {
    if (!Editor->CaretInsideRule()) return false;
    Mode = smProperties;
    return true;
  }
  if (key != '\t' && key != ' ') return false;
  char before = Editor->CharBeforeCaret();
  // After a typed blank, the white space is looked past. For example, "color:  " still finds ':'
  // and offers color's values.
  if (IsWhite(before)) before = Editor->FindNonBlank();
  if (before == ':') {
    const std::string name = Editor->GetPropertyAtCaret();
    if (name.empty()) return false;
    Mode = smValues;
    PropertyName = name;
    return true;
  }
  if (before == ';' || before == '{') {
    Mode = smProperties;
    return true;
  }
  return false;
}

bool TkqStyleInsightModel::FillList() {
  Records.clear();
  if (!StyleDefinition) return false;
  if (Mode == smProperties) Records = PropertyRecords(*StyleDefinition);
  else if (Mode == smValues) Records = ValueRecords(*StyleDefinition, PropertyName);
  return !Records.empty();
}

void TkqStyleInsightModel::ShowValuesFor(const std::string& name) {
  Mode = smValues;
  PropertyName = name;
  FillList();
}

bool TkqStyleInsightModel::GetInsertText(int index, std::string& text, const std::string& typed) {
  // An index outside the records inserts nothing.
  if (index < 0 || index >= static_cast<int>(Records.size())) return false;
  const TkqInsightRecord& r = Records[static_cast<size_t>(index)];
  ReplacesValue = false;
  text = r.Text;
  if (Mode == smProperties) {
    text += ": ";
    return true;
  }
  if (Mode != smValues) return true;
  // The entry text is tested without its ";".
  if (!IsActionValue(DeleteChar(r.Text, ';'))) {
    // A system colour keeps its name; another colour is written as the user chose, unless the user
    // began typing its name (the typed letters stay in the text: the rest of the name follows them).
    if (r.ShowSwatch && !IsSystemColor(r.Text)) {
      const std::string written = ColorToCssText(r.SwatchColor);
      if (typed.empty() || insight::RestAfterFilter(written, typed) != written) text = written;
    }
  } else {
    // The font picker edits a font-family list as a whole: it starts from the value there is, and
    // its choice takes that value's place (put in at the caret, it would run into the old list).
    const bool wholeValue = Editor && AnsiSameText(PropertyName, "font-family") &&
                            AnsiSameText(DeleteChar(r.Text, ';'), LoadResString(sdsActionFont)) &&
                            AnsiSameText(Editor->GetPropertyAtCaret(), "font-family");
    std::string current, out;
    // A failed read counts as no current value, so the picker starts empty.
    if (wholeValue && !Editor->GetValueAtCaret(typed.size(), current)) current.clear();
    // A cancelled picker, or no definition to run the action, inserts nothing.
    if (!StyleDefinition || !StyleDefinition->DoCaptionAction(r.Text, current, out)) return false;
    text = out;
    if (wholeValue) {
      Editor->SelectValueAtCaret();
      ReplacesValue = true;
      // A value that was there keeps the end it had.
      if (!current.empty()) return true;
    }
  }
  // An empty text, or one that already ends with ";", is returned as it is.
  if (text.empty() || text.back() == ';') return true;
  // No second ";" when the declaration already ends after the selection.
  if (!Editor || !Editor->HasSelection() || Editor->CharAfterSelection() != ';') text += ";";
  return true;
}
