// File helpers against the real (Wine) file system.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "classlib/Exception.h"
#include "classlib/SafeSave.h"
#include "core/FileUtils.h"

namespace {
// Every refusal of a save ends with the way out.
const std::string kSaveAs = "\r\n\r\nUse Save As to save the text under another name or in another folder.";
}  // namespace

TEST(FileUtils, ApplicationDirEndsWithSeparator) {
  std::string dir = ApplicationDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  EXPECT_TRUE(FolderExists(dir));
}

TEST(FileUtils, SystemDirIsTheSystemsOwnName) {
  char system[MAX_PATH];
  const UINT n = GetSystemDirectoryA(system, MAX_PATH);
  ASSERT_GT(n, 0u);
  const std::string dir = GetSystemDir();
  EXPECT_EQ(dir, std::string(system, n));
  ASSERT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '\\');
  EXPECT_TRUE(FileExists(dir + "\\kernel32.dll"));
}

TEST(FileUtils, MissingFiles) {
  TempDir tmp;
  EXPECT_EQ(GetFileSizeByName(tmp.File("none.css")), -1);
  EXPECT_EQ(GetFileDateTime(tmp.File("none.css")), 0);
  std::string text = "unchanged";
  EXPECT_FALSE(LoadFileToString(tmp.File("none.css"), text));
  EXPECT_EQ(text, "unchanged");
}

// An uninstall while the program runs deletes its file, renames it, or leaves it for the system's
// restart (under any spelling of its path). A removal left for the restart before the watch began is
// an earlier uninstall's, followed by a new installation: that program is not the one removed.
TEST(FileUtils, AProgramFileWatchSeesAnUninstallSinceItsStart) {
  TempDir tmp;
  const std::string program = tmp.Write("program.exe", "MZ"), renamed = tmp.Write("renamed.exe", "MZ");
  const TProgramFileWatch kept(program), moved(renamed), none;
  ASSERT_TRUE(MoveFileA(renamed.c_str(), (renamed + ".delete").c_str()));
  EXPECT_FALSE(kept.Removed());
  EXPECT_TRUE(moved.Removed());
  EXPECT_FALSE(none.Removed());
  std::string upper = program;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const RemovalAtRestart earlier(upper);
  if (!earlier.Left()) GTEST_SKIP() << "no right to leave a file for the restart here";
  EXPECT_EQ(RemovalsAtRestartOf(program), 1);
  EXPECT_TRUE(kept.Removed()) << "left for the restart since the start, by another spelling";
  const TProgramFileWatch reinstalled(program);
  EXPECT_FALSE(reinstalled.Removed()) << "left for the restart before the start";
  const RemovalAtRestart again(program);
  EXPECT_TRUE(reinstalled.Removed()) << "left for the restart once more since the start";
}

TEST(FileUtils, SizeDateAndLoad) {
  TempDir tmp;
  std::string path = tmp.Write("a.css", "p { }\r\n");
  EXPECT_EQ(GetFileSizeByName(path), 7);
  EXPECT_GT(GetFileDateTime(path), 40000.0);  // some day after 2009
  std::string text;
  EXPECT_TRUE(LoadFileToString(path, text));
  EXPECT_EQ(text, "p { }\r\n");
  EXPECT_TRUE(FolderExists(path));  // a file: its folder is tested
  EXPECT_FALSE(FolderExists(tmp.File("nope\\")));
}

TEST(FileUtils, FileDateIsTheLocalLastWriteTime) {
  TempDir tmp;
  std::string path = tmp.Write("dated.css", "x");
  struct Case {
    WORD year, month, day, hour, minute, second;
    double expected;  // days since 30 December 1899
  } cases[] = {
      {1999, 12, 31, 23, 59, 59, 36525 + 86399 / 86400.0},
      {2004, 2, 29, 13, 45, 30, 38046 + 49530 / 86400.0},
      {2038, 6, 1, 0, 0, 0, 50557},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    SYSTEMTIME st{c.year, c.month, 0, c.day, c.hour, c.minute, c.second, 0};
    FILETIME local, utc;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &local) && LocalFileTimeToFileTime(&local, &utc));
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &utc));
    CloseHandle(h);
    EXPECT_NEAR(GetFileDateTime(path), c.expected, 0.5 / 86400);
  }
}

