// The typed status bar: lock panels following the keys, the timer's rhythm, gauges, auto-fit and
// the monitor library's absence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "app/widgets/StatusBar.h"
#include "classlib/Application.h"
#include "classlib/Forms.h"

namespace {

// Fixture giving each test a fresh form with a 22-pixel-high status bar on it. The bar is created
// with the form as its owner and is never deleted here; TearDown only resets the form.
class StatusBarTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 500, 120);
    // The constructor takes the form as owner, and SetParent places the bar inside the form so it
    // is shown and can be captured with it.
    bar = new TsbStatusBar(form.get());
    bar->SetParent(form.get());
    bar->SetHeight(22);
  }
  void TearDown() override { form.reset(); }
  // Messages are pumped until idle, so layout, auto-fit and the first paint are done before a test
  // reads widths or pixels.
  void Show() {
    form->Show();
    gui::PumpUntilIdle();
  }
  std::unique_ptr<TForm> form;
  TsbStatusBar* bar = nullptr;
};

}  // namespace

// The panel constructor throws unless its owner is the panel collection, and the expected message
// is compared character for character. The display name is the text for a plain panel and the type
// name once the panel is a lock panel.
TEST_F(StatusBarTest, APanelNeedsThePanelCollectionAsOwner) {
  TObject notPanels;
  // The panel is built on the stack with a plain TObject owner, so reaching FAIL means the
  // constructor accepted it.
  try {
    TsbStatusPanel panel(&notPanels);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TsbStatusPanel owner must be TsbStatusPanesls");
  }
  EXPECT_EQ(bar->Version(), "TsbStatusBar v1.23");
  TsbStatusPanel* p = bar->Panels().Add();
  p->SetText("ready");
  EXPECT_EQ(p->DisplayName(), "ready");
  p->SetPanelType(TsbStatusPanelType::sptNumLock);
  EXPECT_EQ(p->DisplayName(), "sptNumLock");
}

