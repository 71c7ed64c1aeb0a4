/*
 * The in-place editor base, the drop-down base, the hint window and the grid date reader. An
 * editor hosts itself in its container's window, appears over a cell through ShowAt and disappears
 * through Hide. Its message and key handlers pass navigation keys, the wheel and focus changes to
 * the container and drop edits the container forbids. ShowPopup installs a thread mouse hook held
 * in file-level state. A press outside the open pop-up closes it through ClosePopup, which removes
 * the hook, and the editor and pop-up destructors also close or unhook when they are the hooked
 * pair.
 */
#include "grids/InplaceEdit.h"

#include <oleauto.h>
#include <windowsx.h>

#include <algorithm>
#include <ctime>

#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/Forms.h"
#include "classlib/WinGuards.h"

namespace {

// The drop-down that the thread's mouse hook serves; one at a time.
HHOOK popupHook = nullptr;
// Set by ShowPopup; cleared by ClosePopup and by the pop-up's destructor.
TgxInplacePopupControl* hookPopup = nullptr;

// Client and non-client presses and double clicks count; moves and releases never close a pop-up.
bool IsButtonDownMessage(WPARAM msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK PopupMouseHook(int code, WPARAM wParam, LPARAM lParam) {
  // The handle is copied first: ClosePopup inside the lambda removes the hook and clears
  // popupHook, yet CallNextHookEx still needs it.
  HHOOK hook = popupHook;
  LRESULT swallowed = GuardCallback<LRESULT>(
      [&]() -> LRESULT {
        if (code < 0 || !hookPopup || !IsButtonDownMessage(wParam)) return 0;
        auto* info = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
        TgxInplacePopupControl* popup = hookPopup;
        RECT r{};
        // Without a handle r stays empty, so every press counts as outside.
        if (popup->HandleAllocated()) GetWindowRect(popup->Handle(), &r);
        if (PtInRect(&r, info->pt)) return 0;
        TgxInplaceEdit* editor = popup->Editor();
        // Closed before the editor test; returning 1 keeps the system from delivering the press,
        // so a press on the editor's button closes the list without also reaching the editor.
        popup->ClosePopup(true);
        if (!editor || !editor->HandleAllocated()) return 0;
        POINT p = info->pt;
        ScreenToClient(editor->Handle(), &p);
        return editor->IsMouseOnEditor({p.x, p.y}) ? 1 : 0;
      },
      0);
  if (swallowed) return 1;
  return CallNextHookEx(hook, code, wParam, lParam);
}

void RemovePopupHook() {
  if (popupHook) UnhookWindowsHookEx(popupHook);
  // Cleared even when no hook was set.
  popupHook = nullptr;
}

}  // namespace

// ---- TCustomgxContainer ----

TCustomgxContainer::TCustomgxContainer(TComponent* owner) : TCustomControl(owner) {}

void TCustomgxContainer::EditKeyDown(WORD& key, TShiftState shift) { Fire(OnKeyDown, this, key, shift); }

// ---- TgxInplaceEdit ----

TgxInplaceEdit::TgxInplaceEdit(TComponent* owner) : TWinControl(owner) {
  // The editor is flat and no tab stop; Tab is passed to the container instead.
  SetParentCtl3D(false);
  SetCtl3D(false);
  SetTabStop(false);
}

TgxInplaceEdit::~TgxInplaceEdit() {
  // An editor that owns the open drop-down closes it first, so the hook never outlives it.
  if (hookPopup && hookPopup->Editor() == this) hookPopup->ClosePopup(false);
}

// The free notification clears container_ through Notification. A null container keeps the current
// parent.
void TgxInplaceEdit::SetContainer(TCustomgxContainer* container) {
  if (container == container_) return;
  if (container_) container_->RemoveFreeNotification(this);
  container_ = container;
  if (container_) {
    container_->FreeNotification(this);
    SetParent(container_);
  }
}

void TgxInplaceEdit::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == container_) container_ = nullptr;
}

void TgxInplaceEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  // The window stays hidden until it is shown over a cell.
  if (!showing_) p.Style &= ~WS_VISIBLE;
}

