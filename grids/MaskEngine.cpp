/*
 * Turns a mask string into a type for each of its positions and a list of places (the
 * non-directive positions of the mask proper), then uses that list to lay values into masked text,
 * read them back, validate, and step through places. The TEditMask constructor does all the
 * parsing, so every other method reads only types_, places_ and the flags it sets. TMaskEditor
 * edits its public Text, selection and caret in place units. Each edit goes through BlankRange and
 * then SetCursor, which widen to whole characters so a multi-byte character is blanked and
 * selected as one.
 */
#include "grids/MaskEngine.h"

#include <algorithm>

namespace {

// Letters of the Western code page: ASCII and the accented letters above 0xBF (not the multiply
// and divide signs), with the few letters of 0x80-0x9F.
bool WesternAlpha(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c >= 0xC0) return c != 0xD7 && c != 0xF7;
  switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
      return true;
    default:
      return false;
  }
}

bool WesternAlphaNumeric(unsigned char c) { return (c >= '0' && c <= '9') || WesternAlpha(c); }

char WesternUpper(char ch) {
  auto c = static_cast<unsigned char>(ch);
  // 'b' (0x62) minus 32 gives 'B'. The second range maps 0xE0-0xFE except 0xF7 down onto the
  // 0xC0-0xDE range that WesternLower maps back up, and 0xFF stays as it is.
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  return ch;
}

char WesternLower(char ch) {
  auto c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  return ch;
}

// With no lead bytes, every byte is one character unless a locale sets CharLength.
bool NoLeadBytes(unsigned char) { return false; }

bool IsMaskDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// CharLength, CharClass and ChangeCase stay null here, so each byte counts as one character
// through NoLeadBytes, and the separators keep the struct's "/" and ":".
TMaskLocale DefaultMaskLocale() {
  TMaskLocale l;
  l.IsAlpha = WesternAlpha;
  l.IsAlphaNumeric = WesternAlphaNumeric;
  l.IsLeadByte = NoLeadBytes;
  l.ToUpper = WesternUpper;
  l.ToLower = WesternLower;
  return l;
}

// ---- TEditMask ----

int TEditMask::CharLength(unsigned char c) const {
  // A set CharLength wins and may return 0 for a continuation byte; SplitChars and CharSpan raise
  // 0 to 1 so their walks still advance.
  if (locale_.CharLength) return locale_.CharLength(c);
  return locale_.IsLeadByte(c) ? 2 : 1;
}

