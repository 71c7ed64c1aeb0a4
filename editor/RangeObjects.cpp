/*
 * Keeps ranges in a doubly linked list that it owns, sorted by ascending start, and moves or drops
 * them as text is inserted and deleted. Add and Move place a range after any others with an equal
 * start, and Find and FindOverlapping walk that same order to reach the ranges touching a span.
 * Changed reports each range the adjustments alter to the clients, and Delete tells them before it
 * frees the range.
 */
#include "editor/RangeObjects.h"

#include <algorithm>
#include <utility>

TRangeObjectList::~TRangeObjectList() {
  while (FHead) {
    TRangeObject* next = FHead->Next;
    delete FHead;  // the list owns its ranges through their links
    FHead = next;
  }
}

size_t TRangeObjectList::Count() const {
  size_t n = 0;
  for (TRangeObject* r = FHead; r; r = r->Next) ++n;
  return n;
}

// Clears the range's links so that a later insert starts from a detached node.
void TRangeObjectList::Unlink(TRangeObject* range) {
  if (range->Prev)
    range->Prev->Next = range->Next;
  else
    FHead = range->Next;
  if (range->Next) range->Next->Prev = range->Prev;
  range->Prev = range->Next = nullptr;
}

// With before null, the range becomes the head with nothing after it, so callers pass null only
// when the list is empty.
void TRangeObjectList::InsertBefore(TRangeObject* range, TRangeObject* before) {
  range->Next = before;
  range->Prev = before ? before->Prev : nullptr;
  if (range->Prev)
    range->Prev->Next = range;
  else
    FHead = range;
  if (before) before->Prev = range;
}

void TRangeObjectList::InsertAfter(TRangeObject* range, TRangeObject* after) {
  range->Prev = after;
  range->Next = after->Next;
  if (after->Next) after->Next->Prev = range;
  after->Next = range;
}

// Stops at the first range that overlaps start..end (end inclusive) or starts at or after start;
// when none does, it returns the last range, and null only on an empty list.
TRangeObject* TRangeObjectList::Find(int32_t start, int32_t end) const {
  TRangeObject* r = FHead;
  while (r && r->Next) {
    if ((end >= r->Start && start < r->End) || r->Start >= start) break;
    r = r->Next;
  }
  return r;
}

TRangeObject* TRangeObjectList::FindOverlapping(int32_t start, int32_t end, TRangeObject* after) const {
  for (TRangeObject* r = after ? after->Next : Find(start, end); r; r = r->Next)
    if ((r->Start <= start && start < r->End) || (r->Start >= start && r->Start < end)) return r;
  return nullptr;
}

TRangeObject* TRangeObjectList::Add(int32_t start, int32_t end, uint8_t kind, intptr_t data) {
  if (start > end) std::swap(start, end);
  auto* range = new TRangeObject{start, end, kind, data, nullptr, nullptr};
  // Ascending order of start, whatever Find lands on: walk to the first range that starts later.
  TRangeObject* before = FHead;
  TRangeObject* last = nullptr;
  // Equal starts stay in the order they were added, because the new range goes after them.
  while (before && before->Start <= start) {
    last = before;
    before = before->Next;
  }
  if (last)
    InsertAfter(range, last);
  else
    InsertBefore(range, FHead);
  return range;
}

void TRangeObjectList::Move(TRangeObject* range, int32_t start, int32_t end) {
  if (start > end) std::swap(start, end);
  Unlink(range);
  range->Start = start;
  range->End = end;
  TRangeObject* at = FHead;
  while (at && at->Next && start >= at->Start) at = at->Next;
  if (!at)
    InsertBefore(range, nullptr);
  else if (start < at->Start)
    InsertBefore(range, at);
  else
    InsertAfter(range, at);
}

void TRangeObjectList::Delete(TRangeObject* range) {
  if (!range) return;
  Unlink(range);
  // Clients hear of the range while it is still allocated but already unlinked.
  clients_.Notify([range](TRangeObjectsClient& c) { c.RangeDeleted(range); });
  delete range;
}

void TRangeObjectList::AdjustForInsert(int32_t position, int32_t count) {
  for (TRangeObject* r = FHead; r; r = r->Next) {
    // For example, with range 5..10, inserting 3 characters at 5 gives 8..13, and inserting them
    // at 10 gives 5..13.
    if (position <= r->Start) {
      r->Start += count;
      r->End += count;
    } else if (position <= r->End) {
      r->End += count;
    } else {
      continue;
    }
    Changed(r);
  }
}

void TRangeObjectList::AdjustForDelete(int32_t s, int32_t e) {
  if (s > e) std::swap(s, e);
  for (TRangeObject* r = FHead; r;) {
    // Taken first because Delete frees r.
    TRangeObject* next = r->Next;
    if (r->End >= s) {
      int32_t length = r->End - r->Start;
      const int32_t overlap = std::min(r->End, e) - std::max(r->Start, s);
      if (overlap > 0)
        length = length == overlap ? -1 : length - overlap;
      else if (length == 0 && r->Start < e && r->Start >= s)
        length = -1;  // an empty range inside the deleted span, or at its start
      int32_t start = r->Start;
      // For example, deleting 5..10 from range 12..20 finds no overlap, and the shift min(7,5)=5
      // gives 7..15; deleting it from range 7..15 finds an overlap of 3, and the shift of 2 gives
      // 5..10.
      const int32_t shift = std::min(start - s, e - s);
      if (shift > 0) start -= shift;
      if (length < 0) {
        Delete(r);
      } else if (start != r->Start || start + length != r->End) {
        r->Start = start;
        r->End = start + length;
        Changed(r);
      }
    }
    r = next;
  }
}

void TRangeObjectList::Changed(TRangeObject* range) {
  clients_.Notify([range](TRangeObjectsClient& c) { c.RangeChanged(range); });
}
