// The class library's stored-form reader over any bytes: a damaged form is the reader's error and
// leaves nothing in the form read into; a form that was read is written again and reads back to the
// same bytes. The text form of the same bytes is made or fails likewise.
#include "FuzzSupport.h"
#include "classlib/Exception.h"
#include "tests/classlib/StoredFormClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    storedform::RegisterClasses();
    return true;
  }();
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    StoredFormToText(bytes);
  } catch (const Exception&) {
  }
  storedform::TForm form(nullptr);
  try {
    ReadComponentFromString(bytes, &form, &form);
  } catch (const Exception&) {
    FUZZ_CHECK(form.ComponentCount() == 0);
    FUZZ_CHECK(!form.Loading());
    storedform::LoadedLog().clear();
    return 0;
  }
  storedform::LoadedLog().clear();
  const std::string written = WriteComponentToString(form);
  storedform::TForm again(nullptr);
  ReadComponentFromString(written, &again, &again);
  FUZZ_CHECK(WriteComponentToString(again) == written);
  storedform::LoadedLog().clear();
  return 0;
}
