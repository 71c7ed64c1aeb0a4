// The editor's searches over a 5 MB sheet loaded into a document: count every match of a word, the
// same word in any case, and a few patterns, with the editor's plain search and its find-all of a
// pattern (the find dialog's Find Next repeated until nothing is left, TFindReplace::FindNext),
// beside std::string_view::find / std::search and std::regex on the same text in one string, and
// CodeMirror 6's search cursors on the same sheet and patterns (measured by bench/anchors through
// tools/run-bench.sh). Prints MB/s and the ratios; aims: plain search within 2 times of the standard
// search, patterns at least 5 times faster than std::regex, and every search at least twice as fast
// as CodeMirror 6's. The finds run again after one typed key on the first line and after a
// replace-all with its undo (the same edits made in CodeMirror 6's document), where the lines are no
// longer as the load left them: the same matches, and the same aim against CodeMirror 6.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "BenchAim.h"
#include "BenchKit.h"
#include "editor/FindReplace.h"
#include "editor/PlainSearch.h"
#include "editor/TextDocument.h"

namespace {

// The documents the finds run over: the sheet as loaded, and as two edits leave it (the anchors'
// script makes the same edits in CodeMirror 6's document: see bench/anchors).
struct TState {
  const char* key;   // the anchor's key ends with it, the anchors' script takes it as the edit to make
  const char* name;  // after the search's name
};
const TState kStates[] = {
    {"", ""},
    {"typed", ", after a typed key"},
    {"undone", ", after replace-all, undo"},
};

// The sheet loaded into a document, then edited as the state says: a key typed on the first line (at
// its second character), or every "color" replaced by "colour" in one go and that undone.
void LoadEdited(TTextDocument& doc, const std::string& sheet, const std::string& state) {
  doc.SetText(sheet);
  if (state == "typed") {
    doc.BeginUndoGroup(ugTyping, {1, 1});
    doc.Insert(1, "x");
    doc.EndUndoGroup(ugTyping, {2, 2});
  } else if (state == "undone") {
    TFindReplace finder(doc);
    TUndoSelection selection{0, 0};
    finder.ReplaceAll("color", "colour", sfWrapAround | sfMatchCase, selection);
    doc.Undo();
  }
}

// Every match of the word through the editor's plain search.
long FindWord(const TTextStore& store, TSearchTables& tables, bool caseSensitive, const std::string& word) {
  long n = 0;
  auto stream = CreateStreamAt(store, 0);
  for (int32_t at = 0;;) {
    const int32_t hit = StreamSearch(*stream, at, tables, false, caseSensitive, false, word);
    if (hit >= store.TextLength()) break;
    ++n;
    at = hit + static_cast<int32_t>(word.size());
  }
  return n;
}

// Every match of the pattern as the find dialog's Find Next gives them, one after another from the
// start of the text (each search moves on from the match it selected) until none is left.
long FindPattern(TTextDocument& doc, const std::string& pattern) {
  long n = 0;
  TFindReplace finder(doc);
  TUndoSelection selection{0, 0};
  while (finder.FindNext(pattern, sfRegExpr | sfMatchCase, selection).Found) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string sheet = SearchSheet();
  TAnchorJobs jobs(argc, argv);
  // bench_search KEY [STATE]: that search alone (plain-important, plain-border-any-case, hex6, hex36,
  // url, names, hyphenated), over the sheet as loaded or as the edit leaves it (typed, undone), for profiling it.
  const std::string only = argc > 1 && argv[1][0] != '-' ? argv[1] : "";
  const std::string onlyState = !only.empty() && argc > 2 ? argv[2] : "";
  // One document per state.
  TTextStore stores[std::size(kStates)];
  std::vector<std::unique_ptr<TTextDocument>> docs;
  for (size_t s = 0; s < std::size(kStates); ++s) {
    docs.push_back(std::make_unique<TTextDocument>(stores[s]));
    if (!jobs.Asked()) LoadEdited(*docs.back(), sheet, kStates[s].key);
  }
  const TTextStore& store = stores[0];
  // The standard searches run over the same characters as the document holds.
  const std::string text = jobs.Asked() ? sheet : StoredRange(store, 0, store.TextLength());
  if (!jobs.Asked() && StoredRange(stores[2], 0, stores[2].TextLength()) != text)
    std::printf("THE UNDO OF THE REPLACE-ALL DID NOT GIVE THE SHEET BACK\n");
  const double megabytes = text.size() / 1048576.0;
  if (!jobs.Asked()) std::printf("style sheet: %.1f MB, %d lines\n\n", megabytes, store.NodeCount());
  std::vector<std::string> aims;
  // Against CodeMirror 6 on the same sheet, edited the same way, and the same search (same matches),
  // aim: at least twice its speed.
  auto versusCm6 = [&](const std::string& key, const std::string& name, double ours, long count) {
    const double cm6 = MeasuredAnchor("find." + key);
    if (cm6 <= 0) return;
    const double theirCount = MeasuredAnchor("find." + key + ".matches");
    aims.push_back(AimLine(("find " + name).c_str(), megabytes / ours, "MB/s", TAimSense::AtLeast, 2 * cm6,
                           {"CodeMirror 6", cm6}) +
                   (theirCount == count ? "" : "  MATCHES DIFFER"));
  };
  // The searches over the edited documents, beside the matches as loaded.
  struct TEditedRow {
    std::string name;
    long loaded;
    double mb[std::size(kStates)];
    long count[std::size(kStates)];
  };
  std::vector<TEditedRow> edited;
  // Times the find over each document; the first is the one as loaded.
  auto overStates = [&](const std::string& key, const std::string& name, const std::function<long(TTextDocument&)>& find,
                        const std::string& anchorKind, const std::string& pattern, bool anyCase) -> TEditedRow& {
    edited.push_back({name, 0, {}, {}});
    TEditedRow& row = edited.back();
    for (size_t s = 0; s < std::size(kStates); ++s) {
      const std::string stateKey = kStates[s].key;
      const std::string fullKey = stateKey.empty() ? key : key + "." + stateKey;
      if (jobs.Asked()) {
        jobs.Add("find." + fullKey, anchorKind.c_str(), jobs.Input("search-sheet.css", text), pattern, anyCase, stateKey);
        continue;
      }
      if (!onlyState.empty() && stateKey != onlyState && !(onlyState == "loaded" && stateKey.empty())) continue;
      long count = 0;
      const double t = Best([&] { return find(*docs[s]); }, count);
      row.mb[s] = megabytes / t;
      row.count[s] = count;
      if (s == 0) row.loaded = count;
      versusCm6(fullKey, name + kStates[s].name, t, count);
    }
    return row;
  };

  if (!jobs.Asked())
    std::printf("%-28s %8s %10s %10s %8s %7s\n", "", "matches", "ours MB/s", "std MB/s", "ratio", "counts");
  auto row = [&](const char* name, const TEditedRow& ours, double theirs, long theirsCount) {
    std::printf("%-28s %8ld %10.1f %10.1f %8.2f %7s\n", name, ours.count[0], ours.mb[0], megabytes / theirs,
                ours.mb[0] * theirs / megabytes, ours.count[0] == theirsCount ? "same" : "DIFFER");
  };

  // Plain: a word, with and without case.
  for (const bool caseSensitive : {true, false}) {
    const std::string word = caseSensitive ? "important" : "BORDER";
    const std::string key = caseSensitive ? "plain-important" : "plain-border-any-case";
    if (!only.empty() && only != key) continue;
    const char* name = caseSensitive ? "plain \"important\"" : "plain \"BORDER\", any case";
    TSearchTables tables;
    TEditedRow& ours = overStates(key, name, [&](TTextDocument& d) { return FindWord(d.Store(), tables, caseSensitive, word); },
                                  "cm6-plain", word, !caseSensitive);
    if (jobs.Asked() || !onlyState.empty()) continue;
    long theirs = 0;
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
    row(name, ours, t2, theirs);
    // Within twice the standard search's time.
    aims.push_back(AimLine((std::string(name) + ": standard time / ours").c_str(), ours.mb[0] * t2 / megabytes, "x",
                           TAimSense::AtLeast, 0.5));
  }

  // Patterns, against std::regex.
  const char* const patterns[][3] = {
      {"#[0-9a-fA-F]{6}", "hex colour", "hex6"},
      {"#[0-9a-fA-F]{3,6}", "hex colour of 3 to 6", "hex36"},
      {"url\\([^)]*\\)", "url()", "url"},
      {"color|margin|padding|border|width|height|display|float|position|content", "ten property names", "names"},
      {"margin-left|padding-top|border-radius|font-weight|line-height", "five hyphenated names", "hyphenated"},
  };
  for (const auto& p : patterns) {
    if (!only.empty() && only != p[2]) continue;
    TEditedRow& ours = overStates(p[2], p[1], [&](TTextDocument& d) { return FindPattern(d, p[0]); }, "cm6-regexp", p[0], false);
    if (jobs.Asked() || !onlyState.empty()) continue;
    long theirs = 0;
    const std::regex sre(p[0]);
    const double t2 = Best(
        [&] {
          return static_cast<long>(
              std::distance(std::sregex_iterator(text.begin(), text.end(), sre), std::sregex_iterator()));
        },
        theirs);
    row(p[1], ours, t2, theirs);
    aims.push_back(AimLine((std::string(p[1]) + ": std::regex time / ours").c_str(), ours.mb[0] * t2 / megabytes, "x",
                           TAimSense::AtLeast, 5));
  }
  if (jobs.Asked()) return 0;
  std::printf("\nratio = standard time / ours (plain: at least 0.5; patterns against std::regex: at least 5)\n\n");
  // The finds after the edits: the same matches as over the sheet as loaded.
  std::printf("%-28s %8s %10s %10s %10s %8s\n", "after edits (MB/s)", "matches", "loaded", "typed key", "replace+undo",
              "counts");
  for (const TEditedRow& r : edited) {
    bool same = true;
    for (size_t s = 1; s < std::size(kStates); ++s) same = same && (r.mb[s] == 0 || r.count[s] == r.loaded);
    std::printf("%-28s %8ld %10.1f %10.1f %10.1f %8s\n", r.name.c_str(), r.loaded, r.mb[0], r.mb[1], r.mb[2],
                same ? "same" : "DIFFER");
  }
  std::printf("word of this build: %zu-bit\n\n", sizeof(void*) * 8);
  for (const std::string& line : aims) std::printf("%s\n", line.c_str());
  return 0;
}
