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
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr int kFCreateError = 60007;
constexpr int kDiskFull = 60013;
constexpr int kSaveReadOnly = 60090;
constexpr int kSaveNoSafeCopy = 60091;
constexpr int kSaveOldTextKept = 60092;
constexpr uint32_t kChunk = 1u << 20;

TSaveWriteLimit& WriteLimit() {
  static TSaveWriteLimit limit;
  return limit;
}

TSaveFolderRefusal& FolderRefusal() {
  static TSaveFolderRefusal refusal;
  return refusal;
}

uint32_t Allowed(uint32_t count, bool limited) {
  return limited && WriteLimit() ? std::min(WriteLimit()(count), count) : count;
}

int Refused(const std::string& folder) { return FolderRefusal() ? FolderRefusal()(folder) : 0; }

std::string FolderOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace

TSaveWriteLimit SetSaveWriteLimit(TSaveWriteLimit limit) { return std::exchange(WriteLimit(), std::move(limit)); }

TSaveFolderRefusal SetSaveFolderRefusal(TSaveFolderRefusal refusal) {
  return std::exchange(FolderRefusal(), std::move(refusal));
}

std::string DiskFullMessage(const std::string& fileName) { return FmtLoadStr(kDiskFull, {fileName}); }

std::string SaveFailureMessage(const std::string& fileName, const TSafeSaveOutcome& outcome) {
  switch (outcome.Result) {
    case TSafeSaveResult::ssSaved:
      return {};
    case TSafeSaveResult::ssDiskFull:
      return DiskFullMessage(fileName);
    case TSafeSaveResult::ssReadOnly:
      return FmtLoadStr(kSaveReadOnly, {fileName});
    case TSafeSaveResult::ssNoSafeCopy:
      return FmtLoadStr(kSaveNoSafeCopy, {fileName, SysErrorMessage(outcome.Error)});
    case TSafeSaveResult::ssOldTextKept:
      return FmtLoadStr(kSaveOldTextKept, {fileName, SysErrorMessage(outcome.Error), outcome.BackupFile});
    default:
      return FmtLoadStr(kFCreateError, {fileName, SysErrorMessage(outcome.Error)});
  }
}

#ifdef _WIN32

namespace {

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

TSafeSaveOutcome WriteFailure(DWORD error) {
  return {IsDiskFull(error) ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed, static_cast<int>(error)};
}

// Writes the whole text from where the file stands, cuts the file there and flushes it.
TSafeSaveOutcome WriteHandle(HANDLE file, std::string_view bytes, bool limited) {
  TSafeSaveOutcome outcome;
  size_t done = 0;
  while (outcome.Saved() && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(bytes.size() - done > kChunk ? kChunk : bytes.size() - done);
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, Allowed(chunk, limited), &written, nullptr)) {
      outcome = WriteFailure(GetLastError());
    } else if (written < chunk) {
      // A write that succeeds with fewer bytes than given is a full disk (so Wine answers one); the
      // last error is left from some earlier call and says nothing.
      outcome = {TSafeSaveResult::ssDiskFull, ERROR_DISK_FULL};
    }
    done += written;
  }
  if (outcome.Saved() && !SetEndOfFile(file)) outcome = WriteFailure(GetLastError());
  if (outcome.Saved() && !FlushFileBuffers(file)) outcome = WriteFailure(GetLastError());
  return outcome;
}

// Closing can fail too (a full disk on a network share): that is a failed save.
TSafeSaveOutcome CloseWritten(HANDLE file, TSafeSaveOutcome outcome) {
  if (!CloseHandle(file) && outcome.Saved()) outcome = WriteFailure(GetLastError());
  if (!outcome.Saved() && outcome.Error == 0) outcome.Error = ERROR_WRITE_FAULT;
  return outcome;
}

// Writes the whole text to a new file and flushes it.
TSafeSaveOutcome WriteNewFile(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {TSafeSaveResult::ssFailed, static_cast<int>(GetLastError())};
  return CloseWritten(file, WriteHandle(file, bytes, true));
}

// A new, empty file of a unique name in the folder; empty with the error when the folder refuses it.
// What counts is the file, not the name: some systems (Wine) answer a name even when the folder
// refused to make the file.
std::string MakeTempFile(const std::string& folder, const char* prefix, DWORD& error) {
  error = static_cast<DWORD>(Refused(folder));
  if (error) return {};
  char temp[MAX_PATH + 1];
  const bool named = GetTempFileNameA(folder.empty() ? "." : folder.c_str(), prefix, 0, temp) != 0;
  error = GetLastError();
  if (!named) return {};
  const DWORD attrs = GetFileAttributesA(temp);
  if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    error = 0;
    return temp;
  }
  if (error == 0 || error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) error = ERROR_ACCESS_DENIED;
  return {};
}

