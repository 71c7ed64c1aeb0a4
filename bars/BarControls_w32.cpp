#include "bars/BarControls.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "bars/BarCustomize.h"
#include "bars/BarDraw.h"
#include "bars/BarEditControls.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarPaint.h"
#include "bars/BarQuickControl.h"
#include "classlib/ModalLoop.h"
#include "bars/BarUtils.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/Forms.h"
#include "classlib/ResStrings.h"
#include "classlib/UtilWindow.h"
#include "classlib/WinGuards.h"

namespace {
constexpr UINT_PTR kHoverTimer = 5;
// Closes the menu of a sub-item the mouse left (400 ms later).
constexpr UINT_PTR kCloseTimer = 6;
// The one window with a pending sub-menu timer (opening or closing), for the whole program.
HWND gSubMenuTimerWindow = nullptr;
constexpr int kSeparator = 6;
constexpr int kMark = 11;

// The length of entries in one line, the separators of groups included.
int OneLineLength(const std::vector<TgxBarEntry>& e) {
  int sum = 0;
  for (size_t i = 0; i < e.size(); ++i) sum += e[i].Length + (i > 0 && e[i].BeginGroup ? kSeparator : 0);
  return sum;
}
// Round the entries of a floating bar, inside its frame and below its caption.
constexpr int kFloatMarginX = 4, kFloatMarginTop = 2, kFloatMarginBottom = 1;

NONCLIENTMETRICSA BarNonClientMetrics() {
  NONCLIENTMETRICSA m{};
  m.cbSize = sizeof m;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) {
    m = {};
    m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof m.lfSmCaptionFont, &m.lfSmCaptionFont);
  }
  return m;
}

int SmallCaptionBandHeight() { return std::max(static_cast<int>(BarNonClientMetrics().iSmCaptionHeight), 1); }

// The frame of a floating bar: 3 pixels in the flat style, otherwise the system's sizing frame.
TSize FloatingEdge(const TgxBarManager* manager) {
  if (manager && manager->Style() == TgxBarManagerStyle::bmsFlat) return {3, 3};
  return {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
}

// Bar windows are freed from here, after the messages that were waiting when they were let go.
// While a popup menu runs its loop inside some window's handler, nothing is freed: the window whose
// handler runs the loop may be among the released ones. They go when the outermost loop ends.
int gPopupLoops = 0;
std::vector<TCustomgxBarControl*>& PendingReleases() {
  static auto* list = new std::vector<TCustomgxBarControl*>;
  return *list;
}

TUtilWindow& Releaser() {
  static auto* w = new TUtilWindow([](TMessage& m) {
    if (m.Msg != WM_USER + 7) return;
    auto* c = reinterpret_cast<TCustomgxBarControl*>(m.LParam);
    if (gPopupLoops > 0)
      PendingReleases().push_back(c);
    else
      delete c;
  });
  return *w;
}

}  // namespace

void BeginBarModalLoop() {
  ++gPopupLoops;
  BeginModalLoop();
}

void EndBarModalLoop() {
  EndModalLoop();
  if (--gPopupLoops > 0) return;
  std::vector<TCustomgxBarControl*> pending;
  pending.swap(PendingReleases());
  for (auto* c : pending) PostMessageA(Releaser().Handle(), WM_USER + 7, 0, reinterpret_cast<LPARAM>(c));
}

namespace {


bool IsSubItem(TgxBarItemControl* c) { return SubItemControlOf(c) != nullptr; }

TRect ScreenRectOf(TWinControl& w, const TRect& r) {
  TPoint a = w.ClientToScreen(r.TopLeft()), b = w.ClientToScreen(r.BottomRight());
  return {a.X, a.Y, b.X, b.Y};
}

void OpenSubMenuWindow(TgxBarSubItemControl& control, bool byMouse) {
  auto* parent = AsBarControl(control.Parent());
  auto* sub = SubItemOf(control.Item());
  if (!parent || !sub) return;
  TgxBarItemLinks& links = sub->ItemLinks();
  if (auto* other = AsBarControl(links.BarControl())) other->CloseMenu();
  // While customizing, a container item is an ordinary sub-item: its menu shows only its own links,
  // which are worked on there.
  auto* container = ContainerItemOf(sub);
  TgxBarManager* manager = parent->Manager();
  auto* menu = container && !(manager && manager->IsCustomizing())
                   ? new TContainerItemSubMenuControl(manager, *container, control.ItemLink())
                   : new TgxBarSubMenuControl(manager, &links);
  menu->SetParentBarControl(parent);
  menu->OwnerControl = &control;
  menu->SetOpenedFrom(control.ItemLink());
  control.SubMenu = menu;
  links.SetBarControl(menu);
  sub->DoPopup();
  TRect entry = ScreenRectOf(*parent, control.ItemLink()->ItemRect);
  bool fromMenu = parent->ViewKind() == TgxBarViewKind::SubMenu || parent->IsVertical();
  menu->ShowAt(fromMenu ? TPoint{entry.Right, entry.Top} : TPoint{entry.Left, entry.Bottom}, entry, fromMenu);
  menu->SetActive(true);
  parent->RepaintControl(&control);
  if (!byMouse)
    if (TgxBarItemLink* first = links.FirstSelectable(); first && first->Control()) menu->SelectByKey(first->Control());
}

void CloseSubMenuWindow(TgxBarSubItemControl& control) {
  auto* menu = SubMenuOf(AsBarControl(control.SubMenu));
  control.SubMenu = nullptr;
  if (menu) menu->CloseMenu();
  // A window frees its item controls before it goes: the control's window is there.
  if (auto* parent = AsBarControl(control.Parent())) parent->RepaintControl(&control);
}

TgxBarControlView* CreateToolbarWindow(TgxBarItemLinks* links) {
  TgxBar* bar = links->OwnerBar();
  auto* manager = bar ? WindowedManagerOf(bar->BarManager()) : nullptr;
  if (!manager || !manager->OwnerForm()) return nullptr;
  auto* control = new TgxBarControl(bar);
  // The links make their controls first, so that docking measures real entries.
  links->SetBarControl(control);
  if (bar->DockingStyle() != dsNone) {
    control->DockIn(manager->DockOf(bar), bar->Row(), bar->OneOnRow || bar->WholeRow(),
                    bar->DockingStyle() == dsLeft || bar->DockingStyle() == dsRight ? bar->DockedTop() : bar->DockedLeft());
  } else {
    control->Float(bar->FloatLeft, bar->FloatTop);
  }
  return control;
}

void DestroyToolbarWindow(TgxBarControlView* view) {
  if (auto* c = AsBarControl(view)) ReleaseBarControl(c);
}

// A popup menu: its window at the point, and (unless a button opened it) a loop until it closes.
void ShowPopupMenu(TgxBarPopupMenu& popup, int x, int y) {
  auto* manager = WindowedManagerOf(popup.BarManager());
  if (!manager) return;
  // Whatever the mouse was doing in the form ends: the menu takes it now.
  auto* ownerForm = dynamic_cast<TCustomForm*>(popup.Owner());
  if (!ownerForm) ownerForm = dynamic_cast<TCustomForm*>(manager->Owner());
  if (ownerForm) ownerForm->SendCancelMode(nullptr);
  if (HWND capture = GetCapture()) {
    SendMessageA(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TgxBarItemLinks& links = popup.ItemLinks();
  auto* menu = new TgxBarSubMenuControl(manager, &links);
  // A menu of a windowed control is owned by its window: it goes with that window's form.
  if (auto* ownerWindow = dynamic_cast<TWinControl*>(popup.Owner()); ownerWindow && ownerWindow->HandleAllocated())
    menu->OwnerWindow = ownerWindow->Handle();
  links.SetBarControl(menu);
  TgxBarPopupMenu* self = &popup;
  menu->OnCloseUp = [self](TObject*) {
    self->Running = false;
    Fire(self->OnCloseUp, self);
  };
  Fire(popup.OnPopup, &popup);
  TRect avoid = Bounds(x, y, popup.AvoidWidth, popup.AvoidHeight);
  menu->ShowAt({x, y}, avoid, false);
  menu->SetActive(true);
  if (popup.OpenedByButton) return;
  popup.Running = true;
  BeginBarModalLoop();
  // Commands posted meanwhile are kept and delivered once the menu has closed.
  std::vector<MSG> kept;
  MSG msg;
  TWatch<TgxBarSubMenuControl> shown(menu);
  while (popup.Running && shown && !shown->Closed()) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_COMMAND && msg.hwnd) {
      kept.push_back(msg);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  popup.Running = false;
  if (shown) shown->CloseMenu();
  EndBarModalLoop();
  for (const MSG& k : kept) PostMessageA(k.hwnd, k.message, k.wParam, k.lParam);
}
}  // namespace

TContainerItemSubMenuControl::TContainerItemSubMenuControl(TgxBarManager* manager, TCustomgxBarContainerItem& item,
                                                           TgxBarItemLink* ownerLink)
    : TgxBarSubMenuControl(manager, &item.ItemLinks()) {
  listed_ = item.AddListedItemLinks(item.ItemLinks(), 0, ownerLink, true);
}

void TContainerItemSubMenuControl::LinksClosing(TCustomgxBarSubItem& item, TgxBarItemLinks& links) {
  if (auto* container = ContainerItemOf(&item)) container->DeleteListedItemLinks(links, 0);
  listed_ = 0;
}

void InstallBarWindows() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  BarViewFactory().CreateBarControl = CreateToolbarWindow;
  BarViewFactory().DestroyBarControl = DestroyToolbarWindow;
  TgxBarSubItemControl::OpenSubMenu = OpenSubMenuWindow;
  TgxBarSubItemControl::CloseSubMenu = CloseSubMenuWindow;
  TgxBarPopupMenu::ShowPopup = ShowPopupMenu;
  TgxBarButtonControl::MenuCommandSound = [] { PlayMenuSound(1); };
  InstallValueControls();
  InstallQuickCustomizing();
}

void ReleaseBarControl(TCustomgxBarControl* c) {
  if (!c || c->destroying_) return;
  if (c->active_) c->SetActive(false);
  c->destroying_ = true;
  UnregisterBarControl(c);
  if (c->HandleAllocated()) ShowWindow(c->Handle(), SW_HIDE);
  if (c->links_ && c->links_->BarControl() == c) c->links_->SetBarControl(nullptr);
  c->links_ = nullptr;
  // A docked toolbar leaves its dock now, so the dock never frees it as its child.
  if (auto* tb = ToolbarOf(c); tb && tb->Dock()) tb->Dock()->RemoveBar(tb);
  if (c->Parent()) c->SetParent(nullptr);
  PostMessageA(Releaser().Handle(), WM_USER + 7, 0, reinterpret_cast<LPARAM>(c));
}

// ---- TCustomgxBarControl ----

TCustomgxBarControl::TCustomgxBarControl(TgxBarManager* manager, TgxBarItemLinks* links)
    : TCustomControl(nullptr), manager_(manager), links_(links) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetBounds(100, 100, 50, 30);
  ControlStyle |= csOpaque;
  if (manager_) Font().Assign(manager_->Font());
  RegisterBarControl(this);
}

TCustomgxBarControl::~TCustomgxBarControl() {
  if (!destroying_) {
    if (active_) SetActive(false);
    destroying_ = true;
  }
  if (HandleAllocated()) {
    KillTimer(Handle(), kHoverTimer);
    EndMouseLeaveTracking(Handle());
  }
  UnregisterBarControl(this);
  dependants_.TellGone();
  if (manager_ && manager_->HintControl && manager_->HintControl->Parent() == this) manager_->HintControl = nullptr;
  if (links_ && links_->BarControl() == this) links_->SetBarControl(nullptr);
}

TgxCustomBarManager* TCustomgxBarControl::ViewManager() const { return manager_; }

bool TCustomgxBarControl::IsCustomizing() const {
  return manager_ && manager_->IsCustomizing() && !(links_ && links_->Temporary);
}

bool TCustomgxBarControl::FramesLink(const TgxBarItemLink* link) const {
  if (!link || !IsCustomizing()) return false;
  if (manager_->Dragging && manager_->DraggedLink) return link == manager_->DraggedLink;
  TgxBarItemControl* c = link->Control();
  return c && c == selected_ && c == manager_->SelectedControl();
}

bool TCustomgxBarControl::CanCustomize() const { return manager_ && manager_->DesignMode(); }

void TCustomgxBarControl::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.Style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  p.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
}

void TCustomgxBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  CalcFontMetrics();
}

void TCustomgxBarControl::CalcFontMetrics() {
  Canvas().Font().Assign(Font());
  itemHeight_ = Canvas().TextHeight("0") + 6;
  textIndent_ = std::max(itemHeight_ / 5, 4);
}

bool TCustomgxBarControl::ViewShowing() const {
  auto* self = const_cast<TCustomgxBarControl*>(this);
  return self->HandleAllocated() && IsWindowVisible(self->Handle());
}

