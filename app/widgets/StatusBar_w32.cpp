/*
 * Draws a status bar made of typed panels and keeps three kinds of panel current. Lock panels
 * follow their key through a keyboard hook of this thread shared by all bars, or through the
 * optional monitor library, which posts a registered message to each registered bar window. Date,
 * time and endless-gauge panels share one timer per collection, whose interval follows the fastest
 * panel that needs it. EnterServices and LeaveServices pair every one of these registrations and
 * are called around each change of type, enabled state or gauge style. At the end of the run a
 * static object checks that the hook and the timer bookkeeping are clear, then removes whatever is
 * left.
 */
#include "app/widgets/StatusBar.h"

#include <windows.h>

#include "classlib/WinGuards.h"

#include <algorithm>

#include "classlib/Application.h"
#include "classlib/ResStrings.h"

namespace {

// ---- The keyboard hook of the user-interface thread, shared by every bar ----

HHOOK g_keyboardHook = nullptr;
// The lock panels of all bars that the hook redraws. Each panel is held once.
std::vector<TsbStatusPanel*> g_hookPanels;
// Set when the program is deactivated; the next hook call then redraws every lock panel instead of
// only those of the key pressed.
bool g_refreshAll = false;

bool IsLockType(TsbStatusPanelType t) {
  return t == TsbStatusPanelType::sptCapsLock || t == TsbStatusPanelType::sptNumLock ||
         t == TsbStatusPanelType::sptScrollLock;
}
bool IsTimeType(TsbStatusPanelType t) {
  return t == TsbStatusPanelType::sptTime || t == TsbStatusPanelType::sptDateTime ||
         t == TsbStatusPanelType::sptTimeDate;
}
bool IsDateTimeType(TsbStatusPanelType t) { return t == TsbStatusPanelType::sptDate || IsTimeType(t); }

int LockKeyOf(TsbStatusPanelType t) {
  switch (t) {
    case TsbStatusPanelType::sptNumLock: return VK_NUMLOCK;
    case TsbStatusPanelType::sptScrollLock: return VK_SCROLL;
    // Any type other than Num Lock and Scroll Lock maps to Caps Lock.
    default: return VK_CAPITAL;
  }
}
TsbStatusPanelType LockTypeOf(WPARAM key) {
  if (key == VK_NUMLOCK) return TsbStatusPanelType::sptNumLock;
  if (key == VK_SCROLL) return TsbStatusPanelType::sptScrollLock;
  return TsbStatusPanelType::sptCapsLock;
}

LRESULT CALLBACK KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  // A negative code must go straight on to the next hook without processing.
  if (code >= 0) {
    GuardCallback<int>(
        [&] {
          if (g_refreshAll) {
            g_refreshAll = false;
            // A copy is iterated, so a change of the list during the redraws does not disturb the
            // loop.
            for (TsbStatusPanel* p : std::vector<TsbStatusPanel*>(g_hookPanels)) p->Redraw();
          } else if ((wParam == VK_CAPITAL || wParam == VK_NUMLOCK || wParam == VK_SCROLL) &&
                     (static_cast<DWORD>(lParam) & 0xC0000000u) == 0) {
            // A fresh key-down only: holding the key down repeats it without toggling anything.
            TsbStatusPanelType type = LockTypeOf(wParam);
            for (TsbStatusPanel* p : std::vector<TsbStatusPanel*>(g_hookPanels))
              if (p->PanelType() == type) p->Redraw();
          }
          return 0;
        },
        0);
  }
  // The key is always passed on, so other hooks and the window still receive it.
  return CallNextHookEx(g_keyboardHook, code, wParam, lParam);
}

void HookRegister(TsbStatusPanel* panel) {
  if (std::find(g_hookPanels.begin(), g_hookPanels.end(), panel) != g_hookPanels.end()) return;
  g_hookPanels.push_back(panel);
  if (!g_keyboardHook)
    g_keyboardHook = SetWindowsHookExA(WH_KEYBOARD, KeyboardHookProc, nullptr, GetCurrentThreadId());
}

// Unknown panels are ignored, since LeaveServices calls this for every panel. The hook goes when
// the last panel leaves.
void HookUnregister(TsbStatusPanel* panel) {
  auto it = std::find(g_hookPanels.begin(), g_hookPanels.end(), panel);
  if (it == g_hookPanels.end()) return;
  g_hookPanels.erase(it);
  if (g_hookPanels.empty() && g_keyboardHook) {
    UnhookWindowsHookEx(g_keyboardHook);
    g_keyboardHook = nullptr;
  }
}

// ---- The optional keyboard-lock monitor library ----

using TRegisterKeyboardHook = UINT(WINAPI*)(HWND);
using TDeregisterKeyboardHook = void(WINAPI*)(HWND);
HMODULE g_library = nullptr;
TRegisterKeyboardHook g_registerHook = nullptr;
TDeregisterKeyboardHook g_deregisterHook = nullptr;
// The bar windows registered with the library, deregistered again before it is freed.
std::vector<HWND> g_libraryWindows;

bool LoadMonitorLibrary() {
  if (g_library) return true;
  {
    // Suppresses the system's error dialog while the library is looked for.
    TErrorModeScope quiet(SEM_NOOPENFILEERRORBOX);
    g_library = LoadLibraryA(TsbStatusBar::kMonitorLibrary);
  }
  if (!g_library) return false;
  // Either export may be missing; the pointers then stay null, every caller checks them, and the
  // library still counts as loaded.
  g_registerHook = reinterpret_cast<TRegisterKeyboardHook>(
      reinterpret_cast<void*>(GetProcAddress(g_library, "RegisterKeyboardHook")));
  g_deregisterHook = reinterpret_cast<TDeregisterKeyboardHook>(
      reinterpret_cast<void*>(GetProcAddress(g_library, "DeregisterKeyboardHook")));
  return true;
}

