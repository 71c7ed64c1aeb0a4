/*
 * Implements the Win32 side of bar edit and combo controls. Each control creates a hidden EDIT
 * child of its bar window the first time editing starts. It subclasses that child so keys and
 * focus changes flow through FieldMessage, which is chained from combo to edit to the base
 * control. Combo controls add a button and a drop-down, with at most one open at a time (tracked
 * in gDropped). List combos drop a popup TgxBarDropDownListBox that sizes, scrolls and paints its
 * entries through the combo and writes choices back to the bound control. InstallValueControls
 * must run first, since it registers the control factories and the combo hooks the rest relies on.
 */
#include "bars/BarEditControls.h"

#include <algorithm>
#include <vector>

#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarUtils.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"
#include "classlib/ScrollRequest.h"
#include "classlib/SysUtils.h"

namespace {
// Window property that holds the owning control's pointer on its field window. Subclass sets it,
// FromWindow reads it, and DestroyFieldWindow and WM_NCDESTROY remove it.
constexpr const char* kFieldProp = "GxBarFieldControl";

// The control's parent as a bar window; callers check the result for null.
TCustomgxBarControl* BarWindowOf(const TgxBarItemControl& c) { return AsBarControl(c.Parent()); }

// Reaches the manager through the item link's collection; without a link there is no manager.
TgxBarManager* ManagerOf(const TgxBarItemControl& c) {
  return c.ItemLink() ? WindowedManagerOf(c.ItemLink()->Collection().BarManager()) : nullptr;
}

bool FlatStyle(const TgxBarItemControl& c) {
  TgxBarManager* m = ManagerOf(c);
  return m && m->Style() == TgxBarManagerStyle::bmsFlat;
}

// GetKeyState is negative while the key is down as of the message being handled, so the result
// matches the keystroke in progress.
TShiftState KeyShift() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

// The combo drop-down now open (one at a time in the process).
TCustomgxBarComboControl* gDropped = nullptr;

// The list box is made lazily on first use and stored in the combo, so later calls return the same
// one. The cast assumes the combo's list box is a TgxBarDropDownListBox.
TgxBarDropDownListBox* ListBoxOf(TgxBarCustomCombo& combo) {
  if (!combo.ListBox()) combo.SetListBox(std::make_unique<TgxBarDropDownListBox>(combo));
  return static_cast<TgxBarDropDownListBox*>(combo.ListBox());
}

// Prefers the combo's own drop-down window. List combos fall back to the list box, creating its
// handle if needed; any other combo gives null.
HWND DropDownWindowOf(TCustomgxBarCombo& combo) {
  if (HWND own = static_cast<HWND>(combo.GetDropDownWindow())) return own;
  if (auto* list = ListComboOf(&combo)) {
    TgxBarDropDownListBox* box = ListBoxOf(*list);
    box->HandleNeeded();
    return box->Handle();
  }
  return nullptr;
}

// Places the drop-down window for the control at the proposed screen point and shows it.
void ShowComboDropDown(TCustomgxBarCombo& combo, int x, int y, TgxBarItemControl* control) {
  // Nothing is shown unless the control is a combo control sitting on a bar.
  auto* cc = ComboControlOf(control);
  auto* bar = cc ? BarWindowOf(*cc) : nullptr;
  if (!cc || !bar) return;
  // Binds the list box to the control so list keys and clicks can write back to the field, and
  // gives it the bar's font in window-text colour.
  if (auto* list = ListComboOf(&combo)) {
    TgxBarDropDownListBox* box = ListBoxOf(*list);
    box->Control = ListComboControlOf(cc);
    box->Font().Assign(bar->Font());
    box->Font().SetColor(clWindowText);
  }
  // OnDropDown fires before the window is sized, so the size takes in any items the handler
  // changes.
  Fire(combo.OnDropDown, &combo);
  combo.SetDropDownWindowSize();
  HWND window = DropDownWindowOf(combo);
  if (!window) return;
  RECT wr;
  GetWindowRect(window, &wr);
  // The size is read from the real window after SetDropDownWindowSize, not assumed.
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  TRect field = cc->FieldRect();
  TRect work = GetWorkArea({x, y});
  // On a horizontal toolbar the caller passes the field's bottom-left and the list opens below. It
  // flips above only when there is less room below than above. Example: work area bottom 768, y
  // 700, h 200, field height 22; 68 px below against 678 above, so y becomes 478 and the list ends
  // at the field's top.
  bool alongRow = bar->ViewKind() == TgxBarViewKind::Toolbar && !bar->IsVertical();
  if (alongRow) {
    if (x + w > work.Right) x = work.Right - w;
    if (y + h > work.Bottom && work.Bottom - y < (y - field.Height()) - work.Top) y -= field.Height() + h;
  } else {
    // Elsewhere the list opens to the field's right and flips to its left only when the left side
    // has more room; x then drops by the list and field widths.
    if (x + w > work.Right && work.Right - x < x - work.Left) x -= w + field.Width();
    if (y + h > work.Bottom) y = work.Bottom - h;
  }
  // Clamped to screen origin 0, not to the work area's left or top.
  x = std::max(x, 0);
  y = std::max(y, 0);
  // Topmost and never activated, so keyboard focus stays in the edit field.
  SetWindowPos(window, HWND_TOPMOST, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  // The list is marked visible only after the window is placed. It then selects and scrolls to the
  // control's current index and picks up a mouse press still held from opening.
  if (auto* list = ListComboOf(&combo)) {
    TgxBarDropDownListBox* box = ListBoxOf(*list);
    box->SetVisible(true);
    int index = cc->CurIndex();
    box->SetItemIndex(index);
    if (index >= 0) box->SetTopIndex(index);
    box->TrackHeldPress();
  }
}

// List combos unbind Control first, so a hidden list no longer writes to the field; other combos
// just hide their own window.
void HideComboDropDown(TCustomgxBarCombo& combo) {
  if (auto* list = ListComboOf(&combo); list && list->ListBox()) {
    auto* box = static_cast<TgxBarDropDownListBox*>(list->ListBox());
    box->Control = nullptr;
    if (box->HandleAllocated()) ShowWindow(box->Handle(), SW_HIDE);
    box->SetVisible(false);
    return;
  }
  if (HWND window = static_cast<HWND>(combo.GetDropDownWindow())) ShowWindow(window, SW_HIDE);
}

// Installed as TgxBarCustomCombo::DrawEntry and draws only while the combo's DrawCanvas is set. An
// index out of range, such as -1 for no selection, draws the combo's text instead of an entry.
void DrawComboEntry(TgxBarCustomCombo& combo, int index, TRect r, TgxOwnerDrawState state) {
  TCanvas* canvas = combo.DrawCanvas;
  if (!canvas) return;
  bool selected = (state & gxod::Selected) != 0;
  canvas->Brush().SetColor(selected ? clHighlight : clWindow);
  canvas->FillRect(r);
  std::string text = index >= 0 && index < combo.Items().Count() ? combo.Items().Get(index) : combo.Text();
  TRect t = r;
  t.Left += 2;
  bool flat = combo.BarManager() && combo.BarManager()->Style() == TgxBarManagerStyle::bmsFlat;
  // Inside a flat-style field the text drops 2 px, matching the offset DrawValueControl uses for
  // plain text.
  if (combo.DrawingInControl && flat) t.Top += 2;
  canvas->Brush().SetStyle(TBrushStyle::bsClear);
  canvas->Font().SetColor(selected ? clHighlightText : clWindowText);
  canvas->DrawText(text, t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  // Restores a solid brush so the caller's later fills paint.
  canvas->Brush().SetStyle(TBrushStyle::bsSolid);
  if (state & gxod::Focused) {
    RECT rc{r.Left, r.Top, r.Right, r.Bottom};
    DrawFocusRect(canvas->Handle(), &rc);
  }
}

// The width handed on is the field minus its button; it is 0 while the list is bound to no
// control.
void SizeComboDropDown(TgxBarCustomCombo& combo) {
  TgxBarDropDownListBox* box = ListBoxOf(combo);
  int field = 0;
  if (box->Control) field = box->Control->FieldRect().Width() - box->Control->ButtonRect().Width();
  box->SizeFor(field);
}

}  // namespace

// ---- TgxBarWinControl ----

TgxBarWinControl::TgxBarWinControl(TgxBarItemLink* link) : TgxBarItemControl(link) {}

// If the field still holds focus when the control goes, focus returns to the window saved when
// editing began, and then the field is destroyed.
TgxBarWinControl::~TgxBarWinControl() {
  if (editing_) {
    editing_ = false;
    if (window_ && GetFocus() == window_ && previousFocus_ && IsWindow(previousFocus_)) SetFocus(previousFocus_);
  }
  DestroyFieldWindow();
}

TgxBarWindowItem* TgxBarWinControl::WindowItem() const { return WindowItemOf(Item()); }

// Null for a null handle or a window without the property.
TgxBarWinControl* TgxBarWinControl::FromWindow(HWND window) {
  return window ? static_cast<TgxBarWinControl*>(GetPropA(window, kFieldProp)) : nullptr;
}

// The property is set before the window procedure is swapped, so FieldProc finds its control from
// the first message on. The old procedure is kept for CallOldProc and for unhooking.
void TgxBarWinControl::Subclass(HWND window) {
  window_ = window;
  SetPropA(window, kFieldProp, this);
  oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FieldProc)));
}

