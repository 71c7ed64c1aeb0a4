/*
 * The Win32 side of the control tree. TControl keeps bounds, visibility, font, colour, hints, an
 * action link and mouse events, and works with or without a window of its own. TWinControl makes
 * its system window only when asked, through Handle() and CreateHandle; StdWndProc sends every
 * message to the control's WindowProc. It passes mouse input on to windowless children, sends
 * parent notifications back to the child that caused them as CN_ messages, and runs anchoring,
 * alignment, tab order and key dispatch. The thread-local creatingControl ties a new window to its
 * control from CreateWnd until the window's first message. Children live in controls_ in z-order,
 * and that order drives painting, hit testing, alignment and window creation. TCustomControl and
 * TGraphicControl paint through a canvas.
 */
#include "classlib/Controls.h"

#include <windowsx.h>

#include <algorithm>
#include <map>
#include <optional>

#include "classlib/ActnList.h"
#include "classlib/Application.h"
#include "classlib/DragControl.h"
#include "classlib/Exception.h"
#include "classlib/Menus.h"
#include "classlib/ResStrings.h"
#include "classlib/WinGuards.h"

namespace {
// Resource string ids, passed to LoadResString and FmtLoadStr for the exceptions raised further
// down.
constexpr int kCreateWindowFailed = 60052, kNoParentWindow = 60053, kCannotFocus = 60054;
constexpr int kOwnParent = 61102;

// The control whose window is being made: the window procedure takes it up with the first message.
thread_local TWinControl* creatingControl = nullptr;

// This range includes WM_MOUSEWHEEL, whose coordinates are screen positions, so each caller leaves
// it out separately.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST; }
}  // namespace

// ---- helpers ----

bool TextBoxTakesKey(HWND window, WORD key, TShiftState shift) {
  // True means the window keeps an editing key for itself instead of the form's shortcut. A null
  // window, or a key that IsTextBoxKey rejects, goes to the form.
  if (!window || !IsTextBoxKey(ShortCut(key, shift))) return false;
  // DLGC_HASSETSEL is the dialog code of edit-like boxes. Buttons, lists and other windows do not
  // keep the key.
  if ((SendMessageA(window, WM_GETDLGCODE, key, 0) & DLGC_HASSETSEL) == 0) return false;
  // Ctrl+Z is the box's while it has typing of its own to take back; a box with nothing to undo (a
  // grid cell whose value Return has just written into the document) leaves it to the form's Undo.
  if (key == 'Z' && (shift & ssCtrl)) return SendMessageA(window, EM_CANUNDO, 0, 0) != 0;
  return true;
}

TShiftState KeyboardShiftState() {
  // The three keys in one question to the system (every key pressed and released asks this).
  BYTE keys[256];
  // The high bit of each byte marks a key that is down. A failed call reports no modifiers rather
  // than leftover ones.
  if (!GetKeyboardState(keys)) return 0;
  TShiftState s = 0;
  if (keys[VK_SHIFT] & 0x80) s |= ssShift;
  if (keys[VK_CONTROL] & 0x80) s |= ssCtrl;
  if (keys[VK_MENU] & 0x80) s |= ssAlt;
  return s;
}

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  // The MK_ flags of a mouse message carry no Alt bit, so Alt is read from GetKeyState, where a
  // negative value means down.
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// A hint is split at its first '|': the short part comes before it and the long part after it.
// Without a bar, both halves are the whole string. For example, "Open|Open a file" gives "Open"
// and "Open a file".
std::string GetShortHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// The link between a control and its action: the action's state shows in the control.
class TControlActionLink : public TActionLink {
public:
  explicit TControlActionLink(TControl& client) : client_(client) {}
  // Runs when the linked action's state changes, and hands the action to ActionChange, which
  // copies the caption, hint, enabled and visible state into the control.
  void Change() override { client_.ActionChange(Action()); }

private:
  // The link is owned by the control through actionLink_ and is reset in its destructor, so this
  // reference never outlives the control.
  TControl& client_;
};

// ---- TControl ----

TControl::TControl(TComponent* owner) : TComponent(owner) {
  // Perform and StdWndProc deliver through the WindowProc member rather than calling WndProc
  // directly, so whatever is stored here sees every message. The default forwards to the virtual
  // WndProc.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  // Any direct change to the font stops it following the parent. ParentFontChanged takes this
  // handler off while it copies the parent's font, so that the copy does not clear parentFont_.
  font_.OnChange = [this](TObject*) {
    parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  // Marked first, so TabList already leaves this control out while the rest of the teardown runs.
  MarkDestroying();
  if (Application) Application->ControlDestroyed(this);
  TDragManager::ControlDestroyed(this);
  actionLink_.reset();
  // Leaving the parent comes last. RemoveControl takes the pointer out of controls_ and
  // mouseControl_, so the parent keeps no pointer to a freed control.
  if (parent_) parent_->RemoveControl(this);
}

// Sizes are clamped by Constraints and never go below zero; a width of -5 becomes 0. Identical
// bounds return early, so there is no repaint, realign or Resize.
void TControl::SetBounds(int left, int top, int width, int height) {
  width = std::max(Constraints.ClampWidth(width), 0);
  height = std::max(Constraints.ClampHeight(height), 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // The old rectangle is kept so that BoundsChanged can repaint both the place the control left
  // and the place it now covers.
  TRect old = BoundsRect();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged(old);
}

// A windowless control draws on its parent's window, so both the old and the new areas of the
// parent are invalidated with erasing. Only a change of size, not a move, fires Resize.
void TControl::BoundsChanged(const TRect& old) {
  if (parent_ && parent_->HandleAllocated() && visible_) {
    RECT r1{old.Left, old.Top, old.Right, old.Bottom};
    RECT r2{left_, top_, left_ + width_, top_ + height_};
    InvalidateRect(parent_->Handle(), &r1, TRUE);
    InvalidateRect(parent_->Handle(), &r2, TRUE);
  }
  // An aligned control that moves or resizes changes the space left for its aligned siblings.
  if (parent_ && align_ != TAlign::alNone) parent_->Realign();
  if (old.Width() != width_ || old.Height() != height_) Resize();
}

// Adds the difference between the wanted and the current client size to the outer size. With
// width_ 200 and a client width of 184, asking for 300 gives an outer width of 316. A window is
// created first, so that ClientRect includes the real frame.
void TControl::SetClientSize(int width, int height) {
  // The frame of a window is known only once it exists.
  if (auto* w = dynamic_cast<TWinControl*>(this)) w->HandleNeeded();
  TRect c = ClientRect();
  SetBounds(left_, top_, width_ + (width - c.Width()), height_ + (height - c.Height()));
}

// Adds left/top up the parent chain. TWinControl overrides this with its window's screen origin,
// so the sum stops at the first ancestor that has a window.
TPoint TControl::ClientOrigin() const {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_, p.Y + top_};
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->Realign();
}

// Only the control itself is refused as its own parent. InsertControl and RemoveControl set
// parent_, and nullptr just detaches the control.
void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent == this) throw EProgrammingError(LoadResString(kOwnParent));
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
}

// Walks to the topmost ancestor. Returns nullptr when that ancestor is not a form, and returns the
// control itself when it is a form without a parent; callers test form != this for that reason.
TCustomForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TCustomForm*>(const_cast<TControl*>(c));
}

