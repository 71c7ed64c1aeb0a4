#include "app/host/HostStyleText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "classlib/SysUtils.h"
#include "core/CssText.h"
#include "core/Settings.h"

namespace {

// Lines as a string list reads them: "\r\n", "\r" and "\n" each end one; a final break adds no
// empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

void RemoveAll(std::string& text, const std::string& what) {
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p)) text.erase(p, what.size());
}

size_t SkipEnclosed(const std::string& s, size_t i, size_t limit);

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Trimmed of white space only: a NUL or another control character at an end is one of the text's
// characters.
std::string TrimBlanks(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && IsWhiteSpace(text[a])) ++a;
  while (b > a && IsWhiteSpace(text[b - 1])) --b;
  return text.substr(a, b - a);
}

// One rule's declarations on one line: its braces dropped, line breaks and runs of blanks made one
// blank, one blank behind every ";" and every comment, none before a ":". Comments, strings and
// parenthesised values are copied as they are written.
std::string OneLineDeclarations(const std::string& text) {
  const size_t n = text.size();
  // A comment left open runs to the end of the text, but not over the rule's own closing brace.
  const size_t commentLimit = n > 0 && text[n - 1] == '}' ? n - 1 : n;
  std::string out;
  std::vector<bool> written;  // out[i] copied as it was written
  auto put = [&](char c, bool asWritten) {
    out += c;
    written.push_back(asWritten);
  };
  auto endsInBlank = [&] { return !out.empty() && !written.back() && out.back() == ' '; };
  for (size_t i = 0; i < n;) {
    const bool comment = text.compare(i, 2, "/*") == 0;
    const size_t end = SkipEnclosed(text, i, comment ? commentLimit : n);
    if (end != i) {
      const size_t start = i;
      for (; i < end; ++i) put(text[i], true);
      if (comment && end - start >= 4 && text.compare(end - 2, 2, "*/") == 0) put(' ', false);
      continue;
    }
    const char c = text[i++];
    if (c == '{' || c == '}') continue;
    if (IsWhiteSpace(c)) {
      if (!out.empty() && !endsInBlank()) put(' ', false);
      continue;
    }
    if (c == ':' && endsInBlank()) {
      out.pop_back();
      written.pop_back();
    }
    put(c, false);
    if (c == ';') put(' ', false);
  }
  // A comment or value left open ends the text with its line break; nothing else ends in white space.
  // NULs that end the text (where a host's string ended) stay at its end, right behind what ends
  // without them: no blank goes before them (the one behind a ";" or a comment, a line break's).
  size_t tail = out.size(), nuls = 0;
  while (tail > 0 && ((out[tail - 1] == '\0' && !written[tail - 1]) || IsWhiteSpace(out[tail - 1]))) {
    if (out[tail - 1] == '\0') ++nuls;
    --tail;
  }
  out.erase(tail);
  out.append(nuls, '\0');
  return out;
}

// A host's style wrapped in braces comes back without them, as an edited one does: the attribute
// holds the declarations alone. NULs behind the braces stay at its end.
std::string WithoutOuterBraces(const std::string& hostText) {
  size_t end = hostText.size(), nuls = 0;
  while (end > 0 && (hostText[end - 1] == '\0' || IsWhiteSpace(hostText[end - 1]))) {
    if (hostText[end - 1] == '\0') ++nuls;
    --end;
  }
  const std::string t = TrimBlanks(hostText.substr(0, end));
  if (t.size() < 2 || t.front() != '{' || t.back() != '}') return hostText;
  return TrimBlanks(t.substr(1, t.size() - 2)) + std::string(nuls, '\0');
}

// What the editor shows of one line of the host's block (as BlockEditorText makes it).
std::string ShownLine(const std::string& hostLine, const std::string& indentUnit) {
  std::string line = hostLine;
  RemoveAll(line, "<!--");
  RemoveAll(line, "-->");
  line = Trim(line);
  if (!line.empty() && line.find(':') != std::string::npos && line.find('{') == std::string::npos)
    line = indentUnit + line;
  return line;
}

// The indentation of the host's first line, tabs taken as the user's indentation unit (its last
// character never counts).
std::string HostFirstIndent(const std::string& o, const std::string& indentUnit) {
  std::string indent;
  size_t first = o.find_first_not_of("\r\n");
  if (first != std::string::npos)
    for (size_t i = first; i + 1 < o.size() && (o[i] == '\t' || o[i] == ' '); ++i) indent += o[i] == '\t' ? indentUnit : " ";
  return indent;
}

}  // namespace

