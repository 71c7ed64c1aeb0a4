/*
 * Keeps the program's temporary files in one list, made on first use and shared by every caller.
 * Names go in once each, and deleting walks the list: it forgets files already gone and keeps only
 * those whose deletion failed. The list's destructor deletes once more when static objects are
 * destroyed at the end of the program.
 */
#include "app/preview/TempFiles.h"

#include <windows.h>

#include <algorithm>

#include "core/StrUtils.h"

namespace {

class TTempFileList {
public:
  ~TTempFileList() { DeleteAll(); }
  void Add(const std::string& name) {
    // Names are compared as exact strings, so two spellings of one path are two entries; deleting
    // the second then finds the file gone and drops it.
    if (std::find(files_.begin(), files_.end(), name) == files_.end()) files_.push_back(name);
  }
  const std::vector<std::string>& Files() const { return files_; }
  void DeleteAll() {
    std::vector<std::string> kept;
    for (const std::string& f : files_) {
      DWORD attrs = GetFileAttributesA(f.c_str());
      if (attrs == INVALID_FILE_ATTRIBUTES) continue;  // gone already
      if (!DeleteFileA(f.c_str())) kept.push_back(f);
    }
    files_ = std::move(kept);
  }

private:
  std::vector<std::string> files_;
};

TTempFileList& List() {
  static TTempFileList list;
  return list;
}

}  // namespace

std::string GetTempFolder() {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = GetTempPathA(MAX_PATH, buffer);
  // GetTempPathA returns the length without the terminator, or a size above MAX_PATH when the
  // buffer is too short; both that and zero give an empty folder, which gets no separator.
  std::string folder = n > 0 && n <= MAX_PATH ? std::string(buffer, n) : std::string();
  return folder.empty() ? folder : AddTrailingSlash(folder);
}

void RegisterTempFile(const std::string& fileName) {
  if (!fileName.empty()) List().Add(fileName);
}

std::vector<std::string> RegisteredTempFiles() { return List().Files(); }

void DeleteTempFiles() { List().DeleteAll(); }
