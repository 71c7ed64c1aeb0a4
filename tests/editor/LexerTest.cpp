#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>

#include "LexedTokens.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

class Lexer : public ::testing::Test {
protected:
  Lexer() : parser(nullptr) { BuildStyleSheetTables(parser.Tables()); }
  TSourceMemoParser parser;
};

}  // namespace

TEST_F(Lexer, TokenKindsOfStyleSheetSnippets) {
  struct Case {
    const char* css;
    std::vector<Tok> tokens;
  } cases[] = {
      {"H2, .head2 {}", {{ctkSelector, "H2"}, {ctkClassDot, "."}, {ctkSelector, "head2"}, {ctkOpenBrace, "{"},
                         {ctkCloseBrace, "}"}}},
      {"a:hover{color:red}", {{ctkSelector, "a"}, {ctkSelector, "hover"}, {ctkOpenBrace, "{"},
                              {ctkUnknownProperty, "color"}, {ctkColon, ":"}, {ctkValue, "red"}, {ctkCloseBrace, "}"}}},
      // Statement at-rules end at their ";", apart from the rule after them.
      {"@import url(x.css);", {{ctkAtRule, "@import"}, {ctkUrl, "url(x.css)"}, {ctkAtRuleEnd, ";"}}},
      {"@charset \"UTF-8\";\r\nbody{}", {{ctkAtRule, "@charset"}, {ctkDoubleString, "\"UTF-8\""},
                                        {ctkAtRuleEnd, ";"}, {ctkSelector, "body"}, {ctkOpenBrace, "{"},
                                        {ctkCloseBrace, "}"}}},
      // Hyphens belong to the name they stand in: selectors, attribute names, values, conditions.
      {".nav-item a[data-id] {}", {{ctkClassDot, "."}, {ctkSelector, "nav-item"}, {ctkSelector, "a"},
                                   {ctkSelector, "data-id"}, {ctkOpenBrace, "{"}, {ctkCloseBrace, "}"}}},
      {"p{f:sans-serif}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "f"}, {ctkColon, ":"},
                           {ctkValue, "sans-serif"}, {ctkCloseBrace, "}"}}},
      {"@media (min-width: 600px) {}", {{ctkAtRule, "@media"}, {ctkValue, "min-width"}, {ctkNumber, "600"},
                                        {ctkValue, "px"}, {ctkBlockOpen, "{"}, {ctkBlockClose, "}"}}},
      // Custom and vendor properties and their values; "-" before a digit or a blank stays a sign.
      {":root{--main-color:#06c;-webkit-x:1}", {{ctkSelector, "root"}, {ctkOpenBrace, "{"},
                                                 {ctkUnknownProperty, "--main-color"}, {ctkColon, ":"},
                                                 {ctkColor, "#06c"}, {ctkSemicolon, ";"},
                                                 {ctkUnknownProperty, "-webkit-x"}, {ctkColon, ":"},
                                                 {ctkNumber, "1"}, {ctkCloseBrace, "}"}}},
      {"p{c:var(--main-color);m:-1px -webkit-calc(2px - 1px)}",
       {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "c"}, {ctkColon, ":"}, {ctkValue, "var"},
        {ctkValue, "--main-color"}, {ctkSemicolon, ";"}, {ctkUnknownProperty, "m"}, {ctkColon, ":"},
        {ctkNumber, "1"}, {ctkValue, "px"}, {ctkValue, "-webkit-calc"}, {ctkNumber, "2"}, {ctkValue, "px"},
        {ctkNumber, "1"}, {ctkValue, "px"}, {ctkCloseBrace, "}"}}},
      {"p { background: url(img/a.gif) }", {{ctkSelector, "p"}, {ctkOpenBrace, "{"},
                                            {ctkUnknownProperty, "background"}, {ctkColon, ":"},
                                            {ctkUrl, "url(img/a.gif)"}, {ctkCloseBrace, "}"}}},
      {"p{b:URL()}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "b"}, {ctkColon, ":"},
                      {ctkUrl, "URL()"}, {ctkCloseBrace, "}"}}},
      {"p{c:#fA0;d:#xyz}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "c"}, {ctkColon, ":"},
                            {ctkColor, "#fA0"}, {ctkSemicolon, ";"}, {ctkUnknownProperty, "d"}, {ctkColon, ":"},
                            {ctkValue, "xyz"}, {ctkCloseBrace, "}"}}},
      {"p{w:10% !important;x:1 ! important}",
       {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "w"}, {ctkColon, ":"}, {ctkNumber, "10"},
        {ctkPercent, "%"}, {ctkImportant, "!important"}, {ctkSemicolon, ";"}, {ctkUnknownProperty, "x"},
        {ctkColon, ":"}, {ctkNumber, "1"}, {ctkImportant, "! important"}, {ctkCloseBrace, "}"}}},
      // Strings end at their own unescaped quote: a backslash takes the next character with it, and two
      // quotes in a row are two strings, as in CSS.
      {"p{f:\"Times New\", 'A''s'}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "f"},
                                      {ctkColon, ":"}, {ctkDoubleString, "\"Times New\""},
                                      {ctkSingleString, "'A'"}, {ctkSingleString, "'s'"}, {ctkCloseBrace, "}"}}},
      {"p{q:\"a\\\"b\";r:'c\\'d\\\\'}",
       {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "q"}, {ctkColon, ":"},
        {ctkDoubleString, "\"a\\\"b\""}, {ctkSemicolon, ";"}, {ctkUnknownProperty, "r"}, {ctkColon, ":"},
        {ctkSingleString, "'c\\'d\\\\'"}, {ctkCloseBrace, "}"}}},
      {"/* a */ b /**/", {{ctkComment, "/* a */"}, {ctkSelector, "b"}, {ctkComment, "/**/"}}},
      {"p{/*x*/m:0}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkComment, "/*x*/"},
                       {ctkUnknownProperty, "m"}, {ctkColon, ":"}, {ctkNumber, "0"}, {ctkCloseBrace, "}"}}},
      // Keywords that are not valid in the state are plain, and the state table takes the text.
      {"#nav {}", {{ctkSelector, "nav"}, {ctkOpenBrace, "{"}, {ctkCloseBrace, "}"}}},
      {"p { } }", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkCloseBrace, "}"}}},
      {"p{border-width : 2}", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "border-width "},
                               {ctkColon, ":"}, {ctkNumber, "2"}, {ctkCloseBrace, "}"}}},
      // An unterminated string ends with its line; a comment with the text.
      {"p{a:'open", {{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {ctkUnknownProperty, "a"}, {ctkColon, ":"},
                     {ctkSingleString, "'open"}}},
      {"/* never closed", {{ctkComment, "/* never closed"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(parser, c.css), c.tokens) << c.css;
}

// CSS nesting: a statement among a rule's declarations that no declaration begins so, or that reaches
// "{" before ";" or "}", is a nested rule, its selector coloured as one and its block as
// declarations, and after its "}" the rule's own declarations go on. A ";" ends a selector without a
// block, and the rule's "}" ends it whatever is left open.
TEST_F(Lexer, NestedRulesAreSelectorsAndBlocksOfDeclarations) {
  const Tok open{ctkOpenBrace, "{"}, close{ctkCloseBrace, "}"}, nestedOpen{ctkNestedOpen, "{"};
  const Tok a{ctkUnknownProperty, "a"}, colon{ctkColon, ":"}, one{ctkNumber, "1"}, semi{ctkSemicolon, ";"};
  struct Case {
    const char* css;
    std::vector<Tok> tokens;
  } cases[] = {
      {".c{a:1;& .t{a:1}a:1}",
       {{ctkClassDot, "."}, {ctkSelector, "c"}, open, a, colon, one, semi, {ctkNestingSelector, "&"},
        {ctkClassDot, "."}, {ctkSelector, "t"}, nestedOpen, a, colon, one, close, a, colon, one, close}},
      {"p{&:hover{a:1}.dark &{a:1}}",
       {{ctkSelector, "p"}, open, {ctkNestingSelector, "&"}, {ctkSelector, "hover"}, nestedOpen, a, colon, one, close,
        {ctkNestedDot, "."}, {ctkSelector, "dark"}, {ctkNestingSelector, "&"}, nestedOpen, a, colon, one, close,
        close}},
      {"p{> q{a:1}#i{}[x]{}+ r{}~ s{}}",
       {{ctkSelector, "p"}, open, {ctkNestedMark, ">"}, {ctkSelector, "q"}, nestedOpen, a, colon, one, close,
        {ctkNestedMark, "#"}, {ctkSelector, "i"}, nestedOpen, close, {ctkNestedMark, "["}, {ctkSelector, "x"},
        nestedOpen, close, {ctkNestedMark, "+"}, {ctkSelector, "r"}, nestedOpen, close, {ctkNestedMark, "~"},
        {ctkSelector, "s"}, nestedOpen, close, close}},
      // An at-rule inside a rule: its condition reads as a value, its block holds declarations.
      {"p{@media (width: 1px){a:1}a:1}",
       {{ctkSelector, "p"}, open, {ctkNestedAtRule, "@media"}, {ctkValue, "width"}, {ctkNumber, "1"},
        {ctkValue, "px"}, nestedOpen, a, colon, one, close, a, colon, one, close}},
      // Nested two deep, then the top again.
      {"p{& q{& r{a:1}a:1}a:1}s{}",
       {{ctkSelector, "p"}, open, {ctkNestingSelector, "&"}, {ctkSelector, "q"}, nestedOpen,
        {ctkNestingSelector, "&"}, {ctkSelector, "r"}, nestedOpen, a, colon, one, close, a, colon, one, close, a,
        colon, one, close, {ctkSelector, "s"}, open, close}},
      // Statements that reach "{" first: a type selector, a pseudo-class, "*", a list over two lines,
      // a comment before the "{".
      {"p{q {a:1}a:1}", {{ctkSelector, "p"}, open, {ctkSelector, "q"}, nestedOpen, a, colon, one, close, a, colon,
                         one, close}},
      {"p{:hover{a:1}a:1}", {{ctkSelector, "p"}, open, {ctkSelector, "hover"}, nestedOpen, a, colon, one, close, a,
                             colon, one, close}},
      {"p{* {a:1}*zoom:1}", {{ctkSelector, "p"}, open, nestedOpen, a, colon, one, close,
                             {ctkUnknownProperty, "zoom"}, colon, one, close}},
      {"p{q,\r\nr:not(.x, [y]){a:1}}",
       {{ctkSelector, "p"}, open, {ctkSelector, "q"}, {ctkSelector, "r"}, {ctkSelector, "not"}, {ctkClassDot, "."},
        {ctkSelector, "x"}, {ctkSelector, "y"}, nestedOpen, a, colon, one, close, close}},
      {"p{q/*;}*/{a:1}}", {{ctkSelector, "p"}, open, {ctkSelector, "q"}, {ctkComment, "/*;}*/"}, nestedOpen, a, colon,
                           one, close, close}},
      // Declarations whose values hold a "{": in a string, in parentheses, a custom property's block.
      {"p{a:\"{\";a:1}", {{ctkSelector, "p"}, open, a, colon, {ctkDoubleString, "\"{\""}, semi, a, colon, one,
                          close}},
      {"p{a:url(x{y;z});a:1}", {{ctkSelector, "p"}, open, a, colon, {ctkUrl, "url(x{y;z})"}, semi, a, colon, one,
                                close}},
      {"p{--x:{a:b}}", {{ctkSelector, "p"}, open, {ctkUnknownProperty, "--x"}, colon, {ctkValue, "a"},
                        {ctkValue, "b"}, close}},
      // A name, a colon and a blank begin a declaration, which no selector does: its value is not read.
      {"p{q: r{a:1}}", {{ctkSelector, "p"}, open, {ctkUnknownProperty, "q"}, colon, {ctkValue, "r"}, {ctkValue, "a"},
                        one, close}},
      {"p{& q;a:1}", {{ctkSelector, "p"}, open, {ctkNestingSelector, "&"}, {ctkSelector, "q"}, {ctkNestedEnd, ";"}, a,
                      colon, one, close}},
      {"p{& q}r{}", {{ctkSelector, "p"}, open, {ctkNestingSelector, "&"}, {ctkSelector, "q"}, close,
                     {ctkSelector, "r"}, open, close}},
      {"p{@apply --x;a:1}", {{ctkSelector, "p"}, open, {ctkNestedAtRule, "@apply"}, {ctkValue, "--x"},
                             {ctkNestedEnd, ";"}, a, colon, one, close}},
      // A value holds no nested rule: "&" and "." there are what they always were.
      {"p{a:x&.5}", {{ctkSelector, "p"}, open, a, colon, {ctkValue, "x"}, {ctkNumber, "5"}, close}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(parser, c.css), c.tokens) << c.css;
}

TEST_F(Lexer, StateIsCarriedAcrossLines) {
  std::string plain;
  const auto tokens = Lex(parser, "h1\r\n{\r\n  color\r\n  : red;\r\n}\r\nem { }", &plain);
  // A name cut by the line end drops to plain text; the colon on the next line still counts,
  // because the state set goes on from line to line.
  EXPECT_EQ(tokens, (std::vector<Tok>{{ctkSelector, "h1"}, {ctkOpenBrace, "{"}, {ctkColon, ":"}, {ctkValue, "red"},
                                      {ctkSemicolon, ";"}, {ctkCloseBrace, "}"}, {ctkSelector, "em"},
                                      {ctkOpenBrace, "{"}, {ctkCloseBrace, "}"}}));
  EXPECT_NE(plain.find("color"), std::string::npos);
}

TEST_F(Lexer, CommentRunsOverLinesUntilItCloses) {
  const auto tokens = Lex(parser, "/* one\r\ntwo { x }\r\nthree */ p {}");
  ASSERT_EQ(tokens.size(), 4u);
  EXPECT_EQ(tokens[0], (Tok{ctkComment, "/* one\rtwo { x }\rthree */"}));
  EXPECT_EQ(tokens[1], (Tok{ctkSelector, "p"}));

  // The comment is the kind that spans lines: the parser says so until the next line begins.
  TTextStore store;
  store.SetText("/* a\rb */");
  auto stream = CreateStreamAt(store, 0);
  TTokenRec token;
  parser.StartLine(0);
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), ctkComment);
  EXPECT_EQ(token.Length, store.TextLength());
  EXPECT_TRUE(parser.InContinuation());
  EXPECT_EQ(parser.LastContinuedToken(), ctkComment);
  EXPECT_EQ(parser.ContinuationEnd(), store.TextLength());
  parser.ContinueLine();
  EXPECT_FALSE(parser.InContinuation());
}

namespace {

// An editor that lexes through a parser: a component the parser can tell, and one of its clients.
class TLexingEditor : public TComponent, public TParserClient {
public:
  using TComponent::TComponent;
  void ParserUpdated(TSourceMemoParser&) override { ++Updates; }
  int Updates = 0;
};

}  // namespace

TEST(LexerClients, AMemoThatLexesThroughTheParserBecomesItsClient) {
  TSourceMemoParser parser(nullptr);
  BuildStyleSheetTables(parser.Tables());
  TTextStore store;
  store.SetText("p { color: red }");
  auto stream = CreateStreamAt(store, 0);
  TTokenRec token;
  auto lexAll = [&](TComponent* memo) {
    parser.StartLine(0);
    stream->SetPosition(0);
    while (!stream->Eof()) parser.NextToken(memo, *stream, token);
  };
  lexAll(nullptr);
  EXPECT_EQ(parser.ClientCount(), 0u);
  {
    TLexingEditor a(nullptr), b(nullptr);
    lexAll(&a);
    EXPECT_EQ(parser.ClientCount(), 1u) << "added once, however many tokens";
    // A client is told when the parser is brought up to date, and uses its settings.
    parser.ReReadScript();
    EXPECT_EQ(a.Updates, 1);
    lexAll(&b);
    lexAll(&a);
    EXPECT_EQ(parser.ClientCount(), 2u);
    // One that left is added again when it lexes once more.
    parser.RemoveClient(&a);
    EXPECT_EQ(parser.ClientCount(), 1u);
    lexAll(&a);
    EXPECT_EQ(parser.ClientCount(), 2u);
    // A component that is no client is not added.
    TComponent other(nullptr);
    lexAll(&other);
    EXPECT_EQ(parser.ClientCount(), 2u);
  }
  // Editors that went away left the list; one made anew where the last one stood is added too.
  EXPECT_EQ(parser.ClientCount(), 0u);
  for (int i = 0; i < 3; ++i) {
    auto editor = std::make_unique<TLexingEditor>(nullptr);
    lexAll(editor.get());
    EXPECT_EQ(parser.ClientCount(), 1u) << i;
  }
  EXPECT_EQ(parser.ClientCount(), 0u);
}

TEST_F(Lexer, LineStartsInTheRequestedState) {
  TTextStore store;
  store.SetText("color: red");
  auto stream = CreateStreamAt(store, 0);
  TTokenRec token;
  parser.StartLine(cssProperty);  // no line-start set for the state: the default set {0}
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), ctkSelector);
  parser.Tables().LineStart[5] = TSet256::Of({cssProperty});
  parser.StartLine(5);
  stream->SetPosition(0);
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), ctkUnknownProperty);
  EXPECT_EQ(token.Length, 5);
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), ctkColon);
  EXPECT_TRUE(parser.CurrentStates().Has(cssValue));
}

