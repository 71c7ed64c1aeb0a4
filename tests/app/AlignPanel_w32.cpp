// The docking split panel and its dock site on a real form: docking, floating, resizing by the
// splitter strip, closing, and docking again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "app/widgets/AlignPanel.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"

namespace {

// The press and the first move go together: the caption's drag check waits for mouse input alone,
// so a step between them would never run.
void PressAndMove(TPoint at, TPoint to) {
  INPUT in[] = {gui::MouseInputAt(MOUSEEVENTF_LEFTDOWN, at), gui::MouseInputAt(0, to)};
  SendInput(2, in, sizeof(INPUT));
}

// A key of the system's input, left to whatever loop runs (the harness's key helper pumps itself,
// which would hand the key past the drag's own loop).
void PressKeyUnpumped(WORD key) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = key;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof(INPUT));
}

class AlignPanelTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 640, 420);
    form->SetColor(clBtnFace);
    site = new TkqAlignPanelDockSite(form.get());
    site->SetParent(form.get());
    site->SetBounds(400, 0, 200, 300);
    site->SetAlign(TAlign::alRight);
    panel = NewPanel("Inspector");
  }
  void TearDown() override { form.reset(); }
  TkqAlignPanel* NewPanel(const std::string& caption) {
    auto* p = new TkqAlignPanel(form.get());
    p->SetFormCaption(caption);
    p->SetColor(clWindow);
    p->UnDockWidth = 180;
    p->UnDockHeight = 150;
    return p;
  }
  void Show() {
    form->Show();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  TkqAlignPanelDockSite* site = nullptr;
  TkqAlignPanel* panel = nullptr;
};

}  // namespace

TEST_F(AlignPanelTest, APaneDocksUndocksResizesAndDocksAgain) {
  std::vector<std::string> events;
  site->OnAddPanel = [&](TObject*, TkqAlignPanelDockSite*, TkqAlignPanel* p) { events.push_back("add " + p->FormCaption()); };
  site->OnRemovePanel = [&](TObject*, TkqAlignPanelDockSite*, TkqAlignPanel* p) {
    events.push_back("remove " + p->FormCaption());
  };
  Show();
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  EXPECT_EQ(panel->HostDockSite(), site);
  EXPECT_EQ(panel->Align(), TAlign::alClient);
  EXPECT_FALSE(panel->SplitVisible()) << "the only panel fills the site";
  EXPECT_TRUE(panel->CaptionBar()->Visible());
  EXPECT_EQ(panel->Caption(), "");
  gui::CaptureToFile(*form, "align-panel-docked");

  // Floated by a double click on the caption bar.
  gui::DoubleClick(*panel->CaptionBar(), {20, 6});
  gui::PumpUntilIdle();
  ASSERT_TRUE(panel->Floating());
  TFloatDockForm* host = FloatHost(*panel);
  EXPECT_EQ(host->Caption(), "Inspector");
  EXPECT_EQ(panel->Caption(), "Inspector");
  EXPECT_FALSE(panel->CaptionBar()->Visible());
  EXPECT_EQ(host->ClientWidth(), 180);
  EXPECT_EQ(host->ClientHeight(), 150);
  EXPECT_TRUE(site->Collapsed()) << "no panel left in the site";
  EXPECT_EQ(site->Width(), 0);
  gui::CaptureToFile(*host, "align-panel-floating");

  // Resized while floating, then docked again: the site takes its remembered width back.
  host->SetBounds(host->Left(), host->Top(), host->Width() + 40, host->Height() + 30);
  gui::PumpUntilIdle();
  EXPECT_EQ(panel->Width(), 220);
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  EXPECT_FALSE(panel->Floating());
  EXPECT_FALSE(site->Collapsed());
  EXPECT_EQ(site->Width(), 200);
  EXPECT_EQ(panel->Width(), site->ClientWidth());
  EXPECT_TRUE(panel->CaptionBar()->Visible());
  EXPECT_EQ(events, (std::vector<std::string>{"add Inspector", "remove Inspector", "add Inspector"}));
}

