/*
 * Runs the Win32 side of a bar manager: one hint popup shared by every manager and timed by thread
 * timers, and the manager's reactions to its owner form's window messages, image-list, font and
 * colour changes, popup-menu links for controls, and help requests. HandleOwnerFormMessage is the
 * entry point for form messages. It dispatches to activation handlers that show or hide the
 * floating bar windows, to OwnerWindowGoing/OwnerWindowMade, which hide floating bars across a
 * window re-creation and bring them back, and to font, colour and work-area handlers. Hints go
 * from ActivateHint through a show timer to ShowHintNow, which asks the current hint manager for
 * its text and starts a hide timer. A short pause timer after hiding lets the next hint show
 * without delay.
 */
#include "bars/BarManagerWin.h"

#include <algorithm>

#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDesignEditors.h"
#include "bars/BarDockControl.h"
#include "bars/BarDraw.h"
#include "bars/BarHooks.h"
#include "bars/BarQuickControl.h"
#include "bars/Bars.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarViews.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"
#include "classlib/Guards.h"
#include "classlib/ResStrings.h"

namespace {
// Resource string id, loaded for the exception thrown when the manager's owner is not a form.
constexpr int kOwnerNotForm = 61401;

// The shared hint window, held by the managers (see TgxBarManager::hintWindow_).
std::weak_ptr<TgxBarHintWindow> gSharedHintWindow;
// Returns null once the last manager holding the window has released it. The raw pointer is valid
// only while some manager still holds its shared_ptr.
TgxBarHintWindow* HintWindowNow() { return gSharedHintWindow.lock().get(); }
// Hint state: one pending show, one hide and the moment after a hint was hidden, for all managers.
UINT_PTR gShowTimer = 0, gHideTimer = 0, gPauseTimer = 0;
// Manager whose hint is pending or shown; ShowHintNow asks it for the text. It is cleared only by
// that manager's destructor.
TgxBarManager* gHintManager = nullptr;
// Set during the pause after a hint is hidden. While it is set, ActivateHint shows the next hint
// at once instead of starting the show timer.
bool gRecentlyHidden = false;
// Fallback text, used when the hint manager has no HintControl.
std::string gHintText;

// The timers are created without a window, so they are killed by id with a null window. Zeroing
// the variable marks "no timer" for the checks elsewhere, and makes a second kill harmless.
void KillTimerVar(UINT_PTR& t) {
  if (t) KillTimer(nullptr, t);
  t = 0;
}

void ShowHintNow();

// Each callback kills its own timer first, because a SetTimer timer repeats until killed; this
// makes every hint timer one-shot. The body runs through GuardCallback with 0 as its fallback
// result.
VOID CALLBACK ShowTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback<int>([] { KillTimerVar(gShowTimer); ShowHintNow(); return 0; }, 0);
}
VOID CALLBACK HideTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback<int>([] {
    KillTimerVar(gHideTimer);
    if (auto* w = HintWindowNow()) w->HideHint();
    return 0;
  }, 0);
}
// Ends the pause, so the next hint again waits the full show delay.
VOID CALLBACK PauseTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  GuardCallback<int>([] { KillTimerVar(gPauseTimer); gRecentlyHidden = false; return 0; }, 0);
}

// The text is fetched when the timer fires, not when the hint was asked for, so it reflects the
// item's state at that moment. An empty result hides any shown hint instead. The window is placed
// 20 pixels below the cursor, and a 10000 ms hide timer replaces any running one.
void ShowHintNow() {
  TgxBarManager* m = gHintManager;
  TgxBarHintWindow* w = HintWindowNow();
  if (!m || !w) return;
  std::string text = m->HintControl ? m->HintTextFor(m->HintControl) : gHintText;
  if (text.empty()) {
    w->HideHint();
    return;
  }
  POINT pt;
  GetCursorPos(&pt);
  w->ShowHintText({pt.x, pt.y + 20}, text, m);
  KillTimerVar(gHideTimer);
  gHideTimer = SetTimer(nullptr, 0, 10000, HideTimerProc);
}
}  // namespace

// ---- Hint window ----

TgxBarHintWindow::TgxBarHintWindow(TComponent* owner) : TCustomControl(owner) {
  // Starts hidden; ShowHintText shows it through SetWindowPos without activating it.
  SetVisible(false);
  SetColor(clInfoBk);
}

TgxBarHintWindow* BarHintWindow() { return HintWindowNow(); }

// A disabled, parentless popup that is topmost and a tool window, so it stays above other windows
// and out of the taskbar. CS_SAVEBITS lets the system restore the screen under it when it hides.
void TgxBarHintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WinClassName = "GxBarHintWindow";
  p.Style = WS_POPUP | WS_DISABLED;
  p.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  p.ClassStyle |= CS_SAVEBITS;
  p.WndParent = nullptr;
}