TEST(FileUtils, LoadReadsAFileThatIsHeldOpen) {
  TempDir tmp;
  std::string path = tmp.Write("held.css", "abc");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string text;
  EXPECT_TRUE(LoadFileToString(path, text));
  EXPECT_EQ(text, "abc");
  CloseHandle(h);
}

TEST(FileUtils, LoadRefusesAFileLargerThanMemoryCanHold) {
  // Past 4 GB the size does not fit a 32-bit length: reading it must fail, never overrun the text.
  if (sizeof(size_t) > 4) GTEST_SKIP() << "a 64-bit process can hold such a file";
  TempDir tmp;
  std::string path = tmp.File("huge.css");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  LARGE_INTEGER end;
  end.QuadPart = (1LL << 32) + 3;
  bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  CloseHandle(h);
  if (!sized) GTEST_SKIP() << "no room for a 4 GB file here";
  std::string text = "unchanged";
  EXPECT_THROW(LoadFileToString(path, text), EReadError);
  EXPECT_EQ(text, "unchanged");
}

TEST(FileUtils, LongPathNameRestoresStoredSpelling) {
  TempDir tmp;
  std::string path = tmp.Write("MixedCase.css", "x");
  std::string lower = tmp.File("mixedcase.css");
  std::string longName = LongPathName(lower);
  EXPECT_EQ(ExtractNameAfterSlash(longName), "MixedCase.css");
  EXPECT_EQ(LongPathName(""), "");
  std::string missing = tmp.File("missing.css");
  EXPECT_EQ(ExtractNameAfterSlash(LongPathName(missing)), "missing.css");
}

TEST(FileUtils, LongPathNameOfADriveRootIsTheRoot) {
  // Dropping the separator of "C:\" would leave "C:", the current folder on that drive.
  TempDir tmp;
  char old[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryA(tmp.Path().c_str()));
  std::string drive = tmp.Path().substr(0, 2);
  std::string root = LongPathName(drive + "\\");
  std::string folder = LongPathName(tmp.Path() + "\\");
  SetCurrentDirectoryA(old);
  EXPECT_EQ(root, drive + "\\");
  EXPECT_EQ(folder, tmp.Path()) << "a folder loses its trailing separator";
}

TEST(FileUtils, SaveWritesExactlyTheText) {
  TempDir tmp;
  std::string path = tmp.File("out.css");
  ASSERT_TRUE(SaveTextFile(path, "a {\r\n}"));
  EXPECT_EQ(ReadWholeFile(path), "a {\r\n}");
  // Replacing a longer file leaves nothing of it behind.
  ASSERT_TRUE(SaveTextFile(path, "b"));
  EXPECT_EQ(ReadWholeFile(path), "b");
  ASSERT_TRUE(SaveTextFile(path, ""));
  EXPECT_EQ(ReadWholeFile(path), "");
}

