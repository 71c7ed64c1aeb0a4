// The capture loop of drags and pressed buttons, and the swallow of a handled key's character, over
// real windows and the thread's real message queue.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/CaptureLoop.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/WeakRef.h"

namespace {

// A plain window that logs what reaches it and runs an action for each kActMessage posted to it,
// so a test can put "something happens here" in the queue between input messages.
constexpr UINT kActMessage = WM_APP + 7;
std::vector<std::string> gLoopLog;
std::vector<std::function<void()>> gLoopActions;

LRESULT CALLBACK CaptureLoopTestProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kActMessage) {
    if (wParam < gLoopActions.size()) gLoopActions[wParam]();
    return 0;
  }
  if (msg == WM_CHAR) gLoopLog.push_back(std::string("char ") + static_cast<char>(wParam));
  if (msg == WM_KEYDOWN) gLoopLog.push_back("keydown " + std::to_string(wParam));
  if (msg == WM_APP) gLoopLog.push_back("app");
  return DefWindowProcA(window, msg, wParam, lParam);
}

class TestWindow {
public:
  TestWindow() {
    static const ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = CaptureLoopTestProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "MvCaptureLoopTest";
      return RegisterClassA(&wc);
    }();
    (void)atom;
    handle_ = CreateWindowExA(0, "MvCaptureLoopTest", "", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  }
  ~TestWindow() {
    if (IsWindow(handle_)) DestroyWindow(handle_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  HWND Get() const { return handle_; }

private:
  HWND handle_;
};

// What a test puts in the queue before the loop starts.
struct TQueued {
  UINT message;
  WPARAM wParam = 0;
};

class CaptureLoopTest : public testing::Test {
protected:
  void SetUp() override {
    gui::PumpUntilIdle(300);
    gLoopLog.clear();
    gLoopActions.clear();
    ASSERT_TRUE(window.Get());
    ASSERT_TRUE(helper.Get());
  }
  void TearDown() override {
    // Whatever a loop left behind goes, so the next test starts on an empty queue.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
      if (msg.message == WM_QUIT) break;
    if (GetCapture()) ReleaseCapture();
    gLoopActions.clear();
  }
  // Posts the messages to target (input messages as from the mouse at (5, 5) in its client area).
  static void Post(HWND target, const std::vector<TQueued>& queued) {
    for (const TQueued& q : queued) PostMessageA(target, q.message, q.wParam, MAKELPARAM(5, 5));
  }
  // An action run from the queue, through the helper window, in its turn among the messages.
  void Act(std::function<void()> action) {
    gLoopActions.push_back(std::move(action));
    PostMessageA(helper.Get(), kActMessage, gLoopActions.size() - 1, 0);
  }
  TestWindow window, helper, other;
};

TEST_F(CaptureLoopTest, EndsOnTheButtonEscapeOrCancelAndGivesTheMouseBack) {
  struct Case {
    const char* name;
    std::vector<TQueued> queued;
    TCaptureEnd end;
    int moves, ups;
    std::vector<std::string> dispatched;
  };
  const std::vector<Case> cases = {
      {"moves then release", {{WM_MOUSEMOVE}, {WM_MOUSEMOVE}, {WM_LBUTTONUP}}, TCaptureEnd::ceButtonUp, 2, 1, {}},
      {"escape before release", {{WM_MOUSEMOVE}, {WM_KEYDOWN, VK_ESCAPE}, {WM_LBUTTONUP}}, TCaptureEnd::ceEscape, 1,
       0, {}},
      {"escape with Alt", {{WM_SYSKEYDOWN, VK_ESCAPE}, {WM_LBUTTONUP}}, TCaptureEnd::ceEscape, 0, 0, {}},
      {"other keys and messages go on to the window",
       {{WM_KEYDOWN, VK_F2}, {WM_APP}, {WM_KEYUP, VK_ESCAPE}, {WM_LBUTTONUP}},
       TCaptureEnd::ceButtonUp, 0, 1, {"keydown 113", "app"}},
      {"cancel mode", {{WM_MOUSEMOVE}, {WM_CANCELMODE}, {WM_LBUTTONUP}}, TCaptureEnd::ceCancelled, 1, 0, {}},
      {"another button's release does not end it", {{WM_RBUTTONUP}, {WM_LBUTTONUP}}, TCaptureEnd::ceButtonUp, 0, 1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gLoopLog.clear();
    Post(window.Get(), c.queued);
    int moves = 0, ups = 0;
    TCaptureLoop loop;
    loop.OnMove = [&](const MSG& m) {
      EXPECT_EQ(m.hwnd, window.Get());
      ++moves;
    };
    loop.OnButtonUp = [&](const MSG&) {
      ++ups;
      EXPECT_EQ(GetCapture(), window.Get()) << "the capture is held while the callback runs";
    };
    EXPECT_EQ(loop.Run(window.Get()), c.end);
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(ups, c.ups);
    EXPECT_EQ(gLoopLog, c.dispatched);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture was given back";
    TearDown();
  }
}

TEST_F(CaptureLoopTest, OnMessageDecidesFirstAndMayTurnOneMessageIntoAnother) {
  // Escape is swallowed here (a button loop that only the release ends), 'C' becomes a mouse move
  // and WM_APP ends the loop.
  Post(window.Get(), {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYDOWN, 'C'}, {WM_MOUSEMOVE}, {WM_APP}, {WM_LBUTTONUP}});
  int moves = 0;
  TCaptureLoop loop;
  loop.OnMessage = [](MSG& m) {
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return TCaptureStep::csSwallow;
    if (m.message == WM_KEYDOWN && m.wParam == 'C') m.message = WM_MOUSEMOVE;
    if (m.message == WM_APP) return TCaptureStep::csEnd;
    return TCaptureStep::csDefault;
  };
  loop.OnMove = [&](const MSG&) { ++moves; };
  EXPECT_EQ(loop.Run(window.Get()), TCaptureEnd::ceEnded);
  EXPECT_EQ(moves, 2);
  EXPECT_TRUE(gLoopLog.empty()) << "nothing reached the window";
  MSG left;
  EXPECT_TRUE(PeekMessageA(&left, window.Get(), WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE)) << "still queued";
}

TEST_F(CaptureLoopTest, EndsWhenAnotherWindowTakesTheMouseAndLeavesItThere) {
  int moves = 0;
  Post(window.Get(), {{WM_MOUSEMOVE}});
  Act([&] { SetCapture(other.Get()); });
  Post(window.Get(), {{WM_MOUSEMOVE}, {WM_LBUTTONUP}});
  TCaptureLoop loop;
  loop.OnMove = [&](const MSG&) { ++moves; };
  loop.OnButtonUp = [](const MSG&) { ADD_FAILURE() << "the loop had ended"; };
  EXPECT_EQ(loop.Run(window.Get()), TCaptureEnd::ceCaptureLost);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(GetCapture(), other.Get()) << "the loop must not take the capture from its new holder";
}

// A control whose state the callbacks use, freed by a message handled inside the loop.
class TCaptureLoopPad : public TCustomControl {
public:
  explicit TCaptureLoopPad(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 80, 40); }
  std::vector<int> Moves;
};

TEST_F(CaptureLoopTest, EndsWhenItsWindowOrItsControlGoesMidLoopWithoutCallingBack) {
  struct Case {
    const char* name;
    bool freeForm;  // the form goes, and with it the pad and its window; else only the pad's state
  };
  for (const Case c : {Case{"the window with its control", true}, Case{"the control behind another window", false}}) {
    SCOPED_TRACE(c.name);
    auto* form = new TForm(nullptr);
    form->SetBounds(50, 50, 200, 120);
    auto* pad = new TCaptureLoopPad(form);
    pad->SetParent(form);
    form->Show();
    gui::PumpUntilIdle(300);
    TWeakRef<TForm> formRef(form);
    TWeakRef<TCaptureLoopPad> padRef(pad);
    const HWND capture = c.freeForm ? pad->Handle() : window.Get();
    Post(capture, {{WM_MOUSEMOVE}});
    if (c.freeForm)
      Act([form] { delete form; });
    else
      Act([pad] { delete pad; });
    Post(capture, {{WM_MOUSEMOVE}, {WM_LBUTTONUP}});
    TCaptureLoop loop;
    loop.StillThere = [&padRef] { return padRef.Alive(); };
    // Both callbacks use the pad, as the callbacks of a control's drag do.
    int calls = 0;
    loop.OnMove = [pad, &calls](const MSG& m) {
      ++calls;
      pad->Moves.push_back(static_cast<int>(m.lParam));
    };
    loop.OnButtonUp = [pad, &calls](const MSG&) {
      ++calls;
      pad->Moves.push_back(-1);
    };
    EXPECT_EQ(loop.Run(capture), TCaptureEnd::ceWindowGone);
    EXPECT_EQ(calls, 1) << "the move before the end only";
    EXPECT_FALSE(padRef) << "the pad was freed inside the loop";
    EXPECT_EQ(formRef.Alive(), !c.freeForm);
    EXPECT_EQ(GetCapture(), nullptr);
    delete formRef.Get();
    TearDown();
  }
}

TEST_F(CaptureLoopTest, AQuitEndsTheLoopAndIsLeftForTheOuterOne) {
  Post(window.Get(), {{WM_MOUSEMOVE}});
  Act([] { PostQuitMessage(3); });
  TCaptureLoop loop;
  EXPECT_EQ(loop.Run(window.Get()), TCaptureEnd::ceQuit);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(CaptureLoopTest, AGoneWindowIsNotCaptured) {
  HWND gone;
  {
    TestWindow brief;
    gone = brief.Get();
  }
  TCaptureLoop loop;
  loop.OnMove = [](const MSG&) { ADD_FAILURE(); };
  EXPECT_EQ(loop.Run(gone), TCaptureEnd::ceWindowGone);
  EXPECT_EQ(loop.Run(nullptr), TCaptureEnd::ceWindowGone);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CaptureLoopTest, SwallowTakesExactlyTheWindowsFirstPendingCharacter) {
  Post(window.Get(), {{WM_CHAR, 'x'}, {WM_KEYUP, 'X'}, {WM_CHAR, 'y'}});
  Post(other.Get(), {{WM_CHAR, 'o'}});
  EXPECT_TRUE(SwallowPendingChar(window.Get()));
  // Left in the queue, in order: the release, the second character, the other window's character.
  std::vector<std::string> left;
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (msg.hwnd == window.Get() || msg.hwnd == other.Get())
      if (msg.message == WM_KEYUP || msg.message == WM_CHAR)
        left.push_back(std::to_string(msg.message) + ":" + static_cast<char>(msg.wParam) +
                   (msg.hwnd == other.Get() ? " other" : ""));
  const std::vector<std::string> expected = {std::to_string(WM_KEYUP) + ":X", std::to_string(WM_CHAR) + ":y",
                                             std::to_string(WM_CHAR) + ":o other"};
  EXPECT_EQ(left, expected);

  EXPECT_FALSE(SwallowPendingChar(window.Get())) << "nothing pending";
  Post(other.Get(), {{WM_CHAR, 'o'}});
  EXPECT_FALSE(SwallowPendingChar(nullptr)) << "no window is not every window";
  EXPECT_TRUE(PeekMessageA(&msg, other.Get(), WM_CHAR, WM_CHAR, PM_REMOVE));
}

TEST_F(CaptureLoopTest, SwallowKeepsAQuitForTheOuterLoop) {
  PostQuitMessage(5);
  EXPECT_FALSE(SwallowPendingChar(window.Get()));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
