/*
 * Builds each standard control on a system window class. CreateParams picks the class and style
 * bits from the fields, and CreateWnd sends the state that has no style bit. A setter either sends
 * a message to a live window or rebuilds it with RecreateWnd when only a creation style can carry
 * the change. Notifications come back as CN_ messages in WndProc and become the control's events.
 * List and combo boxes copy their string list into the window on every change. They hold a
 * selection made before the window exists in pendingIndex_ until ItemsToWindow applies it.
 */
#include "classlib/StdCtrls.h"

#include <algorithm>
#include <cctype>

#include "classlib/Forms.h"
#include "classlib/WinGuards.h"

// ---- TCustomEdit ----

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  ControlStyle &= ~csSetCaption;
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.SystemClass = "EDIT";
  // Without ES_AUTOHSCROLL, input would stop at the visible width of the edit.
  p.Style |= ES_AUTOHSCROLL;
  if (readOnly_) p.Style |= ES_READONLY;
  if (charCase_ == TEditCharCase::ecUpperCase) p.Style |= ES_UPPERCASE;
  if (charCase_ == TEditCharCase::ecLowerCase) p.Style |= ES_LOWERCASE;
  if (passwordChar_) p.Style |= ES_PASSWORD;
  // Ctl3D chooses the sunken client edge over a flat border line.
  if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
  else p.Style |= WS_BORDER;
}

void TCustomEdit::CreateWnd() {
  TWinControl::CreateWnd();
  // The limit has no style bit, so it is sent after creation. A maxLength_ of 0 gives EM_LIMITTEXT
  // 0, which means the system's own maximum.
  SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  // The mask character is cast through unsigned char so that a character above 127 isn't
  // sign-extended into WPARAM.
  if (passwordChar_) SendMessageA(Handle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
}

void TCustomEdit::SetMaxLength(int length) {
  // A negative length is stored as 0, the same as no limit.
  maxLength_ = std::max(length, 0);
  if (HandleAllocated()) SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  // Read-only can be switched on a live window, so no rebuild is needed, unlike the case and
  // password settings.
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, readOnly, 0);
}

void TCustomEdit::SetCharCase(TEditCharCase c) {
  if (c == charCase_) return;
  charCase_ = c;
  // The case styles only take effect at creation, so the window is rebuilt and CreateParams sets
  // the new style.
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char c) {
  if (c == passwordChar_) return;
  passwordChar_ = c;
  // ES_PASSWORD is a creation style, so the window is rebuilt, and CreateWnd then sends the
  // character.
  RecreateWnd();
}

int TCustomEdit::SelStart() {
  DWORD start = 0;
  // EM_GETSEL writes the start through WPARAM; the end pointer is left null because only the start
  // is wanted.
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

// Equal start and end put the caret at start with nothing selected.
void TCustomEdit::SetSelStart(int start) { SendMessageA(Handle(), EM_SETSEL, start, start); }

int TCustomEdit::SelLength() {
  DWORD start = 0, end = 0;
  SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Both ends come from one EM_GETSEL. For example, a selection from 3 to 7 gives 4.
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int length) {
  // The start is kept and only the end moves, so SetSelStart followed by SetSelLength selects a
  // range.
  int start = SelStart();
  SendMessageA(Handle(), EM_SETSEL, start, start + length);
}

std::string TCustomEdit::SelText() {
  int start = SelStart(), length = SelLength();
  std::string text = GetText();
  // A start outside the text gives an empty string rather than letting substr throw; substr itself
  // trims a length that runs past the end.
  if (start < 0 || start > static_cast<int>(text.size())) return {};
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const std::string& text) {
  // TRUE makes the replacement undoable.
  SendMessageA(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
}

// The range 0 to -1 selects all the text.
void TCustomEdit::SelectAll() { SendMessageA(Handle(), EM_SETSEL, 0, -1); }

// Without a window nothing can have been edited, so the answer is false.
bool TCustomEdit::Modified() { return HandleAllocated() && SendMessageA(Handle(), EM_GETMODIFY, 0, 0) != 0; }

void TCustomEdit::SetModified(bool modified) { SendMessageA(Handle(), EM_SETMODIFY, modified, 0); }

void TCustomEdit::Change() { Fire(OnChange, this); }

void TCustomEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      if (HIWORD(m.WParam) == EN_CHANGE) Change();
      return;
    case CM_CTL3DCHANGED:
      RecreateWnd();
      return;
    case WM_SETFOCUS:
      TWinControl::WndProc(m);
      // The base handles the focus first. While the left button is down nothing is selected, so a
      // click can place the caret; focus by keyboard or by code selects all.
      if (AutoSelect && !(GetKeyState(VK_LBUTTON) < 0)) SelectAll();
      return;
    default: break;
  }
  TWinControl::WndProc(m);
}

