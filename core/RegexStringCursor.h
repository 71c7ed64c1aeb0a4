// The regular-expression matcher's cursor over a zero-terminated 8-bit string (TREMatcher,
// RegexMatcher.h): it offers the matcher every fast way the scans (RegexScan.h) allow.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/RegexProgram.h"
#include "core/RegexScan.h"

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
  // (its first zero). The place found holds the whole literal (kLiteralScanWhole): the matcher does not
  // compare it again. (A cursor over text in pieces may stop where only the literal's start is seen.)
  static constexpr bool kLiteralScanWhole = true;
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
  void SkipToChars(uint32_t chars) { P = re::FindStop(P, End ? End : P, chars); }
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
