// The re-scan of highlighting after edits: the token caches always equal a lexing of the whole text,
// and only the lines whose highlighting can have changed are lexed again. Lines far from the view
// keep no cache: read through the re-scan, they equal the whole lex too.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "editor/EditorSettings.h"
#include "editor/FindReplace.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/Regions.h"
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

// The token kinds of the whole text lexed afresh.
std::vector<uint8_t> WholeLex(const TSourceMemoParser& parser, const TTextStore& store) {
  std::vector<uint8_t> kinds(static_cast<size_t>(store.TextLength()), 0);
  LexDocument(parser, store, [&](uint8_t kind, int32_t start, int32_t length) {
    for (int32_t i = 0; i < length && start + i < store.TextLength(); ++i) kinds[static_cast<size_t>(start + i)] = kind;
  });
  return kinds;
}

// Every cache kept against a whole lex, then every line read through the re-scan (which may lex
// lines again, so the caches are checked first, as they stand).
void ExpectTokensMatchAWholeLex(const TSourceMemoParser& parser, TMemoModel& model, const std::string& context) {
  SCOPED_TRACE(context);
  const TTextStore& store = model.Store();
  const std::vector<uint8_t> kinds = WholeLex(parser, store);
  int32_t offset = 0, line = 0;
  for (const TLineNode* n = store.FirstNode(); n; offset += n->Length, n = n->Next(), ++line) {
    if (!n->Tokens()) continue;
    for (int32_t i = 0; i < n->Length; ++i)
      ASSERT_EQ(n->Tokens()[i], kinds[static_cast<size_t>(offset + i)]) << "cache of line " << line << " char " << i;
  }
  offset = line = 0;
  for (const TLineNode* n = store.FirstNode(); n; offset += n->Length, n = n->Next(), ++line) {
    const uint8_t* tokens = model.LineTokens(n);
    ASSERT_NE(tokens, nullptr) << "line " << line;
    for (int32_t i = 0; i < n->Length; ++i)
      ASSERT_EQ(tokens[i], kinds[static_cast<size_t>(offset + i)]) << "line " << line << " char " << i;
  }
}

// The start state the re-scan keeps for each line (where it keeps one) against a lex from the top.
void ExpectStartStatesMatchAWholeLex(const TSourceMemoParser& parser, TMemoModel& model) {
  const TTextStore& store = model.Store();
  TLexState state = parser.StartState(0);
  int32_t offset = 0;
  for (const TLineNode* n = store.FirstNode(); n; offset += n->Length, n = n->Next()) {
    if (n->ScanState != 0 && !(n->Flags & (lnfChanged | lnfForceScan))) {
      EXPECT_TRUE(model.Rescanner().StartState(n) == state) << "row " << n->Index() << " " << n->View();
    }
    state = LexLine(parser, store, n, offset, state, [](uint8_t, int32_t, int32_t) {});
  }
}

// A small sheet keeps every line near the view: each has its cache, equal to a whole lex.
void ExpectCachesMatchAWholeLex(const TSourceMemoParser& parser, TMemoModel& model, const std::string& context) {
  for (const TLineNode* n = model.Store().FirstNode(); n; n = n->Next()) ASSERT_NE(n->Tokens(), nullptr) << context;
  ExpectTokensMatchAWholeLex(parser, model, context);
}

const char* const kRescanSheet =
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

// A model highlighted by its parser, in a client ten lines high, with keys typed into it.
struct ParsedModel {
  std::unique_ptr<TSourceMemoParser> parser;
  TSM_Settings settings;
  TMemoModel model;
  void Load(std::string_view text, uint32_t options, int32_t clientWidth) {
    settings.Options = options;
    model.SetSettings(&settings);
    TMemoMetrics metrics;
    metrics.ClientWidth = clientWidth;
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

// A model whose token cache keeps a handful of lines, for texts wrapped a few characters wide.
struct NarrowlyCached : ParsedModel {
  NarrowlyCached() {
    parser = StyleSheetParser();
    model.Rescanner().SetCacheLimit(64, 2);
  }
};

// The text of an edit case, which marks with "|" where the edit is made: the text without it, where
// it stood there, and the document offset of that place (a line end is one character there).
struct MarkedText {
  std::string text;
  size_t bar;
  int32_t at;
  explicit MarkedText(const char* marked) : text(marked), bar(text.find('|')) {
    at = static_cast<int32_t>(bar - static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(bar), '\n')));
    text.erase(bar, 1);
  }
};

struct RescanColoured : ParsedModel {
  explicit RescanColoured(std::string_view text, uint32_t options = 0) {
    parser = StyleSheetParser();
    Load(text, options, 14 * 8);
  }
};

}  // namespace

TEST(Rescan, AfterLoadingEveryLineHasItsCache) {
  RescanColoured c(kRescanSheet);
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "loaded");
}

