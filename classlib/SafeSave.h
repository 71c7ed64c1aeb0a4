// The one way every file the program writes reaches the disk. A save writes the file the name leads
// to: a name that is a link is followed, and the file it points to gets the text. The bytes go to a
// new file beside that file, are flushed, and only then does the new file replace the old. Where that
// can't be done without harm (the file has several names, which a replacement would split apart, or
// its folder takes no new files), the old text is first copied to the temporary folder, the file is
// written in place, and the copy is put back when the write fails. A save that fails at any step (a
// full disk, a file held open elsewhere, a missing folder) leaves the old text as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

enum class TSafeSaveResult {
  ssSaved,
  ssInUse,       // another program holds the file so that it can't be replaced
  ssDiskFull,    // the disk took fewer bytes than it was given
  ssReadOnly,    // the file is marked read-only: it is left alone, mark and all
  ssNoSafeCopy,  // the folder takes no new files and no copy of the old text could be kept elsewhere
  ssOldTextKept, // the write in place failed and the old text could not be put back: it is in BackupFile
  ssFailed,      // any other error, with its system code
};

struct TSafeSaveOutcome {
  TSafeSaveOutcome() = default;
  TSafeSaveOutcome(TSafeSaveResult result, int error, std::string backupFile = {})
      : Result(result), Error(error), BackupFile(std::move(backupFile)) {}
  TSafeSaveResult Result = TSafeSaveResult::ssSaved;
  int Error = 0;           // the system's error code (0 when saved)
  std::string BackupFile;  // for ssOldTextKept: where the old text is
  bool Saved() const { return Result == TSafeSaveResult::ssSaved; }
};

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes);

// As SaveBytesSafely, raising on failure: EWriteError when the disk is full, EFCreateError for every
// other failure, each with the message of SaveFailureMessage.
void SaveBytesToFile(const std::string& fileName, std::string_view bytes);

// The message for a full disk, with the file name.
std::string DiskFullMessage(const std::string& fileName);
// The message for a failed save: the file and what stopped it.
std::string SaveFailureMessage(const std::string& fileName, const TSafeSaveOutcome& outcome);

// The file a name leads to: links followed, as the system names it. The name itself when there is no
// such file (or it can't be opened to ask).
std::string ResolvedFileName(const std::string& fileName);

// For tests: how many of the bytes of one write the disk takes (a full disk, as a short write). The
// hook gets the count asked for and answers the count to write; the system is told to write only
// that many and its answer is taken as it comes. Returns the hook it replaces; an empty one writes
// everything. The old text put back after a failed write in place is not limited.
using TSaveWriteLimit = std::function<uint32_t(uint32_t count)>;
TSaveWriteLimit SetSaveWriteLimit(TSaveWriteLimit limit);

// For tests: asked before a save makes a new file in a folder (the folder, with its trailing
// separator); answers the system error code with which the folder refuses it, or 0 to let it be made.
// Stands for a folder whose permissions let its files be changed but no new ones be made. Returns the
// hook it replaces.
using TSaveFolderRefusal = std::function<int(const std::string& folder)>;
TSaveFolderRefusal SetSaveFolderRefusal(TSaveFolderRefusal refusal);
