/*
 * Keeps marks in step with edits to a document. Named marks are owned by a map keyed by name and
 * are threaded through a doubly linked list in ascending position, so each adjustment walks only
 * from the first mark it touches. A removed mark is reported to the clients before it is freed.
 * Breakpoints are owned by a vector that is sorted lazily before a binary search, and each
 * breakpoint reports its changes and its destruction through its Owner's client list. The
 * code-break mark is a single breakpoint held apart from the vector; a deleted line disables it
 * rather than erasing it.
 */
#include "editor/Bookmarks.h"

#include <algorithm>

#include "editor/TextStore.h"

// --- Named marks ---------------------------------------------------------------------------------

TCustomBookmarks::~TCustomBookmarks() { Clear(); }

// Walks from the first mark past every mark at or before the position, so among equal positions a
// new or moved mark comes last.
void TCustomBookmarks::Link(TCustBookmark* mark) {
  // Ascending order of position; a mark goes after the marks at its position.
  TCustBookmark* prev = nullptr;
  TCustBookmark* next = FFirst;
  while (next && next->Position <= mark->Position) {
    prev = next;
    next = next->Next;
  }
  mark->Prev = prev;
  mark->Next = next;
  if (prev)
    prev->Next = mark;
  else
    FFirst = mark;
  if (next) next->Prev = mark;
}

void TCustomBookmarks::Unlink(TCustBookmark* mark) {
  if (mark->Prev)
    mark->Prev->Next = mark->Next;
  else
    FFirst = mark->Next;
  if (mark->Next) mark->Next->Prev = mark->Prev;
  mark->Next = mark->Prev = nullptr;
}

TCustBookmark* TCustomBookmarks::Add(const std::string& name, int32_t position) {
  auto it = FNames.find(name);
  // Names compare without regard to case, so adding "Main" after "main" moves the existing mark,
  // which keeps its first spelling.
  if (it != FNames.end()) {
    TCustBookmark* mark = it->second.get();
    Unlink(mark);
    mark->Position = position;
    Link(mark);
    return mark;
  }
  auto mark = std::make_unique<TCustBookmark>();
  mark->Name = name;
  mark->Position = position;
  TCustBookmark* m = mark.get();
  FNames.emplace(name, std::move(mark));
  Link(m);
  return m;
}

TCustBookmark* TCustomBookmarks::Find(const std::string& name) const {
  auto it = FNames.find(name);
  return it == FNames.end() ? nullptr : it->second.get();
}

TCustBookmark* TCustomBookmarks::FindFrom(int32_t position) const {
  TCustBookmark* m = FFirst;
  while (m && m->Position < position) m = m->Next;
  return m;
}

void TCustomBookmarks::Remove(TCustBookmark* mark) {
  Unlink(mark);
  // The name is copied because erasing its map entry frees the mark; the clients hear of the
  // removal while the entry still exists.
  const std::string name = mark->Name;
  clients_.Notify([&](TMarksClient& c) { c.MarkDeleted(*this, name); });
  FNames.erase(name);
}

void TCustomBookmarks::Clear() {
  while (FFirst) Remove(FFirst);
  FNames.clear();
}

void TCustomBookmarks::AdjustForInsert(int32_t count, int32_t position) {
  for (TCustBookmark* m = FindFrom(position); m; m = m->Next) m->Position += count;
}

void TCustomBookmarks::AdjustForDelete(int32_t count, int32_t position) {
  TCustBookmark* m = FindFrom(position);
  while (m) {
    // Next is read first because Remove frees the mark. Deleting 3 characters at 10 keeps a mark
    // at 10, removes marks at 11 and 12, and moves a mark at 13 to 10.
    TCustBookmark* next = m->Next;
    if (m->Position > position && m->Position < position + count)
      Remove(m);  // its place went with the deleted characters
    else if (m->Position >= position + count)
      m->Position -= count;
    m = next;
  }
}

// --- Breakpoints ---------------------------------------------------------------------------------

TSM_BreakpointData::~TSM_BreakpointData() {
  // Cleared before the clients are told, so they see the breakpoint as no longer valid.
  Valid = false;
  if (Owner) Owner->clients_.Notify([this](TBreakpointsClient& c) { c.BreakpointFreed(*this); });
}

void TSM_BreakpointData::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (Owner) Owner->ItemChanged(this);
  if (Owner) Owner->clients_.Notify([this](TBreakpointsClient& c) { c.BreakpointEnabledChanged(*this); });
}

TSM_Breakpoints::~TSM_Breakpoints() = default;