namespace {

// A parser whose every character starts a token by one start handler.
void UseStartHandler(TSourceMemoParser& parser, uint8_t handlerKind, int32_t id) {
  TSchemeTables& t = parser.Tables();
  t.Clear();
  TTokenRule rule;
  rule.Start.HasHandler = true;
  rule.Start.HandlerKind = handlerKind;
  rule.Start.HandlerId = id;
  rule.States = TSet256::Full();
  rule.Kind = 7;
  for (auto& r : t.DefaultTable) r = std::make_unique<TTokenRule>(rule);
}

int FirstTokenLength(TSourceMemoParser& parser, const std::string& text, uint8_t* kind = nullptr) {
  TTextStore store;
  store.SetText(text);
  auto stream = CreateStreamAt(store, 0);
  parser.StartLine(0);
  TTokenRec token;
  const uint8_t k = parser.NextToken(nullptr, *stream, token);
  if (kind) *kind = k;
  EXPECT_EQ(stream->GetPosition(), token.Length) << "the stream stands after the token";
  return k == 0 ? 0 : token.Length;
}

}  // namespace

TEST(LexerHandlers, BuiltInHandlersAsTokenStarts) {
  TSourceMemoParser parser(nullptr);
  struct Case {
    int32_t id;
    const char* text;
    int length;  // 0: no match, the first character is plain
  } cases[] = {
      {7, "ab'", 1},          {7, "''x", 2},           {7, "'x", 0},           {7, "\rx", 0},
      {8, "www.x.org/a?b=1. z", 15}, {8, " x", 0},     {9, "whole line\rnext", 10},
      {10, "_id9-x", 4},      {10, "9ab", 0},
      {11, "12.5e+3px", 7},   {11, "3.x", 1},          {11, "7e", 1},          {11, "x", 0},
      {12, "'it''s' x", 7},   {12, "'open\rx", 5},
      {13, "\"a\\\"b\" c", 6}, {13, "\"ab\rc", 3},
      {14, "'a\\'b' c", 6},
      {15, "-4.5 x", 4},      {15, "+x", 0},
      {16, "123a", 3},        {16, "a", 0},
      {17, "me@x.org. y", 8}, {17, "plain.word", 0},
      {18, "\"a b\" c", 5},   {18, "\"open\r", 5},
      {19, "text -- more--> x", 12}, {19, "a---> x", 2}, {19, "-->", 0},
      {20, "'q\\'' z", 5},
  };
  for (const Case& c : cases) {
    UseStartHandler(parser, 0, c.id);
    EXPECT_EQ(FirstTokenLength(parser, c.text), c.length) << "id " << c.id << " on " << c.text;
  }
}

