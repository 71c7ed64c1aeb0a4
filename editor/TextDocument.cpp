#include "editor/TextDocument.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "classlib/Guards.h"
#include "classlib/Streams.h"
#include "editor/Bookmarks.h"
#include "editor/RangeObjects.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"

namespace {

std::unique_ptr<TLineNode> NodeOf(TStoreKey key, std::string_view text, const uint8_t* hidden = nullptr) {
  auto node = TTextStore::NewNode();
  node->SetText(key, text, hidden);
  return node;
}

using TDepths = std::basic_string<uint8_t>;

// The depth bytes of part of a node (zeros for a node without them).
TDepths DepthsOf(const TLineNode& node, size_t from, size_t count) {
  if (!node.Hidden()) return TDepths(count, 0);
  return TDepths(node.Hidden() + from, count);
}

// How many regions hold the position once they have moved for an insertion there: the depth of
// the inserted characters.
uint8_t DepthAt(const TTextStore& store, int32_t position) {
  const TEdObjectCollection* regions = store.Regions();
  if (!regions) return 0;
  int depth = 0;
  for (size_t i = 0; i < regions->Items.Count(); ++i)
    if (regions->Items[i]->Start() <= position && position < regions->Items[i]->End()) ++depth;
  return static_cast<uint8_t>(std::min(depth, 255));
}

// Whether the text begins and ends with the characters at the position and at its end there: a
// cheap check that a copy of a range kept elsewhere (the log's) is of the range.
bool EndsMatch(const TTextStore& store, int32_t position, std::string_view text) {
  if (text.empty()) return false;
  int32_t start = 0;
  const TLineNode* first = store.FindNode(position, &start);
  if (!first || first->Text[position - start] != text.front()) return false;
  const int32_t last = position + static_cast<int32_t>(text.size()) - 1;
  const TLineNode* end = store.FindNode(last, &start);
  return end && end->Text[last - start] == text.back();
}

// A row continues a wrapped line exactly when the row before it ends without a line end: set again
// for a row whose neighbour before it changed (rows taken out before it, or that row's end changed).
void KeepRowMark(TLineNode* node) {
  if (!node) return;
  if (node->Prev() && !node->Prev()->EndsLine())
    node->Flags |= lnfWrapped;
  else
    node->Flags &= static_cast<uint16_t>(~lnfWrapped);
}

}  // namespace

namespace {

// The text with the store's line ends written from to on; the number of characters written (never
// more than the text has).
size_t WriteStoreLineEnds(std::string_view text, char* to) {
  char* const first = to;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      *to++ = c;
      continue;
    }
    *to++ = kLineEnd;
    // CR LF and LF CR are one line end each, like a lone CR or LF.
    if (i + 1 < text.size() && text[i + 1] != c && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
  }
  return static_cast<size_t>(to - first);
}

// The record an insertion is logged with: the text in the serialised form (its length, the
// characters, no regions), its line ends the store's. The characters are then stored from it, so a
// large insertion is converted and copied once for the log and the store together.
std::unique_ptr<std::string> InsertionRecord(std::string_view text) {
  constexpr size_t kNumber = 9;  // eight hex digits and ";"
  // Room for the end too: appended past its size, the string would grow to twice the text.
  auto record = std::make_unique<std::string>(kNumber + text.size() + kNumber, '\0');
  const size_t count = WriteStoreLineEnds(text, record->data() + kNumber);
  std::string length;
  AppendSerialNumber(length, static_cast<uint32_t>(count));
  record->replace(0, kNumber, length);
  record->resize(kNumber + count);
  AppendSerialNumber(*record, 0);
  return record;
}

}  // namespace

std::string ToStoreLineEnds(std::string_view text) {
  // Written through a pointer into a string of the greatest length, cut to size at the end: a
  // huge text (the undo of a large deletion) passes at the speed of a copy.
  std::string out(text.size(), '\0');
  out.resize(WriteStoreLineEnds(text, out.data()));
  return out;
}

std::string StoredRange(const TTextStore& store, int32_t position, int32_t count) {
  std::string out;
  AppendStoredRange(out, store, position, count);
  return out;
}

