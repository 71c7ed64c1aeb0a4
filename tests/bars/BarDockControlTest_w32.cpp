// Docks of the program's own (TgxBarDockControl) and the manager's dock settings, on real windows:
// bars dock into a placeable dock by code and by dragging with the system's mouse, the dock follows
// its alignment, sizes itself by its bars (0 when empty), paints with the colour the settings give
// and draws a sunken frame; a dock or a manager that goes first leaves nothing dangling.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDockControl.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/ExtCtrls.h"
#include "classlib/StdCtrls.h"

namespace {

class BarDockControlTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(60, 60, 560, 380);
    form->SetCaption("Placeable dock");
    form->SetColor(RGBColor(0xC0, 0xD8, 0xF0));
    manager = new TgxBarManager(form.get());
    manager->SetWaitForDockingTime(0);
    dock = new TgxBarDockControl(form.get());
    dock->SetName("MiddleDock");
    dock->SetParent(form.get());
    dock->SetAlign(TAlign::alNone);
    dock->SetBounds(40, 140, 400, 0);
    dock->SetBarManager(manager);
    tools = AddBar("Tools", {"&Cut", "C&opy", "&Paste"});
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    HideCustomizingForm();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBar* AddBar(const char* caption, std::initializer_list<const char*> buttons) {
    TgxBar* bar = manager->Bars().Add();
    bar->SetCaption(caption);
    for (const char* n : buttons) {
      auto* b = new TgxBarButton(form.get());
      b->SetCaption(n);
      bar->ItemLinks().AddItem(b);
    }
    return bar;
  }
  static TgxBarControl* Window(TgxBar* bar) { return dynamic_cast<TgxBarControl*>(bar->Control()); }
  TColor PixelAt(TWinControl& control, TPoint p) {
    TBitmap bmp;
    gui::CaptureToBitmap(control, bmp);
    return gui::PixelOf(bmp, p.X, p.Y);
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBarDockControl* dock = nullptr;
  TgxBar* tools = nullptr;
};

TEST_F(BarDockControlTest, ABarDockedByCodeLiesInThePlaceableDockWhichTakesItsDepth) {
  EXPECT_EQ(dock->Height(), 0) << "an empty dock takes no room";
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  gui::PumpUntilIdle();
  TgxBarControl* w = Window(tools);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Dock(), dock);
  EXPECT_EQ(GetParent(w->Handle()), dock->Handle());
  EXPECT_EQ(dock->Height(), w->Height());
  EXPECT_EQ(dock->Left(), 40) << "the dock stays where the program put it";
  EXPECT_EQ(dock->Top(), 140);
  EXPECT_EQ(dock->Width(), 400);
  // A second bar on a row of its own makes the dock deeper; hiding both empties it again.
  TgxBar* more = AddBar("More", {"&Undo"});
  more->OneOnRow = true;
  more->SetRow(1);
  more->SetDockControl(dock, dsTop);
  more->SetVisible(true);
  gui::PumpUntilIdle();
  EXPECT_EQ(dock->RowCount(), 2);
  EXPECT_EQ(dock->Height(), Window(tools)->Height() + Window(more)->Height());
  tools->SetVisible(false);
  more->SetVisible(false);
  gui::PumpUntilIdle();
  EXPECT_EQ(dock->Height(), 0);
  gui::CaptureToFile(*form, "bars-dock-placeable-empty");
}