TEST(LexerHandlers, RestOfLineOnlyAtTheLineStart) {
  TSourceMemoParser parser(nullptr);
  UseStartHandler(parser, 0, 9);
  TTextStore store;
  store.SetText("ab\rcd");
  auto stream = CreateStreamAt(store, 1);
  TTokenRec token;
  parser.StartLine(0);
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), 0);  // not at a line start
  stream->SetPosition(3);
  EXPECT_EQ(parser.NextToken(nullptr, *stream, token), 7);
  EXPECT_EQ(token.Length, 2);
}

TEST(LexerHandlers, BadHandlerIdsNeverMatch) {
  TSourceMemoParser parser(nullptr);
  // Stored schemes may carry any id: those outside the handler table take the character as plain.
  for (int32_t id : {-5, 0, 6, 22, 1000, 0x7FFFFFFF}) {
    UseStartHandler(parser, 0, id);
    uint8_t kind = 99;
    EXPECT_EQ(FirstTokenLength(parser, "abc", &kind), 0) << id;
    EXPECT_EQ(kind, 0);
  }
  // The same for a continuation handler of an end rule.
  TSchemeTables& t = parser.Tables();
  t.Clear();
  t.Keywords->AddKeyword("k", false, 40, TSet256::Of({0}), TSM_CharGroup());
  auto rule = std::make_unique<TTokenEndRule>();
  rule->Match.HasHandler = true;
  rule->Match.HandlerId = 500;
  t.EndRules[40] = std::move(rule);
  EXPECT_EQ(FirstTokenLength(parser, "kk"), 0);
}

