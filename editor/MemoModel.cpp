#include "editor/MemoModel.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "classlib/AnsiText.h"
#include "classlib/Guards.h"
#include "editor/Bookmarks.h"
#include "editor/EditorSettings.h"
#include "editor/RangeObjects.h"
#include "editor/Regions.h"
#include "editor/SMExceptions.h"

// Every public operation that changes state runs in one of these; the outermost one brings the
// highlighting up to date and tells the clients once, when the model is consistent again.
class TMemoModel::TEditScope {
public:
  explicit TEditScope(TMemoModel& m) : FModel(m) { ++m.FEditDepth; }
  ~TEditScope() {
    if (--FModel.FEditDepth == 0) FModel.FinishEdit();
  }
  TEditScope(const TEditScope&) = delete;
  TEditScope& operator=(const TEditScope&) = delete;

private:
  TMemoModel& FModel;
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || static_cast<uint8_t>(c) == 160; }

}  // namespace

TMemoModel::TMemoModel()
    : FOwnStore(std::make_unique<TTextStore>()),
      FStore(FOwnStore.get()),
      FDoc(std::make_unique<TTextDocument>(*FStore)),
      FLayout(*FDoc),
      FRescan(*FStore) {
  FStore->AddView(this);
  FLayout.SetMeasure(nullptr);
}

TMemoModel::~TMemoModel() {
  // Leave the store before the members go: its destruction must not call back into a half-gone model.
  FStore->RemoveView(this);
}

// --- Document, settings, parser -------------------------------------------------------------------

void TMemoModel::AttachStore(TTextStore* store) {
  FStore->RemoveView(this);
  FStore = store ? store : FOwnStore.get();
  FDoc = std::make_unique<TTextDocument>(*FStore);
  FLayout.SetDocument(*FDoc);
  FRescan.SetStore(*FStore);
  FStore->AddView(this);
}

void TMemoModel::SetTextStore(TTextStore* store) {
  TEditScope scope(*this);
  AttachStore(store);
  FHotRegion = nullptr;
  FAnchor = FCaret = 0;
  FTopLine = FFirstColumn = 0;
  FCaretMoved = FScrolled = true;
  FLayout.RewrapAll();
  FDoc->RecomputeLongestLine();
  FRescan.InvalidateTokens();
  Invalidate(0, -1);
  FScrollRangeChanged = true;
}

void TMemoModel::SetSettings(const TSM_Settings* settings) {
  FSettings = settings;
  SettingsChanged();
}

void TMemoModel::ApplySettings() {
  FLayout.SetTabStops(FSettings ? TTabStops(*FSettings) : TTabStops());
  FOptions = FSettings ? FSettings->Options : 0;
  FWrapColumn = FSettings ? std::clamp(FSettings->WrapColumn, 0, 0xFFFF) : 0;
  FLayout.SetWordWrap(FOptions & smoWordWrap);
  UpdateWrapWidth();
}

void TMemoModel::SettingsChanged() {
  TEditScope scope(*this);
  ApplySettings();
  RewrapAll();
}

void TMemoModel::SetOptions(uint32_t options) {
  TEditScope scope(*this);
  const bool wrapChanged = (options ^ FOptions) & smoWordWrap;
  FOptions = options;
  FLayout.SetWordWrap(FOptions & smoWordWrap);
  if (wrapChanged) {
    if (FOptions & smoWordWrap) FFirstColumn = 0;
    RewrapAll();
  }
  Invalidate(0, -1);
}

void TMemoModel::SetParser(const TCustomSourceMemoParser* parser) {
  TEditScope scope(*this);
  FRescan.SetParser(parser);  // which drops every cache and state
  FRescan.LexAll();
  Invalidate(0, -1);
}

void TMemoModel::SetText(std::string_view text) {
  TEditScope scope(*this);
  FDoc->SetText(text);  // the store tells us: DocumentLoaded
}

void TMemoModel::LoadText(TStoreLoad& load) {
  TEditScope scope(*this);
  FDoc->LoadText(load);  // the store tells us: DocumentLoaded
}

void TMemoModel::DocumentLoaded(TTextStore&) {
  TEditScope scope(*this);
  FHotRegion = nullptr;
  FAnchor = FCaret = 0;
  FTopLine = FFirstColumn = 0;
  AimAtColumn(0);
  InVirtualSpace = false;
  FCaretMoved = FScrolled = true;
  FLayout.RewrapAll();
  FDoc->RecomputeLongestLine();
  FRescan.RescanAll();
  Invalidate(0, -1);
  FScrollRangeChanged = true;
  FChangeFlags |= mcfTextChanged | mcfCaretMoved | mcfScrolled;
}

void TMemoModel::DocumentFreed(TTextStore& store) {
  // A shared store went away: show the model's own (empty) one again.
  if (&store == FStore && FStore != FOwnStore.get()) {
    FStore = FOwnStore.get();
    FDoc = std::make_unique<TTextDocument>(*FStore);
    FLayout.SetDocument(*FDoc);
    FRescan.SetStore(*FStore);
    FStore->AddView(this);
    FAnchor = FCaret = FTopLine = FFirstColumn = 0;
    FHotRegion = nullptr;
  }
}

void TMemoModel::DocumentChanging(TTextStore&, const TTextChange& change) {
  FLinesBefore = FStore->NodeCount();
  FHotRegion = nullptr;
  if (change.Count < 0) {
    // A deletion from the longest line may shorten it: measured again afterwards.
    const int32_t longest = FStore->LongestLine();
    int32_t start = 0;
    const TLineNode* n = FStore->FindNode(change.Position, &start);
    for (int32_t at = start; n && at <= change.Position - change.Count; at += n->Length, n = n->Next())
      if (n->Length >= longest) FLongestShrinks = true;
  } else if (change.Text.find(kLineEnd) != std::string_view::npos) {
    // So may a line end put into it, which cuts it in two.
    const TLineNode* n = FStore->FindNode(change.Position, nullptr);
    if (n && n->Length >= FStore->LongestLine()) FLongestShrinks = true;
  }
}