// window_ is cleared first so calls made during destruction see no field. The original procedure
// is restored before DestroyWindow, so the destroy messages go to it rather than to FieldProc.
void TgxBarWinControl::DestroyFieldWindow() {
  HWND w = window_;
  if (!w) return;
  window_ = nullptr;
  if (IsWindow(w)) {
    RemovePropA(w, kFieldProp);
    if (oldProc_) SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(oldProc_));
    DestroyWindow(w);
  }
  oldProc_ = nullptr;
}

// Without a saved procedure the default one handles the message.
LRESULT TgxBarWinControl::CallOldProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  return oldProc_ ? CallWindowProcA(oldProc_, window_, msg, wParam, lParam) : DefWindowProcA(window_, msg, wParam, lParam);
}

// One static procedure serves every field; the owner is found through the window property.
LRESULT CALLBACK TgxBarWinControl::FieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TgxBarWinControl* self = FromWindow(hwnd);
  if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // WM_NCDESTROY is the last message a window gets. Unhooking here keeps the control from holding
  // a dead handle or staying in editing state.
  if (msg == WM_NCDESTROY) {
    // The bar window went and took the field with it.
    WNDPROC old = self->oldProc_;
    RemovePropA(hwnd, kFieldProp);
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    self->window_ = nullptr;
    self->oldProc_ = nullptr;
    self->editing_ = false;
    return CallWindowProcA(old, hwnd, msg, wParam, lParam);
  }
  // Handling runs inside GuardCallback, with 0 as its fallback result.
  return GuardCallback<LRESULT>(
      [&]() -> LRESULT {
        LRESULT result = 0;
        if (self->FieldMessage(msg, wParam, lParam, result)) return result;
        // If handling unhooked the field, oldProc_ no longer belongs to hwnd, so the default
        // procedure takes the message.
        if (FromWindow(hwnd) != self) return DefWindowProcA(hwnd, msg, wParam, lParam);
        return self->CallOldProc(msg, wParam, lParam);
      },
      0);
}

// Returns true when the message is consumed and result is set; false passes it to the original
// edit procedure. Subclasses call this first and then add their own keys.
bool TgxBarWinControl::FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  (void)lParam;
  TgxBarWindowItem* item = WindowItem();
  switch (msg) {
    // Asks for all keys, so Enter, Tab and Escape reach the field rather than dialog navigation.
    case WM_GETDLGCODE: result = DLGC_WANTALLKEYS | DLGC_WANTCHARS; return true;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      if (!item) return false;
      // The item's key handlers see each keystroke first. A key that is 0 afterwards is swallowed;
      // any other goes on to subclasses and the edit procedure.
      uint16_t key = static_cast<uint16_t>(wParam);
      if (msg == WM_KEYDOWN)
        item->KeyDown(key, KeyShift());
      else
        item->KeyUp(key, KeyShift());
      if (key == 0) return true;
      return false;
    }
    case WM_CHAR: {
      if (!item) return false;
      char ch = static_cast<char>(wParam);
      item->KeyPress(ch);
      if (ch == 0) return true;
      return false;
    }
    // The edit procedure handles the focus loss first. Editing then ends unless SetFocused(false)
    // is already under way and caused this message, which ending_ guards.
    case WM_KILLFOCUS:
      result = CallOldProc(msg, wParam, lParam);
      if (editing_ && !ending_) SetFocused(false);
      return true;
    default: return false;
  }
}

