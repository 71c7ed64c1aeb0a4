// The texts a host hands over and gets back: an inline style shown as one rule and returned on one
// line, a style block shown as a sheet and returned in the host's own shape, and the one-declaration
// rewrite the inspector asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "NestedRuleEdits.h"
#include "TestSupport.h"
#include "app/host/HostStyleText.h"
#include "tests/app/CssStringReader.h"
#include "classlib/SysUtils.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"

TEST(HostStyleText, AnInlineStyleIsShownAsOneRuleADeclarationALine) {
  struct Case {
    const char* host;
    const char* shown;
  } cases[] = {
      {"color: red", "{\r\n\tcolor: red\r\n}"},
      {"  color: red; margin: 0;  ", "{\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}"},
      {"{ color: red; margin: 0 }", "{\r\n\tcolor: red;\r\n\tmargin: 0\r\n}"},
      // A "}" without "{" only gets the "{" in front.
      {"color: red }", "{\r\n\tcolor: red\r\n}"},
      {"", "{\r\n}"},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineEditorText(c.host, "\t"), c.shown) << c.host;
  EXPECT_EQ(InlineEditorText("color: red; margin: 0", "  "), "{\r\n  color: red;\r\n  margin: 0\r\n}");
  EXPECT_EQ(BracedDeclarations(" a: b } "), "{\r\na: b }");
  EXPECT_EQ(BracedDeclarations("{ a: b"), "{ a: b\r\n}");
}

TEST(HostStyleText, TwoClosingBracesMakeAStyleBlock) {
  EXPECT_FALSE(HoldsSeveralRules("color: red"));
  EXPECT_FALSE(HoldsSeveralRules("{ color: red }"));
  EXPECT_TRUE(HoldsSeveralRules("p { color: red } h1 { margin: 0 }"));
  // A "}" in a comment or a string closes no rule.
  EXPECT_FALSE(HoldsSeveralRules("{ content: '}'; /* } */ }"));
  EXPECT_FALSE(HoldsSeveralRules("{ /* p { } */ color: red }"));
  EXPECT_TRUE(HoldsSeveralRules("p { content: '}' } /* } */ h1 { }"));
}

TEST(HostStyleText, TheEditorTextGoesBackAsOneLineWithSingleQuotes) {
  struct Case {
    const char* editor;
    const char* host;
  } cases[] = {
      {"{\r\n\tcolor: red;\r\n\tmargin: 0\r\n}", "color: red; margin: 0"},
      {"{\r\n\tcolor : red;\r\n}", "color: red;"},
      {"{\r\n\tfont-family: \"Times New Roman\", serif;\r\n}", "font-family: 'Times New Roman', serif;"},
      // A single quote inside a double-quoted value is escaped: the value stays one string.
      {"{\r\n\tfont-family: \"Bob's Font\";\r\n}", "font-family: 'Bob\\'s Font';"},
      // A double quote inside a value is written as its code: the attribute holds no double quote.
      {"{ content: 'say \"hi\"' }", "content: 'say \\22hi\\22'"},
      {"{ content: \"a \\\" b\" }", "content: 'a \\22  b'"},
      {"{ background: url(\"a'b.png\") }", "background: url('a\\'b.png')"},
      // A "}" inside a quoted value belongs to the value.
      {"content: \"}\"", "content: '}'"},
      // An apostrophe that opens no string is left alone.
      {"{ font-family: Bob's }", "font-family: Bob's"},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineStyleOf(c.editor), c.host) << c.editor;
  // Several rules are only trimmed.
  EXPECT_EQ(InlineStyleOf("  p { color: \"x\" }\r\nh1 { margin: 0 }\r\n"), "p { color: \"x\" }\r\nh1 { margin: 0 }");
}