void TMemoModel::DocumentChanged(TTextStore&, const TTextChange& change) {
  // Outlives the scope: when the change is not our own, the re-scan that ends the scope runs
  // while the document is still telling its views.
  const TValueRestorer<bool> told(FInDocumentChange, true);
  TEditScope scope(*this);
  // Positions after the change move with it (our own operations set the selection afterwards).
  auto shift = [&](int32_t p) {
    if (change.Count > 0) return p >= change.Position ? p + change.Count : p;
    const int32_t end = change.Position - change.Count;
    return p >= end ? p + change.Count : (p > change.Position ? change.Position : p);
  };
  FAnchor = shift(FAnchor);
  FCaret = shift(FCaret);
  const int32_t first = FLayout.RewrapChange(change.Position, change.Count);
  if (FLayout.LastSegmentsMade() > 0) FScrollRangeChanged = true;
  const int32_t endLine = std::max(first, FStore->LineOf(change.Position + std::max(change.Count, 0)));
  FRescan.MarkChanged(first, endLine, FStore->NodeCount() - FLinesBefore);
  if (FStore->NodeCount() != FLinesBefore) {
    Invalidate(first, -1);
    FScrollRangeChanged = true;
  } else {
    // Rows cut anew past the change show other text too.
    Invalidate(first, std::max(endLine, FLayout.LastRowMade()));
  }
  FTopLine = std::clamp(FTopLine, 0, std::max(0, FStore->NodeCount() - 1));
  FChangeFlags |= mcfTextChanged;
  if (FStore->NodeCount() == 0) {
    FAnchor = FCaret = 0;
    FTopLine = 0;
    FClients.Notify([&](TMemoClient& c) { c.MemoTextChanged(*this, 0, 0); });
  } else {
    FClients.Notify([&](TMemoClient& c) { c.MemoTextChanged(*this, change.Position, change.Count); });
  }
}

void TMemoModel::DocumentBatch(TTextStore&, bool begins) {
  // The changes of the batch are finished once, at its end, as those of one edit of ours are: the
  // highlighting brought up to date and the clients told once, not after every change.
  if (begins) {
    ++FBatchDepth;
    ++FEditDepth;
    return;
  }
  if (FBatchDepth == 0) return;  // a batch begun before this model watched the store
  --FBatchDepth;
  // Finished as the changes' own ends would have been: while a change of the document is told.
  const TValueRestorer<bool> told(FInDocumentChange, true);
  if (--FEditDepth == 0) FinishEdit();
}

// --- Finishing and telling ------------------------------------------------------------------------

void TMemoModel::Invalidate(int32_t first, int32_t last) {
  first = std::max(0, first);
  if (FInvalidFirst < 0) {
    FInvalidFirst = first;
    FInvalidLast = last;
    return;
  }
  FInvalidFirst = std::min(FInvalidFirst, first);
  FInvalidLast = FInvalidLast < 0 || last < 0 ? -1 : std::max(FInvalidLast, last);
}

void TMemoModel::FinishEdit() {
  ++FEditDepth;  // what runs here may change state again: it is told below, once
  // Keyword case: a keyword the re-scan meets off the caret's line is rewritten through the
  // document (undoable), and the re-scan goes on from there. Not while another view's change is
  // told, nor after undo or redo.
  const bool rewrite = (FOptions & smoKeywordCase) && !FInDocumentChange && !FNoCaseRewrite;
  FNoCaseRewrite = false;
  for (int rewrites = 0;; ++rewrites) {
    FRescan.SetKeywordCase(rewrite && rewrites < kMaxCaseRewrites, FStore->LineOf(FCaret));
    if (FRescan.Pending() >= 0 && FRescan.Rescan() > 0 && FRescan.FirstTouched() >= 0)
      Invalidate(FRescan.FirstTouched(), FRescan.LastTouched());
    int32_t at = 0;
    std::string cased;
    if (!FRescan.TakeConversion(&at, &cased)) break;
    const TUndoSelection kept = Selection();
    BeginUndoGroup(ugReplace);
    FDoc->Replace(at, static_cast<int32_t>(cased.size()), cased);
    SetSelectionQuiet(kept.Anchor, kept.Caret);
    EndUndoGroup(ugReplace);
  }
  FRescan.SetKeywordCase(false, -1);
  if (FLongestShrinks || FStore->LongestLine() > TLineLayout::kMaxSegment) {
    FLongestShrinks = false;
    const int32_t before = FStore->LongestLine();
    FDoc->RecomputeLongestLine();
    if (FStore->LongestLine() != before) FScrollRangeChanged = true;
  }
  --FEditDepth;
  const int32_t first = FInvalidFirst, last = FInvalidLast;
  FInvalidFirst = FInvalidLast = -1;
  const bool range = FScrollRangeChanged, caret = FCaretMoved, scrolled = FScrolled;
  FScrollRangeChanged = FCaretMoved = FScrolled = false;
  if (first >= 0) FClients.Notify([&](TMemoClient& c) { c.MemoInvalidateLines(*this, first, last); });
  if (range) FClients.Notify([&](TMemoClient& c) { c.MemoScrollRangeChanged(*this); });
  if (scrolled) FClients.Notify([&](TMemoClient& c) { c.MemoScrolled(*this); });
  if (caret) FClients.Notify([&](TMemoClient& c) { c.MemoCaretMoved(*this); });
}

uint8_t TMemoModel::TakeChangeFlags() {
  const uint8_t flags = FChangeFlags;
  FChangeFlags = 0;
  return flags;
}

// --- Selection ------------------------------------------------------------------------------------

int32_t TMemoModel::CharBoundary(int32_t offset, bool forward) const {
  if (!TextIsUtf8()) return offset;
  int32_t start = 0;
  const TLineNode* node = offset > 0 ? FStore->FindNode(offset, &start) : nullptr;
  if (!node) return offset;
  // A character never spans nodes: lines end in a line end, and rows are cut between characters.
  const std::string_view text = node->View();
  size_t at = static_cast<size_t>(offset - start);
  if (!InsideUtf8Char(text, at)) return offset;
  if (forward) at = NextCharStart(text, at);
  else at = PrevCharStart(text, at + 1);
  return start + static_cast<int32_t>(at);
}