// ---- TButtonControl ----

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
  SetTabStop(true);
  SetParentColor(true);
}

char AccelChar(const std::string& caption) {
  // The loop stops one character short of the end, so a trailing "&" has nothing after it and
  // yields 0. A doubled "&&" is stepped over: in "A&&B&C" the accelerator is 'C'.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    // The character is cast through unsigned char so that toupper gets a valid value for
    // characters above 127.
    if (caption[i + 1] != '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
    ++i;
  }
  return 0;
}

void TButtonControl::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    const char accel = AccelChar(Caption());
    // Only a control that can take the focus reacts, and m.Result is set to 1 only when the
    // character matched.
    if (accel && static_cast<unsigned char>(accel) == m.WParam && CanFocus()) {
      SetFocus();
      AccelPressed();
      m.Result = 1;
    }
    // The message is not passed on to the base, whether or not it matched.
    return;
  }
  TWinControl::WndProc(m);
}

void TButtonControl::CNCtlColor(TMessage& m) {
  // Buttons and check boxes show the parent's background around them.
  TWinControl::CNCtlColor(m);
}

// ---- TButton ----

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 75, 25);
  ControlStyle &= ~(csCaptureMouse | csClickEvents);  // the system's button makes the clicks
}

void TButton::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.SystemClass = "BUTTON";
  // BS_DEFPUSHBUTTON gives the button the heavier frame of the default button.
  p.Style |= default_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

void TButton::SetDefault(bool v) {
  if (v == default_) return;
  default_ = v;
  // BM_SETSTYLE changes the live window, and TRUE repaints it, so no rebuild is needed.
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETSTYLE, v ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
  // The form's result is set before the base Click runs, so whatever that Click triggers already
  // sees it.
  if (ModalResult != mrNone)
    if (TCustomForm* form = ParentForm()) form->SetModalResult(ModalResult);
  TButtonControl::Click();
}

void TButton::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // Clicks come only from BN_CLICKED, because the constructor removed csClickEvents.
      if (HIWORD(m.WParam) == BN_CLICKED) Click();
      return;
    case CM_DIALOGKEY: {
      // Return presses the focused button; the default one only while no button has the focus.
      const bool focusOnButton = dynamic_cast<TButton*>(FindControl(GetFocus())) != nullptr;
      const bool takesReturn = Focused() || (default_ && !focusOnButton);
      // Escape presses a button marked Cancel. A hidden or disabled button takes neither key, and
      // the message is then left unanswered.
      if (((m.WParam == VK_RETURN && takesReturn) || (m.WParam == VK_ESCAPE && Cancel)) && Visible() && Enabled()) {
        Click();
        m.Result = 1;
      }
      return;
    }
    default: break;
  }
  TButtonControl::WndProc(m);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) {
  SetBounds(0, 0, 97, 17);
  ControlStyle &= ~(csCaptureMouse | csClickEvents);
}

void TCheckBox::CreateParams(TCreateParams& p) {
  TButtonControl::CreateParams(p);
  p.SystemClass = "BUTTON";
  p.Style |= BS_3STATE;  // the state changes here, not in the system's button
}

void TCheckBox::CreateWnd() {
  TButtonControl::CreateWnd();
  // The state's values 0, 1 and 2 are sent as they are; BM_SETCHECK reads them as unchecked,
  // checked and indeterminate.
  SendMessageA(Handle(), BM_SETCHECK, static_cast<WPARAM>(state_), 0);
}

void TCheckBox::SetState(TCheckBoxState state) {
  // An unchanged state returns early, so setting the same state again fires no click.
  if (state == state_) return;
  state_ = state;
  if (HandleAllocated()) SendMessageA(Handle(), BM_SETCHECK, static_cast<WPARAM>(state), 0);
  // Click runs on every change, whether the user or code made it.
  Click();
}

void TCheckBox::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    // BS_3STATE makes the system leave the check mark alone, so Toggle chooses the next state. For
    // example, a checked box with AllowGrayed false becomes unchecked.
    if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
    return;
  }
  TButtonControl::WndProc(m);
}

