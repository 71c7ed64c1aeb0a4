// The uninstaller's logic against a fixture installation in a temporary folder, with the registry
// roots pointed at a private corner of HKEY_CURRENT_USER and the questions answered by the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "UninstallFixture_w32.h"
#include "MarvaneIds.h"
#include "uninstall/Uninstaller.h"

namespace {

// Same prefix the fixture uses. Deleting this tree under the sandboxed machine root clears every
// registered program between cases.
const char* const UninstallerAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// One message box the uninstaller showed, recorded in the order shown, so a test can check both
// its text and its MB_ flags.
struct Box {
  std::string text;
  unsigned flags;
};

class UninstallerTest : public ::testing::Test {
protected:
  // The sandbox name joins the process id with a counter that grows for each test, so concurrent
  // processes and consecutive tests never share keys. Leftovers under that name are deleted before
  // the three root keys are made. The desktop and programs folders exist before any file is
  // written, because the uninstaller is given them as its own folders.
  void SetUp() override {
    static int counter = 0;
    sandbox_ = "Software\\MarvaneUninstallTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(counter++);
    RegDeleteTreeA(HKEY_CURRENT_USER, sandbox_.c_str());
    hklm_ = CreateKey("HKLM");
    hkcu_ = CreateKey("HKCU");
    hkcr_ = CreateKey("HKCR");
    fixture_ = std::make_unique<FixtureInstallation>(tmp_.File("Marvane Lite\\"), tmp_.File("Desktop\\"),
                                                     tmp_.File("Programs\\"), hklm_, hkcu_, hkcr_);
    CreateDirectoryA(tmp_.File("Desktop").c_str(), nullptr);
    CreateDirectoryA(tmp_.File("Programs").c_str(), nullptr);
  }

  // Closes the root handles before deleting their tree. RegDeleteKeyA removes the common parent
  // only when it has no subkeys left, so another process's sandbox keeps it alive.
  void TearDown() override {
    for (HKEY k : {hklm_, hkcu_, hkcr_}) RegCloseKey(k);
    RegDeleteTreeA(HKEY_CURRENT_USER, sandbox_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MarvaneUninstallTests");
  }

  // Uses EXPECT rather than ASSERT because the method returns a value. On failure the handle stays
  // null, and later registry calls on it fail.
  HKEY CreateKey(const std::string& name) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (sandbox_ + "\\" + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
  }

  // Runs the uninstaller with the folder as its argument and the answers given in order; every box
  // beyond the answers fails the test.
  TUninstallResult Run(std::vector<std::string> args, std::vector<int> answers = {}) {
    TUninstallEnv env;
    env.LocalMachine = hklm_;
    env.CurrentUser = hkcu_;
    env.ClassesRoot = hkcr_;
    env.DesktopDir = tmp_.File("Desktop\\");
    env.ProgramsDir = tmp_.File("Programs\\");
    // The restart hook is given only when a test asks for it; otherwise the environment keeps
    // whatever TUninstallEnv sets. A refusal returns false and records nothing, so atRestart_
    // lists only accepted paths.
    if (scheduleAtRestart_)
      env.RemoveAtRestart = [this](const std::string& path) {
        if (restartRefused_) return false;
        atRestart_.push_back(path);
        return true;
      };
    // An empty programRunning_ is not copied, leaving the environment's own check in place.
    if (programRunning_) env.ProgramRunning = programRunning_;
    // Each box is recorded and then consumes the front answer. A box beyond the answers fails the
    // test and returns IDCANCEL, steering the uninstaller onto its declining path.
    TUninstaller u(env, [&](const std::string& text, unsigned flags) {
      boxes_.push_back({text, flags});
      if (answers.empty()) {
        ADD_FAILURE() << "unexpected message box: " << text;
        return IDCANCEL;
      }
      int a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
    return u.Run(args);
  }

  // Yes is followed by IDOK for the closing report. Any other answer is the only one given,
  // because a declined uninstall shows nothing after the question; for example, IDNO gives {IDNO}.
  TUninstallResult RunOnFixture(int answer = IDYES) {
    return Run({Dir()}, answer == IDYES ? std::vector<int>{IDYES, IDOK} : std::vector<int>{answer});
  }

  std::string Dir() const { return fixture_->Dir(); }
  // Strips the trailing backslash, so "...\Marvane Lite\" becomes "...\Marvane Lite", the form the
  // uninstaller's messages and restart list use.
  std::string DirNoSlash() const { return Dir().substr(0, Dir().size() - 1); }

  // Makes an App Paths entry that names an existing file (or, with exists false, a missing one).
  void InstallProgram(const std::string& exe, bool exists = true) {
    // Existing programs sit in Other and are written to disk. Missing ones point into Missing,
    // where nothing is written, so their registration names no file.
    std::string path = tmp_.File((exists ? "Other\\" : "Missing\\") + exe);
    if (exists) WriteFileAt(path);
    SetRegString(hklm_, std::string(UninstallerAppPaths) + exe, "", path);
  }

  void ExpectAllPresent(const std::vector<std::string>& files) {
    for (const auto& f : files) EXPECT_TRUE(PathExists(f)) << f;
  }
  void ExpectAllGone(const std::vector<std::string>& files) {
    for (const auto& f : files) EXPECT_FALSE(PathExists(f)) << f;
  }
  // Checks each entry by its value name, so a key that survives without the value still counts as
  // absent.
  void ExpectKeys(const std::vector<RegEntry>& entries, bool present) {
    for (const auto& e : entries) EXPECT_EQ(RegValuePresent(e.root, e.key, e.name), present) << e.key << " " << e.name;
  }

  TempDir tmp_;
  std::string sandbox_;
  HKEY hklm_ = nullptr, hkcu_ = nullptr, hkcr_ = nullptr;
  std::unique_ptr<FixtureInstallation> fixture_;
  // Run appends to this list, so tests that loop clear it before each run.
  std::vector<Box> boxes_;
  bool scheduleAtRestart_ = false;
  bool restartRefused_ = false;  // the system refuses what is to be left for the restart
  std::vector<std::string> atRestart_;  // what was left for the restart, in order
  std::function<bool()> programRunning_;  // empty: the program is not running
};

// Both no argument and one empty argument give the usage box and nothing else.
TEST_F(UninstallerTest, WithoutAFolderItOnlyExplains) {
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {""}}) {
    boxes_.clear();
    EXPECT_EQ(Run(args, {IDOK}), TUninstallResult::Usage);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text,
              "This program is used to uninstall Marvane Lite.  If Marvane Lite has already been uninstalled, then "
              "you can safely delete this file");
    EXPECT_EQ(boxes_[0].flags, unsigned(MB_OK | MB_ICONINFORMATION));
  }
}

// The folder lacks the program, and the result is the same with or without a trailing backslash.
// The message names the folder without its backslash, with the period inside the quotes.
TEST_F(UninstallerTest, FolderWithoutTheProgramIsNamedAndLeftAlone) {
  fixture_->Create();
  DeleteFileA((Dir() + "mvlite2.exe").c_str());
  for (const std::string& arg : {Dir(), DirNoSlash()}) {
    boxes_.clear();
    EXPECT_EQ(Run({arg}, {IDOK}), TUninstallResult::NotFound);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Marvane Lite could not be found in the folder \"" + DirNoSlash() + ".\"");
  }
  ExpectAllPresent(fixture_->SharedFiles());
  ExpectKeys(fixture_->LiteKeys(), true);
}

