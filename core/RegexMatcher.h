// The backtracking matcher of the regular-expression engine (RegExpr.h). It is a template over the
// text it reads (a "cursor"), so the style-sheet code runs it over zero-terminated strings
// (TREStringCursor, RegexStringCursor.h) and the editor runs the same matcher over its own text
// stream. A cursor offers:
//   using Pos = <signed integer>;           position in the text
//   unsigned char Current() const;          character at the cursor (0 at the end)
//   bool AtEnd() const;                     the cursor stands behind the last character
//   void Next();                            one character forward (never called at the end)
//   Pos Position() const; void SetPosition(Pos);
// Positions of neighbouring characters differ by one.
// A cursor may offer more (a scan to a literal, a run by a test...): the matcher then takes the fast
// way it allows (see the requires-expressions below and TREStringCursor).
#pragma once
#include <algorithm>
#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/RegExpr.h"
#include "core/RegexScan.h"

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
    if constexpr (requires(Cursor& c, uint32_t chars) { c.SkipToChars(chars); }) {
      if (forward && ByFirstCharsAlone()) return SearchByFirstChars(p);
    }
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
      Pos leadAt = -1;  // where the scan for the lead literal found it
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
          if constexpr (requires { Cursor::kLiteralScanWhole; }) {
            if (!c_.AtEnd()) leadAt = p;
          }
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
      if (led && !program_.WholeLiterals.empty() && TakeWholeLiteral(p, leadAt == p)) return true;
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

  // Whether a forward search looks for nothing but the one to three characters every match begins
  // with (TREProgram::ByFirstChars, while those stand as found).
  bool ByFirstCharsAlone() const {
    return program_.ByFirstChars[caseIndex_] && program_.FirstChars[caseIndex_] != 0 && program_.HasFirstSet;
  }
  // Search's loop for such a search from p, with nothing else to look at: to the next of those
  // characters, an attempt there, and on from the place after it. The same places, attempts and bound.
  bool SearchByFirstChars(Pos p) {
    const uint32_t chars = program_.FirstChars[caseIndex_];
    for (;; ++p) {
      c_.SetPosition(p);
      c_.SkipToChars(chars);
      const Pos at = c_.Position();
      // The places passed, and the one tried.
      budget_ += limits_.StepsPerStart * (static_cast<long long>(at - p) + 1);
      p = at;
      if (c_.AtEnd()) return false;  // no match begins at the end: every match takes a character
      if (Attempt(p, false)) return true;
      if (aborted_) return false;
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
  // Of two or more, only the literals that can begin with the character at p are looked at; the one
  // literal that is the lead is not looked at again where the scan for it found it (leadHere).
  bool TakeWholeLiteral(Pos p, bool leadHere) {
    const std::vector<int>& literals = program_.WholeLiterals;
    const long long most = static_cast<long long>(literals.size()) + 2;
    if (budget_ - steps_ < most || c_.AtEnd()) return false;
    const auto take = [&] {
      // The sections as the attempt writes them: the literal's from p, then the end's.
      ClearSections();
      AppendAt(p);
      TakeEnd();
      steps_ += most;
      return true;
    };
    if (leadHere && literals.size() == 1 && literals[0] == program_.LeadNode) {
      c_.SetPosition(p + static_cast<Pos>(program_.LeadLength));
      return take();
    }
    if (literals.size() > 1 && literals.size() <= 16) {
      for (unsigned which = program_.WholeByFirst[caseIndex_][c_.Current()]; which != 0; which &= which - 1)
        if (Literal(code_ + literals[static_cast<size_t>(std::countr_zero(which))] + re::kHeader)) return take();
    } else {
      for (const int node : literals)
        if (Literal(code_ + node + re::kHeader)) return take();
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
  [[gnu::always_inline]] bool AppendHere() { return AppendAt(c_.Position()); }
  // The same for the place at.
  [[gnu::always_inline]] bool AppendAt(Pos at) {
    if (s_.PendingSection != -1) return true;
    if (s_.SectionCount >= re::kSectionLimit) return mergeFullSections_ ? true : Abort();
    s_.GroupSection[s_.SectionCount] = false;
    s_.Sections[s_.SectionCount++] = at;
    if (s_.SectionCount > s_.HighWater) s_.HighWater = s_.SectionCount;
    return true;
  }
  // The match ends at the cursor (the program's END): the sections of its end.
  void TakeEnd() {
    s_.Sections[s_.SectionCount] = c_.Position();
    s_.Sections[s_.SectionCount + 1] = c_.Position();
    s_.Sections[s_.SectionCount + 2] = c_.Position();
    if (s_.SectionCount + 3 > s_.HighWater) s_.HighWater = s_.SectionCount + 3;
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
    const unsigned char* const from = c_.P;
    const unsigned char* const to = re::FindStop(from, c_.End, stops);
    c_.P = to;
    return to - from;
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
          TakeEnd();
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
          if (TookStraight(scan)) continue;
          [[fallthrough]];
        case re::ANY:
        case re::ANYBUT:
          if (!One(scan)) return false;
          if (!Append()) return false;
          c_.Next();
          break;
        case re::EXACTLY:
          if (TookStraight(scan)) continue;
          if (!Append() || !Literal(opnd)) return false;
          break;
        case re::NOTHING:
        case re::BACK:
          if (TookStraight(scan)) continue;
          break;
        case re::BRANCH: {
          if (code_[next] != re::BRANCH) {
            if (TookStraight(scan)) continue;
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
              if (TookStraight(scan)) continue;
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
          if (op > re::OPEN && op < re::CLOSE + 20 && TookStraight(scan)) continue;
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

  // Where a straight run begins at scan (TREProgram::StraightAt), goes through it (RunStraight): true,
  // scan then the node after the run, or 0 when the run failed (Match goes on at scan: a 0 ends its
  // loop as a failure). Else false, with nothing changed. Match looks for one at each node that may
  // begin one, before it takes the node itself.
  [[gnu::always_inline]] bool TookStraight(int& scan) {
    if constexpr (kStraightRuns) {
      if (straightAt_ && straightAt_[scan]) {
        scan = RunStraight(straightAt_[scan] - 1u);
        return true;
      }
    }
    return false;
  }
  // The straight runs (TREProgram::Straights), defined in RegexStraight.h.
  [[gnu::noinline]] int RunStraight(unsigned index);
  [[gnu::always_inline]] int TakeStraight(const TREProgram::TStraight& run);
  [[gnu::always_inline]] static const unsigned char* RunOver(const uint8_t* takes, const unsigned char* q);
  [[gnu::always_inline]] static const unsigned char* Opaque(const unsigned char* p);
  [[gnu::always_inline]] const unsigned char* InnerPass(const TREProgram::TStraight& run, const unsigned char* q,
                                                       const TREProgram::TPassStep*& failed, const unsigned char*& from,
                                                       const unsigned char*& stop);
  [[gnu::always_inline]] int TakePass(const TREProgram::TStraight& run);
  [[gnu::noinline]] int FailPass(const TREProgram::TStraight& run, const TREProgram::TPassStep* failed,
                                 const unsigned char* start, const unsigned char* from, const unsigned char* q);
  [[gnu::always_inline]] bool TakePasses(const TREProgram::TStraight& run, Saved* saved, int& level, int depth, int passes);
  bool LoopStraight(int node);
  bool MatchStraightFirst(int node);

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

#include "core/RegexStraight.h"
