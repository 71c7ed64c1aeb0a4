// Header, band and node drags of the tree list under Xvfb: the customizing window (driven by the
// system's mouse input: headers and band captions dragged onto it are hidden and listed there,
// entries dragged back into the panels are shown where they land, closing it ends customizing), the
// side scroll while a header is held near an edge, and the pictures that follow the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TreeListFixture.h"
#include "classlib/Forms.h"
#include "grids/TreeListControl.h"

namespace {

class TreeHeaderDragTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 340);
    tree = new TgxTreeList(form.get());
    tree->SetName("Tree");
    tree->SetParent(form.get());
    tree->SetBounds(8, 8, 520, 280);
    tree->BeginUpdate();
    AddThreeColumnsInTwoBands(*tree);
    // A short window at the tree's lower right, clear of its panels.
    tree->SetCustomizingRowCount(6);
    const char* rows[][3] = {{"font", "", "shorthand"}, {"color", "red", ""}, {"margin", "0 auto", "centres"}};
    for (auto& row : rows) AddNode(*tree, nullptr, {row[0], row[1], row[2]});
    tree->EndUpdate();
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
  TPoint OnHeader(int column) {
    TgxTreeListLayout L = tree->Layout();
    const int h = L.HeaderOf(column);
    EXPECT_GE(h, 0);
    if (h < 0) return {};
    const TRect r = L.Headers[static_cast<size_t>(h)].Rect;
    return Screen(tree->Handle(), {r.Left + 20, (r.Top + r.Bottom) / 2});
  }
  TPoint OnBand(int visibleBand) {
    TgxTreeListLayout L = tree->Layout();
    const TRect r = L.Bands[static_cast<size_t>(visibleBand)].Rect;
    return Screen(tree->Handle(), {r.Left + 30, (r.Top + r.Bottom) / 2});
  }
  TgxTreeListCustomizeList& List() { return tree->CustomizingForm()->List(); }
  TPoint OnEntry(int index) {
    const TRect r = List().ItemRect(index);
    return Screen(List().Handle(), {r.Left + 20, (r.Top + r.Bottom) / 2});
  }
  TPoint InsideCustomizing() {
    RECT r;
    GetClientRect(List().Handle(), &r);
    return Screen(List().Handle(), {r.right / 2, r.bottom - 6});
  }
  // Press at from, move past the drag distance, go to to in two steps and let go, as a hand would.
  static void Drag(TPoint from, TPoint to) {
    gui::RunSteps({[=] { gui::SendInputMouse(0, from); },
                   [=] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, from); },
                   [=] { gui::SendInputMouse(0, {from.X + 8, from.Y + 8}); },
                   [=] { gui::SendInputMouse(0, {(from.X + to.X) / 2, (from.Y + to.Y) / 2}); },
                   [=] { gui::SendInputMouse(0, to); },
                   [=] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> out;
    for (const TgxCustomizingItem& item : List().Items()) out.push_back((item.Band ? "band " : "") + item.Caption);
    return out;
  }
  // Pixels of colour c inside r of a capture.
  static int Count(const TBitmap& shot, TRect r, TColor c) {
    int n = 0;
    for (int y = std::max(0, r.Top); y < std::min(shot.Height(), r.Bottom); ++y)
      for (int x = std::max(0, r.Left); x < std::min(shot.Width(), r.Right); ++x) n += gui::PixelOf(shot, x, y) == c;
    return n;
  }
  static int Differing(const TBitmap& a, const TBitmap& b, TRect r = {0, 0, 1 << 20, 1 << 20}) {
    int n = 0;
    for (int y = std::max(0, r.Top); y < std::min({a.Height(), b.Height(), r.Bottom}); ++y)
      for (int x = std::max(0, r.Left); x < std::min({a.Width(), b.Width(), r.Right}); ++x)
        n += gui::PixelOf(a, x, y) != gui::PixelOf(b, x, y);
    return n;
  }
  // Bands and columns wider than the tree: it scrolls sideways.
  void Widen() {
    tree->BeginUpdate();
    tree->Bands().Items(0)->SetWidth(600);
    tree->Bands().Items(1)->SetWidth(300);
    for (int i = 0; i < 3; ++i) tree->Columns(i)->SetWidth(300);
    tree->EndUpdate();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  TgxTreeList* tree = nullptr;
  std::vector<std::string> events;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(TreeHeaderDragTest, TheWindowListsWhatIsHiddenAndLeavesTheKeyboardToTheTree) {
  tree->SetCustomizingRowCount(4);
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
  EXPECT_EQ(Entries(), (Strings{"band Remarks", "Name"}));
  // A column or band that may not be customized is not offered.
  tree->Columns(0)->DisableCustomizing = true;
  tree->Bands().Items(1)->SetDisableCustomizing(true);
  EXPECT_TRUE(Entries().empty());
  tree->Columns(0)->DisableCustomizing = false;
  tree->Bands().Items(1)->SetDisableCustomizing(false);
  gui::CaptureWindowToFile(window->Handle(), "treelist-customizing-window");
  // Opening it again keeps the one window.
  tree->ColumnsCustomizing();
  EXPECT_EQ(tree->CustomizingForm(), window);
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeHeaderDragTest, AHeaderDraggedOntoTheWindowIsHiddenAndDraggedBackIsShown) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  Drag(OnHeader(1), InsideCustomizing());
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_FALSE(tree->Columns(1)->Visible());
  EXPECT_EQ(Entries(), Strings{"Value"});
  EXPECT_EQ(events, Strings{"hide Value"});
  gui::CaptureWindowToFile(tree->CustomizingForm()->Handle(), "treelist-customizing-hidden-column");
  // Back in front of Name: the first column of the first band again (and first in the list).
  TgxTreeListColumn* name = tree->Columns(0);
  TgxTreeListColumn* value = tree->Columns(1);
  const TPoint onName = OnHeader(0);
  Drag(OnEntry(0), {onName.X - 15, onName.Y});
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_TRUE(value->Visible());
  EXPECT_EQ(value->BandIndex(), 0);
  EXPECT_EQ(value->ColIndex(), 0);
  EXPECT_EQ(name->ColIndex(), 1);
  EXPECT_EQ(tree->Columns(0), value);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(events, (Strings{"hide Value", "show Value"}));
  EXPECT_EQ(GetCapture(), nullptr);
  gui::CaptureToFile(*form, "treelist-customizing-shown-again");
}

