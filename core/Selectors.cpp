#include "core/Selectors.h"

#include <algorithm>
#include <string_view>

#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/StrUtils.h"

namespace {

// What stands in the place of each character of a comment, or of an at-rule's statement, where the
// characters keep their places (NestedRulePlaces): read as nothing in a selector (".a/**/.b" is
// ".a.b", as CSS reads it), as a blank elsewhere.
constexpr char kCommentMark = '\x03';

// Deletes every run that starts with the at-keyword (any letter case; Keyword in lower case) and
// ends with the first terminator after it, putting mark in its place (none: 0); a keyword without a
// terminator is left. One pass, in
// place: a sheet of thousands of @media blocks is neither copied nor lowered once per block (nor
// at all: under Wine every fresh buffer of a large sheet costs as much as a pass over it).
// With keepPlaces each run is overwritten with kCommentMark and the mark put at its end instead:
// every other character keeps its offset.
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
      std::fill(text.begin() + static_cast<std::ptrdiff_t>(p), text.begin() + static_cast<std::ptrdiff_t>(end + 1), kCommentMark);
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
  for (size_t i = from; i < selector.size();) {
    const char c = selector[i];
    // The set is a few characters: looked through here, not by a call for every character.
    if (std::find(chars.begin(), chars.end(), c) != chars.end()) return i;
    // Only escapes, quoted texts and brackets span more than their first character.
    i = c == '\\' || c == '"' || c == '\'' || c == '(' || c == '[' ? SelectorPartEnd(selector, i) : i + 1;
  }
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

// The length of the type selector a compound begins with ("a", "*", "svg|a"); 0 when it begins with
// a class, an id, a pseudo-class, an attribute test or "&".
size_t LeadingTypeLength(std::string_view compound) {
  if (compound.empty() || std::string_view(".#:[&").find(compound[0]) != std::string_view::npos) return 0;
  const size_t end = FindInSelector(compound, ".#:[&");
  return end == std::string_view::npos ? compound.size() : end;
}

// One selector nested in one selector of the parent, appended to out; complex: the parent holds a
// combinator, so where "&" is glued to a name before it ("div&") the parent goes in as ":is(parent)".
// A compound parent glued after a class (".x&" in "a") puts its type first ("a.x"), as the type
// selector must come first in a compound; glued after a type of the selector's own ("div&" in "a")
// it goes in as ":is(a)". False, with out cut short, once out would grow past limit.
bool NestedOne(const std::string& selector, const std::string& parent, bool complex, size_t limit, std::string& out) {
  const size_t begin = out.size();
  const size_t parentType = complex ? 0 : LeadingTypeLength(parent);
  // Where the compound being written began, and where those around it began ("(" opens another).
  size_t compound = out.size();
  std::vector<size_t> outer;
  bool any = false;
  for (size_t i = 0; i < selector.size();) {
    if (out.size() > limit) return false;
    const char c = selector[i];
    if (c == '\\' || c == '"' || c == '\'') {
      const size_t end = SelectorPartEnd(selector, i);
      out.append(selector, i, end - i);
      i = end;
      continue;
    }
    ++i;
    if (c != '&') {
      out += c;
      if (c == '(') {
        outer.push_back(compound);
        compound = out.size();
      } else if (c == ')' && !outer.empty()) {
        compound = outer.back();
        outer.pop_back();
      } else if (IsCombinatorOrBlank(c) || c == ',') {
        compound = out.size();
      }
      continue;
    }
    any = true;
    const bool glued = out.size() > compound;
    if (!glued) {
      out += parent;
    } else if (complex || (parentType > 0 && LeadingTypeLength(std::string_view(out).substr(compound)) > 0)) {
      out.append(":is(").append(parent).append(")");
    } else {
      out.insert(compound, parent, 0, parentType);
      out.append(parent, parentType, std::string::npos);
    }
  }
  // Without "&" the rule is the parent's descendant (a combinator first relates it to the parent).
  if (!any) out.insert(begin, parent + " ");
  return out.size() <= limit;
}

// NestedSelector of a selector and its parent, false (out left unfinished) once the expanded
// selector would be longer than limit: then it is not written out at all.
bool ExpandNested(std::string_view selector, std::string_view parent, size_t limit, std::string& out) {
  out.clear();
  const std::vector<std::string> own = SelectorListParts(selector);
  std::vector<std::string> parents = SelectorListParts(parent);
  if (parents.empty()) {
    out = SelectorSingleSpaced(selector);
    return out.size() <= limit;
  }
  constexpr size_t kMostExpanded = 64;
  if (parents.size() > 1 && parents.size() * std::max<size_t>(own.size(), 1) > kMostExpanded) {
    std::string list;
    for (const std::string& p : parents) list += (list.empty() ? "" : ", ") + p;
    parents.assign(1, ":is(" + list + ")");
  }
  for (const std::string& s : own) {
    for (const std::string& p : parents) {
      if (!out.empty()) out += ", ";
      if (!NestedOne(s, p, FindInSelector(p, " >+~") != std::string::npos, limit, out)) return false;
    }
  }
  return true;
}

// A nested selector kept as written, where its expansion would be too long: each of its selectors
// without "&" gets one first, so that it still reads as nested ("& .x", not the plain ".x").
std::string WrittenNested(std::string_view selector) {
  std::string out;
  for (const std::string& s : SelectorListParts(selector)) {
    if (!out.empty()) out += ", ";
    if (FindInSelector(s, "&") == std::string::npos) out += "& ";
    out += s;
  }
  return out;
}

}  // namespace

