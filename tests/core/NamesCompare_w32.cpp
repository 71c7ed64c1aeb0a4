// Names with letters beyond ASCII compared without regard to case, under the UTF-8 code page the
// program runs in: the class library's comparison, the rule's declarations and the dictionary.
#include <windows.h>

#include <gtest/gtest.h>

#include "classlib/AnsiText.h"
#include "classlib/SysUtils.h"
#include "core/Containers.h"
#include "core/CssRule.h"

TEST(NamesCompare, LettersBeyondAsciiMatchInEitherCase) {
  ASSERT_TRUE(TextIsUtf8());
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"\xC3\x89" "clat", "\xC3\xA9" "CLAT", true},                   // Éclat / éCLAT
      {"Stra\xC3\x9F" "e", "STRA\xC3\x9F" "E", true},                 // Straße / STRAßE
      {"\xD0\xA1\xD1\x82\xD0\xB8\xD0\xBB\xD1\x8C", "\xD1\x81\xD0\xA2\xD0\x98\xD0\x9B\xD0\xAC", true},  // Стиль / сТИЛЬ
      {"\xC3\xA9", "\xC3\xA8", false},                                // é / è
      {"color", "COLOR", true},
      {"color", "colour", false},
      // Bytes that are no UTF-8 are never the same as other such bytes.
      {"a\xFF", "a\xFE", false},
      {"a\xFF", "A\xFF", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.same);
    EXPECT_EQ(AnsiCompareText(c.a, c.b) == 0, c.same);
    // The order holds both ways round.
    EXPECT_EQ(AnsiCompareText(c.a, c.b), -AnsiCompareText(c.b, c.a));
  }
  // Case counts where it is asked to.
  EXPECT_NE(AnsiCompareStr("\xC3\x89" "clat", "\xC3\xA9" "clat"), 0);
  EXPECT_EQ(AnsiCompareStr("\xC3\xA9" "clat", "\xC3\xA9" "clat"), 0);
  EXPECT_LT(AnsiCompareText("\xC3\xA9" "a", "\xC3\xA9" "b"), 0);
}

TEST(NamesCompare, RuleAndDictionaryFindNamesWithAccentsInAnyCase) {
  ASSERT_TRUE(TextIsUtf8());
  TkqCssRule r;
  r.Add("\xC3\x89" "clat", "1");
  EXPECT_EQ(r.GetValue("\xC3\xA9" "CLAT"), "1");
  EXPECT_EQ(r.GetValue("\xC3\xA8" "clat"), "");

  TCtDictionary d(15);
  int value = 1;
  d.Add("\xC3\x89" "clat", &value);
  void* found = nullptr;
  EXPECT_TRUE(d.Exists("\xC3\xA9" "CLAT", found));
  EXPECT_EQ(found, &value);
  EXPECT_FALSE(d.Exists("\xC3\xA8" "clat", found));
}
