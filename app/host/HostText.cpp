/*
 * Converts a host's UTF-16 units to UTF-8 and back so that a round trip returns the same units. A
 * surrogate pair becomes one four-byte character, and a lone surrogate becomes its own three
 * bytes. On the way back, those three bytes are matched before general decoding.
 */
#include "app/host/HostText.h"

#include "classlib/AnsiText.h"

namespace {

constexpr bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendCodeAsUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For example, U+1F600 becomes 0xF600, then 0xD800+0x3D and 0xDC00+0x200, which gives D83D
    // DE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
  }
}

}  // namespace

std::string HostUtf16ToUtf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() + units.size() / 4);
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      // This is the reverse of AppendCodeAsUtf16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      // An unpaired surrogate too: its code in three bytes.
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::u16string HostUtf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (size_t i = 0; i < bytes.size();) {
    // A surrogate's three bytes: ED, A0 to BF, a continuation byte.
    if (b(i) == 0xED && i + 2 < bytes.size() && b(i + 1) >= 0xA0 && b(i + 1) <= 0xBF &&
        IsUtf8Continuation(bytes[i + 2])) {
      // For example, ED A0 80 gives 0xD000 | (0x20 << 6) | 0 = 0xD800.
      out += static_cast<char16_t>(0xD000 | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F));
      i += 3;
      continue;
    }
    size_t n = 1;
    const char32_t c = DecodeUtf8At(bytes, i, &n);
    // A non-ASCII byte read as a one-byte step is taken to form no character and becomes U+FFFD.
    AppendCodeAsUtf16(out, n == 1 && b(i) >= 0x80 ? char32_t{0xFFFD} : c);
    i += n;
  }
  return out;
}
