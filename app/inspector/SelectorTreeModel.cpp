#include "app/inspector/SelectorTreeModel.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "classlib/SysUtils.h"
#include "core/Selectors.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
// A key that compares (byte by byte) as AnsiCompareText compares the texts: one locale call per
// selector instead of one per comparison.
std::string SortKey(const std::string& s) {
#ifdef _WIN32
  const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  if (!s.empty() && s.size() < 0x1000000) {
    const int n = static_cast<int>(s.size());
    // Usually one call: a key is rarely longer than four bytes a character; else it is measured.
    std::string key(s.size() * 4 + 16, '\0');
    int size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), n, key.data(), static_cast<int>(key.size()));
    if (size <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), n, nullptr, 0);
      if (size > 0) {
        key.assign(static_cast<size_t>(size), '\0');
        size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), n, key.data(), size);
      }
    }
    // Without the closing zero byte.
    if (size > 0) {
      key.resize(static_cast<size_t>(size) - 1);
      return key;
    }
  }
#endif
  // As CompareText compares: letters in capitals, byte by byte.
  std::string key = s;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}

// Texts that differ only in the case of ASCII letters are one selector whatever the locale: they
// are thinned out before the locale is asked.
struct FoldedHash {
  size_t operator()(const std::string& s) const {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct FoldedEqual {
  bool operator()(const std::string& a, const std::string& b) const {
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

int SelectorKind(const std::string& selector) {
  if (selector.find('.') != std::string::npos) return selkind::Class;
  if (selector.find('#') != std::string::npos) return selkind::ID;
  return selkind::Element;
}

std::string SelectorDisplayText(const std::string& selector) {
  // Most selectors are shown as they are: no copies made for them.
  if (!selector.empty() && static_cast<unsigned char>(selector.front()) > ' ' &&
      static_cast<unsigned char>(selector.back()) > ' ' && selector.find_first_of("\t\r\n") == std::string::npos)
    return selector;
  std::string s;
  s.reserve(selector.size());
  for (char c : selector) s += c == '\t' ? ' ' : c;
  s = Trim(s);
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

TkqSelectorCache::TkqSelectorCache() {
  selectors_.SetCaseSensitive(false);
  selectors_.Duplicates = TDuplicates::dupIgnore;
}

void TkqSelectorCache::Clear() {
  selectors_.Clear();
  text_.clear();
}

TkqSelectorChange TkqSelectorCache::Update(std::string sheet, bool force) {
  if (!force && sheet == text_ && selectors_.Count() > 0) return TkqSelectorChange::Unchanged;
  TStringList raw;
  if (!ExtractSelectors(sheet, raw)) {
    Clear();
    return TkqSelectorChange::NoSelectors;
  }
  // Sorted once by the locale's sort keys (one locale call per selector, not one per comparison)
  // and thinned out in one pass: a large sheet has tens of thousands of selectors. The first of
  // equal selectors (in the sheet's order) is the one kept.
  const int n = raw.Count();
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(n));
  {
    std::unordered_set<std::string, FoldedHash, FoldedEqual> seen;
    seen.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      std::string text = raw.Get(i);
      if (seen.insert(text).second) texts.push_back(std::move(text));
    }
  }
  const size_t unique = texts.size();
  std::vector<std::string> keys(unique);
  for (size_t i = 0; i < unique; ++i) keys[i] = SortKey(texts[i]);
  std::vector<size_t> order(unique);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  TStringList found;
  const std::string* last = nullptr;
  for (size_t i : order) {
    const std::string& key = keys[i];
    if (last && *last == key) continue;
    found.Add(texts[i]);
    last = &key;
  }
  bool changed = force || found.Count() != selectors_.Count();
  for (int i = 0; !changed && i < found.Count(); ++i) changed = found.Get(i) != selectors_.Get(i);
  // The text is kept either way: typing that leaves the selectors alone is not read twice.
  text_ = std::move(sheet);
  if (!changed) return TkqSelectorChange::Unchanged;
  // In sorted order already: taken as it is, not inserted one by one.
  selectors_.Assign(found);
  return TkqSelectorChange::Changed;
}
