// The sheet preview of a real-size sheet (2,000 rules): the page generated, read, styled and laid
// out by the preview engine, with the time of each step (an argument: instead a sheet of that many
// kilobytes of a framework's rules repeated, bench_preview 16384 for 16 MB; or a sheet file, repeated
// to a size when a number of kilobytes follows: bench_preview bootstrap.css 16384). After it, sheets of
// rules nested one in the other, 200, 400, 800 and 1,000 levels deep: the page of such a sheet has a
// sample as deep as each level, and its cost must grow with the page's size, not as a power of the
// depth (bench_preview depth runs only these, bench_preview rules only the 2,000 rules). Last, pages
// that leave 50,000 elements open and then end, close or imply the end of elements: reading one must
// take about the time of reading as many well-formed elements (bench_preview html runs only these).
// bench_preview repeat N previews the 2,000 rules N times in one process, as a running program does
// again and again on a warm heap, and prints the best and the median. Text is measured by a fixed-pitch measurer here, so the
// figures are those of the engine itself; the window adds the system's text measuring.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// levels rules nested one in the other, one a level, about 50 bytes each.
std::string BuildNestedSheet(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i)
    s += ".level-" + std::to_string(i) + " {\n  color: #" + std::to_string(100000 + i * 37 % 800000) +
         ";\n  padding: 1px;\n";
  for (int i = 0; i < levels; ++i) s += "}\n";
  return s;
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

// The sheet's preview, step by step: the times of each step, what was read and laid out.
struct TPreviewRun {
  TStep Steps[5] = {{"generate page"}, {"read HTML"}, {"read sheets"}, {"cascade"}, {"layout"}};
  size_t PageSize = 0, Rules = 0;
  int Width = 0, Height = 0;
  double Wall() const {
    double w = 0;
    for (const TStep& s : Steps) w += s.Wall;
    return w;
  }
  double Cpu() const {
    double c = 0;
    for (const TStep& s : Steps) c += s.Cpu;
    return c;
  }
};

TPreviewRun Preview(const std::string& sheet) {
  TPreviewPageInfo info;
  info.SampleText = "Sample Text";
  info.AnchorURL = "http://www.kellamy.com";
  info.ImageURL = "file:///C|/IMG.gif";
  TPreviewRun run;
  std::string page;
  preview::THtmlDocument document;
  preview::TStyleSheetSet styles;
  TFixedMeasurer measurer;
  preview::TLayoutResult layout;
  Time(run.Steps[0], [&] { page = SheetPreviewPage(sheet, "C:\\site\\", info); });
  Time(run.Steps[1], [&] { document.Parse(page); });
  // As the preview's view does: the rules kept are those the page's elements can match.
  Time(run.Steps[2], [&] {
    styles.LimitTo(document);
    for (std::string& s : document.TakeStyleTexts()) styles.AddSheet(std::move(s));
  });
  Time(run.Steps[3], [&] { styles.ComputeStyles(document); });
  Time(run.Steps[4], [&] { layout = preview::LayoutDocument(document, styles, 800, measurer); });
  run.PageSize = page.size();
  run.Rules = styles.Rules().size();
  run.Width = layout.Width;
  run.Height = layout.Height;
  return run;
}

