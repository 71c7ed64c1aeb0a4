/*
 * Puts forms and hint windows on the Win32 API. A form's window is made through CreateParams and
 * CreateWindowHandle. An MDI frame adds an MDICLIENT child in CreateWnd, which PlaceClient keeps
 * inside the area the aligned controls leave, and MDI children are made with CreateMDIWindowA
 * under that client. Showing and hiding run through VisibleChanged, which fires OnShow/OnHide and
 * picks the show command from windowState_, while WndProc routes close, activation, focus, dialog
 * keys and CM_RELEASE to their handlers. ShowModal disables the thread's other windows and pumps
 * messages until modalResult_ is set, and CloseModal then asks the close events whether the loop
 * may end.
 */
#include "classlib/Forms.h"

#include <algorithm>

#include "classlib/ActnList.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"
#include "classlib/Menus.h"
#include "classlib/ModalLoop.h"
#include "classlib/ResStrings.h"

namespace {
// Resource string id passed to LoadResString when ShowModal refuses to run.
constexpr int kCannotMakeModal = 60055;
// Resource string id passed to LoadResString when an MDI child has no usable frame or the frame's
// client cannot be made.
constexpr int kNoMDIFrame = 61620;
// Given to the MDI client as idFirstChild: the client numbers its child windows upward from this
// id.
constexpr UINT kFirstMDIChildId = 0xFF00;

// EnumThreadWindows callback: lp points at the vector ShowModal fills with the thread's top-level
// windows that are both visible and enabled, and returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectEnabledWindow(HWND w, LPARAM lp) {
  return GuardCallback(
      [&] {
        auto& v = *reinterpret_cast<std::vector<HWND>*>(lp);
        if (IsWindowVisible(w) && IsWindowEnabled(w)) v.push_back(w);
        return TRUE;
      },
      FALSE);
}
}  // namespace

