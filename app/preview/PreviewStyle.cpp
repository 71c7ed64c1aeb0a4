#include "app/preview/PreviewStyle.h"

#include "app/preview/MediaQueries.h"
#include "app/preview/SameChars.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory_resource>
#include <string_view>

#include "classlib/SysUtils.h"
#include "core/CssColors.h"
#include "core/CssRule.h"
#include "core/CssText.h"
#include "core/Selectors.h"
#include "core/SysColors.h"

namespace preview {

namespace {

bool IsStyleSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsStyleSpace(s[a])) ++a;
  while (b > a && IsStyleSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The text without the blanks around it: the text itself when it has none (most values), else a
// trimmed copy put in store. The same for the text in lower case. Values are read many times
// over (every rule's on every element it styles), and a copy each time costs more than the reading.
const std::string& Trimmed(const std::string& s, std::string& store) {
  if (s.empty() || (!IsStyleSpace(s.front()) && !IsStyleSpace(s.back()))) return s;
  return store = Trim(s);
}
const std::string& Lowered(const std::string& s, std::string& store) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return store = LowerCase(s);
  return s;
}

bool IsCalc(std::string_view text) {
  return text.size() > 5 && (text[0] | 0x20) == 'c' && (text[1] | 0x20) == 'a' && (text[2] | 0x20) == 'l' &&
         (text[3] | 0x20) == 'c' && text[4] == '(';
}

// A length that may not be negative (a width, a padding): a negative one is invalid, except that
// of a calc(), which browsers bring up to zero.
bool ParseSize(const std::string& text, float fontSize, TLength& length, bool allowPercent = true) {
  TLength len;
  if (!ParseLength(text, fontSize, len, allowPercent)) return false;
  if (!len.IsAuto() && len.Value < 0) {
    if (!IsCalc(Trim(text)) || len.Unit != TLength::luPx) return false;
    len.Value = 0;
  }
  length = len;
  return true;
}

// Splits a value at blanks, keeping parenthesised parts ("rgb(1, 2, 3)") and quoted texts whole,
// into out (emptied first: its room is kept for the next value).
void Tokens(const std::string& value, std::vector<std::string>& out) {
  out.clear();
  std::string cur;
  int depth = 0;
  char quote = 0;
  for (char c : value) {
    if (quote) {
      cur += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') quote = c;
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (IsStyleSpace(c) && depth == 0) {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
}

std::vector<std::string> Tokens(const std::string& value) {
  std::vector<std::string> out;
  Tokens(value, out);
  return out;
}

const char* const kUserAgentSheet = R"css(
html, body, div, p, h1, h2, h3, h4, h5, h6, ul, ol, dl, dt, dd, dir, menu, blockquote, pre, form, address,
center, hr, fieldset, noscript, listing, xmp, plaintext { display: block }
head, style, script, title, meta, link, base, noframes, area, map, param { display: none }
li { display: list-item }
table { display: table }
tr { display: table-row }
td, th { display: table-cell; padding: 1px }
th { font-weight: bold; text-align: center }
caption { display: block; text-align: center }
img, input, select, textarea, button, object, embed, applet { display: inline-block }
body { margin: 8px }
p { margin: 1em 0 }
h1 { font-size: 2em; margin: 0.67em 0; font-weight: bold }
h2 { font-size: 1.5em; margin: 0.83em 0; font-weight: bold }
h3 { font-size: 1.17em; margin: 1em 0; font-weight: bold }
h4 { margin: 1.33em 0; font-weight: bold }
h5 { font-size: 0.83em; margin: 1.67em 0; font-weight: bold }
h6 { font-size: 0.67em; margin: 2.33em 0; font-weight: bold }
ul, ol, dir, menu { margin: 1em 0; padding-left: 40px }
ol { list-style-type: decimal }
ul ul, ul ol, ol ul, ol ol { margin-top: 0; margin-bottom: 0 }
ul ul, ol ul { list-style-type: circle }
ul ul ul, ol ul ul, ul ol ul { list-style-type: square }
dl { margin: 1em 0 }
dd { margin-left: 40px }
blockquote { margin: 1em 40px }
pre, listing, xmp, plaintext { white-space: pre; font-family: monospace; margin: 1em 0 }
code, tt, kbd, samp { font-family: monospace }
b, strong { font-weight: bold }
i, em, cite, var, address, dfn { font-style: italic }
u, ins { text-decoration: underline }
s, strike, del { text-decoration: line-through }
big { font-size: larger }
small, sub, sup { font-size: smaller }
center { text-align: center }
hr { border: 1px inset gray; margin: 0.5em 0 }
a:link { color: #0000EE; text-decoration: underline }
a:visited { color: #551A8B; text-decoration: underline }
input, select, textarea, button { border: 2px inset silver; font-size: 13px; font-family: sans-serif;
  background-color: white; color: black }
button { border-style: outset; background-color: silver }
nobr { white-space: nowrap }
)css";

// Generic families and the system's fonts that stand for them.
std::string MapFamily(const std::string& family) {
  std::string f = LowerCase(family);
  if (f == "serif") return "Times New Roman";
  if (f == "sans-serif") return "Arial";
  if (f == "monospace") return "Courier New";
  if (f == "cursive") return "Comic Sans MS";
  if (f == "fantasy") return "Impact";
  return family;
}

float FontSizeKeyword(const std::string& k, float parentSize, bool& ok) {
  // Every keyword begins with a letter; a number is none of them.
  ok = !k.empty() && k[0] >= 'a' && k[0] <= 'z';
  if (!ok) return parentSize;
  if (k == "xx-small") return 9;
  if (k == "x-small") return 10;
  if (k == "small") return 13;
  if (k == "medium") return 16;
  if (k == "large") return 18;
  if (k == "x-large") return 24;
  if (k == "xx-large") return 32;
  if (k == "larger") return parentSize * 1.2f;
  if (k == "smaller") return parentSize / 1.2f;
  ok = false;
  return parentSize;
}

bool BorderWidthKeyword(const std::string& k, float& w) {
  if (k == "thin") w = 1;
  else if (k == "medium") w = 3;
  else if (k == "thick") w = 5;
  else return false;
  return true;
}

bool ParseBorderStyle(const std::string& k, TBorderStyle& s) {
  static const std::pair<const char*, TBorderStyle> styles[] = {
      {"none", TBorderStyle::bsNone},     {"hidden", TBorderStyle::bsNone},   {"solid", TBorderStyle::bsSolid},
      {"dashed", TBorderStyle::bsDashed}, {"dotted", TBorderStyle::bsDotted}, {"double", TBorderStyle::bsDouble},
      {"groove", TBorderStyle::bsGroove}, {"ridge", TBorderStyle::bsRidge},   {"inset", TBorderStyle::bsInset},
      {"outset", TBorderStyle::bsOutset}};
  for (const auto& e : styles)
    if (k == e.first) {
      s = e.second;
      return true;
    }
  return false;
}

int SideIndex(const std::string& side) {
  if (side == "top") return 0;
  if (side == "right") return 1;
  if (side == "bottom") return 2;
  if (side == "left") return 3;
  return -1;
}

// "a", "a b", "a b c", "a b c d" to top, right, bottom, left.
template <class T, class F>
bool FourSides(const std::string& value, T (&out)[4], F parse) {
  // Read on every element a margin or padding styles: the list's room is kept from one to the next.
  static std::vector<std::string> t;
  Tokens(value, t);
  if (t.empty() || t.size() > 4) return false;
  T v[4]{};
  for (size_t i = 0; i < t.size(); ++i)
    if (!parse(t[i], v[i])) return false;
  switch (t.size()) {
    case 1: v[1] = v[2] = v[3] = v[0]; break;
    case 2: v[2] = v[0]; v[3] = v[1]; break;
    case 3: v[3] = v[1]; break;
    default: break;
  }
  for (int i = 0; i < 4; ++i) out[i] = v[i];
  return true;
}

// What the reading of a value gave, by the value and the sizes it was read against (the basis of
// rem, vw and vh among them). The shorthands are read on every element a rule styles, and a sheet
// writes the same few values over and over: each is read once. Kept for a few thousand values.
template <class T>
class TReadMemo {
public:
  // The entry of the value against these sizes, and whether it is new (then to be filled).
  std::pair<T*, bool> Find(std::string_view value, std::initializer_list<float> sizes) {
    const TUnitBasis& basis = UnitBasis();
    key_.assign(value);
    for (float f : sizes) key_.append(reinterpret_cast<const char*>(&f), sizeof f);
    for (float f : {basis.RootFontSize, basis.ViewWidth, basis.ViewHeight})
      key_.append(reinterpret_cast<const char*>(&f), sizeof f);
    if (read_.size() >= kKept && read_.find(key_) == read_.end()) read_.clear();
    auto [it, added] = read_.try_emplace(key_);
    return {&it->second, added};
  }

private:
  static constexpr size_t kKept = 4096;
  std::unordered_map<std::string, T> read_;
  std::string key_;
};

// "1px solid red" in any order; parts left out take their initial values.
bool ReadBorderShorthand(const std::string& value, float fontSize, TBorderSide& side) {
  TBorderSide result;
  result.Width = 3;
  bool any = false;
  std::string lowered;
  for (const std::string& t : Tokens(Lowered(value, lowered))) {
    TLength len;
    TStyleColor color;
    if (BorderWidthKeyword(t, result.Width) || ParseSize(t, fontSize, len, false)) {
      if (len.Unit == TLength::luPx && !BorderWidthKeyword(t, result.Width)) result.Width = len.Value;
    } else if (ParseBorderStyle(t, result.Style)) {
    } else if (ParseColor(t, color)) {
      result.Color = color.Current ? clNone : color.Color;
      result.ColorAlpha = color.Current ? 255 : color.Alpha;
    } else {
      return false;
    }
    any = true;
  }
  if (!any) return false;
  side = result;
  return true;
}

bool ParseBorderShorthand(const std::string& value, float fontSize, TBorderSide& side) {
  struct TRead {
    bool Reads = false;
    TBorderSide Side;
  };
  static TReadMemo<TRead> memo;
  auto [read, added] = memo.Find(value, {fontSize});
  if (added) read->Reads = ReadBorderShorthand(value, fontSize, read->Side);
  if (read->Reads) side = read->Side;
  return read->Reads;
}

TListStyle ListStyleFromKeyword(const std::string& k, bool& ok) {
  static const std::pair<const char*, TListStyle> styles[] = {
      {"disc", TListStyle::lsDisc},           {"circle", TListStyle::lsCircle},
      {"square", TListStyle::lsSquare},       {"decimal", TListStyle::lsDecimal},
      {"lower-alpha", TListStyle::lsLowerAlpha}, {"lower-latin", TListStyle::lsLowerAlpha},
      {"upper-alpha", TListStyle::lsUpperAlpha}, {"upper-latin", TListStyle::lsUpperAlpha},
      {"lower-roman", TListStyle::lsLowerRoman}, {"upper-roman", TListStyle::lsUpperRoman},
      {"none", TListStyle::lsNone}};
  for (const auto& e : styles)
    if (k == e.first) {
      ok = true;
      return e.second;
    }
  ok = false;
  return TListStyle::lsDisc;
}

bool ParseFontFamily(const std::string& value, TPreviewFont& font) {
  std::vector<std::string> families;
  std::string cur;
  char quote = 0;
  for (char c : value) {
    if (quote) {
      if (c == quote) quote = 0;
      else cur += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ',') {
      if (!Trim(cur).empty()) families.push_back(MapFamily(Trim(cur)));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!Trim(cur).empty()) families.push_back(MapFamily(Trim(cur)));
  if (families.empty()) return false;
  font.Family = families.front();
  font.Families = std::make_shared<const std::vector<std::string>>(std::move(families));
  return true;
}

bool ParseFontSize(const std::string& v, float parentSize, float& size) {
  bool keyword = false;
  float k = FontSizeKeyword(v, parentSize, keyword);
  if (keyword) {
    size = k;
    return true;
  }
  TLength len;
  // Ems and percentages of a font size are of the parent's size.
  if (!ParseLength(v, parentSize, len)) return false;
  if (len.Unit == TLength::luAuto) return false;
  size = len.Of(parentSize);
  if (size < 0) return false;
  return true;
}

bool ParseFontWeight(const std::string& v, int parentWeight, int& weight) {
  if (v == "normal") weight = 400;
  else if (v == "bold") weight = 700;
  else if (v == "bolder") weight = std::min(900, parentWeight < 600 ? 700 : 900);
  else if (v == "lighter") weight = std::max(100, parentWeight > 500 ? 400 : 100);
  else if (v.size() == 3 && std::isdigit(static_cast<unsigned char>(v[0])) && v.substr(1) == "00") weight = std::atoi(v.c_str());
  else return false;
  return true;
}

// The line height for a font of fontSize: in pixels (height) or, for a plain number, as a scale
// of the font size (scale, and height for this font).
bool ParseLineHeight(const std::string& v, float fontSize, float& height, float& scale) {
  if (v == "normal") {
    height = 0;
    scale = 0;
    return true;
  }
  char* end = nullptr;
  double number = std::strtod(v.c_str(), &end);
  float calcNumber = 0;
  if (ParseCalcNumber(v, calcNumber)) {
    number = calcNumber;
    end = const_cast<char*>(v.c_str() + v.size());
  }
  if (end && *end == 0 && end != v.c_str()) {
    if (!(number >= 0) || number > 1e4) return false;
    scale = static_cast<float>(number);
    height = fontSize * static_cast<float>(number);
    return true;
  }
  TLength len;
  if (!ParseLength(v, fontSize, len) || len.IsAuto()) return false;
  scale = 0;
  height = len.Of(fontSize);
  return height >= 0;
}

bool ParseLineHeight(const std::string& v, TComputedStyle& style) {
  return ParseLineHeight(v, style.Font.Size, style.LineHeight, style.LineHeightScale);
}

// The font shorthand: [style] [variant] [weight] size[/line-height] family.
bool ReadFontShorthand(const std::string& value, TComputedStyle& style, const TComputedStyle& parent) {
  std::vector<std::string> t = Tokens(value);
  // Only the font and the line height change, and only when the whole value reads.
  TPreviewFont font = style.Font;
  font.Italic = false;
  font.Weight = 400;
  size_t i = 0;
  for (; i < t.size(); ++i) {
    std::string k = LowerCase(t[i]);
    if (k == "italic" || k == "oblique") font.Italic = true;
    else if (k == "normal" || k == "small-caps") {
    } else if (ParseFontWeight(k, parent.Font.Weight, font.Weight)) {
    } else break;
  }
  if (i >= t.size()) return false;
  std::string sizePart = LowerCase(t[i++]);
  std::string lineHeight;
  // The slash before the line height, not one inside calc().
  size_t slash = std::string::npos;
  for (size_t k = 0, depth = 0; k < sizePart.size() && slash == std::string::npos; ++k) {
    if (sizePart[k] == '(') ++depth;
    else if (sizePart[k] == ')' && depth > 0) --depth;
    else if (sizePart[k] == '/' && depth == 0) slash = k;
  }
  if (slash != std::string::npos) {
    lineHeight = sizePart.substr(slash + 1);
    sizePart = sizePart.substr(0, slash);
    if (lineHeight.empty() && i < t.size()) lineHeight = LowerCase(t[i++]);
  } else if (i < t.size() && t[i][0] == '/') {
    lineHeight = LowerCase(t[i].substr(1));
    ++i;
    if (lineHeight.empty() && i < t.size()) lineHeight = LowerCase(t[i++]);
  }
  if (!ParseFontSize(sizePart, parent.Font.Size, font.Size)) return false;
  std::string family;
  for (; i < t.size(); ++i) family += (family.empty() ? "" : " ") + t[i];
  if (!ParseFontFamily(family, font)) return false;
  float height = 0, scale = 0;
  if (!lineHeight.empty() && !ParseLineHeight(lineHeight, font.Size, height, scale)) return false;
  style.Font = std::move(font);
  style.LineHeight = height;
  style.LineHeightScale = scale;
  return true;
}

// What the shorthand sets (every part of the font, the line height) comes of its value, the
// parent's font size and weight and the basis of the units only.
bool ParseFontShorthand(const std::string& value, TComputedStyle& style, const TComputedStyle& parent) {
  struct TRead {
    bool Reads = false;
    TPreviewFont Font;
    float LineHeight = 0, LineHeightScale = 0;
  };
  static TReadMemo<TRead> memo;
  auto [read, added] = memo.Find(value, {parent.Font.Size, static_cast<float>(parent.Font.Weight)});
  if (added) {
    TComputedStyle made;
    made.Font = style.Font;
    read->Reads = ReadFontShorthand(value, made, parent);
    read->Font = std::move(made.Font);
    read->LineHeight = made.LineHeight;
    read->LineHeightScale = made.LineHeightScale;
  }
  if (!read->Reads) return false;
  style.Font = read->Font;
  style.LineHeight = read->LineHeight;
  style.LineHeightScale = read->LineHeightScale;
  return true;
}

bool ParseMarginValue(const std::string& t, float fontSize, TLength& len, bool allowAuto) {
  if (t == "auto") {
    if (!allowAuto) return false;
    len = TLength::Auto();
    return true;
  }
  return ParseLength(t, fontSize, len);
}

}  // namespace

namespace {

TUnitBasis gUnitBasis;

// strtod's number at the start of text. A whole number of a few digits (most lengths: "12px", "0")
// is read here: under Windows every strtod asks the locale for its decimal point first.
double ReadNumber(const char* text, char** end) {
  const char* p = text;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* digits = p;
  double whole = 0;
  while (*p >= '0' && *p <= '9' && p - digits < 15) whole = whole * 10 + (*p++ - '0');
  if (p == digits || (*p >= '0' && *p <= '9') || *p == '.' || *p == 'e' || *p == 'E' || *p == 'x' || *p == 'X')
    return std::strtod(text, end);
  *end = const_cast<char*>(p);
  return negative ? -whole : whole;
}

// A number with its unit in pixels; false for a unit the engine does not know (a percentage is
// handled by the caller).
bool UnitToPx(double v, std::string_view unit, float fontSize, double& px) {
  const TUnitBasis& b = gUnitBasis;
  if (SameChars(unit, "px")) px = v;
  else if (SameChars(unit, "pt")) px = v * 96 / 72;
  else if (SameChars(unit, "pc")) px = v * 16;
  else if (SameChars(unit, "in")) px = v * 96;
  else if (SameChars(unit, "cm")) px = v * 96 / 2.54;
  else if (SameChars(unit, "mm")) px = v * 96 / 25.4;
  else if (SameChars(unit, "q")) px = v * 96 / 101.6;
  else if (SameChars(unit, "em")) px = v * fontSize;
  else if (SameChars(unit, "rem")) px = v * b.RootFontSize;
  // The x-height and the width of a "0" taken as half the font size, as most fonts come near.
  else if (SameChars(unit, "ex") || SameChars(unit, "ch")) px = v * fontSize / 2;
  else if (SameChars(unit, "vw")) px = v * b.ViewWidth / 100;
  else if (SameChars(unit, "vh")) px = v * b.ViewHeight / 100;
  else if (SameChars(unit, "vmin")) px = v * std::min(b.ViewWidth, b.ViewHeight) / 100;
  else if (SameChars(unit, "vmax")) px = v * std::max(b.ViewWidth, b.ViewHeight) / 100;
  else return false;
  return true;
}

// Reads calc(): + - * / over numbers, lengths and percentages, with parentheses (nested calc()
// counts as one). A term of the wrong type (a length times a length, a number plus a length), a
// division by zero or a result out of range makes the whole value invalid, as in browsers. The
// parentheses may nest only so deep; terms are read in a loop, so a long sum costs its length only.
class TCalcReader {
public:
  struct TValue {
    bool Number = true;    // a plain number (in N), else a length of Px plus Percent
    double N = 0, Px = 0, Percent = 0;
    bool HasPercent = false;
  };
  TCalcReader(std::string_view text, float fontSize, bool allowPercent)
      : text_(text), fontSize_(fontSize), allowPercent_(allowPercent) {}
  // The value of a whole "calc(...)" text.
  bool Read(TValue& value) {
    if (!Function()) return false;
    if (!Sum(value, 1) || !Take(')')) return false;
    Blanks();
    return pos_ == text_.size();
  }

private:
  static constexpr int kDepthLimit = 32;
  void Blanks() {
    while (pos_ < text_.size() && IsStyleSpace(text_[pos_])) ++pos_;
  }
  bool Take(char c) {
    Blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // "calc(" (any case) at the reading position.
  bool Function() {
    Blanks();
    if (text_.size() - pos_ >= 5 && LowerCase(std::string(text_.substr(pos_, 4))) == "calc" && text_[pos_ + 4] == '(') {
      pos_ += 5;
      return true;
    }
    return false;
  }
  static bool Finite(const TValue& v) {
    auto ok = [](double d) { return std::isfinite(d) && std::fabs(d) <= 1e9; };
    return ok(v.N) && ok(v.Px) && ok(v.Percent);
  }
  bool Sum(TValue& value, int depth) {
    if (!Product(value, depth)) return false;
    for (;;) {
      Blanks();
      if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) return true;
      const bool minus = text_[pos_++] == '-';
      TValue right;
      if (!Product(right, depth) || right.Number != value.Number) return false;
      const double sign = minus ? -1 : 1;
      value.N += sign * right.N;
      value.Px += sign * right.Px;
      value.Percent += sign * right.Percent;
      value.HasPercent = value.HasPercent || right.HasPercent;
      if (!Finite(value)) return false;
    }
  }
  bool Product(TValue& value, int depth) {
    if (!Term(value, depth)) return false;
    for (;;) {
      Blanks();
      if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/')) return true;
      const bool divide = text_[pos_++] == '/';
      TValue right;
      if (!Term(right, depth)) return false;
      if (divide) {
        if (!right.Number || right.N == 0) return false;
        value.N /= right.N, value.Px /= right.N, value.Percent /= right.N;
      } else if (right.Number) {
        value.N *= right.N, value.Px *= right.N, value.Percent *= right.N;
      } else if (value.Number) {
        const double k = value.N;
        value = right;
        value.Px *= k, value.Percent *= k;
      } else {
        return false;
      }
      if (!Finite(value)) return false;
    }
  }
  bool Term(TValue& value, int depth) {
    Blanks();
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '(' || Function()) {
      if (text_[pos_] == '(') ++pos_;
      if (depth >= kDepthLimit) return false;
      return Sum(value, depth + 1) && Take(')');
    }
    // A number, its sign included, then its unit.
    const std::string rest(text_.substr(pos_, std::min<size_t>(64, text_.size() - pos_)));
    char* end = nullptr;
    const double v = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str() || rest[0] == 'i' || rest[0] == 'I' || rest[0] == 'n' || rest[0] == 'N') return false;
    size_t unitEnd = static_cast<size_t>(end - rest.c_str());
    const size_t unitStart = unitEnd;
    while (unitEnd < rest.size() && (std::isalpha(static_cast<unsigned char>(rest[unitEnd])) || rest[unitEnd] == '%')) ++unitEnd;
    const std::string unit = LowerCase(rest.substr(unitStart, unitEnd - unitStart));
    pos_ += unitEnd;
    value = TValue{};
    if (unit.empty()) {
      value.N = v;
    } else if (unit == "%") {
      if (!allowPercent_) return false;
      value.Number = false;
      value.Percent = v;
      value.HasPercent = true;
    } else {
      value.Number = false;
      if (!UnitToPx(v, unit, fontSize_, value.Px)) return false;
    }
    return Finite(value);
  }
  std::string_view text_;
  size_t pos_ = 0;
  float fontSize_;
  bool allowPercent_;
};

}  // namespace

const TUnitBasis& UnitBasis() { return gUnitBasis; }
TUnitBasisScope::TUnitBasisScope(const TUnitBasis& basis) : saved_(gUnitBasis) { gUnitBasis = basis; }
TUnitBasisScope::~TUnitBasisScope() { gUnitBasis = saved_; }

int TLength::Resolve(int containing, int fallback) const {
  switch (Unit) {
    case luPx: return static_cast<int>(std::lround(Value));
    case luPercent: return static_cast<int>(std::lround(containing * Value / 100 + Offset));
    case luAuto: return fallback;
  }
  return fallback;
}

bool ParseCalcNumber(const std::string& textIn, float& number) {
  std::string store;
  const std::string& text = Trimmed(textIn, store);
  if (!IsCalc(text)) return false;
  TCalcReader::TValue v;
  if (!TCalcReader(text, 16, false).Read(v) || !v.Number) return false;
  number = static_cast<float>(v.N);
  return true;
}

bool ParseLength(const std::string& textIn, float fontSize, TLength& length, bool allowPercent) {
  std::string trimmed, lowered;
  const std::string& text = Lowered(Trimmed(textIn, trimmed), lowered);
  if (text.empty()) return false;
  if (SameChars(text, "auto")) {
    length = TLength::Auto();
    return true;
  }
  if (IsCalc(text)) {
    TCalcReader::TValue v;
    if (!TCalcReader(text, fontSize, allowPercent).Read(v)) return false;
    // A plain number is no length, not even zero.
    if (v.Number || std::fabs(v.Px) > 1e6 || std::fabs(v.Percent) > 1e6) return false;
    if (v.HasPercent) length = {TLength::luPercent, static_cast<float>(v.Percent), static_cast<float>(v.Px)};
    else length = TLength::Px(static_cast<float>(v.Px));
    return true;
  }
  char* end = nullptr;
  double v = ReadNumber(text.c_str(), &end);
  if (end == text.c_str() || text[0] == 'i' || text[0] == 'n') return false;
  const std::string_view unit = end;
  double px;
  if (unit.empty()) {
    if (v != 0) return false;  // a unit is required except for zero
    px = 0;
  } else if (unit == "%" && allowPercent) {
    if (!std::isfinite(v) || std::fabs(v) > 1e6) return false;
    length = {TLength::luPercent, static_cast<float>(v), 0};
    return true;
  } else if (!UnitToPx(v, unit, fontSize, px)) {
    return false;
  }
  if (!std::isfinite(px) || std::fabs(px) > 1e6) return false;
  length = TLength::Px(static_cast<float>(px));
  return true;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

TColor MakeRgb(int r, int g, int b) { return static_cast<TColor>(r | (g << 8) | (b << 16)); }

// The arguments of a colour function: "1, 2, 3" or "1 2 3 / 0.5"; the alpha, if any, last.
bool ColorArguments(std::string_view inner, std::vector<std::string>& args, bool& hasAlpha) {
  args.clear();
  hasAlpha = false;
  const bool commas = inner.find(',') != std::string_view::npos;
  std::string cur;
  auto flush = [&] {
    if (!cur.empty()) args.push_back(cur);
    cur.clear();
  };
  for (char c : inner) {
    if (commas ? c == ',' : IsStyleSpace(c) || c == '/') {
      if (commas && Trim(cur).empty()) return false;  // an empty argument
      cur = Trim(cur);
      flush();
      if (!commas && c == '/') {
        if (hasAlpha || args.size() != 3) return false;
        hasAlpha = true;
      }
    } else {
      cur += c;
    }
  }
  cur = Trim(cur);
  flush();
  if (commas) hasAlpha = args.size() == 4;
  else if (args.size() != (hasAlpha ? 4u : 3u)) return false;
  return args.size() == 3 || args.size() == 4;
}

// A number or a percentage of full; the value clamped to 0..full.
bool ColorComponent(const std::string& t, double full, double& out, bool percentOnly = false) {
  if (t.empty() || t[0] == 'i' || t[0] == 'n') return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v)) return false;
  if (std::string_view(end) == "%") v = v * full / 100;
  else if (*end || percentOnly) return false;
  out = std::clamp(v, 0.0, full);
  return true;
}

bool AlphaComponent(const std::string& t, std::uint8_t& alpha) {
  double a;
  if (!t.empty() && t.back() == '%') {
    if (!ColorComponent(t, 255, a)) return false;
  } else {
    if (!ColorComponent(t, 1, a)) return false;
    a *= 255;
  }
  alpha = static_cast<std::uint8_t>(std::lround(a));
  return true;
}

bool ParseHue(const std::string& t, double& degrees) {
  if (t.empty() || t[0] == 'i' || t[0] == 'n') return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || !std::isfinite(v) || std::fabs(v) > 1e9) return false;
  std::string_view unit = end;
  if (unit == "turn") v *= 360;
  else if (unit == "rad") v *= 180 / 3.14159265358979323846;
  else if (unit == "grad") v *= 0.9;
  else if (!unit.empty() && unit != "deg") return false;
  degrees = std::fmod(std::fmod(v, 360) + 360, 360);
  return true;
}

TColor HslToRgb(double h, double s, double l) {
  auto channel = [&](double n) {
    const double k = std::fmod(n + h / 30, 12);
    const double a = s * std::min(l, 1 - l);
    return static_cast<int>(std::lround(255 * (l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0})))));
  };
  return MakeRgb(channel(0), channel(8), channel(4));
}

}  // namespace

