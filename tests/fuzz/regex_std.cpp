// Differential: the engine against std::regex on the syntax both read alike (literals, ".", classes,
// groups, alternation, "*", "+", "?" and intervals), for whole-text matches of short subjects. The
// pattern is built from the input, so it always stays within that common syntax.
#include <regex>

#include "FuzzSupport.h"
#include "core/RegexObj.h"

namespace {

void Alternation(fuzz::Input& in, std::string& out, int depth);

void Atom(fuzz::Input& in, std::string& out, int depth) {
  static const char* const kAtoms[] = {"a", "b", "c", ".", "[ab]", "[^a]", "[a-c]", "[bc]"};
  if (depth < 2 && in.Below(4) == 0) {
    out += '(';
    Alternation(in, out, depth + 1);
    out += ')';
  } else {
    out += kAtoms[in.Below(std::size(kAtoms))];
  }
}

void Piece(fuzz::Input& in, std::string& out, int depth) {
  Atom(in, out, depth);
  switch (in.Below(10)) {
    case 0: out += '*'; break;
    case 1: out += '+'; break;
    case 2: out += '?'; break;
    case 3: out += '{' + std::to_string(1 + in.Below(3)) + '}'; break;
    case 4: out += '{' + std::to_string(1 + in.Below(2)) + ",}"; break;
    case 5: {
      const unsigned n = 1 + in.Below(2);
      out += '{' + std::to_string(n) + ',' + std::to_string(n + in.Below(3)) + '}';
      break;
    }
    default: break;
  }
}

void Alternation(fuzz::Input& in, std::string& out, int depth) {
  const unsigned branches = 1 + in.Below(3);
  for (unsigned b = 0; b < branches; ++b) {
    if (b) out += '|';
    const unsigned pieces = 1 + in.Below(3);
    for (unsigned p = 0; p < pieces; ++p) Piece(in, out, depth);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  std::string pattern;
  Alternation(in, pattern, 0);
  std::string subject;
  // std::regex backtracks without bounds: nesting, pattern and subject stay small enough for it.
  if (pattern.size() > 40) return 0;
  const unsigned length = in.Below(9);
  for (unsigned i = 0; i < length; ++i) subject += "abcd"[in.Below(4)];

  std::unique_ptr<TkqRegexObj> r;
  try {
    r = CreateRegexObj(pattern, roDefault);
  } catch (const ERegExprError&) {
    return 0;  // repeats of what can match empty are refused here, allowed there
  }
  const std::regex reference(pattern, std::regex::ECMAScript);
  const bool expected = std::regex_match(subject, reference);
  const bool got = r->MatchWhole(subject);
  if (got != expected) {
    std::fprintf(stderr, "pattern %s, subject \"%s\": engine %d, std::regex %d\n", pattern.c_str(),
                 subject.c_str(), got, expected);
    FUZZ_CHECK(got == expected);
  }
  // A search from the start finds a match wherever std::regex finds one.
  int len = 0;
  const bool found = r->Search(subject, 1, len) >= 1;
  FUZZ_CHECK(found == std::regex_search(subject, reference));
  return 0;
}