void AppendStoredRange(std::string& out, const TTextStore& store, int32_t position, int32_t count) {
  position = std::clamp(position, 0, store.TextLength());
  count = std::clamp(count, 0, store.TextLength() - position);
  out.reserve(out.size() + static_cast<size_t>(count));
  int32_t start = 0;
  const TLineNode* node = store.FindNode(position, &start);
  int32_t offset = position - start;
  while (node && count > 0) {
    const int32_t take = std::min(count, node->Length - offset);
    out.append(node->Text.get() + offset, static_cast<size_t>(take));
    count -= take;
    offset = 0;
    node = node->Next();
  }
}

void TTextDocument::Changing(const TTextChange& change) {
  NoteTextLength();
  store_.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentChanging(store_, change); });
}

void TTextDocument::NoteTextLength() const {
  // The log's room follows the largest the text has been: a step that takes it all out stays.
  if (TUndoStack* log = store_.UndoStack()) log->NoteTextLength(store_.TextLength());
}

void TTextDocument::ShiftMarks(const TTextChange& change) {
  // In the document's order: named marks, ranges, regions; then the breakpoint lines, which read the
  // line lengths from before a deletion.
  if (TCustomBookmarks* marks = store_.Marks()) {
    if (change.Count > 0)
      marks->AdjustForInsert(change.Count, change.Position);
    else
      marks->AdjustForDelete(-change.Count, change.Position);
  }
  if (TRangeObjectList* ranges = store_.RangeObjects()) {
    if (change.Count > 0)
      ranges->AdjustForInsert(change.Position, change.Count);
    else
      ranges->AdjustForDelete(change.Position, change.Position - change.Count);
  }
  if (TEdObjectCollection* regions = store_.Regions()) {
    if (change.Count > 0)
      regions->AdjustForInsert(change.Position, change.Count);
    else
      regions->AdjustForDelete(change.Position, -change.Count);
  }
  store_.NotifyBreakpoints(change.Position, change.Count);
}

void TTextDocument::Changed(TTextChange change, int32_t nodesBefore) {
  change.LinesAdded = store_.NodeCount() - nodesBefore;
  NoteTextLength();
  store_.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentChanged(store_, change); });
}

int32_t TTextDocument::Insert(int32_t position, std::string_view text) {
  // Logged, the text is stored from the log's record of it. Else a text without line feeds is
  // stored as it is (the log's texts, given back by an undo): a large one is not copied for that.
  std::unique_ptr<std::string> record = LogWanted() ? InsertionRecord(text) : nullptr;
  std::string converted;
  const std::string_view stored =
      record ? SerialisedText(*record)
      : text.find('\n') == std::string_view::npos ? text : std::string_view(converted = ToStoreLineEnds(text));
  if (stored.empty()) return 0;
  position = std::clamp(position, 0, store_.TextLength());
  const TTextChange change{position, static_cast<int32_t>(stored.size()), stored,
                           std::max(0, store_.LineOf(position)), 0};
  const int32_t nodesBefore = store_.NodeCount();
  Changing(change);
  ShiftMarks(change);
  // The log is written before the text changes. Its newest step is never trimmed, so the record
  // the characters are stored (and the views told) from stays while they are.
  if (record) UndoLog().LogEdit(uoInserted, position, change.Count, std::move(record));
  InsertStored(position, stored);
  Changed(change, nodesBefore);
  return change.Count;
}

int32_t TTextDocument::Delete(int32_t position, int32_t count) { return DeleteKnown(position, count, {}); }

