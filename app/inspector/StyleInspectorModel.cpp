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
constexpr int kUndecidedPart = 61910;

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

bool IsShorthandSeparator(char c) { return IsBlankChar(c) || c == '/' || c == ','; }

// Where each part of a value stands in it (the parts as the value splitter gives them: function
// groups and quoted texts first, then the rest), and what stands between each and the part before
// it in that order. Parts are matched whole (between separators) where they can be, each text once.
std::vector<size_t> ShorthandPartPositions(const std::string& value, const std::vector<std::string>& parts) {
  std::vector<bool> used(value.size(), false);
  std::vector<size_t> at;
  for (const std::string& part : parts) {
    size_t found = std::string::npos;
    for (const bool whole : {true, false}) {
      for (size_t p = value.find(part); p != std::string::npos && found == std::string::npos;
           p = value.find(part, p + 1)) {
        const size_t end = p + part.size();
        if (std::any_of(used.begin() + static_cast<std::ptrdiff_t>(p), used.begin() + static_cast<std::ptrdiff_t>(end),
                        [](bool u) { return u; }))
          continue;
        if (whole && ((p > 0 && !IsShorthandSeparator(value[p - 1])) ||
                      (end < value.size() && !IsShorthandSeparator(value[end]))))
          continue;
        found = p;
      }
      if (found != std::string::npos) break;
    }
    if (found == std::string::npos) {
      // Not found as written (never so for the splitter's parts): after everything, in turn.
      at.push_back(value.size() + 1 + at.size());
      continue;
    }
    std::fill(used.begin() + static_cast<std::ptrdiff_t>(found),
              used.begin() + static_cast<std::ptrdiff_t>(found + part.size()), true);
    at.push_back(found);
  }
  return at;
}

// The separator a gap between two parts stands for: blanks as one, "/" and "," kept ("12px/1.5",
// "a, b"); anything else in it (a priority between parts) as a blank.
std::string ShorthandSeparator(const std::string& gap) {
  std::string out;
  for (char c : gap) {
    if (c == '/' || c == ',') out += c;
    else if (IsBlankChar(c)) {
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      return " ";
    }
  }
  return out.empty() ? " " : out;
}

// Takes a trailing priority ("!important", "! important") off a value.
std::string StripShorthandPriority(const std::string& value, std::string& priority) {
  std::string v = Trim(value);
  const size_t bang = v.rfind('!');
  if (bang == std::string::npos || !SameText(Trim(v.substr(bang + 1)), "important")) return v;
  priority = Trim(v.substr(bang));
  return Trim(v.substr(0, bang));
}

// A member's value cut at the blanks between its parts (not inside brackets or quotes).
std::vector<std::string> ShorthandWords(const std::string& value) {
  std::vector<std::string> words;
  std::string word;
  int depth = 0;
  char quote = 0;
  for (char c : value) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    } else if (IsBlankChar(c) && depth == 0) {
      if (!word.empty()) words.push_back(word);
      word.clear();
      continue;
    }
    word += c;
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// Numbers of the kinds a calculation gives: a member that takes none of them is given by no calc().
const char* const kNumberProbes[] = {"1px", "1%", "1", "1deg", "1s"};

