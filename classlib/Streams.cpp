/*
 * Implements the byte streams: TStream's helpers build sizing, exact reads and writes, and copying
 * on the virtual Read, Write, Seek and SetSize. TMemoryStream keeps its bytes in a vector with its
 * own position, grows on writes, and refuses writes that memory or the gap limit cannot take by
 * returning a short count, which WriteBuffer turns into EWriteError. TFileStream keeps a Windows
 * handle or, on other builds, a POSIX descriptor in handle_, and loops reads and writes until they
 * are done or the system gives nothing. Errors raise stream exceptions whose messages are loaded
 * by number.
 */
#include "classlib/Streams.h"

#include <cstdint>
#include <cstring>

#include "classlib/Exception.h"
#include "classlib/ResStrings.h"
#include "classlib/SafeSave.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// Message numbers for LoadResString and FmtLoadStr; the open and create messages are filled with
// the file name and the system's reason.
constexpr int kReadError = 60004;
constexpr int kWriteError = 60005;
constexpr int kFOpenError = 60006;
constexpr int kStreamsFCreateError = 60007;
constexpr int kBadPosition = 60012;
// The most zeros a write may leave between the end of a memory stream and the written bytes.
constexpr long long kMaxWriteGap = 16 << 20;

// The most bytes a memory block can hold here: positions and sizes beyond it cannot be held in a
// size_t on the 32-bit build and must not be truncated into one.
long long MemoryLimit(size_t maxSize) {
  // The smaller of max_size and PTRDIFF_MAX, so the limit fits both a long long and a size_t.
  return static_cast<long long>(maxSize < static_cast<size_t>(PTRDIFF_MAX) ? maxSize : PTRDIFF_MAX);
}
}  // namespace

// --- TStream -------------------------------------------------------------------------------------

