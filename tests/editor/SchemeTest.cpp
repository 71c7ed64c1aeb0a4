/*
 * Tests the stored scheme of the source memo parser. The settings and the scheme tables are
 * written into one image, and the stored form is a version word, the image size as an integer,
 * then the compressed image; ReadScheme takes that form back apart. StoredScheme builds this form
 * for any version by setting Settings().Version for the save and passing the same version to
 * SaveItems, and ReadStored feeds such bytes to ReadScheme. Checks cover loaded against built
 * tables by their lexing, settings contents, rewriting to identical bytes, which items each
 * version carries, the exact item layout rebuilt by hand with SchemeBytes, and truncated or
 * damaged images.
 */
#include <gtest/gtest.h>

#include <random>

#include "LexedTokens.h"
#include "TestSupport.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {

// A small sheet with CRLF line ends, a two-line comment, a selector list, a misspelt property, an
// important mark, a url and quoted font names, to pass through many token kinds.
const char* const kSchemeSheet =
    "/* head\r\n   lines */\r\nH2, .head2 {\r\n  colour: navy;\r\n  color: #000080 ! important;\r\n"
    "  background: url(img/back.gif) no-repeat;\r\n  font: 12px 'Times New', \"Arial\";\r\n}\r\n";

// A stored scheme of any version, written the way the parser writes its own.
std::string StoredScheme(TSourceMemoParser& parser, uint16_t version) {
  // The uncompressed image: settings first, then the table items.
  TMemoryStream image;
  parser.Settings().Version = version;
  parser.Settings().SaveToStream(image);
  // SaveToStream has already written the requested version, so the newest version is put back and
  // the parser's settings stay as they were.
  parser.Settings().Version = kNewestSettingsVersion;
  parser.Tables().SaveItems(image, version);
  TMemoryStream out;
  // The header written ahead of the packed body: the version word, then the size of the
  // uncompressed image.
  StreamWriteWord(out, version);
  StreamWriteInteger(out, static_cast<int32_t>(image.Size()));
  image.SetPosition(0);
  TCompressor c;
  // With UseStreams set, the compressor reads the rewound image and appends the packed body to
  // out, behind the header.
  c.UseStreams = true;
  c.InputStream = &image;
  c.OutputStream = &out;
  c.Compress();
  return out.DataString();
}

void ReadStored(TSourceMemoParser& parser, const std::string& stored) {
  TMemoryStream in;
  in.Write(stored.data(), static_cast<long long>(stored.size()));
  in.SetPosition(0);
  parser.ReadScheme(in);
}

}  // namespace

TEST(Scheme, StoredSchemeLexesLikeTheBuiltTables) {
  TSourceMemoParser built(nullptr);
  BuildStyleSheetTables(built.Tables());
  TSourceMemoParser loaded(nullptr);
  LoadStyleSheetScheme(loaded);
  const auto tokens = Lex(loaded, kSchemeSheet);
  EXPECT_EQ(tokens, Lex(built, kSchemeSheet));
  EXPECT_GT(tokens.size(), 20u);
  EXPECT_FALSE(loaded.Tables().NoStateTables);
  // The loaded scheme keeps its set of first global tokens, ctkSelector and 29, and folds case.
  EXPECT_EQ(loaded.FirstGlobalSet(), TSet256::Of({ctkSelector, 29}));
  EXPECT_FALSE(loaded.CaseSensitive());
}

TEST(Scheme, StoredSchemeCarriesTheSettings) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  const TSM_Settings& s = parser.Settings();
  EXPECT_EQ(s.LanguageName, "Cascading Style Sheets");
  EXPECT_EQ(s.Delimiters, ">|:");
  EXPECT_EQ(s.FontName, "Courier New");
  EXPECT_EQ(s.SecondFont().Name, "MS Sans Serif");
  EXPECT_EQ(s.SecondFont().Size, 8);
  EXPECT_EQ(s.Version, kNewestSettingsVersion);
  EXPECT_EQ(s.NamedStyles[0].Name, "Brackets");
  EXPECT_EQ(s.NamedStyles[12].Name, "Property Hyperlinks");
  EXPECT_EQ(s.NamedStyles[12].Style, 11);
  // TokenStyle maps a token kind to the index of one of the named styles.
  EXPECT_EQ(s.TokenStyle(ctkComment), cssStyleComments);
  EXPECT_EQ(s.TokenStyle(ctkOpenBrace), cssStyleBrackets);
  EXPECT_EQ(s.GetStyle(cssStyleUrlLinks).Hot, 1);
  EXPECT_EQ(s.GetStyle(cssStyleSelectors).Hot, 0);
  EXPECT_EQ(s.GetStyle(cssStyleComments).FontStyle, sfsItalic);
  // Asserted first, because the next line dereferences the pointer.
  ASSERT_NE(s.KeywordTableDefs()[0], nullptr);
  EXPECT_EQ(s.KeywordTableDefs()[0]->Separators, "[^a-zA-Z0-9_]");
}