// Names, numbers and keywords are read straight from a row's text while they end within it: those
// cut at a row's end (a wrapped row of any width, a long line's segment) are coloured as a whole lex
// colours them all the same.
TEST(Rescan, TokensCutAtTheEndOfARowMatchAWholeLex) {
  const std::string rule =
      "a.b-c, #d { margin: 12345px; color: #abcdef; width: -webkit-x-y; padding: 10% 'q' \"r\"; "
      "zz-top: 1 2; background: url(u.png) !important; font-size: 3em/**/; content: \"a\\\"b\" 'c\\'d' "
      "/* x * y **/; quotes: \"\\\\\" '\\\r' } ";
  // A string left open runs to its line's end.
  const std::string text = rule + "\r" + rule + "{ a: \"open \\\"\r" + rule + "\r";
  for (const int32_t columns : {1, 2, 3, 5, 7, 11, 16}) {
    RescanColoured c(text, smoWordWrap);
    c.Load(text, smoWordWrap, columns * 8);
    ExpectTokensMatchAWholeLex(*c.parser, c.model, "wrapped " + std::to_string(columns) + " wide");
  }
  // One line of many rules, cut into segments of the longest row: every shift of it puts other
  // tokens across the cuts.
  std::string longLine;
  while (longLine.size() < 5000) longLine += rule;
  for (size_t shift = 0; shift < rule.size(); shift += 3) {
    RescanColoured c(std::string(shift, ' ') + longLine + "\r");
    ExpectTokensMatchAWholeLex(*c.parser, c.model, "shifted " + std::to_string(shift));
  }
}

TEST(Rescan, WithoutAParserNoLineGetsACache) {
  TMemoModel model;
  model.SetText(kRescanSheet);
  model.SetSelection(3, 3);
  char key = 'x';
  model.KeyPress(key);
  for (const TLineNode* n = model.Store().FirstNode(); n; n = n->Next()) EXPECT_EQ(n->Tokens(), nullptr);
  EXPECT_EQ(model.Rescanner().Pending(), -1);
}

TEST(Rescan, TypingInAWordLexesItsLineAndLeavesTheOthers) {
  RescanColoured c(kRescanSheet);
  std::vector<const uint8_t*> caches;
  for (const TLineNode* n = c.model.Store().FirstNode(); n; n = n->Next()) caches.push_back(n->Tokens());
  c.TypeAt(17, "x");  // inside "margin" on line 1
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "typed");
  EXPECT_LE(c.model.Rescanner().LastTouched() - c.model.Rescanner().FirstTouched(), 1);
  int32_t line = 0;
  for (const TLineNode* n = c.model.Store().FirstNode(); n; n = n->Next(), ++line)
    if (line >= 2) { EXPECT_EQ(n->Tokens(), caches[static_cast<size_t>(line)]) << "line " << line << " lexed again"; }
}

TEST(Rescan, OpeningAndClosingACommentReLexesTheLinesItReaches) {
  RescanColoured c(kRescanSheet);
  const int32_t at = c.model.Store().LineStart(4);  // the start of "p.note {"
  c.TypeAt(at, "/*");
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "comment opened");
  // Everything after the opening is a comment now: up to the end of the text.
  const TLineNode* last = c.model.Store().NodeAtLine(c.model.LineCount() - 2);
  EXPECT_EQ(last->Tokens()[2], ctkComment);
  // Closed two lines further on: the lines after it are rules again.
  c.TypeAt(c.model.Store().LineStart(6), "*/");
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "comment closed");
  EXPECT_NE(c.model.Store().NodeAtLine(8)->Tokens()[0], ctkComment);
  // Removing the opening re-lexes the lines it had reached.
  c.model.SetSelection(at, at + 2);
  c.model.ReplaceSelection({});
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "opening removed");
  ASSERT_TRUE(c.model.UndoStep());
  ExpectCachesMatchAWholeLex(*c.parser, c.model, "undone");
}