namespace {
// The value of a colour name (in lower case), from a table of the names made once: a sheet names
// the same few colours over and over, and the general reading changes the text's case by the
// system's rules every time.
bool NamedColorValue(const std::string& text, TColor& value) {
  static const std::unordered_map<std::string, TColor> names = [] {
    std::unordered_map<std::string, TColor> m;
    for (const TkqColorRec& r : NamedColorTable()) {
      const std::string name = LowerCase(r.Name);
      if (IsNamedColor(name)) m.emplace(name, CssTextToColor(name));
    }
    return m;
  }();
  auto it = names.find(text);
  if (it == names.end()) return false;
  value = it->second;
  return true;
}
}  // namespace

bool ParseColor(const std::string& textIn, TStyleColor& color) {
  std::string trimmed, lowered;
  const std::string& text = Lowered(Trimmed(textIn, trimmed), lowered);
  if (text.empty()) return false;
  TStyleColor c;
  if (SameChars(text, "transparent")) {
    c.Alpha = 0;
  } else if (SameChars(text, "currentcolor")) {
    c.Current = true;
  } else if (text[0] == '#') {
    const std::string hex = text.substr(1);
    const size_t n = hex.size();
    if ((n != 3 && n != 4 && n != 6 && n != 8) ||
        !std::all_of(hex.begin(), hex.end(), [](char ch) { return HexDigit(ch) >= 0; }))
      return false;
    int v[4] = {0, 0, 0, 255};
    const bool shortForm = n <= 4;
    for (size_t i = 0; i < (shortForm ? n : n / 2); ++i)
      v[i] = shortForm ? HexDigit(hex[i]) * 17 : HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]);
    c.Color = MakeRgb(v[0], v[1], v[2]);
    c.Alpha = static_cast<std::uint8_t>(v[3]);
  } else if (size_t open = text.find('('); open != std::string::npos) {
    const std::string_view fn = std::string_view(text).substr(0, open);
    if (text.back() != ')') return false;
    std::vector<std::string> args;
    bool hasAlpha;
    if (!ColorArguments(std::string_view(text).substr(open + 1, text.size() - open - 2), args, hasAlpha)) return false;
    if (hasAlpha && !AlphaComponent(args[3], c.Alpha)) return false;
    if (SameChars(fn, "rgb") || SameChars(fn, "rgba")) {
      double v[3];
      for (int i = 0; i < 3; ++i)
        if (!ColorComponent(args[i], 255, v[i])) return false;
      c.Color = MakeRgb(static_cast<int>(std::lround(v[0])), static_cast<int>(std::lround(v[1])),
                        static_cast<int>(std::lround(v[2])));
    } else if (SameChars(fn, "hsl") || SameChars(fn, "hsla")) {
      double h, s, l;
      // Saturation and lightness are percentages (a plain number counts as one).
      auto fraction = [](const std::string& t, double& out) {
        if (!ColorComponent(t.back() == '%' ? t : t + "%", 1, out)) return false;
        return true;
      };
      if (!ParseHue(args[0], h) || !fraction(args[1], s) || !fraction(args[2], l)) return false;
      c.Color = HslToRgb(h, s, l);
    } else {
      return false;
    }
  } else if (TColor named; NamedColorValue(text, named)) {
    c.Color = named;
  } else if (IsSystemColor(text)) {
    c.Color = CssTextToColor(text);
  } else {
    return false;
  }
  color = c;
  return true;
}