TEST_F(BarDockControlTest, ABarDraggedWithTheMouseDocksInThePlaceableDockAndBackByDoubleClick) {
  tools->FloatLeft = form->Left() + 200;
  tools->FloatTop = form->Top() + 260;
  tools->SetDockingStyle(dsNone);
  tools->SetVisible(true);
  gui::PumpUntilIdle();
  TgxBarControl* w = Window(tools);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Dock(), nullptr);
  RECT r;
  GetWindowRect(w->Handle(), &r);
  TRect band = w->FloatingFrame().CaptionBandRect();
  TPoint grab{r.left + band.Left + 24, r.top + (band.Top + band.Bottom) / 2};
  TPoint target = dock->ClientToScreen({120, 0});
  gui::RunSteps({[&] { gui::SendInputMouse(0, grab); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTDOWN, grab); },
                 [&] { gui::SendInputMouse(0, {grab.X + 10, grab.Y - 10}); },
                 [&] { gui::SendInputMouse(0, {target.X, target.Y + 40}); },
                 [&] { gui::SendInputMouse(0, target); },
                 [&] { gui::SendInputMouse(0, {target.X + 1, target.Y}); },
                 [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, {target.X + 1, target.Y}); }},
                100);
  gui::PumpUntilIdle(300);
  w = Window(tools);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Dock(), dock);
  EXPECT_EQ(tools->DockControl(), dock);
  EXPECT_EQ(tools->DockedDockControl, dock);
  EXPECT_EQ(tools->DockingStyle(), dsTop);
  EXPECT_EQ(dock->Height(), w->Height());
  gui::CaptureToFile(*form, "bars-dock-placeable-dragged");

  // Floated by a double click on its grip, and docked back into the same dock by one on its caption.
  PostMessageA(w->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 6));
  gui::PumpUntilIdle(300);
  w = Window(tools);
  ASSERT_EQ(w->Dock(), nullptr);
  EXPECT_EQ(dock->Height(), 0);
  GetWindowRect(w->Handle(), &r);
  band = w->FloatingFrame().CaptionBandRect();
  TPoint caption = w->ScreenToClient({r.left + band.Left + 24, r.top + (band.Top + band.Bottom) / 2});
  PostMessageA(w->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON,
               MAKELPARAM(static_cast<WORD>(caption.X), static_cast<WORD>(caption.Y)));
  gui::PumpUntilIdle(300);
  w = Window(tools);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Dock(), dock);
}

TEST_F(BarDockControlTest, ADockThatRefusesBarsIsPassedOver) {
  dock->AllowDocking = false;
  EXPECT_FALSE(manager->CanDock(tools, dsTop, dock, false));
  dock->AllowDocking = true;
  EXPECT_TRUE(manager->CanDock(tools, dsTop, dock, false));
  // The manager's own refusals are for its edge docks only.
  manager->NotDocking = dsAllStyles;
  EXPECT_TRUE(manager->CanDock(tools, dsTop, dock, false));
  EXPECT_FALSE(manager->CanDock(tools, dsTop, nullptr, true));
}

TEST_F(BarDockControlTest, TheAlignmentGivesTheSideAndTheBarsTurnWithIt) {
  struct Case {
    TAlign align;
    TgxBarDockingStyle style;
    bool vertical;
  };
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  gui::PumpUntilIdle();
  for (Case c : {Case{TAlign::alLeft, dsLeft, true}, Case{TAlign::alBottom, dsBottom, false},
                 Case{TAlign::alRight, dsRight, true}, Case{TAlign::alNone, dsTop, false}}) {
    SCOPED_TRACE(static_cast<int>(c.align));
    dock->SetAlign(c.align);
    gui::PumpUntilIdle(200);
    EXPECT_EQ(dock->DockingStyle(), c.style);
    TgxBarControl* w = Window(tools);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Dock(), dock);
    EXPECT_EQ(w->IsVertical(), c.vertical);
    EXPECT_EQ(tools->DockingStyle(), c.style);
    EXPECT_EQ(tools->DockControl(), dock);
    if (c.vertical) EXPECT_EQ(dock->Width(), w->Width());
    else EXPECT_EQ(dock->Height(), w->Height());
  }
  EXPECT_EQ(DockingStyleOfAlign(TAlign::alClient), dsTop);
  EXPECT_EQ(AlignOfDockingStyle(dsRight), TAlign::alRight);
}