int32_t TTextDocument::DeleteKnown(int32_t position, int32_t count, std::string_view known) {
  position = std::clamp(position, 0, store_.TextLength());
  count = std::clamp(count, 0, store_.TextLength() - position);
  if (count == 0) return 0;
  const bool log = LogWanted();
  // The log keeps the deleted text with its regions, read before the regions shrink. The views are
  // told the deleted characters from a copy that is kept anyway: the one given (the log's, when a
  // step is undone or redone), else the log's new one; only without either are they read for the
  // views alone. A large deletion so costs one copy of its text at most, not one more for the views.
  std::unique_ptr<std::string> withRegions =
      log ? std::make_unique<std::string>(GetTextWithRegions(store_, position, position + count)) : nullptr;
  std::string_view deleted =
      known.size() == static_cast<size_t>(count) && EndsMatch(store_, position, known) ? known : std::string_view();
  if (deleted.empty() && withRegions) deleted = SerialisedText(*withRegions);
  std::string read;
  if (deleted.size() != static_cast<size_t>(count)) {
    read = StoredRange(store_, position, count);
    deleted = read;
  }
  const TTextChange change{position, -count, deleted, std::max(0, store_.LineOf(position)), 0};
  const int32_t nodesBefore = store_.NodeCount();
  Changing(change);
  ShiftMarks(change);
  // The record holds the characters the views are told of: it stays while they are told, as the
  // newest step in the log is never trimmed.
  if (log) UndoLog().LogEdit(uoDeleted, position, count, std::move(withRegions));
  DeleteStored(position, count);
  Changed(change, nodesBefore);
  return count;
}

void TTextDocument::Replace(int32_t position, int32_t count, std::string_view text) {
  position = std::clamp(position, 0, store_.TextLength());
  count = std::clamp(count, 0, store_.TextLength() - position);
  const std::string stored = ToStoreLineEnds(text);
  if (count == 0 || stored.empty() || !LogWanted()) {
    Delete(position, count);
    Insert(position, stored);
    return;
  }
  // One transaction in the log, not a deletion and an insertion: half the records (a replace-all
  // writes one for every match). The old text with its regions is read before they shrink.
  std::string old = GetTextWithRegions(store_, position, position + count);
  {
    const TValueRestorer<bool> unlogged(UndoLog().Logging, false);
    Delete(position, count);
    Insert(position, stored);
  }
  UndoLog().LogReplace(position, count, static_cast<int32_t>(stored.size()), std::move(old), SerialisePlainText(stored));
}

void TTextDocument::SetText(std::string_view text) {
  store_.SetText(text);
  Loaded();
}

void TTextDocument::LoadText(TStoreLoad& load) {
  store_.TakeLoad(TStoreKey(), load);
  Loaded();
}

void TTextDocument::Loaded() {
  // The folds of the old text went with its lines: kept, they would map clicks and keys of the new
  // text as if it were folded, whatever way the text came in.
  if (TEdObjectCollection* regions = store_.Regions()) regions->Clear();
  // A new text starts a new history.
  UndoLog().LogTransaction(uoClear, 0, 0, {});
  NoteTextLength();
  store_.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentLoaded(store_); });
}

TTextDocument::TChangeBatch::TChangeBatch(TTextDocument& doc) : store_(doc.store_) {
  store_.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentBatch(store_, true); });
}

TTextDocument::TChangeBatch::~TChangeBatch() {
  store_.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentBatch(store_, false); });
}

bool TTextDocument::LogWanted() const {
  const TUndoStack* log = store_.UndoStack();
  return log && log->Logging && !log->Undoing;
}

void TTextDocument::ReplaceRange(int32_t start, int32_t end, const std::string* text, bool serialised,
                                 const std::string* current) {
  // The log's texts are serialised with their regions, which come back with them.
  if (text && !text->empty() && serialised)
    InsertTextWithRegions(*this, start, end, *text);
  else if (text && !text->empty())
    Replace(start, end - start, *text);
  else if (end > start)
    // The views are told the deleted characters from the log's record of them (a large deletion
    // redone is not copied once more for them).
    DeleteKnown(start, end - start, current ? SerialisedText(*current) : std::string_view());
}

void TTextDocument::ReplaceFromStream(int32_t position, int32_t count, TStream& stream) {
  std::string incoming(static_cast<size_t>(std::max<long long>(stream.Remaining(), 0)), '\0');
  incoming.resize(static_cast<size_t>(stream.Read(incoming.data(), static_cast<long long>(incoming.size()))));
  position = std::clamp(position, 0, store_.TextLength());
  count = std::clamp(count, 0, store_.TextLength() - position);
  const bool log = LogWanted();
  if (log) UndoLog().LogTransaction(uoReplaceStream, 1, 0, {position, position + count},
                                    StoredRange(store_, position, count), incoming);
  int32_t inserted = 0;
  {
    // The replacement is one transaction: its parts are not logged on their own.
    const TValueRestorer<bool> unlogged(UndoLog().Logging, false);
    Delete(position, count);
    inserted = Insert(position, incoming);
  }
  if (log) UndoLog().LogTransaction(uoReplaceStream, 2, 0, {position, position + inserted});
}

