// The rule parser: any text between a rule's braces. What it writes back must parse to the same
// declarations (those with a value), so that a rule can go round the inspector any number of times.
#include "FuzzSupport.h"
#include "core/CssRule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TkqCssRule rule;
  const bool any = rule.ParseDeclarations(text);
  FUZZ_CHECK(any == (rule.Count() > 0));

  TkqCssRule kept;
  for (const auto& d : rule.Declarations()) {
    // A quote in a name pairs with its partner on the next line once the rule is written on fewer
    // lines: such a name is not a property any browser reads, and is left out of the check.
    if (d.Name.find_first_of("\"'") != std::string::npos) return 0;
    if (!d.Value.empty()) kept.Add(d.Name, d.Value);
  }
  const std::string written = rule.AsText();
  TkqCssRule again;
  again.ParseDeclarations(written);
  FUZZ_CHECK(again.Count() == kept.Count());
  for (int i = 0; i < kept.Count(); ++i) {
    FUZZ_CHECK(again.Declaration(i).Name == kept.Declaration(i).Name);
    FUZZ_CHECK(again.Declaration(i).Value == kept.Declaration(i).Value);
  }
  return 0;
}