// The buffer has room for the terminator and is trimmed to the count actually copied. There is no
// field or no text, it returns an empty string.
std::string TgxBarWinControl::GetFieldText() const {
  if (!window_) return {};
  int n = GetWindowTextLengthA(window_);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  int got = GetWindowTextA(window_, s.data(), n + 1);
  s.resize(static_cast<size_t>(std::max(got, 0)));
  return s;
}

// settingText_ brackets the set so the EN_CHANGE it raises is not reported as typing and
// UpdateControl does not push text back. A combo without a visible editor draws its own text, so
// it repaints.
void TgxBarWinControl::SetFieldText(const std::string& text) {
  if (!window_) return;
  settingText_ = true;
  SetWindowTextA(window_, text.c_str());
  settingText_ = false;
  if (auto* combo = ComboOf(Item()); combo && !combo->ShowEditor()) Repaint();
}

// Gives the typed text only while editing with a field; otherwise it returns false and the caller
// uses the item's text.
bool TgxBarWinControl::LiveText(std::string& text) const {
  if (!editing_ || !window_) return false;
  text = GetFieldText();
  return true;
}

TRect TgxBarWinControl::FieldRect() const { return ItemLink() ? ItemLink()->ItemRect : TRect{}; }

// The edit window sits 2 px inside the field frame drawn by DrawValueControl.
TRect TgxBarWinControl::EditRect() const {
  TRect r = FieldRect();
  r.Inflate(-2, -2);
  return r;
}

// Any click, by mouse or key, starts editing.
void TgxBarWinControl::PreClick(bool byMouse) {
  (void)byMouse;
  SetFocused(true);
}

// While editing, item text set by the program replaces the field's text and is selected whole. The
// read-only flag is refreshed too.
void TgxBarWinControl::UpdateControl() {
  if (editing_ && window_ && WindowItem() && !settingText_) {
    // A text set by the program while the field is edited shows at once.
    if (GetFieldText() != WindowItem()->Text()) {
      SetFieldText(WindowItem()->Text());
      SendMessageA(window_, EM_SETSEL, 0, -1);
    }
    if (auto* edit = EditOf(Item())) SendMessageA(window_, EM_SETREADONLY, edit->ReadOnly(), 0);
  }
  Repaint();
}

// Leaving the control ends editing unless editing is already ending.
void TgxBarWinControl::ControlInactivate(bool byMouse) {
  TgxBarItemControl::ControlInactivate(byMouse);
  if (editing_ && !ending_) SetFocused(false);
}

// Only change notifications from typing during editing reach the item's CurChange.
void TgxBarWinControl::FieldCommand(WORD code) {
  if (code != EN_CHANGE || settingText_ || !editing_) return;
  if (TgxBarWindowItem* item = WindowItem()) item->CurChange(this);
}

// With true it starts editing: it reuses or creates the field, remembers where focus was,
// configures, places and fills the field, focuses it, selects all and calls DoEnter. With false it
// hides the field, hands focus back, may save the text and calls DoExit.
void TgxBarWinControl::SetFocused(bool focused) {
  TCustomgxBarControl* bar = BarWindowOf(*this);
  TgxBarManager* m = ManagerOf(*this);
  TgxBarWindowItem* item = WindowItem();
  if (focused) {
    // Nothing happens when already editing, or when there is no bar, no item, no bar handle, or
    // the control is disabled.
    if (editing_ || !bar || !item || !Enabled() || !bar->HandleAllocated()) return;
    // While the bars are customized a field is worked on, not edited; the popups' fields are edited.
    if (bar->IsCustomizing()) return;
    // A field whose window is gone or belongs to an older bar handle is dropped and a new one
    // created.
    if (!window_ || !IsWindow(window_) || GetParent(window_) != bar->Handle()) {
      window_ = nullptr;
      CreateFieldWindow();
    }
    if (!window_) return;
    HWND focus = GetFocus();
    TCustomForm* form = m ? m->OwnerForm() : nullptr;
    // Focus goes back later to the window that had it, unless that window is invisible or is the
    // bar itself; then it goes to the owner form, or nowhere.
    bool usable = focus && IsWindowVisible(focus) && focus != bar->Handle();
    previousFocus_ = usable ? focus : form && form->HandleAllocated() ? form->Handle() : nullptr;
    SendMessageA(window_, WM_SETFONT, reinterpret_cast<WPARAM>(bar->Font().Handle()), 0);
    SendMessageA(window_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(2, 2));
    if (auto* edit = EditOf(item)) {
      SendMessageA(window_, EM_LIMITTEXT, static_cast<WPARAM>(edit->MaxLength()), 0);
      SendMessageA(window_, EM_SETREADONLY, edit->ReadOnly(), 0);
    }
    ControlActivate(true);
    editing_ = true;
    TRect r = EditRect();
    SetWindowPos(window_, HWND_TOP, r.Left, r.Top, r.Width(), r.Height(), SWP_NOACTIVATE);
    SetFieldText(item->Text());
    // List combos start stepping from the combo's selected entry.
    if (auto* list = ListComboControlOf(this))
      if (auto* combo = list->ListCombo()) list->SetCurIndex(combo->ItemIndex());
    ShowWindow(window_, SW_SHOWNA);
    // SW_SHOWNA shows the field without activating it; SetFocus then gives it the keys.
    SetFocus(window_);
    SendMessageA(window_, EM_SETSEL, 0, -1);
    item->DoEnter();
    Repaint();
    return;
  }
  if (!editing_) return;
  // ending_ is set before the field is hidden and focus moves, so the WM_KILLFOCUS and
  // ControlInactivate this causes do not end editing a second time. The text is read before
  // hiding.
  ending_ = true;
  editing_ = false;
  std::string text = GetFieldText();
  if (auto* combo = ComboControlOf(this)) combo->SetDroppedDown(false);
  HWND back = previousFocus_;
  previousFocus_ = nullptr;
  HWND focus = GetFocus();
  // Focus is handed back only when the field or the bar had it, or no window has it. A click that
  // moved focus elsewhere is left alone.
  bool hadFocus = focus && (focus == window_ || (bar && bar->HandleAllocated() && focus == bar->Handle()));
  if (window_) ShowWindow(window_, SW_HIDE);
  if (hadFocus || !GetFocus() || (bar && bar->HandleAllocated() && GetFocus() == bar->Handle())) {
    if (back && IsWindow(back) && IsWindowVisible(back))
      SetFocus(back);
    else if (TCustomForm* form = m ? m->OwnerForm() : nullptr; form && form->HandleAllocated())
      SetFocus(form->Handle());
  }
  active_ = false;
  // Escape held without Ctrl or Alt means the text is discarded, even when the manager always
  // saves text.
  bool escape = GetKeyState(VK_ESCAPE) < 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
  // Setting the text and the exit event may free this control.
  TWatch<TgxBarItemControl> self(this);
  if (m && m->AlwaysSaveText && !escape && item) item->SetText(text);
  // If SetText freed this control, no member may be touched.
  if (!self) return;
  ending_ = false;
  if (item) item->DoExit();
  // DoExit may free the control as well, so it is checked again.
  if (self) Repaint();
}

