// Keyword tables: a trie that finds, at a position of the text, the longest keyword that is valid in
// the lexer's current state and is followed by an acceptable character.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/StringList.h"
#include "editor/CharGroups.h"
#include "editor/SMStreams.h"

// TSet256::Meets for the lexer's state sets, whose members are nearly always among the first 64: the
// first word decides when the sets share one there, and only otherwise are the others looked at.
[[gnu::always_inline]] inline bool StatesMeet(const TSet256& a, const TSet256& b) {
  uint64_t x, y;
  std::memcpy(&x, a.Bits.data(), sizeof x);
  std::memcpy(&y, b.Bits.data(), sizeof y);
  return (x & y) != 0 || a.Meets(b);
}

// The characters a keyword table is matched over. Current is 0 at the end of the text.
class TKeywordSource {
public:
  virtual ~TKeywordSource() = default;
  virtual char Current() const = 0;
  virtual void Advance() = 0;
  virtual long long Position() const = 0;
  virtual void SetPosition(long long pos) = 0;
};

// A text as a keyword source, 0-based, optionally ending early (at the caret). It only views the
// text, which must outlive it.
class TStringKeywordSource : public TKeywordSource {
public:
  explicit TStringKeywordSource(std::string_view text, long long pos = 0, long long end = -1)
      : text_(text),
        pos_(pos),
        end_(end < 0 || end > static_cast<long long>(text.size()) ? static_cast<long long>(text.size()) : end) {}
  char Current() const override { return pos_ >= 0 && pos_ < end_ ? text_[static_cast<size_t>(pos_)] : '\0'; }
  void Advance() override {
    if (pos_ < end_) ++pos_;
  }
  long long Position() const override { return pos_; }
  void SetPosition(long long pos) override { pos_ = pos; }

private:
  std::string_view text_;
  long long pos_;
  long long end_;
};

// How a keyword's letters are rewritten while highlighting, when the editor's options ask for it.
enum TKeywordCase : uint8_t { kcNone = 0, kcLower = 1, kcUpper = 2, kcCapitalised = 3 };
// The text with its ASCII letters in the given case (capitalised: the first letter upper, the rest
// lower); other bytes as they are.
std::string KeywordInCase(std::string_view text, uint8_t mode);

// Where a keyword ends: the states in which it counts, its follow group and its token kind.
struct TKeywordEnd {
  TSet256 States;
  int FollowGroup = 0;
  // The follow group itself, kept by the table; none when it places no condition (an empty group).
  const TSM_CharGroup* Follow = nullptr;
  uint8_t Kind = 0;
  // The case its letters are given while highlighting; set by the table's owner, never stored.
  uint8_t Case = kcNone;
  // What the owner of the table attaches (a macro of a template table).
  TObject* Data = nullptr;
  TKeywordEnd* Next = nullptr;
};

class TKeywords : public TSM_Base {
public:
  TKeywords();
  ~TKeywords() override;

  bool CaseSensitive() const { return caseSensitive_; }
  TSM_CharGroupManager& Groups() { return groups_; }
  const TSM_CharGroupManager& Groups() const { return groups_; }
  // The lexer's current states; a keyword counts when its states meet these.
  TSet256 CurrentStates;

