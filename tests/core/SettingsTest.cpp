// The settings store's logic over an in-memory backend: defaults, caching, what gets stored.
#include <climits>

#include <gtest/gtest.h>

#include "classlib/Exception.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

// Readable failures: the kind and the text form.
static void PrintTo(const Variant& v, std::ostream* os) {
  // The names are picked by the kind's integer value, so this array must stay in the same order as
  // Variant::Kind's enumerators. A failed expectation then prints, for example, Integer "4" rather
  // than raw bytes.
  static const char* const kinds[] = {"Empty", "Boolean", "Integer", "String", "Dispatch"};
  *os << kinds[static_cast<int>(v.kind())] << " \"" << v.AsString() << "\"";
}

namespace {

// Every setting location hangs off this key. The tests build the expected subkeys by appending to
// it, as in kBase + "\\Editor".
const std::string kBase = "Software\\Kellamy\\Marvane\\2.0";

// The settings store is global, so each test points it at a fresh in-memory backend under kBase.
// An unwritten value therefore always reads as its default.
class SettingsStore : public ::testing::Test {
protected:
  void SetUp() override {
    SetSettingsBaseKey(kBase);
    SetSettingsBackend(&backend);
  }
  // The backend is a fixture member that is destroyed after each test. Resetting the global
  // pointer to nullptr keeps a later test from reaching through it.
  void TearDown() override { SetSettingsBackend(nullptr); }

