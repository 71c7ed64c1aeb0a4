// The stored auto-replace table with its trigger text of key specifiers.
#include "StoredObjectTarget.h"
#include "editor/CodeTemplates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TAutoReplace>(data, size);
  return 0;
}
