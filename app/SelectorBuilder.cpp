/*
 * Builds CSS selector text from its parts. It adds or strips a class or id prefix, joins an
 * element, a class and an optional pseudo-class, and picks the pseudo-class entries for one
 * element out of "element:pseudo" lines. It also joins a list of selectors into one
 * comma-separated group.
 */
#include "app/SelectorBuilder.h"

#include <cctype>

namespace selbuild {

// Means "no pseudo-class" to BuildSelector, which compares it by content: a pseudo equal to this
// text is left out of the selector.
const char* const kNone = "(none)";

namespace {
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}
bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}
}  // namespace

std::string PrefixedClass(const std::string& text, bool id) {
  if (text.empty()) return text;
  char prefix = id ? '#' : '.';
  // For example, ("x", true) gives "#x" and "#x" stays as it is, but ".x" with id true gives
  // "#.x", because only the wanted prefix is checked.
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
    // For example, line "a:hover" with element "A" adds ":hover", colon included. Lines without a
    // colon are skipped.
    if (SameNoCase(Trim(line.substr(0, colon)), element)) out.push_back(Trim(line.substr(colon)));
  }
  return out;
}

std::string JoinSelectors(const std::vector<std::string>& selectors) {
  std::string out;
  for (const std::string& s : selectors) {
    std::string t = Trim(s);
    // Blank entries are dropped, so the result never holds ", , " or a leading separator.
    if (t.empty()) continue;
    if (!out.empty()) out += ", ";
    out += t;
  }
  return out;
}

}  // namespace selbuild