TEST(Scheme, WritingAgainGivesTheSameBytes) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  TMemoryStream first, second;
  parser.WriteScheme(first);
  TSourceMemoParser copy(nullptr);
  // A copy made with Assign must write exactly the same bytes as the original.
  copy.Assign(parser);
  copy.WriteScheme(second);
  EXPECT_EQ(first.DataString(), second.DataString());
  EXPECT_EQ(first.DataString().substr(0, 2), std::string("\x36\x00", 2));  // version 54
  // The packed body starts at offset 6, after the two-byte version and the four-byte size, and
  // begins with these four bytes.
  EXPECT_EQ(first.DataString().substr(6, 4), "WRZL");
  // Assign from a plain TObject, outside the parser family, throws ESourceMemo.
  EXPECT_THROW(copy.Assign(TObject()), ESourceMemo);
}

TEST(Scheme, PropertyNamesOfTheSettingsCountInPropertyPosition) {
  TSourceMemoParser parser(nullptr);
  LoadStyleSheetScheme(parser);
  // Adds a keyword table that applies only in the cssProperty state, with the given separator
  // class and two names mapped to the property style.
  parser.Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_]", 0,
                                    {{"color", cssStyleProperties}, {"font", cssStyleProperties}});
  // "color" in property position gets the style and "colour" stays an unknown property. The final
  // "color" is in selector position, where the table does not apply, so it stays a selector.
  EXPECT_EQ(Lex(parser, "p { color: red; colour: red; font-size: 2 } color {}"),
            (std::vector<Tok>{{ctkSelector, "p"}, {ctkOpenBrace, "{"}, {cssStyleProperties, "color"}, {ctkColon, ":"},
                              {ctkValue, "red"}, {ctkSemicolon, ";"}, {ctkUnknownProperty, "colour"}, {ctkColon, ":"},
                              {ctkValue, "red"}, {ctkSemicolon, ";"},
                              // "font" is followed by "-", a separator of this table: the name table
                              // counts it, and the rest of the name is a name of its own
                              {cssStyleProperties, "font"}, {ctkUnknownProperty, "-size"}, {ctkColon, ":"},
                              {ctkNumber, "2"},
                              {ctkCloseBrace, "}"}, {ctkSelector, "color"}, {ctkOpenBrace, "{"},
                              {ctkCloseBrace, "}"}}));
}

TEST(Scheme, VersionsAndTheirItems) {
  TSourceMemoParser source(nullptr);
  BuildStyleSheetTables(source.Tables());
  BuildStyleSheetSettings(source.Settings());
  // A trigger table on '(' for ctkUrl with states {1}. Only versions that carry trigger tables
  // store it.
  auto trigger = std::make_unique<TTriggerTable>();
  trigger->Members.Include('(');
  trigger->States['('] = TSet256::Of({1});
  source.Tables().Triggers[ctkUrl] = std::move(trigger);

  TSourceMemoParser parser(nullptr);
  ReadStored(parser, StoredScheme(source, 54));
  EXPECT_NE(parser.Tables().Triggers[ctkUrl], nullptr);
  EXPECT_EQ(parser.Trigger(ctkUrl).States['('], TSet256::Of({1}));
  // Asking for the trigger of a kind that has no table throws.
  EXPECT_THROW(parser.Trigger(ctkComment), Exception);

  // Version 53 has no trigger tables; version 60 is read like 54.
  ReadStored(parser, StoredScheme(source, 53));
  // After a version 53 load the trigger is gone, yet the sheet lexes the same as with the source
  // tables.
  EXPECT_EQ(parser.Tables().Triggers[ctkUrl], nullptr);
  EXPECT_EQ(Lex(parser, kSchemeSheet), Lex(source, kSchemeSheet));
  ReadStored(parser, StoredScheme(source, 60));
  EXPECT_NE(parser.Tables().Triggers[ctkUrl], nullptr);
}

