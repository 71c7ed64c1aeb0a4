#include "editor/MemoFile.h"

#include <algorithm>

#include "editor/TextStore.h"

TLineBreakForm DetectLineBreaks(std::string_view text) {
  TLineBreakForm form;
  bool first = true;
  const size_t n = text.size();
  for (size_t i = text.find_first_of("\r\n"); i < n; i = text.find_first_of("\r\n", i)) {
    const char c = text[i];
    size_t length = 1;
    if (i + 1 < n && text[i + 1] != c && (text[i + 1] == '\r' || text[i + 1] == '\n')) length = 2;
    const std::string_view end = text.substr(i, length);
    if (first) {
      form.Sequence = std::string(end);
      first = false;
    } else if (end != form.Sequence) {
      form.Uniform = false;
      break;
    }
    i += length;
  }
  return form;
}

bool HasWideCharMark(std::string_view bytes) {
  return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF') ||
                               (bytes.size() >= 4 && bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)));
}

void AppendExternal(std::string& out, const TTextStore& store, int32_t position, int32_t count,
                    std::string_view lineBreak) {
  position = std::clamp(position, 0, store.TextLength());
  count = std::clamp(count, 0, store.TextLength() - position);
  int32_t start = 0;
  const TLineNode* node = store.FindNode(position, &start);
  int32_t offset = position - start;
  while (node && count > 0) {
    const int32_t take = std::min(count, node->Length - offset);
    const char* text = node->Text.get() + offset;
    // A line end is only ever a node's last character.
    const bool endsHere = offset + take == node->Length && node->EndsLine();
    out.append(text, static_cast<size_t>(endsHere ? take - 1 : take));
    if (endsHere) out.append(lineBreak);
    count -= take;
    offset = 0;
    node = node->Next();
  }
}
