#include "core/StyleDefQueries.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <cctype>
#include <string_view>

#include "classlib/Exception.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/CssText.h"
#include "core/FontGroups.h"
#include "core/FontListHooks.h"
#include "core/RegexObj.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "core/StyleDefCaches.h"
#include "core/StyleDefStrings.h"
#include "core/StyleDefs.h"

namespace {

// Every occurrence, scanning on after each replacement.
void Replace(std::string& s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

bool IsQueryBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without the control characters and blanks at its ends, as Trim has it, without copies.
std::string_view TrimmedView(std::string_view s) {
  size_t from = 0, to = s.size();
  while (to > 0 && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
  while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
  return s.substr(from, to - from);
}

void TrimInPlace(std::string& s) {
  const std::string_view kept = TrimmedView(s);
  const size_t from = static_cast<size_t>(kept.data() - s.data());
  s.resize(from + kept.size());
  s.erase(0, from);
}

// The first c at or after from that stands outside a quoted text. A quote that is never closed
// quotes nothing, so "a(b" still finds its bracket.
size_t FindOutsideQuotes(const std::string& s, char c, size_t from) {
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char ch = s[i];
    if (quote) {
      if (ch == quote) quote = 0;
      continue;
    }
    if (i >= from && ch == c) return i;
    if ((ch == '"' || ch == '\'') && s.find(ch, i + 1) != std::string::npos) {
      quote = ch;
    }
  }
  return std::string::npos;
}

// The ")" that closes the "(" at open, past the groups nested in it ("calc(1px + var(--a))" is one
// group) and outside quotes; npos when the text ends first.
size_t ClosingParenthesis(const std::string& s, size_t open) {
  int depth = 0;
  char quote = 0;
  for (size_t i = open; i < s.size(); ++i) {
    const char ch = s[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if ((ch == '"' || ch == '\'') && s.find(ch, i + 1) != std::string::npos) {
      quote = ch;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}


// A part that reads as a number with a unit: a digit, or a point and a digit, after an optional
// sign. "-webkit-focus-ring-color" is a keyword, not a length with a strange unit.
bool LooksLikeNumber(const std::string& part) {
  size_t i = 0;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) ++i;
  if (i < part.size() && part[i] == '.') ++i;
  return i < part.size() && part[i] >= '0' && part[i] <= '9';
}

// A longer expansion than any sane definition needs: types that name each other in layers would
// otherwise grow without bound.
constexpr size_t kMaxExpandedPattern = 64 * 1024;

}  // namespace

bool IsActionValue(const std::string& Text) {
  return Text.size() >= 3 && Text.compare(Text.size() - 3, 3, "...") == 0;
}

std::string EnsureAngleBrackets(const std::string& Text) {
  std::string s = Text;
  if (s.empty() || s.front() != '<') s.insert(s.begin(), '<');
  if (s.size() < 2 || s.back() != '>') s.push_back('>');
  return s;
}

std::string StripAngleBrackets(const std::string& Text) {
  std::string s = Text;
  if (!s.empty() && s.front() == '<') s.erase(0, 1);
  if (!s.empty() && s.back() == '>') s.pop_back();
  return s;
}

bool IsTypeName(const std::string& Text) {
  return Text.size() >= 2 && Text.front() == '<' && Text.back() == '>';
}

void StripNumber(const std::string& Text, std::string& Unit) {
  Unit = Trim(Text);
  size_t i = 0;
  while (i < Unit.size() && (Unit[i] == '+' || Unit[i] == '-' || Unit[i] == '.' || (Unit[i] >= '0' && Unit[i] <= '9')))
    ++i;
  Unit.erase(0, i);
}

std::string StripNumber(const std::string& Text) {
  std::string unit;
  StripNumber(Text, unit);
  return unit;
}

namespace {

// Blanks, "/" and commas separate the parts of a value. (Commas used to separate only in the lists
// of font-family and text-shadow and be blanks elsewhere; since the values between the commas of a
// text-shadow are cut at blanks too, both come to the same parts.)
bool IsSeparator(char c) { return IsQueryBlank(c) || c == '/' || c == ','; }

// The parts of a value, appended to parts: what SplitValue makes, without a string list (validation
// splits every declaration). s is the buffer the value is cut up in.
void SplitParts(const std::string& Value, std::string& s, TkqValueParts& parts) {
  s.assign(TrimmedView(Value));
  if (s.empty()) return;
  s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());

  // Function groups such as url(a b.gif) or rgb(1, 2, 3) stay whole. A bracket inside a quoted
  // text is part of the text: content: " (" attr(href) ")" has one group.
  for (;;) {
    const size_t open = FindOutsideQuotes(s, '(', 0);
    if (open == std::string::npos) break;
    const size_t close = ClosingParenthesis(s, open);
    if (close == std::string::npos) break;
    size_t start = open;
    while (start > 0 && !IsQueryBlank(s[start - 1])) --start;
    parts.Add(s, start, close - start + 1);
    s.erase(start, close - start + 1);
  }
  // Quoted texts stay whole too.
  for (char quote : {'"', '\''}) {
    size_t open = s.find(quote);
    while (open != std::string::npos) {
      const size_t close = s.find(quote, open + 1);
      if (close == std::string::npos) break;
      parts.Add(s, open, close - open + 1);
      s.erase(open, close - open + 1);
      open = s.find(quote, open);
    }
  }
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsSeparator(s[i])) ++i;
    size_t end = i;
    while (end < s.size() && !IsSeparator(s[end])) ++end;
    size_t from = i, to = end;
    while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
    if (to > from) parts.Add(s, from, to - from);
    i = end;
  }
}

}  // namespace

