// A request to a window's own scroll bar: the thumb's position comes from that bar, whole.
#include <gtest/gtest.h>
#include <windows.h>

#include "classlib/Guards.h"
#include "classlib/ScrollRequest.h"

TEST(ScrollRequestWindow, TheThumbIsReadFromTheNamedBarBeyondSixteenBits) {
  HWND window = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 200, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  TScopeExit destroy([&] { DestroyWindow(window); });
  SCROLLINFO vert{sizeof vert, SIF_RANGE | SIF_POS, 0, 100000, 0, 70000, 0};
  SCROLLINFO horz{sizeof horz, SIF_RANGE | SIF_POS, 0, 5000, 0, 1234, 0};
  SetScrollInfo(window, SB_VERT, &vert, FALSE);
  SetScrollInfo(window, SB_HORZ, &horz, FALSE);
  const TScrollSteps rows{1, 10, 100000};
  EXPECT_EQ(ScrollTarget(window, SB_VERT, SB_THUMBPOSITION, 0, rows), 70000);
  EXPECT_EQ(ScrollTarget(window, SB_HORZ, SB_THUMBTRACK, 0, rows), 1234);
  // The other codes do not look at the bar.
  EXPECT_EQ(ScrollTarget(window, SB_VERT, SB_LINEDOWN, 5, rows), 6);
  EXPECT_EQ(ScrollTarget(window, SB_VERT, SB_ENDSCROLL, 5, rows), std::nullopt);
}
