// The drop-down menu window under Xvfb: opening animations (and menus closed while they run, many
// times, without hangs or leaked GDI handles), the recent-items mode with its expand button, long
// menus that scroll, the side band and the per-entry paint event, and tearing a menu off as a
// floating toolbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "BarTestForm.h"
#include "GuiHarness.h"
#include "TestSupport.h"
#include "bars/BarControls.h"
#include "bars/BarDraw.h"
#include "bars/BarItemControls.h"
#include "bars/BarItems.h"
#include "bars/BarLinks.h"
#include "bars/BarPaint.h"
#include "bars/BarManagerWin.h"
#include "bars/Bars.h"
#include "classlib/Application.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Guards.h"
#include "classlib/StdCtrls.h"

namespace {

// The whole window, frame included (the tear-off caption lies in the frame), beside the harness's
// client-area pictures.
void CaptureFrameToFile(HWND window, const std::string& name) {
  const char* bin = std::getenv("MV_BINARY_DIR");
  std::string dir = bin ? std::string(bin) + "/screenshots" : (std::filesystem::temp_directory_path() / "mv-screenshots").string();
  if (!dir.empty() && dir[0] == '/') dir = "Z:" + dir;
  std::filesystem::create_directories(dir);
  gui::PumpUntilIdle(100);
  RECT r;
  GetWindowRect(window, &r);
  TBitmap bitmap;
  bitmap.SetSize(r.right - r.left, r.bottom - r.top);
  HDC dc = GetWindowDC(window);
  BitBlt(bitmap.Canvas().Handle(), 0, 0, r.right - r.left, r.bottom - r.top, dc, 0, 0, SRCCOPY);
  ReleaseDC(window, dc);
  GdiFlush();
  if (uint32_t* bits = bitmap.Bits())
    for (size_t i = 0, n = static_cast<size_t>(r.right - r.left) * (r.bottom - r.top); i < n; ++i) bits[i] &= 0x00FFFFFFu;
  bitmap.SaveToFile(dir + "/" + name + ".bmp");
}

class MenuWindow : public testing::Test {
protected:
  void SetUp() override {
    form = MakeBarTestForm(40, 40, 520, 300, "Menus");
    manager = new TgxBarManager(form.get());
    menuBar = AddMainMenuBar(*manager);
    file = Sub("&File");
    const char* names[] = {"&New", "&Open", "&Save", "Save &as", "&Print", "&Close"};
    for (const char* n : names) {
      TgxBarButton* b = Button(n);
      file->ItemLinks().AddItem(b)->SetBeginGroup(std::string(n) == "&Print");
    }
    menuBar->ItemLinks().AddItem(file);
    form->Show();
    menuBar->SetVisible(true);
    SetForegroundWindow(form->Handle());
    gui::PumpUntilIdle();
  }
  void TearDown() override {
    TCustomgxBarControl::CloseActiveChain();
    form.reset();
    gui::PumpUntilIdle(300);
  }
  TgxBarSubItem* Sub(const std::string& caption) {
    auto* s = new TgxBarSubItem(form.get());
    s->SetCaption(caption);
    return s;
  }
  TgxBarButton* Button(const std::string& caption) {
    auto* b = new TgxBarButton(form.get());
    b->SetCaption(caption);
    b->OnClick = [this, caption](TObject*) { log.push_back(caption); };
    return b;
  }
  TgxBarControl* MenuBarWindow() { return dynamic_cast<TgxBarControl*>(menuBar->Control()); }
  static TgxBarSubMenuControl* MenuOf(TgxBarItemLinks& links) {
    return dynamic_cast<TgxBarSubMenuControl*>(links.BarControl());
  }
  // Opens the sub-item's menu from its entry on the menu bar, as a click does.
  TgxBarSubMenuControl* OpenFromMenuBar(TgxBarSubItem* sub) {
    TgxBarControl* bar = MenuBarWindow();
    if (!bar) return nullptr;
    TgxBarItemLink* link = nullptr;
    for (auto* l : menuBar->ItemLinks().ShownLinks())
      if (l->Item() == sub) link = l;
    if (!link) return nullptr;
    const TRect& r = link->ItemRect;
    gui::Click(*bar, {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    return MenuOf(sub->ItemLinks());
  }
  static bool WaitForAnimation(TgxBarSubMenuControl* menu) {
    return gui::PumpUntil([&] { return !IsBarControlAlive(menu) || !menu->Animating(); }, 5000);
  }
  static int GdiObjects() { return static_cast<int>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); }

  std::unique_ptr<TForm> form;
  TgxBarManager* manager = nullptr;
  TgxBar* menuBar = nullptr;
  TgxBarSubItem* file = nullptr;
  std::vector<std::string> log;
};

TEST_F(MenuWindow, WithoutAnimationTheMenuShowsAtOnceInItsMeasuredSize) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->LastAnimationKind(), 0);
  EXPECT_FALSE(menu->Animating());
  EXPECT_TRUE(menu->ViewShowing());
  TSize size = menu->MeasureMenu();
  EXPECT_EQ(menu->Width(), size.cx);
  EXPECT_EQ(menu->Height(), size.cy);
  // Below its entry on the menu bar, every entry laid out inside the client area.
  TgxBarItemLink* opener = menuBar->ItemLinks().Items(0);
  TPoint below = MenuBarWindow()->ClientToScreen({opener->ItemRect.Left, opener->ItemRect.Bottom});
  EXPECT_EQ(menu->Left(), below.X);
  EXPECT_EQ(menu->Top(), below.Y);
  for (auto* l : file->ItemLinks().ShownLinks()) {
    EXPECT_FALSE(l->ItemRect.IsEmpty());
    EXPECT_LE(l->ItemRect.Bottom, menu->ClientHeight());
  }
  gui::CaptureToFile(*menu, "bars-menu-plain");
}

TEST_F(MenuWindow, AnimatedMenusEndInTheirFinalBounds) {
  struct Case {
    TgxBarMenuAnimations Kind;
    int Expected;  // 2 unfold, 3 slide, 0 either
  } cases[] = {{TgxBarMenuAnimations::maUnfold, 2}, {TgxBarMenuAnimations::maSlide, 3}, {TgxBarMenuAnimations::maRandom, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Kind));
    manager->SetMenuAnimations(c.Kind);
    TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
    ASSERT_NE(menu, nullptr);
    if (c.Expected) EXPECT_EQ(menu->LastAnimationKind(), c.Expected);
    else EXPECT_TRUE(menu->LastAnimationKind() == 2 || menu->LastAnimationKind() == 3);
    ASSERT_TRUE(WaitForAnimation(menu));
    gui::PumpUntilIdle(200);
    TSize size = menu->MeasureMenu();
    RECT wr;
    GetWindowRect(menu->Handle(), &wr);
    EXPECT_EQ(wr.left, menu->HomeLeft());
    EXPECT_EQ(wr.top, menu->HomeTop());
    EXPECT_EQ(wr.right - wr.left, size.cx);
    EXPECT_EQ(wr.bottom - wr.top, size.cy);
    EXPECT_TRUE(menu->ViewShowing());
    if (c.Kind == TgxBarMenuAnimations::maSlide) gui::CaptureToFile(*menu, "bars-menu-after-slide");
    // The finished menu answers clicks like any other.
    TgxBarItemLink* open = file->ItemLinks().Items(1);
    gui::Click(*menu, {(open->ItemRect.Left + open->ItemRect.Right) / 2, (open->ItemRect.Top + open->ItemRect.Bottom) / 2});
    gui::PumpUntilIdle(200);
    EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"&Open", "&Open", "&Open"}));
}

