// The highlighting parser: a non-visual component that cuts text into tokens line by line with the
// tables of a compiled scheme (keywords, per-state token rules, token end rules, state records).
#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classlib/ClientList.h"
#include "classlib/Component.h"
#include "editor/Compressor.h"
#include "editor/EditorSettings.h"
#include "editor/Scheme.h"
#include "editor/TextStreams.h"

MV_DECLARE_EXCEPTION(ESourceMemoParserError, ESourceMemo);

// What the lexer hands back with a token kind: the number of characters it took.
struct TTokenRec {
  int32_t Length = 0;
  uint8_t KeywordCase = 0;  // the case the token's keyword table asks for (TKeywordCase); 0 for other tokens
};

using TCustomParseEvent =
    std::function<bool(TObject* Sender, int ParseID, TEdStream& IStream, int& kLength, int& kValue)>;
using TVersionErrorEvent =
    std::function<void(TObject* Sender, uint16_t VersionEncountered, uint16_t VersionExpected)>;

// A stack of state sets, persistent: each entry points at the one below it and entries are never
// changed, so copies share everything below their tops. The re-scan keeps a state for every line
// start; deeply nested blocks would otherwise cost every line a copy of the whole stack.
class TRTStack {
public:
  // The blocks of freed entries kept for the next push during one lexing run: the run holds them on
  // its own stack and hands them to every push and pop; they go back to the heap when the run ends.
  // Pushes and pops given none take from and give back to the heap. A run's blocks are used by the
  // thread of the run only. (Nothing with a destructor lives in thread-local storage: the Windows
  // builds' emulated storage may be gone before such a destructor runs when a thread ends.)
  class TBlocks {
  public:
    TBlocks() = default;
    TBlocks(const TBlocks&) = delete;
    TBlocks& operator=(const TBlocks&) = delete;
    // (A run that kept none, as most lines lexed in a re-scan, costs no call.)
    ~TBlocks() {
      if (Count > 0) FreeAll();
    }

  private:
    friend class TRTStack;
    void FreeAll();
    static constexpr int kKept = 32;
    void* Blocks[kKept];
    int Count = 0;
  };

  TRTStack() = default;
  TRTStack(const TRTStack& other) noexcept : top_(other.top_) { Hold(top_); }
  TRTStack(TRTStack&& other) noexcept : top_(other.top_) { other.top_ = nullptr; }
  TRTStack& operator=(const TRTStack& other);
  TRTStack& operator=(TRTStack&& other) noexcept;
  ~TRTStack() {
    if (top_) Release(top_, nullptr);
  }

  // Without blocks, the entry comes from the heap (and goes back there).
  void Push(const TSet256& set, TBlocks* blocks = nullptr);
  // The empty set when nothing is on the stack.
  TSet256 Pop(TBlocks* blocks = nullptr);
  bool Empty() const { return !top_; }
  size_t Count() const { return top_ ? top_->Depth : 0; }
  // The set on top; the empty set when nothing is on the stack.
  TSet256 Top() const { return top_ ? top_->Set : TSet256{}; }
  // Equal sets from the top down; stops where the two share their entries.
  bool operator==(const TRTStack& other) const;

private:
  // Entries are shared by the stacks copied from one another and counted by hand: each holds one
  // count of the entry below it.
  struct TEntry {
    TSet256 Set;
    size_t Depth = 1;
    const TEntry* Below = nullptr;
    mutable std::atomic<uint32_t> Refs{1};
  };
  static void Hold(const TEntry* entry) {
    if (entry) entry->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  // Lets go of one count of the entry, freeing the entries no other stack holds one by one (a loop:
  // freeing a deep stack through its owners would recurse as deep as the stack).
  static void Release(const TEntry* top, TBlocks* blocks);
  static void Free(const TEntry* entry, TBlocks* blocks);
  const TEntry* top_ = nullptr;
};

// Everything the lexer carries from one token to the next. The caller keeps it and passes it in
// (the re-scan keeps one per line); the parser itself holds none of it, so any number of editors
// can share one parser. (LexLine saves and restores it field by field: a new field goes there too.)
struct TLexState {
  TSet256 States;              // the current state set
  TRTStack Stack;              // the state stack
  uint8_t LastContinued = 0;   // kind of the last token that spans lines
  int32_t ContinuationEnd = 0; // and where it ended (a position: not compared)
  bool InContinuation = false; // the last token spans lines; cleared at the next line
  bool TriggerPending = false; // the last token has a trigger table and pushed
  // At a line start only: a token runs on from the line before and began this many characters
  // before the line start, in the states above; lexing the line goes back there. 0: none.
  int32_t ResumeBack = 0;
  // The same kept by a re-scanner with a line's start state (ResumeBack 0 then): the token began
  // this many lines back, at this offset in that line. Typing inside a long token (a comment left
  // open) moves its start no line and no offset, so the lines after the change keep their states.
  int32_t ResumeRows = 0, ResumeOffset = 0;
  int16_t Table = -2;          // cached: the state whose token table applies (-1: the default table, -2: not chosen)

