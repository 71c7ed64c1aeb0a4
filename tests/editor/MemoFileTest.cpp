// The form of a text file the editor keeps besides its characters: line ends and wide-character marks;
// and what tells a second reading of a file from its first.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Digest.h"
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

TEST(MemoFileReading, EveryChangedByteOrLengthGivesAnotherDigest) {
  // Lengths on both sides of the 32-byte stripes and the 8-byte words, each byte changed in turn:
  // the lanes, the words after them and the last bytes all count.
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('a' + i * 7 % 26);
  std::set<uint64_t> seen;
  for (size_t length = 0; length <= text.size(); ++length) {
    const std::string base = text.substr(0, length);
    EXPECT_TRUE(seen.insert(DigestBytes(base)).second) << "length " << length;
    for (size_t at = 0; at < length; ++at)
      for (const char by : {'\0', 'A', static_cast<char>(base[at] ^ 1)}) {
        std::string changed = base;
        changed[at] = by;
        if (changed != base) {
          EXPECT_NE(DigestBytes(changed), DigestBytes(base)) << "length " << length << ", byte " << at;
        }
      }
  }
  // The same words in other places: two lanes exchanged, two lines exchanged.
  const std::string lanes = "0123456789abcdefghijklmnopqrstuv";
  EXPECT_NE(DigestBytes(lanes), DigestBytes(lanes.substr(8, 8) + lanes.substr(0, 8) + lanes.substr(16)));
  EXPECT_NE(DigestBytes("a { color: red }\r\nb { color: tan }\r\n"),
            DigestBytes("b { color: tan }\r\na { color: red }\r\n"));
  EXPECT_EQ(DigestBytes(text), DigestBytes(std::string(text)));
}

TEST(MemoFileReading, ASecondReadingIsTheSameOnlyWhenEveryPieceIs) {
  const std::vector<std::string> first = {"a { color: red }\r\n", "b { color: blue }\r\n", "c {}"};
  const auto record = [&] {
    TReadingRecord r;
    for (const std::string& piece : first) r.Add(piece);
    return r;
  };
  struct Case {
    const char* name;
    std::vector<std::string> second;
    bool same;
    size_t firstDifferent;  // the piece Same first refuses (the count when none is)
  } cases[] = {
      {"the same", first, true, 3},
      {"other characters, same lengths", {"a { color: red }\r\n", "b { color: gray }\r\n", "c {}"}, false, 1},
      {"the last piece other", {"a { color: red }\r\n", "b { color: blue }\r\n", "d {}"}, false, 2},
      {"a piece shorter", {"a { color: red }\r\n", "b { color: blue }\r", "\nc {}"}, false, 1},
      {"a piece fewer", {"a { color: red }\r\n", "b { color: blue }\r\n"}, false, 2},
      {"a piece more", {"a { color: red }\r\n", "b { color: blue }\r\n", "c {}", "d"}, false, 3},
      {"nothing", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TReadingRecord r = record();
    for (size_t i = 0; i < c.second.size(); ++i) EXPECT_EQ(r.Same(c.second[i]), i < c.firstDifferent) << "piece " << i;
    EXPECT_EQ(r.Complete(), c.same);
    std::string whole;
    for (const std::string& piece : c.second) whole += piece;
    // Read whole the second time, only what the pieces made together counts, not where they ended.
    EXPECT_EQ(record().SameWhole(whole), whole == first[0] + first[1] + first[2]);
  }
  // A piece that differs refuses the ones after it too, the same as they are.
  TReadingRecord r = record();
  EXPECT_FALSE(r.Same("a { color: tan }\r\n"));
  EXPECT_FALSE(r.Same(first[1]));
  EXPECT_FALSE(r.Same(first[2]));
  EXPECT_FALSE(r.Complete());
  EXPECT_TRUE(TReadingRecord().SameWhole(""));
  EXPECT_FALSE(TReadingRecord().SameWhole("a"));
}
