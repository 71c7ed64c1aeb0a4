/*
 * Holds the settings of one editor language: 256 style records with their run-time fonts, keyword
 * table definitions compiled into a TKeywords, auto-replace entries, code templates, key bindings
 * and a second font. Style fonts exist only while at least one client is registered. The first
 * AddClient creates them, the last RemoveClient deletes them, and ResetToDefaults, SetStyle and
 * LoadFromStream remake them only while clients remain. No font is made or freed while
 * FontProvider is null. SaveToStream and LoadFromStream must keep exactly the same field order,
 * and Version decides whether the trailing second font and second byte table are present.
 */
#include "editor/EditorSettings.h"

#include <algorithm>

#include "classlib/ResStrings.h"
#include "editor/SMStrings.h"

namespace {
constexpr uint8_t kDefaultCharSet = 1;
// A system colour is stored as the flag bit ORed with the colour's index.
constexpr int32_t kSysColor(int index) { return kSysColorFlag | index; }
constexpr int kColorBtnFace = 15, kColorHighlight = 13, kColorHighlightText = 14, kColorWindowText = 8;
}  // namespace

// One provider is shared by every settings object; while it is null, no fonts are made or freed.
TSM_FontProvider* TSM_Settings::FontProvider = nullptr;

// The owned objects are made before ResetToDefaults runs, because it calls Clear and Assign on
// them.
TSM_Settings::TSM_Settings()
    : autoReplace_(std::make_unique<TAutoReplace>()),
      codeTemplates_(std::make_unique<TCodeTemplates>()),
      keyBindings_(std::make_unique<TKeyboardActionContoller>()) {
  ResetToDefaults();
}

TSM_Settings::~TSM_Settings() {
  // Each client is unregistered and then told through SettingsFreed; the style fonts are released
  // after that.
  clients_.Notify([&](TSM_SettingsClient& c) {
    clients_.Remove(&c);
    c.SettingsFreed(*this);
  });
  DeleteStyleFonts();
}

void TSM_Settings::ResetToDefaults() {
  SampleText.clear();
  LanguageName = LoadResString(sidSMCustomLanguage);
  Delimiters = ">|:";
  CharSet = kDefaultCharSet;
  NamedStyles = {};
  Options = 0x3FFDBF0;
  DefaultTabStop = 4;
  LeftMargin = 2;
  RightMargin = 80;
  WrapColumn = 0;
  GutterWidth = 36;
  BlockIndent = 1;
  BackColor = 0xFFFFFF;
  FaceColor = kSysColor(kColorBtnFace);
  SelTextColor = kSysColor(kColorHighlightText);
  SelBackColor = kSysColor(kColorHighlight);
  TabStops.fill(-1);
  autoReplace_->Clear();
  autoReplace_->SetTriggerText("");
  codeTemplates_->Clear();
  keyBindings_->Assign(DefaultKeyController());
  tokenStyles_.fill(0);
  // The fonts are released before the records are overwritten, so no handle is lost while still
  // held.
  DeleteStyleFonts();
  styles_.fill(TSM_Style());
  // Style 0 is always defined after a reset.
  styles_[0].Defined = 1;
  FontName = "Courier New";
  FontSize = 10;
  tokenTable2_.fill(0);
  PaintFlags.fill(0);
  // Forces HotStylePresent to work the answer out again.
  stylesChanged_ = true;
  hotStyle_ = false;
  for (auto& def : keywordDefs_) def.reset();
  settingsKeywords_.reset();
  secondFont_ = TSM_Font{"MS Sans Serif", 8, kDefaultCharSet, kSysColor(kColorWindowText), 0};
  // Fonts are remade only while some client is registered.
  if (!clients_.Empty()) CreateStyleFonts();
}

