// The editor settings stream (styles, named styles, fonts, keyword-table definitions and the owned auto-replace, templates and key bindings).
#include "StoredObjectTarget.h"
#include "editor/EditorSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TSM_Settings>(data, size);
  return 0;
}
