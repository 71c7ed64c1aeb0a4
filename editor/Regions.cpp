#include "editor/Regions.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "editor/TextDocument.h"

// --- Items ---------------------------------------------------------------------------------------

TRegionStamp TRegionStamp::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto day = floor<days>(now);
  TRegionStamp s;
  s.Time = static_cast<int32_t>(duration_cast<milliseconds>(now - day).count());
  // 1 January 1970 is day 719163 when 1 January of year 1 is day 1.
  s.Date = static_cast<int32_t>(day.time_since_epoch().count() + 719163);
  return s;
}

void TEdObjectItem::Changed() {
  if (Owner) Owner->ItemChanged(*this);
}

void TEdObjectItem::SetLength(int32_t length) {
  if (length == FLength) return;
  FLength = length;
  Changed();
}

void TEdObjectItem::SetStart(int32_t start) {
  if (start == FStart) return;
  FStart = start;
  Changed();
}

void TEdObjectItem::SetLevel(int32_t level) {
  level = std::max(level, 0);
  const bool wasTop = TopLevel();
  FLevel = level;
  if (wasTop != TopLevel() && Owner) Owner->ItemLevelChanged(*this);
}

void TEdObjectItem::AdjustForInsert(int32_t p, int32_t count) {
  if (p >= End()) return;
  int32_t start = FStart, length = FLength;
  if (start >= p) start += count;
  if (p > FStart) length += count;  // inside it grows; at its start it moves
  if (start == FStart && length == FLength) return;
  FStart = start;
  FLength = length;
  Changed();
}

void TEdObjectItem::AdjustForDelete(int32_t p, int32_t count) {
  if (p >= End()) return;
  int32_t start = FStart, length = FLength;
  const int32_t overlap = std::min(End(), p + count) - std::max(FStart, p);
  if (overlap > 0) length -= overlap;
  const int32_t shift = std::min(FStart - p, count);
  if (shift > 0) start -= shift;
  Deleted = length < 1;
  if (start == FStart && length == FLength) return;
  FStart = start;
  FLength = length;
  Changed();
}

// --- List ----------------------------------------------------------------------------------------

namespace {
bool Before(const std::unique_ptr<TEdObjectItem>& a, const std::unique_ptr<TEdObjectItem>& b) {
  // Start ascending; of two at one start the longer (the outer) first.
  return a->Start() != b->Start() ? a->Start() < b->Start() : a->Length() > b->Length();
}
}  // namespace

void TEdObjectList::Sort() { std::stable_sort(FItems.begin(), FItems.end(), Before); }

void TEdObjectList::SetSorted(bool sorted) {
  FSorted = sorted;
  if (sorted) Sort();
}

TEdObjectItem* TEdObjectList::Add(std::unique_ptr<TEdObjectItem> item) {
  item->Sequence = NextSequence;
  NextSequence = NextSequence >= 0x7FFFFFF0 ? 0 : NextSequence + 1;
  TEdObjectItem* p = item.get();
  // In its place at once: after the last one it does not go before, as a stable sort would put it.
  // Regions added in the order of the text (folding every rule) go to the end.
  auto at = FSorted ? std::upper_bound(FItems.begin(), FItems.end(), item, Before) : FItems.end();
  FItems.insert(at, std::move(item));
  return p;
}

std::unique_ptr<TEdObjectItem> TEdObjectList::Take(TEdObjectItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return nullptr;
  std::unique_ptr<TEdObjectItem> taken = std::move(FItems[static_cast<size_t>(index)]);
  FItems.erase(FItems.begin() + index);
  return taken;
}

int TEdObjectList::IndexOf(const TEdObjectItem* item) const {
  if (!item) return -1;
  if (FSorted) {
    // The starts stay in order through every edit (an edit moves the starts after it alike), so the
    // item lies among those of its start; only their lengths may have changed places.
    auto it = std::lower_bound(FItems.begin(), FItems.end(), item->Start(),
                               [](const std::unique_ptr<TEdObjectItem>& a, int32_t start) { return a->Start() < start; });
    for (; it != FItems.end() && (*it)->Start() == item->Start(); ++it)
      if (it->get() == item) return static_cast<int>(it - FItems.begin());
  }
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == item) return static_cast<int>(i);
  return -1;
}

TEdObjectItem* TEdObjectList::FindAt(int32_t position) const { return FindAt(position, Options & roTopLevelSearch); }

