// Reading nested CSS: a chain of "& &" rules, whose expanded selectors would double at each level,
// and a chain of rules nested one a level (about 50 bytes a level) at 200, 400, 800 and 1,000 levels.
// Each is read as the selector tree, the jump, the preview's styling and the selector at the caret
// read it; the time and the peak heap of each reading should grow with the sheet's size, about
// linearly with its depth. Then a deep and wide page styled by :is() lists and sibling chains that
// would walk it over and over. Run it with tools/run-bench.sh nesting.
#define BENCH_COUNT_HEAP
#include "BenchKit.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "BenchAim.h"
#include "app/inspector/SelectorTreeModel.h"
#include "app/preview/CssPreviewPages.h"
#include "app/preview/HtmlDocument.h"
#include "app/preview/PreviewStyle.h"
#include "classlib/StringList.h"
#include "core/Selectors.h"

namespace {

// A sheet of one rule a level, levels deep: each level's rule a selector, a declaration and the next.
std::string DeepSheet(int levels, const char* selector) {
  std::string sheet = ".top {\n";
  for (int level = 0; level < levels; ++level) {
    sheet += std::string(selector) + std::to_string(level) + " {\n  color: #" + std::to_string(100 + level % 900) +
             ";\n";
  }
  sheet += std::string(static_cast<size_t>(levels) + 1, '}');
  return sheet;
}

// A chain of "& &" rules: each level's selector, written out, twice its parent's.
std::string DoublingSheet(int levels) {
  std::string sheet = ".a";
  for (int level = 0; level < levels; ++level) sheet += " { & &";
  sheet += " { color: red " + std::string(static_cast<size_t>(levels) + 1, '}');
  return sheet;
}

struct TReading {
  double Ms = 0;
  double PeakMb = 0;
};

template <class F>
TReading Timed(F&& f) {
  TReading best{1e30, 0};
  for (int round = 0; round < 3; ++round) {
    gPeak = gLive.load();
    const long long before = gLive.load();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best.Ms = std::min(best.Ms, Seconds(t0) * 1000);
    best.PeakMb = Megabytes(static_cast<size_t>(gPeak.load() - before));
  }
  return best;
}

// Every reading of the sheet: the tree's selectors, the jump's places, the flat rules the preview
// styles and the selector at the end (the caret in the innermost rule).
TReading ReadAll(const std::string& sheet) {
  return Timed([&] {
    TStringList tree;
    ExtractRuleSelectors(sheet, tree);
    const auto places = NestedRulePlaces(sheet);
    struct TCount : TFlatRuleReader {
      size_t runs = 0;
      void Declarations(const std::string&, std::string_view) override { ++runs; }
      bool AtBlock(std::string_view) override { return true; }
      void AtBlockEnd() override {}
    } flat;
    ReadFlatRules(sheet, flat);
    const std::string atEnd = SelectorOfRuleAtEnd(sheet.substr(0, sheet.rfind('{') + 1));
    if (tree.Count() == 0 || places.empty() || flat.runs == 0 || atEnd.empty()) std::printf("nothing read\n");
  });
}

// The preview's page of the sheet, parsed and styled (not laid out).
TReading Styled(const std::string& sheet) {
  return Timed([&] {
    preview::THtmlDocument doc;
    doc.Parse(SheetPreviewPage(sheet, "", TPreviewPageInfo()));
    preview::TStyleSheetSet styles;
    styles.LimitTo(doc);
    for (std::string& text : doc.TakeStyleTexts()) styles.AddSheet(std::move(text));
    styles.ComputeStyles(doc);
  });
}

// A page depth elements deep with as many siblings after them, styled by selectors that match
// nothing there and would walk it over and over: :is() lists of descendants nested 12 deep, a list
// of 2,000 complex members and a chain of later siblings.
std::string HostileListsPage(int depth) {
  std::string nested = ".none";
  for (int i = 0; i < 12; ++i) nested = ":is(" + nested + " .y, div > .q" + std::to_string(i) + ")";
  std::string longList = ":is(";
  for (int i = 0; i < 2000; ++i) longList += ".x" + std::to_string(i) + " .y, ";
  longList += "div .none) i";
  std::string page = "<style>" + nested + " p { color: red } " + longList +
                     " { color: red } .z ~ b ~ b ~ b ~ b ~ b ~ b ~ b ~ b { color: red }</style>";
  for (int i = 0; i < depth; ++i) page += i % 2 ? "<div class=y>" : "<div class=w>";
  page += "<p>x</p><i>x</i>";
  for (int i = 0; i < depth; ++i) page += "<b>x</b>";
  return page;
}

TReading StyledPage(const std::string& page) {
  return Timed([&] {
    preview::THtmlDocument doc;
    doc.Parse(page);
    preview::TStyleSheetSet styles;
    for (std::string& text : doc.TakeStyleTexts()) styles.AddSheet(std::move(text));
    styles.ComputeStyles(doc);
  });
}

}  // namespace

int main() {
  const std::string doubling = DoublingSheet(30);
  const TReading d = ReadAll(doubling);
  std::printf("a chain of 30 levels of \"& &\" (%zu bytes): read in %.2f ms, peak heap %.2f MB\n", doubling.size(), d.Ms,
              d.PeakMb);
  PrintAim("30-level \"& &\" chain read (tree, jump, preview, caret)", d.Ms, "ms", TAimSense::AtMost, 10);
  PrintAim("30-level \"& &\" chain peak heap", d.PeakMb, "MB", TAimSense::AtMost, 4);

  std::printf("\nrules nested one a level          read (ms)  heap (MB)   styled (ms)  heap (MB)\n");
  double firstRead = 0, lastRead = 0, firstStyled = 0, lastStyled = 0;
  for (int levels : {200, 400, 800, 1000}) {
    for (const char* selector : {"& .level-", ".level-"}) {
      const std::string sheet = DeepSheet(levels, selector);
      const TReading r = ReadAll(sheet), s = Styled(sheet);
      std::printf("%5d levels, \"%s\" (%6zu bytes)  %8.2f  %9.2f   %10.2f  %9.2f\n", levels, selector, sheet.size(), r.Ms,
                  r.PeakMb, s.Ms, s.PeakMb);
      if (*selector != '&') continue;
      if (levels == 200) firstRead = r.Ms, firstStyled = s.Ms;
      if (levels == 1000) lastRead = r.Ms, lastStyled = s.Ms;
    }
  }
  // Five times the depth: about five times the time (linear), not twenty-five (the square).
  PrintAim("reading 1,000 levels / 200 levels", lastRead / firstRead, "x", TAimSense::AtMost, 8);
  PrintAim("styling 1,000 levels / 200 levels", lastStyled / firstStyled, "x", TAimSense::AtMost, 8);

  std::printf("\nhostile :is() lists and sibling chains   styled (ms)  heap (MB)\n");
  double firstHostile = 0, lastHostile = 0;
  for (int depth : {100, 250, 500}) {
    const TReading h = StyledPage(HostileListsPage(depth));
    std::printf("a page %3d deep and %3d wide               %10.2f  %9.2f\n", depth, depth, h.Ms, h.PeakMb);
    if (depth == 100) firstHostile = h.Ms;
    lastHostile = h.Ms;
  }
  // Five times the depth and width: well under the square's twenty-five times (each list is matched
  // once an element, and walks up from it at most once).
  PrintAim("hostile :is() lists, page 500 / 100 deep and wide", lastHostile / firstHostile, "x", TAimSense::AtMost, 12);
  return 0;
}