// The end of controls_ is the top of the z-order: ControlAtPos searches from the back, and
// PaintControls paints last what is listed last. A window also goes to the top of the system
// order, and alignment is redone because aligned groups keep z-order.
void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::find(v.begin(), v.end(), this));
  v.push_back(this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    SetWindowPos(w->handle_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Invalidate();
  if (align_ != TAlign::alNone) parent_->Realign();
}

// The reverse of BringToFront. The whole parent is repainted, because controls that were behind
// this one now paint over it.
void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::find(v.begin(), v.end(), this));
  v.insert(v.begin(), this);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated())
    SetWindowPos(w->handle_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (parent_->HandleAllocated()) parent_->Invalidate();
  if (align_ != TAlign::alNone) parent_->Realign();
}

// VisibleChanged repaints and realigns first; then CM_VISIBLECHANGED tells message handlers,
// carrying the new state in WParam.
void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, visible);
}

// The control's own rectangle is invalidated whatever the new state: hiding erases it and showing
// paints it.
void TControl::VisibleChanged() {
  if (parent_) {
    if (parent_->HandleAllocated()) {
      RECT r{left_, top_, left_ + width_, top_ + height_};
      InvalidateRect(parent_->Handle(), &r, TRUE);
    }
    if (align_ != TAlign::alNone) parent_->Realign();
  }
}

// True only when the control is visible and every ancestor shows. The chain ends at a TWinControl,
// which asks its system window; a control without a parent never shows.
bool TControl::Showing() const { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Perform(CM_ENABLEDCHANGED);
  Invalidate();
}

// GetText reads the live window text of a windowed control, so setting the same text sends no
// CM_TEXTCHANGED.
void TControl::SetText(const std::string& text) {
  if (text == GetText()) return;
  SetTextValue(text);
  Perform(CM_TEXTCHANGED);
}

// Turning this on copies the parent's font at once. Turning it off keeps the current font.
void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v && parent_) ParentFontChanged();
}

// The OnChange handler is moved aside during Assign, so the copy does not run the constructor's
// handler, which would clear parentFont_. FontChanged then runs exactly once.
void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  auto handler = std::move(font_.OnChange);
  font_.OnChange = nullptr;
  font_.Assign(parent_->Font());
  font_.OnChange = std::move(handler);
  parentFont_ = true;
  FontChanged();
}

void TControl::FontChanged() {
  Perform(CM_FONTCHANGED);
  Invalidate();
}

// Setting the same colour still goes on while the control follows its parent, so setting a colour
// explicitly always stops the following.
void TControl::SetColor(TColor color) {
  if (color == color_ && !parentColor_) return;
  color_ = color;
  parentColor_ = false;
  ColorChanged();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v && parent_) ParentColorChanged();
}

// Writes color_ directly instead of calling SetColor, so parentColor_ stays set and the control
// keeps following.
void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  color_ = parent_->Color();
  ColorChanged();
}

void TControl::ColorChanged() {
  Perform(CM_COLORCHANGED);
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED);
}

// While parentShowHint_ is set the parent's answer is used, recursively. At the top of the chain
// the control's own showHint_ decides.
bool TControl::ShowHint() const {
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
}

// The FreeNotification registration lets Notification clear popupMenu_ when the menu is freed. The
// old menu's registration is removed first.
void TControl::SetPopupMenu(TPopupMenuBase* menu) {
  if (menu == popupMenu_) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = menu;
  if (menu) menu->FreeNotification(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// The link is made on first use and reused afterwards; nullptr drops it. The old action's free
// notification is removed either way, and ActionChange copies the new action's state at once.
void TControl::SetAction(TBasicAction* action) {
  if (action == Action()) return;
  if (TBasicAction* old = Action()) old->RemoveFreeNotification(this);
  if (!action) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TControlActionLink>(*this);
  actionLink_->SetAction(action);
  action->FreeNotification(this);
  ActionChange(action);
}

// Only a TCustomAction carries caption, hint, enabled and visible. An empty caption leaves the
// control's own. ActionChanged is the hook for subclasses and does nothing here.
void TControl::ActionChange(TBasicAction* sender) {
  if (auto* a = dynamic_cast<TCustomAction*>(sender)) {
    if (!a->Caption().empty()) SetCaption(a->Caption());
    SetHint(a->Hint());
    SetEnabled(a->Enabled());
    SetVisible(a->Visible());
  }
  ActionChanged();
}

void TControl::ActionChanged() {}

// A freed action or popup menu is forgotten, so the control holds no pointer to it.
void TControl::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == TOperation::opRemove && actionLink_ && component == actionLink_->Action())
    actionLink_.reset();
  if (operation == TOperation::opRemove && component == popupMenu_) popupMenu_ = nullptr;
}

// A synchronous call through WindowProc that never touches the system queue, so it also works for
// controls without a window. Returns 0 unless a handler set Result.
LRESULT TControl::Perform(UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WindowProc(m);
  return m.Result;
}

// A windowless control invalidates its rectangle in the parent's window. Opaque controls cover
// their area, so no background erase is asked for.
void TControl::Invalidate() {
  if (parent_ && parent_->HandleAllocated() && visible_) {
    RECT r{left_, top_, left_ + width_, top_ + height_};
    InvalidateRect(parent_->Handle(), &r, !(ControlStyle & csOpaque));
  }
}

// A windowless control is painted during its parent's WM_PAINT, so updating the parent's window
// updates it.
void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

// A windowed control holds the capture when its own window has it. A windowless one holds it when
// its parent's window has it and the parent's mouseControl_ points at this control.
bool TControl::MouseCapture() const {
  HWND capture = GetCapture();
  if (!capture) return false;
  if (auto* w = dynamic_cast<const TWinControl*>(this)) return w->handle_ == capture;
  return parent_ && parent_->handle_ == capture && parent_->mouseControl_ == this;
}

// A windowless control borrows its parent's window capture and records itself in mouseControl_.
// TWinControl::WndProc then routes mouse messages to it even outside its bounds. Release happens
// only if this control is the one recorded.
void TControl::SetMouseCapture(bool capture) {
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    if (capture) ::SetCapture(w->Handle());
    else if (w->HandleAllocated() && GetCapture() == w->handle_) ReleaseCapture();
    return;
  }
  if (!parent_) return;
  if (capture) {
    parent_->mouseControl_ = this;
    ::SetCapture(parent_->Handle());
  } else if (parent_->mouseControl_ == this) {
    parent_->mouseControl_ = nullptr;
    if (GetCapture() == parent_->handle_) ReleaseCapture();
  }
}

void TControl::Click() {
  // The action's handler runs unless the control has an OnClick of its own.
  if (actionLink_ && actionLink_->Action() && !OnClick) {
    actionLink_->Execute(this);
    return;
  }
  Fire(OnClick, this);
}

void TControl::DblClick() { Fire(OnDblClick, this); }
void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) { Fire(OnMouseDown, this, b, s, x, y); }
void TControl::MouseMove(TShiftState s, int x, int y) { Fire(OnMouseMove, this, s, x, y); }
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) { Fire(OnMouseUp, this, b, s, x, y); }
void TControl::Resize() { Fire(OnResize, this); }

// Mouse messages other than the wheel are decoded by WMMouse unless csNoStdEvents is set. A few
// CM_ messages are handled here, and everything then reaches DefaultHandler, which does nothing at
// this level.
void TControl::WndProc(TMessage& m) {
  if (IsMouseMessage(m.Msg) && m.Msg != WM_MOUSEWHEEL && !(ControlStyle & csNoStdEvents)) {
    WMMouse(m);
    return;
  }
  switch (m.Msg) {
    case CM_MOUSEENTER: Fire(OnMouseEnter, this); break;
    case CM_MOUSELEAVE: Fire(OnMouseLeave, this); break;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); break;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); break;
    default: break;
  }
  DefaultHandler(m);
}

