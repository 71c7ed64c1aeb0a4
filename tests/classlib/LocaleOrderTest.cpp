// The locale's sort keys stand in for the locale's comparison where many texts are sorted or
// matched: they must give the very order and the very matches the comparison gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "classlib/Exception.h"
#include "classlib/StringList.h"
#include "classlib/SysUtils.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Font and family names that sort differently by the locale than by their bytes, or match where
// their bytes differ: case, hyphens and apostrophes (weighed apart from letters), digits, accented
// letters (UTF-8, the program's code page), texts equal but for case, true duplicates, blanks, and
// texts that are no well-formed UTF-8 (the comparison takes those byte by byte).
const std::vector<std::string>& TrickyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v = {
        "Arial", "arial", "ARIAL", "Arial Black", "Arial-Black", "ArialBlack", "Arial Narrow", "Arial",
        "co-op", "coop", "co'op", "Coop", "CO-OP", "O'Neil", "ONeil", "O Neil", "o'neil",
        "Font 10", "Font 9", "Font 09", "Font-9", "Font 1000", "Font 999", "1", "10", "2", "02", "-1",
        "a-b", "ab", "a b", "a_b", "a.b", "a'b", "a--b", "-ab", "'ab",
        "Z\xC3\xBCrich", "Zurich", "Z\xC3\x9CRICH", "Zuerich", "Zz", "Zy",
        "\xC3\x89" "clat", "eclat", "Eclat", "\xC3\xA9" "cole", "ecole", "\xC3\x89" "COLE",
        "\xC5\x92uvre", "Oeuvre", "stra\xC3\x9F" "e", "strasse", "\xC3\x85ngstr\xC3\xB6m", "Angstrom",
        "\xC3\xA6on", "aeon", "na\xC3\xAFve", "naive", "Se\xC3\xB1or", "Senor", "Sehor",
        "\xE6\x97\xA5\xE6\x9C\xAC", "MS \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "@MS Gothic",
        "ab\xC2\xAD" "c", "abc", " Arial", "Arial ", "Ari al", "Wingdings 2", "Wingdings 3",
        // Not well-formed UTF-8: a Latin-1 "é", a lone byte, a cut-off character.
        "\xE9" "cole", "\xFF", "Z\xC3", "x\xE9y", "X\xE9Y",
    };
    // Long names whose keys outgrow the room first offered for them (a ligature stands for three
    // letters).
    std::string ligatures, letters;
    for (int i = 0; i < 40; ++i) {
      ligatures += "\xEF\xAC\x83";
      letters += "ffi";
    }
    v.insert(v.end(), {ligatures, letters, UpperCase(letters), ligatures + "x"});
    return v;
  }();
  return names;
}

#ifdef _WIN32
bool IsWellFormed(const std::string& s) {
  // Well-formed UTF-8, the program's code page: only such text has a key.
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}
#endif

int Compare(const std::string& a, const std::string& b, bool ignoreCase) {
  return ignoreCase ? AnsiCompareText(a, b) : AnsiCompareStr(a, b);
}

