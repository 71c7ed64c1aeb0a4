#include "classlib/SysUtils.h"

#include <cctype>
#include <climits>
#include <cstdio>

#include "classlib/AnsiText.h"
#include "classlib/Exception.h"
#include "classlib/ResStrings.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
constexpr int kInvalidInteger = 61100;
inline unsigned char Up(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline unsigned char Low(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    int d = Up(a[i]) - Up(b[i]);
    if (d) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

#ifdef _WIN32
static int CompareByLocale(std::string_view a, std::string_view b, DWORD flags) {
  if (a.size() > INT_MAX || b.size() > INT_MAX) return CompareText(a, b);
  int r = 0;
  if (!TextIsUtf8() || (IsSevenBit(a) && IsSevenBit(b))) {
    r = CompareStringA(LOCALE_USER_DEFAULT, flags | LOCALE_USE_CP_ACP, a.data(), static_cast<int>(a.size()),
                       b.data(), static_cast<int>(b.size()));
  } else if (IsValidUtf8(a) && IsValidUtf8(b)) {
    // UTF-8 text is compared as the characters it holds: the "A" form of the call would read it in
    // the locale's own 8-bit code page, byte by byte.
    const std::wstring wa = FromAnsi(a), wb = FromAnsi(b);
    r = CompareStringW(LOCALE_USER_DEFAULT, flags, wa.data(), static_cast<int>(wa.size()), wb.data(),
                       static_cast<int>(wb.size()));
  }
  // Bytes that are no UTF-8 would all read as the same replacement character: they are compared as
  // bytes instead.
  if (r == 0) {
    if (flags & NORM_IGNORECASE) return CompareText(a, b);
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  return r - 2;
}
int AnsiCompareText(std::string_view a, std::string_view b) { return CompareByLocale(a, b, NORM_IGNORECASE); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareByLocale(a, b, 0); }

// The system's sort key is defined to compare as its comparison does with the same flags. It is
// asked for in the form CompareByLocale compares that text in: the "A" call for text of the
// locale's own 8-bit code page, the characters of well-formed UTF-8 else. Text that comparison
// takes byte by byte has no key.
bool AnsiSortKey(std::string_view s, bool ignoreCase, std::string& key) {
  key.clear();
  if (s.empty() || s.size() > INT_MAX / 4) return false;
  const DWORD flags = LCMAP_SORTKEY | (ignoreCase ? NORM_IGNORECASE : 0);
  // Most keys fit in four bytes a character and one call; a longer one is measured first.
  auto fill = [&key](auto map) {
    key.resize(key.capacity() > 64 ? key.capacity() : 64);
    int size = map(key.data(), static_cast<int>(key.size()));
    if (size <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
      size = map(nullptr, 0);
      if (size > 0) {
        key.resize(static_cast<size_t>(size));
        size = map(key.data(), size);
      }
    }
    // The closing zero byte is left out: a key that is the start of another still sorts first.
    key.resize(size > 0 ? static_cast<size_t>(size) - 1 : 0);
    return size > 0;
  };
  if (!TextIsUtf8() || IsSevenBit(s)) {
    const int n = static_cast<int>(s.size());
    key.reserve(s.size() * 4 + 16);
    return fill([&](char* out, int room) {
      return LCMapStringA(LOCALE_USER_DEFAULT, flags | LOCALE_USE_CP_ACP, s.data(), n, out, room);
    });
  }
  if (!IsValidUtf8(s)) return false;
  const std::wstring w = FromAnsi(s);
  key.reserve(w.size() * 4 + 16);
  return fill([&](char* out, int room) {
    return LCMapStringW(LOCALE_USER_DEFAULT, flags, w.data(), static_cast<int>(w.size()),
                        reinterpret_cast<wchar_t*>(out), room);
  });
}
namespace {
// UTF-8 text changes case character by character, never byte by byte: a byte alone is no character
// (and the system would put its replacement character in its place). A change that would alter the
// text's length, and text that is not well-formed, take the 7-bit case change only.
std::string ChangeCase(std::string_view s, bool upper) {
  std::string r(s);
  if (r.empty()) return r;
  if (!TextIsUtf8()) {
    if (upper) CharUpperBuffA(r.data(), static_cast<DWORD>(r.size()));
    else CharLowerBuffA(r.data(), static_cast<DWORD>(r.size()));
    return r;
  }
  if (IsSevenBit(r) || !IsValidUtf8(r)) return upper ? UpperCase(r) : LowerCase(r);
  std::wstring w = FromAnsi(r);
  if (upper) CharUpperBuffW(w.data(), static_cast<DWORD>(w.size()));
  else CharLowerBuffW(w.data(), static_cast<DWORD>(w.size()));
  std::string changed = ToAnsi(w);
  return changed.size() == r.size() ? changed : (upper ? UpperCase(r) : LowerCase(r));
}
}  // namespace

std::string AnsiUpperCase(std::string_view s) { return ChangeCase(s, true); }
std::string AnsiLowerCase(std::string_view s) { return ChangeCase(s, false); }
#else
int AnsiCompareText(std::string_view a, std::string_view b) { return CompareText(a, b); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return a.compare(b); }
// The comparisons here are CompareText's and the bytes' own: the text, its ASCII letters in capitals
// where case is ignored, is its own key.
bool AnsiSortKey(std::string_view s, bool ignoreCase, std::string& key) {
  key = ignoreCase ? UpperCase(s) : std::string(s);
  return !s.empty();
}
std::string AnsiUpperCase(std::string_view s) { return UpperCase(s); }
std::string AnsiLowerCase(std::string_view s) { return LowerCase(s); }
#endif

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(Up(c));
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(Low(c));
  return r;
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return std::string(s.substr(0, n));
}

std::string_view TrimView(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  while (n > i && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(i, n - i);
}

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string IntToStr(long long v) { return std::to_string(v); }

std::string IntToHex(unsigned long long v, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits < 0 ? 0 : (digits > 16 ? 16 : digits), v);
  return buf;
}

bool TryStrToInt(std::string_view s, int& value) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  long long acc = 0;
  for (; i < s.size(); ++i) {
    int d;
    unsigned char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    acc = acc * base + d;
    if (acc > 0xFFFFFFFFLL) return false;
  }
  if (neg) acc = -acc;
  if (base == 10 && (acc > INT_MAX || acc < INT_MIN)) return false;
  value = static_cast<int>(static_cast<unsigned int>(acc));
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(FmtLoadStr(kInvalidInteger, {std::string(s)}));
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && CompareText(s.substr(0, prefix.size()), prefix) == 0;
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && CompareText(s.substr(s.size() - suffix.size()), suffix) == 0;
}