// Mouse messages become MouseDown/MouseMove/MouseUp, clicks and double clicks; the default handling
// runs after the events.
void TControl::WMMouse(TMessage& m) {
  // GET_X_LPARAM keeps the sign, so positions left of or above the control, seen while it holds
  // the capture, come out negative.
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  TShiftState shift = KeysToShiftState(m.WParam);
  // A double click counts only with csDoubleClicks; otherwise it is a plain press. A left press
  // either starts an automatic drag or takes the capture when csCaptureMouse is set.
  auto down = [&](TMouseButton b, bool dbl) {
    if (dbl && !(ControlStyle & csDoubleClicks)) dbl = false;
    if (b == TMouseButton::mbLeft && DragMode == TDragMode::dmAutomatic && !dbl) {
      BeginDrag(false);
    } else if (b == TMouseButton::mbLeft && (ControlStyle & csCaptureMouse)) {
      SetMouseCapture(true);
    }
    // Records a press that may become a click. A double click clears the mark, so its release
    // fires no second Click.
    if (b == TMouseButton::mbLeft && (ControlStyle & csClickEvents)) inClickDown_ = !dbl;
    // ssDouble is added for every button, but only a left double click fires DblClick, and it does
    // so before MouseDown.
    if (dbl) {
      shift |= ssDouble;
      if (b == TMouseButton::mbLeft) DblClick();
    }
    MouseDown(b, shift, x, y);
  };
  // A left release gives the capture back first, then decides whether this was a click. Click
  // fires before MouseUp.
  auto up = [&](TMouseButton b) {
    bool click = false;
    if (b == TMouseButton::mbLeft) {
      if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
      // A click needs the press to have started on this control and the release to fall inside its
      // own rectangle. With a width of 80, a release at x = 85 gives no click.
      click = inClickDown_ && Rect(0, 0, width_, height_).Contains({x, y});
      inClickDown_ = false;
    }
    if (click) Click();
    MouseUp(b, shift, x, y);
  };
  switch (m.Msg) {
    case WM_LBUTTONDOWN: down(TMouseButton::mbLeft, false); break;
    case WM_LBUTTONDBLCLK: down(TMouseButton::mbLeft, true); break;
    case WM_RBUTTONDOWN: down(TMouseButton::mbRight, false); break;
    case WM_RBUTTONDBLCLK: down(TMouseButton::mbRight, true); break;
    case WM_MBUTTONDOWN: down(TMouseButton::mbMiddle, false); break;
    case WM_MBUTTONDBLCLK: down(TMouseButton::mbMiddle, true); break;
    case WM_LBUTTONUP: up(TMouseButton::mbLeft); break;
    case WM_RBUTTONUP: up(TMouseButton::mbRight); break;
    case WM_MBUTTONUP: up(TMouseButton::mbMiddle); break;
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    default: break;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage&) {}

// ---- TWinControl ----

int TWinControl::nextId_ = 100;

namespace {
// The default procedures of our own window classes (DefWindowProcA, DefMDIChildProcA...): a control
// with another one is a system control, which paints and erases itself.
std::vector<WNDPROC>& OwnClassProcs() {
  // Starts with DefWindowProcA; CreateWnd adds the DefProc of each of our own classes the first
  // time it meets it.
  static std::vector<WNDPROC> procs{DefWindowProcA};
  return procs;
}
// Any non-null procedure missing from the list counts as a system class procedure; null never
// does.
bool IsSystemClassProc(WNDPROC proc) {
  const auto& own = OwnClassProcs();
  return proc && std::find(own.begin(), own.end(), proc) == own.end();
}
}  // namespace

// brush_ follows the control's colour and is used for WMEraseBkgnd and for the brush CNCtlColor
// returns.
TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
  brush_.SetColor(Color());
}

TWinControl::~TWinControl() {
  // Marked before the children go, so RemoveControl, called from each child's destructor, skips
  // realigning and CM_CONTROLLISTCHANGE on this dying parent.
  MarkDestroying();
  // Children go first; each takes itself out of the list.
  while (!controls_.empty()) delete controls_.back();
  // The children's windows went with the children, so only this control's own window is left here.
  DestroyHandle();
  // The screen's active control is cleared only when it points at this control; otherwise the
  // value is written back unchanged.
  if (Screen) Screen->activeControl_ = Screen->activeControl_ == this ? nullptr : Screen->activeControl_;
}

// Returns the control bound to a window, or nullptr. The user data is trusted only after checking
// that the window belongs to this process and that its class procedure is StdWndProc.
TWinControl* TWinControl::FindControl(HWND window) {
  if (!window) return nullptr;
  // Only our own windows hold a control in their user data: other windows (helper windows, system
  // dialogs, windows of other programs) keep whatever they like there.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() ||
      reinterpret_cast<WNDPROC>(GetClassLongPtrA(window, GCLP_WNDPROC)) != StdWndProc)
    return nullptr;
  return reinterpret_cast<TWinControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// A new window's first messages arrive inside CreateWindowExA, before the user data is set.
// FindControl then returns nullptr, and the control is taken from creatingControl.
LRESULT CALLBACK TWinControl::StdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* control = FindControl(hwnd);
  // creatingControl is cleared as soon as it is taken, so only the first window created after
  // CreateWnd sets it is bound to that control. handle_ is set here, so handlers of WM_CREATE and
  // similar messages already see the window.
  if (!control && creatingControl) {
    control = creatingControl;
    creatingControl = nullptr;
    control->handle_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  // Windows with no control, such as one whose user data DestroyWnd cleared, get the plain default
  // procedure.
  if (!control) return DefWindowProcA(hwnd, msg, wParam, lParam);
  TMessage m{msg, wParam, lParam, 0};
  try {
    control->WindowProc(m);
  } catch (...) {
    // No exception may cross the system's code: it is shown, and the message ends here.
    try {
      if (Application) Application->HandleException(control);
    } catch (...) {
    }
  }
  // After an exception, Result is whatever the handler had set before throwing, otherwise 0.
  return m.Result;
}

// Defaults for a child window, which subclasses extend. Parent()->Handle() creates the parent's
// window when it has none. The height goes through WindowHeight, as in SetBounds, so creation and
// later moves use the same figure.
void TWinControl::CreateParams(TCreateParams& p) {
  p.Caption = GetText();
  p.Style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (Visible()) p.Style |= WS_VISIBLE;
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (TabStop()) p.Style |= WS_TABSTOP;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = WindowHeight(height_);
  if (Parent()) p.WndParent = Parent()->Handle();
}

// Does nothing when a window exists. Otherwise the parent's window is made first, and the parent's
// CreateHandle then makes the windows of all its children, this one included.
void TWinControl::CreateHandle() {
  if (handle_) return;
  if (Parent()) {
    Parent()->HandleNeeded();
    // Making the parent's window made this one too, with the parent's other children: a second
    // window would be left behind, getting this control's messages and never painted itself.
    if (handle_) return;
  }
  // A zero anchorSize_ makes the first AlignChildren only record the client size, without moving
  // anchored children.
  anchorSize_ = {};  // anchoring starts from the new window's client size
  CreateWnd();
  // Children get their windows with the parent, in z-order.
  std::vector<TControl*> children = controls_;
  // Walks a copy, so handlers run while a child window is created cannot disturb the loop by
  // changing controls_.
  for (TControl* c : children)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->CreateHandle();
  // Lays out the children once every window has its real size.
  AlignChildren();
}

