/*
 * Reads a style definition file, a text of bracketed sections with key=value lines, into a fresh
 * TkqStyleDefContent, and swaps it into the component only when the whole load succeeds. DefReader
 * cuts out each section's body and dispatches it by the section's name. Any name outside the fixed
 * table becomes one property. Known-type lines are gathered from every section and merged over the
 * built-in types after reading ends. Three of those types are then split into word lists.
 * LoadFromFile keeps the component's own Pseudo list object across the swap, then resets the
 * caches before it fires OnDefinitionLoaded.
 */
#include "core/StyleDefs.h"

#include <utility>

#include "classlib/Exception.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/InstalledDefs.h"
#include "core/RegexObj.h"
#include "core/StyleDefCaches.h"
#include "core/StyleDefQueries.h"
#include "core/StyleDefStrings.h"

namespace {

// The value types every definition with a [known types] section starts from, in this order.
const TkqKnownTypeRec kBuiltInTypes[] = {
    {"<units>", R"((pt|in|pc|mm|cm|px|em|ex))"},
    {"<length>", R"((<number><units>)|0)"},
    {"<number>", R"([\+\-]?[\.]?[0-9]+[\.]?[0-9]*)"},
    {"<percentage>", R"(<number>\%)"},
    {"<generic-family>", R"((serif|sans\-serif|cursive|fantasy|monospace))"},
    // A name may hold characters beyond ASCII, every byte of them (the text is UTF-8): "メイリオ".
    {"<family-name>", R"(<string>|[a-zA-Z\x80-\xFF]+[a-zA-Z0-9_\-\x80-\xFF]*)"},
    {"<font-family>", R"((<family-name>\s*(\,\s*<family-name>\s*)*))"},
    {"<absolute-size>", R"((xx\-small|x\-small|small|medium|large|x\-large|xx\-large))"},
    {"<relative-size>", R"((larger|smaller))"},
    {"<integer>", R"([\+\-]?[0-9]+)"},
    {"<identifier>", R"([a-zA-Z0-9_\-]+)"},
    {"<string>", R"(\"[^\"]*\"|'[^']*')"},
    // A quoted argument may hold brackets: url("a (1).png").
    {"<uri>", R"re([Uu][Rr][Ll]\(([^\)\"']|\"[^\"]*\"|'[^']*')*\))re"},
    {"<url>", R"(<uri>)"},
    {"<rgb-percentage>", R"([Rr][Gg][Bb]\(<percentage>\s*,\s*<percentage>\s*,\s*<percentage>\s*\))"},
    {"<rgb-integer>", R"([Rr][Gg][Bb]\(<integer>\s*,\s*<integer>\s*,\s*<integer>\s*\))"},
    {"<rgbcolor>", R"(<rgb-percentage>|<rgb-integer>)"},
    {"<hexcolor>", R"(#([0-9a-fA-F]{6})|#([0-9a-fA-F]{3}))"},
    {"<shape>", R"([Rr][Ee][Cc][Tt]\([^\)]+\))"},
    {"<attr>", R"([Aa][Tt][Tt][Rr]\([^\)]+\))"},
    {"<angle>", R"(<number>(deg|grad|rad))"},
    {"<time>", R"(<number>(ms|s))"},
    {"<frequency>", R"(<number>(hz|khz))"},
    {"<generic-voice>", R"((male|female|child))"},
    {"<specific-voice>", R"(<identifier>|<string>)"},
    {"<counter-name>", R"([a-zA-Z0-9_\-]+)"},
    // counter() and counters(), the nested form with its separator text.
    {"<counter>", R"re([Cc][Oo][Uu][Nn][Tt][Ee][Rr][Ss]?\(([^\)\"']|\"[^\"]*\"|'[^']*')+\))re"},
    {"<cursor-type>",
     R"(auto|crosshair|default|pointer|move|e\-resize|ne\-resize|nw\-resize|n\-resize|se\-resize|sw\-resize|s\-resize|w\-resize|text|wait|help)"},
    {"<system-font>", R"((caption|icon|menu|message\-box|small\-caption|status\-bar))"},
};

// Versions are compared as exact text, so "2.1" is refused while "2.10" is accepted.
const char* const kAcceptedVersions[] = {"2.10", "2.01", "2.0", "1.5"};

// Only a value of exactly "0" is false, so an empty value reads as true. SplitKeyValue has already
// trimmed it, so " 0 " also reads as false.
bool FlagValue(const std::string& value) { return value != "0"; }

// Trims and lowers the name, then adds any missing bracket: " Length " gives "<length>", "units>"
// gives "<units>", and an empty name gives "<>".
std::string WithAngleBrackets(std::string name) {
  name = Trim(LowerName(name));
  if (name.empty() || name.front() != '<') name.insert(name.begin(), '<');
  if (name.size() < 2 || name.back() != '>') name.push_back('>');
  return name;
}

// Returns the index of the first entry whose name matches the bracketed key, so "LENGTH" finds
// "<length>" at index 1 of the built-in list.
int FindType(const TkqKnownTypeArray& types, const std::string& name) {
  if (types.empty()) return -1;
  const std::string key = WithAngleBrackets(name);
  for (size_t i = 0; i < types.size(); ++i)
    if (SameName(types[i].Name, key)) return static_cast<int>(i);
  return -1;
}

// Accepts only a pattern that is a plain word list once its parentheses and backslashes are
// dropped. "<system-font>" gives caption, icon, menu, message-box, small-caption and status-bar.
// Type names inside the pattern are kept as words, not expanded. Values is cleared first, so a
// false result always leaves it empty.
bool ExpandType(const TkqKnownTypeArray& types, const std::string& name, std::vector<std::string>& values) {
  values.clear();
  const int index = FindType(types, name);
  if (index < 0) return false;
  std::string rest;
  for (char c : types[static_cast<size_t>(index)].Pattern)
    if (c != '(' && c != ')' && c != '\\') rest.push_back(c);
  rest = Trim(rest);
  // Any quantifier or character class means the pattern is a real expression; "<number>" holds '['
  // and is refused.
  if (rest.find_first_of("*+?[]^") != std::string::npos) return false;
  size_t start = 0;
  for (;;) {
    const size_t bar = rest.find('|', start);
    std::string item = Trim(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (!item.empty()) values.push_back(std::move(item));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return !values.empty();
}

// Splits at the first '=', so the value may itself hold '='. A line without '=' becomes the whole
// key with an empty value.
void SplitKeyValue(const std::string& line, std::string& key, std::string& value) {
  const size_t eq = line.find('=');
  key = Trim(line.substr(0, eq));
  value = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
}

// A comment line starts with a single quote.
bool IsComment(const std::string& line) { return !line.empty() && line.front() == '\''; }

enum class Section { None, Definition, AtRules, Selectors, Pseudo, Properties, Groups, KnownTypes, BrowserTips, Property };

// Matches case-insensitively against the fixed table; every other name is a property section, so
// Section::None is never returned.
Section SectionOf(const std::string& name) {
  static const std::pair<const char*, Section> names[] = {
      {"definition", Section::Definition}, {"at-rules", Section::AtRules},
      {"selectors", Section::Selectors},   {"pseudo", Section::Pseudo},
      {"properties", Section::Properties}, {"groups", Section::Groups},
      {"known types", Section::KnownTypes}, {"browser-tips", Section::BrowserTips},
  };
  for (const auto& [text, section] : names)
    if (AnsiSameText(name, text)) return section;
  return Section::Property;
}

// Reads the lines of one file into a fresh content. Throws nothing for any text: what does not fit
// the format is skipped. Returns false (with the version that was refused) when the version check
// fails.
class DefReader {
public:
  // Keeps a reference only, so the content must outlive the reader.
  DefReader(TkqStyleDefContent& content) : c_(content) {}

  // Returns true with nothing read for fewer than two lines, and LoadFromFile then refuses the
  // empty result. Lines before the first head, and lines between sections that do not start with
  // '[', are skipped.
  bool Read(const TStringList& lines, std::string& refusedVersion) {
    if (lines.Count() < 2) return true;
    int i = 0;
    while (i < lines.Count()) {
      const std::string head = Trim(lines[i]);
      ++i;
      if (head.empty() || head.front() != '[') continue;
      std::string name;
      for (char ch : head)
        if (ch != '[' && ch != ']') name.push_back(ch);
      name = Trim(name);
      const Section section = SectionOf(name);
      // Only these two sections end at a line without '='. A head placed right after their body
      // starts a new section. Other sections keep such lines, because pseudo and group lines hold
      // no '=', so their next head needs a blank line before it.
      const bool endsAtLineWithoutEquals = section == Section::AtRules || section == Section::Selectors;
      std::vector<std::string> body;
      // The line that ends a section is looked at again as a possible head, so i stays on it.
      while (i < lines.Count()) {
        const std::string line = Trim(lines[i]);
        if (line.empty()) break;
        if (endsAtLineWithoutEquals && line.find('=') == std::string::npos) break;
        body.push_back(line);
        ++i;
      }
      // Stops at the first refused version; the partly filled content is then discarded by the
      // caller.
      if (!ReadSection(section, name, body, refusedVersion)) return false;
    }
    // The built-in types are loaded only when the file has a [known types] section. Otherwise
    // KnownTypes, SystemFonts, Units and GenericFamilies stay empty.
    if (hasKnownTypes_) BuildKnownTypes();
    return true;
  }

private:
  // Returns false only for a refused version; every other line it does not know is ignored.
  bool ReadSection(Section section, const std::string& name, const std::vector<std::string>& body,
                   std::string& refusedVersion) {
    std::string key, value;
    switch (section) {
      case Section::Definition:
        for (const std::string& line : body) {
          // A file with no version key passes, and every version line present is checked.
          if (IsComment(line) || line.find('=') == std::string::npos) continue;
          SplitKeyValue(line, key, value);
          if (SameText(key, "version")) {
            bool accepted = false;
            // Tests each accepted text, so duplicate version lines are each checked on their own.
            for (const char* v : kAcceptedVersions) accepted = accepted || value == v;
            if (!accepted) {
              refusedVersion = value;
              return false;
            }
          } else if (SameText(key, "namedcolors")) {
            c_.NamedColors = FlagValue(value);
          } else if (SameText(key, "systemcolors")) {
            c_.SystemColors = FlagValue(value);
          } else if (SameText(key, "rgbcolors")) {
            c_.RgbColors = FlagValue(value);
          } else if (SameText(key, "InheritValue")) {
            c_.InheritValue = FlagValue(value);
          } else if (SameText(key, "SystemFonts")) {
            c_.SystemFontsAllowed = FlagValue(value);
          } else if (SameText(key, "GrayOrGrey")) {
            c_.GrayOrGrey = FlagValue(value);
          } else if (SameText(key, "CSS3Pseudo")) {
            c_.CSS3Pseudo = FlagValue(value);
          }
        }
        break;
      case Section::AtRules:
        for (const std::string& line : body) {
          SplitKeyValue(line, key, value);
          if (SameText(key, "@font-face")) c_.FontFace = FlagValue(value);
          else if (SameText(key, "@import")) c_.AtImport = FlagValue(value);
          else if (SameText(key, "@media")) c_.AtMedia = FlagValue(value);
          else if (SameText(key, "@page")) c_.AtPage = FlagValue(value);
        }
        break;
      case Section::Selectors:
        for (const std::string& line : body) {
          static const std::pair<const char*, int> kinds[] = {
              {"class", selk::Class},     {"ID", selk::ID},           {"Contextual", selk::Contextual},
              {"Child", selk::Child},     {"Sibling", selk::Sibling}, {"Attribute", selk::Attribute},
              {"Universal", selk::Universal},
          };
          SplitKeyValue(line, key, value);
          for (const auto& [text, kind] : kinds) {
            if (!SameText(key, text)) continue;
            // "Y" (in any case) sets the kind's bit, and any other value clears it. "Child=Y" sets
            // bit 4 (0x10), and "Contextual=N" clears the default bit 5. A key matching no kind
            // changes nothing.
            if (SameText(value, "Y")) c_.SelectorKinds |= static_cast<uint16_t>(1u << kind);
            else c_.SelectorKinds &= static_cast<uint16_t>(~(1u << kind));
          }
        }
        break;
      case Section::Pseudo:
        // Each line is added as it stands. The list was made sorted with dupIgnore, so repeats are
        // dropped and the order is alphabetical, not the file's.
        for (const std::string& line : body) c_.Pseudo->Add(line);
        break;
      // The body is read and discarded; each property comes from its own named section.
      case Section::Properties:
        break;
      case Section::Groups:
        for (const std::string& line : body) c_.Groups.push_back(line);
        break;
      case Section::KnownTypes:
        hasKnownTypes_ = true;
        // Lines of several [known types] sections are kept in file order, so a later line for the
        // same name wins in BuildKnownTypes.
        knownTypeLines_.insert(knownTypeLines_.end(), body.begin(), body.end());
        break;
      // A message belongs to the latest "property" key. A message before any property key is
      // dropped, and several messages for one property give several tips.
      case Section::BrowserTips: {
        std::string current;
        for (const std::string& line : body) {
          SplitKeyValue(line, key, value);
          if (SameText(key, "property")) current = value;
          else if (SameText(key, "message") && !current.empty()) c_.BrowserTips.push_back({current, value});
        }
        break;
      }
      case Section::Property:
        ReadProperty(name, body);
        break;
      case Section::None:
        break;
    }
    return true;
  }

  // The property's name is the section name as written, only trimmed of its brackets and blanks.
  // Keys are matched without regard to case, and lines without '=' or starting with a quote are
  // skipped.
  void ReadProperty(const std::string& name, const std::vector<std::string>& body) {
    TkqCssPropertyDef def;
    def.Name = name;
    std::string key, value;
    for (const std::string& line : body) {
      if (IsComment(line) || line.find('=') == std::string::npos) continue;
      SplitKeyValue(line, key, value);
      if (SameText(key, "initial")) {
        def.Initial = value;
      } else if (SameText(key, "group")) {
        def.Group = value;
      } else if (SameText(key, "inherited")) {
        def.Inherited = FlagValue(value);
      } else if (SameText(key, "multiple")) {
        def.Multiple = FlagValue(value);
      } else if (StartsText("value", key)) {
        def.Values.push_back({value, 0});
        ++def.ValueCount;
        if (def.ValueCount > 1) def.ValuePattern += "|";
        def.ValuePattern += value;
        // A second value forces Multiple on, but a "multiple" key later in the section sets it
        // again, so "multiple=0" after two values turns it off.
        if (def.ValueCount > 1) def.Multiple = true;
      }
    }
    // PropertyNames and Properties grow together in file order. A repeated section name adds a
    // second entry.
    c_.PropertyNames.push_back(def.Name);
    c_.Properties.push_back(std::move(def));
  }

  // Starts from the built-ins in their order. A file line naming a built-in replaces its pattern
  // at the same index, and any other name is appended as written.
  void BuildKnownTypes() {
    c_.KnownTypes.assign(std::begin(kBuiltInTypes), std::end(kBuiltInTypes));
    std::string name, pattern;
    for (const std::string& line : knownTypeLines_) {
      if (IsComment(line) || line.find('=') == std::string::npos) continue;
      SplitKeyValue(line, name, pattern);
      const int index = FindType(c_.KnownTypes, name);
      // FindType brackets and lowers the file's name, so "Length=..." replaces the pattern of
      // "<length>".
      if (index >= 0) c_.KnownTypes[static_cast<size_t>(index)].Pattern = pattern;
      else c_.KnownTypes.push_back({name, pattern});
    }
    // Results are ignored: a type whose pattern has quantifiers leaves its list empty, as does a
    // missing type.
    ExpandType(c_.KnownTypes, "<system-font>", c_.SystemFonts);
    ExpandType(c_.KnownTypes, "<units>", c_.Units);
    ExpandType(c_.KnownTypes, "<generic-family>", c_.GenericFamilies);
  }

  TkqStyleDefContent& c_;
  bool hasKnownTypes_ = false;
  std::vector<std::string> knownTypeLines_;
};

}  // namespace

// Sorted with dupIgnore from the start, so each Add keeps the list ordered and free of repeats.
TkqStyleDefContent::TkqStyleDefContent() : Pseudo(std::make_unique<TStringList>()) {
  Pseudo->SetSorted(true);
  Pseudo->Duplicates = TDuplicates::dupIgnore;
}

TkqStyleDefinition::TkqStyleDefinition(TComponent* Owner)
    : TComponent(Owner), regex_(std::make_unique<TkqRegexObj>()) {
  ResetCaches();
}

// Defined here, where the types behind regex_ and caches_ are complete, as std::unique_ptr's
// deleter needs.
TkqStyleDefinition::~TkqStyleDefinition() = default;

bool TkqStyleDefinition::LoadFromFile(const std::string& FileName) {
  TStringList lines;
  try {
    lines.LoadFromFile(FileName);
  } catch (const std::exception&) {
    // A missing file, or one that cannot be read (a folder, a locked file), is no definition.
    return false;
  }

  // Every load starts from a clean definition, the flags of [definition] and [at-rules] included: a
  // flag whose key the file leaves out is false, not what the definition loaded before had. A file
  // then means the same whichever definition the user had open before it (carried-over flags would
  // make a sheet valid after one switch and invalid after starting with the same file).
  TkqStyleDefContent fresh;
  fresh.FileName = FileName;
  fresh.Name = StyleDefinitionName(FileName);
  std::string refusedVersion;
  if (!DefReader(fresh).Read(lines, refusedVersion)) {
    Report(this, FmtLoadStr(sdsVersionRefused, {fresh.Name, refusedVersion}), TReportKind::rkError);
    return false;
  }
  // A file with no property section fails without a report, and the definition loaded before
  // stays.
  if (fresh.Properties.empty()) return false;
  // The Pseudo list object stays the same, so that whoever shows it keeps a valid list.
  std::unique_ptr<TStringList> pseudo = std::move(Pseudo);
  pseudo->Assign(*fresh.Pseudo);
  static_cast<TkqStyleDefContent&>(*this) = std::move(fresh);
  Pseudo = std::move(pseudo);
  // Anything worked out from the old content is dropped before listeners hear of the new one.
  ResetCaches();
  Fire(OnDefinitionLoaded, this);
  return true;
}

// Empties the lists of properties, groups, names, types and tips. The flags, SelectorKinds,
// Pseudo, SystemFonts, Units, GenericFamilies, FileName and Name keep their values.
void TkqStyleDefinition::ClearDefinition() {
  Properties.clear();
  Groups.clear();
  PropertyNames.clear();
  KnownTypes.clear();
  BrowserTips.clear();
  ResetCaches();
}

int TkqStyleDefinition::FindKnownType(const std::string& Name) const { return FindType(KnownTypes, Name); }

bool TkqStyleDefinition::ExpandKnownType(const std::string& Name, std::vector<std::string>& Values) const {
  return ExpandType(KnownTypes, Name, Values);
}
