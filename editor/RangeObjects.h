// Range objects: spans of a document with a caller's value, which follow its edits (they move, grow,
// shrink and go when their text is deleted).
#pragma once
#include <cstdint>
#include "classlib/ClientList.h"
#include "classlib/Object.h"

struct TRangeObject {
  int32_t Start = 0;
  int32_t End = 0;  // the character after the last; End >= Start
  uint8_t Kind = 0;
  intptr_t Data = 0;
  TRangeObject* Prev = nullptr;
  TRangeObject* Next = nullptr;
};

// What a range list tells its clients (the memo showing the document).
class TRangeObjectsClient : public TModelClient {
public:
  // The range is out of the list and is freed after the call.
  virtual void RangeDeleted(TRangeObject* range) = 0;
  // The range's start or end moved with an edit.
  virtual void RangeChanged(TRangeObject* range) = 0;
};

// The ranges of a document in ascending order of start.
class TRangeObjectList : public TObject {
public:
  TRangeObjectList() = default;
  ~TRangeObjectList() override;

  TRangeObject* Head() const { return FHead; }
  // Adds the span (ordered); returns the new range, which the list owns.
  TRangeObject* Add(int32_t start, int32_t end, uint8_t kind, intptr_t data);
  // The first range that overlaps [start, end) or starts at or after start; else the last range.
  TRangeObject* Find(int32_t start, int32_t end) const;
  // From the range after the given one (or from Find): the first that contains start or begins
  // inside [start, end); none when there is none.
  TRangeObject* FindOverlapping(int32_t start, int32_t end, TRangeObject* after = nullptr) const;
  // Gives the range a new span (ordered) and puts it in its place in the order.
  void Move(TRangeObject* range, int32_t start, int32_t end);
  // Takes the range out, tells the clients and frees it.
  void Delete(TRangeObject* range);
  void AdjustForInsert(int32_t position, int32_t count);
  void AdjustForDelete(int32_t start, int32_t end);
  size_t Count() const;

  void AddClient(TRangeObjectsClient* client) { clients_.Add(client); }
  void RemoveClient(TRangeObjectsClient* client) { clients_.Remove(client); }

private:
  void Unlink(TRangeObject* range);
  void InsertBefore(TRangeObject* range, TRangeObject* before);
  void InsertAfter(TRangeObject* range, TRangeObject* after);
  void Changed(TRangeObject* range);
  TRangeObject* FHead = nullptr;
  TClientList<TRangeObjectsClient> clients_;
};
