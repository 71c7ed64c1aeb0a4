// Where a pane's floating window lands after a drop, on one monitor and on several.
#include <gtest/gtest.h>

#include "app/widgets/AlignPanelPlacement.h"

namespace {

using alignpanel::PlaceFloatingPane;
using alignpanel::TFloatScreens;

// One table row: a label printed on failure, whether there are two monitors, the window's position
// before the drop, the drop point, and the position expected.
struct PlaceCase {
  const char* what;
  bool multiple;
  TPoint window, drop, expected;
};

class FloatingPanePlacement : public testing::TestWithParam<PlaceCase> {};

// Every row runs against a 1280 by 1024 primary; the work area is 984 high, and 2560 wide with two
// monitors.
TEST_P(FloatingPanePlacement, TheWindowLandsWhereItCanBeTaken) {
  const PlaceCase& c = GetParam();
  TFloatScreens screens;
  screens.MultipleMonitors = c.multiple;
  screens.PrimaryWidth = 1280;
  screens.PrimaryHeight = 1024;
  // Two monitors side by side: the second one right of the primary, its taskbar 40 high.
  screens.WorkArea = c.multiple ? TScreenRect{0, 0, 2560, 984} : TScreenRect{0, 0, 1280, 984};
  // 15 goes to every call; e.g. the third row's window at y 1000, below the work area's bottom of
  // 984, is expected at 969, which is 984 less 15.
  TPoint p = PlaceFloatingPane(c.window, c.drop, screens, 15);
  EXPECT_EQ(p.X, c.expected.X) << c.what;
  EXPECT_EQ(p.Y, c.expected.Y) << c.what;
}

// On one monitor the rows keep the window's X and only pull it into the work area; on two, the
// rows that change monitor or slid left of 0 expect the drop's X.
INSTANTIATE_TEST_SUITE_P(
    Table, FloatingPanePlacement,
    testing::Values(
        PlaceCase{"one monitor, inside: stays", false, {300, 200}, {320, 210}, {300, 200}},
        PlaceCase{"one monitor, above the work area: its top", false, {300, -40}, {320, 5}, {300, 0}},
        PlaceCase{"one monitor, caption below the work area: raised", false, {300, 1000}, {320, 990}, {300, 969}},
        PlaceCase{"one monitor, left of the work area: its left", false, {-80, 200}, {10, 210}, {0, 200}},
        PlaceCase{"one monitor: the drop point is not taken", false, {1300, 200}, {1270, 210}, {1300, 200}},
        PlaceCase{"two monitors, dropped on the second: the drop's left", true, {1200, 200}, {1400, 210}, {1400, 200}},
        PlaceCase{"two monitors, dropped back on the primary", true, {1500, 200}, {900, 210}, {900, 200}},
        PlaceCase{"two monitors, same monitor: stays", true, {1500, 200}, {1600, 210}, {1500, 200}},
        PlaceCase{"two monitors, a window that slid left of 0", true, {-50, 200}, {30, 210}, {30, 200}},
        PlaceCase{"two monitors, from below the primary screen back onto it", true, {300, 1030}, {320, 900}, {300, 900}}));

}  // namespace