bool ParseColor(const std::string& text, TColor& color) {
  TStyleColor c;
  if (!ParseColor(text, c) || c.Current) return false;
  color = c.Alpha == 0 ? clNone : c.Color;
  return true;
}

TColor BlendColor(TColor fore, TColor back, int alpha) {
  if (alpha >= 255 || back == clNone) return fore;
  fore = ResolveSysColor(fore);
  back = ResolveSysColor(back);
  auto mix = [&](int shift) {
    const int f = (fore >> shift) & 0xFF, b = (back >> shift) & 0xFF;
    return (f * alpha + b * (255 - alpha) + 127) / 255;
  };
  return MakeRgb(mix(0), mix(8), mix(16));
}

void ResolveColors(TComputedStyle& s, const TComputedStyle& parent) {
  s.Behind = parent.Background != clNone ? parent.Background : parent.Behind;
  if (s.Background != clNone && s.BackgroundAlpha < 255)
    s.Background = s.BackgroundAlpha == 0 ? clNone : BlendColor(s.Background, s.Behind, s.BackgroundAlpha);
  const TColor ground = s.Background != clNone ? s.Background : s.Behind;
  if (s.ColorAlpha < 255) s.Color = BlendColor(s.Color, ground, s.ColorAlpha);
  if (s.BackgroundIsColor) s.Background = s.Color;
  for (TBorderSide& b : s.Border) {
    if (b.Color == clNone) b.Color = s.Color;
    else if (b.ColorAlpha < 255) b.Color = BlendColor(b.Color, ground, b.ColorAlpha);
    b.ColorAlpha = 255;
  }
  s.ColorAlpha = s.BackgroundAlpha = 255;
  s.BackgroundIsColor = false;
}

bool ApplyDeclaration(TComputedStyle& style, const TComputedStyle& parent, const std::string& name,
                      const std::string& valueIn) {
  // The name and value are compared with SameChars: lengths first, then characters, without a call.
  const std::string_view n = name;
  std::string trimmed, lowered;
  const std::string& value = Trimmed(valueIn, trimmed);
  const float fs = style.Font.Size;
  auto isInherit = [&value] {
    static constexpr std::string_view kInherit = "inherit";
    if (value.size() != kInherit.size()) return false;
    for (size_t i = 0; i < kInherit.size(); ++i)
      if ((value[i] >= 'A' && value[i] <= 'Z' ? value[i] + 32 : value[i]) != kInherit[i]) return false;
    return true;
  };
  // The font and its family are read as written (family names keep their letter case); the other
  // values in lower case.
  if (!isInherit()) {
    if (SameChars(n, "font-family")) return ParseFontFamily(value, style.Font);
    if (SameChars(n, "font")) return ParseFontShorthand(value, style, parent);
  }
  const std::string& v = Lowered(value, lowered);
  const std::string_view vw = v;
  if (SameChars(vw, "inherit")) {
    if (SameChars(n, "color")) style.Color = parent.Color, style.ColorAlpha = 255;
    else if (SameChars(n, "background-color") || SameChars(n, "background"))
      style.Background = parent.Background, style.BackgroundAlpha = 255, style.BackgroundIsColor = false;
    else if (SameChars(n, "font-family")) style.Font.Families = parent.Font.Families, style.Font.Family = parent.Font.Family;
    else if (SameChars(n, "font-size")) style.Font.Size = parent.Font.Size;
    else if (SameChars(n, "font-weight")) style.Font.Weight = parent.Font.Weight;
    else if (SameChars(n, "font-style")) style.Font.Italic = parent.Font.Italic;
    else if (SameChars(n, "font")) style.Font = parent.Font;
    else if (SameChars(n, "text-align")) style.TextAlign = parent.TextAlign;
    else if (SameChars(n, "display")) style.Display = parent.Display;
    else if (SameChars(n, "width")) style.Width = parent.Width;
    else if (SameChars(n, "height")) style.Height = parent.Height;
    else if (SameChars(n, "white-space")) style.WhiteSpace = parent.WhiteSpace;
    else if (SameChars(n, "list-style-type")) style.ListStyle = parent.ListStyle;
    else if (SameChars(n, "line-height")) style.LineHeight = parent.LineHeight, style.LineHeightScale = parent.LineHeightScale;
    else return false;
    return true;
  }
  if (SameChars(n, "display")) {
    static const std::pair<const char*, TDisplay> kinds[] = {
        {"none", TDisplay::dNone},           {"inline", TDisplay::dInline},
        {"block", TDisplay::dBlock},         {"list-item", TDisplay::dListItem},
        {"table", TDisplay::dTable},         {"inline-table", TDisplay::dTable},
        {"table-row", TDisplay::dTableRow},  {"table-cell", TDisplay::dTableCell},
        {"inline-block", TDisplay::dInlineBlock}, {"run-in", TDisplay::dBlock},
        {"compact", TDisplay::dBlock},       {"table-row-group", TDisplay::dBlock},
        {"table-header-group", TDisplay::dBlock}, {"table-footer-group", TDisplay::dBlock}};
    for (const auto& k : kinds)
      if (SameChars(vw, k.first)) {
        style.Display = k.second;
        return true;
      }
    return false;
  }
  if (SameChars(n, "color")) {
    TStyleColor c;
    if (!ParseColor(v, c)) return false;
    style.Color = c.Current ? parent.Color : c.Color;
    style.ColorAlpha = c.Current ? 255 : c.Alpha;
    return true;
  }
  auto setBackground = [&style](const TStyleColor& c) {
    style.Background = c.Alpha == 0 && !c.Current ? clNone : c.Color;
    style.BackgroundAlpha = c.Current ? 255 : c.Alpha;
    style.BackgroundIsColor = c.Current;
  };
  if (SameChars(n, "background-color")) {
    TStyleColor c;
    if (!ParseColor(v, c)) return false;
    setBackground(c);
    return true;
  }
  if (SameChars(n, "background")) {
    // Only the colour of the shorthand is drawn; images and positions are left out.
    TStyleColor color;
    color.Alpha = 0;
    for (const std::string& t : Tokens(v)) {
      TStyleColor c;
      if (ParseColor(t, c)) color = c;
    }
    setBackground(color);
    return !v.empty();
  }
  if (SameChars(n, "font-family")) return ParseFontFamily(value, style.Font);
  if (SameChars(n, "font-size")) return ParseFontSize(v, parent.Font.Size, style.Font.Size);
  if (SameChars(n, "font-weight")) return ParseFontWeight(v, parent.Font.Weight, style.Font.Weight);
  if (SameChars(n, "font-style")) {
    if (SameChars(vw, "italic") || SameChars(vw, "oblique")) style.Font.Italic = true;
    else if (SameChars(vw, "normal")) style.Font.Italic = false;
    else return false;
    return true;
  }
  if (SameChars(n, "font-variant")) return SameChars(vw, "normal") || SameChars(vw, "small-caps");
  if (SameChars(n, "font")) return ParseFontShorthand(value, style, parent);
  if (SameChars(n, "text-align")) {
    if (SameChars(vw, "left")) style.TextAlign = TTextAlign::taLeft;
    else if (SameChars(vw, "right")) style.TextAlign = TTextAlign::taRight;
    else if (SameChars(vw, "center")) style.TextAlign = TTextAlign::taCenter;
    else if (SameChars(vw, "justify")) style.TextAlign = TTextAlign::taJustify;
    else return false;
    return true;
  }
  if (SameChars(n, "text-decoration")) {
    unsigned d = 0;
    for (const std::string& t : Tokens(v)) {
      if (t == "underline") d |= tdUnderline;
      else if (t == "overline") d |= tdOverline;
      else if (t == "line-through") d |= tdLineThrough;
      else if (t != "none" && t != "blink") return false;
    }
    // Decorations of the ancestors stay on the text: "none" cannot take them off.
    style.Decoration = parent.Decoration | d;
    return true;
  }
  if (SameChars(n, "text-transform")) {
    if (SameChars(vw, "none")) style.Transform = TTextTransform::ttNone;
    else if (SameChars(vw, "uppercase")) style.Transform = TTextTransform::ttUppercase;
    else if (SameChars(vw, "lowercase")) style.Transform = TTextTransform::ttLowercase;
    else if (SameChars(vw, "capitalize")) style.Transform = TTextTransform::ttCapitalize;
    else return false;
    return true;
  }
  if (SameChars(n, "line-height")) return ParseLineHeight(v, style);
  if (SameChars(n, "letter-spacing") || SameChars(n, "word-spacing")) {
    float& target = SameChars(n, "letter-spacing") ? style.LetterSpacing : style.WordSpacing;
    if (SameChars(vw, "normal")) {
      target = 0;
      return true;
    }
    TLength len;
    if (!ParseLength(v, fs, len, false) || len.IsAuto()) return false;
    target = len.Value;
    return true;
  }
  if (SameChars(n, "margin") || SameChars(n, "padding")) {
    const bool margin = SameChars(n, "margin");
    return FourSides(v, margin ? style.Margin : style.Padding, [&](const std::string& t, TLength& len) {
      return margin ? ParseMarginValue(t, fs, len, true) : ParseSize(t, fs, len) && !len.IsAuto();
    });
  }
  if (name.rfind("margin-", 0) == 0 || name.rfind("padding-", 0) == 0) {
    const bool margin = name[0] == 'm';
    int side = SideIndex(name.substr(margin ? 7 : 8));
    if (side < 0) return false;
    TLength len;
    if (margin ? !ParseMarginValue(v, fs, len, true) : !ParseSize(v, fs, len) || len.IsAuto()) return false;
    (margin ? style.Margin : style.Padding)[side] = len;
    return true;
  }
  if (SameChars(n, "border")) {
    TBorderSide side;
    if (!ParseBorderShorthand(v, fs, side)) return false;
    for (TBorderSide& b : style.Border) b = side;
    return true;
  }
  if (SameChars(n, "border-width")) {
    return FourSides(v, style.Border, [&](const std::string& t, TBorderSide& b) {
      TLength len;
      float w;
      if (BorderWidthKeyword(t, w)) {
      } else if (ParseSize(t, fs, len, false) && !len.IsAuto()) {
        w = len.Value;
      } else {
        return false;
      }
      b.Width = w;
      return true;
    }) || false;
  }
  if (SameChars(n, "border-style")) {
    TBorderStyle styles[4] = {};
    if (!FourSides(v, styles, [](const std::string& t, TBorderStyle& s) { return ParseBorderStyle(t, s); })) return false;
    for (int i = 0; i < 4; ++i) style.Border[i].Style = styles[i];
    return true;
  }
  if (SameChars(n, "border-color")) {
    TStyleColor colors[4] = {};
    if (!FourSides(v, colors, [](const std::string& t, TStyleColor& c) { return ParseColor(t, c); })) return false;
    for (int i = 0; i < 4; ++i) {
      style.Border[i].Color = colors[i].Current ? clNone : colors[i].Color;
      style.Border[i].ColorAlpha = colors[i].Current ? 255 : colors[i].Alpha;
    }
    return true;
  }
  if (name.rfind("border-", 0) == 0) {
    std::string rest = name.substr(7);
    size_t dash = rest.find('-');
    int side = SideIndex(rest.substr(0, dash));
    if (side < 0) return false;
    TBorderSide& b = style.Border[side];
    if (dash == std::string::npos) {
      // The side's shorthand keeps nothing of what was set before.
      return ParseBorderShorthand(v, fs, b);
    }
    std::string part = rest.substr(dash + 1);
    if (part == "width") {
      TLength len;
      if (BorderWidthKeyword(v, b.Width)) return true;
      if (!ParseSize(v, fs, len, false) || len.IsAuto()) return false;
      b.Width = len.Value;
      return true;
    }
    if (part == "style") return ParseBorderStyle(v, b.Style);
    if (part == "color") {
      TStyleColor c;
      if (!ParseColor(v, c)) return false;
      b.Color = c.Current ? clNone : c.Color;
      b.ColorAlpha = c.Current ? 255 : c.Alpha;
      return true;
    }
    return false;
  }
  if (SameChars(n, "width") || SameChars(n, "height")) {
    TLength len;
    if (!ParseSize(v, fs, len)) return false;
    (SameChars(n, "width") ? style.Width : style.Height) = len;
    return true;
  }
  if (SameChars(n, "list-style-type")) {
    bool ok;
    TListStyle s = ListStyleFromKeyword(v, ok);
    if (ok) style.ListStyle = s;
    return ok;
  }
  if (SameChars(n, "list-style")) {
    bool any = false;
    for (const std::string& t : Tokens(v)) {
      bool ok;
      TListStyle s = ListStyleFromKeyword(t, ok);
      if (ok) {
        style.ListStyle = s;
        any = true;
      }
    }
    return any;
  }
  if (SameChars(n, "white-space")) {
    if (SameChars(vw, "normal") || SameChars(vw, "pre-line")) style.WhiteSpace = TWhiteSpace::wsNormal;
    else if (SameChars(vw, "pre") || SameChars(vw, "pre-wrap")) style.WhiteSpace = TWhiteSpace::wsPre;
    else if (SameChars(vw, "nowrap")) style.WhiteSpace = TWhiteSpace::wsNowrap;
    else return false;
    return true;
  }
  return false;
}

