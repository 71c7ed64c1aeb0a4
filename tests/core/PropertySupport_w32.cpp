/*
 * Tests that read each property's support levels from a sectioned file whose path comes from a
 * setting, and the cache of records that were found. The fixture installs an in-memory settings
 * backend and clears the cache before each test, then clears the cache again and removes the
 * backend afterwards. This keeps any record cached by one test from reaching another.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "TestSupport.h"
#include "core/PropertySupport.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"

namespace {

class PropertySupport : public ::testing::Test {
protected:
  void SetUp() override {
    SetSettingsBackend(&backend_);
    FreePropertySupportCache();
    // Section names are matched without case ("COLOR" finds [color]). An empty IE5 reads as No,
    // and the blank line does not end the section, so NS6 after it is still read. O5 is absent and
    // reads as No.
    file_ = dir_.Write("property.dat",
                       "[color]\r\nCSS1=yes\r\nCSS2=Y\r\nIE3=partial\r\nIE4=u\r\nIE5=\r\nIE55=no\r\n"
                       "IE6=x\r\nNS4=P\r\nO35=Unknown\r\nO4=yes\r\n\r\nNS6=Yes\r\n"
                       "[Float]\r\nCSS2=yes\r\n");
    SetSetting(sidPropertySupportFile, file_);
  }
  void TearDown() override {
    FreePropertySupportCache();
    SetSettingsBackend(nullptr);
  }

  TMemorySettingsBackend backend_;
  TempDir dir_;
  std::string file_;
};

}  // namespace

// Only the first letter counts, in either case: y gives Yes, p gives Partly, u gives Unknown, and
// anything else, including "", gives No.
TEST(PropertySupportLevel, FirstLetterGivesTheLevel) {
  struct Case {
    const char* value;
    uint8_t level;
  };
  const Case cases[] = {{"yes", psl::Yes}, {"Y", psl::Yes},        {"partial", psl::Partly}, {"p", psl::Partly},
                        {"u", psl::Unknown}, {"Unknown", psl::Unknown}, {"", psl::No},       {"no", psl::No},
                        {"x", psl::No}};
  for (const Case& c : cases) EXPECT_EQ(SupportLevelOf(c.value), c.level) << c.value;
}

TEST_F(PropertySupport, ReadsEveryKeyInRecordOrder) {
  TkqPropertySupportRec rec;
  ASSERT_TRUE(GetPropertySupport("COLOR", rec));
  EXPECT_EQ(rec.Name, "COLOR");
  const uint8_t expected[] = {psl::Yes, psl::Yes, psl::Partly, psl::Unknown, psl::No, psl::No,
                              psl::No,  psl::Partly, psl::Unknown, psl::Yes, psl::No, psl::Yes};
  const uint8_t got[] = {rec.CSS1, rec.CSS2, rec.IE3, rec.IE4, rec.IE5, rec.IE55,
                         rec.IE6,  rec.NS4,  rec.O35, rec.O4,  rec.O5,  rec.NS6};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], expected[i]) << "level " << i;
}

TEST_F(PropertySupport, FoundRecordsAreReadOnceMissesEveryTime) {
  TkqPropertySupportRec rec;
  ASSERT_TRUE(GetPropertySupport("float", rec));
  EXPECT_EQ(rec.CSS2, psl::Yes);
  EXPECT_EQ(rec.CSS1, psl::No);

  // A miss leaves an empty record and is not remembered.
  rec.Name = "x";
  rec.CSS1 = psl::Yes;
  EXPECT_FALSE(GetPropertySupport("clear", rec));
  EXPECT_EQ(rec.Name, "");
  EXPECT_EQ(rec.CSS1, psl::No);

  // With the file gone the found record still comes from the cache; the miss goes to the file again.
  ASSERT_EQ(std::remove(file_.c_str()), 0);
  EXPECT_TRUE(GetPropertySupport("Float", rec));
  EXPECT_EQ(rec.CSS2, psl::Yes);
  dir_.Write("property.dat", "[clear]\r\nCSS1=y\r\n");
  EXPECT_TRUE(GetPropertySupport("clear", rec));
  EXPECT_EQ(rec.CSS1, psl::Yes);
}

TEST_F(PropertySupport, MissingFileIsNoSupportRecord) {
  SetSetting(sidPropertySupportFile, dir_.File("absent.dat"));
  TkqPropertySupportRec rec;
  EXPECT_FALSE(GetPropertySupport("color", rec));
  EXPECT_EQ(rec.IE6, psl::No);
}
