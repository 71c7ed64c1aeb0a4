// The regular-expression engine of the program: a pattern compiles into a compact byte program of nodes
// (op-code, relative link to the next node, operand) which a backtracking matcher runs over text.
//
// The compiler is shared by every user. The matcher is a template over the text it reads (a "cursor"),
// so the style-sheet code runs it over zero-terminated strings (TREParser below) and the editor runs the
// same matcher over its own text stream. A cursor offers:
//   using Pos = <signed integer>;           position in the text
//   unsigned char Current() const;          character at the cursor (0 at the end)
//   bool AtEnd() const;                     the cursor stands behind the last character
//   void Next();                            one character forward (never called at the end)
//   Pos Position() const; void SetPosition(Pos);
// Positions of neighbouring characters differ by one.
//
// Pattern syntax: "^" and "$" each match (and consume) a carriage return (in a dialect with zero-width
// anchors they match at a line start or end and take nothing); "." any character but CR;
// "[...]" and "[^...]" classes with ranges; "\s \S \d \D \w \W" class escapes; "..." a quoted literal;
// (...) groups; "|" alternation; "||" any order ("a||b" matches a, b, ab and ba); "*", "+", "?" and
// the intervals "{n}", "{n,}", "{,m}", "{n,m}". Escapes: \b 8, \f 12, \n 13 (CR), \r 10 (LF), \t 9,
// "\ " blank, \xHH, octal \ooo; any other escaped character stands for itself.
#pragma once
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>
#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "classlib/Exception.h"
#include "classlib/Object.h"

// Every way in which compiling or running a pattern can fail. Each dialect turns them into its texts.
enum class TREErrorKind {
  RegexpExpected,         // empty pattern
  ProgramTooLarge,        // program above the dialect's size limit
  NestingTooDeep,         // too many nested groups
  UnmatchedParen,         // group without ")" or ")" at top level
  UnmatchedBracket,       // empty or unclosed class
  InvalidRange,           // bad class range
  MissingQuote,           // quoted literal without its closing quote
  InvalidRepeat,          // repeat of nothing or of something that can match empty
  NestedRepeat,           // repeat right after a repeat
  RepeatCountExpected,    // "{" without numbers
  InvalidInterval,        // n above m, or a count above 65535
  BraceExpected,          // interval without "}"
  HexExpected,            // "\x" without a hex digit
  UnexpectedEnd,          // backslash at the end of the pattern
  InvalidSectionIndex,    // section index out of range
  Internal001,            // unexpected character where an atom is expected
  Internal002,            // end of pattern where an atom is expected
  Internal003,            // leftover text at top level
  Internal004,            // simple repeat over an unsupported node
  Internal006,            // search without a compiled program
  InvalidOpcode,          // unknown op-code in the program
  SearchTooComplex,       // a search reached one of its bounds before it could say whether there is a match
};

// A compile or search error; the message is the dialect's text for Kind.
class ERegExprError : public Exception {
public:
  ERegExprError(TREErrorKind kind, int position, const std::string& message)
      : Exception(message), Kind(kind), Position(position) {}
  TREErrorKind Kind;
  int Position;  // parse position in the (possibly rewritten) pattern
};

// What differs between the users of the engine.
struct TREDialect {
  int MaxGroupLevel;                       // deepest group nesting allowed
  size_t MaxProgramSize;                   // 0: no limit
  std::string (*Message)(TREErrorKind);    // text of an error
  // "^" and "$" test for a line start or end and take no character (else each takes a CR).
  bool ZeroWidthAnchors = false;
  // A match with more pieces than the section table holds goes on, its last section running to the
  // end (else the attempt stops at the bound).
  bool MergeFullSections = false;
};

// The style-sheet dialect: 19 nested groups, 64 KB programs, English texts; a match of more pieces
// than the section table holds goes on.
const TREDialect& TREStyleSheetDialect();
std::string TREStyleSheetMessage(TREErrorKind kind);

namespace re {
// A few literals looked for together (TREProgram::LeadSet). The literals are put in up to eight
// buckets; for each of the first Width characters of a literal (its first one to three) and each
// value of a character's low and high four bits, a byte says which buckets hold a literal whose
// character there has that value (in either case when Folded). A scan looks the sixteen characters
// of a step up in these tables (a byte shuffle each), keeps the buckets that every character allows
// at each place, and checks the literals of those buckets whole where any is left.
struct TLiteralSet {
  static constexpr int kMost = 16;     // literals
  static constexpr int kBuckets = 8;
  int Count = 0;
  bool Folded = false;
  int Longest = 0;                     // characters of the longest literal
  int Width = 0;                       // characters of each literal the tables hold: 2 or 3
  // A literal holds a line end (a scan of lines as one run of characters could take it across the
  // end of a line).
  bool Breaks = false;
  // The literals' EXACTLY nodes in the program, bucket after bucket: bucket b holds those from
  // BucketStart[b] to BucketStart[b + 1] - 1.
  int Node[kMost] = {};
  uint8_t BucketStart[kBuckets + 1] = {};
  uint8_t Low[3][16] = {}, High[3][16] = {};
  uint8_t Starts[256] = {};            // the characters a literal can begin with (both forms when Folded)
};
}  // namespace re

// What the rest of a program can begin with after a repeat of one character: a repeat that has run
// n characters tries the rest only where the next character is one of these.
struct TREFollowSet {
  int Node;  // the node after the repeat
  uint8_t Chars[256];
  uint8_t Folded[256];  // when letters are compared without case
  // The same when they are one to four characters, per comparison ([0] Chars, [1] Folded): their
  // count (0: more) and the characters.
  uint8_t FewCount[2];
  uint8_t Few[2][4];
};

// A choice among several alternatives, looked up by the character at the cursor: for each character,
// the alternatives that can begin there (their first nodes, in the order of the pattern). The others
// cannot match there, so the matcher does not try them.
struct TREAlternation {
  int Node;                 // the first BRANCH of the chain
  uint32_t Exact[256];      // per character: where its list starts in Lists (a list ends with 0)
  uint32_t Folded[256];     // the same when letters are compared without case
  std::vector<int> Lists;
};