TEST_F(UninstallerTest, WarningNamesTheInstalledHost) {
  const std::string head = "IMPORTANT!  Marvane Lite is used when editing style sheets from within third-party editors";
  const std::string tail = ", even when Marvane Pro is installed.\r\n\r\nRemoving Marvane Lite will disable this "
                           "feature.  Are you sure you want to uninstall it?";
  struct Case {
    std::vector<std::string> hosts;  // App Paths entries naming existing files
    std::vector<std::string> missing;  // App Paths entries naming missing files
    std::string named;
  };
  // Only registrations whose file exists count. In the fourth case the host named in the second
  // case wins over the one named in the third, whatever the registration order. Missing hosts fall
  // back to the plain warning.
  const std::vector<Case> cases = {
      {{}, {}, ""},
      {{"wexlen4.exe"}, {}, " such as Wexlen"},
      {{"zdstudio45.exe"}, {}, " such as Zandor Studio"},
      {{"zdstudio5.exe", "wexlen45.exe"}, {}, " such as Wexlen"},
      {{}, {"wexlen5.exe", "zdstudio4.exe"}, ""},
      {{"zdstudio4.exe"}, {"wexlen4.exe"}, " such as Zandor Studio"},
  };
  fixture_->Create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    // Clears the registrations of the case before, so hosts do not carry over.
    RegDeleteTreeA(hklm_, UninstallerAppPaths);
    for (const auto& h : c.hosts) InstallProgram(h);
    for (const auto& h : c.missing) InstallProgram(h, false);
    boxes_.clear();
    EXPECT_EQ(Run({Dir()}, {IDNO}), TUninstallResult::Declined);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, head + c.named + tail);
    // MB_DEFBUTTON2 makes No the default button.
    EXPECT_EQ(boxes_[0].flags, unsigned(MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2));
  }
}

// Every later full edition replaces the host warning with the plain question, even with a host
// registered beside it.
TEST_F(UninstallerTest, LaterFullEditionGetsThePlainQuestion) {
  fixture_->Create();
  for (const char* exe : {"marvane25.exe", "marvane3.exe", "marvane35.exe", "marvane4.exe"}) {
    SCOPED_TRACE(exe);
    RegDeleteTreeA(hklm_, UninstallerAppPaths);
    InstallProgram("wexlen4.exe");
    InstallProgram(exe);
    boxes_.clear();
    EXPECT_EQ(Run({Dir()}, {IDNO}), TUninstallResult::Declined);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Do you wish to uninstall Marvane Lite?");
    EXPECT_EQ(boxes_[0].flags, unsigned(MB_YESNO | MB_ICONQUESTION));
  }
}

