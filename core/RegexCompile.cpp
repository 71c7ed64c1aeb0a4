// The compiler of the regular-expression engine (TRECompile, RegExpr.h): the parser, which sizes the
// program in a first pass (rewriting "||" in the pattern's text) and writes it in a second as it
// reads the pattern, then has the start sets worked out (RegexStartSets.cpp).
#include "core/RegExpr.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/RegexAnalysis.h"

using namespace re;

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
    ComputeStartSets(d_, prog_);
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

  const TREDialect& d_;
  TREProgram& prog_;
  std::string src_;
  int pos_ = 0;
  bool sizing_ = true;
  size_t size_ = 1;
  int emit_ = 1;
  int groupLevel_ = 1;
  int counters_ = 0;
};

}  // namespace

namespace {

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
  program.ByFirstChars[0] = program.ByFirstChars[1] = false;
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
