// The pick editor's type-ahead: a typed text completes to an item, ignoring case; the style
// inspector's lists skip the entries that open a dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/PickSearch.h"

namespace {

struct Case {
  std::vector<std::string> items;
  std::string typed;
  bool skipDialogItems;
  int expected;
};

TEST(PickSearch, TypedTextCompletesToAnItem) {
  const std::vector<std::string> values{"auto", "inherit", "none"};
  const std::vector<std::string> unsorted{"solid", "dotted", "Dashed", "double", "none"};
  const std::vector<std::string> dialog{"Choose colour...", "inherit", "initial", "Custom..."};
  const Case cases[] = {
      {values, "IN", false, 1},         // case does not matter
      {values, "i", false, 1},
      {values, "x", false, -1},         // nothing begins with it
      {values, "", false, -1},          // an empty text finds nothing
      {{}, "a", false, -1},             // neither does an empty list
      {values, "autox", false, -1},     // longer than the item
      {unsorted, "d", false, 2},        // the first in sorted order: "Dashed", not "dotted"
      {unsorted, "do", false, 1},       // "dotted" < "double"
      {unsorted, "dou", false, 3},
      {unsorted, "NONE", false, 4},
      {dialog, "c", false, 0},          // plain lists do not skip dialog entries
      {dialog, "c", true, -1},          // the style inspector's do
      {dialog, "in", true, 1},          // first in list order
      {dialog, "ini", true, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindPickItem(c.items, c.typed, c.skipDialogItems), c.expected)
        << "typed \"" << c.typed << "\" skip=" << c.skipDialogItems;
}

}  // namespace
