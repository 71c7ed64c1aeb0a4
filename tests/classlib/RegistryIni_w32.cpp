// TRegistry and TIniFile against Wine's real registry and profile functions.
#include <windows.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "classlib/Exception.h"
#include "classlib/IniFile.h"
#include "classlib/Registry.h"
#include "classlib/StringList.h"

namespace {
// Every registry test writes under this relative key.
const char* kTestKey = "Software\\MarvaneTests\\classlib";

// The leading backslash makes the path absolute. SetUp removes any leftovers of the test key, and
// TearDown removes the parent key so that nothing is left behind.
struct RegistryTest : testing::Test {
  void SetUp() override { TRegistry().DeleteKey(std::string("\\") + kTestKey); }
  void TearDown() override { TRegistry().DeleteKey("\\Software\\MarvaneTests"); }
};
}  // namespace

TEST_F(RegistryTest, ValuesOfEachKind) {
  TRegistry reg;
  // With false, OpenKey fails on a key that does not exist. With true, it creates the key.
  ASSERT_FALSE(reg.OpenKey(kTestKey, false));
  ASSERT_TRUE(reg.OpenKey(kTestKey, true));
  reg.WriteString("s", "text");
  reg.WriteInteger("i", -5);
  reg.WriteBinaryData("b", "\x01\x02", 2);
  EXPECT_EQ(reg.ReadString("s"), "text");
  EXPECT_EQ(reg.ReadInteger("i"), -5);
  EXPECT_EQ(reg.ReadBinaryData("b"), (std::vector<uint8_t>{1, 2}));
  // A missing value reads as an empty string, but GetDataSize tells it apart with -1.
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_EQ(reg.GetDataSize("missing"), -1);
  EXPECT_EQ(reg.GetDataType("i"), TRegDataType::rdInteger);
  // A value of the wrong type is an error, not a garbage read.
  EXPECT_THROW(reg.ReadString("i"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("s"), ERegistryException);
  TStringList names;
  reg.GetValueNames(names);
  // The three values are s, i and b.
  EXPECT_EQ(names.Count(), 3);
  EXPECT_TRUE(reg.DeleteValue("s"));
  EXPECT_FALSE(reg.ValueExists("s"));
}

// Strings and binary data of any length (2, 22, 8 or 2 bytes) are refused as integers with the
// same message. A missing value gets a different message.
TEST_F(RegistryTest, IntegerReadOfOtherTypesSaysSo) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kTestKey, true));
  reg.WriteString("short", "ab");
  reg.WriteString("long", "longer than four bytes");
  reg.WriteBinaryData("bin8", "12345678", 8);
  reg.WriteBinaryData("bin2", "12", 2);
  for (const char* name : {"short", "long", "bin8", "bin2"}) {
    SCOPED_TRACE(name);
    try {
      reg.ReadInteger(name);
      ADD_FAILURE() << "no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), std::string("Invalid data type for '") + name + "'");
    }
  }
  try {
    reg.ReadInteger("missing");
    ADD_FAILURE() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'missing'");
  }
}

TEST_F(RegistryTest, RelativeAndAbsoluteKeysAndRecursiveDelete) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(kTestKey, true));
  // A name without a leading backslash opens relative to the open key, so the path becomes
  // kTestKey\Sub\Deeper.
  ASSERT_TRUE(reg.OpenKey("Sub\\Deeper", true));  // relative to the open key
  reg.WriteString("v", "1");
  EXPECT_EQ(reg.CurrentPath(), std::string(kTestKey) + "\\Sub\\Deeper");
  ASSERT_TRUE(reg.OpenKey(std::string("\\") + kTestKey, false));
  EXPECT_TRUE(reg.KeyExists("Sub"));
  EXPECT_TRUE(reg.HasSubKeys());
  // Sub still holds Deeper and its value, so this delete removes a whole tree.
  EXPECT_TRUE(reg.DeleteKey("Sub"));
  EXPECT_FALSE(reg.KeyExists("Sub"));
  EXPECT_FALSE(reg.DeleteKey(""));  // never the open key itself by an empty name
}

TEST(IniFile, SectionsAndValues) {
  TempDir tmp;
  std::string path = tmp.Write("t.ini", "[Main]\r\nicon=css2\r\ncount=3\r\n[Other]\r\nx=1\r\n");
  TIniFile ini(path);
  // Section and key names match regardless of case: "main"/"ICON" find Main/icon.
  EXPECT_EQ(ini.ReadString("main", "ICON", "none"), "css2");
  EXPECT_EQ(ini.ReadString("Main", "missing", "none"), "none");
  EXPECT_EQ(ini.ReadInteger("Main", "count", 0), 3);
  // "css2" is not a number, so the default 9 comes back.
  EXPECT_EQ(ini.ReadInteger("Main", "icon", 9), 9);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.CommaText(), "Main,Other");
  // The list is replaced, not appended to, with name=value lines in file order.
  ini.ReadSectionValues("Main", list);
  EXPECT_EQ(list.CommaText(), "icon=css2,count=3");
  ini.WriteString("New", "k", "v");
  // UpdateFile is called before the checks that follow.
  ini.UpdateFile();
  EXPECT_TRUE(ini.SectionExists("New"));
  EXPECT_TRUE(ini.ValueExists("New", "k"));
  ini.EraseSection("New");
  EXPECT_FALSE(ini.SectionExists("New"));
}
