/*
 * Keeps a form's placement in the registry as one binary value, FormData, under the key that
 * PlacementKey builds, so saving and restoring reach the same key. On restore the placement is
 * fitted to the current screens, and a default placement centred on the form's monitor is used
 * when nothing usable is stored. Alongside this are the sixteen custom colour lines, starting
 * programs, and queries on monitors, screen DPI, key state and focus.
 */
#include <windows.h>
#include <shellapi.h>

#include <climits>

#include "classlib/Exception.h"
#include "classlib/Registry.h"
#include "classlib/StringList.h"
#include "classlib/WinGuards.h"
#include "core/SysHelpers.h"

namespace {

const char kFormData[] = "FormData";

TScreenRect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

TScreenRect PrimaryWorkArea() {
  RECT r{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
  return FromRECT(r);
}

MONITORINFO MonitorOf(HWND form) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // MONITOR_DEFAULTTONEAREST gives a monitor even for a window lying off every screen; cbSize must
  // be set before GetMonitorInfoA fills in the rest.
  GetMonitorInfoA(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

MONITORINFO MonitorOfRect(const TScreenRect& r) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoA(MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), &info);
  return info;
}

// Trims backslashes from both ends of key and appends subKey, so "\Software\Tool\" with "Main"
// gives "Software\Tool\Main". An empty result means there is no key, and the callers then neither
// save nor read.
std::string PlacementKey(const std::string& key, const std::string& subKey) {
  std::string k = key;
  while (!k.empty() && k.front() == '\\') k.erase(0, 1);
  while (!k.empty() && k.back() == '\\') k.pop_back();
  if (k.empty()) return {};
  return subKey.empty() ? k : k + "\\" + subKey;
}

void SetBounds(HWND form, const TScreenRect& r) {
  SetWindowPos(form, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void ApplyDefaultPlacement(HWND form) {
  RECT now{};
  GetWindowRect(form, &now);
  LONG style = GetWindowLongA(form, GWL_STYLE);
  // Centre on the monitor's work area, so the taskbar never covers the window.
  TScreenRect r = DefaultFormPlacement((style & WS_THICKFRAME) != 0, now.right - now.left, now.bottom - now.top,
                                       PrimaryWorkArea(), FromRECT(MonitorOf(form).rcWork));
  SetBounds(form, r);
}

}  // namespace

void SaveFormPlacement(HWND__* form, const std::string& key, const std::string& subKey) {
  std::string path = PlacementKey(key, subKey);
  if (path.empty() || !IsWindow(form)) return;
  TFormPlacementData data;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(form, &wp);
  // For a minimized or maximized window the window rectangle is not the one to come back to, so
  // the restored bounds are taken from rcNormalPosition.
  if (IsIconic(form) || IsZoomed(form)) {
    RECT r = wp.rcNormalPosition;
    // The normal position of a top-level window is given relative to the work area; store screen
    // coordinates, as for a window in the normal state.
    if (!(GetWindowLongA(form, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) && !GetParent(form)) {
      RECT work = MonitorOf(form).rcWork;
      RECT full = MonitorOf(form).rcMonitor;
      // For example, a taskbar 40 pixels wide on the left of a monitor starting at 0 gives
      // work.left 40, so the rectangle moves 40 pixels to the right.
      OffsetRect(&r, work.left - full.left, work.top - full.top);
    }
    // WindowState 2 means maximized, 1 minimized (iconic and not zoomed), and 0 normal.
    data = {r.left, r.top, r.right - r.left, r.bottom - r.top, IsZoomed(form) ? 2 : 1};
  } else {
    RECT r{};
    GetWindowRect(form, &r);
    data = {r.left, r.top, r.right - r.left, r.bottom - r.top, 0};
  }
  std::vector<uint8_t> bytes = EncodeFormData(data);
  try {
    TRegistry reg;
    if (reg.OpenKey("\\" + path, true)) reg.WriteBinaryData(kFormData, bytes.data(), bytes.size());
  } catch (const ERegistryException&) {
    // A placement that can't be saved is not worth an error at shut-down.
  }
}

bool RestoreFormPlacement(HWND__* form, const std::string& key, const std::string& subKey, bool keepWhenAbsent) {
  if (!IsWindow(form)) return false;
  std::string path = PlacementKey(key, subKey);
  TRegistry reg(KEY_READ);
  if (path.empty() || !reg.OpenKeyReadOnly("\\" + path)) {
    if (!keepWhenAbsent) ApplyDefaultPlacement(form);
    return false;
  }
  TFormPlacementData data;
  bool stored = false;
  try {
    stored = reg.GetDataType(kFormData) == TRegDataType::rdBinary && DecodeFormData(reg.ReadBinaryData(kFormData), data);
    // A negative size is no placement (a damaged value): it would leave the window without an area.
    if (stored && (data.Width < 0 || data.Height < 0)) stored = false;
  } catch (const ERegistryException&) {
    stored = false;
  }
  reg.CloseKey();
  // Unlike a missing key, a value that is absent, not binary, unreadable or of negative size
  // always gets the default placement, whatever keepWhenAbsent says.
  if (!stored) {
    ApplyDefaultPlacement(form);
    return false;
  }
  if (data.Width == 0) return false;

  // Saturated: a damaged value may lie near the end of the int range.
  auto end = [](int from, int size) {
    long long e = static_cast<long long>(from) + size;
    // For example, Left INT_MAX - 10 with Width 100 gives INT_MAX rather than a wrapped negative
    // edge.
    return static_cast<int>(e > INT_MAX ? INT_MAX : e);
  };
  TScreenRect storedRect{data.Left, data.Top, end(data.Left, data.Width), end(data.Top, data.Height)};
  // The stored rectangle picks the monitor nearest to it, and the fit uses the whole virtual
  // screen when there are several monitors.
  TScreenRect bounds = FitFormPlacement(data, GetWorkArea(), HasMultipleMonitors(),
                                        FromRECT(MonitorOfRect(storedRect).rcMonitor));
  // Restoring through ShowWindow would show a maximized window that is still hidden.
  if (IsZoomed(form) && !IsWindowVisible(form))
    SetWindowLongA(form, GWL_STYLE, GetWindowLongA(form, GWL_STYLE) & ~WS_MAXIMIZE);
  else if (IsZoomed(form) || IsIconic(form))
    ShowWindow(form, SW_RESTORE);
  SetBounds(form, bounds);
  // A stored minimized state comes back as a normal window; only state 2 is maximized, and only
  // for a window with WS_MAXIMIZEBOX. The result reports that request even when the window was
  // hidden and so not maximized here.
  bool maximize = data.WindowState == 2 && (GetWindowLongA(form, GWL_STYLE) & WS_MAXIMIZEBOX);
  if (maximize && IsWindowVisible(form)) ShowWindow(form, SW_MAXIMIZE);
  return maximize;
}

int ScreenDpiClass() {
  return DpiClass(GetDeviceCaps(TWindowDC(), LOGPIXELSY));
}

bool HasMultipleMonitors() { return GetSystemMetrics(SM_CMONITORS) >= 2; }

TScreenRect GetWorkArea() {
  // With one monitor this is the work area without the taskbar; with several it is the box around
  // all screens, whose left and top can be negative.
  if (!HasMultipleMonitors()) return PrimaryWorkArea();
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return {left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void LoadCustomColors(const std::string& key, TStrings& customColors) {
  customColors.Clear();
  TRegistry reg(KEY_READ);
  bool open = reg.OpenKeyReadOnly("\\" + key + "\\CustomColors");
  // Always yields 16 lines. A colour that is absent, not a string or unreadable becomes a white
  // default named by a letter, so i = 3 gives "ColorC=FFFFFF".
  for (int i = 1; i <= 16; ++i) {
    std::string line;
    if (open) {
      std::string name = "Color" + std::to_string(i);
      try {
        if (reg.GetDataType(name) == TRegDataType::rdString) line = reg.ReadString(name);
      } catch (const ERegistryException&) {
        line.clear();
      }
    }
    if (line.empty()) line = std::string("Color") + static_cast<char>('A' + i - 1) + "=FFFFFF";
    customColors.Add(line);
  }
}

void SaveCustomColors(const std::string& key, const TStrings& customColors) {
  std::string path = "\\" + key + "\\CustomColors";
  TRegistry reg;
  // Deleting the key first drops values left over from a longer list, so Color1 to Count are the
  // only values stored.
  reg.DeleteKey(path);
  if (!reg.OpenKey(path, true)) return;
  try {
    for (int i = 0; i < customColors.Count(); ++i)
      reg.WriteString("Color" + std::to_string(i + 1), customColors[i]);
  } catch (const ERegistryException&) {
    // Colours that can't be stored are simply not kept.
  }
}

bool RunProgram(const std::string& program, const std::string& parameters, int showCommand) {
  std::string line = BuildCommandLine(program, parameters);
  if (line.empty()) return false;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION pi{};
  // CreateProcessA may write into its command line, hence the buffer of a non-const string.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_CONSOLE | NORMAL_PRIORITY_CLASS,
                      nullptr, nullptr, &si, &pi))
    return false;
  // The guards close both handles on return; the program is started but not waited for.
  TKernelHandle thread(pi.hThread), process(pi.hProcess);
  return true;
}

bool IsKeyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

void TrySetFocus(HWND__* control) {
  if (control && IsWindow(control) && IsWindowVisible(control) && IsWindowEnabled(control)) SetFocus(control);
}
