// The tree list's customizing window under Xvfb, driven by the system's mouse input: headers and
// band captions dragged onto it are hidden and listed there, entries dragged back into the panels
// are shown where they land, and closing the window (or the tree's form) ends customizing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "classlib/Forms.h"
#include "grids/TreeListControl.h"

namespace {

// Fixture: a form holding a tree of two bands, Property and Remarks, with three columns and three
// rows; Note alone sits in Remarks. The hide, show and end handlers append to events, so each test
// can compare the exact notifications a drag or a close produced, in order.
class TreeCustomizingTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 340);
    tree = new TgxTreeList(form.get());
    tree->SetName("Tree");
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 520, 280);
    // Columns and rows are built between BeginUpdate and EndUpdate, and the handlers are attached
    // only after that, so building records nothing and events starts empty.
    tree->BeginUpdate();
    tree->Bands().Add();
    tree->Bands().Items(0)->SetCaption("Property");
    tree->Bands().Items(1)->SetCaption("Remarks");
    const char* captions[] = {"Name", "Value", "Note"};
    for (int i = 0; i < 3; ++i) {
      TgxTreeListColumn* c = tree->CreateColumn();
      c->SetCaption(captions[i]);
      c->SetWidth(110);
      // Only column 2 moves to band 1, so Name and Value share band 0. That is why Value, once
      // shown again, reports BandIndex 0.
      if (i == 2) c->SetBandIndex(1);
    }
    tree->SetShowBands(true);
    tree->SetShowGrid(true);
    const char* rows[][3] = {{"font", "", "shorthand"}, {"color", "red", ""}, {"margin", "0 auto", "centres"}};
    for (auto& row : rows) {
      TgxTreeListNode* n = tree->Add();
      for (int i = 0; i < 3; ++i) n->SetStrings(i, row[i]);
    }
    tree->EndUpdate();
    // Tests compare the whole vector, so an extra or repeated notification fails as surely as a
    // missing one.
    tree->OnHideHeader = [this](TObject*, TgxTreeListColumn* c) { events.push_back("hide " + c->Caption()); };
    tree->OnShowHeader = [this](TObject*, TgxTreeListColumn* c, int, int, int) {
      events.push_back("show " + c->Caption());
    };
    tree->OnHideBand = [this](TObject*, TgxTreeListBand* b) { events.push_back("hide band " + b->Caption()); };
    tree->OnShowBand = [this](TObject*, TgxTreeListBand* b, int) { events.push_back("show band " + b->Caption()); };
    tree->OnEndColumnsCustomizing = [this](TObject* sender) {
      EXPECT_EQ(sender, tree);
      events.push_back("end");
    };
    // Synthesized system input goes to whatever is on screen, so the form is brought forward and
    // the tree focused first. PumpUntilIdle lets the show and paint messages run so Layout()
    // matches the drawn geometry.
    form->Show();
    SetForegroundWindow(form->Handle());
    tree->SetFocus();
    gui::PumpUntilIdle();
  }
  // A client point of a window on the screen.
  static TPoint Screen(HWND window, TPoint p) {
    POINT s{p.X, p.Y};
    ClientToScreen(window, &s);
    return {s.x, s.y};
  }
  // HeaderOf gives a negative slot for a column without a header, such as a hidden one. The EXPECT
  // then fails the test, and a default point is returned instead of indexing out of range.
  TPoint OnHeader(int column) {
    TgxTreeListLayout L = tree->Layout();
    const int h = L.HeaderOf(column);
    EXPECT_GE(h, 0);
    if (h < 0) return {};
    const TRect r = L.Headers[static_cast<size_t>(h)].Rect;
    return Screen(tree->Handle(), {r.Left + 20, (r.Top + r.Bottom) / 2});
  }
  // The index counts visible bands in layout order, not band numbers: after Property is hidden, 0
  // is Remarks. There is no range check, so callers must stay below Layout().Bands.size().
  TPoint OnBand(int visibleBand) {
    TgxTreeListLayout L = tree->Layout();
    const TRect r = L.Bands[static_cast<size_t>(visibleBand)].Rect;
    return Screen(tree->Handle(), {r.Left + 30, (r.Top + r.Bottom) / 2});
  }
  // CustomizingForm() is used without a check, so List, OnEntry, InsideCustomizing and Entries are
  // only valid while customizing; once the window closes it returns null.
  TgxTreeListCustomizeList& List() { return tree->CustomizingForm()->List(); }
  TPoint OnEntry(int index) {
    const TRect r = List().ItemRect(index);
    return Screen(List().Handle(), {r.Left + 20, (r.Top + r.Bottom) / 2});
  }
  // The point is horizontally centred and 6 pixels above the bottom of the list's client area;
  // drops meant to land on the window itself use it.
  TPoint InsideCustomizing() {
    RECT r;
    GetClientRect(List().Handle(), &r);
    return Screen(List().Handle(), {r.right / 2, r.bottom - 6});
  }
  // Press at from, move past the drag distance, go to to in two steps and let go, as a hand would.
  static void Drag(TPoint from, TPoint to) {
    // The first step places the pointer with no button, so the press starts exactly at from. Each
    // step is a separate lambda handed to gui::RunSteps.
    gui::RunSteps({[=] { gui::SendInputMouse(0, from); },
                   [=] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, from); },
                   [=] { gui::SendInputMouse(0, {from.X + 8, from.Y + 8}); },
                   [=] { gui::SendInputMouse(0, {(from.X + to.X) / 2, (from.Y + to.Y) / 2}); },
                   [=] { gui::SendInputMouse(0, to); },
                   [=] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    // Band entries get a "band " prefix so a band and a column with the same caption stay apart;
    // the order is the list's own.
    for (const TgxCustomizingItem& item : List().Items()) out.push_back((item.Band ? "band " : "") + item.Caption);
    return out;
  }
  // The form owns the tree, so resetting form destroys both windows together.
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
  std::vector<std::string> events;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(TreeCustomizingTest, TheWindowListsWhatIsHiddenAndLeavesTheKeyboardToTheTree) {
  // Set before opening; checked below as a client height of 4 × ItemHeight.
  tree->SetCustomizingRowCount(4);
  // Value is hidden before customizing starts, so the window's first list already holds it.
  tree->Columns(1)->SetVisible(false);
  EXPECT_FALSE(tree->IsCustomizing());
  tree->ColumnsCustomizing();
  ASSERT_TRUE(tree->IsCustomizing());
  TgxTreeListCustomizeForm* window = tree->CustomizingForm();
  ASSERT_NE(window, nullptr);
  gui::PumpUntilIdle();
  EXPECT_TRUE(IsWindowVisible(window->Handle()));
  // A tool window of the tree's form, which keeps the focus.
  EXPECT_EQ(GetWindow(window->Handle(), GW_OWNER), form->Handle());
  EXPECT_TRUE(GetWindowLongPtrA(window->Handle(), GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  EXPECT_EQ(GetFocus(), tree->Handle());
  char caption[64] = {};
  GetWindowTextA(window->Handle(), caption, sizeof caption);
  EXPECT_STREQ(caption, "Customize");
  // CustomizingRowCount rows of entries.
  EXPECT_EQ(List().ClientHeight(), 4 * List().ItemHeight());
  EXPECT_EQ(Entries(), Strings{"Value"});
  // It follows the tree: what is hidden by code shows up, what is shown goes.
  tree->Bands().Items(1)->SetVisible(false);
  tree->Columns(1)->SetVisible(true);
  tree->Columns(0)->SetVisible(false);
  gui::PumpUntilIdle();
  // Only Remarks and Name are hidden now; Value, shown again, has left the list, and here the band
  // entry comes first.
  EXPECT_EQ(Entries(), (Strings{"band Remarks", "Name"}));
  // A column or band that may not be customized is not offered.
  tree->Columns(0)->DisableCustomizing = true;
  tree->Bands().Items(1)->SetDisableCustomizing(true);
  // Checked without pumping: the list reflects the flags at once.
  EXPECT_TRUE(Entries().empty());
  tree->Columns(0)->DisableCustomizing = false;
  // Restored so the saved image shows both entries.
  tree->Bands().Items(1)->SetDisableCustomizing(false);
  gui::CaptureWindowToFile(window->Handle(), "treelist-customizing-window");
  // Opening it again keeps the one window.
  tree->ColumnsCustomizing();
  EXPECT_EQ(tree->CustomizingForm(), window);
  // Hiding and showing by code, and opening twice, fire none of the handlers.
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeCustomizingTest, AHeaderDraggedOntoTheWindowIsHiddenAndDraggedBackIsShown) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  Drag(OnHeader(1), InsideCustomizing());
  // The drop finishes the header drag, leaving no drag state behind.
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_FALSE(tree->Columns(1)->Visible());
  EXPECT_EQ(Entries(), Strings{"Value"});
  EXPECT_EQ(events, Strings{"hide Value"});
  gui::CaptureWindowToFile(tree->CustomizingForm()->Handle(), "treelist-customizing-hidden-column");
  // Back in front of Name: the first column of the first band again.
  TPoint name = OnHeader(0);
  // OnHeader gives Name's left edge + 20; minus 15 leaves Left + 5, still in Name's header near
  // its left edge, so Value is inserted before Name.
  Drag(OnEntry(0), {name.X - 15, name.Y});
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_TRUE(tree->Columns(1)->Visible());
  EXPECT_EQ(tree->Columns(1)->BandIndex(), 0);
  EXPECT_EQ(tree->Columns(1)->ColIndex(), 0);
  EXPECT_EQ(tree->Columns(0)->ColIndex(), 1);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(events, (Strings{"hide Value", "show Value"}));
  // No mouse capture is left over after the drop.
  EXPECT_EQ(GetCapture(), nullptr);
  gui::CaptureToFile(*form, "treelist-customizing-shown-again");
}

TEST_F(TreeCustomizingTest, AnEntryDroppedOutsideTheHeaderPanelStaysHidden) {
  tree->Columns(2)->SetVisible(false);
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  TgxTreeListLayout L = tree->Layout();
  // 40 pixels right and 30 below the top-left of the rows area, well away from the header panel.
  const TPoint rows = Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30});
  Drag(OnEntry(0), rows);
  EXPECT_FALSE(tree->Columns(2)->Visible());
  // Dropped back onto the window itself: nothing either.
  Drag(OnEntry(0), InsideCustomizing());
  EXPECT_FALSE(tree->Columns(2)->Visible());
  // Neither drop changed the list.
  EXPECT_EQ(Entries(), Strings{"Note"});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
}

