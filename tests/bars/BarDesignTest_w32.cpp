// The manager's design mode under Xvfb: the bars show every link and behave as while customizing,
// the customizing dialog's design pages (All commands, Groups) and its categories and commands
// popups, the item, group and sub-menu editors, and the design rows of the customizing popup.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDraw.h"
#include "bars/BarDesignEditors.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/MsgBox.h"

namespace {

// Returns the nth direct child of the parent that is a T, counting only the matching children in
// the parent's control order. The post-decrement runs only when the cast succeeds, so with
// children Edit, Button, Button and nth = 1 the first Button turns nth from 1 to 0 and is skipped,
// and the second Button is returned. Returns nullptr when fewer than nth + 1 children match, and
// grandchildren are never searched.
template <class T>
T* BarDesignChildOf(TWinControl& parent, int nth = 0) {
  for (int i = 0; i < parent.ControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(parent.Controls(i)); c && nth-- == 0) return c;
  return nullptr;
}

// Copies the list box's entries in display order, so a whole list can be compared with one
// EXPECT_EQ.
std::vector<std::string> ListOf(TListBox& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Items().Count(); ++i) out.push_back(list.Items().Get(i));
  return out;
}

// Types the answer into the open name editor and presses OK (an empty answer cancels).
void BarDesignAnswerNameEditor(const std::string& answer, std::string* proposed = nullptr, std::string* caption = nullptr) {
  // ASSERT_NE in a void helper only returns from this helper, so the calling step goes on even
  // when no editor is open.
  TForm* editor = OpenNameEditor();
  ASSERT_NE(editor, nullptr) << "the name editor is open";
  auto* edit = BarDesignChildOf<TEdit>(*editor);
  // Read before SetText, so the caller gets the text and caption the editor opened with, not the
  // answer typed in.
  if (proposed) *proposed = edit->Text();
  if (caption) *caption = editor->Caption();
  if (answer.empty()) {
    // The second TButton child is clicked to cancel; the first, clicked below, confirms.
    BarDesignChildOf<TButton>(*editor, 1)->Click();
    return;
  }
  edit->SetText(answer);
  BarDesignChildOf<TButton>(*editor, 0)->Click();
}

// Each test starts from the same form: categories File (0) and View (1), a top-docked "Standard"
// bar whose links are FileMenu, OpenCmd, SaveCmd in that order, a FileMenu sub-menu holding
// OpenCmd, SaveCmd, PrintCmd, and ZoomCmd in View with no link anywhere. Message boxes never show:
// their texts are collected in boxes and answered with boxAnswer.
class BarDesignMode : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 520, 320);
    form->SetCaption("Designing");
    manager = new TgxBarManager(form.get());
    // The manager's first category is renamed rather than added, so File keeps index 0 and View
    // becomes index 1.
    manager->Categories().Rename(0, "File");
    manager->Categories().Add("View");
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Standard");
    toolbar->SetDockingStyle(dsTop);
    file = new TgxBarSubItem(form.get());
    file->SetName("FileMenu");
    file->SetCaption("&File");
    file->SetCategory(0);
    // The names given here are what ItemByName, CategoryItems and LinkNames report; the last
    // argument is the category index.
    open = Button("OpenCmd", "&Open", 0);
    save = Button("SaveCmd", "&Save", 0);
    print = Button("PrintCmd", "&Print", 0);
    zoom = Button("ZoomCmd", "&Zoom", 1);
    open->SetShortCut(static_cast<TShortCut>(scCtrl | 'O'));
    file->ItemLinks().AddItem(open);
    file->ItemLinks().AddItem(save);
    file->ItemLinks().AddItem(print);
    // The tests rely on this order: Items(0) is the File title, Items(1) the Open link, Items(2)
    // the Save link.
    toolbar->ItemLinks().AddItem(file);
    toolbar->ItemLinks().AddItem(open);
    toolbar->ItemLinks().AddItem(save);
    form->Show();
    toolbar->SetVisible(true);
    // The form must be the foreground window before the tests send keys and mouse input to it.
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
    // Installed after the pumping so no box from start-up is caught; the previous handler is kept
    // to be put back in TearDown.
    previousBox = SetMsgBoxHandler([this](const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return boxAnswer;
    });
  }
  // The sub-menu editor and the dialog are closed before the form, their items' owner, is
  // destroyed, and the last pump lets the messages from the destruction run before the next test.
  void TearDown() override {
    SetMsgBoxHandler(previousBox);
    CloseSubMenuEditor();
    HideCustomizingForm();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  // Every command is created with the form as owner, the same owner the item editor gives a new
  // item.
  TgxBarButton* Button(const std::string& name, const std::string& caption, int category) {
    auto* b = new TgxBarButton(form.get());
    b->SetName(name);
    b->SetCaption(caption);
    b->SetCategory(category);
    return b;
  }
  // Null if the toolbar has no control or a control of another type; the tests assert on that
  // before using it.
  TgxBarControl* Tools() { return dynamic_cast<TgxBarControl*>(toolbar->Control()); }
  // The dialog in design mode on its Commands page with the category selected.
  TgxBarCustomizingForm* OpenDesign(int category = 0) {
    // Design mode is switched on before the dialog is shown, so it opens with its design pages and
    // buttons.
    manager->SetDesignMode(true);
    ShowCustomizingForm(manager);
    gui::PumpUntilIdle(300);
    TgxBarCustomizingForm* dlg = CustomizingForm();
    // Null when the dialog did not appear; each caller asserts on the result.
    if (!dlg) return nullptr;
    SetForegroundWindow(dlg->Handle());
    dlg->Pages->SetActivePage(dlg->CommandsPage);
    SelectCategory(dlg, category);
    return dlg;
  }
  // Setting ItemIndex does not run the list's click handler, so it is called by hand to make the
  // dialog load that category's commands; the pump lets the dialog finish updating.
  void SelectCategory(TgxBarCustomizingForm* dlg, int category) {
    dlg->CategoryList->SetItemIndex(category);
    dlg->CategoryList->OnClick(dlg->CategoryList);
    gui::PumpUntilIdle(100);
  }
  // Unlike SelectCategory this does not pump, so the selection takes effect only through the click
  // handler.
  void SelectCommand(TgxBarCustomizingForm* dlg, int index) {
    dlg->CommandList->SetItemIndex(index);
    dlg->CommandList->OnClick(dlg->CommandList);
  }
  std::vector<std::string> Categories() {
    std::vector<std::string> out;
    for (int i = 0; i < manager->Categories().Count(); ++i) out.push_back(manager->Categories()[i]);
    return out;
  }
  // Item names of one category in the manager's order, which is the order MoveCommand and drops
  // change.
  std::vector<std::string> CategoryItems(int category) {
    std::vector<TgxBarItem*> items;
    manager->GetItemsByCategory(category, items);
    std::vector<std::string> out;
    for (auto* item : items) out.push_back(item->Name());
    return out;
  }
  // Names of the linked items in link order; each link is expected to have an item.
  std::vector<std::string> LinkNames(TgxBarItemLinks& links) {
    std::vector<std::string> out;
    for (int i = 0; i < links.Count(); ++i) out.push_back(links.Items(i)->Item()->Name());
    return out;
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar* toolbar = nullptr;
  TgxBarSubItem* file = nullptr;
  TgxBarButton *open = nullptr, *save = nullptr, *print = nullptr, *zoom = nullptr;
  // Handler that was in place before SetUp, restored in TearDown.
  TMsgBoxHandler previousBox;
  std::vector<std::string> boxes;
  // The answer each captured box returns; tests set IdCancel to refuse a deletion.
  int boxAnswer = mb::IdOK;
};

// ---- The bars in design mode ----

TEST_F(BarDesignMode, TheBarsShowEveryLinkAndAreWorkedOnAsWhileCustomizing) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  // Save is never visible and the Open link is hidden, so outside design mode only the File title
  // remains shown.
  save->SetVisible(ivNever);
  toolbar->ItemLinks().Items(1)->SetVisible(false);  // the Open link
  gui::PumpUntilIdle(100);
  EXPECT_EQ(toolbar->ItemLinks().ShownLinks().size(), 1u);
  EXPECT_FALSE(tools->IsCustomizing());
  manager->SetDesignMode(true);
  gui::PumpUntilIdle(200);
  // Every link with an item shows, each with its control; the manager is not customizing, yet
  // its bars are worked on.
  ASSERT_EQ(toolbar->ItemLinks().ShownLinks().size(), 3u);
  for (auto* l : toolbar->ItemLinks().ShownLinks()) EXPECT_NE(l->Control(), nullptr) << l->Caption();
  EXPECT_FALSE(manager->CustomizingMode());
  EXPECT_TRUE(manager->IsCustomizing());
  EXPECT_TRUE(tools->IsCustomizing());
  // A disabled command reads disabled in design mode, customizing or not.
  print->SetEnabled(false);
  EXPECT_FALSE(print->Enabled());
  manager->SetCustomizingMode(true);
  EXPECT_FALSE(print->Enabled());
  manager->SetCustomizingMode(false);
  gui::CaptureToFile(*tools, "bars-design-toolbar");
  // Leaving design mode hides the two links again and frees the control of the hidden Open link.
  manager->SetDesignMode(false);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(toolbar->ItemLinks().ShownLinks().size(), 1u);
  EXPECT_EQ(toolbar->ItemLinks().Items(1)->Control(), nullptr);
  EXPECT_FALSE(tools->IsCustomizing());
}

