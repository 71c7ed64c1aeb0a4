/*
 * Tests the SMStreams primitives. Each write helper lays its value out little-endian with no
 * padding into a TMemoryStream, and the matching read helper returns that value and moves the
 * position past it. Tests write through the helpers, compare the raw bytes and rewind with
 * SetPosition(0) before reading, since reads start at the current position. Further cases cover
 * the 256-bit set layout, cutting of long short strings, EReadError on short input or impossible
 * lengths, ASCII-only case folding and the message of a refused Assign.
 */
#include <gtest/gtest.h>

#include "classlib/StringList.h"
#include "editor/SMStreams.h"

namespace {
// Copies out everything written so far, for comparison with a hand-built vector.
std::vector<uint8_t> SMStreamsBytes(const TMemoryStream& s) { return s.Bytes(); }

// Writes the raw bytes and rewinds, so the reader under test starts at the first byte.
void Fill(TMemoryStream& s, const std::vector<uint8_t>& bytes) {
  s.Write(bytes.data(), static_cast<long long>(bytes.size()));
  s.SetPosition(0);
}
}  // namespace

TEST(SMStreams, PrimitivesWriteLittleEndianWithoutPadding) {
  TMemoryStream s;
  StreamWriteByte(s, 0xAB);
  StreamWriteWord(s, 0x1234);
  StreamWriteInteger(s, -2);
  StreamWriteFlags(s, 0xFFFFFFFF);  // only the low seven bits survive
  StreamWriteShortStr(s, "ab");
  StreamWriteLongStr(s, "xyz");
  StreamWriteShortStr(s, "");
  StreamWriteLongStr(s, "");
  // Traced layout: AB; word 34 12; -2 as FE FF FF FF; flags as four bytes 7F 00 00 00; short
  // string as a length byte 2 then its chars; long string as a four-byte length 3 then its chars;
  // an empty short string as one zero byte; an empty long string as four zero bytes. That is 26
  // bytes in all.
  std::vector<uint8_t> expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0,
                                   2,    'a',  'b',  3,    0,    0,    0,    'x',  'y', 'z', 0,
                                   0,    0,    0,    0};
  EXPECT_EQ(SMStreamsBytes(s), expected);

  s.SetPosition(0);
  EXPECT_EQ(StreamReadByte(s), 0xAB);
  EXPECT_EQ(StreamReadWord(s), 0x1234);
  EXPECT_EQ(StreamReadInteger(s), -2);
  EXPECT_EQ(StreamReadFlags(s), 0x7Fu);
  EXPECT_EQ(StreamReadShortStr(s), "ab");
  EXPECT_EQ(StreamReadLongStr(s), "xyz");
  EXPECT_EQ(StreamReadShortStr(s), "");
  EXPECT_EQ(StreamReadLongStr(s), "");
  // Nothing is left over, so each reader took exactly as many bytes as its writer wrote.
  EXPECT_EQ(s.Remaining(), 0);
}

TEST(SMStreams, SetLayoutIsLowBitFirst) {
  // Member m goes to bit m%8 of byte m/8: 0 gives byte 0 = 0x01, 9 gives byte 1 = 0x02, and 255
  // gives byte 31 = 0x80.
  TSet256 set = TSet256::Of({0, 9, 255});
  TMemoryStream s;
  StreamWriteSet(s, set);
  ASSERT_EQ(s.Size(), 32);
  EXPECT_EQ(s.Bytes()[0], 0x01);
  EXPECT_EQ(s.Bytes()[1], 0x02);
  EXPECT_EQ(s.Bytes()[31], 0x80);
  s.SetPosition(0);
  EXPECT_EQ(StreamReadSet(s), set);
  // Meets is true when the two sets share a member: {9} shares 9, while {8, 10} shares none.
  EXPECT_TRUE(set.Meets(TSet256::Of({9})));
  EXPECT_FALSE(set.Meets(TSet256::Of({8, 10})));
}

TEST(SMStreams, ShortStringLongerThan255IsCutNotCorrupted) {
  TMemoryStream s;
  // The length fits in one byte, so 300 chars are cut to 255. The byte 7 read back after them
  // shows that none of the other 45 chars were written.
  StreamWriteShortStr(s, std::string(300, 'q'));
  StreamWriteByte(s, 7);
  s.SetPosition(0);
  EXPECT_EQ(StreamReadShortStr(s), std::string(255, 'q'));
  EXPECT_EQ(StreamReadByte(s), 7);
}

// Every reader given a stream that ends early, or a length that points past the end.
TEST(SMStreams, TruncatedOrCorruptInputRaisesReadError) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<void(TStream&)> read;
  };
  // Each case stops short of what its reader needs. An empty byte, a word of one byte, an integer
  // of three, flags of one, a short string claiming 5 with 2 present, a long string claiming 3
  // with 1 present, a length of 0x7FFFFFFF with no data, a length of -2, a set of 31 of its 32
  // bytes, and a count the empty remainder cannot hold.
  const Case cases[] = {
      {"byte", {}, [](TStream& s) { StreamReadByte(s); }},
      {"word", {1}, [](TStream& s) { StreamReadWord(s); }},
      {"integer", {1, 2, 3}, [](TStream& s) { StreamReadInteger(s); }},
      {"flags", {1}, [](TStream& s) { StreamReadFlags(s); }},
      {"short string", {5, 'a', 'b'}, [](TStream& s) { StreamReadShortStr(s); }},
      {"long string", {3, 0, 0, 0, 'a'}, [](TStream& s) { StreamReadLongStr(s); }},
      {"huge long string", {0xFF, 0xFF, 0xFF, 0x7F}, [](TStream& s) { StreamReadLongStr(s); }},
      {"negative long string", {0xFE, 0xFF, 0xFF, 0xFF}, [](TStream& s) { StreamReadLongStr(s); }},
      {"set", std::vector<uint8_t>(31, 0), [](TStream& s) { StreamReadSet(s); }},
      {"count", {0x00, 0x00, 0x00, 0x40}, [](TStream& s) { StreamReadCount(s, 1); }},
  };
  for (const Case& c : cases) {
    TMemoryStream s;
    Fill(s, c.bytes);
    // The case label goes into the failure message, so a failing reader is named.
    EXPECT_THROW(c.read(s), EReadError) << c.what;
  }
}

// Only A to Z and a to z change. Their neighbours '[' and '{' stay as they are, and so do the high
// bytes 0xC4 and 0xE4.
TEST(SMStreams, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(LowerChar('A'), 'a');
  EXPECT_EQ(LowerChar('Z'), 'z');
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar('\xC4'), '\xC4');
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('{'), '{');
  EXPECT_EQ(UpperChar('\xE4'), '\xE4');
}

// Assign from a different class family throws ESourceMemo, and its message names the source class
// first and then the target.
TEST(SMStreams, AssignRejectsOtherFamiliesAndNamesBoth) {
  TSM_Base base;
  TStringList other;
  try {
    base.Assign(other);
    FAIL() << "no exception";
  } catch (const ESourceMemo& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TStringList to TSM_Base");
  }
}