TEditMask::TEditMask(const std::string& editMask, const TMaskLocale& locale) : mask_(editMask), locale_(locale) {
  // Only the five functions the mask cannot do without are filled in. CharLength, CharClass and
  // ChangeCase may stay null; their null fallbacks live in CharLength and TypeMultiByte.
  const TMaskLocale defaults = DefaultMaskLocale();
  if (!locale_.IsAlpha) locale_.IsAlpha = defaults.IsAlpha;
  if (!locale_.IsAlphaNumeric) locale_.IsAlphaNumeric = defaults.IsAlphaNumeric;
  if (!locale_.IsLeadByte) locale_.IsLeadByte = defaults.IsLeadByte;
  if (!locale_.ToUpper) locale_.ToUpper = defaults.ToUpper;
  if (!locale_.ToLower) locale_.ToLower = defaults.ToLower;

  const int n = static_cast<int>(mask_.size());
  // The mask proper ends at the first unescaped ";" among the last four characters.
  auto escaped = [&](int i) {
    // Counts the run of backslashes just before i, and an odd count escapes it: with two
    // backslashes before a ";" they pair up and the ";" still separates.
    int backslashes = 0;
    for (int j = i - 1; j >= 0 && mask_[static_cast<size_t>(j)] == '\\'; --j) ++backslashes;
    return backslashes % 2 == 1;
  };
  properEnd_ = n;
  // For "99/99;0;_" (n = 9) the scan covers positions 5-8, finds the ";" at 5, and properEnd_
  // becomes 5. A mask with no ";" there keeps properEnd_ = n and the defaults below.
  for (int i = std::max(0, n - 4); i < n; ++i)
    if (mask_[static_cast<size_t>(i)] == ';' && !escaped(i)) {
      properEnd_ = i;
      break;
    }
  if (properEnd_ < n) {
    // Field 2 is the save flag, field 3 the blank; either may be empty.
    std::string rest = mask_.substr(static_cast<size_t>(properEnd_) + 1);
    size_t sep = rest.find(';');
    std::string flag = rest.substr(0, sep);
    if (!flag.empty()) save_ = flag[0] != '0';
    if (sep != std::string::npos && sep + 1 < rest.size()) blank_ = rest[sep + 1];
  }

  // Positions after the mask proper start as mcField; the separators among them are retyped below.
  types_.assign(static_cast<size_t>(n), TMaskCharType::mcField);
  for (int i = 0; i < properEnd_; ++i) {
    const char c = mask_[static_cast<size_t>(i)];
    // Writes only inside the mask proper, so an escape or a multi-byte run at its end never
    // retypes the separator or the fields.
    auto set = [&](int at, TMaskCharType t) {
      if (at < properEnd_) types_[static_cast<size_t>(at)] = t;
    };
    // Every byte of a multi-byte character is a literal.
    const int length = CharLength(static_cast<unsigned char>(c));
    // A lead byte takes its following bytes with it as literals, cut at properEnd_. The --i undoes
    // the extra step so the loop's ++i lands on the next character. A lead byte that is the last
    // character of the mask proper goes to the switch instead.
    if (length > 1 && i + 1 < properEnd_) {
      for (int k = 0; k < length && i < properEnd_; ++k) set(i++, TMaskCharType::mcLiteral);
      --i;
      continue;
    }
    switch (c) {
      case '\\':
        set(i, TMaskCharType::mcDirective);
        if (i + 1 < properEnd_) {
          const int escaped = CharLength(static_cast<unsigned char>(mask_[static_cast<size_t>(i) + 1]));
          set(++i, TMaskCharType::mcLiteral);
          for (int k = 1; k < escaped && i + 1 < properEnd_; ++k) set(++i, TMaskCharType::mcLiteral);
        }
        break;
      case '!':
        // reverse_ holds for the whole mask wherever the "!" stands.
        reverse_ = true;
        set(i, TMaskCharType::mcDirective);
        break;
      case '<':
      case '>': set(i, TMaskCharType::mcDirective); break;
      case '/':
      case ':': set(i, TMaskCharType::mcIntlLiteral); break;
      case '0':
      case 'A':
      case 'C':
      case 'L': set(i, TMaskCharType::mcMask); break;
      case '#':
      case '9':
      case 'a':
      case 'c':
      case 'l': set(i, TMaskCharType::mcMaskOpt); break;
      default: set(i, TMaskCharType::mcLiteral); break;
    }
  }
  if (properEnd_ < n) types_[static_cast<size_t>(properEnd_)] = TMaskCharType::mcFieldSeparator;
  for (int i = properEnd_ + 1; i < n; ++i)
    if (mask_[static_cast<size_t>(i)] == ';') types_[static_cast<size_t>(i)] = TMaskCharType::mcFieldSeparator;
  // Because directives take no place, places_ maps each place to its mask position. For "\(999)"
  // the backslash is skipped, places_ is [1, 2, 3, 4, 5] and MaxChars is 5.
  for (int i = 0; i < properEnd_; ++i)
    if (types_[static_cast<size_t>(i)] != TMaskCharType::mcDirective) places_.push_back(i);
  maxChars_ = static_cast<int>(places_.size());
}

TMaskCharType TEditMask::CharType(int maskPos) const {
  // Out-of-range positions, including the -1 that MaskPos gives for a bad place, read as mcNone,
  // so IsLiteralPlace is false past the last place.
  if (maskPos < 0 || maskPos >= static_cast<int>(types_.size())) return TMaskCharType::mcNone;
  return types_[static_cast<size_t>(maskPos)];
}

int TEditMask::MaskPos(int place) const {
  if (place < 0 || place >= maxChars_) return -1;
  return places_[static_cast<size_t>(place)];
}

