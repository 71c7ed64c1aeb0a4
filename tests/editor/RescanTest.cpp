// The re-scan of highlighting after edits: the token caches always equal a lexing of the whole text,
// and only the lines whose highlighting can have changed are lexed again.
#include <gtest/gtest.h>

#include <random>

#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

std::unique_ptr<TSourceMemoParser> StyleSheetParser() {
  auto parser = std::make_unique<TSourceMemoParser>(nullptr);
  LoadStyleSheetScheme(*parser);
  std::vector<TSM_KeywordEntry> names;
  for (const char* name : {"margin", "padding", "color", "background", "font-size", "width"})
    names.push_back({name, cssStyleProperties});
  parser->Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_-]", 0, names);
  return parser;
}

// Every line's cache against the token kinds of the whole text lexed afresh.
void ExpectCachesMatchAWholeLex(const TSourceMemoParser& parser, const TTextStore& store, const std::string& context) {
  SCOPED_TRACE(context);
  std::vector<uint8_t> kinds(static_cast<size_t>(store.TextLength()), 0);
  LexDocument(parser, store, [&](uint8_t kind, int32_t start, int32_t length) {
    for (int32_t i = 0; i < length && start + i < store.TextLength(); ++i) kinds[static_cast<size_t>(start + i)] = kind;
  });
  int32_t offset = 0;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next) {
    ASSERT_NE(n->Tokens, nullptr) << "line " << n->Index();
    for (int32_t i = 0; i < n->Length; ++i)
      ASSERT_EQ(n->Tokens[i], kinds[static_cast<size_t>(offset + i)]) << "line " << n->Index() << " char " << i;
    offset += n->Length;
  }
}

const char* const kSheet =
    "body {\r"
    "  margin: 0;\r"
    "  color: red;\r"
    "}\r"
    "p.note {\r"
    "  padding: 2px 4px;\r"
    "  background: url(a.png);\r"
    "}\r"
    "h1 { font-size: 2em }\r"
    "div { width: 10px }\r"
    "a { color: #00f }\r"
    "em { margin: 1px }\r";

struct Coloured {
  std::unique_ptr<TSourceMemoParser> parser = StyleSheetParser();
  TSM_Settings settings;
  TMemoModel model;
  explicit Coloured(std::string_view text, uint32_t options = 0) {
    settings.Options = options;
    model.SetSettings(&settings);
    TMemoMetrics metrics;
    metrics.ClientWidth = 14 * 8;
    metrics.ClientHeight = 170;
    model.SetMetrics(metrics);
    model.SetParser(parser.get());
    model.SetText(text);
  }
  void TypeAt(int32_t at, std::string_view keys) {
    model.SetSelection(at, at);
    for (char c : keys) {
      char key = c;
      model.KeyPress(key);
    }
  }
};

}  // namespace

TEST(Rescan, AfterLoadingEveryLineHasItsCache) {
  Coloured c(kSheet);
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "loaded");
}

TEST(Rescan, WithoutAParserNoLineGetsACache) {
  TMemoModel model;
  model.SetText(kSheet);
  model.SetSelection(3, 3);
  char key = 'x';
  model.KeyPress(key);
  for (const TLineNode* n = model.Store().FirstNode(); n; n = n->Next) EXPECT_EQ(n->Tokens, nullptr);
  EXPECT_EQ(model.Rescanner().Pending(), -1);
}

TEST(Rescan, TypingInAWordLexesItsLineAndLeavesTheOthers) {
  Coloured c(kSheet);
  std::vector<const uint8_t*> caches;
  for (const TLineNode* n = c.model.Store().FirstNode(); n; n = n->Next) caches.push_back(n->Tokens.get());
  c.TypeAt(17, "x");  // inside "margin" on line 1
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "typed");
  EXPECT_LE(c.model.Rescanner().LastTouched() - c.model.Rescanner().FirstTouched(), 1);
  int32_t line = 0;
  for (const TLineNode* n = c.model.Store().FirstNode(); n; n = n->Next, ++line)
    if (line >= 2) EXPECT_EQ(n->Tokens.get(), caches[static_cast<size_t>(line)]) << "line " << line << " lexed again";
}

TEST(Rescan, OpeningAndClosingACommentReLexesTheLinesItReaches) {
  Coloured c(kSheet);
  const int32_t at = c.model.Store().LineStart(4);  // the start of "p.note {"
  c.TypeAt(at, "/*");
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "comment opened");
  // Everything after the opening is a comment now: up to the end of the text.
  const TLineNode* last = c.model.Store().NodeAtLine(c.model.LineCount() - 2);
  EXPECT_EQ(last->Tokens[2], ctkComment);
  // Closed two lines further on: the lines after it are rules again.
  c.TypeAt(c.model.Store().LineStart(6), "*/");
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "comment closed");
  EXPECT_NE(c.model.Store().NodeAtLine(8)->Tokens[0], ctkComment);
  // Removing the opening re-lexes the lines it had reached.
  c.model.SetSelection(at, at + 2);
  c.model.ReplaceSelection({});
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "opening removed");
  ASSERT_TRUE(c.model.UndoStep());
  ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(), "undone");
}

TEST(Rescan, RandomEditsKeepEveryCacheEqualToAWholeLex) {
  std::mt19937 rng(5);
  const char* const pieces[] = {"/*", "*/", "{", "}", ";", ":", " ", "\r", "\"", "'", "url(", ")", "margin", "x",
                                "#fff", "@media ", "1px"};
  for (uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    Coloured c(kSheet, options);
    for (int step = 0; step < 300; ++step) {
      const int32_t length = c.model.TextLength();
      const int32_t at = static_cast<int32_t>(rng() % static_cast<uint32_t>(length + 1));
      std::string op;
      if (rng() % 3 == 0 && length > 0) {
        const int32_t end = std::min(length, at + static_cast<int32_t>(rng() % 6) + 1);
        c.model.SetSelection(at, end);
        c.model.ReplaceSelection({});
        op = "delete " + std::to_string(at) + ".." + std::to_string(end);
      } else if (rng() % 10 == 0) {
        c.model.UndoStep();
        op = "undo";
      } else {
        c.model.SetSelection(at, at);
        const char* piece = pieces[rng() % std::size(pieces)];
        c.model.ReplaceSelection(piece);
        op = std::string("insert ") + piece + " at " + std::to_string(at);
      }
      ExpectCachesMatchAWholeLex(*c.parser, c.model.Store(),
                                 "options " + std::to_string(options) + " step " + std::to_string(step) + ": " + op);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Rescan, TokenUnderAnOffset) {
  Coloured c(kSheet);
  int32_t start = 0;
  std::string text;
  ASSERT_TRUE(c.model.GetTokenAt(10, &start, &text));  // inside "margin"
  EXPECT_EQ(text, "margin");
  EXPECT_EQ(start, 9);
}
