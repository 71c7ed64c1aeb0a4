// Text files in their encodings and UTF-8 characters in the program's strings. Runs on the host and
// under Wine, where the program's manifest makes UTF-8 the active code page; the ANSI bytes used
// here mean the same in Windows-1252 and in Latin-1 (the host's stand-in).
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "classlib/AnsiText.h"

namespace {

const char* Name(TFileEncoding e) {
  switch (e) {
    case TFileEncoding::Plain: return "Plain";
    case TFileEncoding::Legacy: return "Legacy";
    case TFileEncoding::Utf8: return "Utf8";
    case TFileEncoding::Utf8Bom: return "Utf8Bom";
    case TFileEncoding::Raw: return "Raw";
  }
  return "?";
}

TEST(AnsiText, TheProgramsStringsAreUtf8) {
  // The manifest's request is granted under Wine; the host build is UTF-8 anyway.
  EXPECT_TRUE(TextIsUtf8());
  const std::wstring host = L"font-family: 'Z\u00FCrich Grotesk'; content: '\u2192 \u2605 \u65E5\u672C' \U0001F600";
  const std::string text = ToAnsi(host);
  EXPECT_EQ(text, "font-family: 'Z\xC3\xBCrich Grotesk'; content: '\xE2\x86\x92 \xE2\x98\x85 \xE6\x97\xA5\xE6\x9C\xAC' "
                  "\xF0\x9F\x98\x80");
  EXPECT_EQ(FromAnsi(text), host);
}

TEST(AnsiText, EveryFileComesBackByteForByteAndInItsOwnForm) {
  struct Case {
    const char* name;
    std::string bytes;
    TFileEncoding form;
    std::string text;  // the characters as the program holds them
  } cases[] = {
      {"ascii", "a { color: red }\r\n", TFileEncoding::Plain, "a { color: red }\r\n"},
      {"empty", "", TFileEncoding::Plain, ""},
      {"ansi sheet", "a { content: 'caf\xE9 \xA9 \xBD' }", TFileEncoding::Legacy,
       "a { content: 'caf\xC3\xA9 \xC2\xA9 \xC2\xBD' }"},
      {"utf-8 without mark", "p:before { content: '\xE2\x80\x94 \xE6\x97\xA5' }", TFileEncoding::Utf8,
       "p:before { content: '\xE2\x80\x94 \xE6\x97\xA5' }"},
      {"utf-8 with mark", "\xEF\xBB\xBF@charset \"UTF-8\";\r\np { content: '\xE2\x98\x85' }", TFileEncoding::Utf8Bom,
       "@charset \"UTF-8\";\r\np { content: '\xE2\x98\x85' }"},
      {"utf-8 mark only", "\xEF\xBB\xBF", TFileEncoding::Utf8Bom, ""},
      {"four-byte character", "a { content: '\xF0\x9F\x98\x80' }", TFileEncoding::Utf8,
       "a { content: '\xF0\x9F\x98\x80' }"},
      // A mark followed by bytes that are no UTF-8: nothing reads them back unchanged but the bytes.
      {"broken utf-8 after a mark", "\xEF\xBB\xBF" "caf\xE9", TFileEncoding::Raw, "\xEF\xBB\xBF" "caf\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TDecodedText decoded = DecodeFileText(c.bytes);
    EXPECT_STREQ(Name(decoded.Encoding), Name(c.form));
    EXPECT_EQ(decoded.Text, c.text);
    TFileEncoding form = decoded.Encoding;
    EXPECT_EQ(EncodeFileText(decoded.Text, form), c.bytes);
    EXPECT_STREQ(Name(form), Name(c.form));
  }
}

TEST(AnsiText, EveryByteOfAnAnsiFileComesBack) {
  // Also the bytes the ANSI code page leaves undefined: the file goes back as it came.
  std::string bytes = "a { content: '";
  for (int b = 0x80; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  bytes += "' }";
  const TDecodedText decoded = DecodeFileText(bytes);
  EXPECT_TRUE(decoded.Encoding == TFileEncoding::Legacy || decoded.Encoding == TFileEncoding::Raw);
  TFileEncoding form = decoded.Encoding;
  EXPECT_EQ(EncodeFileText(decoded.Text, form), bytes);
  // Read as characters, each byte is one character.
  if (decoded.Encoding == TFileEncoding::Legacy) {
    EXPECT_TRUE(IsValidUtf8(decoded.Text));
  }
}

TEST(AnsiText, TextThatGainedCharactersIsWrittenSoThatNoneIsLost) {
  const std::string e = "\xC3\xA9";               // é: in the ANSI code page
  const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本: not in it
  struct Case {
    const char* name;
    TFileEncoding from;
    std::string text;
    TFileEncoding to;
    std::string bytes;
  } cases[] = {
      {"ascii sheet saying utf-8", TFileEncoding::Plain, "@charset \"utf-8\"; a { content: '" + e + "' }",
       TFileEncoding::Utf8, "@charset \"utf-8\"; a { content: '" + e + "' }"},
      {"ascii sheet, ansi character", TFileEncoding::Plain, "a { content: '" + e + "' }", TFileEncoding::Legacy,
       "a { content: '\xE9' }"},
      {"ascii sheet, character beyond ansi", TFileEncoding::Plain, "a { content: '" + cjk + "' }",
       TFileEncoding::Utf8Bom, "\xEF\xBB\xBF" "a { content: '" + cjk + "' }"},
      {"ansi sheet, character beyond ansi", TFileEncoding::Legacy, "a { content: '" + e + cjk + "' }",
       TFileEncoding::Utf8Bom, "\xEF\xBB\xBF" "a { content: '" + e + cjk + "' }"},
      {"utf-8 sheet stays utf-8", TFileEncoding::Utf8, "a { content: '" + e + "' }", TFileEncoding::Utf8,
       "a { content: '" + e + "' }"},
      {"utf-8 sheet that lost its last character", TFileEncoding::Utf8, "a { }", TFileEncoding::Utf8, "a { }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFileEncoding form = c.from;
    EXPECT_EQ(EncodeFileText(c.text, form), c.bytes);
    EXPECT_STREQ(Name(form), Name(c.to));
  }
}

TEST(AnsiText, OnlyWellFormedUtf8IsTakenForUtf8) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"\xC3\xA9", true},
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\xC3", false},             // cut short
      {"\xA9", false},             // continuation alone
      {"\xC0\x80", false},         // overlong NUL
      {"\xE0\x80\xAF", false},     // overlong
      {"\xED\xA0\x80", false},     // surrogate
      {"\xF4\x90\x80\x80", false}, // past U+10FFFF
      {"\xFF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(AnsiText, ACharacterOfSeveralBytesIsOneStep) {
  // a, 日 (3 bytes), é (2), an emoji (4), a lone continuation byte (a character of its own), b.
  const std::string text = "a\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80\xA9" "b";
  const size_t starts[] = {0, 1, 4, 6, 10, 11, 12};
  size_t at = 0;
  for (size_t i = 1; i < std::size(starts); ++i) {
    at = NextCharStart(text, at);
    EXPECT_EQ(at, starts[i]);
  }
  for (size_t i = std::size(starts) - 1; i > 0; --i) {
    at = PrevCharStart(text, at);
    EXPECT_EQ(at, starts[i - 1]);
  }
  for (size_t p = 0; p <= text.size(); ++p) {
    const bool boundary = std::find(std::begin(starts), std::end(starts), p) != std::end(starts);
    EXPECT_EQ(InsideUtf8Char(text, p), !boundary && p < text.size()) << p;
  }
  size_t length = 0;
  EXPECT_EQ(DecodeUtf8At(text, 1, &length), U'\u65E5');
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(DecodeUtf8At(text, 6, &length), U'\U0001F600');
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(DecodeUtf8At(text, 10, &length), U'\u00A9');
  EXPECT_EQ(length, 1u);
}

TEST(AnsiText, TheCharsetRuleIsReadOnlyAtTheStart) {
  EXPECT_TRUE(DeclaresUtf8Charset("@charset \"UTF-8\";"));
  EXPECT_TRUE(DeclaresUtf8Charset("\xEF\xBB\xBF@charset 'utf-8';"));
  EXPECT_FALSE(DeclaresUtf8Charset("@charset \"iso-8859-1\";"));
  EXPECT_FALSE(DeclaresUtf8Charset("/* x */ @charset \"UTF-8\";"));
  EXPECT_FALSE(DeclaresUtf8Charset("@charset \"UTF-8"));
}

}  // namespace
