/*
 * Turns picker selections into a CSS font-family value text and parses such a text back into
 * names. BuildValue quotes each name through QuoteFamily and puts the generic families last.
 * SplitValue first takes off a trailing "!important" with TakePriority, then cuts the text at
 * commas, tracking quotes and bracket depth; function pieces are kept as written, and other pieces
 * lose their quotes.
 */
#include "app/pickers/FontValue.h"

#include <cctype>

#include "classlib/SysUtils.h"

namespace fontvalue {

namespace {
bool NameChar(char c) {
  // Bytes of 0x80 and above count as name characters, so multibyte names pass.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Takes a trailing "!important" (any case, blanks allowed after the "!") off value; returns it in
// its written-out form, or empty when there is none.
std::string TakePriority(std::string& value) {
  const std::string lower = LowerCase(TrimRight(value));
  static const std::string kWord = "important";
  // For "Arial ! important", lower ends in "important", the blanks before it are skipped, and the
  // "!" is found, leaving "Arial".
  if (lower.size() < kWord.size() + 1 || lower.compare(lower.size() - kWord.size(), kWord.size(), kWord) != 0) return {};
  size_t i = lower.size() - kWord.size();
  while (i > 0 && (lower[i - 1] == ' ' || lower[i - 1] == '\t')) --i;
  if (i == 0 || lower[i - 1] != '!') return {};
  value = TrimRight(value.substr(0, i - 1));
  return "!important";
}
}  // namespace

bool IsFunctionPiece(const std::string& piece) {
  const std::string p = Trim(piece);
  size_t i = 0;
  while (i < p.size() && NameChar(p[i])) ++i;
  // "var(--x, serif)" passes: "var" is followed by "(" and the text ends in ")"; "(x)" fails
  // because no name comes first.
  return i > 0 && i < p.size() && p[i] == '(' && p.back() == ')';
}

std::string QuoteFamily(const std::string& name) {
  if (IsFunctionPiece(name)) return Trim(name);
  // "Arial" stays bare, while Times New Roman comes back wrapped in double quotes.
  if (name.find_first_of(" \t\"',\\") == std::string::npos) return name;
  std::string out = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string BuildValue(const std::vector<std::string>& selected, const std::function<bool(const std::string&)>& isGeneric,
                       const std::string& priority) {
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
  // A priority alone, with no fonts, yields an empty value.
  if (!out.empty() && !priority.empty()) out += " " + priority;
  return out;
}

std::vector<std::string> SplitValue(const std::string& text, std::string* priority) {
  std::string value = text;
  const std::string important = TakePriority(value);
  if (priority) *priority = important;
  else value = text;
  std::vector<std::string> out;
  std::string cur, raw;  // the piece without quotes, and as written
  char quote = 0;
  int depth = 0;  // brackets of a function piece
  auto flush = [&] {
    if (depth == 0 && IsFunctionPiece(raw)) out.push_back(Trim(raw));
    else if (!Trim(cur).empty()) out.push_back(Trim(cur));
    cur.clear();
    raw.clear();
  };
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (quote) {
      raw += c;
      // A backslash inside quotes takes the next character literally in both cur and raw.
      if (c == '\\' && i + 1 < value.size()) {
        cur += value[++i];
        raw += value[i];
      } else if (c == quote) {
        quote = 0;
      } else {
        cur += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      raw += c;
    } else if (c == ',' && depth == 0) {
      // Commas inside a bracket fall to the branch below, so "var(--x, serif)" stays one piece.
      flush();
    } else {
      if (c == '(') ++depth;
      else if (c == ')' && depth > 0) --depth;
      cur += c;
      raw += c;
    }
  }
  // An unclosed bracket keeps the rest in its piece, as written.
  if (depth > 0 && !Trim(raw).empty()) {
    out.push_back(Trim(raw));
    return out;
  }
  flush();
  return out;
}

}  // namespace fontvalue