// Panel 0 is plain text, 1 is caps lock and 2 is num lock; these indices are what the expected
// redraw lists hold.
TEST_F(StatusBarTest, LockPanelsRedrawOnFreshLockKeysOnly) {
  TsbStatusPanel* text = bar->Panels().Add();
  text->SetWidth(200);
  text->SetText("Editing");
  TsbStatusPanel* caps = bar->Panels().Add();
  caps->SetPanelType(TsbStatusPanelType::sptCapsLock);
  TsbStatusPanel* num = bar->Panels().Add();
  num->SetPanelType(TsbStatusPanelType::sptNumLock);
  Show();
  EXPECT_EQ(caps->Text(), " CAPS ");
  EXPECT_TRUE(caps->AutoFit());
  EXPECT_GT(caps->Width(), 6);

  std::vector<int> repainted;
  // A panel's index is recorded only when its rectangle meets the canvas clip, so it counts as
  // redrawn only if that paint covered it, not merely because the handler was called for every
  // panel.
  bar->OnDrawPanel = [&](TsbStatusBar* b, TsbStatusPanel* p, const TRect& r) {
    TRect clip = b->Canvas().ClipRect(), common;
    if (IntersectRect(common, clip, r)) repainted.push_back(p->Index());
  };
  // SendInput goes to the foreground window, so the form must be in front for the synthesized keys
  // to reach it.
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  // Each case is one key event and the panels expected to repaint. A lock key's down redraws its
  // panel, and a second down with no up between redraws nothing. Ups and the letter A redraw
  // nothing.
  struct Case {
    WORD key;
    bool up;
    std::vector<int> redrawn;
  } cases[] = {
      {VK_CAPITAL, false, {1}}, {VK_CAPITAL, false, {}},  // held down: the repeat redraws nothing
      {VK_CAPITAL, true, {}},   {VK_CAPITAL, false, {1}},  {VK_CAPITAL, true, {}},
      {VK_NUMLOCK, false, {2}}, {VK_NUMLOCK, true, {}},    {VK_NUMLOCK, false, {2}},
      {VK_NUMLOCK, true, {}},   {'A', false, {}},          {'A', true, {}},
  };
  // The step number goes into the failure message to name the failing case.
  int step = 0;
  for (const Case& c : cases) {
    repainted.clear();
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = c.key;
    in.ki.dwFlags = c.up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
    gui::PumpUntilIdle();
    EXPECT_EQ(repainted, c.redrawn) << "step " << step;
    ++step;
  }
  // Cleared so the invalidations below no longer write to repainted.
  bar->OnDrawPanel = nullptr;

  // The indicator shows the key's state: the text is grey while the lock is off.
  BYTE keys[256];
  // The caps entry of the keyboard state is forced off and then on (low bit set), and the saved
  // byte is written back afterwards so the machine's caps lock is left as it was found.
  GetKeyboardState(keys);
  BYTE saved = keys[VK_CAPITAL];
  // Collects every pixel of panel 1 that is not the button-face colour, 2 pixels in from each
  // edge, which leaves the indicator text's pixels.
  auto textColours = [&] {
    bar->Invalidate();
    gui::PumpUntilIdle();
    TBitmap shot;
    gui::CaptureToBitmap(*bar, shot);
    TRect r = bar->PanelRect(1);
    std::vector<TColor> seen;
    for (int x = r.Left + 2; x < r.Right - 2; ++x)
      for (int y = r.Top + 2; y < r.Bottom - 2; ++y) {
        TColor c = gui::PixelOf(shot, x, y);
        if (c != static_cast<TColor>(ColorToRGB(clBtnFace))) seen.push_back(c);
      }
    return seen;
  };
  keys[VK_CAPITAL] = 0;
  SetKeyboardState(keys);
  auto off = textColours();
  keys[VK_CAPITAL] = 1;
  SetKeyboardState(keys);
  EXPECT_TRUE(caps->LockOn());
  auto on = textColours();
  gui::CaptureToFile(*form, "status-bar-caps-on");
  keys[VK_CAPITAL] = saved;
  SetKeyboardState(keys);
  ASSERT_FALSE(off.empty());
  ASSERT_FALSE(on.empty());
  // Each state must contain at least one pixel of its text colour, grey when off and window text
  // when on; counting does not require every text pixel to be exactly that colour.
  EXPECT_NE(std::count(off.begin(), off.end(), static_cast<TColor>(ColorToRGB(clGrayText))), 0);
  EXPECT_NE(std::count(on.begin(), on.end(), static_cast<TColor>(ColorToRGB(clWindowText))), 0);
}

// Asking for the monitor library turns the setting back off when the library cannot be loaded, and
// the lock panel still redraws once per press.
TEST_F(StatusBarTest, WithoutTheMonitorLibraryTheHookKeepsServing) {
  TsbStatusPanel* caps = bar->Panels().Add();
  caps->SetPanelType(TsbStatusPanelType::sptCapsLock);
  Show();
  bar->SetUseMonitorDLL(true);
  EXPECT_FALSE(bar->UseMonitorDLL()) << "KbLockMon.dll is not installed";
  int redrawn = 0;
  bar->OnDrawPanel = [&](TsbStatusBar* b, TsbStatusPanel*, const TRect& r) {
    TRect clip = b->Canvas().ClipRect(), common;
    if (IntersectRect(common, clip, r)) ++redrawn;
  };
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  // Reset after the focus change, whose pumping can paint the panel.
  redrawn = 0;
  // Down, up, down, up is two presses; a count of 2 means one redraw per press and none for the
  // releases.
  for (DWORD flags : {0ul, static_cast<unsigned long>(KEYEVENTF_KEYUP), 0ul, static_cast<unsigned long>(KEYEVENTF_KEYUP)}) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_CAPITAL;
    in.ki.dwFlags = flags;
    SendInput(1, &in, sizeof in);
    gui::PumpUntilIdle();
  }
  EXPECT_EQ(redrawn, 2) << "two presses, two redraws: the keyboard hook serves the panel";
}

