// Edit masks without a window: parsing, formatting a value into the text and back, validation,
// and what keystrokes do to the text and the caret.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grids/MaskEngine.h"

namespace {

TEST(EditMask, FieldsAreReadFromTheLastFourCharacters) {
  struct Case {
    const char* mask;
    int maxChars;
    bool save;
    char blank;
    bool reverse;
  } cases[] = {
      {"000", 3, true, '_', false},
      {"000;0", 3, false, '_', false},
      {"000;1;*", 3, true, '*', false},
      {"(999)000-0000;1;_", 13, true, '_', false},
      {"!999;0; ", 3, false, ' ', true},
      {">LL<ll", 4, true, '_', false},
      {"\\;00", 3, true, '_', false},       // an escaped ";" is a literal place
      {"a;b;c000", 8, true, '_', false},   // a ";" before the last four characters is a literal
      {"00;;#", 2, true, '#', false},      // empty flag field: literals are saved
      {"", 0, true, '_', false},
  };
  for (const Case& c : cases) {
    TEditMask m(c.mask);
    EXPECT_EQ(m.MaxChars(), c.maxChars) << c.mask;
    EXPECT_EQ(m.SaveLiterals(), c.save) << c.mask;
    EXPECT_EQ(m.Blank(), c.blank) << c.mask;
    EXPECT_EQ(m.Reverse(), c.reverse) << c.mask;
  }
}

TEST(EditMask, CharacterTypesByMaskPosition) {
  TEditMask m("!>0\\A/9;0;_");
  using T = TMaskCharType;
  std::vector<T> expected = {T::mcDirective, T::mcDirective, T::mcMask,           T::mcDirective,
                             T::mcLiteral,   T::mcIntlLiteral, T::mcMaskOpt,      T::mcFieldSeparator,
                             T::mcField,     T::mcFieldSeparator, T::mcField,     T::mcNone};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(m.CharType(static_cast<int>(i)), expected[i]) << i;
  EXPECT_EQ(m.MaxChars(), 4);
  EXPECT_EQ(m.LiteralAt(1), 'A');
  EXPECT_EQ(m.MaskPos(3), 6);
  EXPECT_EQ(m.MaskPos(4), -1);
}

TEST(EditMask, DateAndTimeLiteralsShowTheSystemSeparators) {
  TMaskLocale l = DefaultMaskLocale();
  l.DateSeparator = '.';
  l.TimeSeparator = 'h';
  TEditMask m("99/99 99:99;0", l);
  EXPECT_EQ(m.Format("12345678"), "12.34 56h78");
  EXPECT_EQ(m.Value("12.34 56h78"), "12345678");
}

TEST(EditMask, FormatAndValueRoundTrip) {
  struct Case {
    const char* mask;
    const char* value;
    const char* text;
    const char* valueBack;
  } cases[] = {
      // Literals not saved: the value's characters fill the places in order.
      {"000-000;0", "12345", "123-45_", "12345"},
      {"999;0;*", "1", "1**", "1"},
      // Reverse mode: filled from the end, the leading blank dropped from the value.
      {"!999;0", "12", "_12", "12"},
      // Saved literals: each piece is fitted between its literals.
      {"(999)000-0000;1;_", "(55)123-4567", "(55_)123-4567", "(55 )123-4567"},
      {"99/99/99;1", "1/2/34", "1_/2_/34", "1 /2 /34"},
      {"!99/99;1", "1/234", "_1/34", " 1/34"},
      {"000;1", "12", "12_", "12 "},
      // Spaces of a saved value become blanks in the text.
      {"cc-cc;1;_", "a -b", "a_-b_", "a -b "},
      {"", "plain", "plain", "plain"},
  };
  for (const Case& c : cases) {
    TEditMask m(c.mask);
    EXPECT_EQ(m.Format(c.value), c.text) << c.mask;
    EXPECT_EQ(m.Value(c.text), c.valueBack) << c.mask;
  }
}

TEST(EditMask, ValidationReportsTheFirstUnfilledRequiredPlace) {
  struct Case {
    const char* mask;
    const char* text;
    bool raw;
    int failing;
  } cases[] = {
      {"000", "12_", false, 2},
      {"000", "123", false, -1},
      {"999", "___", false, -1},    // optional places may stay blank
      {"0", " ", false, 0},         // a space at a required digit place fails
      {"C", " ", false, -1},        // a required "C" place takes a space
      {"L0", "a_", true, -1},       // raw text: blanks count as filled
      {"L0", "a ", true, 1},        // but a space still does not
      {"(000)", "(1__)", false, 2},
      {"AAA", "ab", false, 2},      // a short text fails at the first missing place
  };
  for (const Case& c : cases) EXPECT_EQ(TEditMask(c.mask).Validate(c.text, c.raw), c.failing) << c.mask << " " << c.text;
}

TEST(EditMask, PlacesAcceptTheirCharactersAndConvertCase) {
  struct Case {
    const char* mask;
    int place;
    char typed;
    int expected;  // the character stored, -1 for refused
  } cases[] = {
      {"0", 0, '5', '5'},      {"0", 0, 'a', -1},       {"9", 0, ' ', -1},
      {"#", 0, '+', '+'},      {"#", 0, '-', '-'},      {"#", 0, ' ', ' '},    {"#", 0, 'x', -1},
      {"L", 0, 'q', 'q'},      {"L", 0, '1', -1},       {">L", 0, 'q', 'Q'},   {"<L", 0, 'Q', 'q'},
      {"><L", 0, 'q', 'q'},    {"<>L", 0, 'q', 'q'},    {">L<>L", 1, 'q', 'q'},
      {">A", 0, '7', '7'},     {">A", 0, 'e', 'E'},     {"A", 0, '%', -1},
      {">c", 0, '\xe9', 0xC9}, {"C", 0, '%', '%'},    {"l", 0, '\xd7', -1},
      {"0-0", 1, '-', '-'},    {"0-0", 1, '5', -1},     {"00", 2, '1', -1},
  };
  for (const Case& c : cases) {
    std::optional<char> got = TEditMask(c.mask).Accept(c.place, c.typed);
    if (c.expected < 0) EXPECT_FALSE(got) << c.mask << " " << c.typed;
    else EXPECT_EQ(got.value_or('?'), static_cast<char>(c.expected)) << c.mask << " " << c.typed;
  }
}

TEST(EditMask, HalfWidthKatakanaAreLettersInJapanese) {
  TMaskLocale l = DefaultMaskLocale();
  l.Japanese = true;
  EXPECT_EQ(TEditMask(">L", l).Accept(0, '\xb1').value_or('?'), '\xb1') << "taken unchanged";
  EXPECT_FALSE(TEditMask("L").Accept(0, '\xb1')) << "not a letter elsewhere";
}

// Keystrokes in braces: {BS} {DEL} {LEFT} {RIGHT} {HOME} {END} {PASTE:text}; other characters are typed.
struct KeysResult {
  std::string text;
  int caret;
};
KeysResult Keys(const char* mask, const std::string& value, const std::string& keys) {
  TEditMask m(mask);
  TMaskEditor e(m);
  e.Text = m.Format(value);
  e.SetCursor(m.NextInputPlace(0));
  for (size_t i = 0; i < keys.size();) {
    if (keys[i] == '{') {
      size_t close = keys.find('}', i);
      std::string token = keys.substr(i + 1, close - i - 1);
      i = close + 1;
      if (token == "BS") e.Backspace(true);
      else if (token == "DEL") e.DeleteKey(true);
      else if (token == "LEFT") e.Left(false);
      else if (token == "RIGHT") e.Right(false);
      else if (token == "HOME") e.Home();
      else if (token == "END") e.End();
      else if (token.rfind("PASTE:", 0) == 0) e.Paste(token.substr(6));
      else ADD_FAILURE() << token;
      continue;
    }
    e.TypeChar(keys[i++], true);
  }
  return {e.Text, e.CaretPos};
}

TEST(MaskEditor, KeystrokesTable) {
  struct Case {
    const char* mask;
    const char* value;
    const char* keys;
    const char* text;
    int caret;
    bool valid;
  } cases[] = {
      {"000", "", "12", "12_", 2, false},
      {"000", "", "123", "123", 3, true},
      {"000", "", "1x", "1__", 1, false},                 // refused: nothing changes
      {"(000)000;0", "", "123456", "(123)456", 8, true},  // literals are passed over
      {"99/99/99;0", "", "1/", "1_/__/__", 3, true},      // the separator jumps the field
      {"99/99/99;0", "", "1/2/3", "1_/2_/3_", 7, true},
      {"99-99;0", "", "1/", "1_-__", 1, true},            // not the next literal: refused
      {">LL", "", "ab", "AB", 2, true},
      {"000", "123", "{DEL}", "_23", 0, false},
      {"000", "123", "{END}{BS}", "12_", 2, false},
      {"0-00;0", "123", "{END}{BS}{BS}{BS}", "_-__", 0, false},  // backspace passes over the literal
      {"000", "123", "{BS}", "123", 0, true},              // nothing before the first place
      {"000", "", "{RIGHT}{RIGHT}7", "__7", 3, false},
      {"0-0", "", "{RIGHT}{LEFT}5", "5-_", 2, false},
      {"000", "", "{END}9", "___", 3, false},              // past the last place
      {"0000", "", "{PASTE:12ab}", "12__", 4, false},
      {"(000)000;0", "", "{HOME}{PASTE:(12)34}", "(12_)34_", 7, false},
      {"(000)000;0", "", "{PASTE:123456789}", "(123)456", 8, true},
      {"!999;0", "12", "", "_12", 0, true},
  };
  for (const Case& c : cases) {
    KeysResult r = Keys(c.mask, c.value, c.keys);
    EXPECT_EQ(r.text, c.text) << c.mask << " " << c.keys;
    EXPECT_EQ(r.caret, c.caret) << c.mask << " " << c.keys;
    EXPECT_EQ(TEditMask(c.mask).Validate(r.text) < 0, c.valid) << c.mask << " " << c.keys;
  }
}

TEST(MaskEditor, TypingOverASelectionBlanksItFirst) {
  TEditMask m("000-000;0");
  TMaskEditor e(m);
  e.Text = m.Format("123456");
  e.SelStart = 1;
  e.SelEnd = 6;
  EXPECT_EQ(e.TypeChar('9', true), TMaskEditor::TTyped::Accepted);
  EXPECT_EQ(e.Text, "19_-__6");
  EXPECT_EQ(e.SelStart, 2);
  EXPECT_EQ(e.SelEnd, 3) << "one character selected at the caret";
}

TEST(MaskEditor, NothingChangesWithoutLeaveToModify) {
  TEditMask m("000");
  TMaskEditor e(m);
  e.Text = "123";
  e.SetCursor(1);
  EXPECT_EQ(e.TypeChar('9', false), TMaskEditor::TTyped::Refused);
  EXPECT_FALSE(e.DeleteKey(false));
  EXPECT_FALSE(e.Backspace(false));
  EXPECT_EQ(e.Text, "123");
}

TEST(MaskEditor, ClearBlanksEveryPlaceButKeepsLiterals) {
  TEditMask m("(000)0");
  TMaskEditor e(m);
  e.Text = "(123)4";
  e.SetCursor(2);
  e.Clear();
  EXPECT_EQ(e.Text, "(___)_");
}

}  // namespace

