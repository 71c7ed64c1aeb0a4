// What the selector tree lists: kinds, shown texts, and when a new sheet changes the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "app/inspector/SelectorTreeModel.h"
#include "app/preview/CssPreviewPages.h"
#include "core/Selectors.h"
#include "editor/RuleScanner.h"
#include "classlib/SysUtils.h"
#include "editor/StoreTextSource.h"
#include "editor/TextStore.h"

namespace {

std::string Joined(const TStringList& list) {
  std::string s;
  for (int i = 0; i < list.Count(); ++i) s += (i ? "|" : "") + list.Get(i);
  return s;
}

TEST(SelectorTreeModel, KindsAndShownTexts) {
  const std::pair<const char*, int> kinds[] = {
      {"p", selkind::Element},        {"div p", selkind::Element},   {"p.note", selkind::Class},
      {".a #b", selkind::Class},      {"#main", selkind::ID},        {"div#main > p", selkind::ID},
      {"a:hover", selkind::Element},  {"h1,\r\nh2", selkind::Element},
  };
  for (const auto& [text, kind] : kinds) EXPECT_EQ(SelectorKind(text), kind) << text;
  EXPECT_EQ(SelectorDisplayText("\th1,\r\n\th2 "), "h1, h2");
  EXPECT_EQ(SelectorDisplayText("a\tb"), "a b");
  EXPECT_EQ(SelectorDisplayText("\r\n"), "");
  // A line break between two compound selectors is a combinator, as a blank is.
  EXPECT_EQ(SelectorDisplayText(".menu\r\n.item"), ".menu .item");
  EXPECT_EQ(SelectorDisplayText("ul\n\n\tli"), "ul li");
}

TEST(SelectorTreeModel, ASelectorWrittenOverLinesIsTheOneWrittenOnOne) {
  // One selector however its white space is written; the first one written is the one kept, to
  // jump to.
  TkqSelectorCache cache;
  EXPECT_EQ(cache.Update(".menu\n.item { }\n.menu .item { }\n.MENU\t.ITEM { }\np { }\n", false),
            TkqSelectorChange::Changed);
  EXPECT_EQ(Joined(cache.Selectors()), ".menu\n.item|p");
}

TEST(SelectorTreeModel, SelectorsAreSortedWithoutDuplicatesIgnoringCase) {
  TkqSelectorCache cache;
  const std::string sheet = "P { color: red }\n/* b { } */\n.note { }\n#main{}\np { margin: 0 }\nA:hover { }\n";
  EXPECT_EQ(cache.Update(sheet, false), TkqSelectorChange::Changed);
  EXPECT_EQ(Joined(cache.Selectors()), "#main|.note|A:hover|P");
  EXPECT_TRUE(cache.ReadFrom(sheet));
}

TEST(SelectorTreeModel, SelectorsOfEveryAlphabetAreSortedAndMatchedAsTheLocaleComparesThem) {
  // Accented and other letters in the program's UTF-8, the same in capitals, hyphens, and a name
  // that is no well-formed UTF-8 (kept from a sheet read byte for byte).
  const std::vector<std::string> selectors = {
      ".Z\xC3\xBCrich", ".Zz", ".Zurich", ".Z\xC3\x9CRICH", ".\xC3\x89" "cole", ".eclat", ".Ecole", ".ecole",
      ".stra\xC3\x9F" "e", ".strasse", ".co-op", ".coop", ".\xE6\x97\xA5\xE6\x9C\xAC", "#\xC3\xA9t\xC3\xA9",
      "#\xC3\x89T\xC3\x89", ".x\xE9y", ".X\xE9Y", "p",
  };
  std::string sheet;
  for (const std::string& s : selectors) sheet += s + " { }\n";
  // What AnsiCompareText makes of them: sorted, the first of equal ones (in the sheet's order) kept.
  std::vector<std::string> expected = selectors;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
  expected.erase(std::unique(expected.begin(), expected.end(),
                             [](const std::string& a, const std::string& b) { return AnsiSameText(a, b); }),
                 expected.end());
  TkqSelectorCache cache;
  ASSERT_EQ(cache.Update(sheet, false), TkqSelectorChange::Changed);
  EXPECT_EQ(cache.Selectors().ToVector(), expected);
#ifdef _WIN32
  // Accented capitals match by the locale: one selector each.
  const std::vector<std::string> listed = cache.Selectors().ToVector();
  for (const char* name : {"#\xC3\xA9t\xC3\xA9", ".Z\xC3\xBCrich"})
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const std::string& s) { return AnsiSameText(s, name); }), 1)
        << name;
#endif
}

