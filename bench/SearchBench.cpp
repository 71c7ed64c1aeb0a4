// The editor's searches over a 5 MB sheet loaded into a document: count every match of a word, the
// same word in any case, and three patterns, with the editor's plain search and expression engine
// (over its text stream), beside std::string_view::find / std::search and std::regex on the same text
// in one string, and CodeMirror 6's search cursors on the same sheet and patterns (measured by
// bench/anchors through tools/run-bench.sh). Prints MB/s and the ratios; aims: plain search within 2
// times of the standard search, patterns at least 5 times faster than std::regex, and every search at
// least twice as fast as CodeMirror 6's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/EditorRegExpr.h"
#include "editor/PlainSearch.h"
#include "editor/TextDocument.h"

int main(int argc, char** argv) {
  const std::string sheet = SearchSheet();
  TAnchorJobs jobs(argc, argv);
  // bench_search KEY: that search alone (hex6, hex36, url, names), for profiling it.
  const std::string only = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
  TTextStore store;
  store.SetText(sheet);
  // The standard searches run over the same characters as the document holds.
  const std::string text = StoredRange(store, 0, store.TextLength());
  const double megabytes = text.size() / 1048576.0;
  std::printf("style sheet: %.1f MB, %d lines\n\n", megabytes, store.NodeCount());
  std::printf("%-28s %8s %10s %10s %8s %7s\n", "", "matches", "ours MB/s", "std MB/s", "ratio", "counts");
  std::vector<std::string> aims;
  // Against CodeMirror 6 on the same sheet and the same search (same matches), aim: at least twice its speed.
  auto versusCm6 = [&](const std::string& key, const char* name, double ours, long count) {
    const double cm6 = MeasuredAnchor("find." + key);
    if (cm6 <= 0) return;
    const double theirCount = MeasuredAnchor("find." + key + ".matches");
    aims.push_back(AimLine((std::string("find ") + name).c_str(), megabytes / ours, "MB/s", TAimSense::AtLeast, 2 * cm6,
                           {"CodeMirror 6", cm6}) +
                   (theirCount == count ? "" : "  MATCHES DIFFER"));
  };

  auto row = [&](const char* name, double ours, long oursCount, double theirs, long theirsCount) {
    std::printf("%-28s %8ld %10.1f %10.1f %8.2f %7s\n", name, oursCount, megabytes / ours, megabytes / theirs,
                theirs / ours, oursCount == theirsCount ? "same" : "DIFFER");
  };

  // Plain: a word, with and without case.
  for (const bool caseSensitive : {true, false}) {
    if (!only.empty()) break;
    const std::string word = caseSensitive ? "important" : "BORDER";
    const std::string key = caseSensitive ? "plain-important" : "plain-border-any-case";
    if (jobs.Asked()) {
      jobs.Add("find." + key, "cm6-plain", jobs.Input("search-sheet.css", text), word, !caseSensitive);
      continue;
    }
    TSearchTables tables;
    long ours = 0, theirs = 0;
    const double t1 = Best(
        [&] {
          long n = 0;
          auto stream = CreateStreamAt(store, 0);
          for (int32_t at = 0;;) {
            const int32_t hit = StreamSearch(*stream, at, tables, false, caseSensitive, false, word);
            if (hit >= store.TextLength()) break;
            ++n;
            at = hit + static_cast<int32_t>(word.size());
          }
          return n;
        },
        ours);
    const double t2 = Best(
        [&] {
          long n = 0;
          const std::string_view all(text);
          if (caseSensitive) {
            for (size_t at = all.find(word); at != std::string_view::npos; at = all.find(word, at + word.size())) ++n;
          } else {
            auto equal = [](char a, char b) { return UpperAscii(a) == UpperAscii(b); };
            for (auto it = all.begin();;) {
              it = std::search(it, all.end(), word.begin(), word.end(), equal);
              if (it == all.end()) break;
              ++n;
              it += static_cast<long>(word.size());
            }
          }
          return n;
        },
        theirs);
    row(caseSensitive ? "plain \"important\"" : "plain \"BORDER\", any case", t1, ours, t2, theirs);
    versusCm6(key, caseSensitive ? "plain \"important\"" : "plain \"BORDER\", any case", t1, ours);
  }

  // Patterns, against std::regex.
  const char* const patterns[][3] = {
      {"#[0-9a-fA-F]{6}", "hex colour", "hex6"},
      {"#[0-9a-fA-F]{3,6}", "hex colour of 3 to 6", "hex36"},
      {"url\\([^)]*\\)", "url()", "url"},
      {"color|margin|padding|border|width|height|display|float|position|content", "ten property names", "names"},
  };
  for (const auto& p : patterns) {
    if (!only.empty() && only != p[2]) continue;
    if (jobs.Asked()) {
      jobs.Add(std::string("find.") + p[2], "cm6-regexp", jobs.Input("search-sheet.css", text), p[0]);
      continue;
    }
    ed::TREParser re;
    re.SetPattern(p[0]);
    long ours = 0, theirs = 0;
    const double t1 = Best(
        [&] {
          long n = 0;
          auto stream = CreateStreamAt(store, 0);
          while (re.Search(*stream, true)) {
            ++n;
            const int32_t end = re.MatchEnd();
            stream->SetPosition(end > re.MatchStart() ? end : end + 1);
            if (stream->Eof()) break;
          }
          return n;
        },
        ours);
    const std::regex sre(p[0]);
    const double t2 = Best(
        [&] {
          return static_cast<long>(
              std::distance(std::sregex_iterator(text.begin(), text.end(), sre), std::sregex_iterator()));
        },
        theirs);
    row(p[1], t1, ours, t2, theirs);
    aims.push_back(AimLine((std::string(p[1]) + ": std::regex time / ours").c_str(), t2 / t1, "x", TAimSense::AtLeast, 5));
    versusCm6(p[2], p[1], t1, ours);
  }
  if (jobs.Asked()) return 0;
  std::printf("\nratio = standard time / ours (plain: aim at least 0.5; patterns against std::regex: at least 5)\n");
  std::printf("word of this build: %zu-bit\n\n", sizeof(void*) * 8);
  for (const std::string& line : aims) std::printf("%s\n", line.c_str());
  return 0;
}
