/*
 * Drives the GUI of a test program by posting window messages or injecting system input, then
 * pumping the application's message loop until it goes quiet, so each call returns with its
 * effects handled. Mouse helpers find the window that receives input for a control, move the real
 * cursor there, and hold modifier keys in the thread's key state while the posted message is
 * handled. Scripted steps run from thread timers while the caller pumps, which lets code run
 * inside a modal loop. Capture helpers copy windows into bitmaps with the alpha byte cleared and
 * save them as BMP files, and a printer class collects printed pages in bitmaps.
 */
#include "GuiHarness.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "classlib/Application.h"
#include "classlib/Clipboard.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/WinGuards.h"

namespace gui {
namespace {
using Clock = std::chrono::steady_clock;

// Returns the window whose client coordinates p must be given in. When the control has no window
// of its own, p is shifted into its parent: a graphic control at Left 10, Top 20 clicked at (5, 5)
// yields the parent's handle and (15, 25). Without a parent the result is null.
HWND TargetWindow(TControl& control, TPoint& p) {
  if (auto* w = dynamic_cast<TWinControl*>(&control)) return w->Handle();
  // A graphic control gets its input through its parent.
  p.X += control.Left();
  p.Y += control.Top();
  return control.Parent() ? control.Parent()->Handle() : nullptr;
}

// Mouse messages carry the held buttons and the Shift and Ctrl state in wParam; Alt has no flag
// here and reaches handlers only through HeldKeys.
WPARAM KeyFlags(TShiftState shift, WPARAM buttons) {
  WPARAM f = buttons;
  if (shift & ssShift) f |= MK_SHIFT;
  if (shift & ssCtrl) f |= MK_CONTROL;
  return f;
}

// Holds modifier keys in the thread's key state while queued input is handled.
class HeldKeys {
public:
  // Sets the high bit (0x80) that marks a key as down for Shift, Ctrl and Alt, and clears it for
  // those not in shift, so key-state queries in the handlers see exactly the requested modifiers.
  // The whole saved table comes back when the object is destroyed.
  explicit HeldKeys(TShiftState shift) {
    GetKeyboardState(saved_);
    BYTE state[256];
    std::copy(saved_, saved_ + 256, state);
    auto set = [&](int vk, bool down) { state[vk] = down ? 0x80 : 0; };
    set(VK_SHIFT, shift & ssShift);
    set(VK_CONTROL, shift & ssCtrl);
    set(VK_MENU, shift & ssAlt);
    SetKeyboardState(state);
  }
  ~HeldKeys() { SetKeyboardState(saved_); }

private:
  BYTE saved_[256];
};

// The HeldKeys object lives until PumpUntilIdle returns, so the modifiers stay down while the
// posted message is dispatched; the coordinates go in lParam, relative to the target's client
// area.
void PostMouse(TControl& control, UINT msg, TPoint p, WPARAM buttons, TShiftState shift) {
  HWND w = TargetWindow(control, p);
  // The real cursor goes there too, so that what the program asks of the system agrees.
  POINT sp{p.X, p.Y};
  ClientToScreen(w, &sp);
  SetCursorPos(sp.x, sp.y);
  HeldKeys keys(shift);
  PostMessageA(w, msg, KeyFlags(shift, buttons), MAKELPARAM(p.X, p.Y));
  PumpUntilIdle();
}

// Any button other than left and right maps to the middle button's messages and flag.
UINT DownMessage(TMouseButton b) {
  return b == TMouseButton::mbLeft ? WM_LBUTTONDOWN : b == TMouseButton::mbRight ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
}
UINT UpMessage(TMouseButton b) {
  return b == TMouseButton::mbLeft ? WM_LBUTTONUP : b == TMouseButton::mbRight ? WM_RBUTTONUP : WM_MBUTTONUP;
}
WPARAM ButtonFlag(TMouseButton b) {
  return b == TMouseButton::mbLeft ? MK_LBUTTON : b == TMouseButton::mbRight ? MK_RBUTTON : MK_MBUTTON;
}
}  // namespace

// A handled message restarts the count of quiet rounds. Since three rounds are needed and each
// sleeps 5 ms, at least about 15 ms pass after the last message. At the deadline it returns
// without telling whether the loop went quiet.
void PumpUntilIdle(int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int quiet = 0;
  // Idle means: a few rounds in a row with nothing to handle (the X server answers in between).
  while (quiet < 3 && Clock::now() < end) {
    if (Application->ProcessMessage()) {
      quiet = 0;
      continue;
    }
    Application->Idle();
    ++quiet;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Checks done before each message, so it returns true at once when the condition already holds. It
// sleeps only when no message was waiting, and gives false once the deadline passes with the
// condition still false.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= end) return false;
    if (!Application->ProcessMessage()) {
      Application->Idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return true;
}

namespace {
// Written by the hook and reset by each CountPaints call.
int paintsSeen = 0;
LRESULT CALLBACK CountPaintHook(int code, WPARAM wParam, LPARAM lParam) {
  // Only messages taken off the queue (a peek that leaves them there would count twice).
  if (code == HC_ACTION && wParam == PM_REMOVE && reinterpret_cast<const MSG*>(lParam)->message == WM_PAINT)
    ++paintsSeen;
  return CallNextHookEx(nullptr, code, wParam, lParam);
}
}  // namespace

// Hooks the current thread only and pumps for the whole period without stopping early, then
// removes the hook before returning the count. When the hook cannot be installed the result is 0.
int CountPaints(int ms) {
  paintsSeen = 0;
  HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, CountPaintHook, nullptr, GetCurrentThreadId());
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (!Application->ProcessMessage()) {
      Application->Idle();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  if (hook) UnhookWindowsHookEx(hook);
  return paintsSeen;
}

void MouseDown(TControl& c, TPoint p, TMouseButton b, TShiftState shift) {
  PostMouse(c, DownMessage(b), p, ButtonFlag(b), shift);
}
void MouseUp(TControl& c, TPoint p, TMouseButton b, TShiftState shift) { PostMouse(c, UpMessage(b), p, 0, shift); }
void MouseMove(TControl& c, TPoint p, TShiftState shift) { PostMouse(c, WM_MOUSEMOVE, p, 0, shift); }
// Each step pumps until idle before the next, so the move is handled before the button goes down.
void Click(TControl& c, TPoint p, TMouseButton b, TShiftState shift) {
  MouseMove(c, p, shift);
  MouseDown(c, p, b, shift);
  MouseUp(c, p, b, shift);
}
// Follows the order the system produces for a double click: the second press arrives as
// WM_LBUTTONDBLCLK instead of a second button-down, and the final release follows it.
void DoubleClick(TControl& c, TPoint p) {
  MouseDown(c, p);
  MouseUp(c, p);
  PostMouse(c, WM_LBUTTONDBLCLK, p, MK_LBUTTON, 0);
  MouseUp(c, p);
}

// The key goes to the window that has focus after SetFocus, which can be a child of control;
// control's own handle is used only when no window has focus. lParam holds a repeat count of 1,
// the scan code in bits 16 to 23 and bit 29 for Alt; the release also sets bits 30 and 31 (key was
// down, key going up). Alt turns both messages into their WM_SYS forms.
void PressKey(TWinControl& control, WORD key, TShiftState shift) {
  if (!control.Focused()) {
    control.SetFocus();
    PumpUntilIdle();
  }
  HWND w = GetFocus() ? GetFocus() : control.Handle();
  HeldKeys keys(shift);
  UINT down = (shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, up = (shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, 0)) << 16;
  PostMessageA(w, down, key, scan | 1 | ((shift & ssAlt) ? (1 << 29) : 0));
  PostMessageA(w, up, key, scan | 1 | (1u << 30) | (1u << 31));
  PumpUntilIdle();
}

// Posts one WM_CHAR per byte straight to control's window, without key-down or key-up messages and
// without focusing it. The unsigned char cast keeps bytes above 127 from becoming negative codes.
void TypeText(TWinControl& control, const std::string& text) {
  HWND w = control.Handle();
  for (char ch : text) PostMessageA(w, WM_CHAR, static_cast<unsigned char>(ch), 1);
  PumpUntilIdle();
}

namespace {
// SendInput puts the events in the system's input stream, so unlike posted messages they reach
// whichever window has keyboard focus and change the real key state; nothing is pumped here.
void SendKeyInputs(const std::vector<std::pair<WORD, bool>>& keys) {
  std::vector<INPUT> in;
  for (const auto& [vk, up] : keys) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  }
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}
}  // namespace

void SendInputKeys(std::initializer_list<std::pair<WORD, bool>> keys) { SendKeyInputs({keys.begin(), keys.end()}); }

// Modifiers go down in the order Ctrl, Shift, Alt and come up in reverse around one press and
// release of key, all in a single SendInput call.
void SendInputKey(WORD key, TShiftState shift) {
  std::vector<std::pair<WORD, bool>> keys;
  auto add = [&](WORD vk, bool up) { keys.emplace_back(vk, up); };
  if (shift & ssCtrl) add(VK_CONTROL, false);
  if (shift & ssShift) add(VK_SHIFT, false);
  if (shift & ssAlt) add(VK_MENU, false);
  add(key, false);
  add(key, true);
  if (shift & ssAlt) add(VK_MENU, true);
  if (shift & ssShift) add(VK_SHIFT, true);
  if (shift & ssCtrl) add(VK_CONTROL, true);
  SendKeyInputs(keys);
  PumpUntilIdle();
}

// VkKeyScanA gives the virtual key in the low byte and the need for Shift in bit 0x100, so 'A'
// becomes a press of the A key with Shift held; other modifier bits of the result are not used.
void SendInputText(const std::string& text) {
  for (char c : text) {
    const SHORT scan = VkKeyScanA(c);
    SendInputKey(static_cast<WORD>(scan & 0xFF), (scan & 0x100) ? TShiftState(ssShift) : TShiftState(0));
  }
}

// The cursor is moved and the move pumped first, so that both button events land at screenPoint.
void SendInputClick(TPoint screenPoint) {
  SetCursorPos(screenPoint.X, screenPoint.Y);
  PumpUntilIdle();
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof(INPUT));
  PumpUntilIdle();
}

// Absolute mouse input spans 0 to 65535 across the primary screen: on a screen 1920 pixels wide, x
// 959 becomes MulDiv(959, 65535, 1919) = 32750. The move flag is always added, so the event also
// places the cursor.
INPUT MouseInputAt(DWORD flags, TPoint screenPoint) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  in.mi.dx = MulDiv(screenPoint.X, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = MulDiv(screenPoint.Y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return in;
}

// Sends one event and returns without pumping; the caller handles its result.
void SendInputMouse(DWORD flags, TPoint screenPoint) {
  INPUT in = MouseInputAt(flags, screenPoint);
  SendInput(1, &in, sizeof in);
}

namespace {
// Steps not yet run, shared by RunSteps and RunNextStep.
std::vector<std::function<void()>> gSteps;
// Each timer tick runs the first remaining step. The step is taken out of the list before it runs,
// so if it pumps messages and the timer fires again, the next step starts rather than the same
// one.
VOID CALLBACK RunNextStep(HWND, UINT, UINT_PTR, DWORD) {
  if (gSteps.empty()) return;
  auto step = std::move(gSteps.front());
  gSteps.erase(gSteps.begin());
  step();
}
}  // namespace

// A thread timer with no window calls RunNextStep every intervalMs while this pumps, so steps run
// even inside a modal loop that one of them starts. It waits up to 10 s for all steps and pumps
// 300 ms more for the last step's effects. Then it stops the timer and drops any steps left over.
void RunSteps(std::vector<std::function<void()>> steps, int intervalMs) {
  gSteps = std::move(steps);
  const UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(intervalMs), RunNextStep);
  PumpUntil([] { return gSteps.empty(); }, 10000);
  PumpUntilIdle(300);
  KillTimer(nullptr, timer);
  gSteps.clear();
}

// Replaces any OnShow handler the dialog had, and each show creates a new 50 ms timer. The first
// tick disables the timer before calling script, so the script runs once even when it pumps or
// opens further windows. ShowModal returns whatever result is set when the dialog closes.
TModalResult RunModal(TForm& dialog, std::function<void()> script) {
  dialog.OnShow = [&dialog, script](TObject*) {
    // The dialog owns the timer, so it goes with the dialog.
    auto* timer = new TTimer(&dialog);
    timer->SetInterval(50);
    timer->SetOnTimer([timer, script](TObject*) {
      timer->SetEnabled(false);
      script();
    });
  };
  return dialog.ShowModal();
}

// Empties the clipboard first, so no earlier format stays beside the stored CF_TEXT text.
void PutClipboardText(const std::string& text, HWND owner) {
  TClipboard clipboard(owner);
  clipboard.Clear();
  clipboard.SetData(CF_TEXT, text, true);
}

// UpdateWindow paints any invalid area at once and the pump handles what follows. The client
// rectangle, whose left and top are 0, then sets the bitmap size. GdiFlush finishes batched
// drawing before the pixels are read through Bits.
void CaptureToBitmap(TWinControl& control, TBitmap& bitmap) {
  HWND w = control.Handle();
  UpdateWindow(w);
  PumpUntilIdle();
  RECT r;
  GetClientRect(w, &r);
  bitmap.SetSize(r.right, r.bottom);
  BitBlt(bitmap.Canvas().Handle(), 0, 0, r.right, r.bottom, TWindowDC(w), 0, 0, SRCCOPY);
  GdiFlush();
  // Some system controls draw with an alpha byte set. In a saved picture, viewers that see alpha in
  // any pixel take every other pixel (alpha 0) as transparent and show a blank image: clear it all.
  if (uint32_t* bits = bitmap.Bits())
    for (size_t i = 0, n = static_cast<size_t>(r.right) * r.bottom; i < n; ++i) bits[i] &= 0x00FFFFFFu;
}

namespace {
std::string ScreenshotPath(const std::string& name) {
  const char* bin = std::getenv("MV_BINARY_DIR");
  // Outside ctest (no build folder named) the pictures go to the temporary folder, never the sources.
  std::string dir = bin ? std::string(bin) + "/screenshots"
                        : (std::filesystem::temp_directory_path() / "mv-screenshots").string();
  if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;  // Wine maps the Unix root to Z:
  std::filesystem::create_directories(dir);
  return dir + "/" + name + ".bmp";
}
}  // namespace

std::string CaptureToFile(TWinControl& control, const std::string& name) {
  std::string path = ScreenshotPath(name);
  TBitmap bitmap;
  CaptureToBitmap(control, bitmap);
  bitmap.SaveToFile(path);
  return path;
}

// RedrawWindow with RDW_UPDATENOW repaints the frame and all children before the copy. The window
// rectangle is in screen coordinates, so the copy reads the screen at that position, frame
// included.
std::string CaptureWindowToFile(HWND w, const std::string& name) {
  std::string path = ScreenshotPath(name);
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpUntilIdle();
  RECT r;
  GetWindowRect(w, &r);
  TBitmap bitmap;
  bitmap.SetSize(r.right - r.left, r.bottom - r.top);
  // From the screen: a dialog's controls are child windows that its own context would not show.
  BitBlt(bitmap.Canvas().Handle(), 0, 0, r.right - r.left, r.bottom - r.top, TWindowDC(), r.left, r.top, SRCCOPY);
  GdiFlush();
  if (uint32_t* bits = bitmap.Bits())
    for (size_t i = 0, n = static_cast<size_t>(r.right - r.left) * (r.bottom - r.top); i < n; ++i) bits[i] &= 0x00FFFFFFu;
  bitmap.SaveToFile(path);
  return path;
}

// The popup's whole window, frame included, is copied over the control's image at its offset from
// the control's client origin. A popup at screen (300, 200) over a client area that starts at
// (250, 150) lands at (50, 50), and whatever falls outside the bitmap is clipped.
std::string CaptureWithPopupToFile(TWinControl& control, HWND popup, const std::string& name) {
  std::string path = ScreenshotPath(name);
  TBitmap bitmap;
  CaptureToBitmap(control, bitmap);
  RECT r;
  GetWindowRect(popup, &r);
  POINT origin{0, 0};
  ClientToScreen(control.Handle(), &origin);
  {
    const TWindowDC dc(popup, TDCArea::Whole);
    BitBlt(bitmap.Canvas().Handle(), r.left - origin.x, r.top - origin.y, r.right - r.left, r.bottom - r.top, dc, 0,
           0, SRCCOPY);
  }
  GdiFlush();
  if (uint32_t* bits = bitmap.Bits())
    for (size_t i = 0, n = static_cast<size_t>(bitmap.Width()) * bitmap.Height(); i < n; ++i) bits[i] &= 0x00FFFFFFu;
  bitmap.SaveToFile(path);
  return path;
}

// Reads pixels as 0x00RRGGBB words in rows of Width, top row first; a point outside the bitmap, or
// a bitmap without bits, gives clNone. For 0x00336699 the result is red 0x33, green 0x66, blue
// 0x99.
TColor PixelOf(const TBitmap& bitmap, int x, int y) {
  if (!bitmap.Bits() || x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height()) return clNone;
  uint32_t p = bitmap.Bits()[static_cast<size_t>(y) * bitmap.Width() + x];
  return RGBColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Each common dialog shown takes the first remaining answer, whose result the dialog returns. A
// dialog with no answer left fails the test and returns false. The handler that was in place
// before is kept for the destructor.
DialogScript::DialogScript(std::vector<Answer> answers) : answers_(std::move(answers)) {
  previous_ = SetDialogHandler([this](TCommonDialog& dialog) {
    ++shown_;
    if (answers_.empty()) {
      ADD_FAILURE() << "unexpected dialog";
      return false;
    }
    Answer a = std::move(answers_.front());
    answers_.erase(answers_.begin());
    return a(dialog);
  });
}

// Fails the test when answers remain, then puts the earlier handler back.
DialogScript::~DialogScript() {
  EXPECT_TRUE(answers_.empty()) << answers_.size() << " dialog(s) expected but not shown";
  SetDialogHandler(std::move(previous_));
}

BitmapPrinter::BitmapPrinter(int pageWidth, int pageHeight, int pixelsPerInch)
    : width_(pageWidth), height_(pageHeight), ppi_(pixelsPerInch) {}

BitmapPrinter::~BitmapPrinter() = default;

// Pages are drawn on a memory device context compatible with the screen.
HDC BitmapPrinter::CreateDevice() { return CreateCompatibleDC(nullptr); }
void BitmapPrinter::ReleaseDevice(HDC dc) { DeleteDC(dc); }

// Each job starts with no pages and adds its title to JobTitles.
bool BitmapPrinter::StartJob(HDC) {
  pages_.clear();
  JobTitles.push_back(Title);
  return true;
}

// A new bitmap of the page size is selected into dc, and the object it replaces is kept in old_;
// pages_ owns the bitmap.
void BitmapPrinter::StartPage(HDC dc) {
  auto page = std::make_unique<TBitmap>();
  page->SetSize(width_, height_);
  old_ = SelectObject(dc, page->Handle());
  pages_.push_back(std::move(page));
}

// Restores the object selected before the page, so the page bitmap leaves dc, and flushes pending
// drawing into it. With old_ null, dc is left as it is.
void BitmapPrinter::EndPage(HDC dc) {
  if (old_) SelectObject(dc, old_);
  old_ = nullptr;
  GdiFlush();
}

// Ends the last page; an aborted job keeps no pages.
void BitmapPrinter::EndJob(HDC dc, bool aborted) {
  EndPage(dc);
  if (aborted) pages_.clear();
}

}  // namespace gui