// Both No and Cancel end with only the question shown and the whole installation left in place.
TEST_F(UninstallerTest, AnythingButYesDeletesNothing) {
  fixture_->Create();
  for (int answer : {IDNO, IDCANCEL}) {
    boxes_.clear();
    EXPECT_EQ(RunOnFixture(answer), TUninstallResult::Declined);
    ASSERT_EQ(boxes_.size(), 1u);
    ExpectAllPresent(fixture_->LiteFiles());
    ExpectAllPresent(fixture_->SharedFiles());
    ExpectKeys(fixture_->LiteKeys(), true);
    ExpectKeys(fixture_->SharedKeys(), true);
  }
}

// The program running: the user is asked to close it before anything goes. Try Again looks again
// (and asks again while it still runs), Continue goes on with it running, Cancel ends with nothing
// removed.
TEST_F(UninstallerTest, ARunningProgramIsToBeClosedFirst) {
  const unsigned runningFlags = MB_CANCELTRYCONTINUE | MB_ICONEXCLAMATION;
  struct Case {
    const char* what;
    int runningLooks;          // how many looks find the program still running
    std::vector<int> answers;  // after the question's Yes
    TUninstallResult result;
    size_t runningBoxes;
  } cases[] = {
      {"closed, then Try Again", 1, {IDTRYAGAIN, IDOK}, TUninstallResult::Uninstalled, 1},
      {"still running at the first Try Again", 2, {IDTRYAGAIN, IDTRYAGAIN, IDOK}, TUninstallResult::Uninstalled, 2},
      {"Continue while it runs", 100, {IDCONTINUE, IDOK}, TUninstallResult::Uninstalled, 1},
      {"Cancel", 100, {IDCANCEL}, TUninstallResult::Declined, 1},
      {"not running", 0, {IDOK}, TUninstallResult::Uninstalled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_->Create();
    boxes_.clear();
    int looks = 0;
    // Each look counts up, and the first runningLooks looks report the program running. With 2,
    // the look before the first box and the look after the first Try Again both find it running,
    // the third does not, and two running boxes appear.
    programRunning_ = [&] { return looks++ < c.runningLooks; };
    std::vector<int> answers{IDYES};
    answers.insert(answers.end(), c.answers.begin(), c.answers.end());
    EXPECT_EQ(Run({Dir()}, answers), c.result);
    // The question, then the running boxes, then the report, which only appears when the uninstall
    // went on. For example, Cancel gives 1 + 1 + 0 = 2.
    ASSERT_EQ(boxes_.size(), 1 + c.runningBoxes + (c.result == TUninstallResult::Uninstalled ? 1 : 0));
    for (size_t i = 1; i <= c.runningBoxes; ++i) {
      EXPECT_EQ(boxes_[i].text,
                "Marvane Lite is running.  Please close it, then choose Try Again.\r\n\r\n"
                "Choose Continue to uninstall it while it runs: its program file will be removed when the "
                "computer restarts, and it keeps none of its settings when it is closed.");
      EXPECT_EQ(boxes_[i].flags, runningFlags);
    }
    if (c.result == TUninstallResult::Uninstalled) {
      ExpectAllGone(fixture_->LiteFiles());
      ExpectKeys(fixture_->LiteKeys(), false);
    } else {
      ExpectAllPresent(fixture_->LiteFiles());
      ExpectAllPresent(fixture_->SharedFiles());
      ExpectKeys(fixture_->LiteKeys(), true);
      ExpectKeys(fixture_->SharedKeys(), true);
    }
  }
}

// Values, keys and a shortcut group that belong to others share keys and folders with the
// installation, and each must survive.
TEST_F(UninstallerTest, RemovesTheWholeInstallation) {
  fixture_->Create();
  // Neighbours that are not the installation's.
  SetRegString(hklm_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", "C:\\other\\lib.dll", "2");
  SetRegString(hkcr_, "CLSID\\{11111111-2222-3333-4444-555555555555}", "", "other class");
  SetRegString(hkcr_, "CSSfile\\Shell\\Edit\\Command", "", "notepad.exe %1");
  SetRegString(hkcu_, "Software\\Kellamy\\Marvane\\3.0", "Kept", "1");
  WriteFileAt(tmp_.File("Programs\\Other Group\\Tool.lnk"));

  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);

  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.");
  EXPECT_EQ(boxes_[1].flags, unsigned(MB_OK | MB_ICONINFORMATION));
  ExpectAllGone(fixture_->LiteFiles());
  ExpectAllGone(fixture_->SharedFiles());
  // Emptied folders go too, the nested templates folder before user, and finally the installation
  // folder itself.
  for (const char* folder : {"backup", "cssdefs", "Help", "user\\templates", "user"})
    EXPECT_FALSE(PathExists(Dir() + folder)) << folder;
  EXPECT_FALSE(PathExists(Dir()));
  EXPECT_FALSE(PathExists(fixture_->StartGroup()));
  ExpectKeys(fixture_->LiteKeys(), false);
  ExpectKeys(fixture_->SharedKeys(), false);
  // Whole keys are gone here, not just the values that Create() wrote.
  EXPECT_FALSE(RegKeyPresent(hkcr_, std::string("CLSID\\") + mvids::ApplicationClsid));
  EXPECT_FALSE(RegKeyPresent(hkcr_, "MarvaneLite.Application"));
  EXPECT_FALSE(RegKeyPresent(hkcu_, "Software\\Kellamy\\Marvane\\2.0"));
  EXPECT_FALSE(RegKeyPresent(hkcr_, "CSSfile\\Shell\\Marvane Lite"));

  // Every neighbour written before the run is still there afterwards.
  EXPECT_TRUE(RegValuePresent(hklm_, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs", "C:\\other\\lib.dll"));
  EXPECT_TRUE(RegKeyPresent(hkcr_, "CLSID\\{11111111-2222-3333-4444-555555555555}"));
  EXPECT_TRUE(RegKeyPresent(hkcr_, "CSSfile\\Shell\\Edit\\Command"));
  EXPECT_TRUE(RegKeyPresent(hkcu_, "Software\\Kellamy\\Marvane\\3.0"));
  EXPECT_TRUE(PathExists(tmp_.File("Programs\\Other Group\\Tool.lnk")));
}

// The parent keys above the settings survive whenever anything else is in them, a bare empty
// subkey included. A value or key beside the vendor key keeps only that key, while one beside the
// version keeps both.
TEST_F(UninstallerTest, TheKeysAboveTheSettingsGoOnlyWhenNothingElseIsInThem) {
  const std::string kellamy = "Software\\Kellamy", marvane = kellamy + "\\Marvane";
  struct Case {
    const char* name;
    std::function<void(HKEY)> add;  // what someone else keeps there
    bool marvaneKept, kellamyKept;
  };
  // Makes a subkey with no values, so the test can show that an empty key still keeps its parents.
  const auto emptyKey = [](HKEY root, const std::string& path) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
    RegCloseKey(k);
  };
  const Case cases[] = {
      {"nothing else", [](HKEY) {}, false, false},
      {"a value beside the version", [&](HKEY r) { SetRegString(r, marvane, "Edition", "Pro"); }, true, true},
      {"a default value", [&](HKEY r) { SetRegString(r, marvane, "", "Marvane"); }, true, true},
      {"another version", [&](HKEY r) { SetRegString(r, marvane + "\\3.0", "Kept", "1"); }, true, true},
      {"an empty key of another version", [&](HKEY r) { emptyKey(r, marvane + "\\3.0"); }, true, true},
      {"a value beside Marvane", [&](HKEY r) { SetRegString(r, kellamy, "Licence", "x"); }, false, true},
      {"another product", [&](HKEY r) { SetRegString(r, kellamy + "\\Wexlen", "Kept", "1"); }, false, true},
      {"another product's empty key", [&](HKEY r) { emptyKey(r, kellamy + "\\Wexlen"); }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Deletes the whole vendor tree so that each case starts with only what Create() and its own
    // add write.
    RegDeleteTreeA(hkcu_, kellamy.c_str());
    fixture_->Create();
    c.add(hkcu_);
    boxes_.clear();

    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);

    EXPECT_FALSE(RegKeyPresent(hkcu_, marvane + "\\2.0"));
    EXPECT_EQ(RegKeyPresent(hkcu_, marvane), c.marvaneKept);
    EXPECT_EQ(RegKeyPresent(hkcu_, kellamy), c.kellamyKept);
    // What the other one keeps is kept whole.
    EXPECT_EQ(RegValuePresent(hkcu_, marvane, "Edition"), std::string(c.name) == "a value beside the version");
    EXPECT_EQ(RegValuePresent(hkcu_, marvane, ""), std::string(c.name) == "a default value");
    EXPECT_EQ(RegValuePresent(hkcu_, marvane + "\\3.0", "Kept"), std::string(c.name) == "another version");
    EXPECT_EQ(RegValuePresent(hkcu_, kellamy, "Licence"), std::string(c.name) == "a value beside Marvane");
    EXPECT_EQ(RegValuePresent(hkcu_, kellamy + "\\Wexlen", "Kept"), std::string(c.name) == "another product");
  }
  // The full edition keeps the settings: the keys above stay with them.
  RegDeleteTreeA(hkcu_, kellamy.c_str());
  fixture_->Create();
  WriteFileAt(Dir() + "marvane2.exe");
  boxes_.clear();
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  EXPECT_TRUE(RegValuePresent(hkcu_, marvane + "\\2.0\\WindowPos", "Main"));
}

// Skipped unless MV_SOURCE_DIR is set. The source path is taken as a Unix path and reached through
// drive Z:.
TEST_F(UninstallerTest, RemovesEverythingTheInstallationShips) {
  // The installation data as the build copies it beside the program: nothing of it may be left.
  const char* src = std::getenv("MV_SOURCE_DIR");
  if (!src) GTEST_SKIP() << "MV_SOURCE_DIR is not set";
  std::string data = std::string("Z:") + src + "/data";
  for (char& c : data)
    if (c == '/') c = '\\';
  namespace fs = std::filesystem;
  // Copies the shipped data tree into the installation folder, then drops README.md so only data
  // files are there.
  fs::copy(data, Dir(), fs::copy_options::recursive);
  fs::remove(Dir() + "README.md");
  // The help window's pages beside the help file, in their folders, as the install puts them.
  const fs::path help = fs::path(data).parent_path() / "resources" / "help";
  // Only .html and .css pages are copied, each keeping its subfolder below Help.
  for (const auto& entry : fs::recursive_directory_iterator(help)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".html" && ext != ".css")) continue;
    const fs::path to = fs::path(Dir() + "Help") / fs::relative(entry.path(), help);
    fs::create_directories(to.parent_path());
    fs::copy_file(entry.path(), to);
  }
  // Guards against an empty copy: without the help style sheet, the folder's removal would prove
  // little.
  ASSERT_TRUE(PathExists(Dir() + "Help\\help.css"));
  // The program file must exist, or the uninstaller stops with NotFound.
  WriteFileAt(Dir() + "mvlite2.exe");

  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.");
  EXPECT_FALSE(PathExists(Dir()));
}

