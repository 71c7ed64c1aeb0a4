// The memory of the program with a big sheet open: the main window, made and shown with the style
// inspector and the preview, opens a sheet of 8 MB and one of 200 MB as File > Open does, shows the
// selector tree, goes back to the inspector and makes the preview again (as typing does, now beside
// the tree's nodes); after each step the process's memory is read (its working set and private
// bytes now and at their highest). Each sheet is opened in a process of its own (the benchmark
// starts itself again for it), so that one's heap does not weigh on the other's
// figures, and the sheet is written to a file a few megabytes at a time, so that the process that
// opens it has never held it otherwise. The figures: the process's highest working set per byte of
// sheet (what the whole program takes), and that less the window's own before the sheet was opened
// (what the sheet costs). Windows only. Run it with tools/run-bench.sh memory (make bench B=memory);
// an argument opens only the sheet of that many megabytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MV_NATIVE
#include <windows.h>
#include <psapi.h>

#define BENCH_COUNT_HEAP
#include "BenchAim.h"
#include "BenchKit.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "classlib/ComCtrls.h"
#include "BenchWindow.h"
#endif

namespace {

#ifndef MV_NATIVE
double Mb(unsigned long long bytes) { return static_cast<double>(bytes) / 1048576.0; }

using bench::Ms;

// Bytes of memory a byte of sheet: 1.5 GB for 200 MB.
constexpr double kAimBytesPerByte = 1536.0 / 200.0;

// Everything the window has to do now: messages, the idle processing, the paints they leave; then
// for a second what waits for a pause in the typing (the panes' refreshes, which the window's timers
// run), and what that left.
void Settle() {
  auto drain = [] {
    const auto t0 = std::chrono::steady_clock::now();
    for (;;) {
      while (Application->ProcessMessage()) {
      }
      Application->Idle();
      MSG msg;
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || Ms(t0) > 600000) return;
    }
  };
  drain();
  const auto t0 = std::chrono::steady_clock::now();
  while (Ms(t0) < 1000) {
    if (!Application->ProcessMessage()) {
      Application->Idle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  drain();
}

struct TMemory {
  unsigned long long WorkingSet = 0, PeakWorkingSet = 0, Private = 0, PeakPrivate = 0;
  long long Heap = 0, PeakHeap = 0;  // what the program's own allocations hold (BenchKit's counter)
};

TMemory ReadMemory() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  TMemory m;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters,
                           sizeof counters)) {
    m.WorkingSet = counters.WorkingSetSize;
    m.PeakWorkingSet = counters.PeakWorkingSetSize;
    m.Private = counters.PagefileUsage;  // the private bytes (Wine leaves PrivateUsage at 0)
    m.PeakPrivate = counters.PeakPagefileUsage;
  }
  m.Heap = gLive.load();
  m.PeakHeap = gPeak.load();
  return m;
}

void PrintStep(const char* step, const TMemory& m) {
  std::printf("  %-40s working set %7.1f MB (highest %7.1f)  private %7.1f MB (highest %7.1f)  heap %7.1f MB (highest %7.1f)\n",
              step, Mb(m.WorkingSet), Mb(m.PeakWorkingSet), Mb(m.Private), Mb(m.PeakPrivate),
              Mb(static_cast<unsigned long long>(m.Heap)), Mb(static_cast<unsigned long long>(m.PeakHeap)));
  std::fflush(stdout);
}