TEST(SelectorTreeModel, OnlyAChangedSetOfSelectorsChangesTheList) {
  TkqSelectorCache cache;
  std::string sheet = "p { color: red }\n.a { }";
  ASSERT_EQ(cache.Update(sheet, false), TkqSelectorChange::Changed);
  // The same text, or typing inside a declaration: unchanged.
  EXPECT_EQ(cache.Update(sheet, false), TkqSelectorChange::Unchanged);
  sheet = "p { color: blue; margin: 0 }\n.a { }";
  EXPECT_EQ(cache.Update(sheet, false), TkqSelectorChange::Unchanged);
  EXPECT_TRUE(cache.ReadFrom(sheet));
  // Forced, or a rule added or renamed: changed.
  EXPECT_EQ(cache.Update(sheet, true), TkqSelectorChange::Changed);
  EXPECT_EQ(cache.Update(sheet + "\nh1 { }", false), TkqSelectorChange::Changed);
  EXPECT_EQ(cache.Update("p { }\n.b { }\nh1 { }", false), TkqSelectorChange::Changed);
  EXPECT_EQ(Joined(cache.Selectors()), ".b|h1|p");
  // No rules at all: nothing listed.
  EXPECT_EQ(cache.Update("/* only a comment */", false), TkqSelectorChange::NoSelectors);
  EXPECT_EQ(cache.Selectors().Count(), 0);
  EXPECT_EQ(cache.Update("", false), TkqSelectorChange::NoSelectors);
}

// The cache knows the text it last read by a print, not a copy: a text of the same length that
// differs anywhere (in one byte, at its start, in its middle, in its last bytes) is read again.
TEST(SelectorTreeModel, ATextOfTheSameLengthThatDiffersIsReadAgain) {
  std::string sheet;
  for (int i = 0; i < 40; ++i) sheet += ".c" + std::to_string(100 + i) + " { color: red }\n";
  const struct {
    size_t at;
    char to;
    const char* gone;  // the selector that the change renames
  } cases[] = {{1, 'x', ".c100"}, {sheet.size() / 2 - 14, '7', nullptr}, {sheet.size() - 18, '9', ".c139"},
               {sheet.size() - 4, 'x', nullptr}};
  for (const auto& c : cases) {
    TkqSelectorCache cache;
    ASSERT_EQ(cache.Update(sheet, false), TkqSelectorChange::Changed);
    std::string other = sheet;
    ASSERT_NE(other[c.at], c.to);
    other[c.at] = c.to;
    EXPECT_FALSE(cache.ReadFrom(other)) << c.at;
    EXPECT_EQ(cache.Update(other, false), c.gone ? TkqSelectorChange::Changed : TkqSelectorChange::Unchanged) << c.at;
    EXPECT_TRUE(cache.ReadFrom(other)) << c.at;
    if (c.gone) {
      EXPECT_EQ(Joined(cache.Selectors()).find(std::string(c.gone) + "|"), std::string::npos) << c.at;
    }
    EXPECT_FALSE(cache.ReadFrom(sheet)) << c.at;
  }
  TkqSelectorCache cache;
  EXPECT_FALSE(cache.ReadFrom("")) << "an empty cache was read from no text";
}

// Once the tree has taken the selectors the cache lets its list go; a new sheet is still told apart
// by the list's print: a selector renamed (one for one, so the count stays), or written in other
// letters, changes it; a changed declaration does not.
TEST(SelectorTreeModel, AfterTheListIsLetGoAChangeOfSelectorsIsStillTold) {
  TkqSelectorCache cache;
  ASSERT_EQ(cache.Update("p { }\n.a { }\n#b { }", false), TkqSelectorChange::Changed);
  cache.ReleaseSelectors();
  EXPECT_EQ(cache.Selectors().Count(), 0);
  const struct {
    const char* sheet;
    TkqSelectorChange result;
    const char* selectors;  // listed when changed
  } steps[] = {
      {"p { }\n.a { }\n#b { }", TkqSelectorChange::Unchanged, ""},
      {"p { color: red }\n.a { }\n#b { }", TkqSelectorChange::Unchanged, ""},
      {"p { color: red }\n.c { }\n#b { }", TkqSelectorChange::Changed, "#b|.c|p"},
      {"P { color: red }\n.c { }\n#b { }", TkqSelectorChange::Changed, "#b|.c|P"},
      {"P { color: red }\n.c { }\n#b { }\n#b { }", TkqSelectorChange::Unchanged, ""},
      {"P { color: red }\n.c { }\n#b, i { }", TkqSelectorChange::Changed, "#b, i|.c|P"},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(cache.Update(step.sheet, false), step.result) << step.sheet;
    EXPECT_EQ(Joined(cache.Selectors()), step.selectors) << step.sheet;
    cache.ReleaseSelectors();
  }
  // Forced, the list is there again for the tree to take.
  EXPECT_EQ(cache.Update(steps[std::size(steps) - 1].sheet, true), TkqSelectorChange::Changed);
  EXPECT_EQ(Joined(cache.Selectors()), "#b, i|.c|P");
}

