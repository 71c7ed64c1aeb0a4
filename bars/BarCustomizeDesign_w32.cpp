// The customizing dialog in the manager's design mode: the " All commands " and "Groups" pages, the
// two "... modify" buttons of the Commands page with the categories and commands popups, and what
// those do to the manager's categories, items and groups.
#include <algorithm>

#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDesignEditors.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/BarUtils.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/CaptureLoop.h"
#include "classlib/Menus.h"
#include "classlib/MsgBox.h"
#include "classlib/PlaceControl.h"
#include "classlib/ResStrings.h"

namespace {

// String resource ids, passed to LoadResString and FmtLoadStr; ShowCategoriesPopup also reads
// sNever + 1 and sNever + 2, the ids between sNever and sClear, for the other two visibility
// entries.
constexpr int sDeleteCategory = 39007, sModify = 39336;
constexpr int sAllCommandsPage = 61800, sGroupsPage = 61801, sAdd = 61802, sInsert = 61803, sRename = 61804,
              sDelete = 61805, sVisible = 61806, sItemsVisible = 61807, sNever = 61808, sClear = 61811,
              sMoveUp = 61812, sMoveDown = 61813, sSubMenuEditor = 61814, sCaptionColumn = 61823,
              sCategoryColumn = 61824, sShortCutColumn = 61825, sShortCutsOnly = 61826, sGroupsLabel = 61827,
              sGroupItemsLabel = 61828, sAddGroup = 61829, sDeleteGroup = 61830, sAddGroupItems = 61831,
              sDeleteGroupItem = 61832, sGroupItemUp = 61833, sGroupItemDown = 61834;

// The message box caption; empty when there is no Application object.
std::string AppTitle() { return Application ? Application->Title() : std::string(); }

// A popup of plain commands built from temporary items of the manager. The chosen entry's action
// runs once the menu has closed and its items are gone, so that it may open dialogs of its own.
class TDesignPopup {
public:
  // The popup menu gets no owner; its links are marked temporary, like those of every sub-menu
  // AddSub makes.
  explicit TDesignPopup(TgxBarManager* manager) : manager_(manager), popup_(nullptr) {
    popup_.SetBarManager(manager);
    popup_.ItemLinks().Temporary = true;
  }
  // The links of the top level and of each sub-menu are cleared first so that no temporary item is
  // still linked, and only then are the unused temporary items released.
  ~TDesignPopup() {
    popup_.ItemLinks().Clear();
    for (TgxBarSubItem* sub : subs_) sub->ItemLinks().Clear();
    FreeUnusedTemporaryItems();
  }
  TgxBarItemLinks& Links() { return popup_.ItemLinks(); }
  // Each button is created on the manager's owner form and registered as a temporary item; a click
  // only records the action in chosen_, so nothing runs while the menu and its items still exist.
  TgxBarButton* Add(TgxBarItemLinks& links, int text, std::function<void()> act, bool enabled = true,
                    bool beginGroup = false) {
    auto* b = new TgxBarButton(manager_->OwnerForm());
    b->SetBarManager(manager_);
    AddTemporaryItem(b);
    b->SetCaption(LoadResString(text));
    b->SetEnabled(enabled);
    // The lambda captures this, so Chosen must be read before the popup object goes; both popups
    // read it right after Run returns.
    b->OnClick = [this, act](TObject*) { chosen_ = act; };
    links.AddItem(b)->SetBeginGroup(beginGroup);
    return b;
  }
  // A check button; a groupIndex of 0 leaves it ungrouped, while the three "Items Visible" entries
  // share -1001.
  TgxBarButton* AddChecked(TgxBarItemLinks& links, int text, bool down, int groupIndex, std::function<void()> act,
                           bool enabled = true, bool beginGroup = false) {
    TgxBarButton* b = Add(links, text, std::move(act), enabled, beginGroup);
    b->SetButtonStyle(TgxBarButtonStyle::bsChecked);
    if (groupIndex) b->SetGroupIndex(groupIndex);
    b->SetDown(down);
    return b;
  }
  // The sub-menu is remembered in subs_ so the destructor can clear its links before the temporary
  // items are released.
  TgxBarSubItem* AddSub(TgxBarItemLinks& links, int text, bool enabled, bool beginGroup) {
    auto* sub = new TgxBarSubItem(manager_->OwnerForm());
    sub->SetBarManager(manager_);
    sub->SetCaption(LoadResString(text));
    sub->SetEnabled(enabled);
    sub->ItemLinks().Temporary = true;
    AddTemporaryItem(sub);
    subs_.push_back(sub);
    links.AddItem(sub)->SetBeginGroup(beginGroup);
    return sub;
  }
  // Shows the menu at a screen point; callers read Chosen right after this returns.
  void Run(TPoint at) { popup_.Popup(at.X, at.Y); }
  std::function<void()> Chosen() const { return chosen_; }

private:
  TgxBarManager* manager_;
  TgxBarPopupMenu popup_;
  std::vector<TgxBarSubItem*> subs_;
  std::function<void()> chosen_;
};

// A new group's component name: "gxBarGroup" and the first number no component of the form has.
std::string NewGroupName(TComponent* form) {
  // Counts up from 1 until the name is free; with form A holding gxBarGroup1 and gxBarGroup2 the
  // result is gxBarGroup3, and a null form gives gxBarGroup1 at once.
  for (int n = 1;; ++n) {
    std::string name = "gxBarGroup" + std::to_string(n);
    if (!form || !form->FindComponent(name)) return name;
  }
}

// A group's member by name; an item without a name by its caption.
std::string MemberText(const TgxBarGroup& group, int index) {
  // An item with an empty name is listed by its caption without the accelerator marker, so unnamed
  // members still show readable text.
  TgxBarItem* item = group.ItemAt(index);
  if (item && item->Name().empty()) return StripAccelerator(item->Caption());
  return group.Items(index)->Name();
}

}  // namespace

