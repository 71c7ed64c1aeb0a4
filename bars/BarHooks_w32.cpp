#include "bars/BarHooks.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarEditControls.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/Guards.h"
#include "classlib/Menus.h"
#include "classlib/UtilWindow.h"

namespace {
HHOOK gKeyboardHook = nullptr, gMouseHook = nullptr, gCallWndHook = nullptr;
WORD gSwallowKey = 0;
bool gSwallowPending = false;
bool gAltAlone = false;
// A key taken here while Alt was down (a shortcut, a menu accelerator): the window never saw it, so
// to the system's default handling Alt's release would still read as Alt alone and put the thread
// into the system menu's mode (a modal loop nobody sees, which keys typed fast reach: Alt released
// before the shortcut's key). That release is taken too.
bool gTookAltKey = false;
bool gKeysBlocked = false;
bool gMouseGuard = false;

TCustomgxBarControl* ActiveControl() { return AsBarControl(ActiveBarControl()); }

TgxBarManager* BarHooksManagerOf(TCustomForm* form) {
  return form ? WindowedManagerOf(TgxCustomBarManager::ManagerOfForm(form)) : nullptr;
}

// The manager that serves keys now: the active form's (in a frame, its active child's). A child
// without a manager or without a main menu bar leaves the keys to the main form's manager; any other
// form without a manager does so only when the main form's manager allows it.
TgxBarManager* ServingManager(HWND active) {
  auto* form = dynamic_cast<TCustomForm*>(active ? TWinControl::FindControl(active) : nullptr);
  if (form && form->FormStyle() == TFormStyle::fsMDIForm)
    if (TCustomForm* child = form->ActiveMDIChild()) form = child;
  TgxBarManager* m = BarHooksManagerOf(form);
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  if (form && form->FormStyle() == TFormStyle::fsMDIChild) {
    if (m && m->MainMenuBar()) return m;
    return BarHooksManagerOf(main);
  }
  if (m || (form && form->FormStyle() == TFormStyle::fsMDIForm)) return m;
  if (!main || main == form) return nullptr;
  m = BarHooksManagerOf(main);
  if (m && m->AllowCallFromAnotherForm && main->HandleAllocated() && IsWindowEnabled(main->Handle())) return m;
  return nullptr;
}

// The frame form whose MDI client holds a child form's window, or none.
TCustomForm* FrameOfChild(TCustomForm* child) {
  if (!child || child->FormStyle() != TFormStyle::fsMDIChild || !child->HandleAllocated()) return nullptr;
  HWND client = GetParent(child->Handle());
  return dynamic_cast<TCustomForm*>(client ? TWinControl::FindControl(GetParent(client)) : nullptr);
}

bool InMenuChain(HWND window) {
  // The active window is forgotten when it goes, and each window's parent tells it when it goes.
  for (TCustomgxBarControl* c = ActiveControl(); c; c = c->ParentBarControl()) {
    if (!c->HandleAllocated()) continue;
    if (c->Handle() == window || IsChild(c->Handle(), window)) return true;
  }
  return false;
}

bool ActivateMainMenu(TgxBarManager* m) {
  TgxBar* bar = m->MainMenuBar();
  auto* control = bar ? ToolbarOf(bar->Control()) : nullptr;
  if (!control || !control->HandleAllocated()) return false;
  control->ActivateFromKeyboard();
  return true;
}

// The manager whose popup-menu links know the control under a window (its nearest class-library
// control), or none.
TgxBarManager* ContextMenuManagerFor(HWND window, TWinControl*& control) {
  control = ControlOfWindow(window);
  TCustomForm* form = control ? control->ParentForm() : nullptr;
  auto* m = form ? WindowedManagerOf(TgxCustomBarManager::ManagerOfForm(form)) : nullptr;
  if (!m) return nullptr;
  for (int i = 0; i < m->PopupMenuLinkCount(); ++i)
    if (m->PopupMenuLinks(i)->Control() == control) return m;
  return nullptr;
}

// Runs the work from a posted message, once the hook has returned.
void PostToLoop(std::function<void()> work) {
  static auto* w = new TUtilWindow([](TMessage& m) {
    if (m.Msg != WM_USER + 9) return;
    std::unique_ptr<std::function<void()>> posted(reinterpret_cast<std::function<void()>*>(m.LParam));
    (*posted)();
  });
  PostMessageA(w->Handle(), WM_USER + 9, 0, reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// The menu itself runs its own loop, so it is opened from a posted message, never inside the hook.
bool ShowContextMenuFor(HWND window, TPoint at) {
  TWinControl* control = nullptr;
  TgxBarManager* manager = ContextMenuManagerFor(window, control);
  if (!manager) return false;
  // The links' OnAction decide now: a refused menu lets the click go on to the control. The menu
  // itself shows once the hook has returned. A refused key stays swallowed: passed on, Shift+F10
  // would put the window into its system menu.
  HWND shown = control->HandleAllocated() ? control->Handle() : window;
  TPoint client;
  TgxBarPopupMenuLink* link = manager->AllowingLinkFor(control, shown, at, client);
  if (!link) return at.X == -1;
  PostToLoop([window, shown, link, client] {
    if (!IsWindow(shown)) return;
    TWinControl* control = nullptr;
    if (TgxBarManager* m = ContextMenuManagerFor(window, control); m && m->HasPopupMenuLink(link) && link->Control() == control)
      link->PopupAt(shown, client);
  });
  return true;
}

// What the keyboard hook reads of the thread's input for a key, read once: each single question
// (GetCapture, GetActiveWindow, GetFocus, GetKeyState) is a request to the Wine server, and a key
// asked a dozen of them, each waiting its turn on a loaded machine.
struct TKeyInput {
  HWND Focus = nullptr, Active = nullptr, Capture = nullptr;
  BYTE Keys[256]{};
  TShiftState Shift() const {
    TShiftState s = 0;
    if (Keys[VK_SHIFT] & 0x80) s |= ssShift;
    if (Keys[VK_CONTROL] & 0x80) s |= ssCtrl;
    if (Keys[VK_MENU] & 0x80) s |= ssAlt;
    return s;
  }
};

TKeyInput ReadKeyInput() {
  TKeyInput input;
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetCurrentThreadId(), &gui)) {
    input.Focus = gui.hwndFocus;
    input.Active = gui.hwndActive;
    input.Capture = gui.hwndCapture;
  } else {
    input.Focus = GetFocus();
    input.Active = GetActiveWindow();
    input.Capture = GetCapture();
  }
  if (!GetKeyboardState(input.Keys)) std::fill(std::begin(input.Keys), std::end(input.Keys), BYTE{0});
  return input;
}

bool KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (gKeysBlocked) return true;
  if (code < 0) return false;
  WORD key = static_cast<WORD>(wParam);
  bool release = (lParam & 0x80000000) != 0;
  // A new Alt press starts afresh (a release taken elsewhere, in another program, is not waited for).
  if (key == VK_MENU && !release && !(lParam & 0x40000000)) gTookAltKey = false;
  if (gSwallowPending && release && key == gSwallowKey) {
    gSwallowPending = false;
    return true;
  }
  if (TCustomgxBarControl* active = ActiveControl(); active && active->HandleAllocated()) {
    TgxBarManager* m = active->Manager();
    // A field being edited in the open menu has the keys (and its window the focus).
    if (auto* field = WinControlOf(active->SelectedControl()); field && field->Editing())
      return false;
    if (!m || !m->TearingOff) {
      // While the bars are worked on, an open bar takes only Escape; the run-time popups (the
      // customizing popup among them) take their keys as any menu.
      if (active->IsCustomizing()) {
        if (key == VK_ESCAPE && GetCapture() == active->Handle()) ReleaseCapture();
        return key == VK_ESCAPE;
      }
      MSG pending;
      if (HWND focus = GetFocus()) PeekMessageA(&pending, focus, WM_CONTEXTMENU, WM_CONTEXTMENU, PM_REMOVE);
      if (!release) {
        gSwallowKey = key;
        gSwallowPending = true;
      }
      SendMessageA(active->Handle(), release ? WM_KEYUP : WM_KEYDOWN, wParam, lParam);
      if (!ActiveBarControl() || GetAsyncKeyState(key) >= 0) gSwallowPending = gSwallowPending && !release && ActiveBarControl();
      return true;
    }
  }
  if (key == VK_MENU && release && std::exchange(gTookAltKey, false)) {
    gAltAlone = false;
    return true;
  }
  const TKeyInput input = ReadKeyInput();
  if (input.Capture) return false;
  const TShiftState shift = input.Shift();
  // The keyboard's context menu: the Apps key (on its release) or Shift+F10 (on its press).
  if ((release && key == VK_APPS) || (!release && key == VK_F10 && shift == TShiftState(ssShift)))
    if (input.Focus && ShowContextMenuFor(input.Focus, {-1, -1})) return true;
  TgxBarManager* m = ServingManager(input.Active);
  if (!m || m->IsCustomizing() || m->KeyboardActivatedBar) return false;
  if (release) {
    bool altAlone = key == VK_MENU && gAltAlone && !AnyKeyDown(input.Keys);
    bool f10 = m->UseF10ForMenu && key == VK_F10 && !shift;
    gAltAlone = false;
    if ((altAlone || f10) && ActivateMainMenu(m)) return true;
    return false;
  }
  if (key == VK_MENU) {
    // Held down it repeats: only the first press starts an Alt-alone gesture.
    if (!(lParam & 0x40000000)) gAltAlone = true;
    return false;
  }
  gAltAlone = false;
  // A text box with the focus (a grid's cell editor, a dialog's field) keeps its own editing keys:
  // Ctrl+A selects the box's text rather than the document's.
  if (TextBoxTakesKey(input.Focus, key, shift)) return false;
  const bool taken = DispatchShortCut(m, key, shift) || MenuAccelerator(m, key, shift);
  if (taken && (shift & ssAlt)) gTookAltKey = true;
  return taken;
}

