// A paste beside the load of the same text, at 1, 16 and 50 MB. First the editor's windowless core
// (natively and on Windows): the sheet, with its lines and minified into one line, loaded, pasted
// over everything, undone, and pasted into the emptied editor. Then, on Windows, the real main
// window with the style inspector and the preview shown: the sheet opened as File > Open does, the
// same text put on the clipboard by another program pasted over it and undone, the editor emptied
// and the text pasted into it, and last the window's own copy of the whole sheet pasted over it (its
// private format). Each window step is timed until the window has nothing left to do, the panes'
// refreshes after the pause included, and split into the step itself and the panes after it. A
// paste must cost about what the load of its text costs, at every size, and hold no more than a few
// copies of its text on the way. Each sheet's window runs in a process of its own (the benchmark
// starts itself again for it), whose clipboard this first process filled, as another program would.
// Run it with tools/run-bench.sh paste (make bench B=paste); an argument runs only the sheet of that
// many megabytes, MV_BENCH_WINDOW_ONLY=1 the window alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#define BENCH_COUNT_HEAP
#include "BenchAim.h"
#include "BenchKit.h"

#ifndef MV_NATIVE
#include <windows.h>

#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "classlib/Clipboard.h"
#include "BenchWindow.h"
#endif

namespace {

// A paste may take this many times the load of its text.
constexpr double kAimOfLoad = 2.0;
// What a paste over everything may hold at its highest beyond the loaded sheet, in sheets: at its
// end the undo log holds the old text and the new one, and the clipboard's text is held until it
// is in.
constexpr double kAimPasteHeap = 3.5;

// The sheet as one line: what a minified sheet is.
std::string Minified(std::string sheet) {
  std::replace(sheet.begin(), sheet.end(), '\n', ' ');
  return sheet;
}

// The editor's core alone, coloured as a window colours it: the text loaded, then pasted over
// everything (the paste undone), and pasted into the emptied editor. Small sheets take the best of
// a few runs: their steps take milliseconds.
int ModelPaste(unsigned mb, bool minified) {
  const std::string lined = BuildRealisticSheet(size_t{mb} << 20);
  const std::string sheet = minified ? Minified(lined) : lined;
  auto parser = BenchParser();
  double load = 1e9, pasteAll = 1e9, undo = 1e9, pasteEmpty = 1e9;
  bool same = true;
  const auto best = [](double& figure, std::chrono::steady_clock::time_point since) {
    figure = std::min(figure, Seconds(since));
  };
  for (int run = 0, runs = mb < 16 ? 3 : 1; run < runs; ++run) {
    TSM_Settings settings;
    TTextStore::FreeSpareBlocks();
    auto model = BenchModel(settings, false);
    model->SetParser(parser.get());
    auto t0 = std::chrono::steady_clock::now();
    model->SetText(sheet);
    best(load, t0);
    const int32_t length = model->TextLength();
    t0 = std::chrono::steady_clock::now();
    model->SetSelection(0, length);
    model->ReplaceSelection(sheet);
    best(pasteAll, t0);
    same = same && model->TextLength() == length;
    t0 = std::chrono::steady_clock::now();
    model->Undo();
    best(undo, t0);
    same = same && model->TextLength() == length;
    model->SetSelection(0, length);
    model->ReplaceSelection({});
    t0 = std::chrono::steady_clock::now();
    model->ReplaceSelection(sheet);
    best(pasteEmpty, t0);
    same = same && model->TextLength() == length;
  }
  const char* kind = minified ? "minified" : "lines";
  std::printf("  %2u MB %-9s load %7.3f s  paste over everything %7.3f s (undone in %7.3f s)  into an empty editor %7.3f s%s\n",
              mb, kind, load, pasteAll, undo, pasteEmpty, same ? "" : "  (the text's length changed)");
  char figure[96];
  std::snprintf(figure, sizeof figure, "core, %u MB %s: a paste over everything, in loads", mb, kind);
  PrintAim(figure, pasteAll / load, "x", TAimSense::AtMost, kAimOfLoad);
  std::snprintf(figure, sizeof figure, "core, %u MB %s: a paste into an empty editor, in loads", mb, kind);
  PrintAim(figure, pasteEmpty / load, "x", TAimSense::AtMost, kAimOfLoad);
  std::fflush(stdout);
  return same ? 0 : 1;
}

int ModelPastes(unsigned only) {
  std::printf("the editor's core: a paste beside the load of the same text\n");
  int rc = 0;
  for (unsigned mb : {1u, 16u, 50u})
    if (!only || only == mb)
      for (bool minified : {false, true}) rc |= ModelPaste(mb, minified);
  return rc;
}

#ifndef MV_NATIVE
using bench::Ms;

// Everything the window has to do now, and then what waits for a pause in the typing (the panes'
// refreshes, which the window's timers run) and what that left.
void Settle() {
  auto drain = [] {
    for (;;) {
      while (Application->ProcessMessage()) {
      }
      Application->Idle();
      MSG msg;
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return;
    }
  };
  drain();
  const auto t0 = std::chrono::steady_clock::now();
  while (Ms(t0) < 2 * TEditLoop::kPauseMs) {
    if (!Application->ProcessMessage()) {
      Application->Idle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  drain();
}

double HeapMb() { return Megabytes(static_cast<size_t>(std::max(0LL, gLive.load()))); }
double PeakMb() { return Megabytes(static_cast<size_t>(std::max(0LL, gPeak.load()))); }

// A step's time: its own (until the call returns) and until the window has settled, less the
// pause waited out at the end (which is the same whatever the step).
struct TStepTime {
  double Own = 0, Total = 0;
  double OwnPeakMb = 0;  // the heap's highest until the call returned
};

template <typename F>
TStepTime Timed(F&& step) {
  TStepTime t;
  const auto t0 = std::chrono::steady_clock::now();
  step();
  t.Own = Ms(t0);
  t.OwnPeakMb = PeakMb();
  Settle();
  t.Total = std::max(t.Own, Ms(t0) - 2 * TEditLoop::kPauseMs);
  return t;
}

void PrintStep(const char* what, const TStepTime& t, const std::string& more = {}) {
  std::printf("  %-40s %7.1f s  (itself %.1f s, the panes after it %.1f s)%s\n", what, t.Total / 1000,
              t.Own / 1000, (t.Total - t.Own) / 1000, more.c_str());
  std::fflush(stdout);
}

// One sheet in this process, the clipboard holding its text as another program left it.
int PasteOne(unsigned mb, const std::string& file) {
  const bench::TWindowSettings settings;
  std::printf("%u MB sheet:\n", mb);
  std::fflush(stdout);
  TStepTime load, pasteAll, undo, pasteEmpty, copy, pasteOwn;
  double heapLoaded = 0, heapPasted = 0, heapHighest = 0;
  bool same = true;
  char note[96];
  {
    TfMVLiteMain form(nullptr, {});
    form.Show();
    form.SetInspectorVisible(true);
    form.SetPreviewPaneVisible(true);
    Settle();
    HWND editor = StyleMemo->Handle();
    bool opened = false;
    load = Timed([&] { opened = form.OpenDocument(file); });
    if (!opened) {
      std::printf("  the window did not open the sheet\n");
      return 1;
    }
    StyleMemo->SetFocus();
    const int32_t length = StyleMemo->Model().TextLength();
    heapLoaded = HeapMb();
    std::snprintf(note, sizeof note, "  heap %.1f MB", heapLoaded);
    PrintStep("opened", load, note);
    gPeak = gLive.load();
    pasteAll = Timed([&] {
      StyleMemo->SetSelection(0, length);
      SendMessageA(editor, WM_PASTE, 0, 0);
    });
    same = same && StyleMemo->Model().TextLength() == length;
    heapPasted = HeapMb();
    heapHighest = PeakMb();
    std::snprintf(note, sizeof note, "  heap %.1f MB, highest %.1f MB (%.1f MB in the paste itself)", heapPasted,
                  heapHighest, pasteAll.OwnPeakMb);
    PrintStep("another program's text pasted over it", pasteAll, note);
    undo = Timed([&] { SendMessageA(editor, WM_UNDO, 0, 0); });
    same = same && StyleMemo->Model().TextLength() == length;
    PrintStep("that paste undone", undo);
    StyleMemo->SetSelection(0, length);
    StyleMemo->ReplaceSelection("");
    Settle();
    pasteEmpty = Timed([&] { SendMessageA(editor, WM_PASTE, 0, 0); });
    same = same && StyleMemo->Model().TextLength() == length;
    PrintStep("pasted into the emptied editor", pasteEmpty);
    copy = Timed([&] {
      StyleMemo->SetSelection(0, length);
      SendMessageA(editor, WM_COPY, 0, 0);
    });
    PrintStep("the window's own copy of all of it", copy);
    pasteOwn = Timed([&] { SendMessageA(editor, WM_PASTE, 0, 0); });
    same = same && StyleMemo->Model().TextLength() == length;
    PrintStep("that copy pasted over it", pasteOwn);
  }
  if (!same) std::printf("  a paste or its undo did not give back a text of the sheet's length\n");
  char figure[96];
  const auto aim = [&](const char* what, double ms) {
    std::snprintf(figure, sizeof figure, "%u MB: %s, in loads of it", mb, what);
    PrintAim(figure, load.Total > 0 ? ms / load.Total : 0, "x", TAimSense::AtMost, kAimOfLoad);
  };
  aim("a paste over everything", pasteAll.Total);
  aim("a paste into an empty editor", pasteEmpty.Total);
  aim("its own copy pasted over everything", pasteOwn.Total);
  std::snprintf(figure, sizeof figure, "%u MB: the heap's highest in a paste, in sheets", mb);
  PrintAim(figure, (pasteAll.OwnPeakMb - heapLoaded) / static_cast<double>(mb), "x", TAimSense::AtMost, kAimPasteHeap);
  std::fflush(stdout);
  return same ? 0 : 1;
}

// Puts the text on the clipboard as another program would (its text and its Unicode text), and
// leaves it there for the process that pastes it.
bool PutOnClipboard(const std::string& text) {
  try {
    TClipboard clipboard(nullptr);
    clipboard.Clear();
    clipboard.SetText(text);
    return true;
  } catch (...) {
    return false;
  }
}

// Writes the sheet of that many megabytes, puts its text on the clipboard and pastes it in a
// process of its own.
int Sheet(unsigned mb) {
  const std::string file = bench::TempFile("mv-paste-bench-" + std::to_string(mb) + ".css");
  const std::string sheet = BuildRealisticSheet(size_t{mb} << 20);
  if (!PutOnClipboard(sheet)) {
    std::printf("could not put the %u MB sheet on the clipboard\n", mb);
    return 1;
  }
  FILE* f = std::fopen(file.c_str(), "wb");
  bool written = f && std::fwrite(sheet.data(), 1, sheet.size(), f) == sheet.size();
  if (f && std::fclose(f) != 0) written = false;
  if (!written) {
    std::printf("could not write %s\n", file.c_str());
    DeleteFileA(file.c_str());
    return 1;
  }
  return bench::RunSelfOnSheet(mb, file);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef MV_NATIVE
  if (argc > 2) return PasteOne(static_cast<unsigned>(std::atoi(argv[1])), argv[2]);
#endif
  const unsigned only = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 0;
  // MV_BENCH_WINDOW_ONLY=1 leaves the core out (the window's figures alone).
  const char* windowOnly = std::getenv("MV_BENCH_WINDOW_ONLY");
  int rc = windowOnly && *windowOnly && *windowOnly != '0' ? 0 : ModelPastes(only);
#ifdef MV_NATIVE
  std::printf("paste: the main window needs Windows; run the Windows build for its figures.\n");
#else
  std::printf("a paste in the main window beside the load of the same text (inspector and preview shown)\n");
  for (unsigned mb : {1u, 16u, 50u})
    if (!only || only == mb) rc |= Sheet(mb);
#endif
  return rc;
}