// Nested rules too: the blocks they open and close change the state of every line after them.
TEST(Rescan, RandomEditsKeepEveryCacheEqualToAWholeLex) {
  const std::vector<const char*> pieces = {"/*", "*/", "{", "}", ";", ":", " ", "\r", "\"", "'", "url(", ")",
                                           "margin", "x", "#fff", "@media ", "1px"};
  std::vector<const char*> nestingPieces = pieces;
  nestingPieces.insert(nestingPieces.end(), {"& ", ".t ", "> ", "@supports ", "a {"});
  const char* const nesting =
      ".card {\r  padding: 1em;\r  & .title {\r    color: red;\r  }\r  > p { margin: 0 }\r"
      "  @media (width > 1px) {\r    padding: 2em;\r  }\r  .dark & { color: #fff }\r  margin: 0;\r}\r";
  const struct {
    const char* sheet;
    const std::vector<const char*>& pieces;
  } sheets[] = {{kRescanSheet, pieces}, {nesting, nestingPieces}};
  for (const auto& [sheet, from] : sheets) {
    std::mt19937 rng(5);
    for (uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
      RescanColoured c(sheet, options);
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
          const char* piece = from[rng() % from.size()];
          c.model.ReplaceSelection(piece);
          op = std::string("insert ") + piece + " at " + std::to_string(at);
        }
        ExpectCachesMatchAWholeLex(*c.parser, c.model,
                                   std::string(sheet).substr(0, 6) + " options " + std::to_string(options) + " step " +
                                       std::to_string(step) + ": " + op);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Undo and redo of a replace all change lines all over the text in one step: the re-scan that
// follows lexes each change and what it reaches, and every line ends up as a whole lex has it,
// also where a change opens or closes a comment or joins lines.
TEST(Rescan, UndoAndRedoOfAReplaceAllMatchAWholeLex) {
  std::string sheet;
  for (int i = 0; i < 12; ++i) sheet += kRescanSheet;
  const struct {
    const char* find;
    const char* with;
  } cases[] = {
      {"margin", "marg"},       // words of a keyword table
      {"padding", "/*pad"},     // opens comments far apart
      {"}", "}\n\n"},         // adds lines
      {"{", "{ /* */ "},        // opens and closes on the line
      {"em {", "em */ {"},      // closes comments that are not open
      {"4px;", "4px;\x01"},    // 0x01 control bytes
      {";", ""},                // deletes
  };
  for (uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    for (const auto& c : cases) {
      const std::string context = std::string(c.find) + " -> " + c.with + ", options " + std::to_string(options);
      RescanColoured r(sheet, options);
      const std::string before = r.model.GetText();
      TFindReplace finder(r.model.Document());
      TUndoSelection selection{0, 0};
      ASSERT_GT(finder.ReplaceAll(c.find, c.with, sfWrapAround | sfMatchCase, selection), 1) << context;
      ExpectTokensMatchAWholeLex(*r.parser, r.model, context + ": replaced");
      ASSERT_TRUE(r.model.Undo()) << context;
      EXPECT_EQ(r.model.GetText(), before) << context;
      ExpectTokensMatchAWholeLex(*r.parser, r.model, context + ": undone");
      ASSERT_TRUE(r.model.Redo()) << context;
      ExpectTokensMatchAWholeLex(*r.parser, r.model, context + ": redone");
      // A comment opened at the top, then the step undone again: the comment reached every line.
      r.model.SetSelection(0, 0);
      r.model.ReplaceSelection("/*");
      ASSERT_TRUE(r.model.UndoStep()) << context;
      ASSERT_TRUE(r.model.Undo()) << context;
      ExpectTokensMatchAWholeLex(*r.parser, r.model, context + ": comment and replacements undone");
      if (HasFatalFailure()) return;
    }
  }
}

// Two changes far apart, re-scanned in one run: the run lexes around each and not the lines
// between, which stand as they were.
TEST(Rescan, ARunOverChangesFarApartLexesOnlyAroundThem) {
  std::string sheet;
  for (int i = 0; i < 100; ++i) sheet += kRescanSheet;
  const std::unique_ptr<TSourceMemoParser> parser = StyleSheetParser();
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(sheet);
  TRescanner rescan(store);
  rescan.SetParser(parser.get());
  ASSERT_EQ(rescan.RescanAll(), store.NodeCount());
  for (const int32_t line : {900, 10}) {  // last first, as an undo meets them
    doc.Insert(store.LineStart(line) + 3, "x");
    rescan.MarkChanged(line, line);
  }
  const int32_t lexed = rescan.Rescan();
  EXPECT_LE(lexed, 8);
  EXPECT_GE(lexed, 2);
  EXPECT_GE(rescan.LastTouched(), 900);
  // The same with a comment opened at the first change: it reaches on to the second one and beyond.
  doc.Insert(store.LineStart(20), "/*");
  rescan.MarkChanged(20, 20);
  doc.Insert(store.LineStart(700), "a");
  rescan.MarkChanged(700, 700);
  EXPECT_GE(rescan.Rescan(), store.NodeCount() - 21);
  doc.Insert(store.LineStart(20) + 2, "*/");  // closed again at once
  rescan.MarkChanged(20, 20);
  EXPECT_GE(rescan.Rescan(), store.NodeCount() - 21);
}

TEST(Rescan, TokenUnderAnOffset) {
  RescanColoured c(kRescanSheet);
  int32_t start = 0;
  std::string text;
  ASSERT_TRUE(c.model.GetTokenAt(10, &start, &text));  // inside "margin"
  EXPECT_EQ(text, "margin");
  EXPECT_EQ(start, 9);
}

namespace {

// A sheet of many short lines, with comments that run over several of them.
std::string LongSheet(int copies) {
  std::string text;
  for (int i = 0; i < copies; ++i) {
    text += kRescanSheet;
    if (i % 7 == 3) text += "/* a comment\r  over lines { color: red }\r*/\r";
  }
  return text;
}

// Bytes held by token caches now, and those of the lines painting keeps (the rows asked for and the
// margin around them).
size_t CachedBytes(const TTextStore& store, int32_t keepFirst = -1, int32_t keepLast = -2, size_t* keptNear = nullptr) {
  size_t bytes = 0, nearby = 0;
  int32_t line = 0;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next(), ++line) {
    const size_t size = static_cast<size_t>(n->Length) + 1;
    if (n->Tokens()) bytes += size;
    if (line >= keepFirst && line <= keepLast) nearby += size;
  }
  if (keptNear) *keptNear = nearby;
  return bytes;
}

}  // namespace

TEST(Rescan, LinesFarFromTheViewKeepNoCacheAfterLoading) {
  RescanColoured c(LongSheet(120));
  const TTextStore& store = c.model.Store();
  ASSERT_GT(store.NodeCount(), 1000);
  int32_t line = 0;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next(), ++line) {
    if (line > c.model.VisibleLines() + TRescanner::kKeepMargin + 1) {
      EXPECT_EQ(n->Tokens(), nullptr) << "line " << line;
      EXPECT_TRUE(n->Flags & lnfTokensDropped) << "line " << line;
      EXPECT_NE(n->ScanState, 0u) << "line " << line;
    }
  }
  ExpectTokensMatchAWholeLex(*c.parser, c.model, "loaded");
}

