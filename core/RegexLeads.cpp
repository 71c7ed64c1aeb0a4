// What the first search finds out about a program (TREComputePairs, RegexAnalysis.h) for the scans
// to go straight to where a match can begin: the pairs, the lead literal, the masked lead, the set of
// literals and the lead repeat every match begins with, the whole literals a program may be made of
// and the literal after a run; with them the findings of RegexRepeats.cpp.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/RegExpr.h"
#include "core/RegexAnalysis.h"
#include "core/RegexScan.h"

using namespace re;

// --- The pairs a match begins with ---

namespace {

void SetPair(std::vector<uint64_t>& bits, unsigned a, unsigned b) {
  const unsigned pair = a << 8 | b;
  bits[pair >> 6] |= uint64_t{1} << (pair & 63);
}

// The characters equal to c when letters are compared without case (as the matcher folds them).
std::vector<unsigned> FoldedForms(unsigned char c) {
  std::vector<unsigned> forms{c};
  if (c >= 'a' && c <= 'z') forms.push_back(c - 32u);
  if (c >= 'A' && c <= 'Z') forms.push_back(c + 32u);
  return forms;
}

// The characters equal to c as the matcher compares them, with or without case.
std::vector<unsigned> FoldedFormsOf(unsigned char c, bool folded) { return folded ? FoldedForms(c) : std::vector<unsigned>{c}; }

// Adds the pairs that the path from node begins with; false when some way from it meets anything
// that takes a character before a literal of two characters or more.
// With thirds, also marks for each pair (at first | second << 8) the third characters that can follow
// it in a match, a bit per (character & 7), which letters share with their other case; all bits
// when the literal has only two characters.
bool PairsFrom(const TREProgram& program, int node, std::vector<uint64_t>& pairs, std::vector<uint64_t>& folded,
               int depth, int& alternatives, uint8_t* thirds = nullptr) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  if (depth > 8 || ++alternatives > 256) return false;
  while (node > 0 && static_cast<size_t>(node) < program.Code.size()) {
    const uint8_t op = code[node];
    if (op == NOTHING || op == SETCOUNTER || (op >= OPEN && op < CLOSE) || (op >= CLOSE && op < CLOSE + 20)) {
      node = NextOf(code, node);
      continue;
    }
    if (op == EXACTLY) {
      const uint8_t* lit = code + node + kHeader;
      if (U16(lit) < 2) return false;
      SetPair(pairs, lit[2], lit[3]);
      const uint8_t third = U16(lit) >= 3 ? static_cast<uint8_t>(1u << (lit[4] & 7)) : 0xFF;
      for (unsigned a : FoldedForms(lit[2]))
        for (unsigned b : FoldedForms(lit[3])) {
          SetPair(folded, a, b);
          if (thirds) thirds[a | b << 8] |= third;
        }
      return true;
    }
    if (op != BRANCH) return false;
    const int next = NextOf(code, node);
    if (next <= 0 || code[next] != BRANCH) return PairsFrom(program, node + kHeader, pairs, folded, depth + 1, alternatives, thirds);
    for (int b = node; b > 0 && code[b] == BRANCH; b = NextOf(code, b))
      if (!PairsFrom(program, b + kHeader, pairs, folded, depth + 1, alternatives, thirds)) return false;
    return true;
  }
  return false;
}

// The EXACTLY node that every match begins with (through groups and single alternatives), or 0.
int LeadingLiteral(const TREProgram& program) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  for (int node = 1, steps = 0; node > 0 && static_cast<size_t>(node) < program.Code.size() && steps < 64; ++steps) {
    const uint8_t op = code[node];
    if (op == EXACTLY) return node;
    if (op == NOTHING || (op > OPEN && op < CLOSE)) {
      node = NextOf(code, node);
    } else if (op == BRANCH) {
      const int next = NextOf(code, node);
      if (next > 0 && code[next] == BRANCH) return 0;  // a choice
      node += kHeader;
    } else {
      return 0;
    }
  }
  return 0;
}