// The compiled program. Code[0] holds the magic byte once compiled; node 1 is the first node.
struct TREProgram {
  static constexpr uint8_t kMagic = 0x9C;
  static constexpr uint8_t kNotCompiled = 0x9D;
  std::vector<uint8_t> Code{kNotCompiled};
  const TREDialect* Dialect = nullptr;  // the dialect it was compiled in; it words search errors
  int CounterCount = 0;
  // When HasFirstSet, every match starts with a character of First (FirstFolded when letters are
  // compared without case), so other start positions need no attempt.
  bool HasFirstSet = false;
  uint8_t First[256] = {};
  uint8_t FirstFolded[256] = {};
  // First and FirstFolded with the zero added: where a forward scan for a start stops.
  uint8_t FirstStops[256] = {};
  uint8_t FirstStopsFolded[256] = {};
  // Per comparison ([0] letters in case, [1] without), when First holds one to three characters:
  // their count in the low byte, the characters in the bytes above it (as RunStops); else 0. A
  // forward search over a string of known length then looks for them sixteen places at a time.
  // Found by TREComputePairs.
  uint32_t FirstChars[2] = {};
  // Sorted by node; a node without one may be followed by anything.
  std::vector<TREFollowSet> Follows;
  // Sorted by node; a chain of alternatives without one tries each alternative in turn.
  std::vector<TREAlternation> Alternations;
  // When not empty, every match starts with two characters whose pair is in this set (a bit per
  // pair: first character * 256 + second; PairsFolded when letters are compared without case):
  // a forward search over a string scans for such pairs before it tries a position.
  // Found by TREComputePairs (a program searched for rather than matched whole needs them).
  std::vector<uint64_t> Pairs, PairsFolded;
  // Per character: it begins a pair of the set, or it is the terminating zero.
  std::vector<uint8_t> PairStarts, PairStartsFolded;
  bool PairsKnown = false;
  // When above 1, every match begins with the literal of this many characters at LeadNode (an
  // EXACTLY node): a forward search over a text looks for it a word at a time before it tries a
  // place. Found by TREComputePairs with the pairs.
  int LeadNode = 0, LeadLength = 0;
  // When above 0, every match begins with an unbounded repeat of the simple node at LeadRepeat (a
  // class, one character, any): where an attempt that began on such a character failed, one that
  // begins a character later fails too (the repeat would have taken that character first), so a
  // forward search goes on behind the run. Found by TREComputePairs.
  int LeadRepeat = 0;
  // A greedy repeat followed by a literal gives back its run from the end towards its start; only
  // the places where the literal's first character stands can go on. When set, a search over a
  // string steps back straight to those places (sixteen at a time where it can) rather than one
  // place at a time. The same places are tried in the same order, with the same steps counted.
  bool BackScans = true;
  // Per node (empty: none), for the class "[^...]" of an unbounded repeat that stops on one to three
  // characters besides the zero: their count in the low byte, the characters in the bytes above it;
  // 0 for every other node. A search over a string of known length runs over such a class sixteen
  // places at a time. Found by TREComputePairs.
  std::vector<uint32_t> RunStops;
  // When every match is a run of characters of RunChars (RunCharsFolded when letters are compared
  // without case) followed by the EXACTLY node RunLiteralNode, whose first character is not one of
  // them: a match can begin only in the run that stands right before that literal. RunLiteralExact
  // and RunLiteralFolded say for which comparison it holds.
  int RunLiteralNode = 0, RunLiteralLength = 0;
  bool RunLiteralExact = false, RunLiteralFolded = false;
  uint8_t RunChars[256] = {}, RunCharsFolded[256] = {};
  const uint8_t* RunLiteral() const { return Code.data() + RunLiteralNode + 5 + 2; }
  // Per node (empty: none known): bit 1 for a STAR or PLUS node none of whose characters can
  // begin what follows it, bit 2 the same when letters are compared without case. Its longest run
  // is then the only one worth trying: a shorter one stops on a character that cannot go on.
  // So is one right before a settled STAR that takes all its characters too: a shorter run leaves
  // that one to end where it would have ended anyway. Above those two bits: one more than the
  // index in SettledRepeats of the repeat's tables.
  std::vector<uint16_t> Settled;
  // What a settled repeat reads, as tables ([0] letters in case, [1] without): Takes, the
  // characters its node takes (never the zero); Rest, the characters that the rest of the program
  // may begin with, the checks before the rest is tried (the zero only when nothing is asked of the
  // rest, so the end of the text may follow).
  struct TSettledRepeat {
    uint8_t Takes[2][256];
    uint8_t Rest[2][256];
    int Follow;  // one more than the index in Follows of the follow set of the node after, 0: none
    int Least;   // the shortest run: 1 for a PLUS, 0 for a STAR
  };
  std::vector<TSettledRepeat> SettledRepeats;
  // Straight runs of nodes that a greedy search goes through one after another with no choice to
  // remember: settled repeats, literals of one character, classes, the ends of groups, single
  // alternatives and nodes that take nothing. The matcher takes such a run
  // in one loop of its own rather than node by node, with the same checks, sections and count of
  // steps. Per comparison ([0] letters in case, [1] without): StraightAt holds per node (empty: none)
  // one more than the index in Straights of the run that begins there, of two nodes or more.
  struct TStraightStep {
    uint8_t Takes[256];  // the characters its node takes (never the zero)
    uint8_t Rest[256];   // a repeat's: the characters that may follow its run (TSettledRepeat::Rest)
    // A settled repeat; a node of one character; the start of a group (of level 1: Outer) or its
    // end; a node that takes nothing.
    // A literal of several characters: they stand in Rest (letters in lower case when compared
    // without case), Least of them.
    enum TKind : uint8_t { Repeat, One, Literal, Open, Close, Pass } Kind;
    bool CheckFirst;     // a class: its character is checked before the section is kept (a literal: after)
    bool Outer;          // a group of level 1
    int Least;           // a repeat's shortest run
    int Visits;          // the nodes it stands for: its own and the nodes that take nothing before it
    // A repeat's: above 0 when the step of one character after it is taken with it (the characters
    // in Rest are all of its, and the zero is not), the nodes that step stood for.
    int ThenVisits;
  };
  struct TStraight {
    int First, Count;  // its steps in StraightSteps
    int End;           // the node after its last
    // A pass of a group of level 1: Lead steps of one character, the start of the group, Inner
    // steps that are repeats or characters, the group's end, then steps that take nothing (Inner 0
    // for any other run). Begun with no such group open, it keeps a section for each lead step and
    // one for the group, the place it began, whatever the inner steps take: it is taken without
    // the bookkeeping of each step. Visits: the nodes of all its steps (with the steps of one
    // character taken by repeats); Fixed: the characters taken by steps of one character, which
    // count no step of their own.
    int Lead = 0, Inner = 0, Visits = 0, Fixed = 0;
  };
  std::vector<uint16_t> StraightAt[2];
  // Per node (empty: none), for each comparison: set for a repeat of a group, the choice "x+" ends
  // with, whose first alternative goes back through a straight run to the choice itself and whose
  // second goes on to the rest. The matcher takes its passes in a loop rather than one nested call
  // each, and tries the rest after each of them, the latest first, as the nested calls would.
  std::vector<uint8_t> StraightLoop[2];
  std::vector<TStraight> Straights[2];
  std::vector<TStraightStep> StraightSteps[2];
  const uint8_t* Lead() const { return Code.data() + LeadNode + 5 + 2; }
  // When longer than the lead literal (per comparison: [0] letters in case, [1] without): every match
  // begins with MaskedLeadLength characters, the k-th of which reads MaskedLead[k] once the bits of
  // MaskedLeadOr[k] are set in it (one character, or two that differ in one bit only: a letter in
  // either case, "[Uu]"). A forward search over a text looks for them sixteen places at a time
  // before it tries a place. Found by TREComputePairs.
  static constexpr int kMaskedLeadMax = 16;
  int MaskedLeadLength[2] = {};
  uint8_t MaskedLead[2][kMaskedLeadMax] = {}, MaskedLeadOr[2][kMaskedLeadMax] = {};
  // When the whole program is one literal, or a choice among literals and nothing else
  // ("color|margin|padding"): their EXACTLY nodes in the order of the pattern. A match is then the
  // first of them that stands where a scan stopped; a search that has room for every step the
  // nodes would take takes it so, without going through them. Found by TREComputePairs.
  std::vector<int> WholeLiterals;
  // When every match begins with one of two to sixteen literals of two characters or more, none of
  // which begins all of them (an alternation of words, "color|margin|padding"), per comparison ([0]
  // letters in case, [1] without): those literals. A forward search over a text looks for any of
  // them sixteen places at a time before it tries a place. Found by TREComputePairs.
  re::TLiteralSet LeadSet[2];
  // The same pairs one entry each, indexed by first character | second << 8: bit 1 set for the
  // pairs of Pairs, bit 2 for those of PairsFolded, both for the pairs that begin with a zero (a
  // scan stops at the end of the text). The high byte holds the third characters that can follow
  // the pair, a bit per (character & 7) (all for a zero). A search over a long text makes it
  // (TREComputePairTable).
  std::vector<uint16_t> PairTable;
  static bool HasPair(const uint64_t* bits, unsigned first, unsigned second) {
    const unsigned pair = first << 8 | second;
    return (bits[pair >> 6] >> (pair & 63)) & 1u;
  }
  bool Compiled() const { return !Code.empty() && Code[0] == kMagic; }
  // Whether a forward search looks for the pairs (in the comparison caseIndex: 0 letters in case, 1
  // without): there are some, and no literal nor set of literals every match begins with is looked
  // for first (where one stands, its pair stands).
  bool PairsScanned(int caseIndex) const { return !Pairs.empty() && LeadLength <= 1 && LeadSet[caseIndex].Count == 0; }
  const TREFollowSet* FollowOf(int node) const {
    size_t lo = 0, hi = Follows.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (Follows[mid].Node < node) lo = mid + 1;
      else hi = mid;
    }
    return lo < Follows.size() && Follows[lo].Node == node ? &Follows[lo] : nullptr;
  }
  const TREAlternation* AlternationOf(int node) const {
    // Most often the only one, or the one at the start of the program (the lowest node).
    if (!Alternations.empty() && Alternations.front().Node == node) return &Alternations.front();
    size_t lo = 0, hi = Alternations.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (Alternations[mid].Node < node) lo = mid + 1;
      else hi = mid;
    }
    return lo < Alternations.size() && Alternations[lo].Node == node ? &Alternations[lo] : nullptr;
  }
};

// Compiles pattern into program (replacing it). Raises ERegExprError; on failure program is left
// uncompiled. errorPosition receives the parse position of the error.
void TRECompile(const std::string& pattern, const TREDialect& dialect, TREProgram& program,
                int& errorPosition);

// Finds the pairs of characters that every match of the compiled program begins with (none when
// it cannot tell) and marks them known.
void TREComputePairs(TREProgram& program);
// Fills program.PairTable from the pairs (TREComputePairs first); leaves it empty when there are none.
void TREComputePairTable(TREProgram& program);

namespace re {
// Op-codes. A node is: op (1 byte), link to the next node (4 bytes, signed, relative to the node;
// 0 = none; BACK links backward), operand.
enum Op : uint8_t {
  END = 0,       // success
  BOL = 1,       // "^": a carriage return, consumed
  EOL = 2,       // "$": the same test
  ANY = 3,       // any character but CR
  ANYOF = 4,     // operand: 256-byte membership table
  ANYBUT = 5,    // operand: 256-byte membership table
  BRANCH = 6,    // alternative; operand: the alternative's nodes
  BACK = 7,      // no-op linking backward
  EXACTLY = 8,   // operand: 16-bit length, then the bytes
  NOTHING = 9,   // empty
  STAR = 10,     // operand: one simple node
  PLUS = 11,     // operand: one simple node
  OPEN = 20,     // 20 + nesting level
  CLOSE = 40,    // 40 + nesting level
  SETCOUNTER = 150,  // operand: counter; sets it to 0
  LOOP = 151,        // operand: counter, min (16 bit), max (16 bit, 0xFFFF = no limit); the body follows
};
constexpr int kHeader = 5;
constexpr int kLoopOperand = 5;
constexpr int kUnlimited = 0xFFFF;
constexpr int kMaxCounters = 256;
// Sections recorded in one attempt; one more would make the match fail.
constexpr int kSectionLimit = 255;

inline int32_t LinkOf(const uint8_t* code, int node) {
  int32_t v;
  std::memcpy(&v, code + node + 1, 4);
  return v;
}
inline int NextOf(const uint8_t* code, int node) {
  int32_t off = LinkOf(code, node);
  return off == 0 ? 0 : node + off;
}
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// A word-at-a-time look for a character: the words of the machine, each byte of a word a place.
using Word = uintptr_t;
constexpr Word kOnes = ~Word{0} / 255;
constexpr Word kHighs = kOnes * 0x80;
// The high bit of each byte that is zero is set (bytes above the first zero may be set too).
inline Word ZeroBytes(Word v) { return (v - kOnes) & ~v & kHighs; }
// The places of a word that hold c (compared without case when foldCase and c is a letter), as the
// high bits of their bytes; a place may be marked that does not hold it (above one that does).
struct TCharProbe {
  Word Or = 0, Want = 0;
  TCharProbe(unsigned char c, bool foldCase) {
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    const unsigned char orBits = foldCase && letter ? 0x20 : 0;
    Or = kOnes * orBits;
    Want = kOnes * static_cast<unsigned char>(c | orBits);
  }
  // c, or two characters that differ in the bits of orBits (want has them set).
  TCharProbe(unsigned char want, unsigned char orBits, int) : Or(kOnes * orBits), Want(kOnes * want) {}
  Word Places(Word w) const { return ZeroBytes((w | Or) ^ Want); }
};
// Sixteen places a step with the SSE2 instructions (every x86-64 processor has them; a 32-bit
// build asks the processor once): from p on, the first place before limit (which leaves len - 1
// + 16 characters readable behind it) where the literal stands or a zero is, else the place where
// the steps ended (below limit + 16). With zeroStops false a zero is passed like any other
// character (text whose lines lie apart by zeros, scanned for a literal with no zero). Declared on
// every processor, made and called on x86 only.
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindLiteralSse2(const unsigned char* p, const unsigned char* limit, const uint8_t* lit,
                                                     int len, bool caseSensitive, bool zeroStops = true);
// The same for a literal whose k-th character reads lit[k] once the bits of ors[k] are set in it;
// a zero always stops.
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindMaskedSse2(const unsigned char* p, const unsigned char* limit, const uint8_t* lit,
                                                    const uint8_t* ors, int len);
#if defined(__i386__) || defined(__x86_64__)
inline bool HasSse2() {
#if defined(__x86_64__)
  return true;
#else
  static const bool has = __builtin_cpu_supports("sse2");
  return has;
#endif
}
#endif
// From p on, the first place below limit (sixteen places readable from each) that holds a, b, c or the
// zero; else the place the steps ended (at limit or above, below limit + 16). As FindLiteralSse2.
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindStopSse2(const unsigned char* p, const unsigned char* limit, unsigned char a,
                                                  unsigned char b, unsigned char c);
// The last place from lo to p (both included) that holds one of the four characters of want (the
// same one may stand there more than once); null when none does.
const unsigned char* FindLastOf(const unsigned char* lo, const unsigned char* p, const uint8_t* want);
// Does the literal stand at p (letters in either case unless caseSensitive)? A zero never matches.
inline bool LiteralAt(const unsigned char* p, const uint8_t* lit, int len, bool caseSensitive) {
  for (int i = 0; i < len; ++i)
    if (p[i] == 0 || (caseSensitive ? p[i] != lit[i] : Fold(p[i]) != Fold(lit[i]))) return false;
  return true;
}
// Do the len characters at p read lit once the bits of ors are set in each? A zero never matches.
inline bool MaskedAt(const unsigned char* p, const uint8_t* lit, const uint8_t* ors, int len) {
  for (int i = 0; i < len; ++i)
    if (p[i] == 0 || (p[i] | ors[i]) != lit[i]) return false;
  return true;
}
// Whether two texts are the same, compared here a word at a time: the editor asks whether a pattern is
// the one it has at every find next, and a call of the C library's compare cost more than that on some
// systems (one byte a step).
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + sizeof(Word) <= a.size(); i += sizeof(Word)) {
    Word x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}
