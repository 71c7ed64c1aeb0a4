/*
 * Checks TSM_Settings: its defaults, the exact bytes it saves, round trips through Clone, Assign
 * and LoadFromStream, and the sections that older Version values leave out. It also covers the
 * rules for keyword tables, style fonts made through the static FontProvider while clients are
 * registered, limits on named styles read from a stream, and loads of cut-off data. Saved turns
 * any object into its saved bytes so that whole objects can be compared. Bytes builds expected
 * streams by hand, FillAll sets values away from the defaults, and FakeFonts tracks which font
 * handles are still alive.
 */
#include <gtest/gtest.h>

#include <map>

#include "editor/EditorSettings.h"

namespace {
// Saves into a fresh memory stream and returns the bytes, so two objects compare equal only if
// every saved field matches.
std::vector<uint8_t> Saved(const TSM_Base& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  return s.Bytes();
}

// Little-endian byte building, independent of the stream primitives.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& B(unsigned x) { v.push_back(static_cast<uint8_t>(x)); return *this; }
  // Writes the low byte first, so I(1) gives 01 00 00 00.
  Bytes& I(int32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
    return *this;
  }
  // A string is a 32-bit length followed by its raw characters, with no terminator, so S("") is
  // four zero bytes.
  Bytes& S(const std::string& s) {
    I(static_cast<int32_t>(s.size()));
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
};

// Fills every part of the settings with values other than the defaults.
void FillAll(TSM_Settings& s) {
  s.SampleText = "a { color: red }";
  s.LanguageName = "Cascading Style Sheets";
  s.Delimiters = "<>";
  s.CharSet = 0;
  s.NamedStyles[0] = {"Comments", 29};
  s.NamedStyles[1] = {"Selectors", 14};
  s.Options = 0x12345;
  s.DefaultTabStop = 8;
  s.LeftMargin = 3;
  s.RightMargin = 100;
  s.WrapColumn = 72;
  s.GutterWidth = 20;
  s.BlockIndent = 2;
  s.BackColor = 0x102030;
  s.FaceColor = 0x405060;
  s.SelTextColor = 1;
  s.SelBackColor = 2;
  s.TabStops[0] = 4;
  s.TabStops[1] = 10;
  s.FontName = "Lucida Console";
  s.FontSize = 12;
  s.PaintFlags = {1, 0, 1, 1};
  TSM_Style st;
  st.FontStyle = sfsBold | sfsItalic;
  st.Foreground = 0xFF;
  st.Background = 0xFF00;
  st.UseDefaultBackground = 1;
  st.Hot = 1;
  st.Defined = 1;
  s.SetStyle(12, st);
  s.SetTokenStyle(21, 5);
  s.SetTokenStyle(255, 9);
  s.SetTokenValue2(3, 7);
  s.AddKeywordTable(TSet256::Of({1}), "[^a-zA-Z0-9_-]", 0, {{"color", 10}, {"margin-left", 10}});
  s.AddKeywordTable(TSet256::Of({3}), "", 1, {{"Url", 12}});
  s.AutoReplace().AddMacro("teh", "", false, "the");
  s.AutoReplace().SetTriggerText(";\\{Space}");
  s.CodeTemplates().AddMacro("bo", "border", false, "border: 0;");
  s.KeyBindings().AddKeyPair(scCtrl | 'K', 'B', 99);
  s.SetSecondFont({"Tahoma", 9, 0, 0x808080, sfsItalic});
}

// Hands out handles 1, 2, 3, … and never 0, so the tests can treat a FontHandle of 0 as "no font".
class FakeFonts : public TSM_FontProvider {
public:
  uintptr_t CreateStyleFont(const std::string& name, int, uint8_t, uint8_t fontStyle) override {
    // live maps each handle not yet deleted to its font style, so its size counts the fonts
    // currently held.
    live[++last] = fontStyle;
    names[last] = name;
    return last;
  }
  // erase returns 0 for a handle that is not live, which flags a second delete or an unknown
  // handle.
  void DeleteStyleFont(uintptr_t handle) override { EXPECT_EQ(live.erase(handle), 1u) << "deleted twice"; }
  std::map<uintptr_t, uint8_t> live;
  std::map<uintptr_t, std::string> names;
  uintptr_t last = 0;
};
}  // namespace

