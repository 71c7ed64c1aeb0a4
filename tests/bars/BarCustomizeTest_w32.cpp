// Customizing under Xvfb: the customizing dialog opened from the toolbars popup, its toolbar list
// (showing and hiding bars, new, rename, delete), commands dragged onto a bar and links dragged off
// again, and the name editor's checks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BarTestFixtures.h"
#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDraw.h"
#include "bars/BarEditControls.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/MsgBox.h"
#include "classlib/WinGuards.h"

namespace {

// Answers of the name editor, given from a timer while it runs modally: each answer is a text to
// type and press OK with (the editor may stay open after it), or "" to cancel.
std::vector<std::string> gNameAnswers;
int gNameEditorsSeen = 0;
std::string gNameProposed, gNameCaption;

template <class T>
T* ChildOf(TWinControl& parent, int nth = 0) {
  for (int i = 0; i < parent.ControlCount(); ++i)
    if (auto* c = dynamic_cast<T*>(parent.Controls(i)); c && nth-- == 0) return c;
  return nullptr;
}

VOID CALLBACK AnswerNameEditor(HWND, UINT, UINT_PTR id, DWORD) {
  TForm* editor = OpenNameEditor();
  // A tick already queued when the timer was killed finds the editor answered (or gone).
  if (!editor || editor->ModalResult() != mrNone) return;
  auto* edit = ChildOf<TEdit>(*editor);
  auto* ok = ChildOf<TButton>(*editor, 0);
  auto* cancel = ChildOf<TButton>(*editor, 1);
  if (!edit || !ok || !cancel) return;
  if (gNameEditorsSeen++ == 0) {
    gNameProposed = edit->Text();
    gNameCaption = editor->Caption();
    gui::CaptureToFile(*editor, "bars-name-editor");
  }
  if (gNameAnswers.empty()) {
    KillTimer(nullptr, id);
    cancel->Click();
    return;
  }
  std::string answer = gNameAnswers.front();
  gNameAnswers.erase(gNameAnswers.begin());
  edit->SetText(answer);
  if (answer.empty()) {
    EXPECT_FALSE(ok->Enabled());  // an empty name cannot be confirmed
    return;
  }
  ok->Click();
  if (gNameAnswers.empty()) KillTimer(nullptr, id);
}

class BarCustomize : public testing::Test {
protected:
  void SetUp() override {
    gNameAnswers.clear();
    gNameEditorsSeen = 0;
    form = MakeBarTestForm(40, 40, 520, 320, "Customizing");
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(10, 150, 120, 22);
    manager = new TgxBarManager(form.get());
    manager->Categories().Add("File");
    menuBar = AddMainMenuBar(*manager);
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Standard");
    toolbar->SetDockingStyle(dsTop);
    toolbar->SetRow(1);
    toolbar->OneOnRow = true;
    file = new TgxBarSubItem(form.get());
    file->SetCaption("&File");
    file->SetCategory(1);
    open = Button("&Open", 1);
    save = Button("&Save", 1);
    print = Button("&Print", 1);
    print->SetDescription("Prints the style sheet");
    file->ItemLinks().AddItem(open);
    menuBar->ItemLinks().AddItem(file);
    toolbar->ItemLinks().AddItem(open);
    toolbar->ItemLinks().AddItem(save);
    form->Show();
    menuBar->SetVisible(true);
    toolbar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
    previousBox = SetMsgBoxHandler([this](const std::string& text, const std::string&, unsigned) {
      boxes.push_back(text);
      return boxAnswer;
    });
  }
  void TearDown() override {
    SetMsgBoxHandler(previousBox);
    HideCustomizingForm();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption, int category) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->SetCategory(category);
    return b;
  }
  TgxBarControl* Tools() { return dynamic_cast<TgxBarControl*>(toolbar->Control()); }
  TgxBarCustomizingForm* Open() {
    ShowCustomizingForm(manager);
    gui::PumpUntilIdle(300);
    return CustomizingForm();
  }
  std::vector<std::string> ListedBars(TgxBarCustomizingForm* dlg) {
    std::vector<std::string> out;
    for (int i = 0; i < dlg->ToolbarList->Items().Count(); ++i) out.push_back(dlg->ToolbarList->Items().Get(i));
    return out;
  }
  int IndexOfBar(TgxBarCustomizingForm* dlg, const std::string& caption) {
    for (int i = 0; i < dlg->ToolbarList->Items().Count(); ++i)
      if (dlg->ToolbarList->Items().Get(i) == caption) return i;
    return -1;
  }

  std::unique_ptr<TForm> form;
  TEdit* other = nullptr;
  TgxBarManager* manager = nullptr;
  TgxBar *menuBar = nullptr, *toolbar = nullptr;
  TgxBarSubItem* file = nullptr;
  TgxBarButton *open = nullptr, *save = nullptr, *print = nullptr;
  TMsgBoxHandler previousBox;
  std::vector<std::string> boxes;
  int boxAnswer = mb::IdOK;
};

TEST_F(BarCustomize, TheDialogPutsTheManagerInCustomizingModeOnceAndClosing) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(manager->CustomizingMode());
  EXPECT_FALSE(IsWindowEnabled(other->Handle()));  // the form's own controls wait
  EXPECT_TRUE(IsWindowEnabled(form->Handle()));
  EXPECT_EQ(ListedBars(dlg), (std::vector<std::string>{"Main Menu", "Standard"}));
  gui::CaptureToFile(*dlg, "bars-customize-toolbars");
  dlg->Pages->SetActivePage(dlg->CommandsPage);
  dlg->CategoryList->SetItemIndex(1);
  dlg->CategoryList->OnClick(dlg->CategoryList);
  gui::PumpUntilIdle(200);
  // The File category's commands in the manager's item order.
  ASSERT_EQ(dlg->CommandList->Items().Count(), 4);
  EXPECT_EQ(dlg->CommandList->Items().Get(0), "&File");
  EXPECT_EQ(dlg->CommandList->Items().Get(3), "&Print");
  dlg->CommandList->SetItemIndex(3);
  dlg->CommandList->OnClick(dlg->CommandList);
  EXPECT_EQ(dlg->Description->Caption(), "Prints the style sheet");
  gui::PumpUntilIdle(200);
  gui::CaptureToFile(*dlg, "bars-customize-commands");
  dlg->Pages->SetActivePage(dlg->OptionsPage);
  gui::PumpUntilIdle(200);
  gui::CaptureToFile(*dlg, "bars-customize-options");
  // A second opening does nothing.
  ShowCustomizingForm(manager);
  EXPECT_EQ(CustomizingForm(), dlg);
  dlg->CloseButton->Click();
  gui::PumpUntilIdle(300);
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_FALSE(manager->CustomizingMode());
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