// Without a container the editor cannot modify; GetReadOnly below reports false then.
bool TgxInplaceEdit::CanModify() { return container_ && container_->CanEditModify(); }

bool TgxInplaceEdit::GetReadOnly() { return container_ ? container_->IsEditReadOnly() : false; }

void TgxInplaceEdit::KillFocusRelay(TMessage& m) {
  // WParam names the window gaining focus; focus moving into the container itself is not reported
  // as a change.
  if (container_ && !(container_->HandleAllocated() && reinterpret_cast<HWND>(m.WParam) == container_->Handle()))
    container_->EditFocusChanged();
}

void TgxInplaceEdit::SetEditingText(const std::string& s) {
  if (CanModify()) SetText(s);
}

void TgxInplaceEdit::Reset() {
  // Clears the text and the error-restore flag even without a container; colour and font are only
  // taken from one.
  RestoreOnError = false;
  SetText("");
  if (!container_) return;
  // The screen may not show every colour: take the nearest one it can.
  COLORREF color = ColorToRGB(container_->GetEditColor());
  // Without a screen DC, or when the nearest colour is invalid, the container's colour is used
  // unchanged.
  if (const TWindowDC screen; screen.Handle()) {
    COLORREF nearest = GetNearestColor(screen, color);
    if (nearest != CLR_INVALID) color = nearest;
  }
  SetColor(static_cast<TColor>(color));
  Font().Assign(container_->GetEditFont());
}

bool TgxInplaceEdit::IsFlat() { return container_ ? container_->IsEditFlat() : false; }

bool TgxInplaceEdit::IsFocused() { return HandleAllocated() && GetFocus() == Handle(); }

bool TgxInplaceEdit::IsShowButtonAlways() { return container_ && container_->IsShowButtonAlways(); }

// The button always counts; the rest of the client area counts only with ClickTestsClient.
bool TgxInplaceEdit::IsMouseOnEditor(TPoint p) {
  if (IsButtonPoint(p)) return true;
  if (ClickTestsClient) return ClientRect().Contains(p);
  return false;
}