std::string HostIndentUnit(bool useTabs, int tabWidth) {
  if (useTabs) return "\t";
  return std::string(static_cast<size_t>(std::clamp(tabWidth, 0, 64)), ' ');
}

std::string HostIndentUnit() {
  return HostIndentUnit(GetSetting(sidUseTabs).AsBool(), GetSetting(sidTabWidth).AsInt(4));
}

bool HoldsSeveralRules(const std::string& text) {
  if (std::count(text.begin(), text.end(), '}') < 2) return false;
  // A "}" in a comment or a string closes no rule: "content: '}'" is an inline style still.
  int closing = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      const size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) break;
      i = end + 1;
    } else if (c == '"' || c == '\'') {
      const size_t end = CssStringEnd(text, i);
      if (end != std::string::npos) i = end;
    } else if (c == '}' && ++closing == 2) {
      return true;
    }
  }
  return false;
}

std::string BracedDeclarations(const std::string& text) {
  std::string t = TrimBlanks(text);
  if (t.find('{') == std::string::npos) t = "{\r\n" + t;
  if (t.find('}') == std::string::npos) t += "\r\n}";
  return t;
}

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A double quote inside a string as the escape of its code, which ends at a blank: one goes behind it
// where a hex digit or white space follows, so that the character after it stays its own.
void PutEscapedDoubleQuote(std::string& out, char next) {
  out += "\\22";
  if (IsHexDigit(next) || IsWhiteSpace(next)) out += ' ';
}

// The code before the text's first "{" (a rule's selector) dropped, its comments kept: an inline
// style holds declarations alone. A text whose declarations come first is returned as it is.
std::string WithoutSelector(const std::string& text) {
  std::string comments;
  bool code = false;
  for (size_t i = 0; i < text.size();) {
    const size_t end = SkipEnclosed(text, i, text.size());
    if (end != i) {
      if (text.compare(i, 2, "/*") == 0) comments += text.substr(i, end - i) + " ";
      else code = true;
      i = end;
      continue;
    }
    if (text[i] == ';' || text[i] == '}') return text;
    if (text[i] == '{') return code ? comments + text.substr(i) : text;
    // A NUL or another control character is one of the text's characters, no selector.
    code = code || static_cast<unsigned char>(text[i]) > ' ';
    ++i;
  }
  return text;
}

}  // namespace

std::string InlineEditorText(const std::string& hostText, const std::string& indent) {
  std::string t = BracedDeclarations(WithoutSelector(TrimBlanks(hostText)));
  FormatDeclarationBlock(t, cssFormatMultiLine, indent);
  return t;
}

std::string SingleQuoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      // A comment has no escapes: its double quotes become single ones, so the attribute holds none.
      size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      for (; i < end; ++i) out += text[i] == '"' ? '\'' : text[i];
      --i;
      continue;
    }
    const size_t close = (c == '"' || c == '\'') ? CssStringEnd(text, i) : std::string::npos;
    if (close == std::string::npos) {
      out += c == '"' ? '\'' : c;
      continue;
    }
    // A quoted value comes out in single quotes with the characters it shows: an apostrophe in it is
    // escaped, a double quote written as its code, so the attribute holds none.
    out += '\'';
    for (size_t j = i + 1; j < close; ++j) {
      const char d = text[j];
      if (d == '\\' && j + 1 < close) {
        if (text[j + 1] == '"') {
          PutEscapedDoubleQuote(out, text[j + 2]);
        } else {
          out += d;
          out += text[j + 1];
        }
        ++j;
      } else if (d == '"') {
        PutEscapedDoubleQuote(out, text[j + 1]);
      } else if (d == '\'') {
        out += "\\'";
      } else {
        out += d;
      }
    }
    out += '\'';
    i = close;
  }
  return out;
}

std::string InlineStyleOf(const std::string& editorText) {
  std::string t = TrimBlanks(editorText);
  if (t.empty() || HoldsSeveralRules(t)) return t;
  return SingleQuoted(OneLineDeclarations(WithoutSelector(t)));
}

