// Win32 guards: every context, selected object, saved context state, redraw lock and owned handle
// the program takes is given back by the destructor of one of these, so no path out of a scope
// (an exception from a paint handler among them) leaks a handle or leaves a context changed.
// Windowless guards (scope exit, value restorer, update bracket) are in Guards.h.
#pragma once
#include <windows.h>

#include <utility>

#include "classlib/Guards.h"

// ---- Owned handles, closed by their traits' Close. ----

template <class Traits>
class TOwnedHandle {
public:
  using Handle = typename Traits::Handle;
  TOwnedHandle() = default;
  explicit TOwnedHandle(Handle handle) : handle_(handle) {}
  ~TOwnedHandle() { Reset(); }
  TOwnedHandle(TOwnedHandle&& other) noexcept : handle_(other.Release()) {}
  TOwnedHandle& operator=(TOwnedHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TOwnedHandle(const TOwnedHandle&) = delete;
  TOwnedHandle& operator=(const TOwnedHandle&) = delete;

  Handle Get() const { return handle_; }
  bool Valid() const { return handle_ != Traits::Invalid(); }
  explicit operator bool() const { return Valid(); }
  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Traits::Invalid()); }
  void Reset(Handle handle = Traits::Invalid()) {
    Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

private:
  Handle handle_ = Traits::Invalid();
};

template <class H>
struct TGdiObjectTraits {
  using Handle = H;
  static H Invalid() { return nullptr; }
  static void Close(H h) { DeleteObject(h); }
};
struct TMemoryDCTraits {
  using Handle = HDC;
  static HDC Invalid() { return nullptr; }
  static void Close(HDC h) { DeleteDC(h); }
};
// Handles whose "none" is nullptr (processes, threads, events).
struct TKernelHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
// Handles whose "none" is INVALID_HANDLE_VALUE (files).
struct TFileHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct TFindHandleTraits {
  using Handle = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { FindClose(h); }
};
struct TRegKeyTraits {
  using Handle = HKEY;
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};

// A pen, brush, font, bitmap or region made by the program and deleted at the end.
template <class H>
using TGdiObject = TOwnedHandle<TGdiObjectTraits<H>>;
// A context made with CreateCompatibleDC or CreateDC.
using TMemoryDC = TOwnedHandle<TMemoryDCTraits>;
using TKernelHandle = TOwnedHandle<TKernelHandleTraits>;
using TFileHandle = TOwnedHandle<TFileHandleTraits>;
using TFindHandle = TOwnedHandle<TFindHandleTraits>;
using TRegKey = TOwnedHandle<TRegKeyTraits>;

// ---- Taken states, given back at the end of the scope. ----

// Which part of a window a context draws on: the client area, or the whole window with its frame
// and caption (for painting the non-client parts).
enum class TDCArea { Client, Whole };

// The context of a window (the screen's for nullptr): GetDC (or GetWindowDC) now, ReleaseDC at the end.
class TWindowDC {
public:
  explicit TWindowDC(HWND window = nullptr, TDCArea area = TDCArea::Client)
      : window_(window), dc_(area == TDCArea::Whole ? GetWindowDC(window) : GetDC(window)) {}
  ~TWindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Handle() const { return dc_; }
  operator HDC() const { return dc_; }

private:
  HWND window_;
  HDC dc_;
};

// BeginPaint now, EndPaint at the end: the invalid region is validated whatever the painting did.
class TPaintScope {
public:
  explicit TPaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~TPaintScope() { EndPaint(window_, &paint_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Handle() const { return dc_; }
  operator HDC() const { return dc_; }
  const RECT& PaintRect() const { return paint_.rcPaint; }

private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_ = nullptr;
};

// SaveDC now, RestoreDC at the end: clipping, origin, modes and selections set meanwhile go.
class TSavedDC {
public:
  explicit TSavedDC(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~TSavedDC() {
    if (saved_) RestoreDC(dc_, saved_);
  }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

private:
  HDC dc_;
  int saved_;
};

// Selects an object into a context and selects the old one back at the end.
class TSelectedObject {
public:
  TSelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~TSelectedObject() {
    if (old_) SelectObject(dc_, old_);
  }
  TSelectedObject(const TSelectedObject&) = delete;
  TSelectedObject& operator=(const TSelectedObject&) = delete;

private:
  HDC dc_;
  HGDIOBJ old_;
};

// A window that does not redraw while it is refilled; it redraws once at the end.
class TRedrawBracket {
public:
  explicit TRedrawBracket(HWND window) : window_(window) { SendMessageA(window_, WM_SETREDRAW, FALSE, 0); }
  ~TRedrawBracket() {
    SendMessageA(window_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(window_, nullptr, TRUE);
  }
  TRedrawBracket(const TRedrawBracket&) = delete;
  TRedrawBracket& operator=(const TRedrawBracket&) = delete;

private:
  HWND window_;
};

// SetErrorMode for the scope (no "insert a disk" box while probing drives and paths).
class TErrorModeScope {
public:
  explicit TErrorModeScope(UINT mode) : old_(SetErrorMode(mode)) { SetErrorMode(old_ | mode); }
  ~TErrorModeScope() { SetErrorMode(old_); }
  TErrorModeScope(const TErrorModeScope&) = delete;
  TErrorModeScope& operator=(const TErrorModeScope&) = delete;

private:
  UINT old_;
};
