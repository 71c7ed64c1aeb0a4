// A column (block) selection: the rectangle between two corners, each a display line and a
// tab-expanded column. On every line from the first to the last it holds the characters whose columns
// lie from the left column up to, not including, the right one; a line shorter than the left column
// holds none of them. Windowless: the memo keeps the corners, paints the rectangle and hands copies
// and deletions to these routines.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>

class TMemoModel;

struct TColumnBlock {
  int32_t AnchorLine = 0, AnchorColumn = 0;
  int32_t CaretLine = 0, CaretColumn = 0;

  int32_t FirstLine() const { return std::min(AnchorLine, CaretLine); }
  int32_t LastLine() const { return std::max(AnchorLine, CaretLine); }
  int32_t LeftColumn() const { return std::min(AnchorColumn, CaretColumn); }
  int32_t RightColumn() const { return std::max(AnchorColumn, CaretColumn); }
  // No column wide: nothing to copy or delete.
  bool Empty() const { return AnchorColumn == CaretColumn; }
};

// The characters of one display line inside the block, as offsets of the whole text [from, to);
// from == to when the line holds none (its line end is never part of it). False for a line that
// does not exist or is hidden in a collapsed region.
bool ColumnBlockSpan(const TMemoModel& model, const TColumnBlock& block, int32_t line, int32_t* from, int32_t* to);
// The block's text: the pieces of its lines, top to bottom, each line's piece followed by a line
// end (CR LF, or CR when the document holds raw text) except the last.
std::string ColumnBlockText(const TMemoModel& model, const TColumnBlock& block);
// Deletes the block's characters from every line, bottom to top, as one undo group of the given id;
// the caret goes to the block's top left corner (in the virtual space past a shorter line when the
// model allows it). Returns the characters deleted.
int32_t DeleteColumnBlock(TMemoModel& model, const TColumnBlock& block, int32_t undoGroup);
// The offset at a display line's column: the character there, the line's end when the column lies
// beyond it (its line end is not passed).
int32_t ColumnBlockOffset(const TMemoModel& model, int32_t line, int32_t column);
