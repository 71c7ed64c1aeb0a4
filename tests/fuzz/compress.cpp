// Packing any bytes with either method (or the advice) and unpacking them gives the same bytes.
#include "FuzzSupport.h"
#include "editor/Compressor.h"

namespace {

// Runs one pass of the compressor between memory streams and returns the output bytes, checking
// that the count it reports matches what reached the output stream.
std::string Run(const std::string& input, uint8_t method, bool pack) {
  TMemoryStream in, out;
  fuzz::Fill(in, input);
  TCompressor c;
  c.UseStreams = true;
  c.Method = method;
  c.InputStream = &in;
  c.OutputStream = &out;
  const long long written = pack ? c.Compress() : c.Decompress();
  FUZZ_CHECK(written == out.Size());
  return out.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (uint8_t method : {uint8_t{cmKH}, uint8_t{cmLZH}}) {
    const std::string packed = Run(input, method, true);
    // Unpacking passes method 0, so each round trip must restore the input without being told
    // which method packed it.
    FUZZ_CHECK(Run(packed, 0, false) == input);
  }
  std::vector<uint8_t> block;
  // The block packer gets at most the first 32768 input bytes.
  const size_t n = std::min<size_t>(size, 32768);
  const size_t packedLength = TCompressor::PackKHBlock(data, n, block);
  FUZZ_CHECK(packedLength == block.size());
  return 0;
}
