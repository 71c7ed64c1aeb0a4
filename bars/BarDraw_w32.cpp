/*
 * Carries out the Win32 side of the bar drawing and window helpers, keeping process-wide state in
 * file-scope statics: the start-up and menu-effects flags, the TrackMouseEvent pointer found in
 * USER32, the pattern brush, the polled window and its timer, and the registry of live and active
 * bar controls. BarsStartUp fills most of this once, and NewerMenuEffects and
 * StartMouseLeaveTracking call it themselves, so they work before any manager has started the
 * library. Mouse-leave tracking uses TrackMouseEvent when it was found, and otherwise a 50 ms
 * timer that polls the cursor for a single tracked window. Glyph and caption-button drawing build
 * masks, fonts and pens on the fly, held in scoped guard objects.
 */
#include "bars/BarDraw.h"

#include <mmsystem.h>

#include <algorithm>
#include <vector>

#include "bars/BarLinks.h"
#include "bars/BarManager.h"
#include "bars/BarViews.h"
#include "classlib/Application.h"
#include "classlib/ModalLoop.h"
#include "classlib/WinGuards.h"

namespace {
// Set before the start-up work, so a re-entrant call returns at once.
bool gStarted = false;
bool gNewerMenuEffects = false;
using TrackMouseEventProc = BOOL(WINAPI*)(LPTRACKMOUSEEVENT);
// Null when USER32 has no TrackMouseEvent; UsePolling then picks the timer path.
TrackMouseEventProc gTrackMouseEvent = nullptr;
bool gForcePolling = false;
// Owned here: RemakeBarPatternBrush deletes the previous brush before it makes the next.
HBRUSH gPattern = nullptr;
bool gDragCursorsLoaded = false;
// Allocated once and never deleted, so registrations and look-ups made during static destruction
// still find a live vector.
std::vector<TgxBarControlView*>& LiveBarControls() {
  static auto* list = new std::vector<TgxBarControlView*>;
  return *list;
}
TgxBarControlView* gActiveBarControl = nullptr;

// VkKeyScanA packs the key in the low byte and the shift state in the high byte (bit 1 Shift, bit
// 2 Ctrl); -1 means the current layout has no key for the character, and the caller is told false.
bool KeyScan(char c, unsigned short& key, TShiftState& shift) {
  SHORT r = VkKeyScanA(c);
  if (r == -1) return false;
  key = LOBYTE(r);
  shift = 0;
  if (HIBYTE(r) & 1) shift |= ssShift;
  if (HIBYTE(r) & 2) shift |= ssCtrl;
  return true;
}

// Returns a copy of the executable's cursor resource, or null when it is missing; callers then
// leave the screen's cursor slot as it was.
HCURSOR LoadOwnCursor(const char* name) {
  HCURSOR c = LoadCursorA(GetModuleHandleA(nullptr), name);
  return c ? CopyCursor(c) : nullptr;
}

// Read at every call, so tests can switch to polling after start-up.
bool UsePolling() { return gForcePolling || !gTrackMouseEvent; }
}  // namespace

void BarsStartUp() {
  if (gStarted) return;
  gStarted = true;
  OSVERSIONINFOA vi{};
  vi.dwOSVersionInfoSize = sizeof vi;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // If GetVersionExA fails, gNewerMenuEffects stays false.
  if (GetVersionExA(&vi)) {
#pragma GCC diagnostic pop
    bool family9x = vi.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
    // Later versions than the ones the effects came with have them too.
    gNewerMenuEffects = family9x ? vi.dwMinorVersion != 0 : vi.dwMajorVersion >= 5;
  }
  // Looked up at run time, so the program still loads where USER32 lacks the function.
  if (HMODULE user = GetModuleHandleA("USER32"))
    gTrackMouseEvent = reinterpret_cast<TrackMouseEventProc>(reinterpret_cast<void*>(GetProcAddress(user, "TrackMouseEvent")));
  RemakeBarPatternBrush();
  SetBarKeyScan(KeyScan);
  SetBarExceptionHandler([] { Application->HandleException(nullptr); });
  // Without the resource, the edit-sizing slot keeps whatever cursor the screen has for it.
  if (HCURSOR c = LoadOwnCursor("GXBAREDITSIZINGCURSOR")) Screen->SetCursors(crGxBarEditSizing, c);
}

bool NewerMenuEffects() {
  BarsStartUp();
  return gNewerMenuEffects;
}