TEST(LexerHandlers, HandlersThatTakeNothingCannotStallTheLexer) {
  TSourceMemoParser parser(nullptr);
  int calls = 0;
  // Claims every token and consumes nothing.
  parser.OnCustomParse = [&](TObject*, int, TEdStream&, int&, int&) {
    ++calls;
    return true;
  };
  UseStartHandler(parser, 1, 3);
  TTextStore store;
  store.SetText("ab\rc");
  std::vector<int32_t> starts;
  LexDocument(parser, store, [&](uint8_t, int32_t start, int32_t length) {
    EXPECT_EQ(length, 1);
    starts.push_back(start);
  });
  EXPECT_EQ(starts, (std::vector<int32_t>{0, 1, 2, 3}));

  // A keyword whose end rule continues through a handler that takes nothing.
  TSchemeTables& t = parser.Tables();
  t.Clear();
  t.Keywords->AddKeyword("/*", false, 25, TSet256::Of({0}), TSM_CharGroup());
  auto rule = std::make_unique<TTokenEndRule>();
  rule->Match.HasHandler = true;
  rule->Match.HandlerKind = 1;
  rule->Match.Kind = 1;
  rule->Terminator.Mode = 1;
  TSM_CharGroup star;
  star.AddChar('*');
  rule->Terminator.Count = 1;
  rule->Terminator.Groups[0] = t.Group(star);
  t.EndRules[25] = std::move(rule);
  EXPECT_EQ(FirstTokenLength(parser, "/* x\ry"), 0);
}

