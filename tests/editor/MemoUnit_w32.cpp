#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include "classlib/Application.h"
#include "editor/MemoUnit.h"

// Made in MemoUnitKeys_w32.cpp, whose key-map header does not mix with the class library's.
void MakeDefaultKeyMap();

TEST(MemoUnit, StartsOnceWithTheDefaultKeyMap) {
  // Nothing in the test program initialises OLE but the unit, and the key map starts the unit.
  MakeDefaultKeyMap();
  const HRESULT again = OleInitialize(nullptr);
  EXPECT_EQ(again, S_FALSE);  // already up on this thread: this call only counts
  if (SUCCEEDED(again)) OleUninitialize();

  const TSourceMemoUnit& unit = SourceMemoUnit();
  EXPECT_EQ(&SourceMemoUnit(), &unit);
  EXPECT_TRUE(unit.OleStarted);
  // The clipboard format is the system's one of that name.
  EXPECT_NE(unit.HtmlFormat, 0u);
  EXPECT_EQ(unit.HtmlFormat, RegisterClipboardFormatA("HTML Format"));
  // The selection cursor comes from the program's resources.
  ASSERT_TRUE(unit.SelectCursor);
  EXPECT_NE(Screen->Cursors(crSelect), nullptr);
  EXPECT_NE(Screen->Cursors(crSelect), Screen->Cursors(crArrow));
}