// Only the code between them is laid out on one line: what a comment, a string or a parenthesised
// value holds comes back as it was written (double quotes made single ones, which the host's
// attribute needs), whatever blanks, colons or semicolons stand in it.
TEST(HostStyleText, TheOneLineFormKeepsStringsAndCommentsAsWritten) {
  const std::string nul(1, '\0');
  struct Case {
    const char* name;
    std::string editor, host;
  } cases[] = {
      {"a colon in a string", "{\r\n\tcontent: \"Remarque : \";\r\n}", "content: 'Remarque : ';"},
      {"a semicolon and blanks in a string", "{\r\n\tcontent: 'a ;  b' ;\r\n}", "content: 'a ;  b' ;"},
      {"a colon in a comment", "{\r\n\tcolor: red; /* keep : me */\r\n}", "color: red; /* keep : me */"},
      {"a comment's layout", "{\r\n\t/* a  ;b\tc\r\n   d */\r\n\tcolor : red\r\n}",
       "/* a  ;b\tc\r\n   d */ color: red"},
      {"a comment's quotes", "{ /* say \"hi\" : now */ color: red }", "/* say 'hi' : now */ color: red"},
      {"an escaped quote and a colon", "{ content: \"x \\\" : y\" }", "content: 'x \\22  : y'"},
      {"an escaped colon outside a string", "{ content: a\\ : b }", "content: a\\: b"},
      {"a parenthesised value", "{ background: url( a  b.png ) ; color : red }",
       "background: url( a  b.png ) ; color: red"},
      {"a comment before a colon", "{ color /* c */ : red }", "color /* c */: red"},
      {"a comment left open", "{\r\n\tcolor: red; /* open :  x\r\n}", "color: red; /* open :  x"},
      {"a NUL in a string", "{ content: 'a" + nul + " : b' }", "content: 'a" + nul + " : b'"},
      {"a NUL in a comment", "{ /* a" + nul + " : b */ color: red }", "/* a" + nul + " : b */ color: red"},
      {"a NUL at the end", "{\r\n\tcolor: red" + nul + "\r\n}", "color: red" + nul},
      // NULs that end the text stay right behind what ends it: no blank is put before them.
      {"a NUL after a semicolon", "{\r\n\tcolor: red;\r\n\t" + nul + "\r\n}", "color: red;" + nul},
      {"a NUL right after a semicolon", "{ color: red;" + nul + " }", "color: red;" + nul},
      {"a NUL after a comment", "{\r\n\tcolor: red;\r\n\t/* c */\r\n\t" + nul + "\r\n}", "color: red; /* c */" + nul},
      {"NULs apart at the end", "{\r\n\tmargin: 0 ;\r\n\t" + nul + " \r\n" + nul + "}", "margin: 0 ;" + nul + nul},
      {"a NUL behind the closing brace", "{\r\n\tcolor: red;\r\n}" + nul, "color: red;" + nul},
      {"a NUL in a comment left open", "{ color: red; /* open " + nul + "\r\n}", "color: red; /* open " + nul},
      {"a NUL at the start", nul + "{ color: red }", nul + " color: red"},
      // The code itself still goes on one line as before: runs of blanks made one, " :" made ":".
      {"the code's layout", "{\r\n\tcolor  :  red;\r\n\r\n\tmargin:0\r\n}", "color: red; margin:0"},
  };
  for (const Case& c : cases) EXPECT_EQ(InlineStyleOf(c.editor), c.host) << c.name;
}

// What the host sent comes back to it byte for byte unless the user changed it: a style shown as it
// went in gives back the host's own text, its layout and the characters the editor does not show at
// its ends among them; only its double quotes become single ones, as the host's attribute needs.
TEST(HostStyleText, AnInlineStyleGivenBackUneditedIsTheHostsTextByteForByte) {
  const std::string nul(1, '\0');
  struct Case {
    std::string host, back;
  } cases[] = {
      {"content: \"Remarque : \"", "content: 'Remarque : '"},
      {"/* keep : me */ color:red;  font-weight : bold", "/* keep : me */ color:red;  font-weight : bold"},
      {"color:red;font-size:1px" + nul, "color:red;font-size:1px" + nul},
      {"  margin : 0 ;\r\n  padding:0  ", "  margin : 0 ;\r\n  padding:0  "},
      // Braces around the declarations are dropped, as from an edited style; the inside stays.
      {"{ color: red }", "color: red"},
      {"\r\n{\r\n  color : \"a\"  }\r\n", "color : 'a'"},
      {"{ color: red }" + nul, "color: red" + nul},
      {"", ""},
      // Several rules are shown as they came, and come back so, quotes and all.
      {"p { color: \"x\" }\r\nh1 { margin: 0 }\r\n" + nul, "p { color: \"x\" }\r\nh1 { margin: 0 }\r\n" + nul},
  };
  for (const Case& c : cases) {
    for (const std::string unit : {"\t", "  "}) {
      const std::string shown = HoldsSeveralRules(c.host) ? c.host : InlineEditorText(c.host, unit);
      EXPECT_EQ(InlineStyleResult(shown, c.host, unit), c.back) << c.host;
    }
  }
  // Shown with another unit than the one it went in with, or edited: the one-line form.
  const std::string host = "color : \"a : b\";" + nul;
  EXPECT_EQ(InlineStyleResult(InlineEditorText(host, "  "), host, "\t"), "color: 'a : b';" + nul);
  std::string edited = InlineEditorText(host, "\t");
  edited.insert(edited.find(';') + 1, "\r\n\tmargin : 0;");
  EXPECT_EQ(InlineStyleResult(edited, host, "\t"), "color: 'a : b'; margin: 0;" + nul);
  const std::string rules = "p { color: \"x\" }\r\nh1 { margin: 0 }";
  EXPECT_EQ(InlineStyleResult(rules + " ", rules, "\t"), rules);
}

