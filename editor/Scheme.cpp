/*
 * Writes and reads the compiled scheme tables as one sequence of sections: keywords, end rules,
 * default rules per character, line-start state sets, token infos, per-state rule tables, the
 * global sets and flags, and, for versions above 53, triggers. Each sparse table is written as a
 * count of its filled slots followed by pairs of an index byte and a record. LoadItems clears
 * everything first, so slots not listed stay empty. Character groups are written by content, not
 * by their index in Groups; reading registers each one again and stores the index Register
 * returns. Counts are checked against the smallest record sizes before the loops run.
 */
#include "editor/Scheme.h"

#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

namespace {

void WriteMatch(TStream& s, const TSchemeTables& t, const TCharMatch& m) {
  StreamWriteByte(s, m.Kind);
  t.Groups.Get(m.Group).SaveToStream(s);
  StreamWriteByte(s, m.HasHandler ? 1 : 0);
  if (m.HasHandler) {
    StreamWriteByte(s, m.HandlerKind);
    StreamWriteInteger(s, m.HandlerId);
  }
}

int ReadGroup(TStream& s, TSchemeTables& t) {
  TSM_CharGroup group;
  group.LoadFromStream(s);
  return t.Groups.Register(group);
}

TCharMatch ReadMatch(TStream& s, TSchemeTables& t) {
  TCharMatch m;
  m.Kind = StreamReadByte(s);
  m.Group = ReadGroup(s, t);
  m.HasHandler = StreamReadBool(s);
  if (m.HasHandler) {
    m.HandlerKind = StreamReadByte(s);
    m.HandlerId = StreamReadInteger(s);
  }
  return m;
}

void WriteTerminator(TStream& s, const TSchemeTables& t, const TTokenTerminator& term) {
  StreamWriteByte(s, term.Mode);
  StreamWriteByte(s, term.IsHandler ? 1 : 0);
  // A handler terminator stores its kind and id and no groups; the reader takes the same branch
  // from the flag byte.
  if (term.IsHandler) {
    StreamWriteByte(s, term.HandlerKind);
    StreamWriteInteger(s, term.HandlerId);
    return;
  }
  StreamWriteByte(s, term.Count);
  for (int i = 0; i < term.Count; ++i) t.Groups.Get(term.Groups[static_cast<size_t>(i)]).SaveToStream(s);
}

TTokenTerminator ReadTerminator(TStream& s, TSchemeTables& t) {
  TTokenTerminator term;
  term.Mode = StreamReadByte(s);
  term.IsHandler = StreamReadBool(s);
  if (term.IsHandler) {
    term.HandlerKind = StreamReadByte(s);
    term.HandlerId = StreamReadInteger(s);
    return term;
  }
  const uint8_t count = StreamReadByte(s);
  // The count is checked against the fixed size of Groups before the loop fills it, so a count
  // above that size raises instead of writing past the array.
  if (count > term.Groups.size()) throw EReadError(FmtLoadStr(sidSMBadCount, {count}));
  term.Count = count;
  for (int i = 0; i < count; ++i) term.Groups[static_cast<size_t>(i)] = ReadGroup(s, t);
  return term;
}

void WriteRule(TStream& s, const TSchemeTables& t, const TTokenRule& r) {
  // ReadRule reads these five fields in this same order, so both sides must change together.
  WriteMatch(s, t, r.Start);
  StreamWriteSet(s, r.States);
  WriteMatch(s, t, r.Match);
  WriteTerminator(s, t, r.Terminator);
  StreamWriteByte(s, r.Kind);
}

TTokenRule ReadRule(TStream& s, TSchemeTables& t) {
  TTokenRule r;
  r.Start = ReadMatch(s, t);
  r.States = StreamReadSet(s);
  r.Match = ReadMatch(s, t);
  r.Terminator = ReadTerminator(s, t);
  r.Kind = StreamReadByte(s);
  return r;
}

void WriteExtra(TStream& s, const TSchemeTables& t, const std::vector<TExtraRule>& extra) {
  StreamWriteInteger(s, static_cast<int32_t>(extra.size()));
  for (const TExtraRule& e : extra) {
    StreamWriteWord(s, e.First);
    StreamWriteWord(s, e.Second);
    WriteRule(s, t, e.Rule);
  }
}

// The smallest stored sizes of the records, to refuse counts that the stream cannot hold.
constexpr int kMinGroup = 37;
// A match needs at least the kind byte, the handler-flag byte and the smallest group: 2 + 37 = 39
// bytes.
constexpr int kMinMatch = 2 + kMinGroup;
constexpr int kMinTerminator = 3;
// A rule needs at least two matches, the 32-byte state set, a terminator with no groups (mode,
// flag and count) and the kind byte: 78 + 32 + 3 + 1 = 114 bytes.
constexpr int kMinRule = kMinMatch * 2 + 32 + kMinTerminator + 1;

}  // namespace

