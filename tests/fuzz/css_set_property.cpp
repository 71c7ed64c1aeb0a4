// Differential: setting, adding or deleting one property in a block changes that declaration and
// no other, as the rule parser reads the block before and after. The block is built from the input
// out of real pieces (names that contain each other, values with strings, url() and comments), so
// that both readers agree on what it holds.
#include "FuzzSupport.h"
#include "classlib/SysUtils.h"
#include "core/CssRule.h"
#include "core/CssText.h"

namespace {

const char* const kNames[] = {"color", "background-color", "font", "font-size", "COLOR", "x", "*color",
                              "margin"};
const char* const kWords[] = {"red", "1px", "#fff", "bold", "url(a;b.gif)", "'a;b}'", "\"x:y\"",
                              "rgb(1, 2, 3)", "!important", "a/b", "url( \"c d.png\" )", "12pt/1.2"};
const char* const kGaps[] = {"", " ", "\r\n\t", "\r\n  ", "\t", " /* color: blue; } */ ", "\r\n"};

std::string Value(fuzz::Input& in) {
  std::string v;
  const unsigned words = in.Below(4);
  for (unsigned i = 0; i < words; ++i) {
    if (i) v += ' ';
    v += kWords[in.Below(std::size(kWords))];
  }
  return v;
}

std::string Name(fuzz::Input& in) { return kNames[in.Below(std::size(kNames))]; }

struct Decl {
  std::string name, value;
};

std::vector<Decl> Parse(const std::string& block) {
  TkqCssRule rule;
  rule.ParseDeclarations(block);
  std::vector<Decl> out;
  for (const auto& d : rule.Declarations()) out.push_back({d.Name, d.Value});
  return out;
}

bool Same(const std::vector<Decl>& a, const std::vector<Decl>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].value != b[i].value) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t shape = in.Byte();
  std::string block = (shape & 1) ? "{" : "";
  const unsigned count = in.Below(6);
  for (unsigned i = 0; i < count; ++i) {
    std::string value = Value(in);
    if (value.empty()) value = "0";
    block += kGaps[in.Below(std::size(kGaps))];
    block += Name(in);
    block += in.Bool() ? " : " : ":";
    block += value;
    if (i + 1 < count || in.Bool()) block += ';';
  }
  block += kGaps[in.Below(std::size(kGaps))];
  if (shape & 2) block += '}';
  const std::string name = Name(in);
  const std::string value = Value(in);

  const std::vector<Decl> before = Parse(block);
  std::string after = block;
  const bool done = SetBlockProperty(name, value, after);
  if (!done) {
    FUZZ_CHECK(after == block);
    return 0;
  }
  std::vector<Decl> expected = before;
  size_t k = 0;
  while (k < expected.size() && !AnsiSameText(expected[k].name, name)) ++k;
  if (value.empty()) {
    if (k < expected.size()) expected.erase(expected.begin() + static_cast<long>(k));
  } else if (k < expected.size()) {
    expected[k].value = value;
  } else {
    expected.push_back({name, value});
  }
  if (!Same(Parse(after), expected)) {
    std::fprintf(stderr, "block:\n%s\nset %s to '%s' gave:\n%s\n", block.c_str(), name.c_str(), value.c_str(),
                 after.c_str());
    FUZZ_CHECK(!"setting one property changed another declaration");
  }
  return 0;
}
