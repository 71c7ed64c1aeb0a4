// A bar's settings changed while its window is on screen: the frame, the entries and the dock follow
// at once; a bar docks only in a dock of its own manager; and a change of the manager's images
// reaches the buttons drawn from them.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "bars/BarControls.h"
#include "bars/BarCustomize.h"
#include "bars/BarDockControl.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/ImgList.h"

namespace {

class BarSetters : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(60, 60, 520, 340, "Bar settings");
    manager = new TgxBarManager(form.get());
    tools = manager->Bars().Add();
    tools->SetCaption("Tools");
    for (const char* caption : {"&Cut", "C&opy", "&Paste"}) tools->ItemLinks().AddItem(Button(caption));
    form->Show();
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    HideCustomizingForm();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarButton* Button(const std::string& caption) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    return b;
  }
  void ShowDocked(TgxBarDockingStyle side) {
    tools->SetDockingStyle(side);
    tools->SetVisible(true);
    gui::PumpUntilIdle();
    ASSERT_NE(Window(), nullptr);
  }
  TgxBarControl* Window() const { return dynamic_cast<TgxBarControl*>(tools->Control()); }
  // What the frame takes of the window: the window's width and height less the client area's.
  SIZE FrameOf(TgxBarControl& w) const {
    RECT wr, cr;
    GetWindowRect(w.Handle(), &wr);
    GetClientRect(w.Handle(), &cr);
    return {(wr.right - wr.left) - cr.right, (wr.bottom - wr.top) - cr.bottom};
  }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar* tools = nullptr;
};

}  // namespace

TEST_F(BarSetters, TheFrameFollowsTheBorderAndTheSizeGripAtOnce) {
  ShowDocked(dsBottom);
  TgxBarControl& w = *Window();
  const SIZE bordered = FrameOf(w);
  EXPECT_GT(bordered.cx, 0) << "a single border takes room on both sides";
  // Without a border, at the bottom: the size grip takes its strip at the right end.
  tools->SetBorderStyle(TgxBarBorderStyle::bbsNone);
  EXPECT_EQ(FrameOf(w).cx, GetSystemMetrics(SM_CXHSCROLL));
  tools->SetSizeGrip(false);
  EXPECT_EQ(FrameOf(w).cx, 0);
  tools->SetSizeGrip(true);
  EXPECT_EQ(FrameOf(w).cx, GetSystemMetrics(SM_CXHSCROLL));
  tools->SetBorderStyle(TgxBarBorderStyle::bbsSingle);
  EXPECT_EQ(FrameOf(w).cx, bordered.cx);
  EXPECT_EQ(FrameOf(w).cy, bordered.cy);
  gui::CaptureToFile(*form, "bar-setters-frame");
}

TEST_F(BarSetters, RestSpaceAndTheMarkLayTheBarOutAgainAtOnce) {
  ShowDocked(dsTop);
  TgxBarControl& w = *Window();
  const int natural = w.Width();
  TgxDockControl* dock = w.Dock();
  ASSERT_NE(dock, nullptr);
  ASSERT_LT(natural, dock->ClientWidth() - 40);
  tools->SetUseRestSpace(true);
  EXPECT_GE(w.Left() + w.Width(), dock->ClientWidth() - 2) << "the bar reaches the end of its row";
  tools->SetUseRestSpace(false);
  EXPECT_EQ(w.Width(), natural);

  // The mark of the quick-customizing menu goes and comes back with its setting.
  ASSERT_FALSE(w.MarkRect().IsEmpty());
  tools->SetShowMark(false);
  EXPECT_TRUE(w.MarkRect().IsEmpty());
  EXPECT_LT(w.Width(), natural) << "no room is kept for the mark";
  tools->SetShowMark(true);
  EXPECT_FALSE(w.MarkRect().IsEmpty());
  EXPECT_EQ(w.Width(), natural);
}