TEST(EditorSettings, Defaults) {
  TSM_Settings s;
  EXPECT_EQ(s.LanguageName, "<Custom language>");
  EXPECT_EQ(s.Delimiters, ">|:");
  EXPECT_EQ(s.Options, 0x3FFDBF0u);
  EXPECT_FALSE(s.Options & smoWordWrap);
  EXPECT_TRUE(s.Options & smoAutoIndent);
  EXPECT_EQ(s.FaceColor, static_cast<int32_t>(0x8000000F));
  EXPECT_EQ(s.SelTextColor, static_cast<int32_t>(0x8000000E));
  EXPECT_EQ(s.SelBackColor, static_cast<int32_t>(0x8000000D));
  EXPECT_EQ(s.TabStop(0), -1);
  EXPECT_EQ(s.TabStop(31), -1);
  EXPECT_EQ(s.GetStyle(0).Defined, 1);
  EXPECT_EQ(s.GetStyle(1).Defined, 0);
  EXPECT_EQ(s.GetStyle(1).Background, 0xFFFFFF);
  EXPECT_EQ(s.FontName, "Courier New");
  EXPECT_EQ(s.Version, 2147483647);
  // Default key bindings are compared through their saved bytes rather than member by member.
  EXPECT_EQ(Saved(s.KeyBindings()), Saved(DefaultKeyController()));
  EXPECT_EQ(s.SettingsKeywords(), nullptr);
  EXPECT_FALSE(s.HotStylePresent());
}

TEST(EditorSettings, ByteLayoutOfASmallObject) {
  TSM_Settings s;
  s.LanguageName = "L";
  s.Delimiters = "";
  s.TabStops.fill(-1);
  s.SetTokenStyle(7, 2);
  s.NamedStyles[3] = {"N", 4};
  s.KeyBindings().Clear();
  s.SetSecondFont({"F", 8, 1, 5, 2});
  s.SetTokenValue2(9, 1);

  Bytes e;
  e.S("").S("L").S("");
  // The three strings are the empty sample text, "L" and the emptied delimiters, followed by
  // eleven 32-bit integers written in a fixed order.
  e.I(0x3FFDBF0).I(2).I(80).I(0).I(36).I(1).I(0xFFFFFF).I(static_cast<int32_t>(0x8000000F))
      .I(static_cast<int32_t>(0x8000000E)).I(static_cast<int32_t>(0x8000000D)).I(4);
  e.I(1).B(0).B(0).I(0).I(0xFFFFFF).B(0).B(0).B(0).I(1);  // style 0 only
  e.I(1).B(7).B(2);                                       // token kind 7 -> style 2
  e.I(1).S("N").B(4);                                     // named styles
  // Thirty-two tab stops, all -1 because of the fill above.
  for (int i = 0; i < 32; ++i) e.I(-1);
  e.S("Courier New").I(10).B(1).B(0).B(0).B(0).B(0);
  e.I(0);                                                 // no keyword tables
  // Both macro lists write a count of 0 and the same string; only auto-replace adds the trigger
  // text, written here as an empty string (its single zero byte).
  e.I(0).S("Ctrl+J").I(1).B(0);                           // auto-replace, empty trigger text
  e.I(0).S("Ctrl+J").I(1);                                // code templates
  e.I(0).I(0);                                            // key bindings
  e.S("F").I(8).B(1).I(5).B(2);                           // second font
  e.I(1).B(9).B(1);                                       // second token-kind table
  EXPECT_EQ(Saved(s), e.v);

  TSM_Settings loaded;
  TMemoryStream stream;
  // Writing leaves the position at the end, so the stream has to be rewound before it is loaded.
  stream.Write(e.v.data(), static_cast<long long>(e.v.size()));
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.TokenStyle(7), 2);
  EXPECT_EQ(loaded.NamedStyles[0].Name, "N");
  EXPECT_EQ(loaded.SecondFont().Name, "F");
  EXPECT_EQ(loaded.TokenValue2(9), 1);
  // The cleared key bindings survive the round trip as an empty list rather than being reset to
  // the defaults.
  EXPECT_TRUE(loaded.KeyBindings().Keys().Bindings().empty());
}

