// Registry helpers against the real registry, below scratch keys removed by each test.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/Registry.h"
#include "classlib/StringList.h"
#include "core/RegUtils.h"

namespace {

// A relative key under the current-user root. TRegistry calls prefix it with "\\", while the
// RegUtils functions accept it with or without that prefix.
const std::string kKey = "Software\\Kellamy\\MarvaneTest\\RegUtils";
// The current-user key that RedirectMachineKey maps HKEY_LOCAL_MACHINE onto.
const std::string kMachineStandIn = "Software\\Kellamy\\MarvaneTest\\Machine";

class RegUtils : public ::testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override {
    // The override is lifted before cleaning, so the machine root of the process is the real one
    // again for the tests that follow.
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    Clean();
  }
  static void Clean() {
    TRegistry reg;
    reg.DeleteKey("\\" + kKey);
    reg.DeleteKey("\\" + kMachineStandIn);
  }
  // Points HKEY_LOCAL_MACHINE of this process at a scratch key, so that machine-wide entries can be
  // written and read without touching the real ones.
  static void RedirectMachineKey() {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMachineStandIn.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(RegUtils, ReadFallsBackToTheDefault) {
  RegWriteValue(kKey, "Name", "text");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\" + kKey, false));
  reg.WriteInteger("Number", 5);
  reg.CloseKey();
  struct Case {
    std::string key, name;
  } cases[] = {{kKey + "\\Missing", "Name"}, {kKey, "Missing"}, {kKey, "Number"}};
  // A missing key, a missing value and a value stored as an integer all fall back to the default
  // 42; only a string value is returned.
  for (const Case& c : cases) EXPECT_EQ(RegReadValue(c.key, c.name, 42), Variant(42)) << c.key << " " << c.name;
  EXPECT_EQ(RegReadValue(kKey, "Name", 42), Variant("text"));
}

TEST_F(RegUtils, ValuesTravelAsTheirText) {
  struct Case {
    Variant value;
    std::string text;
  } cases[] = {{true, "-1"}, {false, "0"}, {-2147483624, "-2147483624"}, {"a b", "a b"}, {"", ""}};
  for (const Case& c : cases) {
    RegWriteValue("\\" + kKey + "\\Sub", "V", c.value);
    EXPECT_EQ(RegReadValue(kKey + "\\Sub", "V", "none"), Variant(c.text));
  }
  RegRemoveValue(kKey + "\\Sub", "V");
  EXPECT_EQ(RegReadValue(kKey + "\\Sub", "V", "none"), Variant("none"));
  // RegRemoveKey removes the key together with its Sub subkey.
  RegRemoveKey(kKey);
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\" + kKey));
}

TEST_F(RegUtils, EmptyKeyNamesNeverReachTheRoot) {
  RegWriteValue(kKey, "V", "kept");
  // Empty and root-only key names are ignored, so the value under kKey survives.
  RegRemoveKey("");
  RegRemoveKey("\\");
  RegRemoveValue("", "V");
  EXPECT_EQ(RegReadValue(kKey, "V", ""), Variant("kept"));
}

TEST_F(RegUtils, ListsAreKeptAsValueNames) {
  TStringList list;
  list.Add("first");
  list.Add("second one");
  list.Add("third");
  // Each item is stored as a value name with empty data. The order in which they come back is not
  // fixed, so the comparison sorts them first.
  RegWriteList(kKey, list);
  TStringList back;
  back.Add("stale");
  // A successful read replaces the list's contents, so "stale" is gone.
  EXPECT_TRUE(RegReadList(kKey, back));
  TStringList sorted;
  sorted.SetSorted(true);
  sorted.AddStrings(back);
  EXPECT_EQ(sorted.CommaText(), "first,\"second one\",third");
  EXPECT_EQ(RegReadValue(kKey, "first", "x"), Variant(""));

  // Writing again replaces the whole list.
  TStringList shorter;
  shorter.Add("only");
  RegWriteList(kKey, shorter);
  EXPECT_TRUE(RegReadList(kKey, back));
  EXPECT_EQ(back.CommaText(), "only");

  // An empty list leaves nothing to read, and RegReadList reports false.
  RegWriteList(kKey, TStringList());
  EXPECT_FALSE(RegReadList(kKey, back));

  TStringList untouched;
  untouched.Add("mine");
  // A missing key gives false and leaves the list as it was.
  EXPECT_FALSE(RegReadList(kKey + "\\Missing", untouched));
  EXPECT_EQ(untouched.CommaText(), "mine");
}

TEST_F(RegUtils, EachCallReadsFromTheRootItNames) {
  RedirectMachineKey();
  // The root is chosen per call, and the default root is the current user, so the two writes do
  // not collide.
  RegWriteValue(kKey, "Where", "machine", HKEY_LOCAL_MACHINE);
  RegWriteValue(kKey, "Where", "user");
  EXPECT_EQ(RegReadValue(kKey, "Where", "", HKEY_LOCAL_MACHINE), Variant("machine"));
  EXPECT_EQ(RegReadValue(kKey, "Where", ""), Variant("user"));
  EXPECT_EQ(RegReadValue(kKey, "Where", "", HKEY_LOCAL_MACHINE), Variant("machine"));
}

TEST_F(RegUtils, AppPathsRoundTrip) {
  RedirectMachineKey();
  EXPECT_EQ(GetAppPath("tool.exe"), "");
  EXPECT_TRUE(RegisterAppPath("tool.exe", "C:\\Tools"));
  // The key's default value holds the folder joined with the exe name, and "Path" holds the folder
  // with a trailing backslash added.
  EXPECT_EQ(GetAppPath("tool.exe"), "C:\\Tools\\tool.exe");
  std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\tool.exe";
  EXPECT_EQ(RegReadValue(key, "Path", "", HKEY_LOCAL_MACHINE), Variant("C:\\Tools\\"));
  EXPECT_TRUE(RegisterAppPath("tool.exe", "D:\\Other\\"));
  EXPECT_EQ(GetAppPath("tool.exe"), "D:\\Other\\tool.exe");
}

TEST_F(RegUtils, RegisterAppPathWithoutWriteAccessIsFalse) {
  // A machine key that can't take new subkeys: a handle to a key that has been deleted.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMachineStandIn.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kMachineStandIn.c_str()), ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Creating a subkey under a deleted key fails, and RegisterAppPath reports that as false rather
  // than throwing.
  bool result = true;
  EXPECT_NO_THROW(result = RegisterAppPath("tool.exe", "C:\\Tools"));
  EXPECT_FALSE(result);
  EXPECT_EQ(GetAppPath("tool.exe"), "");
}

}  // namespace
