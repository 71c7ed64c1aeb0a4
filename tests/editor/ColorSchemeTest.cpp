/*
 * Tests how colour-scheme text rewrites a parser's style table. GetSchemeValue finds "key=" by
 * plain substring search and reads up to the next ";". ApplyColorScheme splits entries on "|",
 * finds the style number under e, and rewrites the style from f, b, df, db and s. Entries with bad
 * style numbers are skipped, and the preset list and the loaded style-sheet scheme are checked
 * against known styles.
 */
#include <gtest/gtest.h>

#include "editor/ColorScheme.h"
#include "editor/SchemeBuilder.h"

TEST(ColorScheme, GetSchemeValueFindsTheFirstKey) {
  struct Case {
    const char* entry;
    const char* key;
    const char* value;
  } cases[] = {
      {"e=13;f=255;b=16777215;db=1;s=u;", "e", "13"},
      {"e=13;f=255;b=16777215;db=1;s=u;", "b", "16777215"},
      {"e=13;f=255;b=16777215;db=1;s=u;", "db", "1"},
      {"e=13;f=255;b=16777215;db=1;s=u;", "df", ""},
      {"e=13;s=bi", "s", "bi"},  // to the end of the entry
      {"e=1;df=1;f=5;", "f", "1"},  // plain search: "f=" inside "df="
      {"", "e", ""},
  };
  for (const Case& c : cases) {
    // The value starts out stale, so each case shows that a missing key overwrites it with "".
    std::string value = "stale";
    GetSchemeValue(c.entry, c.key, value);
    EXPECT_EQ(value, c.value) << c.entry << " / " << c.key;
  }
}

TEST(ColorScheme, EntriesRewriteTheirStyles) {
  TkqStyleMemoParser parser(nullptr);
  TSM_Settings& settings = parser.Settings();
  TSM_Style seed;
  seed.Background = 0x123456;
  seed.FontStyle = sfsBold;
  seed.UseDefaultForeground = 1;
  seed.UseDefaultBackground = 1;
  seed.Defined = 1;
  // Styles 5, 7 and 9 start with a known background, bold text and both use-default flags set, so
  // the test can see which fields an entry changes.
  for (int style : {5, 7, 9}) settings.SetStyle(style, seed);

  // An entry counts only when a "|" ends it. One without s clears the font style, missing df or db
  // become 0, and a b that is not a number becomes 0. A missing b leaves the old background.
  parser.ApplyColorScheme("e=5;f=255;|e=7;f=1;b=2;df=1;db=1;s=ubi;|e=9;f=3;b=junk;|e=7;f=99;");
  const TSM_Style& s5 = settings.GetStyle(5);
  EXPECT_EQ(s5.Foreground, 255);
  EXPECT_EQ(s5.Background, 0x123456);  // not given: unchanged
  EXPECT_EQ(s5.FontStyle, 0);
  EXPECT_EQ(s5.UseDefaultForeground, 0);
  EXPECT_EQ(s5.UseDefaultBackground, 0);
  const TSM_Style& s7 = settings.GetStyle(7);
  EXPECT_EQ(s7.Foreground, 1);  // the last entry has no "|" and is ignored
  EXPECT_EQ(s7.Background, 2);
  EXPECT_EQ(s7.FontStyle, sfsBold | sfsItalic | sfsUnderline);
  EXPECT_EQ(s7.UseDefaultForeground, 1);
  EXPECT_EQ(s7.UseDefaultBackground, 1);
  EXPECT_EQ(settings.GetStyle(9).Background, 0);  // not a number
}

TEST(ColorScheme, BadStyleNumbersAreSkipped) {
  TkqStyleMemoParser parser(nullptr);
  TSM_Settings& settings = parser.Settings();
  const TSM_Style before0 = settings.GetStyle(0);
  const TSM_Style before255 = settings.GetStyle(255);
  // Numbers past the style table, negative ones, overlong ones and entries without one.
  parser.ApplyColorScheme("e=256;f=1;|e=-1;f=1;|e=99999999999;f=1;|f=1;|e=;f=1;|e=4096;f=1;|");
  EXPECT_EQ(settings.GetStyle(0).Foreground, before0.Foreground);
  EXPECT_EQ(settings.GetStyle(255).Foreground, before255.Foreground);
  parser.ApplyColorScheme("e=255;f=77;|");
  EXPECT_EQ(settings.GetStyle(255).Foreground, 77);
  // Text that is no number at all names style 0.
  parser.ApplyColorScheme("e=x;f=66;|");
  EXPECT_EQ(settings.GetStyle(0).Foreground, 66);
  // The empty string changes nothing.
  const TSM_Style before = settings.GetStyle(255);
  parser.ApplyColorScheme("");
  EXPECT_EQ(settings.GetStyle(255).Foreground, before.Foreground);
}

TEST(ColorScheme, PresetsCoverTheirStyles) {
  // The presets are indexed in order, with Default at 0, Midnight at 1 and Charcoal at 3.
  const auto& schemes = StyleMemoColorSchemes();
  EXPECT_EQ(schemes[0].Name, "Default");
  EXPECT_EQ(schemes[3].Name, "Charcoal");
  TkqStyleMemoParser parser(nullptr);
  parser.ApplyColorScheme(schemes[0].Scheme);
  const TSM_Style& link = parser.Settings().GetStyle(13);
  EXPECT_EQ(link.Foreground, 255);
  EXPECT_EQ(link.FontStyle, sfsUnderline);
  EXPECT_EQ(link.UseDefaultBackground, 1);
  EXPECT_EQ(parser.Settings().GetStyle(35).FontStyle, sfsBold | sfsItalic);
  EXPECT_EQ(parser.Settings().GetStyle(42).Background, 0xFFFFFF);
  parser.ApplyColorScheme(schemes[1].Scheme);  // Midnight: white on black
  EXPECT_EQ(parser.Settings().GetStyle(0).Foreground, 0xFFFFFF);
  EXPECT_EQ(parser.Settings().GetStyle(0).Background, 0);
}

TEST(ColorScheme, AppliedToTheLoadedStyleSheetScheme) {
  TkqStyleMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  // The test expects the selector token's style number to be 14 after LoadStyleSheetScheme.
  // Applying an entry to it also marks the style as defined.
  parser.ApplyColorScheme("e=14;f=65280;b=0;s=i;|");
  const TSM_Style& selectors = parser.Settings().GetStyle(parser.Settings().TokenStyle(ctkSelector));
  EXPECT_EQ(selectors.Foreground, 65280);
  EXPECT_EQ(selectors.FontStyle, sfsItalic);
  EXPECT_EQ(selectors.Defined, 1);
}