bool TEditMask::IsLiteralPlace(int place) const {
  TMaskCharType t = CharType(MaskPos(place));
  return t == TMaskCharType::mcLiteral || t == TMaskCharType::mcIntlLiteral;
}

char TEditMask::LiteralAt(int place) const {
  const int pos = MaskPos(place);
  if (pos < 0) return '\0';
  const char c = mask_[static_cast<size_t>(pos)];
  // Only "/" and ":" are ever typed mcIntlLiteral, so anything other than "/" here is ":".
  if (CharType(pos) == TMaskCharType::mcIntlLiteral) return c == '/' ? locale_.DateSeparator : locale_.TimeSeparator;
  return c;
}

TMaskCase TEditMask::CaseAt(int place) const {
  const int pos = MaskPos(place);
  TMaskCase result = TMaskCase::None;
  // Only directives before the place's position count, and the last "<" or ">" wins; a ">" right
  // after a "<" directive resets to None. For ">L<L", place 0 is Upper and place 1 is Lower. An
  // escaped "<" is a literal, so it neither sets a case nor pairs. A bad place gives position -1
  // and None.
  for (int i = 0; i < pos; ++i) {
    if (CharType(i) != TMaskCharType::mcDirective) continue;
    const char c = mask_[static_cast<size_t>(i)];
    if (c == '<') result = TMaskCase::Lower;
    else if (c == '>')
      result = (i > 0 && mask_[static_cast<size_t>(i) - 1] == '<' && CharType(i - 1) == TMaskCharType::mcDirective)
                   ? TMaskCase::None
                   : TMaskCase::Upper;
  }
  return result;
}

bool TEditMask::IsAlpha(unsigned char c) const {
  // With Japanese set, bytes 0xA1-0xDF count as letters before the locale function is asked.
  if (locale_.Japanese && c >= 0xA1 && c <= 0xDF) return true;
  return locale_.IsAlpha(c);
}

bool TEditMask::IsAlphaNumeric(unsigned char c) const {
  if (locale_.Japanese && c >= 0xA1 && c <= 0xDF) return true;
  return locale_.IsAlphaNumeric(c);
}

std::optional<char> TEditMask::Accept(int place, char ch) const {
  const int pos = MaskPos(place);
  if (pos < 0) return std::nullopt;
  // A literal place takes only the character it shows after separator substitution, so with a "."
  // date separator, typing "/" there is refused.
  if (IsLiteralPlace(place)) {
    if (ch == LiteralAt(place)) return ch;
    return std::nullopt;
  }
  const auto uc = static_cast<unsigned char>(ch);
  // Bytes of multi-byte characters are not typed into places one by one.
  if (CharLength(uc) != 1) return std::nullopt;
  auto convert = [&](char c) {
    // Under Japanese, bytes 0xA1-0xDF keep their value whatever the case directive.
    if (locale_.Japanese && static_cast<unsigned char>(c) >= 0xA1 && static_cast<unsigned char>(c) <= 0xDF) return c;
    switch (CaseAt(place)) {
      case TMaskCase::Upper: return locale_.ToUpper(c);
      case TMaskCase::Lower: return locale_.ToLower(c);
      default: return c;
    }
  };
  // Literal places returned above, so the mask character here is one of 0 9 # L l A a C c.
  switch (mask_[static_cast<size_t>(pos)]) {
    case '0':
    case '9':
      if (IsMaskDigit(ch)) return ch;
      break;
    case '#':
      // "#" also takes a space, the blank, "+" and "-"; with the default blank, "_" is accepted as
      // typed.
      if (IsMaskDigit(ch) || ch == ' ' || ch == blank_ || ch == '+' || ch == '-') return ch;
      break;
    case 'L':
    case 'l':
      if (IsAlpha(uc)) return convert(ch);
      break;
    case 'A':
    case 'a':
      // Digits go in unconverted; only letters follow the case directive.
      if (IsAlphaNumeric(uc)) return IsAlpha(uc) ? convert(ch) : ch;
      break;
    case 'C':
    case 'c':
      // Any byte from 32 up is accepted, high bytes included through the unsigned cast; control
      // characters are refused.
      if (uc >= 32) return IsAlpha(uc) ? convert(ch) : ch;
      break;
    default: break;
  }
  return std::nullopt;
}

