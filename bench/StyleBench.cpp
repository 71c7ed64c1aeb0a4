// The style inspector and the selector tree at real sizes: a rule of 40 declarations loaded into the
// inspector's rows with the largest shipped definition ("CSS Level 2"), and the selectors of a 5 MB
// sheet read for the selector tree. The Windows build also times the windows themselves: the grid
// rows made for the rule, and the tree's nodes. Run it with tools/run-bench.sh style.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchAim.h"
#include "BenchSheet.h"
#include "app/inspector/SelectorTreeModel.h"
#include "app/inspector/StyleInspectorModel.h"
#include "classlib/StringList.h"
#include "core/Selectors.h"
#include "core/StyleDefs.h"
#ifndef MV_NATIVE
#include "app/inspector/SelectorTree.h"
#include "app/inspector/StyleInspector.h"
#include "classlib/Forms.h"
#endif

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

template <class F>
double Best(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, Ms(t0));
  }
  return best;
}

// 40 declarations of the definition's properties, shorthands among them.
std::string FortyDeclarations(const TkqStyleDefinition& def) {
  static const char* const kValues[] = {"12px", "red", "auto", "1px solid #ccc", "bold 12px/1.5 Arial, sans-serif",
                                        "none", "0 auto", "url(a.png) no-repeat", "inherit", "50%"};
  std::string rule = "{\r\n";
  for (size_t i = 0; i < 40 && i < def.PropertyNames.size(); ++i) {
    const size_t pick = (i * 3) % def.PropertyNames.size();
    rule += "  " + def.PropertyNames[pick] + ": " + kValues[i % (sizeof kValues / sizeof kValues[0])] + ";\r\n";
  }
  return rule + "}";
}

#ifndef MV_NATIVE
class SheetEditor : public TkqSelectorTreeEditor {
public:
  std::string Sheet;
  std::string GetText() override { return Sheet; }
  bool GotoSelectorRule(const std::string&, bool) override { return true; }
};
#endif

}  // namespace

int main() {
  TkqStyleDefinition def(nullptr);
  const std::string defPath = std::string(MV_SOURCE_DIR) + "/data/cssdefs/CSS Level 2.def";
  if (!def.LoadFromFile(defPath)) {
    std::printf("cannot load %s\n", defPath.c_str());
    return 1;
  }
  const std::string rule = FortyDeclarations(def);
  TkqStyleInspectorModel model;
  model.SetDefinition(&def);
  model.SetRuleText(rule);
  model.BuildRows();  // the definition's caches are warm from here on, as in a session
  size_t rows = model.Rows().size();
  const double load = Best(20, [&] {
    model.SetRuleText(rule);
    model.BuildRows();
  });
  model.Categorized = true;
  const double loadCategorized = Best(20, [&] {
    model.SetRuleText(rule);
    model.BuildRows();
  });
  std::printf("inspector: a rule of %d declarations into %zu rows of \"%s\" (%d properties)\n",
              model.Rule().Count(), rows, def.Name.c_str(), def.PropertyCount());
  std::printf("  model, by name:        %8.2f ms\n", load);
  PrintAim("inspector model of a rule, by name", load, "ms", TAimSense::AtMost, 16);
  std::printf("  model, categorized:    %8.2f ms\n", loadCategorized);

  const std::string sheet = BuildRealisticSheet(5u << 20);
  TkqSelectorCache cache;
  const double select = Best(3, [&] { cache.Update(sheet, true); });
  std::printf("selector tree: %.1f MB sheet, %d selectors\n", sheet.size() / 1048576.0, cache.Selectors().Count());
  std::printf("  selectors read:        %8.2f ms\n", select);
  // Where the reading goes: taking the selectors out of the text, then sorting them by the locale.
  int extracted = 0;
  const double extract = Best(3, [&] {
    TStringList raw;
    ExtractSelectors(sheet, raw);
    extracted = raw.Count();
  });
  std::printf("    of it, extraction:   %8.2f ms   (%d selectors with duplicates)\n", extract, extracted);

#ifndef MV_NATIVE
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 600);
  auto* inspector = new TkqStyleInspector(&form);
  inspector->SetParent(&form);
  inspector->SetBounds(0, 0, 380, 560);
  inspector->SetPreviewVisible(false);  // the rows are timed here, not the page engine
  inspector->SetStyleDefinition(&def);
  inspector->LoadRuleText(rule);
  const double window = Best(5, [&] { inspector->LoadRuleText(rule); });
  std::printf("  inspector window (%d grid rows): %8.2f ms\n", inspector->RowCount(), window);
  SheetEditor editor;
  editor.Sheet = sheet;
  auto* tree = new TkqSelectorTree(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 200, 560);
  tree->HandleNeeded();
  tree->SetEditor(&editor);
  // The first fill, into an empty tree, as when the tab is first shown; then a forced fill that
  // removes the nodes before, as after an edit of the selectors.
  auto t0 = std::chrono::steady_clock::now();
  tree->Refresh("", true);
  const double first = Ms(t0);
  int nodes = 0;
  for (int i = 0; i < tree->Count(); ++i) nodes += tree->Items(i)->Count();
  std::printf("  selector tree filled (%d nodes): %8.2f ms\n", nodes, first);
  PrintAim("selector tree filled from a 5 MB sheet", first, "ms", TAimSense::AtMost, 1000);
  const double again = Best(3, [&] { tree->Refresh("", true); });
  std::printf("  filled again (old nodes removed): %7.2f ms\n", again);
  t0 = std::chrono::steady_clock::now();
  tree->Clear();
  std::printf("    of it, the nodes removed: %8.2f ms\n", Ms(t0));
#endif
  return 0;
}