// A part that is a calculation (calc(), min(), clamp() ...): a number of some kind, where var(),
// env() and unknown functions may stand for anything.
bool IsCalculation(const std::string& part) {
  const size_t open = part.find('(');
  if (open == std::string::npos) return false;
  const std::string name = LowerCase(part.substr(0, open));
  return name != "var" && name != "env" && HoldsComputedFunction(name + "()");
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
  for (auto& row : rows_) {
    row->Value.clear();
    row->Undecided.clear();
  }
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
  shortcut.Layout.clear();
  shortcut.LayoutShown.clear();
  shortcut.LayoutValue.clear();
  if (shortcut.Children.empty()) return;
  std::vector<std::string> leftovers;
  std::string rest = value;
  std::string family, priority;
  if (SameText(shortcut.PropertyName, "font")) {
    SplitFontFamily(rest, family);
    // A priority after the family is read with it; it is no family name.
    family = StripShorthandPriority(family, priority);
    if (!family.empty()) leftovers.push_back(family);
  }
  rest = Trim(rest);
  TStringList parts;
  if (!SplitValue(rest, parts, false) && !rest.empty()) return;
  for (TkqStyleRow* member : shortcut.Children) {
    member->Value.clear();
    member->Undecided.clear();
  }
  // The priority is no component: it goes with the parts no member takes, after them.
  std::vector<std::string> components;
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
  // A part that no member's component can be told to take (var(), calc(), an unknown function or
  // word) is no member's: it stays as written, where it stands, whatever a member edit changes around
  // it ("border: 1px solid var(--c)" with its width set is "2px solid var(--c)"). Given to the last
  // member, it would sit beside what an edit puts into the others and change what they mean.
  const auto untold = [&](const std::string& part) {
    return HoldsComputedFunction(part) ||
           std::none_of(shortcut.Children.begin(), shortcut.Children.end(),
                        [&](const TkqStyleRow* member) { return accepts(*member, part); });
  };
  const bool holdsUntold = std::any_of(components.begin(), components.end(), untold);
  // Where each part stands, so that a member edit can leave the others where they are: the members
  // take the parts by kind, not by place ("margin: auto 1px" gives its length 1px and auto auto).
  std::string written = rest;
  written.erase(std::unique(written.begin(), written.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                written.end());
  const std::vector<size_t> positions = ShorthandPartPositions(written, components);
  struct TPlaced {
    TkqShorthandPart Part;
    size_t At;      // where the part stands in the value as written
    size_t Length;  // and its length there
  };
  std::vector<TPlaced> placed;
  std::vector<std::pair<std::string, size_t>> untaken;
  std::vector<std::string> undecided;  // the parts no member can be told to take
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& part = components[i];
    bool taken = false;
    const bool told = !holdsUntold || !untold(part);
    for (size_t m = 0; m < shortcut.Children.size() && told; ++m) {
      TkqStyleRow* member = shortcut.Children[m];
      if (!member->Value.empty() || !accepts(*member, part)) continue;
      member->Value = (!member->ValuePattern.empty() && member->ValuePattern[0] == '/' && part[0] != '/') ? "/" + part : part;
      placed.push_back({{m, 0, member->Value, {}}, positions[i], part.size()});
      taken = true;
      break;
    }
    if (taken) continue;
    if (!holdsUntold) {
      untaken.emplace_back(part, positions[i]);
      continue;
    }
    // Beside parts that cannot be told, one that no member has room for is kept where it stands too.
    placed.push_back({{kKeptShorthandPart, 0, part, {}}, positions[i], part.size()});
    if (!told) undecided.push_back(part);
  }
  // The last member shows what it took, then the family of a font (after all the rest), then the
  // parts no member took, then the priority.
  const size_t last = shortcut.Children.size() - 1;
  size_t shown = shortcut.Children[last]->Value.empty() ? 0 : 1;
  if (!leftovers.empty()) placed.push_back({{last, shown++, leftovers.front(), " "}, std::string::npos, 0});
  for (const auto& [part, at] : untaken) {
    leftovers.push_back(part);
    placed.push_back({{last, shown++, part, {}}, at, part.size()});
  }
  if (!priority.empty()) leftovers.push_back(priority);
  if (!leftovers.empty()) {
    TkqStyleRow* lastMember = shortcut.Children.back();
    std::string v = lastMember->Value.empty() ? std::string() : lastMember->Value + " ";
    for (const std::string& part : leftovers) v += part + " ";
    lastMember->Value = Trim(v);
  }
  std::stable_sort(placed.begin(), placed.end(), [](const TPlaced& a, const TPlaced& b) { return a.At < b.At; });
  size_t end = 0;
  for (TPlaced& p : placed) {
    if (p.At < written.size()) {
      // What stands between it and the part before: "12px/1.5" keeps its "/".
      p.Part.Before = ShorthandSeparator(end < p.At ? written.substr(end, p.At - end) : std::string());
      end = std::max(end, p.At + p.Length);
    } else if (p.Part.Before.empty()) {
      p.Part.Before = " ";
    }
    shortcut.Layout.push_back(p.Part);
  }
  for (const TkqStyleRow* member : shortcut.Children) {
    std::string memberPriority;
    shortcut.LayoutShown.push_back(StripShorthandPriority(member->Value, memberPriority));
  }
  shortcut.LayoutValue = value;
  // A member that took no part may be given by a part that cannot be told: var() or an unknown word
  // may stand for any member, a calculation (calc(), clamp() ...) for one that takes a number.
  for (TkqStyleRow* member : shortcut.Children) {
    std::string memberPriority;
    if (!StripShorthandPriority(member->Value, memberPriority).empty()) continue;
    for (const std::string& part : undecided) {
      if (IsCalculation(part) &&
          std::none_of(std::begin(kNumberProbes), std::end(kNumberProbes),
                       [&](const char* probe) { return accepts(*member, probe); }))
        continue;
      member->Undecided += (member->Undecided.empty() ? "" : ", ") + part;
    }
  }
}

