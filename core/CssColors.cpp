/*
 * Builds three colour-name tables from the constant rows on first use and serves CSS colour
 * parsing, formatting and validation from them. Each table is a TkqColorNameTable: a
 * case-insensitive dictionary from a name to a row of its own array, searched by name through
 * Exists and by value by walking every chain. All public routines reach the tables through Built,
 * so BuildColorTables runs before any lookup. Texts become colours through CssTextToColor and
 * CssComponentToByte; colours become texts through ColorToCssTextAs, which ColorToCssText feeds
 * from the user's settings.
 */
#include "core/CssColors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "classlib/SysUtils.h"
#include "core/Containers.h"
#include "core/HtmlUtils.h"
#include "core/Settings.h"
#include "core/StrUtils.h"

namespace {

struct RowDef {
  const char* name;
  unsigned rgb;  // 0xRRGGBB
};

const RowDef kStandardRows[] = {
    {"Aqua", 0x00FFFF},   {"Black", 0x000000}, {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF},
    {"Gray", 0x808080},   {"Green", 0x008000}, {"Lime", 0x00FF00},  {"Maroon", 0x800000},
    {"Navy", 0x000080},   {"Olive", 0x808000}, {"Purple", 0x800080}, {"Red", 0xFF0000},
    {"Silver", 0xC0C0C0}, {"Teal", 0x008080},  {"White", 0xFFFFFF}, {"Yellow", 0xFFFF00}};

// Some values appear under two names here (Aqua and Cyan, Fuchsia and Magenta), so a lookup by
// value returns whichever of the two the dictionary walk reaches first.
const RowDef kNamedRows[] = {
      {"AliceBlue", 0xF0F8FF}, {"AntiqueWhite", 0xFAEBD7}, {"Aqua", 0x00FFFF}, {"Aquamarine", 0x7FFFD4},
      {"Azure", 0xF0FFFF}, {"Beige", 0xF5F5DC}, {"Bisque", 0xFFE4C4}, {"Black", 0x000000},
      {"BlanchedAlmond", 0xFFEBCD}, {"Blue", 0x0000FF}, {"BlueViolet", 0x8A2BE2}, {"Brown", 0xA52A2A},
      {"BurlyWood", 0xDEB887}, {"CadetBlue", 0x5F9EA0}, {"Chartreuse", 0x7FFF00}, {"Chocolate", 0xD2691E},
      {"Coral", 0xFF7F50}, {"CornflowerBlue", 0x6495ED}, {"Cornsilk", 0xFFF8DC}, {"Crimson", 0xDC143C},
      {"Cyan", 0x00FFFF}, {"DarkBlue", 0x00008B}, {"DarkCyan", 0x008B8B}, {"DarkGoldenrod", 0xB8860B},
      {"DarkGray", 0xA9A9A9}, {"DarkGreen", 0x006400}, {"DarkKhaki", 0xBDB76B}, {"DarkMagenta", 0x8B008B},
      {"DarkOliveGreen", 0x556B2F}, {"DarkOrange", 0xFF8C00}, {"DarkOrchid", 0x9932CC},
      {"DarkRed", 0x8B0000}, {"DarkSalmon", 0xE9967A}, {"DarkSeaGreen", 0x8FBC8F},
      {"DarkSlateBlue", 0x483D8B}, {"DarkSlateGray", 0x2F4F4F}, {"DarkTurquoise", 0x00CED1},
      {"DarkViolet", 0x9400D3}, {"DeepPink", 0xFF1493}, {"DeepSkyBlue", 0x00BFFF}, {"DimGray", 0x696969},
      {"DodgerBlue", 0x1E90FF}, {"FireBrick", 0xB22222}, {"FloralWhite", 0xFFFAF0},
      {"ForestGreen", 0x228B22}, {"Fuchsia", 0xFF00FF}, {"Gainsboro", 0xDCDCDC}, {"GhostWhite", 0xF8F8FF},
      {"Gold", 0xFFD700}, {"Goldenrod", 0xDAA520}, {"Gray", 0x808080}, {"Green", 0x008000},
      {"GreenYellow", 0xADFF2F}, {"Honeydew", 0xF0FFF0}, {"HotPink", 0xFF69B4}, {"IndianRed", 0xCD5C5C},
      {"Indigo", 0x4B0082}, {"Ivory", 0xFFFFF0}, {"Khaki", 0xF0E68C}, {"Lavender", 0xE6E6FA},
      {"LavenderBlush", 0xFFF0F5}, {"LawnGreen", 0x7CFC00}, {"LemonChiffon", 0xFFFACD},
      {"LightBlue", 0xADD8E6}, {"LightCoral", 0xF08080}, {"LightCyan", 0xE0FFFF},
      {"LightGoldenrodYellow", 0xFAFAD2}, {"LightGreen", 0x90EE90}, {"LightGrey", 0xD3D3D3},
      {"LightPink", 0xFFB6C1}, {"LightSalmon", 0xFFA07A}, {"LightSeaGreen", 0x20B2AA},
      {"LightSkyBlue", 0x87CEFA}, {"LightSlateGray", 0x778899}, {"LightSteelBlue", 0xB0C4DE},
      {"LightYellow", 0xFFFFE0}, {"Lime", 0x00FF00}, {"LimeGreen", 0x32CD32}, {"Linen", 0xFAF0E6},
      {"Magenta", 0xFF00FF}, {"Maroon", 0x800000}, {"MediumAquamarine", 0x66CDAA},
      {"MediumBlue", 0x0000CD}, {"MediumOrchid", 0xBA55D3}, {"MediumPurple", 0x9370DB},
      {"MediumSeaGreen", 0x3CB371}, {"MediumSlateBlue", 0x7B68EE}, {"MediumSpringGreen", 0x00FA9A},
      {"MediumTurquoise", 0x48D1CC}, {"MediumVioletRed", 0xC71585}, {"MidnightBlue", 0x191970},
      {"MintCream", 0xF5FFFA}, {"MistyRose", 0xFFE4E1}, {"Moccasin", 0xFFE4B5}, {"NavajoWhite", 0xFFDEAD},
      {"Navy", 0x000080}, {"OldLace", 0xFDF5E6}, {"Olive", 0x808000}, {"OliveDrab", 0x6B8E23},
      {"Orange", 0xFFA500}, {"OrangeRed", 0xFF4500}, {"Orchid", 0xDA70D6}, {"PaleGoldenrod", 0xEEE8AA},
      {"PaleGreen", 0x98FB98}, {"PaleTurquoise", 0xAFEEEE}, {"PaleVioletRed", 0xDB7093},
      {"PapayaWhip", 0xFFEFD5}, {"PeachPuff", 0xFFDAB9}, {"Peru", 0xCD853F}, {"Pink", 0xFFC0CB},
      {"Plum", 0xDDA0DD}, {"PowderBlue", 0xB0E0E6}, {"Purple", 0x800080}, {"Red", 0xFF0000},
      {"RosyBrown", 0xBC8F8F}, {"RoyalBlue", 0x4169E1}, {"SaddleBrown", 0x8B4513}, {"Salmon", 0xFA8072},
      {"SandyBrown", 0xF4A460}, {"SeaGreen", 0x2E8B57}, {"Seashell", 0xFFF5EE}, {"Sienna", 0xA0522D},
      {"Silver", 0xC0C0C0}, {"SkyBlue", 0x87CEEB}, {"SlateBlue", 0x6A5ACD}, {"SlateGray", 0x708090},
      {"Snow", 0xFFFAFA}, {"SpringGreen", 0x00FF7F}, {"SteelBlue", 0x4682B4}, {"Tan", 0xD2B48C},
      {"Teal", 0x008080}, {"Thistle", 0xD8BFD8}, {"Tomato", 0xFF6347}, {"Turquoise", 0x40E0D0},
      {"Violet", 0xEE82EE}, {"Wheat", 0xF5DEB3}, {"White", 0xFFFFFF}, {"WhiteSmoke", 0xF5F5F5},
      {"Yellow", 0xFFFF00}, {"YellowGreen", 0x9ACD32},
};

struct SystemRowDef {
  const char* name;
  int index;
};

// Several names share an index (ButtonFace and ThreedFace both use 15), so they are given the same
// SystemColor value.
const SystemRowDef kSystemRows[] = {
    {"ActiveBorder", 10},      {"ActiveCaption", 2},     {"AppWorkspace", 12},   {"Background", 1},
    {"ButtonFace", 15},        {"ButtonHighlight", 20},  {"ButtonShadow", 16},   {"ButtonText", 18},
    {"CaptionText", 9},        {"GrayText", 17},         {"Highlight", 13},      {"HighlightText", 14},
    {"InactiveBorder", 11},    {"InactiveCaption", 3},   {"InactiveCaptionText", 19},
    {"InfoBackground", 24},    {"InfoText", 23},         {"Menu", 4},            {"MenuText", 7},
    {"Scrollbar", 0},          {"ThreedDarkShadow", 21}, {"ThreedFace", 15},     {"ThreedHighlight", 20},
    {"ThreedLightShadow", 22}, {"ThreedShadow", 16},     {"Window", 5},          {"WindowFrame", 6},
    {"WindowText", 8}};

// Splits a 0xRRGGBB literal into its bytes for RGBColor; 0x7FFFD4 gives RGBColor(127, 255, 212).
TColor FromRRGGBB(unsigned rgb) {
  return RGBColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                      static_cast<int>(rgb & 0xFF));
}

