#include "core/RegExpr.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <map>

using namespace re;

// Out of line: kept from being inlined into the scans, so that only it is compiled for SSE2 in a
// 32-bit build.
namespace re {
#if defined(__i386__) || defined(__x86_64__)
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindLiteralSse2(const unsigned char* p, const unsigned char* limit,
                                                       const uint8_t* lit, int len, bool caseSensitive,
                                                       bool zeroStops) {
  const auto orOf = [caseSensitive](unsigned char c) -> char {
    return !caseSensitive && (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0x20 : 0;
  };
  const __m128i orFirst = _mm_set1_epi8(orOf(lit[0])), orLast = _mm_set1_epi8(orOf(lit[len - 1]));
  const __m128i first = _mm_set1_epi8(static_cast<char>(lit[0] | orOf(lit[0])));
  const __m128i last = _mm_set1_epi8(static_cast<char>(lit[len - 1] | orOf(lit[len - 1])));
  const __m128i zero = _mm_setzero_si128(), zeroMask = zeroStops ? _mm_set1_epi8(-1) : zero;
  for (; p < limit; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + len - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, orFirst), first),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, orLast), last));
    const __m128i zeros = _mm_and_si128(_mm_cmpeq_epi8(a, zero), zeroMask);
    for (unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(both, zeros))); hit != 0; hit &= hit - 1) {
      const unsigned char* q = p + std::countr_zero(hit);
      if ((zeroStops && *q == 0) || LiteralAt(q, lit, len, caseSensitive)) return q;
    }
  }
  return p;
}

#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindMaskedSse2(const unsigned char* p, const unsigned char* limit,
                                                      const uint8_t* lit, const uint8_t* ors, int len) {
  const __m128i orFirst = _mm_set1_epi8(static_cast<char>(ors[0])), orLast = _mm_set1_epi8(static_cast<char>(ors[len - 1]));
  const __m128i first = _mm_set1_epi8(static_cast<char>(lit[0])), last = _mm_set1_epi8(static_cast<char>(lit[len - 1]));
  const __m128i zero = _mm_setzero_si128();
  for (; p < limit; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + len - 1));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, orFirst), first),
                                       _mm_cmpeq_epi8(_mm_or_si128(b, orLast), last));
    for (unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(both, _mm_cmpeq_epi8(a, zero)))); hit != 0;
         hit &= hit - 1) {
      const unsigned char* q = p + std::countr_zero(hit);
      if (*q == 0 || MaskedAt(q, lit, ors, len)) return q;
    }
  }
  return p;
}
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindStopSse2(const unsigned char* p, const unsigned char* limit, unsigned char a,
                                                  unsigned char b, unsigned char c) {
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a)), wantB = _mm_set1_epi8(static_cast<char>(b));
  const __m128i wantC = _mm_set1_epi8(static_cast<char>(c)), zero = _mm_setzero_si128();
  for (; p < limit; p += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, wantC), _mm_cmpeq_epi8(block, zero)));
    if (const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(hits)); hit != 0) return p + std::countr_zero(hit);
  }
  return p;
}

// FindLiteralSetSsse3 for a set whose tables hold Width characters.
template <int Width, bool ZeroStops>
__attribute__((target("ssse3"))) static const unsigned char* FindLiteralSetIn(const unsigned char* p, const unsigned char* limit,
                                                                          const TLiteralSet& set, const uint8_t* code) {
  const TLiteralSetTables<Width> tables(set);
  const __m128i zero = _mm_setzero_si128();
  for (; p < limit; p += 16) {
    const __m128i buckets = tables.Buckets(p);
    unsigned places = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(buckets, zero))) ^ 0xFFFFu;
    if constexpr (ZeroStops)
      places |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    if (places == 0) continue;
    alignas(16) uint8_t at[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), buckets);
    for (; places != 0; places &= places - 1) {
      const unsigned k = static_cast<unsigned>(std::countr_zero(places));
      const unsigned char* q = p + k;
      if ((ZeroStops && *q == 0) || LiteralSetAt(q, set, code, std::numeric_limits<long>::max(), at[k])) return q;
    }
  }
  return p;
}

[[gnu::noinline]] const unsigned char* FindLiteralSetSsse3(const unsigned char* p, const unsigned char* limit,
                                                         const TLiteralSet& set, const uint8_t* code, bool zeroStops) {
  if (set.Width == 2)
    return zeroStops ? FindLiteralSetIn<2, true>(p, limit, set, code) : FindLiteralSetIn<2, false>(p, limit, set, code);
  return zeroStops ? FindLiteralSetIn<3, true>(p, limit, set, code) : FindLiteralSetIn<3, false>(p, limit, set, code);
}
#endif

bool HasByteShuffle() {
#if defined(__i386__) || defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
#else
  return false;
#endif
}

#if defined(__i386__) || defined(__x86_64__)
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
// The last of the sixteen-place blocks that end at end and at or above lo that holds one of the
// characters of want, the place found; else null, end then the end of the part left (fewer than
// sixteen places above lo).
[[gnu::noinline]] static const unsigned char* FindLastOfSse2(const unsigned char* lo, const unsigned char*& end,
                                                            const uint8_t* want) {
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(want[0])), wantB = _mm_set1_epi8(static_cast<char>(want[1]));
  const __m128i wantC = _mm_set1_epi8(static_cast<char>(want[2])), wantD = _mm_set1_epi8(static_cast<char>(want[3]));
  while (end - lo >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, wantA), _mm_cmpeq_epi8(block, wantB)),
                                      _mm_or_si128(_mm_cmpeq_epi8(block, wantC), _mm_cmpeq_epi8(block, wantD)));
    const unsigned hit = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (hit != 0) return end - 16 + (31 - std::countl_zero(hit));
    end -= 16;
  }
  return nullptr;
}
#endif

const unsigned char* FindLastOf(const unsigned char* lo, const unsigned char* p, const uint8_t* want) {
  const unsigned char* end = p + 1;
#if defined(__i386__) || defined(__x86_64__)
  if (end - lo >= 16 && HasSse2())
    if (const unsigned char* q = FindLastOfSse2(lo, end, want)) return q;
#endif
  while (end > lo) {
    --end;
    if (*end == want[0] || *end == want[1] || *end == want[2] || *end == want[3]) return end;
  }
  return nullptr;
}
}  // namespace re

std::string TREStyleSheetMessage(TREErrorKind kind) {
  switch (kind) {
    case TREErrorKind::RegexpExpected: return "Regular expression expected";
    case TREErrorKind::ProgramTooLarge: return "Expression too complex";
    case TREErrorKind::NestingTooDeep: return "Regular expression too complex";
    case TREErrorKind::UnmatchedParen: return "Unmatched \")\"";
    case TREErrorKind::UnmatchedBracket: return "Unmatched \"]\"";
    case TREErrorKind::InvalidRange: return "Invalid range";
    case TREErrorKind::MissingQuote: return "Missing string terminator \"";
    case TREErrorKind::InvalidRepeat: return "Invalid repeat specification";
    case TREErrorKind::NestedRepeat: return "Invalid nested repeat specification";
    case TREErrorKind::RepeatCountExpected: return "Repeat count value expected";
    case TREErrorKind::InvalidInterval: return "Invalid interval values";
    case TREErrorKind::BraceExpected: return "\"}\" expected";
    case TREErrorKind::HexExpected: return "Hex value expected";
    case TREErrorKind::UnexpectedEnd: return "Unexpected End of file";
    case TREErrorKind::InvalidSectionIndex: return "Invalid section index";
    case TREErrorKind::Internal001: return "Internal error 001";
    case TREErrorKind::Internal002: return "Internal error 002";
    case TREErrorKind::Internal003: return "Internal error 003";
    case TREErrorKind::Internal004: return "Internal error 004";
    case TREErrorKind::Internal006: return "Internal error 006";
    case TREErrorKind::InvalidOpcode: return "Internal error: Invalid op-code";
    case TREErrorKind::SearchTooComplex: return "The pattern is too complex to search this text";
  }
  return "Internal error";
}

