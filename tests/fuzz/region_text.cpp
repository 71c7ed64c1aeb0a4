// Texts with collapsed regions in their serialised form (the private clipboard format, drag data
// and the undo log's deleted text) over any bytes: inserted into a small document at any place, the
// document grows by exactly the count reported, every region stays inside the text, and the text
// with its regions can be written out again.
#include "FuzzSupport.h"
#include "editor/Regions.h"
#include "editor/TextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcd\r");
  const int32_t before = store.TextLength();
  const int32_t at = static_cast<int32_t>(in.Below(static_cast<unsigned>(before + 1)));
  const std::string serialised = in.Rest();
  const int32_t inserted = InsertTextWithRegions(doc, at, at, serialised);
  FUZZ_CHECK(inserted >= 0);
  FUZZ_CHECK(store.TextLength() == before + inserted);
  FUZZ_CHECK(static_cast<int32_t>(StoredRange(store, 0, store.TextLength()).size()) == store.TextLength());
  const TEdObjectList& regions = store.Regions()->Items;
  for (size_t i = 0; i < regions.Count(); ++i) {
    FUZZ_CHECK(regions[i]->Start() >= 0);
    FUZZ_CHECK(regions[i]->Length() >= 1);
    FUZZ_CHECK(regions[i]->End() < store.TextLength());
  }
  FUZZ_CHECK(!GetTextWithRegions(store, 0, store.TextLength()).empty());
  // Undoing the insertion gives the document back.
  while (doc.Undo()) {
  }
  FUZZ_CHECK(StoredRange(store, 0, store.TextLength()) == "ab\rcd\r");
  return 0;
}