TEST_F(AlignPanelTest, DraggingTheCaptionFloatsThePaneAndDroppingTheWindowOnASiteDocksIt) {
  Show();
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  gui::MouseDown(*panel->CaptionBar(), {20, 6});
  gui::MouseMove(*panel->CaptionBar(), {10, 40});
  gui::MouseMove(*panel->CaptionBar(), {-250, 80});  // over the form, away from any site
  gui::MouseUp(*panel->CaptionBar(), {-250, 80});
  gui::PumpUntilIdle();
  ASSERT_TRUE(panel->Floating());

  // The floating window let go over the site after a move. The site is folded away; its drop
  // frame opens to its remembered width, leftward for a site at the right edge.
  TFloatDockForm* host = FloatHost(*panel);
  EXPECT_TRUE(site->Collapsed());
  TPoint over = site->ClientToScreen({-20, 0});
  EXPECT_TRUE(site->DockFrameRect().Contains({over.X, over.Y + 5}));
  SetCursorPos(over.X, over.Y + 5);
  host->SetBounds(over.X, over.Y, host->Width(), host->Height());
  SendMessageA(host->Handle(), WM_EXITSIZEMOVE, 0, 0);
  gui::PumpUntilIdle();
  EXPECT_FALSE(panel->Floating());
  EXPECT_EQ(panel->HostDockSite(), site);
}

TEST_F(AlignPanelTest, TheFloatingWindowDraggedByItsCaptionShowsWhereItWouldGoAndGoesThereWhenLetGo) {
  Show();
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  gui::DoubleClick(*panel->CaptionBar(), {20, 6});
  gui::PumpUntilIdle();
  ASSERT_TRUE(panel->Floating());
  TFloatDockForm* host = FloatHost(*panel);
  RECT before;
  GetWindowRect(host->Handle(), &before);
  TPoint grab{before.left + 40, before.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYSMCAPTION) / 2};
  ASSERT_EQ(SendMessageA(host->Handle(), WM_NCHITTEST, 0, MAKELPARAM(grab.X, grab.Y)), HTCAPTION);
  TRect siteFrame = site->DockFrameRect();
  TPoint overSite{(siteFrame.Left + siteFrame.Right) / 2, (siteFrame.Top + siteFrame.Bottom) / 2};
  TPoint away{grab.X - 60, grab.Y + 50};
  ASSERT_FALSE(siteFrame.Contains(away));
  TRect frameAway, frameOverSite;
  RECT during{};
  // Moved away, over the site and back, then let go: the window stays put until the release.
  gui::RunSteps({[&] { gui::SendInputMouse(0, grab); },
             [&] { PressAndMove(grab, {grab.X - 20, grab.Y + 20}); },
             [&] { gui::SendInputMouse(0, away); },
             [&] {
               frameAway = host->DragFrame();
               GetWindowRect(host->Handle(), &during);
             },
             [&] { gui::SendInputMouse(0, overSite); },
             [&] { frameOverSite = host->DragFrame(); },
             [&] { gui::SendInputMouse(0, away); },
             [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, away); }});
  int w = before.right - before.left, h = before.bottom - before.top;
  EXPECT_EQ(frameAway, Bounds(before.left - 60, before.top + 50, w, h));
  EXPECT_EQ(during.left, before.left);
  EXPECT_EQ(during.top, before.top);
  EXPECT_EQ(frameOverSite, siteFrame);
  EXPECT_TRUE(host->DragFrame().IsEmpty());
  RECT after;
  GetWindowRect(host->Handle(), &after);
  EXPECT_EQ(after.left, before.left - 60);
  EXPECT_EQ(after.top, before.top + 50);
  ASSERT_TRUE(panel->Floating());

  // Esc gives up the drag: nothing moves.
  grab = {grab.X - 60, grab.Y + 50};
  gui::RunSteps({[&] { gui::SendInputMouse(0, grab); },
             [&] { PressAndMove(grab, {grab.X + 30, grab.Y + 30}); },
             [&] { gui::SendInputMouse(0, overSite); },
             [&] { PressKeyUnpumped(VK_ESCAPE); },
             [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, overSite); }});
  ASSERT_TRUE(panel->Floating()) << "Esc gave the drag up";
  GetWindowRect(host->Handle(), &before);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);

  // Let go over the site: the pane docks there. (Pressed a little aside, so that the system does not
  // take the press for the second half of a double click.)
  grab.X += 12;
  gui::RunSteps({[&] { gui::SendInputMouse(0, grab); },
             [&] { PressAndMove(grab, {grab.X + 30, grab.Y + 30}); },
             [&] { gui::SendInputMouse(0, overSite); },
             [&] { gui::SendInputMouse(MOUSEEVENTF_LEFTUP, overSite); }});
  gui::PumpUntilIdle();
  EXPECT_FALSE(panel->Floating());
  EXPECT_EQ(panel->HostDockSite(), site);
}