// The binary search of a sorted list, done with the locale's comparison itself.
bool ReferenceFind(const std::vector<std::string>& list, const std::string& s, bool ignoreCase, TDuplicates dups,
                   int& index) {
  int lo = 0, hi = static_cast<int>(list.size()) - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = Compare(list[static_cast<size_t>(mid)], s, ignoreCase);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (dups != TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

}  // namespace

TEST(LocaleOrder, KeysOrderAndMatchAsTheLocaleComparisonDoes) {
  const auto& names = TrickyNames();
  for (bool ignoreCase : {true, false}) {
    std::vector<std::string> keys(names.size());
    std::vector<bool> keyed(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      std::string key;
      keyed[i] = AnsiSortKey(names[i], ignoreCase, key);
      keys[i] = key;
#ifdef _WIN32
      EXPECT_EQ(keyed[i], IsWellFormed(names[i])) << testing::PrintToString(names[i]);
#else
      EXPECT_TRUE(keyed[i]) << testing::PrintToString(names[i]);  // compared byte by byte anyway
#endif
    }
    std::string none;
    EXPECT_FALSE(AnsiSortKey("", ignoreCase, none));
    // The pairs whose keys disagree with the comparison (the first few shown).
    std::vector<std::string> wrong;
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = 0; j < names.size(); ++j) {
        if (!keyed[i] || !keyed[j]) continue;
        const int byKeys = Sign(keys[i].compare(keys[j])), byLocale = Sign(Compare(names[i], names[j], ignoreCase));
        if (byKeys != byLocale)
          wrong.push_back(testing::PrintToString(names[i]) + " against " + testing::PrintToString(names[j]) +
                          ": keys " + std::to_string(byKeys) + ", locale " + std::to_string(byLocale));
      }
#ifdef _WIN32
    // The table is worth its name: keys that merely put the bytes in order would fail it.
    bool notByBytes = false;
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = 0; j < names.size(); ++j)
        if (keyed[i] && keyed[j] && Sign(Compare(names[i], names[j], ignoreCase)) != Sign(names[i].compare(names[j])))
          notByBytes = true;
    EXPECT_TRUE(notByBytes);
#endif
    if (wrong.size() > 8) wrong.resize(8);
    EXPECT_EQ(wrong, std::vector<std::string>()) << (ignoreCase ? "ignoring case" : "with case");
  }
}

TEST(LocaleOrder, SortedListsOrderAndFindAsTheLocaleComparisonDoes) {
  const auto& names = TrickyNames();
  // Inserted in an order that is neither the table's nor a sorted one.
  std::vector<std::string> scrambled;
  for (size_t step = 0, n = names.size(); step < n; ++step) scrambled.push_back(names[(step * 37 + 11) % n]);
  ASSERT_TRUE(std::is_permutation(scrambled.begin(), scrambled.end(), names.begin()));
  for (bool ignoreCase : {true, false}) {
    const std::string how = ignoreCase ? "ignoring case" : "with case";
    // Sorting a whole list.
    {
      TStringList list;
      list.SetCaseSensitive(!ignoreCase);
      for (const std::string& s : scrambled) list.Add(s);
      list.Sort();
      std::vector<std::string> expected = scrambled;
      std::stable_sort(expected.begin(), expected.end(),
                       [&](const std::string& a, const std::string& b) { return Compare(a, b, ignoreCase) < 0; });
      EXPECT_EQ(list.ToVector(), expected) << how;
    }
    // Entries added one by one to a sorted list, by each rule for duplicates.
    for (TDuplicates dups : {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
      TStringList list;
      list.SetCaseSensitive(!ignoreCase);
      list.SetSorted(true);
      list.Duplicates = dups;
      std::vector<std::string> expected;
      for (const std::string& s : scrambled) {
        int at = 0;
        const bool found = ReferenceFind(expected, s, ignoreCase, dups, at);
        const bool refused = found && dups == TDuplicates::dupError;
        if (!found || dups == TDuplicates::dupAccept) expected.insert(expected.begin() + at, s);
        if (refused) {
          EXPECT_THROW(list.Add(s), EStringListError) << testing::PrintToString(s) << " " << how;
        } else {
          EXPECT_EQ(list.Add(s), at) << testing::PrintToString(s) << " " << how;
        }
      }
      EXPECT_EQ(list.ToVector(), expected) << how << " duplicates " << static_cast<int>(dups);
      // Every name and a changed-case form of it is found where the comparison finds it.
      for (const std::string& s : names)
        for (const std::string& probe : {s, AnsiUpperCase(s), AnsiLowerCase(s)}) {
          int at = -1, expectedAt = -1;
          const bool found = list.Find(probe, at);
          EXPECT_EQ(found, ReferenceFind(expected, probe, ignoreCase, dups, expectedAt))
              << testing::PrintToString(probe) << " " << how;
          EXPECT_EQ(at, expectedAt) << testing::PrintToString(probe) << " " << how;
          EXPECT_EQ(list.IndexOf(probe), found ? at : -1) << testing::PrintToString(probe) << " " << how;
        }
    }
  }
}