TEdObjectItem* TEdObjectList::FindAt(int32_t position, bool topLevelOnly) const {
  if (!FSorted) {
    TEdObjectItem* found = nullptr;
    for (const auto& item : FItems) {
      if (item->Start() > position) break;
      if (position < item->End() && (!topLevelOnly || item->TopLevel())) found = item.get();
      // The innermost region holding the position comes last in the order.
    }
    return found;
  }
  // Back from the last region starting at or before the position: the first one holding it is the
  // innermost. Top-level regions do not overlap, and every other region lies inside one that starts
  // at or before it: past the first top-level region met, none can hold the position.
  auto it = std::upper_bound(FItems.begin(), FItems.end(), position,
                             [](int32_t p, const std::unique_ptr<TEdObjectItem>& a) { return p < a->Start(); });
  while (it != FItems.begin()) {
    const TEdObjectItem* item = (--it)->get();
    if (position < item->End() && (!topLevelOnly || item->TopLevel())) return const_cast<TEdObjectItem*>(item);
    if (item->TopLevel()) break;
  }
  return nullptr;
}

// --- Collection ----------------------------------------------------------------------------------

TEdObjectCollection::~TEdObjectCollection() { Clear(); }

void TEdObjectCollection::ItemChanged(TEdObjectItem& item) {
  clients_.Notify([&](TRegionsClient& c) { c.RegionChanged(item); });
}

void TEdObjectCollection::ItemDeleted(TEdObjectItem& item) {
  clients_.Notify([&](TRegionsClient& c) { c.RegionDeleted(item); });
}

void TEdObjectCollection::ItemLevelChanged(TEdObjectItem& item) {
  clients_.Notify([&](TRegionsClient& c) { c.RegionLevelChanged(item); });
}

TEdObjectItem* TEdObjectCollection::Add(int32_t start, int32_t length, intptr_t data) {
  auto item = std::make_unique<TEdObjectItem>(start, data, length);
  item->Owner = this;
  TEdObjectItem* added = Items.Add(std::move(item));
  for (size_t i = static_cast<size_t>(Items.IndexOf(added)) + 1; i < Items.Count(); ++i) {
    TEdObjectItem* other = Items[i];
    // In order of their start, the later regions past its end cannot lie inside it.
    if (Items.Sorted() && other->Start() >= added->End()) break;
    if (other->Start() >= added->Start() && other->End() <= added->End()) other->SetLevel(other->Level() + 1);
  }
  return added;
}

void TEdObjectCollection::Remove(TEdObjectItem* item) {
  const int index = Items.IndexOf(item);
  if (index < 0) return;
  for (size_t i = static_cast<size_t>(index) + 1; i < Items.Count(); ++i) {
    TEdObjectItem* other = Items[i];
    if (Items.Sorted() && other->Start() >= item->End()) break;
    if (other->Start() >= item->Start() && other->End() <= item->End()) other->SetLevel(other->Level() - 1);
  }
  Items.Take(item);
}

TEdObjectItem* TEdObjectCollection::NextAfter(const TEdObjectItem* item) const {
  const int i = Items.IndexOf(item);
  return i >= 0 && static_cast<size_t>(i) + 1 < Items.Count() ? Items[static_cast<size_t>(i) + 1] : nullptr;
}

void TEdObjectCollection::Clear() {
  // Each is told of in order, then all go at once: taking them from the front one by one would move
  // the rest every time.
  for (size_t i = 0; i < Items.Count(); ++i) ItemDeleted(*Items[i]);
  Items.Clear();
}

void TEdObjectCollection::AdjustForInsert(int32_t position, int32_t count) {
  for (size_t i = 0; i < Items.Count(); ++i) Items[i]->AdjustForInsert(position, count);
}

void TEdObjectCollection::AdjustForDelete(int32_t position, int32_t count) {
  for (size_t i = 0; i < Items.Count(); ++i) Items[i]->AdjustForDelete(position, count);
  for (size_t i = 0; i < Items.Count();) {
    TEdObjectItem* item = Items[i];
    if (!item->Deleted) {
      ++i;
      continue;
    }
    ItemDeleted(*item);
    Remove(item);
  }
  if (Items.Sorted()) Items.Sort();
}

// --- Depth bytes ---------------------------------------------------------------------------------

