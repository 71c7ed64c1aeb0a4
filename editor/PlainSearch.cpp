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

// Horspool over one line's characters, backward: the last hit that begins at or before from (and
// ends inside the line), or -1.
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

// Does the text stand at the cursor (its letters in either case unless caseSensitive), running on
// into the nodes after the cursor's?
bool TextAt(const TStoreCursor& at, const std::string& text, bool caseSensitive) {
  TStoreCursor probe = at;
  return probe.TakeLiteral(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), caseSensitive);
}

// Forward: the cursor's literal scan goes from place to place where the text's first and last
// characters stand (the lines still as loaded as one run of characters, sixteen places a step where
// the processor can; other lines a word at a time) and stops at the end of a node where a hit may
// run on into the next one; each place is checked whole there.
int32_t SearchForward(TStoreCursor& cursor, int32_t n, bool wholeWord, bool caseSensitive, const std::string& text) {
  const int32_t m = static_cast<int32_t>(text.size());
  for (;;) {
    cursor.SkipToLiteral(reinterpret_cast<const uint8_t*>(text.data()), m, caseSensitive);
    const int32_t pos = cursor.Position();
    if (pos > n - m) return n;
    if (TextAt(cursor, text, caseSensitive)) {
      TStoreCursor probe = cursor;
      if (!wholeWord || WholeWordAt(probe, pos, m, n)) return pos;
    }
    cursor.Next();  // a hit may begin inside one that was not taken
  }
}

// A cursor at the position: from the stream's node when the stream stands on a character of the
// document as it is (a move to a neighbouring node then costs no look-up), else looked up.
TStoreCursor CursorAt(TEdStream& stream, int32_t position) {
  const TTextStore& store = *stream.Store();
  const TLineNode* node = stream.Node();
  if (!node || stream.NodeOffset() >= node->Length || stream.StreamSize() != store.TextLength())
    return TStoreCursor(store, position);
  TStoreCursor cursor(store, node, stream.GetPosition() - stream.NodeOffset(), stream.NodeOffset());
  cursor.SetPosition(position);
  return cursor;
}

// The stream goes to the hit where the cursor stands; the hit's position.
int32_t StreamToHit(TEdStream& stream, const TStoreCursor& cursor) {
  if (cursor.Node() && cursor.NodeOffset() < cursor.NodeLength())
    stream.MoveInNode(const_cast<TLineNode*>(cursor.Node()), cursor.NodeOffset(), cursor.Position());
  else
    stream.SetPosition(cursor.Position());
  return cursor.Position();
}

}  // namespace

int32_t StreamSearch(TEdStream& stream, int32_t start, TSearchTables& record, bool wholeWord, bool caseSensitive,
                     bool backward, const std::string& text) {
  const int32_t n = stream.StreamSize();
  const int32_t m = static_cast<int32_t>(text.size());
  if (m == 0 || m > n || !stream.Store()) return n;
  const TTextStore& store = *stream.Store();
  if (!record.Built || (caseSensitive ? text != record.Text : !SameFolded(text, record.Upper)))
    BuildSkipTables(record, text);
  if (backward && start < 0) return n;
  // The stream's document through a cursor of its own: reading and local moves cost a compare.
  TStoreCursor cursor = CursorAt(stream, std::clamp(start, 0, n));
  if (!backward) {
    cursor.Scans = record.Scans;
    const int32_t hit = SearchForward(cursor, n, wholeWord, caseSensitive, text);
    return hit < n ? StreamToHit(stream, cursor) : n;
  }
  const std::string& pattern = caseSensitive ? record.Text : record.Upper;
  const uint8_t* skip = caseSensitive ? record.BackwardSkip : record.BackwardSkipUpper;
  if (pattern.find(kLineEnd) == std::string::npos) {
    // No hit crosses a line end: each line's characters are searched where they lie. Only where a
    // node ends inside a line (a line cut into segments) may a hit run on into the next node: those
    // places, the node's last ones, are checked one by one.
    int32_t nodeStart = 0;
    const TLineNode* node = store.FindNode(std::min(start, n - m), &nodeStart);
    int32_t from = std::min(start, n - m) - nodeStart;
    while (node) {
      const char* t = node->Text ? node->Text.get() : "";
      int32_t hit = -1;
      if (!node->EndsLine())
        for (int32_t p = std::min(from, node->Length - 1); p >= 0 && p > node->Length - m && hit < 0; --p)
          if (TextAt(TStoreCursor(store, node, nodeStart, p), text, caseSensitive)) hit = p;
      if (hit < 0 && from >= 0)
        hit = caseSensitive ? LineBackward<true>(t, node->Length, from, pattern, skip)
                            : LineBackward<false>(t, node->Length, from, pattern, skip);
      if (hit >= 0) {
        if (!wholeWord || WholeWordAt(cursor, nodeStart + hit, m, n))
          return StreamToHit(stream, TStoreCursor(store, node, nodeStart, hit));
        from = hit - 1;  // a whole word may begin inside a rejected hit
        continue;
      }
      node = node->Prev();
      if (node) {
        nodeStart -= node->Length;
        from = node->Length - 1;
      }
    }
    return n;
  }
  auto fold = [caseSensitive](char c) { return caseSensitive ? c : UpperAscii(c); };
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
      if (!wholeWord || WholeWordAt(cursor, pos, m, n)) {
        cursor.SetPosition(pos);
        return StreamToHit(stream, cursor);
      }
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
