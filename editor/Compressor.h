// Lossless packing of a byte sequence with a small self-describing header, between two streams or
// two files. Two methods: KH, a fast LZ77 block coder with run items, and LZH, LZSS followed by
// adaptive Huffman coding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/Streams.h"

MV_DECLARE_EXCEPTION(ECompressorException, Exception);
MV_DECLARE_EXCEPTION(ElzhException, ECompressorException);
MV_DECLARE_EXCEPTION(ECompressorKHCompressor, ECompressorException);

enum : uint8_t { cmLZH = 0, cmKH = 1, cmAdvise = 2 };

class TCompressor : public TObject {
public:
  std::string InputFileName;
  std::string OutputFileName;
  uint8_t Method = cmKH;
  bool UseStreams = false;
  TStream* InputStream = nullptr;   // not owned; read from its current position
  TStream* OutputStream = nullptr;  // not owned; written at its current position
  int AdviseThreshold = 40;         // percent

  // Bytes written, header included.
  long long Compress();
  // Bytes written. A stream with a bad header, a corrupt body or a wrong size raises
  // ECompressorException and never reads or writes outside its buffers.
  long long Decompress();
  // True when KH should be used; small inputs choose LZH and set Method to it.
  bool Advise();

  // KH coder of one block of at most 32768 bytes, appended to out; the packed length is returned.
  static size_t PackKHBlock(const uint8_t* in, size_t length, std::vector<uint8_t>& out);

private:
  long long CompressBody();
  long long DecompressBody();
};