std::vector<std::pair<size_t, int>> TEditMask::SplitChars(const std::string& text) const {
  std::vector<std::pair<size_t, int>> chars;
  for (size_t i = 0; i < text.size();) {
    // A continuation byte (length 0) counts as a one-byte character. A character whose length
    // would run past the end is cut to one byte: in a 3-byte text whose last byte claims 2, the
    // last pair is (2, 1).
    int n = std::max(1, CharLength(static_cast<unsigned char>(text[i])));
    if (i + static_cast<size_t>(n) > text.size()) n = 1;
    chars.emplace_back(i, n);
    i += static_cast<size_t>(n);
  }
  return chars;
}

std::string TEditMask::FormatPlain(const std::string& value) const {
  // Every place starts blank. The value holds no literals, so literal places are written from the
  // mask, and value characters left when places run out are dropped.
  std::string out(static_cast<size_t>(maxChars_), blank_);
  // The value goes in character by character; one of several bytes that does not fit before the
  // next literal leaves the places there blank and goes on after the literal, never cut by it.
  const std::vector<std::pair<size_t, int>> chars = SplitChars(value);
  // Counts up to n input places from "from" in direction step, stopping at a literal or an end.
  // With input places 0-1 and a literal at 2, a 2-byte character at place 1 gets k = 1, so place 1
  // stays blank and the character goes to place 3.
  auto room = [&](int from, int step, int n) {
    int k = 0;
    for (int q = from; k < n && q >= 0 && q < maxChars_ && !IsLiteralPlace(q); q += step) ++k;
    return k == n;
  };
  if (!reverse_) {
    size_t c = 0;
    for (int p = 0; p < maxChars_;) {
      if (IsLiteralPlace(p)) {
        out[static_cast<size_t>(p)] = LiteralAt(p);
        ++p;
        continue;
      }
      if (c >= chars.size()) {
        ++p;
        continue;
      }
      const auto [at, n] = chars[c];
      if (!room(p, 1, n)) {
        ++p;
        continue;
      }
      out.replace(static_cast<size_t>(p), static_cast<size_t>(n), value, at, static_cast<size_t>(n));
      p += n;
      ++c;
    }
  } else {
    // Reverse fills from the last place with the value's last character, so a short value ends at
    // the right: for "!999" the value "7" gives "__7".
    int c = static_cast<int>(chars.size()) - 1;
    for (int p = maxChars_ - 1; p >= 0;) {
      if (IsLiteralPlace(p)) {
        out[static_cast<size_t>(p)] = LiteralAt(p);
        --p;
        continue;
      }
      if (c < 0) {
        --p;
        continue;
      }
      const auto [at, n] = chars[static_cast<size_t>(c)];
      if (!room(p, -1, n)) {
        --p;
        continue;
      }
      // Going backwards the character ends at p, so its n bytes start at p - n + 1.
      out.replace(static_cast<size_t>(p - n + 1), static_cast<size_t>(n), value, at, static_cast<size_t>(n));
      p -= n;
      --c;
    }
  }
  return out;
}

