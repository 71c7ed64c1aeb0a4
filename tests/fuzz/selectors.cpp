// Selector extraction from a whole sheet and the list splitter.
#include "FuzzSupport.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/Selectors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sheet(reinterpret_cast<const char*>(data), size);
  TStringList items;
  const bool any = ExtractSelectors(sheet, items);
  FUZZ_CHECK(any == (items.Count() > 0));
  for (int i = 0; i < items.Count(); ++i) {
    FUZZ_CHECK(!items[i].empty());
    FUZZ_CHECK(items[i].find_first_of("{}") == std::string::npos);
  }
  TStringList parts;
  SplitSelectorList(sheet, parts, ',');
  for (int i = 0; i < parts.Count(); ++i) FUZZ_CHECK(parts[i] == Trim(parts[i]));
  return 0;
}