bool SplitValue(const std::string& Value, TStrings& Parts, bool /*SplitAtCommas*/) {
  Parts.Clear();
  std::string work;
  TkqValueParts parts;
  SplitParts(Value, work, parts);
  for (const std::string& part : parts) Parts.Add(part);
  return Parts.Count() > 0;
}

bool HoldsComputedFunction(const std::string& Text) {
  static const char* const kComputed[] = {"var",  "env",  "calc", "min",  "max",  "clamp", "round", "mod",
                                          "rem",  "abs",  "sign", "sin",  "cos",  "tan",   "asin",  "acos",
                                          "atan", "atan2", "pow", "sqrt", "hypot", "log",  "exp"};
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  };
  for (size_t open = FindOutsideQuotes(Text, '(', 0); open != std::string::npos;
       open = FindOutsideQuotes(Text, '(', open + 1)) {
    size_t start = open;
    while (start > 0 && isNameChar(Text[start - 1])) --start;
    std::string name = LowerName(Text.substr(start, open - start));
    // "-webkit-calc" is calc.
    if (name.size() > 1 && name[0] == '-') {
      const size_t dash = name.find('-', 1);
      name = dash == std::string::npos ? std::string() : name.substr(dash + 1);
    }
    for (const char* computed : kComputed)
      if (name == computed) return true;
  }
  return false;
}

// ---- Queries on a loaded definition ----


