#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CssRule.h"

namespace {

using Decls = std::vector<std::pair<std::string, std::string>>;

Decls Parsed(const TkqCssRule& rule) {
  Decls d;
  for (const auto& r : rule.Declarations()) d.emplace_back(r.Name, r.Value);
  return d;
}

struct ParseCase {
  const char* text;
  bool result;
  Decls decls;
};

class CssRuleParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CssRuleParse, Declarations) {
  const ParseCase& c = GetParam();
  TkqCssRule rule;
  rule.Add("stale", "x");
  EXPECT_EQ(rule.ParseDeclarations(c.text), c.result);
  EXPECT_EQ(Parsed(rule), c.decls);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CssRuleParse,
    ::testing::Values(
        ParseCase{"color:red;font-family:'a;b'", true, {{"color", "red"}, {"font-family", "'a;b'"}}},
        ParseCase{"background: url(x;y.gif) no-repeat", true, {{"background", "url(x;y.gif) no-repeat"}}},
        ParseCase{"a = b", true, {{"a", "b"}}},
        ParseCase{"color: red; font:", true, {{"color", "red"}}},
        ParseCase{"{ color: red }", true, {{"color", "red"}}},
        ParseCase{" /* only a comment */ \r\n", false, {}},
        ParseCase{"   ", false, {}},
        ParseCase{"color: red; font", true, {{"color", "red"}, {"font", ""}}},
        // A ";" met in a name belongs to the name.
        ParseCase{"a; b: c", true, {{"a; b", "c"}}},
        ParseCase{"color: red;;", true, {{"color", "red"}, {"", ""}}},
        // An apostrophe inside a double-quoted string does not end it.
        ParseCase{"font-family: \"Tom's Font\"; color: red", true,
                  {{"font-family", "\"Tom's Font\""}, {"color", "red"}}},
        ParseCase{"{ content: \"{x}\"; color: red }", true, {{"content", "\"{x}\""}, {"color", "red"}}},
        ParseCase{"content: 'say \"hi\"; ok'; margin: 0", true,
                  {{"content", "'say \"hi\"; ok'"}, {"margin", "0"}}},
        // A parenthesis inside a string does not hide the following ";".
        ParseCase{"content: \"(\"; color: red", true, {{"content", "\"(\""}, {"color", "red"}}},
        // An escaped quote does not end its string, and the rule's own brace stays out of the value.
        ParseCase{"{ content: \"a\\\"; b\"; color: red }", true,
                  {{"content", "\"a\\\"; b\""}, {"color", "red"}}},
        ParseCase{"{ content: '\\'' ; color: red }", true, {{"content", "'\\''"}, {"color", "red"}}},
        // Comment marks inside a string are text.
        ParseCase{"content: \"/*\"; color: red; /* x */ margin: 0", true,
                  {{"content", "\"/*\""}, {"color", "red"}, {"margin", "0"}}},
        // A quote with no partner on its line opens no string: it neither keeps the rule's brace nor
        // swallows the declarations after it.
        ParseCase{"{ content: \"open; margin: 0 }", true, {{"content", "\"open"}, {"margin", "0"}}},
        ParseCase{"{\r\n\tcontent: \"open;\r\n\tmargin: 0;\r\n\tcolor: red;\r\n}", true,
                  {{"content", "\"open"}, {"margin", "0"}, {"color", "red"}}},
        // Nested parentheses: the ";" after the inner ")" is still inside the outer pair.
        ParseCase{"background: image(f(x);y) no-repeat; color: red", true,
                  {{"background", "image(f(x);y) no-repeat"}, {"color", "red"}}},
        ParseCase{"background: url(data:image/png;base64,AAA) no-repeat; color: red", true,
                  {{"background", "url(data:image/png;base64,AAA) no-repeat"}, {"color", "red"}}},
        ParseCase{"color: red !important; /* c; d */ margin: 0 /* x */", true,
                  {{"color", "red !important"}, {"margin", "0"}}},
        ParseCase{"{\r\n\tcolor : blue;\r\n\tborder: 1px solid;\r\n}", true,
                  {{"color", "blue"}, {"border", "1px solid"}}},
        // A "*/" without its "/*" closes a comment begun before the text: what stands before it
        // goes, even when nothing follows it.
        ParseCase{"color: red */", false, {}},
        ParseCase{"color: red */ margin: 0", true, {{"margin", "0"}}}));

