#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/StyleDefs.h"

// The definitions that the installation ships are read by the same rules as the fixtures: each must
// load, and every value definition must make a usable pattern.
TEST(StyleDefShipped, EveryInstalledDefinitionLoadsAndItsPatternsCompile) {
  TMemorySettingsBackend backend;
  SetSettingsBackend(&backend);
  const std::string folder = FixturePath("../../data/cssdefs");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".def") continue;
    ++files;
    const std::string file = entry.path().string();
    SCOPED_TRACE(file);
    MsgBoxScript noBoxes;
    TkqStyleDefinition def(nullptr);
    ASSERT_TRUE(def.LoadFromFile(file));
    EXPECT_FALSE(def.KnownTypes.empty());
    // A pattern that does not compile would show its message box here, which fails the test.
    for (const TkqCssPropertyDef& p : def.Properties)
      for (const TkqCssValueDef& v : p.Values) def.MatchValuePattern(v.Value, "x");
  }
  EXPECT_GT(files, 0);
  SetSettingsBackend(nullptr);
}