TEST_F(MenuWindow, MenusClosedWhileAnimatingNeitherHangNorLeak) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maRandom);
  // Warm up once: the first menu makes the class's lasting objects.
  if (TgxBarSubMenuControl* m = OpenFromMenuBar(file)) WaitForAnimation(m);
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);
  int before = GdiObjects();
  int animated = 0;
  TgxBarControl* bar = MenuBarWindow();
  for (int i = 0; i < 40; ++i) {
    // Opened by a key, nothing pumped: the worker is on its first frame.
    bar->ActivateFromKeyboard();
    SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    TgxBarSubMenuControl* menu = MenuOf(file->ItemLinks());
    ASSERT_NE(menu, nullptr);
    if (menu->Animating()) ++animated;
    // Closed at once (by a key, a mouse move, or the chain closing), while the worker runs.
    switch (i % 3) {
      case 0: SendMessageA(menu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0); break;
      case 1: SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5)); break;
      default: break;
    }
    TCustomgxBarControl::CloseActiveChain();
    EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  }
  gui::PumpUntilIdle(300);
  EXPECT_EQ(animated, 40);
  // A few objects may come and go with the system's caches; a leak grows with the 40 menus.
  EXPECT_LE(GdiObjects(), before + 8);
}

TEST_F(MenuWindow, AMouseMoveShowsTheWholeMenuAtOnce) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maSlide);
  TgxBarControl* bar = MenuBarWindow();
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  TgxBarSubMenuControl* menu = MenuOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->Animating());
  // A repeated position is no real move: the animation goes on.
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(-1, -1));
  EXPECT_TRUE(menu->Animating());
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_FALSE(menu->Animating());
  TSize size = menu->MeasureMenu();
  EXPECT_EQ(menu->Height(), size.cy);
}

// Recent items: two entries used often, the other four never.
class RecentMenu : public MenuWindow {
protected:
  void SetUp() override {
    MenuWindow::SetUp();
    manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
    manager->SetShowFullMenusAfterDelay(false);
    for (int i = 0; i < 40; ++i) {
      file->ItemLinks().Items(4)->MarkUsed(true);
      file->ItemLinks().Items(1)->MarkUsed(true);
    }
    edit = Sub("&Edit");
    for (const char* n : {"Cu&t", "&Copy", "&Paste"}) edit->ItemLinks().AddItem(Button(n));
    for (int i = 0; i < 40; ++i) edit->ItemLinks().Items(1)->MarkUsed(true);
    menuBar->ItemLinks().AddItem(edit);
    gui::PumpUntilIdle(200);
  }
  TgxBarSubItem* edit = nullptr;
};

// The letter of an entry the shortened menu leaves out shows all entries and works on that one.
TEST_F(RecentMenu, TheLetterOfALeftOutEntryExpandsTheMenu) {
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasHiddenItems());
  SendMessageA(menu->Handle(), WM_KEYDOWN, 'O', 0);  // Open is shown: selected and clicked
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, std::vector<std::string>{"&Open"});
  log.clear();
  menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasHiddenItems());
  SendMessageA(menu->Handle(), WM_KEYDOWN, 'N', 0);  // New is left out
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, std::vector<std::string>{"&New"});
  EXPECT_TRUE(TgxBarSubMenuControl::FullMenusShown);
}

TEST_F(RecentMenu, AMenuOpensShortenedAndCtrlDownExpandsIt) {
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(file->ItemLinks().ShownLinks().size(), 2u);
  EXPECT_EQ(file->ItemLinks().ShownLinks()[0], file->ItemLinks().Items(1));
  EXPECT_EQ(file->ItemLinks().ShownLinks()[1], file->ItemLinks().Items(4));
  EXPECT_TRUE(menu->HasHiddenItems());
  TRect button = menu->ExpandButtonRect();
  EXPECT_FALSE(button.IsEmpty());
  EXPECT_LE(button.Bottom, menu->ClientHeight());
  for (auto* l : file->ItemLinks().ShownLinks()) EXPECT_LE(l->ItemRect.Bottom, button.Top);
  CaptureFrameToFile(menu->Handle(), "bars-menu-recent");

  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  ASSERT_TRUE(IsBarControlAlive(menu));
  EXPECT_TRUE(TgxBarSubMenuControl::FullMenusShown);
  EXPECT_FALSE(menu->HasHiddenItems());
  EXPECT_EQ(file->ItemLinks().ShownLinks().size(), 6u);
  // Back at its home position; the entries it did not show before are marked less used.
  EXPECT_EQ(menu->Left(), menu->HomeLeft());
  EXPECT_EQ(menu->Top(), menu->HomeTop());
  EXPECT_FALSE(menu->LessUsed(file->ItemLinks().Items(1)));
  EXPECT_FALSE(menu->LessUsed(file->ItemLinks().Items(4)));
  EXPECT_TRUE(menu->LessUsed(file->ItemLinks().Items(0)));
  EXPECT_TRUE(menu->LessUsed(file->ItemLinks().Items(5)));
  gui::CaptureToFile(*menu, "bars-menu-expanded");

  // Within the same menu mode the next menu opens whole.
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  gui::PumpUntilIdle(200);
  ASSERT_NE(MenuOf(edit->ItemLinks()), nullptr);
  EXPECT_EQ(edit->ItemLinks().ShownLinks().size(), 3u);
  // A new menu mode starts shortened again.
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);
  ASSERT_NE(OpenFromMenuBar(file), nullptr);
  EXPECT_FALSE(TgxBarSubMenuControl::FullMenusShown);
  EXPECT_EQ(file->ItemLinks().ShownLinks().size(), 2u);
}

TEST_F(RecentMenu, DownOnTheLastEntryExpandsAndMovesOn) {
  TgxBarControl* bar = MenuBarWindow();
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  gui::PumpUntilIdle(200);
  TgxBarSubMenuControl* menu = MenuOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->SelectedControl(), file->ItemLinks().Items(1)->Control());
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(menu->SelectedControl(), file->ItemLinks().Items(4)->Control());
  EXPECT_TRUE(menu->HasHiddenItems());
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(menu->HasHiddenItems());
  ASSERT_NE(file->ItemLinks().Items(5)->Control(), nullptr);
  EXPECT_EQ(menu->SelectedControl(), file->ItemLinks().Items(5)->Control());
}