void TCustomgxBarControl::Relayout() {
  if (destroying_ || !HandleAllocated()) return;
  CalcLayout();
  Invalidate();
}

void TCustomgxBarControl::PostRelayout() {
  if (destroying_ || !HandleAllocated() || relayoutPosted_) return;
  relayoutPosted_ = true;
  PostMessageA(Handle(), WM_GXBAR_RELAYOUT, 0, 0);
}

void TCustomgxBarControl::RepaintControl(TgxBarItemControl* control) {
  if (destroying_ || !HandleAllocated() || !control || !control->ItemLink()) return;
  const TRect& r = control->ItemLink()->ItemRect;
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  InvalidateRect(Handle(), &rc, FALSE);
}

void TCustomgxBarControl::SetSelectedControl(TgxBarItemControl* control) {
  if (control == selected_) return;
  TgxBarItemControl* old = selected_;
  selected_ = control;
  if (old) RepaintControl(old);
  if (control) RepaintControl(control);
  if (manager_ && ViewKind() == TgxBarViewKind::Toolbar) {
    manager_->HintControl = control && control->CanShowHint() ? control : nullptr;
    manager_->ActivateHint(manager_->HintControl != nullptr && !active_);
  }
  // In a chain that a popup menu opened, the program's status line shows the entry's long hint.
  TCustomgxBarControl* root = this;
  while (root->ParentBarControl()) root = root->ParentBarControl();
  if (Application && root->links_ && root->links_->OwnerPopupMenu()) {
    std::string hint;
    if (control && control->Item() && (control->Enabled() || (manager_ && manager_->ShowHintForDisabledItems)))
      hint = GetLongHint(control->Item()->Hint());
    Application->SetHint(hint);
  }
  SelectionChanged();
}

void TCustomgxBarControl::SelectByKey(TgxBarItemControl* control) {
  if (selected_ && selected_ != control)
    if (auto* sub = SubItemControlOf(selected_); sub && sub->SubMenu) sub->Close();
  SetSelectedControl(control);
}

void TCustomgxBarControl::ControlDestroyed(TgxBarItemControl* control) {
  if (closingSub_ == control) closingSub_ = nullptr;
  if (selected_ == control) selected_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
  if (manager_ && manager_->HintControl == control) {
    manager_->HintControl = nullptr;
    manager_->ActivateHint(false);
  }
}

void TCustomgxBarControl::CloseChain() { CloseWithParents(); }

TgxBarControlView* TCustomgxBarControl::ParentView() const {
  return parentBar_.Get();
}

bool TCustomgxBarControl::AcceptsClick(TgxBarItemControl*) const { return !destroying_; }

void TCustomgxBarControl::SetActive(bool active) {
  if (active) {
    if (ActiveBarControl() != this) {
      // A new menu mode: menus start shortened again (all of them while customizing).
      if (!ActiveBarControl()) TgxBarSubMenuControl::FullMenusShown = IsCustomizing();
      previousActive_.Reset(AsBarControl(ActiveBarControl()));
      SetActiveBarControl(this);
    }
    active_ = true;
    if (manager_) manager_->ActivateHint(false);
    return;
  }
  if (!active_) return;
  active_ = false;
  SetSelectedControl(nullptr);
  if (ActiveBarControl() == this) {
    TCustomgxBarControl* prev = previousActive_.Get();
    SetActiveBarControl(prev && prev->active_ ? prev : nullptr);
  }
  previousActive_.Reset(nullptr);
}

void TCustomgxBarControl::CloseWithParents() {
  // Closing may free this window; the parent is watched on its own.
  TWatch<TCustomgxBarControl> parent(parentBar_.Get());
  CloseMenu();
  if (parent) parent->CloseWithParents();
}

void TCustomgxBarControl::CloseActiveChain() {
  for (int guard = 0; guard < 32; ++guard) {
    auto* active = AsBarControl(ActiveBarControl());
    if (!active) break;
    active->CloseWithParents();
    if (AsBarControl(ActiveBarControl()) == active) {
      SetActiveBarControl(nullptr);
      break;
    }
  }
}

TgxBarItemControl* TCustomgxBarControl::ControlAt(TPoint p) const {
  if (!links_) return nullptr;
  for (auto* l : links_->ShownLinks())
    if (l->Control() && l->ItemRect.Contains(p)) return l->Control();
  return nullptr;
}

void TCustomgxBarControl::DrawBackground(TCanvas& canvas) {
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(ClientRect());
}

void TCustomgxBarControl::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  DrawBackground(canvas);
  if (!links_) return;
  auto* toolbar = ToolbarOf(this);
  TgxPaintPlace place = ViewKind() == TgxBarViewKind::SubMenu ? TgxPaintPlace::Menu
                        : IsVertical() ? (toolbar && toolbar->Bar() && toolbar->Bar()->RotateWhenVertical()
                                              ? TgxPaintPlace::RotatedToolbar
                                              : TgxPaintPlace::VerticalToolbar)
                                       : TgxPaintPlace::Toolbar;
  const TColor face = EntryFace();
  int glyphColumn = 0;
  if (auto* menu = SubMenuOf(this)) glyphColumn = menu->GlyphColumnWidth();
  const auto& shown = links_->ShownLinks();
  for (size_t i = 0; i < shown.size(); ++i) {
    TgxBarItemLink* l = shown[i];
    if (!l->Control() || l->ItemRect.IsEmpty()) continue;
    if (l->BeginGroup() && i > 0) {
      const TRect& r = l->ItemRect;
      bool stackedBar = place == TgxPaintPlace::VerticalToolbar || place == TgxPaintPlace::RotatedToolbar;
      if (place != TgxPaintPlace::Menu && (stackedBar ? r.Top < kSeparator : r.Left < kSeparator)) {
        // A group that starts a new line of a toolbar: a band across the whole bar (short of the
        // mark) in the gap the layout left between the lines, right after the end of the lines before.
        int lineEnd = 0;
        for (size_t j = 0; j < i; ++j)
          if (!shown[j]->ItemRect.IsEmpty()) lineEnd = std::max(lineEnd, stackedBar ? shown[j]->ItemRect.Right : shown[j]->ItemRect.Bottom);
        TRect mark = toolbar ? toolbar->MarkRect() : TRect{};
        if (stackedBar)
          DrawSeparator(canvas, Rect(lineEnd, 0, lineEnd + kSeparator, ClientHeight() - (mark.IsEmpty() ? 0 : mark.Height())), true, face);
        else
          DrawSeparator(canvas, Rect(0, lineEnd, ClientWidth() - (mark.IsEmpty() ? 0 : mark.Width()), lineEnd + kSeparator), false, face);
      } else if (place == TgxPaintPlace::Menu || stackedBar) {
        DrawSeparator(canvas, Rect(r.Left, r.Top - kSeparator, r.Right, r.Top), false, face);
      } else {
        DrawSeparator(canvas, Rect(r.Left - kSeparator, r.Top, r.Left, r.Bottom), true, face);
      }
    }
    TgxPaintState state;
    state.Face = face;
    TgxBarItemControl* c = l->Control();
    state.Selected = c == selected_;
    state.Pressed = c == pressed_ && pressedInside_;
    if (auto* sub = SubItemControlOf(c)) state.Open = sub->SubMenu != nullptr && place != TgxPaintPlace::Menu;
    if (place == TgxPaintPlace::Menu && state.Selected && !c->Enabled() && false) state.Selected = false;
    bool customizing = IsCustomizing();
    if (customizing) state.Selected = false;
    DrawItemControl(canvas, *c, l->ItemRect, place, state, glyphColumn);
    // The link being customized: a frame round it.
    if (customizing && FramesLink(l)) DrawCustomizingFrame(canvas, l->ItemRect, false);
  }
}

void TCustomgxBarControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: WMLButtonDown(m); return;
    case WM_LBUTTONUP: WMLButtonUp(m); return;
    case WM_MOUSELEAVE: WMMouseLeave(m); return;
    case WM_CAPTURECHANGED:
      if (pressed_ && reinterpret_cast<HWND>(m.LParam) != Handle()) {
        TgxBarItemControl* p = pressed_;
        pressed_ = nullptr;
        RepaintControl(p);
      }
      break;
    case WM_KEYDOWN:
      if (active_ && m.WParam == VK_F1) {
        // The keys of menu mode never reach the system's own F1 handling: ask for help here.
        HELPINFO info{};
        info.cbSize = sizeof(info);
        info.iContextType = HELPINFO_WINDOW;
        info.hItemHandle = Handle();
        GetCursorPos(&info.MousePos);
        SendMessageA(Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
      } else if (active_) {
        HandleKey(static_cast<WORD>(m.WParam));
      }
      m.Result = 0;
      return;
    case WM_HELP:
      // A drop-down menu has been answered by its form (the hook hands it over); toolbars pass the
      // request up to their form.
      if (ViewKind() == TgxBarViewKind::SubMenu) {
        m.Result = TRUE;
        return;
      }
      break;
    case WM_KEYUP: m.Result = 0; return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN:
      // The keys of a field being edited are the field's: no dialog keys, no form shortcuts.
      if (TgxBarWinControl::FromWindow(GetFocus())) {
        m.Result = 0;
        return;
      }
      break;
    case WM_COMMAND:
      if (TgxBarWinControl* field = TgxBarWinControl::FromWindow(reinterpret_cast<HWND>(m.LParam))) {
        field->FieldCommand(HIWORD(m.WParam));
        return;
      }
      break;
    case WM_TIMER:
      if (m.WParam == kCloseTimer) return SubMenuCloseTimer();
      if (m.WParam == kHoverTimer) {
        KillTimer(Handle(), kHoverTimer);
        CloseLeftSubMenu();
        if (auto* sub = SubItemControlOf(selected_); sub && !sub->SubMenu && sub->Enabled())
          sub->Open(true);
        return;
      }
      break;
    case WM_SIZE:
      TCustomControl::WndProc(m);
      if (!destroying_) Relayout();
      return;
    default:
      if (m.Msg == WM_GXBAR_RELAYOUT) {
        relayoutPosted_ = false;
        Relayout();
        return;
      }
      if (m.Msg == WM_GXBAR_CLOSECHAIN) {
        CloseWithParents();
        return;
      }
      break;
  }
  TCustomControl::WndProc(m);
}

void TCustomgxBarControl::WMMouseMove(TMessage& m) {
  TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  if (IsCustomizing()) return;  // the selection stays where it was pressed
  if (pressed_) {
    bool inside = ControlAt(p) == pressed_;
    if (inside != pressedInside_) {
      pressedInside_ = inside;
      RepaintControl(pressed_);
    }
  }
  if (p == lastMouse_ || IgnoresMouseMoves()) return;
  lastMouse_ = p;
  StartMouseLeaveTracking(Handle());
  TgxBarItemControl* c = ControlAt(p);
  auto* oldSub = SubItemControlOf(selected_);
  if (!c && oldSub && oldSub->SubMenu) return;  // an open sub-menu keeps its entry selected
  if (c == selected_) return;
  bool menuMode = active_ && oldSub && oldSub->SubMenu;
  if (ViewKind() == TgxBarViewKind::Toolbar && menuMode && IsSubItem(c)) {
    // Moving along a menu bar with a menu open opens the menu under the mouse.
    oldSub->Close();
    SetSelectedControl(c);
    static_cast<TgxBarSubItemControl*>(c)->Open(true);
    return;
  }
  if (ViewKind() == TgxBarViewKind::SubMenu) {
    // A field being edited keeps the selection until a click elsewhere ends it.
    if (auto* field = WinControlOf(selected_); field && field->Editing()) return;
    SubMenuSelectionMoved(oldSub, c);
    return;
  }
  SetSelectedControl(c);
}

void TCustomgxBarControl::WMLButtonDown(TMessage& m) {
  TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  TgxBarItemControl* c = ControlAt(p);
  if (IsCustomizing()) {
    // Customizing: a press selects the link (and its command in the dialog); a move past the drag
    // threshold drags it.
    if (!c || !c->ItemLink()) return;
    bool wasSelected = c == selected_;
    SetSelectedControl(c);
    manager_->SetSelectedControl(c);
    if (TgxBarCustomizingForm* form = CustomizingForm()) form->SelectItem(c->Item());
    TgxBarItemLink* link = c->ItemLink();
    TgxBarItem* item = link->Item();
    POINT sp{p.X, p.Y};
    ::ClientToScreen(Handle(), &sp);
    // Detecting a drag runs messages, which may free the control.
    TWatch<TgxBarItemControl> pressed(c);
    if (CanCustomize() && DragDetect(Handle(), sp)) {
      if (pressed) DragItemLinkLoop(manager_, item, link, {sp.x, sp.y});
      return;
    }
    // A click on the selected sub-item opens its menu, or closes it, so that its entries can be
    // worked on.
    if (auto* sub = SubItemControlOf(pressed.Get()); wasSelected && sub) {
      if (sub->SubMenu) sub->Close();
      else sub->Open(true);
    }
    return;
  }
  if (!c || !c->Enabled()) {
    if (active_ && ViewKind() == TgxBarViewKind::Toolbar) CloseWithParents();
    return;
  }
  SetSelectedControl(c);
  ControlPressed(c);
}