// Each class name is registered once per process. The static map keeps, for each name, the default
// procedure that DefaultHandler falls back to, which becomes defWndProc_.
void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // A child style without a parent window is refused before any class is registered.
  if ((p.Style & WS_CHILD) && !p.WndParent)
    throw EProgrammingError(FmtLoadStr(kNoParentWindow, {Name()}));

  // One registered class per class name; a system class is copied with our procedure in front.
  static std::map<std::string, WNDPROC> classes;
  // A system class gets its own copy under a prefixed name, for example "Mv.BUTTON" for "BUTTON",
  // so the system class itself stays untouched.
  std::string className = p.SystemClass.empty() ? p.WinClassName : "Mv." + p.SystemClass;
  auto it = classes.find(className);
  if (it == classes.end()) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    WNDPROC def = p.DefProc ? p.DefProc : DefWindowProcA;
    // An own class with a non-default DefProc is added to OwnClassProcs, so IsSystemClassProc does
    // not treat it as a system class.
    if (p.SystemClass.empty() && IsSystemClassProc(def)) OwnClassProcs().push_back(def);
    if (!p.SystemClass.empty()) {
      // With a null instance, GetClassInfoExA looks up the system classes. The class's procedure
      // becomes the default, and StdWndProc is put in front of it.
      if (!GetClassInfoExA(nullptr, p.SystemClass.c_str(), &wc))
        throw EOutOfResources(FmtLoadStr(kCreateWindowFailed, {p.SystemClass}));
      def = wc.lpfnWndProc;
      wc.cbSize = sizeof(wc);
    } else {
      wc.style = p.ClassStyle;
      wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    }
    wc.lpfnWndProc = StdWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className.c_str();
    // No class background brush: own classes erase with brush_ in WMEraseBkgnd, and system classes
    // erase through their own procedure.
    wc.hbrBackground = nullptr;
    // A class that is already registered under this name is accepted and only recorded in the map.
    if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      throw EOutOfResources(FmtLoadStr(kCreateWindowFailed, {className}));
    // The map stores the default procedure, not StdWndProc, which every one of these classes
    // shares.
    it = classes.emplace(className, def).first;
  }
  defWndProc_ = it->second;

  // Child windows get ids counting up from nextId_, which starts at 100; ReflectToChild finds a
  // WM_MEASUREITEM sender by this id. Top-level windows get none, because for them this argument
  // is a menu.
  HMENU id = (p.Style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId_++)) : nullptr;
  // creatingControl is cleared on every path after the call, so a failed creation never leaves it
  // for the next window's first message.
  creatingControl = this;
  HWND hwnd = nullptr;
  try {
    hwnd = CreateWindowHandle(p, className, id);
  } catch (...) {
    creatingControl = nullptr;
    throw;
  }
  creatingControl = nullptr;
  // StdWndProc may already have set handle_ from an early message, so it is cleared before
  // throwing.
  if (!hwnd) {
    handle_ = nullptr;
    throw EOutOfResources(FmtLoadStr(kCreateWindowFailed, {Name()}));
  }
  handle_ = hwnd;
  // The control's font goes to the window at once. The bounds are then read back, so left_ to
  // height_ hold what the system actually made.
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), 0);
  UpdateBoundsFromWindow();
}

HWND TWinControl::CreateWindowHandle(const TCreateParams& p, const std::string& className, HMENU id) {
  return CreateWindowExA(p.ExStyle, className.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y, p.Width, p.Height,
                         p.WndParent, id, GetModuleHandleA(nullptr), nullptr);
}

void TWinControl::DestroyWindowHandle(HWND window) { DestroyWindow(window); }

// Children's windows are destroyed before the parent's, deepest first, each through its own
// DestroyWnd.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
}

// Does nothing without a window. The text is saved because GetText reads the window while it
// exists and text_ afterwards.
void TWinControl::DestroyWnd() {
  if (!handle_) return;
  text_ = GetText();  // the text lives in the window until now
  HWND hwnd = handle_;
  // From here on the class's own procedure alone handles the window's last messages.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  // With the user data cleared and the class default restored as the procedure, the window's last
  // messages (WM_DESTROY, WM_NCDESTROY) never reach a control.
  if (defWndProc_) SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defWndProc_));
  // handle_ is cleared before DestroyWindow, so nothing run from here on sees a window that is
  // being destroyed.
  handle_ = nullptr;
  if (GetCapture() == hwnd) ReleaseCapture();
  DestroyWindowHandle(hwnd);
}

// Rebuilds this window and its children's windows from fresh CreateParams, and does nothing
// without a window. Focus is given back only if the control had it and can still take it.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  bool hadFocus = Focused();
  DestroyHandle();
  CreateHandle();
  if (hadFocus && CanFocus()) ::SetFocus(handle_);
}

// Every caller that needs the HWND may set off the whole creation chain, parents included.
HWND TWinControl::Handle() {
  if (!handle_) CreateHandle();
  return handle_;
}

