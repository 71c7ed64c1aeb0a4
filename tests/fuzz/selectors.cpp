// Selector extraction from a whole sheet, the list splitter and the white space of a selector.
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
  for (int i = 0; i < parts.Count(); ++i) {
    FUZZ_CHECK(parts[i] == Trim(parts[i]));
    // A part holds no separator of its own: any comma in it is inside parentheses, brackets or
    // quotes, or escaped.
    FUZZ_CHECK(FindInSelector(parts[i], ",") == std::string::npos);
  }
  for (size_t i = 0; i < sheet.size(); i = SelectorPartEnd(sheet, i)) FUZZ_CHECK(SelectorPartEnd(sheet, i) > i);
  // White space made single once is single: read again, nothing changes, and the quick test agrees.
  const std::string spaced = SelectorSingleSpaced(sheet);
  FUZZ_CHECK(SelectorSingleSpaced(spaced) == spaced);
  FUZZ_CHECK(!SelectorNeedsSpacing(spaced));
  FUZZ_CHECK(SelectorNeedsSpacing(sheet) == (spaced != sheet));
  return 0;
}
