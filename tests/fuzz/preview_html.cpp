// The preview engine's HTML reader: a page of any markup (a sample page, a host's page) read into a
// tree, checked for the shape the styles and the layout rely on, then styled with its own style
// elements and a small sheet and laid out, as the preview shows a page.
#include "FuzzSupport.h"
#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewLayout.h"
#include "app/preview/PreviewStyle.h"

#include <cctype>
#include <string>
#include <vector>

namespace {

class TFuzzMeasurer : public preview::TTextMeasurer {
public:
  int TextWidth(const preview::TPreviewFont& font, const std::string& text) override {
    return static_cast<int>(font.Size / 2 * static_cast<float>(text.size()));
  }
  preview::TFontMetrics Metrics(const preview::TPreviewFont& font) override {
    return {static_cast<int>(font.Size * 0.8f), static_cast<int>(font.Size * 0.2f)};
  }
};

// The tree's shape, without recursion: each node's parent is the node holding it, each element's
// previous element the one before it among its parent's children, no element deeper than the
// reader allows (the html element at 1; a text may stand one below the deepest), tag and attribute
// names as the selectors compare them. Answers the number of style elements.
size_t CheckTree(const preview::THtmlNode& root) {
  struct Item {
    const preview::THtmlNode* node;
    size_t depth;
  };
  size_t styles = 0;
  std::vector<Item> pending{{&root, 0}};
  while (!pending.empty()) {
    const Item item = pending.back();
    pending.pop_back();
    const preview::THtmlNode& n = *item.node;
    if (n.IsElement()) {
      FUZZ_CHECK(item.depth <= 512);
      FUZZ_CHECK(!n.Tag().empty());
      for (char c : n.Tag()) FUZZ_CHECK(!std::isupper(static_cast<unsigned char>(c)) && c != '>' && c != '/');
      const auto& attributes = n.Attributes();
      for (size_t i = 0; i < attributes.size(); ++i) {
        FUZZ_CHECK(!attributes[i].first.empty());
        for (char c : attributes[i].first) FUZZ_CHECK(!std::isupper(static_cast<unsigned char>(c)));
        for (size_t j = 0; j < i; ++j) FUZZ_CHECK(attributes[j].first != attributes[i].first);
      }
      for (const std::string& c : n.Classes()) FUZZ_CHECK(n.HasClass(c));
      if (n.Tag() == "style") ++styles;
    }
    if (n.IsText()) FUZZ_CHECK(n.Children().empty());
    const preview::THtmlNode* previous = nullptr;
    for (const auto& child : n.Children()) {
      FUZZ_CHECK(child->Parent() == &n);
      FUZZ_CHECK(child->Kind() != preview::TNodeKind::nkDocument);
      FUZZ_CHECK(child->PreviousElement() == previous);
      if (child->IsElement()) previous = child.get();
      pending.push_back({child.get(), item.depth + 1});
    }
  }
  return styles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string html(reinterpret_cast<const char*>(data), size);
  preview::THtmlDocument doc;
  doc.Parse(html);
  const preview::THtmlNode* htmlElement = doc.HtmlElement();
  FUZZ_CHECK(htmlElement && htmlElement->Parent() == &doc.Root());
  FUZZ_CHECK(doc.Body() && doc.Body()->Parent() == htmlElement);
  FUZZ_CHECK(CheckTree(doc.Root()) == doc.StyleTexts().size());
  // A text without entities comes back as it was.
  if (html.find('&') == std::string::npos) FUZZ_CHECK(preview::DecodeEntities(html) == html);

  // Styled and laid out as the preview does with a page it is given.
  preview::TStyleSheetSet styles;
  styles.LimitTo(doc);
  for (std::string& sheet : doc.TakeStyleTexts()) styles.AddSheet(std::move(sheet));
  styles.AddSheet("p, li { margin: 1em; } .a > b { display: block; width: 50%; } td { padding: 2px; }");
  styles.ComputeStyles(doc);
  TFuzzMeasurer measurer;
  preview::LayoutDocument(doc, styles, 640, measurer);
  return 0;
}