std::string NestedSelector(std::string_view selector, std::string_view parent) {
  std::string out;
  ExpandNested(selector, parent, std::string::npos, out);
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

// The longest a nested selector is written out with its parents' selectors put in. A longer one is
// kept as written (WrittenNested), and so are the rules nested in it: a chain of "& & {" doubles
// its selector at each level, and a deep chain of descendants grows by a level's selector at each,
// so that reading a sheet would otherwise grow with its depth rather than its size.
constexpr size_t kMostExpandedSelector = 1024;

// The selector written between from and open, trimmed, comments read as nothing.
std::string SelectorText(const std::string& text, size_t from, size_t open) {
  std::string selector = Trim(std::string_view(text).substr(from, open - from));
  if (selector.find(kCommentMark) != std::string::npos) selector.erase(std::remove(selector.begin(), selector.end(), kCommentMark), selector.end());
  return selector;
}

// What WalkRules tells: a style rule's "{" (Rule: its selector with its parents' put in, the offsets
// its text began at and of its "{", whether it is nested in a style rule), each run of a style rule's
// own declarations (Declarations: before, between and after the rules nested in it, and in an
// at-rule's block inside it), and, for a reader that sets AtBlocks, each at-rule's block (AtBlock:
// false passes over it whole; AtBlockEnd at the "}" of one read). Without AtBlocks an at-rule at the
// top is a Rule of its head, as ExtractSelectors lists it, and one inside a rule holds that rule's.
// Statements: at the top, a ";" ends an at-rule's statement ("@layer a, b;"), which names no
// selector (AtStatement: its text, without the ";"). Unset, such text begins the next selector.
struct TRuleWalkReader {
  static constexpr bool AtBlocks = false, Statements = true;
  void Rule(std::string&&, size_t, size_t, bool) {}
  void Declarations(const TSelectorBlock&, size_t, size_t) {}
  bool AtBlock(std::string_view) { return true; }
  void AtBlockEnd() {}
  void AtStatement(std::string_view) {}
};
template <class Add>
struct TAddReader : TRuleWalkReader {
  explicit TAddReader(Add a) : add(std::move(a)) {}
  void Rule(std::string&& selector, size_t from, size_t open, bool nested) { add(std::move(selector), from, open, nested); }
  Add add;
};

// Past the "}" that closes the block whose "{" is at open (quoted texts skipped); the text's end when
// none does.
size_t PastBlock(const std::string& text, size_t open) {
  int depth = 0;
  for (size_t k = open; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '"' || c == '\'') {
      if (const size_t end = CssStringEnd(text, k); end != std::string::npos) k = end;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return k + 1;
    }
  }
  return text.size();
}

