// The compiled highlighting scheme: the records and tables of the table-driven lexer, and their
// stored image (editor settings, keywords, token rules, state records, trigger tables).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/Streams.h"
#include "editor/CharGroups.h"
#include "editor/Keywords.h"
#include "editor/SMStreams.h"

// The version that this program writes; images of 50 and later are read.
constexpr uint16_t kSchemeVersion = 54;
constexpr uint16_t kOldestSchemeVersion = 50;

// How a token starts or continues: a character group, or a handler.
struct TCharMatch {
  uint8_t Kind = 0;  // in a continuation: non-zero = test the terminator before the first character
  int Group = 0;     // index in the parser's group manager
  bool HasHandler = false;
  uint8_t HandlerKind = 0;  // 0 = built-in handler, else the custom-parse event
  int32_t HandlerId = 0;
};

// Where a token ends: up to four groups matching consecutive characters, or a handler.
struct TTokenTerminator {
  uint8_t Mode = 0;  // 0: looked at only; else its characters belong to the token
  bool IsHandler = false;
  uint8_t HandlerKind = 0;
  int32_t HandlerId = 0;
  uint8_t Count = 0;
  std::array<int, 4> Groups{};
  bool Exists() const { return IsHandler || Count > 0; }
};

struct TTokenEndRule {
  TCharMatch Match;
  TTokenTerminator Terminator;
};

struct TTokenRule {
  TCharMatch Start;  // only its handler is used; without one the first character is the start
  TSet256 States;    // states in which the rule applies
  TCharMatch Match;
  TTokenTerminator Terminator;
  uint8_t Kind = 0;
};

// State transitions of a token kind.
enum : uint8_t { tsPushBefore = 1, tsPopBefore = 2, tsPushAfter = 4, tsPopAfter = 8 };
struct TTokenInfo {
  TSet256 Valid, Added, Removed;
  uint8_t SpansLines = 0;
  uint8_t KeepsState = 0;
  uint8_t StackOps = 0;
};

// An extra rule of a state table. One whose First is kExtraSwitch is a switch of the state set,
// tried before a token is read: where the token's first character is in the group of Rule.Start and
// the current set meets Rule.States, the handler of Rule.Start looks at the text from there (taking
// nothing); when it answers yes the set takes the step of Rule.Kind's state record, else that of the
// record of the kind Second (0: none). The token is then read in the set so reached. The other forms
// are stored and restored only.
constexpr uint16_t kExtraSwitch = 1;
struct TExtraRule {
  uint16_t First = 0, Second = 0;
  TTokenRule Rule;
};

struct TStateTable {
  std::array<std::unique_ptr<TTokenRule>, 256> Rules;
  std::vector<TExtraRule> Extra;  // stored and restored (the image repeats the list after every rule)
};

// Every character of Members maps to its state set; other characters map to the empty set.
struct TTriggerTable {
  TSet256 Members;
  std::array<TSet256, 256> States;
};

// All tables of a lexer, as the scheme image carries them (but the editor settings).
class TSchemeTables {
public:
  TSchemeTables();
  void Clear();

  TSM_CharGroupManager Groups;
  std::unique_ptr<TSyntaxKeywords> Keywords;
  std::array<std::unique_ptr<TTokenEndRule>, 256> EndRules;
  std::array<std::unique_ptr<TTokenRule>, 256> DefaultTable;
  std::array<std::unique_ptr<TStateTable>, 256> StateTables;
  std::array<std::unique_ptr<TTokenInfo>, 256> Infos;
  std::array<TSet256, 256> LineStart;
  TSet256 FirstGlobal, SecondGlobal, DefaultStates;
  TSet256 StatesWithTables;
  uint8_t Flags = 0;
  std::array<std::unique_ptr<TTriggerTable>, 256> Triggers;
  bool NoStateTables = true;

  // Items 2 to 10 of the image (the settings come first and are the caller's).
  void SaveItems(TStream& stream, uint16_t version) const;
  // Clears, then reads; item 10 only for versions above 53. Bad records raise EReadError.
  void LoadItems(TStream& stream, uint16_t version);

  // Registers a group and returns its index (for the scheme builder).
  int Group(const TSM_CharGroup& group) { return Groups.Register(group); }
};