  bool operator==(const TLexState& other) const {
    return States == other.States && Stack == other.Stack && LastContinued == other.LastContinued &&
           InContinuation == other.InContinuation && TriggerPending == other.TriggerPending &&
           ResumeBack == other.ResumeBack && ResumeRows == other.ResumeRows && ResumeOffset == other.ResumeOffset;
  }
};

// The state stack as it was before a token, kept by the lexer only when the token changes it: LexLine
// goes back to the state before a token that runs on over the line end, and copying the stack for
// every token would cost a count of references each time.
struct TStackKeep {
  TRTStack Stack;
  bool Kept = false;
};

class TSourceMemoParser;
struct TPlainStopsEntry;
struct TFastStart;
struct TStateStep;
class TPlainStops;

// What a parser tells the editors that use it. Registering is separate from lexing: lexing
// registers nothing. An editor that uses a parser also uses its settings, so the parser registers
// its clients with the settings too.
class TParserClient : public TSM_SettingsClient {
public:
  // The scheme or the settings were read again: apply the settings and re-scan.
  virtual void ParserUpdated(TSourceMemoParser& parser) = 0;
  // The parser is being destroyed; the client is no longer listed when this returns.
  virtual void ParserFreed(TSourceMemoParser& parser) { (void)parser; }
};

// The parser the memo knows: next token, start a line in a state, modify properties; and the same
// with the run state as a value.
class TCustomSourceMemoParser : public TComponent {
public:
  using TComponent::TComponent;
  TNotifyEvent OnModifyProperties;
  // Reads one token at the stream's position; the kind (0 = plain text) is returned and the token
  // record holds its length. Away from the end of the text the length is at least 1. These work on
  // a run state kept in the parser, for a single caller.
  virtual uint8_t NextToken(TComponent* memo, TEdStream& stream, TTokenRec& token) = 0;
  virtual void StartLine(int state) = 0;
  virtual bool ModifyProperties() = 0;

  // The state a line that starts in the given state begins with.
  virtual TLexState StartState(int state) const = 0;
  // The next token in the given run state, which it updates.
  virtual uint8_t LexToken(TEdStream& stream, TTokenRec& token, TLexState& state) const = 0;
  // The state carried over a line end.
  virtual void NextLine(TLexState& state) const = 0;
  // This parser as the one type the line and document runs know, or none: a virtual call, where a
  // dynamic_cast for every line of a re-scan costs a walk of the type information.
  virtual const TSourceMemoParser* AsSourceMemoParser() const { return nullptr; }
};

class TSourceMemoParser : public TCustomSourceMemoParser {
public:
  explicit TSourceMemoParser(TComponent* owner);
  ~TSourceMemoParser() override;

  std::string Script;
  std::string Compile;
  std::string RegistryKey;
  bool AutoScriptUpdate = false;
  bool UseRegistry = false;
  TCustomParseEvent OnCustomParse;
  TVersionErrorEvent OnParserVersionError;

  // A memo given that is not among the clients yet becomes one (the memo seen last is remembered,
  // so that a run of tokens for one memo costs a comparison each).
  uint8_t NextToken(TComponent* memo, TEdStream& stream, TTokenRec& token) override;
  void StartLine(int state) override;
  // Carries the state set over to the next line.
  void ContinueLine();
  bool ModifyProperties() override;

