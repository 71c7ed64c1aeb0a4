// Keystroke to screen in the real main window, with the style inspector and the preview shown and
// the preview following the typing. Typing: characters posted to the editor one by one, each timed
// from its key's press until the window has nothing left to do (every message handled, the idle
// processing run, the caret painted), on three sheets: three lines, one of the size of a framework's
// sheet (about 150 KB), and one of 16 MB. Caret moves: Down, Up and Page Down given through the
// system's input as the keyboard gives them (the bars' keyboard hook, the translation, the editor's
// key binding), each timed until the window has settled, on Bulma (from bench/anchors, left out when
// it is not installed) and on the 16 MB sheet. The keys come at a typist's pace and a held key's;
// what waits for a pause in the typing is not part of a key's time. Windows only. Run it with
// tools/run-bench.sh keystroke (make bench B=keystroke). An argument runs only the sheet of that
// many megabytes, or ("bulma") Bulma's caret keys.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef MV_NATIVE
#include <windows.h>

#include "BenchAim.h"
#include "BenchSheet.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#include "BenchWindow.h"
#endif

namespace {

#ifndef MV_NATIVE
using bench::Ms;
using bench::WinPath;

const std::string kSource = WinPath(MV_SOURCE_DIR);

// Everything the window has to do now: messages, the idle processing, the paints they leave.
void Settle() {
  const auto t0 = std::chrono::steady_clock::now();
  for (;;) {
    while (Application->ProcessMessage()) {
    }
    Application->Idle();
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || Ms(t0) > 5000) return;
  }
}