const TREDialect& TREStyleSheetDialect() {
  // Callers read only where a match starts and ends: a match of more pieces than the section table
  // holds is still a match (its last section runs to the end), never an error out of a search.
  static const TREDialect d{19, 65536, &TREStyleSheetMessage, false, true};
  return d;
}

namespace {

enum : int { HASWIDTH = 1, SIMPLE = 2, WORST = 0 };

// Raised inside the sizing pass after "||" was rewritten: the pass starts again on the new text.
struct RestartSizing {};

// Longest pattern text that the "||" rewriting may produce (each rewrite doubles its operands).
constexpr size_t kMaxSourceLength = 1 << 20;

class Compiler {
public:
  Compiler(const TREDialect& d, TREProgram& prog) : d_(d), prog_(prog) {}

  void Run(const std::string& pattern) {
    src_ = pattern;
    if (src_.empty()) Fail(TREErrorKind::RegexpExpected);
    // Pass 1 sizes the program (and expands "||" in the text); pass 2 writes it.
    for (;;) {
      try {
        Pass(true);
        break;
      } catch (const RestartSizing&) {
      }
    }
    if (d_.MaxProgramSize != 0 && size_ > d_.MaxProgramSize) Fail(TREErrorKind::ProgramTooLarge);
    prog_.Code.assign(size_, 0);
    Pass(false);
    prog_.Code.resize(size_);
    prog_.Code[0] = TREProgram::kMagic;
    prog_.CounterCount = counters_;
    prog_.Dialect = &d_;
    ComputeFirstSet();
    ComputeFollowSets();
    ComputeAlternations();
  }

  int Position() const { return pos_; }

private:
  [[noreturn]] void Fail(TREErrorKind kind) {
    throw ERegExprError(kind, pos_, d_.Message(kind));
  }

  void Pass(bool sizing) {
    sizing_ = sizing;
    groupLevel_ = 1;
    emit_ = 1;
    if (sizing) size_ = 1;
    pos_ = 0;
    counters_ = 0;
    int flags = 0;
    Reg(false, flags);
  }

  unsigned char Cur() const { return pos_ < static_cast<int>(src_.size()) ? src_[pos_] : 0; }
  unsigned char Peek(int ahead) const {
    size_t p = static_cast<size_t>(pos_ + ahead);
    return p < src_.size() ? src_[p] : 0;
  }
  bool AtEnd() const { return pos_ >= static_cast<int>(src_.size()); }

  // --- emitting ---
  void Byte(uint8_t b) {
    if (!sizing_) prog_.Code[emit_] = b;
    ++emit_;
    if (sizing_) size_ = std::max<size_t>(size_, emit_);
  }
  int Node(uint8_t op) {
    int at = emit_;
    Byte(op);
    for (int i = 0; i < 4; ++i) Byte(0);
    return at;
  }
  // Moves everything from at onward up by the size of a new node with operandSize bytes of operand
  // and writes that node (link cleared, operand zeroed) at at.
  void Insert(uint8_t op, int at, int operandSize) {
    const int n = kHeader + operandSize;
    if (sizing_) {
      emit_ += n;
      size_ = std::max<size_t>(size_, emit_);
      return;
    }
    std::memmove(&prog_.Code[at + n], &prog_.Code[at], static_cast<size_t>(emit_ - at));
    emit_ += n;
    std::memset(&prog_.Code[at], 0, static_cast<size_t>(n));
    prog_.Code[at] = op;
  }
  void SetLink(int node, int target) {
    int32_t off = target - node;
    std::memcpy(&prog_.Code[node + 1], &off, 4);
  }
  // Links the last node of the chain that starts at p to val.
  void Tail(int p, int val) {
    if (sizing_) return;
    int scan = p;
    for (;;) {
      int next = NextOf(prog_.Code.data(), scan);
      if (next == 0) break;
      scan = next;
    }
    SetLink(scan, val);
  }
  // Tail on the operand of a BRANCH.
  void OpTail(int p, int val) {
    if (sizing_ || p == 0 || prog_.Code[p] != BRANCH) return;
    Tail(p + kHeader, val);
  }

  // --- parsing ---
  // A group body (paren) or the whole pattern: branches separated by "|".
  int Reg(bool paren, int& flagp) {
    flagp = HASWIDTH;
    int ret = 0;
    int level = 0;
    if (paren) {
      if (groupLevel_ > d_.MaxGroupLevel) Fail(TREErrorKind::NestingTooDeep);
      level = groupLevel_;
      ret = Node(static_cast<uint8_t>(OPEN + level));
      ++groupLevel_;
    }
    int branchStart = pos_;
    int flags = 0;
    int br = Branch(flags);
    if (ret) Tail(ret, br);
    else ret = br;
    if (!(flags & HASWIDTH)) flagp &= ~HASWIDTH;
    while (Cur() == '|') {
      if (Peek(1) == '|') {
        if (sizing_) RewriteAnyOrder(branchStart);
        Fail(TREErrorKind::Internal003);  // the sizing pass has removed every "||"
      }
      ++pos_;
      branchStart = pos_;
      br = Branch(flags);
      Tail(ret, br);
      if (!(flags & HASWIDTH)) flagp &= ~HASWIDTH;
    }
    int ender = Node(static_cast<uint8_t>(paren ? CLOSE + level : END));
    Tail(ret, ender);
    if (!sizing_)
      for (int b = ret; b != 0; b = NextOf(prog_.Code.data(), b)) OpTail(b, ender);
    if (paren) {
      if (Cur() != ')') Fail(TREErrorKind::UnmatchedParen);
      ++pos_;
      --groupLevel_;
    } else if (!AtEnd()) {
      Fail(Cur() == ')' ? TREErrorKind::UnmatchedParen : TREErrorKind::Internal003);
    }
    return ret;
  }

  // Finds where the branch that starts at from ends: the next "|" or unmatched ")" outside classes,
  // quotes and groups, or the end of the pattern.
  size_t BranchEnd(size_t from) const {
    int depth = 0;
    size_t i = from;
    while (i < src_.size()) {
      char ch = src_[i];
      if (ch == '\\') {
        i += 2;
        continue;
      }
      if (ch == '[') {
        ++i;
        if (i < src_.size() && src_[i] == '^') ++i;
        while (i < src_.size() && src_[i] != ']') i += (src_[i] == '\\') ? 2 : 1;
        ++i;
        continue;
      }
      if (ch == '"') {
        ++i;
        while (i < src_.size() && src_[i] != '"') i += (src_[i] == '\\') ? 2 : 1;
        ++i;
        continue;
      }
      if (ch == '(') ++depth;
      else if (ch == ')') {
        if (depth == 0) break;
        --depth;
      } else if (ch == '|' && depth == 0)
        break;
      ++i;
    }
    return std::min(i, src_.size());
  }

