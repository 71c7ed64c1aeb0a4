/*
 * Builds character groups for the editor: a set of 256 byte values with a negation flag and bounds
 * at the lowest and highest member. Groups are filled from range specifiers such as "[^a-z\t]" by
 * ParseRangeSpecifier through ReadItem and ReadSpecChar. A manager keeps the groups without
 * duplicates, hands out their indices and streams them.
 */
#include "editor/CharGroups.h"

#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

// --- TSM_CharGroup -------------------------------------------------------------------------------

TSM_CharGroup::TSM_CharGroup(const TSM_CharGroup& other)
    : TSM_Base(),
      members_(other.members_),
      negated_(other.negated_),
      lowest_(other.lowest_),
      highest_(other.highest_),
      ranges_(other.ranges_) {}

TSM_CharGroup& TSM_CharGroup::operator=(const TSM_CharGroup& other) {
  members_ = other.members_;
  negated_ = other.negated_;
  lowest_ = other.lowest_;
  highest_ = other.highest_;
  ranges_ = other.ranges_;
  return *this;
}

void TSM_CharGroup::AddRange(uint8_t low, uint8_t high) {
  members_.IncludeRange(low, high);
  if (low < lowest_) lowest_ = low;
  if (high > highest_) highest_ = high;
}

void TSM_CharGroup::AddSet(const TSet256& set) {
  members_ |= set;
  // The bounds widen to the whole byte range, whatever the added set holds.
  lowest_ = 0;
  if (highest_ < 255) highest_ = 255;
}

void TSM_CharGroup::Clear() {
  members_.Clear();
  negated_ = false;
  // 65535 is above any byte value, so the first AddRange or loaded member lowers it.
  lowest_ = 65535;
  highest_ = 0;
  ranges_.clear();
}

bool TSM_CharGroup::operator==(const TSM_CharGroup& other) const {
  // The bounds are left out, so groups with the same members compare equal even when AddSet has
  // widened one group's bounds.
  return members_ == other.members_ && negated_ == other.negated_ && ranges_ == other.ranges_;
}

void TSM_CharGroup::SaveToStream(TStream& stream) const {
  StreamWriteSet(stream, members_);
  StreamWriteInteger(stream, static_cast<int32_t>(ranges_.size()));
  // Written in the order LoadFromStream reads them: the set, the range count, then the negation
  // byte.
  StreamWriteByte(stream, negated_ ? 1 : 0);
}

void TSM_CharGroup::LoadFromStream(TStream& stream) {
  Clear();
  members_ = StreamReadSet(stream);
  int32_t ranges = StreamReadInteger(stream);
  negated_ = StreamReadBool(stream);
  // No writer of this program stores range entries, so their layout is unknown: a stream that
  // claims some cannot be read on.
  if (ranges != 0) throw EReadError(FmtLoadStr(sidSMBadCount, {ranges}));
  // The bounds are recomputed from the members because the stream does not hold them.
  for (unsigned c = 0; c < 256; ++c)
    if (members_.Has(c)) {
      if (c < lowest_) lowest_ = static_cast<uint16_t>(c);
      highest_ = static_cast<uint16_t>(c);
    }
}

// --- Range specifiers ----------------------------------------------------------------------------

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct SpecChar {
  uint8_t value;
  bool escaped;
};