TEST_F(TreeHeaderDragTest, AnEntryDroppedOutsideTheHeaderPanelStaysHidden) {
  tree->Columns(2)->SetVisible(false);
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  TgxTreeListLayout L = tree->Layout();
  const TPoint rows = Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30});
  Drag(OnEntry(0), rows);
  EXPECT_FALSE(tree->Columns(2)->Visible());
  // Dropped back onto the window itself: nothing either.
  Drag(OnEntry(0), InsideCustomizing());
  EXPECT_FALSE(tree->Columns(2)->Visible());
  EXPECT_EQ(Entries(), Strings{"Note"});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
}

TEST_F(TreeHeaderDragTest, ABandDraggedOntoTheWindowIsHiddenAndDraggedBackIsShown) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  Drag(OnBand(0), InsideCustomizing());
  EXPECT_FALSE(tree->Bands().Items(0)->Visible());
  EXPECT_EQ(Entries(), Strings{"band Property"});
  EXPECT_EQ(tree->Layout().Bands.size(), 1u);
  // Back after Remarks, the one band shown: right of its middle.
  TgxTreeListLayout L = tree->Layout();
  const TRect remarks = L.Bands[0].Rect;
  Drag(OnEntry(0), Screen(tree->Handle(), {remarks.Right - 10, (remarks.Top + remarks.Bottom) / 2}));
  ASSERT_TRUE(tree->Bands().Items(1)->Visible());
  EXPECT_EQ(tree->Bands().Items(0)->Caption(), "Remarks");
  EXPECT_EQ(tree->Bands().Items(1)->Caption(), "Property");
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(events, (Strings{"hide band Property", "show band Property"}));
  gui::CaptureToFile(*form, "treelist-customizing-band-back");
}

TEST_F(TreeHeaderDragTest, WhileCustomizingADropOutsideHidesButNeverTheLastColumn) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  TgxTreeListLayout L = tree->Layout();
  const TPoint rows = Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30});
  Drag(OnHeader(2), rows);
  EXPECT_FALSE(tree->Columns(2)->Visible());
  Drag(OnHeader(1), rows);
  EXPECT_FALSE(tree->Columns(1)->Visible());
  // Name is the last one shown.
  Drag(OnHeader(0), rows);
  EXPECT_TRUE(tree->Columns(0)->Visible());
  EXPECT_EQ(Entries(), (Strings{"Value", "Note"}));
}

