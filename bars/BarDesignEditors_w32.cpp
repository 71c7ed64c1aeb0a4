/*
 * Builds the three design-time editors in code and tracks each open one in a file-level pointer.
 * AddBarItem and AddGroupItems run their forms modally on the stack. While a form is open, an
 * OpenEditor guard publishes it through OpenItemEditor or OpenGroupEditor, and a second call is
 * refused. The sub-menu editor is heap-made and modeless instead: ShowSubMenuEditor records it in
 * gSubMenuEditor. Every path that ends it (caption close button, owner freed, CloseSubMenuEditor,
 * destructor) clears that pointer. Its WndProc keeps the links' menu window pinned under its
 * caption and matched in width.
 */
#include "bars/BarDesignEditors.h"

#include <algorithm>

#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDraw.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"
#include "classlib/MsgBox.h"
#include "classlib/PlaceControl.h"
#include "classlib/ResStrings.h"

namespace {

// Resource string ids for every caption and label, read with LoadResString.
constexpr int sOK = 39210, sCancel = 39211, sAddItemCaption = 61815, sNameLabel = 61816, sCaptionLabel = 61817,
              sTypeLabel = 61818, sCategoryLabel = 61819, sNewItem = 61820, sMenuEditor = 61821,
              sAddGroupItems = 61822;

// Each pointer is set only while its editor exists; the item and group pointers also make
// AddBarItem and AddGroupItems refuse a second editor.
TgxBarItemAddEditor* gItemEditor = nullptr;
TfrmAddGroupItems* gGroupEditor = nullptr;
TgxBarSubMenuEditor* gSubMenuEditor = nullptr;

// The editors read like the dialog that opened them.
void TakeDialogFont(TForm& form) {
  // With no customizing dialog open, the form keeps its default font.
  if (TgxBarCustomizingForm* dialog = CustomizingForm()) form.Font().Assign(dialog->Font());
}

TLabel* LabelFor(TForm* form, TWinControl* control, const std::string& text, int left, int top) {
  // The label is 70 by 14 pixels at left/top; FocusControl ties its accelerator to the given
  // control.
  auto* label = Place<TLabel>(form, form, left, top, 70, 14);
  label->SetCaption(text);
  label->FocusControl = control;
  return label;
}

// Clears the pointer to an open modal editor when it returns, however it returns.
template <class T>
struct OpenEditor {
  // The destructor runs both on normal return and when ShowModal throws, so the slot never keeps
  // pointing at a stack form that is gone.
  OpenEditor(T*& slot, T* editor) : slot_(slot) { slot_ = editor; }
  ~OpenEditor() { slot_ = nullptr; }
  T*& slot_;
};

}  // namespace

// ---- The item editor ----