TEST(LexerHandlers, TokenNotValidInTheStateYieldsItsFirstCharacter) {
  TSourceMemoParser parser(nullptr);
  TSchemeTables& t = parser.Tables();
  t.Clear();
  t.Keywords->AddKeyword("ab", false, 40, TSet256::Of({0}), TSM_CharGroup());
  auto info = std::make_unique<TTokenInfo>();
  info->Valid = TSet256::Of({1});
  t.Infos[40] = std::move(info);
  uint8_t kind = 99;
  EXPECT_EQ(FirstTokenLength(parser, "abab", &kind), 0);
  TTextStore store;
  store.SetText("abab");
  std::vector<int32_t> lengths;
  LexDocument(parser, store, [&](uint8_t k, int32_t, int32_t length) {
    EXPECT_EQ(k, 0);
    lengths.push_back(length);
  });
  EXPECT_EQ(lengths, (std::vector<int32_t>{1, 1, 1, 1}));
}

namespace {

// The style-sheet parser as the editors get it: the stored scheme, with property names.
void LoadSheetParser(TSourceMemoParser& parser) {
  LoadStyleSheetScheme(parser);
  std::vector<TSM_KeywordEntry> names;
  for (const char* name : {"margin", "margin-right", "color", "font", "font-family", "width"})
    names.push_back({name, cssStyleProperties});
  parser.Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_-]", 0, names);
}

struct Lexed {
  uint8_t kind;
  int32_t start, length;
  bool operator==(const Lexed&) const = default;
};

}  // namespace

TEST(LexerEntries, DocumentLexingAgreesWithTokenByTokenCallsThroughTheBase) {
  // The document and line lexers take characters that start nothing themselves: on sheets with every
  // kind of token, cut anywhere, that must hand out what the parser's own entry does.
  TSourceMemoParser parser(nullptr);
  LoadSheetParser(parser);
  const TCustomSourceMemoParser& base = parser;
  const char* const pieces[] = {
      "a", "{", "}", ":", ";", " ", "\n", "\r\n", "/*", "*/", "*", "url(", ")", "\"", "'", "\\", "#", "f0",
      "12", ".5", "e3", "%", "!", " important", "-", "--x", "margin", "Color", "width", "@media ", "@import ",
      "screen", "\xC3\xA9", "\xFF", ",", "\t", "px"};
  std::mt19937 random(20261214);
  for (int n = 0; n < 400; ++n) {
    std::string text;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
    TTextStore store;
    store.SetText(text);
    std::vector<Lexed> whole, oneByOne;
    LexDocument(parser, store, [&](uint8_t k, int32_t s, int32_t l) { whole.push_back({k, s, l}); });
    auto stream = CreateStreamAt(store, 0);
    TLexState state = base.StartState(0);
    TTokenRec token;
    while (!stream->Eof()) {
      const int32_t start = stream->GetPosition();
      const TLineNode* node = stream->Node();
      const uint8_t kind = base.LexToken(*stream, token, state);
      ASSERT_GT(token.Length, 0);
      oneByOne.push_back({kind, start, token.Length});
      if (stream->Node() != node) base.NextLine(state);
    }
    ASSERT_EQ(whole.size(), oneByOne.size()) << text;
    for (size_t i = 0; i < whole.size(); ++i)
      ASSERT_TRUE(whole[i] == oneByOne[i]) << text << ": token " << i << " at " << oneByOne[i].start;
  }
}