TEST(Rescan, TypingFarFromTheViewSettlesAtTheNextLineWithoutItsCache) {
  RescanColoured c(LongSheet(120));
  const int32_t line = c.model.LineCount() - 40;
  ASSERT_EQ(c.model.Store().NodeAtLine(line)->Tokens(), nullptr);
  c.TypeAt(c.model.Store().LineStart(line) + 3, "x");
  EXPECT_LE(c.model.Rescanner().LastTouched() - c.model.Rescanner().FirstTouched(), 1);
  // Opening a comment there reaches the end of the text.
  const int32_t at = c.model.Store().LineStart(line);
  c.TypeAt(at, "/*");
  EXPECT_EQ(c.model.Rescanner().LastTouched(), c.model.LineCount() - 1);
  ExpectTokensMatchAWholeLex(*c.parser, c.model, "comment opened far away");
  c.TypeAt(at + 2, "*/");
  ExpectTokensMatchAWholeLex(*c.parser, c.model, "comment closed far away");
}

// The reference: whatever happens to the text, the folds and the view, a line's tokens read
// through the re-scan equal a lex of the whole text, and the caches kept stay within the limit
// and the lines near the view.
TEST(Rescan, TokensReadThroughTheRescanEqualAWholeLexOverEditsFoldsAndScrolling) {
  const char* const pieces[] = {"/*", "*/", "{", "}", ";", ":", " ", "\r", "\"", "'", "url(", ")", "margin",
                                "x", "\r\r\r", "@media "};
  constexpr size_t kLimit = 2048;
  constexpr int32_t kMargin = 20;
  for (const uint32_t options : {0u, static_cast<uint32_t>(smoWordWrap)}) {
    SCOPED_TRACE(options ? "word wrap" : "no wrap");
    RescanColoured c(LongSheet(30), options);
    c.model.Rescanner().SetCacheLimit(kLimit, kMargin);
    c.model.SetText(LongSheet(30));
    TEdObjectCollection& regions = *c.model.Store().Regions();
    regions.Items.Options &= static_cast<uint8_t>(~roNoUndo);
    std::mt19937 random(options + 31);
    auto pick = [&](int32_t n) { return n > 0 ? static_cast<int32_t>(random() % static_cast<uint32_t>(n)) : 0; };
    int sweeps = 0;
    for (int step = 0; step < 250; ++step) {
      const int32_t length = c.model.TextLength();
      std::string op;
      switch (pick(8)) {
        case 0:
        case 1: {  // a page painted somewhere
          const int32_t top = pick(c.model.LineCount());
          const int32_t last = top + c.model.VisibleLines();
          const size_t before = c.model.Rescanner().CachedBytes();
          c.model.ScrollTo(0, top);
          c.model.PrepareLines(top, last);
          if (before > kLimit) ++sweeps;
          size_t nearby = 0;
          const size_t held = CachedBytes(c.model.Store(), top - kMargin, last + kMargin, &nearby);
          EXPECT_LE(held, kLimit + nearby + 512) << "step " << step;
          op = "paint from line " + std::to_string(top);
          break;
        }
        case 2: {  // fold a span, or unfold one
          if (pick(2) == 0 && regions.Items.Count() > 0) {
            const auto which = static_cast<size_t>(pick(static_cast<int32_t>(regions.Items.Count())));
            ExpandRegion(c.model.Document(), regions.Items[which]);
            op = "unfold";
          } else {
            const int32_t a = pick(length), b = std::min(length, a + 1 + pick(600));
            if (CollapseRegion(c.model.Document(), a, b, step)) c.model.Document().EndUndoGroup(ugCollapse, {a, b});
            op = "fold " + std::to_string(a) + ".." + std::to_string(b);
          }
          break;
        }
        case 3: {  // cut a range
          const int32_t at = pick(length);
          c.model.DeleteRange(at, std::min(length - at, 1 + pick(pick(4) == 0 ? 800 : 8)));
          op = "cut at " + std::to_string(at);
          break;
        }
        case 4:
          c.model.UndoStep();
          op = "undo";
          break;
        case 5: {  // a word asked for anywhere (a search by token, the style editor's scan)
          int32_t start = 0;
          std::string word;
          c.model.GetTokenAt(pick(length), &start, &word);
          op = "token asked for";
          break;
        }
        default: {
          const int32_t at = pick(length + 1);
          const char* piece = pieces[pick(static_cast<int32_t>(std::size(pieces)))];
          c.model.SetSelection(at, at);
          c.model.ReplaceSelection(piece);
          op = std::string("insert ") + piece + " at " + std::to_string(at);
        }
      }
      ExpectTokensMatchAWholeLex(*c.parser, c.model, "step " + std::to_string(step) + ": " + op);
      if (HasFatalFailure()) return;
    }
    EXPECT_GT(sweeps, 0);
  }
}

TEST(KeywordCase, LettersFollowTheMode) {
  struct Case {
    const char* text;
    uint8_t mode;
    const char* want;
  };
  for (const Case& c : {Case{"color", kcUpper, "COLOR"}, Case{"CoLoR", kcLower, "color"},
                        Case{"bACK-grounD", kcCapitalised, "Back-ground"}, Case{"-moz-x2", kcCapitalised, "-Moz-x2"},
                        Case{"Color", kcNone, "Color"}, Case{"\xE9t\xC9", kcUpper, "\xE9T\xC9"}})
    EXPECT_EQ(KeywordInCase(c.text, c.mode), c.want) << c.text << " " << int(c.mode);
}