// ---- TgxBarEditControl ----

TgxBarEditControl::TgxBarEditControl(TgxBarItemLink* link) : TgxBarWinControl(link) {}

TgxBarEdit* TgxBarEditControl::Edit() const { return EditOf(Item()); }

bool TgxBarEditControl::InMenu() const { return Parent() && Parent()->ViewKind() == TgxBarViewKind::SubMenu; }

// The result is cached in captionWidth_ for FieldRect, which has no canvas. FieldRect is therefore
// only right after a measure or draw. Menus always show the caption; the 6 px is padding.
int TgxBarEditControl::CaptionWidth(TCanvas& canvas) const {
  TgxBarEdit* edit = Edit();
  bool shown = InMenu() || (edit && edit->ShowCaption());
  if (!shown) return captionWidth_ = 0;
  captionWidth_ = canvas.TextWidth(StripAccelerator(Caption())) + 6;
  return captionWidth_;
}

// Falls back to a 100 px field when the control has no link.
int TgxBarEditControl::FullWidth(TCanvas& canvas) const { return CaptionWidth(canvas) + (ItemLink() ? ItemLink()->Width() : 100); }

// The field starts after the caption and, in submenus, the glyph column. Example: item rect 0–150,
// caption 40, glyph column 20 gives a field from 60 to 150. Left never passes Right, so a narrow
// item gets an empty field.
TRect TgxBarEditControl::FieldRect() const {
  TRect r = TgxBarWinControl::FieldRect();
  if (r.IsEmpty()) return r;
  int lead = captionWidth_;
  if (auto* menu = SubMenuOf(BarWindowOf(*this))) lead += menu->GlyphColumnWidth();
  r.Left = std::min(r.Left + lead, r.Right);
  r.Top += 1;
  r.Bottom -= 1;
  return r;
}

// The EDIT child is created hidden, with no WS_VISIBLE; SetFocused places and shows it. Nothing is
// created while the bar has no handle.
void TgxBarEditControl::CreateFieldWindow() {
  TCustomgxBarControl* bar = BarWindowOf(*this);
  if (!bar || !bar->HandleAllocated()) return;
  HWND w = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 100, 100, bar->Handle(), nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  if (!w) return;
  Subclass(w);
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(bar->Font().Handle()), 0);
  if (TgxBarEdit* edit = Edit()) SendMessageA(w, EM_LIMITTEXT, static_cast<WPARAM>(edit->MaxLength()), 0);
}

// Writes the field's text to the item. With countUse (Enter), the use is counted on the owner link
// when there is one, otherwise on this link.
void TgxBarEditControl::Commit(bool countUse) {
  TgxBarWindowItem* item = WindowItem();
  if (!item || !window_) return;
  std::string text = GetFieldText();
  if (countUse) {
    TgxBarItemLink* owner = ItemLink()->OwnerLink ? ItemLink()->OwnerLink : ItemLink();
    try {
      owner->MarkUsed(true);
    } catch (...) {
      // Counting a use never stops the command.
    }
  }
  // When the typed text equals the entry at the current index, the entry is chosen by index
  // through the combo. That may run handlers that free this control or end editing; if so, the
  // text is not set again.
  if (auto* list = ListComboControlOf(this)) {
    TgxBarCustomCombo* combo = list->ListCombo();
    int index = list->CurIndex();
    if (combo && index >= 0 && index < combo->Items().Count() && combo->Items().Get(index) == text) {
      TWatch<TgxBarItemControl> self(this);
      combo->SetItemIndex(index);
      if (!self || !window_ || !IsWindowVisible(window_)) return;
    }
  }
  item->SetText(text);
}

// Enter and Tab commit the text and end editing. Escape ends editing, and because Escape is held
// SetFocused(false) then discards the text.
bool TgxBarEditControl::FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (TgxBarWinControl::FieldMessage(msg, wParam, lParam, result)) return true;
  if (msg == WM_KEYDOWN) {
    switch (wParam) {
      case VK_RETURN:
      case VK_TAB: {
        // Enter in a menu's field ends the menu like a chosen command; Tab leaves it open.
        bool closeMenus = wParam == VK_RETURN && InMenu();
        // The command may free this control and its window.
        TWatch<TCustomgxBarControl> bar(BarWindowOf(*this));
        TWatch<TgxBarItemControl> self(this);
        Commit(wParam == VK_RETURN);
        // Commit may already have ended editing.
        if (self && editing_) SetFocused(false);
        if (closeMenus && bar) bar->CloseWithParents();
        return true;
      }
      case VK_ESCAPE:
        SetFocused(false);
        return true;
      default: break;
    }
  }
  // Characters 13, 9 and 27 are Enter, Tab and Escape.
  if (msg == WM_CHAR && (wParam == '\r' || wParam == '\t' || wParam == 27)) return true;  // no beep
  return false;
}

// ---- TCustomgxBarComboControl ----

TCustomgxBarComboControl::~TCustomgxBarComboControl() {
  // Clears gDropped so it never points at a freed control. The drop-down is closed unless the item
  // is itself being destroyed.
  if (droppedDown_) {
    droppedDown_ = false;
    if (gDropped == this) gDropped = nullptr;
    if (TCustomgxBarCombo* combo = Combo(); combo && !combo->ItemDestroying()) combo->CloseUp();
  }
}

TCustomgxBarCombo* TCustomgxBarComboControl::Combo() const { return ComboOf(Item()); }

