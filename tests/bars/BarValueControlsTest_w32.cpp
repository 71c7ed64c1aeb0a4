// Edit and combo fields on a real toolbar under Xvfb: editing started by a click, typed text
// committed by Enter and Tab or dropped by Esc, the combo's drop-down list opened from its button,
// kept in step with typing and chosen from by mouse and keys, and a read-only combo.
#include <gtest/gtest.h>

#include <memory>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarEditControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/StdCtrls.h"

namespace {

class BarValueControls : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(60, 60, 560, 300, "Fields");
    memo = new TEdit(form.get());
    memo->SetParent(form.get());
    memo->SetBounds(10, 120, 200, 24);
    manager = new TgxBarManager(form.get());
    toolbar = manager->Bars().Add();
    toolbar->SetCaption("Format");
    toolbar->SetDockingStyle(dsTop);
    bold = new TgxBarButton(form.get());
    bold->SetCaption("Bold");
    find = new TgxBarEdit(form.get());
    find->SetCaption("Find:");
    find->SetShowCaption(true);
    find->SetWidth(120);
    find->OnChange = [this](TObject*) { changes.push_back(find->Text()); };
    combo = new TgxBarCombo(form.get());
    combo->SetCaption("Font");
    combo->SetWidth(110);
    for (const char* s : {"Bar", "Foo", "Foobar", "Georgia", "Helvetica", "Impact", "Tahoma", "Times", "Verdana", "Zapf"})
      combo->Items().Add(s);
    combo->OnChange = [this](TObject*) { comboChanges.push_back(combo->Text()); };
    toolbar->ItemLinks().AddItem(bold);
    findLink = toolbar->ItemLinks().AddItem(find);
    findLink->SetBeginGroup(true);
    comboLink = toolbar->ItemLinks().AddItem(combo);
    form->Show();
    toolbar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    memo->SetFocus();
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TCustomgxBarControl* Bar() { return dynamic_cast<TCustomgxBarControl*>(toolbar->ItemLinks().BarControl()); }
  TgxBarEditControl* FindControl() { return dynamic_cast<TgxBarEditControl*>(findLink->Control()); }
  TgxBarComboControl* ComboControl() { return dynamic_cast<TgxBarComboControl*>(comboLink->Control()); }
  static TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  void ClickAt(TPoint p) {
    gui::Click(*Bar(), p);
    gui::PumpUntilIdle(300);
  }
  static void Post(HWND w, UINT msg, WPARAM wp) {
    PostMessageA(w, msg, wp, 0);
    gui::PumpUntilIdle(200);
  }
  // Characters posted to the field, handled before going on.
  static void Type(HWND w, const std::string& text) {
    for (char ch : text) PostMessageA(w, WM_CHAR, static_cast<unsigned char>(ch), 0);
    gui::PumpUntil([w] {
      MSG m;
      return !PeekMessageA(&m, w, WM_CHAR, WM_CHAR, PM_NOREMOVE);
    });
    gui::PumpUntilIdle(200);
  }
  TgxBarDropDownListBox* List() { return static_cast<TgxBarDropDownListBox*>(combo->ListBox()); }
  bool ListShowing() { return List() && List()->HandleAllocated() && IsWindowVisible(List()->Handle()); }

  std::unique_ptr<TForm> form;
  TEdit* memo = nullptr;
  TgxBarManager* manager = nullptr;
  TgxBar* toolbar = nullptr;
  TgxBarButton* bold = nullptr;
  TgxBarEdit* find = nullptr;
  TgxBarCombo* combo = nullptr;
  TgxBarItemLink *findLink = nullptr, *comboLink = nullptr;
  std::vector<std::string> changes, comboChanges;
};

