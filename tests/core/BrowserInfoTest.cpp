/*
 * Checks, case by case, the major and minor version derived from three registry strings. The minor
 * version comes from the first string alone, and blank or unreadable input gives zero.
 */
#include <gtest/gtest.h>

#include "core/BrowserInfo.h"

namespace {

TEST(BrowserInfo, VersionFromRegistryValues) {
  struct Case {
    const char* version;
    const char* ieVer;
    const char* build;
    int major, minor;
  };
  const Case cases[] = {
      {"5.50.4134.0600", "", "", 5, 50},
      {" 6.0.2900.2180 ", "", "", 6, 0},
      {"11", "", "", 11, 0},
      {"", "103", "", 3, 0},
      {"", "4.71", "", 4, 0},
      {"", "", "1300", 3, 0},
      {"", "", "1155", 3, 0},
      {"", "", "999", 0, 0},
      {"", "", "junk", 0, 0},
      {"", "", "", 0, 0},
      {"x.y", "", "", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IEMajorVersionFrom(c.version, c.ieVer, c.build), c.major) << c.version << "|" << c.ieVer << "|" << c.build;
    EXPECT_EQ(IEMinorVersionFrom(c.version), c.minor) << c.version;
  }
}

}  // namespace
