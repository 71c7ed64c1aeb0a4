#include "app/inspector/StyleInspectorModel.h"

#include <algorithm>

#include "app/pickers/FontValue.h"
#include "classlib/ResStrings.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/CssText.h"
#include "core/StyleDefQueries.h"

namespace {
constexpr int kNotValidFor = 61902;
constexpr int kThisProperty = 61903;
constexpr int kOtherGroup = 61904;

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool BeginsNumeric(const std::string& v) { return !v.empty() && (v[0] == '+' || v[0] == '-' || IsDigit(v[0])); }

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void ReplaceAllText(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// Words that end a font family list when met from the end of a font value.
bool IsFontKeyword(const std::string& word) {
  static const char* const kWords[] = {
      "normal",     "italic",   "oblique",     "small-caps", "bolder",     "bold",       "lighter",    "xx-small",
      "x-small",    "small",    "medium",      "large",      "x-large",    "xx-large",   "larger",     "smaller",
      "inherited",  "extra-light", "light",    "demi-light", "demi-bold",  "extra-bold",
  };
  const std::string lower = LowerCase(word);
  for (const char* w : kWords)
    if (lower == w) return true;
  return false;
}

}  // namespace

std::string TkqStyleRow::Property() const {
  if (Kind == srk::Group) return {};
  if (IsMember) return Parent ? Parent->PropertyName : std::string();
  return PropertyName;
}

// ---- Text rules ----

uint8_t StyleValueKind(const std::string& pattern) {
  if (Contains(pattern, "color")) return svk::Color;
  if (Contains(pattern, "<font-family>") || Contains(pattern, "<family-name>")) return svk::FontFamily;
  return svk::Plain;
}

std::string MemberCaption(const std::string& valueText) {
  std::string s = DeleteChars(valueText, "<>?\\");
  ReplaceAllText(s, "||", " and/or ");
  ReplaceAllText(s, "|", " or ");
  return "(" + s + ")";
}

bool IsSpinnableType(const std::string& pattern) {
  for (const char* t : {"<length>", "<percentage>", "<integer>", "<number>", "<units>"})
    if (Contains(pattern, t)) return true;
  if (!Contains(pattern, "<")) return false;
  return Contains(pattern, "-width>") || Contains(pattern, "-position>") || Contains(pattern, "-height>");
}

void SplitFontFamily(std::string& value, std::string& family) {
  value = Trim(value);
  family.clear();
  if (value.empty() || value[0] == '"' || value[0] == '\'') return;
  size_t end = value.size();  // one past the word being looked at
  while (end > 0) {
    while (end > 0 && IsBlankChar(value[end - 1])) --end;
    if (end == 0) break;
    size_t start = end;
    const char last = value[end - 1];
    const size_t quoteAt = last == ',' && end >= 2 ? end - 2 : end - 1;
    const char q = value[quoteAt];
    if ((q == '"' || q == '\'') && quoteAt > 0) {
      // A quoted name is one word, blanks and all.
      const size_t open = value.rfind(q, quoteAt - 1);
      if (open != std::string::npos) {
        start = open;
        end = start;
        if (start == 0) return;  // a quote in the first position: no family told apart
        continue;
      }
    }
    while (start > 0 && !IsBlankChar(value[start - 1])) --start;
    const std::string word = value.substr(start, end - start);
    if (word.back() != ',') {
      const char c = word[0];
      if (c == '+' || c == '-' || c == '.' || c == '/' || IsDigit(c) || IsFontKeyword(word)) {
        family = Trim(value.substr(end));
        value = Trim(value.substr(0, end));
        return;
      }
    }
    end = start;
  }
}

std::string QuoteFontFamilies(const std::string& value) {
  if (value.find(' ') == std::string::npos || value[0] == '"' || value[0] == '\'') return value;
  if (value.find(',') == std::string::npos) return "\"" + value + "\"";
  std::string s = value;
  ReplaceAllText(s, ", ", ",");
  ReplaceAllText(s, " ,", ",");
  s = DeleteChar(s, '"');
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t comma = s.find(',', from);
    // Names are trimmed: "a,  b" must not quote " b" for its stray blank.
    std::string name = Trim(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (name.find(' ') != std::string::npos) name = "\"" + name + "\"";
    if (!out.empty() || from > 0) out += ", ";
    out += name;
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

TPoint PickerPosition(int anchorX, int rowTop, int rowBottom, TSize size, const TRect& monitor) {
  TPoint at{anchorX, rowBottom};
  if (at.X + size.cx > monitor.Right) at.X = monitor.Right - size.cx;
  if (at.Y + size.cy > monitor.Bottom) at.Y = rowTop - size.cy;
  // Never off the screen's left or top: a row near the top with no room below either, a picker
  // wider than the screen.
  at.X = std::max(at.X, monitor.Left);
  at.Y = std::max(at.Y, monitor.Top);
  return at;
}

bool StepSpinValue(const std::string& value, bool up, std::string& result) {
  // The number part: a sign, digits and one decimal point. Decimals are kept and stepped with their
  // sign ("-1.5em" up is "-0.5em"), not cut at the point.
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  long long mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (IsDigit(c)) {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + (c - '0');
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  const std::string unit = value.substr(i);
  // A second sign or point straight after the number ("1.2.3", "1-") is no number.
  if (!unit.empty() && (unit[0] == '+' || unit[0] == '-' || unit[0] == '.' || IsDigit(unit[0]))) return false;
  long long scale = 1;
  for (int k = 0; k < decimals; ++k) scale *= 10;
  long long n = (negative ? -mantissa : mantissa) + (up ? scale : -scale);
  std::string text;
  const bool below = n < 0;
  if (below) n = -n;
  std::string whole = std::to_string(n / scale);
  if (decimals > 0) {
    std::string frac = std::to_string(n % scale);
    frac.insert(0, static_cast<size_t>(decimals) - frac.size(), '0');
    whole += "." + frac;
  }
  result = (below ? "-" : "") + whole + unit;
  return true;
}

// ---- The rule ----

void TkqStyleInspectorModel::SetRule(const TkqCssRule& rule) {
  rule_.Assign(rule);
  ruleText_.clear();
  hasRuleText_ = false;
}

void TkqStyleInspectorModel::SetRuleText(const std::string& blockText) {
  rule_.ParseDeclarations(blockText);
  ruleText_ = blockText;
  hasRuleText_ = true;
}

std::string TkqStyleInspectorModel::GetRuleText() const { return hasRuleText_ ? ruleText_ : rule_.AsText(); }

void TkqStyleInspectorModel::ClearValues() {
  rule_.Clear();
  ruleText_.clear();
  hasRuleText_ = false;
  for (auto& row : rows_) row->Value.clear();
  ValuesChanged();
}

// ---- Rows ----

void TkqStyleInspectorModel::ClearRows() { rows_.clear(); }

TkqStyleRow* TkqStyleInspectorModel::NewRow(uint8_t kind, TkqStyleRow* parent) {
  rows_.push_back(std::make_unique<TkqStyleRow>());
  TkqStyleRow* row = rows_.back().get();
  row->Kind = kind;
  row->Parent = parent;
  if (parent) parent->Children.push_back(row);
  return row;
}

TkqStyleRow* TkqStyleInspectorModel::CatchAllGroup() {
  const std::string caption = LoadResString(kOtherGroup);
  if (TkqStyleRow* group = FindGroup(caption)) return group;
  TkqStyleRow* group = NewRow(srk::Group, nullptr);
  group->Caption = caption;
  return group;
}

void TkqStyleInspectorModel::BuildRows() {
  PreviousValue.clear();
  rows_.clear();
  if (!definition_) return;
  std::vector<std::string> names = definition_->PropertyNames;
  if (SortAssignedValues) {
    std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      const bool va = rule_.HasValue(a), vb = rule_.HasValue(b);
      if (va != vb) return va;
      return CompareText(a, b) < 0;
    });
  }
  if (Categorized) {
    for (const std::string& group : definition_->Groups) {
      TkqStyleRow* row = NewRow(srk::Group, nullptr);
      row->Caption = group;
    }
  }
  TkqCssPropertyDef def;
  for (const std::string& name : names) {
    if (!definition_->FindPropertyDef(name, def)) def = TkqCssPropertyDef{};
    TkqStyleRow* parent = nullptr;
    if (Categorized) {
      // A property of no group, or of a group the definition does not list, goes under a group of
      // its own: a top-level row in this mode is a group, which could not be edited.
      parent = def.Group.empty() ? nullptr : FindGroup(def.Group);
      if (!parent) parent = CatchAllGroup();
    }
    const bool shortcut = EnableShortcutRows && def.ValueCount >= 2;
    TkqStyleRow* row = NewRow(shortcut ? srk::Shortcut : srk::Property, parent);
    row->Caption = row->PropertyName = name;
    row->ValuePattern = def.ValuePattern;
    if (shortcut) {
      for (const TkqCssValueDef& component : def.Values) {
        TkqStyleRow* member = NewRow(srk::Property, row);
        member->IsMember = true;
        member->ValueKind = StyleValueKind(component.Value);
        member->ValuePattern = component.Value;
        member->Caption = MemberCaption(component.Value);
      }
    } else {
      row->ValueKind = StyleValueKind(def.ValuePattern);
    }
    const std::string value = rule_.GetValue(name);
    if (!value.empty()) {
      if (shortcut) DistributeShorthand(*row, value);
      else row->Value = value;
    }
  }
}

std::vector<TkqStyleRow*> TkqStyleInspectorModel::TopRows() const {
  std::vector<TkqStyleRow*> out;
  for (const auto& row : rows_)
    if (!row->Parent) out.push_back(row.get());
  return out;
}

TkqStyleRow* TkqStyleInspectorModel::FindRow(const std::string& property) const {
  for (const auto& row : rows_)
    if (row->IsDeclaration() && AnsiSameText(row->Caption, property)) return row.get();
  return nullptr;
}

TkqStyleRow* TkqStyleInspectorModel::FindGroup(const std::string& caption) const {
  for (const auto& row : rows_)
    if (row->Kind == srk::Group && AnsiSameText(row->Caption, caption)) return row.get();
  return nullptr;
}

// ---- Shorthands ----

void TkqStyleInspectorModel::DistributeShorthand(TkqStyleRow& shortcut, const std::string& value) {
  shortcut.Value = value;
  if (shortcut.Children.empty()) return;
  std::vector<std::string> leftovers;
  std::string rest = value;
  if (SameText(shortcut.PropertyName, "font")) {
    std::string family;
    SplitFontFamily(rest, family);
    if (!family.empty()) leftovers.push_back(family);
  }
  rest = Trim(rest);
  TStringList parts;
  if (!SplitValue(rest, parts, false) && !rest.empty()) return;
  for (TkqStyleRow* member : shortcut.Children) member->Value.clear();
  // The priority is no component: it goes with the parts no member takes, after them.
  std::vector<std::string> components;
  std::string priority;
  for (int i = 0; i < parts.Count(); ++i) {
    const std::string part = parts.Get(i);
    if (SameText(part, "!important")) {
      priority = part;
    } else if (part == "!" && i + 1 < parts.Count() && SameText(parts.Get(i + 1), "important")) {
      priority = "!" + parts.Get(++i);
    } else {
      components.push_back(part);
    }
  }
  auto accepts = [&](const TkqStyleRow& member, const std::string& part) {
    return Contains(member.ValuePattern, "<color>")
               ? IsValidCssColor(part)
               : definition_ && definition_->MatchValuePattern(member.ValuePattern, part);
  };
  // A part that no member's component can take (var(), calc(), an unknown function or word) leaves
  // the value whole: spread, it would sit in the last member beside whatever a member edit puts in
  // the others, and "margin: var(--a)" with its length set would become "5px var(--a)". The members
  // stay empty (but for the priority), and a member edit replaces the value.
  const bool whole = std::any_of(components.begin(), components.end(), [&](const std::string& part) {
    return HoldsComputedFunction(part) ||
           std::none_of(shortcut.Children.begin(), shortcut.Children.end(),
                        [&](const TkqStyleRow* member) { return accepts(*member, part); });
  });
  if (whole) {
    leftovers.clear();
    components.clear();
  }
  for (const std::string& part : components) {
    bool taken = false;
    for (TkqStyleRow* member : shortcut.Children) {
      if (!member->Value.empty() || !accepts(*member, part)) continue;
      member->Value = (!member->ValuePattern.empty() && member->ValuePattern[0] == '/' && part[0] != '/') ? "/" + part : part;
      taken = true;
      break;
    }
    if (!taken) leftovers.push_back(part);
  }
  if (!priority.empty()) leftovers.push_back(priority);
  if (!leftovers.empty()) {
    TkqStyleRow* last = shortcut.Children.back();
    std::string v = last->Value.empty() ? std::string() : last->Value + " ";
    for (const std::string& part : leftovers) v += part + " ";
    last->Value = Trim(v);
  }
}

std::string TkqStyleInspectorModel::CombineMembers(const TkqStyleRow& shortcut) const {
  if (SameText(shortcut.PropertyName, "font-family")) {
    // One list of families, whatever member holds which of them (a picker may give a member a whole
    // list): joined by commas, each family once, a priority at the end. Joined by blanks the members
    // would read "Arial, sans-serif sans-serif".
    std::vector<std::string> names;
    std::string priority;
    for (const TkqStyleRow* member : shortcut.Children) {
      std::string memberPriority;
      for (const std::string& name : fontvalue::SplitValue(member->Value, &memberPriority)) {
        const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
        if (!known) names.push_back(name);
      }
      if (!memberPriority.empty()) priority = memberPriority;
    }
    std::string out;
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + fontvalue::QuoteFamily(name);
    if (!out.empty() && !priority.empty()) out += " " + priority;
    return out;
  }
  const bool font = SameText(shortcut.PropertyName, "font");
  std::string out;
  for (const TkqStyleRow* member : shortcut.Children) {
    const std::string v = Trim(member->Value);
    if (v.empty()) continue;
    if (font && Contains(LowerCase(member->Caption), "line-height")) out += v[0] == '/' ? v : "/" + v;
    else out += " " + v;
  }
  return Trim(out);
}

// ---- Editing ----

void TkqStyleInspectorModel::ValuesChanged() {
  clients_.Notify([](TkqStyleInspectorModelClient& c) { c.ValuesChanged(); });
}

void TkqStyleInspectorModel::FillPickList(TkqStyleRow& row) {
  if (row.Kind != srk::Property) return;
  TkqCssDisplayValueArray entries;
  if (definition_ && definition_->InheritValue && !row.IsMember) entries.push_back({"inherit", "inherit", dvk::Inherit});
  if (definition_) {
    TkqCssDisplayValueArray values;
    definition_->GetDisplayValues(row.ValuePattern, values);
    entries.insert(entries.end(), values.begin(), values.end());
  }
  if (entries.empty()) entries.push_back({LoadResString(61900), "", dvk::Placeholder});
  std::stable_partition(entries.begin(), entries.end(),
                        [](const TkqCssDisplayValue& e) { return e.Kind == dvk::Action; });
  row.DisplayValues = std::move(entries);
}

bool TkqStyleInspectorModel::RunValueAction(const std::string& caption, const std::string& valueIn,
                                            std::string& valueOut) {
  return definition_ && definition_->DoCaptionAction(caption, valueIn, valueOut);
}

bool TkqStyleInspectorModel::ChooseEntry(TkqStyleRow& row, int index) {
  if (index < 0 || index >= static_cast<int>(row.DisplayValues.size())) return false;
  const TkqCssDisplayValue entry = row.DisplayValues[static_cast<size_t>(index)];
  if (entry.Kind == dvk::Placeholder) {
    row.Value = PreviousValue;
    ValuesChanged();
    return false;
  }
  std::string value = entry.Value;
  if (entry.Kind == dvk::Color) {
    int color = 0;
    if (IsSystemColor(entry.Text)) value = entry.Text;
    else if (TryStrToInt(entry.Value, color)) value = ColorToCssText(static_cast<TColor>(color));
  }
  if (IsActionValue(value)) value = entry.Text;
  return ChooseValue(row, value);
}

bool TkqStyleInspectorModel::ChooseValue(TkqStyleRow& row, const std::string& value) {
  if (IsActionValue(value)) {
    row.Value = PreviousValue;
    std::string out;
    if (!RunValueAction(value, PreviousValue, out)) {
      ValuesChanged();
      return false;
    }
    row.Value = out;
    return PropertyValueChanged(row, out);
  }
  row.Value = value;
  return PropertyValueChanged(row, value);
}

bool TkqStyleInspectorModel::PropertyValueChanged(TkqStyleRow& row, const std::string& value) {
  if (row.Kind == srk::Group) return false;
  const std::string property = row.Property();
  std::string v = value;
  if (IsActionValue(v)) {
    if (row.Value == v) row.Value = PreviousValue;
    std::string out;
    if (!RunValueAction(v, PreviousValue, out)) {
      ValuesChanged();
      return false;
    }
    v = out;
    row.Value = v;
  }
  if (AutoValidate && !v.empty()) ValidateRowValue(row, v);
  std::string reported = v;
  if (row.Kind == srk::Shortcut) {
    DistributeShorthand(row, v);
  } else {
    if (Contains(row.ValuePattern, ",") || Contains(row.ValuePattern, "<family-name>")) {
      const std::string quoted = QuoteFontFamilies(v);
      if (quoted != v) v = quoted;
    }
    row.Value = v;
    reported = v;
    if (row.IsMember && row.Parent) {
      const std::string combined = CombineMembers(*row.Parent);
      if (combined != row.Parent->Value) row.Parent->Value = combined;
      reported = combined;
    }
  }
  WriteRowsToRule();
  ValuesChanged();
  clients_.Notify([&](TkqStyleInspectorModelClient& c) { c.PropertyUpdated(property, reported); });
  return true;
}

bool TkqStyleInspectorModel::ValidateRowValue(TkqStyleRow& row, const std::string& value) {
  if (!definition_ || row.Kind == srk::Group) return true;
  std::string error;
  bool valid;
  if (row.IsMember) {
    valid = definition_->MatchValuePattern(row.ValuePattern, value);
    if (!valid) error = FmtLoadStr(kNotValidFor, {value, LoadResString(kThisProperty)});
  } else {
    valid = definition_->ValidateDeclaration(row.Property(), value, error);
  }
  clients_.Notify([&](TkqStyleInspectorModelClient& c) { c.Validated(row.Property(), value, error, valid); });
  return valid;
}

void TkqStyleInspectorModel::WriteRowsToRule() {
  for (const auto& row : rows_) {
    if (!row->IsDeclaration()) continue;
    // Only what was edited is written: the rest of the rule's text (comments, order, spacing, values
    // the definition does not know) stays as it is.
    if (row->Value == rule_.GetValue(row->PropertyName)) continue;
    rule_.SetValue(row->PropertyName, row->Value);
    if (hasRuleText_ && !SetBlockProperty(row->PropertyName, row->Value, ruleText_)) {
      // A block whose declaration cannot be found or ended: from now on the rule is written whole.
      hasRuleText_ = false;
      ruleText_.clear();
    }
  }
}

bool TkqStyleInspectorModel::WantsSpinner(const TkqStyleRow& row) const {
  if (row.Kind != srk::Property || row.ValueKind != svk::Plain) return false;
  return row.Value.empty() ? IsSpinnableType(row.ValuePattern) : BeginsNumeric(row.Value);
}

bool TkqStyleInspectorModel::SpinStep(TkqStyleRow& row, bool up) {
  if (row.Kind == srk::Group) return false;
  const std::string& value = row.Value;
  std::string next;
  if (!value.empty() && !BeginsNumeric(value)) return false;
  if (!value.empty() && value != "0") {
    if (!StepSpinValue(value, up, next)) return false;
  } else {
    next = up ? "1" : "-1";
    if (row.Kind == srk::Property &&
        (Contains(row.ValuePattern, "<length>") || Contains(row.ValuePattern, "-width>") ||
         Contains(row.ValuePattern, "-position>")))
      next += DefaultLengthUnit;
  }
  row.Value = next;
  PropertyValueChanged(row, next);
  return true;
}
