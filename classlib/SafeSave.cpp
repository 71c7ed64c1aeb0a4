#include "classlib/SafeSave.h"

#include <algorithm>
#include <utility>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/Streams.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kFCreateError = 60007;
constexpr int kDiskFull = 60013;
constexpr uint32_t kChunk = 1u << 20;

TSaveWriteLimit& WriteLimit() {
  static TSaveWriteLimit limit;
  return limit;
}

uint32_t Allowed(uint32_t count) { return WriteLimit() ? std::min(WriteLimit()(count), count) : count; }

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace

TSaveWriteLimit SetSaveWriteLimit(TSaveWriteLimit limit) { return std::exchange(WriteLimit(), std::move(limit)); }

std::string DiskFullMessage(const std::string& fileName) { return FmtLoadStr(kDiskFull, {fileName}); }

#ifdef _WIN32

namespace {

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

// Writes the whole text to a new file and flushes it.
TSafeSaveOutcome WriteNewFile(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {TSafeSaveResult::ssFailed, static_cast<int>(GetLastError())};
  TSafeSaveOutcome outcome;
  size_t done = 0;
  while (outcome.Saved() && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done > kChunk ? kChunk : bytes.size() - done);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, Allowed(chunk), &written, nullptr)) {
      const DWORD error = GetLastError();
      outcome = {IsDiskFull(error) ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed, static_cast<int>(error)};
    } else if (written < chunk) {
      // A write that succeeds with fewer bytes than given is a full disk (so Wine answers one); the
      // last error is left from some earlier call and says nothing.
      outcome = {TSafeSaveResult::ssDiskFull, ERROR_DISK_FULL};
    }
    done += written;
  }
  if (outcome.Saved() && !FlushFileBuffers(file)) {
    const DWORD error = GetLastError();
    outcome = {IsDiskFull(error) ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed, static_cast<int>(error)};
  }
  // Closing can fail too (a full disk on a network share): that is a failed save.
  if (!CloseHandle(file) && outcome.Saved()) {
    const DWORD error = GetLastError();
    outcome = {IsDiskFull(error) ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed, static_cast<int>(error)};
  }
  if (!outcome.Saved() && outcome.Error == 0) outcome.Error = ERROR_WRITE_FAULT;
  return outcome;
}

}  // namespace

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes) {
  const DWORD attrs = GetFileAttributesA(fileName.c_str());
  const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  // A file that another program holds open cannot be replaced: find that out before writing.
  if (exists) {
    HANDLE h = CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return {error == ERROR_SHARING_VIOLATION ? TSafeSaveResult::ssInUse : TSafeSaveResult::ssFailed,
              static_cast<int>(error)};
    }
    CloseHandle(h);
  }
  // The old file is replaced only by a complete new one: writing over it in place could leave it
  // half written.
  const std::string folder = FolderOf(fileName);
  char temp[MAX_PATH + 1];
  if (!GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "mvs", 0, temp))
    return {TSafeSaveResult::ssFailed, static_cast<int>(GetLastError())};
  TSafeSaveOutcome outcome = WriteNewFile(temp, bytes);
  if (outcome.Saved() && !MoveFileExA(temp, fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    const bool held = exists && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED);
    outcome = {held ? TSafeSaveResult::ssInUse : TSafeSaveResult::ssFailed, static_cast<int>(error)};
  }
  if (!outcome.Saved()) {
    DeleteFileA(temp);
    return outcome;
  }
  // The new file keeps the old one's attributes (hidden, archive...).
  if (exists) SetFileAttributesA(fileName.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  return outcome;
}

#else  // POSIX, for the native test build

namespace {

TSafeSaveResult Kind(int error) {
  return error == ENOSPC || error == EDQUOT ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed;
}

TSafeSaveOutcome WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const uint32_t chunk = static_cast<uint32_t>(bytes.size() - done > kChunk ? kChunk : bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, Allowed(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {Kind(errno), errno};
    // A write that takes nothing without an error has no room left.
    if (n == 0) return {TSafeSaveResult::ssDiskFull, ENOSPC};
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return {Kind(errno), errno};
  return {};
}

}  // namespace

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes) {
  struct stat old {};
  const bool exists = ::stat(fileName.c_str(), &old) == 0;
  std::string temp = FolderOf(fileName) + "mvsXXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return {TSafeSaveResult::ssFailed, errno};
  if (exists) ::fchmod(fd, old.st_mode & 07777);
  TSafeSaveOutcome outcome = WriteAll(fd, bytes);
  if (::close(fd) != 0 && outcome.Saved()) outcome = {Kind(errno), errno};
  if (outcome.Saved() && ::rename(temp.c_str(), fileName.c_str()) != 0) outcome = {TSafeSaveResult::ssFailed, errno};
  if (!outcome.Saved()) ::unlink(temp.c_str());
  return outcome;
}

#endif

void SaveBytesToFile(const std::string& fileName, std::string_view bytes) {
  const TSafeSaveOutcome outcome = SaveBytesSafely(fileName, bytes);
  switch (outcome.Result) {
    case TSafeSaveResult::ssSaved:
      return;
    case TSafeSaveResult::ssDiskFull:
      throw EWriteError(DiskFullMessage(fileName));
    default:
      throw EFCreateError(FmtLoadStr(kFCreateError, {fileName, SysErrorMessage(outcome.Error)}));
  }
}
