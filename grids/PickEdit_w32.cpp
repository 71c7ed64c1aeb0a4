/*
 * Runs the pick editor's popup list and its type-ahead. DropDown fills the TPopupListbox from
 * GetItems, sizes it to its rows and widest item, and shows it. A button release on the list, or a
 * call to CloseUp, ends it and passes the selected item's text (or the editor's) through DoCloseUp
 * into SetValue. Typed keys build searchText_, which Match hands to FindPickItem; the found item
 * is written through SetValue and its completed tail is selected. Reset, Escape and CloseUp clear
 * searching_ and searchText_.
 */
#include "grids/PickEdit.h"

#include <windowsx.h>

#include <algorithm>

#include "grids/PickSearch.h"
#include "classlib/WinGuards.h"

// ---- TPopupListbox ----

TPopupListbox::TPopupListbox(TgxInplacePickEdit* editor) : TgxDropDownList<TListBox>(editor), editor_(editor) {
  // The height given to the window when the list is owner drawn (CreateWnd), and the fallback of
  // ListItemHeight.
  SetItemHeight(11);
}

int TPopupListbox::ListItemHeight() {
  // Asks the window, which knows the height its font gives; a zero or failed answer falls back to
  // the stored ItemHeight.
  const LRESULT h = SendMessageA(Handle(), LB_GETITEMHEIGHT, 0, 0);
  return h > 0 && h != LB_ERR ? static_cast<int>(h) : ItemHeight();
}

void TPopupListbox::CreateParams(TCreateParams& p) {
  TgxDropDownList<TListBox>::CreateParams(p);
  // With this flag cleared the list box rounds its height to whole items, so the height DropDown
  // computes from its rows shows no partial row.
  p.Style &= ~LBS_NOINTEGRALHEIGHT;
}

void TPopupListbox::CreateWnd() {
  TgxDropDownList<TListBox>::CreateWnd();
  // The owner is asked for the item height while the window is made, before it can tell: set it.
  if (OwnerDrawn()) SendMessageA(Handle(), LB_SETITEMHEIGHT, 0, ItemHeight());
}

void TPopupListbox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      // Capture is given up before the release is handled, so the mouse is not held by a list that
      // is about to be hidden.
      if (GetCapture() == Handle()) ReleaseCapture();
      // The list box handles the release first, so its selection is final before CloseUp reads
      // ItemIndex.
      TListBox::WndProc(m);
      const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      // A release inside the client area accepts the selection; a release outside it (dragged off
      // the list) closes the list without accepting.
      if (editor_) editor_->CloseUp(ClientRect().Contains(p));
      return;
    }
    default: break;
  }
  TgxDropDownList<TListBox>::WndProc(m);
}

void TPopupListbox::KeyPress(char& key) {
  TListBox::KeyPress(key);
  const auto c = static_cast<unsigned char>(key);
  // Backspace and Escape drop the list's type-ahead; other control characters pass unchanged.
  if (key == 8 || key == 27) {
    searchText_.clear();
  } else if (c >= 32) {
    const DWORD now = GetTickCount();
    // A pause of more than two seconds starts a new search: typing a, then b three seconds later,
    // searches for b alone.
    if (now - lastKeyTime_ > 2000) searchText_.clear();
    lastKeyTime_ = now;
    // The search text grows to at most 32 characters; later keys still reselect with the first 32.
    if (searchText_.size() < 32) searchText_ += key;
    // With -1 the whole list is searched from the top, and the first item that begins with the
    // text is selected, ignoring case.
    if (HandleAllocated())
      SendMessageA(Handle(), LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(searchText_.c_str()));
    // The key is consumed so the list box's own one-letter search does not move the selection
    // again.
    key = 0;
  }
}

// ---- TgxInplacePickEdit ----

TgxInplacePickEdit::TgxInplacePickEdit(TComponent* owner) : TgxInplaceDropDownEdit(owner) {
  // Made once here; each Reset hands it to the drop-down base as the popup.
  list_ = new TPopupListbox(this);
  TypeWhileDropped = true;
  // An owner that draws the list itself is handed it now.
  if (auto* container = dynamic_cast<TCustomgxContainer*>(owner); container && container->DrawsPickList())
    container->Perform(WM_GXPOPUPLIST, 0, reinterpret_cast<LPARAM>(list_));
}

