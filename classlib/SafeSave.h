// The one way every file the program writes reaches the disk: the bytes go to a new file beside the
// old one, are flushed, and only then does the new file replace the old. A save that fails at any
// step (a full disk, a file held open elsewhere, a missing folder) leaves the old file as it was.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TSafeSaveResult {
  ssSaved,
  ssInUse,     // another program holds the file so that it can't be replaced
  ssDiskFull,  // the disk took fewer bytes than it was given
  ssFailed,    // any other error, with its system code
};

struct TSafeSaveOutcome {
  TSafeSaveResult Result = TSafeSaveResult::ssSaved;
  int Error = 0;  // the system's error code (0 when saved)
  bool Saved() const { return Result == TSafeSaveResult::ssSaved; }
};

TSafeSaveOutcome SaveBytesSafely(const std::string& fileName, std::string_view bytes);

// As SaveBytesSafely, raising on failure: EFCreateError when the file can't be made or replaced,
// EWriteError when the disk is full, each with the file name in its message.
void SaveBytesToFile(const std::string& fileName, std::string_view bytes);

// The message for a full disk, with the file name.
std::string DiskFullMessage(const std::string& fileName);

// For tests: how many of the bytes of one write the disk takes (a full disk, as a short write). The
// hook gets the count asked for and answers the count to write; the system is told to write only
// that many and its answer is taken as it comes. Returns the hook it replaces; an empty one writes
// everything.
using TSaveWriteLimit = std::function<uint32_t(uint32_t count)>;
TSaveWriteLimit SetSaveWriteLimit(TSaveWriteLimit limit);
