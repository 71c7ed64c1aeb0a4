// The application: the message loop of the user-interface thread, idle processing (action updates,
// hints), activation, title and icon, and the one place where exceptions from callbacks are shown.
// The screen: cursors, fonts, the active form and control, the work area and the monitors.
#pragma once
#include "classlib/Forms.h"
#include "classlib/StringList.h"
#include "classlib/UtilWindow.h"

using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
public:
  TApplication();
  ~TApplication() override;

  // The first form handed to Run, or set here; closing it ends the application.
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* form);
  // Shows the main form and handles messages until Terminate.
  void Run();
  // Handles one message; when there is none, runs the idle processing and waits for one.
  void HandleMessage();
  // Handles the messages that are waiting, then returns.
  void ProcessMessages();
  // Handles one message if there is one; false when the queue was empty.
  bool ProcessMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Takes back a Terminate (and its quit message) so that loops run again.
  void CancelTerminate();
  // Runs the idle processing now (what HandleMessage does before it waits).
  void Idle();

  // Called inside a catch block: OnException, else the message box with the exception's text.
  void HandleException(TObject* sender);
  void ShowException(const std::exception& e);

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  HICON Icon = nullptr;
  // One of the program's windows is the active window.
  bool Active() const { return active_; }

  // ---- Hints ----
  const std::string& Hint() const { return hint_; }
  // Sets the status hint (the long part of the control's hint) and fires OnHint.
  void SetHint(const std::string& hint);
  bool ShowHint = true;
  int HintPause = 500, HintShortPause = 50, HintHidePause = 2500;
  TColor HintColor = clInfoBk;
  // Hides the hint window and restarts the wait.
  void CancelHint();
  // The hint window on screen now, or nullptr.
  THintWindow* HintWindow() const;
  // Shows the hint of the control under this screen point now.
  void ActivateHint(TPoint cursorPos);

  // The application's hidden window (made on first use). Hooks see every message it gets, among
  // them CM_ACTIVATE and CM_DEACTIVATE when the program is activated or left; a hook that returns
  // true has handled the message.
  HWND Handle();
  using TWindowHook = std::function<bool(TMessage& Message)>;
  int HookMainWindow(TWindowHook hook);
  void UnhookMainWindow(int id);

  TMessageEvent OnMessage;
  TIdleEvent OnIdle;
  TExceptionEvent OnException;
  TNotifyEvent OnActivate, OnDeactivate, OnHint;

  // Called by the forms when the program's activation changes.
  void AppActivated(bool active);
  // Modeless dialog windows get their keyboard navigation from the loop while they are registered.
  void AddDialogWindow(HWND window);
  void RemoveDialogWindow(HWND window);
  // A control goes: the application forgets it.
  void ControlDestroyed(TControl* control);
  // Called with every mouse move (to follow the control under the mouse for hints).
  void MouseMoved(HWND window, TPoint screenPos);

private:
  bool IsKeyMsg(MSG& msg);
  bool IsMDIMsg(MSG& msg);
  void HintTimerExpired();
  void StartHintTimer(int delay, int kind);
  void StopHintTimer();
  void SetControlUnderMouse(TControl* control);
  void AppWndProc(TMessage& m);
  std::unique_ptr<TUtilWindow> window_;
  std::vector<std::pair<int, TWindowHook>> hooks_;
  int nextHookId_ = 1;
  std::vector<HWND> dialogWindows_;
  TCustomForm* mainForm_ = nullptr;
  bool terminated_ = false, active_ = false;
  std::string title_, hint_;
  TControl* mouseControl_ = nullptr;
  // Where the mouse was, and the control under it, when the idle processing last asked for the
  // window under it (only compared, never used).
  TPoint idlePoint_{-1, -1};
  const TControl* idleControl_ = nullptr;
  TControl* hintControl_ = nullptr;
  std::unique_ptr<THintWindow> hintWindow_;
  bool hintShowing_ = false;
  UINT_PTR hintTimer_ = 0;
  int hintTimerKind_ = 0;
  friend VOID CALLBACK HintTimerProc(HWND, UINT, UINT_PTR, DWORD);
};

struct TMonitor {
  HMONITOR Handle = nullptr;
  TRect BoundsRect, WorkareaRect;
  bool Primary = false;
};

class TScreen : public TComponent {
public:
  TScreen();
  ~TScreen() override;

  // The cursor of an id: the system's cursors under negative ids, the program's own under the
  // positive ids it sets. An unknown id gives the arrow.
  HCURSOR Cursors(TCursor id) const;
  // Registers a cursor under a program id (taken over and destroyed at the end).
  void SetCursors(TCursor id, HCURSOR cursor);
  // A cursor for the whole program (crDefault: every control shows its own).
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  // Names of the installed screen fonts, sorted; built on first use.
  TStrings& Fonts();
  TFont& HintFont() { return hintFont_; }

  TWinControl* ActiveControl() const { return activeControl_; }
  TCustomForm* ActiveForm() const { return activeForm_; }
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int index) const { return forms_.at(static_cast<size_t>(index)); }

  int Width() const;
  int Height() const;
  int PixelsPerInch() const { return TFont::ScreenPixelsPerInch(); }
  // The primary monitor's area without the task bar.
  TRect WorkAreaRect() const;
  int MonitorCount() const;
  TMonitor Monitors(int index) const;
  TMonitor MonitorFromPoint(TPoint p) const;
  TMonitor MonitorFromWindow(HWND window) const;

private:
  friend class TCustomForm;
  friend class TWinControl;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void SetActive(TCustomForm* form, TWinControl* control);
  std::vector<std::pair<TCursor, HCURSOR>> cursors_;
  TCursor cursor_ = crDefault;
  std::unique_ptr<TStringList> fonts_;
  TFont hintFont_;
  std::vector<TCustomForm*> forms_;
  TWinControl* activeControl_ = nullptr;
  TCustomForm* activeForm_ = nullptr;
};

// The one application and screen of the program. They come into being on first use (so code that
// runs while the program's units start may use them) and are gone at the very end, where they
// convert to nullptr: code that may run that late asks "if (Application)" first.
template <class T>
class TGlobalRef {
public:
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  operator T*() const { return Get(); }
  static T* Get();
};
template <>
TApplication* TGlobalRef<TApplication>::Get();
template <>
TScreen* TGlobalRef<TScreen>::Get();
inline constexpr TGlobalRef<TApplication> Application{};
inline constexpr TGlobalRef<TScreen> Screen{};

// For code outside the window procedures (hooks, timer callbacks, COM entry points): runs f and hands
// any exception to Application->HandleException; returns fallback then.
template <class R, class F>
R GuardCallback(F&& f, R fallback) noexcept {
  try {
    return f();
  } catch (...) {
    try {
      Application->HandleException(nullptr);
    } catch (...) {
    }
    return fallback;
  }
}
