#include "core/CssText.h"

#include <cstring>

#include <vector>

#include "classlib/SysUtils.h"
#include "core/Settings.h"
#include "core/StrUtils.h"

namespace {

// What each character of a block text is, for the searches that must not look inside comments,
// quoted strings or parenthesised values.
enum CharKind : std::uint8_t { ckCode, ckComment, ckProtected };

std::vector<std::uint8_t> ClassifyCss(const std::string& t) {
  const size_t n = t.size();
  std::vector<std::uint8_t> kind(n, ckCode);
  size_t i = 0;
  // A "*/" with no "/*" at all closes a comment that began before this text.
  if (t.find("/*") == std::string::npos) {
    size_t e = t.find("*/");
    if (e != std::string::npos) {
      for (; i < e + 2; ++i) kind[i] = ckComment;
    }
  }
  int depth = 0;
  char quote = 0;
  for (; i < n; ++i) {
    const char c = t[i];
    if (quote) {
      kind[i] = ckProtected;
      if (c == '\\' && i + 1 < n) {
        kind[++i] = ckProtected;
      } else if (c == quote) {
        quote = 0;
      } else if (c == '\r' || c == '\n') {
        // A string never spans lines: an unbalanced quote must not swallow the rest of the sheet.
        quote = 0;
        if (!depth) kind[i] = ckCode;
      }
      continue;
    }
    if ((c == '"' || c == '\'') && CssStringEnd(t, i) != std::string::npos) {
      quote = c;
      kind[i] = ckProtected;
    } else if (!depth && c == '/' && i + 1 < n && t[i + 1] == '*') {
      size_t e = t.find("*/", i + 2);
      size_t end = e == std::string::npos ? n : e + 2;
      for (; i < end; ++i) kind[i] = ckComment;
      --i;
    } else if (const size_t end = depth ? std::string::npos : CssClosedParenEnd(t, i); end != std::string::npos) {
      // A closed group is written as it stands, braces in it too.
      for (; i < end; ++i) kind[i] = ckProtected;
      --i;
    } else if (c == '(') {
      ++depth;
      kind[i] = ckProtected;
    } else if (depth) {
      if (c == '{' || c == '}') {
        depth = 0;  // an unclosed "(" ends with the block
      } else {
        kind[i] = ckProtected;
        if (c == ')') --depth;
      }
    }
  }
  return kind;
}

// The text with everything but code blanked; positions agree with the text.
std::string MaskCss(const std::string& t) {
  std::string m = t;
  auto kind = ClassifyCss(t);
  for (size_t i = 0; i < m.size(); ++i)
    if (kind[i] != ckCode) m[i] = ' ';
  return m;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool IsNameChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
         u == '_' || u >= 0x80;
}

bool IsLetter(char c) {
  std::string s(1, c);
  return AnsiUpperCase(s) != AnsiLowerCase(s);
}

// Trimmed of white space only: a NUL or another control character at an end is one of the text's
// characters, which a reformatting must not drop.
std::string TrimCssWhiteSpace(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Index of the first ";" or "}" of the code at or after from; npos when the text ends first.
size_t FindDeclarationEnd(const std::string& masked, size_t from) {
  return masked.find_first_of(";}", from);
}

std::string DeleteBraces(const std::string& s) { return DeleteChars(s, "{}"); }

}  // namespace

size_t CssClosedParenEnd(const std::string& text, size_t open) {
  if (open >= text.size() || text[open] != '(') return std::string::npos;
  int parens = 0, braces = 0;
  for (size_t j = open; j < text.size(); ++j) {
    const char c = text[j];
    if (c == '"' || c == '\'') {
      const size_t e = CssStringEnd(text, j);
      if (e != std::string::npos) j = e;
    } else if (c == '\\') {
      ++j;
    } else if (c == '(') {
      ++parens;
    } else if (c == ')') {
      if (--parens == 0) return braces == 0 ? j + 1 : std::string::npos;
    } else if (c == '{') {
      ++braces;
    } else if (c == '}' && --braces < 0) {
      return std::string::npos;
    }
  }
  return std::string::npos;
}

size_t CssStringEnd(const std::string& text, size_t open) {
  for (size_t j = open + 1; j < text.size(); ++j) {
    if (text[j] == '\\') ++j;
    else if (text[j] == text[open]) return j;
    else if (text[j] == '\r' || text[j] == '\n') break;
  }
  return std::string::npos;
}

bool ExtractCssURL(const std::string& value, std::string& url) {
  if (LowerCase(value).find("url") == std::string::npos) return false;
  std::string t = Trim(value);
  std::string lower = LowerCase(t);
  size_t open = lower.find("url(");
  if (open == std::string::npos) return false;
  size_t close = t.find(')', open + 4);
  if (close == std::string::npos) return false;
  std::string target = DeleteChars(t.substr(open + 3, close - open - 2), "\"'()");
  if (target.empty()) return false;
  url = target;
  return true;
}

void EscapeCssName(const std::string& name, std::string& pattern) {
  std::string n = AnsiLowerCase(Trim(name));
  pattern.clear();
  for (char c : n) {
    if (IsLetter(c)) {
      pattern += '[';
      pattern += AnsiUpperCase(std::string(1, c));
      pattern += c;
      pattern += ']';
    } else if (c == '-') {
      pattern += "\\-";
    } else {
      pattern += c;
    }
  }
}

void StripCssComments(std::string& text, std::uint8_t options) {
  if (text.find('*') == std::string::npos) return;
  const bool blank = options & cssBlankComments;
  auto remove = [&](size_t from, size_t to) {  // [from, to)
    if (blank) {
      for (size_t i = from; i < to; ++i) text[i] = ' ';
    } else {
      text.erase(from, to - from);
    }
  };
  size_t s = text.find("/*");
  if (s == std::string::npos) {
    size_t p = text.find("*/");
    if (p != std::string::npos) remove(0, p + 2);
    return;
  }
  if (blank) {
    // Blanked comments no longer hold "/*": the search goes on after each.
    for (; s != std::string::npos; s = text.find("/*", s)) {
      const size_t e = text.find("*/", s + 2);
      remove(s, e == std::string::npos ? text.size() : e + 2);
    }
    return;
  }
  // One pass, not one erase per comment (a large sheet holds thousands). A "/" just before a removed
  // comment and a "*" just after it open a comment too, as when each comment was erased and the text
  // searched again from its start. What is kept moves down in place (it never overtakes what is still
  // to be read): a large sheet is not copied.
  size_t kept = 0, from = 0;
  auto keep = [&](size_t to) {  // text[from, to) after what is kept
    if (kept != from) std::memmove(text.data() + kept, text.data() + from, to - from);
    kept += to - from;
  };
  for (; s != std::string::npos; s = text.find("/*", from)) {
    keep(s);
    size_t e = text.find("*/", s + 2);
    from = e == std::string::npos ? text.size() : e + 2;
    while (from < text.size() && kept > 0 && text[kept - 1] == '/' && text[from] == '*') {
      --kept;
      e = text.find("*/", from + 1);
      from = e == std::string::npos ? text.size() : e + 2;
    }
    if (from >= text.size()) break;
  }
  if (from < text.size()) keep(text.size());
  text.resize(kept);
}

bool FindBlockProperty(const std::string& text, const std::string& name, int& pos, int& len) {
  std::string n = AnsiLowerCase(Trim(name));
  if (n.empty()) return false;
  std::string m = AnsiLowerCase(MaskCss(text));
  // Declarations stand inside the braces: "p.color:hover {" holds no property.
  size_t open = m.find('{');
  size_t from = open == std::string::npos ? 0 : open + 1;
  for (size_t i = m.find(n, from); i != std::string::npos; i = m.find(n, i + 1)) {
    // A whole name only: "color" is not found inside "background-color", nor in "*color", which
    // is a property of its own for the old browsers that read it.
    if (i > 0 && (IsNameChar(m[i - 1]) || m[i - 1] == '*')) continue;
    size_t j = i + n.size();
    while (j < m.size() && IsBlank(m[j])) ++j;
    if (j < m.size() && m[j] == ':') {
      pos = static_cast<int>(i) + 1;
      len = static_cast<int>(j - i) + 1;
      return true;
    }
  }
  return false;
}

namespace {

// Removes the declaration of Name; false when it is there but its end cannot be found (a block
// without its closing brace), which leaves the block as it was.
bool DeleteDeclaration(const std::string& name, std::string& block) {
  int pos, len;
  if (!FindBlockProperty(block, name, pos, len)) return true;
  const size_t start = static_cast<size_t>(pos - 1);
  size_t e = FindDeclarationEnd(MaskCss(block), start + static_cast<size_t>(len));
  if (e == std::string::npos) return false;
  size_t end = block[e] == ';' ? e + 1 : e;  // the rule's "}" stays
  while (end < block.size() && (block[end] == '\r' || block[end] == '\n')) ++end;
  block.erase(start, end - start);
  return true;
}

}  // namespace

void DeleteBlockProperty(const std::string& name, std::string& block) { DeleteDeclaration(name, block); }

bool AddBlockProperty(const std::string& name, const std::string& value, std::string& block) {
  block = TrimRight(block);
  std::string indent;
  if (int tabs = MaxLeadingRun(block, '\t'); tabs >= 1) indent.assign(static_cast<size_t>(tabs), '\t');
  else if (int blanks = MaxLeadingRun(block, ' '); blanks >= 1) indent.assign(static_cast<size_t>(blanks), ' ');
  else indent = " ";
  const std::string decl = name + " : " + value + ";";

  if (Trim(DeleteBraces(block)).empty()) {
    block = "{\r\n" + indent + decl + "\r\n}";
    return true;
  }

  // The closing brace is the first one outside comments and strings; whatever follows it is kept.
  std::string tail = "}";
  {
    std::string m = MaskCss(block);
    size_t b = m.find('}');
    if (b != std::string::npos) {
      tail = block.substr(b);
      block.erase(b);
    }
  }
  size_t ws = block.size();
  while (ws > 0 && (block[ws - 1] == ' ' || block[ws - 1] == '\t')) --ws;
  const std::string closing = block.substr(ws) + tail;
  block = TrimRight(block);

  // The last declaration needs its ";" unless the block is still open; a comment after it does not
  // end it.
  {
    std::string m = MaskCss(block);
    auto kind = ClassifyCss(block);
    size_t k = m.size();
    while (k > 0 && (kind[k - 1] == ckComment || IsBlank(m[k - 1]))) --k;
    if (k > 0 && block[k - 1] != ';' && block[k - 1] != '{') block += ';';
  }

  const std::string lineBreak = block.find('\r') != std::string::npos ? "\r\n" : " ";
  block += lineBreak + indent + decl + lineBreak + closing;
  return true;
}

bool SetBlockProperty(const std::string& name, const std::string& value, std::string& block) {
  if (name.empty()) return false;
  if (value.empty()) return DeleteDeclaration(name, block);
  if (DeleteChars(block, "\t\r\n ") == "{}") {
    block = "{\r\n\t" + name + " : " + value + ";\r\n}";
    return true;
  }
  int pos, len;
  if (!FindBlockProperty(block, name, pos, len)) return AddBlockProperty(name, value, block);

  const std::string m = MaskCss(block);
  size_t colon = m.find(':', static_cast<size_t>(pos - 1));
  if (colon == std::string::npos) return false;
  const size_t valueStart = colon + 1;
  size_t e = FindDeclarationEnd(m, valueStart);
  if (e == std::string::npos) return false;
  std::string replacement = " " + value;
  if (block[e] == '}') replacement += ";\r\n";
  block.replace(valueStart, e - valueStart, replacement);
  return true;
}

bool FormatDeclarationBlock(std::string& text, std::uint8_t options, const std::string& indent) {
  const std::string original = text;
  const std::string src = TrimCssWhiteSpace(text);
  const auto kind = ClassifyCss(src);

  // Characters with what they are: strings, parenthesised values and comments are copied as they are
  // written (a ";" in them ends nothing, their blanks and line breaks stay), and the line break the
  // multi-line form puts after a comment goes after its last character.
  enum : std::uint8_t { fkCode, fkWritten, fkCommentEnd };
  std::string s;
  std::vector<std::uint8_t> fk;
  s.reserve(src.size());
  fk.reserve(src.size());
  auto put = [&](char c, std::uint8_t k) {
    s += c;
    fk.push_back(k);
  };
  // A closed comment keeps every character (it often holds a rule put aside); one left open runs to
  // the end of the text and must not keep the block's own brace. A "*/" that closes a comment begun
  // before the text is code.
  size_t commentEnd = 0;  // end of the comment around i, 0 outside one
  bool closed = false;
  for (size_t i = 0; i < src.size(); ++i) {
    const char c = src[i];
    if (kind[i] == ckComment && (i == 0 || kind[i - 1] != ckComment)) {
      size_t e = i;
      while (e < src.size() && kind[e] == ckComment) ++e;
      const bool opened = src.compare(i, 2, "/*") == 0;
      closed = opened && e - i >= 4 && src.compare(e - 2, 2, "*/") == 0;
      commentEnd = opened ? e : 0;
    }
    const bool inComment = kind[i] == ckComment && i < commentEnd;
    if (kind[i] == ckProtected || (inComment && closed)) {
      put(c, inComment && i + 1 == commentEnd ? fkCommentEnd : fkWritten);
    } else if (inComment) {
      if (c != '{' && c != '}') put(c, fkWritten);
    } else if (c == '{' || c == '}') {
      continue;
    } else if (c == '\t' || c == '\r' || c == '\n') {
      put(' ', fkCode);  // a line break separates words as a blank does
    } else {
      put(c, fkCode);
    }
  }

  // Collapse runs of blanks, and drop the blank after ";" and after "*/".
  auto endsComment = [](const std::string& t, const std::vector<std::uint8_t>& k, size_t i) {
    return k[i] == fkCommentEnd || (k[i] == fkCode && t[i] == '/' && i > 0 && t[i - 1] == '*' && k[i - 1] == fkCode);
  };
  std::string t;
  std::vector<std::uint8_t> tk;
  for (size_t i = 0; i < s.size(); ++i) {
    if (fk[i] == fkCode && s[i] == ' ' && !t.empty()) {
      const char prev = t.back();
      if ((tk.back() == fkCode && (prev == ' ' || prev == ';')) || endsComment(t, tk, t.size() - 1)) continue;
    }
    t += s[i];
    tk.push_back(fk[i]);
  }
  // Trim the blanks of the code at both ends.
  size_t a = 0, b = t.size();
  while (a < b && tk[a] == fkCode && IsBlank(t[a])) ++a;
  while (b > a && tk[b - 1] == fkCode && IsBlank(t[b - 1])) --b;

  const bool multi = options & cssFormatMultiLine;
  const std::string afterSep = multi ? "\r\n" + indent : " ";
  std::string body;
  for (size_t i = a; i < b; ++i) {
    body += t[i];
    if ((tk[i] == fkCode && t[i] == ';') || (i > a && endsComment(t, tk, i))) body += afterSep;
  }
  if (multi) {
    text = "{\r\n" + indent + TrimCssWhiteSpace(body);
    text = TrimCssWhiteSpace(text) + "\r\n}";
  } else {
    text = "{ " + TrimCssWhiteSpace(body);
    text = TrimCssWhiteSpace(text) + " }";
  }
  return text != original;
}

bool AtRuleHoldsStyleRules(const std::string& name) {
  static const char* const kNames[] = {"media", "supports", "container", "layer", "document", "-moz-document",
                                       "scope", "starting-style"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

std::string CssIndentUnit() {
  std::string indent = "\t";
  if (!GetSetting(sidUseTabs).AsBool()) {
    // A damaged stored width must not make a monster indentation.
    int width = GetSetting(sidTabWidth).AsInt(4);
    indent.assign(static_cast<size_t>(width < 0 ? 0 : (width > 64 ? 64 : width)), ' ');
  }
  return indent;
}

bool FormatDeclarationBlock(std::string& text, std::uint8_t options) {
  return FormatDeclarationBlock(text, options, CssIndentUnit());
}

bool FormatRuleBlock(std::string& text, std::uint8_t options, const std::string& base) {
  return FormatRuleBlock(text, options, CssIndentUnit(), base);
}

namespace {

// Past the comment or quoted text that begins at i of text; i when none does.
size_t PastCssCommentOrString(const std::string& text, size_t i) {
  const char c = text[i];
  if (c == '(') {
    // A closed group's braces are its own (an unquoted url() may hold them).
    const size_t end = CssClosedParenEnd(text, i);
    return end == std::string::npos ? i : end;
  }
  if (c != '/' && c != '"' && c != '\'') return i;
  if (c == '/' && text.compare(i, 2, "/*") == 0) {
    const size_t end = text.find("*/", i + 2);
    return end == std::string::npos ? text.size() : end + 2;
  }
  if (text[i] == '"' || text[i] == '\'') {
    const size_t end = CssStringEnd(text, i);
    if (end != std::string::npos) return end + 1;
  }
  return i;
}

// Rules nested deeper than this are kept as written: a sheet nested without end must not take the
// formatting as deep as it goes.
constexpr int kFormatNestingDepth = 64;

// A piece of a block's inside: a run of its own declarations, or a rule nested in it with its
// selector (what stands after the last ";" before its "{") through its "}".
struct TRuleBlockPart {
  size_t Start, End;
  bool Rule;
  size_t Open;  // a rule's "{"
  bool Closed;  // a rule's "}" is there
};

std::vector<TRuleBlockPart> RuleBlockParts(const std::string& inner) {
  std::vector<TRuleBlockPart> parts;
  size_t runStart = 0, lastSemicolon = 0;
  for (size_t i = 0; i < inner.size();) {
    const size_t past = PastCssCommentOrString(inner, i);
    if (past != i) {
      // A comment that begins a statement stays out of the selector after it.
      const size_t statement = std::max(runStart, lastSemicolon);
      if (inner[i] == '/' && inner.find_first_not_of(" \t\r\n\f\v", statement) == i) lastSemicolon = past;
      i = past;
      continue;
    }
    if (inner[i] == ';') {
      lastSemicolon = ++i;
      continue;
    }
    if (inner[i] != '{') {
      ++i;
      continue;
    }
    const size_t selector = std::max(runStart, lastSemicolon);
    int depth = 0;
    size_t k = i;
    while (k < inner.size()) {
      const size_t over = PastCssCommentOrString(inner, k);
      if (over != k) {
        k = over;
        continue;
      }
      if (inner[k] == '{') ++depth;
      else if (inner[k] == '}' && --depth == 0) break;
      ++k;
    }
    const size_t end = std::min(k + 1, inner.size());
    parts.push_back({runStart, selector, false, 0, false});
    parts.push_back({selector, end, true, i, k < inner.size()});
    i = runStart = lastSemicolon = end;
  }
  parts.push_back({runStart, inner.size(), false, 0, false});
  return parts;
}

bool IsIndentChar(char c) { return c == ' ' || c == '\t'; }

// The blanks and tabs that begin the line holding position at; firstLead for the text's first line.
std::string LeadOfLineAt(const std::string& text, size_t at, const std::string& firstLead) {
  const size_t lineEnd = text.find_last_of("\r\n", at == 0 ? 0 : at - 1);
  if (at == 0 || lineEnd == std::string::npos) return firstLead;
  size_t k = lineEnd + 1;
  while (k < text.size() && IsIndentChar(text[k])) ++k;
  return text.substr(lineEnd + 1, k - lineEnd - 1);
}

// The indentation a nested rule [first, end) is written at: the blanks before its selector where it
// begins its line; else, for a rule begun behind other text, those before its "}" where that stands
// alone on its last line; else those of its first line.
std::string WrittenRuleLead(const std::string& inner, size_t first, size_t end, const std::string& base) {
  const std::string line = LeadOfLineAt(inner, first, base);
  const size_t lineBreak = first == 0 ? std::string::npos : inner.find_last_of("\r\n", first - 1);
  if (lineBreak != std::string::npos && lineBreak + 1 + line.size() == first) return line;
  const size_t lastBreak = end == 0 ? std::string::npos : inner.find_last_of("\r\n", end - 1);
  if (lastBreak == std::string::npos || lastBreak < first) return line;
  size_t k = lastBreak + 1;
  while (k < end && IsIndentChar(inner[k])) ++k;
  return k + 1 == end && inner[k] == '}' ? inner.substr(lastBreak + 1, k - lastBreak - 1) : line;
}

// Text kept as written (a nested rule, a selector list) whose first line now begins with newLead: its
// other lines move with it where they begin with its old lead, so a rule's "}" stays under its
// selector.
std::string MovedLines(const std::string& rule, const std::string& oldLead, const std::string& newLead) {
  std::string out;
  out.reserve(rule.size());
  for (size_t i = 0; i < rule.size();) {
    const size_t lineEnd = std::min(rule.find_first_of("\r\n", i), rule.size());
    if (i > 0 && lineEnd > i && rule.compare(i, oldLead.size(), oldLead) == 0) {
      out += newLead;
      i += oldLead.size();
    }
    out.append(rule, i, lineEnd - i);
    size_t next = lineEnd;
    if (next < rule.size() && rule[next] == '\r') ++next;
    if (next < rule.size() && rule[next] == '\n') ++next;
    out.append(rule, lineEnd, next - lineEnd);
    i = next;
  }
  return out;
}

bool FormatRuleBlockAt(std::string& text, std::uint8_t options, const std::string& indent, const std::string& base,
                       int depth) {
  const std::string original = text;
  const bool multi = options & cssFormatMultiLine;
  std::string inner = TrimCssWhiteSpace(text);
  if (!inner.empty() && inner.front() == '{') inner.erase(0, 1);
  if (!inner.empty() && inner.back() == '}') inner.pop_back();
  const std::vector<TRuleBlockPart> parts = RuleBlockParts(inner);
  if (parts.size() == 1) {
    // A plain block: declarations one level in from the rule's own indentation, its "}" at it.
    if (!FormatDeclarationBlock(text, options, base + indent)) return false;
    if (multi && !base.empty()) text.insert(text.size() - 1, base);
    return text != original;
  }
  // Each piece on a line of its own, one level in: runs of the block's own declarations formatted,
  // nested rules formatted a level deeper each (multi-line) or kept as written (single line).
  const std::string lead = base + indent;
  std::string out = "{";
  for (const TRuleBlockPart& part : parts) {
    std::string piece = inner.substr(part.Start, part.End - part.Start);
    if (TrimCssWhiteSpace(piece).empty()) continue;
    if (part.Rule) {
      const size_t first = part.Start + piece.find_first_not_of(" \t\r\n\f\v");
      if (multi && part.Closed && depth < kFormatNestingDepth) {
        std::string block = inner.substr(part.Open, part.End - part.Open);
        FormatRuleBlockAt(block, options, indent, lead, depth + 1);
        // A selector list over several lines moves with its first line.
        const std::string selector =
            MovedLines(TrimCssWhiteSpace(inner.substr(first, part.Open - first)), LeadOfLineAt(inner, first, base), lead);
        piece = selector.empty() ? block : selector + " " + block;
      } else {
        piece = MovedLines(TrimCssWhiteSpace(piece), WrittenRuleLead(inner, first, part.End, base), lead);
      }
      out += "\r\n" + lead + piece;
      continue;
    }
    std::string run = "{" + piece + "}";
    FormatDeclarationBlock(run, options, lead);
    // Without the braces the formatter put around the declarations.
    run = multi ? run.substr(3, run.size() - 6) : lead + run.substr(2, run.size() - 4);
    out += "\r\n" + run;
  }
  out += "\r\n" + base + "}";
  text = out;
  return text != original;
}

}  // namespace

bool FormatRuleBlock(std::string& text, std::uint8_t options, const std::string& indent, const std::string& base) {
  return FormatRuleBlockAt(text, options, indent, base, 0);
}

bool StripImportant(std::string& value) {
  size_t p = value.find("!important");
  if (p == std::string::npos) return false;
  value.erase(p, 10);
  value = Trim(value);
  return true;
}
