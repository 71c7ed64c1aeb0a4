// The search object: options, expression and plain-text searches, escaping and deleting matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RegexObj.h"

namespace {

TEST(RegexObj, DefaultOptionsAndOptionChanges) {
  TkqRegexObj r;
  EXPECT_EQ(r.Options(), 11);
  EXPECT_TRUE(r.Parser().Greedy);
  EXPECT_TRUE(r.Parser().CaseSensitive);
  r.SetOptions(roForward);
  EXPECT_FALSE(r.Parser().Greedy);
  EXPECT_FALSE(r.Parser().CaseSensitive);

  // Leaving plain-text mode compiles the pattern stored in it.
  r.SetOptions(roPlainText | roForward);
  EXPECT_TRUE(r.SetPattern("[z-a]"));
  EXPECT_THROW(r.SetOptions(roDefault), ERegExprError);
  r.SetOptions(roPlainText | roForward);
  r.SetPattern("a+b");
  r.SetOptions(roDefault);
  int len = 0;
  EXPECT_EQ(r.Search("xaab", 1, len), 2);
  EXPECT_EQ(len, 3);
}

TEST(RegexObj, ExpressionSearch) {
  auto r = CreateRegexObj("[Uu][Rr][Ll]\\([^\\)]*\\)", roDefault);
  int len = -7;
  EXPECT_EQ(r->Search("url(a.png)", 1, len), 1);
  EXPECT_EQ(len, 10);
  EXPECT_EQ(r->Search("a: URL(b.gif) x", 1, len), 4);
  EXPECT_EQ(len, 10);
  len = -7;
  EXPECT_LT(r->Search("no link here", 1, len), 1);
  EXPECT_EQ(len, -7);  // untouched when nothing is found
  EXPECT_LT(r->Search("url(a)", 2, len), 1);

  auto back = CreateRegexObj("ab", roGreedy | roCaseSensitive);
  EXPECT_EQ(back->Search("ab ab", 6, len), 4);
  EXPECT_EQ(back->Search("ab ab", 3, len), 1);

  auto nocase = CreateRegexObj("color", roGreedy | roForward);
  EXPECT_EQ(nocase->Search("x COLOR", 1, len), 3);

  EXPECT_THROW(CreateRegexObj("a**", roDefault), ERegExprError);
}

TEST(RegexObj, MatchWhole) {
  auto r = CreateRegexObj("([\\+\\-]?[\\.]?[0-9]+[\\.]?[0-9]*(pt|in|pc|mm|cm|px|em|ex))|0", roDefault);
  EXPECT_TRUE(r->MatchWhole("12px"));
  EXPECT_TRUE(r->MatchWhole("-1.5em"));
  EXPECT_TRUE(r->MatchWhole("0"));
  EXPECT_FALSE(r->MatchWhole("12"));
  EXPECT_FALSE(r->MatchWhole("12pxx"));
  EXPECT_FALSE(r->MatchWhole(std::string("12px\0", 5)));
}

TEST(RegexObj, EscapedTextMatchesItself) {
  const char* texts[] = {
      "a.b", "(x)*+?[y]{z}|^", "price: $5 \"quoted\"", "back\\slash, comma-dash", "tab\there",
      "a$b$",
  };
  for (const char* t : texts) {
    std::string pattern = t;
    EscapeRegexText(pattern);
    auto r = CreateRegexObj(pattern, roDefault);
    EXPECT_TRUE(r->MatchWhole(t)) << t << " as " << pattern;
  }
  std::string s = "a.b";
  EscapeRegexText(s);
  EXPECT_EQ(s, "a\\.b");
  s = "x$";
  EscapeRegexText(s);
  EXPECT_EQ(s, "x\\$");
  s = "";
  EscapeRegexText(s);
  EXPECT_EQ(s, "");
}

TEST(RegexObj, EscapedLineBreaksMatchAnyLineBreak) {
  const char* breaks[] = {"\r\n", "\n\r", "\r", "\n"};
  for (const char* written : breaks) {
    std::string pattern = std::string("x") + written + "y";
    EscapeRegexText(pattern);
    EXPECT_EQ(pattern, "(x(\\n\\r?|\\r\\n?)y)");
    auto r = CreateRegexObj(pattern, roDefault);
    for (const char* found : breaks) {
      int len = 0;
      std::string text = std::string("x") + found + "y";
      EXPECT_EQ(r->Search(text, 1, len), 1) << "written " << (int)written[0];
      EXPECT_EQ(len, static_cast<int>(text.size()));
    }
    // A line break is never nothing.
    int len = 0;
    EXPECT_LT(r->Search("xy", 1, len), 1);
  }
  // A run of breaks is one repeat: two breaks are two to four line-break characters.
  std::string two = "a\r\n\nb";
  EscapeRegexText(two);
  EXPECT_EQ(two, "(a[\\r\\n]{2,4}b)");
  auto r = CreateRegexObj(two, roDefault);
  EXPECT_TRUE(r->MatchWhole("a\r\n\r\nb"));
  EXPECT_TRUE(r->MatchWhole("a\n\nb"));
  EXPECT_FALSE(r->MatchWhole("a\r\n\r\n\r\nb"));
}

// Dozens of line breaks around a "|" made a pattern whose matcher ran out of steps before it found
// the text it was made from; a search that passes similar text first must still reach the text.
TEST(RegexObj, EscapedTextWithManyLineBreaksIsFound) {
  const std::string selected = std::string(30, '\n') + "|" + std::string(30, '\n') + "x";
  std::string pattern = selected;
  EscapeRegexText(pattern);
  for (uint8_t options : {roDefault, uint8_t(roCaseSensitive | roForward)}) {
    auto r = CreateRegexObj(pattern, options);
    int len = 0;
    EXPECT_EQ(r->Search(selected, 1, len), 1);
    EXPECT_EQ(len, static_cast<int>(selected.size()));
    const std::string decoy = std::string(30, '\n') + "|" + std::string(30, '\n') + "y ";
    EXPECT_EQ(r->Search(decoy + selected, 1, len), static_cast<int>(decoy.size()) + 1);
  }
  // More lines than a match can record sections for outside a group.
  std::string lines;
  for (int i = 0; i < 150; ++i) lines += "p\r\n";
  std::string many = lines;
  EscapeRegexText(many);
  auto r = CreateRegexObj(many, roDefault);
  int len = 0;
  EXPECT_EQ(r->Search("x" + lines, 1, len), 2);
  EXPECT_EQ(len, static_cast<int>(lines.size()));
}

TEST(RegexObj, DeleteAllMatches) {
  std::string sheet = "@import url(a.css);\n@import \"b.css\";\nh1 { color: red }";
  EXPECT_TRUE(DeleteAllMatches(sheet, "@[Ii][Mm][Pp][Oo][Rr][Tt][^\\;]*\\;", roCaseSensitive | roForward));
  EXPECT_EQ(sheet, "\n\nh1 { color: red }");

  std::string plain = "h1 { color: red }";
  EXPECT_FALSE(DeleteAllMatches(plain, "@[Mm][Ee][Dd][Ii][Aa][^\\{]*\\{", roCaseSensitive | roForward));
  EXPECT_EQ(plain, "h1 { color: red }");
}

// A sheet being typed: an unfinished at-rule must neither hang nor delete anything.
TEST(RegexObj, DeleteAllMatchesStopsOnUnfinishedAndEmptyMatches) {
  std::string typing = "h1 {} @import url(x.css";
  EXPECT_FALSE(DeleteAllMatches(typing, "@[Ii][Mm][Pp][Oo][Rr][Tt][^\\;]*\\;", roCaseSensitive | roForward));
  EXPECT_EQ(typing, "h1 {} @import url(x.css");

  std::string media = "@media screen";
  EXPECT_FALSE(DeleteAllMatches(media, "@[Mm][Ee][Dd][Ii][Aa][^\\{]*\\{", roCaseSensitive | roForward));

  std::string any = "abc";
  EXPECT_FALSE(DeleteAllMatches(any, "x?", roDefault));
  EXPECT_EQ(any, "abc");
}

struct PlainCase {
  const char* pattern;
  const char* text;
  uint8_t options;
  int start;
  int expected;  // 1-based position, 0 for none
};

TEST(RegexObj, PlainTextSearch) {
  const uint8_t F = roPlainText | roForward, B = roPlainText, C = roCaseSensitive, W = roWholeWords;
  const PlainCase cases[] = {
      {"Color", "a COLOR b", F, 1, 3},
      {"Color", "a COLOR b", F | C, 1, 0},
      {"Color", "a Color b", F | C, 1, 3},
      {"or", "color", F | W, 1, 0},
      {"or", "a or b", F | W, 1, 3},
      {"or", "color or", F | W, 1, 7},
      {"or", "or", F | W, 1, 1},
      {"ab", "ab", F, 1, 1},                // a hit that ends on the last character
      {"abc", "ab", F, 1, 0},
      {"needle", "haystack with a needle in it", F | C, 1, 17},
      {"aab", "aaab", F | C, 1, 2},
      {"abcab", "xabcabcab", F | C, 1, 2},
      {"ab", "ab ab ab", F, 2, 4},
      {"ab", "ab ab ab", B, 8, 7},          // backward from the end finds the last one
      {"ab", "ab ab ab", B, 6, 4},
      {"AB", "ab ab ab", B | C, 8, 0},
      {"or", "or color", B | W, 8, 1},
      {"abcab", "xabcabcab", B | C, 9, 5},
      {"", "abc", F, 1, 0},
  };
  for (const auto& c : cases) {
    TkqRegexObj r;
    r.SetOptions(c.options);
    r.SetPattern(c.pattern);
    int len = -1;
    const int pos = r.Search(c.text, c.start, len);
    EXPECT_EQ(pos < 1 ? 0 : pos, c.expected) << c.pattern << " in " << c.text;
    if (c.expected > 0) {
      EXPECT_EQ(len, static_cast<int>(std::string(c.pattern).size()));
    }
  }
}

// Every occurrence is found by stepping through the text, whichever way and case.
TEST(RegexObj, PlainTextSearchAgreesWithNaiveScan) {
  const std::string text = "Abracadabra, ABRA cadabra! abrAcad abra";
  const char* patterns[] = {"abra", "a", "cad", "ra c", "Abra"};
  for (const char* p : patterns) {
    for (bool cs : {true, false}) {
      TkqRegexObj r;
      r.SetOptions(static_cast<uint8_t>(roPlainText | roForward | (cs ? roCaseSensitive : 0)));
      r.SetPattern(p);
      std::string hay = text, needle = p;
      if (!cs)
        for (auto* s : {&hay, &needle})
          for (char& ch : *s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      int start = 1, len = 0;
      for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) {
        const int pos = r.Search(text, start, len);
        ASSERT_EQ(pos, static_cast<int>(at) + 1) << p << (cs ? " case" : " nocase");
        start = pos + 1;
      }
      EXPECT_LT(r.Search(text, start, len), 1);
    }
  }
}

}  // namespace

