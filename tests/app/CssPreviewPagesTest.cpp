// The preview pages as text: their structure, the samples per selector, and escaping.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/inspector/SelectorTreeModel.h"
#include "app/preview/CssPreviewPages.h"
#include "app/preview/HtmlDocument.h"
#include "core/TextSource.h"
#include "editor/StoreTextSource.h"
#include "editor/TextStore.h"
#include "TestSupport.h"

namespace {

TPreviewPageInfo Info() {
  TPreviewPageInfo info;
  info.Dtd = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
  info.SampleText = "Sample Text";
  info.ImageURL = "file:///C|/Program Files/Marvane/IMG.gif";
  info.AnchorURL = "http://www.kellamy.com";
  return info;
}

// The lines of the body of a sheet preview.
std::vector<std::string> BodyLines(const std::string& sheet) {
  std::string page = SheetPreviewPage(sheet, "", Info());
  std::vector<std::string> lines;
  size_t at = page.find("<body>\r\n");
  EXPECT_NE(at, std::string::npos);
  at += 8;
  for (;;) {
    size_t end = page.find("\r\n", at);
    std::string line = page.substr(at, end - at);
    if (line == "</body></html>") break;
    lines.push_back(line);
    at = end + 2;
  }
  return lines;
}

TEST(CssPreviewPages, RulePreviewWrapsTheBlockBehindTheSampleClass) {
  struct Case {
    const char* text;
    const char* style;
  };
  const Case cases[] = {{"color: red", ".mvpreview{color: red}"},
                        {"{color: red}", ".mvpreview{color: red}"},
                        {"{ a: b", ".mvpreview{ a: b}"},
                        {"x: y }", ".mvpreview{x: y }"}};
  for (const Case& c : cases) {
    std::string page = RulePreviewPage(c.text, Info());
    EXPECT_EQ(page, Info().Dtd + "\r\n<html><head><title>Preview</title><style type=\"text/css\">" + c.style +
                        "</style></head><body><div class=\"mvpreview\">Sample Text</div></body></html>")
        << c.text;
  }
}

TEST(CssPreviewPages, SheetPreviewHasOneSamplePerSelector) {
  struct Case {
    const char* sheet;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"p.note { color: red } #top { x: y } .warn { z: w }",
       {"<p class=\"note\">Element p.note</p><br>", "<div id=\"top\">ID top</div><br>",
        "<div class=\"warn\">Class warn</div>"}},
      {"ul > li { }", {"<ul><li><ol><li>Child ul&gt;li</ol></ul><br>"}},
      {"a:hover { } a:link { }", {"<a href=\"http://www.kellamy.com\" target=\"_blank\">Element a:hover</a><br>"}},
      {"@page { } * { } p[title] { } @font-face { }", {}},
      {"h1 + p { }", {"<h1><p>Adjacent h1+p</p></h1><br>"}},
      {".warn em, td.x { }", {"<span class=\"warn\"><em>Contextual .warn em</em></span><br>",
                               "<table><tr><td class=\"x\">Element td.x</td></tr></table><br>"}},
      {"li.a { } select { } input.b { } img { } textarea { }",
       {"<ol><li class=\"a\">Element li.a</ol><br>", "<form><select><option>Element OPTION</option></select></form><br>",
        "<form><input value=\"Element INPUT\" class=\"b\">Element input.b</form><br>",
        "<img src=\"file:///C|/Program Files/Marvane/IMG.gif\" alt=\"image\">Element img<br>",
        "<form><textarea>Element textarea</textarea></form><br>"}},
      {"body { } html { }", {}},
      // At-rules have no samples; the rules inside @media and the like do.
      {"@custom-media --narrow (max-width: 30em);\np { }", {"<p>Element p</p><br>"}},
      {"@keyframes spin { from { x: 1 } 50% { x: 2 } to { x: 3 } } @media screen and (min-width: 1px) { h1 { } }"
       " @container card (min-width: 400px) { em { } } @layer base; @layer base { b { } }",
       {"<h1>Element h1</h1><br>", "<em>Element em</em><br>", "<b>Element b</b><br>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyLines(c.sheet), c.lines) << c.sheet;
}

TEST(CssPreviewPages, AnyRunOfWhiteSpaceBetweenCompoundsIsOneDescendantCombinator) {
  struct Case {
    const char* sheet;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {".menu\r\n.item { }",
       {"<span class=\"menu\"><span class=\"item\">Contextual .menu .item</span></span><br>"}},
      {"ul\tli { }", {"<ul><li><ol><li>Contextual ul li</ol></ul><br>"}},
      {"div\n\n  p { }", {"<div><p>Contextual div p</p></div><br>"}},
      // Beside another combinator white space is none: one sample, whatever is written.
      {"ul >\r\n\tli { } ul>li { }", {"<ul><li><ol><li>Child ul&gt;li</ol></ul><br>"}},
      {"h1 ~\tp { } h1~p { }", {"<h1><p>Sibling h1~p</p></h1><br>"}},
      {"h1\n+ p { }", {"<h1><p>Adjacent h1+p</p></h1><br>"}},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyLines(c.sheet), c.lines) << c.sheet;
  EXPECT_EQ(SheetPreviewKey(".menu\n.item:hover"), ".menu .item");
  EXPECT_EQ(SheetPreviewKey("a\t>\tb"), "a>b");
  // A blank before a pseudo-class ends the key with what came before it: no sample has a key that
  // ends in a blank.
  EXPECT_EQ(SheetPreviewKey("a :hover"), "a");
  EXPECT_EQ(SheetPreviewKey(".menu\n  ::before"), ".menu");
}

// A comma inside parentheses, brackets or quotes separates no selectors, and an escaped character
// (a blank, a point, a colon) is part of a name: the selector tree shows such a selector whole, and
// the preview gives it one sample, or none where it begins with a pseudo-class, never one for a
// piece of it.
TEST(CssPreviewPages, CommasInsideParenthesesAndEscapedCharactersMakeNoSamplesOfPieces) {
  struct Case {
    const char* sheet;
    std::vector<std::string> nodes;  // the tree's node texts, in its order
    std::vector<std::string> lines;  // the preview's samples
  };
  const Case cases[] = {
      {":is(h1,\n  h2) p { }", {":is(h1, h2) p"}, {"<h1><p>Contextual h1 p</p></h1><br>"}},
      {".button:not(.is-active, .is-selected) { }",
       {".button:not(.is-active, .is-selected)"},
       {"<div class=\"button\">Class button</div>"}},
      {"p:not(.x, .y), h1 { }",
       {"p:not(.x, .y), h1"},
       {"<p>Element p:not(.x, .y)</p><br>", "<h1>Element h1</h1><br>"}},
      {"a[title=\"x, y\"], em { }", {"a[title=\"x, y\"], em"}, {"<em>Element em</em><br>"}},
      {".a\\ .b { }", {".a\\ .b"}, {"<div class=\"a\\  b\">Class a\\ .b</div>"}},
      {".md\\:flex { }", {".md\\:flex"}, {"<div class=\"md\\:flex\">Class md\\:flex</div>"}},
      {"ul\\.x li { }", {"ul\\.x li"}, {"<ul><li><ol><li>Contextual ul\\.x li</ol></ul><br>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    TkqSelectorCache tree;
    ASSERT_EQ(tree.Update(c.sheet, true), TkqSelectorChange::Changed);
    std::vector<std::string> nodes;
    for (int i = 0; i < tree.Selectors().Count(); ++i) nodes.push_back(SelectorDisplayText(tree.Selectors().Get(i)));
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(BodyLines(c.sheet), c.lines);
  }
  // The preview following the caret finds the sample by the same key.
  EXPECT_EQ(SheetPreviewKey(".a\\ .b:hover"), ".a\\ .b");
  EXPECT_EQ(SheetPreviewKey("a[title='x > y'] >  b"), "a[title='x > y']>b");
}

// A list sample shows one text, the text of its option: the sample's own "Element OPTION" only where
// nothing else names the selector, and never before another sample's text.
TEST(CssPreviewPages, AListSampleShowsItsOwnSelectorsText) {
  const std::pair<const char*, const char*> cases[] = {
      {"select { }", "<form><select><option>Element OPTION</option></select></form><br>"},
      {"OPTION { }", "<form><select><option>Element OPTION</option></select></form><br>"},
      {"select.big { }", "<form><select class=\"big\"><option>Element select.big</option></select></form><br>"},
      {"select:focus { }", "<form><select><option>Element select:focus</option></select></form><br>"},
      {"select option { }", "<form><select><option>Contextual select option</option></select></form><br>"},
      {".select select { }",
       "<span class=\"select\"><form><select><option>Contextual .select select</option></select></form></span><br>"},
      {"form > select { }", "<form><form><select><option>Child form&gt;select</option></select></form></form><br>"},
  };
  for (const auto& [sheet, line] : cases) EXPECT_EQ(BodyLines(sheet), std::vector<std::string>{line}) << sheet;
  // One after the other, each with its own text.
  EXPECT_EQ(BodyLines("select option { } .select select { }"),
            (std::vector<std::string>{"<form><select><option>Contextual select option</option></select></form><br>",
                                      "<span class=\"select\"><form><select><option>Contextual .select select</option>"
                                      "</select></form></span><br>"}));
}

TEST(CssPreviewPages, AHugeSheetsPreviewStopsAtTheSampleLimitAndSaysHowManyItLeftOut) {
  // Six different selectors, one written twice; a limit of four.
  const std::string sheet = ".a { } .b { } .a { } .c { } .d { } .e { } .f { x: y }";
  struct Case {
    int limit;
    int samples;
    const char* note;  // nullptr: no note
  } cases[] = {
      {4, 4, "<hr><p>2 more selectors are not shown: the preview shows the first 4.</p>"},
      {5, 5, "<hr><p>1 more selector is not shown: the preview shows the first 5.</p>"},
      {6, 6, nullptr},
      {-1, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const std::string page = SheetPreviewPage(sheet, "", Info(), c.limit);
    int samples = 0;
    for (size_t at = page.find("Class "); at != std::string::npos; at = page.find("Class ", at + 1)) ++samples;
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(page.find("Class a", page.find("Class a") + 1), std::string::npos) << "a selector twice is one sample";
    if (c.note) EXPECT_NE(page.find(std::string(c.note) + "\r\n</body>"), std::string::npos);
    else EXPECT_EQ(page.find("not shown"), std::string::npos);
    // The samples shown are styled by the whole sheet, rules past the limit too.
    EXPECT_NE(page.find(".f { x: y }"), std::string::npos);
  }
  // The limit for a sheet's size: the full one up to a megabyte, then fewer, down to the least.
  EXPECT_EQ(SheetPreviewSampleLimit(0), kSheetPreviewSamples);
  EXPECT_EQ(SheetPreviewSampleLimit(1u << 20), kSheetPreviewSamples);
  EXPECT_EQ(SheetPreviewSampleLimit(2u << 20), kSheetPreviewSamples / 2);
  EXPECT_EQ(SheetPreviewSampleLimit(size_t{1} << 30), kSheetPreviewLeastSamples);
}

TEST(CssPreviewPages, TheBaseFolderAndTheSheetGoIntoTheHead) {
  std::string page = SheetPreviewPage("p { }", "C:\\My Site", Info());
  EXPECT_NE(page.find("<html><head><title>Preview</title>\r\n<base href=\"C:\\My Site\\\">\r\n"
                      "<style type=\"text/css\"><!--\r\np { }\r\n--></style>\r\n</head>\r\n<body>\r\n"),
            std::string::npos)
      << page;
  EXPECT_EQ(SheetPreviewPage("p { }", "", Info()).find("<base"), std::string::npos);
}

// A sheet cannot end the style element or add attributes and elements of its own.
TEST(CssPreviewPages, SheetTextAndSelectorsCannotInjectMarkup) {
  const char* const sheets[] = {
      "p { } </style><script>alert(1)</script><style>",
      "p { content: \"</STYLE><b>x</b>\" }",
      ".a\"onmouseover=\"alert(1) { }",
      "#x\"><script>alert(1)</script> { }",
      "p<script>alert(1)</script> { }",
      "a & b > c < d { }",
  };
  for (const char* sheet : sheets) {
    for (const std::string& page : {SheetPreviewPage(sheet, "C:\\x\"y", Info()), RulePreviewPage(sheet, Info())}) {
      preview::THtmlDocument doc;
      doc.Parse(page);
      // Whatever the sheet holds, the page has exactly one style element and no script.
      EXPECT_EQ(doc.StyleTexts().size(), 1u) << sheet;
      std::function<void(const preview::THtmlNode&)> walk = [&](const preview::THtmlNode& n) {
        if (n.IsElement()) {
          EXPECT_NE(n.Tag(), "script") << sheet;
          EXPECT_NE(n.Tag(), "b") << sheet;
          for (const auto& a : n.Attributes()) EXPECT_NE(a.first, "onmouseover") << sheet;
        }
        for (const auto& c : n.Children()) walk(*c);
      };
      walk(doc.Root());
    }
  }
  EXPECT_EQ(StyleElementText("a</style>b"), "a<\\/style>b");
  EXPECT_EQ(HtmlEscape("<a href=\"x\">&</a>"), "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}

TEST(CssPreviewPages, SampleTagsPutTheClassOnTheElementItNames) {
  struct Case {
    const char* element;
    const char* cls;
    const char* open;
    const char* close;
  };
  const Case cases[] = {
      {"TD", "c", "<table><tr><td class=\"c\">", "</td></tr></table>"},
      {"tr", "c", "<table><tr class=\"c\"><td>", "</td></tr></table>"},
      {"TH", "", "<table><tr><th>", "</th></tr></table>"},
      {"SELECT", "c", "<form><select class=\"c\"><option>", "</option></select></form>"},
      {"abbr", "", "<abbr>", "</abbr>"},
      {"#main", "ignored", "<div id=\"main\">", "</div>"},
      {"address", "c", "<address class=\"c\">", "</address>"},
  };
  for (const Case& c : cases) {
    std::string open, close;
    bool list = true;
    ASSERT_TRUE(SampleTags(c.element, c.cls, Info(), open, close, &list)) << c.element;
    EXPECT_EQ(open, c.open) << c.element;
    EXPECT_EQ(close, c.close) << c.element;
    EXPECT_EQ(list, c.element == std::string("SELECT")) << c.element;
  }
  std::string open, close;
  EXPECT_FALSE(SampleTags("", "x", Info(), open, close));
  EXPECT_FALSE(SampleTags("Body", "", Info(), open, close));
  EXPECT_EQ(PreviewImageURL("C:\\Program Files\\Marvane\\"), "file:///C|/Program Files/Marvane/IMG.gif");
}

// The file of a page gets a character-set tag in its head: a sheet page has room for it, so that a
// huge page is not copied to a bigger block to take a line.
TEST(CssPreviewPages, ASheetPageTakesATagInItsHeadWhereItIs) {
  std::string sheet;
  for (int i = 0; i < 2000; ++i) sheet += ".c" + std::to_string(i) + " { color: red }\r\n";
  std::string page = SheetPreviewPage(sheet, "", Info());
  const char* const before = page.data();
  const size_t head = page.find("<html><head>");
  ASSERT_NE(head, std::string::npos);
  page.insert(head + 12, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
  EXPECT_EQ(page.data(), before);
}

// A sheet read a piece at a time (from the editor's lines, or from a source of its text) makes the
// page its whole text makes: the sheet escaped in the head, and the samples. A "</" split between
// two pieces of the reading is escaped all the same.
TEST(CssPreviewPages, ASheetReadInPiecesMakesThePageOfItsWholeText) {
  std::string sheet = "@charset \"UTF-8\";\r\n/* a comment { } */\r\n";
  for (int i = 0; sheet.size() + 200 < kTextSourcePiece; ++i)
    sheet += ".c" + std::to_string(i) + ", p > a.x" + std::to_string(i % 7) + " { color: red; content: \"} {\" }\r\n" +
             (i % 500 == 0 ? "@media print { h1.m" + std::to_string(i) + " { } }\r\n" : "");
  // The "<" of a "</" as the last character of the first piece.
  sheet += ".q { content: \"";
  sheet.append(kTextSourcePiece - 1 - sheet.size(), 'x');
  sheet += "</style><script>x</script>\" }\r\n/* a comment\r\n over { the end } */ .last, h2 { }\r\n";
  ASSERT_EQ(sheet.substr(kTextSourcePiece - 1, 2), "</");

  std::unordered_map<std::string, int> marksWhole, marksPieces;
  const std::string whole = SheetPreviewPage(sheet, "C:\\site\\", Info(), 100000, &marksWhole);
  const std::string pieces = SheetPreviewPage(TStringTextSource(sheet), "C:\\site\\", Info(), 100000, &marksPieces);
  EXPECT_NE(pieces.find(StyleElementText(sheet)), std::string::npos);
  EXPECT_EQ(pieces.find("</style><script>"), std::string::npos);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(marksPieces, marksWhole);
  EXPECT_NE(pieces.find("Class c100"), std::string::npos);
  EXPECT_NE(pieces.find("Element h1.m500"), std::string::npos);
  EXPECT_NE(pieces.find("Element h2"), std::string::npos);

  TTextStore store;
  store.SetText(sheet);
  ASSERT_EQ(store.GetText(), sheet);
  EXPECT_EQ(SheetPreviewPage(TStoreTextSource(store), "C:\\site\\", Info(), 100000, &marksPieces), whole);
  EXPECT_EQ(marksPieces, marksWhole);
}

// A modern sheet: nested rules are listed and previewed with their parent's selector put in, the
// declarations before them never part of a selector; custom properties, @layer and container
// queries make no selectors of their own.
TEST(CssPreviewPages, NestedRulesAreListedAndPreviewedWithTheirParentsSelectorPutIn) {
  std::ifstream file(FixturePath("sheets/nesting.css"), std::ios::binary);
  ASSERT_TRUE(file);
  const std::string sheet((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  TkqSelectorCache tree;
  ASSERT_EQ(tree.Update(sheet, true), TkqSelectorChange::Changed);
  std::vector<std::string> nodes;
  for (int i = 0; i < tree.Selectors().Count(); ++i) nodes.push_back(SelectorDisplayText(tree.Selectors().Get(i)));
  const std::vector<std::string> expectNodes = {
      ".card", ".card .title", ".card > p", ".card:hover", ".dark .card", ".toc", ":is(.alert, .notice) p",
      ":is(.sidebar .links, footer > ul) .toc", ":root", ":where(h1, h2)", ":where(nav ul, .menu > ol) li",
      "nav a span, nav button span", "nav a, nav button"};
  EXPECT_EQ(nodes, expectNodes);
  // ".card:hover" shares the sample of ".card"; ":is()" and ":where()" have the sample of their
  // list's first selector, combinators and all, other selectors that begin with a pseudo-class none.
  const std::vector<std::string> expectLines = {
      "<h1>Element :where(h1, h2)</h1><br>",
      "<div class=\"card\">Class card</div>",
      "<span class=\"card\"><span class=\"title\">Contextual .card .title</span></span><br>",
      "<span class=\"card\"><p>Child .card&gt;p</p></span><br>",
      "<span class=\"dark\"><span class=\"card\">Contextual .dark .card</span></span><br>",
      "<nav><a href=\"http://www.kellamy.com\" target=\"_blank\">Contextual nav a</a></nav><br>",
      "<nav><button>Contextual nav button</button></nav><br>",
      "<nav><a href=\"http://www.kellamy.com\" target=\"_blank\"><span>Contextual nav a span</span></a></nav><br>",
      "<nav><button><span>Contextual nav button span</span></button></nav><br>",
      "<span class=\"alert\"><p>Contextual .alert p</p></span><br>",
      "<nav><ul><li><ol><li>Contextual nav ul li</ol></ul></nav><br>",
      "<div class=\"toc\">Class toc</div>",
      "<span class=\"sidebar\"><span class=\"links\"><span class=\"toc\">Contextual .sidebar .links .toc</span></span>"
      "</span><br>"};
  EXPECT_EQ(BodyLines(sheet), expectLines);
}

}  // namespace
