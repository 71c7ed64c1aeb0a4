// Searching a 5 MB style sheet for every match of a few patterns, three ways: the search object the
// style-sheet code uses (match by match through TkqRegexObj::Search, as DeleteAllMatches does), the
// engine alone (TREParser over the same zero-terminated text with its length known) and std::regex
// over the same text; beside V8's figure for the same pattern on the same sheet (measured by
// bench/anchors through tools/run-bench.sh). Prints MB/s and the aims: the object's cost at most twice
// the engine's, the object at least 5 times std::regex's speed, and the object at least 1.3 times V8's
// speed on every pattern (room enough that a loaded machine does not turn the verdict). Then the first
// search of the sheet by a new object, beside the engine's: the object looks for the end of the text
// once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "BenchAim.h"
#include "BenchKit.h"
#include "core/RegexObj.h"

namespace {

struct TCase {
  const char* name;
  const char* key;      // of its anchor
  const char* pattern;  // the same for all three (and V8)
  bool caseSensitive;
  bool versusV8;        // an aim against V8's figure
};

}  // namespace

int main(int argc, char** argv) {
  const std::string sheet = SearchSheet();
  const double mb = Megabytes(sheet.size());
  TAnchorJobs jobs(argc, argv);
  // bench_pattern KEY: that pattern alone (digits, declarations, spaced, alternation, word, important,
  // hex, url, colourrule, colorrule), for profiling it.
  const std::string only = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
  // bench_pattern KEY engine: only the engine's search, ten rounds, for a profiler to see nothing else.
  const bool engineOnly = !only.empty() && argc > 2 && std::string(argv[2]) == "engine";
  constexpr double kOverV8 = 1.3;  // the aim against V8's figure
  const TCase cases[] = {
      {"ambiguous nested repeat", "digits", "([0-9]+)+px", true, true},
      {"rule's declarations", "declarations", "\\{(\\s*[a-z-]+\\s*:[^;}]*;)+\\s*\\}", true, true},
      {"rule's spaced declarations", "spaced", "\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", true, true},
      {"literal alternation", "alternation", "color|margin|padding|border|width|height|display|float|position|content",
       true, true},
      {"case-blind word", "word", "color", false, true},
      {"case-blind \"important\"", "important", "important", false, true},
      {"hex colour", "hex", "#[0-9a-fA-F]{3,6}", true, true},
      {"url()", "url", "[Uu][Rr][Ll]\\([^)]*\\)", true, true},
      {"rule naming a colour", "colourrule", "\\{[^}]*(color|background)[^}]*\\}", true, true},
      {"rule naming \"color\"", "colorrule", "\\{[^}]*color[^}]*\\}", true, true},
  };
  if (jobs.Asked()) {
    const std::string input = jobs.Input("pattern-sheet.css", sheet);
    for (const TCase& c : cases) jobs.Add(std::string("pattern.") + c.key, "v8-regexp", input, c.pattern, !c.caseSensitive);
    return 0;
  }
  std::printf("style sheet: %.1f MB; word of this build: %zu-bit\n", mb, sizeof(void*) * 8);
  std::printf("%-26s %8s %11s %11s %11s %8s %8s %8s\n", "", "matches", "object MB/s", "engine MB/s", "std MB/s",
              "obj/eng", "obj/std", "V8 MB/s");
  std::vector<std::string> aims;
  for (const TCase& c : cases) {
    if (!only.empty() && only != c.key) continue;
    long viaObject = 0, viaEngine = 0, viaStd = 0;
    if (engineOnly) {
      TREParser engine;
      engine.Greedy = true;
      engine.CaseSensitive = c.caseSensitive;
      engine.SetPattern(c.pattern);
      const auto t = std::chrono::steady_clock::now();
      for (int round = 0; round < 10; ++round) {
        viaEngine = 0;
        for (int at = 0; engine.Search(sheet.c_str(), sheet.size(), at, true);) {
          ++viaEngine;
          const int start = engine.Section(0), end = engine.Section(engine.SectionCount());
          at = end > start ? end : end + 1;
        }
      }
      std::printf("%-26s %8ld %11.1f engine MB/s\n", c.name, viaEngine, 10 * mb / Seconds(t));
      continue;
    }
    auto obj = CreateRegexObj(c.pattern, static_cast<uint8_t>(c.caseSensitive ? roDefault : roDefault & ~roCaseSensitive));
    const double tObject = Best(
        [&] {
          long n = 0;
          int length = 0;
          for (int at = 1;;) {
            const int pos = obj->Search(sheet, at, length);
            if (pos < 1) break;
            ++n;
            at = pos + std::max(length, 1);
          }
          return n;
        },
        viaObject);
    TREParser engine;
    engine.Greedy = true;
    engine.CaseSensitive = c.caseSensitive;
    engine.SetPattern(c.pattern);
    const double tEngine = Best(
        [&] {
          long n = 0;
          for (int at = 0; engine.Search(sheet.c_str(), sheet.size(), at, true);) {
            ++n;
            const int start = engine.Section(0), end = engine.Section(engine.SectionCount());
            at = end > start ? end : end + 1;
          }
          return n;
        },
        viaEngine);
    const std::regex re(c.pattern, c.caseSensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    const double tStd = Best(
        [&] { return static_cast<long>(std::distance(std::sregex_iterator(sheet.begin(), sheet.end(), re), std::sregex_iterator())); },
        viaStd);
    const std::string key = std::string("pattern.") + c.key;
    const double v8 = MeasuredAnchor(key);
    const bool v8Same = v8 <= 0 || MeasuredAnchor(key + ".matches") == viaObject;
    char v8Text[32] = "-";
    if (v8 > 0) std::snprintf(v8Text, sizeof v8Text, "%.1f", v8);
    std::printf("%-26s %8ld %11.1f %11.1f %11.1f %8.2f %8.2f %8s%s\n", c.name, viaObject, mb / tObject, mb / tEngine,
                mb / tStd, tObject / tEngine, tStd / tObject, v8Text,
                viaObject == viaEngine && viaObject == viaStd && v8Same ? "" : "  COUNTS DIFFER");
    aims.push_back(AimLine((std::string(c.name) + ": search object / engine").c_str(), tObject / tEngine, "x",
                           TAimSense::AtMost, 2));
    aims.push_back(AimLine((std::string(c.name) + ": std::regex / search object").c_str(), tStd / tObject, "x",
                           TAimSense::AtLeast, 5));
    if (c.versusV8 && v8 > 0)
      aims.push_back(AimLine((std::string(c.name) + ": search object").c_str(), mb / tObject, "MB/s",
                             TAimSense::AtLeast, kOverV8 * v8, {"V8", v8}));
  }
  if (only.empty()) {
    // The first search of the sheet by a new object, for a pattern found in its first lines: the
    // object looks for the end of the text (its first zero) once, the engine alone is told it.
    long firstObject = 0, firstEngine = 0;
    const double tFirstObject = Best(
        [&] {
          auto obj = CreateRegexObj("\\{", roDefault);
          int length = 0;
          return static_cast<long>(obj->Search(sheet, 1, length));
        },
        firstObject);
    const double tFirstEngine = Best(
        [&] {
          TREParser engine;
          engine.Greedy = true;
          engine.SetPattern("\\{");
          return engine.Search(sheet.c_str(), sheet.size(), 0, true) ? static_cast<long>(engine.Section(0) + 1) : 0L;
        },
        firstEngine);
    std::printf("first search (\"\\{\", at %ld): object %.3f ms, engine %.3f ms: the end of the text %.3f ms%s\n",
                firstObject, tFirstObject * 1e3, tFirstEngine * 1e3, (tFirstObject - tFirstEngine) * 1e3,
                firstObject == firstEngine ? "" : "  PLACES DIFFER");
  }
  std::printf("\n");
  for (const std::string& line : aims) std::printf("%s\n", line.c_str());
  return 0;
}