// Makes left_, top_, width_ and height_ match the real window. Does nothing without a window.
void TWinControl::UpdateBoundsFromWindow() {
  if (!handle_) return;
  RECT r;
  GetWindowRect(handle_, &r);
  // A child window's screen rectangle is mapped into its parent's client coordinates; a top-level
  // window keeps screen coordinates.
  if (HWND parent = GetParent(handle_); parent && (GetWindowLongA(handle_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  TRect old = BoundsRect();
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
  // A new size re-lays out the children and fires Resize; a move alone does neither.
  if (old.Width() != width_ || old.Height() != height_) {
    AlignChildren();
    Resize();
  }
  // An aligned control that moved asks its parent to realign, except while the parent is aligning,
  // since that pass is what moved it.
  if (old != BoundsRect() && Parent() && Align() != TAlign::alNone && !Parent()->aligning_) Parent()->Realign();
}

// Without a window, the values are stored and the children aligned. With one, the move goes to the
// system, and the bounds are read back from the window.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (!handle_) {
    TControl::SetBounds(left, top, width, height);
    AlignChildren();
    return;
  }
  width = std::max(Constraints.ClampWidth(width), 0);
  height = std::max(Constraints.ClampHeight(height), 0);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // SWP_NOZORDER keeps the control's place in the z-order.
  SetWindowPos(handle_, nullptr, left, top, width, WindowHeight(height), SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateBoundsFromWindow();
}

// A windowed control repaints through its own window, so unlike TControl's version the parent is
// not invalidated.
void TWinControl::BoundsChanged(const TRect& old) {
  // Without a window: the parent realigns, and a new size is reported.
  if (Parent() && Align() != TAlign::alNone) Parent()->Realign();
  if (old.Width() != width_ || old.Height() != height_) Resize();
}

// With a window, the system's client rectangle (origin 0,0) is used, which leaves out borders and
// frame.
TRect TWinControl::ClientRect() const {
  if (handle_) {
    RECT r;
    GetClientRect(handle_, &r);
    return {r.left, r.top, r.right, r.bottom};
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() const {
  if (handle_) {
    POINT p{0, 0};
    ::ClientToScreen(handle_, &p);
    return {p.x, p.y};
  }
  return TControl::ClientOrigin();
}

// Without a window nothing shows. IsWindowVisible also takes the ancestors' visibility into
// account.
bool TWinControl::Showing() const {
  if (handle_) return IsWindowVisible(handle_) != FALSE;
  return false;
}

// SW_SHOWNA shows the window without activating it.
void TWinControl::VisibleChanged() {
  if (handle_) ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
  if (Parent() && Align() != TAlign::alNone) Parent()->Realign();
}

void TWinControl::SetEnabled(bool enabled) {
  if (enabled == Enabled()) return;
  TControl::SetEnabled(enabled);
  if (handle_) EnableWindow(handle_, enabled);
}

// Without a window, the stored text_ is returned.
std::string TWinControl::GetText() const {
  if (!handle_) return text_;
  int n = GetWindowTextLengthA(handle_);
  // One extra byte holds the terminator. The string is then cut to the count actually copied, and
  // a negative count is treated as 0.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  n = GetWindowTextA(handle_, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(n, 0)));
  return s;
}

void TWinControl::SetTextValue(const std::string& text) {
  text_ = text;
  if (handle_) SetWindowTextA(handle_, text.c_str());
}

// The window is told about the font and redraws (lParam TRUE). Each child then gets
// CM_PARENTFONTCHANGED, and children following the parent copy the font and pass it further down.
void TWinControl::FontChanged() {
  if (handle_) SendMessageA(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
  for (TControl* c : controls_) c->Perform(CM_PARENTFONTCHANGED);
  TControl::FontChanged();
}

// brush_ takes the new colour before the children hear of it, and the whole window is repainted.
void TWinControl::ColorChanged() {
  brush_.SetColor(Color());
  for (TControl* c : controls_) c->Perform(CM_PARENTCOLORCHANGED);
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
  TControl::ColorChanged();
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, !(ControlStyle & csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

// A new control goes on top of the z-order.
void TWinControl::InsertControl(TControl* control) {
  control->parent_ = this;
  controls_.push_back(control);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // Last in the tab order.
    int last = -1;
    // A new windowed child's tabRank_ is one more than the highest rank among its windowed
    // siblings; siblings ranked 0 and 2 give it 3.
    for (TControl* c : controls_)
      if (auto* sibling = dynamic_cast<TWinControl*>(c); sibling && sibling != w) last = std::max(last, sibling->tabRank_);
    w->tabRank_ = last + 1;
    // When this parent has a window, an existing child window is moved under it; otherwise the
    // child's window is made now.
    if (handle_) {
      if (w->handle_) ::SetParent(w->handle_, handle_);
      else w->CreateHandle();
    }
  }
  // Font and colour are inherited at once when the child follows its parent.
  if (control->parentFont_) control->ParentFontChanged();
  if (control->parentColor_) control->ParentColorChanged();
  if (control->Align() != TAlign::alNone) Realign();
  else control->Invalidate();
  // Handlers receive the control in WParam, and TRUE in LParam for an insertion.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), TRUE);
}

// A control that is not a child is ignored.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  // Invalidated while parent_ is still set, so the parent repaints the area the control leaves.
  control->Invalidate();
  if (mouseControl_ == control) mouseControl_ = nullptr;
  controls_.erase(it);
  // The child's window is destroyed. The control lives on without one, and InsertControl makes a
  // new window when it is inserted again.
  if (auto* w = dynamic_cast<TWinControl*>(control)) w->DestroyHandle();
  control->parent_ = nullptr;
  if (!Destroying()) {
    if (control->Align() != TAlign::alNone) Realign();
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), FALSE);
  }
}

// Depth first: a child's descendants get the message before the child itself. A copy of the list
// is walked, so handlers may change controls_.
void TWinControl::Broadcast(UINT msg, WPARAM wParam, LPARAM lParam) {
  std::vector<TControl*> children = controls_;
  for (TControl* c : children) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->Broadcast(msg, wParam, lParam);
    c->Perform(msg, wParam, lParam);
  }
}

// True for this control itself too, since the walk starts at the given control.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* c = control; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Searches from the top of the z-order down, with p in this control's client coordinates. Windowed
// children are skipped unless allowWinControls is set, and disabled ones unless allowDisabled is
// set.
TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled, bool allowWinControls) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    bool windowed = dynamic_cast<TWinControl*>(c) != nullptr;
    if (windowed && !allowWinControls) continue;
    if (c->Visible() && (c->Enabled() || allowDisabled) && c->BoundsRect().Contains(p)) return c;
  }
  return nullptr;
}

// A nesting counter: only the call that releases the last disable realigns, and calls at zero do
// nothing.
void TWinControl::EnableAlign() {
  if (alignDisabled_ > 0 && --alignDisabled_ == 0) Realign();
}

void TWinControl::Realign() { AlignChildren(); }

// Anchored children are moved first, then aligned children are laid out. Nothing happens while
// alignment is disabled, already running, or the control is being destroyed.
void TWinControl::AlignChildren() {
  if (alignDisabled_ || aligning_ || Destroying()) return;
  if (handle_) {
    // Anchored children follow the change of the client size.
    TRect c = ClientRect();
    TSize now{c.Width(), c.Height()};
    // A zero anchorSize_ (no window yet, or one just created) only records the size.
    if (anchorSize_.cx > 0 || anchorSize_.cy > 0) {
      const int dx = now.cx - anchorSize_.cx, dy = now.cy - anchorSize_.cy;
      if (dx || dy) {
        std::vector<TControl*> children = controls_;
        for (TControl* ch : children) {
          if (ch->Align() != TAlign::alNone) continue;
          TRect r = ch->BoundsRect();
          auto follow = [](int& lo, int& hi, bool anchoredLo, bool anchoredHi, int d) {
            // Both edges anchored stretches the child, far edge only moves it, near edge only
            // leaves it, and neither moves it by half. For a client widening from 100 to 140 (dx
            // 40), the far-edge-only child moves 40 and the unanchored one moves 20. Half of an
            // odd delta rounds toward zero.
            if (anchoredHi && anchoredLo) hi += d;
            else if (anchoredHi) { lo += d; hi += d; }
            else if (!anchoredLo) { lo += d / 2; hi += d / 2; }  // neither: stays centred
          };
          follow(r.Left, r.Right, ch->Anchors & akLeft, ch->Anchors & akRight, dx);
          follow(r.Top, r.Bottom, ch->Anchors & akTop, ch->Anchors & akBottom, dy);
          if (r != ch->BoundsRect()) ch->SetBoundsRect(r);
        }
      }
    }
    // The recorded size is the base for the next change.
    anchorSize_ = now;
  }
  bool any = std::any_of(controls_.begin(), controls_.end(),
                         [](TControl* c) { return c->Align() != TAlign::alNone; });
  if (!any) return;
  // aligning_ stays set until the restorer leaves scope. Children's SetBounds calls that come back
  // here through UpdateBoundsFromWindow therefore return at once.
  TValueRestorer aligning(aligning_, true);
  TRect r = ClientRect();
  // AdjustClientRect lets a subclass shrink the area given to aligned children.
  AdjustClientRect(r);
  AlignControls(nullptr, r);
}