// With saved literals the value holds them too. Each run of input places takes the value's text up
// to the next occurrence of the literal after the run, padded or cut to the run's width. For
// "99/99" and value "1/23", the first run gets "1", the "/" is matched at index 1, and the second
// run gets "23", giving "1_/23" ("_1/23" reversed).
std::string TEditMask::FormatSaved(const std::string& value) const {
  std::string out(static_cast<size_t>(maxChars_), blank_);
  size_t v = 0;
  int p = 0;
  while (p < maxChars_) {
    if (IsLiteralPlace(p)) {
      const char lit = LiteralAt(p);
      // A literal missing from the value leaves v where it is, and the literal is still written to
      // its place.
      size_t found = value.find(lit, v);
      if (found != std::string::npos) v = found + 1;
      out[static_cast<size_t>(p++)] = lit;
      continue;
    }
    int runEnd = p;
    while (runEnd < maxChars_ && !IsLiteralPlace(runEnd)) ++runEnd;
    const size_t width = static_cast<size_t>(runEnd - p);
    size_t pieceEnd = value.size();
    if (runEnd < maxChars_) {
      // If that literal is not in the rest of the value, the run takes all that remains and is cut
      // to its width below.
      size_t found = value.find(LiteralAt(runEnd), v);
      if (found != std::string::npos) pieceEnd = found;
    }
    std::string piece = v < pieceEnd ? value.substr(v, pieceEnd - v) : std::string();
    v = std::max(v, pieceEnd);
    if (piece.size() > width) {
      // Cut at a character's edge: a multi-byte character that does not fit whole is left out.
      size_t keep = 0;
      const std::vector<std::pair<size_t, int>> chars = SplitChars(piece);
      if (!reverse_) {
        // Forward keeps the longest prefix of whole characters that fits, reverse the longest
        // suffix: "12345" in a width of 3 becomes "123", or "345" reversed.
        for (const auto& [at, n] : chars)
          if (at + static_cast<size_t>(n) <= width) keep = at + static_cast<size_t>(n);
        piece.erase(keep);
      } else {
        for (auto it = chars.rbegin(); it != chars.rend(); ++it)
          if (piece.size() - it->first <= width) keep = piece.size() - it->first;
        piece.erase(0, piece.size() - keep);
      }
    }
    if (reverse_) piece.insert(0, width - piece.size(), blank_);
    else piece.append(width - piece.size(), blank_);
    std::copy(piece.begin(), piece.end(), out.begin() + p);
    p = runEnd;
  }
  // Spaces in input places turn into the blank so they read as empty places; a literal space is
  // kept.
  for (int q = 0; q < maxChars_; ++q)
    if (!IsLiteralPlace(q) && out[static_cast<size_t>(q)] == ' ') out[static_cast<size_t>(q)] = blank_;
  return out;
}

std::string TEditMask::Format(const std::string& value) const {
  // An empty mask passes the value through; otherwise the save flag says whether the value carries
  // literals.
  if (Empty()) return value;
  return save_ ? FormatSaved(value) : FormatPlain(value);
}

std::string TEditMask::StripLiterals(const std::string& text) const {
  std::string out;
  // Works by place index, one byte per place; bytes past MaxChars are kept as they are.
  for (int p = 0; p < static_cast<int>(text.size()); ++p)
    if (p >= maxChars_ || !IsLiteralPlace(p)) out += text[static_cast<size_t>(p)];
  return out;
}

std::string TEditMask::Value(const std::string& text) const {
  if (Empty()) return text;
  // For "99/99" and "1_/23", Unmasked gives "1 23". With the save flag, FormatPlain on a copy
  // whose blank is a space puts the literal back, giving "1 /23".
  std::string s = Unmasked(text);
  if (!save_) return s;
  // The literals go back in, with spaces for the empty places.
  TEditMask spaced(*this);
  spaced.blank_ = ' ';
  return spaced.FormatPlain(s);
}

std::string TEditMask::Unmasked(const std::string& text) const {
  if (Empty()) return text;
  std::string s = StripLiterals(text);
  if (reverse_) {
    // Reverse drops leading blanks, forward drops trailing ones. An all-blank text becomes empty
    // either way, and blanks left inside become spaces.
    size_t first = s.find_first_not_of(blank_);
    s.erase(0, first == std::string::npos ? s.size() : first);
  } else {
    size_t last = s.find_last_not_of(blank_);
    s.erase(last == std::string::npos ? 0 : last + 1);
  }
  std::replace(s.begin(), s.end(), blank_, ' ');
  return s;
}

int TEditMask::Validate(const std::string& text, bool raw) const {
  for (int p = 0; p < maxChars_; ++p) {
    const int pos = MaskPos(p);
    // Only required places (mcMask) are checked, and the result is a place index, not a mask
    // position.
    if (CharType(pos) != TMaskCharType::mcMask) continue;
    // A text shorter than the places fails at its first required place past the end.
    if (p >= static_cast<int>(text.size())) return p;
    const char c = text[static_cast<size_t>(p)];
    if (c == blank_ && !raw) return p;
    // A space fills only a "C" place, and the blank fills none unless raw is set.
    if (c == ' ' && mask_[static_cast<size_t>(pos)] != 'C') return p;
  }
  return -1;
}

