/*
 * Tests the keyword table that the lexer walks. It matches the longest keyword that is valid in
 * the current states and whose follow group accepts the next character. It also covers duplicate
 * and empty additions, the start test and one-character shortcut that let the lexer skip a walk,
 * the generation counter, and the stored table's stream form. Tests fill a table through
 * AddKeyword, set CurrentStates, then call Match on a string source and read back the end record,
 * its length and where the source was left.
 */
#include <gtest/gtest.h>

#include "editor/Keywords.h"

namespace {
// Wraps ParseRangeSpecifier so a follow group can be written inline as a bracket specifier.
TSM_CharGroup Group(const std::string& specifier) {
  TSM_CharGroup g;
  ParseRangeSpecifier(g, specifier);
  return g;
}

// Part of the style-sheet scheme's keyword table.
void FillCssKeywords(TKeywords& k) {
  // Kind 28 has two spellings, and "!" (40) shares their first character, so a walk that breaks
  // off inside "! important" must fall back to it. "#" needs a hexadecimal digit after it. "}" is
  // valid in states 1 and 2, while "{" is valid only in state 0.
  TSet256 s0 = TSet256::Of({0}), s1 = TSet256::Of({1}), s12 = TSet256::Of({1, 2});
  k.AddKeyword("{", false, 21, s0, TSM_CharGroup());
  k.AddKeyword("}", false, 22, s12, TSM_CharGroup());
  k.AddKeyword("#", false, 27, s1, Group("[0-9a-fA-F]"));
  k.AddKeyword("! important", false, 28, s1, TSM_CharGroup());
  k.AddKeyword("!important", false, 28, s1, TSM_CharGroup());
  k.AddKeyword("url(", false, 12, s1, TSM_CharGroup());
  k.AddKeyword("!", false, 40, s1, TSM_CharGroup());
}

struct MatchResult {
  int kind;    // -1 when nothing matched
  int length;
  // Source position after Match: the match length when something matched, 0 otherwise.
  long long after;
};

MatchResult MatchAt(const TKeywords& k, const std::string& text, unsigned state, bool caseSensitive = false) {
  // Match reads the table's CurrentStates, so the helper narrows them to the one state under test;
  // the cast lets it take the table by const reference.
  const_cast<TKeywords&>(k).CurrentStates = TSet256::Of({state});
  TStringKeywordSource src(text);
  long long start = -1;
  int length = -1;
  const TKeywordEnd* e = k.Match(src, caseSensitive, start, length);
  // Match writes the start even when nothing matches, and every text here begins at position 0.
  EXPECT_EQ(start, 0);
  // A miss reports length 0 rather than the -1 set above, so the case tables can compare it
  // directly.
  return {e ? e->Kind : -1, e ? length : 0, src.Position()};
}
}  // namespace

TEST(Keywords, LongestValidMatch) {
  TKeywords k;
  FillCssKeywords(k);
  struct Case {
    const char* text;
    unsigned state;
    int kind, length;
  };
  // Worked case: in "! imp" the walk follows "! important" for five characters and finds no end
  // there. It returns the "!" end of length 1 that it passed on the way.
  const Case cases[] = {
      {"!important;", 1, 28, 10},
      {"! important;", 1, 28, 11},
      {"! imp", 1, 40, 1},       // the longer keyword breaks off: the shorter one wins
      {"#fff", 1, 27, 1},
      {"#zzz", 1, -1, 0},        // no hexadecimal digit follows
      {"#", 1, -1, 0},           // the end of the text is no hexadecimal digit either
      {"URL(x)", 1, 12, 4},      // case-insensitive table
      {"url(x)", 0, -1, 0},      // not in state 0
      {"}", 2, 22, 1},
      {"}", 0, -1, 0},
      {"x", 0, -1, 0},
      {"", 0, -1, 0},
  };
  for (const Case& c : cases) {
    MatchResult r = MatchAt(k, c.text, c.state);
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.length, c.length) << c.text;
    // A shorter fallback match must leave the source right after the accepted end, not where the
    // walk broke off.
    EXPECT_EQ(r.after, c.length) << c.text << ": the source stands after the match, or at the start";
  }
}

