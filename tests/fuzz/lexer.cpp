// The style-sheet lexer over any text: tokens follow each other without gaps and cover the whole
// text, each at least one character long.
#include "FuzzSupport.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSourceMemoParser* parser = [] {
    auto* p = new TSourceMemoParser(nullptr);
    LoadStyleSheetScheme(*p);
    return p;
  }();
  TTextStore store;
  store.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  store.SetRawText(true);
  int32_t expected = 0;
  LexDocument(*parser, store, [&](uint8_t, int32_t start, int32_t length) {
    FUZZ_CHECK(start == expected);
    FUZZ_CHECK(length >= 1);
    expected = start + length;
  });
  FUZZ_CHECK(expected == store.TextLength());
  return 0;
}
