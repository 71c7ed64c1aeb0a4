// The windowless parts of the system helpers: placement data and fitting, command lines, scrambling.
#include <climits>

#include <gtest/gtest.h>

#include "core/SysHelpers.h"

namespace {

// Five 32-bit little-endian fields fill the 20 bytes: Left -8 encodes as F8 FF FF FF, Top 16
// follows, Width 760 (0x02F8) puts 0xF8 at byte 8 and 0x02 at byte 9, and WindowState sits at byte
// 16.
TEST(FormData, TwentyLittleEndianBytes) {
  TFormPlacementData data{-8, 16, 760, 520, 2};
  std::vector<uint8_t> bytes = EncodeFormData(data);
  ASSERT_EQ(bytes.size(), kFormDataSize);
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8)),
            (std::vector<uint8_t>{0xF8, 0xFF, 0xFF, 0xFF, 16, 0, 0, 0}));
  EXPECT_EQ(bytes[8], 760 & 0xFF);
  EXPECT_EQ(bytes[9], 760 >> 8);
  EXPECT_EQ(bytes[16], 2);

  TFormPlacementData back;
  ASSERT_TRUE(DecodeFormData(bytes, back));
  EXPECT_EQ(back.Left, -8);
  EXPECT_EQ(back.Top, 16);
  EXPECT_EQ(back.Width, 760);
  EXPECT_EQ(back.Height, 520);
  EXPECT_EQ(back.WindowState, 2);

  // Any length other than the exact size is rejected, whether shorter or longer, and the output
  // struct keeps its prior values (Width stays 3).
  for (size_t size : {0u, 16u, 19u, 21u, 24u}) {
    TFormPlacementData untouched{1, 2, 3, 4, 0};
    EXPECT_FALSE(DecodeFormData(std::vector<uint8_t>(size, 7), untouched)) << size;
    EXPECT_EQ(untouched.Width, 3);
  }
}

// Stored data is Left, Top, Width, Height, but the result is Left, Top, Right, Bottom. Worked
// numbers: an oversized width becomes the area width less 10 (1280 to 1270), an oversized height
// the area height less 28 (994 to 966), and a window past the bottom is moved up to end on it (994
// - 400 = 594).
TEST(FormPlacement, FitsInsideTheWorkAreaWhereverItLies) {
  const TScreenRect screen{0, 0, 1280, 1024};
  const TScreenRect taskbarBottom{0, 0, 1280, 994};
  const TScreenRect taskbarLeft{60, 0, 1280, 1024};
  const TScreenRect taskbarTop{0, 30, 1280, 1024};
  struct Case {
    const char* what;
    TFormPlacementData stored;
    TScreenRect area;
    TScreenRect expected;
  } cases[] = {
      {"inside stays", {100, 50, 600, 400, 0}, screen, {100, 50, 700, 450}},
      {"before the area is raised", {-50, -20, 600, 400, 0}, screen, {0, 0, 600, 400}},
      {"too wide: 10 narrower than the area", {0, 0, 2000, 400, 0}, screen, {0, 0, 1270, 400}},
      {"too tall: 28 lower than the area", {0, 0, 600, 1100, 0}, taskbarBottom, {0, 0, 600, 966}},
      {"past the bottom edge moves up", {0, 800, 600, 400, 0}, taskbarBottom, {0, 594, 600, 994}},
      {"past the right edge with a left taskbar", {900, 0, 600, 400, 0}, taskbarLeft, {680, 0, 1280, 400}},
      {"under a left taskbar moves right", {10, 0, 600, 400, 0}, taskbarLeft, {60, 0, 660, 400}},
      {"past the bottom with a top taskbar", {0, 900, 600, 400, 0}, taskbarTop, {0, 624, 600, 1024}},
      {"too tall with a top taskbar", {0, 0, 600, 1100, 0}, taskbarTop, {0, 30, 600, 996}},
      {"far past the edges (a damaged value)", {INT_MAX - 10, INT_MAX - 10, 600, 400, 0}, screen,
       {680, 624, 1280, 1024}},
  };
  // Besides the exact rectangle, each result is checked to lie inside its work area.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScreenRect r = FitFormPlacement(c.stored, c.area, false, screen);
    EXPECT_EQ(r.Left, c.expected.Left);
    EXPECT_EQ(r.Top, c.expected.Top);
    EXPECT_EQ(r.Right, c.expected.Right);
    EXPECT_EQ(r.Bottom, c.expected.Bottom);
    EXPECT_GE(r.Left, c.area.Left);
    EXPECT_GE(r.Top, c.area.Top);
    EXPECT_LE(r.Right, c.area.Right);
    EXPECT_LE(r.Bottom, c.area.Bottom);
  }
}

