// A text with collapsed regions as another program may have put it on the clipboard: any string is
// inserted as its text, plain or not at all, and the document stays whole (its text and length agree,
// its regions lie inside it).
#include "FuzzSupport.h"
#include "editor/Regions.h"
#include "editor/TextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t at = in.Byte();
  const std::string serialised = in.Rest();
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText("ab\rcd\r");
  const int32_t before = store.TextLength();
  const int32_t start = at % (before + 1);
  const int32_t inserted = InsertTextWithRegions(doc, start, start, serialised);
  FUZZ_CHECK(inserted >= 0);
  FUZZ_CHECK(store.TextLength() == before + inserted);
  store.SetRawText(true);
  FUZZ_CHECK(static_cast<int32_t>(store.GetText().size()) == store.TextLength());
  store.SetRawText(false);
  const std::string back = GetTextWithRegions(store, 0, store.TextLength());
  FUZZ_CHECK(!back.empty());
  return 0;
}