// Does a literal of the set (its nodes in code) stand at p? A zero never matches (no literal of a set
// holds one). With room, a literal whose characters would run past p + room fits when those before
// do (the text goes on in another piece there). buckets: the buckets to look in.
inline bool LiteralSetAt(const unsigned char* p, const TLiteralSet& set, const uint8_t* code,
                         long room = std::numeric_limits<long>::max(), unsigned buckets = 0xFF) {
  if (!set.Starts[*p]) return false;
  for (; buckets != 0; buckets &= buckets - 1) {
    const int b = std::countr_zero(buckets);
    for (int i = set.BucketStart[b]; i < set.BucketStart[b + 1]; ++i) {
      const uint8_t* op = code + set.Node[i] + kHeader;
      if (LiteralAt(p, op + 2, static_cast<int>(std::min<long>(U16(op), room)), !set.Folded)) return true;
    }
  }
  return false;
}
// Whether this processor has the byte shuffle the scans for a set of literals need (SSSE3).
bool HasByteShuffle();
#if defined(__i386__) || defined(__x86_64__)
// The tables of a set of literals as a scan holds them (TLiteralSet), for its first Width characters.
template <int Width>
struct TLiteralSetTables {
  __m128i Low[Width], High[Width];
  __attribute__((target("ssse3"))) explicit TLiteralSetTables(const TLiteralSet& set) {
    for (int k = 0; k < Width; ++k) {
      Low[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.Low[k]));
      High[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(set.High[k]));
    }
  }
  // The buckets that may hold a literal standing at each of the sixteen places from at, a byte per
  // place. Reads at + Width + 14 at most.
  __attribute__((target("ssse3"))) __m128i Buckets(const unsigned char* at) const {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    __m128i buckets = _mm_set1_epi8(-1);
    for (int k = 0; k < Width; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k));
      const __m128i low = _mm_shuffle_epi8(Low[k], _mm_and_si128(v, nibble));
      const __m128i high = _mm_shuffle_epi8(High[k], _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
      buckets = _mm_and_si128(buckets, _mm_and_si128(low, high));
    }
    return buckets;
  }
};
#endif
// From p on, the first place before limit (which leaves set.Longest - 1 + 16 characters readable
// behind it) where a literal of the set stands whole, or a zero when zeroStops; else the place where
// the steps ended (below limit + 16). As FindLiteralSse2; only where HasByteShuffle().
[[gnu::noinline]] const unsigned char* FindLiteralSetSsse3(const unsigned char* p, const unsigned char* limit,
                                                         const TLiteralSet& set, const uint8_t* code, bool zeroStops);
}  // namespace re

// Bounds of one search. Hitting one ends the search without an answer: the caller raises
// SearchTooComplex rather than report "no match" for text that was never searched.
struct TRELimits {
  int MaxDepth = 4000;             // nested choice points (recursion of the matcher)
  long long BaseSteps = 4000000;   // node visits allowed in one search...
  long long StepsPerStart = 64;    // ...plus this many for every start position tried
};

// Match state shared between a matcher run and whoever reads its sections.
template <class Pos>
struct TREMatchState {
  Pos Sections[re::kSectionLimit + 3] = {};
  // Which sections a group at nesting level 1 opened: group n is the n-th of them, up to the next.
  bool GroupSection[re::kSectionLimit + 3] = {};
  int SectionCount = 0;
  int PendingSection = -1;
  int HighWater = 0;  // entries written since the last clear
  int Counters[re::kMaxCounters] = {};
};

// The backtracking matcher over one cursor.
template <class Cursor>
class TREMatcher {
public:
  using Pos = typename Cursor::Pos;
  TREMatcher(const TREProgram& program, Cursor& cursor, TREMatchState<Pos>& state, bool greedy,
             bool caseSensitive, const TRELimits& limits = {})
      : code_(program.Code.data()), program_(program), c_(cursor), s_(state), greedy_(greedy),
        caseSensitive_(caseSensitive), limits_(limits),
        zeroWidthAnchors_(program.Dialect && program.Dialect->ZeroWidthAnchors),
        mergeFullSections_(program.Dialect && program.Dialect->MergeFullSections),
        settled_(program.Settled.data()),
        straightAt_(greedy && !program.StraightAt[caseSensitive ? 0 : 1].empty() ? program.StraightAt[caseSensitive ? 0 : 1].data()
                                                                                : nullptr),
        straightLoop_(straightAt_ && !program.StraightLoop[caseSensitive ? 0 : 1].empty()
                          ? program.StraightLoop[caseSensitive ? 0 : 1].data()
                          : nullptr),
        settledBit_(greedy && !program.Settled.empty() ? (caseSensitive ? 1u : 2u) : 0u),
        caseIndex_(caseSensitive ? 0 : 1) {}

  // The search loop from the cursor's position. On success Sections[0] is the start of the match
  // and Sections[SectionCount] its end, and the cursor stands at the end.
  bool Search(bool forward) {
    CheckCompiled();
    steps_ = 0;
    budget_ = limits_.BaseSteps;
    aborted_ = false;
    Pos p = c_.Position();
    if (!forward && c_.AtEnd() && p > 0) --p;
    const std::vector<uint64_t>& pairs = caseSensitive_ ? program_.Pairs : program_.PairsFolded;
    const std::vector<uint8_t>& starts = caseSensitive_ ? program_.PairStarts : program_.PairStartsFolded;
    // The literal that must follow the run a match begins with: where it stands next, and where
    // the run before it begins (no earlier than the place the literal was looked for from).
    const bool runLiteral = forward && program_.RunLiteralLength > 0 &&
                            (caseSensitive_ ? program_.RunLiteralExact : program_.RunLiteralFolded);
    bool runKnown = false;
    Pos runLiteralAt{}, runStart{};
    const bool maskedLead = program_.MaskedLeadLength[caseIndex_] > std::max(program_.LeadLength, 1);
    const re::TLiteralSet& leadSet = program_.LeadSet[caseIndex_];
    for (;;) {
      // A scan below stopped where the literal (one of the literals) every match begins with stands,
      // or at the end: the pairs a match begins with stand there too, so their scan would not move.
      bool led = false;
      if constexpr (requires(Cursor& c, const uint8_t* t, Pos q) { c.SkipToLiteral(t, 2, true); c.RunStart(q, q, t); }) {
        if (runLiteral) {
          if (!runKnown || p > runLiteralAt) {
            c_.SetPosition(p);
            c_.SkipToLiteral(program_.RunLiteral(), program_.RunLiteralLength, caseSensitive_);
            if (c_.AtEnd()) return false;  // every match holds the literal: none ahead
            runLiteralAt = c_.Position();
            runStart = c_.RunStart(p, runLiteralAt, caseSensitive_ ? program_.RunChars : program_.RunCharsFolded);
            runKnown = true;
          }
          // A place before the run cannot begin a match: the first character there that is not
          // of the run's would have to begin the literal, and the literal stands nowhere before.
          if (p < runStart) {
            budget_ += limits_.StepsPerStart * static_cast<long long>(runStart - p);
            p = runStart;
          }
        }
      }
      if constexpr (requires(Cursor& c, const uint8_t* lit) { c.SkipToLiteral(lit, 2, true); }) {
        if (forward && program_.LeadLength > 1) {
          // Straight to the next place where the literal every match begins with stands, counted
          // as the places passed are below.
          c_.SetPosition(p);
          c_.SkipToLiteral(program_.Lead(), program_.LeadLength, caseSensitive_);
          budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p);
          p = c_.Position();
          led = true;
        }
      }
      if constexpr (requires(Cursor& c, const re::TLiteralSet& set, const uint8_t* code) { c.SkipToLiteralSet(set, code); }) {
        if (forward && leadSet.Count > 0) {
          // The same for the few literals one of which every match begins with.
          c_.SetPosition(p);
          c_.SkipToLiteralSet(leadSet, code_);
          budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p);
          p = c_.Position();
          led = true;
        }
      }
      if constexpr (requires(Cursor& c, const uint8_t* lit) { c.SkipToMasked(lit, lit, 2); }) {
        if (forward && maskedLead) {
          // The same for the characters every match begins with, some of them in two forms.
          c_.SetPosition(p);
          c_.SkipToMasked(program_.MaskedLead[caseIndex_], program_.MaskedLeadOr[caseIndex_],
                          program_.MaskedLeadLength[caseIndex_]);
          budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p);
          p = c_.Position();
        }
      }
      if constexpr (requires(Cursor& c, const uint64_t* bits, const uint8_t* firsts) { c.SkipToPair(bits, firsts); }) {
        if (forward && !pairs.empty() && !led) {
          // Straight to the next place where a match can begin; the places passed count towards
          // the search's bound as the ones tried one by one would.
          c_.SetPosition(p);
          c_.SkipToPair(pairs.data(), starts.data());
          budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p);
          p = c_.Position();
        }
      }
      if constexpr (requires(Cursor& c, const uint8_t* stops) { c.SkipToFirst(stops); }) {
        if (forward && pairs.empty() && program_.HasFirstSet) {
          // Straight to the next character that a match can begin with, counted as above.
          c_.SetPosition(p);
          if constexpr (requires(Cursor& c, uint32_t chars) { c.SkipToChars(chars); }) {
            if (program_.FirstChars[caseIndex_] != 0) c_.SkipToChars(program_.FirstChars[caseIndex_]);
            else c_.SkipToFirst(caseSensitive_ ? program_.FirstStops : program_.FirstStopsFolded);
          } else {
            c_.SkipToFirst(caseSensitive_ ? program_.FirstStops : program_.FirstStopsFolded);
          }
          budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p);
          p = c_.Position();
        }
      }
      c_.SetPosition(p);
      budget_ += limits_.StepsPerStart;
      if (led && !program_.WholeLiterals.empty() && TakeWholeLiteral(p)) return true;
      if (StartMayMatch()) {
        if (Attempt(p, false)) return true;
        if (aborted_) return false;
        if (forward && program_.LeadRepeat > 0) {
          // Every place up to the end of the run of the repeat's characters from here fails as this
          // one did: the search goes on at the end of the run, counted as the places passed.
          c_.SetPosition(p);
          while (!c_.AtEnd() && One(program_.LeadRepeat)) c_.Next();
          if (c_.Position() > p) {
            budget_ += limits_.StepsPerStart * static_cast<long long>(c_.Position() - p - 1);
            p = c_.Position();
            continue;
          }
        }
      }
      if (forward) {
        c_.SetPosition(p);
        if (c_.AtEnd()) return false;
        ++p;
      } else {
        if (p <= 0) return false;
        --p;
      }
    }
  }

  // One attempt at the cursor's position that must reach the end of the text.
  bool MatchWhole() {
    CheckCompiled();
    steps_ = 0;
    budget_ = limits_.BaseSteps;
    aborted_ = false;
    if (!StartMayMatch()) return false;
    return Attempt(c_.Position(), true);
  }

  // True when the last search stopped at one of its bounds.
  bool Aborted() const { return aborted_; }

