// The form of a text file the editor keeps besides its characters: line ends and wide-character marks.
#include <gtest/gtest.h>

#include "editor/MemoClipboard.h"
#include "editor/MemoFile.h"
#include "editor/TextStore.h"

TEST(MemoFileForm, LineBreaksArePairedAsTheStoreDoes) {
  struct Case {
    std::string text, sequence;
    bool uniform;
  } cases[] = {
      {"", "\r\n", true},
      {"a", "\r\n", true},
      {"a\r\nb\r\n", "\r\n", true},
      {"a\nb\n", "\n", true},
      {"a\rb", "\r", true},
      {"a\n\rb\n\r", "\n\r", true},
      {"a\r\n\r\nb", "\r\n", true},  // an empty line between two CR LF
      {"a\n\nb", "\n", true},
      {"a\r\nb\nc", "\r\n", false},
      {"a\nb\r\n", "\n", false},
      {"a\r\r\n", "\r", false},      // CR, then CR LF
  };
  for (const Case& c : cases) {
    const TLineBreakForm form = DetectLineBreaks(c.text);
    EXPECT_EQ(form.Sequence, c.sequence) << testing::PrintToString(c.text);
    EXPECT_EQ(form.Uniform, c.uniform) << testing::PrintToString(c.text);
  }
}

TEST(MemoFileForm, WideCharMarks) {
  EXPECT_TRUE(HasWideCharMark(std::string("\xFF\xFE" "a\0", 4)));
  EXPECT_TRUE(HasWideCharMark(std::string("\xFE\xFF\0a", 4)));
  EXPECT_TRUE(HasWideCharMark(std::string("\0\0\xFE\xFF", 4)));
  EXPECT_FALSE(HasWideCharMark("\xEF\xBB\xBF" "a"));  // UTF-8 is 8-bit text
  EXPECT_FALSE(HasWideCharMark(std::string("a\0b\0", 4)));
  EXPECT_FALSE(HasWideCharMark("\xFF"));
  EXPECT_FALSE(HasWideCharMark(""));
}

TEST(MemoFileForm, ExternalTextWritesEachLineEndAsAsked) {
  TTextStore store;
  store.SetText("ab\r\ncd\nef");
  struct Case {
    int32_t position, count;
    std::string lineBreak, expected;
  } cases[] = {
      {0, 8, "\r\n", "ab\r\ncd\r\nef"},
      {0, 8, "\n", "ab\ncd\nef"},
      {0, 8, "\r", "ab\rcd\ref"},
      {1, 2, "\r\n", "b\r\n"},
      {2, 1, "\n", "\n"},
      {3, 99, "\r\n", "cd\r\nef"},  // clamped to the text
      {-4, 2, "\r\n", "ab"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendExternal(out, store, c.position, c.count, c.lineBreak);
    EXPECT_EQ(out, "x" + c.expected) << c.position << " " << c.count;
  }
}

TEST(MemoFileForm, HtmlFragmentsAreShapedOnlyWhenAsked) {
  const std::string html =
      "Version:0.9\r\nStartHTML:00000097\r\n<html><body>\r\n<!--StartFragment-->a { color: red }<!--EndFragment-->\r\n"
      "</body></html>";
  struct Case {
    uint16_t flags;
    std::string expected;
  } cases[] = {
      {0, html},
      {cpfHtml, html},  // no shaping asked: the whole block, header included
      {cpfHtml | cpfHtmlFromTag, html.substr(html.find('<'))},
      {cpfHtml | cpfHtmlFragment, "a { color: red }"},
      {cpfHtml | cpfHtmlFragment | cpfHtmlAsIs, html},
      {cpfHtmlFragment, html},  // not HTML
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractHtmlFragment(html, c.flags), c.expected) << c.flags;
  // Markers missing or in the wrong order: the text from its first tag.
  EXPECT_EQ(ExtractHtmlFragment("x<b><!--EndFragment-->y<!--StartFragment-->z", cpfHtml | cpfHtmlFragment),
            "<b><!--EndFragment-->y<!--StartFragment-->z");
  EXPECT_EQ(ExtractHtmlFragment("no tags", cpfHtml | cpfHtmlFragment), "no tags");
}
