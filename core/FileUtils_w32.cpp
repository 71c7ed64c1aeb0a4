/*
 * Windows versions of the file routines declared in FileUtils.h: file times, sizes and stamps,
 * path spelling, whole-file loading and saving, and the restart removal list. SaveTextFile checks
 * the read-only mark and the folder, then hands the bytes to SaveBytesSafely and reports each
 * outcome with a way out; only a retried in-use file loops. RemovalsAtRestartOf reads the registry
 * list, splits it with RemovalsAtRestart and matches each entry by volume and file index, or by
 * long name when either file cannot be opened. TProgramFileWatch takes that count once at
 * construction and compares later counts with it.
 */
#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/Report.h"
#include "classlib/ResStrings.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/WinGuards.h"
#include "core/FileUtils.h"
#include "core/StrUtils.h"

namespace {
constexpr int kFileInUse = 65248;
constexpr int kPathInvalid = 65249;
constexpr int kSaveError = 65250;
constexpr int kReadOnly = 65279;
constexpr int kSaveWayOut = 65264;
constexpr int kFileStreamReadError = 60004;  // the class library's "Stream read error"

// The UTC file time is made local, then turned into days plus a fraction of a day; a failed
// conversion gives 0. For example, noon on 31 December 1899 gives 1 + 0.5 = 1.5.
TDateTime FileTimeToDateTime(const FILETIME& ft) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) return 0;
  // Days since 30 December 1899.
  auto daysFromCivil = [](int y, unsigned m, unsigned d) {
    // Years are counted from March so that a leap day ends its year: January and February belong
    // to the year before.
    y -= m <= 2;
    // Rounds down for negative years: y = -1 gives (-400) / 400 = -1.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March: March gives (153 * 0 + 2) / 5 = 0, and January gives (153 * 10
    // + 2) / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1 January 1970 day 0; only the difference taken below matters.
    return era * 146097 + static_cast<int>(doe) - 719468;
  };
  int days = daysFromCivil(st.wYear, st.wMonth, st.wDay) - daysFromCivil(1899, 12, 30);
  // 18:00:00.000 gives 64800 / 86400 = 0.75.
  double frac = (st.wHour * 3600.0 + st.wMinute * 60.0 + st.wSecond + st.wMilliseconds / 1000.0) / 86400.0;
  return days + frac;
}

bool FindEntry(const std::string& name, WIN32_FIND_DATAA& data) {
  // FindFirstFileA also takes wildcards; data then holds the first entry that matches.
  TFindHandle found(FindFirstFileA(name.c_str(), &data));
  return found.Valid();
}

}  // namespace

std::string ApplicationDir() {
  std::vector<char> buf(MAX_PATH);
  for (;;) {
    // A result equal to the buffer size means the name was cut, so the buffer doubles and the call
    // repeats. The sizes run 260, 520 and so on; once the buffer passes 32768, whatever was
    // returned is used.
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n < buf.size() || buf.size() > 32768) return ExtractPathWithSlash(std::string(buf.data(), n));
    buf.resize(buf.size() * 2);
  }
}

std::string GetSystemDir() {
  char buf[MAX_PATH];
  // The call returns the size it needs when MAX_PATH is too small, and 0 on failure; both cases
  // give an empty string.
  UINT n = GetSystemDirectoryA(buf, MAX_PATH);
  return std::string(buf, n < MAX_PATH ? n : 0);
}

