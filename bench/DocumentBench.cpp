// Position lookups and typing in a document of 50 KB and of 5 MB: offset to line, line to offset, and
// 10,000 single-character inserts spread over the text. The aim is the same order of time at both
// sizes (at most 3 times slower at a hundred times the size). Also the speed of loading each document,
// into a new document and into one that is open, and of sheets of 8 and 16 MB (aim: at least 300 MB/s).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "BenchAim.h"
#include "editor/TextDocument.h"

namespace {

std::string BuildStyleSheet(size_t target) {
  static const char* const rules[] = {
      "/* Layout of the page\r\n   columns and header */\r\n",
      "body {\r\n  margin: 0;\r\n  padding: 0 10px;\r\n  font-family: Verdana, \"Times New Roman\", sans-serif;\r\n"
      "  color: #333;\r\n  background: #FFFFFF url(img/back.gif) repeat-x;\r\n}\r\n",
      "H1, H2, .head2 { font-size: 140%; font-weight: bold; color: #800000 ! important; }\r\n",
      "#nav a:hover, #nav a:focus {\r\n  color: red;\r\n  text-decoration: underline;\r\n}\r\n",
      "table.data td { padding: 2px 4px; width: 12.5em; font: 'Lucida Console', monospace; }\r\n",
  };
  std::string s;
  for (size_t i = 0; s.size() < target; ++i) s += rules[i % (sizeof rules / sizeof rules[0])];
  return s;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Figures {
  double first, load, reload, offsetToLine, lineToOffset, insert, lineInsert;  // seconds per operation
  int32_t lines, size;
};

// The loads of text: the first, the best new document and the best load into an open one.
void MeasureLoads(const std::string& text, Figures& f) {
  // The first load of a size takes its memory fresh from the system (on a virtual machine each first
  // touch of a page can cost more than the load itself); later new documents get memory the heap
  // has had back; a load into an open editor (the next file, a host's next style) can use the
  // blocks of the last one. Best of five for the last two.
  f.load = f.reload = 1e9;
  for (int i = 0; i < 5; ++i) {
    TTextStore fresh;
    TTextDocument freshDoc(fresh);
    const auto t = std::chrono::steady_clock::now();
    freshDoc.SetText(text);
    f.load = std::min(f.load, Seconds(t));
    if (i == 0) f.first = Seconds(t);
  }
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(text);
  for (int i = 0; i < 5; ++i) {
    const auto t = std::chrono::steady_clock::now();
    doc.SetText(text);
    f.reload = std::min(f.reload, Seconds(t));
  }
}

Figures Measure(size_t size) {
  const std::string text = BuildStyleSheet(size);
  Figures f{};
  MeasureLoads(text, f);
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(text);
  auto t0 = std::chrono::steady_clock::now();
  f.lines = store.NodeCount();
  f.size = store.TextLength();

  std::mt19937 rng(7);
  constexpr int kLookups = 200000;
  std::vector<int32_t> offsets(kLookups), lines(kLookups);
  for (auto& o : offsets) o = std::uniform_int_distribution<int32_t>(0, f.size)(rng);
  for (auto& l : lines) l = std::uniform_int_distribution<int32_t>(0, f.lines - 1)(rng);
  long long sum = 0;
  t0 = std::chrono::steady_clock::now();
  for (int32_t o : offsets) sum += store.LineOf(o);
  f.offsetToLine = Seconds(t0) / kLookups;
  t0 = std::chrono::steady_clock::now();
  for (int32_t l : lines) sum += store.LineStart(l);
  f.lineToOffset = Seconds(t0) / kLookups;

  // Typing: single characters at positions spread over the whole text.
  constexpr int kInserts = 10000;
  std::vector<int32_t> at(kInserts);
  for (auto& p : at) p = std::uniform_int_distribution<int32_t>(0, f.size)(rng);
  t0 = std::chrono::steady_clock::now();
  for (int32_t p : at) doc.Insert(p, "x");
  f.insert = Seconds(t0) / kInserts;

  // Line ends typed: each adds a line, which moves the numbers of the lines after it.
  constexpr int kLineInserts = 1000;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kLineInserts; ++i) doc.Insert(at[static_cast<size_t>(i)], "\r");
  f.lineInsert = Seconds(t0) / kLineInserts;
  if (sum == 42) std::printf(" ");
  return f;
}

}  // namespace

int main() {
  const Figures small = Measure(50u << 10), large = Measure(5u << 20);
  auto row = [](const char* name, double a, double b) {
    std::printf("%-22s %10.3f us %10.3f us   ratio %5.2f\n", name, a * 1e6, b * 1e6, b / a);
  };
  std::printf("%-22s %13s %13s\n", "", "50 KB", "5 MB");
  std::printf("%-22s %10d    %10d\n", "lines", small.lines, large.lines);
  std::printf("%-22s %10.1f MB/s %8.1f MB/s\n", "first load", small.size / 1048576.0 / small.first,
              large.size / 1048576.0 / large.first);
  std::printf("%-22s %10.1f MB/s %8.1f MB/s\n", "load, new document", small.size / 1048576.0 / small.load,
              large.size / 1048576.0 / large.load);
  std::printf("%-22s %10.1f MB/s %8.1f MB/s\n", "load into an open one", small.size / 1048576.0 / small.reload,
              large.size / 1048576.0 / large.reload);
  row("offset to line", small.offsetToLine, large.offsetToLine);
  row("line to offset", small.lineToOffset, large.lineToOffset);
  row("insert a character", small.insert, large.insert);
  row("insert a line end", small.lineInsert, large.lineInsert);
  // Lookups and character inserts at most 3 times slower at 5 MB than at 50 KB.
  PrintAim("offset to line, 5 MB / 50 KB", large.offsetToLine / small.offsetToLine, "x", TAimSense::AtMost, 3);
  PrintAim("line to offset, 5 MB / 50 KB", large.lineToOffset / small.lineToOffset, "x", TAimSense::AtMost, 3);
  PrintAim("insert a character, 5 MB / 50 KB", large.insert / small.insert, "x", TAimSense::AtMost, 3);
  // The loads the aim is set for: sheets of 8 and 16 MB.
  for (const int megabytes : {8, 16}) {
    const std::string text = BuildStyleSheet(static_cast<size_t>(megabytes) << 20);
    Figures f{};
    MeasureLoads(text, f);
    const double mb = text.size() / 1048576.0;
    char name[64];
    std::snprintf(name, sizeof name, "load of a %d MB sheet, new document", megabytes);
    PrintAim(name, mb / f.load, "MB/s", TAimSense::AtLeast, 300);
    std::snprintf(name, sizeof name, "load of a %d MB sheet into an open one", megabytes);
    PrintAim(name, mb / f.reload, "MB/s", TAimSense::AtLeast, 300);
  }
  return 0;
}
