// The drop-down menu window: layout of one column of entries with the side band, the recent-items
// mode (less-used entries, the expand button and its timers), scrolling of menus taller than the
// work area, the tear-off caption, and the opening animation. The animation runs on a worker thread
// that only sizes the window and copies a finished off-screen picture of the menu into it; the
// user-interface thread owns the thread's handle and waits for the worker before anything the
// worker uses is reused or freed.
#include <atomic>
#include <cstdlib>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarPaint.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/ResStrings.h"
#include "classlib/WinGuards.h"

// Shared by every menu. Once it is true, which Expand does on its first use, later menus open with
// all their entries, and the less-used ones are shaded instead of hidden.
bool TgxBarSubMenuControl::FullMenusShown = false;
// A replaceable hook that starts the animation worker. If it is empty or returns no handle,
// StartAnimation frees the picture and the menu is shown at once.
TgxBarSubMenuControl::TThreadStarter TgxBarSubMenuControl::StartAnimationThread = [](LPTHREAD_START_ROUTINE routine) {
  return CreateThread(nullptr, 0, routine, nullptr, 0, nullptr);
};
// Colour depth of the screen as bits per pixel times planes. It is 0 when no screen context can be
// had, and MakeLessUsedPalette then passes 0 on.
TgxBarSubMenuControl::TDepthReader TgxBarSubMenuControl::DisplayBitsPerPixel = [] {
  TWindowDC screen(nullptr);
  return screen ? GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES) : 0;
};

