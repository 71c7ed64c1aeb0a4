// What the benchmarks share: the clock, the best of three runs, a counter of the heap, the style
// sheet of real size (BenchSheet.h) and an editor model set up as a window holds a sheet.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "BenchSheet.h"
#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double Megabytes(size_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// The sheet the search benchmarks run over: 5 MB.
inline std::string SearchSheet() { return BuildRealisticSheet(5u << 20); }

// Best of three runs; count gets the matches.
inline double Best(const std::function<long()>& run, long& count) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t = std::chrono::steady_clock::now();
    count = run();
    best = std::min(best, Seconds(t));
  }
  return best;
}

// Live and peak heap bytes. They count when the benchmark's source file defines BENCH_COUNT_HEAP
// before it includes this header: the global allocation functions of the program are then these.
inline std::atomic<long long> gLive{0};
inline std::atomic<long long> gPeak{0};

#ifdef BENCH_COUNT_HEAP
namespace benchkit {
constexpr size_t kHeader = 16;  // the block's size, kept before it
}  // namespace benchkit

void* operator new(size_t size) {
  void* p = std::malloc(size + benchkit::kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = size;
  const long long live = gLive += static_cast<long long>(size);
  long long peak = gPeak.load();
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + benchkit::kHeader;
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - benchkit::kHeader;
  gLive -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
#endif

// The style-sheet parser with its scheme.
inline std::unique_ptr<TSourceMemoParser> BenchParser() {
  auto parser = std::make_unique<TSourceMemoParser>(nullptr);
  LoadStyleSheetScheme(*parser);
  return parser;
}

// The window the editor benchmarks lay a sheet out for: 120 columns of an 8-pixel font beside a
// 40-pixel gutter, 50 rows of 17 pixels.
inline TMemoMetrics BenchMetrics() {
  TMemoMetrics metrics;
  metrics.GutterWidth = 40;
  metrics.ClientWidth = 40 + 120 * 8;
  metrics.LineHeight = 17;
  metrics.ClientHeight = 50 * 17;
  metrics.CharWidth = 8;
  return metrics;
}

// An editor model in that window with the settings given, set to auto-indent and, when asked, word
// wrap. The caller sets its text and parser (and may time them).
inline std::unique_ptr<TMemoModel> BenchModel(TSM_Settings& settings, bool wrap) {
  settings.Options = smoAutoIndent | (wrap ? static_cast<uint32_t>(smoWordWrap) : 0u);
  auto model = std::make_unique<TMemoModel>();
  model->SetSettings(&settings);
  model->SetMetrics(BenchMetrics());
  return model;
}