void UnloadMonitorLibrary() {
  if (!g_library) return;
  // Every remaining window is deregistered while the library's code is still loaded.
  while (!g_libraryWindows.empty()) {
    HWND w = g_libraryWindows.back();
    g_libraryWindows.pop_back();
    if (g_deregisterHook) g_deregisterHook(w);
  }
  FreeLibrary(g_library);
  g_library = nullptr;
  g_registerHook = nullptr;
  g_deregisterHook = nullptr;
}

// Timer registrations of every bar's panels, taken back one by one.
int g_timerRegistrations = 0;

// ---- Consistency checks ----
// They watch this unit's own bookkeeping, which no input from outside reaches: a failure is a fault
// of the unit, reported as a failed assertion naming it, the way any exception reaches the user.
// Where nothing may be thrown (a destructor) the failure goes to the application's exception handling
// at once; once the application is gone (the end of the run) to the debug output.
constexpr const char* kStatusBarUnit = "sbStatusBar";

EProgrammingError StatusBarAssertion(const std::string& text) {
  return EProgrammingError(text + " (" + kStatusBarUnit + ")");
}

// The error is thrown and caught at once, so the application's handler receives it from inside a
// catch block.
void ReportStatusBarAssertion(const std::string& text, bool applicationThere) {
  if (applicationThere && Application) {
    try {
      throw StatusBarAssertion(text);
    } catch (...) {
      Application->HandleException(nullptr);
    }
    return;
  }
  OutputDebugStringA((StatusBarAssertion(text).Message() + "\n").c_str());
}

void StatusBarUnitEndChecks(bool applicationThere) {
  if (g_keyboardHook) ReportStatusBarAssertion("TsbStatusBar: Keyboard hook still installed", applicationThere);
  if (g_timerRegistrations != 0)
    ReportStatusBarAssertion("TsbStatusBar: Unbalanced timer registrations", applicationThere);
}

// At the end of the run the hook and the library go, whatever was left registered.
struct UnitEnd {
  ~UnitEnd() {
    // The checks run before the cleanup below, so leftovers are reported rather than hidden. False
    // sends the report to the debug output.
    StatusBarUnitEndChecks(false);
    if (g_keyboardHook) UnhookWindowsHookEx(g_keyboardHook);
    g_keyboardHook = nullptr;
    UnloadMonitorLibrary();
  }
} g_unitEnd;

// An empty date format selects the short date, and an empty time format passes no picture, which
// uses the user's default time format. Both lambdas share buf, and each copies its result into a
// string before the other runs. A failed call gives an empty part, so sptDateTime may yield "date
// " alone.
std::string FormatNow(const std::string& dateFormat, const std::string& timeFormat, TsbStatusPanelType type) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  char buf[256];
  auto date = [&] {
    int n = GetDateFormatA(LOCALE_USER_DEFAULT, dateFormat.empty() ? DATE_SHORTDATE : 0, &st,
                           dateFormat.empty() ? nullptr : dateFormat.c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf) : std::string();
  };
  auto time = [&] {
    int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, timeFormat.empty() ? nullptr : timeFormat.c_str(), buf,
                           sizeof buf);
    return n > 0 ? std::string(buf) : std::string();
  };
  switch (type) {
    case TsbStatusPanelType::sptDate: return date();
    case TsbStatusPanelType::sptTime: return time();
    case TsbStatusPanelType::sptDateTime: return date() + " " + time();
    case TsbStatusPanelType::sptTimeDate: return time() + " " + date();
    default: return {};
  }
}

int TodayNumber() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // Yields a different number for each date. Month times 32 plus day is at most 415, below the 433
  // that the next year starts from, so Y-03-05 gives 400Y+101. Only equality is tested.
  return st.wYear * 400 + st.wMonth * 32 + st.wDay;
}

}  // namespace

const char* const TsbStatusBar::kMonitorLibrary = "KbLockMon.dll";

// Passes true, so a failure goes to the application's exception handling.
void CheckStatusBarUnitEnd() { StatusBarUnitEndChecks(true); }

// ---- TsbGaugeAttrs ----

void TsbGaugeAttrs::SetStyle(TsbGaugeStyle v) {
  if (v == style_) return;
  // The services are left and entered again because a percent gauge needs no timer while the
  // endless styles do.
  panel_.LeaveServices();
  style_ = v;
  panel_.EnterServices();
  panel_.Redraw();
}
void TsbGaugeAttrs::SetPosition(int v) {
  // 150 becomes 100, and -5 becomes 0.
  position_ = std::clamp(v, 0, 100);
  panel_.Redraw();
}
void TsbGaugeAttrs::SetSpeed(int v) {
  speed_ = v;
  // Keeps the direction of the running animation: a step of -4 and a new speed of 6 give -6.
  panel_.gaugeStep_ = panel_.gaugeStep_ < 0 ? -v : v;
  panel_.Redraw();
}
void TsbGaugeAttrs::SetColor(TColor v) {
  color_ = v;
  // Drops the cached gradient so that gsIndeterminate2 rebuilds it from the new colour.
  panel_.gradient_.reset();
  panel_.Redraw();
}
void TsbGaugeAttrs::SetTextColor(TColor v) {
  textColor_ = v;
  panel_.Redraw();
}
// Only position and style are copied here; TsbStatusPanel::Assign copies speed and colours itself.
void TsbGaugeAttrs::Assign(const TsbGaugeAttrs& source) {
  SetPosition(source.position_);
  SetStyle(source.style_);
}

// ---- TsbStatusPanel ----

TsbStatusPanel::TsbStatusPanel(TObject* collection) : gauge_(*this) {
  // The cast also rejects a null collection, so panels_ is never null after construction.
  panels_ = dynamic_cast<TsbStatusPanels*>(collection);
  if (!panels_) throw Exception("TsbStatusPanel owner must be TsbStatusPanesls");
  glyph_.Transparent = true;
  // The collection takes ownership of the panel; Delete and Clear destroy it.
  panels_->Adopt(this);
}

