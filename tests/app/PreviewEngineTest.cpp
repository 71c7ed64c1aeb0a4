// The preview engine without a window: the document tree, the cascade and the box layout, with text
// measured by a fixed-pitch measurer (each character half the font size wide).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/preview/CssPreviewPages.h"
#include "app/preview/HtmlDocument.h"
#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "app/preview/MediaQueries.h"
#include "app/preview/PreviewLayout.h"
#include "app/preview/PreviewStyle.h"

using namespace preview;

namespace {

class TFixedMeasurer : public TTextMeasurer {
public:
  int TextWidth(const TPreviewFont& font, const std::string& text) override {
    return static_cast<int>(std::lround(font.Size / 2 * static_cast<float>(text.size()) * (font.Weight >= 600 ? 1.25f : 1.0f)));
  }
  TFontMetrics Metrics(const TPreviewFont& font) override {
    return {static_cast<int>(std::lround(font.Size * 0.8f)), static_cast<int>(std::lround(font.Size * 0.2f))};
  }
};

// The tree as text: elements by tag with their attributes, texts quoted.
std::string Tree(const THtmlNode& n) {
  if (n.IsText()) return "\"" + n.Text() + "\"";
  std::string s = n.Kind() == TNodeKind::nkDocument ? std::string("#") : n.Tag();
  for (const auto& a : n.Attributes()) s += " " + a.first + "=" + a.second;
  if (n.Children().empty()) return s;
  s += "(";
  for (size_t i = 0; i < n.Children().size(); ++i) s += (i ? " " : "") + Tree(*n.Children()[i]);
  return s + ")";
}

std::string BodyTree(const std::string& html) {
  THtmlDocument doc;
  doc.Parse(html);
  return Tree(*doc.Body());
}

TEST(PreviewHtml, ReadsTolerantlyAsTheBrowsersDo) {
  struct Case {
    const char* html;
    const char* body;
  };
  const Case cases[] = {
      {"<p>one<p>two", "body(p(\"one\") p(\"two\"))"},
      {"<ul><li>a<li>b</ul>", "body(ul(li(\"a\") li(\"b\")))"},
      {"<table><tr><td>1<td>2<tr><td>3</table>", "body(table(tr(td(\"1\") td(\"2\")) tr(td(\"3\"))))"},
      {"<p>a<div>b</div>", "body(p(\"a\") div(\"b\"))"},
      {"text</span>more", "body(\"text\" \"more\")"},
      {"<b>bold <i>both</b> after", "body(b(\"bold \" i(\"both\")) \" after\")"},
      {"<wibble x=1>odd</wibble>", "body(wibble x=1(\"odd\"))"},
      {"a<br>b</br>c", "body(\"a\" br \"b\" br \"c\")"},
      {"&lt;b&gt; &amp;amp; &#65;&#x42; &nbsp;&unknown; &", "body(\"<b> &amp; AB \xA0&unknown; &\")"},
      {"&; a&;b &#; &#x; <i title='&;'>", "body(\"&; a&;b &#; &#x; \" i title=&;)"},  // no name: no entity
      {"<a href='x.htm?a=1&amp;b=2' title=\"say &quot;hi&quot;\">l</a>",
       "body(a href=x.htm?a=1&b=2 title=say \"hi\"(\"l\"))"},
      {"<script>document.write('<p>')</script>safe", "body(\"safe\")"},
      {"<!-- <p>hidden</p> -->shown", "body(\"shown\")"},
      {"<select><option>one<option>two</select>", "body(select(option(\"one\") option(\"two\")))"},
      {"<input value=\"a\"><img src=x alt=pic>", "body(input value=a img src=x alt=pic)"},
      {"<p class=\"a  b\"", "body(p class=a  b)"},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyTree(c.html), c.body) << c.html;
}

// Elements left open are closed only up to the nearest one that holds them: a list item, a cell or
// a paragraph inside a table, a list or a definition list is not closed by what follows it there.
TEST(PreviewHtml, MisNestedMarkupClosesOnlyWhatItsScopeHolds) {
  struct Case {
    const char* html;
    const char* body;
  };
  const Case cases[] = {
      {"<ul><li>a<table><tr><td><li>b<li>c</table><li>d",
       "body(ul(li(\"a\" table(tr(td(li(\"b\") li(\"c\"))))) li(\"d\")))"},
      {"<p>a<table><tr><td>b<div>c</div></table><div>d", "body(p(\"a\") table(tr(td(\"b\" div(\"c\")))) div(\"d\"))"},
      {"<dl><dt>a<dd>b<dl><dt>c<dd>d</dl><dt>e", "body(dl(dt(\"a\") dd(\"b\" dl(dt(\"c\") dd(\"d\"))) dt(\"e\")))"},
      {"<table><tr><td>a<table><tr><td>b<tr><td>c</table>d<td>e<th>f<tr><th>g<td>h",
       "body(table(tr(td(\"a\" table(tr(td(\"b\")) tr(td(\"c\"))) \"d\") td(\"e\") th(\"f\")) tr(th(\"g\") td(\"h\"))))"},
      {"<select><option>a<b>b<option>c</select>", "body(select(option(\"a\" b(\"b\")) option(\"c\")))"},
      {"<b>a<i>b</b>c</i>d", "body(b(\"a\" i(\"b\")) \"c\" \"d\")"},
      {"<div><p>a</div>b</p>c", "body(div(p(\"a\")) \"b\" p \"c\")"},
      {"<p>a<b>b<i>c<form>d</form>e", "body(p(\"a\" b(\"b\" i(\"c\"))) form(\"d\") \"e\")"},
      {"<li>a<ul><li>b<b>c<li>d</ul>e<li>f", "body(li(\"a\" ul(li(\"b\" b(\"c\")) li(\"d\")) \"e\") li(\"f\"))"},
      {"<td>a<table><tr><td>b</table><td>c", "body(td(\"a\" table(tr(td(\"b\")))) td(\"c\"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(BodyTree(c.html), c.body) << c.html;

  // Thousands of elements left open, past the deepest, and as many stray end tags: a cell still
  // closes the one before it with all it holds, and the table ends where its end tag stands.
  constexpr int kOpen = 3000;
  std::string html = "<table><tr><td>";
  for (int i = 0; i < kOpen; ++i) html += "<b>";
  for (int i = 0; i < kOpen; ++i) html += "</x>";
  html += "<td>x</table>after";
  THtmlDocument doc;
  doc.Parse(html);
  const auto& body = doc.Body()->Children();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[1]->Text(), "after");
  const auto& row = body[0]->Children().at(0)->Children();
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(Tree(*row[1]), "td(\"x\")");
}

TEST(PreviewHtml, HeadPartsAreCollected) {
  THtmlDocument doc;
  doc.Parse("<!DOCTYPE html><html><head><title>T &amp; U</title><base href=\"file:///C|/site/\">"
            "<style type=\"text/css\"><!-- p { color: red } --></style></head><body bgcolor=\"#FF0000\">x"
            "<style>b{}</style></body></html>");
  EXPECT_EQ(doc.Title(), "T & U");
  EXPECT_EQ(doc.BaseHref(), "file:///C|/site/");
  ASSERT_EQ(doc.StyleTexts().size(), 2u);
  EXPECT_EQ(doc.StyleTexts()[0], "<!-- p { color: red } -->");
  EXPECT_EQ(doc.Body()->Attribute("bgcolor"), "#FF0000");
  EXPECT_EQ(Tree(*doc.Body()), "body bgcolor=#FF0000(\"x\" style)");
}

// ---- Cascade ----

// Every computed value of a style, as text (the custom properties by their values).
std::string Described(const TComputedStyle& s) {
  std::string d;
  auto add = [&](double v) { d += std::to_string(v) + " "; };
  auto length = [&](const TLength& l) { add(l.Unit), add(l.Value), add(l.Offset); };
  add(static_cast<int>(s.Display)), add(s.Color), add(s.Background), add(s.Font.Size), add(s.Font.Weight);
  add(s.Font.Italic);
  d += s.Font.Family + "|";
  for (const std::string& f : s.Font.FamilyList()) d += f + ",";
  add(static_cast<int>(s.TextAlign)), add(s.Decoration), add(static_cast<int>(s.Transform)), add(s.LineHeight);
  add(s.LineHeightScale), add(s.LetterSpacing), add(s.WordSpacing);
  for (int k = 0; k < 4; ++k) {
    length(s.Margin[k]), length(s.Padding[k]);
    add(s.Border[k].Width), add(static_cast<int>(s.Border[k].Style)), add(s.Border[k].Color), add(s.Border[k].ColorAlpha);
  }
  length(s.Width), length(s.Height);
  add(static_cast<int>(s.ListStyle)), add(static_cast<int>(s.WhiteSpace)), add(s.Behind), add(s.ColorAlpha);
  add(s.BackgroundAlpha), add(s.BackgroundIsColor);
  for (const TCustomProperties* c = s.Custom.get(); c; c = c->Inherited.get()) {
    std::vector<std::string> own;
    for (const auto& [name, value] : c->Own) own.push_back(name + "=" + (value ? *value : std::string("(none)")) + ";");
    std::sort(own.begin(), own.end());
    for (const std::string& o : own) d += o;
    d += "/";
  }
  return d;
}

// A page with its sheets, styled twice: by every rule of the sheets and by the rules limited to the
// page (as the preview styles its pages). Both must give every element the same style.
struct Styled {
  THtmlDocument doc;
  TStyleSheetSet styles, limited;
  explicit Styled(const std::string& html) {
    doc.Parse(html);
    limited.LimitTo(doc);
    for (const std::string& s : doc.StyleTexts()) styles.AddSheet(s), limited.AddSheet(s);
    styles.ComputeStyles(doc);
    limited.ComputeStyles(doc);
  }
  // The element with this id.
  const TComputedStyle& Of(const std::string& id) const {
    const THtmlNode* found = nullptr;
    std::function<void(const THtmlNode&)> walk = [&](const THtmlNode& n) {
      if (n.IsElement() && n.Attribute("id") == id) found = &n;
      for (const auto& c : n.Children()) walk(*c);
    };
    walk(doc.Root());
    EXPECT_TRUE(found) << id;
    static TComputedStyle none;
    if (!found) return none;
    EXPECT_EQ(Described(*limited.StyleOf(*found)), Described(*styles.StyleOf(*found)))
        << "#" << id << ": the rules limited to the page style it as all of them do";
    return *styles.StyleOf(*found);
  }
};

// The page's own rules of a set (the engine's sheet of defaults left out), by selector parts: "p",
// "div p", "#x", ".a.b" (a part's type, id and classes; combinators as written between parts).
std::vector<std::string> PageRules(const TStyleSheetSet& set) {
  std::vector<std::string> out;
  for (const TStyleRule& r : set.Rules()) {
    if (r.UserAgent) continue;
    std::string text;
    for (const TSelectorPart& p : r.Parts) {
      if (p.Combinator) text += p.Combinator == ' ' ? std::string(" ") : std::string(" ") + p.Combinator + " ";
      text += p.Type + (p.Id.empty() ? "" : "#" + p.Id);
      for (const std::string& c : p.Classes) text += "." + c;
    }
    out.push_back(text);
  }
  return out;
}

TEST(PreviewCascade, RulesLimitedToAPageAreThoseItsElementsCanMatch) {
  struct Case {
    const char* sheet;
    const char* page;
    std::vector<std::string> kept;
  };
  const Case cases[] = {
      {"p { color: red } h1 { color: red } td { color: red }", "<p>x</p>", {"p"}},
      {".a { } .b { } #x { } #y { } p.a { } p.b { } div.a { }", "<p id=x class=\"a c\">x</p>", {".a", "#x", "p.a"}},
      // Every part of a selector must find an element: the one it ends in and those it goes through.
      {"div p { } ul p { } #nav-1 a { } #nav-2 a { } .m > p { } .n > p { } h1 + p { } h2 + p { }",
       "<div id=nav-1 class=m><h1>h</h1><p>x</p><a href=x>l</a></div>",
       {"div p", "#nav-1 a", ".m > p", "h1 + p"}},
      // What the engine never matches goes; the universal selector and :root stay.
      {"* { } :root { } p[title] { } p:hover { } p::first-line { } p { }", "<p title=t>x</p>", {"*", "", "p"}},
      // Tags match whatever case the sheet writes them in; classes and ids only as written.
      {"P { } .A { } #X { } .a { }", "<p id=x class=a>x</p>", {"p", ".a"}},
      // The rules inside @media blocks as the others.
      {"@media screen { p { } h6 { } } @media print { .a { } .z { } }", "<p class=a>x</p>", {"p", ".a"}},
  };
  for (const Case& c : cases) {
    THtmlDocument doc;
    doc.Parse(std::string("<style>") + c.sheet + "</style>" + c.page);
    TStyleSheetSet set;
    set.LimitTo(doc);
    for (const std::string& s : doc.StyleTexts()) set.AddSheet(s);
    EXPECT_EQ(PageRules(set), c.kept) << c.sheet;
    // Without the limit, every rule the engine reads is kept.
    TStyleSheetSet all;
    for (const std::string& s : doc.StyleTexts()) all.AddSheet(s);
    EXPECT_GT(PageRules(all).size(), c.kept.size()) << c.sheet;
  }
}

TEST(PreviewCascade, ARuleThatALaterOneOfTheSameSelectorOverridesWhollyIsNotKept) {
  struct Case {
    const char* sheet;
    std::vector<std::string> kept;
    TColor color;  // of the paragraph (red 0x0000FF, green 0x008000, blue 0xFF0000)
  };
  const Case cases[] = {
      {"p { color: red } p { color: green }", {"p"}, 0x008000},
      {"p { color: red } .n { color: blue } p { color: green; margin: 0 }", {".n", "p"}, 0xFF0000},
      // Rules of one selector that take turns (as a sheet repeated over and over has them).
      {"p { color: red; margin: 0 } p { color: blue } p { color: green; margin: 1px } p { color: lime }", {"p", "p"},
       0x00FF00},
      // The earlier one still wins what the later one does not declare, or declares without its
      // importance.
      {"p { color: red; margin: 1px } p { color: green }", {"p", "p"}, 0x008000},
      {"p { color: red !important } p { color: green }", {"p", "p"}, 0x0000FF},
      {"p { color: red } p { color: green !important }", {"p", "p"}, 0x008000},
      {"p { --c: red } p { color: green }", {"p", "p"}, 0x008000},
      {"p { --c: red; color: var(--c) } p { --c: green; color: var(--c) }", {"p"}, 0x008000},
      // The same selector only: another one (even matching the same) keeps both.
      {"div p { color: red } div > p { color: green }", {"div p", "div > p"}, 0x008000},
      {"div p { color: red } div p { color: green }", {"div p"}, 0x008000},
      {".n.m { color: red } .n.m { color: green }", {".n.m"}, 0x008000},
      // In the same @media conditions only.
      {"@media screen { p { color: red } } @media screen { p { color: green } }", {"p"}, 0x008000},
      {"@media print { p { color: red } } p { color: green }", {"p", "p"}, 0x008000},
      {"p { color: red } @media screen { p { color: green } }", {"p", "p"}, 0x008000},
      {"@media screen { @media (min-width: 1px) { p { color: red } } } @media (min-width: 1px) { p { color: green } }",
       {"p", "p"}, 0x008000},
      // Each selector of a group on its own.
      {"p, .n { color: red } p { color: green }", {".n", "p"}, 0x0000FF},
  };
  for (const Case& c : cases) {
    // The paragraph's class makes .n stronger than p; in the @media cases it takes no part.
    const std::string page = std::string("<style>") + c.sheet + "</style><div><p id=p class=\"n m\">x</p></div>";
    Styled s(page);
    std::vector<std::string> kept = PageRules(s.styles);
    EXPECT_EQ(kept, c.kept) << c.sheet;
    EXPECT_EQ(s.Of("p").Color, c.color) << c.sheet;
  }
}

TEST(PreviewCascade, SpecificityOrderImportanceAndInheritance) {
  Styled s(R"(<style>
    p { color: red }
    .note { color: green }
    p.note { color: blue }
    #x { color: olive }
    div p { font-size: 20px }
    div > p { font-weight: bold }
    h1 + p { font-style: italic }
    p { color: purple !important }
    .late { color: gray }
    .late { color: navy }
    a:link { color: lime }
    a:hover { color: red }
    a:visited { color: maroon }
    em { color: inherit; text-decoration: underline }
    </style>
    <div><h1>h</h1><p id=a class=note>one</p><p id=b class=late><em id=e>em</em></p><span><p id=c>deep</p></span></div>
    <p id=d><a id=l href="#">link</a><a id=n>name</a></p>)");
  EXPECT_EQ(s.Of("a").Color, 0x800080) << "important beats specificity";
  EXPECT_EQ(s.Of("a").Font.Size, 20);
  EXPECT_EQ(s.Of("a").Font.Weight, 700) << "child of div";
  EXPECT_TRUE(s.Of("a").Font.Italic) << "adjacent to h1";
  EXPECT_FALSE(s.Of("b").Font.Italic);
  EXPECT_EQ(s.Of("c").Font.Weight, 400) << "a grandchild is no child";
  EXPECT_EQ(s.Of("c").Font.Size, 20) << "but a descendant";
  EXPECT_EQ(s.Of("e").Color, 0x800080) << "inherit takes the parent's";
  EXPECT_EQ(s.Of("e").Decoration, tdUnderline);
  EXPECT_EQ(s.Of("l").Color, 0x00FF00) << ":link; :hover and :visited do not apply";
  EXPECT_EQ(s.Of("n").Color, 0x800080) << "an anchor without href is no link";
  EXPECT_EQ(s.Of("l").Decoration, tdUnderline);
}

TEST(PreviewCascade, RulesThatNeedAnAncestorsIdOrClassApplyUnderThatAncestorOnly) {
  Styled s(R"(<style>
    #nav a { font-size: 11px }
    #other a { font-size: 99px }
    .menu > b { font-size: 12px }
    div.box span em { font-size: 13px }
    .side + p b { font-size: 14px }
    .outer .mid > i { font-size: 15px }
    #nav .item u { font-size: 17px }
    </style>
    <div id=nav><p><a id=a1 href="#">x</a></p><span class=item><u id=u1>u</u></span></div>
    <div><a id=a2>y</a></div>
    <div class=menu><b id=li1>one</b><span><b id=li2>two</b></span></div>
    <div class="x box"><span><em id=em1>em</em></span></div><div><span><em id=em2>em</em></span></div>
    <div class=side></div><p><b id=b1>b</b></p><p><b id=b2>b</b></p>
    <div class=outer><div class=mid><i id=i1>i</i></div><div><i id=i2>i</i></div></div>
    <div class=mid><i id=i3>i</i></div>)");
  const struct {
    const char* id;
    int size;
    const char* why;
  } cases[] = {
      {"a1", 11, "a link anywhere under #nav"},
      {"a2", 16, "no #nav above: the default"},
      {"li1", 12, "child of .menu"},
      {"li2", 16, "a grandchild of .menu is no child"},
      {"em1", 13, "under div.box, the other classes of the box aside"},
      {"em2", 16, "a div without the class"},
      {"b1", 14, "the p right after .side"},
      {"b2", 16, "a later p"},
      {"i1", 15, ".mid under .outer"},
      {"i2", 16, "under .outer but not .mid"},
      {"i3", 16, ".mid but not under .outer"},
      {"u1", 17, "under .item, itself under #nav"},
  };
  for (const auto& c : cases) EXPECT_EQ(s.Of(c.id).Font.Size, c.size) << c.id << ": " << c.why;
}

// A selector whose part fails at the nearest ancestor that could take it is tried at the ancestors
// further up, through child and adjacent combinators too; what fails up to the root fails at once.
TEST(PreviewCascade, SelectorsAreTriedAtEveryAncestorThatCouldMatch) {
  THtmlDocument doc;
  doc.Parse("<div class=a><div class=b><div class=x><h2 class=s></h2><div class=b><p class=c id=t>t</p></div></div>"
            "</div></div>");
  const THtmlNode* t = nullptr;
  std::function<void(const THtmlNode&)> find = [&](const THtmlNode& n) {
    if (n.IsElement() && n.Attribute("id") == "t") t = &n;
    for (const auto& c : n.Children()) find(*c);
  };
  find(doc.Root());
  ASSERT_NE(t, nullptr);
  const struct {
    const char* selector;
    bool matches;
  } cases[] = {
      {".a > .b .c", true},        // the nearer .b is no child of .a, the farther one is
      {".x > .b > .c", true},
      {".a > .b > .c", false},
      {".a .b .b .c", true},
      {".b .b .b .c", false},      // only two .b above
      {".s + .b .c", true},        // the nearer .b follows h2.s
      {".s + .b .b .c", false},
      {".a .s + .b > .c", true},
      {".z .a .b .c", false},      // nothing above .a is .z
      {"body .a .x .b .c", true},
      {"html > body > .a > .b > .x > .b > .c", true},
      {"html > .a .c", false},
  };
  for (const auto& c : cases) {
    std::vector<TSelectorPart> parts;
    int specificity = 0;
    ASSERT_TRUE(ParseSelector(c.selector, parts, specificity)) << c.selector;
    EXPECT_EQ(SelectorMatches(parts, *t), c.matches) << c.selector;
  }
}

// Rules are tried on an element only when its ancestors have the tags, ids and classes the rule asks
// of them; a part before "+" is a sibling and asks nothing of them.
TEST(PreviewCascade, RulesApplyWhereTheAncestorsTheyNeedAre) {
  Styled s(R"(<style>
    ul ol li { font-size: 11px }
    html > body ol > li { font-weight: bold }
    h2 + ul li { font-style: italic }
    div#m.k p { font-size: 13px }
    </style>
    <ul><li><ol><li id=a>a</li></ol></li></ul><ol><li id=b>b</li></ol>
    <h2>h</h2><ul><li id=c>c</li></ul>
    <div id=m class="j k"><section><p id=d>d</p></section></div><div class=k><p id=e>e</p></div>)");
  EXPECT_EQ(s.Of("a").Font.Size, 11);
  EXPECT_EQ(s.Of("b").Font.Size, 16) << "no ul above";
  EXPECT_EQ(s.Of("a").Font.Weight, 700);
  EXPECT_EQ(s.Of("b").Font.Weight, 700);
  EXPECT_TRUE(s.Of("c").Font.Italic) << "the h2 is the list's sibling, no ancestor";
  EXPECT_FALSE(s.Of("a").Font.Italic);
  EXPECT_EQ(s.Of("d").Font.Size, 13) << "tag, id and class of one ancestor";
  EXPECT_EQ(s.Of("e").Font.Size, 16) << "the class without the id";
}

TEST(PreviewCascade, LengthsInEveryUnit) {
  struct Case {
    const char* value;
    float px;
  };
  const Case cases[] = {{"12px", 12},   {"12pt", 16},   {"1pc", 16},  {"1in", 96},   {"2.54cm", 96}, {"25.4mm", 96},
                        {"1.5em", 30},  {"2ex", 20},    {"150%", 30}, {"small", 13}, {"x-large", 24},
                        {"larger", 24}, {"smaller", 16.6667f}, {"0", 0}};
  for (const Case& c : cases) {
    Styled s(std::string("<div style=x><style>#p { font-size: 20px } #c { font-size: ") + c.value +
             " }</style><div id=p><span id=c>t</span></div>");
    EXPECT_NEAR(s.Of("c").Font.Size, c.px, 0.01) << c.value;
  }
  TComputedStyle style, parent;
  EXPECT_FALSE(ApplyDeclaration(style, parent, "font-size", "12 px")) << "a unit must touch its number";
  EXPECT_FALSE(ApplyDeclaration(style, parent, "font-size", "12")) << "a unit is required";
  EXPECT_FALSE(ApplyDeclaration(style, parent, "width", "-5px"));
  EXPECT_FALSE(ApplyDeclaration(style, parent, "colour", "red")) << "unknown properties are ignored";
  EXPECT_FALSE(ApplyDeclaration(style, parent, "color", "reddish"));
  EXPECT_EQ(style.Color, 0);
}

TEST(PreviewCascade, ShorthandsAndBoxProperties) {
  Styled s(R"(<style>
    #a { margin: 1px 2px 3px; padding: 4px; border: thin dashed #00F; }
    #b { border-width: 1px 2px; border-style: solid; border-color: red green; border-left: 5px double; }
    #c { font: italic bold 12px/2 "Courier New", monospace; }
    #d { background: url(x.gif) #FF0 no-repeat; list-style: square inside; white-space: nowrap;
         text-transform: uppercase; letter-spacing: 2px; word-spacing: 0.5em; line-height: 150% }
    #e { display: none } #f { display: list-item }
    </style><div id=a></div><div id=b></div><div id=c></div><div id=d></div><div id=e></div><div id=f></div>)");
  const TComputedStyle& a = s.Of("a");
  EXPECT_EQ(a.Margin[0].Resolve(0), 1);
  EXPECT_EQ(a.Margin[1].Resolve(0), 2);
  EXPECT_EQ(a.Margin[2].Resolve(0), 3);
  EXPECT_EQ(a.Margin[3].Resolve(0), 2);
  EXPECT_EQ(a.Padding[3].Resolve(0), 4);
  EXPECT_EQ(a.Border[2].Used(), 1);
  EXPECT_EQ(a.Border[2].Style, preview::TBorderStyle::bsDashed);
  EXPECT_EQ(a.Border[2].Color, 0xFF0000) << "blue, as a TColor";
  const TComputedStyle& b = s.Of("b");
  EXPECT_EQ(b.Border[0].Used(), 1);
  EXPECT_EQ(b.Border[1].Used(), 2);
  EXPECT_EQ(b.Border[1].Color, 0x008000);
  EXPECT_EQ(b.Border[3].Used(), 5);
  EXPECT_EQ(b.Border[3].Style, preview::TBorderStyle::bsDouble);
  EXPECT_EQ(b.Border[3].Color, b.Color) << "a side's shorthand without colour takes the text colour";
  const TComputedStyle& c = s.Of("c");
  EXPECT_TRUE(c.Font.Italic);
  EXPECT_EQ(c.Font.Weight, 700);
  EXPECT_EQ(c.Font.Size, 12);
  EXPECT_EQ(c.LineHeight, 24);
  EXPECT_EQ(c.Font.Family, "Courier New");
  const TComputedStyle& d = s.Of("d");
  EXPECT_EQ(d.Background, 0x00FFFF);
  EXPECT_EQ(d.ListStyle, TListStyle::lsSquare);
  EXPECT_EQ(d.WhiteSpace, TWhiteSpace::wsNowrap);
  EXPECT_EQ(d.Transform, TTextTransform::ttUppercase);
  EXPECT_EQ(d.LetterSpacing, 2);
  EXPECT_EQ(d.WordSpacing, 8);
  EXPECT_EQ(d.LineHeight, 24);
  EXPECT_EQ(s.Of("e").Display, TDisplay::dNone);
  EXPECT_EQ(s.Of("f").Display, TDisplay::dListItem);
}

// An element's font families come of its own rules or its parent's, whichever nearer: a child that
// sets its own, a shorthand or "inherit" changes neither its parent's list nor a sibling's.
TEST(PreviewCascade, FontFamiliesAreEachElementsOwnOrItsParents) {
  Styled s(
      "<style>#p { font-family: 'A B', serif } #own { font-family: Verdana, monospace } #short { font: 9px C }"
      " #back { font-family: inherit } #none { font-family: inherit }</style>"
      "<div id=p><p id=kept>t</p><p id=own>t<span id=back>u</span></p><p id=short>t</p></div><p id=none>t</p>");
  using List = std::vector<std::string>;
  const struct {
    const char* id;
    List families;
  } cases[] = {{"p", {"A B", "Times New Roman"}},  {"kept", {"A B", "Times New Roman"}},
               {"own", {"Verdana", "Courier New"}}, {"back", {"Verdana", "Courier New"}},
               {"short", {"C"}},                   {"none", {}}};
  for (const auto& c : cases) EXPECT_EQ(s.Of(c.id).Font.FamilyList(), c.families) << c.id;
  EXPECT_EQ(s.Of("back").Font.Family, "Verdana");
  EXPECT_EQ(s.Of("none").Font.Family, "Times New Roman");
  // Equal lists are the same font, shared or not.
  EXPECT_TRUE(s.Of("p").Font == s.Of("kept").Font);
  EXPECT_FALSE(s.Of("p").Font == s.Of("own").Font);
}

// The font shorthand sets every part of the font and the line height, so its place among its parts
// counts: a part after it changes what it set, one before it is undone by it. It is read again for
// the element's other properties after the font sizes, and that must not move it.
TEST(PreviewCascade, TheFontShorthandAndItsPartsInTheirOrder) {
  struct Case {
    const char* rules;
    float size, lineHeight;
    int weight;
    bool italic;
    const char* family;  // null: the parent's
  };
  const Case cases[] = {
      {"line-height: 40px; font: 10px Arial", 10, 0, 400, false, "Arial"},
      {"font: 10px Arial; line-height: 40px", 10, 40, 400, false, "Arial"},
      {"font: 10px/3 Arial; line-height: 5px", 10, 5, 400, false, "Arial"},
      {"line-height: 5px; font: 10px/3 Arial", 10, 30, 400, false, "Arial"},
      {"font-weight: bold; font-style: italic; font: 10px Arial", 10, 0, 400, false, "Arial"},
      {"font: 10px Arial; font-weight: bold; font-style: italic", 10, 0, 700, true, "Arial"},
      {"font-size: 30px; font: 10px Arial", 10, 0, 400, false, "Arial"},
      {"font: 10px Arial; font-size: 2em", 32, 0, 400, false, "Arial"},
      {"font: 10px Arial; font-family: Verdana", 10, 0, 400, false, "Verdana"},
      {"font-family: Verdana; font: bold 10px Arial", 10, 0, 700, false, "Arial"},
      {"font: 2em Arial; line-height: 1.5em", 32, 48, 400, false, "Arial"},
      {"line-height: 2; font: 2em/1 Arial; padding-left: 1em", 32, 32, 400, false, "Arial"},
      {"font: nonsense; line-height: 7px", 16, 7, 400, false, nullptr},
      {"font: inherit; line-height: 7px", 16, 7, 400, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rules);
    Styled s(std::string("<style>#x { ") + c.rules + " }</style><p id=x>t</p>");
    const TComputedStyle& x = s.Of("x");
    EXPECT_FLOAT_EQ(x.Font.Size, c.size);
    EXPECT_FLOAT_EQ(x.LineHeight, c.lineHeight);
    EXPECT_EQ(x.Font.Weight, c.weight);
    EXPECT_EQ(x.Font.Italic, c.italic);
    if (c.family) {
      EXPECT_EQ(x.Font.Family, c.family);
    }
  }
  // Two rules, the shorthand's in the weaker one: the stronger one's part wins wherever it stands.
  Styled s("<style>#y { font-weight: bold } p { font: italic 10px/20px Arial }</style><p id=y>t</p>");
  const TComputedStyle& y = s.Of("y");
  EXPECT_EQ(y.Font.Weight, 700);
  EXPECT_TRUE(y.Font.Italic);
  EXPECT_FLOAT_EQ(y.LineHeight, 20);
}

// A shorthand's value is read once and its reading used again, so what it depends on must come
// with it: the same value under parents of other font sizes and weights, for elements of other
// font sizes, and under another root font size and view, gives each its own style.
TEST(PreviewCascade, TheSameShorthandValueReadsAgainstEachElementsOwnSizes) {
  const std::string sheet =
      "<style>html { font-size: 10px } #small { font-size: 10px } #large { font-size: 20px; font-weight: bold }"
      " #bold { font-size: 10px; font-weight: bold }"
      " .f { font: bolder 2em/1.5 Arial } .b { border: 1em solid red } .t { border-top: 0.5em dotted }"
      " .r { border: 2rem solid; font: lighter 2rem Arial } .v { border-left: 1vw solid }</style>";
  const std::string samples = "<p class=f id=f#>t</p><p class=b id=b#>t</p><p class=t id=t#>t</p>";
  auto numbered = [&](char n) {
    std::string s = samples;
    for (size_t at; (at = s.find('#')) != std::string::npos;) s[at] = n;
    return s;
  };
  Styled s(sheet + "<div id=small>" + numbered('1') + "</div><div id=large>" + numbered('2') + "</div><div id=bold>" +
           numbered('3') + "</div>");
  struct Case {
    const char* id;
    float size, lineHeight;
    int weight;
  };
  for (const Case& c : {Case{"f1", 20, 30, 700}, Case{"f2", 40, 60, 900}, Case{"f3", 20, 30, 900}}) {
    SCOPED_TRACE(c.id);
    EXPECT_FLOAT_EQ(s.Of(c.id).Font.Size, c.size);
    EXPECT_FLOAT_EQ(s.Of(c.id).LineHeight, c.lineHeight);
    EXPECT_EQ(s.Of(c.id).Font.Weight, c.weight);
  }
  EXPECT_EQ(s.Of("b1").Border[1].Used(), 10);
  EXPECT_EQ(s.Of("b2").Border[1].Used(), 20);
  EXPECT_EQ(s.Of("t1").Border[0].Used(), 5);
  EXPECT_EQ(s.Of("t2").Border[0].Used(), 10);
  EXPECT_EQ(s.Of("t2").Border[0].Style, preview::TBorderStyle::bsDotted);
  // rem of other roots, vw of other views.
  for (int root : {10, 20}) {
    SCOPED_TRACE(root);
    Styled r("<style>html { font-size: " + std::to_string(root) + "px } #x { font-weight: bold }" +
             " .r { border: 2rem solid; font: lighter 2rem Arial }</style><div id=x><p class=r id=r>t</p></div>");
    EXPECT_EQ(r.Of("r").Border[2].Used(), 2 * root);
    EXPECT_FLOAT_EQ(r.Of("r").Font.Size, 2.0f * static_cast<float>(root));
    EXPECT_EQ(r.Of("r").Font.Weight, 400);
  }
  THtmlDocument doc;
  doc.Parse("<style>.v { border-left: 1vw solid; font: 2vw Arial }</style><div class=v>t</div>");
  for (int width : {600, 1000}) {
    SCOPED_TRACE(width);
    TStyleSheetSet sized;
    for (const std::string& text : doc.StyleTexts()) sized.AddSheet(text);
    sized.SetViewSize(width, 300);
    sized.ComputeStyles(doc);
    const TComputedStyle* v = sized.StyleOf(*doc.Body()->Children().front());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Border[3].Used(), width / 100);
    EXPECT_FLOAT_EQ(v->Font.Size, static_cast<float>(width) / 50);
  }
}

