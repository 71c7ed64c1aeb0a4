// Byte streams: the abstract TStream with its checked reads and writes, a memory stream and a file
// stream.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Object.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
  // The number of bytes actually read or written.
  virtual long long Read(void* buffer, long long count) = 0;
  virtual long long Write(const void* buffer, long long count) = 0;
  virtual long long Seek(long long offset, TSeekOrigin origin) = 0;
  virtual void SetSize(long long size) = 0;

  long long Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(long long pos) { Seek(pos, TSeekOrigin::soBeginning); }
  long long Size();
  long long Remaining() { return Size() - Position(); }

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, long long count);
  // Up to count bytes, going on after a short read; fewer only where the stream has no more.
  long long ReadUpTo(void* buffer, long long count);
  void WriteBuffer(const void* buffer, long long count);
  // Copies count bytes from source (the whole of it from its start when count is 0).
  long long CopyFrom(TStream& source, long long count);
};

class TMemoryStream : public TStream {
public:
  long long Read(void* buffer, long long count) override;
  long long Write(const void* buffer, long long count) override;
  long long Seek(long long offset, TSeekOrigin origin) override;
  void SetSize(long long size) override;

  void Clear();
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  std::string DataString() const { return std::string(data_.begin(), data_.end()); }
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& dest) const;
  void LoadFromFile(const std::string& fileName);
  // Written through SaveBytesToFile: a failed save raises and leaves the old file as it was.
  void SaveToFile(const std::string& fileName) const;

private:
  std::vector<uint8_t> data_;
  long long pos_ = 0;
};

// Open modes of TFileStream: an access mode combined with a sharing mode, or fmCreate.
enum : unsigned {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // Raises EFOpenError / EFCreateError with the system's reason.
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;

  long long Read(void* buffer, long long count) override;
  long long Write(const void* buffer, long long count) override;
  long long Seek(long long offset, TSeekOrigin origin) override;
  void SetSize(long long size) override;
  const std::string& FileName() const { return fileName_; }
  // Flushes the system's buffers to the disk; false when that fails.
  bool Flush();

private:
  std::string fileName_;
  intptr_t handle_;
};

// The text of the last system error (GetLastError / errno).
std::string SysErrorMessage(int code);
int LastOSError();