// ---- Custom properties and var() ----

bool IsKnownProperty(std::string_view name) {
  static const std::unordered_map<std::string_view, bool> names = [] {
    static std::deque<std::string> made;  // the texts of the side names below
    std::unordered_map<std::string_view, bool> m;
    for (const char* n : {"display", "color", "background-color", "background", "font-family", "font-size",
                          "font-weight", "font-style", "font-variant", "font", "text-align", "text-decoration",
                          "text-transform", "line-height", "letter-spacing", "word-spacing", "margin", "padding",
                          "border", "border-width", "border-style", "border-color", "width", "height",
                          "list-style-type", "list-style", "white-space"})
      m.emplace(n, true);
    for (const char* side : {"top", "right", "bottom", "left"}) {
      for (const char* prefix : {"margin-", "padding-", "border-"}) m.emplace(made.emplace_back(std::string(prefix) + side), true);
      for (const char* part : {"-width", "-style", "-color"})
        m.emplace(made.emplace_back(std::string("border-") + side + part), true);
    }
    return m;
  }();
  return names.count(name) != 0;
}

namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether "var(" starts at i (any case, not the end of a longer name).
bool VarAt(std::string_view text, size_t i) {
  return i + 4 <= text.size() && (text[i] | 0x20) == 'v' && (text[i + 1] | 0x20) == 'a' &&
         (text[i + 2] | 0x20) == 'r' && text[i + 3] == '(' && (i == 0 || !IsNameChar(text[i - 1]));
}

// The end of a quoted text starting at i (the index after its closing quote, or the text's end).
size_t QuotedEnd(std::string_view text, size_t i) {
  const char quote = text[i];
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == quote) return i + 1;
  }
  return text.size();
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsStyleSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsStyleSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsCustomName(std::string_view name) { return name.size() >= 2 && name[0] == '-' && name[1] == '-'; }

// How deep var() references may nest, through custom properties and fallbacks together, and how much
// text the references of one element may produce: a sheet with a long chain of references or one that
// doubles a value at every step is cut short there, as invalid, instead of exhausting stack or memory.
constexpr int kVarDepthLimit = 64;
constexpr size_t kVarBudget = 256 * 1024;
// The most tables of custom properties a lookup goes through (see TCustomProperties).
constexpr int kCustomLayers = 8;

}  // namespace

bool HasVarReference(std::string_view value) {
  for (size_t p = value.find('('); p != std::string_view::npos; p = value.find('(', p + 1))
    if (p >= 3 && VarAt(value, p - 3)) return true;
  return false;
}

bool SubstituteVars(std::string_view text, std::string& out, int depth, size_t& budget, const TVarLookup& lookup) {
  if (depth > kVarDepthLimit) return false;
  auto append = [&](std::string_view part) {
    if (part.size() > budget) return false;
    budget -= part.size();
    out.append(part);
    return true;
  };
  size_t copied = 0;  // text before this is in out
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = QuotedEnd(text, i);
      continue;
    }
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (!VarAt(text, i)) {
      ++i;
      continue;
    }
    if (!append(text.substr(copied, i - copied))) return false;
    // The reference's end (an unclosed one ends with the value) and its first comma.
    size_t k = i + 4, comma = std::string_view::npos;
    int nesting = 1;
    while (k < text.size()) {
      const char d = text[k];
      if (d == '"' || d == '\'') {
        k = QuotedEnd(text, k);
        continue;
      }
      if (d == '\\') k += 1;
      else if (d == '(') ++nesting;
      else if (d == ')' && --nesting == 0) break;
      else if (d == ',' && nesting == 1 && comma == std::string_view::npos) comma = k;
      ++k;
    }
    const size_t close = std::min(k, text.size());
    const std::string_view name = TrimView(text.substr(i + 4, (comma == std::string_view::npos ? close : comma) - i - 4));
    if (!IsCustomName(name) || std::any_of(name.begin(), name.end(), IsStyleSpace)) return false;
    std::shared_ptr<const std::string> value;
    if (lookup(name, depth + 1, value) && value) {
      if (!append(*value)) return false;
    } else if (comma != std::string_view::npos) {
      if (!SubstituteVars(TrimView(text.substr(comma + 1, close - comma - 1)), out, depth + 1, budget, lookup))
        return false;
    } else {
      return false;
    }
    i = copied = std::min(close + 1, text.size());
  }
  return append(text.substr(copied));
}

TCustomProperties::TValue TCustomProperties::Find(std::string_view name) const {
  for (const TCustomProperties* t = this; t; t = t->Inherited.get())
    if (auto it = t->Own.find(name); it != t->Own.end()) return it->second;
  return nullptr;
}

const std::string* CustomPropertyValue(const TComputedStyle& style, std::string_view name) {
  return style.Custom ? style.Custom->Find(name).get() : nullptr;
}

namespace {

// A property whose value turned out invalid once its var() references were replaced is as if not
// set: an inherited property takes the parent's value, another its initial value.
void UnsetProperty(TComputedStyle& s, const TComputedStyle& parent, const std::string& name) {
  static const TComputedStyle initial;
  const std::string_view n = name;
  auto lineHeight = [&] {
    s.LineHeightScale = parent.LineHeightScale;
    s.LineHeight = parent.LineHeightScale > 0 ? 0 : parent.LineHeight;
  };
  if (n == "display") s.Display = initial.Display;
  else if (n == "color") s.Color = parent.Color, s.ColorAlpha = 255;
  else if (n == "background" || n == "background-color")
    s.Background = initial.Background, s.BackgroundAlpha = 255, s.BackgroundIsColor = false;
  else if (n == "font-family") s.Font.Families = parent.Font.Families, s.Font.Family = parent.Font.Family;
  else if (n == "font-size") s.Font.Size = parent.Font.Size;
  else if (n == "font-weight") s.Font.Weight = parent.Font.Weight;
  else if (n == "font-style") s.Font.Italic = parent.Font.Italic;
  else if (n == "font") s.Font = parent.Font, lineHeight();
  else if (n == "line-height") lineHeight();
  else if (n == "text-align") s.TextAlign = parent.TextAlign;
  else if (n == "text-decoration") s.Decoration = parent.Decoration;
  else if (n == "text-transform") s.Transform = parent.Transform;
  else if (n == "letter-spacing") s.LetterSpacing = parent.LetterSpacing;
  else if (n == "word-spacing") s.WordSpacing = parent.WordSpacing;
  else if (n == "list-style" || n == "list-style-type") s.ListStyle = parent.ListStyle;
  else if (n == "white-space") s.WhiteSpace = parent.WhiteSpace;
  else if (n == "width") s.Width = initial.Width;
  else if (n == "height") s.Height = initial.Height;
  else if (n == "margin") std::copy(std::begin(initial.Margin), std::end(initial.Margin), s.Margin);
  else if (n == "padding") std::copy(std::begin(initial.Padding), std::end(initial.Padding), s.Padding);
  else if (n == "border") std::copy(std::begin(initial.Border), std::end(initial.Border), s.Border);
  else if (n == "border-width") for (int i = 0; i < 4; ++i) s.Border[i].Width = initial.Border[i].Width;
  else if (n == "border-style") for (int i = 0; i < 4; ++i) s.Border[i].Style = initial.Border[i].Style;
  else if (n == "border-color") for (int i = 0; i < 4; ++i) s.Border[i].Color = initial.Border[i].Color, s.Border[i].ColorAlpha = 255;
  else if (n.rfind("margin-", 0) == 0 || n.rfind("padding-", 0) == 0) {
    const bool margin = n[0] == 'm';
    if (int side = SideIndex(name.substr(margin ? 7 : 8)); side >= 0)
      (margin ? s.Margin : s.Padding)[side] = (margin ? initial.Margin : initial.Padding)[side];
  } else if (n.rfind("border-", 0) == 0) {
    const std::string rest = name.substr(7);
    const size_t dash = rest.find('-');
    const int side = SideIndex(rest.substr(0, dash));
    if (side < 0) return;
    TBorderSide& b = s.Border[side];
    const TBorderSide& i = initial.Border[side];
    const std::string part = dash == std::string::npos ? std::string() : rest.substr(dash + 1);
    if (part.empty()) b = i;
    else if (part == "width") b.Width = i.Width;
    else if (part == "style") b.Style = i.Style;
    else if (part == "color") b.Color = i.Color, b.ColorAlpha = 255;
  }
}

// The custom properties of one element: those it declares (the cascade's winners, raw) resolved
// against each other and the inherited ones. A property in a cycle of references, or referring to
// one that has no value and giving no fallback, has no value.
class TCustomResolver {
public:
  struct TDeclared {
    std::string_view Name;
    std::shared_ptr<const std::string> Raw;
  };
  TCustomResolver(std::shared_ptr<const TCustomProperties> inherited, std::vector<TDeclared>& declared, size_t& budget)
      : inherited_(std::move(inherited)), declared_(declared), budget_(budget), state_(declared.size()) {
    for (size_t k = 0; k < declared_.size(); ++k) index_[declared_[k].Name] = k;
  }

  std::shared_ptr<const TCustomProperties> Resolve() {
    for (size_t k = 0; k < declared_.size(); ++k) ResolveOne(k, 0);
    auto props = std::make_shared<TCustomProperties>();
    props->Own.reserve(declared_.size());
    for (size_t k = 0; k < declared_.size(); ++k) props->Own.emplace(declared_[k].Name, state_[k].Value);
    if (inherited_ && inherited_->Layers < kCustomLayers) {
      props->Inherited = inherited_;
      props->Layers = inherited_->Layers + 1;
    } else if (inherited_) {
      // A long chain of tables (nested elements each declaring some) is made one again, so that a
      // lookup stays short.
      for (const TCustomProperties* t = inherited_.get(); t; t = t->Inherited.get())
        for (const auto& [name, value] : t->Own) props->Own.emplace(name, value);  // the nearest stays
    }
    return props;
  }

private:
  enum class TStep { Pending, Active, Done };
  struct TState {
    TStep Step = TStep::Pending;
    bool Cyclic = false;
    std::shared_ptr<const std::string> Value;
  };

