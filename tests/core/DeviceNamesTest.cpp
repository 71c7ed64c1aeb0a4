// Names that are devices rather than files, and bytes that are no text.
#include <gtest/gtest.h>

#include <string>

#include "core/FileUtils.h"

namespace {

// The cases expect a device to be matched on the last path element alone, whatever its case, drive
// or folder prefix, spaces before the dot or extension. Only the digits one to nine follow com or
// lpt, so com0 and com10 are ordinary files.
TEST(DeviceNames, TheSystemsDevicesAreKnownWhereverTheyStandAndWhateverTheirExtension) {
  struct Case {
    const char* path;
    bool device;
  } cases[] = {
      {"nul.css", true},
      {"NUL", true},
      {"C:\\work\\Con.css", true},
      {"c:nul", true},
      {"d:/sheets/aux.min.css", true},
      {"prn .css", true},
      {"com1.txt", true},
      {"LPT9", true},
      {"conin$", true},
      {"\\\\.\\PhysicalDrive0", true},
      {"nul.css\\style.css", false},  // a folder of that name holds no device
      {"null.css", false},
      {"com0.css", false},
      {"com10.css", false},
      {"console.css", false},
      {"C:\\work\\style.css", false},
      {"", false},
  };
  // Streaming the path names the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(IsDeviceName(c.path), c.device) << c.path;
}

TEST(DeviceNames, BinaryDataIsToldFromText) {
  // Tabs, line ends, a form feed and a trailing control byte must all still count as text.
  std::string sheet = "a {\tcolor: red;\r\n}\n\f\x1A";
  std::string controls(100, 'a');
  for (size_t i = 0; i < controls.size(); i += 10) controls[i] = '\x01';  // one in ten
  std::string fewControls(100, 'a');
  fewControls[5] = '\x1B';
  struct Case {
    const char* name;
    std::string bytes;
    bool binary;
  } cases[] = {
      {"style sheet", sheet, false},
      {"empty", "", false},
      {"utf-8", "p { content: '\xE2\x80\x94' }", false},
      {"nul byte", std::string("a {\0}", 5), true},
      {"nul far on", std::string(100000, 'a') + std::string(1, '\0'), true},
      {"many control characters", controls, true},
      {"an escape here and there", fewControls, false},
      {"utf-16 with its mark", std::string("\xFF\xFE" "a\0{\0", 6), false},
  };
  // The second case puts its NUL after 100000 bytes, so the check must look that far in. In the
  // last case the leading mark lets the NUL bytes pass.
  for (const Case& c : cases) EXPECT_EQ(LooksBinary(c.bytes), c.binary) << c.name;
}

}  // namespace