void LoadBarDragCursors() {
  if (gDragCursorsLoaded) return;
  // Set first, so missing resources are not looked for again on later calls.
  gDragCursorsLoaded = true;
  if (HCURSOR c = LoadOwnCursor("GXBARDRAGCURSOR")) Screen->SetCursors(crGxBarDrag, c);
  if (HCURSOR c = LoadOwnCursor("GXBARDRAGCOPYCURSOR")) Screen->SetCursors(crGxBarDragCopy, c);
  if (HCURSOR c = LoadOwnCursor("GXBARDRAGNODROPCURSOR")) Screen->SetCursors(crGxBarDragNoDrop, c);
}

void DrawArrow(TCanvas& canvas, const TRect& r, bool down, bool enabled, bool selected, bool noEmboss) {
  TArrowShape a = ArrowShape(r, down);
  // Pen and brush share one colour, so the triangle's outline and fill match: shadow when
  // disabled, highlight text when selected, else button text.
  int colour = !enabled ? COLOR_BTNSHADOW : selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT;
  canvas.Pen().SetColor(SystemColor(colour));
  canvas.Brush().SetColor(SystemColor(colour));
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  canvas.Polygon(a.P, 3);
  if (!enabled && !noEmboss) {
    // Two highlight lines along the slanted lower edge, one and two pixels outside.
    canvas.Pen().SetColor(clBtnHighlight);
    for (int d = 1; d <= 2; ++d) {
      if (down) {
        canvas.MoveTo(a.P[2].X + d, a.P[2].Y);
        // For d = 1 the line ends one pixel above P[1], for d = 2 level with it, so the two lines
        // hug the slanted edge.
        canvas.LineTo(a.P[1].X + d, a.P[1].Y - 1 + d - 1);
      } else {
        canvas.MoveTo(a.P[2].X, a.P[2].Y + d);
        canvas.LineTo(a.P[1].X - 1 + d - 1, a.P[1].Y + d);
      }
    }
  }
}

void FrameSelection(HDC dc, const TRect& r) {
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  FrameRect(dc, &rc, GetSysColorBrush(COLOR_HIGHLIGHT));
}

void MakeGrayBitmap(TBitmap& bitmap, TColor transparent) {
  if (bitmap.Empty()) return;
  // Finishes pending GDI drawing into the bitmap before its pixels are read through memory.
  GdiFlush();
  COLORREF t = ColorToRGB(transparent);
  // COLORREF stores red in the low byte, so the channels are reordered into the red-high layout
  // that the loop reads from the bits.
  uint32_t key = (GetRValue(t) << 16) | (GetGValue(t) << 8) | GetBValue(t);
  uint32_t* p = bitmap.Bits();
  for (int i = 0; i < bitmap.Width() * bitmap.Height(); ++i) {
    uint32_t px = p[i] & 0xFFFFFF;
    if (px == key) continue;
    // Truncating average: a pixel (30, 60, 91) becomes 60 in every channel; the top byte is
    // dropped in the process.
    uint32_t g = (((px >> 16) & 0xFF) + ((px >> 8) & 0xFF) + (px & 0xFF)) / 3;
    p[i] = (g << 16) | (g << 8) | g;
  }
}

