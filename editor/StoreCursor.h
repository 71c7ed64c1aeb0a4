// A cursor over a document's characters for the searches: it keeps the line node and the offset it
// stands on, so reading and stepping cost a compare or two; a move walks to a neighbouring node
// (searches move locally) or looks the node up through the line index.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/RegExpr.h"
#include "core/RegexScan.h"
#include "editor/TextStore.h"

class TStoreCursor {
public:
  using Pos = int32_t;
  TStoreCursor(const TTextStore& store, int32_t position) : store_(store), total_(store.TextLength()) {
    Seek(position);
  }
  // At a character of a node of the store that starts at nodeStart: no look-up.
  TStoreCursor(const TTextStore& store, const TLineNode* node, int32_t nodeStart, int32_t offset)
      : store_(store), total_(store.TextLength()) {
    Load(node, nodeStart);
    offset_ = offset;
  }
  // The character under the cursor; 0 at the end of the text.
  unsigned char Current() const { return offset_ < length_ ? static_cast<unsigned char>(text_[offset_]) : 0; }
  bool AtEnd() const { return nodeStart_ + offset_ >= total_; }
  void Next() {
    if (++offset_ >= length_) StepToNextNode();
  }
  Pos Position() const { return nodeStart_ + offset_; }
  // The node the cursor stands on, where it starts and the offset in it.
  const TLineNode* Node() const { return node_; }
  int32_t NodeStart() const { return nodeStart_; }
  int32_t NodeOffset() const { return offset_; }
  // The node's length, known without reading the node.
  int32_t NodeLength() const { return length_; }
  void SetPosition(Pos p) {
    if (p >= nodeStart_ && p < nodeStart_ + length_)
      offset_ = p - nodeStart_;
    else
      Seek(p);
  }

  // A zero inside the text is a character like any other (the end of the text is told by AtEnd).
  static constexpr bool kZeroIsCharacter = true;

  // Takes the characters that fits accepts, at most max of them, a line's characters at a time; the
  // end of the text ends the run.
  template <class Fits>
  long long RunWhile(Fits fits, long long max) {
    long long n = 0;
    for (;;) {
      const auto* t = reinterpret_cast<const unsigned char*>(text_);
      const int32_t from = offset_;
      const int32_t stop = max - n < length_ - from ? from + static_cast<int32_t>(max - n) : length_;
      int32_t i = from;
      while (i < stop && fits(t[i])) ++i;
      n += i - from;
      offset_ = i;
      if (i < length_) return n;
      // Behind the node's last character the cursor stands on the next node's first, as Next leaves it.
      if (!StepToFollowingNode() || n >= max) return n;
    }
  }
  // Takes the len characters of lit when they stand at the cursor (letters in either case unless
  // caseSensitive); else the cursor stays.
  bool TakeLiteral(const uint8_t* lit, int len, bool caseSensitive) {
    if (len < length_ - offset_) {  // inside this node
      const auto* t = reinterpret_cast<const unsigned char*>(text_) + offset_;
      if (caseSensitive) {
        for (int i = 0; i < len; ++i)
          if (t[i] != lit[i]) return false;
      } else {
        for (int i = 0; i < len; ++i)
          if (re::Fold(t[i]) != re::Fold(lit[i])) return false;
      }
      offset_ += len;
      return true;
    }
    const Pos start = Position();
    for (int i = 0; i < len; ++i) {
      if (AtEnd() || (caseSensitive ? Current() != lit[i] : re::Fold(Current()) != re::Fold(lit[i]))) {
        SetPosition(start);
        return false;
      }
      Next();
    }
    return true;
  }

  // A run of lines as loaded (TTextStore::LoadRunEnd) found by a scan, kept by one who searches the
  // same document again and again (find next): the run of a line inside it is known without looking
  // at the lines again while the document's nodes are as they were.
  struct TRunHint {
    uint64_t Revision = 0;  // TTextStore::NodesRevision when found
    int32_t First = 0, End = 0;
  };
  // When set, the scans read and keep the run found last there.
  TRunHint* RunHint = nullptr;

  // When set, the pairs a match begins with as TREProgram::PairTable holds them, and the bit of that
  // table the search reads: the pair scan then takes eight places a step inside a line.
  const uint16_t* PairTable = nullptr;
  uint8_t PairBit = 0;
  // Off, the scans below do not move: every place is tried.
  bool Scans = true;