namespace {

// Sets the log's undoing flag and switches logging off for a step, and puts both back however the
// step ends.
class TUndoingScope {
public:
  explicit TUndoingScope(TUndoStack& log) : FLog(log), FUndoing(log.Undoing), FLogging(log.Logging) {
    log.Undoing = true;
    log.Logging = false;
  }
  ~TUndoingScope() {
    FLog.Undoing = FUndoing;
    FLog.Logging = FLogging;
  }
  TUndoingScope(const TUndoingScope&) = delete;
  TUndoingScope& operator=(const TUndoingScope&) = delete;

private:
  TUndoStack& FLog;
  bool FUndoing, FLogging;
};

[[noreturn]] void BadState() { throw ESourceMemo("Bad do/undo stack state"); }

const TUndoRecord& Expect(TUndoRecord* r, int32_t kind) {
  if (!r || r->Kind != kind) BadState();
  return *r;
}

TUndoSelection SelectionOf(const TUndoRecord& r) { return {r.Data, r.Extra}; }

}  // namespace

void TTextDocument::ReplayRegion(bool collapse, const TUndoRecord& record) {
  // A region record holds the span (Data, Extra) and the region's data value (Value).
  if (collapse) {
    CollapseRegion(*this, record.Data, record.Extra, record.Value);
    return;
  }
  TEdObjectCollection* regions = store_.Regions();
  if (!regions) return;
  for (size_t i = 0; i < regions->Items.Count(); ++i) {
    TEdObjectItem* item = regions->Items[i];
    if (item->Start() == record.Data && item->End() == record.Extra) {
      ExpandRegion(*this, item);
      return;
    }
  }
}

bool TTextDocument::UndoStep(TUndoSelection* selection) { return ReplayStep(false, selection); }

bool TTextDocument::RedoStep(TUndoSelection* selection) { return ReplayStep(true, selection); }

bool TTextDocument::ReplayStep(bool redo, TUndoSelection* selection) {
  TUndoStack& log = UndoLog();
  // Undo walks down the log from the current cell, redo up from above it: undoing meets the
  // records of a transaction last first.
  const auto atEnd = [&] { return redo ? log.AtTop() : log.Count() < 1; };
  const auto next = [&] { return redo ? log.Forward() : log.Back(); };
  if (atEnd()) return false;
  TUndoingScope scope(log);
  bool inGroup = false;
  do {
    // A group whose far end is gone cannot be replayed further: stop at the end of the log.
    if (atEnd()) break;
    const TUndoRecord& marker = Expect(next(), ukMarker);
    const int32_t op = marker.Data;
    if (op >= ugDrop) {
      const TUndoSelection sel = SelectionOf(Expect(next(), ukSelection));
      const TUndoRecord& pair = Expect(next(), ukMarker);
      if (pair.Data != op || pair.Value != marker.Value) BadState();
      if (marker.Value == (redo ? umGroupBegin : umGroupEnd)) {
        inGroup = true;
      } else {
        inGroup = false;
        if (selection) *selection = sel;
      }
      continue;
    }
    if (op == uoReplace || op == uoReplaceStream) {
      // In the log: the selection before, the old text, the new text, the selection after. From
      // either end, the text met second is the one to put in.
      const TUndoSelection first = SelectionOf(Expect(next(), ukSelection));
      // The text met first is the one in the document now, which the step takes out.
      const TUndoRecord* current = next();
      const TUndoRecord& text = *next();
      const TUndoSelection second = SelectionOf(Expect(next(), ukSelection));
      const TUndoRecord& closing = Expect(next(), ukMarker);
      if (closing.Data != op) BadState();
      const TUndoSelection& before = redo ? first : second;
      const TUndoSelection& after = redo ? second : first;
      // Undo takes out what the edit put in; redo replaces the selection it replaced.
      const TUndoSelection& replaced = redo ? before : after;
      ReplaceRange(std::min(before.Anchor, before.Caret), std::max(replaced.Anchor, replaced.Caret), text.Text.get(),
                   op == uoReplace, op == uoReplace && current ? current->Text.get() : nullptr);
      if (selection) *selection = redo ? after : before;
      continue;
    }
    if (op == uoCollapse || op == uoExpand) {
      const TUndoRecord& region = Expect(next(), op);
      const TUndoRecord& closing = Expect(next(), ukMarker);
      if (closing.Data != op) BadState();
      // Undoing a collapse expands, undoing an expansion collapses.
      ReplayRegion((op == uoCollapse) == redo, region);
      continue;
    }
    // Anything else this document does not replay: step over the transaction.
    for (;;) {
      if (atEnd()) BadState();
      const TUndoRecord* r = next();
      if (r && r->Kind == ukMarker && r->Data == op) break;
    }
  } while (inGroup);
  return true;
}