// TimerInterval is the shortest interval any enabled panel needs, or 0 when none needs one: date
// 60000, time 1000, a running endless gauge 50. Trace: date and time give 1000; enabling the gauge
// gives 50; disabling it gives 1000; deleting time gives 60000; disabling date gives 0.
TEST_F(StatusBarTest, TheTimerTicksAsSlowlyAsItsPanelsAllow) {
  TsbStatusPanels& panels = bar->Panels();
  EXPECT_EQ(panels.TimerInterval(), 0u);
  TsbStatusPanel* date = panels.Add();
  date->SetPanelType(TsbStatusPanelType::sptDate);
  EXPECT_EQ(panels.TimerInterval(), 60000u);
  EXPECT_FALSE(date->Text().empty());
  TsbStatusPanel* time = panels.Add();
  time->SetPanelType(TsbStatusPanelType::sptTime);
  EXPECT_EQ(panels.TimerInterval(), 1000u);
  TsbStatusPanel* gauge = panels.Add();
  // The style is set before the type, so the panel becomes an endless gauge directly, and such a
  // gauge starts disabled.
  gauge->GaugeAttrs().SetStyle(TsbGaugeStyle::gsIndeterminate);
  gauge->SetPanelType(TsbStatusPanelType::sptGauge);
  EXPECT_FALSE(gauge->Enabled()) << "an endless gauge starts disabled";
  EXPECT_EQ(panels.TimerInterval(), 1000u);
  gauge->SetEnabled(true);
  EXPECT_EQ(panels.TimerInterval(), 50u);
  gauge->SetEnabled(false);
  EXPECT_EQ(panels.TimerInterval(), 1000u);
  panels.Delete(time->Index());
  EXPECT_EQ(panels.TimerInterval(), 60000u);
  date->SetEnabled(false);
  EXPECT_EQ(panels.TimerInterval(), 0u);
  date->SetEnabled(true);
  // Disabling the bar takes the date panel out of the timer even though the panel itself is still
  // enabled.
  bar->SetEnabled(false);
  EXPECT_EQ(panels.TimerInterval(), 0u) << "a disabled bar's panels leave their services";
  bar->SetEnabled(true);
  EXPECT_EQ(panels.TimerInterval(), 60000u);

  // Switching an enabled percent gauge to an endless style starts it at once.
  TsbStatusPanel* g2 = panels.Add();
  // A new gauge starts enabled and in percent style. The endless style brings the 50 ms tick at
  // once, and switching back leaves only the date's 60000.
  g2->SetPanelType(TsbStatusPanelType::sptGauge);
  EXPECT_TRUE(g2->Enabled());
  g2->GaugeAttrs().SetStyle(TsbGaugeStyle::gsIndeterminate2);
  EXPECT_EQ(panels.TimerInterval(), 50u);
  g2->GaugeAttrs().SetStyle(TsbGaugeStyle::gsPercent);
  EXPECT_EQ(panels.TimerInterval(), 60000u);
}