TEST(EditorSettings, RoundTripCloneAndAssign) {
  TSM_Settings s;
  FillAll(s);
  const std::vector<uint8_t> bytes = Saved(s);

  auto clone = s.Clone();
  auto& c = dynamic_cast<TSM_Settings&>(*clone);
  EXPECT_EQ(Saved(c), bytes);
  EXPECT_EQ(c.GetStyle(12).FontStyle, sfsBold | sfsItalic);
  EXPECT_TRUE(c.HotStylePresent());
  EXPECT_EQ(c.NamedStyles[1].Name, "Selectors");
  EXPECT_EQ(c.TabStop(1), 10);
  EXPECT_EQ(c.SecondFont().Name, "Tahoma");
  // The trigger text set in FillAll yields two triggers.
  EXPECT_EQ(c.AutoReplace().Triggers().size(), 2u);
  std::string body;
  EXPECT_TRUE(c.CodeTemplates().Find("bo", body));
  uint16_t first, second;
  EXPECT_TRUE(c.KeyBindings().FirstKey(99, first, second));
  EXPECT_EQ(second, 'B');
  ASSERT_NE(c.SettingsKeywords(), nullptr);
  // Match looks only at tables whose states include the current state, and FillAll put its first
  // table in state 1.
  const_cast<TKeywords*>(c.SettingsKeywords())->CurrentStates = TSet256::Of({1});
  TStringKeywordSource src("margin-left:");
  long long start;
  int length;
  const TKeywordEnd* k = c.SettingsKeywords()->Match(src, false, start, length);
  ASSERT_NE(k, nullptr);
  // '-' is allowed inside words by that table's delimiter pattern, so "margin-left" (11
  // characters) matches and the match stops at ':'.
  EXPECT_EQ(length, 11);

  // Assign over an object with other content replaces all of it.
  TSM_Settings other;
  other.SampleText = "old";
  other.AddKeywordTable(TSet256::Of({7}), "", 0, {{"x", 1}});
  other.Assign(s);
  EXPECT_EQ(Saved(other), bytes);
  // Self-assignment must leave the content in place, not clear it before copying.
  other.Assign(other);
  EXPECT_EQ(Saved(other), bytes) << "assigning to itself changes nothing";
}

TEST(EditorSettings, OlderVersionsLeaveOutTheSecondFontAndTable) {
  TSM_Settings s;
  FillAll(s);
  const std::vector<uint8_t> newest = Saved(s);
  s.Version = 51;
  const std::vector<uint8_t> v51 = Saved(s);
  s.Version = 50;
  const std::vector<uint8_t> v50 = Saved(s);
  // Version 51 leaves out only the second token-kind table: a count plus one kind/value byte pair,
  // 4 + 2 bytes.
  EXPECT_EQ(v51.size(), newest.size() - (4 + 2));
  // Version 50 also leaves out the second font: "Tahoma" (4 + 6), size 4, one byte, colour 4 and
  // style 1, in the layout shown in ByteLayoutOfASmallObject.
  EXPECT_EQ(v50.size(), v51.size() - (4 + 6 + 4 + 1 + 4 + 1));
  // The older layout is an exact prefix of the newest, so the new sections are only appended at
  // the end.
  EXPECT_TRUE(std::equal(v50.begin(), v50.end(), newest.begin()));

  TSM_Settings loaded;
  loaded.Version = 50;
  TMemoryStream stream;
  stream.Write(v50.data(), static_cast<long long>(v50.size()));
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  // With Version set to 50 the loader reads no further, so the shorter stream is used up exactly.
  EXPECT_EQ(stream.Remaining(), 0);
  EXPECT_EQ(loaded.SecondFont(), TSM_Settings().SecondFont());
  EXPECT_EQ(loaded.TokenValue2(3), 0);
  // FontName comes before the left-out sections, so it still loads.
  EXPECT_EQ(loaded.FontName, "Lucida Console");
}