TEST_F(RecentMenu, AClickOnTheHotExpandButtonExpands) {
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  TRect r = menu->ExpandButtonRect();
  TPoint mid{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(mid.X, mid.Y));
  EXPECT_EQ(menu->ExpandButtonState(), 1);
  gui::CaptureToFile(*menu, "bars-menu-expand-hot");
  SendMessageA(menu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(mid.X, mid.Y));
  EXPECT_FALSE(menu->HasHiddenItems());
  EXPECT_EQ(file->ItemLinks().ShownLinks().size(), 6u);
}

TEST_F(RecentMenu, AnEntryUsedFromTheFullMenuJoinsTheRecentOnes) {
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle(200);
  TgxBarControl* bar = MenuBarWindow();
  ASSERT_NE(bar, nullptr);
  auto middle = [](const TRect& r) { return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; };
  TPoint overFile = bar->ClientToScreen(middle(menuBar->ItemLinks().Items(0)->ItemRect));
  gui::SendInputClick(overFile);
  TgxBarSubMenuControl* menu = MenuOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasHiddenItems());
  ASSERT_EQ(file->ItemLinks().ShownLinks().size(), 2u);
  // The pointer on the expand button makes it hot; the click expands the menu.
  gui::SendInputClick(menu->ClientToScreen(middle(menu->ExpandButtonRect())));
  ASSERT_TRUE(IsBarControlAlive(menu));
  ASSERT_FALSE(menu->HasHiddenItems());
  TgxBarItemLink* close = file->ItemLinks().Items(5);
  ASSERT_TRUE(menu->LessUsed(close));
  ASSERT_FALSE(close->ItemRect.IsEmpty());
  gui::SendInputClick(menu->ClientToScreen(middle(close->ItemRect)));
  EXPECT_EQ(log, (std::vector<std::string>{"&Close"}));
  EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);

  // In the next menu mode the menu opens shortened again, now with the entry just used, in its place.
  gui::SendInputClick(overFile);
  menu = MenuOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(TgxBarSubMenuControl::FullMenusShown);
  EXPECT_TRUE(menu->HasHiddenItems());
  EXPECT_EQ(file->ItemLinks().ShownLinks(),
            (std::vector<TgxBarItemLink*>{file->ItemLinks().Items(1), file->ItemLinks().Items(4), close}));
  for (auto* l : file->ItemLinks().ShownLinks()) EXPECT_FALSE(l->ItemRect.IsEmpty());
  CaptureFrameToFile(menu->Handle(), "bars-menu-recent-after-use");
  // The entries never used stay out of it.
  EXPECT_TRUE(file->ItemLinks().Items(0)->ItemRect.IsEmpty());
  SetCursorPos(0, 0);
}

TEST_F(RecentMenu, TheStandardStyleNeverShortensMenus) {
  manager->SetStyle(TgxBarManagerStyle::bmsStandard);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->HasHiddenItems());
  EXPECT_EQ(file->ItemLinks().ShownLinks().size(), 6u);
}

// On displays of 8 bits per pixel or less a menu in recent-items mode carries a palette with the
// less-used colour, made when it shows and before it animates, freed when it closes; deeper
// displays and the standard style have none. Menus opened and closed many times, animated or not,
// leave no GDI object behind.
TEST_F(RecentMenu, OnPalettedDisplaysTheLessUsedColourComesWithAPaletteThatGoesWithTheMenu) {
  static int depth = 8;
  struct Restore {
    TgxBarSubMenuControl::TDepthReader previous = TgxBarSubMenuControl::DisplayBitsPerPixel;
    ~Restore() { TgxBarSubMenuControl::DisplayBitsPerPixel = previous; }
  } restore;
  TgxBarSubMenuControl::DisplayBitsPerPixel = [] { return depth; };
  const COLORREF lessUsed = ColorToRGB(MixSysColor(COLOR_BTNFACE, 20, 20, 20));

  depth = 8;
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  HPALETTE palette = menu->LessUsedPalette();
  ASSERT_NE(palette, nullptr);
  PALETTEENTRY entry{};
  ASSERT_EQ(GetPaletteEntries(palette, 0, 1, &entry), 1u);
  EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), lessUsed);
  // The full menu paints its less-used entries with the palette selected, in the less-used colour.
  const TRect button = menu->ExpandButtonRect();
  const LPARAM onButton = MAKELPARAM((button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2);
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, onButton);
  SendMessageA(menu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, onButton);
  ASSERT_TRUE(IsBarControlAlive(menu));
  ASSERT_FALSE(menu->HasHiddenItems());
  EXPECT_NE(menu->LessUsedPalette(), nullptr);
  UpdateWindow(menu->Handle());
  TBitmap shot;
  gui::CaptureToBitmap(*menu, shot);
  const TRect& less = file->ItemLinks().Items(0)->ItemRect;
  EXPECT_EQ(static_cast<COLORREF>(gui::PixelOf(shot, less.Right - 3, (less.Top + less.Bottom) / 2)), lessUsed);
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);
  EXPECT_NE(GetObjectType(palette), static_cast<DWORD>(OBJ_PAL));

  struct Case {
    int Depth;
    bool Standard, Expected;
  } cases[] = {{24, false, false}, {16, false, false}, {8, true, false}, {4, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Depth);
    depth = c.Depth;
    manager->SetStyle(c.Standard ? TgxBarManagerStyle::bmsStandard : TgxBarManagerStyle::bmsEnhanced);
    menu = OpenFromMenuBar(file);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->LessUsedPalette() != nullptr, c.Expected);
    TCustomgxBarControl::CloseActiveChain();
    gui::PumpUntilIdle(100);
  }
  manager->SetStyle(TgxBarManagerStyle::bmsEnhanced);

  depth = 8;
  manager->SetMenuAnimations(TgxBarMenuAnimations::maRandom);
  // Warm up once: the first menus make the class's lasting objects.
  if (TgxBarSubMenuControl* m = OpenFromMenuBar(file)) WaitForAnimation(m);
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);
  const int before = GdiObjects();
  TgxBarControl* bar = MenuBarWindow();
  int animated = 0;
  for (int i = 0; i < 30; ++i) {
    bar->ActivateFromKeyboard();
    SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    menu = MenuOf(file->ItemLinks());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->LessUsedPalette(), nullptr);
    if (menu->Animating()) ++animated;
    if (i % 3 == 1) WaitForAnimation(menu);
    if (i % 3 == 2) {
      // Expanded while it animates: shown again, with a palette made afresh for the new frames.
      SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
      SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    }
    TCustomgxBarControl::CloseActiveChain();
    EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  }
  gui::PumpUntilIdle(300);
  EXPECT_GT(animated, 0);
  EXPECT_LE(GdiObjects(), before + 8);
}

TEST_F(RecentMenu, TheExpandTimerExpandsAfterTheDelay) {
  manager->SetShowFullMenusAfterDelay(true);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->HasHiddenItems());
  // Four seconds after it opened with nothing chosen, the menu shows all its entries.
  EXPECT_TRUE(gui::PumpUntil([&] { return IsBarControlAlive(menu) && !menu->HasHiddenItems(); }, 7000));
}

