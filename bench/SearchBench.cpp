// The editor's searches over a 5 MB sheet loaded into a document: count every match of a word, the
// same word in any case, and three patterns, with the editor's plain search and expression engine
// (over its text stream), beside std::string_view::find / std::search and std::regex on the same text
// in one string. Prints MB/s and the ratios; aims: plain search within 2 times of the standard search,
// patterns at least 5 times faster than std::regex.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>

#include "BenchKit.h"
#include "editor/EditorRegExpr.h"
#include "editor/PlainSearch.h"
#include "editor/TextDocument.h"

int main() {
  const std::string sheet = SearchSheet();
  TTextStore store;
  store.SetText(sheet);
  // The standard searches run over the same characters as the document holds.
  const std::string text = StoredRange(store, 0, store.TextLength());
  const double megabytes = text.size() / 1048576.0;
  std::printf("style sheet: %.1f MB, %d lines\n\n", megabytes, store.NodeCount());
  std::printf("%-28s %8s %10s %10s %8s %7s\n", "", "matches", "ours MB/s", "std MB/s", "ratio", "counts");

  auto row = [&](const char* name, double ours, long oursCount, double theirs, long theirsCount) {
    std::printf("%-28s %8ld %10.1f %10.1f %8.2f %7s\n", name, oursCount, megabytes / ours, megabytes / theirs,
                theirs / ours, oursCount == theirsCount ? "same" : "DIFFER");
  };

  // Plain: a word, with and without case.
  for (const bool caseSensitive : {true, false}) {
    const std::string word = caseSensitive ? "important" : "BORDER";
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
  }

  // Patterns, against std::regex.
  const char* const patterns[][2] = {
      {"#[0-9a-fA-F]{3,6}", "hex colour"},
      {"url\\([^)]*\\)", "url()"},
      {"color|margin|padding|border|width|height|display|float|position|content", "ten property names"},
  };
  for (const auto& p : patterns) {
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
  }
  std::printf("\nratio = standard time / ours (plain: aim at least 0.5; patterns against std::regex: at least 5)\n");
  return 0;
}