TEST_F(BarCustomize, OptionsWriteThroughToTheManager) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->ShowTips->Checked(), manager->ShowHint());
  dlg->ShowTips->SetChecked(!manager->ShowHint());
  EXPECT_EQ(manager->ShowHint(), dlg->ShowTips->Checked());
  EXPECT_EQ(dlg->ShortCutsInTips->Enabled(), manager->ShowHint());
  dlg->LargeIcons->SetChecked(true);
  EXPECT_TRUE(manager->LargeIcons());
  dlg->RecentFirst->SetChecked(false);
  EXPECT_FALSE(manager->MenusShowRecentItemsFirst());
  EXPECT_FALSE(dlg->FullMenusAfterDelay->Enabled());
  dlg->Animations->SetItemIndex(3);
  dlg->Animations->OnChange(dlg->Animations);
  EXPECT_EQ(manager->MenuAnimations(), TgxBarMenuAnimations::maSlide);
}

TEST_F(BarCustomize, TheMainMenuBarCannotBeHiddenFromTheList) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  int menuIndex = IndexOfBar(dlg, "Main Menu"), toolIndex = IndexOfBar(dlg, "Standard");
  // A press in the check square of each entry.
  TRect menuRow = dlg->ToolbarList->ItemRect(menuIndex), toolRow = dlg->ToolbarList->ItemRect(toolIndex);
  gui::Click(*dlg->ToolbarList, {menuRow.Left + 5, (menuRow.Top + menuRow.Bottom) / 2});
  EXPECT_TRUE(menuBar->Visible());
  gui::Click(*dlg->ToolbarList, {toolRow.Left + 5, (toolRow.Top + toolRow.Bottom) / 2});
  EXPECT_FALSE(toolbar->Visible());
  // Space on the selected entry toggles it back.
  dlg->ToolbarList->SetItemIndex(toolIndex);
  gui::PressKey(*dlg->ToolbarList, VK_SPACE);
  EXPECT_TRUE(toolbar->Visible());
  toolbar->SetAllowClose(false);
  gui::Click(*dlg->ToolbarList, {toolRow.Left + 5, (toolRow.Top + toolRow.Bottom) / 2});
  EXPECT_TRUE(toolbar->Visible());
}

TEST_F(BarCustomize, ANewToolbarIsNamedRenamedAndDeleted) {
  manager->TakeDesignCopy();  // the bars so far are the design
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  // Designed bars are neither renamed nor deleted.
  dlg->ToolbarList->SetItemIndex(IndexOfBar(dlg, "Standard"));
  dlg->UpdateToolbarButtons();
  EXPECT_FALSE(dlg->RenameButton->Enabled());
  EXPECT_FALSE(dlg->DeleteButton->Enabled());

  gNameAnswers = {"Custom 1"};
  SetTimer(nullptr, 0, 150, AnswerNameEditor);
  dlg->NewButton->Click();
  EXPECT_EQ(gNameProposed, "Custom 1");
  EXPECT_EQ(gNameCaption, "Custom");
  TgxBar* made = manager->BarByCaption("Custom 1");
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->Visible());
  EXPECT_EQ(made->DockingStyle(), dsNone);
  EXPECT_EQ(dlg->ToolbarList->ItemIndex(), IndexOfBar(dlg, "Custom 1"));
  EXPECT_TRUE(dlg->RenameButton->Enabled());
  EXPECT_TRUE(dlg->DeleteButton->Enabled());

  // Another bar's name is refused (the editor stays), an empty one cannot be confirmed, then a
  // free name is taken.
  gNameEditorsSeen = 0;
  gNameAnswers = {"Standard", "", "Styles"};
  SetTimer(nullptr, 0, 150, AnswerNameEditor);
  dlg->RenameButton->Click();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "A toolbar named 'Standard' already exists. Type another name.");
  EXPECT_EQ(made->Caption(), "Styles");
  EXPECT_EQ(dlg->ToolbarList->Items().Get(dlg->ToolbarList->ItemIndex()), "Styles");

  // Its own name is accepted; cancelling leaves it.
  gNameAnswers = {"Styles"};
  SetTimer(nullptr, 0, 150, AnswerNameEditor);
  dlg->RenameButton->Click();
  EXPECT_EQ(made->Caption(), "Styles");
  EXPECT_EQ(boxes.size(), 1u);

  // Delete asks; Cancel keeps it, OK removes it and selects the new last entry.
  boxAnswer = mb::IdCancel;
  dlg->DeleteButton->Click();
  EXPECT_NE(manager->BarByCaption("Styles"), nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], "Are you sure you want to delete the 'Styles' toolbar?");
  boxAnswer = mb::IdOK;
  int barsBefore = manager->Bars().Count();
  dlg->DeleteButton->Click();
  gui::PumpUntilIdle(300);
  EXPECT_EQ(manager->BarByCaption("Styles"), nullptr);
  EXPECT_EQ(manager->Bars().Count(), barsBefore - 1);
  EXPECT_EQ(ListedBars(dlg), (std::vector<std::string>{"Main Menu", "Standard"}));
  EXPECT_EQ(dlg->ToolbarList->ItemIndex(), 1);
}

TEST_F(BarCustomize, TheNextFreeNameCountsUp) {
  toolbar->SetCaption("Custom 1");
  TgxBar* b = manager->Bars().Add();
  b->SetCaption("Custom 2");
  EXPECT_EQ(NewToolbarName(manager), "Custom 3");
}

TEST_F(BarCustomize, ACommandDroppedOnABarIsPlacedAndALinkDraggedOffGoes) {
  ASSERT_NE(Open(), nullptr);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLinks& links = toolbar->ItemLinks();
  // Dropped on the left half of Save: before it.
  TgxBarItemLink* saveLink = links.Items(1);
  TPoint beforeSave = tools->ClientToScreen({saveLink->ItemRect.Left + 2, saveLink->ItemRect.Top + 3});
  ASSERT_TRUE(DropItemLink(manager, print, nullptr, beforeSave, false));
  gui::PumpUntilIdle(200);
  ASSERT_EQ(links.Count(), 3);
  EXPECT_EQ(links.Items(1)->Item(), print);
  // Dragged off every bar (onto the form's empty part), the link goes.
  TgxBarItemLink* printLink = links.Items(1);
  TPoint away = form->ClientToScreen({300, 250});
  ASSERT_TRUE(DropItemLink(manager, print, printLink, away, false));
  gui::PumpUntilIdle(200);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Items(0)->Item(), open);
  EXPECT_EQ(links.Items(1)->Item(), save);
  // A command (no link) dropped nowhere is simply not placed; a link dropped on itself stays.
  EXPECT_FALSE(DropItemLink(manager, print, nullptr, away, false));
  TgxBarItemLink* openLink = links.Items(0);
  EXPECT_FALSE(DropItemLink(manager, open, openLink,
                            tools->ClientToScreen({openLink->ItemRect.Left + 3, openLink->ItemRect.Top + 3}), false));
  EXPECT_EQ(links.Count(), 2);
  // Moved after Save: one link, now last.
  TPoint afterSave = tools->ClientToScreen({links.Items(1)->ItemRect.Right - 2, links.Items(1)->ItemRect.Top + 3});
  ASSERT_TRUE(DropItemLink(manager, open, openLink, afterSave, false));
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(links.Items(0)->Item(), save);
  EXPECT_EQ(links.Items(1)->Item(), open);
}