// The button is as wide as a vertical scroll bar and inset 2 px inside the field. Its left edge
// never passes the field's left edge.
TRect TCustomgxBarComboControl::ButtonRect() const {
  TRect f = FieldRect();
  if (f.IsEmpty()) return f;
  int w = GetSystemMetrics(SM_CXVSCROLL);
  return {std::max(f.Left, f.Right - 2 - w), f.Top + 2, f.Right - 2, f.Bottom - 2};
}

// The edit window stops where the button begins.
TRect TCustomgxBarComboControl::EditRect() const {
  TRect r = TgxBarWinControl::EditRect();
  r.Right = std::max(r.Left, ButtonRect().Left);
  return r;
}

// Does nothing when the state would not change or there is no combo. It will not open a read-only
// combo or a disabled control.
void TCustomgxBarComboControl::SetDroppedDown(bool down) {
  TCustomgxBarCombo* combo = Combo();
  if (down == droppedDown_ || !combo) return;
  if (down && (combo->ReadOnly() || !Enabled())) return;
  TCustomgxBarControl* bar = BarWindowOf(*this);
  // The new state is stored before DropDown or CloseUp runs, so calls made from inside them see
  // it.
  droppedDown_ = down;
  Repaint();
  if (down) {
    // Opening closes any other open drop-down first, keeping one open at a time.
    if (gDropped && gDropped != this) gDropped->SetDroppedDown(false);
    gDropped = this;
    TRect f = FieldRect();
    bool alongRow = bar && bar->ViewKind() == TgxBarViewKind::Toolbar && !bar->IsVertical();
    // The anchor is the field's bottom-left on a horizontal toolbar and its top-right elsewhere,
    // the points ShowComboDropDown flips from.
    TPoint at = alongRow ? TPoint{f.Left, f.Bottom} : TPoint{f.Right, f.Top};
    if (bar) at = bar->ClientToScreen(at);
    combo->DropDown(at.X, at.Y, this);
  } else {
    if (gDropped == this) gDropped = nullptr;
    combo->CloseUp();
  }
}

// The drop-down closes before the base class ends editing.
void TCustomgxBarComboControl::ControlInactivate(bool byMouse) {
  SetDroppedDown(false);
  TgxBarWinControl::ControlInactivate(byMouse);
}

// The first press starts editing; a press on the button then toggles the list. The watch guards
// against SetFocused freeing the control.
void TCustomgxBarComboControl::PressedAt(TPoint p) {
  if (!Enabled()) return;
  bool onButton = ButtonRect().Contains(p);
  TWatch<TgxBarItemControl> self(this);
  if (!editing_) SetFocused(true);
  if (onButton && self && editing_) SetDroppedDown(!droppedDown_);
}

bool TCustomgxBarComboControl::FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TCustomgxBarCombo* combo = Combo();
  if (msg == WM_KEYDOWN && combo) {
    WORD key = static_cast<WORD>(wParam);
    TShiftState shift = KeyShift();
    // Alt+Down, or F4 with no modifier, toggles the list from the field.
    if ((key == VK_DOWN && (shift & ssAlt)) || (key == VK_F4 && !shift)) {
      SetDroppedDown(!droppedDown_);
      return true;
    }
    if (droppedDown_) {
      // With the list open, Escape closes only the list; it does not reach the edit handling,
      // which would end editing.
      if (key == VK_ESCAPE) {
        SetDroppedDown(false);
        return true;
      }
      // Keys the combo accepts for its drop-down go to the list box, or to the combo's own
      // drop-down window.
      if (combo->CheckKeyForDropDownWindow(key, shift)) {
        if (auto* list = ListComboOf(combo)) {
          if (list->ListBox()) static_cast<TgxBarDropDownListBox*>(list->ListBox())->HandleKey(key);
        } else if (HWND window = static_cast<HWND>(combo->GetDropDownWindow())) {
          SendMessageA(window, msg, wParam, lParam);
        }
        return true;
      }
    }
  }
  // Losing focus closes the list before the edit handling ends editing.
  if (msg == WM_KILLFOCUS) SetDroppedDown(false);
  return TgxBarEditControl::FieldMessage(msg, wParam, lParam, result);
}

// ---- TgxBarComboControl ----

TgxBarComboControl::TgxBarComboControl(TgxBarItemLink* link) : TCustomgxBarComboControl(link) {}

TgxBarCustomCombo* TgxBarComboControl::ListCombo() const { return ListComboOf(Item()); }

// The index is always stored. The open list highlights it only when the field text matches that
// entry ignoring case; otherwise nothing is selected but the entry is scrolled into view.
void TgxBarComboControl::SetCurIndex(int index) {
  curIndex_ = index;
  TgxBarCustomCombo* combo = ListCombo();
  if (!droppedDown_ || !combo || !combo->ListBox()) return;
  auto* box = static_cast<TgxBarDropDownListBox*>(combo->ListBox());
  std::string typed = GetFieldText();
  if (index >= 0 && index < combo->Items().Count() && SameText(combo->Items().Get(index), typed)) {
    box->SetItemIndex(index);
  } else {
    box->SetItemIndex(-1);
    if (index >= 0) box->SetTopIndex(index);
  }
}

// Out-of-range indexes are ignored. Setting the combo's index may run handlers that free the
// control, so editing ends only if it survived.
void TgxBarComboControl::ChooseIndex(int index) {
  TgxBarCustomCombo* combo = ListCombo();
  if (!combo || index < 0 || index >= combo->Items().Count()) return;
  curIndex_ = index;
  SetFieldText(combo->Items().Get(index));
  SetDroppedDown(false);
  TWatch<TgxBarItemControl> self(this);
  combo->SetItemIndex(index);
  if (self && editing_) SetFocused(false);
}

