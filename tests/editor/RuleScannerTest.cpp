// The style-sheet editor's rule logic without a window: the scans around the caret, rule tracking,
// the foldable rule blocks and lines, brace completion, the property names a definition gives the
// lexer (however many), and validation as ":" and ";" are typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/SysUtils.h"
#include "core/StyleDefs.h"
#include "editor/CodeTemplates.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/Regions.h"
#include "editor/SchemeBuilder.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"

namespace {

// A text with the caret marked by "|" (taken out).
struct Sheet {
  TTextStore store;
  TTextDocument doc{store};
  int32_t caret = 0;
  explicit Sheet(std::string text) {
    const size_t bar = text.find('|');
    if (bar != std::string::npos) {
      caret = static_cast<int32_t>(bar);
      text.erase(bar, 1);
    }
    doc.SetText(text);
  }
  TRuleScanner Scanner() const { return TRuleScanner(store); }
};

std::string Range(const TTextStore& store, int32_t start, int32_t end) { return StoredRange(store, start, end - start); }

}  // namespace

TEST(RuleScanner, CaretInsideRuleCountsBracesOnly) {
  struct Case {
    const char* text;
    bool inside;
  } cases[] = {
      {"a { color: red; }|\rb { }", false},          // between two rules
      {"a { color: red; }\r|b { }", false},          // before the next selector
      {"a { color: |red; }", true},
      {"a { color: red; |}", true},                  // on the closing brace
      {"a { color: red; }\r|", false},
      {"/* { */ a|", true},                          // a brace in a comment counts like any other
      {"a { content: \"}\"; |}", false},              // and so does one in a string
      {"@media print {\r  p { b: |c; }\r}", true},    // the inner block
      {"@media print {\r  p { b: c; }\r|}", false},   // between the inner and the outer "}"
      {"{|a}", false},                               // the "{" at offset 0 is never looked at
      {"x{|a}", true},
      {"a {|", true},                                // an unclosed rule at the end
      {"|", false},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    EXPECT_EQ(s.Scanner().CaretInsideRule(s.caret), c.inside) << c.text;
  }
}

TEST(RuleScanner, FindsTheRuleAroundTheCaret) {
  struct Case {
    const char* text;
    bool found;
    const char* rule;  // from "{" to "}"
    const char* body;  // between them, as found
  } cases[] = {
      {"h1 { color: |red; }", true, "{ color: red; }", " color: red; "},
      {"a {}\rh1 {\r  margin: 0;|\r}\r", true, "{\r  margin: 0;\r}", "\r  margin: 0;\r"},
      {"h1 { x: y; |}", true, "{ x: y; }", " x: y; "},
      {"h1 { x: |y", false, "", ""},                     // no "}" before the end
      {"a { b: |c; d { e: f }", false, "", ""},         // another "{" comes first
      {"a { b: c }| d", false, "", ""},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    int32_t start = -1, end = -1;
    std::string body;
    ASSERT_EQ(s.Scanner().FindRuleAt(s.caret, start, end, body), c.found) << c.text;
    if (!c.found) continue;
    EXPECT_EQ(Range(s.store, start, end + 1), c.rule) << c.text;
    EXPECT_EQ(body, c.body) << c.text;
  }
}