TEST_F(BarCustomize, ALinkPulledAFewPixelsAlongItsBarBeginsOrEndsAGroup) {
  ASSERT_NE(Open(), nullptr);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLink* saveLink = toolbar->ItemLinks().Items(1);
  ASSERT_FALSE(saveLink->BeginGroup());
  const TPoint grab{5, 5};
  struct Case {
    int Moved;
    bool Changed, Group;
  } cases[] = {{2, false, false}, {6, true, true}, {5, false, true}, {-3, false, true}, {-6, true, false}, {-6, false, false}};
  for (const Case& c : cases) {
    TPoint at = tools->ClientToScreen({saveLink->ItemRect.Left + grab.X + c.Moved, saveLink->ItemRect.Top + grab.Y});
    EXPECT_EQ(DropItemLink(manager, save, saveLink, at, false, &grab), c.Changed) << c.Moved;
    gui::PumpUntilIdle(100);
    ASSERT_EQ(toolbar->ItemLinks().Count(), 2);
    ASSERT_EQ(toolbar->ItemLinks().Items(1), saveLink) << "the link itself stays";
    EXPECT_EQ(saveLink->BeginGroup(), c.Group) << c.Moved;
  }
}

// A drag with the system's input: the press on a command, moves past the drag threshold, the
// release over the toolbar; each event at its own absolute position.

TEST_F(BarCustomize, ACommandIsDraggedFromTheDialogOntoTheToolbar) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  SetForegroundWindow(dlg->Handle());
  dlg->Pages->SetActivePage(dlg->CommandsPage);
  dlg->CategoryList->SetItemIndex(1);
  dlg->CategoryList->OnClick(dlg->CategoryList);
  gui::PumpUntilIdle(200);
  TRect entry = dlg->CommandList->ItemRect(3);  // &Print
  TPoint from = dlg->CommandList->ClientToScreen({entry.Left + 30, (entry.Top + entry.Bottom) / 2});
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLink* last = toolbar->ItemLinks().Items(1);
  TPoint to = tools->ClientToScreen({last->ItemRect.Right - 2, last->ItemRect.Top + 4});
  INPUT hover = gui::MouseInputAt(0, from);
  SendInput(1, &hover, sizeof(INPUT));
  gui::PumpUntilIdle(100);
  INPUT drag[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, from), gui::MouseInputAt(0, {from.X + 10, from.Y + 10}),
                  gui::MouseInputAt(0, {to.X, to.Y + 1}), gui::MouseInputAt(0, to), gui::MouseInputAt(MOUSEEVENTF_LEFTUP, to)};
  SendInput(5, drag, sizeof(INPUT));
  gui::PumpUntilIdle(500);
  ASSERT_EQ(toolbar->ItemLinks().Count(), 3);
  EXPECT_EQ(toolbar->ItemLinks().Items(2)->Item(), print);
  EXPECT_FALSE(manager->Dragging);
  gui::CaptureToFile(*tools, "bars-customize-dropped");
}

// The customizing frame (two pixels of the window-text colour round an entry) while a placed link
// is dragged: it marks the dragged link, even when another entry becomes the selected one
// meanwhile; once the drag ends (the link dropped back on its own place) it marks the selected
// entry again. On a toolbar and in a menu.
TEST_F(BarCustomize, WhileALinkIsDraggedTheFrameMarksItInsteadOfTheSelectedEntry) {
  file->ItemLinks().AddItem(save);
  ASSERT_NE(Open(), nullptr);
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle(200);
  const TColor frame = static_cast<TColor>(GetSysColor(COLOR_WINDOWTEXT));
  auto centreOf = [](const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
  // Read straight from the screen: the harness's capture pumps messages, and the next step, run
  // inside that pump, would end the drag while this one still looks.
  auto snap = [](TCustomgxBarControl& w, TBitmap& shot) {
    UpdateWindow(w.Handle());
    RECT r;
    GetClientRect(w.Handle(), &r);
    shot.SetSize(r.right, r.bottom);
    BitBlt(shot.Canvas().Handle(), 0, 0, r.right, r.bottom, TWindowDC(w.Handle()), 0, 0, SRCCOPY);
    GdiFlush();
  };
  // Both columns of the frame on the left and right edges, half way down.
  auto framed = [&](TCustomgxBarControl& w, TgxBarItemLink* l) {
    TBitmap shot;
    snap(w, shot);
    const TRect& r = l->ItemRect;
    const int y = (r.Top + r.Bottom) / 2;
    for (int x : {r.Left, r.Left + 1, r.Right - 2, r.Right - 1})
      if ((gui::PixelOf(shot, x, y) & 0xFFFFFF) != frame) return false;
    return true;
  };
  auto menuOfFile = [&, centreOf]() -> TCustomgxBarControl* {
    auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->Control());
    if (!bar) return nullptr;
    // The first click selects the menu's title, the second opens its menu.
    const TPoint title = bar->ClientToScreen(centreOf(menuBar->ItemLinks().Items(0)->ItemRect));
    for (int i = 0; i < 2; ++i) {
      gui::SendInputClick(title);
      gui::PumpUntilIdle(200);
    }
    return dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
  };
  const struct {
    const char* where;
    std::function<TCustomgxBarControl*()> window;
    TgxBarItemLinks* links;  // Open first, then Save
  } cases[] = {{"toolbar", [&]() -> TCustomgxBarControl* { return Tools(); }, &toolbar->ItemLinks()},
               {"menu", menuOfFile, &file->ItemLinks()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TCustomgxBarControl* w = c.window();
    ASSERT_NE(w, nullptr);
    TgxBarItemLink* openLink = c.links->Items(0);
    TgxBarItemLink* saveLink = c.links->Items(1);
    const TPoint from = w->ClientToScreen(centreOf(saveLink->ItemRect));
    const TPoint away = form->ClientToScreen({300, 250});
    bool dragging = false, savePressed = false, saveDragged = false, openSelected = true;
    TBitmap during;
    INPUT press[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, from), gui::MouseInputAt(0, {from.X + 10, from.Y + 10})};
    gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
                   [&] { SendInput(2, press, sizeof(INPUT)); },
                   [&] { gui::SendInputMouse(0, away); },
                   [&] {
                     dragging = manager->Dragging;
                     savePressed = framed(*w, saveLink);
                     // Another entry becomes the selected one while the link is on its way.
                     TgxBarItemControl* open = openLink->Control();
                     w->SetSelectedControl(open);
                     manager->SetSelectedControl(open);
                     saveDragged = framed(*w, saveLink);
                     openSelected = framed(*w, openLink);
                     snap(*w, during);
                   },
                   // Back to its own place: dropped there, the link stays as it was.
                   [&] { gui::SendInputMouse(0, {from.X, from.Y - 1}); },
                   [&] { gui::SendInputMouse(0, from); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, from); }});
    EXPECT_TRUE(dragging);
    EXPECT_TRUE(savePressed) << "the pressed link is framed as the drag begins";
    EXPECT_TRUE(saveDragged) << "the dragged link keeps the frame";
    EXPECT_FALSE(openSelected) << "the selected entry is not framed during the drag";
    EXPECT_FALSE(manager->Dragging);
    EXPECT_EQ(manager->DraggedLink, nullptr);
    ASSERT_EQ(c.links->Count(), 2);
    ASSERT_EQ(c.links->Items(1), saveLink) << "the link stays where it was";
    EXPECT_TRUE(framed(*w, openLink)) << "after the drag the selected entry has the frame";
    EXPECT_FALSE(framed(*w, saveLink));
    SaveShot(during, std::string("bars-customize-frame-dragged-") + c.where);
  }
}

