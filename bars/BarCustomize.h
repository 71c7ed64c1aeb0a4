// Customizing the bars of one manager: the customizing dialog (toolbars shown, hidden, made,
// renamed, deleted and reset; commands by category dragged onto bars; display options), the name
// editor it asks toolbar names with, dragging links onto, along and off bars while customizing,
// and the context menu of a link while customizing.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "bars/BarTypes.h"
#include "classlib/ComCtrls.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TgxBarManager;
class TgxBar;
class TgxBarItem;
class TgxBarItemLink;
class TCustomgxBarControl;
class TgxBarGroup;

using TgxBarIndexEvent = std::function<void(int index)>;

// The toolbar list: a check box at the left of each entry shows whether the bar is visible.
class TgxBarCheckListBox : public TListBox {
public:
  explicit TgxBarCheckListBox(TComponent* owner);
  TgxBarIndexEvent OnToggle;
  std::function<bool(int index)> IsChecked, IsInactive;

protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void WndProc(TMessage& message) override;
};

using TgxBarPointEvent = std::function<void(TPoint screen)>;
using TgxBarDesignKeyEvent = std::function<void(WORD key, TShiftState shift)>;

// The command list: each entry drawn like the item on a menu; a press and a move past the drag
// threshold drags the command.
class TgxBarCommandsListBox : public TListBox {
public:
  explicit TgxBarCommandsListBox(TComponent* owner);
  TgxBarIndexEvent OnStartDrag;
  // Design mode: the right button opens the commands popup; Insert, Delete, Ctrl+Up and Ctrl+Down
  // act on the commands.
  TgxBarPointEvent OnContextPopup;
  TgxBarDesignKeyEvent OnDesignKey;
  TgxBarManager* Manager = nullptr;

protected:
  void DrawItem(int index, TRect rect, TOwnerDrawState state) override;
  void WndProc(TMessage& message) override;
};

// A flat button that opens a popup menu and looks pressed while the menu is open (the "... modify"
// buttons of the Commands page in design mode). The left or the right button opens it.
class TgxBarCheckableButton : public TGraphicControl {
public:
  explicit TgxBarCheckableButton(TComponent* owner);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  // Opens the menu at a screen point (below the button).
  TgxBarPointEvent OnPopup;
  void Press();

protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;

private:
  bool checked_ = false;
};

using TgxBarMoveEntryEvent = std::function<void(int from, int to)>;

// The category list of the Commands page: in design mode an entry can be dragged to another place
// (the category moves there), and the right button selects the entry under the mouse.
class TgxBarCategoriesListBox : public TListBox {
public:
  explicit TgxBarCategoriesListBox(TComponent* owner) : TListBox(owner) {}
  bool Reorderable = false;
  TgxBarMoveEntryEvent OnMoveEntry;
  TgxBarPointEvent OnContextPopup;
  TgxBarDesignKeyEvent OnDesignKey;

protected:
  void WndProc(TMessage& message) override;

private:
  void DragEntry(int from, TPoint pressed);
};

class TgxBarCustomizingForm : public TForm {
public:
  explicit TgxBarCustomizingForm(TgxBarManager* manager);
  ~TgxBarCustomizingForm() override;
  TgxBarManager* Manager() const { return manager_; }

  TPageControl* Pages = nullptr;
  TTabSheet *ToolbarsPage = nullptr, *CommandsPage = nullptr, *OptionsPage = nullptr;
  TgxBarCheckListBox* ToolbarList = nullptr;
  TButton *NewButton = nullptr, *RenameButton = nullptr, *DeleteButton = nullptr, *ResetButton = nullptr;
  TgxBarCategoriesListBox* CategoryList = nullptr;
  TgxBarCommandsListBox* CommandList = nullptr;
  TLabel* Description = nullptr;
  // The personalized menus' options (shown outside the standard style).
  TGroupBox* Personalized = nullptr;
  TCheckBox *RecentFirst = nullptr, *FullMenusAfterDelay = nullptr, *LargeIcons = nullptr, *ShowTips = nullptr,
            *ShortCutsInTips = nullptr;
  TButton* ResetUsageButton = nullptr;
  TComboBox* Animations = nullptr;
  TButton* CloseButton = nullptr;
  // Opens the help at the manager's help context (the contents without one); shown per the
  // manager's ShowHelpButton, with its help glyph.
  TButton* HelpButton = nullptr;

  // Re-read from the manager.
  void RefreshToolbars();
  void RefreshCommands();
  void RefreshOptions();
  // The page on top, as the pages above.
  void RefreshActivePage();
  void UpdateToolbarButtons();
  // The bar of the toolbar list's selected entry, or none.
  TgxBar* SelectedBar();
  // The Toolbars page's operations (the buttons and the list call them).
  void ToggleBar(int index);
  void NewToolbar();
  void RenameToolbar();
  void DeleteToolbar();
  void ResetToolbar();
  void BarCaptionChanged(TgxBar* bar);
  // The Commands page selects the item's category and the item.
  void SelectItem(TgxBarItem* item);
  // The help button takes the manager's glyph and shows per its help-button setting.
  void HelpButtonChanged();
  // What the help button does.
  void ShowHelp();
  TgxBarItem* SelectedCommand();

