// The first key after a click into another rule, in the real main window with the style inspector and
// the preview shown, on a sheet written on one line (as minified sheets are). The click moves the caret
// into the next rule, at places all over the sheet; the key comes a moment later, as a person types
// after a click, when the panes' work on the new rule is due, and once more just as the typing's pause
// ends and that work starts. The click is the mouse's (pressed and released on the rule's text in
// sight). A key's time runs from its
// press until the window has handled it and everything before it. Where the time of the work on the
// new rule goes is printed too. Windows only.
// Run it with tools/run-bench.sh rulechange (make bench B=rulechange); an argument sets the
// sheet's size in megabytes (5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef MV_NATIVE
#include <windows.h>

#include "BenchAim.h"
#include "BenchWindow.h"
#include "BenchSheet.h"
#include "app/inspector/StyleInspector.h"
#include "app/window/EditLoop.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"
#endif

namespace {

#ifndef MV_NATIVE
using Clock = std::chrono::steady_clock;

// Everything the window has to do now.
void SettleWindow() {
  const auto t0 = Clock::now();
  for (;;) {
    while (Application->ProcessMessage()) {
    }
    Application->Idle();
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) || bench::Ms(t0) > 10000) return;
  }
}

// Handles what comes until the moment, as the program does between a click and a key; a handler
// that runs past it makes the return late.
void PumpUntil(Clock::time_point until) {
  while (Clock::now() < until) {
    if (!Application->ProcessMessage()) {
      Application->Idle();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
  }
}

// A key pressed at the moment pressed: posted as the keyboard sends it (the message loop makes its
// character), timed until handled. meanwhile runs between the key's arrival and the loop reading it.
double KeyAfter(HWND editor, char c, Clock::time_point pressed, const std::function<void()>& meanwhile = {}) {
  const SHORT vk = VkKeyScanA(c);
  PostMessageA(editor, WM_KEYDOWN, static_cast<WPARAM>(vk & 0xff), 1);
  PostMessageA(editor, WM_KEYUP, static_cast<WPARAM>(vk & 0xff), static_cast<LPARAM>(0xC0000001u));
  if (meanwhile) meanwhile();
  // The key is handled once the messages before it and it are: what the loop does after (the
  // pause's timer) is not the key's.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE) && msg.message != WM_TIMER) {
    if (!Application->ProcessMessage()) break;
  }
  RedrawWindow(GetAncestor(editor, GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  return bench::Ms(pressed);
}

// A press and release of the left button at a point of the editor, as the mouse sends them.
void ClickAt(HWND editor, TPoint p) {
  const LPARAM at = MAKELPARAM(p.X, p.Y);
  PostMessageA(editor, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(editor, WM_LBUTTONUP, 0, at);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Run(size_t megabytes) {
  std::string sheet = BuildRealisticSheet(megabytes << 20);
  std::replace(sheet.begin(), sheet.end(), '\n', ' ');
  const std::string file = bench::TempFile("mv-rulechange-bench.css");
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    std::fwrite(sheet.data(), 1, sheet.size(), f);
    std::fclose(f);
  }
  std::printf("one line of %zu bytes: opening...\n", sheet.size());
  std::fflush(stdout);
  std::vector<double> keys, atPause, clickTimes, loads, rulePreviews, follows;
  {
    TfMVLiteMain form(nullptr, {file});
    form.Show();
    form.SetInspectorVisible(true);
    form.SetPreviewPaneVisible(true);
    SettleWindow();
    std::printf("inspector shown: %s, preview shown: %s\n", form.PropertiesPageActive() ? "yes" : "no",
                form.PreviewPaneVisible() ? "yes" : "no");
    StyleMemo->SetFocus();
    const HWND editor = StyleMemo->Handle();
    // Clicks into rules all over the sheet, behind the rule's "{", from the "}" of the rule before it
    // (the view shows both); the key is typed into the rule 300 to 600 ms later, and then once more
    // after the same click, as the pause ends.
    const double delays[] = {300, 400, 600};
    const int clicks = 9;
    for (int i = 0; i < clicks; ++i) {
      // The text as the keys before left it.
      const std::string text = StyleMemo->GetText();
      const size_t from = text.size() / (clicks + 1) * static_cast<size_t>(i + 1);
      size_t brace = text.find('{', text.find(".btn-", from));
      if (brace == std::string::npos) brace = text.find('{');
      const int32_t at = StyleMemo->Model().FromExternal(static_cast<int32_t>(brace + 1));
      const int32_t before = StyleMemo->Model().FromExternal(static_cast<int32_t>(text.rfind('}', brace)));
      // What the rule costs the panes, each part on its own, once the work left from the key before is
      // done.
      SettleWindow();
      PumpUntil(Clock::now() + std::chrono::milliseconds(400));
      StyleMemo->SetCaretPosition(at);
      auto t = Clock::now();
      form.LoadRuleAtCaret();
      loads.push_back(bench::Ms(t));
      // Of the inspector's part, its rule preview.
      t = Clock::now();
      form.kqStyleInspector->RefreshRulePreview();
      rulePreviews.push_back(bench::Ms(t));
      t = Clock::now();
      form.EditLoop().FollowRuleInPreview();
      follows.push_back(bench::Ms(t));
      // The caret in the rule before, the inspector showing it, nothing waiting.
      auto inTheRuleBefore = [&] {
        StyleMemo->SetCaretPosition(at);
        StyleMemo->SetCaretPosition(before);
        form.LoadRuleAtCaret();
        SettleWindow();
        PumpUntil(Clock::now() + std::chrono::milliseconds(400));
        const TPoint p = StyleMemo->PointFromOffset(at);
        return TPoint{p.X + 1, p.Y + StyleMemo->LineHeight() / 2};
      };
      TPoint p = inTheRuleBefore();
      const auto clicked = Clock::now();
      ClickAt(editor, p);
      const auto pressed = clicked + std::chrono::milliseconds(static_cast<int>(delays[i % 3]));
      PumpUntil(pressed);
      const double late = bench::Ms(pressed);
      if (StyleMemo->CaretOffset() != at) std::printf("  (the click missed the rule: caret at %d, not %d)\n",
                                                      StyleMemo->CaretOffset(), at);
      keys.push_back(KeyAfter(editor, ' ', pressed));
      SettleWindow();
      // The same click; the key comes as the pause ends (when its timer would end it) and the panes'
      // work on the rule starts.
      p = inTheRuleBefore();
      t = Clock::now();
      ClickAt(editor, p);
      while (!(form.EditLoop().Pending() & elrInspector) && bench::Ms(t) < 2000)
        if (!Application->ProcessMessage()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
      clickTimes.push_back(bench::Ms(t));
      if (StyleMemo->CaretOffset() != at) std::printf("  (the click missed the rule: caret at %d, not %d)\n",
                                                      StyleMemo->CaretOffset(), at);
      atPause.push_back(KeyAfter(editor, ' ', Clock::now(), [&] { form.EditLoop().RunPending(); }));
      SettleWindow();
      std::printf("  click %d (itself %.1f ms): key after %.0f ms took %.1f ms (%.1f ms of it before the key was "
                  "read), as the pause ended %.1f ms; the rule: inspector %.1f ms, preview %.1f ms\n",
                  i, clickTimes.back(), delays[i % 3], keys.back(), late, atPause.back(), loads.back(),
                  follows.back());
    }
    SettleWindow();
  }
  std::remove(file.c_str());
  std::printf("the work on a new rule: the inspector %.1f ms (its rule preview %.1f ms of it), the preview following "
              "it %.1f ms; the click itself %.1f ms (medians)\n",
              Median(loads), Median(rulePreviews), Median(follows), Median(clickTimes));
  std::printf("first key after a click: median %.1f ms, max %.1f ms; as the pause ends: median %.1f ms, max "
              "%.1f ms\n",
              Median(keys), *std::max_element(keys.begin(), keys.end()), Median(atPause),
              *std::max_element(atPause.begin(), atPause.end()));
  keys.insert(keys.end(), atPause.begin(), atPause.end());
  PrintAim("first key after a click into another rule (max)", *std::max_element(keys.begin(), keys.end()), "ms",
           TAimSense::AtMost, 100);
  std::fflush(stdout);
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef MV_NATIVE
  (void)argc;
  (void)argv;
  std::printf("rulechange: the main window needs Windows; run the Windows build.\n");
#else
  const bench::TWindowSettings settings;
  SetSetting(sidShowInspectorPreview, true);
  std::printf("the first key after a click into another rule, inspector and preview shown\n");
  Run(argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 5);
#endif
  return 0;
}
