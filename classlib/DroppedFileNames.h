// The names in a list of dropped files: a CF_HDROP block that another program offers, or the handle
// of WM_DROPFILES. The block starts with a DROPFILES header (the offset of the names in its first
// four bytes, the wide flag in its last four); then come the names, each with its zero, and a
// closing zero. The block is outside input: nothing is read past its real size, a name cut off by
// its end is left out, and empty names (a list with no names reads as one) are never handed on.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct HDROP__;  // HDROP, as windows.h declares it

// Where one name lies in the block: its first byte and its length in bytes (without its zero).
struct TDroppedNameSpan {
  size_t Offset = 0;
  size_t Bytes = 0;
  bool operator==(const TDroppedNameSpan&) const = default;
};

struct TDroppedFileList {
  bool Wide = false;  // the names are UTF-16 (two bytes a character)
  std::vector<TDroppedNameSpan> Names;
};

// The size of the DROPFILES header.
inline constexpr size_t kDropFilesHeaderSize = 20;

// The names of a block, in order, empty ones left out. A block too short for its header, or whose
// names would start inside the header or past the end, has none. The list ends at a name followed
// by the closing zero, or at the end of the block.
TDroppedFileList ParseDroppedFileList(std::string_view block);

// The names of a dropped file list in the system's 8-bit code page, in order, none empty; none for
// a block that is not a readable list.
std::vector<std::string> DroppedFileNames(HDROP__* drop);