void TCustomgxBarControl::ControlPressed(TgxBarItemControl* c) {
  if (IsValueControl(*c)) {
    // Fields are edited where they stand, on toolbars and in menus.
    if (IsCustomizing()) return;
    POINT pt;
    GetCursorPos(&pt);
    if (auto* combo = ComboControlOf(c))
      combo->PressedAt(ScreenToClient({pt.x, pt.y}));
    else
      c->Click(true);
    return;
  }
  if (auto* sub = SubItemControlOf(c)) {
    if (sub->SubMenu) sub->Close();
    else sub->Open(true);
    return;
  }
  if (auto* bc = ButtonControlOf(c)) {
    auto* b = ButtonOf(c->Item());
    if (b && b->ButtonStyle() == TgxBarButtonStyle::bsDropDown && manager_) {
      const TRect& r = c->ItemLink()->ItemRect;
      auto* menu = SubMenuOf(this);
      int arrow = menu ? menu->SplitArrowWidth() : manager_->SizeMetricsOf().ArrowWidth;
      POINT pt;
      GetCursorPos(&pt);
      TPoint local = ScreenToClient({pt.x, pt.y});
      if (arrow && local.X >= r.Right - arrow) {
        TPoint at = ClientToScreen({r.Left, r.Bottom});
        if (menu || IsVertical()) {
          // Beside the entry, level with the window's outer edge.
          RECT window;
          GetWindowRect(Handle(), &window);
          const TPoint origin = ClientToScreen({0, 0});
          at = ClientToScreen({r.Right, r.Top});
          at.Y -= origin.Y - window.top;
        }
        bc->PressDropDown(at.X, at.Y);
        bc->DropDownPressed = false;
        RepaintControl(c);
        return;
      }
    }
  }
  pressed_ = c;
  pressedInside_ = true;
  SetCapture(Handle());
  RepaintControl(c);
}

void TCustomgxBarControl::WMLButtonUp(TMessage& m) {
  TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  TgxBarItemControl* c = pressed_;
  if (!c) return;
  pressed_ = nullptr;
  if (GetCapture() == Handle()) ReleaseCapture();
  RepaintControl(c);
  if (ControlAt(p) == c && c->Enabled()) c->Click(true);
}

void TCustomgxBarControl::WMMouseLeave(TMessage&) {
  lastMouse_ = {-1, -1};
  auto* sub = SubItemControlOf(selected_);
  if (sub && sub->SubMenu) return;
  if (!active_ || ViewKind() == TgxBarViewKind::SubMenu) SetSelectedControl(nullptr);
  if (HandleAllocated()) KillTimer(Handle(), kHoverTimer);
}

bool TCustomgxBarControl::HandleKey(WORD key) {
  if (!links_) return false;
  TgxBarItemLink* sel = selected_ ? selected_->ItemLink() : nullptr;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  auto select = [&](TgxBarItemLink* l) {
    if (l && l->Control()) SelectByKey(l->Control());
  };
  switch (key) {
    case VK_TAB: select(links_->NextSelectable(sel, !shift)); return true;
    case VK_HOME: select(links_->FirstSelectable()); return true;
    case VK_END: select(links_->LastSelectable()); return true;
    case VK_MENU:
    case VK_F10:
      if (key == VK_F10 && manager_ && !manager_->UseF10ForMenu) return false;
      CloseWithParents();
      return true;
    case VK_RETURN:
      if (selected_) selected_->Click(false);
      return true;
    default: break;
  }
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) {
    // A shortened menu shows all its entries when the key belongs to one it leaves out.
    if (auto* menu = SubMenuOf(this);
        menu && menu->RecentItemsActive() && menu->HasHiddenItems() && links_->FindHiddenAccelerator(key, 0)) {
      TWatch<TCustomgxBarControl> self(this);
      menu->Expand();
      if (!self || !links_) return true;
      sel = selected_ ? selected_->ItemLink() : nullptr;
    }
    TgxBarItemLink* match = links_->FindAccelerator(key, 0, sel);
    if (!match) return true;
    TgxBarItemLink* again = links_->FindAccelerator(key, 0, match);
    if (!match->Control()) return true;
    SelectByKey(match->Control());
    if (again == match && match->Item()->Enabled()) {
      if (auto* sub = SubItemControlOf(match->Control())) {
        sub->OpenedByKey = true;
        sub->Open(false);
      } else {
        match->Control()->Click(false);
      }
    }
    return true;
  }
  if (selected_ && selected_->WantsKey(key)) {
    selected_->KeyDown(key);
    return true;
  }
  return false;
}

// ---- Dock control ----

TgxDockControl::TgxDockControl(TgxBarManager* manager, TgxBarDockingStyle style, TComponent* owner)
    : TCustomControl(owner), manager_(manager), style_(style) {
  SetColor(clBtnFace);
  ControlStyle |= csOpaque;
  switch (style) {
    case dsLeft: SetAlign(TAlign::alLeft); break;
    case dsRight: SetAlign(TAlign::alRight); break;
    case dsBottom: SetAlign(TAlign::alBottom); break;
    default: SetAlign(TAlign::alTop); break;
  }
  if (Horizontal()) SetHeight(0);
  else SetWidth(0);
}

TgxDockControl::~TgxDockControl() {
  // The toolbars in it are its children and go with it: they must not call back into the rows.
  for (auto& row : rows_)
    for (auto& c : row) c.Bar->SetDock(nullptr);
  rows_.clear();
  if (manager_) manager_->DockDestroyed(this);
}

void TgxDockControl::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WinClassName = "GxDockControl";
}

void TgxDockControl::WndProc(TMessage& m) {
  if (m.Msg == WM_NCCALCSIZE) return NCCalcSize(m);
  if (m.Msg == WM_NCPAINT) return NCPaint();
  if (m.Msg == WM_ERASEBKGND) {
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_RBUTTONDOWN && manager_) {
    POINT pt;
    GetCursorPos(&pt);
    manager_->ShowToolbarsPopup({pt.x, pt.y});
    return;
  }
  TCustomControl::WndProc(m);
  if (m.Msg == WM_SIZE && !realigning_) RealignBars();
}

void TgxDockControl::Paint() {
  Canvas().Brush().SetColor(DockColor());
  Canvas().FillRect(ClientRect());
}

int TgxDockControl::RowOf(const TgxBarControl* bar) const {
  for (size_t r = 0; r < rows_.size(); ++r)
    for (auto& c : rows_[r])
      if (c.Bar == bar) return static_cast<int>(r);
  return -1;
}

void TgxDockControl::DockBar(TgxBarControl* bar, int row, bool newRow, int along) {
  RemoveBar(bar);
  row = std::max(row, 0);
  // While a stored layout is read back, the rows named by bars still to come are held open by
  // empty rows, so that each bar lands in its stored row whatever the order the bars come in.
  const bool restoring = manager_ && manager_->RestoringLayout();
  if (restoring) {
    // A damaged store's row number is held to what the manager's bars could fill.
    row = std::min(row, manager_->Bars().Count());
    while (RowCount() <= row) rows_.emplace_back();
  }
  if (bar->Bar() && bar->Bar()->WholeRow()) newRow = true;
  if (!newRow && row < RowCount())
    for (auto& c : rows_[static_cast<size_t>(row)])
      if (c.Bar->Bar() && c.Bar->Bar()->WholeRow()) newRow = true;
  if (restoring && rows_[static_cast<size_t>(row)].empty()) {
    rows_[static_cast<size_t>(row)].push_back(Column{bar, std::max(along, 0)});
  } else if (newRow || row >= RowCount()) {
    row = std::min(row, RowCount());
    rows_.insert(rows_.begin() + row, std::vector<Column>{{bar, std::max(along, 0)}});
  } else {
    auto& r = rows_[static_cast<size_t>(row)];
    std::vector<int> recorded;
    for (auto& c : r) recorded.push_back(c.Along);
    int col = FindDockColumn(recorded, along);
    r.insert(r.begin() + col, Column{bar, std::max(along, 0)});
  }
  bar->SetDock(this);
  bar->SetParent(this);
  RealignBars();
}

void TgxDockControl::DockBarAtPoint(TgxBarControl* bar, TPoint screenPoint) {
  TPoint p = ScreenToClient(screenPoint);
  std::vector<int> thick;
  for (auto& r : rows_) {
    int t = 0;
    for (auto& c : r) t = std::max(t, Horizontal() ? c.Bar->Height() : c.Bar->Width());
    thick.push_back(t);
  }
  int zone = manager_ ? manager_->Bars().DockingZoneSize : 23;
  TgxDockRowHit hit = FindDockRow(thick, Horizontal() ? p.Y : p.X, zone);
  DockBar(bar, hit.Index, hit.NewRow, Horizontal() ? p.X : p.Y);
}

void TgxDockControl::DockBarAtPoint(TgxBarControl* bar, TPoint rowPoint, TPoint origin) {
  TPoint p = ScreenToClient(rowPoint), o = ScreenToClient(origin);
  std::vector<int> thick;
  for (auto& r : rows_) {
    int t = 0;
    for (auto& c : r)
      if (c.Bar != bar) t = std::max(t, Horizontal() ? c.Bar->Height() : c.Bar->Width());
    thick.push_back(t);
  }
  // The bar's own row counts as it stands without the bar.
  int own = RowOf(bar);
  if (own >= 0 && rows_[static_cast<size_t>(own)].size() == 1) thick[static_cast<size_t>(own)] = Horizontal() ? bar->Height() : bar->Width();
  int zone = manager_ ? manager_->Bars().DockingZoneSize : 23;
  TgxDockRowHit hit = FindDockRow(thick, Horizontal() ? p.Y : p.X, zone);
  int along = std::max(Horizontal() ? o.X : o.Y, 0);
  if (own >= 0 && !hit.NewRow && hit.Index == own) {
    // Along its own row: only its place changes.
    for (auto& c : rows_[static_cast<size_t>(own)])
      if (c.Bar == bar) c.Along = along;
    auto& row = rows_[static_cast<size_t>(own)];
    std::stable_sort(row.begin(), row.end(), [](const Column& a, const Column& b) { return a.Along < b.Along; });
    RealignBars();
    return;
  }
  if (own >= 0 && rows_[static_cast<size_t>(own)].size() == 1 && hit.NewRow && (hit.Index == own || hit.Index == own + 1)) {
    // A lone bar moved into the strips beside its own row stays where it is.
    for (auto& c : rows_[static_cast<size_t>(own)]) c.Along = along;
    RealignBars();
    return;
  }
  if (own >= 0 && own < hit.Index && rows_[static_cast<size_t>(own)].size() == 1) --hit.Index;
  DockBar(bar, hit.Index, hit.NewRow, along);
}

void TgxDockControl::RemoveBar(TgxBarControl* bar) {
  for (size_t r = 0; r < rows_.size(); ++r) {
    auto& row = rows_[r];
    auto it = std::find_if(row.begin(), row.end(), [&](const Column& c) { return c.Bar == bar; });
    if (it == row.end()) continue;
    row.erase(it);
    if (row.empty()) rows_.erase(rows_.begin() + static_cast<long>(r));
    if (bar->Dock() == this) bar->SetDock(nullptr);
    if (!Destroying()) RealignBars();
    return;
  }
}

TRect TgxDockControl::DockingZone() const {
  auto* self = const_cast<TgxDockControl*>(this);
  TPoint a = self->ClientToScreen({0, 0});
  TRect r = Bounds(a.X, a.Y, Width(), Height());
  int zone = manager_ ? manager_->Bars().DockingZoneSize : 23;
  r.Inflate(zone, Horizontal() ? zone : 0);
  return r;
}

