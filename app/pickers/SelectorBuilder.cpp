/*
 * String rules of the selector dialog: a class text gains or loses its "." or "#" prefix, element,
 * class and pseudo entry are concatenated, pseudo entries are picked from "element:pseudo" lines,
 * and the collected selectors are joined.
 */
#include "app/pickers/SelectorBuilder.h"

#include <cctype>

#include "classlib/SysUtils.h"

namespace selbuild {

const char* const kNone = "(none)";

std::string PrefixedClass(const std::string& text, bool id) {
  if (text.empty()) return text;
  char prefix = id ? '#' : '.';
  // Only the prefix of the chosen kind is checked: ("a", true) gives "#a", ("#a", true) stays
  // "#a", and (".a", true) gives "#.a".
  return text[0] == prefix ? text : prefix + text;
}

std::string StripClassPrefix(const std::string& text) {
  if (!text.empty() && (text[0] == '.' || text[0] == '#')) return text.substr(1);
  return text;
}

std::string BuildSelector(const std::string& element, const std::string& cls, const std::string& pseudo) {
  std::string s = element + cls;
  if (pseudo != kNone) s += pseudo;
  return s;
}

std::vector<std::string> PseudoClassesOf(const std::vector<std::string>& lines, const std::string& element) {
  std::vector<std::string> out;
  if (element.empty()) return out;
  for (const std::string& line : lines) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    // The left part is trimmed and compared without case, and the entry keeps its colon: line " A
    // :hover" for element "a" yields ":hover".
    if (SameText(Trim(line.substr(0, colon)), element)) out.push_back(Trim(line.substr(colon)));
  }
  return out;
}

std::string JoinSelectors(const std::vector<std::string>& selectors) {
  std::string out;
  for (const std::string& s : selectors) {
    std::string t = Trim(s);
    if (t.empty()) continue;
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

}  // namespace selbuild