std::string FinalPathOf(HANDLE file) {
  std::string path(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleA(file, path.data(), static_cast<DWORD>(path.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      // The answer is in the long form ("\\?\C:\...", "\\?\UNC\server\..."): back to the usual one.
      if (path.rfind("\\\\?\\UNC\\", 0) == 0) return "\\\\" + path.substr(8);
      if (path.rfind("\\\\?\\", 0) == 0) return path.substr(4);
      return path;
    }
    path.assign(n, '\0');
  }
  return {};
}

bool ReadWhole(const std::string& path, std::string& bytes, DWORD& error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    return false;
  }
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && static_cast<unsigned long long>(size.QuadPart) < bytes.max_size();
  if (ok) bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, kChunk));
    DWORD read = 0;
    ok = ReadFile(file, bytes.data() + done, chunk, &read, nullptr) && read > 0;
    done += read;
  }
  error = ok ? 0 : (GetLastError() ? GetLastError() : ERROR_READ_FAULT);
  CloseHandle(file);
  return ok;
}

// Writes the file in place: its names, links, attributes and owner stay as they are. The old text is
// copied to the temporary folder first and put back when the write fails; the copy goes once the new
// text is in, and stays (named in the outcome) only when the old text could not be put back.
TSafeSaveOutcome SaveInPlace(const std::string& target, std::string_view bytes) {
  std::string old;
  DWORD error = 0;
  if (!ReadWhole(target, old, error)) return {TSafeSaveResult::ssFailed, static_cast<int>(error)};
  char tempFolder[MAX_PATH + 1];
  const DWORD folderLength = GetTempPathA(MAX_PATH + 1, tempFolder);
  if (folderLength == 0 || folderLength > MAX_PATH)
    return {TSafeSaveResult::ssNoSafeCopy, static_cast<int>(GetLastError() ? GetLastError() : ERROR_PATH_NOT_FOUND)};
  const std::string backup = MakeTempFile(tempFolder, "mvb", error);
  if (backup.empty()) return {TSafeSaveResult::ssNoSafeCopy, static_cast<int>(error)};
  const TSafeSaveOutcome copied = WriteNewFile(backup, old);
  if (!copied.Saved()) {
    DeleteFileA(backup.c_str());
    return {TSafeSaveResult::ssNoSafeCopy, copied.Error};
  }
  // Nobody else may write the file while it is rewritten.
  HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = GetLastError();
    DeleteFileA(backup.c_str());
    return {error == ERROR_SHARING_VIOLATION ? TSafeSaveResult::ssInUse : TSafeSaveResult::ssFailed,
            static_cast<int>(error)};
  }
  TSafeSaveOutcome outcome = WriteHandle(file, bytes, true);
  if (!outcome.Saved()) {
    const bool rewound = SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
    if (!rewound || !WriteHandle(file, old, false).Saved()) {
      CloseHandle(file);
      outcome.BackupFile = backup;
      outcome.Result = TSafeSaveResult::ssOldTextKept;
      return outcome;
    }
  }
  outcome = CloseWritten(file, outcome);
  DeleteFileA(backup.c_str());
  return outcome;
}

}  // namespace

std::string ResolvedFileName(const std::string& fileName) {
  HANDLE file = CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fileName;
  std::string path = FinalPathOf(file);
  CloseHandle(file);
  return path.empty() ? fileName : path;
}

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes) {
  const DWORD attrs = GetFileAttributesA(fileName.c_str());
  const bool exists = attrs != INVALID_FILE_ATTRIBUTES;
  // A read-only file is the user's word that it must not change.
  if (exists && (attrs & FILE_ATTRIBUTE_READONLY)) return {TSafeSaveResult::ssReadOnly, ERROR_ACCESS_DENIED};
  std::string target = fileName;
  DWORD links = 1;
  if (exists) {
    // A file that another program holds open cannot be replaced: find that out before writing. The
    // same look tells where a link leads and how many names the file has.
    HANDLE h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return {error == ERROR_SHARING_VIOLATION ? TSafeSaveResult::ssInUse : TSafeSaveResult::ssFailed,
              static_cast<int>(error)};
    }
    const std::string resolved = FinalPathOf(h);
    if (!resolved.empty()) target = resolved;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(h, &info)) links = info.nNumberOfLinks;
    CloseHandle(h);
  }
  // A replacement would take this name away from the file's other names.
  if (exists && links > 1) return SaveInPlace(target, bytes);
  // The old file is replaced only by a complete new one: writing over it in place could leave it
  // half written.
  DWORD error = 0;
  const std::string temp = MakeTempFile(FolderOf(target), "mvs", error);
  if (temp.empty()) {
    // A folder that takes no new files may still let its files be changed.
    if (exists) return SaveInPlace(target, bytes);
    return {TSafeSaveResult::ssFailed, static_cast<int>(error)};
  }
  TSafeSaveOutcome outcome = WriteNewFile(temp, bytes);
  if (outcome.Saved() && !MoveFileExA(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    const bool held = exists && (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED);
    outcome = {held ? TSafeSaveResult::ssInUse : TSafeSaveResult::ssFailed, static_cast<int>(error)};
  }
  if (!outcome.Saved()) {
    DeleteFileA(temp.c_str());
    return outcome;
  }
  // The new file keeps the old one's attributes (hidden, archive...).
  if (exists) SetFileAttributesA(target.c_str(), attrs);
  return outcome;
}