namespace {

// A sheet whose property names come from a table that asks for a case.
struct Cased : ParsedModel {
  Cased(std::string_view text, uint8_t mode, uint32_t options = smoKeywordCase) {
    parser = std::make_unique<TSourceMemoParser>(nullptr);
    LoadStyleSheetScheme(*parser);
    std::vector<TSM_KeywordEntry> names;
    for (const char* name : {"margin", "color", "padding"}) names.push_back({name, cssStyleProperties, mode});
    parser->Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_-]", 0, names);
    Load(text, options, 40 * 8);
  }
};

}  // namespace

// Typing on the second line re-scans the first one too: its keyword takes the table's case, the
// keyword on the caret's line waits until the caret has left it; the option off changes nothing.
TEST(KeywordCase, KeywordsOffTheCaretLineTakeTheirTablesCase) {
  struct Case {
    uint8_t mode;
    uint32_t options;
    const char* first;   // line 0 after typing on line 1
    const char* second;  // line 1 after a line end typed after it
  };
  const char* const text = "a { CoLor: red }\rb { mARGIN: 0 }\r";
  for (const Case& c : {Case{kcUpper, smoKeywordCase, "a { COLOR: red }\r", "b { MARGIN: 0 }x\r"},
                        Case{kcLower, smoKeywordCase, "a { color: red }\r", "b { margin: 0 }x\r"},
                        Case{kcCapitalised, smoKeywordCase, "a { Color: red }\r", "b { Margin: 0 }x\r"},
                        Case{kcNone, smoKeywordCase, "a { CoLor: red }\r", "b { mARGIN: 0 }x\r"},
                        Case{kcUpper, 0, "a { CoLor: red }\r", "b { mARGIN: 0 }x\r"}}) {
    Cased s(text, c.mode, c.options);
    const TTextStore& store = s.model.Store();
    const int32_t endOfSecond = store.LineStart(2) - 1;
    s.TypeAt(endOfSecond, "x");
    EXPECT_EQ(store.NodeAtLine(0)->View(), c.first) << int(c.mode);
    EXPECT_EQ(store.NodeAtLine(1)->View(), "b { mARGIN: 0 }x\r") << "the caret's line is left alone";
    EXPECT_EQ(s.model.GetSelStart(), endOfSecond + 1);
    s.TypeAt(endOfSecond + 1, "\r");
    EXPECT_EQ(store.NodeAtLine(1)->View(), c.second) << int(c.mode);
    EXPECT_EQ(s.model.GetSelStart(), endOfSecond + 2) << "the caret stays where typing left it";
    ExpectCachesMatchAWholeLex(*s.parser, s.model, "after rewriting");
  }
}

// A rewrite is its own undo step; undone, the keyword is not rewritten again, and the typing
// before it is undone next. A keyword at the text's end, after a comment opened above it, is
// reached by the same run.
TEST(KeywordCase, ARewriteIsUndoneOnItsOwnAndStaysUndone) {
  Cased s("a { color: red }\rb { margin: 0 }\r", kcUpper);
  const TTextStore& store = s.model.Store();
  s.TypeAt(store.LineStart(2) - 1, "x");
  ASSERT_EQ(store.NodeAtLine(0)->View(), "a { COLOR: red }\r");
  ASSERT_TRUE(s.model.UndoStep());
  EXPECT_EQ(store.NodeAtLine(0)->View(), "a { color: red }\r");
  EXPECT_EQ(store.NodeAtLine(1)->View(), "b { margin: 0 }x\r");
  ASSERT_TRUE(s.model.UndoStep());
  EXPECT_EQ(s.model.GetText(), "a { color: red }\r\nb { margin: 0 }\r\n");
  ASSERT_TRUE(s.model.RedoStep());
  EXPECT_EQ(store.NodeAtLine(0)->View(), "a { color: red }\r") << "redo of the typing rewrites nothing";
  ExpectCachesMatchAWholeLex(*s.parser, s.model, "after undo and redo");
}

// Every keyword a run reaches is rewritten, each rewrite ending its run and the next run going on
// from there: closing a comment that hid the whole sheet rewrites every keyword below it, and the
// caches end as a whole lex gives.
TEST(KeywordCase, EveryKeywordTheRunReachesIsRewritten) {
  std::string text = "/*\r";
  for (int i = 0; i < 40; ++i) text += "p { color: red; margin: 0 }\r";
  text += "*/\r";
  Cased s(text, kcUpper);
  const TTextStore& store = s.model.Store();
  s.TypeAt(2, "*/");
  std::string want = "/**/\r";
  for (int i = 0; i < 40; ++i) want += "p { COLOR: red; MARGIN: 0 }\r";
  want += "*/\r";
  std::string got;
  for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) got += n->View();
  EXPECT_EQ(got, want);
  ExpectCachesMatchAWholeLex(*s.parser, s.model, "after many rewrites");
}

