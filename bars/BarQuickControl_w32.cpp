#include "bars/BarQuickControl.h"

#include <algorithm>

#include "bars/BarCustomize.h"
#include "bars/BarDraw.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/ResStrings.h"
#include "classlib/UtilWindow.h"

namespace {
constexpr int kQuickBorder = 2;
constexpr int kQuickSeparator = 6;
// The hidden buttons' lines are at most this wide unless the sub item is wider.
constexpr int kQuickLineWidth = 160;
constexpr int kAddOrRemoveButtons = 39301, kResetToolbar = 39303, kCustomizeEntry = 61408;
constexpr UINT_PTR kQuickTimer = 1;
// The window's own requests (the wParam of WM_GXBAR_RELAYOUT): empty the closed menu; show again what
// the toolbar does not show.
constexpr WPARAM kClearMenuRequest = 1, kRefreshRequest = 2;

TgxBarQuickControl* gOpenQuick = nullptr;
// Every quick window from its making until it is freed (a closed one waits for the release).
std::vector<TgxBarQuickControl*>& QuickWindows() {
  static auto* list = new std::vector<TgxBarQuickControl*>;
  return *list;
}

// The 200 ms check runs as a timer of this window, inside the same exception boundary as every
// message.
TUtilWindow& QuickTimerWindow() {
  static auto* w = new TUtilWindow([](TMessage& m) {
    if (m.Msg != WM_TIMER || m.WParam != kQuickTimer) return;
    if (gOpenQuick)
      gOpenQuick->CheckActive();
    else
      KillTimer(QuickTimerWindow().Handle(), kQuickTimer);
  });
  return *w;
}

void StartQuickTimer() { SetTimer(QuickTimerWindow().Handle(), kQuickTimer, TgxBarQuickControl::kTimerInterval, nullptr); }
void StopQuickTimer() { KillTimer(QuickTimerWindow().Handle(), kQuickTimer); }

TPoint QuickPointOf(const TMessage& m) {
  return {static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
}

template <class T>
T* QuickTemporary(T* item, TgxBarManager* manager) {
  item->SetBarManager(manager);
  AddTemporaryItem(item);
  return item;
}
}  // namespace

// ---- Entries ----

TgxBarQuickCustItem::TgxBarQuickCustItem(TComponent* owner, TgxBar& bar, TgxBarItemLink& link)
    : TgxBarButton(owner), bar_(bar), link_(&link), linkedItem_(link.Item()) {}

TgxBarItemLink* TgxBarQuickCustItem::Link() const {
  // The link may have gone while the menu was open (its item freed, the bar reset): it counts only
  // while the bar still has it, with the same item.
  TgxBarItemLinks& links = bar_.ItemLinks();
  return links.IndexOf(link_) >= 0 && link_->Item() == linkedItem_ ? link_ : nullptr;
}

bool TgxBarQuickCustItem::Ticked() const {
  TgxBarItemLink* l = Link();
  return l && l->Visible();
}

void TgxBarQuickCustItem::Toggle() {
  if (TgxBarItemLink* l = Link()) l->SetVisible(!l->Visible());
}

bool TgxBarQuickCustItemControl::CheckAreaTicked() const {
  auto* entry = dynamic_cast<TgxBarQuickCustItem*>(Item());
  return entry && entry->Ticked();
}

void InstallQuickCustomizing() {
  SetControlFactory("TgxBarQuickCustItem",
                    [](TgxBarItemLink* link) -> TgxBarItemControl* { return new TgxBarQuickCustItemControl(link); });
}

// ---- The window ----

TgxBarQuickControl* TgxBarQuickControl::Current() { return gOpenQuick; }

TgxBarQuickControl* TgxBarQuickControl::Open(TgxBarControl& toolbar) {
  TgxBarManager* manager = toolbar.Manager();
  if (!manager || !toolbar.Bar()) return nullptr;
  if (gOpenQuick) gOpenQuick->CloseMenu();
  auto bars = std::make_unique<TgxBars>(*manager);
  // The bar is the window's own, outside the manager's list of bars: never stored, never listed.
  auto bar = std::make_unique<TgxBar>(*bars);
  auto* quick = new TgxBarQuickControl(toolbar, std::move(bars), std::move(bar));
  quick->FillLinks(toolbar);
  quick->HandleNeeded();
  quick->PlaceAtMark(toolbar, quick->ClientSizeFor());
  ShowWindow(quick->Handle(), SW_SHOWNOACTIVATE);
  quick->SetVisible(true);
  quick->Relayout();
  quick->SetActive(true);
  StartQuickTimer();
  return quick;
}

TgxBarQuickControl::TgxBarQuickControl(TgxBarControl& toolbar, std::unique_ptr<TgxBars> bars, std::unique_ptr<TgxBar> bar)
    : TgxBarControl(bar.get()), bars_(std::move(bars)), tempBar_(std::move(bar)), toolbar_(&toolbar) {
  gOpenQuick = this;
  QuickWindows().push_back(this);
  TgxBar* source = toolbar.Bar();
  tempBar_->SetHidden(true);
  tempBar_->SetShowMark(false);
  tempBar_->SetAllowClose(false);
  tempBar_->SetUseRecentItems(false);
  tempBar_->UseOwnFont = source->UseOwnFont;
  tempBar_->ItemLinks().Temporary = true;
  if (manager_) Font().Assign(manager_->BarFont(source));
}

TgxBarQuickControl::~TgxBarQuickControl() {
  auto& windows = QuickWindows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  if (gOpenQuick == this) {
    gOpenQuick = nullptr;
    StopQuickTimer();
  }
  destroying_ = true;
  // The links go with the bar below, after this window has let them go.
  if (links_ && links_->BarControl() == this) links_->SetBarControl(nullptr);
  links_ = nullptr;
  ClearAddRemoveMenu();
  tempBar_.reset();
  bars_.reset();
  FreeUnusedTemporaryItems();
}

void TgxBarQuickControl::ManagerGone() {
  CloseMenu();
  if (links_ && links_->BarControl() == this) links_->SetBarControl(nullptr);
  links_ = nullptr;
  tempBar_.reset();
  bars_.reset();
  manager_ = nullptr;
}

void QuickControlsManagerGoing(TgxBarManager* manager) {
  for (TgxBarQuickControl* quick : std::vector<TgxBarQuickControl*>(QuickWindows()))
    if (quick->Manager() == manager) quick->ManagerGone();
}

TgxBarControl* TgxBarQuickControl::Toolbar() const {
  TCustomgxBarControl* c = toolbar_.Get();
  return c ? c->AsToolbar() : nullptr;
}

bool TgxBarQuickControl::Flat() const { return manager_ && manager_->Style() == TgxBarManagerStyle::bmsFlat; }

void TgxBarQuickControl::AddHiddenCopies(TgxBarControl& toolbar, int at) {
  TgxBarItemLinks& links = tempBar_->ItemLinks();
  // The links the toolbar does not show: no place on it, or an empty one.
  for (TgxBarItemLink* l : toolbar.HiddenLinks()) {
    TgxBarItemLink* copy = links.AddItem(l->Item(), at++);
    copy->Assign(*l);
    copy->SetVisible(true);
    copy->SetBeginGroup(l->OwnBeginGroup() && copy->Index() > 0);
  }
}

void TgxBarQuickControl::FillLinks(TgxBarControl& toolbar) {
  TgxBarItemLinks& links = tempBar_->ItemLinks();
  TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
  if (!form) return;
  AddHiddenCopies(toolbar, 0);
  addRemove_ = QuickTemporary(new TgxBarSubItem(form), manager_);
  addRemove_->SetCaption(LoadResString(kAddOrRemoveButtons));
  addRemove_->SetEnabled(toolbar.Bar()->AllowQuickCustomizing());
  addRemove_->ItemLinks().Temporary = true;
  addRemove_->ItemLinks().UseRecentItems = false;
  addRemove_->OnPopup = [this](TObject*) { BuildAddRemoveMenu(); };
  addRemove_->OnCloseUp = [this](TObject*) {
    // Emptied once the menu's window has gone (the close-up comes while it goes).
    if (HandleAllocated()) PostMessageA(Handle(), WM_GXBAR_RELAYOUT, kClearMenuRequest, 0);
  };
  links.AddItem(addRemove_.Get())->SetBeginGroup(links.Count() > 0);
  links.SetBarControl(this);
}

void TgxBarQuickControl::BuildAddRemoveMenu() {
  ClearAddRemoveMenu();
  TgxBarControl* toolbar = Toolbar();
  TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
  if (!toolbar || !toolbar->Bar() || !form) return;
  TgxBar* bar = toolbar->Bar();
  TgxBarItemLinks& entries = addRemove_->ItemLinks();
  for (int i = 0; i < bar->ItemLinks().Count(); ++i) {
    TgxBarItemLink* link = bar->ItemLinks().Items(i);
    if (!link->Item() || !link->Item()->ShowsInQuickCustomizing()) continue;
    auto* entry = QuickTemporary(new TgxBarQuickCustItem(form, *bar, *link), manager_);
    entry->SetCaption(link->Caption());
    entry->SetHint(link->Item()->Hint());
    entry->SetImageIndex(link->Item()->ImageIndex());
    entry->SetShortCut(link->Item()->ShortCut());
    entry->SetEnabled(link->Item()->Enabled());
    entry->OnClick = [this, entry](TObject*) {
      entry->Toggle();
      // The check box follows the link.
      for (int k = 0; k < entry->LinkCount(); ++k)
        if (TgxBarItemControl* c = entry->Links(k)->Control()) c->Repaint();
      // Other buttons may now fit on the toolbar, or no longer: the window shows them again once the
      // toolbar has laid them out.
      if (HandleAllocated()) PostMessageA(Handle(), WM_GXBAR_RELAYOUT, kRefreshRequest, 0);
    };
    TgxBarItemLink* added = entries.AddItem(entry);
    if (!link->UserGlyph().empty()) added->SetUserGlyph(link->UserGlyph());
  }
  bool resetEntry = manager_->AllowReset && bar->AllowReset && bar->Index() >= 0 && bar->Index() < manager_->DesignBarCount();
  if (resetEntry) {
    auto* reset = QuickTemporary(new TgxBarQuickCustExtButton(form), manager_);
    reset->SetCaption(LoadResString(kResetToolbar));
    reset->OnClick = [bar](TObject*) { bar->Reset(); };
    entries.AddItem(reset)->SetBeginGroup(true);
  }
  if (manager_->CanCustomize) {
    auto* customize = QuickTemporary(new TgxBarQuickCustExtButton(form), manager_);
    customize->SetCaption(LoadResString(kCustomizeEntry));
    customize->Tag = 1000;
    customize->SetEnabled(CustomizingForm() == nullptr);
    TgxBarManager* m = manager_;
    customize->OnClick = [m](TObject*) { ShowCustomizingForm(m); };
    entries.AddItem(customize)->SetBeginGroup(!resetEntry);
  }
}

void TgxBarQuickControl::ClearAddRemoveMenu() {
  if (!addRemove_ || !manager_) return;
  TgxBarItemLinks& entries = addRemove_->ItemLinks();
  if (entries.BarControl()) return;  // the menu is open: it keeps its entries
  entries.Clear();
  FreeUnusedTemporaryItems();
}

TSize TgxBarQuickControl::ClientSizeFor() {
  auto e = MeasureEntries(false);
  if (e.empty()) return {24, 23};
  const int subLength = e.back().Length;
  std::vector<TgxBarEntry> buttons(e.begin(), e.end() - 1);
  int full = 0;
  for (size_t i = 0; i < buttons.size(); ++i) full += buttons[i].Length + (i > 0 && buttons[i].BeginGroup ? kQuickSeparator : 0);
  int width = std::max(subLength, std::min(full, std::max(subLength, kQuickLineWidth)));
  int depth = e.back().Depth;
  if (!buttons.empty()) {
    TgxBarEntriesLayout r = LayoutBarEntries(buttons, std::max(width, 1), true, kQuickSeparator);
    width = std::max(width, r.Length);
    depth += r.Depth + kQuickSeparator;
  }
  return {width, depth};
}

void TgxBarQuickControl::PlaceAtMark(TgxBarControl& toolbar, TSize client) {
  const int w = client.cx + 2 * kQuickBorder, h = client.cy + 2 * kQuickBorder;
  // The mark in screen coordinates: at the end of a docked bar, at the left of a floating bar's
  // caption.
  TRect mark;
  if (toolbar.Dock() && toolbar.MarkRect().IsEmpty()) {
    // No mark any more (a bar whose buttons all fit shows none in some looks): the window stays where
    // it is, kept inside the work area.
    RECT wr{};
    GetWindowRect(Handle(), &wr);
    const TRect work = GetWorkArea({wr.left, wr.top});
    SetBounds(std::max(work.Left, std::min<int>(wr.left, work.Right - w)),
              std::max(work.Top, std::min<int>(wr.top, work.Bottom - h)), w, h);
    return;
  }
  if (toolbar.Dock()) {
    TRect m = toolbar.MarkRect();
    TPoint a = toolbar.ClientToScreen(m.TopLeft()), b = toolbar.ClientToScreen(m.BottomRight());
    mark = {a.X, a.Y, b.X, b.Y};
  } else {
    RECT wr{};
    if (toolbar.HandleAllocated()) GetWindowRect(toolbar.Handle(), &wr);
    const TgxFloatingBarFrame& frame = toolbar.FloatingFrame();
    TRect m = frame.MarkRect();
    mark = {wr.left + m.Left, wr.top + m.Top, wr.left + m.Right, wr.top + frame.CaptionBandRect().Bottom};
  }
  const bool beside = toolbar.IsVertical();
  int left = beside ? mark.Right : mark.Left, top = beside ? mark.Top : mark.Bottom;
  TRect work = GetWorkArea({left, top});
  // Kept inside the work area: flipped to the other side of the mark when there is no room.
  if (left + w > work.Right) left = beside ? mark.Left - w : work.Right - w;
  if (top + h > work.Bottom) top = beside ? work.Bottom - h : mark.Top - h;
  left = std::max(left, work.Left);
  top = std::max(top, work.Top);
  SetBounds(left, top, w, h);
}

void TgxBarQuickControl::CreateParams(TCreateParams& p) {
  TCustomgxBarControl::CreateParams(p);
  p.WinClassName = "GxBarQuickControl";
  p.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = manager_ && manager_->OwnerForm() ? manager_->OwnerForm()->Handle() : nullptr;
}

void TgxBarQuickControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE: NCCalcSize(m); return;
    case WM_NCPAINT: NCPaint(); m.Result = 0; return;
    case WM_NCACTIVATE: m.Result = TRUE; return;
    case WM_NCHITTEST: NCHitTest(m); return;
    // Nothing on the right button: no toolbars popup, no customizing popup.
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONUP: m.Result = 0; return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: LButtonDown(m); return;
    case WM_SHOWWINDOW:
      TCustomgxBarControl::WndProc(m);
      if (!m.WParam) TellToolbar();
      return;
    case WM_CLOSE: return;
    // The window has no frame of a toolbar: no caption, no grip, no sizing, no recorded place.
    case WM_SETTEXT:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
    case WM_LBUTTONUP:
    case WM_SIZING:
    case WM_SIZE:
    case WM_SETCURSOR: TCustomgxBarControl::WndProc(m); return;
    default: break;
  }
  if (m.Msg == WM_GXBAR_RELAYOUT && m.WParam == kClearMenuRequest) {
    ClearAddRemoveMenu();
    return;
  }
  if (m.Msg == WM_GXBAR_RELAYOUT && m.WParam == kRefreshRequest) {
    RefreshLinks();
    return;
  }
  TgxBarControl::WndProc(m);
}