TEST(PreviewCascade, SelectorsTheEngineCannotReadMatchNothing) {
  struct Case {
    const char* selector;
    bool readable;
    int specificity;
  };
  const Case cases[] = {{"p", true, 1},          {"p.a.b", true, 201},   {"#x p", true, 10001}, {"ul > li + li", true, 3},
                        {"a:link", true, 101},   {"*", true, 0},         {"p ~ p", true, 2},    {"p >", false, 0},
                        {"p || q", false, 0},
                        {"", false, 0},          {"p[title]", true, 101}, {"p::first-line", true, 2}};
  for (const Case& c : cases) {
    std::vector<TSelectorPart> parts;
    int specificity = -1;
    EXPECT_EQ(ParseSelector(c.selector, parts, specificity), c.readable) << c.selector;
    if (c.readable) {
      EXPECT_EQ(specificity, c.specificity) << c.selector;
    }
  }
  Styled s("<style>p[title] { color: red } p:hover { color: red } p::first-line { color: red } q ~ p { color: red }"
           "p { font-size: 10px }</style><p id=p title=t>x</p>");
  EXPECT_EQ(s.Of("p").Color, 0);
  EXPECT_EQ(s.Of("p").Font.Size, 10) << "the rest of the sheet still applies";
}

// ---- Custom properties and var() ----