TgxBarItemAddEditor::TgxBarItemAddEditor(TgxBarManager* manager, int categoryIndex) : TForm(nullptr), manager_(manager) {
  SetCaption(LoadResString(sAddItemCaption));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetFormStyle(TFormStyle::fsStayOnTop);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  TakeDialogFont(*this);
  // The 290 by 150 client area holds four rows 28 pixels apart (tops 10, 38, 66, 94), with labels
  // at x 10 and fields at x 90, and the buttons at 122.
  SetClientSize(290, 150);
  NameEdit = Place<TEdit>(this, this, 90, 10, 190, 21);
  LabelFor(this, NameEdit, LoadResString(sNameLabel), 10, 13);
  CaptionEdit = Place<TEdit>(this, this, 90, 38, 190, 21);
  LabelFor(this, CaptionEdit, LoadResString(sCaptionLabel), 10, 41);
  TypeList = Place<TComboBox>(this, this, 90, 66, 190, 21);
  TypeList->SetStyle(TComboBoxStyle::csDropDownList);
  LabelFor(this, TypeList, LoadResString(sTypeLabel), 10, 69);
  CategoryList = Place<TComboBox>(this, this, 90, 94, 190, 21);
  CategoryList->SetStyle(TComboBoxStyle::csDropDownList);
  LabelFor(this, CategoryList, LoadResString(sCategoryLabel), 10, 97);
  OkButton = Place<TButton>(this, this, 124, 122, 75, 23);
  OkButton->SetCaption(LoadResString(sOK));
  OkButton->SetDefault(true);
  CancelButton = Place<TButton>(this, this, 205, 122, 75, 23);
  CancelButton->SetCaption(LoadResString(sCancel));
  // Cancel closes with mrCancel directly; OK has no ModalResult, so the dialog closes only when
  // its OnClick handler has made the item.
  CancelButton->Cancel = true;
  CancelButton->ModalResult = mrCancel;

  // The manager check in the loop condition leaves the list empty when there is no manager.
  for (int i = 0; manager_ && i < manager_->Categories().Count(); ++i) CategoryList->Items().Add(manager_->Categories()[i]);
  int count = CategoryList->Items().Count();
  // An out-of-range categoryIndex falls back to the first category: index 5 with 3 categories
  // selects 0. With no categories nothing is selected.
  if (count > 0) CategoryList->SetItemIndex(categoryIndex >= 0 && categoryIndex < count ? categoryIndex : 0);
  for (int i = 0; i < ListedItemClassCount(); ++i) TypeList->Items().Add(ListedItemClass(i));
  if (TypeList->Items().Count() > 0) TypeList->SetItemIndex(0);
  // Changing the type proposes a new name, overwriting whatever was typed in the name field.
  TypeList->OnChange = [this](TObject*) { ProposeName(); };
  CaptionEdit->SetText(LoadResString(sNewItem));
  // Runs after TypeList has its index, so the first proposal matches the first type.
  ProposeName();
  // When CreateItem throws, the message is shown and mrOk stays unset, so the dialog stays open
  // for the user to correct the name and press OK again.
  OkButton->OnClick = [this](TObject*) {
    try {
      CreateItem();
      SetModalResult(mrOk);
    } catch (const std::exception& e) {
      MsgBox(e.what(), Application ? Application->Title() : std::string(), mb::OK | mb::IconError);
    }
  };
  SetActiveControl(NameEdit);
}

void TgxBarItemAddEditor::ProposeName() {
  int type = TypeList->ItemIndex();
  // With no type selected, the name is left as it is.
  if (type < 0) return;
  NameEdit->SetText(NewItemName(manager_, TypeList->Items().Get(type)));
}

void TgxBarItemAddEditor::CreateItem() {
  int type = TypeList->ItemIndex();
  // The new item is owned by the manager's owner form. Without a selected type or a form this
  // returns quietly with created_ still null, OK still closes with mrOk, and AddBarItem then
  // returns null.
  TCustomForm* form = manager_ ? manager_->OwnerForm() : nullptr;
  if (type < 0 || !form) return;
  TgxBarItem* item = CreateItemOfClass(TypeList->Items().Get(type), form);
  // A null result from CreateItemOfClass ends the same way.
  if (!item) return;
  // Name, category and caption are set in that order. If any setter throws, the half-made item is
  // deleted so no orphan stays on the form, the name field gets a fresh proposal, and the
  // exception reaches OK's handler for its message.
  try {
    item->SetName(NameEdit->Text());
    // A category list with no selection (-1) is clamped to category 0.
    item->SetCategory(std::max(CategoryList->ItemIndex(), 0));
    item->SetCaption(CaptionEdit->Text());
  } catch (...) {
    delete item;
    ProposeName();
    throw;
  }
  // Only a fully set-up item is recorded; the manager is then marked modified and the customizing
  // dialog refreshed.
  created_ = item;
  manager_->DesignModified();
  manager_->RefreshCustomizingForm();
}

TgxBarItem* AddBarItem(TgxBarManager* manager, int categoryIndex) {
  // Returns null without a manager, or while another item editor is open.
  if (!manager || gItemEditor) return nullptr;
  TgxBarItemAddEditor editor(manager, categoryIndex);
  // Declared after editor, so it is destroyed first and clears gItemEditor before the form goes.
  OpenEditor<TgxBarItemAddEditor> open(gItemEditor, &editor);
  // Cancel and the close box both return null; created_ is read only on mrOk.
  if (editor.ShowModal() != mrOk) return nullptr;
  return editor.Created();
}