int32_t TMemoModel::NextCharOffset(int32_t offset) const {
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(offset, &start);
  if (!node || offset < start || offset >= start + node->Length) return std::min(offset + 1, FStore->TextLength());
  return start + static_cast<int32_t>(NextCharStart(node->View(), static_cast<size_t>(offset - start)));
}

void TMemoModel::SetSelectionQuiet(int32_t anchor, int32_t caret) {
  const int32_t length = FStore->TextLength();
  anchor = CharBoundary(std::clamp(anchor, 0, length), false);
  caret = CharBoundary(std::clamp(caret, 0, length), false);
  if (anchor == FAnchor && caret == FCaret) return;
  // The lines whose selection look changes: from the first to the last end of both selections.
  const int32_t lo = std::min({anchor, caret, FAnchor, FCaret}), hi = std::max({anchor, caret, FAnchor, FCaret});
  Invalidate(std::max(0, FStore->LineOf(lo)), std::max(0, FStore->LineOf(hi)));
  FAnchor = anchor;
  FCaret = caret;
  FCaretMoved = true;
  FChangeFlags |= mcfCaretMoved;
}

void TMemoModel::SetSelection(int32_t anchor, int32_t caret) {
  TEditScope scope(*this);
  SetSelectionQuiet(anchor, caret);
  InVirtualSpace = false;
}

int32_t TMemoModel::LineEndsBefore(int32_t offset) const {
  offset = std::clamp(offset, 0, FStore->TextLength());
  const int32_t line = FStore->LineOf(offset);
  if (line < 0) return 0;
  const TLineNode* node = FStore->NodeAtLine(line);
  int32_t count = FStore->LineEndsBefore(line);
  if (offset >= FStore->LineStart(line) + node->Length && node->EndsLine()) ++count;
  return count;
}

int32_t TMemoModel::ToExternal(int32_t offset) const {
  offset = std::clamp(offset, 0, FStore->TextLength());
  return FStore->RawText() ? offset : offset + LineEndsBefore(offset);
}

int32_t TMemoModel::FromExternal(int32_t position) const {
  if (position <= 0) return 0;
  if (FStore->RawText()) return std::min(position, FStore->TextLength());
  int32_t ext = 0, offset = 0;
  const TLineNode* first = FStore->FirstNode();
  if (FStore->NodeCount() > 0) {
    // Line L starts at LineStart(L) plus the line ends before it outside.
    auto external = [&](int32_t line) { return FStore->LineStart(line) + FStore->LineEndsBefore(line); };
    int32_t lo = 0, hi = FStore->NodeCount() - 1;
    while (lo < hi) {
      const int32_t mid = lo + (hi - lo + 1) / 2;
      if (external(mid) <= position)
        lo = mid;
      else
        hi = mid - 1;
    }
    first = FStore->NodeAtLine(lo);
    offset = FStore->LineStart(lo);
    ext = external(lo);
  }
  // Walk the nodes: each line end takes two external characters.
  for (const TLineNode* n = first; n; n = n->Next()) {
    const int32_t nodeExt = n->Length + (n->EndsLine() ? 1 : 0);
    if (ext + nodeExt <= position) {
      ext += nodeExt;
      offset += n->Length;
      continue;
    }
    // Inside this node; half a line end does not select it.
    return offset + std::min(position - ext, n->EndsLine() ? n->Length - 1 : n->Length);
  }
  return offset;
}

int32_t TMemoModel::GetSelLength() const {
  const int32_t start = GetSelStart(), end = GetSelEnd();
  return end > start ? FStore->ExternalLength(start, end - start) : 0;
}

void TMemoModel::SetSelLength(int32_t length) {
  // The same unit as GetSelLength: a line end counts twice unless the text is raw, and is taken
  // only whole.
  const int32_t start = GetSelStart();
  if (length <= 0) {
    SetSelection(start, start);
    return;
  }
  if (FStore->RawText()) {
    SetSelection(start, start + length);
    return;
  }
  int32_t nodeStart = 0, taken = 0, offset = start;
  TLineNode* node = FStore->FindNode(start, &nodeStart);
  int32_t at = start - nodeStart;
  while (node && taken < length) {
    if (at >= node->Length) {
      node = node->Next();
      at = 0;
      continue;
    }
    const int32_t units = node->Text[at] == kLineEnd ? 2 : 1;
    if (taken + units > length) break;
    taken += units;
    ++offset;
    ++at;
  }
  SetSelection(start, offset);
}

std::string TMemoModel::GetSelText() const {
  const int32_t start = GetSelStart(), count = GetSelEnd() - start;
  if (FStore->RawText()) return StoredRange(*FStore, start, count);
  // Straight from the lines into a string of the length the selection takes outside, each line end
  // written as CR LF: a copy of a large selection costs one copy of its text.
  std::string out(static_cast<size_t>(FStore->ExternalLength(start, count)), '\0');
  char* to = out.data();
  int32_t nodeStart = 0;
  const TLineNode* node = count > 0 ? FStore->FindNode(start, &nodeStart) : nullptr;
  for (int32_t offset = start - nodeStart, left = count; node && left > 0; offset = 0, node = node->Next()) {
    const int32_t take = std::min(left, node->Length - offset);
    if (take <= 0) continue;
    std::memcpy(to, node->Text.get() + offset, static_cast<size_t>(take));
    to += take;
    if (offset + take == node->Length && node->EndsLine()) *to++ = '\n';
    left -= take;
  }
  out.resize(static_cast<size_t>(to - out.data()));
  return out;
}

// --- Editing --------------------------------------------------------------------------------------

void TMemoModel::BeginUndoGroup(int32_t id) { FDoc->BeginUndoGroup(id, Selection()); }
void TMemoModel::EndUndoGroup(int32_t id) { FDoc->EndUndoGroup(id, Selection()); }

