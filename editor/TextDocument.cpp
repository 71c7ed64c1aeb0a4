#include "editor/TextDocument.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "editor/Bookmarks.h"
#include "editor/RangeObjects.h"
#include "editor/SMExceptions.h"

namespace {

std::unique_ptr<TLineNode> NodeOf(TStoreKey key, std::string_view text) {
  auto node = TTextStore::NewNode();
  node->SetText(key, text);
  return node;
}

}  // namespace

std::string ToStoreLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      out.push_back(c);
      continue;
    }
    out.push_back(kLineEnd);
    // CR LF and LF CR are one line end each, like a lone CR or LF.
    if (i + 1 < text.size() && text[i + 1] != c && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
  }
  return out;
}

std::string StoredRange(const TTextStore& store, int32_t position, int32_t count) {
  position = std::clamp(position, 0, store.TextLength());
  count = std::clamp(count, 0, store.TextLength() - position);
  std::string out;
  out.reserve(static_cast<size_t>(count));
  int32_t start = 0;
  const TLineNode* node = store.FindNode(position, &start);
  int32_t offset = position - start;
  while (node && count > 0) {
    const int32_t take = std::min(count, node->Length - offset);
    out.append(node->Text.get() + offset, static_cast<size_t>(take));
    count -= take;
    offset = 0;
    node = node->Next;
  }
  return out;
}

void TTextDocument::Changing(const TTextChange& change) {
  FStore.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentChanging(FStore, change); });
}

void TTextDocument::ShiftMarks(const TTextChange& change) {
  // In the document's order: named marks, ranges, regions; then the breakpoint lines, which read the
  // line lengths from before a deletion.
  if (TCustomBookmarks* marks = FStore.Marks()) {
    if (change.Count > 0)
      marks->AdjustForInsert(change.Count, change.Position);
    else
      marks->AdjustForDelete(-change.Count, change.Position);
  }
  if (TRangeObjectList* ranges = FStore.RangeObjects()) {
    if (change.Count > 0)
      ranges->AdjustForInsert(change.Position, change.Count);
    else
      ranges->AdjustForDelete(change.Position, change.Position - change.Count);
  }
  FStore.NotifyBreakpoints(change.Position, change.Count);
}

void TTextDocument::Changed(TTextChange change, int32_t nodesBefore) {
  change.LinesAdded = FStore.NodeCount() - nodesBefore;
  FStore.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentChanged(FStore, change); });
}

int32_t TTextDocument::Insert(int32_t position, std::string_view text) {
  const std::string stored = ToStoreLineEnds(text);
  if (stored.empty()) return 0;
  position = std::clamp(position, 0, FStore.TextLength());
  const TTextChange change{position, static_cast<int32_t>(stored.size()), stored,
                           std::max(0, FStore.LineOf(position)), 0};
  const int32_t nodesBefore = FStore.NodeCount();
  Changing(change);
  ShiftMarks(change);
  // The log is written before the text changes.
  if (LogWanted()) UndoLog().LogTransaction(uoInserted, position, change.Count, {}, stored);
  InsertStored(position, stored);
  Changed(change, nodesBefore);
  return change.Count;
}

int32_t TTextDocument::Delete(int32_t position, int32_t count) {
  position = std::clamp(position, 0, FStore.TextLength());
  count = std::clamp(count, 0, FStore.TextLength() - position);
  if (count == 0) return 0;
  const std::string deleted = StoredRange(FStore, position, count);
  const TTextChange change{position, -count, deleted, std::max(0, FStore.LineOf(position)), 0};
  const int32_t nodesBefore = FStore.NodeCount();
  Changing(change);
  ShiftMarks(change);
  if (LogWanted()) UndoLog().LogTransaction(uoDeleted, position, count, {}, deleted);
  DeleteStored(position, count, deleted);
  Changed(change, nodesBefore);
  return count;
}

void TTextDocument::Replace(int32_t position, int32_t count, std::string_view text) {
  position = std::clamp(position, 0, FStore.TextLength());
  Delete(position, count);
  Insert(position, text);
}

void TTextDocument::SetText(std::string_view text) {
  FStore.SetText(text);
  // A new text starts a new history.
  UndoLog().LogTransaction(uoClear, 0, 0, {});
  FStore.Views(TStoreKey()).Notify([&](TDocumentClient& c) { c.DocumentLoaded(FStore); });
}

bool TTextDocument::LogWanted() const {
  const TUndoStack* log = FStore.UndoStack();
  return log && log->Logging && !log->Undoing;
}