  // Raises EKeywords "Duplicate keyword - '%s'" when the keyword already ends with states that meet
  // the new ones; an empty keyword is ignored. Returns the new end record (none when ignored).
  virtual TKeywordEnd* AddKeyword(const std::string& keyword, bool caseSensitive, uint8_t kind,
                                  const TSet256& states, const TSM_CharGroup& followGroup);
  // The end chain of exactly this text, or none.
  const TKeywordEnd* FindKeyword(const std::string& text, bool caseSensitive) const;
  // The end record of the longest valid keyword at the source's position, with the source left
  // after it; none (source back at the start) when nothing matches. When check is off, the walk
  // also stops at a node that no keyword of the current states passes through.
  virtual const TKeywordEnd* Match(TKeywordSource& source, bool caseSensitive, long long& start,
                                   int& length, bool check = true) const;
  // The same in the given states instead of CurrentStates: the lexer passes its own run state.
  const TKeywordEnd* MatchIn(const TSet256& states, TKeywordSource& source, bool caseSensitive, long long& start,
                             int& length, bool check = true) const;
  // The same over any source with Current, Advance, Position and SetPosition, called directly: the
  // lexer walks the document with it, a call per character through the interface being too slow.
  // Whether a walk from this character can get past its first node in the given states: when not,
  // the walk with check off matches nothing and need not be made.
  [[gnu::always_inline]] bool MayStartIn(char c, const TSet256& states, bool caseSensitive) const {
    // Most characters start no keyword at all: one bit says so.
    if (!Starts().Has(static_cast<uint8_t>(c))) return false;
    const char folded = caseSensitive ? c : LowerChar(c);
    const Node* node = roots_[static_cast<uint8_t>(folded)];
    return node && folded != '\0' && node->Ch == folded && StatesMeet(node->States, states);
  }
  // What MatchWith with check off finds at this character whatever follows it, when that is sure from
  // the character alone: a keyword of that one character, valid in the states, with no follow group and
  // no longer keyword through it. None when the walk has to be made.
  [[gnu::always_inline]] const TKeywordEnd* WholeAt(char c, const TSet256& states, bool caseSensitive) const {
    const char folded = caseSensitive ? c : LowerChar(c);
    const Node* node = roots_[static_cast<uint8_t>(folded)];
    if (!node || folded == '\0' || node->Ch != folded || node->Child) return nullptr;
    // The node's states are those of its ends: an end that meets the states lets the walk past it.
    for (const TKeywordEnd* e = node->Ends; e; e = e->Next)
      if (StatesMeet(e->States, states)) return e->Follow ? nullptr : e;
    return nullptr;
  }
  template <class Source>
  [[gnu::always_inline]] inline const TKeywordEnd* MatchWith(const TSet256& states, Source& source,
                                                             bool caseSensitive, long long& start, int& length,
                                                             bool check = true) const;
  // First characters of the keywords (both cases when matched without case): a character outside
  // it cannot start a keyword.
  const TSet256& Starts() const { return startsValid_ ? starts_ : BuildStarts(); }
  // Changes with every change of the keywords, and differs between tables: what a caller worked out
  // from the table holds while it stays the same.
  uint64_t Generation() const { return generation_; }
  virtual void Clear();
  bool IsEmpty() const;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TKeywords>(); }
  void SetCaseSensitive(bool value) { caseSensitive_ = value; }

private:
  struct Node {
    char Ch = 0;
    Node* Sibling = nullptr;
    Node* Child = nullptr;
    TKeywordEnd* Ends = nullptr;
    TSet256 States;
    // The same states as the node above it (set with the starts): the walk that got here needs no
    // second test of them.
    mutable bool AsParent = false;
  };
  static void MarkAsParent(const Node* list, const TSet256& parentStates);
  Node* NewNode(char ch);
  const TSet256& BuildStarts() const;

  void Changed();
  bool caseSensitive_ = false;
  uint64_t generation_ = 0;
  mutable TSet256 starts_;
  mutable bool startsValid_ = false;
  TSM_CharGroupManager groups_;
  std::array<Node*, 256> roots_{};
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<std::unique_ptr<TKeywordEnd>> ends_;
};

// What a keyword of the parser's table produces.
class TEndStyleObject : public TObject {
public:
  TSM_CharGroup Group;
  TSet256 States;
  uint8_t Kind = 0;
};

// The parser's own keyword table, which also keeps the keywords as given so that it can be saved.
class TSyntaxKeywords : public TKeywords {
public:
  TSyntaxKeywords();
  TKeywordEnd* AddKeyword(const std::string& keyword, bool caseSensitive, uint8_t kind,
                          const TSet256& states, const TSM_CharGroup& followGroup) override;
  void Clear() override;
  const TStringList& Keywords() const { return list_; }
  uint8_t Flag = 0;

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TSyntaxKeywords>(); }

private:
  TStringList list_;
};

template <class Source>
const TKeywordEnd* TKeywords::MatchWith(const TSet256& CurrentStates, Source& source, bool caseSensitive,
                                        long long& start, int& length, bool check) const {
  start = source.Position();
  length = 0;
  auto fold = [caseSensitive](char c) { return caseSensitive ? c : LowerChar(c); };

  const TKeywordEnd* best = nullptr;
  long long bestEnd = start;
  int count = 0;
  char cur = fold(source.Current());
  const Node* node = roots_[static_cast<uint8_t>(cur)];
  if (!check) Starts();  // brings the nodes' AsParent up to date
  // The end of the text reads as 0, which no keyword holds.
  bool first = true;
  while (node && node->Ch == cur && cur != '\0') {
    if (!check && (first || !node->AsParent) && !StatesMeet(node->States, CurrentStates)) break;
    first = false;
    source.Advance();
    ++count;
    char next = source.Current();
    for (const TKeywordEnd* e = node->Ends; e; e = e->Next) {
      if (!StatesMeet(e->States, CurrentStates)) continue;
      if (!e->Follow || e->Follow->Has(static_cast<uint8_t>(next))) {
        best = e;
        length = count;
        bestEnd = source.Position();
        break;
      }
    }
    cur = fold(next);
    node = node->Child;
    while (node && static_cast<uint8_t>(node->Ch) < static_cast<uint8_t>(cur)) node = node->Sibling;
  }
  source.SetPosition(best ? bestEnd : start);
  return best;
}