namespace {
// Timer ids on the menu window. The scroll timer steps one row every 80 ms. The two expand timers
// press or highlight the expand button after a delay.
constexpr UINT_PTR kScrollTimer = 1, kExpandOnSelection = 2, kExpandOnActivation = 3, kMenuHoverTimer = 5;
// Posted by the worker to its window after the last frame, unless it was asked to stop. The
// user-interface thread then joins the worker and lays the menu out.
constexpr UINT kAnimationDone = WM_USER + 20;


// One animation at a time, for the whole program. The user-interface thread fills the record before
// it starts the worker, and empties it after the worker has ended.
struct TgxAnimationRecord {
  // Names the menu only while its worker runs. Animating() compares against it, and
  // JoinAnimationThread clears it.
  TgxBarSubMenuControl* Menu = nullptr;
  HWND Window = nullptr;
  HANDLE Thread = nullptr;
  // The only fields both threads touch while the worker runs. Every other field is written before
  // the worker starts and reset after it is joined.
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> MenuDestroying{false};
  // 2 is the unfolding animation and 3 the sliding one, as StartAnimation sets them.
  int Kind = 0;
  bool OpensLeft = false, OpensUp = false;
  int HomeLeft = 0, HomeTop = 0, ClientWidth = 0, ClientHeight = 0, BorderWidth = 0, BorderHeight = 0;
  // Distance / Step gives the frame count. For example, a slide over a 200-pixel-high client with
  // Step 17 takes 200 / 17 = 11 frames before the final full-size placement.
  int Offset = 0, Distance = 0, Step = 1;
  // The finished menu, painted before the worker starts; the worker frees them at its end.
  HDC MemoryDC = nullptr;
  HBITMAP Bitmap = nullptr, OldBitmap = nullptr;
  // The menu's less-used palette (or none), selected for each frame; the menu frees it only after
  // the worker has ended.
  HPALETTE Palette = nullptr;
};
// A single record for the whole program, so a second menu's animation must first end the running
// one (see StartAnimation).
TgxAnimationRecord gAnimation;

// Waits for the worker, answering the messages its SetWindowPos calls send to the window meanwhile,
// then closes its handle and empties the record.
void JoinAnimationThread(bool stop) {
  // With no worker there is nothing to wait for, and the record is left as it is.
  HANDLE thread = gAnimation.Thread;
  if (!thread) return;
  if (stop) gAnimation.StopRequested = true;
  for (;;) {
    // The worker's SetWindowPos calls send messages to a window of this thread and block until
    // they are answered. Waiting on the thread alone could therefore hang both threads, so sent
    // messages wake the wait as well.
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
    // Any other result, the thread's end included, leaves the loop.
    if (r != WAIT_OBJECT_0 + 1) break;
    // Sent messages are delivered inside PeekMessage; posted ones stay queued for later.
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  // Only after the worker has ended is the record emptied, so the next StartAnimation finds it
  // clear.
  CloseHandle(thread);
  gAnimation.Thread = nullptr;
  gAnimation.Menu = nullptr;
  gAnimation.Window = nullptr;
  gAnimation.StopRequested = false;
  gAnimation.MenuDestroying = false;
  gAnimation.Palette = nullptr;
}

// The palette selected and realized for a while; the one the context had comes back at the end.
class TPaletteSelection {
public:
  // The palette is selected and realized only when both the context and the palette are given.
  // Otherwise the destructor has nothing to put back.
  TPaletteSelection(HDC dc, HPALETTE palette) : dc_(dc) {
    if (dc && palette) {
      old_ = SelectPalette(dc, palette, FALSE);
      RealizePalette(dc);
    }
  }
  ~TPaletteSelection() {
    if (old_) SelectPalette(dc_, old_, FALSE);
  }
  TPaletteSelection(const TPaletteSelection&) = delete;
  TPaletteSelection& operator=(const TPaletteSelection&) = delete;

private:
  HDC dc_;
  HPALETTE old_ = nullptr;
};

// Frame i of the animation, clipped to the client size. Unfolding a 120×200 client gives Offset
// 80, so frame 1 is 8×88 and frame 15 is 120×200. Sliding keeps the full width and grows by 17
// rows per frame.
void FrameSize(const TgxAnimationRecord& a, int i, int& w, int& h) {
  if (a.Kind == 2) {
    // Unfolding grows both sides by 8 per frame. The longer side starts ahead by the difference,
    // so both sides reach their size in the same frame.
    if (a.Offset > 0) {
      w = 8 * i;
      h = a.Offset + 8 * i;
    } else {
      w = -a.Offset + 8 * i;
      h = 8 * i;
    }
  } else {
    w = a.ClientWidth;
    h = 17 * i;
  }
  w = std::min(w, a.ClientWidth);
  h = std::min(h, a.ClientHeight);
}
}  // namespace

// The worker: frames paced by the tick counter; draws only through a context of its own on the
// window and the memory context handed to it; leaves the window alone once its menu goes.
DWORD WINAPI SubMenuAnimationThread(void*) {
  // The record is read without locking. This holds only because the user-interface thread leaves
  // its plain fields alone until it has joined the worker.
  TgxAnimationRecord& a = gAnimation;
  HWND window = a.Window;
  // A Step of 0 gives no frames, and the worker goes straight to freeing the picture and the final
  // placement.
  int frames = a.Step > 0 ? a.Distance / a.Step : 0;
  for (int i = 1; i <= frames && !a.StopRequested; ++i) {
    DWORD tick = GetTickCount();
    int w = 0, h = 0;
    FrameSize(a, i, w, h);
    // A menu that opens left or up keeps its right or bottom edge fixed while it grows, so its
    // origin moves by the part not yet shown.
    int left = a.HomeLeft + (a.OpensLeft ? a.ClientWidth - w : 0);
    int top = a.HomeTop + (a.OpensUp ? a.ClientHeight - h : 0);
    SetWindowPos(window, nullptr, left, top, w + a.BorderWidth, h + a.BorderHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // A stop asked for during SetWindowPos skips the copy, so nothing is drawn after the
    // user-interface thread has taken the window back.
    if (a.StopRequested) break;
    // The part of the finished picture nearest the edges that stay: its bottom rows slide down
    // into view (top rows when it opens upwards), and the columns by the fixed side.
    if (HDC dc = GetDCEx(window, nullptr, DCX_CACHE)) {
      if (a.Palette) {
        SelectPalette(dc, a.Palette, FALSE);
        RealizePalette(dc);
      }
      BitBlt(dc, 0, 0, w, h, a.MemoryDC, a.OpensLeft ? a.ClientWidth - w : 0, a.OpensUp ? 0 : a.ClientHeight - h,
             SRCCOPY);
      if (a.Palette) {
        SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        UpdateColors(dc);
      }
      ReleaseDC(window, dc);
    }
    // The frame ends only after the tick counter has moved on, so frames are paced by the
    // counter's resolution rather than by drawing speed.
    Sleep(1);
    while (GetTickCount() == tick && !a.StopRequested) Sleep(1);
  }
  // The worker owns the picture from its start. It frees the picture here on every path, the
  // stopped one included.
  SelectObject(a.MemoryDC, a.OldBitmap);
  DeleteObject(a.Bitmap);
  DeleteDC(a.MemoryDC);
  a.MemoryDC = nullptr;
  a.Bitmap = a.OldBitmap = nullptr;
  // A menu that is being destroyed is not touched again. Otherwise the window is set to its full
  // size, and the done message is posted unless StopAnimation is already taking over.
  if (!a.MenuDestroying) {
    SetWindowPos(window, nullptr, a.HomeLeft, a.HomeTop, a.ClientWidth + a.BorderWidth, a.ClientHeight + a.BorderHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (!a.StopRequested) PostMessageA(window, kAnimationDone, 0, 0);
  }
  return 0;
}

TgxBarSubMenuControl::TgxBarSubMenuControl(TgxBarManager* manager, TgxBarItemLinks* links)
    : TCustomgxBarControl(manager, links) {
  SetColor(clMenu);
}

// The flag makes the worker skip its final placement and post, and the join waits for it. Both
// must happen before the window and palette go.
TgxBarSubMenuControl::~TgxBarSubMenuControl() {
  // The worker leaves a window that is going alone.
  if (Animating()) {
    gAnimation.MenuDestroying = true;
    JoinAnimationThread(true);
  }
  if (HandleAllocated()) {
    KillTimer(Handle(), kScrollTimer);
    KillTimer(Handle(), kExpandOnSelection);
    KillTimer(Handle(), kExpandOnActivation);
  }
  FreeLessUsedPalette();
}

// Builds a one-entry palette with the less-used shade. Whether it is needed depends on the screen
// depth and on the recent-items mode.
void TgxBarSubMenuControl::MakeLessUsedPalette() {
  FreeLessUsedPalette();
  int bits = DisplayBitsPerPixel ? DisplayBitsPerPixel() : 0;
  if (!LessUsedPaletteNeeded(bits, RecentItemsActive())) return;
  // The same mix that PaintTo uses for the less-used block, so a palette display can show that
  // colour.
  const COLORREF c = ColorToRGB(MixSysColor(COLOR_BTNFACE, 20, 20, 20));
  LOGPALETTE palette{};
  palette.palVersion = 0x300;
  palette.palNumEntries = 1;
  palette.palPalEntry[0] = {GetRValue(c), GetGValue(c), GetBValue(c), 0};
  lessUsedPalette_ = CreatePalette(&palette);
}

void TgxBarSubMenuControl::FreeLessUsedPalette() {
  if (!lessUsedPalette_) return;
  // The worker selects it into its frames: it ends first.
  if (gAnimation.Thread && gAnimation.Palette == lessUsedPalette_) JoinAnimationThread(true);
  DeleteObject(lessUsedPalette_);
  lessUsedPalette_ = nullptr;
}

void TgxBarSubMenuControl::CreateParams(TCreateParams& p) {
  TCustomgxBarControl::CreateParams(p);
  p.WinClassName = "GxBarSubMenu";
  p.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  // No CS_OWNDC: the animation worker takes a context of its own on the window.
  p.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
  p.WndParent = OwnerWindow;
}

int TgxBarSubMenuControl::GlyphColumnWidth() const {
  int glyph = manager_ ? manager_->SizeMetricsOf().GlyphSize : 16;
  // With the default 16-pixel glyph the column is 22 pixels, or the row height if that is larger.
  return std::max(glyph + 6, itemHeight_);
}

void TgxBarSubMenuControl::CutShadowCorners() {
  if (!HandleAllocated()) return;
  RECT w;
  GetWindowRect(Handle(), &w);
  int width = w.right - w.left, height = w.bottom - w.top;
  // The window without the squares above the right strip and left of the bottom strip.
  HRGN region = CreateRectRgn(0, 0, width, height);
  // These two squares are where the shadow strips, which are offset by kShadow, leave the
  // background visible.
  TGdiObject<HRGN> topRight(CreateRectRgn(width - kShadow, 0, width, kShadow));
  TGdiObject<HRGN> bottomLeft(CreateRectRgn(0, height - kShadow, kShadow, height));
  CombineRgn(region, region, topRight.Get(), RGN_DIFF);
  CombineRgn(region, region, bottomLeft.Get(), RGN_DIFF);
  // The window owns the region from here on.
  if (!SetWindowRgn(Handle(), region, TRUE)) DeleteObject(region);
}

bool TgxBarSubMenuControl::FlatLook() const {
  // The flat drawing is used only in the flat style and only for menus whose parent toolbar is the
  // bar captioned "Main Menu". Every other menu keeps the raised look.
  if (!manager_ || manager_->Style() != TgxBarManagerStyle::bmsFlat) return false;
  auto* toolbar = ToolbarOf(parentBar_.Get());
  return toolbar && toolbar->Bar() && toolbar->Bar()->Caption() == "Main Menu";
}

bool TgxBarSubMenuControl::RecentItemsActive() const {
  // Recent-items mode needs a style other than standard, the manager's recent-first setting, and a
  // link list that allows it.
  return manager_ && links_ && manager_->Style() != TgxBarManagerStyle::bmsStandard &&
         manager_->MenusShowRecentItemsFirst() && links_->RecentItemsApply();
}

bool TgxBarSubMenuControl::Detachable() const {
  auto* sub = links_ ? links_->OwnerSubItem() : nullptr;
  // A tear-off caption appears only when the owning sub item is detachable and names a bar to
  // detach into.
  return sub && sub->Detachable && sub->DetachingBar() >= 0;
}

// The caption band above the client area: 8 pixels flat and 10 otherwise, and 0 when the menu
// cannot be detached.
int TgxBarSubMenuControl::CaptionHeight() const { return Detachable() ? (FlatLook() ? 8 : 10) : 0; }

bool TgxBarSubMenuControl::CanCustomize() const {
  if (TCustomgxBarControl::CanCustomize() || (links_ && links_->OwnerPopupMenu())) return true;
  TCustomgxBarSubItem* owner = links_ ? links_->OwnerSubItem() : nullptr;
  // A sub-menu item says so itself; a container item's menu is worked on like any sub-menu while
  // customizing (its generated entries are not shown then).
  return owner && owner->MenuCustomizable();
}

// The side band width comes from the owning sub item first and then from the owning popup menu.
int TgxBarSubMenuControl::SideBarWidth() const {
  if (!links_) return 0;
  if (auto* sub = links_->OwnerSubItem()) return sub->BarSize();
  if (auto* popup = links_->OwnerPopupMenu()) return popup->BarSize();
  return 0;
}

bool TgxBarSubMenuControl::LessUsed(const TgxBarItemLink* link) const {
  // Shading applies only in full menus of recent-items mode, and a negative recentCount_ turns it
  // off.
  if (!link || !links_ || !FullMenusShown || !RecentItemsActive() || recentCount_ < 0) return false;
  int rank = 0;
  // The rank counts only links that are visible in this menu. With recentCount_ 3, the fourth
  // visible link in recent order and every later one count as less used.
  for (auto* l : links_->RecentOrder()) {
    if (l == link) return rank >= recentCount_;
    if (links_->VisibleIndexOf(l) >= 0) ++rank;
  }
  return false;
}

// Lays the entries out from the top index (or measures the whole menu). Returns the bottom of the
// last entry; `width` receives the widest entry when measuring.
int TgxBarSubMenuControl::LayoutEntries(bool measure, int* width) {
  if (!links_) return 0;
  links_->ClearRects();
  upZone_ = downZone_ = TRect();
  Canvas().Font().Assign(Font());
  const auto& shown = links_->ShownLinks();
  bool flat = FlatLook();
  int side = SideBarWidth(), column = GlyphColumnWidth();
  int separator = flat ? 5 : 10;
  int left = side + (flat ? 1 : 2), right = ClientWidth() - (flat ? 1 : 2);
  int y = flat ? 1 : (Detachable() ? 0 : 2);
  // Some entries are hidden when the shown list is shorter than the visible one. The expand button
  // then takes a row at the bottom.
  hasHidden_ = RecentItemsActive() && links_->ShownLinks().size() < links_->VisibleLinks().size();
  // The lowest y an entry may reach: the client height less the bottom border and, when entries
  // are hidden, the expand button's row.
  int limit = ClientHeight() - 1 - (flat ? 0 : 1) - (hasHidden_ ? itemHeight_ : 0);
  // Measuring always starts from the first entry. Laying out starts from the scrolled top index,
  // clamped into the list.
  int top = measure ? 0 : std::clamp(topIndex_, 0, std::max(static_cast<int>(shown.size()) - 1, 0));
  int widest = 0, bottom = y;
  bool previousLessUsed = false, cut = false;
  TgxBarItemLink* lastPlaced = nullptr;
  for (size_t i = static_cast<size_t>(top); i < shown.size(); ++i) {
    TgxBarItemLink* l = shown[i];
    if (!l->Control()) continue;
    bool first = i == static_cast<size_t>(top);
    bool less = LessUsed(l);
    // Where the shading changes between rows, the non-flat look leaves one pixel for the edge line
    // that PaintTo draws at r.Top - 1.
    bool edge = less != previousLessUsed && !(first && !Detachable());
    previousLessUsed = less;
    if (edge && !flat) y += 1;
    // No separator goes above the first row. In a scrolled menu none goes above the row under the
    // up arrow either, and PaintTo follows the same rule.
    bool group = l->BeginGroup() && !first && !(top > 0 && i == static_cast<size_t>(top) + 1);
    if (group) y += separator;
    TSize s = MeasureItemControl(Canvas(), *l->Control(), TgxPaintPlace::Menu, itemHeight_, column);
    widest = std::max(widest, s.cx);
    // Only a real layout stops at the limit. Measuring places every entry, so it yields the height
    // the whole menu wants.
    if (!measure && y + s.cy > limit) {
      cut = true;
      break;
    }
    // Measured rows get their own widths, while laid-out rows span the client width. This is why
    // MeasureMenu lays out again afterwards.
    l->ItemRect = Rect(left, y, measure ? left + s.cx : right, y + s.cy);
    y += s.cy;
    bottom = y;
    lastPlaced = l;
  }
  if (!measure) {
    // A scrolled menu covers its first row with the up arrow; one cut short covers its last row.
    if (top > 0 && !shown.empty() && shown[static_cast<size_t>(top)]->Control()) {
      TgxBarItemLink* l = shown[static_cast<size_t>(top)];
      upZone_ = Rect(left, l->ItemRect.Top, right, l->ItemRect.Bottom);
      l->ItemRect = TRect();
    }
    // A cut list hands its last placed row to the down arrow. ScrollTimer and ScrollIntoView move
    // the top index until later rows fit.
    if (cut && lastPlaced && !lastPlaced->ItemRect.IsEmpty()) {
      downZone_ = Rect(left, lastPlaced->ItemRect.Top, right, lastPlaced->ItemRect.Bottom);
      lastPlaced->ItemRect = TRect();
    }
  }
  if (width) *width = widest;
  return bottom;
}

TSize TgxBarSubMenuControl::MeasureMenu() {
  HandleNeeded();
  // While this flag is set, CalcLayout is skipped, so a relayout that the measuring triggers does
  // not undo the measured rectangles.
  measuring_ = true;
  int widest = 0;
  int bottom = LayoutEntries(true, &widest);
  measuring_ = false;
  bool flat = FlatLook();
  // The width is the widest entry plus the side band and 6 pixels of margins. An empty menu is 100
  // pixels wide.
  int w = links_ && !links_->ShownLinks().empty() ? widest + SideBarWidth() + 6 : 100;
  int h = bottom;
  // A menu with no placed rows still gets one row of height, and the expand button adds another
  // when entries are hidden.
  if (bottom <= 2) h += itemHeight_;
  if (hasHidden_) h += itemHeight_;
  h += flat ? 5 : 4;
  h += CaptionHeight();
  if (flat) {
    w += kShadow;
    h += kShadow;
  }
  // Measuring lays the entries out at their own widths: a menu on screen gets its layout back.
  if (IsWindowVisible(Handle()) && !Animating()) LayoutEntries(false, nullptr);
  // The client area is the window less the 1-pixel border (and the tear-off caption).
  return {w, h};
}

void TgxBarSubMenuControl::CalcLayout() {
  if (measuring_) return;
  LayoutEntries(false, nullptr);
}

TRect TgxBarSubMenuControl::ExpandButtonRect() const {
  if (!hasHidden_) return {};
  int cw = const_cast<TgxBarSubMenuControl*>(this)->ClientWidth();
  int ch = const_cast<TgxBarSubMenuControl*>(this)->ClientHeight();
  // The expand button fills the width right of the side band and sits 2 pixels above the client
  // bottom.
  return Rect(SideBarWidth() + 2, ch - 2 - expandButtonHeight_, cw - 2, ch - 2);
}

void TgxBarSubMenuControl::Place(int left, int top) {
  TSize size = MeasureMenu();
  int w = size.cx, h = size.cy;
  TRect work = GetWorkArea({left, top});
  opensLeft_ = opensUp_ = false;
  if (left + w > work.Right) {
    if (openerWidth_ > 0) {
      // A menu opened beside an entry flips to the far side of the opener only when there is more
      // room there. With work 0..1024, left 900, w 200 and opener 150, 750 > 124, so left becomes
      // 550 and the menu opens left.
      if (left - openerWidth_ - work.Left > work.Right - left) {
        left = left - openerWidth_ - w;
        opensLeft_ = true;
      }
    } else {
      // With no opener width the menu is only pushed in from the right edge.
      left = work.Right - w;
    }
  }
  if (left < work.Left && openerWidth_ == 0) left = work.Left;
  // Whatever was chosen, the left edge is then clamped inside the work area.
  left = std::max(std::min(left, work.Right - w), work.Left);
  if (top + h > work.Bottom) {
    if (openerHeight_ > 0) {
      // A menu below a toolbar stays below, cut to the work area's bottom, when there is no more
      // room above. Otherwise it goes above the opener: with bottom 768, top 600, opener 22 and h
      // 400, 578 > 168, so top becomes 178.
      if (top - openerHeight_ - work.Top <= work.Bottom - top) {
        h = work.Bottom - top;
      } else {
        top = top - openerHeight_ - h;
        opensUp_ = true;
      }
    } else if (openerWidth_ > 0) {
      top = work.Bottom - h;
    } else if (top - h >= work.Top) {
      top -= h;
      opensUp_ = true;
    } else {
      top = work.Bottom - h;
    }
  }
  // A top above the work area shortens the menu by the overhang. The shortened menu then scrolls
  // through LayoutEntries' cut.
  if (top < work.Top) {
    h -= work.Top - top;
    top = work.Top;
  }
  h = std::min(h, work.Height());
  // The height actually given to the window is kept after clamping to the work area's height.
  menuHeight_ = h;
  SetBounds(left, top, w, h);
}

void TgxBarSubMenuControl::ShowAt(TPoint at, const TRect& avoid, bool fromMenu) {
  HandleNeeded();
  CalcFontMetrics();
  Canvas().Font().Assign(Font());
  // In the flat look the rows are one pixel taller than the font metrics give.
  if (FlatLook()) ++itemHeight_;
  expandButtonHeight_ = Canvas().TextHeight("0") + 1;
  // Keeps the chevron size (height - 6) / 2 even. For example, 17 gives 5, which is odd, so the
  // height becomes (5 - 1) * 2 + 6 = 14.
  if (((expandButtonHeight_ - 6) / 2) % 2 != 0) expandButtonHeight_ = ((expandButtonHeight_ - 6) / 2 - 1) * 2 + 6;
  // A menu opened from a menu goes beside its entry; one from a toolbar below it. When it does not
  // fit, it moves past what opened it by that extent.
  openerWidth_ = fromMenu ? avoid.Width() : (avoid.Height() > 0 ? 0 : avoid.Width());
  openerHeight_ = fromMenu ? 0 : avoid.Height();
  // In recent-first mode, before full menus have been shown, the list is limited to its recent
  // entries. Otherwise all entries are shown, and recentCount_ is kept so LessUsed can shade the
  // rest.
  if (links_ && RecentItemsActive() && !FullMenusShown) {
    recentCount_ = links_->RecentCount();
    links_->SetRecentLimit(recentCount_);
  } else if (links_) {
    recentCount_ = RecentItemsActive() ? links_->RecentCount() : -1;
    links_->SetRecentLimit(-1);
  }
  topIndex_ = 0;
  expandState_ = 0;
  MakeLessUsedPalette();
  Place(at.X, at.Y);
  // Expand and UpdateBounds place the menu again from this placed corner.
  homeLeft_ = Left();
  homeTop_ = Top();
  ShowWindowNow();
  PlayMenuSound(0);
  // After 4 seconds, ExpandTimer presses the expand button, which shows the hidden entries.
  if (hasHidden_ && !FullMenusShown && manager_ && manager_->ShowFullMenusAfterDelay())
    StartExpandTimer(kExpandOnActivation, 4000);
}

void TgxBarSubMenuControl::ShowWindowNow() {
  if (manager_) manager_->ActivateHint(false);
  Relayout();
  TgxBarMenuAnimations kind = manager_ ? manager_->MenuAnimations() : TgxBarMenuAnimations::maNone;
  if (TgxBarManager* root = manager_) kind = root->MenuAnimations();
  // Animation is skipped while customizing, for empty menus, and when animate_ is off.
  bool animate = animate_ && kind != TgxBarMenuAnimations::maNone && links_ && links_->Count() > 0 && manager_ &&
                 !IsCustomizing();
  lastAnimationKind_ = 0;
  if (animate) {
    StartAnimation();
    // A running worker shows the window frame by frame. If no worker started, the menu is shown at
    // once below.
    if (Animating()) return;
  }
  // Shown without activation and kept topmost at its placed bounds.
  SetWindowPos(Handle(), HWND_TOPMOST, Left(), Top(), Width(), Height(), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetVisible(true);
  FlushPaintMessages();
}

// Only the menu named in the record, and only while a worker handle is held, counts as animating.
bool TgxBarSubMenuControl::Animating() const { return gAnimation.Thread && gAnimation.Menu == this; }

void TgxBarSubMenuControl::StopAnimation() {
  if (!Animating()) return;
  // A closing or destroyed menu is marked so the worker leaves it alone. A live one is then shown
  // whole, as when a key or the mouse cuts the animation short.
  bool going = destroying_ || closed_;
  if (going) gAnimation.MenuDestroying = true;
  JoinAnimationThread(true);
  if (!going && HandleAllocated()) {
    SetVisible(true);
    Relayout();
    Invalidate();
  }
}

void TgxBarSubMenuControl::StartAnimation() {
  // A running animation ends before its record and picture are reused; the menu it ran for is
  // shown whole, as when a key or the mouse stops it.
  // The record names a menu only while its worker runs, and a menu that goes ends its worker first.
  if (TgxBarSubMenuControl* running = gAnimation.Menu; running && running != this)
    running->StopAnimation();
  // A worker for this same menu ends here too, and the record is emptied before it is filled
  // again.
  JoinAnimationThread(true);
  TgxBarMenuAnimations kind = manager_->MenuAnimations();
  if (kind == TgxBarMenuAnimations::maRandom)
    kind = std::rand() % 100 < 50 ? TgxBarMenuAnimations::maUnfold : TgxBarMenuAnimations::maSlide;
  TgxAnimationRecord& a = gAnimation;
  RECT wr, cr;
  GetWindowRect(Handle(), &wr);
  GetClientRect(Handle(), &cr);
  a.Kind = kind == TgxBarMenuAnimations::maUnfold ? 2 : 3;
  a.OpensLeft = opensLeft_;
  a.OpensUp = opensUp_;
  a.HomeLeft = wr.left;
  a.HomeTop = wr.top;
  a.ClientWidth = cr.right;
  a.ClientHeight = cr.bottom;
  a.BorderWidth = (wr.right - wr.left) - cr.right;
  a.BorderHeight = (wr.bottom - wr.top) - cr.bottom;
  if (a.Kind == 2) {
    // When the client is taller than it is wide, the height leads by Offset and the unfolding runs
    // over the width. For example, 120×200 gives Offset 80 and Distance 120 at 8 pixels a frame.
    a.Offset = a.ClientHeight - a.ClientWidth;
    a.Distance = a.Offset > 0 ? a.ClientWidth : a.ClientHeight;
    a.Step = 8;
  } else {
    a.Offset = 0;
    a.Distance = a.ClientHeight;
    a.Step = 17;
  }
  MakeLessUsedPalette();
  // The finished menu, painted once off-screen.
  {
    TWindowDC screen(Handle());
    TMemoryDC memory(CreateCompatibleDC(screen));
    // At least 1×1, so a zero-sized client still yields a bitmap.
    TGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen, std::max(a.ClientWidth, 1), std::max(a.ClientHeight, 1)));
    // Without a picture no worker starts, Animating() stays false, and ShowWindowNow shows the
    // menu at once.
    if (!memory || !bitmap) return;
    a.OldBitmap = static_cast<HBITMAP>(SelectObject(memory.Get(), bitmap.Get()));
    {
      TCanvas canvas;
      TCanvasContext attached(canvas, memory.Get());
      canvas.Font().Assign(Font());
      // The whole menu is painted into the memory context, so the worker only copies pixels and
      // never runs painting code.
      PaintTo(canvas);
    }
    // The record takes over the context and the bitmap. From here on only the worker, or the
    // no-worker path below, frees them.
    a.MemoryDC = memory.Release();
    a.Bitmap = bitmap.Release();
  }
  // The menu, window and palette are set last, just before the worker starts, because the worker
  // reads them at its start.
  a.Menu = this;
  a.Window = Handle();
  a.Palette = lessUsedPalette_;
  a.StopRequested = false;
  a.MenuDestroying = false;
  a.Thread = StartAnimationThread ? StartAnimationThread(SubMenuAnimationThread) : nullptr;
  if (!a.Thread) {
    // No worker: the menu shows at once.
    SelectObject(a.MemoryDC, a.OldBitmap);
    DeleteObject(a.Bitmap);
    DeleteDC(a.MemoryDC);
    a.MemoryDC = nullptr;
    a.Bitmap = a.OldBitmap = nullptr;
    a.Menu = nullptr;
    a.Window = nullptr;
    a.Palette = nullptr;
    return;
  }
  // Records the animation kind only when a worker is running.
  lastAnimationKind_ = a.Kind;
}

void TgxBarSubMenuControl::SetExpandButtonState(int state) {
  if (IsCustomizing()) return;
  // State 0 is plain, 1 is highlighted and 2 is pressed. Repeating the current state does nothing.
  if (state == expandState_) return;
  expandState_ = state;
  if (!HandleAllocated()) return;
  // Pressing the button shows the hidden entries at once.
  if (state == 2) {
    Expand();
    return;
  }
  TRect r = ExpandButtonRect();
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(Handle(), &rc, FALSE);
  // With the delay setting, a highlight while the cursor is still on the button presses it after
  // 1000 ms. Without it, the highlight shows a hint instead.
  if (manager_ && manager_->ShowFullMenusAfterDelay()) {
    StopExpandTimer();
    POINT pt;
    GetCursorPos(&pt);
    TPoint local = ScreenToClient({pt.x, pt.y});
    if (state == 1 && ExpandButtonRect().Contains(local)) StartExpandTimer(kExpandOnActivation, 1000);
  } else if (manager_) {
    manager_->ActivateHint(state == 1, state == 1 ? LoadResString(61410) : std::string());
  }
}

void TgxBarSubMenuControl::UpdateBounds() {
  if (closed_ || destroying_ || !HandleAllocated() || !links_) return;
  // The animation ends first, so the worker's frames do not fight the new bounds.
  StopAnimation();
  Place(homeLeft_, homeTop_);
  Relayout();
  Invalidate();
}

void TgxBarSubMenuControl::Expand() {
  if (!hasHidden_ || !links_) return;
  // Set for all menus, so later openings start full until the flag is cleared elsewhere.
  FullMenusShown = true;
  StopAnimation();
  StopExpandTimer();
  expanding_ = true;
  if (auto* sub = SubItemControlOf(selected_); sub && sub->SubMenu) sub->Close();
  // Hidden while it is placed again at its larger size, then shown again through ShowWindowNow
  // with animation forced on.
  ShowWindow(Handle(), SW_HIDE);
  SetVisible(false);
  // The recent count is kept for shading, and the limit is lifted so every entry is shown.
  recentCount_ = links_->RecentCount();
  links_->SetRecentLimit(-1);
  topIndex_ = 0;
  expandState_ = 0;
  animate_ = true;
  Place(homeLeft_, homeTop_);
  expanding_ = false;
  ShowWindowNow();
}

void TgxBarSubMenuControl::StartExpandTimer(UINT_PTR id, UINT ms) {
  StopExpandTimer();
  if (!HandleAllocated()) return;
  SetTimer(Handle(), id, ms, nullptr);
  expandTimer_ = id;
}

void TgxBarSubMenuControl::StopExpandTimer() {
  if (expandTimer_ && HandleAllocated()) KillTimer(Handle(), expandTimer_);
  expandTimer_ = 0;
}

void TgxBarSubMenuControl::ExpandTimer(UINT_PTR id) {
  // Each timer fires once. The activation timer presses the button, and the selection timer only
  // highlights it, which it skips while a child menu is open.
  StopExpandTimer();
  if (id == kExpandOnActivation) {
    SetExpandButtonState(2);
  } else {
    bool childOpen = false;
    if (auto* sub = SubItemControlOf(selected_)) childOpen = sub->SubMenu != nullptr;
    if (!childOpen) SetExpandButtonState(1);
  }
}

void TgxBarSubMenuControl::ScrollBy(int rows) {
  if (!links_) return;
  int n = static_cast<int>(links_->ShownLinks().size());
  // The top index stays within the list. Stepping past either end leaves it unchanged and skips
  // the relayout.
  int top = std::clamp(topIndex_ + rows, 0, std::max(n - 1, 0));
  if (top == topIndex_) return;
  topIndex_ = top;
  Relayout();
  Invalidate();
}

void TgxBarSubMenuControl::ScrollTimer() {
  POINT pt;
  GetCursorPos(&pt);
  TPoint p = ScreenToClient({pt.x, pt.y});
  bool up = upZone_.Contains(p), down = downZone_.Contains(p);
  // While the cursor stays on a zone that can still scroll, each tick moves one row.
  if ((up && CanScrollUp()) || (down && CanScrollDown())) {
    ScrollBy(up ? -1 : 1);
    if ((up && CanScrollUp()) || (down && CanScrollDown())) return;
  }
  KillTimer(Handle(), kScrollTimer);
  scrollTimer_ = 0;
  // The timer stops once scrolling ends. The reset position makes the posted move count as real,
  // so the entry under the cursor is selected again.
  lastMouse_ = {-1, -1};
  PostMessageA(Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(p.X, p.Y));
}

void TgxBarSubMenuControl::ScrollIntoView(TgxBarItemControl* control) {
  if (!control || !links_ || (!CanScrollUp() && !CanScrollDown())) return;
  int index = links_->ShownIndexOf(control->ItemLink());
  if (index < 0) return;
  // Scrolling up puts the entry just below the top row, because the top row is covered by the up
  // arrow.
  if (CanScrollUp() && index <= topIndex_) {
    topIndex_ = std::max(index - 1, 0);
    Relayout();
    Invalidate();
    return;
  }
  // Scrolling down goes one row at a time until the control gets a rectangle. The guard caps this
  // at 4096 steps.
  for (int guard = 0; guard < 4096 && CanScrollDown() && control->ItemLink()->ItemRect.IsEmpty(); ++guard) {
    ++topIndex_;
    Relayout();
  }
  Invalidate();
}

void TgxBarSubMenuControl::Detach() {
  auto* sub = links_ ? links_->OwnerSubItem() : nullptr;
  if (!sub || !Detachable() || !manager_) return;
  TgxBar* bar = manager_->Bars().Items(sub->DetachingBar());
  if (!bar) return;
  sub->DoDetaching();
  RECT wr;
  GetWindowRect(Handle(), &wr);
  // The caption band, widened by 15 pixels on each side, is the zone the cursor must leave before
  // the bar tears off.
  TRect stay = Rect(wr.left, wr.top, wr.right, wr.top + 1 + CaptionHeight());
  stay.Inflate(15, 15);
  // The window that holds the mouse outlives the menus: the root toolbar of the chain.
  TCustomgxBarControl* root = this;
  while (root->ParentBarControl()) root = root->ParentBarControl();
  // The mouse is captured by the root toolbar because this menu and its parents close during the
  // loop.
  HWND capture = root->Handle();
  TgxBarManager* manager = manager_;
  // The flag is set only while the tear-off loop runs.
  manager->TearingOff = true;
  BeginBarModalLoop();
  bool detached = false, chainOpen = true, dropped = false;
  POINT last{-100000, -100000};
  auto closeChain = [&] {
    if (!chainOpen) return;
    chainOpen = false;
    // This menu goes with the chain; nothing below touches it.
    CloseActiveChain();
  };
  auto barWindow = [&]() -> HWND {
    auto* w = ToolbarOf(bar->Control());
    return w && w->HandleAllocated() ? w->Handle() : nullptr;
  };
  TCaptureLoop loop;
  loop.OnMessage = [&](MSG& msg) {
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE) {
      closeChain();
      return TCaptureStep::csEnd;
    }
    if (msg.message == WM_LBUTTONUP) {
      dropped = true;
      return TCaptureStep::csEnd;
    }
    if (msg.message == WM_MOUSEMOVE) {
      POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      ::ClientToScreen(msg.hwnd, &pt);
      // Repeated moves to the same point are swallowed without work.
      if (pt.x == last.x && pt.y == last.y) return TCaptureStep::csSwallow;
      last = pt;
      bool inside = stay.Contains({pt.x, pt.y});
      // On the first exit from the zone, the menu chain closes, a docked bar is undocked while
      // hidden, and the bar is then shown floating.
      if (!detached && !inside) {
        closeChain();
        if (bar->DockingStyle() != dsNone) {
          bar->SetVisible(false);
          bar->SetDockingStyle(dsNone);
        }
        // A bar that has no floating place yet appears with its caption under the cursor, 100
        // pixels to the cursor's left.
        if (bar->FloatLeft == 0 && bar->FloatTop == 0) {
          bar->FloatLeft = pt.x - 100;
          bar->FloatTop = pt.y - SmallCaptionHeight() / 2;
        }
        bar->SetVisible(true);
        detached = true;
      } else if (detached && inside) {
        bar->SetVisible(false);
        detached = false;
      }
      if (detached)
        if (HWND w = barWindow()) {
          RECT br;
          GetWindowRect(w, &br);
          // While torn off, the bar window follows the cursor, centred across and with its caption
          // halfway down at the cursor.
          SetWindowPos(w, nullptr, pt.x - (br.right - br.left) / 2, pt.y - SmallCaptionHeight() / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      return TCaptureStep::csSwallow;
    }
    return TCaptureStep::csDispatch;
  };
  loop.Run(capture);
  manager->TearingOff = false;
  TScopeExit endLoop([] { EndBarModalLoop(); });
  // A tear-off that ends without a release, for example by Escape, leaves the bar hidden.
  if (detached && !dropped) bar->SetVisible(false);
  // A dropped bar records where its window ended up as its floating place.
  if (detached && dropped) {
    if (HWND w = barWindow()) {
      RECT br;
      GetWindowRect(w, &br);
      bar->FloatLeft = br.left;
      bar->FloatTop = br.top;
    }
  }
  // A loop that ends some other way, before any tear-off and with the chain still open, closes the
  // chain.
  if (!detached && chainOpen && !dropped) closeChain();
}

void TgxBarSubMenuControl::CloseMenu() {
  if (closed_) return;
  closed_ = true;
  // The worker is stopped first, with the menu marked as going, so it never touches the window
  // after this.
  StopAnimation();
  if (HandleAllocated()) {
    KillTimer(Handle(), kScrollTimer);
    StopExpandTimer();
  }
  if (auto* sub = SubItemControlOf(selected_); sub && sub->SubMenu) sub->Close();
  SetActive(false);
  TgxBarSubItemControl* owner = OwnerControl;
  OwnerControl = nullptr;
  TgxBarItemLinks* links = links_;
  // The opener's control forgets this menu only if it still points at it, and its bar repaints it
  // without an open menu.
  if (owner && owner->SubMenu == this) {
    owner->SubMenu = nullptr;
    if (auto* parent = AsBarControl(owner->Parent())) parent->RepaintControl(owner);
  }
  ReleaseBarControl(this);
  // The list shows all its links again when it is next opened in another mode.
  if (links) links->SetRecentLimit(-1);
  // The palette is freed after the worker has ended, which StopAnimation above made sure of.
  FreeLessUsedPalette();
  // The owning sub item hears about its links closing and about the close-up only after this menu
  // has been released.
  if (owner)
    if (auto* sub = SubItemOf(owner->Item())) {
      if (links) LinksClosing(*sub, *links);
      sub->DoCloseUp();
    }
  Fire(OnCloseUp, this);
}

// ---- Painting ----

void TgxBarSubMenuControl::PaintNonClient() {
  HWND window = Handle();
  const TWindowDC dc(window, TDCArea::Whole);
  if (!dc) return;
  RECT w;
  GetWindowRect(window, &w);
  OffsetRect(&w, -w.left, -w.top);
  bool flat = FlatLook();
  int caption = CaptionHeight();
  if (flat && manager_) {
    // The shadow, offset by its width: its strips start that far from the top and the left.
    w.right -= kShadow;
    w.bottom -= kShadow;
    RECT right{w.right, w.top + kShadow, w.right + kShadow, w.bottom + kShadow};
    RECT bottom{w.left + kShadow, w.bottom, w.right + kShadow, w.bottom + kShadow};
    // Both strips use the manager's brush 4. The top-right and bottom-left squares are cut from
    // the window by CutShadowCorners.
    FillRect(dc, &right, manager_->Brush(4));
    FillRect(dc, &bottom, manager_->Brush(4));
  }
  // The flat look draws a 1-pixel frame in the button-text colour. The other look draws a
  // face-coloured top and left line and a raised outer edge at the right and bottom.
  if (flat) {
    TGdiObject<HBRUSH> frame(CreateSolidBrush(ColorToRGB(clBtnText)));
    FrameRect(dc, &w, frame.Get());
  } else {
    RECT col{w.left, w.top, w.left + 1, w.bottom}, row{w.left, w.top, w.right, w.top + 1};
    FillRect(dc, &col, GetSysColorBrush(COLOR_BTNFACE));
    FillRect(dc, &row, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &w, BDR_RAISEDOUTER, BF_RIGHT | BF_BOTTOM);
  }
  if (caption <= 0) return;
  RECT band{w.left + 1, w.top + 1, w.right - 1, w.top + 1 + caption};
  FillRect(dc, &band, GetSysColorBrush(flat ? COLOR_WINDOW : COLOR_BTNFACE));
  RECT cap{band.left + 1, band.top + 1, band.right - 1, band.bottom - 2};
  // The caption colours follow captionHot_, which MouseMoved sets while the cursor is over the
  // band.
  TColor fill = captionHot_ ? clActiveCaption : clInactiveCaption;
  if (flat) fill = captionHot_ ? clHighlight : clMenu;
  TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(fill)));
  FillRect(dc, &cap, brush.Get());
  // The grip: every other row of a 33-pixel strip in the middle.
  int gripLeft = (cap.left + cap.right - 33) / 2;
  TGdiObject<HBRUSH> grip(CreateSolidBrush(ColorToRGB(captionHot_ ? clCaptionText : clInactiveCaptionText)));
  for (int y = cap.top + 1; y < cap.bottom - 1; y += 2) {
    RECT line{gripLeft, y, gripLeft + 33, y + 1};
    FillRect(dc, &line, grip.Get());
  }
}

void TgxBarSubMenuControl::DrawScrollZone(TCanvas& canvas, const TRect& r, bool up) {
  canvas.Brush().SetColor(clMenu);
  canvas.FillRect(r);
  // The arrow's half width is a third of the row height less one. For example, a row 18 high gives
  // 5, and the minimum is 1.
  int half = std::max(itemHeight_ / 3 - 1, 1);
  int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
  POINT tri[3];
  if (up) {
    tri[0] = {cx - half, cy + half / 2};
    tri[1] = {cx + half, cy + half / 2};
    tri[2] = {cx, cy - half / 2 - 1};
  } else {
    tri[0] = {cx - half, cy - half / 2};
    tri[1] = {cx + half, cy - half / 2};
    tri[2] = {cx, cy + half / 2 + 1};
  }
  HDC dc = canvas.Handle();
  TGdiObject<HBRUSH> brush(CreateSolidBrush(ColorToRGB(clBtnText)));
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ColorToRGB(clBtnText)));
  TSelectedObject b(dc, brush.Get()), p(dc, pen.Get());
  Polygon(dc, tri, 3);
}

