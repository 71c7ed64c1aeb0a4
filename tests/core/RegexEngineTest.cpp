// The regular-expression compiler and matcher over zero-terminated strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/RegExpr.h"
#include "core/RegexMatcher.h"
#include "core/RegexStringCursor.h"

namespace {

struct Found {
  bool ok;
  int pos, len;
};

Found Find(TREParser& p, const std::string& text, int start = 0, bool forward = true) {
  if (!p.Search(text.c_str(), start, forward)) return {false, -1, -1};
  return {true, p.Section(0), p.Section(p.SectionCount()) - p.Section(0)};
}

Found Find(const std::string& pattern, const std::string& text, bool caseSensitive = true,
           bool greedy = true) {
  TREParser p;
  p.Greedy = greedy;
  p.CaseSensitive = caseSensitive;
  p.SetPattern(pattern);
  return Find(p, text);
}

std::string CompileError(const std::string& pattern) {
  TREParser p;
  try {
    p.SetPattern(pattern);
  } catch (const ERegExprError& e) {
    return e.what();
  }
  return "(compiled)";
}

// Each message from the input that raises it.
TEST(RegexCompile, ErrorMessages) {
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"", "Regular expression expected"},
      {"((((((((((((((((((((x))))))))))))))))))))", "Regular expression too complex"},
      {"(ab", "Unmatched \")\""},
      {"ab)", "Unmatched \")\""},
      {"[]", "Unmatched \"]\""},
      {"[ab", "Unmatched \"]\""},
      {"[^", "Unmatched \"]\""},
      {"[z-a]", "Invalid range"},
      {"[a-]", "Invalid range"},
      {"[a-", "Invalid range"},
      {"\"abc", "Missing string terminator \""},
      {"*a", "Invalid repeat specification"},
      {"a|+", "Invalid repeat specification"},
      {"^*", "Invalid repeat specification"},
      {"(a?)*", "Invalid repeat specification"},
      {"(a*){2}", "Invalid repeat specification"},
      {"\"\"+", "Invalid repeat specification"},
      {"a**", "Invalid nested repeat specification"},
      {"a{2}?", "Invalid nested repeat specification"},
      {"(ab)+*", "Invalid nested repeat specification"},
      {"a{}", "Repeat count value expected"},
      {"a{,}", "Repeat count value expected"},
      {"a{3,2}", "Invalid interval values"},
      {"a{70000}", "Invalid interval values"},
      {"a{2", "\"}\" expected"},
      {"a{2,5x", "\"}\" expected"},
      {"\\xg", "Hex value expected"},
      {"ab\\", "Unexpected End of file"},
      {"[a\\", "Unexpected End of file"},
  };
  for (const auto& c : cases) EXPECT_EQ(CompileError(c.pattern), c.message) << c.pattern;
}

TEST(RegexCompile, NineteenNestedGroupsCompile) {
  std::string p = std::string(19, '(') + "x" + std::string(19, ')');
  EXPECT_EQ(CompileError(p), "(compiled)");
  EXPECT_TRUE(Find(p, "x").ok);
}

TEST(RegexCompile, ProgramSizeLimit) {
  std::string big;
  for (int i = 0; i < 300; ++i) big += "[ab]";
  EXPECT_EQ(CompileError(big), "Expression too complex");
}

TEST(RegexCompile, FailedCompileLeavesNothingToSearchAndIsRetried) {
  TREParser p;
  p.SetPattern("abc");
  EXPECT_EQ(p.Pattern(), "abc");
  EXPECT_THROW(p.SetPattern("[z-a]"), ERegExprError);
  EXPECT_EQ(p.Pattern(), "");
  EXPECT_GT(p.ErrorPosition(), 0);
  // The failed program is not searched: that is a caller's mistake, reported as such.
  try {
    p.Search("abc", 0, true);
    FAIL() << "search without a program";
  } catch (const ERegExprError& e) {
    EXPECT_STREQ(e.what(), "Internal error 006");
  }
  // The same failing text is compiled (and refused) again.
  EXPECT_THROW(p.SetPattern("[z-a]"), ERegExprError);
  EXPECT_TRUE(p.SetPattern("abc"));
  EXPECT_TRUE(p.SetPattern("abc"));
  EXPECT_TRUE(Find(p, "xabc").ok);
}

TEST(RegexCompile, SectionIndexOutOfRange) {
  TREParser p;
  p.SetPattern("a");
  EXPECT_NO_THROW(p.Section(255));
  EXPECT_THROW(p.Section(256), ERegExprError);
}

// pattern, text, expected position (-1: no match), expected length.
struct MatchCase {
  const char* pattern;
  const char* text;
  int pos, len;
};

TEST(RegexMatch, Table) {
  const MatchCase cases[] = {
      // literals, any, classes
      {"abc", "xxabcxx", 2, 3},
      {"abc", "ab", -1, 0},
      {"a.c", "abc", 0, 3},
      {"a.c", "a\rc", -1, 0},
      {"[a-c]+", "xxbcaz", 2, 3},
      {"[^a-c]+", "abxyc", 2, 2},
      {"\\d+", "ab123c", 2, 3},
      {"\\D+", "12ab3", 2, 2},
      {"\\w+", "  ab_9 ", 2, 4},
      {"\\W", "ab-c", 2, 1},
      {"\\s+", "a \t\r\nb", 1, 4},
      {"\\S+", "  xy ", 2, 2},
      // escapes
      {"\\x41B", "zAB", 1, 2},
      {"\\101", "zA", 1, 1},
      {"\\n", "a\rb", 1, 1},
      {"\\r", "a\nb", 1, 1},
      {"\\N", "a\rb", 1, 1},
      {"a\\ b", "a b", 0, 3},
      {"\\.", "ab.c", 2, 1},
      {"[\\r|\\n]?[\\r|\\n]?x", "\r\nx", 0, 3},
      {"[\\r|\\n]?[\\r|\\n]?x", "\n\rx", 0, 3},
      // quoted literals
      {"\"a.b\"", "axb a.b", 4, 3},
      {"\"a\\\"b\"", "a\"b", 0, 3},
      {"\"ab\"+", "xababa", 1, 4},  // a quoted literal repeats as a whole
      // line anchors consume their carriage return; the match starts after it
      {"^abc", "abc", -1, 0},
      {"^abc", "x\rabc", 2, 3},
      {"a$", "xa\r", 1, 2},
      // alternation and groups
      {"cat|dog", "hotdog", 3, 3},
      {"(ab|cd)+e", "xabcdabe", 1, 7},
      {"a(b|c)*d", "abcbcd", 0, 6},
      {"(a|ab)(c|bcd)", "abcd", 0, 4},
      {"x(a|b)?y", "xy", 0, 2},
      // repeats
      {"ab*c", "ac", 0, 2},
      {"ab+c", "ac", -1, 0},
      {"ab?c", "abc", 0, 3},
      {"a.*c", "abcbc", 0, 5},
      {"[0-9]+px", "12345px", 0, 7},
      // counted repeats
      {"a{1}b", "ab", 0, 2},
      {"a{3}", "aa", -1, 0},
      {"a{3}", "aaaa", 0, 3},
      {"xa{2,}", "xaaaa", 0, 5},
      {"xa{2,}", "xa", -1, 0},
      {"xa{,2}", "xaaa", 0, 3},
      {"xa{,2}b", "xb", 0, 2},
      {"xa{2,3}", "xaaaa", 0, 4},
      {"xa{2,3}b", "xab", -1, 0},
      {"x(ab){2}y", "xababy", 0, 6},
      {"x(ab){2}y", "xaby", -1, 0},
      {"x(a|ab){2}c", "xabac", 0, 5},  // the first pass must give back "ab" for "a"
      {"(a{2}b){2}", "aabaab", 0, 6},
      // a later outer pass that gives up must leave the count of the pass before it intact
      {"((a|ab){2})*c", "aabc", 0, 4},
      {"#([0-9a-fA-F]{6})|#([0-9a-fA-F]{3})", "#abc", 0, 4},
      {"#([0-9a-fA-F]{6})|#([0-9a-fA-F]{3})", "#a1b2c3", 0, 7},
      {"ba{0}c", "bc", 0, 2},
      {"b(xy){0,0}c", "bc", 0, 2},
      // an empty match
      {"x?", "abc", 0, 0},
      // style-sheet patterns
      {"[Uu][Rr][Ll]\\([^\\)]*\\)", "url(a.png)", 0, 10},
      {"[\\+\\-]?[\\.]?[0-9]+[\\.]?[0-9]*(pt|in|pc|mm|cm|px|em|ex)", "width: -1.5em", 7, 6},
  };
  for (const auto& c : cases) {
    Found f = Find(c.pattern, c.text);
    EXPECT_EQ(f.ok ? f.pos : -1, c.pos) << c.pattern << " on " << c.text;
    if (c.pos >= 0) {
      EXPECT_EQ(f.len, c.len) << c.pattern << " on " << c.text;
    }
  }
}

TEST(RegexMatch, AnyOrderOperator) {
  const MatchCase cases[] = {
      {"a||b", "a", 0, 1},      {"a||b", "b", 0, 1},          {"a||b", "ab", 0, 2},
      {"a||b", "ba", 0, 2},     {"(x)||b", "bx", 0, 2},       {"(x)||b", "xb", 0, 2},
      {"a||b||c", "cab", 0, 3}, {"a||b||c", "abc", 0, 3},     {"q(a||b)z", "qbaz", 0, 4},
      {"a||b", "c", -1, 0},     {"(x)y||b", "bxy", 0, 3},    {"(x)y||b", "byx", 0, 1},
  };
  for (const auto& c : cases) {
    Found f = Find(c.pattern, c.text);
    EXPECT_EQ(f.ok ? f.pos : -1, c.pos) << c.pattern << " on " << c.text;
    if (c.pos >= 0) {
      EXPECT_EQ(f.len, c.len) << c.pattern << " on " << c.text;
    }
  }
}

TEST(RegexMatch, CaseFoldingAppliesToLiteralsNotClasses) {
  EXPECT_TRUE(Find("abc", "ABC", false).ok);
  EXPECT_FALSE(Find("abc", "ABC", true).ok);
  EXPECT_TRUE(Find("\"Url\"", "uRL", false).ok);
  EXPECT_FALSE(Find("[a-z]", "A", false).ok);
  EXPECT_TRUE(Find("x*y", "XXY", false).ok);
  EXPECT_EQ(Find("x*y", "XXY", false).len, 3);
}

