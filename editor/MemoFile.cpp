/*
 * Keeps what the editor must know of a text's line ends and of a file's bytes across two readings,
 * and writes stored text out with chosen line ends. Line ends are found either over a whole text
 * or a piece at a time, where TLineBreakScan carries a trailing CR or LF into the next piece and
 * Form() settles it. TReadingRecord stores each piece's size and digest on the first reading, then
 * checks a second reading against them piece by piece or whole.
 */
#include "editor/MemoFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/Digest.h"
#include "editor/TextStore.h"

TLineBreakForm DetectLineBreaks(std::string_view text) {
  TLineBreakScan scan;
  scan.Add(text);
  return scan.Form();
}

namespace {
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
}  // namespace

void TReadingRecord::Add(std::string_view piece) { pieces_.push_back({piece.size(), DigestBytes(piece)}); }

// Once one piece differs, every later call returns false, though next_ still advances.
bool TReadingRecord::Same(std::string_view piece) {
  if (!same_) return false;
  same_ = next_ < pieces_.size() && pieces_[next_].Size == piece.size() && pieces_[next_].Digest == DigestBytes(piece);
  ++next_;
  return same_;
}

bool TReadingRecord::SameWhole(std::string_view text) const {
  size_t at = 0;
  for (const TPiece& piece : pieces_) {
    // The size test comes first, so substr never reads past a shorter text; text left after the
    // last piece also fails.
    if (text.size() - at < piece.Size || DigestBytes(text.substr(at, piece.Size)) != piece.Digest) return false;
    at += piece.Size;
  }
  return at == text.size();
}

void TLineBreakScan::Take(std::string_view end) {
  if (first_) {
    form_.Sequence = std::string(end);
    first_ = false;
  } else if (end != form_.Sequence) {
    form_.Uniform = false;
  }
}

void TLineBreakScan::Add(std::string_view piece) {
  // Once two forms were seen, nothing more is learnt.
  if (!form_.Uniform || piece.empty()) return;
  size_t i = 0;
  // A line end held from the last piece pairs with this piece's first character: "\r" then "\n…"
  // gives "\r\n", while "\r" then "\r…" gives a lone "\r", and the loop then finds the second from
  // index 0.
  if (pending_) {
    const char c = std::exchange(pending_, 0);
    if (piece[0] != c && IsLineEnd(piece[0])) {
      const char pair[] = {c, piece[0]};
      Take(std::string_view(pair, 2));
      i = 1;
    } else {
      Take(std::string_view(&c, 1));
    }
  }
  const size_t n = piece.size();
  for (i = piece.find_first_of("\r\n", i); i < n && form_.Uniform; i = piece.find_first_of("\r\n", i)) {
    // The piece's last character may pair with the next piece's first, so it waits.
    if (i + 1 == n) {
      pending_ = piece[i];
      return;
    }
    // "\r\n" and "\n\r" are one line end; "\r\r" and "\n\n" are two.
    const size_t length = piece[i + 1] != piece[i] && IsLineEnd(piece[i + 1]) ? 2 : 1;
    Take(piece.substr(i, length));
    i += length;
  }
}

TLineBreakForm TLineBreakScan::Form() {
  // A held line end with no piece after it stands alone.
  if (pending_) {
    const char c = std::exchange(pending_, 0);
    if (form_.Uniform) Take(std::string_view(&c, 1));
  }
  return form_;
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
