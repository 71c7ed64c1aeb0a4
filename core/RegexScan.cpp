// The scans of RegexScan.h made out of line, each compiled for the instructions it takes (SSE2 in a
// 32-bit build, the byte shuffle of SSSE3 for the sets of literals) and called where the processor
// has them.
#include "core/RegexScan.h"

#if defined(__i386__) || defined(__x86_64__)
#include <tmmintrin.h>
#endif

using namespace re;

// Out of line: kept from being inlined into the scans, so that only it is compiled for SSE2 in a
// 32-bit build.
namespace re {
#if defined(__i386__) || defined(__x86_64__)
namespace {
// FindLiteralSse2 for one way of taking a zero: thirty-two places a step while both halves lie before
// limit, then sixteen. A place is looked at whole only where its first and last characters fit.
template <bool ZeroStops>
#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::always_inline]] inline const unsigned char* FindLiteralSse2Of(const unsigned char* p, const unsigned char* limit,
                                                                   const uint8_t* lit, int len, bool caseSensitive) {
  const auto orOf = [caseSensitive](unsigned char c) -> char {
    return !caseSensitive && (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0x20 : 0;
  };
  const __m128i orFirst = _mm_set1_epi8(orOf(lit[0])), orLast = _mm_set1_epi8(orOf(lit[len - 1]));
  const __m128i first = _mm_set1_epi8(static_cast<char>(lit[0] | orOf(lit[0])));
  const __m128i last = _mm_set1_epi8(static_cast<char>(lit[len - 1] | orOf(lit[len - 1])));
  const __m128i zero = _mm_setzero_si128();
  // The places of the sixteen from q whose first and last characters fit, or (ZeroStops) that hold a zero.
  const auto places = [&](const unsigned char* q) -> unsigned {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + len - 1));
    __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, orFirst), first), _mm_cmpeq_epi8(_mm_or_si128(b, orLast), last));
    if constexpr (ZeroStops) hits = _mm_or_si128(hits, _mm_cmpeq_epi8(a, zero));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  };
  // A zero fits neither end where the literal's ends are not zeros (the look above is then the whole
  // look at them, with or without case): only the characters between are looked at.
  const bool endsTold = lit[0] != 0 && lit[len - 1] != 0;
  const uint8_t* const inner = endsTold ? lit + 1 : lit;
  const int innerLength = endsTold ? std::max(len - 2, 0) : len;
  const int innerFrom = endsTold ? 1 : 0;
  const auto found = [&](const unsigned char* q) {
    return (ZeroStops && *q == 0) || LiteralAt(q + innerFrom, inner, innerLength, caseSensitive);
  };
  for (; limit - p > 16; p += 32) {
    const uint32_t both = places(p) | places(p + 16) << 16;
    for (uint32_t hit = both; hit != 0; hit &= hit - 1) {
      const unsigned char* q = p + std::countr_zero(hit);
      if (found(q)) return q;
    }
  }
  for (; p < limit; p += 16) {
    for (unsigned hit = places(p); hit != 0; hit &= hit - 1) {
      const unsigned char* q = p + std::countr_zero(hit);
      if (found(q)) return q;
    }
  }
  return p;
}
}  // namespace

#if defined(__i386__)
__attribute__((target("sse2")))
#endif
[[gnu::noinline]] const unsigned char* FindLiteralSse2(const unsigned char* p, const unsigned char* limit,
                                                       const uint8_t* lit, int len, bool caseSensitive,
                                                       bool zeroStops) {
  return zeroStops ? FindLiteralSse2Of<true>(p, limit, lit, len, caseSensitive)
                   : FindLiteralSse2Of<false>(p, limit, lit, len, caseSensitive);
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