void TgxBarHintWindow::WndProc(TMessage& m) {
  // HTTRANSPARENT passes mouse hits to the window beneath, so the hint never takes clicks or hover
  // away from the bar under the cursor.
  if (m.Msg == WM_NCHITTEST) {
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
}

// The font is the system status font when the manager uses the system font (size 8 if that query
// fails), otherwise the manager's font; with no manager the previous font stays. The text is
// measured word-wrapped to the work area's width, and 6 pixels are added to each side length for
// the edge and padding Paint draws; text measuring 120×15 gives a 126×21 window. PlaceHint fits
// that size into the work area near the point.
void TgxBarHintWindow::ShowHintText(TPoint at, const std::string& text, TgxBarManager* manager) {
  text_ = text;
  if (manager && manager->UseSystemFont()) {
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
      Font().SetFromLogFont(ncm.lfStatusFont);
    else
      Font().SetSize(8);
  } else if (manager) {
    Font().Assign(manager->Font());
  }
  Font().SetColor(clInfoText);
  TRect work = GetWorkArea(at);
  // With zero height and the work-area width, DT_CALCRECT with DT_WORDBREAK keeps the width as the
  // wrapping limit and returns the height the wrapped text needs.
  TRect r = Rect(0, 0, work.Width(), 0);
  Canvas().Font().Assign(Font());
  Canvas().DrawText(text, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  TRect placed = PlaceHint(at, r.Width() + 6, r.Height() + 6, work);
  SetBoundsRect(placed);
  SetWindowPos(Handle(), HWND_TOPMOST, placed.Left, placed.Top, placed.Width(), placed.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void TgxBarHintWindow::HideHint() {
  // Checking for a handle first avoids creating a window just to hide it.
  if (HandleAllocated() && IsWindowVisible(Handle())) ShowWindow(Handle(), SW_HIDE);
}

bool TgxBarHintWindow::HintShowing() const {
  return const_cast<TgxBarHintWindow*>(this)->HandleAllocated() &&
         IsWindowVisible(const_cast<TgxBarHintWindow*>(this)->Handle());
}

// Fills the background, then draws a raised outer edge around the client area. The text goes
// inside the edge with 2 more pixels on the left and top, within the 6 pixels ShowHintText added.
// The clear brush keeps DrawText from painting an opaque box over the fill.
void TgxBarHintWindow::Paint() {
  TRect r = ClientRect();
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  Canvas().Brush().SetColor(Color());
  Canvas().FillRect(r);
  DrawEdge(Canvas().Handle(), &rc, BDR_RAISEDOUTER, BF_RECT);
  r.Inflate(-1, -1);
  r.Left += 2;
  r.Top += 2;
  Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  Canvas().Font().Assign(Font());
  Canvas().DrawText(text_, r, DT_LEFT | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
}

// ---- Manager ----

TComponent* TgxBarManager::CheckedOwner(TComponent* owner) {
  // A null owner falls back to the application's main form. Anything that still is not a form,
  // including a null main form, throws before the base class is built.
  if (!owner && Application) owner = Application->MainForm();
  if (!dynamic_cast<TCustomForm*>(owner)) throw Exception(LoadResString(kOwnerNotForm));
  return owner;
}

// The first manager creates the hint window, and later ones find it through the weak pointer. Each
// manager holds a shared_ptr, so the window lives until the last manager goes.
// SetUseSystemFont(true) runs after the font's OnChange handler is connected. assigningFont_ keeps
// that read of the system font from counting as a change by the program.
TgxBarManager::TgxBarManager(TComponent* owner) : TgxCustomBarManager(CheckedOwner(owner)) {
  RegisterBarManagerClass();
  BarsStartUp();
  InstallBarWindows();
  // The owner was found to be a form before the manager was made.
  ownerForm_ = static_cast<TCustomForm*>(Owner());
  // The form may have no window yet; HandleOwnerFormMessage refreshes formWindow_ on later
  // messages.
  if (ownerForm_ && ownerForm_->HandleAllocated()) formWindow_ = ownerForm_->Handle();
  InstallBarHooks(this);
  hintWindow_ = gSharedHintWindow.lock();
  if (!hintWindow_) {
    hintWindow_ = std::make_shared<TgxBarHintWindow>(nullptr);
    gSharedHintWindow = hintWindow_;
  }
  font_.OnChange = [this](TObject*) { FontChanged(); };
  imagesLink_.OnChange = [this](TObject*) { ImageListChanged(TgxImageListKind::ikImages); };
  hotImagesLink_.OnChange = [this](TObject*) { ImageListChanged(TgxImageListKind::ikHot); };
  largeImagesLink_.OnChange = [this](TObject*) { ImageListChanged(TgxImageListKind::ikLarge); };
  MakeBrushes();
  SetUseSystemFont(true);
}

// The timers and hint state are global, so they are reset only when this manager owns the current
// hint. Another manager's pending hint is left alone.
TgxBarManager::~TgxBarManager() {
  QuickControlsManagerGoing(this);
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) HideCustomizingForm();
  if (gHintManager == this) {
    KillTimerVar(gShowTimer);
    KillTimerVar(gHideTimer);
    KillTimerVar(gPauseTimer);
    // The pause ends with its timer: the next manager's first hint waits its delay again.
    gRecentlyHidden = false;
    if (auto* w = HintWindowNow()) w->HideHint();
    gHintManager = nullptr;
  }
  DestroyParts();
  // Iterates over a copy, so the loop is unaffected if placeableDocks_ changes while a dock reacts
  // (DockDestroyed erases from it).
  for (TgxDockControl* dock : std::vector<TgxDockControl*>(placeableDocks_)) dock->ManagerGone();
  placeableDocks_.clear();
  // Each slot is cleared before the delete, so docks_ never names a dock while it is being
  // destroyed.
  for (TgxDockControl*& dock : docks_)
    if (dock) {
      TgxDockControl* d = dock;
      dock = nullptr;
      delete d;
    }
  RemoveBarHooks(this);
  FreeBrushes();
  if (captionFont_) DeleteObject(captionFont_);
}

void TgxBarManager::SetImages(TCustomImageList* list) {
  SetImageList(images_, imagesLink_, list, TgxImageListKind::ikImages);
}
void TgxBarManager::SetHotImages(TCustomImageList* list) {
  SetImageList(hotImages_, hotImagesLink_, list, TgxImageListKind::ikHot);
}
void TgxBarManager::SetLargeImages(TCustomImageList* list) {
  SetImageList(largeImages_, largeImagesLink_, list, TgxImageListKind::ikLarge);
}

// Setting the list already held does nothing. Otherwise the old list is unhooked from change and
// free notifications before the new one is hooked, and the items are refreshed once for that kind.
// A null list just detaches.
void TgxBarManager::SetImageList(TCustomImageList*& slot, TChangeLink& link, TCustomImageList* list,
                                 TgxImageListKind kind) {
  if (slot == list) return;
  if (slot) {
    slot->UnRegisterChanges(&link);
    slot->RemoveFreeNotification(this);
  }
  slot = list;
  if (slot) {
    slot->RegisterChanges(&link);
    slot->FreeNotification(this);
  }
  ImageListChanged(kind);
}

// Items drawn from the list take its new images: a button that gains or loses its glyph is laid out
// again (a toolbar button without one shows its caption), the others repaint.
void TgxBarManager::ImageListChanged(TgxImageListKind kind) {
  // Skipped while loading or while the manager or its form is being destroyed. Changes to the
  // large list matter only when large icons are shown.
  if (Loading() || Destroying() || ManagerDestroying() || (ownerForm_ && ownerForm_->Destroying())) return;
  if (kind == TgxImageListKind::ikLarge && !LargeIcons()) return;
  // The update lock batches the items' relayout. The earlier lock state is restored afterwards, so
  // a lock held by an outer caller stays on.
  const bool wasLocked = UpdateLock();
  SetUpdateLock(true);
  for (int i = 0; i < ItemCount(); ++i)
    if (TgxBarItem* item = Items(i); item && item->ImageIndex() >= 0) item->GlyphChanged();
  SetUpdateLock(wasLocked);
}

bool TgxBarManager::OwnsDockControl(const TComponent* control) const {
  if (!control) return false;
  for (TgxDockControl* dock : AllDocks())
    if (dock == control) return true;
  return false;
}

// Prefers the large list when large icons are on and it holds the index, then the hot list for hot
// drawing. Otherwise it returns the normal list, even if that list is null or lacks the index.
// Example: index 5, hot, large icons off, hot list with 3 images: the result is images_.
TCustomImageList* TgxBarManager::ImagesFor(int imageIndex, bool hot) const {
  auto holds = [imageIndex](const TCustomImageList* list) {
    return list && imageIndex >= 0 && imageIndex < list->Count();
  };
  if (LargeIcons() && holds(largeImages_)) return largeImages_;
  if (hot && holds(hotImages_)) return hotImages_;
  return images_;
}

void TgxBarManager::HandleClickException() { Application->HandleException(this); }

// Frees the old brushes first, so this can run again when system colours change. Each colour is
// kept in brushColors_ next to the brush made from it.
void TgxBarManager::MakeBrushes() {
  FreeBrushes();
  brushColors_[0] = MixSysColor(COLOR_BTNFACE, 10, 10, 10);
  brushColors_[1] = MixSysColor(COLOR_BTNFACE, 0, 0, 16);
  brushColors_[2] = MixSysColor(COLOR_BTNFACE, -79, -62, -18);
  brushColors_[3] = MixSysColor(COLOR_HIGHLIGHT, 172, 153, 104);
  brushColors_[4] = static_cast<TColor>(0x808080);
  for (int i = 0; i < 5; ++i) brushes_[i] = CreateSolidBrush(static_cast<COLORREF>(brushColors_[i]));
}

// Each handle is nulled after deletion, so a later call, such as the destructor's after
// SysColorsChanged, never deletes a handle twice.
void TgxBarManager::FreeBrushes() {
  for (HBRUSH& b : brushes_)
    if (b) DeleteObject(b), b = nullptr;
}

// The pattern and solid brushes are remade before the bars rebuild, because the bars paint with
// them.
void TgxBarManager::SysColorsChanged() {
  RemakeBarPatternBrush();
  MakeBrushes();
  RebuildBarControls();
}

// Turning it off leaves the current font as it is; only turning it on reads the system font.
void TgxBarManager::SetUseSystemFont(bool v) {
  useSystemFont_ = v;
  if (v) ReadSystemFont();
}

// Switching scaling on for a program font adopts only the system menu font's height; the face
// stays.
void TgxBarManager::SetScaled(bool v) {
  if (v == scaled_) return;
  scaled_ = v;
  if (v && !useSystemFont_) ReadSystemFont();
}

void TgxBarManager::SystemFontChanged() { ReadSystemFont(); }

// When the system font is used, face and size come from the menu font but the program's colour is
// kept. If the query fails, nothing changes and the font is not reapplied.
void TgxBarManager::ReadSystemFont() {
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) return;
  // Our own assignment of the system font is no change by the program: UseSystemFont stays on.
  assigningFont_ = true;
  if (useSystemFont_) {
    TColor colour = font_.Color();
    font_.SetFromLogFont(ncm.lfMenuFont);
    font_.SetColor(colour);
  } else if (scaled_) {
    font_.SetHeight(ncm.lfMenuFont.lfHeight);
  }
  assigningFont_ = false;
  ApplyFont();
}

// Any change to font_ from outside turns the system font off. With scaling on, the height is
// forced back to the menu font's height. Setting it fires OnChange again, and assigningFont_ makes
// that nested call return at once. A program setting height -16 while the menu font is -12 ends
// with its own face at -12.
void TgxBarManager::FontChanged() {
  if (assigningFont_) return;
  // The program set a font of its own.
  useSystemFont_ = false;
  if (scaled_) {
    NONCLIENTMETRICSA ncm{};
    ncm.cbSize = sizeof ncm;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0) && font_.Height() != ncm.lfMenuFont.lfHeight) {
      assigningFont_ = true;
      font_.SetHeight(ncm.lfMenuFont.lfHeight);
      assigningFont_ = false;
    }
  }
  ApplyFont();
}

// The caption font is made first, then the font goes to the bars and the bars relayout.
void TgxBarManager::ApplyFont() {
  MakeCaptionFont(font_, captionFont_, true);
  FontToBars();
  RebuildBarControls();
}

// Only the part before the first '|' is used, so "Save|Saves the file" gives "Save". An action's
// DoHint may rewrite the text or return false to suppress it. A disabled item gets no hint unless
// ShowHintForDisabledItems is set. A shortcut is appended in parentheses, as in "Save (Ctrl+S)".
std::string TgxBarManager::HintTextFor(const TgxBarItemControl* control) const {
  if (!control || !control->Item()) return {};
  TgxBarItem* item = control->Item();
  std::string hint = item->Hint();
  size_t bar = hint.find('|');
  if (bar != std::string::npos) hint.erase(bar);
  // The item's action may change the text or refuse it.
  if (auto* action = dynamic_cast<TCustomAction*>(item->Action()); action && !action->DoHint(hint)) return {};
  if (hint.empty() || !(item->Enabled() || ShowHintForDisabledItems)) return {};
  if (ShowShortCutInHint() && item->ShortCut()) {
    std::string sc = ShortCutToText(item->ShortCut());
    if (!sc.empty()) hint += " (" + sc + ")";
  }
  return hint;
}

// Does nothing while customizing, when hints are off, or without a window, and then leaves
// gHintText unchanged. A show kills any pending show. If no hint is visible and no pause runs, it
// waits 1000 ms; otherwise it shows at once, so moving between items swaps the text without delay.
// A hide, or a show with neither control nor text, cancels both timers. If a hint was visible, it
// also hides it and starts a 400 ms pause.
void TgxBarManager::ActivateHint(bool show, const std::string& text) {
  TgxBarHintWindow* w = hintWindow_.get();
  if (IsCustomizing() || !ShowHint() || !w) return;
  gHintText = text;
  gHintManager = this;
  if (show && (HintControl || !text.empty())) {
    KillTimerVar(gShowTimer);
    if (!w->HintShowing() && !gRecentlyHidden)
      gShowTimer = SetTimer(nullptr, 0, 1000, ShowTimerProc);
    else
      ShowHintNow();
    return;
  }
  KillTimerVar(gShowTimer);
  KillTimerVar(gHideTimer);
  if (w->HintShowing()) {
    w->HideHint();
    // The next hint within a moment shows at once.
    gRecentlyHidden = true;
    KillTimerVar(gPauseTimer);
    gPauseTimer = SetTimer(nullptr, 0, 400, PauseTimerProc);
  }
}

// Creates at most one dock per style, on first request, parented to the owner form and cached in
// docks_. dsNone, or a missing or destroying form, gives null.
TgxDockControl* TgxBarManager::EdgeDock(TgxBarDockingStyle style) {
  if (style == dsNone || !ownerForm_ || ownerForm_->Destroying()) return nullptr;
  TgxDockControl*& dock = docks_[style];
  if (!dock) {
    dock = new TgxDockControl(this, style);
    dock->SetParent(ownerForm_);
  }
  return dock;
}

// Clears every reference to the dock, both in the edge slots and in the placeable list.
void TgxBarManager::DockDestroyed(TgxDockControl* dock) {
  for (TgxDockControl*& d : docks_)
    if (d == dock) d = nullptr;
  placeableDocks_.erase(std::remove(placeableDocks_.begin(), placeableDocks_.end(), dock), placeableDocks_.end());
}

// Docks realign first, then each bar that has a control view relayouts.
void TgxBarManager::RebuildBarControls() {
  for (TgxDockControl* d : AllDocks()) d->RealignBars();
  for (int i = 0; i < Bars().Count(); ++i)
    if (TgxBarControlView* v = Bars().Items(i)->Control()) v->Relayout();
}

// WM_SETREDRAW with FALSE stops dock painting while locked. On unlock, redraw is turned back on
// and each dock realigns and is invalidated with its children and frame, because painting
// suppressed by WM_SETREDRAW is not replayed.
void TgxBarManager::UpdateLockChanged(bool lock) {
  for (TgxDockControl* d : AllDocks())
    if (d->HandleAllocated()) SendMessageA(d->Handle(), WM_SETREDRAW, !lock, 0);
  if (!lock) {
    for (TgxDockControl* d : AllDocks())
      {
        d->RealignBars();
        if (d->HandleAllocated()) RedrawWindow(d->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
      }
  }
}

// For a windowed form, its window rectangle is used instead of BoundsRect. Each floating bar is
// clamped on the bottom and right first, then the top and left, so a bar larger than the work area
// keeps its top-left corner on screen. With a work area 0..1000 wide, a bar at left 950 and 200
// wide moves to left 800.
void TgxBarManager::KeepFloatingBarsOnScreen() {
  // The work area of the monitor that holds the form's centre (the primary one when it is off
  // every screen).
  TPoint centre{0, 0};
  if (ownerForm_) {
    TRect f = ownerForm_->BoundsRect();
    if (ownerForm_->HandleAllocated()) {
      RECT r;
      GetWindowRect(ownerForm_->Handle(), &r);
      f = Rect(r.left, r.top, r.right, r.bottom);
    }
    centre = {(f.Left + f.Right) / 2, (f.Top + f.Bottom) / 2};
  }
  const TRect work = GetWorkArea(centre);
  for (int i = 0; i < Bars().Count(); ++i) {
    TgxBar* bar = Bars().Items(i);
    auto* c = ToolbarOf(bar->Control());
    const bool windowed = c && c->HandleAllocated();
    // A bar without a window keeps its float position for the next time it shows.
    if (windowed ? c->Dock() != nullptr : bar->DockingStyle() != dsNone) continue;
    TRect r = Bounds(bar->FloatLeft, bar->FloatTop, bar->FloatClientWidth, bar->FloatClientHeight);
    if (windowed) {
      RECT w;
      GetWindowRect(c->Handle(), &w);
      r = Rect(w.left, w.top, w.right, w.bottom);
    }
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    int left = r.Left, top = r.Top;
    if (top + h > work.Bottom) top = work.Bottom - h;
    if (top < work.Top) top = work.Top;
    if (left + w > work.Right) left = work.Right - w;
    if (left < work.Left) left = work.Left;
    if (left == r.Left && top == r.Top) continue;
    // The window is moved only, with no resize, z-order change or activation. The stored float
    // position is updated in both cases.
    if (windowed) SetWindowPos(c->Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    bar->FloatLeft = left;
    bar->FloatTop = top;
  }
}

// Builds a temporary popup with one check button per bar that is not hidden, checked when the bar
// is visible. OnShowToolbarsPopup may add to the links before a customize entry starts its own
// group; that entry is disabled while a customizing form is open. The links are cleared and unused
// temporary items freed once Popup returns, and nothing shows if the list is empty.
void TgxBarManager::ShowToolbarsPopup(TPoint at) {
  if (CustomizingMode() || !ownerForm_) return;
  CloseAllMenus();
  TgxBarPopupMenu popup(nullptr);
  popup.SetBarManager(this);
  TgxBarItemLinks& links = popup.ItemLinks();
  links.Temporary = true;
  for (int i = 0; i < Bars().Count(); ++i) {
    TgxBar* bar = Bars().Items(i);
    if (bar->Hidden()) continue;
    auto* b = new TgxBarButton(ownerForm_);
    b->SetBarManager(this);
    AddTemporaryItem(b);
    b->SetCaption(bar->Caption());
    b->SetButtonStyle(TgxBarButtonStyle::bsChecked);
    b->SetDown(bar->Visible());
    // Tag holds the bar's index in Bars() at build time; the click looks the bar up again by that
    // index.
    b->Tag = i;
    b->OnClick = [this](TObject* sender) {
      int index = static_cast<TgxBarButton*>(sender)->Tag;
      if (TgxBar* bar = Bars().Items(index)) bar->SetVisible(!bar->Visible());
    };
    links.AddItem(b);
  }
  if (OnShowToolbarsPopup) OnShowToolbarsPopup(this, &links);
  if (CanCustomize) {
    auto* customize = new TgxBarButton(ownerForm_);
    customize->SetBarManager(this);
    AddTemporaryItem(customize);
    customize->SetCaption(LoadResString(61408));
    customize->Tag = 1000;
    customize->SetEnabled(CustomizingForm() == nullptr);
    customize->OnClick = [this](TObject*) { ShowCustomizingForm(this); };
    links.AddItem(customize)->SetBeginGroup(true);
  }
  if (links.Count() > 0) popup.Popup(at.X, at.Y);
  links.Clear();
  FreeUnusedTemporaryItems();
}

// A control on a form other than the manager's owner form is stored as null. FreeNotification lets
// the manager's Notification clear the pointer when the control goes.
void TgxBarPopupMenuLink::SetControl(TWinControl* control) {
  if (control && control->ParentForm() != manager_.OwnerForm()) control = nullptr;
  control_ = control;
  if (control) control->FreeNotification(&manager_);
}

void TgxBarPopupMenuLink::SetPopupMenu(TgxBarPopupMenu* menu) {
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(&manager_);
}

// Goes through the setters, so the form check and free notifications apply to the copy too.
void TgxBarPopupMenuLink::Assign(const TgxBarPopupMenuLink& source) {
  SetControl(source.control_);
  SetPopupMenu(source.popupMenu_);
}

// Shows the menu only when AskPopup allows it, at the point AskPopup returns.
bool TgxBarPopupMenuLink::ShowPopupMenuLink(HWND window, TPoint at) {
  TPoint p;
  if (!AskPopup(window, at, p)) return false;
  PopupAt(window, p);
  return true;
}

// Removes a WM_CONTEXTMENU still queued for the window, so it cannot open a second menu. An X of
// -1 marks a keyboard request: the point is then the caret if the window has focus, else the
// client origin. OnAction may move the point and clear allow. The result needs both allow and a
// menu, which the handler may also have cleared.
bool TgxBarPopupMenuLink::AskPopup(HWND window, TPoint at, TPoint& clientPoint) {
  MSG pending;
  PeekMessageA(&pending, window, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE);
  bool byMouse = at.X != -1;
  POINT p{0, 0};
  if (byMouse) {
    p = {at.X, at.Y};
    ScreenToClient(window, &p);
  } else if (GetFocus() == window) {
    POINT caret;
    if (GetCaretPos(&caret)) p = caret;
  }
  bool allow = popupMenu_ != nullptr;
  if (OnAction && control_) {
    // The handler sees the point in its control's coordinates.
    POINT c = p;
    MapWindowPoints(window, control_->Handle(), &c, 1);
    int x = c.x, y = c.y;
    OnAction(this, x, y, byMouse, allow);
    c = {x, y};
    MapWindowPoints(control_->Handle(), window, &c, 1);
    p = c;
  }
  clientPoint = {p.x, p.y};
  return allow && popupMenu_;
}

// Focus moves to the window first, if it is enabled. PopupComponent tells the menu which control
// it opened for.
void TgxBarPopupMenuLink::PopupAt(HWND window, TPoint clientPoint) {
  if (!popupMenu_ || !IsWindow(window)) return;
  if (IsWindowEnabled(window)) SetFocus(window);
  POINT p{clientPoint.X, clientPoint.Y};
  ClientToScreen(window, &p);
  popupMenu_->PopupComponent = control_;
  popupMenu_->Popup(p.x, p.y);
}

// The first link for the control that allows the popup wins; later links for the same control are
// not asked. Nothing pops up in design mode.
TgxBarPopupMenuLink* TgxBarManager::AllowingLinkFor(TWinControl* control, HWND window, TPoint at, TPoint& clientPoint) {
  if (!control || !window || DesignMode()) return nullptr;
  for (size_t i = 0; i < popupMenuLinks_.size(); ++i) {
    TgxBarPopupMenuLink* link = popupMenuLinks_[i].get();
    if (link->control_ == control && link->AskPopup(window, at, clientPoint)) return link;
  }
  return nullptr;
}

bool TgxBarManager::HasPopupMenuLink(const TgxBarPopupMenuLink* link) const {
  for (auto& l : popupMenuLinks_)
    if (l.get() == link) return true;
  return false;
}

// The manager owns each link through a unique_ptr. The returned pointer stays valid while the link
// remains in the vector.
TgxBarPopupMenuLink* TgxBarManager::AddPopupMenuLink() {
  popupMenuLinks_.push_back(std::make_unique<TgxBarPopupMenuLink>(*this));
  return popupMenuLinks_.back().get();
}

// Tries each link for the control in order until one shows its menu.
bool TgxBarManager::ShowForControl(TWinControl* control, HWND window, TPoint at) {
  if (!control || !window) return false;
  for (size_t i = 0; i < popupMenuLinks_.size(); ++i) {
    TgxBarPopupMenuLink* link = popupMenuLinks_[i].get();
    if (link->control_ != control) continue;
    if (link->ShowPopupMenuLink(window, at)) return true;
  }
  return false;
}

void TgxBarManager::Notification(TComponent* component, TOperation operation) {
  TgxCustomBarManager::Notification(component, operation);
  if (operation != TOperation::opRemove) return;
  // An image list that goes is no longer drawn from.
  if (component == images_) SetImages(nullptr);
  if (component == hotImages_) SetHotImages(nullptr);
  if (component == largeImages_) SetLargeImages(nullptr);
  // Links keep their place in the list; only the pointer that named the removed component is
  // cleared.
  for (auto& link : popupMenuLinks_) {
    if (link->control_ == component) link->control_ = nullptr;
    if (link->popupMenu_ == component) link->popupMenu_ = nullptr;
  }
}

// Only a chain that belongs to this manager is closed, so another manager's open menu stays open.
void TgxBarManager::CloseAllMenus() {
  auto* active = AsBarControl(ActiveBarControl());
  if (active && active->Manager() == this) TCustomgxBarControl::CloseActiveChain();
}

namespace {
// Each floating bar window of the manager.
template <class F>
void ForEachFloatingBar(TgxBarManager& m, F f) {
  for (int i = 0; i < m.Bars().Count(); ++i) {
    auto* c = ToolbarOf(m.Bars().Items(i)->Control());
    if (c && !c->Dock() && c->HandleAllocated()) f(*c);
  }
}
}  // namespace

// Matches the form window stored by each manager. formWindow_ is null after WM_DESTROY, so a
// destroyed window matches no manager.
TgxBarManager* BarManagerOfFormWindow(HWND window) {
  if (!window) return nullptr;
  for (int i = 0; i < BarManagerCount(); ++i)
    if (auto* m = WindowedManagerOf(BarManagers(i)); m && m->FormWindow() == window) return m;
  return nullptr;
}

// formWindow_ is refreshed on every message except WM_DESTROY, so it follows handle re-creation.
// While the form is being destroyed, only WM_DESTROY gets through. For WM_SYSCOMMAND the low four
// bits are masked off, as Windows uses them internally.
void TgxBarManager::HandleOwnerFormMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_DESTROY && ownerForm_ && ownerForm_->HandleAllocated()) formWindow_ = ownerForm_->Handle();
  if (ManagerDestroying() || (ownerForm_ && ownerForm_->Destroying() && msg != WM_DESTROY)) return;
  switch (msg) {
    case WM_WINDOWPOSCHANGING: OwnerPosChanging(*reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    case WM_WINDOWPOSCHANGED: OwnerPosChanged(*reinterpret_cast<const WINDOWPOS*>(lParam)); break;
    case WM_ACTIVATE: OwnerActivate(wParam, lParam); break;
    case WM_MDIACTIVATE:
      if (ownerForm_ && ownerForm_->FormStyle() == TFormStyle::fsMDIChild && ownerForm_->HandleAllocated()) {
        HWND activated = reinterpret_cast<HWND>(lParam);
        if (activated == ownerForm_->Handle()) FormActivated();
        else FormDeactivated(activated);
      }
      break;
    case WM_ACTIVATEAPP:
      if (!wParam) OwnerAppDeactivated();
      break;
    case WM_SYSCOMMAND: OwnerSysCommand(static_cast<UINT>(wParam & 0xFFF0)); break;
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETNONCLIENTMETRICS) SystemFontChanged();
      if (wParam == SPI_SETWORKAREA) KeepFloatingBarsOnScreen();
      break;
    case WM_DISPLAYCHANGE: KeepFloatingBarsOnScreen(); break;
    case WM_HELP:
      if (auto* info = reinterpret_cast<const HELPINFO*>(lParam); info && info->iContextType == HELPINFO_WINDOW)
        HelpRequested(*info);
      break;
    case WM_SYSCOLORCHANGE: SysColorsChanged(); break;
    case WM_CREATE: OwnerWindowMade(); break;
    // On the form's own destruction the layout is saved; otherwise the window is being re-created,
    // so the floating bars are hidden until WM_CREATE.
    case WM_DESTROY:
      formWindow_ = nullptr;
      if (ownerForm_ && ownerForm_->Destroying()) SaveLayout();
      else OwnerWindowGoing();
      break;
    default: break;
  }
}

void TgxBarManager::OwnerPosChanging(const WINDOWPOS& pos) {
  // A form going off screen takes its menus and floating bars with it.
  if (pos.flags & SWP_HIDEWINDOW) FormDeactivated(nullptr);
}

// In customizing mode, the dialog and the submenu editor follow the form's show and hide.
void TgxBarManager::OwnerPosChanged(const WINDOWPOS& pos) {
  if (!CustomizingMode()) return;
  if (pos.flags & SWP_SHOWWINDOW) ShowCustomizingWindows(true);
  else if (pos.flags & SWP_HIDEWINDOW) ShowCustomizingWindows(false);
}

// SW_SHOWNA shows the windows without activating them, so activation stays where it is.
void TgxBarManager::ShowCustomizingWindows(bool show) {
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this && form->HandleAllocated())
    ShowWindow(form->Handle(), show ? SW_SHOWNA : SW_HIDE);
  TgxBarSubMenuEditor* editor = SubMenuEditor();
  if (!editor || editor->Manager() != this || !editor->HandleAllocated()) return;
  TgxBarItemLinks* links = editor->Links();
  // A window takes itself off its link list when it goes: the list names a window that is there.
  auto* menu = links ? AsBarControl(links->BarControl()) : nullptr;
  if (show) {
    ShowWindow(editor->Handle(), SW_SHOWNA);
    // The editor's menu window comes back under it (made again when it went meanwhile).
    editor->PlaceMenu();
    menu = links ? AsBarControl(links->BarControl()) : nullptr;
    if (menu && menu->HandleAllocated() && !IsWindowVisible(menu->Handle()))
      ShowWindow(menu->Handle(), SW_SHOWNA);
  } else {
    if (menu && menu->HandleAllocated()) ShowWindow(menu->Handle(), SW_HIDE);
    ShowWindow(editor->Handle(), SW_HIDE);
  }
}