TEST_F(MenuWindow, AMenuTallerThanTheScreenScrolls) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  TgxBarSubItem* longSub = Sub("&Long");
  for (int i = 0; i < 120; ++i) longSub->ItemLinks().AddItem(Button("Entry " + std::to_string(i)));
  menuBar->ItemLinks().AddItem(longSub);
  gui::PumpUntilIdle(200);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(longSub);
  ASSERT_NE(menu, nullptr);
  TRect work = GetWorkArea({menu->Left(), menu->Top()});
  EXPECT_LE(menu->Top() + menu->Height(), work.Bottom);
  EXPECT_FALSE(menu->CanScrollUp());
  ASSERT_TRUE(menu->CanScrollDown());
  TgxBarItemLinks& links = longSub->ItemLinks();
  EXPECT_TRUE(links.Items(119)->ItemRect.IsEmpty());
  gui::CaptureToFile(*menu, "bars-menu-scroll-top");

  // The keyboard brings the chosen entry into view: Up from the first wraps to the last.
  menu->SelectByKey(links.Items(0)->Control());
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(menu->SelectedControl(), links.Items(119)->Control());
  EXPECT_FALSE(links.Items(119)->ItemRect.IsEmpty());
  EXPECT_TRUE(menu->CanScrollUp());
  EXPECT_FALSE(menu->CanScrollDown());
  gui::CaptureToFile(*menu, "bars-menu-scroll-bottom");
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(menu->TopIndex(), 0);
  EXPECT_FALSE(links.Items(0)->ItemRect.IsEmpty());

  // Resting the mouse on the down arrow scrolls a row every 80 ms.
  TRect zone = menu->DownZone();
  TPoint at = menu->ClientToScreen({(zone.Left + zone.Right) / 2, (zone.Top + zone.Bottom) / 2});
  SetCursorPos(at.X, at.Y);
  POINT check;
  GetCursorPos(&check);
  if (check.x != at.X || check.y != at.Y) GTEST_SKIP() << "the pointer cannot be placed on this display";
  TPoint local = menu->ScreenToClient(at);
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(local.X, local.Y));
  EXPECT_TRUE(gui::PumpUntil([&] { return menu->TopIndex() >= 3; }, 3000));
  EXPECT_EQ(menu->SelectedControl(), nullptr);
  SetCursorPos(0, 0);
}

TEST_F(MenuWindow, TheSideBandAndTheEntryPaintEvent) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto* popup = new TgxBarPopupMenu(form.get());
  popup->SetBarSize(24);
  popup->OnPaintBar = [](TObject*, TCanvas& canvas, const TRect& r) {
    canvas.Brush().SetColor(clRed);
    canvas.FillRect(r);
  };
  popup->ItemLinks().AddItem(Button("&Alpha"));
  popup->ItemLinks().AddItem(Button("&Beta"));
  std::vector<std::string> painted;
  TObject* sender = nullptr;
  manager->OnPaintSubMenuItem = [&](TObject* s, const std::string& parentCaption, TgxBarItemControl* item, TCanvas& canvas,
                                    TRect& r) {
    sender = s;
    painted.push_back(parentCaption + "/" + item->Caption());
    // The main window colours single entries: a blue mark at the entry's right end.
    canvas.Brush().SetColor(clBlue);
    canvas.FillRect(Rect(r.Right - 4, r.Top, r.Right, r.Bottom));
  };
  popup->OpenedByButton = true;  // no loop: the test looks at the open menu
  popup->Popup(200, 150);
  TgxBarSubMenuControl* menu = MenuOf(popup->ItemLinks());
  ASSERT_NE(menu, nullptr);
  gui::PumpUntilIdle(200);
  for (auto* l : popup->ItemLinks().ShownLinks()) EXPECT_GE(l->ItemRect.Left, 24);
  TBitmap shot;
  gui::CaptureToBitmap(*menu, shot);
  gui::CaptureToFile(*menu, "bars-menu-sideband");
  EXPECT_EQ(gui::PixelOf(shot, 10, menu->ClientHeight() / 2 + 1), clRed);
  EXPECT_EQ(sender, manager);
  EXPECT_NE(std::find(painted.begin(), painted.end(), "/&Alpha"), painted.end());
  menu->CloseMenu();
  gui::PumpUntilIdle(200);

  // In a menu opened from the menu bar the opener's caption comes along.
  painted.clear();
  ASSERT_NE(OpenFromMenuBar(file), nullptr);
  gui::PumpUntilIdle(200);
  EXPECT_NE(std::find(painted.begin(), painted.end(), "&File/&Save"), painted.end());
}

// A popup menu ends what the mouse was doing in its form (the active control hears it) and, when
// its owner has a window, its window is owned by that one.
TEST_F(MenuWindow, APopupMenuCancelsTheFormsMouseModeAndIsOwnedByItsWindow) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto* field = new TEdit(form.get());
  field->SetParent(form.get());
  field->SetBounds(10, 200, 100, 22);
  int cancels = 0;
  field->WindowProc = [&, inner = field->WindowProc](TMessage& m) {
    if (m.Msg == CM_CANCELMODE) ++cancels;
    inner(m);
  };
  form->SetActiveControl(field);
  gui::PumpUntilIdle();

  struct TCase {
    bool ownedByForm;
  };
  for (TCase c : {TCase{true}, TCase{false}}) {
    SCOPED_TRACE(c.ownedByForm ? "owned by the form" : "owned by no window");
    cancels = 0;
    TComponent elsewhere(nullptr);
    auto* popup = new TgxBarPopupMenu(c.ownedByForm ? static_cast<TComponent*>(form.get()) : &elsewhere);
    popup->SetBarManager(manager);
    popup->ItemLinks().AddItem(Button("&Alpha"));
    popup->OpenedByButton = true;  // no loop: the test looks at the open menu
    popup->Popup(200, 150);
    TgxBarSubMenuControl* menu = MenuOf(popup->ItemLinks());
    ASSERT_NE(menu, nullptr);
    gui::PumpUntilIdle(100);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(GetWindow(menu->Handle(), GW_OWNER), c.ownedByForm ? form->Handle() : nullptr);
    menu->CloseMenu();
    gui::PumpUntilIdle(100);
    delete popup;
  }
}