// With the multi-monitor flag set, the window spanning 1700 to 2300 must sit wholly on the given
// monitor: Left 1920 on the second and 0 on the first.
TEST(FormPlacement, NeverStraddlesAMonitorEdge) {
  const TScreenRect both{0, 0, 3840, 1080};
  const TScreenRect second{1920, 0, 3840, 1080};
  TFormPlacementData straddling{1700, 100, 600, 400, 0};
  EXPECT_EQ(FitFormPlacement(straddling, both, true, second).Left, 1920);
  const TScreenRect first{0, 0, 1920, 1080};
  EXPECT_EQ(FitFormPlacement(straddling, both, true, first).Left, 0);
  // A maximized window is left to the system; on one monitor nothing moves.
  straddling.WindowState = 2;
  EXPECT_EQ(FitFormPlacement(straddling, both, true, second).Left, 1700);
  straddling.WindowState = 0;
  EXPECT_EQ(FitFormPlacement(straddling, both, false, second).Left, 1700);
}

// Resizable forms ignore the 200x100 size and centre 760x520 in the work area, (1280 - 760) / 2 =
// 260 and (994 - 520) / 2 = 237, shrinking to 600x400 in a 640x480 area. Fixed forms keep 200x100
// and centre on the monitor instead, so Top is (1024 - 100) / 2 = 462 and the second monitor
// shifts Left by 1280.
TEST(FormPlacement, DefaultsCentreInTheArea) {
  struct Case {
    bool resizable;
    TScreenRect area, monitor, expected;
  } cases[] = {
      {true, {0, 0, 1280, 994}, {0, 0, 1280, 1024}, {260, 237, 1020, 757}},
      {true, {100, 0, 1380, 1024}, {0, 0, 1380, 1024}, {360, 252, 1120, 772}},
      {true, {0, 0, 640, 480}, {0, 0, 640, 480}, {20, 40, 620, 440}},
      {false, {0, 0, 1280, 994}, {0, 0, 1280, 1024}, {540, 462, 740, 562}},
      {false, {0, 0, 1280, 994}, {1280, 0, 2560, 1024}, {1820, 462, 2020, 562}},
  };
  for (const Case& c : cases) {
    TScreenRect r = DefaultFormPlacement(c.resizable, 200, 100, c.area, c.monitor);
    EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

// Only 96 and 120 have their own classes; every other value, including 72 and 0, falls into class
// 2.
TEST(SysHelpers, DpiClasses) {
  struct Case {
    int dpi, cls;
  } cases[] = {{96, 0}, {120, 1}, {144, 2}, {72, 2}, {0, 2}};
  for (const Case& c : cases) EXPECT_EQ(DpiClass(c.dpi), c.cls) << c.dpi;
}

// The program is quoted unless it already is, and parameters follow after one space, with no
// trailing space when there are none. An embedded quote or an empty program yields an empty
// command line.
TEST(SysHelpers, CommandLinesQuoteTheProgram) {
  struct Case {
    std::string program, parameters, expected;
  } cases[] = {
      {"C:\\Program Files\\Marvane\\mvlite2.exe", "/REGSERVER", "\"C:\\Program Files\\Marvane\\mvlite2.exe\" /REGSERVER"},
      {"Notepad.exe", "", "\"Notepad.exe\""},
      {"\"C:\\Tools\\a b.exe\"", "x.css", "\"C:\\Tools\\a b.exe\" x.css"},
      {"C:\\a\" & evil.exe", "", ""},
      {"", "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildCommandLine(c.program, c.parameters), c.expected) << c.program;
}

// An empty key returns the text unchanged. Each result keeps its length and holds no NUL byte, and
// scrambling twice with the same key restores the source.
TEST(SysHelpers, ScrambleIsItsOwnInverse) {
  EXPECT_EQ(ScrambleText("secret", ""), "secret");
  EXPECT_EQ(ScrambleText("", "key"), "");
  const std::string key = "k3Y!x9";
  const std::vector<std::string> sources{"a", "password with blanks", "k3Y!x9k3Y!x9", std::string(300, 'q')};
  for (const std::string& source : sources) {
    std::string once = ScrambleText(source, key);
    EXPECT_EQ(once.size(), source.size());
    EXPECT_EQ(once.find('\0'), std::string::npos);
    EXPECT_EQ(ScrambleText(once, key), source);
  }
  // The key is walked from its end; a byte equal to its key byte stays.
  EXPECT_EQ(ScrambleText("9", key), "9");
  // A one-byte source is combined with the key's last byte, here 'b'.
  EXPECT_EQ(ScrambleText("a", "xb"), std::string(1, 'a' ^ 'b'));
  EXPECT_NE(ScrambleText("abcdef", key), "abcdef");
}

}  // namespace
