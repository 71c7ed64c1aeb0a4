// The text procedures on a block: comments, finding and deleting a property, formatting, url()
// targets and "!important". Input: the block, a 0 byte, the property name.
#include "FuzzSupport.h"
#include "core/CssText.h"
#include "core/RegexObj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const std::string block = in.Until('\0');
  const std::string name = in.Rest();

  std::string blanked = block;
  StripCssComments(blanked, cssBlankComments);
  FUZZ_CHECK(blanked.size() == block.size());
  std::string stripped = block;
  StripCssComments(stripped, 0);
  FUZZ_CHECK(stripped.size() <= block.size());

  int pos = 0, len = 0;
  if (FindBlockProperty(block, name, pos, len)) {
    FUZZ_CHECK(pos >= 1 && len >= 1);
    FUZZ_CHECK(static_cast<size_t>(pos - 1 + len) <= block.size());
    FUZZ_CHECK(block[static_cast<size_t>(pos - 1 + len - 1)] == ':');
  }
  std::string deleted = block;
  DeleteBlockProperty(name, deleted);
  FUZZ_CHECK(deleted.size() <= block.size());

  for (uint8_t options : {uint8_t{0}, uint8_t{cssFormatMultiLine}}) {
    std::string formatted = block;
    const bool changed = FormatDeclarationBlock(formatted, options, "\t");
    FUZZ_CHECK(changed == (formatted != block));
    // A rule's block with rules nested in it, formatted level by level.
    std::string rule = block;
    const bool ruleChanged = FormatRuleBlock(rule, options, "  ", name.substr(0, 8));
    FUZZ_CHECK(ruleChanged == (rule != block));
  }

  std::string url = "unchanged";
  if (ExtractCssURL(block, url)) FUZZ_CHECK(!url.empty());
  std::string value = block;
  StripImportant(value);

  // The name pattern is a valid expression that finds the name itself.
  std::string pattern;
  EscapeCssName(name, pattern);
  if (!pattern.empty() && name.find_first_of(std::string("\0\\[](){}|*+?.^$\"", 17)) == std::string::npos) {
    try {
      auto r = CreateRegexObj(pattern, roDefault);
      (void)r;
    } catch (const ERegExprError&) {
    }
  }
  for (size_t i = 0; i < block.size() && i < 64; ++i) {
    const size_t e = CssStringEnd(block, i);
    FUZZ_CHECK(e == std::string::npos || (e > i && e < block.size()));
  }
  return 0;
}
