// Declaration validation against the shipped CSS Level 2 definition: any "property: value" text,
// and the value alone as a font shorthand. Validation reports, it never fails.
#include "FuzzSupport.h"
#include "core/StyleDefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietMessageBoxes();
  static TkqStyleDefinition* def = [] {
    auto* d = new TkqStyleDefinition(nullptr);
    FUZZ_CHECK(d->LoadFromFile(fuzz::SourcePath("data/cssdefs/CSS Level 2.def")));
    return d;
  }();
  fuzz::Input in(data, size);
  const std::string property = in.Until(':');
  const std::string value = in.Rest();
  std::string error;
  def->ValidateDeclaration(property, value, error);
  def->ValidateFontShorthand(value, error);
  TkqCssDisplayValueArray values;
  TkqCssPropertyDef p;
  if (def->FindPropertyDef(property, p)) def->MatchValuePattern(p.ValuePattern, value);
  return 0;
}