  // Moves to the next place (this one included) whose character is set in stops, or to the end of
  // the text; eight places a step over each line's characters. A zero inside the text stops it too
  // (stops[0] is set), which only costs an attempt.
  void SkipToFirst(const uint8_t* stops) {
    while (Scans) {
      const auto* t = reinterpret_cast<const unsigned char*>(text_);
      int32_t i = offset_;
      const int32_t n = length_;
      while (n - i >= 8) {
        if (stops[t[i]] | stops[t[i + 1]] | stops[t[i + 2]] | stops[t[i + 3]] | stops[t[i + 4]] | stops[t[i + 5]] |
            stops[t[i + 6]] | stops[t[i + 7]])
          break;
        i += 8;
      }
      while (i < n && !stops[t[i]]) ++i;
      if (i < n) {
        offset_ = i;
        return;
      }
      if (!StepToFollowingNode()) return;
    }
  }

  // Moves to the next place (this one included) where the literal stands, or to the end of the text;
  // a word at a time inside a line. A place whose literal would run into the next line node is
  // stopped at when the characters it has in this node fit (the matcher tries it).
  void SkipToLiteral(const uint8_t* lit, int len, bool caseSensitive) {
    const re::TCharProbe first(lit[0], !caseSensitive), last(lit[len - 1], !caseSensitive);
    // The first character in both cases (once when the case counts or it is no letter).
    const unsigned char first0 = caseSensitive ? lit[0] : re::Fold(lit[0]);
    const unsigned char first1 = first0 >= 'a' && first0 <= 'z' && !caseSensitive ? first0 - 32 : first0;
    const auto fits = [&](const unsigned char* q, int count) {
      for (int k = 0; k < count; ++k)
        if (caseSensitive ? q[k] != lit[k] : re::Fold(q[k]) != re::Fold(lit[k])) return false;
      return true;
    };
    // A literal with no line end and no zero never runs across the end of a line as loaded: the
    // lines still as the load left them are scanned as one run of characters.
    const bool flat = !std::memchr(lit, kLineEnd, static_cast<size_t>(len)) && !std::memchr(lit, 0, static_cast<size_t>(len));
    while (Scans) {
      const auto inRun = [&](const unsigned char* p, const unsigned char* end, const TLineNode* lines, int32_t lineCount,
                           const unsigned char*& counted, int32_t& ends, int32_t& oddEnds) {
      return FindInRun(p, end, lines, lineCount, counted, ends, oddEnds, lit, len, caseSensitive, first, last, fits);
    };
    if (flat && ScanLoadRun(inRun)) return;
      const auto* t = reinterpret_cast<const unsigned char*>(text_);
      int32_t i = offset_;
      const int32_t n = length_;
      while (n - i >= len - 1 + static_cast<int32_t>(sizeof(re::Word))) {
        re::Word a, b;
        std::memcpy(&a, t + i, sizeof a);
        std::memcpy(&b, t + i + len - 1, sizeof b);
        for (re::Word hit = first.Places(a) & last.Places(b); hit != 0; hit &= hit - 1) {
          const int32_t q = i + static_cast<int32_t>(std::countr_zero(hit) / 8);
          if (fits(t + q, len)) {
            offset_ = q;
            return;
          }
        }
        i += static_cast<int32_t>(sizeof(re::Word));
      }
      // The rest of the line: one more word, ending where the last literal that fits in the line
      // would end and overlapping the places already looked at, which are masked off.
      const int32_t span = len - 1 + static_cast<int32_t>(sizeof(re::Word));
      if (i < n && n >= span) {
        const int32_t j = n - span, done = i - j;  // 0 < done <= the word's size
        if (done < static_cast<int32_t>(sizeof(re::Word))) {
          re::Word a, b;
          std::memcpy(&a, t + j, sizeof a);
          std::memcpy(&b, t + j + len - 1, sizeof b);
          for (re::Word hit = first.Places(a) & last.Places(b) & (~re::Word{0} << (8 * done)); hit != 0; hit &= hit - 1) {
            const int32_t q = j + static_cast<int32_t>(std::countr_zero(hit) / 8);
            if (fits(t + q, len)) {
              offset_ = q;
              return;
            }
          }
        }
        i = std::max(i, n - len + 1);
      }
      // Short lines, and the places whose literal would run into the next node: the first
      // character picks the places to check.
      for (; i < n; ++i)
        if ((t[i] == first0 || t[i] == first1) && fits(t + i, std::min<int32_t>(len, n - i))) {
          offset_ = i;
          return;
        }
      if (!StepToFollowingNode()) return;
    }
  }