TEST_F(BarDockControlTest, DocksPaintTheColourTheSettingsGive) {
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  TgxBar* edge = AddBar("Edge", {"&Go"});
  edge->SetDockingStyle(dsTop);
  edge->SetVisible(true);
  gui::PumpUntilIdle();
  TgxDockControl* top = manager->EdgeDock(dsTop);
  ASSERT_NE(top, nullptr);
  // The empty right end of each dock's row shows the dock's own colour.
  auto dockPixel = [&](TgxDockControl& d) { return PixelAt(d, {d.ClientWidth() - 3, 2}); };
  TColor face = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
  const TColor pink = RGBColor(0xF0, 0xC0, 0xC8), green = RGBColor(0x80, 0xC0, 0x80);

  // Automatic: the edge docks take the button face, the placeable one its parent's colour.
  EXPECT_TRUE(manager->AutoDockColor());
  EXPECT_EQ(dockPixel(*top), face);
  EXPECT_EQ(dockPixel(*dock), form->Color());

  // A dock colour of the manager's turns the automatic colour off and reaches every dock.
  manager->SetDockColor(pink);
  gui::PumpUntilIdle(200);
  EXPECT_FALSE(manager->AutoDockColor());
  EXPECT_EQ(dockPixel(*top), pink);
  EXPECT_EQ(dockPixel(*dock), pink);
  gui::CaptureToFile(*form, "bars-dock-coloured");

  // A placeable dock with a colour of its own keeps it.
  dock->SetColor(green);
  dock->SetUseOwnColor(true);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(dockPixel(*dock), green);
  EXPECT_EQ(dockPixel(*top), pink);

  manager->SetAutoDockColor(true);
  gui::PumpUntilIdle(200);
  EXPECT_EQ(dockPixel(*top), face);
  EXPECT_EQ(dockPixel(*dock), green);
}

TEST_F(BarDockControlTest, ASunkenBorderFramesTheDocksAndAddsToTheirDepth) {
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  TgxBar* edge = AddBar("Edge", {"&Go"});
  edge->SetDockingStyle(dsTop);
  edge->SetVisible(true);
  gui::PumpUntilIdle();
  TgxDockControl* top = manager->EdgeDock(dsTop);
  auto frame = [](TgxDockControl& d) {
    RECT w, c;
    GetWindowRect(d.Handle(), &w);
    GetClientRect(d.Handle(), &c);
    return (w.right - w.left) - c.right;
  };
  EXPECT_EQ(frame(*top), 0);
  EXPECT_EQ(top->Height(), Window(edge)->Height());

  manager->SetSunkenBorder(true);
  gui::PumpUntilIdle(200);
  for (TgxDockControl* d : {top, static_cast<TgxDockControl*>(dock)}) {
    EXPECT_EQ(frame(*d), 2);
    TgxBarControl* w = d == top ? Window(edge) : Window(tools);
    EXPECT_EQ(d->Height(), w->Height() + 2);
    EXPECT_EQ(d->ClientHeight(), w->Height());
  }
  // The frame's top-left pixel is the shadow of a sunken edge.
  RECT wr;
  GetWindowRect(top->Handle(), &wr);
  HDC screen = GetDC(nullptr);
  COLORREF corner = GetPixel(screen, wr.left, wr.top);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(corner, GetSysColor(COLOR_BTNSHADOW));
  gui::CaptureToFile(*form, "bars-dock-sunken");

  // A dock's own setting wins over the manager's.
  dock->SetSunkenBorder(false);
  gui::PumpUntilIdle(200);
  EXPECT_TRUE(dock->UseOwnSunkenBorder());
  EXPECT_EQ(frame(*dock), 0);
  EXPECT_EQ(dock->Height(), Window(tools)->Height());
  EXPECT_EQ(frame(*top), 2);
}

TEST_F(BarDockControlTest, AnEmptyDockIsThreePixelsDeepAtDesignTimeUnlessZeroIsAllowed) {
  manager->SetDesignMode(true);
  dock->DockSettingsChanged();
  EXPECT_EQ(dock->Height(), 3);
  dock->SetAllowZeroSizeInDesignTime(true);
  EXPECT_EQ(dock->Height(), 0);
  manager->SetDesignMode(false);
}