TEST_F(BarValueControls, FieldsStandOnTheToolbarWithTheirCaptionAndWidth) {
  ASSERT_NE(FindControl(), nullptr);
  ASSERT_NE(ComboControl(), nullptr);
  find->SetText("selector");
  combo->SetItemIndex(3);
  gui::PumpUntilIdle(300);
  // The caption part comes before the field; the field is as wide as the item says.
  TRect field = FindControl()->FieldRect();
  EXPECT_GT(field.Left, findLink->ItemRect.Left + 20);
  EXPECT_EQ(field.Width(), 120);
  EXPECT_EQ(ComboControl()->FieldRect().Width(), 110);
  EXPECT_FALSE(ComboControl()->ButtonRect().IsEmpty());
  gui::CaptureToFile(*form, "bars-toolbar-fields");
  find->SetWidth(160);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(FindControl()->FieldRect().Width(), 160);
}

TEST_F(BarValueControls, EnterCommitsTheWholeTextAndCountsAUse) {
  ClickAt(Centre(FindControl()->FieldRect()));
  ASSERT_TRUE(FindControl()->Editing());
  HWND w = FindControl()->Window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetFocus(), w);
  // Longer than any fixed read-back buffer.
  std::string text(300, 'a');
  text += "-end";
  Type(w, text);
  EXPECT_EQ(find->CurText(), text);
  EXPECT_TRUE(changes.empty());
  int uses = findLink->UseCount;
  Post(w, WM_KEYDOWN, VK_RETURN);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], text);
  EXPECT_EQ(find->Text(), text);
  EXPECT_EQ(findLink->UseCount, uses + 1);
  EXPECT_FALSE(FindControl()->Editing());
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_EQ(GetFocus(), memo->Handle());  // the focus goes back where it was
}

TEST_F(BarValueControls, TabCommitsWithoutCountingAndEscDropsTheTyping) {
  struct Case {
    WORD Key;
    bool Commits, Counts;
  } cases[] = {{VK_TAB, true, false}, {VK_ESCAPE, false, false}};
  for (const Case& c : cases) {
    find->SetText("old");
    changes.clear();
    ClickAt(Centre(FindControl()->FieldRect()));
    ASSERT_TRUE(FindControl()->Editing()) << c.Key;
    HWND w = FindControl()->Window();
    EXPECT_EQ(find->CurText(), "old");  // the field starts with the item's text
    Post(w, WM_KEYDOWN, VK_END);
    Type(w, "er");
    int uses = findLink->UseCount;
    Post(w, WM_KEYDOWN, c.Key);
    EXPECT_FALSE(FindControl()->Editing()) << c.Key;
    EXPECT_EQ(find->Text(), c.Commits ? "older" : "old") << c.Key;
    EXPECT_EQ(changes.size(), c.Commits ? 1u : 0u) << c.Key;
    EXPECT_EQ(findLink->UseCount, uses + (c.Counts ? 1 : 0)) << c.Key;
  }
}

TEST_F(BarValueControls, KeysTypedThroughTheSystemReachTheField) {
  ClickAt(Centre(FindControl()->FieldRect()));
  ASSERT_TRUE(FindControl()->Editing());
  for (WORD k : {'C', 'S', 'S'}) gui::SendInputKey(k);
  gui::PumpUntilIdle(300);
  gui::SendInputKey(VK_RETURN);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(find->Text(), "css");
}

