// A pane's share of the window: what it comes to in a larger or smaller client, and what a new size
// of the pane itself does to it.
#include <gtest/gtest.h>

#include "app/widgets/PaneShare.h"

namespace {

TEST(PaneShare, APaneKeepsItsShareOfAGrowingOrShrinkingClientWithinItsLimits) {
  struct Case {
    const char* what;
    int size, client;  // as set
    int otherClient, minSize, keep;
    int expected;
  } cases[] = {
      {"maximized: twice the client, twice the pane", 95, 480, 960, 20, 100, 190},
      {"restored again: the size it was set to", 95, 480, 480, 20, 100, 95},
      {"rounded to the nearest pixel", 100, 300, 400, 20, 100, 133},
      {"a smaller window: the rest keeps its part", 300, 500, 350, 20, 100, 210},
      {"a tiny window: the rest keeps its part first", 300, 500, 150, 20, 100, 50},
      {"a window too small for both: the pane's least size", 300, 500, 90, 20, 100, 20},
      {"a small share never under the least size", 20, 1000, 500, 20, 100, 20},
      {"a stored size larger than the window", 100000, 500, 500, 20, 100, 400},
  };
  for (const Case& c : cases) {
    TPaneShare share;
    share.Set(c.size, c.client);
    EXPECT_EQ(share.SizeFor(c.otherClient, c.minSize, c.keep), c.expected) << c.what;
  }
  TPaneShare none;
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.SizeFor(800, 20, 100), 20) << "without a share: the least size";
}

TEST(PaneShare, OnlyASizeTheWindowDidNotGiveBecomesTheNewShare) {
  TPaneShare share;
  share.Set(100, 500);
  // Maximized: the pane is fitted to 200 of 1000, and reported back at that size.
  share.Fitted(share.SizeFor(1000, 20, 100));
  share.Follow(200, 1000);
  EXPECT_EQ(share.Size(), 100);
  EXPECT_EQ(share.Client(), 500);
  // A splitter drag in the maximized window to 300: three tenths of it, 150 of the restored 500.
  share.Follow(300, 1000);
  EXPECT_EQ(share.SizeFor(500, 20, 100), 150);
  EXPECT_EQ(share.SizeFor(1000, 20, 100), 300);
}

}  // namespace
