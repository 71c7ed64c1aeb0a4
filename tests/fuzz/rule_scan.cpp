// The style-sheet editor's rule scans over any text, from every caret position of its first bytes:
// each answer stays inside the text and agrees with the others (a rule found is a rule the caret is
// in; its braces are where the answer says), and a new rule's place is inside the text.
#include "FuzzSupport.h"
#include "editor/RuleScanner.h"
#include "editor/TextDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  TTextStore store;
  TTextDocument doc(store);
  doc.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  const TRuleScanner scanner(store);
  const int32_t length = store.TextLength();
  TRuleTracker tracker;
  for (int32_t caret = 0; caret <= length && caret < 256; ++caret) {
    int32_t start = -1, end = -1;
    std::string body, text;
    if (scanner.FindRuleAt(caret, start, end, body)) {
      FUZZ_CHECK(scanner.CaretInsideRule(caret));
      FUZZ_CHECK(start >= 1 && start < end && end < length);
      FUZZ_CHECK(scanner.At(start) == kRuleOpenBrace && scanner.At(end) == kRuleCloseBrace);
      // The body is the rule's own declarations: the whole block, less the rules nested in it.
      FUZZ_CHECK(static_cast<int32_t>(body.size()) <= end - start - 1);
      const std::string block = StoredRange(store, start + 1, end - start - 1);
      if (block.find('{') == std::string::npos) FUZZ_CHECK(body.size() == block.size());
    }
    scanner.GetSelectorAt(caret, text);
    scanner.GetPropertyAt(caret, text);
    std::string name, value;
    if (scanner.GetDeclarationAt(caret, true, name, value, start, end))
      FUZZ_CHECK(start >= 0 && start < end && end <= length && !name.empty() && !value.empty());
    if (scanner.FindFoldableRule(caret, (caret & 1) != 0, start, end)) FUZZ_CHECK(start >= caret && start < end && end <= length);
    // A new rule's place is inside the text and replaces nothing but blanks before the caret.
    const TNewRulePlace place = scanner.NewRulePlace(caret, "\t");
    FUZZ_CHECK(place.From >= 0 && place.From <= place.To && place.To <= length);
    if (place.From < place.To) FUZZ_CHECK(place.To == caret);
    for (int32_t p = place.From; p < place.To; ++p) FUZZ_CHECK(scanner.At(p) == ' ' || scanner.At(p) == '\t');
    tracker.Check(scanner, caret, caret, caret);
    if (tracker.InsideRule) FUZZ_CHECK(tracker.RuleStart >= 1 && tracker.RuleEnd <= length);
  }
  return 0;
}
