// Any bytes read a piece at a time, as the memo reads a file: wherever the pieces end, the lines
// counted and built from them are those of the text whole, the line ends found are those of the
// text whole, and a second reading counts as the first only when it gives the same bytes (a byte
// changed anywhere, a byte more or less, is seen, in pieces and read whole).
#include "FuzzSupport.h"
#include "editor/MemoFile.h"
#include "editor/TextDocument.h"
#include "editor/TextStore.h"

namespace {

template <class Take>
void EachPiece(std::string_view text, size_t size, Take take) {
  for (size_t at = 0; at < text.size(); at += size) take(text.substr(at, size));
}

bool SecondReadingSame(const std::vector<std::string_view>& first, std::string_view second, size_t size) {
  TReadingRecord record;
  for (const std::string_view piece : first) record.Add(piece);
  bool same = true;
  EachPiece(second, size, [&](std::string_view piece) { same = record.Same(piece) && same; });
  return same && record.Complete();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const size_t pieceBytes = 1 + in.Byte() % 48;
  const uint16_t probe = in.Word();
  const uint8_t other = in.Byte();
  const std::string text = in.Rest();

  TLoadCounter counter;
  TLineBreakScan breaks;
  std::vector<std::string_view> pieces;
  EachPiece(text, pieceBytes, [&](std::string_view piece) {
    counter.Add(piece);
    breaks.Add(piece);
    pieces.push_back(piece);
  });
  TLoadCounter whole;
  whole.Add(text);
  FUZZ_CHECK(counter.Size() == whole.Size());
  const TLineBreakForm form = breaks.Form(), wholeForm = DetectLineBreaks(text);
  FUZZ_CHECK(form.Sequence == wholeForm.Sequence && form.Uniform == wholeForm.Uniform);

  TStoreLoad load(counter.Size());
  EachPiece(text, pieceBytes, [&](std::string_view piece) { load.Add(piece); });
  FUZZ_CHECK(load.Complete());
  TTextStore store, wholeStore;
  TTextDocument doc(store);
  doc.LoadText(load);
  wholeStore.SetText(text);
  FUZZ_CHECK(store.GetText() == wholeStore.GetText());
  FUZZ_CHECK(store.NodeCount() == wholeStore.NodeCount());

  // The same bytes again: the same.
  FUZZ_CHECK(SecondReadingSame(pieces, text, pieceBytes));
  TReadingRecord record;
  for (const std::string_view piece : pieces) record.Add(piece);
  FUZZ_CHECK(record.SameWhole(text));
  // One byte other, one byte more, one byte fewer: not the same. (A digest can match by chance once
  // in 2^64 times: never in a run.)
  std::string changed = text, longer = text, shorter = text;
  longer.insert(text.empty() ? 0 : probe % (text.size() + 1), 1, static_cast<char>(other));
  FUZZ_CHECK(!SecondReadingSame(pieces, longer, pieceBytes) && !record.SameWhole(longer));
  if (!text.empty()) {
    const size_t at = probe % text.size();
    changed[at] = static_cast<char>(changed[at] ^ (other | 1));
    shorter.erase(at, 1);
    FUZZ_CHECK(!SecondReadingSame(pieces, changed, pieceBytes) && !record.SameWhole(changed));
    FUZZ_CHECK(!SecondReadingSame(pieces, shorter, pieceBytes) && !record.SameWhole(shorter));
  }
  return 0;
}
