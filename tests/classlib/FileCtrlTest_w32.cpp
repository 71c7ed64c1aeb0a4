/*
 * Checks that MinimizeName shortens a path to fit a pixel width measured on a bitmap's canvas,
 * putting an ellipsis in place of more and more leading folders, then dropping the drive and the
 * ellipsis, until only the file name is left.
 */
#include <gtest/gtest.h>

#include "classlib/FileCtrl.h"

namespace {

TEST(MinimizeNameTest, DropsLeadingFoldersUntilThePathFits) {
  TBitmap b;
  b.SetSize(10, 10);
  TCanvas& c = b.Canvas();
  const std::string path = "C:\\Users\\me\\Sites\\shop\\css\\main.css";
  struct Case {
    std::string expected;
  } cases[] = {{path},
               {"C:\\...\\me\\Sites\\shop\\css\\main.css"},
               {"C:\\...\\shop\\css\\main.css"},
               {"C:\\...\\main.css"},
               {"...\\main.css"},
               {"main.css"}};
  for (const Case& k : cases) {
    // Exactly as wide as the expected text: that text, and nothing longer, comes back.
    EXPECT_EQ(MinimizeName(path, c, c.TextWidth(k.expected)), k.expected);
  }
  // In this UNC path the server and share stay at the front, and the folder after them gives way
  // first.
  EXPECT_EQ(MinimizeName("\\\\server\\share\\stylesheets\\b\\x.css", c, c.TextWidth("\\\\server\\share\\...\\b\\x.css")),
            "\\\\server\\share\\...\\b\\x.css");
  // An empty path at zero width comes back empty.
  EXPECT_EQ(MinimizeName("", c, 0), "");
}

}  // namespace
