// Searching and validating a style sheet of real size: find-all through the search object (a
// literal, a whole word without case, three patterns) beside std::regex on the same text, on the
// whole sheet and on its first half (the time per megabyte must not grow with the size); then every
// declaration of the sheet validated against "CSS Level 2". Prints times, throughputs and ratios.
// Run it natively and under Wine with tools/run-bench.sh sheet.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "BenchAim.h"
#include "BenchSheet.h"
#include "core/CssRule.h"
#include "core/CssText.h"
#include "core/RegexObj.h"
#include "core/StyleDefs.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

template <class F>
double Best(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, Seconds(t0));
  }
  return best;
}

struct SearchCase {
  const char* name;
  const char* ours;        // pattern for the search object
  uint8_t options;
  const char* ecma;        // the same search for std::regex
  bool icase;
};

const SearchCase kSearches[] = {
    {"literal \"important\"", "important", roPlainText | roForward | roCaseSensitive, "important", false},
    {"word \"AUTO\", any case", "AUTO", roPlainText | roForward | roWholeWords, "\\bauto\\b", true},
    {"hex colour", "#[0-9a-fA-F]{6}", roDefault, "#[0-9a-fA-F]{6}", false},
    {"url()", "[Uu][Rr][Ll]\\([^\\)]*\\)", roDefault, "[Uu][Rr][Ll]\\([^\\)]*\\)", false},
    {"length", "[0-9]+(px|em|%)", roDefault, "[0-9]+(px|em|%)", false},
};

long FindAllOurs(const SearchCase& c, const std::string& text) {
  auto re = CreateRegexObj(c.ours, c.options);
  long count = 0;
  int start = 1, length = 0;
  for (;;) {
    const int at = re->Search(text, start, length);
    if (at < 1) break;
    ++count;
    start = at + std::max(length, 1);
  }
  return count;
}

long FindAllStd(const std::regex& re, const std::string& text) {
  long count = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) ++count;
  return count;
}

// Every declaration of the sheet, in order (comments out, at-rule heads skipped with their braces).
std::vector<TkqCssDeclarationRec> Declarations(std::string sheet) {
  StripCssComments(sheet, 0);
  std::vector<TkqCssDeclarationRec> out;
  size_t from = 0;
  for (;;) {
    const size_t open = sheet.find('{', from);
    if (open == std::string::npos) break;
    const size_t close = sheet.find('}', open);
    const size_t nested = sheet.find('{', open + 1);
    if (close == std::string::npos) break;
    if (nested != std::string::npos && nested < close) {  // "@media print {": its rules follow
      from = open + 1;
      continue;
    }
    TkqCssRule rule;
    rule.ParseDeclarations(sheet.substr(open, close - open + 1));
    for (const auto& d : rule.Declarations()) out.push_back(d);
    from = close + 1;
  }
  return out;
}

std::string DefinitionPath() {
  std::string path = std::string(MV_SOURCE_DIR) + "/data/cssdefs/CSS Level 2.def";
#ifdef _WIN32
  std::replace(path.begin(), path.end(), '/', '\\');
  path = "Z:" + path;
#endif
  return path;
}

}  // namespace

int main() {
  const std::string sheet = BuildRealisticSheet(8u << 20);
  const std::string half = sheet.substr(0, sheet.size() / 2);
  const double mb = sheet.size() / 1048576.0, halfMb = half.size() / 1048576.0;
  std::printf("sheet: %.1f MB of rules\n\n", mb);

  std::printf("%-24s %9s %10s %10s %10s %9s %9s\n", "find-all", "matches", "ours MB/s", "std MB/s", "ours/std",
              "half MB/s", "linearity");
  for (const SearchCase& c : kSearches) {
    const std::regex re(c.ecma, c.icase ? std::regex::ECMAScript | std::regex::icase : std::regex::ECMAScript);
    long ours = 0, theirs = 0;
    const double tOurs = Best(3, [&] { ours = FindAllOurs(c, sheet); });
    const double tHalf = Best(3, [&] { FindAllOurs(c, half); });
    const double tStd = Best(1, [&] { theirs = FindAllStd(re, sheet); });
    std::printf("%-24s %9ld %10.1f %10.1f %10.1f %9.1f %9.2f%s\n", c.name, ours, mb / tOurs, mb / tStd, tStd / tOurs,
                halfMb / tHalf, (tOurs / mb) / (tHalf / halfMb), ours == theirs ? "" : "  (counts differ)");
  }
  std::printf("(linearity: time per MB on the whole sheet / on its first half; 1.0 is linear)\n\n");

  TkqStyleDefinition css2(nullptr);
  if (!css2.LoadFromFile(DefinitionPath())) {
    std::printf("cannot load %s\n", DefinitionPath().c_str());
    return 1;
  }
  const auto declarations = Declarations(sheet);
  long valid = 0;
  TkqValidationError error;
  const double tValidate = Best(3, [&] {
    valid = 0;
    for (const auto& d : declarations) valid += css2.ValidateDeclaration(d.Name, d.Value, error);
  });
  std::string text;
  const double tWithTexts = Best(3, [&] {
    for (const auto& d : declarations) css2.ValidateDeclaration(d.Name, d.Value, text);
  });
  std::printf("validation, CSS Level 2: %zu declarations, %ld valid\n", declarations.size(), valid);
  std::printf("  %.1f MB/s of sheet, %.0f declarations/ms (%.1f MB/s with every error text made)\n", mb / tValidate,
              declarations.size() / tValidate / 1000.0, mb / tWithTexts);
  std::printf("word of this build: %zu-bit\n", sizeof(void*) * 8);
  PrintAim("validation of a bootstrap-like sheet, error texts", mb / tWithTexts, "MB/s", TAimSense::AtLeast, 30);
  return 0;
}