TSM_BreakpointData* TSM_Breakpoints::Add(int32_t position, bool enabled) {
  auto b = std::make_unique<TSM_BreakpointData>(enabled);
  b->Position = position;
  b->Owner = this;
  FItems.push_back(std::move(b));
  Sorted = true;  // must be sorted before the next search
  Modified = true;
  return FItems.back().get();
}

void TSM_Breakpoints::Delete(TSM_BreakpointData* breakpoint) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == breakpoint; });
  if (it == FItems.end()) return;
  // The pointer is moved out before the erase, so the breakpoint is freed, and BreakpointFreed is
  // heard, only after it has left FItems.
  std::unique_ptr<TSM_BreakpointData> gone = std::move(*it);
  FItems.erase(it);
  Modified = true;
}

TSM_BreakpointData* TSM_Breakpoints::Find(int32_t position) {
  if (Sorted) {
    // The sort is stable, so equal positions keep the order in which they were added; lower_bound
    // then finds the first breakpoint at the position.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return a->Position < b->Position; });
    Sorted = false;
  }
  auto it = std::lower_bound(FItems.begin(), FItems.end(), position,
                             [](const auto& b, int32_t p) { return b->Position < p; });
  return it != FItems.end() && (*it)->Position == position ? it->get() : nullptr;
}

void TSM_Breakpoints::Changed(TObject* item) {
  clients_.Notify([&](TBreakpointsClient& c) { c.BreakpointsChanged(*this, item); });
  Modified = false;
}

void TSM_Breakpoints::ItemChanged(TSM_BreakpointData* item) {
  Modified = true;
  clients_.Notify([&](TBreakpointsClient& c) { c.BreakpointLineChanged(*this, item); });
}

bool TSM_Breakpoints::GetLineInfo(int32_t position, TLineInfo& info) {
  const TSM_BreakpointData* b = Find(position);
  if (!b) return false;
  info.Glyph = b->Enabled() ? EnabledGlyph : DisabledGlyph;
  info.TextColor = b->Enabled() ? EnabledTextColor : DisabledTextColor;
  info.BackColor = b->Enabled() ? EnabledBackColor : DisabledBackColor;
  return true;
}

namespace {

// Length of the line node that holds the position (0 when none).
int32_t LineLengthAt(const TTextStore& store, int32_t position) {
  const TLineNode* node = store.FindNode(position, nullptr);
  return node ? node->Length : 0;
}

}  // namespace

void TSM_Breakpoints::AdjustLines(const TTextStore& store, int32_t position, int32_t count) {
  bool moved = false;
  for (size_t i = 0; i < FItems.size();) {
    TSM_BreakpointData* b = FItems[i].get();
    if (b->Position < position) {
      ++i;
      continue;
    }
    if (count > 0) {
      b->Position += count;
      moved = true;
    } else if (count < 0) {
      const int32_t length = LineLengthAt(store, b->Position);
      // The deletion ends at position - count, and the line's last character is at Position +
      // length - 1. For a line at 20 of length 5, deleting 5 characters at 20 reaches 25 > 24 and
      // drops the breakpoint, while deleting 3 at 20 keeps it at 20.
      if (position - count > b->Position + length - 1) {
        // The deletion takes the line end too: the line is gone, and its breakpoint with it.
        FItems.erase(FItems.begin() + static_cast<long>(i));
        Modified = true;
        continue;
      }
      // A breakpoint at the deletion's first position keeps that position; one after it moves back
      // by the count.
      if (b->Position > position) {
        b->Position += count;
        moved = true;
      }
    }
    ++i;
  }
  if (moved) Modified = true;
}

// The mark is owned here, outside FItems; it starts disabled and reports through this list.
TSM_CodeBreak::TSM_CodeBreak(TObject* owner) : TSM_Breakpoints(owner), FMark(std::make_unique<TSM_BreakpointData>(false)) {
  FMark->Owner = this;
}

bool TSM_CodeBreak::GetLineInfo(int32_t position, TLineInfo& info) {
  if (!FMark->Enabled() || FMark->Position != position) return false;
  info.Glyph = Glyph;
  info.TextColor = TextColor;
  info.BackColor = BackColor;
  return true;
}

void TSM_CodeBreak::AdjustLines(const TTextStore& store, int32_t position, int32_t count) {
  // A disabled mark is not moved at all.
  if (!FMark->Enabled() || FMark->Position < position) return;
  if (count > 0) {
    FMark->Position += count;
  } else if (count < 0) {
    const int32_t length = LineLengthAt(store, FMark->Position);
    if (position - count > FMark->Position + length - 1)
      FMark->SetEnabled(false);  // the execution point's line is gone: it is hidden, not freed
    else if (FMark->Position > position)
      FMark->Position += count;
  }
}