// The characters every match begins with, each one character or two that differ in one bit only
// (see TREProgram::MaskedLead), for both comparisons: through literals and classes of one or two
// such characters, groups and single alternatives, up to the first node that is none of these.
void FindMaskedLead(TREProgram& program) {
  using namespace re;
  program.MaskedLeadLength[0] = program.MaskedLeadLength[1] = 0;
  const uint8_t* code = program.Code.data();
  const auto add = [&program](int i, unsigned char want, unsigned char orBits) {
    int& n = program.MaskedLeadLength[i];
    if (n == TREProgram::kMaskedLeadMax) return false;
    program.MaskedLead[i][n] = want;
    program.MaskedLeadOr[i][n] = orBits;
    ++n;
    return true;
  };
  bool full = false;
  for (int node = 1, steps = 0; !full && node > 0 && static_cast<size_t>(node) < program.Code.size() && steps < 64; ++steps) {
    const uint8_t op = code[node];
    if (op == NOTHING || (op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) {
      node = NextOf(code, node);
    } else if (op == BRANCH) {
      const int next = NextOf(code, node);
      if (next > 0 && code[next] == BRANCH) break;  // a choice
      node += kHeader;
    } else if (op == EXACTLY) {
      const uint8_t* lit = code + node + kHeader + 2;
      for (int k = 0; k < U16(code + node + kHeader) && !full; ++k) {
        const unsigned char c = lit[k];
        const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
        full = !add(0, c, 0) || !add(1, letter ? c | 0x20 : c, letter ? 0x20 : 0);
      }
      node = NextOf(code, node);
    } else if (op == ANYOF) {
      // Classes compare as written in both comparisons.
      const uint8_t* table = code + node + kHeader;
      int count = 0;
      unsigned char low = 0, high = 0;
      for (int c = 1; c < 256 && count <= 2; ++c)
        if (table[c]) (count++ == 0 ? low : high) = static_cast<unsigned char>(c);
      if (table[0] || count == 0 || count > 2) break;
      const unsigned char orBits = count == 1 ? 0 : low ^ high;
      if (!std::has_single_bit(static_cast<unsigned>(count == 1 ? 1 : orBits))) break;
      full = !add(0, count == 1 ? low : high, orBits) || !add(1, count == 1 ? low : high, orBits);
      node = NextOf(code, node);
    } else {
      break;
    }
  }
}

// Adds the EXACTLY nodes that the ways from node begin with (through groups, nodes that take nothing
// and alternatives) to nodes; false when a way meets anything else first, a literal of fewer than two
// characters or one with a zero, or when there are more than max.
bool LeadLiterals(const TREProgram& program, int node, std::vector<int>& nodes, size_t max, int depth) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  if (depth > 8) return false;
  while (node > 0 && static_cast<size_t>(node) < program.Code.size()) {
    const uint8_t op = code[node];
    if (op == NOTHING || (op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) {
      node = NextOf(code, node);
      continue;
    }
    if (op == EXACTLY) {
      const uint8_t* lit = code + node + kHeader;
      if (U16(lit) < 2 || std::memchr(lit + 2, 0, U16(lit)) || nodes.size() >= max) return false;
      nodes.push_back(node);
      return true;
    }
    if (op != BRANCH) return false;
    const int next = NextOf(code, node);
    if (next <= 0 || code[next] != BRANCH) return LeadLiterals(program, node + kHeader, nodes, max, depth + 1);
    for (int b = node; b > 0 && code[b] == BRANCH; b = NextOf(code, b))
      if (!LeadLiterals(program, b + kHeader, nodes, max, depth + 1)) return false;
    return true;
  }
  return false;
}

// The literals every match begins with, when there are two to sixteen of them (TREProgram::LeadSet)
// and the processor can look for them together.
void FindLeadSet(TREProgram& program) {
  using namespace re;
  program.LeadSet[0] = program.LeadSet[1] = TLiteralSet{};
  if (!HasByteShuffle()) return;
  std::vector<int> nodes;
  if (!LeadLiterals(program, 1, nodes, TLiteralSet::kMost, 0) || nodes.size() < 2) return;
  const uint8_t* code = program.Code.data();
  const auto lengthOf = [code](int node) { return static_cast<int>(U16(code + node + kHeader)); };
  const auto textOf = [code](int node) { return code + node + kHeader + 2; };
  // A literal that stands in the set twice (the same word in two alternatives) is looked for once.
  std::vector<int> distinct;
  for (const int node : nodes) {
    const auto same = [&](int other) {
      return lengthOf(other) == lengthOf(node) && std::memcmp(textOf(other), textOf(node), static_cast<size_t>(lengthOf(node))) == 0;
    };
    if (std::none_of(distinct.begin(), distinct.end(), same)) distinct.push_back(node);
  }
  if (distinct.size() < 2) return;
  int shortest = 3;
  for (const int node : distinct) shortest = std::min(shortest, lengthOf(node));
  // The buckets: a literal each while there are eight or fewer, else literals that begin alike share
  // one (they are told apart by the check of the whole literal only).
  std::stable_sort(distinct.begin(), distinct.end(), [&](int a, int b) {
    return std::lexicographical_compare(textOf(a), textOf(a) + lengthOf(a), textOf(b), textOf(b) + lengthOf(b));
  });
  const size_t buckets = std::min<size_t>(distinct.size(), TLiteralSet::kBuckets);
  for (int i = 0; i < 2; ++i) {
    TLiteralSet& set = program.LeadSet[i];
    set.Folded = i == 1;
    set.Width = shortest;
    for (size_t b = 0, k = 0; b < buckets; ++b) {
      set.BucketStart[b] = static_cast<uint8_t>(k);
      // An even share of the literals left for the buckets left.
      const size_t end = k + (distinct.size() - k + (buckets - b) - 1) / (buckets - b);
      for (; k < end; ++k) {
        const int node = distinct[k];
        const uint8_t* lit = textOf(node);
        set.Node[set.Count++] = node;
        set.Longest = std::max(set.Longest, lengthOf(node));
        set.Breaks = set.Breaks || std::memchr(lit, 13, static_cast<size_t>(lengthOf(node))) != nullptr;  // a carriage return
        for (int c = 0; c < set.Width; ++c)
          for (const unsigned form : FoldedFormsOf(lit[c], set.Folded)) {
            set.Low[c][form & 15] |= static_cast<uint8_t>(1u << b);
            set.High[c][form >> 4] |= static_cast<uint8_t>(1u << b);
          }
        for (const unsigned form : FoldedFormsOf(lit[0], set.Folded)) set.Starts[form] = 1;
      }
      set.BucketStart[b + 1] = static_cast<uint8_t>(k);
    }
  }
}

// The literals a program is made of when it is one literal, or a choice among literals, and nothing
// else (TREProgram::WholeLiterals).
std::vector<int> WholeLiteralsOf(const TREProgram& program) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  const auto size = static_cast<int>(program.Code.size());
  std::vector<int> literals;
  // The top level's choice: BRANCH nodes one after another, each holding one literal that leads to
  // the END the choice ends in.
  for (int b = 1; b > 0 && b < size && code[b] == BRANCH; b = NextOf(code, b)) {
    const int lit = b + kHeader;
    if (code[lit] != EXACTLY || U16(code + lit + kHeader) == 0) return {};
    const int after = NextOf(code, lit);
    if (after <= 0 || after >= size || code[after] != END) return {};
    literals.push_back(lit);
  }
  return literals;
}

