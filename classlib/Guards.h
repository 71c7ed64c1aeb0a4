// Guards for taken state that must be given back however a scope is left (return or exception):
// a scope exit, a value restored on exit, and the update bracket of anything with BeginUpdate and
// EndUpdate. The Win32 guards (contexts, paint, selected objects, owned handles) are in WinGuards.h.
#pragma once
#include <exception>
#include <utility>

// Runs a function when the scope ends, unless dismissed first. The function must not throw.
template <class F>
class TScopeExit {
public:
  explicit TScopeExit(F f) : f_(std::move(f)) {}
  ~TScopeExit() {
    if (armed_) f_();
  }
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  // The function will not run (the work it would undo has been kept).
  void Dismiss() { armed_ = false; }

private:
  F f_;
  bool armed_ = true;
};
template <class F>
TScopeExit(F) -> TScopeExit<F>;

// Sets a variable for the scope and puts its old value back at the end.
template <class T>
class TValueRestorer {
public:
  explicit TValueRestorer(T& target) : target_(target), saved_(target) {}
  TValueRestorer(T& target, T value) : target_(target), saved_(std::move(target)) { target_ = std::move(value); }
  ~TValueRestorer() { target_ = std::move(saved_); }
  TValueRestorer(const TValueRestorer&) = delete;
  TValueRestorer& operator=(const TValueRestorer&) = delete;

private:
  T& target_;
  T saved_;
};

// BeginUpdate now, EndUpdate at the end of the scope: a list (or any model) locked for a bulk change
// is unlocked again even when the change throws. EndUpdate fires change events, whose handlers may
// throw: on a normal exit that exception goes on to the caller; while another one is on its way
// out, the first one wins.
template <class T>
class TUpdateBracket {
public:
  explicit TUpdateBracket(T& target) : target_(target), exceptions_(std::uncaught_exceptions()) {
    target_.BeginUpdate();
  }
  ~TUpdateBracket() noexcept(false) {
    if (std::uncaught_exceptions() == exceptions_) {
      target_.EndUpdate();
      return;
    }
    try {
      target_.EndUpdate();
    } catch (...) {
    }
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

private:
  T& target_;
  int exceptions_;
};
