#include "editor/PlainSearch.h"

#include <algorithm>
#include <cstring>

#include "editor/StoreCursor.h"

std::string UpperAscii(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool IsSearchWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void BuildSkipTables(TSearchTables& record, const std::string& text) {
  record.Upper = UpperAscii(text);
  record.Text = text;
  record.Built = true;
  // Skips are bytes: a longer text gets smaller skips than it could, which only costs speed.
  const size_t m = text.size();
  const auto cap = [](size_t v) { return static_cast<uint8_t>(std::min<size_t>(v, 255)); };
  std::memset(record.ForwardSkip, cap(m), 256);
  std::memset(record.BackwardSkip, cap(m), 256);
  std::memset(record.ForwardSkipUpper, cap(m), 256);
  std::memset(record.BackwardSkipUpper, cap(m), 256);
  for (size_t i = 1; i <= m; ++i) {
    const auto c = static_cast<uint8_t>(text[i - 1]);
    record.ForwardSkip[c] = cap(m - i);
    record.ForwardSkipUpper[static_cast<uint8_t>(UpperAscii(static_cast<char>(c)))] = cap(m - i);
  }
  for (size_t i = m; i >= 1; --i) {
    const auto c = static_cast<uint8_t>(text[i - 1]);
    record.BackwardSkip[c] = cap(i - 1);
    record.BackwardSkipUpper[static_cast<uint8_t>(UpperAscii(static_cast<char>(c)))] = cap(i - 1);
  }
}

namespace {

// The character at a position (0 outside the text); the cursor moves there.
inline char At(TStoreCursor& s, int32_t p) {
  s.SetPosition(p);
  return static_cast<char>(s.Current());
}

bool WholeWordAt(TStoreCursor& s, int32_t hit, int32_t m, int32_t n) {
  if (hit > 0 && IsSearchWordChar(At(s, hit - 1))) return false;
  if (hit + m < n && IsSearchWordChar(At(s, hit + m))) return false;
  return true;
}

// Letters a-z folded to upper case, every other byte itself: one load in place of two compares.
struct TFoldTable {
  uint8_t Upper[256];
  constexpr TFoldTable() : Upper() {
    for (int c = 0; c < 256; ++c) Upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
};
constexpr TFoldTable kFold;

template <bool CaseSensitive>
inline char Fold(char c) {
  if constexpr (CaseSensitive) return c;
  else return static_cast<char>(kFold.Upper[static_cast<uint8_t>(c)]);
}

// Horspool over one line's characters, forward from from: the hit's offset, or -1.
template <bool CaseSensitive>
int32_t LineForward(const char* t, int32_t length, int32_t from, const std::string& pattern, const uint8_t* skip) {
  const int32_t m = static_cast<int32_t>(pattern.size());
  const char* p = pattern.data();
  const char last = p[m - 1];
  for (int32_t pos = from; pos <= length - m;) {
    // The window's last character decides most windows: compare it alone first.
    char c = Fold<CaseSensitive>(t[pos + m - 1]);
    if (c != last) {
      pos += std::max<int32_t>(skip[static_cast<uint8_t>(c)], 1);
      continue;
    }
    int32_t j = m - 1;
    while (j > 0) {
      c = Fold<CaseSensitive>(t[pos + j - 1]);
      if (c != p[j - 1]) break;
      --j;
    }
    if (j == 0) return pos;
    pos += j - 1 + std::max<int32_t>(skip[static_cast<uint8_t>(c)], m - j + 1) - (m - 1);
  }
  return -1;
}

// The same backward: the last hit that begins at or before from, or -1.
template <bool CaseSensitive>
int32_t LineBackward(const char* t, int32_t length, int32_t from, const std::string& pattern, const uint8_t* skip) {
  const int32_t m = static_cast<int32_t>(pattern.size());
  for (int32_t pos = std::min(from, length - m); pos >= 0;) {
    int32_t j = 0;
    char c = Fold<CaseSensitive>(t[pos]);
    while (c == pattern[static_cast<size_t>(j)] && j < m - 1) {
      ++j;
      c = Fold<CaseSensitive>(t[pos + j]);
    }
    if (j == m - 1 && c == pattern[static_cast<size_t>(j)]) return pos;
    pos += j - std::max<int32_t>(skip[static_cast<uint8_t>(c)], j + 1);
  }
  return -1;
}

// The text folded as the search compares it equals the tables' (no copy made).
bool SameFolded(const std::string& text, const std::string& upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (Fold<false>(text[i]) != upper[i]) return false;
  return true;
}

}  // namespace

int32_t StreamSearch(TEdStream& stream, int32_t start, TSearchTables& record, bool wholeWord, bool caseSensitive,
                     bool backward, const std::string& text) {
  const int32_t n = stream.StreamSize();
  const int32_t m = static_cast<int32_t>(text.size());
  if (m == 0 || m > n || !stream.Store()) return n;
  // The stream's document through a cursor of its own: reading and local moves cost a compare.
  TStoreCursor cursor(*stream.Store(), std::clamp(start, 0, n));
  if (!record.Built || (caseSensitive ? text != record.Text : !SameFolded(text, record.Upper)))
    BuildSkipTables(record, text);
  const std::string& pattern = caseSensitive ? record.Text : record.Upper;
  if (pattern.find(kLineEnd) == std::string::npos) {
    // No hit can cross a line end: search each line's characters where they lie.
    const TTextStore& store = *stream.Store();
    int32_t nodeStart = 0;
    const TLineNode* node = store.FindNode(std::clamp(backward ? std::min(start, n - m) : start, 0, n), &nodeStart);
    int32_t from = std::clamp(backward ? std::min(start, n - m) : start, 0, n) - nodeStart;
    const uint8_t* skip = backward ? (caseSensitive ? record.BackwardSkip : record.BackwardSkipUpper)
                                   : (caseSensitive ? record.ForwardSkip : record.ForwardSkipUpper);
    while (node) {
      const char* t = node->Text ? node->Text.get() : "";
      int32_t hit = -1;
      if (from >= 0) {
        if (backward) hit = caseSensitive ? LineBackward<true>(t, node->Length, from, pattern, skip)
                                          : LineBackward<false>(t, node->Length, from, pattern, skip);
        else hit = caseSensitive ? LineForward<true>(t, node->Length, from, pattern, skip)
                                 : LineForward<false>(t, node->Length, from, pattern, skip);
      }
      if (hit >= 0) {
        if (!wholeWord || WholeWordAt(cursor, nodeStart + hit, m, n)) return nodeStart + hit;
        from = backward ? hit - 1 : hit + 1;  // a whole word may begin inside a rejected hit
        continue;
      }
      if (backward) {
        node = node->Prev();
        if (node) {
          nodeStart -= node->Length;
          from = node->Length - 1;
        }
      } else {
        nodeStart += node->Length;
        node = node->Next();
        from = 0;
      }
    }
    return n;
  }
  auto fold = [caseSensitive](char c) { return caseSensitive ? c : UpperAscii(c); };
  if (!backward) {
    const uint8_t* skip = caseSensitive ? record.ForwardSkip : record.ForwardSkipUpper;
    int32_t pos = std::max(start, 0);
    while (pos <= n - m) {
      // Right to left from the window's last character.
      int32_t j = m - 1;
      char c = fold(At(cursor, pos + j));
      while (c == pattern[static_cast<size_t>(j)] && j > 0) {
        --j;
        c = fold(At(cursor, pos + j));
      }
      if (j == 0 && c == pattern[0]) {
        if (!wholeWord || WholeWordAt(cursor, pos, m, n)) return pos;
        // A whole word may begin inside a rejected hit when the text holds non-word characters.
        ++pos;
        continue;
      }
      // The mismatching character lines up with its last place in the text left of the mismatch,
      // or the window moves one on.
      const int32_t k = m - j;
      const int32_t value = skip[static_cast<uint8_t>(c)];
      pos = pos + j + std::max(value, k) - (m - 1);
    }
    return n;
  }
  const uint8_t* skip = caseSensitive ? record.BackwardSkip : record.BackwardSkipUpper;
  int32_t pos = std::min(start, n - m);
  while (pos >= 0) {
    // Left to right from the window's first character.
    int32_t j = 0;
    char c = fold(At(cursor, pos));
    while (c == pattern[static_cast<size_t>(j)] && j < m - 1) {
      cursor.Next();
      ++j;
      c = fold(static_cast<char>(cursor.Current()));
    }
    if (j == m - 1 && c == pattern[static_cast<size_t>(j)]) {
      if (!wholeWord || WholeWordAt(cursor, pos, m, n)) return pos;
      --pos;
      continue;
    }
    const int32_t k = j + 1;
    const int32_t value = skip[static_cast<uint8_t>(c)];
    pos = pos + j - std::max(value, k);
  }
  return n;
}

bool CompareBlock(const void* a, const void* b, size_t count) { return count == 0 || std::memcmp(a, b, count) == 0; }