// Aligned children take the edges in the order top, bottom, left, right, then the client; each
// group keeps the children's z-order.
void TWinControl::AlignControls(TControl*, TRect& r) {
  // Each aligned child takes a strip off r. With client 0,0,300,200, a top child of height 30 gets
  // 0,0,300,30 and r.Top becomes 30. A left child of width 50 then gets 0,30,50,170, and a client
  // child gets 50,30,250,170. Hidden children are skipped, and every alClient child gets the same
  // rest.
  for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    std::vector<TControl*> children = controls_;
    for (TControl* c : children) {
      if (c->Align() != a || !c->Visible()) continue;
      int w = c->Width(), h = c->Height();
      switch (a) {
        // The strip is cut by the height read back after SetBounds, so constraints that changed
        // the size are respected.
        case TAlign::alTop: c->SetBounds(r.Left, r.Top, r.Width(), h); r.Top += c->Height(); break;
        case TAlign::alBottom:
          c->SetBounds(r.Left, r.Bottom - h, r.Width(), h);
          r.Bottom -= c->Height();
          break;
        case TAlign::alLeft: c->SetBounds(r.Left, r.Top, w, r.Height()); r.Left += c->Width(); break;
        case TAlign::alRight:
          c->SetBounds(r.Right - w, r.Top, w, r.Height());
          r.Right -= c->Width();
          break;
        case TAlign::alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  }
}

// While parentCtl3D_ is set, the parent's value is used, recursively.
bool TWinControl::Ctl3D() const {
  if (parentCtl3D_ && Parent()) return Parent()->Ctl3D();
  return ctl3D_;
}

// Compares with the effective old value, so changing only the source gives no notification.
// Broadcast lets children that follow their parent react.
void TWinControl::SetCtl3D(bool v) {
  bool old = Ctl3D();
  ctl3D_ = v;
  parentCtl3D_ = false;
  if (old != v) {
    Perform(CM_CTL3DCHANGED);
    Broadcast(CM_CTL3DCHANGED);  // children that follow their parent
  }
}

void TWinControl::SetParentCtl3D(bool v) {
  bool old = Ctl3D();
  parentCtl3D_ = v;
  if (old != Ctl3D()) {
    Perform(CM_CTL3DCHANGED);
    Broadcast(CM_CTL3DCHANGED);
  }
}

// Ranks decide the order. stable_sort keeps z-order between equal ranks.
std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  // A child being freed is out of the tab order already.
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && !w->Destroying()) list.push_back(w);
  std::stable_sort(list.begin(), list.end(), [](TWinControl* a, TWinControl* b) { return a->tabRank_ < b->tabRank_; });
  return list;
}

// The position in the parent's tab list, or -1 without a parent or while the control is being
// destroyed.
int TWinControl::TabOrder() const {
  if (!Parent()) return -1;
  std::vector<TWinControl*> v = Parent()->TabList();
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

// Renumbers every sibling 0..n-1, with the order clamped to the list without this control. With
// two other siblings, asking for 10 puts it at 2, last.
void TWinControl::SetTabOrder(int order) {
  if (!Parent()) return;
  std::vector<TWinControl*> v = Parent()->TabList();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  order = std::clamp(order, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + order, this);
  for (size_t i = 0; i < v.size(); ++i) v[i]->tabRank_ = static_cast<int>(i);
}

// Every ancestor must be visible and enabled. A window is not required.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// Inside a form, the form records the control as active first. An inactive form hands over the
// focus later, when it is activated.
void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation(LoadResString(kCannotFocus));
  if (TCustomForm* form = ParentForm(); form && form != this) {
    form->SetActiveControl(this);
    if (!form->Active()) return;  // the form gives it the focus when it is activated
  }
  ::SetFocus(Handle());
}

// Pre-order: each control comes before its own children, so tabbing goes through a container's
// contents right after the container.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* c : TabList()) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

// Walks the flattened tab order with wrap-around and stops when it comes back to current.
TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop) const {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const int n = static_cast<int>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  // When current is not in the list, going forward starts from n-1 so the first step lands on
  // index 0, and going backward starts from 0 so it lands on n-1.
  int start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
  for (int step = 1; step <= n; ++step) {
    // Adding n before the second modulo keeps the index positive: with n 4, start 0, going
    // backward gives -1, which becomes 3.
    int i = ((start + (goForward ? step : -step)) % n + n) % n;
    TWinControl* c = list[static_cast<size_t>(i)];
    if (c == current) break;
    if ((!checkTabStop || c->TabStop()) && c->CanFocus()) return c;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, goForward, checkTabStop)) next->SetFocus();
}

// Paints graphic children in z-order, so later ones land on top of earlier ones.
void TWinControl::PaintControls(TCanvas& canvas) {
  HDC dc = canvas.Handle();
  for (TControl* c : controls_) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->Visible()) continue;
    RECT clip{};
    // Children wholly outside the clip box are skipped; when the box is empty, the test is
    // skipped.
    if (GetClipBox(dc, &clip) != NULLREGION) {
      TRect r;
      if (!IntersectRect(r, g->BoundsRect(), {clip.left, clip.top, clip.right, clip.bottom})) continue;
    }
    // Each child's clip and origin changes are undone when saved leaves scope, so the next child
    // starts from the parent's state. The viewport origin puts the child's own 0,0 at its
    // top-left.
    TSavedDC saved(dc);
    IntersectClipRect(dc, g->Left(), g->Top(), g->Left() + g->Width(), g->Top() + g->Height());
    SetViewportOrgEx(dc, g->Left(), g->Top(), nullptr);
    TCanvasContext attached(g->canvas_, dc);
    g->Paint();
  }
}

