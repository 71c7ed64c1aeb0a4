// The texts a host HTML editor hands over and gets back: the text of a style attribute (an inline
// style, edited as one rule) and the content of a style element (a style block, possibly wrapped in
// an HTML comment). The editor shows them as a style sheet; on the way back the host gets its own
// shape again. Also the rewrite of one declaration that the style inspector asks for. No window here.
#pragma once
#include <string>

// The indentation unit of the user's settings: a tab, or the tab width in blanks.
std::string HostIndentUnit();
std::string HostIndentUnit(bool useTabs, int tabWidth);

// Two or more "}" outside comments and strings: the text holds more than one rule and is edited as a
// style block.
bool HoldsSeveralRules(const std::string& text);

// Trimmed, with "{\r\n" in front when it has no "{" and "\r\n}" behind when it has no "}".
std::string BracedDeclarations(const std::string& text);

// An inline style as the editor shows it: braced and one declaration per line, indented by indent;
// a selector in front of the braces dropped (its comments kept).
std::string InlineEditorText(const std::string& hostText, const std::string& indent);

// The editor's text as a host's inline style: the declarations on one line without the braces and
// without a selector in front of them, " :" made ":", quoted as SingleQuoted says. Comments, strings
// and parenthesised values keep their characters as written. A text of several rules is only trimmed
// of white space.
std::string InlineStyleOf(const std::string& editorText);
// What a host gets back of its inline style hostText, shown with indent: the host's text byte for
// byte (but for its quotes, as SingleQuoted says, and a selector and braces around it) while the
// editor still shows it as it was put in, else InlineStyleOf the editor's text.
std::string InlineStyleResult(const std::string& editorText, const std::string& hostText, const std::string& indent);
// No double quote left, for the host's attribute: a string comes out between single quotes with the
// characters it shows (an apostrophe in it escaped, a double quote written as the escape \22); a
// double quote in a comment or in no string becomes a single quote.
std::string SingleQuoted(const std::string& text);

// A host's style block as the editor shows it: the comment markers gone, every line trimmed, a
// declaration line (a ":" and no "{") indented by indentUnit, every line ended by "\r\n".
std::string BlockEditorText(const std::string& hostText, const std::string& indentUnit);
// The editor's text given back in the shape of the host's text: its leading line breaks, the
// indentation of its first line on every line, and its comment wrapper (the line breaks in front
// stay outside it).
std::string HostBlockText(const std::string& editorText, const std::string& hostText, const std::string& indentUnit);

// What the host gets back of its style block after Done: its own text where the editor's lines are
// the ones BlockEditorText showed, byte for byte, and only the lines the user changed or added written
// anew, indented as the host indents the nearest of its lines of their depth in the editor (tabs or
// blanks alike, a tab reaching to the next of the editor's tab stops, tabWidth apart); a deeper
// depth than the host has goes on from its nearest shallower line by the host's own step.
std::string HostBlockResult(const std::string& editorText, const std::string& hostText, const std::string& indentUnit,
                            int tabWidth);

// Line breaks of any kind made "\r\n".
std::string CrLfLines(const std::string& text);

// The declaration Name set to Value (an empty value removes it) in a rule's block text ("{...}"). Only
// that declaration changes: its value is replaced in place, a removed one takes its line (or its
// blanks) along, a new one follows the last declaration as that one is written (its own line and
// indentation, or the same line). A rule without declarations is laid out one declaration per line,
// indented by indent. False, and out untouched, when nothing changed.
bool RewriteRuleDeclaration(const std::string& block, const std::string& name, const std::string& value,
                            const std::string& indent, std::string& out);
// The same for the whole text of an inline style (braces added where missing, the result trimmed).
bool RewriteInlineDeclaration(const std::string& text, const std::string& name, const std::string& value,
                              const std::string& indent, std::string& out);