// Every way an inline style goes back (untouched, edited in the inspector) and the editor's own text
// show the characters of the host's strings and its comments, read as a browser reads them: the
// one-declaration-per-line layout cuts no comment, string or parenthesised value, a string comes back
// between single quotes with a double quote in it written as its code, and nothing holds a double
// quote for the host's attribute (a comment's become single quotes: a comment has no escapes).
TEST(HostStyleText, StringsAndCommentsShowTheSameCharactersOnEveryWayBack) {
  const char* const hosts[] = {
      "quotes: '\"' '\"'",
      "content: \"\\\"\"",
      "content: \"\\\"a\\\" b\\\"\"",
      "content: \"it's\"; font-family: 'Bob\\'s'",
      "content: \"a\\\\b\"",
      "content: \"\\41 BC\\22\"",
      "content: \"/* no comment */\"; color: red",
      "content: \"x\\\"; y: z\"",
      "background: url(\"a;b.png\") no-repeat",
      "margin: 0 /* a ; b : c */ ; padding :1px",
      "/* say \"hi\" */ color: red",
      "color: red; /* { x } ; */",
      "font-family: \"Bob's \\\"Font\\\"\", serif",
      "content: '}'; color: red",
  };
  for (const char* host : hosts) {
    SCOPED_TRACE(host);
    const css_reader::TReadCss sent = css_reader::ReadCss(host);
    std::vector<std::string> quotedComments;
    for (std::string c : sent.Comments) {
      for (char& ch : c)
        if (ch == '"') ch = '\'';
      quotedComments.push_back(c);
    }
    const std::string shown = InlineEditorText(host, "\t");
    EXPECT_EQ(css_reader::ReadCss(shown).Strings, sent.Strings) << shown;
    EXPECT_EQ(css_reader::ReadCss(shown).Comments, sent.Comments) << shown;
    std::string edited;
    ASSERT_TRUE(RewriteInlineDeclaration(shown, "margin-top", "1px", "\t", edited));
    for (const std::string& back : {InlineStyleResult(shown, host, "\t"), InlineStyleResult(edited, host, "\t")}) {
      EXPECT_EQ(back.find('"'), std::string::npos) << back;
      // One line of declarations: no brace, no line break but in a comment or a string.
      EXPECT_EQ(css_reader::ReadCss(back).Code.find_first_of("{}\r\n"), std::string::npos) << back;
      EXPECT_EQ(css_reader::ReadCss(back).Strings, sent.Strings) << back;
      EXPECT_EQ(css_reader::ReadCss(back).Comments, quotedComments) << back;
    }
  }
}

// An inline style holds declarations alone: a selector in front of the rule goes, on the way in and
// on every way back, and its comments stay.
TEST(HostStyleText, ARulesSelectorIsNoPartOfAnInlineStyle) {
  EXPECT_EQ(InlineStyleOf("p { color: red; margin: 0 }"), "color: red; margin: 0");
  EXPECT_EQ(InlineStyleOf("a:hover,\r\na[title=\"{\"] {\r\n\tcolor: red;\r\n}"), "color: red;");
  EXPECT_EQ(InlineStyleOf("/* c */ p { color: red }"), "/* c */ color: red");
  EXPECT_EQ(InlineEditorText("p { color: red; margin: 0 }", "\t"), "{\r\n\tcolor: red;\r\n\tmargin: 0\r\n}");
  EXPECT_EQ(InlineStyleResult("{\r\n\tcolor: red;\r\n\tmargin: 0\r\n}", "p { color: red; margin: 0 }", "\t"),
            "color: red; margin: 0");
  // Declarations that come first are no selector.
  EXPECT_EQ(InlineStyleOf("color: red; margin: 0 }"), "color: red; margin: 0");
  EXPECT_EQ(InlineEditorText("color: red; p { }", "\t"), "{\r\n\tcolor: red;\r\n\tp\r\n}");
}

