// The regular-expression compiler and matcher: a pattern and a subject together, with the options
// of the search object and a small time budget per search. Input: options byte, start byte,
// pattern, a 0 byte, subject.
#include "FuzzSupport.h"
#include "core/RegexObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t options = in.Byte();
  const uint8_t start = in.Byte();
  const std::string pattern = in.Until('\0');
  const std::string subject = in.Rest();  // may hold 0 bytes: the search sees the text before the first

  TkqRegexObj r;
  r.Parser().Limits.BaseSteps = 100000;
  r.Parser().Limits.MaxDepth = 2000;
  try {
    r.SetOptions(options & 0x1F);
    r.SetPattern(pattern);
  } catch (const ERegExprError&) {
    return 0;
  }
  const int textLength = static_cast<int>(std::strlen(subject.c_str()));
  int length = -1;
  try {
    const int from = 1 + start % (textLength + 2);
    const int pos = r.Search(subject, from, length);
    if (pos >= 1) {
      FUZZ_CHECK(length >= 0);
      FUZZ_CHECK(pos - 1 + length <= textLength + 1);
    }
    r.MatchWhole(subject);
  } catch (const ERegExprError&) {
    // "Invalid section index" and the like are errors the engine reports itself.
  }
  return 0;
}