TEST(MaskEditor, ADoubleByteCharacterTakesTwoPlacesOfOneKind) {
  TMaskLocale l = DefaultMaskLocale();
  l.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
  const char lead = static_cast<char>(0x82), trail = static_cast<char>(0xA0);
  struct Case {
    const char* mask;
    int place;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {"LLL-LL;0;_", 0, true, "two letter places"},
      {"LLL-LL;0;_", 2, false, "the next place is a literal"},
      {"ccc;0;_", 1, true, "any-character places"},
      {"LA;0;_", 0, false, "places of different kinds"},
      {"000;0;_", 0, false, "digit places"},
      {"LL;0;_", 1, false, "the last place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TEditMask m(c.mask, l);
    TMaskEditor e(m);
    e.Text = m.Format("");
    const std::string before = e.Text;
    e.SetCursor(c.place);
    const TMaskEditor::TTyped typed = e.TypeDoubleByte(lead, trail, true);
    EXPECT_EQ(typed == TMaskEditor::TTyped::Accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(e.Text.substr(static_cast<size_t>(c.place), 2), std::string({lead, trail}));
      EXPECT_EQ(e.SelStart, m.NextInputPlace(c.place + 2)) << "the caret goes past both bytes";
    } else {
      EXPECT_EQ(e.Text, before);
    }
  }
  // A lead byte typed alone is refused.
  TEditMask m("LL;0;_", l);
  TMaskEditor e(m);
  e.Text = m.Format("");
  e.SetCursor(0);
  EXPECT_EQ(e.TypeChar(lead, true), TMaskEditor::TTyped::Refused);
}

namespace {
// The UTF-8 code page: a character of two to four bytes, continuation bytes on their own start none.
int Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}
TMaskLocale Utf8Locale() {
  TMaskLocale l = DefaultMaskLocale();
  l.CharLength = Utf8Length;
  return l;
}
const std::string kEAcute = "\xC3\xA9";      // two bytes
const std::string kEuro = "\xE2\x82\xAC";    // three bytes
}  // namespace

