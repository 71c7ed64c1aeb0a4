#include "classlib/Application.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "classlib/ActnList.h"
#include "classlib/AnsiText.h"
#include "classlib/DragControl.h"
#include "classlib/MsgBox.h"
#include "classlib/Report.h"
#include "classlib/SysUtils.h"
#include "classlib/WinGuards.h"

namespace {
enum HintTimerKind { htShow = 1, htHide = 2 };

bool applicationGone = false, screenGone = false;
}  // namespace

template <>
TApplication* TGlobalRef<TApplication>::Get() {
  if (applicationGone) return nullptr;
  static TApplication app;
  return &app;
}

template <>
TScreen* TGlobalRef<TScreen>::Get() {
  if (screenGone) return nullptr;
  static TScreen screen;
  return &screen;
}

VOID CALLBACK HintTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback([] {
    Application->HintTimerExpired();
    return 0;
  }, 0);
}

// ---- TApplication ----

TApplication::TApplication() : TComponent(nullptr) {
  // Problems the model reports are shown as message boxes, unless someone chose otherwise first.
  TReportHandler installed = SetReportHandler(ShowReport);
  if (installed) SetReportHandler(std::move(installed));
}

TApplication::~TApplication() {
  StopHintTimer();
  hooks_.clear();
  hintWindow_.reset();
  // Controls freed after this point (at the very end of the program) find no application.
  applicationGone = true;
}

void TApplication::SetMainForm(TCustomForm* form) { mainForm_ = form; }

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  SetMsgBoxDefaultCaption(title);
}

void TApplication::Run() {
  if (mainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

void TApplication::Terminate() {
  if (terminated_) return;
  terminated_ = true;
  PostQuitMessage(0);
}

void TApplication::CancelTerminate() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  terminated_ = false;
}

void TApplication::HandleMessage() {
  if (!ProcessMessage()) {
    Idle();
    if (!terminated_) WaitMessage();
  }
}

void TApplication::ProcessMessages() {
  while (ProcessMessage()) {
  }
}

namespace {

bool IsCharMessage(const MSG& msg) { return msg.message == WM_CHAR || msg.message == WM_SYSCHAR; }

// A typed character to a window that takes the program's bytes: its UTF-8 bytes one by one (a pair
// of surrogates waits for its second half). The system would give an ANSI window the character in
// the keyboard's code page, without the characters that code page lacks.
void DispatchCharBytes(const MSG& msg) {
  static wchar_t high = 0;
  const auto unit = static_cast<wchar_t>(msg.wParam);
  if (IS_HIGH_SURROGATE(unit)) {
    high = unit;
    return;
  }
  std::wstring character(1, unit);
  if (IS_LOW_SURROGATE(unit)) {
    if (!high) return;
    character.insert(character.begin(), high);
  }
  high = 0;
  for (char byte : ToAnsi(character)) {
    MSG one = msg;
    one.wParam = static_cast<unsigned char>(byte);
    DispatchMessageA(&one);
  }
}

}  // namespace

bool TApplication::ProcessMessage() {
  MSG msg;
  // As UTF-16: a character that the keyboard's ANSI code page lacks is still whole here.
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  // A released form goes here, outside any of its own window procedure's calls.
  if (msg.message == CM_RELEASE) {
    if (auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(msg.hwnd))) {
      delete form;
      return true;
    }
  }
  try {
    bool handled = false;
    Fire(OnMessage, msg, handled);
    if (handled) return true;
    if (hintShowing_ && (msg.message == WM_KEYDOWN || msg.message == WM_LBUTTONDOWN ||
                         msg.message == WM_RBUTTONDOWN || msg.message == WM_MBUTTONDOWN ||
                         msg.message == WM_NCLBUTTONDOWN))
      CancelHint();
    if (TDragManager::Active() && TDragManager::HandleMessage(msg)) return true;
    if (IsMDIMsg(msg)) return true;
    if (IsKeyMsg(msg)) return true;
    for (HWND d : dialogWindows_)
      if (IsWindow(d) && IsDialogMessageW(d, &msg)) return true;
  } catch (...) {
    HandleException(this);
    return true;
  }
  TranslateMessage(&msg);
  if (IsCharMessage(msg) && TextIsUtf8() && msg.hwnd && GetPropA(msg.hwnd, kUtf8CharsProp)) DispatchCharBytes(msg);
  else DispatchMessageW(&msg);  // an ANSI window gets it converted as the system converts it
  return true;
}

