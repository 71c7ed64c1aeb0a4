// Edit masks without a window: parsing a mask, formatting a value into the masked text and back,
// validation, and what a keystroke, a deletion or a paste does to the text and the caret place.
// The in-place mask editor keeps its edit window in step with a TMaskEditor.
//
// A mask string has up to three fields separated by ";" (looked for among its last four
// characters only): the mask proper, the save-literals flag ("0": values leave the literals out)
// and the blank character shown in empty places ("_" by default).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the mask needs of the system: the date and time separators that "/" and ":" stand for, and
// the character classes of the code page. The defaults know the Western code page.
struct TMaskLocale {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  bool (*IsAlpha)(unsigned char c) = nullptr;
  bool (*IsAlphaNumeric)(unsigned char c) = nullptr;
  // A lead byte of a double-byte character; none in single-byte code pages.
  bool (*IsLeadByte)(unsigned char c) = nullptr;
  // The bytes of the character that starts with c: 1 for a single byte, 2 to 4 for the first byte of a
  // multi-byte character (a lead byte, or a UTF-8 start byte), 0 for a byte that only continues one.
  // Unset: 2 for a lead byte, else 1.
  int (*CharLength)(unsigned char c) = nullptr;
  // What a whole multi-byte character is: -1 not a character of the code page, 0 neither letter nor
  // digit, 1 a letter, 2 a digit. Unset: every one is a letter.
  int (*CharClass)(const std::string& ch) = nullptr;
  // The character in upper (or lower) case, or unchanged. Unset: unchanged.
  std::string (*ChangeCase)(const std::string& ch, bool upper) = nullptr;
  char (*ToUpper)(char c) = nullptr;
  char (*ToLower)(char c) = nullptr;
  // Half-width katakana count as letters.
  bool Japanese = false;
};
TMaskLocale DefaultMaskLocale();

enum class TMaskCharType {
  mcNone,            // a position past the end
  mcLiteral,         // shown as it is
  mcIntlLiteral,     // "/" and ":": the system's date and time separators
  mcDirective,       // "!", "<", ">", "\": take no place
  mcMask,            // a place that must be filled
  mcMaskOpt,         // a place that may stay blank
  mcFieldSeparator,  // ";" among the last four characters
  mcField            // the flag or the blank after a field separator
};

enum class TMaskCase { None, Upper, Lower };

class TEditMask {
public:
  explicit TEditMask(const std::string& editMask = "", const TMaskLocale& locale = DefaultMaskLocale());

  const std::string& Text() const { return mask_; }
  bool Empty() const { return mask_.empty(); }
  // Places of the text: every position of the mask proper but the directives.
  int MaxChars() const { return maxChars_; }
  bool SaveLiterals() const { return save_; }
  char Blank() const { return blank_; }
  // "!" in the mask: leading blanks are dropped and literals filled in from the end.
  bool Reverse() const { return reverse_; }
  const TMaskLocale& Locale() const { return locale_; }

  // The bytes of the character that starts with c (see TMaskLocale::CharLength).
  int CharLength(unsigned char c) const;
  // The characters of a text: where each starts and its bytes.
  std::vector<std::pair<size_t, int>> SplitChars(const std::string& text) const;
  // The type of the character at a position of the mask string (from 0).
  TMaskCharType CharType(int maskPos) const;
  // The mask position of a place, -1 at or past MaxChars.
  int MaskPos(int place) const;
  bool IsLiteralPlace(int place) const;
  // The character a literal place shows.
  char LiteralAt(int place) const;
  // The letter case the directives set at a place.
  TMaskCase CaseAt(int place) const;
  // The character as it goes into the place (case converted), or none when the place refuses it.
  // A literal place takes only its own literal.
  std::optional<char> Accept(int place, char ch) const;

  // The masked text of a value: literals in place, empty places blank.
  std::string Format(const std::string& value) const;
  // The value of a masked text: literals removed, trailing (reverse: leading) blanks dropped and
  // the other blanks made spaces; with SaveLiterals the literals are put back with spaces as blanks.
  std::string Value(const std::string& text) const;
  // The value without literals whatever the save flag says.
  std::string Unmasked(const std::string& text) const;
  // The unmasked text with the blanks kept (for telling an all-blank text).
  std::string StripLiterals(const std::string& text) const;
  // The first required place that is not filled, -1 when the text is valid. With raw set, blanks
  // count as filled.
  int Validate(const std::string& text, bool raw = false) const;

  // The next input place at or after place (literals skipped), at most MaxChars.
  int NextInputPlace(int place) const;
  // The previous input place before place; when there is none, the first input place from 0.
  int PrevInputPlace(int place) const;
  // The next literal after an input place and the place that follows it; -1 when none.
  int NextLiteralPlace(int place) const;

private:
  bool IsAlpha(unsigned char c) const;
  bool IsAlphaNumeric(unsigned char c) const;
  std::string FormatPlain(const std::string& value) const;
  std::string FormatSaved(const std::string& value) const;
  std::string mask_;
  TMaskLocale locale_;
  std::vector<TMaskCharType> types_;  // per position of the mask string
  std::vector<int> places_;           // mask position of each place
  int properEnd_ = 0;  // end of the mask proper in mask_
  int maxChars_ = 0;
  bool save_ = true;
  char blank_ = '_';
  bool reverse_ = false;
};

// The editing state of a masked text: the text, the selection [SelStart, SelEnd) and the logical
// caret place, with what the keys do to them. One character is selected at the caret as a rule, so
// that typing overwrites it.
class TMaskEditor {
public:
  explicit TMaskEditor(TEditMask mask) : mask_(std::move(mask)) {}
  const TEditMask& Mask() const { return mask_; }

  std::string Text;
  int SelStart = 0, SelEnd = 0;
  int CaretPos = 0;

  // Selects the one character at a place with the caret on its left (both at MaxChars past the end).
  void SetCursor(int place);
  // With an empty selection, selects the character at its start.
  void CheckCursor();

  enum class TTyped { Accepted, Jumped, Refused };
  // A typed character (not Backspace): overwrites the place at the caret and moves on. A character
  // a place refuses that is the next literal jumps past that literal.
  TTyped TypeChar(char ch, bool canModify);
  // A multi-byte character: its bytes go together into as many places of the same kind that take
  // letters or any character (from the place at the caret on); refused elsewhere. Never split.
  TTyped TypeMultiByte(const std::string& bytes, bool canModify);
  TTyped TypeDoubleByte(char lead, char trail, bool canModify) {
    return TypeMultiByte(std::string{lead, trail}, canModify);
  }
  // The places [start, end) of the character of the text that covers a place.
  void CharSpan(int place, int& start, int& end) const;
  // Delete and Backspace blank places (literals stay); false when nothing could change.
  bool DeleteKey(bool canModify);
  bool Backspace(bool canModify);
  void Left(bool shift);
  void Right(bool shift);
  void Home();
  void End();
  // Inserts text from the selection start place by place: refused characters become blanks, a
  // character equal to a literal is consumed there, any other is kept for the next place.
  void Paste(const std::string& text);
  // All places blank, literals kept.
  void Clear();

private:
  void BlankRange(int from, int to);
  // The selection is exactly the one character at its start.
  bool OneCharSelected() const;
  TEditMask mask_;
};