namespace {

// Finding every match by searching on from the end of the last one: a pattern that gives up on
// some stretch of the text says so instead of reporting that nothing more is there.
TEST(RegexObj, FindAllReportsAPatternTooComplexForTheText) {
  auto r = CreateRegexObj("(a+)+b", roDefault);
  const std::string text = "ab aab " + std::string(40, 'a') + " ab";
  int start = 1, length = 0;
  EXPECT_EQ(r->Search(text, start, length), 1);
  start += length;
  EXPECT_EQ(r->Search(text, start, length), 4);
  start = 4 + length;
  try {
    r->Search(text, start, length);
    ADD_FAILURE() << "the search reported no error";
  } catch (const ERegExprError& e) {
    EXPECT_EQ(e.Kind, TREErrorKind::SearchTooComplex);
    EXPECT_EQ(e.Message(), "The pattern is too complex to search this text");
  }
  // The same object searches on elsewhere as before.
  EXPECT_EQ(r->Search(text, static_cast<int>(text.size()) - 1, length), static_cast<int>(text.size()) - 1);
}

// The search object takes the text's length from the string: a search that starts deep inside a long
// text and finds nothing, or finds the last match, is as right as one from the start.
TEST(RegexObj, SearchesFromAnyStartOfALongText) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "a { color: red !important; margin: 0 }\n";
  const size_t per = text.size() / 2000;
  for (uint8_t options : {roDefault, static_cast<uint8_t>(roPlainText | roForward | roCaseSensitive)}) {
    auto r = CreateRegexObj("important", options);
    int start = 1, length = 0, count = 0, at;
    while ((at = r->Search(text, start, length)) > 0) {
      EXPECT_EQ(static_cast<size_t>(at - 1) % per, std::string("a { color: red !").size());
      ++count;
      start = at + length;
    }
    EXPECT_EQ(count, 2000);
    EXPECT_LT(r->Search(text, static_cast<int>(text.size()) + 1, length), 1);
  }
}

}  // namespace

