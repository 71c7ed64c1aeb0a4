// Plain-text search over the editor's text stream, with or without case (only "a"-"z" fold),
// optionally whole words only: forward, the store cursor's literal scan; backward, Boyer-Moore-Horspool,
// whose skip tables live in a record the editor keeps and are built again only when the search text
// changes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/TextStreams.h"

struct TSearchTables {
  std::string Upper;  // the search text the tables were built for, upper-cased
  std::string Text;   // and as given
  uint8_t ForwardSkip[256] = {};
  uint8_t BackwardSkip[256] = {};
  uint8_t ForwardSkipUpper[256] = {};
  uint8_t BackwardSkipUpper[256] = {};
  bool Built = false;
  // Off, a forward search tries every place in turn instead of going from place to place where the
  // text's first and last characters stand (the scans' reference).
  bool Scans = true;
};

// "a"-"z" to "A"-"Z"; every other byte stays.
inline char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
std::string UpperAscii(const std::string& s);
// "0"-"9", "A"-"Z", "a"-"z" and "_".
bool IsSearchWordChar(char c);

void BuildSkipTables(TSearchTables& record, const std::string& text);

// Searches the stream for text from the 0-based position start: forward, the first hit that begins
// at or after start; backward, the last one that begins at or before it. Returns the hit's position,
// the stream then standing on the hit; a result that is not below the text's length means there is
// none. The search starts from the stream's node when the stream stands at or near start (in the
// document as it is). The tables are built again when the text differs from the record's (in upper
// case when the search ignores case).
int32_t StreamSearch(TEdStream& stream, int32_t start, TSearchTables& record, bool wholeWord, bool caseSensitive,
                     bool backward, const std::string& text);

// True when the two blocks of count bytes are equal (a count of 0 is equal).
bool CompareBlock(const void* a, const void* b, size_t count);