bool TTextDocument::Undo(TUndoSelection* selection) { return ReplayGroups(false, selection); }

bool TTextDocument::Redo(TUndoSelection* selection) { return ReplayGroups(true, selection); }

bool TTextDocument::ReplayGroups(bool redo, TUndoSelection* selection) {
  TUndoStack& log = UndoLog();
  if (redo ? log.AtTop() : log.Count() < 1) return false;
  int64_t value = 0;
  log.Navigate(unStart, value);
  if (log.Navigate(redo ? unPeekUp : unPeekDown, value) == 0) return ReplayStep(redo, selection);
  const int32_t id = static_cast<int32_t>(value);
  int64_t target = -1;
  const int32_t join = id == ugTyping || id == ugDeleteChar ? unJoin : 0;
  if (log.Navigate((redo ? unStepUp : unStepDown) | join, target) == unrNoGroup) return ReplayStep(redo, selection);
  UndoRedoTo(target, selection);
  return true;
}

void TTextDocument::UndoRedoTo(int64_t target, TUndoSelection* selection) {
  TUndoStack& log = UndoLog();
  if (target < 0 || target >= log.Cells()) return;
  if (target <= log.CurrentCell()) {
    // Each step takes a whole group, so a target inside one is passed, never undone below.
    while (log.CurrentCell() > target)
      if (!UndoStep(selection)) return;
    if (log.CurrentCell() == target) UndoStep(selection);
  } else {
    while (!log.AtTop() && log.CurrentCell() < target)
      if (!RedoStep(selection)) return;
  }
}

