#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>

#include "classlib/AnsiText.h"
#include "classlib/DroppedFileNames.h"
#include "classlib/Guards.h"

static_assert(sizeof(DROPFILES) == kDropFilesHeaderSize && offsetof(DROPFILES, pFiles) == 0 &&
              offsetof(DROPFILES, fWide) == 16);

std::vector<std::string> DroppedFileNames(HDROP drop) {
  std::vector<std::string> names;
  // Read here rather than through DragQueryFileA, which walks the list without knowing the block's size.
  const SIZE_T size = drop ? GlobalSize(drop) : 0;
  const char* p = size ? static_cast<const char*>(GlobalLock(drop)) : nullptr;
  if (!p) return names;
  TScopeExit unlock([&] { GlobalUnlock(drop); });
  const std::string_view block(p, size);
  const TDroppedFileList list = ParseDroppedFileList(block);
  for (const TDroppedNameSpan& span : list.Names) {
    if (!list.Wide) {
      names.emplace_back(block.substr(span.Offset, span.Bytes));
      continue;
    }
    // Wide names in the 8-bit code page, as the system's own reading converts them. The span may
    // lie at an odd address: copied out first.
    std::wstring wide(span.Bytes / 2, L'\0');
    std::memcpy(wide.data(), p + span.Offset, span.Bytes);
    if (std::string name = ToAnsi(wide); !name.empty()) names.push_back(std::move(name));
  }
  return names;
}