TEST_F(TreeHeaderDragTest, ClosingTheWindowEndsCustomizingOnce) {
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
  tree->EndColumnsCustomizing();
  EXPECT_EQ(events, Strings{"end"});
  // Without the window a drop outside hides nothing (no aoExtCustomizing).
  TgxTreeListLayout L = tree->Layout();
  Drag(OnHeader(1), Screen(tree->Handle(), {L.Rows.Left + 40, L.Rows.Top + 30}));
  EXPECT_TRUE(tree->Columns(1)->Visible());
  // Ended by code, the same.
  tree->ColumnsCustomizing();
  tree->EndColumnsCustomizing();
  gui::PumpUntilIdle();
  EXPECT_EQ(events, (Strings{"end", "end"}));
}

TEST_F(TreeHeaderDragTest, EscapeEndsADragFromTheWindowAndTheColumnStaysHidden) {
  tree->Columns(1)->SetVisible(false);
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  const TPoint from = OnEntry(0), to = OnHeader(0);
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
  gui::RunSteps({[=] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, to); }});
  EXPECT_FALSE(tree->Columns(1)->Visible());
  EXPECT_TRUE(events.empty());
}

TEST_F(TreeHeaderDragTest, TheTreesFormClosedWithTheWindowOpen) {
  tree->ColumnsCustomizing();
  gui::PumpUntilIdle();
  HWND window = tree->CustomizingForm()->Handle();
  form.reset();
  gui::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(TreeHeaderDragTest, AHeaderHeldNearAnEdgeScrollsTheColumnsStepByStep) {
  Widen();
  tree->SetLeftCoord(100000);
  const int most = tree->LeftCoord();
  tree->SetLeftCoord(0);
  ASSERT_GT(most, 64);
  std::vector<int> steps;
  tree->OnChangeLeftCoord = [&](TObject*) { steps.push_back(tree->LeftCoord()); };
  TgxTreeListLayout L = tree->Layout();
  const TgxLayoutHeader name = L.Headers[static_cast<size_t>(L.HeaderOf(0))];
  const int y = (name.Rect.Top + name.Rect.Bottom) / 2;
  gui::MouseDown(*tree, {name.Rect.Left + 30, y});
  gui::MouseMove(*tree, {name.Rect.Left + 50, y});
  ASSERT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  // Arriving near the right edge moves nothing yet: the timer does, 32 pixels a step, to the end.
  gui::MouseMove(*tree, {L.Client.Right - 4, y});
  EXPECT_EQ(tree->LeftCoord(), 0);
  EXPECT_TRUE(gui::PumpUntil([&] { return tree->LeftCoord() == most; }, 5000));
  ASSERT_GE(steps.size(), 2u);
  for (size_t i = 0; i < steps.size(); ++i) {
    const int step = steps[i] - (i ? steps[i - 1] : 0);
    if (i + 1 < steps.size())
      EXPECT_EQ(step, 32) << i;
    else
      EXPECT_TRUE(step > 0 && step <= 32) << step;
  }
  // Near the left edge it goes back to the start.
  gui::MouseMove(*tree, {L.HeaderPanel.Left + 3, y});
  EXPECT_TRUE(gui::PumpUntil([&] { return tree->LeftCoord() == 0; }, 5000));
  // Between the edges it rests.
  gui::MouseMove(*tree, {L.Client.Right / 2, y});
  steps.clear();
  gui::PumpUntil([] { return false; }, 350);
  EXPECT_TRUE(steps.empty());
  // Over the customizing window, even at the edge, nothing scrolls.
  tree->ColumnsCustomizing();
  TgxTreeListCustomizeForm* window = tree->CustomizingForm();
  const TPoint edge = Screen(tree->Handle(), {L.Client.Right - 4, y});
  SetWindowPos(window->Handle(), nullptr, edge.X - 60, edge.Y - 20, 120, 80, SWP_NOZORDER | SWP_NOACTIVATE);
  gui::PumpUntilIdle();
  gui::MouseMove(*tree, {L.Client.Right - 4, y});
  gui::PumpUntil([] { return false; }, 350);
  EXPECT_TRUE(steps.empty());
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
}

TEST_F(TreeHeaderDragTest, ADraggedHeaderCarriesItsPictureAndLeavesNoTrace) {
  TBitmap before;
  gui::CaptureToBitmap(*tree, before);
  TgxTreeListLayout L = tree->Layout();
  const TgxLayoutHeader value = L.Headers[static_cast<size_t>(L.HeaderOf(1))];
  const TgxLayoutHeader name = L.Headers[static_cast<size_t>(L.HeaderOf(0))];
  const int y = (value.Rect.Top + value.Rect.Bottom) / 2;
  gui::MouseDown(*tree, {value.Rect.Left + 30, y});
  gui::MouseMove(*tree, {value.Rect.Left + 50, y});
  ASSERT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
  const TgxDragImage& image = tree->DragImage();
  ASSERT_TRUE(image.Active());
  EXPECT_TRUE(image.Shown());
  EXPECT_EQ(image.Width(), value.Rect.Width());
  EXPECT_EQ(image.Height(), value.Rect.Height());
  EXPECT_EQ(image.HotSpot().X, image.Width() / 2);
  // Over the rows the piece would be hidden: the delete cursor, the picture moved 16 pixels off.
  const TPoint rows{L.Rows.Left + 150, L.Rows.Top + 60};
  gui::MouseMove(*tree, rows);
  EXPECT_EQ(image.Offset().X, 16);
  EXPECT_EQ(image.Offset().Y, 16);
  // Painting under the picture keeps it whole.
  InvalidateRect(tree->Handle(), nullptr, FALSE);
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "treelist-header-drag-picture");
  TBitmap during;
  gui::CaptureToBitmap(*tree, during);
  const TRect picture{rows.X + 16 - image.HotSpot().X, rows.Y + 16 - image.HotSpot().Y,
                      rows.X + 16 - image.HotSpot().X + image.Width(), rows.Y + 16 - image.HotSpot().Y + image.Height()};
  // The system blends the picture into what lies under it: the rows there look different now.
  const TRect inner{picture.Left + 3, picture.Top + 3, picture.Right - 3, picture.Bottom - 3};
  EXPECT_GT(Differing(before, during, inner), inner.Width() * inner.Height() / 3);
  EXPECT_EQ(Count(before, picture, ColorToRGB(tree->HeaderColor)), 0);
  // Back over the header panel, before Name: the drop mark shows, the picture sits on the pointer.
  gui::MouseMove(*tree, {name.Rect.Left + 5, y});
  EXPECT_EQ(image.Offset().X, 0);
  InvalidateRect(tree->Handle(), nullptr, FALSE);
  gui::PumpUntilIdle();
  gui::MouseMove(*tree, {name.Rect.Left + 8, y + 1});
  gui::PressKey(*tree, VK_ESCAPE);
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_FALSE(image.Active());
  // The picture and the mark are gone without a trace.
  gui::PumpUntilIdle();
  TBitmap after;
  gui::CaptureToBitmap(*tree, after);
  EXPECT_EQ(Differing(before, after), 0);
}

