// The tables of a stored scheme read unpacked (version byte, then the items), so that mutations
// reach the records themselves; tables that load drive the lexer over a style sheet without a
// fault, and write an image that loads to the same image.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "editor/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  if (size < 1) return 0;
  const uint16_t version = static_cast<uint16_t>(kOldestSchemeVersion + data[0] % (kSchemeVersion - kOldestSchemeVersion + 1));
  TMemoryStream in;
  fuzz::Fill(in, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  TSourceMemoParser parser(nullptr);
  try {
    parser.Tables().LoadItems(in, version);
  } catch (const Exception&) {
    return 0;
  }
  // The first writing may put the records in its own order; from then on the image is stable.
  auto rewrite = [version](const TSchemeTables& tables) {
    TMemoryStream s;
    tables.SaveItems(s, version);
    return s.DataString();
  };
  auto reload = [version](const std::string& image, TSchemeTables& tables) {
    TMemoryStream s;
    fuzz::Fill(s, image);
    tables.LoadItems(s, version);
  };
  TSchemeTables second, third;
  reload(rewrite(parser.Tables()), second);
  const std::string twice = rewrite(second);
  reload(twice, third);
  FUZZ_CHECK(twice == rewrite(third));

  TTextStore store;
  store.SetText("p.x:hover { color: red; background: url(\"a b.gif\") } /* c */\r\n@media print {}\r\n'x");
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