  // Moves to the next place (this one included) where a literal of the set (re::TLiteralSet, its
  // nodes in code) stands, or to the end of the text: over the lines still as loaded as one run of
  // characters, sixteen places a step, elsewhere line by line. A place whose literal would run into
  // the next line node is stopped at when the characters it has in this node fit (the matcher tries
  // it).
  void SkipToLiteralSet(const re::TLiteralSet& set, const uint8_t* code) {
    const auto inRun = [&](const unsigned char* p, const unsigned char* end, const TLineNode* lines, int32_t lineCount,
                           const unsigned char*& counted, int32_t& ends, int32_t& oddEnds) {
      return FindSetInRun(p, end, lines, lineCount, counted, ends, oddEnds, set, code);
    };
    while (Scans) {
      if (!set.Breaks && ScanLoadRun(inRun)) return;
      const auto* t = reinterpret_cast<const unsigned char*>(text_);
      int32_t i = offset_;
      const int32_t n = length_;
#if defined(__i386__) || defined(__x86_64__)
      if (n - i >= set.Longest - 1 + 16) {  // (a set is made only where the processor has the byte shuffle)
        const unsigned char* limit = t + n - (set.Longest - 1) - 15;
        const unsigned char* q = re::FindLiteralSetSsse3(t + i, limit, set, code, false);
        i = static_cast<int32_t>(q - t);  // a place found, or where the steps ended
      }
#endif
      for (; i < n; ++i)
        if (re::LiteralSetAt(t + i, set, code, n - i)) {
          offset_ = i;
          return;
        }
      if (!StepToFollowingNode()) return;
    }
  }

  // Moves to the next place (this one included) where this character and the next form a pair of
  // the set (TREProgram::Pairs: bits, and starts for the characters that begin one), or to the end
  // of the text. A place whose next character lies in the next line node is always stopped at (the
  // matcher tries it), so a match that begins right before a node's end is never passed over.
  void SkipToPair(const uint64_t* bits, const uint8_t* starts) {
    while (Scans) {
      const auto* t = reinterpret_cast<const unsigned char*>(text_);
      int32_t i = offset_;
      const int32_t n = length_;
      if (PairTable) {
        const uint16_t* table = PairTable;
        const unsigned bit = PairBit;
        const auto at = [table, t](int32_t q) -> unsigned {
          uint16_t pair;  // first | second << 8 as the table is laid out (the words are little-endian)
          std::memcpy(&pair, t + q, 2);
          return table[pair];
        };
        static_assert(std::endian::native == std::endian::little);
        while (n - i >= 9) {  // t[i] to t[i + 8] lie in this node
          if ((at(i) | at(i + 1) | at(i + 2) | at(i + 3) | at(i + 4) | at(i + 5) | at(i + 6) | at(i + 7)) & bit) {
            const unsigned shift = bit == 1 ? 0 : 1;
            unsigned found = 0;
            for (unsigned k = 0; k < 8; ++k) found |= (at(i + static_cast<int32_t>(k)) >> shift & 1u) << k;
            for (; found != 0; found &= found - 1) {
              const int32_t q = i + std::countr_zero(found);
              if (n - q < 3 || (at(q) >> 8 >> (t[q + 2] & 7) & 1u)) {
                offset_ = q;
                return;
              }
            }
          }
          i += 8;
        }
      }
      for (; i < n; ++i) {
        if (!starts[t[i]]) continue;
        if (i + 1 >= n || t[i] == 0 || TREProgram::HasPair(bits, t[i], t[i + 1])) {
          offset_ = i;
          return;
        }
      }
      if (!StepToFollowingNode()) return;
    }
  }

private:
  // Where the cursor stands in a run of lines still as the document was loaded (see
  // TTextStore::LoadRunEnd), scans from there to the end of the run as one run of characters (for
  // what has no line end and no zero in it: a place found lies inside one line) and goes to the
  // first place found: true. With none, goes to the end of the text when the run reaches it (true),
  // else to the line after the run (false: the caller scans on line by line, and back into the next
  // run). False at once elsewhere.
  // scan(p, end, lines, lineCount, counted, ends, oddEnds): the first place from p before end that
  // holds what is looked for, else end; ends and oddEnds get the line ends (see CountLineEnds) it
  // counted on the way, up to where it sets counted. lines: the nodes of the lineCount lines from
  // the one p stands on.
  template <class Scan>
  bool ScanLoadRun(const Scan& scan) {
    const int32_t k = store_.LoadLineOf(node_);
    if (k < 0) return false;
    // A run of one line is scanned as well line by line. The run is looked for a few thousand
    // lines on, as the search is asked again after every match (and known from the last search,
    // with a hint, while nothing changed: from any of its lines it runs on to the same end).
    int32_t runEnd;
    if (RunHint && RunHint->Revision == store_.NodesRevision() && k >= RunHint->First && k < RunHint->End) {
      runEnd = RunHint->End;
    } else {
      runEnd = store_.LoadRunEnd(k, kRunLookAhead);
      if (RunHint) *RunHint = {store_.NodesRevision(), k, runEnd};
    }
    const int32_t count = runEnd - k;
    if (count < 2) return false;
    const TLineNode* nodes = store_.LoadNodes();
    const TLineNode& lastNode = nodes[k + count - 1];
    const auto* t = reinterpret_cast<const unsigned char*>(text_);
    const auto* end = reinterpret_cast<const unsigned char*>(lastNode.Text.get()) + lastNode.Length;
    // The line ends before the place found tell its line and position: they are counted on the way
    // up to counted, and the rest once the place is known.
    const unsigned char* counted = t + offset_;
    int32_t ends = 0, oddEnds = 0;
    const unsigned char* hit = scan(t + offset_, end, nodes + k, count, counted, ends, oddEnds);
    return GoToRunPlace(nodes + k, lastNode, hit, end, counted, ends, oddEnds);
  }

