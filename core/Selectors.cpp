#include "core/Selectors.h"

#include <algorithm>
#include <string_view>

#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/StrUtils.h"

namespace {

// Deletes every run that starts with the at-keyword (any letter case; Keyword in lower case) and
// ends with the first terminator after it; a keyword without a terminator is left. One pass, in
// place: a sheet of thousands of @media blocks is neither copied nor lowered once per block (nor
// at all: under Wine every fresh buffer of a large sheet costs as much as a pass over it).
void DeleteAtRuns(std::string& text, std::string_view keyword, char terminator) {
  auto at = [&](size_t p) {
    if (text.size() - p < keyword.size()) return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
      const char c = text[p + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != keyword[i]) return false;
    }
    return true;
  };
  size_t read = 0, write = 0;
  for (size_t p = text.find(keyword[0]); p != std::string::npos; p = text.find(keyword[0], p + 1)) {
    if (!at(p)) continue;
    const size_t end = text.find(terminator, p + keyword.size());
    if (end == std::string::npos) break;
    // Kept text moves down over the removed runs (never upwards: write stays behind read).
    if (write != read) std::copy(text.begin() + static_cast<std::ptrdiff_t>(read), text.begin() + static_cast<std::ptrdiff_t>(p),
                                 text.begin() + static_cast<std::ptrdiff_t>(write));
    write += p - read;
    read = end + 1;
    p = end;
  }
  if (read == 0) return;
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(read), text.end(), text.begin() + static_cast<std::ptrdiff_t>(write));
  text.resize(write + (text.size() - read));
}

}  // namespace

bool SplitSelectorList(const std::string& text, TStrings& items, char separator) {
  std::string t = Trim(DeleteChars(text, "\t\n\r"));
  if (!t.empty()) {
    size_t from = 0;
    for (;;) {
      size_t p = t.find(separator, from);
      items.Add(Trim(t.substr(from, p == std::string::npos ? std::string::npos : p - from)));
      if (p == std::string::npos) break;
      from = p + 1;
    }
  }
  return items.Count() > 0;
}

bool ExtractSelectors(const std::string& sheet, TStrings& items) { return ExtractSelectors(std::string(sheet), items); }

bool ExtractSelectors(std::string&& sheet, TStrings& items) {
  std::string text = std::move(sheet);
  StripCssComments(text, 0);
  if (text.find('@') != std::string::npos) {
    // Statements that end in ";" name no selector: without this the next rule's selector would
    // start with them ("@charset "UTF-8"; body").
    DeleteAtRuns(text, "@import", ';');
    DeleteAtRuns(text, "@charset", ';');
    DeleteAtRuns(text, "@namespace", ';');
    DeleteAtRuns(text, "@media", '{');
  }
  // Walk from rule to rule: a selector is what stands between the previous brace and a "{".
  size_t start = 0;
  for (;;) {
    size_t p = text.find('{', start);
    if (p == std::string::npos) break;
    size_t from = start;
    if (p > start) {
      size_t q = text.find_last_of("{}", p - 1);
      if (q != std::string::npos && q >= start) from = q + 1;
    }
    std::string selector = Trim(std::string_view(text).substr(from, p - from));
    if (!selector.empty()) items.Add(selector);
    size_t close = text.find('}', start);
    start = (close != std::string::npos && close > p) ? close + 1 : p + 1;
  }
  return items.Count() > 0;
}
