// The lexer on real sheets: the token kinds of each sheet under tests/fixtures/lexer are kept as
// readable text beside it (x.css.styled); a mismatch writes x.css.styled.new to review. Lexing line
// by line from the state kept at each line start gives the same tokens and states as lexing it whole.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "classlib/StringList.h"
#include "core/Selectors.h"
#include "editor/Parser.h"
#include "editor/RuleScanner.h"
#include "editor/SchemeBuilder.h"
#include "editor/TextDocument.h"

namespace {

struct Token {
  uint8_t kind;
  int32_t start, length;
  bool operator==(const Token&) const = default;
};

void PrintTo(const Token& t, std::ostream* os) {
  *os << int(t.kind) << "@" << t.start << "+" << t.length;
}

std::string KindName(uint8_t kind) {
  switch (kind) {
    case 0: return "plain";
    case ctkDoubleString: return "string";
    case ctkSingleString: return "string'";
    case ctkNumber: return "number";
    case cssStyleProperties: return "property";
    case ctkUrl: return "url";
    case ctkSelector: return "selector";
    case ctkUnknownProperty: return "unknown-property";
    case ctkValue: return "value";
    case ctkOpenBrace: return "open-brace";
    case ctkCloseBrace: return "close-brace";
    case ctkColon: return "colon";
    case ctkSemicolon: return "semicolon";
    case ctkComment: return "comment";
    case ctkClassDot: return "dot";
    case ctkColor: return "color";
    case ctkImportant: return "important";
    case ctkPercent: return "percent";
    case ctkAtRule: return "at-rule";
    case ctkBlockOpen: return "open-block";
    case ctkBlockClose: return "close-block";
    case ctkAtRuleEnd: return "at-rule-end";
    case ctkNestingSelector: return "nesting";
    case ctkNestedDot: return "nested-dot";
    case ctkNestedMark: return "nested-mark";
    case ctkNestedOpen: return "nested-open";
    case ctkNestedAtRule: return "nested-at-rule";
    case ctkNestedEnd: return "nested-end";
    default: return "kind" + std::to_string(kind);
  }
}

// The parser every editor of style sheets gets: the stored scheme, and property names as a style
// definition supplies them.
std::unique_ptr<TSourceMemoParser> LexerGoldenStyleSheetParser() {
  auto parser = std::make_unique<TSourceMemoParser>(nullptr);
  LoadStyleSheetScheme(*parser);
  std::vector<TSM_KeywordEntry> names;
  for (const char* name : {"margin", "margin-right", "padding", "font", "font-family", "font-size", "font-weight",
                           "color", "background", "text-decoration", "border", "border-bottom", "width", "height",
                           "float", "display", "line-height", "content", "clear", "top", "bottom", "position"})
    names.push_back({name, cssStyleProperties});
  parser->Settings().AddKeywordTable(TSet256::Of({cssProperty}), kPropertyNameEnd, 0, names);
  return parser;
}

std::vector<Token> LexWhole(const TSourceMemoParser& parser, const TTextStore& store) {
  std::vector<Token> out;
  LexDocument(parser, store, [&](uint8_t k, int32_t s, int32_t n) { out.push_back({k, s, n}); });
  return out;
}

// Token kinds as text: each token opens with its kind in braces, runs of plain characters share one.
std::string Styled(const std::vector<Token>& tokens, const std::string& stored) {
  std::string out;
  int previous = -1;
  for (const Token& t : tokens) {
    if (t.kind != 0 || previous != 0) out += "{" + KindName(t.kind) + "}";
    previous = t.kind;
    for (char c : stored.substr(static_cast<size_t>(t.start), static_cast<size_t>(t.length)))
      out.push_back(c == kLineEnd ? '\n' : c);
  }
  return out;
}

std::string WithLineEnds(const std::string& lf, const char* end) {
  std::string out;
  for (char c : lf) {
    if (c == '\n')
      out += end;
    else
      out.push_back(c);
  }
  return out;
}

// The state at the start of each line, as lexing the whole text leaves it there: after the last token
// that ended at or before the line start, or, inside a token that runs over it, the state where that
// token began and how far back it began.
std::vector<TLexState> LineStartStates(const TSourceMemoParser& parser, const TTextStore& store) {
  std::vector<TLexState> states{parser.StartState(0)};
  auto stream = CreateStreamAt(store, 0);
  TLexState state = parser.StartState(0);
  TTokenRec token;
  int32_t line = 1;
  while (!stream->Eof()) {
    const int32_t start = stream->GetPosition();
    const TLineNode* node = stream->Node();
    const TLexState before = state;
    parser.LexToken(*stream, token, state);
    const int32_t end = start + token.Length;
    if (stream->Node() != node) parser.NextLine(state);
    for (; line < store.NodeCount() && store.LineStart(line) <= end; ++line) {
      if (store.LineStart(line) == end) {
        states.push_back(state);
      } else {
        TLexState inside = before;
        inside.ResumeBack = store.LineStart(line) - start;
        states.push_back(inside);
      }
    }
  }
  return states;
}

void ExpectLineByLineEqualsWhole(const TSourceMemoParser& parser, const std::string& text, const std::string& what) {
  TTextStore store;
  store.SetText(text);
  const std::vector<Token> whole = LexWhole(parser, store);
  const std::vector<TLexState> starts = LineStartStates(parser, store);
  ASSERT_EQ(starts.size(), static_cast<size_t>(std::max(1, store.NodeCount()))) << what;
  for (int32_t line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    const int32_t from = store.LineStart(line), to = from + node->Length;
    std::vector<Token> got;
    const TLexState end = LexLine(parser, store, node, from, starts[static_cast<size_t>(line)],
                                  [&](uint8_t k, int32_t s, int32_t n) { got.push_back({k, s, n}); });
    std::vector<Token> expected;
    for (const Token& t : whole)
      if (t.start < to && t.start + t.length > from) expected.push_back(t);
    ASSERT_EQ(got, expected) << what << ", line " << line;
    if (line + 1 < store.NodeCount()) {
      ASSERT_TRUE(end == starts[static_cast<size_t>(line + 1)]) << what << ", line " << line;
    }
  }
  // Line after line as a re-scan lexes, a token over several lines taken as kept by the lines it
  // runs into: the same tokens and the same states.
  TLongToken kept;
  TLexState state = starts[0];
  for (int32_t line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    const int32_t from = store.LineStart(line), to = from + node->Length;
    std::vector<Token> got;
    state = LexLine(parser, store, node, from, state, [&](uint8_t k, int32_t s, int32_t n) { got.push_back({k, s, n}); },
                    nullptr, nullptr, &kept);
    std::vector<Token> expected;
    for (const Token& t : whole)
      if (t.start < to && t.start + t.length > from) expected.push_back(t);
    ASSERT_EQ(got, expected) << what << ", line " << line << " with the kept token";
    if (line + 1 < store.NodeCount()) {
      ASSERT_TRUE(state == starts[static_cast<size_t>(line + 1)]) << what << ", line " << line << " with the kept token";
    }
  }
  // And with the plain-run stops of the state sets a re-scan keeps for its run (plain text taken as a
  // run, punctuation without the lexer's walk): the same tokens and states as without them.
  TPlainStops stops;
  TRTStack::TBlocks blocks;
  kept.Clear();
  state = starts[0];
  for (int32_t line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    const int32_t from = store.LineStart(line), to = from + node->Length;
    std::vector<Token> got;
    state = LexLine(parser, store, node, from, state, [&](uint8_t k, int32_t s, int32_t n) { got.push_back({k, s, n}); },
                    nullptr, &blocks, &kept, &stops);
    std::vector<Token> expected;
    for (const Token& t : whole)
      if (t.start < to && t.start + t.length > from) expected.push_back(t);
    ASSERT_EQ(got, expected) << what << ", line " << line << " with the plain-run stops";
    if (line + 1 < store.NodeCount()) {
      ASSERT_TRUE(state == starts[static_cast<size_t>(line + 1)]) << what << ", line " << line << " with the plain-run stops";
    }
  }
  kept.Clear();
}

class LexerGolden : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(LexerGolden, TokenKindsMatchTheStyledFile) {
  const std::string path = FixturePath(std::string("lexer/") + GetParam());
  const std::string source = ReadWholeFile(path);
  ASSERT_FALSE(source.empty()) << path;
  auto parser = LexerGoldenStyleSheetParser();
  std::string expected;
  {
    std::ifstream in(path + ".styled", std::ios::binary);
    expected.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const char* end : {"\n", "\r\n", "\r"}) {
    TTextStore store;
    store.SetText(WithLineEnds(source, end));
    store.SetRawText(true);
    const std::string styled = Styled(LexWhole(*parser, store), store.GetText());
    if (styled != expected) {
      std::ofstream(path + ".styled.new", std::ios::binary) << styled;
      FAIL() << GetParam() << " with line ends " << testing::PrintToString(std::string(end))
             << " differs from its .styled file; the result is in " << path << ".styled.new";
    }
    ExpectLineByLineEqualsWhole(*parser, WithLineEnds(source, end), GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Sheets, LexerGolden, ::testing::Values("site.css", "reset.css", "hacks.css", "at-rules.css",
                                                                  "tricky.css", "runs.css", "names-beyond-ascii.css",
                                                                  "nesting.css"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

TEST(LexerLines, LineByLineEqualsWholeAcrossLineEndsOfEveryForm) {
  auto parser = LexerGoldenStyleSheetParser();
  const char* texts[] = {
      "p {\n  color: red;\n}\n",
      "/* one\ntwo { x }\nthree */ p {}",             // a comment over three lines
      "/*\n\n\n*/",                                    // over empty lines
      "a { b: c }\n}\n}\nd { e: f }\n",                // closing braces without openers
      "h1\n{\n  color\n  : red;\n}\nem { }",          // a rule cut by line ends everywhere
      "p{background:url(a\nb)}\n.x{}",                 // a url that runs over the line end
      "",
      "\n\n",
      "/* never closed\nstill\n",
  };
  for (const char* text : texts)
    for (const char* end : {"\n", "\r\n", "\r"})
      ExpectLineByLineEqualsWhole(*parser, WithLineEnds(text, end), testing::PrintToString(std::string(text)));
}

TEST(LexerLines, OneParserServesEditorsInDifferentStates) {
  // Two documents lexed token by token in turns through one parser keep apart.
  auto parser = LexerGoldenStyleSheetParser();
  TTextStore a, b;
  a.SetText("/* x */ p { color: red }");
  b.SetText("q { margin: 0 } /* y */");
  auto sa = CreateStreamAt(a, 0), sb = CreateStreamAt(b, 0);
  TLexState stateA = parser->StartState(0), stateB = parser->StartState(0);
  std::vector<Token> ta, tb;
  TTokenRec token;
  while (!sa->Eof() || !sb->Eof()) {
    if (!sa->Eof()) {
      const int32_t p = sa->GetPosition();
      const uint8_t k = parser->LexToken(*sa, token, stateA);
      ta.push_back({k, p, token.Length});
    }
    if (!sb->Eof()) {
      const int32_t p = sb->GetPosition();
      const uint8_t k = parser->LexToken(*sb, token, stateB);
      tb.push_back({k, p, token.Length});
    }
  }
  EXPECT_EQ(ta, LexWhole(*parser, a));
  EXPECT_EQ(tb, LexWhole(*parser, b));
}

TEST(LexerLines, TwoThreadsLexWithOneParserAsOneThreadDoes) {
  // Each lexing run keeps the freed stack entries of its own thread for its next pushes: two threads
  // lexing nested blocks with one parser at once must not take each other's entries.
  auto parser = LexerGoldenStyleSheetParser();
  std::string text;
  for (int i = 0; i < 40; ++i) {
    for (int d = 0; d < 12; ++d) text += "@media screen {\n";
    text += "p { color: red; /* a\ncomment */ margin: 0 }\n";
    for (int d = 0; d < 12; ++d) text += "}\n";
  }
  TTextStore store;
  store.SetText(text);
  const std::vector<Token> expected = LexWhole(*parser, store);
  const std::vector<TLexState> starts = LineStartStates(*parser, store);
  // Each thread reads a document of its own: only the parser is shared.
  auto lexLines = [&](const TTextStore& store) {
    std::vector<Token> got;
    TLexState state = starts[0];
    for (int32_t line = 0; line < store.NodeCount(); ++line) {
      const TLineNode* node = store.NodeAtLine(line);
      const int32_t from = store.LineStart(line);
      state = LexLine(*parser, store, node, from, state, [&](uint8_t k, int32_t s, int32_t n) {
        if (s >= from) got.push_back({k, s, n});  // a token over several lines: kept with its first
      });
    }
    return got;
  };
  const std::vector<Token> byLines = lexLines(store);
  ASSERT_EQ(byLines, expected);
  std::vector<Token> results[2][2];
  std::thread threads[2];
  for (int t = 0; t < 2; ++t)
    threads[t] = std::thread([&, t] {
      TTextStore own;
      own.SetText(text);
      for (int round = 0; round < 10; ++round) {
        results[t][0] = LexWhole(*parser, own);
        results[t][1] = lexLines(own);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 2; ++t) {
    EXPECT_EQ(results[t][0], expected) << "thread " << t << ", whole";
    EXPECT_EQ(results[t][1], expected) << "thread " << t << ", line by line";
  }
}

TEST(LexerLines, TokenThatChangesTheStackAndRunsOverTheLineEndIsLexedAgainFromTheStateBeforeIt) {
  // A scheme where a comment opens a level: the line it starts on must hand the next line the state
  // (stack included) from before the comment, as lexing the whole text has it there.
  auto parser = LexerGoldenStyleSheetParser();
  TTokenInfo& comment = *parser->Tables().Infos[ctkComment];
  comment.KeepsState = 0;
  comment.StackOps = tsPushBefore;
  comment.Removed = TSet256::Full();
  comment.Added = TSet256::Of({cssValue});
  for (const char* text : {"a{/* x\ny */ b}\nc{}", "/* one\ntwo\nthree */ x\n/* a */\n/*\n*/ }}", "p{q:/*\n*/}"})
    for (const char* end : {"\n", "\r\n"})
      ExpectLineByLineEqualsWhole(*parser, WithLineEnds(text, end), testing::PrintToString(std::string(text)));
}

// The selector tree lists the selectors of a sheet as they are written, and the lexer colours the
// names in them: a name holding characters beyond ASCII (".日本", "#ünï", "grüße") is one name to
// both. Every name character of every selector the tree lists is coloured as a selector name (and
// every "." as a class dot); none is left plain, which would also cost its rule the fold mark.
TEST(LexerSelectors, EveryNameTheSelectorTreeListsIsColouredAsASelector) {
  const std::string source = ReadWholeFile(FixturePath("lexer/names-beyond-ascii.css"));
  ASSERT_FALSE(source.empty());
  auto parser = LexerGoldenStyleSheetParser();
  TTextStore store;
  store.SetText(source);
  store.SetRawText(true);
  const std::string stored = store.GetText();
  std::vector<uint8_t> kinds(stored.size(), 0);
  for (const Token& t : LexWhole(*parser, store))
    for (int32_t i = 0; i < t.length; ++i) kinds[static_cast<size_t>(t.start + i)] = t.kind;
  TStringList selectors;
  ASSERT_TRUE(ExtractSelectors(source, selectors));
  ASSERT_GE(selectors.Count(), 8);
  const auto nameChar = [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c >= 0x80;
  };
  for (int i = 0; i < selectors.Count(); ++i) {
    const std::string& selector = selectors[i];
    SCOPED_TRACE(selector);
    // Each rule of the sheet stands on a line of its own, its selector before " {".
    const size_t at = stored.find(selector + " {");
    ASSERT_NE(at, std::string::npos);
    for (size_t k = 0; k < selector.size(); ++k) {
      const auto c = static_cast<unsigned char>(selector[k]);
      if (c == '.') {
        EXPECT_EQ(kinds[at + k], ctkClassDot) << "at " << k;
      } else if (nameChar(c)) {
        EXPECT_EQ(kinds[at + k], ctkSelector) << "at " << k;
      }
    }
  }
}