TEST_F(BarDesignMode, WhichWindowsMayBeCustomized) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  // Design mode makes a window customizable whatever its AllowCustomizing says; outside design
  // mode the flag decides.
  struct Case {
    bool Design, AllowCustomizing, Expected;
  } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    manager->SetDesignMode(c.Design);
    toolbar->AllowCustomizing = c.AllowCustomizing;
    EXPECT_EQ(tools->CanCustomize(), c.Expected) << c.Design << c.AllowCustomizing;
  }
  // A menu asks its sub-menu item.
  auto* title = dynamic_cast<TgxBarSubItemControl*>(toolbar->ItemLinks().Items(0)->Control());
  ASSERT_NE(title, nullptr);
  for (const Case& c : cases) {
    manager->SetDesignMode(c.Design);
    // Fetched again after each mode change: switching the mode can rebuild the bar's controls, as
    // the first test shows when a link's control goes away.
    title = dynamic_cast<TgxBarSubItemControl*>(toolbar->ItemLinks().Items(0)->Control());
    ASSERT_NE(title, nullptr);
    file->AllowCustomizing = c.AllowCustomizing;
    title->Open(true);
    gui::PumpUntilIdle(100);
    auto* menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->CanCustomize(), c.Expected) << "menu " << c.Design << c.AllowCustomizing;
    title->Close();
    gui::PumpUntilIdle(100);
  }
  // Both flags are restored so the drop check below depends only on toolbar->AllowCustomizing.
  file->AllowCustomizing = true;
  toolbar->AllowCustomizing = true;
  // A command dropped on a bar that refuses customizing is not placed there.
  manager->SetDesignMode(false);
  toolbar->AllowCustomizing = false;
  manager->SetCustomizingMode(true);
  gui::PumpUntilIdle(100);
  // The point lies 2 and 3 pixels inside the Open link and is turned into screen coordinates for
  // DropItemLink; a null link means a new command dragged in, not a link moved.
  const TRect& r = toolbar->ItemLinks().Items(1)->ItemRect;
  EXPECT_FALSE(DropItemLink(manager, zoom, nullptr, tools->ClientToScreen({r.Left + 2, r.Top + 3}), false));
  // The toolbar keeps its three links, so nothing was placed.
  EXPECT_EQ(toolbar->ItemLinks().Count(), 3);
  manager->SetCustomizingMode(false);
}

