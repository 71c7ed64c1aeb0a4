// Type-ahead in lists: which keys count, and when the letters start again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/TypeAhead.h"

namespace {

// One typed key, the tick count it arrives at, whether Add should take it, and the letters
// expected afterwards.
struct Key {
  char key;
  uint32_t at;
  bool taken;
  const char* text;  // the letters after the key
};

TEST(TypeAhead, LettersAddUpUntilAPause) {
  // The same limit is passed to every Add. A gap of exactly 500 keeps the letters, and 501 starts
  // again.
  constexpr uint32_t kPause = 500;
  const struct {
    const char* what;
    std::vector<Key> keys;
  } cases[] = {
      {"quick letters add up, in upper case", {{'r', 1000, true, "R"}, {'E', 1200, true, "RE"}, {'d', 1700, true, "RED"}}},
      {"a pause longer than the limit starts again", {{'r', 1000, true, "R"}, {'e', 1501, true, "E"}}},
      {"a pause of just the limit goes on", {{'r', 1000, true, "R"}, {'e', 1500, true, "RE"}}},
      {"other keys change nothing, not even the time",
       {{'b', 1000, true, "B"}, {'1', 1400, false, "B"}, {' ', 1450, false, "B"}, {'\r', 1490, false, "B"},
        {'l', 1600, true, "L"}}},
      {"characters past ASCII are not letters", {{'a', 1000, true, "A"}, {'\xE9', 1100, false, "A"}, {'\xC4', 1100, false, "A"}}},
      {"the tick count wrapping round is no pause", {{'n', 0xFFFFFF00u, true, "N"}, {'a', 0x10, true, "NA"}}},
      {"the very first key after start-up", {{'z', 3, true, "Z"}}},
  };
  // Each case starts from a fresh object. In the wrap case, 0x10 minus 0xFFFFFF00 in unsigned
  // arithmetic is 0x110, that is 272 ticks, which is under the limit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTypeAhead typed;
    for (const Key& k : c.keys) {
      EXPECT_EQ(typed.Add(k.key, k.at, kPause), k.taken) << "key " << static_cast<int>(k.key);
      EXPECT_EQ(typed.Text(), k.text) << "key " << static_cast<int>(k.key);
    }
  }
}

}  // namespace