TEST(RegexMatch, LazyRepeatsTakeTheShortestRun) {
  const struct {
    const char* pattern;
    const char* text;
    int pos, len;
  } cases[] = {
      {"a.*c", "abcbc", 0, 3},
      {"a.+c", "acbc", 0, 4},
      {"a.*", "abc", 0, 1},  // zero characters are tried first
      {"@[Ii][Mm][Pp][Oo][Rr][Tt][^\\;]*\\;", "@import url(a.css); b{}", 0, 19},
      {"@[Mm][Ee][Dd][Ii][Aa][^\\{]*\\{", "x @media print { h1{}", 2, 14},
      // an unfinished at-rule while typing: the operand runs out, no match
      {"@[Ii][Mm][Pp][Oo][Rr][Tt][^\\;]*\\;", "@import url(a.css)", -1, 0},
  };
  for (const auto& c : cases) {
    Found f = Find(c.pattern, c.text, true, false);
    EXPECT_EQ(f.ok ? f.pos : -1, c.pos) << c.pattern << " on " << c.text;
    if (c.pos >= 0) {
      EXPECT_EQ(f.len, c.len) << c.pattern << " on " << c.text;
    }
  }
}

TEST(RegexSearch, BackwardFindsTheLastMatchFirst) {
  TREParser p;
  p.SetPattern("ab");
  const std::string text = "ab-ab-ab";
  Found f = Find(p, text, static_cast<int>(text.size()), false);
  ASSERT_TRUE(f.ok);
  EXPECT_EQ(f.pos, 6);
  f = Find(p, text, 5, false);
  EXPECT_EQ(f.pos, 3);
  f = Find(p, text, 0, false);
  EXPECT_EQ(f.pos, 0);
  p.SetPattern("x");
  EXPECT_FALSE(Find(p, text, 7, false).ok);
}

TEST(RegexSearch, StartOffsets) {
  TREParser p;
  p.SetPattern("ab");
  EXPECT_EQ(Find(p, "abab", 1).pos, 2);
  EXPECT_FALSE(Find(p, "abab", 3).ok);
  EXPECT_FALSE(Find(p, "abab", 4).ok);
  EXPECT_FALSE(Find(p, "abab", 5).ok);   // beyond the text
  EXPECT_FALSE(Find(p, "abab", -1).ok);
  p.SetPattern("x?");
  EXPECT_TRUE(Find(p, "ab", 2).ok);  // the terminating position itself is tried once
}

TEST(RegexSearch, MatchWholeTriesEveryWayToCoverTheText) {
  TREParser p;
  p.Greedy = true;
  p.SetPattern("a|ab");
  EXPECT_TRUE(p.MatchWhole("ab"));
  EXPECT_TRUE(p.MatchWhole("a"));
  EXPECT_FALSE(p.MatchWhole("abc"));
  p.SetPattern("(<x>)?[0-9]+");
  EXPECT_FALSE(p.MatchWhole("12a"));
  EXPECT_TRUE(p.MatchWhole("<x>12"));
  // The quick test of the first character follows the case rule of literals, not of classes.
  p.CaseSensitive = false;
  p.SetPattern("url|[a]b");
  EXPECT_TRUE(p.MatchWhole("URL"));
  EXPECT_FALSE(p.MatchWhole("AB"));
  EXPECT_TRUE(p.MatchWhole("aB"));
  p.SetPattern("x?");
  EXPECT_TRUE(p.MatchWhole(""));
}

// What a search found out about one pattern (where matches begin, its straight runs) is not used for
// the next: MatchWhole, which does not find it out again, reads the new pattern's program alone.
TEST(RegexSearch, MatchWholeAfterASearchWithAnotherPattern) {
  const struct {
    const char* searched;  // first searched for over text
    const char* pattern;   // then matched whole
    const char* whole;
    bool matches;
  } cases[] = {
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", "ab", "ab", true},
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", "x[0-9]+;", "x12;", true},
      {"[a-z]+c", "(x;)+y", "x;x;y", true},
      {"(x;)+y", "[0-9]+:[0-9]+", "12:30", true},
      {"(x;)+y", "[0-9]+:[0-9]+", "12:", false},
  };
  const std::string text = "a { color: red; margin: 0 } b { x: 1px; } abc x;x;y 12:30;";
  for (const auto& c : cases) {
    TREParser p;
    p.Greedy = true;
    p.SetPattern(c.searched);
    ASSERT_TRUE(p.Search(text.c_str(), text.size(), 0, true)) << c.searched;
    p.SetPattern(c.pattern);
    EXPECT_EQ(p.MatchWhole(c.whole), c.matches) << c.searched << " then " << c.pattern;
  }
}

// The kind of error a search raised; RegexpExpected stands for none.
TREErrorKind SearchError(TREParser& p, const std::string& text) {
  try {
    p.Search(text.c_str(), text.size(), 0, true);
  } catch (const ERegExprError& e) {
    return e.Kind;
  }
  return TREErrorKind::RegexpExpected;
}

// Outside input (a definition file, a sheet) must never overflow the stack or run without end, and
// a search that gives up says so: "no match" would leave the rest of the text unsearched unseen.
TEST(RegexSearch, PathologicalInputIsReportedAsTooComplex) {
  TREParser p;
  p.Greedy = true;
  p.SetPattern("(a+)+b");
  std::string text(40, 'a');
  EXPECT_EQ(SearchError(p, text), TREErrorKind::SearchTooComplex);
  try {
    p.Search(text.c_str(), 0, true);
    ADD_FAILURE() << "no error";
  } catch (const ERegExprError& e) {
    EXPECT_EQ(e.Message(), "The pattern is too complex to search this text");
  }
  // A few hard starts, then the match: the budget grows with the text searched.
  EXPECT_TRUE(p.Search((std::string(12, 'a') + "c aab").c_str(), 0, true));
  EXPECT_FALSE(p.MatchWhole(text.c_str()));  // validation: no match, not an error

  // A long run through a general loop nests the matcher once per pass.
  p.SetPattern("(ab)*c");
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "ab";
  deep += "c";
  EXPECT_EQ(SearchError(p, deep), TREErrorKind::SearchTooComplex);
  EXPECT_TRUE(p.Search("ababc", 0, true));

  // Long runs of one character under a counted repeat need no nesting at all.
  p.SetPattern("<x{5000,}>");
  const std::string many = "<" + std::string(6000, 'x') + ">";
  EXPECT_TRUE(p.MatchWhole(many.c_str()));
  p.SetPattern("<x{5000}>");
  EXPECT_FALSE(p.MatchWhole(many.c_str()));
}

// A match of more pieces than the section table holds is still found where it is: a search never
// ends in an error for running out of sections.
TEST(RegexSearch, MoreSectionsThanTheTableHoldsStillMatch) {
  TREParser p;
  struct Case {
    std::string pattern, text;
    int start, length;  // of the match; start -1: none
  };
  std::string groups, as(300, 'a');
  for (int i = 0; i < 300; ++i) groups += "(a)";
  std::string ok = "x", tooLong = "x";
  for (int i = 0; i < 200; ++i) ok += "ab";
  for (int i = 0; i < 300; ++i) tooLong += "ab";
  const Case cases[] = {
      // Every pass of a top-level group records a section.
      {"x(ab)*y", ok + "y", 0, 402},
      {"x(ab)*y", "--" + tooLong + "y", 2, 602},
      {"x(ab)*y", tooLong + "z", -1, 0},
      // Each group of its own.
      {groups, as, 0, 300},
      {groups, "b" + as + "b", 1, 300},
      {groups, as.substr(1), -1, 0},
  };
  for (const Case& c : cases) {
    p.SetPattern(c.pattern);
    const std::string name = c.pattern.substr(0, 9) + " in " + std::to_string(c.text.size());
    bool found = false;
    EXPECT_NO_THROW(found = p.Search(c.text.c_str(), c.text.size(), 0, true)) << name;
    ASSERT_EQ(found, c.start >= 0) << name;
    if (!found) continue;
    EXPECT_EQ(p.Section(0), c.start) << name;
    EXPECT_EQ(p.Section(p.SectionCount()) - p.Section(0), c.length) << name;
  }
}

// A deeply nested "||" doubles its operands each time: the pattern text must stay bounded.
TEST(RegexCompile, AnyOrderExpansionIsBounded) {
  std::string p = "a";
  for (int i = 0; i < 40; ++i) p += "||a";
  const std::string msg = CompileError(p);
  EXPECT_TRUE(msg == "Expression too complex" || msg == "Regular expression too complex") << msg;
}

// The engine over another kind of text: a cursor over a counted buffer whose characters may be 0.
struct CountedCursor {
  using Pos = long;
  const std::string* text;
  long p = 0;
  unsigned char Current() const { return p < static_cast<long>(text->size()) ? (*text)[p] : 0; }
  bool AtEnd() const { return p >= static_cast<long>(text->size()); }
  void Next() { ++p; }
  Pos Position() const { return p; }
  void SetPosition(Pos v) { p = v; }
};

TEST(RegexSearch, GenericCursorMatchesAcrossLines) {
  TREProgram prog;
  int errPos = 0;
  TRECompile("b\\nc", TREStyleSheetDialect(), prog, errPos);
  const std::string text = "a\rb\rc";
  CountedCursor c{&text};
  TREMatchState<long> state;
  TREMatcher<CountedCursor> m(prog, c, state, true, true);
  ASSERT_TRUE(m.Search(true));
  EXPECT_EQ(state.Sections[0], 2);
  EXPECT_EQ(state.Sections[state.SectionCount], 5);
  EXPECT_EQ(c.Position(), 5);
}

}  // namespace