void TgxBarSubMenuControl::DrawExpandButton(TCanvas& canvas) {
  TRect r = ExpandButtonRect();
  if (r.IsEmpty()) return;
  HDC dc = canvas.Handle();
  // Highlighted and pressed states draw the less-used shade with a raised or sunken edge. The
  // plain state draws the menu colour.
  if (expandState_ >= 1) {
    canvas.Brush().SetColor(MixSysColor(COLOR_BTNFACE, 20, 20, 20));
    canvas.FillRect(r);
    RECT e{r.Left, r.Top, r.Right, r.Bottom};
    DrawEdge(dc, &e, expandState_ == 2 ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  } else {
    canvas.Brush().SetColor(clMenu);
    canvas.FillRect(r);
  }
  // Two chevrons pointing down.
  int size = std::max((expandButtonHeight_ - 6) / 2, 2);
  int cx = (r.Left + r.Right) / 2, top = r.Top + (r.Height() - 2 * size - 1) / 2;
  canvas.Pen().SetColor(clBtnText);
  for (int k = 0; k < 2; ++k)
    for (int d = 0; d < 2; ++d) {
      int y = top + k * (size + 1) + d;
      canvas.MoveTo(cx - size, y);
      canvas.LineTo(cx, y + size);
      canvas.LineTo(cx + size + 1, y - 1);
    }
}

void TgxBarSubMenuControl::FirePaintItem(TCanvas& canvas, TgxBarItemLink* link) {
  if (!manager_ || !manager_->OnPaintSubMenuItem || destroying_ || !link->Item() || !link->Control()) return;
  std::string parentCaption;
  // The caption passed to the handler is that of the link this menu opened from: its user caption
  // when that was customized or it has no item.
  if (TgxBarItemLink* opener = openedFrom_) {
    if ((opener->UserDefine() & udCaption) || !opener->Item())
      parentCaption = opener->UserCaption();
    else
      parentCaption = opener->Item()->Caption();
  }
  TRect r = link->ItemRect;
  manager_->OnPaintSubMenuItem(manager_, parentCaption, link->Control(), canvas, r);
}

void TgxBarSubMenuControl::PaintTo(TCanvas& canvas) {
  TRect client = ClientRect();
  bool flat = FlatLook();
  TColor lessUsed = MixSysColor(COLOR_BTNFACE, 20, 20, 20);
  canvas.Brush().SetColor(flat ? clWindow : clMenu);
  canvas.FillRect(client);
  int side = SideBarWidth();
  if (side > 0) {
    TRect band = Rect(0, 0, side, client.Bottom);
    if (auto* sub = links_ ? links_->OwnerSubItem() : nullptr; sub && sub->OnPaintBar)
      sub->OnPaintBar(sub, canvas, band);
    else if (auto* popup = links_ ? links_->OwnerPopupMenu() : nullptr; popup && popup->OnPaintBar)
      popup->OnPaintBar(popup, canvas, band);
    else if (manager_ && manager_->DesignMode())
      // In design mode the band shows where it lies even before the program paints it.
      FillGradient(canvas, band, clBtnShadow, clBtnFace);
  }
  if (!links_) return;
  int glyphColumn = GlyphColumnWidth();
  int separator = flat ? 5 : 10;
  const auto& shown = links_->ShownLinks();
  bool previousLess = false;
  for (size_t i = 0; i < shown.size(); ++i) {
    TgxBarItemLink* l = shown[i];
    if (!l->Control() || l->ItemRect.IsEmpty()) continue;
    const TRect& r = l->ItemRect;
    bool less = LessUsed(l);
    // The less-used palette is selected for shaded rows only and is put back at the end of each
    // row.
    TPaletteSelection palette(canvas.Handle(), less ? lessUsedPalette_ : nullptr);
    if (less) {
      // The less-used block spans the menu's width, with its edge line above.
      canvas.Brush().SetColor(lessUsed);
      canvas.FillRect(Rect(side + 1, r.Top, client.Right - 1, r.Bottom));
      // Where shading starts, the non-flat look draws a shadow line in the pixel LayoutEntries
      // left above the row. Where shading ends, it draws a highlight line there.
      if (!previousLess && !flat) {
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(side + 1, r.Top - 1);
        canvas.LineTo(client.Right - 1, r.Top - 1);
      }
    } else if (previousLess && !flat) {
      canvas.Pen().SetColor(clBtnHighlight);
      canvas.MoveTo(side + 1, r.Top - 1);
      canvas.LineTo(client.Right - 1, r.Top - 1);
    }
    previousLess = less;
    // This follows LayoutEntries' separator rule, so a separator band is drawn only where the
    // layout left room for one.
    bool firstShown = static_cast<int>(i) == topIndex_ || (topIndex_ > 0 && static_cast<int>(i) == topIndex_ + 1);
    if (l->BeginGroup() && !firstShown) {
      TRect band = Rect(r.Left, r.Top - separator, r.Right, r.Top);
      // A shaded row sits one pixel lower because of its edge line, so its separator band is moved
      // up to match.
      if (less) band.Offset(0, -1);
      canvas.Brush().SetColor(less ? lessUsed : (flat ? clWindow : clMenu));
      canvas.FillRect(band);
      if (flat) {
        int mid = (band.Top + band.Bottom) / 2;
        int metric = manager_ ? manager_->StyleMetricsOf().MetricC : 8;
        canvas.Pen().SetColor(clBtnShadow);
        canvas.MoveTo(band.Left + glyphColumn + 3 + metric, mid);
        canvas.LineTo(band.Right + 1, mid);
      } else {
        int metric = manager_ ? manager_->StyleMetricsOf().MetricC : 12;
        RECT line{band.Left + metric, band.Top + 4, band.Right - metric, band.Top + 6};
        DrawEdge(canvas.Handle(), &line, EDGE_ETCHED, BF_TOP);
      }
    }
    TgxPaintState state;
    TgxBarItemControl* c = l->Control();
    state.Selected = c == selected_;
    // An entry is drawn pressed only while the mouse is still inside it.
    state.Pressed = c == pressed_ && pressedInside_;
    state.LessUsed = less;
    DrawItemControl(canvas, *c, r, TgxPaintPlace::Menu, state, glyphColumn);
    // The entry the customizer works on.
    if (FramesLink(l)) DrawCustomizingFrame(canvas, r, SubItemControlOf(c) != nullptr);
    FirePaintItem(canvas, l);
  }
  // The scroll arrows and the expand button are drawn last, over the rows LayoutEntries emptied
  // for them.
  if (!upZone_.IsEmpty()) DrawScrollZone(canvas, upZone_, true);
  if (!downZone_.IsEmpty()) DrawScrollZone(canvas, downZone_, false);
  if (hasHidden_) DrawExpandButton(canvas);
}

void TgxBarSubMenuControl::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  PaintTo(canvas);
}