int32_t TMemoModel::ReplaceSelection(std::string_view text) {
  TEditScope scope(*this);
  BeginUndoGroup(ugReplaceSelection);
  const int32_t start = GetSelStart(), end = GetSelEnd();
  std::string withFill;
  if (InVirtualSpace && start == end) {
    // The caret stood beyond its line's end: the blanks up to it come first.
    const TLineNode* node = FStore->FindNode(start, nullptr);
    const int32_t from = node ? OffsetToColumn(node, start - FStore->NodeStart(node)) : 0;
    withFill = FillToColumn(from, VirtualColumn, true);
    withFill.append(text);
    text = withFill;
    InVirtualSpace = false;
  }
  if (end > start && end >= FStore->TextLength() && start > 0 && InCollapsedRegion(start - 1) &&
      StoredRange(*FStore, start - 1, 1).front() != kLineEnd) {
    // The text after a collapsed region is replaced up to the end: a line end goes on first, so the
    // region's last line keeps one and the new text does not run on into the folded lines. A region
    // that ends with its line end (a folded last rule) keeps it: the text then ends there, as it did
    // before the text after it was typed.
    const TUndoSelection kept = Selection();
    FDoc->Insert(FStore->TextLength(), std::string_view("\r", 1));
    SetSelectionQuiet(kept.Anchor, kept.Caret);
  }
  if (end > start) FDoc->Delete(start, end - start);
  const int32_t inserted = text.empty() ? 0 : FDoc->Insert(start, text);
  SetSelectionQuiet(start + inserted, start + inserted);
  FCaretMoved = true;
  FChangeFlags |= mcfCaretMoved;
  AimAtCaret();
  EndUndoGroup(ugReplaceSelection);
  return inserted;
}

int32_t TMemoModel::InsertAtAnchor(std::string_view text) {
  TEditScope scope(*this);
  const int32_t at = FAnchor;
  const int32_t inserted = FDoc->Insert(at, text);
  SetSelectionQuiet(at + inserted, at + inserted);
  return inserted;
}

void TMemoModel::DeleteRange(int32_t start, int32_t count) {
  TEditScope scope(*this);
  FDoc->Delete(start, count);
}

void TMemoModel::Clear() {
  TEditScope scope(*this);
  if (TEdObjectCollection* regions = FStore->Regions()) regions->Clear();
  if (TCustomBookmarks* marks = FStore->Marks()) marks->Clear();
  FStore->SetRangeObjects(nullptr);
  FDoc->SetText({});
  FClients.Notify([&](TMemoClient& c) { c.MemoTextChanged(*this, 0, 0); });
}

std::string TMemoModel::FillToColumn(int32_t fromColumn, int32_t toColumn, bool buildOnly) {
  std::string fill;
  int32_t column = std::max(0, fromColumn);
  if ((FOptions & smoTabCharacters) && (FOptions & smoTabFill)) {
    for (int32_t next = NextTabStop(column); next <= toColumn; next = NextTabStop(column)) {
      fill.push_back('\t');
      column = next;
    }
  }
  if (toColumn > column) fill.append(static_cast<size_t>(toColumn - column), ' ');
  if (!buildOnly && !fill.empty()) ReplaceSelection(fill);
  return fill;
}

std::string TMemoModel::LineIndentAt(int32_t offset) const {
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(offset, &start);
  if (!node) return {};
  // The logical line's first segment holds its indentation.
  while (node->Prev() && !node->Prev()->EndsLine()) {
    node = node->Prev();
    start -= node->Length;
  }
  // The blanks before the offset, no-break spaces aside.
  const std::string_view line = node->View();
  size_t n = 0;
  while (n < line.size() && start + static_cast<int32_t>(n) < offset && IsBlank(line[n]) && line[n] != '\xA0') ++n;
  return std::string(line.substr(0, n));
}

void TMemoModel::InsertTyped(char c) {
  if (ReadOnly) return;
  TEditScope scope(*this);
  BeginUndoGroup(ugTyping);
  const bool autoIndent = (FOptions & smoAutoIndent) && c == kLineEnd;
  std::string indent;
  int32_t enterLine = 0;
  if (autoIndent) {
    indent = LineIndentAt(FCaret);
    enterLine = std::max(0, FStore->LineOf(GetSelStart()));
  }
  // The later bytes of a typed UTF-8 character complete it: they take nothing in overwrite mode.
  const bool completes = TextIsUtf8() && IsUtf8Continuation(c);
  if (!InsertMode && SelectionEmpty() && c != kLineEnd && !completes && FCaret < FStore->TextLength()) {
    // Overwrite takes the character under the caret, never a line end.
    int32_t start = 0;
    const TLineNode* node = FStore->FindNode(FCaret, &start);
    if (node && node->Text[FCaret - start] != kLineEnd) SetSelectionQuiet(FCaret, NextCharOffset(FCaret));
  }
  ReplaceSelection(std::string_view(&c, 1));
  if (autoIndent) {
    if (indent.empty()) {
      // Enter on a blank line keeps the indentation of the nearest text above.
      for (const TLineNode* n = FStore->NodeAtLine(enterLine); n; n = n->Prev()) {
        const std::string_view v = n->View();
        const size_t text = v.find_first_not_of(" \t\r");
        if (text == std::string_view::npos) continue;
        indent.assign(v.substr(0, text));
        break;
      }
    }
    if (!indent.empty()) {
      // The column the indentation reaches: it is blanks and tabs alone, a column each but for a
      // tab, which reaches the next tab stop.
      int32_t column = 0;
      for (const char blank : indent) column = blank == '\t' ? NextTabStop(column) : column + 1;
      FillToColumn(0, column, false);
    }
  }
  EndUndoGroup(ugTyping);
}

void TMemoModel::KeyPress(char& key) {
  TEditScope scope(*this);
  FChangeFlags |= mcfTyped;
  const auto c = static_cast<uint8_t>(key);
  if (c == '\r') {
    if (WantReturns) InsertTyped(kLineEnd);
  } else if (c == '\n') {
    if (!WantReturns) InsertTyped(kLineEnd);
  } else if (c == '\t') {
    if (((FOptions & smoSmartTab) && !(FOptions & smoWordWrap)) || !(FOptions & smoTabCharacters))
      TabFill();
    else
      InsertTyped('\t');
  } else if (c < 32 || c == 127) {
    return;  // other control characters are not typed
  } else {
    InsertTyped(static_cast<char>(c));
  }
  key = 0;
  EnsureCaretVisible();
}

