// What the style-sheet editor knows of CSS rules, without a window: the rule, selector, property and
// declaration around the caret (found by the two brace characters alone, as the user sees them,
// not by the lexer), the rule the caret stands in and its entering and leaving, the rule blocks that
// can be folded, the property names a style definition gives the lexer, and the validation that
// runs as ":" and ";" are typed. Every scan walks outwards from the caret and stops at the nearest
// brace, so its cost follows the size of the rule, never the size of the sheet.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TTextStore;
class TTextDocument;
class TEdObjectItem;
struct TLineNode;
class TkqStyleDefinition;
class TAutoReplace;
class TSM_Settings;

// The two characters the rule scanner works on.
constexpr char kRuleOpenBrace = '{';
constexpr char kRuleCloseBrace = '}';

// The lexer's kind for every property name the style definition knows. One kind for all of them:
// a definition may name far more properties than a token byte can number.
constexpr uint8_t kStylePropertyKind = 10;
// The kinds a property name takes while it is shown as a help link (Ctrl held over it): a known
// property, and one the definition lacks.
constexpr uint8_t kPropertyLinkKind = 11;
constexpr uint8_t kUnknownPropertyLinkKind = 13;
// What may follow a property name of that table: anything a CSS name does not hold (a character
// beyond ASCII goes on with the name, "colorß" is no "color").
constexpr const char* kPropertyNameEnd = "[^a-zA-Z0-9_\\-\\x80-\\xFF]";

// Where New Selector puts a new rule, so that its selector means what it says: after the outermost
// style rule that holds the caret (after its "}", its nested rules and @media blocks passed), inside
// the at-rule blocks that hold it (@media, @supports, @layer ...), whose rules it is indented as; a
// caret in the middle of a statement (a selector, "@import ...;") puts it after that statement;
// otherwise it goes where the caret is.
struct TNewRulePlace {
  int32_t From = 0, To = 0;  // the rule replaces [From, To): the blanks before the caret on its line
  bool Apart = false;        // it follows a rule or text on the line: a blank line goes before it
  std::string Indent;        // of its selector and "}"; its declarations one unit more
};

class TRuleScanner {
public:
  explicit TRuleScanner(const TTextStore& store) : store_(store) {}

  // The character at an offset; 0 outside the text.
  char At(int32_t offset) const;
  int32_t Length() const;

  // True when the selection [selStart, selEnd) runs from a "{" to a "}".
  bool WholeRuleSelected(int32_t selStart, int32_t selEnd) const;
  // The caret stands inside a rule: going back from it (from the character before a "}" it stands
  // on) a "{" comes before any "}". The character at offset 0 is never looked at. open: that "{".
  // Also among a style rule's own declarations after rules nested in it (CSS nesting): open is then
  // that rule's "{".
  bool CaretInsideRule(int32_t caret, int32_t* open = nullptr) const;
  // The "{" and "}" of the rule around the caret and its own declarations between them (the rules
  // nested in it and their selectors left out); false when the caret is outside a rule, the rule
  // does not end before the end of the text (or kMostNestedText characters on), or it is an at-rule's
  // block that holds a rule before any declaration.
  bool FindRuleAt(int32_t caret, int32_t& ruleStart, int32_t& ruleEnd, std::string& body) const;
  // The "{" of the rule around the caret and the nearest "}" at or after the caret (the text
  // length when there is none). With a whole rule selected, its two braces.
  bool RuleAround(int32_t caret, int32_t selStart, int32_t selEnd, int32_t& open, int32_t& close) const;

  // The selector of the rule around the caret: the text before its "{" back to the previous brace,
  // comments removed and trimmed. A rule nested in a style rule (CSS nesting) gives its selector as
  // the selector tree lists it, its parents' put in (".card .title" for "& .title" in ".card"); its
  // parents are looked for at most kMostParentText characters back.
  bool GetSelectorAt(int32_t caret, std::string& selector) const;
  // The property name of the declaration at the caret (inside a rule only), whitespace and comments
  // left out.
  bool GetPropertyAt(int32_t caret, std::string& name) const;
  // The declaration at the caret: name and value (comments removed, trimmed), from its first
  // character (start) to after its ";" (end). With skipBack the caret may stand after the ";".
  bool GetDeclarationAt(int32_t caret, bool skipBack, std::string& name, std::string& value, int32_t& start,
                        int32_t& end) const;

  // The value of the declaration whose value the caret stands in: from after its first ":" (blanks
  // skipped) to its ";" or the rule's brace (blanks before them left out); [from, to) holds the caret.
  bool GetValueRangeAt(int32_t caret, int32_t& from, int32_t& to) const;

  // The nearest c at or after from / before from; -1 when there is none.
  int32_t FindForward(int32_t from, char c) const;
  int32_t FindBackward(int32_t from, char c) const;
  // The first c in [from, to) (clamped to the text), -1 when there is none; and whether there is
  // one. A line at a time, however long the range.
  int32_t FindIn(int32_t from, int32_t to, char c) const;
  bool RangeHolds(int32_t from, int32_t to, char c) const;

  // Where New Selector puts a rule for the caret; unit: one level of indentation.
  TNewRulePlace NewRulePlace(int32_t caret, const std::string& unit) const;

  // The next rule block at or after from that can be folded: a "{" (with the blanks and line breaks
  // before it when blankLines) up to its "}" with no other brace between (with the line breaks after
  // it when blankLines). [start, end) is the span to fold.
  bool FindFoldableRule(int32_t from, bool blankLines, int32_t& start, int32_t& end) const;