  std::shared_ptr<const std::string> Inherited(std::string_view name) const {
    return inherited_ ? inherited_->Find(name) : nullptr;
  }

  bool Lookup(std::string_view name, int depth, std::shared_ptr<const std::string>& value) {
    auto it = index_.find(name);
    value = it != index_.end() ? ResolveOne(it->second, depth) : Inherited(name);
    return value != nullptr;
  }

  std::shared_ptr<const std::string> ResolveOne(size_t k, int depth) {
    TState& st = state_[k];
    if (st.Step == TStep::Done) return st.Value;
    if (st.Step == TStep::Active) {
      // A cycle: every property on it from this one up has no value, fallbacks or not.
      auto from = std::find(active_.begin(), active_.end(), k);
      for (auto a = from; a != active_.end(); ++a) state_[*a].Cyclic = true;
      return nullptr;
    }
    if (depth > kVarDepthLimit) return nullptr;  // left pending: a shallower start may still reach it
    const std::string& raw = *declared_[k].Raw;
    const std::string keyword = raw.size() <= 7 ? LowerCase(raw) : std::string();
    if (keyword == "inherit" || keyword == "unset") {
      st.Value = Inherited(declared_[k].Name);
    } else if (keyword == "initial") {
      st.Value = nullptr;
    } else if (!HasVarReference(raw)) {
      st.Value = declared_[k].Raw;
    } else {
      st.Step = TStep::Active;
      active_.push_back(k);
      std::string out;
      const bool ok = SubstituteVars(raw, out, depth, budget_,
                                     [this](std::string_view name, int d, std::shared_ptr<const std::string>& v) {
                                       return Lookup(name, d, v);
                                     });
      active_.pop_back();
      if (ok && !st.Cyclic) st.Value = std::make_shared<const std::string>(Trim(out));
    }
    st.Step = TStep::Done;
    return st.Value;
  }

  std::shared_ptr<const TCustomProperties> inherited_;
  std::vector<TDeclared>& declared_;
  size_t& budget_;
  std::vector<TState> state_;
  std::unordered_map<std::string_view, size_t> index_;
  std::vector<size_t> active_;
};

}  // namespace

// ---- Property numbers ----

namespace {
std::unordered_map<std::string, int>& PropertyIds() {
  static std::unordered_map<std::string, int> ids;
  return ids;
}
}  // namespace

int PropertyId(const std::string& name) {
  auto& ids = PropertyIds();
  auto it = ids.find(name);
  if (it != ids.end()) return it->second;
  // Only names the engine understood get here (see AddSheet), so the table stays small.
  int id = static_cast<int>(ids.size());
  ids.emplace(name, id);
  return id;
}

int PropertyCount() { return static_cast<int>(PropertyIds().size()); }

// ---- Selectors ----

namespace {
// The most :is() and :where() lists a selector nests: one nested deeper is not read (a sheet of a
// few KB would otherwise read, copy and match one level inside another until the stack ran out).
constexpr int kDeepestSelectorList = 16;
// The most compound selectors the matching of a selector goes through at once: its own and, in the
// part that holds the deepest of them, those of a member of each list nested there. Matching recurses
// once a compound, so a longer selector is not read ("a ~ a ~ a ..." thousands of times over a page
// of as many siblings ran the stack out).
constexpr size_t kLongestSelector = 256;
// reach: how many compounds its matching goes through at most.
bool ParseSelectorIn(const std::string& textIn, std::vector<TSelectorPart>& parts, int& specificity, int lists,
                     size_t& reach);
std::vector<std::string> AncestorRequirements(const std::vector<TSelectorPart>& parts);
}  // namespace

bool ParseSelector(const std::string& text, std::vector<TSelectorPart>& parts, int& specificity) {
  size_t reach = 0;
  return ParseSelectorIn(text, parts, specificity, 0, reach);
}

namespace {
bool ParseSelectorIn(const std::string& textIn, std::vector<TSelectorPart>& parts, int& specificity, int lists,
                     size_t& reach) {
  parts.clear();
  specificity = 0;
  size_t deepestList = 0;  // the most compounds a member of a list in it goes through
  const std::string text = Trim(textIn);
  if (text.empty()) return false;
  size_t i = 0;
  const size_t n = text.size();
  char combinator = 0;
  while (i < n) {
    TSelectorPart part;
    part.Combinator = parts.empty() ? 0 : combinator;
    auto identEnd = [&](size_t from) {
      size_t e = from;
      while (e < n && (std::isalnum(static_cast<unsigned char>(text[e])) || text[e] == '-' || text[e] == '_' ||
                       text[e] == '\\' || static_cast<unsigned char>(text[e]) >= 0x80))
        e += text[e] == '\\' && e + 1 < n ? 2 : 1;
      return e;
    };
    bool any = false;
    if (text[i] == '*') {
      part.Type = "*";
      ++i;
      any = true;
    } else if (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_') {
      size_t e = identEnd(i);
      part.Type = LowerCase(text.substr(i, e - i));
      i = e;
      specificity += 1;
      any = true;
    }
    while (i < n && (text[i] == '.' || text[i] == '#' || text[i] == ':' || text[i] == '[')) {
      char kind = text[i];
      if (kind == '[') {
        size_t close = text.find(']', i);
        if (close == std::string::npos) return false;
        part.Never = true;  // attribute tests: not drawn by this engine
        specificity += 100;
        i = close + 1;
        any = true;
        continue;
      }
      bool element = kind == ':' && i + 1 < n && text[i + 1] == ':';
      size_t from = i + (element ? 2 : 1);
      size_t e = identEnd(from);
      if (e == from) return false;
      std::string name = text.substr(from, e - from);
      i = e;
      if (i < n && text[i] == '(') {  // :lang(en) and the like
        const size_t close = SelectorPartEnd(text, i);
        if (text[close - 1] != ')') return false;
        if (const std::string pseudo = LowerCase(name); kind == ':' && !element && (pseudo == "is" || pseudo == "where")) {
          // A list of selectors, combinators in them too; a member not read matches nothing.
          // :is() weighs as its weightiest member, :where() nothing.
          if (lists >= kDeepestSelectorList) return false;
          const std::string inner = text.substr(i + 1, close - i - 2);
          TSelectorList list;
          int weightiest = 0;
          for (size_t from = 0;;) {
            const size_t comma = FindInSelector(inner, ",", from);
            TComplexSelector member;
            int weight = 0;
            size_t memberReach = 0;
            if (ParseSelectorIn(inner.substr(from, comma == std::string::npos ? std::string::npos : comma - from), member, weight,
                                lists + 1, memberReach)) {
              deepestList = std::max(deepestList, memberReach);
              list.Complex = list.Complex || member.size() > 1 ||
                             std::any_of(member.front().AnyOf.begin(), member.front().AnyOf.end(),
                                         [](const TSelectorList& nested) { return nested.Complex; });
              list.Needs.push_back(AncestorRequirements(member));
              list.Members.push_back(std::move(member));
              weightiest = std::max(weightiest, weight);
            }
            if (comma == std::string::npos) break;
            from = comma + 1;
          }
          if (list.Members.empty()) part.Never = true;
          else part.AnyOf.push_back(std::move(list));
          if (pseudo == "is") specificity += weightiest;
          i = close;
          any = true;
          continue;
        }
        i = close;
        part.Never = true;
      }
      any = true;
      if (kind == '.') {
        part.Classes.push_back(std::move(name));
        specificity += 100;
      } else if (kind == '#') {
        part.Id = std::move(name);
        specificity += 10000;
      } else {
        std::string pseudo = LowerCase(name);
        if (element || pseudo == "first-line" || pseudo == "first-letter" || pseudo == "before" || pseudo == "after") {
          part.Never = true;
          specificity += 1;
        } else {
          specificity += 100;
          if (pseudo == "link") part.Link = true;
          else if (pseudo == "visited") part.Visited = true;
          else if (pseudo == "first-child") part.FirstChild = true;
          else if (pseudo == "root") part.Root = true;
          else part.Never = true;  // :hover, :active, :focus: no pointer in a preview
        }
      }
    }
    if (!any) return false;
    parts.push_back(std::move(part));
    if (parts.size() + deepestList > kLongestSelector) return false;
    // The combinator to the next part.
    bool blank = false;
    while (i < n && IsStyleSpace(text[i])) {
      ++i;
      blank = true;
    }
    if (i >= n) break;
    if (text[i] == '>' || text[i] == '+' || text[i] == '~') {
      combinator = text[i++];
      while (i < n && IsStyleSpace(text[i])) ++i;
      if (i >= n) return false;
    } else if (blank) {
      combinator = ' ';
    } else {
      return false;  // "||" and anything else
    }
  }
  reach = parts.size() + deepestList;
  return !parts.empty();
}

// How a selector's parts from one on fail: at this element only; also at every earlier sibling of it
// (a later-sibling combinator that found none, or a part before it that fails so); or also at every
// element whose ancestors are all ancestors of this one (a descendant combinator that found no
// ancestor up to the root), its own ancestors and their siblings among them. A part that fails so is
// not tried again at each of those: a long selector of descendants on a deep page would be tried
// along every path up from each element, "x ~ p ~ p ~ p" at every choice of earlier siblings.
enum class TPartsMatch { Match, FailsHere, FailsEarlier, FailsAbove };

TPartsMatch MatchFrom(const TComplexSelector& parts, size_t index, const THtmlNode& e, TSelectorMemo& memo);

// Whether the element matches a member of the list; when none does, how the members fail between
// them: where each of them fails, the list does. A complex list's answer is kept in the memo.
TPartsMatch ListMatch(const TSelectorList& list, const THtmlNode& e, TSelectorMemo& memo) {
  auto match = [&] {
    TPartsMatch weakest = TPartsMatch::FailsAbove;
    for (size_t k = 0; k < list.Members.size(); ++k) {
      // Without the ancestors it needs, a member fails wherever the list is tried for this element.
      if (memo.Ancestors && !std::all_of(list.Needs[k].begin(), list.Needs[k].end(),
                                         [&](const std::string& f) { return memo.Ancestors->count(f) > 0; }))
        continue;
      const TComplexSelector& member = list.Members[k];
      const TPartsMatch m = MatchFrom(member, member.size() - 1, e, memo);
      if (m == TPartsMatch::Match) return m;
      weakest = std::min(weakest, m);
    }
    return weakest;
  };
  if (!list.Complex) return match();
  const std::pair<const TSelectorList*, const THtmlNode*> key(&list, &e);
  if (auto known = memo.Known.find(key); known != memo.Known.end()) return static_cast<TPartsMatch>(known->second);
  // Not held across the matching: the lists inside it add to the memo.
  const TPartsMatch m = match();
  memo.Known.emplace(key, static_cast<char>(m));
  return m;
}

// Whether the element matches one part; when it does not, how far the failure goes (FailsHere, or
// what one of its lists gives).
TPartsMatch PartMatch(const TSelectorPart& part, const THtmlNode& e, TSelectorMemo& memo) {
  constexpr TPartsMatch fails = TPartsMatch::FailsHere;
  if (part.Never) return fails;
  if (!part.Type.empty() && !SameChars(part.Type, "*") && part.Type != e.Tag()) return fails;
  if (!part.Id.empty()) {
    const std::string* id = e.FindAttribute("id");
    if (!id || *id != part.Id) return fails;
  }
  for (const std::string& c : part.Classes)
    if (!e.HasClass(c)) return fails;
  if (part.Link && !(SameChars(e.Tag(), "a") && e.HasAttribute("href"))) return fails;
  if (part.Visited) return fails;  // a preview has no history
  if (part.FirstChild && e.PreviousElement()) return fails;
  if (part.Root && e.Parent() && e.Parent()->IsElement()) return fails;
  for (const TSelectorList& list : part.AnyOf)
    if (const TPartsMatch m = ListMatch(list, e, memo); m != TPartsMatch::Match) return m;
  return TPartsMatch::Match;
}

TPartsMatch MatchFrom(const TComplexSelector& parts, size_t index, const THtmlNode& e, TSelectorMemo& memo) {
  if (const TPartsMatch m = PartMatch(parts[index], e, memo); m != TPartsMatch::Match || index == 0) return m;
  switch (parts[index].Combinator) {
    case '>': {
      const THtmlNode* p = e.Parent();
      return p && p->IsElement() ? MatchFrom(parts, index - 1, *p, memo) : TPartsMatch::FailsAbove;
    }
    case '+': {
      const THtmlNode* prev = e.PreviousElement();
      return prev ? MatchFrom(parts, index - 1, *prev, memo) : TPartsMatch::FailsHere;
    }
    case '~':
      for (const THtmlNode* prev = e.PreviousElement(); prev; prev = prev->PreviousElement())
        if (const TPartsMatch m = MatchFrom(parts, index - 1, *prev, memo); m != TPartsMatch::FailsHere) return m;
      return TPartsMatch::FailsEarlier;
    default:
      for (const THtmlNode* p = e.Parent(); p && p->IsElement(); p = p->Parent())
        if (const TPartsMatch m = MatchFrom(parts, index - 1, *p, memo); m == TPartsMatch::Match || m == TPartsMatch::FailsAbove)
          return m;
      return TPartsMatch::FailsAbove;
  }
}

}  // namespace

bool SelectorMatches(const std::vector<TSelectorPart>& parts, const THtmlNode& element, TSelectorMemo& memo) {
  return !parts.empty() && element.IsElement() && MatchFrom(parts, parts.size() - 1, element, memo) == TPartsMatch::Match;
}

bool SelectorMatches(const std::vector<TSelectorPart>& parts, const THtmlNode& element) {
  TSelectorMemo memo;
  return SelectorMatches(parts, element, memo);
}

