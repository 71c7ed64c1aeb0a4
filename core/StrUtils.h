// Free routines on 8-bit strings. Positions are 1-based and 0 means "not found", as everywhere in
// the program's string routines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

using TkqStringArray = std::vector<std::string>;

// The locale's separators, read once from the user's settings (defaults ".", ":", "/", "/").
char DecimalSeparator();
char TimeSeparator();
char DateSeparator();
char ThousandSeparator();

// Position of the first occurrence of search in source at or after |start|; a negative start ignores
// letter case. "?" in search is a wildcard that matches any one character, so a literal "?" cannot
// be searched for.
int ScanWild(std::string_view source, std::string_view search, int start);
// Replaces every non-overlapping occurrence found by ScanWild ("?" is a wildcard here too) and
// returns how many were replaced; source is rewritten only when that is above 0.
int ReplaceAllInPlace(std::string& source, std::string_view search, std::string_view replacement,
                      bool ignoreCase);
int ReplaceAll(const std::string& source, std::string_view search, std::string_view replacement,
               std::string& result, bool ignoreCase);
// Copies up to count characters of source (from sourceStart) over dest (from destStart), clipped to
// both strings.
void CopyIntoString(std::string_view source, int sourceStart, std::string& dest, int count, int destStart);

int CharPos(char c, std::string_view s, int start = 1);
int CharCount(std::string_view s, char c);
std::string DeleteChar(std::string_view s, char c);
// A character set is given as the string of its members.
std::string DeleteChars(std::string_view s, std::string_view set);
std::string ReplaceChar(std::string_view s, char oldChar, char newChar);
bool ContainsCharOf(std::string_view s, std::string_view set);
std::string RepeatString(std::string_view s, int n);
// Blanks the characters start through start + count (count + 1 of them), clipped to the string.
std::string BlankRange(std::string_view s, int start, int count);

// Appends "/" when the text holds one, else "\"; an empty text or one ending in a separator stays.
std::string AddTrailingSlash(std::string_view text);
std::string RemoveTrailingSlash(std::string_view text);

bool IsNumeric(std::string_view text);
// The longest run of c that begins a line (the first line included).
int MaxLeadingRun(std::string_view text, char c);

bool StringArrayContains(const TkqStringArray& array, std::string_view text);
void SwapStrings(int i, int j, TkqStringArray& array);
void CopyStringArray(const TkqStringArray& source, TkqStringArray& dest);

// Names (properties, value types, units, keywords, colour names) compared and cased without regard
// to letter case. Printable ASCII, which is all a shipped definition holds, needs no locale: the
// answers are AnsiSameText's, AnsiLowerCase's and AnsiUpperCase's without their round trip through
// the system (slow under Wine). Other text still takes that round trip.
// Printable ASCII only (no control or 8-bit characters): a name that needs no locale.
bool IsPlainAscii(std::string_view s);
bool SameName(std::string_view a, std::string_view b);
std::string LowerName(std::string_view s);
std::string UpperName(std::string_view s);