namespace {

// A repeat of one character tries the rest of the pattern only where the rest can begin: the quick
// test must never refuse a match, inside groups, loops and alternatives alike.
TEST(RegexSearch, RepeatsFollowedByAnythingStillMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool whole;
  } cases[] = {
      {"(xa*){1,3}b", "xab", true},        {"(xa*){1,3}b", "xaxaab", true},   {"(xa*){2,3}b", "xab", false},
      {"[0-9]+(px|em|%)", "12px", true},   {"[0-9]+(px|em|%)", "12%", true},  {"[0-9]+(px|em|%)", "12pt", false},
      {"a*(b|c)*d", "aabcbd", true},       {"a*(b|c)*d", "d", true},          {"x[a-z]*(y|z)?", "xabc", true},
      {"(a+b)+c", "abaabc", true},         {"a*\\nb", "aa\rb", true},         {"(ab*)*c", "abbabc", true},
      {"[^;]*;", "color: red;", true},     {"a{2,}(b|a)", "aaa", true},       {"q(a*|b)c", "qc", true},
  };
  for (const Case& c : cases) {
    TREParser p;
    p.Greedy = true;
    p.SetPattern(c.pattern);
    EXPECT_EQ(p.MatchWhole(c.text), c.whole) << c.pattern << " on " << c.text;
    p.Greedy = false;
    const std::string padded = std::string("--") + c.text;
    if (c.whole) {
      EXPECT_TRUE(p.Search(padded.c_str(), 0, true)) << c.pattern << " lazy in " << padded;
    }
  }
}

}  // namespace

namespace {

// A cursor over a zero-terminated string that offers no scan ahead: the matcher tries every place.
struct TOneByOneCursor {
  using Pos = int;
  const unsigned char* Start;
  const unsigned char* P;
  explicit TOneByOneCursor(const char* text) : Start(reinterpret_cast<const unsigned char*>(text)), P(Start) {}
  unsigned char Current() const { return *P; }
  bool AtEnd() const { return *P == 0; }
  void Next() { ++P; }
  Pos Position() const { return static_cast<Pos>(P - Start); }
  void SetPosition(Pos p) { P = Start + p; }
};

// Every match from the start to the end, one after another: (start, length).
std::vector<std::pair<int, int>> AllMatches(TREParser& parser, const std::string& text) {
  std::vector<std::pair<int, int>> out;
  for (int at = 0; at <= static_cast<int>(text.size()) && parser.Search(text.c_str(), text.size(), at, true);) {
    const int a = parser.Section(0), b = parser.Section(parser.SectionCount());
    out.push_back({a, b - a});
    at = b > a ? b : b + 1;
  }
  return out;
}

std::vector<std::pair<int, int>> AllMatchesOneByOne(const TREProgram& compiled, const std::string& text, bool caseSensitive) {
  // Without the leading repeat's skip after a failed attempt either: every place is tried.
  TREProgram program = compiled;
  program.LeadRepeat = 0;
  std::vector<std::pair<int, int>> out;
  TREMatchState<int> state;
  for (int at = 0; at <= static_cast<int>(text.size());) {
    TOneByOneCursor cursor(text.c_str());
    cursor.SetPosition(at);
    TREMatcher<TOneByOneCursor> m(program, cursor, state, true, caseSensitive);
    if (!m.Search(true)) break;
    const int a = state.Sections[0], b = state.Sections[state.SectionCount];
    out.push_back({a, b - a});
    at = b > a ? b : b + 1;
  }
  return out;
}

}  // namespace

// A search over a string goes straight to the places where the two characters a match begins with
// stand: it finds the very matches that trying every place finds, with and without case.
TEST(RegexSearch, ScanToLikelyStartsFindsWhatTryingEveryPlaceFinds) {
  const std::string text =
      "body { color: red; MARGIN: 0 } .Color-x { background-color: #ABC; margin-top: 2px }\r"
      "a:hover { padding: 1px 2px; border: 1px solid } /* important */ p { color: Blue !IMPORTANT }\r"
      "cc co col colo colour margins marg pa pad padd; url(x.png) URL(Y.PNG) xxabab abba\r";
  const char* const patterns[] = {
      "color|margin|padding|border",  // literals of two characters and more
      "important",
      "(color|margin)-?[a-z]*",       // in a group
      "((col)|(mar))",                // groups in a group
      "co(l|lo)+",                    // a literal before a repeat
      "c|margin",                     // one alternative of a single character: no pairs
      "a||b",                         // any order
      "(ab){2}",                      // a counted loop
      "url\\([^)]*\\)",
      "x*ab",                         // may begin with another character than the literal
      "[Cc]olor",                     // a class first
      "\"color\"",                    // a quoted literal
      "^a",                           // an anchor first
      "ab|",                          // an empty alternative
      "(imp)ortant",                  // a literal in a group, looked for a word at a time
      "\"url(\"[^)]*\\)",             // a literal before more
      "Color-x",
      "bb",                           // a literal of two characters
      "([0-9]+)+px",                  // a repeat first, in a group in a loop: a failed place skips its run
      "[a-z]+-?[a-z]*:",
      "(c*o)+l",
      "[^ ]*x",
      "([0-9]+){2}p",                 // a loop that runs twice
      "(a*)*b",
      "col|color|Co|margin|mar",      // literals alone that share first characters: the first that stands wins
      "#abc|#|-x|-",                  // literals alone that begin with no letter
  };
  // The text ends for the matcher at its first zero, whatever its length says.
  for (const std::string& searched : {text, text + "12345px 1.42857143 999 12 px 0px cccol ooool" + std::string(1, '\0') + "important color 9px"})
  for (const bool caseSensitive : {true, false}) {
    for (const char* pattern : patterns) {
      TREParser parser;
      parser.Greedy = true;
      parser.CaseSensitive = caseSensitive;
      try {
        parser.SetPattern(pattern);
      } catch (const ERegExprError&) {
        continue;  // a pattern this dialect refuses has nothing to compare
      }
      const auto scanned = AllMatches(parser, searched);
      const auto oneByOne = AllMatchesOneByOne(parser.Program(), searched, caseSensitive);
      EXPECT_EQ(scanned, oneByOne) << pattern << (caseSensitive ? "" : " (any case)");
    }
  }
  // The patterns that the scan serves at all: literals of two characters or more at every start.
  TREProgram program;
  int error = 0;
  for (const auto& [pattern, scans] : std::vector<std::pair<std::string, bool>>{
           {"color|margin", true}, {"((bc|de)f)", true}, {"(a(bc|de))", false}, {"c|margin", false}, {"x*ab", false}, {"[ab]cd", false}}) {
    TRECompile(pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(!program.Pairs.empty(), scans) << pattern;
  }
  // A compiled-again program forgets the pairs of the one before.
  TREParser parser;
  parser.SetPattern("margin");
  EXPECT_EQ(AllMatches(parser, text).size(), 2u);
  parser.SetPattern("x|ab");
  EXPECT_EQ(AllMatches(parser, text), AllMatchesOneByOne(parser.Program(), text, true));
}

namespace {

// Every match one after another with every section of each: what a caller can read of a search.
struct TSectionsFound {
  int count;
  std::vector<int> sections;
  bool operator==(const TSectionsFound&) const = default;
};

// Every match from each place on, with its sections, over the cursor a factory makes for the text.
template <class Cursor, class MakeCursor>
std::vector<TSectionsFound> SectionsOverCursor(const TREProgram& program, const std::string& text, bool caseSensitive,
                                               bool greedy, MakeCursor makeCursor) {
  std::vector<TSectionsFound> out;
  TREMatchState<int> state;
  for (int at = 0; at <= static_cast<int>(text.size());) {
    Cursor cursor = makeCursor();
    cursor.SetPosition(at);
    TREMatcher<Cursor> m(program, cursor, state, greedy, caseSensitive);
    if (!m.Search(true)) break;
    TSectionsFound f{state.SectionCount, {}};
    for (int i = 0; i <= state.SectionCount; ++i) f.sections.push_back(state.Sections[i]);
    out.push_back(f);
    const int a = state.Sections[0], b = state.Sections[state.SectionCount];
    at = b > a ? b : b + 1;
  }
  return out;
}

std::vector<TSectionsFound> AllSections(const TREProgram& program, const std::string& text, bool caseSensitive, bool greedy) {
  return SectionsOverCursor<TOneByOneCursor>(program, text, caseSensitive, greedy,
                                             [&] { return TOneByOneCursor(text.c_str()); });
}

}  // namespace

// A choice among several alternatives goes straight to those that can begin with the character at
// hand; the leftmost alternative that leads to a match still wins, as when each is tried in turn.
TEST(RegexMatch, AlternativesAreTriedInTheirOrder) {
  const struct {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    int pos, len;
  } cases[] = {
      {"ab|abc|abd", "abc", true, 0, 2},        // a shorter alternative before a longer one
      {"abc|ab|abd", "abd", true, 0, 2},
      {"x(ab|abc|abd)c", "xabcc", true, 0, 4},  // the first one that lets the rest match
      {"x(abc|ab|ad)d", "xabd", true, 0, 4},
      {"x(ab|abc|a)c", "xabcc", true, 0, 4},
      {"x(|b|c)", "xb", true, 0, 1},            // an empty alternative first
      {"x(b|c|)d", "xd", true, 0, 2},           // and last
      {"x(b|c|)d", "xcd", true, 0, 3},
      {"color|Cursor|clip", "CURSOR", false, 0, 6},  // without case
      {"color|Cursor|clip", "CURSOR", true, -1, 0},
      {"cursor|Cursor|clip", "a Cursor", true, 2, 6},
      {"x(B|b|bc)c", "xbcc", false, 0, 3},
      {"[0-9]+px|auto|a[b-d]", "x9px", true, 1, 3},  // a class among literals
      {"a.|ab|ac", "ab", true, 0, 2},
      {"a[xy]z|a|ay", "ayz", true, 0, 3},
      {"(\\s*|x|y)z", "x  z", true, 1, 3},     // an alternative that may take nothing
      {"^top|to|t", "x\rtop", true, 2, 3},      // an anchor among literals (it takes the CR)
      {"^top|to|t", "xtop", true, 1, 2},
      {"\xe9t\xe9|\xe9" "cole|ab", "l'\xe9" "cole", true, 2, 5},  // characters above 127
      {"\xc9t\xc9|x|y", "\xe9t\xe9", false, -1, 0},            // which have no case
      {"(a|b|c)+d", "cabd", true, 0, 4},
      {"((ab|ac|a)c){2}", "acacc", true, 0, 5},  // "a" first, then "ac"
  };
  for (const auto& c : cases) {
    Found f = Find(c.pattern, c.text, c.caseSensitive);
    EXPECT_EQ(f.ok ? f.pos : -1, c.pos) << c.pattern << " on " << c.text;
    if (c.pos >= 0) {
      EXPECT_EQ(f.len, c.len) << c.pattern << " on " << c.text;
    }
  }
}

// The same matches and the same sections with the lookup of alternatives as without it, greedy or
// lazy, with and without case.
TEST(RegexMatch, LookupOfAlternativesChangesNoMatchNorSection) {
  const std::string text =
      "color: red; COLOR: blue; content: \"\"; col colour co c; border-color: #abc; b bo bor\r"
      "(margin)(MARGIN) marg x123px auto abd abc ab aab aac\r\xe9" "cole \xc9T\xc9 zz";
  const char* const patterns[] = {
      "color|colour|col|content|border",
      "(col|co|c)(our|or|)",
      "(border|bo|b)-(color|col)",
      "((margin)|(MARGIN)|(marg))",
      "[0-9]+px|auto|a(b|bc|bd)|[a-c]+",
      "^(color|COLOR|content)",
      "(ab|a|aa)(b|c|bc)+",
      "(\\s|x|\\\")+",
      "\xe9" "cole|\xc9t\xc9|zz",
      "(a|b|c|)\\d",
      "(color|co)(lor|l)",     // choices of two
      "\\{[^}]*(color|COL)[^}]*\\}",
  };
  for (const bool caseSensitive : {true, false}) {
    for (const bool greedy : {true, false}) {
      for (const char* pattern : patterns) {
        TREProgram program;
        int error = 0;
        TRECompile(pattern, TREStyleSheetDialect(), program, error);
        TREProgram plain = program;
        plain.Alternations.clear();
        EXPECT_EQ(AllSections(program, text, caseSensitive, greedy), AllSections(plain, text, caseSensitive, greedy))
            << pattern << (caseSensitive ? "" : " (any case)") << (greedy ? "" : " (lazy)");
      }
    }
  }
  // Which choices get a lookup: three alternatives or more, two of which begin with known characters,
  // or two that each begin with a character (not the choice of a repeat or of an optional piece).
  for (const auto& [pattern, looked] : std::vector<std::pair<std::string, bool>>{
           {"color|margin|padding", true}, {"x(a|b|c)", true}, {"a|b", true}, {"(color|background)", true},
           {"(a|.*|b*)", false}, {"(a|.*|bc)", true}, {"a|(b)", false}, {"(ab)+", false}, {"(ab)?c", false},
           {"(ab)*c", false}}) {
    TREProgram program;
    int error = 0;
    TRECompile(pattern, TREStyleSheetDialect(), program, error);
    EXPECT_EQ(!program.Alternations.empty(), looked) << pattern;
  }
}

// Over a long text the scans for where a match can begin take several places at a time: they find
// what trying every place finds, up to the last character and never past a zero inside the text.
TEST(RegexSearch, ScansOverLongTextsFindWhatTryingEveryPlaceFinds) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i)
    text += i % 7 == 0 ? "a { COLOR:" + std::string(static_cast<size_t>(i % 19), ' ') + "#AbC; margin: 0 url(x.png) }\r"
                       : "p.x-" + std::to_string(i) + " { border: 0; color: red }\r";  // matches at every alignment
  for (const std::string& tail : {std::string("color"), std::string("xcolor"), std::string("#abc"), std::string("co")}) {
    for (const char* pattern : {"color|margin|border", "#[0-9a-fA-F]{3}", "[Uu][Rr][Ll]\\(", "co", "x-1|COL|maR|(bo)rder",
                                "(c|m)\\s*[a-z]", "([#(]|ur)[a-z]", "\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+"}) {
      for (const bool caseSensitive : {true, false}) {
        const std::string whole = text + tail;
        TREParser parser;
        parser.Greedy = true;
        parser.CaseSensitive = caseSensitive;
        parser.SetPattern(pattern);
        const auto scanned = AllMatches(parser, whole);
        EXPECT_EQ(scanned, AllMatchesOneByOne(parser.Program(), whole, caseSensitive))
            << pattern << " before " << tail << (caseSensitive ? "" : " (any case)");
        EXPECT_GT(scanned.size(), 100u) << pattern;
      }
    }
  }
  // A zero inside the text ends it: nothing after it is found.
  std::string zero = text;
  zero[20000] = '\0';
  for (const char* pattern : {"color|margin|border", "#[0-9a-fA-F]{3}", "border", "(c|m)\\s*[a-z]", "([#(]|ur)[a-z]"}) {
    TREParser parser;
    parser.CaseSensitive = false;
    parser.SetPattern(pattern);
    const auto found = AllMatches(parser, zero);
    ASSERT_FALSE(found.empty()) << pattern;
    EXPECT_LT(found.back().first, 20000) << pattern;
    EXPECT_EQ(found, AllMatchesOneByOne(parser.Program(), zero, false)) << pattern;
  }
  // The patterns whose first characters, one to three of them, are looked for sixteen places at a
  // time (the ones that begin with a pair of characters are looked for by the pair).
  const struct {
    const char* pattern;
    bool withCase, withoutCase;
  } cases[] = {
      {"(c|m)\\s*[a-z]", true, false},  // c, m; without case C and M too
      {"([#(]|ur)[a-z]", true, false},
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", true, true},
      {"x*y", true, false},
      {"[a-d]\\s*x", false, false},
  };
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_TRUE(program.Pairs.empty()) << c.pattern;
    EXPECT_EQ(program.FirstChars[0] != 0, c.withCase) << c.pattern;
    EXPECT_EQ(program.FirstChars[1] != 0, c.withoutCase) << c.pattern;
  }
}