void TgxDockControl::RealignBars() {
  if (realigning_ || Destroying() || !manager_ || manager_->UpdateLock()) return;
  // Rows held open for a restore that no bar took are dropped once it is over.
  if (!manager_->RestoringLayout())
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(), [](const std::vector<Column>& r) { return r.empty(); }),
                rows_.end());
  realigning_ = true;
  // The dock lies above the form's other children (a pane under it would cover its bars).
  if (!manager_->DesignMode() && HandleAllocated())
    SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  int available = Horizontal() ? ClientWidth() : ClientHeight();
  if (available <= 0 && Parent() && !Placeable()) available = Horizontal() ? Parent()->ClientWidth() : Parent()->ClientHeight();
  int across = 0;
  for (auto& row : rows_) {
    std::vector<TgxDockBar> bars;
    for (auto& c : row) {
      TgxDockBar b;
      b.Recorded = c.Along;
      b.MinLength = c.Bar->MinLength();
      b.FullLength = std::max(c.Bar->FullLength(), b.MinLength);
      TgxBar* model = c.Bar->Bar();
      b.WholeRow = model && model->WholeRow();
      b.MultiLine = model && model->MultiLine();
      b.UseRestSpace = model && model->UseRestSpace();
      // Along a horizontal dock a single-line bar's minimum holds its mark already; others need the
      // room when they are cut short.
      b.HasMark = c.Bar->PermanentMark() || (Horizontal() && !b.MultiLine);
      TgxBarControl* bar = c.Bar;
      b.DepthFor = [bar](int length) { return bar->DepthFor(length); };
      bars.push_back(b);
    }
    int depth = LayoutDockRow(bars, available);
    for (size_t i = 0; i < row.size(); ++i) {
      TgxBarControl* bar = row[i].Bar;
      bar->SetTruncated(bars[i].Truncated);
      if (Horizontal())
        bar->SetBounds(bars[i].Start, across, bars[i].Length, depth);
      else
        bar->SetBounds(across, bars[i].Start, depth, bars[i].Length);
      bar->LayoutEntries();
      // A bar that kept its bounds hears of no move: it learns of a changed row here.
      bar->RecordDockedPlace();
    }
    across += depth;
  }
  int size = DepthFor(across);
  const int oldSize = Horizontal() ? Height() : Width();
  if (Horizontal()) SetHeight(size);
  else SetWidth(size);
  realigning_ = false;
  Invalidate();
  // The bars moved under an open menu chain of this manager: it closes (not the quick-customizing
  // window's, nor one that holds the mouse).
  if (size != oldSize) {
    TCustomgxBarControl* root = AsBarControl(ActiveBarControl());
    while (root && root->ParentBarControl()) root = root->ParentBarControl();
    auto* rootBar = ToolbarOf(root);
    if (rootBar && rootBar->Manager() == manager_ && !rootBar->QuickControl() &&
        !(rootBar->HandleAllocated() && GetCapture() == rootBar->Handle()))
      TCustomgxBarControl::CloseActiveChain();
  }
}

// ---- Toolbar window ----

TgxBarControl::TgxBarControl(TgxBar* bar)
    : TCustomgxBarControl(WindowedManagerOf(bar->BarManager()), &bar->ItemLinks()), bar_(bar) {
  SetCaption(bar->Caption());
  if (manager_) Font().Assign(manager_->BarFont(bar));
}

TgxBarControl::~TgxBarControl() {
  if (TgxBarQuickControl* quick = QuickControl()) {
    quick_.Reset(nullptr);
    quick->CloseMenu();
  }
  if (dock_) dock_->RemoveBar(this);
}

bool TgxBarControl::PermanentMark() const {
  return dock_ && bar_ && bar_->ShowMark() && bar_->AllowQuickCustomizing() && manager_ &&
         manager_->Style() != TgxBarManagerStyle::bmsStandard;
}

TRect TgxBarControl::MarkRect() const {
  if (!dock_ || !(truncated_ || PermanentMark())) return {};
  if (IsVertical()) return Rect(0, ClientHeight() - kMark, ClientWidth(), ClientHeight());
  return Rect(ClientWidth() - kMark, 0, ClientWidth(), ClientHeight());
}

std::vector<TgxBarItemLink*> TgxBarControl::HiddenLinks() const {
  std::vector<TgxBarItemLink*> out;
  if (!links_) return out;
  for (auto* l : links_->ShownLinks())
    if (l->ItemRect.IsEmpty() && l->Item()) out.push_back(l);
  return out;
}

void TgxBarControl::Paint() {
  TCustomgxBarControl::Paint();
  if (!MarkRect().IsEmpty()) DrawDockedMark(Canvas().Handle());
  if (ShowsEndButton()) DrawEndButton(Canvas().Handle());
  if (ShowsHelpButton()) DrawHelpButton(Canvas());
}

bool TgxBarControl::IgnoresMouseMoves() const {
  TCustomForm* form = manager_ && dock_ ? manager_->OwnerForm() : nullptr;
  if (!form) return false;
  if (form->FormStyle() == TFormStyle::fsMDIForm) return Application && !Application->Active();
  return !form->Active() && !manager_->InMenuWindow(GetActiveWindow());
}

TgxBarControl::TEndButtons TgxBarControl::EndButtons() const {
  if (!dock_ || !bar_ || !bar_->IsMainMenu() || !manager_) return TEndButtons::None;
  if (manager_->ShowCloseButton()) return TEndButtons::Close;
  return MaximizedMDIChild() ? TEndButtons::MDI : TEndButtons::None;
}

HWND TgxBarControl::MaximizedMDIChild() const {
  TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
  if (!form || form->FormStyle() != TFormStyle::fsMDIForm || !form->ClientHandle()) return nullptr;
  auto child = reinterpret_cast<HWND>(SendMessageA(form->ClientHandle(), WM_MDIGETACTIVE, 0, 0));
  if (!child || !IsWindowVisible(child) || !IsZoomed(child)) return nullptr;
  if (!(GetWindowLongPtrA(child, GWL_STYLE) & WS_SYSMENU)) return nullptr;
  return child;
}

TSize TgxBarControl::EndButtonSize() {
  return {std::max(GetSystemMetrics(SM_CXSMSIZE) - 2, 8), std::max(GetSystemMetrics(SM_CYSMSIZE) - 4, 8)};
}

