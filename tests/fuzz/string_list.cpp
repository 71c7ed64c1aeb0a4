// String-list text: lines, comma text, delimited text and name=value entries, each written form
// read back to the same entries.
#include "FuzzSupport.h"
#include "classlib/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t mode = in.Byte();
  const char delimiter = static_cast<char>(in.Byte());
  const std::string text = in.Rest();

  TStringList list;
  switch (mode % 3) {
    case 0: list.SetText(text); break;
    case 1: list.SetCommaText(text); break;
    default: list.SetDelimitedText(text, delimiter); break;
  }
  for (int i = 0; i < list.Count() && i < 16; ++i) {
    list.Names(i);
    list.ValueFromIndex(i);
    list.Values(list.Names(i));
  }

  TStringList again;
  again.SetCommaText(list.CommaText());
  FUZZ_CHECK(again.Equals(list));
  // One empty entry and no entry are both written as an empty text.
  const bool oneEmpty = list.Count() == 1 && list[0].empty();
  if (!oneEmpty && delimiter != '"' && delimiter != '\0' && static_cast<unsigned char>(delimiter) > ' ') {
    TStringList delimited;
    delimited.SetDelimitedText(list.DelimitedText(delimiter), delimiter);
    FUZZ_CHECK(delimited.Equals(list));
  }
  // Lines without line breaks in them come back as they were.
  bool plainLines = true;
  for (int i = 0; i < list.Count(); ++i)
    plainLines = plainLines && list[i].find_first_of("\r\n") == std::string::npos;
  if (plainLines) {
    TStringList lines;
    lines.SetText(list.Text());
    FUZZ_CHECK(lines.Equals(list));
  }
  return 0;
}
