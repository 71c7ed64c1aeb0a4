/*
 * Builds and reads CSS font-family values: BuildValue puts the non-generic names first, quoted by
 * QuoteFamily where needed, then the generic ones unquoted. SplitValue undoes the quoting, so
 * names without surrounding blanks come back with the generics moved last.
 */
#include "app/FontValue.h"

#include "classlib/SysUtils.h"

namespace fontvalue {
std::string QuoteFamily(const std::string& name) {
  if (name.find_first_of(" \t\"',\\") == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string BuildValue(const std::vector<std::string>& selected, const std::function<bool(const std::string&)>& isGeneric) {
  std::vector<std::string> parts;
  for (const std::string& f : selected)
    if (!(isGeneric && isGeneric(f))) parts.push_back(QuoteFamily(f));
  for (const std::string& f : selected)
    if (isGeneric && isGeneric(f)) parts.push_back(f);
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

std::vector<std::string> SplitValue(const std::string& value) {
  std::vector<std::string> out;
  std::string cur;
  char quote = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quote) {
      // Inside quotes a backslash keeps the next character literally, so "a\"b" gives a"b; a
      // backslash at the very end is kept as itself.
      if (c == '\\' && i + 1 < value.size()) cur += value[++i];
      else if (c == quote) quote = 0;
      else cur += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      if (!Trim(cur).empty()) out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!Trim(cur).empty()) out.push_back(Trim(cur));
  return out;
}

}  // namespace fontvalue
