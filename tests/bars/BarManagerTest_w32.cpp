// The bar manager on a real form: the owner rules, the font, the brushes and drawing primitives on a
// light and a dark colour scheme, the shared hint window and its delays.
#include <gtest/gtest.h>

#include <memory>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/Exception.h"

namespace {

// Each test gets a new form, 400 by 300 at (100, 100); the form owns whatever manager, items and
// links the test hangs on it, so dropping the form frees them all.
class ManagerTest : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
    form->SetCaption("Bars");
  }
  std::unique_ptr<TForm> form;
};

// Sets system colours for the test and puts the old ones back.
class SchemeScope {
public:
  // Reads every old colour before changing any, then sets them all in one SetSysColors call, which
  // changes the colours for the whole desktop; the destructor puts the saved colours back even
  // when an ASSERT ends the test early.
  SchemeScope(std::initializer_list<std::pair<int, COLORREF>> colours) {
    for (auto [index, colour] : colours) {
      indexes_.push_back(index);
      old_.push_back(GetSysColor(index));
      now_.push_back(colour);
    }
    SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), now_.data());
  }
  ~SchemeScope() { SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), old_.data()); }

private:
  std::vector<int> indexes_;
  std::vector<COLORREF> old_, now_;
};

// The manager count is global and other tests may leave managers alive, so every check is made
// relative to the count taken first.
TEST_F(ManagerTest, OwnerMustBeAFormAndCarryOnlyOneManager) {
  TComponent notAForm(nullptr);
  int before = BarManagerCount();
  try {
    // When the constructor throws, the new-expression frees the memory itself, so nothing leaks
    // and the count must not change.
    new TgxBarManager(&notAForm);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "TgxBarManager should have as its Owner - TForm (TCustomForm)");
  }
  EXPECT_EQ(BarManagerCount(), before);
  auto* m = new TgxBarManager(form.get());
  EXPECT_EQ(m->OwnerForm(), form.get());
  // A second manager on the same form throws as well; only the first stays registered and is found
  // through ManagerOfForm.
  EXPECT_THROW(new TgxBarManager(form.get()), Exception);
  EXPECT_EQ(BarManagerCount(), before + 1);
  EXPECT_EQ(TgxCustomBarManager::ManagerOfForm(form.get()), m);
  // Freeing the form frees its manager too, bringing the count back to where it started.
  form.reset();
  EXPECT_EQ(BarManagerCount(), before);
}

TEST_F(ManagerTest, TheSystemFontStaysTheFontUntilTheProgramSetsOne) {
  auto* m = new TgxBarManager(form.get());
  EXPECT_TRUE(m->UseSystemFont());
  // The structure is zeroed and cbSize set before the call, as SystemParametersInfo requires for
  // the non-client metrics.
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_EQ(m->Font().Name(), ncm.lfMenuFont.lfFaceName);
  // A system font change keeps the manager on the system font and leaves a caption font in place.
  m->SystemFontChanged();
  EXPECT_TRUE(m->UseSystemFont());
  EXPECT_NE(m->CaptionFont(), nullptr);
  // Any font change made by the program, here the face name, turns UseSystemFont off.
  m->Font().SetName("Courier New");
  EXPECT_FALSE(m->UseSystemFont());
  // Scaled: the height stays the menu font's.
  EXPECT_EQ(m->Font().Height(), ncm.lfMenuFont.lfHeight);
}

TEST_F(ManagerTest, ManagerWithCategoriesAndItemsOnAForm) {
  auto* m = new TgxBarManager(form.get());
  // Category 0 is renamed rather than added, so the manager starts with one category; Edit becomes
  // index 1.
  m->Categories().Rename(0, "File");
  m->Categories().Add("Edit");
  auto* open = new TgxBarButton(form.get());
  open->SetCaption("&Open");
  open->SetCategory(0);
  auto* copy = new TgxBarButton(form.get());
  copy->SetCaption("&Copy");
  copy->SetCategory(1);
  TgxBar* bar = m->Bars().Add();
  bar->SetCaption("Toolbar");
  bar->ItemLinks().AddItem(open);
  bar->ItemLinks().AddItem(copy);
  std::vector<TgxBarItem*> edit;
  // GetItemsByCategory returns the count and fills the vector; only copy is in category 1,
  // although both buttons sit on the same bar.
  EXPECT_EQ(m->GetItemsByCategory(1, edit), 1);
  EXPECT_EQ(edit[0], copy);
  form->Show();
  gui::PumpUntilIdle();
  form.reset();  // the form frees manager, items and links in one go
  // No manager is left after the form goes, so the shared hint window is gone as well.
  EXPECT_EQ(BarHintWindow(), nullptr);
}

