// Both decompressors (KH and LZH, chosen by the header) over any bytes: a stream with a bad header,
// a corrupt body or a wrong size raises the compressor's error; what comes out is never more than
// the header announced.
#include "FuzzSupport.h"
#include "editor/Compressor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in, out;
  fuzz::Fill(in, std::string_view(reinterpret_cast<const char*>(data), size));
  TCompressor c;
  c.UseStreams = true;
  c.InputStream = &in;
  c.OutputStream = &out;
  try {
    const long long written = c.Decompress();
    FUZZ_CHECK(written == out.Size());
    uint32_t announced = 0;
    std::memcpy(&announced, data + 4, 4);
    FUZZ_CHECK(written == static_cast<long long>(announced));
  } catch (const EStreamError&) {
  } catch (const ECompressorException&) {
  }
  return 0;
}
