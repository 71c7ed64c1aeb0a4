// The style-sheet lexer over any text: tokens follow each other without gaps and cover the whole
// text, each at least one character long; and lexing it line after line, each from the state the
// line before left (as a re-scan does), gives every line the tokens of the whole text's lexing that
// touch it, though the lexer reads ahead past a line's end (a statement looked at to its "{").
#include <vector>

#include "FuzzSupport.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

namespace {
struct TLexedToken {
  uint8_t Kind;
  int32_t Start, Length;
  bool operator==(const TLexedToken&) const = default;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSourceMemoParser* parser = [] {
    auto* p = new TSourceMemoParser(nullptr);
    LoadStyleSheetScheme(*p);
    return p;
  }();
  TTextStore store;
  store.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  store.SetRawText(true);
  int32_t expected = 0;
  std::vector<TLexedToken> whole;
  LexDocument(*parser, store, [&](uint8_t kind, int32_t start, int32_t length) {
    FUZZ_CHECK(start == expected);
    FUZZ_CHECK(length >= 1);
    expected = start + length;
    whole.push_back({kind, start, length});
  });
  FUZZ_CHECK(expected == store.TextLength());
  TLexState state = parser->StartState(0);
  TLongToken kept;
  size_t first = 0;  // the first token of the whole text that may touch the line
  for (int32_t line = 0; line < store.NodeCount(); ++line) {
    const TLineNode* node = store.NodeAtLine(line);
    const int32_t from = store.LineStart(line), to = from + node->Length;
    std::vector<TLexedToken> got;
    state = LexLine(*parser, store, node, from, state,
                    [&](uint8_t kind, int32_t start, int32_t length) { got.push_back({kind, start, length}); },
                    nullptr, nullptr, &kept);
    while (first < whole.size() && whole[first].Start + whole[first].Length <= from) ++first;
    size_t i = first;
    for (const TLexedToken& t : got) {
      FUZZ_CHECK(i < whole.size() && whole[i].Start < to);
      FUZZ_CHECK(t == whole[i]);
      ++i;
    }
    FUZZ_CHECK(i == whole.size() || whole[i].Start >= to);
  }
  return 0;
}