void TgxBarQuickControl::NCCalcSize(TMessage& m) {
  auto* r = reinterpret_cast<RECT*>(m.LParam);
  InflateRect(r, -kQuickBorder, -kQuickBorder);
  m.Result = 0;
}

void TgxBarQuickControl::NCPaint() {
  if (!HandleAllocated()) return;
  const TWindowDC dc(Handle(), TDCArea::Whole);
  if (!dc) return;
  RECT w;
  GetWindowRect(Handle(), &w);
  RECT r{0, 0, w.right - w.left, w.bottom - w.top};
  if (Flat()) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&r, -1, -1);
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
  }
}

void TgxBarQuickControl::NCHitTest(TMessage& m) {
  // Outside the client area the window is all border: it cannot be moved or sized from there.
  TPoint p = ScreenToClient(QuickPointOf(m));
  m.Result = ClientRect().Contains(p) ? HTCLIENT : HTBORDER;
}

void TgxBarQuickControl::LButtonDown(TMessage& m) {
  // A press beside the entries, or on a disabled one, leaves the window open.
  TgxBarItemControl* c = ControlAt(QuickPointOf(m));
  if (!c || !c->Enabled()) return;
  TCustomgxBarControl::WndProc(m);
}

void TgxBarQuickControl::ControlPressed(TgxBarItemControl* control) {
  // The sub item's menu opens and closes; the window stays the active one meanwhile.
  if (auto* sub = SubItemControlOf(control)) {
    if (sub->SubMenu)
      sub->Close();
    else
      sub->Open(true);
    return;
  }
  TCustomgxBarControl::ControlPressed(control);
}