  TLexState StartState(int state) const override;
  uint8_t LexToken(TEdStream& stream, TTokenRec& token, TLexState& state) const final;
  void NextLine(TLexState& state) const override;
  const TSourceMemoParser* AsSourceMemoParser() const final { return this; }
  // The first characters of the keywords of both tables, for LexNext: worked out again when either
  // table changed. Taken once for a run of tokens, during which the tables stay as they are.
  const TSet256& KeywordStarts() const;
  // LexToken for callers that know this type: a character that starts no token rule and no keyword
  // (spaces, commas, line ends) is taken right here, and only the others cost a call.
  // The blocks, when given, are those of the caller's run.
  uint8_t LexNext(TEdStream& stream, TTokenRec& token, TLexState& state, const TSet256& keywordStarts,
                  TStackKeep* keep = nullptr, TRTStack::TBlocks* blocks = nullptr) const {
    if (!stream.Eof() && Plain(static_cast<uint8_t>(stream.Peek()), state, keywordStarts)) {
      stream.Next();
      token.Length = 1;
      token.KeywordCase = 0;
      return 0;
    }
    return Lex(stream, token, state, keep, blocks);
  }
  // The characters that end a run of plain text in the state (whose table is chosen): those that
  // start a token rule or a keyword of either table valid in its states. Any other character is
  // plain text of its own there (fsText), and leaves the state as it is. And by character, the keyword the
  // lexer takes for it whatever follows (punctuation such as "{" or ";"), or none.
  void PlainStopsIn(const TLexState& state, TPlainStopsEntry& entry) const;
  // How a token that starts with the character is read straight from a line's text in the entry's
  // state (TFastStart), worked out the first time it is asked for.
  const TFastStart& FastStartIn(const TPlainStopsEntry& entry, uint8_t c) const;
  // The token at text[offset] in the state of the entry, read straight from the node's text (its
  // first limit characters) when the entry knows how, the token ends before the node's end and leaves
  // the state set and the stack as they are: its kind (0 for a character of plain text), length and
  // keyword case, as the lexer would answer. False when the lexer has to read it. What the token does
  // to the rest of the state (a continuation it starts) is applied (base: the position of the text).
  bool LexFast(const TPlainStopsEntry& entry, TPlainStops& run, const char* text, int32_t offset, int32_t limit,
               int32_t base, TLexState& state, uint8_t& kind, int32_t& length, uint8_t& keywordCase) const;
  // What a token of the scheme's kind, ending at end, does to the state: its stack, its state set and
  // the continuation it starts. False, the state as it was, when the kind is not valid in the states:
  // its first character is then plain text.
  bool ApplyKind(uint8_t kind, int32_t end, TLexState& state, TStackKeep* keep, TRTStack::TBlocks* blocks) const;
  // What the look ahead of a switch (built-in handler 14) answers from text[at], read no further
  // than the limit: 1 yes, 2 no, 0 when the text beyond the limit would decide.
  static uint8_t RuleAheadWithin(const char* text, int32_t at, int32_t limit);
  // The character starts no token rule and no keyword in the state (whose table is chosen): it is
  // plain text of its own, and the state stays as it is.
  bool Plain(uint8_t c, const TLexState& state, const TSet256& keywordStarts) const {
    const TTokenRules* rules = RulesOf(state);
    return rules && !(*rules)[c] && !keywordStarts.Has(c);
  }
  using TTokenRules = std::array<std::unique_ptr<TTokenRule>, 256>;
  // The token rules by first character in the state; none while its table is not chosen.
  const TTokenRules* RulesOf(const TLexState& state) const {
    if (state.Table == -2) return nullptr;
    return state.Table >= 0 ? &tables_.StateTables[static_cast<size_t>(state.Table)]->Rules : &tables_.DefaultTable;
  }

  // Frees every table; the state back to {0}; the settings to their defaults.
  void Clear();

  TSchemeTables& Tables() { return tables_; }
  const TSchemeTables& Tables() const { return tables_; }
  TCompressor& Compressor() { return compressor_; }
  // The editor settings of the language, handed to the memos; their keyword table is matched
  // after the scheme's own keywords.
  TSM_Settings& Settings() { return *settings_; }
  const TSM_Settings& Settings() const { return *settings_; }

  // The run state of NextToken, StartLine and ContinueLine.
  const TLexState& RunState() const { return run_; }
  const TSet256& CurrentStates() const { return run_.States; }
  void SetCurrentStates(const TSet256& states);
  TSet256 FirstGlobalSet() const { return tables_.FirstGlobal; }
  bool InContinuation() const { return run_.InContinuation; }
  uint8_t LastContinuedToken() const { return run_.LastContinued; }
  int32_t ContinuationEnd() const { return run_.ContinuationEnd; }
  bool TriggerPending() const { return run_.TriggerPending; }
  bool CaseSensitive() const { return caseSensitive_; }
  // Raises Exception "Invalid trigger token" when the kind has no trigger table.
  TTriggerTable Trigger(uint8_t kind) const;
  // Sets the current states from the trigger table of the kind, when it maps the character.
  void ApplyTrigger(uint8_t kind, char c);
  void ApplyTrigger(uint8_t kind, char c, TLexState& state) const;

  // Reads the script file named by Script, when it exists. Nothing compiles scripts in this
  // program: the scheme comes from the stored image alone. Then the clients are updated.
  void ReReadScript();

  // The editors that use this parser (each also a client of its settings). A client that is
  // destroyed leaves the list by itself.
  void AddClient(TParserClient* client);
  void RemoveClient(TParserClient* client);
  size_t ClientCount() const { return clients_.Count(); }

  // The stored scheme: version word, image size, packed image. Reading an image older than the
  // oldest known version loads nothing and reports the version error.
  void WriteScheme(TStream& stream) const;
  void ReadScheme(TStream& stream);
  // Copies another parser's scheme through a stored image; any other source raises ESourceMemo.
  void Assign(const TObject& source);

protected:
  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void UpdateClients();

private:
  using THandler = bool (TSourceMemoParser::*)(TEdStream&, int32_t&) const;
  static const std::array<THandler, 15> kHandlers;