void UpdateHiddenState(TTextStore& store, TLineNode* node, bool first) {
  bool any = false, all = node->Length > 0;
  if (node->Hidden())
    for (int32_t i = 0; i < node->Length; ++i) {
      any = any || node->Hidden()[i] != 0;
      all = all && node->Hidden()[i] != 0;
    }
  else
    all = false;
  if (!any) node->ResetHidden();
  store.SetInRegion(node, any && all && !first);
}

namespace {

// Calls f(node, offset in node, index of the character) for count characters from the position,
// then brings each touched node's state up to date.
template <class F>
void ForEachCharacter(TTextStore& store, int32_t position, int32_t count, F&& f) {
  int32_t start = 0;
  TLineNode* node = store.FindNode(position, &start);
  int32_t offset = position - start, done = 0;
  // The node where the change begins does not begin inside a region, unless the change begins at
  // its start and the line end before it is hidden (a region inside another one).
  const TLineNode* prev = node ? node->Prev() : nullptr;
  bool first = !(offset == 0 && prev && prev->Hidden() && prev->Hidden()[prev->Length - 1] != 0);
  while (node && done < count) {
    const int32_t take = std::min(count - done, node->Length - offset);
    for (int32_t i = 0; i < take; ++i) f(*node, offset + i, done + i);
    done += std::max(take, 0);
    node->Flags |= lnfRepaint;
    UpdateHiddenState(store, node, first);
    first = false;
    offset = 0;
    node = node->Next();
  }
}

void EnsureHidden(TLineNode& node) {
  node.MakeHidden();
}

}  // namespace

void GetHiddenBytes(const TTextStore& store, int32_t position, int32_t count, uint8_t* bytes) {
  int32_t start = 0;
  const TLineNode* node = store.FindNode(position, &start);
  int32_t offset = position - start, done = 0;
  while (node && done < count) {
    const int32_t take = std::min(count - done, node->Length - offset);
    for (int32_t i = 0; i < take; ++i) bytes[done + i] = node->Hidden() ? node->Hidden()[offset + i] : 0;
    done += std::max(take, 0);
    offset = 0;
    node = node->Next();
  }
  for (; done < count; ++done) bytes[done] = 0;
}

void SetHiddenBytes(TTextStore& store, int32_t position, int32_t count, const uint8_t* bytes) {
  ForEachCharacter(store, position, count, [&](TLineNode& node, int32_t at, int32_t i) {
    EnsureHidden(node);
    node.Hidden()[at] = bytes[i];
  });
}

// --- Collapse and expand -------------------------------------------------------------------------

namespace {

// Adds delta to the depth of [start, end); the smallest depth met afterwards.
int AddDepth(TTextStore& store, int32_t start, int32_t end, int delta) {
  int smallest = 255;
  ForEachCharacter(store, start, end - start, [&](TLineNode& node, int32_t at, int32_t) {
    EnsureHidden(node);
    const int depth = std::clamp(node.Hidden()[at] + delta, 0, 255);
    node.Hidden()[at] = static_cast<uint8_t>(depth);
    smallest = std::min(smallest, depth);
  });
  return smallest;
}

// The text's last character is a line end.
bool TextEndsInLineEnd(const TTextStore& store) {
  const int32_t count = store.NodeCount();
  return count > 0 && store.NodeAtLine(count - 1)->EndsLine();
}

}  // namespace

bool LineAllHidden(const TLineNode* node) {
  const uint8_t* hidden = node ? node->Hidden() : nullptr;
  if (!hidden || node->Length <= 0) return false;
  return std::all_of(hidden, hidden + node->Length, [](uint8_t depth) { return depth != 0; });
}

TEdObjectItem* RegionAround(const TTextStore& store, int32_t position) {
  const TEdObjectCollection* regions = store.Regions();
  if (!regions || regions->Items.Count() == 0) return nullptr;
  TEdObjectItem* r = regions->Items.FindAt(position, true);
  return r && position > r->Start() && position < r->End() ? r : nullptr;
}