TEST_F(TreeCustomizingTest, ABandDraggedOntoTheWindowIsHiddenAndDraggedBackIsShown) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  Drag(OnBand(0), InsideCustomizing());
  EXPECT_FALSE(tree->Bands().Items(0)->Visible());
  EXPECT_EQ(Entries(), Strings{"band Property"});
  // The layout holds visible bands only, so one remains.
  EXPECT_EQ(tree->Layout().Bands.size(), 1u);
  // Back after Remarks, the one band shown: right of its middle.
  TgxTreeListLayout L = tree->Layout();
  const TRect remarks = L.Bands[0].Rect;
  // Remarks' right edge − 10 is right of its middle, so Property goes after it; the band order
  // swaps, and Items(1) is now Property.
  Drag(OnEntry(0), Screen(tree->Handle(), {remarks.Right - 10, (remarks.Top + remarks.Bottom) / 2}));
  ASSERT_TRUE(tree->Bands().Items(1)->Visible());
  EXPECT_EQ(tree->Bands().Items(0)->Caption(), "Remarks");
  EXPECT_EQ(tree->Bands().Items(1)->Caption(), "Property");
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(events, (Strings{"hide band Property", "show band Property"}));
  gui::CaptureToFile(*form, "treelist-customizing-band-back");
}

