/*
 * Tests how a character group is filled from a bracket specifier, how it reports its members,
 * bounds and negation, and how a manager keeps one index for each distinct group and writes and
 * reads them. Ranges, escapes and literal brackets are checked through the set of accepted
 * characters; a range in the wrong order raises. The manager's stream is a count followed by a
 * fixed 37 bytes for each group, and loading registers every group again. Short or inconsistent
 * streams raise EReadError. A small scanner over a string is checked for 1-based positions.
 */
#include <gtest/gtest.h>

#include "editor/CharGroups.h"

namespace {
// The members of a group as a string of the characters it accepts among the printable ones, plus
// the listed control characters.
std::string Accepted(const TSM_CharGroup& g) {
  // Control characters appear first as <n>, then printable characters in ascending code order.
  // This is why "[0-9a-fA-F]" expects the digits, then upper case, then lower case.
  std::string r;
  for (int c : {8, 9, 10, 13, 27})
    if (g.Has(static_cast<uint8_t>(c))) r += '<' + std::to_string(c) + '>';
  for (int c = 32; c < 127; ++c)
    if (g.Has(static_cast<uint8_t>(c))) r += static_cast<char>(c);
  return r;
}
}  // namespace

TEST(CharGroups, RangeSpecifiers) {
  struct Case {
    const char* specifier;
    const char* accepted;
  };
  const Case cases[] = {
      {"a", "a"},
      {"a-d", "abcd"},
      {"[a-cx]", "abcx"},
      {"[0-9a-fA-F]", "0123456789ABCDEFabcdef"},
      {"]", "]"},
      {"[\\[\\]]", "[]"},
      {"[a-]", "-a"},
      {"[\\n\\r\\t\\b\\e]", "<8><9><10><13><27>"},
      {"[\\N\\S]", "<13> "},
      {"[\\x41\\u0042\\101\\60]", "0AB"},
      {"[\\q]", "q"},
      {"\\[", "["},
      {"[abc", "abc"},
      {"", ""},
  };
  for (const Case& c : cases) {
    TSM_CharGroup g;
    ParseRangeSpecifier(g, c.specifier);
    EXPECT_EQ(Accepted(g), c.accepted) << c.specifier;
    EXPECT_FALSE(g.Negated()) << c.specifier;
  }
}

TEST(CharGroups, NegatedListIsTheComplement) {
  TSM_CharGroup g;
  ParseRangeSpecifier(g, "[^a-zA-Z0-9_]");
  EXPECT_TRUE(g.Negated());
  // Negation flips Has for all 256 byte values, control and high characters included.
  for (int c = 0; c < 256; ++c) {
    bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    EXPECT_EQ(g.Has(static_cast<uint8_t>(c)), !word) << c;
  }
  EXPECT_FALSE(g.IsEmpty());
}

TEST(CharGroups, RangeOutOfOrderRaises) {
  TSM_CharGroup g;
  try {
    ParseRangeSpecifier(g, "[z-a]");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Characters not in correct order for range specifier");
  }
}

TEST(CharGroups, ClearAndBounds) {
  TSM_CharGroup g;
  EXPECT_TRUE(g.IsEmpty());
  // An empty group reports Lowest 65535 and Highest 0, so the lowest bound lies above the highest.
  EXPECT_EQ(g.Lowest(), 65535);
  EXPECT_EQ(g.Highest(), 0);
  g.AddRange('c', 'f');
  g.AddChar('a');
  EXPECT_EQ(g.Lowest(), 'a');
  EXPECT_EQ(g.Highest(), 'f');
  // Adding a whole set widens the bounds to 0 and 255, not merely to the set's one member.
  g.AddSet(TSet256::Of({1}));
  EXPECT_EQ(g.Lowest(), 0);
  EXPECT_EQ(g.Highest(), 255);
  g.SetNegated(true);
  // Clear also drops the negation flag.
  g.Clear();
  EXPECT_TRUE(g.IsEmpty());
  EXPECT_FALSE(g.Negated());
}