// A 200-pixel navy gauge fills from the left in proportion to its position. At 0 the left sample
// is button face; at 50 the left is navy and the right is still face; at 100 the right is navy
// too. A position of 250 is clamped to 100.
TEST_F(StatusBarTest, PercentGaugeFillsItsShareAndWritesThePercentage) {
  TsbStatusPanel* g = bar->Panels().Add();
  g->SetPanelType(TsbStatusPanelType::sptGauge);
  g->SetWidth(200);
  g->GaugeAttrs().SetColor(clNavy);
  Show();
  TRect r = bar->PanelRect(0);
  // Each shot invalidates and pumps first, so the capture shows the position just set.
  auto shot = [&] {
    bar->Invalidate();
    gui::PumpUntilIdle();
    auto b = std::make_unique<TBitmap>();
    gui::CaptureToBitmap(*bar, *b);
    return b;
  };
  auto s0 = shot();
  EXPECT_EQ(gui::PixelOf(*s0, r.Left + 3, r.Top + 3), static_cast<TColor>(ColorToRGB(clBtnFace)));
  g->GaugeAttrs().SetPosition(50);
  auto s50 = shot();
  EXPECT_EQ(gui::PixelOf(*s50, r.Left + 3, r.Top + 3), clNavy);
  EXPECT_EQ(gui::PixelOf(*s50, r.Right - 4, r.Top + 3), static_cast<TColor>(ColorToRGB(clBtnFace)));
  gui::CaptureToFile(*form, "status-bar-gauge-50");
  g->GaugeAttrs().SetPosition(100);
  auto s100 = shot();
  EXPECT_EQ(gui::PixelOf(*s100, r.Right - 4, r.Top + 3), clNavy);
  g->GaugeAttrs().SetPosition(250);
  EXPECT_EQ(g->GaugeAttrs().Position(), 100);
}

// The auto-fit width is the text width in the bar's font plus 6 plus 2 (border width 2 here); for
// a text 80 pixels wide that is 88. SetWidth is ignored while auto-fit is on, and a shorter text
// shrinks the panel.
TEST_F(StatusBarTest, AutoFitPanelsFollowTheirTextAndIgnoreWidth) {
  TsbStatusPanel* p = bar->Panels().Add();
  p->SetBorderWidth(2);
  p->SetAutoFit(true);
  p->SetText("Line 12, Col 4");
  Show();
  TBitmap b;
  // A 1x1 bitmap supplies a canvas to measure the text in the bar's font without drawing on the
  // bar.
  b.SetSize(1, 1);
  b.Canvas().Font().Assign(bar->Font());
  EXPECT_EQ(p->Width(), b.Canvas().TextWidth("Line 12, Col 4") + 6 + 2);
  int w = p->Width();
  p->SetWidth(300);
  EXPECT_EQ(p->Width(), w);
  p->SetText("x");
  EXPECT_LT(p->Width(), w);
}

// Panels run from x 0: a covers 0-99, e 100-179 and c 180-239, so x 10, 110 and 200 hit one each
// and 400 lies past the last panel. The hint comes from a's Hint, e's whole text, the text c's
// OnHintText handler writes, and is empty past the panels.
TEST_F(StatusBarTest, PanelsAnswerClicksAndHints) {
  TsbStatusPanel* a = bar->Panels().Add();
  a->SetWidth(100);
  a->Hint = "first";
  TsbStatusPanel* e = bar->Panels().Add();
  e->SetWidth(80);
  e->SetText("C:\\a\\rather\\long\\path\\to\\a\\style\\sheet.css");
  e->SetPanelType(TsbStatusPanelType::sptEllipsisPath);
  TsbStatusPanel* c = bar->Panels().Add();
  c->SetWidth(60);
  c->OnHintText = [](TsbStatusBar*, TsbStatusPanel*, std::string& h) { h = "changed"; };
  int clicksA = 0, barClicks = 0;
  a->OnClick = [&](TObject* s) {
    EXPECT_EQ(s, a);
    ++clicksA;
  };
  bar->OnClick = [&](TObject*) { ++barClicks; };
  Show();
  EXPECT_EQ(bar->PanelHintAt({10, 10}), "first");
  EXPECT_EQ(bar->PanelHintAt({110, 10}), e->Text()) << "an ellipsis panel shows its whole text";
  EXPECT_EQ(bar->PanelHintAt({200, 10}), "changed");
  EXPECT_EQ(bar->PanelHintAt({400, 10}), "");
  // A click on panel a fires both the panel's and the bar's OnClick; a click past the panels fires
  // only the bar's.
  gui::Click(*bar, {10, 10});
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(barClicks, 1);
  gui::Click(*bar, {400, 10});
  EXPECT_EQ(clicksA, 1);
  EXPECT_EQ(barClicks, 2);
}

