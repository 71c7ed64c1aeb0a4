// The stored character groups of a scheme.
#include "StoredObjectTarget.h"
#include "editor/CharGroups.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TSM_CharGroupManager>(data, size);
  return 0;
}