bool TgxBarComboControl::FieldMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  TgxBarCustomCombo* combo = ListCombo();
  // With the list closed, Up or Down with no modifier steps through entries and stops at the ends.
  // Example: 3 entries, current 2, Down keeps 2; current -1, Down gives 0, while Up keeps -1. The
  // key is swallowed either way.
  if (msg == WM_KEYDOWN && combo && !droppedDown_ && (wParam == VK_UP || wParam == VK_DOWN) && KeyShift() == 0) {
    int count = combo->Items().Count();
    int index = curIndex_;
    if (wParam == VK_UP && index >= 1) --index;
    else if (wParam == VK_DOWN && index < count - 1) ++index;
    if (index != curIndex_) {
      curIndex_ = index;
      SetFieldText(index >= 0 && index < count ? combo->Items().Get(index) : combo->Text());
      SendMessageA(window_, EM_SETSEL, 0, -1);
      if (!combo->ShowEditor()) Repaint();
    }
    return true;
  }
  // Enter with an open list chooses its selected entry. With nothing selected it falls through to
  // the ordinary Enter commit.
  if (msg == WM_KEYDOWN && wParam == VK_RETURN && droppedDown_ && combo && combo->ListBox()) {
    int sel = static_cast<TgxBarDropDownListBox*>(combo->ListBox())->ItemIndex();
    if (sel >= 0) {
      ChooseIndex(sel);
      return true;
    }
  }
  return TCustomgxBarComboControl::FieldMessage(msg, wParam, lParam, result);
}

// ---- The drop-down list ----

namespace {
// The top entry of a list scrolled to its end: the last rows entries show.
int LastTopIndex(int count, int rows) { return std::max(0, count - std::min(rows, count)); }
}  // namespace

// Has no owner and starts hidden; the control is opaque.
TgxBarDropDownListBox::TgxBarDropDownListBox(TgxBarCustomCombo& combo) : TCustomControl(nullptr), combo_(combo) {
  SetVisible(false);
  ControlStyle |= csOpaque;
  SetColor(clWindow);
}

// A top-level popup: its own window with no parent, topmost, a tool window and with a vertical
// scroll bar.
void TgxBarDropDownListBox::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  p.WinClassName = "GxBarDropDownList";
  p.Style = WS_POPUP | WS_CLIPSIBLINGS | WS_VSCROLL;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  p.ClassStyle = CS_SAVEBITS | CS_DBLCLKS;
  p.WndParent = nullptr;
}

int TgxBarDropDownListBox::Count() const { return combo_.Items().Count(); }

