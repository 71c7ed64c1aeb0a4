// A host's UTF-16 text as the program's UTF-8 and back: every unit the host sent comes back, unpaired
// surrogates included; bytes that form no character come back as U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "app/host/HostText.h"

// Each case is checked in both directions, so the conversion must keep every UTF-16 sequence
// intact, even surrogates with no partner; these are written as their own three-byte form instead
// of being replaced.
TEST(HostText, EveryUnitAHostSendsComesBackUnpairedSurrogatesToo) {
  // In the last pair case, only the high surrogate directly followed by a low one joins it into
  // one four-byte character, and the high surrogate before them stays alone.
  struct Case {
    const char* name;
    std::u16string units;
    std::string bytes;
  } cases[] = {
      {"plain", u"color: red", "color: red"},
      {"two and three bytes", u"Z\u00FCrich \u2192", "Z\xC3\xBCrich \xE2\x86\x92"},
      {"a pair is one character", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"a high surrogate alone", u"a\xD800z", "a\xED\xA0\x80z"},
      {"a low surrogate alone", u"a\xDFFFz", "a\xED\xBF\xBFz"},
      {"a high one at the end", u"x\xDBFF", "x\xED\xAF\xBF"},
      {"a low one before a high one", u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},
      {"a pair after a lone high one", u"\xD83D\xD83D\xDE00", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {"NUL", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {"empty", u"", ""},
  };
  for (const Case& c : cases) {
    // The case name is streamed into each expectation, so a failure names its case.
    EXPECT_EQ(HostUtf16ToUtf8(c.units), c.bytes) << c.name;
    EXPECT_EQ(HostUtf8ToUtf16(c.bytes), c.units) << c.name;
  }
}

// Only bytes-to-units is tested here, because these inputs cannot round-trip. A cut sequence or an
// overlong form gives one U+FFFD per byte, and a lead byte ED with a next byte below the surrogate
// range still decodes as a normal character.
TEST(HostText, BytesThatFormNoCharacterComeBackAsReplacementCharacters) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"a Latin-1 byte", "caf\xE9", u"caf\uFFFD"},
      {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
      {"a cut surrogate", "a\xED\xA0", u"a\uFFFD\uFFFD"},
      {"an overlong form", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"ED below the surrogates is a character", "\xED\x9F\xBF", u"\uD7FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostUtf8ToUtf16(c.bytes), c.units) << c.name;
}
