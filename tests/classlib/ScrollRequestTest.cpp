// The mapping of a scroll bar's request to a position, shared by every scrolling control: steps in
// the control's units, the end, the thumb, and a result that never leaves 0..end.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "classlib/ScrollRequest.h"

namespace {

struct ScrollCase {
  const char* what;
  unsigned code;
  int pos;
  TScrollSteps steps;
  int thumb;
  std::optional<int> want;
};

TEST(ScrollRequest, RequestsMoveByTheControlsUnitsWithinItsRange) {
  const TScrollSteps rows{1, 10, 100}, pixels{16, 300, 2000};
  const ScrollCase cases[] = {
      {"line back", scLineUp, 5, rows, 0, 4},
      {"line on", scLineDown, 5, rows, 0, 6},
      {"page back", scPageUp, 50, rows, 0, 40},
      {"page on", scPageDown, 50, rows, 0, 60},
      {"pixel line", scLineDown, 32, pixels, 0, 48},
      {"pixel page back", scPageUp, 1000, pixels, 0, 700},
      {"start", scTop, 57, rows, 0, 0},
      {"end", scBottom, 3, rows, 0, 100},
      {"thumb dragged", scThumbTrack, 0, rows, 42, 42},
      {"thumb let go", scThumbPosition, 0, rows, 77, 77},
      // A thumb past 65535: the message's own 16-bit position would have wrapped.
      {"thumb far down", scThumbTrack, 0, {1, 10, 100000}, 70000, 70000},
      // The position the thumb stands at does not count, only where it is dragged.
      {"thumb back to the start", scThumbTrack, 80, rows, 0, 0},
      // Clamps: never before the start nor past the end.
      {"line back at the start", scLineUp, 0, rows, 0, 0},
      {"page back near the start", scPageUp, 3, rows, 0, 0},
      {"page on near the end", scPageDown, 95, rows, 0, 100},
      {"line on at the end", scLineDown, 100, rows, 0, 100},
      {"thumb past the end", scThumbTrack, 0, rows, 250, 100},
      {"thumb before the start", scThumbPosition, 10, rows, -5, 0},
      {"a position past the end comes back", scLineUp, 500, rows, 0, 100},
      {"nothing to scroll", scPageDown, 0, {1, 10, 0}, 0, 0},
      {"an end below zero counts as zero", scBottom, 4, {1, 10, -3}, 0, 0},
      {"a page of nothing stays", scPageDown, 7, {1, 0, 100}, 0, 7},
      {"no overflow near the top of int", scPageDown, INT_MAX - 5, {1, 10, INT_MAX}, 0, INT_MAX},
      // Codes that move nothing.
      {"end of scroll", scEndScroll, 5, rows, 42, std::nullopt},
      {"unknown code", 99, 5, rows, 42, std::nullopt},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ScrollTarget(c.code, c.pos, c.steps, c.thumb), c.want);
  }
}

}  // namespace
