#include "app/preview/CssPreviewPages.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>
#include <vector>

#include "app/inspector/SelectorTreeModel.h"
#include "app/preview/SameChars.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"
#include "core/Selectors.h"
#include "core/StrUtils.h"

namespace {

// The program leaves the C library in its "C" locale, whose toupper changes a to z only; done here
// without a call to the library for each character.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && preview::SameChars(s.substr(0, prefix.size()), prefix);
}

// A name that may stand as a tag: letters, digits, "-" and "_", beginning with a letter.
bool IsTagName(const std::string& name) {
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
  return true;
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {
// StyleElementText appended to out, without a copy of the sheet between.
void AppendStyleElementText(std::string& out, const std::string& sheet) {
  // "<\/" is "</" to CSS (an escaped slash) but ends nothing in HTML.
  size_t from = 0;
  for (size_t at = sheet.find("</"); at != std::string::npos; at = sheet.find("</", from)) {
    out.append(sheet, from, at - from).append("<\\/");
    from = at + 2;
  }
  out.append(sheet, from, std::string::npos);
}

size_t StyleElementTextSize(const std::string& sheet) {
  size_t size = sheet.size();
  for (size_t at = sheet.find("</"); at != std::string::npos; at = sheet.find("</", at + 2)) ++size;
  return size;
}

// The sheet of a source a piece at a time, each piece given to f: a "<" that ends a piece goes with
// the next one, so that no "</" is split between two.
template <class F>
void ForEachStylePiece(const TTextSource& sheet, F f) {
  std::string piece;
  bool carried = false;
  for (size_t at = 0, size = sheet.Size(); at < size; at += kTextSourcePiece) {
    piece.clear();
    if (carried) piece.push_back('<');
    sheet.AppendRange(piece, at, kTextSourcePiece);
    carried = at + kTextSourcePiece < size && !piece.empty() && piece.back() == '<';
    if (carried) piece.pop_back();
    f(piece);
  }
}

size_t StyleElementTextSize(const TTextSource& sheet) {
  size_t size = 0;
  ForEachStylePiece(sheet, [&](const std::string& piece) { size += StyleElementTextSize(piece); });
  return size;
}

void AppendStyleElementText(std::string& out, const TTextSource& sheet) {
  ForEachStylePiece(sheet, [&](const std::string& piece) { AppendStyleElementText(out, piece); });
}
}  // namespace

std::string StyleElementText(const std::string& sheet) {
  std::string out;
  out.reserve(StyleElementTextSize(sheet));
  AppendStyleElementText(out, sheet);
  return out;
}

std::string PreviewImageURL(const std::string& programFolder) {
  std::string url = programFolder + "IMG.gif";
  ReplaceAll(url, "\\", "/");
  ReplaceAll(url, ":", "|");
  return "file:///" + url;
}

void SplitElementClass(const std::string& text, std::string& element, std::string& cls) {
  // An escaped point is part of a name.
  size_t dot = FindInSelector(text, ".");
  element = dot == std::string::npos ? text : text.substr(0, dot);
  cls = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

namespace {
// The class attribute of a sample of the classes "a.b": each class one of its list ("a b"), so
// that the sample has every class its selector asks for.
std::string ClassAttributeValue(const std::string& cls) {
  std::string list = cls;
  for (size_t at = FindInSelector(list, "."); at != std::string::npos; at = FindInSelector(list, ".", at + 1)) list[at] = ' ';
  return HtmlEscape(list);
}

// The text of the list sample (OPTION, SELECT) when nothing else names it.
constexpr const char* kListSampleText = "Element OPTION";
}  // namespace

bool SampleTags(const std::string& element, const std::string& cls, const TPreviewPageInfo& info, std::string& openTags,
                std::string& closeTags, bool* list) {
  if (list) *list = false;
  openTags.clear();
  closeTags.clear();
  const std::string up = Upper(element);
  if (element.empty() || preview::SameChars(up, "BODY") || preview::SameChars(up, "HTML")) return false;
  if (element[0] == '#') {
    openTags = "<div id=\"" + HtmlEscape(element.substr(1)) + "\">";
    closeTags = "</div>";
    return true;
  }
  // A name that is no tag name (markup in a broken or hostile sheet) gets a neutral sample.
  const std::string tag = IsTagName(element) ? element : std::string("span");
  auto anchorHead = [&](const std::string& u) { return preview::SameChars(u, "A") || StartsWith(u, "A ") || StartsWith(u, "A.") || StartsWith(u, "A:"); };
  if (anchorHead(up)) {
    openTags = "<a href=\"" + HtmlEscape(info.AnchorURL) + "\" target=\"_blank\">";
    closeTags = "</a>";
  } else if (StartsWith(up, "TABLE") || StartsWith(up, "TD") || StartsWith(up, "TR")) {
    openTags = "<table><tr><td>";
    closeTags = "</td></tr></table>";
  } else if (StartsWith(up, "TH")) {
    openTags = "<table><tr><th>";
    closeTags = "</th></tr></table>";
  } else if (StartsWith(up, "UL")) {
    openTags = "<ul><li>";
    closeTags = "</ul>";
  } else if (StartsWith(up, "OL") || StartsWith(up, "LI")) {
    openTags = "<ol><li>";
    closeTags = "</ol>";
  } else if (StartsWith(up, "IMG")) {
    openTags = "<img src=\"" + HtmlEscape(info.ImageURL) + "\" alt=\"image\">";
  } else if (StartsWith(up, "INPUT")) {
    openTags = "<form><" + tag + " value=\"Element INPUT\">";
    closeTags = "</form>";
  } else if (StartsWith(up, "OPTION") || StartsWith(up, "SELECT")) {
    openTags = "<form><select><option>";
    closeTags = "</option></select></form>";
    if (list) *list = true;
  } else if (StartsWith(up, "TEXTAREA")) {
    openTags = "<form><" + tag + ">";
    closeTags = "</" + tag + "></form>";
  } else {
    openTags = "<" + tag + ">";
    closeTags = "</" + tag + ">";
  }
  if (!cls.empty()) {
    const std::string attr = " class=\"" + ClassAttributeValue(cls) + "\"";
    const std::string own = "<" + LowerCase(tag) + ">";
    size_t at = LowerCase(openTags).find(own);
    if (at != std::string::npos) openTags.insert(at + own.size() - 1, attr);
    else if (!openTags.empty()) openTags.insert(openTags.size() - 1, attr);
  }
  return true;
}

std::string RulePreviewPage(const std::string& textIn, const TPreviewPageInfo& info) {
  std::string text = textIn;
  if (text.find('{') == std::string::npos) text = "{" + text;
  if (text.find('}') == std::string::npos) text += "}";
  return info.Dtd + "\r\n" + "<html><head><title>Preview</title>" + "<style type=\"text/css\">" + ".mvpreview" +
         StyleElementText(text) + "</style>" + "</head><body>" + "<div class=\"mvpreview\">" +
         info.SampleText + "</div>" + "</body></html>";
}

int SheetPreviewSampleLimit(size_t sheetSize) {
  constexpr size_t kFullSheet = 1u << 20;
  if (sheetSize <= kFullSheet) return kSheetPreviewSamples;
  const size_t scaled = kSheetPreviewSamples * kFullSheet / sheetSize;
  return static_cast<int>(std::max<size_t>(kSheetPreviewLeastSamples, scaled));
}

namespace {
// Whether the pseudo-class at i of a selector is ":is(...)" or ":where(...)": then member is the
// first selector of its list, and end is past its ")".
bool ListPseudoMember(const std::string& s, size_t i, size_t& end, std::string& member) {
  size_t open = i + 1;
  while (open < s.size() && (std::isalpha(static_cast<unsigned char>(s[open])))) ++open;
  const std::string name = LowerCase(s.substr(i + 1, open - i - 1));
  if ((name != "is" && name != "where") || open >= s.size() || s[open] != '(') return false;
  end = SelectorPartEnd(s, open);
  const std::string inner = s.substr(open + 1, end - open - (s[end - 1] == ')' ? 2 : 1));
  const size_t comma = FindInSelector(inner, ",");
  member = Trim(inner.substr(0, comma));
  return true;
}
}  // namespace

namespace {
// The most :is() and :where() lists a key is read through: deeper, the key stops there.
constexpr int kDeepestKeyList = 16;
std::string SheetPreviewKeyIn(const std::string& selector, int lists);
}  // namespace

std::string SheetPreviewKey(const std::string& selector) { return SheetPreviewKeyIn(selector, 0); }

namespace {
std::string SheetPreviewKeyIn(const std::string& selector, int lists) {
  // Any run of white space is one blank (a descendant combinator); beside another combinator it is
  // none.
  // The selector is read part by part: an escaped blank, point or colon, and what quotes,
  // parentheses and brackets hold, are neither combinators nor the start of a pseudo-class.
  const std::string s = SelectorSingleSpaced(selector);
  std::string key;
  key.reserve(s.size());
  bool blank = false, afterCombinator = false;
  for (size_t i = 0, end; i < s.size(); i = end) {
    end = SelectorPartEnd(s, i);
    const char c = s[i];
    if (c == ' ') {
      blank = true;
      continue;
    }
    // From the first pseudo-class or pseudo-element on nothing counts, nor the blank before it;
    // but ":is()" and ":where()" stand for the first selector of their list (":is(.a, .b) p" has
    // the sample of ".a p").
    if (c == ':') {
      std::string member;
      if (lists >= kDeepestKeyList || !ListPseudoMember(s, i, end, member)) break;
      if (blank && !afterCombinator && !key.empty()) key += ' ';
      blank = afterCombinator = false;
      key += SheetPreviewKeyIn(member, lists + 1);
      continue;
    }
    const bool combinator = c == '+' || c == '>' || c == '~';
    if (blank && !combinator && !afterCombinator && !key.empty()) key += ' ';
    blank = false;
    key.append(s, i, end - i);
    afterCombinator = combinator;
  }
  return key;
}
}  // namespace

namespace {
// The compound selectors of a key, each a piece of its sample.
size_t SamplePieces(const std::string& key) {
  size_t pieces = 1;
  for (size_t at = FindInSelector(key, " >+~"); at != std::string::npos; at = FindInSelector(key, " >+~", at + 1))
    if (at > 0 && std::string_view(" >+~").find(key[at - 1]) == std::string_view::npos) ++pieces;
  return pieces;
}
}  // namespace

std::string SheetPreviewMark(int n) { return "mvsample-" + std::to_string(n); }

std::string SheetPreviewPage(const std::string& sheet, const std::string& baseFolder, const TPreviewPageInfo& info,
                             int sampleLimit, std::unordered_map<std::string, int>* marks) {
  return SheetPreviewPage(TStringTextSource(sheet), baseFolder, info, sampleLimit, marks);
}

std::string SheetPreviewPage(const TTextSource& sheet, const std::string& baseFolder, const TPreviewPageInfo& info,
                             int sampleLimit, std::unordered_map<std::string, int>* marks) {
  if (marks) marks->clear();
  if (sampleLimit < 0) sampleLimit = SheetPreviewSampleLimit(sheet.Size());
  // The lines before the sheet and those after it, each ended by CRLF: written straight into two
  // texts, not kept one string a line. The sheet goes between them when the page is put together,
  // not copied into a line of its own first.
  std::string head, body;
  auto endLine = [](std::string& text) { text.append("\r\n"); };
  head.append(info.Dtd), endLine(head);
  head.append("<html><head><title>Preview</title>"), endLine(head);
  if (!baseFolder.empty()) head.append("<base href=\"").append(HtmlEscape(AddTrailingSlash(baseFolder))).append("\">"), endLine(head);
  head.append("<style type=\"text/css\"><!--"), endLine(head);
  body.append("--></style>\r\n</head>\r\n<body>\r\n");

  TStringList selectors;
  // Selectors of style rules only: at-rule heads and statements ("@custom-media ...;") and keyframe
  // steps have no sample. Read a piece at a time: the page holds the sheet, and a copy of a huge
  // sheet beside it would be one sheet more at the highest.
  ExtractRuleSelectorsInPieces(sheet, selectors);
  std::unordered_set<std::string> rendered;
  int samples = 0, left = 0;
  for (int i = 0; i < selectors.Count(); ++i) {
    TStringList parts;
    SplitSelectorList(selectors[i], parts, ',');
    for (int k = 0; k < parts.Count(); ++k) {
      const std::string written = parts[k];
      const std::string s = SheetPreviewKey(written);
      const std::string up = Upper(s);
      // A nested selector kept as written (its "&" not put in) has no sample, nor has one whose
      // sample would nest elements deeper than kMostSamplePieces.
      if (s.empty() || up == "@FONT-FACE" || up == "@PAGE" || s.find('[') != std::string::npos ||
          s.find('*') != std::string::npos || FindInSelector(s, "&") != std::string::npos || SamplePieces(s) > kMostSamplePieces)
        continue;
      if (!rendered.insert(s).second) continue;
      // Past the limit the selectors are only counted.
      if (samples >= sampleLimit) {
        ++left;
        continue;
      }
      ++samples;
      if (marks) {
        (*marks)[s] = samples;
        body.append("<mvmark id=\"").append(SheetPreviewMark(samples)).append("\"></mvmark>\r\n");
      }

      char combinator = 0;
      const char* kind = nullptr;
      if (FindInSelector(s, ">") != std::string::npos) combinator = '>', kind = "Child";
      else if (FindInSelector(s, "+") != std::string::npos) combinator = '+', kind = "Adjacent";
      else if (FindInSelector(s, "~") != std::string::npos) combinator = '~', kind = "Sibling";
      else if (FindInSelector(s, " ") != std::string::npos) combinator = ' ', kind = "Contextual";
      if (combinator) {
        std::string open, close;
        // The line's text goes where the list sample's own text would stand: a list shows the text
        // of its option, and "Element OPTION" before it would read as part of this selector's.
        // A list holds no other list: a second list piece ("select option") adds no tags.
        bool inList = false;
        size_t start = 0;
        for (;;) {
          size_t at = FindInSelector(s, std::string_view(&combinator, 1), start);
          std::string piece = Trim(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
          std::string element, cls;
          SplitElementClass(piece, element, cls);
          std::string o, c;
          bool list = false;
          if (!cls.empty() && element.empty()) {
            open += "<span class=\"" + ClassAttributeValue(cls) + "\">";
            close = "</span>" + close;
          } else if (SampleTags(element, cls, info, o, c, &list) && !(list && inList)) {
            open += o;
            close = c + close;
            inList = inList || list;
          }
          if (at == std::string::npos) break;
          start = at + 1;
        }
        body.append(open).append(kind).append(" ").append(HtmlEscape(s)).append(close).append("<br>\r\n");
        continue;
      }
      std::string element, cls;
      SplitElementClass(s, element, cls);
      if (!cls.empty() && element.empty()) {
        body.append("<div class=\"").append(ClassAttributeValue(cls)).append("\">Class ").append(HtmlEscape(cls)).append("</div>\r\n");
        continue;
      }
      std::string sample;
      const std::string upWritten = Upper(written);
      std::string open, close;
      bool list = false;
      if (!SampleTags(element, cls, info, open, close, &list)) continue;
      if (!element.empty() && element[0] == '#') sample = "ID " + HtmlEscape(element.substr(1));
      else if (upWritten == "INPUT") sample.clear();  // its box shows "Element INPUT"
      else if (list && (upWritten == "OPTION" || upWritten == "SELECT")) sample = kListSampleText;
      else sample = "Element " + HtmlEscape(written);  // for a list, its option's only text
      body.append(open).append(sample).append(close).append("<br>\r\n");
    }
  }
  // The sheet's selectors go before the page is put together: a huge sheet has a million of them.
  selectors.Clear();
  std::unordered_set<std::string>().swap(rendered);
  if (left > 0)
    body.append("<hr><p>").append(std::to_string(left)).append(left == 1 ? " more selector is" : " more selectors are")
        .append(" not shown: the preview shows the first ").append(std::to_string(samples)).append(".</p>\r\n");
  body.append("</body></html>\r\n");
  std::string page;
  page.reserve(head.size() + StyleElementTextSize(sheet) + 2 + body.size() + kSheetPreviewSpare);
  page.append(head);
  AppendStyleElementText(page, sheet);
  page.append("\r\n").append(body);
  return page;
}