private:
  void CheckCompiled() const {
    if (!program_.Compiled()) Raise(TREErrorKind::Internal006);
  }

  [[noreturn]] void Raise(TREErrorKind kind) const {
    const TREDialect& d = program_.Dialect ? *program_.Dialect : TREStyleSheetDialect();
    throw ERegExprError(kind, 0, d.Message(kind));
  }

  bool StartMayMatch() {
    if (!program_.HasFirstSet) return true;
    if (c_.AtEnd()) return false;
    return (caseSensitive_ ? program_.First : program_.FirstFolded)[c_.Current()] != 0;
  }

  bool Attempt(Pos p, bool anchorEnd) {
    anchorEnd_ = anchorEnd;
    c_.SetPosition(p);
    ClearSections();
    depth_ = 0;
    return Match(1);
  }
  void ClearSections() {
    // The entries above HighWater are 0 already; most matches write no more than the first four.
    s_.Sections[0] = s_.Sections[1] = s_.Sections[2] = s_.Sections[3] = 0;
    for (int i = 4; i < s_.HighWater; ++i) s_.Sections[i] = 0;
    s_.HighWater = 0;
    s_.SectionCount = 0;
    s_.PendingSection = -1;
  }

  // A program that is literals alone (TREProgram::WholeLiterals), at a place a scan stopped on: the
  // first of them in the order of the pattern that stands there is the match, as an attempt would
  // find it (the choice takes the first alternative that matches, and its literal and the end are
  // the match's only nodes), with the same sections. Taken only while the bound leaves room for every
  // step the attempt could count (its choice, each literal, the end), so that it could not have
  // stopped the search. False, with nothing changed, when none stands there.
  bool TakeWholeLiteral(Pos p) {
    const long long most = static_cast<long long>(program_.WholeLiterals.size()) + 2;
    if (budget_ - steps_ < most || c_.AtEnd()) return false;
    for (const int node : program_.WholeLiterals) {
      if (!Literal(code_ + node + re::kHeader)) continue;
      const Pos end = c_.Position();
      ClearSections();
      s_.GroupSection[0] = false;
      s_.Sections[0] = p;
      s_.Sections[1] = s_.Sections[2] = s_.Sections[3] = end;
      s_.SectionCount = 1;
      s_.HighWater = 4;
      steps_ += most;
      return true;
    }
    c_.SetPosition(p);
    return false;
  }

  bool Abort() {
    aborted_ = true;
    return false;
  }

  // Appends the cursor's position as a section while no level-1 group holds one open.
  bool Append() { return AppendHere(); }
  // The same, made part of its caller (a straight run).
  [[gnu::always_inline]] bool AppendHere() {
    if (s_.PendingSection != -1) return true;
    if (s_.SectionCount >= re::kSectionLimit) return mergeFullSections_ ? true : Abort();
    s_.GroupSection[s_.SectionCount] = false;
    s_.Sections[s_.SectionCount++] = c_.Position();
    if (s_.SectionCount > s_.HighWater) s_.HighWater = s_.SectionCount;
    return true;
  }

  bool Eq(unsigned char a, unsigned char b) const {
    return caseSensitive_ ? a == b : re::Fold(a) == re::Fold(b);
  }

  // Does the simple node at node match the character at the cursor?
  bool One(int node) const {
    if (c_.AtEnd()) return false;
    unsigned char ch = c_.Current();
    const uint8_t* op = code_ + node + re::kHeader;
    switch (code_[node]) {
      case re::ANY: return ch != 13;
      case re::ANYOF: return op[ch] != 0;
      case re::ANYBUT: return op[ch] == 0 && ch != 0;
      case re::EXACTLY: return Eq(ch, op[2]);
      default:
        Raise(TREErrorKind::Internal004);
    }
  }

  // Longest run of the simple node; leaves the cursor behind it.
  long long Run(int node, long long max) {
    if constexpr (requires(Cursor& c) { c.RunWhile([](unsigned char) { return true; }, 1LL); }) {
      // The node's kind is told once for the run, not once a character. A zero ends every run over
      // a string; where the cursor has a zero inside its text, the run takes it as One would.
      constexpr bool zeroEnds = kZeroEnds;
      const uint8_t* op = code_ + node + re::kHeader;
      long long n = 0;
      switch (code_[node]) {
        case re::ANY: n = c_.RunWhile([](unsigned char ch) { return ch != 13 && (!zeroEnds || ch != 0); }, max); break;
        case re::ANYOF: n = c_.RunWhile([op](unsigned char ch) { return op[ch] != 0 && (!zeroEnds || ch != 0); }, max); break;
        case re::ANYBUT:
          if constexpr (requires(Cursor& c) { c.End = c.P; }) {
            if (max == std::numeric_limits<long long>::max() && c_.End && !program_.RunStops.empty() &&
                program_.RunStops[static_cast<size_t>(node)] != 0) {
              n = RunToStop(program_.RunStops[static_cast<size_t>(node)]);
              break;
            }
          }
          n = c_.RunWhile([op](unsigned char ch) { return op[ch] == 0 && ch != 0; }, max);
          break;
        case re::EXACTLY: {
          const unsigned char want = op[2], folded = re::Fold(op[2]);
          if (caseSensitive_) n = c_.RunWhile([want](unsigned char ch) { return ch == want && (!zeroEnds || ch != 0); }, max);
          else n = c_.RunWhile([folded](unsigned char ch) { return re::Fold(ch) == folded && (!zeroEnds || ch != 0); }, max);
          break;
        }
        default:
          Raise(TREErrorKind::Internal004);
      }
      steps_ += n;
      return n;
    }
    long long n = 0;
    while (n < max && One(node)) {
      c_.Next();
      ++n;
    }
    steps_ += n;
    return n;
  }

  // The run of a class that stops on the characters of stops (TREProgram::RunStops) and the zero,
  // over a string of known length; leaves the cursor behind it.
  long long RunToStop(uint32_t stops) {
    const unsigned count = stops & 0xFF;
    const unsigned char a = static_cast<unsigned char>(stops >> 8);
    const unsigned char b = count > 1 ? static_cast<unsigned char>(stops >> 16) : a;
    const unsigned char c = count > 2 ? static_cast<unsigned char>(stops >> 24) : b;
    const unsigned char* const from = c_.P;
    const unsigned char* p = from;
#if defined(__i386__) || defined(__x86_64__)
    if (c_.End - p >= 16 && re::HasSse2()) p = re::FindStopSse2(p, c_.End - 15, a, b, c);
#endif
    while (*p != 0 && *p != a && *p != b && *p != c) ++p;
    c_.P = p;
    return p - from;
  }

  // True when the alternative at node plainly cannot match at the cursor (a cheap look at its first
  // node, which saves entering it).
  bool CannotStart(int node) const {
    switch (code_[node]) {
      case re::ANY:
      case re::ANYOF:
      case re::ANYBUT:
        return !One(node);
      case re::EXACTLY:
        return re::U16(code_ + node + re::kHeader) > 0 &&
               (c_.AtEnd() || !Eq(c_.Current(), code_[node + re::kHeader + 2]));
      default:
        return false;
    }
  }

  // Takes the literal of an EXACTLY node (its operand at op) at the cursor; false when it is not there.
  bool Literal(const uint8_t* op) {
    const int len = re::U16(op);
    const uint8_t* lit = op + 2;
    if constexpr (requires(Cursor& c) { c.TakeLiteral(lit, len, true); }) {
      return c_.TakeLiteral(lit, len, caseSensitive_);
    }
    if (caseSensitive_) {
      for (int i = 0; i < len; ++i) {
        if (c_.AtEnd() || c_.Current() != lit[i]) return false;
        c_.Next();
      }
    } else {
      for (int i = 0; i < len; ++i) {
        if (c_.AtEnd() || re::Fold(c_.Current()) != re::Fold(lit[i])) return false;
        c_.Next();
      }
    }
    return true;
  }

  // The alternatives of the chain at node that can begin at the cursor (0-terminated), or null when
  // each is to be tried in turn (no table for the chain, or a 0 byte at the cursor).
  const int* AlternativesHere(int node) const {
    if (program_.Alternations.empty()) return nullptr;
    const unsigned char ch = c_.Current();
    if (ch == 0) return nullptr;
    const TREAlternation* alt = program_.AlternationOf(node);
    if (!alt) return nullptr;
    return alt->Lists.data() + (caseSensitive_ ? alt->Exact : alt->Folded)[ch];
  }

  struct Saved {
    Pos pos;
    int count, pending;
  };
  Saved Save() const { return {c_.Position(), s_.SectionCount, s_.PendingSection}; }
  void Restore(const Saved& v) {
    c_.SetPosition(v.pos);
    s_.SectionCount = v.count;
    s_.PendingSection = v.pending;
  }

  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  };

  bool Match(int scan) {
    DepthGuard guard(depth_);
    if (depth_ > limits_.MaxDepth) return Abort();
    while (scan != 0) {
      if (++steps_ > budget_) return Abort();
      const uint8_t op = code_[scan];
      const int next = re::NextOf(code_, scan);
      const uint8_t* opnd = code_ + scan + re::kHeader;
      switch (op) {
        case re::END:
          if (anchorEnd_ && !c_.AtEnd()) return false;
          s_.Sections[s_.SectionCount] = c_.Position();
          s_.Sections[s_.SectionCount + 1] = c_.Position();
          s_.Sections[s_.SectionCount + 2] = c_.Position();
          if (s_.SectionCount + 3 > s_.HighWater) s_.HighWater = s_.SectionCount + 3;
          return true;
        case re::BOL:
          if (zeroWidthAnchors_) {
            if (!AtLineStart()) return false;
            break;
          }
          [[fallthrough]];
        case re::EOL:
          if (zeroWidthAnchors_) {
            if (!c_.AtEnd() && c_.Current() != 13) return false;
            break;
          }
          if (c_.AtEnd() || c_.Current() != 13) return false;
          c_.Next();
          break;
        case re::ANYOF:
          if constexpr (kStraightRuns) {
            if (straightAt_ && straightAt_[scan]) {
              scan = RunStraight(straightAt_[scan] - 1u);
              if (scan == 0) return false;
              continue;
            }
          }
          [[fallthrough]];
        case re::ANY:
        case re::ANYBUT:
          if (!One(scan)) return false;
          if (!Append()) return false;
          c_.Next();
          break;
        case re::EXACTLY:
          if constexpr (kStraightRuns) {
            if (straightAt_ && straightAt_[scan]) {
              scan = RunStraight(straightAt_[scan] - 1u);
              if (scan == 0) return false;
              continue;
            }
          }
          if (!Append() || !Literal(opnd)) return false;
          break;
        case re::NOTHING:
        case re::BACK:
          if constexpr (kStraightRuns) {
            if (straightAt_ && straightAt_[scan]) {
              scan = RunStraight(straightAt_[scan] - 1u);
              if (scan == 0) return false;
              continue;
            }
          }
          break;
        case re::BRANCH: {
          if (code_[next] != re::BRANCH) {
            if constexpr (kStraightRuns) {
              if (straightAt_ && straightAt_[scan]) {
                scan = RunStraight(straightAt_[scan] - 1u);
                if (scan == 0) return false;
                continue;
              }
            }
            scan = scan + re::kHeader;  // only one alternative: no choice to remember
            continue;
          }
          if constexpr (kStraightRuns) {
            if (straightLoop_ && straightLoop_[scan]) return LoopStraight(scan);
          }
          const Saved saved = Save();
          if (const int* alt = AlternativesHere(scan)) {
            // Only the alternatives that can begin with the character here, in their order. One
            // that begins with a literal is entered only when the literal is there.
            int from;
            for (;; ++alt) {
              from = *alt;
              if (from == 0) return false;
              if (code_[from] == re::EXACTLY) {
                if (++steps_ > budget_) return Abort();
                if (!Append()) return false;
                if (!Literal(code_ + from + re::kHeader)) {
                  Restore(saved);
                  continue;
                }
                from = re::NextOf(code_, from);
              }
              // The last one left, or one at the end of the program: no choice to remember.
              if (alt[1] == 0 || (code_[from] == re::END && !anchorEnd_)) break;
              if (Match(from)) return true;
              if (aborted_) return false;
              Restore(saved);
            }
            scan = from;
            continue;
          }
          do {
            if (CannotStart(scan + re::kHeader)) {
              scan = re::NextOf(code_, scan);
              continue;
            }
            if (Match(scan + re::kHeader)) return true;
            if (aborted_) return false;
            Restore(saved);
            scan = re::NextOf(code_, scan);
          } while (scan != 0 && code_[scan] == re::BRANCH);
          return false;
        }
        case re::STAR:
        case re::PLUS:
          if (settledBit_ != 0) {
            const unsigned settled = settled_[scan];
            if (settled & settledBit_) {
              if constexpr (kStraightRuns) {
                if (straightAt_ && straightAt_[scan]) {
                  scan = RunStraight(straightAt_[scan] - 1u);
                  if (scan == 0) return false;
                  continue;
                }
              }
              // What MatchRepeat would do, without a nested call: every shorter run fails at once.
              if (!Append()) return false;
              const TREProgram::TSettledRepeat& repeat = program_.SettledRepeats[(settled >> 2) - 1];
              if constexpr (kZeroEnds && requires(Cursor& c) { c.RunWhile([](unsigned char) { return true; }, 1LL); }) {
                // The run and the look at what follows it by table: the zero (the end of the text)
                // is in Takes of none and in Rest only where the rest asks for nothing.
                const uint8_t* takes = repeat.Takes[caseIndex_];
                const long long n = c_.RunWhile([takes](unsigned char ch) { return takes[ch] != 0; },
                                                std::numeric_limits<long long>::max());
                steps_ += n;
                if (n < repeat.Least || !repeat.Rest[caseIndex_][c_.Current()]) return false;
                break;
              }
              if (Run(scan + re::kHeader, std::numeric_limits<long long>::max()) < (op == re::PLUS ? 1 : 0)) return false;
              if (!RestMayFollow(next, repeat.Follow ? &program_.Follows[repeat.Follow - 1] : nullptr)) return false;
              break;
            }
          }
          return MatchRepeat(scan + re::kHeader, op == re::PLUS ? 1 : 0, -1, next, greedy_);
        case re::SETCOUNTER: {
          // Entering the repeat again (a later pass of an enclosing loop) must not disturb the
          // count of passes that are still open further up: the old value comes back on failure.
          const int old = s_.Counters[opnd[0]];
          s_.Counters[opnd[0]] = 0;
          if (Match(next)) return true;
          s_.Counters[opnd[0]] = old;
          return false;
        }
        case re::LOOP: {
          const int counter = opnd[0];
          const int min = re::U16(opnd + 1);
          const int max = re::U16(opnd + 3);
          const int k = s_.Counters[counter];
          const int body = scan + re::kHeader + re::kLoopOperand;
          if (k == 0 && IsSimpleLoop(scan, body))
            return MatchRepeat(body, min, max == re::kUnlimited ? -1 : max, next, true);
          // The only loop of the program, unbounded and past its minimum: see GoOnRemembered.
          if (program_.CounterCount == 1 && max == re::kUnlimited && k >= min && k >= 1)
            return GoOnRemembered(counter, k, body, next);
          if (max == re::kUnlimited || k < max) {
            const Saved saved = Save();
            s_.Counters[counter] = k + 1;
            if (Match(body)) return true;
            if (aborted_) return false;
            // Counters follow the backtracking, so an abandoned pass is not counted.
            s_.Counters[counter] = k;
            Restore(saved);
          }
          if (k < min) return false;
          break;
        }
        default:
          if constexpr (kStraightRuns) {
            if (straightAt_ && straightAt_[scan] && op > re::OPEN && op < re::CLOSE + 20) {
              scan = RunStraight(straightAt_[scan] - 1u);
              if (scan == 0) return false;
              continue;
            }
          }
          if (op > re::OPEN && op < re::CLOSE) {
            const int before = s_.SectionCount;
            if (!Append()) return false;
            if (op == re::OPEN + 1 && s_.PendingSection == -1) {
              s_.PendingSection = s_.SectionCount - 1;
              if (s_.SectionCount > before) s_.GroupSection[s_.PendingSection] = true;
            }
          } else if (op > re::CLOSE && op < re::CLOSE + 20) {
            if (op == re::CLOSE + 1 && s_.PendingSection != -1) {
              s_.SectionCount = s_.PendingSection + 1;
              s_.PendingSection = -1;
            }
          } else {
            Raise(TREErrorKind::InvalidOpcode);
          }
          break;
      }
      scan = next;
    }
    return false;
  }

  // The program's only loop, unbounded and past its minimum, at the cursor: another pass of its body,
  // else the rest of the program. Whether that can reach a match depends on the place alone (not on
  // the passes made nor on where the attempt began), so a place where it could not is remembered for
  // the rest of the search: ambiguous nested repeats such as "(x+)+y" then fail in linear time.
  [[gnu::noinline]] bool GoOnRemembered(int counter, int k, int body, int next) {
    if (!failedLoopKept_) {
      // Cleared when first needed: most searches never need it.
      std::fill(failedLoop_, failedLoop_ + kFailedLoopSlots, Pos{});
      failedLoopKept_ = true;
    }
    const Pos here = c_.Position();
    Pos& slot = failedLoop_[static_cast<unsigned>(here) & (kFailedLoopSlots - 1)];
    if (slot == here + 1) return false;
    const Saved saved = Save();
    s_.Counters[counter] = k + 1;
    if (Match(body)) return true;
    if (aborted_) return false;
    s_.Counters[counter] = k;
    Restore(saved);
    if (Match(next)) return true;
    if (!aborted_) slot = here + 1;
    return false;
  }

  // At the start of the text or just after a carriage return.
  bool AtLineStart() {
    const Pos p = c_.Position();
    if (p <= 0) return true;
    c_.SetPosition(p - 1);
    const bool afterLineEnd = c_.Current() == 13;
    c_.SetPosition(p);
    return afterLineEnd;
  }

  // Goes through the straight run at index (TREProgram::Straights) whose first node the caller has
  // counted as a step (and found within the bound): every node as Match would take it, in the same
  // order, with the same count of steps. The node after the run,
  // or 0 when the run fails here (the cursor then stands where a node failed).
  [[gnu::noinline]] int RunStraight(unsigned index) {
    const TREProgram::TStraight& run = program_.Straights[caseIndex_][index];
    if (run.Inner > 0 && s_.PendingSection == -1 && s_.SectionCount + run.Lead < re::kSectionLimit) return TakePass(run);
    return TakeStraight(run);
  }
  // The same for the run itself, made part of its caller (the loop of passes runs it at every pass).
  [[gnu::always_inline]] int TakeStraight(const TREProgram::TStraight& run) {
    const TREProgram::TStraightStep* step = program_.StraightSteps[caseIndex_].data() + run.First;
    const TREProgram::TStraightStep* const end = step + run.Count;
    bool appends = s_.PendingSection == -1;  // else Append takes nothing: inside a group of level 1
    // On locals: the stores of sections and of the cursor would make the compiler load them again.
    const unsigned char* p = c_.P;
    long long steps = steps_ - 1;  // the caller counted the first node
    const long long budget = budget_;
    int after = 0;
    // The steps counted when the node of the step at hand was reached: a node by node search would
    // have stopped at the first node reached beyond the bound, and the count only grows, so one
    // look when the run ends or fails tells whether it would have.
    long long reached = steps - 1;
    for (;;) {
      steps += step->Visits;
      reached = steps;
      const uint8_t* takes = step->Takes;
      // Most steps are repeats: told apart first, by a branch of their own.
      if (step->Kind == TREProgram::TStraightStep::Repeat) {
        if (appends) {
          c_.P = p;
          if (!AppendHere()) goto failed;
        }
        const unsigned char* q = RunOver(takes, p);
        const long long n = q - p;
        steps += n;
        p = q;
        if (n < step->Least || !step->Rest[*p]) goto failed;
        if (step->ThenVisits) {
          // The node of one character after the run takes every character the run may stop on:
          // the one it stopped on is taken here.
          steps += step->ThenVisits;
          reached = steps;
          if (appends) {
            c_.P = p;
            if (!AppendHere()) goto failed;
          }
          ++p;
        }
      } else {
        switch (step->Kind) {
          case TREProgram::TStraightStep::One:
            if (appends && !step->CheckFirst) {
              c_.P = p;
              if (!AppendHere()) goto failed;
            }
            if (!takes[*p]) goto failed;
            if (appends && step->CheckFirst) {
              c_.P = p;
              if (!AppendHere()) goto failed;
            }
            ++p;
            break;
          case TREProgram::TStraightStep::Literal: {
            if (appends) {
              c_.P = p;
              if (!AppendHere()) goto failed;
            }
            const uint8_t* lit = step->Rest;
            const int len = step->Least;
            if (caseSensitive_) {
              for (int k = 0; k < len; ++k)
                if (p[k] != lit[k] || p[k] == 0) goto failed;
            } else {
              for (int k = 0; k < len; ++k)
                if (re::Fold(p[k]) != lit[k] || p[k] == 0) goto failed;
            }
            p += len;
            break;
          }
          case TREProgram::TStraightStep::Open: {
            // As Match takes OPEN.
            c_.P = p;
            const int before = s_.SectionCount;
            if (!AppendHere()) goto failed;
            if (step->Outer && s_.PendingSection == -1) {
              s_.PendingSection = s_.SectionCount - 1;
              if (s_.SectionCount > before) s_.GroupSection[s_.PendingSection] = true;
            }
            appends = s_.PendingSection == -1;
            break;
          }
          case TREProgram::TStraightStep::Close:
            if (step->Outer && s_.PendingSection != -1) {
              s_.SectionCount = s_.PendingSection + 1;
              s_.PendingSection = -1;
            }
            appends = s_.PendingSection == -1;
            break;
          case TREProgram::TStraightStep::Repeat:
          case TREProgram::TStraightStep::Pass:
            break;
        }
      }
      if (++step == end) {
        after = run.End;
        break;
      }
    }
  failed:
    if (reached > budget) {
      aborted_ = true;
      after = 0;
    }
    c_.P = p;
    steps_ = steps;
    return after;
  }

  // The end of the run of characters set in takes (never the zero) from p.
  [[gnu::always_inline]] static const unsigned char* RunOver(const uint8_t* takes, const unsigned char* q) {
    // Four characters a round; each is read only when the one before is not the zero.
    for (;; q += 4) {
      if (!takes[q[0]]) return q;
      if (!takes[q[1]]) return q + 1;
      if (!takes[q[2]]) return q + 2;
      if (!takes[q[3]]) return q + 3;
    }
  }

  // TakeStraight for a pass of a group of level 1 (TREProgram::TStraight::Inner above 0), with no group open
  // and room for its section: the same sections, steps and end. Its steps are counted once, from
  // the characters taken, where it ends or fails.
  [[gnu::always_inline]] int TakePass(const TREProgram::TStraight& run) {
    const TREProgram::TStraightStep* const steps = program_.StraightSteps[caseIndex_].data() + run.First;
    const unsigned char* const start = c_.P;
    const unsigned char* p = start;
    const int first = s_.SectionCount;
    int at = first;
    for (int k = 0; k < run.Lead; ++k) {
      // A character before the group: its section, then the character (a class looks first).
      if (!steps[k].Takes[*p] && steps[k].CheckFirst) {
        s_.SectionCount = first;
        return TakeStraight(run);  // it fails there, as counted there
      }
      s_.GroupSection[at] = false;
      s_.Sections[at++] = static_cast<Pos>(p - c_.Start);
      if (!steps[k].Takes[*p]) {
        s_.SectionCount = first;
        return TakeStraight(run);
      }
      ++p;
    }
    // The start of the group: its section, the place the pass begins.
    s_.GroupSection[at] = true;
    s_.Sections[at] = static_cast<Pos>(p - c_.Start);
    s_.SectionCount = at + 1;
    if (at + 1 > s_.HighWater) s_.HighWater = at + 1;
    const int inner = run.Lead + run.Inner;
    for (int k = run.Lead + 1; k <= inner; ++k) {
      const TREProgram::TStraightStep& step = steps[k];
      if (step.Kind == TREProgram::TStraightStep::Repeat) {
        const unsigned char* const q = RunOver(step.Takes, p);
        if (q - p < step.Least || !step.Rest[*q]) return FailPass(run, k, start, p, q);
        p = step.ThenVisits ? q + 1 : q;
      } else {
        if (!step.Takes[*p]) return FailPass(run, k, start, p, p);
        ++p;
      }
    }
    // The end of the group: the section stays, no group is left open.
    c_.P = p;
    steps_ += run.Visits - 1 + (p - start) - run.Fixed;  // the caller counted the first node
    if (steps_ > budget_) {
      aborted_ = true;
      return 0;
    }
    return run.End;
  }
  // Where TakePass failed, at its k-th step, which began at p and stopped at q: the steps counted
  // and the bound looked at as TakeStraight would have.
  [[gnu::noinline]] int FailPass(const TREProgram::TStraight& run, int k, const unsigned char* start,
                                 const unsigned char* p, const unsigned char* q) {
    const TREProgram::TStraightStep* const steps = program_.StraightSteps[caseIndex_].data() + run.First;
    long long counted = steps_ - 1, fixed = 0;
    for (int i = 0; i < k; ++i) {
      counted += steps[i].Visits + steps[i].ThenVisits;
      fixed += (steps[i].Kind == TREProgram::TStraightStep::One ? 1 : 0) + (steps[i].ThenVisits ? 1 : 0);
    }
    counted += (p - start) - fixed + steps[k].Visits;
    const long long reached = counted;
    if (steps[k].Kind == TREProgram::TStraightStep::Repeat) counted += q - p;
    s_.PendingSection = s_.SectionCount - 1;  // the group stays open
    c_.P = q;
    steps_ = counted;
    if (reached > budget_) aborted_ = true;
    return 0;
  }

  // For LoopStraight, from level on, with no group open: passes of a group (TakePass) one after
  // another, each as the loop would take it, with what they change kept on locals, while the depth,
  // the sections and the loop leave room for one more. True when one failed (at level, counted and
  // left as TakePass leaves it; the bound may have been reached); false when the loop is to go on
  // (at level, which may be the one it began at). A pass past the bound ends the search.
  [[gnu::always_inline]] bool TakePasses(const TREProgram::TStraight& run, Saved* saved, int& level, int depth, int passes) {
    const TREProgram::TStraightStep* const steps = program_.StraightSteps[caseIndex_].data() + run.First;
    // The passes that leave the next within the depth and within this call of the loop.
    const int last = std::min(passes - 2, limits_.MaxDepth - depth - 1);
    const unsigned char* p = c_.P;
    int count = s_.SectionCount;
    long long counted = steps_;
    const long long budget = budget_;
    int k = 0;
    const unsigned char *from = nullptr, *stop = nullptr;
    bool failed = false;
    for (; level <= last && count < re::kSectionLimit; ++level, ++count) {
      const Pos here = static_cast<Pos>(p - c_.Start);
      saved[level] = {here, count, -1};
      s_.GroupSection[count] = true;
      s_.Sections[count] = here;
      const unsigned char* q = p;
      for (k = 1; k <= run.Inner; ++k) {
        const TREProgram::TStraightStep& step = steps[k];
        if (step.Kind == TREProgram::TStraightStep::Repeat) {
          const unsigned char* const r = RunOver(step.Takes, q);
          if (r - q < step.Least || !step.Rest[*r]) {
            from = q;
            stop = r;
            failed = true;
            break;
          }
          q = step.ThenVisits ? r + 1 : r;
        } else {
          if (!step.Takes[*q]) {
            from = stop = q;
            failed = true;
            break;
          }
          ++q;
        }
      }
      if (failed) break;
      // The first node, the pass, the choice again.
      counted += run.Visits + 1 + (q - p) - run.Fixed;
      if (counted > budget) {
        s_.SectionCount = count + 1;
        if (count + 1 > s_.HighWater) s_.HighWater = count + 1;
        depth_ = depth;
        Abort();
        return true;
      }
      p = q;
    }
    c_.P = p;
    steps_ = counted;
    s_.SectionCount = count;
    if (failed) {
      // As TakePass leaves the pass at level: its section kept, its first node counted.
      s_.SectionCount = count + 1;
      if (count + 1 > s_.HighWater) s_.HighWater = count + 1;
      ++steps_;
      FailPass(run, k, p, from, stop);
      return true;
    }
    if (count > s_.HighWater) s_.HighWater = count;
    return false;
  }

  // The choice at node (TREProgram::StraightLoop), counted as a step by the caller: what Match does
  // there, with a pass of the group in a loop rather than in a nested call (each pass still counts
  // as one level of the depth). Past kPasses passes, the rest is taken in a call of its own.
  bool LoopStraight(int node) {
    constexpr int kPasses = 64;
    // Back through the group to node.
    const TREProgram::TStraight& run = program_.Straights[caseIndex_][straightAt_[node + re::kHeader] - 1u];
    const int rest = re::NextOf(code_, node) + re::kHeader;     // the second alternative
    const int depth = depth_;
    Saved saved[kPasses];
    int level = 0;  // passes taken: at node again, depth_ one deeper each
    for (;;) {
      if (run.Inner > 0 && run.Lead == 0 && s_.PendingSection == -1 && TakePasses(run, saved, level, depth, kPasses)) {
        // A pass failed at level, counted as the loop below would have (TakePass).
        if (aborted_) {
          depth_ = depth;
          return false;
        }
      } else {
        saved[level] = Save();
        // The first alternative, as a nested Match would take it.
        depth_ = depth + level + 1;
        if (depth_ > limits_.MaxDepth || ++steps_ > budget_) {
          depth_ = depth;
          return Abort();
        }
        const bool pass = run.Inner > 0 && s_.PendingSection == -1 && s_.SectionCount + run.Lead < re::kSectionLimit;
        if ((pass ? TakePass(run) : TakeStraight(run)) != 0) {
          if (++steps_ > budget_) {  // at node again
            depth_ = depth;
            return Abort();
          }
          if (++level < kPasses) continue;
          // The passes from here on, in a call of their own.
          const bool found = LoopStraight(node);
          if (found || aborted_) {
            depth_ = depth;
            return found;
          }
          --level;
        } else if (aborted_) {
          depth_ = depth;
          return false;
        }
      }
      // The first alternative failed at this level: the second, then the level below.
      for (;;) {
        depth_ = depth + level;
        Restore(saved[level]);
        if (!CannotStart(rest)) {
          if (Match(rest)) {
            depth_ = depth;
            return true;
          }
          if (aborted_) {
            depth_ = depth;
            return false;
          }
          Restore(saved[level]);
        }
        if (level == 0) {
          depth_ = depth;
          return false;
        }
        --level;
      }
    }
  }

  // A counted repeat of one character: run without a nested call per pass.
  bool IsSimpleLoop(int loop, int body) const {
    const uint8_t op = code_[body];
    if (op == re::EXACTLY) {
      if (re::U16(code_ + body + re::kHeader) != 1) return false;
    } else if (op != re::ANY && op != re::ANYOF && op != re::ANYBUT) {
      return false;
    }
    const int back = re::NextOf(code_, body);
    return back != 0 && code_[back] == re::BACK && re::NextOf(code_, back) == loop;
  }

  // The checks MatchRepeat makes before it tries the rest of the program after a run.
  // follow: the follow set of next (FollowOf).
  bool RestMayFollow(int next, const TREFollowSet* follow) const {
    if (code_[next] == re::EXACTLY && re::U16(code_ + next + re::kHeader) > 0 &&
        (c_.AtEnd() || !Eq(c_.Current(), code_[next + re::kHeader + 2])))
      return false;
    if (follow && (c_.AtEnd() || !(caseSensitive_ ? follow->Chars : follow->Folded)[c_.Current()])) return false;
    return true;
  }

  // Repeats of one simple node, at least min and at most max (-1: no limit) times. Greedy: the
  // longest run first, then shorter ones. Lazy: the rest is tried after min characters, then after
  // one more each time, and the repeat fails once the operand stops matching.
  bool MatchRepeat(int operand, long long min, long long max, int next, bool greedy) {
    if (max < 0) max = std::numeric_limits<long long>::max();
    int nextch = -1;
    if (code_[next] == re::EXACTLY && re::U16(code_ + next + re::kHeader) > 0)
      nextch = code_[next + re::kHeader + 2];
    const TREFollowSet* follow = program_.FollowOf(next);
    const uint8_t* follows = follow ? (caseSensitive_ ? follow->Chars : follow->Folded) : nullptr;
    if (!Append()) return false;
    const Pos start = c_.Position();
    const Saved saved = Save();
    auto tryRest = [&](long long n) -> bool {
      if (nextch >= 0 && (c_.AtEnd() || !Eq(c_.Current(), static_cast<unsigned char>(nextch))))
        return false;
      if (follows && (c_.AtEnd() || !follows[c_.Current()])) return false;
      // (Match's settled repeats check what follows as these two lines do: RestMayFollow.)
      if (Match(next)) return true;
      Restore(saved);
      c_.SetPosition(start + static_cast<Pos>(n));
      return false;
    };
    if (greedy) {
      long long n = Run(operand, max);
      if constexpr (kStraightRuns) {
        // The characters the rest can begin with, when they are few: the literal's first character
        // (in either case without case) or the follow set's one to four.
        uint8_t want[4];
        bool few = false;
        if (!program_.BackScans) {
        } else if (follow && follow->FewCount[caseIndex_] > 0) {
          const int count = follow->FewCount[caseIndex_];
          for (int i = 0; i < 4; ++i) want[i] = follow->Few[caseIndex_][std::min(i, count - 1)];
          few = true;
        } else if (nextch > 0) {
          const unsigned char c = static_cast<unsigned char>(nextch);
          want[0] = want[2] = c;
          want[1] = want[3] = caseSensitive_ ? c : c >= 'a' && c <= 'z' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c;
          few = true;
        }
        if (few) {
          // Only the places of the run that hold one of them can go on (a place that does not fails
          // tryRest's first looks, with nothing counted nor changed): the run is given back straight
          // to them. The place the run stopped on may be the end.
          const unsigned char* const from = c_.P - n;  // the run's first character
          while (n >= min) {
            if (tryRest(n)) return true;
            if (aborted_) return false;
            if (--n < min) break;
            const unsigned char* const q = re::FindLastOf(from + min, from + n, want);
            if (!q) break;
            n = q - from;
            c_.SetPosition(start + static_cast<Pos>(n));
          }
          return false;
        }
      }
      while (n >= min) {
        if (tryRest(n)) return true;
        if (aborted_) return false;
        --n;
        c_.SetPosition(start + static_cast<Pos>(n));
      }
      return false;
    }
    long long n = Run(operand, min);
    if (n < min) return false;
    for (;;) {
      if (tryRest(n)) return true;
      if (aborted_) return false;
      if (n >= max || !One(operand)) return false;
      c_.Next();
      ++n;
      if (++steps_ > budget_) return Abort();
    }
  }

  // A zero ends the cursor's text (else it is a character like any other).
  static constexpr bool kZeroEnds = !requires { Cursor::kZeroIsCharacter; };
  // Straight runs are taken in one loop over a cursor whose zero ends the text and that runs by a test.
  // (A cursor over a string in memory, as TREStringCursor: the run reads its characters through P.)
  static constexpr bool kStraightRuns = kZeroEnds && requires(Cursor& c) {
    { c.P } -> std::convertible_to<const unsigned char*>;
    c.P = c.P;
  };

  const uint8_t* code_;
  const TREProgram& program_;
  Cursor& c_;
  TREMatchState<Pos>& s_;
  bool greedy_, caseSensitive_;
  TRELimits limits_;
  bool zeroWidthAnchors_, mergeFullSections_;
  // The program's settled repeats (Settled), and the bit of them that counts here: 0 when none does.
  const uint16_t* settled_;
  // The straight runs of the program for this comparison (TREProgram::StraightAt), null when none
  // count here.
  const uint16_t* straightAt_;
  const uint8_t* straightLoop_;  // TREProgram::StraightLoop for this comparison, or null
  unsigned settledBit_;
  int caseIndex_;  // of the tables that have one for each comparison: 0 letters in case, 1 without
  bool anchorEnd_ = false;
  bool aborted_ = false;
  // Places (plus one) where the program's only loop could not go on to a match, by place modulo
  // the slots (a place that shares a slot with a later one is forgotten, which costs time only).
  static constexpr unsigned kFailedLoopSlots = 64;
  Pos failedLoop_[kFailedLoopSlots];
  bool failedLoopKept_ = false;
  int depth_ = 0;
  long long steps_ = 0, budget_ = 0;
};