void TgxBarManager::OwnerActivate(WPARAM wParam, LPARAM lParam) {
  // The low word holds the activation state; the high word holds the minimized flag.
  const bool activating = LOWORD(wParam) != WA_INACTIVE;
  if (!activating) {
    HWND to = reinterpret_cast<HWND>(lParam);
    // The activation only passes to one of our own bar windows: nothing changes.
    if (InMenuWindow(to)) return;
    FormDeactivated(to);
  } else {
    FormActivated();
  }
  if (!ownerForm_ || !ownerForm_->HandleAllocated()) return;
  // A frame's activation is its active child's too: that child's bars follow.
  if (ownerForm_->FormStyle() == TFormStyle::fsMDIForm && !CustomizingMode())
    if (TCustomForm* child = ownerForm_->ActiveMDIChild(); child && child->HandleAllocated())
      SendMessageA(child->Handle(), WM_ACTIVATE, wParam, lParam);
  // A form disabled while its bars are customized cannot take the input: the customizing dialog
  // takes the activation in its place (unless it is disabled itself, under a modal box of its own).
  if (activating && CustomizingMode() && !IsWindowEnabled(ownerForm_->Handle()))
    if (TgxBarCustomizingForm* form = CustomizingForm();
        form && form->Manager() == this && form->HandleAllocated() && IsWindowVisible(form->Handle()) &&
        IsWindowEnabled(form->Handle()))
      SendMessageA(form->Handle(), WM_ACTIVATE, wParam, lParam);
}