std::string InlineStyleResult(const std::string& editorText, const std::string& hostText, const std::string& indent) {
  // Nothing edited: the host's text as it came (its layout, its strings and comments, a character
  // the editor does not show at its ends), with single quotes for its attribute.
  if (HoldsSeveralRules(hostText)) return editorText == hostText ? hostText : InlineStyleOf(editorText);
  if (editorText == InlineEditorText(hostText, indent)) return SingleQuoted(WithoutOuterBraces(WithoutSelector(hostText)));
  return InlineStyleOf(editorText);
}

std::string BlockEditorText(const std::string& hostText, const std::string& indentUnit) {
  std::string t = hostText;
  RemoveAll(t, "<!--");
  RemoveAll(t, "-->");
  std::vector<std::string> lines = SplitLines(Trim(t));
  for (std::string& line : lines) line = ShownLine(line, indentUnit);
  return JoinLines(lines);
}

std::string CrLfLines(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string HostBlockText(const std::string& editorText, const std::string& hostText, const std::string& indentUnit) {
  const std::string& o = hostText;
  std::string t = CrLfLines(editorText);

  // The host's leading line breaks (its last character is never one of them).
  std::string leading;
  for (size_t i = 0; i + 1 < o.size() && (o[i] == '\r' || o[i] == '\n'); ++i)
    if (o[i] == '\r') leading += "\r\n";

  // The indentation of the host's first line, tabs taken as the user's indentation unit. (Not the
  // first indented line anywhere: in a block whose first line stands at the margin that is a
  // declaration's, and every round trip would shift the whole block once more.)
  const std::string indent = HostFirstIndent(o, indentUnit);

  if (!indent.empty()) {
    std::vector<std::string> lines = SplitLines(t);
    for (std::string& line : lines)
      if (!Trim(line).empty()) line = indent + line;
    t = JoinLines(lines);
  }
  if (o.find("<!--") != std::string::npos && o.find("-->") != std::string::npos)
    t = indent + "<!--\r\n" + TrimRight(t) + "\r\n" + indent + "-->\r\n";
  // The leading breaks stand before the comment, where the host had them.
  return leading + t;
}

namespace {

// A line of the host's text as it came, with its own line break ("" for a last line without one).
struct THostLine {
  std::string text, lineBreak;
};

std::vector<THostLine> HostLines(const std::string& text) {
  std::vector<THostLine> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    size_t stop = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
    lines.push_back({text.substr(start, i - start), text.substr(i, stop - i)});
    i = stop - 1;
    start = stop;
  }
  if (start < text.size()) lines.push_back({text.substr(start), ""});
  return lines;
}

std::string LeadOf(const std::string& line) {
  size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  return line.substr(0, n);
}

// How deep an editor line is indented: whole indentation units (tabs reaching to the next tab stop,
// so a tab and its width in blanks are the same depth), and the blanks left over.
struct TLineDepth {
  size_t Level = 0, Rest = 0;
};

// The editor's depths and the host's indentation: its first line's, and the step it indents a level
// deeper by.
class TLeadDepths {
public:
  TLeadDepths(const std::string& hostText, const std::string& indentUnit, int tabWidth)
      : tabWidth_(static_cast<size_t>(std::max(tabWidth, 1))),
        unitColumns_(std::max<size_t>(Columns(indentUnit), 1)),
        firstIndent_(HostFirstIndent(hostText, indentUnit)) {
    // The host's step: a tab where it indents with tabs, else the editor's unit in blanks.
    bool tabs = false, blanks = false;
    for (const THostLine& line : HostLines(hostText)) {
      const std::string lead = LeadOf(line.text);
      tabs = tabs || lead.find('\t') != std::string::npos;
      blanks = blanks || lead.find(' ') != std::string::npos;
    }
    step_ = tabs ? "\t" : blanks ? std::string(unitColumns_, ' ') : indentUnit;
  }
  TLineDepth Of(const std::string& line) const {
    const size_t columns = Columns(LeadOf(line));
    return {columns / unitColumns_, columns % unitColumns_};
  }
  const std::string& FirstIndent() const { return firstIndent_; }
  const std::string& Step() const { return step_; }

private:
  size_t Columns(const std::string& lead) const {
    size_t column = 0;
    for (char c : lead) column = c == '\t' ? (column / tabWidth_ + 1) * tabWidth_ : column + 1;
    return column;
  }
  size_t tabWidth_, unitColumns_;
  std::string firstIndent_, step_;
};

// For every line of b, the index of the line of a it is kept from, or npos for a line that is new:
// the longest common run of lines, found after the equal head and tail are set aside.
std::vector<size_t> KeptLines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<size_t> from(b.size(), std::string::npos);
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) from[head] = head, ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
    from[b.size() - 1 - tail] = a.size() - 1 - tail;
    ++tail;
  }
  const size_t n = a.size() - head - tail, m = b.size() - head - tail;
  // A middle too large to compare line by line is taken as rewritten.
  if (n == 0 || m == 0 || n * m > 4000000) return from;
  std::vector<std::vector<uint32_t>> run(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      run[i][j] = a[head + i] == b[head + j] ? run[i + 1][j + 1] + 1 : std::max(run[i + 1][j], run[i][j + 1]);
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (a[head + i] == b[head + j]) {
      from[head + j] = head + i;
      ++i, ++j;
    } else if (run[i + 1][j] >= run[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return from;
}

}  // namespace

std::string HostBlockResult(const std::string& editorText, const std::string& hostText, const std::string& indentUnit,
                            int tabWidth) {
  const std::vector<THostLine> host = HostLines(hostText);
  // The host lines the editor showed: from the first to the last that showed anything.
  std::vector<std::string> shown;
  size_t first = host.size(), last = 0;
  for (size_t i = 0; i < host.size(); ++i) {
    shown.push_back(ShownLine(host[i].text, indentUnit));
    if (shown.back().empty()) continue;
    first = std::min(first, i);
    last = i;
  }
  std::vector<std::string> edited;
  for (const THostLine& line : HostLines(CrLfLines(editorText))) edited.push_back(line.text);
  if (first == host.size()) {
    if (edited.empty()) return hostText;
    return HostBlockText(editorText, hostText, indentUnit);
  }
  const std::vector<std::string> before(shown.begin() + static_cast<ptrdiff_t>(first),
                                        shown.begin() + static_cast<ptrdiff_t>(last) + 1);
  // Nothing edited: the host's text exactly as it came.
  if (edited == before) return hostText;

  const std::vector<size_t> kept = KeptLines(before, edited);
  std::vector<bool> stays(before.size(), false);
  for (size_t k : kept)
    if (k != std::string::npos) stays[k] = true;
  // A comment marker on a line that goes with the edit: the host's wrapper is written anew.
  for (size_t i = 0; i < before.size(); ++i) {
    const std::string& text = host[first + i].text;
    if (!stays[i] && (text.find("<!--") != std::string::npos || text.find("-->") != std::string::npos))
      return HostBlockText(editorText, hostText, indentUnit);
  }

  // A new or changed line is indented as the host indents its lines of the same depth in the editor
  // (the nearest such line), whatever blanks or tabs the editor gave it; a depth the host has no line
  // of goes on from the nearest shallower line by the host's own step.
  const TLeadDepths depths(hostText, indentUnit, tabWidth);
  std::vector<TLineDepth> shownDepths;
  for (const std::string& line : before) shownDepths.push_back(depths.Of(line));
  auto hostLeadNear = [&](size_t anchor, const TLineDepth& depth) {
    // The shown lines before the anchor back to the first, then on from it to the last.
    std::vector<size_t> order;
    for (size_t i = std::min(anchor, before.size()); i-- > 0;) order.push_back(i);
    for (size_t i = anchor; i < before.size(); ++i) order.push_back(i);
    for (size_t i : order)
      if (!before[i].empty() && shownDepths[i].Level == depth.Level) return LeadOf(host[first + i].text);
    size_t base = before.size();
    for (size_t i : order)
      if (!before[i].empty() && shownDepths[i].Level < depth.Level &&
          (base == before.size() || shownDepths[i].Level > shownDepths[base].Level))
        base = i;
    std::string lead = base == before.size() ? depths.FirstIndent() : LeadOf(host[first + base].text);
    for (size_t l = base == before.size() ? 0 : shownDepths[base].Level; l < depth.Level; ++l) lead += depths.Step();
    return lead;
  };

  // New lines end as the host's lines do.
  std::string lineBreak = "\r\n";
  for (const THostLine& line : host)
    if (!line.lineBreak.empty()) {
      lineBreak = line.lineBreak;
      break;
    }

  std::vector<THostLine> out;
  // The shown line the next new line stands nearest to: the one after the last kept line.
  size_t anchor = 0;
  for (size_t j = 0; j < edited.size(); ++j) {
    if (kept[j] != std::string::npos) {
      out.push_back(host[first + kept[j]]);
      anchor = kept[j] + 1;
      continue;
    }
    const std::string& line = edited[j];
    std::string text;
    if (!Trim(line).empty()) {
      const TLineDepth depth = depths.Of(line);
      text = hostLeadNear(anchor, depth) + std::string(depth.Rest, ' ') + line.substr(LeadOf(line).size());
    }
    out.push_back({text, lineBreak});
  }
  for (size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i].lineBreak.empty()) out[i].lineBreak = lineBreak;
  if (!out.empty()) out.back().lineBreak = host[last].lineBreak;

  std::string result;
  for (size_t i = 0; i < first; ++i) result += host[i].text + host[i].lineBreak;
  for (const THostLine& line : out) result += line.text + line.lineBreak;
  for (size_t i = last + 1; i < host.size(); ++i) result += host[i].text + host[i].lineBreak;
  return result;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlank(c) || c == '\r' || c == '\n' || c == '\f'; }