void TgxInplaceEdit::MouseClick(TPoint p) {
  if (!HandleAllocated() || !ClientRect().Contains(p)) return;
  // The press and release are sent synchronously, one after the other; points outside the client
  // area are ignored.
  SendMessageA(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
  SendMessageA(Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
}

// showing_ is cleared first, so a window recreated later starts hidden through CreateParams.
void TgxInplaceEdit::Hide() {
  showing_ = false;
  if (!HandleAllocated()) return;
  HWND h = Handle();
  if (IsWindowVisible(h)) {
    ValidateRect(h, nullptr);
    InvalidateRect(h, nullptr, FALSE);
    // The container area under the editor is invalidated so the cell repaints; MapWindowPoints
    // converts the rectangle's two corners from screen coordinates.
    if (container_ && container_->HandleAllocated()) {
      RECT r;
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, container_->Handle(), reinterpret_cast<POINT*>(&r), 2);
      InvalidateRect(container_->Handle(), &r, FALSE);
    }
  }
  // Hidden without redraw; the invalidation above drives the repaint.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW);
}

void TgxInplaceEdit::ShowAt(TRect r) {
  if (r.IsEmpty()) {
    Hide();
    return;
  }
  // The border style is set before the bounds. A single border grows the rectangle 1 pixel each
  // way, for example (10,10,60,30) to (9,9,61,31).
  if (container_) SetBorderStyle(container_->GetEditBorderStyle());
  if (GetBorderStyle() == 1) r.Inflate(1, 1);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
  AdjustEditRect();
  // Read before showing_ is set, so FirstShow runs only on the change from hidden, and not while
  // ShowGuard is set.
  const bool wasShowing = showing_;
  ShowWindow(Handle(), SW_SHOWNORMAL);
  showing_ = true;
  if (CanFocus()) ::SetFocus(Handle());
  SelectAll();
  if (!wasShowing && !ShowGuard) FirstShow();
}

int TgxInplaceEdit::PopupWidth(int w) {
  // For example, editor width 80 and w = 100 give 120; without auto width the editor's width is
  // returned.
  if (container_ && container_->IsEditAutoWidth()) return std::max(Width(), w + 20);
  return Width();
}

void TgxInplaceEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      // The form's focused control stays the container: the editor is a part of it.
      TCustomForm* form = ParentForm();
      // When the form refuses the container as focused control, default handling and OnEnter are
      // skipped, but the container and DoSetFocus still run.
      const bool accepted = !form || !container_ || form->SetFocusedControl(container_);
      if (accepted) {
        DefaultHandler(m);
        DoEnter();
      }
      if (container_) container_->EditFocusChanged();
      DoSetFocus();
      return;
    }
    case WM_KILLFOCUS: KillFocusRelay(m); break;
    case WM_LBUTTONDOWN:
      // The click that opened the editor and the next one make a double click.
      if (container_ && container_->IsImmediateEditor() && ClickTime != 0 &&
          GetMessageTime() - static_cast<LONG>(ClickTime) < static_cast<LONG>(GetDoubleClickTime()))
        m.Msg = WM_LBUTTONDBLCLK;
      ClickTime = 0;
      break;
    case WM_MOUSEWHEEL:
      if (container_) {
        // Any pending mode is cancelled, then the wheel is handled by the container and its result
        // returned.
        container_->Perform(CM_CANCELMODE);
        m.Result = container_->Perform(WM_MOUSEWHEEL, m.WParam, m.LParam);
        return;
      }
      break;
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
      // Keys are dropped once the focused cell has moved away from the edited one.
      if (container_ && container_->IsEditTargetChanged()) return;
      break;
    default: break;
  }
  // A double click on the button is treated as a press, so quick clicks on it each act as a click.
  if (m.Msg == WM_LBUTTONDBLCLK && IsButtonPoint({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)}))
    m.Msg = WM_LBUTTONDOWN;
  switch (m.Msg) {
    case WM_CLEAR:
    case WM_CUT:
    case WM_PASTE:
      // Clear, cut and paste are ignored unless the container allows modification.
      if (!CanModify()) return;
      break;
    case WM_GETDLGCODE:
      TWinControl::WndProc(m);
      if (container_ && container_->WantTabs()) m.Result |= DLGC_WANTTAB;
      return;
    case WM_KEYDOWN:
      // The Tab or Return that an editor passes on must not also beep or type.
      if (m.WParam == VK_TAB || m.WParam == VK_RETURN) SwallowPendingChar(Handle());
      break;
    // Swallowed: visibility is driven by ShowAt and Hide.
    case CM_SHOWINGCHANGED: return;
    default: break;
  }
  TWinControl::WndProc(m);
}

void TgxInplaceEdit::KeyDown(WORD& key, TShiftState shift) {
  if (container_) {
    // Keys handed to the container's KeyDown are zeroed so nothing else handles them.
    auto toContainer = [&] {
      container_->KeyDown(key, shift);
      key = 0;
    };
    switch (key) {
      case VK_UP:
      case VK_DOWN:
      case VK_PRIOR:
      case VK_NEXT:
      case VK_RETURN:
      case VK_ESCAPE:
        toContainer();
        return;
      case VK_TAB:
        // Alt+Tab is not passed on.
        if (!(shift & ssAlt)) {
          toContainer();
          return;
        }
        break;
      case VK_INSERT:
        if ((shift & (ssShift | ssCtrl | ssAlt)) == 0) {
          toContainer();
          return;
        }
        // Shift+Insert is dropped when the container forbids modification; other modified Insert
        // keys go on.
        if (shift == ssShift && !container_->CanEditModify()) key = 0;
        break;
      case VK_F2:
        container_->EditKeyDown(key, shift);
        // A container that leaves F2 unchanged moves the caret to the end; F2 never reaches the
        // base.
        if (key == VK_F2) CaretToEnd();
        key = 0;
        return;
      default: break;
    }
    if (key == VK_DELETE && !container_->CanEditModify()) key = 0;
    // Remaining keys reach the container's EditKeyDown before the base handler.
    if (key) container_->EditKeyDown(key, shift);
  }
  if (key) TWinControl::KeyDown(key, shift);
}

void TgxInplaceEdit::KeyUp(WORD& key, TShiftState shift) {
  if (container_) container_->KeyUp(key, shift);
  if (key) TWinControl::KeyUp(key, shift);
}