void TSM_Settings::SetStyle(int number, const TSM_Style& style) {
  // The cast wraps any number into 0..255, so 257 reaches slot 1 and -1 reaches slot 255.
  TSM_Style& target = styles_[static_cast<uint8_t>(number)];
  // The run-time font belongs to the slot, not to the record handed in: remake it for the new style.
  uintptr_t handle = target.FontHandle;
  target = style;
  target.FontHandle = 0;
  if (handle && FontProvider) FontProvider->DeleteStyleFont(handle);
  // A new font is made only when clients exist, a provider is set and the style is defined.
  if (!clients_.Empty() && FontProvider && target.Defined)
    target.FontHandle = FontProvider->CreateStyleFont(FontName, FontSize, CharSet, target.FontStyle);
  stylesChanged_ = true;
}

namespace {

// The byte of a style record that holds the flag.
template <typename TStyle>
auto& StyleFlagByte(TStyle& style, TSM_StyleFlag flag) {
  // Returns a reference, so one helper serves both reading and writing. sfHot, and any value the
  // switch does not list, maps to Hot.
  switch (flag) {
    case TSM_StyleFlag::sfUseDefaultForeground: return style.UseDefaultForeground;
    case TSM_StyleFlag::sfUseDefaultBackground: return style.UseDefaultBackground;
    case TSM_StyleFlag::sfHot: break;
  }
  return style.Hot;
}

}  // namespace

void TSM_Settings::SetStyleFlag(int number, TSM_StyleFlag flag, bool value) {
  // The flag is stored as 0 or 1.
  StyleFlagByte(styles_[static_cast<uint8_t>(number)], flag) = value ? 1 : 0;
  // Whether a hot style is present is worked out again.
  stylesChanged_ = true;
}

bool TSM_Settings::StyleFlag(int number, TSM_StyleFlag flag) const {
  return StyleFlagByte(styles_[static_cast<uint8_t>(number)], flag) != 0;
}

// The scan runs only after a change marks the cache stale, and only defined styles count.
bool TSM_Settings::HotStylePresent() {
  if (stylesChanged_) {
    hotStyle_ = std::any_of(styles_.begin(), styles_.end(), [](const TSM_Style& s) { return s.Defined && s.Hot; });
    stylesChanged_ = false;
  }
  return hotStyle_;
}

void TSM_Settings::SetSecondFont(const TSM_Font& font) {
  // Setting an equal font does not notify the clients.
  if (font == secondFont_) return;
  secondFont_ = font;
  clients_.Notify([&](TSM_SettingsClient& c) { c.SettingsRefresh(*this); });
}

// --- Keyword-table definitions -------------------------------------------------------------------

void TSM_Settings::AddKeywordTable(const TSet256& states, const std::string& separators, int32_t caseFlag,
                                   const std::vector<TSM_KeywordEntry>& keywords) {
  // An empty state set is treated as the set holding only state 0.
  TSet256 set = states.Empty() ? TSet256::Of({0}) : states;
  int slot = -1;
  // A table whose states overlap the new set must equal it exactly, or EKeywords is thrown. For
  // example, an existing {1,2} with a new {2,3} throws, while a new {1,2} takes that table's slot.
  for (int i = 0; i < kKeywordTableSlots; ++i) {
    const auto& def = keywordDefs_[static_cast<size_t>(i)];
    if (!def || !def->States.Meets(set)) continue;
    if (!(def->States == set)) throw EKeywords(LoadResString(sidSMAmbiguousKeyTable));
    slot = i;
  }
  // With no equal table, the new one takes the first empty slot before the last. When all of those
  // are full, it overwrites the last slot.
  if (slot < 0) {
    slot = kKeywordTableSlots - 1;
    for (int i = 0; i < kKeywordTableSlots - 1; ++i)
      if (!keywordDefs_[static_cast<size_t>(i)]) {
        slot = i;
        break;
      }
  }
  auto def = std::make_unique<TSM_KeywordTableDef>();
  def->States = set;
  def->Separators = separators;
  def->CaseFlag = caseFlag;
  def->Keywords = keywords;

  // Build the new table before storing anything, so a bad definition leaves the settings as they were.
  std::array<std::unique_ptr<TSM_KeywordTableDef>, kKeywordTableSlots> defs;
  // The other tables are copied, so keywordDefs_ stays untouched until the rebuild has returned.
  for (size_t i = 0; i < defs.size(); ++i)
    if (static_cast<int>(i) != slot && keywordDefs_[i]) defs[i] = std::make_unique<TSM_KeywordTableDef>(*keywordDefs_[i]);
  defs[static_cast<size_t>(slot)] = std::move(def);
  RebuildKeywords(defs);
  keywordDefs_ = std::move(defs);
}

