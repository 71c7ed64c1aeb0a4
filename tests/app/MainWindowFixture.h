// The set-up of a test of the real main window: the program's settings of the test's own (under its
// registry base), message boxes answered with OK (the preview tells once per run that it uses the
// program's own page engine), and the window made, shown when the test wants it so, and taken down
// with the messages it leaves handled.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GuiHarness.h"
#include "TestSettings.h"
#include "TestSupport.h"
#include "app/window/MainForm.h"
#include "classlib/Application.h"

class MainWindowFixture : public testing::Test {
protected:
  // settingsBase: the test's registry base; showOnCreate: Create shows the window as well.
  explicit MainWindowFixture(const std::string& settingsBase, bool showOnCreate = true)
      : settings(settingsBase), showOnCreate_(showOnCreate) {}

  void SetUp() override { quiet.AnswerAllWith(mb::IdOK); }
  void TearDown() override {
    form.reset();
    gui::PumpUntilIdle(200);
    Application->CancelTerminate();
  }
  // The window without arguments; its start-up must succeed.
  void Create() {
    form = std::make_unique<TfMVLiteMain>(nullptr, std::vector<std::string>{});
    ASSERT_TRUE(form->IsInitialized());
    if (showOnCreate_) Show();
  }
  void Show() {
    form->Show();
    gui::PumpUntilIdle();
  }

  MainWindowSettings settings;
  MsgBoxScript quiet;
  std::unique_ptr<TfMVLiteMain> form;

private:
  bool showOnCreate_;
};
