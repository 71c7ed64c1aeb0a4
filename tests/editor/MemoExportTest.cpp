// HTML and RTF export: a highlighted sheet against golden files (tests/fixtures/export; a mismatch
// writes the output beside them as .new to review), the escapes, the colour table's limit, word-wrapped
// lines, and the RTF read back by an independent reader (unrtf) where it is installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "editor/EditorSettings.h"
#include "editor/MemoExport.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

const char* const kMemoExportSheet =
    "/* Site styles & <layout> */\r\n"
    "@media screen {\r\n"
    "  body { margin: 0; font-family: \"Trebuchet MS\", Verdana; color: #333; }\r\n"
    "}\r\n"
    "a:hover, .nav-item > p { background: url(img/{x}.png); content: '\\201C'; }\r\n"
    "h1 { font-weight: bold !important; }\r\n";

TExportInfo Info() {
  TExportInfo info;
  info.Title = "site.css";
  info.Date = "12/13/2026 05:00";
  info.FontName = "Courier New";
  info.FontSize = 10;
  info.CharSet = 1;
  return info;
}

// A highlighted document: the style-sheet scheme's parser over a model.
class Highlighted {
public:
  explicit Highlighted(const std::string& text) {
    LoadStyleSheetScheme(parser);
    model.SetSettings(&parser.Settings());
    model.SetParser(&parser);
    model.SetText(text);
    model.RescanAll();
  }
  TSourceMemoParser parser{nullptr};
  TMemoModel model;
};

void ExpectGolden(const std::string& name, const std::string& actual) {
  const std::string path = FixturePath("export/" + name);
  std::ifstream in(path, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected != actual) std::ofstream(path + ".new", std::ios::binary) << actual;
  EXPECT_EQ(expected, actual) << name << ": the output is in " << path << ".new";
}

std::string Html(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end) {
  std::string out;
  ExportHtml(store, settings, start, end, Info(), out);
  return out;
}

std::string Rtf(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end) {
  std::string out;
  ExportRtf(store, settings, start, end, Info(), out);
  return out;
}

// The part of an export between its header and its trailer.
std::string Body(const std::string& out, const std::string& afterHeader, const std::string& trailer) {
  const size_t from = out.find(afterHeader);
  const size_t to = out.rfind(trailer);
  if (from == std::string::npos || to == std::string::npos || to < from) return "<no body>";
  return out.substr(from + afterHeader.size(), to - from - afterHeader.size());
}

}  // namespace

TEST(MemoExport, HighlightedSheetMatchesTheGoldenFiles) {
  Highlighted doc(kMemoExportSheet);
  const TTextStore& store = doc.model.Store();
  ExpectGolden("sheet.html", Html(store, doc.parser.Settings(), 0, store.TextLength()));
  ExpectGolden("sheet.rtf", Rtf(store, doc.parser.Settings(), 0, store.TextLength()));
  // A selection from the middle of one line into another.
  const int32_t start = store.LineStart(2) + 9, end = store.LineStart(4) + 7;
  ExpectGolden("part.html", Html(store, doc.parser.Settings(), start, end));
  ExpectGolden("part.rtf", Rtf(store, doc.parser.Settings(), start, end));
}

TEST(MemoExport, CharactersAreEscaped) {
  struct Case {
    char c;
    const char* html;
    const char* rtf;
  } cases[] = {
      {'<', "&lt;", "<"},         {'>', "&gt;", ">"},          {'&', "&amp;", "&"},
      {'"', "&quot;", "\""},      {'\t', "&nbsp;", "\\tab "},  {'\r', "", "\\par "},
      {'\0', "", ""},             {'\x0c', "", "\\page "},     {'\x01', "", "\\'01"},
      {'\'', "'", "\\'27"},       {'\\', "\\", "\\\\"},        {'{', "{", "\\{"},
      {'}', "}", "\\}"},          {'\xa0', "&nbsp;", "\\'a0"}, {'\xe9', "&#233;", "\\'e9"},
      {'a', "a", "a"},
  };
  for (const Case& c : cases) {
    std::string html, rtf;
    HtmlEscape(c.c, html);
    RtfEscape(c.c, rtf);
    EXPECT_EQ(html, c.html) << int(static_cast<unsigned char>(c.c));
    EXPECT_EQ(rtf, c.rtf) << int(static_cast<unsigned char>(c.c));
  }
}

TEST(MemoExport, TextAndEmptySelections) {
  TSM_Settings settings;
  TTextStore store;
  store.SetText("a<b & &lt;c\r\nnext");
  // The ampersand is escaped too, so "&lt;" in the text survives a browser.
  EXPECT_EQ(Body(Html(store, settings, 0, 12), "<PRE><FONT FACE=\"Courier New\">\r\n", "</PRE>"),
            "a&lt;b &amp; &amp;lt;c\r\n");
  // A line end: "\par " in RTF, nothing in HTML, and a line break after the line in both.
  EXPECT_EQ(Body(Rtf(store, settings, 0, store.TextLength()), "\\cf0\\cb1 ", "}}"),
            "a<b & &lt;c\\par \r\nnext\r\n");
  // An empty selection: the whole header and trailer, nothing between.
  const std::string html = Html(store, settings, 3, 3);
  EXPECT_NE(html.find("<TITLE>site.css</TITLE>"), std::string::npos);
  EXPECT_EQ(Body(html, "<PRE><FONT FACE=\"Courier New\">\r\n", "</PRE>"), "");
  EXPECT_EQ(Body(Rtf(store, settings, 3, 3), "\\cf0\\cb1 ", "}}"), "");
  // Title, date and font are text of the page: escaped.
  TExportInfo info = Info();
  info.Title = "<a&b>";
  std::string out;
  ExportHtml(store, settings, 0, 0, info, out);
  EXPECT_NE(out.find("<TITLE>&lt;a&amp;b&gt;</TITLE>"), std::string::npos);
}

