#include "editor/Parser.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "classlib/Guards.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

namespace {

constexpr int sidVersionError = 4129;
constexpr int kInvalidTriggerToken = 61105;
constexpr int kHandlerCount = 15;
constexpr int kDigitsHandler = 9;  // HDigits in the handler table
constexpr int kRuleAheadHandler = 14;  // HRuleAhead

const TSet256& DigitSet() {
  static const TSet256 digits = [] {
    TSet256 set;
    set.IncludeRange('0', '9');
    return set;
  }();
  return digits;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The state set a token leaves: its removed states taken out, its added ones put in.
[[gnu::always_inline]] inline void StepStates(TSet256& states, const TTokenInfo& info) {
  for (size_t i = 0; i < states.Bits.size(); ++i)
    states.Bits[i] = static_cast<uint8_t>((states.Bits[i] & ~info.Removed.Bits[i]) | info.Added.Bits[i]);
}

// Moves the stream to a position. The lexer mostly steps back a few characters to where a token or
// a tried match began, within the line node the stream stands in: that costs no walk over nodes.
[[gnu::always_inline]] inline void SeekTo(TEdStream& s, int32_t p) {
  if (p == s.GetPosition()) return;
  if (TLineNode* node = s.Node()) {
    const int32_t offset = s.NodeOffset() + (p - s.GetPosition());
    if (offset >= 0 && offset < node->Length) {
      s.MoveInNode(node, offset, p);
      return;
    }
  }
  s.SetPosition(p);
}

// Reads the document under a stream straight from the text of the line node it stands in, and
// moves the stream only when it leaves the node or when asked to (Sync): the keyword walk and a
// token's run of characters would otherwise pay for the stream's checks at every character. The
// stream must not be moved by anyone else until Sync, after which Load picks it up again.
class TTextCursor {
public:
  explicit TTextCursor(TEdStream& s) : s_(&s) { Load(); }

  [[gnu::always_inline]] void Load() {
    node_ = s_->Node();
    const int32_t off = s_->NodeOffset();
    base_ = s_->GetPosition() - off;
    text_ = node_ ? node_->Text.get() : nullptr;
    at_ = text_ + off;
    end_ = text_ + (node_ && !s_->Eof() ? node_->Length : off);
  }
  [[gnu::always_inline]] void Sync() const {
    if (at_ < end_)
      s_->MoveInNode(node_, static_cast<int32_t>(at_ - text_), Pos());
    else
      SeekTo(*s_, Pos());
  }
  [[gnu::always_inline]] bool AtEnd() { return at_ >= end_ && !Refill(); }
  // The character under the cursor; call only when not AtEnd.
  [[gnu::always_inline]] char Peek() const { return *at_; }
  // Steps over the character under the cursor; call only when not AtEnd.
  [[gnu::always_inline]] void Step() { ++at_; }

  // As a keyword source: 0 at the end of the text.
  [[gnu::always_inline]] char Current() { return at_ < end_ || Refill() ? *at_ : '\0'; }
  [[gnu::always_inline]] void Advance() {
    if (!AtEnd()) Step();
  }
  [[gnu::always_inline]] long long Position() const { return Pos(); }
  // Steps over the characters in the set (a group's members, or those outside them when negated) and
  // answers how many: a run of a name or of digits at a time, straight over the node's text.
  [[gnu::always_inline]] int32_t SkipIn(const TSet256& set, bool negated) {
    int32_t taken = 0;
    for (;;) {
      const char* p = at_;
      while (p < end_) {
        const uint8_t c = static_cast<uint8_t>(*p);
        if ((((set.Bits[c >> 3] >> (c & 7)) & 1) != 0) == negated) break;
        ++p;
      }
      taken += static_cast<int32_t>(p - at_);
      at_ = p;
      if (p < end_ || !Refill()) return taken;
    }
  }
  // Within the node only the cursor moves; the stream follows at Sync.
  [[gnu::always_inline]] void SetPosition(long long pos) {
    const long long off = pos - base_;
    if (off >= 0 && off < end_ - text_) {
      at_ = text_ + off;
      return;
    }
    SeekTo(*s_, static_cast<int32_t>(pos));
    Load();
  }

private:
  [[gnu::always_inline]] int32_t Pos() const { return base_ + static_cast<int32_t>(at_ - text_); }
  // Past the end of the node: the stream steps into the next one; false at the end of the text.
  [[gnu::noinline]] bool Refill() {
    Sync();
    Load();
    return at_ < end_;
  }

  TEdStream* s_;
  TLineNode* node_ = nullptr;
  const char* text_ = nullptr;
  const char* at_ = nullptr;   // the character under the cursor
  const char* end_ = nullptr;  // the end of the node's text, or where the text ends
  int32_t base_ = 0;           // the position of the node's first character
};

// Takes the character under the stream.
inline void Take(TEdStream& s, int32_t& len) {
  s.Next();
  ++len;
}

inline bool SameSet(const TSet256& a, const TSet256& b) {
  uint64_t differ = 0;
  for (size_t i = 0; i < a.Bits.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.Bits.data() + i, sizeof x);
    std::memcpy(&y, b.Bits.data() + i, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

// The characters of the match group that cannot start the terminator.
inline TSet256 RunSet(const TSM_CharGroup& match, const TSM_CharGroup& terminator) {
  const uint64_t flipMatch = match.Negated() ? ~uint64_t{0} : 0;
  const uint64_t flipTerminator = terminator.Negated() ? ~uint64_t{0} : 0;
  TSet256 run;
  for (size_t i = 0; i < run.Bits.size(); i += 8) {
    uint64_t m, t;
    std::memcpy(&m, match.Members().Bits.data() + i, sizeof m);
    std::memcpy(&t, terminator.Members().Bits.data() + i, sizeof t);
    const uint64_t r = (m ^ flipMatch) & ~(t ^ flipTerminator);
    std::memcpy(run.Bits.data() + i, &r, sizeof r);
  }
  return run;
}

// A terminator made of groups, tested at the cursor: whether its characters follow. When they do
// and it takes them (a mode other than 0), the cursor moves past them and len counts them; else the
// cursor stays.
bool TestTerminatorAt(const TSM_CharGroupManager& groups, const TTokenTerminator& t, TTextCursor& cursor,
                      int32_t& len) {
  if (t.Count == 0) return true;
  const long long start = cursor.Position();
  int32_t taken = 0;
  bool match = true;
  for (int i = 0; i < t.Count; ++i) {
    if (cursor.AtEnd() || !groups.Get(t.Groups[static_cast<size_t>(i)]).Has(static_cast<uint8_t>(cursor.Peek()))) {
      match = false;
      break;
    }
    cursor.Step();
    ++taken;
  }
  if (!match || t.Mode == 0) {
    cursor.SetPosition(start);
    return match;
  }
  len += taken;
  return true;
}

// Runs a token on over the characters of the match group up to the terminator, both made of groups:
// a character at a time straight from the text, with the groups looked up once (when first needed, so
// that a bad group index raises where it would have at a step). The cursor ends where the token does.
[[gnu::always_inline]] inline bool ExtendOverGroups(const TSM_CharGroupManager& groups, const TCharMatch& m,
                                                    const TTokenTerminator& t, TTextCursor& cursor, int32_t& len) {
  const bool hasTerminator = t.Exists();
  bool due = m.Kind != 0 && hasTerminator;
  const TSM_CharGroup* match = nullptr;
  const TSM_CharGroup* first = nullptr;
  TSet256 run;
  bool haveRun = false;
  for (;;) {
    if (cursor.AtEnd()) return true;
    const uint8_t c = static_cast<uint8_t>(cursor.Peek());
    if (due) {
      if (!first) first = &groups.Get(t.Groups[0]);
      if (first->Has(c) && TestTerminatorAt(groups, t, cursor, len)) return true;
    }
    if (!match) match = &groups.Get(m.Group);
    if (!match->Has(c)) {
      if (due || !hasTerminator) return false;
      due = true;
      continue;
    }
    cursor.Step();
    ++len;
    if (!hasTerminator) return true;
    due = true;
    // Up to the next character that could start the terminator or that is outside the group, every
    // step is the same as this one: those characters are taken as one run.
    if (!cursor.AtEnd()) {
      if (!first) first = &groups.Get(t.Groups[0]);
      // A name and the like: the terminator, only looked at, is the group's complement. The token
      // ends at the first character outside the group.
      if (t.Count == 1 && t.Mode == 0 && first->Negated() != match->Negated() &&
          SameSet(first->Members(), match->Members())) {
        len += cursor.SkipIn(match->Members(), match->Negated());
        return true;
      }
      if (!haveRun) {
        run = RunSet(*match, *first);
        haveRun = true;
      }
      len += cursor.SkipIn(run, false);
    }
  }
}

}  // namespace

TRTStack& TRTStack::operator=(const TRTStack& other) {
  if (this == &other) return *this;
  Hold(other.top_);
  const TEntry* old = top_;
  top_ = other.top_;
  Release(old, nullptr);
  return *this;
}

TRTStack& TRTStack::operator=(TRTStack&& other) noexcept {
  if (this == &other) return *this;
  const TEntry* old = top_;
  top_ = other.top_;
  other.top_ = nullptr;
  Release(old, nullptr);
  return *this;
}

// Under AddressSanitizer a kept block is marked unusable while it waits, so that a stack entry used
// after it was freed is reported as it would be had the block gone back to the heap.
#if defined(__SANITIZE_ADDRESS__)
#define MV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef MV_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define MV_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define MV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define MV_POISON(p, n) ((void)(p), (void)(n))
#define MV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Stack entries come and go with every "{" and "}" of a sheet: a lexing run keeps the blocks of those
// freed for its next pushes (a few) instead of giving them back to the heap each time.
void TRTStack::TBlocks::FreeAll() {
  while (Count > 0) {
    void* block = Blocks[--Count];
    MV_UNPOISON(block, sizeof(TEntry));
    ::operator delete(block);
  }
}

void TRTStack::Free(const TEntry* entry, TBlocks* blocks) {
  entry->~TEntry();
  void* block = const_cast<TEntry*>(entry);
  if (blocks && blocks->Count < TBlocks::kKept) {
    MV_POISON(block, sizeof(TEntry));
    blocks->Blocks[blocks->Count++] = block;
    return;
  }
  ::operator delete(block);
}

void TRTStack::Release(const TEntry* top, TBlocks* blocks) {
  // The last count of an entry also lets go of the one it held of the entry below.
  while (top && top->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    const TEntry* below = top->Below;
    Free(top, blocks);
    top = below;
  }
}

void TRTStack::Push(const TSet256& set, TBlocks* blocks) {
  void* block;
  if (blocks && blocks->Count > 0) {
    block = blocks->Blocks[--blocks->Count];
    MV_UNPOISON(block, sizeof(TEntry));
  } else {
    block = ::operator new(sizeof(TEntry));
  }
  auto* entry = new (block) TEntry;
  entry->Set = set;
  entry->Depth = Count() + 1;
  entry->Below = top_;  // the stack's count of its old top goes to the new entry
  top_ = entry;
}

TSet256 TRTStack::Pop(TBlocks* blocks) {
  if (!top_) return {};
  const TEntry* old = top_;
  TSet256 set = old->Set;
  top_ = old->Below;
  if (old->Refs.load(std::memory_order_acquire) == 1) {
    // The entry is this stack's alone (no other can take a count of it now): its count of the entry
    // below moves to the stack, and it goes.
    Free(old, blocks);
  } else {
    Hold(top_);
    Release(old, blocks);
  }
  return set;
}

bool TRTStack::operator==(const TRTStack& other) const {
  if (Count() != other.Count()) return false;
  const TEntry* a = top_;
  const TEntry* b = other.top_;
  for (; a != b; a = a->Below, b = b->Below)
    if (!(a->Set == b->Set)) return false;
  return true;
}

// Numbers 0 to 13 as every scheme numbers them; 14 is the style sheets' look ahead at a statement.
const std::array<TSourceMemoParser::THandler, 15> TSourceMemoParser::kHandlers = {
    &TSourceMemoParser::HSingleQuoteBody, &TSourceMemoParser::HUrl,
    &TSourceMemoParser::HLineRest,        &TSourceMemoParser::HIdentifier,
    &TSourceMemoParser::HNumber,          &TSourceMemoParser::HSingleQuoted,
    &TSourceMemoParser::HDoubleQuotedEsc, &TSourceMemoParser::HSingleQuotedEsc,
    &TSourceMemoParser::HSignedNumber,    &TSourceMemoParser::HDigits,
    &TSourceMemoParser::HEmail,           &TSourceMemoParser::HDoubleQuoted,
    &TSourceMemoParser::HToCommentClose,  &TSourceMemoParser::HSingleQuotedEsc,
    &TSourceMemoParser::HRuleAhead,
};

TSourceMemoParser::TSourceMemoParser(TComponent* owner)
    : TCustomSourceMemoParser(owner), settings_(std::make_unique<TSM_Settings>()) {
  compressor_.UseStreams = true;
  compressor_.Method = cmKH;
  Clear();
}

TSourceMemoParser::~TSourceMemoParser() {
  MarkDestroying();
  clients_.Notify([&](TParserClient& c) {
    RemoveClient(&c);
    c.ParserFreed(*this);
  });
}

void TSourceMemoParser::Clear() {
  tables_.Clear();
  settings_->ResetToDefaults();
  caseSensitive_ = false;
  run_ = StartState(0);
}

void TSourceMemoParser::SetStates(TLexState& state, const TSet256& states) const {
  state.States = states;
  state.Table = SelectStateTable(states);
}

void TSourceMemoParser::SetCurrentStates(const TSet256& states) {
  SetStates(run_, states);
  tables_.Keywords->CurrentStates = states;
  if (TKeywords* keywords = settings_->SettingsKeywords()) keywords->CurrentStates = states;
}

int16_t TSourceMemoParser::SelectStateTable(const TSet256& states) const {
  if (tables_.NoStateTables) return -1;
  for (size_t i = 0; i < states.Bits.size(); ++i) {
    const unsigned both = states.Bits[i] & tables_.StatesWithTables.Bits[i];
    if (both) return static_cast<int16_t>(i * 8 + static_cast<size_t>(std::countr_zero(both)));
  }
  return -1;
}

void TSourceMemoParser::SetStepStates(TStateStep& step, const TSet256& from, const TTokenInfo& info) const {
  TSet256 after = from;
  StepStates(after, info);
  if (after == from) return;
  step.Changes = true;
  step.States = after;
  step.Table = SelectStateTable(after);
}

TLexState TSourceMemoParser::StartState(int state) const {
  const TSet256& start = tables_.LineStart[static_cast<uint8_t>(state)];
  TLexState st;
  SetStates(st, start.Empty() ? tables_.DefaultStates : start);
  return st;
}

const TSet256& TSourceMemoParser::KeywordStarts() const {
  const TKeywords* settingsKeywords = settings_->SettingsKeywords();
  const uint64_t scheme = tables_.Keywords->Generation();
  const uint64_t settings = settingsKeywords ? settingsKeywords->Generation() : 0;
  if (keywordStarts_.Scheme != scheme || keywordStarts_.Settings != settings) {
    keywordStarts_.Starts = tables_.Keywords->Starts();
    if (settingsKeywords) keywordStarts_.Starts |= settingsKeywords->Starts();
    // The characters where a switch of the state set is tried are no plain text to the callers
    // either. (The tables' switches change only with the scheme's keyword table, which is made anew
    // whenever the tables are.)
    for (const auto& table : tables_.StateTables)
      if (table)
        for (const TExtraRule& rule : table->Extra) {
          const int group = rule.Rule.Start.Group;
          if (rule.First != kExtraSwitch || group < 0 || group >= tables_.Groups.Count()) continue;
          for (unsigned c = 0; c < 256; ++c)
            if (tables_.Groups.Get(group).Has(static_cast<uint8_t>(c))) keywordStarts_.Starts.Include(c);
        }
    keywordStarts_.Scheme = scheme;
    keywordStarts_.Settings = settings;
  }
  return keywordStarts_.Starts;
}

namespace {

// A group's characters, its negation applied; false when the index names no group.
bool EffectiveMembers(const TSM_CharGroupManager& groups, int index, TSet256& out) {
  if (index < 0 || index >= groups.Count()) return false;
  const TSM_CharGroup& g = groups.Get(index);
  out = g.Members();
  if (g.Negated())
    for (auto& b : out.Bits) b = static_cast<uint8_t>(~b);
  return true;
}

// A run over a match group up to a terminator of groups, read as the lexer's extension reads it
// (ExtendOverGroups): the run and end sets; false for any other form. A terminator that is taken
// only where allowed (an end rule's), else of one group that is only looked at.
bool RunSetsOf(const TSM_CharGroupManager& groups, const TCharMatch& match, const TTokenTerminator& terminator,
               TRunSets& sets, bool takenToo = false) {
  if (match.HasHandler || match.Kind == 0 || terminator.IsHandler || terminator.Count < 1 || terminator.Count > 4)
    return false;
  sets.Taken = terminator.Mode != 0;
  if ((sets.Taken && !takenToo) || (!sets.Taken && terminator.Count != 1)) return false;
  TSet256 members, end;
  if (!EffectiveMembers(groups, match.Group, members) || !EffectiveMembers(groups, terminator.Groups[0], end))
    return false;
  sets.Count = terminator.Count;
  for (int i = 1; i < terminator.Count; ++i)
    if (!EffectiveMembers(groups, terminator.Groups[static_cast<size_t>(i)], sets.Rest[static_cast<size_t>(i - 1)]))
      return false;
  for (unsigned c = 0; c < 256; ++c) {
    const uint8_t inMatch = members.Has(c) ? TRunSets::kInMatch : 0;
    sets.Of[c] = static_cast<uint8_t>((end.Has(c) ? TRunSets::kAtEnd : inMatch ? TRunSets::kInRun : 0) | inMatch);
  }
  return true;
}

// The extension of a token by the sets from text[at] within the limit, as ExtendOverGroups reads it:
// how many characters it takes; kFails when it fails the token, kUnknown when the text beyond the
// limit would decide.
constexpr int32_t kUnknown = -1, kFails = -2;

// From text[p], the first character outside the run before the limit, or the limit: four characters
// a step, a name's run being most of a sheet's characters.
[[gnu::always_inline]] inline int32_t SkipRun(const TRunSets& sets, const char* text, int32_t p, int32_t limit) {
  const auto in = [&](int32_t at) { return (sets.Of[static_cast<uint8_t>(text[at])] & TRunSets::kInRun) != 0; };
  for (; p + 4 <= limit; p += 4) {
    if (!in(p)) return p;
    if (!in(p + 1)) return p + 1;
    if (!in(p + 2)) return p + 2;
    if (!in(p + 3)) return p + 3;
  }
  while (p < limit && in(p)) ++p;
  return p;
}

[[gnu::always_inline]] inline int32_t ExtendWithin(const TRunSets& sets, const char* text, int32_t at, int32_t limit) {
  int32_t p = at;
  for (;;) {
    p = SkipRun(sets, text, p, limit);
    if (p >= limit) return kUnknown;
    const uint8_t of = sets.Of[static_cast<uint8_t>(text[p])];
    if (!(of & TRunSets::kAtEnd)) return kFails;
    if (!sets.Taken) return p - at;
    int i = 1;
    for (; i < sets.Count; ++i) {
      if (p + i >= limit) return kUnknown;
      if (!sets.Rest[static_cast<size_t>(i - 1)].Has(static_cast<uint8_t>(text[p + i]))) break;
    }
    if (i == sets.Count) return p + sets.Count - at;
    if (!(of & TRunSets::kInMatch)) return kFails;
    ++p;
  }
}

// The keyword walk's source over one node's text: reading at its end marks the walk as needing the
// text beyond, which only the lexer's own walk over the stream can read.
struct TNodeSource {
  const char* Text;
  int32_t At, Limit;
  bool PastEnd = false;
  [[gnu::always_inline]] char Current() {
    if (At < Limit) return Text[At];
    PastEnd = true;
    return '\0';
  }
  [[gnu::always_inline]] void Advance() {
    if (At < Limit) ++At;
  }
  [[gnu::always_inline]] long long Position() const { return At; }
  [[gnu::always_inline]] void SetPosition(long long p) { At = static_cast<int32_t>(p); }
};

// A string as the quoted-string handlers read it, from its opening quote at text[at]: up to its
// closing quote (taken) or the line end (not taken), a backslash taking the character after it;
// kUnknown when the text beyond the limit would decide.
[[gnu::always_inline]] inline int32_t QuotedWithin(char quote, const char* text, int32_t at, int32_t limit) {
  int32_t p = at + 1;
  for (;;) {
    if (p >= limit) return kUnknown;
    const char c = text[p];
    if (c == '\r') return p - at;
    ++p;
    if (c == quote) return p - at;
    if (c == '\\') {
      if (p >= limit) return kUnknown;
      if (text[p] != '\r') ++p;
    }
  }
}

// The numbers' run: digits, ended by anything else.
const TRunSets& DigitRun() {
  static const TRunSets sets = [] {
    TRunSets s;
    for (unsigned c = 0; c < 256; ++c) s.Of[c] = c >= '0' && c <= '9' ? TRunSets::kInRun : TRunSets::kAtEnd;
    return s;
  }();
  return sets;
}

}  // namespace

void TSourceMemoParser::PlainStopsIn(const TLexState& state, TPlainStopsEntry& entry) const {
  entry.Sets.clear();
  entry.Steps.clear();
  const TTokenRules* rules = RulesOf(state);
  const TKeywords& keywords = *tables_.Keywords;
  const TKeywords* settingsKeywords = settings_->SettingsKeywords();
  for (unsigned u = 0; u < 256; ++u) {
    const char c = static_cast<char>(u);
    // As Lex decides whether a character is plain text without a walk.
    const TTokenRule* rule = rules ? (*rules)[u].get() : nullptr;
    const bool schemeStart = keywords.MayStartIn(c, state.States, keywords.CaseSensitive());
    entry.Wholes[u] = nullptr;
    // How the others are read is worked out when first met (FastStartIn): a re-scan after a key
    // meets a few of them only.
    entry.Fast[u] = TFastStart();
    // A character where a switch is tried is the lexer's (FastStartIn), punctuation too.
    const bool switches = SwitchAt(state.Table, state.States, static_cast<uint8_t>(u)) != nullptr;
    if (!(rule && StatesMeet(rule->States, state.States)) && !schemeStart && !switches &&
        !(settingsKeywords && settingsKeywords->MayStartIn(c, state.States, caseSensitive_)))
      entry.Fast[u].How = fsText;
    if (schemeStart && !switches) {
      const TKeywordEnd* whole = keywords.WholeAt(c, state.States, keywords.CaseSensitive());
      if (whole && !tables_.EndRules[whole->Kind]) entry.Wholes[u] = whole;
    }
  }
}

const TFastStart& TSourceMemoParser::FastStartIn(const TPlainStopsEntry& entry, uint8_t u) const {
  TFastStart& fast = entry.Fast[u];
  if (fast.How != fsUnknown) return fast;
  fast = TFastStart();
  fast.How = fsLexer;
  fast.Rule = fsLexer;
  const char c = static_cast<char>(u);
  const TSet256& states = entry.States;
  if (const TExtraRule* rule = SwitchAt(entry.Table, states, u)) {
    // The look ahead at a statement is read from the line's text, and its two steps worked out for
    // the state set once; any other switch is the lexer's.
    const TCharMatch& start = rule->Rule.Start;
    if (!start.HasHandler || start.HandlerKind != 0 || start.HandlerId - 7 != kRuleAheadHandler || rule->Second > 255)
      return fast;
    const auto stepOf = [&](unsigned kind) {
      TStateStep step;
      const TTokenInfo* info = tables_.Infos[kind].get();
      step.Valid = info && StatesMeet(info->Valid, states);
      if (step.Valid) SetStepStates(step, states, *info);
      entry.Steps.push_back(step);
      return static_cast<uint8_t>(entry.Steps.size() - 1);
    };
    fast.How = fsSwitch;
    fast.Sets = stepOf(rule->Rule.Kind);
    fast.Rule = stepOf(rule->Second);
    return fast;
  }
  const TTokenRules& rules = entry.Table >= 0 ? tables_.StateTables[static_cast<size_t>(entry.Table)]->Rules
                                              : tables_.DefaultTable;
  const TTokenRule* rule = rules[u].get();
  const bool ruleApplies = rule && StatesMeet(rule->States, states);
  const TKeywords& keywords = *tables_.Keywords;
  const TKeywords* settingsKeywords = settings_->SettingsKeywords();
  const bool schemeStart = keywords.MayStartIn(c, states, keywords.CaseSensitive());
  const bool settingsStart = settingsKeywords && settingsKeywords->MayStartIn(c, states, caseSensitive_);
  if (const TKeywordEnd* whole = entry.Wholes[u]) {
    // Punctuation that leaves the stack and the continuation as they are: its step is the same
    // every time in this state set.
    const TTokenInfo* info = tables_.Infos[whole->Kind].get();
    if (info && (info->StackOps != 0 || info->SpansLines)) return fast;
    TStateStep step;
    step.Valid = !info || StatesMeet(info->Valid, states);
    if (info && step.Valid) {
      step.ClearsTrigger = true;
      if (!info->KeepsState) SetStepStates(step, states, *info);
    }
    fast.How = fsStep;
    fast.Sets = static_cast<uint8_t>(entry.Steps.size());
    entry.Steps.push_back(step);
    return fast;
  }
  // How Lex reads the rule when no keyword matched: a rule whose token changes the state (or may
  // fail to be valid in it) is left to the lexer.
  uint8_t ruleHow = fsPlain;
  if (ruleApplies) {
    ruleHow = fsLexer;
    if (KeepsStateAndStack(rule->Kind)) {
      fast.Kind = rule->Kind;
      if (rule->Start.HasHandler) {
        const int number = rule->Start.HandlerId - 7;
        if (rule->Start.HandlerKind == 0 && number == kDigitsHandler) {
          ruleHow = fsDigits;
        } else if (rule->Start.HandlerKind == 0 && number >= 0 && number < kHandlerCount &&
                   (kHandlers[static_cast<size_t>(number)] == &TSourceMemoParser::HDoubleQuotedEsc ||
                    kHandlers[static_cast<size_t>(number)] == &TSourceMemoParser::HSingleQuotedEsc)) {
          ruleHow = fsQuoted;
          fast.Sets = kHandlers[static_cast<size_t>(number)] == &TSourceMemoParser::HDoubleQuotedEsc ? '"' : '\'';
        }
      } else {
        // The rules of the characters of a group are alike: their sets are made once.
        size_t index = 0;
        while (index < entry.Sets.size() && !(entry.Sets[index].MatchGroup == rule->Match.Group &&
                                              entry.Sets[index].EndGroup == rule->Terminator.Groups[0]))
          ++index;
        if (index < entry.Sets.size()) {
          ruleHow = fsRule;
        } else if (TRunSets sets; RunSetsOf(tables_.Groups, rule->Match, rule->Terminator, sets)) {
          sets.MatchGroup = rule->Match.Group;
          sets.EndGroup = rule->Terminator.Groups[0];
          entry.Sets.push_back(sets);
          ruleHow = fsRule;
        }
        fast.Sets = static_cast<uint8_t>(index);
      }
    }
  }
  if (schemeStart || settingsStart) {
    fast.How = fsWalk;
    fast.Rule = ruleHow;
    fast.Scheme = schemeStart;
    fast.Settings = settingsStart;
  } else if (ruleApplies) {
    fast.How = ruleHow;
  }
  return fast;
}

bool TSourceMemoParser::KeepsStateAndStack(uint8_t kind) const {
  const TTokenInfo* info = tables_.Infos[kind].get();
  return !info || (info->KeepsState && info->StackOps == 0);
}

const TRunSets* TPlainStops::EndRuleOf(const TSourceMemoParser& parser, uint8_t kind) {
  if (endRules_[kind] == -2) {
    endRules_[kind] = -1;
    const TTokenEndRule* end = parser.Tables().EndRules[kind].get();
    TRunSets sets;
    if (end && RunSetsOf(parser.Tables().Groups, end->Match, end->Terminator, sets, true)) {
      endRules_[kind] = static_cast<int16_t>(endSets_.size());
      endSets_.push_back(sets);
    }
  }
  return endRules_[kind] >= 0 ? &endSets_[static_cast<size_t>(endRules_[kind])] : nullptr;
}

bool TSourceMemoParser::LexFast(const TPlainStopsEntry& entry, TPlainStops& run, const char* text, int32_t offset,
                                int32_t limit, int32_t base, TLexState& state, uint8_t& kind, int32_t& length,
                                uint8_t& keywordCase) const {
  const TFastStart* worked = &entry.Fast[static_cast<uint8_t>(text[offset])];
  if (worked->How == fsUnknown) [[unlikely]]
    worked = &FastStartIn(entry, static_cast<uint8_t>(text[offset]));
  const TFastStart& fast = *worked;
  uint8_t how = fast.How;
  keywordCase = 0;
  // The first character alone as plain text: what the lexer answers for a token that fails.
  const auto plain = [&] {
    kind = 0;
    length = 1;
    keywordCase = 0;
    return true;
  };
  // The token read: the scheme's kinds (not the settings' keywords) applied to the state as the
  // lexer applies them, a kind not valid there leaving its first character plain.
  const auto applied = [&]() {
    if (tables_.Infos[kind] && !ApplyKindInline(kind, base + offset + length, state, nullptr, nullptr)) return plain();
    return true;
  };
  if (how == fsWalk) {
    TNodeSource source{text, offset, limit};
    long long kwStart = 0;
    int kwLength = 0;
    const TKeywordEnd* keyword = nullptr;
    bool fromSettings = false;
    if (fast.Scheme) {
      const TKeywords& keywords = *tables_.Keywords;
      keyword = keywords.MatchWith(entry.States, source, keywords.CaseSensitive(), kwStart, kwLength, false);
    }
    if (!keyword && fast.Settings) {
      source.SetPosition(offset);
      keyword = settings_->SettingsKeywords()->MatchWith(entry.States, source, caseSensitive_, kwStart, kwLength,
                                                         false);
      fromSettings = keyword != nullptr;
    }
    if (source.PastEnd) return false;
    if (keyword) {
      // A token of the scheme's own keywords that changes the state set or the stack is the lexer's.
      if (!fromSettings && !KeepsStateAndStack(keyword->Kind)) return false;
      kind = keyword->Kind;
      length = kwLength;
      if (tables_.EndRules[kind]) {
        const TRunSets* sets = run.EndRuleOf(*this, kind);
        if (!sets) return false;
        const int32_t taken = ExtendWithin(*sets, text, offset + length, limit);
        if (taken == kUnknown) return false;
        if (taken == kFails) return plain();
        length += taken;
      }
      keywordCase = keyword->Case;
      return fromSettings || applied();
    }
    how = fast.Rule;
  }
  kind = fast.Kind;
  switch (how) {
    case fsPlain:
      return plain();
    case fsDigits: {
      // (Any other character ends the digits: the run never fails.)
      const int32_t taken = ExtendWithin(DigitRun(), text, offset, limit);
      if (taken == kUnknown) return false;
      if (taken == 0) return plain();
      length = taken;
      return applied();
    }
    case fsQuoted: {
      const int32_t taken = QuotedWithin(static_cast<char>(fast.Sets), text, offset, limit);
      if (taken == kUnknown) return false;
      length = taken;
      return applied();
    }
    case fsRule: {
      const int32_t taken = ExtendWithin(entry.Sets[fast.Sets], text, offset + 1, limit);
      if (taken == kUnknown) return false;
      if (taken == kFails) return plain();
      length = 1 + taken;
      return applied();
    }
    default:
      return false;
  }
}

void TSourceMemoParser::NextLine(TLexState& state) const {
  state.InContinuation = false;
  state.Table = SelectStateTable(state.States);
}

void TSourceMemoParser::StartLine(int state) {
  run_ = StartState(state);
  SetCurrentStates(run_.States);
}

void TSourceMemoParser::ContinueLine() { NextLine(run_); }

uint8_t TSourceMemoParser::NextToken(TComponent* memo, TEdStream& stream, TTokenRec& token) {
  if (memo != lastMemo_) [[unlikely]]
    NoteMemo(memo);
  return LexToken(stream, token, run_);
}

void TSourceMemoParser::NoteMemo(TComponent* memo) {
  if (lastMemo_) lastMemo_->RemoveFreeNotification(this);
  lastMemo_ = memo;
  lastClient_ = nullptr;
  if (!memo) return;
  memo->FreeNotification(this);
  lastClient_ = dynamic_cast<TParserClient*>(memo);
  if (lastClient_) AddClient(lastClient_);
}

void TSourceMemoParser::Notification(TComponent* component, TOperation operation) {
  TCustomSourceMemoParser::Notification(component, operation);
  if (operation == TOperation::opRemove && component && component == lastMemo_) {
    lastMemo_ = nullptr;
    lastClient_ = nullptr;
  }
}

bool TSourceMemoParser::ModifyProperties() {
  Fire(OnModifyProperties, this);
  return false;
}

TTriggerTable TSourceMemoParser::Trigger(uint8_t kind) const {
  if (!tables_.Triggers[kind]) throw Exception(LoadResString(kInvalidTriggerToken));
  return *tables_.Triggers[kind];
}

void TSourceMemoParser::ApplyTrigger(uint8_t kind, char c, TLexState& state) const {
  const TTriggerTable* t = tables_.Triggers[kind].get();
  if (!t) return;
  const TSet256& states = t->States[static_cast<uint8_t>(c)];
  if (!states.Empty()) SetStates(state, states);
}

void TSourceMemoParser::ApplyTrigger(uint8_t kind, char c) { ApplyTrigger(kind, c, run_); }

void TSourceMemoParser::AddClient(TParserClient* client) {
  if (clients_.Add(client)) settings_->AddClient(client);
}

void TSourceMemoParser::RemoveClient(TParserClient* client) {
  if (clients_.Remove(client)) settings_->RemoveClient(client);
  // A memo that left is added again when it lexes through this parser once more.
  if (client && client == lastClient_) NoteMemo(nullptr);
}

void TSourceMemoParser::Loaded() {
  TCustomSourceMemoParser::Loaded();
  if (AutoScriptUpdate)
    ReReadScript();
  else
    UpdateClients();
}

void TSourceMemoParser::ReReadScript() {
  if (!Script.empty()) {
    TMemoryStream source;
    try {
      source.LoadFromFile(Script);  // there is no script compiler: the text is not used
    } catch (const EStreamError&) {
      // A missing script leaves the stored scheme as it is.
    }
  }
  UpdateClients();
}

void TSourceMemoParser::UpdateClients() {
  if (Loading()) return;
  clients_.Notify([&](TParserClient& c) { c.ParserUpdated(*this); });
}

// --- Stored scheme -------------------------------------------------------------------------------

void TSourceMemoParser::WriteScheme(TStream& stream) const {
  TMemoryStream image;
  {
    settings_->Version = kSchemeVersion;
    TScopeExit newest([&] { settings_->Version = kNewestSettingsVersion; });
    settings_->SaveToStream(image);
  }
  tables_.SaveItems(image, kSchemeVersion);
  StreamWriteWord(stream, kSchemeVersion);
  StreamWriteInteger(stream, static_cast<int32_t>(image.Size()));
  image.SetPosition(0);
  compressor_.UseStreams = true;
  compressor_.Method = cmKH;
  compressor_.InputStream = &image;
  compressor_.OutputStream = &stream;
  TScopeExit detach([&] { compressor_.InputStream = compressor_.OutputStream = nullptr; });
  compressor_.Compress();
}

void TSourceMemoParser::ReadScheme(TStream& stream) {
  Clear();
  const uint16_t version = StreamReadWord(stream);
  if (version < kOldestSchemeVersion) {
    const std::string message = FmtLoadStr(sidVersionError, {Name(), kSchemeVersion, version});
    if (Loading()) throw ESourceMemoParserError(message);
    if (OnParserVersionError)
      OnParserVersionError(this, version, kSchemeVersion);
    else
      Report(this, message, TReportKind::rkInformation);
    return;
  }
  StreamReadInteger(stream);  // the image size; the packed stream carries it again
  TMemoryStream image;
  {
    compressor_.UseStreams = true;
    compressor_.InputStream = &stream;
    compressor_.OutputStream = &image;
    TScopeExit detach([&] { compressor_.InputStream = compressor_.OutputStream = nullptr; });
    compressor_.Decompress();
  }
  image.SetPosition(0);
  {
    settings_->Version = version;
    TScopeExit newest([&] { settings_->Version = kNewestSettingsVersion; });
    settings_->LoadFromStream(image);
  }
  tables_.LoadItems(image, version);
  caseSensitive_ = tables_.Keywords->CaseSensitive();
  run_.Table = SelectStateTable(run_.States);
}

void TSourceMemoParser::Assign(const TObject& source) {
  const auto* other = dynamic_cast<const TSourceMemoParser*>(&source);
  if (!other) throw ESourceMemo(FmtLoadStr(sidSMCannotAssign, {SMClassName(source), SMClassName(*this)}));
  TMemoryStream image;
  other->WriteScheme(image);
  image.SetPosition(0);
  ReadScheme(image);
}

// --- Lexing -------------------------------------------------------------------------------------

bool TSourceMemoParser::CallHandler(uint8_t handlerKind, int32_t id, int number, TEdStream& s, int32_t& len,
                                    uint8_t* kind) const {
  if (handlerKind != 0) {
    if (!OnCustomParse) return false;
    int length = len, value = kind ? *kind : 0;
    if (!OnCustomParse(const_cast<TSourceMemoParser*>(this), id, s, length, value)) return false;
    len = length;
    if (kind) *kind = static_cast<uint8_t>(value);
    return true;
  }
  // The id comes from a stored scheme: one outside the table matches nothing.
  if (number < 0 || number >= kHandlerCount) return false;
  return (this->*kHandlers[static_cast<size_t>(number)])(s, len);
}

bool TSourceMemoParser::CallHandler(const TCharMatch& m, int number, TEdStream& s, int32_t& len, uint8_t* kind) const {
  return CallHandler(m.HandlerKind, m.HandlerId, number, s, len, kind);
}

bool TSourceMemoParser::Continue(const TCharMatch& m, bool endRule, TEdStream& s, int32_t& len) const {
  if (s.Eof()) return false;
  if (m.HasHandler) {
    const int number = endRule && m.HandlerId >= 10 && m.HandlerId <= 20 ? m.HandlerId - 7 : m.HandlerId;
    const int32_t pos = s.GetPosition(), before = len;
    if (CallHandler(m, number, s, len, nullptr) && s.GetPosition() > pos) return true;
    SeekTo(s, pos);
    len = before;
    return false;
  }
  if (!tables_.Groups.Get(m.Group).Has(static_cast<uint8_t>(s.Peek()))) return false;
  Take(s, len);
  return true;
}

bool TSourceMemoParser::TestTerminator(const TTokenTerminator& t, TEdStream& s, int32_t& len) const {
  // Most tests fail on the first character: answer those without moving the stream.
  if (!t.IsHandler &&
      (t.Count == 0 || s.Eof() || !tables_.Groups.Get(t.Groups[0]).Has(static_cast<uint8_t>(s.Peek()))))
    return t.Count == 0;
  const int32_t start = s.GetPosition();
  int32_t taken = 0;
  bool match = true;
  if (t.IsHandler) {
    match = CallHandler(t.HandlerKind, t.HandlerId, t.HandlerId, s, taken, nullptr);
  } else {
    for (int i = 0; i < t.Count && match; ++i) {
      if (s.Eof() || !tables_.Groups.Get(t.Groups[static_cast<size_t>(i)]).Has(static_cast<uint8_t>(s.Peek())))
        match = false;
      else
        Take(s, taken);
    }
  }
  if (!match || t.Mode == 0) {
    SeekTo(s, start);
    return match;
  }
  len += taken;
  return true;
}

bool TSourceMemoParser::Extend(const TCharMatch& m, const TTokenTerminator& t, bool endRule, TEdStream& s,
                               int32_t& len) const {
  const bool hasTerminator = t.Exists();
  bool due = m.Kind != 0 && hasTerminator;
  if (m.HasHandler || t.IsHandler) {
    for (;;) {
      if (s.Eof()) return true;
      if (due && TestTerminator(t, s, len)) return true;
      if (!Continue(m, endRule, s, len)) {
        if (due || !hasTerminator) return false;
        due = true;
        continue;
      }
      if (!hasTerminator) return true;
      due = true;
    }
  }
  TTextCursor cursor(s);
  const bool extended = ExtendOverGroups(tables_.Groups, m, t, cursor, len);
  cursor.Sync();
  return extended;
}

// The lexer's own copy, made in place: a call for every token costs the lexer a tenth of its speed.
[[gnu::always_inline]] inline bool TSourceMemoParser::ApplyKindInline(uint8_t kind, int32_t end, TLexState& state,
                                                                       TStackKeep* keep, TRTStack::TBlocks* blocks) const {
  const TTokenInfo* info = tables_.Infos[kind].get();
  if (info) {
    if (!StatesMeet(info->Valid, state.States)) return false;
    if (info->StackOps != 0 || !info->KeepsState) {
      if (keep && info->StackOps != 0 && !keep->Kept) {
        keep->Stack = state.Stack;
        keep->Kept = true;
      }
      TSet256 states = state.States;
      // Popping an empty stack leaves the set as it is: a closing token without its opener (a line
      // lexed without its context) must not empty the state set, which would leave every later
      // character plain.
      auto pop = [&] {
        if (!state.Stack.Empty()) states = state.Stack.Pop(blocks);
      };
      if (info->StackOps & tsPopBefore)
        pop();
      else if (info->StackOps & tsPushBefore)
        state.Stack.Push(states, blocks);
      if (!info->KeepsState) StepStates(states, *info);
      if (info->StackOps & tsPopAfter)
        pop();
      else if (info->StackOps & tsPushAfter)
        state.Stack.Push(states, blocks);
      if (!(states == state.States)) SetStates(state, states);
    }
    if (info->SpansLines) {
      state.LastContinued = kind;
      state.ContinuationEnd = end;
      state.InContinuation = true;
    }
    state.TriggerPending = tables_.Triggers[kind] && (info->StackOps & (tsPushBefore | tsPushAfter));
  }
  return true;
}

bool TSourceMemoParser::ApplyKind(uint8_t kind, int32_t end, TLexState& state, TStackKeep* keep,
                                  TRTStack::TBlocks* blocks) const {
  return ApplyKindInline(kind, end, state, keep, blocks);
}

uint8_t TSourceMemoParser::LexToken(TEdStream& s, TTokenRec& token, TLexState& state) const {
  return Lex(s, token, state, nullptr, nullptr);
}

uint8_t TSourceMemoParser::Lex(TEdStream& s, TTokenRec& token, TLexState& state, TStackKeep* keep,
                               TRTStack::TBlocks* blocks) const {
  token.Length = 0;
  token.KeywordCase = 0;
  if (s.Eof()) return 0;
  const char c = s.Peek();
  const uint8_t uc = static_cast<uint8_t>(c);
  if (state.Table == -2) state.Table = SelectStateTable(state.States);
  // A switch of the state set is tried before the token is read, once: the token is read in the set
  // it reaches.
  if (state.Table >= 0) {
    const TStateTable* own = tables_.StateTables[static_cast<size_t>(state.Table)].get();
    if (own && !own->Extra.empty()) [[unlikely]] {
      // (Most tokens of the table's states are read where no switch applies: past a statement's start.)
      bool maybe = false;
      for (const TExtraRule& rule : own->Extra) maybe = maybe || StatesMeet(rule.Rule.States, state.States);
      if (maybe)
        if (const TExtraRule* rule = SwitchAt(state.Table, state.States, uc)) TakeSwitch(*rule, s, state);
    }
  }

  // The table is looked up by state each time: the tables may have been rebuilt since.
  const TStateTable* table = state.Table >= 0 ? tables_.StateTables[static_cast<size_t>(state.Table)].get() : nullptr;
  const TTokenRule* rule = table ? table->Rules[uc].get() : tables_.DefaultTable[uc].get();
  const bool ruleApplies = rule && StatesMeet(rule->States, state.States);
  // Most characters cannot start a keyword of either table in the current states: they skip both walks,
  // and those that start no token rule either are plain text straight away.
  const TKeywords& keywords = *tables_.Keywords;
  const TKeywords* settingsKeywords = settings_->SettingsKeywords();
  const bool schemeStart = keywords.MayStartIn(c, state.States, keywords.CaseSensitive());
  const bool settingsStart = settingsKeywords && settingsKeywords->MayStartIn(c, state.States, caseSensitive_);
  if (!schemeStart && !settingsStart && !ruleApplies) {
    s.Next();
    token.Length = 1;
    return 0;
  }

  const int32_t p0 = s.GetPosition();
  int32_t len = 0;
  uint8_t kind = 0;
  // Every way of giving up below takes the first character as plain text, so the caller's loop
  // always moves on.
  auto plain = [&]() -> uint8_t {
    SeekTo(s, p0);
    s.Next();
    token.Length = 1;
    return 0;
  };
  const TKeywordEnd* keyword = nullptr;
  bool fromSettings = false;
  // Punctuation ("{", ":", ";"): a keyword of one character that nothing longer starts with, decided
  // by the character alone, with no end rule to run it on.
  if (schemeStart) {
    const TKeywordEnd* whole = keywords.WholeAt(c, state.States, keywords.CaseSensitive());
    if (whole && !tables_.EndRules[whole->Kind]) {
      keyword = whole;
      kind = whole->Kind;
      len = 1;
      s.Next();
    }
  }
  if (!keyword) {
    // The token is read through the cursor while it stays with groups of characters; a handler reads
    // the stream, which the cursor hands over to (onStream) first.
    TTextCursor cursor(s);
    bool onStream = false;
    if (schemeStart || settingsStart) {
      long long kwStart = 0;
      int kwLength = 0;
      if (schemeStart)
        keyword = keywords.MatchWith(state.States, cursor, keywords.CaseSensitive(), kwStart, kwLength, false);
      if (!keyword && settingsStart) {
        cursor.SetPosition(p0);
        keyword = settingsKeywords->MatchWith(state.States, cursor, caseSensitive_, kwStart, kwLength, false);
        fromSettings = keyword != nullptr;
      }
      if (keyword) {
        kind = keyword->Kind;
        len = kwLength;
        if (const TTokenEndRule* end = tables_.EndRules[kind].get()) {
          if (end->Match.HasHandler || end->Terminator.IsHandler) {
            cursor.Sync();
            onStream = true;
            if (!Extend(end->Match, end->Terminator, true, s, len)) return plain();
          } else if (!ExtendOverGroups(tables_.Groups, end->Match, end->Terminator, cursor, len)) {
            return plain();
          }
        }
      } else {
        cursor.SetPosition(p0);
      }
    }

    if (!keyword) {
      if (!ruleApplies) return plain();
      kind = rule->Kind;
      if (rule->Start.HasHandler && rule->Start.HandlerKind == 0 && rule->Start.HandlerId - 7 == kDigitsHandler) {
        // Numbers, the most common handler, read straight from the text.
        const int32_t digits = cursor.SkipIn(DigitSet(), false);
        if (digits == 0) return plain();
        len += digits;
      } else if (rule->Start.HasHandler) {
        cursor.Sync();
        onStream = true;
        if (!CallHandler(rule->Start, rule->Start.HandlerId - 7, s, len, &kind)) return plain();
      } else {
        cursor.Advance();
        ++len;
        if (rule->Match.HasHandler || rule->Terminator.IsHandler) {
          cursor.Sync();
          onStream = true;
          if (!Extend(rule->Match, rule->Terminator, false, s, len)) return plain();
        } else if (!ExtendOverGroups(tables_.Groups, rule->Match, rule->Terminator, cursor, len)) {
          return plain();
        }
      }
    }
    if (len <= 0) return plain();
    // The stream stands where the token ends, whatever a handler did to it.
    if (onStream) {
      SeekTo(s, p0 + len);
    } else {
      cursor.SetPosition(p0 + len);
      cursor.Sync();
    }
  }

  if (!fromSettings && !ApplyKindInline(kind, p0 + len, state, keep, blocks)) return plain();
  token.Length = len;
  token.KeywordCase = keyword ? keyword->Case : 0;
  return kind;
}

const TExtraRule* TSourceMemoParser::SwitchAt(int16_t table, const TSet256& states, uint8_t c) const {
  if (table < 0) return nullptr;
  const TStateTable* own = tables_.StateTables[static_cast<size_t>(table)].get();
  if (!own) return nullptr;
  for (const TExtraRule& rule : own->Extra) {
    if (rule.First != kExtraSwitch || !StatesMeet(rule.Rule.States, states)) continue;
    // The groups come from a stored scheme: an index outside them matches nothing.
    const int group = rule.Rule.Start.Group;
    if (group >= 0 && group < tables_.Groups.Count() && tables_.Groups.Get(group).Has(c)) return &rule;
  }
  return nullptr;
}

bool TSourceMemoParser::TakeSwitch(const TExtraRule& rule, TEdStream& s, TLexState& state) const {
  bool yes = true;
  if (rule.Rule.Start.HasHandler) {
    const int32_t p0 = s.GetPosition();
    int32_t len = 0;
    uint8_t kind = rule.Rule.Kind;
    yes = CallHandler(rule.Rule.Start, rule.Rule.Start.HandlerId - 7, s, len, &kind);
    SeekTo(s, p0);
  }
  const unsigned kind = yes ? rule.Rule.Kind : rule.Second;
  const TTokenInfo* info = kind < tables_.Infos.size() ? tables_.Infos[kind].get() : nullptr;
  if (!info || !StatesMeet(info->Valid, state.States)) return false;
  TSet256 states = state.States;
  StepStates(states, *info);
  if (states == state.States) return false;
  SetStates(state, states);
  return true;
}

// --- Built-in handlers --------------------------------------------------------------------------
// Each reads from the stream's position, takes what it recognises into len and answers whether it
// matched.

bool TSourceMemoParser::HSingleQuoteBody(TEdStream& s, int32_t& len) const {
  if (s.Eof()) return false;
  const char c = s.Peek();
  if (c == '\r') return false;
  if (c == '\'') {
    s.Next();
    if (!s.Eof() && s.Peek() == '\'') {
      s.Next();
      len += 2;
      return true;
    }
    s.Prev();
    return false;
  }
  Take(s, len);
  return true;
}

bool TSourceMemoParser::HUrl(TEdStream& s, int32_t& len) const {
  static const std::string extra = "#&-./:=?@\\_|~";
  int32_t taken = 0;
  while (!s.Eof()) {
    const char c = s.Peek();
    if (!IsLetter(c) && !IsDigit(c) && extra.find(c) == std::string::npos) break;
    Take(s, taken);
  }
  if (taken > 0) {
    s.Prev();
    if (s.Peek() == '.')
      --taken;
    else
      s.Next();
  }
  len += taken;
  return taken > 0;
}

bool TSourceMemoParser::HLineRest(TEdStream& s, int32_t& len) const {
  if (s.GetPosition() > 0) {
    s.Prev();
    const bool atLineStart = s.Peek() == '\r';
    s.Next();
    if (!atLineStart) return false;
  }
  int32_t taken = 0;
  while (!s.Eof() && s.Peek() != '\r') Take(s, taken);
  len += taken;
  return taken > 0;
}

bool TSourceMemoParser::HIdentifier(TEdStream& s, int32_t& len) const {
  if (s.Eof() || !(IsLetter(s.Peek()) || s.Peek() == '_')) return false;
  Take(s, len);
  while (!s.Eof() && (IsLetter(s.Peek()) || IsDigit(s.Peek()) || s.Peek() == '_')) Take(s, len);
  return true;
}

bool TSourceMemoParser::HDigits(TEdStream& s, int32_t& len) const {
  if (s.Eof() || !IsDigit(s.Peek())) return false;
  while (!s.Eof() && IsDigit(s.Peek())) Take(s, len);
  return true;
}

bool TSourceMemoParser::HNumber(TEdStream& s, int32_t& len) const {
  if (!HDigits(s, len)) return false;
  // A point or an exponent only counts with a digit after it.
  auto tryPart = [&](auto&& lead) {
    const int32_t pos = s.GetPosition();
    int32_t taken = 0;
    if (lead(taken) && HDigits(s, taken)) {
      len += taken;
      return;
    }
    SeekTo(s, pos);
  };
  tryPart([&](int32_t& taken) {
    if (s.Eof() || s.Peek() != '.') return false;
    Take(s, taken);
    return true;
  });
  tryPart([&](int32_t& taken) {
    if (s.Eof() || (s.Peek() != 'e' && s.Peek() != 'E')) return false;
    Take(s, taken);
    if (!s.Eof() && (s.Peek() == '+' || s.Peek() == '-')) Take(s, taken);
    return true;
  });
  return true;
}

bool TSourceMemoParser::HSignedNumber(TEdStream& s, int32_t& len) const {
  const int32_t pos = s.GetPosition();
  int32_t taken = 0;
  if (!s.Eof() && (s.Peek() == '+' || s.Peek() == '-')) Take(s, taken);
  if (!HNumber(s, taken)) {
    SeekTo(s, pos);
    return false;
  }
  len += taken;
  return true;
}

bool TSourceMemoParser::HSingleQuoted(TEdStream& s, int32_t& len) const {
  if (s.Eof() || s.Peek() != '\'') return false;
  Take(s, len);
  while (!s.Eof() && s.Peek() != '\r') {
    if (s.Peek() == '\'') {
      Take(s, len);
      if (s.Eof() || s.Peek() != '\'') return true;  // two quotes stand for one
    }
    Take(s, len);
  }
  return true;
}

bool TSourceMemoParser::HQuotedEsc(TEdStream& s, int32_t& len, char quote) const {
  if (s.Eof()) return false;
  Take(s, len);  // the opening character
  while (!s.Eof() && s.Peek() != '\r') {
    const char c = s.Peek();
    Take(s, len);
    if (c == quote) return true;
    if (c == '\\' && !s.Eof() && s.Peek() != '\r') Take(s, len);
  }
  return true;
}

bool TSourceMemoParser::HDoubleQuotedEsc(TEdStream& s, int32_t& len) const { return HQuotedEsc(s, len, '"'); }
bool TSourceMemoParser::HSingleQuotedEsc(TEdStream& s, int32_t& len) const { return HQuotedEsc(s, len, '\''); }

bool TSourceMemoParser::HEmail(TEdStream& s, int32_t& len) const {
  static const std::string extra = "~.@-_";
  const int32_t pos = s.GetPosition();
  int32_t taken = 0;
  bool at = false;
  while (!s.Eof()) {
    const char c = s.Peek();
    if (!IsLetter(c) && !IsDigit(c) && extra.find(c) == std::string::npos) break;
    at = at || c == '@';
    Take(s, taken);
  }
  if (!at) {
    SeekTo(s, pos);
    return false;
  }
  s.Prev();
  if (s.Peek() == '.')
    --taken;
  else
    s.Next();
  len += taken;
  return true;
}

bool TSourceMemoParser::HDoubleQuoted(TEdStream& s, int32_t& len) const {
  if (s.Eof() || s.Peek() != '"') return false;
  Take(s, len);
  while (!s.Eof() && s.Peek() != '\r') {
    const char c = s.Peek();
    Take(s, len);
    if (c == '"') break;
  }
  return true;
}

bool TSourceMemoParser::HToCommentClose(TEdStream& s, int32_t& len) const {
  int32_t taken = 0;
  while (!s.Eof() && s.Peek() != '\r') {
    if (s.Peek() == '-') {
      // A run of hyphens: the last two and the ">" after them stay out of the token.
      const int32_t runStart = s.GetPosition();
      int32_t run = 0;
      while (!s.Eof() && s.Peek() == '-') {
        s.Next();
        ++run;
      }
      if (run >= 2 && !s.Eof() && s.Peek() == '>') {
        taken += run - 2;
        SeekTo(s, runStart + run - 2);
        len += taken;
        return taken > 0;
      }
      taken += run;
      continue;
    }
    Take(s, taken);
  }
  len += taken;
  return taken > 0;
}

namespace {

// A statement among a rule's declarations that reaches "{" before ";" or "}" is a rule nested in it,
// as CSS nesting reads it ("p {", ":hover {", "* {", "a, b {"). What strings, comments, escapes,
// parentheses and brackets hold is passed over; a custom property ("--name: { }") is a declaration
// whatever its value holds, and so is one whose name a colon and a blank follow ("color: red"), which
// no selector holds. Read from the statement's first character a piece of text at a time (a line's, a
// row's); at most kMostAhead characters, past which the statement is taken for a declaration (a
// value of data kilobytes long).
class TRuleAheadScan {
public:
  enum TAnswer : uint8_t { raGoingOn = 0, raRule = 1, raDeclaration = 2 };
  static constexpr int32_t kMostAhead = 8192;
  // Reads text[at] up to the limit, or up to the character that decides (at then stands after it).
  TAnswer Read(const char* text, int32_t& at, int32_t limit) {
    limit = std::min(limit, at + (kMostAhead - read_));
    const int32_t from = at;
    const TAnswer answer = Scan(text, at, limit);
    read_ += at - from;
    return answer == raGoingOn && read_ >= kMostAhead ? raDeclaration : answer;
  }

private:
  // The characters that mean something outside strings and comments; the others are passed in runs.
  static constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    for (const char c : {'\\', '"', '\'', '/', '(', ')', '[', ']', '{', '}', ';', ':'}) t[static_cast<uint8_t>(c)] = true;
    return t;
  }();
  TAnswer Scan(const char* text, int32_t& at, int32_t limit) {
    while (at < limit) {
      if (dashes_ < 2) {
        // "--" begins a custom property: a declaration whatever its value holds.
        if (text[at] == '-') {
          ++at;
          if (dashes_++ == 1) return raDeclaration;
          continue;
        }
        dashes_ = 2;
      }
      if (comment_ && !star_) {
        while (at < limit && text[at] != '*') ++at;
        if (at == limit) break;
      } else if (quote_ && !escape_) {
        while (at < limit && text[at] != quote_ && text[at] != '\\' && text[at] != '\r') ++at;
        if (at == limit) break;
      }
      const char c = text[at++];
      if (comment_) {
        if (star_ && c == '/') comment_ = false;
        star_ = c == '*';
        continue;
      }
      if (quote_) {
        // A string ends at its quote, or where its line ends; a backslash takes the character after
        // it, a line end too (a string continued on the next line, as CSS reads it).
        if (escape_) escape_ = false;
        else if (c == quote_ || c == '\r') quote_ = 0;
        else escape_ = c == '\\';
        continue;
      }
      if (escape_) {
        escape_ = false;
        continue;
      }
      if (slash_) {
        slash_ = false;
        if (c == '*') {
          comment_ = true;
          star_ = false;
          continue;
        }
      }
      // A colon followed by a blank or a line end, outside brackets, ends a declaration's name: no
      // selector holds one (a pseudo-class's name follows its colon). The rest of a declaration is
      // not read.
      if (colon_ && (c == ' ' || c == '\t' || c == '\r')) return raDeclaration;
      colon_ = false;
      switch (c) {
        case '\\': escape_ = true; break;
        case '"':
        case '\'': quote_ = c; break;
        case '/': slash_ = true; break;
        case '(':
        case '[': ++depth_; break;
        case ')':
        case ']':
          if (depth_ > 0) --depth_;
          break;
        case '{':
          if (depth_ == 0) return raRule;
          break;
        case ';':
          if (depth_ == 0) return raDeclaration;
          break;
        case '}': return raDeclaration;
        case ':': colon_ = depth_ == 0; break;
        default:
          // A run of characters that mean nothing here.
          while (at < limit && !kSpecial[static_cast<uint8_t>(text[at])]) ++at;
          break;
      }
    }
    return raGoingOn;
  }

  int32_t read_ = 0;
  int depth_ = 0;  // parentheses and brackets open
  int dashes_ = 0;  // of the statement's first two characters (2: its start is passed)
  char quote_ = 0;
  bool comment_ = false, star_ = false, slash_ = false, escape_ = false, colon_ = false;
};

}  // namespace

bool TSourceMemoParser::HRuleAhead(TEdStream& s, int32_t& len) const {
  (void)len;  // takes nothing
  // Straight over the lines' text. The stream is left after the character that decided (or at the
  // end of the text), so that a re-scan knows how far the lexing read.
  TRuleAheadScan scan;
  const int32_t total = s.StreamSize();
  int32_t position = s.GetPosition();
  int32_t offset = s.NodeOffset();
  TRuleAheadScan::TAnswer answer = TRuleAheadScan::raGoingOn;
  for (const TLineNode* node = s.Node(); node && position < total && answer == TRuleAheadScan::raGoingOn;
       node = node->Next(), offset = 0) {
    const int32_t from = offset;
    answer = scan.Read(node->Text.get(), offset, std::min(node->Length, from + (total - position)));
    position += offset - from;
  }
  SeekTo(s, position);
  return answer == TRuleAheadScan::raRule;
}

uint8_t TSourceMemoParser::RuleAheadWithin(const char* text, int32_t at, int32_t limit) {
  TRuleAheadScan scan;
  return scan.Read(text, at, limit);
}

// --- Document helpers ---------------------------------------------------------------------------