// A cursor over a zero-terminated 8-bit string.
struct TREStringCursor {
  using Pos = int;
  const unsigned char* Start;
  const unsigned char* P;
  const unsigned char* End = nullptr;  // the terminating zero, when the length of the text is known
  // When set (with End), the pairs of the set as TREProgram::PairTable holds them, and the bit of
  // that table that the search reads.
  const uint16_t* PairTable = nullptr;
  uint8_t PairBit = 0;
  explicit TREStringCursor(const char* text) : Start(reinterpret_cast<const unsigned char*>(text)), P(Start) {}
  unsigned char Current() const { return *P; }
  bool AtEnd() const { return *P == 0; }
  void Next() { ++P; }
  Pos Position() const { return static_cast<Pos>(P - Start); }
  void SetPosition(Pos p) { P = Start + p; }
  // Takes the len characters of lit when they stand at the cursor (letters in either case unless
  // caseSensitive); else the cursor stays.
  bool TakeLiteral(const uint8_t* lit, int len, bool caseSensitive) {
    const unsigned char* p = P;  // on a local pointer, as the scans below
    if (caseSensitive) {
      for (int i = 0; i < len; ++i)
        if (p[i] != lit[i] || p[i] == 0) return false;
    } else {
      for (int i = 0; i < len; ++i)
        if (re::Fold(p[i]) != re::Fold(lit[i]) || p[i] == 0) return false;
    }
    P = p + len;
    return true;
  }
  // Moves to the next place (this one included) where the literal stands, or to the end of the text
  // (its first zero).
  [[gnu::noinline]] void SkipToLiteral(const uint8_t* lit, int len, bool caseSensitive) {
    const auto sse2 = [&](const unsigned char* p, const unsigned char* limit) {
      return re::FindLiteralSse2(p, limit, lit, len, caseSensitive);
    };
    const auto at = [&](const unsigned char* q) { return re::LiteralAt(q, lit, len, caseSensitive); };
    SkipToPlace(len, sse2, re::TCharProbe(lit[0], !caseSensitive), re::TCharProbe(lit[len - 1], !caseSensitive), at);
  }
  // Moves to the next place (this one included) where the len characters read lit once the bits of
  // ors are set in each (re::MaskedAt), or to the end of the text (its first zero). As SkipToLiteral.
  [[gnu::noinline]] void SkipToMasked(const uint8_t* lit, const uint8_t* ors, int len) {
    const auto sse2 = [&](const unsigned char* p, const unsigned char* limit) {
      return re::FindMaskedSse2(p, limit, lit, ors, len);
    };
    const auto at = [&](const unsigned char* q) { return re::MaskedAt(q, lit, ors, len); };
    SkipToPlace(len, sse2, re::TCharProbe(lit[0], ors[0], 0), re::TCharProbe(lit[len - 1], ors[len - 1], 0), at);
  }
  // Moves to the next place (this one included) where a literal of the set (its nodes in code)
  // stands, or to the end of the text (its first zero). Sixteen places a step where the end lies
  // ahead and the processor can; else one by one, by the literals' first characters.
  [[gnu::noinline]] void SkipToLiteralSet(const re::TLiteralSet& set, const uint8_t* code) {
    const unsigned char* p = P;
#if defined(__i386__) || defined(__x86_64__)
    if (End && End - p >= set.Longest - 1 + 16 && re::HasByteShuffle()) {
      const unsigned char* limit = End - (set.Longest - 1) - 15;  // the last place from which to read
      p = re::FindLiteralSetSsse3(p, limit, set, code, true);
      if (p < limit) {
        P = p;
        return;
      }
    }
#endif
    while (*p != 0 && !re::LiteralSetAt(p, set, code)) ++p;
    P = p;
  }
  // The scan of both: sixteen places at a time where the end lies ahead and the processor can; else
  // a word at a time, the places whose first and last characters fit (first, last) found together,
  // then checked (at); the last characters one by one.
  template <class Sse2Scan, class At>
  void SkipToPlace(int len, Sse2Scan sse2Scan, const re::TCharProbe& first, const re::TCharProbe& last, At at) {
    const unsigned char* p = P;
#if defined(__i386__) || defined(__x86_64__)
    if (End && End - p >= len - 1 + 16 && re::HasSse2()) {
      const unsigned char* limit = End - (len - 1) - 15;  // the last place from which 16 more can be read
      p = sse2Scan(p, limit);
      if (p < limit) {
        P = p;
        return;
      }
    }
#else
    (void)sse2Scan;
#endif
    if (End) {
      while (End - p >= len - 1 + static_cast<long>(sizeof(re::Word))) {
        re::Word a, b;
        std::memcpy(&a, p, sizeof a);
        std::memcpy(&b, p + len - 1, sizeof b);
        for (re::Word hit = (first.Places(a) & last.Places(b)) | re::ZeroBytes(a); hit != 0; hit &= hit - 1) {
          const unsigned char* q = p + std::countr_zero(hit) / 8;
          if (*q == 0 || at(q)) {
            P = q;
            return;
          }
        }
        p += sizeof(re::Word);
      }
    }
    while (*p != 0 && !at(p)) ++p;
    P = p;
  }
  // Takes the characters that fits accepts, at most max of them; fits(0) must be false.
  template <class Fits>
  long long RunWhile(Fits fits, long long max) {
    const unsigned char* p = P;
    if (max == std::numeric_limits<long long>::max()) {  // no count to keep: the zero ends the run
      while (fits(*p)) ++p;
      const long long n = p - P;
      P = p;
      return n;
    }
    long long n = 0;
    while (n < max && fits(p[n])) ++n;
    P = p + n;
    return n;
  }
  // Where the run of characters set in chars that ends at to begins, no further back than from.
  Pos RunStart(Pos from, Pos to, const uint8_t* chars) const {
    const unsigned char* q = Start + to;
    while (q > Start + from && chars[q[-1]]) --q;
    return static_cast<Pos>(q - Start);
  }
  // Moves to the next place (this one included) that holds one of the characters of chars (packed
  // as TREProgram::FirstChars), or to the end. Sixteen places per step while the end of the text
  // lies that far ahead.
  void SkipToChars(uint32_t chars) {
    const unsigned count = chars & 0xFF;
    const unsigned char a = static_cast<unsigned char>(chars >> 8);
    const unsigned char b = count > 1 ? static_cast<unsigned char>(chars >> 16) : a;
    const unsigned char c = count > 2 ? static_cast<unsigned char>(chars >> 24) : b;
    const unsigned char* p = P;
#if defined(__i386__) || defined(__x86_64__)
    if (End && End - p >= 16 && re::HasSse2()) p = re::FindStopSse2(p, End - 15, a, b, c);
#endif
    while (*p != 0 && *p != a && *p != b && *p != c) ++p;
    P = p;
  }
  // Moves to the next place (this one included) whose character is set in stops, or to the end;
  // stops[0] is set. Eight places per step while the end of the text lies ahead.
  void SkipToFirst(const uint8_t* stops) {
    const unsigned char* p = P;
    if (End) {
      while (End - p >= 8) {  // p[0] to p[7] lie in the text or are its terminator
        if (stops[p[0]] | stops[p[1]] | stops[p[2]] | stops[p[3]] | stops[p[4]] | stops[p[5]] | stops[p[6]] | stops[p[7]]) {
          unsigned found = 0;  // the first of the eight, found without a branch per place
          for (unsigned i = 0; i < 8; ++i) found |= (stops[p[i]] != 0 ? 1u : 0u) << i;
          P = p + std::countr_zero(found);
          return;
        }
        p += 8;
      }
    }
    while (!stops[p[0]]) ++p;
    P = p;
  }
  // Moves to the next place (this one included) where this character and the next form a pair of
  // the set (TREProgram::Pairs), or to the end. starts[c] is set for the first characters of the
  // pairs and for the terminating zero.
  // With a table of pairs (PairTable above), the scan first runs eight places per step with no
  // branch per character, as long as the end of the text lies ahead.
  // The scans run on a local pointer: the tables are bytes, which may alias the cursor, so a scan
  // on P itself would store it back at every character.
  void SkipToPair(const uint64_t* bits, const uint8_t* starts) {
    const unsigned char* p = P;
    if (PairTable && End) {
      const uint16_t* table = PairTable;
      const unsigned bit = PairBit;
      const auto at = [table](const unsigned char* q) -> unsigned {
        uint16_t pair;  // first | second << 8 as the table is laid out (the words are little-endian)
        std::memcpy(&pair, q, 2);
        return table[pair];
      };
      static_assert(std::endian::native == std::endian::little);
      while (End - p >= 8) {  // p[0] to p[8] lie in the text or are its terminator
        if ((at(p) | at(p + 1) | at(p + 2) | at(p + 3) | at(p + 4) | at(p + 5) | at(p + 6) | at(p + 7)) & bit) {
          // The places of the eight whose pair is in the set, found without a branch per place...
          const unsigned shift = bit == 1 ? 0 : 1;
          unsigned found = 0;
          for (unsigned i = 0; i < 8; ++i) found |= (at(p + i) >> shift & 1u) << i;
          // ...then the first of them that the third character does not rule out.
          for (; found != 0; found &= found - 1) {
            const unsigned char* q = p + std::countr_zero(found);
            if (End - q < 2 || (at(q) >> 8 >> (q[2] & 7) & 1u)) {
              P = q;
              return;
            }
          }
        }
        p += 8;
      }
    }
    for (;; ++p) {
      while (!starts[p[0]]) ++p;
      if (p[0] == 0 || (p[1] != 0 && TREProgram::HasPair(bits, p[0], p[1]))) break;
    }
    P = p;
  }
};