TEST_F(BarValueControls, TheListOpensFromTheButtonAndAClickChooses) {
  ClickAt(Centre(ComboControl()->ButtonRect()));
  ASSERT_TRUE(ComboControl()->Editing());
  ASSERT_TRUE(ComboControl()->DroppedDown());
  ASSERT_TRUE(ListShowing());
  // Below the field, at its left edge, eight entries high with a scroll bar for the ten strings.
  RECT lr;
  GetWindowRect(List()->Handle(), &lr);
  TPoint fieldOnScreen = Bar()->ClientToScreen({ComboControl()->FieldRect().Left, ComboControl()->FieldRect().Bottom});
  EXPECT_EQ(lr.left, fieldOnScreen.X);
  EXPECT_EQ(lr.top, fieldOnScreen.Y);
  EXPECT_GT(GetWindowLongA(List()->Handle(), GWL_STYLE) & WS_VSCROLL, 0);
  gui::CaptureToFile(*List(), "bars-combo-list");
  // Typing keeps the list in step: "fo" picks Foo and scrolls it to the top without selecting it;
  // "foo" is its string (case aside) and selects it.
  Type(ComboControl()->Window(), "fo");
  EXPECT_EQ(ComboControl()->CurIndex(), 1);
  EXPECT_EQ(List()->ItemIndex(), -1);
  EXPECT_EQ(List()->TopIndex(), 1);
  Type(ComboControl()->Window(), "o");
  EXPECT_EQ(List()->ItemIndex(), 1);
  Type(ComboControl()->Window(), "x");
  EXPECT_EQ(ComboControl()->CurIndex(), 1);  // "foox" shares as much with Foo as with Foobar
  EXPECT_EQ(List()->ItemIndex(), -1);
  // A click on the third entry chooses it.
  TRect third = List()->ItemRect(2);
  gui::Click(*List(), Centre(third));
  gui::PumpUntilIdle(300);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Foobar");
  EXPECT_FALSE(ListShowing());
  EXPECT_FALSE(ComboControl()->Editing());
  ASSERT_FALSE(comboChanges.empty());
  EXPECT_EQ(comboChanges.back(), "Foobar");
}

TEST_F(BarValueControls, ArrowKeysMoveThroughTheStringsAndEnterSetsTheIndex) {
  combo->SetItemIndex(0);
  ClickAt(Centre(ComboControl()->EditRect()));
  ASSERT_TRUE(ComboControl()->Editing());
  EXPECT_FALSE(ComboControl()->DroppedDown());
  HWND w = ComboControl()->Window();
  Post(w, WM_KEYDOWN, VK_DOWN);
  Post(w, WM_KEYDOWN, VK_DOWN);
  Post(w, WM_KEYDOWN, VK_UP);
  EXPECT_EQ(ComboControl()->CurIndex(), 1);
  EXPECT_EQ(combo->CurText(), "Foo");
  EXPECT_EQ(combo->ItemIndex(), 0);  // not yet committed
  Post(w, WM_KEYDOWN, VK_RETURN);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Text(), "Foo");
  // With the list open the keys move the list's selection; Enter takes it.
  ClickAt(Centre(ComboControl()->ButtonRect()));
  ASSERT_TRUE(ListShowing());
  w = ComboControl()->Window();
  Post(w, WM_KEYDOWN, VK_NEXT);
  EXPECT_EQ(List()->ItemIndex(), 8);
  Post(w, WM_KEYDOWN, VK_RETURN);
  EXPECT_FALSE(ListShowing());
  EXPECT_EQ(combo->ItemIndex(), 8);
  EXPECT_EQ(combo->Text(), "Verdana");
}

TEST_F(BarValueControls, EscClosesTheListFirstAndAPressElsewhereClosesIt) {
  ClickAt(Centre(ComboControl()->ButtonRect()));
  ASSERT_TRUE(ListShowing());
  Post(ComboControl()->Window(), WM_KEYDOWN, VK_ESCAPE);
  EXPECT_FALSE(ListShowing());
  EXPECT_TRUE(ComboControl()->Editing());
  Post(ComboControl()->Window(), WM_KEYDOWN, VK_F4);
  ASSERT_TRUE(ListShowing());
  // A real press on the form, away from the field and the list.
  gui::SendInputClick(form->ClientToScreen({400, 200}));
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(ListShowing());
  EXPECT_FALSE(ComboControl()->DroppedDown());
}