const TkqCssPropertyDef* TkqStyleDefinition::FindProperty(const std::string& Name) const {
  Caches& c = *caches_;
  if (!c.indexed || c.indexedData != Properties.data() || c.indexedSize != Properties.size()) {
    c.propertyIndex.clear();
    c.otherProperties.clear();
    for (size_t i = 0; i < Properties.size(); ++i) {
      if (IsPlainAscii(Properties[i].Name)) c.propertyIndex.emplace(LowerCase(Properties[i].Name), i);
      else c.otherProperties.push_back(i);
    }
    c.indexedData = Properties.data();
    c.indexedSize = Properties.size();
    c.indexed = true;
  }
  if (!IsPlainAscii(Name)) {
    for (const TkqCssPropertyDef& def : Properties)
      if (AnsiSameText(def.Name, Name)) return &def;
    return nullptr;
  }
  size_t found = Properties.size();
  // The lower-cased name is made in a buffer kept for it: a lookup costs no allocation.
  std::string& key = c.lookupKey;
  key.assign(Name);
  for (char& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  const auto hit = c.propertyIndex.find(key);
  if (hit != c.propertyIndex.end()) found = hit->second;
  for (size_t i : c.otherProperties)
    if (i < found && AnsiSameText(Properties[i].Name, Name)) found = i;
  return found < Properties.size() ? &Properties[found] : nullptr;
}

bool TkqStyleDefinition::FindPropertyDef(const std::string& Name, TkqCssPropertyDef& Def) const {
  const TkqCssPropertyDef* def = FindProperty(Name);
  if (def) Def = *def;
  return def != nullptr;
}

bool TkqStyleDefinition::IsPropertyName(const std::string& Name) const { return FindProperty(Name) != nullptr; }

bool TkqStyleDefinition::GetPropertyGroup(const std::string& Name, std::string& Group) const {
  const TkqCssPropertyDef* def = FindProperty(Name);
  Group = def ? def->Group : std::string();
  return def != nullptr;
}

bool TkqStyleDefinition::GetPropertyInitial(const std::string& Name, std::string& Initial) const {
  const TkqCssPropertyDef* def = FindProperty(Name);
  Initial = def ? def->Initial : std::string();
  return def != nullptr;
}

namespace {
bool ListHas(const std::vector<std::string>& list, const std::string& text) {
  for (const std::string& s : list)
    if (SameName(s, text)) return true;
  return false;
}
}  // namespace

bool TkqStyleDefinition::IsUnit(const std::string& Text) const { return ListHas(Units, Text); }
bool TkqStyleDefinition::IsSystemFont(const std::string& Text) const { return ListHas(SystemFonts, Text); }
bool TkqStyleDefinition::IsGenericFamily(const std::string& Text) const { return ListHas(GenericFamilies, Text); }

// ---- Value entries ----

namespace {

// The entries of one value list, each text once as AnsiSameText tells texts apart. A text is looked
// up by its locale key (one locale call an entry: a list of every installed font would otherwise
// compare each font with all the entries before it); a text that has no key is compared the slow way.
class TValueEntries {
public:
  explicit TValueEntries(TkqCssDisplayValueArray& out) : out_(out) {}

  void Add(const std::string& text, const std::string& value, uint8_t kind) {
    if (text.empty()) return;
    std::string key;
    const bool keyed = AnsiSortKey(text, true, key);
    if (keyed) {
      if (keys_.count(key)) return;
      for (size_t i : keyless_)
        if (AnsiSameText(out_[i].Text, text)) return;
    } else {
      for (const TkqCssDisplayValue& entry : out_)
        if (AnsiSameText(entry.Text, text)) return;
    }
    if (keyed) keys_.insert(std::move(key));
    else keyless_.push_back(out_.size());
    out_.push_back({text, value, kind});
  }

private:
  TkqCssDisplayValueArray& out_;
  std::unordered_set<std::string> keys_;
  std::vector<size_t> keyless_;  // the places of the entries whose text has no key
};

void AddAction(TValueEntries& out, int captionId) {
  const std::string caption = LoadResString(captionId);
  out.Add(caption, caption, dvk::Action);
}

void AddColors(TValueEntries& out, const TkqColorRecArray& table) {
  for (const TkqColorRec& rec : table) out.Add(rec.Name, IntToStr(rec.Value), dvk::Color);
}

void AddList(TValueEntries& out, const TStrings& list, uint8_t kind) {
  for (int i = 0; i < list.Count(); ++i) {
    const std::string text = list[i];
    out.Add(text, text, kind);
  }
}

bool Visiting(const std::vector<std::string>& visiting, const std::string& key) {
  return std::find(visiting.begin(), visiting.end(), key) != visiting.end();
}

}  // namespace

// What one GetDisplayValues call has walked: the names open on the way down (a name met again there
// names itself) and the names already walked to the end, whose entries are all in the list. Walking
// one of those again adds nothing, and in a definition whose types name each other in layers it
// would double the work with every layer.
struct TkqStyleDefinition::DisplayState {
  explicit DisplayState(TkqCssDisplayValueArray& out) : entries(out) {}
  std::vector<std::string> visiting;
  std::set<std::string> done;
  TValueEntries entries;  // the list being filled
};

bool TkqStyleDefinition::GetDisplayValues(const std::string& Pattern, TkqCssDisplayValueArray& Values,
                                          uint8_t Options) {
  Values.clear();
  DisplayState state(Values);
  AddDisplayValues(Pattern, Options, Values, state);
  return !Values.empty();
}

void TkqStyleDefinition::AddDisplayValues(const std::string& pattern, uint8_t options,
                                          TkqCssDisplayValueArray& out, DisplayState& state) {
  std::string p = pattern;
  for (size_t open = p.find('{'); open != std::string::npos; open = p.find('{', open)) {
    const size_t close = p.find('}', open);
    if (close == std::string::npos) break;
    p.erase(open, close - open + 1);
  }
  p.erase(std::remove_if(p.begin(), p.end(),
                         [](char c) { return std::string_view("()*+,/?[\\]").find(c) != std::string_view::npos; }),
          p.end());
  while (p.find("||") != std::string::npos) Replace(p, "||", "|");
  p = Trim(p);
  size_t start = 0;
  for (;;) {
    const size_t bar = p.find('|', start);
    AddAlternative(Trim(p.substr(start, bar == std::string::npos ? std::string::npos : bar - start)), options, out,
                   state);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
}

void TkqStyleDefinition::AddAlternative(const std::string& alternative, uint8_t options,
                                        TkqCssDisplayValueArray& out, DisplayState& state) {
  if (alternative.empty()) return;
  if (!IsTypeName(alternative)) {
    state.entries.Add(alternative, alternative, dvk::Plain);
    return;
  }
  const bool actions = !(options & dvo::NoActions);
  const std::string type = LowerCase(alternative);
  if (type == "<length>") {
    if (actions) AddAction(state.entries, sdsActionLength);
  } else if (type == "<percentage>") {
    if (actions) AddAction(state.entries, sdsActionPercentage);
  } else if (type == "<color>") {
    if (options & dvo::NoColors) return;
    if (actions) AddAction(state.entries, sdsActionColor);
    AddColors(state.entries, StandardColorTable());
    if (NamedColors) AddColors(state.entries, NamedColorTable());
    if (SystemColors) AddColors(state.entries, SystemColorTable());
  } else if (type == "<generic-family>") {
    if (actions) AddAction(state.entries, sdsActionFont);
    std::vector<std::string> families;
    ExpandKnownType("<generic-family>", families);
    for (const std::string& family : families) state.entries.Add(family, family, dvk::GenericFamily);
  } else if (type == "<family-name>") {
    TStringList groups;
    if (LoadFontGroups(groups)) AddList(state.entries, groups, dvk::FontGroup);
    TStringList fonts;
    if (GetSetting(sidFontPickerShowAll).AsBool() ? ScreenFontList(fonts) : UserFontList(fonts))
      AddList(state.entries, fonts, dvk::Font);
  } else if (type == "<angle>" || type == "<time>" || type == "<frequency>") {
    // No entries to offer: the user types the number.
  } else if (type == "<url>" || type == "<uri>") {
    if (actions) AddAction(state.entries, sdsActionURL);
  } else {
    // A property or type that names itself, directly or through others, adds nothing more. A
    // property whose values name the type of its own name still offers the type's values.
    const TkqCssPropertyDef* def = FindProperty(StripAngleBrackets(alternative));
    const std::string propertyKey = "p:" + type, typeKey = "t:" + type;
    if (def && !Visiting(state.visiting, propertyKey)) {
      if (state.done.insert(propertyKey).second) {
        state.visiting.push_back(propertyKey);
        AddDisplayValues(def->ValuePattern, options, out, state);
        state.visiting.pop_back();
      }
      return;
    }
    const int index = type == "<>" ? -1 : FindKnownType(alternative);
    if (index >= 0 && !Visiting(state.visiting, typeKey) && state.done.insert(typeKey).second) {
      // Only a type that is a plain list of words has entries: the pattern of <integer> would
      // otherwise be offered as "-0-9".
      std::vector<std::string> words;
      ExpandKnownType(alternative, words);
      state.visiting.push_back(typeKey);
      for (const std::string& word : words) AddAlternative(word, options, out, state);
      state.visiting.pop_back();
    }
  }
}

// ---- Colours ----

bool TkqStyleDefinition::IsColorAllowed(const std::string& Text) const {
  const std::string text = Trim(Text);
  if (IsValidRgbColor(text)) return RgbColors;
  if (IsValidHexColor(text) || IsStandardColor(text)) return true;
  if (NamedColors && IsNamedColor(text)) return true;
  if (SystemColors && IsSystemColor(text)) return true;
  if (GrayOrGrey && NamedColors) {
    const size_t gray = LowerCase(text).find("gray");
    if (gray != std::string::npos) {
      std::string grey = text;
      grey.replace(gray, 4, "grey");
      return IsNamedColor(grey);
    }
  }
  return false;
}

// ---- Value matching ----


TkqStyleDefinition::Expansion TkqStyleDefinition::ExpandNames(const std::string& pattern, ExpandState& state,
                                                              std::string& out) const {
  out.clear();
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] == '<') {
      const size_t close = pattern.find('>', i + 1);
      const bool isName =
          close != std::string::npos && close > i + 1 &&
          std::all_of(pattern.begin() + static_cast<long>(i) + 1, pattern.begin() + static_cast<long>(close), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
          });
      if (isName) {
        const std::string token = pattern.substr(i, close - i + 1);
        const std::string key = LowerCase(token);
        i = close + 1;
        if (key == "<color>") {
          out += token;  // taken out by the caller, which accepts colours by their own rules
          continue;
        }
        if (Visiting(state.visiting, key)) return Expansion::SelfReference;
        auto known = state.expanded.find(key);
        if (known == state.expanded.end()) {
          std::string replacement;
          const int type = FindKnownType(token);
          if (type >= 0) {
            replacement = KnownTypes[static_cast<size_t>(type)].Pattern;
          } else if (const TkqCssPropertyDef* def = FindProperty(StripAngleBrackets(token))) {
            replacement = def->ValuePattern;
          }
          state.visiting.push_back(key);
          std::string expanded;
          const Expansion result = ExpandNames(replacement, state, expanded);
          state.visiting.pop_back();
          known = state.expanded.emplace(key, std::make_pair(result, std::move(expanded))).first;
        }
        if (known->second.first != Expansion::Done) return known->second.first;
        out += known->second.second;
        if (out.size() > kMaxExpandedPattern) return Expansion::TooLarge;
        continue;
      }
    }
    out += pattern[i++];
  }
  return out.size() > kMaxExpandedPattern ? Expansion::TooLarge : Expansion::Done;
}