void TCheckBox::Toggle() {
  switch (state_) {
    case TCheckBoxState::cbUnchecked: SetState(TCheckBoxState::cbChecked); break;
    case TCheckBoxState::cbChecked: SetState(AllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked); break;
    case TCheckBoxState::cbGrayed: SetState(TCheckBoxState::cbUnchecked); break;
  }
}

// ---- TLabel ----

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
  ControlStyle |= csReplicatable;
}

UINT TLabel::TextFlags() const {
  // Tabs are always expanded. Without DT_NOPREFIX, DrawText itself underlines the character after
  // "&".
  UINT f = DT_EXPANDTABS;
  if (WordWrap) f |= DT_WORDBREAK;
  if (!ShowAccelChar) f |= DT_NOPREFIX;
  if (Alignment == TAlignment::taRightJustify) f |= DT_RIGHT;
  if (Alignment == TAlignment::taCenter) f |= DT_CENTER;
  return f;
}

void TLabel::AdjustBounds() {
  if (!AutoSize || !Parent()) return;
  TCanvas& c = Canvas();
  // A width of 0 lets DT_CALCRECT size a single line freely. With word wrap, the current width is
  // kept and only the height is computed.
  TRect r = Rect(0, 0, WordWrap ? Width() : 0, 0);
  {
    // The canvas measures against a screen device context for the length of this block only.
    TWindowDC screen;
    TCanvasContext attached(c, screen);
    c.Font().Assign(Font());
    // An empty caption is measured as one space, so the label keeps the height of one line.
    std::string text = Caption().empty() ? std::string(" ") : Caption();
    c.DrawText(text, r, TextFlags() | DT_CALCRECT);
  }
  int left = Left();
  // A right-justified label keeps its right edge: at left 10 with width 65 and text 40 wide, it
  // moves to 35.
  if (Alignment == TAlignment::taRightJustify) left += Width() - r.Width();
  SetBounds(left, Top(), r.Width(), r.Height());
}

void TLabel::Paint() {
  TCanvas& c = Canvas();
  TRect r = Rect(0, 0, Width(), Height());
  if (!Transparent) {
    c.Brush().SetColor(Color());
    c.FillRect(r);
  }
  // A clear brush keeps DrawText from painting a background of its own over the fill or the
  // parent.
  c.Brush().SetStyle(TBrushStyle::bsClear);
  c.Font().Assign(Font());
  if (!Enabled()) c.Font().SetColor(clGrayText);
  c.DrawText(Caption(), r, TextFlags());
}

void TLabel::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    const char accel = AccelChar(Caption());
    // The label itself never takes the focus. It hands it on only when it shows "&" marks and its
    // FocusControl can be focused.
    if (ShowAccelChar && FocusControl && accel && static_cast<unsigned char>(accel) == m.WParam &&
        FocusControl->CanFocus()) {
      FocusControl->SetFocus();
      m.Result = 1;
    }
    return;
  }
  // A new caption or font resizes and repaints the label, and the message still goes on to the
  // base.
  if (m.Msg == CM_TEXTCHANGED || m.Msg == CM_FONTCHANGED) {
    AdjustBounds();
    Invalidate();
  }
  TGraphicControl::WndProc(m);
}

// ---- TCustomListControl ----

TCustomListControl::TCustomListControl(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TStringList>()) {
  SetTabStop(true);
  // Every change to the items rebuilds the window's list. Before the window exists, CreateWnd does
  // this instead.
  items_->OnChange = [this](TObject*) {
    if (HandleAllocated()) ItemsToWindow();
  };
}

TCustomListControl::~TCustomListControl() {
  // The callback is cleared first, so no change to the items during destruction reaches
  // ItemsToWindow.
  items_->OnChange = nullptr;
  DestroyHandle();
}

void TCustomListControl::SetItemHeight(int height) {
  if (height <= 0 || height == itemHeight_) return;
  itemHeight_ = height;
  RecreateWnd();
}

void TCustomListControl::CreateWnd() {
  TWinControl::CreateWnd();
  // Fills the new window from the string list, which also applies a selection made before the
  // window existed.
  ItemsToWindow();
}

void TCustomListControl::DrawItem(int index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  // The default drawing uses the brush and font that CNDrawItem set. The text starts 2 pixels in,
  // and an index outside the items (such as -1) gets only the fill.
  canvas_.FillRect(rect);
  if (index >= 0 && index < items_->Count()) canvas_.TextOut(rect.Left + 2, rect.Top, items_->Get(index));
}