// Removes the panel from the hook, the main-window hook, the library and the timer, so none of
// them keeps its pointer.
TsbStatusPanel::~TsbStatusPanel() { LeaveServices(); }

TsbStatusBar& TsbStatusPanel::StatusBar() const { return panels_->StatusBar(); }

// A linear search; -1 when the panel is not in its collection.
int TsbStatusPanel::Index() const {
  for (int i = 0; i < panels_->Count(); ++i)
    if (panels_->Items(i) == this) return i;
  return -1;
}

void TsbStatusPanel::SetIndex(int index) {
  int from = Index();
  auto& items = panels_->items_;
  // An index out of range, or the current index, leaves the order unchanged.
  if (from < 0 || index < 0 || index >= static_cast<int>(items.size()) || index == from) return;
  auto moving = std::move(items[static_cast<size_t>(from)]);
  items.erase(items.begin() + from);
  // Moving the panel at 0 to 2 turns [A, B, C] into [B, C, A].
  items.insert(items.begin() + index, std::move(moving));
  StatusBar().Invalidate();
}

std::string TsbStatusPanel::DisplayName() const {
  static const char* const kNames[] = {"sptNormal", "sptCapsLock", "sptNumLock", "sptScrollLock", "sptDate",
                                       "sptTime", "sptDateTime", "sptTimeDate", "sptEllipsisText",
                                       "sptEllipsisPath", "sptGlyph", "sptGauge", "sptOwnerDraw"};
  if (type_ == TsbStatusPanelType::sptNormal || type_ == TsbStatusPanelType::sptEllipsisText ||
      type_ == TsbStatusPanelType::sptEllipsisPath)
    return text_;
  // The table must follow the enum's order, as it is indexed by the enumerator's value.
  return kNames[static_cast<int>(type_)];
}

void TsbStatusPanel::SetAlignment(TAlignment v) {
  alignment_ = v;
  Redraw();
}
void TsbStatusPanel::SetBevel(TStatusPanelBevel v) {
  bevel_ = v;
  Redraw();
}
void TsbStatusPanel::SetBorderWidth(int v) {
  borderWidth_ = std::max(0, v);
  ComputeAutoFit();
  Redraw();
}

bool TsbStatusPanel::Active() const { return enabled_ && panels_->StatusBar().Enabled(); }

void TsbStatusPanel::EnterServices() {
  // inServices_ stops a second registration. An inactive panel registers nothing, and is entered
  // again when it or the bar is enabled.
  if (inServices_ || !Active()) return;
  TsbStatusBar& bar = StatusBar();
  if (IsLockType(type_)) {
    if (bar.useMonitorDLL_) {
      bar.RegisterLibrary(this);
      onLibrary_ = true;
      // The start state is read from the keyboard; library messages change it afterwards.
      libraryState_ = (GetKeyState(LockKeyOf(type_)) & 1) != 0;
    } else {
      HookRegister(this);
      // The main-window hook posts a refresh when the program is activated or left, since key
      // presses made elsewhere do not reach this thread's hook.
      bar.RegisterMainWinHook(this);
    }
  } else if (IsDateTimeType(type_)) {
    panels_->RegisterTimed(this);
  } else if (type_ == TsbStatusPanelType::sptGauge && gauge_.Style() != TsbGaugeStyle::gsPercent) {
    panels_->RegisterTimed(this);
  }
  // Set for every type, so LeaveServices also runs for panels that took nothing.
  inServices_ = true;
}

void TsbStatusPanel::LeaveServices() {
  if (!inServices_) return;
  inServices_ = false;
  TsbStatusBar& bar = StatusBar();
  if (onLibrary_) {
    onLibrary_ = false;
    bar.UnregisterLibrary(this);
  }
  // Each of these calls ignores a panel that is not registered with it, so no record of which
  // service was taken is needed.
  HookUnregister(this);
  bar.UnregisterMainWinHook(this);
  panels_->UnregisterTimed(this);
}

void TsbStatusPanel::SetPanelType(TsbStatusPanelType v) {
  // Services are left under the old type, before it changes what EnterServices would register.
  LeaveServices();
  type_ = v;
  switch (v) {
    case TsbStatusPanelType::sptCapsLock: text_ = " " + LoadResString(65239) + " "; autoFit_ = true; break;
    case TsbStatusPanelType::sptNumLock: text_ = " " + LoadResString(65240) + " "; autoFit_ = true; break;
    case TsbStatusPanelType::sptScrollLock: text_ = " " + LoadResString(65241) + " "; autoFit_ = true; break;
    case TsbStatusPanelType::sptEllipsisText:
    case TsbStatusPanelType::sptEllipsisPath:
      autoFit_ = false;
      // The "..." hint is a placeholder; PanelHintAt replaces it with the panel's full text.
      if (Hint.empty()) Hint = "...";
      break;
    case TsbStatusPanelType::sptGlyph: autoFit_ = true; break;
    case TsbStatusPanelType::sptGauge:
      autoFit_ = false;
      alignment_ = TAlignment::taCenter;
      if (gauge_.Style() != TsbGaugeStyle::gsPercent) {
        // An endless gauge starts still; enabling it starts the animation.
        enabled_ = false;
        ResetAnimation();
      }
      break;
    default: autoFit_ = false; break;
  }
  EnterServices();
  // Fills in the date or time text at once instead of waiting for the first tick.
  if (IsDateTimeType(v)) UpdateDateTime();
  ComputeAutoFit();
  // The whole bar is invalidated because a new width moves every panel to the right.
  StatusBar().Invalidate();
}

void TsbStatusPanel::GlyphChanged() {
  ComputeAutoFit();
  Redraw();
}

