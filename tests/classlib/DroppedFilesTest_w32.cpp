// The names of a dropped file list, read from a block laid out as the shell lays it out.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/Clipboard.h"
#include "classlib/Guards.h"

namespace {

// A CF_HDROP block of ANSI names: the header, each name with its zero, and a closing zero.
HGLOBAL DropBlock(const std::vector<std::string>& names) {
  std::string bytes(sizeof(DROPFILES), '\0');
  reinterpret_cast<DROPFILES*>(bytes.data())->pFiles = sizeof(DROPFILES);
  for (const std::string& name : names) bytes += name + '\0';
  bytes += '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

TEST(DroppedFiles, EveryNameWholeAndInOrder) {
  using Names = std::vector<std::string>;
  const Names cases[] = {
      {"C:\\sheets\\site.css"},
      {"a.css", "C:\\b\\print.css", "D:\\x"},
      {std::string(300, 'n') + ".css", "c"},  // longer than MAX_PATH
  };
  for (const Names& names : cases) {
    SCOPED_TRACE(names.size());
    HGLOBAL block = DropBlock(names);
    ASSERT_NE(block, nullptr);
    TScopeExit free([&] { GlobalFree(block); });
    EXPECT_EQ(DroppedFileNames(static_cast<HDROP>(block)), names);
  }
}

}  // namespace