TEdObjectItem* CollapseRegion(TTextDocument& doc, int32_t start, int32_t end, intptr_t data,
                              const TRegionOrigin* origin) {
  TTextStore& store = doc.Store();
  TEdObjectCollection& regions = *store.Regions();
  if (start > end) std::swap(start, end);
  // A region that reaches the end of the text ends with a line end, so that a place follows it: the
  // empty row after that line end. A text that ends otherwise gets one after the region. Undo and
  // redo put back only what the log holds: the text after the region comes back in its own step.
  auto keepLastLineEnd = [&] {
    if (end == store.TextLength() && !TextEndsInLineEnd(store) && !doc.UndoLog().Undoing) doc.Insert(end, "\r");
  };
  // The pieces of one region that were cut apart join again while a serialised text is read.
  if (origin && (regions.Items.Options & roMerge) && (regions.Items.Options & roSerialInsert)) {
    for (int32_t at : {start, start - 1, end}) {
      TEdObjectItem* piece = regions.Items.FindAt(at, false);
      if (!piece || piece->Sequence != origin->Sequence || !(piece->TimeStamp == origin->Stamp)) continue;
      if (piece->End() == start) {
        keepLastLineEnd();
        AddDepth(store, start, end, 1);
        piece->SetLength(piece->Length() + end - start);
        return piece;
      }
      if (piece->Start() == end) {
        AddDepth(store, start, end, 1);
        piece->SetLength(piece->Length() + end - start);
        piece->SetStart(start);
        regions.Items.Sort();
        return piece;
      }
    }
  }
  start = std::clamp(start, 0, store.TextLength());
  end = std::clamp(end, 0, store.TextLength());
  if (end - start < 1) return nullptr;
  const bool log = !(regions.Items.Options & roNoUndo);
  if (log) {
    doc.BeginUndoGroup(ugCollapse, {start, end});
    doc.UndoLog().LogTransaction(uoCollapse, start, end, {static_cast<int32_t>(data), 0});
  }
  keepLastLineEnd();
  const int smallest = AddDepth(store, start, end, 1);
  TEdObjectItem* item = regions.Add(start, end - start, data);
  item->SetLevel(smallest - 1);
  if (origin) {
    item->Sequence = origin->Sequence;
    item->TimeStamp = origin->Stamp;
  }
  if (log) doc.EndUndoGroup(ugCollapse, {start, end});
  return item;
}

void ExpandRegion(TTextDocument& doc, TEdObjectItem* item) {
  TTextStore& store = doc.Store();
  TEdObjectCollection& regions = *store.Regions();
  if (!item || regions.Items.IndexOf(item) < 0) return;
  const int32_t start = std::clamp(item->Start(), 0, store.TextLength());
  const int32_t end = std::clamp(item->End(), start, store.TextLength());
  if (!(regions.Items.Options & roNoUndo))
    doc.UndoLog().LogTransaction(uoExpand, start, end, {static_cast<int32_t>(item->Data), 0});
  regions.Remove(item);
  AddDepth(store, start, end, -1);
}

// --- Serialised form -----------------------------------------------------------------------------

// Written by hand: a replace-all logs two texts a replacement, and the C library's formatting costs
// more than the rest of a log entry (several times more under Wine).
void AppendSerialNumber(std::string& out, uint32_t value) {
  char digits[9];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789abcdef"[value & 15u];
  digits[8] = ';';
  out.append(digits, sizeof digits);
}

std::string SerialisePlainText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 18);
  AppendSerialNumber(out, static_cast<uint32_t>(text.size()));
  out += text;
  AppendSerialNumber(out, 0);
  return out;
}