void TgxInplaceEdit::KeyPress(char& key) {
  if (container_) container_->KeyPress(key);
  const auto c = static_cast<unsigned char>(key);
  // A printable character the container does not accept is dropped with a beep.
  if (c >= 32 && !(container_ && container_->CanEditAcceptKey(key))) {
    key = 0;
    MessageBeep(0);
  }
  // Without modification rights backspace (8), Ctrl+V (22), Ctrl+X (24) and printable characters
  // are dropped.
  if ((key == 8 || key == 22 || key == 24 || static_cast<unsigned char>(key) >= 32) && !CanModify()) key = 0;
  // Escape and Tab are never typed.
  if (key == 27 || key == 9) key = 0;
  if (key) TWinControl::KeyPress(key);
}

void TgxInplaceEdit::DblClick() {
  TWinControl::DblClick();
  if (container_) container_->DblClick();
}

// ---- TgxInplacePopupControl ----

TgxInplacePopupControl::TgxInplacePopupControl(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
}

TgxInplacePopupControl::~TgxInplacePopupControl() {
  if (hookPopup == this) {
    RemovePopupHook();
    hookPopup = nullptr;
  }
}

// Null whenever no hook is installed.
TgxInplacePopupControl* TgxInplacePopupControl::ActivePopup() { return popupHook ? hookPopup : nullptr; }

void TgxInplacePopupControl::SetEditor(TgxInplaceEdit* editor) {
  if (editor == editor_) return;
  if (editor_) editor_->RemoveFreeNotification(this);
  editor_ = editor;
  if (editor_) editor_->FreeNotification(this);
}

void TgxInplacePopupControl::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == TOperation::opRemove && component == editor_) {
    editor_ = nullptr;
    // A pop-up whose editor is destroyed closes if it holds the hook.
    if (hookPopup == this) ClosePopup(false);
  }
}

void TgxInplacePopupControl::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  if (!IsPopup) return;
  // The pop-up becomes a bordered top-level window, off the taskbar and topmost, owned by the
  // editor's form when there is one.
  p.Style = (p.Style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP | WS_BORDER;
  p.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.WndParent = nullptr;
  if (editor_)
    if (TCustomForm* form = editor_->ParentForm()) p.WndParent = form->Handle();
}

void TgxInplacePopupControl::ShowPopup() {
  // Only one pop-up per thread: another open one is closed first.
  if (hookPopup && hookPopup != this) hookPopup->ClosePopup(false);
  hookPopup = this;
  // The hook is installed once for the current thread and is reused while it is installed.
  if (!popupHook) popupHook = SetWindowsHookExA(WH_MOUSE, PopupMouseHook, nullptr, GetCurrentThreadId());
  // Shown without activation: the editor keeps the focus and the keys.
  ShowWindow(Handle(), SW_SHOWNA);
  // WM_NCACTIVATE with 1 keeps the form's caption drawn active while the pop-up shows.
  if (editor_)
    if (TCustomForm* form = editor_->ParentForm(); form && form->HandleAllocated())
      SendMessageA(form->Handle(), WM_NCACTIVATE, 1, 0);
}

void TgxInplacePopupControl::ClosePopup(bool) {
  // byMouse is not used here; the hook goes first so no further presses arrive.
  if (hookPopup == this) {
    RemovePopupHook();
    hookPopup = nullptr;
  }
  if (HandleAllocated() && IsWindowVisible(Handle()))
    SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  // Focus returns to the editor only while the application is active and the editor is visible.
  if (Application && Application->Active() && editor_ && editor_->HandleAllocated() &&
      IsWindowVisible(editor_->Handle()))
    ::SetFocus(editor_->Handle());
}