void TsbStatusPanel::SetText(const std::string& v) {
  if (v == text_) return;
  text_ = v;
  ComputeAutoFit();
  Redraw();
}
void TsbStatusPanel::SetDateFormat(const std::string& v) {
  // The format is kept for every type but takes effect only for date and time panels.
  dateFormat_ = v;
  UpdateDateTime();
}
void TsbStatusPanel::SetTimeFormat(const std::string& v) {
  timeFormat_ = v;
  UpdateDateTime();
}

void TsbStatusPanel::SetEnabled(bool v) {
  if (v == enabled_) return;
  LeaveServices();
  enabled_ = v;
  // A gauge starts again from the left, moving right, after each change of enabled state.
  ResetAnimation();
  EnterServices();
  Redraw();
}

void TsbStatusPanel::SetWidth(int v) {
  if (autoFit_) return;
  if (v == width_) return;
  width_ = std::max(0, v);
  ResetAnimation();
  // The whole bar is invalidated because the panels after this one move.
  StatusBar().Invalidate();
}

void TsbStatusPanel::SetAutoFit(bool v) {
  // Turning AutoFit off keeps the last fitted width.
  autoFit_ = v;
  ComputeAutoFit();
}

void TsbStatusPanel::ResetAnimation() {
  if (type_ != TsbStatusPanelType::sptGauge) return;
  gaugePos_ = 0;
  gaugeStep_ = gauge_.Speed();
}

void TsbStatusPanel::Assign(const TsbStatusPanel& s) {
  gauge_.Assign(s.gauge_);
  gauge_.SetSpeed(s.gauge_.Speed());
  gauge_.SetColor(s.gauge_.Color());
  gauge_.SetTextColor(s.gauge_.TextColor());
  alignment_ = s.alignment_;
  bevel_ = s.bevel_;
  borderWidth_ = s.borderWidth_;
  glyph_.Assign(s.glyph_);
  text_ = s.text_;
  dateFormat_ = s.dateFormat_;
  timeFormat_ = s.timeFormat_;
  width_ = s.width_;
  Hint = s.Hint;
  OnDrawPanel = s.OnDrawPanel;
  OnHintText = s.OnHintText;
  OnClick = s.OnClick;
  // Enabled is set before the type, so the type's own defaults win: an endless gauge starts
  // disabled and a gauge is centred. AutoFit alone is copied again afterwards.
  SetEnabled(s.enabled_);
  SetPanelType(s.type_);
  autoFit_ = s.autoFit_;
  ComputeAutoFit();
}

bool TsbStatusPanel::LockOn() const {
  if (StatusBar().useMonitorDLL_) return libraryState_;
  // The low bit of GetKeyState is set while the key's toggle is on.
  return (GetKeyState(LockKeyOf(type_)) & 1) != 0;
}

void TsbStatusPanel::Redraw() {
  // Skipped while Adopt inserts the panel; Adopt invalidates the whole bar afterwards.
  if (panels_->adopting_) return;
  TsbStatusBar& bar = StatusBar();
  if (!bar.HandleAllocated()) return;
  if (panels_->updating_ > 0) {
    // Inside BeginUpdate/EndUpdate the redraws are merged into one bar invalidation at the
    // outermost EndUpdate.
    panels_->pendingRedraw_ = true;
    return;
  }
  int index = Index();
  if (index < 0) return;
  TRect r = bar.PanelRect(index);
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  // No erase is asked for, because Draw fills the panel's whole rectangle.
  InvalidateRect(bar.Handle(), &rc, FALSE);
}

void TsbStatusPanel::UpdateDateTime() {
  if (!IsDateTimeType(type_)) return;
  std::string now = FormatNow(dateFormat_, timeFormat_, type_);
  // Redraws only when the text changes, so a time without seconds on a 1-second timer is drawn
  // once a minute.
  if (now != text_) {
    text_ = now;
    Redraw();
  }
}

void TsbStatusPanel::ComputeAutoFit() {
  if (!autoFit_) return;
  TsbStatusBar& bar = StatusBar();
  // Without a window the width waits for CreateWnd and FontChanged, which refit every panel.
  if (!bar.HandleAllocated()) return;
  int w;
  if (type_ == TsbStatusPanelType::sptGlyph) {
    // A 16-pixel glyph with 40-pixel text and a border of 2 gives 40 + 2 + 4 + 16 + 4 = 66. With
    // no text it gives 16 + 2 + 4 = 22.
    w = text_.empty() ? glyph_.Width() + borderWidth_ + 4
                      : bar.MeasureText(text_) + 2 + 2 * borderWidth_ + glyph_.Width() + 4;
  } else {
    // Text 40 pixels wide with a border of 2 gives a width of 48.
    w = bar.MeasureText(text_) + 6 + borderWidth_;
  }
  if (w != width_) {
    width_ = w;
    bar.Invalidate();
  }
}

void TsbStatusPanel::Tick() {
  TsbStatusBar& bar = StatusBar();
  if (!bar.HandleAllocated()) return;
  const int index = Index();
  // The timer serves the panels of its own collection only.
  if (index < 0) throw StatusBarAssertion("Panel links corrupted");
  TRect r = bar.PanelRect(index);
  // The same inset as the content area that Draw gives the gauge.
  r.Inflate(-1 - borderWidth_, -1 - borderWidth_);
  gaugePos_ += gaugeStep_;
  int speed = gauge_.Speed();
  if (gauge_.Style() == TsbGaugeStyle::gsIndeterminate) {
    int third = r.Height() / 3;
    int ball = r.Height() - 2 * third;
    // With height 12 the ball is 4, so on a width of 100 it turns back once gaugePos_ + 5 reaches
    // 100, and turns forward again below 2.
    if (gaugeStep_ > 0 && gaugePos_ + ball + 1 >= r.Width()) gaugeStep_ = -speed;
    else if (gaugeStep_ < 0 && gaugePos_ < 2) gaugeStep_ = speed;
  } else {
    // The gradient strip turns back at the right edge and moves left until it has left the panel
    // at -100, its own width.
    if (gaugeStep_ > 0 && gaugePos_ + 1 >= r.Width()) gaugeStep_ = -speed;
    else if (gaugeStep_ < 0 && gaugePos_ <= -100) gaugeStep_ = speed;
  }
  Redraw();
}