TgxInplacePickEdit::~TgxInplacePickEdit() {
  // The list window may still be showing if the editor goes away while dropped down; it is only
  // hidden, so no CloseUp value is written.
  if (list_ && list_->HandleAllocated() && IsWindowVisible(list_->Handle())) ShowWindow(list_->Handle(), SW_HIDE);
}

bool TgxInplacePickEdit::IsReadOnlyNow() { return ReadOnly || GetReadOnly(); }

void TgxInplacePickEdit::Reset() {
  TgxInplaceDropDownEdit::Reset();
  SetPopupControl(list_);
  // Writing a value that resets the editor therefore ends a running search, unless Match restores
  // it afterwards.
  searching_ = false;
  searchText_.clear();
  // In drop-down-list style the edit control is set read-only, so its text cannot be typed into
  // directly; otherwise read-only is cleared.
  if (HandleAllocated()) SendMessageA(Handle(), EM_SETREADONLY, GetDropDownListStyle(), 0);
}

void TgxInplacePickEdit::DropDown() {
  // A read-only editor never drops down. DoButtonClick runs before the items are checked, so it is
  // called even when the list then stays closed.
  if (IsReadOnlyNow()) return;
  DoButtonClick();
  TStrings* items = GetItems();
  // A missing or empty item list, or an editor without a window, leaves the list closed.
  if (!list_ || !items || items->Count() == 0 || !HandleAllocated()) return;
  list_->SetSingleBorder(PopupSingleBorder());
  list_->HandleNeeded();
  list_->SetColor(Color());
  list_->Font().Assign(Font());
  list_->Items().Clear();
  // The frame: window size less client size.
  list_->SetBounds(0, 0, 64, 64);
  const TRect client = list_->ClientRect();
  const int frameW = list_->Width() - client.Width(), frameH = list_->Height() - client.Height();
  list_->Items().Assign(*items);
  const int count = list_->Items().Count();
  // Between one row and GetDropDownRows: 3 items give 3 rows, 20 items give 7 by default, and no
  // items would still give one row.
  const int rows = std::max(1, std::min(count, GetDropDownRows()));
  const int height = rows * list_->ListItemHeight() + frameH;
  int width = Width();
  std::string current;
  GetCurrentText(current);
  // No item is selected when the current text is empty; otherwise IndexOf picks the item equal to
  // it.
  list_->SetItemIndex(current.empty() ? -1 : list_->Items().IndexOf(current));
  // As wide as the widest item.
  {
    TWindowDC dc(list_->Handle());
    TSelectedObject font(dc, list_->Font().Handle());
    int widest = 0;
    for (int i = 0; i < count; ++i) {
      const std::string s = list_->Items().Get(i);
      SIZE size{};
      GetTextExtentPoint32A(dc, s.c_str(), static_cast<int>(s.size()), &size);
      // Each item gets four pixels of margin, and the widest one sets the text width.
      widest = std::max(widest, static_cast<int>(size.cx) + 4);
    }
    // The vertical scroll bar's width is added only when there are more items than rows; the list
    // is never narrower than the editor.
    const int scroll = count > rows ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    width = std::max(width, widest + frameW + scroll);
  }
  ShowDropDownList(*list_, width, height, list_->ItemIndex());
}

void TgxInplacePickEdit::CloseUp(bool accept) {
  // Returns at once when not dropped down, so a second release or call writes nothing.
  if (!DroppedDown()) return;
  searching_ = false;
  searchText_.clear();
  HideDropDownList(*list_);
  Variant value = Text();
  // The selected item wins over the editor text; with no item selected the typed text is the
  // value.
  if (const int index = list_->ItemIndex(); index >= 0 && index < list_->Items().Count())
    value = list_->Items().Get(index);
  DoCloseUp(value, accept);
  // DoCloseUp may change both value and accept; the value is written only when accepted and the
  // editor may modify.
  if (accept && CanModify()) SetValue(value);
}

void TgxInplacePickEdit::PopupTextChanged(const std::string& text) {
  if (!DroppedDown()) return;
  // Keeps the list's selection on the item equal to the text as it changes.
  list_->SetItemIndex(list_->Items().IndexOf(text));
}