// ---- Sheets ----

TStyleSheetSet::TStyleSheetSet() { AddSheet(kUserAgentSheet, true); }

void TStyleSheetSet::LimitTo(const THtmlDocument& document) {
  auto features = std::make_unique<TDocumentFeatures>();
  // Depth first without recursion: a page of any depth.
  std::vector<const THtmlNode*> pending{&document.Root()};
  while (!pending.empty()) {
    const THtmlNode* n = pending.back();
    pending.pop_back();
    if (n->IsElement()) {
      features->Tags.insert(n->Tag());
      if (n->HasAttribute("id")) features->Ids.insert(n->Attribute("id"));
      for (std::string& c : n->Classes()) features->Classes.insert(std::move(c));
    }
    for (const auto& child : n->Children()) pending.push_back(child.get());
  }
  limit_ = std::move(features);
}

bool TStyleSheetSet::MayMatch(const std::vector<TSelectorPart>& parts) const {
  if (!limit_) return true;
  // Each part must match some element (PartMatches): one that asks for what no element has, or
  // that never matches, leaves the rule without a match.
  for (const TSelectorPart& p : parts) {
    if (p.Never) return false;
    if (!p.Type.empty() && !SameChars(p.Type, "*") && !limit_->Tags.count(p.Type)) return false;
    if (!p.Id.empty() && !limit_->Ids.count(p.Id)) return false;
    for (const std::string& c : p.Classes)
      if (!limit_->Classes.count(c)) return false;
  }
  return true;
}

namespace {

// What makes two rules match the same elements with the same weight: their selector parts, the
// conditions of their @media blocks (the same queries in the same blocks around them) and whose
// sheet they are in.
void AppendPartKey(const TSelectorPart& p, std::string& key) {
  key += '\x1f';
  key += p.Combinator ? p.Combinator : '0';
  key += p.Type;
  key += '\x1e';
  key += p.Id;
  for (const std::string& c : p.Classes) {
    key += '\x1d';
    key += c;
  }
  key += '\x1c';
  key += static_cast<char>('0' + (p.Link ? 1 : 0) + (p.Visited ? 2 : 0) + (p.FirstChild ? 4 : 0) + (p.Root ? 8 : 0) +
                           (p.Never ? 16 : 0));
  for (const TSelectorList& list : p.AnyOf) {
    key += '\x1b';
    for (const TComplexSelector& member : list.Members) {
      for (const TSelectorPart& part : member) AppendPartKey(part, key);
      key += '\x19';
    }
    key += '\x1a';
  }
}

void ShadowKey(const TStyleRule& rule, int mediaConditions, std::string& key) {
  key.assign(std::to_string(mediaConditions));
  key += rule.UserAgent ? 'u' : 'p';
  // A later rule of another layer may be the weaker.
  key += std::to_string(rule.Layer);
  key += 'l';
  // The same parts may weigh differently (":is(#a)" and ":where(#a)").
  key += std::to_string(rule.Specificity);
  for (const TSelectorPart& p : rule.Parts) AppendPartKey(p, key);
}

// Whether the later of two rules of one key declares every property the earlier one does, each as
// important or not as there: then the earlier one never wins a property (the cascade takes the
// later of equal weight), nor a custom property.
bool Shadows(const TStyleRule& later, const TStyleRule& earlier) {
  std::vector<std::pair<int, bool>> declared;
  declared.reserve(later.PropertyIds.size());
  for (size_t k = 0; k < later.PropertyIds.size(); ++k) declared.emplace_back(later.PropertyIds[k], later.Important[k]);
  std::sort(declared.begin(), declared.end());
  for (size_t k = 0; k < earlier.PropertyIds.size(); ++k)
    if (earlier.PropertyIds[k] >= 0 &&
        !std::binary_search(declared.begin(), declared.end(), std::make_pair(earlier.PropertyIds[k], bool(earlier.Important[k]))))
      return false;
  if (!earlier.Custom || earlier.Custom->empty()) return true;
  if (!later.Custom) return false;
  for (const TStyleRule::TCustomDeclaration& d : *earlier.Custom)
    if (std::none_of(later.Custom->begin(), later.Custom->end(), [&](const TStyleRule::TCustomDeclaration& e) {
          return e.Name == d.Name && e.Important == d.Important;
        }))
      return false;
  return true;
}

// Whether the engine reads what an @supports condition asks for ("(display: flex)", "not (...)",
// "(...) and (...)", "(...) or (...)", "selector(...)"): a declaration holds where the engine reads
// it, a selector where it reads the selector; what it cannot judge (another function, a condition
// it cannot read, one nested past a few levels) holds.
class TSupportsCondition {
public:
  explicit TSupportsCondition(std::string_view text) : text_(text) {}
  bool Holds() {
    const bool holds = Condition(0);
    Blanks();
    return pos_ < text_.size() ? true : holds;
  }

private:
  static constexpr int kDeepest = 16;
  void Blanks() {
    while (pos_ < text_.size() && IsStyleSpace(text_[pos_])) ++pos_;
  }
  // The keyword (lower case) at the reading place, followed by a blank or "(": read over it.
  bool Keyword(std::string_view word) {
    if (text_.size() - pos_ <= word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(text_[pos_ + i])) != word[i]) return false;
    const char after = text_[pos_ + word.size()];
    if (!IsStyleSpace(after) && after != '(') return false;
    pos_ += word.size();
    return true;
  }
  bool Condition(int depth) {
    Blanks();
    if (Keyword("not")) return !InParens(depth);
    bool holds = InParens(depth);
    for (;;) {
      Blanks();
      if (Keyword("and")) holds = InParens(depth) && holds;
      else if (Keyword("or")) holds = InParens(depth) || holds;
      else return holds;
    }
  }
  // "(condition)", "(declaration)" or "name(...)"; past its ")" afterwards.
  bool InParens(int depth) {
    Blanks();
    size_t open = pos_;
    while (open < text_.size() && text_[open] != '(' && !IsStyleSpace(text_[open])) ++open;
    if (open >= text_.size() || text_[open] != '(') {
      pos_ = text_.size();  // not a condition: judged as holding
      return true;
    }
    const size_t end = SelectorPartEnd(text_, open);
    const std::string_view function = text_.substr(pos_, open - pos_);
    const std::string_view inner = text_.substr(open + 1, end - open - (text_[end - 1] == ')' ? 2 : 1));
    pos_ = end;
    if (!function.empty()) {
      if (LowerCase(std::string(function)) != "selector") return true;
      std::vector<TSelectorPart> parts;
      int specificity = 0;
      return ParseSelector(Trim(std::string(inner)), parts, specificity);
    }
    const size_t colon = FindInSelector(inner, ":");
    size_t first = 0;
    while (first < inner.size() && IsStyleSpace(inner[first])) ++first;
    if (colon == std::string_view::npos || (first < inner.size() && inner[first] == '(')) {
      if (depth >= kDeepest) return true;
      TSupportsCondition nested(inner);
      return nested.Condition(depth + 1);
    }
    const std::string name = Trim(std::string(inner.substr(0, colon)));
    const std::string value = Trim(std::string(inner.substr(colon + 1)));
    if (IsCustomName(name)) return true;
    const std::string lower = LowerCase(name);
    if (HasVarReference(value)) return IsKnownProperty(lower);
    TComputedStyle probe, probeParent;
    return !value.empty() && ApplyDeclaration(probe, probeParent, lower, value);
  }
  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

int TStyleSheetSet::LayerNamed(int parent, const std::string& name) {
  // A layer without a name is a new one each time.
  if (!name.empty()) {
    auto [it, added] = layerIds_.try_emplace(std::to_string(parent) + '\0' + name, static_cast<int>(layers_.size()));
    if (!added) return it->second;
  }
  layers_.push_back({name, parent});
  return static_cast<int>(layers_.size()) - 1;
}

void TStyleSheetSet::AddSheet(const std::string& text, bool userAgent) { AddSheet(std::string(text), userAgent); }

void TStyleSheetSet::AddSheet(std::string&& text, bool userAgent) {
  std::string sheet = std::move(text);
  // HTML comment marks around a style element's contents are not part of the sheet.
  for (const char* mark : {"<!--", "-->"})
    for (size_t at = sheet.find(mark); at != std::string::npos; at = sheet.find(mark, at)) sheet.replace(at, std::strlen(mark), std::string(std::strlen(mark), ' '));
  // Limited to a document, a sheet keeps few of its rules: no room is taken for all of them.
  if (!limit_) rules_.reserve(rules_.size() + static_cast<size_t>(std::count(sheet.begin(), sheet.end(), '{')));
  // The @media blocks open at this point: the block the rules go into, and the ones around it.
  int media = -1;
  std::vector<int> outerMedia;
  int layer = -1;  // the layer open
  // Rules that a later one shadows are emptied as they are found and taken out at the end. The
  // conditions of this sheet's @media blocks are numbered by their queries and the blocks around.
  const size_t firstRule = rules_.size(), firstMedia = media_.size();
  constexpr size_t kKeptTried = 8;
  // The tables below gain an entry for most rules and lose none before the sheet is read: their
  // entries come from one arena let go at the end, not one by one from the heap.
  std::pmr::monotonic_buffer_resource arena;
  std::pmr::unordered_map<std::pmr::string, std::pmr::vector<size_t>, TCustomNameHash, std::equal_to<>> keptOfKey(&arena);
  std::unordered_map<std::string, int> conditionsOf;
  // Whether a declaration reads, tried on a probe style. A sheet repeats the same declarations many
  // times; each is tried once for as long as what it is read against is the same: its name and
  // value, the probe's font size (which the lengths in ems are of, and which font sizes change) and
  // the sizes rem, vw and vh are of. A repeat gives the probe the font size the first try left it.
  struct TProbed {
    bool Reads = false;
    float FontSize = 0;
  };
  std::pmr::unordered_map<std::pmr::string, TProbed, TCustomNameHash, std::equal_to<>> probed(&arena);
  std::string probeKey;
  auto Probe = [&](TComputedStyle& probe, const TComputedStyle& probeParent, const std::string& name, const std::string& value) {
    const TUnitBasis& basis = UnitBasis();
    probeKey.assign(name).append(1, '\0').append(value).append(1, '\0');
    for (float f : {probe.Font.Size, basis.RootFontSize, basis.ViewWidth, basis.ViewHeight})
      probeKey.append(reinterpret_cast<const char*>(&f), sizeof f);
    auto it = probed.find(std::string_view(probeKey));
    if (it == probed.end()) {
      it = probed.try_emplace(std::pmr::string(probeKey, &arena)).first;
      it->second.Reads = ApplyDeclaration(probe, probeParent, name, value);
      it->second.FontSize = probe.Font.Size;
    } else {
      probe.Font.Size = it->second.FontSize;
    }
    return it->second.Reads;
  };
  std::vector<int> conditions;  // of media_[firstMedia + k]
  size_t shadowed = 0;
  // Takes the shadowed rules out. Done as they grow many (a sheet that repeats its rules would
  // otherwise hold every repetition until its end), the places kept by key moving with the rules.
  auto takeOutShadowed = [&] {
    std::vector<size_t> placeOf(rules_.size() - firstRule);
    size_t to = firstRule;
    for (size_t from = firstRule; from < rules_.size(); ++from) {
      if (rules_[from].Parts.empty()) continue;
      placeOf[from - firstRule] = to;
      if (to != from) rules_[to] = std::move(rules_[from]);
      ++to;
    }
    rules_.resize(to);
    for (auto& [key, kept] : keptOfKey)
      for (size_t& place : kept) place = placeOf[place - firstRule];
    shadowed = 0;
  };
  auto conditionsOfBlock = [&](int block) {
    return block < 0 ? -1 : conditions[static_cast<size_t>(block) - firstMedia];
  };
  // One run of a rule's declarations, with the rule's selector (a group), in the @media block open.
  // The text and list a run is read into are kept from one run to the next, with their room.
  std::string block, shadowKey;
  TkqCssRule declarations;
  auto addRule = [&](const std::string& selectorText, std::string_view declarationsText) {
    block.assign(1, '{').append(declarationsText).append(1, '}');
    declarations.ParseDeclarations(block);
    // The declarations are read once for the whole group of selectors.
    TStyleRule read;
    read.UserAgent = userAgent;
    const size_t count = declarations.Declarations().size();
    read.PropertyIds.reserve(count);
    read.Declarations.reserve(count);
    read.Important.reserve(count);
    std::vector<TStyleRule::TCustomDeclaration> customRead;
    for (TkqCssDeclarationRec& d : declarations.Declarations()) {
      std::string& value = d.Value;  // settled where it is, then moved once into the rule
      bool important = StripImportant(value);
      // Trimmed where it is: most values have nothing to trim.
      size_t end = value.size();
      while (end > 0 && IsStyleSpace(value[end - 1])) --end;
      value.resize(end);
      size_t begin = 0;
      while (begin < value.size() && IsStyleSpace(value[begin])) ++begin;
      value.erase(0, begin);
      const std::string_view written = TrimView(d.Name);
      if (IsCustomName(written)) {
        customRead.push_back({std::string(written), std::make_shared<const std::string>(std::move(value)), important});
        continue;
      }
      std::string name = LowerCase(written);
      // A declaration the engine cannot read is dropped here, as CSS drops it: then the last
      // declaration of a property is the one that counts. One with var() is judged per element,
      // once its references are replaced.
      static TComputedStyle probe, probeParent;
      if (HasVarReference(value) ? !IsKnownProperty(name) : !Probe(probe, probeParent, name, value)) continue;
      read.PropertyIds.push_back(PropertyId(name));
      read.Declarations.emplace_back(std::move(name), std::move(value));
      read.Important.push_back(important);
    }
    std::shared_ptr<const std::vector<TStyleRule::TCustomDeclaration>> custom;
    if (!customRead.empty()) custom = std::make_shared<const std::vector<TStyleRule::TCustomDeclaration>>(std::move(customRead));
    // One rule per selector of a group; a selector this engine cannot read drops only itself.
    size_t start = 0;
    for (;;) {
      const size_t comma = FindInSelector(selectorText, ",", start);
      std::string one = selectorText.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      TStyleRule rule;
      if (ParseSelector(one, rule.Parts, rule.Specificity) && MayMatch(rule.Parts)) {
        rule.Order = nextOrder_++;
        rule.UserAgent = userAgent;
        rule.Media = media;
        rule.Layer = layer;
        // The group's last selector takes the declarations read; the others get copies.
        if (comma == std::string::npos) {
          rule.Declarations = std::move(read.Declarations);
          rule.Important = std::move(read.Important);
          rule.PropertyIds = std::move(read.PropertyIds);
        } else {
          rule.Declarations = read.Declarations;
          rule.Important = read.Important;
          rule.PropertyIds = read.PropertyIds;
        }
        rule.Custom = custom;
        // The last few rules of the key that are still kept are tried (a sheet that repeats its
        // rules repeats a few of one selector in turn; trying them all would take the square of a
        // sheet's rules of one selector).
        ShadowKey(rule, conditionsOfBlock(media), shadowKey);
        auto found = keptOfKey.find(std::string_view(shadowKey));
        if (found == keptOfKey.end()) found = keptOfKey.try_emplace(std::pmr::string(shadowKey, &arena)).first;
        std::pmr::vector<size_t>& kept = found->second;
        for (size_t k = kept.size(); k-- > 0;) {
          TStyleRule& earlier = rules_[kept[k]];
          if (!Shadows(rule, earlier)) continue;
          earlier = TStyleRule();  // no parts: taken out
          ++shadowed;
          kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(k));
        }
        if (kept.size() == kKeptTried) kept.erase(kept.begin());
        kept.push_back(rules_.size());
        rules_.push_back(std::move(rule));
        if (shadowed >= 1024 && shadowed * 2 >= rules_.size() - firstRule) takeOutShadowed();
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  };
  // The sheet flattened: nested rules come as plain ones. @media blocks (at the top or inside a
  // rule): their rules count where the queries match the view; @layer blocks put theirs in a layer,
  // @supports blocks hold theirs where the engine reads what they ask for, @container blocks
  // always; other at-rules are passed over.
  struct TReader : TFlatRuleReader {
    std::function<void(const std::string&, std::string_view)> declarations;
    std::function<bool(std::string_view)> atBlock;
    std::function<void()> atBlockEnd;
    std::function<void(std::string_view)> atStatement;
    void Declarations(const std::string& selector, std::string_view text) override { declarations(selector, text); }
    bool AtBlock(std::string_view head) override { return atBlock(head); }
    void AtBlockEnd() override { atBlockEnd(); }
    void AtStatement(std::string_view text) override { atStatement(text); }
  } reader;
  reader.declarations = addRule;
  // What each block read opened: 'm' an @media block, 'l' a layer, '-' neither.
  std::vector<int> outerLayers;
  std::string opened;
  // The at-keyword of a head or statement, lower case ("media"), and where what follows it begins.
  auto keywordOf = [](std::string_view head, size_t& after) {
    after = 1;
    while (after < head.size() && (std::isalnum(static_cast<unsigned char>(head[after])) || head[after] == '-' || head[after] == '_'))
      ++after;
    return LowerCase(std::string(head.substr(1, after - 1)));
  };
  // The layer of a dotted name ("a.b") in the layer open.
  auto layerOfName = [&](std::string_view dotted) {
    int named = layer;
    for (size_t from = 0;;) {
      const size_t dot = dotted.find('.', from);
      named = LayerNamed(named, Trim(std::string(dotted.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from))));
      if (dot == std::string_view::npos) return named;
      from = dot + 1;
    }
  };
  reader.atBlock = [&](std::string_view head) {
    size_t after = 0;
    const std::string keyword = keywordOf(head, after);
    const std::string_view rest = head.substr(after);
    if (keyword == "media") {
      media_.push_back({Trim(LowerCase(std::string(rest))), media});
      const std::string heading = media_.back().Queries + '\0' + std::to_string(conditionsOfBlock(media));
      conditions.push_back(conditionsOf.emplace(heading, static_cast<int>(conditionsOf.size())).first->second);
      outerMedia.push_back(media);
      media = static_cast<int>(media_.size()) - 1;
      opened += 'm';
    } else if (keyword == "layer") {
      outerLayers.push_back(layer);
      layer = layerOfName(Trim(std::string(rest)));
      opened += 'l';
    } else if ((keyword == "supports" && TSupportsCondition(rest).Holds()) || keyword == "container") {
      opened += '-';
    } else {
      return false;
    }
    return true;
  };
  reader.atBlockEnd = [&] {
    if (opened.back() == 'm') {
      media = outerMedia.back();
      outerMedia.pop_back();
    } else if (opened.back() == 'l') {
      layer = outerLayers.back();
      outerLayers.pop_back();
    }
    opened.pop_back();
  };
  // "@layer a, b;" names layers in their order before any of their rules come.
  reader.atStatement = [&](std::string_view statement) {
    size_t after = 0;
    if (keywordOf(statement, after) != "layer") return;
    const std::string names(statement.substr(after));
    for (size_t from = 0;;) {
      const size_t comma = names.find(',', from);
      if (const std::string name = Trim(names.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
          !name.empty())
        layerOfName(name);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  };
  ReadFlatRules(std::move(sheet), reader);
  if (shadowed) takeOutShadowed();
  // Limited to a document, most of the sheet was not kept: the room it took goes.
  if (limit_) rules_.shrink_to_fit();
}

namespace {

// The id or a class ("#id", ".class") an ancestor of the element must have for the selector to
// match: that of the nearest part joined to the last one by descendant and child combinators only.
// Empty when there is none (a lone part, a "+" on the way, ancestors of type only).
std::string AncestorFeature(const std::vector<TSelectorPart>& parts) {
  for (size_t i = parts.size() - 1; i > 0; --i) {
    if (parts[i].Combinator != ' ' && parts[i].Combinator != '>') return {};
    const TSelectorPart& p = parts[i - 1];
    if (p.Never) return {};
    if (!p.Id.empty()) return "#" + p.Id;
    if (!p.Classes.empty()) return "." + p.Classes.front();
  }
  return {};
}

// What the ancestors of an element must have between them for the selector to match it: the tags
// ("p"), ids ("#id") and classes (".class") of the parts joined to the last one by descendant and
// child combinators (those parts match ancestors; a part before a "+" may match a sibling of one).
std::vector<std::string> AncestorRequirements(const std::vector<TSelectorPart>& parts) {
  std::vector<std::string> needed;
  for (size_t i = parts.size() - 1; i > 0; --i) {
    if (parts[i].Combinator != ' ' && parts[i].Combinator != '>') break;
    const TSelectorPart& p = parts[i - 1];
    if (!p.Type.empty() && p.Type != "*") needed.push_back(p.Type);
    if (!p.Id.empty()) needed.push_back("#" + p.Id);
    for (const std::string& c : p.Classes) needed.push_back("." + c);
  }
  std::sort(needed.begin(), needed.end());
  needed.erase(std::unique(needed.begin(), needed.end()), needed.end());
  return needed;
}

// The tag, id and classes of an element, as AncestorRequirements names them (a class given twice
// once).
void OwnFeatures(const THtmlNode& element, std::vector<std::string>& features) {
  features.clear();
  features.push_back(element.Tag());
  if (const std::string* id = element.FindAttribute("id")) features.push_back("#" + *id);
  for (const std::string& c : element.Classes()) features.push_back("." + c);
  std::sort(features.begin(), features.end());
  features.erase(std::unique(features.begin(), features.end()), features.end());
}

// The classes of an element split at blanks, as views of its class attribute.
void ClassesOf(const THtmlNode& element, std::vector<std::string_view>& classes) {
  classes.clear();
  const std::string* value = element.FindAttribute("class");
  if (!value) return;
  const std::string_view v = *value;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; };
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && space(v[i])) ++i;
    const size_t start = i;
    while (i < v.size() && !space(v[i])) ++i;
    if (i > start) classes.push_back(v.substr(start, i - start));
  }
}

}  // namespace

