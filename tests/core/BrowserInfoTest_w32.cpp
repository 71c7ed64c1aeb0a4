/*
 * These Windows-only tests cover finding program files. They find the running executable by its
 * upper-cased name, a file copied beside it, and one registered under the machine's App Paths key.
 * They also check that no edition is found and that the web link ends with the running program's
 * name. Tests that create a file or a registry entry remove it again at their end.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "core/BrowserInfo.h"
#include "core/FileUtils.h"
#include "core/RegUtils.h"
#include "core/WebLinks.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(BrowserInfoW32, LocatesTheRunningProgram) {
  const std::string self = RunningProgramPath();
  ASSERT_TRUE(FileExists(self));
  std::string path;
  // The name is upper-cased, yet the path found must equal the exact path of the running program.
  EXPECT_TRUE(LocateProgramFile(ExtractNameAfterSlash(AnsiUpperCase(self)), path));
  EXPECT_EQ(path, self);
}

TEST(BrowserInfoW32, LocatesAFileBesideTheProgram) {
  const std::string name = "cssmodel_beside_probe.exe";
  const std::string beside = ApplicationDir() + name;
  {
    TempDir dir;
    // A two-byte file written in a temporary folder is copied beside the program. The copy stays
    // after the folder goes at the end of the block.
    ASSERT_TRUE(CopyFileA(dir.Write("x", "MZ").c_str(), beside.c_str(), FALSE));
  }
  std::string path;
  EXPECT_TRUE(LocateProgramFile(name, path));
  EXPECT_EQ(path, beside);
  DeleteFileA(beside.c_str());
  EXPECT_FALSE(LocateProgramFile(name, path));
}

TEST(BrowserInfoW32, LocatesAFileThroughAppPaths) {
  const std::string name = "cssmodel_apppath_probe.exe";
  TempDir dir;
  const std::string file = dir.Write(name, "MZ");
  std::string path;
  // Before registration, the name is not found. This shows that the later success comes from the
  // App Paths entry.
  EXPECT_FALSE(LocateProgramFile(name, path));
  if (!RegisterAppPath(name, dir.Path() + "\\")) GTEST_SKIP() << "machine key not writable";
  EXPECT_TRUE(LocateProgramFile(name, path));
  EXPECT_TRUE(AnsiSameText(path, file)) << path;
  // A registered path whose file is gone does not count.
  DeleteFileA(file.c_str());
  EXPECT_FALSE(LocateProgramFile(name, path));
  RegRemoveKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + name, HKEY_LOCAL_MACHINE);
}

TEST(BrowserInfoW32, EditionsAreNotFoundBesideTheTests) {
  std::string path;
  EXPECT_FALSE(FullEditionInstalled());
  EXPECT_FALSE(FullEditionPath(path));
}

TEST(BrowserInfoW32, WebSiteURLNamesTheRunningProgram) {
  std::string url;
  WebSiteURL(3, url);
  // The running program's name as its file has it, at the end of the link.
  const std::string tail = "/redir.asp?id=3&caller=test_core";
  EXPECT_EQ(url.rfind(tail), url.size() - tail.size()) << url;
}

}  // namespace