  // ScanLoadRun's scan for one literal.
  template <class Fits>
  static const unsigned char* FindInRun(const unsigned char* p, const unsigned char* end, const TLineNode* lines,
                                        int32_t lineCount, const unsigned char*& counted, int32_t& ends, int32_t& oddEnds,
                                        const uint8_t* lit, int len, bool caseSensitive, const re::TCharProbe& first,
                                        const re::TCharProbe& last, const Fits& fits) {
    const unsigned char* hit = end;
#if defined(__i386__) || defined(__x86_64__)
    if (end - p >= len - 1 + 16 && re::HasSse2()) {
      const unsigned char* limit = end - (len - 1) - 15;  // the last place from which 16 more can be read
      p = caseSensitive ? FindLiteralCountingEnds<true>(p, limit, lit, len, lines, lineCount, ends, oddEnds)
                        : FindLiteralCountingEnds<false>(p, limit, lit, len, lines, lineCount, ends, oddEnds);
      counted = p;
      if (p < limit) hit = p;
    }
#else
    (void)caseSensitive, (void)lines, (void)lineCount;
#endif
    constexpr int32_t kWord = static_cast<int32_t>(sizeof(re::Word));
    while (end - p >= len - 1 + kWord && hit == end) {
      re::Word a, b;
      std::memcpy(&a, p, sizeof a);
      std::memcpy(&b, p + len - 1, sizeof b);
      for (re::Word places = first.Places(a) & last.Places(b); places != 0; places &= places - 1) {
        const auto* q = p + std::countr_zero(places) / 8;
        if (fits(q, len)) {
          hit = q;
          break;
        }
      }
      p += kWord;
    }
    for (; hit == end && end - p >= len; ++p)
      if (fits(p, len)) hit = p;
    return hit;
  }

