/*
 * Writes a range of the text store as an HTML page or an RTF document, coloured and styled as the
 * screen shows it. WalkRuns splits the range into runs of characters that share one token byte,
 * and it signals each line end. TStyleTable turns a token into resolved colours and bold, italic
 * and underline bits. Each exporter keeps the style it last wrote and emits only what changes
 * between runs, and it passes every character through HtmlEscape or RtfEscape. RTF first builds a
 * colour table from style 0 and each defined style, so that its runs can refer to colours by
 * index.
 */
#include "editor/MemoExport.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "editor/EditorSettings.h"
#include "editor/TextStore.h"

namespace {

// Caps the RTF colour table; once it is full, a colour not in it falls back to entry 0
// (foreground) or entry 1 (background).
constexpr int kColorTableSize = 256;
// System colour indexes the styles fall back to.
constexpr int kWindowColor = 5, kWindowTextColor = 8;

// With the top bit set, the value is a system colour with its index in the low byte: indexes 7, 8
// and 9 become black and all others white. Any other value keeps its low 24 bits, so 0x12345678
// gives 0x345678.
uint32_t DefaultResolve(int32_t color) {
  if (static_cast<uint32_t>(color) & 0x80000000u) {
    const int index = color & 0xFF;
    return index == kWindowTextColor || index == 7 /* menu text */ || index == 9 /* caption text */ ? 0x000000u
                                                                                                   : 0xFFFFFFu;
  }
  return static_cast<uint32_t>(color) & 0xFFFFFFu;
}

// A style's resolved colours (0x00BBGGRR) and font-style bits, as the screen shows them.
struct TRunStyle {
  uint32_t Fore = 0, Back = 0xFFFFFF;
  uint8_t Bits = 0;  // 1 bold, 2 italic, 4 underline
};

class TStyleTable {
public:
  TStyleTable(const TSM_Settings& settings, const TExportInfo& info) : settings_(settings) {
    resolve_ = info.ResolveColor ? info.ResolveColor : DefaultResolve;
  }
  // A style with default colours takes style 0's colours, and when style 0 is default too, the
  // system window text or window colour. Only the bold, italic and underline bits of the font
  // style are kept.
  TRunStyle Of(uint8_t style) const {
    const TSM_Style& s0 = settings_.GetStyle(0);
    const TSM_Style& st = settings_.GetStyle(style);
    TRunStyle r;
    r.Fore = st.UseDefaultForeground
                 ? (s0.UseDefaultForeground ? resolve_(kSysColorFlag | kWindowTextColor) : resolve_(s0.Foreground))
                 : resolve_(st.Foreground);
    r.Back = st.UseDefaultBackground
                 ? (s0.UseDefaultBackground ? resolve_(kSysColorFlag | kWindowColor) : resolve_(s0.Background))
                 : resolve_(st.Background);
    r.Bits = st.FontStyle & (sfsBold | sfsItalic | sfsUnderline);
    return r;
  }
  // The style of a token byte.
  uint8_t StyleOf(uint8_t token) const { return settings_.TokenStyle(token); }

private:
  const TSM_Settings& settings_;
  std::function<uint32_t(int32_t)> resolve_;
};

// Calls run(text, count, token) for each run of characters of [start, end) with one token byte, and
// lineEnd() after each node that ends a line or ends the range: a word-wrapped line stays one line.
template <typename Run, typename LineEnd>
void WalkRuns(const TTextStore& store, const TExportInfo& info, int32_t start, int32_t end, Run run, LineEnd lineEnd) {
  // Both ends are clamped into the text, and an empty or reversed range writes nothing, not even a
  // line end.
  start = std::clamp(start, 0, store.TextLength());
  end = std::clamp(end, 0, store.TextLength());
  if (start >= end) return;
  int32_t nodeStart = 0;
  // FindNode gives the node holding start and that node's document offset in nodeStart. From and
  // to then clip the range to the node's own characters.
  const TLineNode* node = store.FindNode(start, &nodeStart);
  while (node && nodeStart < end) {
    const int32_t from = std::max(start, nodeStart) - nodeStart;
    const int32_t to = std::min(end, nodeStart + node->Length) - nodeStart;
    const uint8_t* tokens = info.TokensOf ? info.TokensOf(node) : node->Tokens();
    for (int32_t i = from; i < to;) {
      // A node without tokens is one run, passed on as token -1 so that the callers use style 0 as
      // it is.
      const uint8_t token = tokens ? tokens[i] : 0;
      int32_t j = i + 1;
      while (j < to && (tokens ? tokens[j] : 0) == token) ++j;
      run(node->Text.get() + i, j - i, tokens ? token : -1);
      i = j;
    }
    // The range's last node gets a line end even in the middle of a line, so the output always
    // finishes its last line.
    const bool last = nodeStart + node->Length >= end || !node->Next();
    if (node->EndsLine() || last) lineEnd();
    nodeStart += node->Length;
    node = node->Next();
  }
}

// Formats up to three unsigned values into 96 bytes; snprintf cuts any longer output.
std::string Printf(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

// 0x00BBGGRR to 0x00RRGGBB.
uint32_t ToHtml(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Six lowercase hex digits, as "%.6x" writes them, without the formatting machinery (a colour
// change is written at almost every token).
void AppendHex6(uint32_t v, std::string& out) {
  // Takes one nibble per shift from 20 down to 0, so 0x00ABCD gives "00abcd".
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = 20; shift >= 0; shift -= 4) out += kDigits[(v >> shift) & 0xF];
}

}  // namespace

// Tab and non-breaking space become "&nbsp;", other control characters are dropped, and bytes from
// 128 up become numeric references such as "&#233;".
void HtmlEscape(char c, std::string& out) {
  const auto u = static_cast<unsigned char>(c);
  switch (u) {
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    // "&" too, or text such as "&lt;" would come out as "<".
    case '&': out += "&amp;"; return;
    case '"': out += "&quot;"; return;
    case '\t':
    case 160: out += "&nbsp;"; return;
    default: break;
  }
  if (u < 32) return;
  if (u >= 128) {
    out += "&#" + std::to_string(u) + ";";
    return;
  }
  out += c;
}

// NUL is dropped, CR becomes a paragraph and form feed a page break. The apostrophe, other control
// bytes and bytes from 128 up are written as hex escapes, so 0xE9 becomes \'e9.
void RtfEscape(char c, std::string& out) {
  const auto u = static_cast<unsigned char>(c);
  switch (u) {
    case 0: return;
    case '\t': out += "\\tab "; return;
    case 12: out += "\\page "; return;
    case '\r': out += "\\par "; return;
    case '\'': out += "\\'27"; return;
    case '\\': out += "\\\\"; return;
    case '{': out += "\\{"; return;
    case '}': out += "\\}"; return;
    default: break;
  }
  if (u < 32 || u >= 128) {
    out += Printf("\\'%.2x", u);
    return;
  }
  out += c;
}

// Writes a whole page: a head with the escaped title and date, body colours taken from style 0,
// then every run inside one PRE block.
void ExportHtml(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end,
                const TExportInfo& info, std::string& out) {
  const TStyleTable styles(settings, info);
  auto escaped = [](const std::string& text) {
    std::string s;
    for (char c : text) HtmlEscape(c, s);
    return s;
  };
  const TRunStyle base = styles.Of(0);
  out += "<HTML><HEAD>\r\n";
  out += "<META NAME=\"Generator\" CONTENT=\"TCustomSourceMemo\">\r\n";
  out += "<TITLE>" + escaped(info.Title) + "</TITLE>\r\n";
  out += "<META NAME=\"Date\" CONTENT=\"" + escaped(info.Date) + "\">\r\n";
  out += "</HEAD>\r\n";
  out += Printf("<BODY TEXT=\"#%.6x\" BGCOLOR=\"#%.6x\">\r\n", ToHtml(base.Fore), ToHtml(base.Back));
  out += "<PRE><FONT FACE=\"" + escaped(info.FontName) + "\">\r\n";
  uint32_t fore = base.Fore;
  uint8_t bits = 0;
  static const char* const kOn[] = {"<B>", "<I>", "<U>"};
  static const char* const kOff[] = {"</B>", "</I>", "</U>"};
  auto setBits = [&](uint8_t want) {
    for (int b = 0; b < 3; ++b) {
      const uint8_t bit = static_cast<uint8_t>(1u << b);
      if ((bits & bit) != (want & bit)) out += (want & bit) ? kOn[b] : kOff[b];
    }
    bits = want;
  };
  WalkRuns(
      store, info, start, end,
      [&](const char* text, int32_t count, int token) {
        const TRunStyle st = token < 0 ? base : styles.Of(styles.StyleOf(static_cast<uint8_t>(token)));
        if (st.Fore != fore) {
          out += "</FONT><FONT COLOR=\"#";
          AppendHex6(ToHtml(st.Fore), out);
          out += "\">";
          fore = st.Fore;
        }
        setBits(st.Bits);
        for (int32_t i = 0; i < count; ++i) HtmlEscape(text[i], out);
      },
      [&] { out += "\r\n"; });
  // Tags still open are closed, so that the page's markup is whole.
  setBits(0);
  out += "</PRE></FONT></BODY></HTML>\r\n";
}

void ExportRtf(const TTextStore& store, const TSM_Settings& settings, int32_t start, int32_t end,
               const TExportInfo& info, std::string& out) {
  const TStyleTable styles(settings, info);
  const TRunStyle base = styles.Of(0);
  // Entries 0 and 1 are style 0's foreground and background, which match \cf0\cb1 in the opening
  // group. Each defined style then adds each of its colours once, up to 256 entries in all.
  std::vector<uint32_t> table{base.Fore, base.Back};
  auto add = [&](uint32_t color) {
    if (table.size() < kColorTableSize && std::find(table.begin(), table.end(), color) == table.end())
      table.push_back(color);
  };
  for (int s = 0; s < 256 && table.size() < kColorTableSize; ++s) {
    if (!settings.GetStyle(s).Defined) continue;
    const TRunStyle st = styles.Of(static_cast<uint8_t>(s));
    add(st.Fore);
    add(st.Back);
  }
  auto index = [&](uint32_t color, int fallback) {
    const auto it = std::find(table.begin(), table.end(), color);
    return it == table.end() ? fallback : static_cast<int>(it - table.begin());
  };
  out += "{\\rtf1 \\deff1";
  std::string face;
  for (char c : info.FontName) RtfEscape(c, face);
  out += "{\\fonttbl " + Printf("{\\f1 \\fnil\\fcharset%u ", info.CharSet) + face + ";}}\r\n";
  out += "{\\colortbl";
  for (uint32_t c : table) out += Printf("\\red%u\\green%u\\blue%u;", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  out += "}\r\n";
  // \fs counts half points, so the size is doubled, and a negative size is written as 0.
  out += Printf("{\\f1\\fs%u\\cf0\\cb1 ", static_cast<uint32_t>(std::max(0, info.FontSize) * 2));
  // Starts from style 0's colours with no font bits, as the opening group sets them, so the first
  // run writes only the bits and colours that differ.
  TRunStyle current = base;
  current.Bits = 0;
  static const char* const kOn[] = {"\\b1 ", "\\i1 ", "\\ul1 "};
  static const char* const kOff[] = {"\\b0 ", "\\i0 ", "\\ul0 "};
  WalkRuns(
      store, info, start, end,
      [&](const char* text, int32_t count, int token) {
        const TRunStyle st = token < 0 ? base : styles.Of(styles.StyleOf(static_cast<uint8_t>(token)));
        for (int b = 0; b < 3; ++b) {
          const uint8_t bit = static_cast<uint8_t>(1u << b);
          if ((current.Bits & bit) != (st.Bits & bit)) out += (st.Bits & bit) ? kOn[b] : kOff[b];
        }
        if (st.Fore != current.Fore) {
          out += "\\cf";
          out += std::to_string(index(st.Fore, 0));
          out += ' ';
        }
        if (st.Back != current.Back) {
          out += "\\cb";
          out += std::to_string(index(st.Back, 1));
          out += ' ';
        }
        current = st;
        for (int32_t i = 0; i < count; ++i) RtfEscape(text[i], out);
      },
      [&] { out += "\r\n"; });
  // Closes the text group and then the document group.
  out += "}}";
}