void DrawGlyph(TCanvas& canvas, const TRect& r, TCustomImageList* images, int index, TBitmap* bitmap,
               TColor transparent, TgxGlyphLook look) {
  if (r.IsEmpty()) return;
  // The source on a background of the transparent colour, at the destination size.
  TBitmap src;
  COLORREF key = ColorToRGB(transparent);
  // An image-list entry wins when the index is in range; otherwise the bitmap is used; with
  // neither, nothing is drawn.
  if (images && images->Count() > 0 && index >= 0 && index < images->Count()) {
    TBitmap one;
    // The list draws its transparent parts in the key colour, so the mask built below treats them
    // as background.
    images->BkColor = static_cast<TColor>(key);
    images->GetBitmap(index, one);
    images->BkColor = clNone;
    src.SetSize(r.Width(), r.Height());
    src.Canvas().StretchDraw(Rect(0, 0, r.Width(), r.Height()), one);
  } else if (bitmap && !bitmap->Empty()) {
    src.SetSize(r.Width(), r.Height());
    src.Canvas().StretchDraw(Rect(0, 0, r.Width(), r.Height()), *bitmap);
  } else {
    return;
  }
  // Greying cannot disturb the mask, because MakeGrayBitmap leaves key-coloured pixels unchanged.
  if (look.Grey) MakeGrayBitmap(src, static_cast<TColor>(key));
  GdiFlush();
  // Monochrome mask: white where the transparent colour is.
  int w = r.Width(), h = r.Height();
  HDC dc = canvas.Handle();
  HDC srcDc = src.Canvas().Handle();
  TMemoryDC maskDc(CreateCompatibleDC(dc));
  TGdiObject<HBITMAP> mask(CreateBitmap(w, h, 1, 1, nullptr));
  // If either GDI object cannot be made, nothing is drawn.
  if (!maskDc || !mask) return;
  TSelectedObject maskSelected(maskDc.Get(), mask.Get());
  // Copying colour to monochrome turns pixels equal to the source background colour white and all
  // others black, so the key colour becomes the mask's white.
  COLORREF oldBk = SetBkColor(srcDc, key);
  BitBlt(maskDc.Get(), 0, 0, w, h, srcDc, 0, 0, SRCCOPY);
  SetBkColor(srcDc, oldBk);
  auto paintShape = [&](int x, int y, int sysColor) {
    // The shape (everything but the transparent colour) in a system colour: the mask's shape bits
    // come out white, so the raster operation paints the brush there and keeps the rest.
    TSavedDC saved(dc);
    TSelectedObject brush(dc, GetSysColorBrush(sysColor));
    // With a black background and white text colour, mask-white pixels read as black and shape
    // pixels as white.
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    BitBlt(dc, x, y, w, h, maskDc.Get(), 0, 0, 0xE20746);
  };
  if (!look.Enabled) {
    // The embossed highlight copy sits one pixel down-right and is skipped when pressed; the
    // shadow copy drawn next covers most of it.
    if (!look.Pressed) paintShape(r.Left + 1, r.Top + 1, COLOR_BTNHIGHLIGHT);
    paintShape(r.Left, r.Top, COLOR_BTNSHADOW);
  } else {
    int x = r.Left, y = r.Top;
    // The glyph moves one pixel up-left, and its shadow lands one pixel down-right of the unmoved
    // spot.
    if (look.Shadowed) {
      --x, --y;
      paintShape(x + 2, y + 2, COLOR_BTNSHADOW);
    }
    // Background where the mask is white, the glyph elsewhere: the transparent colour never shows.
    {
      TSavedDC saved(dc);
      SetBkColor(dc, RGB(255, 255, 255));
      SetTextColor(dc, RGB(0, 0, 0));
      BitBlt(dc, x, y, w, h, maskDc.Get(), 0, 0, SRCAND);  // clear the glyph's place
    }
    // Glyph pixels over black, with its transparent parts turned black first.
    TBitmap cut;
    // A copy, so that blackening its transparent parts leaves src unchanged.
    cut.Assign(src);
    HDC cutDc = cut.Canvas().Handle();
    {
      TSavedDC saved(cutDc);
      SetBkColor(cutDc, RGB(255, 255, 255));
      SetTextColor(cutDc, RGB(0, 0, 0));
      BitBlt(cutDc, 0, 0, w, h, maskDc.Get(), 0, 0, 0x00220326);  // DSna: source AND NOT mask
    }
    // OR over the cleared hole: glyph pixels land on black, and the black transparent parts leave
    // the background as it was.
    BitBlt(dc, x, y, w, h, cutDc, 0, 0, SRCPAINT);
  }
}

void FillGradient(TCanvas& canvas, const TRect& r, TColor start, TColor end) {
  COLORREF s = ColorToRGB(start), e = ColorToRGB(end);
  int top = r.Top;
  // GradientBand decides each of the 256 bands; bands that come out empty, as in a rectangle
  // shorter than 256 pixels, are skipped.
  for (int i = 0; i < 256; ++i) {
    TRect band = GradientBand(r, i, top);
    if (band.IsEmpty()) continue;
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    canvas.Brush().SetColor(GradientColor(static_cast<TColor>(s), static_cast<TColor>(e), i));
    canvas.FillRect(band);
  }
}

TColor NearestColor(TColor color) {
  TWindowDC screen;
  // On a palette display this snaps the colour to one the screen can show.
  return static_cast<TColor>(GetNearestColor(screen, ColorToRGB(color)));
}

TColor MixSysColor(int sysColorIndex, int dr, int dg, int db) {
  return NearestColor(MixRGB(static_cast<TColor>(GetSysColor(sysColorIndex)), dr, dg, db));
}

