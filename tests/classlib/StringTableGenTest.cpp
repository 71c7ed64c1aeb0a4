// The build's string-table generator, run on texts holding the characters that CMake lists treat
// specially. Only the host build has cmake at hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include "TestSupport.h"

TEST(StringTableGenerator, SpecialCharactersKeepLinesApart) {
#ifdef _WIN32
  GTEST_SKIP() << "the generator runs on the build machine";
#else
  const char* source = std::getenv("MV_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "MV_SOURCE_DIR is not set";
  TempDir tmp;
  std::string input = tmp.Write("t.txt",
                                "1 Press [Enter to go\n"
                                "2 Folder C:\\\\\n"
                                "3 a; b ]\n"
                                "4 say \\\"hi\\\"\n"
                                "5 last\n");
  std::string command = "cmake '-DINPUTS=" + input + "' '-DOUT_DIR=" + tmp.Path() + "' -P '" + source +
                        "/tools/gen_strings.cmake'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadWholeFile(tmp.File("strings_table.inc")),
            "// Generated from resources/strings: do not edit.\n"
            "{1, \"Press [Enter to go\"},\n"
            "{2, \"Folder C:\\\\\"},\n"
            "{3, \"a; b ]\"},\n"
            "{4, \"say \\\"hi\\\"\"},\n"
            "{5, \"last\"},\n");
  EXPECT_EQ(ReadWholeFile(tmp.File("strings.rc")),
            "// Generated from resources/strings: do not edit.\nSTRINGTABLE\nBEGIN\n"
            "  1, \"Press [Enter to go\"\n"
            "  2, \"Folder C:\\\\\"\n"
            "  3, \"a; b ]\"\n"
            "  4, \"say \"\"hi\"\"\"\n"
            "  5, \"last\"\n"
            "END\n");
#endif
}
