// The editor settings: everything a memo needs to show a language (styles, token-kind map, named
// styles, options, margins, colours, tab stops, fonts, keyword-table definitions) and the owned
// auto-replace table, code templates and key bindings, saved and loaded in one stream.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classlib/ClientList.h"
#include "editor/CodeTemplates.h"
#include "editor/KeyBindings.h"
#include "editor/Keywords.h"
#include "editor/SMStreams.h"

// Option flags of the settings (the memo maps the mask to its option set).
// Plain numbers, not enumerators: a mask is built from them and from 0 alike (flag ? smoWordWrap : 0).
inline constexpr uint32_t smoKeywordCase = 0x2;          // keyword case conversion while highlighting
inline constexpr uint32_t smoSyntaxColouring = 0x10;
inline constexpr uint32_t smoPrintWrap = 0x20;           // long lines wrap when printed
inline constexpr uint32_t smoWordWrap = 0x400;
inline constexpr uint32_t smoAutoIndent = 0x800;
inline constexpr uint32_t smoSmartTab = 0x1000;
inline constexpr uint32_t smoNoWrapChars = 0x2000;       // lines starting with a no-wrap character are not wrapped
inline constexpr uint32_t smoDoubleClickWord = 0x4000;
inline constexpr uint32_t smoRightMargin = 0x8000;
inline constexpr uint32_t smoShowGutter = 0x10000;
inline constexpr uint32_t smoWrapColumnLine = 0x20000;
inline constexpr uint32_t smoRememberFileName = 0x40000;
inline constexpr uint32_t smoAcceptFiles = 0x80000;
inline constexpr uint32_t smoKeepColumn = 0x400000;
inline constexpr uint32_t smoTabCharacters = 0x800000;
inline constexpr uint32_t smoTabFill = 0x1000000;
inline constexpr uint32_t smoDragSelection = 0x2000000;
inline constexpr uint32_t smoSpecialChars = 0x4000000;
inline constexpr uint32_t smoVirtualSpace = 0x8000000;

// Font styles of a style record (the same bits as the canvas fonts' styles).
enum TSMFontStyle : uint8_t { sfsBold = 1, sfsItalic = 2, sfsUnderline = 4, sfsStrikeOut = 8 };

constexpr int32_t kSysColorFlag = static_cast<int32_t>(0x80000000u);
constexpr int kNamedStyleCount = 50;
constexpr int kNamedStyleLength = 25;
constexpr int kTabStopCount = 32;
constexpr int kKeywordTableSlots = 21;
constexpr int32_t kNewestSettingsVersion = 2147483647;

struct TSM_Style {
  uint8_t FontStyle = 0;
  int32_t Foreground = 0;
  int32_t Background = 0xFFFFFF;
  uint8_t UseDefaultForeground = 0;
  uint8_t UseDefaultBackground = 0;
  uint8_t Hot = 0;
  // 0: unused and not saved.
  int32_t Defined = 0;
  // The style's own font while memos are registered; 0 when none.
  uintptr_t FontHandle = 0;
};

// The byte flags of a style record.
enum class TSM_StyleFlag : uint8_t { sfUseDefaultForeground, sfUseDefaultBackground, sfHot };

struct TSM_NamedStyle {
  std::string Name;
  uint8_t Style = 0;
};

struct TSM_Font {
  std::string Name;
  int32_t Size = 0;
  uint8_t CharSet = 1;
  int32_t Color = 0;
  uint8_t Style = 0;
  bool operator==(const TSM_Font&) const = default;
};

struct TSM_KeywordEntry {
  std::string Keyword;
  int32_t Style = 0;
  uint8_t Case = kcNone;  // TKeywordCase; kept in memory only (the stored settings have no room for it)
};

struct TSM_KeywordTableDef {
  TSet256 States;
  std::string Separators;
  int32_t CaseFlag = 0;
  std::vector<TSM_KeywordEntry> Keywords;
};

// Makes and frees the fonts of the styles; the window layer installs one. Without one, style font
// handles stay 0.
class TSM_FontProvider {
public:
  virtual ~TSM_FontProvider() = default;
  virtual uintptr_t CreateStyleFont(const std::string& name, int size, uint8_t charSet, uint8_t fontStyle) = 0;
  virtual void DeleteStyleFont(uintptr_t handle) = 0;
};

class TSM_Settings;

// What the settings tell the editors that use them. While at least one client is listed, the
// styles have their fonts.
class TSM_SettingsClient : public TModelClient {
public:
  // The second font changed: fonts and layout must be refreshed.
  virtual void SettingsRefresh(TSM_Settings& settings) { (void)settings; }
  // The settings are being destroyed; the client is no longer listed when this returns.
  virtual void SettingsFreed(TSM_Settings& settings) { (void)settings; }
};

class TSM_Settings : public TSM_Base {
public:
  TSM_Settings();
  ~TSM_Settings() override;

  void ResetToDefaults();