TEST(HostStyleText, NoDoubleQuoteSurvivesTheConversion) {
  for (const char* text : {"a \"b\" c", "'\"'", "\"'\"", "/* \"c\" */ \"d\"", "\"unclosed", "\\\""}) {
    std::string out = SingleQuoted(text);
    EXPECT_EQ(out.find('"'), std::string::npos) << text << " -> " << out;
  }
}

TEST(HostStyleText, AStyleBlockIsShownWithoutItsCommentAndIndentedByTheUsersUnit) {
  EXPECT_EQ(BlockEditorText("\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\t-->\r\n", "\t"),
            "h1 {\r\n\tcolor: red;\r\n}\r\n");
  EXPECT_EQ(BlockEditorText("p{color:red}\nh1 {\n      margin: 0;\n}", "  "), "p{color:red}\r\nh1 {\r\n  margin: 0;\r\n}\r\n");
  EXPECT_EQ(BlockEditorText("a:hover {\r\n\r\ncolor: red }", "\t"), "a:hover {\r\n\r\n\tcolor: red }\r\n");
  EXPECT_EQ(BlockEditorText("  <!-- -->  ", "\t"), "");
}

TEST(HostStyleText, TheBlockGoesBackInTheHostsShape) {
  const std::string sheet = "h1 {\r\n\tcolor: red;\r\n}\r\np {\r\n\tmargin: 0;\r\n}\r\n";
  struct Case {
    const char* name;
    std::string host, unit, want;
  } cases[] = {
      // One line break in front, every line indented by a tab, the sheet in a comment: after Done
      // without changes the host gets its own text back, the line break before the comment.
      {"wrapped", "\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\tp {\r\n\t\tmargin: 0;\r\n\t}\r\n\t-->\r\n", "\t",
       "\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\tp {\r\n\t\tmargin: 0;\r\n\t}\r\n\t-->\r\n"},
      // Declarations indented under a first line at the margin: the block stays at the margin, as
      // often as it goes back and forth.
      {"plain", "h1 {\r\n\tcolor: red;\r\n}\r\np {\r\n\tmargin: 0;\r\n}\r\n", "\t", sheet},
      // A first line indented: every line is, by as much.
      {"indented", "\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n", "\t",
       "\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\tp {\r\n\t\tmargin: 0;\r\n\t}\r\n"},
      // A tab of the host counts as the user's unit, a blank as one blank.
      {"blanks", "\r\n\r\n\t <!--\r\nh1{}\r\n-->", "  ",
       "\r\n\r\n   <!--\r\n   h1 {\r\n   \tcolor: red;\r\n   }\r\n   p {\r\n   \tmargin: 0;\r\n   }\r\n   -->\r\n"},
      // Line feeds alone are no carriage returns: no line break is put back for them (the first
      // line's blank still indents).
      {"lf", "\n\n h1{}", "\t", " h1 {\r\n \tcolor: red;\r\n }\r\n p {\r\n \tmargin: 0;\r\n }\r\n"},
      // The host's last character is never taken as a leading break nor as indentation.
      {"last", "\r", "\t", sheet},
  };
  for (const Case& c : cases) EXPECT_EQ(HostBlockText(sheet, c.host, c.unit), c.want) << c.name;
  EXPECT_EQ(HostBlockText("h1 {}\n\np {}", "\r\n\t<!-- -->", "\t"), "\r\n\t<!--\r\n\th1 {}\r\n\r\n\tp {}\r\n\t-->\r\n");
}

TEST(HostStyleText, ABlockComesBackAsItWentIn) {
  // What the editor shows of a host's block, returned unchanged, is the host's block.
  const std::string host = "\r\n\t<!--\r\n\tbody {\r\n\t\tmargin: 0;\r\n\t\tfont-family: \"Bob's\";\r\n\t}\r\n\t-->\r\n";
  EXPECT_EQ(HostBlockText(BlockEditorText(host, "\t"), host, "\t"), host);
}