// False for null and for any item SubItemOf recognises as a sub-menu.
bool ItemMayHaveShortCut(const TgxBarItem* item) { return item && !SubItemOf(item); }

// ---- The "... modify" button ----

TgxBarCheckableButton::TgxBarCheckableButton(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 100, 22); }

// Repaints only when the state really changes.
void TgxBarCheckableButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Invalidate();
}

// Checked draws a sunken edge and shifts the caption one pixel right and down, so the button looks
// pressed; otherwise the edge is raised.
void TgxBarCheckableButton::Paint() {
  TCanvas& canvas = Canvas();
  TRect r = ClientRect();
  canvas.Brush().SetColor(clBtnFace);
  canvas.FillRect(r);
  RECT e{r.Left, r.Top, r.Right, r.Bottom};
  DrawEdge(canvas.Handle(), &e, checked_ ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  canvas.Font().SetColor(Enabled() ? clBtnText : clGrayText);
  canvas.Brush().SetStyle(TBrushStyle::bsClear);
  TRect text = r;
  if (checked_) text = TRect{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
  canvas.DrawText(Caption(), text, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
  // The brush style is set back to solid after the transparent text drawing.
  canvas.Brush().SetStyle(TBrushStyle::bsSolid);
}

// Does nothing without a handler or while disabled.
void TgxBarCheckableButton::Press() {
  if (!OnPopup || !Enabled()) return;
  SetChecked(true);
  // The parent is repainted at once so the pressed look shows before OnPopup runs the menu.
  if (Parent() && Parent()->HandleAllocated()) UpdateWindow(Parent()->Handle());
  // The menu opens at the button's bottom-left corner in screen coordinates.
  TPoint at = ClientToScreen({0, Height()});
  OnPopup(at);
  // The pressed look ends once OnPopup returns.
  SetChecked(false);
}

void TgxBarCheckableButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TGraphicControl::MouseDown(button, shift, x, y);
  // Both the left and the right button open the menu; the middle button only gets the base
  // handling.
  if (button == TMouseButton::mbLeft || button == TMouseButton::mbRight) Press();
}

// ---- The category list ----

void TgxBarCategoriesListBox::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN: {
      // The coordinates are read as signed shorts so that points left of or above the client area
      // stay negative.
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      // The default handling runs first, so the entry under the press is already selected when a
      // drag begins.
      TListBox::WndProc(m);
      int index = ItemAtPos(p);
      // A plain list (not reorderable) or a press below the last entry ends here, as a normal
      // click.
      if (!Reorderable || index < 0) return;
      // The capture that the default handling took is released so that DragDetect and the capture
      // loop can track the mouse themselves.
      if (GetCapture() == Handle()) ReleaseCapture();
      POINT sp{p.X, p.Y};
      ::ClientToScreen(Handle(), &sp);
      // DragDetect is true only when the mouse leaves the drag threshold before the button goes
      // up; a click without moving only selects.
      if (DragDetect(Handle(), sp)) DragEntry(index, {sp.x, sp.y});
      return;
    }
    case WM_RBUTTONDOWN: {
      // Without a popup handler the right button gets the default handling.
      if (!OnContextPopup) break;
      TPoint p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
      SetFocus();
      int index = ItemAtPos(p);
      // Right-clicking another entry selects it and fires OnClick, as a left click would, so the
      // popup acts on that entry; outside the entries the selection stays.
      if (index >= 0 && index != ItemIndex()) {
        SetItemIndex(index);
        Fire(OnClick, this);
      }
      OnContextPopup(ClientToScreen(p));
      return;
    }
    case WM_KEYDOWN:
      // Only Insert and Delete are routed to OnDesignKey, with Ctrl taken from GetKeyState; every
      // other key gets the default handling.
      if (OnDesignKey && (m.WParam == VK_INSERT || m.WParam == VK_DELETE)) {
        OnDesignKey(static_cast<WORD>(m.WParam), (GetKeyState(VK_CONTROL) < 0 ? static_cast<TShiftState>(ssCtrl) : 0u));
        return;
      }
      break;
    default: break;
  }
  TListBox::WndProc(m);
}

