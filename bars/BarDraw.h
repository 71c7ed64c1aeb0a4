// Drawing primitives and shared routines of the bar windows: arrows, glyphs in their looks,
// gradients and frames, the shared check pattern, fonts derived from the bar font, menu sounds, the
// monitor work area, mouse-leave tracking, message flushing and window look-ups; and the start-up of
// the bar library. Needs Win32; the geometry behind it is in BarUtils.h.
#pragma once
#include <windows.h>

#include <string>

#include "bars/BarUtils.h"
#include "classlib/Controls.h"
#include "classlib/Graphics.h"
#include "classlib/ImgList.h"

class TgxBarControlView;

// Once per process: version flags, TrackMouseEvent, the pattern brush, the keyboard layout for
// accelerators, the click exception handler and the edit-sizing cursor (1044). Called by every
// windowed manager; harmless to call again.
void BarsStartUp();
// The newer menu effects (Windows 98/ME with a minor version, NT 5 or later; later versions count).
bool NewerMenuEffects();
constexpr TCursor crGxBarDrag = 1041, crGxBarDragCopy = 1042, crGxBarDragNoDrop = 1043, crGxBarEditSizing = 1044;
// Loads the three drag cursors into the screen's table on first use.
void LoadBarDragCursors();

void DrawArrow(TCanvas& canvas, const TRect& r, bool down, bool enabled, bool selected, bool noEmboss = false);
void FrameSelection(HDC dc, const TRect& r);

struct TgxGlyphLook {
  bool Enabled = true, Grey = false, Shadowed = false, Pressed = false;
};
// A glyph from an image list entry (when the list has images) or from a bitmap, stretched into r;
// pixels of the transparent colour show the background.
void DrawGlyph(TCanvas& canvas, const TRect& r, TCustomImageList* images, int index, TBitmap* bitmap,
               TColor transparent, TgxGlyphLook look);
// Every pixel that is not the transparent colour becomes the average of its channels.
void MakeGrayBitmap(TBitmap& bitmap, TColor transparent);
void FillGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end);
// The system colour with the amounts added (each channel within 0..255), as the screen shows it.
TColor MixSysColor(int sysColorIndex, int dr, int dg, int db);
TColor NearestColor(TColor color);
// Deletes the previous handle; scaled: like the font with the icon-title font's height (at least 11
// pixels), otherwise a copy of the font.
void MakeCaptionFont(const TFont& font, HFONT& handle, bool scaled);
// 0 "MenuPopup", 1 "MenuCommand".
void PlayMenuSound(int sound);
TRect GetWorkArea(TPoint screenPoint);
// The 8x8 check pattern of pressed and checked buttons (button highlight with button-face squares).
HBRUSH BarPatternBrush();
// Re-makes the pattern after a change of system colours.
void RemakeBarPatternBrush();

// Every bar window gets WM_MOUSELEAVE, with TrackMouseEvent or by a 50 ms poll without it.
void StartMouseLeaveTracking(HWND window);
void EndMouseLeaveTracking(HWND window);
bool IsTrackingMouseLeave(HWND window);
// For tests: act as if the system had no TrackMouseEvent.
void UseMouseLeavePolling(bool on);

void FlushMouseMessages();
void FlushPaintMessages();
HWND WindowFromScreenPoint(TPoint p);
TWinControl* ControlOfWindow(HWND window);
bool IsParentWindow(HWND window, HWND candidate);
int SmallCaptionHeight();
// The system's caption close button (DrawFrameControl); where the system lacks the symbol font its
// glyphs come from, the same button face with a cross drawn here.
void DrawCloseButton(HDC dc, const RECT& r, bool pushed, bool flat = false);
bool CaptionGlyphFontAvailable();
// A caption button of the system (DrawFrameControl with DFC_CAPTION): glyph is DFCS_CAPTIONMIN,
// DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE or DFCS_CAPTIONHELP; inactive draws it disabled. Without the symbol font the
// same face with glyphs drawn here.
void DrawCaptionButton(HDC dc, const RECT& r, UINT glyph, bool pushed, bool inactive);
bool LeftButtonDown();
bool RightButtonDown();

// The live bar windows; code that may outlive one asks before it uses it.
void RegisterBarControl(TgxBarControlView* view);
void UnregisterBarControl(TgxBarControlView* view);
bool IsBarControlAlive(const TgxBarControlView* view);
TgxBarControlView* ActiveBarControl();
void SetActiveBarControl(TgxBarControlView* view);