namespace {

// As AllSections, over a string cursor that knows the text's end: the scans of a search run.
std::vector<TSectionsFound> AllSectionsScanned(const TREProgram& program, const std::string& text, bool caseSensitive,
                                               bool greedy) {
  return SectionsOverCursor<TREStringCursor>(program, text, caseSensitive, greedy, [&] {
    TREStringCursor cursor(text.c_str());
    cursor.End = cursor.Start + text.size();
    return cursor;
  });
}

// The scans of a program, and those of the same program with a short cut switched off, find over
// the text what trying every place finds (something); with fromEach, also from each of its first
// seventeen places (each alignment of the sixteen places a step). What trying every place finds.
std::vector<TSectionsFound> ExpectScansFindWhatTryingEveryPlaceFinds(const TREProgram& program, const TREProgram& switchedOff,
                                                                     const std::string& searched, bool fromEach,
                                                                     bool caseSensitive, const std::string& pattern) {
  const std::string what = pattern + (caseSensitive ? "" : " (any case)") + " over " + std::to_string(searched.size());
  const auto expected = AllSections(program, searched, caseSensitive, true);
  EXPECT_FALSE(expected.empty()) << what;
  EXPECT_EQ(AllSectionsScanned(program, searched, caseSensitive, true), expected) << what;
  EXPECT_EQ(AllSectionsScanned(switchedOff, searched, caseSensitive, true), expected) << what;
  for (int from = 0; from < 17 && fromEach; ++from) {
    const std::string tail = searched.substr(static_cast<size_t>(from));
    EXPECT_EQ(AllSectionsScanned(program, tail, caseSensitive, true), AllSections(program, tail, caseSensitive, true))
        << what << " from " << from;
  }
  return expected;
}

}  // namespace

// Two short cuts of a search: a pattern whose matches are a run of some characters and then a
// literal those characters cannot begin looks for the literal first and tries only the run before
// it; and a repeat none of whose characters can begin what follows it (or followed by a repeat that
// takes all of them) keeps its longest run only. Neither changes a match, a section or which
// match wins: each is compared, alone and together, with a search that tries every place in turn.
TEST(RegexSearch, RunBeforeLiteralAndSettledRepeatsChangeNoMatchNorSection) {
  std::string text =
      "a { color: red; margin : 0 } b{ x:1px;y:2px} c {  z-index : 10 ;  w: 1px 2PX; } d { e: f }\r"
      "12345px 1.42857143 999 12 px 0px 00PX pxpx ppx 9p 9 px 1em2px x\r"
      "Content-Type: text/css; ab aab xab xxab XXAB xxAb abcd cd aacd bbcd a-b:c; q { ; }\r"
      "{ color: red; } {color:red;margin:0;} { color: red } {;} {a:;} {a:b;;} { -x- : y ; }\r";
  std::string longText;
  while (longText.size() < 6000) longText += text + std::to_string(longText.size()) + "px  ";
  const char* const patterns[] = {
      "([0-9]+)+px",                       // a run then a literal
      "[0-9]*px",                          // a run that may be empty
      "x*ab",
      "(a|b)+cd",
      "[^x]*xx",                           // long runs
      "[0-9]*p?px",                        // the literal's first character in the run: no short cut
      "[0-9]+(px|em)",                     // no one literal in every match
      "[A-Z]*ab",                          // a run that takes the literal's first character only without case
      "Content-Type",
      "\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}",  // settled repeats, one right before another
      "\\s*[a-z]+\\s*:",
      "a*a",                               // not settled
      "[a-z]* *[^;]*;",
      "[0-9]+[0-9a-f]*;",
      "x+x*y",
      "A*a*b",
      "(ab*)+b",
      "\\{[^}]*\\}",
      "[ ]*[^ ]*px",
      "x*Ab",                              // a settled run of a letter, then a literal that differs only in case
      "P+p*;",                             // settled only with case
      "[a-z]+[0-9]*",
      "[^;]+;?",
      "[a-z]*;*\\}",
      "w:[0-9]+px",                        // a settled run that must take one character at least
  };
  for (const std::string& searched :
       {text, longText, text + "99" + std::string(1, '\0') + "px", text + "xxAB pPPp w:px w:2px ab12 zz;;"}) {
    for (const bool caseSensitive : {true, false}) {
      for (const bool greedy : {true, false}) {
        for (const char* pattern : patterns) {
          TREProgram plain;
          int error = 0;
          TRECompile(pattern, TREStyleSheetDialect(), plain, error);
          const auto expected = AllSections(plain, searched, caseSensitive, greedy);
          TREProgram full = plain;
          TREComputePairs(full);
          TREProgram noRun = full, noSettled = full, neither = full;
          noRun.RunLiteralNode = noRun.RunLiteralLength = neither.RunLiteralNode = neither.RunLiteralLength = 0;
          noSettled.Settled.clear();
          neither.Settled.clear();
          const std::string what = std::string(pattern) + (caseSensitive ? "" : " (any case)") + (greedy ? "" : " (lazy)") +
                                   " over " + std::to_string(searched.size());
          EXPECT_EQ(AllSectionsScanned(full, searched, caseSensitive, greedy), expected) << what;
          EXPECT_EQ(AllSectionsScanned(noRun, searched, caseSensitive, greedy), expected) << what;
          EXPECT_EQ(AllSectionsScanned(noSettled, searched, caseSensitive, greedy), expected) << what;
          EXPECT_EQ(AllSectionsScanned(neither, searched, caseSensitive, greedy), expected) << what;
        }
      }
    }
  }
  // Which patterns get the short cuts (else the comparisons above would prove nothing).
  const struct {
    const char* pattern;
    bool runExact, runFolded;
    int settled;  // settled repeats (with case)
  } cases[] = {
      {"([0-9]+)+px", true, true, 0},
      {"[0-9]*p?px", false, false, 1},
      {"[0-9]+(px|em)", false, false, 1},
      {"[A-Z]*ab", true, false, 1},
      {"px", false, false, 0},            // no run before it: the scan for the leading literal serves
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", false, false, 6},
      {"a*a", false, false, 0},
      {"x+x*y", false, false, 2},
      {"x*Ab", true, true, 1},
      {"P+p*;", false, false, 2},
  };
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(program.RunLiteralLength > 0 && program.RunLiteralExact, c.runExact) << c.pattern;
    EXPECT_EQ(program.RunLiteralLength > 0 && program.RunLiteralFolded, c.runFolded) << c.pattern;
    int settled = 0;
    for (const uint16_t flags : program.Settled) settled += (flags & 1) != 0;
    EXPECT_EQ(settled, c.settled) << c.pattern;
  }
}

