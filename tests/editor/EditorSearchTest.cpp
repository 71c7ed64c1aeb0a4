// The editor's searches: its regular expressions (the one engine over the editor's stream) and the
// plain-text search, each checked against a reference (std::regex, a naive scan) on random texts, and
// tables of the cases that matter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "classlib/ResStrings.h"
#include "editor/EditorRegExpr.h"
#include "editor/FindReplace.h"
#include "editor/PlainSearch.h"
#include "editor/TextDocument.h"

namespace {

std::string EditorSearchStored(const TTextStore& store) { return StoredRange(store, 0, store.TextLength()); }

struct TMatch {
  bool Found = false;
  int32_t Start = 0, End = 0;
  bool operator==(const TMatch&) const = default;
};

void PrintTo(const TMatch& m, std::ostream* os) {
  *os << (m.Found ? "[" + std::to_string(m.Start) + "," + std::to_string(m.End) + ")" : std::string("none"));
}

TMatch EditorSearch(ed::TREParser& re, const TTextStore& store, int32_t from, bool forward) {
  auto stream = CreateStreamAt(store, from);
  if (!re.Search(*stream, forward)) return {};
  return {true, re.MatchStart(), re.MatchEnd()};
}

// std::regex as the reference: the leftmost match from the position (forward), or the match at the
// nearest start at or before it (backward); both engines backtrack in the same order.
TMatch ReferenceSearch(const std::regex& re, const std::string& text, int32_t from, bool forward) {
  std::smatch m;
  const auto flags = std::regex_constants::match_continuous | std::regex_constants::match_prev_avail;
  if (forward) {
    for (int32_t p = from; p <= static_cast<int32_t>(text.size()); ++p)
      if (std::regex_search(text.begin() + p, text.end(), m, re, p > 0 ? flags : std::regex_constants::match_continuous))
        return {true, p, p + static_cast<int32_t>(m.length(0))};
    return {};
  }
  for (int32_t p = std::min<int32_t>(from, static_cast<int32_t>(text.size()) - 1); p >= 0; --p)
    if (std::regex_search(text.begin() + p, text.end(), m, re, p > 0 ? flags : std::regex_constants::match_continuous))
      return {true, p, p + static_cast<int32_t>(m.length(0))};
  return {};
}

// Patterns that mean the same to both engines: literals, classes, ".", groups with alternatives,
// and repeats of things that cannot match empty.
std::string RandomPattern(std::mt19937& rng, int depth = 0) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto atom = [&]() -> std::string {
    switch (pick(depth < 2 ? 6 : 5)) {
      case 0: return std::string(1, "abcA"[pick(4)]);
      case 1: return "[a-c]";
      case 2: return "[^a\\n]";
      case 3: return ".";
      case 4: return "\\n";  // a line end (CR)
      default: {
        std::string alt = "(" + std::string(1, "ab"[pick(2)]);
        for (int i = pick(3); i > 0; --i) alt += "|" + std::string(1, "abc "[pick(4)]) + std::string(1, "bc"[pick(2)]);
        return alt + ")";
      }
    }
  };
  std::string p;
  for (int i = 1 + pick(4); i > 0; --i) {
    p += atom();
    switch (pick(7)) {
      case 0: p += "*"; break;
      case 1: p += "+"; break;
      case 2: p += "?"; break;
      case 3: p += "{1,3}"; break;
      default: break;
    }
  }
  return p;
}

std::string EditorSearchRandomText(std::mt19937& rng, size_t length) {
  static const char alphabet[] = "aabbcA C\r";
  std::string s;
  for (size_t i = 0; i < length; ++i) s.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
  return s;
}

}  // namespace

TEST(EditorRegExpr, SearchesLikeTheReferenceOnRandomTexts) {
  std::mt19937 rng(2024);
  int compared = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string pattern = RandomPattern(rng);
    // std::regex spells the line end (the store's CR) as \r.
    std::string reference;
    for (size_t i = 0; i < pattern.size(); ++i) {
      if (pattern.compare(i, 2, "\\n") == 0) {
        reference += "\\r";
        ++i;
      } else {
        reference.push_back(pattern[i]);
      }
    }
    // Without case only letters written out fold; classes stay exact, so those rounds use none.
    const bool caseSensitive = round % 3 != 0 || pattern.find('[') != std::string::npos;
    const std::regex re(reference, caseSensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
    TTextStore store;
    store.SetText(EditorSearchRandomText(rng, 1 + rng() % 60));
    const std::string text = EditorSearchStored(store);
    ed::TREParser editor;
    editor.CaseSensitive = caseSensitive;
    editor.SetPattern(pattern);
    for (int i = 0; i < 4; ++i) {
      const int32_t from = static_cast<int32_t>(rng() % (text.size() + 1));
      const bool forward = i % 2 == 0;
      ASSERT_EQ(EditorSearch(editor, store, from, forward), ReferenceSearch(re, text, from, forward))
          << "pattern " << pattern << " from " << from << (forward ? " forward" : " backward") << " in \""
          << text << "\"";
      ++compared;
    }
  }
  EXPECT_EQ(compared, 1600);
}

