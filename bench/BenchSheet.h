// A style sheet of real size for the benchmarks: rules written the way today's frameworks and older
// hand-made sheets write them (resets, grids, buttons, forms, print rules), repeated with numbered
// selectors and varied values until the sheet reaches the size asked for.
#pragma once
#include <algorithm>
#include <cstdio>
#include <string>

// Appends rules to the sheet from the i-th on while the sheet is shorter than the target; i is left
// at the rule that comes next. A sheet written in pieces is the one built whole.
inline void AppendRealisticRules(std::string& sheet, size_t target, size_t& i) {
  static const char* const kRules[] = {
      "html, body, div, span, h1, h2, h3, p, blockquote, pre, a, img, ol, ul, li, table, td {\n"
      "  margin: 0;\n  padding: 0;\n  border: 0;\n  font-size: 100%;\n  font: inherit;\n  vertical-align: baseline;\n}\n",
      "body {\n  font: 13px/1.231 arial, helvetica, clean, sans-serif;\n  color: #212529;\n"
      "  background: #fff url(\"img/bg-%d.png\") repeat-x 0 0;\n  line-height: 1.5;\n}\n",
      ".btn-%d {\n  display: inline-block;\n  padding: 6px 12px;\n  margin-bottom: 0;\n  font-size: 14px;\n"
      "  font-weight: 400;\n  line-height: 1.42857143;\n  text-align: center;\n  white-space: nowrap;\n"
      "  vertical-align: middle;\n  cursor: pointer;\n  border: 1px solid transparent;\n  border-radius: 4px;\n"
      "  -webkit-user-select: none;\n}\n",
      ".btn-%d:hover, .btn-%d:focus {\n  color: #333333;\n  text-decoration: none;\n"
      "  background-color: #e6e6e6 !important;\n  border-color: #adadad;\n}\n",
      ".col-md-%d {\n  position: relative;\n  float: left;\n  width: 25%%;\n  min-height: 1px;\n"
      "  padding-right: 15px;\n  padding-left: 15px;\n}\n",
      "#nav-%d a:link, #nav-%d a:visited {\n  color: #337ab7;\n  text-decoration: underline;\n"
      "  border-bottom: 1px dotted #c0c0c0;\n  outline: 5px auto -webkit-focus-ring-color;\n}\n",
      "table.data-%d td, table.data-%d th {\n  padding: 2px 4px;\n  width: 12.5em;\n  border-collapse: collapse;\n"
      "  border-spacing: 0;\n  text-align: left;\n  empty-cells: show;\n}\n",
      "blockquote.q%d:before, q.q%d:after {\n  content: \" (\" attr(href) \")\";\n  content: none;\n  quotes: none;\n}\n",
      "ol.list-%d {\n  list-style: decimal outside;\n  counter-reset: section %d;\n  margin-left: 2em;\n}\n",
      "ol.list-%d li:before {\n  content: counters(section, \".\") \". \";\n  counter-increment: section;\n}\n",
      ".form-control-%d {\n  display: block;\n  width: 100%%;\n  height: 34px;\n  padding: 6px 12px;\n"
      "  font-size: 14px;\n  color: #555;\n  background-color: #fff;\n  background-image: none;\n"
      "  border: 1px solid #ccc;\n  -webkit-box-shadow: inset 0 1px 1px rgba(0, 0, 0, .075);\n"
      "  box-shadow: inset 0 1px 1px rgba(0, 0, 0, .075);\n}\n",
      ".alert-%d { padding: 15px; margin-bottom: 20px; border: 1px solid transparent; color: #8a6d3b; "
      "background-color: #FCF8E3; border-color: #faebcc; }\n",
      "@media print {\n  .hidden-print-%d {\n    display: none !important;\n  }\n  a[href]:after {\n"
      "    content: \" (\" attr(href) \")\";\n  }\n}\n",
      ".clearfix-%d:after {\n  clear: both;\n  display: table;\n  content: \" \";\n  visibility: hidden;\n  height: 0;\n}\n",
      "h1.title-%d, .h1 {\n  font-family: \"Helvetica Neue\", Helvetica, Arial, sans-serif;\n  font-weight: 500;\n"
      "  line-height: 1.1;\n  color: inherit;\n  margin-top: 20px;\n  margin-bottom: 10px;\n  font-size: 36px;\n}\n",
      "pre.code-%d, code {\n  font-family: Menlo, Monaco, Consolas, \"Courier New\", monospace;\n  white-space: pre-wrap;\n"
      "  word-wrap: break-word;\n  background-color: #f5f5f5;\n  border: 1px solid #ccc;\n  overflow: auto;\n}\n",
      ".nav-tabs-%d > li > a {\n  margin-right: 2px;\n  line-height: 1.42857143;\n  border: 1px solid transparent;\n"
      "  border-radius: 4px 4px 0 0;\n  z-index: %d;\n  cursor: url(hand.cur), pointer;\n}\n",
      "/* Sticky footer %d\n   the footer stays at the bottom of short pages */\n",
      ".footer-%d { position: absolute; bottom: 0; width: 100%%; height: 60px; background-color: #f5f5f5; "
      "clip: rect(0px, 10px, 10px, 0px); }\n",
      ".sr-only-%d {\n  position: absolute;\n  width: 1px;\n  height: 1px;\n  padding: 0;\n  margin: -1px;\n"
      "  overflow: hidden;\n  clip: rect(0, 0, 0, 0);\n  border: 0;\n}\n",
  };
  char buffer[1024];
  for (; sheet.size() < target; ++i) {
    const char* rule = kRules[i % (sizeof kRules / sizeof kRules[0])];
    const int n = static_cast<int>(i);
    std::snprintf(buffer, sizeof buffer, rule, n, n, n, n);
    sheet += buffer;
  }
}

inline std::string BuildRealisticSheet(size_t target) {
  std::string sheet;
  size_t i = 0;
  AppendRealisticRules(sheet, target, i);
  return sheet;
}

// The same sheet written into a file a few megabytes at a time (a sheet of hundreds of megabytes is
// never whole in the memory of the one who writes it); false when the file cannot be written.
inline bool WriteRealisticSheet(const std::string& fileName, size_t target) {
  FILE* f = std::fopen(fileName.c_str(), "wb");
  if (!f) return false;
  constexpr size_t kPiece = 4u << 20;
  std::string piece;
  size_t written = 0, i = 0;
  bool ok = true;
  while (ok && written < target) {
    piece.clear();
    AppendRealisticRules(piece, std::min(kPiece, target - written), i);
    ok = std::fwrite(piece.data(), 1, piece.size(), f) == piece.size();
    written += piece.size();
  }
  return std::fclose(f) == 0 && ok;
}