void TCustomListControl::MeasureItem(int index, int& height) { Fire(OnMeasureItem, this, index, height); }

void TCustomListControl::CNDrawItem(TMessage& m) {
  auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
  TOwnerDrawState state = 0;
  // Each system ODS_ bit maps to the matching od flag that DrawItem and OnDrawItem receive.
  if (dis->itemState & ODS_SELECTED) state |= odSelected;
  if (dis->itemState & ODS_GRAYED) state |= odGrayed;
  if (dis->itemState & ODS_DISABLED) state |= odDisabled;
  if (dis->itemState & ODS_CHECKED) state |= odChecked;
  if (dis->itemState & ODS_FOCUS) state |= odFocused;
  if (dis->itemState & ODS_DEFAULT) state |= odDefault;
  if (dis->itemState & ODS_COMBOBOXEDIT) state |= odComboBoxEdit;
  TRect r{dis->rcItem.left, dis->rcItem.top, dis->rcItem.right, dis->rcItem.bottom};
  // The canvas borrows the system's DC for this one item. The Detach guard clears it on every
  // exit, so the canvas keeps no DC after the message.
  canvas_.SetHandle(dis->hDC);
  struct Detach {
    TCanvas& c;
    ~Detach() { c.SetHandle(nullptr); }
  } detach{canvas_};
  canvas_.Font().Assign(Font());
  // A selected item gets the highlight colours; any other gets the control's colour with the
  // font's own colour.
  if (state & odSelected) {
    canvas_.Brush().SetColor(clHighlight);
    canvas_.Font().SetColor(clHighlightText);
  } else {
    canvas_.Brush().SetColor(Color());
  }
  int index = static_cast<int>(dis->itemID);
  // An itemID of -1 (an empty list, or a combo's empty edit part) is mapped explicitly to index
  // -1.
  if (dis->itemID == static_cast<UINT>(-1)) index = -1;
  DrawItem(index, r, state);
  // A focused item gets the focus frame drawn after it, except on a selection-only redraw done by
  // the default drawing.
  if ((state & odFocused) && !(dis->itemAction == ODA_SELECT && !OnDrawItem)) canvas_.DrawFocusRect(r);
  m.Result = 1;
}

void TCustomListControl::CNMeasureItem(TMessage& m) {
  auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  // The fixed styles use itemHeight_ for every item. Only the variable style asks MeasureItem, and
  // never for index -1.
  int height = itemHeight_;
  int index = static_cast<int>(mis->itemID);
  if (style_ == TListBoxStyle::lbOwnerDrawVariable && index >= 0) MeasureItem(index, height);
  // A handler that answers 0 or less still gets a row 1 pixel high.
  mis->itemHeight = static_cast<UINT>(std::max(height, 1));
  m.Result = 1;
}

// ---- TListBox ----

TListBox::TListBox(TComponent* owner) : TCustomListControl(owner) {
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
}

void TListBox::SetStyle(TListBoxStyle style) {
  if (style == style_) return;
  style_ = style;
  RecreateWnd();
}

void TListBox::CreateParams(TCreateParams& p) {
  TCustomListControl::CreateParams(p);
  p.SystemClass = "LISTBOX";
  // LBS_NOTIFY makes the list send the LBN_ notifications handled in WndProc. LBS_HASSTRINGS keeps
  // the strings even when the list is owner-drawn. LBS_NOINTEGRALHEIGHT keeps the height set by
  // SetBounds.
  p.Style |= LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS;
  if (style_ == TListBoxStyle::lbOwnerDrawFixed) p.Style |= LBS_OWNERDRAWFIXED;
  if (style_ == TListBoxStyle::lbOwnerDrawVariable) p.Style |= LBS_OWNERDRAWVARIABLE;
  if (Ctl3D()) p.ExStyle |= WS_EX_CLIENTEDGE;
  else p.Style |= WS_BORDER;
}

void TListBox::ItemsToWindow() {
  HWND h = Handle();
  // A pending index wins over the current selection. The current one is read before
  // LB_RESETCONTENT clears it.
  int keep = pendingIndex_ >= 0 ? pendingIndex_ : static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
  TRedrawBracket noRedraw(h);
  SendMessageA(h, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < Items().Count(); ++i)
    SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Items().Get(i).c_str()));
  // The kept index is restored only if it still fits: index 5 with three items leaves nothing
  // selected.
  if (keep >= 0 && keep < Items().Count()) SendMessageA(h, LB_SETCURSEL, keep, 0);
  // The pending index is applied once and then dropped.
  pendingIndex_ = -1;
}

