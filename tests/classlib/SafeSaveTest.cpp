// The one safe way files are written: the string list and the memory stream save through it. A full
// disk is made by a write that the disk takes only part of (as a real one answers near the end of
// its room); the old file must come through whole and nothing may be left beside it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/Exception.h"
#include "classlib/Guards.h"
#include "classlib/SafeSave.h"
#include "classlib/Streams.h"
#include "classlib/StringList.h"

#ifdef _WIN32
#include <windows.h>
#endif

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

namespace {

bool SameFolder(std::string a, std::string b) {
  for (std::string* s : {&a, &b}) {
    for (char& c : *s) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!s->empty() && s->back() == '\\') s->pop_back();
  }
  return a == b;
}

// The folders named refuse new files while it lives (the files in them can still be changed).
class RefusingFolders {
public:
  explicit RefusingFolders(std::vector<std::string> folders)
      : old_(SetSaveFolderRefusal([folders = std::move(folders)](const std::string& folder) {
          for (const std::string& f : folders)
            if (SameFolder(f, folder)) return 5;  // access denied
          return 0;
        })) {}
  ~RefusingFolders() { SetSaveFolderRefusal(old_); }

private:
  TSaveFolderRefusal old_;
};

// The temporary folder is the given one while it lives.
class TempFolderAt {
public:
  explicit TempFolderAt(const std::string& folder) {
#ifdef _WIN32
    char old[1024];
    const DWORD n = GetEnvironmentVariableA("TMP", old, sizeof old);
    had_ = n > 0 && n < sizeof old;
    if (had_) old_ = old;
    SetEnvironmentVariableA("TMP", folder.c_str());
#else
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", folder.c_str(), 1);
#endif
  }
  ~TempFolderAt() {
#ifdef _WIN32
    SetEnvironmentVariableA("TMP", had_ ? old_.c_str() : nullptr);
#else
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
#endif
  }

private:
  bool had_ = false;
  std::string old_;
};

void MakeReadOnly(const std::string& file, bool on) {
#ifdef _WIN32
  SetFileAttributesA(file.c_str(), on ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL);
#else
  std::filesystem::permissions(file, on ? std::filesystem::perms::owner_read : std::filesystem::perms::owner_all);
#endif
}

bool IsReadOnly(const std::string& file) {
#ifdef _WIN32
  return (GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
#else
  return (std::filesystem::status(file).permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
#endif
}

}  // namespace

TEST(SafeSave, SavingThroughASymbolicLinkWritesTheFileItLeadsTo) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("real"));
  const std::string target = dir.Write("real/site.css", "old text\r\n");
  const std::string link = dir.File("site.css");
  ASSERT_TRUE(MakeSymbolicLink(target, link));
  // The folder's removal stumbles on a link under Wine: the link goes first, however the test ends.
  TScopeExit removeLink([&] { std::filesystem::remove(link); });
  ASSERT_EQ(ReadWholeFile(link), "old text\r\n");
  EXPECT_EQ(ResolvedFileName(link), ResolvedFileName(target));
  for (const Writer& w : kWriters) {
    w.save(link, std::string("new text from the ") + w.name + "\r\n");
    EXPECT_EQ(ReadWholeFile(target), std::string("new text from the ") + w.name + "\r\n") << w.name;
    // The link is still a link: what the file gets, the link shows.
    dir.Write("real/site.css", "changed beside\r\n");
    EXPECT_EQ(ReadWholeFile(link), "changed beside\r\n") << w.name;
    EXPECT_EQ(FilesIn(dir.File("real")), std::vector<std::string>{"site.css"}) << w.name;
  }
}

TEST(SafeSave, AFileWithSeveralNamesKeepsThemAll) {
  TempDir dir;
  const std::string first = dir.Write("first.css", "old text\r\n");
  const std::string second = dir.File("second.css");
  std::filesystem::create_hard_link(first, second);
  for (const std::string& name : {second, first}) {
    ASSERT_TRUE(SaveBytesSafely(name, "saved through " + name).Saved());
    EXPECT_EQ(ReadWholeFile(first), "saved through " + name);
    EXPECT_EQ(ReadWholeFile(second), "saved through " + name);
  }
  // A shorter text leaves nothing of the longer one.
  ASSERT_TRUE(SaveBytesSafely(first, "x").Saved());
  EXPECT_EQ(ReadWholeFile(second), "x");
  EXPECT_EQ(FilesIn(dir.Path()).size(), 2u);
}

