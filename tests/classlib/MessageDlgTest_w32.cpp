// The program's message dialog as a real window: placed where asked, its buttons answering with
// their results, closing it answering as its Escape button would.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/MessageDlg.h"

namespace {

// Runs once the dialog is up (from a timer of the dialog's own message loop).
std::function<void(HWND)> g_onShown;

// Callback for EnumThreadWindows. It skips windows that are hidden or have no child. The first
// visible window with a child is stored through p, and returning FALSE stops the enumeration
// there.
BOOL CALLBACK TakeVisibleDialog(HWND w, LPARAM p) {
  if (!IsWindowVisible(w) || !GetWindow(w, GW_CHILD)) return TRUE;
  *reinterpret_cast<HWND*>(p) = w;
  return FALSE;
}

// Returns nullptr while no visible window with children exists on this thread, for instance before
// the dialog has been created.
HWND FindDialog() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The timer fires every 50 ms. A tick that finds no dialog just waits for the next one, and the
// timer is killed only once the dialog is found. g_onShown is moved out and explicitly emptied
// before it runs, so each ShowAndThen runs its callback once.
void CALLBACK WhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND dialog = FindDialog();
  if (!dialog) return;
  KillTimer(nullptr, id);
  auto run = std::move(g_onShown);
  g_onShown = nullptr;
  if (run) run(dialog);
}

// Only children with WS_TABSTOP are kept, so the buttons are listed in child order and the other
// children are left out. Each text is cut to 63 characters.
std::vector<std::string> ButtonTexts(HWND dialog) {
  std::vector<std::string> texts;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char text[64] = {};
    GetWindowTextA(c, text, sizeof text);
    if (GetWindowLongPtrA(c, GWL_STYLE) & WS_TABSTOP) texts.push_back(text);
  }
  return texts;
}

// Unlike ButtonTexts this matches any child, not only tab stops. It returns the first match in
// child order, or nullptr.
HWND ButtonWithText(HWND dialog, const std::string& text) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char buffer[64] = {};
    GetWindowTextA(c, buffer, sizeof buffer);
    if (text == buffer) return c;
  }
  return nullptr;
}

// Clearing the handler makes the real window appear, and the saved handler is put back after show
// returns. The thread timer is set before show because show blocks in the dialog's modal loop,
// which then dispatches the timer's ticks.
TModalResult ShowAndThen(const std::function<TModalResult()>& show, std::function<void(HWND)> then) {
  TMessageDlgHandler saved = SetMessageDlgHandler(nullptr);
  g_onShown = std::move(then);
  SetTimer(nullptr, 0, 50, WhenShown);
  const TModalResult result = show();
  SetMessageDlgHandler(std::move(saved));
  return result;
}

}  // namespace

TEST(MessageDlgTest, StandsWhereAskedAndAnswersWithThePressedButton) {
  std::vector<std::string> buttons;
  RECT placed{};
  std::string caption;
  const std::string text = "Replace this occurence of 'red' with 'green' ?";
  const TModalResult result = ShowAndThen(
      [&] { return MessageDlgPos(text, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel | mbAll, 200, 150); },
      [&](HWND dialog) {
        GetWindowRect(dialog, &placed);
        char title[64] = {};
        GetWindowTextA(dialog, title, sizeof title);
        caption = title;
        buttons = ButtonTexts(dialog);
        gui::CaptureWindowToFile(dialog, "message-dialog-confirm");
        // BM_CLICK is sent, so the button is pressed before the callback returns. The modal loop
        // then ends with that button's result.
        SendMessageA(ButtonWithText(dialog, "&All"), BM_CLICK, 0, 0);
      });
  // The result is checked only after show has returned, once every value captured in the callback
  // has been filled in.
  EXPECT_EQ(result, mrAll);
  EXPECT_EQ(placed.left, 200);
  EXPECT_EQ(placed.top, 150);
  EXPECT_EQ(caption, "Confirm");
  EXPECT_EQ(buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel", "&All"}));
}

// The table covers the cases: closing with Cancel present gives mrCancel; closing without Cancel
// gives mrNo; Escape acts like closing; Return presses the first button, Yes; and with only OK,
// Escape answers mrOk.
TEST(MessageDlgTest, ClosingAnswersAsEscapeAndTheDefaultIsTheFirstButton) {
  struct Case {
    TMsgDlgButtons buttons;
    UINT how;  // WM_CLOSE, or a key
    TModalResult result;
  } cases[] = {
      {mbYes | mbNo | mbCancel, WM_CLOSE, mrCancel},
      {mbYes | mbNo, WM_CLOSE, mrNo},
      {mbYes | mbNo, VK_ESCAPE, mrNo},
      {mbYes | mbNo | mbAll, VK_RETURN, mrYes},
      {mbOK, VK_ESCAPE, mrOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buttons);
    const TModalResult result = ShowAndThen(
        [&] { return MessageDlg("Go on?", TMsgDlgType::mtWarning, c.buttons); },
        [&](HWND dialog) {
          if (c.how == WM_CLOSE) {
            PostMessageA(dialog, WM_CLOSE, 0, 0);
          } else {
            // Key messages are posted to the focused control, or to the dialog when nothing has
            // focus. An lParam of 1 is a repeat count of one.
            HWND focus = GetFocus();
            PostMessageA(focus ? focus : dialog, WM_KEYDOWN, c.how, 1);
          }
        });
    EXPECT_EQ(result, c.result);
  }
}

TEST(MessageDlgTest, ALongTextWrapsAndTheDialogIsCentredWithoutAPlace) {
  RECT placed{};
  const std::string text(400, 'x');
  ShowAndThen(
      [&] {
        return MessageDlg("The file could not be saved: " + std::string(60, 'a') + " " + std::string(60, 'b') + " " +
                              std::string(60, 'c') + " " + std::string(60, 'd') + " " + std::string(60, 'e'),
                          TMsgDlgType::mtError, mbOK);
      },
      [&](HWND dialog) {
        GetWindowRect(dialog, &placed);
        gui::CaptureWindowToFile(dialog, "message-dialog-error");
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      });
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // Five 60-character words cannot fit on one line within three fifths of the screen. On a
  // 1024-pixel screen the limit is 1024*3/5 = 614 pixels.
  EXPECT_LE(placed.right - placed.left, screenW * 3 / 5) << "wrapped, not one wide line";
  EXPECT_NEAR((placed.left + placed.right) / 2, screenW / 2, 2);
  // The vertical tolerance is wider than the horizontal one.
  EXPECT_NEAR((placed.top + placed.bottom) / 2, screenH / 2, 40);
}
