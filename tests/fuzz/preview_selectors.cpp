// The preview engine's selectors: a sheet read and matched against a small page with ancestors and
// siblings of every kind, and the same text read as one selector and tried on each element.
#include "FuzzSupport.h"
#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewStyle.h"

#include <functional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  preview::THtmlDocument doc;
  doc.Parse("<div class=a id=x><div class=b><p class=c>t</p><p>u</p><h2 class=s>v</h2><p id=y>w</p></div></div>"
            "<nav><ul><li>a</li><li class=c>b</li></ul></nav><section><em>c</em></section>");
  preview::TStyleSheetSet styles;
  styles.AddSheet(text);
  styles.ComputeStyles(doc);
  std::vector<preview::TSelectorPart> parts;
  int specificity = 0;
  const bool read = preview::ParseSelector(text, parts, specificity);
  FUZZ_CHECK(!read || !parts.empty());
  preview::TSelectorMemo memo;
  std::function<void(const preview::THtmlNode&)> walk = [&](const preview::THtmlNode& n) {
    if (n.IsElement()) {
      FUZZ_CHECK(styles.StyleOf(n) != nullptr);
      // The memo only spares work: the answer is the one found without it.
      if (read) FUZZ_CHECK(preview::SelectorMatches(parts, n, memo) == preview::SelectorMatches(parts, n));
    }
    for (const auto& c : n.Children()) walk(*c);
  };
  walk(doc.Root());
  return 0;
}