  // True when text is one group: its first "(" closes at its last character.
  static bool IsOneGroup(const std::string& t) {
    if (t.size() < 2 || t.front() != '(' || t.back() != ')') return false;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      char ch = t[i];
      if (ch == '\\') {
        ++i;
        continue;
      }
      if (ch == '[') {
        ++i;
        if (i < t.size() && t[i] == '^') ++i;
        while (i < t.size() && t[i] != ']') i += (t[i] == '\\') ? 2 : 1;
        continue;
      }
      if (ch == '"') {
        ++i;
        while (i < t.size() && t[i] != '"') i += (t[i] == '\\') ? 2 : 1;
        continue;
      }
      if (ch == '(') ++depth;
      else if (ch == ')' && --depth == 0) return i == t.size() - 1;
    }
    return false;
  }

  // "A||B" becomes "((A)(B)?)|((B)(A)?)" in one group: both, in either order, the second optional.
  [[noreturn]] void RewriteAnyOrder(int branchStart) {
    const size_t bar = static_cast<size_t>(pos_);
    const size_t bStart = bar + 2;
    const size_t bEnd = BranchEnd(bStart);
    std::string a = src_.substr(static_cast<size_t>(branchStart), bar - branchStart);
    std::string b = src_.substr(bStart, bEnd - bStart);
    if (!IsOneGroup(a)) a = "(" + a + ")";
    if (!IsOneGroup(b)) b = "(" + b + ")";
    std::string repl = "((" + a + b + "?)|(" + b + a + "?))";
    if (src_.size() - (bEnd - branchStart) + repl.size() > kMaxSourceLength)
      Fail(TREErrorKind::ProgramTooLarge);
    src_ = src_.substr(0, static_cast<size_t>(branchStart)) + repl + src_.substr(bEnd);
    throw RestartSizing{};
  }

  int Branch(int& flagp) {
    flagp = WORST;
    int ret = Node(BRANCH);
    int chain = 0;
    while (!AtEnd() && Cur() != '|' && Cur() != ')') {
      int flags = 0;
      int latest = Piece(flags);
      flagp |= flags & HASWIDTH;
      if (chain) Tail(chain, latest);
      chain = latest;
    }
    if (!chain) Node(NOTHING);
    return ret;
  }

  static bool IsRepeatChar(unsigned char ch) { return ch == '*' || ch == '+' || ch == '?' || ch == '{'; }

  int ReadNumber(bool& any) {
    long v = 0;
    any = false;
    while (Cur() >= '0' && Cur() <= '9') {
      any = true;
      v = std::min<long>(v * 10 + (Cur() - '0'), 1000000);
      ++pos_;
    }
    return static_cast<int>(v);
  }

  int Piece(int& flagp) {
    int flags = 0;
    const int ret = Atom(flags);
    const unsigned char op = Cur();
    if (!IsRepeatChar(op)) {
      flagp = flags;
      return ret;
    }
    if (!(flags & HASWIDTH) && op != '?') Fail(TREErrorKind::InvalidRepeat);
    if (op == '*') {
      flagp = WORST;
      if (flags & SIMPLE) Insert(STAR, ret, 0);
      else {
        // x* as (x&|), & looping back to the branch.
        Insert(BRANCH, ret, 0);
        OpTail(ret, Node(BACK));
        OpTail(ret, ret);
        Tail(ret, Node(BRANCH));
        Tail(ret, Node(NOTHING));
      }
      ++pos_;
    } else if (op == '+') {
      flagp = HASWIDTH;
      if (flags & SIMPLE) Insert(PLUS, ret, 0);
      else {
        // x+ as x(&|), & looping back to x.
        int next = Node(BRANCH);
        Tail(ret, next);
        Tail(Node(BACK), ret);
        Tail(next, Node(BRANCH));
        Tail(ret, Node(NOTHING));
      }
      ++pos_;
    } else if (op == '?') {
      flagp = WORST;
      // x? as (x|).
      Insert(BRANCH, ret, 0);
      Tail(ret, Node(BRANCH));
      int next = Node(NOTHING);
      Tail(ret, next);
      OpTail(ret, next);
      ++pos_;
    } else {
      Interval(ret, flags, flagp);
    }
    if (Cur() == '*' || Cur() == '+' || Cur() == '?') Fail(TREErrorKind::NestedRepeat);
    return ret;
  }

  // "{n}", "{n,}", "{,m}", "{n,m}" after the atom at ret.
  void Interval(int ret, int atomFlags, int& flagp) {
    ++pos_;  // "{"
    bool hasMin = false, hasMax = false, comma = false;
    int n = ReadNumber(hasMin);
    int m = 0;
    if (Cur() == ',') {
      comma = true;
      ++pos_;
      m = ReadNumber(hasMax);
    }
    if (!hasMin && !hasMax) Fail(TREErrorKind::RepeatCountExpected);
    if (!comma) m = n, hasMax = true;
    if (!hasMin) n = 0;
    if (hasMax && n > m) Fail(TREErrorKind::InvalidInterval);
    if (n >= kUnlimited || (hasMax && m >= kUnlimited)) Fail(TREErrorKind::InvalidInterval);
    if (Cur() != '}') Fail(TREErrorKind::BraceExpected);
    ++pos_;
    if (!hasMax) m = kUnlimited;
    flagp = n >= 1 ? (atomFlags & HASWIDTH) : WORST;
    if (n == 1 && m == 1) return;  // the atom as it is
    if (m == 0) {
      // Zero passes: the atom is dropped.
      emit_ = ret;
      Node(NOTHING);
      return;
    }
    if (counters_ >= kMaxCounters) Fail(TREErrorKind::ProgramTooLarge);
    const int counter = counters_++;
    // SETCOUNTER c; LOOP c,n,m; body; BACK to LOOP. LOOP's link leads on after the repeat.
    Insert(LOOP, ret, kLoopOperand);
    Insert(SETCOUNTER, ret, 1);
    const int loop = ret + kHeader + 1;
    if (!sizing_) {
      prog_.Code[ret + kHeader] = static_cast<uint8_t>(counter);
      uint8_t* o = &prog_.Code[loop + kHeader];
      o[0] = static_cast<uint8_t>(counter);
      o[1] = static_cast<uint8_t>(n & 0xFF);
      o[2] = static_cast<uint8_t>(n >> 8);
      o[3] = static_cast<uint8_t>(m & 0xFF);
      o[4] = static_cast<uint8_t>(m >> 8);
      SetLink(ret, loop);
    }
    const int body = loop + kHeader + kLoopOperand;
    const int back = Node(BACK);
    Tail(body, back);
    Tail(back, loop);
  }

  // Reads one escape after its backslash (pos_ on the character after "\"); leaves pos_ behind it.
  unsigned char Escape() {
    if (AtEnd()) Fail(TREErrorKind::UnexpectedEnd);
    unsigned char ch = static_cast<unsigned char>(std::tolower(Cur()));
    ++pos_;
    switch (ch) {
      case 'b': return 8;
      case 'f': return 12;
      case 'n': return 13;
      case 'r': return 10;
      case 't': return 9;
      case 'x': {
        int v = 0, digits = 0;
        while (digits < 2 && std::isxdigit(Cur())) {
          v = v * 16 + (std::isdigit(Cur()) ? Cur() - '0' : std::tolower(Cur()) - 'a' + 10);
          ++pos_;
          ++digits;
        }
        if (digits == 0) Fail(TREErrorKind::HexExpected);
        return static_cast<unsigned char>(v);
      }
      default:
        if (ch >= '0' && ch <= '7') {
          int v = ch - '0', digits = 1;
          while (digits < 3 && Cur() >= '0' && Cur() <= '7') {
            v = v * 8 + (Cur() - '0');
            ++pos_;
            ++digits;
          }
          return static_cast<unsigned char>(v);
        }
        return ch == ' ' ? 32 : ch;
    }
  }