TEST(LexerEntries, LexingFollowsKeywordsAddedAfterAnEarlierRun) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  EXPECT_EQ(Lex(parser, "a{margin:0}"), (std::vector<Tok>{{ctkSelector, "a"}, {ctkOpenBrace, "{"},
                                                            {ctkUnknownProperty, "margin"}, {ctkColon, ":"},
                                                            {ctkNumber, "0"}, {ctkCloseBrace, "}"}}));
  // The property names arrive with a style definition, after the sheet was first coloured.
  parser.Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_-]", 0,
                                    {{"margin", cssStyleProperties}});
  EXPECT_EQ(Lex(parser, "a{margin:0}")[2], (Tok{cssStyleProperties, "margin"}));
  // A keyword of the scheme's own table that starts with a character no keyword started with.
  parser.Tables().Keywords->AddKeyword("~", false, 77, TSet256::Of({cssOutsideRule}), TSM_CharGroup());
  EXPECT_EQ(Lex(parser, "~a{}")[0], (Tok{77, "~"}));
}

// A switch of a state table (an extra rule) is tried before a token that begins with a character of
// its group in its states: its handler looks at the text, and the set takes the step of the rule's
// kind (yes) or of its second kind (no); the token is then read in that set, the switch tried once.
// A stored scheme keeps it.
TEST(LexerHandlers, AStateSwitchIsTriedBeforeTheTokenAndKeptByAStoredScheme) {
  TSourceMemoParser parser(nullptr);
  TSchemeTables& t = parser.Tables();
  t.Clear();
  TSM_CharGroup letters;
  letters.AddRange('a', 'z');
  const int lettersGroup = t.Group(letters);
  // In states 1 and 2 a letter is a token of the state's own kind, 11 or 12.
  TSM_CharGroup notLetters = letters;
  notLetters.SetNegated(true);
  for (uint8_t state : {1, 2}) {
    TTokenRule rule;
    rule.States = TSet256::Of({state});
    rule.Match.Group = lettersGroup;
    rule.Match.Kind = 1;
    rule.Terminator.Count = 1;
    rule.Terminator.Groups[0] = t.Group(notLetters);
    rule.Kind = static_cast<uint8_t>(10 + state);
    t.StateTables[state] = std::make_unique<TStateTable>();
    for (unsigned c = 'a'; c <= 'z'; ++c) t.StateTables[state]->Rules[c] = std::make_unique<TTokenRule>(rule);
    t.StatesWithTables.Include(state);
  }
  t.NoStateTables = false;
  t.DefaultStates = TSet256::Of({1, 5});
  // The switch of state 1, tried while 5 is in the set: to {2} when the text holds a "!" ahead.
  TExtraRule ahead;
  ahead.First = kExtraSwitch;
  ahead.Second = 31;
  ahead.Rule.Start.Group = lettersGroup;
  ahead.Rule.Start.HasHandler = true;
  ahead.Rule.Start.HandlerKind = 1;
  ahead.Rule.Start.HandlerId = 99;
  ahead.Rule.States = TSet256::Of({5});
  ahead.Rule.Kind = 30;
  t.StateTables[1]->Extra.push_back(ahead);
  auto step = [&](uint8_t kind, TSet256 removed, TSet256 added) {
    auto info = std::make_unique<TTokenInfo>();
    info->Valid = TSet256::Of({5});
    info->Removed = removed;
    info->Added = added;
    t.Infos[kind] = std::move(info);
  };
  step(30, TSet256::Of({1, 5}), TSet256::Of({2}));
  step(31, TSet256::Of({5}), {});
  int calls = 0;
  parser.OnCustomParse = [&](TObject*, int id, TEdStream& s, int&, int&) {
    EXPECT_EQ(id, 99);
    ++calls;
    for (; !s.Eof(); s.Next())
      if (s.Peek() == '!') return true;
    return false;
  };
  struct Case {
    const char* text;
    std::vector<Tok> tokens;
    int calls;
  } cases[] = {
      {"ab cd", {{11, "ab"}, {11, "cd"}}, 1},   // no: the second word is read in {1} alone
      {"ab cd!", {{12, "ab"}, {12, "cd"}}, 1},  // yes: both read in {2}
      {" ab!", {{12, "ab"}}, 1},                // tried at the letter, not at the blank
  };
  for (const Case& c : cases) {
    calls = 0;
    EXPECT_EQ(Lex(parser, c.text), c.tokens) << c.text;
    EXPECT_EQ(calls, c.calls) << c.text;
  }
  TSourceMemoParser copy(nullptr);
  copy.Assign(parser);
  ASSERT_EQ(copy.Tables().StateTables[1]->Extra.size(), 1u);
  copy.OnCustomParse = parser.OnCustomParse;
  calls = 0;
  EXPECT_EQ(Lex(copy, "ab cd!"), (std::vector<Tok>{{12, "ab"}, {12, "cd"}}));
  EXPECT_EQ(calls, 1);
}

