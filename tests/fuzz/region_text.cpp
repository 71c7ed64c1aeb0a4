// Texts with collapsed regions in their serialised form (the private clipboard format, drag data
// and the undo log's deleted text) over any bytes: inserted at any place into a small document (with
// or without a last line end, folded or not, its fold holding that line end or not), the
// document grows by exactly the count reported, every region stays inside the text (one that reaches
// its end holds the text's last line end, so that a place follows it), every character is as deep as
// the regions that hold it, and the text with its regions can be written out again.
#include <vector>

#include "FuzzSupport.h"
#include "editor/Regions.h"
#include "editor/TextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  // The first byte picks the document by its top two bits (texts of digits and capitals get the first
  // one) and the place by the rest.
  struct TStart {
    const char* text;
    int32_t foldStart, foldEnd;  // no fold when equal
  };
  static const TStart kStarts[] = {
      {"ab\rcd\r", 0, 0}, {"ab\rcd", 0, 0}, {"ab\rcd\r", 2, 6}, {"ab\rcd", 0, 2}};
  const uint8_t first = static_cast<uint8_t>(in.Byte());
  const TStart& start = kStarts[first >> 6];
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(start.text);
  if (start.foldEnd > start.foldStart) FUZZ_CHECK(CollapseRegion(doc, start.foldStart, start.foldEnd, 0));
  const std::string original = StoredRange(store, 0, store.TextLength());
  const int32_t before = store.TextLength();
  const int32_t at = static_cast<int32_t>(first % static_cast<unsigned>(before + 1));
  const std::string serialised = in.Rest();
  const int32_t inserted = InsertTextWithRegions(doc, at, at, serialised);
  FUZZ_CHECK(inserted >= 0);
  const int32_t length = store.TextLength();
  FUZZ_CHECK(length == before + inserted);
  const std::string text = StoredRange(store, 0, length);
  FUZZ_CHECK(static_cast<int32_t>(text.size()) == length);
  const TEdObjectList& regions = store.Regions()->Items;
  std::vector<int> depths(static_cast<size_t>(length), 0);
  for (size_t i = 0; i < regions.Count(); ++i) {
    const TEdObjectItem& r = *regions[i];
    FUZZ_CHECK(r.Start() >= 0);
    FUZZ_CHECK(r.Length() >= 1);
    FUZZ_CHECK(r.End() <= length);
    if (r.End() == length) FUZZ_CHECK(text.back() == kLineEnd);
    for (int32_t p = r.Start(); p < r.End(); ++p) ++depths[static_cast<size_t>(p)];
  }
  std::vector<uint8_t> hidden(static_cast<size_t>(length));
  GetHiddenBytes(store, 0, length, hidden.data());
  for (int32_t p = 0; p < length; ++p) FUZZ_CHECK(hidden[static_cast<size_t>(p)] == depths[static_cast<size_t>(p)]);
  FUZZ_CHECK(!GetTextWithRegions(store, 0, length).empty());
  // Undoing the insertion gives the document back.
  while (doc.Undo()) {
  }
  FUZZ_CHECK(StoredRange(store, 0, store.TextLength()) == original);
  if (start.foldEnd > start.foldStart) {
    FUZZ_CHECK(regions.Count() == 1);
    FUZZ_CHECK(regions[0]->Start() == start.foldStart && regions[0]->End() == start.foldEnd);
  } else {
    FUZZ_CHECK(regions.Count() == 0);
  }
  return 0;
}