  // How far past its "{" a rule holding nested rules is followed to its "}": a rule left open while
  // it is typed would take the rest of the sheet, at every move of the caret.
  static constexpr int32_t kMostNestedText = 1 << 20;
  // How far before a rule's "{" the rules that hold it are looked for: whether a rule is nested is
  // known only from the start of the text, and its selector is read where the preview follows the
  // caret.
  static constexpr int32_t kMostParentText = 1 << 16;

private:
  // The nearest of chars at or after from; -1 when there is none.
  int32_t FindForwardOf(int32_t from, std::string_view chars) const;
  // The "{" of the style rule whose own declarations (after a nested rule) hold pos; -1 when none.
  int32_t NestedRuleOpen(int32_t pos) const;
  // The ";" or "{" before the declaration that holds pos, or the "}" of a rule nested before it among
  // its rule's own declarations; -1 when another "}" comes first.
  int32_t DeclarationStart(int32_t pos) const;
  // Only blanks stand between from and caret (both left out).
  bool BlankBefore(int32_t caret, int32_t from) const;
  // The block opened at open is an at-rule's ("@media ... {").
  bool AtRuleBlock(int32_t open) const;
  // Where the outermost style rule around the rule opened at open has its selector: just past the
  // brace or ";" before that selector (0 at the start of the text); -1 when no style rule holds the rule
  // (it stands at the top, or in at-rules' blocks only).
  int32_t NestingStart(int32_t open) const;
  // The "}" of the block that holds from, past the blocks nested in it; -1 when none.
  int32_t RuleClose(int32_t from, bool atRule) const;
  // Goes back from pos over characters until one of stops; returns its offset, or -1 when a "}"
  // (when failOnClose) or offset 0 comes first.
  int32_t BackTo(int32_t pos, std::string_view stops, bool failOnClose) const;
  const TTextStore& store_;
};

// Rule entering and leaving as the caret moves.
struct TRuleTracker {
  enum TChange { rcNone, rcEntered, rcExited };
  bool InsideRule = false;
  int32_t RuleStart = -1;
  int32_t RuleEnd = -1;
  // Takes the caret's new place. Inside a rule whose "{" or "}" stayed put nothing changes (typing
  // moves one of them, never both); any other rule is entered, even straight from another one.
  TChange Check(const TRuleScanner& scanner, int32_t caret, int32_t selStart, int32_t selEnd);
};

// Folds the rule block [start, end) that FindFoldableRule found. With blank lines, a block that ends
// the text without a line end gets one, which the fold holds, as every fold holds the line ends after
// its "}": the folded rule is one row. None when nothing was folded.
TEdObjectItem* FoldRule(TTextDocument& doc, int32_t start, int32_t end, bool blankLines);

// Folds every rule block that FindFoldableRule finds, from the start of the text on, one region each;
// the number of rules folded.
int32_t CollapseAllRules(TTextDocument& doc, bool blankLines);

// The line starts a rule that can be folded: after blanks and class dots its first token is a
// selector (or the "&", "." or mark that begins a rule nested in a rule, or its "{" after a selector
// of plain characters such as "*"), it is not an "@media" line, and the selector goes on to the
// rule's "{" on this line or right after it, past blanks and comments (of a selector list over
// several lines, only the last line is the head). The first token is looked for in the first 51
// characters; tokens are the line's token bytes (none: not highlighted, never a rule line).
bool IsCollapsibleRuleLine(const TLineNode* node, const uint8_t* tokens);

// The "{" that follows a line: the first character after the line's end that is no blank, line end
// or comment (one left open on the line included), as its distance from the line's end; -1 when
// that is no "{", or none comes within a few kilobytes.
int32_t BraceAfterLine(const TLineNode* node);

// The brace completion text: the text with its first "|" taken out, and where the "|" stood (-1:
// none, the caret goes after the text).
struct TBraceCompletion {
  std::string Text;
  int32_t CaretAt = -1;
};
TBraceCompletion BraceCompletionText(const std::string& pattern);

// A "}" typed while the one that brace completion put in still waits below the caret takes that
// brace's place instead of making a second one. Given the caret and where the completed "}" stands,
// the text to take out [EraseStart, EraseEnd) before the caret goes behind that brace: the blank
// line the caret stands on, or the blanks and blank lines between the typed text and the brace's
// line, so that the brace stands on the line after the typed text. False when
// anything but blanks and line ends stands between the caret and the brace, or there is no "}".
struct TBraceOvertype {
  int32_t EraseStart = 0, EraseEnd = 0;
};
bool ClosingBraceOvertype(const TRuleScanner& scanner, int32_t caret, int32_t brace, TBraceOvertype& result);

// Gives the settings' property-name keyword table every property of the definition (none: an empty
// table), all drawn as kStylePropertyKind.
void SetPropertyKeywords(TSM_Settings& settings, const TkqStyleDefinition* definition);

// What a validation found, to be reported.
struct TValidationReport {
  bool Report = false;  // nothing to report when false
  std::string Property, Value, ErrorText;
  bool Valid = false;
};
// After ":": the property name is known to the definition. An auto-replace entry for the name
// followed by ":" is taken as valid and not reported.
TValidationReport ValidatePropertyName(TkqStyleDefinition& definition, const TAutoReplace* autoReplace,
                                       const std::string& name);
// After ";": the declaration as the definition judges it.
TValidationReport ValidateDeclarationText(TkqStyleDefinition& definition, const std::string& name,
                                          const std::string& value);

// The target of a url(...) in a clicked token; false when there is none.
bool UrlOfToken(const std::string& token, std::string& url);
// The property name of a clicked property link: every ":" removed, trimmed.
std::string PropertyOfToken(const std::string& token);
