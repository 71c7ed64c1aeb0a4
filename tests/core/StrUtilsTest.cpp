/*
 * Checks the string helpers of core/StrUtils against fixed inputs. They cover 1-based searches
 * with a "?" wildcard and optional case folding, replacements that report their count, and
 * character deletion and counting. They also cover path slashes, a loose numeric test, leading
 * runs and string arrays. Every test calls the helpers directly and compares what comes back, so
 * the tests share nothing.
 */
#include <gtest/gtest.h>

#include "core/StrUtils.h"

TEST(StrUtils, ScanWild) {
  // Positions are 1-based and 0 means not found. For example, "xaxa" searched from 3 skips the "a"
  // at 2 and finds the one at 4.
  struct Case {
    const char *source, *search;
    int start, expected;
  } cases[] = {
      {"Colour", "o?o", 1, 2},   // "?" matches any character
      {"COLOR", "lor", -1, 3},   // negative start ignores case
      {"COLOR", "lor", 1, 0},
      {"abc", "abc", 2, 0},      // does not fit after the start
      {"abc", "abc", 1, 1},
      {"", "a", 1, 0},
      {"a", "", 1, 0},
      {"aaa", "a", 0, 0},        // start 0 finds nothing
      {"xaxa", "a", 3, 4},
      {"[x", "{", -1, 0},        // only letters' case is folded, not "[" against "{"
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScanWild(c.source, c.search, c.start), c.expected) << c.source << " / " << c.search;
}

TEST(StrUtils, ReplaceAll) {
  std::string r;
  // The count comes back as the result, and the rewritten text lands in r, which each call
  // overwrites.
  EXPECT_EQ(ReplaceAll("a-b-c", "-", "--", r, false), 2);
  EXPECT_EQ(r, "a--b--c");
  EXPECT_EQ(ReplaceAll("a-b-c", "x", "y", r, false), 0);
  EXPECT_EQ(r, "a-b-c");
  // Non-overlapping, and the replacement is not searched again.
  EXPECT_EQ(ReplaceAll("aaaa", "aa", "a", r, false), 2);
  EXPECT_EQ(r, "aa");
  EXPECT_EQ(ReplaceAll("Color color", "COLOR", "c", r, true), 2);
  EXPECT_EQ(r, "c c");
  // "?" is a wildcard in the search text.
  EXPECT_EQ(ReplaceAll("cat cut", "c?t", "dog", r, false), 2);
  EXPECT_EQ(r, "dog dog");
  std::string s = "keep";
  // An empty search text replaces nothing and leaves the string as it was.
  EXPECT_EQ(ReplaceAllInPlace(s, "", "x", false), 0);
  EXPECT_EQ(s, "keep");
}

TEST(StrUtils, CharacterRoutines) {
  // The start is 1-based, so from 3 the "b" at 2 is skipped. A start of 0, or one past the end,
  // finds nothing.
  EXPECT_EQ(CharPos('b', "abcb", 1), 2);
  EXPECT_EQ(CharPos('b', "abcb", 3), 4);
  EXPECT_EQ(CharPos('b', "abcb", 5), 0);
  EXPECT_EQ(CharPos('b', "abcb", 0), 0);
  EXPECT_EQ(CharCount("a;b;c", ';'), 2);
  EXPECT_EQ(DeleteChar("a b c", ' '), "abc");
  EXPECT_EQ(DeleteChars("a\tb\r\nc", "\t\r\n"), "abc");
  EXPECT_EQ(DeleteChars("abc", ""), "abc");
  EXPECT_EQ(ReplaceChar("a/b/c", '/', '\\'), "a\\b\\c");
  EXPECT_TRUE(ContainsCharOf("a{b", "{}"));
  EXPECT_FALSE(ContainsCharOf("ab", ""));
  EXPECT_EQ(RepeatString("ab", 3), "ababab");
  EXPECT_EQ(RepeatString("ab", -1), "");
  // Characters 2 to 4 become blanks and the length stays the same. A range running past the end is
  // clipped to it.
  EXPECT_EQ(BlankRange("abcdef", 2, 2), "a   ef");
  EXPECT_EQ(BlankRange("abc", 2, 10), "a  ");
}

// The copy is cut to what fits in both source and destination and never lengthens the destination,
// so an empty destination stays empty.
TEST(StrUtils, CopyIntoStringClipsToBothStrings) {
  std::string dest = "xxxxx";
  CopyIntoString("abc", 2, dest, 10, 4);
  EXPECT_EQ(dest, "xxxbc");
  std::string empty;
  CopyIntoString("abc", 1, empty, 3, 1);
  EXPECT_EQ(empty, "");
}

TEST(StrUtils, TrailingSlashes) {
  // The separator added matches the one the path already uses, and an empty path gets none.
  EXPECT_EQ(AddTrailingSlash("C:\\dir"), "C:\\dir\\");
  EXPECT_EQ(AddTrailingSlash("a/b"), "a/b/");
  EXPECT_EQ(AddTrailingSlash(""), "");
  EXPECT_EQ(AddTrailingSlash("x\\"), "x\\");
  EXPECT_EQ(RemoveTrailingSlash("x/"), "x");
  EXPECT_EQ(RemoveTrailingSlash("x"), "x");
}

TEST(StrUtils, IsNumeric) {
  // Digits and dots in any number pass, with a sign allowed only in front. So "+" alone counts,
  // while "1-2" does not.
  struct Case {
    const char* text;
    bool numeric;
  } cases[] = {{"", false}, {"+", true}, {"-", true}, {"1a", false}, {"1.2.3", true},
               {".5", true}, {"12", true}, {"1-2", false}, {"a1", false}};
  for (const auto& c : cases) EXPECT_EQ(IsNumeric(c.text), c.numeric) << c.text;
}

TEST(StrUtils, MaxLeadingRun) {
  // Only runs at the start of a line count. "a  b" has none at its start, so it gives 0.
  EXPECT_EQ(MaxLeadingRun("  a\r\n    b", ' '), 4);
  EXPECT_EQ(MaxLeadingRun("a\n\t\tb\r\tc", '\t'), 2);
  EXPECT_EQ(MaxLeadingRun("a  b", ' '), 0);
  EXPECT_EQ(MaxLeadingRun("", ' '), 0);
}

TEST(StrUtils, StringArrays) {
  TkqStringArray a = {"Red", "green"};
  // The lookup ignores case, so "RED" finds "Red".
  EXPECT_TRUE(StringArrayContains(a, "RED"));
  EXPECT_FALSE(StringArrayContains(a, "blue"));
  SwapStrings(0, 1, a);
  EXPECT_EQ(a[0], "green");
  TkqStringArray b;
  CopyStringArray(a, b);
  EXPECT_EQ(b, a);
}