// The system keys of MDI children (Ctrl+F4 closes, Ctrl+F6 moves on) in a frame form's window.
bool TApplication::IsMDIMsg(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  auto* frame = dynamic_cast<TCustomForm*>(TWinControl::FindControl(root));
  return frame && frame->ClientHandle() && frame->ActiveMDIChild() && TranslateMDISysAccel(frame->ClientHandle(), &msg);
}

// Keys go to their control as CN_ messages first (shortcuts, dialog keys); true when used up there.
bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  TWinControl* control = nullptr;
  for (HWND w = msg.hwnd; w && !control; w = GetParent(w)) control = TWinControl::FindControl(w);
  if (!control) return false;
  return control->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

void TApplication::Idle() {
  // The hint goes when the mouse has left every window of the program: asked while a control is
  // under the mouse, and the window under the point only when the mouse has moved since it was last
  // asked (or another control came under it). The window under a point gets a hit test through the
  // window hooks: the two questions cost some eight requests to the Wine server at every idle
  // moment, which a held key meets at every key.
  POINT p;
  if (mouseControl_ && GetCursorPos(&p) && (p.x != idlePoint_.X || p.y != idlePoint_.Y || mouseControl_ != idleControl_)) {
    idlePoint_ = {p.x, p.y};
    idleControl_ = mouseControl_;
    HWND w = WindowFromPoint(p);
    if (!w || !TWinControl::FindControl(w)) SetControlUnderMouse(nullptr);
  }
  bool done = true;
  Fire(OnIdle, this, done);
  for (TActionList* list : std::vector<TActionList*>(TActionList::AllLists())) {
    auto& all = TActionList::AllLists();
    if (std::find(all.begin(), all.end(), list) != all.end()) list->UpdateActions();
  }
}