TEST(HostStyleText, OneDeclarationRewrittenLeavesTheRestOfTheRuleAsWritten) {
  // A sheet's own layout: two blanks of indentation, one-line rules, ":" without a blank.
  const std::string body = "{\r\n  margin: 0;\r\n  font-family: \"Helvetica Neue\", Arial;\r\n  font-size: 1rem;\r\n"
                           "  background: url(\"data:image/svg+xml;charset=utf8,%3Csvg%3E\") no-repeat;\r\n"
                           "  color: #212529;\r\n}";
  struct Case {
    const char* name;
    std::string block, property, value, want;
  } cases[] = {
      {"value in place", body, "font-size", "2rem",
       "{\r\n  margin: 0;\r\n  font-family: \"Helvetica Neue\", Arial;\r\n  font-size: 2rem;\r\n"
       "  background: url(\"data:image/svg+xml;charset=utf8,%3Csvg%3E\") no-repeat;\r\n  color: #212529;\r\n}"},
      {"case of the name", body, "COLOR", "red",
       "{\r\n  margin: 0;\r\n  font-family: \"Helvetica Neue\", Arial;\r\n  font-size: 1rem;\r\n"
       "  background: url(\"data:image/svg+xml;charset=utf8,%3Csvg%3E\") no-repeat;\r\n  color: red;\r\n}"},
      // A ";" inside the url() ends nothing: the whole value is replaced.
      {"value with a string", body, "background", "none",
       "{\r\n  margin: 0;\r\n  font-family: \"Helvetica Neue\", Arial;\r\n  font-size: 1rem;\r\n  background: none;\r\n"
       "  color: #212529;\r\n}"},
      {"removed with its line", body, "font-family", "",
       "{\r\n  margin: 0;\r\n  font-size: 1rem;\r\n"
       "  background: url(\"data:image/svg+xml;charset=utf8,%3Csvg%3E\") no-repeat;\r\n  color: #212529;\r\n}"},
      {"added on a line of its own", body, "padding", "1px 2px",
       "{\r\n  margin: 0;\r\n  font-family: \"Helvetica Neue\", Arial;\r\n  font-size: 1rem;\r\n"
       "  background: url(\"data:image/svg+xml;charset=utf8,%3Csvg%3E\") no-repeat;\r\n  color: #212529;\r\n"
       "  padding: 1px 2px;\r\n}"},
      {"one line", "{ color: red; margin: 0 }", "color", "blue", "{ color: blue; margin: 0 }"},
      {"one line, added", "{ color: red; margin: 0 }", "padding", "0", "{ color: red; margin: 0; padding: 0 }"},
      {"one line, added after ;", "{color:red;}", "margin", "0", "{color:red; margin:0;}"},
      {"one line, first removed", "{ color: red; margin: 0 }", "color", "", "{ margin: 0 }"},
      {"one line, last removed", "{ color: red; margin: 0 }", "margin", "", "{ color: red; }"},
      {"only one removed", "{ color: red }", "color", "", "{ }"},
      {"a comment behind the last stays on its line", "{\n\tcolor: red; /* brand */\n}", "margin", "0",
       "{\n\tcolor: red; /* brand */\n\tmargin: 0;\n}"},
      {"the brace on the last line", "{\r\n    color: red }", "margin", "0", "{\r\n    color: red;\r\n    margin: 0 }"},
      // color is not the end of background-color, and a name in a comment is none.
      {"whole names only", "{ background-color: red; /* color: x */ }", "color", "blue",
       "{ background-color: red; color: blue; /* color: x */ }"},
      {"empty value given one", "{ color:; margin: 0 }", "color", "red", "{ color: red; margin: 0 }"},
      // A rule without declarations has no layout to follow: one a line, the user's unit.
      {"empty rule", "{ }", "color", "red", "{\r\n\tcolor : red;\r\n}"},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    EXPECT_TRUE(RewriteRuleDeclaration(c.block, c.property, c.value, "\t", out)) << c.name;
    EXPECT_EQ(out, c.want) << c.name;
  }
  // Nothing changes: nothing is written.
  for (const auto& [property, value] : std::vector<std::pair<std::string, std::string>>{
           {"color", ""}, {"", "x"}, {"margin", "0"}}) {
    std::string out = "untouched";
    EXPECT_FALSE(RewriteRuleDeclaration("{ margin: 0 }", property, value, "\t", out)) << property;
    EXPECT_EQ(out, "untouched");
  }

  std::string out;
  EXPECT_TRUE(RewriteInlineDeclaration("  color: red  ", "color", "navy", "\t", out));
  EXPECT_EQ(out, "{\r\ncolor: navy\r\n}");
  EXPECT_TRUE(RewriteInlineDeclaration("{\r\n\tcolor: red\r\n}", "margin", "0", "  ", out));
  EXPECT_EQ(out, "{\r\n\tcolor: red;\r\n\tmargin: 0\r\n}");
}