TEST_F(TreeCustomizingTest, WhileCustomizingADropOutsideHidesButNeverTheLastColumn) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  TgxTreeListLayout L = tree->Layout();
  const TPoint rows = Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30});
  // While customizing, a header dropped on the rows is hidden; Note goes first.
  Drag(OnHeader(2), rows);
  EXPECT_FALSE(tree->Columns(2)->Visible());
  Drag(OnHeader(1), rows);
  EXPECT_FALSE(tree->Columns(1)->Visible());
  // Name is the last one shown.
  Drag(OnHeader(0), rows);
  EXPECT_TRUE(tree->Columns(0)->Visible());
  // Note was hidden before Value yet is listed after it, so the list follows column order, not the
  // order of hiding.
  EXPECT_EQ(Entries(), (Strings{"Value", "Note"}));
}

TEST_F(TreeCustomizingTest, ClosingTheWindowEndsCustomizingOnce) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  HWND window = tree->CustomizingForm()->Handle();
  // The close button of its caption.
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  gui::PumpUntilIdle();
  EXPECT_FALSE(tree->IsCustomizing());
  EXPECT_EQ(tree->CustomizingForm(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(events, Strings{"end"});
  // Ending again with nothing open fires no second "end".
  tree->EndColumnsCustomizing();
  EXPECT_EQ(events, Strings{"end"});
  // Without the window a drop outside hides nothing (no aoExtCustomizing).
  TgxTreeListLayout L = tree->Layout();
  // Same rows-area point as the earlier tests.
  Drag(OnHeader(1), Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30}));
  EXPECT_TRUE(tree->Columns(1)->Visible());
  // Ended by code, the same.
  tree->ColumnsCustomizing();
  // No pump between opening and ending; "end" is still fired once.
  tree->EndColumnsCustomizing();
  gui::PumpUntilIdle();
  EXPECT_EQ(events, (Strings{"end", "end"}));
}

TEST_F(TreeCustomizingTest, EscapeEndsADragFromTheWindowAndTheColumnStaysHidden) {
  // Value is hidden, so the list's entry 0 is Value, which is why DraggedColumn reports 1.
  tree->Columns(1)->SetVisible(false);
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  const TPoint from = OnEntry(0), to = OnHeader(0);
  // The steps stop before the button release, so the drag is still live for the checks that
  // follow.
  gui::RunSteps({[=] { gui::SendInputMouse(0, from); },
                 [=] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, from); },
                 [=] { gui::SendInputMouse(0, {from.X + 8, from.Y + 8}); },
                 [=] { gui::SendInputMouse(0, to); }});
  ASSERT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  EXPECT_EQ(tree->DraggedColumn(), 1);
  EXPECT_EQ(GetCapture(), tree->Handle());
  gui::SendInputKey(VK_ESCAPE);
  gui::PumpUntilIdle();
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  // Releasing over Name's header after Escape must not drop: the drag is already over.
  gui::RunSteps({[=] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  EXPECT_FALSE(tree->Columns(1)->Visible());
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeCustomizingTest, TheTreesFormClosedWithTheWindowOpen) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  HWND window = tree->CustomizingForm()->Handle();
  // Destroying the form destroys the tree with it, and the customizing window must go too.
  form.reset();
  gui::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(window));
}
