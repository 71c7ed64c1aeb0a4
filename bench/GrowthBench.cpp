// Whole-text operations whose cost must grow with the text and not faster: loading (and colouring)
// a sheet of nested at-rules, folding every rule, and word wrap over many long lines. Each is timed
// at three sizes, each four times the one before; the cost per item should stay about the same down
// a column (a row twice the one before it grows with the square). Loading also shows the heap it
// holds and the most it held, and the 10,000-deep sheet's heap is checked against 50 MB.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#define BENCH_COUNT_HEAP
#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/Regions.h"
#include "editor/SchemeBuilder.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"


namespace {

double Mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// One at-rule block per line, each inside the one before, closed at the end.
std::string NestedAtRules(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "@media screen {\r\n";
  s += "p { color: red; }\r\n";
  for (int i = 0; i < depth; ++i) s += "}\r\n";
  return s;
}

std::string Rules(int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += ".r" + std::to_string(i) + " {\r\n  color: red;\r\n  margin: 0 4px;\r\n}\r\n";
  return s;
}

// Lines of about 170 characters with blanks between words: three rows each at 80 columns.
std::string LongLines(int count) {
  std::string line;
  while (line.size() < 170) line += "margin-left: 10px; ";
  line += "\r\n";
  std::string s;
  s.reserve(line.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) s += line;
  return s;
}

struct TLoad {
  double seconds;
  long long held, peak;
};

TLoad LoadNested(const TSourceMemoParser& parser, int depth) {
  const std::string text = NestedAtRules(depth);
  const long long before = gLive.load();
  gPeak = before;
  TLoad load{};
  {
    TMemoModel model;
    model.SetParser(&parser);
    const auto t0 = std::chrono::steady_clock::now();
    model.SetText(text);
    load.seconds = Seconds(t0);
    load.held = gLive.load() - before;
  }
  load.peak = gPeak.load() - before;
  return load;
}

double CollapseAll(int rules) {
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(Rules(rules));
  const auto t0 = std::chrono::steady_clock::now();
  const int32_t folded = CollapseAllRules(doc, true);
  const double seconds = Seconds(t0);
  if (folded != rules) std::printf("  (folded %d of %d rules)\n", folded, rules);
  return seconds;
}

double Wrap(int lines, int32_t column, const std::string& text) {
  TSM_Settings settings;
  TMemoModel model;
  model.SetSettings(&settings);
  model.SetText(text);
  model.SetWrapColumn(column);
  const auto t0 = std::chrono::steady_clock::now();
  model.SetWordWrap(true);
  const double seconds = Seconds(t0);
  if (model.LineCount() <= lines) std::printf("  (nothing was wrapped)\n");
  return seconds;
}

void NestedPart(const TSourceMemoParser& parser) {
  std::printf("load and colour nested at-rules, one per line\n");
  std::printf("%8s %10s %12s %10s %10s\n", "depth", "seconds", "us/level", "held MB", "peak MB");
  for (int depth : {1000, 4000, 16000}) {
    const TLoad load = LoadNested(parser, depth);
    std::printf("%8d %10.3f %12.2f %10.1f %10.1f\n", depth, load.seconds, load.seconds * 1e6 / depth, Mb(load.held),
                Mb(load.peak));
  }
  const TLoad deep = LoadNested(parser, 10000);
  std::printf("10,000 levels: %.1f MB held, %.1f MB at most\n", Mb(deep.held), Mb(deep.peak));
  PrintAim("nested at-rules, 10,000 levels: memory at most", Mb(deep.peak), "MB", TAimSense::AtMost, 50);
}

void CollapsePart() {
  std::printf("collapse all rules\n");
  std::printf("%8s %10s %12s\n", "rules", "seconds", "us/rule");
  for (int rules : {10000, 40000, 160000}) {
    const double s = CollapseAll(rules);
    std::printf("%8d %10.3f %12.2f\n", rules, s, s * 1e6 / rules);
  }
}

void WrapPart() {
  std::printf("word wrap over lines of 170 characters at 80 columns\n");
  std::printf("%8s %10s %12s\n", "lines", "seconds", "us/line");
  double before = 0;
  int linesBefore = 0;
  std::vector<std::string> aims;
  for (int lines : {40000, 160000, 640000}) {
    const double s = Wrap(lines, 80, LongLines(lines));
    std::printf("%8d %10.3f %12.2f", lines, s, s * 1e6 / lines);
    if (before > 0) {
      // n log n allows the time per line to grow by the ratio of the logarithms.
      const double allowed = std::log(static_cast<double>(lines)) / std::log(static_cast<double>(linesBefore));
      const double grew = (s / lines) / (before / linesBefore);
      std::printf("   per line x%.2f (n log n allows x%.2f)", grew, allowed);
      char figure[80];
      std::snprintf(figure, sizeof figure, "word wrap, time per line, %d to %d lines", linesBefore, lines);
      aims.push_back(AimLine(figure, grew, "x", TAimSense::AtMost, allowed));
    }
    std::printf("\n");
    before = s;
    linesBefore = lines;
  }
  for (const std::string& line : aims) std::printf("%s\n", line.c_str());
  std::printf("\nword wrap at one column over short lines (every character a row)\n");
  std::printf("%8s %10s %12s\n", "lines", "seconds", "us/line");
  for (int lines : {5000, 20000, 80000}) {
    std::string text;
    for (int i = 0; i < lines; ++i) text += "a b c\r\n";
    const double s = Wrap(lines, 1, text);
    std::printf("%8d %10.3f %12.2f\n", lines, s, s * 1e6 / lines);
  }
}

}  // namespace

// With an argument (nested, collapse, wrap) only that part runs.
int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  // The wrap goes first: its sizes grow, so each takes most of its memory fresh from the system. After
  // the other parts, the middle size found the heap they had freed already paged in and the largest
  // did not, which made the growth per line look 15% worse than the wrap's own (1.03x run alone).
  if (only.empty() || only == "wrap") WrapPart();
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "nested") NestedPart(parser);
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "collapse") CollapsePart();
  return 0;
}
