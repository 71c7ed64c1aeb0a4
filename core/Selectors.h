// The selectors of a style sheet, as written, for the selector tree and the lists that jump to a rule.
#pragma once
#include <string>
#include <string_view>
#include <vector>

class TStrings;

// A selector as CSS reads it: every run of white space (blanks, tabs, line breaks, form feeds) made
// one blank and the ends trimmed. Between two compound selectors such a run is one descendant
// combinator, so ".menu" and ".item" on two lines stay two (".menu .item"), never one (".menu.item").
// Quoted texts and an escaped character keep what they hold.
std::string SelectorSingleSpaced(std::string_view selector);
// Whether SelectorSingleSpaced would change the text.
bool SelectorNeedsSpacing(std::string_view selector);

// Past the part of a selector that begins at i and is read as one: an escaped character, a quoted
// text, or a run in parentheses or brackets with all it holds (":is(h1, h2)", "[title='a, b']");
// one left open runs to the end. i + 1 for any other character.
size_t SelectorPartEnd(std::string_view selector, size_t i);
// The first of the characters, at or after from, that stands on its own in the selector (outside
// the parts above); npos when there is none.
size_t FindInSelector(std::string_view selector, std::string_view chars, size_t from = 0);

// Appends the items of Text separated by Separator (empty items included), each single-spaced as
// SelectorSingleSpaced gives it. A separator inside one of the parts above separates nothing:
// ":not(.a, .b)" is one item. True when Items is not empty afterwards.
bool SplitSelectorList(const std::string& text, TStrings& items, char separator);
// Appends the selector text of every rule of Sheet (a group such as "h1, h2" is one item), skipping
// comments, at-rules' statements ("@import url(a.css);", "@layer a, b;") and the heads of @media
// blocks. True when Items is not empty afterwards.
// A rule nested inside a style rule is read as CSS nesting reads it: its selector begins after the
// declarations before it (";" ends them), and it is given with its parent's selector put in
// (NestedSelector); an @media block inside a rule holds that rule's declarations and rules.
bool ExtractSelectors(const std::string& sheet, TStrings& items);
// The same, working in the sheet given (a big sheet that is let go is not copied first).
bool ExtractSelectors(std::string&& sheet, TStrings& items);

// A rule nested in a style rule, where it stands in the sheet.
struct TNestedRulePlace {
  std::string Selector;  // as ExtractSelectors lists it, its parents' selectors put in
  size_t Start = 0;      // the first character of its selector as written ("& .title")
  size_t Open = 0;       // its "{"
};
// The rules of Sheet nested in style rules, in the order written (a sheet without any gives none):
// a jump to such a selector finds the rule by its place, as its text stands nowhere in the sheet.
std::vector<TNestedRulePlace> NestedRulePlaces(std::string sheet);

// The selector of the rule whose "{" ends Text, as ExtractSelectors lists it (a nested rule with its
// parents' selectors put in; an at-rule's block inside a rule is that rule's). Text begins outside
// any rule: at the start of a sheet, or right after a "}" or at-rule's "{" at its top. Empty when the
// block is no style rule's (an at-rule's at the top) or has no selector.
std::string SelectorOfRuleAtEnd(std::string text);

// The selector of a rule nested in a rule whose selector (its own parents put in) is parent: each
// "&" stands for the parent wherever it stands in a compound (".x&" in "a" is "a.x": a type
// selector comes first), and a selector without one is the parent's descendant ("> p" is
// "parent > p"). A parent that is a list is expanded: "a, b" with "& c" gives "a c, b c" (as
// ":is(a, b) c" matches), up to 64 selectors; a longer list puts in ":is(a, b)". Single-spaced.
// The lists above read a nested selector whose expansion would pass 1 KB as written instead, "&"
// put before each of its selectors that has none ("& .x"), and so the rules nested in it.
std::string NestedSelector(std::string_view selector, std::string_view parent);

// A sheet's style rules flattened, as a page styles them, read as the lists above read the rules:
// each run of a style rule's own declarations (before, between and after the rules nested in it,
// and those of an at-rule's block inside it) goes to Declarations with the rule's selector, its
// parents' put in, in the order written. At-rules' blocks, at the top or inside a rule, go to
// AtBlock with their heads ("@media print"): the reader reads what one holds or passes over it
// whole. At-rules' statements ("@import url(a.css);") name no rule. Comments are read as nothing.
class TFlatRuleReader {
public:
  virtual ~TFlatRuleReader() = default;
  // Text: the declarations as written, without the braces (may be only blanks).
  virtual void Declarations(const std::string& selector, std::string_view text) = 0;
  // True to read the block; each block read is closed by AtBlockEnd.
  virtual bool AtBlock(std::string_view head) = 0;
  virtual void AtBlockEnd() = 0;
  // An at-rule's statement at the top ("@layer a, b"), without its ";".
  virtual void AtStatement(std::string_view) {}
};
void ReadFlatRules(std::string sheet, TFlatRuleReader& reader);

// Put right before the "{" of an at-rule's block whose rules are read as rules, in place of its head
// ("@media print {" becomes this and "{"): the block keeps its place in the nesting of the rules.
constexpr char kSelectorGroupMark = '\x02';

// The rule blocks open at a place of a sheet, the outermost first.
struct TSelectorBlock {
  // The rule's own selector, its parents' put in; for an at-rule's block, that of the rule around
  // it (empty at the top of the sheet).
  std::string Selector;
  bool Written = false;  // Selector is kept as written, its expansion being too long
  bool AtRule = false;   // an at-rule's block told to a reader of them
};

// A sheet read a piece at a time, each piece ending in "}" (the last one anywhere), gives the
// selectors ExtractSelectors gives the whole sheet when every piece but the last is one after which
// the whole sheet's reading goes on afresh: no comment or at-run open across its end.
struct TSelectorPieces {
  bool CommentOpened = false;  // an earlier piece held a "/*"
  int FirstItem = -1;          // the count of the items before the first piece
  std::vector<TSelectorBlock> Blocks;  // the blocks open at the end of the pieces read so far
};
// Appends the selectors of the next piece (the last one when last is set) and returns true; false,
// with nothing appended, when the piece is not one to end at (a longer piece is to be tried).
bool ExtractPieceSelectors(std::string&& piece, TStrings& items, TSelectorPieces& pieces, bool last);