#else  // POSIX, for the native test build

namespace {

TSafeSaveOutcome Failure(int error) {
  return {error == ENOSPC || error == EDQUOT ? TSafeSaveResult::ssDiskFull : TSafeSaveResult::ssFailed, error};
}

TSafeSaveOutcome WriteAll(int fd, std::string_view bytes, bool limited) {
  size_t done = 0;
  while (done < bytes.size()) {
    const uint32_t chunk = static_cast<uint32_t>(bytes.size() - done > kChunk ? kChunk : bytes.size() - done);
    const ssize_t n = ::write(fd, bytes.data() + done, Allowed(chunk, limited));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    // A write that takes nothing without an error has no room left.
    if (n == 0) return {TSafeSaveResult::ssDiskFull, ENOSPC};
    done += static_cast<size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return Failure(errno);
  if (::fsync(fd) != 0) return Failure(errno);
  return {};
}

int MakeTempFile(const std::string& folder, const char* prefix, std::string& path) {
  if (const int refused = Refused(folder)) {
    errno = refused;
    return -1;
  }
  path = folder + prefix + "XXXXXX";
  return ::mkstemp(path.data());
}

bool ReadWhole(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

TSafeSaveOutcome SaveInPlace(const std::string& target, std::string_view bytes) {
  std::string old;
  if (!ReadWhole(target, old)) return Failure(errno);
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string backup;
  const int copy = MakeTempFile(folder, "mvb", backup);
  if (copy < 0) return {TSafeSaveResult::ssNoSafeCopy, errno};
  TSafeSaveOutcome copied = WriteAll(copy, old, true);
  if (::close(copy) != 0 && copied.Saved()) copied = Failure(errno);
  if (!copied.Saved()) {
    ::unlink(backup.c_str());
    return {TSafeSaveResult::ssNoSafeCopy, copied.Error};
  }
  const int fd = ::open(target.c_str(), O_WRONLY);
  if (fd < 0) {
    const int error = errno;
    ::unlink(backup.c_str());
    return Failure(error);
  }
  TSafeSaveOutcome outcome = WriteAll(fd, bytes, true);
  if (!outcome.Saved() && (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(fd, old, false).Saved())) {
    ::close(fd);
    outcome.Result = TSafeSaveResult::ssOldTextKept;
    outcome.BackupFile = backup;
    return outcome;
  }
  if (::close(fd) != 0 && outcome.Saved()) outcome = Failure(errno);
  ::unlink(backup.c_str());
  return outcome;
}

}  // namespace

std::string ResolvedFileName(const std::string& fileName) {
  char resolved[PATH_MAX];
  return ::realpath(fileName.c_str(), resolved) ? std::string(resolved) : fileName;
}

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes) {
  struct stat old {};
  const bool exists = ::stat(fileName.c_str(), &old) == 0;
  if (exists && !(old.st_mode & 0222)) return {TSafeSaveResult::ssReadOnly, EACCES};
  const std::string target = exists ? ResolvedFileName(fileName) : fileName;
  if (exists && old.st_nlink > 1) return SaveInPlace(target, bytes);
  std::string temp;
  const int fd = MakeTempFile(FolderOf(target), "mvs", temp);
  if (fd < 0) {
    if (exists) return SaveInPlace(target, bytes);
    return {TSafeSaveResult::ssFailed, errno};
  }
  if (exists) ::fchmod(fd, old.st_mode & 07777);
  TSafeSaveOutcome outcome = WriteAll(fd, bytes, true);
  if (::close(fd) != 0 && outcome.Saved()) outcome = Failure(errno);
  if (outcome.Saved() && ::rename(temp.c_str(), target.c_str()) != 0) outcome = {TSafeSaveResult::ssFailed, errno};
  if (!outcome.Saved()) ::unlink(temp.c_str());
  return outcome;
}

#endif

void SaveBytesToFile(const std::string& fileName, std::string_view bytes) {
  const TSafeSaveOutcome outcome = SaveBytesSafely(fileName, bytes);
  if (outcome.Saved()) return;
  if (outcome.Result == TSafeSaveResult::ssDiskFull) throw EWriteError(SaveFailureMessage(fileName, outcome));
  throw EFCreateError(SaveFailureMessage(fileName, outcome));
}