TEST_F(BarDockControlTest, ADockFreedFirstSendsItsBarsToTheEdgeAndAManagerFreedFirstLeavesTheDockAlone) {
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  gui::PumpUntilIdle();
  ASSERT_EQ(Window(tools)->Dock(), dock);
  delete dock;
  dock = nullptr;
  gui::PumpUntilIdle(300);
  EXPECT_TRUE(manager->PlaceableDocks().empty());
  TgxBarControl* w = Window(tools);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Dock(), manager->EdgeDock(dsTop));
  EXPECT_EQ(tools->DockControl(), nullptr);

  // Now a dock that outlives its manager.
  auto* second = new TgxBarDockControl(form.get());
  EXPECT_EQ(second->Align(), TAlign::alTop) << "a new dock lies along the top";
  second->SetParent(form.get());
  second->SetBounds(10, 200, 300, 0);
  second->SetBarManager(manager);
  tools->SetDockControl(second, dsTop);
  gui::PumpUntilIdle();
  ASSERT_EQ(Window(tools)->Dock(), second);
  delete manager;
  manager = nullptr;
  gui::PumpUntilIdle(300);
  EXPECT_EQ(second->BarManager(), nullptr);
  second->DockSettingsChanged();
  delete second;
}

// Docked by the program, a bar knows where it lies at once, not only after the user moved it: its
// side and dock, its row, whether it is alone there, and its position; and it follows when the dock
// moves it.
TEST_F(BarDockControlTest, ABarDockedByTheProgramRecordsWhereItLies) {
  TgxBar* second = AddBar("Second", {"&Undo", "&Redo"});
  TgxBar* third = AddBar("Third", {"&Find"});
  for (TgxBar* bar : {tools, second}) {
    bar->SetDockingStyle(dsLeft);
    bar->SetDockingStyle(dsTop);
    bar->SetRow(0);
  }
  second->SetDockedLeft(150);
  third->SetDockControl(dock, dsTop);
  third->SetRow(4);  // beyond the rows: it lands in the first free one
  third->SetDockedLeft(60);
  for (TgxBar* bar : {tools, second, third}) bar->SetVisible(true);
  gui::PumpUntilIdle();
  struct Expect {
    TgxBar* Bar;
    TgxDockControl* Dock;
    int Row;
    bool OneOnRow;
  };
  TgxDockControl* top = manager->EdgeDock(dsTop);
  for (Expect e : {Expect{tools, top, 0, false}, Expect{second, top, 0, false}, Expect{third, dock, 0, true}}) {
    SCOPED_TRACE(e.Bar->Caption());
    TgxBarControl* w = Window(e.Bar);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Dock(), e.Dock);
    EXPECT_EQ(e.Bar->Row(), e.Row);
    EXPECT_EQ(e.Bar->OneOnRow, e.OneOnRow);
    EXPECT_EQ(e.Bar->DockedDockingStyle, dsTop);
    EXPECT_EQ(e.Bar->DockedDockControl, e.Dock == top ? nullptr : e.Dock);
    EXPECT_EQ(e.Bar->DockedLeft(), w->Left());
    EXPECT_EQ(e.Bar->DockedTop(), w->Top());
  }
  EXPECT_EQ(Window(second)->Left(), 150);
  // The form narrows until the row no longer fits: the second bar is pushed left, and records it.
  form->SetBounds(form->Left(), form->Top(), Window(tools)->Width() + Window(second)->Width() / 2 + 40, form->Height());
  gui::PumpUntilIdle(300);
  EXPECT_LT(Window(second)->Left(), 150);
  EXPECT_EQ(second->DockedLeft(), Window(second)->Left());
}

