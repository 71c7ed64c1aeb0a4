#include "core/Selectors.h"

#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/StrUtils.h"

namespace {

// Deletes every run that starts with the at-keyword (any letter case) and ends with the first
// terminator after it; a keyword without a terminator is left. One pass: a sheet of thousands of
// @media blocks must not be copied and lowered once per block.
void DeleteAtRuns(std::string& text, const std::string& keyword, char terminator) {
  const std::string lower = LowerCase(text);
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = lower.find(keyword, from);
    if (at == std::string::npos) break;
    const size_t end = text.find(terminator, at + keyword.size());
    if (end == std::string::npos) break;
    if (out.empty()) out.reserve(text.size());
    out.append(text, from, at - from);
    from = end + 1;
  }
  if (from == 0) return;
  out.append(text, from, std::string::npos);
  text.swap(out);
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

bool ExtractSelectors(const std::string& sheet, TStrings& items) {
  std::string text = sheet;
  StripCssComments(text, 0);
  if (text.find('@') != std::string::npos) {
    DeleteAtRuns(text, "@import", ';');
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
    std::string selector = Trim(text.substr(from, p - from));
    if (!selector.empty()) items.Add(selector);
    size_t close = text.find('}', start);
    start = (close != std::string::npos && close > p) ? close + 1 : p + 1;
  }
  return items.Count() > 0;
}