// Compiles each defined table in slot order: its separators become the follow group, and each
// keyword is added with the table's states. The entry's Case is set on the end node whenever
// AddKeyword returns one. The compiled table replaces settingsKeywords_ as a whole.
void TSM_Settings::RebuildKeywords(const std::array<std::unique_ptr<TSM_KeywordTableDef>, kKeywordTableSlots>& defs) {
  auto table = std::make_unique<TKeywords>();
  for (const auto& def : defs) {
    if (!def) continue;
    TSM_CharGroup follow;
    ParseRangeSpecifier(follow, def->Separators);
    for (const TSM_KeywordEntry& k : def->Keywords)
      if (TKeywordEnd* end = table->AddKeyword(k.Keyword, def->CaseFlag != 0, static_cast<uint8_t>(k.Style), def->States, follow))
        end->Case = k.Case;
  }
  settingsKeywords_ = std::move(table);
}

// --- Memos and their fonts -----------------------------------------------------------------------

void TSM_Settings::AddClient(TSM_SettingsClient* client) {
  // Fonts are created only when the add succeeds and this is the first client.
  if (clients_.Add(client) && clients_.Count() == 1) CreateStyleFonts();
}

void TSM_Settings::RemoveClient(TSM_SettingsClient* client) {
  // Fonts are deleted only when a removal leaves no client.
  if (clients_.Remove(client) && clients_.Empty()) DeleteStyleFonts();
}

// Does nothing while no client is registered, since no fonts should exist then.
void TSM_Settings::RemakeStyleFonts() {
  if (clients_.Empty()) return;
  DeleteStyleFonts();
  CreateStyleFonts();
}

void TSM_Settings::CreateStyleFonts() {
  if (!FontProvider) return;
  for (TSM_Style& s : styles_)
    if (s.Defined && !s.FontHandle) s.FontHandle = FontProvider->CreateStyleFont(FontName, FontSize, CharSet, s.FontStyle);
}

void TSM_Settings::DeleteStyleFonts() {
  for (TSM_Style& s : styles_) {
    // The handle is zeroed even without a provider, so a later CreateStyleFonts makes it again.
    if (s.FontHandle && FontProvider) FontProvider->DeleteStyleFont(s.FontHandle);
    s.FontHandle = 0;
  }
}

// --- Stream --------------------------------------------------------------------------------------