void TkqStyleDefinition::ResetCaches() {
  caches_ = std::make_unique<Caches>();
  caches_->expansion = std::make_unique<ExpandState>();
}

const TkqStyleDefinition::CompiledValue& TkqStyleDefinition::Compiled(const std::string& valueDef) {
  auto& slot = caches_->values[valueDef];
  if (slot) return *slot;
  slot = std::make_unique<CompiledValue>();
  CompiledValue& v = *slot;
  const std::string lower = LowerName(valueDef);
  v.hasLength = lower.find("<length>") != std::string::npos;
  v.hasColor = lower.find("<color>") != std::string::npos;
  v.hasFamilyName = lower.find("<family-name>") != std::string::npos;
  if (SameName(Trim(valueDef), "<font-family>")) {
    v.anything = true;
    return v;
  }
  ExpandState& state = *caches_->expansion;
  state.visiting.clear();
  std::string pattern;
  switch (ExpandNames(valueDef, state, pattern)) {
    case Expansion::Done:
      break;
    case Expansion::SelfReference:
      v.selfReference = true;
      return v;
    case Expansion::TooLarge:
      v.error = FmtLoadStr(sdsValuePatternTooLarge, {valueDef, Name});
      return v;
  }
  for (size_t at = LowerCase(pattern).find("<color>"); at != std::string::npos; at = LowerCase(pattern).find("<color>")) {
    v.colors = true;
    pattern.erase(at, 7);
    if (at < pattern.size() && pattern[at] == '|') pattern.erase(at, 1);
    else if (at > 0 && pattern[at - 1] == '|') pattern.erase(at - 1, 1);
  }
  if (Trim(pattern).empty()) {
    v.empty = true;
    return v;
  }
  try {
    TrvxRegExpr::Compile(pattern, v.program);
  } catch (const Exception& e) {
    v.error = FmtLoadStr(sdsBadValuePattern, {valueDef, Name, e.Message()});
    return v;
  }
  v.plainWord = pattern == valueDef && std::all_of(pattern.begin(), pattern.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  return v;
}

bool TkqStyleDefinition::MatchPart(const CompiledValue& value, const std::string& part,
                                   const std::string** patternError) {
  if (value.anything) return true;
  if (value.selfReference) return false;  // a value that names itself, directly or through others
  if (!value.error.empty()) {
    // Validation runs as the user types: a value pattern of the definition that cannot be used is
    // told once, and the declarations that need it are not validated.
    if (patternError) *patternError = &value.error;
    if (caches_->toldPatterns.insert(value.error).second) caches_->pendingMessages.push_back(value.error);
    return false;
  }
  if (value.colors && IsColorAllowed(part)) return true;
  if (value.empty) return false;
  regex_->SetOptions(roDefault);
  return regex_->MatchWhole(value.program, part);
}

void TkqStyleDefinition::TellPatternErrors() {
  std::vector<std::string> messages;
  messages.swap(caches_->pendingMessages);
  for (const std::string& message : messages) Report(this, message, TReportKind::rkWarning);
}

bool TkqStyleDefinition::MatchValuePattern(const std::string& ValuePattern, const std::string& Value) {
  const bool match = MatchPart(Compiled(ValuePattern), Value, nullptr);
  TellPatternErrors();
  return match;
}

// ---- Validation ----

namespace {

// The string table's texts of the errors, each loaded once: a sheet's declarations make the same
// few errors over and over, and loading a text (under Windows a look through the resources) cost
// more than the check that found the error.
const std::string& ValidationErrorFormat(int id) {
  static std::mutex lock;
  static std::map<int, std::string> formats;  // never erased: a text handed out stays in place
  const std::lock_guard<std::mutex> hold(lock);
  auto it = formats.find(id);
  if (it == formats.end()) it = formats.emplace(id, LoadResString(id)).first;
  return it->second;
}

}  // namespace

std::string TkqValidationError::Text() const {
  if (!Message.empty()) return Message;
  if (!Id) return std::string();
  return Format(ValidationErrorFormat(Id), {Arg1, Arg2});
}

void TkqValidationError::Clear() {
  Id = 0;
  Arg1.clear();
  Arg2.clear();
  Message.clear();
}

// One level of validation's buffers, taken for the length of a call. A font shorthand's parts are
// validated while its own parts are still in use: they take the next level.
class TkqStyleDefinition::ScratchLevel {
public:
  explicit ScratchLevel(Caches& caches) : caches_(caches) {
    if (caches.scratchDepth == caches.scratch.size()) caches.scratch.push_back(std::make_unique<ValidationScratch>());
    scratch_ = caches.scratch[caches.scratchDepth++].get();
    scratch_->parts.Clear();
  }
  ~ScratchLevel() { --caches_.scratchDepth; }
  ScratchLevel(const ScratchLevel&) = delete;
  ScratchLevel& operator=(const ScratchLevel&) = delete;
  ValidationScratch* operator->() const { return scratch_; }

private:
  Caches& caches_;
  ValidationScratch* scratch_;
};

std::vector<TkqStyleDefinition::ValueSlot>& TkqStyleDefinition::Slots(const TkqCssPropertyDef& def) {
  Caches& c = *caches_;
  if (c.slotsData != Properties.data() || c.slotsSize != Properties.size()) {
    c.slots.assign(Properties.size(), {});
    c.slotsData = Properties.data();
    c.slotsSize = Properties.size();
  }
  std::vector<ValueSlot>& slots = c.slots[static_cast<size_t>(&def - Properties.data())];
  if (slots.size() != def.Values.size()) slots.assign(def.Values.size(), {});
  return slots;
}

void TkqStyleDefinition::MakeErrorText(const TkqValidationError& Error, std::string& Text) {
  if (!Error.Message.empty() || !Error.Id) {
    Text = Error.Message;
    return;
  }
  auto& known = caches_->errorTexts;
  auto it = std::find_if(known.begin(), known.end(), [&Error](const auto& entry) { return entry.first == Error.Id; });
  if (it == known.end()) it = known.emplace(known.end(), Error.Id, TTextTemplate(ValidationErrorFormat(Error.Id)));
  if (it->second.Usable()) it->second.Into(Text, {Error.Arg1, Error.Arg2});
  else Text = Error.Text();
}

bool TkqStyleDefinition::ValidateDeclaration(const std::string& Property, const std::string& Value,
                                             std::string& ErrorText) {
  TkqValidationError error;
  const bool valid = Validate(Property, Value, error);
  // The text is made before any message is shown: a message box's loop may load another definition.
  MakeErrorText(error, ErrorText);
  TellPatternErrors();
  return valid;
}

bool TkqStyleDefinition::ValidateDeclaration(const std::string& Property, const std::string& Value,
                                             TkqValidationError& Error) {
  const bool valid = Validate(Property, Value, Error);
  TellPatternErrors();
  return valid;
}

bool TkqStyleDefinition::ValidateFontShorthand(const std::string& Value, std::string& ErrorText) {
  TkqValidationError error;
  const bool valid = CheckFontShorthand(Value, error);
  MakeErrorText(error, ErrorText);
  TellPatternErrors();
  return valid;
}

bool TkqStyleDefinition::Validate(const std::string& Property, const std::string& Value, TkqValidationError& Error) {
  Error.Clear();
  if (SameText(Property, "filter")) return true;
  // The value is judged lower-cased, trimmed and without "!important", in a buffer kept for it.
  ScratchLevel level(*caches_);
  std::string& value = level->value;
  const std::string_view trimmed = TrimmedView(Value);
  if (IsPlainAscii(trimmed)) {
    value.assign(trimmed);
    for (char& ch : value)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  } else {
    value = AnsiLowerCase(trimmed);
  }
  const size_t important = value.find("!important");
  if (important != std::string::npos) value.erase(important, 10);
  TrimInPlace(value);
  const TkqCssPropertyDef* def = FindProperty(Property);
  if (!def) {
    Error.Id = sdsNoSuchProperty;
    Error.Arg1 = Property;
    return false;
  }
  if (value.empty()) {
    Error.Id = sdsEmptyValue;
    Error.Arg1 = Property;
    return false;
  }
  // "inherit" alone is a value of every property, shorthands included: it is no font shorthand.
  if (InheritValue && value == "inherit") return true;
  if (SameText(Property, "font")) return CheckFontShorthand(value, Error);

  const TkqValueParts& parts = level->parts;
  SplitParts(value, level->split, level->parts);
  if (parts.empty()) return false;
  if (!def->Multiple && static_cast<int>(parts.size()) > def->ValueCount && value.find_first_of("*,") == std::string::npos) {
    Error.Id = def->ValueCount == 1 ? sdsNoSubValues : sdsTooManyValues;
    Error.Arg1 = Property;
    return false;
  }
  const bool lengthProperty = SameText(Property, "padding") || SameText(Property, "margin");
  std::vector<ValueSlot>& slots = Slots(*def);
  for (const std::string& part : parts) {
    if (InheritValue && part == "inherit") continue;
    const bool plainPart = IsPlainAscii(part);
    // The reason of the last value definition tried: a string id, or a pattern's own message.
    int reason = 0;
    const std::string* patternError = nullptr;
    bool accepted = false;
    for (size_t index = 0; index < def->Values.size(); ++index) {
      const std::string& text = def->Values[index].Value;
      ValueSlot& slot = slots[index];
      if (!slot.known) {
        slot.plainAscii = IsPlainAscii(text);
        slot.known = true;
      }
      // SameName, with what is known of both texts.
      if (plainPart && slot.plainAscii ? SameText(part, text) : SameName(part, text)) {
        accepted = true;
        break;
      }
      if (!slot.compiled) slot.compiled = &Compiled(text);
      const CompiledValue& compiled = *slot.compiled;
      if (compiled.hasLength && part.find(' ') == std::string::npos && LooksLikeNumber(part) &&
          std::isalpha(static_cast<unsigned char>(part.back()))) {
        std::string unit = StripNumber(part);
        if (!IsUnit(unit)) {
          Error.Id = sdsBadLengthUnit;
          Error.Arg1 = std::move(unit);
          return false;
        }
      }
      if (compiled.hasColor) {
        int refusal = 0;
        if (!RgbColors && IsValidRgbColor(part)) refusal = sdsNoRgbColors;
        else if (!NamedColors && IsNamedColor(part) && !IsStandardColor(part)) refusal = sdsOnlyStandardColors;
        else if (!SystemColors && IsSystemColor(part)) refusal = sdsNoSystemColors;
        if (refusal) {
          Error.Id = refusal;
          return false;
        }
      }
      if (compiled.hasFamilyName && part.find(' ') != std::string::npos && part.front() != '"' && part.front() != '\'') {
        Error.Id = sdsQuoteFontNames;
        return false;
      }
      patternError = nullptr;
      // A plain word is matched by its own text alone, which the names' comparison has turned away.
      if (!compiled.plainWord && MatchPart(compiled, part, &patternError)) {
        accepted = true;
        break;
      }
      reason = patternError                                                           ? 0
               : IsNumeric(part) && part != "0" && (compiled.hasLength || lengthProperty) ? sdsLengthNeedsUnit
                                                                                       : sdsInvalidValue;
    }
    if (accepted) continue;
    if (patternError) {
      Error.Message = *patternError;
    } else if (reason) {
      Error.Id = reason;
      if (reason == sdsInvalidValue) {
        Error.Arg1 = part;
        Error.Arg2 = Property;
      }
    }
    return false;
  }
  return true;
}

bool TkqStyleDefinition::CheckFontShorthand(const std::string& Value, TkqValidationError& Error) {
  Error.Clear();
  ScratchLevel level(*caches_);
  const TkqValueParts& parts = level->parts;
  SplitParts(Value, level->split, level->parts);
  if (parts.empty()) return true;
  std::string rest = Value;
  auto removeFromRest = [&rest](const std::string& part) {
    const size_t at = rest.find(part);
    if (at != std::string::npos) rest.erase(at, part.size());
  };
  bool sizeSeen = false;
  TkqValidationError scratch;
  for (const std::string& part : parts) {
    if (IsSystemFont(part)) {
      if (!SystemFontsAllowed) {
        Error.Id = sdsSystemFontsUnsupported;
        Error.Arg1 = part;
        return false;
      }
      if (parts.size() >= 2) {
        Error.Id = sdsSystemFontAlone;
        Error.Arg1 = part;
        return false;
      }
      return true;
    }
    if (Validate("font-size", part, scratch)) {
      sizeSeen = true;
      removeFromRest(part);
    } else if (Validate("font-style", part, scratch) || Validate("font-variant", part, scratch) ||
               Validate("font-weight", part, scratch) || Validate("line-height", part, scratch)) {
      removeFromRest(part);
    } else if (LooksLikeNumber(part)) {
      removeFromRest(part);
      std::string unit = StripNumber(part);
      if (IsUnit(unit)) {
        Error.Id = sdsInvalidValue;
        Error.Arg1 = part;
        Error.Arg2 = "font";
      } else {
        Error.Id = sdsBadLengthUnit;
        Error.Arg1 = std::move(unit);
      }
      return false;
    }
  }
  if (!sizeSeen) {
    Error.Id = sdsFontNeedsSize;
    return false;
  }
  std::string families = rest;
  families.erase(std::remove(families.begin(), families.end(), '/'), families.end());
  families = Trim(families);
  if (families.empty()) {
    Error.Id = sdsFontNeedsFamily;
    return false;
  }
  size_t start = 0;
  for (;;) {
    const size_t comma = families.find(',', start);
    std::string family = Trim(families.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (family.find(' ') != std::string::npos && family.find_first_of("\"'") == std::string::npos) {
      Error.Id = sdsQuoteFontName;
      Error.Arg1 = std::move(family);
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

// ---- Action entries ----

bool TkqStyleDefinition::DoCaptionAction(const std::string& Caption, const std::string& ValueIn, std::string& ValueOut) {
  static const std::pair<int, TkqCustomStyleAction> actions[] = {
      {sdsActionFont, TkqCustomStyleAction::csaFont},       {sdsActionColor, TkqCustomStyleAction::csaColor},
      {sdsActionURL, TkqCustomStyleAction::csaURL},         {sdsActionLength, TkqCustomStyleAction::csaLength},
      {sdsActionPercentage, TkqCustomStyleAction::csaPercentage},
  };
  for (const auto& [captionId, action] : actions) {
    if (!AnsiSameText(Caption, LoadResString(captionId))) continue;
    if (!OnCustomAction) return false;
    // The host's picker fills ValueOut; left empty it means the user cancelled.
    ValueOut.clear();
    OnCustomAction(this, action, ValueIn, ValueOut);
    return !ValueOut.empty() && ValueOut != ValueIn;
  }
  return false;
}
