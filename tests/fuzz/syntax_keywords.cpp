// The scheme's stored keyword table.
#include "StoredObjectTarget.h"
#include "editor/Keywords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TSyntaxKeywords>(data, size);
  return 0;
}
