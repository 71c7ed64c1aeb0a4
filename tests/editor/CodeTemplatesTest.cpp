/*
 * Tests macro templates that expand the word before the caret, and the expansion keys that trigger
 * them. Expand turns a "|" caret mark into a lookup and a splice: FindBeforeCaret gives where the
 * macro name starts and its body, and IndentedBody adapts the body to the line. TCodeTemplates
 * fires on Ctrl+J, while TAutoReplace fires on keys parsed from a trigger text of characters and
 * \{Name} key names. The file also pins the stream byte layout and checks clone, cross-class
 * assign and truncated-stream behaviour.
 */
#include <gtest/gtest.h>

#include "editor/CodeTemplates.h"
#include "editor/KeyBindings.h"

namespace {
// The text after expanding the macro before the caret, or "-" when nothing expands.
std::string Expand(const TMacroKeywords& table, const std::string& text) {
  // The text must contain "|". The mark is removed, and the span from the macro name's start to
  // the caret is replaced by the body with the mark put back after it. For example, "a { bor|"
  // gives caret 7 and start 4, which yields "a { " + body + "|".
  size_t caret = text.find('|');
  std::string plain = text.substr(0, caret) + text.substr(caret + 1);
  int start;
  std::string body;
  if (!table.FindBeforeCaret(plain, static_cast<int>(caret), start, body)) return "-";
  return plain.substr(0, static_cast<size_t>(start)) + table.IndentedBody(body, plain) + "|" + plain.substr(caret);
}

void FillTemplates(TMacroKeywords& t) {
  // "bo" is a prefix of "bor", to check whole-word matching. "nobody" has an empty body, "Rule"
  // has a two-line body for the indentation check, and "(c)" is a name starting with punctuation.
  t.AddMacro("bo", "border", false, "border: 1px solid black;");
  t.AddMacro("bor", "border-radius", false, "border-radius: 4px;");
  t.AddMacro("Rule", "empty rule", false, "x {\r\n}");
  t.AddMacro("(c)", "copyright", false, "\xA9");
  t.AddMacro("nobody", "no body yet", false, "");
}
}  // namespace

TEST(CodeTemplates, ExpandsTheWordBeforeTheCaret) {
  TCodeTemplates t;
  FillTemplates(t);
  struct Case {
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"bo|", "border: 1px solid black;|"},
      {"a { bor|", "a { border-radius: 4px;|"},
      {"BOR|", "border-radius: 4px;|"},        // names are not case-sensitive
      {"bo| x", "border: 1px solid black;| x"},
      {"abo|", "-"},                           // inside a longer word
      {"bob|", "-"},
      {"b|", "-"},
      {"x(c)|", "x\xA9|"},                     // a name that starts with punctuation
      {"nobody|", "-"},                        // no body, nothing to insert
      {"|", "-"},
      {"  rule|", "  x {\r\n  }|"},           // later lines take the indentation of the line
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(t, c.before), c.after) << c.before;
}

TEST(CodeTemplates, FindReplaceAndPopup) {
  TCodeTemplates t;
  FillTemplates(t);
  std::string body;
  // Lookup ignores case. A macro with an empty body counts as not found.
  EXPECT_TRUE(t.Find("BO", body));
  EXPECT_EQ(body, "border: 1px solid black;");
  EXPECT_FALSE(t.Find("nobody", body));
  EXPECT_FALSE(t.Find("zz", body));
  // Adding a name that already exists, in any case, replaces its body instead of adding a sixth
  // entry.
  t.AddMacro("BO", "new", false, "b2");
  EXPECT_EQ(t.Macros().Count(), 5);
  EXPECT_TRUE(t.Find("bo", body));
  EXPECT_EQ(body, "b2");

  // PartialWord gives the word that ends at the offset, or "" right after a blank.
  EXPECT_EQ(TMacroKeywords::PartialWord("a { bo", 6), "bo");
  EXPECT_EQ(TMacroKeywords::PartialWord("a { ", 4), "");
  // Sorted names: (c), bo, bor, nobody, rule.
  EXPECT_EQ(t.PopupIndex("or"), 2);
  EXPECT_EQ(t.PopupIndex("RU"), 4);
  EXPECT_EQ(t.PopupIndex("zz"), 0);
  EXPECT_EQ(TCodeTemplates().PopupIndex("a"), -1);
}

