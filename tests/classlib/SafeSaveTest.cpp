// The one safe way files are written: the string list and the memory stream save through it. A full
// disk is made by a write that the disk takes only part of (as a real one answers near the end of
// its room); the old file must come through whole and nothing may be left beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/Exception.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/StringList.h"

namespace {

// The disk takes the given share of each write while it lives.
class FullDisk {
public:
  explicit FullDisk(std::function<uint32_t(uint32_t)> take) : old_(SetSaveWriteLimit(std::move(take))) {}
  ~FullDisk() { SetSaveWriteLimit(old_); }

private:
  TSaveWriteLimit old_;
};

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

struct Writer {
  const char* name;
  std::function<void(const std::string& file, const std::string& text)> save;
};

const Writer kWriters[] = {
    {"string list",
     [](const std::string& file, const std::string& text) {
       TStringList lines;
       lines.SetText(text);
       lines.SaveToFile(file);
     }},
    {"memory stream",
     [](const std::string& file, const std::string& text) {
       TMemoryStream stream;
       stream.WriteBuffer(text.data(), static_cast<long long>(text.size()));
       stream.SaveToFile(file);
     }},
    {"bytes", [](const std::string& file, const std::string& text) { SaveBytesToFile(file, text); }},
};

}  // namespace

TEST(SafeSave, WritersReplaceTheFileWhole) {
  for (const Writer& w : kWriters) {
    TempDir dir;
    const std::string file = dir.Write("list.txt", "a much longer old text\r\n");
    w.save(file, "new\r\n");
    EXPECT_EQ(ReadWholeFile(file), "new\r\n") << w.name;
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"list.txt"}) << w.name;
    // A file that was not there is made.
    w.save(dir.File("made.txt"), "x\r\n");
    EXPECT_EQ(ReadWholeFile(dir.File("made.txt")), "x\r\n") << w.name;
  }
}

TEST(SafeSave, AFullDiskRaisesItsOwnErrorAndKeepsTheOldFile) {
  // Short writes at the first write, midway through a long text, and one that takes nothing.
  const std::string big(3u << 20, 'x');
  struct Case {
    const char* what;
    std::string text;
    std::function<uint32_t(uint32_t)> take;
  } cases[] = {
      {"half of the first write", "new text\r\n", [](uint32_t n) { return n / 2; }},
      {"nothing at all", "new text\r\n", [](uint32_t) { return 0u; }},
      {"the second of several writes", big,
       [calls = 0](uint32_t n) mutable { return ++calls >= 2 ? n - 1 : n; }},
  };
  for (const Writer& w : kWriters)
    for (const Case& c : cases) {
      TempDir dir;
      const std::string file = dir.Write("keep.txt", "old\r\n");
      FullDisk full(c.take);
      try {
        w.save(file, c.text);
        ADD_FAILURE() << w.name << ", " << c.what << ": no error";
      } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), DiskFullMessage(file)) << w.name << ", " << c.what;
        EXPECT_NE(e.Message().find(file), std::string::npos);
      }
      EXPECT_EQ(ReadWholeFile(file), "old\r\n") << w.name << ", " << c.what;
      EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"keep.txt"}) << w.name << ", " << c.what;
    }
}

TEST(SafeSave, OutcomeNamesTheFailure) {
  TempDir dir;
  const std::string file = dir.Write("a.txt", "old");
  {
    FullDisk full([](uint32_t n) { return n - 1; });
    const TSafeSaveOutcome outcome = SaveBytesSafely(file, "new");
    EXPECT_EQ(outcome.Result, TSafeSaveResult::ssDiskFull);
    EXPECT_NE(outcome.Error, 0);
  }
  // A missing folder is no full disk: it fails with the system's reason and makes nothing.
  const TSafeSaveOutcome missing = SaveBytesSafely(dir.File("none/a.txt"), "new");
  EXPECT_EQ(missing.Result, TSafeSaveResult::ssFailed);
  EXPECT_NE(missing.Error, 0);
  EXPECT_THROW(SaveBytesToFile(dir.File("none/a.txt"), "new"), EFCreateError);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.txt"});
  // An empty text empties the file.
  EXPECT_TRUE(SaveBytesSafely(file, "").Saved());
  EXPECT_EQ(ReadWholeFile(file), "");
}