// One declaration as it stands in a block's text: [nameStart, nameEnd) the name, [valueStart,
// valueEnd) the value without the blanks and comments around it, end right behind its ";" (or its
// value when it has none).
struct TDeclarationSpan {
  size_t nameStart, nameEnd, valueStart, valueEnd, end;
  bool semicolon;
};

// The end of the comment, string or parenthesis that opens at i (a position behind it), or i when
// none opens there. Unclosed ones run to limit.
size_t SkipEnclosed(const std::string& s, size_t i, size_t limit) {
  if (s.compare(i, 2, "/*") == 0) {
    size_t e = s.find("*/", i + 2);
    return e == std::string::npos || e + 2 > limit ? limit : e + 2;
  }
  if (s[i] == '"' || s[i] == '\'') {
    size_t e = CssStringEnd(s, i);
    return e == std::string::npos || e >= limit ? i : e + 1;
  }
  if (s[i] == '(') {
    int depth = 0;
    for (size_t j = i; j < limit; ++j) {
      size_t k = j == i ? j : SkipEnclosed(s, j, limit);
      if (k != j) {
        j = k - 1;
        continue;
      }
      if (s[j] == '(') ++depth;
      if (s[j] == ')' && --depth == 0) return j + 1;
    }
    return limit;
  }
  return i;
}