TEST(LexerHandlers, StateStackPushesAndPops) {
  TSourceMemoParser parser(nullptr);
  TSchemeTables& t = parser.Tables();
  t.Clear();
  const TSM_CharGroup none;
  t.Keywords->AddKeyword("(", false, 41, TSet256::Full(), none);
  t.Keywords->AddKeyword(")", false, 42, TSet256::Full(), none);
  auto open = std::make_unique<TTokenInfo>();
  open->Valid = TSet256::Full();
  open->Removed = TSet256::Full();
  open->Added = TSet256::Of({7});
  open->StackOps = tsPushBefore;
  t.Infos[41] = std::move(open);
  auto close = std::make_unique<TTokenInfo>();
  close->Valid = TSet256::Of({7});
  close->StackOps = tsPopAfter;
  t.Infos[42] = std::move(close);

  TTextStore store;
  store.SetText("(()))");
  auto stream = CreateStreamAt(store, 0);
  TTokenRec token;
  parser.StartLine(0);
  std::vector<int> kinds;
  while (!stream->Eof()) kinds.push_back(parser.NextToken(nullptr, *stream, token));
  // The last ")" finds state {0} again, where it is not valid.
  EXPECT_EQ(kinds, (std::vector<int>{41, 41, 42, 42, 0}));
  EXPECT_EQ(parser.CurrentStates(), TSet256::Of({0}));
}

// Punctuation taken by a line's lexing without the lexer's walk, from the stops of the run's state
// sets: pushes, pops, a closing mark where it is not valid, plain text, over several lines: the
// same tokens and states as the lexer gives, and as lexing the line without the stops.
TEST(LexerHandlers, PunctuationTakenFromTheRunStopsLexesAsWithout) {
  TSourceMemoParser parser(nullptr);
  TSchemeTables& t = parser.Tables();
  t.Clear();
  const TSM_CharGroup none;
  t.Keywords->AddKeyword("(", false, 41, TSet256::Full(), none);
  t.Keywords->AddKeyword(")", false, 42, TSet256::Full(), none);
  t.Keywords->AddKeyword("-", false, 43, TSet256::Of({7}), none);  // only inside brackets
  auto open = std::make_unique<TTokenInfo>();
  open->Valid = TSet256::Full();
  open->Removed = TSet256::Full();
  open->Added = TSet256::Of({7});
  open->StackOps = tsPushBefore;
  t.Infos[41] = std::move(open);
  auto close = std::make_unique<TTokenInfo>();
  close->Valid = TSet256::Of({7});
  close->StackOps = tsPopAfter;
  t.Infos[42] = std::move(close);

  TTextStore store;
  store.SetText("(()))x\n-(a-b\n)-)(\n\n))");
  struct Token {
    uint8_t kind;
    int32_t start, length;
    bool operator==(const Token&) const = default;
  };
  const auto lexAll = [&](TPlainStops* stops, std::vector<TLexState>* ends) {
    std::vector<Token> tokens;
    TRTStack::TBlocks blocks;
    TLexState state = parser.StartState(0);
    for (int32_t line = 0; line < store.NodeCount(); ++line) {
      state = LexLine(parser, store, store.NodeAtLine(line), store.LineStart(line), state,
                      [&](uint8_t k, int32_t s, int32_t n) { tokens.push_back({k, s, n}); }, nullptr, &blocks, nullptr,
                      stops);
      ends->push_back(state);
    }
    return tokens;
  };
  std::vector<TLexState> without, with;
  TPlainStops stops;
  const std::vector<Token> plainly = lexAll(nullptr, &without), fast = lexAll(&stops, &with);
  std::vector<Token> lexer;
  LexDocument(parser, store, [&](uint8_t k, int32_t s, int32_t n) { lexer.push_back({k, s, n}); });
  EXPECT_EQ(plainly, lexer);
  EXPECT_EQ(fast, lexer);
  ASSERT_EQ(with.size(), without.size());
  for (size_t i = 0; i < with.size(); ++i) EXPECT_TRUE(with[i] == without[i]) << "line " << i;
  // A ")" that finds state {0} is plain, as is a "-" outside the brackets; the one inside counts.
  std::vector<uint8_t> kinds;
  for (const Token& tok : plainly) kinds.push_back(tok.kind);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{41, 41, 42, 42, 0, 0, 0, 0, 41, 0, 43, 0, 0, 42, 0, 0, 41, 0, 0, 42, 0}));
}

