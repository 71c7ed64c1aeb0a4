// Text between the system's UTF-16, this program's 8-bit strings and the bytes of text files.
//
// The program's 8-bit strings are in the active code page. Its manifest asks for UTF-8 as that code
// page, which the system grants from Windows 10 version 1903 on (and Wine from version 8): every
// character then has its bytes, and each "A" call of the system takes and gives UTF-8. Where the
// request is not granted the strings stay in the system's ANSI code page, as before.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 code units to the active code page; characters it lacks become its replacement character.
// The host build stands in UTF-8 for the active code page.
std::string ToAnsi(std::wstring_view w);
// The active code page to UTF-16.
std::wstring FromAnsi(std::string_view s);

// True when the 8-bit strings are UTF-8 (the manifest's request was granted).
bool TextIsUtf8();

// The window property of a control that takes typed characters as the bytes of the program's
// code page, one WM_CHAR per byte and each character whole (the message loop sends them so).
// Without it a window gets them as the system gives them: in the keyboard's ANSI code page.
inline constexpr char kUtf8CharsProp[] = "MarvaneUtf8Chars";

// ---- UTF-8 characters in 8-bit strings ----

// A byte that continues a multi-byte UTF-8 character (10xxxxxx).
constexpr bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Every byte is 7-bit.
bool IsSevenBit(std::string_view bytes);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates, nothing
// past U+10FFFF.
bool IsValidUtf8(std::string_view bytes);
// In UTF-8 strings: position holds a byte after the first of a well-formed character. Bytes that
// form no character stand for one character each.
bool InsideUtf8Char(std::string_view text, size_t position);
// The start of the character after the one at position (past all its bytes), at most text's length.
size_t NextCharStart(std::string_view text, size_t position);
// The start of the character before position (0 at the start).
size_t PrevCharStart(std::string_view text, size_t position);
// The code point of the well-formed character at position, and its byte count in length; for any
// other byte its own value (Latin-1) with length 1.
char32_t DecodeUtf8At(std::string_view text, size_t position, size_t* length);
// Appends the UTF-8 bytes of a code point (a lone surrogate too: its three bytes, as the host text
// needs to give back unpaired units unchanged).
void AppendUtf8(std::string& out, char32_t c);

// ---- Text files ----

// How the bytes of a text file stand for its characters.
enum class TFileEncoding {
  Plain,    // 7-bit only: every reading agrees
  Legacy,   // the system's ANSI code page (what the program wrote before it had UTF-8)
  Utf8,     // UTF-8 without a byte-order mark
  Utf8Bom,  // UTF-8 after the mark EF BB BF
  Raw,      // bytes that no reading returns unchanged: kept exactly as they came
};

struct TDecodedText {
  std::string Text;  // in the active code page
  TFileEncoding Encoding = TFileEncoding::Plain;
};

// A file's bytes as text. A form is taken only when writing the text back in that form gives the very
// same bytes; otherwise the bytes are kept as they are (Raw), so an untouched file saves byte for byte.
TDecodedText DecodeFileText(std::string_view bytes);
// The text as a file's bytes in the given form. A form that cannot hold every character is left for
// UTF-8 with a byte-order mark, and encoding is changed to say so; Plain text that gained other
// characters is written as the sheet's @charset names (UTF-8), else in the ANSI code page when that
// holds them all, else as UTF-8 with the mark.
std::string EncodeFileText(std::string_view text, TFileEncoding& encoding);

// The sheet's @charset rule at its very start names UTF-8.
bool DeclaresUtf8Charset(std::string_view text);

// The code page of Legacy files (the system's ANSI code page; 1252 on the host build, where Latin-1
// stands in for it).
unsigned LegacyCodePage();
