// The settings store against the real registry, below a scratch key that each test removes.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/Registry.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

// Every test reads and writes only below this path under HKEY_CURRENT_USER: SetUp points the
// settings store here and TearDown puts the usual base key back.
const std::string kTestBase = "Software\\Kellamy\\MarvaneTest\\Settings";

// Runs before and after each test, so values left by an earlier or failed run cannot change what
// the next test reads.
void DeleteTestKey() {
  TRegistry reg;
  reg.DeleteKey("\\" + kTestBase);
}

// The raw value below the test key: type and bytes; type REG_NONE when absent.
struct RawValue {
  // REG_NONE also means the value is absent, since no test writes that type. The data keeps every
  // byte stored, including a string's terminating NUL.
  DWORD type = REG_NONE;
  std::string data;
};

// Queries twice: the first call, with a null buffer, only learns the size, and the second fills
// the buffer. A missing key or value gives REG_NONE and empty data.
RawValue ReadRaw(const std::string& sub, const std::string& name) {
  RawValue raw;
  HKEY key;
  std::string path = sub.empty() ? kTestBase : kTestBase + "\\" + sub;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return raw;
  DWORD size = 0;
  if (RegQueryValueExA(key, name.c_str(), nullptr, &raw.type, nullptr, &size) == ERROR_SUCCESS) {
    raw.data.resize(size);
    RegQueryValueExA(key, name.c_str(), nullptr, &raw.type, reinterpret_cast<BYTE*>(raw.data.data()), &size);
    raw.data.resize(size);
  } else {
    raw.type = REG_NONE;
  }
  RegCloseKey(key);
  return raw;
}