TEST_F(BarCustomize, ACommandDraggedOverAMenuTitleOpensItsMenuAndIsDroppedIntoIt) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  SetForegroundWindow(dlg->Handle());
  dlg->Pages->SetActivePage(dlg->CommandsPage);
  dlg->CategoryList->SetItemIndex(1);
  dlg->CategoryList->OnClick(dlg->CategoryList);
  gui::PumpUntilIdle(200);
  TRect entry = dlg->CommandList->ItemRect(3);  // &Print
  TPoint from = dlg->CommandList->ClientToScreen({entry.Left + 30, (entry.Top + entry.Bottom) / 2});
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->Control());
  ASSERT_NE(bar, nullptr);
  const TRect& title = menuBar->ItemLinks().Items(0)->ItemRect;
  TPoint overFile = bar->ClientToScreen({(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2});
  TCustomgxBarControl* menu = nullptr;
  RECT before{};
  TPoint below;
  // The press and the first move go in one batch: the list's drag check waits for mouse input
  // alone, so a timed step between them would never run.
  INPUT press[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, from), gui::MouseInputAt(0, {from.X + 10, from.Y + 10})};
  gui::RunSteps({[&] { gui::SendInputMouse(0, from); },
             [&] { SendInput(2, press, sizeof(INPUT)); },
             [&] { gui::SendInputMouse(0, {overFile.X, overFile.Y + 1}); },
             [&] { gui::SendInputMouse(0, overFile); },
             [&] {
               menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
               if (!menu) return;
               GetWindowRect(menu->Handle(), &before);
               const TRect& r = file->ItemLinks().Items(0)->ItemRect;  // &Open
               below = menu->ClientToScreen({r.Left + 20, r.Bottom - 2});
             },
             [&] { gui::SendInputMouse(0, {below.X, below.Y - 1}); },
             [&] { gui::SendInputMouse(0, below); },
             [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, below); }});
  ASSERT_NE(menu, nullptr) << "the menu opened under the dragged command";
  EXPECT_FALSE(manager->Dragging);
  ASSERT_EQ(file->ItemLinks().Count(), 2);
  EXPECT_EQ(file->ItemLinks().Items(1)->Item(), print);
  ASSERT_EQ(file->ItemLinks().BarControl(), menu) << "the menu stays open";
  RECT after;
  GetWindowRect(menu->Handle(), &after);
  EXPECT_EQ(after.top, before.top);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  EXPECT_FALSE(file->ItemLinks().Items(1)->ItemRect.IsEmpty());
  gui::CaptureWindowToFile(menu->Handle(), "bars-customize-menu-dropped");

  // A sub-item never goes into its own menu.
  const TRect& printRect = file->ItemLinks().Items(1)->ItemRect;
  TPoint inMenu = menu->ClientToScreen({printRect.Left + 10, printRect.Bottom - 2});
  EXPECT_FALSE(DropItemLink(manager, file, nullptr, inMenu, false));
  EXPECT_EQ(file->ItemLinks().Count(), 2);
  // A link dragged out of the menu onto nothing goes, and the menu shrinks again.
  ASSERT_TRUE(DropItemLink(manager, print, file->ItemLinks().Items(1), form->ClientToScreen({300, 250}), false));
  gui::PumpUntilIdle(200);
  EXPECT_EQ(file->ItemLinks().Count(), 1);
  GetWindowRect(menu->Handle(), &after);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// A container item's menu shows the links it generates at its top and takes them away on closing;