// One panel of each kind is shown together. The owner-draw handler fills its rectangle, shrunk by
// 2 pixels, in red, and drawn > 0 proves it ran while the form was shown.
TEST_F(StatusBarTest, AllKindsOfPanelsOnScreen) {
  TsbStatusPanel* t = bar->Panels().Add();
  t->SetText("Ready");
  t->SetWidth(120);
  TsbStatusPanel* g = bar->Panels().Add();
  g->SetPanelType(TsbStatusPanelType::sptGauge);
  g->GaugeAttrs().SetPosition(40);
  g->SetWidth(80);
  TsbStatusPanel* caps = bar->Panels().Add();
  caps->SetPanelType(TsbStatusPanelType::sptCapsLock);
  TsbStatusPanel* num = bar->Panels().Add();
  num->SetPanelType(TsbStatusPanelType::sptNumLock);
  TsbStatusPanel* tm = bar->Panels().Add();
  tm->SetPanelType(TsbStatusPanelType::sptTime);
  tm->SetWidth(80);
  TsbStatusPanel* od = bar->Panels().Add();
  od->SetPanelType(TsbStatusPanelType::sptOwnerDraw);
  od->SetWidth(40);
  int drawn = 0;
  od->OnDrawPanel = [&](TsbStatusBar* b, TsbStatusPanel*, const TRect& r) {
    ++drawn;
    b->Canvas().Brush().SetColor(clRed);
    TRect inner = r;
    inner.Inflate(-2, -2);
    b->Canvas().FillRect(inner);
  };
  Show();
  EXPECT_GT(drawn, 0);
  gui::CaptureToFile(*form, "status-bar");
}

namespace {

// The unit's checks of the end of the run: a bar that still has a lock panel keeps the keyboard hook,
// one with a clock panel its timer registration; both are reported as failed assertions of the unit,
// through the application's exception handling. With the bars gone nothing is left to report.
TEST_F(StatusBarTest, TheEndOfTheRunReportsServicesStillHeld) {
  // The application's exception handler is swapped for one that collects the messages, and the
  // original is put back at the end so later tests keep it.
  std::vector<std::string> reported;
  TExceptionEvent saved = Application->OnException;
  Application->OnException = [&](TObject*, const std::exception& e) { reported.push_back(e.what()); };
  const struct {
    std::vector<TsbStatusPanelType> panels;
    std::vector<std::string> reports;
  } cases[] = {
      {{}, {}},
      {{TsbStatusPanelType::sptNormal, TsbStatusPanelType::sptGauge}, {}},
      {{TsbStatusPanelType::sptCapsLock}, {"TsbStatusBar: Keyboard hook still installed (sbStatusBar)"}},
      {{TsbStatusPanelType::sptTime}, {"TsbStatusBar: Unbalanced timer registrations (sbStatusBar)"}},
      {{TsbStatusPanelType::sptNumLock, TsbStatusPanelType::sptDate},
       {"TsbStatusBar: Keyboard hook still installed (sbStatusBar)",
        "TsbStatusBar: Unbalanced timer registrations (sbStatusBar)"}},
  };
  int step = 0;
  // Each case rebuilds the panels from its type list and compares the reports in order. Plain and
  // gauge panels hold nothing; a lock panel holds the hook and a clock panel the timer. Clearing
  // the panels must then release both.
  for (const auto& c : cases) {
    SCOPED_TRACE(step++);
    bar->Panels().Clear();
    for (TsbStatusPanelType type : c.panels) bar->Panels().Add()->SetPanelType(type);
    reported.clear();
    CheckStatusBarUnitEnd();
    EXPECT_EQ(reported, c.reports);
    // Taken back with the panels: nothing is left.
    bar->Panels().Clear();
    reported.clear();
    CheckStatusBarUnitEnd();
    EXPECT_TRUE(reported.empty());
  }
  Application->OnException = saved;
}

}  // namespace
