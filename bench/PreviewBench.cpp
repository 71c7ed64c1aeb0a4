// The sheet preview of a real-size sheet (2,000 rules): the page generated, read, styled and laid
// out by the preview engine, with the time of each step (an argument: instead a sheet of that many
// kilobytes of a framework's rules repeated, bench_preview 16384 for 16 MB; or a sheet file, repeated
// to a size when a number of kilobytes follows: bench_preview bootstrap.css 16384). Text is measured by a
// fixed-pitch measurer here, so the figures are those of the engine itself; the window adds the
// system's text measuring.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "BenchAim.h"
#include "BenchSheet.h"
#include "app/preview/CssPreviewPages.h"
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

// Wall-clock time says what a user waits for; the process's processor time says what the engine
// costs, also on a machine busy with other work (where the wall clock mostly measures the wait).
double CpuMs() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& f) { return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
  return static_cast<double>(ticks(kernel) + ticks(user)) / 10000.0;
#else
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
#endif
}

struct TStep {
  const char* Name;
  double Wall = 0, Cpu = 0;
};

// Runs one step and keeps its times.
template <class F>
void Time(TStep& step, F&& f) {
  const auto wall = std::chrono::steady_clock::now();
  const double cpu = CpuMs();
  f();
  step.Cpu = CpuMs() - cpu;
  step.Wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string sheet;
  const bool fromFile = argc > 1 && !std::isdigit(static_cast<unsigned char>(argv[1][0]));
  if (fromFile) {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string one = text.str();
    if (one.empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    const size_t size = argc > 2 ? std::stoul(argv[2]) << 10 : one.size();
    while (sheet.size() < size) sheet += one + "\n";
  } else {
    sheet = argc > 1 ? BuildRealisticSheet(std::stoul(argv[1]) << 10) : BuildSheet(2000);
  }
  TPreviewPageInfo info;
  info.SampleText = "Sample Text";
  info.AnchorURL = "http://www.kellamy.com";
  info.ImageURL = "file:///C|/IMG.gif";
  TStep steps[] = {{"generate page"}, {"read HTML"}, {"read sheets"}, {"cascade"}, {"layout"}};
  std::string page;
  preview::THtmlDocument document;
  preview::TStyleSheetSet styles;
  TFixedMeasurer measurer;
  preview::TLayoutResult layout;
  Time(steps[0], [&] { page = SheetPreviewPage(sheet, "C:\\site\\", info); });
  Time(steps[1], [&] { document.Parse(page); });
  Time(steps[2], [&] {
    for (const std::string& s : document.StyleTexts()) styles.AddSheet(s);
  });
  Time(steps[3], [&] { styles.ComputeStyles(document); });
  Time(steps[4], [&] { layout = preview::LayoutDocument(document, styles, 800, measurer); });

  std::printf("sheet: %zu bytes, %s; page: %zu bytes; %zu rules read; laid out %d x %d\n", sheet.size(),
              fromFile ? argv[1] : argc > 1 ? "a framework's rules repeated" : "2000 rules", page.size(), styles.Rules().size(), layout.Width,
              layout.Height);
  std::printf("%-14s %10s %10s\n", "step", "wall ms", "cpu ms");
  double wall = 0, cpu = 0;
  for (const TStep& s : steps) {
    std::printf("%-14s %10.2f %10.2f\n", s.Name, s.Wall, s.Cpu);
    wall += s.Wall;
    cpu += s.Cpu;
  }
  std::printf("%-14s %10.2f %10.2f\n", "whole preview", wall, cpu);
  PrintAim("whole preview", wall, "ms", TAimSense::AtMost, 100);
  return 0;
}