void TsbStatusPanel::Draw(TCanvas& canvas, const TRect& rect) {
  TsbStatusBar& bar = StatusBar();
  // A handler draws the whole panel; without one the panel gets only its background.
  if (type_ == TsbStatusPanelType::sptOwnerDraw && OnDrawPanel) {
    OnDrawPanel(&bar, this, rect);
    return;
  }
  TRect r = rect;
  r.Inflate(-1, -1);
  if (r.IsEmpty()) return;
  // The panel is built in a bitmap and copied to the bar in one step. The bitmap is the rectangle
  // less 1 pixel each side, so the bevel stays visible.
  TBitmap bmp;
  bmp.SetSize(r.Width(), r.Height());
  TCanvas& c = bmp.Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(bar.Color());
  c.FillRect(Rect(0, 0, r.Width(), r.Height()));
  c.Font().Assign(bar.Font());
  TRect content = Rect(0, 0, r.Width(), r.Height());
  content.Inflate(-borderWidth_, -borderWidth_);
  // An inactive panel shows only the bar's colour.
  if (Active() && type_ != TsbStatusPanelType::sptOwnerDraw) {
    if (type_ == TsbStatusPanelType::sptGauge) {
      DrawGauge(c, content);
    } else if (type_ == TsbStatusPanelType::sptGlyph) {
      DrawGlyph(c, content);
    } else {
      UINT flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
      TRect tr = content;
      // AutoFit centres the text whatever the alignment.
      if (autoFit_ || alignment_ == TAlignment::taCenter) flags |= DT_CENTER;
      else if (alignment_ == TAlignment::taRightJustify) {
        flags |= DT_RIGHT;
        tr.Right -= 1;
      }
      if (type_ == TsbStatusPanelType::sptEllipsisText) flags |= DT_END_ELLIPSIS;
      if (type_ == TsbStatusPanelType::sptEllipsisPath) flags |= DT_PATH_ELLIPSIS;
      TColor color = bar.Font().Color();
      // A lock panel whose key is off shows gray text.
      if (IsLockType(type_) && !LockOn()) color = clGrayText;
      c.Font().SetColor(color);
      c.Brush().SetStyle(TBrushStyle::bsClear);
      c.DrawText(text_, tr, flags);
    }
  }
  canvas.Draw(r.Left, r.Top, bmp);
}