long long TStream::Size() {
  // Finds the size by seeking to the end, then restores the position, so the stream must be
  // seekable.
  long long pos = Seek(0, TSeekOrigin::soCurrent);
  long long size = Seek(0, TSeekOrigin::soEnd);
  Seek(pos, TSeekOrigin::soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, long long count) {
  // A zero count never calls Read; a negative count raises just like a short read.
  if (count < 0 || (count > 0 && Read(buffer, count) != count)) throw EReadError(LoadResString(kReadError));
}

long long TStream::ReadUpTo(void* buffer, long long count) {
  long long done = 0;
  while (done < count) {
    const long long n = Read(static_cast<char*>(buffer) + done, count - done);
    // Zero means no more data and a negative result an error; either way the bytes read so far are
    // returned.
    if (n <= 0) break;
    done += n;
  }
  return done;
}

void TStream::WriteBuffer(const void* buffer, long long count) {
  if (count < 0 || (count > 0 && Write(buffer, count) != count))
    throw EWriteError(LoadResString(kWriteError));
}

// A count of 0 rewinds the source and copies all of it; a negative count copies nothing and
// returns 0.
long long TStream::CopyFrom(TStream& source, long long count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  long long done = 0;
  std::vector<char> buf(65536);
  while (done < count) {
    // Copies in 64 KiB chunks; for example, 150000 bytes go as 65536, 65536 and 18928. A short
    // source raises EReadError after the earlier chunks are already written.
    long long n = count - done < static_cast<long long>(buf.size()) ? count - done
                                                                    : static_cast<long long>(buf.size());
    source.ReadBuffer(buf.data(), n);
    WriteBuffer(buf.data(), n);
    done += n;
  }
  return done;
}

// --- TMemoryStream -------------------------------------------------------------------------------

long long TMemoryStream::Read(void* buffer, long long count) {
  long long size = static_cast<long long>(data_.size());
  // A position at or past the end reads nothing, e.g. size 10, pos_ 7, count 5 copies 3 bytes.
  if (count <= 0 || pos_ >= size) return 0;
  long long n = count < size - pos_ ? count : size - pos_;
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

long long TMemoryStream::Write(const void* buffer, long long count) {
  if (count <= 0) return 0;
  // Nothing is written past what memory can hold; WriteBuffer reports the short write.
  long long limit = MemoryLimit(data_.max_size());
  // The subtraction form keeps pos_ + count from overflowing before it is compared.
  if (pos_ > limit || count > limit - pos_) return 0;
  // A position far past the end would have the whole gap allocated and zeroed first: refused.
  if (pos_ - static_cast<long long>(data_.size()) > kMaxWriteGap) return 0;
  long long end = pos_ + count;
  if (end > static_cast<long long>(data_.size())) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

long long TMemoryStream::Seek(long long offset, TSeekOrigin origin) {
  long long base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? pos_
                                                      : static_cast<long long>(data_.size());
  long long p;
  // Only negative results and overflow raise; a position past the end is allowed and is handled by
  // the next Write.
  if (__builtin_add_overflow(base, offset, &p) || p < 0) throw EStreamError(LoadResString(kBadPosition));
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(long long size) {
  if (size < 0 || size > MemoryLimit(data_.max_size())) throw EStreamError(LoadResString(kBadPosition));
  data_.resize(static_cast<size_t>(size));
  // Growing fills the new bytes with zeros; shrinking below the position moves the position to the
  // new end.
  if (pos_ > size) pos_ = size;
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  long long size = source.Size();
  // Checked before resize, so an oversized source raises EReadError without allocating.
  if (size < 0 || size > MemoryLimit(data_.max_size())) throw EReadError(LoadResString(kReadError));
  data_.resize(static_cast<size_t>(size));
  if (size) source.ReadBuffer(data_.data(), size);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const {
  if (!data_.empty()) dest.WriteBuffer(data_.data(), static_cast<long long>(data_.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  // The file stays readable to others but cannot be written while loading; its destructor closes
  // it even when loading raises.
  TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  SaveBytesToFile(fileName, std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

// --- TFileStream ---------------------------------------------------------------------------------

#ifdef _WIN32

int LastOSError() { return static_cast<int>(GetLastError()); }

std::string SysErrorMessage(int code) {
  char buf[512] = {0};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(code), 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) buf[--n] = 0;
  return buf;
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  HANDLE h;
  if (mode == fmCreate) {
    // fmCreate is compared exactly before any bit is taken apart; CREATE_ALWAYS empties an
    // existing file, and share 0 keeps others out while it is open.
    h = CreateFileA(fileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      throw EFCreateError(FmtLoadStr(kStreamsFCreateError, {fileName, SysErrorMessage(LastOSError())}));
  } else {
    static const DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    static const DWORD share[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE};
    // The low two bits choose access and bits 4 to 7 the sharing, out-of-range values falling back
    // to index 0; e.g. fmOpenRead | fmShareDenyWrite (0x20) gives GENERIC_READ with
    // FILE_SHARE_READ.
    unsigned a = mode & 3, s = (mode & 0xF0) >> 4;
    h = CreateFileA(fileName.c_str(), access[a < 3 ? a : 0], share[s <= 4 ? s : 0], nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
      throw EFOpenError(FmtLoadStr(kFOpenError, {fileName, SysErrorMessage(LastOSError())}));
  }
  handle_ = reinterpret_cast<intptr_t>(h);
}

TFileStream::~TFileStream() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

long long TFileStream::Read(void* buffer, long long count) {
  long long done = 0;
  while (done < count) {
    // ReadFile takes a DWORD count, so large requests go in chunks of at most 1 GiB; a failure or
    // zero bytes (end of file) ends the loop with a short count.
    DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done), got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), static_cast<char*>(buffer) + done, chunk, &got,
                  nullptr) ||
        got == 0)
      break;
    done += got;
  }
  return done;
}

long long TFileStream::Write(const void* buffer, long long count) {
  long long done = 0;
  while (done < count) {
    DWORD chunk = static_cast<DWORD>(count - done > 0x40000000 ? 0x40000000 : count - done), put = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(handle_), static_cast<const char*>(buffer) + done, chunk,
                   &put, nullptr) ||
        put == 0)
      break;
    done += put;
  }
  return done;
}

long long TFileStream::Seek(long long offset, TSeekOrigin origin) {
  LARGE_INTEGER dist, result;
  dist.QuadPart = offset;
  DWORD method = origin == TSeekOrigin::soBeginning ? FILE_BEGIN
                 : origin == TSeekOrigin::soCurrent ? FILE_CURRENT
                                                    : FILE_END;
  // The system refuses a negative resulting position, which raises here.
  if (!SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), dist, &result, method))
    throw EStreamError(LoadResString(kBadPosition));
  return result.QuadPart;
}

void TFileStream::SetSize(long long size) {
  long long pos = Position();
  Seek(size, TSeekOrigin::soBeginning);
  if (!SetEndOfFile(reinterpret_cast<HANDLE>(handle_))) throw EWriteError(LoadResString(kWriteError));
  // The old position is kept only if it is below the new size; otherwise it stays at the new end,
  // e.g. position 50 with size 20 leaves it at 20.
  if (pos < size) Seek(pos, TSeekOrigin::soBeginning);
}

bool TFileStream::Flush() { return FlushFileBuffers(reinterpret_cast<HANDLE>(handle_)) != 0; }

#else  // POSIX, for the native test build

int LastOSError() { return errno; }
std::string SysErrorMessage(int code) { return std::strerror(code); }

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  int fd;
  if (mode == fmCreate) {
    // 0644 is reduced by the process umask; O_TRUNC empties an existing file.
    fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) throw EFCreateError(FmtLoadStr(kStreamsFCreateError, {fileName, SysErrorMessage(errno)}));
  } else {
    static const int access[] = {O_RDONLY, O_WRONLY, O_RDWR};
    // Only the access bits are used here; the sharing bits have no effect on this build.
    unsigned a = mode & 3;
    fd = ::open(fileName.c_str(), access[a < 3 ? a : 0]);
    if (fd < 0) throw EFOpenError(FmtLoadStr(kFOpenError, {fileName, SysErrorMessage(errno)}));
  }
  handle_ = fd;
}

TFileStream::~TFileStream() { ::close(static_cast<int>(handle_)); }

long long TFileStream::Read(void* buffer, long long count) {
  long long done = 0;
  while (done < count) {
    ssize_t n = ::read(static_cast<int>(handle_), static_cast<char*>(buffer) + done,
                       static_cast<size_t>(count - done));
    // read may return fewer bytes than asked, so the loop goes on until end of file (0) or an
    // error (negative).
    if (n <= 0) break;
    done += n;
  }
  return done;
}

long long TFileStream::Write(const void* buffer, long long count) {
  long long done = 0;
  while (done < count) {
    ssize_t n = ::write(static_cast<int>(handle_), static_cast<const char*>(buffer) + done,
                        static_cast<size_t>(count - done));
    if (n <= 0) break;
    done += n;
  }
  return done;
}

long long TFileStream::Seek(long long offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                  : SEEK_END;
  off_t r = ::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError(LoadResString(kBadPosition));
  return r;
}

void TFileStream::SetSize(long long size) {
  // Unlike the Windows build, ftruncate leaves the file offset where it was, even past the new
  // end.
  if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
    throw EWriteError(LoadResString(kWriteError));
}

bool TFileStream::Flush() { return ::fsync(static_cast<int>(handle_)) == 0; }

#endif