// The whole literals by their first characters (TREProgram::WholeByFirst).
void FindWholeByFirst(TREProgram& program) {
  std::memset(program.WholeByFirst, 0, sizeof program.WholeByFirst);
  if (program.WholeLiterals.size() > 16) return;
  for (size_t i = 0; i < program.WholeLiterals.size(); ++i) {
    const unsigned char first = program.Code[static_cast<size_t>(program.WholeLiterals[i] + kHeader + 2)];
    const auto bit = static_cast<uint16_t>(1u << i);
    program.WholeByFirst[0][first] |= bit;
    for (const unsigned form : FoldedForms(first)) program.WholeByFirst[1][form] |= bit;
  }
}

// The simple node of the unbounded repeat that every match begins with (through groups, single
// alternatives and loops that run at least once), or 0.
int LeadingRepeat(const TREProgram& program) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  for (int node = 1, steps = 0; node > 0 && static_cast<size_t>(node) < program.Code.size() && steps < 64; ++steps) {
    const uint8_t op = code[node];
    if (op == STAR || op == PLUS) {
      const int operand = node + kHeader;
      const uint8_t inner = code[operand];
      const bool simple = inner == ANY || inner == ANYOF || inner == ANYBUT || (inner == EXACTLY && U16(code + operand + kHeader) == 1);
      return simple ? operand : 0;
    }
    if (op == NOTHING || op == SETCOUNTER || (op > OPEN && op < CLOSE)) {
      node = NextOf(code, node);
    } else if (op == BRANCH) {
      const int next = NextOf(code, node);
      if (next > 0 && code[next] == BRANCH) return 0;  // a choice
      node += kHeader;
    } else if (op == LOOP && U16(code + node + kHeader + 1) >= 1) {
      node += kHeader + kLoopOperand;  // its body, which runs at least once
    } else {
      return 0;
    }
  }
  return 0;
}

