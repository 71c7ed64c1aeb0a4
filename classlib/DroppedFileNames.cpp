#include "classlib/DroppedFileNames.h"

#include <cstdint>

namespace {

uint32_t U32At(std::string_view block, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(block[at + i])) << (8 * i);
  return v;
}

// True when the character (one or two bytes) at the offset is a zero.
bool ZeroAt(std::string_view block, size_t at, size_t unit) {
  for (size_t i = 0; i < unit; ++i)
    if (block[at + i] != '\0') return false;
  return true;
}

}  // namespace

TDroppedFileList ParseDroppedFileList(std::string_view block) {
  TDroppedFileList list;
  if (block.size() < kDropFilesHeaderSize) return list;
  const uint32_t first = U32At(block, 0);
  list.Wide = U32At(block, 16) != 0;
  if (first < kDropFilesHeaderSize || first > block.size()) return list;
  const size_t unit = list.Wide ? 2 : 1;
  // The last whole character of the block; an odd byte after it in a wide block is no character.
  const size_t end = first + (block.size() - first) / unit * unit;
  size_t at = first;
  // As the system reads the list: the first name is read even when it is empty; after every name a
  // zero closes the list.
  while (at < end) {
    size_t stop = at;
    while (stop < end && !ZeroAt(block, stop, unit)) stop += unit;
    if (stop == end) break;  // cut off by the end of the block
    if (stop > at) list.Names.push_back({at, stop - at});
    at = stop + unit;
    if (at >= end || ZeroAt(block, at, unit)) break;
  }
  return list;
}