void TsbStatusPanel::DrawGauge(TCanvas& c, const TRect& r) {
  TsbStatusBar& bar = StatusBar();
  switch (gauge_.Style()) {
    case TsbGaugeStyle::gsPercent: {
      // Width 200 at 37 percent fills 74 pixels.
      int filled = MulDiv(r.Width(), gauge_.Position(), 100);
      TRect left(r.Left, r.Top, r.Left + filled, r.Bottom), right(r.Left + filled, r.Top, r.Right, r.Bottom);
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(gauge_.Color());
      if (!left.IsEmpty()) c.FillRect(left);
      c.Brush().SetColor(bar.Color());
      if (!right.IsEmpty()) c.FillRect(right);
      std::string text = text_.empty() ? std::to_string(gauge_.Position()) + "%" : text_;
      c.Brush().SetStyle(TBrushStyle::bsClear);
      HDC dc = c.Handle();
      // The text in two colours: over the filled part and over the rest.
      for (int part = 0; part < 2; ++part) {
        const TRect& clip = part == 0 ? left : right;
        if (clip.IsEmpty()) continue;
        // Each pass restores the clip region when it ends, so the second pass is not limited by
        // the first one's clip.
        TSavedDC saved(dc);
        IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
        c.Font().SetColor(part == 0 ? gauge_.TextColor() : bar.Font().Color());
        TRect tr = r;
        c.DrawText(text, tr, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
        c.Refresh();
      }
      break;
    }
    case TsbGaugeStyle::gsIndeterminate: {
      int third = r.Height() / 3;
      TRect b(r.Left, r.Top + third, r.Right, r.Bottom - third);
      // The ball is as high as the middle third of the panel; its circle is grown by 1 pixel on
      // each side.
      int ball = b.Height();
      TRect e(b.Left + gaugePos_, b.Top, b.Left + gaugePos_ + ball, b.Top + ball);
      e.Inflate(1, 1);
      c.Brush().SetStyle(TBrushStyle::bsSolid);
      c.Brush().SetColor(gauge_.Color());
      c.Pen().SetColor(gauge_.Color());
      c.Ellipse(e);
      break;
    }
    case TsbGaugeStyle::gsIndeterminate2: {
      if (!gradient_) {
        gradient_ = std::make_unique<TBitmap>();
        // Built once at the bar's height and kept until the gauge colour changes.
        int h = std::max(1, bar.Height());
        gradient_->SetSize(100, h);
        COLORREF from = ColorToRGB(bar.Color()), to = ColorToRGB(gauge_.Color());
        for (int x = 0; x < 100; ++x) {
          // Column 0 has the bar's colour and column 99 the gauge's, with even steps between.
          auto mix = [&](int a, int b) { return a + (b - a) * x / 99; };
          TColor col = RGBColor(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
                                mix(GetBValue(from), GetBValue(to)));
          gradient_->Canvas().Pen().SetColor(col);
          gradient_->Canvas().MoveTo(x, 0);
          gradient_->Canvas().LineTo(x, h);
        }
      }
      TSavedDC saved(c.Handle());
      // The 100-pixel strip can reach past the panel at either end, so it is clipped to the
      // content area.
      IntersectClipRect(c.Handle(), r.Left, r.Top, r.Right, r.Bottom);
      int x = r.Left + gaugePos_;
      if (gaugeStep_ >= 0) {
        BitBlt(c.Handle(), x, r.Top, 100, r.Height(), gradient_->Canvas().Handle(), 0, 0, SRCCOPY);
      } else {
        // Mirrored while moving left, so the coloured end leads.
        StretchBlt(c.Handle(), x + 99, r.Top, -100, r.Height(), gradient_->Canvas().Handle(), 0, 0, 100,
                   r.Height(), SRCCOPY);
      }
      break;
    }
  }
}

void TsbStatusPanel::DrawGlyph(TCanvas& c, const TRect& r) {
  TsbStatusBar& bar = StatusBar();
  // The text's width plus a 2-pixel gap to the glyph.
  int reserved = text_.empty() ? 0 : c.TextWidth(text_) + 2;
  int gw = glyph_.Width(), gh = glyph_.Height();
  int left = r.Left;
  // Glyph and text are centred as a group: in a 100-pixel area, a 16-pixel glyph with 40 pixels
  // reserved starts at 22.
  if (autoFit_ || alignment_ == TAlignment::taCenter) left = r.Left + (r.Width() - gw - reserved) / 2;
  else if (alignment_ == TAlignment::taRightJustify) left = r.Right - gw;
  int top = r.Top + (r.Height() - gh) / 2;
  if (!glyph_.Empty()) c.Draw(left, top, glyph_);
  if (!text_.empty()) {
    c.Font().SetColor(bar.Font().Color());
    c.Brush().SetStyle(TBrushStyle::bsClear);
    TRect tr = r;
    if (alignment_ == TAlignment::taRightJustify) {
      tr.Right = left - 2;
      tr.Left = tr.Right - reserved;
    } else {
      tr.Left = left + gw + 2;
    }
    c.DrawText(text_, tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

// ---- TsbStatusPanels ----

TsbStatusPanels::~TsbStatusPanels() { Clear(); }

void TsbStatusPanels::Adopt(TsbStatusPanel* panel) {
  // Blocks Redraw during the insertion; the bar is invalidated once the panel is in place.
  adopting_ = true;
  items_.emplace_back(panel);
  adopting_ = false;
  bar_.Invalidate();
}

// The panel's constructor appends it to this collection, which owns it; the pointer stays valid
// until Delete or Clear.
TsbStatusPanel* TsbStatusPanels::Add() { return new TsbStatusPanel(this); }

void TsbStatusPanels::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // Services are left before the erase destroys the panel, whose destructor then finds nothing to
  // leave.
  items_[static_cast<size_t>(index)]->LeaveServices();
  items_.erase(items_.begin() + index);
  bar_.Invalidate();
}

void TsbStatusPanels::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

void TsbStatusPanels::EndUpdate() {
  // Only the outermost EndUpdate invalidates, and only if a Redraw was held back.
  if (updating_ > 0 && --updating_ == 0 && pendingRedraw_) {
    pendingRedraw_ = false;
    bar_.Invalidate();
  }
}

unsigned TsbStatusPanels::TimerInterval() const { return timer_ ? timer_->Interval() : 0; }

void TsbStatusPanels::RegisterTimed(TsbStatusPanel* panel) {
  if (std::find(timed_.begin(), timed_.end(), panel) != timed_.end()) return;
  timed_.push_back(panel);
  ++g_timerRegistrations;
  if (!timer_) {
    timer_ = std::make_unique<TTimer>(nullptr);
    timer_->SetEnabled(false);
    timer_->SetOnTimer([this](TObject*) { TimerTick(); });
    today_ = TodayNumber();
  }
  unsigned interval = timer_->Interval();
  // A lone date panel ticks once a minute. A time panel lowers the interval to one second, and a
  // gauge sets 50 ms.
  if (timed_.size() == 1) interval = 60000;
  if (IsTimeType(panel->type_) && interval > 1000) interval = 1000;
  if (panel->type_ == TsbStatusPanelType::sptGauge) interval = 50;
  timer_->SetInterval(interval);
  timer_->SetEnabled(true);
}

void TsbStatusPanels::UnregisterTimed(TsbStatusPanel* panel) {
  auto it = std::find(timed_.begin(), timed_.end(), panel);
  if (it == timed_.end()) return;
  timed_.erase(it);
  --g_timerRegistrations;
  // The last timed panel takes the timer with it; the next registration creates a new one.
  if (timed_.empty()) {
    timer_.reset();
    return;
  }
  // Recomputed from the remaining panels: any gauge means 50 ms, otherwise any time panel means
  // 1000, otherwise 60000.
  unsigned interval = 60000;
  for (TsbStatusPanel* p : timed_) {
    if (IsTimeType(p->type_)) interval = 1000;
    if (p->type_ == TsbStatusPanelType::sptGauge) {
      interval = 50;
      break;
    }
  }
  timer_->SetInterval(interval);
}

void TsbStatusPanels::TimerTick() {
  int today = TodayNumber();
  bool newDay = today != today_;
  if (newDay) today_ = today;
  for (TsbStatusPanel* p : std::vector<TsbStatusPanel*>(timed_)) {
    // A date panel is updated only when the day number changes, and a gauge moves one step on each
    // tick.
    if (IsTimeType(p->type_) || (p->type_ == TsbStatusPanelType::sptDate && newDay)) p->UpdateDateTime();
    else if (p->type_ == TsbStatusPanelType::sptGauge) p->Tick();
  }
}

// ---- TsbStatusBar ----

TsbStatusBar::TsbStatusBar(TComponent* owner) : TCustomControl(owner), panels_(std::make_unique<TsbStatusPanels>(*this)) {
  // Opaque, since Paint fills the whole client area.
  ControlStyle |= csAcceptsControls | csOpaque;
  SetBounds(0, 0, 200, 20);
  SetAlign(TAlign::alBottom);
  SetColor(clBtnFace);
}

TsbStatusBar::~TsbStatusBar() {
  MarkDestroying();
  // Each panel leaves its services here while the bar still exists.
  panels_->Clear();
  // Every lock panel left the main window's hook with its services.
  if (!mainWinPanels_.empty()) ReportStatusBarAssertion("Unbalanced MainWinHook registrations", true);
  // The hook is removed even after a failed check.
  if (mainWinHookId_ && Application) Application->UnhookMainWindow(mainWinHookId_);
  mainWinHookId_ = 0;
}

void TsbStatusBar::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WinClassName = "TsbStatusBar";
}

void TsbStatusBar::CreateWnd() {
  TCustomControl::CreateWnd();
  // A window created after its lock panels joined the library, or created again, is registered
  // with the library here.
  if (useMonitorDLL_ && libraryCount_ > 0 && g_registerHook) {
    libraryMessage_ = g_registerHook(Handle());
    g_libraryWindows.push_back(Handle());
  }
  RefitPanels();
}

void TsbStatusBar::DestroyWnd() {
  // The handle is deregistered before the window goes, as the library would otherwise keep posting
  // to it.
  if (useMonitorDLL_ && libraryCount_ > 0 && HandleAllocated()) {
    HWND w = Handle();
    auto it = std::find(g_libraryWindows.begin(), g_libraryWindows.end(), w);
    if (it != g_libraryWindows.end()) {
      g_libraryWindows.erase(it);
      if (g_deregisterHook) g_deregisterHook(w);
    }
  }
  TCustomControl::DestroyWnd();
}

void TsbStatusBar::RefitPanels() {
  for (int i = 0; i < panels_->Count(); ++i) panels_->Items(i)->ComputeAutoFit();
}

int TsbStatusBar::MeasureText(const std::string& text) {
  // Measures with the bar's font in a memory DC, without the bar's own window DC.
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  TSelectedObject font(dc.Get(), Font().Handle());
  SIZE sz{};
  GetTextExtentPoint32A(dc.Get(), text.data(), static_cast<int>(text.size()), &sz);
  return sz.cx;
}

void TsbStatusBar::FontChanged() {
  TCustomControl::FontChanged();
  RefitPanels();
}

void TsbStatusBar::Resize() {
  TCustomControl::Resize();
  Invalidate();
}

TRect TsbStatusBar::PanelRect(int index) {
  int x = 0;
  int h = ClientHeight();
  for (int i = 0; i < panels_->Count(); ++i) {
    int w = panels_->Items(i)->Width();
    // Panels stand left to right with a 2-pixel gap, from y 2 to the bottom: widths 50 and 80 put
    // panel 1 at x 52 to 132.
    if (i == index) return TRect(x, 2, x + w, h);
    x += w + 2;
  }
  // An index past the last panel gives an empty rectangle.
  return {};
}

TsbStatusPanel* TsbStatusBar::PanelAt(TPoint p) {
  for (int i = 0; i < panels_->Count(); ++i)
    if (PanelRect(i).Contains(p)) return panels_->Items(i);
  return nullptr;
}

std::string TsbStatusBar::PanelHintAt(TPoint p) {
  TsbStatusPanel* panel = PanelAt(p);
  if (!panel) return {};
  std::string hint = panel->Hint;
  if (hint == "..." && (panel->type_ == TsbStatusPanelType::sptEllipsisText ||
                        panel->type_ == TsbStatusPanelType::sptEllipsisPath))
    hint = panel->Text();
  if (panel->OnHintText) panel->OnHintText(this, panel, hint);
  return hint;
}

void TsbStatusBar::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  c.Font().Assign(Font());
  for (int i = 0; i < panels_->Count(); ++i) {
    TsbStatusPanel* panel = panels_->Items(i);
    if (!panel || panel->panels_ != panels_.get()) throw StatusBarAssertion("Panel links corrupted");
    TRect r = PanelRect(i);
    TRect frame = r;  // the panel draws its text in the whole rectangle, over the frame's inside
    if (panel->bevel_ == TStatusPanelBevel::pbLowered) DrawBevel(c, frame, TBevelCut::bvLowered, 1);
    else if (panel->bevel_ == TStatusPanelBevel::pbRaised) DrawBevel(c, frame, TBevelCut::bvRaised, 1);
    // The bar's handler runs before each panel draws, so the panel's bitmap covers what it draws
    // inside the bevel.
    if (OnDrawPanel) OnDrawPanel(this, panel, r);
    panel->Draw(c, r);
  }
  // The size grip is drawn only when the bar's colour differs from the button face.
  if (Color() != clBtnFace) DrawSizeGrip(c);
}

void TsbStatusBar::DrawSizeGrip(TCanvas& c) {
  TRect cr = ClientRect();
  TRect box(cr.Right - 15, cr.Top + 3, cr.Right, cr.Bottom - 1);
  box.Offset(-1, -1);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
  c.Brush().SetColor(Color());
  c.FillRect(box);
  int right = box.Right, bottom = box.Bottom;
  // Diagonals of highlight and shadow, each k pixels from the box's bottom-right corner.
  for (int k : {13, 9, 5, 2, 1}) {
    c.Pen().SetColor(clBtnHighlight);
    c.MoveTo(right - k, bottom);
    c.LineTo(right, bottom - k);
  }
  for (int k : {11, 7, 3}) {
    c.Pen().SetColor(clBtnShadow);
    c.MoveTo(right - k, bottom);
    c.LineTo(right, bottom - k);
  }
  c.Pen().SetColor(clBtnShadow);
  c.MoveTo(box.Left, box.Top);
  c.LineTo(box.Right, box.Top);
}

void TsbStatusBar::Click() {
  POINT p;
  GetCursorPos(&p);
  // Click carries no position, so the cursor's position at the time is used.
  TPoint local = ScreenToClient({p.x, p.y});
  if (TsbStatusPanel* panel = PanelAt(local)) Fire(panel->OnClick, panel);
  TCustomControl::Click();
}

void TsbStatusBar::WndProc(TMessage& m) {
  // The library's message number is known only at run time, so it is tested first; 0 means none is
  // registered.
  if (libraryMessage_ != 0 && m.Msg == libraryMessage_) {
    WMLibraryMessage(m);
    return;
  }
  switch (m.Msg) {
    case WM_SB_LOCKREFRESH: WMLockChanged(m); return;
    case CM_HINTSHOW: CMHintShow(m); return;
    // Breaks instead of returning, so the base class also handles the message.
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); break;
    default: break;
  }
  TCustomControl::WndProc(m);
}

