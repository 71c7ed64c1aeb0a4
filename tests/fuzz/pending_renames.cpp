// The system's list of renames and deletions left for its restart, as the registry holds it.
#include "FuzzSupport.h"
#include "core/FileUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  size_t nuls = 0;
  for (char c : list) nuls += c == '\0';
  const std::vector<std::string> removals = RemovalsAtRestart(list);
  // Each removal is a pair of strings of the list: no more of them than half its strings.
  FUZZ_CHECK(removals.size() <= nuls / 2 + 1);
  for (const std::string& path : removals) {
    FUZZ_CHECK(!path.empty());
    FUZZ_CHECK(path.find('\0') == std::string::npos);
    FUZZ_CHECK(list.find(path) != std::string::npos);
  }
  return 0;
}