int TListBox::ItemIndex() {
  // Without a window, the selection lives in pendingIndex_ until ItemsToWindow applies it.
  if (!HandleAllocated()) return pendingIndex_;
  return static_cast<int>(SendMessageA(Handle(), LB_GETCURSEL, 0, 0));
}

void TListBox::SetItemIndex(int index) {
  if (!HandleAllocated()) {
    pendingIndex_ = index;
    return;
  }
  SendMessageA(Handle(), LB_SETCURSEL, index, 0);
}

int TListBox::TopIndex() { return static_cast<int>(SendMessageA(Handle(), LB_GETTOPINDEX, 0, 0)); }
void TListBox::SetTopIndex(int index) { SendMessageA(Handle(), LB_SETTOPINDEX, index, 0); }

int TListBox::ItemAtPos(TPoint p) {
  LRESULT r = SendMessageA(Handle(), LB_ITEMFROMPOINT, 0, MAKELPARAM(p.X, p.Y));
  // LB_ITEMFROMPOINT sets the high word when the point lies outside the client area; the low word
  // is then only the nearest item.
  if (HIWORD(r)) return -1;  // outside the items
  return LOWORD(r);
}

TRect TListBox::ItemRect(int index) {
  RECT r{};
  SendMessageA(Handle(), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  return {r.left, r.top, r.right, r.bottom};
}

void TListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      // LBN_SELCHANGE comes from the user's changes, not from LB_SETCURSEL sent by SetItemIndex,
      // so setting the index in code fires no click.
      if (HIWORD(m.WParam) == LBN_SELCHANGE) Click();
      else if (HIWORD(m.WParam) == LBN_DBLCLK) DblClick();
      return;
    case CN_DRAWITEM: CNDrawItem(m); return;
    case CN_MEASUREITEM: CNMeasureItem(m); return;
    case CM_CTL3DCHANGED: RecreateWnd(); return;
    case WM_LBUTTONDBLCLK:
      // The system's list reports double clicks itself.
      DefaultHandler(m);
      return;
    default: break;
  }
  // Clicks come from the list's own selection notification.
  TControlStyle saved = ControlStyle;
  // csClickEvents is cleared only while the base handles this message, then the saved style is put
  // back unchanged.
  ControlStyle &= ~csClickEvents;
  TCustomListControl::WndProc(m);
  ControlStyle = saved;
}

// ---- TComboBox ----

TComboBox::TComboBox(TComponent* owner) : TCustomListControl(owner) {
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  if (style == comboStyle_) return;
  comboStyle_ = style;
  // The combo style decides the shared owner-draw style that OwnerDrawn and CNMeasureItem read.
  style_ = style == TComboBoxStyle::csOwnerDrawFixed      ? TListBoxStyle::lbOwnerDrawFixed
           : style == TComboBoxStyle::csOwnerDrawVariable ? TListBoxStyle::lbOwnerDrawVariable
                                                          : TListBoxStyle::lbStandard;
  RecreateWnd();
}

void TComboBox::CreateParams(TCreateParams& p) {
  TCustomListControl::CreateParams(p);
  p.SystemClass = "COMBOBOX";
  // CBS_HASSTRINGS keeps the text of owner-drawn items. CBS_AUTOHSCROLL lets the edit part scroll
  // past its width.
  p.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  switch (comboStyle_) {
    case TComboBoxStyle::csDropDown: p.Style |= CBS_DROPDOWN; break;
    case TComboBoxStyle::csSimple: p.Style |= CBS_SIMPLE; break;
    case TComboBoxStyle::csDropDownList: p.Style |= CBS_DROPDOWNLIST; break;
    // The owner-drawn styles are drop-down lists, with no edit part to type into.
    case TComboBoxStyle::csOwnerDrawFixed: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case TComboBoxStyle::csOwnerDrawVariable: p.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
}

int TComboBox::WindowHeight(int height) const {
  // The window of a drop-down combo box includes its list.
  if (comboStyle_ == TComboBoxStyle::csSimple) return height;
  // With item height 16 and 8 rows, a 21-pixel box gets a window 21 + 128 + 2 = 151 pixels high.
  return height + itemHeight_ * DropDownCount + 2;
}

void TComboBox::ItemsToWindow() {
  HWND h = Handle();
  int keep = pendingIndex_ >= 0 ? pendingIndex_ : static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
  // The edit text is read first, because CB_RESETCONTENT clears it.
  std::string text = GetText();
  SendMessageA(h, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < Items().Count(); ++i)
    SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Items().Get(i).c_str()));
  if (keep >= 0 && keep < Items().Count()) SendMessageA(h, CB_SETCURSEL, keep, 0);
  else if (comboStyle_ == TComboBoxStyle::csDropDown || comboStyle_ == TComboBoxStyle::csSimple)
    SetWindowTextA(h, text.c_str());
  pendingIndex_ = -1;
}