// In design mode a menu's side band is drawn even without a paint handler.
TEST_F(BarDesignMode, AMenuShowsItsSideBandInDesignMode) {
  // The menu gets a band of width 16, so the sampled pixel at x = 8 falls inside it.
  file->SetBarSize(16);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  // Opens the File menu, samples one pixel of its window and closes it again; TColor(-1) marks
  // that the title control or the menu window was missing, so a failed open is told apart from a
  // colour.
  auto bandColour = [&] {
    auto* sub = dynamic_cast<TgxBarSubItemControl*>(toolbar->ItemLinks().Items(0)->Control());
    if (!sub) return TColor(-1);
    sub->Open(true);
    gui::PumpUntilIdle(200);
    auto* menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
    if (!menu) return TColor(-1);
    TBitmap shot;
    gui::CaptureToBitmap(*menu, shot);
    TColor c = gui::PixelOf(shot, 8, 2);
    if (manager->DesignMode()) gui::CaptureWindowToFile(menu->Handle(), "bars-design-side-band");
    sub->Close();
    gui::PumpUntilIdle(100);
    return c;
  };
  TColor plain = bandColour();
  // Outside design mode the pixel has the plain menu colour, so no band is drawn there.
  EXPECT_EQ(plain, ColorToRGB(clMenu));
  manager->SetDesignMode(true);
  TColor design = bandColour();
  EXPECT_NE(design, ColorToRGB(clMenu));
  // Rules out that the difference above only comes from a menu that never opened.
  EXPECT_NE(design, TColor(-1));
}

// ---- The customizing popup's design rows ----

WORD gBarDesignPopupKey = 0;
// Filled by PressInPopup while the popup is open, read by the test after the pump.
std::vector<std::string> gBarDesignPopupEntries;
std::vector<bool> gPopupDown;
// Timer callback: a timer set with no window gets a new id, and killing that id here makes it fire
// once. It records the caption of each shown row of the active popup and whether its button is
// down, then sends the chosen key to the popup.
VOID CALLBACK PressInPopup(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w) return;
  gBarDesignPopupEntries.clear();
  gPopupDown.clear();
  for (auto* l : w->ViewLinks()->ShownLinks()) {
    gBarDesignPopupEntries.push_back(l->Caption());
    auto* b = dynamic_cast<TgxBarButton*>(l->Item());
    gPopupDown.push_back(b && b->Down());
  }
  // Ten rows is the design-mode popup with both extra rows, the one worth a screenshot.
  if (gBarDesignPopupEntries.size() == 10) gui::CaptureToFile(*w, "bars-design-customizing-popup");
  SendMessageA(w->Handle(), WM_KEYDOWN, gBarDesignPopupKey, 0);
}

TEST_F(BarDesignMode, TheCustomizingPopupTogglesVisibleAndMostRecentlyUsedInDesignModeOnly) {
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLinks& links = toolbar->ItemLinks();
  // Right-clicks link index of the toolbar and lets the timer press key in the popup 200 ms later;
  // the timer is armed first so it is already running when the click opens the popup.
  auto rightClick = [&](int index, WORD key) {
    gBarDesignPopupKey = key;
    gBarDesignPopupEntries.clear();
    SetTimer(nullptr, 0, 200, PressInPopup);
    const TRect& r = links.Items(index)->ItemRect;
    SendMessageA(tools->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.Left + 3, r.Top + 3));
    gui::PumpUntilIdle(200);
  };
  struct Case {
    bool Design;
    TgxBarManagerStyle Style;
    size_t Entries;
  } cases[] = {{false, TgxBarManagerStyle::bmsEnhanced, 8},
               {true, TgxBarManagerStyle::bmsEnhanced, 10},
               {true, TgxBarManagerStyle::bmsStandard, 9},
               {true, TgxBarManagerStyle::bmsFlat, 10}};
  for (const Case& c : cases) {
    manager->SetStyle(c.Style);
    manager->SetDesignMode(c.Design);
    // Outside design mode the popup comes while the dialog customizes.
    if (!c.Design) ShowCustomizingForm(manager);
    gui::PumpUntilIdle(100);
    rightClick(1, VK_ESCAPE);
    ASSERT_EQ(gBarDesignPopupEntries.size(), c.Entries) << c.Design;
    // The rows show the link's flags.
    if (c.Entries > 8) {
      EXPECT_EQ(gBarDesignPopupEntries[8], "&Visible");
      EXPECT_TRUE(gPopupDown[8]);
    }
    if (c.Entries > 9) {
      EXPECT_EQ(gBarDesignPopupEntries[9], "&Most recently used");
      EXPECT_TRUE(gPopupDown[9]);
    }
    HideCustomizingForm();
    gui::PumpUntilIdle(100);
  }
  manager->SetStyle(TgxBarManagerStyle::bmsEnhanced);
  manager->SetDesignMode(true);
  gui::PumpUntilIdle(100);
  TgxBarItemLink* link = links.Items(1);
  ASSERT_TRUE(link->Visible());
  ASSERT_TRUE(link->MostRecentlyUsed());
  // Each key selects a row by its accelerator, and each toggles only its own flag: V hides the
  // link, M clears its flag, V shows it again while the flag stays cleared, M sets it back.
  rightClick(1, 'V');
  EXPECT_FALSE(link->Visible());
  rightClick(1, 'M');
  EXPECT_FALSE(link->MostRecentlyUsed());
  rightClick(1, 'V');
  EXPECT_TRUE(link->Visible());
  EXPECT_FALSE(link->MostRecentlyUsed());
  rightClick(1, 'M');
  EXPECT_TRUE(link->MostRecentlyUsed());
  // No temporary item is left behind by any of the popups.
  EXPECT_EQ(TemporaryItemCount(), 0);
}

// ---- The dialog's design pages ----

