#include "app/HostStyleText.h"

#include <algorithm>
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

void ReplaceAllOf(std::string& text, const std::string& what, const std::string& with) {
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + with.size()))
    text.replace(p, what.size(), with);
}

}  // namespace

std::string HostIndentUnit(bool useTabs, int tabWidth) {
  if (useTabs) return "\t";
  return std::string(static_cast<size_t>(std::clamp(tabWidth, 0, 64)), ' ');
}

std::string HostIndentUnit() {
  return HostIndentUnit(GetSetting(sidUseTabs).AsBool(), GetSetting(sidTabWidth).AsInt(4));
}

bool HoldsSeveralRules(const std::string& text) { return std::count(text.begin(), text.end(), '}') >= 2; }

std::string BracedDeclarations(const std::string& text) {
  std::string t = Trim(text);
  if (t.find('{') == std::string::npos) t = "{\r\n" + t;
  if (t.find('}') == std::string::npos) t += "\r\n}";
  return t;
}

std::string InlineEditorText(const std::string& hostText, const std::string& indent) {
  std::string t = BracedDeclarations(hostText);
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
      // A comment is no value: its quotes only change.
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
    // A quoted value comes out in single quotes; a quote inside it that would now end it early is
    // escaped, so the value stays what it was.
    out += '\'';
    for (size_t j = i + 1; j < close; ++j) {
      const char d = text[j];
      if (d == '\\' && j + 1 < close) {
        out += '\\';
        out += text[j + 1] == '"' ? '\'' : text[j + 1];
        ++j;
      } else if (d == '\'' || d == '"') {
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
  std::string t = Trim(editorText);
  if (t.empty() || HoldsSeveralRules(t)) return t;
  FormatDeclarationBlock(t, 0, "\t");
  // The formatted block is "{ ... }": its own braces are the first "{" and the last "}" (a "}"
  // inside a quoted value is the value's).
  size_t open = t.find('{');
  if (open != std::string::npos) t.erase(0, open + 1);
  size_t close = t.rfind('}');
  if (close != std::string::npos) t.erase(close);
  ReplaceAllOf(t, " :", ":");
  return Trim(SingleQuoted(t));
}

std::string BlockEditorText(const std::string& hostText, const std::string& indentUnit) {
  std::string t = hostText;
  RemoveAll(t, "<!--");
  RemoveAll(t, "-->");
  std::vector<std::string> lines = SplitLines(Trim(t));
  for (std::string& line : lines) {
    line = Trim(line);
    if (!line.empty() && line.find(':') != std::string::npos && line.find('{') == std::string::npos)
      line = indentUnit + line;
  }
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
  std::string indent;
  size_t first = o.find_first_not_of("\r\n");
  if (first != std::string::npos)
    for (size_t i = first; i + 1 < o.size() && (o[i] == '\t' || o[i] == ' '); ++i) indent += o[i] == '\t' ? indentUnit : " ";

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

bool RewriteRuleDeclaration(const std::string& block, const std::string& name, const std::string& value,
                            const std::string& indent, std::string& out) {
  std::string t = block;
  if (!SetBlockProperty(name, value, t) || t == block) return false;
  FormatDeclarationBlock(t, cssFormatMultiLine, indent);
  out = t;
  return true;
}

bool RewriteInlineDeclaration(const std::string& text, const std::string& name, const std::string& value,
                              const std::string& indent, std::string& out) {
  const std::string before = BracedDeclarations(text);
  std::string t = before;
  if (!SetBlockProperty(name, value, t) || t == before) return false;
  t = Trim(t);
  FormatDeclarationBlock(t, cssFormatMultiLine, indent);
  out = t;
  return true;
}
