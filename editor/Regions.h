// Collapsed regions of a document: spans that the editor hides and draws as one folded item. They
// nest; every character keeps its depth in its line node's Hidden bytes, so layout and painting can
// skip hidden text without asking the collection. Text that leaves the editor with its regions
// (clipboard, drag, undo) travels in the serialised form written and read here.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/ClientList.h"
#include "classlib/Object.h"

class TTextStore;
class TTextDocument;
struct TLineNode;

// A moment as the serialised form carries it: milliseconds since midnight, and the day counted from
// 1 January of year 1 (that day being 1).
struct TRegionStamp {
  int32_t Time = 0;
  int32_t Date = 0;
  bool operator==(const TRegionStamp&) const = default;
  static TRegionStamp Now();
};

class TEdObjectCollection;
class TEdObjectItem;

// What the regions of a document tell their clients (the memo showing it). Each step does nothing
// unless the client wants it.
class TRegionsClient : public TModelClient {
public:
  // The region's start or length changed.
  virtual void RegionChanged(TEdObjectItem& /*item*/) {}
  // The region goes (it is freed after the call).
  virtual void RegionDeleted(TEdObjectItem& /*item*/) {}
  // The region became top-level or stopped being so.
  virtual void RegionLevelChanged(TEdObjectItem& /*item*/) {}
};

class TEdObjectItem : public TObject {
public:
  TEdObjectItem(int32_t start, intptr_t data, int32_t length)
      : Data(data), TimeStamp(TRegionStamp::Now()), FLength(length), FStart(start) {}

  int32_t Length() const { return FLength; }
  int32_t Start() const { return FStart; }
  int32_t End() const { return FStart + FLength; }
  void SetLength(int32_t length);
  void SetStart(int32_t start);
  intptr_t Data;
  int32_t Level() const { return FLevel; }
  bool TopLevel() const { return FLevel == 0; }
  // Below 0 becomes 0; a change of TopLevel is told to the collection.
  void SetLevel(int32_t level);
  TRegionStamp TimeStamp;
  int32_t Sequence = 0;
  bool Deleted = false;
  int32_t MarkerX = 0, MarkerWidth = 0;  // where painting last drew the folded marker
  // The collection that made the region and owns it (none for a region made elsewhere): told of its
  // changes.
  TEdObjectCollection* Owner = nullptr;

  // Only for positions before the region's end.
  void AdjustForInsert(int32_t position, int32_t count);
  void AdjustForDelete(int32_t position, int32_t count);

private:
  void Changed();
  int32_t FLength;
  int32_t FStart;
  int32_t FLevel = 0;
};

// Options of the list.
enum : uint8_t {
  roTopLevelSearch = 1,  // FindAt finds top-level regions only
  roMerge = 2,           // a new region may be merged into a neighbour
  roNoUndo = 4,          // collapse and expand write no undo records
  roSerialInsert = 8,    // a serialised insertion is running
};

class TEdObjectList {
public:
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  uint8_t Options = roTopLevelSearch | roMerge | roNoUndo;
  int32_t NextSequence = 0;

  // Gives the item the next sequence number and adds it (in order when sorted).
  TEdObjectItem* Add(std::unique_ptr<TEdObjectItem> item);
  std::unique_ptr<TEdObjectItem> Take(TEdObjectItem* item);
  // The region holding the position (start <= position < end); with roTopLevelSearch a nested hit
  // gives way to the nearest top-level region before it. None when there is none.
  TEdObjectItem* FindAt(int32_t position) const;
  TEdObjectItem* FindAt(int32_t position, bool topLevelOnly) const;
  size_t Count() const { return FItems.size(); }
  TEdObjectItem* operator[](size_t i) const { return FItems[i].get(); }
  int IndexOf(const TEdObjectItem* item) const;
  void Sort();
  void Clear() { FItems.clear(); }

private:
  std::vector<std::unique_ptr<TEdObjectItem>> FItems;
  bool FSorted = true;
};

class TEdObjectCollection : public TObject {
public:
  TEdObjectCollection() = default;
  ~TEdObjectCollection() override;

  TEdObjectList Items;
  void AddClient(TRegionsClient* client) { clients_.Add(client); }
  void RemoveClient(TRegionsClient* client) { clients_.Remove(client); }

  // Adds a region and raises the level of each later region that lies wholly inside it.
  TEdObjectItem* Add(int32_t start, int32_t length, intptr_t data);
  // Lowers the level of each later region inside it, takes it out and frees it.
  void Remove(TEdObjectItem* item);
  TEdObjectItem* First() const { return Items.Count() ? Items[0] : nullptr; }
  TEdObjectItem* NextAfter(const TEdObjectItem* item) const;
  void Clear();
  void AdjustForInsert(int32_t position, int32_t count);
  // Frees the regions that the deletion emptied.
  void AdjustForDelete(int32_t position, int32_t count);

  virtual void ItemChanged(TEdObjectItem& item);
  virtual void ItemDeleted(TEdObjectItem& item);
  void ItemLevelChanged(TEdObjectItem& item);

private:
  TClientList<TRegionsClient> clients_;
};

// After a change of a node's depth bytes: frees them when all are 0, and keeps the node's
// "begins inside a region" flag and the store's count of such nodes (a node that begins the change
// does not count as beginning inside).
void UpdateHiddenState(TTextStore& store, TLineNode* node, bool first);

// Depth bytes of count characters from the position (0 for a line without Hidden bytes).
void GetHiddenBytes(const TTextStore& store, int32_t position, int32_t count, uint8_t* bytes);
// Writes depth bytes, making Hidden buffers where missing, and brings each touched node's state up
// to date (the line begins inside a region; the store's hidden-line count).
void SetHiddenBytes(TTextStore& store, int32_t position, int32_t count, const uint8_t* bytes);

// What a serialised insertion hands to the collapse: the sequence number and time stamp of the
// region being read, so that the pieces of one region cut apart join again.
struct TRegionOrigin {
  int32_t Sequence = 0;
  TRegionStamp Stamp;
};

// The node has depth bytes and every character of it is hidden (an empty node is not).
bool LineAllHidden(const TLineNode* node);

// The top-level region whose hidden text holds the position strictly inside it, or none.
TEdObjectItem* RegionAround(const TTextStore& store, int32_t position);

// Hides [start, end) as a new region (or, during a serialised insertion with merging allowed, adds
// the span to the neighbouring piece of the same region). None when the span is empty.
TEdObjectItem* CollapseRegion(TTextDocument& doc, int32_t start, int32_t end, intptr_t data,
                              const TRegionOrigin* origin = nullptr);
// Shows the region's text again and frees the region.
void ExpandRegion(TTextDocument& doc, TEdObjectItem* item);

// The characters of [start, end) with the regions that overlap them, in the serialised form.
std::string GetTextWithRegions(const TTextStore& store, int32_t start, int32_t end);
// A number of the serialised form: eight lower-case hex digits and a semicolon, added to out.
void AppendSerialNumber(std::string& out, uint32_t value);
// Plain text in the serialised form: its length, the text, no regions.
std::string SerialisePlainText(std::string_view text);
// The characters of a serialised string, where they lie in it (empty when it is not of that form).
std::string_view SerialisedText(std::string_view serialised);
// Replaces [start, end) by the text of a serialised string and collapses its regions again. Every
// length, start and depth is checked against the inserted text; the depths come from the regions.
// A malformed string inserts its plain text, or nothing. Returns the number of characters inserted,
// with the line end added after a region that reached the end of the text.
int32_t InsertTextWithRegions(TTextDocument& doc, int32_t start, int32_t end, std::string_view serialised);