int TComboBox::ItemIndex() {
  if (!HandleAllocated()) return pendingIndex_;
  return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
  if (!HandleAllocated()) {
    pendingIndex_ = index;
    return;
  }
  SendMessageA(Handle(), CB_SETCURSEL, index, 0);
}

bool TComboBox::DroppedDown() { return SendMessageA(Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }
void TComboBox::SetDroppedDown(bool v) { SendMessageA(Handle(), CB_SHOWDROPDOWN, v, 0); }

void TComboBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND:
      switch (HIWORD(m.WParam)) {
        case CBN_SELCHANGE:
          // The edit part shows the new item before the events run.
          if (int i = ItemIndex(); i >= 0 && i < Items().Count()) SetWindowTextA(Handle(), Items().Get(i).c_str());
          // A selection fires three events in this order: OnSelect, OnChange, then Click.
          Fire(OnSelect, this);
          Fire(OnChange, this);
          Click();
          break;
        // Typing in the edit part fires only OnChange.
        case CBN_EDITCHANGE: Fire(OnChange, this); break;
        case CBN_DROPDOWN: Fire(OnDropDown, this); break;
        case CBN_CLOSEUP: Fire(OnCloseUp, this); break;
        default: break;
      }
      return;
    case CN_DRAWITEM: CNDrawItem(m); return;
    case CN_MEASUREITEM: CNMeasureItem(m); return;
    case CM_WANTSPECIALKEY:
      // With its list open, Return and Escape close the list rather than press the form's buttons.
      if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && HandleAllocated() && DroppedDown()) m.Result = 1;
      return;
    default: break;
  }
  TControlStyle saved = ControlStyle;
  // As in the list box, clicks come only from CBN_SELCHANGE.
  ControlStyle &= ~csClickEvents;
  TCustomListControl::WndProc(m);
  ControlStyle = saved;
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
  ControlStyle |= csAcceptsControls | csOpaque;
  ControlStyle &= ~csSetCaption;
}

void TGroupBox::AdjustClientRect(TRect& r) const {
  // Below the caption, inside the frame.
  r.Top += 16;
  r.Inflate(-2, -2);
}

void TGroupBox::Paint() {
  TCanvas& c = Canvas();
  c.Brush().SetColor(Color());
  c.FillRect(ClientRect());
  c.Font().Assign(Font());
  const int textHeight = c.TextHeight("Wg");
  // The frame starts at half the text height, so its top edge runs through the middle of the
  // caption line.
  RECT frame{0, textHeight / 2, Width(), Height()};
  DrawEdge(c.Handle(), &frame, EDGE_ETCHED, BF_RECT);
  const std::string text = Caption();
  if (text.empty()) return;
  TRect r = Rect(0, 0, 0, 0);
  c.DrawText(text, r, DT_CALCRECT | DT_SINGLELINE);
  // The caption box sits 8 pixels in and is 4 pixels wider than the text. It is filled with the
  // background to cut the frame line behind the caption.
  r = Rect(8, 0, 8 + r.Width() + 4, textHeight);
  c.Brush().SetColor(Color());
  c.FillRect(r);
  c.Brush().SetStyle(TBrushStyle::bsClear);
  if (!Enabled()) c.Font().SetColor(clGrayText);
  // Two of the 4 extra pixels go before the text, which centres it in the cleared gap.
  r.Left += 2;
  c.DrawText(text, r, DT_SINGLELINE);
}

void TGroupBox::WndProc(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR) {
    const char accel = AccelChar(Caption());
    if (accel && static_cast<unsigned char>(accel) == m.WParam)
      if (TWinControl* first = FindNextControl(nullptr, true, true)) {
        first->SetFocus();
        m.Result = 1;
      }
    return;
  }
  // A new caption only needs a repaint; the box keeps its size.
  if (m.Msg == CM_TEXTCHANGED) Invalidate();
  TCustomControl::WndProc(m);
}