  // The places FindSetInRun hands the engine's scan at a time (a multiple of its sixteen): a piece
  // stays in the first-level cache for its line ends to be counted.
  static constexpr int kSetPiece = 4096;
  // ScanLoadRun's scan for a set of literals (re::TLiteralSet, its nodes in code).
  static const unsigned char* FindSetInRun(const unsigned char* p, const unsigned char* end, const TLineNode* lines,
                                           int32_t lineCount, const unsigned char*& counted, int32_t& ends, int32_t& oddEnds,
                                           const re::TLiteralSet& set, const uint8_t* code) {
#if defined(__i386__) || defined(__x86_64__)
    // (A set is made only where the processor has the byte shuffle.) The engine's own scan, a piece
    // of a few thousand places at a time: the line ends of a piece it passed are counted while the
    // piece is still at hand, and the nodes of the lines ahead fetched meanwhile.
    if (end - p >= set.Longest - 1 + 16) {
      const unsigned char* limit = end - (set.Longest - 1) - 15;
      while (p < limit) {
        for (int32_t i = ends; i < ends + 256 && i < lineCount; i += 64) __builtin_prefetch(lines + i);
        const unsigned char* const to = limit - p > kSetPiece ? p + kSetPiece : limit;
        const unsigned char* const q = re::FindLiteralSetSsse3(p, to, set, code, false);
        CountLineEnds(p, q, ends, oddEnds);
        p = q;
        if (q < to) break;  // found (before the piece's end)
      }
      counted = p;
      if (p < limit) return p;
    }
#else
    (void)lines, (void)lineCount, (void)counted, (void)ends, (void)oddEnds;
#endif
    // The places left: a literal found lies inside its line (none holds a line end), so it is read
    // whole, never past the run's last line end (or the text's end, a zero behind it).
    for (; p < end; ++p)
      if (re::LiteralSetAt(p, set, code)) return p;
    return end;
  }

  // Goes to the place ScanLoadRun's scan found (hit), or past the run when it found none (hit at the
  // run's end): firstLine and lastNode the run's first and last lines, ends and oddEnds the line
  // ends counted up to counted.
  bool GoToRunPlace(const TLineNode* firstLine, const TLineNode& lastNode, const unsigned char* hit, const unsigned char* end,
                    const unsigned char* counted, int32_t ends, int32_t oddEnds) {
    const auto* t = reinterpret_cast<const unsigned char*>(text_);
    // Every line end up to the place (or the run's end) counted: each one passed stands for the zero
    // (and the even address's byte) behind it, which are no characters of the text.
    CountLineEnds(counted, hit, ends, oddEnds);
    // At the run's end, the last line's own line end has its zeros behind the run.
    if (hit == end && lastNode.EndsLine()) {
      --ends;
      oddEnds -= static_cast<int32_t>(reinterpret_cast<uintptr_t>(end - 1) & 1u);
    }
    const int32_t position = nodeStart_ + offset_ + static_cast<int32_t>(hit - (t + offset_)) - ends - oddEnds;
    if (hit == end) {
      const TLineNode* next = lastNode.Next();
      if (!next) {
        Load(&lastNode, position - lastNode.Length);
        offset_ = length_;
        return true;
      }
      Load(next, position);
      offset_ = 0;
      return false;
    }
    // The line holding the place: as many lines on as line ends were passed.
    if (ends == 0) {  // still this line
      offset_ += static_cast<int32_t>(hit - (t + offset_));
      return true;
    }
    const TLineNode* line = firstLine + ends;
    const int32_t offset = static_cast<int32_t>(hit - reinterpret_cast<const unsigned char*>(line->Text.get()));
    Load(line, position - offset);
    offset_ = offset;
    return true;
  }

#if defined(__i386__) || defined(__x86_64__)
  // The literal scan over loaded lines, sixteen places a step while p is below limit (which leaves
  // len - 1 + 16 characters readable behind it), counting the line ends it passes in the same read
  // of the characters: the first place where the literal stands, else where the steps ended; ends
  // and oddEnds get the line ends before that place (see CountLineEnds). lines: the nodes of the
  // lineCount loaded lines from the one p stands on.
  template <bool CaseSensitive>
#if defined(__i386__)
  __attribute__((target("sse2")))
#endif
  [[gnu::noinline]] static const unsigned char* FindLiteralCountingEnds(const unsigned char* p, const unsigned char* limit,
                                                                       const uint8_t* lit, int len, const TLineNode* lines,
                                                                       int32_t lineCount, int32_t& ends, int32_t& oddEnds) {
    const auto orOf = [](unsigned char c) -> char { return !CaseSensitive && (c | 0x20) >= 'a' && (c | 0x20) <= 'z' ? 0x20 : 0; };
    const __m128i orFirst = _mm_set1_epi8(orOf(lit[0])), orLast = _mm_set1_epi8(orOf(lit[len - 1]));
    const __m128i first = _mm_set1_epi8(static_cast<char>(lit[0] | orOf(lit[0])));
    const __m128i last = _mm_set1_epi8(static_cast<char>(lit[len - 1] | orOf(lit[len - 1])));
    const __m128i cr = _mm_set1_epi8(kLineEnd), zero = _mm_setzero_si128();
    // p moves sixteen at a time, so each byte lane keeps the parity of its addresses: the lanes at
    // odd addresses hold the line ends at odd addresses.
    const __m128i oddLanes = _mm_set1_epi16(reinterpret_cast<uintptr_t>(p) & 1u ? 0x00FF : static_cast<short>(0xFF00));
    while (p < limit) {
      // The nodes of the lines this round may pass (a round is about 170 lines of a sheet) are
      // fetched while the characters are scanned: the line where the literal is found reads its
      // node, and a fetch that waits for it there costs as much as the round's scan.
      for (int32_t i = ends; i < ends + 256 && i < lineCount; i += 64) __builtin_prefetch(lines + i);
      __m128i counts = zero;  // line ends per lane, for at most 254 steps
      // Two steps at a time while both begin below limit, then one.
      for (int n = 0; n < 127 && limit - p > 16; ++n, p += 32) {
        _mm_prefetch(reinterpret_cast<const char*>(p) + 1024, _MM_HINT_T0);
        const unsigned places = LiteralPlaces<CaseSensitive>(p, len, first, last, orFirst, orLast) |
                                LiteralPlaces<CaseSensitive>(p + 16, len, first, last, orFirst, orLast) << 16;
        for (unsigned place = places; place != 0; place &= place - 1) {
          const unsigned char* q = p + std::countr_zero(place);
          if (re::LiteralAt(q, lit, len, CaseSensitive)) {
            AddUpLineEnds(counts, oddLanes, ends, oddEnds);
            CountLineEnds(p, q, ends, oddEnds);
            return q;
          }
        }
        counts = _mm_sub_epi8(_mm_sub_epi8(counts, LineEndsAt(p, cr)), LineEndsAt(p + 16, cr));
      }
      if (limit - p <= 16 && p < limit) {
        for (unsigned place = LiteralPlaces<CaseSensitive>(p, len, first, last, orFirst, orLast); place != 0; place &= place - 1) {
          const unsigned char* q = p + std::countr_zero(place);
          if (re::LiteralAt(q, lit, len, CaseSensitive)) {
            AddUpLineEnds(counts, oddLanes, ends, oddEnds);
            CountLineEnds(p, q, ends, oddEnds);
            return q;
          }
        }
        counts = _mm_sub_epi8(counts, LineEndsAt(p, cr));
        p += 16;
      }
      AddUpLineEnds(counts, oddLanes, ends, oddEnds);
    }
    return p;
  }