namespace {
// The three MDI buttons take three button sizes and the 2-pixel gap before the close button.
constexpr int kMDIGap = 2;
constexpr UINT kMDIGlyphs[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
constexpr WPARAM kMDICommands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
}  // namespace

int TgxBarControl::EndAlong() const {
  int one = IsVertical() ? EndButtonSize().cy : EndButtonSize().cx;
  int along = ShowsHelpButton() ? one : 0;
  switch (EndButtons()) {
    case TEndButtons::None: break;
    case TEndButtons::Close: along += one; break;
    case TEndButtons::MDI: along += 3 * one + kMDIGap; break;
  }
  return along;
}

int TgxBarControl::EndAcross() const {
  if (!ShowsEndButton() && !ShowsHelpButton()) return 0;
  return IsVertical() ? EndButtonSize().cx : EndButtonSize().cy;
}

TRect TgxBarControl::EndButtonRect() const {
  if (!ShowsEndButton()) return {};
  TSize b = EndButtonSize();
  int along = EndAlong() - (ShowsHelpButton() ? (IsVertical() ? b.cy : b.cx) : 0);
  int mark = truncated_ || PermanentMark() ? kMark : 0;
  if (IsVertical()) return Bounds((ClientWidth() - b.cx) / 2, ClientHeight() - mark - along, b.cx, along);
  return Bounds(ClientWidth() - mark - along, (ClientHeight() - b.cy) / 2, along, b.cy);
}

bool TgxBarControl::ShowsHelpButton() const {
  return dock_ && bar_ && bar_->IsMainMenu() && manager_ && manager_->ShowHelpButton();
}

TRect TgxBarControl::HelpButtonRect() const {
  if (!ShowsHelpButton()) return {};
  // The first of the end buttons: the others follow it.
  TSize b = EndButtonSize();
  int along = EndAlong();
  int mark = truncated_ || PermanentMark() ? kMark : 0;
  if (IsVertical()) return Bounds((ClientWidth() - b.cx) / 2, ClientHeight() - mark - along, b.cx, b.cy);
  return Bounds(ClientWidth() - mark - along, (ClientHeight() - b.cy) / 2, b.cx, b.cy);
}

void TgxBarControl::DrawHelpButton(TCanvas& canvas) {
  TRect h = HelpButtonRect();
  RECT r{h.Left, h.Top, h.Right, h.Bottom};
  HDC dc = canvas.Handle();
  const bool pressed = helpState_ == 2, flat = manager_->FlatCloseButton();
  // The button of the close button's look; its face shows the manager's glyph or a "?".
  if (!flat) {
    DrawCaptionButton(dc, r, DFCS_CAPTIONHELP, pressed, false);
  } else {
    {
      TSavedDC saved(dc);
      IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
      DrawCaptionButton(dc, r, DFCS_CAPTIONHELP | DFCS_FLAT, pressed, false);
    }
    DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }
  const int inset = flat ? 1 : 2;
  TRect inner = Rect(h.Left + inset, h.Top + inset, h.Right - inset, h.Bottom - inset);
  RECT face{inner.Left, inner.Top, inner.Right, inner.Bottom};
  FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
  const TBitmap& glyph = manager_->HelpButtonGlyph();
  if (glyph.Empty()) {
    // A bold "?" in the button text colour, filling the face's height.
    if (pressed) OffsetRect(&face, 1, 1);
    LOGFONTA lf{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    lf.lfHeight = -std::max(inner.Height() + 1, 6);
    TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
    TSavedDC saved(dc);
    SelectObject(dc, font.Get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawTextA(dc, "?", 1, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  // The manager's glyph at its own size, centred on the face (cut to it when larger), its
  // transparent colour showing the face.
  TRect g = Bounds(inner.Left + (inner.Width() - glyph.Width()) / 2, inner.Top + (inner.Height() - glyph.Height()) / 2,
                   glyph.Width(), glyph.Height());
  if (pressed) g.Offset(1, 1);
  TSavedDC saved(dc);
  IntersectClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
  TgxGlyphLook look;
  look.Pressed = pressed;
  DrawGlyph(canvas, g, nullptr, -1, const_cast<TBitmap*>(&glyph), manager_->ImageListBkColor, look);
}

void TgxBarControl::SetHelpButtonState(int state) {
  if (state == helpState_) return;
  helpState_ = state;
  if (!HandleAllocated()) return;
  TRect h = HelpButtonRect();
  RECT r{h.Left, h.Top, h.Right, h.Bottom};
  InvalidateRect(Handle(), &r, FALSE);
  UpdateWindow(Handle());
}

void TgxBarControl::HelpButtonPressed() {
  if (IsCustomizing()) return;
  CloseActiveChain();
  TWatch<TgxBarControl> self(this);
  bool released = ButtonLoop([this](TPoint screen) { return HelpButtonRect().Contains(ScreenToClient(screen)); },
                             [this](bool pressed) { SetHelpButtonState(pressed ? 2 : 0); });
  if (!self || !released || !manager_) return;
  // The program's own handler takes the click; without one the manager's help context opens.
  if (manager_->DoHelpButtonClick()) return;
  TRect h = HelpButtonRect();
  RequestBarHelp(manager_->HelpContext, false, ClientToScreen({(h.Left + h.Right) / 2, (h.Top + h.Bottom) / 2}));
}

TRect TgxBarControl::MDIButtonRect(int index) const {
  if (index < 0 || index > 2 || EndButtons() != TEndButtons::MDI) return {};
  TRect area = EndButtonRect();
  TSize b = EndButtonSize();
  int one = IsVertical() ? b.cy : b.cx;
  int offset = index * one + (index == 2 ? kMDIGap : 0);
  if (IsVertical()) return Bounds(area.Left, area.Top + offset, b.cx, b.cy);
  return Bounds(area.Left + offset, area.Top, b.cx, b.cy);
}

bool TgxBarControl::MDIButtonEnabled(int index) const {
  if (index == 1) return true;
  HWND child = MaximizedMDIChild();
  HMENU menu = child ? GetSystemMenu(child, FALSE) : nullptr;
  if (!menu) return true;
  UINT state = GetMenuState(menu, static_cast<UINT>(kMDICommands[index]), MF_BYCOMMAND);
  return state == static_cast<UINT>(-1) || !(state & (MF_GRAYED | MF_DISABLED));
}

void TgxBarControl::DrawEndButton(HDC dc) {
  if (EndButtons() == TEndButtons::MDI) {
    for (int i = 0; i < 3; ++i) {
      TRect b = MDIButtonRect(i);
      RECT r{b.Left, b.Top, b.Right, b.Bottom};
      DrawCaptionButton(dc, r, kMDIGlyphs[i], endState_ == 2 && endPressed_ == i, !MDIButtonEnabled(i));
    }
    return;
  }
  TRect e = EndButtonRect();
  RECT r{e.Left, e.Top, e.Right, e.Bottom};
  bool pressed = endState_ == 2;
  if (!manager_->FlatCloseButton()) {
    DrawCloseButton(dc, r, pressed);
    return;
  }
  // Flat: the glyph without its own edge inside a 1-pixel edge of the bar's.
  {
    TSavedDC saved(dc);
    IntersectClipRect(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
    DrawCloseButton(dc, r, pressed, true);
  }
  DrawEdge(dc, &r, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

void TgxBarControl::MDIButtonPressed(int index) {
  HWND child = MaximizedMDIChild();
  if (!child || !MDIButtonEnabled(index)) return;
  endPressed_ = index;
  TWatch<TgxBarControl> self(this);
  bool released = ButtonLoop([this, index](TPoint screen) { return MDIButtonRect(index).Contains(ScreenToClient(screen)); },
                             [this](bool pressed) { SetEndButtonState(pressed ? 2 : 0); });
  if (!self) return;
  endPressed_ = -1;
  Invalidate();
  if (released && IsWindow(child)) SendMessageA(child, WM_SYSCOMMAND, kMDICommands[index], 0);
}

void TgxBarControl::SetEndButtonState(int state) {
  if (state == endState_) return;
  endState_ = state;
  if (!HandleAllocated()) return;
  TRect e = EndButtonRect();
  RECT r{e.Left, e.Top, e.Right, e.Bottom};
  InvalidateRect(Handle(), &r, FALSE);
  UpdateWindow(Handle());
}

int TgxBarControl::EditEdgeAt(TPoint p) const {
  auto* edit = EditControlOf(selected_);
  if (!edit || !edit->ItemLink() || IsVertical()) return 0;
  const TRect& r = edit->ItemLink()->ItemRect;
  if (!r.Contains(p)) return 0;
  if (p.X < r.Left + 7) return 1;
  if (p.X >= r.Right - 7) return 2;
  return 0;
}

void TgxBarControl::SizeEditLoop(TPoint start) {
  auto* edit = EditControlOf(selected_);
  int edge = EditEdgeAt(start);
  if (!edit || !edge) return;
  TgxBarItemLink* link = edit->ItemLink();
  TRect entry = link->ItemRect;
  int width = link->Width();
  HWND window = Handle();
  // The new extent, as an inverted 2-pixel frame on the screen: drawn twice it is gone.
  TRect shown;
  bool drawn = false;
  auto invert = [](const TRect& r) {
    HDC dc = GetDC(nullptr);
    if (!dc) return;
    PatBlt(dc, r.Left, r.Top, r.Width(), 2, DSTINVERT);
    PatBlt(dc, r.Left, r.Bottom - 2, r.Width(), 2, DSTINVERT);
    PatBlt(dc, r.Left, r.Top + 2, 2, r.Height() - 4, DSTINVERT);
    PatBlt(dc, r.Right - 2, r.Top + 2, 2, r.Height() - 4, DSTINVERT);
    ReleaseDC(nullptr, dc);
  };
  int delta = 0;
  auto follow = [&](int x) {
    delta = edge == 2 ? x - start.X : start.X - x;
    // The field stays within the widths an item may have.
    delta = ClampWidth(width + delta) - width;
    TRect r = entry;
    if (edge == 2) r.Right += delta;
    else r.Left -= delta;
    TRect screen = ScreenRectOf(*this, r);
    if (drawn && screen == shown) return;
    if (drawn) invert(shown);
    shown = screen;
    invert(shown);
    drawn = true;
  };
  follow(start.X);
  BeginBarModalLoop();
  bool released = false;
  TWatch<TgxBarControl> self(this);
  TCaptureLoop loop;
  loop.StillThere = [&self] { return static_cast<bool>(self); };
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT pt;
      GetCursorPos(&pt);
      follow(ScreenToClient({pt.x, pt.y}).X);
      if (msg.message == WM_LBUTTONUP) {
        released = true;
        return TCaptureStep::csEnd;
      }
      return TCaptureStep::csSwallow;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return TCaptureStep::csEnd;
    return TCaptureStep::csDispatch;
  };
  loop.Run(window);
  if (drawn) invert(shown);
  bool alive = static_cast<bool>(self);
  EndBarModalLoop();
  if (!alive || !released || delta == 0) return;
  link->SetUserWidth(width + delta);
  if (manager_) manager_->DesignModified();
  Relayout();
}

void TgxBarControl::DrawDockedMark(HDC dc) {
  TRect m = MarkRect();
  RECT r{m.Left, m.Top, m.Right, m.Bottom};
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  bool vertical = IsVertical(), low = m.Height() < 17;
  bool standard = !manager_ || manager_->Style() == TgxBarManagerStyle::bmsStandard;
  TSavedDC saved(dc);
  // Polylines leave out their last point, as LineTo does.
  auto line = [dc](std::initializer_list<POINT> points) {
    Polyline(dc, points.begin(), static_cast<int>(points.size()));
  };
  if (standard) {
    FillRect(dc, &r, face);
    if (!truncated_) return;
    // Embossed chevrons at fixed rows.
    TGdiObject<HPEN> light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
    TGdiObject<HPEN> shadow(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
    for (int k = 0; k < 2; ++k) {
      if (vertical) {
        int x0 = ClientWidth() - 8, y = m.Bottom - 9 + 4 * k;
        SelectObject(dc, shadow.Get());
        line({{x0, y}, {x0 + 4, y + 4}});
        line({{x0 + 4, y + 1}, {x0 + 6, y - 1}});
        SelectObject(dc, light.Get());
        line({{x0 + 1, y}, {x0 + 3, y + 2}, {x0 + 4, y + 2}, {x0 + 7, y - 1}});
      } else {
        int c = m.Left + 2 + 4 * k, t = m.Top;
        SelectObject(dc, light.Get());
        line({{c - 1, t + 1}, {c + 2, t + 4}});
        line({{c + 3, t + 4}, {c - 1, t + 8}});
        SelectObject(dc, shadow.Get());
        line({{c, t + 1}, {c + 2, t + 3}, {c + 2, t + 4}, {c - 1, t + 7}});
      }
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    return;
  }
  // The edge tells the state: none, raised while hot, sunken while its menu is open.
  if (markState_ == 1) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  else if (markState_ == 2) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else FrameRect(dc, &r, face);
  RECT inside = r;
  InflateRect(&inside, -1, -1);
  FillRect(dc, &inside, face);
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT)));
  SelectObject(dc, pen.Get());
  SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
  // The small triangle.
  int x = vertical ? m.Left + 5 : m.Left + 3;
  int y = vertical ? m.Top + 3 : m.Bottom - (low ? 6 : 7);
  int tip = dock_ && dock_->DockingStyle() == dsRight ? x - 2 : x + 2;
  POINT triangle[3] = {{x, y}, {x, y + 4}, {tip, y + 2}};
  Polygon(dc, triangle, 3);
  if (truncated_) {
    // Two chevrons pointing along the bar: what does not fit lies behind them.
    for (int k = 0; k < 2; ++k) {
      if (vertical) {
        int x0 = ClientWidth() - 8, y0 = m.Bottom - 9 + 4 * k;
        line({{x0, y0}, {x0 + 2, y0 + 2}, {x0 + 5, y0 - 1}});
        line({{x0, y0 + 1}, {x0 + 2, y0 + 3}, {x0 + 5, y0}});
      } else {
        int c = m.Left + 2 + 4 * k, t = m.Top + (low ? 3 : 4);
        line({{c, t}, {c + 2, t + 2}, {c - 1, t + 5}});
        line({{c + 1, t}, {c + 3, t + 2}, {c, t + 5}});
      }
    }
  }
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

void TgxBarControl::SetMarkState(int state) {
  if (state == markState_) return;
  int old = markState_;
  markState_ = state;
  // Leaving the open state frees the quick-customizing window.
  if (old == 2)
    if (TgxBarQuickControl* quick = QuickControl()) {
      quick_.Reset(nullptr);
      quick->CloseMenu();
    }
  // The hot mark has a hint of its own.
  if (manager_ && !destroying_) {
    if (state == 1) manager_->ActivateHint(true, LoadResString(61409));
    else if (old == 1 && !selected_) manager_->ActivateHint(false);
  }
  if (!HandleAllocated() || destroying_) return;
  Frame().MarkChanged();
}

void TgxBarControl::ShowHiddenItems() {
  if (!manager_ || IsCustomizing()) return;
  // The press that closed the open window (the mouse hook closes the bars' windows on a press outside
  // them) only closes it.
  if (markPressClosedQuick_) {
    markPressClosedQuick_ = false;
    return;
  }
  if (quick_) {
    SetMarkState(1);
    return;
  }
  CloseActiveChain();
  TgxBarQuickControl* quick = TgxBarQuickControl::Open(*this);
  if (!quick) return;
  quick_.Reset(quick);
  SetMarkState(2);
}

TgxBarQuickControl* TgxBarControl::QuickControl() const {
  TCustomgxBarControl* c = quick_.Get();
  return c && c == TgxBarQuickControl::Current() ? static_cast<TgxBarQuickControl*>(c) : nullptr;
}

void TgxBarControl::QuickControlGone(TgxBarQuickControl* quick) {
  if (quick_.Get() != quick) return;
  quick_.Reset(nullptr);
  if (destroying_ || !HandleAllocated()) return;
  POINT pt;
  GetCursorPos(&pt);
  bool onMark = false;
  if (dock_) {
    onMark = MarkRect().Contains(ScreenToClient({pt.x, pt.y}));
  } else if (floatingFrame_.ShowsMark()) {
    RECT w;
    GetWindowRect(Handle(), &w);
    onMark = floatingFrame_.MarkRect().Contains({pt.x - w.left, pt.y - w.top});
  }
  markPressClosedQuick_ = onMark && (LeftButtonDown() || GetKeyState(VK_LBUTTON) < 0);
  if (markState_ == 2) SetMarkState(onMark ? 1 : 0);
}

bool TgxBarControl::IsVertical() const { return dock_ && !dock_->Horizontal(); }

bool TgxBarControl::CanCustomize() const { return TCustomgxBarControl::CanCustomize() || (bar_ && bar_->AllowCustomizing); }

void TgxBarControl::Relayout() {
  // A docked bar's size comes from its dock: the dock places every bar again.
  if (dock_ && !dock_->Realigning() && !destroying_) {
    dock_->RealignBars();
    return;
  }
  LayoutEntries();
  if (!dock_ && bar_ && HandleAllocated() && !destroying_) {
    // The caption shows the bar's caption, the close button its AllowClose.
    if (Caption() != bar_->Caption()) SetCaption(bar_->Caption());
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
  }
}

void TgxBarControl::LayoutEntries() { TCustomgxBarControl::Relayout(); }

void TgxBarControl::FrameChanged() {
  if (destroying_) return;
  if (HandleAllocated())
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Relayout();
}

void TgxBarControl::FontChanged() {
  if (destroying_ || !manager_ || !bar_) return;
  // The entries are measured anew (turned captions are as long as they are wide).
  TakeFont(Font());
}

void TgxBarControl::CreateParams(TCreateParams& p) {
  TCustomgxBarControl::CreateParams(p);
  p.WinClassName = "GxBarControl";
  if (dock_) return;
  // Floating: a small tool window of its own, owned by the manager's form; it draws its own frame
  // and caption.
  p.Style = WS_POPUP | WS_BORDER | WS_SYSMENU | WS_THICKFRAME | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_TOOLWINDOW;
  p.WndParent = manager_ && manager_->OwnerForm() ? manager_->OwnerForm()->Handle() : nullptr;
}

std::vector<TgxBarEntry> TgxBarControl::MeasureEntries(bool vertical) {
  std::vector<TgxBarEntry> out;
  if (!links_) return out;
  HandleNeeded();
  Canvas().Font().Assign(Font());
  bool rotated = vertical && bar_->RotateWhenVertical();
  for (auto* l : links_->ShownLinks()) {
    TgxBarEntry e;
    if (l->Control()) {
      TgxPaintPlace place = rotated ? TgxPaintPlace::RotatedToolbar : vertical ? TgxPaintPlace::VerticalToolbar : TgxPaintPlace::Toolbar;
      TSize s = MeasureItemControl(Canvas(), *l->Control(), place, itemHeight_, 0);
      // Turned captions run along the bar: the text's width is the length along it. Fields never
      // turn: on a vertical bar they make it as wide as themselves.
      bool across = vertical && (!rotated || IsValueControl(*l->Control()));
      e.Length = across ? s.cy : s.cx;
      e.Depth = across ? s.cx : s.cy;
    }
    e.BeginGroup = l->BeginGroup();
    e.Centered = l->Item() && l->Item()->Align() == TgxBarItemAlign::iaCenter;
    out.push_back(e);
  }
  return out;
}

int TgxBarControl::MinLength() {
  auto e = MeasureEntries(IsVertical());
  int first = e.empty() ? (manager_ ? manager_->SizeMetricsOf().ButtonWidth : 22) : e.front().Length;
  if (bar_->MultiLine() || IsVertical()) {
    for (auto& x : e) first = std::max(first, x.Length);
    first = std::max(first, EndAlong());
  } else {
    first += EndAlong();
    // Along a horizontal dock the bar at its minimum shows the mark (a permanent one, or because the
    // entries after the first are hidden behind it): its pixels come on top of the first entry.
    if (dock_ && (PermanentMark() || e.size() > 1)) first += kMark;
  }
  return first + Frame().BorderAlong();
}

int TgxBarControl::FullLength() {
  auto e = MeasureEntries(IsVertical());
  int sum = OneLineLength(e);
  if (PermanentMark()) sum += kMark;
  sum += EndAlong();
  return std::max(sum + Frame().BorderAlong(), MinLength());
}

int TgxBarControl::DepthFor(int length) {
  auto e = MeasureEntries(IsVertical());
  int limit = length - Frame().BorderAlong() - EndAlong();
  TgxBarEntriesLayout r = LayoutBarEntries(e, std::max(limit, 1), bar_->MultiLine() || !dock_, kSeparator);
  int depth = r.Depth;
  if (e.empty()) depth = manager_ ? manager_->SizeMetricsOf().ButtonHeight : 23;
  depth = std::max(depth, EndAcross());
  return depth + Frame().BorderAcross();
}

void TgxBarControl::CalcLayout() {
  if (!links_) return;
  links_->ClearRects();
  bool vertical = IsVertical();
  auto entries = MeasureEntries(vertical);
  int limit = vertical ? ClientHeight() : ClientWidth();
  if (truncated_ || PermanentMark()) limit -= kMark;
  limit -= EndAlong();
  const bool oneLine = dock_ && !bar_->MultiLine();
  TgxBarEntriesLayout r = LayoutBarEntries(entries, std::max(limit, 1), !oneLine, kSeparator);
  const auto& shown = links_->ShownLinks();
  const int recentCount = oneLine && r.Truncated ? links_->RecentCount() : -1;
  if (recentCount > 0) {
    // In recent-items mode a cut bar keeps on show the buttons the recent-items rule counts as used
    // lately (most recent first), then its leading ones. Worked out here only: the links' recent
    // limit is not touched, as changing it lays the bar out again.
    const int n = static_cast<int>(entries.size());
    std::vector<int> rank(entries.size());
    for (int i = 0; i < n; ++i) rank[static_cast<size_t>(i)] = n + i;
    int position = 0;
    for (TgxBarItemLink* l : links_->RecentOrder()) {
      if (position >= recentCount) break;
      if (links_->VisibleIndexOf(l) < 0) continue;
      int i = links_->ShownIndexOf(l);
      if (i >= 0 && i < n) rank[static_cast<size_t>(i)] = position;
      ++position;
    }
    r = LayoutRecentEntries(entries, rank, std::max(limit, 1), kSeparator);
  }
  truncated_ = truncated_ || r.Truncated;
  for (size_t i = 0; i < shown.size() && i < entries.size(); ++i) {
    if (entries[i].Hidden) continue;
    TRect rc = entries[i].Rect;
    if (vertical) rc = {rc.Top, rc.Left, rc.Bottom, rc.Right};
    shown[i]->ItemRect = rc;
  }
}

void TgxBarControl::DockIn(TgxDockControl* dock, int row, bool newRow, int along) {
  if (!dock) return;
  bool recreate = HandleAllocated() && !dock_;
  if (recreate) DestroyHandle();
  dock->DockBar(this, row, newRow, along);
  Show();
}

void TgxBarControl::DockAtPoint(TgxDockControl* dock, TPoint rowPoint, TPoint origin) {
  if (!dock) return;
  if (HandleAllocated() && !dock_) DestroyHandle();
  dock->DockBarAtPoint(this, rowPoint, origin);
  Show();
}

void TgxBarControl::Float(int left, int top) {
  // Taken off its dock by the user (dragged, or its grip double-clicked), a bar on screen stays on
  // screen even on a form that is not active (a press on a bar activates nothing).
  bool wasOnScreen = false;
  if (dock_) {
    wasOnScreen = HandleAllocated() && IsWindowVisible(Handle());
    TgxDockControl* d = dock_;
    d->RemoveBar(this);
    SetParent(nullptr);
    if (HandleAllocated()) DestroyHandle();
  }
  // Measuring makes the floating window: its first size may already have given the bar a width.
  auto e = MeasureEntries(false);
  int w = floatingFrame_.NaturalClientWidth();
  auto r = LayoutBarEntries(e, w, true, kSeparator);
  TSize border = TgxFloatingBarFrame::BorderSize(manager_);
  TRect bounds = Bounds(left, top, w + border.cx, std::max(r.Depth, 23) + border.cy);
  // A place stored on another screen setup may lie off every monitor now: the bar comes back within
  // reach of the nearest one.
  bounds = KeepReachable(bounds, GetWorkArea({(bounds.Left + bounds.Right) / 2, (bounds.Top + bounds.Bottom) / 2}));
  SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  HandleNeeded();
  // Else a floating bar shows only while its form is in use (FloatingBarsMayShow); the form's
  // activation shows it later.
  TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
  bool show = manager_ && (manager_->FloatingBarsMayShow() ||
                           (wasOnScreen && form && form->FormStyle() != TFormStyle::fsMDIChild));
  if (show) ShowWindow(Handle(), SW_SHOWNOACTIVATE);
  SetVisible(show);
  Relayout();
}

void TgxBarControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE: WMNCCalcSize(m); return;
    case WM_NCPAINT: WMNCPaint(m); return;
    case WM_NCACTIVATE: WMNCActivate(m); return;
    case WM_SETTEXT: WMSetText(m); return;
    case WM_NCHITTEST: WMNCHitTest(m); return;
    case WM_WINDOWPOSCHANGING: WMWindowPosChanging(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    case WM_MOUSELEAVE: WMMouseLeave(m); return;
    case WM_SIZING: WMSizing(m); return;
    case WM_SIZE: WMBarSize(m); return;
    case WM_SETCURSOR: WMBarSetCursor(m); return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: WMLButtonDown(m); return;
    case WM_LBUTTONUP: WMLButtonUp(m); return;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: WMNCLButtonDown(m); return;
    case WM_RBUTTONDOWN: WMRButtonDown(m); return;
    case WM_CLOSE: WMClose(m); return;
    default: break;
  }
  TCustomgxBarControl::WndProc(m);
}

namespace {
TPoint PointOf(const TMessage& m) { return {static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))}; }
}  // namespace

void TgxBarControl::WMNCCalcSize(TMessage& m) { Frame().NCCalcSize(m); }

void TgxBarControl::WMNCPaint(TMessage& m) { Frame().NCPaint(m); }

void TgxBarControl::WMNCActivate(TMessage& m) {
  if (!Frame().NCActivate(m)) TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMSetText(TMessage& m) {
  TCustomgxBarControl::WndProc(m);
  Frame().TextChanged();
}

void TgxBarControl::WMNCHitTest(TMessage& m) { Frame().NCHitTest(m); }

void TgxBarControl::WMWindowPosChanging(TMessage& m) {
  if (!destroying_) Frame().PosChanging(m);
  TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMWindowPosChanged(TMessage& m) {
  TCustomgxBarControl::WndProc(m);
  if (!destroying_) Frame().PosChanged();
  RecordDockedPlace();
}

void TgxBarControl::WMMouseMove(TMessage& m) {
  TCustomgxBarControl::WndProc(m);
  Frame().MouseMoved(PointOf(m));
}

void TgxBarControl::WMMouseLeave(TMessage& m) {
  markPressClosedQuick_ = false;
  if (markState_ == 1) SetMarkState(0);
  TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMSizing(TMessage& m) {
  if (!Frame().Sizing(m)) TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMBarSize(TMessage& m) {
  TCustomgxBarControl::WndProc(m);
  if (!destroying_) Frame().Sized(m);
}

// ---- The docked frame ----

int TgxDockedBarFrame::GripSize() const {
  TgxBarManager* manager = bar_.manager_;
  return manager ? manager->StyleMetricsOf().GripSize : 6;
}

bool TgxDockedBarFrame::InBottomDockWithoutBorder() const {
  return bar_.dock_ && bar_.bar_ && bar_.dock_->DockingStyle() == dsBottom &&
         bar_.bar_->BorderStyle() == TgxBarBorderStyle::bbsNone;
}

bool TgxDockedBarFrame::ShowsSizeGrip() const { return InBottomDockWithoutBorder() && bar_.bar_->SizeGrip(); }

TRect TgxDockedBarFrame::SizeGripRect() const {
  if (!ShowsSizeGrip()) return {};
  int cx = GetSystemMetrics(SM_CXHSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  return Rect(bar_.ClientWidth(), bar_.ClientHeight() - cy, bar_.ClientWidth() + cx, bar_.ClientHeight());
}

int TgxDockedBarFrame::BorderAlong() const {
  if (!bar_.dock_) return 0;
  if (bar_.bar_->BorderStyle() == TgxBarBorderStyle::bbsNone) return ShowsSizeGrip() ? GetSystemMetrics(SM_CXHSCROLL) : 0;
  return 4 + GripSize();
}

int TgxDockedBarFrame::BorderAcross() const {
  if (!bar_.dock_) return 0;
  if (bar_.bar_->BorderStyle() == TgxBarBorderStyle::bbsNone) return InBottomDockWithoutBorder() ? 2 : 0;
  return 4;
}

void TgxDockedBarFrame::NCCalcSize(TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  m.Result = 0;
  if (bar_.bar_->BorderStyle() == TgxBarBorderStyle::bbsNone) {
    if (InBottomDockWithoutBorder()) r->top += 2;
    if (ShowsSizeGrip()) r->right -= GetSystemMetrics(SM_CXHSCROLL);
    return;
  }
  InflateRect(r, -2, -2);
  if (bar_.IsVertical())
    r->top += GripSize();
  else
    r->left += GripSize();
}

void TgxDockedBarFrame::NCPaint(TMessage&) {
  if (bar_.bar_->BorderStyle() == TgxBarBorderStyle::bbsNone) {
    if (InBottomDockWithoutBorder()) PaintBottomStrip();
    return;
  }
  HWND window = bar_.Handle();
  const TWindowDC dc(window, TDCArea::Whole);
  if (!dc) return;
  RECT w;
  GetWindowRect(window, &w);
  OffsetRect(&w, -w.left, -w.top);
  const bool vertical = bar_.IsVertical();
  const int grip = GripSize();
  RECT client = w;
  InflateRect(&client, -2, -2);
  if (vertical) client.top += grip;
  else client.left += grip;
  // The ring between the client area and the border, in the face colour.
  TGdiObject<HRGN> ring(CreateRectRgn(w.left + 1, w.top + 1, w.right - 1, w.bottom - 1));
  TGdiObject<HRGN> inner(CreateRectRgn(client.left, client.top, client.right, client.bottom));
  CombineRgn(ring.Get(), ring.Get(), inner.Get(), RGN_DIFF);
  FillRgn(dc, ring.Get(), GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &w, BDR_RAISEDINNER, BF_RECT);
  // The grip: a raised bar (two in the standard style) along the start of the bar.
  RECT r = w;
  InflateRect(&r, -2, -2);
  TgxBarManager* manager = bar_.manager_;
  TgxBarManagerStyle style = manager ? manager->Style() : TgxBarManagerStyle::bmsEnhanced;
  int metricA = manager ? manager->StyleMetricsOf().MetricA : 1;
  int shorten = style == TgxBarManagerStyle::bmsEnhanced ? 1 : style == TgxBarManagerStyle::bmsFlat ? 3 : 0;
  int count = style == TgxBarManagerStyle::bmsStandard ? 2 : 1;
  for (int k = 0; k < count; ++k) {
    RECT g;
    if (vertical)
      g = {r.left + shorten, r.top + metricA + 3 * k, r.right - shorten, r.top + metricA + 3 * k + 3};
    else
      g = {r.left + metricA + 3 * k, r.top + shorten, r.left + metricA + 3 * k + 3, r.bottom - shorten};
    DrawEdge(dc, &g, BDR_RAISEDINNER, BF_RECT);
    // The standard grip's bars are lit at the corner where their shadow sides meet the start.
    if (style == TgxBarManagerStyle::bmsStandard) {
      if (vertical)
        SetPixel(dc, g.right - 1, g.top, GetSysColor(COLOR_BTNHIGHLIGHT));
      else
        SetPixel(dc, g.left, g.bottom - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  }
}

void TgxDockedBarFrame::PaintBottomStrip() {
  HWND window = bar_.Handle();
  const TWindowDC dc(window, TDCArea::Whole);
  if (!dc) return;
  RECT w;
  GetWindowRect(window, &w);
  OffsetRect(&w, -w.left, -w.top);
  RECT strip{w.left, w.top, w.right, std::min(w.top + 2, w.bottom)};
  FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNFACE));
  if (!ShowsSizeGrip()) return;
  int cx = GetSystemMetrics(SM_CXHSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
  RECT grip{w.right - cx, std::max(w.bottom - cy, strip.bottom), w.right, w.bottom};
  RECT column{grip.left, strip.bottom, grip.right, grip.top};
  if (column.bottom > column.top) FillRect(dc, &column, GetSysColorBrush(COLOR_BTNFACE));
  DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
}

void TgxDockedBarFrame::NCHitTest(TMessage& m) {
  m.Result = HTCLIENT;
  bar_.ncPart_ = 0;
  const TPoint p = bar_.ScreenToClient(PointOf(m));
  TgxBarManager* manager = bar_.manager_;
  if (manager && manager->Style() != TgxBarManagerStyle::bmsStandard && bar_.MarkRect().Contains(p)) bar_.ncPart_ = 1;
  if (ShowsSizeGrip() && SizeGripRect().Contains(p)) m.Result = bar_.ncPart_ = HTBOTTOMRIGHT;
}

void TgxDockedBarFrame::MouseMoved(TPoint p) {
  TgxBarManager* manager = bar_.manager_;
  if (bar_.markState_ != 2 && manager && manager->Style() != TgxBarManagerStyle::bmsStandard && !bar_.IsCustomizing())
    bar_.SetMarkState(bar_.MarkRect().Contains(p) ? 1 : 0);
}

bool TgxDockedBarFrame::Pressed(TPoint p, bool doubleClick) {
  // The grip lies before the client area.
  if (!(bar_.IsVertical() ? p.Y < 0 : p.X < 0)) return false;
  bar_.GripPressed(p, doubleClick);
  return true;
}

bool TgxDockedBarFrame::NCPressed(TMessage& m) {
  if (m.WParam != HTBOTTOMRIGHT) return false;
  // The grip sizes the form, not the bar: the form runs the system's sizing from its corner.
  HWND form = GetAncestor(bar_.Handle(), GA_ROOT);
  LONG_PTR style = form ? GetWindowLongPtrA(form, GWL_STYLE) : 0;
  if (m.Msg == WM_NCLBUTTONDOWN && (style & WS_THICKFRAME) && !IsZoomed(form))
    SendMessageA(form, WM_SYSCOMMAND, SC_SIZE | WMSZ_BOTTOMRIGHT, m.LParam);
  return true;
}

TPoint TgxDockedBarFrame::MarkMenuPoint() const {
  TRect m = bar_.MarkRect();
  return bar_.ClientToScreen(bar_.IsVertical() ? TPoint{m.Right, m.Top} : TPoint{m.Left, m.Bottom});
}

void TgxDockedBarFrame::MarkChanged() {
  // The mark lies in the client area, at the end of the bar.
  TRect m = bar_.MarkRect();
  RECT r{m.Left, m.Top, m.Right, m.Bottom};
  if (!m.IsEmpty()) InvalidateRect(bar_.Handle(), &r, FALSE);
}

// ---- The floating frame ----

TSize TgxFloatingBarFrame::BorderSize(const TgxBarManager* manager) {
  TSize frame = FloatingEdge(manager);
  return {2 * frame.cx + 2 * kFloatMarginX, 2 * frame.cy + GetSystemMetrics(SM_CYSMCAPTION) + kFloatMarginTop + kFloatMarginBottom};
}

TSize TgxFloatingBarFrame::SizeForWidth(int clientWidth) const {
  auto e = bar_.MeasureEntries(false);
  TgxBarEntriesLayout r = LayoutBarEntries(e, std::max(clientWidth, 1), true, kSeparator);
  int w = std::max(r.Length, 24), h = std::max(r.Depth, 23);
  if (e.empty()) w = std::max(clientWidth, 24);
  return {w, h};
}

TSize TgxFloatingBarFrame::SizeForHeight(int clientHeight) const {
  // From the full line length downwards, until the lines reach the height asked for.
  int full = OneLineLength(bar_.MeasureEntries(false));
  TSize best = SizeForWidth(std::max(full, 24));
  int previousWidth = -1;
  for (int w = full; w > 0; --w) {
    TSize s = SizeForWidth(w);
    if (s.cx == previousWidth) continue;
    previousWidth = s.cx;
    best = s;
    if (s.cy >= clientHeight) break;
  }
  return best;
}

int TgxFloatingBarFrame::NaturalClientWidth() const {
  TgxBar* bar = bar_.bar_;
  if (bar && bar->FloatClientWidth > 0) return bar->FloatClientWidth;
  return std::max(OneLineLength(bar_.MeasureEntries(false)), 24);
}

bool TgxFloatingBarFrame::ShowsCloseButton() const {
  TgxBar* bar = bar_.bar_;
  return bar && bar->AllowClose() && !bar->IsMainMenu();
}

bool TgxFloatingBarFrame::ShowsMark() const {
  TgxBar* bar = bar_.bar_;
  TgxBarManager* manager = bar_.manager_;
  return !bar_.dock_ && bar && bar->ShowMark() && bar->AllowQuickCustomizing() && manager &&
         manager->Style() != TgxBarManagerStyle::bmsStandard;
}

TRect TgxFloatingBarFrame::CaptionBandRect() const {
  if (bar_.dock_ || !bar_.HandleAllocated()) return {};
  RECT w;
  GetWindowRect(bar_.Handle(), &w);
  TSize frame = FloatingEdge(bar_.manager_);
  return Rect(frame.cx, frame.cy, w.right - w.left - frame.cx, frame.cy + SmallCaptionBandHeight());
}

TRect TgxFloatingBarFrame::CloseButtonRect() const {
  TRect band = CaptionBandRect();
  if (band.IsEmpty() || !ShowsCloseButton()) return {};
  return Rect(std::max(band.Right - band.Height(), band.Left), band.Top, band.Right, band.Bottom);
}

TRect TgxFloatingBarFrame::MarkRect() const {
  TRect band = CaptionBandRect();
  if (band.IsEmpty() || !ShowsMark()) return {};
  return Rect(band.Left, band.Top, std::min(band.Left + kMark + 2, band.Right), band.Bottom);
}

TRect TgxFloatingBarFrame::ClientRectInWindow() const {
  if (!bar_.HandleAllocated()) return {};
  HWND window = bar_.Handle();
  RECT w, c;
  GetWindowRect(window, &w);
  GetClientRect(window, &c);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&c), 2);
  return Rect(c.left - w.left, c.top - w.top, c.right - w.left, c.bottom - w.top);
}

int TgxFloatingBarFrame::PartAt(TPoint screen) const {
  if (bar_.dock_ || !bar_.HandleAllocated()) return 0;
  RECT w;
  GetWindowRect(bar_.Handle(), &w);
  TPoint q{screen.X - w.left, screen.Y - w.top};
  int width = w.right - w.left, height = w.bottom - w.top;
  if (!Rect(0, 0, width, height).Contains(q)) return 0;
  if (MarkRect().Contains(q)) return 1;
  if (CloseButtonRect().Contains(q)) return HTCLOSE;
  if (ClientRectInWindow().Contains(q)) return 0;
  TSize frame = FloatingEdge(bar_.manager_);
  bool left = q.X < frame.cx, right = q.X >= width - frame.cx;
  bool top = q.Y < frame.cy, bottom = q.Y >= height - frame.cy;
  // Corners answer as edges: across within the caption height of the top or bottom, else the side.
  int caption = SmallCaptionHeight();
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  if (left || right) {
    if (q.Y < caption) return HTTOP;
    if (q.Y >= height - caption) return HTBOTTOM;
    return left ? HTLEFT : HTRIGHT;
  }
  return HTCAPTION;
}

void TgxFloatingBarFrame::NCCalcSize(TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  TSize frame = FloatingEdge(bar_.manager_);
  r->left += frame.cx + kFloatMarginX;
  r->right -= frame.cx + kFloatMarginX;
  r->top += frame.cy + GetSystemMetrics(SM_CYSMCAPTION) + kFloatMarginTop;
  r->bottom -= frame.cy + kFloatMarginBottom;
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
  m.Result = 0;
}

void TgxFloatingBarFrame::NCPaint(TMessage&) { Paint(); }

void TgxFloatingBarFrame::Paint() {
  if (bar_.dock_ || !bar_.HandleAllocated() || bar_.destroying_) return;
  HWND window = bar_.Handle();
  const TWindowDC dc(window, TDCArea::Whole);
  if (!dc) return;
  TSavedDC saved(dc);
  RECT w;
  GetWindowRect(window, &w);
  OffsetRect(&w, -w.left, -w.top);
  TRect client = ClientRectInWindow();
  ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
  TgxBarManager* manager = bar_.manager_;
  // The frame: a raised edge (a shadow line in the flat style), the rest in the face colour.
  FillRect(dc, &w, GetSysColorBrush(COLOR_BTNFACE));
  if (manager && manager->Style() == TgxBarManagerStyle::bmsFlat)
    FrameRect(dc, &w, GetSysColorBrush(COLOR_BTNSHADOW));
  else
    DrawEdge(dc, &w, EDGE_RAISED, BF_RECT);
  // The caption band.
  TRect band = CaptionBandRect();
  RECT b{band.Left, band.Top, band.Right, band.Bottom};
  FillRect(dc, &b, GetSysColorBrush(COLOR_ACTIVECAPTION));
  TRect close = CloseButtonRect(), mark = MarkRect();
  RECT text{mark.IsEmpty() ? band.Left + 2 : mark.Right + 3, band.Top, close.IsEmpty() ? band.Right : close.Left, band.Bottom};
  if (text.right - text.left >= 1) {
    TSavedDC textState(dc);
    NONCLIENTMETRICSA metrics = BarNonClientMetrics();
    LOGFONTA lf = metrics.lfSmCaptionFont;
    if (manager && !manager->UseSystemFont()) {
      // The bar font's face, never smaller than 11 pixels.
      LOGFONTA own{};
      GetObjectA(bar_.Font().Handle(), sizeof own, &own);
      lstrcpynA(lf.lfFaceName, own.lfFaceName, LF_FACESIZE);
      if (std::abs(lf.lfHeight) < 11) lf.lfHeight = -11;
    }
    TGdiObject<HFONT> font(CreateFontIndirectA(&lf));
    TSelectedObject selected(dc, font.Get());
    std::string caption = bar_.bar_ ? bar_.bar_->Caption() : std::string();
    SIZE extent{};
    GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    ExtTextOutA(dc, text.left, (band.Top + band.Bottom - extent.cy) / 2, ETO_CLIPPED, &text, caption.c_str(),
                static_cast<UINT>(caption.size()), nullptr);
  }
  if (!close.IsEmpty()) {
    RECT c{close.Left, close.Top, close.Right, close.Bottom};
    FrameRect(dc, &c, GetSysColorBrush(COLOR_ACTIVECAPTION));
    InflateRect(&c, -1, -1);
    DrawCloseButton(dc, c, closeState_ == 2);
  }
  DrawMark(dc);
}

void TgxFloatingBarFrame::DrawMark(HDC dc) {
  TRect m = MarkRect();
  if (m.IsEmpty()) return;
  TSavedDC saved(dc);
  RECT r{m.Left, m.Top, m.Right, m.Bottom};
  FillRect(dc, &r, GetSysColorBrush(COLOR_ACTIVECAPTION));
  // A small triangle pointing down.
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_CAPTIONTEXT)));
  SelectObject(dc, pen.Get());
  SelectObject(dc, GetSysColorBrush(COLOR_CAPTIONTEXT));
  int x = (m.Left + m.Right - 7) / 2, y = (m.Top + m.Bottom - 4) / 2;
  POINT triangle[3] = {{x, y}, {x + 6, y}, {x + 3, y + 3}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
}

TPoint TgxFloatingBarFrame::MarkMenuPoint() const {
  // Below the mark at the left end of the caption.
  RECT w;
  GetWindowRect(bar_.Handle(), &w);
  return {w.left + MarkRect().Left, w.top + CaptionBandRect().Bottom};
}

void TgxFloatingBarFrame::MarkChanged() {
  if (!ShowsMark()) return;
  const TWindowDC dc(bar_.Handle(), TDCArea::Whole);
  if (!dc) return;
  DrawMark(dc);
}

void TgxFloatingBarFrame::SetCloseButtonState(int state) {
  if (state == closeState_) return;
  closeState_ = state;
  Paint();
}

bool TgxFloatingBarFrame::CloseButtonLoop() {
  bar_.CloseActiveChain();
  return bar_.ButtonLoop([this](TPoint screen) { return PartAt(screen) == HTCLOSE; },
                         [this](bool pressed) { SetCloseButtonState(pressed ? 2 : 0); });
}

bool TgxFloatingBarFrame::NCActivate(TMessage& m) {
  // The caption always shows in the active colours; the system's frame is never drawn.
  Paint();
  m.Result = TRUE;
  return true;
}

void TgxFloatingBarFrame::TextChanged() {
  if (bar_.HandleAllocated()) Paint();
}

void TgxFloatingBarFrame::NCHitTest(TMessage& m) {
  bar_.ncPart_ = PartAt(PointOf(m));
  // The mark and the caption answer as the client area: a press there moves the bar (or opens the
  // mark's menu) through the bar's own mouse handling.
  m.Result = bar_.ncPart_ >= HTLEFT ? bar_.ncPart_ : HTCLIENT;
}

void TgxFloatingBarFrame::PosChanging(TMessage& m) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(m.LParam);
  if ((wp->flags & SWP_NOMOVE) && (wp->flags & SWP_NOSIZE)) return;
  RECT cur;
  GetWindowRect(bar_.Handle(), &cur);
  TRect r = Bounds(wp->flags & SWP_NOMOVE ? cur.left : wp->x, wp->flags & SWP_NOMOVE ? cur.top : wp->y,
                   wp->flags & SWP_NOSIZE ? cur.right - cur.left : wp->cx, wp->flags & SWP_NOSIZE ? cur.bottom - cur.top : wp->cy);
  // Within reach of the monitor under the cursor.
  POINT cursor;
  GetCursorPos(&cursor);
  TRect k = KeepReachable(r, GetWorkArea({cursor.x, cursor.y}));
  if (k == r) return;
  wp->x = k.Left;
  wp->y = k.Top;
  if (wp->flags & SWP_NOSIZE) {
    wp->cx = k.Width();
    wp->cy = k.Height();
  }
  wp->flags &= ~static_cast<UINT>(SWP_NOMOVE);
}

void TgxFloatingBarFrame::PosChanged() {
  // A floating bar sized by its left or top edge moves too: the bar keeps where it floats.
  if (bar_.bar_ && !BarDragging() && IsWindowVisible(bar_.Handle())) {
    RECT w;
    GetWindowRect(bar_.Handle(), &w);
    bar_.bar_->FloatLeft = w.left;
    bar_.bar_->FloatTop = w.top;
  }
}

bool TgxFloatingBarFrame::Sizing(TMessage& m) {
  // Sized to fit the entries: by width from a side edge, by height from the top or bottom edge;
  // never by a corner.
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  RECT window, client;
  GetWindowRect(bar_.Handle(), &window);
  GetClientRect(bar_.Handle(), &client);
  int bw = (window.right - window.left) - client.right, bh = (window.bottom - window.top) - client.bottom;
  switch (m.WParam) {
    case WMSZ_LEFT:
    case WMSZ_RIGHT: {
      TSize s = SizeForWidth(r->right - r->left - bw);
      if (m.WParam == WMSZ_LEFT) r->left = r->right - s.cx - bw;
      else r->right = r->left + s.cx + bw;
      r->bottom = r->top + s.cy + bh;
      break;
    }
    case WMSZ_TOP:
    case WMSZ_BOTTOM: {
      TSize s = SizeForHeight(r->bottom - r->top - bh);
      if (m.WParam == WMSZ_TOP) r->top = r->bottom - s.cy - bh;
      else r->bottom = r->top + s.cy + bh;
      r->right = r->left + s.cx + bw;
      break;
    }
    default: *r = window; break;
  }
  if (r->top < -15) OffsetRect(r, 0, -15 - r->top);
  m.Result = TRUE;
  return true;
}

void TgxFloatingBarFrame::Sized(TMessage& m) {
  if (bar_.bar_ && m.WParam != SIZE_MINIMIZED) {
    bar_.bar_->FloatClientWidth = bar_.ClientWidth();
    bar_.bar_->FloatClientHeight = bar_.ClientHeight();
  }
}

void TgxFloatingBarFrame::MouseMoved(TPoint p) {
  // The mark in the caption lights up (and gives its hint) as a docked bar's mark does.
  TgxBarManager* manager = bar_.manager_;
  if (bar_.markState_ != 2 && ShowsMark() && manager && !bar_.IsCustomizing())
    bar_.SetMarkState(PartAt(bar_.ClientToScreen(p)) == 1 ? 1 : 0);
}

bool TgxFloatingBarFrame::Pressed(TPoint p, bool doubleClick) {
  // The caption and the margins answer as the client area; they are told apart here.
  int part = PartAt(bar_.ClientToScreen(p));
  if (part == 1) {
    bar_.ShowHiddenItems();
    return true;
  }
  if (part != 2) return false;
  bar_.GripPressed(p, doubleClick);
  return true;
}

bool TgxFloatingBarFrame::NCPressed(TMessage& m) {
  if (m.WParam != HTCLOSE) return false;
  if (ShowsCloseButton() && CloseButtonLoop()) bar_.CloseBar();
  return true;
}

void TgxBarControl::WMBarSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == Handle() && LOWORD(m.LParam) == HTCLIENT && !GetCapture() &&
      IsCustomizing()) {
    POINT pt;
    GetCursorPos(&pt);
    editSizing_ = EditEdgeAt(ScreenToClient({pt.x, pt.y}));
    if (editSizing_ && Screen) {
      ::SetCursor(Screen->Cursors(crGxBarEditSizing));
      m.Result = TRUE;
      return;
    }
  }
  TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMLButtonDown(TMessage& m) {
  const TPoint p = PointOf(m);
  const bool dbl = m.Msg == WM_LBUTTONDBLCLK;
  if (IsCustomizing() && EditEdgeAt(p)) {
    SizeEditLoop(p);
    return;
  }
  if (EndButtonRect().Contains(p)) {
    EndButtonPressed(p);
    return;
  }
  if (HelpButtonRect().Contains(p)) {
    HelpButtonPressed();
    return;
  }
  if (MarkRect().Contains(p)) {
    // The standard style's mark only shows that entries are hidden.
    if (manager_ && manager_->Style() != TgxBarManagerStyle::bmsStandard) ShowHiddenItems();
    return;
  }
  if (Frame().Pressed(p, dbl)) return;
  TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::GripPressed(TPoint p, bool doubleClick) {
  if (doubleClick) {
    CancelBarDragRequest(this);
    // While the bars are being designed a double click leaves the bar where it is.
    if (!(manager_ && manager_->DesignMode())) RequestToggleBarDocking(this);
  } else {
    RequestBarDrag(this, ClientToScreen(p));
  }
}

void TgxBarControl::EndButtonPressed(TPoint p) {
  if (IsCustomizing()) return;
  CloseActiveChain();
  if (EndButtons() == TEndButtons::MDI) {
    for (int i = 0; i < 3; ++i)
      if (MDIButtonRect(i).Contains(p)) MDIButtonPressed(i);
    return;
  }
  bool released = ButtonLoop([this](TPoint screen) { return EndButtonRect().Contains(ScreenToClient(screen)); },
                             [this](bool pressed) { SetEndButtonState(pressed ? 2 : 0); });
  if (released && manager_) manager_->DoCloseButtonClick();
}

void TgxBarControl::WMLButtonUp(TMessage& m) {
  CancelBarDragRequest(this);
  TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMNCLButtonDown(TMessage& m) {
  if (!Frame().NCPressed(m)) TCustomgxBarControl::WndProc(m);
}

void TgxBarControl::WMRButtonDown(TMessage& m) {
  if (GetCapture() == Handle()) ReleaseCapture();
  if (IsCustomizing()) {
    const TPoint p = PointOf(m);
    if (TgxBarItemControl* c = ControlAt(p)) {
      SetSelectedControl(c);
      manager_->SetSelectedControl(c);
      ShowCustomizingPopup(manager_, c->ItemLink(), ClientToScreen(p));
    }
    return;
  }
  if (manager_) {
    POINT pt;
    GetCursorPos(&pt);
    manager_->ShowToolbarsPopup({pt.x, pt.y});
  }
}

void TgxBarControl::WMClose(TMessage&) {
  if (bar_ && bar_->AllowClose()) CloseBar();
}

void TgxBarControl::CloseBar() {
  if (!bar_) return;
  if (manager_ && manager_->OnBarClose) manager_->OnBarClose(manager_, bar_);
  bar_->SetVisible(false);
}

bool TgxBarControl::ButtonLoop(const std::function<bool(TPoint)>& overButton, const std::function<void(bool)>& show) {
  HWND window = Handle();
  show(true);
  BeginBarModalLoop();
  bool over = true, released = false;
  TWatch<TgxBarControl> self(this);
  TCaptureLoop loop;
  loop.StillThere = [&self] { return static_cast<bool>(self); };
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      POINT pt{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
      ::ClientToScreen(msg.hwnd, &pt);
      over = overButton({pt.x, pt.y});
      show(over);
      if (msg.message == WM_LBUTTONUP) {
        released = true;
        return TCaptureStep::csEnd;
      }
      return TCaptureStep::csSwallow;
    }
    return TCaptureStep::csDispatch;
  };
  loop.Run(window);
  bool alive = static_cast<bool>(self);
  if (alive) show(false);
  EndBarModalLoop();
  return alive && released && over;
}

bool TgxBarControl::HandleKey(WORD key) {
  TgxBarItemLink* sel = selected_ ? selected_->ItemLink() : nullptr;
  bool vertical = IsVertical();
  WORD next = vertical ? VK_DOWN : VK_RIGHT, prev = vertical ? VK_UP : VK_LEFT;
  if (key == next || key == prev) {
    TgxBarItemLink* l = links_ ? links_->NextSelectable(sel, key == next) : nullptr;
    if (l && l->Control()) SelectByKey(l->Control());
    return true;
  }
  if (key == VK_ESCAPE) {
    CloseMenu();
    return true;
  }
  // Enter, Up and Down (Right on a vertical bar) open the selected sub-item's menu.
  const bool opens = key == VK_RETURN || (vertical ? key == VK_RIGHT : key == VK_DOWN || key == VK_UP);
  if (opens && IsSubItem(selected_) && selected_->Enabled()) {
    auto* sub = static_cast<TgxBarSubItemControl*>(selected_);
    if (!sub->SubMenu) {
      sub->OpenedByKey = true;
      sub->Open(false);
    }
    return true;
  }
  return TCustomgxBarControl::HandleKey(key);
}

void TgxBarControl::ControlPressed(TgxBarItemControl* control) {
  if (IsSubItem(control)) {
    auto* sub = static_cast<TgxBarSubItemControl*>(control);
    if (sub->SubMenu) {
      sub->Close();
      SetActive(false);
      return;
    }
    SetActive(true);
    sub->Open(true);
    return;
  }
  TCustomgxBarControl::ControlPressed(control);
}

void TgxBarControl::ActivateFromKeyboard(TgxBarItemLink* select) {
  if (!links_) return;
  if (!IsActive()) {
    // Menu mode: whatever the mouse did in the form ends, the form comes to the front, and the
    // window with the focus gets it back when the mode ends.
    TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
    if (form) form->SendCancelMode(nullptr);
    menuModeFocus_ = GetFocus();
    if (form && form->HandleAllocated() && !IsCustomizing())
      SetWindowPos(form->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  SetActive(true);
  if (!select) select = links_->FirstSelectable();
  if (select && select->Control()) SelectByKey(select->Control());
}

void TgxBarControl::CloseMenu() {
  if (auto* sub = SubItemControlOf(selected_); sub && sub->SubMenu) sub->Close();
  SetActive(false);
  SetSelectedControl(nullptr);
  const HWND focus = menuModeFocus_;
  menuModeFocus_ = nullptr;
  // Only while the program is the one in use.
  if (focus && IsWindow(focus) && IsWindowVisible(focus) && GetActiveWindow() && GetFocus() != focus) ::SetFocus(focus);
}

// ---- Sub-menu delays: a sub-item the mouse rests on opens its menu after 400 ms, and the menu of
// one the mouse left closes after 400 ms, so that the mouse may cross other entries on its way into
// that menu. One such timer is pending at a time; starting one stops the other. ----

void TCustomgxBarControl::StartSubMenuTimer(UINT_PTR id) {
  StopSubMenuTimer();
  if (!HandleAllocated() || destroying_) return;
  SetTimer(Handle(), id, 400, nullptr);
  gSubMenuTimerWindow = Handle();
}

void TCustomgxBarControl::StopSubMenuTimer() {
  if (gSubMenuTimerWindow && IsWindow(gSubMenuTimerWindow)) {
    KillTimer(gSubMenuTimerWindow, kHoverTimer);
    KillTimer(gSubMenuTimerWindow, kCloseTimer);
  }
  gSubMenuTimerWindow = nullptr;
  if (HandleAllocated()) {
    KillTimer(Handle(), kHoverTimer);
    KillTimer(Handle(), kCloseTimer);
  }
}

void TCustomgxBarControl::SubMenuSelectionMoved(TgxBarSubItemControl* oldSub, TgxBarItemControl* c) {
  if (c && c == closingSub_) {
    // Back on the entry whose menu was about to close: it stays open.
    closingSub_ = nullptr;
    StopSubMenuTimer();
    SetSelectedControl(c);
    return;
  }
  if (oldSub && oldSub->SubMenu) {
    if (IsCustomizing() || destroying_) oldSub->Close();
    else closingSub_ = oldSub;
  }
  SetSelectedControl(c);
  if (IsCustomizing() || destroying_) {
    StopSubMenuTimer();
    if (IsSubItem(c)) SetTimer(Handle(), kHoverTimer, 400, nullptr);
    return;
  }
  // The opening timer takes the place of the closing one: the left menu closes when the new opens.
  if (IsSubItem(c)) StartSubMenuTimer(kHoverTimer);
  else if (closingSub_) StartSubMenuTimer(kCloseTimer);
  else StopSubMenuTimer();
}

void TCustomgxBarControl::CloseLeftSubMenu() {
  TgxBarSubItemControl* sub = closingSub_;
  closingSub_ = nullptr;
  if (sub && sub != selected_ && sub->SubMenu) sub->Close();
}

void TCustomgxBarControl::SubMenuCloseTimer() {
  KillTimer(Handle(), kCloseTimer);
  if (gSubMenuTimerWindow == Handle()) gSubMenuTimerWindow = nullptr;
  CloseLeftSubMenu();
}
