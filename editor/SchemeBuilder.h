// The style-sheet highlighting scheme, built in code: its states, keywords, token rules and state
// records, and the editor settings that go with it. The main form's parser reads it back through
// the stored-scheme path like any packed scheme.
#pragma once
#include <cstdint>

#include "editor/Parser.h"
#include "editor/Scheme.h"

// Lexer states of the style-sheet scheme.
// Outside a rule the state set is {cssOutsideRule}, or {cssOutsideRule, cssInBlock} inside the block
// of a conditional at-rule (@media, @supports...), whose rules are rules again; cssAtPrelude is
// the text between such an at-rule's name and its block. The state stack holds the set to return
// to at the end of a rule or block, so blocks nest to any depth.
// Among a rule's declarations a statement is a nested rule (CSS nesting) when it begins as no
// declaration does ("&", ".", "#", "[", ">", "+", "~", "@"), or when it reaches "{" before ";" or "}"
// ("p {", ":hover {", "* {"): a switch looks ahead at a statement's first character, in
// cssStatementStart, which the set holds beside cssProperty until that character. cssNestedSelector
// is a nested rule's selector, cssNestedPrelude the text of an at-rule there. The "{" after either
// opens a block of declarations again; its "}" goes back to the declarations of the rule around it.
enum : uint8_t {
  cssOutsideRule = 0,
  cssValue = 1,
  cssProperty = 2,
  cssAtPrelude = 3,
  cssInBlock = 4,
  cssNestedSelector = 5,
  cssNestedPrelude = 6,
  cssStatementStart = 7,
};

// Token kinds of the style-sheet scheme.
enum : uint8_t {
  ctkDoubleString = 1,
  ctkSingleString = 2,
  ctkNumber = 3,
  ctkUrl = 12,
  ctkSelector = 14,
  ctkUnknownProperty = 15,
  ctkValue = 20,
  ctkOpenBrace = 21,
  ctkCloseBrace = 22,
  ctkColon = 23,
  ctkSemicolon = 24,
  ctkComment = 25,
  ctkClassDot = 26,
  ctkColor = 27,
  ctkImportant = 28,
  ctkPercent = 30,
  ctkAtRule = 31,      // the name of an at-rule whose block holds rules
  ctkBlockOpen = 32,   // the brace that opens such a block
  ctkBlockClose = 33,  // and the one that closes it
  ctkAtRuleEnd = 34,   // the semicolon that ends such an at-rule without a block
  ctkNestingSelector = 35,  // "&", the selector of the rule around a nested rule
  ctkNestedDot = 36,        // the "." that begins a nested rule's selector
  ctkNestedMark = 37,       // "#", "[", ">", "+" or "~" that begins one (drawn as plain text)
  ctkNestedOpen = 38,       // the "{" of a block inside a rule's block
  ctkNestedAtRule = 39,     // the name of an at-rule inside a rule's block
  ctkNestedEnd = 40,        // a ";" that ends a nested selector or at-rule without a block
  // Steps of the state set that the switch at a statement's start takes (no token is of these kinds):
  // a nested rule's selector begins, or a declaration does.
  ctkRuleAhead = 41,
  ctkDeclarationAhead = 42,
};

// The at-rules whose block holds rules rather than declarations.
extern const char* const kBlockAtRules[];

// Fills cleared tables with the style-sheet lexer.
void BuildStyleSheetTables(TSchemeTables& tables);

// Style numbers of the scheme's named styles.
enum : uint8_t {
  cssStyleStrings = 1,
  cssStyleNumbers = 3,
  cssStylePunctuation = 4,
  cssStyleBrackets = 5,
  cssStyleProperties = 10,
  cssStylePropertyLinks = 11,
  cssStyleUrls = 12,
  cssStyleUrlLinks = 13,
  cssStyleSelectors = 14,
  cssStyleUnknownProperties = 15,
  cssStyleValues = 20,
  cssStyleImportant = 28,
  cssStyleComments = 29,
};

// The editor settings of the style-sheet language: names, fonts, styles and their colours, the
// token-kind map, the property-name keyword table (empty until a style definition fills it) and
// the auto-replace triggers.
void BuildStyleSheetSettings(TSM_Settings& settings);

// Gives the parser the style-sheet scheme the way a stored scheme reaches it: built, written as a
// packed image, and read back.
void LoadStyleSheetScheme(TSourceMemoParser& parser);