// Walks from rule to rule, keeping the blocks open, and tells the reader (TRuleWalkReader) what it
// meets: a selector is what stands between the previous brace and a "{" (inside a style rule, also
// between a ";" and it: declarations come first). A block whose "{" has the group mark before it, or
// no selector, holds the rules of the block around it.
// True when the text ends in a quoted text begun inside a rule, on its last line (the next piece
// may hold its partner).
template <class Reader>
bool WalkRules(const std::string& text, Reader& reader, std::vector<TSelectorBlock>& blocks) {
  bool quoteOpen = false;
  size_t from = 0;      // where the text before the next "{" began
  size_t ownFrom = 0;   // where the innermost block's own declarations since its last brace began
  const size_t n = text.size();
  auto inRule = [&] { return !blocks.empty() && !blocks.back().Selector.empty(); };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if ((c == '"' || c == '\'') && !blocks.empty()) {
      // Inside a rule a brace or ";" in a quoted text ("content: '{'") ends nothing; a quote with no
      // partner on its line opens no text. (At the top, a quote's brace opens a block, as it did.)
      const size_t end = CssStringEnd(text, i);
      if (end != std::string::npos) i = end;
      else if (text.find('\n', i) == std::string::npos) quoteOpen = true;
    } else if (c == '}') {
      if (!blocks.empty()) {
        if (inRule()) reader.Declarations(blocks.back(), ownFrom, i);
        const bool atRule = blocks.back().AtRule;
        blocks.pop_back();
        if (atRule) reader.AtBlockEnd();
      }
      from = ownFrom = i + 1;
    } else if (c == ';') {
      // Declarations end here: only inside a rule (at the top such text belongs to the next selector,
      // as it always did, but for a reader of statements).
      if (inRule()) {
        from = i + 1;
      } else if constexpr (Reader::Statements) {
        size_t at = from;
        while (at < i && (static_cast<unsigned char>(text[at]) <= ' ' || text[at] == kCommentMark)) ++at;
        if (at < i && text[at] == '@') {
          reader.AtStatement(SelectorText(text, at, i));
          from = i + 1;
        }
      }
    } else if (c == '{') {
      if (inRule()) reader.Declarations(blocks.back(), ownFrom, from);
      const size_t selectorFrom = from;
      const std::string parent = blocks.empty() ? std::string() : blocks.back().Selector;
      const bool parentWritten = !blocks.empty() && blocks.back().Written;
      std::string selector;
      if (i == 0 || text[i - 1] != kSelectorGroupMark) selector = SelectorText(text, from, i);
      from = ownFrom = i + 1;
      if (selector.empty()) {
        blocks.push_back({parent, parentWritten});
      } else if (selector[0] == '@' && Reader::AtBlocks) {
        if (!reader.AtBlock(selector)) {
          i = PastBlock(text, i) - 1;
          from = ownFrom = i + 1;
          continue;
        }
        blocks.push_back({parent, parentWritten, true});
      } else if (parent.empty()) {
        // At the top: as written (an at-rule head left in the text, "@font-face", too). One that
        // holds a quoted brace (a quote read inside an at-rule's block) is shown by no list either.
        if (selector.find_first_of("{}") == std::string::npos) reader.Rule(std::string(selector), selectorFrom, i, false);
        blocks.push_back({selector[0] == '@' ? std::string() : std::move(selector)});
      } else if (selector[0] == '@') {
        blocks.push_back({parent, parentWritten});  // an at-rule inside a rule: what it holds is the rule's
      } else {
        std::string nestedSelector;
        const bool written = parentWritten || !ExpandNested(selector, parent, kMostExpandedSelector, nestedSelector);
        if (written) nestedSelector = WrittenNested(selector);
        if (nestedSelector.empty()) {
          // Commas alone name no selector: what the block holds is the rule's, as for an at-rule's.
          blocks.push_back({parent, parentWritten});
          continue;
        }
        // A brace quoted in a nested selector ("[title='{']") is shown by no list.
        if (nestedSelector.find_first_of("{}") == std::string::npos) reader.Rule(std::string(nestedSelector), selectorFrom, i, true);
        blocks.push_back({std::move(nestedSelector), written});
      }
    }
  }
  // A rule left open at the end holds the declarations up to it.
  if (inRule()) reader.Declarations(blocks.back(), ownFrom, n);
  return quoteOpen;
}

// WalkRules of a reader that takes the rules' selectors only.
template <class Add>
bool WalkRuleSelectors(const std::string& text, Add add, std::vector<TSelectorBlock>& blocks) {
  TAddReader<Add> reader(std::move(add));
  return WalkRules(text, reader, blocks);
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
  WalkRuleSelectors(text, [&](std::string&& selector, size_t, size_t, bool) { items.Add(selector); }, blocks);
  return items.Count() > 0;
}

