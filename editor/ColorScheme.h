// The style-sheet parser of the main form and the user's colour scheme for its styles.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "editor/Parser.h"

// A colour scheme: entries "e=<style>;f=<colour>;b=<colour>;df=1;db=1;s=<biu>;" each ended by "|".
struct TkqStyleMemoColorScheme {
  std::string Name;
  std::string Scheme;
  std::array<int32_t, 4> Colors{};
};

// The four schemes that come with the program: "Default", "Midnight", "Deep Blue", "Charcoal".
const std::array<TkqStyleMemoColorScheme, 4>& StyleMemoColorSchemes();

// The text after the first "Key=" in the entry up to the next ";" (or the end); empty when absent.
// Keys are found by plain search, so an entry names f and b before df and db.
void GetSchemeValue(const std::string& entry, const std::string& key, std::string& value);

// The colour-scheme rewrite on any editor settings.
void ApplyColorSchemeTo(TSM_Settings& settings, const std::string& scheme);

class TkqStyleMemoParser : public TSourceMemoParser {
public:
  using TSourceMemoParser::TSourceMemoParser;
  // Rewrites colours and font styles of the settings' styles. An entry without a usable style
  // number (none, or outside 0..255) is skipped; text after the last "|" is ignored.
  void ApplyColorScheme(const std::string& scheme);
};