void TSM_Settings::SaveToStream(TStream& stream) const {
  // The order below must match LoadFromStream field by field.
  StreamWriteLongStr(stream, SampleText);
  StreamWriteLongStr(stream, LanguageName);
  StreamWriteLongStr(stream, Delimiters);
  // Options is cast and written first among these integers, matching the read, which takes Options
  // before the list.
  for (int32_t v : {static_cast<int32_t>(Options), LeftMargin, RightMargin, WrapColumn, GutterWidth, BlockIndent,
                    BackColor, FaceColor, SelTextColor, SelBackColor, DefaultTabStop})
    StreamWriteInteger(stream, v);

  // Writes the count of defined styles, then for each one its index byte followed by its fields.
  StreamWriteInteger(stream, static_cast<int32_t>(std::count_if(styles_.begin(), styles_.end(),
                                                                [](const TSM_Style& s) { return s.Defined != 0; })));
  for (int i = 0; i < 256; ++i) {
    const TSM_Style& s = styles_[static_cast<size_t>(i)];
    if (!s.Defined) continue;
    StreamWriteByte(stream, static_cast<uint8_t>(i));
    StreamWriteByte(stream, s.FontStyle);
    StreamWriteInteger(stream, s.Foreground);
    StreamWriteInteger(stream, s.Background);
    StreamWriteByte(stream, s.UseDefaultForeground);
    StreamWriteByte(stream, s.UseDefaultBackground);
    StreamWriteByte(stream, s.Hot);
    StreamWriteInteger(stream, s.Defined);
  }

  auto writeByteTable = [&stream](const std::array<uint8_t, 256>& table) {
    // Writes the count of nonzero entries, then an index and value byte for each. For example,
    // three nonzero entries give 3 followed by six bytes. Zero entries are left out, and the
    // reader keeps the zeros from the reset.
    StreamWriteInteger(stream, static_cast<int32_t>(256 - std::count(table.begin(), table.end(), 0)));
    for (int i = 0; i < 256; ++i)
      if (table[static_cast<size_t>(i)]) {
        StreamWriteByte(stream, static_cast<uint8_t>(i));
        StreamWriteByte(stream, table[static_cast<size_t>(i)]);
      }
  };
  writeByteTable(tokenStyles_);

  // Only entries with names are written. The reader fills slots 0..n-1, so any gaps between named
  // styles close up.
  StreamWriteInteger(stream, static_cast<int32_t>(std::count_if(NamedStyles.begin(), NamedStyles.end(),
                                                                [](const TSM_NamedStyle& n) { return !n.Name.empty(); })));
  for (const TSM_NamedStyle& n : NamedStyles)
    if (!n.Name.empty()) {
      StreamWriteLongStr(stream, n.Name);
      StreamWriteByte(stream, n.Style);
    }

  for (int32_t t : TabStops) StreamWriteInteger(stream, t);
  StreamWriteLongStr(stream, FontName);
  StreamWriteInteger(stream, FontSize);
  StreamWriteByte(stream, CharSet);
  for (uint8_t f : PaintFlags) StreamWriteByte(stream, f);

  StreamWriteInteger(stream, static_cast<int32_t>(std::count_if(keywordDefs_.begin(), keywordDefs_.end(),
                                                                [](const auto& d) { return d != nullptr; })));
  for (const auto& def : keywordDefs_) {
    if (!def) continue;
    StreamWriteSet(stream, def->States);
    StreamWriteLongStr(stream, def->Separators);
    StreamWriteInteger(stream, def->CaseFlag);
    StreamWriteInteger(stream, static_cast<int32_t>(def->Keywords.size()));
    for (const TSM_KeywordEntry& k : def->Keywords) {
      StreamWriteLongStr(stream, k.Keyword);
      StreamWriteInteger(stream, k.Style);
    }
  }

  autoReplace_->SaveToStream(stream);
  codeTemplates_->SaveToStream(stream);
  keyBindings_->SaveToStream(stream);

  // A Version above 50 adds the second font, and above 51 adds the second byte table.
  if (Version > 50) {
    StreamWriteLongStr(stream, secondFont_.Name);
    StreamWriteInteger(stream, secondFont_.Size);
    StreamWriteByte(stream, secondFont_.CharSet);
    StreamWriteInteger(stream, secondFont_.Color);
    StreamWriteByte(stream, secondFont_.Style);
  }
  if (Version > 51) writeByteTable(tokenTable2_);
}

