// A hidden message-only window whose messages go to a callable: the receiver of timers, posted
// messages and dialog notifications for objects that are not windows themselves. Its window
// procedure is an exception boundary like every control's.
#pragma once
#include <windows.h>

#include <functional>

#include "classlib/Controls.h"

class TUtilWindow {
public:
  explicit TUtilWindow(std::function<void(TMessage&)> handler);
  ~TUtilWindow();
  TUtilWindow(const TUtilWindow&) = delete;
  TUtilWindow& operator=(const TUtilWindow&) = delete;
  HWND Handle() const { return handle_; }

private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  std::function<void(TMessage&)> handler_;
  HWND handle_ = nullptr;
};