TEST_F(BarDesignMode, DesignModeAddsTheAllCommandsAndGroupsPagesAndTheModifyButtons) {
  ShowCustomizingForm(manager);
  gui::PumpUntilIdle(300);
  TgxBarCustomizingForm* dlg = CustomizingForm();
  ASSERT_NE(dlg, nullptr);
  // Without design mode the dialog has three pages and no modify buttons.
  EXPECT_EQ(dlg->Pages->PageCount(), 3);
  EXPECT_EQ(dlg->CategoriesModify, nullptr);
  // The mode comes while the dialog is open: the pages and buttons come with it.
  manager->SetDesignMode(true);
  gui::PumpUntilIdle(200);
  // The two design pages come after the three usual ones, at indexes 3 and 4.
  ASSERT_EQ(dlg->Pages->PageCount(), 5);
  EXPECT_EQ(dlg->Pages->Pages(3)->Caption(), " All commands ");
  EXPECT_EQ(dlg->Pages->Pages(4)->Caption(), "Groups");
  ASSERT_NE(dlg->CategoriesModify, nullptr);
  ASSERT_NE(dlg->CommandsModify, nullptr);
  EXPECT_EQ(dlg->CommandsModify->Caption(), "... modify");
  dlg->Pages->SetActivePage(dlg->CommandsPage);
  SelectCategory(dlg, 0);
  gui::CaptureToFile(*dlg, "bars-design-commands");

  // Every item with a category, in the manager's order; the option leaves out the sub-menu.
  std::vector<TgxBarItem*> all = {file, open, save, print, zoom};
  // The list follows the manager's item order, File title first and Zoom last.
  EXPECT_EQ(dlg->AllCommands(), all);
  dlg->Pages->SetActivePage(dlg->AllCommandsPage);
  gui::PumpUntilIdle(200);
  gui::CaptureToFile(*dlg, "bars-design-all-commands");
  dlg->ShortCutsOnly->SetChecked(true);
  std::vector<TgxBarItem*> keyed = {open, save, print, zoom};
  EXPECT_EQ(dlg->AllCommands(), keyed);
  // The page's rows show the caption, the category and the shortcut: read back from the pixels is
  // too fragile, so the texts the row draws are checked through the list's order and the item.
  EXPECT_EQ(dlg->AllCommandsList->Items().Count(), 4);

  dlg->Pages->SetActivePage(dlg->GroupsPage);
  gui::PumpUntilIdle(200);
  gui::CaptureToFile(*dlg, "bars-design-groups-empty");

  // The Groups page was active; once the design pages are gone the dialog falls back to the
  // Commands page, and the page's list is freed with it.
  manager->SetDesignMode(false);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(dlg->Pages->PageCount(), 3);
  EXPECT_EQ(dlg->Pages->ActivePage(), dlg->CommandsPage);
  EXPECT_EQ(dlg->CategoriesModify, nullptr);
  EXPECT_EQ(dlg->AllCommandsList, nullptr);
}

TEST_F(BarDesignMode, CategoriesAreAddedInsertedRenamedAndDeletedAfterAsking) {
  TgxBarCustomizingForm* dlg = OpenDesign(1);
  ASSERT_NE(dlg, nullptr);
  // Starts as "?" so an empty proposal shows the editor really put an empty name in.
  std::string proposed = "?", caption;
  // The first step opens the modal name editor, and the second answers it while it is open.
  // AddCategory(0) appends, so Tools lands at index 2 and is selected.
  gui::RunSteps({[&] { dlg->AddCategory(0); }, [&] { BarDesignAnswerNameEditor("Tools", &proposed, &caption); }});
  EXPECT_EQ(caption, "Add Category");
  EXPECT_EQ(proposed, "");
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File", "View", "Tools"}));
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 2);
  // Inserted before the selected one; the items keep their own category.
  SelectCategory(dlg, 1);
  // AddCategory(1) inserts before the selected View, so Edit takes index 1 and View moves to 2.
  gui::RunSteps({[&] { dlg->AddCategory(1); }, [&] { BarDesignAnswerNameEditor("Edit", nullptr, &caption); }});
  EXPECT_EQ(caption, "Insert Category");
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File", "Edit", "View", "Tools"}));
  // Zoom stays in View, whose index shifted from 1 to 2.
  EXPECT_EQ(zoom->Category(), 2);
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 1);
  // Renamed with its own name proposed; a cancelled rename changes nothing.
  gui::RunSteps({[&] { dlg->RenameCategory(); }, [&] { BarDesignAnswerNameEditor("Format", &proposed, &caption); }});
  EXPECT_EQ(caption, "Rename Category");
  EXPECT_EQ(proposed, "Edit");
  // An empty answer cancels, so the name stays "Format".
  gui::RunSteps({[&] { dlg->RenameCategory(); }, [&] { BarDesignAnswerNameEditor(""); }});
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File", "Format", "View", "Tools"}));
  EXPECT_EQ(ListOf(*dlg->CategoryList), Categories());

  // Delete asks first; Cancel keeps the category and its items, OK takes both.
  SelectCategory(dlg, 2);
  boxAnswer = mb::IdCancel;
  dlg->DeleteCategory();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Are you sure you want to delete the 'View' category?");
  EXPECT_EQ(Categories().size(), 4u);
  boxAnswer = mb::IdOK;
  // The second box is answered OK: View goes and Zoom is freed with it, and the selection stays at
  // index 2, now Tools.
  dlg->DeleteCategory();
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File", "Format", "Tools"}));
  EXPECT_EQ(manager->ItemByName("ZoomCmd"), nullptr);
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 2);
  // The Delete key asks the same.
  dlg->CategoryList->SetItemIndex(1);
  gui::PressKey(*dlg->CategoryList, VK_DELETE);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2], "Are you sure you want to delete the 'Format' category?");
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File", "Tools"}));
}

