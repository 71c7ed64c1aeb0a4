// The stored code templates (macro names, descriptions, bodies and the expansion key).
#include "StoredObjectTarget.h"
#include "editor/CodeTemplates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TCodeTemplates>(data, size);
  return 0;
}
