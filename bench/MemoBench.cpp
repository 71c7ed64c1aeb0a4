// The editor's windowless core on big sheets: load a sheet, colour it, scroll through it a page at a
// time (lexing and expanding every row a window would paint), type 1,000 characters in the middle,
// and undo them. Each figure is printed for a sheet of 500 KB and of 5 MB, and for a 5 MB minified
// sheet (one line) with word wrap on; with the memory the heap holds after loading and colouring,
// relative to the file's size. The aim: no step but loading grows with the size of the document,
// and memory under 3 times the file's size. Last, keys typed inside a comment left open in the
// middle of the minified sheet, against one lex of the whole line: a key there re-scans every row
// after it, and must cost about what that one lex costs. And keys typed in a long wrapped token whose
// rows all hold their colours, against the same keys when they hold none.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <tuple>
#include <vector>

#define BENCH_COUNT_HEAP
#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"


namespace {

// The line node's size in the shipped 32-bit build, which this machine may not run: the i686 build
// of this benchmark checks it, and the native run estimates the 32-bit memory from it.
constexpr size_t kNodeSize32 = 20;
#if defined(__i386__)
static_assert(sizeof(TLineNode) == kNodeSize32, "the 32-bit node changed: update kNodeSize32");
#endif

struct Figures {
  double loadMBs = 0, colourMBs = 0;
  double pageMs = 0;     // per page scrolled
  double typeUs = 0;     // per character typed
  double undoUs = 0;     // per character undone
  double memory = 0;     // heap after loading and colouring / file size
  double memory32 = 0;   // the same estimated for 32-bit pointers (not measured)
  double perLine = 0;    // heap bytes a line takes besides its characters
  int32_t lines = 0;
  bool restored = false;
};

Figures Run(const std::string& sheet, bool wrap) {
  Figures f;
  auto parser = BenchParser();
  TSM_Settings settings;
  // The blocks an earlier run's store left for the next load would be taken by this one's unseen.
  TTextStore::FreeSpareBlocks();
  const long long before = gLive.load();
  auto model = BenchModel(settings, wrap);
  const double mb = static_cast<double>(sheet.size()) / (1024.0 * 1024.0);

  auto t0 = std::chrono::steady_clock::now();
  model->SetText(sheet);
  f.loadMBs = mb / Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  model->SetParser(parser.get());
  f.colourMBs = mb / Seconds(t0);
  const long long held = gLive.load() - before;
  f.memory = static_cast<double>(held) / static_cast<double>(sheet.size());
  f.lines = model->LineCount();
  f.perLine = static_cast<double>(held - static_cast<long long>(sheet.size())) / std::max(f.lines, 1);
  // 32-bit: the node's own size, and a 4-byte pointer less per line in the line index's blocks.
  const long long nodes = model->Store().NodeCount();
  const long long saved = nodes * static_cast<long long>(sizeof(TLineNode) - kNodeSize32 + sizeof(void*) - 4);
  f.memory32 = static_cast<double>(held - saved) / static_cast<double>(sheet.size());

  // A page at a time, as a window paints it: lexed where needed, every row expanded and placed.
  const int32_t page = model->VisibleLines();
  int pages = 0;
  long long checksum = 0;
  t0 = std::chrono::steady_clock::now();
  for (int32_t top = 0; top < model->LineCount(); top += page, ++pages) {
    model->ScrollTo(0, top);
    model->PrepareLines(top, top + page);
    for (int32_t line = top; line < top + page && line < model->LineCount(); ++line) {
      const TExpandedLine& row = model->ExpandLine(model->Store().NodeAtLine(line));
      checksum += row.Length();
    }
    checksum += model->PointFromOffset(model->TopOffset()).Y;
  }
  f.pageMs = Seconds(t0) * 1e3 / pages;

  const std::string original = model->GetText();
  const int32_t middle = model->TextLength() / 2;
  model->SetSelection(middle, middle);
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 1000; ++i) {
    char key = "abc de;"[i % 7];
    model->KeyPress(key);
  }
  f.typeUs = Seconds(t0) * 1e6 / 1000;
  t0 = std::chrono::steady_clock::now();
  int undone = 0;
  while (undone < 1000 && model->UndoStep()) ++undone;
  f.undoUs = Seconds(t0) * 1e6 / std::max(undone, 1);
  f.restored = model->GetText() == original;
  if (checksum == 42) std::printf(" ");
  return f;
}