  // LexToken, keeping the stack as it was when the token changes it and keep is given.
  uint8_t Lex(TEdStream& s, TTokenRec& token, TLexState& state, TStackKeep* keep, TRTStack::TBlocks* blocks) const;
  bool ApplyKindInline(uint8_t kind, int32_t end, TLexState& state, TStackKeep* keep, TRTStack::TBlocks* blocks) const;
  // A token of the kind leaves the state set and the stack as they are (it may start a continuation).
  bool KeepsStateAndStack(uint8_t kind) const;
  // Sets the state set and chooses the token table for it.
  void SetStates(TLexState& state, const TSet256& states) const;
  int16_t SelectStateTable(const TSet256& states) const;
  // A step's state set and table: the set a token of the info leaves from the given one, where it
  // changes it.
  void SetStepStates(TStateStep& step, const TSet256& from, const TTokenInfo& info) const;
  // A handler by number; an id outside the table never matches.
  bool CallHandler(const TCharMatch& m, int number, TEdStream& s, int32_t& len, uint8_t* kind) const;
  bool CallHandler(uint8_t handlerKind, int32_t id, int number, TEdStream& s, int32_t& len, uint8_t* kind) const;
  bool Continue(const TCharMatch& m, bool endRule, TEdStream& s, int32_t& len) const;
  bool TestTerminator(const TTokenTerminator& t, TEdStream& s, int32_t& len) const;
  bool Extend(const TCharMatch& m, const TTokenTerminator& t, bool endRule, TEdStream& s, int32_t& len) const;

  bool HSingleQuoteBody(TEdStream& s, int32_t& len) const;
  bool HUrl(TEdStream& s, int32_t& len) const;
  bool HLineRest(TEdStream& s, int32_t& len) const;
  bool HIdentifier(TEdStream& s, int32_t& len) const;
  bool HNumber(TEdStream& s, int32_t& len) const;
  bool HSingleQuoted(TEdStream& s, int32_t& len) const;
  bool HDoubleQuotedEsc(TEdStream& s, int32_t& len) const;
  bool HSingleQuotedEsc(TEdStream& s, int32_t& len) const;
  bool HSignedNumber(TEdStream& s, int32_t& len) const;
  bool HDigits(TEdStream& s, int32_t& len) const;
  bool HEmail(TEdStream& s, int32_t& len) const;
  bool HDoubleQuoted(TEdStream& s, int32_t& len) const;
  bool HToCommentClose(TEdStream& s, int32_t& len) const;
  bool HRuleAhead(TEdStream& s, int32_t& len) const;
  bool HQuotedEsc(TEdStream& s, int32_t& len, char quote) const;
  // The switch of the table (kExtraSwitch) that is tried at the character in the states; none.
  const TExtraRule* SwitchAt(int16_t table, const TSet256& states, uint8_t c) const;
  // Tries the switch at the stream's position (which it leaves there) and takes its step of the
  // state set; true when the set changed.
  bool TakeSwitch(const TExtraRule& rule, TEdStream& s, TLexState& state) const;