// Measures each entry, with a height of at least 1 based on the font's text height and a width of
// text plus 2. The combo turns these into the window size. The scroll bar shows only for more
// entries than DropDownCount, and the top index is pulled back to fit the new size.
void TgxBarDropDownListBox::SizeFor(int fieldWidth) {
  HandleNeeded();
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  int textHeight = canvas.TextHeight("Qq");
  heights_.clear();
  std::vector<int> widths;
  for (int i = 0; i < Count(); ++i) {
    heights_.push_back(std::max(1, combo_.MeasureItemHeight(i, textHeight)));
    widths.push_back(canvas.TextWidth(combo_.Items().Get(i)) + 2);
  }
  TSize s = combo_.DropDownSize(heights_, widths, fieldWidth, GetSystemMetrics(SM_CXVSCROLL));
  // The client area gives up the scroll bar's width when it shows; the size above counts it.
  bool scrolls = Count() > combo_.DropDownCount;
  ShowScrollBar(Handle(), SB_VERT, scrolls);
  SetWindowPos(Handle(), nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (topIndex_ > std::max(0, Count() - VisibleRows())) topIndex_ = std::max(0, Count() - VisibleRows());
  UpdateScrollBar();
}

// Counts the whole entries from the top index that fit in the client height, never fewer than 1.
int TgxBarDropDownListBox::VisibleRows() const {
  int rows = 0, h = 0, client = ClientHeight();
  for (int i = topIndex_; i < static_cast<int>(heights_.size()); ++i) {
    h += heights_[static_cast<size_t>(i)];
    if (h > client) break;
    ++rows;
  }
  return std::max(rows, 1);
}

// Range and page are in entries, not pixels: the page is DropDownCount capped at Count, and the
// position is the top index.
void TgxBarDropDownListBox::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(Count() - 1, 0);
  si.nPage = static_cast<UINT>(std::min(combo_.DropDownCount, Count()));
  si.nPos = topIndex_;
  SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

// Entries above the top or beyond the measured ones get an empty rect. Rows below the client
// bottom still get their real offsets.
TRect TgxBarDropDownListBox::ItemRect(int index) const {
  if (index < topIndex_ || index >= static_cast<int>(heights_.size())) return {};
  int y = 0;
  for (int i = topIndex_; i < index; ++i) y += heights_[static_cast<size_t>(i)];
  return {0, y, ClientWidth(), y + heights_[static_cast<size_t>(index)]};
}

// Gives -1 left or right of the client area, above it, below the last entry, or below the client
// bottom.
int TgxBarDropDownListBox::ItemAt(TPoint p) const {
  if (p.X < 0 || p.X >= ClientWidth() || p.Y < 0) return -1;
  int y = 0;
  for (int i = topIndex_; i < static_cast<int>(heights_.size()); ++i) {
    y += heights_[static_cast<size_t>(i)];
    if (p.Y < y) return p.Y < ClientHeight() ? i : -1;
  }
  return -1;
}

// An invalid index becomes -1, meaning no selection. A selection above the top scrolls up to it;
// one below the visible rows scrolls down one entry at a time until it fits.
void TgxBarDropDownListBox::SetItemIndex(int index) {
  if (index < -1 || index >= Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (index >= 0 && index < topIndex_) topIndex_ = index;
  while (index >= 0 && HandleAllocated() && index >= topIndex_ + VisibleRows() && topIndex_ < index) ++topIndex_;
  UpdateScrollBar();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

// Clamped to the top index that shows the last DropDownCount entries. This counts rows, not
// measured heights.
void TgxBarDropDownListBox::SetTopIndex(int index) {
  index = std::clamp(index, 0, LastTopIndex(Count(), combo_.DropDownCount));
  if (index == topIndex_) return;
  topIndex_ = index;
  UpdateScrollBar();
  if (HandleAllocated()) InvalidateRect(Handle(), nullptr, FALSE);
}

// When the list opens while the primary button is still down (the right one if buttons are
// swapped), it captures the mouse. The same press can then pick an entry.
void TgxBarDropDownListBox::TrackHeldPress() {
  if (!HandleAllocated()) return;
  int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  if (GetAsyncKeyState(button) >= 0) return;
  SetCapture(Handle());
  tracking_ = true;
}

// Returns false for an empty list or an unhandled key. A page is one less than the rows shown: 8
// rows of 20 entries move 7.
bool TgxBarDropDownListBox::HandleKey(WORD key) {
  int count = Count();
  if (count == 0) return false;
  int page = std::max(1, std::min(combo_.DropDownCount, count) - 1);
  int index = itemIndex_;
  // With no selection, Up or Down only selects the top visible entry, because key becomes 0. Page
  // Up and Page Down move from that entry.
  if (index < 0) {
    // Nothing selected: the first key starts from the top visible entry.
    index = topIndex_;
    if (key == VK_DOWN || key == VK_UP) {
      SetItemIndex(index);
      key = 0;
    }
  }
  switch (key) {
    case VK_UP: index = std::max(index - 1, 0); break;
    case VK_DOWN: index = std::min(index + 1, count - 1); break;
    case VK_PRIOR: index = std::max(index - page, 0); break;
    case VK_NEXT: index = std::min(index + page, count - 1); break;
    case 0: break;
    default: return false;
  }
  SetItemIndex(index);
  // The bound field takes the entry's text, all of it selected, and SetCurIndex then finds the
  // text matching and keeps the highlight.
  if (Control) {
    Control->SetFieldText(combo_.Items().Get(index));
    if (HWND w = Control->Window()) SendMessageA(w, EM_SETSEL, 0, -1);
    // The field follows the list; the control's index with it.
    Control->SetCurIndex(index);
  }
  return true;
}

// Entries draw through the combo's DrawItem, and DrawCanvas is set only for this paint.
// DrawingInControl is false, so there is no flat text offset. Space below the last entry is filled
// with window colour.
void TgxBarDropDownListBox::Paint() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  combo_.DrawCanvas = &canvas;
  combo_.DrawingInControl = false;
  int y = 0;
  for (int i = topIndex_; i < static_cast<int>(heights_.size()) && y < ClientHeight(); ++i) {
    TRect r{0, y, ClientWidth(), y + heights_[static_cast<size_t>(i)]};
    TgxOwnerDrawState state = i == itemIndex_ ? gxod::Selected | gxod::Focused : 0;
    combo_.DrawItem(i, r, state);
    y = r.Bottom;
  }
  combo_.DrawCanvas = nullptr;
  if (y < ClientHeight()) {
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(TRect{0, y, ClientWidth(), ClientHeight()});
  }
}

void TgxBarDropDownListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Clicks never activate the popup, so the edit field keeps focus.
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    // Erasing is skipped; Paint covers the whole client area itself.
    case WM_ERASEBKGND: m.Result = 1; return;
    // Shrinks the client area 2 px on each side for the frame WM_NCPAINT draws.
    case WM_NCCALCSIZE: {
      TCustomControl::WndProc(m);
      auto* rc = reinterpret_cast<RECT*>(m.LParam);
      InflateRect(rc, -2, -2);
      return;
    }
    // The default painting runs first, then the 2 px border is drawn over. The flat style draws a
    // shadow line and a window-colour line; otherwise a raised edge.
    case WM_NCPAINT: {
      TCustomControl::WndProc(m);
      HDC dc = GetWindowDC(Handle());
      RECT r;
      GetWindowRect(Handle(), &r);
      OffsetRect(&r, -r.left, -r.top);
      bool flat = combo_.BarManager() && combo_.BarManager()->Style() == TgxBarManagerStyle::bmsFlat;
      if (flat) {
        HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW), window = GetSysColorBrush(COLOR_WINDOW);
        FrameRect(dc, &r, shadow);
        InflateRect(&r, -1, -1);
        FrameRect(dc, &r, window);
      } else {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
      }
      ReleaseDC(Handle(), dc);
      m.Result = 0;
      return;
    }
    case WM_MOUSEMOVE: {
      // Coordinates are read as signed, because a captured mouse can report points left of or
      // above the list.
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      int i = ItemAt(p);
      if (i >= 0) SetItemIndex(i);
      // The press that opened the list goes on as a press in it once the mouse comes in.
      if (tracking_ && GetCapture() == Handle() && p.X >= 0 && p.Y >= 0 && p.X < ClientWidth() &&
          p.Y < ClientHeight()) {
        tracking_ = false;
        SendMessageA(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, m.LParam);
      }
      return;
    }
    case WM_LBUTTONDOWN: {
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      int i = ItemAt(p);
      if (i >= 0) SetItemIndex(i);
      // Capture makes the release arrive here wherever it happens.
      SetCapture(Handle());
      return;
    }
    // Losing capture ends tracking, and the message still gets default handling.
    case WM_CAPTURECHANGED: tracking_ = false; break;
    case WM_LBUTTONUP: {
      if (tracking_) {
        // The release of the press that opened the list, outside it: the list stays open.
        ReleaseCapture();
        return;
      }
      // Releasing the mouse chooses the selected entry, which closes the list and ends editing, or
      // just closes the list when nothing is selected.
      if (GetCapture() == Handle()) ReleaseCapture();
      int i = itemIndex_;
      TgxBarManager* manager = WindowedManagerOf(combo_.BarManager());
      TgxBarComboControl* control = Control;
      if (control && i >= 0) {
        control->ChooseIndex(i);
      } else if (control) {
        control->SetDroppedDown(false);
      }
      // The menus the field stands in close with the list.
      if (manager) manager->CloseAllMenus();
      return;
    }
    case WM_VSCROLL: {
      // A line is one entry, a page as many as the list is rows high; the thumb is read from the bar.
      const TScrollSteps entries{1, combo_.DropDownCount, LastTopIndex(Count(), combo_.DropDownCount)};
      // An empty result from ScrollTarget keeps the current top.
      SetTopIndex(ScrollTarget(Handle(), SB_VERT, LOWORD(m.WParam), topIndex_, entries).value_or(topIndex_));
      return;
    }
    case WM_MOUSEWHEEL:
      // Each wheel notch moves 3 entries, and rolling away scrolls up. Example: a delta of 120
      // moves the top up 3; a partial delta under 120 moves nothing.
      SetTopIndex(topIndex_ - static_cast<short>(HIWORD(m.WParam)) / WHEEL_DELTA * 3);
      return;
    default: break;
  }
  TCustomControl::WndProc(m);
}

// ---- Measuring and drawing ----

bool IsValueControl(TgxBarItemControl& control) { return EditControlOf(&control) != nullptr; }

// Width is the caption plus the field, plus the glyph column in menus. Height is the largest of
// the item height and text height + 8, and, off menus, the manager's button height.
TSize MeasureValueControl(TCanvas& canvas, TgxBarItemControl& control, bool menu, int itemHeight, int glyphColumn) {
  auto& edit = static_cast<TgxBarEditControl&>(control);
  int w = edit.FullWidth(canvas) + (menu ? glyphColumn : 0);
  int h = std::max(itemHeight, canvas.TextHeight("Qq") + 8);
  if (TgxBarManager* m = ManagerOf(control); m && !menu) h = std::max(h, m->SizeMetricsOf().ButtonHeight);
  return {w, h};
}

