// Font groups: ready-made font-family lists that the user keeps for reuse, one per line in the file
// of setting FontGroupsFile.
#pragma once
#include <string>

class TStrings;

// When the file exists Items is loaded from it without its blank lines; true when a line is left.
// False (Items untouched) when there is no file.
bool LoadFontGroups(TStrings& Items);
// Writes Items to the file, only when the file already exists; true when written. A write that
// fails is reported (Report) and leaves the old file as it was.
bool SaveFontGroups(const TStrings& Items);
// The file of setting FontGroupsFile exists (and opens).
bool FontGroupsFileExists();
// Adds Group at the end unless the file already holds it (ignoring case), creating the file when
// there is none. True only when the group was saved; a failed write is reported.
bool AddFontGroupIfNew(const std::string& Group);