// One sheet in this process: the window, then the sheet opened in it, the selector tree, the
// inspector again. Prints the steps and the figures.
int OpenOne(unsigned mb, const std::string& file) {
  // MV_BENCH_STEPS=1: the sheet is opened in the editor alone and the panes are shown one by one
  // after it, to see what each of them takes.
  const char* steps = std::getenv("MV_BENCH_STEPS");
  const bool oneByOne = steps && *steps && *steps != '0';
  const bench::TWindowSettings settings;
  SetSetting(sidShowPreview, !oneByOne);
  SetSetting(sidShowStyleTab, !oneByOne);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &attributes)) return 1;
  const unsigned long long bytes =
      (static_cast<unsigned long long>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
  std::printf("%u MB sheet (%llu bytes):\n", mb, bytes);
  PrintStep("at the start", ReadMemory());
  double openMs = 0;
  TMemory empty, all;
  {
    TfMVLiteMain form(nullptr, {});
    form.Show();
    form.SetInspectorVisible(!oneByOne);
    form.SetPreviewPaneVisible(!oneByOne);
    Settle();
    empty = ReadMemory();
    PrintStep("the window shown, no sheet", empty);
    const auto t0 = std::chrono::steady_clock::now();
    if (!form.OpenDocument(file)) {
      std::printf("  the window did not open the sheet\n");
      return 1;
    }
    Settle();
    openMs = Ms(t0);
    if (oneByOne) {
      PrintStep("the sheet opened in the editor alone", ReadMemory());
      form.SetPreviewPaneVisible(true);
      Settle();
      PrintStep("the preview shown", ReadMemory());
      form.SetInspectorVisible(true);
      Settle();
      PrintStep("the inspector shown", ReadMemory());
    } else {
      PrintStep("the sheet opened (inspector, preview)", ReadMemory());
    }
    form.pgInspector->SetActivePage(form.tbsSelectors);
    if (form.pgInspector->OnChange) form.pgInspector->OnChange(form.pgInspector);
    Settle();
    PrintStep("the selector tree shown", ReadMemory());
    form.pgInspector->SetActivePage(form.tbsPropertyInspector);
    if (form.pgInspector->OnChange) form.pgInspector->OnChange(form.pgInspector);
    Settle();
    PrintStep("the inspector shown again", ReadMemory());
    // Typing goes on with every pane built: the preview is made again beside the tree's nodes.
    form.RefreshPreview();
    Settle();
    all = ReadMemory();
    PrintStep("the preview made again, the tree built", all);
  }
  const double size = static_cast<double>(bytes);
  const double held = static_cast<double>(all.WorkingSet);
  const double peak = static_cast<double>(std::max(all.PeakWorkingSet, all.PeakPrivate));
  const double own = static_cast<double>(std::max(empty.WorkingSet, empty.Private));
  std::printf("  opened in %.1f s; the window without a sheet: %.1f MB\n", openMs / 1000,
              Mb(static_cast<unsigned long long>(own)));
  std::printf("  bytes a byte of sheet: held %.2f, at the highest %.2f (the whole process); the sheet's own %.2f\n",
              held / size, peak / size, (peak - own) / size);
  std::fflush(stdout);
  if (oneByOne) return 0;
  // The program is 32-bit: with the biggest sheets it takes, what it holds at its highest must stay
  // well inside its address space (1.5 GB for 200 MB). Wine and the window alone take more than a
  // small sheet does: there the sheet's own share is what counts.
  char figure[80];
  if (mb >= 200) {
    std::snprintf(figure, sizeof figure, "%u MB sheet: the process at its highest", mb);
    PrintAim(figure, peak / size, "B/B", TAimSense::AtMost, kAimBytesPerByte);
  }
  std::snprintf(figure, sizeof figure, "%u MB sheet: the sheet's own, at the highest", mb);
  PrintAim(figure, (peak - own) / size, "B/B", TAimSense::AtMost, kAimBytesPerByte);
  std::fflush(stdout);
  return 0;
}

// Writes the sheet of that many megabytes and opens it in a process of its own.
int Sheet(unsigned mb) {
  const std::string file = bench::TempFile("mv-memory-bench-" + std::to_string(mb) + ".css");
  if (!WriteRealisticSheet(file, size_t{mb} << 20)) {
    std::printf("could not write %s\n", file.c_str());
    return 1;
  }
  return bench::RunSelfOnSheet(mb, file);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef MV_NATIVE
  (void)argc;
  (void)argv;
  std::printf("memory: the main window needs Windows; run the Windows build.\n");
  return 0;
#else
  if (argc > 2) return OpenOne(static_cast<unsigned>(std::atoi(argv[1])), argv[2]);
  std::printf("the program's memory with a big sheet open in the main window (inspector, selector tree, preview)\n");
  if (argc > 1) return Sheet(static_cast<unsigned>(std::atoi(argv[1])));
  int rc = Sheet(8);
  rc |= Sheet(200);
  return rc;
#endif
}