  // Computed defaults are built on the backend's application folder. Expected paths are therefore
  // written as App() plus a relative part.
  std::string App() const { return backend.AppFolder; }
  TMemorySettingsBackend backend;
};

// Each case is checked through both GetSetting and SettingDefault, so on a fresh profile the value
// read must equal the static default. Ids 10 and 299 lie inside the id range but are unused, and
// they read as an empty string instead of throwing.
TEST_F(SettingsStore, PlainDefaultsOnAFreshProfile) {
  struct Case {
    int id;
    Variant expected;
  } cases[] = {
      {sidFirstRun, true},
      {sidNoExtIsHTML, false},
      {sidTabWidth, 4},
      {sidColorPickColorSet, 1},
      {sidRuleMarkColor, static_cast<int>(0x80000018u)},
      {sidLinkChartColor, 0xF0FFFF},
      {sidCssExtensions, "css"},
      {sidHTTPUserAgent, "Marvane Pro 2.10"},
      {sidFontSize, "9"},
      {sidAutoReplaceTriggers, "\\n\\t\\s"},
      {sidAutoCompleteBraceStr, "\r\t|\r}"},
      {sidProxyUserPwd, ""},
      {10, ""},  // unused ids read as an empty string
      {299, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetSetting(c.id), c.expected);
    EXPECT_EQ(SettingDefault(c.id), c.expected);
  }
  // No values after all these reads shows that defaults are computed on demand and never written
  // back.
  EXPECT_EQ(backend.ValueCount(), 0u) << "reading never writes";
}

// Every computed default comes back with the String kind. Folder defaults end in a separator,
// while file-name and extension-list defaults do not.
TEST_F(SettingsStore, ComputedDefaultsBuildWellFormedPaths) {
  // sidMedia's default is the backend's media path with a separator added: "C:\\Media" reads as
  // "C:\\Media\\".
  backend.MediaPath = "C:\\Media";
  struct Case {
    int id;
    std::string expected;
  } cases[] = {
      {sidUserDir, App() + "user\\"},
      {sidPreviewFileDir, App() + "user\\preview\\"},
      {sidHtmlTemplates, App() + "user\\preview\\"},
      {sidCssTemplates, App() + "user\\templates\\"},
      {sidCssFileDir, App() + "user\\templates\\"},
      {sidURLDir, App() + "user\\templates\\"},
      {sidEditLinks, App() + "user\\templates\\"},
      {sidCSSHelpDir, App() + "Help\\WDG CSS Reference\\"},
      {sidExportDir, App()},
      {sidMedia, "C:\\Media\\"},
      {sidStyleDefFile, App() + "cssdefs\\CSS Level 1.def"},
      {sidDefinitionGroup, App() + "cssdefs\\CSS Level 1.def"},
      {sidPropertySupportFile, App() + "cssdefs\\property.dat"},
      {sidFontGroupsFile, App() + "user\\fontgrp.dat"},
      {sidStyleWizPreview, App() + "user\\preview\\wizard.htm"},
      {sidErrorLog, App() + "mverror.log"},
      {sidLinkFilter, "htm;html;zdm;zdml;asa;asp;inc;jsp;php;php3;shtm;shtml;xhtml"},
      {sidBinExtensions, "gif;jpg;jpeg;png;bmp;mdb;mde;exe;dll;zip;cab;class;tar;mp3;wav;mdi;midi;mpg;"
                         "mpeg;avi;doc;xls;pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Variant v = GetSetting(c.id);
    EXPECT_EQ(v.kind(), Variant::Kind::String);
    EXPECT_EQ(v.AsString(), c.expected);
  }
  // An empty media folder stays empty rather than becoming "\".
  backend.MediaPath.clear();
  // The loop above cached sidMedia. Without clearing the cache, the emptied media path would not
  // be seen.
  ClearSettingsCache();
  EXPECT_EQ(GetSetting(sidMedia).AsString(), "");
}

// sidIgnoreWheelEvents follows backend.WheelModule, and sidForceMappedRefresh follows
// backend.SyncMode. Sync mode 3 gives false, while 0 and 4 give true.
TEST_F(SettingsStore, MachineProbesDecideTheirDefaultsOnce) {
  EXPECT_FALSE(GetSetting(sidIgnoreWheelEvents).AsBool());
  EXPECT_FALSE(GetSetting(sidForceMappedRefresh).AsBool()) << "no cache mode counts as 3";
  struct Case {
    int syncMode;
    bool expected;
  } cases[] = {{3, false}, {0, true}, {4, true}};
  for (const Case& c : cases) {
    // Clearing the cache first makes each case probe again with its own sync mode.
    ClearSettingsCache();
    backend.SyncMode = c.syncMode;
    backend.SyncModeReads = 0;
    EXPECT_EQ(GetSetting(sidForceMappedRefresh).AsBool(), c.expected) << c.syncMode;
    SettingDefault(sidForceMappedRefresh);
    // One read after both a GetSetting and a SettingDefault on the same id shows that the probe
    // runs once and both calls share its result.
    EXPECT_EQ(backend.SyncModeReads, 1);
  }
  ClearSettingsCache();
  backend.WheelModule = true;
  EXPECT_TRUE(GetSetting(sidIgnoreWheelEvents).AsBool());
}

// Reading sidPreviewFileDir also reads and caches sidUserDir, because the preview folder is
// derived from it.
TEST_F(SettingsStore, ReadingADerivedDefaultCachesWhatItRestsOn) {
  EXPECT_EQ(GetSetting(sidPreviewFileDir).AsString(), App() + "user\\preview\\");
  // The user folder was read on the way; a later change in the registry is not seen this run.
  backend.WriteString(kBase + "\\FileLocations", "UserDir", "D:\\Other");
  // Still the cached default. The registry's "D:\\Other" is seen only after ClearSettingsCache,
  // and then the derived preview folder follows it too.
  EXPECT_EQ(GetSetting(sidUserDir).AsString(), App() + "user\\");
  ClearSettingsCache();
  EXPECT_EQ(GetSetting(sidUserDir).AsString(), "D:\\Other\\");
  EXPECT_EQ(GetSetting(sidPreviewFileDir).AsString(), "D:\\Other\\preview\\");
}

// Folder defaults form a chain. sidCssFileDir, sidURLDir, sidStyleSheetExportDir and sidEditLinks
// follow sidCssTemplates, and sidURLDir follows sidCssFileDir, until each is set itself.
TEST_F(SettingsStore, DerivedDefaultsFollowUntilSetThemselves) {
  EXPECT_EQ(GetSetting(sidCssFileDir).AsString(), App() + "user\\templates\\");
  EXPECT_EQ(GetSetting(sidURLDir).AsString(), App() + "user\\templates\\");

  SetSetting(sidCssTemplates, "D:\\Templates");
  for (int id : {sidCssFileDir, sidURLDir, sidStyleSheetExportDir, sidEditLinks})
    EXPECT_EQ(GetSetting(id).AsString(), "D:\\Templates\\") << id;

  SetSetting(sidCssFileDir, "E:\\Sheets\\");
  SetSetting(sidCssTemplates, "F:\\T");
  // Once sidCssFileDir has its own value, changing sidCssTemplates to "F:\\T" no longer reaches
  // it. sidURLDir keeps following sidCssFileDir.
  EXPECT_EQ(GetSetting(sidCssFileDir).AsString(), "E:\\Sheets\\") << "set itself: no longer follows";
  EXPECT_EQ(GetSetting(sidURLDir).AsString(), "E:\\Sheets\\");

  // sidBinExtensions' default begins with the image extensions, so "gif;webp" becomes its prefix.
  // Nothing is stored under BinExtensions because that setting was never set itself.
  SetSetting(sidImgExtensions, "gif;webp");
  EXPECT_EQ(GetSetting(sidBinExtensions).AsString().rfind("gif;webp;mdb;", 0), 0u);
  EXPECT_FALSE(backend.Has(kBase, "BinExtensions"));
}

// The cases run in order on one store, so setting the default again removes the stored value:
// TabWidth 8 writes "8", then 4 or "4" leaves no value. True is stored as "-1", false as "0", and
// 0x80000005 as signed decimal.
TEST_F(SettingsStore, OnlyValuesThatDifferFromTheDefaultAreStored) {
  const std::string editor = kBase + "\\Editor";
  struct Case {
    int id;
    std::string key, name;
    Variant value;
    const char* stored;  // nullptr: no value in the registry
  } cases[] = {
      {sidTabWidth, editor, "TabWidth", 8, "8"},
      {sidTabWidth, editor, "TabWidth", 4, nullptr},
      {sidTabWidth, editor, "TabWidth", "4", nullptr},  // the default's text is the default too
      {sidWordWrap, editor, "WordWrap", true, "-1"},
      {sidWordWrap, editor, "WordWrap", false, nullptr},
      {sidFirstRun, kBase, "FirstRun", false, "0"},
      {sidFirstRun, kBase, "FirstRun", true, nullptr},
      {sidForeColor, editor, "ForeColor", static_cast<int>(0x80000005u), "-2147483643"},
      {sidForeColor, editor, "ForeColor", static_cast<int>(0x80000008u), nullptr},
      {sidDefaultUnit, kBase, "DefaultUnit", "em", "em"},
      {sidDefaultUnit, kBase, "DefaultUnit", "px", nullptr},
      {sidInspectorShowPreview, kBase + "\\Inspector", "ShowPreview", true, "-1"},
      {sidShowPreview, kBase + "\\MVLite", "ShowPreview", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + "=" + c.value.AsString());
    SetSetting(c.id, c.value);
    EXPECT_EQ(backend.Has(c.key, c.name), c.stored != nullptr);
    if (c.stored) {
      EXPECT_EQ(backend.Get(c.key, c.name), c.stored);
    }
    // The cache keeps the Variant as set, kind included. The string "4" therefore reads back as a
    // string, not as the integer 4.
    EXPECT_EQ(GetSetting(c.id), c.value) << "the value set is what reads back this run";
  }
}

// Stored values come back as String variants, and conversion happens only through AsInt or AsBool.
// "-1" converts to true and "False" to false.
TEST_F(SettingsStore, StoredTextReadsBackAsAStringToConvert) {
  backend.WriteString(kBase + "\\Editor", "TabWidth", "8");
  backend.WriteString(kBase + "\\Editor", "WordWrap", "-1");
  backend.WriteString(kBase, "FirstRun", "False");
  EXPECT_EQ(GetSetting(sidTabWidth), Variant("8"));
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 8);
  EXPECT_TRUE(GetSetting(sidWordWrap).AsBool());
  EXPECT_FALSE(GetSetting(sidFirstRun).AsBool());
}

// After the first read the cached 4 wins over the registry's "2" until the cache is cleared.
TEST_F(SettingsStore, AValueIsLookedUpOncePerRun) {
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 4);
  backend.WriteString(kBase + "\\Editor", "TabWidth", "2");
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 4);
  ClearSettingsCache();
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 2);
}