void TTextDocument::InsertStored(int32_t position, std::string_view text) {
  const TStoreKey key;
  int32_t start = 0;
  TLineNode* node = store_.FindNode(position, &start);
  if (TLineNode* top = store_.TopNode(); top && position < store_.NodeStart(top)) store_.SetTopNode(nullptr);
  // Inserted characters take the depth of the regions they land in; without regions, that of the
  // line's first character when the line begins inside a region.
  const bool regions = store_.Regions() && store_.Regions()->Items.Count() > 0;
  const uint8_t depth = regions ? DepthAt(store_, position)
                        : node && node->Hidden() && (node->Flags & lnfInRegion) ? node->Hidden()[0] : 0;
  const size_t offset = node ? static_cast<size_t>(position - start) : 0;
  // A changed line keeps its "begins inside a region" state while it stays hidden; new lines take it.
  const bool wasInRegion = node && (node->Flags & lnfInRegion);
  if (node && !node->Hidden() && !depth && (offset < static_cast<size_t>(node->Length) || !node->EndsLine()) &&
      text.find(kLineEnd) == std::string_view::npos) {
    // Within one line without folds: the common case of typing, and of undo and redo. The line is
    // changed in place: a text that lies in its own characters is copied first.
    const auto from = reinterpret_cast<uintptr_t>(text.data()), own = reinterpret_cast<uintptr_t>(node->Text.get());
    std::string copied;
    if (from < own + static_cast<uintptr_t>(node->Length) + 1 + node->Spare && from + text.size() > own)
      text = copied.assign(text);
    const int32_t oldLength = node->Length;
    node->EditText(key, static_cast<int32_t>(offset), 0, text);
    store_.NodeResized(key, node, node->Length - oldLength);
    UpdateHiddenState(store_, node, !wasInRegion);
    return;
  }
  if (!node && !depth) {
    // An empty document takes the text as a load does, one block for the nodes and one for the
    // characters: those of the last load where the text fills them (the undo of a select-all
    // delete), which then costs no allocation a line and no memory fresh from the system.
    store_.LoadLines(key, text);
    return;
  }
  std::vector<TLineNode*> touched;
  bool oldNodeFirst = false;
  if (!node || (offset == static_cast<size_t>(node->Length) && node->EndsLine())) {
    // An empty document, or the end of a text that ends with a line end: the text becomes new lines.
    // The depths of the inserted characters, needed only when they lie inside a region.
    const TDepths inserted = depth ? TDepths(text.size(), depth) : TDepths();
    std::vector<std::unique_ptr<TLineNode>> nodes;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find(kLineEnd, from);
      end = end == std::string_view::npos ? text.size() : end + 1;
      nodes.push_back(NodeOf(key, text.substr(from, end - from), depth ? inserted.data() + from : nullptr));
      touched.push_back(nodes.back().get());
      from = end;
    }
    store_.LinkNodes(key, node, std::move(nodes));
  } else {
    const std::string_view old = node->View();
    const int32_t oldLength = node->Length;
    const bool depths = node->Hidden() || depth;
    TDepths hidden;
    if (depths)
      hidden = DepthsOf(*node, 0, offset) + TDepths(text.size(), depth) + DepthsOf(*node, offset, old.size() - offset);
    // An empty line takes the text as it is: a huge insertion (the undo of a large deletion) is not
    // copied once more.
    std::string joined;
    if (!old.empty()) {
      joined.reserve(old.size() + text.size());
      joined.append(old.substr(0, offset)).append(text).append(old.substr(offset));
    }
    const std::string_view content = old.empty() ? text : std::string_view(joined);
    if (text.find(kLineEnd) == std::string_view::npos) {
      // Within one line: the common case of typing.
      node->SetText(key, content, depths ? hidden.data() : nullptr);
      store_.NodeResized(key, node, node->Length - oldLength);
      touched.push_back(node);
      oldNodeFirst = true;
    } else {
      // The line is cut after each inserted line end: the first piece stays in the node, the others
      // become new nodes after it. The tail of the old line goes with the last piece.
      const size_t firstEnd = content.find(kLineEnd) + 1;
      touched.push_back(node);
      std::vector<std::unique_ptr<TLineNode>> nodes;
      size_t from = firstEnd;
      while (from < content.size()) {
        size_t end = content.find(kLineEnd, from);
        end = end == std::string_view::npos ? content.size() : end + 1;
        nodes.push_back(NodeOf(key, content.substr(from, end - from), depths ? hidden.data() + from : nullptr));
        touched.push_back(nodes.back().get());
        from = end;
      }
      node->SetText(key, content.substr(0, firstEnd), depths ? hidden.data() : nullptr);
      store_.NodeResized(key, node, node->Length - oldLength);
      oldNodeFirst = true;
      store_.LinkNodes(key, node, std::move(nodes));
    }
  }
  for (size_t i = 0; i < touched.size(); ++i)
    UpdateHiddenState(store_, touched[i], i == 0 && oldNodeFirst && !wasInRegion);
}

