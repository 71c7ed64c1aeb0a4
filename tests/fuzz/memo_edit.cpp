// The memo's windowless core on any text: the text is loaded (word wrap at a narrow width, or the
// cut of long lines), then the rest of the input is typed into it and every keystroke undone. The
// document must come back to the loaded text; after the typing and after the undo, every segment must
// fit, continue a wrapped line exactly where the segment before it does not end one, and the
// highlighting of every line must equal a lexing of the whole text.
#include <algorithm>
#include <vector>

#include "FuzzSupport.h"
#include "editor/EditorSettings.h"
#include "editor/MemoModel.h"
#include "editor/Parser.h"
#include "editor/SchemeBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSourceMemoParser* parser = [] {
    auto* p = new TSourceMemoParser(nullptr);
    LoadStyleSheetScheme(*p);
    // Property names as a style definition supplies them: the highlighting walks them as keywords.
    std::vector<TSM_KeywordEntry> names;
    for (const char* name : {"margin", "margin-right", "color", "font", "font-size", "background"})
      names.push_back({name, cssStyleProperties});
    p->Settings().AddKeywordTable(TSet256::Of({cssProperty}), "[^a-zA-Z0-9_]", 0, names);
    return p;
  }();
  if (size < 2) return 0;
  // The first byte: options and the wrap width; the second: where the text ends and typing begins.
  const uint8_t mode = data[0];
  const size_t split = 2 + (size - 2) * data[1] / 256;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, split - 2);
  const std::string_view keys(reinterpret_cast<const char*>(data) + split, size - split);
  TSM_Settings settings;
  settings.Options = (mode & 1 ? smoWordWrap : 0) | (mode & 2 ? smoAutoIndent : 0) | (mode & 4 ? smoTabCharacters : 0) |
                     (mode & 8 ? smoSmartTab : 0);
  TMemoModel model;
  model.SetSettings(&settings);
  TMemoMetrics metrics;
  metrics.ClientWidth = 8 * (1 + (mode >> 4));
  metrics.ClientHeight = 170;
  model.SetMetrics(metrics);
  model.SetParser(parser);
  // Token caches kept for a few lines only: the rest are lexed again from their start states.
  model.Rescanner().SetCacheLimit(64, 2);
  model.SetText(text);
  const std::string loaded = model.GetText();
  model.SetSelection(model.TextLength() / 2, model.TextLength() / 2);
  int typed = 0;
  for (char c : keys) {
    char key = c;
    model.KeyPress(key);
    if (++typed % 16 == 0) {
      const int32_t line = model.Store().LineOf(model.GetSelStart());
      model.PrepareLines(line - 1, line + 2);
    }
  }
  const auto check = [&] {
    const TTextStore& store = model.Store();
    std::vector<uint8_t> kinds(static_cast<size_t>(store.TextLength()), 0);
    LexDocument(*parser, store, [&](uint8_t kind, int32_t start, int32_t length) {
      for (int32_t i = 0; i < length && start + i < store.TextLength(); ++i) kinds[static_cast<size_t>(start + i)] = kind;
    });
    int32_t offset = 0, longest = 1;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      longest = std::max(longest, n->Length);
      FUZZ_CHECK(n->Length >= 1 && n->Length <= TLineLayout::kMaxSegment);
      FUZZ_CHECK(n->Wrapped() == (n->Prev() && !n->Prev()->EndsLine()));
      // A cache kept is right as it stands; read through the re-scan, every line is.
      if (n->Tokens())
        for (int32_t i = 0; i < n->Length; ++i) FUZZ_CHECK(n->Tokens()[i] == kinds[static_cast<size_t>(offset + i)]);
      offset += n->Length;
    }
    offset = 0;
    for (const TLineNode* n = store.FirstNode(); n; n = n->Next()) {
      const uint8_t* tokens = model.LineTokens(n);
      FUZZ_CHECK(tokens != nullptr);
      for (int32_t i = 0; i < n->Length; ++i) FUZZ_CHECK(tokens[i] == kinds[static_cast<size_t>(offset + i)]);
      offset += n->Length;
    }
    // The wraps, cuts and undo steps kept the count of line lengths in step with the nodes.
    FUZZ_CHECK(store.MeasureLongestLine() == longest);
  };
  check();
  for (int i = 0; i < typed + 1; ++i)
    if (!model.UndoStep()) break;
  FUZZ_CHECK(model.GetText() == loaded);
  check();
  return 0;
}