// ---- Input ----

void TgxBarSubMenuControl::MouseMoved(TPoint p, bool real) {
  // Repeated moves at the same point change nothing here.
  if (!real) return;
  bool inUp = upZone_.Contains(p) && CanScrollUp(), inDown = downZone_.Contains(p) && CanScrollDown();
  // Entering a scroll zone drops the selection in this menu and in the manager, and starts the 80
  // ms scroll timer. Leaving both zones stops it.
  if ((inUp || inDown) && !scrollTimer_) {
    if (manager_ && manager_->SelectedControl() && manager_->SelectedControl() == selected_)
      manager_->SetSelectedControl(nullptr);
    SetSelectedControl(nullptr);
    scrollTimer_ = SetTimer(Handle(), kScrollTimer, 80, nullptr);
  } else if (!inUp && !inDown && scrollTimer_) {
    KillTimer(Handle(), kScrollTimer);
    scrollTimer_ = 0;
  }
  if (Detachable() && GetCapture() == nullptr && !(IsCustomizing())) {
    // Points above the client area lie on the tear-off caption. Reaching them is possible because
    // the hit test answers HTCLIENT everywhere.
    bool hot = p.Y < 0;
    if (hot != captionHot_) {
      captionHot_ = hot;
      // The frame change makes Windows send a non-client paint, so the caption is redrawn in its
      // new colour.
      SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      if (hot) {
        StartMouseLeaveTracking(Handle());
        if (manager_) manager_->ActivateHint(true, LoadResString(61411));
      } else if (!selected_ && manager_) {
        manager_->ActivateHint(false);
      }
    }
  }
  // Recent-items mode only: the expand button highlights under the cursor until it has been
  // pressed.
  if (RecentItemsActive() && hasHidden_ && expandState_ != 2) SetExpandButtonState(ExpandButtonRect().Contains(p) ? 1 : 0);
}

void TgxBarSubMenuControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS; return;
    case WM_NCCALCSIZE: {
      // The client area lies inside a 1-pixel border, below the tear-off caption and, in the flat
      // look, left of and above the shadow strips.
      auto* r = reinterpret_cast<RECT*>(m.LParam);
      if (FlatLook()) {
        // The drop shadow's strips at the right and the bottom.
        r->right -= kShadow;
        r->bottom -= kShadow;
      }
      r->left += 1;
      r->top += 1 + CaptionHeight();
      r->right -= 1;
      r->bottom -= 1;
      m.Result = 0;
      return;
    }
    case WM_NCPAINT: PaintNonClient(); return;
    case WM_NCACTIVATE: m.Result = TRUE; return;
    // Every point counts as client, so clicks on the caption arrive as client clicks with a
    // negative Y.
    case WM_NCHITTEST: m.Result = HTCLIENT; return;
    case WM_SIZE:
      if (FlatLook()) CutShadowCorners();
      // The worker sizes the window frame by frame; the layout is that of the final size.
      if (Animating()) {
        TWinControl::WndProc(m);
        return;
      }
      break;
    case WM_PAINT:
      // Paint requests are answered without drawing while the worker owns the picture. The final
      // paint follows the done message.
      if (Animating()) {
        TPaintScope skip(Handle());
        return;
      }
      break;
    case WM_KEYDOWN: {
      // Any key cuts the animation short before it is handled.
      StopAnimation();
      if (!active_) break;
      if (m.WParam == VK_F1) break;  // help: the base hands the request to the form
      WORD key = static_cast<WORD>(m.WParam);
      bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0, alt = GetKeyState(VK_MENU) < 0;
      if (hasHidden_ && (key == VK_DOWN || key == VK_TAB)) {
        // Ctrl+Down shows the hidden entries at once.
        if (key == VK_DOWN && ctrl) {
          Expand();
          m.Result = 0;
          return;
        }
        TgxBarItemLink* last = links_ ? links_->LastSelectable() : nullptr;
        if (!ctrl && !shift && !alt && last && selected_ && selected_->ItemLink() == last) {
          // The watch tells whether this menu still exists after Expand, before its links are used
          // again.
          TWatch<TgxBarSubMenuControl> self(this);
          Expand();
          if (self && links_) {
            // On into the entries that have just appeared.
            TgxBarItemLink* next = links_->NextSelectable(last, true);
            if (next && next->Control()) SelectByKey(next->Control());
          }
          m.Result = 0;
          return;
        }
      }
      HandleKey(key);
      m.Result = 0;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // Clicks are ignored while the scroll timer runs.
      if (scrollTimer_) return;
      StopAnimation();
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      if (captionHot_ || (Detachable() && p.Y < 0)) {
        Detach();
        return;
      }
      // On the expand button, a first click highlights it and a click on a highlighted button
      // presses it.
      if (hasHidden_ && ExpandButtonRect().Contains(p)) {
        SetSelectedControl(nullptr);
        if (expandState_ == 1) SetExpandButtonState(2);
        else SetExpandButtonState(1);
        return;
      }
      break;
    }
    case WM_MOUSEMOVE: {
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      // A message repeating the last position is not real movement, so it neither stops the
      // animation nor changes the hot states.
      bool real = p != lastMouse_;
      if (Animating()) {
        if (!real) return;
        StopAnimation();
      }
      MouseMoved(p, real);
      // While scrolling, moves stay here and the base never sees them, so no entry is selected
      // under the arrow.
      if (scrollTimer_) {
        lastMouse_ = p;
        return;
      }
      break;
    }
    case WM_NCMOUSEMOVE: {
      // Over the tear-off caption.
      POINT pt{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      ::ScreenToClient(Handle(), &pt);
      MouseMoved({pt.x, pt.y}, true);
      break;
    }
    case WM_MOUSELEAVE:
      if (captionHot_) {
        captionHot_ = false;
        SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // Leaving the window drops the highlight of the expand button in delay mode, which also
      // stops its press timer.
      if (expandState_ == 1 && manager_ && manager_->ShowFullMenusAfterDelay()) SetExpandButtonState(0);
      break;
    case WM_TIMER:
      if (m.WParam == kScrollTimer) {
        ScrollTimer();
        return;
      }
      if (m.WParam == kExpandOnSelection || m.WParam == kExpandOnActivation) {
        ExpandTimer(m.WParam);
        return;
      }
      break;
    default:
      if (m.Msg == kAnimationDone) {
        // The worker has already ended or is ending, so the join waits without asking it to stop.
        // The menu is then shown and laid out at its full size.
        if (gAnimation.Menu == this) JoinAnimationThread(false);
        SetVisible(true);
        Relayout();
        Invalidate();
        return;
      }
      break;
  }
  TCustomgxBarControl::WndProc(m);
}

