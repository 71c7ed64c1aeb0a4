// The completion list at the largest shipped definition ("CSS Level 2"): from the trigger to a filled
// list, for the property list and the value lists of font-family (every installed font) and color
// (every colour name with its swatch). Aim: under one frame (16 ms). The Windows build also times the
// pop-up window filled and shown. Run it with tools/run-bench.sh insight.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "BenchAim.h"
#include "classlib/StringList.h"
#include "core/FontListHooks.h"
#include "core/StyleDefs.h"
#include "editor/StyleInsight.h"
#ifndef MV_NATIVE
#include "classlib/Forms.h"
#include "editor/InsightPopup.h"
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

}  // namespace

int main() {
  TkqStyleDefinition def(nullptr);
  const std::string defPath = std::string(MV_SOURCE_DIR) + "/data/cssdefs/CSS Level 2.def";
  if (!def.LoadFromFile(defPath)) {
    std::printf("cannot load %s\n", defPath.c_str());
    return 1;
  }
  std::printf("definition: %s, %d properties\n", def.Name.c_str(), def.PropertyCount());
  // A machine with many fonts: 400 of them in the font-family list.
  const auto fonts = [](TStrings& list) {
    for (int i = 0; i < 400; ++i) list.Add("Font Family " + std::to_string(1000 + i));
    return true;
  };
  SetUserFontsHook(fonts);
  SetScreenFontsHook(fonts);
  TkqStyleInsightModel model;
  model.StyleDefinition = &def;
  const struct {
    const char* name;
    TkqStyleInsightModel::TMode mode;
  } lists[] = {{"", TkqStyleInsightModel::smProperties},
               {"font-family", TkqStyleInsightModel::smValues},
               {"color", TkqStyleInsightModel::smValues}};
  for (const auto& l : lists) {
    size_t lines = 0;
    // The first fill of a run is what the user waits for; then the best of 20.
    const auto t0 = std::chrono::steady_clock::now();
    model.Mode = l.mode;
    model.PropertyName = l.name;
    model.FillList();
    const double first = Ms(t0);
    const double best = Best(20, [&] {
      model.Mode = l.mode;
      model.PropertyName = l.name;
      model.FillList();
      lines = model.Records.size();
    });
    std::printf("%-22s %5zu lines  first %7.3f ms  best %7.3f ms\n", *l.name ? l.name : "properties", lines, first,
                best);
    // The first fill is the one waited for.
    PrintAim((std::string("list of ") + (*l.name ? l.name : "properties") + ", first fill").c_str(), first, "ms",
             TAimSense::AtMost, 16);
  }
#ifndef MV_NATIVE
  TForm form(nullptr);
  form.SetBounds(50, 50, 400, 300);
  form.Show();
  TkqStyleInsight list(nullptr);
  list.Host = &form;
  list.SetStyleDefinition(&def);
  for (const auto& l : lists) {
    const double best = Best(10, [&] {
      list.Hide();
      list.Clear();
      if (l.mode == TkqStyleInsightModel::smValues) list.ShowValuesFor(l.name);
      else list.Model().Mode = l.mode;
      list.Popup(60, 60, -1);
      UpdateWindow(list.Handle());
    });
    std::printf("window %-15s %5d lines  best %7.3f ms (filled, shown and painted)\n",
                *l.name ? l.name : "properties", list.Count(), best);
  }
#endif
  return 0;
}