void TStyleSheetSet::BuildIndex() {
  index_.clear();
  // A layer's rank follows those of the layers inside it, and the layers of one parent follow each
  // other in the order first named, which is the order they were added in.
  const size_t layers = layers_.size();
  std::vector<std::vector<int>> inside(layers + 1);  // by parent; the last for the top
  for (size_t k = 0; k < layers; ++k)
    inside[layers_[k].Parent < 0 ? layers : static_cast<size_t>(layers_[k].Parent)].push_back(static_cast<int>(k));
  layerRank_.assign(layers, 0);
  int rank = 0;
  // Depth first without recursion: each entry a layer (the top: the count) and how many of the
  // layers inside it are done.
  std::vector<std::pair<size_t, size_t>> pending{{layers, 0}};
  while (!pending.empty()) {
    auto& [at, done] = pending.back();
    if (done < inside[at].size()) {
      const size_t next = static_cast<size_t>(inside[at][done++]);
      pending.emplace_back(next, 0);
      continue;
    }
    if (at < layers) layerRank_[at] = rank++;
    pending.pop_back();
  }
  for (const TStyleRule& r : rules_) {
    // Rules of @media blocks that do not match the view take no part.
    if (r.Media >= 0 && !mediaMatches_[static_cast<size_t>(r.Media)]) continue;
    const TSelectorPart& last = r.Parts.back();
    std::string key = !last.Id.empty()        ? "#" + last.Id
                      : !last.Classes.empty() ? "." + last.Classes.front()
                      : (!last.Type.empty() && last.Type != "*") ? last.Type
                                                                 : std::string("*");
    TRuleBucket& bucket = index_[key];
    const std::string feature = AncestorFeature(r.Parts);
    TIndexedRule indexed{&r, AncestorRequirements(r.Parts)};
    if (feature.empty()) bucket.Any.push_back(std::move(indexed));
    else bucket.ByAncestor[feature].push_back(std::move(indexed));
  }
}

std::vector<char> TStyleSheetSet::MediaMatches(int width, int height) const {
  TMediaEnvironment env;
  if (width > 0 && height > 0) env.Width = width, env.Height = height;
  // A block comes after the one it stands in.
  std::vector<char> matches(media_.size());
  for (size_t k = 0; k < media_.size(); ++k)
    matches[k] = (media_[k].Parent < 0 || matches[static_cast<size_t>(media_[k].Parent)]) &&
                 MediaQueryListMatches(media_[k].Queries, env);
  return matches;
}

bool TStyleSheetSet::RuleApplies(const TStyleRule& rule) const {
  if (rule.Media < 0) return true;
  const size_t k = static_cast<size_t>(rule.Media);
  return k < mediaMatches_.size() ? mediaMatches_[k] != 0 : MediaMatches(viewWidth_, viewHeight_)[k] != 0;
}

bool TStyleSheetSet::MediaChangesFor(int width, int height) const {
  return !media_.empty() && MediaMatches(width, height) != MediaMatches(viewWidth_, viewHeight_);
}

void TStyleSheetSet::ComputeStyles(const THtmlDocument& document) {
  styles_.clear();
  styleBlocks_.clear();
  stylesMade_ = 0;
  mediaMatches_ = MediaMatches(viewWidth_, viewHeight_);
  BuildIndex();
  ancestorFeatures_.clear();
  TComputedStyle initial;
  initial.Display = TDisplay::dBlock;
  TUnitBasis basis;
  if (viewWidth_ > 0 && viewHeight_ > 0) basis.ViewWidth = static_cast<float>(viewWidth_), basis.ViewHeight = static_cast<float>(viewHeight_);
  TUnitBasisScope scope(basis);
  const THtmlNode* html = document.HtmlElement();
  selectorMemo_.Known.clear();
  selectorMemo_.Ancestors = &ancestorFeatures_;
  if (html) ComputeElement(*html, initial);
  selectorMemo_.Known = {};  // its elements and rules may go
  selectorMemo_.Ancestors = nullptr;
}

const TComputedStyle* TStyleSheetSet::StyleOf(const THtmlNode& element) const {
  auto it = styles_.find(&element);
  return it == styles_.end() ? nullptr : it->second;
}