// The categories popup from the right button: the entries, the visibility switches.
std::vector<std::string> gMenuEntries;
// Enabled state of each row, parallel to gMenuEntries.
std::vector<bool> gMenuEnabled;
std::vector<WORD> gMenuKeys;
// Timer callback like PressInPopup, but it records which rows are enabled and sends a whole key
// sequence. The active bar control is fetched before each key because Right opens a sub-menu that
// takes over, and Return can close the popup, which ends the loop.
VOID CALLBACK PickInMenu(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w) return;
  gMenuEntries.clear();
  gMenuEnabled.clear();
  for (auto* l : w->ViewLinks()->ShownLinks()) {
    gMenuEntries.push_back(l->Caption());
    gMenuEnabled.push_back(l->Item()->Enabled());
  }
  // A screenshot is taken only when the popup is just looked at and closed with Escape.
  if (!gMenuKeys.empty() && gMenuKeys.back() == VK_ESCAPE) gui::CaptureWindowToFile(w->Handle(), "bars-design-popup");
  for (WORD key : gMenuKeys) {
    auto* active = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
    if (!active) break;
    SendMessageA(active->Handle(), WM_KEYDOWN, key, 0);
  }
}

TEST_F(BarDesignMode, TheCategoriesPopupOpensOnTheRightButtonAndSetsVisibility) {
  TgxBarCustomizingForm* dlg = OpenDesign(1);
  ASSERT_NE(dlg, nullptr);
  // Right-clicks list entry entry of the category list, 5 and 3 pixels inside it, with the timer
  // armed to type keys into the popup.
  auto popupAt = [&](int entry, std::vector<WORD> keys) {
    gMenuKeys = std::move(keys);
    gMenuEntries.clear();
    SetTimer(nullptr, 0, 200, PickInMenu);
    TRect r = dlg->CategoryList->ItemRect(entry);
    SendMessageA(dlg->CategoryList->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.Left + 5, r.Top + 3));
    gui::PumpUntilIdle(300);
  };
  // The right button selects the entry under it and opens the popup.
  popupAt(0, {VK_ESCAPE});
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 0);
  EXPECT_EQ(gMenuEntries, (std::vector<std::string>{"Add...", "Insert...", "Rename...", "Delete", "Visible", "Items Visible:"}));
  // "Visible" (the fifth entry) switches the category's visibility.
  ASSERT_TRUE(manager->CategoryVisible(0));
  // Five Down presses land on the fifth row, "Visible", and Return switches it off for File.
  popupAt(0, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_FALSE(manager->CategoryVisible(0));
  // "Items Visible:" opens its own menu: "Never", "InCustomizing", "Always".
  popupAt(1, {VK_END, VK_RIGHT, VK_HOME, VK_RETURN});
  EXPECT_EQ(manager->CategoryItemsVisible(1), ivNever);
  // The category's setting is passed on to its item Zoom.
  EXPECT_EQ(zoom->Visible(), ivNever);
  popupAt(1, {VK_END, VK_RIGHT, VK_HOME, VK_DOWN, VK_RETURN});
  EXPECT_EQ(manager->CategoryItemsVisible(1), ivInCustomizing);
  EXPECT_EQ(TemporaryItemCount(), 0);
  // The "... modify" button opens the same popup; Delete through it asks.
  gMenuKeys = {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN};
  SetTimer(nullptr, 0, 200, PickInMenu);
  dlg->CategoriesModify->Press();
  gui::PumpUntilIdle(300);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Are you sure you want to delete the 'View' category?");
  EXPECT_EQ(Categories(), (std::vector<std::string>{"File"}));
  // The modify button is not left pressed once its popup closes.
  EXPECT_FALSE(dlg->CategoriesModify->Checked());
}

TEST_F(BarDesignMode, ACategoryDraggedInTheListMovesThereWithItsItems) {
  // Three categories: File, View, Tools, with File at index 0.
  manager->Categories().Add("Tools");
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  gui::PumpUntilIdle(200);
  TRect first = dlg->CategoryList->ItemRect(0), last = dlg->CategoryList->ItemRect(2);
  TPoint from = dlg->CategoryList->ClientToScreen({first.Left + 10, (first.Top + first.Bottom) / 2});
  TPoint to = dlg->CategoryList->ClientToScreen({last.Left + 10, (last.Top + last.Bottom) / 2});
  // The button press and an 8-pixel move are sent together so the list sees a drag start; the
  // moves to just above the target and onto it, each in its own step, let the list track the drag
  // before the release.
  INPUT press[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, from), gui::MouseInputAt(0, {from.X, from.Y + 8})};
  gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
                 [&] { SendInput(2, press, sizeof(INPUT)); },
                 [&] { gui::SendInputMouse(0, {to.X, to.Y - 1}); },
                 [&] { gui::SendInputMouse(0, to); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  // File moved from index 0 to the last place; its items follow it to index 2 and Zoom's View
  // becomes index 0.
  EXPECT_EQ(Categories(), (std::vector<std::string>{"View", "Tools", "File"}));
  EXPECT_EQ(open->Category(), 2);
  EXPECT_EQ(zoom->Category(), 0);
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 2);
  EXPECT_EQ(ListOf(*dlg->CategoryList), Categories());
}

// ---- Commands ----