// The list opened by a real press takes the mouse: the press dragged into the list and released on an
// entry chooses it; a plain click on the button leaves the list open for a later choice.
TEST_F(BarValueControls, APressOnTheButtonDraggedIntoTheListChoosesWhereItIsReleased) {
  TPoint button = Bar()->ClientToScreen(Centre(ComboControl()->ButtonRect()));
  gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, button);
  gui::PumpUntilIdle(300);
  ASSERT_TRUE(ListShowing());
  EXPECT_EQ(GetCapture(), List()->Handle());
  EXPECT_TRUE(List()->Tracking());
  TPoint third = List()->ClientToScreen(Centre(List()->ItemRect(2)));
  gui::SendInputMouse(0, {third.X, third.Y - 1});
  gui::PumpUntilIdle(200);
  gui::SendInputMouse(0, third);
  gui::PumpUntilIdle(200);
  EXPECT_FALSE(List()->Tracking());
  EXPECT_EQ(List()->ItemIndex(), 2);
  gui::SendInputMouse(MOUSEEVENTF_LEFTUP, third);
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(ListShowing());
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "Foobar");
  EXPECT_NE(GetCapture(), List()->Handle());

  // Pressed and released on the button: the list stays open and gives the mouse back.
  gui::SendInputClick(button);
  gui::PumpUntilIdle(300);
  ASSERT_TRUE(ListShowing());
  EXPECT_FALSE(List()->Tracking());
  EXPECT_NE(GetCapture(), List()->Handle());
  TPoint fifth = List()->ClientToScreen(Centre(List()->ItemRect(4)));
  gui::SendInputClick(fifth);
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(ListShowing());
  EXPECT_EQ(combo->Text(), "Helvetica");
}

// A combo in a drop-down menu: choosing from its list closes the menus with it.
TEST_F(BarValueControls, AChoiceFromTheListOfAComboInAMenuClosesTheMenus) {
  TgxBar* menuBar = AddMainMenuBar(*manager);
  auto* tools = new TgxBarSubItem(form.get());
  tools->SetCaption("&Tools");
  auto* face = new TgxBarCombo(form.get());
  face->SetCaption("&Face");
  face->SetWidth(110);
  for (const char* s : {"Arial", "Courier", "Georgia"}) face->Items().Add(s);
  tools->ItemLinks().AddItem(face);
  menuBar->ItemLinks().AddItem(tools);
  menuBar->SetVisible(true);
  gui::PumpUntilIdle(300);
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->ItemLinks().BarControl());
  ASSERT_NE(bar, nullptr);
  gui::SendInputClick(bar->ClientToScreen(Centre(menuBar->ItemLinks().Items(0)->ItemRect)));
  gui::PumpUntil([&] { return tools->ItemLinks().BarControl() != nullptr; }, 2000);
  gui::PumpUntilIdle(200);
  auto* menu = dynamic_cast<TCustomgxBarControl*>(tools->ItemLinks().BarControl());
  ASSERT_NE(menu, nullptr);
  auto* field = dynamic_cast<TgxBarComboControl*>(tools->ItemLinks().Items(0)->Control());
  ASSERT_NE(field, nullptr);
  gui::SendInputClick(menu->ClientToScreen(Centre(field->ButtonRect())));
  gui::PumpUntilIdle(300);
  auto* list = static_cast<TgxBarDropDownListBox*>(face->ListBox());
  ASSERT_TRUE(list && list->HandleAllocated() && IsWindowVisible(list->Handle()));
  gui::CaptureWithPopupToFile(*menu, list->Handle(), "bars-menu-combo-list");
  gui::SendInputClick(list->ClientToScreen(Centre(list->ItemRect(1))));
  gui::PumpUntil([&] { return tools->ItemLinks().BarControl() == nullptr; }, 2000);
  EXPECT_EQ(face->Text(), "Courier");
  EXPECT_FALSE(IsWindowVisible(list->Handle()));
  EXPECT_EQ(tools->ItemLinks().BarControl(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
}

// The list's scroll bar: ten strings, eight rows, so the top entry goes from 0 to 2 and no further;
// the bar's thumb follows the top entry.
TEST_F(BarValueControls, TheListScrollsByEntriesAndPagesWithinItsEnd) {
  ClickAt(Centre(ComboControl()->ButtonRect()));
  ASSERT_TRUE(ListShowing());
  HWND list = List()->Handle();
  const struct {
    const char* what;
    int from;
    WORD code;
    int want;
  } cases[] = {
      {"line on", 0, SB_LINEDOWN, 1},
      {"line on at the end", 2, SB_LINEDOWN, 2},
      {"line back", 2, SB_LINEUP, 1},
      {"line back at the start", 0, SB_LINEUP, 0},
      {"page on stops at the end", 0, SB_PAGEDOWN, 2},
      {"page back stops at the start", 1, SB_PAGEUP, 0},
      {"end", 0, SB_BOTTOM, 2},
      {"start", 2, SB_TOP, 0},
      {"end of scrolling moves nothing", 1, SB_ENDSCROLL, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    List()->SetTopIndex(c.from);
    SendMessageA(list, WM_VSCROLL, MAKEWPARAM(c.code, 0), 0);
    EXPECT_EQ(List()->TopIndex(), c.want);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), c.want);
  }
  EXPECT_TRUE(ListShowing());

  // The thumb dragged by the mouse to the bottom of the bar, then back to the top (just past the
  // bar's ends: much further, the system puts the thumb back where it was taken).
  List()->SetTopIndex(0);
  gui::PumpUntilIdle(100);
  SCROLLBARINFO bar{};
  bar.cbSize = sizeof bar;
  ASSERT_TRUE(GetScrollBarInfo(list, OBJID_VSCROLL, &bar));
  const int x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
  const int thumb = bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2;
  std::vector<int> seen;
  auto drag = [&](int fromY, int toY) {
    gui::RunSteps({[&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, {x, fromY}); },
                   [&] { gui::SendInputMouse(0, {x, (fromY + toY) / 2}); },
                   [&] { gui::SendInputMouse(0, {x, toY}); },
                   [&] { seen.push_back(List()->TopIndex()); },
                   [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {x, toY}); }});
  };
  drag(thumb, bar.rcScrollBar.bottom + 5);
  EXPECT_EQ(seen, std::vector<int>{2});  // already while the thumb is held
  EXPECT_EQ(List()->TopIndex(), 2);
  EXPECT_TRUE(ListShowing());
  ASSERT_TRUE(GetScrollBarInfo(list, OBJID_VSCROLL, &bar));
  drag(bar.rcScrollBar.top + (bar.xyThumbTop + bar.xyThumbBottom) / 2, bar.rcScrollBar.top - 5);
  EXPECT_EQ(List()->TopIndex(), 0);
  EXPECT_TRUE(ListShowing());
}