TEST(Keywords, SameKeywordForDisjointStatesAndDuplicates) {
  TKeywords k;
  k.AddKeyword("a", true, 1, TSet256::Of({0}), TSM_CharGroup());
  k.AddKeyword("a", true, 2, TSet256::Of({1}), TSM_CharGroup());
  EXPECT_EQ(MatchAt(k, "a", 0, true).kind, 1);
  EXPECT_EQ(MatchAt(k, "a", 1, true).kind, 2);
  try {
    // State 1 overlaps the second "a", so the whole addition is refused; state 5 gets no end
    // either.
    k.AddKeyword("a", true, 3, TSet256::Of({1, 5}), TSM_CharGroup());
    FAIL() << "no exception";
  } catch (const EKeywords& e) {
    EXPECT_STREQ(e.what(), "Duplicate keyword - 'a'");
  }
  EXPECT_EQ(MatchAt(k, "a", 1, true).kind, 2) << "the table keeps the first";
  EXPECT_EQ(MatchAt(k, "a", 5, true).kind, -1);
  // An empty keyword is ignored.
  EXPECT_EQ(k.AddKeyword("", true, 9, TSet256::Of({0}), TSM_CharGroup()), nullptr);
}

TEST(Keywords, FollowGroupDecidesAmongEndsOfOneText) {
  TKeywords k;
  // "if" as a word: only when no word character follows; "if" before a digit is another kind.
  TSet256 s0 = TSet256::Of({0});
  // The negated group also accepts the end of the text, so "if" alone matches. For "#", the text's
  // end fails because the positive hex group needs a real character.
  k.AddKeyword("if", false, 1, s0, Group("[^a-zA-Z0-9_]"));
  k.AddKeyword("i", false, 3, s0, TSM_CharGroup());
  EXPECT_EQ(MatchAt(k, "if(", 0).kind, 1);
  EXPECT_EQ(MatchAt(k, "if", 0).kind, 1);
  // 'f' follows "if" and the follow group rejects it, so the walk falls back to the "i" end.
  EXPECT_EQ(MatchAt(k, "iffy", 0).kind, 3);
}

TEST(Keywords, CaseSensitiveTableAndFind) {
  TKeywords k;
  k.AddKeyword("Width", true, 7, TSet256::Of({0}), TSM_CharGroup());
  EXPECT_TRUE(k.CaseSensitive());
  EXPECT_EQ(MatchAt(k, "Width", 0, true).kind, 7);
  EXPECT_EQ(MatchAt(k, "width", 0, true).kind, -1);
  EXPECT_NE(k.FindKeyword("Width", true), nullptr);
  // FindKeyword looks up whole keyword texts only, so both a shorter prefix and a longer text give
  // null.
  EXPECT_EQ(k.FindKeyword("Wid", true), nullptr) << "a prefix has no end record";
  EXPECT_EQ(k.FindKeyword("Widths", true), nullptr);
  k.Clear();
  EXPECT_TRUE(k.IsEmpty());
  EXPECT_EQ(MatchAt(k, "Width", 0, true).kind, -1);
}

TEST(Keywords, UncheckedWalkStopsAtNodesOfOtherStates) {
  TKeywords k;
  k.AddKeyword("ab", false, 1, TSet256::Of({0}), TSM_CharGroup());
  k.AddKeyword("abcd", false, 2, TSet256::Of({1}), TSM_CharGroup());
  k.CurrentStates = TSet256::Of({0});
  TStringKeywordSource src("abcd");
  long long start;
  int length;
  // The last argument asks for an unchecked walk. The node for "abc" belongs only to the state-1
  // keyword, so from state 0 the walk stops and returns the "ab" end with length 2.
  const TKeywordEnd* e = k.Match(src, false, start, length, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Kind, 1);
  EXPECT_EQ(length, 2);
}