// A folder setting gets a trailing separator of the style its path already uses: "D:\\Data" gains
// a backslash and "/home/me/data" a slash. An empty value stays empty, because appending would
// give a bare separator.
TEST_F(SettingsStore, FolderSettingsAlwaysEndInASeparator) {
  struct Case {
    Variant set;
    std::string reads;
  } cases[] = {
      {"D:\\Data", "D:\\Data\\"},
      {"D:\\Data\\", "D:\\Data\\"},
      {"/home/me/data", "/home/me/data/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set.AsString());
    SetSetting(sidUserDir, c.set);
    EXPECT_EQ(GetSetting(sidUserDir).AsString(), c.reads);
    if (!c.reads.empty()) {
      // sidRegexFile is derived by appending "regex.dat" to the user folder, so it follows the
      // value just set.
      EXPECT_EQ(GetSetting(sidRegexFile).AsString(), c.reads + "regex.dat");
    }
    ClearSettingsCache();
    // After a cache clear the value comes from the store, so the separator must also hold in the
    // stored form.
    EXPECT_EQ(GetSetting(sidUserDir).AsString(), c.reads) << "after a restart";
  }
  // Set to its own default, with or without the separator: nothing stored.
  SetSetting(sidUserDir, App() + "user");
  EXPECT_FALSE(backend.Has(kBase + "\\FileLocations", "UserDir"));
  SetSetting(sidUserDir, App() + "user\\");
  EXPECT_FALSE(backend.Has(kBase + "\\FileLocations", "UserDir"));
}

// For each password id the stored text must not contain the plain password, yet it must read back
// after a restart. Setting the password empty deletes the value, and stored text that cannot be
// decoded reads as empty.
TEST_F(SettingsStore, SecretsAreStoredProtected) {
  for (int id : {sidProxyUserPwd, sidHTTPPassword}) {
    SCOPED_TRACE(id);
    TSettingLocation loc = SettingLocation(id);
    SetSetting(id, "open sesame");
    ASSERT_TRUE(backend.Has(loc.Key, loc.ValueName));
    EXPECT_EQ(backend.Get(loc.Key, loc.ValueName).find("open sesame"), std::string::npos);
    EXPECT_EQ(GetSetting(id).AsString(), "open sesame");
    ClearSettingsCache();
    EXPECT_EQ(GetSetting(id).AsString(), "open sesame");
    SetSetting(id, "");
    EXPECT_FALSE(backend.Has(loc.Key, loc.ValueName)) << "an empty password is never written";
    // A stored text that does not open reads as no password.
    backend.WriteString(loc.Key, loc.ValueName, "garbage");
    ClearSettingsCache();
    EXPECT_EQ(GetSetting(id).AsString(), "");
  }
}

// With an unwritable backend, SetSetting still updates the cached value for this run but stores
// nothing.
TEST_F(SettingsStore, UnwritableStoreStillChangesTheRun) {
  backend.Writable = false;
  SetSetting(sidTabWidth, 8);
  EXPECT_EQ(GetSetting(sidTabWidth).AsInt(), 8);
  EXPECT_EQ(backend.ValueCount(), 0u);
}

// An unused id has no registry location, so its value lives only in the cache.
TEST_F(SettingsStore, UnusedIdsTouchNoRegistryValue) {
  SetSetting(10, "x");
  EXPECT_EQ(backend.ValueCount(), 0u);
  EXPECT_EQ(GetSetting(10).AsString(), "x");
}

// Equal value names under different subkeys tell settings apart: both ShowPreview ids differ only
// by subkey. Unused id 12 maps to kBase with an empty value name.
TEST_F(SettingsStore, LocationsOfIds) {
  struct Case {
    int id;
    std::string key, name;
  } cases[] = {
      {sidFirstRun, kBase, "FirstRun"},
      {sidInspectorShowPreview, kBase + "\\Inspector", "ShowPreview"},
      {sidShowPreview, kBase + "\\MVLite", "ShowPreview"},
      {sidColorFormat, kBase, "ColorFormat"},
      {sidStyleSweepColorFormat, kBase + "\\StyleSweep", "ColorFormat"},
      {sidHtmlEditor, kBase + "\\ExternalEditors", "HtmlEditor"},
      {sidReportIDs, kBase + "\\Orphan", "ReportIDs"},
      {12, kBase, ""},
  };
  for (const Case& c : cases) {
    TSettingLocation loc = SettingLocation(c.id);
    EXPECT_EQ(loc.Key, c.key) << c.id;
    EXPECT_EQ(loc.ValueName, c.name) << c.id;
  }
}

TEST_F(SettingsStore, IdsOutOfRangeAreAProgrammingError) {
  // kLastSettingId + 1, the int extremes and -1 bound the valid range from both sides. All four
  // entry points must reject them.
  for (int id : {-1, kLastSettingId + 1, 305, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(id);
    EXPECT_THROW(GetSetting(id), EProgrammingError);
    EXPECT_THROW(SetSetting(id, 1), EProgrammingError);
    EXPECT_THROW(SettingDefault(id), EProgrammingError);
    EXPECT_THROW(SettingLocation(id), EProgrammingError);
  }
  try {
    // Id 400 is past the range, and the message of the error it raises must name the id.
    GetSetting(400);
  } catch (const EProgrammingError& e) {
    EXPECT_NE(std::string(e.what()).find("400"), std::string::npos);
  }
  // No failed call may have written anything.
  EXPECT_EQ(backend.ValueCount(), 0u);
}

TEST(SettingsText, Version) { EXPECT_EQ(VersionText(), "Version 2.10"); }

}  // namespace
