// A stored highlighting scheme (version word, image size, packed image of settings and tables): it
// loads or raises its error, and a scheme that loaded lexes a style sheet.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "editor/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  TMemoryStream in;
  fuzz::Fill(in, std::string_view(reinterpret_cast<const char*>(data), size));
  TSourceMemoParser parser(nullptr);
  parser.OnParserVersionError = [](TObject*, uint16_t, uint16_t) {};
  try {
    parser.ReadScheme(in);
  } catch (const Exception&) {
    return 0;
  }
  TTextStore store;
  store.SetText("p.x:hover { color: red; background: url(\"a b.gif\") } /* c */\r\n@media print {}");
  store.SetRawText(true);
  int32_t expected = 0;
  try {
    LexDocument(parser, store, [&](uint8_t, int32_t start, int32_t length) {
      FUZZ_CHECK(start == expected && length >= 0);
      expected = start + length;
    });
  } catch (const Exception&) {
  }
  return 0;
}