// ---- TCustomForm ----

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  // A form starts hidden, 320 by 240 at the origin, and accepts controls dropped on it.
  SetVisible(false);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
  ControlStyle |= csAcceptsControls;
  ControlStyle &= ~csSetCaption;
  // Screen keeps a list of forms, and the destructor takes the form out of it again.
  if (Screen) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  MarkDestroying();
  // OnDestroy fires while the form's windows still exist.
  Fire(OnDestroy, this);
  // The window of an MDI child goes through its MDI client, which only this class knows how to ask;
  // a frame's children go before the frame's window takes their windows with it.
  if (formStyle_ == TFormStyle::fsMDIChild) DestroyHandle();
  // ChildForms is empty unless this form is a frame with a client window.
  for (TCustomForm* child : ChildForms()) child->DestroyHandle();
  if (Screen) Screen->RemoveForm(this);
  // The application is left with no main form rather than a pointer to a deleted one.
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClassName = "MvForm";
  p.WndParent = nullptr;
  // Visibility is not a creation style: VisibleChanged shows the window later.
  p.Style &= ~(WS_CHILD | WS_TABSTOP | WS_VISIBLE);
  // ExStyle starts clear, so only the branches below set it.
  p.ExStyle = 0;
  switch (borderStyle_) {
    case TFormBorderStyle::bsNone: p.Style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle: p.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_BORDER; break;
    case TFormBorderStyle::bsSizeable: p.Style |= WS_OVERLAPPEDWINDOW; break;
    case TFormBorderStyle::bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      p.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case TFormBorderStyle::bsToolWindow:
      p.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
    case TFormBorderStyle::bsSizeToolWin:
      p.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (formStyle_ == TFormStyle::fsStayOnTop) p.ExStyle |= WS_EX_TOPMOST;
  if (formStyle_ == TFormStyle::fsMDIChild) {
    // A window inside the main form's MDI client, made through it.
    TCustomForm* frame = Application ? Application->MainForm() : nullptr;
    // Refused when there is no main form, when this form is the main form, or when the main form
    // is not an MDI frame.
    if (!frame || frame == this || frame->formStyle_ != TFormStyle::fsMDIForm) throw EInvalidOperation(LoadResString(kNoMDIFrame));
    // Making the frame's window runs its CreateWnd, which makes the client; a frame still without
    // a client is refused below.
    frame->HandleNeeded();
    if (!frame->clientHandle_) throw EInvalidOperation(LoadResString(kNoMDIFrame));
    p.WinClassName = "MvMDIChild";
    // DefMDIChildProcA must be the default procedure of an MDI child, so that maximizing and
    // activating inside the client work.
    p.DefProc = DefMDIChildProcA;
    p.Style &= ~WS_POPUP;
    p.Style |= WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // An MDI child cannot be topmost and gets no dialog frame. WS_EX_MDICHILD is the flag that
    // CreateWindowHandle and DestroyWindowHandle test to choose the MDI path.
    p.ExStyle &= ~(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME);
    p.ExStyle |= WS_EX_MDICHILD;
    p.WndParent = frame->clientHandle_;
    // Returns early so an MDI child never gets the dialog owner set below.
    return;
  }
  // A dialog form stays above the form that was active when it was made.
  if (borderStyle_ == TFormBorderStyle::bsDialog || borderStyle_ == TFormBorderStyle::bsToolWindow ||
      borderStyle_ == TFormBorderStyle::bsSizeToolWin) {
    // Only another form whose window already exists can become the owner.
    if (Screen && Screen->ActiveForm() && Screen->ActiveForm() != this && Screen->ActiveForm()->HandleAllocated())
      p.WndParent = Screen->ActiveForm()->Handle();
  }
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (formStyle_ == TFormStyle::fsMDIForm) {
    // The client is made with zero size, and PlaceClient sizes it right after. A null hWindowMenu
    // means no menu lists the children.
    CLIENTCREATESTRUCT ccs{};
    ccs.hWindowMenu = nullptr;
    ccs.idFirstChild = kFirstMDIChildId;
    // MDIS_ALLCHILDSTYLES: the children keep the styles their forms ask for (hidden until shown).
    clientHandle_ = CreateWindowExA(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr,
                                    WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_HSCROLL |
                                        WS_VSCROLL | MDIS_ALLCHILDSTYLES,
                                    0, 0, 0, 0, Handle(), nullptr, GetModuleHandleA(nullptr), &ccs);
    // A frame without its client cannot hold children, so making its window fails with an
    // exception.
    if (!clientHandle_) throw EOutOfResources(LoadResString(kNoMDIFrame));
    PlaceClient();
  }
  // Without an icon of its own, the form uses the application's icon, for both the big and the
  // small size.
  HICON icon = Icon ? Icon : (Application ? Application->Icon : nullptr);
  if (icon) {
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
}

void TCustomForm::DestroyWnd() {
  // Child windows go first, while clientHandle_ still lets ChildForms find them. Clearing the
  // handle afterwards stops PlaceClient and DefaultHandler from using a client that dies with the
  // frame window.
  if (clientHandle_) {
    for (TCustomForm* child : ChildForms()) child->DestroyHandle();
    clientHandle_ = nullptr;
  }
  TWinControl::DestroyWnd();
}

HWND TCustomForm::CreateWindowHandle(const TCreateParams& p, const std::string& className, HMENU id) {
  if (!(p.ExStyle & WS_EX_MDICHILD)) return TWinControl::CreateWindowHandle(p, className, id);
  // CreateMDIWindowA asks the client named in p.WndParent to make the child, so the child enters
  // the client's list of children.
  return CreateMDIWindowA(className.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height, p.WndParent,
                          GetModuleHandleA(nullptr), 0);
}

void TCustomForm::DestroyWindowHandle(HWND window) {
  // The MDI client takes its child out of its list (and activates the next one) before it goes.
  if (GetWindowLongPtrA(window, GWL_EXSTYLE) & WS_EX_MDICHILD)
    if (HWND client = GetParent(window)) SendMessageA(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
  // WM_MDIDESTROY may already have destroyed the window, so the base call runs only when the
  // window still exists.
  if (IsWindow(window)) TWinControl::DestroyWindowHandle(window);
}

void TCustomForm::DefaultHandler(TMessage& m) {
  // A frame leaves its messages to the frame procedure, except the size: the client window is placed
  // by the form, within what its aligned controls leave free.
  if (clientHandle_ && HandleAllocated() && m.Msg < CM_BASE && m.Msg != WM_SIZE) {
    m.Result = DefFrameProcA(Handle(), clientHandle_, m.Msg, m.WParam, m.LParam);
    return;
  }
  TWinControl::DefaultHandler(m);
}

void TCustomForm::AlignControls(TControl* control, TRect& rect) {
  TWinControl::AlignControls(control, rect);
  // Runs after the aligned controls are laid out, so the client follows their new bounds.
  PlaceClient();
}

void TCustomForm::PlaceClient() {
  // Starts from the whole client rectangle and moves each edge past the visible controls aligned
  // to it. E.g. a 400x300 client with a 30-high top bar at Top 0 and a 20-high bottom bar at Top
  // 280 gives (0,30)-(400,280). Other alignments are not counted.
  if (!clientHandle_ || !HandleAllocated()) return;
  TRect r = ClientRect();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->Visible()) continue;
    switch (c->Align()) {
      case TAlign::alTop: r.Top = std::max(r.Top, c->Top() + c->Height()); break;
      case TAlign::alBottom: r.Bottom = std::min(r.Bottom, c->Top()); break;
      case TAlign::alLeft: r.Left = std::max(r.Left, c->Left() + c->Width()); break;
      case TAlign::alRight: r.Right = std::min(r.Right, c->Left()); break;
      default: break;
    }
  }
  // Width and height are clamped at zero when opposite bars overlap.
  SetWindowPos(clientHandle_, nullptr, r.Left, r.Top, std::max(r.Width(), 0), std::max(r.Height(), 0),
               SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<TCustomForm*> TCustomForm::ChildForms() const {
  std::vector<TCustomForm*> out;
  if (!clientHandle_) return out;
  // Walks the client's child windows in z-order from the top. Only windows FindControl maps to a
  // form with the MDI-child style are kept.
  for (HWND w = GetWindow(clientHandle_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (auto* f = dynamic_cast<TCustomForm*>(FindControl(w)); f && f->formStyle_ == TFormStyle::fsMDIChild)
      out.push_back(f);
  return out;
}

void TCustomForm::SendCancelMode(TControl* sender) {
  if (activeControl_) activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
  // The recursion stops at the child: a child has no clientHandle_, so its own ActiveMDIChild is
  // nullptr.
  if (TCustomForm* child = ActiveMDIChild(); child && child != this) child->SendCancelMode(sender);
}

TCustomForm* TCustomForm::ActiveMDIChild() const {
  if (!clientHandle_) return nullptr;
  // WM_MDIGETACTIVE returns the client's active child window, or null when it has none.
  auto w = reinterpret_cast<HWND>(SendMessageA(clientHandle_, WM_MDIGETACTIVE, 0, 0));
  // A hidden child may stay the client's active one when no other could take over.
  if (!w || !IsWindowVisible(w)) return nullptr;
  auto* f = dynamic_cast<TCustomForm*>(FindControl(w));
  // A window that does not belong to an MDI-child form gives nullptr.
  return f && f->formStyle_ == TFormStyle::fsMDIChild ? f : nullptr;
}

// Each call rebuilds the list from the client's windows, and so does MDIChildren; an index out of
// range gives nullptr.
int TCustomForm::MDIChildCount() const { return static_cast<int>(ChildForms().size()); }

TCustomForm* TCustomForm::MDIChildren(int index) const {
  std::vector<TCustomForm*> children = ChildForms();
  if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
  return children[static_cast<size_t>(index)];
}

void TCustomForm::Cascade() {
  // Cascade, Tile and ArrangeIcons do nothing on a form without a client.
  if (clientHandle_) SendMessageA(clientHandle_, WM_MDICASCADE, 0, 0);
}

void TCustomForm::Tile(bool horizontal) {
  // MDITILE_HORIZONTAL stacks the children one above the other, and MDITILE_VERTICAL sets them
  // side by side.
  if (clientHandle_) SendMessageA(clientHandle_, WM_MDITILE, horizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
}

void TCustomForm::ArrangeIcons() {
  if (clientHandle_) SendMessageA(clientHandle_, WM_MDIICONARRANGE, 0, 0);
}

void TCustomForm::Next() {
  // WM_MDINEXT with lParam 0 activates the child after the given one, and with 1 (Previous) the
  // one before. Nothing happens when no visible child is active.
  if (TCustomForm* active = ActiveMDIChild()) SendMessageA(clientHandle_, WM_MDINEXT, reinterpret_cast<WPARAM>(active->Handle()), 0);
}

void TCustomForm::Previous() {
  if (TCustomForm* active = ActiveMDIChild()) SendMessageA(clientHandle_, WM_MDINEXT, reinterpret_cast<WPARAM>(active->Handle()), 1);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  if (!HandleAllocated()) return;
  // The window is made anew with the new frame; a form on screen stays on screen, in the same state,
  // and keeps the activation it had (no second OnShow: it was never hidden to its user).
  const bool shown = IsWindowVisible(Handle()) != FALSE;
  // Read before RecreateWnd, because the new window is made hidden and inactive.
  const bool active = GetActiveWindow() == Handle();
  const TWindowState state = WindowState();
  RecreateWnd();
  if (!shown) return;
  // A maximized or minimized form comes back in that state. A normal form takes activation only if
  // it had it, since SW_SHOWNA leaves the active window alone.
  ShowWindow(Handle(), state == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                       : state == TWindowState::wsMinimized ? SW_SHOWMINNOACTIVE
                       : active                             ? SW_SHOW
                                                            : SW_SHOWNA);
  if (active) SetActiveWindow(Handle());
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == formStyle_) return;
  // A change to or from either MDI style moves the window between top level and the frame's
  // client, so the window must be made again. E.g. fsNormal to fsStayOnTop only changes the
  // z-order.
  const bool mdi = [](TFormStyle s) { return s == TFormStyle::fsMDIChild || s == TFormStyle::fsMDIForm; }(style) ||
                   formStyle_ == TFormStyle::fsMDIChild || formStyle_ == TFormStyle::fsMDIForm;
  if (mdi && HandleAllocated()) {
    DestroyHandle();
    formStyle_ = style;
    // VisibleChanged remakes the window under the new style when the form is visible; a hidden
    // form gets its window when one is next needed.
    if (Visible()) VisibleChanged();
    return;
  }
  formStyle_ = style;
  // Other changes keep the window and only move it into or out of the topmost band.
  if (HandleAllocated())
    SetWindowPos(Handle(), style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::ApplyPosition() {
  // Centres the form in an area: the client rectangle of the MDI client for a child, the owner
  // form's bounds for poOwnerFormCenter with a visible owner form, else the work area. E.g. a
  // 320x240 form in (0,0)-(1024,768) goes to (352,264).
  if (Position == TPosition::poDesigned) return;
  TRect area = Screen ? Screen->WorkAreaRect() : Rect(0, 0, 800, 600);
  if (formStyle_ == TFormStyle::fsMDIChild && HandleAllocated()) {
    RECT c{};
    GetClientRect(GetParent(Handle()), &c);
    area = {c.left, c.top, c.right, c.bottom};
  } else if (Position == TPosition::poOwnerFormCenter) {
    if (auto* owner = dynamic_cast<TCustomForm*>(Owner()); owner && owner->Visible()) area = owner->BoundsRect();
  }
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(),
            Height());
}

void TCustomForm::VisibleChanged() {
  if (formStyle_ == TFormStyle::fsMDIChild) {
    if (Visible()) {
      // The window is made only now, and ApplyPosition runs after it exists so that an MDI child
      // can measure its client.
      HandleNeeded();
      ApplyPosition();
      // OnShow fires before the window appears, so its handler can still move or fill the form.
      DoShow();
      HWND client = GetParent(Handle());
      // SW_SHOWNA shows the child without activating it. WM_MDIACTIVATE then activates it within
      // the frame.
      ShowWindow(Handle(), windowState_ == TWindowState::wsMinimized ? SW_SHOWMINNOACTIVE : SW_SHOWNA);
      // A shown child becomes the active one of its frame.
      SendMessageA(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Handle()), 0);
      if (windowState_ == TWindowState::wsMaximized) SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(Handle()), 0);
    } else {
      if (HandleAllocated()) {
        HWND client = GetParent(Handle());
        // When the child being hidden is the active one, WM_MDINEXT activates another first. If
        // none can take over, the hidden child stays active, and ActiveMDIChild answers nullptr
        // for it.
        if (reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) == Handle())
          SendMessageA(client, WM_MDINEXT, reinterpret_cast<WPARAM>(Handle()), 0);
        ShowWindow(Handle(), SW_HIDE);
      }
      DoHide();
    }
    return;
  }
  if (Visible()) {
    HandleNeeded();
    ApplyPosition();
    DoShow();
    ShowWindow(Handle(), windowState_ == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
                         : windowState_ == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                                     : SW_SHOW);
    SetForegroundWindow(Handle());
  } else {
    if (HandleAllocated()) {
      // The focus leaves with the form: an owner form is activated again.
      if (HWND owner = GetWindow(Handle(), GW_OWNER); owner && GetActiveWindow() == Handle())
        SetActiveWindow(owner);
      ShowWindow(Handle(), SW_HIDE);
    }
    DoHide();
  }
}

TWindowState TCustomForm::WindowState() {
  // On a visible window the cached state is refreshed from IsZoomed and IsIconic. A hidden form,
  // or one with no window, returns the last state set.
  if (HandleAllocated() && IsWindowVisible(Handle()))
    windowState_ = IsZoomed(Handle()) ? TWindowState::wsMaximized
                   : IsIconic(Handle()) ? TWindowState::wsMinimized
                                        : TWindowState::wsNormal;
  return windowState_;
}

void TCustomForm::SetWindowState(TWindowState state) {
  // The state is always stored, so a hidden form applies it at its next VisibleChanged.
  windowState_ = state;
  // A visible MDI child is maximized or restored through its client. Minimizing an MDI child falls
  // through to ShowWindow, as it does for other forms.
  if (formStyle_ == TFormStyle::fsMDIChild && state != TWindowState::wsMinimized && HandleAllocated() &&
      IsWindowVisible(Handle())) {
    SendMessageA(GetParent(Handle()), state == TWindowState::wsMaximized ? WM_MDIMAXIMIZE : WM_MDIRESTORE,
                 reinterpret_cast<WPARAM>(Handle()), 0);
    return;
  }
  if (HandleAllocated() && IsWindowVisible(Handle()))
    ShowWindow(Handle(), state == TWindowState::wsMaximized   ? SW_MAXIMIZE
                         : state == TWindowState::wsMinimized ? SW_MINIMIZE
                                                              : SW_RESTORE);
}

void TCustomForm::DoShow() { Fire(OnShow, this); }
void TCustomForm::DoHide() { Fire(OnHide, this); }

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (control == activeControl_) return;
  // Ignored for a control outside the form or for the form itself.
  if (control && (!ContainsControl(control) || control == this)) return;
  if (activeControl_) activeControl_->RemoveFreeNotification(this);
  activeControl_ = control;
  // The free notification lets Notification clear activeControl_ when the control is freed.
  if (control) control->FreeNotification(this);
  // The focus moves at once only while the form is active; otherwise WMActivate gives it when the
  // form is activated.
  if (control && active_ && control->CanFocus() && control->HandleAllocated() && !control->Focused())
    ::SetFocus(control->Handle());
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // Unlike SetActiveControl, this moves no focus. It only records the control reported as focused,
  // and null is accepted.
  if (control && !ContainsControl(control)) return false;
  if (activeControl_ != control) {
    if (activeControl_) activeControl_->RemoveFreeNotification(this);
    activeControl_ = control;
    if (control) control->FreeNotification(this);
  }
  return true;
}

void TCustomForm::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(LoadResString(60054));
  // The focus goes to the active control when it can take it, else to the form's own window.
  if (activeControl_ && activeControl_->CanFocus()) ::SetFocus(activeControl_->Handle());
  else ::SetFocus(Handle());
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == activeControl_) activeControl_ = nullptr;
}

