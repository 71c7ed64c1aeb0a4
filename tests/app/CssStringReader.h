// What a page shows of a style text's strings, read as a browser reads CSS: every quoted string with
// its escapes worked out (a hex code and the blank that may end it, an escaped character, an escaped
// line break), and the comments as they stand. The tests compare what a host sent with what it got
// back in these terms, whatever quotes and escapes the text was written with.
#pragma once
#include <string>
#include <vector>

#include "classlib/AnsiText.h"

namespace css_reader {

inline bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
inline bool IsCssWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// A code that names no character reads as the replacement character.
inline void AppendCodePoint(std::string& out, unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  AppendUtf8(out, static_cast<char32_t>(code));
}

struct TReadCss {
  std::vector<std::string> Strings;   // each string's characters, escapes worked out
  std::vector<std::string> Comments;  // each comment as written, "/*" and "*/" included
  std::string Code;                   // what stands outside strings and comments
};

inline TReadCss ReadCss(const std::string& text) {
  TReadCss read;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (text.compare(i, 2, "/*") == 0) {
      const size_t end = text.find("*/", i + 2);
      const size_t stop = end == std::string::npos ? n : end + 2;
      read.Comments.push_back(text.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (text[i] == '\\') {  // an escape outside a string: one character of a name
      read.Code += text.substr(i, 2);
      i += 2;
      continue;
    }
    if (text[i] != '"' && text[i] != '\'') {
      read.Code += text[i++];
      continue;
    }
    const char quote = text[i++];
    std::string shown;
    while (i < n && text[i] != quote) {
      const char c = text[i];
      if (c == '\r' || c == '\n' || c == '\f') break;  // a bad string ends at its line
      if (c != '\\') {
        shown += c;
        ++i;
        continue;
      }
      if (++i >= n) break;
      if (text[i] == '\r' || text[i] == '\n' || text[i] == '\f') {
        i += text.compare(i, 2, "\r\n") == 0 ? 2 : 1;  // a line break escaped goes
      } else if (IsHex(text[i])) {
        unsigned long code = 0;
        for (int k = 0; k < 6 && i < n && IsHex(text[i]); ++k, ++i)
          code = code * 16 + static_cast<unsigned long>(std::stoul(std::string(1, text[i]), nullptr, 16));
        AppendCodePoint(shown, code);
        if (text.compare(i, 2, "\r\n") == 0) i += 2;
        else if (i < n && IsCssWhiteSpace(text[i])) ++i;
      } else {
        shown += text[i++];
      }
    }
    if (i < n && text[i] == quote) ++i;
    read.Strings.push_back(shown);
  }
  return read;
}

}  // namespace css_reader