// Only minimize, close, maximize and restore matter, and each closes open menus. Minimize hides
// the floating bars; maximize and restore show them without activating and repaint them at once.
void TgxBarManager::OwnerSysCommand(UINT command) {
  if (command != SC_MINIMIZE && command != SC_CLOSE && command != SC_MAXIMIZE && command != SC_RESTORE) return;
  CloseAllMenus();
  // A close may still be refused (the form asks to save, the user cancels): the floating bars go
  // only with the form's window (hidden or destroyed), never on the request alone.
  if (command == SC_CLOSE) return;
  const bool hide = command == SC_MINIMIZE;
  ForEachFloatingBar(*this, [hide](TgxBarControl& c) {
    ShowWindow(c.Handle(), hide ? SW_HIDE : SW_SHOWNOACTIVATE);
    if (!hide) UpdateWindow(c.Handle());
  });
}

// Collects the parent bar windows of the selected entry, the hint entry and each bar's selected
// entry, without duplicates. Each window that still exists gets WM_MOUSELEAVE. Selection and hint
// control are then cleared.
void TgxBarManager::OwnerAppDeactivated() {
  FormDeactivated(nullptr);
  ActivateHint(false);
  // No bar keeps an entry lit for a mouse that went to another program.
  std::vector<HWND> windows;
  auto note = [&](TgxBarItemControl* c) {
    auto* bar = c ? AsBarControl(c->Parent()) : nullptr;
    if (bar && bar->HandleAllocated() &&
        std::find(windows.begin(), windows.end(), bar->Handle()) == windows.end())
      windows.push_back(bar->Handle());
  };
  note(SelectedControl());
  note(HintControl);
  for (int i = 0; i < Bars().Count(); ++i)
    if (auto* bar = AsBarControl(Bars().Items(i)->Control())) note(bar->SelectedControl());
  for (HWND w : windows)
    if (IsWindow(w)) SendMessageA(w, WM_MOUSELEAVE, 0, 0);
  SetSelectedControl(nullptr);
  HintControl = nullptr;
}