TEST(EditorRegExpr, LineEndsAndAnchors) {
  struct TCase {
    const char* Pattern;
    const char* Text;  // line ends as LF; the store makes them CR
    int32_t From;
    bool Forward;
    TMatch Expected;
  };
  const TCase cases[] = {
      {"^a", "a\nba", 0, true, {true, 0, 1}},        // the first line begins the text
      {"^b", "a\nba", 0, true, {true, 2, 3}},        // after a line end; the line end is not taken
      {"a$", "ba\nab", 0, true, {true, 1, 2}},       // before a line end, which stays outside
      {"b$", "ba\nab", 0, true, {true, 4, 5}},       // at the end of a last line without a line end
      {"^$", "a\n\nb", 0, true, {true, 2, 2}},       // an empty line
      {"a\\nb", "xa\nby", 0, true, {true, 1, 4}},    // a match across the line end
      {"a.b", "a\nb", 0, true, {}},                  // "." never takes a line end
      {"a[^x]b", "a\nb", 0, true, {true, 0, 3}},     // a negated class does
      {"^", "ab\ncd", 1, true, {true, 3, 3}},
      {"$", "ab\ncd", 3, false, {true, 2, 2}},
      {"b", "abcb", 4, false, {true, 3, 4}},         // backward from the end finds the last one first
      {"q", "abc", 0, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Pattern) + " in " + c.Text);
    TTextStore store;
    store.SetText(c.Text);
    ed::TREParser re;
    re.SetPattern(c.Pattern);
    EXPECT_EQ(EditorSearch(re, store, c.From, c.Forward), c.Expected);
  }
}

TEST(EditorRegExpr, CompileErrorsCarryTheirIds) {
  struct TCase {
    std::string Pattern;
    int Id;
  };
  const TCase cases[] = {
      {"", ed::kReInvalidParameter},
      {"((((((((((a))))))))))", ed::kReTooManyGroups},
      {"(a", ed::kReUnmatchedParen},
      {"a)", ed::kReUnmatchedParen},
      {"*a", ed::kReInvalidRepeat},
      {"a**", ed::kReNestedRepeat},
      {"a{3,1}", ed::kReInvalidRange},
      {"[a", ed::kReUnmatchedBracket},
      {"\\xg", ed::kReHexExpected},
      {"a\\", ed::kReUnexpectedEnd},
      {"\"abc", ed::kReQuoteExpected},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pattern);
    ed::TREParser re;
    try {
      re.SetPattern(c.Pattern);
      ADD_FAILURE() << "compiled";
    } catch (const ERegExprError& e) {
      EXPECT_EQ(re.ErrorCode, c.Id);
      EXPECT_FALSE(e.Message().empty());
      EXPECT_EQ(e.Message(), LoadResString(c.Id));
    }
  }
  ed::TREParser nine;
  EXPECT_TRUE(nine.SetPattern("(((((((((a)))))))))"));
  EXPECT_EQ(nine.ErrorCode, ed::kReNoErrors);
  EXPECT_THROW(nine.Section(256), ERegExprError);
  ed::TREParser none;
  TTextStore store;
  store.SetText("abc");
  auto stream = CreateStreamAt(store, 0);
  EXPECT_THROW(none.Search(*stream, true), ERegExprError);  // nothing compiled
}

