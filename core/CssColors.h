// CSS colour names and the conversion between CSS colour texts and colour values.
//
// Three name tables, built on first use: the 16 standard names, the 140 named colours (which hold
// the standard ones too) and the 28 CSS2 system colour names mapped to the system's colours. Names
// are looked up without regard to letter case.
#pragma once
#include <string>
#include <vector>

#include "core/SysColors.h"

struct TkqColorRec {
  std::string Name;
  TColor Value;
};
using TkqColorRecArray = std::vector<TkqColorRec>;

// The colour lists that the pickers offer.
enum TkqCssColorListType {
  kqclStandardColors,
  kqclNamedColors,
  kqclSafetyColors,
  kqclSystemColors,
  kqclGrayScale,
  kqclReallySafeColors,
  kqclCustomColors
};

// The rows of each table in table order (alphabetical), with the names spelled as shown to the user.
const TkqColorRecArray& StandardColorTable();
const TkqColorRecArray& NamedColorTable();
const TkqColorRecArray& SystemColorTable();

// Builds the tables once; every other routine calls it.
void BuildColorTables();

// 0.299 R + 0.587 G + 0.114 B, system colours resolved; 0..255.
float ColorLuminance(TColor color);
bool IsNamedColor(const std::string& text);
bool IsStandardColor(const std::string& text);
bool IsSystemColor(const std::string& text);
// The name of a named colour with exactly that value; empty when none.
void ColorToColorName(TColor color, std::string& name);
std::string ColorToColorName(TColor color);
// From the standard, else the named, else the system table; 0 when unknown.
TColor ColorNameToColor(const std::string& name);
// One rgb() component ("128", "50%", "#80") as a byte; what is not a number gives 0, and numbers
// beyond the range are clamped to 0..255.
int CssComponentToByte(const std::string& text);
// The colour of "#rgb", "#rrggbb", "rgb(...)" (numbers, percentages or "#xx" pairs), a colour name or a
// system colour name; 0 when not recognised.
TColor CssTextToColor(const std::string& text);

// Output forms of a colour text.
enum TkqColorFormat { cfHex = 1, cfRgb = 2, cfRgbPercent = 3, cfName = 4 };
// A standard name first when UseNames is set; then "#RRGGBB", "rgb(r, g, b)", "rgb(r%, g%, b%)" or,
// for cfName, a colour name when there is one (else "#RRGGBB"). Another format gives an empty text.
void ColorToCssTextAs(TColor color, int format, bool useNames, std::string& text);
std::string ColorToCssTextAs(TColor color, int format, bool useNames);
// In the form the user chose in the options.
void ColorToCssText(TColor color, std::string& text);
std::string ColorToCssText(TColor color);

bool IsValidRgbColor(const std::string& text);
bool IsValidHexColor(const std::string& text);
bool IsValidCssColor(const std::string& text);
