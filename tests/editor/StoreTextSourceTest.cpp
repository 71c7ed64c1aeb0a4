// The editor's lines read as a source a piece at a time: every range of it is that range of the
// text GetText gives, read forwards, backwards or from anywhere.
#include <gtest/gtest.h>

#include <string>

#include "editor/StoreTextSource.h"
#include "editor/TextStore.h"

namespace {

// Each text is checked with raw text off and on, and every start and count is tried against the
// text GetText returns.
TEST(StoreTextSource, EveryRangeIsThatOfTheWholeText) {
  const char* const texts[] = {"", "a", "ab\r\nc\nd\re\t", "\r\n\r\n", "last line ends\r\n", "\n\n\nx", "a\r\rb\n\rc"};
  for (bool raw : {false, true}) {
    for (const std::string text : texts) {
      TTextStore store;
      store.SetRawText(raw);
      store.SetText(text);
      // The expected text comes from GetText rather than the input, so the source is held to what
      // the store gives back.
      const std::string whole = store.GetText();
      const TStoreTextSource source(store);
      ASSERT_EQ(source.Size(), whole.size()) << text << (raw ? " raw" : "");
      // Starts run one past the end and counts two past it, so a range starting at or beyond the
      // end must add nothing and one running over the end is cut there.
      for (size_t from = 0; from <= whole.size() + 1; ++from) {
        for (size_t count = 0; count <= whole.size() + 2; ++count) {
          // The prefix proves AppendRange adds after what the string holds instead of replacing
          // it.
          std::string got = "(before)";
          source.AppendRange(got, from, count);
          EXPECT_EQ(got, "(before)" + (from < whole.size() ? whole.substr(from, count) : std::string()))
              << text << (raw ? " raw" : "") << " from " << from << " count " << count;
        }
      }
    }
  }
}

TEST(StoreTextSource, ReadInPiecesOfAnySizeInAnyOrderGivesTheText) {
  std::string text;
  // Line ends vary with i: CRLF when i%3 is nonzero, else LF when i%5 is nonzero, else CR; each
  // eleventh line adds a blank CRLF line, so i=0 ends "\r\r\n".
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\r\n" : i % 5 ? "\n" : "\r") + (i % 11 ? "" : "\r\n");
  TTextStore store;
  store.SetText(text);
  const std::string whole = store.GetText();
  const TStoreTextSource source(store);
  ASSERT_EQ(source.Size(), whole.size());
  for (size_t piece : {size_t{1}, size_t{7}, size_t{64}, size_t{4096}, whole.size()}) {
    std::string forwards;
    for (size_t at = 0; at < whole.size(); at += piece) source.AppendRange(forwards, at, piece);
    EXPECT_EQ(forwards, whole) << "in pieces of " << piece;
    // Backwards, each piece put before those read already.
    std::string backwards;
    for (size_t end = whole.size(); end > 0;) {
      // The last piece read backwards is clamped to start at 0: with end 10 and piece 64 it reads
      // offsets 0 to 9.
      const size_t at = end > piece ? end - piece : 0;
      std::string one;
      source.AppendRange(one, at, end - at);
      backwards.insert(0, one);
      end = at;
    }
    EXPECT_EQ(backwards, whole) << "backwards in pieces of " << piece;
  }
  // Jumps back and forth.
  for (size_t at : {size_t{5000}, size_t{10}, size_t{20000}, size_t{19999}, size_t{0}, whole.size() - 3}) {
    std::string got;
    // Near the end the range is cut like substr: from size-3 only three characters come back.
    source.AppendRange(got, at, 100);
    EXPECT_EQ(got, whole.substr(at, 100)) << "from " << at;
  }
}

}  // namespace