  // ---- Design mode: the dialog doubles as the editor of categories, commands and groups ----
  TTabSheet *AllCommandsPage = nullptr, *GroupsPage = nullptr;
  TgxBarCheckableButton *CategoriesModify = nullptr, *CommandsModify = nullptr;
  TListBox* AllCommandsList = nullptr;
  TCheckBox* ShortCutsOnly = nullptr;
  TListBox *GroupList = nullptr, *GroupItemList = nullptr;
  TButton *AddGroupButton = nullptr, *DeleteGroupButton = nullptr, *AddGroupItemsButton = nullptr,
          *DeleteGroupItemButton = nullptr, *GroupItemUpButton = nullptr, *GroupItemDownButton = nullptr;
  // The manager went into or out of design mode: the design pages and buttons come or go.
  void DesignModeChanged();
  // The categories popup: "Add...", "Insert...", "Rename...", "Delete", "Visible", "Items Visible:".
  void ShowCategoriesPopup(TPoint at);
  // The commands popup: "Add...", "Delete", "Clear", "Move Up", "Move Down", "SubMenu Editor...".
  void ShowCommandsPopup(TPoint at);
  // Category operations on the selected category (mode 0 add at the end, 1 insert before it).
  void AddCategory(int mode);
  void RenameCategory();
  void DeleteCategory();
  void ToggleCategoryVisible();
  void SetCategoryItemsVisible(TgxBarItemVisible visible);
  void MoveCategory(int from, int to);
  // Command operations on the selected category's commands.
  void AddCommand();
  void DeleteCommand();
  void ClearCommands();
  void MoveCommand(int step);
  void OpenSubMenuEditor();
  // A command dropped on the category list: it goes behind the last item of that category in the
  // manager's item order and takes the category.
  void MoveCommandToCategory(TgxBarItem* item, int category);
  // The category list's entry under a screen point, -1 when the point is not on it.
  int CategoryAt(TPoint screen);
  // The items the All commands page lists (with the option, only those that may carry a shortcut).
  void RefreshAllCommands();
  const std::vector<TgxBarItem*>& AllCommands() const { return allCommands_; }
  // The Groups page.
  void RefreshGroups();
  TgxBarGroup* SelectedGroup();
  void AddGroup();
  void DeleteGroup();
  void AddItemsToGroup();
  void DeleteGroupItem();
  void MoveGroupItem(int step);
  // Customizing ends: the disabled windows come back, the manager leaves customizing mode (the
  // dialog goes afterwards); the dialog forgets the manager.
  void Finish();

protected:
  void WndProc(TMessage& message) override;

private:
  void CategoryChanged();
  void CommandChanged();
  void BuildDesignParts();
  void DropDesignParts();
  void PlaceCommandLists();
  void GroupChanged();
  void FillGroupMembers();
  void CommandsChangedKeepSelection(TgxBarItem* select);
  TgxBarManager* manager_;
  std::vector<TgxBarItem*> commands_, allCommands_;
  // The manager's help glyph on the button face (never selected into a canvas, so the button can
  // draw it).
  TBitmap helpGlyph_;
  bool finished_ = false;
};

// The open customizing dialog (one in the process), or none.
TgxBarCustomizingForm* CustomizingForm();
// Shows the dialog for the manager (the manager enters customizing mode); nothing when one is open.
void ShowCustomizingForm(TgxBarManager* manager);
// Closes the open dialog (the manager leaves customizing mode).
void HideCustomizingForm();

// The name editor: asks for a toolbar name (mode 0 new, 1 rename) or a category name; true on OK
// with name replaced. A toolbar name another bar of the manager has (other than the one renamed)
// is refused with a message and the dialog stays open.
bool EditBarName(std::string& name, bool isCategory, int mode, TgxBar* bar, TgxBarManager* manager);
// The name editor while it is open (tests answer it), or none.
TForm* OpenNameEditor();
// The smallest "Custom n" no bar of the manager has.
std::string NewToolbarName(TgxBarManager* manager);

// Dragging while customizing: the item (and the link when a placed link is dragged) follows the
// mouse until the button goes up; dropped on a bar window of the manager a link is inserted there,
// dropped elsewhere a dragged link is deleted (unless Ctrl holds: copy).
// pressedAt: the screen point where the link was taken (the drag starts past the threshold).
void DragItemLinkLoop(TgxBarManager* manager, TgxBarItem* item, TgxBarItemLink* link);
void DragItemLinkLoop(TgxBarManager* manager, TgxBarItem* item, TgxBarItemLink* link, TPoint pressedAt);
// The drop itself at a screen point (what the loop does when the button goes up); true when a link
// was placed, deleted or changed. A link let go where it would not move, having been pulled more
// than 3 pixels along its bar from where it was taken (grab: the offset of the press inside the
// link's entry), begins a group when pulled forward and no longer does when pulled back.
bool DropItemLink(TgxBarManager* manager, TgxBarItem* item, TgxBarItemLink* link, TPoint screenPoint, bool copy,
                  const TPoint* grab = nullptr);
// Where a link dropped at a client point of a bar window goes: the index in its link list.
int DropIndexAt(TCustomgxBarControl* window, TPoint clientPoint);

// The context menu of a link while customizing ("&Reset", "&Delete", "&Name:", the paint styles,
// "Begin a &Group"...), at a screen point.
void ShowCustomizingPopup(TgxBarManager* manager, TgxBarItemLink* link, TPoint at);

// Whether an item may carry a shortcut (the All commands page's option): not a sub-menu, whose
// key would only open it.
bool ItemMayHaveShortCut(const TgxBarItem* item);
