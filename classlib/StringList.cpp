/*
 * Implements ordered string lists. TStrings builds its shared operations from a few virtual
 * primitives: Count, Get, Put, Insert, Delete, Clear and the object accessors. These shared
 * operations are name=value lookup, text, comma and delimited conversion, stream and file I/O,
 * moves and bulk copies. TStringList stores Items in a vector; each holds a text, an object
 * pointer and, while the list is sorted, a locale sort key that binary search compares. Its edits
 * are wrapped in Changing and Changed, which fire OnChanging and OnChange only outside
 * BeginUpdate/EndUpdate; nested brackets fire the pair once, at the outermost one. A sorted list
 * rejects positional edits and places new text through FindKeyed under the Duplicates rule.
 */
#include "classlib/StringList.h"

#include <algorithm>

#include "classlib/Exception.h"
#include "classlib/Guards.h"
#include "classlib/ResStrings.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/SysUtils.h"

namespace {
// Resource numbers of the messages raised below, looked up through LoadResString or FmtLoadStr.
constexpr int kListIndexError = 60001;
constexpr int kDuplicateString = 60002;
constexpr int kSortedListError = 60003;
constexpr int kListReadError = 60004;

// Runs a bulk change between BeginUpdate and EndUpdate; an exception still ends the update, or the
// list would stay locked and never report a change again.
template <class Body>
void Updating(TStrings& list, Body body) {
  TUpdateBracket bracket(list);
  body();
}
}  // namespace

// --- TStrings --------------------------------------------------------------------------------------

void TStrings::CheckIndex(int index, int count) const {
  // Valid indexes run from 0 to count-1; Insert checks its own range because it also accepts
  // count, to append.
  if (index < 0 || index >= count) throw EStringListError(FmtLoadStr(kListIndexError, {index}));
}

void TStrings::Put(int index, const std::string& s) {
  // The object is read before Delete so the replaced entry keeps it at the same index.
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

// Storage without objects: GetObject yields null and PutObject drops the pointer, so AddObject and
// InsertObject keep only the text.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const std::string& s) {
  // Appends at Count through Insert; TStringList overrides this, since a sorted list chooses its
  // own index.
  int index = Count();
  Insert(index, s);
  return index;
}