  std::string SampleText;
  std::string LanguageName;
  std::string Delimiters;
  uint8_t CharSet = 1;
  std::array<TSM_NamedStyle, kNamedStyleCount> NamedStyles;
  uint32_t Options = 0;
  int32_t DefaultTabStop = 4;
  int32_t LeftMargin = 2;
  int32_t RightMargin = 80;
  int32_t WrapColumn = 0;
  int32_t GutterWidth = 36;
  int32_t BlockIndent = 1;
  int32_t BackColor = 0xFFFFFF;
  int32_t FaceColor = 0;
  int32_t SelTextColor = 0;
  int32_t SelBackColor = 0;
  std::array<int32_t, kTabStopCount> TabStops{};
  std::string FontName;
  int32_t FontSize = 10;
  // Margin strip in style 0's background; selection text and background colours from the system;
  // gutter background from the system.
  std::array<uint8_t, 4> PaintFlags{};

  TAutoReplace& AutoReplace() { return *autoReplace_; }
  TCodeTemplates& CodeTemplates() { return *codeTemplates_; }
  TKeyboardActionContoller& KeyBindings() { return *keyBindings_; }
  const TAutoReplace& AutoReplace() const { return *autoReplace_; }
  const TCodeTemplates& CodeTemplates() const { return *codeTemplates_; }
  const TKeyboardActionContoller& KeyBindings() const { return *keyBindings_; }

  const TSM_Style& GetStyle(int number) const { return styles_[static_cast<uint8_t>(number)]; }
  void SetStyle(int number, const TSM_Style& style);
  // One byte flag of a style (1 or 0); the style's font and its other fields stay as they are.
  void SetStyleFlag(int number, TSM_StyleFlag flag, bool value);
  bool StyleFlag(int number, TSM_StyleFlag flag) const;
  uint8_t TokenStyle(int kind) const { return tokenStyles_[static_cast<uint8_t>(kind)]; }
  void SetTokenStyle(int kind, uint8_t style) { tokenStyles_[static_cast<uint8_t>(kind)] = style; }
  uint8_t TokenValue2(int kind) const { return tokenTable2_[static_cast<uint8_t>(kind)]; }
  void SetTokenValue2(int kind, uint8_t value) { tokenTable2_[static_cast<uint8_t>(kind)] = value; }
  // -1 outside 0..31.
  int32_t TabStop(int i) const { return i >= 0 && i < kTabStopCount ? TabStops[static_cast<size_t>(i)] : -1; }
  bool HotStylePresent();

  const TSM_Font& SecondFont() const { return secondFont_; }
  void SetSecondFont(const TSM_Font& font);

  // An empty state set stands for state 0. A set that meets a stored one without being equal to it
  // raises EKeywords; an equal one replaces it. Rebuilds the settings keyword table.
  void AddKeywordTable(const TSet256& states, const std::string& separators, int32_t caseFlag,
                       const std::vector<TSM_KeywordEntry>& keywords);
  const std::array<std::unique_ptr<TSM_KeywordTableDef>, kKeywordTableSlots>& KeywordTableDefs() const {
    return keywordDefs_;
  }
  // None until a definition was added.
  const TKeywords* SettingsKeywords() const { return settingsKeywords_.get(); }
  // The lexer sets the table's current states as it moves through the text.
  TKeywords* SettingsKeywords() { return settingsKeywords_.get(); }

  void AddClient(TSM_SettingsClient* client);
  void RemoveClient(TSM_SettingsClient* client);
  int ClientCount() const { return static_cast<int>(clients_.Count()); }
  // Makes the styles' fonts again after FontName, FontSize or CharSet changed (while any are made).
  void RemakeStyleFonts();
  static TSM_FontProvider* FontProvider;

  // The stream format follows the version: the newest unless a scheme is being read or written.
  int32_t Version = kNewestSettingsVersion;

  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  std::unique_ptr<TSM_Base> NewInstance() const override { return std::make_unique<TSM_Settings>(); }

private:
  void CreateStyleFonts();
  void DeleteStyleFonts();
  void RebuildKeywords(const std::array<std::unique_ptr<TSM_KeywordTableDef>, kKeywordTableSlots>& defs);

  std::unique_ptr<TAutoReplace> autoReplace_;
  std::unique_ptr<TCodeTemplates> codeTemplates_;
  std::unique_ptr<TKeyboardActionContoller> keyBindings_;
  std::array<uint8_t, 256> tokenStyles_{};
  std::array<TSM_Style, 256> styles_{};
  std::array<uint8_t, 256> tokenTable2_{};
  bool stylesChanged_ = true;
  bool hotStyle_ = false;
  std::array<std::unique_ptr<TSM_KeywordTableDef>, kKeywordTableSlots> keywordDefs_;
  std::unique_ptr<TKeywords> settingsKeywords_;
  TSM_Font secondFont_;
  TClientList<TSM_SettingsClient> clients_;
};