// The aims, printed after the tables.
std::vector<std::string>& Aims() {
  static std::vector<std::string> aims;
  return aims;
}

// A comment opened in the middle of a one-line sheet without comments, and keys typed inside it:
// the key that opens it re-scans every row after it (each now starts inside the comment), and so
// may a key typed in it; either should cost about one lex of the line, not one for every row.
void OpenComment(std::string sheet, bool wrap) {
  for (size_t at; (at = sheet.find("/*")) != std::string::npos;) {
    const size_t end = sheet.find("*/", at + 2);
    sheet.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  auto parser = BenchParser();
  TSM_Settings settings;
  auto model = BenchModel(settings, wrap);
  model->SetText(sheet);
  model->SetParser(parser.get());
  const int32_t middle = model->TextLength() / 2;
  model->SetSelection(middle, middle);
  char slash = '/', star = '*';
  model->KeyPress(slash);
  auto t0 = std::chrono::steady_clock::now();
  model->KeyPress(star);
  const double openMs = Seconds(t0) * 1e3;
  constexpr int kKeys = 10;
  double worstMs = 0;
  t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kKeys; ++i) {
    const auto t1 = std::chrono::steady_clock::now();
    char key = "abc de"[i % 6];
    model->KeyPress(key);
    worstMs = std::max(worstMs, Seconds(t1) * 1e3);
  }
  const double keyMs = Seconds(t0) * 1e3 / kKeys;
  long long tokens = 0;
  t0 = std::chrono::steady_clock::now();
  LexDocument(*parser, model->Store(), [&](uint8_t, int32_t, int32_t) { ++tokens; });
  const double lexMs = Seconds(t0) * 1e3;
  std::printf("%-22s %7.1f MB %7d rows: the key opening it %9.1f ms, a key in it %7.1f ms (worst %7.1f), one lex %6.1f ms\n",
              wrap ? "open comment, wrap" : "open comment, no wrap", static_cast<double>(sheet.size()) / (1024.0 * 1024.0),
              model->LineCount(), openMs, keyMs, worstMs, lexMs);
  if (tokens == 42) std::printf(" ");
  const std::string row = wrap ? "open comment, wrap" : "open comment, no wrap";
  Aims().push_back(AimLine((row + ": the key opening it, in lexes of the sheet").c_str(), openMs / lexMs, "x",
                           TAimSense::AtMost, 2));
  Aims().push_back(AimLine((row + ": the worst key in it, in lexes of the sheet").c_str(), worstMs / lexMs, "x",
                           TAimSense::AtMost, 2));
}

// Keys typed near the start of a long wrapped token (an image inlined as a data URL, 200 KB over
// some 1,700 rows) after the window was scrolled through it, so that every row of it holds its
// colours: the re-scan passes over the rows after the key (their states stand), and what it looks
// at for each should not grow with the row's width. Against the same keys with those rows' colours
// never made (the token not scrolled through).
void KeyInLongToken() {
  std::string sheet = ".logo {\n  background: url(data:image/png;base64,";
  const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; sheet.size() < 200 * 1024; ++i) sheet.push_back(digits[(i * 7) % 64]);
  sheet += ");\n}\n";
  const size_t at = sheet.find("base64,") + 100;
  double keyUs[2] = {};
  int32_t rows = 0;
  size_t cached = 0;
  for (const bool scrolled : {false, true}) {
    auto parser = BenchParser();
    TSM_Settings settings;
    auto model = BenchModel(settings, true);
    model->SetText(sheet);
    model->SetParser(parser.get());
    const int32_t page = model->VisibleLines();
    if (scrolled)
      for (int32_t top = 0; top < model->LineCount(); top += page) {
        model->ScrollTo(0, top);
        model->PrepareLines(top, top + page);
      }
    model->SetSelection(static_cast<int32_t>(at), static_cast<int32_t>(at));
    constexpr int kKeys = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kKeys; ++i) {
      char key = "xyz"[i % 3];
      model->KeyPress(key);
    }
    keyUs[scrolled] = Seconds(t0) * 1e6 / kKeys;
    rows = model->LineCount();
    if (scrolled) cached = model->Rescanner().CachedBytes();
  }
  std::printf("%-22s %7.1f MB %7d rows: a key near its start %7.1f us, with %zu KB of its rows' colours kept %7.1f us\n",
              "long token, wrap", static_cast<double>(sheet.size()) / (1024.0 * 1024.0), rows, keyUs[0], cached >> 10,
              keyUs[1]);
  Aims().push_back(AimLine("long token: a key, its rows coloured / not", keyUs[1] / keyUs[0], "x", TAimSense::AtMost, 1.25));
}