  void ClassTable(unsigned char which, uint8_t* table) {
    static const char kSpace[] = {13, ' ', 10, 12, 9, 8};
    static const char kWord[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    if (which == 's')
      for (char c : kSpace) table[static_cast<unsigned char>(c)] = 1;
    else if (which == 'd')
      for (char c = '0'; c <= '9'; ++c) table[static_cast<unsigned char>(c)] = 1;
    else
      for (const char* p = kWord; *p; ++p) table[static_cast<unsigned char>(*p)] = 1;
  }

  int Exactly(const std::string& lit) {
    int ret = Node(EXACTLY);
    Byte(static_cast<uint8_t>(lit.size() & 0xFF));
    Byte(static_cast<uint8_t>(lit.size() >> 8));
    for (char c : lit) Byte(static_cast<uint8_t>(c));
    return ret;
  }

  int Atom(int& flagp) {
    flagp = WORST;
    if (AtEnd()) Fail(TREErrorKind::Internal002);
    const unsigned char ch = Cur();
    ++pos_;
    switch (ch) {
      case '^': return Node(BOL);
      case '$': return Node(EOL);
      case '.':
        flagp = HASWIDTH | SIMPLE;
        return Node(ANY);
      case '[': return Class(flagp);
      case '"': {
        std::string lit;
        while (!AtEnd() && Cur() != '"') {
          if (Cur() == '\\') {
            ++pos_;
            lit += static_cast<char>(Escape());
          } else {
            lit += static_cast<char>(Cur());
            ++pos_;
          }
        }
        if (AtEnd()) Fail(TREErrorKind::MissingQuote);
        ++pos_;
        if (lit.size() > 0xFFFF) Fail(TREErrorKind::ProgramTooLarge);
        // An empty literal matches nothing at all, so it has no width.
        flagp = lit.empty() ? WORST : (lit.size() == 1 ? HASWIDTH | SIMPLE : HASWIDTH);
        return Exactly(lit);
      }
      case '(': {
        int flags = 0;
        int ret = Reg(true, flags);
        flagp |= flags & HASWIDTH;
        return ret;
      }
      case '|':
      case ')':
        --pos_;
        Fail(TREErrorKind::Internal001);
      case '?':
      case '+':
      case '*':
        --pos_;
        Fail(TREErrorKind::InvalidRepeat);
      case '\\': {
        if (AtEnd()) Fail(TREErrorKind::UnexpectedEnd);
        const unsigned char e = Cur();
        if (e == 's' || e == 'S' || e == 'd' || e == 'D' || e == 'w' || e == 'W') {
          ++pos_;
          int ret = Node(std::islower(e) ? ANYOF : ANYBUT);
          uint8_t table[256] = {};
          ClassTable(static_cast<unsigned char>(std::tolower(e)), table);
          for (uint8_t t : table) Byte(t);
          flagp = HASWIDTH | SIMPLE;
          return ret;
        }
        return Literal(static_cast<char>(Escape()), flagp);
      }
      default:
        return Literal(static_cast<char>(ch), flagp);
    }
  }

  // A run of literal characters starting with first (already read). The run stops before a
  // character that a repeat follows, so the repeat applies to that one character.
  int Literal(char first, int& flagp) {
    std::string lit(1, first);
    for (;;) {
      if (AtEnd() || IsRepeatChar(Cur())) break;
      const unsigned char ch = Cur();
      if (std::strchr("^$.[\"()|", ch)) break;
      const int save = pos_;
      char value;
      if (ch == '\\') {
        const unsigned char e = Peek(1);
        if (e == 0 || std::strchr("sSdDwW", e)) break;
        ++pos_;
        value = static_cast<char>(Escape());
      } else {
        value = static_cast<char>(ch);
        ++pos_;
      }
      if (!AtEnd() && IsRepeatChar(Cur())) {
        pos_ = save;  // leave it to be the repeat's own atom
        break;
      }
      lit += value;
      if (lit.size() >= 0xFFFF) break;
    }
    flagp = lit.size() == 1 ? HASWIDTH | SIMPLE : HASWIDTH;
    return Exactly(lit);
  }

  unsigned char ClassMember() {
    if (Cur() == '\\') {
      ++pos_;
      return Escape();
    }
    return static_cast<unsigned char>(src_[pos_++]);
  }

  int Class(int& flagp) {
    uint8_t op = ANYOF;
    if (Cur() == '^') {
      op = ANYBUT;
      ++pos_;
    }
    if (AtEnd() || Cur() == ']') Fail(TREErrorKind::UnmatchedBracket);
    uint8_t table[256] = {};
    while (!AtEnd() && Cur() != ']') {
      unsigned char lo = ClassMember();
      if (Cur() == '-') {
        if (Peek(1) == ']' || pos_ + 1 >= static_cast<int>(src_.size())) {
          Fail(TREErrorKind::InvalidRange);
        }
        ++pos_;
        unsigned char hi = ClassMember();
        if (lo > hi) Fail(TREErrorKind::InvalidRange);
        for (int c = lo; c <= hi; ++c) table[c] = 1;
      } else {
        table[lo] = 1;
      }
    }
    if (AtEnd()) Fail(TREErrorKind::UnmatchedBracket);
    ++pos_;
    table[0] = 0;  // the text's terminator is never a member
    int ret = Node(op);
    for (uint8_t t : table) Byte(t);
    flagp = HASWIDTH | SIMPLE;
    return ret;
  }

  // The characters that a match can begin with; none when a match can be empty.
  void ComputeFirstSet() {
    std::memset(prog_.First, 0, 256);
    std::memset(prog_.FirstFolded, 0, 256);
    prog_.HasFirstSet = FirstSetOf(1, prog_.First, prog_.FirstFolded);
    std::memcpy(prog_.FirstStops, prog_.First, 256);
    std::memcpy(prog_.FirstStopsFolded, prog_.FirstFolded, 256);
    prog_.FirstStops[0] = prog_.FirstStopsFolded[0] = 1;
  }

  // Fills first and folded with what the path from node can begin with; false when that path can
  // match empty (or is too deep to tell), so that any character may follow.
  // The marks of the nodes visited are cleared one by one afterwards, so that a walk costs what it
  // visits (firstVisits_ counts them), not the size of the program.
  bool FirstSetOf(int node, uint8_t* first, uint8_t* folded, bool follow = false) {
    if (visited_.size() != prog_.Code.size()) visited_.assign(prog_.Code.size(), false);
    followMode_ = follow;
    firstOut_ = first;
    foldedOut_ = folded;
    firstDepth_ = 0;
    firstTooDeep_ = false;
    const bool nullable = First(node, visited_);
    firstVisits_ += static_cast<long long>(touched_.size());
    for (int n : touched_) visited_[static_cast<size_t>(n)] = false;
    touched_.clear();
    return !nullable && !firstTooDeep_;
  }

  // The follow sets of the repeats of one character (STAR, PLUS, and counted loops over one
  // character): keyed by the node after the repeat, for the nodes reachable from the start.
  void ComputeFollowSets() {
    prog_.Follows.clear();
    const uint8_t* code = prog_.Code.data();
    std::vector<bool> seen(prog_.Code.size(), false);
    std::vector<int> stack{1}, targets;
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      if (node <= 0 || static_cast<size_t>(node) >= prog_.Code.size() || seen[static_cast<size_t>(node)]) continue;
      seen[static_cast<size_t>(node)] = true;
      const uint8_t op = code[node];
      if (op == END) continue;
      const int next = NextOf(code, node);
      if ((op == STAR || op == PLUS || op == LOOP) && next != 0) targets.push_back(next);
      if (op == BRANCH) stack.push_back(node + kHeader);
      if (op == LOOP) stack.push_back(node + kHeader + kLoopOperand);
      if (next != 0) stack.push_back(next);
    }
    std::sort(targets.begin(), targets.end());
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    // Each set costs a walk of the program: a bound keeps huge patterns quick to compile.
    if (targets.size() > 64) targets.resize(64);
    for (int target : targets) {
      TREFollowSet set{};
      set.Node = target;
      if (!FirstSetOf(target, set.Chars, set.Folded, true)) continue;
      for (int i = 0; i < 2; ++i) {
        const uint8_t* chars = i == 0 ? set.Chars : set.Folded;
        int count = 0;
        for (int c = 1; c < 256 && count <= 4; ++c)
          if (chars[c] && ++count <= 4) set.Few[i][count - 1] = static_cast<uint8_t>(c);
        set.FewCount[i] = static_cast<uint8_t>(count <= 4 ? count : 0);
      }
      prog_.Follows.push_back(set);
    }
  }