// Sheets nested 200 to 1,000 levels deep: each one's steps, and how its time grew over the 200-level
// sheet's beside how its page grew. A page grows with the square of the depth (the sample of level
// N is N elements deep), so a preview linear in the page's size takes 25 times the 200-level time at
// 1,000 levels; one that costs the square of the page's depth more takes 125 times or worse.
void NestedSeries() {
  static const int kLevels[] = {200, 400, 800, 1000};
  std::printf("%-8s %9s %10s %9s %9s %9s %9s %9s %10s %10s %8s %8s\n", "levels", "sheet", "page", "generate", "read",
              "sheets", "cascade", "layout", "wall ms", "cpu ms", "x page", "x time");
  double firstWall = 0, firstPage = 0, lastWall = 0;
  for (int levels : kLevels) {
    const std::string sheet = BuildNestedSheet(levels);
    const TPreviewRun run = Preview(sheet);
    if (firstWall == 0) firstWall = std::max(run.Wall(), 0.01), firstPage = static_cast<double>(run.PageSize);
    lastWall = run.Wall();
    std::printf("%-8d %9zu %10zu %9.2f %9.2f %9.2f %9.2f %9.2f %10.2f %10.2f %8.1f %8.1f\n", levels, sheet.size(),
                run.PageSize, run.Steps[0].Wall, run.Steps[1].Wall, run.Steps[2].Wall, run.Steps[3].Wall,
                run.Steps[4].Wall, run.Wall(), run.Cpu(), static_cast<double>(run.PageSize) / firstPage,
                run.Wall() / firstWall);
  }
  PrintAim("whole preview of a sheet nested 1,000 levels deep", lastWall, "ms", TAimSense::AtMost, 300);
}

// Pages that leave many elements open, then give as many tags that end or close elements: a stray end
// tag, a cell, a paragraph's end tag, a row inside a table inside a cell. Their reading must stay near
// the time of the well-formed page of as many elements, not grow with the square of those left open.
void MisNestedSeries() {
  constexpr int kOpen = 50000;
  auto repeat = [](const char* tag, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += tag;
    return s;
  };
  const std::string open = repeat("<b>", kOpen);
  const struct {
    const char* Name;
    std::string Page;
  } pages[] = {
      {"well-formed", repeat("<b></b>", kOpen)},
      {"stray end tags", open + repeat("</x>", kOpen)},
      {"cells", open + repeat("<td>", kOpen)},
      {"paragraph ends", open + repeat("</p>", kOpen)},
      {"rows in a cell", "<td><table>" + open + repeat("<tr>", kOpen)},
  };
  std::printf("%-16s %9s %10s %10s\n", "page", "bytes", "read ms", "cpu ms");
  for (const auto& p : pages) {
    TStep read{"read HTML"};
    preview::THtmlDocument document;
    Time(read, [&] { document.Parse(p.Page); });
    std::printf("%-16s %9zu %10.2f %10.2f\n", p.Name, p.Page.size(), read.Wall, read.Cpu);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "depth") == 0) {
    NestedSeries();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "repeat") == 0) {
    const int times = std::max(argc > 2 ? std::atoi(argv[2]) : 20, 1);
    const std::string sheet = BuildSheet(2000);
    std::vector<double> walls, cpus;
    for (int i = 0; i < times; ++i) {
      const TPreviewRun run = Preview(sheet);
      walls.push_back(run.Wall());
      cpus.push_back(run.Cpu());
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::printf("whole preview of 2000 rules, %d times in one process: wall best %.2f median %.2f ms, cpu best %.2f median %.2f ms\n",
                times, walls.front(), walls[walls.size() / 2], cpus.front(), cpus[cpus.size() / 2]);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "html") == 0) {
    MisNestedSeries();
    return 0;
  }
  const bool rulesOnly = argc > 1 && std::strcmp(argv[1], "rules") == 0;
  if (rulesOnly) argc = 1;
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
  const TPreviewRun run = Preview(sheet);
  std::printf("sheet: %zu bytes, %s; page: %zu bytes; %zu rules read; laid out %d x %d\n", sheet.size(),
              fromFile ? argv[1] : argc > 1 ? "a framework's rules repeated" : "2000 rules", run.PageSize, run.Rules, run.Width,
              run.Height);
  std::printf("%-14s %10s %10s\n", "step", "wall ms", "cpu ms");
  for (const TStep& s : run.Steps) std::printf("%-14s %10.2f %10.2f\n", s.Name, s.Wall, s.Cpu);
  std::printf("%-14s %10.2f %10.2f\n", "whole preview", run.Wall(), run.Cpu());
  PrintAim("whole preview", run.Wall(), "ms", TAimSense::AtMost, 60);
  if (argc == 1 && !rulesOnly) {
    std::printf("\n");
    NestedSeries();
    std::printf("\n");
    MisNestedSeries();
  }
  return 0;
}