TEST(CodeTemplates, ExpansionKeys) {
  TCodeTemplates t;
  // The modifiers must match exactly: Ctrl+Shift+J and a bare J do not count, and disabling the
  // templates turns the key off.
  EXPECT_TRUE(t.IsExpansionKey('J', TSMShift::Ctrl));
  EXPECT_FALSE(t.IsExpansionKey('J', TSMShift::Ctrl | TSMShift::Shift));
  EXPECT_FALSE(t.IsExpansionKey('J', 0));
  t.Enabled = false;
  EXPECT_FALSE(t.IsExpansionKey('J', TSMShift::Ctrl));

  TAutoReplace a;
  EXPECT_FALSE(a.IsExpansionKey(13, 0)) << "an empty trigger text disables auto-replace";
  a.SetTriggerText(";,:.=()[]\\{Return}\\{Tab}\\{Space}");
  size_t typeable = 0;
  for (char c : std::string(";,:.=()[]")) {
    // The code keeps the key in the low byte, and 256, 512 and 2048 mark Shift, Ctrl and Alt. The
    // next lines turn these bits into TSMShift flags.
    int code = SMCharKeyCode(c);
#ifdef MV_NATIVE
    ASSERT_GE(code, 0) << c;
#else
    // The system's layout decides; Wine on a bare X server has no key for some of them.
    if (code < 0) continue;
#endif
    ++typeable;
    unsigned shift = (code & 256 ? TSMShift::Shift : 0u) | (code & 512 ? TSMShift::Ctrl : 0u) |
                     (code & 2048 ? TSMShift::Alt : 0u);
    EXPECT_TRUE(a.IsExpansionKey(static_cast<uint16_t>(code & 0xFF), shift)) << c;
  }
  // The named keys Return, Tab and Space map to 13, 9 and 32 and count only without modifiers.
  for (uint16_t key : {13, 9, 32}) EXPECT_TRUE(a.IsExpansionKey(key, 0)) << key;
  EXPECT_FALSE(a.IsExpansionKey('A', 0));
  EXPECT_FALSE(a.IsExpansionKey(13, TSMShift::Ctrl));
  // There is one trigger for each character the layout can type, plus the three named keys.
  EXPECT_EQ(a.Triggers().size(), typeable + 3);

  a.SetTriggerText("\\{nosuchkey}x");
  EXPECT_EQ(a.Triggers().size(), 1u) << "an unknown key name gives no trigger";
  try {
    a.SetTriggerText(";\\{Return");
    FAIL() << "no exception";
  } catch (const ESourceMemo& e) {
    EXPECT_STREQ(e.what(), "Bad key specifier");
  }
  EXPECT_EQ(a.TriggerText(), "\\{nosuchkey}x") << "a refused trigger text changes nothing";
  EXPECT_FALSE(a.HandledAfterExpansion);
  EXPECT_FALSE(a.OfferPopup);
  EXPECT_TRUE(t.OfferPopup);
}

// A key name is letters and digits and must be closed by "}" right after it; a "}" further on does
// not close it.
TEST(CodeTemplates, TriggerKeySpecifiers) {
  struct Case {
    const char* text;
    bool raises;
    std::vector<int> triggers;
  };
  const Case cases[] = {
      {"\\{Return}\\{TAB}\\{f12}", false, {13, 9, 123}},
      {"\\{nosuchkey}\\{}", false, {}},
      {"\\{Return;\\{Tab}", true, {}},
      {"\\{Re turn}", true, {}},
      {"\\{Tab", true, {}},
      {"\\{", true, {}},
  };
  for (const Case& c : cases) {
    TAutoReplace a;
    if (c.raises) {
      EXPECT_THROW(a.SetTriggerText(c.text), ESourceMemo) << c.text;
      EXPECT_TRUE(a.Triggers().empty()) << c.text;
    } else {
      a.SetTriggerText(c.text);
      EXPECT_EQ(a.Triggers(), c.triggers) << c.text;
    }
  }
}

TEST(CodeTemplates, StreamLayoutAndRoundTrips) {
  TCodeTemplates t;
  t.AddMacro("ab", "d", false, "xyz");
  TMemoryStream s;
  t.SaveToStream(s);
  // The layout is a 4-byte macro count of 1, then a length byte and "ab", a length byte and "d", a
  // 4-byte body length of 3 and "xyz". After that come a 4-byte length of 6 with "Ctrl+J", and a
  // trailing 4-byte value of 1.
  const std::vector<uint8_t> expected = {
      1, 0, 0, 0, 2, 'a', 'b', 1, 'd', 3, 0, 0, 0, 'x', 'y', 'z',
      6, 0, 0, 0, 'C', 't', 'r', 'l', '+', 'J', 1, 0, 0, 0,
  };
  EXPECT_EQ(s.Bytes(), expected);

  TAutoReplace a;
  FillTemplates(a);
  // The expansion key packs the modifier flags with the letter into one 16-bit value, and the
  // clone must keep it.
  a.ExpansionKey = static_cast<uint16_t>(scCtrl | scShift | 'T');
  a.SetTriggerText(";\\{Space}");
  auto clone = a.Clone();
  auto& copy = dynamic_cast<TAutoReplace&>(*clone);
  EXPECT_EQ(copy.TriggerText(), ";\\{Space}");
  EXPECT_EQ(copy.Triggers(), a.Triggers());
  EXPECT_EQ(copy.ExpansionKey, a.ExpansionKey);
  EXPECT_EQ(copy.Macros().ToVector(), a.Macros().ToVector());
  EXPECT_EQ(Expand(copy, "  (c)|"), "  \xA9|");
  TMemoryStream s1, s2;
  a.SaveToStream(s1);
  copy.SaveToStream(s2);
  // Original and clone must save identical bytes.
  EXPECT_EQ(s1.Bytes(), s2.Bytes());

  // Templates take auto-replace content and the other way round; other classes are refused.
  TCodeTemplates fromAuto;
  fromAuto.Assign(a);
  EXPECT_EQ(fromAuto.Macros().Count(), 5);
  TAutoReplace fromTemplates;
  fromTemplates.SetTriggerText(";");
  fromTemplates.Assign(t);
  EXPECT_EQ(fromTemplates.Macros().Count(), 1);
  // Assigning plain templates empties the target's triggers.
  EXPECT_TRUE(fromTemplates.Triggers().empty());
  TMacroKeywords plain;
  try {
    fromAuto.Assign(plain);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot assign TMacroKeywords to TCodeTemplates");
  }
}

TEST(CodeTemplates, TruncatedStreamRaises) {
  TAutoReplace a;
  FillTemplates(a);
  a.SetTriggerText(";:");
  TMemoryStream full;
  a.SaveToStream(full);
  // Every prefix length in steps of 7, from 0 up to but excluding the full size, must raise
  // EReadError.
  for (long long cut = 0; cut < full.Size(); cut += 7) {
    TMemoryStream s;
    s.Write(full.Memory(), cut);
    s.SetPosition(0);
    TAutoReplace target;
    EXPECT_THROW(target.LoadFromStream(s), EReadError) << cut;
  }
}