void Print(const char* name, size_t size, const Figures& f) {
  Aims().push_back(AimLine((std::string(name) + ", " + std::to_string(size >> 20) + " MB: heap / file size").c_str(),
                           f.memory, "x", TAimSense::AtMost, 3));
  std::printf("%-22s %7.1f MB %9d %9.1f %9.1f %9.3f %9.1f %9.1f %7.2fx %7.2fx %s\n", name,
              static_cast<double>(size) / (1024.0 * 1024.0), f.lines, f.loadMBs, f.colourMBs, f.pageMs, f.typeUs,
              f.undoUs, f.memory, f.memory32, f.restored ? "" : "(undo did not restore the text)");
}

}  // namespace

// An argument "comment" runs only the open comment rows (without word wrap unless a second
// argument "wrap" follows), "token" only the long token's.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "comment") {
    std::string minified;
    for (char c : BuildRealisticSheet(5 * 1024 * 1024))
      if (c != '\n') minified.push_back(c);
    OpenComment(minified, false);
    if (argc > 2 && std::string(argv[2]) == "wrap") OpenComment(minified, true);
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "token") {
    KeyInLongToken();
    for (const std::string& line : Aims()) std::printf("%s\n", line.c_str());
    return 0;
  }
  std::printf("%-22s %10s %9s %9s %9s %9s %9s %9s %8s %8s\n", "sheet", "size", "lines", "load MB/s", "colour",
              "page ms", "type us", "undo us", "memory", "32-bit*");
  const std::string small = BuildRealisticSheet(512 * 1024);
  const std::string big = BuildRealisticSheet(5 * 1024 * 1024);
  const Figures smallPlain = Run(small, false);
  Print("sheet", small.size(), smallPlain);
  const Figures plain = Run(big, false);
  Print("sheet", big.size(), plain);
  // No step but loading grows with the size: 5 MB against 512 KB.
  for (const auto& [step, a, b] : {std::tuple{"a page scrolled", smallPlain.pageMs, plain.pageMs},
                                   std::tuple{"a character typed", smallPlain.typeUs, plain.typeUs},
                                   std::tuple{"a character undone", smallPlain.undoUs, plain.undoUs}})
    Aims().push_back(AimLine((std::string(step) + ", 5 MB / 512 KB").c_str(), b / a, "x", TAimSense::AtMost, 2));
  Print("sheet, word wrap", big.size(), Run(big, true));
  // Minified: one line, no blanks between the rules.
  std::string minified;
  minified.reserve(big.size());
  for (char c : big)
    if (c != '\n') minified.push_back(c);
  Print("minified, word wrap", minified.size(), Run(minified, true));
  Print("minified, no wrap", minified.size(), Run(minified, false));
  OpenComment(minified, false);
  OpenComment(minified, true);
  KeyInLongToken();
  std::printf("* 32-bit: estimated from this build's heap with the 32-bit node (%zu bytes) and 4-byte pointers in\n"
              "  the line index, not measured (this build's pointers are %zu bytes)\n",
              kNodeSize32, sizeof(void*));
  // What a line costs besides its text: the node, the token cache (a byte a character, kept only
  // for the lines near the view) and the line index's entry; the sheet's lines are short, so the
  // node weighs most.
  std::printf("a line node: %zu bytes (32-bit: %zu); the 5 MB sheet's lines average %.1f characters and take\n"
              "  %.1f bytes each besides them (node, line index, the zero after the line and the load's padding)\n",
              sizeof(TLineNode), kNodeSize32,
              static_cast<double>(big.size()) / static_cast<double>(std::count(big.begin(), big.end(), '\n')),
              plain.perLine);
  for (const std::string& line : Aims()) std::printf("%s\n", line.c_str());
  return 0;
}
