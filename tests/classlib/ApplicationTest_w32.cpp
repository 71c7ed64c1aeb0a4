// The application's loop and the lifetime of forms: messages seen first by OnMessage, idle
// processing, Terminate, released forms, the main form's close, activation and the screen's
// active form and control.
#include <gtest/gtest.h>

#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/ActnList.h"
#include "classlib/Application.h"
#include "classlib/StdCtrls.h"

namespace {

// A message number in the application range, far from the messages the system sends, so the
// handlers below can pick out the test's own posts.
constexpr UINT kPing = WM_APP + 17;

TEST(ApplicationTest, OnMessageSeesQueuedMessagesFirstAndMayKeepThem) {
  TForm form(nullptr);
  int reached = 0;
  // The form's own window procedure is captured by value as inner and still called, so counting
  // pings does not change normal handling; reached counts only the pings that get past OnMessage.
  form.WindowProc = [&, inner = form.WindowProc](TMessage& m) {
    if (m.Msg == kPing) ++reached;
    inner(m);
  };
  std::vector<WPARAM> seen;
  // Only the ping with wParam 2 is marked handled, so of the three posts, 1 and 3 should reach the
  // window and 2 should not.
  Application->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message != kPing) return;
    seen.push_back(msg.wParam);
    handled = msg.wParam == 2;
  };
  // Posting puts the pings in the thread's queue, which is where OnMessage sees them; a message
  // sent with SendMessage to a window of the same thread goes straight to its window procedure.
  for (WPARAM i : {1, 2, 3}) PostMessageA(form.Handle(), kPing, i, 0);
  Application->ProcessMessages();
  // Cleared at once, because the lambda refers to this test's locals and Application outlives the
  // test.
  Application->OnMessage = nullptr;
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_EQ(reached, 2) << "the handled one never reaches the window";
}

TEST(ApplicationTest, IdleRunsOnIdleAndUpdatesActions) {
  int idles = 0;
  // The test expects one Idle call to run this handler once and also to update the action once,
  // through its OnUpdate.
  Application->OnIdle = [&](TObject*, bool& done) {
    ++idles;
    done = true;
  };
  TActionList list(nullptr);
  TAction action(nullptr);
  // The action is put in a list, which is the route by which the test expects Idle to reach it.
  action.SetActionList(&list);
  int updates = 0;
  action.OnUpdate = [&](TObject*) { ++updates; };
  Application->Idle();
  Application->OnIdle = nullptr;
  EXPECT_EQ(idles, 1);
  EXPECT_EQ(updates, 1);
}

TEST(ApplicationTest, ReleasedFormGoesAfterItsHandlerAndCaFreeReleasesIt) {
  bool destroyed = false;
  auto* form = new TForm(nullptr);
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  auto* button = new TButton(form);
  button->SetParent(form);
  // The form frees itself from its own button's handler: safe with Release.
  button->OnClick = [&](TObject*) {
    // Release only asks for the form to go later: the expectation right after checks that
    // OnDestroy has not run while this handler is still on the stack.
    form->Release();
    EXPECT_FALSE(destroyed) << "not while its own code runs";
  };
  form->Show();
  gui::PumpUntilIdle();
  gui::Click(*button, {5, 5});
  // Once Click returns, the posted release has been handled and the form is gone, so form dangles
  // here and is only reassigned below.
  EXPECT_TRUE(destroyed);

  destroyed = false;
  form = new TForm(nullptr);
  form->OnDestroy = [&](TObject*) { destroyed = true; };
  // With caFree the close destroys the form, so this second form is freed by the posted WM_CLOSE
  // alone and never deleted by the test.
  form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  form->Show();
  gui::PumpUntilIdle();
  PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  gui::PumpUntilIdle();
  EXPECT_TRUE(destroyed);
}

TEST(ApplicationTest, ClosingTheMainFormEndsRunAndCloseCanBeRefused) {
  TForm main(nullptr);
  main.SetCaption("Main");
  Application->SetMainForm(&main);
  int asks = 0;
  // The first query refuses and every later one allows: the first of the two posted closes is
  // refused, the second ends Run, and asks reaches 2.
  main.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asks > 1; };
  main.OnShow = [&](TObject*) {
    PostMessageA(main.Handle(), WM_CLOSE, 0, 0);  // refused
    PostMessageA(main.Handle(), WM_CLOSE, 0, 0);
  };
  Application->Run();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(asks, 2);
  // main lives on the stack, so it is unset as the main form before the test returns.
  Application->SetMainForm(nullptr);
  Application->CancelTerminate();  // later tests run loops of their own
  EXPECT_FALSE(Application->Terminated());
}

