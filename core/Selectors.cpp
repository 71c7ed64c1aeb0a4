#include "core/Selectors.h"

#include <algorithm>
#include <string_view>

#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/StrUtils.h"

namespace {

// Deletes every run that starts with the at-keyword (any letter case; Keyword in lower case) and
// ends with the first terminator after it, putting mark in its place (none: 0); a keyword without a
// terminator is left. One pass, in
// place: a sheet of thousands of @media blocks is neither copied nor lowered once per block (nor
// at all: under Wine every fresh buffer of a large sheet costs as much as a pass over it).
// With keepPlaces each run is overwritten with blanks and the mark put at its end instead: every
// other character keeps its offset.
void DeleteAtRuns(std::string& text, std::string_view keyword, char terminator, std::string_view mark,
                  bool keepPlaces = false) {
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
    if (keepPlaces) {
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(p), text.begin() + static_cast<std::ptrdiff_t>(end + 1), ' ');
      std::copy(mark.begin(), mark.end(), text.begin() + static_cast<std::ptrdiff_t>(end + 1 - mark.size()));
      p = end;
      continue;
    }
    // Kept text moves down over the removed runs (never upwards: write stays behind read).
    if (write != read) std::copy(text.begin() + static_cast<std::ptrdiff_t>(read), text.begin() + static_cast<std::ptrdiff_t>(p),
                                 text.begin() + static_cast<std::ptrdiff_t>(write));
    write += p - read;
    // The mark is never longer than the run it stands for.
    for (char m : mark) text[write++] = m;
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

namespace {

// The selectors of a list, single-spaced and trimmed, split at its own commas.
std::vector<std::string> SelectorListParts(std::string_view list) {
  const std::string t = SelectorSingleSpaced(list);
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t p = FindInSelector(t, ",", from);
    std::string part = Trim(std::string_view(t).substr(from, p == std::string::npos ? std::string::npos : p - from));
    if (!part.empty()) parts.push_back(std::move(part));
    if (p == std::string::npos) break;
    from = p + 1;
  }
  return parts;
}

bool IsCombinatorOrBlank(char c) { return c == ' ' || c == '>' || c == '+' || c == '~'; }

// One selector nested in one selector of the parent; complex: the parent holds a combinator, so where
// "&" is glued to a name before it ("div&") the parent goes in as ":is(parent)".
std::string NestedOne(const std::string& selector, const std::string& parent, const std::string& wrapped,
                      bool complex) {
  std::string out;
  bool any = false;
  for (size_t i = 0; i < selector.size();) {
    const char c = selector[i];
    if (c == '\\' || c == '"' || c == '\'') {
      const size_t end = SelectorPartEnd(selector, i);
      out.append(selector, i, end - i);
      i = end;
      continue;
    }
    if (c != '&') {
      out += c;
      ++i;
      continue;
    }
    any = true;
    const bool glued = !out.empty() && !IsCombinatorOrBlank(out.back()) && out.back() != '(' && out.back() != ',';
    out += complex && glued ? wrapped : parent;
    ++i;
  }
  // Without "&" the rule is the parent's descendant (a combinator first relates it to the parent).
  if (!any) return parent + " " + selector;
  return out;
}

}  // namespace

std::string NestedSelector(std::string_view selector, std::string_view parent) {
  const std::vector<std::string> own = SelectorListParts(selector);
  std::vector<std::string> parents = SelectorListParts(parent);
  if (parents.empty()) return SelectorSingleSpaced(selector);
  constexpr size_t kMostExpanded = 64;
  if (parents.size() > 1 && parents.size() * std::max<size_t>(own.size(), 1) > kMostExpanded) {
    std::string list;
    for (const std::string& p : parents) list += (list.empty() ? "" : ", ") + p;
    parents.assign(1, ":is(" + list + ")");
  }
  std::string out;
  for (const std::string& s : own) {
    for (const std::string& p : parents) {
      const bool complex = FindInSelector(p, " >+~") != std::string::npos;
      if (!out.empty()) out += ", ";
      out += NestedOne(s, p, complex ? ":is(" + p + ")" : p, complex);
    }
  }
  return out;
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
  std::string_view Mark;  // what stands in its place
};
constexpr char kGroupOpen[] = {kSelectorGroupMark, '{'};
constexpr TAtRun kAtRuns[] = {{"@import", ';', {}},
                              {"@charset", ';', {}},
                              {"@namespace", ';', {}},
                              {"@media", '{', std::string_view(kGroupOpen, 2)}};

// Put after a piece while its comments go: a character no comment's "/*" or "*/" holds.
constexpr char kPieceEnd = '\x01';