int TEditMask::NextInputPlace(int place) const {
  // Negative places start at 0, and with only literals left the result is MaxChars. For "99/99",
  // NextInputPlace(2) is 3.
  place = std::max(place, 0);
  while (place < maxChars_ && IsLiteralPlace(place)) ++place;
  return std::min(place, maxChars_);
}

int TEditMask::PrevInputPlace(int place) const {
  // For "99/99", PrevInputPlace(3) passes the literal at 2 and gives 1. From 0 there is nothing
  // before, so it falls back to NextInputPlace(0).
  int p = std::min(place, maxChars_) - 1;
  while (p >= 0 && IsLiteralPlace(p)) --p;
  return p >= 0 ? p : NextInputPlace(0);
}

int TEditMask::NextLiteralPlace(int place) const {
  // The search starts after place, so a literal at place itself is not found.
  for (int p = place + 1; p < maxChars_; ++p)
    if (IsLiteralPlace(p)) return p;
  return -1;
}

// ---- TMaskEditor ----

void TMaskEditor::CharSpan(int place, int& start, int& end) const {
  // Out of range, the span is just [place, place + 1). Inside, the walk starts at 0 with the
  // mask's CharLength, so a place in the middle of a multi-byte character maps to that character:
  // a 2-byte character at 3-4 gives [3, 5) for place 4.
  start = place;
  end = place + 1;
  const int size = std::min(mask_.MaxChars(), static_cast<int>(Text.size()));
  if (place < 0 || place >= size) return;
  for (int i = 0; i < size;) {
    int n = std::max(1, mask_.CharLength(static_cast<unsigned char>(Text[static_cast<size_t>(i)])));
    if (i + n > size) n = 1;
    if (place < i + n) {
      start = i;
      end = i + n;
      return;
    }
    i += n;
  }
}

void TMaskEditor::SetCursor(int place) {
  const int max = mask_.MaxChars();
  place = std::clamp(place, 0, max);
  // At or past the end the selection is empty at MaxChars, where TypeChar refuses to type.
  if (place >= max) {
    SelStart = SelEnd = max;
  } else {
    // A place inside a multi-byte character goes back to its first byte; the whole character is
    // selected, so that typing replaces all of it.
    CharSpan(place, SelStart, SelEnd);
    place = SelStart;
  }
  CaretPos = place;
}

void TMaskEditor::CheckCursor() {
  // A non-empty selection is left as it is.
  if (SelStart == SelEnd) SetCursor(SelStart);
}

void TMaskEditor::BlankRange(int from, int to) {
  from = std::max(from, 0);
  // Clamped to the places that both the mask and Text have, then widened at both ends: [4, 5)
  // inside a 2-byte character at 3-4 becomes [3, 5). Literal places are never changed.
  to = std::min(to, std::min(mask_.MaxChars(), static_cast<int>(Text.size())));
  if (from >= to) return;
  // Whole characters: no byte of a multi-byte character stays behind.
  int start = 0, end = 0;
  CharSpan(from, start, end);
  from = start;
  CharSpan(to - 1, start, end);
  to = end;
  for (int p = from; p < to; ++p)
    if (!mask_.IsLiteralPlace(p)) Text[static_cast<size_t>(p)] = mask_.Blank();
}

