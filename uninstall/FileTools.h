// File and folder operations of the uninstaller: nothing here deletes a folder that still holds
// anything, so whatever the user put into an installation folder survives.
#pragma once
#include <string>

namespace filetools {

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Deletes the file when it exists; failures are not reported.
void DeleteFileIfExists(const std::string& path);
// Removes the folder only when it is empty; true when it is gone afterwards.
bool RemoveEmptyFolder(const std::string& path);
// The path, or the path with 2, 3... after it, whichever names nothing yet.
std::string UnusedName(const std::string& path);

std::string WithTrailingSlash(const std::string& path);
std::string WithoutTrailingSlash(const std::string& path);
std::string LowerCase(std::string s);

}  // namespace filetools