TEST(Rescan, DeeplyNestedAtRulesLexAsTheWholeTextAndShareTheirStacks) {
  // One at-rule block per line, each inside the one before: every line starts in a state of its own,
  // and the states share the stack below their tops.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "@media screen {\r\n";
  text += "p { color: red; }\r\n";
  for (int i = 0; i < 3000; ++i) text += "}\r\n";
  ParsedModel m;
  m.parser = StyleSheetParser();
  m.Load(text, 0, 400);
  EXPECT_GE(m.model.Rescanner().Pool().Count(), 3000u);
  ExpectTokensMatchAWholeLex(*m.parser, m.model, "nested");
  // An edit deep inside settles where the states meet the stored ones again.
  m.TypeAt(static_cast<int32_t>(text.find("color")), "x");
  ExpectTokensMatchAWholeLex(*m.parser, m.model, "typed");
}

TEST(Rescan, AChangeThatAWrappedTokenRunsIntoIsLexedFromTheRowBefore) {
  // Wrapped four characters wide, a word of twelve letters takes three rows and the row after
  // starts with "{". Deleting the "{" (typed and undone, or by hand) joins the next letters to the
  // word: the changed row now starts inside the word, which only a lex of the row before can tell.
  // The rows must be coloured, and keep start states, as the text they hold, not as they held.
  struct Case {
    const char* name;
    bool undo;
  };
  for (const Case c : {Case{"deleted", false}, Case{"typed and undone", true}}) {
    SCOPED_TRACE(c.name);
    ParsedModel m;
    m.parser = StyleSheetParser();
    m.model.Rescanner().SetCacheLimit(64, 2);
    const std::string text = c.undo ? "a{color:red}aaaabbbbccccddd" : "a{color:red}aaaabbbbcccc{ddd";
    m.Load(text, smoWordWrap, 4 * 8);
    const int32_t at = static_cast<int32_t>(text.find("cccc")) + 4;
    if (c.undo) {
      m.TypeAt(at, "{");
      ASSERT_TRUE(m.model.Undo());
    } else {
      m.model.DeleteRange(at, 1);
    }
    ASSERT_EQ(m.model.GetText(), "a{color:red}aaaabbbbccccddd");
    // Every stored start state is the state a lex of the whole text has there.
    const TTextStore& store = m.model.Store();
    TLexState state = m.parser->StartState(0);
    int32_t offset = 0;
    for (const TLineNode* n = store.FirstNode(); n; offset += n->Length, n = n->Next()) {
      if (n->ScanState != 0 && !(n->Flags & (lnfChanged | lnfForceScan))) {
        EXPECT_TRUE(m.model.Rescanner().StartState(n) == state) << "row " << n->Index() << " " << n->View();
      }
      state = LexLine(*m.parser, store, n, offset, state, [](uint8_t, int32_t, int32_t) {});
    }
    ExpectTokensMatchAWholeLex(*m.parser, m.model, c.name);
  }
}

// The lexer may read far past a token: in a rule, a word is tried as a property name up to the
// ":" or ";" that ends it, and "colorr" before a line end is no name at all, its letters plain text
// one by one, each tried over the rest of the word. Wrapped a few characters wide the word takes
// several rows; deleting the last "r" (by hand, or typed and undone) makes a property name of a word
// that begins rows before the change, where the rows' stored start states fell between its letters.
// Every row must be coloured, and keep the start state, of the text it holds now.
TEST(Rescan, AWordWhoseLexingReadIntoTheChangedRowIsLexedFromWhereItBegins) {
  struct Edit {
    const char* name;
    const char* text;  // the text to end with; the edit is made at "|", which the text lacks
    const char* keys;  // typed at "|", then undone; none: the "|" stands for a letter, deleted
  };
  const Edit edits[] = {
      {"deleted before a line end", "p {  color|\r\n}\r\n", ""},
      {"deleted before a sign", "p {  color|=red }\r\n", ""},
      {"typed and undone", "p {  color|\r\n}\r\n", "r"},
      {"two typed and undone", "p {  color|!\r\n}\r\n", "rr"},
      {"a longer name typed and undone", "p {  margin-right|\r\n}\r\n", "s"},
  };
  for (const int32_t columns : {1, 2, 3, 4}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.name) + ", wrapped " + std::to_string(columns) + " wide");
      NarrowlyCached m;
      const MarkedText marked(e.text);
      const std::string& text = marked.text;
      const int32_t at = marked.at;
      if (*e.keys) {
        m.Load(text, smoWordWrap, columns * 8);
        m.TypeAt(at, e.keys);
        while (m.model.GetText() != text) ASSERT_TRUE(m.model.UndoStep());
      } else {
        m.Load(std::string(text).insert(marked.bar, "r"), smoWordWrap, columns * 8);
        m.model.DeleteRange(at, 1);
        ASSERT_EQ(m.model.GetText(), text);
      }
      const TTextStore& store = m.model.Store();
      // The word begins rows before the change: a re-scan from the row before it is not enough.
      const auto word = static_cast<int32_t>(text.find_first_of("cm"));
      if (columns <= 2) {
        ASSERT_LT(store.LineOf(word), store.LineOf(at) - 1);
      }
      ExpectStartStatesMatchAWholeLex(*m.parser, m.model);
      ExpectTokensMatchAWholeLex(*m.parser, m.model, text);
    }
  }
}