TEST(HostStyleText, ABlockGivenBackUneditedIsTheHostsTextByteForByte) {
  for (const std::string& host : {
           std::string("p { color: blue }"),
           std::string("@media print {\r\n  p {\r\n    margin: 0;\r\n  }\r\n}\r\n"),
           std::string("  body {\n    margin: 0;  \n  }\n\n  h1 { color: red }"),
           std::string("\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\t-->\r\n"),
           std::string("<!-- p { color: red } -->"),
           std::string("\r\n\r\n"),
       }) {
    for (const std::string unit : {"\t", "  "}) {
      const std::string shown = BlockEditorText(host, unit);
      EXPECT_EQ(HostBlockResult(shown, host, unit, 4), host) << host;
      // The editor may lose the last line break or use line feeds: still unedited.
      std::string lf = shown;
      for (size_t p = lf.find("\r\n"); p != std::string::npos; p = lf.find("\r\n", p)) lf.erase(p, 1);
      EXPECT_EQ(HostBlockResult(TrimRight(lf), host, unit, 4), host) << host;
    }
  }
}

TEST(HostStyleText, AnEditedBlockChangesOnlyTheLinesTheUserChanged) {
  const std::string nested = "  @media print {\r\n    p {\r\n    margin: 0;\r\n    }\r\n  }\r\n";
  struct Case {
    const char* name;
    std::string host, editor, want;
  } cases[] = {
      {"one value", "p { color: blue }", "p { color: red }\r\n", "p { color: red }"},
      // The changed declaration keeps the host's indentation of its depth; the others are untouched.
      {"nested", nested, "@media print {\r\np {\r\n\tmargin: 1px;\r\n}\r\n}\r\n",
       "  @media print {\r\n    p {\r\n    margin: 1px;\r\n    }\r\n  }\r\n"},
      {"added line", "h1 {\n    color: red;\n}\n", "h1 {\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}\r\n",
       "h1 {\n    color: red;\n    margin: 0;\n}\n"},
      {"removed line", "h1 {\n  color: red;\n  margin: 0;\n}", "h1 {\r\n\tmargin: 0;\r\n}", "h1 {\n  margin: 0;\n}"},
      // A line at a depth the host has no line of gets the host's first indentation in front.
      {"new depth", "\th1 { color: red }\r\n", "h1 { color: red }\r\n\t\tb { }\r\n", "\th1 { color: red }\r\n\t\t\tb { }\r\n"},
      {"new rule at the end", "h1 { color: red }", "h1 { color: red }\r\np { }", "h1 { color: red }\r\np { }"},
      // The comment wrapper stays where it was when the lines inside change.
      {"wrapped", "\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: red;\r\n\t}\r\n\t-->\r\n", "h1 {\r\n\tcolor: blue;\r\n}\r\n",
       "\r\n\t<!--\r\n\th1 {\r\n\t\tcolor: blue;\r\n\t}\r\n\t-->\r\n"},
      // A marker on an edited line: the host's shape is written anew around the whole sheet.
      {"marker on the line", "<!-- p { color: red } -->", "p { color: blue }\r\n",
       "<!--\r\np { color: blue }\r\n-->\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostBlockResult(c.editor, c.host, "\t", 4), c.want) << c.name;
}

TEST(HostStyleText, TheIndentUnitFollowsTheSettings) {
  EXPECT_EQ(HostIndentUnit(true, 4), "\t");
  EXPECT_EQ(HostIndentUnit(false, 3), "   ");
  EXPECT_EQ(HostIndentUnit(false, -2), "");
  EXPECT_EQ(HostIndentUnit(false, 9999).size(), 64u);
  EXPECT_EQ(CrLfLines("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}

TEST(HostStyleText, ALineAddedInTheEditorTakesTheHostsIndentationOfItsDepth) {
  // The host's block as HTML pages hold it: two blanks before a rule, four before a declaration.
  const std::string page = "  h1 {\n    margin: 0;\n  }\n";
  const std::string nested = "@media print {\n  p {\n    margin: 0;\n  }\n}\n";
  struct Case {
    const char* name;
    std::string host, unit, editor, want;
  } cases[] = {
      // The editor shows a declaration one unit deep; a new line is indented by a tab or by blanks,
      // whichever the editor's settings gave it: the same depth either way.
      {"a tab", page, "\t", "h1 {\r\n\tmargin: 0;\r\n\tpadding: 1px;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n    padding: 1px;\n  }\n"},
      {"blanks as wide as a tab", page, "\t", "h1 {\r\n\tmargin: 0;\r\n    padding: 1px;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n    padding: 1px;\n  }\n"},
      {"a tab where the unit is blanks", page, "    ", "h1 {\r\n    margin: 0;\r\n\tpadding: 1px;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n    padding: 1px;\n  }\n"},
      {"a new rule at the margin", page, "\t", "h1 {\r\n\tmargin: 0;\r\n}\r\np {\r\n\tcolor: red;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n  }\n  p {\n    color: red;\n  }\n"},
      // Blanks short of a unit stay on top of the depth's indentation.
      {"blanks past the depth", page, "\t", "h1 {\r\n\tmargin: 0;\r\n\t  padding: 1px;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n      padding: 1px;\n  }\n"},
      // Depth 0 stands for two host depths in a nested block: the nearest line of the depth counts.
      {"inside a media rule", nested, "\t",
       "@media print {\r\np {\r\n\tmargin: 0;\r\n}\r\nh1 {\r\n\tcolor: red;\r\n}\r\n}\r\n",
       "@media print {\n  p {\n    margin: 0;\n  }\n  h1 {\n    color: red;\n  }\n}\n"},
      // Deeper than any line of the host: its step on from the nearest shallower line.
      {"a deeper depth", page, "\t", "h1 {\r\n\tmargin: 0;\r\n\t\tpadding: 1px;\r\n}\r\n",
       "  h1 {\n    margin: 0;\n        padding: 1px;\n  }\n"},
      {"a host indenting with tabs", "\th1 {\n\t\tmargin: 0;\n\t}\n", "  ",
       "h1 {\r\n  margin: 0;\r\n    padding: 1px;\r\n}\r\n", "\th1 {\n\t\tmargin: 0;\n\t\t\tpadding: 1px;\n\t}\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostBlockResult(c.editor, c.host, c.unit, 4), c.want) << c.name;
}

// A NUL byte inside a host's text is one of its characters: it goes into the editor's text and comes
// back in the host's, whatever way the text takes (inline or block, edited by the inspector or not).
TEST(HostStyleText, ANulByteInAHostsTextStaysInIt) {
  const std::string nul(1, '\0');
  const std::string value = "content: 'a" + nul + "b'";
  // An inline style: shown as a rule, given back on one line.
  const std::string shown = InlineEditorText(value + "; color: red", "\t");
  EXPECT_EQ(shown, "{\r\n\t" + value + ";\r\n\tcolor: red\r\n}");
  EXPECT_EQ(InlineStyleOf(shown), value + "; color: red");
  // Another declaration rewritten by the inspector leaves it where it was.
  std::string rewritten;
  ASSERT_TRUE(RewriteInlineDeclaration(shown, "color", "blue", "\t", rewritten));
  EXPECT_EQ(rewritten, "{\r\n\t" + value + ";\r\n\tcolor: blue\r\n}");
  ASSERT_TRUE(RewriteRuleDeclaration("p {" + value + "}", "margin", "0", "\t", rewritten));
  EXPECT_EQ(rewritten, "p {" + value + "; margin: 0}");
  // A style block: unedited it comes back byte for byte, edited elsewhere its line stays.
  const std::string host = "\r\n\tp {\r\n\t\t" + value + ";\r\n\t\tcolor: red;\r\n\t}\r\n";
  const std::string block = BlockEditorText(host, "\t");
  EXPECT_EQ(block, "p {\r\n\t" + value + ";\r\n\tcolor: red;\r\n}\r\n");
  EXPECT_EQ(HostBlockResult(block, host, "\t", 4), host);
  std::string edited = block;
  edited.replace(edited.find("red"), 3, "blue");
  EXPECT_EQ(HostBlockResult(edited, host, "\t", 4), "\r\n\tp {\r\n\t\t" + value + ";\r\n\t\tcolor: blue;\r\n\t}\r\n");
}

// The inspector's edit goes into the rule the reading at the caret chose, among that rule's own
// declarations: before, between or after the rules nested in it, never into one of them (the
// rewrite is given the rule's whole block, nested rules and all).
TEST(HostStyleText, AnEditOfARuleWithNestedRulesChangesOnlyItsOwnDeclarations) {
  std::string sheet = ReadWholeFile(FixturePath("sheets/nesting-declarations.css"));
  ASSERT_FALSE(sheet.empty());
  // The editor's store ends lines with CR, and its offsets count them so.
  sheet.erase(std::remove(sheet.begin(), sheet.end(), '\r'), sheet.end());
  std::replace(sheet.begin(), sheet.end(), '\n', '\r');
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(sheet);
  for (const TNestedRuleEdit& edit : NestedRuleEdits()) {
    SCOPED_TRACE(std::string(edit.caretIn) + ": " + edit.property + " = " + edit.value);
    const size_t caret = NestedRuleCaret(sheet, edit, "\r");
    ASSERT_NE(caret, std::string::npos);
    int32_t open = 0, close = 0;
    std::string body;
    ASSERT_TRUE(TRuleScanner(store).FindRuleAt(static_cast<int32_t>(caret), open, close, body));
    const auto start = static_cast<size_t>(open), length = static_cast<size_t>(close - open + 1);
    std::string block;
    ASSERT_TRUE(RewriteRuleDeclaration(sheet.substr(start, length), edit.property, edit.value, "\t", block));
    EXPECT_EQ(std::string(sheet).replace(start, length, block), SheetAfterEdit(sheet, edit, "\r"));
  }
}

// Rules nested in the block are no declarations of it, wherever they stand and however they are
// written: on one line, holding strings and comments with braces, or as its only content.
TEST(HostStyleText, RulesNestedInABlockAreLeftAsTheyAre) {
  struct Case {
    const char* block;
    const char* property;
    const char* value;
    const char* want;
  } cases[] = {
      {"{ color: red; & .t { color: blue } }", "color", "navy", "{ color: navy; & .t { color: blue } }"},
      {"{ & .t { color: blue } color: red; }", "color", "navy", "{ & .t { color: blue } color: navy; }"},
      {"{ color: red; & .t { width: 1px } }", "width", "2px", "{ color: red; width: 2px; & .t { width: 1px } }"},
      {"{ & .t { width: 1px } }", "width", "2px", "{ width: 2px; & .t { width: 1px } }"},
      {"{ & .t { width: 1px } }", "width", "", nullptr},
      {"{\r\n  & .t {\r\n    width: 1px;\r\n  }\r\n}", "width", "2px",
       "{\r\n  width: 2px;\r\n  & .t {\r\n    width: 1px;\r\n  }\r\n}"},
      {"{\n  color: red; & .t {\n    width: 1px;\n  }\n}", "width", "2px",
       "{\n  color: red; width: 2px; & .t {\n    width: 1px;\n  }\n}"},
      {"{ & .t { content: \"}\"; /* } */ width: 1px } width: 3px }", "width", "2px",
       "{ & .t { content: \"}\"; /* } */ width: 1px } width: 2px }"},
      {"{ @media print { width: 1px } }", "width", "2px", "{ width: 2px; @media print { width: 1px } }"},
      {"{ a:hover, :is(b, c) > d { width: 1px } color: red }", "width", "2px",
       "{ a:hover, :is(b, c) > d { width: 1px } color: red; width: 2px }"},
      // Braces in an unquoted url() open no rule.
      {"{ background: url(a{b}.png); color: red }", "color", "navy", "{ background: url(a{b}.png); color: navy }"},
      {"{ background: url(a{b}.png) }", "background", "none", "{ background: none }"},
      // A comment spanning lines after the last declaration is passed over whole.
      {"{\n  color: red; /* a\n  b */\n}", "width", "2px", "{\n  color: red; /* a\n  b */\n  width: 2px;\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    std::string out = "untouched";
    EXPECT_EQ(RewriteRuleDeclaration(c.block, c.property, c.value, "\t", out), c.want != nullptr);
    EXPECT_EQ(out, c.want ? c.want : "untouched");
  }
}