// A colour table: a hashed dictionary from name to row, compared without regard to case. Walking it
// by value goes through the bins in order and each chain from its head, which decides the name found
// for a value that has two (Aqua and Cyan, Fuchsia and Magenta).
class TkqColorNameTable : public TCtDictionary {
public:
  // rows_ is filled before any Add so that each node's data points into the member array rather
  // than the moved-from argument. Equal and Hash are replaced before the first Add, because the
  // bin of each node is fixed by the hash in force when it is added.
  TkqColorNameTable(TkqColorRecArray rows, int hashSize) : TCtDictionary(hashSize), rows_(std::move(rows)) {
    // Every validated colour is looked up here: names compared and hashed past the locale when
    // they are plain ASCII, with the same answers and the same bins.
    Equal = [](const std::string& a, const std::string& b) { return SameName(a, b) ? 0 : 1; };
    // The name is upper-cased before hashing, so "navy" and "NAVY" fall in the same bin; without
    // that, the case-insensitive Equal would never see the stored node.
    Hash = [](const std::string& name, unsigned hashSize) { return HashBytes(UpperName(name), hashSize); };
    // A name repeated within one row list would make Add raise error 54 and abort construction.
    for (auto& row : rows_) Add(row.Name, &row);
  }
  std::string ClassName() const override { return "TkqColorNameTable"; }
  const TkqColorRecArray& Rows() const { return rows_; }
  // Exists moves a found node to the front of its chain, so even a lookup changes chain order and
  // can change which of two same-valued names in one chain NameOf reaches first.
  bool Find(const std::string& name, TColor& value) {
    void* data = nullptr;
    if (!Exists(name, data)) return false;
    value = static_cast<const TkqColorRec*>(data)->Value;
    return true;
  }
  // Iterate stops at the first node whose value equals the one sought and returns it; nullptr
  // means no row matches, and name is then left as it was.
  bool NameOf(TColor value, std::string& name) {
    TCtDictNode* node = Iterate([value](TCtDictionary&, TCtDictNode* n, void*) {
      return static_cast<const TkqColorRec*>(n->Data)->Value != value;
    });
    if (!node) return false;
    name = static_cast<const TkqColorRec*>(node->Data)->Name;
    return true;
  }

private:
  TkqColorRecArray rows_;  // never resized: the nodes point into it
};

