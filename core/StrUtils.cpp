/*
 * Implements the program's 8-bit string helpers, which use 1-based positions and 0 for not found.
 * On Windows the locale separators are read once, on first request, and cached for the process;
 * other platforms keep the built-in defaults. ScanWild is the search engine under
 * ReplaceAllInPlace and ReplaceAll, and it encodes case-insensitivity as a negative start. The
 * name routines check IsPlainAscii first and use plain ASCII casing when both texts allow it,
 * calling the locale-aware routines only for other text.
 */
#include "core/StrUtils.h"

#include <utility>

#include "classlib/SysUtils.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

struct LocaleChars {
  char decimal = '.', time = ':', date = '/', thousand = '/';
  LocaleChars() {
#ifdef _WIN32
    // The two-char buffer holds one separator character plus its terminator. A longer separator
    // makes the call fail, so the default stays; the default also stays when the locale returns an
    // empty string.
    auto read = [](LCTYPE type, char& out) {
      char buf[2] = {0, 0};
      if (GetLocaleInfoA(GetThreadLocale(), type, buf, 2) >= 1 && buf[0]) out = buf[0];
    };
    read(LOCALE_SDECIMAL, decimal);
    read(LOCALE_STIME, time);
    read(LOCALE_SDATE, date);
    read(LOCALE_STHOUSAND, thousand);
#endif
  }
};

const LocaleChars& Locale() {
  // Built once on first use, so a later change of the thread locale is not seen.
  static const LocaleChars chars;
  return chars;
}

inline bool CharsMatch(unsigned char src, unsigned char pat, bool ignoreCase) {
  if (src == pat || pat == '?') return true;
  // A '?' in the pattern matches any character. Case folding flips bit 0x20, so 'a' (97) matches
  // 'A' (65), and it applies only when the source character lies in 65..122.
  return ignoreCase && src >= 65 && src <= 122 && pat <= 122 && (src ^ 0x20) == pat;
}

}  // namespace

char DecimalSeparator() { return Locale().decimal; }
char TimeSeparator() { return Locale().time; }
char DateSeparator() { return Locale().date; }
char ThousandSeparator() { return Locale().thousand; }

int ScanWild(std::string_view source, std::string_view search, int start) {
  // A zero start finds nothing, as does an empty source or search. The sign of start selects
  // case-insensitive matching, and its size is the 1-based first position.
  if (source.empty() || search.empty() || start == 0) return 0;
  bool ignoreCase = start < 0;
  long long from = ignoreCase ? -static_cast<long long>(start) : start;
  // last is the final 1-based position where search still fits: source "abcabc" with search "ca"
  // gives 5, and the match is found at 3. A search longer than the source makes last less than 1,
  // so the loop never runs.
  long long last = static_cast<long long>(source.size()) - static_cast<long long>(search.size()) + 1;
  for (long long pos = from; pos <= last; ++pos) {
    size_t i = 0;
    while (i < search.size() &&
           CharsMatch(source[static_cast<size_t>(pos - 1) + i], search[i], ignoreCase))
      ++i;
    if (i == search.size()) return static_cast<int>(pos);
  }
  return 0;
}

int ReplaceAllInPlace(std::string& source, std::string_view search, std::string_view replacement,
                      bool ignoreCase) {
  int count = 0;
  std::string out;
  size_t copied = 0;  // characters of source already taken over
  // Every search scans the original source, so inserted replacement text is never rescanned. Each
  // new search starts just past the previous match, which keeps matches non-overlapping: "aaa"
  // with "aa" replaced by "b" replaces once and gives "ba".
  int pos = ScanWild(source, search, ignoreCase ? -1 : 1);
  while (pos > 0) {
    size_t at = static_cast<size_t>(pos - 1);
    out.append(source, copied, at - copied);
    out.append(replacement);
    copied = at + search.size();
    ++count;
    // Once a match reaches the end of source nothing is left to search.
    if (copied >= source.size()) break;
    // The case flag is carried by the sign of the next start.
    int next = static_cast<int>(copied) + 1;
    pos = ScanWild(source, search, ignoreCase ? -next : next);
  }
  // With no match, source is left untouched and out is discarded.
  if (count > 0) {
    out.append(source, copied, std::string::npos);
    source = std::move(out);
  }
  return count;
}

int ReplaceAll(const std::string& source, std::string_view search, std::string_view replacement,
               std::string& result, bool ignoreCase) {
  result = source;
  return ReplaceAllInPlace(result, search, replacement, ignoreCase);
}

void CopyIntoString(std::string_view source, int sourceStart, std::string& dest, int count, int destStart) {
  if (source.empty() || dest.empty() || count <= 0 || sourceStart < 1 || destStart < 1) return;
  size_t s = static_cast<size_t>(sourceStart - 1), d = static_cast<size_t>(destStart - 1);
  if (s >= source.size() || d >= dest.size()) return;
  size_t n = static_cast<size_t>(count);
  if (n > source.size() - s) n = source.size() - s;
  if (n > dest.size() - d) n = dest.size() - d;
  // Replacing n characters with n characters overwrites in place, so dest never changes length.
  // For example, source "xyz" from 1 over "abcd" from 3 with count 5 clips n to 3, then to 2,
  // giving "abxy".
  dest.replace(d, n, source.substr(s, n));
}

