// How the program reads its command line: start modes, the register-only argument, the file named
// on it, and the texts of a failed registration.
#include <gtest/gtest.h>

#include "app/window/StartUp.h"

namespace {
using Args = std::vector<std::string>;
}

TEST(StartUp, ArgumentsAreSplitAtBlanksAndQuotesGroupThem) {
  EXPECT_EQ(SplitCommandLine("mvlite2.exe a.css /r"), (Args{"mvlite2.exe", "a.css", "/r"}));
  EXPECT_EQ(SplitCommandLine("\"C:\\Program Files\\mvlite2.exe\"  \"my sheet.css\"\t-Embedding "),
            (Args{"C:\\Program Files\\mvlite2.exe", "my sheet.css", "-Embedding"}));
  EXPECT_EQ(SplitCommandLine("   "), Args{});
  EXPECT_EQ(SplitCommandLine("a\"b c\"d"), Args{"ab cd"});
}

TEST(StartUp, TheSwitchesSelectTheStartMode) {
  struct Case {
    Args args;
    uint8_t mode;
  } cases[] = {
      {{}, smNormal},
      {{"sheet.css"}, smNormal},
      {{"-Embedding"}, smAutomation},      // how COM starts a local server
      {{"/AUTOMATION"}, smAutomation},
      {{"/regserver"}, smRegServer},
      {{"-RegServer"}, smRegServer},
      {{"/UnRegServer"}, smUnregServer},
      {{"-unregserver"}, smUnregServer},
      // Tested in order: automation wins over registration.
      {{"/regserver", "-embedding"}, smAutomation},
      // A switch needs its "/" or "-" and the whole name.
      {{"regserver"}, smNormal},
      {{"/regserv"}, smNormal},
      {{"+regserver"}, smNormal},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(StartModeOf(c.args), c.mode) << shown;
  }
}

TEST(StartUp, SlashRAnywhereInTheFirstArgumentOnlyRegisters) {
  EXPECT_TRUE(RegisterOnlyStart({"/r"}));
  EXPECT_TRUE(RegisterOnlyStart({"/R"}));
  // A path written with forward slashes whose folder begins with r ends the start too...
  EXPECT_TRUE(RegisterOnlyStart({"C:/reports/site.css"}));
  // ...but not written with backslashes, and only the first argument counts.
  EXPECT_FALSE(RegisterOnlyStart({"C:\\reports\\site.css"}));
  EXPECT_FALSE(RegisterOnlyStart({"site.css", "/r"}));
  EXPECT_FALSE(RegisterOnlyStart({}));
}

TEST(StartUp, TheFileNameIsJoinedAgainAndCutAtTheSwitches) {
  // A path with a blank that the shell split, and a trailing switch.
  EXPECT_EQ(CommandLineFileName({"C:\\My", "Sheets\\site.css", "/x"}), "C:\\My Sheets\\site.css");
  EXPECT_EQ(CommandLineFileName({"site.css"}), "site.css");
  EXPECT_EQ(CommandLineFileName({"/regserver"}), "");
  EXPECT_EQ(CommandLineFileName({}), "");
}

TEST(StartUp, RegistrationErrorsNameTheKey) {
  EXPECT_EQ(RegistrationErrorText("CLSID\\{X}", 5),
            "Access to the registry key \"CLSID\\{X}\" was denied.  Please contact your system administrator about "
            "changing your security permissions for this key, since read/write access to this key must be "
            "available for this application to function.");
  EXPECT_EQ(RegistrationErrorText("MarvaneLite.Application", 87),
            "Error creating system registry entry\r\n\r\nMarvaneLite.Application");
}
