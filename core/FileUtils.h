// Free routines on file names and files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "classlib/SysUtils.h"

// Name tests and splitting (no file-system access).
bool IsValidFileNameChar(char c);
bool IsValidFileName(std::string_view name);  // false for an empty name
std::string ExtractNameAfterSlash(std::string_view path);
std::string ExtractPathWithSlash(std::string_view path);
std::string FileNameNoExt(std::string_view path);
bool IsURL(std::string_view text);
bool IsDrivePath(std::string_view text);
// A name the system takes for a device wherever it stands, whatever its extension ("nul.css",
// "C:\work\COM1.txt", "con "), or a path into the device namespace ("\\.\"): no file can be read or
// written under it.
bool IsDeviceName(std::string_view path);
// Bytes that are no text: a NUL byte, or control characters (other than tab, line ends, form feed
// and the end-of-file mark) in more than one in sixteen of the first few thousand bytes. Text in UTF-16
// or UTF-32 after its byte-order mark is not binary.
bool LooksBinary(std::string_view bytes);

// The program's folder, with a trailing "\".
std::string ApplicationDir();
// The system folder as the system names it: no trailing "\".
std::string GetSystemDir();
// Last write time; 0 when there is no such file.
TDateTime GetFileDateTime(const std::string& fileName);
// Size in bytes; -1 when there is no such file.
long long GetFileSizeByName(const std::string& fileName);
// What tells whether a file was written since it was last looked at: its size and the system's time
// of its last write (100-nanosecond units). A name that is a link gives the file it leads to.
struct TFileStamp {
  long long Size = -1;  // -1: there is no such file
  unsigned long long WriteTime = 0;
  bool Exists() const { return Size >= 0; }
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp GetFileStamp(const std::string& fileName);
std::string ShortPathName(const std::string& path);
std::string LongPathName(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& fileName);

// The files that the system's list of renames left for its restart deletes there, as that list is
// stored (the registry's PendingFileRenameOperations): NUL-separated pairs of a source path, "\??\"
// before it, and a target, empty for a deletion ("!" before a target that may replace a file). A pair
// cut short by the end of the list counts as nothing; so does a source without a path.
std::vector<std::string> RemovalsAtRestart(std::string_view pendingRenames);
// How many of the removals that the system's list leaves for its restart delete the file, whatever
// name reaches it (a short name, another spelling).
int RemovalsAtRestartOf(const std::string& fileName);

// A program's own file, watched from the program's start. An uninstall while the program runs deletes
// it, renames it, or (a file in use cannot always go at once) leaves it for the system's restart. A
// removal that waited for the restart before the watch began is an earlier uninstall's, followed by a
// new installation: it does not count.
class TProgramFileWatch {
public:
  TProgramFileWatch() = default;
  explicit TProgramFileWatch(std::string fileName);
  // The file is gone, or the restart is to delete it more often than at the start.
  bool Removed() const;

private:
  std::string file_;
  int removalsAtStart_ = 0;
};

// False when the file does not exist; errors of the open or the read are raised.
bool LoadFileToString(const std::string& fileName, std::string& text);
// Writes the text exactly as given. Every failure is reported (Report, shown by the application) and
// gives false: a read-only file, a missing folder, a file in use (with Retry), a full disk, any other
// error. The text is written through SaveBytesSafely, so a failed save never damages the old file;
// a file that another program holds open so that it can't be replaced is reported as in use.
bool SaveTextFile(const std::string& fileName, const std::string& text);