TEST(SelectorTreeModel, AtRulesAndKeyframeStepsAreNoSelectorsButRulesInsideBlocksAre) {
  const struct {
    const char* sheet;
    const char* selectors;
  } cases[] = {
      {"@keyframes spinAround { from { transform: rotate(0) } 50% { opacity: .5 } to { transform: rotate(359deg) } }\n"
       ".button { }",
       ".button"},
      {"@-webkit-keyframes pulse { 0% { } 100% { } } a { }", "a"},
      {"@media screen and (min-width: 769px) { .column { } @media (hover) { a:hover { } } }", ".column|a:hover"},
      {"@supports (display: grid) { .grid { } } @supports not (gap: 1px) { .old { } }", ".grid|.old"},
      {"@container sidebar (min-width: 400px) { .card h2 { } }", ".card h2"},
      {"@layer reset, base;\n@layer base { html { } @layer inner { p { } } }", "html|p"},
      {"@charset \"UTF-8\";\n@import url(\"a.css\") screen;\n@namespace svg url(http://www.w3.org/2000/svg);\nbody { }", "body"},
      {"@custom-media --narrow (max-width: 30em);\n@media (--narrow) { .nav { } }", ".nav"},
      {"@font-face { font-family: \"X\"; src: url(x.woff) } @page :first { margin: 1in } h1 { }", "h1"},
      {"@property --x { syntax: '<length>'; inherits: false; initial-value: 0 } @counter-style thumbs { symbols: a } em { }",
       "em"},
      {"@scope (.card) to (.content) { img { } } @starting-style { .fade { } }", ".fade|img"},
      // An "@" inside a value, a quote or a comment begins nothing.
      {".logo { background: url(logo@2x.png) } .q { content: \"@media {\" } /* @keyframes x { from { } } */ .r { }",
       ".logo|.q|.r"},
      // An at-rule cut off by the end of the sheet takes nothing with it before it.
      {"p { } @media screen { h1 { }", "h1|p"},
      {"p { } @keyframes x { from {", "p"},
      {"@media print", ""},
  };
  for (const auto& c : cases) {
    TkqSelectorCache cache;
    cache.Update(c.sheet, false);
    EXPECT_EQ(Joined(cache.Selectors()), c.selectors) << c.sheet;
  }
}

// A list in the order the selectors were read (after an item that was there before).
std::string Read(const std::string& sheet, size_t pieceSize) {
  TStringList list;
  list.Add("(before)");
  if (pieceSize == 0) ExtractRuleSelectors(sheet, list);
  else ExtractRuleSelectorsInPieces(sheet, list, pieceSize);
  return Joined(list);
}

// The same of the editor's lines, read from them a piece at a time.
std::string ReadFromStore(const TTextStore& store, size_t pieceSize) {
  TStringList list;
  list.Add("(before)");
  ExtractRuleSelectorsInPieces(TStoreTextSource(store), list, pieceSize);
  return Joined(list);
}

