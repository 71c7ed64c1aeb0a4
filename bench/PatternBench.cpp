// Searching a 5 MB style sheet for every match of a few patterns, two ways: the search object the
// style-sheet code uses (match by match through TkqRegexObj::Search, as DeleteAllMatches does) and
// the engine alone (TREParser over the same zero-terminated text with its length known). Prints
// MB/s, the object's cost against the engine's (aim: at most 2), and for the patterns that have one
// the engine's speed against V8's figure on the same kind of pattern (aim: at least 1).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchAim.h"
#include "BenchKit.h"
#include "core/RegexObj.h"

namespace {

struct TCase {
  const char* name;
  const char* pattern;
  bool caseSensitive;
  double v8;  // V8's MB/s on this kind of pattern, 0: none
};

}  // namespace

int main() {
  const std::string sheet = SearchSheet();
  const double mb = Megabytes(sheet.size());
  const TCase cases[] = {
      {"ambiguous nested repeat", "([0-9]+)+px", true, 0},
      {"literal alternation", "color|margin|padding|border|width|height|display|float|position|content", true, 570},
      {"case-blind word", "important", false, 1617},
      {"hex colour", "#[0-9a-fA-F]{3,6}", true, 0},
      {"url()", "[Uu][Rr][Ll]\\([^)]*\\)", true, 0},
  };
  std::printf("style sheet: %.1f MB\n", mb);
  std::printf("%-26s %8s %11s %11s %8s %8s\n", "", "matches", "object MB/s", "engine MB/s", "obj/eng", "eng/V8");
  std::vector<std::string> aims;
  for (const TCase& c : cases) {
    long viaObject = 0, viaEngine = 0;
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
    char v8[32] = "";
    if (c.v8 > 0) std::snprintf(v8, sizeof v8, "%.2f", mb / tEngine / c.v8);
    std::printf("%-26s %8ld %11.1f %11.1f %8.2f %8s%s\n", c.name, viaObject, mb / tObject, mb / tEngine,
                tObject / tEngine, v8, viaObject == viaEngine ? "" : "  COUNTS DIFFER");
    aims.push_back(AimLine((std::string(c.name) + ": search object / engine").c_str(), tObject / tEngine, "x",
                           TAimSense::AtMost, 2));
    if (c.v8 > 0)
      aims.push_back(AimLine((std::string(c.name) + ": engine").c_str(), mb / tEngine, "MB/s", TAimSense::AtLeast,
                             c.v8, {"V8", c.v8}));
  }
  std::printf("\n");
  for (const std::string& line : aims) std::printf("%s\n", line.c_str());
  return 0;
}
