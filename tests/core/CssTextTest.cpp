#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/CssRule.h"
#include "core/CssText.h"
#include "core/RegexObj.h"
#include "core/Settings.h"
#include "core/StrUtils.h"
#include "core/SettingsBackend.h"

namespace {

TEST(CssText, ExtractCssURL) {
  struct Case {
    const char* value;
    bool found;
    const char* url;
  };
  const Case cases[] = {
      {"url(a.png)", true, "a.png"},
      {"  URL( \"a b.gif\" ) no-repeat", true, " a b.gif "},
      {"background: Url('x.gif')", true, "x.gif"},
      {"url()", false, "keep"},
      {"url('')", false, "keep"},
      {"url(a.png", false, "keep"},
      {"red", false, "keep"},
  };
  for (const Case& c : cases) {
    std::string url = "keep";
    EXPECT_EQ(ExtractCssURL(c.value, url), c.found) << c.value;
    EXPECT_EQ(url, c.url) << c.value;
  }
}

TEST(CssText, EscapeCssName) {
  std::string p;
  EscapeCssName(" Background-Color2 ", p);
  EXPECT_EQ(p, "[Bb][Aa][Cc][Kk][Gg][Rr][Oo][Uu][Nn][Dd]\\-[Cc][Oo][Ll][Oo][Rr]2");
  // The pattern finds the name in any letter case.
  auto re = CreateRegexObj(p, roDefault);
  int len = 0;
  EXPECT_EQ(re->Search("x: 1; BACKGROUND-color2: red", 1, len), 7);
  EXPECT_EQ(len, 17);
  EXPECT_LT(re->Search("background color2", 1, len), 1);
}

// A "/" before a removed comment and a "*" after it open a comment, as they did when each comment was
// erased and the text searched again from its start.
TEST(CssText, StripCssCommentsJoinsOpenersAroundARemovedComment) {
  const std::pair<const char*, const char*> cases[] = {
      {"x//* c */* d */y", "xy"},
      {"a//**/*/b", "a"},
      {"a/*1*//*2*/b", "ab"},
      {"p//**/**/ {}", "p {}"},
  };
  for (const auto& [text, deleted] : cases) {
    std::string s = text;
    StripCssComments(s, 0);
    EXPECT_EQ(s, deleted) << text;
  }
}

TEST(CssText, StripCssComments) {
  struct Case {
    const char* text;
    const char* deleted;
  };
  const Case cases[] = {
      {"a/* x */b", "ab"},
      {"no comment", "no comment"},
      {"a /* one */ b /* two */ c", "a  b  c"},
      {"a /* open to the end", "a "},
      {"left open */ b", " b"},  // a comment begun before the text
      {"a */ b /* c */ d", "a */ b  d"},
      {"/**/x/***/", "x"},
      {"2 * 3", "2 * 3"},
  };
  for (const Case& c : cases) {
    std::string deleted = c.text, blanked = c.text;
    StripCssComments(deleted, 0);
    StripCssComments(blanked, cssBlankComments);
    EXPECT_EQ(deleted, c.deleted) << c.text;
    // Blanking touches exactly the characters that deleting removes.
    ASSERT_EQ(blanked.size(), std::string(c.text).size()) << c.text;
    std::string kept;
    for (size_t i = 0; i < blanked.size(); ++i)
      if (blanked[i] == c.text[i]) kept += blanked[i];
      else EXPECT_EQ(blanked[i], ' ');
    std::string blanks;
    for (char ch : blanked) if (ch != ' ') blanks += ch;
    std::string expect;
    for (char ch : std::string(c.deleted)) if (ch != ' ') expect += ch;
    EXPECT_EQ(blanks, expect) << c.text;
  }
}

TEST(CssText, FindBlockProperty) {
  struct Case {
    const char* text;
    const char* name;
    int pos, len;  // 0: not found
  };
  const Case cases[] = {
      {"{ color: red }", "color", 3, 6},
      {"{ COLOR  : red }", "color", 3, 8},
      {"color:red", "Color", 1, 6},
      {"{ background-color: red }", "color", 0, 0},
      {"{ background-color: red; color: blue }", "color", 26, 6},
      {"{ /* color: red; */ margin: 0 }", "color", 0, 0},
      {"{ content: \"color: red\"; margin: 0 }", "color", 0, 0},
      {"{ background: url(data:x;color:y) }", "color", 0, 0},
      {"{ colors: 1 }", "color", 0, 0},
      {"{ *color: red }", "color", 0, 0},
      {"{ color: red }", "", 0, 0},
  };
  for (const Case& c : cases) {
    int pos = 0, len = 0;
    EXPECT_EQ(FindBlockProperty(c.text, c.name, pos, len), c.pos > 0) << c.text;
    if (c.pos > 0) {
      EXPECT_EQ(pos, c.pos) << c.text;
      EXPECT_EQ(len, c.len) << c.text;
    }
  }
}

struct EditCase {
  const char* block;
  const char* name;
  const char* value;
  bool result;
  const char* expected;
};

class SetBlock : public ::testing::TestWithParam<EditCase> {};

TEST_P(SetBlock, Edits) {
  const EditCase& c = GetParam();
  std::string block = c.block;
  EXPECT_EQ(SetBlockProperty(c.name, c.value, block), c.result);
  EXPECT_EQ(block, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SetBlock,
    ::testing::Values(
        // Replacing a value keeps the rest of the layout.
        EditCase{"{\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}", "color", "blue", true,
                 "{\r\n\tcolor: blue;\r\n\tmargin: 0;\r\n}"},
        EditCase{"{ Color:red }", "color", "blue", true, "{ Color: blue;\r\n}"},
        EditCase{"{ background-color: red; color: green; }", "color", "blue", true,
                 "{ background-color: red; color: blue; }"},
        EditCase{"{ }", "color", "red", true, "{\r\n\tcolor : red;\r\n}"},
        EditCase{"{\r\n}", "color", "red", true, "{\r\n\tcolor : red;\r\n}"},
        EditCase{"{ color: red; }", "", "blue", false, "{ color: red; }"},
        // A ";" inside url() or a string is part of the value.
        EditCase{"{ background: url(data:image/png;base64,AAA) no-repeat; color: red; }", "background",
                 "none", true, "{ background: none; color: red; }"},
        // Deleting leaves the blanks around the declaration as they were.
        EditCase{"{ background: url(data:image/png;base64,AAA) no-repeat; color: red; }", "background",
                 "", true, "{  color: red; }"},
        EditCase{"{ content: \"a;b}\"; color: red }", "content", "", true, "{  color: red }"},
        EditCase{"{ font-family: \"Tom's Font\"; color: red }", "color", "blue", true,
                 "{ font-family: \"Tom's Font\"; color: blue;\r\n}"},
        // A commented-out declaration is left alone; the live one is changed.
        EditCase{"{ /* color: red; */ color: green; }", "color", "blue", true,
                 "{ /* color: red; */ color: blue; }"},
        EditCase{"{\r\n\tcolor: red;\r\n\tmargin: 0;\r\n}", "color", "", true, "{\r\n\t\tmargin: 0;\r\n}"},
        EditCase{"{ margin: 0; color: red }", "color", "", true, "{ margin: 0; }"},
        EditCase{"{ margin: 0 }", "color", "", true, "{ margin: 0 }"},
        // A declaration whose end cannot be found is not touched, and the edit reports that, whether
        // the property is to be set or deleted.
        EditCase{"color: red", "color", "blue", false, "color: red"},
        EditCase{"p.x:hover { color : red ", "color", "", false, "p.x:hover { color : red "},
        EditCase{"{ margin: 0; color: red", "color", "", false, "{ margin: 0; color: red"},
        // Adding goes before the closing brace, indented like the block.
        EditCase{"{\r\n\tmargin: 0;\r\n}", "color", "red", true, "{\r\n\tmargin: 0;\r\n\tcolor : red;\r\n}"},
        EditCase{"{\r\n  margin: 0\r\n}", "color", "red", true, "{\r\n  margin: 0;\r\n  color : red;\r\n}"},
        EditCase{"{ margin: 0 }", "color", "red", true, "{ margin: 0;  color : red;  }"},
        EditCase{"h1 { }", "color", "red", true, "h1 {  color : red;  }"},
        // The closing brace is the one outside comments and strings.
        EditCase{"{ content: \"}\"; /* } */ }", "color", "red", true,
                 "{ content: \"}\"; /* } */  color : red;  }"},
        EditCase{"{ margin: 0 /* note */ }", "color", "red", true, "{ margin: 0 /* note */;  color : red;  }"},
        // A selector is not a declaration, even when it holds a property's name and a ":".
        EditCase{"p.color:hover {\r\n\tmargin: 0;\r\n}", "color", "red", true,
                 "p.color:hover {\r\n\tmargin: 0;\r\n\tcolor : red;\r\n}"},
        EditCase{"#content:after { content: 'x' }", "content", "'y'", true, "#content:after { content: 'y';\r\n}"},
        EditCase{"#content:after { content: 'x'; }", "content", "", true, "#content:after {  }"},
        // A quote with no partner on its line opens no string: the rule's brace stays the rule's.
        EditCase{"{ x: \"open; color: red }", "color", "blue", true, "{ x: \"open; color: blue;\r\n}"},
        EditCase{"{ x: 'open; margin: 0 }", "color", "red", true, "{ x: 'open; margin: 0;  color : red;  }"},
        // "*color" is another property: the edit goes to color itself.
        EditCase{"{ *color: red; color: blue }", "color", "green", true, "{ *color: red; color: green;\r\n}"},
        EditCase{"{ *color: red; color: blue }", "color", "", true, "{ *color: red; }"}));

TEST(CssText, AddBlockPropertyIntoEmptyBlock) {
  std::string block = "{ } ";
  EXPECT_TRUE(AddBlockProperty("color", "red", block));
  EXPECT_EQ(block, "{\r\n color : red;\r\n}");
}

TEST(CssText, AddedDeclarationParsesBack) {
  std::string block = "{ margin: 0 /* a; b */ }";
  ASSERT_TRUE(AddBlockProperty("color", "red", block));
  TkqCssRule rule;
  rule.ParseDeclarations(block);
  EXPECT_EQ(rule.Count(), 2);
  EXPECT_EQ(rule.GetValue("margin"), "0");
  EXPECT_EQ(rule.GetValue("color"), "red");
}

struct FormatCase {
  const char* text;
  std::uint8_t options;
  const char* expected;
};

class FormatBlock : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatBlock, Formats) {
  const FormatCase& c = GetParam();
  std::string text = c.text;
  const bool changed = FormatDeclarationBlock(text, c.options, "\t");
  EXPECT_EQ(changed, text != c.text);
  EXPECT_EQ(text, c.expected);
  // Formatting its own output changes nothing.
  std::string again = text;
  EXPECT_FALSE(FormatDeclarationBlock(again, c.options, "\t"));
  EXPECT_EQ(again, text);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FormatBlock,
    ::testing::Values(
        FormatCase{"{color:red;  font-weight :bold}", 0, "{ color:red; font-weight :bold }"},
        FormatCase{"{color:red;  font-weight :bold}", cssFormatMultiLine,
                   "{\r\n\tcolor:red;\r\n\tfont-weight :bold\r\n}"},
        // Line breaks and tabs separate words.
        FormatCase{"{ margin: 0\r\n\t1px; }", 0, "{ margin: 0 1px; }"},
        FormatCase{"{\r\n\tmargin: 0\r\n\t1px;\r\n}", cssFormatMultiLine, "{\r\n\tmargin: 0 1px;\r\n}"},
        // Strings and url() stay exactly as written.
        FormatCase{"{background:url(data:image/png;base64,A  B) no-repeat;color:red}", cssFormatMultiLine,
                   "{\r\n\tbackground:url(data:image/png;base64,A  B) no-repeat;\r\n\tcolor:red\r\n}"},
        FormatCase{"{ content: \"a;  {b}\tc\"; font-family: 'x  y' }", 0,
                   "{ content: \"a;  {b}\tc\"; font-family: 'x  y' }"},
        FormatCase{"{ a: b; /* note */ c: d }", cssFormatMultiLine,
                   "{\r\n\ta: b;\r\n\t/* note */\r\n\tc: d\r\n}"},
        // A rule commented out inside the block keeps its braces; an unclosed comment does not keep the
        // block's own brace.
        FormatCase{"{ margin: 0; /* p { color: red } */ }", 0, "{ margin: 0; /* p { color: red } */ }"},
        FormatCase{"{ margin: 0; /* p { color: red } */ }", cssFormatMultiLine,
                   "{\r\n\tmargin: 0;\r\n\t/* p { color: red } */\r\n}"},
        FormatCase{"{ margin: 0; /* open }", 0, "{ margin: 0; /* open }"},
        FormatCase{"p { x } */ a: b }", 0, "{ p x */ a: b }"},
        FormatCase{"{ x: \"open; a: b }", 0, "{ x: \"open; a: b }"},
        FormatCase{"{ x: \"open;\r\n}", cssFormatMultiLine, "{\r\n\tx: \"open;\r\n}"},
        FormatCase{"color: red !important", 0, "{ color: red !important }"},
        // A comment comes through byte for byte: the layout splits and joins only the code around it.
        FormatCase{"{ margin: 0 /* a ; b : c */ ; padding :1px }", cssFormatMultiLine,
                   "{\r\n\tmargin: 0 /* a ; b : c */\r\n\t;\r\n\tpadding :1px\r\n}"},
        FormatCase{"{ a: b; /* x;\r\n\t  \"y\" {z} */ c: d }", 0, "{ a: b; /* x;\r\n\t  \"y\" {z} */ c: d }"},
        FormatCase{"{ a: b; /* x;\r\n\t  \"y\" {z} */ c: d }", cssFormatMultiLine,
                   "{\r\n\ta: b;\r\n\t/* x;\r\n\t  \"y\" {z} */\r\n\tc: d\r\n}"},
        FormatCase{"{ a: b; /* open ;  x\r\n}", cssFormatMultiLine, "{\r\n\ta: b;\r\n\t/* open ;  x\r\n}"},
        // An unquoted url() may hold braces: they are the url's.
        FormatCase{"{background:url(a{b}.png);color:red}", cssFormatMultiLine,
                   "{\r\n\tbackground:url(a{b}.png);\r\n\tcolor:red\r\n}"},
        FormatCase{"{ }", 0, "{ }"}));

TEST(CssText, FormatReportsUnchangedText) {
  std::string text = "{ color: red; }";
  EXPECT_FALSE(FormatDeclarationBlock(text, 0, "\t"));
  std::string multi = "{\r\n    color: red;\r\n}";
  EXPECT_FALSE(FormatDeclarationBlock(multi, cssFormatMultiLine, "    "));
}

// Only white space is trimmed: a NUL (or another control character) at an end of the declarations is
// one of the text's characters (a host's style that ends in one gets it back).
TEST(CssText, FormatKeepsControlCharactersAtTheEnds) {
  const std::string nul(1, '\0');
  struct Case {
    std::string text;
    std::uint8_t options;
    std::string expected;
  } cases[] = {
      {"{\r\n color: red" + nul + "\r\n}", 0, "{ color: red" + nul + " }"},
      {"{ color: red" + nul + " }", cssFormatMultiLine, "{\r\n\tcolor: red" + nul + "\r\n}"},
      {"{ " + nul + "color: red }", cssFormatMultiLine, "{\r\n\t" + nul + "color: red\r\n}"},
      {nul + "{ color: red }\x01", 0, "{ " + nul + " color: red \x01 }"},
      {" \t{ color: red }\f\v ", 0, "{ color: red }"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    FormatDeclarationBlock(text, c.options, "\t");
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

// A rule's block is formatted one level in from the rule's own indentation; braces and ";" inside
// comments and strings nest nothing. Rules nested in it: on multiple lines each level goes one unit
// deeper than its rule, each "}" under its rule's first character; on a single line only the rule's
// own declarations are formatted, each run of them on a line, and every nested rule stands on its own
// lines as written (its lines moved with its first).
TEST(CssText, FormatRuleBlockFormatsNestedRulesLevelByLevel) {
  const char* const card = "{\r\n  padding: 1em;\r\n  & .title {\r\n    font-weight: bold;\r\n  }\r\n"
                           "  &:hover { color: red; }\r\n  border: 2px solid black;\r\n}";
  const struct {
    const char* name;
    std::string text;
    std::uint8_t options;
    const char* unit;
    const char* base;
    std::string result;
  } cases[] = {
      {"plain, multiple", "{ a: b; c: d }", cssFormatMultiLine, "\t", "  ", "{\r\n  \ta: b;\r\n  \tc: d\r\n  }"},
      {"plain, single", "{\r\n\ta: b;\r\n}", 0, "\t", "  ", "{ a: b; }"},
      {"plain with braces in a string and a comment", "{ a: \"{;\"; /* } { */ b: c }", 0, "\t", "",
       "{ a: \"{;\"; /* } { */ b: c }"},
      {"nested, multiple", card, cssFormatMultiLine, "\t", "",
       "{\r\n\tpadding: 1em;\r\n\t& .title {\r\n\t\tfont-weight: bold;\r\n\t}\r\n\t&:hover {\r\n\t\tcolor: red;\r\n\t}"
       "\r\n\tborder: 2px solid black;\r\n}"},
      {"nested, multiple, blanks", card, cssFormatMultiLine, "  ", "  ",
       "{\r\n    padding: 1em;\r\n    & .title {\r\n      font-weight: bold;\r\n    }\r\n    &:hover {\r\n"
       "      color: red;\r\n    }\r\n    border: 2px solid black;\r\n  }"},
      {"nested, single", card, 0, "\t", "",
       "{\r\n\tpadding: 1em;\r\n\t& .title {\r\n\t  font-weight: bold;\r\n\t}\r\n\t&:hover { color: red; }"
       "\r\n\tborder: 2px solid black;\r\n}"},
      {"nested, single, as written", card, 0, "  ", "", card},
      {"nested behind the brace, single", "{ & .t {\r\n    x: y;\r\n  }\r\n  a: b;\r\n}", 0, "\t", "",
       "{\r\n\t& .t {\r\n\t  x: y;\r\n\t}\r\n\ta: b;\r\n}"},
      {"nested on one line, single", "{ a: b; c: d; & .t { x: y } e: f; }", 0, "\t", "",
       "{\r\n\ta: b; c: d;\r\n\t& .t { x: y }\r\n\te: f;\r\n}"},
      {"two levels and @media, multiple", "{ a: b; & .t { x: y; > p{z:1} } @media (x) { c: d } }", cssFormatMultiLine,
       "\t", "  ",
       "{\r\n  \ta: b;\r\n  \t& .t {\r\n  \t\tx: y;\r\n  \t\t> p {\r\n  \t\t\tz:1\r\n  \t\t}\r\n  \t}\r\n"
       "  \t@media (x) {\r\n  \t\tc: d\r\n  \t}\r\n  }"},
      {"a selector list over lines", "{\r\n  & .a,\r\n  & .b { x: y }\r\n}", cssFormatMultiLine, "\t", "",
       "{\r\n\t& .a,\r\n\t& .b {\r\n\t\tx: y\r\n\t}\r\n}"},
      {"comments around nested rules", "{ /* a; b */ & .t { /* c: d */ x: y } }", cssFormatMultiLine, "\t", "",
       "{\r\n\t/* a; b */\r\n\t& .t {\r\n\t\t/* c: d */\r\n\t\tx: y\r\n\t}\r\n}"},
      // Braces in an unquoted url() open no rule.
      {"braces in a url", "{ background: url(a{b}.png); & .t { x: url(c{d}) } }", cssFormatMultiLine, "\t", "",
       "{\r\n\tbackground: url(a{b}.png);\r\n\t& .t {\r\n\t\tx: url(c{d})\r\n\t}\r\n}"},
      {"braces in a url, single", "{ background: url(a{b}.png); color: red }", 0, "\t", "",
       "{ background: url(a{b}.png); color: red }"},
      // A nested rule left open is kept as written: formatting must not add a brace of its own.
      {"nested rule left open", "{ a: b; & .t { x: y }", cssFormatMultiLine, "\t", "", "{\r\n\ta: b;\r\n\t& .t { x: y\r\n}"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    const bool changed = FormatRuleBlock(text, c.options, c.unit, c.base);
    EXPECT_EQ(changed, text != c.text) << c.name;
    EXPECT_EQ(text, c.result) << c.name;
    // Formatting its own output changes nothing.
    EXPECT_FALSE(FormatRuleBlock(text, c.options, c.unit, c.base)) << c.name;
    // Only white space changes.
    EXPECT_EQ(DeleteChars(text, " \t\r\n"), DeleteChars(c.text, " \t\r\n")) << c.name;
  }
}

// A sheet nested without end is formatted to a depth and kept as written below it.
TEST(CssText, FormatRuleBlockOfDeepNestingEnds) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "& a { b: c; ";
  text = "{" + text + std::string(1000, '}') + "}";
  const std::string before = text;
  EXPECT_TRUE(FormatRuleBlock(text, cssFormatMultiLine, "\t", ""));
  size_t deepest = 0;
  for (size_t line = 0; line < text.size(); line = text.find('\n', line) + 1) {
    deepest = std::max(deepest, text.find_first_not_of('\t', line) - line);
    if (text.find('\n', line) == std::string::npos) break;
  }
  EXPECT_GT(deepest, 32u);
  EXPECT_LT(deepest, 100u);
  EXPECT_EQ(DeleteChars(text, " \t\r\n"), DeleteChars(before, " \t\r\n"));
}

TEST(CssText, FormatIndentsAsTheSettingsSay) {
  TMemorySettingsBackend backend;
  SetSettingsBackend(&backend);
  struct Case {
    const char* useTabs;
    const char* tabWidth;
    const char* indent;
  };
  const Case cases[] = {{"-1", "4", "\t"}, {"0", "2", "  "}, {"0", "x", "    "}, {"0", "100000", nullptr}};
  for (const Case& c : cases) {
    backend.WriteString(SettingLocation(sidUseTabs).Key, SettingLocation(sidUseTabs).ValueName, c.useTabs);
    backend.WriteString(SettingLocation(sidTabWidth).Key, SettingLocation(sidTabWidth).ValueName, c.tabWidth);
    ClearSettingsCache();
    std::string text = "{a:b}";
    EXPECT_TRUE(FormatDeclarationBlock(text, cssFormatMultiLine));
    if (c.indent) EXPECT_EQ(text, std::string("{\r\n") + c.indent + "a:b\r\n}") << c.tabWidth;
    else EXPECT_LT(text.size(), 100u);
  }
  SetSettingsBackend(nullptr);
}

TEST(CssText, StripImportant) {
  std::string v = "red !important";
  EXPECT_TRUE(StripImportant(v));
  EXPECT_EQ(v, "red");
  v = "red !IMPORTANT";
  EXPECT_FALSE(StripImportant(v));
  EXPECT_EQ(v, "red !IMPORTANT");
}

}  // namespace