// Clear sets the defaults, so a new table matches one that LoadItems has just cleared.
TSchemeTables::TSchemeTables() { Clear(); }

void TSchemeTables::Clear() {
  Groups.Clear();
  Keywords = std::make_unique<TSyntaxKeywords>();
  for (auto& r : EndRules) r.reset();
  for (auto& r : DefaultTable) r.reset();
  for (auto& r : StateTables) r.reset();
  for (auto& r : Infos) r.reset();
  for (auto& r : Triggers) r.reset();
  for (auto& s : LineStart) s.Clear();
  StatesWithTables.Clear();
  SecondGlobal.Clear();
  FirstGlobal = TSet256::Of({0});
  DefaultStates = TSet256::Of({0});
  Flags = 0;
  NoStateTables = true;
}


void TSchemeTables::SaveItems(TStream& s, uint16_t version) const {
  Keywords->SaveToStream(s);

  int32_t n = 0;
  // Counted with the same null test as the writing loop below, so the count matches the number of
  // pairs written.
  for (const auto& r : EndRules) n += r ? 1 : 0;
  StreamWriteInteger(s, n);
  for (int k = 0; k < 256; ++k) {
    if (!EndRules[k]) continue;
    StreamWriteByte(s, static_cast<uint8_t>(k));
    // An end rule stores only its match and terminator, keyed by token kind.
    WriteMatch(s, *this, EndRules[k]->Match);
    WriteTerminator(s, *this, EndRules[k]->Terminator);
  }

  n = 0;
  for (const auto& r : DefaultTable) n += r ? 1 : 0;
  StreamWriteInteger(s, n);
  for (int c = 0; c < 256; ++c) {
    if (!DefaultTable[c]) continue;
    StreamWriteByte(s, static_cast<uint8_t>(c));
    WriteRule(s, *this, *DefaultTable[c]);
  }

  // Every set that differs from the default set is written, the empty ones too (a reader takes an
  // empty set for the default one).
  n = 0;
  for (const auto& set : LineStart) n += set == DefaultStates ? 0 : 1;
  StreamWriteInteger(s, n);
  for (int st = 0; st < 256; ++st) {
    if (LineStart[st] == DefaultStates) continue;
    StreamWriteByte(s, static_cast<uint8_t>(st));
    StreamWriteSet(s, LineStart[st]);
  }

  n = 0;
  for (const auto& r : Infos) n += r ? 1 : 0;
  StreamWriteInteger(s, n);
  for (int k = 0; k < 256; ++k) {
    if (!Infos[k]) continue;
    const TTokenInfo& info = *Infos[k];
    StreamWriteByte(s, static_cast<uint8_t>(k));
    StreamWriteSet(s, info.Valid);
    StreamWriteSet(s, info.Added);
    StreamWriteSet(s, info.Removed);
    StreamWriteByte(s, info.SpansLines);
    StreamWriteByte(s, info.KeepsState);
    StreamWriteByte(s, info.StackOps);
  }

  n = 0;
  for (const auto& t : StateTables) n += t ? 1 : 0;
  StreamWriteInteger(s, n);
  for (int st = 0; st < 256; ++st) {
    if (!StateTables[st]) continue;
    const TStateTable& table = *StateTables[st];
    StreamWriteByte(s, static_cast<uint8_t>(st));
    int32_t m = 0;
    for (const auto& r : table.Rules) m += r ? 1 : 0;
    StreamWriteInteger(s, m);
    for (int c = 0; c < 256; ++c) {
      if (!table.Rules[c]) continue;
      StreamWriteByte(s, static_cast<uint8_t>(c));
      WriteRule(s, *this, *table.Rules[c]);
      WriteExtra(s, *this, table.Extra);  // the format repeats the list after every entry
    }
  }

  StreamWriteSet(s, FirstGlobal);
  StreamWriteSet(s, SecondGlobal);
  StreamWriteSet(s, DefaultStates);
  StreamWriteByte(s, Flags);

  // The reader uses the same version test, so a stream must be loaded with the version it was
  // saved with.
  if (version > 53) {
    uint16_t count = 0;
    for (const auto& t : Triggers) count += t ? 1 : 0;
    StreamWriteWord(s, count);
    for (int k = 0; k < 256; ++k) {
      if (!Triggers[k]) continue;
      StreamWriteByte(s, static_cast<uint8_t>(k));
      StreamWriteSet(s, Triggers[k]->Members);
      // Every member character maps to one state set: that of the first member.
      TSet256 states;
      // The loop stops at the lowest member; with no members, the empty set is written.
      for (int c = 0; c < 256; ++c)
        if (Triggers[k]->Members.Has(static_cast<unsigned>(c))) {
          states = Triggers[k]->States[static_cast<size_t>(c)];
          break;
        }
      StreamWriteSet(s, states);
    }
  }
}