TEST_F(ManagerTest, BrushColoursOnALightAndADarkScheme) {
  auto* m = new TgxBarManager(form.get());
  {
    SchemeScope light({{COLOR_BTNFACE, RGB(212, 208, 200)}, {COLOR_HIGHLIGHT, RGB(10, 36, 106)}});
    m->SysColorsChanged();
    // Brush 0 lifts each channel of the face by 10: 212, 208, 200 become 222, 218, 210, and on the
    // dark scheme 40, 30, 10 become 50, 40, 20.
    EXPECT_EQ(m->BrushColor(0), RGBColor(222, 218, 210));
    // Brush 1 keeps red and green of the face; in the light case blue goes from 200 to 216.
    EXPECT_EQ(m->BrushColor(1), RGBColor(212, 208, 216));
    EXPECT_EQ(m->BrushColor(2), RGBColor(133, 146, 182));
    EXPECT_EQ(m->BrushColor(3), RGBColor(182, 189, 210));
  }
  {
    // On a dark scheme the darkening brush stops at black in every channel.
    SchemeScope dark({{COLOR_BTNFACE, RGB(40, 30, 10)}, {COLOR_HIGHLIGHT, RGB(200, 200, 200)}});
    // SysColorsChanged must be called again after each scheme change; the brushes are not rebuilt
    // on their own here.
    m->SysColorsChanged();
    EXPECT_EQ(m->BrushColor(0), RGBColor(50, 40, 20));
    EXPECT_EQ(m->BrushColor(2), RGBColor(0, 0, 0));
    EXPECT_EQ(m->BrushColor(3), RGBColor(255, 255, 255));
  }
  // Brush 4 is checked after both scopes have put the old colours back, and it is the same fixed
  // grey whatever the scheme.
  EXPECT_EQ(m->BrushColor(4), static_cast<TColor>(0x808080));
}

TEST_F(ManagerTest, ArrowsAndGlyphsInTheirLooks) {
  SchemeScope scheme({{COLOR_BTNFACE, RGB(192, 192, 192)}, {COLOR_BTNTEXT, RGB(0, 0, 0)},
                      {COLOR_BTNSHADOW, RGB(128, 128, 128)}, {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}});
  // The canvas is filled with the face colour first, so an untouched pixel can be told from a
  // drawn one.
  TBitmap canvas;
  canvas.SetSize(120, 40);
  canvas.Canvas().Brush().SetColor(static_cast<TColor>(RGB(192, 192, 192)));
  canvas.Canvas().FillRect(Rect(0, 0, 120, 40));
  // The two arrows differ only in the third argument; the checks below show the first enabled and
  // the second disabled.
  DrawArrow(canvas.Canvas(), Bounds(0, 0, 17, 20), true, true, false);
  DrawArrow(canvas.Canvas(), Bounds(20, 0, 17, 20), true, false, false);
  // A glyph: a blue square on a fuchsia (transparent) ground.
  TBitmap glyph;
  glyph.SetSize(16, 16);
  glyph.Canvas().Brush().SetColor(clFuchsia);
  glyph.Canvas().FillRect(Rect(0, 0, 16, 16));
  glyph.Canvas().Brush().SetColor(clBlue);
  glyph.Canvas().FillRect(Rect(4, 4, 12, 12));
  DrawGlyph(canvas.Canvas(), Bounds(40, 0, 16, 16), nullptr, -1, &glyph, clFuchsia, {});
  DrawGlyph(canvas.Canvas(), Bounds(60, 0, 16, 16), nullptr, -1, &glyph, clFuchsia, {false, false, false, false});
  DrawGlyph(canvas.Canvas(), Bounds(80, 0, 16, 16), nullptr, -1, &glyph, clFuchsia, {true, true, false, false});
  FillGradient(canvas.Canvas(), Bounds(100, 0, 20, 40), clWhite, clBlack);
  // GDI may batch drawing calls; flushing before reading pixels makes sure every primitive has
  // reached the bitmap.
  GdiFlush();
  SaveShot(canvas, "bars-primitives");
  // Enabled arrow in button text, disabled in shadow with its highlight emboss.
  EXPECT_EQ(canvas.Canvas().Pixel(8, 10), static_cast<TColor>(RGB(0, 0, 0)));
  EXPECT_EQ(canvas.Canvas().Pixel(28, 8), static_cast<TColor>(RGB(128, 128, 128)));
  // Glyph: the blue square inside, the ground untouched where the transparent colour was.
  EXPECT_EQ(canvas.Canvas().Pixel(48, 8), clBlue);
  EXPECT_EQ(canvas.Canvas().Pixel(41, 1), static_cast<TColor>(RGB(192, 192, 192)));
  // Disabled: the shape in shadow colour, the ground untouched.
  EXPECT_EQ(canvas.Canvas().Pixel(68, 8), static_cast<TColor>(RGB(128, 128, 128)));
  EXPECT_EQ(canvas.Canvas().Pixel(61, 1), static_cast<TColor>(RGB(192, 192, 192)));
  // Grey: blue (0, 0, 255) averages to 85.
  EXPECT_EQ(canvas.Canvas().Pixel(88, 8), static_cast<TColor>(RGB(85, 85, 85)));
  // Band i ends at MulDiv(i + 1, height, 256): the first rows show bands a little past white.
  EXPECT_GE(canvas.Canvas().Pixel(110, 0) & 0xFF, 240);
  EXPECT_LE(canvas.Canvas().Pixel(110, 39) & 0xFF, 15);
  EXPECT_GT(canvas.Canvas().Pixel(110, 10) & 0xFF, canvas.Canvas().Pixel(110, 30) & 0xFF);
}