// The pressed point is not used; the loop tracks only the current mouse position.
void TgxBarCategoriesListBox::DragEntry(int from, TPoint) {
  // The entry follows the mouse (the entry under it is selected) until the button goes up there.
  int to = from;
  bool dropped = false;
  TCaptureLoop loop;
  loop.OnMessage = [&](MSG& msg) {
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP) {
      TPoint p = ScreenToClient({msg.pt.x, msg.pt.y});
      int count = Items().Count();
      int at = ItemAtPos(p);
      // Off every entry, a point above the list picks the entry before the top visible one (with
      // TopIndex 5, entry 4; never below 0), and any other point picks the last entry.
      if (at < 0 && count > 0) at = p.Y < 0 ? std::max(TopIndex() - 1, 0) : count - 1;
      if (at >= 0 && at != to) {
        to = at;
        SetItemIndex(to);
      }
      // Button up ends the loop as a drop; moves are swallowed so the list box does not act on
      // them.
      if (msg.message == WM_LBUTTONUP) {
        dropped = true;
        return TCaptureStep::csEnd;
      }
      return TCaptureStep::csSwallow;
    }
    // Escape, WM_CANCELMODE or the right button cancel: dropped stays false and the selection goes
    // back to the dragged entry.
    if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_CANCELMODE ||
        msg.message == WM_RBUTTONDOWN)
      return TCaptureStep::csEnd;
    return TCaptureStep::csDispatch;
  };
  loop.Run(Handle());
  // The category is moved only when it was dropped on another entry and a handler exists;
  // otherwise the original selection is restored.
  if (dropped && to != from && OnMoveEntry) {
    OnMoveEntry(from, to);
  } else {
    SetItemIndex(from);
  }
}

// ---- The design parts of the dialog ----

void TgxBarCustomizingForm::DesignModeChanged() {
  if (!manager_) return;
  // Parts are built or dropped only on a transition; a non-null AllCommandsPage marks them as
  // built.
  if (manager_->DesignMode() && !AllCommandsPage) BuildDesignParts();
  else if (!manager_->DesignMode() && AllCommandsPage) DropDesignParts();
  RefreshCommands();
}

void TgxBarCustomizingForm::PlaceCommandLists() {
  // Design mode is judged by CategoriesModify existing, so this must run after the buttons are
  // created and after they are set to null.
  bool design = CategoriesModify != nullptr;
  // In design mode the lists are 24 pixels shorter, leaving room for the 22-pixel "... modify"
  // buttons at y 192.
  int height = design ? 166 : 190;
  CategoryList->SetBounds(8, 22, 116, height);
  CommandList->SetBounds(132, 22, 210, height);
  // Five tabs need a wider dialog than three.
  int extra = design ? 58 : 0;
  // With the design pages the client width is 372 + 58 = 430, and the pages and both buttons move
  // right by the same 58.
  SetClientSize(372 + extra, 330);
  Pages->SetBounds(6, 6, 360 + extra, 286);
  CloseButton->SetBounds(291 + extra, 300, 75, 23);
  HelpButton->SetBounds(210 + extra, 300, 75, 23);
}