// The full edition counts either as a file in the folder or as a registered existing program.
// Either way the Lite-only parts go and the shared ones stay.
TEST_F(UninstallerTest, FullEditionKeepsTheSharedParts) {
  // The full edition counts when it sits in the folder or is registered in App Paths.
  for (bool inFolder : {true, false}) {
    SCOPED_TRACE(inFolder ? "in the folder" : "through App Paths");
    fixture_->Create();
    if (inFolder) WriteFileAt(Dir() + "marvane2.exe");
    else InstallProgram("marvane2.exe");
    boxes_.clear();

    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);

    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.");
    ExpectAllGone(fixture_->LiteFiles());
    EXPECT_FALSE(PathExists(Dir() + "backup"));
    ExpectKeys(fixture_->LiteKeys(), false);
    ExpectAllPresent(fixture_->SharedFiles());
    ExpectKeys(fixture_->SharedKeys(), true);
    // Removes this case's full edition so the next case sees only its own.
    RegDeleteTreeA(hklm_, UninstallerAppPaths);
    DeleteFileA((Dir() + "marvane2.exe").c_str());
  }
}

// Files the user added stay untouched in their folders, while the shipped ones and the emptied
// Help folder go. The report names the installation folder without its backslash.
TEST_F(UninstallerTest, WhatTheUserAddedSurvivesAndOnlyTheInstallationFolderIsNamed) {
  fixture_->Create();
  WriteFileAt(Dir() + "user\\templates\\my site.css", "body { color: red }");
  WriteFileAt(Dir() + "cssdefs\\My Browser.def");

  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);

  EXPECT_EQ(ReadWholeFile(Dir() + "user\\templates\\my site.css"), "body { color: red }");
  EXPECT_TRUE(PathExists(Dir() + "cssdefs\\My Browser.def"));
  ExpectAllGone(fixture_->SharedFiles());
  EXPECT_FALSE(PathExists(Dir() + "Help"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                            "removed from \"" + DirNoSlash() + "\"");
}