// Marks in chars what the simple node at node can take.
void MarkTaken(const uint8_t* code, int node, uint8_t* chars) {
  using namespace re;
  const uint8_t* op = code + node + kHeader;
  switch (code[node]) {
    case ANY:
      for (int c = 1; c < 256; ++c) chars[c] |= c != 13;
      break;
    case ANYOF:
      for (int c = 1; c < 256; ++c) chars[c] |= op[c] != 0;
      break;
    case ANYBUT:
      for (int c = 1; c < 256; ++c) chars[c] |= op[c] == 0;
      break;
    case EXACTLY:
      for (int i = 0; i < U16(op); ++i) chars[op[2 + i]] = 1;
      break;
  }
}

// Finds a literal of two characters or more that every match passes, with only a run of characters
// not including its first before it (see TREProgram::RunLiteralNode).
void FindRunLiteral(TREProgram& program) {
  using namespace re;
  program.RunLiteralNode = program.RunLiteralLength = 0;
  program.RunLiteralExact = program.RunLiteralFolded = false;
  const uint8_t* code = program.Code.data();
  std::vector<int> literals;
  if (!WalkNodes(program, 0, [&](int node) {
        if (code[node] == EXACTLY && U16(code + node + kHeader) >= 2 && literals.size() < 8) literals.push_back(node);
        return true;
      }))
    return;
  for (const int lit : literals) {
    uint8_t chars[256] = {};
    bool takes = false;
    const bool known = WalkNodes(program, lit, [&](int node) {
      if (node == lit) return true;
      const uint8_t op = code[node];
      if (op == END || op == BOL || op == EOL) return false;  // a match without the literal, or an anchor
      if (op == STAR || op == PLUS) {
        MarkTaken(code, node + kHeader, chars);
        takes = true;
      } else if (op == ANY || op == ANYOF || op == ANYBUT || op == EXACTLY) {
        MarkTaken(code, node, chars);
        takes = true;
      }
      return true;
    });
    if (!known || !takes) continue;  // without a run before it, the literal leads and is scanned for already
    chars[0] = 0;
    uint8_t folded[256] = {};
    for (int c = 1; c < 256; ++c)
      if (chars[c]) folded[c] = folded[Fold(static_cast<unsigned char>(c))] = folded[c >= 'a' && c <= 'z' ? c - 32 : c] = 1;
    const unsigned char first = code[lit + kHeader + 2];
    program.RunLiteralExact = !chars[first];
    program.RunLiteralFolded = !folded[first] && !folded[Fold(first)] && !folded[first >= 'a' && first <= 'z' ? first - 32 : first];
    if (!program.RunLiteralExact && !program.RunLiteralFolded) continue;
    program.RunLiteralNode = lit;
    program.RunLiteralLength = U16(code + lit + kHeader);
    std::memcpy(program.RunChars, chars, 256);
    std::memcpy(program.RunCharsFolded, folded, 256);
    return;
  }
}

}  // namespace