TEST(EditorRegExpr, LongMatchesAndGroups) {
  // A match of more pieces than the section table holds (a long rule in minified CSS) is a match.
  std::string rule = "a{";
  for (int i = 0; i < 400; ++i) rule += "b:1;";
  rule += "}";
  TTextStore store;
  store.SetText("x " + rule + " y");
  ed::TREParser re;
  re.SetPattern("a\\{([a-z]:[0-9];){400}\\}");
  EXPECT_EQ(EditorSearch(re, store, 0, true), (TMatch{true, 2, 2 + static_cast<int32_t>(rule.size())}));
  std::string pieces;
  for (int i = 0; i < 300; ++i) pieces += "[b]";
  re.SetPattern(pieces);
  TTextStore bs;
  bs.SetText(std::string(300, 'b'));
  EXPECT_EQ(EditorSearch(re, bs, 0, true), (TMatch{true, 0, 300}));

  // Groups are numbered by their order, whatever stands between them.
  TTextStore decl;
  decl.SetText("p { color: red; }");
  re.SetPattern("([a-z]+): ([a-z]+);");
  ASSERT_TRUE(EditorSearch(re, decl, 0, true).Found);
  EXPECT_EQ(re.Group(decl, 1), "color");
  EXPECT_EQ(re.Group(decl, 2), "red");
  EXPECT_EQ(re.Group(decl, 3), "");
  EXPECT_EQ(re.Group(decl, 0), "");

  // A search stopped by the engine's bounds says so instead of "not found".
  TTextStore as;
  as.SetText(std::string(40, 'a'));
  re.SetPattern("(a+)+b");
  auto stream = CreateStreamAt(as, 0);
  try {
    re.Search(*stream, true);
    ADD_FAILURE() << "no error";
  } catch (const ERegExprError& e) {
    EXPECT_EQ(e.Kind, TREErrorKind::SearchTooComplex);
    EXPECT_EQ(re.ErrorCode, ed::kReTooComplex);
    EXPECT_EQ(e.Message(), LoadResString(ed::kReTooComplex));
  }
}

namespace {

// Every match from the start to the end, one after another as find-all takes them.
std::vector<TMatch> EditorAllMatches(ed::TREParser& re, const TTextStore& store) {
  std::vector<TMatch> out;
  for (int32_t at = 0; at <= store.TextLength();) {
    const TMatch m = EditorSearch(re, store, at, true);
    if (!m.Found) break;
    out.push_back(m);
    at = m.End > m.Start ? m.End : m.End + 1;
  }
  return out;
}

// One pattern twice: searched with the start scans, and trying every place in turn.
struct TScannedAndOneByOne {
  ed::TREParser scanned, oneByOne;
  TScannedAndOneByOne(const char* pattern, bool caseSensitive) {
    scanned.CaseSensitive = oneByOne.CaseSensitive = caseSensitive;
    oneByOne.StartScans = false;
    scanned.SetPattern(pattern);
    oneByOne.SetPattern(pattern);
  }
};

}  // namespace

// A forward search goes straight to the places where a match can begin (the pairs of characters, or
// the first characters, a match begins with; over a long text eight places a step through a table):
// it finds the very matches that trying every place finds, over lines short and long, with matches
// that begin at a line's last character or run across line ends, with and without case.
TEST(EditorRegExpr, StartScansFindWhatTryingEveryPlaceFinds) {
  std::string sheet;
  for (int i = 0; sheet.size() < 40000; ++i) {
    sheet += "p.x" + std::to_string(i) + " { color: #A0b1C2; margin: 0 }\n.Color-y { background-color: #abc;\n";
    sheet += "  MARGIN-top: 2px; padding: 1px url(a.png) URL(B.PNG) }\n/* important */ co\nlor col\nor ma";
    if (i % 7 == 0) sheet += std::string(i % 50, 'x') + "\n";  // lines of every length, node ends everywhere
    if (i % 11 == 0) sheet += "\ncolor\n\n#\n";
  }
  sheet += std::string(1, '\0') + "color";  // a zero inside the text is a character like any other
  const char* const patterns[] = {
      "color|margin|padding|border",  // a literal alternation: its set of literals
      "margin-top|padding|background-color|MARGIN|co\\nlor",  // one of them with a line end: line by line
      "important",                    // one literal
      "#[0-9a-fA-F]{3,6}",            // a first character, then a class
      "url\\([^)]*\\)",
      "(color|margin)-?[a-z]*",
      "co\\nlor",                     // a literal across a line end
      "lor\\n",                       // a line end at a node's end
      "\\nco",                        // a pair that begins with the line end
      "r\\n\\n#",
      "[Cc]olor",                     // a class first: every place is a start
      "c|margin",                     // a single-character alternative: first characters only
      "x*ab",
      "^co",                          // an anchor first
      "or$",
      "([0-9]+)+px",                  // a repeat first: a failed place skips the rest of its run
      "[a-z]+-?[a-z]*:",
      "[^\\n]*x\\n",
  };
  TTextStore store;
  store.SetText(sheet);
  for (const bool caseSensitive : {true, false}) {
    for (const char* pattern : patterns) {
      SCOPED_TRACE(std::string(pattern) + (caseSensitive ? "" : " (any case)"));
      TScannedAndOneByOne both(pattern, caseSensitive);
      ed::TREParser &scanned = both.scanned, &oneByOne = both.oneByOne;
      const std::vector<TMatch> expected = EditorAllMatches(oneByOne, store);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(EditorAllMatches(scanned, store), expected);
      // From every place near the end of a line, on a short way to the end (no table) too.
      for (int32_t from = store.TextLength() - 300; from <= store.TextLength(); from += 7)
        ASSERT_EQ(EditorSearch(scanned, store, from, true), EditorSearch(oneByOne, store, from, true)) << from;
    }
  }
}