  TSchemeTables tables_;
  std::unique_ptr<TSM_Settings> settings_;
  TClientList<TParserClient> clients_;
  // The memo NextToken was given last (told when it goes), and it as a client when it is one.
  [[gnu::noinline]] void NoteMemo(TComponent* memo);
  TComponent* lastMemo_ = nullptr;
  TParserClient* lastClient_ = nullptr;
  mutable TCompressor compressor_;  // borrowed by every write and read of the scheme
  bool caseSensitive_ = false;
  TLexState run_;  // the run state of the single-caller operations
  struct TKeywordStartsCache {
    uint64_t Scheme = 0, Settings = 0;  // the generations of the tables it was worked out from
    TSet256 Starts;
  };
  mutable TKeywordStartsCache keywordStarts_;
};

// A keyword whose table asks for a case: where it stands and the case (TKeywordCase).
using TKeywordCaseSink = std::function<void(int32_t start, int32_t length, uint8_t mode)>;

// The token sinks below are any callable taking (uint8_t kind, int32_t start, int32_t length): it is
// called once a token, so it is taken as it is and called directly, not through a std::function.

// Lexes a whole document from its start in state 0, carrying the state from line to line, and hands
// every token (kind, start, length) to the callback.
template <class TSink>
void LexDocument(const TCustomSourceMemoParser& parser, const TTextStore& store, TSink&& onToken) {
  TEdStream stream(store, store.FirstNode(), 0, 0);
  TLexState state = parser.StartState(0);
  TTokenRec token;
  const TSourceMemoParser* known = parser.AsSourceMemoParser();
  const TSet256* starts = known ? &known->KeywordStarts() : nullptr;
  TRTStack::TBlocks blocks;
  while (!stream.Eof()) {
    const int32_t start = stream.GetPosition();
    const TLineNode* node = stream.Node();
    const uint8_t kind =
        known ? known->LexNext(stream, token, state, *starts, nullptr, &blocks) : parser.LexToken(stream, token, state);
    if (token.Length <= 0) break;
    onToken(kind, start, token.Length);
    if (stream.Node() != node) parser.NextLine(state);
  }
}

// How a token that starts with a character is read in a state, when it can be read straight from
// the line's text, without the lexer's walk over the stream.
enum : uint8_t {
  fsUnknown = 0,  // not worked out yet (FastStartIn)
  fsLexer,      // the lexer reads it
  fsText,       // plain text of its own: no token rule and no keyword starts with it (not a stop)
  fsPlain,      // no keyword matched and no rule applies: the character is plain text
  fsRule,       // the rule of the character: it, then the characters of its run set, up to one of its end set
  fsDigits,     // the numbers' rule: a run of digits
  fsQuoted,     // a string's rule: up to its closing quote (Sets holds it) or the line end, escapes taken
  fsWalk,       // the keyword walks (the scheme's, then the settings'), then Rule as above when none matched
  fsStep,       // punctuation that leaves the stack as it is: its step of the state, by index (Sets)
  fsSwitch,     // the state's switch, a look at the statement ahead (RuleAheadWithin): its steps of
                // the state by index, Sets when it answers yes, Rule when no; the token follows
};
// All zero (TFastStart()): not worked out yet. (No member initializers: a run's table of entries is
// made on the stack for every re-scan, and filled only as state sets are met.)
struct TFastStart {
  uint8_t How;
  uint8_t Rule;      // with fsWalk: how the character's rule is read when no keyword matched
  uint8_t Kind;      // the rule's kind
  uint8_t Sets;      // the rule's run and end sets, by index
  bool Scheme, Settings;  // which walks may match
};
// A token run on over groups of characters up to a terminator of one group, looked at only: it takes
// the characters of the run (in the match group, outside the terminator's) and ends before a
// character of the end (the terminator's, not taken) or at the end of the text; any other character
// fails it. By character, a byte a look-up: kInRun, kAtEnd.
struct TRunSets {
  static constexpr uint8_t kInRun = 1, kAtEnd = 2, kInMatch = 4;
  std::array<uint8_t, 256> Of{};
  // An end rule's terminator may be taken, and of up to four groups (a comment's "*/"): a character
  // of End (its first group) where the others follow ends the token, taking them; elsewhere it is
  // taken as one of the match group's (kInMatch) or fails the token.
  bool Taken = false;
  uint8_t Count = 1;
  std::array<TSet256, 3> Rest{};
  int MatchGroup = -1, EndGroup = -1;  // a rule's groups, which the sets are made of
};

// What a token of punctuation that leaves the stack as it is does to the state: whether it is valid
// there (else its character is plain text), and its new set and table (when it changes them).
struct TStateStep {
  TSet256 States;
  int16_t Table = -1;
  bool Valid = false, Changes = false, ClearsTrigger = false;
  // The entry of the set it leaves, as last found, while that entry still holds the set (its serial).
  mutable TPlainStopsEntry* Next = nullptr;
  mutable uint32_t NextSerial = 0;
};

// The plain-run stops of a state set, and how the tokens that start there are read (see PlainStopsIn;
// the ways of reading them are worked out as the characters are met, FastStartIn).
struct TPlainStopsEntry {
  TSet256 States;
  int16_t Table = -2;
  uint32_t Serial = 0;  // changes whenever the entry is given to another set
  std::array<const TKeywordEnd*, 256> Wholes;
  mutable std::array<TFastStart, 256> Fast;
  mutable std::vector<TRunSets> Sets;
  mutable std::vector<TStateStep> Steps;
};

// The plain-run stops of the state sets met in a run of lexing (the tables staying as they are
// meanwhile), worked out when a set is first met: lines lexed in a row meet the same few sets. And
// the run and end sets of the end rules of the keywords met.
class TPlainStops {
 public:
  using TEntry = TPlainStopsEntry;
  const TEntry& For(const TSourceMemoParser& parser, const TLexState& state) {
    if (last_ && last_->Table == state.Table && last_->States == state.States) return *last_;
    for (int i = 0; i < count_; ++i)
      if (entries_[i]->Table == state.Table && entries_[i]->States == state.States) return *(last_ = entries_[i].get());
    if (!entries_[next_]) entries_[next_] = std::make_unique<TEntry>();
    TEntry& e = *entries_[next_];
    next_ = (next_ + 1) % kSize;
    if (count_ < kSize) ++count_;
    e.States = state.States;
    e.Table = state.Table;
    e.Serial = ++serial_;
    parser.PlainStopsIn(state, e);
    return *(last_ = &e);
  }
  // The entry of the state a step of punctuation left (the state given): the one the step found
  // before while it still holds that set, without comparing sets.
  // (Finding it may give the step's own entry to another set: the step is looked up again after.)
  const TEntry& AfterStep(const TSourceMemoParser& parser, const TEntry& from, uint8_t stepIndex,
                          const TLexState& state) {
    const TStateStep& step = from.Steps[stepIndex];
    if (step.Next && step.Next->Serial == step.NextSerial) return *(last_ = step.Next);
    const uint32_t fromSerial = from.Serial;
    const TEntry& found = For(parser, state);
    if (from.Serial == fromSerial) {
      from.Steps[stepIndex].Next = last_;
      from.Steps[stepIndex].NextSerial = found.Serial;
    }
    return found;
  }
  // The end rule of a keyword's kind read over groups: its run and end sets, or none when the lexer
  // has to extend the keyword (a handler, a terminator of several characters or one that is taken).
  const TRunSets* EndRuleOf(const TSourceMemoParser& parser, uint8_t kind);