void TgxBarManager::OwnerWindowGoing() {
  // The form lives on without a window, to get a new one (a new frame style, say): the floating
  // bars' windows went with it, as it owned them. They are hidden now and shown again with the new
  // window.
  for (int i = 0; i < Bars().Count(); ++i) {
    TgxBar* bar = Bars().Items(i);
    auto* c = ToolbarOf(bar->Control());
    if (!bar->Visible() || !c || c->Dock()) continue;
    // Only bars that are visible and floating are remembered, so OwnerWindowMade shows no bar the
    // user had hidden.
    hiddenWithWindow_.push_back(bar);
    bar->SetVisible(false);
  }
}

// Swapping empties hiddenWithWindow_ before any bar is shown, so the list starts fresh for a later
// re-creation.
void TgxBarManager::OwnerWindowMade() {
  std::vector<TgxBar*> hidden;
  hidden.swap(hiddenWithWindow_);
  for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) {
    // Only a bar that is still ours (it may have been deleted meanwhile).
    bool alive = false;
    for (int i = 0; i < Bars().Count() && !alive; ++i) alive = Bars().Items(i) == *it;
    if (alive && !(*it)->Visible()) (*it)->SetVisible(true);
  }
}

// A function-local static, created on first use and shared by every manager.
TgxBarHelpHandler& HelpHandler() {
  static TgxBarHelpHandler handler;
  return handler;
}

