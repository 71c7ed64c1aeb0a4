#include "core/CssRule.h"

#include <algorithm>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/SysUtils.h"
#include "core/CssText.h"

namespace {
constexpr int kDeclarationIndex = 61104;

// The first "*/" outside quoted strings; npos when none.
size_t StrayCommentClose(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '"' || text[i] == '\'') {
      const size_t e = CssStringEnd(text, i);
      if (e != std::string::npos) {
        i = e;
        continue;
      }
    }
    if (text[i] == '*' && text[i + 1] == '/') return i;
  }
  return std::string::npos;
}

// The characters the reading of declarations looks at: quotes, comment marks and braces.
bool IsDeclarationMark(char c) { return c == '"' || c == '\'' || c == '/' || c == '*' || c == '{' || c == '}'; }

// The characters the reading of a declaration list acts on: escapes, quotes, parentheses, the
// separators of names and values and the ends of declarations.
bool IsDeclarationStop(char c) {
  return c == '\\' || c == '"' || c == '\'' || c == '(' || c == ')' || c == ':' || c == '=' || c == ';';
}

// Removing a comment can pair a quote with another on its line that the comment kept apart: what
// stood in a string is then outside one. Read as what is left reads, a brace there goes and comment
// marks are kept apart, so the declarations are the ones the rule written back is read as (a "*/"
// would close a comment there and take the declarations before it along).
// Settled in place: most texts have nothing to settle, and are then left as they are, uncopied.
void SettleDeclarationText(std::string& text) {
  // Each brace looked for on its own: find_first_of looks for its set at every character.
  if (text.find('{') == std::string::npos && text.find('}') == std::string::npos && text.find("/*") == std::string::npos &&
      text.find("*/") == std::string::npos)
    return;
  std::string settled;
  settled.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const size_t e = CssStringEnd(text, i);
      if (e != std::string::npos) {
        settled.append(text, i, e - i + 1);
        i = e;
        continue;
      }
    }
    if (c == '{' || c == '}') {
      // A blank, not nothing: a backslash before it escapes what it escaped before.
      settled += ' ';
      continue;
    }
    if (!settled.empty() && ((c == '*' && settled.back() == '/') || (c == '/' && settled.back() == '*')))
      settled += ' ';
    settled += c;
  }
  text = std::move(settled);
}

// Blanks and control characters taken off both ends, in place.
void TrimDeclarationText(std::string& text) {
  size_t n = text.size();
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) <= ' ') --n;
  text.resize(n);
  size_t i = 0;
  while (i < n && static_cast<unsigned char>(text[i]) <= ' ') ++i;
  text.erase(0, i);
}

}  // namespace

void TkqCssRule::AddRecord(const TkqCssDeclarationRec& rec) { FDeclarations.push_back(rec); }

void TkqCssRule::Add(const std::string& name, const std::string& value, const std::string& extra) {
  FDeclarations.push_back({name, value, extra});
}

void TkqCssRule::Assign(const TkqCssRule& source) {
  if (&source == this) return;
  FDeclarations.clear();
  for (const auto& d : source.FDeclarations) Add(d.Name, d.Value, d.Extra);
}

const TkqCssDeclarationRec& TkqCssRule::Declaration(int index) const {
  if (index < 0 || index >= Count())
    throw EListError(FmtLoadStr(kDeclarationIndex, {index}));
  return FDeclarations[static_cast<size_t>(index)];
}

int TkqCssRule::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < FDeclarations.size(); ++i)
    if (AnsiCompareText(FDeclarations[i].Name, name) == 0) return static_cast<int>(i);
  return -1;
}

std::string TkqCssRule::GetValue(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? std::string() : FDeclarations[static_cast<size_t>(i)].Value;
}

void TkqCssRule::SetValue(const std::string& name, const std::string& value, const std::string& extra) {
  int i = IndexOf(name);
  if (i < 0) {
    Add(name, value, extra);
    return;
  }
  FDeclarations[static_cast<size_t>(i)].Value = value;
  FDeclarations[static_cast<size_t>(i)].Extra = extra;
}

