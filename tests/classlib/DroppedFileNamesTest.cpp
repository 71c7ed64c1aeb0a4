// Reading a dropped file list from its block: the names as the system reads them, empty ones left
// out, and never a byte read past the block, whatever another program put into it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/DroppedFileNames.h"

namespace {

// A header with the offset of the names and the wide flag, then the bytes of the list as given.
std::string Block(const std::string& list, uint32_t first = kDropFilesHeaderSize, bool wide = false) {
  std::string b(kDropFilesHeaderSize, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>(first >> (8 * i));
  b[16] = wide ? 1 : 0;
  return b + list;
}

// The names a list holds, read back through their spans.
std::vector<std::string> DroppedFileNamesNames(const std::string& block) {
  std::vector<std::string> out;
  const TDroppedFileList list = ParseDroppedFileList(block);
  for (const TDroppedNameSpan& s : list.Names) {
    EXPECT_LE(s.Offset + s.Bytes, block.size());
    out.push_back(block.substr(s.Offset, s.Bytes));
  }
  return out;
}

using S = std::string;
using List = std::vector<std::string>;

TEST(DroppedFileList, NamesAsTheSystemReadsThemWithoutEmptyOnes) {
  const struct {
    const char* what;
    std::string block;
    List want;
  } cases[] = {
      {"one name", Block(S("a.css\0\0", 7)), {"a.css"}},
      {"three names", Block(S("C:\\a.css\0b\0D:\\x y\\c.css\0\0", 25)), {"C:\\a.css", "b", "D:\\x y\\c.css"}},
      // A list with no names is a single zero after the closing one: no empty name comes of it.
      {"no names", Block(S("\0\0", 2)), {}},
      {"no names, closing zero only", Block(S("\0", 1)), {}},
      {"nothing after the header", Block(""), {}},
      // An empty first name does not close the list; an empty one after a name does.
      {"empty first name", Block(S("\0b.css\0\0", 8)), {"b.css"}},
      {"an empty name closes the list", Block(S("a\0\0b\0\0", 6)), {"a"}},
      // The names may start further on; whatever follows the closing zero is not read.
      {"names after a gap", Block(S("junk\0x\0\0tail", 12), kDropFilesHeaderSize + 5), {"x"}},
      // The block ends where the closing zero should be: the names before it are whole.
      {"no closing zero", Block(S("a\0b\0", 4)), {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ParseDroppedFileList(c.block).Wide);
    EXPECT_EQ(DroppedFileNamesNames(c.block), c.want);
  }
}

TEST(DroppedFileList, ABrokenBlockGivesWhatIsWholeAndReadsNothingPastItsEnd) {
  const struct {
    const char* what;
    std::string block;
    List want;
  } cases[] = {
      // A name cut off by the end of the block is no name (it may be a part of another file's).
      {"last name without its zero", Block(S("a.css\0C:\\site", 13)), {"a.css"}},
      {"only name without its zero", Block("C:\\site.css"), {}},
      {"shorter than its header", std::string(kDropFilesHeaderSize - 1, '\0'), {}},
      {"names start past the end", Block(S("a\0\0", 3), kDropFilesHeaderSize + 4), {}},
      {"names start at the very end", Block("", kDropFilesHeaderSize), {}},
      {"names inside the header", Block(S("a\0\0", 3), 4), {}},
      {"offset near the top of 32 bits", Block(S("a\0\0", 3), 0xFFFFFFFFu), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DroppedFileNamesNames(c.block), c.want);
  }
}

TEST(DroppedFileList, WideNamesAreCountedInTwoByteCharacters) {
  // UTF-16 little-endian bytes of the ASCII text.
  auto wide = [](const std::string& ascii) {
    std::string out;
    for (char ch : ascii) out += S(1, ch) + S(1, '\0');
    return out;
  };
  const S z2("\0\0", 2);
  const struct {
    const char* what;
    std::string block;
    List want;
  } cases[] = {
      {"two names", Block(wide("a.css") + z2 + wide("bc") + z2 + z2, kDropFilesHeaderSize, true),
       {wide("a.css"), wide("bc")}},
      // A zero byte inside a character is no zero character ("\x00\x41" is U+4100).
      {"zero high byte", Block(S("\0\x41", 2) + z2 + z2, kDropFilesHeaderSize, true), {S("\0\x41", 2)}},
      {"no names", Block(z2 + z2, kDropFilesHeaderSize, true), {}},
      {"empty first name", Block(z2 + wide("b") + z2 + z2, kDropFilesHeaderSize, true), {wide("b")}},
      // An odd byte at the end is no character: the name before it has no zero.
      {"odd byte at the end", Block(wide("a") + z2 + wide("b") + S(1, '\0'), kDropFilesHeaderSize, true), {wide("a")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ParseDroppedFileList(c.block).Wide);
    EXPECT_EQ(DroppedFileNamesNames(c.block), c.want);
  }
}

}  // namespace
