// Window placement, custom colours and program start against real windows and the real registry.
#include <windows.h>

#include <climits>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "classlib/Registry.h"
#include "classlib/StringList.h"
#include "core/SysHelpers.h"

namespace {

// Every test in this fixture writes below this key, and SetUp and TearDown delete it, so no stored
// placement or colour list carries over from one test to the next.
const std::string kSysHelpersKey = "Software\\Kellamy\\MarvaneTest\\SysHelpers";

// Every message goes to the default handler, so the test windows move, size, maximize and hide
// exactly as the system does it, with no logic of their own.
LRESULT CALLBACK PlainWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(wnd, msg, wp, lp); }

// A top-level window of its own class, destroyed with the object.
class TestWindow {
public:
  explicit TestWindow(DWORD style = WS_OVERLAPPEDWINDOW, int left = 100, int top = 80, int width = 500,
                      int height = 300) {
    // The static initializer registers the class once per process, and every later TestWindow
    // reuses it; registering the same class name a second time would fail.
    static ATOM atom = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = PlainWndProc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "MvPlacementTest";
      return RegisterClassA(&wc);
    }();
    (void)atom;
    // The default style has no WS_VISIBLE, so each window starts hidden unless a test shows it.
    // The default rectangle of 100,80 and 500x300 is the one the tests expect to find after a save
    // or after a restore that leaves the window alone.
    hwnd_ = CreateWindowExA(0, "MvPlacementTest", "placement", style, left, top, width, height, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  }
  ~TestWindow() { DestroyWindow(hwnd_); }
  HWND Handle() const { return hwnd_; }
  // The rectangle is the outer frame in screen coordinates. A failed call leaves it all zeros.
  RECT Rect() const {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return r;
  }
  // SWP_NOZORDER and SWP_NOACTIVATE change only position and size, so moving a test window never
  // takes focus.
  void Move(int left, int top, int width, int height) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }

private:
  HWND hwnd_;
};

class SysHelpersW32 : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    TRegistry reg;
    reg.DeleteKey("\\" + kSysHelpersKey);
  }
  // Plants hand-made or damaged bytes as the FormData value, creating the key or the named subkey
  // if needed. The ASSERT_TRUE only ends this helper, not the calling test.
  static void PutFormData(const std::string& sub, const std::vector<uint8_t>& bytes) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\" + kSysHelpersKey + (sub.empty() ? "" : "\\" + sub), true));
    reg.WriteBinaryData("FormData", bytes.data(), bytes.size());
  }
  // Reads back through DecodeFormData. It gives false when the key or the value is missing, or
  // when the decoder rejects the bytes.
  static bool GetFormData(const std::string& sub, TFormPlacementData& data) {
    TRegistry reg(KEY_READ);
    if (!reg.OpenKeyReadOnly("\\" + kSysHelpersKey + (sub.empty() ? "" : "\\" + sub)) || !reg.ValueExists("FormData"))
      return false;
    return DecodeFormData(reg.ReadBinaryData("FormData"), data);
  }
};

TEST_F(SysHelpersW32, PlacementRoundTrip) {
  TestWindow form;
  SaveFormPlacement(form.Handle(), kSysHelpersKey);
  TFormPlacementData data;
  ASSERT_TRUE(GetFormData("", data));
  EXPECT_EQ(data.Left, 100);
  EXPECT_EQ(data.Top, 80);
  EXPECT_EQ(data.Width, 500);
  EXPECT_EQ(data.Height, 300);
  EXPECT_EQ(data.WindowState, 0);

  form.Move(300, 200, 200, 100);
  // The call returns false but still puts the window back at the saved 100,80 500x300. The
  // MaximizedWindowsComeBackMaximized test shows that true goes with a stored maximized state that
  // was applied.
  EXPECT_FALSE(RestoreFormPlacement(form.Handle(), kSysHelpersKey));
  RECT r = form.Rect();
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 80);
  EXPECT_EQ(r.right - r.left, 500);
  EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(SysHelpersW32, SavingOneWindowKeepsTheOthers) {
  TestWindow main, picker(WS_OVERLAPPEDWINDOW, 40, 30, 300, 200);
  SaveFormPlacement(picker.Handle(), kSysHelpersKey, "FontPicker");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\" + kSysHelpersKey, true));
    reg.WriteString("Other", "kept");
  }
  SaveFormPlacement(main.Handle(), kSysHelpersKey);
  // An explicit empty subkey name writes to the same key as leaving it out. Neither save removes
  // the FontPicker subkey or the unrelated "Other" value.
  SaveFormPlacement(main.Handle(), kSysHelpersKey, "");
  TFormPlacementData data;
  ASSERT_TRUE(GetFormData("FontPicker", data)) << "the key below survives";
  EXPECT_EQ(data.Left, 40);
  ASSERT_TRUE(GetFormData("", data));
  EXPECT_EQ(data.Left, 100);
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\" + kSysHelpersKey));
  EXPECT_EQ(reg.ReadString("Other"), "kept");

  // No key at all: nothing is written anywhere, nothing breaks.
  SaveFormPlacement(main.Handle(), "");
  SaveFormPlacement(main.Handle(), "", "Sub");
  TRegistry root(KEY_READ);
  // With an empty key, the optional subkey must not appear at the registry object's root either.
  EXPECT_FALSE(root.KeyExists("\\Sub"));
}