void TSM_Settings::LoadFromStream(TStream& stream) {
  // The fonts of the registered memos come back once the styles are read, whatever happens on the way.
  struct FontsBack {
    TSM_Settings* self;
    ~FontsBack() {
      if (!self->clients_.Empty()) self->CreateStyleFonts();
    }
  } fontsBack{this};
  // ResetToDefaults may create fonts for registered clients. They are dropped here and made again
  // by the guard once the styles have been read.
  ResetToDefaults();
  DeleteStyleFonts();

  StreamReadLongStr(stream, SampleText);
  StreamReadLongStr(stream, LanguageName);
  StreamReadLongStr(stream, Delimiters);
  Options = static_cast<uint32_t>(StreamReadInteger(stream));
  for (int32_t* v : {&LeftMargin, &RightMargin, &WrapColumn, &GutterWidth, &BlockIndent, &BackColor, &FaceColor,
                     &SelTextColor, &SelBackColor, &DefaultTabStop})
    *v = StreamReadInteger(stream);

  int32_t n = StreamReadCount(stream, 16);
  for (int32_t i = 0; i < n; ++i) {
    // The index byte selects the slot; a repeated index overwrites the earlier record.
    TSM_Style& s = styles_[StreamReadByte(stream)];
    s.FontStyle = StreamReadByte(stream);
    s.Foreground = StreamReadInteger(stream);
    s.Background = StreamReadInteger(stream);
    s.UseDefaultForeground = StreamReadByte(stream);
    s.UseDefaultBackground = StreamReadByte(stream);
    s.Hot = StreamReadByte(stream);
    s.Defined = StreamReadInteger(stream);
  }
  stylesChanged_ = true;

  auto readByteTable = [&stream](std::array<uint8_t, 256>& table) {
    int32_t count = StreamReadCount(stream, 2);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t kind = StreamReadByte(stream);
      // As with styles, a repeated index overwrites the earlier value.
      table[kind] = StreamReadByte(stream);
    }
  };
  readByteTable(tokenStyles_);

  n = StreamReadCount(stream, 5);
  // More entries than kNamedStyleCount throw EReadError, and longer names are cut to
  // kNamedStyleLength.
  if (n > kNamedStyleCount) throw EReadError(FmtLoadStr(sidSMBadCount, {n}));
  for (int32_t i = 0; i < n; ++i) {
    TSM_NamedStyle& ns = NamedStyles[static_cast<size_t>(i)];
    ns.Name = StreamReadLongStr(stream).substr(0, kNamedStyleLength);
    ns.Style = StreamReadByte(stream);
  }

  for (int32_t& t : TabStops) t = StreamReadInteger(stream);
  StreamReadLongStr(stream, FontName);
  FontSize = StreamReadInteger(stream);
  CharSet = StreamReadByte(stream);
  for (uint8_t& f : PaintFlags) f = StreamReadByte(stream);

  // Each table goes through AddKeywordTable, so the same overlap rule applies: tables in the
  // stream whose states overlap without being equal throw EKeywords.
  int32_t d = StreamReadCount(stream, 32 + 4 + 4 + 4);
  for (int32_t i = 0; i < d; ++i) {
    TSet256 states = StreamReadSet(stream);
    std::string separators = StreamReadLongStr(stream);
    int32_t caseFlag = StreamReadInteger(stream);
    int32_t k = StreamReadCount(stream, 8);
    std::vector<TSM_KeywordEntry> keywords;
    for (int32_t j = 0; j < k; ++j) {
      TSM_KeywordEntry e;
      e.Keyword = StreamReadLongStr(stream);
      e.Style = StreamReadInteger(stream);
      keywords.push_back(std::move(e));
    }
    AddKeywordTable(states, separators, caseFlag, keywords);
  }

  autoReplace_->LoadFromStream(stream);
  codeTemplates_->LoadFromStream(stream);
  keyBindings_->LoadFromStream(stream);

  if (Version > 50) {
    TSM_Font f;
    f.Name = StreamReadLongStr(stream);
    f.Size = StreamReadInteger(stream);
    f.CharSet = StreamReadByte(stream);
    f.Color = StreamReadInteger(stream);
    f.Style = StreamReadByte(stream);
    // Goes through SetSecondFont, so the clients are notified only when the font differs.
    SetSecondFont(f);
  }
  // Older streams keep the zeros that ResetToDefaults wrote into this table.
  if (Version > 51) readByteTable(tokenTable2_);
}