void TgxBarCustomizingForm::BuildDesignParts() {
  // The Commands page: the "... modify" buttons under the lists, the popups on the right button
  // and the keys.
  CategoriesModify = Place<TgxBarCheckableButton>(CommandsPage, this, 8, 192, 116, 22);
  CategoriesModify->SetCaption(LoadResString(sModify));
  CategoriesModify->OnPopup = [this](TPoint at) { ShowCategoriesPopup(at); };
  CommandsModify = Place<TgxBarCheckableButton>(CommandsPage, this, 132, 192, 210, 22);
  CommandsModify->SetCaption(LoadResString(sModify));
  CommandsModify->OnPopup = [this](TPoint at) { ShowCommandsPopup(at); };
  PlaceCommandLists();
  // Categories can be reordered by dragging only in design mode.
  CategoryList->Reorderable = true;
  CategoryList->OnMoveEntry = [this](int from, int to) { MoveCategory(from, to); };
  CategoryList->OnContextPopup = [this](TPoint at) { ShowCategoriesPopup(at); };
  CategoryList->OnDesignKey = [this](WORD key, TShiftState) {
    // Insert on the category list inserts before the selection (mode 1) instead of appending.
    if (key == VK_INSERT) AddCategory(1);
    else if (key == VK_DELETE) DeleteCategory();
  };
  CommandList->OnContextPopup = [this](TPoint at) { ShowCommandsPopup(at); };
  // shift carries Ctrl, so only Ctrl+Up and Ctrl+Down move a command; the plain arrow keys do
  // nothing here.
  CommandList->OnDesignKey = [this](WORD key, TShiftState shift) {
    if (key == VK_INSERT) AddCommand();
    else if (key == VK_DELETE) DeleteCommand();
    else if ((shift & ssCtrl) && key == VK_UP) MoveCommand(-1);
    else if ((shift & ssCtrl) && key == VK_DOWN) MoveCommand(1);
  };

  // All commands.
  AllCommandsPage = new TTabSheet(this);
  AllCommandsPage->SetPageControl(Pages);
  AllCommandsPage->SetCaption(LoadResString(sAllCommandsPage));
  // The x positions of the column headings; drawing uses lefts 2, 172 and 292 inside each item
  // rectangle.
  const int columns[] = {8, 180, 300};
  const int columnTexts[] = {sCaptionColumn, sCategoryColumn, sShortCutColumn};
  for (int c = 0; c < 3; ++c) {
    auto* head = Place<TLabel>(AllCommandsPage, this, columns[c] + 3, 6, 100, 14);
    head->SetCaption(LoadResString(columnTexts[c]));
  }
  AllCommandsList = Place<TListBox>(AllCommandsPage, this, 8, 22, 392, 206);
  AllCommandsList->SetStyle(TListBoxStyle::lbOwnerDrawFixed);
  AllCommandsList->SetItemHeight(18);
  AllCommandsList->OnDrawItem = [this](TWinControl*, int index, TRect r, TOwnerDrawState state) {
    // Guards against list entries that allCommands_ does not cover.
    if (index < 0 || index >= static_cast<int>(allCommands_.size())) return;
    TgxBarItem* item = allCommands_[static_cast<size_t>(index)];
    TCanvas& canvas = AllCommandsList->Canvas();
    bool selected = (state & odSelected) != 0;
    canvas.Brush().SetColor(selected ? clHighlight : clWindow);
    canvas.FillRect(r);
    canvas.Font().SetColor(selected ? clHighlightText : clWindowText);
    canvas.Brush().SetStyle(TBrushStyle::bsClear);
    int category = item->Category();
    // The category text is empty when the item's category lies outside the manager's categories.
    std::string texts[3] = {StripAccelerator(item->Caption()),
                            category >= 0 && category < manager_->Categories().Count() ? manager_->Categories()[category] : "",
                            ShortCutToText(item->ShortCut())};
    const int lefts[] = {2, 172, 292};
    for (int c = 0; c < 3; ++c) {
      // Each cell ends 4 pixels before the next column; the last one reaches to 2 pixels from the
      // right edge. Column 0 runs from left + 3 to left + 168.
      TRect cell{r.Left + lefts[c] + 1, r.Top, c < 2 ? r.Left + lefts[c + 1] - 4 : r.Right - 2, r.Bottom};
      canvas.DrawText(texts[c], cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    canvas.Brush().SetStyle(TBrushStyle::bsSolid);
  };
  ShortCutsOnly = Place<TCheckBox>(AllCommandsPage, this, 8, 234, 334, 18);
  ShortCutsOnly->SetCaption(LoadResString(sShortCutsOnly));
  // Toggling the option filters the list again.
  ShortCutsOnly->OnClick = [this](TObject*) { RefreshAllCommands(); };

  // Groups.
  GroupsPage = new TTabSheet(this);
  GroupsPage->SetPageControl(Pages);
  GroupsPage->SetCaption(LoadResString(sGroupsPage));
  auto* groupsLabel = Place<TLabel>(GroupsPage, this, 8, 6, 150, 14);
  groupsLabel->SetCaption(LoadResString(sGroupsLabel));
  GroupList = Place<TListBox>(GroupsPage, this, 8, 22, 150, 198);
  groupsLabel->FocusControl = GroupList;
  // The member selection is cleared first, so FillGroupMembers does not carry the old member index
  // over to a different group.
  GroupList->OnClick = [this](TObject*) {
    GroupItemList->SetItemIndex(-1);
    FillGroupMembers();
  };
  AddGroupButton = Place<TButton>(GroupsPage, this, 8, 226, 72, 23);
  AddGroupButton->SetCaption(LoadResString(sAddGroup));
  AddGroupButton->OnClick = [this](TObject*) { AddGroup(); };
  DeleteGroupButton = Place<TButton>(GroupsPage, this, 86, 226, 72, 23);
  DeleteGroupButton->SetCaption(LoadResString(sDeleteGroup));
  DeleteGroupButton->OnClick = [this](TObject*) { DeleteGroup(); };
  auto* membersLabel = Place<TLabel>(GroupsPage, this, 166, 6, 234, 14);
  membersLabel->SetCaption(LoadResString(sGroupItemsLabel));
  GroupItemList = Place<TListBox>(GroupsPage, this, 166, 22, 234, 168);
  membersLabel->FocusControl = GroupItemList;
  GroupItemList->OnClick = [this](TObject*) { GroupChanged(); };
  AddGroupItemsButton = Place<TButton>(GroupsPage, this, 166, 196, 114, 23);
  AddGroupItemsButton->SetCaption(LoadResString(sAddGroupItems));
  AddGroupItemsButton->OnClick = [this](TObject*) { AddItemsToGroup(); };
  DeleteGroupItemButton = Place<TButton>(GroupsPage, this, 286, 196, 114, 23);
  DeleteGroupItemButton->SetCaption(LoadResString(sDeleteGroupItem));
  DeleteGroupItemButton->OnClick = [this](TObject*) { DeleteGroupItem(); };
  GroupItemUpButton = Place<TButton>(GroupsPage, this, 166, 226, 114, 23);
  GroupItemUpButton->SetCaption(LoadResString(sGroupItemUp));
  GroupItemUpButton->OnClick = [this](TObject*) { MoveGroupItem(-1); };
  GroupItemDownButton = Place<TButton>(GroupsPage, this, 286, 226, 114, 23);
  GroupItemDownButton->SetCaption(LoadResString(sGroupItemDown));
  GroupItemDownButton->OnClick = [this](TObject*) { MoveGroupItem(1); };
  // Both new pages are filled once from the manager.
  RefreshAllCommands();
  RefreshGroups();
}

void TgxBarCustomizingForm::DropDesignParts() {
  // The Commands page is made active first, so neither page about to be deleted is still the
  // active one.
  if (Pages->ActivePage() == AllCommandsPage || Pages->ActivePage() == GroupsPage) Pages->SetActivePage(CommandsPage);
  // The handlers are removed because their lambdas capture the form and call design operations.
  CategoryList->Reorderable = false;
  CategoryList->OnMoveEntry = nullptr;
  CategoryList->OnContextPopup = nullptr;
  CategoryList->OnDesignKey = nullptr;
  CommandList->OnContextPopup = nullptr;
  CommandList->OnDesignKey = nullptr;
  // The pages take their controls with them.
  for (TControl* c : {static_cast<TControl*>(CategoriesModify), static_cast<TControl*>(CommandsModify)}) delete c;
  // Clearing these pointers is what makes PlaceCommandLists choose the plain layout.
  CategoriesModify = CommandsModify = nullptr;
  std::vector<TComponent*> onPages;
  // Collects every control of the form whose parent chain reaches either design page.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(Components(i)))
      for (TWinControl* p = c->Parent(); p; p = p->Parent())
        if (p == AllCommandsPage || p == GroupsPage) {
          onPages.push_back(c);
          break;
        }
  // The controls are deleted in reverse of their order among the form's components, before the
  // pages themselves.
  for (auto it = onPages.rbegin(); it != onPages.rend(); ++it) delete *it;
  delete AllCommandsPage;
  delete GroupsPage;
  AllCommandsPage = GroupsPage = nullptr;
  AllCommandsList = GroupList = GroupItemList = nullptr;
  ShortCutsOnly = nullptr;
  AddGroupButton = DeleteGroupButton = AddGroupItemsButton = DeleteGroupItemButton = GroupItemUpButton =
      GroupItemDownButton = nullptr;
  // The cache of listed items goes with its list.
  allCommands_.clear();
  PlaceCommandLists();
}

// ---- The popups ----

void TgxBarCustomizingForm::ShowCategoriesPopup(TPoint at) {
  // Nothing without a manager or its owner form, since the popup's items are created on that form.
  if (!manager_ || !manager_->OwnerForm()) return;
  int selected = CategoryList->ItemIndex();
  bool has = selected >= 0 && selected < manager_->Categories().Count();
  std::function<void()> chosen;
  {
    TDesignPopup popup(manager_);
    TgxBarItemLinks& links = popup.Links();
    popup.Add(links, sAdd, [this] { AddCategory(0); });
    popup.Add(links, sInsert, [this] { AddCategory(1); }, has);
    popup.Add(links, sRename, [this] { RenameCategory(); }, has);
    popup.Add(links, sDelete, [this] { DeleteCategory(); }, has);
    // Checked when the selected category is visible; the entry begins a group.
    popup.AddChecked(links, sVisible, has && manager_->CategoryVisible(selected), 0, [this] { ToggleCategoryVisible(); },
                     has, true);
    TgxBarSubItem* sub = popup.AddSub(links, sItemsVisible, has, false);
    // Without a selection ivAlways is marked as the current value, though the sub-menu is
    // disabled.
    TgxBarItemVisible current = has ? manager_->CategoryItemsVisible(selected) : ivAlways;
    // The three visibility values 0, 1 and 2, captioned sNever, sNever + 1 and sNever + 2.
    for (int v = 0; v < 3; ++v) {
      auto visible = static_cast<TgxBarItemVisible>(v);
      popup.AddChecked(sub->ItemLinks(), sNever + v, visible == current, -1001,
                       [this, visible] { SetCategoryItemsVisible(visible); });
    }
    popup.Run(at);
    chosen = popup.Chosen();
  }
  if (chosen) chosen();
}

void TgxBarCustomizingForm::ShowCommandsPopup(TPoint at) {
  if (!manager_ || !manager_->OwnerForm()) return;
  int category = CategoryList->ItemIndex();
  int index = CommandList->ItemIndex();
  int count = static_cast<int>(commands_.size());
  // has: the command list's selection is valid for the current commands_.
  bool has = index >= 0 && index < count;
  bool isSub = has && SubItemOf(commands_[static_cast<size_t>(index)]) != nullptr;
  std::function<void()> chosen;
  {
    TDesignPopup popup(manager_);
    TgxBarItemLinks& links = popup.Links();
    // Add needs a selected category; Clear needs at least one command; Move Up is off on the first
    // entry and Move Down on the last.
    popup.Add(links, sAdd, [this] { AddCommand(); }, category >= 0);
    popup.Add(links, sDelete, [this] { DeleteCommand(); }, has);
    popup.Add(links, sClear, [this] { ClearCommands(); }, count > 0);
    popup.Add(links, sMoveUp, [this] { MoveCommand(-1); }, has && index > 0, true);
    popup.Add(links, sMoveDown, [this] { MoveCommand(1); }, has && index < count - 1);
    // The sub-menu editor is offered only for a command that is a sub-menu.
    popup.Add(links, sSubMenuEditor, [this] { OpenSubMenuEditor(); }, isSub, true);
    popup.Run(at);
    chosen = popup.Chosen();
  }
  if (chosen) chosen();
}

// ---- Categories ----

void TgxBarCustomizingForm::AddCategory(int mode) {
  if (!manager_) return;
  int selected = CategoryList->ItemIndex();
  std::string name;
  // A cancelled name editor changes nothing.
  if (!EditBarName(name, true, mode, nullptr, manager_)) return;
  int index;
  // Mode 1 inserts at the selection (categories A, B, C with B selected and X entered become A, X,
  // B, C, with X at index 1); mode 0, or mode 1 without a valid selection, appends.
  if (mode == 1 && selected >= 0 && selected < manager_->Categories().Count()) {
    manager_->Categories().Insert(selected, name);
    index = selected;
  } else {
    index = manager_->Categories().Add(name);
  }
  RefreshCommands();
  // The new category is selected and CategoryChanged refills the command list for it.
  CategoryList->SetItemIndex(index);
  CategoryChanged();
}

void TgxBarCustomizingForm::RenameCategory() {
  int selected = CategoryList->ItemIndex();
  if (!manager_ || selected < 0 || selected >= manager_->Categories().Count()) return;
  std::string name = manager_->Categories()[selected];
  // The current name is the starting text, and 2 is passed as the editor's mode.
  if (!EditBarName(name, true, 2, nullptr, manager_)) return;
  manager_->Categories().Rename(selected, name);
  RefreshCommands();
}

void TgxBarCustomizingForm::DeleteCategory() {
  int selected = CategoryList->ItemIndex();
  if (!manager_ || selected < 0 || selected >= manager_->Categories().Count()) return;
  // The deletion asks for confirmation, with the category name in the message; anything but OK
  // leaves everything as it was.
  if (MsgBox(FmtLoadStr(sDeleteCategory, {manager_->Categories()[selected]}), AppTitle(),
             mb::OKCancel | mb::IconWarning) != mb::IdOK)
    return;
  // The selected control, commands_ and the command list are cleared first, so nothing still
  // refers to items the deletion removes.
  manager_->SetSelectedControl(nullptr);
  commands_.clear();
  CommandList->Items().Clear();
  // The category's items go with it.
  manager_->Categories().Delete(selected);
  RefreshCommands();
  // The selection stays at the same index, clamped: deleting index 2 of three selects 1, and
  // deleting the only category selects -1.
  CategoryList->SetItemIndex(std::min(selected, CategoryList->Items().Count() - 1));
  CategoryChanged();
}

void TgxBarCustomizingForm::ToggleCategoryVisible() {
  int selected = CategoryList->ItemIndex();
  if (!manager_ || selected < 0 || selected >= manager_->Categories().Count()) return;
  // Only flips the flag; the lists are not refreshed here.
  manager_->SetCategoryVisible(selected, !manager_->CategoryVisible(selected));
}

void TgxBarCustomizingForm::SetCategoryItemsVisible(TgxBarItemVisible visible) {
  int selected = CategoryList->ItemIndex();
  if (!manager_ || selected < 0 || selected >= manager_->Categories().Count()) return;
  manager_->SetCategoryItemsVisible(selected, visible);
  // The command list is refilled, keeping the selected command.
  CommandsChangedKeepSelection(SelectedCommand());
}

void TgxBarCustomizingForm::MoveCategory(int from, int to) {
  if (!manager_) return;
  int count = manager_->Categories().Count();
  // Out-of-range indices and a move onto itself do nothing.
  if (from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  manager_->Categories().Move(from, to);
  RefreshCommands();
  CategoryList->SetItemIndex(to);
  CategoryChanged();
}

// ---- Commands ----

void TgxBarCustomizingForm::CommandsChangedKeepSelection(TgxBarItem* select) {
  // The old index is read before CategoryChanged refills commands_.
  int keep = CommandList->ItemIndex();
  CategoryChanged();
  auto it = std::find(commands_.begin(), commands_.end(), select);
  // The given item is selected when it is still listed; otherwise the old index, clamped to the
  // new count (deleting entry 4 of 5 selects 3; an empty list gives -1).
  int index = it != commands_.end() ? static_cast<int>(it - commands_.begin())
                                    : std::min(keep, static_cast<int>(commands_.size()) - 1);
  CommandList->SetItemIndex(index);
  CommandChanged();
  // The All commands page exists only in design mode.
  if (AllCommandsList) RefreshAllCommands();
}

void TgxBarCustomizingForm::AddCommand() {
  if (!manager_) return;
  // The new item takes the selected category; a null result means nothing was added.
  TgxBarItem* item = AddBarItem(manager_, CategoryList->ItemIndex());
  if (!item) return;
  RefreshCommands();
  SelectItem(item);
}

void TgxBarCustomizingForm::DeleteCommand() {
  TgxBarItem* item = SelectedCommand();
  if (!manager_ || !item) return;
  // The selected control is cleared before the item is deleted.
  manager_->SetSelectedControl(nullptr);
  delete item;
  // nullptr, so the old index is kept, clamped to the shorter list.
  CommandsChangedKeepSelection(nullptr);
}

void TgxBarCustomizingForm::ClearCommands() {
  if (!manager_ || commands_.empty()) return;
  manager_->SetSelectedControl(nullptr);
  // A copy is taken because commands_ and the list view are emptied before the items are deleted.
  std::vector<TgxBarItem*> gone = commands_;
  commands_.clear();
  CommandList->Items().Clear();
  {
    // The items are deleted in reverse order under one update lock.
    TgxBarUpdateLock lock(manager_);
    for (auto it = gone.rbegin(); it != gone.rend(); ++it) delete *it;
  }
  CommandsChangedKeepSelection(nullptr);
}

void TgxBarCustomizingForm::MoveCommand(int step) {
  int index = CommandList->ItemIndex();
  int to = index + step;
  int count = static_cast<int>(commands_.size());
  if (!manager_ || index < 0 || index >= count || to < 0 || to >= count) return;
  TgxBarItem* moving = commands_[static_cast<size_t>(index)];
  TgxBarItem* other = commands_[static_cast<size_t>(to)];
  int from = -1, place = -1;
  // Finds both commands in the manager's full item list; commands_ holds only one category's
  // items, so list neighbours can lie far apart there.
  for (int i = 0; i < manager_->ItemCount(); ++i) {
    if (manager_->Items(i) == moving) from = i;
    if (manager_->Items(i) == other) place = i;
  }
  // In the manager's item order the command takes the place of its neighbour in the list.
  manager_->MoveItem(from, place);
  CommandsChangedKeepSelection(moving);
}

void TgxBarCustomizingForm::OpenSubMenuEditor() {
  auto* sub = SubItemOf(SelectedCommand());
  // Only a command that is a sub-menu opens the editor, on that sub-menu's links.
  if (manager_ && sub) ShowSubMenuEditor(manager_, &sub->ItemLinks());
}

int TgxBarCustomizingForm::CategoryAt(TPoint screen) {
  // -1 when the list has no window yet or when another window lies at that point, for example a
  // window covering the list.
  if (!CategoryList->HandleAllocated() || WindowFromPoint({screen.X, screen.Y}) != CategoryList->Handle()) return -1;
  return CategoryList->ItemAtPos(CategoryList->ScreenToClient(screen));
}

void TgxBarCustomizingForm::MoveCommandToCategory(TgxBarItem* item, int category) {
  // Nothing when the item is already in that category.
  if (!manager_ || !item || category < 0 || category >= manager_->Categories().Count() || item->Category() == category)
    return;
  // last is the manager index of the last other item of the target category.
  int from = -1, last = -1;
  for (int i = 0; i < manager_->ItemCount(); ++i) {
    if (manager_->Items(i) == item) from = i;
    else if (manager_->Items(i)->Category() == category) last = i;
  }
  if (from < 0) return;
  // When the item lies before last, removing it shifts last down by one, so moving to last puts it
  // right behind: from 2 with last 6 it moves to 6; from 8 with last 3 it moves to 4. An empty
  // category keeps the item order.
  if (last >= 0) manager_->MoveItem(from, from < last ? last : last + 1);
  item->SetCategory(category);
  // Shown where it went.
  RefreshCommands();
  SelectItem(item);
}

// ---- All commands ----

void TgxBarCustomizingForm::RefreshAllCommands() {
  // Works only while the All commands page exists.
  if (!AllCommandsList || !manager_) return;
  int keep = AllCommandsList->ItemIndex();
  allCommands_.clear();
  AllCommandsList->Items().Clear();
  bool onlyShortCuts = ShortCutsOnly && ShortCutsOnly->Checked();
  for (int i = 0; i < manager_->ItemCount(); ++i) {
    TgxBarItem* item = manager_->Items(i);
    // Items without a category (negative) are never listed; with the option checked, sub-menus are
    // left out too.
    if (item->Category() < 0 || (onlyShortCuts && !ItemMayHaveShortCut(item))) continue;
    allCommands_.push_back(item);
    AllCommandsList->Items().AddObject(item->Caption(), item);
  }
  // The old index is kept, clamped; when nothing was selected before, nothing is selected now.
  if (keep >= 0 && !allCommands_.empty()) AllCommandsList->SetItemIndex(std::min(keep, static_cast<int>(allCommands_.size()) - 1));
}

// ---- Groups ----

TgxBarGroup* TgxBarCustomizingForm::SelectedGroup() {
  int i = GroupList ? GroupList->ItemIndex() : -1;
  // Null without the list or a manager, or when the index is out of range.
  return manager_ && i >= 0 && i < manager_->GroupCount() ? manager_->Groups(i) : nullptr;
}

void TgxBarCustomizingForm::RefreshGroups() {
  if (!GroupList || !manager_) return;
  int keep = GroupList->ItemIndex();
  GroupList->Items().Clear();
  for (int i = 0; i < manager_->GroupCount(); ++i) {
    TgxBarGroup* g = manager_->Groups(i);
    // An unnamed group is listed as a resource text followed by its 1-based position.
    GroupList->Items().AddObject(g->Name().empty() ? LoadResString(61835) + " " + std::to_string(i + 1) : g->Name(), g);
  }
  int count = GroupList->Items().Count();
  // clamp also turns a missing selection (-1) into 0, so the first group is selected whenever
  // groups exist.
  if (count > 0) GroupList->SetItemIndex(std::clamp(keep, 0, count - 1));
  FillGroupMembers();
}

void TgxBarCustomizingForm::FillGroupMembers() {
  if (!GroupItemList) return;
  int keep = GroupItemList->ItemIndex();
  GroupItemList->Items().Clear();
  if (TgxBarGroup* g = SelectedGroup())
    for (int i = 0; i < g->Count(); ++i) GroupItemList->Items().AddObject(MemberText(*g, i), g->Items(i));
  int count = GroupItemList->Items().Count();
  // The member selection is kept by index, clamped; FillGroupMembers always ends with the button
  // states.
  if (keep >= 0 && count > 0) GroupItemList->SetItemIndex(std::min(keep, count - 1));
  GroupChanged();
}

void TgxBarCustomizingForm::GroupChanged() {
  // The Groups page exists only in design mode.
  if (!GroupList) return;
  TgxBarGroup* g = SelectedGroup();
  int member = GroupItemList->ItemIndex();
  int members = GroupItemList->Items().Count();
  DeleteGroupButton->SetEnabled(g != nullptr);
  AddGroupItemsButton->SetEnabled(g != nullptr);
  // Move Up needs a member after the first, and Move Down a member before the last.
  DeleteGroupItemButton->SetEnabled(g && member >= 0);
  GroupItemUpButton->SetEnabled(g && member > 0);
  GroupItemDownButton->SetEnabled(g && member >= 0 && member < members - 1);
}

void TgxBarCustomizingForm::AddGroup() {
  if (!manager_) return;
  TgxBarGroup* g = CreateGroup(manager_);
  if (!g) return;
  // The name is the first free gxBarGroup number among the components of the group's owner.
  g->SetName(NewGroupName(g->Owner()));
  manager_->DesignModified();
  // Adding and selecting the new entry first makes RefreshGroups keep its index, so the new group
  // stays selected after the refill.
  GroupList->Items().AddObject(g->Name(), g);
  GroupList->SetItemIndex(GroupList->Items().Count() - 1);
  RefreshGroups();
}

void TgxBarCustomizingForm::DeleteGroup() {
  TgxBarGroup* g = SelectedGroup();
  if (!g) return;
  delete g;
  manager_->DesignModified();
  RefreshGroups();
}

void TgxBarCustomizingForm::AddItemsToGroup() {
  TgxBarGroup* g = SelectedGroup();
  if (!g) return;
  std::vector<TgxBarItem*> chosen;
  // A false result from the chooser means it was cancelled.
  if (!AddGroupItems(chosen, g)) return;
  for (TgxBarItem* item : chosen) {
    // Items that are already members are skipped.
    if (g->IndexOf(item) >= 0) continue;
    try {
      g->Add(item);
    } catch (const std::exception& e) {
      MsgBox(e.what(), AppTitle(), mb::OK | mb::IconError);
    }
  }
  // The design is marked modified even when no item was added.
  manager_->DesignModified();
  RefreshGroups();
}

void TgxBarCustomizingForm::DeleteGroupItem() {
  TgxBarGroup* g = SelectedGroup();
  int member = GroupItemList ? GroupItemList->ItemIndex() : -1;
  if (!g || member < 0 || member >= g->Count()) return;
  g->Remove(g->Items(member));
  manager_->DesignModified();
  RefreshGroups();
  int count = GroupItemList->Items().Count();
  // The member at the same index is selected, clamped to the shorter list.
  if (count > 0) GroupItemList->SetItemIndex(std::min(member, count - 1));
  GroupChanged();
}

void TgxBarCustomizingForm::MoveGroupItem(int step) {
  TgxBarGroup* g = SelectedGroup();
  int member = GroupItemList ? GroupItemList->ItemIndex() : -1;
  int to = member + step;
  if (!g || member < 0 || member >= g->Count() || to < 0 || to >= g->Count()) return;
  g->Move(member, to);
  manager_->DesignModified();
  RefreshGroups();
  // The selection follows the moved member.
  GroupItemList->SetItemIndex(to);
  GroupChanged();
}