// Paints the background, the caption, the field frame and inside, the value text when not editing,
// and the combo button.
void DrawValueControl(TCanvas& canvas, TgxBarItemControl& control, const TRect& r, bool menu, bool selected,
                      int glyphColumn) {
  auto& edit = static_cast<TgxBarEditControl&>(control);
  auto* combo = ComboControlOf(&control);
  bool enabled = control.Enabled();
  bool flat = FlatStyle(control);
  canvas.Brush().SetColor(menu ? (selected ? clHighlight : clMenu) : clBtnFace);
  canvas.FillRect(r);
  // This also refreshes the cached caption width that FieldRect uses below.
  int captionWidth = edit.CaptionWidth(canvas);
  if (captionWidth > 0) {
    TRect t{r.Left + (menu ? glyphColumn : 0) + 3, r.Top, r.Left + (menu ? glyphColumn : 0) + captionWidth, r.Bottom};
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TColor text = menu ? (selected ? clHighlightText : clMenuText) : clBtnText;
    // Disabled captions look embossed: a highlight copy 1 px down-right, then the text in shadow
    // colour.
    if (!enabled) {
      TRect hi = t;
      hi.Offset(1, 1);
      canvas.Font().SetColor(clBtnHighlight);
      canvas.DrawText(control.Caption(), hi, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      text = clBtnShadow;
    }
    canvas.Font().SetColor(text);
    canvas.DrawText(control.Caption(), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  }
  TRect f = edit.FieldRect();
  if (f.IsEmpty()) return;
  RECT fr{f.Left, f.Top, f.Right, f.Bottom};
  if (flat) {
    HBRUSH frame = GetSysColorBrush(selected || edit.Editing() ? COLOR_HIGHLIGHT : COLOR_BTNSHADOW);
    FrameRect(canvas.Handle(), &fr, frame);
  } else {
    DrawEdge(canvas.Handle(), &fr, EDGE_SUNKEN, BF_RECT);
  }
  TRect inner = f;
  inner.Inflate(-2, -2);
  canvas.Brush().SetColor(enabled ? clWindow : clBtnFace);
  canvas.FillRect(inner);
  TRect textRect = inner;
  if (combo) textRect.Right = std::max(textRect.Left, combo->ButtonRect().Left);
  // While editing, the edit window shows the text, so the control draws none.
  if (!edit.Editing()) {
    if (auto* list = ListComboOf(control.Item())) {
      list->DrawCanvas = &canvas;
      list->DrawingInControl = true;
      // A list combo draws its selected entry through DrawItem, with DrawingInControl on for the
      // in-field offset.
      list->DrawItem(list->ItemIndex(), textRect, 0);
      list->DrawingInControl = false;
      list->DrawCanvas = nullptr;
    } else if (auto* item = WindowItemOf(control.Item())) {
      TRect t = textRect;
      t.Left += 2;
      t.Right -= 2;
      if (flat) t.Top += 2;
      canvas.Brush().SetStyle(TBrushStyle::bsClear);
      canvas.Font().SetColor(enabled ? clWindowText : clGrayText);
      canvas.DrawText(item->Text(), t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
      canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    }
  }
  if (combo) {
    TRect b = combo->ButtonRect();
    RECT br{b.Left, b.Top, b.Right, b.Bottom};
    UINT state = DFCS_SCROLLCOMBOBOX;
    // The button is drawn pushed while the list is open and inactive when the control is disabled
    // or the combo is read-only.
    if (combo->DroppedDown()) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled || (combo->Combo() && combo->Combo()->ReadOnly())) state |= DFCS_INACTIVE;
    if (flat) state |= DFCS_FLAT;
    DrawFrameControl(canvas.Handle(), &br, DFC_SCROLL, state);
  }
}

// Closes an open drop-down when the mouse is pressed outside it and outside its field.
bool CloseDropDownForPress(HWND target) {
  if (!gDropped) return false;
  TCustomgxBarComboControl* c = gDropped;
  TCustomgxBarCombo* combo = c->Combo();
  HWND list = combo ? DropDownWindowOf(*combo) : nullptr;
  if (target && (target == list || (list && IsChild(list, target)) || target == c->Window())) return false;
  // A press on the combo's own entry toggles it there.
  if (auto* bar = BarWindowOf(*c); bar && bar->HandleAllocated() && target == bar->Handle()) {
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(bar->Handle(), &pt);
    if (c->ItemLink() && c->ItemLink()->ItemRect.Contains({pt.x, pt.y})) return false;
  }
  c->SetDroppedDown(false);
  return true;
}

// True when target is the open drop-down window or one of its children.
bool InOpenDropDown(HWND target) {
  if (!gDropped || !target) return false;
  TCustomgxBarCombo* combo = gDropped->Combo();
  HWND list = combo ? DropDownWindowOf(*combo) : nullptr;
  return list && (target == list || IsChild(list, target));
}

// Runs once. It registers the control factories by class name and installs the combo hooks; both
// must be in place before these controls are made or a drop-down is shown.
void InstallValueControls() {
  static bool done = false;
  if (done) return;
  done = true;
  SetControlFactory("TgxBarEdit", [](TgxBarItemLink* l) -> TgxBarItemControl* { return new TgxBarEditControl(l); });
  SetControlFactory("TCustomgxBarCombo",
                    [](TgxBarItemLink* l) -> TgxBarItemControl* { return new TCustomgxBarComboControl(l); });
  SetControlFactory("TgxBarCustomCombo", [](TgxBarItemLink* l) -> TgxBarItemControl* { return new TgxBarComboControl(l); });
  SetControlFactory("TgxBarCombo", [](TgxBarItemLink* l) -> TgxBarItemControl* { return new TgxBarComboControl(l); });
  TCustomgxBarCombo::ShowDropDownWindow = ShowComboDropDown;
  TCustomgxBarCombo::HideDropDownWindow = HideComboDropDown;
  TgxBarCustomCombo::DrawEntry = DrawComboEntry;
  TgxBarCustomCombo::SizeDropDown = SizeComboDropDown;
}