TMaskEditor::TTyped TMaskEditor::TypeChar(char ch, bool canModify) {
  if (!canModify) return TTyped::Refused;
  // A selection wider than one place is blanked first, and typing starts at the first input place
  // from its start. A selected 2-byte character also counts as wider.
  if (SelEnd - SelStart > 1) {
    BlankRange(SelStart, SelEnd);
    SetCursor(mask_.NextInputPlace(SelStart));
  }
  int p = SelStart;
  if (p >= mask_.MaxChars()) return TTyped::Refused;
  // The caret rests on input places; a literal under it is passed over unless it is typed itself.
  if (mask_.IsLiteralPlace(p) && ch != mask_.LiteralAt(p)) p = mask_.NextInputPlace(p);
  // When p has reached MaxChars, Accept refuses and the jump below needs p < MaxChars, so the key
  // is refused.
  std::optional<char> accepted = mask_.Accept(p, ch);
  if (!accepted) {
    const int literal = mask_.NextLiteralPlace(p);
    // For "99/99" with the caret at 1, typing "/" is refused at place 1, matches the literal at 2,
    // and moves the caret to 3 with the text unchanged.
    if (p < mask_.MaxChars() && !mask_.IsLiteralPlace(p) && literal >= 0 && ch == mask_.LiteralAt(literal)) {
      SetCursor(mask_.NextInputPlace(literal + 1));
      return TTyped::Jumped;
    }
    return TTyped::Refused;
  }
  // A multi-byte character typed over goes as a whole.
  BlankRange(p, p + 1);
  Text[static_cast<size_t>(p)] = *accepted;
  SetCursor(mask_.NextInputPlace(p + 1));
  return TTyped::Accepted;
}

TMaskEditor::TTyped TMaskEditor::TypeMultiByte(const std::string& bytes, bool canModify) {
  const int n = static_cast<int>(bytes.size());
  if (!canModify || n < 1) return TTyped::Refused;
  if (n == 1) return TypeChar(bytes[0], canModify);
  // A selection wider than the character is blanked first; one exactly as wide is simply
  // overwritten.
  if (SelEnd - SelStart > n) {
    BlankRange(SelStart, SelEnd);
    SetCursor(mask_.NextInputPlace(SelStart));
  }
  int p = SelStart;
  if (p >= 0 && p < mask_.MaxChars() && mask_.IsLiteralPlace(p)) p = mask_.NextInputPlace(p);
  if (p < 0 || p + n > mask_.MaxChars()) return TTyped::Refused;
  const int pos = mask_.MaskPos(p);
  if (pos < 0) return TTyped::Refused;
  // mask_.Text() is the mask string, so kind is the mask character of the first place.
  const char kind = mask_.Text()[static_cast<size_t>(pos)];
  const bool takesLetters = kind == 'L' || kind == 'l' || kind == 'A' || kind == 'a' || kind == 'C' || kind == 'c';
  if (!takesLetters) return TTyped::Refused;
  // Letters at letter places, letters and digits at letter-or-digit places, any character at the others.
  const TMaskLocale& locale = mask_.Locale();
  // An unset CharClass counts every character as a letter, so the class check passes at every
  // place that takes letters.
  const int kindOf = locale.CharClass ? locale.CharClass(bytes) : 1;
  const bool letters = kind == 'L' || kind == 'l', lettersOrDigits = kind == 'A' || kind == 'a';
  if (kindOf < 0 || (letters && kindOf != 1) || (lettersOrDigits && kindOf != 1 && kindOf != 2))
    return TTyped::Refused;
  std::string placed = bytes;
  if (locale.ChangeCase && kindOf == 1 && mask_.CaseAt(p) != TMaskCase::None) {
    // Converted by the directive in force, when its other case has as many bytes.
    const std::string converted = locale.ChangeCase(bytes, mask_.CaseAt(p) == TMaskCase::Upper);
    // A conversion that changes the byte count is dropped, since each byte needs a place of its
    // own.
    if (converted.size() == bytes.size()) placed = converted;
  }
  // Each following place must be an input place with the same mask character: "LL" takes a 2-byte
  // letter, "La" refuses it.
  for (int k = 1; k < n; ++k) {
    const int next = mask_.MaskPos(p + k);
    if (next < 0 || mask_.IsLiteralPlace(p + k) || mask_.Text()[static_cast<size_t>(next)] != kind)
      return TTyped::Refused;
  }
  // The character it overwrites goes as a whole.
  BlankRange(p, p + n);
  for (int k = 0; k < n; ++k) Text[static_cast<size_t>(p + k)] = placed[static_cast<size_t>(k)];
  SetCursor(mask_.NextInputPlace(p + n));
  return TTyped::Accepted;
}

bool TMaskEditor::DeleteKey(bool canModify) {
  if (!canModify) return false;
  const int start = SelStart;
  // With an empty selection, the place at SelStart goes, widened to its whole character by
  // BlankRange. Returns false only when canModify is false.
  BlankRange(start, SelEnd > SelStart ? SelEnd : SelStart + 1);
  SetCursor(start);
  return true;
}