// A keyword's case lives in memory only: the settings are saved byte for byte as without it, and
// read back they ask for no case.
TEST(EditorSettings, KeywordCaseIsNotStored) {
  TSM_Settings plain, cased;
  plain.AddKeywordTable(TSet256::Of({1}), "[^a-z]", 0, {{"color", 2}, {"margin", 3}});
  cased.AddKeywordTable(TSet256::Of({1}), "[^a-z]", 0, {{"color", 2, kcUpper}, {"margin", 3, kcCapitalised}});
  const std::vector<uint8_t> saved = Saved(cased);
  EXPECT_EQ(saved, Saved(plain));
  const TKeywordEnd* end = cased.SettingsKeywords()->FindKeyword("color", false);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->Case, kcUpper);
  TSM_Settings loaded;
  TMemoryStream stream;
  stream.Write(saved.data(), static_cast<long long>(saved.size()));
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(stream.Remaining(), 0);
  ASSERT_NE(loaded.SettingsKeywords(), nullptr);
  end = loaded.SettingsKeywords()->FindKeyword("color", false);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->Case, kcNone);
}

TEST(EditorSettings, KeywordTableDefinitions) {
  TSM_Settings s;
  s.AddKeywordTable(TSet256(), "", 0, {{"a", 1}});
  ASSERT_TRUE(s.KeywordTableDefs()[0]);
  EXPECT_EQ(s.KeywordTableDefs()[0]->States, TSet256::Of({0})) << "an empty state set means state 0";

  // The same states replace the definition.
  s.AddKeywordTable(TSet256::Of({0}), "", 0, {{"b", 2}});
  EXPECT_EQ(s.KeywordTableDefs()[0]->Keywords[0].Keyword, "b");
  EXPECT_FALSE(s.KeywordTableDefs()[1]);
  // The replaced table's keywords are gone from the built keyword set as well.
  EXPECT_EQ(s.SettingsKeywords()->FindKeyword("a", false), nullptr);

  // Overlapping but different states are refused and change nothing.
  try {
    s.AddKeywordTable(TSet256::Of({0, 1}), "", 0, {{"c", 3}});
    FAIL() << "no exception";
  } catch (const EKeywords& e) {
    // The message is compared exactly as the code spells it.
    EXPECT_STREQ(e.what(), "Ambigious key table state definition");
  }
  EXPECT_EQ(s.KeywordTableDefs()[0]->Keywords[0].Keyword, "b");
  // A keyword list that cannot be built (a duplicate) changes nothing either.
  EXPECT_THROW(s.AddKeywordTable(TSet256::Of({5}), "", 0, {{"d", 1}, {"D", 2}}), EKeywords);
  EXPECT_FALSE(s.KeywordTableDefs()[1]);
  EXPECT_NE(s.SettingsKeywords()->FindKeyword("b", false), nullptr);

  // Twenty slots fill in order; further definitions all go to the last one.
  for (unsigned i = 1; i < 25; ++i) s.AddKeywordTable(TSet256::Of({i}), "", 0, {{"k" + std::to_string(i), 1}});
  // Slot 0 holds "b", i = 1..19 fill slots 1..19, and i = 20..24 each overwrite slot 20, leaving
  // "k24" there and no "k21" anywhere.
  for (int i = 0; i < 21; ++i) ASSERT_TRUE(s.KeywordTableDefs()[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(s.KeywordTableDefs()[19]->Keywords[0].Keyword, "k19");
  EXPECT_EQ(s.KeywordTableDefs()[20]->Keywords[0].Keyword, "k24");
  EXPECT_EQ(s.SettingsKeywords()->FindKeyword("k21", false), nullptr);
}

TEST(EditorSettings, StyleFontsFollowTheRegisteredMemos) {
  FakeFonts fonts;
  // FontProvider is static and shared by every instance, so it is reset at the end; the inner
  // block destroys s while fonts still exists.
  TSM_Settings::FontProvider = &fonts;
  {
    TSM_Settings s;
    TSM_Style bold;
    bold.FontStyle = sfsBold;
    bold.Defined = 1;
    s.SetStyle(5, bold);
    // No fonts are made until a client is registered.
    EXPECT_TRUE(fonts.live.empty());
    struct Memo : TSM_SettingsClient {
      int refreshed = 0;
      void SettingsRefresh(TSM_Settings&) override { ++refreshed; }
    } memo1, memo2;
    s.AddClient(&memo1);
    // The first client makes one font for each defined style.
    EXPECT_EQ(fonts.live.size(), 2u);  // styles 0 and 5
    EXPECT_NE(s.GetStyle(5).FontHandle, 0u);
    s.AddClient(&memo2);
    // Further clients share the same fonts.
    EXPECT_EQ(fonts.live.size(), 2u);
    bold.FontStyle = sfsItalic;
    s.SetStyle(5, bold);
    // Restyling replaces the old font instead of adding one, so the count stays at 2.
    EXPECT_EQ(fonts.live.size(), 2u);
    EXPECT_EQ(fonts.live[s.GetStyle(5).FontHandle], sfsItalic);

    // Loading while memos are registered gives the loaded styles their fonts.
    TSM_Settings source;
    FillAll(source);
    TMemoryStream stream;
    source.SaveToStream(stream);
    stream.SetPosition(0);
    s.LoadFromStream(stream);
    // Loading frees the fonts of styles that are no longer defined (5) and makes fonts for the new
    // ones (12).
    EXPECT_EQ(fonts.live.size(), 2u);  // styles 0 and 12
    EXPECT_NE(s.GetStyle(12).FontHandle, 0u);
    EXPECT_EQ(s.GetStyle(5).FontHandle, 0u);

    memo1.refreshed = memo2.refreshed = 0;
    s.SetSecondFont({"Arial", 7, 1, 0, 0});
    // A change to the second font notifies each registered client once.
    EXPECT_EQ(memo1.refreshed, 1);
    EXPECT_EQ(memo2.refreshed, 1);

    // Another face: the styles' fonts are made again in it, none left over.
    s.FontName = "Tahoma";
    s.RemakeStyleFonts();
    // Rebuilding deletes every old handle first; FakeFonts would flag a second delete, and the
    // count shows none are left over.
    EXPECT_EQ(fonts.live.size(), 2u);
    EXPECT_EQ(fonts.names[s.GetStyle(0).FontHandle], "Tahoma");
    EXPECT_EQ(fonts.names[s.GetStyle(12).FontHandle], "Tahoma");

    s.RemoveClient(&memo1);
    EXPECT_EQ(fonts.live.size(), 2u);
    s.RemoveClient(&memo2);
    // Removing the last client frees every style font.
    EXPECT_TRUE(fonts.live.empty());
    EXPECT_EQ(s.ClientCount(), 0);
  }
  TSM_Settings::FontProvider = nullptr;
}

TEST(EditorSettings, NamedStylesFromAStream) {
  auto streamWithNames = [](const std::vector<std::string>& names) {
    TSM_Settings s;
    std::vector<uint8_t> bytes = Saved(s);
    // The named-style count of a default object sits after 3 strings, 11 integers, one style and an
    // empty token table.
    size_t at = 3 * 4 + 21 + 11 * 4 + 4 + 16 + 4;
    Bytes e;
    e.I(static_cast<int32_t>(names.size()));
    for (const std::string& n : names) e.S(n).B(1);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(at));
    out.insert(out.end(), e.v.begin(), e.v.end());
    // Skipping at + 4 drops the default count; a default object has no named styles, so nothing
    // else has to be skipped.
    out.insert(out.end(), bytes.begin() + static_cast<long>(at + 4), bytes.end());
    return out;
  };
  TSM_Settings s;
  {
    auto bytes = streamWithNames({std::string(30, 'n')});
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
    stream.SetPosition(0);
    s.LoadFromStream(stream);
    // A 30-character name loads as its first 25 characters.
    EXPECT_EQ(s.NamedStyles[0].Name, std::string(25, 'n')) << "names are cut to 25 characters";
  }
  {
    auto bytes = streamWithNames(std::vector<std::string>(51, "x"));
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<long long>(bytes.size()));
    stream.SetPosition(0);
    EXPECT_THROW(s.LoadFromStream(stream), EReadError) << "more named styles than there are slots";
  }
}

TEST(EditorSettings, TruncatedStreamRaises) {
  TSM_Settings s;
  FillAll(s);
  const std::vector<uint8_t> bytes = Saved(s);
  // Every prefix shorter than the full stream, in steps of 11 bytes starting from empty, must
  // raise EReadError and not load partial data quietly.
  for (size_t cut = 0; cut < bytes.size(); cut += 11) {
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<long long>(cut));
    stream.SetPosition(0);
    TSM_Settings target;
    EXPECT_THROW(target.LoadFromStream(stream), EReadError) << cut;
  }
}