void TMemoModel::TabFill() {
  if (ReadOnly) return;
  TEditScope scope(*this);
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(FCaret, &start);
  const int32_t column = node ? OffsetToColumn(node, FCaret - start) : 0;
  int32_t target = NextTabStop(column);
  if (FOptions & smoSmartTab) {
    // The start of the next word on the nearest line above that reaches past the caret's column.
    for (const TLineNode* n = node ? node->Prev() : nullptr; n; n = n->Prev()) {
      const int32_t limit = n->EndsLine() ? n->Length - 1 : n->Length;
      if (OffsetToColumn(n, limit) <= column) continue;
      int32_t i = ColumnToOffset(n, column);
      while (i < limit && !IsBlank(n->Text[i])) ++i;
      while (i < limit && IsBlank(n->Text[i])) ++i;
      const int32_t word = OffsetToColumn(n, i);
      if (word > column) target = word;
      break;
    }
  }
  BeginUndoGroup(ugTyping);
  FillToColumn(column, target, false);
  EndUndoGroup(ugTyping);
}

namespace {

// The first nodes of the logical lines that a selection covers (the last one left out when the
// selection ends at its start).
std::vector<int32_t> SelectedLineStarts(const TTextStore& store, int32_t start, int32_t end) {
  std::vector<int32_t> starts;
  int32_t nodeStart = 0;
  TLineNode* node = store.FindNode(start, &nodeStart);
  if (!node) return starts;
  while (node->Prev() && !node->Prev()->EndsLine()) {
    node = node->Prev();
    nodeStart -= node->Length;
  }
  for (;;) {
    starts.push_back(nodeStart);
    TLineNode* next = TTextStore::NextLogicalLine(node);
    if (!next) break;
    const int32_t nextStart = store.NodeStart(next);
    if (nextStart > end || (nextStart == end && end > start)) break;
    node = next;
    nodeStart = nextStart;
  }
  return starts;
}

}  // namespace

void TMemoModel::BlockIndent(int32_t count, uint32_t flags) {
  TEditScope scope(*this);
  if (count <= 0) count = FSettings ? std::clamp(FSettings->BlockIndent, 1, 19) : 1;
  const char fill = (flags & 1) && (FOptions & smoTabCharacters) ? '\t' : ' ';
  const std::string indent(static_cast<size_t>(count), fill);
  const bool forward = FAnchor <= FCaret;
  int32_t start = GetSelStart(), end = GetSelEnd();
  const std::vector<int32_t> lines = SelectedLineStarts(*FStore, start, end);
  if (lines.empty()) return;
  BeginUndoGroup(ugBlockIndent);
  int32_t added = 0;
  for (int32_t lineStart : lines) {
    const int32_t at = lineStart + added;
    FDoc->Insert(at, indent);
    if (start > at || (start == at && at != lines.front())) start += count;
    added += count;
  }
  end += added;
  if (start > end) start = end;
  SetSelectionQuiet(forward ? start : end, forward ? end : start);
  EndUndoGroup(ugBlockIndent);
}

void TMemoModel::BlockUnindent(int32_t count) {
  TEditScope scope(*this);
  if (count <= 0) count = FSettings ? std::clamp(FSettings->BlockIndent, 1, 19) : 1;
  const bool forward = FAnchor <= FCaret;
  int32_t start = GetSelStart(), end = GetSelEnd();
  const std::vector<int32_t> lines = SelectedLineStarts(*FStore, start, end);
  bool open = false;
  int32_t removed = 0;
  for (int32_t lineStart : lines) {
    const int32_t at = lineStart - removed;
    int32_t nodeStart = 0;
    const TLineNode* node = FStore->FindNode(at, &nodeStart);
    if (!node) break;
    int32_t n = 0;
    while (n < count && at - nodeStart + n < node->Length && IsBlank(node->Text[at - nodeStart + n])) ++n;
    if (n == 0) continue;
    if (!open) {
      BeginUndoGroup(ugBlockUnindent);
      open = true;
    }
    FDoc->Delete(at, n);
    auto back = [&](int32_t p) { return p >= at + n ? p - n : (p > at ? at : p); };
    start = back(start);
    end = back(end);
    removed += n;
  }
  if (!open) return;
  SetSelectionQuiet(forward ? start : end, forward ? end : start);
  EndUndoGroup(ugBlockUnindent);
}

bool TMemoModel::CanUndo() const { return FDoc->UndoLog().Count() > 0; }
bool TMemoModel::CanRedo() const { return FDoc->UndoLog().Cells() > 0 && !FDoc->UndoLog().AtTop(); }

bool TMemoModel::InCollapsedRegion(int32_t offset) const {
  const TEdObjectCollection* regions = FStore->Regions();
  if (!regions) return false;
  for (size_t i = 0; i < regions->Items.Count(); ++i) {
    const TEdObjectItem* r = regions->Items[i];
    if (r->Start() <= offset && offset < r->End()) return true;
  }
  return false;
}

void TMemoModel::CaretOutOfRegions() {
  const TEdObjectCollection* regions = FStore->Regions();
  if (!regions) return;
  // Behind every collapsed region that holds the caret (a region can lie inside another one).
  for (bool moved = true; moved;) {
    moved = false;
    for (size_t i = 0; i < regions->Items.Count(); ++i) {
      const TEdObjectItem* r = regions->Items[i];
      if (r->Start() < FCaret && FCaret < r->End() && r->End() <= FStore->TextLength()) {
        SetSelectionQuiet(FAnchor == FCaret ? r->End() : FAnchor, r->End());
        moved = true;
      }
    }
  }
}

bool TMemoModel::UndoStep() { return Replay(false, false); }
bool TMemoModel::RedoStep() { return Replay(true, false); }
bool TMemoModel::Undo() { return Replay(false, true); }
bool TMemoModel::Redo() { return Replay(true, true); }