bool TkqCssRule::ParseDeclarations(const std::string& text) {
  FDeclarations.clear();
  // The text is read where it is; copied only to cut a stray comment close off its start.
  std::string cut;
  bool isCut = false;
  if (text.find("/*") == std::string::npos) {
    // A "*/" with no "/*" closes a comment begun before the text, unless it stands in a string (a
    // value such as content: "*/", as AsText writes it back).
    const size_t close = text.find("*/") == std::string::npos ? std::string::npos : StrayCommentClose(text);
    if (close != std::string::npos) cut = text.substr(close + 2), isCut = true;
  }
  const std::string& work = isCut ? cut : text;
  // Comments and the rule's braces go. A closed string is copied as it is: comment marks and braces in
  // it are text.
  std::string noBraces;
  noBraces.reserve(work.size());
  for (size_t i = 0; i < work.size(); ++i) {
    // Most characters are none of those looked at below: a run of them is copied at once.
    const size_t plain = i;
    while (i < work.size() && !IsDeclarationMark(work[i])) ++i;
    if (i > plain) noBraces.append(work, plain, i - plain);
    if (i == work.size()) break;
    const char c = work[i];
    if (c == '"' || c == '\'') {
      size_t e = CssStringEnd(work, i);
      if (e != std::string::npos) {
        noBraces.append(work, i, e - i + 1);
        i = e;
        continue;
      }
    } else if (c == '/' && i + 1 < work.size() && work[i + 1] == '*') {
      size_t e = work.find("*/", i + 2);
      if (e == std::string::npos) break;
      i = e + 1;
      continue;
    }
    if (c == '{' || c == '}') continue;
    // The rule written back must not open or close a comment that this text does not: a "/" and a
    // "*" joined by removing a brace or a comment, or a stray "*/" (which would be read as the end of
    // a comment begun before the text, taking the declarations before it), are kept apart.
    if (!noBraces.empty() && ((c == '*' && noBraces.back() == '/') || (c == '/' && noBraces.back() == '*')))
      noBraces += ' ';
    noBraces += c;
  }
  SettleDeclarationText(noBraces);
  TrimDeclarationText(noBraces);
  return ReadDeclarationList(noBraces);
}

bool TkqCssRule::ReadDeclarationList(const std::string& work) {
  if (work.empty()) return false;
  // Room for the declarations at once (one ";" ends each but perhaps the last), within reason: a
  // ";" in a string or a name ends none.
  constexpr size_t kReservedMost = 256;
  FDeclarations.reserve(std::min(static_cast<size_t>(std::count(work.begin(), work.end(), ';')) + 1, kReservedMost));

  bool inName = true, inValue = false, escaped = false;
  int parens = 0;  // depth of parentheses in the value: url(), and functions nested in functions
  char quote = 0;  // the quote that opened the current string, 0 outside strings
  // The declaration read is the text from start to its end, split at colon: every character but the
  // separator and the closing ";" is its name's or its value's, so they are taken as ranges.
  const std::string_view all(work);
  size_t start = 0, colon = 0;
  for (size_t i = 0; i < work.size(); ++i) {
    // Characters that change nothing here are passed at once: they are the name's or the value's.
    if (!escaped)
      while (i + 1 < work.size() && !IsDeclarationStop(work[i])) ++i;
    const char c = work[i];
    const bool last = i + 1 == work.size();
    // A string ends only at the quote that opened it: an apostrophe inside "..." is text, so is an
    // escaped quote.
    if (escaped) {
      escaped = false;
    } else if (quote && c == '\\') {
      escaped = true;
    } else if (c == '"' || c == '\'') {
      if (!quote && CssStringEnd(work, i) != std::string::npos) quote = c;
      else if (quote == c) quote = 0;
    } else if (c == '(' && inValue && !quote) {
      ++parens;
    } else if (c == ')' && parens && !quote) {
      --parens;
    }
    if (inName && (c == ':' || c == '=') && !quote && !parens) {
      inName = false;
      inValue = true;
      colon = i;
      continue;
    }
    if ((c == ';' && inValue && !quote && !parens) || last) {
      const size_t end = last && c != ';' ? i + 1 : i;
      // Made in place: each text copied once from the list, not moved on again.
      TkqCssDeclarationRec& d = FDeclarations.emplace_back();
      d.Name.assign(TrimView(all.substr(start, (inName ? end : colon) - start)));
      if (!inName) d.Value.assign(TrimView(all.substr(colon + 1, end - colon - 1)));
      start = i + 1;
      inName = true;
      inValue = false;
      continue;
    }
  }
  return !FDeclarations.empty();
}

void TkqCssRule::AsText(std::string& text) const {
  text = "{";
  for (const auto& d : FDeclarations)
    if (!d.Value.empty()) text += "\r\n" + d.Name + ": " + d.Value + ";";
  text += "\r\n}";
}

std::string TkqCssRule::AsText() const {
  std::string t;
  AsText(t);
  return t;
}