// A rule nested in a block (CSS nesting, or an at-rule's block inside a rule): the first character of
// its selector, its "{" and its "}".
struct TNestedRuleSpan {
  size_t start, open, close;
};

// The first position at or after from, outside comments and strings, at which stop says so; limit
// when there is none.
template <typename TStop>
size_t FirstInCode(const std::string& s, size_t from, size_t limit, TStop stop) {
  for (size_t j = from; j < limit; ++j) {
    // A closed group is passed whole, braces in it too (an unquoted url() may hold them).
    const size_t group = s[j] == '(' ? CssClosedParenEnd(s, j) : std::string::npos;
    const size_t k = s[j] != '(' ? SkipEnclosed(s, j, limit) : group <= limit ? group : j;
    if (k != j) j = k - 1;
    else if (stop(j)) return j;
  }
  return limit;
}

// Where the statement that begins at i ends: at its ";" (outside comments, strings and brackets), at
// the "{" of a nested rule's head, at a "}", or at limit.
size_t StatementEnd(const std::string& s, size_t i, size_t limit) {
  int depth = 0;
  return FirstInCode(s, i, limit, [&](size_t j) {
    if (s[j] == '(') ++depth;
    else if (s[j] == ')' && depth > 0) --depth;
    return s[j] == '{' || s[j] == '}' || (s[j] == ';' && depth == 0);
  });
}

// The "}" that closes the block opened at open, past the blocks nested in it; limit when none does.
size_t BlockClose(const std::string& s, size_t open, size_t limit) {
  int depth = 0;
  return FirstInCode(s, open, limit, [&](size_t j) {
    if (s[j] == '{') ++depth;
    return s[j] == '}' && --depth == 0;
  });
}