void TApplication::HandleException(TObject* sender) {
  std::exception_ptr current = std::current_exception();
  if (!current) return;  // called outside a catch block: nothing to show
  try {
    std::rethrow_exception(current);
  } catch (const std::exception& e) {
    if (OnException) OnException(sender, e);
    else ShowException(e);
  } catch (...) {
    Exception e("Unknown error");
    if (OnException) OnException(sender, e);
    else ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& e) {
  std::string text = e.what();
  if (!text.empty() && text.back() != '.') text += '.';
  MsgBox(text, title_, mb::OK | mb::IconError);
}

HWND TApplication::Handle() {
  if (!window_) window_ = std::make_unique<TUtilWindow>([this](TMessage& m) { AppWndProc(m); });
  return window_->Handle();
}

void TApplication::AppWndProc(TMessage& m) {
  std::vector<std::pair<int, TWindowHook>> hooks = hooks_;  // a hook may unhook itself
  for (auto& h : hooks)
    if (h.second(m)) return;
  if (m.Msg < CM_BASE) m.Result = DefWindowProcA(window_->Handle(), m.Msg, m.WParam, m.LParam);
}

int TApplication::HookMainWindow(TWindowHook hook) {
  hooks_.emplace_back(nextHookId_, std::move(hook));
  return nextHookId_++;
}

void TApplication::UnhookMainWindow(int id) {
  hooks_.erase(std::remove_if(hooks_.begin(), hooks_.end(), [id](auto& h) { return h.first == id; }),
               hooks_.end());
}

void TApplication::AppActivated(bool active) {
  if (active == active_) return;
  active_ = active;
  if (!hooks_.empty()) SendMessageA(Handle(), active ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
  if (!active) CancelHint();
  Fire(active ? OnActivate : OnDeactivate, this);
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Fire(OnHint, this);
}

void TApplication::AddDialogWindow(HWND window) { dialogWindows_.push_back(window); }

void TApplication::RemoveDialogWindow(HWND window) {
  dialogWindows_.erase(std::remove(dialogWindows_.begin(), dialogWindows_.end(), window), dialogWindows_.end());
}

void TApplication::ControlDestroyed(TControl* control) {
  if (control == mouseControl_) mouseControl_ = nullptr;
  if (control == hintControl_) {
    hintControl_ = nullptr;
    CancelHint();
  }
  if (control == mainForm_) mainForm_ = nullptr;
  // Freed by someone else (a form's owner, a test): it is no longer ours to free.
  if (hintWindow_ && control == hintWindow_.get()) (void)hintWindow_.release();
}

// The control under the mouse: windowed controls report moves; their graphic children count too.
void TApplication::MouseMoved(HWND window, TPoint screenPos) {
  TWinControl* w = TWinControl::FindControl(window);
  if (!w) return;
  TControl* c = w;
  TPoint local = w->ScreenToClient(screenPos);
  if (TControl* g = w->ControlAtPos(local, true)) c = g;
  if (w->MouseCapture() && mouseControl_) c = mouseControl_;
  SetControlUnderMouse(c);
}

void TApplication::SetControlUnderMouse(TControl* control) {
  if (control == mouseControl_) return;
  if (mouseControl_) mouseControl_->Perform(CM_MOUSELEAVE);
  mouseControl_ = control;
  if (control) control->Perform(CM_MOUSEENTER);
  // Hints: a new control starts the wait (short when a hint is showing already).
  TControl* hc = control;
  while (hc && GetShortHint(hc->Hint()).empty() && GetLongHint(hc->Hint()).empty()) hc = hc->Parent();
  SetHint(hc ? GetLongHint(hc->Hint()) : std::string());
  if (hc == hintControl_) return;
  bool wasShowing = hintShowing_;
  CancelHint();
  hintControl_ = hc;
  if (hc && ShowHint && hc->ShowHint() && !GetShortHint(hc->Hint()).empty())
    StartHintTimer(wasShowing ? HintShortPause : HintPause, htShow);
}

void TApplication::StartHintTimer(int delay, int kind) {
  StopHintTimer();
  hintTimerKind_ = kind;
  hintTimer_ = SetTimer(nullptr, 0, static_cast<UINT>(std::max(delay, 1)), HintTimerProc);
}

void TApplication::StopHintTimer() {
  if (hintTimer_) KillTimer(nullptr, hintTimer_);
  hintTimer_ = 0;
}

void TApplication::HintTimerExpired() {
  int kind = hintTimerKind_;
  StopHintTimer();
  if (kind == htHide) {
    CancelHint();
    return;
  }
  POINT p;
  GetCursorPos(&p);
  ActivateHint({p.x, p.y});
}

void TApplication::ActivateHint(TPoint cursorPos) {
  TControl* c = hintControl_;
  if (!c || !c->Showing()) return;
  std::string text = GetShortHint(c->Hint());
  if (text.empty()) return;
  // The control may change the text or refuse the hint.
  if (c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&text)) != 0) return;
  if (!hintWindow_) hintWindow_ = std::make_unique<THintWindow>(nullptr);
  hintWindow_->SetColor(HintColor);
  TRect r = hintWindow_->CalcHintRect(Screen->Width() / 3, text);
  r.Offset(cursorPos.X, cursorPos.Y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4);
  hintWindow_->ActivateHint(r, text);
  hintShowing_ = true;
  if (HintHidePause > 0) StartHintTimer(HintHidePause, htHide);
}

void TApplication::CancelHint() {
  StopHintTimer();
  if (hintWindow_) hintWindow_->ReleaseHandle();
  hintShowing_ = false;
}

THintWindow* TApplication::HintWindow() const { return hintShowing_ ? hintWindow_.get() : nullptr; }

// ---- TScreen ----

namespace {
int CALLBACK AddFontName(const LOGFONTA* f, const TEXTMETRICA*, DWORD, LPARAM lp) {
  return GuardCallback(
      [&] {
        auto* list = reinterpret_cast<TStringList*>(lp);
        std::string name = f->lfFaceName;
        if (!name.empty() && name[0] != '@' && list->IndexOf(name) < 0) list->Add(name);
        return 1;
      },
      0);
}
}  // namespace

TScreen::TScreen() : TComponent(nullptr) {
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof(ncm);
  if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) hintFont_.SetFromLogFont(ncm.lfStatusFont);
}

