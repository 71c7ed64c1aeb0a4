// The preview's media queries and the selector tree's rule selectors, read from a sheet's text.
#include "FuzzSupport.h"
#include "app/inspector/SelectorTreeModel.h"
#include "app/preview/MediaQueries.h"
#include "classlib/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Any head is judged without error, for any view.
  for (const preview::TMediaEnvironment env : {preview::TMediaEnvironment{}, preview::TMediaEnvironment{0, 0},
                                               preview::TMediaEnvironment{320, 2000}})
    (void)preview::MediaQueryListMatches(text, env);
  TStringList items;
  ExtractRuleSelectors(text, items);
  for (int i = 0; i < items.Count(); ++i) FUZZ_CHECK(items[i].find_first_of("{}") == std::string::npos);
  return 0;
}
