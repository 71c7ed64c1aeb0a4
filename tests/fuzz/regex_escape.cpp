// A search for a selected text always finds that text: the pattern made by EscapeRegexText matches
// the text it came from, at its start, with the search object as the program sets it up.
#include "FuzzSupport.h"
#include "core/RegexObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t options = in.Byte();
  std::string text = in.Rest();
  text = text.substr(0, text.find('\0'));  // the program's texts end at a 0 byte
  if (text.empty()) return 0;
  std::string pattern = text;
  EscapeRegexText(pattern);
  std::unique_ptr<TkqRegexObj> r;
  try {
    r = CreateRegexObj(pattern, roForward | (options & (roGreedy | roCaseSensitive)));
  } catch (const ERegExprError& e) {
    if (e.Kind == TREErrorKind::ProgramTooLarge) return 0;  // too long to search for: a clear error
    std::fprintf(stderr, "escaped text does not compile: %s\n", e.what());
    FUZZ_CHECK(!"escaped text compiles");
  }
  int length = 0;
  const int pos = r->Search(text, 1, length);
  if (pos != 1) {
    std::fprintf(stderr, "pattern %s found at %d\n", pattern.c_str(), pos);
    FUZZ_CHECK(!"the escaped text finds the text itself");
  }
  FUZZ_CHECK(r->MatchWhole(text));
  return 0;
}