// CSS nesting: the rule at the caret is the one whose own declarations hold it, before or after
// the rules nested in it; its body holds only its own declarations. A caret in a nested rule's
// selector, or between a nested rule's "}" and its parent's, stands in no rule, as between two rules.
TEST(RuleScanner, TheRuleAtTheCaretAmongNestedRulesIsTheOneWhoseDeclarationsHoldIt) {
  const char* const card =
      ".card {\r  container-type: inline-size;\r  padding: 1em;\r  & .title {\r    font-weight: bold;\r  }\r"
      "  &:hover { color: red }\r  @media (min-width: 40em) {\r    padding: 2em;\r  }\r  margin: 0\r}\r";
  struct Case {
    const char* at;  // the caret stands this many characters into the first place of this text
    int skip;
    const char* rule;    // the rule's first line ("" when none)
    const char* body;    // its own declarations, trimmed
  } cases[] = {
      {"padding: 1em", 3, ".card {", "container-type: inline-size;\r  padding: 1em;\r  margin: 0"},
      {"padding: 1em", 13, ".card {", "container-type: inline-size;\r  padding: 1em;\r  margin: 0"},  // after its ";"
      {"container-type", 5, ".card {", "container-type: inline-size;\r  padding: 1em;\r  margin: 0"},
      {"font-weight", 2, "  & .title {", "font-weight: bold;"},
      {"color: red", 4, "  &:hover {", "color: red"},
      {"padding: 2em", 1, "  @media (min-width: 40em) {", "padding: 2em;"},
      // After the nested rules: the parent's own declarations again, all of them.
      {"margin: 0", 2, ".card {", "container-type: inline-size;\r  padding: 1em;\r  margin: 0"},
      {"& .title", 2, "", ""},       // in a nested rule's selector
      {"\r  &:hover", 0, "", ""},    // right after a nested rule's "}"
  };
  for (const Case& c : cases) {
    const std::string text = card;
    const size_t at = text.find(c.at);
    ASSERT_NE(at, std::string::npos) << c.at;
    Sheet s(text.substr(0, at + c.skip) + "|" + text.substr(at + c.skip));
    int32_t start = -1, end = -1;
    std::string body;
    const bool found = s.Scanner().FindRuleAt(s.caret, start, end, body);
    EXPECT_EQ(s.Scanner().CaretInsideRule(s.caret), *c.rule != 0) << c.at;
    ASSERT_EQ(found, *c.rule != 0) << c.at;
    if (!found) continue;
    const std::string all = Range(s.store, 0, s.Scanner().Length());
    const size_t lineStart = all.rfind('\r', start) == std::string::npos ? 0 : all.rfind('\r', start) + 1;
    EXPECT_EQ(all.substr(lineStart, start + 1 - lineStart), c.rule) << c.at;
    EXPECT_EQ(all[end], '}') << c.at;
    EXPECT_EQ(Trim(body), c.body) << c.at;
    // The rule's "}" is its own, past the nested rules, for the tracker too.
    int32_t open = -1, close = -1;
    ASSERT_TRUE(s.Scanner().RuleAround(s.caret, s.caret, s.caret, open, close)) << c.at;
    EXPECT_EQ(open, start) << c.at;
    EXPECT_EQ(close, end) << c.at;
  }
  // Inside an @media block at the top, after its rules, no rule as before; and a rule's own
  // "}" after nested rules ends no declaration.
  for (const char* text : {"@media print {\r  p { b: c; }\r  q: r|\r}", "a { & b { } |}", "a { & b { } }\rc|"}) {
    Sheet s(text);
    EXPECT_FALSE(s.Scanner().CaretInsideRule(s.caret)) << text;
  }
  // Right after a declaration's ";" that a nested rule follows: among the declarations still.
  for (const char* text : {"a { & b { } x: 1;|\r  & c { } }", "a { x: 1;| & c { } }"}) {
    Sheet s(text);
    int32_t open = -1;
    EXPECT_TRUE(s.Scanner().CaretInsideRule(s.caret, &open)) << text;
    EXPECT_EQ(open, 2) << text;
  }
  // Moving from the parent's declarations into a nested rule enters that rule.
  Sheet s("a { x: 1; & b { y: 2 } }");
  TRuleTracker tracker;
  EXPECT_EQ(tracker.Check(s.Scanner(), 6, 6, 6), TRuleTracker::rcEntered);
  EXPECT_EQ(tracker.RuleEnd, 23);
  EXPECT_EQ(tracker.Check(s.Scanner(), 17, 17, 17), TRuleTracker::rcEntered);
  EXPECT_EQ(tracker.RuleStart, 14);
}