namespace {

void Hex(std::string& out, uint32_t value) { AppendSerialNumber(out, value); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the serialised form; every value is checked before it is used.
class THexReader {
public:
  explicit THexReader(std::string_view s) : FText(s) {}
  bool AtEnd() const { return FPos >= FText.size(); }
  // At most the given number of digits; a ";" ends the value and is consumed, and so is one that
  // follows a full set of digits. None when there is no digit and no ";".
  std::optional<uint32_t> Read(int digits) {
    uint32_t value = 0;
    int n = 0;
    for (; n < digits && FPos < FText.size(); ++n) {
      const int d = HexDigit(FText[FPos]);
      if (d < 0) break;
      value = value * 16 + static_cast<uint32_t>(d);
      ++FPos;
    }
    if (FPos < FText.size() && FText[FPos] == ';') {
      ++FPos;
      return value;
    }
    if (n == 0) return std::nullopt;
    return value;
  }
  std::string_view Take(size_t count) {
    count = std::min(count, FText.size() - FPos);
    const std::string_view s = FText.substr(FPos, count);
    FPos += count;
    return s;
  }

private:
  std::string_view FText;
  size_t FPos = 0;
};

}  // namespace

std::string GetTextWithRegions(const TTextStore& store, int32_t start, int32_t end) {
  if (start > end) std::swap(start, end);
  start = std::clamp(start, 0, store.TextLength());
  end = std::clamp(end, start, store.TextLength());
  std::string out;
  // The characters go straight into the string that is kept (a large deletion is copied once).
  out.reserve(static_cast<size_t>(end - start) + 18);
  Hex(out, static_cast<uint32_t>(end - start));
  AppendStoredRange(out, store, start, end - start);
  std::vector<const TEdObjectItem*> overlapping;
  const TEdObjectList& items = store.Regions()->Items;
  for (size_t i = 0; i < items.Count(); ++i)
    if (items[i]->Start() < end && items[i]->End() > start) overlapping.push_back(items[i]);
  Hex(out, static_cast<uint32_t>(overlapping.size()));
  for (auto it = overlapping.rbegin(); it != overlapping.rend(); ++it) {
    const TEdObjectItem& r = **it;
    const int32_t from = std::max(r.Start(), start);
    const int32_t count = std::min(r.End(), end) - from;
    Hex(out, static_cast<uint32_t>(from - start));
    Hex(out, static_cast<uint32_t>(count));
    Hex(out, static_cast<uint32_t>(r.Data));
    Hex(out, static_cast<uint32_t>(r.Sequence));
    Hex(out, static_cast<uint32_t>(r.TimeStamp.Time));
    Hex(out, static_cast<uint32_t>(r.TimeStamp.Date));
    std::vector<uint8_t> depths(static_cast<size_t>(count));
    GetHiddenBytes(store, from, count, depths.data());
    char buf[4];
    for (uint8_t d : depths) {
      std::snprintf(buf, sizeof buf, "%.2x", d);
      out += buf;
    }
    out += ';';
  }
  return out;
}

std::string_view SerialisedText(std::string_view serialised) {
  THexReader in(serialised);
  const std::optional<uint32_t> length = in.Read(8);
  return length ? in.Take(*length) : std::string_view();
}

int32_t InsertTextWithRegions(TTextDocument& doc, int32_t start, int32_t end, std::string_view serialised) {
  TTextStore& store = doc.Store();
  TEdObjectCollection& regions = *store.Regions();
  if (start > end) std::swap(start, end);
  start = std::clamp(start, 0, store.TextLength());
  end = std::clamp(end, start, store.TextLength());
  THexReader in(serialised);
  const std::optional<uint32_t> length = in.Read(8);
  if (!length) return 0;  // not the serialised form at all: nothing to insert
  const std::string_view text = in.Take(*length);

  doc.BeginUndoGroup(ugInsertRegions, {start, end});
  const uint8_t options = regions.Items.Options;
  struct TRestore {
    TEdObjectCollection& regions;
    uint8_t options;
    ~TRestore() { regions.Items.Options = options; }
  } restore{regions, options};
  regions.Items.Options = static_cast<uint8_t>(options | roSerialInsert);

  doc.Delete(start, end - start);
  const int32_t lengthBefore = store.TextLength();
  const int32_t inserted = doc.Insert(start, text);
  // Regions count in stored characters: a text whose line ends change on the way in (the insertion
  // stores fewer characters than it was given) keeps no regions.
  const bool regionsFit = static_cast<size_t>(inserted) == text.size();
  std::optional<uint32_t> count = regionsFit ? in.Read(8) : std::nullopt;
  for (uint32_t n = 0; count && n < *count && !in.AtEnd(); ++n) {
    std::optional<uint32_t> values[6];
    bool ok = true;
    for (auto& v : values) ok = ok && (v = in.Read(8)).has_value();
    if (!ok) break;
    // The depth bytes are read past but not trusted: collapsing the regions gives the depths.
    for (uint32_t i = 0; i < *values[1] && !in.AtEnd(); ++i)
      if (!in.Read(2)) break;
    const int64_t relStart = std::min<int64_t>(*values[0], inserted);
    const int64_t relLength = std::min<int64_t>(*values[1], inserted - relStart);
    if (relLength < 1) continue;
    TRegionOrigin origin{static_cast<int32_t>(*values[3]),
                         {static_cast<int32_t>(*values[4]), static_cast<int32_t>(*values[5])}};
    CollapseRegion(doc, start + static_cast<int32_t>(relStart), start + static_cast<int32_t>(relStart + relLength),
                   static_cast<intptr_t>(*values[2]), &origin);
  }
  // A region that reached the text end got a line end after it: that is inserted text too.
  const int32_t grown = store.TextLength() - lengthBefore;
  doc.EndUndoGroup(ugInsertRegions, {start, start + grown});
  return grown;
}