void TgxBarSubMenuControl::SelectionChanged() {
  // Only while the expand button is plain. Each selection change restarts the 4-second timer that
  // highlights it.
  if (!HandleAllocated() || expandState_ != 0) return;
  StopExpandTimer();
  if (active_ && RecentItemsActive() && !FullMenusShown && manager_ && manager_->ShowFullMenusAfterDelay() &&
      hasHidden_)
    StartExpandTimer(kExpandOnSelection, 4000);
}

bool TgxBarSubMenuControl::HandleKey(WORD key) {
  TgxBarItemLink* sel = selected_ ? selected_->ItemLink() : nullptr;
  auto* parentToolbar = ToolbarOf(parentBar_.Get());
  switch (key) {
    case VK_UP:
    case VK_DOWN: {
      // Up and Down move to the next selectable entry and scroll the menu so that entry is placed.
      TgxBarItemLink* l = links_ ? links_->NextSelectable(sel, key == VK_DOWN) : nullptr;
      if (l && l->Control()) {
        SelectByKey(l->Control());
        ScrollIntoView(l->Control());
      }
      return true;
    }
    case VK_ESCAPE:
      CloseMenu();
      return true;
    case VK_RIGHT:
      if (auto* sub = SubItemControlOf(selected_)) {
        if (!sub->SubMenu) {
          sub->OpenedByKey = true;
          sub->Open(false);
        }
        return true;
      }
      {
        // On to the next menu of the bar at the root of the chain (however deep this menu is):
        // the menus up to it close first.
        TCustomgxBarControl* root = parentBar_.Get();
        while (SubMenuOf(root) && root->ParentBarControl()) root = root->ParentBarControl();
        TWatch<TgxBarControl> rootToolbar(ToolbarOf(root));
        // Only a horizontal root toolbar moves on to a neighbouring menu. For a vertical one,
        // Right with no sub item does nothing.
        if (!rootToolbar || rootToolbar->IsVertical()) return true;
        TCustomgxBarControl* menu = this;
        while (SubMenuOf(menu)) {
          TWatch<TCustomgxBarControl> up(menu->ParentBarControl());
          menu->CloseMenu();
          menu = up.Get();
        }
        // Closing the menus can take the toolbar with it, which the watch reports.
        if (!rootToolbar) return true;
        rootToolbar->HandleKey(VK_RIGHT);
        if (auto* next = SubItemControlOf(rootToolbar->SelectedControl())) next->Open(false);
      }
      return true;
    case VK_LEFT:
      // Left on a menu opened from a horizontal toolbar closes it and opens the toolbar's previous
      // menu. Otherwise Left just closes this menu.
      if (parentToolbar && !parentToolbar->IsVertical()) {
        CloseMenu();
        parentToolbar->HandleKey(VK_LEFT);
        if (auto* prev = SubItemControlOf(parentToolbar->SelectedControl())) prev->Open(false);
      } else {
        CloseMenu();
      }
      return true;
    default: break;
  }
  bool used = TCustomgxBarControl::HandleKey(key);
  // Whatever the base selects is scrolled into view.
  if (selected_) ScrollIntoView(selected_);
  return used;
}