namespace {

// The text ends at its first zero, in both modes and both directions: nothing behind it is found.
TEST(RegexObj, TheTextEndsAtItsFirstZero) {
  const std::string text("x\0ab", 4);
  struct Case {
    uint8_t options;
    int start;
  };
  const Case cases[] = {
      {roPlainText | roForward, 1}, {roPlainText | roForward, 3}, {roPlainText, 4},
      {roDefault, 1},               {roDefault, 3},               {roGreedy | roCaseSensitive, 4},
  };
  for (const Case& c : cases) {
    auto r = CreateRegexObj("ab", c.options);
    int length = -1;
    EXPECT_LT(r->Search(text, c.start, length), 1) << int(c.options) << " from " << c.start;
    EXPECT_EQ(length, -1);
    // Before the zero it is found as ever.
    EXPECT_EQ(r->Search(std::string("ab\0ab", 5), c.options & roForward ? 1 : 2, length), 1) << int(c.options);
  }
}

// One object searching long texts one after another (the end of a long text is remembered between
// searches): each text ends at its own first zero, whether it is a new string, the same string
// grown or cut, or one of the same length with its zero elsewhere.
TEST(RegexObj, EachLongTextEndsAtItsOwnFirstZero) {
  std::string body;
  for (int i = 0; i < 3000; ++i) body += "p { color: red }\n";  // 51 KB and more below
  const std::string tail = "b { color: #abc }\n";
  for (uint8_t options : {roDefault, static_cast<uint8_t>(roPlainText | roForward | roCaseSensitive)}) {
    auto r = CreateRegexObj("#abc", options);
    int length = 0;
    std::string text = body + body + tail;
    const int found = static_cast<int>(text.size() - tail.size()) + 12;
    EXPECT_EQ(r->Search(text, 1, length), found) << int(options);
    // A zero before the match, put in place: the text is shorter for the matcher.
    std::string cut = text;
    cut[100] = '\0';
    EXPECT_LT(r->Search(cut, 1, length), 1) << int(options);
    EXPECT_LT(r->Search(cut, 200, length), 1) << int(options);
    // The same length with the zero after the match, then without a zero.
    cut[100] = 'p';
    cut[cut.size() - 2] = '\0';
    EXPECT_EQ(r->Search(cut, 1, length), found) << int(options);
    cut[cut.size() - 2] = '}';
    EXPECT_EQ(r->Search(cut, 200, length), found) << int(options);
    // The string grown and cut again around a match, searched from match to match.
    text += std::string(1, '\0') + tail;
    int count = 0;
    for (int at = 1, hit; (hit = r->Search(text, at, length)) > 0; at = hit + length) ++count;
    EXPECT_EQ(count, 1) << int(options);
    EXPECT_TRUE(DeleteAllMatches(text, "#abc", options));
    EXPECT_EQ(text.find("#abc"), text.rfind("#abc")) << int(options);  // the one behind the zero stays
    EXPECT_NE(text.find("#abc"), std::string::npos) << int(options);
  }
}

// The first zero is found wherever it stands: on either side of each sixteen places the end is looked
// for at a time, in the last few places (looked at one by one) and in a short text and a long one
// (whose end is remembered); a text without one ends at its length.
TEST(RegexObj, TheFirstZeroEndsTheTextWhereverItStands) {
  for (const size_t size : {size_t{40}, size_t{70000}}) {
    std::vector<size_t> zeros = {0, 1, 14, 15, 16, 17, 31, 32, 33};
    for (size_t back = 1; back <= 17; ++back) zeros.push_back(size - back);
    for (const uint8_t options : {roDefault, static_cast<uint8_t>(roPlainText | roForward | roCaseSensitive)}) {
      for (const size_t zero : zeros) {
        // A "y" right before the zero is found; one at the end, behind it, is not.
        std::string text(size, 'x');
        text[size - 1] = 'y';
        text[zero] = '\0';
        auto r = CreateRegexObj("y", options);
        int length = 0;
        EXPECT_LT(r->Search(text, 1, length), 1) << size << ", zero at " << zero << ", " << int(options);
        if (zero > 0) {
          text[zero - 1] = 'y';
          EXPECT_EQ(r->Search(text, 1, length), static_cast<int>(zero)) << size << ", zero at " << zero;
        }
      }
      std::string whole(size, 'x');
      whole[size - 1] = 'y';
      auto r = CreateRegexObj("y", options);
      int length = 0;
      EXPECT_EQ(r->Search(whole, 1, length), static_cast<int>(size)) << size << ", " << int(options);
    }
  }
}

// A pattern of many groups over a long text: a match, not an error out of the search.
TEST(RegexObj, ManyGroupsOverALongTextMatch) {
  std::string pattern;
  for (int i = 0; i < 300; ++i) pattern += "(a)";
  auto r = CreateRegexObj(pattern, roDefault);
  int length = 0;
  EXPECT_EQ(r->Search("x" + std::string(300, 'a'), 1, length), 2);
  EXPECT_EQ(length, 300);
  EXPECT_LT(r->Search(std::string(299, 'a'), 1, length), 1);
  EXPECT_TRUE(r->MatchWhole(std::string(300, 'a')));
}

}  // namespace
