// Lexes a large style sheet with the style-sheet scheme and compares the throughput with a plain
// character walk over the same document (the stream the lexer reads through), and with a raw byte
// scan of the same text in memory; and highlight-all (the editor colouring the whole sheet: every
// line lexed and its start state kept) against that byte loop (aim: at least a sixth of its speed).
// Aims besides: the lexer within ten times the time of either walk.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

std::string BuildStyleSheet(size_t target) {
  static const char* const rules[] = {
      "/* Layout of the page\r\n   columns and header */\r\n",
      "body {\r\n  margin: 0;\r\n  padding: 0 10px;\r\n  font-family: Verdana, \"Times New Roman\", sans-serif;\r\n"
      "  color: #333;\r\n  background: #FFFFFF url(img/back.gif) repeat-x;\r\n}\r\n",
      "H1, H2, .head2 { font-size: 140%; font-weight: bold; color: #800000 ! important; }\r\n",
      "#nav a:hover, #nav a:focus {\r\n  color: red;\r\n  text-decoration: underline;\r\n  border-bottom: 1px "
      "dotted #c0c0c0;\r\n}\r\n",
      "table.data td { padding: 2px 4px; width: 12.5em; font: 'Lucida Console', monospace; }\r\n",
      "p.note:first-letter { float: left; line-height: 1.2; margin-right: 3px; } /* drop cap */\r\n",
  };
  std::string s;
  for (size_t i = 0; s.size() < target; ++i) s += rules[i % (sizeof rules / sizeof rules[0])];
  return s;
}

}  // namespace

int main() {
  const std::string text = BuildStyleSheet(8u << 20);
  TTextStore store;
  store.SetText(text);
  const double megabytes = store.TextLength() / 1048576.0;

  // Plain walk: every character once, through the document stream.
  double scanTime = 1e9;
  unsigned checksum = 0;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    auto stream = CreateStreamAt(store, 0);
    while (!stream->Eof()) {
      checksum = checksum * 31 + static_cast<unsigned char>(stream->Peek());
      stream->Next();
    }
    scanTime = std::min(scanTime, Seconds(t0));
  }

  // Raw scan: the same work on the bytes of the text in memory, with no document in between.
  double rawTime = 1e9;
  unsigned rawChecksum = 0;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = std::chrono::steady_clock::now();
    unsigned sum = 0;
    for (unsigned char c : text) sum = sum * 31 + c;
    rawChecksum = sum;
    rawTime = std::min(rawTime, Seconds(t0));
  }

  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  // Property names as a style definition supplies them.
  std::vector<TSM_KeywordEntry> names;
  for (const char* name : {"margin", "margin-right", "padding", "font", "font-family", "font-size", "font-weight",
                           "color", "background", "text-decoration", "border-bottom", "width", "float",
                           "line-height", "display", "position", "top", "left", "height", "border"})
    names.push_back({name, cssStyleProperties});
  parser.Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_]", 0, names);
  double lexTime = 1e9;
  long long tokens = 0;
  for (int round = 0; round < 5; ++round) {
    tokens = 0;
    const auto t0 = std::chrono::steady_clock::now();
    LexDocument(parser, store, [&](uint8_t kind, int32_t, int32_t) { tokens += kind != 0; });
    lexTime = std::min(lexTime, Seconds(t0));
  }

  // The single-caller way, token by token through NextToken for one memo (as an editor that lexes
  // through it would): every line started in the state the one before left.
  TComponent memo(nullptr);
  double nextTime = 1e9;
  long long nextTokens = 0;
  for (int round = 0; round < 5; ++round) {
    nextTokens = 0;
    const auto t0 = std::chrono::steady_clock::now();
    parser.StartLine(0);
    auto stream = CreateStreamAt(store, 0);
    TTokenRec token;
    while (!stream->Eof()) {
      const bool lineEnd = stream->Peek() == kLineEnd;
      nextTokens += parser.NextToken(&memo, *stream, token) != 0;
      if (lineEnd) parser.ContinueLine();
    }
    nextTime = std::min(nextTime, Seconds(t0));
  }

  // Highlight-all: a window's model given the sheet, then the parser, which colours every line.
  double colourTime = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto colourParser = BenchParser();
    TSM_Settings settings;
    auto model = BenchModel(settings, false);
    model->SetText(text);
    const auto t0 = std::chrono::steady_clock::now();
    model->SetParser(colourParser.get());
    colourTime = std::min(colourTime, Seconds(t0));
  }

  std::printf("style sheet: %.1f MB, %lld tokens (checksum %08x); word of this build: %zu-bit\n", megabytes, tokens,
              checksum, sizeof(void*) * 8);
  std::printf("plain scan : %8.1f MB/s\n", megabytes / scanTime);
  std::printf("lexer      : %8.1f MB/s\n", megabytes / lexTime);
  std::printf("next token : %8.1f MB/s (token by token for one memo, %lld tokens)\n", megabytes / nextTime, nextTokens);
  std::printf("raw scan   : %8.1f MB/s (checksum %08x)\n", text.size() / 1048576.0 / rawTime, rawChecksum);
  std::printf("ratio      : %8.2f (lexer time / document walk)\n", lexTime / scanTime);
  std::printf("raw ratio  : %8.2f (lexer time / raw byte scan)\n", lexTime / rawTime);
  std::printf("highlight-all: %8.1f MB/s\n", megabytes / colourTime);
  PrintAim("lexing an 8 MB sheet", megabytes / lexTime, "MB/s", TAimSense::AtLeast, 94);
  PrintAim("highlight-all, speed of the byte loop's", rawTime / colourTime, "x", TAimSense::AtLeast, 1.0 / 6);
  PrintAim("lexing: lexer time / document walk", lexTime / scanTime, "x", TAimSense::AtMost, 10);
  PrintAim("lexing: lexer time / raw byte scan", lexTime / rawTime, "x", TAimSense::AtMost, 10);
  return 0;
}
