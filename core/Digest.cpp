#include "core/Digest.h"

#include <cstring>

namespace {

// Odd 64-bit multipliers with well-mixed bits: a multiplication by one is a one-to-one map.
constexpr uint64_t kMixA = 0x9E3779B185EBCA87ULL, kMixB = 0xC2B2AE3D27D4EB4FULL, kMixC = 0x165667B19E3779F9ULL;

inline uint64_t RotateLeft(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

inline uint64_t WordAt(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// One word into a lane: for a given lane value each word gives another result.
inline uint64_t Absorb(uint64_t lane, uint64_t word) { return RotateLeft(lane + word * kMixB, 31) * kMixA; }

}  // namespace

uint64_t DigestBytes(std::string_view bytes) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  uint64_t h;
  if (bytes.size() >= 32) {
    // Four lanes side by side, so that the multiplications of a stripe overlap.
    uint64_t a = kMixA + kMixB, b = kMixB, c = 0, d = 0 - kMixA;
    for (; end - p >= 32; p += 32) {
      a = Absorb(a, WordAt(p));
      b = Absorb(b, WordAt(p + 8));
      c = Absorb(c, WordAt(p + 16));
      d = Absorb(d, WordAt(p + 24));
    }
    h = RotateLeft(a, 1) + RotateLeft(b, 7) + RotateLeft(c, 12) + RotateLeft(d, 18);
    for (const uint64_t lane : {a, b, c, d}) h = (h ^ Absorb(0, lane)) * kMixA + kMixC;
  } else {
    h = kMixC;
  }
  h += static_cast<uint64_t>(bytes.size());
  for (; end - p >= 8; p += 8) h = RotateLeft(h ^ Absorb(0, WordAt(p)), 27) * kMixA + kMixC;
  for (; p < end; ++p) h = RotateLeft(h ^ (static_cast<unsigned char>(*p) * kMixC), 11) * kMixA;
  // Every bit of the result depends on every bit of the last steps.
  h ^= h >> 33;
  h *= kMixB;
  h ^= h >> 29;
  h *= kMixC;
  h ^= h >> 32;
  return h;
}
