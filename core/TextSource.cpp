/*
 * Searches a text source for a character, reading one piece at a time and stopping at the first
 * piece that holds it.
 */
#include "core/TextSource.h"

bool SourceHolds(const TTextSource& source, char c) {
  std::string piece;
  for (size_t at = 0, size = source.Size(); at < size; at += kTextSourcePiece) {
    piece.clear();
    source.AppendRange(piece, at, kTextSourcePiece);
    if (piece.find(c) != std::string::npos) return true;
  }
  return false;
}