TEST(CharGroups, ManagerRegistersEqualGroupsOnceAndRoundTrips) {
  TSM_CharGroupManager m;
  TSM_CharGroup hex, hex2, notHex;
  ParseRangeSpecifier(hex, "[0-9a-fA-F]");
  ParseRangeSpecifier(hex2, "[a-fA-F0-9]");
  ParseRangeSpecifier(notHex, "[^0-9a-fA-F]");
  // Register returns an index. Groups with the same members share one index whatever order their
  // specifier lists them in, but a negated group counts as different.
  EXPECT_EQ(m.Register(TSM_CharGroup()), 0);
  EXPECT_EQ(m.Register(hex), 1);
  EXPECT_EQ(m.Register(hex2), 1);
  EXPECT_EQ(m.Register(notHex), 2);  // negation makes it a different group
  EXPECT_EQ(m.Count(), 3);
  // Indices outside 0 to Count()-1, negative ones included, throw ESourceMemo.
  EXPECT_THROW(m.Get(3), ESourceMemo);
  EXPECT_THROW(m.Get(-1), ESourceMemo);

  TMemoryStream s;
  m.SaveToStream(s);
  // Count, then per group: 32-byte set, range count, negation byte.
  ASSERT_EQ(s.Size(), 4 + 3 * 37);
  EXPECT_EQ(s.Bytes()[0], 3);
  // The offset 4+37+37+36 is the last byte of the third group, the negated one.
  EXPECT_EQ(s.Bytes()[4 + 37 + 37 + 36], 1);  // the negation byte of the third group

  auto copy = m.Clone();
  // Clone returns a pointer to the base type, so it is cast back to read the manager's groups.
  auto& loaded = dynamic_cast<TSM_CharGroupManager&>(*copy);
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_TRUE(loaded.Get(1) == hex);
  EXPECT_TRUE(loaded.Get(2) == notHex);
  EXPECT_EQ(loaded.Get(1).Lowest(), '0');
  EXPECT_EQ(loaded.Get(1).Highest(), 'f');
}

TEST(CharGroups, LoadingRegistersSoEqualGroupsCollapse) {
  TMemoryStream s;
  StreamWriteInteger(s, 2);
  TSM_CharGroup a;
  a.AddChar('x');
  a.SaveToStream(s);
  a.SaveToStream(s);
  s.SetPosition(0);
  TSM_CharGroupManager m;
  m.LoadFromStream(s);
  EXPECT_EQ(m.Count(), 1);
}

TEST(CharGroups, TruncatedOrCorruptStreamsRaise) {
  TSM_CharGroupManager m;
  m.Register(TSM_CharGroup());
  TMemoryStream full;
  m.SaveToStream(full);
  // The cut lengths fall inside the count (0 and 3), right after the count (4), inside the set
  // (20), and one byte short of the 41-byte whole (40).
  for (long long cut : {0LL, 3LL, 4LL, 20LL, 40LL}) {
    TMemoryStream s;
    s.Write(full.Memory(), cut);
    s.SetPosition(0);
    TSM_CharGroupManager target;
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << cut;
  }
  // A group that claims range entries.
  TMemoryStream s;
  StreamWriteSet(s, TSet256());
  // A range count of 5 with no entries after it must raise.
  StreamWriteInteger(s, 5);
  StreamWriteByte(s, 0);
  s.SetPosition(0);
  TSM_CharGroup g;
  EXPECT_THROW(g.LoadFromStream(s), EReadError);
}

TEST(CharGroups, StringScanner) {
  TStringScanner empty("");
  EXPECT_EQ(empty.Position(), 0);
  EXPECT_TRUE(empty.AtEnd());
  EXPECT_EQ(empty.Current(), '\0');
  TStringScanner sc("ab");
  // Positions count from 1 at the first character, while an empty string reports 0. Advance past
  // the end keeps counting, so two characters and three advances give 3.
  EXPECT_EQ(sc.Position(), 1);
  EXPECT_EQ(sc.Current(), 'a');
  sc.Advance();
  sc.Advance();
  EXPECT_TRUE(sc.AtEnd());
  sc.Advance();
  EXPECT_EQ(sc.Position(), 3);
}