// The hash sizes 15, 139 and 27 are fixed here and are not derived from the row counts.
struct ColorTables {
  ColorTables(TkqColorRecArray s, TkqColorRecArray n, TkqColorRecArray y)
      : standard(std::move(s), 15), named(std::move(n), 139), system(std::move(y), 27) {}
  TkqColorNameTable standard, named, system;
};

// Null until BuildColorTables fills it; it then lives until program exit.
std::unique_ptr<ColorTables>& Tables() {
  static std::unique_ptr<ColorTables> tables;
  return tables;
}

ColorTables& Built() {
  BuildColorTables();
  return *Tables();
}

std::string ByteHex(int v) { return IntToHex(static_cast<unsigned>(v) & 0xFF, 2); }

// Red is read from the low byte and Blue from bits 16 to 23, the reverse of the 0xRRGGBB literals
// above.
int Red(TColor c) { return static_cast<int>(static_cast<unsigned>(c) & 0xFF); }
int Green(TColor c) { return static_cast<int>((static_cast<unsigned>(c) >> 8) & 0xFF); }
int Blue(TColor c) { return static_cast<int>((static_cast<unsigned>(c) >> 16) & 0xFF); }

// A byte as a percentage with one decimal, without a trailing ".0"; always with a point, as CSS wants.
std::string Percent(int byte) {
  // 128 gives 50.196..., printed "50.2"; 255 gives "100.0" and 0 gives "0.0", which lose their
  // ".0" to become "100" and "0".
  char buf[16];
  std::snprintf(buf, sizeof buf, "%3.1f", byte / 255.0 * 100.0);
  std::string s = Trim(buf);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// At most four digits keeps atoi far from overflow; "0255" passes for 255, while "00255" is
// rejected.
bool IntInRange(const std::string& s, int hi) {
  if (!AllDigits(s) || s.size() > 4) return false;
  return std::atoi(s.c_str()) <= hi;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A percentage may hold only digits and points; everything from the last point on is dropped and
// the rest must be 0..100, so "100.9%" passes, while ".5%" and "1.2.3%" fail. A plain number must
// be digits only, so "-1" fails.
bool ValidRgbComponent(const std::string& raw) {
  const std::string c = Trim(raw);
  if (c.empty()) return false;
  if (c.back() == '%') {
    std::string n = c.substr(0, c.size() - 1);
    if (n.empty() || n.find_first_not_of("0123456789.") != std::string::npos) return false;
    size_t point = n.rfind('.');
    if (point != std::string::npos) n.resize(point);
    return IntInRange(n, 100);
  }
  // A "#" component must be exactly two hex digits, such as "#80".
  if (c[0] == '#') return c.size() == 3 && IsHexDigit(c[1]) && IsHexDigit(c[2]);
  return IntInRange(c, 255);
}

}  // namespace

void BuildColorTables() {
  auto& tables = Tables();
  // A second call finds the tables already built and returns without rebuilding them.
  if (tables) return;
  TkqColorRecArray standard, named, system;
  for (const auto& r : kStandardRows) standard.push_back({r.name, FromRRGGBB(r.rgb)});
  for (const auto& r : kNamedRows) named.push_back({r.name, FromRRGGBB(r.rgb)});
  for (const auto& r : kSystemRows) system.push_back({r.name, SystemColor(r.index)});
  tables = std::make_unique<ColorTables>(std::move(standard), std::move(named), std::move(system));
}

const TkqColorRecArray& StandardColorTable() { return Built().standard.Rows(); }
const TkqColorRecArray& NamedColorTable() { return Built().named.Rows(); }
const TkqColorRecArray& SystemColorTable() { return Built().system.Rows(); }

// Red, green and blue are weighted from the resolved colour; white gives 255 * (0.299 + 0.587 +
// 0.114) = 255.
float ColorLuminance(TColor color) {
  TColor c = ResolveSysColor(color);
  return static_cast<float>(0.299 * Red(c) + 0.587 * Green(c) + 0.114 * Blue(c));
}

bool IsNamedColor(const std::string& text) {
  TColor v;
  return Built().named.Find(text, v);
}

bool IsStandardColor(const std::string& text) {
  TColor v;
  return Built().standard.Find(text, v);
}

bool IsSystemColor(const std::string& text) {
  TColor v;
  return Built().system.Find(text, v);
}

void ColorToColorName(TColor color, std::string& name) {
  name.clear();
  Built().named.NameOf(color, name);
}

std::string ColorToColorName(TColor color) {
  std::string name;
  ColorToColorName(color, name);
  return name;
}

// The standard table is searched first, but since its names are also in the named table with the
// same values, the order only affects which table's node moves to the front.
TColor ColorNameToColor(const std::string& name) {
  ColorTables& t = Built();
  TColor v = 0;
  if (t.standard.Find(name, v) || t.named.Find(name, v) || t.system.Find(name, v)) return v;
  return 0;
}

// With a percent sign, the number is clamped to 0..100 and scaled: "50%" gives 127.5, rounded to
// 128, and "150%" gives 255. A non-number such as "abc%" gives 0.
int CssComponentToByte(const std::string& text) {
  std::string t = Trim(text);
  long value = 0;
  if (t.find('%') != std::string::npos) {
    t = Trim(DeleteChars(t, "%"));
    char* end = nullptr;
    double pct = t.empty() ? 0.0 : std::strtod(t.c_str(), &end);
    if (t.empty() || *end != '\0' || !std::isfinite(pct)) return 0;
    pct = pct < 0 ? 0 : (pct > 100 ? 100 : pct);
    value = std::lround(pct * 255.0 / 100.0);
  } else {
    // The '#' is replaced by '$' so that "#80" is read as hexadecimal by TryStrToInt, giving 128.
    if (!t.empty() && t[0] == '#') t[0] = '$';
    int v = 0;
    if (!TryStrToInt(t, v)) {
      // Beyond the range of an integer still means "as much as there is".
      if (AllDigits(t)) return 255;
      return 0;
    }
    // A plain "-5" is accepted here and then clamped to 0 below.
    value = v;
  }
  return static_cast<int>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

TColor CssTextToColor(const std::string& text) {
  // Lower-casing first lets "RGB(" and "#ABC" follow the same paths as their lower-case forms.
  const std::string t = Trim(AnsiLowerCase(text));
  if (t.empty()) return 0;
  if (t[0] == '#') return HtmlToColor(t);
  if (t.compare(0, 3, "rgb") == 0) {
    // Parentheses are removed wherever they occur, and the text is split at the first two commas.
    // The third part keeps everything after the second comma, so "rgb(1,2,3,4)" hands "3,4" to
    // CssComponentToByte, which yields 0 for blue.
    std::string rest = DeleteChars(t.substr(3), "()");
    size_t c1 = rest.find(',');
    size_t c2 = c1 == std::string::npos ? c1 : rest.find(',', c1 + 1);
    if (c2 == std::string::npos) return 0;
    return RGBColor(CssComponentToByte(rest.substr(0, c1)),
                        CssComponentToByte(rest.substr(c1 + 1, c2 - c1 - 1)),
                        CssComponentToByte(rest.substr(c2 + 1)));
  }
  ColorTables& tables = Built();
  TColor v = 0;
  // The standard table is skipped here because its names are also in the named table.
  if (tables.named.Find(t, v) || tables.system.Find(t, v)) return v;
  return 0;
}

// With useNames, a standard name takes precedence over every format. cfName falls back to hex when
// no named colour matches. System colours are resolved before their bytes are printed, so
// RGBColor(255, 128, 0) in cfRgbPercent gives "rgb(100%, 50.2%, 0%)".
void ColorToCssTextAs(TColor color, int format, bool useNames, std::string& text) {
  ColorTables& tables = Built();
  if (useNames && tables.standard.NameOf(color, text)) return;
  if (format == cfName) {
    if (tables.named.NameOf(color, text)) return;
    format = cfHex;
  }
  const TColor c = ResolveSysColor(color);
  switch (format) {
    case cfHex:
      text = "#" + ByteHex(Red(c)) + ByteHex(Green(c)) + ByteHex(Blue(c));
      break;
    case cfRgb:
      text = "rgb(" + IntToStr(Red(c)) + ", " + IntToStr(Green(c)) + ", " + IntToStr(Blue(c)) + ")";
      break;
    case cfRgbPercent:
      text = "rgb(" + Percent(Red(c)) + "%, " + Percent(Green(c)) + "%, " + Percent(Blue(c)) + "%)";
      break;
    default:
      text.clear();
  }
}

std::string ColorToCssTextAs(TColor color, int format, bool useNames) {
  std::string text;
  ColorToCssTextAs(color, format, useNames, text);
  return text;
}

void ColorToCssText(TColor color, std::string& text) {
  // Both settings are read again on every call, with cfHex passed as the format's default.
  ColorToCssTextAs(color, GetSetting(sidColorFormat).AsInt(cfHex), GetSetting(sidUseColorNames).AsBool(), text);
}

std::string ColorToCssText(TColor color) {
  std::string text;
  ColorToCssText(color, text);
  return text;
}

namespace {
// Where the text starts after leading blanks and control characters (as Trim counts them).
size_t FirstNonBlank(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  return i;
}
}  // namespace

bool IsValidRgbColor(const std::string& text) {
  // Most values are not colour functions: those are turned away before any copy is made.
  const size_t i = FirstNonBlank(text);
  // OR-ing with 0x20 turns 'R', 'G' and 'B' into lower case, so the prefix is checked
  // case-insensitively without allocating.
  if (text.size() - i < 3 || (text[i] | 0x20) != 'r' || (text[i + 1] | 0x20) != 'g' || (text[i + 2] | 0x20) != 'b')
    return false;
  const std::string t = Trim(AnsiLowerCase(text));
  if (t.compare(0, 3, "rgb") != 0) return false;
  const std::string rest = Trim(t.substr(3));
  // The component list must be wrapped in one outer pair of parentheses; "rgb 1,2,3" fails.
  if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return false;
  const std::string inside = Trim(rest.substr(1, rest.size() - 2));
  if (inside.empty()) return false;
  // The first three components count; what follows the third is not examined.
  size_t from = 0;
  // The first two components must each end at a comma, while the third runs to the next comma or
  // the end. For example, "rgb(255, 50%, #80)" is valid.
  for (int i = 0; i < 3; ++i) {
    size_t comma = inside.find(',', from);
    if (comma == std::string::npos && i < 2) return false;
    std::string part = inside.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    if (!ValidRgbComponent(part)) return false;
    from = comma == std::string::npos ? inside.size() : comma + 1;
  }
  return true;
}

bool IsValidHexColor(const std::string& text) {
  const size_t i = FirstNonBlank(text);
  if (i == text.size() || text[i] != '#') return false;
  const std::string t = Trim(text);
  // Only the three- and six-digit forms, "#abc" and "#aabbcc", are accepted after trimming.
  if (t.empty() || t[0] != '#' || (t.size() != 4 && t.size() != 7)) return false;
  for (size_t i = 1; i < t.size(); ++i)
    if (!IsHexDigit(t[i])) return false;
  return true;
}

bool IsValidCssColor(const std::string& text) {
  if (IsValidHexColor(text) || IsValidRgbColor(text)) return true;
  const std::string t = Trim(text);
  // Name lookups ignore case, and each match also reorders its table's chain.
  return IsStandardColor(t) || IsNamedColor(t) || IsSystemColor(t);
}