TEST_F(BarSetters, AVerticalBarTurnsItsCaptionsWhenTold) {
  ShowDocked(dsLeft);
  TgxBarControl& w = *Window();
  const int turnedWidth = w.Width(), turnedHeight = w.Height();
  tools->SetRotateWhenVertical(false);
  gui::PumpUntilIdle();
  EXPECT_GT(w.Width(), turnedWidth) << "captions standing up make the bar wider";
  EXPECT_LT(w.Height(), turnedHeight);
  gui::CaptureToFile(*form, "bar-setters-unturned");
  tools->SetRotateWhenVertical(true);
  gui::PumpUntilIdle();
  EXPECT_EQ(w.Width(), turnedWidth);
  EXPECT_EQ(w.Height(), turnedHeight);
}

TEST_F(BarSetters, AHiddenBarLeavesTheCustomizingListAtOnce) {
  ShowDocked(dsTop);
  ShowCustomizingForm(manager);
  gui::PumpUntilIdle(300);
  TgxBarCustomizingForm* dlg = CustomizingForm();
  ASSERT_NE(dlg, nullptr);
  auto listed = [&] { return dlg->ToolbarList->Items().IndexOf("Tools") >= 0; };
  EXPECT_TRUE(listed());
  tools->SetHidden(true);
  EXPECT_FALSE(listed());
  tools->SetHidden(false);
  EXPECT_TRUE(listed());
}

TEST_F(BarSetters, ABarDocksOnlyInADockOfItsOwnManager) {
  auto otherForm = MakeBarTestForm(80, 420, 400, 200, "Another form");
  auto* otherManager = new TgxBarManager(otherForm.get());
  auto* foreign = new TgxBarDockControl(otherForm.get());
  foreign->SetParent(otherForm.get());
  foreign->SetAlign(TAlign::alTop);
  foreign->SetBarManager(otherManager);
  auto* own = new TgxBarDockControl(form.get());
  own->SetParent(form.get());
  own->SetAlign(TAlign::alBottom);
  own->SetBarManager(manager);
  otherForm->Show();
  ShowDocked(dsTop);

  tools->SetDockControl(foreign, dsTop);
  EXPECT_EQ(tools->DockControl(), nullptr);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(GetParent(Window()->Handle()), manager->EdgeDock(dsTop)->Handle()) << "the bar stays where it was";
  tools->SetDockControl(own, dsBottom);
  EXPECT_EQ(tools->DockControl(), own);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(GetParent(Window()->Handle()), own->Handle());
  tools->SetVisible(false);
  otherForm.reset();
}

// A button laid out while the manager's image list was still empty shows its caption; once the
// list gets its images the button is laid out again with its glyph.
TEST_F(BarSetters, TheButtonsFollowAChangeOfTheManagersImages) {
  auto* images = new TImageList(form.get());
  manager->SetImages(images);
  TgxBarButton* cut = dynamic_cast<TgxBarButton*>(tools->ItemLinks().Items(0)->Item());
  ASSERT_NE(cut, nullptr);
  cut->SetImageIndex(0);
  ShowDocked(dsTop);
  TgxBarItemLink* link = tools->ItemLinks().Items(0);
  const int captionWidth = link->ItemRect.Width();
  const int buttonWidth = manager->SizeMetricsOf().ButtonWidth;
  ASSERT_GT(captionWidth, buttonWidth) << "without an image the caption shows";

  TBitmap strip;
  strip.SetSize(16, 16);
  strip.Canvas().Brush().SetColor(clRed);
  strip.Canvas().FillRect(Rect(0, 0, 16, 16));
  images->Add(strip);
  gui::PumpUntilIdle();
  EXPECT_LE(link->ItemRect.Width(), buttonWidth + 1);
  TBitmap shot;
  gui::CaptureToBitmap(*Window(), shot);
  const TPoint mid{(link->ItemRect.Left + link->ItemRect.Right) / 2, (link->ItemRect.Top + link->ItemRect.Bottom) / 2};
  EXPECT_EQ(gui::PixelOf(shot, mid.X, mid.Y) & 0xFFFFFF, static_cast<TColor>(0x0000FF)) << "the glyph is drawn";

  // The list taken away: the caption comes back.
  manager->SetImages(nullptr);
  gui::PumpUntilIdle();
  EXPECT_EQ(link->ItemRect.Width(), captionWidth);
}

