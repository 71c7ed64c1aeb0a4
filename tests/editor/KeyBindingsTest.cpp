/*
 * Tests the controller that maps single key chords and two-chord sequences to command numbers.
 * Press runs chords through a cloned default map and records, for each key, the command that
 * fired, "wait" or "pass". The other tests check command names and binding enumeration, the
 * conflict rules of AddKeyPair, the saved stream's byte layout and round trip, errors on cut-off
 * streams, and shortcut texts. A chord keeps its key code in the low byte with scCtrl, scShift and
 * scAlt ORed above it, and Press turns these into TSMShift flags before each KeyDown.
 */
#include <gtest/gtest.h>

#include "editor/KeyBindings.h"

namespace {
constexpr uint16_t kCtrl = scCtrl, kShift = scShift;

// Feeds key presses (chords) to a copy of the default controller and records what happened to each:
// the command that fired, "wait" for a swallowed first chord, "pass" for a key let through.
std::vector<std::string> Press(std::initializer_list<uint16_t> chords) {
  // Each call works on a fresh clone, so the OnCommand handler and any half-typed sequence never
  // reach the shared default controller or the next call.
  auto clone = DefaultKeyController().Clone();
  auto& c = dynamic_cast<TKeyboardActionContoller&>(*clone);
  std::vector<std::string> out;
  // The marker is -1 because command 0 is a real command; resetting it before every key keeps an
  // earlier key's command from being reported again.
  int fired = -1;
  c.OnCommand = [&](TObject*, int& command) { fired = command; };
  for (uint16_t chord : chords) {
    uint16_t key = chord & 0xFF;
    unsigned shift = (chord & scShift ? TSMShift::Shift : 0u) | (chord & scCtrl ? TSMShift::Ctrl : 0u) |
                     (chord & scAlt ? TSMShift::Alt : 0u);
    bool handled = false;
    fired = -1;
    c.KeyDown(key, shift, handled);
    if (fired >= 0)
      out.push_back(std::to_string(fired));
    else
      out.push_back(handled ? "wait" : "pass");
    // A handled key comes back set to 0; a key that passes keeps its code.
    if (handled) {
      EXPECT_EQ(key, 0);
    } else {
      EXPECT_EQ(key, chord & 0xFF) << "a key that passes on is unchanged";
    }
  }
  return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(KeyBindings, DefaultMapSingleChords) {
  struct Case {
    uint16_t chord;
    int command;
  };
  const Case cases[] = {
      {37, 0},           {39, 1},           {36, 2},           {35, 3},           {38, 4},
      {40, 5},           {33, 6},           {34, 7},           {kCtrl | 37, 8},   {kCtrl | 39, 9},
      {kCtrl | 36, 10},  {kCtrl | 35, 11},  {kCtrl | 'X', 12}, {kCtrl | 'C', 13}, {kCtrl | 'V', 14},
      {46, 15},          {8, 16},           {45, 19},          {kCtrl | 'Y', 40}, {kCtrl | 'Z', 41},
      {kCtrl | kShift | 'Z', 42}, {kCtrl | 8, 43}, {kCtrl | 46, 45}, {kCtrl | 38, 46}, {kCtrl | 40, 47},
  };
  for (const Case& c : cases) EXPECT_EQ(Press({c.chord}), V{std::to_string(c.command)}) << c.chord;
  // Shift+37 is not bound and passes; after Ctrl+K, 'Q' ends the sequence and passes.
  EXPECT_EQ(Press({'A', kShift | 37, kCtrl | 'K', 'Q'}), (V{"pass", "pass", "wait", "pass"}));
}

TEST(KeyBindings, DefaultMapSequences) {
  EXPECT_EQ(Press({kCtrl | 'K', 'I'}), (V{"wait", "17"}));
  EXPECT_EQ(Press({kCtrl | 'K', kCtrl | kShift | 'I'}), (V{"wait", "17"})) << "the second chord's modifiers are ignored";
  EXPECT_EQ(Press({kCtrl | 'K', 'U'}), (V{"wait", "18"}));
  EXPECT_EQ(Press({kCtrl | 'K', 'P'}), (V{"wait", "44"}));
  // A digit after Ctrl+K fires 20 plus the digit, and after Ctrl+Q 30 plus the digit: Ctrl+Q then
  // '5' gives 35.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(Press({kCtrl | 'K', static_cast<uint16_t>('0' + i)}), (V{"wait", std::to_string(20 + i)}));
    EXPECT_EQ(Press({kCtrl | 'Q', static_cast<uint16_t>('0' + i)}), (V{"wait", std::to_string(30 + i)}));
  }
  // Shift, Ctrl or Alt alone between the chords (pressed for the second chord, or repeating while
  // held) leaves the sequence waiting; outside a sequence they pass as before.
  EXPECT_EQ(Press({kCtrl | 'K', kCtrl | kShift | 16, kCtrl | kShift | 'I'}), (V{"wait", "pass", "17"}));
  EXPECT_EQ(Press({kCtrl | 'Q', kCtrl | 17, kCtrl | 17, kCtrl | '5'}), (V{"wait", "pass", "pass", "35"}));
  EXPECT_EQ(Press({kCtrl | 'K', scAlt | 18, 'U'}), (V{"wait", "pass", "18"}));
  // Outside a sequence a modifier alone passes, and the next key is read as a single chord.
  EXPECT_EQ(Press({kCtrl | 17, 37}), (V{"pass", "0"}));
  // An unbound second key ends the sequence; the next key is an ordinary one again.
  EXPECT_EQ(Press({kCtrl | 'K', 'Z', 37}), (V{"wait", "pass", "0"}));
}

TEST(KeyBindings, DefaultNamesAndEnumeration) {
  const auto& c = DefaultKeyController();
  // There are 48 names, for ids 0 to 47; an id past them gives an empty name.
  EXPECT_EQ(c.CommandNames().size(), 48u);
  EXPECT_EQ(c.CommandName(0), "Cursor left");
  EXPECT_EQ(c.CommandName(17), "Indent selected block");
  EXPECT_EQ(c.CommandName(29), "Set Bookmark 9");
  EXPECT_EQ(c.CommandName(47), "Scroll display down one line");
  EXPECT_EQ(c.CommandName(48), "");
  EXPECT_EQ(c.Keys().Bindings().size(), 48u);
  uint16_t first, second;
  ASSERT_TRUE(c.FirstKey(17, first, second));
  EXPECT_EQ(first, kCtrl | 'K');
  EXPECT_EQ(second, 'I');
  // Command 17 has one binding, so NextKey fails and sets first to 0; an unknown command has no
  // first key.
  EXPECT_FALSE(c.NextKey(17, first, second));
  EXPECT_EQ(first, 0);
  EXPECT_FALSE(c.FirstKey(99, first, second));
}

TEST(KeyBindings, AmbiguousPairs) {
  TKeyboardActionContoller c;
  c.AddCommandName(1, "One");
  c.AddCommandName(2, "Two");
  c.AddCommandName(3, "Three");
  c.AddKeyPair(kCtrl | 'K', 'I', 1);
  // A pair whose first chord already starts a sequence, added with no second key, is refused, and
  // the message names the new command before the old one.
  try {
    c.AddKeyPair(kCtrl | 'K', 0, 2);
    FAIL() << "no exception";
  } catch (const EAmbigiousKeyPair& e) {
    EXPECT_EQ(std::string(e.what()), "Duplicate key sequence definition for\r\n\"Two\" and \"One\"");
  }
  // The second chord's Shift is ignored here too, so this pair collides with Ctrl+K, I.
  EXPECT_THROW(c.AddKeyPair(kCtrl | 'K', kShift | 'I', 3), EAmbigiousKeyPair);
  c.AddKeyPair(kCtrl | 'K', 'I', 1);  // the same binding again is no conflict
  c.AddKeyPair('A', 0, 2);
  // A single chord bound to another command is refused with the base exception type, and the
  // earlier binding stays.
  EXPECT_THROW(c.AddKeyPair('A', 0, 3), EKeyControllerException);
  ASSERT_EQ(c.Keys().Bindings().size(), 2u);
  // Bindings lists the root chords before the sequences, so 'A' comes before Ctrl+K, I.
  EXPECT_EQ(c.Keys().Bindings()[0].Command, 2) << "a refused binding leaves the earlier one";

  // A sequence on a chord that is bound alone: accepted, and the chord now waits.
  c.AddKeyPair('A', 'B', 3);
  int fired = -1;
  c.OnCommand = [&](TObject*, int& command) { fired = command; };
  uint16_t key = 'A';
  unsigned shift = 0;
  bool handled = false;
  // With 'B' bound after it, 'A' is only handled and waits; 'B' then fires 3.
  c.KeyDown(key, shift, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(fired, -1);
  key = 'B';
  c.KeyDown(key, shift, handled);
  EXPECT_EQ(fired, 3);
}

TEST(KeyBindings, StreamLayoutRoundTripAndAssign) {
  TKeyboardActionContoller c;
  c.AddCommandName(5, "Five");
  c.AddKeyPair(kCtrl | 'K', 'I', 5);
  c.AddKeyPair(37, 0, 0);
  TMemoryStream s;
  c.SaveToStream(s);
  // The layout is a 4-byte name count, then a 4-byte id, a 1-byte length and the text of each
  // name. Next comes a 4-byte count of bindings, and each binding is two 2-byte chords and a
  // 4-byte command.
  const std::vector<uint8_t> expected = {
      1, 0, 0, 0, 5, 0, 0, 0, 4, 'F', 'i', 'v', 'e',  // names
      2, 0, 0, 0,                                     // bound nodes: the root list first
      37, 0, 0, 0, 0, 0, 0, 0,                        // Left alone, command 0
      'K', 0x40, 'I', 0, 5, 0, 0, 0,                  // then the children lists
  };
  EXPECT_EQ(s.Bytes(), expected);

  // A clone saves the same bytes as its source.
  auto copy = DefaultKeyController().Clone();
  TMemoryStream a, b;
  DefaultKeyController().SaveToStream(a);
  copy->SaveToStream(b);
  EXPECT_EQ(a.Bytes(), b.Bytes());

  TKeyboardActionContoller target;
  target.Assign(c);
  EXPECT_EQ(target.CommandName(5), "Five");
  EXPECT_EQ(target.Keys().Bindings().size(), 2u);
  TSM_Base notAController;
  // Assign accepts only another controller, and the message names both class types.
  try {
    target.Assign(notAController);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TSM_Base to a TKeyboardActionContoller");
  }
}

TEST(KeyBindings, TruncatedStreamRaises) {
  TMemoryStream full;
  DefaultKeyController().SaveToStream(full);
  // Every cut taken in 37-byte steps, from an empty stream up, is read as short and raises
  // EReadError.
  for (long long cut = 0; cut < full.Size(); cut += 37) {
    TMemoryStream s;
    s.Write(full.Memory(), cut);
    s.SetPosition(0);
    TKeyboardActionContoller target;
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << cut;
  }
}

TEST(KeyBindings, KeyNamesAndShortCutTexts) {
  EXPECT_EQ(KeyCodeOfName("Return"), 13);
  EXPECT_EQ(KeyCodeOfName("f12"), 123);
  EXPECT_EQ(KeyCodeOfName("pagedown"), 34);
  // Key names ignore case, and a name that is not known gives -1.
  EXPECT_EQ(KeyCodeOfName("escape"), -1);
  struct Case {
    uint16_t chord;
    const char* text;
  };
  const Case cases[] = {
      {kCtrl | 'J', "Ctrl+J"}, {kCtrl | kShift | 'Z', "Shift+Ctrl+Z"}, {116, "F5"},
      {scAlt | 46, "Alt+Del"}, {13, "Enter"}, {'7', "7"},
  };
  // Each chord turns into its text and back to the same chord, with the modifiers written in
  // Shift, Ctrl, Alt order.
  for (const Case& c : cases) {
    EXPECT_EQ(SMShortCutToText(c.chord), c.text);
    EXPECT_EQ(SMTextToShortCut(c.text), c.chord) << c.text;
  }
  // Modifier names are read without regard to case; a missing key or an unknown modifier gives 0.
  EXPECT_EQ(SMTextToShortCut("ctrl+shift+z"), kCtrl | kShift | 'Z');
  EXPECT_EQ(SMTextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(SMTextToShortCut("Hyper+Q"), 0);
}