void TsbStatusBar::CMHintShow(TMessage& m) {
  POINT p;
  GetCursorPos(&p);
  std::string hint = PanelHintAt(ScreenToClient({p.x, p.y}));
  // Writes into the string that LParam points at; an empty hint leaves the default hint.
  if (!hint.empty()) *reinterpret_cast<std::string*>(m.LParam) = hint;
}

void TsbStatusBar::WMLockChanged(TMessage&) { RedrawLockPanels(); }

void TsbStatusBar::RedrawLockPanels() {
  // All lock panels are redrawn under one update, which ends in a single bar invalidation.
  panels_->BeginUpdate();
  for (int i = 0; i < panels_->Count(); ++i)
    if (IsLockType(panels_->Items(i)->type_)) panels_->Items(i)->Redraw();
  panels_->EndUpdate();
}

void TsbStatusBar::WMLibraryMessage(TMessage& m) {
  TsbStatusPanelType type = LockTypeOf(m.WParam);
  for (int i = 0; i < panels_->Count(); ++i) {
    TsbStatusPanel* p = panels_->Items(i);
    if (p->type_ != type) continue;
    // WParam names the key and the low bit of LParam its new state.
    p->libraryState_ = (m.LParam & 1) != 0;
    p->Redraw();
  }
}

void TsbStatusBar::CMEnabledChanged(TMessage&) {
  for (int i = 0; i < panels_->Count(); ++i) {
    TsbStatusPanel* p = panels_->Items(i);
    // Each panel is taken out and put back, so Active is evaluated again with the bar's new state.
    p->LeaveServices();
    p->EnterServices();
  }
  Invalidate();
}