TEST_F(AlignPanelTest, TwoPanelsShareTheSiteAndHidingTheLastCollapsesIt) {
  auto* second = NewPanel("Preview");
  Show();
  panel->DockInto(*site);
  second->DockInto(*site);
  gui::PumpUntilIdle();
  EXPECT_EQ(site->DockedCount(), 2);
  EXPECT_EQ(panel->Align(), TAlign::alClient);
  EXPECT_EQ(second->Align(), TAlign::alBottom);
  EXPECT_EQ(second->Height(), site->ClientHeight() / 2);
  EXPECT_TRUE(second->SplitVisible());
  EXPECT_EQ(second->SplitPosition(), TkqAlignPanelSplitPos::kqspTop);
  gui::CaptureToFile(*form, "align-panel-two");

  int hidden = 0;
  panel->OnHide = [&](TObject*) { ++hidden; };
  panel->Hide();
  gui::PumpUntilIdle();
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(second->Align(), TAlign::alClient) << "the visible panel takes the whole site";
  second->Hide();
  gui::PumpUntilIdle();
  EXPECT_TRUE(site->Collapsed());
  EXPECT_EQ(site->Width(), 0);
  second->Show();
  gui::PumpUntilIdle();
  EXPECT_FALSE(site->Collapsed());
  EXPECT_EQ(site->Width(), 200);
}

TEST_F(AlignPanelTest, AResizedSiteKeepsEachPanelsShare) {
  auto* second = NewPanel("Preview");
  Show();
  panel->DockInto(*site);
  second->DockInto(*site);
  gui::PumpUntilIdle();
  // A quarter of the site for the lower panel, then the window grows and shrinks.
  second->SetHeight(site->Height() / 4);
  gui::PumpUntilIdle();
  int before = site->Height();
  ASSERT_NEAR(second->Height() * 100.0 / before, 25.0, 1.0);
  struct Case {
    int FormHeight;
  } cases[] = {{700}, {300}, {420}};
  for (const Case& c : cases) {
    form->SetHeight(c.FormHeight);
    gui::PumpUntilIdle();
    ASSERT_NE(site->Height(), before) << c.FormHeight;
    EXPECT_NEAR(second->Height() * 100.0 / site->Height(), 25.0, 1.5) << c.FormHeight;
    EXPECT_EQ(panel->Height() + second->Height(), site->ClientHeight()) << c.FormHeight;
    before = site->Height();
  }
  // Never below a caption's height and a little.
  form->SetHeight(120);
  gui::PumpUntilIdle();
  EXPECT_GE(second->Height(), AlignPanelCaptionHeight() + 4);
}

