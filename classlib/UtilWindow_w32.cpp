/*
 * Creates a hidden message-only window of a class registered once, and hands each message it gets
 * to the stored handler, with the handler's exceptions held by GuardCallback.
 */
#include "classlib/UtilWindow.h"

#include "classlib/Application.h"
#include "classlib/ResStrings.h"

TUtilWindow::TUtilWindow(std::function<void(TMessage&)> handler) : handler_(std::move(handler)) {
  // The static initialiser registers the window class once, on the first construction.
  static const char* className = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MvUtilWindow";
    RegisterClassA(&wc);
    return "MvUtilWindow";
  }();
  handle_ = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  if (!handle_) throw EOutOfResources(FmtLoadStr(60052, {className}));
  // Until this pointer is stored, messages sent during CreateWindowExA find no object and go to
  // DefWindowProcA.
  SetWindowLongPtrA(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TUtilWindow::~TUtilWindow() {
  // The pointer is cleared first, so messages sent while the window is destroyed no longer reach
  // this object.
  SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
  DestroyWindow(handle_);
}

LRESULT CALLBACK TUtilWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<TUtilWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (!self || !self->handler_) return DefWindowProcA(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  bool handled = GuardCallback(
      [&] {
        self->handler_(m);
        return true;
      },
      true);
  (void)handled;
  // The handler sets m.Result; it stays 0 when the handler fails or leaves it unset.
  return m.Result;
}