TEST_F(BarDesignMode, TheItemEditorAddsACommandOfTheChosenClass) {
  // View is selected, so the editor proposes it as the new command's category.
  TgxBarCustomizingForm* dlg = OpenDesign(1);
  ASSERT_NE(dlg, nullptr);
  std::string proposedName, caption, category, subName;
  gui::RunSteps({[&] { dlg->AddCommand(); },
                 [&] {
                   TgxBarItemAddEditor* editor = OpenItemEditor();
                   ASSERT_NE(editor, nullptr);
                   gui::CaptureToFile(*editor, "bars-design-item-editor");
                   proposedName = editor->NameEdit->Text();
                   caption = editor->CaptionEdit->Text();
                   category = editor->CategoryList->Items().Get(editor->CategoryList->ItemIndex());
                   // Another class proposes its own name.
                   int sub = editor->TypeList->Items().IndexOf("TgxBarSubItem");
                   ASSERT_GE(sub, 0);
                   editor->TypeList->SetItemIndex(sub);
                   editor->TypeList->OnChange(editor->TypeList);
                   subName = editor->NameEdit->Text();
                   editor->TypeList->SetItemIndex(0);
                   editor->TypeList->OnChange(editor->TypeList);
                   editor->CaptionEdit->SetText("&Fit");
                   editor->OkButton->Click();
                 }});
  EXPECT_EQ(proposedName, "gxBarButton1");
  EXPECT_EQ(caption, "New Item");
  EXPECT_EQ(category, "View");
  EXPECT_EQ(subName, "gxBarSubItem1");
  auto* made = dynamic_cast<TgxBarButton*>(manager->ItemByName("gxBarButton1"));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Caption(), "&Fit");
  // Category 1 is View, the category selected when the editor opened.
  EXPECT_EQ(made->Category(), 1);
  EXPECT_EQ(made->Owner(), form.get());
  EXPECT_EQ(dlg->SelectedCommand(), made);
  // The new command follows Zoom in View's list and is the selected one.
  EXPECT_EQ(ListOf(*dlg->CommandList), (std::vector<std::string>{"&Zoom", "&Fit"}));
}

TEST_F(BarDesignMode, ANameAnotherComponentHasIsRefusedAndTheEditorStays) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  int items = manager->ItemCount();
  std::string after;
  bool stillOpen = false;
  gui::RunSteps({[&] { dlg->AddCommand(); },
                 [&] {
                   TgxBarItemAddEditor* editor = OpenItemEditor();
                   ASSERT_NE(editor, nullptr);
                   // Differs from SaveCmd only in case, which still counts as a clash.
                   editor->NameEdit->SetText("savecmd");  // any case
                   editor->OkButton->Click();
                 },
                 [&] {
                   TgxBarItemAddEditor* editor = OpenItemEditor();
                   stillOpen = editor != nullptr;
                   if (!editor) return;
                   after = editor->NameEdit->Text();
                   editor->CancelButton->Click();
                 }});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("savecmd"), std::string::npos) << boxes[0];
  EXPECT_TRUE(stillOpen);
  // The editor is still open with its proposed name back in the edit.
  EXPECT_EQ(after, "gxBarButton1");
  // The half-made item is gone again.
  EXPECT_EQ(manager->ItemCount(), items);
  // ItemByName matches regardless of case and still finds Save, so the refused item did not take
  // the name.
  EXPECT_EQ(manager->ItemByName("savecmd"), save);
}

TEST_F(BarDesignMode, CommandsMoveUpAndDownAndAreDeletedAndCleared) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(CategoryItems(0), (std::vector<std::string>{"FileMenu", "OpenCmd", "SaveCmd", "PrintCmd"}));
  // Step -1 moves the selected command up and +1 down; Selected is the list index afterwards. The
  // selection follows a moved command, and a move past either end changes nothing.
  struct Case {
    int Select, Step;
    std::vector<std::string> Order;
    int Selected;
  } cases[] = {
      {1, -1, {"OpenCmd", "FileMenu", "SaveCmd", "PrintCmd"}, 0},
      {0, -1, {"OpenCmd", "FileMenu", "SaveCmd", "PrintCmd"}, 0},  // the first stays
      {2, 1, {"OpenCmd", "FileMenu", "PrintCmd", "SaveCmd"}, 3},
      {3, 1, {"OpenCmd", "FileMenu", "PrintCmd", "SaveCmd"}, 3},  // the last stays
  };
  for (const Case& c : cases) {
    SelectCommand(dlg, c.Select);
    dlg->MoveCommand(c.Step);
    EXPECT_EQ(CategoryItems(0), c.Order) << c.Select << c.Step;
    EXPECT_EQ(dlg->CommandList->ItemIndex(), c.Selected);
  }
  // Ctrl+Up and Ctrl+Down on the list.
  SelectCommand(dlg, 3);
  gui::PressKey(*dlg->CommandList, VK_UP, ssCtrl);
  EXPECT_EQ(CategoryItems(0), (std::vector<std::string>{"OpenCmd", "FileMenu", "SaveCmd", "PrintCmd"}));
  gui::PressKey(*dlg->CommandList, VK_DOWN, ssCtrl);
  EXPECT_EQ(CategoryItems(0), (std::vector<std::string>{"OpenCmd", "FileMenu", "PrintCmd", "SaveCmd"}));
  // Another category's items keep their place in the manager's order.
  EXPECT_EQ(manager->Items(manager->ItemCount() - 1), zoom);

  // Delete (the key) frees the item with its links; the next entry is selected.
  SelectCommand(dlg, 0);
  gui::PressKey(*dlg->CommandList, VK_DELETE);
  EXPECT_EQ(manager->ItemByName("OpenCmd"), nullptr);
  // Open's links are removed from both the toolbar and the File menu.
  EXPECT_EQ(LinkNames(toolbar->ItemLinks()), (std::vector<std::string>{"FileMenu", "SaveCmd"}));
  EXPECT_EQ(LinkNames(file->ItemLinks()), (std::vector<std::string>{"SaveCmd", "PrintCmd"}));
  EXPECT_EQ(dlg->CommandList->ItemIndex(), 0);
  // Clear frees every command of the category and nothing else.
  dlg->ClearCommands();
  EXPECT_TRUE(CategoryItems(0).empty());
  EXPECT_EQ(dlg->CommandList->Items().Count(), 0);
  EXPECT_EQ(toolbar->ItemLinks().Count(), 0);
  EXPECT_EQ(manager->ItemByName("ZoomCmd"), zoom);
}