TScreen::~TScreen() {
  for (auto& c : cursors_) DestroyCursor(c.second);
  screenGone = true;
}

HCURSOR TScreen::Cursors(TCursor id) const {
  for (auto& c : cursors_)
    if (c.first == id) return c.second;
  static const struct {
    TCursor id;
    int sys;
  } system[] = {{crArrow, 32512},     {crDefault, 32512},  {crIBeam, 32513},   {crHourGlass, 32514},
                {crCross, 32515},     {crUpArrow, 32516},  {crSizeNWSE, 32642}, {crSizeNESW, 32643},
                {crSizeWE, 32644},    {crSizeNS, 32645},   {crSizeAll, 32646}, {crNo, 32648},
                {crHandPoint, 32649}, {crAppStart, 32650}, {crHelp, 32651},    {crHSplit, 32644},
                {crVSplit, 32645},    {crDrag, 32512},     {crNoDrop, 32648},  {crMultiDrag, 32512},
                {crSQLWait, 32514}};
  if (id == crNone) return nullptr;
  for (auto& s : system)
    if (s.id == id) return LoadCursorA(nullptr, MAKEINTRESOURCEA(s.sys));
  return LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
}

void TScreen::SetCursors(TCursor id, HCURSOR cursor) {
  for (auto& c : cursors_) {
    if (c.first == id) {
      if (c.second != cursor) DestroyCursor(c.second);
      c.second = cursor;
      return;
    }
  }
  if (cursor) cursors_.emplace_back(id, cursor);
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  // Shown at once, not only with the next mouse move.
  POINT p;
  GetCursorPos(&p);
  if (cursor != crDefault) ::SetCursor(Cursors(cursor));
  else SetCursorPos(p.x, p.y);
}

TStrings& TScreen::Fonts() {
  if (!fonts_) {
    fonts_ = std::make_unique<TStringList>();
    TWindowDC screen;
    LOGFONTA lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(screen, &lf, AddFontName, reinterpret_cast<LPARAM>(fonts_.get()), 0);
    fonts_->SetSorted(true);
  }
  return *fonts_;
}

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (activeForm_ == form) {
    activeForm_ = nullptr;
    activeControl_ = nullptr;
  }
}

void TScreen::SetActive(TCustomForm* form, TWinControl* control) {
  if (form) activeForm_ = form;
  activeControl_ = control;
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::WorkAreaRect() const {
  RECT r{0, 0, Width(), Height()};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return {r.left, r.top, r.right, r.bottom};
}

namespace {
BOOL CALLBACK AddMonitor(HMONITOR h, HDC, LPRECT, LPARAM lp) {
  return GuardCallback(
      [&] {
        reinterpret_cast<std::vector<HMONITOR>*>(lp)->push_back(h);
        return TRUE;
      },
      FALSE);
}
TMonitor MonitorInfo(HMONITOR h) {
  TMonitor m;
  MONITORINFO mi{};
  mi.cbSize = sizeof(mi);
  if (!h || !GetMonitorInfoA(h, &mi)) return m;
  m.Handle = h;
  m.BoundsRect = {mi.rcMonitor.left, mi.rcMonitor.top, mi.rcMonitor.right, mi.rcMonitor.bottom};
  m.WorkareaRect = {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  m.Primary = (mi.dwFlags & MONITORINFOF_PRIMARY) != 0;
  return m;
}
std::vector<HMONITOR> AllMonitors() {
  std::vector<HMONITOR> v;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&v));
  return v;
}
}  // namespace

int TScreen::MonitorCount() const { return static_cast<int>(AllMonitors().size()); }

TMonitor TScreen::Monitors(int index) const {
  auto v = AllMonitors();
  if (index < 0 || index >= static_cast<int>(v.size())) return {};
  return MonitorInfo(v[static_cast<size_t>(index)]);
}

TMonitor TScreen::MonitorFromPoint(TPoint p) const {
  return MonitorInfo(::MonitorFromPoint(POINT{p.X, p.Y}, MONITOR_DEFAULTTONEAREST));
}

TMonitor TScreen::MonitorFromWindow(HWND window) const {
  return MonitorInfo(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}