TEST_F(SysHelpersW32, RestoreWithoutAUsablePlacement) {
  TScreenRect area = GetWorkArea();
  // With no usable placement, the window is centred in the work area at 760x520, or at 600x400
  // when the area is 640 pixels wide or less. For example, a 1920x1040 area at 0,0 gives left
  // 960-380=580 and top 520-260=260.
  int w = area.Width() > 640 ? 760 : 600, h = area.Width() > 640 ? 520 : 400;
  RECT centred{area.Left + area.Width() / 2 - w / 2, area.Top + area.Height() / 2 - h / 2, 0, 0};
  struct Case {
    const char* what;
    std::vector<uint8_t> stored;  // empty: no FormData value
    // keep only helps when the key is missing entirely. A key that exists without a value, or with
    // a bad value, still resets the window to the centred default.
    bool keyExists, keep, expectDefault;
  } cases[] = {
      {"no key, keep", {}, false, true, false},
      {"no key", {}, false, false, true},
      {"key without a value, even with keep", {}, true, true, true},
      {"a value of the wrong size", std::vector<uint8_t>(16, 1), true, false, true},
      {"a negative width", EncodeFormData({5, 5, -400, 300, 0}), true, false, true},
      {"a negative height", EncodeFormData({5, 5, 400, -300, 0}), true, false, true},
      {"a width of 0 leaves the window", EncodeFormData({5, 5, 0, 400, 0}), true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty key, so a value planted by the case before cannot leak into
    // this one.
    Clean();
    if (c.keyExists) {
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey("\\" + kSysHelpersKey, true));
      // An empty stored vector stands for a key with no FormData value at all.
      if (!c.stored.empty()) reg.WriteBinaryData("FormData", c.stored.data(), c.stored.size());
    }
    TestWindow form;
    RestoreFormPlacement(form.Handle(), kSysHelpersKey, "", c.keep);
    RECT r = form.Rect();
    if (c.expectDefault) {
      EXPECT_EQ(r.left, centred.left);
      EXPECT_EQ(r.top, centred.top);
      EXPECT_EQ(r.right - r.left, w);
      EXPECT_EQ(r.bottom - r.top, h);
    } else {
      EXPECT_EQ(r.left, 100);
      EXPECT_EQ(r.right - r.left, 500);
    }
  }
}

TEST_F(SysHelpersW32, RestoredPlacementStaysInsideTheWorkArea) {
  TScreenRect area = GetWorkArea();
  struct Case {
    const char* what;
    TFormPlacementData stored;
    int width;
  } cases[] = {
      {"too wide, past the corner", {area.Right - 100, area.Bottom - 50, area.Width() + 500, 300, 0},
       area.Width() - 10},
      {"at the end of the int range (a damaged value)", {INT_MAX - 5, INT_MAX - 5, 400, 300, 0}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same value, so no Clean is needed between cases.
    PutFormData("", EncodeFormData(c.stored));
    TestWindow form;
    RestoreFormPlacement(form.Handle(), kSysHelpersKey);
    RECT r = form.Rect();
    EXPECT_EQ(r.right - r.left, c.width);
    EXPECT_GE(r.left, area.Left);
    EXPECT_LE(r.right, area.Right);
    EXPECT_LE(r.bottom, area.Bottom);
  }
}

TEST_F(SysHelpersW32, MaximizedWindowsComeBackMaximized) {
  {
    // Created maximized but never shown: the window manager's round trips stay out of the test.
    TestWindow form(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE);
    // WS_MAXIMIZE at creation makes the window zoomed even though it was never shown.
    ASSERT_TRUE(IsZoomed(form.Handle()));
    SaveFormPlacement(form.Handle(), kSysHelpersKey);
  }
  TFormPlacementData data;
  ASSERT_TRUE(GetFormData("", data));
  EXPECT_EQ(data.WindowState, 2);
  // For a maximized window the saved rectangle is the normal one, 100,80 500x300, not the
  // maximized frame; WindowState 2 records the maximized state.
  EXPECT_EQ(data.Left, 100) << "the normal rectangle is stored";
  EXPECT_EQ(data.Width, 500);

  TestWindow visible;
  ShowWindow(visible.Handle(), SW_SHOWNOACTIVATE);
  // A shown window comes back maximized. Its normal position keeps the stored 500 width, so
  // un-maximizing returns it to the saved size.
  EXPECT_TRUE(RestoreFormPlacement(visible.Handle(), kSysHelpersKey));
  EXPECT_TRUE(IsZoomed(visible.Handle()));
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  GetWindowPlacement(visible.Handle(), &wp);
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 500);

  TestWindow noMaximizeBox(WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX);
  // A window without a maximize box is not maximized, and the call reports false.
  EXPECT_FALSE(RestoreFormPlacement(noMaximizeBox.Handle(), kSysHelpersKey));
  EXPECT_FALSE(IsZoomed(noMaximizeBox.Handle()));

  TestWindow hidden;
  // On a hidden window the call reports true for the stored maximized state but does not show the
  // window.
  EXPECT_TRUE(RestoreFormPlacement(hidden.Handle(), kSysHelpersKey)) << "the caller shows it maximized";
  EXPECT_FALSE(IsWindowVisible(hidden.Handle()));
}

