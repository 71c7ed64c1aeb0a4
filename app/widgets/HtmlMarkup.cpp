/*
 * Splits the label's markup text into words and tags, decodes the four entities in words, sorts
 * tags by kind, and reads attribute, colour and alignment values, all without regard to case.
 * Callers take NextPiece at a position, advance by its Length, and pass a tag's text to
 * ClassifyTag and then AttributeValue and the value parsers.
 */
#include "app/widgets/HtmlMarkup.h"

#include <algorithm>
#include <cctype>

#include "classlib/SysUtils.h"

namespace htmlmarkup {
namespace {

// The unsigned char cast keeps toupper defined for bytes above 127.
char HtmlMarkupUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Does the tag text start with the given prefix (upper-case), ignoring case?
bool HtmlMarkupStartsWithNoCase(std::string_view s, std::string_view prefix) {
  // Callers pass the prefix already in upper case; only the tag side is converted.
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (HtmlMarkupUpper(s[i]) != prefix[i]) return false;
  return true;
}

// The first match without regard to case; an empty needle gives npos.
size_t FindNoCase(std::string_view hay, std::string_view needle) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t j = 0;
    while (j < needle.size() && HtmlMarkupUpper(hay[i + j]) == HtmlMarkupUpper(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string_view::npos;
}

struct NamedColor {
  const char* name;
  TColor color;
};
// The sixteen standard colours and the system colours 1 to 24 in the system's numbering.
constexpr NamedColor kColorNames[] = {
    {"clred", clRed}, {"clblack", clBlack}, {"clblue", clBlue}, {"clgreen", clGreen},
    {"claqua", clAqua}, {"clyellow", clYellow}, {"clfuchsia", clFuchsia}, {"clwhite", clWhite},
    {"cllime", clLime}, {"clsilver", clSilver}, {"clgray", clGray}, {"clolive", clOlive},
    {"clnavy", clNavy}, {"clpurple", clPurple}, {"clteal", clTeal}, {"clmaroon", clMaroon},
    {"clbackground", SystemColor(1)}, {"clactivecaption", SystemColor(2)},
    {"clinactivecaption", SystemColor(3)}, {"clmenu", SystemColor(4)}, {"clwindow", SystemColor(5)},
    {"clwindowframe", SystemColor(6)}, {"clmenutext", SystemColor(7)}, {"clwindowtext", SystemColor(8)},
    {"clcaptiontext", SystemColor(9)}, {"clactiveborder", SystemColor(10)},
    {"clinactiveborder", SystemColor(11)}, {"clappworkspace", SystemColor(12)},
    {"clhighlight", SystemColor(13)}, {"clhighlighttext", SystemColor(14)}, {"clbtnface", SystemColor(15)},
    {"clbtnshadow", SystemColor(16)}, {"clgraytext", SystemColor(17)}, {"clbtntext", SystemColor(18)},
    {"clinactivecaptiontext", SystemColor(19)}, {"clbtnhighlight", SystemColor(20)},
    {"cl3ddkshadow", SystemColor(21)}, {"cl3dlight", SystemColor(22)}, {"clinfotext", SystemColor(23)},
    {"clinfobk", SystemColor(24)},
};

// Value 0 to 15 of a hex digit in either case, -1 for anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = HtmlMarkupUpper(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

TPiece NextPiece(std::string_view text, size_t pos) {
  TPiece piece;
  std::string_view rest = text.substr(pos);
  if (!rest.empty() && rest[0] == '<') {
    piece.Kind = TPieceKind::Tag;
    size_t close = rest.find('>');
    // An unclosed tag takes the rest of the text: nothing after it could be told from its contents.
    piece.Length = close == std::string_view::npos ? rest.size() : close + 1;
    piece.Text = std::string(rest.substr(0, piece.Length));
    return piece;
  }
  // For "ab cd<b>" at 0, the blank at 2 comes before "<" at 5, so the piece is "ab " with length
  // 3; at 3, "<" at 2 with no blank gives "cd", then "<b>" becomes a tag.
  size_t lt = rest.find('<'), blank = rest.find(' ');
  if (lt != std::string_view::npos && (blank == std::string_view::npos || lt < blank)) {
    piece.Length = lt;
  } else if (blank != std::string_view::npos) {
    piece.Length = blank + 1;
    piece.EndsInBlank = true;
  } else {
    piece.Length = rest.size();
  }
  piece.Text = DecodeEntities(rest.substr(0, piece.Length));
  return piece;
}

std::string DecodeEntities(std::string_view word) {
  // A word without "&" is copied as it is.
  if (word.find('&') == std::string_view::npos) return std::string(word);
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(word.size());
  // One pass with no rescan: "&amp;lt;" becomes "&lt;", not "<".
  for (size_t i = 0; i < word.size();) {
    bool decoded = false;
    if (word[i] == '&') {
      for (const auto& [entity, ch] : kEntities) {
        if (word.substr(i, entity.size()) == entity) {
          out += ch;
          i += entity.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += word[i++];
  }
  return out;
}

TTagKind ClassifyTag(std::string_view tag) {
  // Anything shorter than two characters or not starting with "<" is no tag.
  if (tag.size() < 2 || tag[0] != '<') return TTagKind::None;
  if (tag[1] == '/') {
    if (tag.size() < 3) return TTagKind::None;
    switch (HtmlMarkupUpper(tag[2])) {
      case 'A': return TTagKind::EndAnchor;
      case 'B': return TTagKind::EndBold;
      case 'F': return TTagKind::EndFont;
      case 'I': return TTagKind::EndItalic;
      case 'P': return TTagKind::EndParagraph;
      case 'S':
        // "</SUB>" fails "</S>" at its fourth character and matches "</SU", giving EndSubSup.
        if (HtmlMarkupStartsWithNoCase(tag, "</S>")) return TTagKind::EndStrikeOut;
        if (HtmlMarkupStartsWithNoCase(tag, "</SU")) return TTagKind::EndSubSup;
        return TTagKind::None;
      case 'U': return TTagKind::EndUnderline;
      default: return TTagKind::None;
    }
  }
  std::string value;
  // For A, F, H, P and U the first letter alone decides, so any tag starting with those letters
  // counts.
  switch (HtmlMarkupUpper(tag[1])) {
    // An anchor counts only when it has a quoted href value.
    case 'A': return AttributeValue(tag, "href", value) ? TTagKind::Anchor : TTagKind::None;
    case 'B':
      if (HtmlMarkupStartsWithNoCase(tag, "<B>")) return TTagKind::Bold;
      // "<BR>" fails "<B>" at its third character, so the order of these checks separates the two.
      if (HtmlMarkupStartsWithNoCase(tag, "<BR>")) return TTagKind::LineBreak;
      if (HtmlMarkupStartsWithNoCase(tag, "<BODY")) return TTagKind::Body;
      return TTagKind::None;
    case 'F': return TTagKind::Font;
    case 'H': return TTagKind::Rule;
    case 'I':
      if (HtmlMarkupStartsWithNoCase(tag, "<I>")) return TTagKind::Italic;
      if (HtmlMarkupStartsWithNoCase(tag, "<IND")) return TTagKind::Indent;
      if (HtmlMarkupStartsWithNoCase(tag, "<IMG")) return TTagKind::Image;
      return TTagKind::None;
    case 'P': return TTagKind::Paragraph;
    case 'S':
      if (HtmlMarkupStartsWithNoCase(tag, "<S>")) return TTagKind::StrikeOut;
      if (HtmlMarkupStartsWithNoCase(tag, "<SUB>")) return TTagKind::Subscript;
      if (HtmlMarkupStartsWithNoCase(tag, "<SUP>")) return TTagKind::Superscript;
      return TTagKind::None;
    case 'U': return TTagKind::Underline;
    default: return TTagKind::None;
  }
}

bool AttributeValue(std::string_view tag, std::string_view name, std::string& value) {
  value.clear();
  // The name's first occurrence anywhere in the tag is taken, and the value is the next pair of
  // quotes after it.
  size_t at = FindNoCase(tag, name);
  if (at == std::string_view::npos) return false;
  size_t open = tag.find('"', at + name.size());
  if (open == std::string_view::npos) return false;
  size_t close = tag.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  value = std::string(tag.substr(open + 1, close - open - 1));
  return true;
}

bool ParseColorValue(std::string_view value, TColor& color) {
  std::string lower = LowerCase(value);
  // Any text holding "cl" is treated as a name and returns true, with black when no name matches
  // exactly.
  if (lower.find("cl") != std::string::npos) {
    color = clBlack;
    for (const NamedColor& n : kColorNames)
      if (lower == n.name) color = n.color;
    return true;
  }
  // The "#" may stand anywhere; the six characters after it must all be hex digits, and any
  // characters after those are ignored.
  size_t hash = lower.find('#');
  if (hash == std::string::npos) return false;
  int bytes[3] = {0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    size_t p = hash + 1 + static_cast<size_t>(i);
    int d = p < lower.size() ? HexDigit(lower[p]) : -1;
    if (d < 0) return false;
    // For "#ff8000", "f" then "f" gives 15*16+15 = 255, then 128 and 0, for red 255, green 128 and
    // blue 0.
    bytes[i / 2] = bytes[i / 2] * 16 + d;
  }
  color = RGBColor(bytes[0], bytes[1], bytes[2]);
  return true;
}

// Compared without regard to case, with no trimming, so " left" gives -1.
int ParseAlignValue(std::string_view value) {
  std::string lower = LowerCase(value);
  if (lower == "left") return 0;
  if (lower == "right") return 1;
  if (lower == "center") return 2;
  return -1;
}

}  // namespace htmlmarkup