void TgxInplacePopupControl::WndProc(TMessage& m) {
  if (IsPopup) {
    switch (m.Msg) {
      case WM_ACTIVATE:
        // When activation moves to a window other than the form, the form's caption is drawn
        // inactive.
        if (LOWORD(m.WParam) == WA_INACTIVE && editor_)
          if (TCustomForm* form = editor_->ParentForm();
              form && form->HandleAllocated() && reinterpret_cast<HWND>(m.LParam) != form->Handle())
            SendMessageA(form->Handle(), WM_NCACTIVATE, 0, 0);
        break;
      case WM_KILLFOCUS:
        TCustomControl::WndProc(m);
        // Losing focus closes the pop-up, and the editor relays the change to its container.
        ClosePopup(false);
        if (editor_) editor_->KillFocusRelay(m);
        return;
      case WM_MOUSEACTIVATE:
        // Clicking the pop-up never activates it.
        m.Result = MA_NOACTIVATE;
        return;
      default: break;
    }
  }
  TCustomControl::WndProc(m);
}

// ---- TgxContainerHintWindow ----

TgxContainerHintWindow::TgxContainerHintWindow(TComponent* owner) : TCustomControl(owner) {
  SetVisible(false);
  SetColor(clInfoBk);
}

void TgxContainerHintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // The style is replaced outright: no border and no child style.
  p.Style = WS_POPUP;
  p.ExStyle = WS_EX_TOOLWINDOW;
  p.WndParent = nullptr;
  p.WinClassName = "MvContainerHint";
  p.ClassStyle |= CS_SAVEBITS;
}

void TgxContainerHintWindow::WndProc(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) {
    // HTTRANSPARENT passes the mouse to the window beneath.
    m.Result = HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(m);
}

void TgxContainerHintWindow::ActivateHint(TPoint p, const std::string& text, const TFont* font) {
  SetText(text);
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof(metrics);
  // A given font wins, then the system status-bar font, then size 8.
  if (font)
    Font().Assign(*font);
  else if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
    Font().SetFromLogFont(metrics.lfStatusFont);
  else
    Font().SetSize(8);
  Font().SetColor(clInfoText);

  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // The text is measured with the full screen width, so lines break only there; DT_CALCRECT fills
  // in the height.
  TRect r(0, 0, screenW, 0);
  Canvas().Font().Assign(Font());
  Canvas().DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  // 6 pixels of padding. For example, 100x13 text gives a 106x19 window.
  const int w = r.Width() + 6, h = r.Height() + 6;
  int x = p.X, y = p.Y;
  // For example, x = 1900, w = 106 and a 1920-pixel screen give x = 1814; the virtual screen's
  // top-left then bounds x and y.
  if (x + w > screenW) x = screenW - w;
  if (y + h > screenH) y = screenH - h;
  x = std::max(x, GetSystemMetrics(SM_XVIRTUALSCREEN));
  y = std::max(y, GetSystemMetrics(SM_YVIRTUALSCREEN));
  SetBounds(x, y, w, h);
  // Shown topmost without taking activation.
  SetWindowPos(Handle(), HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate();
}

void TgxContainerHintWindow::Paint() {
  TCanvas& c = Canvas();
  RECT rc{0, 0, Width(), Height()};
  c.Brush().SetColor(Color());
  c.FillRect({0, 0, Width(), Height()});
  DrawEdge(c.Handle(), &rc, BDR_RAISEDOUTER, BF_RECT);
  // Text starts 3 pixels in: 1 for the raised edge, 2 for padding.
  TRect r(1, 1, Width() - 1, Height() - 1);
  r.Left += 2;
  r.Top += 2;
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().Assign(Font());
  c.DrawText(Text(), r, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX);
  c.Brush().SetStyle(TBrushStyle::bsSolid);
}

// ---- Text to date ----

double GridTextToDate(const std::string& text) {
  std::string s = text;
  // Each '.' becomes a space before parsing.
  std::replace(s.begin(), s.end(), '.', ' ');
  // The first call counts the characters including the terminator. The buffer has at least 1
  // character, so it stays valid when the count is 0.
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(n, 1)), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, wide.data(), n);
  DATE date = 0;
  // A text that does not parse gives today.
  if (SUCCEEDED(VarDateFromStr(wide.data(), LOCALE_USER_DEFAULT, 0, &date))) return date;
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The time is zeroed so the result is today's whole-day value, at midnight.
  now.wHour = now.wMinute = now.wSecond = now.wMilliseconds = 0;
  double today = 0;
  SystemTimeToVariantTime(&now, &today);
  return today;
}