// while customizing it is an ordinary sub-item, so that a command dropped into its menu stays there
// and nothing generated is stored with its links.
TEST_F(BarCustomize, AContainerItemsMenuShowsItsGeneratedLinksOnlyOutsideCustomizing) {
  auto* recent = new TgxBarListItem(form.get());
  recent->SetCaption("&Recent");
  recent->Items = {"a.css", "-", "b.css"};
  recent->ItemLinks().AddItem(save);
  menuBar->ItemLinks().AddItem(recent);
  gui::PumpUntilIdle();
  auto openMenu = [&]() -> TCustomgxBarControl* {
    auto* title = dynamic_cast<TgxBarSubItemControl*>(menuBar->ItemLinks().Items(1)->Control());
    if (!title) return nullptr;
    title->Open(true);
    gui::PumpUntilIdle(200);
    return dynamic_cast<TCustomgxBarControl*>(recent->ItemLinks().BarControl());
  };
  auto closeMenu = [&] {
    if (auto* title = dynamic_cast<TgxBarSubItemControl*>(menuBar->ItemLinks().Items(1)->Control())) title->Close();
    gui::PumpUntilIdle(200);
  };

  TCustomgxBarControl* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  auto* containerMenu = dynamic_cast<TContainerItemSubMenuControl*>(menu);
  ASSERT_NE(containerMenu, nullptr);
  EXPECT_EQ(containerMenu->ListedCount(), 2);
  ASSERT_EQ(recent->ItemLinks().Count(), 3);
  EXPECT_EQ(recent->ItemLinks().Items(0)->Item()->Caption(), "&1 a.css");
  EXPECT_EQ(recent->ItemLinks().Items(1)->Item()->Caption(), "&2 b.css");
  EXPECT_TRUE(recent->ItemLinks().Items(1)->BeginGroup());
  EXPECT_EQ(recent->ItemLinks().Items(2)->Item(), save);
  closeMenu();
  ASSERT_EQ(recent->ItemLinks().Count(), 1);
  EXPECT_EQ(recent->ItemLinks().Items(0)->Item(), save);

  ASSERT_NE(Open(), nullptr);
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(dynamic_cast<TContainerItemSubMenuControl*>(menu), nullptr);
  ASSERT_EQ(recent->ItemLinks().Count(), 1);
  // Dropped on the top half of the first entry: it goes first, and stays when the menu closes.
  const TRect& first = recent->ItemLinks().Items(0)->ItemRect;
  ASSERT_TRUE(DropItemLink(manager, print, nullptr, menu->ClientToScreen({first.Left + 10, first.Top + 2}), false));
  gui::PumpUntilIdle(200);
  closeMenu();
  ASSERT_EQ(recent->ItemLinks().Count(), 2);
  EXPECT_EQ(recent->ItemLinks().Items(0)->Item(), print);
  EXPECT_EQ(recent->ItemLinks().Items(1)->Item(), save);
}

TEST_F(BarCustomize, AClickOnTheSelectedMenuTitleOpensAndClosesItsMenu) {
  ASSERT_NE(Open(), nullptr);
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->Control());
  ASSERT_NE(bar, nullptr);
  const TRect& title = menuBar->ItemLinks().Items(0)->ItemRect;
  TPoint overFile = bar->ClientToScreen({(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2});
  gui::SendInputClick(overFile);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(bar->SelectedControl(), menuBar->ItemLinks().Items(0)->Control());
  EXPECT_EQ(file->ItemLinks().BarControl(), nullptr) << "the first click only selects";
  gui::SendInputClick(overFile);
  gui::PumpUntilIdle(200);
  EXPECT_NE(file->ItemLinks().BarControl(), nullptr);
  gui::SendInputClick(overFile);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(file->ItemLinks().BarControl(), nullptr);
}

// While customizing, the entry selected in a menu is framed: a command entry in the window-text
// colour, a sub-menu entry by inverting the pixels under its frame.
TEST_F(BarCustomize, TheEntrySelectedInAMenuIsFramed) {
  auto* exportMenu = new TgxBarSubItem(form.get());
  exportMenu->SetCaption("&Export");
  exportMenu->ItemLinks().AddItem(print);
  file->ItemLinks().AddItem(exportMenu);
  ASSERT_NE(Open(), nullptr);
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->Control());
  ASSERT_NE(bar, nullptr);
  const TRect& title = menuBar->ItemLinks().Items(0)->ItemRect;
  TPoint overFile = bar->ClientToScreen({(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2});
  gui::SendInputClick(overFile);
  gui::PumpUntilIdle(200);
  gui::SendInputClick(overFile);
  gui::PumpUntilIdle(200);
  auto* menu = dynamic_cast<TCustomgxBarControl*>(file->ItemLinks().BarControl());
  ASSERT_NE(menu, nullptr);
  auto selectEntry = [&](int index) -> TRect {
    TRect r = file->ItemLinks().Items(index)->ItemRect;
    gui::SendInputClick(menu->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
    gui::PumpUntilIdle(200);
    EXPECT_EQ(menu->SelectedControl(), file->ItemLinks().Items(index)->Control());
    return r;
  };
  auto shot = [&](const char* name) {
    auto bmp = std::make_unique<TBitmap>();
    gui::CaptureToBitmap(*menu, *bmp);
    gui::CaptureToFile(*menu, name);
    return bmp;
  };
  const TColor text = ColorToRGB(clWindowText);
  TRect r = selectEntry(0);
  auto framed = shot("bars-customizing-menu-command");
  int midY = (r.Top + r.Bottom) / 2;
  for (int x : {r.Left, r.Left + 1, r.Right - 1, r.Right - 2}) EXPECT_EQ(gui::PixelOf(*framed, x, midY), text) << x;

  // The sub-menu entry: the pixels of its frame are the inverse of those just inside it.
  r = selectEntry(1);
  auto inverted = shot("bars-customizing-menu-submenu");
  midY = (r.Top + r.Bottom) / 2;
  auto inverse = [](TColor c) { return static_cast<TColor>(~ColorToRGB(c) & 0xFFFFFF); };
  TColor inside = gui::PixelOf(*inverted, r.Left + 3, midY);
  EXPECT_EQ(gui::PixelOf(*inverted, r.Left, midY), inverse(inside));
  EXPECT_EQ(gui::PixelOf(*inverted, r.Left + 1, midY), inverse(inside));
  // A pixel short at the right: the last column keeps its colour, the two before it are inverted.
  TColor right = gui::PixelOf(*inverted, r.Right - 1, midY);
  EXPECT_NE(right, text);
  EXPECT_EQ(gui::PixelOf(*inverted, r.Right - 2, midY), inverse(gui::PixelOf(*inverted, r.Right - 4, midY)));
}

// Only one entry is framed at a time: selecting an entry on another bar takes the frame from the
// first bar's entry.
TEST_F(BarCustomize, SelectingOnAnotherBarTakesTheFrameAlong) {
  ASSERT_NE(Open(), nullptr);
  auto centreOf = [](TCustomgxBarControl& bar, const TRect& r) {
    return bar.ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  const TRect saveRect = toolbar->ItemLinks().Items(1)->ItemRect;
  gui::SendInputClick(centreOf(*Tools(), saveRect));
  gui::PumpUntilIdle(200);
  ASSERT_EQ(Tools()->SelectedControl(), toolbar->ItemLinks().Items(1)->Control());
  TBitmap before;
  gui::CaptureToBitmap(*Tools(), before);
  const TColor text = ColorToRGB(clWindowText);
  int midY = (saveRect.Top + saveRect.Bottom) / 2;
  ASSERT_EQ(gui::PixelOf(before, saveRect.Left, midY), text);
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->Control());
  ASSERT_NE(bar, nullptr);
  gui::SendInputClick(centreOf(*bar, menuBar->ItemLinks().Items(0)->ItemRect));
  gui::PumpUntilIdle(200);
  TBitmap after;
  gui::CaptureToBitmap(*Tools(), after);
  gui::CaptureToFile(*Tools(), "bars-customizing-frame-moved");
  EXPECT_NE(gui::PixelOf(after, saveRect.Left, midY), text);
}

TEST_F(BarCustomize, TheEdgesOfASelectedEditEntrySizeItsField) {
  auto* find = new TgxBarEdit(form.get());
  find->SetCaption("Find");
  find->SetWidth(100);
  TgxBarItemLink* findLink = toolbar->ItemLinks().AddItem(find);
  gui::PumpUntilIdle(200);
  ASSERT_NE(Open(), nullptr);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TRect r = findLink->ItemRect;
  ASSERT_FALSE(r.IsEmpty());
  // Selected first (a click in its middle), then its right edge is taken and pulled.
  gui::SendInputClick(tools->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  ASSERT_EQ(tools->SelectedControl(), findLink->Control());
  TPoint edge = tools->ClientToScreen({r.Right - 3, (r.Top + r.Bottom) / 2});
  SetCursorPos(edge.X, edge.Y);
  gui::PumpUntilIdle(100);
  SendMessageA(tools->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(tools->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(tools->EditSizing(), 2);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crGxBarEditSizing));
  TPoint middle = tools->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  SetCursorPos(middle.X, middle.Y);
  SendMessageA(tools->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(tools->Handle()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(tools->EditSizing(), 0);

  gui::RunSteps({[&] { gui::SendInputMouse(0, edge); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, edge); },
                 [&] { gui::SendInputMouse(0, {edge.X + 20, edge.Y}); },
                 [&] { gui::SendInputMouse(0, {edge.X + 40, edge.Y}); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {edge.X + 40, edge.Y}); }});
  EXPECT_EQ(findLink->Width(), 140);
  EXPECT_EQ(find->Width(), 100) << "the link is sized, not the item";
  EXPECT_EQ(findLink->ItemRect.Width(), r.Width() + 40);
  EXPECT_TRUE(manager->Modified);

  // The left edge pulled right narrows it; never below the smallest width.
  r = findLink->ItemRect;
  TPoint left = tools->ClientToScreen({r.Left + 2, (r.Top + r.Bottom) / 2});
  gui::RunSteps({[&] { gui::SendInputMouse(0, left); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, left); },
                 [&] { gui::SendInputMouse(0, {left.X + 100, left.Y}); },
                 [&] { gui::SendInputMouse(0, {left.X + 200, left.Y}); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {left.X + 200, left.Y}); }});
  EXPECT_EQ(findLink->Width(), 20);
}

