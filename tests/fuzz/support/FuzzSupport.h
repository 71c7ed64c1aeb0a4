// Helpers shared by the fuzz targets.
//
// A target returns normally for every input its reader handles soundly: a clear error (an exception
// of the program's own Exception family) counts as handled. Anything else (a sanitizer report, an
// uncaught foreign exception, a broken invariant reported through FUZZ_CHECK) is a failure.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/MsgBox.h"
#include "classlib/Streams.h"

// Fails the run with the broken condition; libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                  \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "FUZZ_CHECK failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)

namespace fuzz {

// Message boxes have nobody to answer them: each gets Cancel at once.
inline void QuietMessageBoxes() {
  static const bool once = [] {
    SetMsgBoxHandler([](const std::string&, const std::string&, unsigned) { return mb::IdCancel; });
    return true;
  }();
  (void)once;
}

// Reads the input front to back; past its end every value is 0 and every text empty.
class Input {
public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  size_t Left() const { return static_cast<size_t>(end_ - p_); }
  bool Empty() const { return p_ == end_; }
  uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
  bool Bool() { return Byte() & 1; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint32_t U32() { return static_cast<uint32_t>(Word()) | (static_cast<uint32_t>(Word()) << 16); }
  uint64_t U64() { return static_cast<uint64_t>(U32()) | (static_cast<uint64_t>(U32()) << 32); }
  // A number in 0..n-1 (0 when n is 0).
  unsigned Below(unsigned n) { return n ? Byte() % n : 0; }
  // The text up to the next separator byte (which is consumed), or the rest.
  std::string Until(char separator) {
    const uint8_t* s = p_;
    while (p_ < end_ && *p_ != static_cast<uint8_t>(separator)) ++p_;
    std::string out(reinterpret_cast<const char*>(s), static_cast<size_t>(p_ - s));
    if (p_ < end_) ++p_;
    return out;
  }
  std::string Rest() {
    std::string out(reinterpret_cast<const char*>(p_), Left());
    p_ = end_;
    return out;
  }
  std::string Bytes(size_t n) {
    if (n > Left()) n = Left();
    std::string out(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return out;
  }

private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The input split at every separator byte.
inline std::vector<std::string> Split(const uint8_t* data, size_t size, char separator) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == static_cast<uint8_t>(separator)) parts.emplace_back();
    else parts.back().push_back(static_cast<char>(data[i]));
  }
  return parts;
}

inline void Fill(TMemoryStream& s, std::string_view bytes) {
  s.Clear();
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<long long>(bytes.size()));
  s.SetPosition(0);
}

// A file of the source tree (the shipped data, fixtures).
inline std::string SourcePath(const std::string& relative) { return std::string(MV_SOURCE_TREE) + "/" + relative; }

}  // namespace fuzz