void TgxBarQuickControl::DrawBackground(TCanvas& canvas) {
  canvas.Brush().SetColor(EntryFace());
  canvas.FillRect(ClientRect());
}

// In the flat look the entries lie on the window colour as the whole window does.
TColor TgxBarQuickControl::EntryFace() const { return Flat() ? clWindow : clBtnFace; }

void TgxBarQuickControl::RefreshLinks() {
  TgxBarControl* toolbar = Toolbar();
  if (closed_ || destroying_ || !toolbar || !tempBar_ || !addRemove_ || !HandleAllocated()) return;
  TgxBarItemLinks& links = tempBar_->ItemLinks();
  // Nothing to do while the entries are still those of the links the toolbar does not show.
  std::vector<TgxBarItem*> wanted, have;
  for (TgxBarItemLink* l : toolbar->HiddenLinks()) wanted.push_back(l->Item());
  for (int i = 0; i < links.Count(); ++i)
    if (links.Items(i)->Item() != addRemove_.Get()) have.push_back(links.Items(i)->Item());
  if (wanted == have) return;
  // Where the sub item's menu hangs from, to move the menu with it.
  TgxBarItemLink* subLink = nullptr;
  for (int i = 0; i < links.Count(); ++i)
    if (links.Items(i)->Item() == addRemove_.Get()) subLink = links.Items(i);
  const TPoint subBefore = subLink ? ClientToScreen(subLink->ItemRect.TopLeft()) : TPoint{};
  for (int i = links.Count() - 1; i >= 0; --i)
    if (links.Items(i) != subLink) links.Delete(i);
  AddHiddenCopies(*toolbar, 0);
  if (subLink) subLink->SetBeginGroup(links.Count() > 1);
  PlaceAtMark(*toolbar, ClientSizeFor());
  Relayout();
  if (!subLink) return;
  const TPoint subAfter = ClientToScreen(subLink->ItemRect.TopLeft());
  TCustomgxBarControl* menu = AsBarControl(addRemove_->ItemLinks().BarControl());
  if (menu && menu->HandleAllocated() && (subAfter.X != subBefore.X || subAfter.Y != subBefore.Y)) {
    RECT r{};
    GetWindowRect(menu->Handle(), &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    int left = r.left + subAfter.X - subBefore.X, top = r.top + subAfter.Y - subBefore.Y;
    const TRect work = GetWorkArea({left, top});
    left = std::max(work.Left, std::min(left, work.Right - w));
    top = std::max(work.Top, std::min(top, work.Bottom - h));
    SetWindowPos(menu->Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TgxBarQuickControl::CalcLayout() {
  if (!links_) return;
  links_->ClearRects();
  auto e = MeasureEntries(false);
  const auto& shown = links_->ShownLinks();
  const size_t n = std::min(e.size(), shown.size());
  if (n == 0) return;
  // The hidden buttons in lines; the sub item (always last) on a line of its own below them, as wide
  // as the window.
  const bool subLast = shown[n - 1]->Item() == addRemove_.Get();
  std::vector<TgxBarEntry> buttons(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(subLast ? n - 1 : n));
  int depth = 0;
  if (!buttons.empty()) {
    TgxBarEntriesLayout r = LayoutBarEntries(buttons, std::max(ClientWidth(), 1), true, kQuickSeparator);
    for (size_t i = 0; i < buttons.size(); ++i)
      if (!buttons[i].Hidden) shown[i]->ItemRect = buttons[i].Rect;
    depth = r.Depth + kQuickSeparator;
  }
  if (subLast) shown[n - 1]->ItemRect = Rect(0, depth, ClientWidth(), depth + e[n - 1].Depth);
}

void TgxBarQuickControl::CloseMenu() {
  if (closed_) return;
  closed_ = true;
  if (auto* sub = SubItemControlOf(selected_); sub && sub->SubMenu) sub->Close();
  SetActive(false);
  if (gOpenQuick == this) {
    gOpenQuick = nullptr;
    StopQuickTimer();
  }
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
  TellToolbar();
  ReleaseBarControl(this);
}

void TgxBarQuickControl::TellToolbar() {
  TgxBarControl* toolbar = Toolbar();
  toolbar_.Reset(nullptr);
  if (toolbar && !toolbar->ViewDestroying()) toolbar->QuickControlGone(this);
}

void TgxBarQuickControl::CheckActive() {
  // Open while it, or a menu opened from it, is the bars' active window.
  for (TCustomgxBarControl* c = AsBarControl(ActiveBarControl()); c; c = c->ParentBarControl())
    if (c == this) return;
  CloseMenu();
}