VOID CALLBACK ChooseLastEntry(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w) return;
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_END, 0);
  SendMessageA(w->Handle(), WM_KEYDOWN, VK_RETURN, 0);
}

TEST_F(BarCustomize, TheCustomizeEntryOfTheToolbarsPopupOpensTheDialog) {
  // The last entry of the toolbars popup, chosen from a timer while the popup runs its loop.
  SetTimer(nullptr, 0, 200, ChooseLastEntry);
  manager->ShowToolbarsPopup(form->ClientToScreen({200, 100}));
  gui::PumpUntilIdle(300);
  ASSERT_NE(CustomizingForm(), nullptr);
  EXPECT_TRUE(manager->CustomizingMode());
  // While it is open the entry is disabled; with CanCustomize off it is not there at all.
  HideCustomizingForm();
  gui::PumpUntilIdle(200);
  EXPECT_FALSE(manager->CustomizingMode());
}

// Inside the customizing popup: its entries are noted, then the key is pressed.
WORD gPopupKey = 0;
std::vector<std::string> gPopupEntries;
std::vector<bool> gPopupEnabled;
VOID CALLBACK PressInCustomizingPopup(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w) return;
  gPopupEntries.clear();
  gPopupEnabled.clear();
  for (auto* l : w->ViewLinks()->ShownLinks()) {
    gPopupEntries.push_back(l->Caption());
    gPopupEnabled.push_back(l->Item()->Enabled());
  }
  gui::CaptureToFile(*w, "bars-customizing-popup");
  SendMessageA(w->Handle(), WM_KEYDOWN, gPopupKey, 0);
}

TEST_F(BarCustomize, TheCustomizingPopupChangesTheLinkUnderTheMouse) {
  ASSERT_NE(Open(), nullptr);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLinks& links = toolbar->ItemLinks();
  auto rightClick = [&](int index, WORD key) {
    gPopupKey = key;
    SetTimer(nullptr, 0, 200, PressInCustomizingPopup);
    const TRect& r = links.Items(index)->ItemRect;
    SendMessageA(tools->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.Left + 3, r.Top + 3));
    gui::PumpUntilIdle(200);
  };
  // Begin a group: not for the first link, toggled for the second.
  rightClick(1, 'G');
  ASSERT_EQ(gPopupEntries.size(), 8u);
  EXPECT_EQ(gPopupEntries[0], "&Reset");
  EXPECT_EQ(gPopupEntries[7], "Begin a &Group");
  EXPECT_TRUE(gPopupEnabled[7]);
  EXPECT_TRUE(links.Items(1)->BeginGroup());
  rightClick(0, VK_ESCAPE);  // not offered for the first link
  EXPECT_FALSE(gPopupEnabled[7]);
  EXPECT_FALSE(links.Items(0)->BeginGroup());
  // The paint styles only for a button with a glyph to show.
  for (int i = 3; i <= 6; ++i) EXPECT_FALSE(gPopupEnabled[static_cast<size_t>(i)]) << gPopupEntries[static_cast<size_t>(i)];
  links.Items(1)->Item()->SetGlyph(TinyBitmap());
  // A paint style, then Reset drops it again.
  rightClick(1, 'T');
  for (int i = 3; i <= 6; ++i) EXPECT_TRUE(gPopupEnabled[static_cast<size_t>(i)]) << gPopupEntries[static_cast<size_t>(i)];
  EXPECT_EQ(links.Items(1)->PaintStyle(), TgxBarPaintStyle::psCaption);
  rightClick(1, 'R');
  EXPECT_EQ(links.Items(1)->UserDefine(), 0);
  // Delete.
  rightClick(0, 'D');
  ASSERT_EQ(links.Count(), 1);
  EXPECT_EQ(links.Items(0)->Item(), save);
  EXPECT_EQ(TemporaryItemCount(), 0);
}