TEST(Scheme, OldVersionsLoadNothingAndSaySo) {
  TSourceMemoParser source(nullptr);
  BuildStyleSheetTables(source.Tables());
  const std::string old = StoredScheme(source, 49);
  TSourceMemoParser parser(nullptr);
  // The name opens the version message, as the expected box text shows.
  parser.SetName("StyleParser");

  {  // Without a handler: an information box.
    // Answers one message box with OK and records its text.
    MsgBoxScript boxes({mb::IdOK});
    ReadStored(parser, old);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "StyleParser: form file saved by different version of TSourceMemoParser.\n\rRecompile script to "
              "update form file.\n\rExpected version was 54 read version was 49");
    // Nothing was loaded, so the tables still have no state tables.
    EXPECT_TRUE(parser.Tables().NoStateTables);
  }
  // With a handler: the handler alone.
  int encountered = 0, expected = 0;
  // With a handler set, it receives the version found and the one expected, and no box appears.
  parser.OnParserVersionError = [&](TObject*, uint16_t found, uint16_t wanted) {
    encountered = found;
    expected = wanted;
  };
  ReadStored(parser, old);
  EXPECT_EQ(encountered, 49);
  EXPECT_EQ(expected, 54);
  // While loading from a stored form: an error.
  parser.BeginLoading();
  EXPECT_THROW(ReadStored(parser, old), ESourceMemoParserError);
}

TEST(Scheme, EmptyParserAndDefaultLineStarts) {
  TSourceMemoParser empty(nullptr);
  empty.Tables().LineStart[3] = empty.Tables().DefaultStates;  // equal to the default: not written
  empty.Tables().LineStart[4] = TSet256::Of({2});
  TMemoryStream items;
  // Saving a parser whose tables are empty must still give items that read back.
  empty.Tables().SaveItems(items, 54);
  TSchemeTables read;
  items.SetPosition(0);
  read.LoadItems(items, 54);
  EXPECT_TRUE(read.NoStateTables);
  // LineStart[3] equalled the default set, so it was not written and reads back empty.
  EXPECT_TRUE(read.LineStart[3].Empty());
  EXPECT_EQ(read.LineStart[4], TSet256::Of({2}));
  // The reader consumed exactly the bytes the writer produced.
  EXPECT_EQ(items.Position(), items.Size());
}