// The style-sheet engine: a compiled pattern searched over zero-terminated strings. Driven by the
// search object (RegexObj.h); reports errors with the style-sheet dialect's texts.
class TREParser : public TObject {
public:
  TREParser() = default;

  // Compiles pattern unless it is the (non-empty) pattern compiled last. True on success; a
  // compile error clears Pattern and is raised as ERegExprError.
  bool SetPattern(const std::string& pattern);
  // Searches text from startOffset (0-based) forward or backward. On success Section(0) is the
  // offset of the match and Section(SectionCount()) the offset of its end. A start outside the text
  // finds nothing. A search that reaches one of the bounds in Limits raises SearchTooComplex.
  bool Search(const char* text, int startOffset, bool forward);
  // The same over a text whose length the caller knows (text[length] is 0): a search from every
  // match on through a long text stays linear. A 0 inside the text ends it for the matcher.
  bool Search(const char* text, size_t length, int startOffset, bool forward);
  // True when the whole of text (up to its terminating 0) matches the pattern. One that reaches a
  // bound is no match.
  bool MatchWhole(const char* text);
  // The same with a program compiled before (TRECompile), in this parser's options and state.
  bool MatchWhole(const TREProgram& program, const char* text);
  // Recorded section; raises "Invalid section index" for an index of 256 or more.
  int Section(int index) const;
  int SectionCount() const { return state_.SectionCount; }

  const std::string& Pattern() const { return pattern_; }
  int ErrorPosition() const { return errorPosition_; }
  const TREProgram& Program() const { return program_; }

  bool Greedy = false;
  bool CaseSensitive = true;
  TRELimits Limits;

private:
  std::string pattern_;
  TREProgram program_;
  TREMatchState<int> state_;
  int errorPosition_ = 0;
};