TEST_F(BarDesignMode, TheCommandsPopupOffersWhatFitsTheSelection) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  // Selects a command, then right-clicks its entry with the timer armed to type the keys into the
  // popup.
  auto popup = [&](int select, std::vector<WORD> keys) {
    SelectCommand(dlg, select);
    gMenuKeys = std::move(keys);
    SetTimer(nullptr, 0, 200, PickInMenu);
    TRect r = dlg->CommandList->ItemRect(select);
    SendMessageA(dlg->CommandList->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.Left + 30, r.Top + 3));
    gui::PumpUntilIdle(300);
  };
  popup(0, {VK_ESCAPE});
  EXPECT_EQ(gMenuEntries, (std::vector<std::string>{"Add...", "Delete", "Clear", "Move Up", "Move Down", "SubMenu Editor..."}));
  // Index 0 is the FileMenu sub-item: it cannot move up, and the sub-menu editor is offered.
  EXPECT_EQ(gMenuEnabled, (std::vector<bool>{true, true, true, false, true, true}));  // the sub-menu first
  popup(3, {VK_ESCAPE});
  // Index 3, PrintCmd, is last and a button, so Move Down and the sub-menu editor are disabled.
  EXPECT_EQ(gMenuEnabled, (std::vector<bool>{true, true, true, true, false, false}));
  // "Move Up" through the popup.
  popup(3, {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(CategoryItems(0), (std::vector<std::string>{"FileMenu", "OpenCmd", "PrintCmd", "SaveCmd"}));
  EXPECT_EQ(TemporaryItemCount(), 0);
}

TEST_F(BarDesignMode, ACommandDroppedOnTheCategoryListMovesToThatCategory) {
  TgxBarCustomizingForm* dlg = OpenDesign(1);
  ASSERT_NE(dlg, nullptr);
  TRect fileEntry = dlg->CategoryList->ItemRect(0), viewEntry = dlg->CategoryList->ItemRect(1);
  // The centres of the File and View entries in screen coordinates, used as drop points.
  TPoint onFile = dlg->CategoryList->ClientToScreen({fileEntry.Left + 10, (fileEntry.Top + fileEntry.Bottom) / 2});
  TPoint onView = dlg->CategoryList->ClientToScreen({viewEntry.Left + 10, (viewEntry.Top + viewEntry.Bottom) / 2});
  // Its own category, or a placed link: nothing moves.
  EXPECT_FALSE(DropItemLink(manager, zoom, nullptr, onView, false));
  EXPECT_FALSE(DropItemLink(manager, open, toolbar->ItemLinks().Items(1), onView, false));
  EXPECT_EQ(open->Category(), 0);
  // Behind the last item of the category in the manager's order, and shown there.
  ASSERT_TRUE(DropItemLink(manager, zoom, nullptr, onFile, false));
  EXPECT_EQ(zoom->Category(), 0);
  EXPECT_EQ(CategoryItems(0), (std::vector<std::string>{"FileMenu", "OpenCmd", "SaveCmd", "PrintCmd", "ZoomCmd"}));
  // The dialog switches to File and selects the moved command.
  EXPECT_EQ(dlg->CategoryList->ItemIndex(), 0);
  EXPECT_EQ(dlg->SelectedCommand(), zoom);
  // An item earlier in the order goes behind too.
  ASSERT_TRUE(DropItemLink(manager, open, nullptr, onView, false));
  EXPECT_EQ(CategoryItems(1), (std::vector<std::string>{"OpenCmd"}));
  // Zoom stays last in the manager's order after Open changed category.
  EXPECT_EQ(manager->Items(manager->ItemCount() - 1), zoom);
  // Outside design mode the list takes no commands.
  manager->SetDesignMode(false);
  EXPECT_FALSE(DropItemLink(manager, save, nullptr, onView, false));
  EXPECT_EQ(save->Category(), 0);
}

TEST_F(BarDesignMode, NothingIsStoredWhileDesigning) {
  TempDir dir;
  std::string path = dir.File("design-layout.ini");
  // The layout goes to an ini file inside the temporary folder.
  manager->StoreInIniFile = true;
  manager->IniFileName = path;
  manager->SetDesignMode(true);
  manager->SaveLayout();
  // No file exists after saving in design mode.
  EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  manager->SetDesignMode(false);
  manager->SaveLayout();
  EXPECT_NE(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The form's destruction saves too: not into a folder that is gone by then.
  manager->StoreInIniFile = false;
}

// ---- The group editor ----

TEST_F(BarDesignMode, TheGroupEditorAddsTheChosenItemsToTheGroup) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  dlg->Pages->SetActivePage(dlg->GroupsPage);
  // The new group gets a name made from its class, and the Groups list shows it.
  dlg->AddGroup();
  ASSERT_EQ(manager->GroupCount(), 1);
  TgxBarGroup* group = manager->Groups(0);
  EXPECT_EQ(group->Name(), "gxBarGroup1");
  EXPECT_EQ(ListOf(*dlg->GroupList), (std::vector<std::string>{"gxBarGroup1"}));
  group->Add(save);
  // Save is added directly, so the page is refreshed by hand to show it.
  dlg->RefreshGroups();
  std::vector<std::string> entries;
  gui::RunSteps({[&] { dlg->AddItemsToGroup(); },
                 [&] {
                   TfrmAddGroupItems* editor = OpenGroupEditor();
                   ASSERT_NE(editor, nullptr);
                   entries = ListOf(*editor->ItemList);
                   // The headers cannot be chosen into the group, whatever is selected.
                   for (const char* name : {"   PrintCmd", "~View", "   ZoomCmd"})
                     editor->ItemList->SetSelected(editor->ItemList->Items().IndexOf(name), true);
                   gui::CaptureToFile(*editor, "bars-design-group-editor");
                   editor->OkButton->Click();
                 }});
  EXPECT_EQ(entries, (std::vector<std::string>{"~File", "   FileMenu", "   OpenCmd", "   SaveCmd", "   PrintCmd", "~View",
                                               "   ZoomCmd"}));
  ASSERT_EQ(group->Count(), 3);
  EXPECT_EQ(group->Items(1), print);
  EXPECT_EQ(group->Items(2), zoom);
  EXPECT_EQ(ListOf(*dlg->GroupItemList), (std::vector<std::string>{"SaveCmd", "PrintCmd", "ZoomCmd"}));
  gui::CaptureToFile(*dlg, "bars-design-groups");
  // Cancel adds nothing.
  gui::RunSteps({[&] { dlg->AddItemsToGroup(); },
                 [&] {
                   TfrmAddGroupItems* editor = OpenGroupEditor();
                   ASSERT_NE(editor, nullptr);
                   // Index 1 is FileMenu, chosen and then cancelled.
                   editor->ItemList->SetSelected(1, true);
                   editor->CancelButton->Click();
                 }});
  EXPECT_EQ(group->Count(), 3);
  // Reordered and deleted from the page.
  dlg->GroupItemList->SetItemIndex(2);
  // ZoomCmd at index 2 moves up to 1 and stays selected, so the delete below removes it and leaves
  // Save, Print.
  dlg->MoveGroupItem(-1);
  EXPECT_EQ(group->Items(1), zoom);
  EXPECT_EQ(dlg->GroupItemList->ItemIndex(), 1);
  dlg->DeleteGroupItem();
  EXPECT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Items(1), print);
  dlg->DeleteGroup();
  EXPECT_EQ(manager->GroupCount(), 0);
  EXPECT_EQ(dlg->GroupList->Items().Count(), 0);
  // With no group left, items cannot be added.
  EXPECT_FALSE(dlg->AddGroupItemsButton->Enabled());
}

