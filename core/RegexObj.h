// The search object through which the style-sheet code searches text: a pattern searched as a
// regular expression (RegExpr.h) or as plain text with skip tables, forward or backward, with or
// without case, and helpers to escape text into a pattern and to delete every match.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "classlib/Object.h"
#include "core/RegExpr.h"

// Option bits.
constexpr uint8_t roGreedy = 1;         // simple repeats take as much as they can
constexpr uint8_t roCaseSensitive = 2;  // letters must match in case
constexpr uint8_t roPlainText = 4;      // the pattern is plain text
constexpr uint8_t roForward = 8;        // search forward (clear: backward)
constexpr uint8_t roWholeWords = 16;    // plain text: only hits that are whole words
constexpr uint8_t roDefault = roGreedy | roCaseSensitive | roForward;

class TrvxRegExpr : public TObject {
public:
  TrvxRegExpr();

  uint8_t Options() const { return options_; }
  // Changing the options out of plain-text mode compiles the current pattern.
  void SetOptions(uint8_t options);
  const std::string& Pattern() const { return pattern_; }
  // Stores the pattern and, outside plain-text mode, compiles it (errors are raised as
  // ERegExprError with their message). True when it compiled.
  bool SetPattern(const std::string& pattern);

  // Searches text, which ends at its first zero, from the 1-based position start. Returns the 1-based position of the match and
  // sets length to its length; below 1 when there is none (length then keeps its value). A pattern
  // whose search takes too long on this text raises ERegExprError (SearchTooComplex) rather than
  // leave the rest of the text unsearched: the caller tells the user.
  // The end of a long text (64 KB and more) is remembered for the next search in the same string
  // (same characters and length): such a text must not get a zero in place between two searches.
  int Search(const std::string& text, int start, int& length);
  // True when the whole text matches the pattern (regular-expression mode only; false in plain
  // mode). Unlike Search from position 1, every way of matching is tried until one covers all.
  bool MatchWhole(const std::string& text);
  // The same with a program compiled before by Compile, in this object's options: a caller that
  // matches many texts against many patterns compiles each pattern once.
  bool MatchWhole(const TREProgram& program, const std::string& text);
  // Compiles pattern into program (compile errors are raised as ERegExprError).
  static void Compile(const std::string& pattern, TREProgram& program);

  TREParser& Parser() { return *parser_; }

private:
  int PlainSearch(const std::string& text, int start);
  // Where the text ends for the matcher: its first zero, or its length.
  size_t TextEnd(const std::string& text);
  void BuildSkipTables();

  std::unique_ptr<TREParser> parser_;
  std::string plainUpper_, plainPattern_;
  bool tablesBuilt_ = false;
  uint8_t forwardSkip_[256] = {}, backwardSkip_[256] = {};
  uint8_t forwardSkipUpper_[256] = {}, backwardSkipUpper_[256] = {};
  uint8_t options_ = 0;
  std::string pattern_;
  // The text whose end was looked for last, and that end.
  const char* endText_ = nullptr;
  size_t endSize_ = 0, endAt_ = 0;
};

// The program's own search object.
class TkqRegexObj : public TrvxRegExpr {};

// A new search object with the options, then the pattern (compile errors are raised).
std::unique_ptr<TkqRegexObj> CreateRegexObj(const std::string& pattern, uint8_t options);
// Turns text into a pattern that matches it; a line break matches any line break.
void EscapeRegexText(std::string& text);
// Deletes every match of pattern from text; true when something was deleted.
bool DeleteAllMatches(std::string& text, const std::string& pattern, uint8_t options);