void TsbStatusBar::RegisterMainWinHook(TsbStatusPanel* panel) {
  if (std::find(mainWinPanels_.begin(), mainWinPanels_.end(), panel) != mainWinPanels_.end()) return;
  mainWinPanels_.push_back(panel);
  // One main-window hook per bar, removed when its last lock panel leaves.
  if (!mainWinHookId_ && Application) {
    mainWinHookId_ = Application->HookMainWindow([this](TMessage& m) {
      if ((m.Msg == CM_ACTIVATE || m.Msg == CM_DEACTIVATE) && !useMonitorDLL_) {
        // Keys pressed while another program was active were never seen: redraw at the next key.
        if (m.Msg == CM_DEACTIVATE) g_refreshAll = true;
        if (HandleAllocated()) PostMessageA(Handle(), WM_SB_LOCKREFRESH, 0, 0);
      }
      // Returns false, so the main window still handles the message.
      return false;
    });
  }
}

void TsbStatusBar::UnregisterMainWinHook(TsbStatusPanel* panel) {
  auto it = std::find(mainWinPanels_.begin(), mainWinPanels_.end(), panel);
  if (it == mainWinPanels_.end()) return;
  mainWinPanels_.erase(it);
  if (mainWinPanels_.empty() && mainWinHookId_ && Application) {
    Application->UnhookMainWindow(mainWinHookId_);
    mainWinHookId_ = 0;
  }
}

void TsbStatusBar::RegisterLibrary(TsbStatusPanel*) {
  // Counts this bar's library panels; only the first loads the library and registers the window.
  if (libraryCount_++ > 0) return;
  if (!LoadMonitorLibrary()) return;
  // Without a handle, CreateWnd registers the window later.
  if (HandleAllocated() && g_registerHook) {
    libraryMessage_ = g_registerHook(Handle());
    g_libraryWindows.push_back(Handle());
  }
}

void TsbStatusBar::UnregisterLibrary(TsbStatusPanel*) {
  if (libraryCount_ <= 0) return;
  // Only the last panel's leaving deregisters the window and unloads the library.
  if (--libraryCount_ > 0) return;
  libraryCount_ = 0;
  if (g_library && HandleAllocated()) {
    HWND w = Handle();
    auto it = std::find(g_libraryWindows.begin(), g_libraryWindows.end(), w);
    if (it != g_libraryWindows.end()) g_libraryWindows.erase(it);
    if (g_deregisterHook) g_deregisterHook(w);
  }
  libraryMessage_ = 0;
  UnloadMonitorLibrary();
}

void TsbStatusBar::SetUseMonitorDLL(bool v) {
  if (v == useMonitorDLL_) return;
  // Every lock panel leaves the old service, then the flag changes, then they enter the new one.
  std::vector<TsbStatusPanel*> locks;
  for (int i = 0; i < panels_->Count(); ++i)
    if (IsLockType(panels_->Items(i)->type_)) locks.push_back(panels_->Items(i));
  for (TsbStatusPanel* p : locks) p->LeaveServices();
  useMonitorDLL_ = v;
  // Without the library, the flag stays off and the keyboard hook serves the lock panels.
  if (v && !LoadMonitorLibrary()) useMonitorDLL_ = false;  // no library: the hook serves the panels
  for (TsbStatusPanel* p : locks) p->EnterServices();
  // Frees the library once no lock panel of this bar uses it.
  if (!useMonitorDLL_ && libraryCount_ == 0) UnloadMonitorLibrary();
  Invalidate();
}
