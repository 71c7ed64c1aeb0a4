#include "app/inspector/SelectorTreeModel.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/Digest.h"
#include "core/Selectors.h"

namespace {
// Texts that differ only in the case of ASCII letters are one selector whatever the locale: they
// are thinned out before the locale is asked.
struct FoldedHash {
  size_t operator()(std::string_view s) const {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
      if (x != y) return false;
    }
    return true;
  }
};
}  // namespace

namespace {

// Past a comment or a quoted text that begins at i; i itself when none does.
size_t PastCommentOrQuote(const std::string& s, size_t i) {
  if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '*') {
    const size_t end = s.find("*/", i + 2);
    return end == std::string::npos ? s.size() : end + 2;
  }
  if (s[i] == '"' || s[i] == '\'') {
    // A quote ends at its partner or at the end of the line (an unclosed one ends nothing more).
    for (size_t k = i + 1; k < s.size(); ++k) {
      if (s[k] == '\\') ++k;
      else if (s[k] == s[i]) return k + 1;
      else if (s[k] == '\n') return k;
    }
    return s.size();
  }
  return i;
}

// Takes the sheet's at-rules out, as described for ExtractRuleSelectors; a blank stands where each
// was. What is kept is never longer than what was read, so it is written over the sheet itself as
// it goes (a huge sheet is not held twice): the place written to never passes the place read.
// True when the last character was read on its own: outside comments, quotes and at-rules, so that
// what follows the sheet would be read afresh.
bool RemoveAtRules(std::string& sheet) {
  const size_t n = sheet.size();
  size_t w = 0;  // where the next kept character goes; at most i
  auto keep = [&](size_t from, size_t count) {
    if (w != from) std::memmove(&sheet[w], &sheet[from], count);
    w += count;
  };
  char last = '}';  // the last character that counts: an at-rule begins a statement
  size_t i = 0;
  bool plain = false;  // the last character read was read on its own
  while (i < n) {
    plain = false;
    const size_t past = PastCommentOrQuote(sheet, i);
    if (past != i) {
      if (sheet[i] != '/') last = sheet[i];
      keep(i, past - i);
      i = past;
      continue;
    }
    const char c = sheet[i];
    if (c != '@' || (last != '{' && last != '}' && last != ';')) {
      sheet[w++] = c;
      if (!std::isspace(static_cast<unsigned char>(c))) last = c;
      ++i;
      plain = true;
      continue;
    }
    std::string name;
    size_t k = i + 1;
    while (k < n && (std::isalnum(static_cast<unsigned char>(sheet[k])) || sheet[k] == '-' || sheet[k] == '_'))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(sheet[k++])));
    // The head ends at its block's "{" or at the ";" of a statement.
    int parens = 0;
    while (k < n) {
      const size_t over = PastCommentOrQuote(sheet, k);
      if (over != k) {
        k = over;
        continue;
      }
      if (sheet[k] == '(') ++parens;
      else if (sheet[k] == ')' && parens > 0) --parens;
      else if (parens == 0 && (sheet[k] == '{' || sheet[k] == ';' || sheet[k] == '}')) break;
      ++k;
    }
    // From here on nothing before k is read again: the blank may go over the "@".
    if (k >= n || sheet[k] != '{') {
      // A statement (or a head cut off by the end of its block or of the sheet).
      i = k < n && sheet[k] == ';' ? k + 1 : k;
      sheet[w++] = ' ';
      last = ';';
      continue;
    }
    // At-rules whose blocks hold style rules: only their heads go.
    if (AtRuleHoldsStyleRules(name)) {
      // The rules inside stay, and the block keeps its place among the rules around it (inside a
      // rule, what it holds is that rule's). The head is at least "@" before its "{": the mark fits.
      sheet[w++] = kSelectorGroupMark;
      sheet[w++] = '{';
      i = k + 1;
      last = '{';
      continue;
    }
    // The whole block goes: keyframe steps, descriptors.
    int depth = 0;
    while (k < n) {
      const size_t over = PastCommentOrQuote(sheet, k);
      if (over != k) {
        k = over;
        continue;
      }
      if (sheet[k] == '{') ++depth;
      else if (sheet[k] == '}' && --depth == 0) break;
      ++k;
    }
    sheet[w++] = ' ';
    i = k < n ? k + 1 : n;
    last = '}';
  }
  sheet.resize(w);
  return plain;
}

}  // namespace