std::vector<TkqShorthandPart> TkqStyleInspectorModel::ArrangeMembers(const TkqStyleRow& shortcut,
                                                                     std::string& priority) const {
  const size_t count = shortcut.Children.size();
  std::vector<std::string> shown(count);
  for (size_t m = 0; m < count; ++m) shown[m] = StripShorthandPriority(shortcut.Children[m]->Value, priority);
  std::vector<TkqShorthandPart> out;
  if (shortcut.LayoutShown.size() != count || shortcut.LayoutValue != shortcut.Value) {
    // No layout of this value: the members in their own order.
    for (size_t m = 0; m < count; ++m)
      if (!shown[m].empty()) out.push_back({m, 0, shown[m], " "});
    return out;
  }
  // A member that still shows what it showed keeps its parts where they stand. One that changed puts
  // its value where its first part stood; one with several parts given as many again puts each where
  // the one it replaces stood (the last member of "margin: 1px 2px 3px 4px" shows "2px 3px 4px").
  std::vector<size_t> slots(count, 0);
  for (const TkqShorthandPart& part : shortcut.Layout)
    if (part.Member < count) ++slots[part.Member];
  std::vector<std::vector<std::string>> words(count);
  for (size_t m = 0; m < count; ++m) {
    if (shown[m] == shortcut.LayoutShown[m] || slots[m] < 2) continue;
    std::vector<std::string> before = ShorthandWords(shortcut.LayoutShown[m]), after = ShorthandWords(shown[m]);
    if (before.size() == slots[m] && after.size() == slots[m]) words[m] = std::move(after);
  }
  std::vector<bool> placed(count, false);
  std::string dropped;  // what stood before parts taken out, for the part that follows them
  bool droppedAny = false;
  auto keep = [&](TkqShorthandPart part) {
    if (droppedAny && part.Before.find('/') != std::string::npos) part.Before = dropped;
    droppedAny = false;
    out.push_back(std::move(part));
  };
  auto drop = [&](const TkqShorthandPart& part) {
    // Of the separators around a part taken out, a blank rather than a "/": "12px/1.5 Arial" without
    // its line height is "12px Arial".
    if (!droppedAny || dropped.find('/') != std::string::npos) dropped = part.Before;
    droppedAny = true;
  };
  for (const TkqShorthandPart& part : shortcut.Layout) {
    const size_t m = part.Member;
    if (m == kKeptShorthandPart) {
      keep(part);
      continue;
    }
    if (m >= count) continue;
    if (shown[m] == shortcut.LayoutShown[m]) {
      keep(part);
    } else if (!words[m].empty()) {
      if (part.Shown < words[m].size()) keep({m, part.Shown, words[m][part.Shown], part.Before});
      else drop(part);
    } else if (!placed[m] && !shown[m].empty()) {
      keep({m, 0, shown[m], part.Before});
    } else {
      drop(part);
    }
    placed[m] = true;
  }
  // A member given a value where it had none: after the parts of the members before it, as the
  // members' own order has it.
  for (size_t m = 0; m < count; ++m) {
    if (placed[m] || shown[m].empty()) continue;
    size_t at = 0;
    for (size_t i = 0; i < out.size(); ++i)
      if (out[i].Member < m) at = i + 1;
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), TkqShorthandPart{m, 0, shown[m], " "});
  }
  return out;
}

