// The stored key bindings (chord pairs to commands, command names).
#include "StoredObjectTarget.h"
#include "editor/KeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadAndRewrite<TKeyboardActionContoller>(data, size);
  return 0;
}