// A search for a run before a literal where the literal stands nowhere ahead ends at once, and the
// whole run before the literal is tried, from its first character.
TEST(RegexSearch, RunBeforeLiteralFindsTheWholeRun) {
  TREParser parser;
  parser.Greedy = true;
  std::string digits(5000, '7');
  parser.SetPattern("([0-9]+)+px");
  EXPECT_FALSE(parser.Search(digits.c_str(), digits.size(), 0, true));  // and no "too complex" either
  digits += "px";
  ASSERT_TRUE(parser.Search(digits.c_str(), digits.size(), 0, true));
  EXPECT_EQ(parser.Section(0), 0);
  EXPECT_EQ(parser.Section(parser.SectionCount()), 5002);
  ASSERT_TRUE(parser.Search(digits.c_str(), digits.size(), 4990, true));
  EXPECT_EQ(parser.Section(0), 4990);
}

// A choice among thousands of words compiles (with or without the lookup, whatever its bounds) and
// finds what trying each word in turn finds.
TEST(RegexMatch, LongListsOfAlternatives) {
  std::string words, text;
  for (int i = 0; i < 3000; ++i) words += (i ? "|w" : "w") + std::to_string(i) + "x";
  std::string optional;  // alternatives that may take nothing, so that what follows may come first
  for (int i = 0; i < 100; ++i) optional += "|(v" + std::to_string(i) + ")?";
  for (int i = 0; i < 3000; i += 13) text += "w" + std::to_string(i) + "x v12 w" + std::to_string(i) + "y ";
  for (const std::string& pattern : {words, "(" + words + optional + ") "}) {
    TREProgram program;
    int error = 0;
    static const TREDialect unbounded{19, 0, &TREStyleSheetMessage, false, true};  // no limit on the size
    TRECompile(pattern, unbounded, program, error);
    TREProgram plain = program;
    plain.Alternations.clear();
    EXPECT_FALSE(program.Alternations.empty()) << pattern.substr(0, 40);
    const auto found = AllSections(program, text, true, true);
    EXPECT_EQ(found, AllSections(plain, text, true, true)) << pattern.substr(0, 40);
    EXPECT_GT(found.size(), 200u);
  }
  // Many that may take nothing at the end of the pattern (and so begin with anything) among words
  // that begin with many characters would make every list long: that choice has no lookup.
  std::string varied, many;
  for (int i = 0; i < 2000; ++i) many += "|(v" + std::to_string(i) + ")?";
  for (int i = 0; i < 520; ++i) varied += "|" + std::string(1, static_cast<char>((i % 2 ? 'a' : 'A') + i / 2 % 26)) + "x";
  TREProgram program;
  int error = 0;
  static const TREDialect unbounded{19, 0, &TREStyleSheetMessage, false, true};
  TRECompile("(" + words + varied + many + ")", unbounded, program, error);
  EXPECT_TRUE(program.Alternations.empty());
}

namespace {

// For each text searched (the text itself, with endings, and zeroed: the text cut short by a zero),
// with and without case, each pattern compiled with its pairs: its scans, and those of the same
// program with a short cut switched off (switchOff), find what trying every place finds (over the text
// itself also from each of its first places); over zeroed, nothing after the zero.
void ExpectPatternsScanAsTryingEveryPlace(const std::string& text, const std::vector<std::string>& searchedTexts,
                                          const std::string& zeroed, const std::vector<const char*>& patterns,
                                          const std::function<void(TREProgram&)>& switchOff) {
  for (const std::string& searched : searchedTexts) {
    for (const bool caseSensitive : {true, false}) {
      for (const char* pattern : patterns) {
        TREProgram program;
        int error = 0;
        TRECompile(pattern, TREStyleSheetDialect(), program, error);
        TREComputePairs(program);
        TREComputePairTable(program);
        TREProgram switchedOff = program;
        switchOff(switchedOff);
        const auto expected = ExpectScansFindWhatTryingEveryPlaceFinds(program, switchedOff, searched, searched.size() == text.size(),
                                                                       caseSensitive, pattern);
        if (searched == zeroed && !expected.empty()) {
          EXPECT_LT(expected.back().sections.front(), static_cast<int>(zeroed.find('\0'))) << pattern;
        }
      }
    }
  }
}

}  // namespace

// A match that begins with characters of one or two forms each ("[Uu][Rr][Ll]\(", or a literal
// without case) is looked for sixteen places at a time: the search finds the very matches and
// sections that trying every place finds, at every alignment, up to the last character, never past
// a zero inside the text, with and without case.
TEST(RegexSearch, LeadOfOneOrTwoFormsFindsWhatTryingEveryPlaceFinds) {
  std::string text;
  for (int i = 0; text.size() < 2000; ++i)
    text += std::string(static_cast<size_t>(i % 17), ' ') + (i % 3 ? "url(a.png) URL(B) uRl(c) ur(l) " : "Url url ") +
            "@import `x` @Media ab[Cc]d abcd aBcd abCD " + std::to_string(i) + "\r";
  const char* const patterns[] = {
      "[Uu][Rr][Ll]\\([^)]*\\)",
      "[Uu][Rr][Ll]\\(",
      "(url)\\(",            // a literal in a group, before another literal
      "url\\(",              // a literal, without case: two forms of each letter
      "[@`][Mm]edia",         // a class of two characters that differ in one bit other than a letter's
      "ab[Cc]d",             // a longer run of characters than the literal it begins with
      "[u][Rr]l",            // a class of one character
      "[Uu][Rr][Ll]",        // no literal at all
      "[Uu]r",               // two characters
      "(([Uu])[Rr])[Ll]",    // in groups: sections
      "[Uu][Rr][Ll]?\\(",    // a choice after two characters
      "[Uu][RrX][Ll]",       // three characters in a class: the lead stops before it
      "[Uu]|[Rr]",           // a choice first: no lead
  };
  const std::string zeroed = text.substr(0, 1500) + std::string(1, '\0') + "url(after zero)";
  ExpectPatternsScanAsTryingEveryPlace(text, {text, text + "url(z)", text + "URL(", zeroed}, zeroed,
                                       {std::begin(patterns), std::end(patterns)},
                                       [](TREProgram& program) { program.MaskedLeadLength[0] = program.MaskedLeadLength[1] = 0; });
  // Which patterns get the look-ahead, and how many characters it reads (with case, without).
  const struct {
    const char* pattern;
    int withCase, withoutCase;
  } cases[] = {
      {"[Uu][Rr][Ll]\\([^)]*\\)", 4, 4},
      {"url\\(", 4, 4},              // longer than the lead literal only without case: the literal's scan serves with it
      {"(([Uu])[Rr])[Ll]", 3, 3},
      {"[Uu][RrX][Ll]", 1, 1},
      {"[Uu]|[Rr]", 0, 0},
      {"[ad]b", 0, 0},               // 'a' and 'd' differ in two bits
      {"[ac]b", 2, 2},               // in one
      {"abcdefghijklmnopqrstu", 16, 16},
  };
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(program.MaskedLeadLength[0], c.withCase) << c.pattern;
    EXPECT_EQ(program.MaskedLeadLength[1], c.withoutCase) << c.pattern;
  }
}

