// Helpers that touch the desktop and the operating system: window placement kept in the registry,
// the colour dialog's custom colours, starting programs and opening documents, screen facts.
//
// They work on plain window handles, so that any window (a form of the class library or a bare
// dialog) can use them; the form classes pass their Handle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct HWND__;  // HWND, as windows.h declares it
class TStrings;

// A screen rectangle; Right and Bottom lie just outside it.
struct TScreenRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TScreenRect&) const = default;
};

// ---- Window placement --------------------------------------------------------------------------
// The "FormData" value: 20 bytes, five little-endian 32-bit integers. For a minimized or maximized
// window the rectangle is its normal (restored) one.
struct TFormPlacementData {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int WindowState = 0;  // 0 normal, 1 minimized, 2 maximized
};
constexpr size_t kFormDataSize = 20;
std::vector<uint8_t> EncodeFormData(const TFormPlacementData& data);
// False unless the bytes are exactly one placement.
bool DecodeFormData(const std::vector<uint8_t>& bytes, TFormPlacementData& data);

// Where a stored placement goes: inside the work area's edges (wherever the taskbar sits), too
// large a size shrunk to fit, and, on several monitors, not straddling the edge of the monitor it
// lies on.
TScreenRect FitFormPlacement(const TFormPlacementData& stored, const TScreenRect& area, bool multiMonitor,
                             const TScreenRect& monitor);
// Where a window goes when nothing is stored: a resizable one gets a default size centred in the
// area; a fixed-size one keeps its size, centred on its monitor.
TScreenRect DefaultFormPlacement(bool resizable, int width, int height, const TScreenRect& area,
                                 const TScreenRect& monitor);

// Saves the window's placement as "FormData" under HKEY_CURRENT_USER\key (\subKey when given). Only
// that value is replaced: the key's other values and subkeys (other windows' placements) stay. An
// empty key saves nothing: pass the form's name when there is no better key.
void SaveFormPlacement(HWND__* form, const std::string& key, const std::string& subKey = {});
// Restores what SaveFormPlacement stored. With nothing stored the default placement applies, unless
// keepWhenAbsent and the key is missing; a value of the wrong size counts as nothing stored; a stored
// width of 0 leaves the window as it is. True when the stored state is maximized and the window has a
// maximize box: a visible window is maximized at once, a hidden one should be shown maximized.
bool RestoreFormPlacement(HWND__* form, const std::string& key, const std::string& subKey = {},
                          bool keepWhenAbsent = false);

// ---- Screen --------------------------------------------------------------------------------------
// 0 for 96 pixels per inch, 1 for 120, 2 for anything else.
int DpiClass(int pixelsPerInch);
int ScreenDpiClass();
bool HasMultipleMonitors();
// One monitor: its work area. Several: the whole virtual screen.
TScreenRect GetWorkArea();

// ---- Colour dialog -------------------------------------------------------------------------------
// The 16 custom-colour lines of a colour dialog ("ColorA=FFFFFF" .. "ColorP=..."), kept as the values
// "Color1".."Color16" under HKEY_CURRENT_USER\key\CustomColors. Loading replaces the list's entries;
// a missing or empty value gives white. Saving erases the stored ones first.
void LoadCustomColors(const std::string& key, TStrings& customColors);
void SaveCustomColors(const std::string& key, const TStrings& customColors);

// ---- Programs and documents ----------------------------------------------------------------------
// The command line for a program and its parameters: the program's path is quoted, so that a path
// with blanks can never start another program. Empty when the path itself holds a quote.
std::string BuildCommandLine(const std::string& program, const std::string& parameters);
// Starts the program (in a new console, not waited for) with the given show command; true when it
// started. A bare program name is looked for along the search path.
bool RunProgram(const std::string& program, const std::string& parameters, int showCommand);

// ---- Keyboard and focus --------------------------------------------------------------------------
bool IsKeyDown(int virtualKey);
// Focuses the window when it is visible and enabled; never raises.
void TrySetFocus(HWND__* control);

// ---- Text ----------------------------------------------------------------------------------------
// XORs each byte with the key walked backwards and cyclically, leaving a byte that equals its key
// byte as it is (so no zero byte appears); applying it twice with the same key gives the source back.
// An empty key or source gives the source. A disguise only: secrets are not kept with it.
std::string ScrambleText(const std::string& source, const std::string& key);