// The block's own declarations between its first "{" and its last "}", in order; the rules nested in
// it are passed over (into nested, when given). A name without ":" makes none.
std::vector<TDeclarationSpan> DeclarationSpans(const std::string& s, size_t bodyStart, size_t bodyEnd,
                                               std::vector<TNestedRuleSpan>* nested = nullptr) {
  std::vector<TDeclarationSpan> spans;
  size_t i = bodyStart;
  while (i < bodyEnd) {
    if (IsSpace(s[i]) || s[i] == ';') {
      ++i;
      continue;
    }
    if (s.compare(i, 2, "/*") == 0) {
      i = SkipEnclosed(s, i, bodyEnd);
      continue;
    }
    // A statement that reaches a "{" is a nested rule: its declarations are its own.
    const size_t stop = StatementEnd(s, i, bodyEnd);
    if (stop < bodyEnd && s[stop] == '{') {
      const size_t close = BlockClose(s, stop, bodyEnd);
      if (nested) nested->push_back({i, stop, close});
      i = close + 1;
      continue;
    }
    const size_t limit = stop < bodyEnd && s[stop] == ';' ? stop + 1 : stop;
    TDeclarationSpan d{i, i, 0, 0, 0, false};
    size_t j = i;
    size_t colon = std::string::npos;
    for (; j < limit; ++j) {
      size_t k = SkipEnclosed(s, j, limit);
      if (k != j) {
        j = k - 1;
        continue;
      }
      if (s[j] == ':' || s[j] == ';') break;
      if (!IsSpace(s[j])) d.nameEnd = j + 1;
    }
    if (j >= limit || s[j] == ';') {
      i = j + 1;
      continue;
    }
    colon = j;
    d.valueStart = d.valueEnd = colon + 1;
    bool started = false;
    for (j = colon + 1; j < limit && s[j] != ';'; ++j) {
      size_t k = SkipEnclosed(s, j, limit);
      if (k != j && s[j] == '/') {
        j = k - 1;
        continue;
      }
      if (IsSpace(s[j])) continue;
      if (!started) d.valueStart = j;
      started = true;
      d.valueEnd = k != j ? k : j + 1;
      if (k != j) j = k - 1;
    }
    d.semicolon = j < limit;
    d.end = d.semicolon ? j + 1 : d.valueEnd;
    spans.push_back(d);
    i = d.end;
  }
  return spans;
}

// The blanks and tabs in front of position at when nothing else stands between it and the start of
// its line (and that line does not begin before from); npos otherwise.
size_t LineStartBefore(const std::string& s, size_t at, size_t from) {
  size_t p = at;
  while (p > from && IsBlank(s[p - 1])) --p;
  if (p > from && (s[p - 1] == '\r' || s[p - 1] == '\n')) return p;
  return std::string::npos;
}

std::string LineBreakOf(const std::string& s) {
  if (s.find("\r\n") != std::string::npos) return "\r\n";
  if (s.find('\n') != std::string::npos) return "\n";
  if (s.find('\r') != std::string::npos) return "\r";
  return "\r\n";
}

}  // namespace