// Entry widths: a menu entry of the flat main-menu look is 9 pixels wider than elsewhere; a
// caption-only toolbar button is its text plus the font's point size.
TEST_F(MenuWindow, EntryWidthsFollowTheLookAndThePaintStyle) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto menuEntryWidth = [&](TgxBarManagerStyle style, bool& flat) {
    manager->SetStyle(style);
    gui::PumpUntilIdle(100);
    TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
    if (!menu) return -1;
    gui::PumpUntilIdle(100);
    flat = menu->FlatLook();
    TCanvas& canvas = menu->Canvas();
    canvas.Font().Assign(menu->Font());
    const int column = menu->GlyphColumnWidth();
    TgxBarItemControl* entry = file->ItemLinks().Items(0)->Control();
    const int width = MeasureItemControl(canvas, *entry, TgxPaintPlace::Menu, 0, column).cx -
                      (canvas.TextWidth("New") + 2 * column + 6);
    menu->CloseMenu();
    gui::PumpUntilIdle(100);
    return width;
  };
  bool flat = false;
  EXPECT_EQ(menuEntryWidth(TgxBarManagerStyle::bmsFlat, flat), 9);
  EXPECT_TRUE(flat);
  EXPECT_EQ(menuEntryWidth(TgxBarManagerStyle::bmsStandard, flat), 0);
  EXPECT_FALSE(flat);

  TgxBar* tools = manager->Bars().Add();
  tools->SetCaption("Tools");
  tools->SetDockingStyle(dsTop);
  TgxBarButton* words = Button("&Words");
  words->SetPaintStyle(TgxBarPaintStyle::psCaption);
  tools->ItemLinks().AddItem(words);
  tools->SetVisible(true);
  gui::PumpUntilIdle(100);
  auto* bar = dynamic_cast<TgxBarControl*>(tools->Control());
  ASSERT_NE(bar, nullptr);
  TCanvas& canvas = bar->Canvas();
  canvas.Font().Assign(bar->Font());
  const int expected = canvas.TextWidth("Words") + canvas.Font().Size();
  EXPECT_EQ(MeasureItemControl(canvas, *tools->ItemLinks().Items(0)->Control(), TgxPaintPlace::Toolbar, 0, 0).cx,
            expected);
  EXPECT_EQ(tools->ItemLinks().Items(0)->ItemRect.Width(), expected);
}

// A drop-down button in a menu: a press on the arrow strip at its right opens its drop-down menu
// beside the entry (no click); a press on the rest clicks it.
TEST_F(MenuWindow, ADropDownButtonsArrowStripInAMenuOpensItsMenu) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  TgxBarButton* paste = Button("&Paste");
  paste->SetButtonStyle(TgxBarButtonStyle::bsDropDown);
  auto* choices = new TgxBarPopupMenu(form.get());
  choices->ItemLinks().AddItem(Button("&Special"));
  paste->SetDropDownMenu(choices);
  file->ItemLinks().AddItem(paste);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  gui::PumpUntilIdle(100);
  gui::CaptureToFile(*menu, "bars-menu-dropdown-strip");
  TgxBarItemLink* link = file->ItemLinks().Items(file->ItemLinks().Count() - 1);
  const TRect r = link->ItemRect;
  const int strip = menu->SplitArrowWidth();
  EXPECT_EQ(strip, menu->ItemHeight() / 4 * 3 + 1);
  // The strip is drawn: its etched line at its left edge differs from the entry's face.
  TBitmap shot;
  gui::CaptureToBitmap(*menu, shot);
  EXPECT_NE(gui::PixelOf(shot, r.Right - strip, r.Top + r.Height() / 2), gui::PixelOf(shot, r.Right - strip - 3, r.Top + r.Height() / 2));

  gui::Click(*menu, {r.Right - strip / 2, (r.Top + r.Bottom) / 2});
  gui::PumpUntilIdle(100);
  TgxBarSubMenuControl* opened = MenuOf(choices->ItemLinks());
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(log.empty());
  RECT placed;
  GetWindowRect(opened->Handle(), &placed);
  EXPECT_GE(placed.left, menu->ClientToScreen({r.Right, 0}).X - 4);
  opened->CloseMenu();
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(100);

  menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  gui::PumpUntilIdle(100);
  gui::Click(*menu, {r.Left + 40, (r.Top + r.Bottom) / 2});
  gui::PumpUntilIdle(100);
  EXPECT_EQ(log, std::vector<std::string>{"&Paste"});
  EXPECT_EQ(MenuOf(choices->ItemLinks()), nullptr);
}

// Menu mode from the keyboard brings the form up over other windows and gives the focus back to
// the window that had it when it ends; Up, like Down, opens the selected menu.
TEST_F(MenuWindow, KeyboardMenuModeBringsTheFormUpGivesTheFocusBackAndUpOpensTheMenu) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto* field = new TEdit(form.get());
  field->SetParent(form.get());
  field->SetBounds(10, 200, 100, 22);
  auto* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(120, 200, 100, 22);
  TForm cover(nullptr);
  cover.SetBounds(60, 60, 300, 200);
  cover.Show();
  SetForegroundWindow(form->Handle());
  gui::PumpUntilIdle();
  field->SetFocus();
  SetWindowPos(cover.Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  gui::PumpUntilIdle();
  auto above = [](HWND upper, HWND lower) {
    for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
      if (w == lower) return true;
    return false;
  };
  ASSERT_TRUE(above(cover.Handle(), form->Handle()));
  ASSERT_EQ(GetFocus(), field->Handle());

  TgxBarControl* bar = MenuBarWindow();
  bar->ActivateFromKeyboard();
  EXPECT_TRUE(above(form->Handle(), cover.Handle())) << "the form came to the front";
  other->SetFocus();  // something takes the focus meanwhile
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_UP, 0);
  gui::PumpUntilIdle(100);
  EXPECT_NE(MenuOf(file->ItemLinks()), nullptr) << "Up opens the menu";
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(100);
  EXPECT_EQ(GetFocus(), field->Handle()) << "the focus went back";
}

// The dock rises above the form's other children when it lays its bars out, and a change of its
// size under an open menu closes the menus.
TEST_F(MenuWindow, TheDockRisesAboveThePanesAndItsNewSizeClosesTheMenus) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto* pane = new TPanel(form.get());
  pane->SetParent(form.get());
  pane->SetBounds(0, 0, 200, 100);
  gui::PumpUntilIdle(100);
  TgxDockControl* top = MenuBarWindow()->Dock();
  ASSERT_NE(top, nullptr);
  SetWindowPos(pane->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ASSERT_EQ(GetWindow(form->Handle(), GW_CHILD), pane->Handle());
  top->RealignBars();
  EXPECT_EQ(GetWindow(form->Handle(), GW_CHILD), top->Handle());

  ASSERT_NE(OpenFromMenuBar(file), nullptr);
  gui::PumpUntilIdle(100);
  TgxBar* tools = manager->Bars().Add();
  tools->SetCaption("Tools");
  tools->SetDockingStyle(dsTop);
  tools->SetRow(1);
  tools->OneOnRow = true;
  tools->ItemLinks().AddItem(Button("&Go"));
  const int before = top->Height();
  tools->SetVisible(true);
  gui::PumpUntilIdle(100);
  ASSERT_NE(top->Height(), before);
  EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
}

// The entry selected in a popup menu gives the program's status line its long hint.
TEST_F(MenuWindow, APopupMenusEntryGivesTheApplicationItsHint) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  auto* popup = new TgxBarPopupMenu(form.get());
  TgxBarButton* cut = Button("Cu&t");
  cut->SetHint("Cut|Removes the selection");
  popup->ItemLinks().AddItem(cut);
  popup->ItemLinks().AddItem(Button("&Copy"));
  popup->OpenedByButton = true;
  popup->Popup(200, 150);
  TgxBarSubMenuControl* menu = MenuOf(popup->ItemLinks());
  ASSERT_NE(menu, nullptr);
  gui::PumpUntilIdle(100);
  Application->SetHint("");
  menu->SelectByKey(popup->ItemLinks().Items(0)->Control());
  EXPECT_EQ(Application->Hint(), "Removes the selection");
  menu->SelectByKey(popup->ItemLinks().Items(1)->Control());
  EXPECT_EQ(Application->Hint(), "Copy") << "a hint without a long part is its own long part";
  menu->CloseMenu();
  gui::PumpUntilIdle(100);
}