void MakeCaptionFont(const TFont& font, HFONT& handle, bool scaled) {
  // Frees the caller's old font before replacing it; the handle is null if CreateFontIndirectA
  // fails.
  if (handle) DeleteObject(handle);
  handle = nullptr;
  LOGFONTA lf{};
  GetObjectA(font.Handle(), sizeof lf, &lf);
  if (scaled) {
    LOGFONTA icon{};
    if (SystemParametersInfoA(SPI_GETICONTITLELOGFONT, sizeof icon, &icon, 0)) lf.lfHeight = icon.lfHeight;
    // The sign is kept because a negative LOGFONT height means character height: -8 becomes -11, 9
    // becomes 11.
    if (std::abs(lf.lfHeight) < 11) lf.lfHeight = lf.lfHeight < 0 ? -11 : 11;
  }
  handle = CreateFontIndirectA(&lf);
}

void PlayMenuSound(int sound) {
  // 0 plays "MenuPopup"; every other value plays "MenuCommand".
  PlaySoundA(sound == 0 ? "MenuPopup" : "MenuCommand", nullptr, 0x12013);
}

TRect GetWorkArea(TPoint p) {
  using MonitorFromPointProc = HMONITOR(WINAPI*)(POINT, DWORD);
  using GetMonitorInfoProc = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  HMODULE user = GetModuleHandleA("USER32");
  // The monitor functions are looked up at run time, with a fallback to the primary work area when
  // they are missing or GetMonitorInfoA fails.
  auto fromPoint = user ? reinterpret_cast<MonitorFromPointProc>(reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromPoint"))) : nullptr;
  auto info = user ? reinterpret_cast<GetMonitorInfoProc>(reinterpret_cast<void*>(GetProcAddress(user, "GetMonitorInfoA"))) : nullptr;
  if (fromPoint && info) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    // Nearest monitor, so a point off every screen still gets a work area.
    if (info(fromPoint(POINT{p.X, p.Y}, MONITOR_DEFAULTTONEAREST), &mi))
      return {mi.rcWork.left, mi.rcWork.top, mi.rcWork.right, mi.rcWork.bottom};
  }
  RECT rc{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &rc, 0);
  return {rc.left, rc.top, rc.right, rc.bottom};
}

HBRUSH BarPatternBrush() {
  if (!gPattern) RemakeBarPatternBrush();
  return gPattern;
}

void RemakeBarPatternBrush() {
  if (gPattern) DeleteObject(gPattern);
  gPattern = nullptr;
  TBitmap b;
  b.SetSize(8, 8);
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), face = GetSysColor(COLOR_BTNFACE);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b.Canvas().SetPixel(x, y, static_cast<TColor>((x % 2) == (y % 2) ? face : hi));
  gPattern = CreatePatternBrush(b.Handle());
}

// ---- Mouse-leave tracking ----

namespace {
// Polling tracks one window at a time; starting another ends this one first.
HWND gTracked = nullptr;
UINT_PTR gLeaveTimer = 0;
VOID CALLBACK LeaveTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback<int>(
      [] {
        POINT pt;
        GetCursorPos(&pt);
        // WindowFromScreenPoint returns the deepest visible child, so moving onto a child window
        // of the tracked one also ends tracking.
        if (gTracked && WindowFromScreenPoint({pt.x, pt.y}) != gTracked) EndMouseLeaveTracking(gTracked);
        return 0;
      },
      0);
}
}  // namespace

void UseMouseLeavePolling(bool on) { gForcePolling = on; }

void StartMouseLeaveTracking(HWND window) {
  BarsStartUp();
  if (!window || IsTrackingMouseLeave(window)) return;
  if (UsePolling()) {
    // The previous window gets its WM_MOUSELEAVE before the new one is tracked.
    if (gTracked) EndMouseLeaveTracking(gTracked);
    gTracked = window;
    // A thread timer with no window, so LeaveTimerProc is called directly.
    gLeaveTimer = SetTimer(nullptr, 0, 50, LeaveTimerProc);
  } else {
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, window, 0};
    gTrackMouseEvent(&t);
  }
}

void EndMouseLeaveTracking(HWND window) {
  if (!window || !IsTrackingMouseLeave(window)) return;
  if (UsePolling()) {
    if (gLeaveTimer) KillTimer(nullptr, gLeaveTimer);
    gLeaveTimer = 0;
    gTracked = nullptr;
  } else {
    TRACKMOUSEEVENT t{sizeof t, TME_CANCEL | TME_LEAVE, window, 0};
    gTrackMouseEvent(&t);
  }
  // Sent synchronously in both modes, after the state is cleared, so a handler already sees
  // tracking as ended.
  SendMessageA(window, WM_MOUSELEAVE, 0, 0);
}