// Read a piece at a time, a sheet gives the selectors it gives read whole, wherever the pieces would
// end: inside a comment, a quote, an at-rule's head or block, a rule, or after a "}" too many.
TEST(SelectorTreeModel, ASheetReadInPiecesGivesTheSelectorsOfTheWholeSheet) {
  const char* const sheets[] = {
      "a { } b { } c { }",
      "a { x } } b { } c { d { } e { }",
      "a { /* } b { */ } c { } /* d { } */ e { }",
      "a { content: \"} b {\" } c { } d { content: '}' } e { }",
      "*/ a { } b { } c { }",
      "a { } b { } */ c { } /* d { } */ e { }",
      "a { } */ b { } c { } */ d { }",
      "a { }/**/*/ b { }/ /* x */* c { }",
      "@media screen { a { } b { } } c { } @keyframes k { from { } to { } } d { }",
      "a { } @import url(x.css) b { } c { }; d { } @IMPORT e { } f { }",
      "a { } @media print { b { } c { } @media (x) { d { } } } e { }",
      "a { } @font-face { src: url(x) } b { } @page { } c { }",
      "a { } b@media { } @charset \"x\" c { } d { } ; e { }",
      "a { } @media (a: ) and (b) { c { } } /* @media x { */ d { }",
      "a { } \"unclosed } b { }\n c { } d { }",
      "p { } @media screen { h1 { }",
      "p { } @keyframes x { from {",
      "a, b { }\r\nc > d { }\r\n/* one\r\n*/ e { } f",
      // Nested rules: the blocks left open at a piece's end go on into the next piece.
      ".card { x: y; & .t { } @media (w) { z: 1; > p { } } .dark & { } } a { b { c: \"}\" } } d { }",
      // A comment left open takes a piece's last "}" though what is left of it ends in one.
      "'@x*\"@font-face}/*a@font-face}@import y@MEDIA@font-face'{ b ,@font-face};\n@supports\"\"\"/*/\"*/;a{'\n}@keyframes k;@MEDIA) b '",
      // A "*/" and no "/*": the comment the sheet begins with takes what the walk read before.
      "@keyframes k@keyframes k;{a}}(@supports@font-face,,,{*/a\"*'a;/@charset*{@supports{*}(@supports@import y@MEDIA@import y",
  };
  for (const std::string sheet : sheets) {
    const std::string whole = Read(sheet, 0);
    for (size_t piece = 1; piece <= sheet.size() + 1; ++piece) EXPECT_EQ(Read(sheet, piece), whole) << sheet << " in pieces of " << piece;
    // From the editor's lines (a line end there is one character and read as two).
    TTextStore store;
    store.SetText(sheet);
    const std::string text = store.GetText();
    const std::string wholeText = Read(text, 0);
    for (size_t piece = 1; piece <= text.size() + 1; ++piece)
      EXPECT_EQ(ReadFromStore(store, piece), wholeText) << sheet << " from the editor in pieces of " << piece;
  }
  // Sheets made of the bits where a piece's end matters most, at random (always the same ones).
  const char* const bits[] = {"a", " b ", "{", "{", "}", "}", "/*", "*/", "/", "*", "\"", "'", "\n", ";", "(", ")", "@",
                              "@media x", "@import y", "@MEDIA", "@font-face", "@charset", "@layer q;", ",", "@supports",
                              "@keyframes k", "@namespace z", "\\"};
  std::mt19937 random(7);
  for (int n = 0; n < 20000; ++n) {
    std::string sheet;
    const int count = 1 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) sheet += bits[random() % std::size(bits)];
    const std::string whole = Read(sheet, 0);
    for (size_t piece = 1; piece <= 16; ++piece) EXPECT_EQ(Read(sheet, piece), whole) << sheet << " in pieces of " << piece;
    if (n % 8 == 0) {
      TTextStore store;
      store.SetText(sheet);
      const std::string wholeText = Read(store.GetText(), 0);
      for (size_t piece = 1; piece <= 16; ++piece)
        EXPECT_EQ(ReadFromStore(store, piece), wholeText) << sheet << " from the editor in pieces of " << piece;
    }
  }
}

// One rule has one selector wherever it is read: the tree lists it, the jump finds the rule by it,
// the preview styles the rule's declarations by it and gives it a sample, and the caret in the rule
// reads it.
TEST(SelectorTreeModel, ANestedRuleHasOneSelectorInTheTreeTheJumpThePreviewAndAtTheCaret) {
  const struct {
    const char* sheet;
    const char* selector;
    const char* sample;  // the text of its sample in the preview's page
  } cases[] = {
      {"a {\n  .x& { color: red }\n}", "a.x", "Element a.x"},
      {".x { .a/**/.b { color: red } }", ".x .a.b", "Contextual .x .a.b"},
      {".x { .a /* c */ .b { color: red } }", ".x .a .b", "Contextual .x .a .b"},
      {"div { &.on/* c */:hover { color: red } }", "div.on:hover", "Element div.on:hover"},
      {"@media print { .m { /* { */ &/**/.n { color: red } } }", ".m.n", "Class m.n"},
      {".p { margin: 0; > q/**/ { color: red } }", ".p > q", "Child .p&gt;q"},
      {"a, b { .dark & { color: red } }", ".dark a, .dark b", "Contextual .dark a"},
      {"a.k { .x& { color: red } }", "a.x.k", "Element a.x.k"},
  };
  TPreviewPageInfo info;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    TStringList tree;
    ExtractRuleSelectors(c.sheet, tree);
    EXPECT_EQ(tree.ToVector().back(), c.selector);
    const std::vector<TNestedRulePlace> places = NestedRulePlaces(c.sheet);
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].Selector, c.selector);
    struct TReader : TFlatRuleReader {
      std::string selector;
      void Declarations(const std::string& s, std::string_view text) override {
        if (text.find("color: red") != std::string_view::npos) selector = s;
      }
      bool AtBlock(std::string_view) override { return true; }
      void AtBlockEnd() override {}
    } flat;
    ReadFlatRules(c.sheet, flat);
    EXPECT_EQ(flat.selector, c.selector);
    EXPECT_NE(SheetPreviewPage(c.sheet, "", info).find(std::string(c.sample) + "<"), std::string::npos);
    TTextStore store;
    store.SetText(c.sheet);
    std::string atCaret;
    ASSERT_TRUE(TRuleScanner(store).GetSelectorAt(static_cast<int32_t>(std::string(c.sheet).find("color")), atCaret));
    EXPECT_EQ(atCaret, c.selector);
  }
}

}  // namespace