// A command chosen from the keyboard runs from a posted message, once the hook has taken its key out
// of the queue: run inside the hook, a handler with a loop of its own (a dialog, a message box) would
// take that same key from the queue again and type it into its first field.
bool IsLiveItem(const TgxCustomBarManager* manager, const TgxBarItem* item) {
  for (int i = 0; i < BarManagerCount(); ++i)
    if (BarManagers(i) == manager) {
      for (int k = 0; k < manager->ItemCount(); ++k)
        if (manager->Items(k) == item) return !item->ItemDestroying();
      return false;
    }
  return false;
}

bool DeferClickToLoop(TgxBarItem* item) {
  TgxCustomBarManager* manager = item->BarManager();
  if (!manager) return false;
  PostToLoop([manager, item, link = item->ClickItemLink] {
    // The item may have gone, or been disabled, while the message waited.
    if (!IsLiveItem(manager, item) || !item->Enabled()) return;
    for (int i = 0; i < item->LinkCount(); ++i)
      if (item->Links(i) == link) item->ClickItemLink = link;
    item->RunClickHandlers();
    if (IsLiveItem(manager, item)) item->ClickItemLink = nullptr;
  });
  return true;
}

LRESULT CALLBACK BarKeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  bool swallow = GuardCallback<bool>(
      [&] {
        TValueRestorer<TgxBarClickDeferrer> defer(BarClickDeferrer(), DeferClickToLoop);
        return KeyboardHook(code, wParam, lParam);
      },
      false);
  LRESULT next = CallNextHookEx(gKeyboardHook, code, wParam, lParam);
  return swallow ? 1 : next;
}