bool TCustomForm::IsShortCut(WORD key, TShiftState shift) {
  bool handled = false;
  // OnShortCut sees the key first and may claim it. Only after that is the key turned into a
  // TShortCut and offered to each action list the form owns, in component order, stopping at the
  // first that takes it.
  Fire(OnShortCut, key, shift, handled);
  if (handled) return true;
  TShortCut sc = ::ShortCut(key, shift);
  if (sc == scNone) return false;
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TActionList*>(Components(i)); list && list->IsShortCut(sc)) return true;
  return false;
}

TModalResult TCustomForm::ShowModal() {
  // Refused while the form is already visible, disabled or modal.
  if (Visible() || !Enabled() || modal_) throw EInvalidOperation(LoadResString(kCannotMakeModal));
  if (GetCapture()) ReleaseCapture();
  if (Application) Application->CancelHint();

  // Every other window of this thread stays disabled while the form runs.
  std::vector<HWND> disabled;
  // The handle is made first so that the enumeration finds the form's own window, which is then
  // removed from the list and stays enabled.
  HandleNeeded();
  EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&disabled));
  disabled.erase(std::remove(disabled.begin(), disabled.end(), Handle()), disabled.end());
  // The window active before the loop is activated again when the loop ends.
  HWND activeBefore = GetActiveWindow();
  for (HWND w : disabled) EnableWindow(w, FALSE);

  modal_ = true;
  modalResult_ = mrNone;
  TModalLoopScope modalLoop;
  // Restore runs on every way out of ShowModal, an exception from a handler included. It
  // re-enables only the windows this call disabled that still exist, clears modal_, hides the form
  // and gives activation back.
  struct Restore {
    TCustomForm& f;
    std::vector<HWND>& disabled;
    HWND active;
    ~Restore() {
      for (HWND w : disabled)
        if (IsWindow(w)) EnableWindow(w, TRUE);
      f.modal_ = false;
      if (f.Visible()) f.SetVisible(false);
      if (active && IsWindow(active)) SetActiveWindow(active);
    }
  } restore{*this, disabled, activeBefore};

  SetVisible(true);
  SetFocus();
  while (true) {
    Application->HandleMessage();
    // Hidden by code, the form can take no more input: the loop ends rather than wait for ever
    // with every other window disabled.
    if (!Visible() && modalResult_ == mrNone) {
      modalResult_ = mrCancel;
      break;
    }
    // Terminate forces mrCancel, and CloseModal then cannot refuse it.
    if (Application->Terminated()) modalResult_ = mrCancel;
    if (modalResult_ != mrNone) CloseModal();
    // CloseModal may set the result back to mrNone when the close events refuse, so the result is
    // tested again. E.g. a button sets mrOk, OnCloseQuery refuses, and the loop goes on.
    if (modalResult_ != mrNone) break;
  }
  return modalResult_;
}

