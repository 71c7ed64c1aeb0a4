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

namespace {
// White space as CSS counts it between the parts of a selector.
bool IsSelectorSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
}  // namespace

bool SelectorNeedsSpacing(std::string_view selector) {
  // Quotes and escapes keep what they hold: such a selector is read the long way.
  if (selector.find_first_of("\\\"'") != std::string_view::npos) return SelectorSingleSpaced(selector) != selector;
  if (selector.empty()) return false;
  if (IsSelectorSpace(selector.front()) || IsSelectorSpace(selector.back())) return true;
  for (size_t i = 0; i + 1 < selector.size(); ++i) {
    const char c = selector[i];
    if (IsSelectorSpace(c) && (c != ' ' || IsSelectorSpace(selector[i + 1]))) return true;
  }
  return false;
}

std::string SelectorSingleSpaced(std::string_view selector) {
  std::string out;
  out.reserve(selector.size());
  bool blank = false;  // a run of white space waits to be written as one blank
  for (size_t i = 0; i < selector.size(); ++i) {
    const char c = selector[i];
    if (IsSelectorSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    if (c == '\\' || c == '"' || c == '\'') {
      // An escaped blank is part of a name, and a quoted text (an attribute's value) keeps its
      // blanks; one left open runs to the end.
      const size_t end = SelectorPartEnd(selector, i);
      out.append(selector.substr(i, end - i));
      i = end - 1;
    } else {
      out += c;
    }
  }
  return out;
}

size_t SelectorPartEnd(std::string_view selector, size_t i) {
  const size_t n = selector.size();
  const char c = selector[i];
  if (c == '\\') return std::min(i + 2, n);
  if (c == '"' || c == '\'') {
    for (size_t k = i + 1; k < n; ++k) {
      if (selector[k] == '\\') ++k;
      else if (selector[k] == c) return k + 1;
    }
    return n;
  }
  if (c != '(' && c != '[') return i + 1;
  // The closers still awaited, the innermost last.
  std::string closers(1, c == '(' ? ')' : ']');
  for (size_t k = i + 1; k < n;) {
    const char d = selector[k];
    if (d == '\\' || d == '"' || d == '\'') {
      k = SelectorPartEnd(selector, k);
      continue;
    }
    if (d == '(' || d == '[') {
      closers += d == '(' ? ')' : ']';
    } else if (d == closers.back()) {
      closers.pop_back();
      if (closers.empty()) return k + 1;
    }
    ++k;
  }
  return n;
}

size_t FindInSelector(std::string_view selector, std::string_view chars, size_t from) {
  for (size_t i = from; i < selector.size(); i = SelectorPartEnd(selector, i))
    if (chars.find(selector[i]) != std::string_view::npos) return i;
  return std::string_view::npos;
}

bool SplitSelectorList(const std::string& text, TStrings& items, char separator) {
  const std::string t = SelectorSingleSpaced(text);
  if (!t.empty()) {
    size_t from = 0;
    for (;;) {
      size_t p = FindInSelector(t, std::string_view(&separator, 1), from);
      items.Add(Trim(t.substr(from, p == std::string::npos ? std::string::npos : p - from)));
      if (p == std::string::npos) break;
      from = p + 1;
    }
  }
  return items.Count() > 0;
}

bool ExtractSelectors(const std::string& sheet, TStrings& items) { return ExtractSelectors(std::string(sheet), items); }

namespace {

// The at-runs ExtractSelectors takes out (after the comments), in this order.
struct TAtRun {
  std::string_view Keyword;
  char Terminator;
};
constexpr TAtRun kAtRuns[] = {{"@import", ';'}, {"@charset", ';'}, {"@namespace", ';'}, {"@media", '{'}};

// Put after a piece while its comments go: a character no comment's "/*" or "*/" holds.
constexpr char kPieceEnd = '\x01';

// Walks from rule to rule: a selector is what stands between the previous brace and a "{". Each one
// goes to add; the place the walk stopped at is returned. Behind: the text follows one where the walk
// stopped before a "}" (it went on from just past a "{"), so the first rule's "}" is not looked for.
template <class Add>
size_t WalkRules(const std::string& text, Add add, bool behind = false) {
  size_t start = 0;
  for (;; behind = false) {
    size_t p = text.find('{', start);
    if (p == std::string::npos) break;
    size_t from = start;
    if (p > start) {
      size_t q = text.find_last_of("{}", p - 1);
      if (q != std::string::npos && q >= start) from = q + 1;
    }
    std::string selector = Trim(std::string_view(text).substr(from, p - from));
    if (!selector.empty()) add(std::move(selector));
    size_t close = behind ? std::string::npos : text.find('}', start);
    start = (close != std::string::npos && close > p) ? close + 1 : p + 1;
  }
  return start;
}

// Whether an at-run of the text would still be open at its end: its keyword (in any letter case)
// stands after the last terminator.
bool AtRunOpen(const std::string& text, const TAtRun& run) {
  const size_t last = text.rfind(run.Terminator);
  const size_t from = last == std::string::npos ? 0 : last + 1;
  for (size_t p = text.find(run.Keyword[0], from); p != std::string::npos; p = text.find(run.Keyword[0], p + 1)) {
    if (text.size() - p < run.Keyword.size()) return false;
    size_t i = 1;
    while (i < run.Keyword.size()) {
      const char c = text[p + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != run.Keyword[i]) break;
      ++i;
    }
    if (i == run.Keyword.size()) return true;
  }
  return false;
}

}  // namespace

bool ExtractSelectors(std::string&& sheet, TStrings& items) {
  std::string text = std::move(sheet);
  StripCssComments(text, 0);
  if (text.find('@') != std::string::npos) {
    // Statements that end in ";" name no selector: without this the next rule's selector would
    // start with them ("@charset "UTF-8"; body").
    for (const TAtRun& run : kAtRuns) DeleteAtRuns(text, run.Keyword, run.Terminator);
  }
  WalkRules(text, [&](std::string&& selector) { items.Add(selector); });
  return items.Count() > 0;
}

bool ExtractPieceSelectors(std::string&& piece, TStrings& items, TSelectorPieces& pieces, bool last) {
  std::string text = std::move(piece);
  if (pieces.FirstItem < 0) pieces.FirstItem = items.Count();
  const bool opens = text.find("/*") != std::string::npos;
  if (!opens && text.find("*/") != std::string::npos) {
    // A sheet that holds a "*/" but no "/*" begins with a comment ending at that "*/". When an
    // earlier piece opened a comment, this one has none to end (the empty comment put first keeps
    // its "*/" as text); else a later piece may open one, and only the last piece knows: then what
    // the earlier pieces gave was inside that comment.
    if (pieces.CommentOpened) {
      text.insert(0, "/**/");
    } else if (!last) {
      return false;
    } else {
      for (int i = items.Count() - 1; i >= pieces.FirstItem; --i) items.Delete(i);
      pieces.WalkBehind = false;
    }
  }
  // A comment running on past the piece takes the mark put after its last "}" with it.
  if (!last) text += kPieceEnd;
  StripCssComments(text, 0);
  if (!last) {
    if (text.empty() || text.back() != kPieceEnd) return false;
    text.pop_back();
  }
  if (text.find('@') != std::string::npos) {
    for (const TAtRun& run : kAtRuns) {
      if (!last && AtRunOpen(text, run)) return false;
      DeleteAtRuns(text, run.Keyword, run.Terminator);
    }
  }
  pieces.CommentOpened = pieces.CommentOpened || opens;
  // The walk of the whole sheet goes on from just past the piece when this one's ended there; else it
  // went on from past the last "{" before the piece's last "}", which the next piece's first rule
  // then does not look for.
  const size_t stop =
      WalkRules(text, [&](std::string&& selector) { items.Add(selector); }, pieces.WalkBehind);
  pieces.WalkBehind = stop != text.size();
  return true;
}