// A statement among a rule's declarations that reaches no ";", "{" or "}" is looked at to the end of
// the text: a "{" typed at the end, on a line or a row of its own, makes it a nested rule, and the
// lines it was lexed on are lexed again from its start (the lexing that read to the end read into
// what is added there), whether the text is wrapped into rows of a character or not at all.
TEST(Rescan, AStatementLookedAtToTheEndOfTheTextIsLexedAgainWhenTextIsAddedThere) {
  const struct {
    const char* text;
    const char* keys;  // typed at the end
  } cases[] = {
      {"p {\r\n  color\r\n  x", "{"},
      {"p {\r\n  color\r\n  x", "\r{"},
      {"p {\r\n  a:hover b", " {"},
  };
  for (const int32_t columns : {0, 1, 3}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " + " + c.keys + (columns ? ", wrapped " + std::to_string(columns) + " wide" : ""));
      NarrowlyCached m;
      m.Load(c.text, columns ? smoWordWrap : 0, columns ? columns * 8 : 800);
      ExpectTokensMatchAWholeLex(*m.parser, m.model, "loaded");
      m.TypeAt(m.model.TextLength(), c.keys);
      ExpectStartStatesMatchAWholeLex(*m.parser, m.model);
      ExpectTokensMatchAWholeLex(*m.parser, m.model, "typed");
      // The statement is a nested rule now: its first name a selector.
      const int32_t name = static_cast<int32_t>(std::string(c.text).find_first_of("ca", 3)) - 1;
      EXPECT_EQ(WholeLex(*m.parser, m.model.Store())[static_cast<size_t>(name)], ctkSelector);
    }
  }
}

// A word wrapped a character or two wide runs over several rows as one token, and a row inside it
// starts in the same state whatever kind of token the word makes: "co lor" (an unknown property,
// blanks and all) and "color" (a known one) alike. An edit that turns the one into the other leaves
// the rows' start states as they were, and the re-scan passes over rows it finds so; a row it passes
// over must still show the word's new colour, not the one it kept from before.
TEST(Rescan, AWrappedWordThatBecomesAnotherKindOfTokenIsColouredAnewOnEveryRow) {
  struct Edit {
    const char* name;
    const char* text;  // the edit is made at "|", which the text lacks
    const char* keys;  // typed at "|"; none: the character after "|" is deleted
    bool undo;         // the keys typed are undone again
  };
  const Edit edits[] = {
      {"a blank deleted out of an unknown name", "p {\r\n  co| lor: red;", "", false},
      {"a blank typed into a name and undone", "p {\r\n  co|lor: red;", " ", true},
      {"a blank typed into a name", "p {\r\n  co|lor: red;", " ", false},
      {"a letter typed into a name", "p {\r\n  co|lor: red;\r\n}", "x", false},
      {"a letter typed into a longer name and undone", "p {\r\n  ma|rgin: 0;\r\n}", "q", true},
  };
  for (const int32_t columns : {1, 2}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.name) + ", wrapped " + std::to_string(columns) + " wide");
      NarrowlyCached m;
      const MarkedText marked(e.text);
      const std::string& text = marked.text;
      m.Load(text, smoWordWrap | smoAutoIndent, columns * 8);
      // Every row in view, as painting asks for them: each keeps its colours.
      m.model.PrepareLines(0, m.model.LineCount() - 1);
      std::string expected = text;
      if (*e.keys) {
        m.TypeAt(marked.at, e.keys);
        if (e.undo) {
          while (m.model.GetText() != text) ASSERT_TRUE(m.model.UndoStep());
        } else {
          expected.insert(marked.bar, e.keys);
        }
      } else {
        m.model.DeleteRange(marked.at, 1);
        expected.erase(marked.bar, 1);
      }
      ASSERT_EQ(m.model.GetText(), expected);
      ExpectStartStatesMatchAWholeLex(*m.parser, m.model);
      ExpectTokensMatchAWholeLex(*m.parser, m.model, expected);
    }
  }
}

// Line starts come back to a few states, which the pool finds among those it gave out last; states
// that left that short list long ago, and stacks built apart that hold the same sets, still get
// the id they had.
TEST(Rescan, TheStatePoolGivesEqualStatesOneIdHoweverLongAgoTheyCame) {
  TLexStatePool pool;
  std::vector<TLexState> states(7);
  for (size_t i = 0; i < states.size(); ++i) {
    states[i].States.Include(static_cast<unsigned>(i));
    if (i % 2) states[i].Stack.Push(TSet256::Of({static_cast<unsigned>(100 + i)}));
  }
  std::vector<uint32_t> ids;
  for (const TLexState& s : states) ids.push_back(pool.Intern(s));
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
  const size_t order[] = {6, 6, 0, 5, 0, 3, 1, 2, 4, 0, 6, 1};
  for (const size_t i : order) {
    TLexState same;
    same.States = states[i].States;
    if (i % 2) same.Stack.Push(TSet256::Of({static_cast<unsigned>(100 + i)}));
    EXPECT_EQ(pool.Intern(same), ids[i]) << "state " << i;
    EXPECT_TRUE(pool.State(ids[i]) == states[i]) << "state " << i;
  }
  EXPECT_EQ(pool.Count(), states.size());
  pool.Clear();
  EXPECT_EQ(pool.Intern(states[3]), 1u);
  EXPECT_EQ(pool.Intern(states[0]), 2u);
  EXPECT_EQ(pool.Intern(states[3]), 1u);
}