  // The helpers of the steps are functions of their own (a 32-bit build compiles only these with SSE2).
  // A byte of all ones where a line end stands, of the sixteen from at.
#if defined(__i386__)
  __attribute__((target("sse2")))
#endif
  static __m128i LineEndsAt(const unsigned char* at, __m128i cr) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), cr);
  }
  // The places of a step of sixteen from at where the literal's first and last characters stand,
  // as the bits of a mask.
  template <bool CaseSensitive>
#if defined(__i386__)
  __attribute__((target("sse2")))
#endif
  static unsigned LiteralPlaces(const unsigned char* at, int len, __m128i first, __m128i last, __m128i orFirst, __m128i orLast) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + len - 1));
    if constexpr (!CaseSensitive) {
      a = _mm_or_si128(a, orFirst);
      b = _mm_or_si128(b, orLast);
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
  }

  // Adds the counts of line ends per byte lane, and those of the lanes at odd addresses.
#if defined(__i386__)
  __attribute__((target("sse2")))
#endif
  static void AddUpLineEnds(__m128i counts, __m128i oddLanes, int32_t& ends, int32_t& oddEnds) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_sad_epu8(counts, zero), odd = _mm_sad_epu8(_mm_and_si128(counts, oddLanes), zero);
    ends += _mm_cvtsi128_si32(all) + _mm_cvtsi128_si32(_mm_srli_si128(all, 8));
    oddEnds += _mm_cvtsi128_si32(odd) + _mm_cvtsi128_si32(_mm_srli_si128(odd, 8));
  }