// Renamed while the dialog is open (the manager in design mode): the group list shows the new name
// at once.
TEST_F(BarSetters, RenamedGroupsAndItemsShowInTheOpenDialog) {
  auto* group = new TgxBarGroup(form.get(), manager);
  group->SetName("Editing");
  TgxBarItem* cut = tools->ItemLinks().Items(0)->Item();
  cut->SetName("btnCut");
  group->Add(cut);
  manager->SetDesignMode(true);
  ShowCustomizingForm(manager);
  gui::PumpUntilIdle(300);
  TgxBarCustomizingForm* dlg = CustomizingForm();
  ASSERT_NE(dlg, nullptr);
  ASSERT_NE(dlg->GroupList, nullptr);
  ASSERT_EQ(dlg->GroupList->Items().Count(), 1);
  EXPECT_EQ(dlg->GroupList->Items().Get(0), "Editing");
  group->SetName("Clipboard");
  EXPECT_EQ(dlg->GroupList->Items().Get(0), "Clipboard");
  HideCustomizingForm();
  manager->SetDesignMode(false);
}

namespace {

// The glyph of a button comes from the manager's lists: the hot list while the mouse is over the
// button, the large list with large icons (under the mouse too), the plain list otherwise. Each list
// here holds one glyph of its own colour; the mouse is the system's.
TEST_F(BarSetters, TheHotAndLargeImagesAreDrawnWhereTheyApply) {
  auto solid = [&](int size, TColor colour) {
    auto* list = new TImageList(form.get());
    list->SetSize(size, size);
    TBitmap glyph;
    glyph.SetSize(size, size);
    glyph.Canvas().Brush().SetColor(colour);
    glyph.Canvas().FillRect(Rect(0, 0, size, size));
    list->Add(glyph);
    return list;
  };
  const TColor plain = static_cast<TColor>(0x0000FF), hot = static_cast<TColor>(0x00C000), large = static_cast<TColor>(0xFF0000);
  manager->SetImages(solid(16, plain));
  manager->SetHotImages(solid(16, hot));
  manager->SetLargeImages(solid(32, large));
  for (int i = 0; i < 3; ++i)
    if (auto* b = dynamic_cast<TgxBarButton*>(tools->ItemLinks().Items(i)->Item())) b->SetImageIndex(0);
  ShowDocked(dsTop);
  const TPoint aside = form->ClientToScreen({form->ClientWidth() - 20, form->ClientHeight() - 20});
  const struct {
    bool largeIcons, underMouse;
    TColor colour;
    const char* shot;
  } cases[] = {{false, false, plain, "bars-images-plain"},
               {false, true, hot, "bars-images-hot"},
               {true, false, large, "bars-images-large"},
               {true, true, large, "bars-images-large-hot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    manager->SetLargeIcons(c.largeIcons);
    gui::SendInputMouse(0, aside);
    gui::PumpUntilIdle(200);
    ASSERT_NE(Window(), nullptr);
    TgxBarItemLink* link = tools->ItemLinks().Items(1);
    const TRect r = link->ItemRect;
    EXPECT_GE(r.Width(), c.largeIcons ? 32 : 16);
    const TPoint mid{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    if (c.underMouse) {
      gui::SendInputMouse(0, Window()->ClientToScreen({mid.X + 1, mid.Y + 1}));
      gui::SendInputMouse(0, Window()->ClientToScreen(mid));
      gui::PumpUntil([&] { return Window()->SelectedControl() == link->Control(); }, 2000);
      gui::PumpUntilIdle(200);
    }
    TBitmap shot;
    gui::CaptureToBitmap(*Window(), shot);
    gui::CaptureToFile(*Window(), c.shot);
    EXPECT_EQ(gui::PixelOf(shot, mid.X, mid.Y) & 0xFFFFFF, c.colour);
    // The glyph's corners, a few pixels in, have its colour too: it is drawn at its own size.
    const int half = (c.largeIcons ? 32 : 16) / 2 - 3;
    EXPECT_EQ(gui::PixelOf(shot, mid.X - half, mid.Y - half) & 0xFFFFFF, c.colour);
    EXPECT_EQ(gui::PixelOf(shot, mid.X + half, mid.Y + half) & 0xFFFFFF, c.colour);
  }
  gui::SendInputMouse(0, aside);
  manager->SetLargeIcons(false);
}

}  // namespace