// Creates the key path if needed. ASSERT_EQ inside a void helper returns only from this helper, so
// the calling test goes on. The result of RegSetValueExA is not checked.
void WriteRaw(const std::string& sub, const std::string& name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  std::string path = sub.empty() ? kTestBase : kTestBase + "\\" + sub;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

void WriteRawString(const std::string& sub, const std::string& name, const std::string& text) {
  // The size counts the terminating NUL, as the store's own strings do: "em" is written as three
  // bytes.
  WriteRaw(sub, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool TestKeyExists() {
  // Opened read-only, so checking for the key never creates it.
  TRegistry reg(KEY_READ);
  return reg.KeyExists("\\" + kTestBase);
}

class SettingsRegistry : public ::testing::Test {
protected:
  // Old values are removed first, then the backend is reset and the base key moved, so every read
  // and write in the test lands below kTestBase.
  void SetUp() override {
    DeleteTestKey();
    SetSettingsBackend(nullptr);
    SetSettingsBaseKey(kTestBase);
  }
  void TearDown() override {
    SetSettingsBaseKey(kSettingsBaseKey);
    DeleteTestKey();
  }
};

TEST_F(SettingsRegistry, FreshProfileReadsDefaultsAndWritesNothing) {
  EXPECT_EQ(GetSetting(sidStyleDefFile).AsString(), ApplicationDir() + "cssdefs\\CSS Level 1.def");
  EXPECT_EQ(GetSetting(sidPreviewFileDir).AsString(), ApplicationDir() + "user\\preview\\");
  EXPECT_EQ(GetSetting(sidTabWidth), Variant(4));
  EXPECT_TRUE(GetSetting(sidFirstRun).AsBool());
  // Reading defaults must leave the registry untouched: not even the scratch key may appear.
  EXPECT_FALSE(TestKeyExists()) << "reading never writes";
}

TEST_F(SettingsRegistry, OnlyChangedValuesAreStoredAsStrings) {
  SetSetting(sidTabWidth, 8);
  RawValue raw = ReadRaw("Editor", "TabWidth");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  // The text "8" plus its NUL makes two bytes.
  EXPECT_EQ(raw.data, std::string("8", 2));
  // Writing the default value back deletes the stored value instead of storing "4".
  SetSetting(sidTabWidth, 4);
  EXPECT_EQ(ReadRaw("Editor", "TabWidth").type, static_cast<DWORD>(REG_NONE));

  SetSetting(sidFirstRun, false);
  EXPECT_EQ(ReadRaw("", "FirstRun").data, std::string("0", 2));
  SetSetting(sidForeColor, static_cast<int>(0x80000005u));
  // 0x80000005 as a signed int is -2147483643: eleven characters plus the NUL make twelve bytes.
  EXPECT_EQ(ReadRaw("Editor", "ForeColor").data, std::string("-2147483643", 12));

  // What was stored is what the next run reads.
  ClearSettingsCache();
  // After the cache is cleared, each value comes from the registry again, as on a fresh start.
  EXPECT_FALSE(GetSetting(sidFirstRun).AsBool());
  EXPECT_EQ(GetSetting(sidForeColor).AsInt(), static_cast<int>(0x80000005u));
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 4);
}

TEST_F(SettingsRegistry, TheCacheHidesLaterRegistryChanges) {
  EXPECT_EQ(GetSetting(sidDefaultUnit).AsString(), "px");
  // The registry changes behind the store's back; the cached "px" stays until ClearSettingsCache.
  WriteRawString("", "DefaultUnit", "em");
  EXPECT_EQ(GetSetting(sidDefaultUnit).AsString(), "px");
  ClearSettingsCache();
  EXPECT_EQ(GetSetting(sidDefaultUnit).AsString(), "em");
}

TEST_F(SettingsRegistry, ValuesOfAnotherTypeReadAsAbsent) {
  DWORD dword = 8;
  WriteRaw("Editor", "TabWidth", REG_DWORD, &dword, sizeof dword);
  const char bytes[] = {1, 2, 3};
  WriteRaw("", "DefaultUnit", REG_BINARY, bytes, sizeof bytes);
  WriteRaw("", "HTTPPassword", REG_DWORD, &dword, sizeof dword);
  // A value of the wrong registry type (DWORD or binary instead of a string) reads as if absent,
  // so each setting falls back to its default.
  EXPECT_EQ(GetSetting(sidTabWidth), Variant(4));
  EXPECT_EQ(GetSetting(sidDefaultUnit).AsString(), "px");
  EXPECT_EQ(GetSetting(sidHTTPPassword).AsString(), "");
  // Setting it replaces the bad value.
  SetSetting(sidTabWidth, 2);
  EXPECT_EQ(ReadRaw("Editor", "TabWidth").type, static_cast<DWORD>(REG_SZ));
}

TEST_F(SettingsRegistry, PasswordsRoundTripProtected) {
  const std::string secret = "Tr0ub4dor&3";
  for (int id : {sidProxyUserPwd, sidHTTPPassword}) {
    SCOPED_TRACE(id);
    std::string name = SettingLocation(id).ValueName;
    SetSetting(id, secret);
    RawValue raw = ReadRaw("", name);
    ASSERT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    // The plain text must appear nowhere in the stored bytes, yet it must read back both from the
    // cache and after clearing it.
    EXPECT_EQ(raw.data.find(secret), std::string::npos);
    EXPECT_EQ(GetSetting(id).AsString(), secret);
    ClearSettingsCache();
    EXPECT_EQ(GetSetting(id).AsString(), secret);

    // A value that was never protected by us (an old or tampered one) reads as no password.
    WriteRawString("", name, secret);
    ClearSettingsCache();
    EXPECT_EQ(GetSetting(id).AsString(), "");

    // An empty password removes the value instead of storing an empty string.
    SetSetting(id, "");
    EXPECT_EQ(ReadRaw("", name).type, static_cast<DWORD>(REG_NONE));
  }
}

// Changes a real value under Internet Settings and restores it afterwards. Only an integer 0 turns
// the forced refresh on: an absent value, 3, or the string "0" leave it off.
TEST_F(SettingsRegistry, BrowserCacheModeDecidesForcedRefresh) {
  const char* key = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(std::string("\\") + key, true));
  // The prefix normally has no such value; put back an integer one if it had.
  bool had = reg.GetDataType("SyncMode5") == TRegDataType::rdInteger;
  int savedMode = had ? reg.ReadInteger("SyncMode5") : 0;

  struct Case {
    int mode;  // -1: no value; -2: a string value
    bool expected;
  } cases[] = {{-1, false}, {3, false}, {0, true}, {-2, false}};
  for (const Case& c : cases) {
    reg.DeleteValue("SyncMode5");
    if (c.mode >= 0) reg.WriteInteger("SyncMode5", c.mode);
    if (c.mode == -2) reg.WriteString("SyncMode5", "0");
    ClearSettingsCache();
    EXPECT_EQ(GetSetting(sidForceMappedRefresh).AsBool(), c.expected) << c.mode;
  }
  reg.DeleteValue("SyncMode5");
  if (had) reg.WriteInteger("SyncMode5", savedMode);
}

TEST_F(SettingsRegistry, MachineFactsBehindDefaults) {
  // The machine key of this process points at a scratch key for the test.
  const std::string machine = "Software\\Kellamy\\MarvaneTest\\Machine";
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, machine.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  // Points HKEY_LOCAL_MACHINE, for this process only, at the scratch key, so machine values can be
  // written without machine-wide rights.
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, key), ERROR_SUCCESS);
  RegCloseKey(key);
  TRegistry reg;
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", true));

  EXPECT_EQ(GetSetting(sidMedia).AsString(), "");
  reg.WriteString("MediaPath", "C:\\Windows\\Media");
  ClearSettingsCache();
  // The stored path is read back with a trailing backslash added; an integer value in its place
  // reads as no path.
  EXPECT_EQ(GetSetting(sidMedia).AsString(), "C:\\Windows\\Media\\");
  reg.WriteInteger("MediaPath", 1);
  ClearSettingsCache();
  EXPECT_EQ(GetSetting(sidMedia).AsString(), "");
  reg.CloseKey();
  // nullptr restores the real HKEY_LOCAL_MACHINE before the scratch key is deleted.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  TRegistry user;
  user.DeleteKey("\\" + machine);

  // The old wheel-support module is recognised by its window.
  ClearSettingsCache();
  EXPECT_FALSE(GetSetting(sidIgnoreWheelEvents).AsBool());
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MouseZ";
  RegisterClassA(&wc);
  // The setting turns true only while a window with this class and title exists; the window and
  // its class are removed afterwards.
  HWND wheel = CreateWindowExA(0, "MouseZ", "Magellan MSWHEEL", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(wheel, nullptr);
  ClearSettingsCache();
  EXPECT_TRUE(GetSetting(sidIgnoreWheelEvents).AsBool());
  DestroyWindow(wheel);
  UnregisterClassA("MouseZ", GetModuleHandleA(nullptr));
}

}  // namespace