// Handles what comes for ms milliseconds, as the program does between two keys.
void PumpFor(double ms) {
  const auto t0 = std::chrono::steady_clock::now();
  while (Ms(t0) < ms) {
    if (!Application->ProcessMessage()) {
      Application->Idle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
}

// MV_BENCH_MARK=1 frames every key between two lookups of the atoms "MARKBEGIN" and "MARKEND",
// which a wineserver started with -d1 writes into its log among the requests: what lies between
// them is what the key asked of the server.
bool MarkKeys() {
  static const bool mark = [] {
    const char* v = std::getenv("MV_BENCH_MARK");
    return v && *v && *v != '0';
  }();
  return mark;
}

// Where a key's time goes: handling the press of its key, the character, the release of the key,
// the painting, and the rest (other messages, the idle processing).
struct TKeyTimes {
  double Total = 0, KeyDown = 0, Char = 0, KeyUp = 0, Paint = 0, Rest = 0;
};

// One typed character: the press of its key, the character and the release of the key, as the
// keyboard sends them, each handled as the message loop would hand it over, then the painting and
// whatever else follows. The press matters: it is what ends the wait of the completion list that a
// blank or a ";" started, so that the list does not come up in the middle of a word being typed.
TKeyTimes Key(HWND editor, char c) {
  TKeyTimes t;
  const SHORT vk = VkKeyScanA(c);
  if (MarkKeys()) GlobalFindAtomA("MARKBEGIN");
  const auto t0 = std::chrono::steady_clock::now();
  MSG msg{editor, WM_KEYDOWN, static_cast<WPARAM>(vk & 0xff), 1, 0, {}};
  DispatchMessageA(&msg);
  t.KeyDown = Ms(t0);
  const auto tc = std::chrono::steady_clock::now();
  msg = MSG{editor, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1, 0, {}};
  DispatchMessageA(&msg);
  t.Char = Ms(tc);
  const auto t1 = std::chrono::steady_clock::now();
  msg = MSG{editor, WM_KEYUP, static_cast<WPARAM>(vk & 0xff), static_cast<LPARAM>(0xC0000001u), 0, {}};
  DispatchMessageA(&msg);
  t.KeyUp = Ms(t1);
  const auto t2 = std::chrono::steady_clock::now();
  RedrawWindow(GetAncestor(editor, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  t.Paint = Ms(t2);
  const auto t3 = std::chrono::steady_clock::now();
  Settle();
  t.Rest = Ms(t3);
  t.Total = Ms(t0);
  if (MarkKeys()) GlobalFindAtomA("MARKEND");
  return t;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// The aim of a key's time to screen, typed or moving the caret, at the 95th percentile.
constexpr double kAimKeyMs = 10;

// The CPU time this thread has taken so far (the window's own work, whatever else runs meanwhile).
double ThreadCpuMs() {
  FILETIME created, ended, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user)) return 0;
  const auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
  };
  return ms(kernel) + ms(user);
}

// One caret key given through the system's input, its press and its release, timed until the window
// has settled: the bars' keyboard hook, the translation and the editor's key binding are part of it.
double CaretKey(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (MarkKeys()) GlobalFindAtomA("MARKBEGIN");
  const auto t0 = std::chrono::steady_clock::now();
  SendInput(2, in, sizeof(INPUT));
  Settle();
  const double ms = Ms(t0);
  if (MarkKeys()) GlobalFindAtomA("MARKEND");
  return ms;
}

// Caret keys held down one after the other, each as often as said, a key every 40 ms (a held key
// repeats about as often): every key's time, and what each kind did.
std::vector<double> CaretMoves(TfMVLiteMain& form, bool traceKeys) {
  struct TCaretKey {
    WORD Key;
    const char* Name;
    int Count;
  };
  static const TCaretKey kKeys[] = {{VK_DOWN, "Down", 150}, {VK_UP, "Up", 75}, {VK_NEXT, "Page Down", 25}};
  std::vector<double> all;
  SetForegroundWindow(form.Handle());
  StyleMemo->SetFocus();
  Settle();
  for (const TCaretKey& k : kKeys) {
    std::vector<double> times;
    const int32_t lineBefore = StyleMemo->Model().Store().LineOf(StyleMemo->CaretOffset());
    double cpu = 0;
    for (int i = 0; i < k.Count; ++i) {
      const double cpuBefore = ThreadCpuMs();
      times.push_back(CaretKey(k.Key));
      cpu += ThreadCpuMs() - cpuBefore;
      if (traceKeys) std::printf("  %s %3d: %6.1f ms\n", k.Name, i, times.back());
      PumpFor(40);
    }
    const int32_t lineAfter = StyleMemo->Model().Store().LineOf(StyleMemo->CaretOffset());
    double spent = 0;
    for (double t : times) spent += t;
    std::printf("%-34s %-9s x%3d: the caret went %5d lines, %6.0f lines a second of the keys' time;"
                " median %5.1f ms, 95th %5.1f ms; the window's thread %4.1f ms of CPU a key\n", "", k.Name, k.Count,
                std::abs(lineAfter - lineBefore), std::abs(lineAfter - lineBefore) / (spent / 1000),
                Percentile(times, 0.5), Percentile(times, 0.95), cpu / k.Count);
    all.insert(all.end(), times.begin(), times.end());
  }
  return all;
}

// The sheet in the main window: typingKeys characters typed in a rule halfway down (none: no
// typing), then, with caretMoves, the caret keys from caretAt (-1: where the typing left it).
void Run(const char* name, const std::string& sheet, int typingKeys, bool caretMoves, int32_t caretAt = -1) {
  // The sheet as a file the window opens from its command line, as a user's would be.
  const std::string file = bench::TempFile("mv-keystroke-bench.css");
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(sheet.data(), 1, sheet.size(), f);
    std::fclose(f);
  }
  std::vector<double> times, downs, chars, ups, paints, rests, caretTimes;
  double openMs = 0, typingCpu = 0;
  // MV_BENCH_KEYS=1 prints every key's times, to see which steps make the slow ones.
  const char* trace = std::getenv("MV_BENCH_KEYS");
  const bool traceKeys = trace && *trace && *trace != '0';
  // Said before the window opens the sheet: a run that stops there shows where.
  std::printf("%s: opening %zu bytes...\n", name, sheet.size());
  std::fflush(stdout);
  {
    const auto opening = std::chrono::steady_clock::now();
    TfMVLiteMain form(nullptr, {file});
    form.Show();
    form.SetInspectorVisible(true);
    form.SetPreviewPaneVisible(true);
    Settle();
    openMs = Ms(opening);
    PumpFor(300);
    StyleMemo->SetFocus();
    if (typingKeys > 0) {
      // The caret in a rule halfway down the sheet, right behind its "{".
      size_t brace = sheet.find('{', sheet.find("\n.btn-", sheet.size() / 2));
      if (brace == std::string::npos) brace = sheet.find('{');
      StyleMemo->SetCaretPosition(StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1)));
      Settle();
      PumpFor(1000);
      const std::string typed = " color: red;";
      for (int i = 0; i < typingKeys; ++i) {
        const double cpuBefore = ThreadCpuMs();
        const TKeyTimes t = Key(StyleMemo->Handle(), typed[static_cast<size_t>(i) % typed.size()]);
        typingCpu += ThreadCpuMs() - cpuBefore;
        times.push_back(t.Total);
        downs.push_back(t.KeyDown);
        chars.push_back(t.Char);
        ups.push_back(t.KeyUp);
        paints.push_back(t.Paint);
        rests.push_back(t.Rest);
        if (traceKeys)
          std::printf("  key %2d '%c': %6.1f ms  press %5.1f  character %5.1f  release %5.1f  painting %5.1f  rest %5.1f\n",
                      i, typed[static_cast<size_t>(i) % typed.size()], t.Total, t.KeyDown, t.Char, t.KeyUp, t.Paint, t.Rest);
        PumpFor(80);
      }
      // The pause after the typing: what waited for it runs.
      PumpFor(1000);
    }
    if (caretMoves) {
      std::printf("%-34s caret keys, a key every 40 ms:\n", name);
      if (caretAt >= 0) {
        StyleMemo->SetCaretPosition(caretAt);
        Settle();
        PumpFor(1000);
      }
      caretTimes = CaretMoves(form, traceKeys);
      PumpFor(1000);
    }
  }
  std::remove(file.c_str());
  std::printf("%-34s opened, with the inspector and the preview, in %.1f s\n", "", openMs / 1000);
  if (!times.empty()) {
    std::printf("%-34s %9zu bytes  keys %3zu  median %6.1f ms  95th %6.1f ms  max %6.1f ms\n", name, sheet.size(),
                times.size(), Percentile(times, 0.5), Percentile(times, 0.95), *std::max_element(times.begin(), times.end()));
    std::printf("%-34s medians: key press %.1f ms, character %.1f ms, key release %.1f ms, painting %.1f ms, the rest %.1f ms;"
                " the window's thread %.1f ms of CPU a key\n", "", Percentile(downs, 0.5), Percentile(chars, 0.5),
                Percentile(ups, 0.5), Percentile(paints, 0.5), Percentile(rests, 0.5), typingCpu / static_cast<double>(times.size()));
    PrintAim((std::string(name) + ": keystroke to screen (95th percentile)").c_str(), Percentile(times, 0.95), "ms",
             TAimSense::AtMost, kAimKeyMs);
  }
  if (!caretTimes.empty())
    PrintAim((std::string(name) + ": caret key to screen (95th percentile)").c_str(), Percentile(caretTimes, 0.95),
             "ms", TAimSense::AtMost, kAimKeyMs);
  std::fflush(stdout);
}