// A literal a match begins with is looked for over the lines still as they were loaded as one run
// of characters: edits that change a line in place, shorten, lengthen, cut or join lines, wrap a
// line and undo end that run where they happen, and the matches stay those that trying every place
// finds (and that the stored text holds). A parser that searched the document before the edit (and
// kept the run it scanned) finds them too.
TEST(EditorRegExpr, StartScansFollowEditsOfALoadedText) {
  std::string sheet;
  for (int i = 0; i < 3000; ++i) {
    sheet += "a" + std::string(i % 9, 'b') + " { background: url(x" + std::to_string(i) + ".png) }\n";
    if (i % 5 == 0) sheet += "/* !important */\n\n";
    if (i % 13 == 0) sheet += "URL(Y.PNG)\n";
  }
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(sheet);
  const char* const patterns[] = {"url\\([^)]*\\)", "important", "png\\) }", "co\\nlor", "\\) }\\n",
                                  "png\\) }|url\\(x|important"};
  std::vector<std::unique_ptr<ed::TREParser>> kept;  // per pattern and case, searching at every stage
  for (const bool caseSensitive : {true, false}) {
    for (const char* pattern : patterns) {
      kept.push_back(std::make_unique<ed::TREParser>());
      kept.back()->CaseSensitive = caseSensitive;
      kept.back()->SetPattern(pattern);
    }
  }
  auto compare = [&](const char* stage) {
    SCOPED_TRACE(stage);
    const std::string text = EditorSearchStored(store);
    size_t k = 0;
    for (const bool caseSensitive : {true, false}) {
      for (const char* pattern : patterns) {
        SCOPED_TRACE(std::string(pattern) + (caseSensitive ? "" : " (any case)"));
        TScannedAndOneByOne both(pattern, caseSensitive);
        ed::TREParser &scanned = both.scanned, &oneByOne = both.oneByOne;
        const std::vector<TMatch> found = EditorAllMatches(scanned, store);
        EXPECT_EQ(found, EditorAllMatches(oneByOne, store));
        EXPECT_EQ(EditorAllMatches(*kept[k++], store), found);
        if (std::string(pattern) == "important") {
          size_t count = 0;
          for (size_t at = text.find("important"); at != std::string::npos; at = text.find("important", at + 1)) ++count;
          EXPECT_EQ(found.size(), count);
        }
      }
    }
  };
  compare("as loaded");
  const int32_t middle = store.LineStart(store.NodeCount() / 2);
  doc.Replace(middle, 3, "url");  // the same length: in place
  compare("a line changed in place");
  doc.Replace(store.LineStart(store.NodeCount() * 3 / 4), 5, "url(");  // shorter
  compare("a line shortened");
  doc.Insert(store.LineStart(store.NodeCount() / 3) + 2, "important url(z) co\nlor\n");
  compare("lines added");
  doc.Delete(store.LineStart(100) + 4, store.LineStart(140) - store.LineStart(100));
  compare("lines joined");
  TLineNode* wrapped = store.NodeAtLine(20);
  doc.SplitNode(wrapped, wrapped->Length / 2);
  compare("a line wrapped");
  doc.JoinSegments(store.NodeAtLine(20));
  while (doc.Undo()) {
  }
  compare("undone");
  doc.Insert(0, "url(first)");  // the first line
  compare("the first line changed");
}

namespace {

// Every match as find-all in the editor takes them: one stream, each search from the end of the
// match before.
std::vector<TMatch> EditorChainedMatches(ed::TREParser& re, const TTextStore& store) {
  std::vector<TMatch> out;
  auto stream = CreateStreamAt(store, 0);
  while (re.Search(*stream, true)) {
    out.push_back({true, re.MatchStart(), re.MatchEnd()});
    stream->SetPosition(re.MatchEnd() > re.MatchStart() ? re.MatchEnd() : re.MatchEnd() + 1);
    if (stream->Eof()) break;
  }
  return out;
}

std::vector<TMatch> EditorRegexMatches(const std::string& text, const std::regex& re) {
  std::vector<TMatch> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back({true, static_cast<int32_t>(it->position(0)), static_cast<int32_t>(it->position(0) + it->length(0))});
  return out;
}

}  // namespace