// While a header is dragged, two arrows in ArrowsColor point at the drop place from above and below
// its header row; they follow the place, live through repaints, and leave nothing behind.
TEST_F(TreeHeaderDragTest, DropArrowsMarkThePlaceInArrowsColor) {
  struct Case {
    TColor color;
    const char* shot;
  };
  for (const Case& c : {Case{clLime, "treelist-header-drop-arrows"}, Case{TColor(0x0000FF), nullptr}}) {
    SCOPED_TRACE(c.shot ? c.shot : "red");
    tree->ArrowsColor = c.color;
    const TColor rgb = ColorToRGB(c.color);
    gui::PumpUntilIdle();
    TBitmap before;
    gui::CaptureToBitmap(*tree, before);
    ASSERT_EQ(Count(before, {0, 0, 1 << 20, 1 << 20}, rgb), 0);
    TgxTreeListLayout L = tree->Layout();
    const TgxLayoutHeader name = L.Headers[static_cast<size_t>(L.HeaderOf(0))];
    const TgxLayoutHeader value = L.Headers[static_cast<size_t>(L.HeaderOf(1))];
    const TgxLayoutHeader note = L.Headers[static_cast<size_t>(L.HeaderOf(2))];
    const int y = (note.Rect.Top + note.Rect.Bottom) / 2;
    // Each arrow: a one-pixel tip at the place, widening to 9, then a 3-pixel shaft: 37 pixels.
    const int arrowPixels = 1 + 3 + 5 + 7 + 9 + 4 * 3;
    auto expectArrowsAt = [&](int place, const char* where) {
      SCOPED_TRACE(where);
      // At the client's left edge they are pulled in whole.
      const int x = std::max(place, 4);
      TBitmap shot;
      gui::CaptureToBitmap(*tree, shot);
      const int top = value.Rect.Top, bottom = value.Rect.Bottom;
      const TRect above{x - 4, top - 9, x + 5, top}, below{x - 4, bottom, x + 5, bottom + 9};
      EXPECT_EQ(Count(shot, above, rgb), arrowPixels);
      EXPECT_EQ(Count(shot, below, rgb), arrowPixels);
      EXPECT_EQ(Count(shot, {0, 0, 1 << 20, 1 << 20}, rgb), 2 * arrowPixels);
      EXPECT_EQ(gui::PixelOf(shot, x, top - 1), rgb);  // the tips touch the place
      EXPECT_EQ(gui::PixelOf(shot, x, bottom), rgb);
      EXPECT_NE(gui::PixelOf(shot, x - 1, top - 1), rgb);
      EXPECT_EQ(gui::PixelOf(shot, x - 4, top - 5), rgb);  // the heads' widest rows
      EXPECT_EQ(gui::PixelOf(shot, x + 4, bottom + 4), rgb);
    };
    // Note taken into the first band: after Value, then before Name (at the left edge).
    ASSERT_LT(name.Rect.Left, 4);
    gui::MouseDown(*tree, {note.Rect.Left + 30, y});
    gui::MouseMove(*tree, {note.Rect.Left + 50, y});
    ASSERT_EQ(tree->State(), TgxTreeListState::HeaderDragging);
    gui::MouseMove(*tree, {value.Rect.Right - 5, y});
    gui::PumpUntilIdle();
    expectArrowsAt(value.Rect.Right, "after Value");
    if (c.shot) gui::CaptureToFile(*form, c.shot);
    // A repaint under them keeps them whole, not doubled away or painted over.
    InvalidateRect(tree->Handle(), nullptr, FALSE);
    gui::PumpUntilIdle();
    expectArrowsAt(value.Rect.Right, "after a repaint");
    gui::MouseMove(*tree, {name.Rect.Left + 5, y});
    gui::PumpUntilIdle();
    expectArrowsAt(name.Rect.Left, "before Name");
    // Over the rows (the piece would be hidden) there is no place and no arrows.
    gui::MouseMove(*tree, {L.Rows.Left + 150, L.Rows.Top + 60});
    gui::PumpUntilIdle();
    TBitmap none;
    gui::CaptureToBitmap(*tree, none);
    EXPECT_EQ(Count(none, {0, 0, 1 << 20, 1 << 20}, rgb), 0);
    gui::MouseMove(*tree, {value.Rect.Right - 5, y});
    gui::PressKey(*tree, VK_ESCAPE);
    EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
    gui::PumpUntilIdle();
    TBitmap after;
    gui::CaptureToBitmap(*tree, after);
    EXPECT_EQ(Differing(before, after), 0);
  }
}

