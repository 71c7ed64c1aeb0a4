// The sheet preview of a real-size sheet (2,000 rules): the page generated, read, styled and laid
// out by the preview engine, with the time of each step. Text is measured by a fixed-pitch measurer
// here, so the figures are those of the engine itself; the window adds the system's text measuring.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/CssPreviewPages.h"
#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewLayout.h"
#include "app/preview/PreviewStyle.h"

namespace {

class TFixedMeasurer : public preview::TTextMeasurer {
public:
  int TextWidth(const preview::TPreviewFont& font, const std::string& text) override {
    return static_cast<int>(font.Size / 2 * static_cast<float>(text.size()));
  }
  preview::TFontMetrics Metrics(const preview::TPreviewFont& font) override {
    return {static_cast<int>(font.Size * 0.8f), static_cast<int>(font.Size * 0.2f)};
  }
};

std::string BuildSheet(int rules) {
  static const char* const elements[] = {"p", "h1", "h2", "div", "span", "td", "li", "a", "ul li", "table td",
                                         "div > p", "h1 + p", "em", "strong", "pre", "blockquote", "input", "img"};
  std::string s;
  for (int i = 0; i < rules; ++i) {
    const char* e = elements[i % (sizeof elements / sizeof elements[0])];
    s += std::string(e) + (i % 3 ? ".c" + std::to_string(i) : std::string()) + (i % 7 == 0 ? ", #id" + std::to_string(i) : "") +
         " {\r\n  color: #" + std::to_string(100000 + i * 37 % 800000) + ";\r\n  margin: " + std::to_string(i % 9) +
         "px 0;\r\n  font: " + std::to_string(10 + i % 12) + "px Verdana, sans-serif;\r\n  border-bottom: 1px solid silver;\r\n}\r\n";
  }
  return s;
}

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  const std::string sheet = BuildSheet(2000);
  TPreviewPageInfo info;
  info.SampleText = "Sample Text";
  info.AnchorURL = "http://www.kellamy.com";
  info.ImageURL = "file:///C|/IMG.gif";
  auto start = std::chrono::steady_clock::now();
  const std::string page = SheetPreviewPage(sheet, "C:\\site\\", info);
  const double generate = Ms(start);

  start = std::chrono::steady_clock::now();
  preview::THtmlDocument document;
  document.Parse(page);
  const double parse = Ms(start);

  start = std::chrono::steady_clock::now();
  preview::TStyleSheetSet styles;
  for (const std::string& s : document.StyleTexts()) styles.AddSheet(s);
  const double sheets = Ms(start);

  start = std::chrono::steady_clock::now();
  styles.ComputeStyles(document);
  const double cascade = Ms(start);

  TFixedMeasurer measurer;
  start = std::chrono::steady_clock::now();
  preview::TLayoutResult layout = preview::LayoutDocument(document, styles, 800, measurer);
  const double lay = Ms(start);

  std::printf("sheet: %zu bytes, 2000 rules; page: %zu bytes; %zu rules read; laid out %d x %d\n", sheet.size(),
              page.size(), styles.Rules().size(), layout.Width, layout.Height);
  std::printf("generate page  %8.2f ms\n", generate);
  std::printf("read HTML      %8.2f ms\n", parse);
  std::printf("read sheets    %8.2f ms\n", sheets);
  std::printf("cascade        %8.2f ms\n", cascade);
  std::printf("layout         %8.2f ms\n", lay);
  std::printf("whole preview  %8.2f ms (aim: under 100 ms)\n", generate + parse + sheets + cascade + lay);
  return 0;
}