 private:
  static constexpr int kSize = 16;
  // Made as sets are met (an entry holds kilobytes of tables, and a sheet meets about ten sets).
  std::array<std::unique_ptr<TEntry>, kSize> entries_;
  TEntry* last_ = nullptr;
  int count_ = 0, next_ = 0;
  uint32_t serial_ = 0;
  std::array<int16_t, 256> endRules_ = MakeUnknown();  // by kind: -2 not worked out, -1 none, else in endSets_
  std::vector<TRunSets> endSets_;
  static std::array<int16_t, 256> MakeUnknown() {
    std::array<int16_t, 256> a;
    a.fill(-2);
    return a;
  }
};

// The last token that ran on over a line end, kept by a caller that lexes line after line over a
// text that does not change meanwhile (a re-scan). The lines it runs into take it from here instead
// of lexing it again from its start: a comment left open in a line of megabytes, cut into rows,
// would otherwise be read again to its end for every row.
struct TLongToken {
  int32_t Start = -1;   // where it begins; -1: none kept
  TLexState Before;     // the state it was lexed in (no ResumeBack)
  TLexState After;      // the state the lexer left after it
  int32_t Length = 0;
  uint8_t Kind = 0;
  uint8_t KeywordCase = 0;
  void Clear() {
    Start = -1;
    Before = After = TLexState();  // lets go of the stack entries
  }
};

// Lexes one line node that starts at nodeStart, beginning in the state at its start (a token that
// runs on from an earlier line is lexed again from where it began). Every token that touches the
// line is handed to the callback with its real start; the state is left as it is at the start of
// the next line, so a re-scan can resume at any line. A caller that lexes many lines in a row passes the stack
// blocks of its run (without them the line is a run of its own), and may pass a TLongToken kept from
// line to line (cleared whenever the text changes), and the plain-run stops of its run (without
// them a run of plain text ends at any character that starts a keyword in some state). A caller that
// asks (reach) learns how far the lexing read: the furthest position the stream was at (TEdStream::
// Furthest), raised, never lowered. The lexer may look past a token's end (a keyword tried on a longer
// word, a terminator), so a line's tokens can depend on text of the lines after it.
template <class TSink>
void LexLineIn(const TCustomSourceMemoParser& parser, const TTextStore& store, const TLineNode* node,
               int32_t nodeStart, TLexState& state, TSink&& onToken,
               const TKeywordCaseSink* onKeywordCase = nullptr, TRTStack::TBlocks* blocks = nullptr,
               TLongToken* longToken = nullptr, TPlainStops* plainStopsOfRun = nullptr, int32_t* reach = nullptr) {
  if (!node) return;
  const int32_t lineEnd = nodeStart + node->Length;
  const int32_t from = nodeStart - state.ResumeBack > 0 ? nodeStart - state.ResumeBack : 0;
  state.ResumeBack = 0;
  // On the line itself, stepping back over the lines a token runs on from.
  TEdStream stream(store, node, 0, nodeStart);
  struct TReachTold {
    const TEdStream& stream;
    int32_t* reach;
    ~TReachTold() {
      if (reach && stream.Furthest() > *reach) *reach = stream.Furthest();
    }
  } const told{stream, reach};
  TTokenRec token;
  const TSourceMemoParser* known = parser.AsSourceMemoParser();
  if (known && longToken && from < nodeStart && longToken->Start == from && longToken->Before == state) {
    // The token this line resumes is the one kept: taken as it was lexed, without a walk back to
    // its start (which lies rows back: as many rows as the token is long).
    onToken(longToken->Kind, from, longToken->Length);
    if (onKeywordCase && longToken->KeywordCase != 0) (*onKeywordCase)(from, longToken->Length, longToken->KeywordCase);
    if (from + longToken->Length > lineEnd) {
      TLexState resume = longToken->Before;
      resume.ResumeBack = lineEnd - from;
      state = std::move(resume);
      return;
    }
    // It ends on this line, having begun on another.
    state = longToken->After;
    stream.SetPosition(from + longToken->Length);
    parser.NextLine(state);
  } else if (from < nodeStart) {
    stream.SetPosition(from);
  }
  if (!known) {
    while (!stream.Eof() && stream.GetPosition() < lineEnd) {
      const int32_t start = stream.GetPosition();
      const TLineNode* at = stream.Node();
      const TLexState before = state;
      const uint8_t kind = parser.LexToken(stream, token, state);
      if (token.Length <= 0) break;
      onToken(kind, start, token.Length);
      if (onKeywordCase && token.KeywordCase != 0) (*onKeywordCase)(start, token.Length, token.KeywordCase);
      if (start + token.Length > lineEnd) {
        // The token runs on over the line end: the next line lexes it again from its start.
        TLexState resume = before;
        resume.ResumeBack = lineEnd - start;
        state = std::move(resume);
        return;
      }
      if (stream.Node() != at) parser.NextLine(state);
    }
    return;
  }
  // The first characters of the keywords, for the lexer and the runs of plain text without the
  // stops of a run: worked out when first needed (most lines of a re-scan never need them).
  const TSet256* starts = nullptr;
  TSet256 plainStops;  // a copy of its own: the sink may write bytes anywhere
  const auto keywordStarts = [&]() -> const TSet256& {
    if (!starts) {
      starts = &known->KeywordStarts();
      plainStops = *starts;
    }
    return *starts;
  };
  TRTStack::TBlocks own;
  if (!blocks) blocks = &own;
  TStackKeep keep;
  // The stops of the state the lexer is in, fetched again only after a token that may have changed it.
  const TPlainStops::TEntry* inState = nullptr;
  while (!stream.Eof() && stream.GetPosition() < lineEnd) {
    const int32_t start = stream.GetPosition();
    const TLineNode* at = stream.Node();
    if (const auto* rules = known->RulesOf(state); at && rules) {
      // A run of plain text (spaces, commas, line ends: no token rule and no keyword starts with
      // them) changes no state: it is read straight from the node, a token a character as ever.
      if (plainStopsOfRun && !inState) inState = &plainStopsOfRun->For(*known, state);
      const auto isPlain = [&](char c) {
        const auto u = static_cast<uint8_t>(c);
        if (inState) return inState->Fast[u].How == fsText;
        keywordStarts();
        return !(*rules)[u] && !plainStops.Has(u);
      };
      const char* text = at->Text.get();
      int32_t offset = stream.NodeOffset();
      // The state goes on to the next line: its set stays, its table is chosen again.
      const auto nextLine = [&] {
        parser.NextLine(state);
        if (inState && inState->Table != state.Table) inState = nullptr;
      };
      // Steps the stream to the node's offset, at the position given; past the node's last
      // character, over the line end as the stream steps (the state going on to the next line).
      const auto moveTo = [&](int32_t to, int32_t position) {
        if (to < at->Length) {
          stream.MoveInNode(const_cast<TLineNode*>(at), to, position);
          return;
        }
        stream.MoveInNode(const_cast<TLineNode*>(at), to - 1, position - 1);
        stream.Next();
        if (stream.Node() != at) nextLine();
      };
      // (A state set's entry is only had through the run's stops: both are named for the compiler.)
      if (inState && plainStopsOfRun && at == node) {
        // The line's own node: read straight from its text for as long as its tokens are plain text,
        // punctuation, names, numbers and keywords that end within it (LexFast); the stream moves
        // once, where that ends. What is left to the lexer below is lexed there.
        const int32_t length = at->Length;
        int32_t o = offset;
        while (o < length) {
          const auto u = static_cast<uint8_t>(text[o]);
          const int32_t position = nodeStart + o;
          const TFastStart* ways = &inState->Fast[u];
          if (ways->How == fsUnknown) [[unlikely]]
            ways = &known->FastStartIn(*inState, u);
          const TFastStart& fast = *ways;
          if (fast.How == fsText) {
            // A run of plain text (spaces, commas, line ends: no token rule and no keyword starts
            // with them): it changes no state, and is a token a character as ever.
            do {
              onToken(uint8_t{0}, nodeStart + o, int32_t{1});
              ++o;
            } while (o < length && inState->Fast[static_cast<uint8_t>(text[o])].How == fsText);
            continue;
          }
          if (fast.How == fsSwitch) {
            // A switch decided from the line's own text (else the lexer decides it): the state set
            // takes its step, and the character is read again in the set it reached.
            const uint8_t answer = TSourceMemoParser::RuleAheadWithin(text, o, length);
            if (answer == 0) break;
            const uint8_t stepIndex = answer == 1 ? fast.Sets : fast.Rule;
            const TStateStep& step = inState->Steps[stepIndex];
            if (!step.Valid || !step.Changes) break;
            state.States = step.States;
            state.Table = step.Table;
            inState = &plainStopsOfRun->AfterStep(*known, *inState, stepIndex, state);
            continue;
          }
          if (const TKeywordEnd* whole = inState->Wholes[u]) {
            // Punctuation: a token of one character, which the lexer would take the same way, but
            // without its walk (nor the state kept before it: it cannot run on over the line end).
            bool valid;
            if (fast.How == fsStep) {
              // Its step worked out for the state set: the set and table it leaves, without the
              // walk over the token's record.
              const TStateStep& step = inState->Steps[fast.Sets];
              valid = step.Valid;
              if (step.ClearsTrigger) state.TriggerPending = false;
              if (step.Changes) {
                state.States = step.States;
                state.Table = step.Table;
                inState = &plainStopsOfRun->AfterStep(*known, *inState, fast.Sets, state);
              }
            } else {
              valid = known->ApplyKind(whole->Kind, position + 1, state, nullptr, blocks);
              inState = &plainStopsOfRun->For(*known, state);
            }
            if (valid) {
              onToken(whole->Kind, position, int32_t{1});
              if (onKeywordCase && whole->Case != 0) (*onKeywordCase)(position, int32_t{1}, whole->Case);
            } else {
              onToken(uint8_t{0}, position, int32_t{1});
            }
            ++o;
            continue;
          }
          uint8_t kind = 0, keywordCase = 0;
          int32_t taken = 0;
          if (!known->LexFast(*inState, *plainStopsOfRun, text, o, length, nodeStart, state, kind, taken,
                              keywordCase)) break;
          onToken(kind, position, taken);
          if (onKeywordCase && keywordCase != 0) (*onKeywordCase)(position, taken, keywordCase);
          o += taken;
        }
        if (o > offset) {
          moveTo(o, nodeStart + o);
          continue;
        }
      } else if (isPlain(text[offset])) {
        // The same runs of plain text in a node the line runs on from (or without the stops of a run).
        const int32_t end = std::min(at->Length, offset + (lineEnd - start));
        int32_t position = start;
        do {
          onToken(uint8_t{0}, position, int32_t{1});
          ++offset;
          ++position;
        } while (offset < end && isPlain(text[offset]));
        moveTo(offset, position);
        continue;
      }
    }
    // The state before the token, all but its stack, which the lexer keeps when the token changes it.
    const TSet256 states = state.States;
    const int32_t continuationEnd = state.ContinuationEnd;
    const uint8_t lastContinued = state.LastContinued;
    const bool inContinuation = state.InContinuation, triggerPending = state.TriggerPending;
    const int16_t table = state.Table;
    keep.Kept = false;
    const uint8_t kind = known->LexNext(stream, token, state, keywordStarts(), &keep, blocks);
    inState = nullptr;
    if (token.Length <= 0) break;
    onToken(kind, start, token.Length);
    if (onKeywordCase && token.KeywordCase != 0) (*onKeywordCase)(start, token.Length, token.KeywordCase);
    if (start + token.Length > lineEnd) {
      // The token runs on over the line end: the next line lexes it again from its start (or takes
      // it as kept).
      if (longToken) {
        longToken->After = state;
        longToken->Start = start;
        longToken->Length = token.Length;
        longToken->Kind = kind;
        longToken->KeywordCase = token.KeywordCase;
      }
      if (keep.Kept) state.Stack = std::move(keep.Stack);
      state.States = states;
      state.ContinuationEnd = continuationEnd;
      state.LastContinued = lastContinued;
      state.InContinuation = inContinuation;
      state.TriggerPending = triggerPending;
      state.Table = table;
      if (longToken) longToken->Before = state;
      state.ResumeBack = lineEnd - start;
      return;
    }
    if (stream.Node() != at) parser.NextLine(state);
  }
  return;
}

// The same with the state at the line's start given and the state at the next line's start returned.
template <class TSink>
TLexState LexLine(const TCustomSourceMemoParser& parser, const TTextStore& store, const TLineNode* node,
                  int32_t nodeStart, TLexState state, TSink&& onToken,
                  const TKeywordCaseSink* onKeywordCase = nullptr, TRTStack::TBlocks* blocks = nullptr,
                  TLongToken* longToken = nullptr, TPlainStops* plainStopsOfRun = nullptr) {
  LexLineIn(parser, store, node, nodeStart, state, std::forward<TSink>(onToken), onKeywordCase, blocks, longToken,
            plainStopsOfRun);
  return state;
}