// Find-all over a sheet as loaded (its lines scanned as one run of characters, the line ends
// counted on the way), after edits (a key typed on the first line, replace-alls that lengthen lines
// or keep their length, their undo: runs of lines as loaded between changed ones, lines whose
// characters went back where the load put them), and with its long lines cut into segments of
// 2047 characters as the editor shows them: the matches are those of std::regex on the same
// characters, whether they lie far apart, across line ends, across the ends of segments or at the
// end of the text.
TEST(EditorRegExpr, FindAllOverLoadedAndCutLines) {
  std::string sheet;
  // Many short lines of both parities: the scan runs over many rounds between matches.
  for (int i = 0; sheet.size() < 60000; ++i) {
    sheet += std::string(static_cast<size_t>(i % 5), ' ') + "p" + std::to_string(i) + " { color: red }\n";
    if (i % 97 == 0) sheet += "  background: url(img" + std::to_string(i) + ".png) no-repeat;\n";
    if (i % 211 == 0) sheet += "  src: URL(a.woff)\n";
  }
  // Contents over a line end, a url( at a line's end, a zero inside one.
  sheet += "b { background: url(a\nb.png) }\nurl(\n)\nx url(\nopen\n";
  sheet += std::string("i { src: url(z") + '\0' + "z) }\n";
  // Long lines whose segments end at every place of a url(x) and inside long contents.
  for (int shift = 0; shift < 7; ++shift) {
    std::string line(static_cast<size_t>(shift), 'q');
    while (line.size() < 7000) line += "url(x) ";
    sheet += line + "\n";
  }
  sheet += "url(" + std::string(5000, 'y') + ") url(" + std::string(3000, 'y') + "\n";
  sheet += "end url(no end";
  struct TCase {
    const char* Pattern;
    const char* Reference;  // the same for std::regex (whose classes take a zero; ours do not)
    bool CaseSensitive;
  };
  const TCase cases[] = {
      {"url\\([^)]*\\)", "url\\([^)\\0]*\\)", true},
      {"URL\\([^)]*\\)", "URL\\([^)\\0]*\\)", false},
      {"url\\(.*\\)", "url\\(.*\\)", true},  // "." takes a zero as any other character
      {"x\\) url\\(", "x\\) url\\(", true},
      {"url\\(y+", "url\\(y+", true},
      {"url\\(x\\)|src: URL|no-repeat", "url\\(x\\)|src: URL|no-repeat", true},  // a set of literals
      {"URL\\(X\\) |RED }|y\\)", "URL\\(X\\) |RED }|y\\)", false},
  };
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(sheet);
  auto replaceAll = [&](const char* text, const char* by) {
    TFindReplace finder(doc);
    TUndoSelection selection{0, 0};
    EXPECT_GT(finder.ReplaceAll(text, by, sfWrapAround | sfMatchCase, selection), 0) << text;
  };
  struct TStage {
    const char* Name;
    std::function<void()> Edit;
  };
  const TStage stages[] = {
      {"as loaded", [] {}},
      {"a key typed on the first line", [&] { doc.Insert(1, "x"); }},
      {"the lines of a url( shortened", [&] { replaceAll("no-repeat", "repeat"); }},  // in place
      {"undone", [&] { doc.Undo(); }},
      {"red replaced", [&] { replaceAll("red", "dark red"); }},
      {"undone", [&] { doc.Undo(); }},
      {"url(img replaced, as long", [&] { replaceAll("url(img", "uri(img"); }},  // the lines stay where loaded
      {"a url( added, as long", [&] { replaceAll("(a.woff", "(url(xx"); }},
      {"undone", [&] { doc.Undo(); }},
      {"cut lines",
       [&] {
         for (TLineNode* node = store.FirstNode(); node; node = node->Next())
           while (node->Length > 2047) node = doc.SplitNode(node, 2047);
       }},
  };
  for (const TStage& stage : stages) {
    stage.Edit();
    const std::string text = EditorSearchStored(store);
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Pattern) + " (" + stage.Name + ")");
      const std::regex reference(c.Reference, c.CaseSensitive ? std::regex::ECMAScript : std::regex::ECMAScript | std::regex::icase);
      ed::TREParser re;
      re.CaseSensitive = c.CaseSensitive;
      re.SetPattern(c.Pattern);
      const std::vector<TMatch> expected = EditorRegexMatches(text, reference);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(EditorChainedMatches(re, store), expected);
      EXPECT_EQ(EditorAllMatches(re, store), expected);
    }
  }
}