bool TMemoModel::Replay(bool redo, bool joined) {
  TEditScope scope(*this);
  FNoCaseRewrite = true;
  TUndoSelection sel{FAnchor, FCaret};
  const bool done = joined ? (redo ? FDoc->Redo(&sel) : FDoc->Undo(&sel))
                           : (redo ? FDoc->RedoStep(&sel) : FDoc->UndoStep(&sel));
  if (!done) return false;
  SetSelectionQuiet(sel.Anchor, sel.Caret);
  CaretOutOfRegions();
  FCaretMoved = true;
  EnsureCaretVisible();
  return true;
}

// --- Layout ---------------------------------------------------------------------------------------

void TMemoModel::SetMeasure(const TTextMeasure* measure) {
  TEditScope scope(*this);
  FMeasure = measure;
  FLayout.SetMeasure(measure);
  UpdateWrapWidth();
  if (GetWordWrap()) RewrapAll();
}

void TMemoModel::UpdateWrapWidth() {
  const int32_t width = FWrapColumn > 0 ? FWrapColumn * FLayout.Measure().FixedCharWidth()
                                        : FMetrics.ClientWidth - FMetrics.GutterWidth - 2 * FMetrics.ScrollBarWidth;
  FLayout.SetWrapWidth(width);
}

void TMemoModel::SetMetrics(const TMemoMetrics& metrics) {
  TEditScope scope(*this);
  const int32_t before = FLayout.WrapWidth();
  FMetrics = metrics;
  UpdateWrapWidth();
  if (GetWordWrap() && FLayout.WrapWidth() != before) RewrapAll();
  FScrollRangeChanged = true;
}

bool TMemoModel::GetWordWrap() const { return FOptions & smoWordWrap; }

void TMemoModel::SetWordWrap(bool on) { SetOptions(on ? FOptions | smoWordWrap : FOptions & ~smoWordWrap); }

void TMemoModel::SetWrapColumn(int32_t column) {
  TEditScope scope(*this);
  column = std::clamp(column, 0, 0xFFFF);
  if (column == FWrapColumn) return;
  FWrapColumn = column;
  UpdateWrapWidth();
  if (GetWordWrap()) RewrapAll();
}

void TMemoModel::SetDefaultTabStop(int32_t width) {
  TEditScope scope(*this);
  TTabStops tabs = FLayout.TabStops();
  tabs.SetWidth(width);  // raises for 0 and below
  FLayout.SetTabStops(tabs);
  if (GetWordWrap()) RewrapAll();
  Invalidate(0, -1);
}

void TMemoModel::Rewrap(TLineNode* first, TLineNode* last) {
  TEditScope scope(*this);
  const int32_t line = first ? first->Index() : 0;
  FLayout.Rewrap(first, last);
  FRescan.MarkChanged(std::max(0, line - 1));
  Invalidate(std::max(0, line - 1), -1);
  FScrollRangeChanged = true;
}

void TMemoModel::RewrapAll() {
  TEditScope scope(*this);
  FLayout.RewrapAll();
  FDoc->RecomputeLongestLine();
  FTopLine = std::clamp(FTopLine, 0, std::max(0, FStore->NodeCount() - 1));
  Invalidate(0, -1);
  FScrollRangeChanged = true;
  EnsureCaretVisible();
}

const TExpandedLine& TMemoModel::ExpandLine(const TLineNode* node) {
  int32_t selStart = -1, selEnd = -1;
  if (node && !SelectionEmpty()) {
    const int32_t start = FStore->NodeStart(node);
    const int32_t s = GetSelStart() - start, e = GetSelEnd() - start;
    if (e > 0 && s < node->Length) {
      selStart = std::max(0, s);
      selEnd = std::min(node->Length, e);
    }
  }
  return FLayout.Expand(node, node ? FRescan.Tokens(node) : nullptr, selStart, selEnd);
}

// --- Position mapping -----------------------------------------------------------------------------

TLineNode* TMemoModel::GetLineAtOffset(int32_t offset, int32_t* nodeStart) const {
  return FStore->FindNode(std::clamp(offset, 0, FStore->TextLength()), nodeStart);
}

TLineNode* TMemoModel::NodeOfLine(int32_t line, int32_t* nodeStart) const {
  const int32_t count = FStore->NodeCount();
  if (count == 0) {
    if (nodeStart) *nodeStart = 0;
    return nullptr;
  }
  line = std::clamp(line, 0, count - 1);
  if (nodeStart) *nodeStart = FStore->LineStart(line);
  return FStore->NodeAtLine(line);
}

int32_t TMemoModel::ColumnInLine(int32_t offset) const {
  int32_t start = 0;
  const TLineNode* node = GetLineAtOffset(offset, &start);
  if (!node) return 0;
  const int32_t column = offset - start;
  // After the final line end the caret stands at the start of an empty last line.
  if (column >= node->Length && node->EndsLine()) return 0;
  return std::min(column, node->Length);
}

void TMemoModel::PosToLineCol(int32_t offset, int32_t* line, int32_t* column) const {
  offset = std::clamp(offset, 0, FStore->TextLength());
  const int32_t l = LineEndsBefore(offset);
  // The logical line's start: after the last line end before the offset.
  const int32_t start = FStore->LineStart(FStore->LogicalLineStart(l));
  if (line) *line = l + 1;
  if (column) *column = offset - start + 1;
}

int32_t TMemoModel::LineColToPos(int32_t line, int32_t column) const {
  const int32_t logical = std::max(0, line - 1);
  const int32_t first = FStore->LogicalLineStart(logical);
  if (first >= FStore->NodeCount()) return FStore->TextLength();
  // Within the logical line: at most at its line end.
  const int32_t next = FStore->LogicalLineStart(logical + 1);
  const int32_t offset = FStore->LineStart(first);
  const int32_t length = FStore->LineStart(next) - offset - (logical < FStore->LineEndCount() ? 1 : 0);
  return offset + std::clamp(column - 1, 0, length);
}

void TMemoModel::SetCaretLineCol(int32_t column, int32_t line) {
  int32_t start = 0;
  const TLineNode* node = NodeOfLine(line - 1, &start);
  if (!node) {
    SetSelection(0, 0);
    return;
  }
  const int32_t limit = node->EndsLine() ? node->Length - 1 : node->Length;
  int32_t offset;
  if (column - 1 > OffsetToColumn(node, limit) && node->EndsLine())
    offset = start + node->Length;  // beyond a line that ends: the start of the next line
  else
    offset = start + ColumnToOffset(node, column - 1);
  SetSelection(offset, offset);
}