namespace {

// Little-endian bytes built by hand, independent of the stream primitives.
struct SchemeBytes {
  std::string s;
  SchemeBytes& b(unsigned v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  // A word is its low byte then its high byte; an integer is its low word then its high word.
  SchemeBytes& w(unsigned v) { return b(v & 255).b(v >> 8); }
  SchemeBytes& i(uint32_t v) { return w(v & 0xFFFF).w(v >> 16); }
  SchemeBytes& set(std::initializer_list<unsigned> members) {
    std::string bits(32, '\0');
    // Sets bit m%8 of byte m/8, the same layout StreamWriteSet uses.
    for (unsigned m : members) bits[m / 8] = static_cast<char>(bits[m / 8] | (1 << (m % 8)));
    s += bits;
    return *this;
  }
  // A character group: members, range count 0, negated flag.
  SchemeBytes& group(std::initializer_list<unsigned> members) { return set(members).i(0).b(0); }
};

}  // namespace

TEST(Scheme, ItemsAreStoredByteForByte) {
  TSchemeTables t;
  TSM_CharGroup x, y;
  x.AddChar('x');
  y.AddChar('y');
  // Group registers a character group and returns the index that rules refer to.
  const int gx = t.Group(x), gy = t.Group(y);

  // End rule for kind 9: match kind 1 on group x, and a terminator of mode 1 that uses its first
  // two groups.
  auto end = std::make_unique<TTokenEndRule>();
  end->Match.Kind = 1;
  end->Match.Group = gx;
  end->Terminator.Mode = 1;
  end->Terminator.Count = 2;
  end->Terminator.Groups = {gx, gy, 0, 0};
  t.EndRules[9] = std::move(end);

  TTokenRule rule;
  rule.Start.Kind = 23;
  rule.Start.Group = gy;
  rule.Start.HasHandler = true;
  rule.Start.HandlerId = 10;
  rule.States = TSet256::Of({2});
  rule.Match.Group = gx;
  rule.Terminator.IsHandler = true;
  rule.Terminator.HandlerKind = 1;
  rule.Terminator.HandlerId = 0x01020304;
  rule.Kind = 14;
  // Copies of one rule go into the default table at 'a' and into state table 3 at 'b' and 'c'.
  t.DefaultTable['a'] = std::make_unique<TTokenRule>(rule);
  t.StateTables[3] = std::make_unique<TStateTable>();
  t.StateTables[3]->Rules['b'] = std::make_unique<TTokenRule>(rule);
  t.StateTables[3]->Rules['c'] = std::make_unique<TTokenRule>(rule);
  // One extra entry of state table 3: two words, 0x1122 and 0x3344, plus a rule.
  t.StateTables[3]->Extra.push_back({0x1122, 0x3344, rule});
  // State 3 is marked as having a table and NoStateTables is cleared, so the state tables are
  // written.
  t.StatesWithTables.Include(3);
  t.NoStateTables = false;

  t.LineStart[5] = TSet256::Of({1, 2});
  auto info = std::make_unique<TTokenInfo>();
  info->Valid = TSet256::Of({0});
  info->Added = TSet256::Of({2});
  info->Removed = TSet256::Of({0, 9});
  info->SpansLines = 1;
  info->KeepsState = 0;
  info->StackOps = tsPushAfter;
  t.Infos[21] = std::move(info);
  t.FirstGlobal = TSet256::Of({14, 29});
  t.DefaultStates = TSet256::Of({0});
  t.Flags = 0x5A;
  auto trigger = std::make_unique<TTriggerTable>();
  trigger->Members = TSet256::Of({'('});
  trigger->States['('] = TSet256::Of({1});
  t.Triggers[12] = std::move(trigger);

  TMemoryStream keywords;
  // The keyword table's own bytes open the items.
  t.Keywords->SaveToStream(keywords);

  SchemeBytes ruleBytes;
  ruleBytes.b(23).group({'y'}).b(1).b(0).i(10)  // start: kind, group, handler 0 / id 10
      .set({2})                                  // states
      .b(0).group({'x'}).b(0)                    // continuation without handler
      .b(0).b(1).b(1).i(0x01020304)              // terminator: mode, handler, kind, id
      .b(14);                                    // token kind
  // The extra list: a count of 1, the two words, then the rule bytes.
  SchemeBytes extra;
  extra.i(1).w(0x1122).w(0x3344);
  extra.s += ruleBytes.s;

  SchemeBytes want;
  want.s = keywords.DataString();
  // End rules: a count of 1 and kind 9; the match kind 1, group x and a zero byte; then the
  // terminator mode 1, a zero handler byte, a count of 2, and only groups x and y of its four.
  want.i(1).b(9).b(1).group({'x'}).b(0).b(1).b(0).b(2).group({'x'}).group({'y'});  // end rules
  want.i(1).b('a');
  want.s += ruleBytes.s;                      // default table
  // Line-start sets: every one that differs from the default set {0}, the empty ones too.
  t.LineStart[7] = TSet256::Of({0});
  // 255 entries: every state except 7, whose set equals the default {0}. That leaves state 5 with
  // {1, 2} and 254 empty sets, each preceded by its state byte. LineStart[7] is set just above,
  // before SaveItems runs.
  want.i(255);
  for (unsigned st = 0; st < 256; ++st) {
    if (st == 5)
      want.b(st).set({1, 2});
    else if (st != 7)
      want.b(st).set({});
  }
  // State records: count 1 and kind 21, then the Valid, Added and Removed sets, SpansLines,
  // KeepsState and StackOps.
  want.i(1).b(21).set({0}).set({2}).set({0, 9}).b(1).b(0).b(tsPushAfter);  // state records
  // State tables: a count of 1, state 3, two entries, the first keyed by 'b'.
  want.i(1).b(3).i(2).b('b');
  want.s += ruleBytes.s + extra.s;
  want.b('c');
  want.s += ruleBytes.s + extra.s;            // the extra list after every entry
  // The tail: the FirstGlobal set, an empty set, the DefaultStates set and the Flags byte.
  want.set({14, 29}).set({}).set({0}).b(0x5A);
  SchemeBytes v54 = want;
  // Version 54 appends the trigger tables: a word count of 1, kind 12, the member set, then the
  // states set for '('.
  v54.w(1).b(12).set({'('}).set({1});         // trigger tables

  TMemoryStream out54, out53;
  t.SaveItems(out54, 54);
  t.SaveItems(out53, 53);
  EXPECT_EQ(out54.DataString(), v54.s);
  // Version 53 ends before the trigger tables.
  EXPECT_EQ(out53.DataString(), want.s);

  // And the reader takes the same bytes back, one copy of the extra list kept.
  TSchemeTables read;
  out54.SetPosition(0);
  read.LoadItems(out54, 54);
  EXPECT_EQ(out54.Position(), out54.Size());
  ASSERT_NE(read.StateTables[3], nullptr);
  // The extra list was written after both entries, but the reader keeps a single copy.
  EXPECT_EQ(read.StateTables[3]->Extra.size(), 1u);
  EXPECT_EQ(read.Infos[21]->Removed, TSet256::Of({0, 9}));
  EXPECT_EQ(read.Flags, 0x5A);
  EXPECT_EQ(read.LineStart[5], TSet256::Of({1, 2}));
  EXPECT_TRUE(read.LineStart[7].Empty());  // not written: the default set applies
}

TEST(Scheme, DamagedImagesRaiseErrors) {
  TSourceMemoParser source(nullptr);
  LoadStyleSheetScheme(source);
  TMemoryStream image;
  source.Settings().Version = kSchemeVersion;
  source.Settings().SaveToStream(image);
  source.Settings().Version = kNewestSettingsVersion;
  source.Tables().SaveItems(image, kSchemeVersion);
  // The uncompressed image of the whole scheme, with no header and no compression.
  const std::string good = image.DataString();

  // Cut short anywhere: a read error, never a crash.
  for (size_t cut : {size_t{0}, size_t{10}, good.size() / 2, good.size() - 1}) {
    TMemoryStream s;
    s.Write(good.data(), static_cast<long long>(cut));
    s.SetPosition(0);
    TSourceMemoParser parser(nullptr);
    parser.Settings().Version = kSchemeVersion;
    // EStreamError is expected, so it must cover the read errors the stream helpers raise.
    EXPECT_THROW(
        {
          parser.Settings().LoadFromStream(s);
          parser.Tables().LoadItems(s, kSchemeVersion);
        },
        EStreamError)
        << cut;
  }
  // Damaged bytes in the items: errors of the stream or the tables, or a table that still lexes.
  TMemoryStream settingsOnly;
  source.Settings().Version = kSchemeVersion;
  source.Settings().SaveToStream(settingsOnly);
  source.Settings().Version = kNewestSettingsVersion;
  // The items begin where the settings end, so the damage below falls in the items only.
  const size_t itemsStart = static_cast<size_t>(settingsOnly.Size());
  // A fixed seed makes every round repeatable.
  std::mt19937 rng(5);
  for (int round = 0; round < 200; ++round) {
    std::string bad = good;
    // Overwrites four random bytes of the item region with random values.
    for (int k = 0; k < 4; ++k) bad[itemsStart + rng() % (bad.size() - itemsStart)] = static_cast<char>(rng());
    TMemoryStream s;
    s.Write(bad.data() + itemsStart, static_cast<long long>(bad.size() - itemsStart));
    s.SetPosition(0);
    TSourceMemoParser parser(nullptr);
    // Any Exception is accepted, so the rounds check only that loading and lexing end without a
    // crash.
    try {
      parser.Tables().LoadItems(s, kSchemeVersion);
      Lex(parser, kSchemeSheet);
    } catch (const Exception&) {
    }
  }
  // A packed scheme whose body is damaged: the compressor's error.
  TMemoryStream stored;
  source.WriteScheme(stored);
  std::string packed = stored.DataString();
  // Dropping the last 20 bytes of the packed body makes decompression fail with the compressor's
  // own exception.
  packed.resize(packed.size() - 20);
  TSourceMemoParser parser(nullptr);
  EXPECT_THROW(ReadStored(parser, packed), ECompressorException);
}