// ---- The sub-menu editor ----

TEST_F(BarDesignMode, TheSubMenuEditorShowsTheMenuUnderItAndALinkIsDraggedWithinIt) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  // The Groups page is active; opening the editor brings the Commands page back.
  dlg->Pages->SetActivePage(dlg->GroupsPage);
  // Selected in the command list even though its page is not showing.
  SelectCommand(dlg, 0);  // &File
  dlg->OpenSubMenuEditor();
  gui::PumpUntilIdle(300);
  TgxBarSubMenuEditor* editor = SubMenuEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->Caption(), "Menu Editor");
  EXPECT_EQ(dlg->Pages->ActivePage(), dlg->CommandsPage);
  // The editor is only a title bar: the menu window sits right under it, as wide as it.
  EXPECT_EQ(editor->ClientHeight(), 0);
  TCustomgxBarControl* menu = editor->MenuWindow();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(file->ItemLinks().BarControl(), menu);
  RECT er, mr;
  GetWindowRect(editor->Handle(), &er);
  GetWindowRect(menu->Handle(), &mr);
  EXPECT_EQ(mr.left, er.left);
  EXPECT_EQ(mr.top, er.bottom);
  EXPECT_EQ(er.right - er.left, mr.right - mr.left);
  gui::CaptureWindowToFile(editor->Handle(), "bars-design-menu-editor");
  gui::CaptureWindowToFile(menu->Handle(), "bars-design-menu-editor-menu");

  // Open dragged below Print.
  TgxBarItemLinks& links = file->ItemLinks();
  const TRect& openRect = links.Items(0)->ItemRect;
  const TRect& printRect = links.Items(2)->ItemRect;
  TPoint from = menu->ClientToScreen({openRect.Left + 30, (openRect.Top + openRect.Bottom) / 2});
  // Three pixels above Print's bottom edge, so Open is dropped after Print.
  TPoint to = menu->ClientToScreen({printRect.Left + 30, printRect.Bottom - 3});
  // The press and a 6-pixel move go together so the menu starts a drag; the later moves run in
  // their own steps before the release.
  INPUT press[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, from), gui::MouseInputAt(0, {from.X, from.Y + 6})};
  gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
                 [&] { SendInput(2, press, sizeof(INPUT)); },
                 [&] { gui::SendInputMouse(0, {to.X, to.Y - 1}); },
                 [&] { gui::SendInputMouse(0, to); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  EXPECT_FALSE(manager->Dragging);
  EXPECT_EQ(LinkNames(links), (std::vector<std::string>{"SaveCmd", "PrintCmd", "OpenCmd"}));
  // The drag leaves the editor open.
  EXPECT_EQ(SubMenuEditor(), editor);

  // The menu follows the editor.
  SetWindowPos(editor->Handle(), nullptr, er.left + 40, er.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  gui::PumpUntilIdle(100);
  GetWindowRect(editor->Handle(), &er);
  GetWindowRect(menu->Handle(), &mr);
  EXPECT_EQ(mr.left, er.left);
  EXPECT_EQ(mr.top, er.bottom);

  // The sub-item freed: the editor goes with it.
  delete file;
  // Cleared so the fixture does not touch the freed sub-item.
  file = nullptr;
  gui::PumpUntilIdle(300);
  EXPECT_EQ(SubMenuEditor(), nullptr);
}

TEST_F(BarDesignMode, TheSubMenuEditorClosesWithTheCustomizingDialog) {
  TgxBarCustomizingForm* dlg = OpenDesign(0);
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(ShowSubMenuEditor(manager, &file->ItemLinks()), nullptr);
  gui::PumpUntilIdle(200);
  HideCustomizingForm();
  gui::PumpUntilIdle(300);
  EXPECT_EQ(SubMenuEditor(), nullptr);
  // The menu window closes along with the editor.
  EXPECT_EQ(file->ItemLinks().BarControl(), nullptr);
  // Opened without the dialog it puts the manager into customizing mode, and takes it out again.
  manager->SetDesignMode(false);
  // With the dialog hidden, the editor has to switch customizing mode on by itself.
  ASSERT_NE(ShowSubMenuEditor(manager, &file->ItemLinks()), nullptr);
  EXPECT_TRUE(manager->CustomizingMode());
  CloseSubMenuEditor();
  EXPECT_FALSE(manager->CustomizingMode());
}

}  // namespace