TEST_F(ManagerTest, HintsShowAfterTheDelayAndFollowTheRules) {
  auto* m = new TgxBarManager(form.get());
  form->Show();
  gui::PumpUntilIdle();
  ASSERT_NE(BarHintWindow(), nullptr);
  // The first hint after a pause waits for the hint delay, so it is not yet showing right after
  // the call.
  m->ActivateHint(true, "Open a style sheet");
  EXPECT_FALSE(BarHintWindow()->HintShowing());  // not before the delay
  ASSERT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  EXPECT_EQ(BarHintWindow()->HintText(), "Open a style sheet");
  std::string shot = gui::CaptureToFile(*BarHintWindow(), "bars-hint");
  EXPECT_FALSE(shot.empty());
  m->ActivateHint(false);
  EXPECT_FALSE(BarHintWindow()->HintShowing());
  // Right after a hint was hidden the next one shows at once.
  m->ActivateHint(true, "Save");
  EXPECT_TRUE(BarHintWindow()->HintShowing());
  m->ActivateHint(false);
  // Off in customizing mode and with ShowHint off.
  gui::PumpUntilIdle(600);
  m->SetShowHint(false);
  m->ActivateHint(true, "never");
  // 1300 ms is longer than the delay the earlier hint needed, so a hint would have shown by now if
  // ShowHint allowed it.
  gui::PumpUntilIdle(1300);
  EXPECT_FALSE(BarHintWindow()->HintShowing());
}

TEST_F(ManagerTest, AManagerFreedRightAfterHidingAHintLeavesNoPauseBehind) {
  form->Show();
  auto* first = new TgxBarManager(form.get());
  first->ActivateHint(true, "Cut");
  ASSERT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  first->ActivateHint(false);  // the short pause in which the next hint shows at once begins
  // The pause belongs to the freed manager; the next manager must not show its hint at once
  // because of it.
  delete first;
  auto* second = new TgxBarManager(form.get());
  second->ActivateHint(true, "Paste");
  EXPECT_FALSE(BarHintWindow()->HintShowing()) << "the next manager's hint waits for its delay";
  ASSERT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  second->ActivateHint(false);
}

TEST_F(ManagerTest, TheHintWindowLivesAsLongAsAManager) {
  const int before = BarManagerCount();
  auto* first = new TgxBarManager(form.get());
  TgxBarHintWindow* window = BarHintWindow();
  ASSERT_NE(window, nullptr);
  auto other = std::make_unique<TForm>(nullptr);
  auto* second = new TgxBarManager(other.get());
  // Both managers, on different forms, share the one hint window.
  EXPECT_EQ(BarHintWindow(), window) << "one hint window for all managers";
  delete first;
  ASSERT_EQ(BarHintWindow(), window) << "the other manager still holds it";
  second->ActivateHint(true, "Paste");
  ASSERT_TRUE(gui::PumpUntil([] { return BarHintWindow()->HintShowing(); }, 3000));
  delete second;
  // Other tests may still hold managers, so the window is only expected to be gone when none
  // existed before this test.
  if (before == 0) { EXPECT_EQ(BarHintWindow(), nullptr) << "the last manager freed it"; }
}