bool TgxInplacePickEdit::Match() {
  TStrings* items = GetItems();
  if (!items) return false;
  // Copied because SetValue can reset the editor, which clears searchText_; the copy restores the
  // search afterwards.
  const std::string search = searchText_;
  // An owner that draws the list gets the first match in list order, skipping items with "...";
  // others get the first match in sorted order.
  const int index = FindPickItem(items->ToVector(), search, Container() && Container()->DrawsPickList());
  if (index < 0) return false;
  if (CanModify()) {
    SetValue(items->Get(index));
    // Writing the value may have shown the editor afresh: the search goes on.
    searching_ = true;
    searchText_ = search;
  }
  std::string current;
  GetCurrentText(current);
  if (current != Text()) SetText(current);
  // Selects the completed tail: search "ap" completed to "apple" selects characters 2 to 5, so the
  // next key replaces it.
  const int start = std::min(static_cast<int>(search.size()), static_cast<int>(current.size()));
  SendMessageA(Handle(), EM_SETSEL, start, static_cast<LPARAM>(current.size()));
  return true;
}

void TgxInplacePickEdit::KeyDown(WORD& key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    searching_ = false;
    searchText_.clear();
  }
  TgxInplaceDropDownEdit::KeyDown(key, shift);
}

void TgxInplacePickEdit::KeyPress(char& key) {
  if (IsReadOnlyNow()) {
    key = 0;
    return;
  }
  const auto c = static_cast<unsigned char>(key);
  // Backspace while searching shortens the search and selects from there. If the shorter search
  // still matches, the key is consumed; otherwise it goes to the edit and deletes the selected
  // tail.
  if (key == 8 && searching_ && !searchText_.empty()) {
    searchText_.pop_back();
    const std::string text = Text();
    const int start = std::min(static_cast<int>(searchText_.size()), static_cast<int>(text.size()));
    SendMessageA(Handle(), EM_SETSEL, start, static_cast<LPARAM>(text.size()));
    if (Match()) key = 0;
  } else if (c >= 32) {
    // A limit of 0 means no limit; at the limit the search starts again from the text instead of
    // growing.
    const int limit = Container() ? Container()->GetEditMaxLength() : 0;
    if (searching_ && (limit == 0 || static_cast<int>(Text().size()) < limit)) {
      searchText_ += key;
    } else {
      // Not searching, or at the limit: the search starts from the text with its selection
      // replaced by the key, e.g. text "abc" with 1..3 selected and key x gives "ax".
      std::string text = Text();
      DWORD selStart = 0, selEnd = 0;
      SendMessageA(Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
      // Clamps the selection to the text so the erase stays in range.
      selStart = std::min<DWORD>(selStart, static_cast<DWORD>(text.size()));
      selEnd = std::clamp<DWORD>(selEnd, selStart, static_cast<DWORD>(text.size()));
      text.erase(selStart, selEnd - selStart);
      searchText_ = text + key;
    }
    searching_ = true;
    const bool found = Match();
    // Typing opens the list when GetImmediateDropDown allows, then selects the item matching the
    // completed text.
    if (GetImmediateDropDown() && !DroppedDown()) {
      DropDown();
      PopupTextChanged(Text());
    }
    // A match has already put the completed text in the editor, so the key is consumed; without
    // one it goes to the edit as usual.
    if (found) key = 0;
  }
  if (key) TgxInplaceDropDownEdit::KeyPress(key);
}

void TgxInplacePickEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && (shift & ssDouble) && GetRevertable()) {
    TStrings* items = GetItems();
    if (items && items->Count() >= 2) {
      std::string current;
      GetCurrentText(current);
      const int index = items->IndexOf(current);
      // Cycles to the next item and wraps: with 3 items, index 2 goes to 0, and a text matching no
      // item goes to item 0.
      const int next = index < 0 || index + 1 >= items->Count() ? 0 : index + 1;
      if (CanModify()) SetValue(items->Get(next));
      // Reads the text back, since SetValue may be refused or may change it, then selects all of
      // it.
      GetCurrentText(current);
      SetText(current);
      SelectAll();
      PopupTextChanged(Text());
    }
  }
  TgxInplaceDropDownEdit::MouseDown(button, shift, x, y);
}