// In the UTF-8 code page a character is never split: typed, it takes as many places of one kind as
// it has bytes, and nowhere else.
TEST(MaskEditor, AUtf8CharacterTakesItsPlacesTogether) {
  struct Case {
    const char* mask;
    int place;
    std::string bytes;
    bool accepted;
    const char* why;
  };
  const Case cases[] = {
      {"LLLL;0;_", 0, kEAcute, true, "two letter places"},
      {"cccc;0;_", 1, kEuro, true, "three any-character places"},
      {"cc-cc;0;_", 0, kEuro, false, "a literal among the places"},
      {"cc-cc;0;_", 1, kEAcute, false, "the next place is the literal"},
      {"LLA;0;_", 1, kEAcute, false, "places of different kinds"},
      {"ccc;0;_", 1, kEuro, false, "not enough places left"},
      {"0000;0;_", 0, kEAcute, false, "digit places"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TEditMask m(c.mask, Utf8Locale());
    TMaskEditor e(m);
    e.Text = m.Format("");
    const std::string before = e.Text;
    e.SetCursor(c.place);
    EXPECT_EQ(e.TypeMultiByte(c.bytes, true) == TMaskEditor::TTyped::Accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(e.Text.substr(static_cast<size_t>(c.place), c.bytes.size()), c.bytes);
      EXPECT_EQ(e.SelStart, m.NextInputPlace(c.place + static_cast<int>(c.bytes.size())));
    } else {
      EXPECT_EQ(e.Text, before);
    }
  }
  // Its bytes one by one are refused.
  TEditMask m("cccc;0;_", Utf8Locale());
  TMaskEditor e(m);
  e.Text = m.Format("");
  e.SetCursor(0);
  for (char byte : kEuro) EXPECT_EQ(e.TypeChar(byte, true), TMaskEditor::TTyped::Refused);
  EXPECT_EQ(e.Text, "____");
}

// Once in the text, the character is selected, moved over, deleted and typed over as a whole.
TEST(MaskEditor, AUtf8CharacterIsEditedAsAWhole) {
  TEditMask m("cccccc;0;_", Utf8Locale());
  auto editor = [&] {
    TMaskEditor e(m);
    e.Text = "a" + kEuro + "b_";
    return e;
  };
  // The caret on one of its later bytes goes back to its first; all its bytes are selected.
  TMaskEditor e = editor();
  e.SetCursor(2);
  EXPECT_EQ(e.CaretPos, 1);
  EXPECT_EQ(e.SelStart, 1);
  EXPECT_EQ(e.SelEnd, 4);
  // Right and Left step over it.
  e.Right(false);
  EXPECT_EQ(e.SelStart, 4);
  e.Left(false);
  EXPECT_EQ(e.SelStart, 1);
  e.Left(false);
  EXPECT_EQ(e.SelStart, 0);
  e.Right(false);
  e.Right(false);
  EXPECT_EQ(e.SelStart, 4);

  struct Case {
    const char* what;
    int place;
    std::string (*edit)(TMaskEditor&);
    std::string text;
  };
  const Case cases[] = {
      {"Delete", 1, [](TMaskEditor& x) { x.DeleteKey(true); return std::string(); }, "a___b_"},
      {"Delete on a later byte", 3, [](TMaskEditor& x) { x.DeleteKey(true); return std::string(); }, "a___b_"},
      {"Backspace after it", 4, [](TMaskEditor& x) { x.Backspace(true); return std::string(); }, "a___b_"},
      {"one byte typed over it", 1, [](TMaskEditor& x) { x.TypeChar('z', true); return std::string(); },
       "az__b_"},
      {"a shorter character over it", 1,
       [](TMaskEditor& x) { x.TypeMultiByte(kEAcute, true); return std::string(); }, "a" + kEAcute + "_b_"},
      {"typed over its neighbour", 0,
       [](TMaskEditor& x) { x.TypeMultiByte(kEAcute, true); return std::string(); }, kEAcute + "__b_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TMaskEditor x = editor();
    x.SetCursor(c.place);
    c.edit(x);
    EXPECT_EQ(x.Text, c.text);
  }
}

TEST(MaskEditor, PastedUtf8CharactersStayWhole) {
  struct Case {
    const char* mask;
    std::string pasted;
    std::string text;
  };
  const Case cases[] = {
      {"cccccc;0;_", "a" + kEuro + "b", "a" + kEuro + "b_"},
      // One that does not fit before the literal leaves a blank; the next goes on after the literal.
      {"cc-cccc;0;_", "a" + kEuro + "b", "a_-b___"},
      // A stray continuation byte places nothing.
      {"cccc;0;_", std::string("x\xA9y"), "xy__"},
  };
  for (const Case& c : cases) {
    TEditMask m(c.mask, Utf8Locale());
    TMaskEditor e(m);
    e.Text = m.Format("");
    e.SetCursor(0);
    e.Paste(c.pasted);
    EXPECT_EQ(e.Text, c.text) << c.mask;
  }
}

// Literal characters of several bytes in the mask are literal places, all their bytes.
TEST(EditMask, MultiByteLiteralsOfTheMask) {
  TEditMask m(kEuro + " 99\\" + kEAcute + ";0;_", Utf8Locale());
  EXPECT_EQ(m.MaxChars(), 8);
  for (int p : {0, 1, 2, 3, 6, 7}) EXPECT_TRUE(m.IsLiteralPlace(p)) << p;
  for (int p : {4, 5}) EXPECT_FALSE(m.IsLiteralPlace(p)) << p;
  EXPECT_EQ(m.Format("12"), kEuro + " 12" + kEAcute);
}

// A value set by the program is laid into the places a character at a time: a character of several
// bytes that does not fit before a literal goes on after it, one that does not fit at all is left out
// whole, and the value read back has it unchanged.
TEST(EditMask, MultiByteCharactersOfAValueAreNeverCut) {
  struct Case {
    std::string mask, value, text, read;
  };
  const Case cases[] = {
      {"cccccc;0;_", "a" + kEuro + "b", "a" + kEuro + "b_", "a" + kEuro + "b"},
      {"cc-ccc;0;_", "a" + kEuro, "a_-" + kEuro, "a " + kEuro},
      {"!ccc-cc;0;_", kEuro + "a", kEuro + "-_a", kEuro + " a"},
      // With the literals saved, a piece too long for its field is cut between characters.
      {"cc-cc;1;_", "a" + kEAcute + "-xy", "a_-xy", "a -xy"},
      {"cc-cc;1;_", kEAcute + "-" + kEAcute, kEAcute + "-" + kEAcute, kEAcute + "-" + kEAcute},
      {"!cc-cc;1;_", "a" + kEAcute + "b-x", "_b-_x", " b- x"},
  };
  for (const Case& c : cases) {
    TEditMask m(c.mask, Utf8Locale());
    EXPECT_EQ(m.Format(c.value), c.text) << c.mask;
    EXPECT_EQ(m.Value(c.text), c.read) << c.mask;
  }
}

// A character of several bytes is checked whole against its place, as a single byte is: letters at
// letter places, letters and digits at letter-or-digit places, any character of the code page at the
// others; a letter is converted by the case directive in force.
TEST(MaskEditor, AMultiByteCharacterIsCheckedAndConvertedWhole) {
  const std::string eUpper = "\xC3\x89", arabicThree = "\xD9\xA3", broken = "\xC3\x28";
  TMaskLocale l = Utf8Locale();
  l.CharClass = [](const std::string& ch) {
    if (ch == "\xC3\xA9" || ch == "\xC3\x89") return 1;
    if (ch == "\xD9\xA3") return 2;
    if (ch == "\xC3\x28") return -1;
    return 0;
  };
  l.ChangeCase = [](const std::string& ch, bool upper) {
    if (upper && ch == "\xC3\xA9") return std::string("\xC3\x89");
    if (!upper && ch == "\xC3\x89") return std::string("\xC3\xA9");
    return ch;
  };
  struct Case {
    const char* mask;
    std::string typed;
    bool accepted;
    std::string placed;
  };
  const Case cases[] = {
      {"LL;0;_", kEAcute, true, kEAcute},
      {"LLL;0;_", kEuro, false, ""},
      {"LL;0;_", arabicThree, false, ""},
      {"AA;0;_", arabicThree, true, arabicThree},
      {"ccc;0;_", kEuro, true, kEuro},
      {"cc;0;_", broken, false, ""},
      {">LL;0;_", kEAcute, true, eUpper},
      {"<LL;0;_", eUpper, true, kEAcute},
      {">cc;0;_", kEAcute, true, eUpper},
      {">ccc;0;_", kEuro, true, kEuro},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    TEditMask m(c.mask, l);
    TMaskEditor e(m);
    e.Text = m.Format("");
    e.SetCursor(0);
    EXPECT_EQ(e.TypeMultiByte(c.typed, true) == TMaskEditor::TTyped::Accepted, c.accepted);
    if (c.accepted) { EXPECT_EQ(e.Text.substr(0, c.placed.size()), c.placed); }
  }
}