// Walks from rule to rule, keeping the blocks open: a selector is what stands between the previous
// brace and a "{" (inside a style rule, also between a ";" and it: declarations come first). Each one
// goes to add, with its parents' selectors put in, the offsets its text began at and of its "{", and
// whether it is nested in a style rule. A block whose "{" has the group mark before it,
// or no selector, holds the rules of the block around it.
// True when the text ends in a quoted text begun inside a rule, on its last line (the next piece
// may hold its partner).
template <class Add>
bool WalkRules(const std::string& text, Add add, std::vector<TSelectorBlock>& blocks) {
  bool quoteOpen = false;
  size_t from = 0;  // where the text before the next "{" began
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if ((c == '"' || c == '\'') && !blocks.empty()) {
      // Inside a rule a brace or ";" in a quoted text ("content: '{'") ends nothing; a quote with no
      // partner on its line opens no text. (At the top, a quote's brace opens a block, as it did.)
      const size_t end = CssStringEnd(text, i);
      if (end != std::string::npos) i = end;
      else if (text.find('\n', i) == std::string::npos) quoteOpen = true;
    } else if (c == '}') {
      if (!blocks.empty()) blocks.pop_back();
      from = i + 1;
    } else if (c == ';') {
      // Declarations end here: only inside a rule (at the top such text belongs to the next selector,
      // as it always did).
      if (!blocks.empty() && !blocks.back().Selector.empty()) from = i + 1;
    } else if (c == '{') {
      const std::string parent = blocks.empty() ? std::string() : blocks.back().Selector;
      std::string selector;
      if (i == 0 || text[i - 1] != kSelectorGroupMark) selector = Trim(std::string_view(text).substr(from, i - from));
      if (selector.empty()) {
        blocks.push_back({parent});
      } else if (parent.empty()) {
        // At the top: as written (an at-rule head left in the text, "@font-face", too).
        add(std::string(selector), from, i, false);
        blocks.push_back({selector[0] == '@' ? std::string() : std::move(selector)});
      } else if (selector[0] == '@') {
        blocks.push_back({parent});  // an at-rule inside a rule: what it holds is the rule's
      } else {
        std::string nested = NestedSelector(selector, parent);
        // A brace quoted in a nested selector ("[title='{']") is shown by no list.
        if (nested.find_first_of("{}") == std::string::npos) add(std::string(nested), from, i, true);
        blocks.push_back({std::move(nested)});
      }
      from = i + 1;
    }
  }
  return quoteOpen;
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
    for (const TAtRun& run : kAtRuns) DeleteAtRuns(text, run.Keyword, run.Terminator, run.Mark);
  }
  std::vector<TSelectorBlock> blocks;
  WalkRules(text, [&](std::string&& selector, size_t, size_t, bool) { items.Add(selector); }, blocks);
  return items.Count() > 0;
}

std::vector<TNestedRulePlace> NestedRulePlaces(std::string sheet) {
  // Read as ExtractSelectors reads it, with comments and at-rule statements blanked, not taken out.
  StripCssComments(sheet, cssBlankComments);
  if (sheet.find('@') != std::string::npos)
    for (const TAtRun& run : kAtRuns) DeleteAtRuns(sheet, run.Keyword, run.Terminator, run.Mark, true);
  std::vector<TNestedRulePlace> places;
  std::vector<TSelectorBlock> blocks;
  WalkRules(
      sheet,
      [&](std::string&& selector, size_t from, size_t open, bool nested) {
        if (!nested) return;
        while (from < open && IsSelectorSpace(sheet[from])) ++from;
        places.push_back({std::move(selector), from, open});
      },
      blocks);
  return places;
}

std::string SelectorOfRuleAtEnd(std::string text) {
  // Read as ExtractSelectors reads a sheet: the blocks left open at the end are the rule's and its
  // parents'.
  StripCssComments(text, 0);
  if (text.find('@') != std::string::npos)
    for (const TAtRun& run : kAtRuns) DeleteAtRuns(text, run.Keyword, run.Terminator, run.Mark);
  std::vector<TSelectorBlock> blocks;
  WalkRules(text, [](std::string&&, size_t, size_t, bool) {}, blocks);
  return blocks.empty() ? std::string() : std::move(blocks.back().Selector);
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
      pieces.Blocks.clear();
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
      DeleteAtRuns(text, run.Keyword, run.Terminator, run.Mark);
    }
  }
  // The blocks left open go on into the next piece. A quote on the last line that finds no partner
  // in the piece may find it in the next one: its braces are text, so the piece cannot end there.
  std::vector<TSelectorBlock> blocks = pieces.Blocks;
  std::vector<std::string> found;
  if (WalkRules(text, [&](std::string&& selector, size_t, size_t, bool) { found.push_back(std::move(selector)); },
                blocks) &&
      !last)
    return false;
  pieces.CommentOpened = pieces.CommentOpened || opens;
  pieces.Blocks = std::move(blocks);
  for (const std::string& selector : found) items.Add(selector);
  return true;
}
