// Selector extraction from a whole sheet, the list splitter and the white space of a selector.
#include "FuzzSupport.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/Selectors.h"

#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sheet(reinterpret_cast<const char*>(data), size);
  TStringList items;
  const bool any = ExtractSelectors(sheet, items);
  FUZZ_CHECK(any == (items.Count() > 0));
  for (int i = 0; i < items.Count(); ++i) {
    FUZZ_CHECK(!items[i].empty());
    FUZZ_CHECK(items[i].find_first_of("{}") == std::string::npos);
  }
  // The jump finds nested rules by the selectors the list gives them, in the same order, each where
  // its "{" stands.
  const std::vector<TNestedRulePlace> places = NestedRulePlaces(sheet);
  int listed = 0;
  for (const TNestedRulePlace& place : places) {
    FUZZ_CHECK(place.Start <= place.Open && place.Open < sheet.size() && sheet[place.Open] == '{');
    while (listed < items.Count() && items[listed] != place.Selector) ++listed;
    FUZZ_CHECK(listed < items.Count());
    ++listed;
  }
  // The flat reading ends every at-rule's block it opens.
  struct TFlat : TFlatRuleReader {
    int open = 0;
    void Declarations(const std::string&, std::string_view) override {}
    bool AtBlock(std::string_view head) override {
      FUZZ_CHECK(!head.empty() && head[0] == '@');
      const bool read = head.size() % 2 == 0;  // some read, some passed over
      open += read ? 1 : 0;
      return read;
    }
    void AtBlockEnd() override { --open; }
  } flat;
  ReadFlatRules(sheet, flat);
  FUZZ_CHECK(flat.open == 0);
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
