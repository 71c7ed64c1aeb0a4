// The Win32 guards give back contexts, selections, saved states and handles however the scope ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "GuiHarness.h"
#include "TestSupport.h"
#include "classlib/Graphics.h"
#include "classlib/WinGuards.h"

namespace {

// After the move the source is empty and only the new owner holds the brush; GetObjectType
// returning 0 after the scope shows the brush was deleted.
TEST(WinGuardsTest, OwnedHandlesAreDeletedOnceAndCanBeGivenUp) {
  HBRUSH raw = CreateSolidBrush(RGB(1, 2, 3));
  {
    TGdiObject<HBRUSH> brush(raw);
    EXPECT_EQ(GetObjectType(raw), static_cast<DWORD>(OBJ_BRUSH));
    TGdiObject<HBRUSH> moved = std::move(brush);
    EXPECT_FALSE(brush.Valid());
    EXPECT_EQ(moved.Get(), raw);
  }
  EXPECT_EQ(GetObjectType(raw), 0u) << "deleted when its owner went";

  HBRUSH kept = CreateSolidBrush(RGB(4, 5, 6));
  {
    TGdiObject<HBRUSH> brush(kept);
    // Release hands back the handle and gives up ownership, so the caller deletes it afterwards.
    EXPECT_EQ(brush.Release(), kept);
  }
  EXPECT_EQ(GetObjectType(kept), static_cast<DWORD>(OBJ_BRUSH)) << "given up, so not deleted";
  DeleteObject(kept);

  // Files: INVALID_HANDLE_VALUE is "none" and is never closed.
  TFileHandle none(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none.Valid());
  // The failed search gives no valid handle, so the guard tests false.
  TFindHandle nothing(FindFirstFileA("Z:\\no such folder\\*.none", nullptr));
  EXPECT_FALSE(nothing);
}

TEST(WinGuardsTest, SelectionsAndSavedStatesAreUndoneEvenWhenTheScopeThrows) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  HGDIOBJ original = GetCurrentObject(dc.Get(), OBJ_BRUSH);
  TGdiObject<HBRUSH> red(CreateSolidBrush(RGB(255, 0, 0)));
  try {
    // The guard selects red into the context and puts the original brush back as the throw leaves
    // the scope.
    TSelectedObject selected(dc.Get(), red.Get());
    EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), red.Get());
    throw std::runtime_error("paint failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_BRUSH), original);

  POINT origin{};
  try {
    // When the throw unwinds, the viewport origin and background mode set after this save return
    // to 0,0 and OPAQUE.
    TSavedDC saved(dc.Get());
    SetViewportOrgEx(dc.Get(), 40, 50, nullptr);
    SetBkMode(dc.Get(), TRANSPARENT);
    throw std::runtime_error("paint failed");
  } catch (const std::runtime_error&) {
  }
  GetViewportOrgEx(dc.Get(), &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(GetBkMode(dc.Get()), OPAQUE);
}

TEST(WinGuardsTest, CanvasContextLetsTheContextGoWithItsToolsTakenOut) {
  TMemoryDC dc(CreateCompatibleDC(nullptr));
  HGDIOBJ originalFont = GetCurrentObject(dc.Get(), OBJ_FONT);
  TCanvas canvas;
  {
    // While attached, the canvas draws into dc; at the end of the scope it takes its font out and
    // lets go, so HandleAllocated is false and the original font is selected again.
    TCanvasContext attached(canvas, dc.Get());
    canvas.TextWidth("x");  // selects the canvas's font
    EXPECT_NE(GetCurrentObject(dc.Get(), OBJ_FONT), originalFont);
  }
  EXPECT_FALSE(canvas.HandleAllocated());
  EXPECT_EQ(GetCurrentObject(dc.Get(), OBJ_FONT), originalFont);
}

}  // namespace