bool IsTrackingMouseLeave(HWND window) {
  if (UsePolling()) return window && window == gTracked;
  // TME_QUERY fills t with the thread's current tracking; the result is true only for leave
  // tracking of this very window.
  TRACKMOUSEEVENT t{sizeof t, TME_QUERY, nullptr, 0};
  if (!gTrackMouseEvent(&t)) return false;
  return (t.dwFlags & TME_LEAVE) && t.hwndTrack == window;
}

void FlushMouseMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Flushing stops and WM_QUIT is posted again, so the main loop still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void FlushPaintMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Paint messages need no TranslateMessage.
    DispatchMessageA(&msg);
  }
}

HWND WindowFromScreenPoint(TPoint p) {
  HWND w = WindowFromPoint(POINT{p.X, p.Y});
  while (w) {
    POINT c{p.X, p.Y};
    ScreenToClient(w, &c);
    HWND child = ChildWindowFromPointEx(w, c, CWP_SKIPINVISIBLE);
    // ChildWindowFromPointEx returns w itself when no visible child holds the point, which ends
    // the descent.
    if (!child || child == w) break;
    w = child;
  }
  return w;
}

TWinControl* ControlOfWindow(HWND window) {
  // Climbs the parent chain to the first window that belongs to a class-library control.
  for (HWND w = window; w; w = GetParent(w))
    if (TWinControl* c = TWinControl::FindControl(w)) return c;
  return nullptr;
}

bool IsParentWindow(HWND window, HWND candidate) {
  // Only strict ancestors count: the window itself does not, and a null window gives false.
  for (HWND w = window ? GetParent(window) : nullptr; w; w = GetParent(w))
    if (w == candidate) return true;
  return false;
}

int SmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

bool CaptionGlyphFontAvailable() {
  // Cached after the first call: -1 unknown, 1 available, 0 not.
  static int known = -1;
  if (known < 0) {
    LOGFONTA lf{};
    lf.lfHeight = 11;
    lf.lfCharSet = SYMBOL_CHARSET;
    lstrcpynA(lf.lfFaceName, "Marlett", LF_FACESIZE);
    TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
    TWindowDC screen;
    TSelectedObject chosen(screen, font.Get());
    char face[LF_FACESIZE] = {};
    GetTextFaceA(screen, LF_FACESIZE, face);
    // If the font mapper substituted another face, the glyph font is taken as missing.
    known = lstrcmpiA(face, "Marlett") == 0 ? 1 : 0;
  }
  return known == 1;
}

