#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/Selectors.h"

namespace {

TEST(Selectors, ExtractFromSheet) {
  struct Case {
    const char* sheet;
    std::vector<std::string> selectors;
  };
  const Case cases[] = {
      {"h1 { color: red }\r\n/* a { b } */\r\np.note { margin: 0 }", {"h1", "p.note"}},
      {"@import url(a.css);\r\n@media screen {\r\n  h1 { color: red }\r\n}\r\n", {"h1"}},
      {"@IMPORT \"x.css\"; @Media print { h1, h2 { x: y } }\r\nem{}", {"h1, h2", "em"}},
      {"h1, h2 {a:b} h1 {c:d}", {"h1, h2", "h1"}},
      {"@media print { a {} }\r\n@import 'b.css';\r\n@MEDIA screen { b {} }\r\nc {} @media x", {"a", "b", "c"}},
      {"@import a;@import b;c {} @MEDIA print { d {} }", {"c", "d"}},
      {"a[title='@me'] {} @media print { b {} }", {"a[title='@me']", "b"}},
      {"@charset \"UTF-8\";\r\nbody { margin: 0 }\r\np {}", {"body", "p"}},
      {"@CHARSET 'x';@namespace svg url(http://www.w3.org/2000/svg);\r\nsvg|a {}", {"svg|a"}},
      {"{ a: b } no rules here", {}},
      // Neither a quoted brace read inside an at-rule's block nor commas alone name a selector.
      {"@media print { a[title=\"{\"] { x: y } b { } }", {"b"}},
      {"a { , { b: c } }", {"a"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.Add("kept");
    EXPECT_EQ(ExtractSelectors(c.sheet, list), true) << c.sheet;
    std::vector<std::string> expect = {"kept"};
    expect.insert(expect.end(), c.selectors.begin(), c.selectors.end());
    EXPECT_EQ(list.ToVector(), expect) << c.sheet;

    TStringList fresh;
    EXPECT_EQ(ExtractSelectors(c.sheet, fresh), !c.selectors.empty()) << c.sheet;
  }
}

TEST(Selectors, AnyRunOfWhiteSpaceIsOneBlank) {
  // Between two compound selectors it is one descendant combinator, never nothing; beside another
  // combinator or a comma it stays a blank; quoted texts and escaped blanks are names, kept.
  const std::pair<const char*, const char*> cases[] = {
      {".menu\n.item", ".menu .item"},
      {"ul\tli", "ul li"},
      {"div\r\n\r\n  p", "div p"},
      {"a\f b", "a b"},
      {"\t h1 >\r\n\th2 ", "h1 > h2"},
      {"h1,\nh2", "h1, h2"},
      {"a[title=\"x \t y\"]\tb", "a[title=\"x \t y\"] b"},
      {"a[title='open \t", "a[title='open \t"},
      {".a\\  .b", ".a\\  .b"},
      {"a/**/b", "a/**/b"},
      {"p.note", "p.note"},
      {" \r\n\t", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(SelectorSingleSpaced(in), out) << in;
    EXPECT_EQ(SelectorNeedsSpacing(in), std::string(in) != out) << in;
  }
  TStringList parts;
  EXPECT_TRUE(SplitSelectorList(".menu\r\n.item,\r\nul\tli", parts, ','));
  EXPECT_EQ(parts.ToVector(), (std::vector<std::string>{".menu .item", "ul li"}));
}

TEST(Selectors, SplitList) {
  TStringList list;
  EXPECT_TRUE(SplitSelectorList("a, b,,\r\n\tc", list, ','));
  EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b", "", "c"}));
  TStringList empty;
  EXPECT_FALSE(SplitSelectorList(" \t\r\n", empty, ','));
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(SplitSelectorList("a b", empty, ' '));
  EXPECT_EQ(empty.ToVector(), (std::vector<std::string>{"a", "b"}));
}

TEST(Selectors, ASeparatorInsideParenthesesBracketsQuotesOrEscapedSeparatesNothing) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {":is(h1,\r\n h2) p, a", {":is(h1, h2) p", "a"}},
      {".button:not(.is-active, .is-selected)", {".button:not(.is-active, .is-selected)"}},
      {":is(a, :not(b, c)), d", {":is(a, :not(b, c))", "d"}},
      {"a[title='x, y'], b", {"a[title='x, y']", "b"}},
      {"a[title=\"x, y\"],b", {"a[title=\"x, y\"]", "b"}},
      {"a[title=\")\"], b", {"a[title=\")\"]", "b"}},
      {"a[title='it\\'s, 1'], b", {"a[title='it\\'s, 1']", "b"}},
      {".a\\,b, c", {".a\\,b", "c"}},
      // One left open runs to the end, and a closer waits for the innermost opener: "]" closes
      // nothing inside "(". A closer without its opener is a character like others.
      {":is(a, b", {":is(a, b"}},
      {"a[x=(], b), c", {"a[x=(], b), c"}},
      {"a[x=(]), b], c", {"a[x=(]), b]", "c"}},
      {"a), b", {"a)", "b"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    EXPECT_TRUE(SplitSelectorList(c.text, list, ','));
    EXPECT_EQ(list.ToVector(), c.items) << c.text;
  }
}

TEST(Selectors, AnEscapedCharacterIsPartOfTheName) {
  const std::pair<const char*, size_t> cases[] = {
      {".a\\ .b", std::string::npos},
      {".a .b", 2},
      {".a\\  .b", 4},
      {"a[title='x y'] b", 14},
      {":is(a b) c", 8},
      {"a\\", std::string::npos},
  };
  for (const auto& [text, blank] : cases) EXPECT_EQ(FindInSelector(text, " "), blank) << text;
  EXPECT_EQ(FindInSelector(".a.b", ".", 1), 2u);
  EXPECT_EQ(FindInSelector("p\\.x.y", "."), 4u);
}

TEST(Selectors, ANestedRuleIsListedWithItsParentPutIn) {
  // The declarations before a nested rule are no part of its selector; "&" is the parent, and a
  // selector without it is the parent's descendant. An @media block inside a rule holds that rule's
  // declarations and rules.
  struct Case {
    const char* sheet;
    std::vector<std::string> selectors;
  };
  const Case cases[] = {
      {".card { container-type: inline-size; padding: 1em; & .title { font-weight: bold } &:hover { color: red }"
       " > p { margin: 0 } .dark & { color: white } @media (min-width: 40em) { padding: 2em } }\n.next { a: b }",
       {".card", ".card .title", ".card:hover", ".card > p", ".dark .card", ".next"}},
      {"nav a, nav button { color: inherit; & span { opacity: .8 } }", {"nav a, nav button", "nav a span, nav button span"}},
      {".a { .b { .c { x: y } } d: e; & + .f { } }", {".a", ".a .b", ".a .b .c", ".a + .f"}},
      {".a { @media print { & .b { x: y } color: red; } .c { } }", {".a", ".a .b", ".a .c"}},
      {".a { content: \"{\"; & .b { } }", {".a", ".a .b"}},
      // At the top a ";" still belongs to the next selector, as it always did.
      {"junk; h1 { } h2 { }", {"junk; h1", "h2"}},
      {"@media screen { .x { & .y { } } } .z { }", {".x", ".x .y", ".z"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    EXPECT_EQ(ExtractSelectors(c.sheet, list), !c.selectors.empty()) << c.sheet;
    EXPECT_EQ(list.ToVector(), c.selectors) << c.sheet;
  }
}

TEST(Selectors, NestedSelectorPutsTheParentInForEveryAmpersand) {
  const struct {
    const char* selector;
    const char* parent;
    const char* nested;
  } cases[] = {
      {"& .title", ".card", ".card .title"},
      {"&:hover", ".card", ".card:hover"},
      {"> p", ".card", ".card > p"},
      {"+ .next", ".card", ".card + .next"},
      {".dark &", ".card", ".dark .card"},
      {"p", ".card", ".card p"},
      {"& + &", ".a", ".a + .a"},
      {"&.is-open", ".menu .item", ".menu .item.is-open"},
      {"div&", ".menu .item", "div:is(.menu .item)"},
      {":not(&)", ".a", ":not(.a)"},
      {"&[title='&'] , \n b", ".a", ".a[title='&'], .a b"},
      {"& c", "a, b", "a c, b c"},
      {"& c, d", "a, b", "a c, b c, a d, b d"},
      {"& .x", ":is(a, b) p", ":is(a, b) p .x"},
      // "&" glued after a simple selector: a type selector of the parent goes first.
      {".x&", "a", "a.x"},
      {".x&:hover", "a.k", "a.x.k:hover"},
      {"[title]&", "svg|rect", "svg|rect[title]"},
      {":not(.x&)", "a", ":not(a.x)"},
      {".x& > .y&", "li", "li.x > li.y"},
      {"div&", "a", "div:is(a)"},
      {"&&", "a", "a:is(a)"},
      {".x&", "*", "*.x"},
  };
  for (const auto& c : cases) EXPECT_EQ(NestedSelector(c.selector, c.parent), c.nested) << c.selector << " in " << c.parent;
  // A long list is put in whole rather than multiplied.
  std::string parent;
  for (int i = 0; i < 65; ++i) parent += (i ? ", ." : ".") + std::to_string(i);
  EXPECT_EQ(NestedSelector("& b", parent), ":is(" + parent + ") b");
}

TEST(Selectors, NestedRulesAreFoundWhereTheyAreWritten) {
  // Comments, statements and @media heads before a rule keep its place (a statement, "@layer a, b;",
  // is no part of the selector after it); rules at the top are not nested, and what a comment holds
  // is no rule.
  const std::string sheet =
      "@import url(a.css);\n"
      "@layer reset, /* ; */ base;\n"
      "/* .x { & .no { } } */\n"
      ".card { padding: 1em;\n"
      "  /* { */ & .title { b: 1 }\n"
      "  @media print { > p { c: 2 } }\n"
      "}\n"
      ".card .title { d: 3 }\n"
      "a, b { .dark & { e: 4 } }\n";
  struct Place {
    std::string selector, written;
  };
  const std::vector<Place> expected = {
      {".card .title", "& .title"}, {".card > p", "> p"}, {".dark a, .dark b", ".dark &"}};
  const std::vector<TNestedRulePlace> places = NestedRulePlaces(sheet);
  ASSERT_EQ(places.size(), expected.size());
  for (size_t i = 0; i < places.size(); ++i) {
    SCOPED_TRACE(expected[i].selector);
    EXPECT_EQ(places[i].Selector, expected[i].selector);
    EXPECT_EQ(places[i].Start, sheet.find(expected[i].written + " {"));
    EXPECT_EQ(places[i].Open, places[i].Start + expected[i].written.size() + 1);
  }
  EXPECT_TRUE(NestedRulePlaces("h1 { a: b }\n@media print { p { c: d } }").empty());
}

TEST(Selectors, CommentsInANestedSelectorAreReadAsNothingByTheListAndThePlaces) {
  // ".a/**/.b" is one compound, as CSS reads it: the list and the places give the same selector.
  const struct {
    const char* sheet;
    const char* selector;
  } cases[] = {
      {".x { .a/**/.b { c: d } }", ".x .a.b"},
      {".x { .a /* c */ .b { c: d } }", ".x .a .b"},
      {".x { /* { */ &/* } */.y { c: d } }", ".x.y"},
      {".x { e: f; /* a; b */ > p { c: d } }", ".x > p"},
      {".x { .a//**/*.b*/ { c: d } }", ".x .a"},
  };
  for (const auto& c : cases) {
    TStringList list;
    ASSERT_TRUE(ExtractSelectors(c.sheet, list)) << c.sheet;
    EXPECT_EQ(list.Get(list.Count() - 1), c.selector) << c.sheet;
    const std::vector<TNestedRulePlace> places = NestedRulePlaces(c.sheet);
    ASSERT_EQ(places.size(), 1u) << c.sheet;
    EXPECT_EQ(places[0].Selector, c.selector) << c.sheet;
    EXPECT_EQ(std::string(c.sheet).at(places[0].Open), '{') << c.sheet;
  }
}

TEST(Selectors, ExpandedSelectorsPastTheirBoundAreKeptAsWritten) {
  // A chain of "& &" doubles the expanded selector at each level: past a bound the rule's selector
  // is kept as written, and so are those of the rules in it, each read once.
  std::string chain = "a";
  for (int level = 0; level < 30; ++level) chain += " { & &";
  chain += " { color: red" + std::string(31, '}');
  TStringList list;
  ASSERT_TRUE(ExtractSelectors(chain, list));
  ASSERT_EQ(list.Count(), 31);
  EXPECT_EQ(list.Get(1), "a a");
  EXPECT_EQ(list.Get(2), "a a a a");
  EXPECT_EQ(list.Get(30), "& &");
  for (int i = 0; i < list.Count(); ++i) EXPECT_LE(list.Get(i).size(), 1024u) << i;
  EXPECT_EQ(NestedRulePlaces(chain).back().Selector, "& &");
  EXPECT_EQ(SelectorOfRuleAtEnd(chain.substr(0, chain.find("color"))), "& &");

  // A deep chain of descendants grows by a level at each: past the bound each is written with "&"
  // put in front, so it is not read as a selector of the top.
  std::string deep;
  for (int level = 0; level < 1000; ++level) deep += ".level-" + std::to_string(level) + " {\n";
  deep += std::string(1000, '}');
  TStringList levels;
  ASSERT_TRUE(ExtractSelectors(deep, levels));
  ASSERT_EQ(levels.Count(), 1000);
  EXPECT_EQ(levels.Get(2), ".level-0 .level-1 .level-2");
  EXPECT_EQ(levels.Get(999), "& .level-999");
  for (int i = 0; i < levels.Count(); ++i) EXPECT_LE(levels.Get(i).size(), 1024u) << i;
  // A list: each selector without "&" gets one.
  EXPECT_EQ(levels.Get(999).substr(0, 2), "& ");
  std::string listed = deep;
  listed.replace(listed.find(".level-998 {"), 12, ".p, &.q, .r {");
  TStringList listedLevels;
  ExtractSelectors(listed, listedLevels);
  EXPECT_EQ(listedLevels.Get(998), "& .p, &.q, & .r");
}

// The flat reading of a sheet as text: each run of declarations as "selector{declarations}", each
// at-rule's block read as "<head>" to "</>"; those of @font-face and @keyframes are passed over;
// an at-rule's statement as "<head;>".
std::vector<std::string> FlatRules(const std::string& sheet) {
  struct TReader : TFlatRuleReader {
    std::vector<std::string> out;
    void Declarations(const std::string& selector, std::string_view text) override {
      out.push_back(selector + "{" + Trim(text) + "}");
    }
    bool AtBlock(std::string_view head) override {
      if (head.rfind("@font-face", 0) == 0 || head.rfind("@keyframes", 0) == 0) return false;
      out.push_back("<" + std::string(head) + ">");
      return true;
    }
    void AtBlockEnd() override { out.push_back("</>"); }
    void AtStatement(std::string_view text) override { out.push_back("<" + std::string(text) + ";>"); }
  } reader;
  ReadFlatRules(sheet, reader);
  return reader.out;
}

TEST(Selectors, ASheetReadFlatGivesEachRuleItsOwnDeclarationsInTheOrderWritten) {
  const struct {
    const char* sheet;
    std::vector<std::string> rules;
  } cases[] = {
      {".b1 { & .t { color: green; } color: purple; }\n.b2 { color: red; }\n"
       ".b4 { color: teal; &:hover { color: red; } border: 2px solid black; }\n.b5 { color: red; }",
       {".b1 .t{color: green;}", ".b1{color: purple;}", ".b2{color: red;}", ".b4{color: teal;}",
        ".b4:hover{color: red;}", ".b4{border: 2px solid black;}", ".b5{color: red;}"}},
      {".c { a: 1; @media print { b: 2; & .t { c: 3 } } d: 4 }",
       {".c{a: 1;}", "<@media print>", ".c{b: 2;}", ".c .t{c: 3}", "</>", ".c{d: 4}"}},
      {"@import url(a.css); @charset \"x\";\n@layer a, b;\nh1 { a: b }",
       {"<@import url(a.css);>", "<@charset \"x\";>", "<@layer a, b;>", "h1{a: b}"}},
      {"@layer base { p { a: b } } @media print { @layer c; }", {"<@layer base>", "p{a: b}", "</>", "<@media print>", "<@layer c;>", "</>"}},
      {"@font-face { font-family: x }\n@keyframes k { from { a: b } to { a: c } }\np { c: d }", {"p{c: d}"}},
      {".card { & .t { x: 1 } @font-face { y: 2 } z: 3 }", {".card .t{x: 1}", ".card{z: 3}"}},
      {"@media screen { @media (min-width: 1px) { p { a: b } } q { c: d } }",
       {"<@media screen>", "<@media (min-width: 1px)>", "p{a: b}", "</>", "q{c: d}", "</>"}},
      {".x { .a/**/.b { c: 1/**/2 } }", {".x .a.b{c: 1    2}"}},
      {"h1 { content: \"}\"; color: red }", {"h1{content: \"}\"; color: red}"}},
      {"a { .x& { color: lime } }", {"a.x{color: lime}"}},
      {"h1 { color: red", {"h1{color: red}"}},
      {"@media print { p { color: red", {"<@media print>", "p{color: red}", "</>"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FlatRules(c.sheet), c.rules) << c.sheet;
}

}  // namespace
