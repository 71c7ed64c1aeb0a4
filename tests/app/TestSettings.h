// The program's settings for a test that makes the main window, kept apart from the user's: an
// in-memory store with the test data's folder, a registry base of the test's own (cleared at the
// start and removed at the end), not a first run, and the style definitions read afresh on both
// sides of the test.
#pragma once
#include <string>
#include <utility>

#include "core/InstalledDefs.h"
#include "core/Settings.h"
#include "core/SettingsBackend.h"
#include "core/SettingIds.h"
#include "core/RegUtils.h"
#include "TestSupport.h"

class MainWindowSettings {
public:
  explicit MainWindowSettings(std::string baseKey) : baseKey_(std::move(baseKey)) {
    backend.AppFolder = FixturePath("..\\..\\data\\");
    SetSettingsBackend(&backend);
    SetSettingsBaseKey(baseKey_);
    RegRemoveKey(baseKey_);
    FreeStyleDefinitionCaches();
    // No welcome dialog, no host registration.
    SetSetting(sidMVLiteFirstRun, false);
  }
  ~MainWindowSettings() {
    SetSettingsBaseKey(kSettingsBaseKey);
    SetSettingsBackend(nullptr);
    RegRemoveKey(baseKey_);
    FreeStyleDefinitionCaches();
  }
  MainWindowSettings(const MainWindowSettings&) = delete;
  MainWindowSettings& operator=(const MainWindowSettings&) = delete;

  TMemorySettingsBackend backend;

private:
  std::string baseKey_;
};