bool ExtractRuleSelectors(const std::string& sheet, TStrings& Items) {
  return ExtractRuleSelectors(std::string(sheet), Items);
}

bool ExtractRuleSelectors(std::string&& sheet, TStrings& Items) {
  if (sheet.find('@') != std::string::npos) RemoveAtRules(sheet);
  return ExtractSelectors(std::move(sheet), Items);
}

bool ExtractRuleSelectorsInPieces(std::string_view sheet, TStrings& Items, size_t pieceSize) {
  return ExtractRuleSelectorsInPieces(TStringTextSource(sheet), Items, pieceSize);
}

bool ExtractRuleSelectorsInPieces(const TTextSource& sheet, TStrings& Items, size_t pieceSize) {
  pieceSize = std::max<size_t>(pieceSize, 1);
  const size_t size = sheet.Size();
  // A sheet without "@" has no at-rules to take out, and nothing of that pass carries over a piece's end.
  const bool atRules = SourceHolds(sheet, '@');
  TSelectorPieces pieces;
  size_t from = 0, want = pieceSize;
  // The sheet from `from` on as far as it was read: what a piece that ends earlier leaves begins the
  // next one, and a piece tried again longer is not read again.
  std::string window;
  while (from < size) {
    const size_t rest = size - from;
    if (rest <= want) {
      std::string piece = std::move(window);
      sheet.AppendRange(piece, from + piece.size(), rest - piece.size());
      if (atRules) RemoveAtRules(piece);
      ExtractPieceSelectors(std::move(piece), Items, pieces, true);
      break;
    }
    if (window.size() < want) sheet.AppendRange(window, from + window.size(), want - window.size());
    // Each piece ends in the last "}" it can hold; one after which the sheet's reading would not go on
    // afresh (a comment, a quote, a block left open) is tried again twice as long.
    const size_t end = window.rfind('}', want - 1);
    if (end == std::string::npos) {
      want *= 2;
      continue;
    }
    std::string piece(window, 0, end + 1);
    if ((!atRules || RemoveAtRules(piece)) && ExtractPieceSelectors(std::move(piece), Items, pieces, false)) {
      window.erase(0, end + 1);
      from += end + 1;
      want = pieceSize;
    } else {
      want *= 2;
    }
  }
  return Items.Count() > 0;
}

int SelectorKind(const std::string& selector) {
  if (selector.find('.') != std::string::npos) return selkind::Class;
  if (selector.find('#') != std::string::npos) return selkind::ID;
  return selkind::Element;
}

std::string SelectorDisplayText(const std::string& selector) {
  // Most selectors are shown as they are: no copies made for them.
  if (!SelectorNeedsSpacing(selector)) return selector;
  return SelectorSingleSpaced(selector);
}

TkqSelectorCache::TkqSelectorCache() {
  selectors_.SetCaseSensitive(false);
  selectors_.Duplicates = TDuplicates::dupIgnore;
}

void TkqSelectorCache::Clear() {
  selectors_.Clear();
  textSize_ = listCount_ = 0;
  textHash_ = listHash_ = 0;
}

bool TkqSelectorCache::ReadFrom(const std::string& sheet) const {
  return listCount_ > 0 && sheet.size() == textSize_ && DigestBytes(sheet) == textHash_;
}