void TSchemeTables::LoadItems(TStream& s, uint16_t version) {
  // Clearing first also replaces Keywords with a fresh object before it loads.
  Clear();
  Keywords->LoadFromStream(s);

  // The smallest end-rule record is the kind byte, a match and a terminator: 1 + 39 + 3 = 43
  // bytes.
  for (int32_t i = 0, n = StreamReadCount(s, 1 + kMinMatch + kMinTerminator); i < n; ++i) {
    const uint8_t kind = StreamReadByte(s);
    auto rule = std::make_unique<TTokenEndRule>();
    rule->Match = ReadMatch(s, *this);
    rule->Terminator = ReadTerminator(s, *this);
    // A kind that appears twice in the stream keeps the later rule.
    EndRules[kind] = std::move(rule);
  }

  for (int32_t i = 0, n = StreamReadCount(s, 1 + kMinRule); i < n; ++i) {
    const uint8_t c = StreamReadByte(s);
    DefaultTable[c] = std::make_unique<TTokenRule>(ReadRule(s, *this));
  }

  // Each record is a state byte plus one 32-byte set.
  for (int32_t i = 0, n = StreamReadCount(s, 33); i < n; ++i) {
    const uint8_t st = StreamReadByte(s);
    LineStart[st] = StreamReadSet(s);
  }

  // Each record is the kind byte, three sets and three flag bytes: 1 + 96 + 3 = 100.
  for (int32_t i = 0, n = StreamReadCount(s, 100); i < n; ++i) {
    const uint8_t kind = StreamReadByte(s);
    auto info = std::make_unique<TTokenInfo>();
    info->Valid = StreamReadSet(s);
    info->Added = StreamReadSet(s);
    info->Removed = StreamReadSet(s);
    info->SpansLines = StreamReadByte(s);
    info->KeepsState = StreamReadByte(s);
    info->StackOps = StreamReadByte(s);
    Infos[kind] = std::move(info);
  }

  // Each record is a state byte plus the four-byte rule count that follows it.
  for (int32_t i = 0, n = StreamReadCount(s, 5); i < n; ++i) {
    const uint8_t st = StreamReadByte(s);
    auto table = std::make_unique<TStateTable>();
    // Each entry is a character byte, a rule and the four-byte count of the extra list; each extra
    // entry is two words and a rule.
    for (int32_t j = 0, m = StreamReadCount(s, 1 + kMinRule + 4); j < m; ++j) {
      const uint8_t c = StreamReadByte(s);
      table->Rules[c] = std::make_unique<TTokenRule>(ReadRule(s, *this));
      std::vector<TExtraRule> extra;
      for (int32_t k = 0, l = StreamReadCount(s, 4 + kMinRule); k < l; ++k) {
        TExtraRule e;
        e.First = StreamReadWord(s);
        e.Second = StreamReadWord(s);
        e.Rule = ReadRule(s, *this);
        extra.push_back(std::move(e));
      }
      table->Extra = std::move(extra);  // one copy is kept
    }
    StateTables[st] = std::move(table);
    // StatesWithTables and NoStateTables are not stored: they are rebuilt from the states whose
    // tables were read.
    StatesWithTables.Include(st);
  }
  NoStateTables = StatesWithTables.Empty();

  FirstGlobal = StreamReadSet(s);
  SecondGlobal = StreamReadSet(s);
  DefaultStates = StreamReadSet(s);
  Flags = StreamReadByte(s);

  if (version > 53) {
    const uint16_t count = StreamReadWord(s);
    // The count is a uint16, so StreamReadCount, which reads an int32, does not apply; 65 bytes
    // covers the kind byte and two sets.
    if (static_cast<long long>(count) * 65 > s.Remaining()) throw EReadError(FmtLoadStr(sidSMBadCount, {count}));
    for (int i = 0; i < count; ++i) {
      const uint8_t kind = StreamReadByte(s);
      auto trigger = std::make_unique<TTriggerTable>();
      trigger->Members = StreamReadSet(s);
      const TSet256 states = StreamReadSet(s);
      for (int c = 0; c < 256; ++c)
        if (trigger->Members.Has(static_cast<unsigned>(c))) trigger->States[static_cast<size_t>(c)] = states;
      Triggers[kind] = std::move(trigger);
    }
  }
}