TEST(SafeSave, AFolderThatTakesNoNewFilesStillHasItsFilesSaved) {
  TempDir dir, temp;
  TempFolderAt tempFolder(temp.Path());
  const std::string file = dir.Write("locked.css", "old text that is longer\r\n");
  {
    RefusingFolders refusing({dir.Path()});
    ASSERT_TRUE(SaveBytesSafely(file, "new\r\n").Saved());
    EXPECT_EQ(ReadWholeFile(file), "new\r\n");
    // A new file is still refused, with the folder's reason.
    const TSafeSaveOutcome made = SaveBytesSafely(dir.File("made.css"), "x");
    EXPECT_EQ(made.Result, TSafeSaveResult::ssFailed);
    EXPECT_NE(made.Error, 0);
    // A full disk midway through the write in place: the old text is put back.
    // (The first write is the copy of the old text, the second the new text.)
    FullDisk full([calls = 0](uint32_t n) mutable { return ++calls >= 2 ? n / 2 : n; });
    const TSafeSaveOutcome outcome = SaveBytesSafely(file, "a text the disk has no room for\r\n");
    EXPECT_EQ(outcome.Result, TSafeSaveResult::ssDiskFull);
    EXPECT_EQ(ReadWholeFile(file), "new\r\n");
  }
  // Where the temporary folder refuses too, the file is not touched and the message says why.
  {
    RefusingFolders refusing({dir.Path(), temp.Path()});
    const TSafeSaveOutcome outcome = SaveBytesSafely(file, "other\r\n");
    EXPECT_EQ(outcome.Result, TSafeSaveResult::ssNoSafeCopy);
    EXPECT_EQ(ReadWholeFile(file), "new\r\n");
    const std::string message = SaveFailureMessage(file, outcome);
    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("does not allow new files"), std::string::npos) << message;
    EXPECT_THROW(SaveBytesToFile(file, "other\r\n"), EFCreateError);
  }
  // Nothing is left beside the file, nor in the temporary folder.
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"locked.css"});
  EXPECT_TRUE(FilesIn(temp.Path()).empty());
}

TEST(SafeSave, ARealFolderThatTakesNoNewFilesStillHasItsFilesSaved) {
  // The system's own refusal, not the test seam: the system may answer a temporary name for a file it
  // could not make (Wine does), and only the file counts.
  TempDir dir, temp;
  TempFolderAt tempFolder(temp.Path());
  const std::string file = dir.Write("locked.css", "old text that is longer\r\n");
  if (!SetFolderTakesNoNewFiles(dir.Path(), true)) GTEST_SKIP() << "no folder here can be made to refuse new files";
  TScopeExit giveBack([&] { SetFolderTakesNoNewFiles(dir.Path(), false); });
  const TSafeSaveOutcome outcome = SaveBytesSafely(file, "new\r\n");
  EXPECT_TRUE(outcome.Saved()) << SaveFailureMessage(file, outcome);
  EXPECT_EQ(ReadWholeFile(file), "new\r\n");
  for (const Writer& w : kWriters) {
    w.save(file, std::string("from the ") + w.name + "\r\n");
    EXPECT_EQ(ReadWholeFile(file), std::string("from the ") + w.name + "\r\n") << w.name;
  }
  // A new file is refused with the folder's reason.
  const TSafeSaveOutcome made = SaveBytesSafely(dir.File("made.css"), "x");
  EXPECT_EQ(made.Result, TSafeSaveResult::ssFailed);
  EXPECT_NE(made.Error, 0);
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"locked.css"});
  EXPECT_TRUE(FilesIn(temp.Path()).empty());
}

TEST(SafeSave, AReadOnlyFileIsLeftAloneMarkAndAll) {
  TempDir dir;
  const std::string file = dir.Write("kept.css", "old\r\n");
  MakeReadOnly(file, true);
  const TSafeSaveOutcome outcome = SaveBytesSafely(file, "new\r\n");
  EXPECT_EQ(outcome.Result, TSafeSaveResult::ssReadOnly);
  EXPECT_EQ(SaveFailureMessage(file, outcome), "Unable to save - file " + file + " is read-only.");
  for (const Writer& w : kWriters) EXPECT_THROW(w.save(file, "new\r\n"), EFCreateError) << w.name;
  EXPECT_TRUE(IsReadOnly(file));
  EXPECT_EQ(ReadWholeFile(file), "old\r\n");
  MakeReadOnly(file, false);
}