// A left-button release outside the bars ends menu mode of a toolbar and closes a sub-menu opened
// from a menu; a root drop-down or popup menu stays open (its button may still be going up), and so
// does a menu while it unfolds or while its manager is customizing.
bool LeftReleaseCloses(TCustomgxBarControl* active, HWND target) {
  if (!active || dynamic_cast<TCustomgxBarControl*>(ControlOfWindow(target))) return false;
  TgxBarManager* m = active->Manager();
  if (!m || m->IsCustomizing()) return false;
  if (TgxBarSubMenuControl* menu = active->AsSubMenu()) {
    if (menu->Animating()) return false;
    TCustomgxBarControl* parent = menu->ParentBarControl();
    return parent && parent->AsSubMenu();
  }
  return active->AsToolbar() != nullptr;
}

bool MouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || gMouseGuard) return false;
  auto* mh = reinterpret_cast<MOUSEHOOKSTRUCT*>(lParam);
  UINT msg = static_cast<UINT>(wParam);
  HWND target = mh->hwnd;
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      CloseDropDownForPress(target);
      break;
    default: break;
  }
  if (!ActiveControl()) {
    // A right click on a control bound by a popup-menu link opens its bar popup menu.
    if ((msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP) && !dynamic_cast<TCustomgxBarControl*>(ControlOfWindow(target)))
      return ShowContextMenuFor(target, {mh->pt.x, mh->pt.y});
    return false;
  }
  bool swallow = false;
  gMouseGuard = true;
  // The open list of a field in a menu counts as part of the menus.
  bool inChain = InMenuChain(target) || InOpenDropDown(target);
  TgxBarManager* activeManager = ActiveControl()->Manager();
  bool draggingLinks = activeManager && activeManager->Dragging;
  switch (msg) {
    case WM_LBUTTONUP: case WM_NCLBUTTONUP:
      if (!inChain && !draggingLinks && LeftReleaseCloses(ActiveControl(), target)) TCustomgxBarControl::CloseActiveChain();
      break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP: case WM_MBUTTONUP: case WM_NCMBUTTONUP:
      swallow = !inChain;
      break;
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
      if (!inChain && !draggingLinks) TCustomgxBarControl::CloseActiveChain();
      break;
    default: break;
  }
  gMouseGuard = false;
  if (target && !IsWindow(target)) swallow = true;
  return swallow;
}