bool RewriteRuleDeclaration(const std::string& block, const std::string& name, const std::string& value,
                            const std::string& indent, std::string& out) {
  const std::string wanted = LowerCase(Trim(name));
  if (wanted.empty()) return false;
  const size_t open = block.find('{');
  const size_t bodyStart = open == std::string::npos ? 0 : open + 1;
  size_t bodyEnd = block.rfind('}');
  if (bodyEnd == std::string::npos || bodyEnd < bodyStart) bodyEnd = block.size();
  std::vector<TNestedRuleSpan> nested;
  const std::vector<TDeclarationSpan> spans = DeclarationSpans(block, bodyStart, bodyEnd, &nested);
  const TDeclarationSpan* found = nullptr;
  for (const TDeclarationSpan& d : spans)
    if (LowerCase(block.substr(d.nameStart, d.nameEnd - d.nameStart)) == wanted) {
      found = &d;
      break;
    }

  std::string t = block;
  if (found && !value.empty()) {
    // Only the value changes; the blanks around it, the name and the ";" stay as written.
    std::string text = value;
    if (found->valueStart == found->valueEnd && found->valueStart > 0 && t[found->valueStart - 1] == ':')
      text = " " + text;
    t.replace(found->valueStart, found->valueEnd - found->valueStart, text);
  } else if (found) {
    // The declaration goes: on a line of its own the whole line, else with the blanks that parted it
    // from what follows (or, when nothing follows, from what stands before it).
    const TDeclarationSpan& d = *found;
    size_t after = d.end;
    while (after < bodyEnd && IsBlank(t[after])) ++after;
    const bool lineEnds = after >= t.size() || t[after] == '\r' || t[after] == '\n';
    const size_t lineStart = LineStartBefore(t, d.nameStart, bodyStart);
    if (lineEnds && lineStart != std::string::npos && after < t.size()) {
      size_t stop = after + (t.compare(after, 2, "\r\n") == 0 ? 2 : 1);
      t.erase(lineStart, stop - lineStart);
    } else if (lineEnds || after >= bodyEnd) {
      size_t from = d.nameStart;
      while (from > bodyStart && IsBlank(t[from - 1])) --from;
      t.erase(from, d.end - from);
    } else {
      t.erase(d.nameStart, after - d.nameStart);
    }
  } else if (value.empty()) {
    return false;
  } else if (spans.empty() && !nested.empty()) {
    // Only rules nested in it: the declaration goes before the first of them, on a line of its own
    // indented as that rule's line, or on the line where it begins.
    const TNestedRuleSpan& first = nested.front();
    const std::string declaration = Trim(name) + ": " + value + ";";
    const size_t lineStart = LineStartBefore(t, first.start, bodyStart);
    if (lineStart != std::string::npos)
      t.insert(lineStart, t.substr(lineStart, first.start - lineStart) + declaration + LineBreakOf(block));
    else
      t.insert(first.start, declaration + " ");
  } else if (spans.empty()) {
    // No declaration to take the layout from: one a line, indented by the user's unit.
    if (!SetBlockProperty(name, value, t)) return false;
    FormatDeclarationBlock(t, cssFormatMultiLine, indent);
  } else {
    // A new declaration behind the last one, written as that one is: on a line of its own, indented
    // as the rule's declarations, when the rule has them a line each; else on the same line.
    const TDeclarationSpan& last = spans.back();
    std::string separator = t.substr(last.nameEnd, last.valueStart - last.nameEnd);
    if (separator.find_first_of("\r\n") != std::string::npos || separator.find(':') == std::string::npos)
      separator = ": ";
    const std::string declaration = Trim(name) + separator + value + (last.semicolon ? ";" : "");
    size_t at = last.end;
    if (!last.semicolon) {
      t.insert(last.valueEnd, ";");
      at = last.valueEnd + 1;
      bodyEnd += 1;
    }
    bool multiLine = t.substr(bodyStart, bodyEnd - bodyStart).find_first_of("\r\n") != std::string::npos;
    if (multiLine) {
      // Behind the comments that end the last declaration's line. A rule nested right after it on
      // that line keeps the new one on the line, before it.
      size_t lineEnd = at;
      while (lineEnd < bodyEnd && t[lineEnd] != '\r' && t[lineEnd] != '\n') {
        if (IsBlank(t[lineEnd])) ++lineEnd;
        else if (t.compare(lineEnd, 2, "/*") == 0) lineEnd = SkipEnclosed(t, lineEnd, bodyEnd);
        else break;
      }
      if (lineEnd < bodyEnd && (t[lineEnd] == '\r' || t[lineEnd] == '\n')) {
        while (lineEnd > at && IsBlank(t[lineEnd - 1])) --lineEnd;
        at = lineEnd;
      } else if (std::any_of(nested.begin(), nested.end(), [&](const TNestedRuleSpan& r) {
                   return r.start + (last.semicolon ? 0 : 1) == lineEnd;
                 })) {
        multiLine = false;
      }
    }
    if (multiLine) {
      std::string lineIndent = indent;
      bool own = false;
      for (auto d = spans.rbegin(); d != spans.rend() && !own; ++d) {
        size_t start = LineStartBefore(block, d->nameStart, bodyStart);
        if (start != std::string::npos) {
          lineIndent = block.substr(start, d->nameStart - start);
          own = true;
        }
      }
      t.insert(at, LineBreakOf(block) + lineIndent + declaration);
    } else {
      t.insert(at, " " + declaration);
    }
  }
  if (t == block) return false;
  out = t;
  return true;
}

bool RewriteInlineDeclaration(const std::string& text, const std::string& name, const std::string& value,
                              const std::string& indent, std::string& out) {
  std::string t;
  if (!RewriteRuleDeclaration(BracedDeclarations(text), name, value, indent, t)) return false;
  t = Trim(t);
  if (t == text) return false;
  out = t;
  return true;
}
