// The scans of the regular-expression engine: a word at a time, sixteen places at a time with SSE2,
// and the literal sets with the SSSE3 byte shuffle (made in RegexScan.cpp). The searches use them to
// go straight to the places where a match can begin; the editor's cursor runs them over each piece
// of its text.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/RegexProgram.h"

namespace re {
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
// From p on, the first place that holds one of the one to three characters of stops (packed as
// TREProgram::FirstChars and RunStops are: their count in the low byte, the characters in the bytes
// above it; a count of 0 looks for the zero alone) or the zero. Sixteen places a step while end (the
// text's terminating zero, or p where it is not known) lies that far ahead.
inline const unsigned char* FindStop(const unsigned char* p, const unsigned char* end, uint32_t stops) {
  const unsigned count = stops & 0xFF;
  const unsigned char a = static_cast<unsigned char>(stops >> 8);
  const unsigned char b = count > 1 ? static_cast<unsigned char>(stops >> 16) : a;
  const unsigned char c = count > 2 ? static_cast<unsigned char>(stops >> 24) : b;
#if defined(__i386__) || defined(__x86_64__)
  if (end - p >= 16 && HasSse2()) p = FindStopSse2(p, end - 15, a, b, c);
#else
  (void)end;
#endif
  while (*p != 0 && *p != a && *p != b && *p != c) ++p;
  return p;
}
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
// From p on, the first place before limit (which leaves set.Longest - 1 + 16 characters readable
// behind it) where a literal of the set stands whole, or a zero when zeroStops; else the place where
// the steps ended (below limit + 16). As FindLiteralSse2; only where HasByteShuffle().
[[gnu::noinline]] const unsigned char* FindLiteralSetSsse3(const unsigned char* p, const unsigned char* limit,
                                                         const TLiteralSet& set, const uint8_t* code, bool zeroStops);
}  // namespace re