namespace {

// The reference: every place the text occurs, checked one by one.
int32_t NaiveSearch(const std::string& hay, int32_t start, const std::string& needle, bool wholeWord, bool caseSensitive,
                    bool backward) {
  const int32_t n = static_cast<int32_t>(hay.size()), m = static_cast<int32_t>(needle.size());
  auto at = [&](int32_t p) {
    for (int32_t i = 0; i < m; ++i) {
      const char a = hay[static_cast<size_t>(p + i)], b = needle[static_cast<size_t>(i)];
      if (caseSensitive ? a != b : UpperAscii(a) != UpperAscii(b)) return false;
    }
    if (wholeWord && ((p > 0 && IsSearchWordChar(hay[static_cast<size_t>(p - 1)])) ||
                      (p + m < n && IsSearchWordChar(hay[static_cast<size_t>(p + m)]))))
      return false;
    return true;
  };
  if (m == 0 || m > n) return n;
  if (!backward) {
    for (int32_t p = std::max(start, 0); p + m <= n; ++p)
      if (at(p)) return p;
  } else {
    for (int32_t p = std::min(start, n - m); p >= 0; --p)
      if (at(p)) return p;
  }
  return n;
}

}  // namespace

TEST(PlainSearch, FindsWhatANaiveScanFinds) {
  std::mt19937 rng(77);
  TSearchTables tables;
  for (int round = 0; round < 600; ++round) {
    TTextStore store;
    static const char alphabet[] = "abAB_ .\r";
    std::string text;
    for (size_t i = 1 + rng() % 80; i > 0; --i) text.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    store.SetText(text);
    const std::string hay = EditorSearchStored(store);
    std::string needle;
    if (rng() % 2 && !hay.empty()) {
      const size_t at = rng() % hay.size();
      needle = hay.substr(at, 1 + rng() % 4);  // a piece of the text, found at least once
    } else {
      for (size_t i = 1 + rng() % 3; i > 0; --i) needle.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    }
    const bool wholeWord = rng() % 3 == 0, caseSensitive = rng() % 2, backward = rng() % 2;
    const int32_t start = static_cast<int32_t>(rng() % (hay.size() + 1));
    auto stream = CreateStreamAt(store, 0);
    ASSERT_EQ(StreamSearch(*stream, start, tables, wholeWord, caseSensitive, backward, needle),
              NaiveSearch(hay, start, needle, wholeWord, caseSensitive, backward))
        << "\"" << needle << "\" from " << start << " in \"" << hay << "\"" << (wholeWord ? " words" : "")
        << (caseSensitive ? " case" : "") << (backward ? " backward" : "");
  }
}

namespace {

// Every match of the word from the start forward (overlapping ones too: each search begins one
// place after the match before), or from the end backward, as the plain search gives them.
std::vector<int32_t> PlainMatches(const TTextStore& store, TSearchTables& tables, const std::string& word, bool wholeWord,
                                  bool caseSensitive, bool backward) {
  std::vector<int32_t> out;
  const int32_t n = store.TextLength();
  auto stream = CreateStreamAt(store, 0);
  for (int32_t at = backward ? n : 0; at >= 0 && at <= n;) {
    const int32_t hit = StreamSearch(*stream, at, tables, wholeWord, caseSensitive, backward, word);
    if (hit >= n) break;
    out.push_back(hit);
    at = backward ? hit - 1 : hit + 1;
  }
  return out;
}

// The same with the naive scan of the stored characters.
std::vector<int32_t> NaiveMatches(const std::string& hay, const std::string& word, bool wholeWord, bool caseSensitive,
                                  bool backward) {
  std::vector<int32_t> out;
  const int32_t n = static_cast<int32_t>(hay.size());
  for (int32_t at = backward ? n : 0; at >= 0 && at <= n;) {
    const int32_t hit = NaiveSearch(hay, at, word, wholeWord, caseSensitive, backward);
    if (hit >= n) break;
    out.push_back(hit);
    at = backward ? hit - 1 : hit + 1;
  }
  return out;
}

}  // namespace

