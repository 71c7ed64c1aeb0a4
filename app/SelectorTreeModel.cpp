#include "app/SelectorTreeModel.h"

#include "classlib/SysUtils.h"
#include "core/Selectors.h"

namespace {
void PrepareList(TStringList& list) {
  list.SetCaseSensitive(false);
  list.Duplicates = TDuplicates::dupIgnore;
  list.SetSorted(true);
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

TkqSelectorCache::TkqSelectorCache() { PrepareList(selectors_); }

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
  // Sorted once and thinned out in one pass: adding each selector to a sorted list would move the
  // list's tail for every one, and a large sheet has tens of thousands.
  raw.SetCaseSensitive(false);
  raw.Sort();
  TStringList found;
  for (int i = 0; i < raw.Count(); ++i)
    if (found.Count() == 0 || AnsiCompareText(found.Get(found.Count() - 1), raw.Get(i)) != 0) found.Add(raw.Get(i));
  bool changed = force || found.Count() != selectors_.Count();
  for (int i = 0; !changed && i < found.Count(); ++i) changed = found.Get(i) != selectors_.Get(i);
  // The text is kept either way: typing that leaves the selectors alone is not read twice.
  text_ = sheet;
  if (!changed) return TkqSelectorChange::Unchanged;
  selectors_.Assign(found);
  return TkqSelectorChange::Changed;
}