void TTextDocument::ReplaceRange(int32_t start, int32_t end, const std::string* text) {
  if (end > start) Delete(start, end - start);
  if (text && !text->empty()) Insert(start, *text);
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

bool TTextDocument::UndoStep(TUndoSelection* selection) {
  TUndoStack& log = UndoLog();
  if (log.Count() < 1) return false;
  TUndoingScope scope(log);
  bool inGroup = false;
  do {
    // A group whose beginning is gone cannot be undone further: stop at the bottom.
    if (log.Count() < 1) break;
    const TUndoRecord& marker = Expect(log.Back(), ukMarker);
    const int32_t op = marker.Data;
    if (op >= ugDrop) {
      const TUndoSelection sel = SelectionOf(Expect(log.Back(), ukSelection));
      const TUndoRecord& pair = Expect(log.Back(), ukMarker);
      if (pair.Data != op || pair.Value != marker.Value) BadState();
      if (marker.Value == umGroupEnd) {
        inGroup = true;
      } else {
        inGroup = false;
        if (selection) *selection = sel;
      }
      continue;
    }
    if (op == uoReplace || op == uoReplaceStream) {
      const TUndoSelection after = SelectionOf(Expect(log.Back(), ukSelection));
      const TUndoRecord& newText = *log.Back();
      const TUndoRecord& oldText = *log.Back();
      const TUndoSelection before = SelectionOf(Expect(log.Back(), ukSelection));
      const TUndoRecord& closing = Expect(log.Back(), ukMarker);
      if (closing.Data != op) BadState();
      (void)newText;
      const int32_t from = std::min(before.Anchor, before.Caret);
      const int32_t to = std::max(after.Anchor, after.Caret);
      ReplaceRange(from, to, oldText.Text.get());
      if (selection) *selection = before;
      continue;
    }
    // Region records and anything else this document does not replay: step over the transaction.
    for (;;) {
      if (log.Count() < 1) BadState();
      const TUndoRecord* r = log.Back();
      if (r && r->Kind == ukMarker && r->Data == op) break;
    }
  } while (inGroup);
  return true;
}

bool TTextDocument::RedoStep(TUndoSelection* selection) {
  TUndoStack& log = UndoLog();
  if (log.Cells() == 0 || log.AtTop()) return false;
  TUndoingScope scope(log);
  bool inGroup = false;
  do {
    if (log.AtTop()) break;
    const TUndoRecord& marker = Expect(log.Forward(), ukMarker);
    const int32_t op = marker.Data;
    if (op >= ugDrop) {
      const TUndoSelection sel = SelectionOf(Expect(log.Forward(), ukSelection));
      const TUndoRecord& pair = Expect(log.Forward(), ukMarker);
      if (pair.Data != op || pair.Value != marker.Value) BadState();
      if (marker.Value == umGroupBegin) {
        inGroup = true;
      } else {
        inGroup = false;
        if (selection) *selection = sel;
      }
      continue;
    }
    if (op == uoReplace || op == uoReplaceStream) {
      const TUndoSelection before = SelectionOf(Expect(log.Forward(), ukSelection));
      const TUndoRecord& oldText = *log.Forward();
      const TUndoRecord& newText = *log.Forward();
      const TUndoSelection after = SelectionOf(Expect(log.Forward(), ukSelection));
      const TUndoRecord& closing = Expect(log.Forward(), ukMarker);
      if (closing.Data != op) BadState();
      (void)oldText;
      ReplaceRange(std::min(before.Anchor, before.Caret), std::max(before.Anchor, before.Caret), newText.Text.get());
      if (selection) *selection = after;
      continue;
    }
    for (;;) {
      if (log.AtTop()) BadState();
      const TUndoRecord* r = log.Forward();
      if (r && r->Kind == ukMarker && r->Data == op) break;
    }
  } while (inGroup);
  return true;
}

void TTextDocument::InsertStored(int32_t position, std::string_view text) {
  const TStoreKey key;
  int32_t start = 0;
  TLineNode* node = FStore.FindNode(position, &start);
  if (TLineNode* top = FStore.TopNode(); top && position < FStore.NodeStart(top)) FStore.SetTopNode(nullptr);
  const size_t offset = node ? static_cast<size_t>(position - start) : 0;
  if (!node || (offset == static_cast<size_t>(node->Length) && node->EndsLine())) {
    // An empty document, or the end of a text that ends with a line end: the text becomes new lines.
    std::vector<std::unique_ptr<TLineNode>> nodes;
    size_t from = 0;
    while (from < text.size()) {
      size_t end = text.find(kLineEnd, from);
      end = end == std::string_view::npos ? text.size() : end + 1;
      nodes.push_back(NodeOf(key, text.substr(from, end - from)));
      from = end;
    }
    FStore.LinkNodes(key, node, std::move(nodes));
    return;
  }
  const std::string_view old = node->View();
  const int32_t oldLength = node->Length;
  if (text.find(kLineEnd) == std::string_view::npos) {
    // Within one line: the common case of typing.
    std::string line;
    line.reserve(old.size() + text.size());
    line.append(old.substr(0, offset)).append(text).append(old.substr(offset));
    node->SetText(key, line);
    FStore.NodeResized(key, node, node->Length - oldLength);
    return;
  }
  // The line is cut after each inserted line end: the first piece stays in the node, the others
  // become new nodes after it. The tail of the old line goes with the last piece.
  std::string content;
  content.reserve(old.size() + text.size());
  content.append(old.substr(0, offset)).append(text).append(old.substr(offset));
  std::vector<std::string_view> pieces;
  const std::string_view all = content;
  size_t from = 0;
  while (from < all.size()) {
    size_t end = all.find(kLineEnd, from);
    end = end == std::string_view::npos ? all.size() : end + 1;
    pieces.push_back(all.substr(from, end - from));
    from = end;
  }
  std::vector<std::unique_ptr<TLineNode>> nodes;
  for (size_t i = 1; i < pieces.size(); ++i) nodes.push_back(NodeOf(key, pieces[i]));
  node->SetText(key, pieces[0]);
  FStore.NodeResized(key, node, node->Length - oldLength);
  FStore.LinkNodes(key, node, std::move(nodes));
}

void TTextDocument::DeleteStored(int32_t position, int32_t count, std::string_view deleted) {
  const TStoreKey key;
  int32_t startA = 0, startB = 0;
  TLineNode* a = FStore.FindNode(position, &startA);
  TLineNode* b = FStore.FindNode(position + count - 1, &startB);
  if (!a || !b) return;
  if (TLineNode* top = FStore.TopNode(); top && position < FStore.NodeStart(top)) FStore.SetTopNode(nullptr);
  const std::string_view headA = a->View().substr(0, static_cast<size_t>(position - startA));
  const std::string_view tailB = b->View().substr(static_cast<size_t>(position + count - startB));
  std::string content;
  content.reserve(headA.size() + tailB.size());
  content.append(headA).append(tailB);
  // Deleting a line end joins the line with the next one.
  const bool lineEndGone = !deleted.empty() && deleted.back() == kLineEnd && tailB.empty();
  TLineNode* join = lineEndGone && b->Next && !content.empty() ? b->Next : nullptr;
  if (join) content.append(join->View());
  const int32_t extra = static_cast<int32_t>(b->Index - a->Index) + (join ? 1 : 0);
  if (content.empty()) {
    FStore.RemoveNodes(key, a, extra + 1);
    return;
  }
  if (extra > 0) FStore.RemoveNodes(key, a->Next, extra);
  const int32_t oldLength = a->Length;
  a->SetText(key, content);
  FStore.NodeResized(key, a, a->Length - oldLength);
}

TLineNode* TTextDocument::SplitNode(TLineNode* node, int32_t at) {
  if (!node || at <= 0 || at >= node->Length) return nullptr;
  const TStoreKey key;
  const std::string text(node->View());
  auto second = NodeOf(key, std::string_view(text).substr(static_cast<size_t>(at)));
  second->MarkBits |= lnmWrapped;
  second->LineColor = node->LineColor;
  second->LineValue = node->LineValue;
  TLineNode* made = second.get();
  const int32_t oldLength = node->Length;
  node->SetText(key, std::string_view(text).substr(0, static_cast<size_t>(at)));
  FStore.NodeResized(key, node, node->Length - oldLength);
  std::vector<std::unique_ptr<TLineNode>> nodes;
  nodes.push_back(std::move(second));
  FStore.LinkNodes(key, node, std::move(nodes));
  return made;
}

TLineNode* TTextDocument::JoinSegments(TLineNode* node) {
  if (!node) return nullptr;
  while (node->Prev && !node->Prev->EndsLine()) node = node->Prev;
  if (node->EndsLine() || !node->Next) return node;
  const TStoreKey key;
  std::string text(node->View());
  int32_t count = 0;
  for (TLineNode* n = node->Next; n; n = n->Next) {
    text.append(n->View());
    ++count;
    if (n->EndsLine()) break;
  }
  FStore.RemoveNodes(key, node->Next, count);
  const int32_t oldLength = node->Length;
  node->SetText(key, text);
  FStore.NodeResized(key, node, node->Length - oldLength);
  return node;
}