// The plain search over a sheet as loaded (its lines scanned as one run of characters), after a key
// typed on the first line, after a replace-all that lengthens lines and its undo, and with every line
// cut into segments of a logical line (node ends inside words): forward and backward, with and
// without case, whole words or not, it finds every match the naive scan of the stored characters
// finds, overlapping ones, ones at the very start and end, ones across a line end and ones across
// the end of a segment included. Letters fold to their other case; characters that differ from
// another in the case bit only but are no letters ("[" and "{", "@" and "`", "\xC9" and "\xE9")
// never do. Forward, going from place to place finds what trying every place in turn finds.
TEST(PlainSearch, FindsEveryMatchOverLoadedEditedAndCutLines) {
  std::string sheet = "aab { x: 0 }\n";  // a match at the very start
  for (int i = 0; sheet.size() < 16000; ++i) {
    sheet += "p.x" + std::to_string(i) + " { BORDER: 1px solid #A0b1C2; border-color: red }\n";
    if (i % 7 == 0) sheet += "  [x] {x} @media `media \xC9t\xC9 \xE9T\xE9 \xE9t\xE9 aaaaa abababab\n";
    if (i % 5 == 0) sheet += std::string(static_cast<size_t>(i % 40), 'b') + "order\n";  // lines of every length
    if (i % 11 == 0) sheet += "\n\n";
  }
  std::string longLine;
  while (longLine.size() < 3000) longLine += "border-Border aaa ";
  sheet += longLine + "\nend border";  // a match at the very end
  const std::string words[] = {
      "a",           // one letter
      "aab",         // at the very start
      "order",       // ends the text
      "aaa",         // overlapping candidates
      "abab",
      "1px",         // digits
      "[x]",         // no letters: "{x}" differs in the case bit only
      "@media",      // and "`media"
      "\xE9t\xE9",    // bytes above 127, with a letter
      "border",
      "BORDER",
      "red }\rp.x",  // across a line end
      "solid #A0b1C2; border-color",  // longer than a step of sixteen
  };
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(sheet);
  struct TStage {
    const char* Name;
    std::function<void()> Edit;
  };
  const TStage stages[] = {
      {"as loaded", [] {}},
      {"a key typed on the first line", [&] { doc.Insert(5, "x"); }},
      {"red replaced",
       [&] {
         TFindReplace finder(doc);
         TUndoSelection selection{0, 0};
         EXPECT_GT(finder.ReplaceAll("red", "dark red", sfWrapAround | sfMatchCase, selection), 0);
       }},
      {"undone", [&] { doc.Undo(); }},
      {"cut lines",
       [&] {
         int cut = 0;
         for (TLineNode* node = store.FirstNode(); node; node = node->Next())
           while (node->Length > 9) node = doc.SplitNode(node, 3 + cut++ % 7);
       }},
  };
  TSearchTables tables, oneByOne;
  oneByOne.Scans = false;
  for (const TStage& stage : stages) {
    stage.Edit();
    const std::string hay = EditorSearchStored(store);
    for (const std::string& word : words)
      for (const bool caseSensitive : {true, false})
        for (const bool wholeWord : {false, true})
          for (const bool backward : {false, true}) {
            SCOPED_TRACE("\"" + word + "\" (" + stage.Name + ")" + (caseSensitive ? " case" : "") +
                         (wholeWord ? " words" : "") + (backward ? " backward" : ""));
            const std::vector<int32_t> expected = NaiveMatches(hay, word, wholeWord, caseSensitive, backward);
            if (!wholeWord) {
              EXPECT_FALSE(expected.empty());
            }
            EXPECT_EQ(PlainMatches(store, tables, word, wholeWord, caseSensitive, backward), expected);
            if (!backward) {
              EXPECT_EQ(PlainMatches(store, oneByOne, word, wholeWord, caseSensitive, false), expected);
            }
          }
    // From every place near the end, where fewer than a step of characters are left.
    auto stream = CreateStreamAt(store, 0);
    const int32_t n = store.TextLength();
    for (const std::string& word : {std::string("border"), std::string("Border aaa "), std::string("d")})
      for (int32_t from = n - 40; from <= n; ++from)
        ASSERT_EQ(StreamSearch(*stream, from, tables, false, false, false, word),
                  NaiveSearch(hay, from, word, false, false, false))
            << word << " from " << from << " (" << stage.Name << ")";
  }
}

