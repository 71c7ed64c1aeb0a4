// Column blocks over the memo's windowless core: the characters of each line between two
// tab-expanded columns, their text, and their deletion as one undo step.
#include <gtest/gtest.h>

#include "editor/ColumnBlock.h"
#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/TextStore.h"
#include "editor/UndoStack.h"

namespace {

struct ColumnBlockMemo {
  TSM_Settings settings;
  TMemoModel model;
  explicit ColumnBlockMemo(std::string_view text) {
    settings.Options = smoVirtualSpace;
    settings.DefaultTabStop = 4;
    model.SetSettings(&settings);
    model.SetText(text);
  }
  std::string Stored() const { return StoredRange(model.Store(), 0, model.TextLength()); }
};

// "a" TAB "b": the tab takes columns 1 to 3, "b" column 4.
constexpr const char* kText = "a\tb\r\nabcdef\r\n\r\nxy";

TEST(ColumnBlock, TheCharactersBetweenTwoColumnsOfEachLine) {
  struct Case {
    TColumnBlock block;
    const char* text;
  };
  const Case cases[] = {
      // A tab the left edge falls in belongs to the block; the short and empty lines give nothing.
      {{0, 2, 3, 5}, "\tb\r\ncde\r\n\r\n"},
      // The corners in either order.
      {{3, 5, 0, 2}, "\tb\r\ncde\r\n\r\n"},
      {{1, 0, 1, 3}, "abc"},
      // Past every line's end: empty pieces, line ends kept between them.
      {{1, 10, 3, 12}, "\r\n\r\n"},
      // A zero-wide block holds nothing but still spans its lines.
      {{0, 1, 1, 1}, "\r\n"},
      // A right edge inside a tab leaves the tab out.
      {{0, 0, 0, 2}, "a"},
  };
  ColumnBlockMemo m(kText);
  for (const Case& c : cases) {
    EXPECT_EQ(ColumnBlockText(m.model, c.block), c.text)
        << c.block.AnchorLine << "," << c.block.AnchorColumn << " - " << c.block.CaretLine << "," << c.block.CaretColumn;
  }
  // Raw text joins the lines with a bare CR.
  m.model.Store().SetRawText(true);
  EXPECT_EQ(ColumnBlockText(m.model, {0, 2, 3, 5}), "\tb\rcde\r\r");
}

TEST(ColumnBlock, DeletionIsOneUndoStepAndLeavesTheCaretAtTheTopLeftCorner) {
  ColumnBlockMemo m(kText);
  const std::string before = m.Stored();
  EXPECT_EQ(DeleteColumnBlock(m.model, {3, 5, 0, 2}, ugDeleteChar), 5);
  EXPECT_EQ(m.Stored(), "a\rabf\r\rxy");
  // Line 1's column 2 lies past the end of "a": the caret stands there in virtual space.
  EXPECT_EQ(m.model.Caret(), 1);
  EXPECT_TRUE(m.model.InVirtualSpace);
  EXPECT_EQ(m.model.VirtualColumn, 2);
  ASSERT_TRUE(m.model.UndoStep());
  EXPECT_EQ(m.Stored(), before);
  EXPECT_FALSE(m.model.CanUndo());
  ASSERT_TRUE(m.model.RedoStep());
  EXPECT_EQ(m.Stored(), "a\rabf\r\rxy");
  // A block wholly past the lines' ends deletes nothing.
  EXPECT_EQ(DeleteColumnBlock(m.model, {0, 20, 3, 25}, ugDeleteChar), 0);
  EXPECT_EQ(m.Stored(), "a\rabf\r\rxy");
}

TEST(ColumnBlock, OffsetsOfColumnsStopAtTheLineEnd) {
  ColumnBlockMemo m(kText);
  EXPECT_EQ(ColumnBlockOffset(m.model, 0, 0), 0);
  EXPECT_EQ(ColumnBlockOffset(m.model, 0, 4), 2);  // "b"
  EXPECT_EQ(ColumnBlockOffset(m.model, 0, 9), 3);  // the line's end, not past it
  EXPECT_EQ(ColumnBlockOffset(m.model, 1, 3), 7);
  EXPECT_EQ(ColumnBlockOffset(m.model, 3, 5), m.model.TextLength());
}

}  // namespace