LRESULT CALLBACK BarMouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  bool swallow = GuardCallback<bool>([&] { return MouseHook(code, wParam, lParam); }, false);
  LRESULT next = CallNextHookEx(gMouseHook, code, wParam, lParam);
  return swallow ? 1 : next;
}

// A toolbar window that loses the activation (a floating one took it from a click on an edit entry)
// hands it to its manager as its form would, unless it passes to that form or another toolbar of
// the same manager.
void ToolbarDeactivated(TgxBarControl& toolbar, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != WA_INACTIVE) return;
  TgxBarManager* m = toolbar.Manager();
  if (!m) return;
  HWND to = reinterpret_cast<HWND>(lParam);
  if (m->OwnerForm() && m->OwnerForm()->HandleAllocated() && to == m->OwnerForm()->Handle()) return;
  if (auto* other = dynamic_cast<TgxBarControl*>(TWinControl::FindControl(to)); other && other->Manager() == m) return;
  m->HandleOwnerFormMessage(WM_ACTIVATE, wParam, lParam);
}

LRESULT CALLBACK BarCallWndProcHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    GuardCallback<int>(
        [&] {
          auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
          HWND window = cwp->hwnd;
          // Help asked for inside an open menu goes to the form the menus belong to.
          if (cwp->message == WM_HELP)
            if (TCustomgxBarControl* active = ActiveControl(); active && active->Manager())
              if (TCustomForm* owner = active->Manager()->OwnerForm(); owner && owner->HandleAllocated())
                if (window != owner->Handle() && !IsChild(owner->Handle(), window)) window = owner->Handle();
          TWinControl* c = TWinControl::FindControl(window);
          // A form lets go of its window before destroying it: the last message still reaches its
          // manager (to save the layout, or to keep the floating bars for the form's next window).
          if (!c && cwp->message == WM_DESTROY)
            if (TgxBarManager* m = BarManagerOfFormWindow(window))
              m->HandleOwnerFormMessage(cwp->message, cwp->wParam, cwp->lParam);
          if (auto* toolbar = dynamic_cast<TgxBarControl*>(c); toolbar && cwp->message == WM_ACTIVATE)
            ToolbarDeactivated(*toolbar, cwp->wParam, cwp->lParam);
          if (auto* form = dynamic_cast<TCustomForm*>(c)) {
            if (TgxBarManager* m = BarHooksManagerOf(form)) m->HandleOwnerFormMessage(cwp->message, cwp->wParam, cwp->lParam);
            // A child of a frame changes state: the frame's main menu bar shows its buttons or not.
            switch (cwp->message) {
              case WM_SIZE: case WM_MDIACTIVATE: case WM_SHOWWINDOW: case WM_DESTROY:
                if (TgxBarManager* frameManager = BarHooksManagerOf(FrameOfChild(form))) frameManager->MDIChildChanged();
                break;
              default: break;
            }
          }
          return 0;
        },
        0);
  }
  return CallNextHookEx(gCallWndHook, code, wParam, lParam);
}
}  // namespace