int32_t TMemoModel::FileLineOfRow(int32_t line) const {
  if (line < 0 || line >= FStore->NodeCount()) return 0;
  if (line > 0) {
    const TLineNode* node = FStore->NodeAtLine(line);
    if (node && node->Prev() && !node->Prev()->EndsLine()) return 0;
  }
  return FStore->LineEndsBefore(line) + 1;
}

void TMemoModel::GetCaretLineCol(int32_t* column, int32_t* line) const {
  int32_t start = 0;
  const TLineNode* node = GetLineAtOffset(FCaret, &start);
  if (line) *line = node ? node->Index() + 1 : 1;
  if (column) *column = (node ? OffsetToColumn(node, FCaret - start) : 0) + 1;
}

int32_t TMemoModel::OffsetFromPoint(int32_t x, int32_t y) {
  TEdObjectItem* region = nullptr;
  const int32_t offset = HitTest(x, y, &region);
  FHotRegion = region;
  return offset;
}

int32_t TMemoModel::RowAtY(int32_t y) const {
  if (FStore->NodeCount() == 0) return 0;
  const int32_t height = std::max(1, FMetrics.LineHeight);
  int32_t row = std::max(0, (y - FMetrics.TopMargin) / height);
  int32_t line = std::clamp(FTopLine, 0, FStore->NodeCount() - 1);
  while (line < FStore->NodeCount() && (FStore->NodeAtLine(line)->Flags & lnfInRegion)) ++line;
  while (row > 0) {
    const int32_t next = NextVisibleLine(line);
    if (next == line) break;
    line = next;
    --row;
  }
  return std::min(line, FStore->NodeCount() - 1);
}

int32_t TMemoModel::HitTest(int32_t x, int32_t y, TEdObjectItem** marker) const {
  *marker = nullptr;
  if (FStore->NodeCount() == 0) return 0;
  int32_t start = 0;
  const TLineNode* node = NodeOfLine(RowAtY(y), &start);
  const TRowHit hit = FLayout.RowHit(node, start, x - FMetrics.GutterWidth + ScrollX());
  // On a collapsed region's marker: after the region's hidden text.
  if (hit.Fold) {
    *marker = const_cast<TEdObjectItem*>(hit.Fold);
    return hit.Fold->End();
  }
  return start + hit.Offset;
}

const TLineNode* TMemoModel::RowOfOffset(int32_t offset, int32_t* rowX) const {
  *rowX = 0;
  if (FStore->NodeCount() == 0) return nullptr;
  offset = std::clamp(offset, 0, FStore->TextLength());
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(offset, &start);
  // Text inside a collapsed region shows on the row that holds the region's start.
  while (node->Prev() && (node->Flags & lnfInRegion)) {
    node = node->Prev();
    start -= node->Length;
    offset = start + node->Length - (node->EndsLine() ? 1 : 0);
  }
  *rowX = FLayout.RowX(node, start, offset - start);
  return node;
}

void TMemoModel::AimAtCaret() {
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(FCaret, &start);
  if (!node) return;
  DesiredColumn = OffsetToColumn(node, FCaret - start);
  // After the final line end the caret stands at the start of an empty row.
  const bool afterEnd = FCaret - start >= node->Length && node->EndsLine() && !node->Next();
  DesiredX = 0;
  if (!afterEnd) RowOfOffset(FCaret, &DesiredX);
}

int32_t TMemoModel::RowOffsetAimedAt(const TLineNode* node, int32_t nodeStart) const {
  if (!node) return 0;
  if (DesiredX < 0) return ColumnToOffset(node, DesiredColumn);
  const TRowHit hit = FLayout.RowHit(node, nodeStart, DesiredX);
  if (hit.Fold) return std::min(hit.Fold->Start() + 1, hit.Fold->End()) - nodeStart;
  return hit.Offset;
}

TMemoPoint TMemoModel::PointFromOffset(int32_t offset) const {
  if (FStore->NodeCount() == 0) return {FMetrics.GutterWidth, FMetrics.TopMargin};
  offset = std::clamp(offset, 0, FStore->TextLength());
  if (offset < TopOffset()) return {-1, -1};
  int32_t rowX = 0;
  const TLineNode* node = RowOfOffset(offset, &rowX);
  int32_t rows = node->Index() - FTopLine;
  if (FStore->HiddenLines() > 0) {
    rows = 0;
    const int32_t limit = VisibleLines() + 2;
    for (const TLineNode* n = FStore->NodeAtLine(FTopLine); n && n != node && rows <= limit; n = n->Next())
      if (!(n->Flags & lnfInRegion)) ++rows;
  }
  return {FMetrics.GutterWidth + rowX - ScrollX(), FMetrics.TopMargin + rows * FMetrics.LineHeight};
}

// --- View -----------------------------------------------------------------------------------------

int32_t TMemoModel::TopOffset() const { return FStore->LineStart(FTopLine); }

int32_t TMemoModel::TopLineIndex() const {
  if (FStore->HiddenLines() == 0) return FTopLine;
  return FTopLine - FStore->HiddenBefore(FTopLine);
}

int32_t TMemoModel::VisibleLines() const {
  return FMetrics.LineHeight > 0 ? std::max(0, (FMetrics.ClientHeight - FMetrics.TopMargin) / FMetrics.LineHeight) : 0;
}

int32_t TMemoModel::VisibleColumns() const {
  return FMetrics.CharWidth > 0 ? std::max(0, (FMetrics.ClientWidth - FMetrics.GutterWidth) / FMetrics.CharWidth) : 0;
}

int32_t TMemoModel::NextVisibleLine(int32_t line) const {
  const int32_t count = FStore->NodeCount();
  int32_t next = line + 1;
  while (next < count && (FStore->NodeAtLine(next)->Flags & lnfInRegion)) ++next;
  return next < count ? next : line;
}

