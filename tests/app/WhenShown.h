// A script run on a form that a modal loop shows, for the main window's tests.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "classlib/Controls.h"

// Runs a script on the first form of type F that becomes the active window, from a thread timer that
// fires inside whatever modal loop shows it.
class WhenShown {
public:
  template <class F>
  static std::unique_ptr<WhenShown> Form(std::function<void(F&)> script) {
    auto w = std::unique_ptr<WhenShown>(new WhenShown);
    w->step_ = [script](HWND active) {
      auto* form = dynamic_cast<F*>(TWinControl::FindControl(active));
      if (!form || !form->Visible()) return false;
      script(*form);
      return true;
    };
    current_ = w.get();
    w->timer_ = SetTimer(nullptr, 0, 40, &WhenShown::Tick);
    return w;
  }
  ~WhenShown() {
    if (timer_) KillTimer(nullptr, timer_);
    if (current_ == this) current_ = nullptr;
  }
  bool Ran() const { return ran_; }

private:
  WhenShown() = default;
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    WhenShown* w = current_;
    if (!w || w->ran_ || id != w->timer_) return;
    if (w->step_(GetActiveWindow())) {
      w->ran_ = true;
      KillTimer(nullptr, w->timer_);
      w->timer_ = 0;
    }
  }
  std::function<bool(HWND)> step_;
  UINT_PTR timer_ = 0;
  bool ran_ = false;
  static inline WhenShown* current_ = nullptr;
};