TgxBarItemAddEditor* OpenItemEditor() { return gItemEditor; }

// ---- The group editor ----

void TgxBarMultiSelectListBox::CreateParams(TCreateParams& params) {
  TListBox::CreateParams(params);
  // LBS_EXTENDEDSEL is a window style, so it has to be added when the handle is created; it gives
  // Shift range selection and Ctrl toggling.
  params.Style |= LBS_EXTENDEDSEL;
}

bool TgxBarMultiSelectListBox::Selected(int index) {
  // Without a handle nothing counts as selected. LB_GETSEL returns a positive value for a selected
  // entry and LB_ERR (negative) for a bad index, so both zero and an error read as false.
  return HandleAllocated() && SendMessageA(Handle(), LB_GETSEL, index, 0) > 0;
}

void TgxBarMultiSelectListBox::SetSelected(int index, bool on) {
  // LB_SETSEL takes the state in wParam and the index in lParam, the reverse order of LB_GETSEL;
  // an index of -1 applies to every entry.
  if (HandleAllocated()) SendMessageA(Handle(), LB_SETSEL, on ? TRUE : FALSE, index);
}

TfrmAddGroupItems::TfrmAddGroupItems(TgxBarManager* manager, TgxBarGroup* group)
    : TForm(nullptr), manager_(manager), group_(group) {
  SetCaption(LoadResString(sAddGroupItems));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  Position = TPosition::poScreenCenter;
  SetColor(clBtnFace);
  TakeDialogFont(*this);
  SetClientSize(250, 300);
  ItemList = Place<TgxBarMultiSelectListBox>(this, this, 8, 8, 234, 252);
  // Owner-drawn with fixed height so that DrawEntry can paint headers, glyphs and greyed members.
  ItemList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  {
    // Entries are as high as the text with two pixels to spare.
    TBitmap measure;
    // A 1-by-1 bitmap gives a canvas for measuring the form's font before the list has a handle;
    // "Qq" covers both ascender and descender.
    measure.SetSize(1, 1);
    measure.Canvas().Font().Assign(Font());
    ItemList->SetItemHeight(measure.Canvas().TextHeight("Qq") + 2);
  }
  ItemList->OnDrawItem = [this](TWinControl*, int index, TRect rect, TOwnerDrawState state) { DrawEntry(index, rect, state); };
  OkButton = Place<TButton>(this, this, 86, 268, 75, 23);
  OkButton->SetCaption(LoadResString(sOK));
  OkButton->SetDefault(true);
  // Unlike the item editor, OK closes directly; AddGroupItems reads the choice afterwards.
  OkButton->ModalResult = mrOk;
  CancelButton = Place<TButton>(this, this, 167, 268, 75, 23);
  CancelButton->SetCaption(LoadResString(sCancel));
  CancelButton->Cancel = true;
  CancelButton->ModalResult = mrCancel;
  // Each category adds a header with a null object, then its items, indented three spaces, each
  // with the item as its object. Headers and items are told apart by that object, not by the text:
  // categories File (2 items) and Edit (1 item) give header, item, item, header, item.
  for (int c = 0; manager_ && c < manager_->Categories().Count(); ++c) {
    ItemList->Items().AddObject("~" + manager_->Categories()[c], nullptr);
    std::vector<TgxBarItem*> items;
    manager_->GetItemsByCategory(c, items);
    for (TgxBarItem* item : items) ItemList->Items().AddObject("   " + item->Name(), item);
  }
  SetActiveControl(ItemList);
}

TgxBarItem* TfrmAddGroupItems::EntryItem(int index) {
  // Out-of-range indices answer null, like a header, so callers need no bounds check.
  if (index < 0 || index >= ItemList->Items().Count()) return nullptr;
  // The list holds the items it shows (nil for a category's heading).
  return static_cast<TgxBarItem*>(ItemList->Items().GetObject(index));
}