TEST(Keywords, StartTestAgreesWithTheUncheckedWalk) {
  // The lexer skips a walk when the start test says no: for every character, state and case mode,
  // wherever an unchecked walk matches the test must say yes; and it says no in states that no
  // keyword of the character's first node is valid in.
  for (bool caseSensitive : {false, true}) {
    TKeywords k;
    FillCssKeywords(k);
    // Mixed-case "Margin" in state 3 and lowercase "m" in state 2 make the start test's case
    // folding matter.
    k.AddKeyword("Margin", caseSensitive, 50, TSet256::Of({3}), TSM_CharGroup());
    k.AddKeyword("m", caseSensitive, 51, TSet256::Of({2}), TSM_CharGroup());
    for (unsigned state = 0; state < 5; ++state) {
      const TSet256 states = TSet256::Of({state});
      k.CurrentStates = states;
      for (unsigned c = 0; c < 256; ++c) {
        // Each character followed by the rest of the keywords that begin with it.
        std::string text(1, static_cast<char>(c));
        // Putting "argin" after each character lets 'M' or 'm' reach the whole "Margin" keyword.
        text += "argin! important rl(";
        TStringKeywordSource src(text);
        long long start;
        int length;
        // Only one direction is required: the start test may say yes where no walk matches, but
        // never no where one does.
        if (k.Match(src, caseSensitive, start, length, false)) {
          EXPECT_TRUE(k.MayStartIn(static_cast<char>(c), states, caseSensitive))
              << "character " << c << ", state " << state << ", case " << caseSensitive;
        }
      }
    }
    EXPECT_FALSE(k.MayStartIn('\0', TSet256::Full(), caseSensitive));
    // 'M' folds onto "m" (state 2) only in the case-insensitive table; case-sensitively, "Margin"
    // is valid only in state 3.
    EXPECT_EQ(k.MayStartIn('M', TSet256::Of({2}), caseSensitive), !caseSensitive);
    EXPECT_FALSE(k.MayStartIn('m', TSet256::Of({0}), caseSensitive));
    EXPECT_TRUE(k.MayStartIn('{', TSet256::Of({0}), caseSensitive));
    EXPECT_FALSE(k.MayStartIn('{', TSet256::Of({1}), caseSensitive));
  }
}

// WholeAt returns an end without a walk when the one character alone settles the match; null means
// the caller must walk.
TEST(Keywords, OneCharacterKeywordDecidedByItsCharacterAgreesWithTheWalk) {
  TKeywords k;
  FillCssKeywords(k);
  k.AddKeyword("-", false, 60, TSet256::Of({1}), TSM_CharGroup());
  k.AddKeyword("->", false, 61, TSet256::Of({2}), TSM_CharGroup());   // "-" leads on: never decided alone
  k.AddKeyword(":", false, 62, TSet256::Of({3}), Group("[a-z]"));     // a follow group in state 3
  k.AddKeyword(":", false, 63, TSet256::Of({4}), TSM_CharGroup());    // none in state 4
  struct Case {
    char c;
    unsigned state;
    int kind;  // -1: the walk has to be made
  };
  const Case cases[] = {
      {'{', 0, 21}, {'{', 1, -1}, {'}', 2, 22}, {'!', 1, -1}, {'#', 1, -1}, {'-', 1, -1},
      {':', 3, -1}, {':', 4, 63}, {':', 0, -1}, {'x', 0, -1}, {'\0', 0, -1},
  };
  for (const Case& c : cases) {
    // '-' in state 1 gives null although "->" is valid only in state 2, because a longer keyword
    // from the same first character blocks the shortcut. A follow group blocks it too, as with '#'
    // and with ':' in state 3.
    const TKeywordEnd* e = k.WholeAt(c.c, TSet256::Of({c.state}), false);
    EXPECT_EQ(e ? e->Kind : -1, c.kind) << int(c.c) << " in state " << c.state;
  }
  // Wherever it decides, the walk finds the same end, one character long, whatever follows.
  for (unsigned state = 0; state < 5; ++state) {
    const TSet256 states = TSet256::Of({state});
    k.CurrentStates = states;
    for (unsigned c = 0; c < 256; ++c) {
      const TKeywordEnd* whole = k.WholeAt(static_cast<char>(c), states, false);
      if (!whole) continue;
      for (const char* rest : {"", "a", ">", "{", "important"}) {
        const std::string text = std::string(1, static_cast<char>(c)) + rest;
        TStringKeywordSource src(text);
        long long start;
        int length;
        // The walk must return the same end pointer, not just the same kind, with length 1 for
        // every suffix, including ones that could extend a keyword.
        EXPECT_EQ(k.Match(src, false, start, length, false), whole) << c << rest << " in state " << state;
        EXPECT_EQ(length, 1);
      }
    }
  }
}

