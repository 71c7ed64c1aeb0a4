/*
 * Converts text between the active code page, UTF-16 and the bytes of text files, and steps
 * through UTF-8 characters held in 8-bit strings. WellFormedLength is the single UTF-8 check
 * behind validation, character stepping and decoding. Widen and Narrow go through UTF-16, using
 * the system on Windows and a Latin-1 or UTF-8 mapping elsewhere; Recode chains the two.
 * DecodeFileText keeps a reading only when EncodeFileText turns it back into the same bytes, so
 * any change to one must be matched in the other.
 */
#include "classlib/AnsiText.h"

#include <algorithm>
#include <cctype>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Length of the well-formed UTF-8 character at position; 0 when the bytes there are not one.
size_t WellFormedLength(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 fall to the final else, since they could only begin overlong two-byte forms; F5 and
  // above are rejected the same way.
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // A lead byte cut off by the end of the string is malformed, so callers treat it as one
  // character on its own.
  if (i + n > s.size()) return 0;
  // Only the second byte gets the narrowed range; the later bytes only need to be continuation
  // bytes.
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (!IsUtf8Continuation(s[i + k])) return 0;
  return n;
}

#ifdef _WIN32
std::wstring Widen(UINT codePage, std::string_view s) {
  if (s.empty()) return {};
  // The first call, with no buffer, returns the length in UTF-16 units; 0 means failure, and the
  // result is then empty.
  const int n = MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// lost: set when a character had no bytes in the code page.
std::string Narrow(UINT codePage, std::wstring_view w, bool* lost) {
  if (lost) *lost = false;
  if (w.empty()) return {};
  const int chars = static_cast<int>(w.size());
  // UTF-8 takes neither a default character nor the best-fit switch.
  const bool utf8 = codePage == CP_UTF8;
  const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = utf8 || !lost ? nullptr : &usedDefault;
  const int n = WideCharToMultiByte(codePage, flags, w.data(), chars, nullptr, 0, nullptr, used);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(codePage, flags, w.data(), chars, out.data(), n, nullptr, used);
  // For UTF-8 the loss check is a round trip: the text counts as lost when widening the output
  // again does not give back w.
  if (lost) *lost = usedDefault != FALSE || (utf8 && Widen(CP_UTF8, out) != w);
  return out;
}
#else

std::wstring Widen(unsigned codePage, std::string_view s) {
  std::wstring w;
  for (size_t i = 0; i < s.size();) {
    size_t n = 1;
    // DecodeUtf8At sets n to the character's byte count, or to 1 for a malformed byte, which
    // passes through as its own value.
    if (codePage == 65001) w += static_cast<wchar_t>(DecodeUtf8At(s, i, &n));
    else w += static_cast<wchar_t>(static_cast<unsigned char>(s[i]));
    i += n;
  }
  return w;
}

std::string Narrow(unsigned codePage, std::wstring_view w, bool* lost) {
  if (lost) *lost = false;
  std::string out;
  for (wchar_t c : w) {
    if (codePage == 65001) {
      AppendUtf8(out, static_cast<char32_t>(c));
    } else if (c >= 0 && c < 256) {
      out += static_cast<char>(c);
    } else {
      out += '?';
      if (lost) *lost = true;
    }
  }
  return out;
}
#endif

unsigned ActiveCodePage() {
#ifdef _WIN32
  return GetACP();
#else
  // Away from Windows the strings count as UTF-8, so TextIsUtf8 is true there.
  return 65001;
#endif
}

// Text of one code page in another; lost tells of characters the target lacks.
std::string Recode(std::string_view text, unsigned from, unsigned to, bool* lost) {
  if (lost) *lost = false;
  // 7-bit text has the same bytes in every code page used here, so it is copied and lost stays
  // false.
  if (from == to || IsSevenBit(text)) return std::string(text);
  return Narrow(to, Widen(from, text), lost);
}

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

// Example: U+00E9 takes the two-byte branch: C0|(0xE9>>6) gives C3 and 80|(0xE9&0x3F) gives A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string ToAnsi(std::wstring_view w) { return Narrow(ActiveCodePage(), w, nullptr); }

std::wstring FromAnsi(std::string_view s) { return Widen(ActiveCodePage(), s); }

bool TextIsUtf8() { return ActiveCodePage() == 65001; }

bool IsSevenBit(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = WellFormedLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

bool InsideUtf8Char(std::string_view text, size_t position) {
  // When the active code page is not UTF-8, every byte is a character of its own.
  if (position >= text.size() || !IsUtf8Continuation(text[position]) || !TextIsUtf8()) return false;
  // Walks back at most three bytes to the nearest non-continuation byte; the position is inside
  // when that byte starts a well-formed character longer than k. For "é" (C3 A9), position 1 gives
  // k=1 and a length of 2, so the result is true.
  for (size_t k = 1; k <= 3 && k <= position; ++k) {
    if (!IsUtf8Continuation(text[position - k])) return WellFormedLength(text, position - k) > k;
  }
  return false;
}

size_t NextCharStart(std::string_view text, size_t position) {
  if (position >= text.size()) return text.size();
  // Steps one byte, then past every continuation byte that belongs to the same character.
  ++position;
  while (InsideUtf8Char(text, position)) ++position;
  return position;
}

size_t PrevCharStart(std::string_view text, size_t position) {
  position = std::min(position, text.size());
  if (position == 0) return 0;
  --position;
  while (position > 0 && InsideUtf8Char(text, position)) --position;
  return position;
}

char32_t DecodeUtf8At(std::string_view text, size_t position, size_t* length) {
  const size_t n = position < text.size() ? WellFormedLength(text, position) : 0;
  // ASCII, malformed bytes and positions past the end land here; a position past the end returns 0
  // with length 1.
  if (n <= 1) {
    if (length) *length = 1;
    return position < text.size() ? static_cast<unsigned char>(text[position]) : 0;
  }
  const auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(text[position + k])); };
  // The lead byte keeps 5, 4 or 3 payload bits. Example: C3 A9 gives 0x03, then (3<<6)|0x29 =
  // 0xE9.
  char32_t c = b(0) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t k = 1; k < n; ++k) c = (c << 6) | (b(k) & 0x3F);
  if (length) *length = n;
  return c;
}