TEST_F(SysHelpersW32, RestoringAHiddenWindowNeverShowsIt) {
  PutFormData("", EncodeFormData({120, 90, 400, 250, 0}));
  // The stored state is normal (0). A window created maximized must lose that state, and neither
  // kind of window may become visible during the restore.
  for (DWORD state : {DWORD(0), DWORD(WS_MAXIMIZE)}) {
    SCOPED_TRACE(state);
    TestWindow form(WS_OVERLAPPEDWINDOW | state);
    RestoreFormPlacement(form.Handle(), kSysHelpersKey);
    EXPECT_FALSE(IsWindowVisible(form.Handle()));
    ShowWindow(form.Handle(), SW_SHOWNOACTIVATE);
    EXPECT_FALSE(IsZoomed(form.Handle()));
    // After showing, the window must be neither zoomed nor minimized, and it must stand at the
    // stored rectangle.
    EXPECT_FALSE(IsIconic(form.Handle()));
    RECT r = form.Rect();
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 250);
  }
}

TEST_F(SysHelpersW32, CustomColorsRoundTrip) {
  TStringList colors;
  colors.Add("leftover");
  // Loading replaces the list's old contents with exactly 16 entries, ColorA to ColorP. An entry
  // with nothing stored reads as FFFFFF.
  LoadCustomColors(kSysHelpersKey, colors);
  ASSERT_EQ(colors.Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(colors[i], std::string("Color") + char('A' + i) + "=FFFFFF");

  colors.Put(0, "ColorA=FF0000");
  colors.Put(15, "ColorP=00FF00");
  // Saving then loading reproduces the list exactly, including the changed first and last entries.
  SaveCustomColors(kSysHelpersKey, colors);
  TStringList back;
  LoadCustomColors(kSysHelpersKey, back);
  EXPECT_TRUE(back.Equals(colors));

  // Saving erases what was there: a shorter list leaves white behind it.
  TStringList two;
  two.Add("ColorA=123456");
  two.Add("ColorB=ABCDEF");
  SaveCustomColors(kSysHelpersKey, two);
  LoadCustomColors(kSysHelpersKey, back);
  // A saved list of two still loads back as 16 entries, with white in every entry past the second.
  ASSERT_EQ(back.Count(), 16);
  EXPECT_EQ(back[1], "ColorB=ABCDEF");
  EXPECT_EQ(back[15], "ColorP=FFFFFF");
}

TEST_F(SysHelpersW32, RunProgramFromAPathWithBlanks) {
  TempDir dir;
  std::string folder = dir.Path() + "\\dir with blanks";
  std::filesystem::create_directories(folder);
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string tool = folder + "\\tool.exe";
  // A copy of cmd.exe in a folder whose name has blanks shows that RunProgram handles a path with
  // blanks. The program's redirection creates the marker file.
  ASSERT_TRUE(CopyFileA((std::string(system) + "\\cmd.exe").c_str(), tool.c_str(), FALSE));
  std::string marker = dir.Path() + "\\marker.txt";

  ASSERT_TRUE(RunProgram(tool, "/c echo done> \"" + marker + "\"", SW_HIDE));
  // The loop waits up to 200 times 50 ms, that is 10 seconds, for the started program to write the
  // marker.
  for (int i = 0; i < 200 && GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES);

  // A program that does not exist makes RunProgram report false.
  EXPECT_FALSE(RunProgram(folder + "\\missing.exe", "", SW_HIDE));
  // Let the started program finish before the folder goes.
  for (int i = 0; i < 40 && !DeleteFileA(tool.c_str()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(SysHelpersW32, ScreenFacts) {
  int cls = ScreenDpiClass();
  // ScreenDpiClass always lies between 0 and 2.
  EXPECT_TRUE(cls >= 0 && cls <= 2);
  // The comparison with SPI_GETWORKAREA only holds on a single monitor. TScreenRect is built from
  // left, top, right and bottom in that order.
  if (!HasMultipleMonitors()) {
    RECT r{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    EXPECT_EQ(GetWorkArea(), (TScreenRect{r.left, r.top, r.right, r.bottom}));
  }
}

}  // namespace
