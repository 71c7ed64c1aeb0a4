// The compiled program of the regular-expression engine (RegExpr.h): its op-codes and node layout,
// and what the analysis of a program finds for the scans and the matcher to use (RegexAnalysis.h,
// RegexLeads.cpp, RegexRepeats.cpp, RegexStartSets.cpp).
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

struct TREDialect;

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
}  // namespace re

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
  // Per comparison: a forward search looks for nothing but FirstChars (no literal, set, masked lead,
  // pairs, run before a literal nor leading repeat). Found by TREComputePairs.
  bool ByFirstChars[2] = {};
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
    // The sums of Visits and ThenVisits, and of the characters taken by steps of one character, of
    // the steps before it among those found together: a failed pass counts the steps it went
    // through by the difference of two of them.
    int VisitsBefore, FixedBefore;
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
    // Where Inner is above 0: its inner steps as a pass reads them (TPassStep), PassCount of them
    // from PassFirst in PassSteps.
    int PassFirst = 0, PassCount = 0;
  };
  // The inner steps of a pass of a group (TStraight::Inner) as a loop of passes reads them: each a
  // run of the characters of Takes (none for a step of one character), then a look at the character
  // the run stopped on, which Fits must hold, and which is taken when Then is 1 (the step of one
  // character itself, or the one after a repeat that takes it with the repeat). A repeat that must
  // take one character at least is two: that character, then the run of the rest. What a pass is
  // told when it fails is told by the steps of the run: Step, the index from the run's first of the
  // one that failed, and Back, 1 for the second part of such a repeat (its step began a character
  // before).
  // A run whose characters the next step's run takes too, and whose look allows exactly the
  // characters that step's run and look allow, is taken with that step (Fused): the one run stops
  // where the two would have, and fails where they would have failed. Only a pass that fails tells
  // the two apart: by the run of FusedTakes from where the step began (FusedStep and FusedBack are
  // the first's Step and Back).
  struct TPassStep {
    uint8_t Takes[256];
    uint8_t Fits[256];
    uint8_t FusedTakes[256];
    int Then, Step, Back;
    bool Fused;
    int FusedStep, FusedBack;
  };
  std::vector<TPassStep> PassSteps[2];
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
  // Where there are two to sixteen WholeLiterals, per comparison ([0] letters in case, [1] without)
  // and character: the literals that can begin with it, a bit each in their order.
  uint16_t WholeByFirst[2][256] = {};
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
  const TREFollowSet* FollowOf(int node) const { return OfNode(Follows, node); }
  const TREAlternation* AlternationOf(int node) const {
    // Most often the only one, or the one at the start of the program (the lowest node).
    if (!Alternations.empty() && Alternations.front().Node == node) return &Alternations.front();
    return OfNode(Alternations, node);
  }
  // The entry for node of a list sorted by node, or null.
  template <class Entry>
  static const Entry* OfNode(const std::vector<Entry>& list, int node) {
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (list[mid].Node < node) lo = mid + 1;
      else hi = mid;
    }
    return lo < list.size() && list[lo].Node == node ? &list[lo] : nullptr;
  }
};