unsigned LegacyCodePage() {
#ifdef _WIN32
  // Worked out once and kept. A failed lookup or an invalid page gives 1252.
  static const unsigned page = [] {
    wchar_t buffer[8]{};
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buffer, 8) > 0) {
      const unsigned p = static_cast<unsigned>(wcstoul(buffer, nullptr, 10));
      if (p != 0 && IsValidCodePage(p)) return p;
    }
    return 1252u;
  }();
  return page;
#else
  return 1252;
#endif
}

bool DeclaresUtf8Charset(std::string_view text) {
  // Past an optional byte-order mark, the rule must start the text; nothing may come before it.
  if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark) text.remove_prefix(kUtf8Mark.size());
  constexpr std::string_view rule = "@charset";
  if (text.substr(0, rule.size()) != rule) return false;
  size_t i = rule.size();
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return false;
  const char quote = text[i++];
  const size_t end = text.find(quote, i);
  if (end == std::string_view::npos) return false;
  std::string name(text.substr(i, end - i));
  // The name is compared without case, so @charset "UTF-8" matches.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "utf-8" || name == "utf8";
}

TDecodedText DecodeFileText(std::string_view bytes) {
  const unsigned active = ActiveCodePage();
  TDecodedText out;
  // Each reading is taken only when it writes back to the very same bytes.
  auto tryForm = [&](std::string_view body, unsigned from, TFileEncoding form) {
    bool lost = false;
    std::string text = Recode(body, from, active, &lost);
    if (lost) return false;
    TFileEncoding check = form;
    // check != form rejects a reading that EncodeFileText would have moved to another form, such
    // as Utf8Bom.
    if (EncodeFileText(text, check) != bytes || check != form) return false;
    out.Text = std::move(text);
    out.Encoding = form;
    return true;
  };
  // If a marked file fails its reading, the else-if chain skips the other forms and the file ends
  // as Raw.
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    const std::string_view body = bytes.substr(kUtf8Mark.size());
    if (IsValidUtf8(body) && tryForm(body, 65001, TFileEncoding::Utf8Bom)) return out;
  } else if (IsSevenBit(bytes)) {
    out.Text = std::string(bytes);
    out.Encoding = TFileEncoding::Plain;
    return out;
  } else if (IsValidUtf8(bytes)) {
    if (tryForm(bytes, 65001, TFileEncoding::Utf8)) return out;
  } else if (LegacyCodePage() != 65001 && tryForm(bytes, LegacyCodePage(), TFileEncoding::Legacy)) {
    return out;
  }
  // Raw keeps the bytes unchanged, so the file saves back byte for byte.
  out.Text = std::string(bytes);
  out.Encoding = TFileEncoding::Raw;
  return out;
}

std::string EncodeFileText(std::string_view text, TFileEncoding& encoding) {
  const unsigned active = ActiveCodePage();
  bool lost = false;
  switch (encoding) {
    case TFileEncoding::Raw:
      return std::string(text);
    case TFileEncoding::Plain:
      if (IsSevenBit(text)) return std::string(text);
      // Plain text that is no longer 7-bit goes, in order, to UTF-8 when the sheet's @charset asks
      // for it, then to the legacy page if that holds every character, and otherwise to Utf8Bom.
      if (DeclaresUtf8Charset(text)) {
        encoding = TFileEncoding::Utf8;
        return Recode(text, active, 65001, nullptr);
      }
      if (LegacyCodePage() != 65001) {
        std::string legacy = Recode(text, active, LegacyCodePage(), &lost);
        if (!lost) {
          encoding = TFileEncoding::Legacy;
          return legacy;
        }
      }
      break;
    case TFileEncoding::Legacy: {
      std::string legacy = Recode(text, active, LegacyCodePage(), &lost);
      if (!lost) return legacy;
      break;
    }
    case TFileEncoding::Utf8:
      // Lost is not asked for here, so the Utf8 form is always kept.
      return Recode(text, active, 65001, nullptr);
    case TFileEncoding::Utf8Bom:
      break;
  }
  // Every break ends here, and encoding is updated so the caller can record the form that was
  // written.
  encoding = TFileEncoding::Utf8Bom;
  return std::string(kUtf8Mark) + Recode(text, active, 65001, nullptr);
}