TEST_F(BarValueControls, AReadOnlyComboShowsItsTextButNeverDropsDown) {
  combo->SetItemIndex(4);
  combo->SetReadOnly(true);
  gui::PumpUntilIdle(200);
  ClickAt(Centre(ComboControl()->ButtonRect()));
  EXPECT_FALSE(ComboControl()->DroppedDown());
  EXPECT_FALSE(ListShowing());
  if (ComboControl()->Editing()) {
    HWND w = ComboControl()->Window();
    Post(w, WM_KEYDOWN, VK_F4);
    EXPECT_FALSE(ListShowing());
    Type(w, "zz");
    EXPECT_EQ(combo->CurText(), "Helvetica");  // read-only field
    Post(w, WM_KEYDOWN, VK_ESCAPE);
  }
  EXPECT_EQ(combo->Text(), "Helvetica");
}

TEST_F(BarValueControls, ADisabledFieldDoesNotStartEditing) {
  find->SetEnabled(false);
  gui::PumpUntilIdle(200);
  ClickAt(Centre(FindControl()->FieldRect()));
  EXPECT_FALSE(FindControl()->Editing());
}

TEST_F(BarValueControls, AFieldFreedWhileEditedGivesTheFocusBack) {
  ClickAt(Centre(FindControl()->FieldRect()));
  ASSERT_TRUE(FindControl()->Editing());
  delete find;
  find = nullptr;
  gui::PumpUntilIdle(300);
  EXPECT_EQ(GetFocus(), memo->Handle());
}