int CharPos(char c, std::string_view s, int start) {
  // A start below 1 or past the end gives 0 without searching.
  if (start < 1 || static_cast<size_t>(start) > s.size()) return 0;
  size_t p = s.find(c, static_cast<size_t>(start - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

int CharCount(std::string_view s, char c) {
  int n = 0;
  for (char x : s) n += x == c;
  return n;
}

std::string DeleteChar(std::string_view s, char c) {
  std::string r;
  r.reserve(s.size());
  for (char x : s)
    if (x != c) r += x;
  return r;
}

std::string DeleteChars(std::string_view s, std::string_view set) {
  if (set.empty()) return std::string(s);
  std::string r;
  r.reserve(s.size());
  for (char x : s)
    if (set.find(x) == std::string_view::npos) r += x;
  return r;
}

std::string ReplaceChar(std::string_view s, char oldChar, char newChar) {
  std::string r(s);
  for (char& x : r)
    if (x == oldChar) x = newChar;
  return r;
}

bool ContainsCharOf(std::string_view s, std::string_view set) {
  return !set.empty() && s.find_first_of(set) != std::string_view::npos;
}

std::string RepeatString(std::string_view s, int n) {
  std::string r;
  if (n <= 0) return r;
  r.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) r.append(s);
  return r;
}

std::string BlankRange(std::string_view s, int start, int count) {
  std::string r(s);
  if (count < 0) return r;
  // Positions from through start + count are blanked inclusively, so "abcdef" with start 2 and
  // count 2 becomes "a   ef". A start below 1 is raised to 1, while the end is still counted from
  // the given start.
  long long from = start < 1 ? 1 : start;
  long long to = static_cast<long long>(start) + count;
  if (to > static_cast<long long>(r.size())) to = static_cast<long long>(r.size());
  for (long long i = from; i <= to; ++i) r[static_cast<size_t>(i - 1)] = ' ';
  return r;
}

std::string AddTrailingSlash(std::string_view text) {
  std::string r(text);
  if (r.empty() || r.back() == '/' || r.back() == '\\') return r;
  // The separator style follows the text: any "/" in it picks "/", otherwise a backslash is
  // appended.
  r += r.find('/') != std::string::npos ? '/' : '\\';
  return r;
}

std::string RemoveTrailingSlash(std::string_view text) {
  std::string r(text);
  if (!r.empty() && (r.back() == '/' || r.back() == '\\')) r.pop_back();
  return r;
}

bool IsNumeric(std::string_view text) {
  if (text.empty()) return false;
  char first = text[0];
  // Only the first character may be a sign. Points are accepted at any position and in any number,
  // so only the characters are checked, not the form of the number.
  if (!(first == '+' || first == '-' || first == '.' || (first >= '0' && first <= '9'))) return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (!(text[i] == '.' || (text[i] >= '0' && text[i] <= '9'))) return false;
  return true;
}

int MaxLeadingRun(std::string_view text, char c) {
  // Every kind of line break starts a new line, as after normalising them all to CR LF.
  int best = 0;
  size_t i = 0, n = text.size();
  bool atLineStart = true;
  while (i < n) {
    if (atLineStart) {
      int run = 0;
      while (i < n && text[i] == c) {
        ++run;
        ++i;
      }
      if (run > best) best = run;
      atLineStart = false;
      continue;
    }
    // CR LF counts as one break, and a lone CR or a lone LF each starts a line, so
    // "--a\r\n---b\n-" gives 3.
    if (text[i] == '\r') {
      ++i;
      if (i < n && text[i] == '\n') ++i;
      atLineStart = true;
    } else if (text[i] == '\n') {
      ++i;
      atLineStart = true;
    } else {
      ++i;
    }
  }
  return best;
}

bool StringArrayContains(const TkqStringArray& array, std::string_view text) {
  for (const auto& s : array)
    if (CompareText(s, text) == 0) return true;
  return false;
}

void SwapStrings(int i, int j, TkqStringArray& array) {
  // at() throws std::out_of_range for an index outside the array, negative ones included, instead
  // of swapping.
  std::swap(array.at(static_cast<size_t>(i)), array.at(static_cast<size_t>(j)));
}

void CopyStringArray(const TkqStringArray& source, TkqStringArray& dest) { dest = source; }

bool IsPlainAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

bool SameName(std::string_view a, std::string_view b) {
  // Both texts must be plain ASCII for the fast comparison; one non-ASCII side sends the pair
  // through the locale.
  if (IsPlainAscii(a) && IsPlainAscii(b)) return SameText(a, b);
  return AnsiSameText(a, b);
}

std::string LowerName(std::string_view s) { return IsPlainAscii(s) ? LowerCase(s) : AnsiLowerCase(s); }
std::string UpperName(std::string_view s) { return IsPlainAscii(s) ? UpperCase(s) : AnsiUpperCase(s); }