// The customizing popup's "&Name:" entry is a field: editing starts there, the text shown is noted,
// the answer is put into the field and ended with the key; a little later the popup, if still
// open, is closed with Escape.
std::string gNameTyped, gNameShown;
WORD gNameKey = 0;
bool gNameEditing = false, gPopupOpenLater = false, gPopupLookedAt = false;
VOID CALLBACK EscapeIfOpen(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  gPopupLookedAt = true;
  gPopupOpenLater = w != nullptr;
  if (w) SendMessageA(w->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
}
VOID CALLBACK AnswerNameInPopup(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl());
  if (!w) return;
  TgxBarEditControl* field = nullptr;
  for (auto* l : w->ViewLinks()->ShownLinks())
    if (auto* f = dynamic_cast<TgxBarEditControl*>(l->Control())) field = f;
  if (!field) return;
  field->SetFocused(true);
  gNameEditing = field->Editing();
  gNameShown = field->GetFieldText();
  gui::CaptureToFile(*w, "bars-customizing-popup-name");
  field->SetFieldText(gNameTyped);
  SetTimer(nullptr, 0, 150, EscapeIfOpen);
  SendMessageA(field->Window(), WM_KEYDOWN, gNameKey, 0);
}

// "&Name:" shows the link's caption in a field: a new text ended with Enter or Tab becomes the
// link's own caption (Enter closes the popup, Tab leaves it open); an empty one closes the popup and
// is refused with its message, the application's title and the error icon: the link keeps its
// caption.
TEST_F(BarCustomize, TheNameEntryOfTheCustomizingPopupRenamesTheLink) {
  ASSERT_NE(Open(), nullptr);
  TgxBarItemLinks& links = toolbar->ItemLinks();
  struct Box {
    std::string Text, Caption;
    unsigned Flags;
  };
  std::vector<Box> shown;
  const std::string title = Application->Title();
  Application->SetTitle("Bar customizing");
  SetMsgBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
    shown.push_back({text, caption, flags});
    return mb::IdOK;
  });
  const struct {
    const char* typed;
    WORD key;
    const char* caption;  // of the link afterwards
    bool refused, openLater;
  } cases[] = {{"Keep it", VK_RETURN, "Keep it", false, false},
               {"Keep &all", VK_TAB, "Keep &all", false, true},
               {"", VK_RETURN, "Keep &all", true, false},
               {"", VK_TAB, "Keep &all", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + (c.key == VK_RETURN ? " Enter" : " Tab"));
    const std::string before = links.Items(1)->Caption();
    shown.clear();
    gNameEditing = gPopupOpenLater = gPopupLookedAt = false;
    gNameShown.clear();
    gNameTyped = c.typed;
    gNameKey = c.key;
    SetTimer(nullptr, 0, 200, AnswerNameInPopup);
    const TRect& r = links.Items(1)->ItemRect;
    // A new caption lays the toolbar out anew, in a window of its own.
    TgxBarControl* tools = Tools();
    ASSERT_NE(tools, nullptr);
    SendMessageA(tools->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(r.Left + 3, r.Top + 3));
    gui::PumpUntil([] { return gPopupLookedAt; }, 2000);
    gui::PumpUntilIdle(200);
    EXPECT_TRUE(gNameEditing);
    EXPECT_EQ(gNameShown, before) << "the field shows the link's caption";
    EXPECT_EQ(gPopupOpenLater, c.openLater);
    ASSERT_EQ(links.Count(), 2);
    EXPECT_EQ(links.Items(1)->Caption(), c.caption);
    EXPECT_EQ(links.Items(1)->UserDefine() & udCaption, udCaption);
    EXPECT_EQ(links.Items(1)->Item()->Caption(), "&Save") << "the item keeps its own caption";
    if (c.refused) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].Text, "A command name cannot be blank. Please enter a name.");
      EXPECT_EQ(shown[0].Caption, "Bar customizing");
      EXPECT_EQ(shown[0].Flags & 0xF0u, mb::IconError);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    EXPECT_EQ(ActiveBarControl(), nullptr);
    EXPECT_EQ(OpenNameEditor(), nullptr) << "no dialog asks for the name";
  }
  Application->SetTitle(title);
  EXPECT_EQ(TemporaryItemCount(), 0);
}