// A pattern of one literal is looked for by its ends sixteen places at a time (thirty-two while the
// text goes on), then the characters between; the place found is the match, not looked at again.
// Near misses at every alignment (the ends right, a character between wrong; one case of it without
// case; a zero in its place), literals whose ends are not letters, the same character at both ends,
// of two characters and of more than sixteen: the very matches and sections that trying every place
// finds, and that the scan for the pairs they begin with finds.
TEST(RegexSearch, OneLiteralFoundByItsEndsFindsWhatTryingEveryPlaceFinds) {
  const char* const patterns[] = {"color", "important", "#ab", "1px;", " 0 ", "ala", "co", "border-top-left-radius",
                                  "\x01x\x01"};
  std::string text;
  for (int i = 0; text.size() < 3000; ++i)
    text += std::string(static_cast<size_t>(i % 23), ' ') + (i % 2 ? "colr cOlOR c0lor clear coLor; " : "COLOR calor ") +
            "!importan !IMPORTANT impotrant #abc #AB 1px; 1PX; 1px: 0 x 0 alla ala ALA aLa c o co " +
            "border-top-left-radiux border-top-left-RADIUS \x01X\x01 \x01y\x01 \x01x\x01 " +
            (i % 3 ? "" : "color important border-top-left-radius ") + std::to_string(i) + "\r";
  const std::string zeroed = text.substr(0, 2000) + std::string(1, '\0') + "color important";
  for (const char* pattern : patterns) {
    // Each is one literal, which is the lead its scan looks for.
    TREProgram program;
    int error = 0;
    TRECompile(pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    ASSERT_EQ(program.WholeLiterals.size(), 1u) << pattern;
    ASSERT_EQ(program.WholeLiterals[0], program.LeadNode) << pattern;
  }
  ExpectPatternsScanAsTryingEveryPlace(text, {text, text + "color", text + "colo", text + "IMPORTANT", zeroed}, zeroed,
                                       {std::begin(patterns), std::end(patterns)},
                                       [](TREProgram& program) { program.LeadLength = 0; });
}

// A match that begins with one of a few literals ("color|margin|padding", in groups, without case)
// is looked for by all of them at once, sixteen places at a time: the search finds the very matches
// and sections that trying every place finds, and that the scan for the pairs they begin with finds,
// at every alignment, up to the last character, never past a zero inside the text.
TEST(RegexSearch, LeadSetOfLiteralsFindsWhatTryingEveryPlaceFinds) {
  std::string text;
  for (int i = 0; text.size() < 3000; ++i)
    text += std::string(static_cast<size_t>(i % 19), ' ') +
            (i % 3 ? "color: Red; MARGIN-left: 0; padding-top: 1px; width: 2px " : "Colour coLor marg pad \xe9t\xe9 ") +
            "border-radius " + std::to_string(i) + " co ma pa\r";
  const char* const patterns[] = {
      "color|margin|padding|border|width|height|display|float|position|content",  // more than eight: shared buckets
      "margin-left|padding-top|border-radius|font-weight|line-height",
      "(color|margin)-?[a-z]*",
      "((col)|(mar))(or|gin)",  // groups in groups, with sections
      "co|ma|pa",               // literals of two characters
      "colour|color|col",       // one the start of another: the first alternative that matches wins
      "col|color|colour",
      "red|Red|RED",            // one word in three cases, one literal without case
      "\xe9t\xe9|\xc9T\xc9",    // characters above 127, which have no case
      "pa\r|x\r",             // a line end inside
      "-left|-top|-radius",
  };
  const std::string zeroed = text.substr(0, 2000) + std::string(1, '\0') + "color margin";
  ExpectPatternsScanAsTryingEveryPlace(text, {text, text + "color", text + "border-radiu", text + "co", zeroed}, zeroed,
                                       {std::begin(patterns), std::end(patterns)},
                                       [](TREProgram& program) { program.LeadSet[0] = program.LeadSet[1] = re::TLiteralSet{}; });
  // Which patterns get a set of literals, and how many (with case, without: the same), where the
  // processor has the byte shuffle the scan takes.
  const struct {
    const char* pattern;
    int literals;
  } cases[] = {
      {"color|margin", 2},
      {"((bc|de)f)", 2},
      {"co|ma|pa", 3},
      {"red|Red|red", 2},        // the same word twice is looked for once
      {"ab|ab", 0},              // one word: the scan for the literal serves
      {"c|margin", 0},           // a literal of one character
      {"(color|margin)|[ab]x", 0},
      {"x(ab|cd)", 0},           // a literal before the choice: every match begins with it
      {"a0|a1|a2|a3|a4|a5|a6|a7|a8|a9|b0|b1|b2|b3|b4|b5", 16},
      {"a0|a1|a2|a3|a4|a5|a6|a7|a8|a9|b0|b1|b2|b3|b4|b5|b6", 0},  // too many
  };
  for (const auto& c : cases) {
    if (!re::HasByteShuffle()) break;
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(program.LeadSet[0].Count, c.literals) << c.pattern;
    EXPECT_EQ(program.LeadSet[1].Count, c.literals) << c.pattern;
  }
}

namespace {

// What a search from every place finds under a bound of steps: each place's answer (a match with its
// sections, none, or the bound reached) until the first that is not a match.
std::vector<std::vector<int>> AnswersUnderBound(const TREProgram& program, const std::string& text, bool caseSensitive,
                                                long long steps, int depth = TRELimits{}.MaxDepth) {
  std::vector<std::vector<int>> out;
  TREMatchState<int> state;
  TRELimits limits;
  limits.BaseSteps = steps;
  limits.MaxDepth = depth;
  limits.StepsPerStart = 1;
  for (int at = 0; at <= static_cast<int>(text.size());) {
    TREStringCursor cursor(text.c_str());
    cursor.End = cursor.Start + text.size();
    cursor.SetPosition(at);
    TREMatcher<TREStringCursor> m(program, cursor, state, true, caseSensitive, limits);
    const bool found = m.Search(true);
    std::vector<int> answer{found ? 1 : m.Aborted() ? -1 : 0};
    if (!found) {
      out.push_back(answer);
      break;
    }
    for (int i = 0; i <= state.SectionCount; ++i) answer.push_back(state.Sections[i]);
    out.push_back(answer);
    const int a = state.Sections[0], b = state.Sections[state.SectionCount];
    at = b > a ? b : b + 1;
  }
  return out;
}

}  // namespace

// A greedy search goes through a straight run of nodes (settled repeats, characters, classes, group
// ends) in one loop of its own: the same matches and sections as node by node, and the same steps
// counted, so that a search reaches its bound at the very same place.
TEST(RegexSearch, StraightRunsChangeNoMatchNorSectionNorBound) {
  const std::string text =
      "a { color: red; margin : 0 } b{ x:1px;y:2px} c {  z-index : 10 ;  w: 1px 2PX; } d { e: f }\r"
      "{ color: red; } {color:red;margin:0;} { color: red } {;} {a:;} {a:b;;} { -x- : y ; } {B:c;}\r"
      "abcd AbCd ab-cd xyz;xyz; x1y2z3 ((q)) Qq [x] 12:30; 7:5; :; url(a) URL(b)\r";
  std::string longText;
  while (longText.size() < 5000) longText += text;
  const char* const patterns[] = {
      "\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}",
      "\\{[^}]*\\}",
      "[a-z]+\\s*:\\s*[^;]*;",
      "a(b)c(d)",             // groups of level 1: one section each
      "((a)b)c",              // a group inside one
      "(x[yz])+;",
      "[0-9]+:[0-9]+;",
      "[Uu][Rr][Ll]\\([^)]*\\)",
      "Ab[Cc]d",              // letters of a literal without case, classes as written
      "[a-z]*;",              // a run first that may take nothing
      "b[x]?:",               // a choice inside
      "\\{ *\\}|\\{;\\}",
      "(x|y)[0-9]z",
  };
  for (const std::string& searched : {text, longText, text + "{a:b;" + std::string(1, '\0') + "}"}) {
    for (const bool caseSensitive : {true, false}) {
      for (const char* pattern : patterns) {
        TREProgram full;
        int error = 0;
        TRECompile(pattern, TREStyleSheetDialect(), full, error);
        TREComputePairs(full);
        TREProgram plain = full;
        for (auto& at : plain.StraightAt) at.clear();
        const std::string what = std::string(pattern) + (caseSensitive ? "" : " (any case)") + " over " +
                                 std::to_string(searched.size());
        EXPECT_EQ(AllSectionsScanned(full, searched, caseSensitive, true), AllSectionsScanned(plain, searched, caseSensitive, true))
            << what;
        if (searched.size() < 1000) {
          for (long long steps = 0; steps < 300; steps += 7)
            EXPECT_EQ(AnswersUnderBound(full, searched, caseSensitive, steps), AnswersUnderBound(plain, searched, caseSensitive, steps))
                << what << " in " << steps << " steps";
        }
      }
    }
  }
  // Sections beyond the table's bound: one dialect goes on, the other stops the search there.
  std::string many, manyText;
  for (int i = 0; i < 300; ++i) many += i % 3 ? "[x]" : "x";
  manyText = std::string(400, 'x');
  static const TREDialect bounded{19, 0, &TREStyleSheetMessage, false, false};
  for (const TREDialect* dialect : {&TREStyleSheetDialect(), &bounded}) {
    TREProgram full;
    int error = 0;
    TRECompile(many, *dialect, full, error);
    TREComputePairs(full);
    TREProgram plain = full;
    for (auto& at : plain.StraightAt) at.clear();
    EXPECT_FALSE(full.StraightAt[0].empty());
    EXPECT_EQ(AnswersUnderBound(full, manyText, true, 100000), AnswersUnderBound(plain, manyText, true, 100000));
    EXPECT_EQ(AnswersUnderBound(full, manyText, true, 100000).front().front(), dialect == &bounded ? -1 : 1);
  }
  // Which patterns have runs, with case and without.
  const struct {
    const char* pattern;
    bool withCase, withoutCase;
  } cases[] = {
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", true, true},
      {"a(b)c(d)", true, true},
      {"x*Ab", true, true},
      {"P+p*;", true, true},
      {"ab", true, true},      // a single alternative, then the literal
      {"a*a", false, false},   // a repeat that is not settled
      {"x|a*a", false, false},
  };
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(!program.StraightAt[0].empty(), c.withCase) << c.pattern;
    EXPECT_EQ(!program.StraightAt[1].empty(), c.withoutCase) << c.pattern;
  }
}

