// The highlighting parser: a non-visual component that cuts text into tokens line by line with the
// tables of a compiled scheme (keywords, per-state token rules, token end rules, state records).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "editor/Compressor.h"
#include "editor/EditorSettings.h"
#include "editor/Scheme.h"
#include "editor/TextStreams.h"

MV_DECLARE_EXCEPTION(ESourceMemoParserError, ESourceMemo);

// What the lexer hands back with a token kind: the number of characters it took.
struct TTokenRec {
  int32_t Length = 0;
};

using TCustomParseEvent =
    std::function<bool(TObject* Sender, int ParseID, TEdStream& IStream, int& kLength, int& kValue)>;
using TVersionErrorEvent =
    std::function<void(TObject* Sender, uint16_t VersionEncountered, uint16_t VersionExpected)>;

// A stack of state sets.
class TRTStack {
public:
  void Push(const TSet256& set) { items_.push_back(set); }
  // The empty set when nothing is on the stack.
  TSet256 Pop();
  bool Empty() const { return items_.empty(); }
  size_t Count() const { return items_.size(); }

private:
  std::vector<TSet256> items_;
};

// The parser the memo knows: next token, start a line in a state, modify properties.
class TCustomSourceMemoParser : public TComponent {
public:
  using TComponent::TComponent;
  TNotifyEvent OnModifyProperties;
  // Reads one token at the stream's position; the kind (0 = plain text) is returned and the token
  // record holds its length. Away from the end of the text the length is at least 1.
  virtual uint8_t NextToken(TComponent* memo, TEdStream& stream, TTokenRec& token) = 0;
  virtual void StartLine(int state) = 0;
  virtual bool ModifyProperties() = 0;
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

  uint8_t NextToken(TComponent* memo, TEdStream& stream, TTokenRec& token) override;
  void StartLine(int state) override;
  // Carries the state set over to the next line.
  void ContinueLine();
  bool ModifyProperties() override;

  // Frees every table; the state back to {0}; the settings to their defaults.
  void Clear();

  TSchemeTables& Tables() { return tables_; }
  const TSchemeTables& Tables() const { return tables_; }
  TCompressor& Compressor() { return compressor_; }
  // The editor settings of the language, handed to the memos; their keyword table is matched
  // after the scheme's own keywords.
  TSM_Settings& Settings() { return *settings_; }
  const TSM_Settings& Settings() const { return *settings_; }

  const TSet256& CurrentStates() const { return tables_.Keywords->CurrentStates; }
  void SetCurrentStates(const TSet256& states);
  TSet256 FirstGlobalSet() const { return tables_.FirstGlobal; }
  bool InContinuation() const { return inContinuation_; }
  uint8_t LastContinuedToken() const { return lastContinued_; }
  int32_t ContinuationEnd() const { return continuationEnd_; }
  bool TriggerPending() const { return triggerPending_; }
  bool CaseSensitive() const { return caseSensitive_; }
  // Raises Exception "Invalid trigger token" when the kind has no trigger table.
  TTriggerTable Trigger(uint8_t kind) const;
  // Sets the current states from the trigger table of the kind, when it maps the character.
  void ApplyTrigger(uint8_t kind, char c);

  // Reads the script file named by Script, when it exists. Nothing compiles scripts in this
  // program: the scheme comes from the stored image alone. Then the memos are updated.
  void ReReadScript();
  // Asks each memo to apply the settings again and re-scan; the memo control installs it.
  std::function<void(TComponent* memo)> OnUpdateMemo;

  // The memos that use this parser.
  void AddMemo(TComponent* memo);
  void RemoveMemo(TComponent* memo);
  const std::vector<TComponent*>& Memos() const { return memos_; }

  // The stored scheme: version word, image size, packed image. Reading an image older than the
  // oldest known version loads nothing and reports the version error.
  void WriteScheme(TStream& stream) const;
  void ReadScheme(TStream& stream);
  // Copies another parser's scheme through a stored image; any other source raises ESourceMemo.
  void Assign(const TObject& source);

protected:
  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  void UpdateMemos();

private:
  using THandler = bool (TSourceMemoParser::*)(TEdStream&, int32_t&);
  static const std::array<THandler, 14> kHandlers;

  void SelectStateTable();
  // A handler by number; an id outside the table never matches.
  bool CallHandler(const TCharMatch& m, int number, TEdStream& s, int32_t& len, uint8_t* kind);
  bool CallHandler(uint8_t handlerKind, int32_t id, int number, TEdStream& s, int32_t& len, uint8_t* kind);
  bool Continue(const TCharMatch& m, bool endRule, TEdStream& s, int32_t& len);
  bool TestTerminator(const TTokenTerminator& t, TEdStream& s, int32_t& len);
  bool Extend(const TCharMatch& m, const TTokenTerminator& t, bool endRule, TEdStream& s, int32_t& len);

  bool HSingleQuoteBody(TEdStream& s, int32_t& len);
  bool HUrl(TEdStream& s, int32_t& len);
  bool HLineRest(TEdStream& s, int32_t& len);
  bool HIdentifier(TEdStream& s, int32_t& len);
  bool HNumber(TEdStream& s, int32_t& len);
  bool HSingleQuoted(TEdStream& s, int32_t& len);
  bool HDoubleQuotedEsc(TEdStream& s, int32_t& len);
  bool HSingleQuotedEsc(TEdStream& s, int32_t& len);
  bool HSignedNumber(TEdStream& s, int32_t& len);
  bool HDigits(TEdStream& s, int32_t& len);
  bool HEmail(TEdStream& s, int32_t& len);
  bool HDoubleQuoted(TEdStream& s, int32_t& len);
  bool HToCommentClose(TEdStream& s, int32_t& len);
  bool HQuotedEsc(TEdStream& s, int32_t& len, char quote);

  TSchemeTables tables_;
  std::unique_ptr<TSM_Settings> settings_;
  int currentState_ = -1;  // lowest current state with a token table; -1: the default table
  uint8_t lastContinued_ = 0;
  int32_t continuationEnd_ = 0;
  bool inContinuation_ = false;
  bool endedInContinuation_ = false;
  std::vector<TComponent*> memos_;
  mutable TCompressor compressor_;  // borrowed by every write and read of the scheme
  bool caseSensitive_ = false;
  bool triggerPending_ = false;
  TRTStack stack_;
};

// Lexes a whole document from its start in state 0, carrying the state from line to line, and hands
// every token (kind, start, length) to the callback.
void LexDocument(TSourceMemoParser& parser, const TTextStore& store,
                 const std::function<void(uint8_t kind, int32_t start, int32_t length)>& onToken);