std::vector<TgxBarItem*> TfrmAddGroupItems::Chosen() {
  std::vector<TgxBarItem*> chosen;
  for (int i = 0; i < ItemList->Items().Count(); ++i)
    if (TgxBarItem* item = EntryItem(i); item && ItemList->Selected(i)) chosen.push_back(item);
  return chosen;
}

void TfrmAddGroupItems::DrawEntry(int index, TRect r, TOwnerDrawState state) {
  TCanvas& canvas = ItemList->Canvas();
  TgxBarItem* item = EntryItem(index);
  std::string text = ItemList->Items().Get(index);
  bool selected = (state & odSelected) != 0;
  if (!item) {
    // A category header: its name without the mark, on the face colour.
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(r);
    canvas.Font().SetColor(clBtnText);
    // bsClear keeps DrawText from painting over the filled background; the style is set back to
    // solid before returning so later fills paint.
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    TRect header{r.Left + 2, r.Top, r.Right, r.Bottom};
    // Strips the leading "~"; a text of one character or less draws nothing.
    canvas.DrawText(text.size() > 1 ? text.substr(1) : std::string(), header, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
    return;
  }
  // Membership changes only the text colour; member items can still be selected, and Chosen
  // returns them.
  bool member = group_ && group_->IndexOf(item) >= 0;
  canvas.Brush().SetColor(selected ? clHighlight : clWindow);
  canvas.FillRect(r);
  // The glyph area of the item, indented like the text.
  int indent = canvas.TextWidth("   ");
  // The glyph square is the entry height minus 2, at least 4: an entry 16 high gets a 14-pixel
  // square at Top+1.
  int box = std::max(r.Height() - 2, 4);
  TRect glyph = Bounds(r.Left + indent, r.Top + 1, box, box);
  // The item's own glyph data takes precedence over the manager's image list; if loading or
  // drawing throws, the slot stays blank and the name is still drawn.
  if (!item->Glyph().empty()) {
    TBitmap bmp;
    try {
      bmp.LoadFromString(item->Glyph());
      DrawGlyph(canvas, glyph, nullptr, -1, &bmp, bmp.EffectiveTransparentColor(), TgxGlyphLook{true, false, false, false});
    } catch (...) {
      // A broken glyph leaves the area empty.
    }
  } else if (manager_ && manager_->Images() && item->ImageIndex() >= 0) {
    DrawGlyph(canvas, glyph, manager_->Images(), item->ImageIndex(), nullptr, manager_->ImageListBkColor,
              TgxGlyphLook{true, false, false, false});
  }
  // Selected members keep the face colour as well, so membership still shows on the highlight.
  canvas.Font().SetColor(member ? clBtnFace : selected ? clHighlightText : clWindowText);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  // The name starts 4 pixels right of the glyph square whether or not a glyph was drawn.
  TRect name{glyph.Right + 4, r.Top, r.Right, r.Bottom};
  canvas.DrawText(item->Name(), name, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

bool AddGroupItems(std::vector<TgxBarItem*>& result, TgxBarGroup* group) {
  // Needs the windowed manager of the group's manager; without one, or while a group editor is
  // open, this returns false and leaves result untouched.
  auto* manager = group ? WindowedManagerOf(group->BarManager()) : nullptr;
  if (!manager || gGroupEditor) return false;
  TfrmAddGroupItems editor(manager, group);
  OpenEditor<TfrmAddGroupItems> open(gGroupEditor, &editor);
  if (editor.ShowModal() != mrOk) return false;
  // Appends rather than replaces, so entries already in result are kept.
  for (TgxBarItem* item : editor.Chosen()) result.push_back(item);
  return true;
}

TfrmAddGroupItems* OpenGroupEditor() { return gGroupEditor; }

// ---- The sub-menu editor ----

TgxBarSubMenuEditor::TgxBarSubMenuEditor(TgxBarManager* manager, TgxBarItemLinks* links)
    : TForm(nullptr), manager_(manager), links_(links) {
  SetCaption(LoadResString(sMenuEditor));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetColor(clBtnFace);
  TakeDialogFont(*this);
  // A client height of zero leaves only the caption bar; the links' menu window forms the body.
  SetClientSize(160, 0);
  if (links_) {
    // A sub-item owner takes precedence over a popup menu. FreeNotification makes the owner's
    // destruction call Notification, which ends the editor.
    if (auto* sub = links_->OwnerSubItem()) owner_ = sub;
    else if (auto* popup = links_->OwnerPopupMenu()) owner_ = popup;
  }
  if (owner_) owner_->FreeNotification(this);
}

TgxBarSubMenuEditor::~TgxBarSubMenuEditor() {
  // Clears the global first, drops the free notification and closes the menu window. Customizing
  // mode is ended only if this editor started it and no customizing dialog is open now.
  if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
  if (owner_) owner_->RemoveFreeNotification(this);
  CloseMenuWindow();
  if (StartedCustomizing && manager_ && !CustomizingForm()) manager_->SetCustomizingMode(false);
}

void TgxBarSubMenuEditor::CreateParams(TCreateParams& params) {
  TForm::CreateParams(params);
  // Like the customizing dialog: a caption with the system menu, a dialog frame, owned by the
  // manager's form.
  params.Style = static_cast<DWORD>(0x84C80000);
  params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  // Only when the owner form already has a handle; otherwise WndParent stays as
  // TForm::CreateParams set it.
  if (manager_ && manager_->OwnerForm() && manager_->OwnerForm()->HandleAllocated())
    params.WndParent = manager_->OwnerForm()->Handle();
}

TCustomgxBarControl* TgxBarSubMenuEditor::MenuWindow() {
  if (!links_ || !manager_) return nullptr;
  // A window takes itself off its link list when it goes: the list names a window that is there.
  if (auto* menu = AsBarControl(links_->BarControl())) return menu;
  // A missing menu is made only while the editor window is visible, so placing a hidden or
  // not-yet-shown editor opens nothing.
  if (!HandleAllocated() || !IsWindowVisible(Handle())) return nullptr;
  // The new menu is registered on the links before it is shown, so later calls find it through
  // BarControl(). It opens at the editor's bottom-left corner in screen coordinates.
  auto* made = new TgxBarSubMenuControl(manager_, links_);
  links_->SetBarControl(made);
  RECT own;
  GetWindowRect(Handle(), &own);
  made->ShowAt({own.left, own.bottom}, TRect{}, false);
  return made;
}

void TgxBarSubMenuEditor::PlaceMenu() {
  TCustomgxBarControl* menu = MenuWindow();
  // Both windows need handles, because positions are read with GetWindowRect.
  if (!menu || !menu->HandleAllocated() || !HandleAllocated()) return;
  RECT own, shown;
  GetWindowRect(Handle(), &own);
  GetWindowRect(menu->Handle(), &shown);
  // Moves the menu's top-left to the editor's bottom-left, leaving the menu's size and z-order
  // alone.
  SetWindowPos(menu->Handle(), nullptr, own.left, own.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The editor is as wide as the menu under it.
  int width = shown.right - shown.left;
  // The width comes from the menu rectangle read before the move: a menu 180 wide resizes a
  // 166-wide editor to 180 and keeps its height. A zero-width menu leaves the editor as it is.
  if (width > 0 && width != own.right - own.left)
    SetWindowPos(Handle(), nullptr, 0, 0, width, own.bottom - own.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TgxBarSubMenuEditor::CloseMenuWindow() {
  if (!links_) return;
  // Closes only a window the list still names; the links themselves are untouched.
  if (auto* menu = AsBarControl(links_->BarControl())) menu->CloseMenu();
}

// Runs while the owner is being freed. links_ is dropped so the destructor's CloseMenuWindow skips
// the list, and Release defers destruction to the message loop instead of deleting inside the
// owner's teardown.
void TgxBarSubMenuEditor::OwnerGone() {
  owner_ = nullptr;
  links_ = nullptr;
  if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
  Release();
}

void TgxBarSubMenuEditor::Notification(TComponent* component, TOperation operation) {
  TForm::Notification(component, operation);
  // Only the removal of the bound owner matters here; all other notifications just go to TForm.
  if (operation == TOperation::opRemove && component == owner_) OwnerGone();
}

void TgxBarSubMenuEditor::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE:
      TForm::WndProc(m);
      // On activation, but not deactivation, the menu is placed again; MenuWindow remakes it if it
      // was closed meanwhile.
      if (LOWORD(m.WParam) != WA_INACTIVE) PlaceMenu();
      return;
    case WM_MOVE:
      // The default handling runs first, so the new position is final when read; the menu follows
      // without being created or resizing the editor.
      TForm::WndProc(m);
      if (links_)
        if (auto* menu = AsBarControl(links_->BarControl());
            menu && menu->HandleAllocated()) {
          RECT own;
          GetWindowRect(Handle(), &own);
          SetWindowPos(menu->Handle(), nullptr, own.left, own.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      return;
    case WM_GETMINMAXINFO: {
      TForm::WndProc(m);
      // The editor keeps its size: its own height, the menu's width.
      auto* info = reinterpret_cast<MINMAXINFO*>(m.LParam);
      int width = Width();
      if (links_)
        if (auto* menu = AsBarControl(links_->BarControl())) width = menu->Width();
      // Equal minimum and maximum track sizes stop the frame from being resized; the width follows
      // the menu when there is one, otherwise the editor's own width.
      if (width > 0 && Height() > 0) {
        info->ptMinTrackSize = {width, Height()};
        info->ptMaxTrackSize = {width, Height()};
      }
      return;
    }
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system, hence the mask before comparing with
      // SC_CLOSE.
      if ((m.WParam & 0xFFF0) == SC_CLOSE) {
        // The caption's close button: the menu window goes, then the editor.
        CloseMenuWindow();
        if (gSubMenuEditor == this) gSubMenuEditor = nullptr;
        // Returning without TForm::WndProc skips the default close handling; the form is released
        // instead.
        Release();
        return;
      }
      break;
    default: break;
  }
  TForm::WndProc(m);
}

TgxBarSubMenuEditor* ShowSubMenuEditor(TgxBarManager* manager, TgxBarItemLinks* links) {
  if (!manager || !links) return nullptr;
  // Showing the same list again only places its menu again; the open editor's StartedCustomizing
  // is left as it was.
  if (gSubMenuEditor && gSubMenuEditor->Links() == links) {
    gSubMenuEditor->PlaceMenu();
    return gSubMenuEditor;
  }
  // An editor for another list is deleted first and ends customizing mode if it had started it, so
  // the check below sees the mode as that leaves it.
  CloseSubMenuEditor();
  bool started = false;
  if (!manager->CustomizingMode()) {
    manager->SetCustomizingMode(true);
    started = true;
  }
  // The page is switched only in a dialog bound to the same manager.
  if (TgxBarCustomizingForm* dialog = CustomizingForm(); dialog && dialog->Manager() == manager)
    dialog->Pages->SetActivePage(dialog->CommandsPage);
  // A menu already open for the list (from a bar) closes: the editor shows its own.
  if (auto* menu = AsBarControl(links->BarControl())) menu->CloseMenu();
  // The global is set before Show so that messages sent during showing find the editor. Show comes
  // before PlaceMenu because MenuWindow makes a menu only for a visible editor.
  auto* editor = new TgxBarSubMenuEditor(manager, links);
  gSubMenuEditor = editor;
  editor->StartedCustomizing = started;
  editor->Show();
  editor->PlaceMenu();
  return editor;
}

TgxBarSubMenuEditor* SubMenuEditor() { return gSubMenuEditor; }

void CloseSubMenuEditor() {
  TgxBarSubMenuEditor* editor = gSubMenuEditor;
  if (!editor) return;
  // Cleared before delete, so the pointer is already null while the destructor runs.
  gSubMenuEditor = nullptr;
  delete editor;
}
