// A cursor over a document's characters for the searches: it keeps the line node and the offset it
// stands on, so reading and stepping cost a compare or two; a move walks to a neighbouring node
// (searches move locally) or looks the node up through the line index.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/RegExpr.h"
#include "editor/TextStore.h"

class TStoreCursor {
public:
  using Pos = int32_t;
  TStoreCursor(const TTextStore& store, int32_t position) : store_(store), total_(store.TextLength()) {
    Seek(position);
  }
  // The character under the cursor; 0 at the end of the text.
  unsigned char Current() const { return offset_ < length_ ? static_cast<unsigned char>(text_[offset_]) : 0; }
  bool AtEnd() const { return nodeStart_ + offset_ >= total_; }
  void Next() {
    if (++offset_ >= length_) StepToNextNode();
  }
  Pos Position() const { return nodeStart_ + offset_; }
  void SetPosition(Pos p) {
    if (p >= nodeStart_ && p < nodeStart_ + length_)
      offset_ = p - nodeStart_;
    else
      Seek(p);
  }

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
    while (Scans) {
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

  const TTextStore& store_;
  const TLineNode* node_ = nullptr;
  const char* text_ = "";
  int32_t length_ = 0, nodeStart_ = 0, offset_ = 0;
  int32_t total_;
};