void TStrings::Exchange(int index1, int index2) {
  // Both texts and objects are read before any write, since the first Put already changes index1.
  std::string s1 = Get(index1), s2 = Get(index2);
  TObject *o1 = GetObject(index1), *o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

int TStrings::IndexOf(const std::string& s) const {
  // Linear scan by the locale ignoring case; the first match wins.
  for (int i = 0, n = Count(); i < n; ++i)
    if (AnsiCompareText(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::AddObject(const std::string& s, TObject* object) {
  // The count is compared because a sorted list under dupIgnore returns the existing index without
  // adding: adding "a" to {"a"} returns 0 with the count still 1.
  int before = Count();
  int index = Add(s);
  // An ignored duplicate keeps the entry's own object.
  if (index >= 0 && Count() > before) PutObject(index, object);
  return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  // Both places are checked first: a bad target must not cost the entry.
  CheckIndex(curIndex, Count());
  CheckIndex(newIndex, Count());
  Updating(*this, [&] {
    // The text and object are read before Delete, after which curIndex names another entry.
    // newIndex counts after the removal: moving 0 to 2 in {a,b,c} gives {b,c,a}.
    std::string s = Get(curIndex);
    TObject* object = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, object);
  });
}

void TStrings::AddStrings(const TStrings& other) {
  Updating(*this, [&] {
    // Each entry goes through AddObject, so a sorted target places it by its own order and
    // Duplicates rule; the object pointer is passed on as is.
    for (int i = 0, n = other.Count(); i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
  });
}

void TStrings::AddStrings(const std::vector<std::string>& items) {
  Updating(*this, [&] {
    // Plain texts only: in a TStringList the new entries' objects are null.
    for (const auto& s : items) Add(s);
  });
}

void TStrings::Assign(const TStrings& other) {
  // Without this guard Clear would empty the source before AddStrings reads it.
  if (&other == this) return;
  Updating(*this, [&] {
    Clear();
    // Only the separator is copied; a sorted TStringList target keeps its own order and Duplicates
    // rule, so entries may be reordered or dropped.
    NameValueSeparator = other.NameValueSeparator;
    AddStrings(other);
  });
}

bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  // Texts are compared byte for byte; objects and case settings play no part.
  for (int i = 0, n = Count(); i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0, n = Count(); i < n; ++i) {
    std::string s = Get(i);
    // Only the first separator splits: "a=b=c" has the name "a". Entries without a separator never
    // match.
    size_t p = s.find(NameValueSeparator);
    if (p != std::string::npos && AnsiCompareText(s.substr(0, p), name) == 0) return i;
  }
  return -1;
}

int TStrings::IndexOfObject(const TObject* object) const {
  for (int i = 0, n = Count(); i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> v;
  v.reserve(static_cast<size_t>(Count()));
  for (int i = 0, n = Count(); i < n; ++i) v.push_back(Get(i));
  return v;
}

std::string TStrings::Names(int index) const {
  std::string s = Get(index);
  size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  std::string s = Get(index);
  size_t p = s.find(NameValueSeparator);
  // The value is everything after the first separator, so "a=b=c" gives "b=c"; an entry without
  // one gives "".
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

std::string TStrings::Values(const std::string& name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  // An existing name is replaced in place through Put, keeping its index; a new one is appended.
  std::string entry = name + NameValueSeparator + value;
  if (i < 0)
    Add(entry);
  else
    Put(i, entry);
}

std::string TStrings::Text() const {
  std::string out;
  for (int i = 0, n = Count(); i < n; ++i) {
    out += Get(i);
    // The last entry gets CR LF too, so {"a"} gives "a\r\n" and an empty list gives "".
    out += "\r\n";
  }
  return out;
}

void TStrings::SetText(const std::string& text) {
  Updating(*this, [&] {
    Clear();
    size_t i = 0, n = text.size();
    // Each CR, LF or CR LF ends one entry, and a final break adds no empty entry: "a\r\nb\n" gives
    // {"a","b"}, while "a\n\nb" gives {"a","","b"}.
    while (i < n) {
      size_t start = i;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      Add(text.substr(start, i - start));
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
    }
  });
}

static bool NeedsCommaQuotes(const std::string& s) {
  // An empty entry is quoted so it still reads back as an item; bytes up to the blank include
  // control characters.
  if (s.empty()) return true;
  for (unsigned char c : s)
    if (c <= ' ' || c == ',' || c == '"') return true;
  return false;
}

static std::string Quoted(const std::string& s, char quote) {
  std::string r(1, quote);
  for (char c : s) {
    r += c;
    // Each quote is doubled: a"b becomes "a""b".
    if (c == quote) r += c;
  }
  r += quote;
  return r;
}

std::string TStrings::CommaText() const {
  std::string out;
  for (int i = 0, n = Count(); i < n; ++i) {
    if (i) out += ',';
    std::string s = Get(i);
    out += NeedsCommaQuotes(s) ? Quoted(s, '"') : s;
  }
  return out;
}

// The text of a '"'-quoted item starting at pos (doubled quotes stand for one); pos moves past the
// closing quote, or to the end when there is none.
static std::string ReadQuoted(const std::string& text, size_t& pos) {
  std::string item;
  size_t n = text.size();
  // Skips the opening quote.
  ++pos;
  while (pos < n) {
    if (text[pos] == '"') {
      if (pos + 1 < n && text[pos + 1] == '"') {
        item += '"';
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    item += text[pos++];
  }
  return item;
}

void TStrings::SetCommaText(const std::string& text) {
  Updating(*this, [&] {
    Clear();
    size_t i = 0, n = text.size();
    auto skipBlanks = [&] {
      while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    };
    skipBlanks();
    // Unquoted items end at a blank or a comma, so "a b,c" gives {"a","b","c"} and "a,,b" gives
    // {"a","","b"}.
    while (i < n) {
      std::string item;
      if (text[i] == '"') {
        item = ReadQuoted(text, i);
      } else {
        while (i < n && static_cast<unsigned char>(text[i]) > ' ' && text[i] != ',') item += text[i++];
      }
      Add(item);
      skipBlanks();
      if (i < n && text[i] == ',') {
        ++i;
        skipBlanks();
        // A comma at the end still opens an item: "a," gives {"a",""}.
        if (i >= n) Add("");
      }
    }
  });
}

std::string TStrings::DelimitedText(char delimiter) const {
  std::string out;
  for (int i = 0, n = Count(); i < n; ++i) {
    if (i) out += delimiter;
    std::string s = Get(i);
    // Unlike CommaText, blanks and empty entries are left unquoted here.
    bool quote = s.find(delimiter) != std::string::npos || s.find('"') != std::string::npos;
    out += quote ? Quoted(s, '"') : s;
  }
  return out;
}

void TStrings::SetDelimitedText(const std::string& text, char delimiter) {
  Updating(*this, [&] {
    Clear();
    size_t i = 0, n = text.size();
    // Only empty text gives an empty list; otherwise each delimiter opens a new item, so "a;" with
    // ';' gives {"a",""}.
    if (n == 0) return;
    for (;;) {
      std::string item;
      if (i < n && text[i] == '"') {
        item = ReadQuoted(text, i);
        while (i < n && text[i] != delimiter) item += text[i++];
      } else {
        while (i < n && text[i] != delimiter) item += text[i++];
      }
      Add(item);
      if (i >= n) break;
      ++i;  // the delimiter
    }
  });
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TStrings::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, Text()); }

void TStrings::LoadFromStream(TStream& stream) {
  // Reads from the current position to the end; a negative remainder gives empty text, which
  // clears the list.
  long long size = stream.Size() - stream.Position();
  // A size the string cannot hold is an error, not a silently shortened text.
  if (static_cast<unsigned long long>(size > 0 ? size : 0) > std::string().max_size())
    throw EReadError(LoadResString(kListReadError));
  std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<long long>(text.size()));
  SetText(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  std::string text = Text();
  if (!text.empty()) stream.WriteBuffer(text.data(), static_cast<long long>(text.size()));
}

void TStrings::BeginUpdate() {
  // Only the outermost BeginUpdate and EndUpdate call SetUpdateState; the > 0 test makes an
  // unmatched EndUpdate do nothing.
  if (updateCount_++ == 0) SetUpdateState(true);
}

void TStrings::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

// --- TStringList -----------------------------------------------------------------------------------

TStringList::TStringList(std::initializer_list<std::string> items) {
  // The list is not yet sorted, so the items keep their given order.
  for (const auto& s : items) Add(s);
}

TStringList::~TStringList() {
  if (OwnsObjects)
    for (Item& item : items_) delete item.Object;
}

void TStringList::Changing() {
  // Inside an update these events are silent; SetUpdateState fires the pair once, at its edges.
  if (UpdateCount() == 0) Fire(OnChanging, this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0) Fire(OnChange, this);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Fire(OnChanging, this);
  else
    Fire(OnChange, this);
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

int TStringList::CompareItem(const Item& item, const std::string& s, const std::string& key, bool keyed) const {
  // Keys from AnsiSortKey compare as the texts do, so the locale is asked only when either side
  // lacks a key.
  if (keyed && item.Keyed) return item.Key.compare(key);
  return CompareStrings(item.Text, s);
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].Text;
}

void TStringList::Put(int index, const std::string& s) {
  if (sorted_) throw EStringListError(LoadResString(kSortedListError));
  CheckIndex(index, Count());
  Changing();
  Item& item = items_[static_cast<size_t>(index)];
  item.Text = s;
  // The key is dropped because the text changed; keys are used only by sorted lists, which reject
  // Put.
  item.Key.clear();
  item.Keyed = false;
  Changed();
}

TObject* TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].Object;
}

void TStringList::PutObject(int index, TObject* object) {
  CheckIndex(index, Count());
  Changing();
  items_[static_cast<size_t>(index)].Object = object;
  Changed();
}

void TStringList::InsertItem(int index, const std::string& s, TObject* object) {
  Changing();
  // No range check here: Insert and Add pass only 0..Count. The new entry starts without a key.
  items_.insert(items_.begin() + index, Item{s, object, {}, false});
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  if (sorted_) throw EStringListError(LoadResString(kSortedListError));
  if (index < 0 || index > Count()) throw EStringListError(FmtLoadStr(kListIndexError, {index}));
  InsertItem(index, s, nullptr);
}

int TStringList::Add(const std::string& s) {
  if (!sorted_) {
    InsertItem(Count(), s, nullptr);
    return Count() - 1;
  }
  int index;
  std::string key;
  const bool keyed = AnsiSortKey(s, !caseSensitive_, key);
  // FindKeyed yields the match or the insertion point: adding "b" to {"a","c"} gives index 1.
  if (FindKeyed(s, key, keyed, index)) {
    switch (Duplicates) {
      case TDuplicates::dupIgnore: return index;
      case TDuplicates::dupError: throw EStringListError(LoadResString(kDuplicateString));
      case TDuplicates::dupAccept: break;
    }
  }
  InsertItem(index, s, nullptr);
  // InsertItem creates the entry unkeyed, so the key is stored afterwards; Changed has already
  // fired by then.
  Item& item = items_[static_cast<size_t>(index)];
  item.Key = std::move(key);
  item.Keyed = keyed;
  return index;
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  TObject* object = items_[static_cast<size_t>(index)].Object;
  // The entry is erased before its object is deleted, so a handler never sees a freed object in
  // the list.
  items_.erase(items_.begin() + index);
  if (OwnsObjects) delete object;
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  std::vector<Item> old;
  // The list is emptied before any object is deleted; clearing an empty list fires no events.
  old.swap(items_);
  if (OwnsObjects)
    for (Item& item : old) delete item.Object;
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  Changing();
  // Whole Items are swapped, keys and objects included.
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
  Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, Count());
  CheckIndex(newIndex, Count());
  if (sorted_) throw EStringListError(LoadResString(kSortedListError));
  Changing();
  Item item = std::move(items_[static_cast<size_t>(curIndex)]);
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, std::move(item));
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  if (sorted_) {
    int index;
    return Find(s, index) ? index : -1;
  }
  // Unsorted lists scan with CompareStrings, so case sensitivity follows CaseSensitive, unlike the
  // TStrings version.
  for (int i = 0, n = Count(); i < n; ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].Text, s) == 0) return i;
  return -1;
}