// With a full edition the folder is expected to stay, so the user's file in backup is kept without
// the report naming anything.
TEST_F(UninstallerTest, WithAFullEditionNothingLeftBehindIsNamed) {
  // The folder stays for the full edition; a file the user put into the backup folder stays too.
  fixture_->Create();
  WriteFileAt(Dir() + "marvane2.exe");
  WriteFileAt(Dir() + "backup\\my notes.txt");

  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);

  EXPECT_TRUE(PathExists(Dir() + "backup\\my notes.txt"));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.");
}

// One file the installation did not ship keeps the folder, and the report names it.
TEST_F(UninstallerTest, InstallationFolderLeftBehindIsNamed) {
  fixture_->Create();
  WriteFileAt(Dir() + "notes.txt");
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                            "removed from \"" + DirNoSlash() + "\"");
}

// Each case writes the ProgID's Clsid value and states whether our class key goes. The foreign
// class key stays in every case, and the ProgID key is removed in every case.
TEST_F(UninstallerTest, ComRegistrationGoesOnlyByTheProgramsOwnClassId) {
  const std::string ours = mvids::ApplicationClsid;
  const std::string foreign = "{0E4F7C3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}";
  struct Case {
    std::string value;       // the ProgID's Clsid value
    bool oursDeleted;
  };
  const std::vector<Case> cases = {
      {ours, true},
      {"{9a0eb8c5-3adb-11d3-bcee-00c04f72da55}", true},
      {foreign, false},
      {"", false},
      {ours + "\\..", false},
      {" " + ours, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    fixture_->Create();
    SetRegString(hkcr_, "MarvaneLite.Application\\Clsid", "", c.value);
    SetRegString(hkcr_, "CLSID\\" + foreign + "\\LocalServer32", "", "C:\\other\\server.exe");
    boxes_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    EXPECT_EQ(RegKeyPresent(hkcr_, "CLSID\\" + ours), !c.oursDeleted);
    EXPECT_TRUE(RegValuePresent(hkcr_, "CLSID\\" + foreign + "\\LocalServer32", ""));
    EXPECT_FALSE(RegKeyPresent(hkcr_, "MarvaneLite.Application"));
    // Deletes the whole CLSID tree so the next case begins without the class keys.
    RegDeleteTreeA(hkcr_, "CLSID");
  }
}

TEST_F(UninstallerTest, TheNeutralLocaleTypeLibEntryGoesWhileItNamesThisProgram) {
  const std::string neutral = std::string("TypeLib\\") + mvids::MarvaneLiteLibid + "\\2.1\\0";
  struct Case {
    std::string platform, server;
    bool deleted;
  };
  // The neutral entry goes for win32 or win64 when its server is mvlite2.exe in any folder and any
  // letter case. Any other server, or none, keeps it.
  const std::vector<Case> cases = {
      {"win32", "C:\\Program Files\\Marvane Lite\\mvlite2.exe", true},
      {"win64", "C:\\Marvane\\MVLITE2.EXE", true},
      {"win32", "C:\\Other\\server.exe", false},
      {"win32", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.platform + " " + c.server);
    fixture_->Create();
    SetRegString(hkcr_, neutral + "\\" + c.platform, "", c.server);
    // The locale entry the system's own registration wrote beside it is not the start-up's.
    SetRegString(hkcr_, std::string("TypeLib\\") + mvids::MarvaneLiteLibid + "\\2.1\\409\\win32", "", "x");
    boxes_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    EXPECT_EQ(RegKeyPresent(hkcr_, neutral), !c.deleted);
    // The 409 locale entry survives every case.
    EXPECT_TRUE(RegKeyPresent(hkcr_, std::string("TypeLib\\") + mvids::MarvaneLiteLibid + "\\2.1\\409"));
    RegDeleteTreeA(hkcr_, "TypeLib");
  }
}

TEST_F(UninstallerTest, CssFileTypeKeysGoOnlyWhileTheyPointHere) {
  struct Case {
    std::string command, icon;
    bool commandKept, iconKept;
  };
  // The command and the icon are judged separately. Each goes when it names mvlite2.exe, quoted or
  // not and in any letter case, and the program's own verb goes every time.
  const std::vector<Case> cases = {
      {"\"C:\\Apps\\MVLITE2.EXE\" \"%1\"", "C:\\Apps\\mvlite2.exe,0", false, false},
      {"notepad.exe \"%1\"", "C:\\Apps\\mvlite2.exe,0", true, false},
      {"C:\\Apps\\mvlite2.exe %1", "shell32.dll,5", false, true},
      {"notepad.exe %1", "shell32.dll,5", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " | " + c.icon);
    fixture_->Create();
    SetRegString(hkcr_, "CSSfile\\Shell\\Open\\Command", "", c.command);
    SetRegString(hkcr_, "CSSfile\\DefaultIcon", "", c.icon);
    boxes_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    EXPECT_EQ(RegKeyPresent(hkcr_, "CSSfile\\Shell\\Open\\Command"), c.commandKept);
    EXPECT_EQ(RegKeyPresent(hkcr_, "CSSfile\\DefaultIcon"), c.iconKept);
    EXPECT_FALSE(RegKeyPresent(hkcr_, "CSSfile\\Shell\\Marvane Lite"));
  }
}

// A shortcut of another product keeps the group, while the installation's own shortcuts in it go.
TEST_F(UninstallerTest, StartMenuGroupWithOtherShortcutsStays) {
  fixture_->Create();
  WriteFileAt(fixture_->StartGroup() + "Marvane Pro Help.lnk");
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  EXPECT_TRUE(PathExists(fixture_->StartGroup() + "Marvane Pro Help.lnk"));
  EXPECT_FALSE(PathExists(fixture_->StartGroup() + "Purchase Marvane.lnk"));
  EXPECT_FALSE(PathExists(fixture_->StartGroup() + "Marvane Lite.lnk"));
}

TEST_F(UninstallerTest, ProjectFolderIsRefusedBeforeAnythingIsDeleted) {
  // The guard goes by the folder's name; ".." lets a name that holds "d:\projects" reach the fixture.
  fixture_->Create();
  const std::string arg = tmp_.File("D:\\Projects\\..\\..\\Marvane Lite");
  // The ".." parts lead back to the fixture's folder, so the argument names a real installation.
  ASSERT_TRUE(PathExists(arg + "\\mvlite2.exe"));

  // The refusal comes after the question is answered Yes, and nothing has been removed by then.
  EXPECT_EQ(Run({arg}, {IDYES, IDOK}), TUninstallResult::ProjectFolder);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "CANT RUN IN PROJECT FOLDER.");
  ExpectAllPresent(fixture_->LiteFiles());
  ExpectAllPresent(fixture_->SharedFiles());
  ExpectKeys(fixture_->LiteKeys(), true);
  ExpectKeys(fixture_->SharedKeys(), true);
}

