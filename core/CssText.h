// Editing CSS as text, without building a model: url() targets, comments, one declaration inside a
// block's text, and reformatting a block. Block text is the text of one rule's declaration block,
// usually with its braces. Positions are 1-based.
//
// Everything that edits a block keeps the inside of comments, quoted strings and parentheses (such
// as url(data:...;base64,...)) out of its search: a ";" or "}" there never ends a declaration.
#pragma once
#include <cstdint>
#include <string>

// Index (0-based) of the quote that closes the string opened by the quote at Open; npos when the line
// or the text ends first. A quote with no partner on its line opens no string: it is a slip of typing,
// and taking it for a string would hide the rule's own brace.
size_t CssStringEnd(const std::string& text, size_t open);

// True for the at-rules whose blocks hold style rules rather than declarations (@media, @supports,
// @layer ...); Name without its "@", in lower case.
bool AtRuleHoldsStyleRules(const std::string& name);

// Index just past the ")" that closes the "(" at Open, when one does and the braces between pair up
// (an unquoted url() may hold them); npos otherwise: an unclosed "(" ends with the block. Strings
// inside are passed over.
size_t CssClosedParenEnd(const std::string& text, size_t open);

// True when Value holds url(...) with a non-empty target; quotes and parentheses are dropped, blanks
// inside the parentheses kept.
bool ExtractCssURL(const std::string& value, std::string& url);
// A regular-expression pattern matching Name in any letter case ("-" escaped).
void EscapeCssName(const std::string& name, std::string& pattern);

enum : std::uint8_t { cssBlankComments = 1 };
// Removes comments, or with cssBlankComments overwrites them with blanks so that every other
// character keeps its position. A "*/" without any "/*" closes a comment begun before the text.
void StripCssComments(std::string& text, std::uint8_t options);

// True when a declaration of Name is found (after the opening brace when there is one, outside
// comments, strings and parentheses); Pos is the position of the name and Len covers it through its ":".
bool FindBlockProperty(const std::string& text, const std::string& name, int& pos, int& len);
// Removes the whole declaration of Name, through its ";" and the line break after it.
void DeleteBlockProperty(const std::string& name, std::string& block);
// Appends "Name : Value;" before the closing brace, indented like the block's lines.
bool AddBlockProperty(const std::string& name, const std::string& value, std::string& block);
// Sets, adds or, for an empty Value, deletes the declaration of Name; true when done (false for an
// empty name or a declaration whose end cannot be found, whether it is to be set or deleted). Callers that need to know whether the text
// changed compare it themselves.
bool SetBlockProperty(const std::string& name, const std::string& value, std::string& block);

enum : std::uint8_t { cssFormatMultiLine = 2 };
// Reformats a block on one line ("{ a:b; c:d }"), or with cssFormatMultiLine one declaration per line
// indented by Indent. Tabs and line breaks become blanks; strings and parenthesised values stay exactly
// as written. True when the text changed.
bool FormatDeclarationBlock(std::string& text, std::uint8_t options, const std::string& indent);
// As above, indented by one tab or by the tab width in blanks, as the user's settings say.
bool FormatDeclarationBlock(std::string& text, std::uint8_t options);
// One level of indentation as the user's settings make it: a tab, or the tab width in blanks.
std::string CssIndentUnit();

// Reformats a rule's block as FormatDeclarationBlock does, one level (Indent) in from the rule's own
// indentation (Base, where the multi-line form puts its "}"). Rules nested in the block are kept as
// written, each with its selector: on a line of its own in the multi-line form, between the
// declarations on the one line otherwise; only the block's own declarations are reformatted.
bool FormatRuleBlock(std::string& text, std::uint8_t options, const std::string& indent, const std::string& base);
// As above, one level being a tab or the tab width in blanks, as the user's settings say.
bool FormatRuleBlock(std::string& text, std::uint8_t options, const std::string& base);

// True when Value held "!important" (exact case), which is removed; the rest is trimmed.
bool StripImportant(std::string& value);