TEST(PreviewCustomProperties, ReferencesTakeTheElementsComputedValues) {
  struct Case {
    const char* css;
    const char* body;
    TColor color;  // of the element with id t
    const char* why;
  };
  const TColor red = 0x0000FF, green = 0x008000, blue = 0xFF0000, lime = 0x00FF00, olive = 0x008080;
  const Case cases[] = {
      {":root { --main: #ff0000 } p { color: var(--main) }", "<p id=t>x</p>", red, "a colour from :root"},
      {":root { --c: red } .x { --c: blue } p { color: var(--c) }", "<p id=t class=x>x</p>", blue,
       "a class overrides the root's"},
      {".x { --c: blue } span { color: var(--c) }", "<div class=x><p><span id=t>x</span></p></div>", blue,
       "inherited into a grandchild"},
      {"#t { --c: red } .x { --c: blue } p { color: var(--c) }", "<p id=t class=x>x</p>", red,
       "the more specific rule wins"},
      {".x { --c: blue !important } #t { --c: red } p { color: var(--c) }", "<p id=t class=x>x</p>", blue,
       "an important custom property beats specificity"},
      {"p { --c: red; --c: blue; color: var(--c) }", "<p id=t>x</p>", blue, "the last declaration counts"},
      {":root { --Main: red; --main: blue } p { color: var(--Main) }", "<p id=t>x</p>", red,
       "names are case-sensitive"},
      {"p { color: var(--missing, green) }", "<p id=t>x</p>", green, "a fallback"},
      {":root { --c: blue } p { color: var(--a, var(--b, var(--c, lime))) }", "<p id=t>x</p>", blue,
       "a fallback that refers in turn"},
      {"p { color: var(--a, var(--b, var(--c, lime))) }", "<p id=t>x</p>", lime, "the innermost fallback"},
      {"p { color: var(--c,) green }", "<p id=t>x</p>", green, "an empty fallback"},
      {":root { --a: var(--b); --b: var(--c); --c: olive } p { color: var(--a) }", "<p id=t>x</p>", olive,
       "references to properties declared later"},
      {":root { --a: var(--b) } .x { --b: red } p { color: var(--a, green) }", "<p id=t class=x>x</p>", green,
       "a reference is replaced where the custom property is declared"},
      {"body { color: green } p { color: var(--missing) }", "<p id=t>x</p>", green,
       "a missing name without fallback: the colour inherits"},
      {"body { color: green } :root { --a: var(--b); --b: var(--a) } p { color: var(--a) }", "<p id=t>x</p>", green,
       "a cycle: no value"},
      {":root { --a: var(--b, blue); --b: var(--a, blue) } p { color: var(--a, green) }", "<p id=t>x</p>", green,
       "properties on a cycle have no value even with fallbacks"},
      {":root { --s: var(--s) } p { color: var(--s, lime) }", "<p id=t>x</p>", lime, "a self-reference"},
      {":root { --a: var(--b); --b: var(--b) } p { color: var(--a, lime) }", "<p id=t>x</p>", lime,
       "a reference to a cycle"},
      {"body { color: green } :root { --c: 12px } p { color: var(--c) }", "<p id=t>x</p>", green,
       "a value that is no colour once replaced"},
      {":root { --c: red } p { --c: initial; color: var(--c, lime) }", "<p id=t>x</p>", lime, "initial: no value"},
      {":root { --c: red } div { --c: blue } p { --c: inherit; color: var(--c) }", "<div><p id=t>x</p></div>", blue,
       "inherit: the parent's"},
      {":root { --c: blue } p { color: VAR( --c ) }", "<p id=t>x</p>", blue, "any case, blanks inside"},
      {"body { color: green } p { color: var(c) }", "<p id=t>x</p>", green, "a name without dashes"},
      {"body { color: green } p { color: var(--c) var(--d) }", "<p id=t>x</p>", green, "two references, no value"},
      {":root { --c: #0000ff } p { color: red; color: var(--c) }", "<p id=t>x</p>", blue, "kept though unread"},
      {"", "<p id=t style=\"--c: #00ff00; color: var(--c)\">x</p>", lime, "in a style attribute"},
      {"p { --c: #00ff00 } #t { color: var(--c) }", "<div><p id=t style=\"color: var(--nope)\">x</p></div>", 0,
       "a style attribute's reference without value: inherited from the root"},
  };
  for (const Case& c : cases) {
    Styled s(std::string("<style>") + c.css + "</style>" + c.body);
    EXPECT_EQ(s.Of("t").Color, c.color) << c.why << ": " << c.css;
  }
}

TEST(PreviewCustomProperties, InvalidReferencesLeaveTheInitialValueOfPropertiesThatDoNotInherit) {
  Styled s(R"(<style>
    :root { --bg: yellow }
    div { background-color: red; width: 50px; padding: 7px; border: 2px solid }
    #a { background-color: var(--missing); width: var(--missing); padding-top: var(--nope) }
    #b { background: var(--bg) } #c { border: var(--missing) }
    </style><div id=a></div><div id=b></div><div id=c></div>)");
  EXPECT_EQ(s.Of("a").Background, clNone) << "transparent, not the red it overrode";
  EXPECT_TRUE(s.Of("a").Width.IsAuto());
  EXPECT_EQ(s.Of("a").Padding[0].Resolve(0), 0);
  EXPECT_EQ(s.Of("a").Padding[1].Resolve(0), 7);
  EXPECT_EQ(s.Of("b").Background, 0x00FFFF);
  EXPECT_EQ(s.Of("c").Border[0].Used(), 0);
  ASSERT_NE(CustomPropertyValue(s.Of("a"), "--bg"), nullptr);
  EXPECT_EQ(*CustomPropertyValue(s.Of("a"), "--bg"), "yellow") << "inherited from the root";
  EXPECT_EQ(CustomPropertyValue(s.Of("a"), "--missing"), nullptr);
}

