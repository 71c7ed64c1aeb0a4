// Registration with the host editors against the real (Wine) registry, on fixture host keys in a
// private key. What the program does not own is compared byte for byte before and after.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <functional>

#include "TestSupport.h"
#include "app/host/HostRegistration.h"
#include "core/RegUtils.h"

namespace {

// Every fixture key lives under this key in HKEY_CURRENT_USER. SetUp and TearDown delete it whole,
// so each test starts from an empty tree and leaves nothing behind.
const std::string kHostRegistrationTestRoot = "Software\\Kellamy\\MarvaneTest\\Hosts";
// This path goes to SetHostEditorProgramForTests. The tests compare host values against it to tell
// the program's entries from those of other editors.
const std::string kHostRegistrationProgram = "C:\\Program Files\\Kellamy\\Marvane\\mvlite2.exe";

// A readable, exact dump of a key: every subkey, value name, type and data byte, sorted by name.
std::string Export(const std::string& path) {
  // When the key cannot be opened the result is "<missing>", so a comparison can also assert that
  // a key is gone.
  HKEY k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  std::vector<std::string> lines;
  char name[512];
  BYTE data[2048];
  for (DWORD i = 0;; ++i) {
    // Both sizes are reset on each round because RegEnumValueA writes back the lengths it actually
    // read.
    DWORD nl = sizeof name, dl = sizeof data, type = 0;
    if (RegEnumValueA(k, i, name, &nl, nullptr, &type, data, &dl) != ERROR_SUCCESS) break;
    std::string line = std::string(name) + " type " + std::to_string(type) + " =";
    // Only the dl bytes that were read are dumped, so a change of type, size or trailing NUL shows
    // as a difference; for example, a REG_DWORD 4 gives " 04 00 00 00".
    for (DWORD b = 0; b < dl; ++b) {
      char hex[4];
      // The four-character buffer holds the blank, two hex digits and the terminator.
      std::snprintf(hex, sizeof hex, " %02x", data[b]);
      line += hex;
    }
    lines.push_back(line);
  }
  std::vector<std::string> subs;
  for (DWORD i = 0;; ++i) {
    DWORD nl = sizeof name;
    if (RegEnumKeyExA(k, i, name, &nl, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subs.push_back(name);
  }
  RegCloseKey(k);
  // Sorting makes the dump independent of the order in which the registry enumerates entries.
  std::sort(lines.begin(), lines.end());
  std::sort(subs.begin(), subs.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  // Each subkey is dumped recursively after a "[name]" header, so one string covers the whole tree
  // below the path.
  for (const std::string& s : subs) out += "[" + s + "]\n" + Export(path + "\\" + s);
  return out;
}

class HostRegistrationTest : public testing::Test {
protected:
  // Leftovers are removed first. Then both the user prefix and the machine root are redirected
  // under the test root in HKEY_CURRENT_USER, so writes meant for machine-wide keys land in the
  // fixture instead.
  void SetUp() override {
    RegRemoveKey(kHostRegistrationTestRoot);
    THostRegistryPlace place;
    place.UserPrefix = kHostRegistrationTestRoot + "\\User\\";
    place.MachineRoot = HKEY_CURRENT_USER;
    place.MachinePrefix = kHostRegistrationTestRoot + "\\Machine\\";
    SetHostRegistryPlace(place);
    SetHostEditorProgramForTests(kHostRegistrationProgram);
  }
  void TearDown() override {
    // The place and the program are reset before the key is deleted, so later code does not keep
    // writing into the test tree.
    SetHostRegistryPlace({});
    SetHostEditorProgramForTests("");
    RegRemoveKey(kHostRegistrationTestRoot);
  }
  // User and Machine give the redirected location of a host key; Machine("SOFTWARE\\...\\App
  // Paths\\wexlen4.exe") therefore stands for the machine-wide entry.
  std::string User(const std::string& k) { return kHostRegistrationTestRoot + "\\User\\" + k; }
  std::string Machine(const std::string& k) { return kHostRegistrationTestRoot + "\\Machine\\" + k; }
  HKEY Create(const std::string& path) {
    HKEY k;
    RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    return k;
  }
  void SetStr(const std::string& path, const std::string& name, const std::string& v) {
    HKEY k = Create(path);
    // The length includes the terminating NUL, so the stored REG_SZ data ends in a zero byte.
    RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
    RegCloseKey(k);
  }
  void SetDword(const std::string& path, const std::string& name, DWORD v) {
    HKEY k = Create(path);
    RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(k);
  }
  std::string Str(const std::string& path, const std::string& name) {
    return RegReadValue(path, name, Variant(std::string("<none>"))).AsString();
  }
  DWORD Dword(const std::string& path, const std::string& name) {
    HKEY k;
    // 0xFFFFFFFF stays in v when the key cannot be opened, which marks a missing count in the
    // loops below.
    DWORD v = 0xFFFFFFFF, size = sizeof v;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) == ERROR_SUCCESS) {
      RegQueryValueExA(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size);
      RegCloseKey(k);
    }
    return v;
  }
  // A Pelmark root with the groups given as {extensions, editors}.
  std::string Pelmark(const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>>& groups) {
    std::string root = User(PelmarkRoot("Pelmark 4"));
    SetDword(root, "Number of Groups", static_cast<DWORD>(groups.size()));
    SetStr(root, "Window Layout", "kept as it is");
    for (size_t n = 0; n < groups.size(); ++n) {
      std::string ext = root + "\\Extension Group" + std::to_string(n), ed = root + "\\Editor Group" + std::to_string(n);
      for (size_t m = 0; m < groups[n].first.size(); ++m) SetStr(ext, "File Extension" + std::to_string(m), groups[n].first[m]);
      SetDword(ext, "Number of Extensions", static_cast<DWORD>(groups[n].first.size()));
      for (size_t m = 0; m < groups[n].second.size(); ++m) SetStr(ed, "Editor Path" + std::to_string(m), groups[n].second[m]);
      SetDword(ed, "Number of Editors", static_cast<DWORD>(groups[n].second.size()));
      SetDword(ed, "Primary Editor", 0);
    }
    return root;
  }
  std::vector<std::string> Editors(const std::string& root, int n) {
    std::vector<std::string> out;
    std::string ed = root + "\\Editor Group" + std::to_string(n);
    // The count is read again on every iteration, and a missing group yields an empty vector only
    // if the key is absent.
    for (DWORD m = 0; m < Dword(ed, "Number of Editors"); ++m) out.push_back(Str(ed, "Editor Path" + std::to_string(m)));
    return out;
  }
  std::vector<std::string> Extensions(const std::string& root, int n) {
    std::vector<std::string> out;
    std::string ext = root + "\\Extension Group" + std::to_string(n);
    for (DWORD m = 0; m < Dword(ext, "Number of Extensions"); ++m) out.push_back(Str(ext, "File Extension" + std::to_string(m)));
    return out;
  }
};

}  // namespace

// Group 1 holds ".CSS" in upper case and still receives the program. Groups 0 and 2 must stay byte
// for byte as they were.
TEST_F(HostRegistrationTest, PelmarkRegisterTwiceAndUnregisterKeepTheOtherEditorsAndExtensions) {
  std::string root = Pelmark({{{".htm", ".html"}, {"C:\\Tools\\htmled.exe"}},
                              {{".txt", ".CSS"}, {"C:\\Tools\\cssed.exe"}},
                              {{".js"}, {"C:\\Tools\\jsed.exe"}}});
  std::string other0 = Export(root + "\\Extension Group0") + Export(root + "\\Editor Group0");
  std::string other2 = Export(root + "\\Extension Group2") + Export(root + "\\Editor Group2");
  EXPECT_FALSE(IsPelmarkEditor());
  // The second round finds the program already listed and must not add it again.
  for (int i = 0; i < 2; ++i) {
    THostReport report;
    SetPelmarkEditor(true, report);
    EXPECT_TRUE(report.Ok());
  }
  EXPECT_TRUE(IsPelmarkEditor());
  EXPECT_EQ(Editors(root, 1), (std::vector<std::string>{kHostRegistrationProgram, "C:\\Tools\\cssed.exe"})) << "once, at the front";
  EXPECT_EQ(Extensions(root, 1), (std::vector<std::string>{".txt", ".CSS"})) << "the group's other extensions stay";
  EXPECT_EQ(Dword(root + "\\Editor Group1", "Primary Editor"), 0u);
  EXPECT_EQ(Dword(root, "Number of Groups"), 3u);
  EXPECT_EQ(Export(root + "\\Extension Group0") + Export(root + "\\Editor Group0"), other0);
  EXPECT_EQ(Export(root + "\\Extension Group2") + Export(root + "\\Editor Group2"), other2);

  THostReport report;
  SetPelmarkEditor(false, report);
  EXPECT_FALSE(IsPelmarkEditor());
  EXPECT_EQ(Editors(root, 1), (std::vector<std::string>{"C:\\Tools\\cssed.exe"}));
  EXPECT_EQ(Extensions(root, 1), (std::vector<std::string>{".txt", ".CSS"}));
  EXPECT_EQ(Str(root, "Window Layout"), "kept as it is");
}

// The program is group 1's only editor, so unregistering removes the whole group. Groups 2 and 3
// move down to 1 and 2 unchanged, and the count goes from 4 to 3.
TEST_F(HostRegistrationTest, PelmarkUnregisteringTheOnlyCssEditorRemovesTheGroupAndRenumbers) {
  std::string root = Pelmark({{{".htm"}, {"C:\\Tools\\htmled.exe"}},
                              {{".css"}, {kHostRegistrationProgram}},
                              {{".js"}, {"C:\\Tools\\jsed.exe"}},
                              {{".php"}, {"C:\\Tools\\phped.exe"}}});
  std::string before2 = Export(root + "\\Extension Group2") + Export(root + "\\Editor Group2");
  std::string before3 = Export(root + "\\Extension Group3") + Export(root + "\\Editor Group3");
  THostReport report;
  SetPelmarkEditor(false, report);
  EXPECT_TRUE(report.Ok());
  EXPECT_EQ(Dword(root, "Number of Groups"), 3u);
  EXPECT_EQ(Export(root + "\\Extension Group1") + Export(root + "\\Editor Group1"), before2) << "moved down, unchanged";
  EXPECT_EQ(Export(root + "\\Extension Group2") + Export(root + "\\Editor Group2"), before3);
  EXPECT_EQ(Export(root + "\\Extension Group3"), "<missing>") << "no gap, nothing left behind";
  EXPECT_EQ(Extensions(root, 0), (std::vector<std::string>{".htm"}));
}

// No group holds .css, so registering appends group 1 holding just ".css" and the program.
// Unregistering takes that group away again.
TEST_F(HostRegistrationTest, PelmarkWithoutACssGroupGetsANewOne) {
  std::string root = Pelmark({{{".htm"}, {"C:\\Tools\\htmled.exe"}}});
  THostReport report;
  SetPelmarkEditor(true, report);
  EXPECT_EQ(Dword(root, "Number of Groups"), 2u);
  EXPECT_EQ(Extensions(root, 1), (std::vector<std::string>{".css"}));
  EXPECT_EQ(Editors(root, 1), (std::vector<std::string>{kHostRegistrationProgram}));
  // Editions that are not installed are not created.
  EXPECT_EQ(Export(User(PelmarkRoot("Pelmark 3"))), "<missing>");
  SetPelmarkEditor(false, report);
  EXPECT_EQ(Dword(root, "Number of Groups"), 1u);
  EXPECT_EQ(Export(root + "\\Extension Group1"), "<missing>");
}

TEST_F(HostRegistrationTest, AHostValueOfAnotherTypeIsLeftAndReported) {
  std::string root = Pelmark({{{".css"}, {"C:\\Tools\\cssed.exe"}}});
  // A REG_SZ now replaces the count. Registration must report exactly one problem naming the value
  // and must write nothing.
  SetStr(root, "Number of Groups", "1");  // a text where the host writes a number
  std::string before = Export(root);
  THostReport report;
  SetPelmarkEditor(true, report);
  ASSERT_EQ(report.Problems.size(), 1u);
  EXPECT_NE(report.Problems[0].find("Number of Groups"), std::string::npos);
  EXPECT_EQ(Export(root), before);

  // A number of the wrong size is no number either.
  std::string root2 = Pelmark({{{".css"}, {"C:\\Tools\\cssed.exe"}}});
  HKEY k = Create(root2 + "\\Editor Group0");
  // An eight-byte REG_DWORD is rejected like a wrong type, because a count must be exactly four
  // bytes.
  BYTE eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  RegSetValueExA(k, "Number of Editors", 0, REG_DWORD, eight, 8);
  RegCloseKey(k);
  before = Export(root2);
  THostReport report2;
  SetPelmarkEditor(true, report2);
  EXPECT_FALSE(report2.Ok());
  EXPECT_EQ(Export(root2), before);
}

// Registering writes "css" = "Marvane,<program>,1" under both the user and the machine editors
// key. Unregistering removes both entries.
TEST_F(HostRegistrationTest, FrontPageTakesBothRootsAndLeavesAnotherEditorAlone) {
  THostReport report;
  SetFrontPageEditor(true, report);
  EXPECT_EQ(Str(Machine(kFrontPageEditorsKey), "css"), "Marvane," + kHostRegistrationProgram + ",1");
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), "Marvane," + kHostRegistrationProgram + ",1");
  EXPECT_TRUE(IsFrontPageEditor());
  SetFrontPageEditor(false, report);
  EXPECT_EQ(Str(Machine(kFrontPageEditorsKey), "css"), "<none>");
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), "<none>");
  EXPECT_FALSE(IsFrontPageEditor());

  // A css entry naming another program is not the program's own, so unregistering leaves it in
  // place.
  SetStr(User(kFrontPageEditorsKey), "css", "Other,C:\\Tools\\cssed.exe,1");
  SetFrontPageEditor(false, report);
  EXPECT_EQ(Str(User(kFrontPageEditorsKey), "css"), "Other,C:\\Tools\\cssed.exe,1");
  EXPECT_TRUE(report.Ok());
}