TEST(FileUtils, SaveToReadOnlyFileWarnsAndKeepsIt) {
  TempDir tmp;
  std::string path = tmp.Write("ro.css", "original");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_FALSE(SaveTextFile(path, "new"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Unable to save - file " + path + " is read-only." + kSaveAs);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadWholeFile(path), "original");
}

TEST(FileUtils, SaveIntoMissingFolderNamesTheFolder) {
  TempDir tmp;
  std::string folder = tmp.File("missing\\");
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_FALSE(SaveTextFile(folder + "x.css", "new"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "The path " + folder + " is invalid." + kSaveAs);
}

TEST(FileUtils, SaveToFileInUseOffersRetry) {
  TempDir tmp;
  std::string path = tmp.Write("busy.css", "original");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);

  {  // Cancel: nothing written.
    MsgBoxScript boxes({mb::IdCancel});
    EXPECT_FALSE(SaveTextFile(path, "new"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "File " + path + " is in use by another program." + kSaveAs);
    EXPECT_EQ(boxes.Boxes()[0].flags & 0xF, mb::RetryCancel);
  }
  // Retry after the other program let go of the file: saved.
  std::vector<std::string> texts;
  TMsgBoxHandler old = SetMsgBoxHandler([&](const std::string& text, const std::string&, unsigned) {
    texts.push_back(text);
    CloseHandle(h);
    return mb::IdRetry;
  });
  EXPECT_TRUE(SaveTextFile(path, "new"));
  SetMsgBoxHandler(old);
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(FileUtils, SaveIntoAFileOthersHoldOpenForWriting) {
  // The other program lets others read and write but not replace the file: the save is refused as
  // "in use" and the file keeps its text, until the program lets go and the user retries.
  TempDir tmp;
  std::string path = tmp.Write("shared.css", "a much longer original text");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string before;
  std::vector<std::string> texts;
  TMsgBoxHandler old = SetMsgBoxHandler([&](const std::string& text, const std::string&, unsigned flags) {
    texts.push_back(text);
    EXPECT_EQ(flags & 0xF, mb::RetryCancel);
    before = ReadWholeFile(path);
    CloseHandle(h);
    return mb::IdRetry;
  });
  EXPECT_TRUE(SaveTextFile(path, "new"));
  SetMsgBoxHandler(old);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "File " + path + " is in use by another program." + kSaveAs);
  EXPECT_EQ(before, "a much longer original text");
  EXPECT_EQ(ReadWholeFile(path), "new");
}

TEST(FileUtils, FailedSaveLeavesNoTemporaryFiles) {
  TempDir tmp;
  std::string path = tmp.Write("keep.css", "original");
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  MsgBoxScript boxes({mb::IdCancel});
  EXPECT_FALSE(SaveTextFile(path, "new"));
  CloseHandle(h);
  WIN32_FIND_DATAA data;
  HANDLE f = FindFirstFileA(tmp.File("*").c_str(), &data);
  int files = 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileA(f, &data));
  FindClose(f);
  EXPECT_EQ(files, 1);
  EXPECT_EQ(ReadWholeFile(path), "original");
}

TEST(FileUtils, AFullDiskSaysSoAndKeepsTheOldFile) {
  // The disk takes half of a write and the call still succeeds, as Wine answers on a full disk; the
  // last error left over from an earlier call ("already exists") must not become the message.
  TempDir tmp;
  std::string path = tmp.Write("full.css", "original");
  const TSaveWriteLimit old = SetSaveWriteLimit([](uint32_t n) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return n / 2;
  });
  MsgBoxScript boxes({mb::IdOK});
  const bool saved = SaveTextFile(path, "a new and longer text");
  SetSaveWriteLimit(old);
  EXPECT_FALSE(saved);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "There is not enough space on the disk to save " + path + "." + kSaveAs);
  EXPECT_EQ(ReadWholeFile(path), "original");
  WIN32_FIND_DATAA data;
  HANDLE f = FindFirstFileA(tmp.File("*").c_str(), &data);
  int files = 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileA(f, &data));
  FindClose(f);
  EXPECT_EQ(files, 1);
}

TEST(FileUtils, AFolderThatTakesNoNewFilesStillHasItsFilesSaved) {
  // Where the folder lets its files change but refuses new ones, the save writes the file in place
  // (after a copy of the old text in the temporary folder); a new file there is refused with its
  // reason and the way out.
  TempDir tmp;
  std::string path = tmp.Write("locked.css", "original text");
  const std::string folder = tmp.Path();
  const TSaveFolderRefusal old = SetSaveFolderRefusal([&](const std::string& f) {
    return _stricmp(f.c_str(), (folder + "\\").c_str()) == 0 ? ERROR_ACCESS_DENIED : 0;
  });
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_TRUE(SaveTextFile(path, "new"));
  EXPECT_EQ(ReadWholeFile(path), "new");
  EXPECT_FALSE(SaveTextFile(tmp.File("made.css"), "new"));
  SetSaveFolderRefusal(old);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Error #5.  Unable to save file " + tmp.File("made.css") + ". " +
                                       SysErrorMessage(ERROR_ACCESS_DENIED) + kSaveAs);
}

TEST(FileUtils, WithNoRoomForACopyOfTheOldTextTheSaveIsRefusedWithItsReason) {
  TempDir tmp;
  std::string path = tmp.Write("locked.css", "original text");
  const TSaveFolderRefusal old = SetSaveFolderRefusal([](const std::string&) { return ERROR_ACCESS_DENIED; });
  MsgBoxScript boxes({mb::IdOK});
  EXPECT_FALSE(SaveTextFile(path, "new"));
  SetSaveFolderRefusal(old);
  EXPECT_EQ(ReadWholeFile(path), "original text");
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "Unable to save file " + path +
                                       ": its folder does not allow new files, and no copy of the old text could be "
                                       "kept in the temporary folder first: " +
                                       SysErrorMessage(ERROR_ACCESS_DENIED) + " The file was not changed." + kSaveAs);
}