// The modal loop ends unless the close events refuse (a Terminate always ends it).
void TCustomForm::CloseModal() {
  // caHide is the default: the result stands and Restore hides the form. With caFree, Release
  // posts CM_RELEASE, which is handled after the loop has ended.
  TCloseAction action = TCloseAction::caHide;
  if (!CloseQuery()) action = TCloseAction::caNone;
  else DoClose(action);
  // A refusal counts only while the application is not terminating.
  if (action == TCloseAction::caNone && !Application->Terminated()) modalResult_ = mrNone;
  else if (action == TCloseAction::caFree) Release();
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  Fire(OnCloseQuery, this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) { Fire(OnClose, this, action); }

void TCustomForm::Close() {
  if (modal_) {
    // A modal form only sets the result here; the modal loop then runs the close events through
    // CloseModal.
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  // A document window of a frame goes when closed; any other form hides.
  TCloseAction action = formStyle_ == TFormStyle::fsMDIChild ? TCloseAction::caFree : TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // Closing the main form with any action but caNone ends the application instead of hiding or
  // freeing the form.
  if (Application && Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize:
      if (HandleAllocated()) ShowWindow(Handle(), SW_MINIMIZE);
      break;
    case TCloseAction::caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() {
  // released_ stops a second call from posting a second CM_RELEASE, which would delete the form
  // twice.
  if (released_) return;
  released_ = true;
  // With a window, deletion waits for CM_RELEASE in WndProc, after the messages already queued.
  // Without one the form is deleted at once, so nothing may touch it after the call.
  if (HandleAllocated()) PostMessageA(Handle(), CM_RELEASE, 0, 0);
  else delete this;
}

void TCustomForm::Activate() { Fire(OnActivate, this); }
void TCustomForm::Deactivate() { Fire(OnDeactivate, this); }

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMActivate(TMessage& m) {
  // DefaultHandler runs first, which for a frame is DefFrameProcA.
  DefaultHandler(m);
  bool active = LOWORD(m.WParam) != WA_INACTIVE;
  // The low word of wParam is WA_INACTIVE on deactivation. A message that does not change the
  // state is ignored.
  if (active == active_) return;
  active_ = active;
  if (active) {
    // Screen learns the active form and control first. The focus then goes to the active MDI
    // child, else to activeControl_, else to the first tab stop FindNextControl finds, and only
    // after that does OnActivate fire.
    if (Screen) Screen->SetActive(this, activeControl_);
    // The focus goes back to the control that had it; in a frame, to its active child's.
    if (TCustomForm* child = ActiveMDIChild(); child && child->CanFocus()) {
      if (Screen) Screen->SetActive(child, child->activeControl_);
      child->SetFocus();
    } else if (activeControl_ && activeControl_->CanFocus()) ::SetFocus(activeControl_->Handle());
    else if (TWinControl* first = FindNextControl(nullptr, true, true)) first->SetFocus();
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::WMMDIActivate(TMessage& m) {
  DefaultHandler(m);
  if (!HandleAllocated()) return;
  // For WM_MDIACTIVATE sent to a child, lParam is the window being activated, so this child is
  // active exactly when lParam is its own handle. The focus is moved by WM_SETFOCUS in WndProc,
  // not here.
  bool active = reinterpret_cast<HWND>(m.LParam) == Handle();
  if (active == active_) return;
  active_ = active;
  if (active) {
    if (Screen) Screen->SetActive(this, activeControl_);
    Activate();
  } else {
    Deactivate();
  }
}

void TCustomForm::CMDialogKey(TMessage& m) {
  const WORD key = static_cast<WORD>(m.WParam);
  const TShiftState shift = static_cast<TShiftState>(m.LParam);
  // Keys pressed with Ctrl or Alt are left alone.
  if (shift & (ssCtrl | ssAlt)) return;
  switch (key) {
    case VK_TAB:
      // Tab moves forward and Shift+Tab back, starting from activeControl_.
      SelectNext(activeControl_, !(shift & ssShift), true);
      m.Result = 1;
      return;
    case VK_RETURN:
    case VK_ESCAPE: {
      // The default (Return) or cancel (Escape) button of the form takes the key.
      std::vector<TWinControl*> list;
      GetTabOrderList(list);
      // Each control in tab order is offered the key as CM_DIALOGKEY, and the first that returns
      // nonzero takes it. When none does, m.Result is left as it was.
      for (TWinControl* c : list) {
        if (c->Perform(CM_DIALOGKEY, key, shift)) {
          m.Result = 1;
          return;
        }
      }
      return;
    }
    default: return;
  }
}

void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE: WMClose(m); return;
    case WM_ACTIVATE: WMActivate(m); return;
    case WM_MDIACTIVATE:
      // Only an MDI child handles WM_MDIACTIVATE itself; on a frame the message goes to the base.
      if (formStyle_ == TFormStyle::fsMDIChild) {
        WMMDIActivate(m);
        return;
      }
      break;
    case WM_SIZE:
      // The base handles the size first, and then the client is placed, since the frame's
      // DefaultHandler leaves WM_SIZE out.
      TWinControl::WndProc(m);
      PlaceClient();
      return;
    case WM_SETFOCUS:
      // An MDI child is given the focus by its frame: it goes on to the control that had it.
      TWinControl::WndProc(m);
      if (formStyle_ == TFormStyle::fsMDIChild && HandleAllocated() && GetFocus() == Handle()) {
        if (activeControl_ && activeControl_->CanFocus()) ::SetFocus(activeControl_->Handle());
        else if (TWinControl* first = FindNextControl(nullptr, true, true)) first->SetFocus();
      }
      return;
    case WM_ACTIVATEAPP:
      DefaultHandler(m);
      // The application is told whether it is being activated (wParam nonzero) or deactivated.
      if (Application) Application->AppActivated(m.WParam != 0);
      return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    // The form deletes itself, so nothing after this line may touch its members; hence the
    // immediate return.
    case CM_RELEASE: delete this; return;
    case WM_SYSCOLORCHANGE:
      DefaultHandler(m);
      // The controls of the form hear of the system colour change as CM_SYSCOLORCHANGE.
      Broadcast(CM_SYSCOLORCHANGE);
      return;
    case WM_SHOWWINDOW:
      // The system hides and shows owned windows with their owner: keep Visible in step.
      DefaultHandler(m);
      return;
    default: break;
  }
  TWinControl::WndProc(m);
}

// ---- THintWindow ----

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
  // The hint uses the application's hint colour, or clInfoBk when there is no application, and the
  // screen's hint font in the info text colour.
  SetColor(Application ? Application->HintColor : clInfoBk);
  if (Screen) Font().Assign(Screen->HintFont());
  Font().SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WinClassName = "MvHintWindow";
  // Style and ExStyle are replaced whole: a bordered top-level pop-up, kept topmost and, as a tool
  // window, out of the taskbar. CS_SAVEBITS lets the system restore what the hint covered.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.ClassStyle |= CS_SAVEBITS;
  p.WndParent = nullptr;
}

void THintWindow::WndProc(TMessage& m) {
  switch (m.Msg) {
    // HTTRANSPARENT passes mouse hits to the window beneath, and MA_NOACTIVATE keeps a click from
    // activating the hint.
    case WM_NCHITTEST: m.Result = HTTRANSPARENT; return;
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    default: break;
  }
  TCustomControl::WndProc(m);
}

TRect THintWindow::CalcHintRect(int maxWidth, const std::string& hint) {
  TRect r = Rect(0, 0, maxWidth, 0);
  Canvas().Font().Assign(Font());
  // DT_CALCRECT makes DrawText measure instead of draw: it wraps the text at maxWidth and sets
  // Right and Bottom to the text's extent.
  Canvas().DrawText(hint, r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // The 6 and 4 pixels leave room for the border and for the inset Paint draws with. E.g. text 150
  // wide and 32 high gives (0,0)-(156,36).
  r.Right += 6;
  r.Bottom += 4;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const std::string& hint) {
  SetCaption(hint);
  TMonitor m = Screen ? Screen->MonitorFromPoint(rect.TopLeft()) : TMonitor{};
  TRect area = m.Handle ? m.BoundsRect : Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  // The rectangle is shifted, never resized, onto the monitor that holds its top-left corner.
  // Right and bottom overflow is handled before left and top, so a hint larger than the monitor
  // keeps its top-left corner on screen. E.g. a 200-wide hint at Left 1900 on a 1920-wide monitor
  // moves to Left 1720.
  if (rect.Right > area.Right) rect.Offset(area.Right - rect.Right, 0);
  if (rect.Bottom > area.Bottom) rect.Offset(0, area.Bottom - rect.Bottom);
  if (rect.Left < area.Left) rect.Offset(area.Left - rect.Left, 0);
  if (rect.Top < area.Top) rect.Offset(0, area.Top - rect.Top);
  SetBoundsRect(rect);
  // SWP_SHOWWINDOW shows the hint topmost without activating it, and Invalidate repaints the new
  // caption.
  SetWindowPos(Handle(), HWND_TOPMOST, rect.Left, rect.Top, rect.Width(), rect.Height(),
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  // Only hides the window; the handle is kept for the next hint.
  if (HandleAllocated()) ShowWindow(Handle(), SW_HIDE);
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  // The text is drawn transparent over the background, inset 2 pixels sideways and 1 pixel
  // vertically, with the same wrapping flags CalcHintRect measured with.
  r.Inflate(-2, -1);
  Canvas().Brush().SetStyle(TBrushStyle::bsClear);
  Canvas().Font().SetColor(Font().Color());
  Canvas().DrawText(Caption(), r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}
