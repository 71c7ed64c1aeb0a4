// A dropped file list as another program may offer it: the names found lie inside the block, are
// not empty, hold no zero character, and come in order without overlapping.
#include "FuzzSupport.h"
#include "classlib/DroppedFileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view block(reinterpret_cast<const char*>(data), size);
  const TDroppedFileList list = ParseDroppedFileList(block);
  const size_t unit = list.Wide ? 2 : 1;
  size_t after = kDropFilesHeaderSize;
  for (const TDroppedNameSpan& s : list.Names) {
    FUZZ_CHECK(s.Bytes > 0 && s.Bytes % unit == 0);
    FUZZ_CHECK(s.Offset >= after && s.Offset + s.Bytes < size);
    for (size_t i = 0; i < s.Bytes; i += unit) {
      bool zero = true;
      for (size_t j = 0; j < unit; ++j) zero = zero && block[s.Offset + i + j] == '\0';
      FUZZ_CHECK(!zero);
    }
    after = s.Offset + s.Bytes + unit;
  }
  return 0;
}
