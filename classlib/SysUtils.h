// Small text and number routines used everywhere. Text is 8-bit in the system code page.
#pragma once
#include <string>
#include <string_view>

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// ASCII letters compared without regard to case; <0, 0, >0.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Case-insensitive comparison by the user's locale (the system's own comparison on Windows).
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// The key the locale sorts a text by, for sorting or matching many texts with one locale call each
// instead of one per comparison: the keys of two texts compare (byte by byte, as std::string does)
// as AnsiCompareText (ignoreCase) or AnsiCompareStr compares the texts themselves. False, and no
// key, for a text those do not compare by the locale alone (one that is not well-formed UTF-8 where
// the program's text is UTF-8), for the empty text and where the system gives none: such a text is
// compared the slow way.
bool AnsiSortKey(std::string_view s, bool ignoreCase, std::string& key);

std::string UpperCase(std::string_view s);  // ASCII letters only
std::string LowerCase(std::string_view s);
std::string AnsiUpperCase(std::string_view s);  // by the locale
std::string AnsiLowerCase(std::string_view s);

// Trimming drops blanks and control characters (everything up to and including the blank).
std::string Trim(std::string_view s);
// The same, as a view of s: nothing copied.
std::string_view TrimView(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string IntToStr(long long v);
std::string IntToHex(unsigned long long v, int digits);
// Decimal, or hexadecimal after "$" or "0x"; optional sign; surrounding blanks are not allowed.
bool TryStrToInt(std::string_view s, int& value);
int StrToInt(std::string_view s);  // raises EConvertError
int StrToIntDef(std::string_view s, int def);

bool StartsText(std::string_view prefix, std::string_view s);  // ignoring ASCII case
bool EndsText(std::string_view suffix, std::string_view s);