TEST(RuleScanner, SelectorPropertyAndDeclarationAtTheCaret) {
  struct Case {
    const char* text;
    const char* selector;  // "" when none is found
    const char* property;
    const char* name;      // the declaration with SkipBack
    const char* value;
  } cases[] = {
      {"h1, h2 { color|: red }", "h1, h2", "color", "color", "red"},
      {"/* head */ h1 { font-size:| 2em;", "h1", "font-size", "font-size", "2em"},
      {"a {}\r  p.note  { margin: 1px  2px;|\r}", "p.note", "", "margin", "1px  2px"},  // no name after the ";"
      {"a {}\r  p.note  { margin: 1px  2px|;\r}", "p.note", "margin", "margin", "1px  2px"},
      {"a { /* x */ col|or: red }", "a", "color", "color", "red"},
      // A value keeps its own colons.
      {"a { background: url(http://x.org/a.png);|", "a", "", "background", "url(http://x.org/a.png)"},
      {"a { color: ;|", "a", "", "", ""},                  // no value
      {"a { color: red }\rb|", "", "", "", ""},           // outside any rule
      // The first rule of a media block: its selector ends at the block's "{".
      {"@media print {\r  p { color: b|lack; }\r}", "p", "color", "color", "black"},
      // The first of a rule's own declarations after a rule nested in it begins after that rule.
      {"a { & b { c: d }\r  col|or: red; }", "a", "color", "color", "red"},
      {"a { & b { c: d } color: red;| }", "a", "", "color", "red"},
      {"a { & b { c: d } x: 1; color: r|ed }", "a", "color", "color", "red"},
      // Statements before the first rule are no part of its selector; a ";" in a quote or bracket is.
      {"@charset \"UTF-8\";\r@import url(a.css);\r@layer base, x;\r:root { --a: 1|px }", ":root", "--a", "--a", "1px"},
      {"@import 'a;b.css';\ra[title=';'] { co|lor: red }", "a[title=';']", "color", "color", "red"},
      {"@media print {\r  @import x; p { color: b|lack; }\r}", "p", "color", "color", "black"},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    const TRuleScanner scanner = s.Scanner();
    std::string selector, property, name, value;
    EXPECT_EQ(scanner.GetSelectorAt(s.caret, selector), *c.selector != 0) << c.text;
    EXPECT_EQ(selector, c.selector) << c.text;
    EXPECT_EQ(scanner.GetPropertyAt(s.caret, property), *c.property != 0) << c.text;
    EXPECT_EQ(property, c.property) << c.text;
    int32_t start = -1, end = -1;
    EXPECT_EQ(scanner.GetDeclarationAt(s.caret, true, name, value, start, end), *c.name != 0) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// In a rule nested in a style rule the selector is the one the selector tree and the sheet preview
// list, its parents' selectors put in, never the declarations before it; a rule at the top or in an
// at-rule's block gives its selector as written; a caret in no rule gives none.
TEST(RuleScanner, TheSelectorOfANestedRuleIsTheOneTheSelectorTreeLists) {
  const std::string sheet = ReadWholeFile(FixturePath("sheets/nesting.css"));
  ASSERT_FALSE(sheet.empty());
  struct Case {
    const char* at;  // the caret stands this many characters into the first place of this text
    int skip;
    const char* selector;  // "" when none is found
  } cases[] = {
      {"font-weight: bold", 3, ".card .title"},
      {"color: var(--accent)", 3, ".card:hover"},
      {"margin: 0;", 3, ".card > p"},
      {"background: #222", 3, ".dark .card"},
      {"padding: 2em", 3, ".card"},  // an @media block inside a rule holds that rule's declarations
      {"padding: 1em", 3, ".card"},
      {"container-type", 0, ".card"},
      {"opacity", 3, "nav a span, nav button span"},
      {"color: inherit", 3, "nav a, nav button"},
      {"margin-block", 3, ":where(h1, h2)"},                // in an at-rule's block at the top
      {"font-size: 1.5em", 3, ".card .title"},              // written so, in a container query
      {"margin: var(--gap)", 3, ":is(.alert, .notice) p"},
      {"& .title", 3, ""},    // in a nested rule's selector
      {"\n\nnav a", 0, ""},   // between two rules
  };
  for (const Case& c : cases) {
    const size_t at = sheet.find(c.at);
    ASSERT_NE(at, std::string::npos) << c.at;
    Sheet s(sheet.substr(0, at + c.skip) + "|" + sheet.substr(at + c.skip));
    std::string selector;
    EXPECT_EQ(s.Scanner().GetSelectorAt(s.caret, selector), *c.selector != 0) << c.at;
    EXPECT_EQ(selector, c.selector) << c.at;
  }
  // Among a parent's own declarations after its nested rules; rules nested in nested rules and in an
  // @media block inside a rule; comments and statements before the parent; a parent in an @media
  // block at the top; braces in comments nest nothing.
  const struct {
    const char* text;
    const char* selector;
  } inline_cases[] = {
      {"a { & b { x: 1 } y: |2; }", "a"},
      {".a { .b { .c { x: |1 } } }", ".a .b .c"},
      {".a { @media print { & .b { x: |1 } } }", ".a .b"},
      {"@import url(x.css);\r/* c */ .a { > p { x: |1 } }", ".a > p"},
      {"@layer a, b;\r.a { > p { x: |1 } }", ".a > p"},
      {"@media print {\r  .a { &:hover { x: |1 } }\r}", ".a:hover"},
      {"@media print {\r  .a { x: 1 }\r  .b { y: |2 }\r}", ".b"},
      {".a { /* { */ & .b { x: |1 } }", ".a .b"},
      {"p { } .a, .b { & + & { x: |1 } }", ".a + .a, .b + .b"},
  };
  for (const auto& c : inline_cases) {
    Sheet s(c.text);
    std::string selector;
    EXPECT_TRUE(s.Scanner().GetSelectorAt(s.caret, selector)) << c.text;
    EXPECT_EQ(selector, c.selector) << c.text;
  }
}

TEST(RuleScanner, DeclarationBoundsRunFromItsFirstCharacterPastItsSemicolon) {
  Sheet s("a {\r  color : red;\r  margin: 0|;\r}");  // the caret before the ";"
  std::string name, value;
  int32_t start = 0, end = 0;
  ASSERT_TRUE(s.Scanner().GetDeclarationAt(s.caret, false, name, value, start, end));
  EXPECT_EQ(Range(s.store, start, end), "margin: 0;");
  // With SkipBack the caret may stand after the ";" and the line break.
  Sheet after("a {\r  color : red;\r|  margin: 0;\r}");
  ASSERT_TRUE(after.Scanner().GetDeclarationAt(after.caret, true, name, value, start, end));
  EXPECT_EQ(name, "color");
  EXPECT_EQ(Range(after.store, start, end), "color : red;");
}

TEST(RuleScanner, ForwardSearchesAgreeWithTheTextAcrossLines) {
  // From every place, within every range: the scans go a line at a time, and a line's end, an empty
  // line and the text's end are where they could go wrong.
  const Sheet s("a {\r\r  b: 1;\r}\r\r@media x {\r c { d: 2 } }\r}");
  const std::string text = Range(s.store, 0, s.store.TextLength());
  const int32_t length = static_cast<int32_t>(text.size());
  for (const char c : {'{', '}', ';', '\r', 'q'})
    for (int32_t from = -1; from <= length + 1; ++from) {
      const size_t at = text.find(c, static_cast<size_t>(std::max(from, 0)));
      const int32_t expected = at == std::string::npos ? -1 : static_cast<int32_t>(at);
      ASSERT_EQ(s.Scanner().FindForward(from, c), expected) << c << " from " << from;
      for (int32_t to = from; to <= length + 1; ++to) {
        const bool inside = expected >= 0 && expected < to;
        ASSERT_EQ(s.Scanner().FindIn(from, to, c), inside ? expected : -1) << c << " " << from << "-" << to;
        ASSERT_EQ(s.Scanner().RangeHolds(from, to, c), inside) << c << " " << from << "-" << to;
      }
    }
  // Back from every caret of plain rules over several lines: inside a rule when the nearest brace
  // before the caret (a "}" at the caret is the rule's own) is a "{" past the first character.
  const Sheet plain("a {\r\r  b: 1;\r}\r\rc {\r d: 2;\r}\r");
  const std::string rules = Range(plain.store, 0, plain.store.TextLength());
  for (int32_t caret = 0; caret <= static_cast<int32_t>(rules.size()); ++caret) {
    int32_t p = caret < static_cast<int32_t>(rules.size()) && rules[static_cast<size_t>(caret)] == '}' ? caret - 1 : caret;
    p = std::min(p, static_cast<int32_t>(rules.size()) - 1);
    while (p >= 1 && rules[static_cast<size_t>(p)] != '{' && rules[static_cast<size_t>(p)] != '}') --p;
    int32_t open = -1;
    EXPECT_EQ(plain.Scanner().CaretInsideRule(caret, &open), p >= 1 && rules[static_cast<size_t>(p)] == '{') << caret;
  }
}

TEST(RuleScanner, FindsTheNextFoldableRuleBlock) {
  struct Case {
    const char* text;
    bool blankLines;
    const char* fold;  // the span folded, "" when none
  } cases[] = {
      {"|a {\r  b: c;\r}\rd {}\r", false, "{\r  b: c;\r}"},
      {"|a {\r  b: c;\r}\rd {}\r", true, " {\r  b: c;\r}\r"},
      // The "{" on a line of its own: the selector line stays, the line break after it is folded.
      {"|h1\r{\r  b: c;\r}\rp {}", true, "\r{\r  b: c;\r}\r"},
      {"a {}\r|d { e: f }", false, "{ e: f }"},
      // A media block never folds as a whole; the rule inside it does.
      {"|@media print {\r  p { b: c; }\r}\r", false, "{ b: c; }"},
      {"|@media print {\r  p { b: c; }\r}\r", true, " { b: c; }\r"},
      {"|a { b: c", false, ""},
      {"a { b: c }|", false, ""},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    int32_t start = -1, end = -1;
    const bool found = s.Scanner().FindFoldableRule(s.caret, c.blankLines, start, end);
    EXPECT_EQ(found, *c.fold != 0) << c.text;
    if (found) { EXPECT_EQ(Range(s.store, start, end), c.fold) << c.text; }
  }
}

TEST(RuleFolding, CollapseAllFoldsEveryInnermostRuleWithTheLineEndsAfterIt) {
  struct Case {
    const char* text;
    bool blankLines;
    std::vector<std::string> folds;  // the text of each region, in order
    const char* after;               // the text once folded
  } cases[] = {
      {"a { x: 1 }\rb { y: 2 }\r", false, {"{ x: 1 }", "{ y: 2 }"}, "a { x: 1 }\rb { y: 2 }\r"},
      // With blank lines the line breaks after a rule go too, the text's last ones as well: the last
      // rule is one row like the others.
      {"a { x: 1 }\r\rb { y: 2 }\r\r", true, {" { x: 1 }\r\r", " { y: 2 }\r\r"}, "a { x: 1 }\r\rb { y: 2 }\r\r"},
      // A text that ends at a rule's "}" gets a line end, which the fold takes.
      {"a { x: 1 }\rb {\r y: 2\r}", true, {" { x: 1 }\r", " {\r y: 2\r}\r"}, "a { x: 1 }\rb {\r y: 2\r}\r"},
      // The block of an at-rule holds another brace: only the rule inside it folds. Without blank
      // lines no fold takes a line end: one is added after the last.
      {"@media print {\r  p { c: d }\r}\rq{}", false, {"{ c: d }", "{}"}, "@media print {\r  p { c: d }\r}\rq{}\r"},
      {"no rules here\r", false, {}, "no rules here\r"},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    EXPECT_EQ(CollapseAllRules(s.doc, c.blankLines), static_cast<int32_t>(c.folds.size())) << c.text;
    EXPECT_EQ(Range(s.store, 0, s.store.TextLength()), c.after);
    const TEdObjectList& items = s.store.Regions()->Items;
    ASSERT_EQ(items.Count(), c.folds.size()) << c.text;
    for (size_t i = 0; i < items.Count(); ++i) {
      EXPECT_EQ(Range(s.store, items[i]->Start(), items[i]->End()), c.folds[i]) << c.text;
      EXPECT_LE(items[i]->End(), s.store.TextLength()) << c.text;
      EXPECT_TRUE(items[i]->TopLevel());
      EXPECT_EQ(items.FindAt(items[i]->Start()), items[i]);
      EXPECT_EQ(items.IndexOf(items[i]), static_cast<int>(i));
    }
  }
}

TEST(RuleTracker, ReportsEnteringAndLeavingRules) {
  Sheet s("a { x: 1 }\rb { y: 2 }\r");
  const TRuleScanner scanner = s.Scanner();
  TRuleTracker tracker;
  struct Step {
    int32_t caret;
    TRuleTracker::TChange change;
    int32_t start, end;
  } steps[] = {
      {0, TRuleTracker::rcNone, -1, -1},     // outside, never inside: nothing
      {5, TRuleTracker::rcEntered, 2, 9},
      {7, TRuleTracker::rcNone, 2, 9},       // moving inside the same rule
      {15, TRuleTracker::rcEntered, 13, 20},  // straight into the next rule: no exit between
      {21, TRuleTracker::rcExited, 13, 20},  // the bounds stay after leaving
      {22, TRuleTracker::rcNone, 13, 20},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(tracker.Check(scanner, step.caret, step.caret, step.caret), step.change) << step.caret;
    EXPECT_EQ(tracker.RuleStart, step.start) << step.caret;
    EXPECT_EQ(tracker.RuleEnd, step.end) << step.caret;
  }
}

TEST(RuleTracker, TypingInsideARuleIsNoNewEntry) {
  Sheet s("a { x: 1 }");
  TRuleTracker tracker;
  EXPECT_EQ(tracker.Check(s.Scanner(), 5, 5, 5), TRuleTracker::rcEntered);
  // The "}" moves as text is typed: the "{" stayed, so it is the same rule.
  s.doc.Insert(5, "123");
  EXPECT_EQ(tracker.Check(s.Scanner(), 8, 8, 8), TRuleTracker::rcNone);
  Sheet t("a { x: 1 }");
  TRuleTracker other;
  EXPECT_EQ(other.Check(t.Scanner(), 5, 5, 5), TRuleTracker::rcEntered);
  // The selector edited moves both braces: the rule is entered again with its new bounds.
  t.doc.Insert(0, "div.");
  EXPECT_EQ(other.Check(t.Scanner(), 9, 9, 9), TRuleTracker::rcEntered);
  EXPECT_EQ(other.RuleStart, 6);
  EXPECT_EQ(other.RuleEnd, 13);
  // A whole rule selected counts as that rule.
  TRuleTracker fresh;
  EXPECT_EQ(fresh.Check(t.Scanner(), 6, 6, 14), TRuleTracker::rcEntered);
  EXPECT_EQ(fresh.RuleStart, 6);
  EXPECT_EQ(fresh.RuleEnd, 13);
  // A rule left open runs to the end of the text.
  Sheet open("a { x: 1");
  TRuleTracker tail;
  EXPECT_EQ(tail.Check(open.Scanner(), 6, 6, 6), TRuleTracker::rcEntered);
  EXPECT_EQ(tail.RuleEnd, 8);
}

TEST(BraceCompletion, TheBarMarksTheCaret) {
  struct Case {
    const char* pattern;
    const char* text;
    int32_t caret;
  } cases[] = {
      {"\r\t|\r}", "\r\t\r}", 2},
      {"}", "}", -1},
      {"|}", "}", 0},
      {"a|b|c", "ab|c", 1},  // only the first bar
  };
  for (const Case& c : cases) {
    const TBraceCompletion b = BraceCompletionText(c.pattern);
    EXPECT_EQ(b.Text, c.text);
    EXPECT_EQ(b.CaretAt, c.caret);
  }
}

TEST(RuleScanner, ATypedBraceTakesThePlaceOfTheCompletedOne) {
  // "|" the caret, "}" at the end the completed brace; what is erased before the caret steps over
  // it, or nothing at all.
  struct Case {
    const char* text;
    bool overtyped;
    const char* erased;
  } cases[] = {
      {"a {\r\tx: 1;|\r}", true, ""},            // the brace goes up under the declaration
      {"a {\r\tx: 1;|  \r}", true, "  "},        // with the blanks after the caret
      {"a {\r\tx: 1; \t|\r}", true, " \t"},      // and before it
      {"a {\r\tx: 1;|\r\r  }", true, "\r"},      // and the blank lines before the brace's line
      {"a {\r\tx: 1;\r\t|\r}", true, "\t\r"},    // a line of blanks goes whole
      {"a {\r\t|\r  }", true, "\t\r"},           // the brace keeps its own indentation
      {"a { x: 1;| }", true, ""},                  // on the caret's line: only stepped over
      {"a {\r\tx: |1;\r}", false, ""},            // text between: a brace of its own
      {"a {\r\tx: 1;|\r/* c */\r}", false, ""},
  };
  for (const Case& c : cases) {
    Sheet s(c.text);
    const int32_t brace = static_cast<int32_t>(StoredRange(s.store, 0, s.Scanner().Length()).rfind('}'));
    TBraceOvertype o;
    ASSERT_EQ(ClosingBraceOvertype(s.Scanner(), s.caret, brace, o), c.overtyped) << c.text;
    if (!c.overtyped) continue;
    EXPECT_EQ(StoredRange(s.store, o.EraseStart, o.EraseEnd - o.EraseStart), c.erased) << c.text;
  }
  // The brace must still be there.
  Sheet s("a {\r\t|\r)");
  TBraceOvertype o;
  EXPECT_FALSE(ClosingBraceOvertype(s.Scanner(), s.caret, s.Scanner().Length() - 1, o));
  EXPECT_FALSE(ClosingBraceOvertype(s.Scanner(), s.caret, s.Scanner().Length(), o));
}

namespace {

std::string DefinitionWith(const TempDir& dir, int properties) {
  std::string def = "[definition]\nversion=1.5\n\n[known types]\n\n";
  for (int i = 0; i < properties; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "prop-%03d", i);
    def += std::string("[") + name + "]\nvalue=red|green\n\n";
  }
  return dir.Write("many.def", def);
}

// The kinds of the text's characters as the memo colours them.
struct Coloured {
  TSourceMemoParser parser{nullptr};
  TSM_Settings settings;
  TMemoModel model;
  Coloured() {
    LoadStyleSheetScheme(parser);
    model.SetSettings(&settings);
    model.SetParser(&parser);
  }
  void Show(std::string_view text) {
    model.SetText(text);
    model.RescanAll();
  }
  uint8_t KindAt(int32_t offset) const {
    int32_t start = 0;
    const TLineNode* node = model.GetLineAtOffset(offset, &start);
    const uint8_t* tokens = node ? model.LineTokens(node) : nullptr;
    return tokens ? tokens[offset - start] : 255;
  }
  int32_t Find(const std::string& what) const {
    return static_cast<int32_t>(StoredRange(model.Store(), 0, model.TextLength()).find(what));
  }
};

}  // namespace

TEST(PropertyKeywords, HundredsOfPropertiesColourAsPropertiesAndLeaveOtherStylesAlone) {
  TempDir dir;
  TkqStyleDefinition definition(nullptr);
  ASSERT_TRUE(definition.LoadFromFile(DefinitionWith(dir, 300)));
  ASSERT_EQ(definition.PropertyCount(), 300);

  Coloured c;
  std::array<uint8_t, 256> before{};
  for (int kind = 0; kind < 256; ++kind) before[static_cast<size_t>(kind)] = c.parser.Settings().TokenStyle(kind);
  SetPropertyKeywords(c.parser.Settings(), &definition);
  // No kind beyond the property kinds changed its style: property numbers past a byte wrapped onto
  // plain text and the other kinds once.
  for (int kind = 0; kind < 256; ++kind) {
    if (kind == kStylePropertyKind || kind == kPropertyLinkKind || kind == kUnknownPropertyLinkKind) continue;
    EXPECT_EQ(c.parser.Settings().TokenStyle(kind), before[static_cast<size_t>(kind)]) << kind;
  }
  EXPECT_EQ(c.parser.Settings().TokenStyle(kStylePropertyKind), cssStyleProperties);

  c.Show("a {\r  prop-000: red;\r  prop-156: red;\r  prop-299: green;\r  prop-300: red;\r}\r");
  for (const char* name : {"prop-000", "prop-156", "prop-299"}) {
    const int32_t at = c.Find(name);
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(c.KindAt(at + i), kStylePropertyKind) << name;
  }
  EXPECT_EQ(c.KindAt(c.Find("prop-300")), ctkUnknownProperty);
  EXPECT_EQ(c.KindAt(c.Find("a {")), ctkSelector);

  // And they validate.
  EXPECT_TRUE(ValidateDeclarationText(definition, "prop-299", "green").Valid);
  EXPECT_FALSE(ValidateDeclarationText(definition, "prop-299", "blue").Valid);
  EXPECT_TRUE(ValidatePropertyName(definition, nullptr, "prop-250").Valid);

  // No definition: no property names at all.
  SetPropertyKeywords(c.parser.Settings(), nullptr);
  c.Show("a { prop-000: red; }");
  EXPECT_EQ(c.KindAt(c.Find("prop-000")), ctkUnknownProperty);
}

TEST(PropertyKeywords, ANameGivenTwiceIsNoDuplicate) {
  TempDir dir;
  const std::string file = dir.Write("twice.def",
                                     "[definition]\nversion=1.5\n\n[known types]\n\n[color]\nvalue=red\n\n"
                                     "[Color]\nvalue=blue\n\n[margin]\nvalue=0\n");
  TkqStyleDefinition definition(nullptr);
  ASSERT_TRUE(definition.LoadFromFile(file));
  Coloured c;
  EXPECT_NO_THROW(SetPropertyKeywords(c.parser.Settings(), &definition));
  c.Show("a { color: red; margin: 0 }");
  EXPECT_EQ(c.KindAt(c.Find("color")), kStylePropertyKind);
  EXPECT_EQ(c.KindAt(c.Find("margin")), kStylePropertyKind);
}

TEST(CollapsibleLines, OnlyRuleHeadsFold) {
  TempDir dir;
  Coloured c;
  c.Show(
      "h1 { }\r"
      ".note, p { }\r"
      "#main { }\r"
      "/* c */ a { }\r"
      "\r"
      "@media screen {\r"
      "  p { }\r"
      "  em {\r"
      "  color: red;\r"
      "  }\r"
      "}\r"
      "@font-face { }\r"
      // A selector list over several lines: only the line that the "{" follows heads the rule.
      "html,\r"
      "body,\r"
      "p {\r"
      "}\r"
      "ul,\r"
      "ol\r"
      "\r"
      "{ }\r"
      // Words typed with no "{" after them head nothing.
      "hello\r"
      "world\r");
  const bool expected[] = {true,  true,  true,  false, false, false, true,  true,  false, false, false, true,
                           false, false, true,  false, false, true,  false, false, false, false};
  const TLineNode* node = c.model.Store().FirstNode();
  for (size_t i = 0; i < std::size(expected); ++i, node = node->Next()) {
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(IsCollapsibleRuleLine(node, c.model.LineTokens(node)), expected[i]) << "line " << i << ": " << node->View();
  }
}

TEST(Validation, PropertiesAndDeclarationsAgainstTheShippedDefinition) {
  TkqStyleDefinition definition(nullptr);
  ASSERT_TRUE(definition.LoadFromFile(FixturePath("../../data/cssdefs/CSS Level 2.def")));

  TValidationReport r = ValidatePropertyName(definition, nullptr, "colour");
  EXPECT_TRUE(r.Report);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Property, "colour");
  EXPECT_EQ(r.ErrorText, "Property colour does not exist in this definition.");
  r = ValidatePropertyName(definition, nullptr, "color");
  EXPECT_TRUE(r.Report && r.Valid);
  EXPECT_EQ(r.ErrorText, "");

  // A name the auto-replace table rewrites with its ":" is not reported.
  TAutoReplace table;
  table.AddMacro("colr:", "", false, "color:");
  EXPECT_FALSE(ValidatePropertyName(definition, &table, "colr").Report);
  EXPECT_TRUE(ValidatePropertyName(definition, &table, "colour").Report);

  r = ValidateDeclarationText(definition, "color", "nosuchcolour");
  EXPECT_TRUE(r.Report);
  EXPECT_FALSE(r.Valid);
  EXPECT_FALSE(r.ErrorText.empty());
  EXPECT_EQ(r.Value, "nosuchcolour");
  EXPECT_TRUE(ValidateDeclarationText(definition, "color", "#00f").Valid);
}

