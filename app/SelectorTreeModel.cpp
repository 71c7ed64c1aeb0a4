#include "app/SelectorTreeModel.h"

#include <algorithm>
#include <numeric>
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
    int size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), n, nullptr, 0);
    if (size > 0) {
      std::string key(static_cast<size_t>(size), '\0');
      size = LCMapStringA(LOCALE_USER_DEFAULT, flags, s.data(), n, key.data(), size);
      // Without the closing zero byte.
      if (size > 0) {
        key.resize(static_cast<size_t>(size) - 1);
        return key;
      }
    }
  }
#endif
  // As CompareText compares: letters in capitals, byte by byte.
  std::string key = s;
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return key;
}
}  // namespace

int SelectorKind(const std::string& selector) {
  if (selector.find('.') != std::string::npos) return selkind::Class;
  if (selector.find('#') != std::string::npos) return selkind::ID;
  return selkind::Element;
}

std::string SelectorDisplayText(const std::string& selector) {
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

TkqSelectorChange TkqSelectorCache::Update(const std::string& sheet, bool force) {
  if (!force && sheet == text_ && selectors_.Count() > 0) return TkqSelectorChange::Unchanged;
  TStringList raw;
  if (!ExtractSelectors(sheet, raw)) {
    Clear();
    return TkqSelectorChange::NoSelectors;
  }
  // Sorted once by the locale's sort keys (one locale call per selector, not one per comparison)
  // and thinned out in one pass: a large sheet has tens of thousands of selectors.
  const int n = raw.Count();
  std::vector<std::string> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) keys[static_cast<size_t>(i)] = SortKey(raw.Get(i));
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)]; });
  TStringList found;
  const std::string* last = nullptr;
  for (int i : order) {
    const std::string& key = keys[static_cast<size_t>(i)];
    if (last && *last == key) continue;
    found.Add(raw.Get(i));
    last = &key;
  }
  bool changed = force || found.Count() != selectors_.Count();
  for (int i = 0; !changed && i < found.Count(); ++i) changed = found.Get(i) != selectors_.Get(i);
  // The text is kept either way: typing that leaves the selectors alone is not read twice.
  text_ = sheet;
  if (!changed) return TkqSelectorChange::Unchanged;
  // In sorted order already: taken as it is, not inserted one by one.
  selectors_.Assign(found);
  return TkqSelectorChange::Changed;
}
