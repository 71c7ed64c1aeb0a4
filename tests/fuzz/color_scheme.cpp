// The colour-scheme string ("e=<style>;f=<colour>;b=<colour>;df=1;db=1;s=<biu>;|..."): any text
// rewrites the styles it names and nothing else, and never fails.
#include "FuzzSupport.h"
#include "editor/ColorScheme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string scheme(reinterpret_cast<const char*>(data), size);
  TSM_Settings settings;
  ApplyColorSchemeTo(settings, scheme);
  std::string value;
  for (const char* key : {"e", "f", "b", "df", "db", "s", ""}) {
    GetSchemeValue(scheme, key, value);
    FUZZ_CHECK(value.size() <= scheme.size());
  }
  return 0;
}