bool TStringList::Find(const std::string& s, int& index) const {
  // The entries' keys are only kept up to date while the list is sorted.
  std::string key;
  // On an unsorted list keyed is false, so keys left from an earlier sort are ignored and texts
  // compared directly.
  const bool keyed = sorted_ && AnsiSortKey(s, !caseSensitive_, key);
  return FindKeyed(s, key, keyed, index);
}

bool TStringList::FindKeyed(const std::string& s, const std::string& key, bool keyed, int& index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    // On a match under dupAccept the search keeps going left, ending before the first equal entry.
    // Otherwise lo = mid with hi = mid-1 ends the loop, and index names that match.
    int mid = (lo + hi) / 2;
    int c = CompareItem(items_[static_cast<size_t>(mid)], s, key, keyed);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (Duplicates != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  // Each text's key is made once (and kept for the searches of a sorted list); two texts with keys
  // compare by them, as CompareStrings would compare the texts.
  for (Item& item : items_) item.Keyed = AnsiSortKey(item.Text, !caseSensitive_, item.Key);
  // Keys are already fresh, so the comparator compares keys and reaches the locale only for
  // unkeyed texts.
  CustomSort([](const TStringList& list, int a, int b) {
    const Item& x = list.items_[static_cast<size_t>(a)];
    const Item& y = list.items_[static_cast<size_t>(b)];
    return list.CompareItem(x, y.Text, y.Key, y.Keyed);
  });
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
  // Fewer than two entries: nothing changes and no events fire.
  if (Count() < 2) return;
  Changing();
  // Sort a permutation so the comparison sees the list's own indexes, then apply it.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // stable_sort keeps equal entries in their earlier order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sortedItems;
  sortedItems.reserve(items_.size());
  // The moved-from items_ is replaced by the swap on the next line.
  for (int i : order) sortedItems.push_back(std::move(items_[static_cast<size_t>(i)]));
  items_.swap(sortedItems);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Sort runs while sorted_ is still false; turning sorting off keeps the current order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  // Keys depend on whether case is ignored, so a sorted list rebuilds them and re-sorts.
  if (sorted_) Sort();
}
