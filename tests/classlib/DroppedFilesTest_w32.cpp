// The names of a dropped file list, read from a block laid out as the shell lays it out.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "classlib/DroppedFileNames.h"
#include "classlib/Guards.h"

namespace {

// A global block holding exactly the bytes.
HGLOBAL Global(const std::string& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// The DROPFILES header, then the list's bytes as given.
std::string Header(bool wide = false) {
  std::string bytes(sizeof(DROPFILES), '\0');
  reinterpret_cast<DROPFILES*>(bytes.data())->pFiles = sizeof(DROPFILES);
  reinterpret_cast<DROPFILES*>(bytes.data())->fWide = wide;
  return bytes;
}

// A CF_HDROP block of ANSI names: the header, each name with its zero, and a closing zero.
HGLOBAL DropBlock(const std::vector<std::string>& names) {
  std::string bytes = Header();
  for (const std::string& name : names) bytes += name + '\0';
  bytes += '\0';
  return Global(bytes);
}

// The same with wide names.
HGLOBAL WideDropBlock(const std::vector<std::wstring>& names) {
  std::wstring list;
  for (const std::wstring& name : names) list += name + L'\0';
  list += L'\0';
  return Global(Header(true) + std::string(reinterpret_cast<const char*>(list.data()), list.size() * 2));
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

namespace {

using Names = std::vector<std::string>;

Names Read(HGLOBAL block) {
  EXPECT_NE(block, nullptr);
  TScopeExit free([&] { GlobalFree(block); });
  return DroppedFileNames(static_cast<HDROP>(block));
}

// The system reads a list without names as one empty name; nobody is handed an empty name.
TEST(DroppedFiles, NoNameAndEmptyNamesGiveNothing) {
  const struct {
    const char* what;
    std::string list;
    Names want;
  } cases[] = {
      {"no names", std::string("\0\0", 2), {}},
      {"empty first name", std::string("\0b.css\0\0", 8), {"b.css"}},
      {"name cut off by the block's end", std::string("a.css\0C:\\si", 11), {"a.css"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(Global(Header() + c.list)), c.want);
  }
  EXPECT_EQ(Read(DropBlock({})), Names{});
  EXPECT_EQ(Read(WideDropBlock({})), Names{});
  EXPECT_EQ(DroppedFileNames(nullptr), Names{});
}

TEST(DroppedFiles, WideNamesComeWithEveryCharacter) {
  EXPECT_EQ(Read(WideDropBlock({L"C:\\sheets\\site.css", L"b.css"})), (Names{"C:\\sheets\\site.css", "b.css"}));
  // Characters beyond ASCII, also of no ANSI code page, in the program's code page (UTF-8): the
  // names open as they are.
  EXPECT_EQ(Read(WideDropBlock({L"caf\u00e9.css", L"\u65e5\u672c.css"})),
            (Names{"caf\xc3\xa9.css", "\xe6\x97\xa5\xe6\x9c\xac.css"}));
}

}  // namespace