TEST_F(ManagerTest, HintTextOfItems) {
  auto* m = new TgxBarManager(form.get());
  auto* save = new TgxBarButton(form.get());
  save->SetCaption("&Save");
  save->SetHint("Save|Saves the sheet");
  save->SetShortCut(0x4000 | 'S');
  TgxBar* bar = m->Bars().Add();
  TgxBarItemLink* link = bar->ItemLinks().AddItem(save);
  TgxBarButtonControl control(link);
  // Only the short part of the hint, before the bar, is used.
  EXPECT_EQ(m->HintTextFor(&control), "Save");
  m->SetShowShortCutInHint(true);
  // The expected text shows this shortcut value appended in brackets as Ctrl+S.
  EXPECT_EQ(m->HintTextFor(&control), "Save (Ctrl+S)");
  // The item's action may change the text or refuse the hint.
  TAction action(nullptr);
  action.SetHint("Save|Saves the sheet");
  action.SetShortCut(0x4000 | 'S');
  save->SetAction(&action);
  std::string asked;
  bool allow = true;
  // The handler gets the short hint text, may rewrite it, and can refuse the hint through canShow.
  action.OnHint = [&](std::string& text, bool& canShow) {
    asked = text;
    if (allow) text = "Save now";
    canShow = allow;
  };
  // The shortcut is still appended after the text the action rewrote.
  EXPECT_EQ(m->HintTextFor(&control), "Save now (Ctrl+S)");
  EXPECT_EQ(asked, "Save");
  allow = false;
  // A refused hint yields an empty string, which means no hint is shown.
  EXPECT_EQ(m->HintTextFor(&control), "");
  save->SetAction(nullptr);
  save->SetEnabled(false);
  m->ShowHintForDisabledItems = false;
  // A disabled item gives no hint once ShowHintForDisabledItems is off.
  EXPECT_EQ(m->HintTextFor(&control), "");
}

TEST_F(ManagerTest, HintPlacementStaysInTheWorkArea) {
  TRect work = Rect(0, 0, 800, 600);
  EXPECT_EQ(PlaceHint({100, 120}, 80, 20, work), Bounds(100, 120, 80, 20));
  // The cursor at x 780 plus a width of 80 would end at 860, past 800, so the hint moves left to
  // 720 and its right edge lands on the work area's edge.
  EXPECT_EQ(PlaceHint({780, 120}, 80, 20, work), Bounds(720, 120, 80, 20));
  // Placed at y 590 it would end at 610, past 600, so it goes above the cursor, here at 540.
  EXPECT_EQ(PlaceHint({100, 590}, 80, 20, work), Bounds(100, 540, 80, 20));  // above the cursor
  // A hint wider than the work area is pinned at its left edge, 0.
  EXPECT_EQ(PlaceHint({-30, 20}, 2000, 20, work).Left, 0);
}

TEST_F(ManagerTest, MouseLeaveArrivesWithoutTrackMouseEvent) {
  auto* m = new TgxBarManager(form.get());
  (void)m;
  form->Show();
  gui::PumpUntilIdle();
  int leaves = 0;
  auto old = form->WindowProc;
  // Wraps the form's window procedure to count WM_MOUSELEAVE, then passes every message on to the
  // old one.
  form->WindowProc = [&](TMessage& msg) {
    if (msg.Msg == WM_MOUSELEAVE) ++leaves;
    old(msg);
  };
  // With polling on, the leave must come from the manager's own polling and not from
  // TrackMouseEvent.
  UseMouseLeavePolling(true);
  // The cursor is placed outside the form before tracking starts, so the first poll already finds
  // it gone.
  SetCursorPos(10, 10);  // outside the form
  StartMouseLeaveTracking(form->Handle());
  EXPECT_TRUE(IsTrackingMouseLeave(form->Handle()));
  EXPECT_TRUE(gui::PumpUntil([&] { return leaves > 0; }, 2000));
  // Tracking ends once the leave has been sent, as with TrackMouseEvent.
  EXPECT_FALSE(IsTrackingMouseLeave(form->Handle()));
  UseMouseLeavePolling(false);
  // The wrapper captures locals by reference, so the old procedure is put back before they go out
  // of scope.
  form->WindowProc = old;
}

TEST(BarCursors, OurCursorsAreInTheResources) {
  // Each cursor is looked up by name in the executable's own resources; LoadCursorA returns null
  // for a name that is missing.
  for (const char* name : {"GXBARDRAGCURSOR", "GXBARDRAGCOPYCURSOR", "GXBARDRAGNODROPCURSOR", "GXBAREDITSIZINGCURSOR"})
    EXPECT_NE(LoadCursorA(GetModuleHandleA(nullptr), name), nullptr) << name;
}

}  // namespace
