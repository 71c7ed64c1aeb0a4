// The class library's memory stream driven by a script of seeks (any 64-bit offset), reads, writes
// and size changes. A move or write that cannot be done is the stream's error or a short count,
// never undefined behaviour or an allocation of the gap.
#include "FuzzSupport.h"
#include "classlib/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  TMemoryStream s;
  char buffer[256];
  while (!in.Empty()) {
    const uint8_t op = in.Byte();
    const long long sizeBefore = s.Size();
    try {
      switch (op % 6) {
        case 0: {  // seek
          const long long offset = static_cast<long long>(in.U64());
          const auto origin = static_cast<TSeekOrigin>(in.Below(3));
          const long long pos = s.Seek(offset, origin);
          FUZZ_CHECK(pos >= 0);
          break;
        }
        case 1: {  // seek near the current position
          const long long offset = static_cast<int8_t>(in.Byte());
          s.Seek(offset, TSeekOrigin::soCurrent);
          break;
        }
        case 2: {  // write
          const std::string bytes = in.Bytes(in.Byte());
          const long long pos = s.Position();
          const long long n = s.Write(bytes.data(), static_cast<long long>(bytes.size()));
          FUZZ_CHECK(n == 0 || n == static_cast<long long>(bytes.size()));
          if (n == 0) FUZZ_CHECK(s.Size() == sizeBefore && s.Position() == pos);
          else FUZZ_CHECK(s.Position() == pos + n);
          break;
        }
        case 3: {  // read
          const long long want = in.Byte();
          const long long pos = s.Position();
          const long long n = s.Read(buffer, want);
          FUZZ_CHECK(n >= 0 && n <= want);
          FUZZ_CHECK(s.Position() == pos + n);
          break;
        }
        case 4: {  // checked write
          const std::string bytes = in.Bytes(in.Byte() % 16);
          s.WriteBuffer(bytes.data(), static_cast<long long>(bytes.size()));
          break;
        }
        default: {  // size
          const long long newSize = in.Word();
          s.SetSize(newSize);
          FUZZ_CHECK(s.Size() == newSize);
          break;
        }
      }
    } catch (const EStreamError&) {
      FUZZ_CHECK(s.Size() == sizeBefore);
    }
    // A write may leave a gap of zeros behind the old end, but never one of gigabytes.
    FUZZ_CHECK(s.Size() - sizeBefore <= (16 << 20) + 256);
    if (s.Size() > (64 << 20)) break;
  }
  return 0;
}