// A repeat of a group that goes back through a straight run ("(x;)+") takes its passes in a loop:
// the same matches, sections and bounds (of steps and of depth, each pass one level deeper) as the
// nested calls, over more passes than the loop holds at once.
TEST(RegexSearch, StraightLoopsChangeNoMatchNorSectionNorBound) {
  const char* const patterns[] = {
      "\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}",
      "(x;)+y",
      "(x;)+",
      "a(b[0-9]c)+(d)",
      "(x;)+x;y",        // the rest takes a pass back
      "((x);)+;",
      "(X;)+Y",          // letters without case
      "x(;x)+;?y",       // a character before the group
      "[ab]x(;\\s*[a-z]+)+;",  // a class before it, looked at first
      "x(\\s*[a-z]+;)+y",
      "a(b[0-9]*c:)+d",
      // A pass that fails on the first character of a repeat that must take one, in its run, on the
      // character after the run, and on the character taken with the run.
      "x(:[a-z]+[0-9]*;)+y",
      "(\\s*[a-z]+:\\s*[^;}]*;)+",
      "\\{(\\s*[a-z-]+\\s*:[^;}]*;)+\\s*\\}",
      // Two runs taken as one (the first's characters are the second's), failing in either.
      "([a-c]*[a-z]*;)+x",
      "x(:\\s*[^;}]*;)+y",
      "([0-9]*[a-z]+;)+x",  // a character the run before takes with its look
  };
  std::string passes;
  for (int i = 0; i < 150; ++i) passes += "x;";
  const std::string texts[] = {
      "{ a: b; c: d; } {a:b;c:d} x;x;y x;x;x;y x; a b1cb2cd b1c ab1cb2cb3c ab1cd X;x;Y ;x;;x;x;; x;x;x;x;y",
      passes + "y " + passes + "x;y " + passes,
      // Passes that end or fail at each of their steps.
      "{a:b;} { ab : c d ; e:f;g } {x:;y:1} ax;b bx; cc;d;x ax;ab bx;a; x a;b;y xab;c;y x;y x:;y ax;;",
      "{a:b;c:d;e:f;g:h;i:j;} x;x;x;x;x;x;y {a:b;c:d;e:f;g:h;i:j} x;x;x;x;x;x;x;",
      "x:a;:ab1;:c;y x:;y x:a1a;y x:a1: x:a;:12;y x:abc x:a;:b;: a: b;c:;d e :f; g:h}",
      // Passes that fail in the blanks before a value or in the value: at a "}", at the end.
      "{a: } {a:} {a:  b} {a: b; c:  } x: ;:  } ab;abz;z;;x abz1;a1;x c;bz;cz x:  ;y x: ; : 1a;a;x 12;x 1a1;x",
      "{a: b; c:   ",
  };
  std::vector<std::string> all(std::begin(patterns), std::end(patterns));
  // The rest takes passes back, down to each level about where the loop goes on in a call of its own.
  for (int back = 18; back <= 26; ++back) all.push_back("(x;)+(x;){" + std::to_string(back) + "}y");
  for (int back = 82; back <= 90; ++back) all.push_back("(x;)+(x;){" + std::to_string(back) + "}y");
  // The same with passes taken whole (a class and a character rather than a literal).
  for (const int back : {0, 1, 2, 20, 61, 62, 63, 64, 85, 126, 127})
    all.push_back("([x];)+([x];){" + std::to_string(back) + "}y");
  for (const std::string& text : texts) {
    for (const bool caseSensitive : {true, false}) {
      for (const std::string& pattern : all) {
        TREProgram full;
        int error = 0;
        TRECompile(pattern, TREStyleSheetDialect(), full, error);
        TREComputePairs(full);
        TREProgram runsOnly = full, plain = full, stepwise = full;
        for (auto& loop : runsOnly.StraightLoop) loop.clear();
        for (auto& at : plain.StraightAt) at.clear();
        // Passes of a group taken step by step, with the bookkeeping of each.
        for (auto& runs : stepwise.Straights)
          for (auto& run : runs) run.Inner = 0;
        const std::string what = pattern + (caseSensitive ? "" : " (any case)") + " over " + std::to_string(text.size());
        const auto expected = AllSectionsScanned(plain, text, caseSensitive, true);
        EXPECT_EQ(AllSectionsScanned(full, text, caseSensitive, true), expected) << what;
        EXPECT_EQ(AllSectionsScanned(runsOnly, text, caseSensitive, true), expected) << what;
        EXPECT_EQ(AllSectionsScanned(stepwise, text, caseSensitive, true), expected) << what;
        for (long long steps = 0; steps < 2000; steps += steps < 100 || (text.size() < 200 && steps < 500) ? 1 : 97) {
          const auto bounded = AnswersUnderBound(plain, text, caseSensitive, steps);
          EXPECT_EQ(AnswersUnderBound(full, text, caseSensitive, steps), bounded) << what << " in " << steps << " steps";
          EXPECT_EQ(AnswersUnderBound(stepwise, text, caseSensitive, steps), bounded) << what << " in " << steps << " steps";
        }
        for (const int depth : {1, 2, 3, 10, 63, 64, 65, 66, 100, 129, 140})
          EXPECT_EQ(AnswersUnderBound(full, text, caseSensitive, 1000000, depth),
                    AnswersUnderBound(plain, text, caseSensitive, 1000000, depth))
              << what << " " << depth << " deep";
      }
    }
  }
  // Which patterns loop, and which have passes taken without the bookkeeping of each step.
  const struct {
    const char* pattern;
    bool loops, passes, fused = false;
  } cases[] = {
      {"\\{(\\s*[a-z-]+\\s*:\\s*[^;}]*;)+\\s*\\}", true, true, true},
      {"x(\\s*[a-z]+;)+y", true, true},
      {"[ab]x(;\\s*[a-z]+)+;", true, true},
      {"(x;)+y", true, false},     // a literal of several characters inside
      {"([x];)+y", true, true},
      {"(x;|y)+", false, false},   // a choice inside
      {"(x+x;)+", false, false},   // a repeat that is not settled
      {"(x;)*y", false, false},    // the other form of repeat
      {"((x);)+;", true, false},   // a group inside
      {"([a-c]*[a-z]*;)+x", true, true, true},
      {"([0-9]*[a-z]+;)+x", true, true},  // the second must take one: the first's look takes it
  };
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(!program.StraightLoop[0].empty(), c.loops) << c.pattern;
    EXPECT_EQ(std::any_of(program.Straights[0].begin(), program.Straights[0].end(),
                          [](const TREProgram::TStraight& run) { return run.Inner > 0; }),
              c.passes)
        << c.pattern;
    EXPECT_EQ(std::any_of(program.PassSteps[0].begin(), program.PassSteps[0].end(),
                          [](const TREProgram::TPassStep& step) { return step.Fused; }),
              c.fused)
        << c.pattern;
  }
}

namespace {

// The program of pattern with what its first search finds out (its leads, runs and pairs).
TREProgram CompiledWithLeads(const std::string& pattern) {
  TREProgram program;
  int error = 0;
  TRECompile(pattern, TREStyleSheetDialect(), program, error);
  TREComputePairs(program);
  return program;
}

}  // namespace

// A search that looks for nothing but the one to three characters every match begins with goes
// through a loop of its own: the same matches and sections as the search's general loop, and the
// same places and steps counted, so that it reaches its bound at the very same place; over texts
// that hold those characters at their start, their end and behind a zero.
TEST(RegexSearch, SearchByFirstCharactersAloneChangesNoMatchNorBound) {
  const struct {
    const char* pattern;
    bool byFirst;  // with case
  } cases[] = {
      {"\\{(\\s*[a-z-]+\\s*:[^;}]*;)+\\s*\\}", true},
      {"\\{[^}]*\\}", true},
      {"#[0-9a-fA-F]{3,6}", true},
      {"[ab]x*;", true},
      {"[xy]+z", false},    // a leading repeat goes on behind its run
      {"color", false},     // a literal is looked for whole
      {"[a-z]+:", false},   // too many first characters
  };
  const std::string texts[] = {
      "{a:b;} x{ c : d ;}{} #fff #12345678 #ab ax;bxx; b; {e:f;g:h} {",
      "{ {a: b; {x:y;} #0a0b0c} ;; a;b;xzyz x;a",
      std::string("{a:b;}#fff") + '\0' + "{c:d;} #abc ax;",
  };
  for (const auto& c : cases) {
    const TREProgram full = CompiledWithLeads(c.pattern);
    EXPECT_EQ(full.ByFirstChars[0], c.byFirst) << c.pattern;
    TREProgram general = full;
    general.ByFirstChars[0] = general.ByFirstChars[1] = false;
    for (const std::string& text : texts) {
      for (const bool caseSensitive : {true, false}) {
        const std::string what = std::string(c.pattern) + (caseSensitive ? "" : " (any case)") + " over " + text;
        EXPECT_EQ(AllSectionsScanned(full, text, caseSensitive, true), AllSectionsScanned(general, text, caseSensitive, true))
            << what;
        for (long long steps = 0; steps < 400; ++steps)
          EXPECT_EQ(AnswersUnderBound(full, text, caseSensitive, steps), AnswersUnderBound(general, text, caseSensitive, steps))
              << what << " in " << steps << " steps";
      }
    }
  }
}

// Passes of a group built from two runs, the first of whose characters the second takes too (blanks
// before a value, a class inside a wider one, the rest of a "+" before a "*"), in the frames a
// rule's declarations come in, over texts made of pieces of declarations in a fixed random order:
// the passes taken whole, taken step by step and the nodes taken one by one find the same matches
// and sections and reach the same bound of steps at the same place; so do the search by first
// characters alone and the search's general loop.
TEST(RegexSearch, PassesOfOverlappingRunsChangeNoMatchNorBound) {
  const char* const firsts[] = {"\\s*", "[a-c]+", "[0-9]*", "[aA]*", "[^;}]*"};
  const char* const seconds[] = {"[^;}]*", "[a-z]*", "[a-z]+", "[^:;}]*"};
  const char* const ends[] = {";", "[;}]", ";\\s*", ":"};
  const char* const frames[][2] = {{"x(", ")+y"}, {"\\{(\\s*[a-z-]+\\s*:", ")+\\s*\\}"}};
  const char* const pieces[] = {"{a:b;}", "{ c : d ; }", "{a: }", "x a;b;y", "xab;c;y", "x: ;y", "x1a;bz;", "xAb;}",
                                "xa ;", "x ab:c :", "{a:b;c:", "  ", ";", "}", ":", "a", "B", "1", " ", "-", "x", "y", "\r"};
  uint32_t seed = 12345;  // the texts stay the same from run to run
  const auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  std::vector<std::string> texts;
  for (int t = 0; t < 4; ++t) {
    std::string text;
    while (text.size() < 48) text += pieces[next(std::size(pieces))];
    texts.push_back(text);
  }
  for (const auto& frame : frames) {
    for (const char* first : firsts) {
      for (const char* second : seconds) {
        for (const char* end : ends) {
          const std::string pattern = std::string(frame[0]) + first + second + end + frame[1];
          const TREProgram full = CompiledWithLeads(pattern);
          TREProgram stepwise = full, plain = full, general = full;
          for (auto& runs : stepwise.Straights)
            for (auto& run : runs) run.Inner = 0;
          for (auto& at : plain.StraightAt) at.clear();
          general.ByFirstChars[0] = general.ByFirstChars[1] = false;
          for (const std::string& text : texts) {
            for (const bool caseSensitive : {true, false}) {
              const std::string what = pattern + (caseSensitive ? "" : " (any case)") + " over " + text;
              // Past the first bound at which nothing is stopped, every larger one answers the same
              // (a pattern that tries the ways of splitting a value between two runs may not get there).
              for (long long steps = 0; steps < 1000; ++steps) {
                const auto answers = AnswersUnderBound(full, text, caseSensitive, steps);
                EXPECT_EQ(answers, AnswersUnderBound(stepwise, text, caseSensitive, steps)) << what << " in " << steps << " steps";
                EXPECT_EQ(answers, AnswersUnderBound(plain, text, caseSensitive, steps)) << what << " in " << steps << " steps";
                EXPECT_EQ(answers, AnswersUnderBound(general, text, caseSensitive, steps)) << what << " in " << steps << " steps";
                if (answers.back()[0] != -1) break;
              }
            }
          }
        }
      }
    }
  }
}

