// The one shell everything outside the program is opened through: installing, replacing for a
// scope, and falling back to the plain shell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/Shell.h"

TEST(ShellSeam, ARecorderTakesEveryKindOfRequestAndPutsThePreviousShellBack) {
  // Saving the shell that was current before the test lets the last check prove that every nested
  // recorder puts back exactly what it found.
  TShell* before = &CurrentShell();
  {
    // Constructing a ShellRecorder installs it as the current shell, as the next line checks, and
    // leaving this block restores the shell saved at the start.
    ShellRecorder shell;
    EXPECT_EQ(&CurrentShell(), &shell);
    EXPECT_TRUE(CurrentShell().Open("http://example.org/"));
    CurrentShell().Open("mailto:a@example.org", TShellShow::ssMaximized);
    CurrentShell().OpenHelpPage("ref/color.html", "CssPropertyWin");
    CurrentShell().OpenHelpTopic(300, "DefaultWin");
    EXPECT_EQ(shell.Opened, (std::vector<std::string>{"http://example.org/", "mailto:a@example.org"}));
    // The first Open passed no show mode and is recorded as ssNormal, so that is the default the
    // shell receives.
    EXPECT_EQ(shell.Shows, (std::vector<TShellShow>{TShellShow::ssNormal, TShellShow::ssMaximized}));
    EXPECT_EQ(shell.HelpPages, (std::vector<ShellRecorder::HelpPage>{{"ref/color.html", "CssPropertyWin"}}));
    EXPECT_EQ(shell.HelpTopics, (std::vector<ShellRecorder::HelpTopic>{{300, "DefaultWin"}}));
    {
      // While the inner recorder is installed it takes the help topic, so the outer recorder still
      // holds only one topic afterwards.
      ShellRecorder inner;
      CurrentShell().OpenHelpTopic(1, "");
      EXPECT_EQ(inner.HelpTopics.size(), 1u);
    }
    EXPECT_EQ(&CurrentShell(), &shell) << "the inner one put the outer one back";
    EXPECT_EQ(shell.HelpTopics.size(), 1u);
  }
  EXPECT_EQ(&CurrentShell(), before);
}

TEST(ShellSeam, WithNoShellInstalledThePlainOneServesAndShowsNoHelp) {
  // SetShell returns the shell it replaces, and passing nullptr leaves CurrentShell to fall back
  // to the plain shell; the last line puts the saved shell back.
  TShell* installed = SetShell(nullptr);
  TShell& plain = CurrentShell();
  EXPECT_NE(&plain, installed);
  EXPECT_EQ(&CurrentShell(), &plain) << "always the same one";
  // The plain shell knows no help file: these do nothing (and do not reach the system).
  plain.OpenHelpPage("index.html", "DefaultWin");
  plain.OpenHelpTopic(300, "DefaultWin");
  ShellRecorder scoped;
  EXPECT_EQ(&CurrentShell(), &scoped);
  SetShell(installed);
}

TEST(ShellSeam, AScopePutsAShellInPlaceAndTheOneBeforeBack) {
  struct TCounting final : TShell {
    int opens = 0;
    // The counter starts at zero and is incremented before the comparison, so every call returns
    // true.
    bool Open(const std::string&, TShellShow) override { return ++opens > 0; }
  } counting;
  ShellRecorder outer;
  {
    // The scope installs counting only until the block ends, which is why the outer recorder sees
    // no Open afterwards.
    TShellScope scope(counting);
    EXPECT_TRUE(CurrentShell().Open("https://example.org/"));
  }
  EXPECT_EQ(&CurrentShell(), &outer);
  EXPECT_EQ(counting.opens, 1);
  EXPECT_TRUE(outer.Opened.empty());
}