// The rows inside a token that runs on over many lines start in states that differ only in the rows
// back to its start: they share one kept state, each id giving back its own rows; rows too many to
// go beside an id make a state of their own.
TEST(Rescan, StatesInsideALongTokenShareOneKeptState) {
  TLexStatePool pool;
  TLexState outside;
  outside.States.Include(1);
  const uint32_t outsideId = pool.Intern(outside);
  TLexState inside;
  inside.States.Include(2);
  inside.ResumeOffset = 7;
  std::vector<uint32_t> ids;
  for (const int32_t rows : {1, 2, 3, 500, 65535, 1, 70000}) {
    inside.ResumeRows = rows;
    ids.push_back(pool.Intern(inside));
    EXPECT_TRUE(pool.State(ids.back()) == inside) << rows;
    EXPECT_TRUE(pool.Holds(ids.back(), inside)) << rows;
    EXPECT_EQ(pool.RowsBack(ids.back()), rows);
    EXPECT_FALSE(pool.Holds(ids.back(), outside)) << rows;
    EXPECT_FALSE(pool.Holds(outsideId, inside)) << rows;
  }
  EXPECT_EQ(ids[0], ids[5]);  // one row back, twice
  for (size_t i = 0; i < ids.size(); ++i)
    for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_EQ(ids[i] == ids[j], i == 0 && j == 5) << i << " " << j;
  inside.ResumeRows = 4;
  EXPECT_FALSE(pool.Holds(ids[2], inside));  // three rows back is not four
  inside.ResumeOffset = 8;
  inside.ResumeRows = 3;
  EXPECT_FALSE(pool.Holds(ids[2], inside));  // nor another offset
  // The state outside, the one inside without rows, and the one of 70000 rows.
  EXPECT_EQ(pool.Count(), 3u);
}

// A comment opened above thousands of wrapped rows: every row after it now starts inside it, and
// the pool keeps a state for the comment, not one for each row; the rows show a whole lex's tokens.
TEST(Rescan, ACommentOpenedOverThousandsOfRowsKeepsThePoolSmall) {
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "p{a:b} q{c:d} ";
  ParsedModel m;
  m.parser = StyleSheetParser();
  m.Load(text, smoWordWrap, 16 * 8);
  ASSERT_GT(m.model.LineCount(), 1000);
  const size_t before = m.model.Rescanner().Pool().Count();
  m.TypeAt(3, "/*");
  EXPECT_LT(m.model.Rescanner().Pool().Count(), before + 10);
  ExpectStartStatesMatchAWholeLex(*m.parser, m.model);
  ExpectTokensMatchAWholeLex(*m.parser, m.model, "opened");
}

// Keys typed inside a comment that runs over many wrapped rows (left open, or closed further on)
// leave the rows after the change where the comment still runs as they are: each must still keep
// the start state, and show the tokens, of a whole lex (their caches dropped, so that they are lexed
// again alone from the stored state), and closing or opening the comment there must reach them.
TEST(Rescan, KeysTypedInsideACommentOverManyRowsLeaveItsRowsRight) {
  struct Edit {
    const char* name;
    const char* text;  // the edit is made at "|", which the text lacks
    const char* keys;  // typed at "|"; none: the character after "|" is deleted
  };
  const Edit edits[] = {
      {"a letter in an open comment", "p{a:b}/*aa |bb cc dd ee ff gg hh ii jj kk ll mm nn", "x"},
      {"a word in an open comment", "p{a:b}/*aa bb cc |dd ee ff gg hh ii jj kk ll mm nn", "yy z"},
      {"a letter in a closed comment", "p{a:b}/*aa |bb cc dd ee ff gg hh ii jj */ q{c:d}", "x"},
      {"the comment closed", "p{a:b}/*aa bb |cc dd ee ff gg hh ii jj kk q{c:d}", "*/"},
      {"the comment opened", "p{a:b} aa bb |cc dd ee ff gg hh ii jj kk q{c:d}", "/*"},
      {"its end deleted", "p{a:b}/*aa bb cc |*/dd ee ff gg hh ii jj kk q{c:d} /* e */ r{e:f}", ""},
      {"a letter deleted", "p{a:b}/*aa bb cc |dd ee ff gg hh ii jj kk q{c:d} /* e */ r{e:f}", ""},
  };
  for (const int32_t columns : {3, 4, 6}) {
    for (const Edit& e : edits) {
      SCOPED_TRACE(std::string(e.name) + ", wrapped " + std::to_string(columns) + " wide");
      ParsedModel m;
      m.parser = StyleSheetParser();
      m.model.Rescanner().SetCacheLimit(16, 0);
      std::string text = e.text;
      const size_t bar = text.find('|');
      const auto at = static_cast<int32_t>(bar);
      text.erase(bar, 1);
      m.Load(text, smoWordWrap, columns * 8);
      ASSERT_GT(m.model.LineCount(), 6);
      // Every row's tokens asked for once, so that the re-scans below meet stored states.
      ExpectTokensMatchAWholeLex(*m.parser, m.model, "before");
      if (*e.keys) {
        m.TypeAt(at, e.keys);
        text.insert(bar, e.keys);
      } else {
        m.model.DeleteRange(at, 1);
        text.erase(bar, 1);
      }
      // Once more, so the rows after the change are typed over again from the states left.
      m.TypeAt(at, "q");
      text.insert(bar, "q");
      ASSERT_EQ(m.model.GetText(), text);
      ExpectStartStatesMatchAWholeLex(*m.parser, m.model);
      ExpectTokensMatchAWholeLex(*m.parser, m.model, text);
    }
  }
}
