// The texts a host hands over and gets back: an inline style shown as one rule and returned on one
// line, a style block shown as a sheet and returned in the host's own shape, and the one-declaration
// rewrite the inspector asks for.
#include <gtest/gtest.h>

#include "app/HostStyleText.h"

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
      // A double quote inside a single-quoted value would end it: escaped as well.
      {"{ content: 'say \"hi\"' }", "content: 'say \\'hi\\''"},
      {"{ content: \"a \\\" b\" }", "content: 'a \\' b'"},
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

TEST(HostStyleText, OneDeclarationRewrittenLaysTheRuleOutADeclarationALine) {
  std::string out = "untouched";
  EXPECT_TRUE(RewriteRuleDeclaration("{ color: red; margin: 0 }", "color", "blue", "\t", out));
  EXPECT_EQ(out, "{\r\n\tcolor: blue;\r\n\tmargin: 0\r\n}");
  EXPECT_TRUE(RewriteRuleDeclaration("{ color: red; margin: 0 }", "padding", "1px", "\t", out));
  EXPECT_NE(out.find("padding"), std::string::npos);
  // An empty value removes the declaration.
  EXPECT_TRUE(RewriteRuleDeclaration("{\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}", "color", "", "\t", out));
  EXPECT_EQ(out, "{\r\n\tmargin: 0;\r\n}");
  // Nothing changes: nothing is written.
  out = "untouched";
  EXPECT_FALSE(RewriteRuleDeclaration("{ margin: 0 }", "color", "", "\t", out));
  EXPECT_FALSE(RewriteRuleDeclaration("{ margin: 0 }", "", "x", "\t", out));
  EXPECT_EQ(out, "untouched");

  EXPECT_TRUE(RewriteInlineDeclaration("  color: red  ", "color", "navy", "\t", out));
  EXPECT_EQ(out, "{\r\n\tcolor: navy;\r\n}");
  EXPECT_TRUE(RewriteInlineDeclaration("{\r\n\tcolor: red\r\n}", "margin", "0", "  ", out));
  EXPECT_EQ(out.substr(0, 3), "{\r\n");
  EXPECT_NE(out.find("\r\n  margin"), std::string::npos);
}

TEST(HostStyleText, TheIndentUnitFollowsTheSettings) {
  EXPECT_EQ(HostIndentUnit(true, 4), "\t");
  EXPECT_EQ(HostIndentUnit(false, 3), "   ");
  EXPECT_EQ(HostIndentUnit(false, -2), "");
  EXPECT_EQ(HostIndentUnit(false, 9999).size(), 64u);
  EXPECT_EQ(CrLfLines("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
}