// A greedy repeat followed by a literal, or by what can begin with one to four characters only
// ("(color|background)"), gives its run back straight to the places that hold one of them (in
// either case without case), rather than one place at a time; and a repeat of "[^...]" that stops
// on few characters finds its end sixteen places at a time. Neither changes a match, a section or
// the steps counted. The runs are long enough to be looked over sixteen places at a time and short
// enough for the places left over; the character wanted stands at the run's first place, its last,
// and the place it stopped on.
TEST(RegexSearch, GivenBackAndScannedRunsChangeNoMatchNorSectionNorBound) {
  const std::string pad(37, 'x');
  const std::string text = "a { color: red; margin : 0 } b{ x:1px;y:2px} {color} {" + pad + "color}\r{color" + pad +
                           "} {" + pad + "COLOR:" + pad + "Color;}\r{" + pad + "} {c" + pad + "} {" + pad + pad +
                           "olor c} aab ab b cc ccc c xcx " + pad + "ab " + pad + "c " + pad + ":: a:b:c:\r" +
                           "{ border: 0; background: red; " + pad + "} {b" + pad + "Background" + pad + "c} {bc" + pad + "}\r";
  const char* const patterns[] = {
      "\\{[^}]*color[^}]*\\}",
      "\\{[^}]*c",           // the literal's character may stand at the run's first place
      "[^}]*\\}",            // or only where the run stopped
      "a*ab",
      "[a-z]+c",             // a run of at least one
      "x{2,}x",              // a counted repeat
      "x{2,40}ab",
      "[^\\r]*:",
      "(b|c)[^ ]*c ",
      "\\{[^}]*(color|c)",
      "[^;}]*;",
      "[^;:}]+:",
      "[^a]*a",
      "[^:; ]*[; ]",
      "[^;:}]*x:",           // runs of classes that stop on two or three characters, given back
      "[^; ]*[a-z]c",
      "\\{[^}]*(color|background)[^}]*\\}",  // what follows begins with two characters (four without case)
      "[^;]*(b|c|x|:)",      // four
      "[^;]*(b|c|x|:|a)",    // five: given back one place at a time
      "[a-z ]+(co|bo)r",
      "[^}]*(Color|b)",      // four without case
      "[^}]*([bc]|x)x",      // a class among them
  };
  for (const std::string& searched : {text, text + "{" + pad + "c" + std::string(1, '\0') + "c}"}) {
    for (const bool caseSensitive : {true, false}) {
      for (const char* pattern : patterns) {
        TREProgram full;
        int error = 0;
        TRECompile(pattern, TREStyleSheetDialect(), full, error);
        TREComputePairs(full);
        TREProgram plain = full;
        plain.BackScans = false;
        plain.RunStops.clear();
        const std::string what = std::string(pattern) + (caseSensitive ? "" : " (any case)");
        const auto expected = AllSectionsScanned(plain, searched, caseSensitive, true);
        EXPECT_EQ(AllSectionsScanned(full, searched, caseSensitive, true), expected) << what;
        for (long long steps = 0; steps < 2000; steps += 13)
          EXPECT_EQ(AnswersUnderBound(full, searched, caseSensitive, steps), AnswersUnderBound(plain, searched, caseSensitive, steps))
              << what << " in " << steps << " steps";
      }
    }
  }
  // Which classes are run over sixteen places at a time.
  const struct {
    const char* pattern;
    bool scanned;
  } cases[] = {{"\\{[^}]*\\}", true}, {"[^;:}]+", true}, {"[^abcd]*", false}, {"[a-z]*", false}, {"[^;]", false}};
  for (const auto& c : cases) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    EXPECT_EQ(!program.RunStops.empty(), c.scanned) << c.pattern;
  }
  // The characters a run is given back to when what follows it is not a literal (with case,
  // without; 0: more than four, one place at a time).
  const struct {
    const char* pattern;
    int withCase, withoutCase;
  } few[] = {
      {"\\{[^}]*(color|background)", 2, 4},
      {"[^;]*(b|c|x|:)", 4, 0},    // seven without case
      {"[^;]*(b|c|x|:|a)", 0, 0},
      {"[^}]*(Color|b)", 2, 4},
      {"[^}]*([bc]|x)x", 3, 4},    // classes as written, a letter of a literal in both cases
  };
  for (const auto& c : few) {
    TREProgram program;
    int error = 0;
    TRECompile(c.pattern, TREStyleSheetDialect(), program, error);
    ASSERT_FALSE(program.Follows.empty()) << c.pattern;
    EXPECT_EQ(program.Follows.front().FewCount[0], c.withCase) << c.pattern;
    EXPECT_EQ(program.Follows.front().FewCount[1], c.withoutCase) << c.pattern;
  }
}

// A choice of two alternatives that each begin by taking a character is looked up by the character
// at hand. The alternative it leaves out is one whose first node fails on that character before a
// step is counted when each is tried in turn, and the one it enters counts the step of its first node
// as before: the search counts the very same steps, so it reaches its bound at the very same place
// (a search that was too complex still is, and the other way round). It nests no deeper: the last
// alternative left is gone on with in place.
TEST(RegexSearch, LookupOfTwoAlternativesCountsTheStepsOfTryingEachInTurn) {
  const std::string text = "{ color: red; background: blue } {b} {c: x} colour col BACKGROUND ab ba aab x\ry\r"
                           "{ Color: 0; margin: 1 } abbabab cb";
  const char* const patterns[] = {
      "\\{[^}]*(color|background)[^}]*\\}",
      "(color|background)",
      "(co|b)[a-z]+",
      "(a|b)+",
      "(a|b)+c",
      "(ab|a)(b|a)",
      "(a|[bc])*x",        // a class
      "(.|\\r)*y",         // any character, or a line end
      "([^{]|\\{)+:",      // a class of all but one
      "x(a|b)|(b|c)a",     // choices of two inside a choice of two
  };
  // The program without its lookups of two alternatives.
  const auto untabled = [](TREProgram program) {
    const uint8_t* code = program.Code.data();
    std::erase_if(program.Alternations, [code](const TREAlternation& alternation) {
      int count = 0;
      for (int b = alternation.Node; b != 0 && code[b] == re::BRANCH; b = re::NextOf(code, b)) ++count;
      return count == 2;
    });
    return program;
  };
  for (const bool caseSensitive : {true, false}) {
    for (const char* pattern : patterns) {
      TREProgram full;
      int error = 0;
      TRECompile(pattern, TREStyleSheetDialect(), full, error);
      TREComputePairs(full);
      const TREProgram tried = untabled(full);
      ASSERT_LT(tried.Alternations.size(), full.Alternations.size()) << pattern;
      const std::string what = std::string(pattern) + (caseSensitive ? "" : " (any case)");
      // Bounds from none up to one that every search stays under, every one at first, then further apart.
      for (long long steps = 0;; steps += 1 + steps / 32) {
        const auto expected = AnswersUnderBound(tried, text, caseSensitive, steps);
        ASSERT_EQ(AnswersUnderBound(full, text, caseSensitive, steps), expected) << what << " in " << steps << " steps";
        if (expected.back().front() != -1) break;
        ASSERT_LT(steps, 100000) << what;
      }
      for (int depth = 0; depth < 60; ++depth) {
        const auto expected = AnswersUnderBound(tried, text, caseSensitive, 1000000, depth);
        if (expected.back().front() != -1) {
          EXPECT_EQ(AnswersUnderBound(full, text, caseSensitive, 1000000, depth), expected) << what << " at depth " << depth;
        }
      }
    }
  }
}

namespace {

// Two pages of memory, the second one neither readable nor writable: a text whose end lies at the
// end of the first one is read past its end at once.
class TGuardedPages {
public:
  TGuardedPages() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (base_) VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old);
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* at = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    if (base_) mprotect(base_ + page_, page_, PROT_NONE);
#endif
  }
  ~TGuardedPages() {
#ifdef _WIN32
    if (base_) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_) munmap(base_, 2 * page_);
#endif
  }
  TGuardedPages(const TGuardedPages&) = delete;
  TGuardedPages& operator=(const TGuardedPages&) = delete;
  // The text with its zero as the first page's last byte.
  const char* Place(const std::string& text) {
    char* at = base_ + page_ - text.size() - 1;
    std::memcpy(at, text.c_str(), text.size() + 1);
    return at;
  }
  bool Made() const { return base_ != nullptr; }

private:
  size_t page_ = 0;
  char* base_ = nullptr;
};

}  // namespace

// The scans that read sixteen places at a time (for a set of literals, a literal, a few first
// characters, the end of a run of a class) never read past the end of a text that ends at the end
// of readable memory, whatever the place of the end in their steps: every match is found, and none
// past the end.
TEST(RegexSearch, ScansReadNothingPastTheTextsEnd) {
  TGuardedPages pages;
  ASSERT_TRUE(pages.Made());
  const char* const patterns[] = {
      "color|margin|padding", "margin-left|padding-top|border-radius", "co|ma", "important",
      "#[0-9a-f]{3,6}",       "\\{[^}]*(color|margin)[^}]*\\}",         "[^;]*;",
  };
  std::string body;
  for (int i = 0; body.size() < 200; ++i) body += i % 2 ? "a { color: #abc; margin: 0 } " : "b{padding:1;important} ";
  for (const char* pattern : patterns) {
    TREProgram program;
    int error = 0;
    TRECompile(pattern, TREStyleSheetDialect(), program, error);
    TREComputePairs(program);
    TREComputePairTable(program);
    for (size_t length = 0; length <= 64; ++length) {
      // What the text ends with: the end of a match, the start of one cut short, or neither.
      for (const std::string& end : {std::string("color"), std::string("margin-lef"), std::string("imp"), std::string(" #ab")}) {
        const std::string text = body.substr(0, length) + end;
        const char* placed = pages.Place(text);
        for (const bool caseSensitive : {true, false}) {
          const auto found = SectionsOverCursor<TREStringCursor>(program, text, caseSensitive, true, [&] {
            TREStringCursor cursor(placed);
            cursor.End = cursor.Start + text.size();
            return cursor;
          });
          EXPECT_EQ(found, AllSections(program, text, caseSensitive, true)) << pattern << " over " << text;
        }
      }
    }
  }
}