void SetBarHelpHandler(TgxBarHelpHandler handler) { HelpHandler() = std::move(handler); }

bool RequestBarHelp(int context, bool popup, TPoint point) {
  // A copy: the handler may be replaced while it runs (the help window's own message loop).
  TgxBarHelpHandler handler = HelpHandler();
  if (!handler) return false;
  handler(context, popup, point);
  return true;
}

// The close-button area is rebuilt, and the open dialog of this manager is told about the change.
void TgxBarManager::SetShowHelpButton(bool v) {
  if (v == showHelpButton_) return;
  showHelpButton_ = v;
  CloseButtonChanged();
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) form->HelpButtonChanged();
}

// The bars are rebuilt only while the button is shown; the dialog is told either way.
void TgxBarManager::SetHelpButtonGlyph(const TBitmap& glyph) {
  helpButtonGlyph_.Assign(glyph);
  if (showHelpButton_) CloseButtonChanged();
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) form->HelpButtonChanged();
}

// With no open menu, the bar under the help message's window answers, and the point moves to the
// centre of the entry's rectangle. A rectangle (10,0,34,22) gives client point (22,11), which is
// then converted to the screen. Context 0 means no help. Popup help is chosen when the form has
// WS_EX_CONTEXTHELP.
void TgxBarManager::HelpRequested(const HELPINFO& info) {
  int context = 0;
  TPoint point{info.MousePos.x, info.MousePos.y};
  auto* active = AsBarControl(ActiveBarControl());
  // The active window is forgotten when it goes, and each window's parent tells it when it goes.
  if (active && active->Manager() == this) {
    // The innermost open window with a selected entry answers; the bar the chain hangs from last.
    bool found = false;
    for (TCustomgxBarControl* c = active; c; c = c->ParentBarControl())
      if (TgxBarItemControl* selected = c->SelectedControl(); selected && selected->Item()) {
        context = selected->Item()->HelpContext;
        found = true;
        break;
      }
    if (!found) context = HelpContext;
    CloseAllMenus();
  } else {
    auto* bar = dynamic_cast<TCustomgxBarControl*>(TWinControl::FindControl(static_cast<HWND>(info.hItemHandle)));
    if (!bar || bar->Manager() != this || !bar->HandleAllocated()) return;
    TgxBarItemControl* c = bar->ControlAt(bar->ScreenToClient(point));
    if (!c || !c->Item()) return;
    context = c->Item()->HelpContext;
    const TRect& r = c->ItemLink()->ItemRect;
    point = bar->ClientToScreen(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  if (context == 0 || !HelpHandler()) return;
  bool popup = ownerForm_ && ownerForm_->HandleAllocated() &&
               (GetWindowLongPtrA(ownerForm_->Handle(), GWL_EXSTYLE) & WS_EX_CONTEXTHELP) != 0;
  RequestBarHelp(context, popup, point);
}

// TValueRestorer sets inActivation_ for the call and restores it on exit, so messages caused by
// ShowWindow cannot re-enter. A minimized or hidden form shows no bars.
void TgxBarManager::FormActivated() {
  if (inActivation_ || !ownerForm_ || !ownerForm_->HandleAllocated()) return;
  TValueRestorer guard(inActivation_, true);
  if (IsIconic(ownerForm_->Handle()) || !IsWindowVisible(ownerForm_->Handle())) return;
  // A child is activated inside its frame: its bars show while the frame is the active window.
  if (ownerForm_->FormStyle() == TFormStyle::fsMDIChild && !CustomizingMode()) {
    HWND client = GetParent(ownerForm_->Handle());
    if (!client || GetActiveWindow() != GetParent(client)) return;
  }
  ForEachFloatingBar(*this, [](TgxBarControl& c) {
    if (!IsWindowVisible(c.Handle())) ShowWindow(c.Handle(), SW_SHOWNOACTIVATE);
  });
}

// Open menus are always closed. The bars stay when activation moves to a window of this thread
// that FindControl does not know as a form, or to the customizing form while customizing. The
// application window counts as leaving, and so does null (another program). SetWindowPos hides the
// bars without changing activation, and WM_NCACTIVATE with FALSE paints the form's caption
// inactive.
void TgxBarManager::FormDeactivated(HWND to) {
  if (inActivation_) return;
  TValueRestorer guard(inActivation_, true);
  CloseAllMenus();
  // The bars stay for a window of this thread that is no form (a bar, a message box), or for the
  // customizing form while customizing.
  if (to && GetWindowThreadProcessId(to, nullptr) == GetCurrentThreadId() &&
      !(Application && to == Application->Handle())) {
    auto* form = dynamic_cast<TCustomForm*>(TWinControl::FindControl(to));
    if (!form || (CustomizingMode() && form == CustomizingForm())) return;
  }
  ForEachFloatingBar(*this, [](TgxBarControl& c) {
    if (IsWindowVisible(c.Handle()))
      SetWindowPos(c.Handle(), nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  });
  if (ownerForm_ && ownerForm_->HandleAllocated() && !ownerForm_->Destroying())
    SendMessageA(ownerForm_->Handle(), WM_NCACTIVATE, FALSE, 0);
}

// Floating bars may show only for a visible form that is active or whose active window is one of
// this manager's bar windows; while customizing, visibility alone is enough. An MDI child also
// needs its frame active and itself the active child.
bool TgxBarManager::FloatingBarsMayShow() const {
  if (!ownerForm_ || !ownerForm_->HandleAllocated() || !IsWindowVisible(ownerForm_->Handle())) return false;
  if (CustomizingMode()) return true;
  if (ownerForm_->FormStyle() != TFormStyle::fsMDIChild) {
    // A floating bar of ours with the focus (an edit entry, say) keeps its form in use.
    HWND active = GetActiveWindow();
    return active == ownerForm_->Handle() || InMenuWindow(active);
  }
  HWND client = GetParent(ownerForm_->Handle());
  HWND frame = client ? GetParent(client) : nullptr;
  return frame && GetActiveWindow() == frame &&
         reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == ownerForm_->Handle();
}

// The main menu bar is relaid out by a posted request and repainted, with no background erase.
void TgxBarManager::MDIChildChanged() {
  TgxBar* bar = MainMenuBar();
  auto* c = bar ? ToolbarOf(bar->Control()) : nullptr;
  if (!c || !c->HandleAllocated()) return;
  c->PostRelayout();
  InvalidateRect(c->Handle(), nullptr, FALSE);
}

// True only for a window that belongs to a bar control of this manager.
bool TgxBarManager::InMenuWindow(HWND window) const {
  if (!window) return false;
  auto* c = dynamic_cast<TCustomgxBarControl*>(TWinControl::FindControl(window));
  return c && c->Manager() == this;
}

void TgxBarManager::Loaded() {
  // The image lists first: the bars laid out when loading ends take their glyphs.
  ResolveStoredNames();
  TgxCustomBarManager::Loaded();
  LoadLayout();
}

// Every bar drops its selection and repaints. Leaving customizing mode also closes this manager's
// submenu editor and dialog.
void TgxBarManager::CustomizingModeChanged() {
  CloseAllMenus();
  for (int i = 0; i < Bars().Count(); ++i)
    if (auto* c = AsBarControl(Bars().Items(i)->Control())) {
      c->SetSelectedControl(nullptr);
      if (c->HandleAllocated()) InvalidateRect(c->Handle(), nullptr, FALSE);
    }
  if (!CustomizingMode()) {
    if (TgxBarSubMenuEditor* editor = SubMenuEditor(); editor && editor->Manager() == this) CloseSubMenuEditor();
    if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) HideCustomizingForm();
  }
}

// Selections are kept while customizing. Every bar relayouts and repaints.
void TgxBarManager::DesignModeChanged() {
  CloseAllMenus();
  for (int i = 0; i < Bars().Count(); ++i)
    if (auto* c = AsBarControl(Bars().Items(i)->Control())) {
      if (!IsCustomizing()) c->SetSelectedControl(nullptr);
      c->Relayout();
      if (c->HandleAllocated()) InvalidateRect(c->Handle(), nullptr, FALSE);
    }
  // The open dialog shows or drops its design pages.
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) form->DesignModeChanged();
}

// The command list is refreshed before the selection, so the item is found in it.
void TgxBarManager::SelectInCustomizingForm(TgxBarItem* item) {
  if (TgxBarCustomizingForm* form = CustomizingForm(); form && form->Manager() == this) {
    form->RefreshCommands();
    form->SelectItem(item);
  }
}

// Refreshes only a dialog that belongs to this manager: toolbars, commands, then options.
void TgxBarManager::RefreshCustomizingForm() {
  TgxBarCustomizingForm* form = CustomizingForm();
  if (!form || form->Manager() != this) return;
  form->RefreshToolbars();
  form->RefreshCommands();
  form->RefreshOptions();
}