TEST(ApplicationTest, ActivationMovesTheScreensActiveFormAndRestoresTheFocusedControl) {
  TForm first(nullptr), second(nullptr);
  first.SetBounds(50, 50, 200, 150);
  second.SetBounds(300, 50, 200, 150);
  auto* edit1 = new TEdit(&first);
  edit1->SetParent(&first);
  auto* edit2 = new TEdit(&first);
  edit2->SetParent(&first);
  edit2->SetTop(40);
  std::vector<std::string> log;
  first.OnActivate = [&](TObject*) { log.push_back("first on"); };
  first.OnDeactivate = [&](TObject*) { log.push_back("first off"); };
  second.OnActivate = [&](TObject*) { log.push_back("second on"); };
  first.Show();
  gui::PumpUntilIdle();
  // The second edit takes the focus, so a focus restored later cannot be mistaken for the default
  // first control.
  edit2->SetFocus();
  gui::PumpUntilIdle();
  EXPECT_EQ(Screen->ActiveForm(), &first);
  EXPECT_EQ(Screen->ActiveControl(), edit2);
  second.Show();
  gui::PumpUntilIdle();
  EXPECT_EQ(Screen->ActiveForm(), &second);
  // Activation comes from the system call, not from the form, and the form is expected to give the
  // focus back to edit2 and fire OnActivate again.
  SetActiveWindow(first.Handle());
  gui::PumpUntilIdle();
  EXPECT_TRUE(edit2->Focused()) << "the control that had the focus gets it back";
  EXPECT_EQ(log, (std::vector<std::string>{"first on", "first off", "second on", "first on"}));
}

}  // namespace

namespace {

TEST(ApplicationTest, RealInputFromTheSystemQueueReachesTheControls) {
  TForm form(nullptr);
  form.SetBounds(200, 200, 250, 120);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetTop(40);
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  form.Show();
  gui::PumpUntilIdle();
  // Real keyboard input goes to the foreground window, so the form is brought to the front before
  // any key is sent.
  SetForegroundWindow(form.Handle());
  edit->SetFocus();
  gui::PumpUntilIdle();
  // Shift with B gives an upper-case B and the plain C a lower-case c, so the edit should hold
  // "Bc".
  gui::SendInputKey('B', ssShift);
  gui::SendInputKey('C');
  EXPECT_EQ(edit->Text(), "Bc");
  // Real mouse input is placed on the screen, so the button's client point is turned into screen
  // coordinates first.
  gui::SendInputClick(button->ClientToScreen({10, 10}));
  EXPECT_EQ(clicks, 1);
}

TEST(ApplicationTest, WindowHooksSeeTheApplicationWindowsMessagesInOrder) {
  std::vector<std::string> log;
  // Hooks run in the order they were added, and one returning true keeps the message from later
  // hooks. Trace: ping 0 reaches first and second; ping 1 stops at first; after first is unhooked,
  // ping 1 reaches second; after both go, nothing is logged.
  int first = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg != kPing) return false;
    log.push_back("first");
    return m.WParam == 1;
  });
  int second = Application->HookMainWindow([&](TMessage& m) {
    if (m.Msg == kPing) log.push_back("second");
    return false;
  });
  SendMessageA(Application->Handle(), kPing, 0, 0);
  SendMessageA(Application->Handle(), kPing, 1, 0);  // the first hook keeps it
  Application->UnhookMainWindow(first);
  SendMessageA(Application->Handle(), kPing, 1, 0);
  Application->UnhookMainWindow(second);
  SendMessageA(Application->Handle(), kPing, 1, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "second"}));
}

TEST(ApplicationTest, WindowStateSetWhileHiddenAppliesWhenShown) {
  TForm form(nullptr);
  // Set before the window is shown; the test expects the maximized state to take effect on Show,
  // checked on the real window with IsZoomed.
  form.SetWindowState(TWindowState::wsMaximized);
  form.Show();
  gui::PumpUntilIdle();
  EXPECT_TRUE(IsZoomed(form.Handle()));
  // Read back without pumping, so the property must follow the setter at once.
  form.SetWindowState(TWindowState::wsNormal);
  EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
}

}  // namespace