  // The lookup tables of the chains of three alternatives or more, or of two that each begin with a
  // character, that are reachable from the start, where at least two alternatives begin with a known
  // set of characters.
  void ComputeAlternations() {
    prog_.Alternations.clear();
    const uint8_t* code = prog_.Code.data();
    const size_t size = prog_.Code.size();
    std::vector<bool> seen(size, false), inside(size, false);
    std::vector<int> stack{1}, heads;
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      if (node <= 0 || static_cast<size_t>(node) >= size || seen[static_cast<size_t>(node)]) continue;
      seen[static_cast<size_t>(node)] = true;
      const uint8_t op = code[node];
      if (op == END) continue;
      const int next = NextOf(code, node);
      if (op == BRANCH && next != 0 && code[next] == BRANCH) {
        heads.push_back(node);
        inside[static_cast<size_t>(next)] = true;  // a later link of the same chain
      }
      if (op == BRANCH) stack.push_back(node + kHeader);
      if (op == LOOP) stack.push_back(node + kHeader + kLoopOperand);
      if (next != 0) stack.push_back(next);
    }
    std::sort(heads.begin(), heads.end());
    // Each alternative costs a walk from its start: a bound on the nodes visited (and on the tables
    // and the alternatives looked at) keeps huge patterns quick to compile.
    firstVisits_ = 0;
    long long alternativesLeft = 16384;
    for (int head : heads) {
      if (inside[static_cast<size_t>(head)]) continue;
      std::vector<int> alternatives;
      for (int b = head; b != 0 && code[b] == BRANCH; b = NextOf(code, b)) alternatives.push_back(b + kHeader);
      // A choice of two gets one when each alternative begins by taking a character (written with
      // "|"; the choices of repeats and optional pieces are left as they are, a loop keeps its loop).
      const auto takesFirst = [code](int node) {
        return code[node] == ANY || code[node] == ANYOF || code[node] == ANYBUT ||
               (code[node] == EXACTLY && U16(code + node + kHeader) > 0);
      };
      if (alternatives.size() < 2 || (alternatives.size() == 2 && !std::all_of(alternatives.begin(), alternatives.end(), takesFirst)))
        continue;
      alternativesLeft -= static_cast<long long>(alternatives.size());
      if (alternativesLeft < 0 || firstVisits_ > (1 << 20) || prog_.Alternations.size() >= 64) break;
      // Per alternative: what it can begin with, or nothing known (it may take any character first).
      struct Starts {
        bool known;
        uint8_t chars[256], folded[256];
      };
      std::vector<Starts> starts(alternatives.size());
      int known = 0;
      for (size_t i = 0; i < alternatives.size(); ++i) {
        Starts& s = starts[i];
        std::memset(s.chars, 0, 256);
        std::memset(s.folded, 0, 256);
        // As from inside a loop: a loop met on the way may have run its minimum already.
        s.known = FirstSetOf(alternatives[i], s.chars, s.folded, true);
        known += s.known;
      }
      if (known < 2) continue;
      TREAlternation& table = prog_.Alternations.emplace_back();
      table.Node = head;
      std::map<std::vector<int>, uint32_t> shared;
      const auto fill = [&](uint32_t* at, bool folded) {
        for (unsigned c = 0; c < 256; ++c) {
          std::vector<int> list;
          for (size_t i = 0; i < alternatives.size(); ++i)
            if (!starts[i].known || (folded ? starts[i].folded : starts[i].chars)[c]) list.push_back(alternatives[i]);
          auto [it, added] = shared.emplace(list, static_cast<uint32_t>(table.Lists.size()));
          if (added) {
            table.Lists.insert(table.Lists.end(), list.begin(), list.end());
            table.Lists.push_back(0);
          }
          at[c] = it->second;
        }
      };
      fill(table.Exact, false);
      fill(table.Folded, true);
      // Many alternatives that may begin with anything, among many that may not, would make each
      // list long: such a choice is left to the trial of each alternative in turn.
      if (table.Lists.size() > 65536) prog_.Alternations.pop_back();
    }
  }

  void AddFirst(unsigned c, bool literal) {
    firstOut_[c] = 1;
    foldedOut_[c] = 1;
    if (literal && std::isalpha(c) && c < 128) {
      foldedOut_[std::tolower(c)] = 1;
      foldedOut_[std::toupper(c)] = 1;
    }
  }

  void AddFirstOf(int node) {
    const uint8_t* code = prog_.Code.data();
    const uint8_t* op = code + node + kHeader;
    switch (code[node]) {
      case ANY:
        for (unsigned c = 1; c < 256; ++c)
          if (c != 13) AddFirst(c, false);
        break;
      case ANYOF:
        for (unsigned c = 1; c < 256; ++c)
          if (op[c]) AddFirst(c, false);
        break;
      case ANYBUT:
        for (unsigned c = 1; c < 256; ++c)
          if (!op[c]) AddFirst(c, false);
        break;
      case EXACTLY:
        if (U16(op) > 0) AddFirst(op[2], true);
        break;
      default:
        break;
    }
  }

  // Adds what the path from node can begin with; true when it can reach END without consuming.
  bool First(int node, std::vector<bool>& visited) {
    // Long chains of optional pieces nest deeply: past a bound there is simply no quick test.
    struct Depth {
      int& d;
      explicit Depth(int& v) : d(v) { ++d; }
      ~Depth() { --d; }
    } depth(firstDepth_);
    if (firstDepth_ > 2000) {
      firstTooDeep_ = true;
      return true;
    }
    const uint8_t* code = prog_.Code.data();
    while (node != 0) {
      if (visited[static_cast<size_t>(node)]) return false;  // that path is being looked at already
      visited[static_cast<size_t>(node)] = true;
      touched_.push_back(node);
      const uint8_t op = code[node];
      switch (op) {
        case END: return true;
        case BOL:
        case EOL:
          if (d_.ZeroWidthAnchors) break;  // takes nothing: what follows begins the match
          AddFirst(13, false);
          return false;
        case ANY:
        case ANYOF:
        case ANYBUT: AddFirstOf(node); return false;
        case EXACTLY:
          if (U16(code + node + kHeader) > 0) {
            AddFirstOf(node);
            return false;
          }
          break;
        case BRANCH: {
          bool nullable = false;
          for (int b = node; b != 0 && code[b] == BRANCH; b = NextOf(code, b))
            nullable = First(b + kHeader, visited) || nullable;
          return nullable;
        }
        case STAR: AddFirstOf(node + kHeader); break;
        case PLUS: AddFirstOf(node + kHeader); return false;
        case LOOP: {
          const bool bodyNullable = First(node + kHeader + kLoopOperand, visited);
          // Entered afresh, a loop with a minimum must run its body first. Reached from inside (a
          // follow set), it may have run its minimum already and go on after itself.
          if (U16(code + node + kHeader + 1) > 0 && !followMode_) return bodyNullable;
          break;
        }
        default: break;  // OPEN, CLOSE, NOTHING, BACK, SETCOUNTER pass on
      }
      node = NextOf(code, node);
    }
    return false;
  }

  const TREDialect& d_;
  TREProgram& prog_;
  std::string src_;
  int pos_ = 0;
  bool sizing_ = true;
  size_t size_ = 1;
  int emit_ = 1;
  int groupLevel_ = 1;
  int counters_ = 0;
  int firstDepth_ = 0;
  bool firstTooDeep_ = false;
  bool followMode_ = false;
  std::vector<bool> visited_;
  std::vector<int> touched_;
  long long firstVisits_ = 0;
  uint8_t* firstOut_ = nullptr;
  uint8_t* foldedOut_ = nullptr;
};

}  // namespace