// Generation must differ between tables, change on AddKeyword and Clear, and stay put when only
// read.
TEST(Keywords, GenerationChangesWithTheKeywordsAndDiffersBetweenTables) {
  TKeywords a, b;
  EXPECT_NE(a.Generation(), b.Generation());
  const uint64_t before = a.Generation();
  a.AddKeyword("x", false, 1, TSet256::Of({0}), TSM_CharGroup());
  const uint64_t added = a.Generation();
  EXPECT_NE(added, before);
  EXPECT_EQ(a.Generation(), added) << "reading changes nothing";
  a.Clear();
  EXPECT_NE(a.Generation(), added);
  EXPECT_NE(a.Generation(), b.Generation());
}

TEST(Keywords, SyntaxKeywordsStreamLayoutAndRoundTrip) {
  TSyntaxKeywords k;
  k.AddKeyword("#", false, 27, TSet256::Of({1}), Group("[0-9a-fA-F]"));
  TMemoryStream s;
  k.SaveToStream(s);
  // case flag, count, short string "#", group (32 + 4 + 1), state set, kind, terminator.
  ASSERT_EQ(s.Size(), 4 + 4 + 2 + 37 + 32 + 4 + 1);
  // The offsets follow the layout above: 0 flag, 4 count, 8 string length byte, 9 text, 10 group,
  // 47 state set, 79 kind.
  const auto& b = s.Bytes();
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[4], 1);
  EXPECT_EQ(b[8], 1);
  EXPECT_EQ(b[9], '#');
  // Group byte 6 carries bits 48 to 55, the codes of '0' to '7', which all lie in [0-9a-fA-F].
  EXPECT_EQ(b[10 + 6], 0xFF);  // '0'..'7' (bits 48..55)
  // State 1 is bit 1 of the state set's first byte, hence 0x02.
  EXPECT_EQ(b[10 + 37], 0x02);  // state 1
  EXPECT_EQ(b[10 + 37 + 32], 27);
  EXPECT_EQ(b.back(), 0);

  TSyntaxKeywords empty;
  TMemoryStream e;
  empty.SaveToStream(e);
  EXPECT_EQ(e.Size(), 8) << "no terminator after an empty list";

  TSyntaxKeywords full;
  FillCssKeywords(full);
  // The clone is checked three ways: its keyword list, matches that depend on the follow group and
  // the two-word spelling, and its saved bytes.
  auto copy = full.Clone();
  auto& loaded = dynamic_cast<TSyntaxKeywords&>(*copy);
  EXPECT_EQ(loaded.Keywords().ToVector(), full.Keywords().ToVector());
  EXPECT_EQ(MatchAt(loaded, "#a", 1).kind, 27);
  EXPECT_EQ(MatchAt(loaded, "#g", 1).kind, -1);
  EXPECT_EQ(MatchAt(loaded, "! important", 1).kind, 28);
  TMemoryStream again1, again2;
  full.SaveToStream(again1);
  loaded.SaveToStream(again2);
  EXPECT_EQ(again1.Bytes(), again2.Bytes());

  // Assign replaces what the receiver held.
  TSyntaxKeywords other;
  other.AddKeyword("zzz", true, 1, TSet256::Of({0}), TSM_CharGroup());
  // Assign must replace the receiver's contents: the count equals the source's, and "zzz", kind 1
  // in state 0, no longer matches.
  other.Assign(full);
  EXPECT_EQ(other.Keywords().Count(), full.Keywords().Count());
  EXPECT_EQ(MatchAt(other, "zzz", 0).kind, -1);
}

TEST(Keywords, SyntaxKeywordsTruncatedStreamRaises) {
  TSyntaxKeywords k;
  FillCssKeywords(k);
  TMemoryStream full;
  k.SaveToStream(full);
  // Each prefix cut at 13-byte steps, starting with the empty stream, is shorter than the whole
  // table, so loading it must raise EReadError.
  for (long long cut = 0; cut < full.Size(); cut += 13) {
    TMemoryStream s;
    s.Write(full.Memory(), cut);
    s.SetPosition(0);
    TSyntaxKeywords target;
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << cut;
  }
}