namespace {
struct Editor : TParserClient {
  std::vector<std::string>* log;
  std::string name;
  Editor(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void ParserUpdated(TSourceMemoParser&) override { log->push_back(name + " updated"); }
  void ParserFreed(TSourceMemoParser&) override { log->push_back(name + " parser freed"); }
  void SettingsFreed(TSM_Settings&) override { log->push_back(name + " settings freed"); }
};
}  // namespace

TEST(LexerStateStack, StacksCompareByTheirSetsWhateverTheirHistory) {
  const TSet256 a = TSet256::Of({1}), b = TSet256::Of({2}), c = TSet256::Of({3});
  TRTStack base;
  base.Push(a);
  base.Push(b);
  // A copy shares the entries; pushing onto it leaves the original as it was.
  TRTStack grown = base;
  grown.Push(c);
  EXPECT_EQ(base.Count(), 2u);
  EXPECT_EQ(grown.Count(), 3u);
  EXPECT_FALSE(grown == base);
  // The same sets pushed afresh, and reached by a push and a pop, equal the shared ones.
  TRTStack fresh;
  fresh.Push(a);
  fresh.Push(b);
  fresh.Push(c);
  EXPECT_TRUE(fresh == grown);
  TRTStack popped = grown;
  EXPECT_TRUE(popped.Pop() == c);
  EXPECT_TRUE(popped == base);
  EXPECT_TRUE(grown.Top() == c);
  // Equal depth, another set below the top.
  TRTStack other;
  other.Push(c);
  other.Push(b);
  EXPECT_FALSE(other == base);
  // Popping an empty stack gives the empty set.
  TRTStack empty;
  EXPECT_TRUE(empty.Pop() == TSet256{});
  EXPECT_TRUE(empty == TRTStack{});
}

TEST(LexerStateStack, AVeryDeepStackIsFreedWithoutRecursion) {
  TRTStack deep;
  for (int i = 0; i < 300000; ++i) deep.Push(TSet256::Of({static_cast<unsigned>(i % 200)}));
  TRTStack copy = deep;
  deep = TRTStack{};
  EXPECT_EQ(copy.Count(), 300000u);
  copy = TRTStack{};  // the last owner: every entry freed, one by one
  EXPECT_TRUE(copy.Empty());
}

TEST(LexerStateStack, EntriesFreedAndTakenAgainLeaveSharedStacksAsTheyWere) {
  const TSet256 a = TSet256::Of({1}), b = TSet256::Of({2});
  TRTStack kept;
  kept.Push(a);
  kept.Push(b);
  struct THeld {
    TRTStack Stack;
    size_t Count;
    unsigned Top, Next;
  };
  std::vector<THeld> held;
  TRTStack work = kept;
  // Pushes and pops as a sheet's braces make them: the entries popped are freed and their blocks
  // taken again by the next pushes, while some of the stacks made on the way are still held.
  for (unsigned i = 0; i < 500; ++i) {
    work.Push(TSet256::Of({10 + i % 50}));
    work.Push(TSet256::Of({100 + i % 7}));
    if (i % 9 == 0) held.push_back({work, work.Count(), 100 + i % 7, 10 + i % 50});
    work.Pop();
    if (i % 3 != 0) work.Pop();
    if (held.size() > 20) held.erase(held.begin());
  }
  EXPECT_EQ(kept.Count(), 2u);
  EXPECT_TRUE(kept.Top() == b);
  ASSERT_FALSE(held.empty());
  for (const THeld& h : held) {
    TRTStack copy = h.Stack;
    ASSERT_EQ(copy.Count(), h.Count);
    EXPECT_TRUE(copy.Pop() == TSet256::Of({h.Top}));
    EXPECT_TRUE(copy.Pop() == TSet256::Of({h.Next}));
    while (copy.Count() > 2) copy.Pop();
    EXPECT_TRUE(copy == kept);
  }
  // Stacks made on one thread and let go on another (whose kept blocks outlive the first).
  std::vector<TRTStack> made(8);
  std::thread maker([&] {
    for (size_t i = 0; i < made.size(); ++i)
      for (unsigned d = 0; d <= i; ++d) made[i].Push(TSet256::Of({d}));
    TRTStack scratch;
    for (int i = 0; i < 100; ++i) {
      scratch.Push(a);
      scratch.Pop();
    }
  });
  maker.join();
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(made[i].Count(), i + 1);
    EXPECT_TRUE(made[i].Top() == TSet256::Of({static_cast<unsigned>(i)}));
  }
  made.clear();
  TRTStack after;
  after.Push(b);
  EXPECT_TRUE(after.Top() == b);
}

TEST(LexerParser, ClientsAreListedOnceAndForgottenWhenFreed) {
  std::vector<std::string> log;
  auto parser = std::make_unique<TSourceMemoParser>(nullptr);
  auto editor = std::make_unique<Editor>(&log, "a");
  Editor other(&log, "b");
  TTextStore store;
  store.SetText("a");
  auto stream = CreateStreamAt(store, 0);
  TTokenRec token;
  parser->StartLine(0);
  parser->NextToken(nullptr, *stream, token);
  EXPECT_EQ(parser->ClientCount(), 0u);  // lexing registers nothing
  parser->AddClient(editor.get());
  parser->AddClient(editor.get());
  parser->AddClient(&other);
  EXPECT_EQ(parser->ClientCount(), 2u);
  EXPECT_EQ(parser->Settings().ClientCount(), 2);

  parser->BeginLoading();
  parser->EndLoading();  // loading done: the editors re-apply the settings
  EXPECT_EQ(log, (std::vector<std::string>{"a updated", "b updated"}));

  editor.reset();  // freed: the parser and its settings forget it
  EXPECT_EQ(parser->ClientCount(), 1u);
  EXPECT_EQ(parser->Settings().ClientCount(), 1);

  log.clear();
  parser.reset();  // the remaining editor hears of it once, and is no longer listed anywhere
  EXPECT_EQ(log, (std::vector<std::string>{"b parser freed"}));
}

TEST(LexerParser, ClearLeavesAnEmptyLexer) {
  TSourceMemoParser parser(nullptr);
  BuildStyleSheetTables(parser.Tables());
  parser.Clear();
  EXPECT_TRUE(parser.Tables().NoStateTables);
  EXPECT_EQ(parser.Tables().DefaultStates, TSet256::Of({0}));
  TTextStore store;
  store.SetText("p { }");
  std::vector<int> kinds;
  LexDocument(parser, store, [&](uint8_t kind, int32_t, int32_t) { kinds.push_back(kind); });
  EXPECT_EQ(kinds, std::vector<int>(5, 0));
}