int32_t TMemoModel::PrevVisibleLine(int32_t line) const {
  int32_t prev = line - 1;
  while (prev > 0 && (FStore->NodeAtLine(prev)->Flags & lnfInRegion)) --prev;
  return prev >= 0 ? prev : line;
}

int32_t TMemoModel::LineToY(int32_t line) const { return (line - FTopLine) * FMetrics.LineHeight + FMetrics.TopMargin; }

int32_t TMemoModel::XToVisualColumn(int32_t x) const {
  return (x - FMetrics.GutterWidth) / std::max(1, FMetrics.CharWidth) + FFirstColumn;
}

void TMemoModel::ScrollTo(int32_t left, int32_t top) {
  TEditScope scope(*this);
  const int32_t count = FStore->NodeCount();
  left = std::clamp(left, 0, std::max(0, FStore->LongestLine() - 1));
  top = std::clamp(top, 0, std::max(0, count - 1));
  // A hidden line cannot be the top one: the next shown line is.
  while (top < count - 1 && (FStore->NodeAtLine(top)->Flags & lnfInRegion)) ++top;
  if (left == FFirstColumn && top == FTopLine) return;
  // No lines are invalid for a scroll: the scroll report lets the view move what it has drawn.
  FTopLine = top;
  FFirstColumn = left;
  FScrolled = true;
  FChangeFlags |= mcfScrolled;
}

void TMemoModel::EnsureCaretVisible() {
  const int32_t lines = VisibleLines(), columns = VisibleColumns();
  if (FStore->NodeCount() == 0) return;
  TEditScope scope(*this);
  int32_t top = FTopLine, left = FFirstColumn;
  int32_t start = 0;
  const TLineNode* node = FStore->FindNode(FCaret, &start);
  int32_t caretLine = node->Index();
  // The caret's column as the row is drawn (a fold counts its marker, not its characters); after the
  // final line end: an empty row below the last one.
  int32_t caretX = 0;
  if (!(FCaret - start >= node->Length && node->EndsLine() && node->Next() == nullptr)) RowOfOffset(FCaret, &caretX);
  while (caretLine > 0 && (FStore->NodeAtLine(caretLine)->Flags & lnfInRegion)) --caretLine;
  if (lines > 0) {
    if (caretLine < top) top = caretLine;
    // Down until the caret's line is the last whole row.
    int32_t rows = 0;
    for (int32_t l = caretLine; l > top && rows < lines; l = PrevVisibleLine(l)) ++rows;
    if (rows >= lines) {
      top = caretLine;
      for (int32_t i = 0; i < lines - 1; ++i) top = PrevVisibleLine(top);
    }
  }
  if (columns > 0) {
    const int32_t column = caretX / ColumnWidth();
    while (column < left) left = std::max(0, left - 8);
    while (column >= left + columns) left += 8;
    if (GetWordWrap() && column < columns) left = 0;
  }
  if (top != FTopLine || left != FFirstColumn) {
    FTopLine = top;
    FFirstColumn = left;
    FScrolled = true;
    FChangeFlags |= mcfScrolled;
  }
}

TMemoScrollInfo TMemoModel::ScrollBars(bool horizontal, bool vertical) const {
  TMemoScrollInfo info;
  info.Horz.Page = VisibleColumns();
  info.Horz.Max = horizontal && !GetWordWrap() ? FStore->LongestLine() : 0;
  info.Horz.Pos = FFirstColumn;
  const int32_t lines = VisibleLines(), count = FStore->NodeCount();
  TMemoScrollBar& v = info.Vert;
  v.Page = lines;
  v.Max = count;
  v.Pos = FTopLine;
  if (FTopLine > 0 && count < lines) v.Page = count - FTopLine;
  if (FStore->HiddenLines() > 0) {
    v.Max -= FStore->HiddenLines();
    v.Pos = TopLineIndex();
  }
  if (v.Max < lines && FTopLine > 0) {
    info.BackToTop = true;
    return info;
  }
  info.Scale = v.Max / 32000 + 1;
  v.Min /= info.Scale;
  v.Max /= info.Scale;
  v.Pos /= info.Scale;
  v.Page /= info.Scale;
  if (!vertical) v = {};
  return info;
}

int32_t TMemoModel::LineFromScrollPos(int32_t pos) const {
  const TMemoScrollInfo info = ScrollBars(false, true);
  int32_t visible = std::max(0, pos) * info.Scale;
  const int32_t count = FStore->NodeCount();
  if (FStore->HiddenLines() == 0) return std::clamp(visible, 0, std::max(0, count - 1));
  return FStore->ShownLine(visible);
}

// --- Highlighting ---------------------------------------------------------------------------------

void TMemoModel::Rescan() {
  TEditScope scope(*this);
  if (FRescan.Rescan() > 0 && FRescan.FirstTouched() >= 0) Invalidate(FRescan.FirstTouched(), FRescan.LastTouched());
}

void TMemoModel::RescanFromLine(int32_t line) {
  TEditScope scope(*this);
  if (FRescan.RescanFromLine(line) > 0) Invalidate(FRescan.FirstTouched(), FRescan.LastTouched());
}

void TMemoModel::RescanAll() {
  TEditScope scope(*this);
  FRescan.RescanAll();
  Invalidate(0, -1);
}

void TMemoModel::InvalidateTokens() {
  TEditScope scope(*this);
  FRescan.InvalidateTokens();
  Invalidate(0, -1);
}

bool TMemoModel::GetTokenAt(int32_t offset, int32_t* start, std::string* text) const {
  int32_t nodeStart = 0;
  const TLineNode* node = GetLineAtOffset(offset, &nodeStart);
  const uint8_t* tokens = node && node->Length > 0 ? LineTokens(node) : nullptr;
  if (!tokens) return false;
  const int32_t at = std::clamp(offset - nodeStart, 0, node->Length - 1);
  const uint8_t token = tokens[at];
  int32_t from = at, to = at + 1;
  while (from > 0 && tokens[from - 1] == token && to - from < 4096) --from;
  while (to < node->Length && tokens[to] == token && to - from < 4096) ++to;
  if (start) *start = nodeStart + from;
  if (text) text->assign(node->Text.get() + from, static_cast<size_t>(to - from));
  return true;
}