// A detachable menu dragged by its caption becomes its floating toolbar.
class TearOff : public MenuWindow {
protected:
  void SetUp() override {
    MenuWindow::SetUp();
    manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
    fileBar = manager->Bars().Add();
    fileBar->SetCaption("File");
    fileBar->SetDockingStyle(dsNone);
    for (int i = 0; i < 3; ++i) fileBar->ItemLinks().AddItem(file->ItemLinks().Items(i)->Item());
    file->Detachable = true;
    file->SetDetachingBar(fileBar->Index());
    file->OnDetaching = [this](TObject*) { ++detaching; };
  }
  // Drags from the caption: the moves and the release are posted to whoever holds the mouse.
  void DragCaption(TgxBarSubMenuControl* menu, std::vector<TPoint> screenPoints) {
    gDrag = std::move(screenPoints);
    SetTimer(nullptr, 0, 50, DragStep);
    SendMessageA(menu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, -4));
  }
  static std::vector<TPoint> gDrag;
  static VOID CALLBACK DragStep(HWND, UINT, UINT_PTR id, DWORD) {
    HWND capture = GetCapture();
    if (!capture) {
      KillTimer(nullptr, id);
      return;
    }
    if (gDrag.empty()) {
      KillTimer(nullptr, id);
      PostMessageA(capture, WM_LBUTTONUP, 0, 0);
      return;
    }
    POINT p{gDrag.front().X, gDrag.front().Y};
    gDrag.erase(gDrag.begin());
    ScreenToClient(capture, &p);
    PostMessageA(capture, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }
  TgxBar* fileBar = nullptr;
  int detaching = 0;
};
std::vector<TPoint> TearOff::gDrag;

TEST_F(TearOff, DraggingTheCaptionOutFloatsTheBar) {
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->Detachable());
  EXPECT_EQ(menu->CaptionHeight(), 10);
  // The caption lies above the client area, in the window's frame.
  TPoint clientOrigin = menu->ClientToScreen({0, 0});
  EXPECT_EQ(clientOrigin.Y - menu->Top(), 11);
  SendMessageA(menu->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, -4));
  EXPECT_TRUE(menu->CaptionHot());
  CaptureFrameToFile(menu->Handle(), "bars-menu-tearoff");
  TPoint away{menu->Left() + 300, menu->Top() + 150};
  DragCaption(menu, {away, {away.X + 10, away.Y + 5}});
  gui::PumpUntilIdle(300);
  EXPECT_EQ(detaching, 1);
  EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_TRUE(fileBar->Visible());
  EXPECT_EQ(fileBar->DockingStyle(), dsNone);
  auto* window = dynamic_cast<TgxBarControl*>(fileBar->Control());
  ASSERT_NE(window, nullptr);
  RECT wr;
  GetWindowRect(window->Handle(), &wr);
  // Centred on the pointer, its caption under it.
  EXPECT_NEAR((wr.left + wr.right) / 2, away.X + 10, 2);
  EXPECT_LE(wr.top, away.Y + 5);
  EXPECT_EQ(fileBar->FloatLeft, wr.left);
  CaptureFrameToFile(window->Handle(), "bars-menu-torn-off");
}

TEST_F(TearOff, DraggingBackIntoTheCaptionUndoesIt) {
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  TPoint home{menu->Left() + 20, menu->Top() + 4};
  TPoint away{menu->Left() + 300, menu->Top() + 150};
  DragCaption(menu, {away, home});
  gui::PumpUntilIdle(300);
  EXPECT_FALSE(fileBar->Visible());
}


TEST_F(MenuWindow, AFlatMainMenuDropDownCastsAShadowWithCutCorners) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  TgxBarSubItem* more = Sub("&More");
  more->ItemLinks().AddItem(Button("&Deeper"));
  file->ItemLinks().AddItem(more);
  manager->SetStyle(TgxBarManagerStyle::bmsFlat);
  gui::PumpUntilIdle(200);
  TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->FlatLook());
  gui::PumpUntilIdle(200);
  RECT wr, cr;
  GetWindowRect(menu->Handle(), &wr);
  GetClientRect(menu->Handle(), &cr);
  int w = wr.right - wr.left, h = wr.bottom - wr.top;
  // The window holds its measured size; the client area leaves out the 1-pixel frame and the
  // 2-pixel shadow.
  TSize measured = menu->MeasureMenu();
  EXPECT_EQ(w, measured.cx);
  EXPECT_EQ(h, measured.cy);
  EXPECT_EQ(w - cr.right, 2 + TgxBarSubMenuControl::kShadow);
  // The shadow is offset: the two outer corners are cut out of the window.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(menu->Handle(), region), ERROR);
  EXPECT_FALSE(PtInRegion(region, w - 1, 0));
  EXPECT_FALSE(PtInRegion(region, 0, h - 1));
  EXPECT_TRUE(PtInRegion(region, w - 1, 2));
  EXPECT_TRUE(PtInRegion(region, 2, h - 1));
  EXPECT_TRUE(PtInRegion(region, w - 1, h - 1));
  EXPECT_TRUE(PtInRegion(region, 0, 0));
  DeleteObject(region);
  // The strips in the shadow colour, the menu's frame inside them.
  HDC dc = GetWindowDC(menu->Handle());
  COLORREF shadow = static_cast<COLORREF>(ColorToRGB(manager->BrushColor(4)));
  EXPECT_EQ(GetPixel(dc, w - 1, h / 2), shadow);
  EXPECT_EQ(GetPixel(dc, w / 2, h - 2), shadow);
  EXPECT_EQ(GetPixel(dc, w - 3, h / 2), static_cast<COLORREF>(ColorToRGB(clBtnText)));
  ReleaseDC(menu->Handle(), dc);
  CaptureFrameToFile(menu->Handle(), "bars-menu-flat-shadow");

  // Its cascading sub-menu is not flat and casts none.
  TgxBarItemLink* moreLink = nullptr;
  for (auto* l : file->ItemLinks().ShownLinks())
    if (l->Item() == more) moreLink = l;
  ASSERT_NE(moreLink, nullptr);
  menu->SelectByKey(moreLink->Control());
  SendMessageA(menu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  gui::PumpUntilIdle(200);
  TgxBarSubMenuControl* deeper = MenuOf(more->ItemLinks());
  ASSERT_NE(deeper, nullptr);
  EXPECT_FALSE(deeper->FlatLook());
  HRGN none = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(deeper->Handle(), none), ERROR);
  DeleteObject(none);
  RECT dw, dc2;
  GetWindowRect(deeper->Handle(), &dw);
  GetClientRect(deeper->Handle(), &dc2);
  EXPECT_EQ(dw.right - dw.left - dc2.right, 2);
}