void TTextDocument::DeleteStored(int32_t position, int32_t count) {
  const TStoreKey key;
  int32_t startA = 0, startB = 0;
  TLineNode* a = store_.FindNode(position, &startA);
  // Most deletions stay within their first line: its node is the last one too.
  TLineNode* b = a && position + count - 1 < startA + a->Length ? a : store_.FindNode(position + count - 1, &startB);
  if (b == a) startB = startA;
  if (!a || !b) return;
  if (TLineNode* top = store_.TopNode(); top && position < store_.NodeStart(top)) store_.SetTopNode(nullptr);
  // Whether the last character deleted is a line end, read from the text itself.
  const bool endsWithLineEnd = b->Text[position + count - 1 - startB] == kLineEnd;
  if (a == b && !a->Hidden() && !endsWithLineEnd && count < a->Length) {
    // Within one line without folds, leaving some of it: in place.
    const bool wasInRegion = a->Flags & lnfInRegion;
    a->EditText(key, position - startA, count, {});
    store_.NodeResized(key, a, -count);
    UpdateHiddenState(store_, a, !wasInRegion);
    return;
  }
  const std::string_view headA = a->View().substr(0, static_cast<size_t>(position - startA));
  const std::string_view tailB = b->View().substr(static_cast<size_t>(position + count - startB));
  std::string content;
  content.reserve(headA.size() + tailB.size());
  content.append(headA).append(tailB);
  // Deleting a line end joins the line with the next one.
  const bool lineEndGone = endsWithLineEnd && tailB.empty();
  TLineNode* join = lineEndGone && b->Next() && !content.empty() ? b->Next() : nullptr;
  if (join) content.append(join->View());
  const bool depths = a->Hidden() || b->Hidden() || (join && join->Hidden());
  const bool wasInRegion = a->Flags & lnfInRegion;
  TDepths hidden;
  if (depths) {
    hidden = DepthsOf(*a, 0, headA.size()) + DepthsOf(*b, static_cast<size_t>(b->Length) - tailB.size(), tailB.size());
    if (join) hidden += DepthsOf(*join, 0, static_cast<size_t>(join->Length));
  }
  const int32_t extra = static_cast<int32_t>(b->Index() - a->Index()) + (join ? 1 : 0);
  if (content.empty()) {
    // The row after them takes their place: the first row of its line now, when they were.
    TLineNode* after = (join ? join : b)->Next();
    store_.RemoveNodes(key, a, extra + 1);
    KeepRowMark(after);
    return;
  }
  if (extra > 0) store_.RemoveNodes(key, a->Next(), extra);
  const int32_t oldLength = a->Length;
  a->SetText(key, content, depths ? hidden.data() : nullptr);
  store_.NodeResized(key, a, a->Length - oldLength);
  UpdateHiddenState(store_, a, !wasInRegion);
  KeepRowMark(a->Next());
}

TLineNode* TTextDocument::SplitNode(TLineNode* node, int32_t at) {
  if (!node || at <= 0 || at >= node->Length) return nullptr;
  const TStoreKey key;
  const std::string text(node->View());
  const TDepths hidden = DepthsOf(*node, 0, text.size());
  auto second = NodeOf(key, std::string_view(text).substr(static_cast<size_t>(at)), hidden.data() + at);
  second->Flags |= lnfWrapped;
  second->CopyLineColors(*node);
  TLineNode* made = second.get();
  const int32_t oldLength = node->Length;
  node->SetText(key, std::string_view(text).substr(0, static_cast<size_t>(at)), hidden.data());
  store_.NodeResized(key, node, node->Length - oldLength);
  std::vector<std::unique_ptr<TLineNode>> nodes;
  nodes.push_back(std::move(second));
  store_.LinkNodes(key, node, std::move(nodes));
  UpdateHiddenState(store_, node, !(node->Flags & lnfInRegion));
  UpdateHiddenState(store_, made, false);
  return made;
}

TLineNode* TTextDocument::JoinSegments(TLineNode* node) {
  if (!node) return nullptr;
  while (node->Prev() && !node->Prev()->EndsLine()) node = node->Prev();
  if (node->EndsLine() || !node->Next()) return node;
  const TStoreKey key;
  std::string text(node->View());
  TDepths hidden = DepthsOf(*node, 0, text.size());
  int32_t count = 0;
  for (TLineNode* n = node->Next(); n; n = n->Next()) {
    text.append(n->View());
    hidden += DepthsOf(*n, 0, static_cast<size_t>(n->Length));
    ++count;
    if (n->EndsLine()) break;
  }
  store_.RemoveNodes(key, node->Next(), count);
  const int32_t oldLength = node->Length;
  node->SetText(key, text, hidden.data());
  store_.NodeResized(key, node, node->Length - oldLength);
  UpdateHiddenState(store_, node, !(node->Flags & lnfInRegion));
  KeepRowMark(node);
  return node;
}
