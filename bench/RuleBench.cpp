// What a caret move costs the style-sheet editor: the rule under the caret found and tracked, its
// selector read and its declarations validated against "CSS Level 2", at the top, in the middle and
// at the end of a 5 KB and of a 5 MB sheet. The aim: the same time on both, since nothing on a caret
// move may grow with the size of the sheet.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSheet.h"
#include "classlib/SysUtils.h"
#include "core/StyleDefs.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"

namespace {

// One caret move: track the rule, take its bounds, selector and declarations, validate each.
int CaretMove(const TRuleScanner& scanner, TRuleTracker& tracker, TkqStyleDefinition& def, int32_t caret) {
  tracker.Check(scanner, caret, caret, caret);
  int32_t start = 0, end = 0;
  std::string body, selector;
  if (!scanner.FindRuleAt(caret, start, end, body)) return 0;
  scanner.GetSelectorAt(caret, selector);
  int invalid = 0;
  size_t from = 0;
  while (from < body.size()) {
    size_t semi = body.find(';', from);
    if (semi == std::string::npos) semi = body.size();
    const std::string declaration = body.substr(from, semi - from);
    from = semi + 1;
    const size_t colon = declaration.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Trim(declaration.substr(0, colon)), value = Trim(declaration.substr(colon + 1));
    if (name.empty() || value.empty()) continue;
    if (!ValidateDeclarationText(def, name, value).Valid) ++invalid;
  }
  return invalid;
}

// Microseconds per caret move over a run of moves through the declarations around a place.
double MoveCost(const TTextStore& store, TkqStyleDefinition& def, int32_t around, int& invalid) {
  const TRuleScanner scanner(store);
  std::vector<int32_t> carets;
  for (int32_t p = around; carets.size() < 200 && p < store.TextLength(); p += 7) carets.push_back(p);
  TRuleTracker tracker;
  const int rounds = 20;
  const auto t0 = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r)
    for (int32_t caret : carets) invalid += CaretMove(scanner, tracker, def, caret);
  const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  return us / (rounds * static_cast<double>(carets.size()));
}

}  // namespace

int main() {
  TkqStyleDefinition def(nullptr);
  const std::string defPath = std::string(MV_SOURCE_DIR) + "/data/cssdefs/CSS Level 2.def";
  if (!def.LoadFromFile(defPath)) {
    std::printf("cannot load %s\n", defPath.c_str());
    return 1;
  }
  std::printf("caret move: rule found and tracked, selector read, declarations validated (us per move)\n");
  std::printf("%-8s %10s %10s %10s %10s\n", "sheet", "lines", "top", "middle", "end");
  for (size_t size : {size_t(5) * 1024, size_t(5) * 1024 * 1024}) {
    TTextStore store;
    TTextDocument doc(store);
    doc.SetText(BuildRealisticSheet(size));
    const int32_t length = store.TextLength();
    int invalid = 0;
    const double top = MoveCost(store, def, 0, invalid);
    const double middle = MoveCost(store, def, length / 2, invalid);
    const double end = MoveCost(store, def, std::max(0, length - 1500), invalid);
    std::printf("%-8s %10d %10.2f %10.2f %10.2f\n", size < 1024 * 1024 ? "5 KB" : "5 MB", store.NodeCount(), top,
                middle, end);
    if (invalid < 0) std::printf("?\n");
  }
  return 0;
}