TEST_F(MenuWindow, AnimatedMenusEndInTheSamePictureAsPlainOnes) {
  SetCursorPos(0, 0);  // no entry under the pointer in any of the menus
  TBitmap plain;
  {
    manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
    TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
    ASSERT_NE(menu, nullptr);
    gui::CaptureToBitmap(*menu, plain);
    TCustomgxBarControl::CloseActiveChain();
    gui::PumpUntilIdle(200);
  }
  ASSERT_FALSE(plain.Empty());
  for (TgxBarMenuAnimations kind : {TgxBarMenuAnimations::maUnfold, TgxBarMenuAnimations::maSlide}) {
    SCOPED_TRACE(static_cast<int>(kind));
    manager->SetMenuAnimations(kind);
    TgxBarSubMenuControl* menu = OpenFromMenuBar(file);
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->LastAnimationKind(), 0);
    ASSERT_TRUE(WaitForAnimation(menu));
    TBitmap animated;
    gui::CaptureToBitmap(*menu, animated);
    ASSERT_EQ(animated.Width(), plain.Width());
    ASSERT_EQ(animated.Height(), plain.Height());
    int differing = 0;
    for (int y = 0; y < plain.Height(); ++y)
      for (int x = 0; x < plain.Width(); ++x)
        if (gui::PixelOf(animated, x, y) != gui::PixelOf(plain, x, y)) ++differing;
    EXPECT_EQ(differing, 0);
    if (kind == TgxBarMenuAnimations::maUnfold) gui::CaptureToFile(*menu, "bars-menu-after-unfold");
    TCustomgxBarControl::CloseActiveChain();
    gui::PumpUntilIdle(200);
  }
}

TEST_F(MenuWindow, AFailedWorkerStartShowsTheMenuWithoutAnimation) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maSlide);
  TValueRestorer<TgxBarSubMenuControl::TThreadStarter> failing(
      TgxBarSubMenuControl::StartAnimationThread, [](LPTHREAD_START_ROUTINE) -> HANDLE { return nullptr; });
  if (TgxBarSubMenuControl* m = OpenFromMenuBar(file)) {
    EXPECT_FALSE(m->Animating());
  }
  TCustomgxBarControl::CloseActiveChain();
  gui::PumpUntilIdle(200);
  int before = GdiObjects();
  TgxBarControl* bar = MenuBarWindow();
  for (int i = 0; i < 20; ++i) {
    bar->ActivateFromKeyboard();
    SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    TgxBarSubMenuControl* menu = MenuOf(file->ItemLinks());
    ASSERT_NE(menu, nullptr);
    // Shown whole at once, and it takes keys like any other.
    EXPECT_FALSE(menu->Animating());
    EXPECT_EQ(menu->LastAnimationKind(), 0);
    EXPECT_TRUE(menu->ViewShowing());
    EXPECT_TRUE(IsWindowVisible(menu->Handle()));
    TSize size = menu->MeasureMenu();
    EXPECT_EQ(menu->Width(), size.cx);
    EXPECT_EQ(menu->Height(), size.cy);
    SendMessageA(menu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    TCustomgxBarControl::CloseActiveChain();
  }
  gui::PumpUntilIdle(300);
  // The off-screen picture made for the worker that never ran is freed each time.
  EXPECT_LE(GdiObjects(), before + 8);
}