TEST(PreviewCustomProperties, ShorthandsReadTheirValuesAfterReplacing) {
  Styled s(R"(<style>
    :root { --bs-border-width: 2px; --bs-border-color: #0000ff; --fs: 10px }
    .btn { --bs-btn-padding-x: 12px; --bs-btn-padding-y: 6px; --bs-btn-bg: #ffff00;
           padding: var(--bs-btn-padding-y) var(--bs-btn-padding-x);
           border: var(--bs-border-width) solid var(--bs-border-color);
           margin: var(--m, 1px 2px); background: var(--bs-btn-bg);
           font: bold var(--fs)/2 serif; padding-left: var(--left) }
    .btn { --left: 3em }
    .btn-primary { --bs-btn-bg: #0d6efd }
    </style><a id=a class=btn>one</a><a id=b class="btn btn-primary">two</a>)");
  const TComputedStyle& a = s.Of("a");
  EXPECT_EQ(a.Padding[0].Resolve(0), 6);
  EXPECT_EQ(a.Padding[1].Resolve(0), 12);
  EXPECT_EQ(a.Padding[2].Resolve(0), 6);
  EXPECT_EQ(a.Padding[3].Resolve(0), 30) << "ems of the font size read from a var() too";
  for (int side = 0; side < 4; ++side) {
    EXPECT_EQ(a.Border[side].Used(), 2) << side;
    EXPECT_EQ(a.Border[side].Style, preview::TBorderStyle::bsSolid) << side;
    EXPECT_EQ(a.Border[side].Color, 0xFF0000) << side;
  }
  EXPECT_EQ(a.Margin[0].Resolve(0), 1);
  EXPECT_EQ(a.Margin[1].Resolve(0), 2);
  EXPECT_EQ(a.Background, 0x00FFFF);
  EXPECT_EQ(a.Font.Size, 10);
  EXPECT_EQ(a.Font.Weight, 700);
  EXPECT_EQ(a.LineHeight, 20);
  EXPECT_EQ(s.Of("b").Background, 0xFD6E0D) << "the variant's custom property";
}

TEST(PreviewCustomProperties, DeeplyNestedElementsEachDeclaringSomeKeepWhatTheyInherit) {
  std::string html = "<style>:root { --root: #ff0000; --hidden: #ff0000 } div { --level: #0000ff }"
                     " .mid { --hidden: initial } p { color: var(--hidden, var(--root)); background: var(--level) }</style>";
  for (int i = 0; i < 30; ++i) html += i == 5 ? "<div class=mid>" : "<div>";
  html += "<p id=t>deep</p>";
  Styled s(html);
  EXPECT_EQ(s.Of("t").Color, 0x0000FF) << "the root's, through 30 elements that declare their own";
  EXPECT_EQ(s.Of("t").Background, 0xFF0000);
  EXPECT_EQ(CustomPropertyValue(s.Of("t"), "--hidden"), nullptr) << "initial on the way hides the root's";
}

TEST(PreviewCustomProperties, HostileChainsEndWithoutExhaustingStackOrMemory) {
  const int links = 10000;
  std::string css = ":root { --v0: #00ff00;";
  for (int i = 1; i < links; ++i) css += " --v" + std::to_string(i) + ": var(--v" + std::to_string(i - 1) + ");";
  // The same chain with every link declared before the one it refers to.
  for (int i = 0; i + 1 < links; ++i) css += " --w" + std::to_string(i) + ": var(--w" + std::to_string(i + 1) + ");";
  css += " --w" + std::to_string(links - 1) + ": #00ff00;";
  // A value that doubles at every link.
  css += " --d0: 0123456789;";
  for (int i = 1; i < 64; ++i) css += " --d" + std::to_string(i) + ": var(--d" + std::to_string(i - 1) + ") var(--d" + std::to_string(i - 1) + ");";
  css += " --self: var(--self); }";
  std::string nested;
  for (int i = 0; i < links; ++i) nested += "var(--n" + std::to_string(i) + ", ";
  nested += "#00ff00" + std::string(links, ')');
  css += "#v { color: var(--v" + std::to_string(links - 1) + ") } #w { color: var(--w0) } #d { color: var(--d63) }"
         "#s { color: var(--self) } #n { color: " + nested + " } body { color: #0000ff }";
  Styled s("<style>" + css + "</style><p id=v>v</p><p id=w>w</p><p id=d>d</p><p id=s>s</p><p id=n>n</p>");
  EXPECT_EQ(s.Of("v").Color, 0x00FF00) << "each link refers to one already replaced";
  EXPECT_EQ(s.Of("w").Color, 0xFF0000) << "too deep to follow: no value, the colour inherits";
  EXPECT_EQ(s.Of("d").Color, 0xFF0000) << "too long: no value";
  EXPECT_EQ(s.Of("s").Color, 0xFF0000);
  EXPECT_EQ(s.Of("n").Color, 0xFF0000) << "fallbacks nested too deep";
  EXPECT_EQ(CustomPropertyValue(s.Of("v"), "--d63"), nullptr);
  ASSERT_NE(CustomPropertyValue(s.Of("v"), "--d10"), nullptr);
  EXPECT_EQ(CustomPropertyValue(s.Of("v"), "--d10")->size(), 10u * 1024 + 1023);
}

TEST(PreviewCustomProperties, SubstitutionLeavesStringsAndOtherFunctionsAlone) {
  struct Case {
    const char* text;
    const char* out;  // nullptr: invalid
  };
  const Case cases[] = {
      {"1px var(--a) 3px", "1px A 3px"},
      {"rgb(var(--a), 2, 3)", "rgb(A, 2, 3)"},
      {"\"var(--a)\" var(--a)", "\"var(--a)\" A"},
      {"myvar(--a)", "myvar(--a)"},
      {"var(--b, x, y)", "x, y"},
      {"var(--b, f(1, 2))", "f(1, 2)"},
      {"var(--a", "A"},
      {"var(--b)", nullptr},
      {"var(a)", nullptr},
      {"var(--a b)", nullptr},
  };
  const TVarLookup lookup = [](std::string_view name, int, std::shared_ptr<const std::string>& value) {
    if (name != "--a") return false;
    value = std::make_shared<const std::string>("A");
    return true;
  };
  for (const Case& c : cases) {
    std::string out;
    size_t budget = 1000;
    const bool ok = SubstituteVars(c.text, out, 0, budget, lookup);
    EXPECT_EQ(ok, c.out != nullptr) << c.text;
    if (ok && c.out) { EXPECT_EQ(out, c.out) << c.text; }
  }
  EXPECT_TRUE(HasVarReference("1px VAR(--x)"));
  EXPECT_FALSE(HasVarReference("somevar(--x) var"));
}

// ---- Units, calc() and colours ----

// A width as "12px", "50%+3px" or "auto" (to compare in one text).
std::string LengthText(const TLength& l) {
  char buf[64];
  if (l.IsAuto()) return "auto";
  if (l.Unit == TLength::luPx) std::snprintf(buf, sizeof buf, "%gpx", std::round(l.Value * 100) / 100);
  else std::snprintf(buf, sizeof buf, "%g%%%+gpx", std::round(l.Value * 100) / 100, std::round(l.Offset * 100) / 100);
  return buf;
}

TEST(PreviewUnits, RelativeUnitsAndCalcResolveAsInBrowsers) {
  // The root's font size is 10px (rem), the element's 20px (em); the view has the default 1024 by 768.
  struct Case {
    const char* value;
    const char* width;  // "auto": the declaration is invalid and dropped
  };
  const Case cases[] = {
      {"2rem", "20px"},
      {"2em", "40px"},
      {"2ex", "20px"},
      {"3ch", "30px"},
      {"10vw", "102.4px"},
      {"10vh", "76.8px"},
      {"10vmin", "76.8px"},
      {"1.5REM", "15px"},
      {"calc(10px + 2rem)", "30px"},
      {"CALC(1px + 1px)", "2px"},
      {"calc(100% - 2rem)", "100%-20px"},
      {"calc(50% + 10px - 25%)", "25%+10px"},
      {"calc((1px + 2px) * 3)", "9px"},
      {"calc(2 * (3px + calc(1em / 4)))", "16px"},
      {"calc(10px/4)", "2.5px"},
      {"calc(-1 * -5px)", "5px"},
      {"calc( 1px  +  ( ( ( 2px ) ) ) )", "3px"},
      {"calc(10px - 2rem)", "0px"},         // a negative calc() is brought up to zero
      {"-1px", "auto"},                     // where a plain negative width is invalid
      {"calc(1px / 0)", "auto"},            // division by zero
      {"calc(1px / (2 - 2))", "auto"},      // the same, computed
      {"calc(1px / 1px)", "auto"},          // a length divides nothing
      {"calc(1px * 2px)", "auto"},          // nor multiplies a length
      {"calc(1px + 2)", "auto"},            // a number and a length do not add
      {"calc(5)", "auto"},                  // a number is not a width
      {"calc(1px + )", "auto"},
      {"calc(1px", "auto"},
      {"calc()", "auto"},
      {"calc(1px) 2px", "auto"},
      {"calc(1foo + 2px)", "auto"},
      {"calc(min(1px, 2px))", "auto"},      // functions the engine does not know
      {"calc(1e300px * 1e300)", "auto"},    // out of range
      {"1e9px", "auto"},
  };
  for (const Case& c : cases) {
    Styled s(std::string("<html><head><style>html { font-size: 10px } #p { font-size: 20px } #c { width: ") +
             c.value + " }</style></head><body><div id=p><div id=c>t</div></div></body></html>");
    EXPECT_EQ(LengthText(s.Of("c").Width), c.width) << c.value;
  }
  // A percentage with pixels resolves against the containing width.
  TLength mixed;
  ASSERT_TRUE(ParseLength("calc(50% - 1.5rem)", 16, mixed));
  EXPECT_EQ(mixed.Resolve(400), 176);
  // Where the property takes no percentage, calc() may not hold one; an invalid value leaves what
  // an earlier declaration gave.
  TComputedStyle style, parent;
  EXPECT_FALSE(ApplyDeclaration(style, parent, "border-top-width", "calc(10% + 1px)"));
  EXPECT_TRUE(ApplyDeclaration(style, parent, "border-top-width", "calc(0.5rem + 1px)"));
  EXPECT_EQ(style.Border[0].Width, 9);
  Styled kept("<style>#c { margin-left: 7px; margin-left: calc(1px / 0) }</style><div id=c>t</div>");
  EXPECT_EQ(LengthText(kept.Of("c").Margin[3]), "7px");
}

TEST(PreviewUnits, FontSizesLineHeightsAndTheRootsOwnRem) {
  // rem in the root's own font size is of the initial 16px; below it, of the root's size.
  Styled s("<style>html { font-size: 1.25rem } #h { font-size: calc(1.375rem + 1.5vw); line-height: calc(1.5 * 2) }"
           " #p { padding: 1rem calc(1rem + 1px) 2em calc(1px - 1em) }"
           " #f { font: bold calc(1rem / 2)/calc(1 + 1) Arial }</style><h1 id=h>t</h1><p id=p>t</p><p id=f>t</p>");
  EXPECT_NEAR(s.Of("h").Font.Size, 1.375f * 20 + 15.36f, 0.01) << "1.5vw of the default 1024px view";
  EXPECT_NEAR(s.Of("h").LineHeight, s.Of("h").Font.Size * 3, 0.01);
  EXPECT_EQ(LengthText(s.Of("p").Padding[0]), "20px");
  EXPECT_EQ(LengthText(s.Of("p").Padding[1]), "21px");
  EXPECT_EQ(LengthText(s.Of("p").Padding[2]), "40px");
  EXPECT_EQ(LengthText(s.Of("p").Padding[3]), "0px");
  EXPECT_EQ(s.Of("f").Font.Size, 10) << "the slash inside calc() is no line height's";
  EXPECT_EQ(s.Of("f").LineHeight, 20);
  EXPECT_EQ(s.Of("f").Font.Family, "Arial");
  // vw and vh are of the view the styles are computed for.
  THtmlDocument doc;
  doc.Parse("<style>#v { width: 50vw; height: 10vh }</style><div id=v>t</div>");
  TStyleSheetSet sized;
  for (const std::string& text : doc.StyleTexts()) sized.AddSheet(text);
  sized.SetViewSize(600, 300);
  sized.ComputeStyles(doc);
  const THtmlNode* v = doc.Body()->Children().front().get();
  ASSERT_NE(sized.StyleOf(*v), nullptr);
  EXPECT_EQ(LengthText(sized.StyleOf(*v)->Width), "300px");
  EXPECT_EQ(LengthText(sized.StyleOf(*v)->Height), "30px");
  // The basis is put back once the styles are computed.
  EXPECT_EQ(UnitBasis().RootFontSize, 16);
  TLength len;
  ASSERT_TRUE(ParseLength("1rem", 30, len));
  EXPECT_EQ(len.Value, 16);
}

// ---- Media queries ----

TEST(PreviewMedia, QueriesAreJudgedForAScreenOfTheViewsSizeInTheLightScheme) {
  const TMediaEnvironment view{800, 600};
  const struct {
    const char* queries;
    bool matches;
  } cases[] = {
      // Media types, "not", "only" and lists.
      {"", true},
      {"screen", true},
      {"all", true},
      {"print", false},
      {"speech", false},
      {"handheld", false},
      {"wobbly", false},
      {"only screen", true},
      {"not print", true},
      {"not screen", false},
      {"not all and (monochrome)", true},
      {"print, screen", true},
      {"print, (max-width: 100px)", false},
      {"SCREEN AND (MIN-WIDTH: 769PX)", true},
      // Widths and heights, in the forms frameworks write.
      {"screen and (min-width: 769px)", true},
      {"screen and (min-width: 801px)", false},
      {"(max-width: 800px)", true},
      {"(max-width: 799px)", false},
      {"screen and (min-width: 769px) and (max-width: 1023px)", true},
      {"screen and (min-width: 1024px) and (max-width: 1215px)", false},
      {"screen and (min-width: 769px), print", true},
      {"(min-width: 50em)", true},
      {"(min-width: 50.5em)", false},
      {"(max-width: 8.4in)", true},
      {"(max-width: 8.3in)", false},
      {"(min-width: 0)", true},
      {"(min-width: 600)", false},
      {"(min-height: 600px)", true},
      {"(min-height: 601px)", false},
      // Ranges.
      {"(width >= 600px)", true},
      {"(width > 800px)", false},
      {"(width = 800px)", true},
      {"(600px < width)", true},
      {"(400px <= width <= 700px)", false},
      {"(700px <= width <= 900px)", true},
      {"(900px >= width > 700px)", true},
      {"(700px < width > 900px)", false},
      {"(height < 600px)", false},
      // Conditions.
      {"(min-width: 600px) or (max-width: 100px)", true},
      {"(min-width: 600px) and (max-width: 100px)", false},
      {"not (min-width: 900px)", true},
      {"((min-width: 600px) and (max-width: 900px)) or (color)", true},
      {"(not (min-width: 900px))", true},
      // The rest of what the view is.
      {"(orientation: landscape)", true},
      {"(orientation: portrait)", false},
      {"(prefers-color-scheme: light)", true},
      {"(prefers-color-scheme: dark)", false},
      {"not all and (prefers-color-scheme: dark)", true},
      {"(prefers-reduced-motion: no-preference)", true},
      {"(prefers-reduced-motion: reduce)", false},
      {"(prefers-reduced-motion)", false},
      {"(hover: hover)", true},
      {"(hover: none)", false},
      {"(hover)", true},
      {"(pointer: fine)", true},
      {"(pointer: coarse)", false},
      {"(any-pointer: fine)", true},
      {"(min-resolution: 2dppx)", false},
      {"(min-resolution: 96dpi)", true},
      {"(max-resolution: 1x)", true},
      {"(-webkit-min-device-pixel-ratio: 2)", false},
      {"(min-aspect-ratio: 4/3)", true},
      {"(min-aspect-ratio: 16/9)", false},
      {"(color)", true},
      {"(min-color: 8)", true},
      {"(monochrome)", false},
      // What the engine does not know or cannot read does not match, negated or not.
      {"(unknown-feature)", false},
      {"not (unknown-feature)", false},
      {"(unknown-feature: 1)", false},
      {"(--narrow)", false},
      {"(unknown-feature) or (min-width: 1px)", true},
      {"(min-orientation: landscape)", false},
      {"(prefers-color-scheme: blue)", false},
      {"selector(a > b)", false},
      {"screen and", false},
      {"(min-width: 600px", false},
      {"(min-width: 1px) and (color) or (hover)", false},
      {"screen (min-width: 1px)", false},
      {"screen and (min-width: 1px) or (color)", false},
      {"not", false},
      {")(", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MediaQueryListMatches(c.queries, view), c.matches) << c.queries;
  // Portrait and narrow.
  EXPECT_TRUE(MediaQueryListMatches("(orientation: portrait) and (max-width: 768px)", {300, 500}));
  EXPECT_TRUE(MediaQueryListMatches("(orientation: portrait)", {500, 500}));
}

TEST(PreviewMedia, RulesOfMediaBlocksApplyWhereTheirQueriesMatchTheView) {
  THtmlDocument doc;
  doc.Parse(R"(<style>
    p { color: black }
    @media print { p { color: red } }
    @media (prefers-color-scheme: dark) { p { background: black } }
    @media screen and (max-width: 500px) { p { color: green } }
    @media (min-width: 600px) { p.big { font-size: 20px } @media (orientation: portrait) { p { font-weight: bold } } }
    @media print { @media screen { p { font-style: italic } } }
    @media (min-width: 600px) { @supports (display: grid) { p { text-align: center } } p.after { letter-spacing: 2px } }
    @media(min-width:1px){p.tight{word-spacing:3px}}
    @mediafoo { p { text-transform: uppercase } }
    p.after { text-indent: 1px }
    </style><p id=p class="big after tight">t</p>)");
  auto styled = [&](int width, int height) {
    auto set = std::make_unique<TStyleSheetSet>();
    for (const std::string& text : doc.StyleTexts()) set->AddSheet(text);
    set->SetViewSize(width, height);
    set->ComputeStyles(doc);
    return set;
  };
  const THtmlNode& p = *doc.Body()->Children().front();
  {
    // A wide screen: the print and dark blocks never apply; a narrow one's neither.
    auto set = styled(800, 600);
    const TComputedStyle& s = *set->StyleOf(p);
    EXPECT_EQ(s.Color, static_cast<TColor>(0));
    EXPECT_EQ(s.Background, clNone);
    EXPECT_EQ(s.Font.Size, 20);
    EXPECT_EQ(s.Font.Weight, 400) << "a nested block that does not match";
    EXPECT_FALSE(s.Font.Italic);
    EXPECT_EQ(s.TextAlign, TTextAlign::taLeft) << "@supports of what the engine does not lay out";
    EXPECT_EQ(s.LetterSpacing, 2) << "the rule after a skipped block inside @media";
    EXPECT_EQ(s.WordSpacing, 3);
    EXPECT_EQ(s.Transform, TTextTransform::ttNone);
    EXPECT_FALSE(set->MediaChangesFor(1000, 700));
    EXPECT_TRUE(set->MediaChangesFor(400, 300));
  }
  {
    auto set = styled(400, 700);
    const TComputedStyle& s = *set->StyleOf(p);
    EXPECT_EQ(s.Color, static_cast<TColor>(0x008000));
    EXPECT_EQ(s.Font.Size, 16);
    EXPECT_EQ(s.LetterSpacing, 0);
  }
  {
    // Portrait and wide: the nested block applies.
    auto set = styled(700, 900);
    EXPECT_EQ(set->StyleOf(p)->Font.Weight, 700);
  }
}

TEST(PreviewUnits, HostileCalcEndsQuicklyWithoutFailing) {
  // Parentheses nested far deeper than any sheet does: invalid, not a stack overflow.
  std::string deep = "calc(" + std::string(100000, '(') + "1px" + std::string(100000, ')') + ")";
  TLength len;
  EXPECT_FALSE(ParseLength(deep, 16, len));
  std::string deepCalc;
  for (int i = 0; i < 10000; ++i) deepCalc += "calc(";
  deepCalc += "1px" + std::string(10000, ')');
  EXPECT_FALSE(ParseLength(deepCalc, 16, len));
  // Ten thousand terms in a row are read in one pass.
  std::string sum = "calc(1px";
  for (int i = 1; i < 10000; ++i) sum += i % 2 ? " + 2px * 1" : " - 1px / 1";
  sum += ")";
  ASSERT_TRUE(ParseLength(sum, 16, len));
  EXPECT_EQ(len.Value, 1 + 5000 * 2 - 4999);
  // Garbage of every kind after "calc(" reads as invalid.
  for (const char* bad : {"calc(\x01\xff)", "calc(((((", "calc())))", "calc(+)", "calc(*2px)", "calc(1px 2px)",
                          "calc(nan * 1px)", "calc(inf * 1px)", "calc(1px + -)", "calc(1px/)"})
    EXPECT_FALSE(ParseLength(bad, 16, len)) << bad;
  // The same in a page: the element keeps its initial width.
  Styled s("<style>#c { width: " + deep.substr(0, 20000) + " }</style><div id=c>t</div>");
  EXPECT_TRUE(s.Of("c").Width.IsAuto());
}

TEST(PreviewUnits, ColourFunctionsAndHexWithAlpha) {
  auto rgb = [](int r, int g, int b) { return static_cast<TColor>(r | g << 8 | b << 16); };
  struct Case {
    const char* text;
    bool ok;
    TColor color;
    int alpha;
  };
  const Case cases[] = {
      {"rgb(255, 0, 0)", true, rgb(255, 0, 0), 255},
      {"RGBA(0,0,255,0.5)", true, rgb(0, 0, 255), 128},
      {"rgb(0 128 0 / 50%)", true, rgb(0, 128, 0), 128},
      {"rgba(0 128 0/.25)", true, rgb(0, 128, 0), 64},
      {"rgb(100%, 0%, 50%)", true, rgb(255, 0, 128), 255},
      {"rgb(300, -5, 0)", true, rgb(255, 0, 0), 255},
      {"rgba(1, 2, 3, 7)", true, rgb(1, 2, 3), 255},
      {"hsl(120, 100%, 50%)", true, rgb(0, 255, 0), 255},
      {"hsla(240deg 100% 50% / 0.25)", true, rgb(0, 0, 255), 64},
      {"hsl(0.5turn, 100%, 25%)", true, rgb(0, 128, 128), 255},
      {"hsl(-120, 100%, 50%)", true, rgb(0, 0, 255), 255},
      {"hsl(0, 0%, 100%)", true, rgb(255, 255, 255), 255},
      {"#f008", true, rgb(255, 0, 0), 0x88},
      {"#11223344", true, rgb(0x11, 0x22, 0x33), 0x44},
      {"#abc", true, rgb(0xaa, 0xbb, 0xcc), 255},
      {"transparent", true, 0, 0},
      {"red", true, rgb(255, 0, 0), 255},
      {"rgb(1, 2)", false, 0, 0},
      {"rgb(1,,2,3)", false, 0, 0},
      {"rgb(1 2 3 4)", false, 0, 0},
      {"rgb(1 2 / 3)", false, 0, 0},
      {"rgba(1, 2, 3, 4, 5)", false, 0, 0},
      {"rgb(1px, 2, 3)", false, 0, 0},
      {"rgb(1, 2, 3", false, 0, 0},
      {"hsl(x, 1%, 1%)", false, 0, 0},
      {"lab(50% 10 10)", false, 0, 0},
      {"#12345", false, 0, 0},
      {"#ggg", false, 0, 0},
  };
  for (const Case& c : cases) {
    TStyleColor color;
    ASSERT_EQ(ParseColor(c.text, color), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(color.Color, c.color) << c.text;
    EXPECT_EQ(color.Alpha, c.alpha) << c.text;
  }
  TStyleColor current;
  ASSERT_TRUE(ParseColor("currentColor", current));
  EXPECT_TRUE(current.Current);
}

TEST(PreviewUnits, TranslucentColoursBlendWithWhatIsBehind) {
  auto grey = [](int v) { return static_cast<TColor>(v | v << 8 | v << 16); };
  Styled s(
      "<style>#a { background: #000 } #b { background-color: rgba(255, 255, 255, 0.5); color: rgb(0 0 0 / 50%) }"
      " #c { background-color: transparent; color: #fff0 } #d { color: red; border: 1px solid currentColor;"
      " background-color: currentcolor } #e { color: currentColor; border-bottom: 2px solid rgba(0, 0, 0, 0.5) }"
      " #f { background: url(x.png) hsla(0, 0%, 0%, 0.5) no-repeat }</style>"
      "<div id=a><p id=b>x<span id=c>y</span><span id=e>z</span></p></div><p id=d>w</p><p id=f>v</p>");
  EXPECT_EQ(s.Of("b").Background, grey(128)) << "half white over black";
  EXPECT_EQ(s.Of("b").Color, grey(64)) << "half black over that grey";
  EXPECT_EQ(s.Of("c").Background, clNone) << "transparent draws nothing";
  EXPECT_EQ(s.Of("c").Color, grey(128)) << "an invisible text takes the colour behind it";
  EXPECT_EQ(s.Of("d").Background, 0x0000FF);
  EXPECT_EQ(s.Of("d").Border[0].Color, 0x0000FF);
  EXPECT_EQ(s.Of("e").Color, grey(64)) << "currentColor as colour is the inherited one";
  EXPECT_EQ(s.Of("e").Border[2].Color, grey(64)) << "half black over the grey of #b";
  EXPECT_EQ(s.Of("f").Background, grey(127)) << "half black over the white page";
  EXPECT_EQ(s.Of("b").ColorAlpha, 255) << "computed styles hold plain colours";
}

// ---- Layout ----

struct Laid {
  Styled styled;
  TFixedMeasurer measurer;
  TLayoutResult result;
  Laid(const std::string& html, int width) : styled(html) {
    result = LayoutDocument(styled.doc, styled.styles, width, measurer);
  }
  std::string Dump() const { return DumpLayout(*result.Root); }
};

TEST(PreviewLayoutTest, BlocksStackWithCollapsedMarginsAndTextWraps) {
  Laid l("<style>body { margin: 10px } p { margin: 8px 0; } div { padding: 2px; border: 3px solid }</style>"
         "<p>aaaa bbbb cccc</p><p>dd</p><div>e</div>",
         100);
  // 16px text: 8px a character; the body's content is 80 wide, so "aaaa bbbb" fits and "cccc" goes
  // to the next line. The blank at the end of a line takes no room. The p margins collapse to 8.
  EXPECT_EQ(l.Dump(),
            "html 0,0 100x118\n"
            "  body 10,10 80x98\n"
            "    p 10,18 80x32\n"
            "      \"aaaa bbbb\" 10,18 72x16\n"
            "      \"cccc\" 10,34 32x16\n"
            "    p 10,58 80x16\n"
            "      \"dd\" 10,58 16x16\n"
            "    div 10,82 80x26\n"
            "      \"e\" 15,87 8x16\n");
  EXPECT_EQ(l.result.Height, 118);
}

TEST(PreviewLayoutTest, AlignmentWidthsAndAutoMargins) {
  struct Case {
    const char* css;
    const char* expected;  // the line of the p's box and its text
  };
  const Case cases[] = {
      {"p { text-align: center }", "p 0,0 200x16\n      \"ab\" 92,0 16x16\n"},
      {"p { text-align: right }", "p 0,0 200x16\n      \"ab\" 184,0 16x16\n"},
      {"p { width: 50% }", "p 0,0 100x16\n      \"ab\" 0,0 16x16\n"},
      {"p { width: 100px; margin: 0 auto }", "p 50,0 100x16\n      \"ab\" 50,0 16x16\n"},
      {"p { padding: 1em; border-left: 4px solid }", "p 0,0 200x48\n      \"ab\" 20,16 16x16\n"},
      {"p { font-size: 32px; line-height: 40px }", "p 0,0 200x40\n      \"ab\" 0,4 32x32\n"},
      {"p { letter-spacing: 2px; text-transform: uppercase }", "p 0,0 200x16\n      \"AB\" 0,0 20x16\n"},
  };
  for (const Case& c : cases) {
    Laid l(std::string("<style>body, p { margin: 0 } ") + c.css + "</style><p>ab</p>", 200);
    std::string dump = l.Dump();
    EXPECT_NE(dump.find(c.expected), std::string::npos) << c.css << "\n" << dump;
  }
}

TEST(PreviewLayoutTest, ListsGetMarkersAndNumbers) {
  Laid l("<style>body { margin: 0 } ol { margin: 0; padding-left: 40px } .r { list-style-type: upper-roman }"
         ".n { list-style: none }</style><ol><li>a<li>b<li class=r>c<li class=n>d</ol>",
         300);
  EXPECT_EQ(l.Dump(),
            "html 0,0 300x64\n"
            "  body 0,0 300x64\n"
            "    ol 0,0 300x64\n"
            "      li 40,0 260x16\n"
            "        marker \"1.\" 18,0 16x16\n"
            "        \"a\" 40,0 8x16\n"
            "      li 40,16 260x16\n"
            "        marker \"2.\" 18,16 16x16\n"
            "        \"b\" 40,16 8x16\n"
            "      li 40,32 260x16\n"
            "        marker \"III.\" 2,32 32x16\n"
            "        \"c\" 40,32 8x16\n"
            "      li 40,48 260x16\n"
            "        \"d\" 40,48 8x16\n");
  EXPECT_EQ(ListMarkerText(TListStyle::lsLowerAlpha, 28), "ab.");
  EXPECT_EQ(ListMarkerText(TListStyle::lsLowerRoman, 1994), "mcmxciv.");
  EXPECT_EQ(ListMarkerText(TListStyle::lsDisc, 3), "");
}

TEST(PreviewLayoutTest, TablesTakeAutomaticColumnWidths) {
  // Cells: 1px padding, 2px spacing. Column 1 holds "a" and "wide one" (64), column 2 "b b b" (40).
  Laid fits("<style>body { margin: 0 }</style><table><tr><td>a<td>b b b<tr><td>wide one<td>c</table>", 400);
  EXPECT_EQ(fits.Dump(),
            "html 0,0 400x42\n"
            "  body 0,0 400x42\n"
            "    table 0,0 114x42\n"
            "      tr 2,2 110x18\n"
            "        td 2,2 66x18\n"
            "          \"a\" 3,3 8x16\n"
            "        td 70,2 42x18\n"
            "          \"b b b\" 71,3 40x16\n"
            "      tr 2,22 110x18\n"
            "        td 2,22 66x18\n"
            "          \"wide one\" 3,23 64x16\n"
            "        td 70,22 42x18\n"
            "          \"c\" 71,23 8x16\n");
  // Too narrow for the widest content: each column gets its longest word (34, 10) and a share of the
  // 10 pixels left in proportion to what more it would take (32 each), and the text wraps.
  Laid narrow("<style>body { margin: 0 }</style><table><tr><td>a<td>b b b<tr><td>wide one<td>c</table>", 60);
  std::string dump = narrow.Dump();
  EXPECT_NE(dump.find("td 2,2 39x50"), std::string::npos) << dump;
  EXPECT_NE(dump.find("td 43,2 15x50"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"wide\" 3,55 32x16"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"one\" 3,71 24x16"), std::string::npos) << dump;
  // A table of a given width spreads the room over its columns.
  Laid wide("<style>body { margin: 0 } table { width: 200px }</style><table><tr><td>aa<td>aa</table>", 400);
  EXPECT_NE(wide.Dump().find("table 0,0 200x22"), std::string::npos) << wide.Dump();
}

TEST(PreviewLayoutTest, InlineElementsAndAtomicBoxesShareLines) {
  Laid l("<style>body { margin: 0 } b { font-size: 32px } span { padding: 0 4px }</style>"
         "<div>x <b>y</b> <span>z</span><br>w <input size=2></div><div style=\"display:none\">gone</div><p style=x>",
         400);
  std::string dump = l.Dump();
  // The big letter raises the line's baseline: the small ones sit on it too.
  EXPECT_NE(dump.find("\"x \" 0,13 16x16"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"y\" 16,0 20x32"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"z\" "), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"w \" 0,"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[input]"), std::string::npos) << dump;
  EXPECT_EQ(dump.find("gone"), std::string::npos) << "display: none lays out nothing";
}

TEST(PreviewLayoutTest, PreformattedTextKeepsItsLinesAndBlanks) {
  Laid l("<style>body { margin: 0 } pre { margin: 0; font-family: monospace }</style><pre>a  b\n\tc\n</pre>", 50);
  std::string dump = l.Dump();
  EXPECT_NE(dump.find("\"a  b\" 0,0 32x16"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"        c\" 0,16 72x16"), std::string::npos) << "no wrapping, tabs to eight\n" << dump;
}

TEST(PreviewLayoutTest, BadInputLaysOutWithoutFailing) {
  const char* const pages[] = {"", "<", "<<<>>>", "</p></p></table>", "<table><td>loose cell</table>",
                               "<ul><li><ul><li><ul><li>deep</ul></ul></ul>", "<p style=\"width:-1px\">",
                               "<style>p { margin: -50px } @media screen { p { color: red } } @font-face { x: y }"
                               "p{width:1e30px} }}}</style><p>x</p>",
                               "<img><input type=checkbox><select></select><textarea rows=9999 cols=-1></textarea>",
                               "<i style=\"display:inline-block;width:1e30%;padding:999999px\">x</i><i style=\"display:inline-block;"
                               "margin:-999999px\"><table><td>cell</table></i><b style=\"display:inline-block\"></b>"};
  for (const char* page : pages) {
    Laid l(page, 120);
    ASSERT_TRUE(l.result.Root) << page;
    EXPECT_GE(l.result.Height, 0) << page;
  }
  Laid zero("<p>words that cannot fit</p>", 0);
  EXPECT_GT(zero.result.Height, 0);
}

// Markup nested deeper than the engine goes: the deeper elements stand beside the deepest, none
// lost, and the page styles, lays out and goes away within the stack.
TEST(PreviewHtml, ElementsNestedPastTheDeepestStandBesideIt) {
  constexpr int kLevels = 20000;
  std::string html = "<style>div { padding-left: 1px } .last { color: red }</style>";
  for (int i = 0; i < kLevels; ++i) html += "<div>";
  html += "<span class=last>end</span>";
  {
    // Each element with its depth (html at 1), without recursion.
    THtmlDocument doc;
    doc.Parse(html);
    size_t divs = 0, deepest = 0;
    const THtmlNode* last = nullptr;
    std::vector<std::pair<const THtmlNode*, size_t>> pending{{&doc.Root(), 0}};
    while (!pending.empty()) {
      const auto [n, depth] = pending.back();
      pending.pop_back();
      deepest = std::max(deepest, depth);
      if (n->IsElement() && n->Tag() == "div") ++divs;
      if (n->IsElement() && n->HasClass("last")) last = n;
      for (const auto& c : n->Children()) pending.emplace_back(c.get(), depth + 1);
    }
    EXPECT_EQ(divs, static_cast<size_t>(kLevels));
    EXPECT_EQ(deepest, 512u + 1) << "the deepest element's text";
    ASSERT_TRUE(last);
    ASSERT_EQ(last->Children().size(), 1u);
    EXPECT_EQ(last->Children()[0]->Text(), "end");
  }
  Laid l(html, 2000);
  ASSERT_TRUE(l.result.Root);
  EXPECT_GT(l.result.Height, 0);
}

}  // namespace

namespace {

// Inline blocks: a box of their own inside the line, shrunk to their text. ".b" is a button-like
// box: 4px padding and a 1px border take 5px on each side, so "Go" (16 wide) makes a 26x26 box.
const char* const kInlineBlockSheet =
    "<style>body { margin: 0 } .b { display: inline-block; padding: 4px; border: 1px solid }</style>";

TEST(PreviewLayoutTest, AnInlineBlockHoldsItsTextInsideTheLine) {
  Laid l(std::string(kInlineBlockSheet) + "<div>a <span class=b>Go</span> b</div>", 400);
  // The box raises the line to hold it; the text around sits on the box's baseline (that of "Go").
  EXPECT_EQ(l.Dump(),
            "html 0,0 400x26\n"
            "  body 0,0 400x26\n"
            "    div 0,0 400x26\n"
            "      \"a \" 0,5 16x16\n"
            "      [span] 16,0 26x26\n"
            "        span 16,0 26x26\n"
            "          \"Go\" 21,5 16x16\n"
            "      \" b\" 42,5 16x16\n");
  EXPECT_EQ(l.result.Height, 26);
}

TEST(PreviewLayoutTest, InlineBlocksShareLinesAndWrapAsAWhole) {
  struct Case {
    const char* what;
    const char* body;
    int width;
    std::vector<const char*> expected;  // lines of the dump, in order
  };
  const Case cases[] = {
      {"side by side, no blank between", "<span class=b>One</span><span class=b>Two</span>", 400,
       {"[span] 0,0 34x26", "\"One\" 5,5 24x16", "[span] 34,0 34x26", "\"Two\" 39,5 24x16"}},
      {"a blank between", "<span class=b>One</span> <span class=b>Two</span>", 400,
       {"[span] 0,0 34x26", "[span] 42,0 34x26", "\"Two\" 47,5 24x16"}},
      {"the second does not fit: next line", "<span class=b>One</span> <span class=b>Two</span>", 60,
       {"div 0,0 60x52", "[span] 0,0 34x26", "[span] 0,26 34x26", "\"Two\" 5,31 24x16"}},
      {"a set width", "<span class=b style=\"width: 100px\">Go</span>x", 400,
       {"[span] 0,0 110x26", "\"Go\" 5,5 16x16", "\"x\" 110,5 8x16"}},
      {"a set width and centred text", "<span class=b style=\"width: 100px; text-align: center\">Go</span>", 400,
       {"[span] 0,0 110x26", "\"Go\" 47,5 16x16"}},
      {"margins beside and above", "<span class=b style=\"margin: 3px 6px\">Go</span>x", 400,
       {"[span] 0,0 38x32", "span 6,3 26x26", "\"Go\" 11,8 16x16", "\"x\" 38,8 8x16"}},
      {"longer than the line: as wide as the line, wrapped inside",
       "<span class=b>aaaa bbbb cccc</span> x", 90,
       {"[span] 0,0 90x42", "span 0,0 90x42", "\"aaaa bbbb\" 5,5 72x16", "\"cccc\" 5,21 32x16", "\"x\" 0,42 8x16"}},
  };
  for (const Case& c : cases) {
    Laid l(std::string(kInlineBlockSheet) + "<div>" + c.body + "</div>", c.width);
    const std::string dump = l.Dump();
    size_t at = 0;
    for (const char* line : c.expected) {
      size_t found = dump.find(line, at);
      EXPECT_NE(found, std::string::npos) << c.what << ": " << line << "\n" << dump;
      if (found != std::string::npos) at = found;
    }
  }
}

// The baseline of an inline block is that of its last line; one without a line sits on its bottom
// edge. In a table cell it counts as wide as its text for the column.
TEST(PreviewLayoutTest, InlineBlockBaselinesAndWidthsInTables) {
  Laid twoLines(std::string(kInlineBlockSheet) + "<div>x<span class=b>a<br>b</span></div>", 400);
  // "b" on the box's second line: its baseline (5 + 16 + 13) is the line's.
  std::string dump = twoLines.Dump();
  EXPECT_NE(dump.find("\"x\" 0,21 8x16"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[span] 8,0 18x42"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"b\" 13,21 8x16"), std::string::npos) << dump;

  Laid empty("<style>body { margin: 0 } i { display: inline-block; width: 30px; height: 20px; background: red }"
             "</style><div>x<i></i>y</div>",
             400);
  dump = empty.Dump();
  EXPECT_NE(dump.find("\"x\" 0,7 8x16"), std::string::npos) << dump;
  EXPECT_NE(dump.find("[i] 8,0 30x20"), std::string::npos) << dump;
  EXPECT_NE(dump.find("    i 8,0 30x20"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"y\" 38,7 8x16"), std::string::npos) << dump;
  EXPECT_EQ(empty.result.Height, 23) << "the descent of the text hangs below the box";

  Laid table(std::string(kInlineBlockSheet) + "<table><tr><td><span class=b>Go</span><td>z</table>", 400);
  dump = table.Dump();
  // Cell padding 1px: the first column is as wide as the box.
  EXPECT_NE(dump.find("td 2,2 28x28"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"Go\" 8,8 16x16"), std::string::npos) << dump;
}

// Inline blocks inside inline blocks, on a line moved down after a tall one and in a block moved
// below an overflowing one: every box is moved with its line, as often as the boxes around it are,
// and lies within the box around it, its text on the line's baseline.
TEST(PreviewLayoutTest, NestedInlineBlocksMoveWithTheirLines) {
  Laid l(std::string(kInlineBlockSheet) +
             "<div style=\"height: 0\">x<br>y</div><div>a<span class=b>A</span><br>"
             "b<span class=b>c<span class=b>d<span class=b>e</span></span></span></div>",
         400);
  const TLayoutBox& body = *l.result.Root->Children.at(0);
  ASSERT_EQ(body.Children.size(), 2u) << l.Dump();
  const TLayoutBox& second = *body.Children[1];
  EXPECT_EQ(second.Border.Y, 32) << "below the first div's overflow\n" << l.Dump();
  // The line of "b": below the first (26 high, its box's padding and border around "A").
  const TLineItem* b = nullptr;
  for (const TLineItem& item : second.Items)
    if (item.Text == "b") b = &item;
  ASSERT_NE(b, nullptr) << l.Dump();
  EXPECT_EQ(b->Baseline, 32 + 26 + 5 + 5 + 5 + 13) << l.Dump();
  int depth = 0;
  std::function<void(const TLayoutBox&, size_t, const TBoxRect&)> check = [&](const TLayoutBox& box, size_t first,
                                                                              const TBoxRect& outer) {
    for (size_t i = first; i < box.Items.size(); ++i) {
      const TLineItem& item = box.Items[i];
      EXPECT_EQ(item.Baseline, b->Baseline) << item.Text << "\n" << l.Dump();
      if (!item.Block) continue;
      ++depth;
      const TBoxRect& r = item.Block->Border;
      EXPECT_TRUE(r.X >= outer.X && r.Y >= outer.Y && r.Right() <= outer.Right() && r.Bottom() <= outer.Bottom())
          << "box " << depth << " inside the box around it\n" << l.Dump();
      EXPECT_EQ(item.Block->PendingX, 0);
      EXPECT_EQ(item.Block->PendingY, 0);
      check(*item.Block, 0, item.Block->Content);
    }
  };
  check(second, static_cast<size_t>(b - second.Items.data()), second.Content);
  EXPECT_EQ(depth, 3) << l.Dump();
}

// A link made an inline block is found under any point of its box; a link inside one under its text.
TEST(PreviewLayoutTest, LinksInAndAsInlineBlocks) {
  Laid l(std::string(kInlineBlockSheet) + "<div><a class=b href=\"one\">Go</a><span class=b><a href=\"two\">In</a></span></div>",
         400);
  EXPECT_EQ(LinkAt(l.result, 1, 1), "one") << "on the padding of the box";
  EXPECT_EQ(LinkAt(l.result, 31, 10), "two");
  EXPECT_EQ(LinkAt(l.result, 27, 1), "") << "the padding of the span is no link";
}

// The top of the first line item whose text begins with the given text; INT_MIN when none does.
int ItemTopOf(const TLayoutBox& box, const std::string& text) {
  for (const TLineItem& item : box.Items) {
    if (item.Kind == TLineItem::ikText && item.Text.rfind(text, 0) == 0) return item.Rect.Y;
    if (item.Block)
      if (int y = ItemTopOf(*item.Block, text); y != INT_MIN) return y;
  }
  for (const auto& c : box.Children)
    if (int y = ItemTopOf(*c, text); y != INT_MIN) return y;
  return INT_MIN;
}

// A line after a line break goes below everything the lines before it draw, though a tight line
// height draws their text taller than the lines; the lines a text wraps into keep the line height.
// 16px text in 4px lines: each line's text reaches 6px above it and 6px below.
TEST(PreviewLayoutTest, ALineAfterALineBreakGoesBelowWhatTheLinesBeforeItDraw) {
  const struct {
    const char* body;
    int one, two, three;
  } cases[] = {
      {"<p>one<br>two three</p>", -6, 10, 14},           // "three" wraps: 4px below "two"
      {"<p>one<br><br>two three</p>", -6, 14, 18},       // the empty line between takes its 4px
      {"<p><b>one</b><br>two three</p>", -6, 10, 14},    // the break after an inline element
      {"<p>one three<br>two</p>", -6, 14, -2},           // "three" wrapped onto 4px below "one"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Laid l(std::string("<style>body { margin: 0 } p { margin: 0; line-height: 4px }</style>") + c.body, 48);
    EXPECT_EQ(ItemTopOf(*l.result.Root, "one"), c.one) << l.Dump();
    EXPECT_EQ(ItemTopOf(*l.result.Root, "two"), c.two) << l.Dump();
    EXPECT_EQ(ItemTopOf(*l.result.Root, "three"), c.three) << l.Dump();
  }
}

// A block goes below the whole extent of what comes before it in its parent: content that overflows
// a set height (at any depth inside the block before), an inline block's overflow and a negative
// margin; and the block with all it holds goes below it, though the text of a tight line height
// reaches above the block's own top.
TEST(PreviewLayoutTest, ABlockGoesBelowTheWholeExtentOfWhatComesBeforeIt) {
  const struct {
    const char* body;
    int next;
  } cases[] = {
      {"<div style=\"height: 8px\">a<br>b</div><p>next</p>", 32},
      {"<p>one</p><p style=\"margin-top: -30px\">next</p>", 16},
      {"<p>one</p><p style=\"line-height: 4px\">next</p>", 16},  // its text reaches 6px above it
      {"<p>one</p><div><p style=\"line-height: 4px\">next</p></div>", 16},  // its first child's does
      {"<div style=\"height: 0\"><div style=\"height: 0\"><div>a<br>b<br>c</div></div></div><p>next</p>", 48},
      {"<div style=\"height: 0\"><div style=\"height: 0\">a</div><div style=\"height: 0\">b<br>c</div></div>"
       "<p>next</p>", 48},
      {"<div style=\"height: 0\"><span style=\"display: inline-block; height: 0\">a<br>b</span></div><p>next</p>", 32},
      {"<div style=\"height: 4px\">a<br>b</div>next", 32},  // the line after a block, in a block of its own
      {"<table style=\"height: 0\"><tr><td style=\"height: 0\"><div style=\"height: 0\">a<br>b</div></td></tr></table>"
       "<p>next</p>", 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Laid l(std::string("<style>body { margin: 0 } p { margin: 0 }</style>") + c.body, 200);
    EXPECT_EQ(ItemTopOf(*l.result.Root, "next"), c.next) << l.Dump();
  }
}

TEST(PreviewLayoutTest, NestedInlineBlocksLayOutWithoutFailing) {
  std::string page = std::string(kInlineBlockSheet) + "<div>";
  for (int i = 0; i < 60; ++i) page += "<span class=b>w" + std::to_string(i) + " ";
  Laid l(page, 300);
  ASSERT_TRUE(l.result.Root);
  EXPECT_NE(l.Dump().find("\"w59\""), std::string::npos);
  EXPECT_GT(l.result.Width, 0);
}

// The samples of a sheet's preview page laid out at a width, each with the rectangle around
// everything drawn for it (a sample is an element of the body; the line breaks between them aside).
struct TSampleReach {
  std::string Text;  // the sample's first text, to name it
  TBoxRect Rect;
  bool Drawn = false;
};

std::vector<TSampleReach> SampleReaches(const std::string& sheet, int width) {
  TPreviewPageInfo info;
  info.SampleText = "Sample Text";
  info.ImageURL = "file:///C|/Program Files/Marvane/IMG.gif";
  info.AnchorURL = "http://www.kellamy.com";
  THtmlDocument doc;
  doc.Parse(SheetPreviewPage(sheet, "", info));
  TStyleSheetSet styles;
  styles.LimitTo(doc);
  for (std::string& text : doc.TakeStyleTexts()) styles.AddSheet(std::move(text));
  styles.SetViewSize(width, 600);
  styles.ComputeStyles(doc);
  TFixedMeasurer measurer;
  const TLayoutResult layout = LayoutDocument(doc, styles, width, measurer);
  std::vector<TSampleReach> samples;
  std::map<const THtmlNode*, size_t> sampleOf;
  const THtmlNode* body = doc.Body();
  if (!body || !layout.Root) return samples;
  std::function<std::string(const THtmlNode&)> firstText = [&](const THtmlNode& n) -> std::string {
    if (n.IsText()) return n.Text();
    for (const auto& c : n.Children())
      if (std::string t = firstText(*c); !t.empty()) return t;
    return n.IsElement() ? "<" + n.Tag() + ">" : std::string();
  };
  for (const auto& c : body->Children())
    if (c->IsElement() && c->Tag() != "br") {
      sampleOf[c.get()] = samples.size();
      samples.push_back({firstText(*c), {}, false});
    }
  auto take = [&](const THtmlNode* node, const TBoxRect& r) {
    if (r.W <= 0 || r.H <= 0) return;
    for (; node && node->Parent() && node->Parent() != body; node = node->Parent()) {
    }
    auto it = sampleOf.find(node);
    if (it == sampleOf.end()) return;
    TSampleReach& s = samples[it->second];
    if (!s.Drawn) {
      s.Rect = r;
      s.Drawn = true;
      return;
    }
    const int right = std::max(s.Rect.Right(), r.Right()), bottom = std::max(s.Rect.Bottom(), r.Bottom());
    s.Rect.X = std::min(s.Rect.X, r.X);
    s.Rect.Y = std::min(s.Rect.Y, r.Y);
    s.Rect.W = right - s.Rect.X;
    s.Rect.H = bottom - s.Rect.Y;
  };
  std::function<void(const TLayoutBox&)> walk = [&](const TLayoutBox& box) {
    take(box.Node, box.Border);
    for (const TLineItem& item : box.Items) {
      take(item.Node, item.Rect);
      if (item.Block) walk(*item.Block);
    }
    for (const auto& c : box.Children) walk(*c);
  };
  walk(*layout.Root);
  return samples;
}

// The pairs of samples drawn over each other, named.
std::vector<std::string> OverlappingSamples(const std::string& sheet, int width) {
  const std::vector<TSampleReach> samples = SampleReaches(sheet, width);
  std::vector<std::string> overlaps;
  for (size_t i = 0; i < samples.size(); ++i)
    for (size_t j = i + 1; j < samples.size(); ++j) {
      const TBoxRect &a = samples[i].Rect, &b = samples[j].Rect;
      if (!samples[i].Drawn || !samples[j].Drawn) continue;
      if (std::max(a.X, b.X) < std::min(a.Right(), b.Right()) && std::max(a.Y, b.Y) < std::min(a.Bottom(), b.Bottom()))
        overlaps.push_back(samples[i].Text + " / " + samples[j].Text);
    }
  return overlaps;
}

// Rules of a real sheet whose samples set heights and widths their text overflows, negative margins
// and tight line heights: no sample is drawn over another, at any width (a media query among them).
TEST(PreviewLayoutTest, SheetPreviewSamplesAreNeverDrawnOverEachOther) {
  const std::string sheet = ReadWholeFile(FixturePath("sheets/bulma-samples.css"));
  ASSERT_FALSE(sheet.empty());
  for (int width : {120, 320, 640, 1024, 1600}) {
    SCOPED_TRACE("width " + std::to_string(width));
    const std::vector<TSampleReach> samples = SampleReaches(sheet, width);
    EXPECT_GT(samples.size(), 10u);
    const std::vector<std::string> overlaps = OverlappingSamples(sheet, width);
    EXPECT_TRUE(overlaps.empty()) << overlaps.size() << " pairs, the first: " << overlaps.front();
    for (const std::string& o : overlaps) std::printf("  %d: %s\n", width, o.c_str());
  }
}

// Lengths read as the C library reads their number: whole numbers, signs, fractions, exponents and
// what only looks like a number, each to the pixels (or the failure) strtod's reading gives.
TEST(PreviewUnits, NumbersOfLengthsReadAsTheLibraryReadsThem) {
  const struct {
    const char* text;
    bool ok;
    float px;
  } cases[] = {
      {"12px", true, 12},        {"0", true, 0},           {"-5px", true, -5},         {"+3px", true, 3},
      {"007px", true, 7},        {"1.5px", true, 1.5f},    {"2em", true, 32},          {"1e1px", true, 10},
      {"1E1px", true, 10},       {"12", false, 0},           {"-0", true, 0},
      {"123456789012345px", false, 0},   {"1234567890123456789px", false, 0},
      {"  8PX ", true, 8},       {"-px", false, 0},        {".5px", true, 0.5f},       {"5.px", true, 5},
      {"inf", false, 0},         {"nanpx", false, 0},      {"999999px", true, 999999}, {"1000001px", false, 0},
  };
  for (const auto& c : cases) {
    TLength len;
    ASSERT_EQ(ParseLength(c.text, 16, len), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(len.Value, c.px) << c.text;
    }
  }
}

// Colour names in any letter case are the named colours' values, as the general reading gives them.
TEST(PreviewStyles, ColourNamesInAnyCaseAreTheirValues) {
  for (const char* name : {"silver", "Silver", "SILVER", "navy", "SkyBlue", "rebeccapurple", "white"}) {
    TStyleColor color;
    const bool named = IsNamedColor(LowerCase(name));
    ASSERT_EQ(ParseColor(name, color), named) << name;
    if (named) {
      EXPECT_EQ(color.Color, CssTextToColor(name)) << name;
    }
  }
  TStyleColor color;
  EXPECT_FALSE(ParseColor("silverish", color));
}

// A class or id of a rule matches an element that has it among others, never a part of one.
TEST(PreviewCascade, ClassesAndIdsMatchWholeNames) {
  THtmlDocument doc;
  doc.Parse("<html><body><p class=\"  a   note\tb \" id=\"x\">t</p><p class=\"notes\" id=\"xy\">u</p></body></html>");
  TStyleSheetSet styles;
  styles.AddSheet(".note { color: red } #x { font-size: 20px } .a.b { font-weight: bold }");
  styles.ComputeStyles(doc);
  const THtmlNode* body = doc.Body();
  ASSERT_NE(body, nullptr);
  std::vector<const THtmlNode*> ps;
  for (const auto& c : body->Children())
    if (c->IsElement()) ps.push_back(c.get());
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_TRUE(ps[0]->HasClass("note"));
  EXPECT_FALSE(ps[0]->HasClass("not"));
  EXPECT_FALSE(ps[1]->HasClass("note"));
  EXPECT_EQ(styles.StyleOf(*ps[0])->Color, static_cast<TColor>(0x0000FF));
  EXPECT_EQ(styles.StyleOf(*ps[0])->Font.Size, 20);
  EXPECT_EQ(styles.StyleOf(*ps[0])->Font.Weight, 700);
  EXPECT_NE(styles.StyleOf(*ps[1])->Color, static_cast<TColor>(0x0000FF));
  EXPECT_EQ(styles.StyleOf(*ps[1])->Font.Size, 16);
  EXPECT_EQ(styles.StyleOf(*ps[1])->Font.Weight, 400);
}

// The element whose own text is the sample's.
const THtmlNode* SampleHolder(const THtmlNode& n, const std::string& text) {
  for (const auto& c : n.Children()) {
    if (c->IsText() && c->Text() == text && n.IsElement()) return &n;
    if (const THtmlNode* found = SampleHolder(*c, text)) return found;
  }
  return nullptr;
}

// A sheet with nested rules previewed: each sample in the colour, background and border the sheet
// gives it, nested rules' declarations on their own samples, the parent's (before and after them,
// and in an @media block inside it) on the parent's, and the rules after them whole.
TEST(PreviewCascade, NestedRulesStyleTheirOwnSamplesAndLeaveTheRulesAfterThemWhole) {
  TPreviewPageInfo info;
  info.AnchorURL = "http://www.kellamy.com";
  const Styled page(SheetPreviewPage(ReadWholeFile(FixturePath("sheets/nested-styles.css")), "", info));
  const struct {
    const char* sample;
    const char* color;
    const char* background;  // "" for none
    const char* border;      // "" for none, else width, style and colour of every side
  } cases[] = {
      {"Class b1", "purple", "", ""},
      {"Contextual .b1 .t", "green", "", ""},
      {"Class b2", "red", "", ""},
      {"Class b4", "teal", "", "2px solid black"},
      {"Class b5", "red", "", ""},
      {"Class card", "navy", "white", "1px solid olive"},
      {"Contextual .card .title", "white", "maroon", ""},
      {"Class after-card", "black", "silver", ""},
      {"Element a.x", "lime", "", ""},
      {"Contextual .x .a.b", "fuchsia", "", ""},
      {"Contextual .alert p", "orange", "", ""},
      {"Contextual ul li", "black", "yellow", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    const THtmlNode* element = SampleHolder(page.doc.Root(), c.sample);
    ASSERT_TRUE(element);
    const TComputedStyle& style = *page.styles.StyleOf(*element);
    EXPECT_EQ(Described(*page.limited.StyleOf(*element)), Described(style));
    TColor color = 0, background = clNone;
    ASSERT_TRUE(ParseColor(c.color, color));
    if (*c.background) {
      ASSERT_TRUE(ParseColor(c.background, background));
    }
    EXPECT_EQ(style.Color, color);
    EXPECT_EQ(style.Background, background);
    TComputedStyle bordered;
    if (*c.border) {
      ASSERT_TRUE(ApplyDeclaration(bordered, TComputedStyle(), "border", c.border));
    }
    for (int side = 0; side < 4; ++side) {
      EXPECT_EQ(style.Border[side].Used(), bordered.Border[side].Used()) << side;
      EXPECT_EQ(style.Border[side].Style, bordered.Border[side].Style) << side;
      if (*c.border) {
        EXPECT_EQ(style.Border[side].Color, bordered.Border[side].Color) << side;
      }
    }
  }
}

// The modern sheet previewed: the sample of an :is() or :where() list is that of its first member,
// combinators and all, and the rule styles it, written so or nested.
TEST(PreviewCascade, SamplesOfListsWithCombinatorsAreStyledByTheirRules) {
  TPreviewPageInfo info;
  info.AnchorURL = "http://www.kellamy.com";
  const Styled page(SheetPreviewPage(ReadWholeFile(FixturePath("sheets/nesting.css")), "", info));
  const THtmlNode* item = SampleHolder(page.doc.Root(), "Contextual nav ul li");
  ASSERT_TRUE(item);
  EXPECT_EQ(page.styles.StyleOf(*item)->ListStyle, TListStyle::lsSquare);
  const THtmlNode* toc = SampleHolder(page.doc.Root(), "Contextual .sidebar .links .toc");
  ASSERT_TRUE(toc);
  EXPECT_EQ(page.styles.StyleOf(*toc)->Font.Weight, 700);
  EXPECT_EQ(page.limited.StyleOf(*toc)->Font.Weight, 700);
}

TEST(PreviewCascade, IsAndWhereMatchAnyCompoundOfTheirListAndWeighAsTheyShould) {
  const Styled page(
      "<style>:is(.a, #b) p { color: red } :where(.a, #b) p { color: green } :is(.c .d, .e) em { color: blue }"
      " div :where(.f) { color: lime } :is(.z) { color: olive } .f { color: teal }</style>"
      "<div class='a'><p id='p1'>x</p></div><div id='b'><p id='p2'>x</p></div><div class='e'><em id='e1'>x</em></div>"
      "<div><span class='f' id='f1'>x</span><span class='z' id='z1'>x</span></div>");
  TColor red = 0, blue = 0, teal = 0, olive = 0;
  ParseColor("red", red), ParseColor("blue", blue), ParseColor("teal", teal), ParseColor("olive", olive);
  EXPECT_EQ(page.Of("p1").Color, red);   // :is() weighs as its weightiest member: the later :where() loses
  EXPECT_EQ(page.Of("p2").Color, red);
  EXPECT_EQ(page.Of("e1").Color, blue);
  EXPECT_EQ(page.Of("z1").Color, olive);
  EXPECT_EQ(page.Of("f1").Color, teal);   // :where() weighs nothing: the later ".f" wins
}

// A member of :is() or :where() with combinators matches an element when the whole member matches
// from that element outward, whatever the selector around the list asks of the element's ancestors
// and siblings; :is() weighs as its weightiest member, a whole complex one too.
TEST(PreviewCascade, IsAndWhereMembersWithCombinatorsMatchFromTheElementOutward) {
  THtmlDocument doc;
  doc.Parse(
      "<div class=a><div class=b><p id=p1>x</p></div></div>"
      "<div class=c><span class=d><em id=e1>x</em></span><div><span class=d><em id=e2>x</em></span></div></div>"
      "<nav><ul><li id=l1>x</li></ul></nav><ul><li id=l2>x</li></ul>"
      "<section><h2 class=s>t</h2><p id=p2 class=x>x</p><p id=p3>x</p></section>"
      "<section><p id=p4>x</p></section>");
  std::map<std::string, const THtmlNode*> byId;
  std::function<void(const THtmlNode&)> walk = [&](const THtmlNode& n) {
    if (n.IsElement() && n.HasAttribute("id")) byId[n.Attribute("id")] = &n;
    for (const auto& c : n.Children()) walk(*c);
  };
  walk(doc.Root());
  const struct {
    const char* selector;
    const char* id;
    bool matches;
    int specificity;
  } cases[] = {
      {":is(.a .b, .c > .d) p", "p1", true, 201},
      {":is(.a .b, .c > .d) em", "e1", true, 201},
      {":is(.a .b, .c > .d) em", "e2", false, 201},  // its .d is no child of .c
      {":is(.a > .b) p", "p1", true, 201},
      {":is(.b > .a) p", "p1", false, 201},
      {":is(.a p)", "p1", true, 101},  // the list on the element itself
      {":where(nav ul) li", "l1", true, 1},
      {":where(nav ul) li", "l2", false, 1},
      {":is(nav ul, #z) li", "l1", true, 10001},  // the weightiest member, though another matched
      {":is(h2 + p)", "p2", true, 2},
      {":is(h2 + p)", "p3", false, 2},
      {":is(h2 ~ p)", "p3", true, 2},
      {":is(h2 ~ p)", "p4", false, 2},
      {":is(.s ~ .x, .s + p) + p", "p3", true, 201},
      {"section > :is(h2.s ~ p)", "p3", true, 103},
      // The list's ancestors are the element's own, not those the selector around it goes on with.
      {"body :is(.a .b) p", "p1", true, 202},
      {".c :is(.a .b) p", "p1", false, 301},
      {":is(.a .b) > p", "p1", true, 201},
      {":is(.c .b) p", "p1", false, 201},
      {":is(.a .b) :is(.a .b) p", "p1", false, 401},  // one .b above the p
      // Nested lists, and members the engine cannot read left out of the list.
      {":is(:is(.a .b) p)", "p1", true, 201},
      {":where(:is(.a .b) p)", "p1", true, 0},
      {":is(:where(nav ul) > li)", "l1", true, 1},
      {":is(> p, p:hover, .a .b p)", "p1", true, 201},
      // A later sibling outside any list too.
      {"h2 ~ p", "p3", true, 2},
      {"h2.s ~ p.x", "p2", true, 202},
      {"p ~ .x", "p2", false, 101},
      {"section h2 ~ p + p", "p3", true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selector) + " at #" + c.id);
    ASSERT_TRUE(byId.count(c.id));
    std::vector<TSelectorPart> parts;
    int specificity = -1;
    ASSERT_TRUE(ParseSelector(c.selector, parts, specificity));
    EXPECT_EQ(SelectorMatches(parts, *byId[c.id]), c.matches);
    EXPECT_EQ(specificity, c.specificity);
  }
}

// Nested rules whose parent is a list holding combinators: "&" glued to a type and a parent list
// too long to write out go in as :is() of complex selectors, and style what browsers style.
TEST(PreviewCascade, NestedRulesWhoseParentListHoldsCombinatorsStyleTheirElements) {
  std::string many;
  for (int i = 0; i < 70; ++i) many += ".n" + std::to_string(i) + " .m, ";
  const Styled page("<style>.a, .b .c { span& { color: red } }\n" + many +
                    ".k > .m { & i { color: green } }</style>"
                    "<div class=b><span class=c id=s1>x</span><span id=s2>x</span></div>"
                    "<div class=k><p class=m><i id=i1>x</i></p></div><div class=n3><p class=m><i id=i2>x</i></p></div>"
                    "<div class=n71><p class=m><i id=i3>x</i></p></div>");
  TColor red = 0, green = 0;
  ParseColor("red", red), ParseColor("green", green);
  EXPECT_EQ(page.Of("s1").Color, red);
  EXPECT_EQ(page.Of("s2").Color, 0);
  EXPECT_EQ(page.Of("i1").Color, green);
  EXPECT_EQ(page.Of("i2").Color, green);
  EXPECT_EQ(page.Of("i3").Color, 0);
}

// Lists of descendants nested in each other, a long list of complex members and a chain of later
// siblings, on a page 300 elements deep and 300 wide, where none of them matches: each comes to its
// answer at once, not after walking the page again for each ancestor, member or sibling.
TEST(PreviewCascade, ComplexListsAndSiblingChainsThatMatchNothingEndAtOnce) {
  std::string nested = ".none";
  for (int i = 0; i < 12; ++i) nested = ":is(" + nested + " .y, div > .q" + std::to_string(i) + ")";
  std::string longList = ":is(";
  for (int i = 0; i < 2000; ++i) longList += ".x" + std::to_string(i) + " .y, ";
  longList += "div .none) i";
  std::string page = "<style>" + nested + " p { color: red } " + longList +
                     " { color: red } .z ~ b ~ b ~ b ~ b ~ b ~ b ~ b ~ b { color: red } b ~ b ~ b { color: blue }</style>";
  for (int i = 0; i < 300; ++i) page += i % 2 ? "<div class=y>" : "<div class=w>";
  page += "<p id=p>x</p><i id=i>x</i>";
  for (int i = 0; i < 300; ++i) page += "<b>x</b>";
  page += "<b id=b>x</b>";
  const Styled styled(page);
  TColor blue = 0;
  ParseColor("blue", blue);
  EXPECT_EQ(styled.Of("p").Color, 0);
  EXPECT_EQ(styled.Of("i").Color, 0);
  EXPECT_EQ(styled.Of("b").Color, blue);
}

// Matching goes through a selector one compound at a time, so one of hundreds of thousands of
// compounds over a page of as many siblings is not read (it ran the stack out); one within the bound
// is, and a list whose members go past it together with the selector around it is not either.
TEST(PreviewCascade, SelectorsOfTooManyCompoundsAreNotRead) {
  constexpr int kSiblings = 400000;
  std::string html;
  html.reserve(kSiblings * 7 + 64);
  for (int i = 0; i < kSiblings; ++i) html += "<i></i>";
  html += "<b id=b>x</b>";
  THtmlDocument doc;
  doc.Parse(html);
  const THtmlNode* b = nullptr;
  std::function<void(const THtmlNode&)> walk = [&](const THtmlNode& n) {
    if (n.IsElement() && n.Tag() == "b") b = &n;
    for (const auto& c : n.Children()) walk(*c);
  };
  walk(doc.Root());
  ASSERT_TRUE(b);
  auto chain = [](const char* join, int compounds, const char* last = "b") {
    std::string text;
    for (int i = 1; i < compounds; ++i) (text += "i") += join;
    return text + last;
  };
  const struct {
    std::string selector;
    bool read;
  } cases[] = {
      {chain(" ~ ", kSiblings), false},
      {chain(" + ", kSiblings), false},
      {chain(" ", kSiblings), false},
      {chain(" ~ ", 256), true},
      {chain(" + ", 256), true},
      {chain(" ~ ", 257), false},
      {":is(" + chain(" ~ ", 200, "i") + ") ~ " + chain(" ~ ", 55), true},
      {":is(" + chain(" ~ ", 200, "i") + ") ~ " + chain(" ~ ", 56), false},
      // The member past the bound is left out of its list; the other still matches.
      {":is(" + chain(" ~ ", 300) + ", " + chain(" ~ ", 3) + ")", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector.substr(0, 40) + "... " + std::to_string(c.selector.size()));
    std::vector<TSelectorPart> parts;
    int specificity = 0;
    const bool read = ParseSelector(c.selector, parts, specificity);
    EXPECT_EQ(read, c.read);
    if (read) {
      EXPECT_TRUE(SelectorMatches(parts, *b));
    }
  }
}

// A sheet's declarations are each tried once for their name, value and the sizes they are read
// against: one that the engine cannot read is dropped and the one before it counts, however alike
// the two are, and a value read once is read again wherever it recurs.
TEST(PreviewCascade, EachDeclarationIsJudgedByItsWholeValue) {
  Styled s(R"(<style>
    #a { color: #00f } #a { color: #00g }
    #b { color: #00g } #b { color: #0f0 }
    #c { color: rgb(1, 2, 3) } #c { color: rgb(1, 2) }
    #d { width: 10px } #d { width: 10pz }
    #e { color: #00f; width: 10px }
    #f { width: 2em; font-size: 10px } #g { width: 2em }
  </style><p id=a>a</p><p id=b>b</p><p id=c>c</p><p id=d>d</p><p id=e>e</p><div id=f>f</div><div id=g>g</div>)");
  EXPECT_EQ(s.Of("a").Color, 0xFF0000);
  EXPECT_EQ(s.Of("b").Color, 0x00FF00);
  EXPECT_EQ(s.Of("c").Color, 0x030201);
  EXPECT_EQ(LengthText(s.Of("d").Width), "10px");
  EXPECT_EQ(s.Of("e").Color, 0xFF0000);
  EXPECT_EQ(LengthText(s.Of("e").Width), "10px");
  EXPECT_EQ(LengthText(s.Of("f").Width), "20px");
  EXPECT_EQ(LengthText(s.Of("g").Width), "32px");
}

// Cascade layers: a layer's rules lose to those outside any layer and to a later-named layer's
// (named first by "@layer a, b;" or by its first block), whatever their specificity, and a layer's
// own to the layers inside it; important declarations weigh the other way round.
TEST(PreviewCascade, LayeredRulesWeighByTheirLayersOrderBeforeSpecificity) {
  const Styled page(
      "<style>@layer base, theme;\n"
      "@layer theme { p { color: red } #p2 { background: yellow } p { text-align: right !important } }\n"
      "@layer base { #p1 { color: green; background: blue } #p2 { background: blue }"
      " p { text-align: center !important } @layer inner { p { font-weight: bold; letter-spacing: 2px } } p { font-weight: normal } }\n"
      "@layer base.inner { #p1 { letter-spacing: 5px } }\n"
      "p { color: black; text-align: left !important; font-style: italic }\n"
      "@layer theme { p { font-style: normal } }\n"
      ".k { @layer base { word-spacing: 3px } word-spacing: 1px }\n"
      "@layer { p { text-transform: uppercase } } @layer { p { text-transform: lowercase } }\n"
      "</style><p id=p1 class=k>x</p><p id=p2>y</p>");
  TColor black = 0, blue = 0, yellow = 0;
  ParseColor("black", black), ParseColor("blue", blue), ParseColor("yellow", yellow);
  const TComputedStyle& p1 = page.Of("p1");
  EXPECT_EQ(p1.Color, black) << "outside any layer beats an id in one";
  EXPECT_EQ(p1.Background, blue);
  EXPECT_EQ(page.Of("p2").Background, yellow) << "theme, named after base, wins though written first";
  EXPECT_EQ(p1.TextAlign, TTextAlign::taCenter) << "the first layer's important declaration wins";
  EXPECT_EQ(p1.Font.Weight, 400) << "base's own rules beat those of the layer inside it";
  EXPECT_EQ(p1.LetterSpacing, 5) << "\"base.inner\" is the layer inside base";
  EXPECT_TRUE(p1.Font.Italic) << "a later rule in a layer takes nothing from an earlier one outside";
  EXPECT_EQ(p1.WordSpacing, 1) << "a layer inside a rule holds the rule's declarations";
  EXPECT_EQ(p1.Transform, TTextTransform::ttLowercase) << "each layer without a name is a new one";
}

// @supports holds its rules where the engine reads what it asks for, and where it cannot judge;
// @container holds them always (no container's size is known).
TEST(PreviewCascade, SupportsAndContainerBlocksHoldTheirRulesWhereTheyCanApply) {
  const Styled page(
      "<style>\n"
      "@supports (color: red) and (not (display: flex)) { p { color: red } }\n"
      "@supports (display: grid) { p { background: blue } }\n"
      "@supports not (display: grid) { p { text-align: center } }\n"
      "@supports (display: grid) or (--x: 1) { p { font-weight: bold } }\n"
      "@supports selector(:is(a, b)) { p { letter-spacing: 2px } }\n"
      "@supports font-tech(color-COLRv1) { p { word-spacing: 3px } }\n"
      "@supports ((((((((((((((((((((((((color: red)))))))))))))))))))))))) { p { font-style: italic } }\n"
      "@container card (min-width: 400px) { p { text-transform: uppercase } }\n"
      ".k { @supports (colour: red) { color: green } @container (width > 1px) { text-decoration: underline } }\n"
      "p.k { border-left: 1px solid }\n"
      "</style><p id=p class=k>x</p>");
  TColor red = 0;
  ParseColor("red", red);
  const TComputedStyle& p = page.Of("p");
  EXPECT_EQ(p.Color, red) << "an unknown property is not supported";
  EXPECT_EQ(p.Background, clNone);
  EXPECT_EQ(p.TextAlign, TTextAlign::taCenter);
  EXPECT_EQ(p.Font.Weight, 700);
  EXPECT_EQ(p.LetterSpacing, 2);
  EXPECT_EQ(p.WordSpacing, 3);
  EXPECT_TRUE(p.Font.Italic);
  EXPECT_EQ(p.Transform, TTextTransform::ttUppercase);
  EXPECT_EQ(p.Decoration, static_cast<unsigned>(tdUnderline)) << "@container inside a rule holds its declarations";
  EXPECT_EQ(p.Border[3].Width, 1) << "the rule after blocks inside a rule";
}

}  // namespace

namespace {

// A selector of :is() lists nested in each other: a few levels are read, as many as a small sheet
// can hold are not, and neither the styles nor the sample page run out of stack.
TEST(PreviewCascade, IsListsNestedPastAFewLevelsAreNotRead) {
  auto nested = [](int levels) {
    std::string selector;
    for (int i = 0; i < levels; ++i) selector += ":is(.a, ";
    selector += "p";
    for (int i = 0; i < levels; ++i) selector += ")";
    return selector;
  };
  TColor red = 0;
  ParseColor("red", red);
  const Styled few("<style>" + nested(3) + " { color: red } " + nested(50000) + " { background: red }</style><p id=p>x</p>");
  EXPECT_EQ(few.Of("p").Color, red);
  EXPECT_EQ(few.Of("p").Background, clNone);
  TPreviewPageInfo info;
  const std::string page = SheetPreviewPage(nested(50000) + " { color: red } p.x { color: blue }", "", info);
  EXPECT_NE(page.find("Element p.x"), std::string::npos);
}

}  // namespace