bool TMaskEditor::Backspace(bool canModify) {
  if (!canModify) return false;
  // A selected 2-byte character counts as wider than one place, so it is blanked itself rather
  // than the character before it.
  if (SelEnd - SelStart > 1) {
    const int start = SelStart;
    BlankRange(start, SelEnd);
    SetCursor(start);
    return true;
  }
  int p = SelStart - 1;
  while (p >= 0 && mask_.IsLiteralPlace(p)) --p;
  if (p < 0) {
    SetCursor(SelStart);
    return false;
  }
  // The whole character before the caret goes.
  int start = 0, end = 0;
  CharSpan(p, start, end);
  BlankRange(start, end);
  SetCursor(start);
  return true;
}

void TMaskEditor::Left(bool shift) {
  if (shift) {
    // Shift moves only CaretPos, floored at 0; the selection is unchanged.
    CaretPos = std::max(CaretPos - 1, 0);
    return;
  }
  // A selection of several characters collapses to its start. A single selected character, or
  // none, steps back to the previous input place.
  if (SelEnd - SelStart > 1 && !OneCharSelected()) SetCursor(SelStart);
  else SetCursor(mask_.PrevInputPlace(CaretPos));
}

void TMaskEditor::Right(bool shift) {
  if (shift) {
    CaretPos = std::min(CaretPos + 1, mask_.MaxChars());
    return;
  }
  // A selection that is wide or exactly one character moves the cursor to its end. SetCursor does
  // not skip literals, so the caret may then rest on a literal place, which TypeChar passes over.
  if (SelEnd - SelStart > 1 || OneCharSelected()) SetCursor(SelEnd);
  else SetCursor(CaretPos + 1);
}

bool TMaskEditor::OneCharSelected() const {
  int start = 0, end = 0;
  CharSpan(SelStart, start, end);
  // For a 2-byte character at 3-4, the selection [3, 5) is one character and [3, 4) is not.
  return SelEnd > SelStart && start == SelStart && end == SelEnd;
}

void TMaskEditor::Home() { SetCursor(0); }
void TMaskEditor::End() { SetCursor(mask_.MaxChars()); }

void TMaskEditor::Paste(const std::string& text) {
  const int max = mask_.MaxChars();
  if (SelEnd > SelStart) BlankRange(SelStart, SelEnd);
  int p = SelStart;
  size_t i = 0;
  // Text and places advance together. A literal place consumes the text character only when it
  // equals the literal; otherwise the character waits for the next place. A refused character at
  // an input place is consumed and leaves a blank.
  while (i < text.size() && p < max) {
    const char c = text[i];
    if (mask_.IsLiteralPlace(p)) {
      if (c == mask_.LiteralAt(p)) ++i;  // the literal of the text lands on its own place
      ++p;
      continue;
    }
    const int length = mask_.CharLength(static_cast<unsigned char>(c));
    if (length == 0) {
      ++i;  // a byte that only continues a character: nothing to place
      continue;
    }
    if (length > 1) {
      // A multi-byte character goes into its places whole, or leaves one blank place.
      SetCursor(p);
      if (i + static_cast<size_t>(length) <= text.size() &&
          TypeMultiByte(text.substr(i, static_cast<size_t>(length)), true) == TTyped::Accepted) {
        p += length;
      } else {
        BlankRange(p, p + 1);
        ++p;
      }
      i += static_cast<size_t>(length);
      continue;
    }
    std::optional<char> accepted = mask_.Accept(p, c);
    BlankRange(p, p + 1);
    // The widening in BlankRange clears the rest of any multi-byte character this byte overwrites.
    Text[static_cast<size_t>(p)] = accepted ? *accepted : mask_.Blank();
    ++p;
    ++i;
  }
  // p stops at MaxChars or where the text ran out, and the caret goes there.
  SetCursor(p);
}

void TMaskEditor::Clear() {
  // Places past Text's length are not touched, and CheckCursor changes only an empty selection.
  BlankRange(0, mask_.MaxChars());
  CheckCursor();
}