namespace {

// Forgets the runs and stops found for the program's repeats (a program that did not compile has none).
void ForgetRuns(TREProgram& program) {
  program.RunStops.clear();
  program.Settled.clear();
  program.SettledRepeats.clear();
  for (int i = 0; i < 2; ++i) {
    program.StraightAt[i].clear();
    program.Straights[i].clear();
    program.StraightSteps[i].clear();
    program.StraightLoop[i].clear();
  }
}

// Forgets what TREComputePairs found for the program compiled before: none of it holds for the new
// code (a search that does not compute it again, as MatchWhole, must not read it).
void ForgetFound(TREProgram& program) {
  program.Pairs.clear();
  program.PairsFolded.clear();
  program.PairStarts.clear();
  program.PairStartsFolded.clear();
  program.PairTable.clear();
  program.PairsKnown = false;
  program.LeadNode = program.LeadLength = program.LeadRepeat = 0;
  program.RunLiteralNode = program.RunLiteralLength = 0;
  program.RunLiteralExact = program.RunLiteralFolded = false;
  program.MaskedLeadLength[0] = program.MaskedLeadLength[1] = 0;
  program.LeadSet[0] = program.LeadSet[1] = re::TLiteralSet{};
  program.WholeLiterals.clear();
  program.FirstChars[0] = program.FirstChars[1] = 0;
  ForgetRuns(program);
}

}  // namespace

void TRECompile(const std::string& pattern, const TREDialect& dialect, TREProgram& program,
                int& errorPosition) {
  Compiler c(dialect, program);
  try {
    c.Run(pattern);
    ForgetFound(program);
  } catch (...) {
    program.Code.assign(1, TREProgram::kNotCompiled);
    program.HasFirstSet = false;
    program.Follows.clear();
    program.Alternations.clear();
    ForgetFound(program);
    errorPosition = c.Position();
    throw;
  }
  errorPosition = 0;
}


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

}  // namespace

