// Style definition files: any file text loads or is refused, and the loaded definition answers its
// queries (value lists, validation of each property's own values) without failing.
#include <unistd.h>

#include "FuzzSupport.h"
#include "core/StyleDefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  static const std::string path = "/tmp/mv_fuzz_styledef_" + std::to_string(getpid()) + ".def";
  {
    TFileStream f(path, fmCreate);
    if (size) f.WriteBuffer(data, static_cast<long long>(size));
  }
  TkqStyleDefinition def(nullptr);
  if (!def.LoadFromFile(path)) return 0;
  FUZZ_CHECK(def.PropertyCount() > 0);
  int checked = 0;
  for (const TkqCssPropertyDef& p : def.Properties) {
    if (++checked > 16) break;
    TkqCssPropertyDef found;
    FUZZ_CHECK(def.FindPropertyDef(p.Name, found));
    TkqCssDisplayValueArray values;
    def.GetDisplayValues(p.ValuePattern, values);
    std::string error;
    def.ValidateDeclaration(p.Name, p.Initial, error);
    for (size_t i = 0; i < values.size() && i < 8; ++i) def.ValidateDeclaration(p.Name, values[i].Value, error);
  }
  for (const TkqKnownTypeRec& t : def.KnownTypes) {
    std::vector<std::string> alternatives;
    def.ExpandKnownType(t.Name, alternatives);
  }
  return 0;
}