TEST_F(UninstallerTest, FilesInUseAreLeftForTheRestartWithTheirFolders) {
  // The program running (or its help, a host editor holding the hook library): the file held open
  // goes at the restart, then the folders that hold nothing else, the installation folder last.
  struct Held {
    const char* file;
    std::vector<std::string> folders;  // scheduled after the file, below the installation folder
  };
  const Held cases[] = {
      {"mvlite2.exe", {}},
      {"mvhook.dll", {}},
      {"Help\\MVLite.chm", {"Help"}},
      {"cssdefs\\CSS Level 1.def", {"cssdefs"}},
  };
  for (const Held& held : cases) {
    SCOPED_TRACE(held.file);
    fixture_->Create();
    const std::string path = Dir() + held.file;
    // Sharing only reads keeps the file from being deleted while the handle stays open.
    HANDLE open = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    scheduleAtRestart_ = true;
    boxes_.clear();
    atRestart_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    CloseHandle(open);
    // Expected order: the held file, then each folder below that holds nothing else, then the
    // installation folder without its backslash.
    std::vector<std::string> expected{path};
    for (const std::string& folder : held.folders) expected.push_back(Dir() + folder);
    expected.push_back(DirNoSlash());
    EXPECT_EQ(atRestart_, expected);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  Files that are still in use will be removed "
                              "when the computer restarts.");
    // Everything else went at once.
    for (const auto& files : {fixture_->LiteFiles(), fixture_->SharedFiles()})
      for (const auto& f : files) EXPECT_EQ(PathExists(f), f == path) << f;
    // Deletes the held file once its handle is closed, so the next case starts clean.
    DeleteFileA(path.c_str());
  }
}

