// Temporary files of the program (preview pages, the empty page): every one is registered here and
// deleted when the program ends.
#pragma once
#include <string>
#include <vector>

// The system's temporary folder, with a trailing separator.
std::string GetTempFolder();
// Adds a file to the list of files deleted at the end (once; the same name again is ignored).
void RegisterTempFile(const std::string& fileName);
// The files registered and not yet deleted.
std::vector<std::string> RegisteredTempFiles();
// Deletes every registered file that exists; the names of files that could not be deleted stay
// listed. Runs by itself when the program ends.
void DeleteTempFiles();