void DrawCloseButton(HDC dc, const RECT& r, bool pushed, bool flat) {
  if (CaptionGlyphFontAvailable()) {
    RECT c = r;
    DrawFrameControl(dc, &c, DFC_CAPTION, DFCS_CAPTIONCLOSE | (pushed ? DFCS_PUSHED : 0) | (flat ? DFCS_FLAT : 0));
    return;
  }
  // The same button face with a cross of our own.
  RECT c = r;
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  if (!flat) DrawEdge(dc, &c, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  int off = pushed ? 1 : 0;
  int w = r.right - r.left, h = r.bottom - r.top;
  // Example: a 16x14 button gives size 6 with the cross at offset (5, 4), one more each way when
  // pushed.
  int size = std::max(std::min(w, h) - 8, 3);
  int left = r.left + (w - size) / 2 + off, top = r.top + (h - size) / 2 + off;
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
  TSelectedObject chosen(dc, pen.Get());
  // Two passes one pixel apart make each stroke two pixels thick.
  for (int dx = 0; dx < 2; ++dx) {
    MoveToEx(dc, left + dx, top, nullptr);
    LineTo(dc, left + size + dx, top + size);
    MoveToEx(dc, left + size - 1 + dx, top, nullptr);
    LineTo(dc, left - 1 + dx, top + size);
  }
}

void DrawCaptionButton(HDC dc, const RECT& r, UINT glyph, bool pushed, bool inactive) {
  if (CaptionGlyphFontAvailable()) {
    RECT c = r;
    DrawFrameControl(dc, &c, DFC_CAPTION, glyph | (pushed ? DFCS_PUSHED : 0) | (inactive ? DFCS_INACTIVE : 0));
    return;
  }
  RECT c = r;
  FillRect(dc, &c, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &c, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const int off = pushed ? 1 : 0;
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int size = std::max(std::min(w, h) - 8, 3);
  const int left = r.left + (w - size) / 2 + off, top = r.top + (h - size) / 2 + off;
  // A disabled glyph: grey with a white shadow one pixel down and right.
  auto glyphAt = [&](int dx, int dy, int colour) {
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(colour)));
    TSelectedObject chosen(dc, pen.Get());
    auto line = [&](int x0, int y0, int x1, int y1) {
      MoveToEx(dc, x0 + dx, y0 + dy, nullptr);
      LineTo(dc, x1 + dx, y1 + dy);
    };
    // The low four bits pick the glyph; the state flags lie above them.
    switch (glyph & 0xF) {
      case DFCS_CAPTIONHELP: {
        RECT t{r.left + dx + off, r.top + dy + off, r.right + dx + off, r.bottom + dy + off};
        LOGFONTA lf{};
        GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        lf.lfWeight = FW_BOLD;
        // Bold default GUI font, h - 4 pixels tall but at least 6: a height of 18 gives -14.
        lf.lfHeight = -std::max(h - 4, 6);
        TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
        TSelectedObject chosenFont(dc, font.Get());
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = SetTextColor(dc, GetSysColor(colour));
        DrawTextA(dc, "?", 1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SetTextColor(dc, oldColour);
        SetBkMode(dc, oldMode);
        break;
      }
      case DFCS_CAPTIONMIN:
        // A two-pixel bar along the bottom of the glyph square.
        for (int y = 0; y < 2; ++y) line(left, top + size - 2 + y, left + size - 1, top + size - 2 + y);
        break;
      case DFCS_CAPTIONRESTORE: {
        // Example: size 9 gives a front window of 6 and an offset of 3 for the back window.
        const int s = std::max(size * 2 / 3, 3), back = size - s;
        // The back window: its top edge (two thick) and right edge peek out.
        for (int y = 0; y < 2; ++y) line(left + back, top + y, left + size, top + y);
        line(left + size - 1, top, left + size - 1, top + s);
        line(left + s, top + s, left + size, top + s);
        // The front window.
        for (int y = 0; y < 2; ++y) line(left, top + back + y, left + s, top + back + y);
        line(left, top + back, left, top + size);
        line(left + s - 1, top + back, left + s - 1, top + size);
        line(left, top + size - 1, left + s, top + size - 1);
        break;
      }
      // The close cross, also drawn for any glyph value not matched above.
      default:
        for (int x = 0; x < 2; ++x) {
          line(left + x, top, left + size + x, top + size);
          line(left + size - 1 + x, top, left - 1 + x, top + size);
        }
        break;
    }
  };
  if (inactive) {
    glyphAt(1, 1, COLOR_BTNHIGHLIGHT);
    glyphAt(0, 0, COLOR_GRAYTEXT);
  } else {
    glyphAt(0, 0, COLOR_BTNTEXT);
  }
}

bool LeftButtonDown() {
  // GetAsyncKeyState reports physical buttons, so with swapped buttons the logical left button is
  // VK_RBUTTON; a negative result means it is down now.
  return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
}
bool RightButtonDown() {
  return GetAsyncKeyState(GetSystemMetrics(SM_SWAPBUTTON) ? VK_LBUTTON : VK_RBUTTON) < 0;
}

void RegisterBarControl(TgxBarControlView* view) {
  auto& l = LiveBarControls();
  // A view already registered is not added twice.
  if (std::find(l.begin(), l.end(), view) == l.end()) l.push_back(view);
}
void UnregisterBarControl(TgxBarControlView* view) {
  auto& l = LiveBarControls();
  l.erase(std::remove(l.begin(), l.end(), view), l.end());
  // Clearing the active control also ends menu mode, so ActiveBarControl never returns a removed
  // view.
  if (gActiveBarControl == view) SetActiveBarControl(nullptr);
}
bool IsBarControlAlive(const TgxBarControlView* view) {
  auto& l = LiveBarControls();
  return view && std::find(l.begin(), l.end(), view) != l.end();
}
TgxBarControlView* ActiveBarControl() { return gActiveBarControl; }
void SetActiveBarControl(TgxBarControlView* view) {
  gActiveBarControl = view;
  // Menu mode: the program's menus have the keyboard until it ends.
  SetMenuModeActive(view != nullptr);
}