bool AnyKeyDown(const BYTE* keys) {
  for (int k = 0; k < 256; ++k) {
    if (k == VK_MENU || k == VK_LMENU || k == VK_RMENU) continue;
    if (keys[k] & 0x80) return true;
  }
  return false;
}

bool AnyKeyDown() {
  BYTE state[256];
  return GetKeyboardState(state) && AnyKeyDown(state);
}

void SetBarKeysBlocked(bool blocked) { gKeysBlocked = blocked; }

bool BarHooksInstalled() { return gKeyboardHook && gMouseHook && gCallWndHook; }

void InstallBarHooks(TgxBarManager*) {
  DWORD thread = GetCurrentThreadId();
  if (!gKeyboardHook) gKeyboardHook = SetWindowsHookExA(WH_KEYBOARD, BarKeyboardHookProc, nullptr, thread);
  if (!gMouseHook) gMouseHook = SetWindowsHookExA(WH_MOUSE, BarMouseHookProc, nullptr, thread);
  if (!gCallWndHook) gCallWndHook = SetWindowsHookExA(WH_CALLWNDPROC, BarCallWndProcHook, nullptr, thread);
}

void RemoveBarHooks(TgxBarManager* manager) {
  // Hooks go with the last windowed manager (the one going is still in the list).
  for (int i = 0; i < BarManagerCount(); ++i) {
    auto* other = WindowedManagerOf(BarManagers(i));
    if (other && other != manager) return;
  }
  if (gCallWndHook) UnhookWindowsHookEx(gCallWndHook);
  if (gMouseHook) UnhookWindowsHookEx(gMouseHook);
  if (gKeyboardHook) UnhookWindowsHookEx(gKeyboardHook);
  gCallWndHook = gMouseHook = gKeyboardHook = nullptr;
  gSwallowPending = gAltAlone = gTookAltKey = false;
}

bool DispatchShortCut(TgxBarManager* m, WORD key, TShiftState shift) {
  if (!m) return false;
  TShortCut sc = key;
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  TgxBar* main = m->MainMenuBar();
  if (main && main->FindShortCut(sc)) return true;
  for (int i = 0; i < m->Bars().Count(); ++i) {
    TgxBar* bar = m->Bars().Items(i);
    if (bar == main || !bar->Visible()) continue;
    if (bar->FindShortCut(sc)) return true;
  }
  return false;
}

bool MenuAccelerator(TgxBarManager* m, WORD key, TShiftState shift) {
  if (!m || !(shift & ssAlt)) return false;
  std::vector<TgxBar*> order;
  if (m->MainMenuBar()) order.push_back(m->MainMenuBar());
  for (int i = 0; i < m->Bars().Count(); ++i)
    if (m->Bars().Items(i) != m->MainMenuBar() && m->Bars().Items(i)->Visible()) order.push_back(m->Bars().Items(i));
  for (TgxBar* bar : order) {
    auto* control = ToolbarOf(bar->Control());
    if (!control) continue;
    TgxBarItemLinks& links = bar->ItemLinks();
    TgxBarItemLink* link = links.FindAccelerator(key, shift, nullptr);
    if (!link || !link->Item() || !link->Item()->AcceleratorEnabled(link)) continue;
    bool unique = links.FindAccelerator(key, shift, link) == link;
    control->ActivateFromKeyboard(link);
    if (unique && link->Control()) {
      if (auto* sub = SubItemControlOf(link->Control())) {
        sub->OpenedByKey = true;
        sub->Open(false);
      } else {
        link->Control()->Click(false);
      }
    }
    return true;
  }
  return false;
}