TEST(MemoExport, WordWrappedLinesStayOneLine) {
  TSM_Settings settings;
  settings.WrapColumn = 10;
  settings.Options |= 0x400;
  TMemoModel model;
  model.SetSettings(&settings);
  model.SettingsChanged();
  model.SetText("one two three four five six\r\nend");
  ASSERT_GT(model.LineCount(), 3);
  std::string out;
  ExportHtml(model.Store(), settings, 0, model.TextLength(), Info(), out);
  EXPECT_EQ(Body(out, "<PRE><FONT FACE=\"Courier New\">\r\n", "</PRE>"), "one two three four five six\r\nend\r\n");
}

TEST(MemoExport, StylesChangeColoursAndFontStylesAndTheColourTableIsLimited) {
  TSM_Settings settings;
  TSM_Style s0 = settings.GetStyle(0);
  s0.Defined = 1;
  s0.Foreground = 0x000000;
  s0.Background = 0xFFFFFF;
  settings.SetStyle(0, s0);
  // 200 styles with two colours each of their own: 402 colours, more than the table's 256.
  for (int s = 1; s <= 200; ++s) {
    TSM_Style st;
    st.Defined = 1;
    st.Foreground = s;
    st.Background = 0x10000 * s;
    st.FontStyle = s == 1 ? (sfsBold | sfsItalic) : 0;
    settings.SetStyle(s, st);
    settings.SetTokenStyle(s, static_cast<uint8_t>(s));
  }
  TTextStore store;
  store.SetText("abc");
  const uint8_t tokens[] = {1, 200, 0};
  std::copy(std::begin(tokens), std::end(tokens), store.NodeAtLine(0)->MakeTokens());
  const std::string rtf = Rtf(store, settings, 0, 3);
  size_t entries = 0;
  for (size_t p = rtf.find("\\red"); p != std::string::npos; p = rtf.find("\\red", p + 1)) ++entries;
  EXPECT_EQ(entries, 256u);
  // Style 1's colours are entries 2 and 3; style 200's did not fit: "\cf0 " and "\cb1 ".
  EXPECT_EQ(Body(rtf, "\\cf0\\cb1 ", "}}"), "\\b1 \\i1 \\cf2 \\cb3 a\\b0 \\i0 \\cf0 \\cb1 b\\cf0 \\cb1 c\r\n");
  // HTML: the colour with red in the high byte, the tags not nested and closed at the end.
  const std::string html = Html(store, settings, 0, 3);
  EXPECT_EQ(Body(html, "<PRE><FONT FACE=\"Courier New\">\r\n", "</PRE>"),
            "</FONT><FONT COLOR=\"#010000\"><B><I>a</FONT><FONT COLOR=\"#c80000\"></B></I>b"
            "</FONT><FONT COLOR=\"#000000\">c\r\n");
  EXPECT_NE(html.find("<BODY TEXT=\"#000000\" BGCOLOR=\"#ffffff\">"), std::string::npos);
}

TEST(MemoExport, SystemColoursAreResolvedNotWrittenAsTheirNumbers) {
  TSM_Settings settings;
  TSM_Style s0 = settings.GetStyle(0);
  s0.Defined = 1;
  s0.Foreground = kSysColorFlag | 8;   // window text
  s0.Background = kSysColorFlag | 5;   // window
  settings.SetStyle(0, s0);
  TTextStore store;
  store.SetText("x");
  TExportInfo info = Info();
  info.ResolveColor = [](int32_t c) -> uint32_t { return (c & kSysColorFlag) ? ((c & 0xFF) == 8 ? 0x102030u : 0xF0E0D0u) : static_cast<uint32_t>(c); };
  std::string html, rtf;
  ExportHtml(store, settings, 0, 1, info, html);
  ExportRtf(store, settings, 0, 1, info, rtf);
  EXPECT_NE(html.find("<BODY TEXT=\"#302010\" BGCOLOR=\"#d0e0f0\">"), std::string::npos) << html;
  EXPECT_NE(rtf.find("{\\colortbl\\red48\\green32\\blue16;\\red208\\green224\\blue240;}"), std::string::npos) << rtf;
}

#ifndef _WIN32
TEST(MemoExport, AnIndependentReaderReadsTheRtfBack) {
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf is not installed";
  Highlighted doc(kMemoExportSheet);
  const TTextStore& store = doc.model.Store();
  TempDir dir;
  const std::string file = dir.Write("sheet.rtf", Rtf(store, doc.parser.Settings(), 0, store.TextLength()));
  auto run = [](const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buffer[4096];
      size_t n;
      while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
      pclose(p);
    }
    return out;
  };
  // The text comes back whole.
  const std::string text = run("unrtf --text --nopict '" + file + "' 2>/dev/null");
  for (const char* line : {"/* Site styles & <layout> */", "font-family: \"Trebuchet MS\", Verdana; color: #333; }",
                           "a:hover, .nav-item > p { background: url(img/{x}.png); content: '\\201C'; }",
                           "h1 { font-weight: bold !important; }"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The colours and the font too.
  const std::string html = run("unrtf --html --nopict '" + file + "' 2>/dev/null");
  EXPECT_NE(html.find("Courier New"), std::string::npos);
  const TSM_Settings& settings = doc.parser.Settings();
  const int32_t comment = settings.GetStyle(settings.TokenStyle(ctkComment)).Foreground & 0xFFFFFF;
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", comment & 0xFF, (comment >> 8) & 0xFF, (comment >> 16) & 0xFF);
  EXPECT_NE(html.find(colour), std::string::npos) << colour << "\n" << html;
}
#endif