TEST_F(AlignPanelTest, TheSplitterStripResizesWithinItsLimits) {
  panel->SetParent(form.get());
  panel->SetBounds(0, 0, 200, 300);
  panel->SetAlignAndSplit(TAlign::alLeft);
  int resized = 0;
  panel->OnSplitResized = [&](TObject*) { ++resized; };
  Show();
  ASSERT_EQ(panel->SplitPosition(), TkqAlignPanelSplitPos::kqspRight);
  TPanel* strip = panel->SplitterStrip();
  ASSERT_TRUE(strip->Visible());
  EXPECT_EQ(strip->Width(), 4);
  EXPECT_EQ(strip->Cursor(), crHSplit);

  gui::MouseDown(*strip, {2, 100});
  gui::MouseMove(*strip, {52, 100});
  gui::MouseUp(*strip, {52, 100});
  EXPECT_EQ(panel->Width(), 250);
  EXPECT_EQ(resized, 1);

  gui::MouseDown(*strip, {2, 100});
  gui::MouseMove(*strip, {-400, 100});
  gui::MouseUp(*strip, {-400, 100});
  EXPECT_EQ(panel->Width(), 40) << "never narrower than 40";

  panel->SetAlignAndSplit(TAlign::alClient);
  EXPECT_FALSE(strip->Visible());
}

TEST_F(AlignPanelTest, CloseButtonMenuAndDisallowedUndocking) {
  Show();
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  TRect close = panel->CloseButtonRect();
  TPoint mid{(close.Left + close.Right) / 2, (close.Top + close.Bottom) / 2};
  // Released outside the pressed button: the panel stays.
  gui::MouseDown(*panel->CaptionBar(), mid);
  gui::MouseUp(*panel->CaptionBar(), {5, 5});
  EXPECT_TRUE(panel->Visible());
  gui::Click(*panel->CaptionBar(), mid);
  EXPECT_FALSE(panel->Visible());
  panel->Show();
  gui::PumpUntilIdle();

  panel->CloseFromMenu();
  EXPECT_FALSE(panel->Visible());
  panel->Show();
  gui::PumpUntilIdle();

  panel->SetAllowUndock(false);
  gui::DoubleClick(*panel->CaptionBar(), {20, 6});
  gui::PumpUntilIdle();
  EXPECT_FALSE(panel->Floating()) << "undocking is off";
}

namespace {

// A dock drag by the caption tells its start once, when the mouse has moved far enough; a click
// without a move starts none.
TEST_F(AlignPanelTest, ACaptionDragTellsItsStartOnce) {
  Show();
  panel->DockInto(*site);
  gui::PumpUntilIdle();
  std::vector<std::string> starts;
  panel->OnStartDock = [&](TObject* sender, TDragObject*& object) {
    starts.push_back(std::string(sender == panel ? "panel" : "other") + (object && object->Source == panel ? " dragged" : ""));
  };
  int ends = 0;
  panel->OnEndDock = [&](TObject*) { ++ends; };
  // A click, and a press that moves less than the drag threshold.
  gui::Click(*panel->CaptionBar(), {20, 6});
  Sleep(GetDoubleClickTime() + 50);
  gui::MouseDown(*panel->CaptionBar(), {20, 6});
  gui::MouseMove(*panel->CaptionBar(), {22, 7});
  gui::MouseUp(*panel->CaptionBar(), {22, 7});
  gui::PumpUntilIdle();
  EXPECT_TRUE(starts.empty());
  EXPECT_FALSE(panel->Floating());
  Sleep(GetDoubleClickTime() + 50);
  // Dragged out: one start, however far the mouse goes, then the end where it floats.
  gui::MouseDown(*panel->CaptionBar(), {20, 6});
  gui::MouseMove(*panel->CaptionBar(), {10, 40});
  gui::MouseMove(*panel->CaptionBar(), {-250, 80});
  gui::MouseUp(*panel->CaptionBar(), {-250, 80});
  gui::PumpUntilIdle();
  EXPECT_EQ(starts, std::vector<std::string>{"panel dragged"});
  EXPECT_TRUE(panel->Floating());
  EXPECT_EQ(ends, 1);
}

}  // namespace