namespace {
// Comments overwritten with kCommentMark where StripCssComments takes them out: every other
// character keeps its place, and the text reads as the one without them (a "/" just before a
// comment and a "*" just after it open one more, as there).
void MarkComments(std::string& text) {
  if (text.find('*') == std::string::npos) return;
  const size_t n = text.size();
  auto mark = [&](size_t from, size_t to) { std::fill(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(to), kCommentMark); };
  size_t s = text.find("/*");
  if (s == std::string::npos) {
    if (const size_t p = text.find("*/"); p != std::string::npos) mark(0, p + 2);
    return;
  }
  for (; s != std::string::npos; s = text.find("/*", s)) {
    size_t e = text.find("*/", s + 2);
    size_t to = e == std::string::npos ? n : e + 2;
    mark(s, to);
    while (to < n && text[to] == '*') {
      size_t kept = s;
      while (kept > 0 && text[kept - 1] == kCommentMark) --kept;
      if (kept == 0 || text[kept - 1] != '/') break;
      text[kept - 1] = kCommentMark;
      e = text.find("*/", to + 1);
      const size_t next = e == std::string::npos ? n : e + 2;
      mark(to, next);
      to = next;
    }
    s = to;
  }
}
}  // namespace

std::vector<TNestedRulePlace> NestedRulePlaces(std::string sheet) {
  // Read as ExtractSelectors reads it, with comments and at-rule statements marked or blanked, not
  // taken out.
  MarkComments(sheet);
  if (sheet.find('@') != std::string::npos)
    for (const TAtRun& run : kAtRuns) DeleteAtRuns(sheet, run.Keyword, run.Terminator, run.Mark, true);
  std::vector<TNestedRulePlace> places;
  std::vector<TSelectorBlock> blocks;
  WalkRuleSelectors(
      sheet,
      [&](std::string&& selector, size_t from, size_t open, bool nested) {
        if (!nested) return;
        while (from < open && (IsSelectorSpace(sheet[from]) || sheet[from] == kCommentMark)) ++from;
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
  WalkRuleSelectors(text, [](std::string&&, size_t, size_t, bool) {}, blocks);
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
  if (WalkRuleSelectors(text, [&](std::string&& selector, size_t, size_t, bool) { found.push_back(std::move(selector)); },
                blocks) &&
      !last)
    return false;
  pieces.CommentOpened = pieces.CommentOpened || opens;
  pieces.Blocks = std::move(blocks);
  for (const std::string& selector : found) items.Add(selector);
  return true;
}

namespace {
// WalkRules telling a flat reader the runs of declarations and the at-rules' blocks.
struct TFlatWalkReader : TRuleWalkReader {
  static constexpr bool AtBlocks = true, Statements = true;
  TFlatWalkReader(const std::string& t, TFlatRuleReader& r) : text(t), reader(r) {}
  void Declarations(const TSelectorBlock& block, size_t from, size_t to) {
    own.assign(text, from, to - from);
    bool any = false;
    for (char& c : own) {
      if (c == kCommentMark) c = ' ';
      else any = any || static_cast<unsigned char>(c) > ' ';
    }
    // A rule with nothing in it is a rule all the same; blanks beside its nested rules are none.
    if (any || (from > 0 && text[from - 1] == '{' && to < text.size() && text[to] == '}')) reader.Declarations(block.Selector, own);
  }
  bool AtBlock(std::string_view head) { return reader.AtBlock(head); }
  void AtBlockEnd() { reader.AtBlockEnd(); }
  void AtStatement(std::string_view statement) { reader.AtStatement(statement); }
  const std::string& text;
  TFlatRuleReader& reader;
  std::string own;
};
}  // namespace

void ReadFlatRules(std::string sheet, TFlatRuleReader& reader) {
  MarkComments(sheet);
  TFlatWalkReader walk(sheet, reader);
  std::vector<TSelectorBlock> blocks;
  WalkRules(sheet, walk, blocks);
  // Blocks the sheet leaves open end with it.
  for (const TSelectorBlock& block : blocks)
    if (block.AtRule) reader.AtBlockEnd();
}