TEST(PlainSearch, Cases) {
  struct TCase {
    const char* Text;
    const char* Needle;
    int32_t Start;
    bool WholeWord, CaseSensitive, Backward;
    int32_t Expected;  // -1: not found
  };
  const TCase cases[] = {
      {"p { COLOR: red }", "Color", 0, false, false, false, 4},
      {"p { COLOR: red }", "Color", 0, false, true, false, -1},
      {"color", "or", 0, true, true, false, -1},
      {"red or blue", "or", 0, true, true, false, 4},
      {"or x", "or", 0, true, true, false, 0},         // at the very start
      {"x or", "or", 0, true, true, false, 2},         // at the very end
      {"a1 a a_", "a", 0, true, true, false, 3},       // digits and "_" are word characters
      {"ab ab ab", "ab", 8, false, true, true, 6},     // backward from the end: the last one first
      {"ab ab ab", "ab", 5, false, true, true, 3},
      {"ab ab ab", "ab", 3, false, true, false, 3},    // a hit may begin at the start
      {"aaa", "aa", 1, false, true, false, 1},
      {"line\nnext", "e\rn", 0, false, true, false, 3},  // across a line end (the store's CR)
      {"ab", "abc", 0, false, true, false, -1},
      {"abc", "", 0, false, true, false, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Needle) + " in " + c.Text);
    TTextStore store;
    store.SetText(c.Text);
    TSearchTables tables;
    auto stream = CreateStreamAt(store, 0);
    const int32_t got = StreamSearch(*stream, c.Start, tables, c.WholeWord, c.CaseSensitive, c.Backward, c.Needle);
    EXPECT_EQ(got >= store.TextLength() ? -1 : got, c.Expected);
    if (c.Expected >= 0) {  // the stream stands on the hit
      EXPECT_EQ(stream->GetPosition(), c.Expected);
      EXPECT_EQ(stream->Peek(), c.Needle[0]);
    }
  }
}

TEST(PlainSearch, TablesAreBuiltOncePerText) {
  TTextStore store;
  store.SetText("border-color: red; color: blue");
  auto stream = CreateStreamAt(store, 0);
  TSearchTables tables;
  EXPECT_EQ(StreamSearch(*stream, 0, tables, false, true, false, "color"), 7);
  tables.ForwardSkip[static_cast<uint8_t>('z')] = 77;  // a mark that a rebuild would wipe
  EXPECT_EQ(StreamSearch(*stream, 8, tables, false, true, false, "color"), 19);
  EXPECT_EQ(tables.ForwardSkip[static_cast<uint8_t>('z')], 77);
  // Without case the upper-cased text decides: another spelling is the same search.
  EXPECT_EQ(StreamSearch(*stream, 0, tables, false, false, false, "COLOR"), 7);
  EXPECT_EQ(tables.ForwardSkip[static_cast<uint8_t>('z')], 77);
  EXPECT_EQ(StreamSearch(*stream, 0, tables, false, true, false, "red"), 14);
  EXPECT_EQ(tables.ForwardSkip[static_cast<uint8_t>('z')], 3);
  EXPECT_EQ(tables.Text, "red");
  EXPECT_EQ(tables.BackwardSkip[static_cast<uint8_t>('r')], 0);
  EXPECT_EQ(tables.ForwardSkip[static_cast<uint8_t>('d')], 0);
  EXPECT_EQ(tables.ForwardSkipUpper[static_cast<uint8_t>('E')], 1);
}

TEST(PlainSearch, CompareBlock) {
  const char a[] = "abcdefgh", b[] = "abcdefgX";
  for (size_t count = 0; count <= 8; ++count) {
    SCOPED_TRACE(count);
    EXPECT_EQ(CompareBlock(a, b, count), count < 8);
  }
}

// A parser keeps the run of lines as loaded that its last search scanned while the document's nodes
// stay as they were. Searching another document with it (one whose nodes changed as often) looks
// that document's run up anew: the matches are its own.
TEST(EditorRegExpr, AParserSearchingAnotherDocumentLooksItsRunUpAnew) {
  std::string many, few;
  for (int i = 0; i < 3000; ++i) many += "a { color: red }\n";
  many += "b { margin: 0 !important }\n";
  for (int i = 0; i < 40; ++i) few += i == 30 ? "c { width: 0 !important }\n" : "c { width: 0 }\n";
  for (const char* pattern : {"important", "important|!IMP|width: 0 !"}) {
    SCOPED_TRACE(pattern);
    ed::TREParser re;
    re.SetPattern(pattern);
    TTextStore first, other;
    TTextDocument(first).SetText(many);
    TTextDocument(other).SetText(few);
    const TMatch inMany = EditorSearch(re, first, first.LineStart(10), true);
    ASSERT_TRUE(inMany.Found);
    EXPECT_EQ(first.LineOf(inMany.Start), 3000);
    const TMatch inFew = EditorSearch(re, other, other.LineStart(12), true);
    ASSERT_TRUE(inFew.Found);
    EXPECT_EQ(other.LineOf(inFew.Start), 30);
    EXPECT_EQ(inFew.End - inFew.Start, std::string(pattern) == "important" ? 9 : 10);
  }
}
