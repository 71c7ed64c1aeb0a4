// The editors the customizing dialog opens in design mode: the item editor (a new item of a chosen
// class in a chosen category), the group editor (items picked, by category, to add to a group) and
// the sub-menu editor (the links of a sub-menu or popup menu shown as an open menu under a small
// caption window, arranged by dragging). Each takes the font of the open customizing dialog.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TgxBarManager;
class TgxBarItem;
class TgxBarItemLinks;
class TgxBarGroup;
class TCustomgxBarControl;

// "Add New Bar Item": name, caption, type (the listed item classes) and category.
class TgxBarItemAddEditor : public TForm {
public:
  TgxBarItemAddEditor(TgxBarManager* manager, int categoryIndex);
  TEdit *NameEdit = nullptr, *CaptionEdit = nullptr;
  TComboBox *TypeList = nullptr, *CategoryList = nullptr;
  TButton *OkButton = nullptr, *CancelButton = nullptr;
  // The item made on OK, or none.
  TgxBarItem* Created() const { return created_; }
  // The name field takes the next free name of the chosen class.
  void ProposeName();

private:
  // Makes the item; a step that fails frees it, proposes a fresh name and passes the error on.
  void CreateItem();
  TgxBarManager* manager_;
  TgxBarItem* created_ = nullptr;
};

// Shows the item editor modally: the new item (in the manager's item order), or none when cancelled.
TgxBarItem* AddBarItem(TgxBarManager* manager, int categoryIndex);
// The item editor while it is open (tests answer it), or none.
TgxBarItemAddEditor* OpenItemEditor();

// A list that lets several entries be chosen at once (Shift and Ctrl extend the choice).
class TgxBarMultiSelectListBox : public TListBox {
public:
  explicit TgxBarMultiSelectListBox(TComponent* owner) : TListBox(owner) {}
  bool Selected(int index);
  void SetSelected(int index, bool on);

protected:
  void CreateParams(TCreateParams& params) override;
};

// "Add Group Items": per category a header entry (the name after a "~") and its items below it;
// items already in the group are drawn greyed.
class TfrmAddGroupItems : public TForm {
public:
  TfrmAddGroupItems(TgxBarManager* manager, TgxBarGroup* group);
  TgxBarMultiSelectListBox* ItemList = nullptr;
  TButton *OkButton = nullptr, *CancelButton = nullptr;
  // The item of an entry; none for a category header.
  TgxBarItem* EntryItem(int index);
  // The chosen items in list order.
  std::vector<TgxBarItem*> Chosen();

private:
  void DrawEntry(int index, TRect rect, TOwnerDrawState state);
  TgxBarManager* manager_;
  TgxBarGroup* group_;
};

// Shows the group editor modally; on OK the chosen items are appended to result. True on OK.
bool AddGroupItems(std::vector<TgxBarItem*>& result, TgxBarGroup* group);
// The group editor while it is open, or none.
TfrmAddGroupItems* OpenGroupEditor();

// "Menu Editor": a caption window with no client area, with the links' menu window placed directly
// under it and moved along with it. One at a time.
class TgxBarSubMenuEditor : public TForm {
public:
  TgxBarSubMenuEditor(TgxBarManager* manager, TgxBarItemLinks* links);
  ~TgxBarSubMenuEditor() override;
  TgxBarItemLinks* Links() const { return links_; }
  TgxBarManager* Manager() const { return manager_; }
  // The menu window showing the links (made when missing), or none.
  TCustomgxBarControl* MenuWindow();
  // Places the menu window under the editor and takes its width.
  void PlaceMenu();
  // The bound owner (sub-item or popup menu) goes: the editor goes with it.
  void OwnerGone();
  // The editor put the manager into customizing mode (no dialog was open): it ends it again.
  bool StartedCustomizing = false;

protected:
  void CreateParams(TCreateParams& params) override;
  void WndProc(TMessage& message) override;
  void Notification(TComponent* component, TOperation operation) override;

private:
  void CloseMenuWindow();
  TgxBarManager* manager_;
  TgxBarItemLinks* links_;
  TComponent* owner_ = nullptr;
};

// Opens the editor for a link list (a sub-item's or popup menu's); an open editor for another list
// goes first. Puts the manager into customizing mode; the open customizing dialog shows its
// Commands page.
TgxBarSubMenuEditor* ShowSubMenuEditor(TgxBarManager* manager, TgxBarItemLinks* links);
TgxBarSubMenuEditor* SubMenuEditor();
void CloseSubMenuEditor();