// One character of the specifier, with its escape resolved. The scanner must not be at the end.
SpecChar ReadSpecChar(TStringScanner& sc) {
  char c = sc.Current();
  sc.Advance();
  // A lone backslash at the end of the text is taken as itself.
  if (c != '\\' || sc.AtEnd()) return {static_cast<uint8_t>(c), false};
  char e = sc.Current();
  sc.Advance();
  unsigned value = 0;
  switch (e) {
    case 'b': case 'B': return {8, true};
    case 'e': case 'E': return {27, true};
    case 'n': case 'N': return {13, true};
    case 'r': case 'R': return {10, true};
    case 's': case 'S': return {32, true};
    case 't': case 'T': return {9, true};
    case 'u': case 'U': case 'x': case 'X':
      while (!sc.AtEnd() && HexValue(sc.Current()) >= 0) {
        // Any number of hex digits is read; the value keeps 16 bits and then only its low byte, so
        // "\x141" gives 0x41.
        value = (value * 16 + static_cast<unsigned>(HexValue(sc.Current()))) & 0xFFFF;
        sc.Advance();
      }
      return {static_cast<uint8_t>(value), true};
    default:
      break;
  }
  // Octal digits follow the backslash directly, so "\101" gives 65.
  if (e >= '0' && e <= '7') {
    value = static_cast<unsigned>(e - '0');
    while (!sc.AtEnd() && sc.Current() >= '0' && sc.Current() <= '7') {
      value = (value * 8 + static_cast<unsigned>(sc.Current() - '0')) & 0xFFFF;
      sc.Advance();
    }
    return {static_cast<uint8_t>(value), true};
  }
  // Any other escaped character stands for itself, so "\]" is a plain character.
  return {static_cast<uint8_t>(e), true};
}

// A character, or a character, "-" and a second character. A "-" at the end, or before the closing
// bracket of a list, is an ordinary character.
void ReadItem(TStringScanner& sc, TSM_CharGroup& group, bool inList) {
  SpecChar low = ReadSpecChar(sc);
  if (sc.Current() == '-' && !sc.AtEnd()) {
    TStringScanner ahead = sc;
    ahead.Advance();
    if (!ahead.AtEnd() && !(inList && ahead.Current() == ']')) {
      sc = ahead;
      SpecChar high = ReadSpecChar(sc);
      // For example, "z-a" throws, while "a-z" adds 26 characters.
      if (high.value < low.value) throw Exception(LoadResString(sidSMRangeOrder));
      group.AddRange(low.value, high.value);
      return;
    }
  }
  group.AddChar(low.value);
}

}  // namespace

void ParseRangeSpecifier(TSM_CharGroup& group, const std::string& text) {
  group.Clear();
  TStringScanner sc(text);
  if (sc.AtEnd()) return;
  // Without a bracket the text is one character or one range, and anything after it is ignored.
  if (sc.Current() != '[') {
    ReadItem(sc, group, false);
    return;
  }
  sc.Advance();
  if (sc.Current() == '^' && !sc.AtEnd()) {
    group.SetNegated(true);
    sc.Advance();
  }
  while (!sc.AtEnd()) {
    // The first unescaped "]" ends the list and any text after it is ignored; a list with no "]"
    // runs to the end of the text.
    if (sc.Current() == ']') return;
    ReadItem(sc, group, true);
  }
}

// --- TSM_CharGroupManager ------------------------------------------------------------------------

int TSM_CharGroupManager::Register(const TSM_CharGroup& group) {
  // A linear search, so a group equal to one already held gets that group's index.
  for (size_t i = 0; i < groups_.size(); ++i)
    if (*groups_[i] == group) return static_cast<int>(i);
  groups_.push_back(std::make_unique<TSM_CharGroup>(group));
  return static_cast<int>(groups_.size()) - 1;
}

void TSM_CharGroupManager::BadIndex(int index) { throw ESourceMemo(FmtLoadStr(sidSMInvalidSetId, {index})); }

void TSM_CharGroupManager::SaveToStream(TStream& stream) const {
  StreamWriteInteger(stream, Count());
  for (const auto& g : groups_) g->SaveToStream(stream);
}

void TSM_CharGroupManager::LoadFromStream(TStream& stream) {
  Clear();
  int32_t n = StreamReadCount(stream, 37);
  TSM_CharGroup group;
  // One group is reused: each load clears it and Register copies it. Equal groups in the stream
  // therefore share an index, and fewer than n groups may be stored.
  for (int32_t i = 0; i < n; ++i) {
    group.LoadFromStream(stream);
    Register(group);
  }
}

void TStringScanner::SetText(const std::string& text) {
  text_ = text;
  pos_ = text_.empty() ? 0 : 1;
}