// Read back from a stored layout, each bar takes its stored row even when a bar of a lower row comes
// later in the manager's list; no empty row is left over.
TEST_F(BarDockControlTest, ARestoredLayoutPutsEveryBarBackInItsStoredRow) {
  TgxBar* second = AddBar("Second", {"&Undo", "&Redo"});
  TgxBar* third = AddBar("Third", {"&Find"});
  TgxDockControl* top = manager->EdgeDock(dsTop);
  // Designed rows: Third on top, then Second, then Tools; the manager lists them the other way.
  for (auto [bar, row] : {std::pair{third, 0}, std::pair{second, 1}, std::pair{tools, 2}}) {
    bar->SetDockingStyle(dsTop);
    bar->SetRow(row);
    bar->OneOnRow = true;
    bar->SetVisible(true);
  }
  gui::PumpUntilIdle();
  ASSERT_EQ(top->RowCount(), 3);
  ASSERT_EQ(top->RowOf(Window(tools)), 2);
  std::string ini = (std::filesystem::temp_directory_path() / "mv-restored-rows.ini").string();
  std::filesystem::remove(ini);
  manager->StoreInIniFile = true;
  manager->IniFileName = ini;
  manager->SaveLayout();
  // All in one row meanwhile.
  for (TgxBar* bar : {tools, second, third}) {
    bar->OneOnRow = false;
    bar->SetVisible(false);
  }
  for (TgxBar* bar : {tools, second, third}) {
    bar->SetRow(0);
    bar->SetVisible(true);
  }
  gui::PumpUntilIdle();
  ASSERT_EQ(top->RowCount(), 1);
  manager->LoadLayout();
  gui::PumpUntilIdle();
  EXPECT_EQ(top->RowCount(), 3);
  for (auto [bar, row] : {std::pair{third, 0}, std::pair{second, 1}, std::pair{tools, 2}}) {
    SCOPED_TRACE(bar->Caption());
    ASSERT_NE(Window(bar), nullptr);
    EXPECT_EQ(top->RowOf(Window(bar)), row);
    EXPECT_EQ(top->BarsInRow(row), 1);
  }
  EXPECT_LT(Window(third)->Top(), Window(second)->Top());
  EXPECT_LT(Window(second)->Top(), Window(tools)->Top());
  std::filesystem::remove(ini);
}

// While customizing, the form's other controls are disabled, but not a panel that holds a dock of
// the program's own: the bar in that dock takes the customizer's clicks, the panel's other
// controls are disabled with the rest, and everything is enabled again after.
TEST_F(BarDockControlTest, ADockInsideAPanelStaysUsableWhileCustomizing) {
  auto* panel = new TPanel(form.get());
  panel->SetParent(form.get());
  panel->SetBounds(20, 200, 480, 120);
  auto* note = new TEdit(form.get());
  note->SetParent(panel);
  note->SetBounds(10, 80, 120, 22);
  auto* outside = new TEdit(form.get());
  outside->SetParent(form.get());
  outside->SetBounds(20, 20, 120, 22);
  dock->SetParent(panel);
  dock->SetBounds(10, 10, 400, 0);
  tools->SetDockControl(dock, dsTop);
  tools->SetVisible(true);
  gui::PumpUntilIdle();
  ASSERT_NE(Window(tools), nullptr);
  ASSERT_EQ(Window(tools)->Dock(), dock);
  ShowCustomizingForm(manager);
  gui::PumpUntilIdle(300);
  ASSERT_TRUE(manager->IsCustomizing());
  EXPECT_TRUE(IsWindowEnabled(panel->Handle()));
  EXPECT_TRUE(IsWindowEnabled(dock->Handle()));
  EXPECT_FALSE(IsWindowEnabled(note->Handle()));
  EXPECT_FALSE(IsWindowEnabled(outside->Handle()));
  // A real click on the bar's second button selects it for customizing.
  TgxBarItemLink* copy = tools->ItemLinks().Items(1);
  const TRect& r = copy->ItemRect;
  SetForegroundWindow(form->Handle());
  gui::SendInputClick(Window(tools)->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  gui::PumpUntilIdle(300);
  EXPECT_EQ(Window(tools)->SelectedControl(), copy->Control());
  gui::CaptureToFile(*form, "bars-customizing-dock-in-panel");
  HideCustomizingForm();
  gui::PumpUntilIdle(300);
  EXPECT_TRUE(IsWindowEnabled(note->Handle()));
  EXPECT_TRUE(IsWindowEnabled(outside->Handle()));
}

}  // namespace