TEST(CssRule, LookupsIgnoreCaseAndFindTheFirst) {
  TkqCssRule rule;
  rule.ParseDeclarations("color: red; Margin: 0; color: blue; padding:");
  EXPECT_EQ(rule.IndexOf("COLOR"), 0);
  EXPECT_EQ(rule.GetValue("COLOR"), "red");
  EXPECT_EQ(rule.IndexOf("margin"), 1);
  EXPECT_EQ(rule.IndexOf("border"), -1);
  EXPECT_EQ(rule.GetValue("border"), "");
  EXPECT_TRUE(rule.HasValue("margin"));
  EXPECT_FALSE(rule.HasValue("border"));

  rule.SetValue("MARGIN", "1px", "x");
  EXPECT_EQ(rule.Declaration(1).Name, "Margin");  // the stored spelling stays
  EXPECT_EQ(rule.Declaration(1).Value, "1px");
  EXPECT_EQ(rule.Declaration(1).Extra, "x");
  rule.SetValue("border", "none");
  EXPECT_EQ(rule.Count(), 4);
  EXPECT_EQ(rule.Declaration(3).Name, "border");
  EXPECT_THROW(rule.Declaration(4), std::exception);
}

TEST(CssRule, AsTextLeavesOutEmptyValues) {
  TkqCssRule rule;
  EXPECT_EQ(rule.AsText(), "{\r\n}");
  rule.ParseDeclarations("color: red; font:; margin : 0 auto");
  EXPECT_EQ(rule.AsText(), "{\r\ncolor: red;\r\nmargin: 0 auto;\r\n}");
  // What AsText writes parses back into the same declarations.
  TkqCssRule back;
  EXPECT_TRUE(back.ParseDeclarations(rule.AsText()));
  EXPECT_EQ(Parsed(back), (Decls{{"color", "red"}, {"margin", "0 auto"}}));
}

// Taking out a brace or a comment can bring a "/" next to a "*", and a stray "*/" can stay in a
// value; the declarations keep them apart, so that the rule written back does not open or close a
// comment and lose declarations.
TEST(CssRule, RemovedBracesAndCommentsJoinNoCommentOpener) {
  for (const char* text : {"x:/{*y;z:w", "x:/}*y;z:w", "x:a//**/*b;z:w", "/**/x:a */ b;z:w",
                           "x: 1; y/* c; 2/* d */ z: */ e", "note */ x: '*/'; z: w"}) {
    SCOPED_TRACE(text);
    TkqCssRule rule;
    ASSERT_TRUE(rule.ParseDeclarations(text));
    ASSERT_EQ(rule.Count(), 2);
    EXPECT_EQ(rule.AsText().find("/*"), std::string::npos);
    if (rule.GetValue("x") != "'*/'") { EXPECT_EQ(rule.AsText().find("*/"), std::string::npos); }
    TkqCssRule back;
    EXPECT_TRUE(back.ParseDeclarations(rule.AsText()));
    EXPECT_EQ(Parsed(back), Parsed(rule));
  }
}

// A quote with no partner on its line opens no string, but once a comment after it is taken out it
// may pair with the quote of a string on the next line, and a "*/" or a brace that stood in that
// string is then outside one: the declarations are read as the rule written back reads, so the "*/"
// is kept apart and closes nothing, the brace goes, and no declaration is lost.
TEST(CssRule, WhatIsWrittenBackReadsBackToTheSameDeclarations) {
  const struct {
    const char* text;
    Decls read;
  } cases[] = {
      {"x: 'p /* c\r\n*/ 'q */ r'; b: 2", {{"x", "'p  'q * / r'"}, {"b", "2"}}},
      {"x:\"/*z\nb(##*/ont\" a */ b\"; y: 1", {{"x", "\"ont\" a * / b\""}, {"y", "1"}}},
      {"x: 'p /* c\r\n*/ 'q {r} /* s'; b: 2", {{"x", "'p  'q  r  / * s'"}, {"b", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TkqCssRule rule;
    ASSERT_TRUE(rule.ParseDeclarations(c.text));
    EXPECT_EQ(Parsed(rule), c.read);
    TkqCssRule back;
    EXPECT_TRUE(back.ParseDeclarations(rule.AsText()));
    EXPECT_EQ(Parsed(back), c.read) << rule.AsText();
  }
}

TEST(CssRule, AssignCopiesEverything) {
  TkqCssRule a, b;
  a.Add("color", "red", "e1");
  a.Add("color", "blue", "");
  b.Add("old", "1");
  b.Assign(a);
  ASSERT_EQ(b.Count(), 2);
  EXPECT_EQ(b.Declaration(0).Extra, "e1");
  EXPECT_EQ(b.Declaration(1).Value, "blue");
  b.Assign(b);
  EXPECT_EQ(b.Count(), 2);
}

}  // namespace