// A field inside a drop-down menu: a click edits it where it stands, the keys typed go to the field
// (not to the menu's accelerators), Enter commits and closes the menus, Esc gives the keys back to the
// still open menu.
TEST_F(BarValueControls, AFieldInADropDownMenuIsEditedWhereItStands) {
  TgxBar* menuBar = AddMainMenuBar(*manager);
  auto* tools = new TgxBarSubItem(form.get());
  tools->SetCaption("&Tools");
  auto* go = new TgxBarButton(form.get());
  go->SetCaption("&Go");
  int goes = 0;
  go->OnClick = [&](TObject*) { ++goes; };
  auto* zoom = new TgxBarEdit(form.get());
  zoom->SetCaption("&Zoom");
  zoom->SetText("100");
  tools->ItemLinks().AddItem(go);
  TgxBarItemLink* zoomLink = tools->ItemLinks().AddItem(zoom);
  menuBar->ItemLinks().AddItem(tools);
  menuBar->SetVisible(true);
  gui::PumpUntilIdle(300);
  auto* bar = dynamic_cast<TCustomgxBarControl*>(menuBar->ItemLinks().BarControl());
  ASSERT_NE(bar, nullptr);
  auto openMenu = [&]() -> TCustomgxBarControl* {
    gui::SendInputClick(bar->ClientToScreen(Centre(menuBar->ItemLinks().Items(0)->ItemRect)));
    gui::PumpUntil([&] { return tools->ItemLinks().BarControl() != nullptr; }, 2000);
    gui::PumpUntilIdle(200);
    return dynamic_cast<TCustomgxBarControl*>(tools->ItemLinks().BarControl());
  };
  TCustomgxBarControl* menu = openMenu();
  ASSERT_NE(menu, nullptr);
  auto* field = dynamic_cast<TgxBarEditControl*>(zoomLink->Control());
  ASSERT_NE(field, nullptr);
  gui::SendInputClick(menu->ClientToScreen(Centre(field->FieldRect())));
  gui::PumpUntilIdle(300);
  ASSERT_TRUE(field->Editing());
  EXPECT_EQ(GetFocus(), field->Window());
  EXPECT_EQ(GetParent(field->Window()), menu->Handle());
  EXPECT_EQ(tools->ItemLinks().BarControl(), menu);  // the menu stays open
  gui::CaptureToFile(*menu, "bars-menu-field-editing");

  for (WORD k : {static_cast<WORD>(VK_END), static_cast<WORD>('5'), static_cast<WORD>('G')}) gui::SendInputKey(k);
  gui::PumpUntilIdle(300);
  EXPECT_EQ(zoom->CurText(), "1005g");
  EXPECT_EQ(goes, 0);  // G was typed, not the menu's accelerator
  // The mouse passing over another entry leaves the field being edited.
  TPoint goCentre = menu->ClientToScreen(Centre(tools->ItemLinks().Items(0)->ItemRect));
  SetCursorPos(goCentre.X, goCentre.Y);
  gui::PumpUntilIdle(300);
  EXPECT_TRUE(field->Editing());

  int uses = zoomLink->UseCount;
  gui::SendInputKey(VK_RETURN);
  gui::PumpUntil([&] { return tools->ItemLinks().BarControl() == nullptr; }, 2000);
  EXPECT_EQ(zoom->Text(), "1005g");
  EXPECT_EQ(zoomLink->UseCount, uses + 1);
  EXPECT_EQ(tools->ItemLinks().BarControl(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(GetFocus(), memo->Handle());

  // Esc drops the typing; the menu, still open, has the keys again.
  menu = openMenu();
  ASSERT_NE(menu, nullptr);
  field = dynamic_cast<TgxBarEditControl*>(zoomLink->Control());
  ASSERT_NE(field, nullptr);
  gui::SendInputClick(menu->ClientToScreen(Centre(field->FieldRect())));
  gui::PumpUntilIdle(300);
  ASSERT_TRUE(field->Editing());
  gui::SendInputKey('X');
  gui::SendInputKey(VK_ESCAPE);
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(field->Editing());
  EXPECT_EQ(zoom->Text(), "1005g");
  ASSERT_EQ(tools->ItemLinks().BarControl(), menu);
  gui::SendInputKey('G');
  gui::PumpUntil([&] { return goes > 0; }, 2000);
  EXPECT_EQ(goes, 1);
}

}  // namespace