#endif

  // The line ends from p to before to, and how many of them stand at odd addresses.
  static void CountLineEnds(const unsigned char* p, const unsigned char* to, int32_t& ends, int32_t& oddEnds) {
#if defined(__i386__) || defined(__x86_64__)
    if (to - p >= 16 && re::HasSse2()) {
      p = CountLineEndsSse2(p, to, ends, oddEnds);
    }
#endif
    for (; p < to; ++p)
      if (*p == static_cast<unsigned char>(kLineEnd)) {
        ++ends;
        oddEnds += static_cast<int32_t>(reinterpret_cast<uintptr_t>(p) & 1u);
      }
  }
#if defined(__i386__) || defined(__x86_64__)
  // Sixteen places a step while sixteen lie before to; returns where it stopped.
#if defined(__i386__)
  __attribute__((target("sse2")))
#endif
  static const unsigned char* CountLineEndsSse2(const unsigned char* p, const unsigned char* to, int32_t& ends,
                                                int32_t& oddEnds) {
    const __m128i cr = _mm_set1_epi8(kLineEnd), zero = _mm_setzero_si128();
    // The bytes at odd addresses: the high byte of each pair when p is even.
    const __m128i odd = _mm_set1_epi16(reinterpret_cast<uintptr_t>(p) & 1u ? 0x00FF : static_cast<short>(0xFF00));
    __m128i sumAll = zero, sumOdd = zero;
    while (to - p >= 16) {
      // Counts per byte lane, up to 255 steps before they are added up.
      __m128i all = zero, atOdd = zero;
      for (int n = 0; n < 255 && to - p >= 16; ++n, p += 16) {
        const __m128i e = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), cr);
        all = _mm_sub_epi8(all, e);
        atOdd = _mm_sub_epi8(atOdd, _mm_and_si128(e, odd));
      }
      sumAll = _mm_add_epi64(sumAll, _mm_sad_epu8(all, zero));
      sumOdd = _mm_add_epi64(sumOdd, _mm_sad_epu8(atOdd, zero));
    }
    ends += _mm_cvtsi128_si32(sumAll) + _mm_cvtsi128_si32(_mm_srli_si128(sumAll, 8));
    oddEnds += _mm_cvtsi128_si32(sumOdd) + _mm_cvtsi128_si32(_mm_srli_si128(sumOdd, 8));
    return p;
  }
#endif

  // From the end of this node's characters to the start of the next node; false at the end of the
  // text (the cursor then stands there).
  bool StepToFollowingNode() {
    const TLineNode* next = nullptr;
    if (node_) {
      // Most often the next one in the same block of the line index.
      const TLineBlock* block = node_->Block;
      next = block && node_->Slot + 1 < block->Size() ? block->Nodes[node_->Slot + 1u] : node_->Next();
    }
    if (!next) {
      offset_ = length_;
      return false;
    }
    Load(next, nodeStart_ + length_);
    offset_ = 0;
    return true;
  }
  void Load(const TLineNode* node, int32_t start) {
    node_ = node;
    nodeStart_ = start;
    text_ = node && node->Text ? node->Text.get() : "";
    length_ = node ? node->Length : 0;
  }
  void StepToNextNode() {
    if (node_ && node_->Next()) {
      Load(node_->Next(), nodeStart_ + length_);
      offset_ = 0;
    } else {
      offset_ = length_;  // the end of the text
    }
  }
  void Seek(Pos p) {
    p = std::clamp(p, 0, total_);
    if (node_) {
      const int32_t end = nodeStart_ + length_;
      if (p == end && !node_->Next()) {
        offset_ = length_;
        return;
      }
      if (node_->Next() && p >= end && p < end + node_->Next()->Length) {
        Load(node_->Next(), end);
        offset_ = p - end;
        return;
      }
      if (node_->Prev() && p < nodeStart_ && p >= nodeStart_ - node_->Prev()->Length) {
        Load(node_->Prev(), nodeStart_ - node_->Prev()->Length);
        offset_ = p - nodeStart_;
        return;
      }
    }
    int32_t start = 0;
    const TLineNode* node = store_.FindNode(p, &start);
    Load(node, start);
    offset_ = p - start;
  }

  // How far on a run of loaded lines is looked for (see ScanLoadRun).
  static constexpr int32_t kRunLookAhead = 1024;

  const TTextStore& store_;
  const TLineNode* node_ = nullptr;
  const char* text_ = "";
  int32_t length_ = 0, nodeStart_ = 0, offset_ = 0;
  int32_t total_;
};
