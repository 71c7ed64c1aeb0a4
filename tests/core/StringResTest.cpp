// String-resource tables: the tables built into the program and tables given as bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/StringResources.h"

namespace {

// A table in the "STR0" layout from (id, UTF-16 text) pairs, sorted by the caller.
std::vector<unsigned char> MakeTable(const std::vector<std::pair<int32_t, std::u16string>>& entries) {
  // The layout is "STR0", then a little-endian entry count, then each entry's id, the byte offset
  // of its text and its length in UTF-16 units, then all texts as UTF-16LE. With one entry
  // "seven", the text starts at 8 + 12 = 20 and the table is 30 bytes.
  std::vector<unsigned char> out = {'S', 'T', 'R', '0'};
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  u32(static_cast<uint32_t>(entries.size()));
  uint32_t offset = static_cast<uint32_t>(8 + 12 * entries.size());
  for (const auto& e : entries) {
    u32(static_cast<uint32_t>(e.first));
    u32(offset);
    u32(static_cast<uint32_t>(e.second.size()));
    offset += static_cast<uint32_t>(2 * e.second.size());
  }
  for (const auto& e : entries)
    for (char16_t c : e.second) {
      out.push_back(static_cast<unsigned char>(c & 0xFF));
      out.push_back(static_cast<unsigned char>(c >> 8));
    }
  return out;
}

// Only the resource error is caught, and its message is returned. A call that throws nothing gives
// "(no error)".
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ECtStringResourceError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(StringRes, ProgramTables) {
  TCtStringResource own(nullptr, "STRRES_STRINGS");
  EXPECT_EQ(own.GetString(3), "String resource not found: %s");  // placeholders stay as they are
  EXPECT_EQ(own.GetString(1), "String not found: %d");
  EXPECT_EQ(own.GetString(5), "Invalid string resource");
  // Ids the table lacks give an empty string, because ReportError is not set.
  EXPECT_EQ(own.GetString(0), "");
  EXPECT_EQ(own.GetString(6), "");

  TCtStringResource& c = ContainerStrings();
  EXPECT_EQ(c.GetString(54), "Attempt to add duplicate node to TCtTree");
  EXPECT_EQ(c.GetString(59), "Container's StoreData property is unassigned");
  EXPECT_EQ(c.GetString(52), "");  // between two stored ids
  EXPECT_EQ(c.GetString(-1), "");
  EXPECT_EQ(c.GetString(1000), "");
}

TEST(StringRes, Errors) {
  EXPECT_EQ(ErrorOf([] { TCtStringResource t(nullptr, "NO_SUCH_TABLE"); }),
            "String resource not found: NO_SUCH_TABLE");
  EXPECT_EQ(ErrorOf([] {
              TCtStringResource t(nullptr, "STRRES_STRINGS");
              // With ReportError set, a missing id throws instead of returning an empty string.
              t.ReportError = true;
              t.GetString(42);
            }),
            "String not found: 42");

  // Each blob breaks the header in one way: a magic other than "STR0", fewer bytes than the header
  // needs, or a count of 200 entries in a 12-byte table.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
  } broken[] = {
      {"wrong magic", {'S', 'T', 'R', '1', 0, 0, 0, 0}},
      {"too short", {'S', 'T', 'R'}},
      {"count beyond the data", {'S', 'T', 'R', '0', 200, 0, 0, 0, 1, 0, 0, 0}},
  };
  for (const auto& b : broken) {
    TCtStringResource t(nullptr, "");
    EXPECT_EQ(ErrorOf([&] { t.OpenData(b.bytes.data(), b.bytes.size()); }), "Invalid string resource")
        << b.name;
    // A failed OpenData leaves the resource closed.
    EXPECT_FALSE(t.IsOpen());
  }

  // An entry whose text lies outside the table.
  auto table = MakeTable({{7, u"seven"}});
  // Byte 12 is the low byte of the first entry's offset. The offset 20 becomes 240, past the
  // 30-byte table, so opening succeeds and the fault shows only when the text is read.
  table[8 + 4] = 0xF0;
  TCtStringResource t(nullptr, "");
  t.OpenData(table.data(), table.size());
  EXPECT_EQ(ErrorOf([&] { t.GetString(7); }), "Invalid string resource");
}

TEST(StringRes, BinarySearchAndConversion) {
  std::vector<std::pair<int32_t, std::u16string>> entries;
  // Each text is "t" plus id & 7, so -5 gives "t3" and 325 gives "t5".
  for (int32_t id : {-5, 0, 3, 4, 10, 11, 200, 325}) entries.push_back({id, u"t" + std::u16string(1, u'0' + (id & 7))});
  entries.push_back({400, u"caf\u00e9 \u4e2d"});
  entries.push_back({401, u""});
  auto table = MakeTable(entries);
  TCtStringResource t(nullptr, "");
  t.OpenData(table.data(), table.size());
  for (const auto& e : entries) {
    // Ids 400 and 401 hold other texts and are checked below.
    if (e.first >= 400) continue;
    EXPECT_EQ(t.GetString(e.first), std::string("t") + static_cast<char>('0' + (e.first & 7))) << e.first;
  }
  // The missing ids sit below the first id, between neighbours and around the last one, probing
  // each edge of the lookup.
  for (int missing : {-6, 1, 5, 12, 324, 326}) EXPECT_EQ(t.GetString(missing), "") << missing;
  // Every character comes back, in the program's code page (UTF-8).
  EXPECT_EQ(t.GetString(400), "caf\xc3\xa9 \xe4\xb8\xad");
  EXPECT_EQ(t.GetString(401), "");
}

}  // namespace