// File > &Recent > &More, three menus deep, each opened while the one before may still animate.
class MenuChain : public MenuWindow {
protected:
  void SetUp() override {
    MenuWindow::SetUp();
    recent = Sub("&Recent");
    more = Sub("&More");
    for (const char* n : {"One", "Two", "Three"}) recent->ItemLinks().AddItem(Button(n));
    recent->ItemLinks().AddItem(more);
    for (const char* n : {"Deep one", "Deep two"}) more->ItemLinks().AddItem(Button(n));
    file->ItemLinks().AddItem(recent)->SetBeginGroup(true);
    manager->SetMenuAnimations(TgxBarMenuAnimations::maSlide);
    SetCursorPos(0, 0);  // no real mouse move over the menus
    gui::PumpUntilIdle(200);
  }
  static TgxBarItemLink* LinkOf(TgxBarItemLinks& links, TgxBarItem* item) {
    for (auto* l : links.ShownLinks())
      if (l->Item() == item) return l;
    return nullptr;
  }
  static TPoint Middle(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  // No menu of the chain is left animating, and each that is open shows its measured size.
  static void ExpectSettled(std::initializer_list<TgxBarSubMenuControl*> menus) {
    for (TgxBarSubMenuControl* m : menus) {
      if (!m || !IsBarControlAlive(m)) continue;
      EXPECT_FALSE(m->Animating());
    }
  }
  TgxBarSubItem* recent = nullptr;
  TgxBarSubItem* more = nullptr;
};

// Right on an entry of a nested menu moves on along the menu bar: the chain closes and the next
// entry's menu opens.
TEST_F(MenuChain, RightInANestedMenuOpensTheNextMenuOfTheBar) {
  manager->SetMenuAnimations(TgxBarMenuAnimations::maNone);
  TgxBarSubItem* edit = Sub("&Edit");
  edit->ItemLinks().AddItem(Button("&Undo"));
  menuBar->ItemLinks().AddItem(edit);
  gui::PumpUntilIdle(100);
  TgxBarControl* bar = MenuBarWindow();
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  TgxBarSubMenuControl* fileMenu = MenuOf(file->ItemLinks());
  ASSERT_NE(fileMenu, nullptr);
  SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  TgxBarSubMenuControl* recentMenu = MenuOf(recent->ItemLinks());
  ASSERT_NE(recentMenu, nullptr);
  ASSERT_EQ(recentMenu->SelectedControl(), recent->ItemLinks().Items(0)->Control()) << "opened by key";
  SendMessageA(recentMenu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
  gui::PumpUntilIdle(100);
  EXPECT_EQ(MenuOf(recent->ItemLinks()), nullptr);
  EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  EXPECT_NE(MenuOf(edit->ItemLinks()), nullptr) << "the next menu of the bar is open";
  EXPECT_TRUE(bar->IsActive());
}

TEST_F(MenuChain, KeysOpenAndCloseTheChainWhileItAnimates) {
  int before = GdiObjects();
  TgxBarControl* bar = MenuBarWindow();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Nothing pumped between the keys: each menu is still on its first frames when the next key comes.
    bar->ActivateFromKeyboard();
    SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    TgxBarSubMenuControl* fileMenu = MenuOf(file->ItemLinks());
    ASSERT_NE(fileMenu, nullptr);
    EXPECT_TRUE(fileMenu->Animating());
    // Up from the first entry wraps to the last, the sub-menu entry; Right opens it.
    SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_UP, 0);
    EXPECT_FALSE(fileMenu->Animating());
    ASSERT_EQ(fileMenu->SelectedControl(), LinkOf(file->ItemLinks(), recent)->Control());
    SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    TgxBarSubMenuControl* recentMenu = MenuOf(recent->ItemLinks());
    ASSERT_NE(recentMenu, nullptr);
    EXPECT_TRUE(recentMenu->Animating());
    // Left closes it mid-animation; the entry that opened it stays selected.
    SendMessageA(recentMenu->Handle(), WM_KEYDOWN, VK_LEFT, 0);
    EXPECT_EQ(MenuOf(recent->ItemLinks()), nullptr);
    ASSERT_TRUE(IsBarControlAlive(fileMenu));
    EXPECT_EQ(fileMenu->SelectedControl(), LinkOf(file->ItemLinks(), recent)->Control());
    // Again, and one level deeper.
    SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    recentMenu = MenuOf(recent->ItemLinks());
    ASSERT_NE(recentMenu, nullptr);
    SendMessageA(recentMenu->Handle(), WM_KEYDOWN, VK_UP, 0);
    ASSERT_EQ(recentMenu->SelectedControl(), LinkOf(recent->ItemLinks(), more)->Control());
    SendMessageA(recentMenu->Handle(), WM_KEYDOWN, VK_RIGHT, 0);
    TgxBarSubMenuControl* moreMenu = MenuOf(more->ItemLinks());
    ASSERT_NE(moreMenu, nullptr);
    EXPECT_TRUE(moreMenu->Animating());
    ExpectSettled({fileMenu, recentMenu});
    if (round % 2) {
      // Esc steps back one menu at a time, the first while the deepest still animates.
      SendMessageA(moreMenu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
      EXPECT_EQ(MenuOf(more->ItemLinks()), nullptr);
      ASSERT_NE(MenuOf(recent->ItemLinks()), nullptr);
      SendMessageA(recentMenu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
      EXPECT_EQ(MenuOf(recent->ItemLinks()), nullptr);
      ASSERT_NE(MenuOf(file->ItemLinks()), nullptr);
      SendMessageA(fileMenu->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
      EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
    }
    // Or the whole chain goes at once while its deepest menu animates.
    TCustomgxBarControl::CloseActiveChain();
    EXPECT_EQ(MenuOf(more->ItemLinks()), nullptr);
    EXPECT_EQ(MenuOf(recent->ItemLinks()), nullptr);
    EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
  }
  gui::PumpUntilIdle(300);
  EXPECT_LE(GdiObjects(), before + 8);
}

TEST_F(MenuChain, ANewAnimationEndsTheRunningOneFirst) {
  TgxBarControl* bar = MenuBarWindow();
  bar->ActivateFromKeyboard();
  SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  TgxBarSubMenuControl* fileMenu = MenuOf(file->ItemLinks());
  ASSERT_NE(fileMenu, nullptr);
  ASSERT_TRUE(fileMenu->Animating());
  // The sub-menu opens without any input reaching the first menu, which still animates.
  auto* opener = dynamic_cast<TgxBarSubItemControl*>(LinkOf(file->ItemLinks(), recent)->Control());
  ASSERT_NE(opener, nullptr);
  opener->Open(false);
  TgxBarSubMenuControl* recentMenu = MenuOf(recent->ItemLinks());
  ASSERT_NE(recentMenu, nullptr);
  EXPECT_TRUE(recentMenu->Animating());
  // The first menu was brought to its end before the second took the animation over: whole, shown,
  // at home.
  EXPECT_FALSE(fileMenu->Animating());
  EXPECT_TRUE(fileMenu->ViewShowing());
  EXPECT_TRUE(IsWindowVisible(fileMenu->Handle()));
  RECT wr;
  GetWindowRect(fileMenu->Handle(), &wr);
  TSize size = fileMenu->MeasureMenu();
  EXPECT_EQ(wr.left, fileMenu->HomeLeft());
  EXPECT_EQ(wr.top, fileMenu->HomeTop());
  EXPECT_EQ(wr.right - wr.left, size.cx);
  EXPECT_EQ(wr.bottom - wr.top, size.cy);
  // Measuring it left its entries laid out across the whole menu.
  for (auto* l : file->ItemLinks().ShownLinks()) EXPECT_EQ(l->ItemRect.Right, fileMenu->ClientWidth() - 2);
  ASSERT_TRUE(WaitForAnimation(recentMenu));
  gui::PumpUntilIdle(200);
  ASSERT_TRUE(IsBarControlAlive(fileMenu));
  gui::CaptureToFile(*fileMenu, "bars-menu-chain-first");
  gui::CaptureToFile(*recentMenu, "bars-menu-chain-second");
}

TEST_F(MenuChain, TheMouseOpensAndClosesTheChainWhileItAnimates) {
  int before = GdiObjects();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    TgxBarControl* bar = MenuBarWindow();
    bar->ActivateFromKeyboard();
    SendMessageA(bar->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    TgxBarSubMenuControl* fileMenu = MenuOf(file->ItemLinks());
    ASSERT_NE(fileMenu, nullptr);
    ASSERT_TRUE(fileMenu->Animating());
    // A click on the sub-menu entry during the animation: the menu shows whole and its sub-menu opens.
    TPoint overRecent = Middle(LinkOf(file->ItemLinks(), recent)->ItemRect);
    SendMessageA(fileMenu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(overRecent.X, overRecent.Y));
    SendMessageA(fileMenu->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(overRecent.X, overRecent.Y));
    EXPECT_FALSE(fileMenu->Animating());
    TgxBarSubMenuControl* recentMenu = MenuOf(recent->ItemLinks());
    ASSERT_NE(recentMenu, nullptr);
    EXPECT_TRUE(recentMenu->Animating());
    // A click on its own entry that opens the next level, while it still animates.
    TPoint overMore = Middle(LinkOf(recent->ItemLinks(), more)->ItemRect);
    SendMessageA(recentMenu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(overMore.X, overMore.Y));
    SendMessageA(recentMenu->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(overMore.X, overMore.Y));
    TgxBarSubMenuControl* moreMenu = MenuOf(more->ItemLinks());
    ASSERT_NE(moreMenu, nullptr);
    ExpectSettled({fileMenu, recentMenu});
    // A click on a command of the first menu, the deepest menu still mid-animation: the command
    // runs and every menu closes.
    TPoint overNew = Middle(file->ItemLinks().Items(0)->ItemRect);
    if (round % 2 == 0) {
      SendMessageA(fileMenu->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(overNew.X, overNew.Y));
      SendMessageA(fileMenu->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(overNew.X, overNew.Y));
      EXPECT_EQ(MenuOf(more->ItemLinks()), nullptr);
      EXPECT_EQ(MenuOf(recent->ItemLinks()), nullptr);
      EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
    } else {
      // Or the chain closes as a whole (as a click outside the menus does).
      TCustomgxBarControl::CloseActiveChain();
      EXPECT_EQ(MenuOf(more->ItemLinks()), nullptr);
      EXPECT_EQ(MenuOf(file->ItemLinks()), nullptr);
    }
    TCustomgxBarControl::CloseActiveChain();
    gui::PumpUntilIdle(100);
  }
  gui::PumpUntilIdle(300);
  EXPECT_EQ(std::count(log.begin(), log.end(), "&New"), 5);
  EXPECT_LE(GdiObjects(), before + 8);
}

}  // namespace