// Mouse messages go to the child holding the parent's capture, otherwise to the topmost windowless
// child under the point.
void TWinControl::WndProc(TMessage& m) {
  // Mouse messages over a graphic child (or while one holds the capture) go to that child.
  if (IsMouseMessage(m.Msg) && m.Msg != WM_MOUSEWHEEL) {
    // Pointer moves are reported to the application in screen coordinates before any routing.
    if (m.Msg == WM_MOUSEMOVE && Application) {
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (handle_) ::ClientToScreen(handle_, &p);
      Application->MouseMoved(handle_, {p.x, p.y});
    }
    TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    TControl* target = mouseControl_ ? mouseControl_ : ControlAtPos(p);
    if (target && target != this) {
      TMessage cm = m;
      // The point is made relative to the target. MAKELPARAM keeps negative values as signed
      // 16-bit halves, which GET_X_LPARAM reads back.
      cm.LParam = MAKELPARAM(p.X - target->Left(), p.Y - target->Top());
      target->WindowProc(cm);
      m.Result = cm.Result;
      // The release of the right button still makes the window's context-menu request.
      if (m.Msg == WM_RBUTTONUP) DefaultHandler(m);
      return;
    }
  }
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_SIZE: WMSize(m); return;
    case WM_MOVE: WMMove(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: WMKeyDown(m); return;
    case WM_KEYUP:
    case WM_SYSKEYUP: WMKeyUp(m); return;
    case WM_CHAR: WMChar(m); return;
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_MOUSEWHEEL: WMMouseWheel(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    // LParam is the window gaining the capture. A drag or a press only ends when that window is
    // another one.
    case WM_CAPTURECHANGED:
      if (TDragManager::Active() && reinterpret_cast<HWND>(m.LParam) != handle_) TDragManager::Cancel();
      // Someone else took the mouse: a graphic child's press ends here.
      if (mouseControl_ && reinterpret_cast<HWND>(m.LParam) != handle_) {
        // CM_CANCELMODE tells the child its press was cut off, so it can drop any pressed state.
        TControl* c = mouseControl_;
        mouseControl_ = nullptr;
        c->inClickDown_ = false;
        c->Perform(CM_CANCELMODE);
      }
      break;
    // Parent notifications are sent back to the child control that caused them.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: ReflectToChild(m); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(m); return;
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORBTN:
    case CN_CTLCOLORSTATIC: CNCtlColor(m); return;
    default: break;
  }
  TControl::WndProc(m);
}

// Messages from CM_BASE upward are the framework's own and have no system default. Without a
// window nothing is called.
void TWinControl::DefaultHandler(TMessage& m) {
  if (!handle_ || m.Msg >= CM_BASE) return;  // our own notifications have no default handling
  m.Result = CallWindowProcA(defWndProc_ ? defWndProc_ : DefWindowProcA, handle_, m.Msg, m.WParam, m.LParam);
}

// Finds the window that sent the notification; each message carries it in a different place.
void TWinControl::ReflectToChild(TMessage& m) {
  HWND child = nullptr;
  switch (m.Msg) {
    case WM_NOTIFY: child = reinterpret_cast<NMHDR*>(m.LParam)->hwndFrom; break;
    case WM_DRAWITEM: child = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem; break;
    case WM_MEASUREITEM:
      child = handle_ ? GetDlgItem(handle_, static_cast<int>(reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam)->CtlID))
                      : nullptr;
      break;
    // For WM_COMMAND, scroll and WM_CTLCOLOR* messages, LParam is the child's window.
    default: child = reinterpret_cast<HWND>(m.LParam); break;
  }
  // The sender is ignored when it is not one of our controls or is this window itself, as when a
  // WM_COMMAND from a menu arrives with LParam 0. The message then takes the normal path.
  TWinControl* control = child && child != handle_ ? FindControl(child) : nullptr;
  if (control) {
    // The child gets CN_BASE plus the original message: a button's WM_COMMAND reaches the button
    // as CN_BASE + WM_COMMAND.
    m.Result = control->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  TControl::WndProc(m);
}

// The child answers its own colour request: text and background colours go into the device
// context, and brush_, owned by the control, paints the rest.
void TWinControl::CNCtlColor(TMessage& m) {
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  SetTextColor(dc, ColorToRGB(Font().Color()));
  SetBkColor(dc, ColorToRGB(Color()));
  m.Result = reinterpret_cast<LRESULT>(brush_.Handle());
}

// Own classes with graphic children paint only those children here. Their background comes from
// WM_ERASEBKGND. Everything else goes to the class procedure.
void TWinControl::WMPaint(TMessage& m) {
  // A plain windowed control only paints its graphic children over what its class paints.
  bool graphics = std::any_of(controls_.begin(), controls_.end(),
                              [](TControl* c) { return dynamic_cast<TGraphicControl*>(c); });
  if (!graphics || IsSystemClassProc(defWndProc_)) {
    DefaultHandler(m);
    return;
  }
  TPaintScope paint(handle_);
  TCanvas canvas;
  TCanvasContext attached(canvas, paint);
  PaintControls(canvas);
}

// System classes erase themselves. Own classes fill the client area with brush_ unless opaque.
void TWinControl::WMEraseBkgnd(TMessage& m) {
  if (IsSystemClassProc(defWndProc_)) {
    DefaultHandler(m);
    return;
  }
  if (!(ControlStyle & csOpaque)) {
    RECT r;
    GetClientRect(handle_, &r);
    FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_.Handle());
  }
  // A result of 1 reports the background as erased, so the system does not erase it again.
  m.Result = 1;
}

// The class procedure runs first; the new size is then read back, which re-lays out the children
// and fires Resize.
void TWinControl::WMSize(TMessage& m) {
  DefaultHandler(m);
  UpdateBoundsFromWindow();
}

void TWinControl::WMMove(TMessage& m) {
  DefaultHandler(m);
  UpdateBoundsFromWindow();
}

// The screen's active form and control are updated, and the form's focused control too unless it
// already points here. OnEnter fires after the default handling.
void TWinControl::WMSetFocus(TMessage& m) {
  if (Screen) Screen->SetActive(ParentForm(), this);
  if (TCustomForm* form = ParentForm(); form && form != this && form->ActiveControl() != this)
    form->SetFocusedControl(this);
  DefaultHandler(m);
  DoEnter();
}

// OnExit fires after the class procedure has handled the loss of focus.
void TWinControl::WMKillFocus(TMessage& m) {
  DefaultHandler(m);
  DoExit();
}

void TWinControl::DoEnter() { Fire(OnEnter, this); }
void TWinControl::DoExit() { Fire(OnExit, this); }

// Key events: the form sees them first when it previews keys; a handler that clears the key stops
// the default handling.
void TWinControl::WMKeyDown(TMessage& m) {
  // The key is passed by reference. The form's handler runs first when it previews keys, then the
  // control's. A handler that sets it to 0 ends the message.
  WORD key = static_cast<WORD>(m.WParam);
  TShiftState shift = KeyboardShiftState();
  if (!(ControlStyle & csNoStdEvents)) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview) {
      Fire(form->OnKeyDown, form, key, shift);
      if (key == 0) return;
    }
    KeyDown(key, shift);
    if (key == 0) return;
    // A handler may replace the key; the replacement is written back, so the class procedure sees
    // it.
    m.WParam = key;
  }
  DefaultHandler(m);
}

void TWinControl::WMKeyUp(TMessage& m) {
  WORD key = static_cast<WORD>(m.WParam);
  TShiftState shift = KeyboardShiftState();
  if (!(ControlStyle & csNoStdEvents)) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview) {
      Fire(form->OnKeyUp, form, key, shift);
      if (key == 0) return;
    }
    KeyUp(key, shift);
    if (key == 0) return;
    m.WParam = key;
  }
  DefaultHandler(m);
}

// Only the low 8 bits of the character reach the handlers.
void TWinControl::WMChar(TMessage& m) {
  char key = static_cast<char>(m.WParam);
  if (!(ControlStyle & csNoStdEvents)) {
    TCustomForm* form = ParentForm();
    if (form && form != this && form->KeyPreview) {
      Fire(form->OnKeyPress, form, key);
      if (key == 0) return;
    }
    KeyPress(key);
    if (key == 0) return;
    // Written back through unsigned char, so codes above 127 do not sign-extend into WParam.
    m.WParam = static_cast<unsigned char>(key);
  }
  DefaultHandler(m);
}

void TWinControl::KeyDown(WORD& key, TShiftState shift) { Fire(OnKeyDown, this, key, shift); }
void TWinControl::KeyUp(WORD& key, TShiftState shift) { Fire(OnKeyUp, this, key, shift); }
void TWinControl::KeyPress(char& key) { Fire(OnKeyPress, this, key); }