TEST_F(TreeHeaderDragTest, ADraggedNodeCarriesThePictureOfItsRow) {
  tree->DragMode = TDragMode::dmAutomatic;
  tree->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) { accept = true; };
  gui::PumpUntilIdle();
  TBitmap before;
  gui::CaptureToBitmap(*tree, before);
  TgxTreeListNode* dragged = tree->Items(0);
  const TRect from = tree->GetNodeRowRect(dragged), over = tree->GetNodeRowRect(tree->Items(2));
  auto move = [&](TPoint p) {
    const TPoint s = Screen(tree->Handle(), p);
    SetCursorPos(s.X, s.Y);
    gui::MouseMove(*tree, p);
  };
  move({60, from.Top + 4});
  gui::MouseDown(*tree, {60, from.Top + 4});
  move({120, over.Top + 6});
  ASSERT_EQ(tree->State(), TgxTreeListState::NodeDragging);
  const TgxDragImage& image = tree->DragImage();
  ASSERT_TRUE(image.Active());
  EXPECT_TRUE(image.Shown());
  EXPECT_EQ(image.Width(), tree->GetDragNodeImageWidth());
  EXPECT_EQ(image.Height(), from.Height());
  gui::PumpUntilIdle();
  gui::CaptureToFile(*form, "treelist-node-drag-picture");
  // The picture lies over the rows where the pointer is (blended into them), and leaves with the
  // drop.
  TBitmap during;
  gui::CaptureToBitmap(*tree, during);
  const TPoint at{120 - image.HotSpot().X, over.Top + 6 - image.HotSpot().Y};
  EXPECT_GT(Differing(before, during, {at.X, at.Y, at.X + image.Width(), at.Y + image.Height()}), 50);
  gui::MouseUp(*tree, {120, over.Top + 6});
  EXPECT_EQ(tree->State(), TgxTreeListState::Idle);
  EXPECT_FALSE(image.Active());
}
