// Character groups: sets of the 256 byte values with a negation flag, written as range specifiers
// such as "[^a-zA-Z0-9_]", and the manager that keeps each group once per table and hands out
// indexes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/SMStreams.h"

class TSM_CharGroup : public TSM_Base {
public:
  TSM_CharGroup() = default;
  TSM_CharGroup(const TSM_CharGroup& other);
  TSM_CharGroup& operator=(const TSM_CharGroup& other);

  const TSet256& Members() const { return members_; }
  bool Negated() const { return negated_; }
  void SetNegated(bool value) { negated_ = value; }
  uint16_t Lowest() const { return lowest_; }
  uint16_t Highest() const { return highest_; }

  // Membership, inverted when negated.
  bool Has(uint8_t c) const { return members_.Has(c) != negated_; }
  // No members and no ranges: as a keyword follow group it places no condition.
  bool IsEmpty() const { return members_.Empty() && ranges_.empty(); }

  void AddRange(uint8_t low, uint8_t high);
  void AddChar(uint8_t c) { AddRange(c, c); }
  void AddSet(const TSet256& set);
  void Clear();

  bool operator==(const TSM_CharGroup& other) const;

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TSM_CharGroup>(); }

private:
  TSet256 members_;
  bool negated_ = false;
  uint16_t lowest_ = 65535;
  uint16_t highest_ = 0;
  // Kept for the stored format; nothing here ever creates an entry.
  std::vector<uint32_t> ranges_;
};

// Parses a range specifier into the cleared group: a bracket list "[...]" (with "^" for negation)
// of characters and ranges, or a single character or range. Backslash escapes: octal digits,
// b e n r s t (8 27 13 10 32 9), u or x with hexadecimal digits; any other character stands for
// itself. A range written high to low raises Exception.
void ParseRangeSpecifier(TSM_CharGroup& group, const std::string& text);

// Keeps each distinct group once; indexes stay valid until Clear.
class TSM_CharGroupManager : public TSM_Base {
public:
  int Count() const { return static_cast<int>(groups_.size()); }
  // The index of an equal group, or of a newly added copy.
  int Register(const TSM_CharGroup& group);
  // ESourceMemo "Invalid Set ID (%d)" outside 0..Count-1.
  const TSM_CharGroup& Get(int index) const {
    if (index < 0 || index >= Count()) BadIndex(index);
    return *groups_[static_cast<size_t>(index)];
  }
  void Clear() { groups_.clear(); }

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override {
    return std::make_unique<TSM_CharGroupManager>();
  }

private:
  [[noreturn]] static void BadIndex(int index);
  std::vector<std::unique_ptr<TSM_CharGroup>> groups_;
};

// Walks a text by a 1-based position; 0 for an empty text.
class TStringScanner {
public:
  TStringScanner() = default;
  explicit TStringScanner(const std::string& text) { SetText(text); }
  void SetText(const std::string& text);
  void SetPosition(int pos) { pos_ = pos; }
  int Position() const { return pos_; }
  bool AtEnd() const { return text_.empty() || pos_ > static_cast<int>(text_.size()) || pos_ < 1; }
  // 0 at the end.
  char Current() const { return AtEnd() ? '\0' : text_[static_cast<size_t>(pos_ - 1)]; }
  void Advance() {
    if (!AtEnd()) ++pos_;
  }

private:
  std::string text_;
  int pos_ = 0;
};
