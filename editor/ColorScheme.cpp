/*
 * Builds the colour scheme strings that come with the program and applies a scheme string to
 * editor settings, style by style. BuildScheme writes one entry for each style from 0 to a last
 * number, taking the colour and font style from the emphasis table when the style is listed there.
 * ApplyColorSchemeTo splits a scheme at each "|", reads the keys of each entry with GetSchemeValue
 * and writes the result over that style in the settings.
 */
#include "editor/ColorScheme.h"

#include "classlib/SysUtils.h"

namespace {

// One emphasised style: its colour for light schemes, whether it uses the default foreground and
// background, and its font letters b, i and u.
struct TEntry {
  int style;
  int32_t fore;
  bool defaultFore, defaultBack;
  const char* fontStyle;
};

std::string Entry(int style, int32_t fore, int32_t back, bool df, bool db, const std::string& fontStyle) {
  // Style 5 with colours 1 and 2 and font "b" gives "e=5;f=1;b=2;s=b;|". f and b always come
  // before df and db, as GetSchemeValue's plain search needs.
  std::string e = "e=" + std::to_string(style) + ";f=" + std::to_string(fore) + ";b=" + std::to_string(back) + ";";
  if (df) e += "df=1;";
  if (db) e += "db=1;";
  if (!fontStyle.empty()) e += "s=" + fontStyle + ";";
  return e + "|";
}

// The styles that stand out; every other style is plain text in the scheme's colours.
const TEntry kEmphasis[] = {
    {1, 32768, false, true, ""},       {3, 8388736, false, true, ""},   {4, 16711680, false, true, ""},
    {5, 8388608, false, true, "b"},    {10, 0, true, true, ""},         {11, 16711680, false, true, "u"},
    {12, 16711680, false, true, ""},   {13, 255, false, true, "u"},     {14, 128, false, true, "b"},
    {15, 255, false, true, ""},        {20, 16711680, false, true, ""}, {28, 255, false, true, "b"},
    {29, 8421504, false, true, "i"},   {35, 8421376, false, true, "bi"}, {40, 0, true, true, "bu"},
};

// Light schemes keep the emphasis colours; dark ones keep only the font styles, in their own text
// colour on their own background.
std::string BuildScheme(int lastStyle, int32_t fore, int32_t back, bool keepColours) {
  std::string s;
  for (int style = 0; style <= lastStyle; ++style) {
    const TEntry* emphasis = nullptr;
    // The whole table is scanned; its style numbers are distinct, so at most one entry matches.
    for (const TEntry& e : kEmphasis)
      if (e.style == style) emphasis = &e;
    if (!emphasis)
      s += Entry(style, fore, back, false, false, "");
    else
      s += Entry(style, keepColours ? emphasis->fore : fore, back, emphasis->defaultFore, emphasis->defaultBack,
                 emphasis->fontStyle);
  }
  return s;
}

}  // namespace

const std::array<TkqStyleMemoColorScheme, 4>& StyleMemoColorSchemes() {
  static const std::array<TkqStyleMemoColorScheme, 4> schemes = {{
      {"Default", BuildScheme(42, 0, 0xFFFFFF, true),
       {0, 0xFFFFFF, static_cast<int32_t>(0x8000000E), static_cast<int32_t>(0x8000000D)}},
      {"Midnight", BuildScheme(30, 0xFFFFFF, 0, false), {0xFFFFFF, 0, 0, 0xFFFFFF}},
      {"Deep Blue", BuildScheme(30, 0xFFFFFF, 0x800000, false), {0xFFFFFF, 0x800000, 0x800000, 0xFFFFFF}},
      {"Charcoal", BuildScheme(30, 0, 0xC0C0C0, true), {0, 0xC0C0C0, 0xC0C0C0, 0}},
  }};
  return schemes;
}

void GetSchemeValue(const std::string& entry, const std::string& key, std::string& value) {
  value.clear();
  // Plain search: key "f" finds the first "f=", which would also match inside "df=" if that came
  // earlier in the entry.
  const size_t at = entry.find(key + "=");
  if (at == std::string::npos) return;
  const size_t start = at + key.size() + 1;
  const size_t end = entry.find(';', start);
  value = entry.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void TkqStyleMemoParser::ApplyColorScheme(const std::string& scheme) { ApplyColorSchemeTo(Settings(), scheme); }

void ApplyColorSchemeTo(TSM_Settings& settings, const std::string& scheme) {
  size_t pos = 0;
  // Each entry ends at a bar, so text after the last "|" never forms an entry.
  for (size_t bar; (bar = scheme.find('|', pos)) != std::string::npos; pos = bar + 1) {
    const std::string entry = scheme.substr(pos, bar - pos);
    std::string value;
    GetSchemeValue(entry, "e", value);
    if (value.empty()) continue;
    // The string comes from the registry, where the user can edit it: only real style numbers.
    int number = 0;
    if (!TryStrToInt(value, number)) {
      // Digits too many for a number are still no style; other text counts as style 0.
      const size_t first = value.find_first_not_of("+-");
      if (first != std::string::npos && value[first] >= '0' && value[first] <= '9') continue;
      number = 0;
    }
    if (number < 0 || number > 255) continue;
    // Starts from the current style. f and b change only when present, while df, db and the font
    // style are reset when absent.
    TSM_Style style = settings.GetStyle(number);
    GetSchemeValue(entry, "f", value);
    // A colour that is not a number becomes 0.
    if (!value.empty()) style.Foreground = StrToIntDef(value, 0);
    GetSchemeValue(entry, "b", value);
    if (!value.empty()) style.Background = StrToIntDef(value, 0);
    GetSchemeValue(entry, "df", value);
    style.UseDefaultForeground = value == "1";
    GetSchemeValue(entry, "db", value);
    style.UseDefaultBackground = value == "1";
    style.FontStyle = 0;
    GetSchemeValue(entry, "s", value);
    if (value.find('b') != std::string::npos) style.FontStyle |= sfsBold;
    if (value.find('i') != std::string::npos) style.FontStyle |= sfsItalic;
    if (value.find('u') != std::string::npos) style.FontStyle |= sfsUnderline;
    settings.SetStyle(number, style);
  }
}