bool FileExists(const std::string& fileName) {
  DWORD attrs = GetFileAttributesA(fileName.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

TDateTime GetFileDateTime(const std::string& fileName) {
  WIN32_FIND_DATAA data;
  if (!FindEntry(fileName, data)) return 0;
  return FileTimeToDateTime(data.ftLastWriteTime);
}

long long GetFileSizeByName(const std::string& fileName) {
  WIN32_FIND_DATAA data;
  if (!FindEntry(fileName, data)) return -1;
  // High word 1 and low word 0 give 4294967296 bytes.
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

TFileStamp GetFileStamp(const std::string& fileName) {
  // Opened for no access at all: a file that another program holds open is still looked at.
  TFileHandle file(CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  // A folder gives no stamp here. A failed open or query falls through to the attributes read by
  // name.
  if (file.Valid() && GetFileInformationByHandle(file.Get(), &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {(static_cast<long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
            (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                info.ftLastWriteTime.dwLowDateTime};
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A missing name or a folder gives the default stamp, Size -1.
  if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return {};
  return {(static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
          (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime};
}

std::string ShortPathName(const std::string& path) {
  char buf[260];
  DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
  // n is 0 on failure, or the needed size when 260 bytes are too few; in both cases the path comes
  // back unchanged.
  if (n == 0 || n >= sizeof buf) return path;
  return std::string(buf, n);
}

std::string LongPathName(const std::string& path) {
  if (path.empty()) return {};
  // A drive root keeps its separator: "C:" alone names the current folder of the drive.
  bool driveRoot = path.size() == 3 && path[1] == ':';
  std::string p = driveRoot ? path : RemoveTrailingSlash(path);
  char full[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(p.c_str(), sizeof full, full, nullptr);
  std::string expanded = (n > 0 && n < sizeof full) ? std::string(full, n) : p;
  // A name that does not exist is returned expanded but spelled as given.
  if (GetFileAttributesA(expanded.c_str()) == INVALID_FILE_ATTRIBUTES) return expanded;
  // Only drive-letter paths are rebuilt; a "\\server\share" path is returned expanded.
  if (expanded.size() < 3 || expanded[1] != ':' || expanded[2] != '\\') return expanded;
  // Rebuild from the root with each component as the file system spells it.
  std::string result = expanded.substr(0, 2) + "\\";
  size_t pos = 3;
  while (pos < expanded.size()) {
    size_t end = expanded.find('\\', pos);
    if (end == std::string::npos) end = expanded.size();
    std::string part = expanded.substr(pos, end - pos);
    // An empty part, from a doubled separator, is skipped. For example, "c:\PROGRA~1\a.css"
    // becomes "c:\Program Files\a.css"; the drive letter keeps its case.
    if (!part.empty()) {
      WIN32_FIND_DATAA data;
      if (!FindEntry(result + part, data)) return expanded;
      result += data.cFileName;
      // The last part gets no separator, so a trailing one is not kept.
      if (end < expanded.size()) result += '\\';
    }
    pos = end + 1;
  }
  return result;
}

bool FolderExists(const std::string& path) {
  // With this error mode, a drive without a disk fails quietly instead of raising the system's
  // dialog.
  TErrorModeScope noDiskBox(SEM_FAILCRITICALERRORS);
  DWORD attrs = GetFileAttributesA(path.c_str());
  // A path naming a file is judged by its own folder: "C:\a\b.txt" tests "C:\a\".
  if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY))
    attrs = GetFileAttributesA(ExtractPathWithSlash(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_DIRECTORY | 0x8 /* volume */));
}

bool LoadFileToString(const std::string& fileName, std::string& text) {
  // A missing file gives false before any open, so only errors of the open and the read are
  // raised.
  if (!FileExists(fileName)) return false;
  TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
  long long size = f.Size();
  // A size beyond what a string holds (past 4 GB it would be cut to 32 bits) must never reach the
  // read, which would then run past the text.
  if (size < 0 || static_cast<unsigned long long>(size) > std::string().max_size())
    throw EReadError(LoadResString(kFileStreamReadError));
  std::string content(static_cast<size_t>(size), '\0');
  // A zero-size file skips the read.
  if (size) f.ReadBuffer(content.data(), size);
  text = std::move(content);
  return true;
}

namespace {
// Every refusal says what stopped the save and how the user still keeps the text.
std::string WithWayOut(const std::string& message) { return message + "\r\n\r\n" + LoadResString(kSaveWayOut); }
}  // namespace

bool SaveTextFile(const std::string& fileName, const std::string& text) {
  for (;;) {
    // The attributes are read again on each round, so a Retry sees whatever the user changed
    // meanwhile. Missing attributes, as for a new file, pass.
    DWORD attrs = GetFileAttributesA(fileName.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY)) {
      Report(nullptr, WithWayOut(FmtLoadStr(kReadOnly, {fileName})), TReportKind::rkWarning);
      return false;
    }
    std::string folder = ExtractPathWithSlash(fileName);
    if (!FolderExists(folder)) {
      Report(nullptr, WithWayOut(FmtLoadStr(kPathInvalid, {folder})), TReportKind::rkError);
      return false;
    }
    const TSafeSaveOutcome outcome = SaveBytesSafely(fileName, text);
    switch (outcome.Result) {
      case TSafeSaveResult::ssSaved:
        return true;
      case TSafeSaveResult::ssInUse:
        // Report returns true for Retry, and every check then runs again.
        if (Report(nullptr, WithWayOut(FmtLoadStr(kFileInUse, {fileName})), TReportKind::rkRetryCancel)) continue;
        return false;
      case TSafeSaveResult::ssReadOnly:
        Report(nullptr, WithWayOut(FmtLoadStr(kReadOnly, {fileName})), TReportKind::rkWarning);
        return false;
      case TSafeSaveResult::ssFailed:
        Report(nullptr,
               WithWayOut(FmtLoadStr(kSaveError, {static_cast<long long>(outcome.Error), fileName}) + " " +
                          SysErrorMessage(outcome.Error)),
               TReportKind::rkError);
        return false;
      default:  // a full disk, no room for a safe copy, an old text kept aside
        Report(nullptr, WithWayOut(SaveFailureMessage(fileName, outcome)), TReportKind::rkError);
        return false;
    }
  }
}

namespace {
// A file as the system knows it (its volume and index), whatever the names by which it is reached (a
// short name, another drive letter mapped to the same folder).
struct TFileIdentity {
  // The volume serial number and the two halves of the 64-bit file index.
  DWORD Volume = 0, High = 0, Low = 0;
  bool operator==(const TFileIdentity& o) const { return Volume == o.Volume && High == o.High && Low == o.Low; }
};

bool IdentityOf(const std::string& name, TFileIdentity& id) {
  // Attributes-only access with every sharing mode, so a file held open elsewhere can still be
  // identified.
  TFileHandle file(CreateFileA(name.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.Valid() || !GetFileInformationByHandle(file.Get(), &info)) return false;
  id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
  return true;
}
}  // namespace

int RemovalsAtRestartOf(const std::string& fileName) {
  HKEY opened = nullptr;
  // Failing to open the key, for example without the rights, counts as no removals.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_QUERY_VALUE,
                    &opened) != ERROR_SUCCESS)
    return 0;
  const TRegKey key(opened);
  DWORD type = 0, size = 0;
  const char* const name = "PendingFileRenameOperations";
  // The first query asks only for the size and type; anything other than a non-empty REG_MULTI_SZ
  // counts as nothing.
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_MULTI_SZ ||
      size == 0)
    return 0;
  std::string list(size, '\0');
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(list.data()), &size) != ERROR_SUCCESS)
    return 0;
  // The second query may report fewer bytes than the first did.
  list.resize(std::min<size_t>(size, list.size()));
  // The file's own identity and name are taken once; names are compared where a file cannot be opened.
  TFileIdentity own;
  const bool identified = IdentityOf(fileName, own);
  const std::string ownName = LongPathName(fileName);
  int count = 0;
  for (const std::string& removal : RemovalsAtRestart(list)) {
    TFileIdentity other;
    // When both files open, identity decides. Otherwise, such as for a removal whose file is
    // already gone, the long names are compared with CompareText.
    if (identified && IdentityOf(removal, other) ? other == own : CompareText(LongPathName(removal), ownName) == 0)
      ++count;
  }
  return count;
}

TProgramFileWatch::TProgramFileWatch(std::string fileName)
    : file_(std::move(fileName)), removalsAtStart_(file_.empty() ? 0 : RemovalsAtRestartOf(file_)) {}

bool TProgramFileWatch::Removed() const {
  if (file_.empty()) return false;
  // A start count of 1, left by an earlier uninstall, and a count of 2 now make the file removed.
  return !FileExists(file_) || RemovalsAtRestartOf(file_) > removalsAtStart_;
}