namespace {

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

// The nodes that a match may pass, from node on: each successor the matcher can go to (a superset
// is harmless). With stop, the walk does not go on through that node. False when the walk meets a
// node it does not know, or too many.
template <class Visit>
bool WalkNodes(const TREProgram& program, int stop, Visit visit) {
  using namespace re;
  const uint8_t* code = program.Code.data();
  const int size = static_cast<int>(program.Code.size());
  std::vector<bool> seen(program.Code.size(), false);
  std::vector<int> todo{1};
  while (!todo.empty()) {
    const int node = todo.back();
    todo.pop_back();
    if (node <= 0 || node >= size || seen[static_cast<size_t>(node)]) continue;  // 0: a dead end
    seen[static_cast<size_t>(node)] = true;
    if (!visit(node)) return false;
    if (node == stop) continue;
    const uint8_t op = code[node];
    const int next = NextOf(code, node);
    switch (op) {
      case NOTHING: case BACK: case SETCOUNTER: case ANY: case ANYOF: case ANYBUT: case EXACTLY: case STAR: case PLUS:
        todo.push_back(next);
        break;
      case LOOP:
        todo.push_back(next);
        todo.push_back(node + kHeader + kLoopOperand);
        break;
      case BRANCH:
        todo.push_back(node + kHeader);
        if (next > 0 && code[next] == BRANCH) todo.push_back(next);
        break;
      case END: case BOL: case EOL:
        break;
      default:
        if ((op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) todo.push_back(next);
        else return false;
    }
  }
  return true;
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

// Whether the simple node at node takes the character c (not 0).
bool TakesChar(const uint8_t* code, int node, unsigned char c, bool caseSensitive) {
  using namespace re;
  const uint8_t* op = code + node + kHeader;
  switch (code[node]) {
    case ANY: return c != 13;
    case ANYOF: return op[c] != 0;
    case ANYBUT: return op[c] == 0;
    case EXACTLY: return caseSensitive ? c == op[2] : Fold(c) == Fold(op[2]);
    default: return true;
  }
}

// Marks the STAR and PLUS nodes none of whose characters is in the follow set of the node after
// them (see TREProgram::Settled).
// The classes "[^...]" of unbounded repeats that stop on three characters or fewer besides the zero.
void FindRunStops(TREProgram& program) {
  using namespace re;
  program.RunStops.clear();
  const uint8_t* code = program.Code.data();
  std::vector<int> operands;
  if (!WalkNodes(program, 0, [&](int node) {
        if ((code[node] == STAR || code[node] == PLUS) && code[node + kHeader] == ANYBUT) operands.push_back(node + kHeader);
        return true;
      }))
    return;
  for (const int node : operands) {
    const uint8_t* excluded = code + node + kHeader;
    uint32_t stops = 0;
    unsigned count = 0;
    for (int c = 1; c < 256 && count <= 3; ++c)
      if (excluded[c] && ++count <= 3) stops |= static_cast<uint32_t>(c) << (8 * count);
    if (count == 0 || count > 3) continue;
    if (program.RunStops.empty()) program.RunStops.assign(program.Code.size(), 0);
    program.RunStops[static_cast<size_t>(node)] = stops | count;
  }
}

void FindSettledRepeats(TREProgram& program) {
  using namespace re;
  program.Settled.clear();
  program.SettledRepeats.clear();
  const uint8_t* code = program.Code.data();
  std::vector<int> repeats;
  if (!WalkNodes(program, 0, [&](int node) {
        if (code[node] == STAR || code[node] == PLUS) repeats.push_back(node);
        return true;
      }))
    return;
  for (const int node : repeats) {
    const TREFollowSet* follow = program.FollowOf(NextOf(code, node));
    if (!follow) continue;
    uint8_t flags = 0;
    for (const bool exact : {true, false}) {
      const uint8_t* follows = exact ? follow->Chars : follow->Folded;
      bool apart = true;
      for (int c = 1; c < 256 && apart; ++c)
        apart = !(follows[c] && TakesChar(code, node + kHeader, static_cast<unsigned char>(c), exact));
      if (apart) flags |= exact ? 1 : 2;
    }
    if (!flags) continue;
    if (program.Settled.empty()) program.Settled.assign(program.Code.size(), 0);
    program.Settled[static_cast<size_t>(node)] = static_cast<uint16_t>(flags | (follow - program.Follows.data() + 1) << 2);
  }
  if (program.Settled.empty()) return;
  // A repeat right before a settled STAR whose characters include its own (latest first: such
  // repeats may stand in a row).
  for (auto it = repeats.rbegin(); it != repeats.rend(); ++it) {
    const int node = *it, next = NextOf(code, node);
    if (next <= 0 || code[next] != STAR) continue;
    uint8_t flags = 0;
    for (const bool exact : {true, false}) {
      const uint8_t bit = exact ? 1 : 2;
      if ((program.Settled[static_cast<size_t>(node)] & bit) || !(program.Settled[static_cast<size_t>(next)] & bit)) continue;
      bool within = true;
      for (int c = 1; c < 256 && within; ++c)
        within = !TakesChar(code, node + kHeader, static_cast<unsigned char>(c), exact) ||
                 TakesChar(code, next + kHeader, static_cast<unsigned char>(c), exact);
      if (within) flags |= bit;
    }
    if (!flags) continue;
    const TREFollowSet* follow = program.FollowOf(next);
    const uint16_t kept = program.Settled[static_cast<size_t>(node)];
    program.Settled[static_cast<size_t>(node)] =
        static_cast<uint16_t>(kept | flags | (kept >> 2 ? 0 : (follow ? follow - program.Follows.data() + 1 : 0) << 2));
  }
  // The tables each settled repeat reads in place of its node and its follow set; the bits above
  // the two flags then lead to them.
  for (const int node : repeats) {
    uint16_t& flags = program.Settled[static_cast<size_t>(node)];
    if (!(flags & 3)) continue;
    TREProgram::TSettledRepeat repeat{};
    repeat.Follow = flags >> 2;
    repeat.Least = code[node] == PLUS ? 1 : 0;
    const TREFollowSet* follow = repeat.Follow ? &program.Follows[static_cast<size_t>(repeat.Follow - 1)] : nullptr;
    const int next = NextOf(code, node);
    const bool literalNext = code[next] == EXACTLY && U16(code + next + kHeader) > 0;
    for (const bool exact : {true, false}) {
      const int i = exact ? 0 : 1;
      for (int c = 1; c < 256; ++c) {
        const auto ch = static_cast<unsigned char>(c);
        repeat.Takes[i][c] = TakesChar(code, node + kHeader, ch, exact);
        const bool literalFits = !literalNext || (exact ? ch == code[next + kHeader + 2] : Fold(ch) == Fold(code[next + kHeader + 2]));
        repeat.Rest[i][c] = literalFits && (!follow || (exact ? follow->Chars : follow->Folded)[c]);
      }
      repeat.Rest[i][0] = !literalNext && !follow;
    }
    program.SettledRepeats.push_back(repeat);
    flags = static_cast<uint16_t>((flags & 3) | program.SettledRepeats.size() << 2);
  }
}

// Marks the run whose steps are these as a pass of a group of level 1 (TREProgram::TStraight::Inner)
// when it is one.
void FindPass(const TREProgram::TStraightStep* steps, TREProgram::TStraight& run) {
  using Step = TREProgram::TStraightStep;
  int lead = 0;
  while (lead < run.Count && steps[lead].Kind == Step::One) ++lead;
  if (run.Count < lead + 2 || steps[lead].Kind != Step::Open || !steps[lead].Outer) return;
  int inner = lead + 1;
  while (inner < run.Count && (steps[inner].Kind == Step::Repeat || steps[inner].Kind == Step::One)) ++inner;
  if (inner == run.Count || steps[inner].Kind != Step::Close || !steps[inner].Outer) return;
  for (int k = inner + 1; k < run.Count; ++k)
    if (steps[k].Kind != Step::Pass) return;
  run.Visits = run.Fixed = 0;
  for (int k = 0; k < run.Count; ++k) {
    run.Visits += steps[k].Visits + steps[k].ThenVisits;
    run.Fixed += (steps[k].Kind == Step::One ? 1 : 0) + (steps[k].ThenVisits ? 1 : 0);
  }
  run.Lead = lead;
  run.Inner = inner - lead - 1;
}

// Finds the straight runs of the program (see TREProgram::StraightAt), after its settled repeats.
void FindStraightRuns(TREProgram& program) {
  using namespace re;
  for (int i = 0; i < 2; ++i) {
    program.StraightAt[i].clear();
    program.Straights[i].clear();
    program.StraightSteps[i].clear();
    program.StraightLoop[i].clear();
  }
  const uint8_t* code = program.Code.data();
  std::vector<int> nodes;
  if (!WalkNodes(program, 0, [&](int node) {
        nodes.push_back(node);
        return true;
      }))
    return;
  // Links of these nodes lead forward: in the order of the program, a run is met at its first node
  // (or at a node that leads into it, whose own run then holds it too).
  std::sort(nodes.begin(), nodes.end());
  constexpr int kLongest = 32;  // steps of one run
  constexpr size_t kMostSteps = 512;  // of all runs (half a kilobyte each): a huge program keeps its nodes
  for (int i = 0; i < 2; ++i) {
    const bool exact = i == 0;
    const unsigned bit = exact ? 1u : 2u;
    // A branch with one alternative goes on into it, as the matcher takes it.
    const auto IsChoice = [code](int node) {
      const int next = NextOf(code, node);
      return next != 0 && code[next] == BRANCH;
    };
    const auto stepOf = [&](int node, TREProgram::TStraightStep& out) {
      const uint8_t op = code[node];
      out = {};
      if ((op == STAR || op == PLUS) && !program.Settled.empty() && (program.Settled[static_cast<size_t>(node)] & bit)) {
        const TREProgram::TSettledRepeat& repeat =
            program.SettledRepeats[static_cast<size_t>((program.Settled[static_cast<size_t>(node)] >> 2) - 1)];
        std::memcpy(out.Takes, repeat.Takes[i], 256);
        std::memcpy(out.Rest, repeat.Rest[i], 256);
        out.Kind = TREProgram::TStraightStep::Repeat;
        out.Least = repeat.Least;
        return true;
      }
      if (op == EXACTLY && U16(code + node + kHeader) == 1) {
        const unsigned char c = code[node + kHeader + 2];
        for (int ch = 1; ch < 256; ++ch)
          out.Takes[ch] = exact ? ch == c : Fold(static_cast<unsigned char>(ch)) == Fold(c);
        out.Kind = TREProgram::TStraightStep::One;
        return true;
      }
      if (op == EXACTLY && U16(code + node + kHeader) > 1 && U16(code + node + kHeader) <= 256) {
        const int len = U16(code + node + kHeader);
        for (int k = 0; k < len; ++k) {
          const unsigned char c = code[node + kHeader + 2 + k];
          out.Rest[k] = exact ? c : Fold(c);
        }
        out.Kind = TREProgram::TStraightStep::Literal;
        out.Least = len;
        return true;
      }
      if (op == ANYOF) {
        std::memcpy(out.Takes, code + node + kHeader, 256);
        out.Takes[0] = 0;
        out.Kind = TREProgram::TStraightStep::One;
        out.CheckFirst = true;
        return true;
      }
      if ((op > OPEN && op < CLOSE) || (op > CLOSE && op < CLOSE + 20)) {
        out.Kind = op < CLOSE ? TREProgram::TStraightStep::Open : TREProgram::TStraightStep::Close;
        out.Outer = op == OPEN + 1 || op == CLOSE + 1;
        return true;
      }
      if (op == NOTHING || op == BACK || (op == BRANCH && !IsChoice(node))) {
        out.Kind = TREProgram::TStraightStep::Pass;
        return true;
      }
      return false;
    };
    for (const int node : nodes) {
      if (program.StraightSteps[i].size() >= kMostSteps) break;
      if (!program.StraightAt[i].empty() && program.StraightAt[i][static_cast<size_t>(node)]) continue;
      // Nodes that take nothing and change nothing count as steps of the one after them: a run may
      // begin only at the first node of a step.
      std::vector<TREProgram::TStraightStep> steps;
      std::vector<int> heads;
      TREProgram::TStraightStep one;
      int end = node, passes = 0, head = node, nodesTaken = 0;
      while (end > 0 && static_cast<int>(steps.size()) < kLongest && stepOf(end, one)) {
        ++nodesTaken;
        const bool pass = one.Kind == TREProgram::TStraightStep::Pass;
        if (passes == 0) head = end;
        end = code[end] == BRANCH ? end + kHeader : NextOf(code, end);
        if (pass) {
          ++passes;
          continue;
        }
        one.Visits = passes + 1;
        passes = 0;
        if (one.Kind == TREProgram::TStraightStep::One && !steps.empty() &&
            steps.back().Kind == TREProgram::TStraightStep::Repeat && steps.back().ThenVisits == 0 &&
            !steps.back().Rest[0]) {
          // Every character the repeat's run may stop on is one this step takes: the repeat takes it.
          bool within = true;
          for (int c = 1; c < 256 && within; ++c) within = !steps.back().Rest[c] || one.Takes[c];
          if (within) {
            steps.back().ThenVisits = one.Visits;
            continue;
          }
        }
        steps.push_back(one);
        heads.push_back(head);
      }
      if (passes > 0) {  // passes at the end: a step that only counts them
        one = {};
        one.Kind = TREProgram::TStraightStep::Pass;
        one.Visits = passes;
        steps.push_back(one);
        heads.push_back(head);
      }
      if (nodesTaken < 2 || end <= 0) continue;
      if (program.StraightAt[i].empty()) program.StraightAt[i].assign(program.Code.size(), 0);
      const int first = static_cast<int>(program.StraightSteps[i].size());
      program.StraightSteps[i].insert(program.StraightSteps[i].end(), steps.begin(), steps.end());
      // The run from each of its nodes on that has two steps or more.
      for (size_t k = 0; k < steps.size() && program.Straights[i].size() < 0xFFFE; ++k) {
        if (k + 1 == steps.size() && steps[k].Visits < 2) break;  // one node: nothing to gain
        uint16_t& at = program.StraightAt[i][static_cast<size_t>(heads[k])];
        if (at) continue;
        TREProgram::TStraight run{first + static_cast<int>(k), static_cast<int>(steps.size() - k), end};
        FindPass(steps.data() + k, run);
        program.Straights[i].push_back(run);
        at = static_cast<uint16_t>(program.Straights[i].size());
      }
    }
  }
  // The choices "x+" ends with whose first alternative goes back to them through a straight run.
  for (int i = 0; i < 2; ++i) {
    if (program.StraightAt[i].empty()) continue;
    for (const int node : nodes) {
      const int second = NextOf(code, node), first = node + kHeader;
      if (code[node] != BRANCH || second <= 0 || code[second] != BRANCH) continue;
      const int after = NextOf(code, second);
      if ((after > 0 && code[after] == BRANCH) || code[first] != BACK || program.AlternationOf(node)) continue;
      const uint16_t at = program.StraightAt[i][static_cast<size_t>(first)];
      if (!at || program.Straights[i][at - 1u].End != node) continue;
      if (program.StraightLoop[i].empty()) program.StraightLoop[i].assign(program.Code.size(), 0);
      program.StraightLoop[i][static_cast<size_t>(node)] = 1;
    }
  }
}

}  // namespace

void TREComputePairs(TREProgram& program) {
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

// --- TREParser ---

bool TREParser::SetPattern(const std::string& pattern) {
  if (!pattern.empty() && pattern == pattern_ && program_.Compiled()) return true;
  try {
    TRECompile(pattern, TREStyleSheetDialect(), program_, errorPosition_);
  } catch (...) {
    pattern_.clear();
    throw;
  }
  pattern_ = pattern;
  return true;
}

bool TREParser::Search(const char* text, int startOffset, bool forward) {
  return Search(text, text ? std::strlen(text) : 0, startOffset, forward);
}

bool TREParser::Search(const char* text, size_t length, int startOffset, bool forward) {
  if (!program_.Compiled())
    throw ERegExprError(TREErrorKind::Internal006, 0, TREStyleSheetMessage(TREErrorKind::Internal006));
  if (!text || startOffset < 0 || static_cast<size_t>(startOffset) > length) return false;
  // A search over text scans for the pairs a match begins with, found on the first search.
  if (!program_.PairsKnown) TREComputePairs(program_);
  // Over a long way to the end, a table of the pairs lets the scan take eight places at a time.
  constexpr size_t kLongText = 16384;
  if (forward && length - static_cast<size_t>(startOffset) >= kLongText && program_.PairTable.empty() &&
      program_.PairsScanned(CaseSensitive ? 0 : 1))
    TREComputePairTable(program_);
  TREStringCursor cursor(text);
  cursor.End = cursor.Start + length;
  if (forward && !program_.PairTable.empty()) {
    cursor.PairTable = program_.PairTable.data();
    cursor.PairBit = CaseSensitive ? 1 : 2;
  }
  cursor.SetPosition(startOffset);
  TREMatcher<TREStringCursor> m(program_, cursor, state_, Greedy, CaseSensitive, Limits);
  if (m.Search(forward)) return true;
  if (m.Aborted())
    throw ERegExprError(TREErrorKind::SearchTooComplex, 0, TREStyleSheetMessage(TREErrorKind::SearchTooComplex));
  return false;
}

bool TREParser::MatchWhole(const char* text) { return MatchWhole(program_, text); }

bool TREParser::MatchWhole(const TREProgram& program, const char* text) {
  if (!program.Compiled())
    throw ERegExprError(TREErrorKind::Internal006, 0, TREStyleSheetMessage(TREErrorKind::Internal006));
  if (!text) return false;
  TREStringCursor cursor(text);
  TREMatcher<TREStringCursor> m(program, cursor, state_, Greedy, CaseSensitive, Limits);
  return m.MatchWhole();
}

int TREParser::Section(int index) const {
  if (index < 0 || index >= 256)
    throw ERegExprError(TREErrorKind::InvalidSectionIndex, 0,
                        TREStyleSheetMessage(TREErrorKind::InvalidSectionIndex));
  if (index >= static_cast<int>(sizeof(state_.Sections) / sizeof(state_.Sections[0]))) return 0;
  return state_.Sections[index];
}
