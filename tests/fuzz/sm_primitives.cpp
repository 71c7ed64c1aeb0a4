// The stream primitives of the editor's stored objects, read in any order from any bytes: each read
// gives a value or EReadError, and a count never sizes anything beyond the stream.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "editor/SMStreams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string script = in.Bytes(in.Byte() % 32);
  TMemoryStream s;
  fuzz::Fill(s, in.Rest());
  for (char op : script) {
    try {
      switch (static_cast<uint8_t>(op) % 10) {
        case 0: StreamReadByte(s); break;
        case 1: StreamReadBool(s); break;
        case 2: StreamReadWord(s); break;
        case 3: StreamReadInteger(s); break;
        case 4: StreamReadFlags(s); break;
        case 5: FUZZ_CHECK(StreamReadShortStr(s).size() <= 255); break;
        case 6: {
          const long long left = s.Remaining();
          FUZZ_CHECK(static_cast<long long>(StreamReadLongStr(s).size()) <= left);
          break;
        }
        case 7: StreamReadSet(s); break;
        case 8: {
          const long long left = s.Remaining();
          const int32_t n = StreamReadCount(s, 1 + (static_cast<uint8_t>(op) >> 4));
          FUZZ_CHECK(n >= 0 && n <= left);
          break;
        }
        default: s.SetPosition(static_cast<uint8_t>(op) >> 3); break;
      }
    } catch (const EReadError&) {
    }
  }
  return 0;
}