// With a full edition in the folder, only the held program waits for the restart; the folder is
// kept rather than scheduled.
TEST_F(UninstallerTest, ARunningProgramBesideAFullEditionGoesAtTheRestartAndTheFolderStays) {
  fixture_->Create();
  WriteFileAt(Dir() + "marvane2.exe");
  const std::string program = Dir() + "mvlite2.exe";
  HANDLE running = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  scheduleAtRestart_ = true;
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  CloseHandle(running);
  EXPECT_EQ(atRestart_, std::vector<std::string>{program});
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  Files that are still in use will be removed when "
                            "the computer restarts.");
  ExpectAllPresent(fixture_->SharedFiles());
}

// The program running for real: its file cannot be deleted, but it can be renamed, and only the
// renamed file waits for the restart. Its name is free at once: a new installation before the restart
// keeps its program file (the restart deletes what is left for it, whatever file has that name then).
// When nothing can be left for the restart, the file keeps its name and its folder is named.
TEST_F(UninstallerTest, ARunningProgramsFileIsRenamedForTheRestartAndItsNameIsFreeAtOnce) {
  // The renamed program file takes the .delete suffix.
  const std::string program = Dir() + "mvlite2.exe", waiting = program + ".delete";
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the restart refused" : "left for the restart");
    // Removes the renamed file of the case before, whose process has ended.
    DeleteFileA(waiting.c_str());  // the one of the case before, its program ended
    fixture_->Create();
    // Any program that stays up will do: the uninstaller without an argument waits in its message box.
    ASSERT_TRUE(CopyFileA(UninstallerProgramPath().c_str(), program.c_str(), FALSE));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string cmd = "\"" + program + "\"";
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    // Terminates and waits for the process when the iteration ends, even when an ASSERT leaves it
    // early.
    struct Running {
      PROCESS_INFORMATION pi;
      ~Running() {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      }
    } running{pi};
    // Waits until the process is idle in its box, so its file is surely held.
    WaitForInputIdle(pi.hProcess, 10000);
    ASSERT_FALSE(DeleteFileA(program.c_str())) << "a running program's file stays";
    scheduleAtRestart_ = true;
    restartRefused_ = refused;
    boxes_.clear();
    atRestart_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    ASSERT_EQ(boxes_.size(), 2u);
    // When the restart is refused, the file keeps its name, no renamed copy is left, and the
    // folder is named.
    if (refused) {
      EXPECT_TRUE(atRestart_.empty());
      EXPECT_TRUE(PathExists(program));
      EXPECT_FALSE(PathExists(waiting));
      EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                                "removed from \"" + DirNoSlash() + "\"");
    } else {
      EXPECT_EQ(atRestart_, (std::vector<std::string>{waiting, DirNoSlash()}));
      EXPECT_FALSE(PathExists(program));
      EXPECT_TRUE(PathExists(waiting));
      EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  Files that are still in use will be removed "
                                "when the computer restarts.");
    }
  }
}