TEST(Links, UrlAndPropertyOfAClickedToken) {
  std::string url;
  EXPECT_TRUE(UrlOfToken("url(\"images/back.gif\")", url));
  EXPECT_EQ(url, "images/back.gif");
  EXPECT_TRUE(UrlOfToken("url( 'a b.png' )", url));
  EXPECT_FALSE(UrlOfToken("url()", url));
  EXPECT_EQ(PropertyOfToken(" font-size: "), "font-size");
}

// New Selector's place: after the outermost style rule around the caret, so that the new selector is
// no descendant of it, among the rules of the at-rule blocks that hold it and indented as they are;
// after a statement the caret stands in the middle of; otherwise at the caret, on a line of its own.
TEST(RuleScanner, ANewRuleGoesWhereItsSelectorMeansWhatItSays) {
  struct Case {
    const char* text;  // "|" the caret
    const char* result;  // the text with the rule ".new" in its place, its body one tab in
  } cases[] = {
      // In a rule nested in a rule, one or two levels deep, or in an @media block inside one: after
      // the outer rule.
      {".card {\r  & .title {\r    x: |1;\r  }\r}\r", ".card {\r  & .title {\r    x: 1;\r  }\r}\r\r.new {\r\t\r}\r\r"},
      {".a { .b { .c { x: |1 } } y: 2 }\rp { }", ".a { .b { .c { x: 1 } } y: 2 }\r\r.new {\r\t\r}\r\rp { }"},
      {".card {\r  @media (x) {\r    padding: |2em;\r  }\r}\r",
       ".card {\r  @media (x) {\r    padding: 2em;\r  }\r}\r\r.new {\r\t\r}\r\r"},
      {".a {\r  & .b| { }\r}", ".a {\r  & .b { }\r}\r\r.new {\r\t\r}\r"},  // in a nested rule's selector
      {".a { & .b { } |}", ".a { & .b { } }\r\r.new {\r\t\r}\r"},            // after a nested rule
      // Inside the at-rule blocks that hold the rule, indented as their rules.
      {"@media print {\r  .a {\r    & b { x: |1 }\r  }\r}\r",
       "@media print {\r  .a {\r    & b { x: 1 }\r  }\r\r  .new {\r  \t\r  }\r\r}\r"},
      {"@layer base {\r    :where(h1) { m|: 0; }\r}", "@layer base {\r    :where(h1) { m: 0; }\r\r    .new {\r    \t\r    }\r\r}"},
      // On a line between two rules of an @media block: there, indented as they are (blanks before
      // the caret give way); an empty block's rule one level in.
      {"@media print {\r  .a { x: 1 }\r|\r  .b { y: 2 }\r}", "@media print {\r  .a { x: 1 }\r  .new {\r  \t\r  }\r\r  .b { y: 2 }\r}"},
      {"@media print {\r  .a { x: 1 }\r     |\r  .b { }\r}", "@media print {\r  .a { x: 1 }\r  .new {\r  \t\r  }\r\r  .b { }\r}"},
      {"@media print {\r|\r}", "@media print {\r\t.new {\r\t\t\r\t}\r\r}"},
      {"@supports (x) { @media print {\r    .a { }\r  |\r} }", "@supports (x) { @media print {\r    .a { }\r    .new {\r    \t\r    }\r\r} }"},
      // At the top: between rules at the caret, after a rule on its line apart from it.
      {"a { }\r|\rb { }", "a { }\r.new {\r\t\r}\r\rb { }"},
      {"a { }|", "a { }\r\r.new {\r\t\r}\r"},
      {"|", ".new {\r\t\r}\r"},
      // In the middle of a statement: after it (a selector's rule, an at-rule's block or statement).
      {".ab|c { x: 1 }\r", ".abc { x: 1 }\r\r.new {\r\t\r}\r\r"},
      {"@media pr|int {\r  a { }\r}\r", "@media print {\r  a { }\r}\r\r.new {\r\t\r}\r\r"},
      {"@import url(a.css)|;\rb { }", "@import url(a.css);\r\r.new {\r\t\r}\r\rb { }"},
      {".x|", ".x\r\r.new {\r\t\r}\r"},
      // A block of declarations that is an at-rule's is a rule: after it.
      {"@font-face { font-family: |x; }", "@font-face { font-family: x; }\r\r.new {\r\t\r}\r"},
      // Braces in comments and strings count for nothing.
      {".a { /* } */ & b { x: |1 } content: \"}\" }\rc { }", ".a { /* } */ & b { x: 1 } content: \"}\" }\r\r.new {\r\t\r}\r\rc { }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Sheet s(c.text);
    const TNewRulePlace place = s.Scanner().NewRulePlace(s.caret, "\t");
    const std::string all = Range(s.store, 0, s.Scanner().Length());
    ASSERT_LE(place.From, place.To);
    const std::string rule = std::string(place.Apart ? "\r\r" : "") + place.Indent + ".new {\r" + place.Indent + "\t\r" +
                             place.Indent + "}\r";
    EXPECT_EQ(all.substr(0, static_cast<size_t>(place.From)) + rule + all.substr(static_cast<size_t>(place.To)), c.result);
  }
}