// Bulma's whole sheet as bench/anchors installs it; empty when it is not there.
std::string BulmaSheet() {
  std::string sheet;
  if (FILE* f = std::fopen((kSource + "\\bench\\anchors\\node_modules\\bulma\\css\\bulma.css").c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) sheet.append(buffer, n);
    std::fclose(f);
  }
  return sheet;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef MV_NATIVE
  (void)argc;
  (void)argv;
  std::printf("keystroke: the main window needs Windows; run the Windows build.\n");
#else
  const bench::TWindowSettings settings;
  SetSetting(sidShowInspectorPreview, true);
  std::printf("keystroke to screen, inspector and preview shown, a typed key every 80 ms\n");
  const std::string bulma = BulmaSheet();
  const auto runBulma = [&] {
    if (bulma.empty())
      std::printf("Bulma: not found (npm ci in bench/anchors installs it): its caret keys are left out\n");
    else
      Run("Bulma", bulma, 0, true, 0);
  };
  if (argc > 1 && std::string(argv[1]) == "bulma") {
    runBulma();
  } else if (argc > 1) {
    const unsigned mb = static_cast<unsigned>(std::atoi(argv[1]));
    Run((std::to_string(mb) + " MB").c_str(), BuildRealisticSheet(size_t{mb} << 20), 36, true);
  } else {
    Run("three lines", "h1 { color: navy }\np { margin: 0 }\na { color: red }\n", 60, false);
    Run("a framework's sheet", BuildRealisticSheet(150 * 1024), 60, false);
    runBulma();
    Run("16 MB", BuildRealisticSheet(16u << 20), 36, true);
  }
#endif
  return 0;
}