std::string TkqStyleInspectorModel::CombineMembers(TkqStyleRow& shortcut) const {
  std::string priority;
  std::vector<TkqShorthandPart> parts = ArrangeMembers(shortcut, priority);
  std::string out;
  if (SameText(shortcut.PropertyName, "font-family")) {
    // One list of families, whatever member holds which of them (a picker may give a member a whole
    // list): joined by commas, each family once, a priority at the end. Joined by blanks the members
    // would read "Arial, sans-serif sans-serif".
    std::vector<std::string> names;
    for (const TkqShorthandPart& part : parts) {
      std::string partPriority;
      for (const std::string& name : fontvalue::SplitValue(part.Text, &partPriority)) {
        const bool known = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, name); });
        if (!known) names.push_back(name);
      }
      if (!partPriority.empty()) priority = partPriority;
    }
    for (const std::string& name : names) out += (out.empty() ? "" : ", ") + fontvalue::QuoteFamily(name);
    if (!out.empty() && !priority.empty()) out += " " + priority;
  } else {
    const bool font = SameText(shortcut.PropertyName, "font");
    for (const TkqShorthandPart& part : parts) {
      const std::string v = Trim(part.Text);
      if (v.empty()) continue;
      if (font && part.Member < shortcut.Children.size() &&
          Contains(LowerCase(shortcut.Children[part.Member]->Caption), "line-height")) {
        out += v[0] == '/' ? v : "/" + v;
      } else if (out.empty()) {
        out = v;
      } else {
        // A part written with its own "/" ("/1.5") needs none before it.
        std::string before = part.Before.empty() ? std::string(" ") : part.Before;
        if (v[0] == '/') before.erase(std::remove(before.begin(), before.end(), '/'), before.end());
        out += before + v;
      }
    }
    // The priority last, wherever the member that shows it stands.
    if (!priority.empty()) out += " " + priority;
    out = Trim(out);
  }
  shortcut.Layout = std::move(parts);
  shortcut.LayoutShown.clear();
  for (const TkqStyleRow* member : shortcut.Children) {
    std::string memberPriority;
    shortcut.LayoutShown.push_back(StripShorthandPriority(member->Value, memberPriority));
  }
  shortcut.LayoutValue = out;
  return out;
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
  if (RefusesUndecided(row, value)) return false;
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

bool TkqStyleInspectorModel::RefusesUndecided(TkqStyleRow& row, const std::string& value) {
  if (!row.IsMember || !row.Parent || row.Undecided.empty() || value.empty()) return false;
  // No part of the value can be told to be this member's (it may be in var(--c)): where the new one
  // would go, and what it would mean beside that part, is not known. The value stays as it is.
  const std::string property = row.Property(), undecided = row.Undecided;
  DistributeShorthand(*row.Parent, row.Parent->Value);
  ValuesChanged();
  const std::string error = FmtLoadStr(kUndecidedPart, {value, property, undecided});
  clients_.Notify([&](TkqStyleInspectorModelClient& c) { c.Validated(property, value, error, false); });
  return true;
}

bool TkqStyleInspectorModel::PropertyValueChanged(TkqStyleRow& row, const std::string& value) {
  if (row.Kind == srk::Group) return false;
  const std::string property = row.Property();
  std::string v = value;
  if (RefusesUndecided(row, v)) return false;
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
