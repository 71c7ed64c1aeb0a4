// The selectors of a style sheet, as written, for the selector tree and the lists that jump to a rule.
#pragma once
#include <string>

class TStrings;

// Appends the trimmed items of Text separated by Separator (empty items included; tabs and line
// breaks dropped). True when Items is not empty afterwards.
bool SplitSelectorList(const std::string& text, TStrings& items, char separator);
// Appends the selector text of every rule of Sheet (a group such as "h1, h2" is one item), skipping
// comments, @import statements and the heads of @media blocks. True when Items is not empty afterwards.
bool ExtractSelectors(const std::string& sheet, TStrings& items);
// The same, working in the sheet given (a big sheet that is let go is not copied first).
bool ExtractSelectors(std::string&& sheet, TStrings& items);

// A sheet read a piece at a time, each piece ending in "}" (the last one anywhere), gives the
// selectors ExtractSelectors gives the whole sheet when every piece but the last is one after which
// the whole sheet's reading goes on afresh: no comment or at-run open across its end.
struct TSelectorPieces {
  bool CommentOpened = false;  // an earlier piece held a "/*"
  int FirstItem = -1;          // the count of the items before the first piece
  bool WalkBehind = false;     // the walk from rule to rule stopped in the last piece before its end
};
// Appends the selectors of the next piece (the last one when last is set) and returns true; false,
// with nothing appended, when the piece is not one to end at (a longer piece is to be tried).
bool ExtractPieceSelectors(std::string&& piece, TStrings& items, TSelectorPieces& pieces, bool last);
