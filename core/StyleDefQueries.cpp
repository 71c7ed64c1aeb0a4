#include "core/StyleDefQueries.h"

#include "classlib/SysUtils.h"
#include "core/StyleDefs.h"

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

// ---- Queries on a loaded definition ----

const TkqCssPropertyDef* TkqStyleDefinition::FindProperty(const std::string& Name) const {
  for (const TkqCssPropertyDef& def : Properties)
    if (AnsiSameText(def.Name, Name)) return &def;
  return nullptr;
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
    if (AnsiSameText(s, text)) return true;
  return false;
}
}  // namespace

bool TkqStyleDefinition::IsUnit(const std::string& Text) const { return ListHas(Units, Text); }
bool TkqStyleDefinition::IsSystemFont(const std::string& Text) const { return ListHas(SystemFonts, Text); }
bool TkqStyleDefinition::IsGenericFamily(const std::string& Text) const { return ListHas(GenericFamilies, Text); }