namespace {

void ComputePairsOf(TREProgram& program) {
  program.LeadNode = program.LeadLength = 0;
  program.LeadRepeat = program.Compiled() ? LeadingRepeat(program) : 0;
  if (program.Compiled()) {
    if (const int lead = LeadingLiteral(program); lead > 0 && re::U16(program.Code.data() + lead + re::kHeader) > 1) {
      program.LeadNode = lead;
      program.LeadLength = re::U16(program.Code.data() + lead + re::kHeader);
    }
  }
  program.MaskedLeadLength[0] = program.MaskedLeadLength[1] = 0;
  program.LeadSet[0] = program.LeadSet[1] = re::TLiteralSet{};
  program.WholeLiterals.clear();
  for (int i = 0; i < 2; ++i) {
    // The characters a match begins with, when they are few: a scan looks for them sixteen at a time.
    const uint8_t* first = i == 0 ? program.First : program.FirstFolded;
    uint32_t chars = 0;
    unsigned count = 0;
    for (int c = 1; c < 256 && count <= 3 && program.Compiled() && program.HasFirstSet; ++c)
      if (first[c] && ++count <= 3) chars |= static_cast<uint32_t>(c) << (8 * count);
    program.FirstChars[i] = count >= 1 && count <= 3 ? chars | count : 0;
  }
  if (program.Compiled()) {
    FindMaskedLead(program);
    FindLeadSet(program);
    program.WholeLiterals = WholeLiteralsOf(program);
    FindWholeByFirst(program);
    FindRunLiteral(program);
    FindSettledRepeats(program);
    FindStraightRuns(program);
    FindRunStops(program);
  } else {
    ForgetRuns(program);
  }
  program.PairsKnown = true;
  program.Pairs.clear();
  program.PairsFolded.clear();
  program.PairStarts.clear();
  program.PairStartsFolded.clear();
  program.PairTable.clear();
  if (!program.Compiled()) return;
  std::vector<uint64_t> pairs(1024, 0), folded(1024, 0);
  int alternatives = 0;
  if (!PairsFrom(program, 1, pairs, folded, 0, alternatives)) return;
  const auto startsOf = [](const std::vector<uint64_t>& bits) {
    std::vector<uint8_t> starts(256, 0);
    starts[0] = 1;
    for (unsigned c = 1; c < 256; ++c)
      for (unsigned w = c * 4; w < c * 4 + 4 && !starts[c]; ++w) starts[c] = bits[w] != 0;
    return starts;
  };
  program.PairStarts = startsOf(pairs);
  program.PairStartsFolded = startsOf(folded);
  program.Pairs = std::move(pairs);
  program.PairsFolded = std::move(folded);
}

}  // namespace

void TREComputePairs(TREProgram& program) {
  ComputePairsOf(program);
  for (int i = 0; i < 2; ++i)
    program.ByFirstChars[i] = program.FirstChars[i] != 0 && program.HasFirstSet && program.LeadLength <= 1 &&
                              program.LeadSet[i].Count == 0 && program.LeadRepeat == 0 &&
                              (i == 0 ? program.Pairs : program.PairsFolded).empty() &&
                              program.MaskedLeadLength[i] <= std::max(program.LeadLength, 1) &&
                              (program.RunLiteralLength == 0 || !(i == 0 ? program.RunLiteralExact : program.RunLiteralFolded));
}

void TREComputePairTable(TREProgram& program) {
  program.PairTable.clear();
  if (program.Pairs.empty()) return;
  std::vector<uint64_t> pairs(1024, 0), folded(1024, 0);
  std::vector<uint8_t> thirds(65536, 0);
  int alternatives = 0;
  if (!PairsFrom(program, 1, pairs, folded, 0, alternatives, thirds.data())) return;
  program.PairTable.assign(65536, 0);
  for (unsigned at = 0; at < 65536; ++at) {
    const unsigned pair = (at & 0xFF) << 8 | at >> 8;
    const unsigned flags = (TREProgram::HasPair(program.Pairs.data(), pair >> 8, pair & 0xFF) ? 1u : 0u) |
                           (TREProgram::HasPair(program.PairsFolded.data(), pair >> 8, pair & 0xFF) ? 2u : 0u);
    if (flags) program.PairTable[at] = static_cast<uint16_t>(flags | thirds[at] << 8);
  }
  for (unsigned second = 0; second < 256; ++second) program.PairTable[second << 8] = 0xFF03;  // a zero: the end
}