// No restart hook is given here, so the held program file stays and its folder is named.
TEST_F(UninstallerTest, AFileInUseThatCannotWaitForTheRestartHasTheFolderNamed) {
  // Without the right to leave files for the restart, the user is told what stays.
  fixture_->Create();
  const std::string program = Dir() + "mvlite2.exe";
  HANDLE running = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  CloseHandle(running);
  EXPECT_TRUE(PathExists(program));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                            "removed from \"" + DirNoSlash() + "\"");
}

}  // namespace

// Our 409 and neutral entries go in both cases. The library and its interface go only when no
// other program's locale remains, and the foreign interface is kept throughout.
TEST_F(UninstallerTest, TheTypeLibrarysEntriesGoWhileTheyNameThisProgram) {
  // As the system's registration of the library leaves them, beside the start-up's neutral entry.
  const std::string version = std::string("TypeLib\\") + mvids::MarvaneLiteLibid + "\\2.1";
  const std::string iid = "{5C21BCD5-F27A-11D2-BB98-00C04F72DA55}";
  struct Case {
    const char* what;
    std::string otherLocaleServer;  // a locale registered by someone else; empty: none
    bool libraryGone;
  } cases[] = {
      {"only this program's", "", true},
      {"another program's locale stays", "C:\\Other\\server.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_->Create();
    SetRegString(hkcr_, version, "", "MarvaneLite");
    SetRegString(hkcr_, version + "\\FLAGS", "", "0");
    SetRegString(hkcr_, version + "\\HELPDIR", "", DirNoSlash());
    // Both locale entries name the program in the installation folder.
    SetRegString(hkcr_, version + "\\409\\win32", "", Dir() + "mvlite2.exe");
    SetRegString(hkcr_, version + "\\0\\win32", "", Dir() + "mvlite2.exe");
    if (!c.otherLocaleServer.empty()) SetRegString(hkcr_, version + "\\407\\win32", "", c.otherLocaleServer);
    SetRegString(hkcr_, "Interface\\" + iid + "\\TypeLib", "", mvids::MarvaneLiteLibid);
    SetRegString(hkcr_, "Interface\\{00000000-1111-2222-3333-444444444444}\\TypeLib", "", "{other}");
    boxes_.clear();
    EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
    EXPECT_FALSE(RegKeyPresent(hkcr_, version + "\\409"));
    EXPECT_FALSE(RegKeyPresent(hkcr_, version + "\\0"));
    EXPECT_EQ(RegKeyPresent(hkcr_, std::string("TypeLib\\") + mvids::MarvaneLiteLibid), !c.libraryGone);
    EXPECT_EQ(RegKeyPresent(hkcr_, "Interface\\" + iid), !c.libraryGone);
    EXPECT_TRUE(RegKeyPresent(hkcr_, "Interface\\{00000000-1111-2222-3333-444444444444}"));
    // Clears both trees so the next case begins without them.
    RegDeleteTreeA(hkcr_, "TypeLib");
    RegDeleteTreeA(hkcr_, "Interface");
  }
}

// The uninstaller's own copy is held open, and nothing else in the folder is foreign. The copy,
// the backup folder and then the installation folder wait for the restart, and the report names
// nothing.
TEST_F(UninstallerTest, TheRunningUninstallerIsLeftForTheRestartAndNothingIsNamed) {
  // The uninstaller runs from backup\mvclean2.exe: a running program's file cannot be deleted.
  fixture_->Create();
  const std::string self = Dir() + "backup\\mvclean2.exe";
  ASSERT_TRUE(PathExists(self));
  HANDLE running = CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(running, INVALID_HANDLE_VALUE);
  scheduleAtRestart_ = true;
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  CloseHandle(running);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.");
  // The file first, then its folder, then the installation folder.
  EXPECT_EQ(atRestart_, (std::vector<std::string>{self, Dir() + "backup", DirNoSlash()}));
  EXPECT_FALSE(PathExists(Dir() + "backup\\litelic.txt"));

  // A file of the user's beside it still has the folder named.
  fixture_->Create();
  // A user's file in the installation folder keeps that folder off the restart list, and the
  // report names it.
  WriteFileAt(Dir() + "notes.txt");
  running = CreateFileA(self.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  boxes_.clear();
  atRestart_.clear();
  EXPECT_EQ(RunOnFixture(), TUninstallResult::Uninstalled);
  CloseHandle(running);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, "Marvane Lite has been uninstalled.  However, some files will need to be manually "
                            "removed from \"" + DirNoSlash() + "\"");
  EXPECT_EQ(atRestart_, (std::vector<std::string>{self, Dir() + "backup"}));
}