// A key from the message loop, before the window sees it: shortcuts of the form's actions, then the
// dialog keys that the control does not want for itself. Result 1 means the key is used up.
void TWinControl::CNKeyDown(TMessage& m) {
  // Result 1 tells the message loop the key is used up; 0 lets the window handle it.
  WORD key = static_cast<WORD>(m.WParam);
  TShiftState shift = KeyboardShiftState();
  TCustomForm* form = ParentForm();
  // A text box keeps its own editing keys (Ctrl+A selects its text, not the form's Select All).
  if (form && !TextBoxTakesKey(handle_, key, shift) && form->IsShortCut(key, shift)) {
    m.Result = 1;
    return;
  }
  if (m.Msg == CN_SYSKEYDOWN) {
    // Alt alone with a letter or digit: an accelerator of a control on the form (a label's).
    if (form && (shift & (ssAlt | ssCtrl)) == ssAlt && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) {
      // Alt without Ctrl, plus a letter or digit: every control on the form, depth first, is
      // offered the key as CM_DIALOGCHAR. The first that answers non-zero takes it.
      std::vector<TControl*> all;
      std::function<void(TWinControl*)> collect = [&](TWinControl* w) {
        for (int i = 0; i < w->ControlCount(); ++i) {
          all.push_back(w->Controls(i));
          if (auto* child = dynamic_cast<TWinControl*>(w->Controls(i))) collect(child);
        }
      };
      collect(form);
      for (TControl* c : all)
        if (c->Perform(CM_DIALOGCHAR, key) != 0) {
          m.Result = 1;
          return;
        }
    }
    // Other system keys stay with the window.
    return;
  }
  // Only tab, arrows, Return, Escape and Cancel can be dialog keys; any other key stays with the
  // window.
  switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL:
      break;
    default:
      return;
  }
  // A non-zero CM_WANTSPECIALKEY answer keeps the key for the control.
  if (Perform(CM_WANTSPECIALKEY, key, shift)) return;
  // Asked of the control itself: sent, the question went through the window hooks.
  LRESULT code = handle_ ? Perform(WM_GETDLGCODE, key, 0) : 0;
  // The dialog code can keep every key, just Tab, or the arrows; VK_LEFT to VK_DOWN is the range
  // of the four arrow codes.
  if (code & DLGC_WANTALLKEYS) return;
  if (key == VK_TAB && (code & DLGC_WANTTAB)) return;
  if (key >= VK_LEFT && key <= VK_DOWN && (code & DLGC_WANTARROWS)) return;
  // Otherwise the form handles the key as a dialog key, and a non-zero answer uses the key up.
  if (form && form->Perform(CM_DIALOGKEY, key, shift)) m.Result = 1;
}

// Only the client area of this window is handled here; other hit codes and windows go to the class
// procedure.
void TWinControl::WMSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && LOWORD(m.LParam) == HTCLIENT && Screen) {
    TCursor cursor = Screen->Cursor();
    // A screen-wide cursor other than crDefault wins. Otherwise the cursor of the child under the
    // pointer, disabled children included, is used, and failing that the control's own.
    if (cursor == crDefault) {
      POINT p;
      GetCursorPos(&p);
      ::ScreenToClient(handle_, &p);
      // Windowed children are not searched, since they get their own WM_SETCURSOR.
      TControl* c = ControlAtPos({p.x, p.y}, true);
      cursor = c && c->Cursor() != crDefault ? c->Cursor() : TControl::Cursor();
    }
    if (cursor != crDefault) {
      ::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// A handled wheel message returns 0 and goes no further.
void TWinControl::WMMouseWheel(TMessage& m) {
  POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  if (DoMouseWheel(KeysToShiftState(GET_KEYSTATE_WPARAM(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), {p.x, p.y})) {
    m.Result = 0;
    return;
  }
  DefaultHandler(m);
}

// The control clicked (a graphic child too) or the nearest parent with a menu opens its menu;
// PopupComponent is the control clicked. OnContextPopup of each control on the way may stop it.
void TWinControl::WMContextMenu(TMessage& m) {
  // Coordinates of -1,-1 mean the menu was asked for from the keyboard.
  TPoint screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  const bool byKey = screen.X == -1 && screen.Y == -1;
  // WParam is the window clicked. It counts only when it is one of our controls inside this one;
  // otherwise this control is the origin.
  TWinControl* origin = FindControl(reinterpret_cast<HWND>(m.WParam));
  if (!origin || !ContainsControl(origin)) origin = this;
  TControl* clicked = origin;
  // A mouse request takes the topmost enabled windowless child under the point, if there is one.
  if (!byKey)
    if (TControl* g = origin->ControlAtPos(origin->ScreenToClient(screen), false)) clicked = g;
  for (TControl* c = clicked; c; c = c->Parent()) {
    bool handled = false;
    // OnContextPopup receives the point in each control's own client coordinates, or -1,-1 for a
    // keyboard request.
    Fire(c->OnContextPopup, c, byKey ? TPoint{-1, -1} : c->ScreenToClient(screen), handled);
    if (handled) return;
    if (TPopupMenuBase* menu = c->PopupMenu()) {
      // A keyboard request opens at the centre of the clicked control: for an 80x20 control,
      // client point 40,10 converted to screen.
      if (byKey) screen = clicked->ClientToScreen({clicked->Width() / 2, clicked->Height() / 2});
      menu->PopupComponent = clicked;
      menu->Popup(screen.X, screen.Y);
      return;
    }
  }
  // No menu anywhere: a system control shows its own; our windows would only pass the request to
  // parents that have just been asked.
  if (IsSystemClassProc(defWndProc_)) DefaultHandler(m);
}

// True when the OnMouseWheel handler set handled; with no handler, handled stays false.
bool TWinControl::DoMouseWheel(TShiftState shift, int delta, TPoint mousePos) {
  bool handled = false;
  Fire(OnMouseWheel, this, shift, delta, mousePos, handled);
  return handled;
}

// When handle_ is still set at this last message, the window was destroyed without DestroyWnd,
// which clears handle_ first. The control forgets it, and Handle() makes a new one when asked.
void TWinControl::WMNCDestroy(TMessage& m) {
  DefaultHandler(m);
  if (handle_) {  // destroyed from outside (its parent window went): forget it
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    handle_ = nullptr;
  }
}

// ---- TCustomControl ----

// The canvas of a custom control: the paint context while painting, else a context of the window.
class TCustomControl::TControlCanvas : public TCanvas {
public:
  // Between paints it draws on a window context it owns; while painting it draws on the paint
  // context it is given.
  explicit TControlCanvas(TCustomControl& control) : control_(control) {}
  ~TControlCanvas() override { FreeContext(); }
  // Releases only a context the canvas got itself; the paint context belongs to TPaintScope.
  void FreeContext() {
    if (!own_) return;
    ReleaseContext();
    own_.reset();
  }
  // Drops any owned window context before taking the paint context; Paint(nullptr) detaches after
  // painting.
  void Paint(HDC dc) {
    FreeContext();
    SetHandle(dc);
  }

protected:
  // Takes a window context through control_.Handle(), which makes the window first if it has none.
  void CreateHandle() override {
    own_.emplace(control_.Handle());
    SetHandle(own_->Handle());
  }

private:
  TCustomControl& control_;
  std::optional<TWindowDC> own_;  // the window's context while not painting
};

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>(*this)) {}

// The context belongs to the window, so it is released before the window goes.
TCustomControl::~TCustomControl() {
  canvas_->FreeContext();
  DestroyHandle();
}

TCanvas& TCustomControl::Canvas() { return *canvas_; }

// The owned context is released before the window it came from is destroyed.
void TCustomControl::DestroyWnd() {
  canvas_->FreeContext();
  TWinControl::DestroyWnd();
}

void TCustomControl::Paint() { Fire(OnPaint, this); }

// Handle() makes sure a window exists for the paint scope.
void TCustomControl::WMPaint(TMessage&) {
  TPaintScope paint(Handle());
  canvas_->Paint(paint);
  // Detaches the paint context on every exit, a throwing Paint included, so the canvas never keeps
  // an ended paint context.
  TScopeExit detach([this] { canvas_->Paint(nullptr); });
  // Font and brush are reset from the control before every paint, so what a previous paint left on
  // the canvas does not carry over.
  canvas_->Font().Assign(Font());
  canvas_->Brush().SetColor(Color());
  Paint();
  PaintControls(*canvas_);
}

// ---- TGraphicControl ----

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}
// Graphic controls have no window; the parent's PaintControls attaches canvas_ to its paint
// context, with the origin at the control's top-left.
TGraphicControl::~TGraphicControl() = default;

// Runs only from the parent's PaintControls, while canvas_ is attached.
void TGraphicControl::Paint() { Fire(OnPaint, this); }