TEST_F(HostRegistrationTest, WexlenValuesComeAndGoAndTheRestOfTheHostStays) {
  // HostInstalled finds wexlen4.exe through a machine App Paths entry whose default value points
  // at a file written to a temporary directory. zdstudio4.exe has no entry.
  TempDir dir;
  std::string exe = dir.Write("wexlen4.exe", "MZ");
  SetStr(Machine(std::string("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\wexlen4.exe")), "", exe);
  SetStr(User(kWexlenRoot), "RecentFiles", "a.htm;b.htm");
  SetDword(User(kWexlenRoot) + "\\FileLocations", "Version", 4);
  std::string before = Export(User(kWexlenRoot));
  EXPECT_TRUE(HostInstalled("wexlen4.exe"));
  EXPECT_FALSE(HostInstalled("zdstudio4.exe"));

  THostReport report;
  RegisterHostStyleEditor(kWexlenRoot, true, report);
  // Registration adds two values to the root key and one to FileLocations. Unregistering removes
  // exactly these, so the export matches the earlier dump.
  EXPECT_EQ(Str(User(kWexlenRoot), "StyleEditorWNDClass"), "TfMVLiteMain");
  EXPECT_EQ(Str(User(kWexlenRoot), "StyleEditorOleObject"), "MarvaneLite.Application");
  EXPECT_EQ(Str(User(kWexlenRoot) + "\\FileLocations", "StyleEditorEXEPath"), kHostRegistrationProgram);
  RegisterHostStyleEditor(kWexlenRoot, false, report);
  EXPECT_EQ(Export(User(kWexlenRoot)), before);
  EXPECT_TRUE(report.Ok());

  // A DWORD now stands where a string is written, so registration must fail and leave the key
  // unchanged.
  SetDword(User(kWexlenRoot), "StyleEditorOleObject", 7);
  before = Export(User(kWexlenRoot));
  RegisterHostStyleEditor(kWexlenRoot, true, report);
  EXPECT_FALSE(report.Ok());
  EXPECT_EQ(Export(User(kWexlenRoot)), before) << "left as it is";
}

// Only the part before the " - [" document name counts, so "4.0" in a file name makes no version
// 4. A caption that is entirely bracketed, or an empty one, counts as no version 4.
TEST_F(HostRegistrationTest, Version4IsReadFromTheCaptionBeforeTheDocumentName) {
  struct Case {
    const char* caption;
    bool v4;
  } cases[] = {
      {"Wexlen 4.0 - [index.htm]", true},
      {"ZANDOR STUDIO 4.0", true},
      {"Wexlen 3.1 - [wexlen 4.0 notes.htm]", false},
      {"[Studio 4.0]", false},
      {"", false},
  };
  // The caption is streamed into the failure message so that a failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(HostCaptionIsVersion4(c.caption), c.v4) << c.caption;
}