namespace {
// The selectors as ExtractRuleSelectors gives them, in a plain vector: they are read from there by
// reference, not copied out one by one.
class TSelectorTexts : public TStrings {
public:
  std::vector<std::string> Items;
  int Count() const override { return static_cast<int>(Items.size()); }
  std::string Get(int index) const override { return Items[static_cast<size_t>(index)]; }
  void Insert(int index, const std::string& s) override { Items.insert(Items.begin() + index, s); }
  int Add(const std::string& s) override {
    Items.push_back(s);
    return Count() - 1;
  }
  void Delete(int index) override { Items.erase(Items.begin() + index); }
  void Clear() override { Items.clear(); }
};
}  // namespace

TkqSelectorChange TkqSelectorCache::Update(std::string sheet, bool force) {
  const uint64_t hash = DigestBytes(sheet);
  if (!force && listCount_ > 0 && sheet.size() == textSize_ && hash == textHash_) return TkqSelectorChange::Unchanged;
  const size_t size = sheet.size();
  TSelectorTexts raw;
  if (!ExtractRuleSelectors(std::move(sheet), raw)) {
    Clear();
    return TkqSelectorChange::NoSelectors;
  }
  // Sorted once by the locale's sort keys (one locale call per selector, not one per comparison)
  // and thinned out in one pass: a large sheet has tens of thousands of selectors. The first of
  // equal selectors (in the sheet's order) is the one kept. The selectors stay where they were read:
  // what is sorted are their places (a huge sheet has a million of them).
  // A selector is what its node shows: one written over two lines or with a tab is the same as the
  // one written with a blank. Most are shown as written; the others' texts are made once, here.
  std::unordered_map<const std::string*, std::string> spaced;
  for (const std::string& text : raw.Items)
    if (SelectorNeedsSpacing(text)) spaced.emplace(&text, SelectorSingleSpaced(text));
  auto shown = [&](const std::string* text) -> const std::string& {
    const auto it = spaced.find(text);
    return it == spaced.end() ? *text : it->second;
  };
  std::vector<const std::string*> texts;
  texts.reserve(raw.Items.size());
  {
    std::unordered_set<std::string_view, FoldedHash, FoldedEqual> seen;
    seen.reserve(raw.Items.size());
    for (const std::string& text : raw.Items)
      if (seen.insert(shown(&text)).second) texts.push_back(&text);
  }
  const size_t unique = texts.size();
  std::vector<std::string> keys(unique);
  std::vector<char> keyed(unique);
  for (size_t i = 0; i < unique; ++i) keyed[i] = AnsiSortKey(shown(texts[i]), true, keys[i]);
  // As AnsiCompareText compares the selectors: by their keys, or the slow way for one without.
  auto compare = [&](size_t a, size_t b) {
    return keyed[a] && keyed[b] ? keys[a].compare(keys[b]) : AnsiCompareText(shown(texts[a]), shown(texts[b]));
  };
  std::vector<size_t> order(unique);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return compare(a, b) < 0; });
  std::vector<const std::string*> found;
  found.reserve(unique);
  size_t last = unique;  // the place of the last selector kept
  for (size_t i : order) {
    if (last != unique && compare(last, i) == 0) continue;
    found.push_back(texts[i]);
    last = i;
  }
  std::vector<std::string>().swap(keys);
  // The list is compared with the last one by its print: its count and a hash of its texts in order.
  uint64_t listHash = 0x2545F4914F6CDD1Dull;
  for (const std::string* text : found) {
    listHash = (listHash ^ DigestBytes(*text)) * 0xFF51AFD7ED558CCDull;
    listHash ^= listHash >> 32;
  }
  const bool changed = force || found.size() != listCount_ || listHash != listHash_;
  // The prints are kept either way: typing that leaves the selectors alone is not read twice.
  textSize_ = size;
  textHash_ = hash;
  listCount_ = found.size();
  listHash_ = listHash;
  if (!changed) return TkqSelectorChange::Unchanged;
  // In sorted order already: taken as it is, not inserted one by one.
  selectors_.BeginUpdate();
  selectors_.Clear();
  for (const std::string* text : found) selectors_.Add(*text);
  selectors_.EndUpdate();
  return TkqSelectorChange::Changed;
}