// The same popup driven as a person would: a right click of the system's mouse on the link, then keys
// of the system's keyboard, which reach the open popup through the thread's keyboard hook. The field
// of "&Name:" gets the keys typed after N, never N itself.
TEST_F(BarCustomize, TheCustomizingPopupTakesTheSystemsMouseAndKeys) {
  ASSERT_NE(Open(), nullptr);
  TgxBarControl* tools = Tools();
  ASSERT_NE(tools, nullptr);
  TgxBarItemLinks& links = toolbar->ItemLinks();
  links.Items(1)->Item()->SetGlyph(TinyBitmap());  // the paint styles are offered
  gui::PumpUntilIdle(100);
  const struct {
    const char* what;
    std::vector<WORD> keys;
    std::function<bool()> done;
  } cases[] = {
      {"accelerator of Begin a Group", {'G'}, [&] { return links.Items(1)->BeginGroup(); }},
      {"arrows to Text Only (Always), then Enter",
       {VK_END, VK_UP, VK_UP, VK_UP, VK_RETURN},
       [&] { return links.Items(1)->PaintStyle() == TgxBarPaintStyle::psCaption; }},
      {"Escape changes nothing", {VK_ESCAPE}, [&] { return links.Items(1)->PaintStyle() == TgxBarPaintStyle::psCaption; }},
      {"a name typed into the name entry", {'N', VK_END, 'X', VK_RETURN}, [&] { return links.Items(1)->Caption() == "&Savex"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TRect& r = links.Items(1)->ItemRect;
    const TPoint at = tools->ClientToScreen({r.Left + 3, r.Top + 3});
    size_t entries = 0;
    std::vector<std::function<void()>> steps = {
        [&] { gui::SendInputMouse(MOUSEEVENTF_RIGHTDOWN, at); },
        [&] { gui::SendInputMouse(MOUSEEVENTF_RIGHTUP, at); },
        [&] {
          if (auto* w = dynamic_cast<TCustomgxBarControl*>(ActiveBarControl())) entries = w->ViewLinks()->ShownLinks().size();
        }};
    for (WORD key : c.keys) steps.push_back([key] { gui::SendInputKey(key); });
    gui::RunSteps(steps, 150);
    EXPECT_EQ(entries, 8u);
    EXPECT_TRUE(c.done()) << links.Items(1)->Caption();
    EXPECT_EQ(ActiveBarControl(), nullptr);
    EXPECT_EQ(OpenNameEditor(), nullptr);
  }
  EXPECT_EQ(links.Count(), 2);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(TemporaryItemCount(), 0);
}

// Activated again, the dialog shows on its page what changed meanwhile without telling it.
TEST_F(BarCustomize, TheDialogRefreshesItsPageWhenActivated) {
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_EQ(dlg->Pages->ActivePage(), dlg->ToolbarsPage);
  gui::PumpUntilIdle(100);
  ASSERT_TRUE(dlg->ResetButton->Visible());
  manager->AllowReset = false;  // a plain setting: nobody tells the dialog
  SendMessageA(dlg->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  gui::PumpUntilIdle(100);
  EXPECT_FALSE(dlg->ResetButton->Visible());
  manager->AllowReset = true;
}

// The dialog's help button: shown while the manager shows help buttons; a click (the system's
// mouse input) asks the program's help handler for the manager's help context, 0 (the contents)
// when it has none; the manager's glyph, its transparent colour showing the face, replaces the text.
TEST_F(BarCustomize, TheHelpButtonAsksTheHelpHandlerForTheManagersContext) {
  struct Request {
    int Context;
    bool Popup;
    TPoint Point;
  };
  std::vector<Request> asked;
  SetBarHelpHandler([&](int context, bool popup, TPoint point) { asked.push_back({context, popup, point}); });
  struct Uninstall {
    ~Uninstall() { SetBarHelpHandler(nullptr); }
  } uninstall;
  TgxBarCustomizingForm* dlg = Open();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(dlg->HelpButton, nullptr);
  EXPECT_FALSE(IsWindowVisible(dlg->HelpButton->Handle()));
  manager->SetShowHelpButton(true);
  gui::PumpUntilIdle(200);
  ASSERT_TRUE(IsWindowVisible(dlg->HelpButton->Handle()));
  EXPECT_EQ(dlg->HelpButton->Caption(), "&Help");
  SetForegroundWindow(dlg->Handle());
  gui::PumpUntilIdle(200);
  const TPoint centre = dlg->HelpButton->ClientToScreen({dlg->HelpButton->Width() / 2, dlg->HelpButton->Height() / 2});
  gui::SendInputClick(centre);
  manager->HelpContext = 4711;
  gui::SendInputClick(centre);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Context, 0);
  EXPECT_EQ(asked[1].Context, 4711);
  EXPECT_FALSE(asked[1].Popup);
  EXPECT_EQ(asked[1].Point.X, centre.X);
  EXPECT_EQ(asked[1].Point.Y, centre.Y);
  EXPECT_EQ(CustomizingForm(), dlg);  // help leaves the dialog open
  // A handler of the manager's help button takes the click in place of the help.
  std::vector<TObject*> handled;
  manager->OnHelpButtonClick = [&](TObject* sender) { handled.push_back(sender); };
  gui::SendInputClick(centre);
  EXPECT_EQ(handled, std::vector<TObject*>{manager});
  EXPECT_EQ(asked.size(), 2u);
  manager->OnHelpButtonClick = nullptr;

  // A glyph: fuchsia (its bottom-left pixel, so transparent) around a blue square.
  TBitmap glyph;
  glyph.SetSize(16, 16);
  GdiFlush();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) glyph.Bits()[y * 16 + x] = (x >= 3 && x < 13 && y >= 3 && y < 13) ? 0x0000FF : 0xFF00FF;
  manager->SetHelpButtonGlyph(glyph);
  gui::PumpUntilIdle(200);
  HWND button = dlg->HelpButton->Handle();
  EXPECT_NE(GetWindowLongPtrA(button, GWL_STYLE) & BS_BITMAP, 0);
  EXPECT_NE(SendMessageA(button, BM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_TRUE(IsWindowVisible(button));
  TBitmap shot;
  gui::CaptureToBitmap(*dlg, shot);
  gui::CaptureToFile(*dlg, "bars-customize-help-glyph");
  int blue = 0, fuchsia = 0;
  const TRect r = dlg->HelpButton->BoundsRect();
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      TColor c = gui::PixelOf(shot, x, y);
      blue += c == clBlue;
      fuchsia += c == clFuchsia;
    }
  EXPECT_GE(blue, 90);
  EXPECT_EQ(fuchsia, 0);
  // The remade button still answers.
  gui::SendInputClick(centre);
  EXPECT_EQ(asked.size(), 3u);
  manager->SetShowHelpButton(false);
  EXPECT_FALSE(IsWindowVisible(dlg->HelpButton->Handle()));
}

// An item freed by the program while the dialog is open leaves its lists at once: they hold the items
// by pointer and the next paint of an entry reads its item.
TEST_F(BarCustomize, AnItemFreedWhileTheDialogIsOpenLeavesItsLists) {
  for (bool design : {false, true}) {
    SCOPED_TRACE(design ? "design mode" : "run time");
    manager->SetDesignMode(design);
    TgxBarCustomizingForm* dlg = Open();
    ASSERT_NE(dlg, nullptr);
    auto* extra = Button("&Extra", 1);
    dlg->Pages->SetActivePage(dlg->CommandsPage);
    dlg->CategoryList->SetItemIndex(1);
    dlg->CategoryList->OnClick(dlg->CategoryList);
    auto listed = [&] {
      std::vector<std::string> out;
      for (int i = 0; i < dlg->CommandList->Items().Count(); ++i) out.push_back(dlg->CommandList->Items().Get(i));
      return out;
    };
    ASSERT_EQ(listed(), (std::vector<std::string>{"&File", "&Open", "&Save", "&Print", "&Extra"}));
    dlg->CommandList->SetItemIndex(4);
    dlg->CommandList->OnClick(dlg->CommandList);
    ASSERT_EQ(dlg->SelectedCommand(), extra);
    delete extra;
    EXPECT_EQ(listed(), (std::vector<std::string>{"&File", "&Open", "&Save", "&Print"}));
    EXPECT_NE(dlg->SelectedCommand(), static_cast<TgxBarItem*>(extra));
    for (auto* item : dlg->AllCommands()) EXPECT_NE(item, static_cast<TgxBarItem*>(extra));
    // Every entry paints from a live item.
    RedrawWindow(dlg->CommandList->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    gui::PumpUntilIdle(200);
    HideCustomizingForm();
    gui::PumpUntilIdle(200);
  }
  manager->SetDesignMode(false);
}

TEST_F(BarCustomize, FreeingTheManagerClosesItsDialog) {
  ASSERT_NE(Open(), nullptr);
  delete manager;
  manager = nullptr;
  gui::PumpUntilIdle(300);
  EXPECT_EQ(CustomizingForm(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

}  // namespace