namespace {

// Old presentational attributes, weaker than any rule of the page.
void PresentationalHints(const THtmlNode& e, std::vector<std::pair<std::string, std::string>>& out) {
  const std::string_view tag = e.Tag();
  auto attr = [&](const char* name) { return e.Attribute(name); };
  if (e.HasAttribute("bgcolor") && (SameChars(tag, "body") || SameChars(tag, "table") || SameChars(tag, "tr") || SameChars(tag, "td") || SameChars(tag, "th")))
    out.emplace_back("background-color", attr("bgcolor"));
  if (SameChars(tag, "body") && e.HasAttribute("text")) out.emplace_back("color", attr("text"));
  if (SameChars(tag, "font")) {
    if (e.HasAttribute("color")) out.emplace_back("color", attr("color"));
    if (e.HasAttribute("face")) out.emplace_back("font-family", attr("face"));
    if (e.HasAttribute("size")) {
      static const char* const sizes[] = {"x-small", "small", "medium", "large", "x-large", "xx-large", "xx-large"};
      std::string s = attr("size");
      int n = std::atoi(s.c_str() + (s[0] == '+' || s[0] == '-' ? 1 : 0));
      int size = s[0] == '+' ? 3 + n : s[0] == '-' ? 3 - n : n;
      size = std::clamp(size, 1, 7);
      out.emplace_back("font-size", sizes[size - 1]);
    }
  }
  if (e.HasAttribute("align") && !SameChars(tag, "img") && !SameChars(tag, "table"))
    out.emplace_back("text-align", attr("align"));
  if (e.HasAttribute("width") && (SameChars(tag, "table") || SameChars(tag, "td") || SameChars(tag, "th") || SameChars(tag, "img") || SameChars(tag, "hr"))) {
    std::string w = attr("width");
    out.emplace_back("width", w.find('%') == std::string::npos ? w + "px" : w);
  }
  if (e.HasAttribute("height") && (SameChars(tag, "img") || SameChars(tag, "td") || SameChars(tag, "table"))) {
    std::string h = attr("height");
    out.emplace_back("height", h.find('%') == std::string::npos ? h + "px" : h);
  }
  if (SameChars(tag, "table") && e.HasAttribute("border")) {
    std::string b = attr("border");
    int w = b.empty() ? 1 : std::atoi(b.c_str());
    if (w > 0) out.emplace_back("border", std::to_string(w) + "px outset gray");
  }
  if ((SameChars(tag, "td") || SameChars(tag, "th")) && e.Parent()) {
    // A bordered table gives its cells a thin border.
    for (const THtmlNode* p = e.Parent(); p && p->IsElement(); p = p->Parent()) {
      if (p->Tag() == "table") {
        std::string b = p->Attribute("border");
        if (p->HasAttribute("border") && (b.empty() || std::atoi(b.c_str()) > 0)) out.emplace_back("border", "1px inset gray");
        if (p->HasAttribute("cellpadding")) out.emplace_back("padding", std::to_string(std::atoi(p->Attribute("cellpadding").c_str())) + "px");
        break;
      }
    }
  }
  if ((SameChars(tag, "td") || SameChars(tag, "th")) && e.HasAttribute("nowrap")) out.emplace_back("white-space", "nowrap");
  if (SameChars(tag, "img") && e.HasAttribute("border")) out.emplace_back("border", std::to_string(std::atoi(attr("border").c_str())) + "px solid");
  if (SameChars(tag, "ol") && e.HasAttribute("type")) {
    std::string t = attr("type");
    out.emplace_back("list-style-type", t == "a" ? "lower-alpha" : t == "A" ? "upper-alpha" : t == "i" ? "lower-roman" : t == "I" ? "upper-roman" : "decimal");
  }
}

}  // namespace

namespace {

// A value that is the keyword inherit, blanks around it and letter case aside.
bool IsInheritKeyword(std::string_view value) {
  static constexpr std::string_view kInherit = "inherit";
  while (!value.empty() && IsStyleSpace(value.front())) value.remove_prefix(1);
  while (!value.empty() && IsStyleSpace(value.back())) value.remove_suffix(1);
  if (value.size() != kInherit.size()) return false;
  for (size_t i = 0; i < kInherit.size(); ++i)
    if ((value[i] >= 'A' && value[i] <= 'Z' ? value[i] + 32 : value[i]) != kInherit[i]) return false;
  return true;
}

}  // namespace

TComputedStyle& TStyleSheetSet::NewStyle() {
  constexpr size_t kBlock = 256;
  if (stylesMade_ / kBlock == styleBlocks_.size()) styleBlocks_.push_back(std::make_unique<TComputedStyle[]>(kBlock));
  TComputedStyle& s = styleBlocks_[stylesMade_ / kBlock][stylesMade_ % kBlock];
  ++stylesMade_;
  return s;
}

void TStyleSheetSet::ComputeElement(const THtmlNode& element, const TComputedStyle& parent) {
  TComputedStyle& s = NewStyle();
  // What is inherited.
  s.Color = parent.Color;
  s.Font = parent.Font;
  s.TextAlign = parent.TextAlign;
  s.Decoration = parent.Decoration;
  s.Transform = parent.Transform;
  s.LineHeightScale = parent.LineHeightScale;
  s.LineHeight = parent.LineHeightScale > 0 ? 0 : parent.LineHeight;
  s.LetterSpacing = parent.LetterSpacing;
  s.WordSpacing = parent.WordSpacing;
  s.ListStyle = parent.ListStyle;
  s.WhiteSpace = parent.WhiteSpace;

  // The declarations that apply, weakest first: the engine's sheet, the element's attributes, the
  // page's rules by specificity and order, the style attribute, then the important ones of the page
  // and of the style attribute. Only the last declaration of each property counts; the winners are
  // applied in that same order, so a shorthand and its parts keep their precedence.
  TElementScratch& scratch = scratch_;
  std::vector<const TStyleRule*>& matched = scratch.Matched;
  matched.clear();
  // The rules kept by an id or class are tried when an ancestor has it: the fewer of the bucket's
  // features and the ancestors' are gone through, and each looked for in the other.
  const std::unordered_map<std::string, int>& ancestors = ancestorFeatures_;
  auto gather = [&](std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    auto match = [&](const std::vector<TIndexedRule>& rules) {
      for (const TIndexedRule& r : rules)
        if (std::all_of(r.Ancestors.begin(), r.Ancestors.end(), [&](const std::string& f) { return ancestors.count(f) > 0; }) &&
            SelectorMatches(r.Rule->Parts, element, selectorMemo_))
          matched.push_back(r.Rule);
    };
    match(it->second.Any);
    const auto& byAncestor = it->second.ByAncestor;
    if (byAncestor.size() <= ancestors.size()) {
      for (const auto& [feature, rules] : byAncestor)
        if (ancestors.count(feature)) match(rules);
    } else {
      for (const auto& [feature, count] : ancestors)
        if (auto rules = byAncestor.find(feature); rules != byAncestor.end()) match(rules->second);
    }
  };
  gather("*");
  gather(element.Tag());
  std::string& key = scratch.Key;
  if (const std::string* id = element.FindAttribute("id")) gather(key.assign("#").append(*id));
  std::vector<std::string_view>& classes = scratch.Classes;
  ClassesOf(element, classes);
  std::sort(classes.begin(), classes.end());
  classes.erase(std::unique(classes.begin(), classes.end()), classes.end());
  for (std::string_view c : classes) gather(key.assign(".").append(c));
  std::sort(matched.begin(), matched.end(), [this](const TStyleRule* x, const TStyleRule* y) {
    if (x->UserAgent != y->UserAgent) return x->UserAgent;
    if (x->Layer != y->Layer) return LayerRank(x->Layer) < LayerRank(y->Layer);
    if (x->Specificity != y->Specificity) return x->Specificity < y->Specificity;
    return x->Order < y->Order;
  });
  // Important declarations weigh the layers the other way round: the first layer's the strongest,
  // then the later ones', then those outside any layer.
  const std::vector<const TStyleRule*>* matchedImportant = &matched;
  if (!layers_.empty()) {
    scratch.MatchedImportant = matched;
    std::stable_sort(scratch.MatchedImportant.begin(), scratch.MatchedImportant.end(), [this](const TStyleRule* x, const TStyleRule* y) {
      if (x->UserAgent != y->UserAgent) return x->UserAgent;
      return LayerRank(x->Layer) > LayerRank(y->Layer);
    });
    matchedImportant = &scratch.MatchedImportant;
  }

  std::vector<std::pair<std::string, std::string>> hints;
  PresentationalHints(element, hints);
  std::vector<std::pair<std::string, std::string>> inlineDecls;
  std::vector<bool> inlineImportant;
  std::vector<TStyleRule::TCustomDeclaration> inlineCustom;
  if (element.HasAttribute("style")) {
    TkqCssRule rule;
    rule.ParseDeclarations("{" + element.Attribute("style") + "}");
    for (const TkqCssDeclarationRec& d : rule.Declarations()) {
      std::string value = d.Value;
      const bool important = StripImportant(value);
      if (std::string written = Trim(d.Name); IsCustomName(written)) {
        inlineCustom.push_back({std::move(written), std::make_shared<const std::string>(Trim(value)), important});
        continue;
      }
      inlineImportant.push_back(important);
      inlineDecls.emplace_back(LowerCase(Trim(d.Name)), Trim(value));
    }
  }

  // The custom properties: inherited as they are, unless the element declares some of its own.
  // Those cascade as the others do (the last of the strongest wins), then their references are
  // replaced.
  size_t varBudget = kVarBudget;
  s.Custom = parent.Custom;
  {
    std::vector<TCustomResolver::TDeclared> declared;
    std::unordered_map<std::string_view, size_t> declaredAt;
    auto offerCustom = [&](const TStyleRule::TCustomDeclaration& d) {
      auto [it, added] = declaredAt.emplace(d.Name, declared.size());
      if (added) declared.push_back({d.Name, d.Value});
      else declared[it->second].Raw = d.Value;
    };
    for (bool important : {false, true}) {
      for (const TStyleRule* r : important ? *matchedImportant : matched)
        if (r->Custom)
          for (const TStyleRule::TCustomDeclaration& d : *r->Custom)
            if (d.Important == important) offerCustom(d);
      for (const TStyleRule::TCustomDeclaration& d : inlineCustom)
        if (d.Important == important) offerCustom(d);
    }
    if (!declared.empty()) s.Custom = TCustomResolver(parent.Custom, declared, varBudget).Resolve();
  }

  std::vector<TWinner>& winners = scratch.Winners;
  winners.assign(static_cast<size_t>(PropertyCount()), TWinner());
  int sequence = 0;
  auto offer = [&](int id, const std::pair<std::string, std::string>& decl) {
    if (id < 0) return;
    if (static_cast<size_t>(id) >= winners.size()) winners.resize(static_cast<size_t>(id) + 1);
    winners[static_cast<size_t>(id)] = {sequence++, &decl};
  };
  // Attributes and the style attribute are not read ahead like the sheets: what cannot be read is
  // passed over, so that it does not hide what came before it.
  auto offerChecked = [&](const std::pair<std::string, std::string>& decl) {
    static TComputedStyle probe, probeParent;
    if (HasVarReference(decl.second) ? IsKnownProperty(decl.first) : ApplyDeclaration(probe, probeParent, decl.first, decl.second))
      offer(PropertyId(decl.first), decl);
  };
  auto offerRules = [&](bool userAgent, bool important) {
    for (const TStyleRule* r : important ? *matchedImportant : matched) {
      if (r->UserAgent != userAgent) continue;
      for (size_t k = 0; k < r->Declarations.size(); ++k)
        if (userAgent || r->Important[k] == important) offer(r->PropertyIds[k], r->Declarations[k]);
    }
  };
  offerRules(true, false);
  for (const auto& h : hints) offerChecked(h);
  offerRules(false, false);
  for (size_t k = 0; k < inlineDecls.size(); ++k)
    if (!inlineImportant[k]) offerChecked(inlineDecls[k]);
  offerRules(false, true);
  for (size_t k = 0; k < inlineDecls.size(); ++k)
    if (inlineImportant[k]) offerChecked(inlineDecls[k]);
  std::vector<TWinner>& applied = scratch.Order;
  applied.clear();
  for (const TWinner& w : winners)
    if (w.Decl) applied.push_back(w);
  std::sort(applied.begin(), applied.end(), [](const TWinner& x, const TWinner& y) { return x.Sequence < y.Sequence; });
  // A value with var() is read once its references are replaced; when it cannot be, or what comes
  // of it cannot be read, the property is as if not set.
  const TVarLookup lookup = [&s](std::string_view name, int, std::shared_ptr<const std::string>& value) {
    value = s.Custom ? s.Custom->Find(name) : nullptr;
    return value != nullptr;
  };
  auto apply = [&](const std::pair<std::string, std::string>& decl) {
    if (!HasVarReference(decl.second)) {
      ApplyDeclaration(s, parent, decl.first, decl.second);
      return;
    }
    std::string value;
    if (!SubstituteVars(decl.second, value, 0, varBudget, lookup) || !ApplyDeclaration(s, parent, decl.first, value))
      UnsetProperty(s, parent, decl.first);
  };
  // Font sizes first: ems of the other properties are of this element's size. The font shorthand
  // goes in both rounds; what it sets comes of its value and the parent only (every part of the
  // font, the line height), so the second round takes what the first read rather than reading it
  // again. Not one with var() or "inherit", whose effects are not that.
  const std::pair<std::string, std::string>* fontRead = nullptr;
  bool fontReads = false;
  TPreviewFont fontMade;
  float fontLineHeight = 0, fontLineHeightScale = 0;
  for (const TWinner& a : applied) {
    const std::string_view name = a.Decl->first;
    if (name == "font" && !HasVarReference(a.Decl->second) && !IsInheritKeyword(a.Decl->second)) {
      fontRead = a.Decl;
      fontReads = ApplyDeclaration(s, parent, a.Decl->first, a.Decl->second);
      fontMade = s.Font;
      fontLineHeight = s.LineHeight;
      fontLineHeightScale = s.LineHeightScale;
    } else if (name == "font-size" || name == "font") {
      apply(*a.Decl);
    }
  }
  if (s.LineHeightScale > 0) s.LineHeight = s.Font.Size * s.LineHeightScale;
  for (const TWinner& a : applied) {
    if (a.Decl != fontRead) {
      apply(*a.Decl);
    } else if (fontReads) {
      s.Font = std::move(fontMade);
      s.LineHeight = fontLineHeight;
      s.LineHeightScale = fontLineHeightScale;
    }
  }
  if (s.LineHeightScale > 0) s.LineHeight = s.Font.Size * s.LineHeightScale;
  ResolveColors(s, parent);

  styles_[&element] = &s;
  // rem is of the root element's font size (of the initial size within the root itself).
  if (element.Parent() == nullptr || !element.Parent()->IsElement()) gUnitBasis.RootFontSize = s.Font.Size;
  // The element's id and classes are its children's ancestors' while they are computed.
  std::vector<std::string> own;
  if (std::any_of(element.Children().begin(), element.Children().end(), [](const auto& c) { return c->IsElement(); }))
    OwnFeatures(element, own);
  for (const std::string& f : own) ++ancestorFeatures_[f];
  for (const auto& c : element.Children())
    if (c->IsElement()) ComputeElement(*c, s);
  for (const std::string& f : own)
    if (auto it = ancestorFeatures_.find(f); --it->second == 0) ancestorFeatures_.erase(it);
}

}  // namespace preview
